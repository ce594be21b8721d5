// The update-client mode's pieces in one process: the memorised server in its settings
// file, the client connection state machine, the compatibility texts, the update launch
// and the factory's choice of the mode.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework/application/ApplicationFermetureApplicationSoeurs.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/TraceSimple.h"
#include "framework/transport/KvClient.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/ApplicationClientPourMaJ.h"
#include "relay/ApplicationInstallationHebergee.h"
#include "relay/ApplicationPonteral.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/StockageConnexionServeurPourMaj.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class StockageServeurPourMaj : public EnvironnementIsole
{
protected:
  std::string FichierParametres() const { return Chemin("parametres.xcfg"); }
  TRef<TPersistanceParametresApplicatif> Parametres() { return TPersistanceParametresApplicatif::CreateFichier(FichierParametres(), nullptr); }
  pugi::xml_document Document()
  {
    pugi::xml_document d;
    d.load_file(FichierParametres().c_str());
    return d;
  }
};
}  // namespace

// Memorised, read back at the next creation; the element selected by the exact path even
// with a quote in it; a second executable beside it; forgetting one leaves the other.
TEST_F(StockageServeurPourMaj, UnElementParExecutableRelu)
{
  const std::string bizarre = "/opt/Mirelto/l'\"autre\"/Ponteral";
  {
    auto s = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Mirelto/Ponteral");
    s->MemoriserServeur("192.0.2.10", 49300);
    auto autre = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), bizarre);
    autre->MemoriserServeur("192.0.2.11", 49301);
  }
  pugi::xml_document d = Document();
  pugi::xml_node noeud = d.document_element().child("PARAMETRESCONNEXIONCLIENTPOURMAJ");
  ASSERT_TRUE(noeud);
  EXPECT_EQ(std::string(noeud.attribute("VERSION").value()), "2");
  ASSERT_EQ(std::distance(noeud.children("EXECUTABLE").begin(), noeud.children("EXECUTABLE").end()), 2);
  pugi::xml_node premier = noeud.child("EXECUTABLE");
  EXPECT_EQ(std::string(premier.attribute("Localisation").value()), "/opt/Mirelto/Ponteral");
  std::vector<std::string> enfants;
  for (pugi::xml_node e : premier.children()) enfants.push_back(e.name());
  EXPECT_EQ(enfants, (std::vector<std::string>{"INFOSMEMORISEES", "ADRESSESERVEUR", "PORTTCPSERVEUR", "DATEDETECTIONRETARD"}));
  EXPECT_EQ(std::string(premier.child_value("PORTTCPSERVEUR")), "49300");

  auto relu = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), bizarre);
  EXPECT_EQ(relu->GetAdresseServeur(), "192.0.2.11");
  EXPECT_EQ(relu->GetPortServeur(), 49301);
  // Case matters on Linux: another path is another executable.
  auto casse = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/mirelto/ponteral");
  EXPECT_EQ(casse->GetAdresseServeur(), "");

  relu->OublierServeur();
  auto apres = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), bizarre);
  EXPECT_EQ(apres->GetAdresseServeur(), "");
  EXPECT_EQ(apres->GetPortServeur(), 0);
  auto premierRelu = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Mirelto/Ponteral");
  EXPECT_EQ(premierRelu->GetAdresseServeur(), "192.0.2.10");
}

// Forgetting with nothing memorised only saves the file; the delay date keeps its first
// value, in ISO 8601, and is gone once cleared.
TEST_F(StockageServeurPourMaj, OubliSansRienEtDateDeRetard)
{
  {
    auto s = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Ponteral");
    s->OublierServeur();
  }
  pugi::xml_document d = Document();
  ASSERT_TRUE(d.document_element()) << "the file is saved";
  EXPECT_FALSE(d.document_element().child("PARAMETRESCONNEXIONCLIENTPOURMAJ"));

  auto s = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Ponteral");
  s->MemoriserServeur("127.0.0.1", 49300);
  TDateTime date;
  EXPECT_FALSE(s->GetDateDetectionRetard(date));
  s->MarquerDetectionRetard();
  TDateTime premiere;
  ASSERT_TRUE(s->GetDateDetectionRetard(premiere));
  const std::string texte = Document().document_element().child("PARAMETRESCONNEXIONCLIENTPOURMAJ").child("EXECUTABLE").child_value(
      "DATEDETECTIONRETARD");
  EXPECT_EQ(texte.size() >= 19 ? texte[10] : ' ', 'T') << texte;
  auto relu = NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Ponteral");
  ASSERT_TRUE(relu->GetDateDetectionRetard(date));
  EXPECT_NEAR(date.Valeur, premiere.Valeur, 1.0 / 86400);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  s->MarquerDetectionRetard();
  ASSERT_TRUE(s->GetDateDetectionRetard(date));
  EXPECT_EQ(date.Valeur, premiere.Valeur);
  s->EffacerDateDetectionRetard();
  EXPECT_FALSE(s->GetDateDetectionRetard(date));
  EXPECT_EQ(NouveauRef<TStockageConnexionServeurPourMaj>(Parametres().get(), "/opt/Ponteral")->GetAdresseServeur(), "127.0.0.1");
}

// Which host records of a main server the relay remembers.
TEST(MemorisationServeurPourMaj, VersionsRetenues)
{
  struct Cas
  {
    TypeVersion Client, Serveur;
    bool Retenu;
  };
  const Cas cas[] = {
      {{5, 2, 0, 7}, {5, 2, 0, 9}, true},      // only the fourth number differs
      {{5, 2, 0, 7}, {5, 2, 1, 7}, false},     // third number
      {{5, 2, 0, 7}, {6, 2, 0, 7}, false},     // first number
      {{5, 2, 0, 7}, {5, 2, 0, 130}, false},   // one of the high series
      {{5, 2, 0, 130}, {5, 2, 0, 200}, true},  // both of it
      {{5, 2}, {5, 2}, false},                 // fewer than three numbers
      {{5, 2, 0}, {5, 2, 0, 1}, true},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(VersionsPourMemorisation(c.Client, c.Serveur), c.Retenu) << c.Client.EnChaine() << " / " << c.Serveur.EnChaine();
}

namespace
{
class TStockageEssai : public TObjetInterfacable, public virtual IStockageConnexionServeurPourMaj
{
  KV_CLASSE(TStockageEssai, TObjetInterfacable)
  KV_INTERFACES(IStockageConnexionServeurPourMaj)
  TStockageEssai() : TObjetInterfacable(true) {}
  std::string GetAdresseServeur() override { return {}; }
  std::int32_t GetPortServeur() override { return 0; }
  void MemoriserServeur(const std::string&, std::int32_t) override { ++Appels; }
  bool GetDateDetectionRetard(TDateTime&) override { return false; }
  void EffacerDateDetectionRetard() override {}
  void MarquerDetectionRetard() override {}
  void OublierServeur() override {}
  int Appels = 0;
};
KV_CLASSE_IMPL(TStockageEssai)
}  // namespace

// An inactive link stores nothing; removal at destruction leaves later events unheard.
TEST(MemorisationServeurPourMaj, LienInactifNeMemorisePas)
{
  auto boucle = CreerBoucleAsio();
  auto lien = NouveauRef<TKvClientDonnees>(*boucle, nullptr, nullptr);
  auto stockage = NouveauRef<TStockageEssai>();
  TEnvoiHostServeur host;
  host.FVersion = TypeVersion{1, 0, 0, 0};
  {
    auto m = NouveauRef<TGestionMemorisationServeurPourMaj>(lien.get(), stockage.get());
    lien->GetGestionnaireEvenements().GetInvocateur<TEvenementReceptionHostServeurVerifie>().Invoquer(TypeVersion{1, 0, 0, 0}, host);
  }
  lien->GetGestionnaireEvenements().GetInvocateur<TEvenementReceptionHostServeurVerifie>().Invoquer(TypeVersion{1, 0, 0, 0}, host);
  EXPECT_EQ(stockage->Appels, 0);
}

// ---------------------------------------------------------------------------

namespace
{
class TGestionClientEssai : public TObjetInterfacable, public virtual IGestionClient
{
  KV_CLASSE(TGestionClientEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionClient)
  explicit TGestionClientEssai(TKvClient* AClient) : TObjetInterfacable(true), FClient(AClient) {}
  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif) override {}
  TKvClient* GetClient() override { return FClient; }

private:
  TKvClient* FClient;
};
KV_CLASSE_IMPL(TGestionClientEssai)

class MachineClientPourMaj : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FInfos = NouveauRef<TInformationsMachineAEtats>();
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationsMachineAEtats::IID, TRef<IInformationsMachineAEtats>(FInfos.get()));
    FLien = NouveauRef<TKvClientDonnees>(*FBoucle, nullptr, nullptr);
    FClient = NouveauRef<TGestionClientEssai>(FLien.get());
    FMachine = NouveauRef<TMachineAEtatsClientPourMaj>([this] { ++FTerminaisons; });
  }
  void TearDown() override
  {
    FMachine->Arreter();
    FMachine = nullptr;
    FClient = nullptr;
    FLien = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsMachineAEtats::IID);
    FInfos = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  // Transitions until the queue is empty (bounded).
  void Avancer()
  {
    for (int i = 0; i < 10 && FMachine->Avancer(); ++i)
    {
    }
  }
  std::string Etat() const { return FMachine->EtatCourant() ? FMachine->EtatCourant()->ClassName() : std::string(); }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<TInformationsMachineAEtats> FInfos;
  TRef<TKvClientDonnees> FLien;
  TRef<TGestionClientEssai> FClient;
  TRef<TMachineAEtatsClientPourMaj> FMachine;
  int FTerminaisons = 0;
};
}  // namespace

// The machine's permissions and moves, one row per case.
TEST_F(MachineClientPourMaj, PermissionsEtPassages)
{
  FMachine->Demarrer(FClient.get());
  Avancer();
  EXPECT_EQ(Etat(), "TEtatClientPourMaJDeconnecte");
  EXPECT_TRUE(FMachine->EstDeconnecte());
  EXPECT_EQ(FMachine->Description(), "Démarrée - TEtatClientPourMaJDeconnecte");
  EXPECT_EQ(FMachine->GetModeConnexion(), -1);

  // Connected: connecting is not permitted, the queue stays empty.
  FMachine->PasserConnecte();
  Avancer();
  EXPECT_EQ(Etat(), "TEtatClientPourMaJConnecte");
  FMachine->ConnecterSiPermis();
  EXPECT_TRUE(FMachine->PileEtats().empty());
  EXPECT_FALSE(FLien->Actif());

  // Closing with the link already inactive: straight to disconnecting, the link untouched.
  FMachine->FermerSiPermis(nullptr, nullptr, nullptr);
  ASSERT_EQ(FMachine->PileEtats().size(), 1u);
  EXPECT_EQ(FMachine->PileEtats().front()->ClassName(), "TEtatClientPourMaJEnCoursDeDeconnexion");
  EXPECT_FALSE(FLien->Actif());
  Avancer();

  // Two moves to disconnected in a row are queued once.
  FMachine->PasserDeconnecte();
  FMachine->PasserDeconnecte();
  EXPECT_EQ(FMachine->PileEtats().size(), 1u);

  // States the update-client mode does not register: nothing is queued.
  FMachine->PasserLogue();
  FMachine->PasserActive();
  EXPECT_EQ(FMachine->PileEtats().size(), 1u);

  // Neither disconnected nor disconnecting permits closing.
  Avancer();
  FMachine->FermerSiPermis(nullptr, nullptr, nullptr);
  EXPECT_TRUE(FMachine->PileEtats().empty());

  FMachine->Suspendre();
  EXPECT_EQ(FMachine->Description(), "Suspendue - TEtatClientPourMaJDeconnecte");
  FMachine->Reprendre();
  FMachine->Arreter();
  EXPECT_EQ(FMachine->Description(), "Arrêtée - TEtatClientPourMaJDeconnecte");
  EXPECT_THROW(FMachine->Suspendre(), Exception);
}

// Each attempt writes one trace line with the address and the decimal port before it
// connects; disconnecting ends the program.
TEST_F(MachineClientPourMaj, TentativeTraceeEtFin)
{
  const std::string trace = Chemin("MisesAJour.traces");
  TTraceSimple t(NOM_TRACE_MAJ, trace, true, 1, false);
  t.Activer(1);
  FInfos->SetAdresse("127.0.0.1");
  FInfos->SetPort(1);  // nobody listens there
  FMachine->Demarrer(FClient.get());
  Avancer();
  EXPECT_FALSE(FMachine->Traiter());
  EXPECT_NE(Lire(trace).find("Tentative de connexion au Serveur : 127.0.0.1:1"), std::string::npos) << Lire(trace);
  EXPECT_EQ(FMachine->GetModeConnexion(), 0);
  ASSERT_FALSE(FMachine->PileEtats().empty());
  EXPECT_EQ(FMachine->PileEtats().front()->ClassName(), "TEtatClientPourMaJEnCoursDeConnexion");
  FLien->SetActif(false);
  FMachine->PasserEnCoursDeDeconnexion();
  Avancer();
  EXPECT_EQ(FTerminaisons, 0);
  EXPECT_TRUE(FMachine->Traiter());
  EXPECT_EQ(FTerminaisons, 1);
}

// ---------------------------------------------------------------------------

// The texts of the compatibility trace; an unnamed cause prints its own number.
TEST(ClientPourMaj, TextesDeCompatibilite)
{
  struct Cas
  {
    TypeCompatibiliteApplications Resultat;
    TypeCauseIncompatibiliteApplication Cause;
    const char* Texte;
    const char* TexteCause;
  };
  const Cas cas[] = {
      {CA_MiseAJourInutile, CIA_VersionsIncompatibles, "Mise à jour inutile", ""},
      {CA_MiseAJourPossible, CIA_AucuneIncompatibilite, "Mise à jour possible", ""},
      {CA_VersionsCompatibles, CIA_ProduitsIncompatibles, "Versions compatibles", ""},
      {CA_MiseAJourObligatoire, CIA_VersionsIncompatibles, "Mise à jour obligatoire", "(Versions incompatibles)"},
      {CA_InstallationMillesimeObligatoire, CIA_VersionsIncompatibles, "???", "(Versions incompatibles)"},
      {CA_VersionsIncompatibles, CIA_DistributionsIncompatibles, "Versions incompatibles", "(Distributions incompatibles)"},
      {CA_ApplicationsIncompatibles, CIA_ProduitsIncompatibles, "Applications incompatibles", "(Produits incompatibles)"},
      {CA_ApplicationsIncompatibles, CIA_ApplicationsIncompatibles, "Applications incompatibles", "(Applications incompatibles)"},
      // The cause's ordinal (0), not the result's (6).
      {CA_ApplicationsIncompatibles, CIA_AucuneIncompatibilite, "Applications incompatibles", "(0)"},
      {CA_MiseAJourObligatoire, CIA_AucuneIncompatibilite, "Mise à jour obligatoire", "(0)"},
  };
  for (const Cas& c : cas)
  {
    EXPECT_EQ(TexteCompatibilitePourMaj(c.Resultat), c.Texte);
    EXPECT_EQ(TexteCauseCompatibilitePourMaj(c.Resultat, c.Cause), c.TexteCause) << int(c.Resultat) << " " << int(c.Cause);
  }
}

// ---------------------------------------------------------------------------

namespace
{
class FabriquePonteral : public EnvironnementIsoleLigneDeCommande
{
protected:
  // In a child of its own: an application object's end finalises the process's registries.
  template <class T>
  static void Choisi(std::vector<std::string> AParametres)
  {
    Parametres(std::move(AParametres));
    std::unique_ptr<TApplicationKovalin> a = InstancierApplication();
    const bool attendu = dynamic_cast<T*>(a.get()) != nullptr;
    std::fprintf(stderr, "%s", a ? a->ClassName().c_str() : "");
    std::_Exit(attendu ? 0 : 1);
  }
};
}  // namespace

// The switch "maj" wins over the sibling-closing parameter, not over a hosted installation.
TEST_F(FabriquePonteral, ModeClientPourMaj)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Choisi<TApplicationClientPourMaJ>({"ponteral", "FERMETUREAPPSOEURS", "-maj"}), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Choisi<TApplicationClientPourMaJ>({"ponteral", "-maj"}), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Choisi<TApplicationInstallationHebergee>({"ponteral", "INSTALLATION_SERVICEWINDOWS", "-maj"}),
              testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Choisi<TApplicationFermetureApplicationSoeurs>({"ponteral", "FERMETUREAPPSOEURS"}), testing::ExitedWithCode(0), "");
}
