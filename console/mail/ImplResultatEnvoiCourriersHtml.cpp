/*
 * Gathers the outcome of one sending and turns it into the text shown to the user. Failed mails
 * are counted apart from the error sub-results, and either of them makes the whole an error. The
 * report is computed from the current counts at each call, so it can be read at any moment.
 */
#include "console/mail/ImplResultatEnvoiCourriersHtml.h"

#include "framework/core/Format.h"

KV_CLASSE_IMPL(TResultatEnvoiCourriersHtml)

namespace
{
std::vector<std::string> MessagesErreurs(IResultat* AResultat)
{
  std::vector<std::string> messages;
  // Looks at the direct sub-results only, in the order they were added.
  for (const TRef<IResultat>& r : AResultat->GetResultats())
    if (r && r->EstErreur()) messages.push_back(r->GetMessage());
  return messages;
}
}  // namespace

void TResultatEnvoiCourriersHtml::AjouterEchec(const std::string& AErreur, const std::vector<std::string>& ADestinataires)
{
  ++FNombreEchecs;
  if (!AErreur.empty()) AjouterResultat(NouveauRef<TErreur>(AErreur).get());
  // The set merges duplicates and sorts: two failed mails to one address count two failures but
  // one recipient.
  FDestinatairesEnEchec.insert(ADestinataires.begin(), ADestinataires.end());
}

bool TResultatEnvoiCourriersHtml::EstErreur()
{
  return FNombreEchecs != 0 || !MessagesErreurs(this).empty();
}

std::string TResultatEnvoiCourriersHtml::GetMessage()
{
  // With 3 mails sent and 1 failed, n is 4 and the failure line reads 1/4.
  const std::int32_t n = FNombreSucces + FNombreEchecs;
  std::string texte = Format(LoadResString(ChainesCP_EnvoiEmail_RS_EnvoiEmail_D), {n});
  if (FNombreEchecs > 0)
    texte += "\r\n\r\n" + Format(LoadResString(ChainesCP_EnvoiEmail_RS_NombreEmailEnEchec), {FNombreEchecs, n});
  else if (const std::vector<std::string> erreurs = MessagesErreurs(this); !erreurs.empty())
  {
    // No mail failed, yet the exchange did: its errors, never the success text.
    texte += "\r\n";
    for (const std::string& e : erreurs) texte += "\r\n" + e;
  }
  else
    texte += "\r\n\r\n" + LoadResString(ChainesCP_EnvoiEmail_RS_EnvoiOK);
  if (FNombreEchecs != 0 && n > 0)
  {
    if (FDestinatairesEnEchec.size() == 1)
      texte += "\r\n" + Format(LoadResString(ImplResultatEnvoiCourriersHtml_RS_EchecUnDestinataire_S),
                               {*FDestinatairesEnEchec.begin()});
    else
    {
      texte += "\r\n" + LoadResString(ImplResultatEnvoiCourriersHtml_RS_EchecPlusieursDestinataires);
      for (const std::string& d : FDestinatairesEnEchec) texte += "\r\n\t" + d;
    }
  }
  return texte;
}
