// The result of one sending of HTML mails: mails sent and failed, the failed ones'
// recipients, and the report text the user reads. Errors of the whole exchange (a
// refused login, a lost connection) come as error sub-results; they make the result an
// error even when no mail failed, as in a settings test, which sends none.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/mail/I_ResultatEnvoiCourriersHtml.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/Resultat.h"

KV_RESOURCESTRING(ChainesCP_EnvoiEmail_RS_EnvoiEmail_D, "Envoi d'e-mails : %d")
KV_RESOURCESTRING(ChainesCP_EnvoiEmail_RS_NombreEmailEnEchec, "Des e-mails n'ont pas pu être envoyés : %d/%d")
KV_RESOURCESTRING(ChainesCP_EnvoiEmail_RS_EnvoiOK, "L'envoi s'est bien déroulé.")
KV_RESOURCESTRING(ImplResultatEnvoiCourriersHtml_RS_EchecUnDestinataire_S, "Le destinataire concerné est %s.")
KV_RESOURCESTRING(ImplResultatEnvoiCourriersHtml_RS_EchecPlusieursDestinataires, "Les destinataires concernés sont :")

class TResultatEnvoiCourriersHtml : public TResultat, public virtual IResultatEnvoiCourriersHtml
{
  KV_CLASSE(TResultatEnvoiCourriersHtml, TResultat)
  KV_INTERFACES(IResultatEnvoiCourriersHtml)
  TResultatEnvoiCourriersHtml() = default;

  void AjouterSucces() { ++FNombreSucces; }
  // AErreur: nothing when empty, else an error sub-result. ADestinataires: text forms.
  void AjouterEchec(const std::string& AErreur, const std::vector<std::string>& ADestinataires);
  bool AvecCopies() const { return FAvecCopies; }
  void SetAvecCopies(bool AAvecCopies) { FAvecCopies = AAvecCopies; }

  // IResultatEnvoiCourriersHtml
  std::int32_t NombreSucces() override { return FNombreSucces; }
  std::int32_t NombreEchecs() override { return FNombreEchecs; }
  std::vector<std::string> DestinatairesEnEchec() override { return {FDestinatairesEnEchec.begin(), FDestinatairesEnEchec.end()}; }

  // IResultat
  // The count of mails, then either the failures with their recipients, or the errors of
  // the exchange, or the success text.
  std::string GetMessage() override;
  // A failed mail, or an error of the exchange.
  bool EstErreur() override;

private:
  std::int32_t FNombreSucces = 0;
  std::int32_t FNombreEchecs = 0;
  std::set<std::string> FDestinatairesEnEchec;
  bool FAvecCopies = false;
};
