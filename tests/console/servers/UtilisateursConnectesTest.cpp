// The connected-users list: the display table over a stand-in of the main server's
// information service (relays as parents of their clients, grouping by user kind, the
// column texts, the order of siblings, a failing or missing service), and the relay's
// tab over the entity's peer (an empty list without the service, a disconnection that
// reloads the list at once, the client-information request).
#include <gtest/gtest.h>

#include <QApplication>

#include <map>
#include <stdexcept>

#include "console/ui/panels/KVPanelTitre.h"
#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace utilisateurs_connectes_test
{
using namespace serveurs_essai;

// The relay identifiers must differ from each other and from the null GUID, since Client() takes a
// null gateway to mean a direct connection.
const TGUID RELAIS_A = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
const TGUID RELAIS_B = TGUID::Parse("{B0000000-0000-0000-0000-0000000000B1}");

// Makes a session identifier from a small number: Session(2) has D1 = 2 and zeros elsewhere. The
// ordering test reads D1 back to tell which line is which.
TGUID Session(int N)
{
  TGUID g{};
  g.D1 = static_cast<std::uint32_t>(N);
  return g;
}

// The main server's answer, as the test sets it; records what the console asks.
class TInfosServeurEssai : public TServiceInvocable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IServiceInfosServeur>(); }

  // Counts the read and keeps the filters before the failure check, so a refused read is still
  // recorded. On failure it throws without writing either output; otherwise it copies Exclusif and
  // Lignes as the test left them.
  void GetInfosClientsConnectes(const TypeFiltresAffSession& AFiltres, bool& AExclusif,
                                TAffUtilisateurConnecteDynArray& ALignes) override
  {
    ++Lectures;
    Filtres = AFiltres;
    if (Echec) throw std::runtime_error("serveur indisponible");
    AExclusif = Exclusif;
    ALignes = Lignes;
  }
  void DeconnecterClientConnecte(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) override
  {
    // The call is recorded even when no line has this session. Removing the line from Lignes is
    // what makes the next read return one user less, as a real server would after dropping the
    // client.
    Deconnexions.emplace_back(AIdSession, AMode);
    std::erase_if(Lignes, [&](const TypeAffUtilisateurConnecte& L) { return L.IdSession == AIdSession; });
  }
  void DemanderInfosClients(const TypeSessionsClients& ASessions) override { Demandes.push_back(ASessions); }
  // Both counters are set to 0 whatever Lignes holds; the tests take their numbers from the lines
  // instead.
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = Exclusif; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}

  // Written directly by the tests between two loads; a change is seen by the table only at its
  // next read.
  TAffUtilisateurConnecteDynArray Lignes;
  bool Exclusif = false;
  // While true, each read throws; the flag stays set until a test clears it.
  bool Echec = false;
  // Tests compare this count before and after an action to prove that the list was read again.
  int Lectures = 0;
  TypeFiltresAffSession Filtres;
  std::vector<std::pair<TGUID, TypeModeDeconnexionApplicatif>> Deconnexions;
  std::vector<TypeSessionsClients> Demandes;
};

TypeAffUtilisateurConnecte Client(int ASession, const std::string& AIdentite, std::uint8_t AGenre = 0,
                                  const TGUID& APasserelle = TGUID{})
{
  TypeAffUtilisateurConnecte l;
  l.IdSession = Session(ASession);
  l.StrIdentite = AIdentite;
  l.Poste = "poste" + std::to_string(ASession) + " : 10.0.0." + std::to_string(ASession);
  l.GenreClient = GAI_Client;
  l.Produit = PKV_MIRELTO;
  l.GenreUtilisateur = AGenre;
  l.IdentifiantPasserelle = APasserelle;
  l.ConnexionDirecte = APasserelle.EstNul();
  l.Statut = AutoriseModif;
  l.StrBase = "Base 2026";
  l.GenreBaseDemandee = GBD_BasePubliee;
  return l;
}

// A relay carries its own identifier in IdentifiantPasserelle, the field in which its clients name
// their relay; the equal values are what tie them together. The line stays direct although that
// field is not null, contrary to the rule Client() applies.
TypeAffUtilisateurConnecte Relais(int ASession, const TGUID& AIdentifiant)
{
  TypeAffUtilisateurConnecte l = Client(ASession, "relais");
  l.GenreClient = GAI_Zororo;
  l.IdentifiantPasserelle = AIdentifiant;
  l.ConnexionDirecte = true;
  return l;
}

class UtilisateursConnectes : public ::testing::Test
{
protected:
  // The service is created in the proxy list of Pair, where the tab's tests reach it through the
  // entity, while the table's tests pass Service straight to Charger.
  void SetUp() override { Service = CreerServiceInvocable<TInfosServeurEssai>(&Pair->GetListeProxies()); }
  // The list is emptied explicitly, so the peer no longer holds the service when the members are
  // destroyed.
  void TearDown() override { Pair->GetListeProxies().Vider(); }

  // The shown lines in display order: user column, and the user column of the parent.
  std::vector<std::pair<std::string, std::string>> Arbre()
  {
    std::vector<std::pair<std::string, std::string>> r;
    // Walks display ranks from 1 and converts each to a line number. Pere already is a line
    // number, with 0 for a top line, so it needs no conversion.
    for (std::int32_t i = 1; i <= Table.GetNombreLignes(); ++i)
    {
      const TypeAffUtilisateurConnecte* l = Table.Ligne(Table.GetNumeroDeLigne(i));
      const TypeAffUtilisateurConnecte* p = l->Pere ? Table.Ligne(l->Pere) : nullptr;
      // A line that groups a user kind has its text in the mode column, and the brackets are added
      // here to tell it apart from a user. Other lines, relay groups included, give their user
      // column.
      const auto texte = [](const TypeAffUtilisateurConnecte* L) {
        return L->GenreCumul == gcuc_mode ? "[" + L->StrAffiche[TCUC_Mode] + "]" : L->StrAffiche[TCUC_NomUtil];
      };
      r.emplace_back(texte(l), p ? texte(p) : "");
    }
    return r;
  }

  // Its first argument, 0x2, is the same value as the mask the tab asks the entity for, which
  // SansServiceListeVideSansErreur checks.
  TRef<TInterlocuteur> Pair = NouveauRef<TInterlocuteur>(0x2, nullptr, nullptr, false);
  TRef<TInfosServeurEssai> Service;
  TAffichageListeUtilisateurConnecte Table;
};

using Lignes = std::vector<std::pair<std::string, std::string>>;

// A relay without clients is an ordinary line; with clients it is their parent, and its
// clients do not show at the top.
TEST_F(UtilisateursConnectes, RelaisParentsDeLeursClients)
{
  // Two clients name relay A and none names relay B, so A becomes a parent counting 2 while B
  // stays a line of its own. The lines are unsorted by relay on purpose of the check: the parent
  // link comes from the identifiers, not from the positions.
  Service->Lignes = {Client(1, "Alice"), Relais(2, RELAIS_A), Client(3, "Bruno", 0, RELAIS_A), Client(4, "Chloé", 0, RELAIS_A),
                     Relais(5, RELAIS_B)};
  Table.DefinirColonnesTri({TCUC_NomUtil});
  Table.Charger(Service.get());
  EXPECT_EQ(Service->Filtres, TypeFiltresAffSession{FAS_ClientExecutable});
  EXPECT_EQ(Arbre(), (Lignes{{"Alice", ""},
                            {"Zororo (2 connexions)", ""},
                            {"Bruno", "Zororo (2 connexions)"},
                            {"Chloé", "Zororo (2 connexions)"},
                            {"Zororo (aucune connexion)", ""}}));
  // The group line stands for the relay: deployable, its session kept.
  const TypeAffUtilisateurConnecte* groupe = Table.Ligne(Table.GetNumeroDeLigne(2));
  // Although it is a group, the line keeps session 2, the relay's own, so an action on it still
  // designates a session.
  EXPECT_EQ(groupe->GenreCumul, gcuc_zororo);
  EXPECT_EQ(groupe->IdSession, Session(2));
  TypeInfoCumul info;
  ASSERT_TRUE(Table.GetInfoCumul(Table.GetNumeroDeLigne(2), info));
  // Two levels exist here, relay then client, and the relay is on the first. Alice, at rank 1, is
  // not a group, so the same call returns false for her.
  EXPECT_EQ(info.Level(), 1);
  EXPECT_EQ(info.LevelMax(), 2);
  EXPECT_FALSE(Table.GetInfoCumul(Table.GetNumeroDeLigne(1), info));
  // One client: the singular.
  Service->Lignes = {Relais(2, RELAIS_A), Client(3, "Bruno", 0, RELAIS_A)};
  // Loading again replaces the former lines: only the relay and its one client remain, with the
  // count back to 1.
  Table.Charger(Service.get());
  EXPECT_EQ(Arbre(), (Lignes{{"Zororo (1 connexion)", ""}, {"Bruno", "Zororo (1 connexion)"}}));
}

// Grouped by user kind, a relay serving teachers and administrative staff shows once
// under each kind; the kinds are ordered by their text.
TEST_F(UtilisateursConnectes, RelaisSousChaqueGenre)
{
  // Kind 0 is expected as "Administratif", 1 as "Enseignant" and 2 as "Vie scolaire". Relay A
  // serves Bruno of kind 1 and Chloé of kind 0, so it belongs under two kinds.
  Service->Lignes = {Relais(2, RELAIS_A), Client(3, "Bruno", 1, RELAIS_A), Client(4, "Chloé", 0, RELAIS_A), Client(1, "Alice", 2)};
  Table.SetOrdonnerParMode(true);
  Table.DefinirColonnesTri({TCUC_NomUtil});
  Table.Charger(Service.get());
  // Four input lines become eight: three kinds, relay A twice, and three clients. The relay's text
  // says 2 connections under both kinds although one client shows beneath it each time: the count
  // covers the whole relay, not the branch.
  EXPECT_EQ(Arbre(), (Lignes{{"[Administratif]", ""},
                            {"Zororo (2 connexions)", "[Administratif]"},
                            {"Chloé", "Zororo (2 connexions)"},
                            {"[Enseignant]", ""},
                            {"Zororo (2 connexions)", "[Enseignant]"},
                            {"Bruno", "Zororo (2 connexions)"},
                            {"[Vie scolaire]", ""},
                            {"Alice", "[Vie scolaire]"}}));
  TypeInfoCumul info;
  ASSERT_TRUE(Table.GetInfoCumul(Table.GetNumeroDeLigne(2), info));
  // Grouping by kind adds a level above the relay, which moves from 1 of 2 to 2 of 3: kind, relay,
  // client.
  EXPECT_EQ(info.Level(), 2);
  EXPECT_EQ(info.LevelMax(), 3);
  ASSERT_TRUE(Table.GetInfoCumul(Table.GetNumeroDeLigne(1), info));
  // The group's text has no brackets; those seen in the expected tree come from Arbre().
  EXPECT_EQ(info.Texte, "Administratif");
}

// Each column's text by the row's kind, base, status and the server's exclusive mode.
TEST_F(UtilisateursConnectes, TextesDesColonnes)
{
  // A date counted in days, so .5 is noon. With a fixed present, the expected durations are exact
  // and do not depend on when the test runs.
  const TDateTime maintenant = 46000.5;
  Table.SetMaintenant([=] { return maintenant; });
  // Needed by the TCUC_Appli cases, since the column is empty without it. A long version keeps
  // five characters before the dash: "MIRELTO 2026.1.4.12-R5" gives ".4.12-R5". "2026-R5" has only
  // four there and is expected whole, as is a version without a dash.
  Table.SetAvecVersion(true);
  struct Cas
  {
    const char* Nom;
    // Alters a fresh Client(1, "Alice") line, so a case states only what differs from those
    // default values.
    std::function<void(TypeAffUtilisateurConnecte&)> Preparer;
    // The server's exclusive mode, distinct from the ModeExclusif of the line. With the server
    // exclusive, a line that has the mode reads "Connecté en mode usage exclusif", while one
    // allowed to modify but without it reads "En consultation temporaire".
    bool Exclusif;
    TypeColonneUtilisateurConnecte Colonne;
    std::string Attendu;
  };
  // Returns a preparer that sets the connection time AHeures before the fixed present. 26 hours is
  // one day and two hours, expected as "1 jour02:00:00" with no space between; 5.25 hours stays
  // under a day and gives "05:15:00".
  const auto heure = [=](double AHeures) { return [=](TypeAffUtilisateurConnecte& L) { L.HeureConnexion = maintenant - AHeures / 24.0; }; };
  // The duration column has two distinct blanks: "-" when no connection time was set, and an empty
  // text while the status is still DemandeModif, even with a time one hour back. Where a column
  // has no meaning for the kind of client, such as the base of a relay, "-" is expected rather
  // than "Non disponible".
  const std::vector<Cas> cas{
      {"poste", [](auto&) {}, false, TCUC_Poste, "poste1 : 10.0.0.1"},
      {"identité vide", [](auto& L) { L.StrIdentite.clear(); }, false, TCUC_NomUtil, "Non disponible"},
      {"serveur http", [](auto& L) { L.GenreClient = GAI_ServeurHttp; }, false, TCUC_NomUtil, "MIRELTO.net"},
      {"base publiée", [](auto&) {}, false, TCUC_Base, "Base 2026"},
      {"année précédente", [](auto& L) { L.GenreBaseDemandee = GBD_BaseAnneePrecedente; }, false, TCUC_Base, "Année Base 2026"},
      {"archive", [](auto& L) { L.GenreBaseDemandee = GBD_BaseArchive; }, false, TCUC_Base, "Archive du Base 2026"},
      {"sauvegarde", [](auto& L) { L.GenreBaseDemandee = GBD_BaseSauvegarde; }, false, TCUC_Base, "Sauvegarde du Base 2026"},
      {"locale sans nom", [](auto& L) { L.GenreBaseDemandee = GBD_BaseLocaleClient; L.StrBase.clear(); }, false, TCUC_Base,
       "Base locale au client"},
      {"sans base", [](auto& L) { L.StrBase.clear(); }, false, TCUC_Base, "Non disponible"},
      {"base d'un relais", [](auto& L) { L.GenreClient = GAI_Zororo; }, false, TCUC_Base, "-"},
      {"administratif", [](auto&) {}, false, TCUC_Mode, "Administratif"},
      {"enseignant", [](auto& L) { L.GenreUtilisateur = 1; }, false, TCUC_Mode, "Enseignant"},
      {"vie scolaire", [](auto& L) { L.GenreUtilisateur = 2; }, false, TCUC_Mode, "Vie scolaire"},
      {"mode d'un service web", [](auto& L) { L.GenreClient = GAI_ServiceWeb; }, false, TCUC_Mode, "-"},
      {"état d'un échange", [](auto& L) { L.GenreClient = GAI_ClientEchangeData; }, true, TCUC_EtatCnx, "Connecté"},
      {"usage exclusif", [](auto& L) { L.ModeExclusif = true; }, true, TCUC_EtatCnx, "Connecté en mode usage exclusif"},
      {"consultation temporaire", [](auto&) {}, true, TCUC_EtatCnx, "En consultation temporaire"},
      {"consultation", [](auto& L) { L.Statut = AutoriseConsult; }, true, TCUC_EtatCnx, LibelleStatutConnexion(AutoriseConsult)},
      {"modification", [](auto&) {}, false, TCUC_EtatCnx, LibelleStatutConnexion(AutoriseModif)},
      {"sans heure", [](auto&) {}, false, TCUC_DureeCnx, "-"},
      {"26 heures", heure(26), false, TCUC_DureeCnx, "1 jour02:00:00"},
      {"trois jours", heure(72 + 0.5), false, TCUC_DureeCnx, "3 jours00:30:00"},
      {"moins d'un jour", heure(5.25), false, TCUC_DureeCnx, "05:15:00"},
      {"en cours de connexion", [&](auto& L) { heure(1)(L); L.Statut = DemandeModif; }, false, TCUC_DureeCnx, ""},
      {"version longue", [](auto& L) { L.StrVersion = "MIRELTO 2026.1.4.12-R5"; }, false, TCUC_Appli, ".4.12-R5"},
      {"tiret au début", [](auto& L) { L.StrVersion = "2026-R5"; }, false, TCUC_Appli, "2026-R5"},
      {"sans tiret", [](auto& L) { L.StrVersion = "2026.1.4"; }, false, TCUC_Appli, "2026.1.4"},
  };
  for (const Cas& c : cas)
  {
    // Rebuilt for each case, so that one case's changes do not leak into the next.
    TypeAffUtilisateurConnecte l = Client(1, "Alice");
    c.Preparer(l);
    Service->Lignes = {l};
    // Set before the load because the service hands the mode over together with the lines.
    Service->Exclusif = c.Exclusif;
    Table.Charger(Service.get());
    // Fatal, since the next line reads the row at rank 1; the text check after it is not, so one
    // wrong text still lets the remaining cases run.
    ASSERT_EQ(Table.GetNombreLignes(), 1) << c.Nom;
    EXPECT_EQ(Table.Ligne(Table.GetNumeroDeLigne(1))->StrAffiche[c.Colonne], c.Attendu) << c.Nom;
  }
  // Without versions the application column is empty; with them the version is read too.
  TypeAffUtilisateurConnecte l = Client(1, "Alice");
  l.StrVersion = "MIRELTO 2026.1.4.12-R5";
  Service->Lignes = {l};
  Table.Charger(Service.get());
  // The parsed version takes the numbers around the dash: 4 and 12 before it, then 5 from "R5".
  EXPECT_EQ(Table.Ligne(Table.GetNumeroDeLigne(1))->Version, (TypeVersion{4, 12, 5}));
  Table.SetAvecVersion(false);
  Table.Charger(Service.get());
  EXPECT_EQ(Table.Ligne(Table.GetNumeroDeLigne(1))->StrAffiche[TCUC_Appli], "");
}

// Siblings equal on the sort columns are ordered by user, then by duration (shortest
// first); the list's direction reverses a sort column.
TEST_F(UtilisateursConnectes, OrdreDesLignesSoeurs)
{
  const TDateTime maintenant = 46000.5;
  Table.SetMaintenant([=] { return maintenant; });
  // Lets a case choose the three values that decide the order: identity, machine and hours since
  // the connection.
  auto client = [&](int N, const std::string& AIdentite, const std::string& APoste, double AHeures) {
    TypeAffUtilisateurConnecte l = Client(N, AIdentite);
    l.Poste = APoste;
    l.HeureConnexion = maintenant - AHeures / 24.0;
    return l;
  };
  // Sorted by machine, "accueil" puts session 4 first. The three "salle" lines tie: Alice comes
  // before Bruno, and of the two Alices the one connected for 1 hour, session 3, precedes the one
  // at 5 hours, session 2. Hence 4, 3, 2, 1.
  Service->Lignes = {client(1, "Bruno", "salle", 3), client(2, "Alice", "salle", 5), client(3, "Alice", "salle", 1),
                     client(4, "Zoé", "accueil", 2)};
  Table.DefinirColonnesTri({TCUC_Poste});
  Table.Charger(Service.get());
  std::vector<int> ordre;
  for (std::int32_t i = 1; i <= Table.GetNombreLignes(); ++i)
    ordre.push_back(static_cast<int>(Table.Ligne(Table.GetNumeroDeLigne(i))->IdSession.D1));
  EXPECT_EQ(ordre, (std::vector<int>{4, 3, 2, 1}));
  // The -1 reverses the machine column, so "salle" now precedes "accueil". The ties inside "salle"
  // keep their direction, giving 3, 2, 1, 4 and not the full mirror image of the first order.
  Table.Interfaceur()->SetSensTris({-1, 1});
  // Reorders the lines already loaded; the service is not passed again.
  Table.Rafraichir();
  ordre.clear();
  for (std::int32_t i = 1; i <= Table.GetNombreLignes(); ++i)
    ordre.push_back(static_cast<int>(Table.Ligne(Table.GetNumeroDeLigne(i))->IdSession.D1));
  EXPECT_EQ(ordre, (std::vector<int>{3, 2, 1, 4}));
}

// A failing service and a missing one leave an empty table and raise nothing.
TEST_F(UtilisateursConnectes, ServiceEnEchecOuAbsent)
{
  // A successful load comes first so that the zero count after the failure proves the former line
  // was removed, not merely that nothing was added.
  Service->Lignes = {Client(1, "Alice")};
  Table.Charger(Service.get());
  ASSERT_EQ(Table.GetNombreLignes(), 1);
  Service->Echec = true;
  EXPECT_NO_THROW(Table.Charger(Service.get()));
  EXPECT_EQ(Table.GetNombreLignes(), 0);
  EXPECT_NO_THROW(Table.Charger(nullptr));
  EXPECT_EQ(Table.GetNombreLignes(), 0);
}

// The relay's tab, over an entity whose main-server peer the test gives.
class ServeurInfos : public TServeurEtatEssai
{
public:
  using TServeurEtatEssai::TServeurEtatEssai;
  // Gives the same peer whatever the mask, and keeps the mask so that a test can check what the
  // screen asked for. Pair is null unless a test sets it, which stands for a relay without access
  // to the service.
  TRef<IInterlocuteur> GetInterlocuteurServeur(std::int32_t AAttributs) override
  {
    ++Demandes;
    DernierMasque = AAttributs;
    return Pair;
  }
  TRef<IInterlocuteur> Pair;
  int Demandes = 0;
  std::int32_t DernierMasque = 0;
};

// Adds an entity and the tab to the table fixture, whose service and peer it reuses. The peer is
// not linked to the entity here: each test decides that before opening the tab.
class OngletUtilisateursConnectes : public UtilisateursConnectes
{
protected:
  void SetUp() override
  {
    // The base set-up creates Service, which the tests fill before opening the tab, so it must not
    // be left out of this override.
    UtilisateursConnectes::SetUp();
    Entite = NouveauRef<ServeurInfos>(Verrou.get(), Traitements.get(), InformationConsole().get(), true);
  }
  void TearDown() override
  {
    // The entity may hold Pair, so it goes before the base class empties the proxy list of that
    // peer.
    Entite = nullptr;
    UtilisateursConnectes::TearDown();
  }
  std::unique_ptr<TKVSkinFrame> Ouvrir()
  {
    // Follows the same route as the console, from the instantiator to the frame. No parent is
    // given, so the caller's unique_ptr is the sole owner.
    auto instanciateur = NouveauRef<TInstanciateurUtilisateurConnectesAS>(Entite.get(), NouveauRef<TGestionColonneApplicationULV>().get());
    return std::unique_ptr<TKVSkinFrame>(instanciateur->Instancier(nullptr));
  }

  TRef<TVerrouillageEssai> Verrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<ServeurInfos> Entite;
};

// The relay offers no information service: the list is empty, the actions do nothing.
TEST_F(OngletUtilisateursConnectes, SansServiceListeVideSansErreur)
{
  // Declared outside because ASSERT_NO_THROW puts its statement in a block of its own, and the
  // frame is needed after it.
  std::unique_ptr<TKVSkinFrame> cadre;
  ASSERT_NO_THROW(cadre = Ouvrir());
  auto* ecran = dynamic_cast<TFrameUtilisateursConnectesAS*>(cadre.get());
  ASSERT_NE(ecran, nullptr);
  // Opening the tab is enough to make it ask the entity for a peer, here with mask 2.
  EXPECT_EQ(Entite->DernierMasque, 2);
  EXPECT_NO_THROW(ecran->Actualiser());
  EXPECT_EQ(ecran->FrameListe()->Table().GetNombreLignes(), 0);
  // An empty table still leaves one row in the list, the same extra row that makes two users count
  // as 3 in the next test.
  EXPECT_EQ(ecran->FrameListe()->ListeConnections()->RowCount(), 1);
  // The actions object exists even without a service, so callers need no null test for that case;
  // its requests must then simply return.
  IActionAffichageUtilisateurConnecte* actions = ecran->FrameListe()->Actions();
  ASSERT_NE(actions, nullptr);
  EXPECT_NO_THROW(actions->DeconnecterSession(Session(1), MDA_DeconnexionParAdministrateur));
  EXPECT_NO_THROW(actions->DemanderInfosClients({{Session(1), "poste1"}}));
  EXPECT_TRUE(actions->GetIdentifiant().EstNul());
  EXPECT_TRUE(actions->AvecDemandeInfosClients());
  EXPECT_EQ(ecran->PanelTitreConnections()->Caption(), "Liste des utilisateurs connectés");
}

// With the main server's service through the peer: the rows, the application column, a
// disconnection that reloads the list at once, and the client-information request.
TEST_F(OngletUtilisateursConnectes, DeconnexionRechargeLaListe)
{
  // Linked before the tab is opened, since the row count is checked right after. The service lives
  // in this process, so no wait is needed between the opening and the checks.
  Entite->Pair = TRef<IInterlocuteur>(Pair.get());
  Service->Lignes = {Client(1, "Alice"), Client(2, "Bruno")};
  std::unique_ptr<TKVSkinFrame> cadre = Ouvrir();
  auto* ecran = dynamic_cast<TFrameUtilisateursConnectesAS*>(cadre.get());
  ASSERT_NE(ecran, nullptr);
  TFrameUtilisateurConnecte* liste = ecran->FrameListe();
  EXPECT_EQ(liste->Table().GetNombreLignes(), 2);
  EXPECT_TRUE(liste->Table().AvecVersion());
  EXPECT_EQ(liste->ListeConnections()->RowCount(), 3);
  std::vector<std::string> colonnes;
  // Column numbers start at 1 and ColCount() is included, unlike a usual zero-based loop.
  for (std::int32_t c = 1; c <= liste->ListeConnections()->ColCount(); ++c)
    colonnes.push_back(liste->ListeConnections()->GetNomColonne(c));
  EXPECT_EQ(colonnes, (std::vector<std::string>{"TCUC_Poste", "TCUC_Appli", "TCUC_EtatCnx", "TCUC_Mode", "TCUC_NomUtil",
                                                "TCUC_Base", "TCUC_DureeCnx"}));
  // The opening may read more than once, so later checks compare with this count instead of a
  // fixed number.
  const int lectures = Service->Lectures;
  // Called on the actions directly, without passing through the menu and its confirmation
  // question.
  liste->Actions()->DeconnecterSession(Session(1), MDA_DeconnexionParAdministrateur);
  ASSERT_EQ(Service->Deconnexions.size(), 1u);
  EXPECT_EQ(Service->Deconnexions[0].first, Session(1));
  EXPECT_EQ(Service->Deconnexions[0].second, MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(Service->Lectures, lectures + 1);
  EXPECT_EQ(liste->Table().GetNombreLignes(), 1);
  EXPECT_EQ(liste->ListeConnections()->RowCount(), 2);
  liste->Actions()->DemanderInfosClients({{Session(2), "poste2"}});
  // Fatal, as the next line indexes the recorded request.
  ASSERT_EQ(Service->Demandes.size(), 1u);
  EXPECT_EQ(Service->Demandes[0][0].NomPoste, "poste2");
  // The entity's refresh reloads the screen.
  Entite->SetActualisationActive(true);
  // The refresh goes through the entity's deferred treatments, so its effect is checked only after
  // Traiter has run them.
  Entite->Actualiser();
  Traitements->Traiter(false);
  // One read was already spent on the disconnection, so more than lectures + 1 proves that the
  // refresh caused another. The number of reads it takes is left open.
  EXPECT_GT(Service->Lectures, lectures + 1);
}
}  // namespace utilisateurs_connectes_test
