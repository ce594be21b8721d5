/*
 * Asks the user to confirm a sending to the listed addresses. The text is built apart from the
 * box, so it can be obtained without showing anything.
 */
#include "console/mail/ProtectionEnvoiCasParCas.h"


KV_CLASSE_IMPL(TProtectionEnvoiCasParCas)
KV_CLASSE_IMPL(TInstanciateurProtectionEnvoiCasParCas)

std::string TProtectionEnvoiCasParCas::TexteConfirmation(const std::vector<std::string>& AAdresses)
{
  std::string adresses;
  for (const std::string& a : AAdresses)
  {
    if (!adresses.empty()) adresses += ", ";
    adresses += a;
  }
  std::string texte = LoadResString(ProtectionEnvoiCasParCas_RS_Texte);
  // The addresses go in as they are: a "%" among them is no format.
  const std::size_t p = texte.find("%s");
  // Replaces the two characters of the first "%s"; a text without it stays as it is.
  if (p != std::string::npos) texte.replace(p, 2, adresses);
  return texte;
}

bool TProtectionEnvoiCasParCas::ConfirmerEnvoi(const std::vector<std::string>& AAdresses)
{
  // Any answer other than OK refuses the sending.
  return BoiteMessageSimple(LoadResString(ProtectionEnvoiCasParCas_RS_Titre), TexteConfirmation(AAdresses),
                            GenreBoite) == ID_BOUTON_OK;
}

TRef<TProtectionEnvoi> TInstanciateurProtectionEnvoiCasParCas::CreerProtectionEnvoi()
{
  // Each guard receives the domains this factory was created with.
  return TRef<TProtectionEnvoi>(NouveauRef<TProtectionEnvoiCasParCas>(Domaines()).get());
}
