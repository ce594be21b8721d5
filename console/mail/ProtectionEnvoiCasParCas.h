// The console's send guard: the user confirms, for each sending, the addresses the
// sending machinery submits (those outside the maker's domains).
#pragma once

#include <string>
#include <vector>

#include "console/framework/Debug_BreakPoint.h"
#include "console/mail/EnvoiEMail.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ProtectionEnvoiCasParCas_RS_Titre,
                  "Message interne : confirmation d'envoi de courriers électroniques à des adresses hors Kovalin")
KV_RESOURCESTRING(ProtectionEnvoiCasParCas_RS_Texte,
                  "Veuillez confirmer ou annuler l'envoi de courriers électroniques à ces adresses : %s")

class TProtectionEnvoiCasParCas : public TProtectionEnvoi
{
  KV_CLASSE(TProtectionEnvoiCasParCas, TProtectionEnvoi)
  // Not strict: the outside recipients are submitted to the user together.
  explicit TProtectionEnvoiCasParCas(std::vector<std::string> ADomaines = DomainesMailKovalin())
      : TProtectionEnvoi(false, std::move(ADomaines))
  {
  }

  // The addresses joined by ", " in their order.
  static std::string TexteConfirmation(const std::vector<std::string>& AAdresses);
  // The box's buttons and icon.
  static constexpr std::uint32_t GenreBoite = BOITE_OK_ANNULER | BOITE_ICONE_QUESTION;
  // OK and Cancel: True only for OK.
  bool ConfirmerEnvoi(const std::vector<std::string>& AAdresses) override;
};

class TInstanciateurProtectionEnvoiCasParCas : public TInstanciateurProtectionEnvoi
{
  KV_CLASSE(TInstanciateurProtectionEnvoiCasParCas, TInstanciateurProtectionEnvoi)
  using TInstanciateurProtectionEnvoi::TInstanciateurProtectionEnvoi;
  TRef<TProtectionEnvoi> CreerProtectionEnvoi() override;
};
