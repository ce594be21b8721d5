// The contact service's client against an HTTPS stand-in on loopback: chunked uploads,
// the cookie, the answers' statuses, names on one header line, and nothing sent when
// the service is not configured or not reached over https.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../framework/transport/OutilsTest.h"
#include "tools/PortLibre.h"
#include "console/mail/GestionContactAssistance.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Flux.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Progression.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/transport/ClientHttp.h"
#include "tools/ServiceContactSimule.h"

namespace gestion_contact_assistance_test
{
using outils::TReponseContactSimulee;
using outils::TRequeteContactSimulee;

// A key the client accepts. The same number of lowercase letters is refused in
// ConfigurationEtSchema, so the case of the letter matters here.
const std::string CLE(116, 'A');

// Bytes that repeat every 251 positions, zero, CR and LF included. A chunk of 262144 bytes is not
// a multiple of 251, so chunks start at different points of the run: with seed 7, offset 0 holds 7
// and offset 262144 holds 55. A chunk sent twice or out of order therefore changes the reassembled
// file.
std::string Octets(std::size_t ATaille, unsigned AGraine)
{
  std::string s(ATaille, '\0');
  for (std::size_t i = 0; i < ATaille; ++i) s[i] = static_cast<char>((i * 131 + AGraine) % 251);
  return s;
}

// The stand-in's usual answers: 206 and a cookie for a chunk that is not the last, the
// stored name and an identifier for the last one, an empty object for the message.
TReponseContactSimulee RepondreNormalement(const TRequeteContactSimulee& R)
{
  if (R.Methode == "PUT")
  {
    const std::string plage = R.Entete("Content-Range");
    if (!plage.empty())
    {
      // For "bytes 0-262143/600000" the dash is at 7 and the slash at 14, which gives 262143 and
      // 600000. The last offset is inclusive, hence the + 1: 262144 < 600000 means more is to
      // come, while 599999 + 1 equals the total and goes on to the final answer.
      const std::size_t tiret = plage.find('-'), barre = plage.find('/');
      if (std::stoll(plage.substr(tiret + 1, barre - tiret - 1)) + 1 < std::stoll(plage.substr(barre + 1)))
        return {206, "", {{"Set-Cookie", "sid=s3ssion; Path=/; HttpOnly"}}};
    }
    // Reached by a last chunk and also by a file sent whole, which has no Content-Range. The
    // identifier is made from the name, so a test can tell which upload it came from.
    const std::string nom = R.Entete("X-Upload-Content-Name");
    return {200, nlohmann::json{{"Statut", 0}, {"UploadStatus", 0}, {"NomFichier", nom}, {"IdentifiantFichier", "id-" + nom}}.dump()};
  }
  return {200, "{}"};
}

class ContactAssistance : public ::testing::Test
{
protected:
  outils::DossierTemporaire Dossier;
  outils::TServiceContactSimule Service{Dossier.Chemin().string()};
  TRef<TSessionsClientsHttp> Sessions;
  TRef<IAttente> Attente;
  TypeOptionsCommunProduits OptionsAvant = OptionsCommunProduits;

  void SetUp() override
  {
    Sessions = NouveauRef<TSessionsClientsHttp>(Dossier.Chemin().string() + "/", "Essai/1.0");
    Sessions->SessionSelonConfig()->DefinirAutoritesDeConfiance(Service.FichierCertificat());
    Attente = NouveauRef<TAttenteBloquante>(false);
    OptionsCommunProduits.CourrierAssistance.cleacces = CLE;
    Service.Repondre(RepondreNormalement);
  }
  void TearDown() override { OptionsCommunProduits = OptionsAvant; }

  std::string Fichier(const std::string& ANom, const std::string& AContenu)
  {
    const std::string chemin = Dossier.Chemin().string() + "/" + ANom;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out. Binary mode keeps the bytes as given.
    std::ofstream(chemin, std::ios::binary) << AContenu;
    return chemin;
  }
  static TMailAssistance Mail()
  {
    TMailAssistance m;
    m.FExpediteur = "admin@ecole.example";
    m.FDestinataire = "assistance@editeur.example";
    m.FClientId = "C-42";
    m.FProduit = "Consoral";
    m.FSujet = "Sauvegarde";
    // MorceauxCookieEtMessage expects this CRLF to be a lone LF in the posted body.
    m.FDescription = "Ligne 1\r\nLigne 2";
    return m;
  }
  std::vector<TRequeteContactSimulee> Requetes(const std::string& AMethode) const
  {
    std::vector<TRequeteContactSimulee> r;
    for (const auto& q : Service.Requetes())
      if (q.Methode == AMethode) r.push_back(q);
    return r;
  }
};

// Follows one whole sending: 600000 bytes leave as 262144 + 262144 + 75712, the 1000 bytes as a
// single request, then one POST names both by the identifiers received. The cookie comes with the
// answer to the first chunk, so every later request must carry it, including those for the other
// file and the message.
TEST_F(ContactAssistance, MorceauxCookieEtMessage)
{
  const std::string gros = Octets(600000, 7), petit = Octets(1000, 3);
  TMailAssistance mail = Mail();
  ASSERT_TRUE(mail.AjouterFichier(Fichier("gros.bin", gros)));
  TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>(petit.data()), petit.size()));
  ASSERT_TRUE(mail.AjouterFlux("petit.txt", flux));
  EXPECT_FALSE(mail.AjouterFlux("petit.txt", flux)) << "a second attachment of the same name is discarded";
  EXPECT_EQ(mail.TailleTotale(), 601000);

  TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
  TRef<IResultat> r = gestion.EnvoyerAttente(mail);
  EXPECT_FALSE(r->EstErreur()) << r->GetMessage();
  EXPECT_EQ(r->GetMessage(), "Votre demande a été envoyée avec succès.");

  const auto puts = Requetes("PUT");
  // Fatal on a mismatch, because the loop below indexes attendus with the same i.
  ASSERT_EQ(puts.size(), 4u);  // the map's order: "gros.bin" then "petit.txt"
  // One row per PUT. A null Plage stands for a file that fits in one chunk and so has no
  // Content-Range; an empty Cookie stands for the first request, sent before any answer could set
  // one.
  const struct
  {
    std::size_t Taille;
    const char* Plage;
    const char* Cookie;
  } attendus[] = {{262144, "bytes 0-262143/600000", ""},
                  {262144, "bytes 262144-524287/600000", "sid=s3ssion"},
                  {75712, "bytes 524288-599999/600000", "sid=s3ssion"},
                  {1000, nullptr, "sid=s3ssion"}};
  std::map<std::string, std::string> recus;
  for (std::size_t i = 0; i < puts.size(); ++i)
  {
    SCOPED_TRACE(i);
    const auto& q = puts[i];
    EXPECT_EQ(q.Chemin, "/Upload");
    EXPECT_EQ(q.Corps.size(), attendus[i].Taille);
    EXPECT_EQ(q.Entete("Content-Range"), attendus[i].Plage ? attendus[i].Plage : "");
    // The value reads as empty when the header is absent, so presence is checked on its own to
    // tell the two apart.
    EXPECT_EQ(q.AEntete("Content-Range"), attendus[i].Plage != nullptr);
    EXPECT_EQ(q.Entete("Cookie"), attendus[i].Cookie);
    EXPECT_EQ(q.Entete("Api-Key"), CLE);
    EXPECT_EQ(q.Entete("Content-Type"), "application/octet-stream");
    // The service's headers in their order.
    std::vector<std::string> ordre;
    for (const auto& [nom, valeur] : q.Entetes)
      if (nom == "Content-Type" || nom == "Api-Key" || nom == "X-Upload-Content-Name" || nom == "Content-Range" ||
          nom == "Cookie")
        ordre.push_back(nom);
    std::vector<std::string> attendu = {"Content-Type", "Api-Key", "X-Upload-Content-Name"};
    if (attendus[i].Plage) attendu.push_back("Content-Range");
    if (*attendus[i].Cookie) attendu.push_back("Cookie");
    EXPECT_EQ(ordre, attendu);
    // Bodies are joined in order of arrival under the name in the header, so a lost, repeated or
    // misordered chunk shows up in the comparison after the loop.
    recus[q.Entete("X-Upload-Content-Name")] += q.Corps;
  }
  EXPECT_TRUE(recus["gros.bin"] == gros) << "the file arrives byte for byte";
  EXPECT_TRUE(recus["petit.txt"] == petit);

  const auto posts = Requetes("POST");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].Chemin, "/Mail");
  EXPECT_EQ(posts[0].Entete("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(posts[0].Entete("Api-Key"), CLE);
  EXPECT_EQ(posts[0].Entete("Cookie"), "sid=s3ssion");
  // ordered_json keeps the members as they stand in the text, whereas nlohmann::json sorts them by
  // key and would hide a change of order.
  const auto corps = nlohmann::ordered_json::parse(posts[0].Corps);
  std::vector<std::string> membres;
  for (const auto& [cle, valeur] : corps.items()) membres.push_back(cle);
  EXPECT_EQ(membres, (std::vector<std::string>{"AdresseExpediteur", "AdresseDestinataire", "ClientId", "NomProduit", "Sujet",
                                               "Corps", "PiecesJointes"}));
  EXPECT_EQ(corps["Corps"], "Ligne 1\nLigne 2");
  // The identifiers are the ones RepondreNormalement made from the names, which shows that each
  // attachment is paired with the answer to its own upload.
  EXPECT_EQ(corps["PiecesJointes"].dump(),
            R"([{"Nom":"gros.bin","Identifiant":"id-gros.bin"},{"Nom":"petit.txt","Identifiant":"id-petit.txt"}])");

  // The client keeps its cookie for the next sending.
  Service.Oublier();
  // Sent by the same gestion object, with the earlier requests forgotten, so the single POST
  // counted below is this one. Its cookie can only come from the first sending, since no chunk
  // precedes it here.
  TMailAssistance seul = Mail();
  EXPECT_FALSE(gestion.EnvoyerAttente(seul)->EstErreur());
  ASSERT_EQ(Requetes("POST").size(), 1u);
  EXPECT_EQ(Requetes("POST")[0].Entete("Cookie"), "sid=s3ssion");
  EXPECT_FALSE(Requetes("POST")[0].Corps.find("PiecesJointes") != std::string::npos) << "no empty array";
}

// The answer to a file's last chunk decides whether it gets an identifier or is listed.
TEST_F(ContactAssistance, StatutsDEnvoiDesPieces)
{
  // Http and Reponse are the answer to the only PUT, Identifiee says whether the POST names the
  // attachment, and Ligne is what the user reads. The last two are not opposites: with an empty
  // NomFichier the attachment gets neither an identifier in the message nor a line in the text.
  const struct
  {
    const char* Nom;
    int Http;
    std::string Reponse;
    bool Identifiee;
    const char* Ligne;  // nullptr: not listed
  } cas[] = {
      {"stocke", 200, R"({"Statut":0,"UploadStatus":0,"NomFichier":"stocke.txt","IdentifiantFichier":"F1"})", true, nullptr},
      {"sans nom", 200, R"({"Statut":0,"UploadStatus":0,"NomFichier":"","IdentifiantFichier":"F1"})", false, nullptr},
      {"infecte", 200, R"({"Statut":0,"UploadStatus":1,"NomInfection":"Eicar-Test"})", false, "\tf.txt : Eicar-Test"},
      {"autre statut d'envoi", 200, R"({"Statut":0,"UploadStatus":2})", false, "\tf.txt : "},
      {"refusee", 200, R"({"Statut":4})", false, "\tf.txt : "},
      {"sans statut", 200, R"({"UploadStatus":0})", false, "\tf.txt : "},
      {"pas du JSON", 500, "Erreur interne", false, "\tf.txt : "},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Service.Oublier();
    Service.Repondre([&](const TRequeteContactSimulee& R) {
      return R.Methode == "PUT" ? TReponseContactSimulee{c.Http, c.Reponse} : TReponseContactSimulee{};
    });
    TMailAssistance mail = Mail();
    TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>("abc"), 3));
    mail.AjouterFlux("f.txt", flux);
    TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
    TRef<IResultat> r = gestion.EnvoyerAttente(mail);
    EXPECT_FALSE(r->EstErreur()) << "an upload problem never aborts the sending";
    const std::string succes = "Votre demande a été envoyée avec succès.";
    EXPECT_EQ(r->GetMessage(), c.Ligne ? succes + "\r\nLa pièce jointe suivante n'a pas été envoyée :\r\n" + c.Ligne : succes);
    const auto posts = Requetes("POST");
    ASSERT_EQ(posts.size(), 1u) << "the message goes without the attachment";
    EXPECT_EQ(posts[0].Corps.find("\"PiecesJointes\"") != std::string::npos, c.Identifiee);
    // The name in the message is the one the service stored, stocke.txt, and not f.txt under which
    // the file was attached.
    if (c.Identifiee) { EXPECT_NE(posts[0].Corps.find(R"({"Nom":"stocke.txt","Identifiant":"F1"})"), std::string::npos); }
  }

  // Several attachments not sent: one line each, under the plural heading.
  Service.Oublier();
  Service.Repondre([](const TRequeteContactSimulee& R) {
    return R.Methode == "PUT" ? TReponseContactSimulee{200, R"({"Statut":0,"UploadStatus":1,"NomInfection":"V"})"}
                              : TReponseContactSimulee{};
  });
  TMailAssistance mail = Mail();
  TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>("abc"), 3));
  mail.AjouterFlux("a.txt", flux);
  mail.AjouterFlux("b.txt", flux);
  TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
  // With two attachments the heading is plural, and CRLF separates the lines without following the
  // last.
  EXPECT_EQ(gestion.EnvoyerAttente(mail)->GetMessage(),
            "Votre demande a été envoyée avec succès.\r\nLes pièces jointes suivantes n'ont pas été envoyées :\r\n"
            "\ta.txt : V\r\n\tb.txt : V");
}

// The message's answer: its status picks success or the reason of the error; an error
// outcome never lists attachments not sent.
TEST_F(ContactAssistance, StatutsDuMessage)
{
  const std::string echec = "Votre demande n'a pas pu être envoyée.\r\n";
  // Statut 1 takes its reason from Exception, 2 has a fixed text, and 3 to 5 name the Adresse of
  // the answer. Statut 6 and a 500 whose body is not JSON are both expected to give the success
  // text: in this table only 1 to 5 make an error.
  const struct
  {
    int Http;
    std::string Reponse;
    bool Erreur;
    std::string Message;
  } cas[] = {
      {200, R"({"Statut":0})", false, "Votre demande a été envoyée avec succès."},
      {200, R"({"Statut":1,"Exception":"Boîte pleine"})", true, echec + "Boîte pleine"},
      {200, R"({"Statut":2})", true, echec + "Impossible de se connecter à la base de données assistance"},
      {200, R"({"Statut":3,"Adresse":"a@b.example"})", true, echec + "Impossible d'envoyer le courrier à l'adresse a@b.example"},
      {200, R"({"Statut":4,"Adresse":"c@d.example"})", true, echec + "Impossible d'envoyer le courrier à l'adresse c@d.example"},
      {200, R"({"Statut":5,"Adresse":"e@f.example"})", true, echec + "Impossible d'envoyer le courrier à l'adresse e@f.example"},
      {200, R"({"Statut":6})", false, "Votre demande a été envoyée avec succès."},
      {500, "Erreur interne", false, "Votre demande a été envoyée avec succès."},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Reponse);
    // Each PUT is answered with an infection, so there is an unsent attachment in every case;
    // whether the outcome lists it depends on the message's status alone.
    Service.Repondre([&](const TRequeteContactSimulee& R) {
      return R.Methode == "PUT" ? TReponseContactSimulee{200, R"({"Statut":0,"UploadStatus":1,"NomInfection":"V"})"}
                                : TReponseContactSimulee{c.Http, c.Reponse};
    });
    TMailAssistance mail = Mail();
    TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>("abc"), 3));
    mail.AjouterFlux("v.txt", flux);
    TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
    TRef<IResultat> r = gestion.EnvoyerAttente(mail);
    EXPECT_EQ(r->EstErreur(), c.Erreur);
    EXPECT_EQ(r->GetMessage(),
              c.Erreur ? c.Message : c.Message + "\r\nLa pièce jointe suivante n'a pas été envoyée :\r\n\tv.txt : V");
  }
}

// A Linux file name may hold CR or LF: the header stays one line, no header is added.
TEST_F(ContactAssistance, NomAvecFinDeLigneEnvoyeSurUneLigne)
{
  TMailAssistance mail = Mail();
  TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>("abc"), 3));
  mail.AjouterFlux("note\r\nX-Injecte: oui\n.txt", flux);
  TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
  EXPECT_FALSE(gestion.EnvoyerAttente(mail)->EstErreur());
  const auto puts = Requetes("PUT");
  ASSERT_EQ(puts.size(), 1u);
  // Each CR or LF becomes one space: two after "note", one before ".txt". Sent as they were, they
  // would have ended the line and begun an X-Injecte header.
  EXPECT_EQ(puts[0].Entete("X-Upload-Content-Name"), "note  X-Injecte: oui .txt");
  EXPECT_FALSE(puts[0].AEntete("X-Injecte"));
}

// Without the service's address or key, or over another scheme than https, nothing
// leaves; the test address of the options replaces the given one.
TEST_F(ContactAssistance, ConfigurationEtSchema)
{
  // A port where nothing listens. In "adresse de test" it is the address given to the constructor,
  // so the sending succeeds only if the options' test address takes its place.
  const std::string injoignable = "https://127.0.0.1:" + std::to_string(outils::PortLibre()) + "/";
  // Disponible and Envoye are checked separately because ServiceDisponible is asked without the
  // constructor's address. In "tout est là" the options name no host and no active test address,
  // so it returns false although the sending works; in "http" it returns true, the scheme being
  // refused only at the sending.
  const struct
  {
    const char* Nom;
    std::string Cle, Hote, Url, UrlTest;
    bool TestActif, Disponible, Envoye;
    std::string Raison;
  } cas[] = {
      {"tout est là", CLE, "", Service.Url(), "", false, false, true, ""},
      {"adresse de test", CLE, "", injoignable, Service.Url(), true, true, true, ""},
      {"sans clé", "", "contact.example", Service.Url(), "", false, false, false, "n'est pas configuré"},
      {"clé mal formée", std::string(116, 'a'), "", Service.Url(), "", false, false, false, "n'est pas configuré"},
      {"sans hôte", CLE, "", "", "", false, false, false, "n'est pas configuré"},
      {"hôte seul", CLE, "contact.example", "", "", false, true, false, "contact.example"},
      {"http", CLE, "", "", "http://127.0.0.1:" + std::to_string(Service.Port()) + "/", true, true, false,
       "n'est pas sécurisée"},
      {"file", CLE, "", "", "file:///tmp/", true, true, false, "n'est pas sécurisée"},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Service.Oublier();
    // All four options are written on each turn, since they are global and would otherwise keep
    // the values of the case before.
    OptionsCommunProduits.CourrierAssistance.cleacces = c.Cle;
    OptionsCommunProduits.CourrierAssistance.hote = c.Hote;
    OptionsCommunProduits.CourrierAssistance.urltest = c.UrlTest;
    OptionsCommunProduits.CourrierAssistance.urltestactive = c.TestActif;
    EXPECT_EQ(TGestionContactAssistance::ServiceDisponible(), c.Disponible);
    TMailAssistance mail = Mail();
    TBytesStream flux(std::span(reinterpret_cast<const std::uint8_t*>("abc"), 3));
    mail.AjouterFlux("f.txt", flux);
    TGestionContactAssistance gestion(Sessions.get(), Attente.get(), c.Url);
    // A std::string on one side makes this compare the text and not two pointers. The case stops
    // at the address built from the host, since sending would try to reach a host outside the
    // test.
    if (c.Nom == std::string("hôte seul"))
    {
      EXPECT_EQ(gestion.Url(), "https://contact.example/assistance/v1/");
      continue;
    }
    TRef<IResultat> r = gestion.EnvoyerAttente(mail);
    EXPECT_EQ(r->EstErreur(), !c.Envoye) << r->GetMessage();
    // A sending makes two requests, the PUT of f.txt and the POST. Zero in the other cases shows
    // that the refusal comes before the attachment is uploaded, not just before the message.
    EXPECT_EQ(Service.Requetes().size(), c.Envoye ? 2u : 0u);
    if (!c.Envoye)
    {
      EXPECT_EQ(r->GetMessage().rfind("Votre demande n'a pas pu être envoyée.\r\n", 0), 0u);
      EXPECT_NE(r->GetMessage().find(c.Raison), std::string::npos) << r->GetMessage();
    }
  }
  OptionsCommunProduits = OptionsAvant;
  EXPECT_TRUE(OptionsCommunProduits.CourrierAssistance.hote.empty() && OptionsCommunProduits.CourrierAssistance.cleacces.empty())
      << "no service unless the options name one";
  EXPECT_FALSE(TGestionContactAssistance::ServiceDisponible());
}

// A service that cannot be reached: the outcome is an error, nothing raises.
TEST_F(ContactAssistance, ServiceInjoignable)
{
  TMailAssistance mail = Mail();
  TGestionContactAssistance gestion(Sessions.get(), Attente.get(),
                                    "https://127.0.0.1:" + std::to_string(outils::PortLibre()) + "/");
  TRef<IResultat> r = gestion.EnvoyerAttente(mail);
  EXPECT_TRUE(r->EstErreur());
  EXPECT_EQ(r->GetMessage().rfind("Votre demande n'a pas pu être envoyée.\r\n", 0), 0u) << r->GetMessage();
}

// The gauge follows the bytes of all attachments, file by file, chunk by chunk.
class TProgressionNotee : public TObjetInterfacable, public virtual IProgression
{
  KV_INTERFACES(IProgression)

public:
  using Heritee = TObjetInterfacable;
  // Starts as an infinite gauge so that the tests can see whether a sending removes KVPOInfinie.
  TProgressionNotee() : TObjetInterfacable(true) { Options.Inclure(KVPOInfinie); }
  TKVPatienceOptions Options;
  std::string Titre;
  // Pairs added by SetValeur with the text current at that moment, so the sender must set the text
  // before the value for a step to carry the right name.
  std::vector<std::pair<std::string, std::int32_t>> Etapes;
  std::int32_t Valeur = -1, Max = -1;
  std::string Info;
  bool EstInterrompu() override { return false; }
  void NettoyerInterruption() override {}
  void SetTitre(const std::string& ATexte) override { Titre = ATexte; }
  void SetTexteInfo(const std::string& ATexte) override { Info = ATexte; }
  std::int32_t GetValeur() override { return Valeur; }
  void SetValeur(std::int32_t AValeur) override
  {
    Valeur = AValeur;
    Etapes.emplace_back(Info, AValeur);
  }
  std::int32_t GetValeurMin() override { return 0; }
  void SetValeurMin(std::int32_t) override {}
  std::int32_t GetValeurMax() override { return Max; }
  void SetValeurMax(std::int32_t AValeur) override { Max = AValeur; }
  void Avancer(std::int32_t) override {}
  TKVPatienceOptions GetOptions() override { return Options; }
  void SetOptions(TKVPatienceOptions AOptions) override { Options = AOptions; }
  bool EstAffiche() override { return true; }
  TRectEcran GetScreenRect() override { return {}; }
  void Afficher() override {}
  void Masquer() override {}
};

TEST_F(ContactAssistance, Progression)
{
  TMailAssistance mail = Mail();
  mail.AjouterFichier(Fichier("gros.bin", Octets(600000, 1)));
  mail.AjouterFichier(Fichier("petit.txt", Octets(1000, 2)));
  TRef<TProgressionNotee> progression = NouveauRef<TProgressionNotee>();
  TGestionContactAssistance gestion(Sessions.get(), Attente.get(), Service.Url());
  gestion.AffecterProgression(progression.get());
  EXPECT_FALSE(gestion.EnvoyerAttente(mail)->EstErreur());
  EXPECT_FALSE(progression->Options.Contient(KVPOInfinie)) << "a finite gauge";
  EXPECT_EQ(progression->Max, 601000);
  EXPECT_EQ(progression->Titre, "Envoi de votre demande en cours");
  // Each value is the count of bytes already sent when a chunk starts: 0, 262144 and 524288 for
  // gros.bin, then 600000 for petit.txt. The first pair comes from setting the gauge to 0 before
  // any name, and no step reaches the maximum of 601000.
  EXPECT_EQ(progression->Etapes, (std::vector<std::pair<std::string, std::int32_t>>{
                                     {"", 0}, {"gros.bin", 0}, {"gros.bin", 262144}, {"gros.bin", 524288}, {"petit.txt", 600000}}));

  // Without attachments the gauge is left as it was.
  TMailAssistance vide = Mail();
  TRef<TProgressionNotee> autre = NouveauRef<TProgressionNotee>();
  gestion.AffecterProgression(autre.get());
  EXPECT_FALSE(gestion.EnvoyerAttente(vide)->EstErreur());
  EXPECT_TRUE(autre->Options.Contient(KVPOInfinie));
  EXPECT_TRUE(autre->Etapes.empty());
}
}  // namespace gestion_contact_assistance_test

