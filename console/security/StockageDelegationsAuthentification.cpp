/*
 * Turns a list of delegations into one XML document and back. Writing stamps the root with the
 * version and lets each delegation serialise itself into its own child element. Reading checks the
 * root's name, has the factory rebuild each delegation from the child's attributes, then lets it
 * load its settings. Only the path is kept between calls, so each reading goes back to the file.
 */
#include "console/security/StockageDelegationsAuthentification.h"

#include <filesystem>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/JournalException.h"
#include "framework/core/TypeInfo.h"
#include "platform/core/Fichiers.h"

namespace
{
constexpr const char* RACINE = "DelegationsAuthentification";
constexpr const char* ELEMENT = "Delegation";
}  // namespace

TStockageDelegationsAuthentification::TStockageDelegationsAuthentification(std::string AFichier)
    : FFichier(std::move(AFichier))
{
}

std::string TStockageDelegationsAuthentification::FichierParDefaut(IDossierSpecial* ADossier)
{
  return (std::filesystem::path(ADossier->DossierDonnees()) / "DelegationsAuthentification.xcfg").string();
}

TypeListeDelegations TStockageDelegationsAuthentification::Lire() const
{
  TypeListeDelegations r;
  TRef<IDOMDocument> document = CreerDocumentDom();
  if (!document->Document().load_file(FFichier.c_str())) return r;
  const IDOMNode racine = document->DocumentElement();
  if (std::string(racine.name()) != RACINE) return r;
  // Without the attribute, the current version, 3, is assumed. The number is only handed to each
  // delegation; no version is refused here.
  const std::int32_t version = TXMLUtils::ValeurAttributInt(racine, "Version", VERSION);
  for (IDOMNode n = racine.child(ELEMENT); n; n = n.next_sibling(ELEMENT))
  {
    std::int64_t genre = 0;
    if (!TypeInfo<TypeDelegationAuthentification>()->ValeurDuNom(TXMLUtils::ValeurAttribut(n, "Protocole"), genre))
      continue;
    try
    {
      TRef<IParametresDelegationAuthentification> d = TFabriqueDelegationAuthentification::InstancierParametres(
          static_cast<TypeDelegationAuthentification>(genre), TGUID::Depuis(TXMLUtils::ValeurAttribut(n, "Id")),
          TXMLUtils::ValeurAttribut(n, "Nom"), TGUID());
      if (!d) continue;
      d->DeserialiserDepuisXml(n, version);
      // Added only once its settings are read, so a delegation whose reading throws never enters
      // the list half filled.
      r.push_back(d);
    }
    catch (const Exception&)
    {
      // One damaged delegation costs only itself.
      JournaliserExceptionCourante("TStockageDelegationsAuthentification.Lire");
    }
  }
  return r;
}

void TStockageDelegationsAuthentification::Ecrire(const TypeListeDelegations& ADelegations) const
{
  TRef<IDOMDocument> document = TXMLUtils::NouveauDocumentAvecRacine(RACINE);
  const IDOMNode racine = document->DocumentElement();
  TXMLUtils::AffecterAttribut(racine, "Version", std::to_string(VERSION));
  for (const auto& d : ADelegations) d->SerialiserDansXml(TXMLUtils::AjouterNoeudFils(racine, ELEMENT), true);
  // The data folder may not exist yet at the first save, so it is created before the document is
  // written.
  Fichiers::CreerDossiers(std::filesystem::path(FFichier).parent_path().string());
  TXMLUtils::SauverDocumentPrive(document.get(), FFichier);
}
