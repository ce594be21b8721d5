/*
 * Builds an XML request, posts it from a request thread and turns the XML answer into a page to
 * open or an error to show. Each service at the end chooses its address and hands the built
 * document to Envoyer, which checks the scheme, starts the thread and registers the service.
 * TraiterReponse later reads the answer and passes the outcome to the receiver given at
 * construction. The hosts sit in one process-wide structure, shared by the services and
 * replaceable through DefinirHotesSiteClient.
 */
#include "console/shell/AccesSiteClient.h"

#include <pugixml.hpp>

#include <cctype>
#include <sstream>

#include "framework/administration/ConversionsStrictes.h"
#include "framework/application/I_MessageSimple.h"
#include "console/shell/interfaces/ActionsAssistance.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Format.h"
#include "framework/core/OptionsKovalin.h"

KV_CLASSE_IMPL(TExploitationReponseAccesSiteClientGraphique)
KV_CLASSE_IMPL(TServiceAccesSiteClient_Base)
KV_CLASSE_IMPL(TServiceDemandeRappelTelephonique)
KV_CLASSE_IMPL(TServiceDemandeAccesForum)

namespace
{
// Hosts carry no trailing slash, because the services append paths that begin with one, such as
// "/token/".
struct THotesSiteClient
{
  std::string Site = "https://www.kovalin.fr";
  std::string Forum = "https://forum.kovalin.fr";
  std::string ForumItalien = "https://forum.kovalin.it";
};

// The structure is built at the first call, so it does not depend on the order in which units
// initialise their statics.
THotesSiteClient& Hotes()
{
  static THotesSiteClient h;
  return h;
}

// Whatever the site or a setting names, only an enciphered exchange with a verified
// peer is made, and only such a page is opened.
bool EstHttps(const std::string& AAdresse)
{
  constexpr std::string_view prefixe = "https://";
  // The prefix has 8 characters: the prefix alone is refused, as no host follows it, and a shorter
  // text never reaches the loop, which would read past its end.
  if (AAdresse.size() <= prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(AAdresse[i])) != prefixe[i]) return false;
  return true;
}

// A missing child gives an empty string rather than a failure: pugixml answers a null node, whose
// text is empty.
std::string Texte(const pugi::xml_node& ANoeud, const char* ANom) { return ANoeud.child(ANom).text().as_string(); }
}  // namespace

const std::string& HoteSiteKovalin() { return Hotes().Site; }
const std::string& HoteForum() { return Hotes().Forum; }
const std::string& HoteForumItalien() { return Hotes().ForumItalien; }
void DefinirHotesSiteClient(std::string ASite, std::string AForum, std::string AForumItalien)
{
  // The three strings are assigned in place, so a reference obtained earlier from an accessor
  // shows the new host.
  Hotes() = {std::move(ASite), std::move(AForum), std::move(AForumItalien)};
}

void TExploitationReponseAccesSiteClientGraphique::OuvrirUrl(const std::string& AAdresse)
{
  // The answer is the site's data: a page that is not "https://" is not launched.
  if (!EstHttps(AAdresse))
  {
    SignalerErreur(FTitre, Format(LoadResString(AccesSiteClient_RS_AdresseNonSecurisee_S), {AAdresse}));
    return;
  }
  OuvrirAdresseAssistance(AAdresse);
}

void TExploitationReponseAccesSiteClientGraphique::SignalerErreur(const std::string& ATitre, const std::string& ATexte)
{
  SignalerMessageSimple(ATexte, ATitre);
}

std::string TSerialisateurXML::ConstruireRequete(const std::string& AIdClient, const std::string& ACodePays,
                                                 const std::string& AProduit, const TypeVersion& AVersion,
                                                 bool AAvecEstAdmin, bool AEstAdmin, const std::string& APageCible)
{
  pugi::xml_document doc;
  // Added by hand to state the encoding; pugixml's own default declaration for UTF-8 output would
  // leave it out.
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node racine = doc.append_child("connection");
  racine.append_attribute("version") = "1.0";
  // Values are set as text and escaped when saved: "A & B" is written "A &amp; B", so callers pass
  // them raw.
  racine.append_child("idclient").text().set(AIdClient.c_str());
  racine.append_child("distribution").text().set(ACodePays.c_str());
  racine.append_child("langue").text().set(LoadResString(AccesSiteClient_RS_Langue).c_str());
  racine.append_child("produit").text().set(AProduit.c_str());
  AVersion.SerialiserDansXml(racine.append_child("release"));
  // Without AAvecEstAdmin the element is absent, which differs from "false", and AEstAdmin is then
  // ignored.
  if (AAvecEstAdmin) racine.append_child("estadmin").text().set(AEstAdmin ? "true" : "false");
  if (!APageCible.empty()) racine.append_child("pagecible").text().set(APageCible.c_str());
  std::ostringstream flux;
  doc.save(flux, "", pugi::format_raw, pugi::encoding_utf8);
  return flux.str();
}

TServiceAccesSiteClient_Base::TServiceAccesSiteClient_Base(ISessionsClientsHttp* ASessions,
                                                           IExploitantReponseAccesSiteClient* AExploitant)
    : FSessions(ASessions), FExploitant(AExploitant)
{
}

void TServiceAccesSiteClient_Base::Envoyer(const std::string& ARequete, const std::string& AUrl)
{
  // Tested before anything is created: a refused address leaves no thread and no registration
  // behind.
  if (!EstHttps(AUrl))
  {
    FExploitant->SignalerErreur(GetTitreEchec(), Format(LoadResString(AccesSiteClient_RS_AdresseNonSecurisee_S), {AUrl}));
    return;
  }
  TRef<IExecuteurRequetesHttp> executeur = Supports<IExecuteurRequetesHttp>(FSessions.get());
  // The sessions object must also offer the executor interface; its absence is raised to the
  // caller, not shown through the receiver.
  if (!executeur) throw EInvalidOperation("Accès au site client sans sessions HTTP");
  auto* t = new TThreadRequeteHttp(executeur.get(), AUrl, "POST", "Content-Type: application/xml; charset=\"utf-8\"",
                                   ARequete, 0, 60000, 30000, 30000);
  // The thread is attached before it starts, so it never runs unknown to this service.
  AttacherThread(t);
  t->Start();
  // The service list keeps this object until the answer is handled on the main thread.
  Enregistrer();
}

void TServiceAccesSiteClient_Base::TraiterReponse(const std::string& AReponse, const std::string&,
                                                  Exception* AException)
{
  const std::string indisponible = LoadResString(AccesSiteClient_RS_Indisponible);
  if (AException)
  {
    // The message is copied first because the exception, which this method owns, is deleted on the
    // next line.
    const std::string message = AException->Message();
    delete AException;
    FExploitant->SignalerErreur(GetTitreEchec(), indisponible + "\r\n\r\n" + message);
    return;
  }
  pugi::xml_document doc;
  // An answer that is not well-formed XML gets the same "unavailable" text as a failed exchange,
  // without detail.
  if (!doc.load_buffer(AReponse.data(), AReponse.size()))
  {
    FExploitant->SignalerErreur(GetTitreEchec(), indisponible);
    return;
  }
  const pugi::xml_node racine = doc.document_element();
  const std::string nom = racine.name();
  if (nom == "login")
    FExploitant->OuvrirUrl(Texte(racine, "url"));
  else if (nom == "erreur")
  {
    const std::string code = Texte(racine, "code");
    const std::string message = Texte(racine, "message");
    const std::int32_t n = EntierStrict(code);
    std::string texte;
    // The code decides how much is shown: 250 gives the site's message with the code, 150 gives
    // the message alone, and 200, or 100 and below, gives the code alone.
    if (n > 200)
      texte = Format(LoadResString(AccesSiteClient_RS_ErreurServeur_SS), {message, code});
    else if (n >= 101 && n <= 199)
      texte = message;
    else
      texte = Format(LoadResString(AccesSiteClient_RS_ErreurServeurCode_S), {code});
    FExploitant->SignalerErreur(GetTitreEchec(), texte);
  }
}

void TServiceDemandeRappelTelephonique::DemanderRappel(const std::string& AIdClient, const std::string& ACodePays,
                                                       const std::string& AProduit, const TypeVersion& AVersion)
{
  const auto& test = OptionsCommunProduits.DemandeRappelTelephoniqueTest;
  // An active test setting replaces the whole address, path included; it still goes through the
  // scheme check in Envoyer.
  const std::string url = test.urlactive ? test.url : HoteSiteKovalin() + "/demanderappeltelephonique-connect.php";
  Envoyer(ConstruireRequete(AIdClient, ACodePays, AProduit, AVersion, false, false, {}), url);
}

void TServiceDemandeAccesForum::DemanderAccesForum(const std::string& AIdClient, const std::string& ACodePays,
                                                   const std::string& AProduit, const TypeVersion& AVersion,
                                                   bool AEstAdmin)
{
  const auto& option = OptionsCommunProduits.DemandeAccesForum;
  // The path is added to the built-in hosts only: "IT" gives the Italian host plus "/token/", any
  // other country the general one, while an active option is used as it stands.
  const std::string url =
      option.urlactive ? option.url : (ACodePays == "IT" ? HoteForumItalien() : HoteForum()) + "/token/";
  Envoyer(ConstruireRequete(AIdClient, ACodePays, AProduit, AVersion, true, AEstAdmin, {}), url);
}
