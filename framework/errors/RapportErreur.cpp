/*
 * Turns one error into an XML document and posts it without waiting for the outcome. Envoyer has
 * Document build the text, asks Adresse where to send it, and hands both to a request thread that
 * it attaches to the service, which then registers itself. The end of the request comes back
 * through TraiterReponse, which drops it. Free text passes through TexteXml on its way into the
 * DOM, so that a damaged message cannot spoil the report about it.
 */
#include "framework/errors/RapportErreur.h"

#include <pugixml.hpp>

#include "framework/application/DomXml.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TServiceRapportErreur)

namespace
{
constexpr const char* NOEUD_RAPPORTS = "RAPPORTSERREUR";

const char* TexteBool(bool B) { return B ? "True" : "False"; }

// Control characters other than tab and line ends cannot appear in an XML 1.0 document,
// even as references: an exception's message may hold some (terminal colours), or bytes
// that are not UTF-8 (a file's name).
std::string TexteXml(std::string_view ATexte)
{
  // Repaired first, so that the loop sees valid UTF-8. The unsigned cast keeps bytes from 0x80 up
  // out of the test: ESC (0x1B) becomes a space, while the two bytes of "é" (0xC3 0xA9) stay; as
  // negative chars they would be blanked.
  std::string S = Utf8Repare(ATexte);
  for (char& c : S)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  return S;
}

// Characters that would break the attribute or markup of the peer's reading.
std::string SansBalises(std::string S)
{
  for (char& c : S)
    if (c == '<' || c == '>' || c == '\'') c = ' ';
  return TexteXml(std::move(S));
}

void AjouterTexte(IDOMNode APere, const char* ANom, const std::string& ATexte)
{
  TXMLUtils::AjouterNoeudTexte(APere, ANom, TexteXml(ATexte));
}

bool EstHttps(const std::string& AUrl)
{
  static constexpr std::string_view prefixe = "https://";
  if (AUrl.size() <= prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(AUrl[i])) != prefixe[i]) return false;
  return true;
}
}  // namespace

std::string LireAdresseRapportErreur(IPersistanceParametresApplicatif* APersistance)
{
  // A missing persistence, root or node gives empty handles, so each case falls through to the
  // default host instead of failing.
  const IDOMElement racine = APersistance ? APersistance->GetNodeRoot() : IDOMElement();
  const IDOMNode noeud = racine ? racine.child(NOEUD_RAPPORTS) : IDOMNode();
  std::string adresse = noeud ? TXMLUtils::ValeurTexte(noeud, "ADRESSE", "") : std::string();
  // Returned as written, with no check of its scheme; Envoyer makes that check before sending.
  if (!adresse.empty()) return adresse;
  std::string hote = noeud ? TXMLUtils::ValeurTexte(noeud, "HOTE", "") : std::string();
  if (hote.empty()) hote = HOTE_RAPPORT_ERREUR_DEFAUT;
  return "https://" + hote + PAGE_RAPPORT_ERREUR;
}

TServiceRapportErreur::TServiceRapportErreur(IExecuteurRequetesHttp* ASessionsHttp,
                                             TypeIdentificationRapportErreur AIdentification,
                                             std::string AAdresseIntegree)
    : FSessionsHttp(ASessionsHttp), FIdentification(std::move(AIdentification)),
      FAdresseIntegree(std::move(AAdresseIntegree))
{
}

std::string TServiceRapportErreur::Document(const TypeIdentificationRapportErreur& I, const TypeContenuRapportErreur& C)
{
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocument();
  pugi::xml_node decl = doc->Noeud().append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  IDOMNode racine = TXMLUtils::AjouterNoeudFils(doc->Noeud(), "RapportErreur");
  TXMLUtils::AffecterAttribut(racine, "version", "1.0");

  IDOMNode identification = TXMLUtils::AjouterNoeudFils(racine, "IdentificationErreur");
  IDOMNode produit = TXMLUtils::AjouterNoeudFils(identification, "Produit");
  TXMLUtils::AffecterAttribut(produit, "NomProduit", TexteXml(I.NomProduit));
  TXMLUtils::AffecterAttribut(produit, "NomComposant", TexteXml(I.NomComposant));
  TXMLUtils::AffecterAttribut(produit, "PaysDistrib", TexteXml(I.PaysDistrib));
  TXMLUtils::AffecterAttribut(produit, "Plateforme", TexteXml(I.Plateforme));
  I.Version.SerialiserDansXml(produit);
  AjouterTexte(produit, "AdresseErreur", I.AdresseErreur);

  IDOMNode client = TXMLUtils::AjouterNoeudFils(racine, "IdentificationClient");
  AjouterTexte(client, "IdClient", C.IdClient);
  AjouterTexte(client, "IdMachine", C.IdMachine);
  AjouterTexte(client, "Os", C.Os);

  AjouterTexte(racine, "ClassName", C.ClassName);
  AjouterTexte(racine, "CauseTechnique", C.CauseTechnique);
  // The comment also loses its angle brackets and apostrophes; SansBalises ends with TexteXml, so
  // it needs no second pass.
  TXMLUtils::AjouterNoeudTexte(racine, "Commentaire", SansBalises(C.Commentaire));
  AjouterTexte(racine, "FormatDecimal", C.FormatDecimal);
  TXMLUtils::AjouterNoeudTexte(racine, "DateMachine", DateHeureEnIso8601(C.Date));
  AjouterTexte(racine, "AffichageCourant", C.AffichageCourant);
  TXMLUtils::AjouterNoeudTexte(racine, "Debug", TexteBool(C.Debug));
  TXMLUtils::AjouterNoeudTexte(racine, "DisqueDistant", TexteBool(C.DisqueDistant));
  TXMLUtils::AjouterNoeudTexte(racine, "Admin", TexteBool(C.Admin));
  return TXMLUtils::DocumentEnChaine(doc.get(), false);
}

std::string TServiceRapportErreur::Adresse() const
{
  // Read at each call, so a switch of the test option counts from the next report. An active but
  // empty test address does not fall back on the built-in one; Envoyer then returns false.
  const auto& test = OptionsCommunProduits.RapportErreurTest;
  return test.urlactive ? test.url : FAdresseIntegree;
}

bool TServiceRapportErreur::Envoyer(const TypeContenuRapportErreur& AContenu)
{
  // A copy, because Debug is taken from the options and overrides whatever the caller set.
  TypeContenuRapportErreur contenu = AContenu;
  contenu.Debug = OptionsCommunProduits.debug;
  // Built before the address is tested: a DOM failure raises even when the report would have been
  // refused.
  const std::string document = Document(FIdentification, contenu);
  const std::string adresse = Adresse();
  // A report leaves only enciphered, to a verified peer.
  if (!EstHttps(adresse)) return false;
  if (!FSessionsHttp) throw EInvalidOperation("Rapport d'erreur sans sessions HTTP");
  auto* t = new TThreadRequeteHttp(FSessionsHttp.get(), adresse, "POST", "Content-Type: application/xml; charset=\"utf-8\"",
                                   document, 0, 60000, 30000, 30000);
  // Attached before it starts, so the thread cannot end before the service knows of it.
  AttacherThread(t);
  t->Start();
  // The service loop keeps the service until the thread's end is handled on the main thread.
  Enregistrer();
  return true;
}

// AException belongs to this method; deleting null is harmless.
void TServiceRapportErreur::TraiterReponse(const std::string&, const std::string&, Exception* AException)
{
  // A report that could not be delivered is lost, without message.
  delete AException;
}
