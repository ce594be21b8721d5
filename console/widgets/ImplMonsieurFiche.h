// The help-message service: the title of a described message and the message shown
// modally (the closing button's modal result, 0 when nothing could be shown). The title
// of a missing description is empty, so that a form naming an absent help text still
// opens; no description ships with the program yet. The application registers one in its
// extension dictionary; title panels given a message name find it there.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/I_MonsieurFiche.h"
#include "framework/core/ObjetInterfacable.h"

class TMonsieurFiche : public TObjetInterfacable, public virtual IMonsieurFiche
{
  KV_CLASSE(TMonsieurFiche, TObjetInterfacable)
  KV_INTERFACES(IMonsieurFiche)
public:
  TMonsieurFiche();

  // IMonsieurFiche
  std::int32_t Afficher(const std::string& ANomMessage) override;
  std::string GetTitre(const std::string& ANomMessage) override;
  std::int32_t AfficherMessage(const std::string& ANomMessage) override { return Afficher(ANomMessage); }
  std::string GetTitreMessage(const std::string& ANomMessage) override { return GetTitre(ANomMessage); }
};
