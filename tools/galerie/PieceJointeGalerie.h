// A support mail's attachment for the mail pages and the security pages' support form.
#pragma once

#include <string>

#include "console/administration/PieceJointeJournalEvenement.h"

namespace galerie
{
class TPieceGalerie : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_INTERFACES(IPieceJointeCourrierAssistance)
public:
  using Heritee = TObjetInterfacable;
  TPieceGalerie() : TObjetInterfacable(true) {}
  bool GetSelectionnee() override { return true; }
  void SetSelectionnee(bool) override {}
  bool EstDisponible() override { return true; }
  bool EstProposee() override { return true; }
  std::string GetDescription() override { return "le journal d'évènements"; }
  std::string GetNomFichier() override { return "JournalEvenements.xml"; }
  bool Ecrire(TStream&) override { return false; }
};
}  // namespace galerie
