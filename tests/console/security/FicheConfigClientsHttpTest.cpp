// The HTTP configuration form on the console's live configuration (sessions of a folder of
// their own): its modes and fields, the choice lists with their inputs, the tests and
// suggestions against the HTTP peers on loopback (nginx with a PAC, tinyproxy asking for
// credentials, squid resetting what names 127.0.0.1), the automatic-proxy trace, and the
// copy to the system's default proxy, directly or through a recording pkexec.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <thread>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/security/FicheConfigClientsHttp.h"
#include "console/security/ResultatsTestsConfigClientsHttp.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/http/BailsDhcp.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "framework/mail/TraitementWpad.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/widgets/SaisiesEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/framework/http/ServeursHttpRelais.h"
#include "tests/support/Attendre.h"

namespace
{
namespace fs = std::filesystem;
using essai_saisies::TScenario;

// A user's double click on a field: Qt Test's leaves its button down for the tests after,
// released here.
void DoubleCliquerChamp(QWidget* AChamp)
{
  QTest::mouseDClick(AChamp, Qt::LeftButton);
  QTest::mouseRelease(AChamp, Qt::LeftButton);
}

// Records the simple messages as "kind|text".
class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesNotes, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back(std::to_string(AGenre) + "|" + AMessage);
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Vus;
};
KV_CLASSE_IMPL(TMessagesNotes)

// What one choice form looked like when it showed.
struct TVueSelec
{
  std::string Titre, BoutonCustom;
  std::size_t Colonnes = 0;
  std::vector<std::string> Lignes;  // column 0's texts
};

// Plays one step per choice form, in the order they open, once each shows; a form with no
// step left is cancelled. A form still open ten seconds later is cancelled too.
class TPilote
{
public:
  using TEtape = std::function<void(TKVSelec&)>;
  TPilote()
  {
    DefinirObservateurSelecConfigHttp([this](TKVSelec* S) { Prendre(S); });
  }
  ~TPilote() { DefinirObservateurSelecConfigHttp(nullptr); }
  void Ajouter(TEtape AEtape) { FEtapes.push_back(std::move(AEtape)); }
  std::vector<TVueSelec> Vues;

private:
  void Prendre(TKVSelec* S)
  {
    TEtape etape = FEtapes.empty() ? TEtape([](TKVSelec& F) { F.BoutonFermer()->click(); }) : FEtapes.front();
    if (!FEtapes.empty()) FEtapes.pop_front();
    auto* minuteur = new QTimer(S);
    const auto debut = std::chrono::steady_clock::now();
    QObject::connect(minuteur, &QTimer::timeout, S, [this, S, minuteur, etape, debut] {
      if (std::chrono::steady_clock::now() - debut > std::chrono::seconds(10))
      {
        minuteur->stop();
        S->BoutonFermer()->click();
        return;
      }
      if (!S->isVisible() || !S->ListeSelec()->Initialise()) return;
      minuteur->stop();
      TVueSelec v;
      v.Titre = S->Caption();
      v.BoutonCustom = S->BoutonCustom() && S->BoutonCustom()->isVisible() ? S->BoutonCustom()->Caption() : "";
      v.Colonnes = S->ListeSelec()->DescriptionColonnes().RangsColonnesVisibles.size();
      for (std::int32_t i = 0; i < S->ListeSelec()->NbLignes(); ++i)
        v.Lignes.push_back(S->ListeSelec()->Contenu()->GetTexteCellule(S->ListeSelec(), 0, i));
      Vues.push_back(v);
      etape(*S);
      // A step that left its form open: cancelled a little later, so that no test hangs.
      QPointer<TKVSelec> reste(S);
      QTimer::singleShot(5000, [reste] {
        if (reste && reste->isVisible()) reste->BoutonFermer()->click();
      });
    });
    minuteur->start(10);
  }
  std::deque<TEtape> FEtapes;
};

template <class T>
T* ContenuDe(TKVSelec& S)
{
  return dynamic_cast<T*>(S.ListeSelec()->Contenu());
}

class FicheConfigHttp : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fs::create_directories(FTemp.Chemin() / "config");
    fs::create_directories(FTemp.Chemin() / "bails");
    fs::create_directories(FTemp.Chemin() / "tmp");
    if (const char* t = std::getenv("TMPDIR")) FTmpDir = t;
    ::setenv("TMPDIR", (FTemp.Chemin() / "tmp").c_str(), 1);
    // No search leaves the machine: no DHCP lease, no WPAD name.
    DefinirDossiersBailsDhcp({(FTemp.Chemin() / "bails").string()});
    TThreadWpad::DefinirResolveur([](const std::string&) { return false; });
    TThreadWpad::DefinirNomMachine([] { return std::string("poste"); });
    FUrlIntegree = TypeConfigClientsHttp::UrlTestIntegree();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, TRef<IInterface>(FSkin.get()));
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, TRef<IInterface>(FImages.get()));
    FPile->Empiler(FMessages.get());
    // The wait of the console: the loop runs while the configuration's thread works.
    FBoucleAvant = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
  }
  void TearDown() override
  {
    FFiche.reset();
    FSessions = nullptr;
    FAttente = nullptr;
    DefinirBouclePrincipale(FBoucleAvant);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
    DefinirLectureShiftCtrl(nullptr);
    DefinirTestAdministrateurConsole(nullptr);
    DefinirProgrammeOuverture("xdg-open");
    TypeConfigClientsHttp::DefinirUrlTestIntegree(FUrlIntegree);
    TThreadWpad::DefinirResolveur(nullptr);
    TThreadWpad::DefinirNomMachine(nullptr);
    DefinirDossiersBailsDhcp(DossiersBailsDhcpParDefaut());
    if (FTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", FTmpDir.c_str(), 1);
  }
  std::string Dossier() const { return (FTemp.Chemin() / "config").string() + "/"; }
  // The system's default proxy, as the machine's file gives it.
  void ProxySysteme(const std::string& AProxy, const std::string& AExceptions)
  {
    TypeInfoProxyHttp info;
    info.GenreConfig = ACCES_PROXY_NOMME;
    info.ServeurProxy = AProxy;
    info.PasDeProxyPour = AExceptions;
    EcrireConfigProxyParDefautMachine(Dossier(), info);
  }
  TSessionsClientsHttpAppGraphique& Sessions()
  {
    if (!FSessions)
    {
      // No machine proxy unless the test gives one, whatever the environment says.
      if (!fs::exists(Dossier() + NomFichierProxyParDefaut))
      {
        TypeInfoProxyHttp aucun;
        aucun.GenreConfig = ACCES_PROXY_AUCUN;
        EcrireConfigProxyParDefautMachine(Dossier(), aucun);
      }
      FSessions = NouveauRef<TSessionsClientsHttpAppGraphique>(Dossier(), "Essai/1.0");
      // Only the addresses of each test: none leaves the machine.
      FSessions->SupprimerTabUrlTest(FSessions->TabUrlTestPlusBuiltIn());
    }
    return *FSessions;
  }
  TFicheConfigClientsHttp& Fiche()
  {
    FFiche.reset(new TFicheConfigClientsHttp(nullptr, &Sessions(), FAttente.get(), false));
    FFiche->show();
    QApplication::processEvents();
    return *FFiche;
  }

  outils::DossierTemporaire FTemp;
  std::string FTmpDir, FUrlIntegree;
  TRef<IGestionSkin> FSkin = NouveauRef<TGestionSkin>(nullptr);
  TRef<IGestionCacheImages> FImages = NouveauRef<TGestionCacheImages>();
  TRef<TPileGestionMessageSimple> FPile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesNotes> FMessages = NouveauRef<TMessagesNotes>();
  std::unique_ptr<IBoucleEvenements> FBoucle = CreerBoucleQt();
  IBoucleEvenements* FBoucleAvant = nullptr;
  TRef<IAttente> FAttente;
  TRef<TSessionsClientsHttpAppGraphique> FSessions;
  std::unique_ptr<TFicheConfigClientsHttp> FFiche;
};

std::string Texte(TKVEdit* AChamp) { return AChamp->text().toStdString(); }

// ---------------------------------------------------------------------------
// The form.

// The system's proxies fill the read-only fields; each mode button sets the mode, and only
// the selected mode's "..." buttons (and double-clicks) act; the fields' background follows.
TEST_F(FicheConfigHttp, ModesChampsEtBoutons)
{
  ProxySysteme("127.0.0.1:3128", "intra.essai;*.local");
  Sessions().SetProxyHttpKovalin("p.essai:8080");
  Sessions().SetUrlConfigProxies("http://pac.essai/proxy.pac");
  auto& f = Fiche();
  EXPECT_EQ(f.Caption(), "Configuration HTTP");
  EXPECT_TRUE(f.rbConfigSysteme()->Checked());
  EXPECT_EQ(Texte(f.edProxyHttpSysteme()), "127.0.0.1:3128");
  EXPECT_EQ(Texte(f.edProxyHttpsSysteme()), "127.0.0.1:3128");
  EXPECT_EQ(Texte(f.edTabExceptionsProxiesSysteme()), "*.local, intra.essai");
  EXPECT_EQ(Texte(f.edProxyHttpKovalin()), "p.essai:8080");
  EXPECT_EQ(Texte(f.edProxyHttpsKovalin()), "");
  EXPECT_EQ(f.edProxyHttpsKovalin()->EmptyText(), "(pas de serveur proxy)");
  EXPECT_EQ(f.edTabExceptionsProxiesKovalin()->EmptyText(), "(aucun serveur)");
  EXPECT_EQ(f.edUrlConfigProxies()->EmptyText(), "(adresse à définir)");
  EXPECT_EQ(Texte(f.edUrlConfigProxies()), "http://pac.essai/proxy.pac");
  EXPECT_TRUE(f.edProxyHttpKovalin()->ReadOnly());
  EXPECT_FALSE(f.btnNetsh()->isVisible());
  EXPECT_EQ(f.rbConfigSysteme()->Caption(), "Utiliser les paramètres de proxy par défaut du système");

  TPilote pilote;
  struct TCas
  {
    TKVRadioButton* Radio;
    TypeGenreConfigProxyClientsHttp Genre;
    bool Kovalin, Url;
  };
  for (const TCas& c : {TCas{f.rbConfigKovalin(), gcpConfigKovalin, true, false},
                        TCas{f.rbUrlConfigProxies(), gcpUrlConfig, false, true}, TCas{f.rbWpad(), gcpWpad, false, false},
                        TCas{f.rbConfigSysteme(), gcpConfigSysteme, false, false}})
  {
    QTest::mouseClick(c.Radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, c.Radio->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(Sessions().GenreConfigProxy(), c.Genre);
    EXPECT_TRUE(c.Radio->Checked());
    EXPECT_EQ(f.btnProxyHttpKovalin()->isEnabled(), c.Kovalin);
    EXPECT_EQ(f.btnTabExceptionsProxiesKovalin()->isEnabled(), c.Kovalin);
    EXPECT_EQ(f.btnUrlConfigProxies()->isEnabled(), c.Url);
    const QColor fondSysteme = f.edProxyHttpSysteme()->palette().color(QPalette::Base);
    EXPECT_EQ(f.edProxyHttpKovalin()->palette().color(QPalette::Base) != fondSysteme, c.Kovalin);
    EXPECT_EQ(f.edUrlConfigProxies()->palette().color(QPalette::Base) != fondSysteme, c.Url);
    // Outside their mode, the buttons and the double-clicks open nothing.
    const std::size_t avant = pilote.Vues.size();
    if (!c.Kovalin)
    {
      f.btnProxyHttpKovalinClick();
      DoubleCliquerChamp(f.edProxyHttpsKovalin());
    }
    if (!c.Url) DoubleCliquerChamp(f.edUrlConfigProxies());
    EXPECT_EQ(pilote.Vues.size(), avant);
  }
  // In its mode a double-click opens the list.
  QTest::mouseClick(f.rbUrlConfigProxies(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  DoubleCliquerChamp(f.edUrlConfigProxies());
  ASSERT_EQ(pilote.Vues.size(), 1u);
  EXPECT_EQ(pilote.Vues[0].Titre, "Adresses de configuration automatique");
}

// Old TLS versions follow the box; stored credentials are listed and forgotten through the
// bin; with none, the empty text shows and the bin is disabled.
TEST_F(FicheConfigHttp, TlsEtAuthentifiants)
{
  auto& f = Fiche();
  if (Sessions().UtiliserVersionsTLSDuSysteme())
    EXPECT_FALSE(f.cbAnciennesVersionsTLS()->isEnabled());
  else
  {
    EXPECT_TRUE(f.cbAnciennesVersionsTLS()->isEnabled());
    const bool avant = Sessions().AnciennesVersionsTLS();
    QTest::mouseClick(f.cbAnciennesVersionsTLS(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QApplication::processEvents();
    EXPECT_EQ(Sessions().AnciennesVersionsTLS(), !avant);
    EXPECT_EQ(f.cbAnciennesVersionsTLS()->Checked(), !avant);
  }
  TKVSkinListe& l = *f.lstProxiesAvecInfoAuth();
  EXPECT_EQ(l.GetZoneLibre().Caption(), "Aucun authentifiant n'est enregistré pour l'instant");
  EXPECT_FALSE(l.GetBoutonInterne(bPoubelle)->isEnabled());

  TypeInfoAuthHttp info;
  info.Schema = 1;
  info.Identifiant = TypeLoginChiffre::Create("moi");
  info.MotDePasse = TypeMotDePasseChiffre::Create("secret");
  Sessions().ThreadConfig()->SetInfoAuthProxy("proxy.essai:3128", info);
  Sessions().ThreadConfig()->SetInfoAuthProxy("autre.essai:8080", info);
  f.Afficher();
  EXPECT_EQ(f.ProxiesAvecInfoAuth(), (TypeTabChaines{"autre.essai:8080", "proxy.essai:3128"}));
  EXPECT_EQ(l.RowCount(), l.FixedRows() + 2);
  EXPECT_TRUE(l.GetBoutonInterne(bPoubelle)->isEnabled());
  EXPECT_EQ(l.GetZoneLibre().Caption(), "");
  l.SelectionnerLigne(l.FixedRows() + 1);
  f.SupprimerInfoAuthSelectionnees();
  EXPECT_EQ(Sessions().GetTabProxiesAvecInfoAuth(), (TypeTabChaines{"autre.essai:8080"}));
  EXPECT_EQ(f.ProxiesAvecInfoAuth(), (TypeTabChaines{"autre.essai:8080"}));
}

// ---------------------------------------------------------------------------
// The choice lists.

// The proxy list: the empty row and the system's proxy are read-only, a typed proxy is
// added through the creation line's input (blanks add nothing), renamed, deleted; the row
// chosen becomes the custom HTTPS proxy.
TEST_F(FicheConfigHttp, ListeDesProxies)
{
  ProxySysteme("systeme.essai:3128", "");
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  auto& f = Fiche();
  TPilote pilote;
  bool lectureSeule[2] = {false, false}, supprimable = true;
  std::vector<std::string> apres;
  pilote.Ajouter([&](TKVSelec& S) {
    auto* c = ContenuDe<TContenuSelecProxy>(S);
    TListeSelec* l = S.ListeSelec();
    lectureSeule[0] = c->EstLectureSeule(l, 0, 0);
    lectureSeule[1] = c->EstLectureSeule(l, 0, c->LigneDe("systeme.essai:3128"));
    std::string message;
    supprimable = c->EstSupprimable(l, {c->LigneDe("systeme.essai:3128")}, message);
    {
      TScenario blancs({essai_saisies::Taper("   "), essai_saisies::Touche(Qt::Key_Return)});
      l->CreerLigne();
    }
    {
      TScenario saisie({essai_saisies::Taper("  nouveau.essai:8080 "), essai_saisies::Touche(Qt::Key_Return)});
      l->CreerLigne();
    }
    EXPECT_TRUE(c->AppliquerSaisie(-1, "jetable.essai:1"));
    std::int32_t ligne = c->LigneDe("nouveau.essai:8080");
    EXPECT_TRUE(c->AppliquerSaisie(ligne, "renomme.essai:8080"));
    EXPECT_FALSE(c->AppliquerSaisie(c->LigneDe("systeme.essai:3128"), "vole.essai:1"));
    l->Actualiser(1);
    l->CocherLignes({c->LigneDe("jetable.essai:1")});
    l->SupprimerSelection();
    for (std::int32_t i = 0; i < l->NbLignes(); ++i) apres.push_back(c->GetTexteCellule(l, 0, i));
    l->CocherLignes({c->LigneDe("renomme.essai:8080")});
    S.BoutonValider()->click();
  });
  f.btnProxyHttpsKovalinClick();
  ASSERT_EQ(pilote.Vues.size(), 1u);
  EXPECT_EQ(pilote.Vues[0].Titre, "Serveurs proxy");
  EXPECT_EQ(pilote.Vues[0].BoutonCustom, "Tester");
  EXPECT_EQ(pilote.Vues[0].Lignes, (std::vector<std::string>{"(pas de serveur proxy)", "systeme.essai:3128"}));
  EXPECT_TRUE(lectureSeule[0]);
  EXPECT_TRUE(lectureSeule[1]);
  EXPECT_FALSE(supprimable);
  EXPECT_EQ(apres, (std::vector<std::string>{"(pas de serveur proxy)", "renomme.essai:8080", "systeme.essai:3128"}));
  EXPECT_EQ(Sessions().ProxyHttpsKovalin(), "renomme.essai:8080");
  EXPECT_EQ(Texte(f.edProxyHttpsKovalin()), "renomme.essai:8080");
  EXPECT_TRUE(FMessages->Vus.empty());

  // The empty row clears the proxy.
  pilote.Ajouter([](TKVSelec& S) {
    S.ListeSelec()->CocherLignes({0});
    S.BoutonValider()->click();
  });
  f.btnProxyHttpsKovalinClick();
  EXPECT_EQ(Sessions().ProxyHttpsKovalin(), "");
}

// The address list refuses a text that is no URL with its message; a URL typed becomes the
// choice. The bypass list checks the custom entries and sets the checked ones.
TEST_F(FicheConfigHttp, AdressesEtExceptions)
{
  Sessions().SetGenreConfigProxy(gcpUrlConfig);
  auto& f = Fiche();
  TPilote pilote;
  pilote.Ajouter([&](TKVSelec& S) {
    auto* c = ContenuDe<TContenuSelecUrlConfig>(S);
    EXPECT_FALSE(c->AppliquerSaisie(-1, "pas une adresse"));
    EXPECT_TRUE(c->AppliquerSaisie(-1, "http://pac.essai/wpad.dat"));
    EXPECT_EQ(c->Choix(), "http://pac.essai/wpad.dat");
    S.ListeSelec()->Actualiser(1);
    S.ListeSelec()->CocherLignes({c->LigneDe(c->Choix())});
    S.BoutonValider()->click();
  });
  f.btnUrlConfigProxiesClick();
  EXPECT_EQ(FMessages->Vus, (std::vector<std::string>{"0|\"pas une adresse\" n'est pas une adresse bien formée."}));
  EXPECT_EQ(Sessions().UrlConfigProxies(), "http://pac.essai/wpad.dat");
  EXPECT_EQ(Texte(f.edUrlConfigProxies()), "http://pac.essai/wpad.dat");

  f.ChoisirMode(gcpConfigKovalin);
  Sessions().SetTabExceptionsProxiesKovalin({"localhost"});
  std::vector<std::int32_t> cochees;
  pilote.Ajouter([&](TKVSelec& S) {
    auto* c = ContenuDe<TContenuSelecException>(S);
    TListeSelec* l = S.ListeSelec();
    cochees = l->GetLignesCochees();
    EXPECT_TRUE(c->AppliquerSaisie(-1, "*.ecole.essai"));
    l->Actualiser(1);
    l->CocherLignes({c->LigneDe("*.ecole.essai"), c->LigneDe("localhost")});
    S.BoutonValider()->click();
  });
  f.btnTabExceptionsProxiesKovalinClick();
  ASSERT_EQ(pilote.Vues.size(), 2u);
  EXPECT_EQ(pilote.Vues[1].Titre, "Serveurs en accès direct");
  ASSERT_EQ(cochees.size(), 1u);
  EXPECT_EQ(pilote.Vues[1].Lignes[static_cast<std::size_t>(cochees[0])], "localhost");
  EXPECT_EQ(Sessions().TabExceptionsProxiesKovalin(), (TypeTabChaines{"*.ecole.essai", "localhost"}));
  EXPECT_EQ(Texte(f.edTabExceptionsProxiesKovalin()), "*.ecole.essai, localhost");
}

// ---------------------------------------------------------------------------
// Tests against the peers.

class FicheConfigHttpPairs : public FicheConfigHttp
{
protected:
  ServeursHttpRelais& P() { return ServeursHttpRelais::Instance(); }
  // The built-in address and one of the user's, both on nginx; squid and tinyproxy known.
  void Preparer()
  {
    TypeConfigClientsHttp::DefinirUrlTestIntegree(P().Url("/ok"));
    Sessions().AjouterUrlTest(P().Url("/absent"));
    Sessions().AjouterProxyConnu(P().Proxy(P().PortTinyproxy));
    Sessions().AjouterProxyConnu(P().Proxy(P().PortSquid));
    Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  }
  // The results form's cells, row by row ("address|state|detail|proxy").
  static std::int32_t LigneDe(const std::vector<std::string>& ACellules, const std::string& AUrl)
  {
    for (std::size_t i = 0; i < ACellules.size(); ++i)
      if (ACellules[i].rfind(AUrl + "|", 0) == 0) return static_cast<std::int32_t>(i);
    return -1;
  }
  static std::string Ligne(const std::vector<std::string>& ACellules, const std::string& AUrl)
  {
    const std::int32_t l = LigneDe(ACellules, AUrl);
    return l < 0 ? std::string() : ACellules[static_cast<std::size_t>(l)];
  }
  // A cell's column width and the width its text needs (a state's picture beside it not counted).
  struct TPlace
  {
    std::string Texte;
    std::int32_t Largeur = 0, Requise = 0;
  };
  static TPlace Place(TKVSelec& S, std::int32_t AColonne, std::int32_t ALigne)
  {
    TListeSelec* l = S.ListeSelec();
    TKovalinListe& g = l->ListeChoix()->Grille();
    TPlace p;
    p.Texte = l->Contenu()->GetTexteCellule(l, AColonne, ALigne);
    p.Largeur = l->ListeChoix()->GetColWidths(l->ColonneContenuVersListe(AColonne));
    p.Requise = TextExtentDPI(g.PoliceListe(), p.Texte, g.PPI()).cx;
    return p;
  }
  static std::vector<std::string> Cellules(TKVSelec& S)
  {
    std::vector<std::string> r;
    TListeSelec* l = S.ListeSelec();
    for (std::int32_t i = 0; i < l->NbLignes(); ++i)
    {
      std::string t;
      for (std::int32_t c = 0; c < 4; ++c) t += (c ? "|" : "") + l->Contenu()->GetTexteCellule(l, c, i);
      r.push_back(t);
    }
    return r;
  }
};

// The proxy list's tester: the empty row is tested directly (no proxy column), tinyproxy
// asks for credentials (its padlock); a built-in address is read-only, the user's is not;
// the list stays open after each test.
TEST_F(FicheConfigHttpPairs, TesteurDeProxies)
{
  KV_SERVEURS_HTTP_REQUIS();
  Preparer();
  auto& f = Fiche();
  TPilote pilote;
  std::vector<std::string> direct, tinyproxy;
  std::string image;
  bool lectureSeuleIntegree = false, lectureSeuleUtilisateur = true;
  pilote.Ajouter([&](TKVSelec& S) {
    auto* c = ContenuDe<TContenuSelecProxy>(S);
    S.ListeSelec()->CocherLignes({0});
    S.BoutonCustom()->click();
    S.ListeSelec()->CocherLignes({c->LigneDe(P().Proxy(P().PortTinyproxy))});
    S.BoutonCustom()->click();
    S.BoutonFermer()->click();
  });
  pilote.Ajouter([&](TKVSelec& S) {
    direct = Cellules(S);
    auto* c = ContenuDe<TContenuSelecResultat>(S);
    lectureSeuleIntegree = c->EstLectureSeule(S.ListeSelec(), 0, LigneDe(direct, P().Url("/ok")));
    lectureSeuleUtilisateur = c->EstLectureSeule(S.ListeSelec(), 0, LigneDe(direct, P().Url("/absent")));
    S.BoutonFermer()->click();
  });
  TPlace etat;
  pilote.Ajouter([&](TKVSelec& S) {
    tinyproxy = Cellules(S);
    etat = Place(S, 1, LigneDe(tinyproxy, P().Url("/ok")));
    TypeResultatTestConfigClientsHttp r;
    if (ContenuDe<TContenuSelecResultat>(S)->Resultat(LigneDe(tinyproxy, P().Url("/ok")), r))
      image = ImageEtatTestConfigHttp(r.Etat);
    S.BoutonFermer()->click();
  });
  f.btnProxyHttpKovalinClick();
  ASSERT_EQ(pilote.Vues.size(), 3u);
  EXPECT_EQ(pilote.Vues[1].Titre, "Test sans passer par un serveur proxy");
  EXPECT_EQ(pilote.Vues[1].Colonnes, 3u);
  EXPECT_EQ(pilote.Vues[1].BoutonCustom, "");
  EXPECT_EQ(pilote.Vues[2].Titre, "Test du serveur proxy " + P().Proxy(P().PortTinyproxy));
  // A 404 is a server's warning.
  EXPECT_EQ(Ligne(direct, P().Url("/absent")), P().Url("/absent") + "|Avertissement|Code HTTP 404 (Not Found)|");
  EXPECT_EQ(Ligne(direct, P().Url("/ok")).rfind(P().Url("/ok") + "|Succès|", 0), 0u) << Ligne(direct, P().Url("/ok"));
  EXPECT_TRUE(lectureSeuleIntegree);
  EXPECT_FALSE(lectureSeuleUtilisateur);
  EXPECT_NE(Ligne(tinyproxy, P().Url("/ok")).find("|Authentification nécessaire|"), std::string::npos)
      << Ligne(tinyproxy, P().Url("/ok"));
  EXPECT_EQ(image, "VerrouJaune");
  EXPECT_GE(etat.Largeur, etat.Requise) << "the state is cut: " << etat.Texte;
}

// A test of the current configuration that succeeds everywhere offers no search.
TEST_F(FicheConfigHttpPairs, TestReussiSansRecherche)
{
  KV_SERVEURS_HTTP_REQUIS();
  TypeConfigClientsHttp::DefinirUrlTestIntegree(P().Url("/ok"));
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  auto& f = Fiche();
  TPilote pilote;
  f.BtnTester()->click();
  ASSERT_EQ(pilote.Vues.size(), 1u);
  EXPECT_EQ(pilote.Vues[0].Titre, "Test de la configuration courante");
  EXPECT_EQ(pilote.Vues[0].Colonnes, 4u);
  EXPECT_EQ(pilote.Vues[0].BoutonCustom, "");
  EXPECT_TRUE(FMessages->Vus.empty());
}

// The suggestions dialog: one HTML row per suggestion, the first preselected; validating
// applies the chosen one to the live configuration, cancelling changes nothing.
TEST_F(FicheConfigHttp, SuggestionsAppliquees)
{
  Sessions().SetGenreConfigProxy(gcpWpad);
  TypeTabPropositionsModifConfigClientsHttp propositions(2);
  propositions[0].GenreConfigProxy = gcpConfigKovalin;
  propositions[0].ProxyHttpKovalin = "squid.essai:3128";
  propositions[0].TabExceptionsProxiesKovalin = {"127.0.0.1"};
  propositions[1].GenreConfigProxy = gcpConfigSysteme;
  auto& f = Fiche();
  TPilote pilote;
  std::vector<std::int32_t> preselection;
  std::string html;
  std::int32_t hauteur = 0, hauteurNormale = 0;
  pilote.Ajouter([](TKVSelec& S) { S.BoutonFermer()->click(); });
  pilote.Ajouter([&](TKVSelec& S) {
    preselection = S.ListeSelec()->GetLignesSelectionnees();
    html = S.ListeSelec()->Contenu()->GetTexteCellule(S.ListeSelec(), 0, 0);
    hauteur = S.ListeSelec()->Contenu()->GetHauteurLigne(S.ListeSelec(), 0);
    hauteurNormale = S.ListeSelec()->ListeChoix()->DefaultRowHeight();
    S.BoutonValider()->click();
  });
  AfficherPropositions(&f, &Sessions(), propositions);
  EXPECT_EQ(Sessions().GenreConfigProxy(), gcpWpad) << "cancelled";
  AfficherPropositions(&f, &Sessions(), propositions);
  ASSERT_EQ(pilote.Vues.size(), 2u);
  EXPECT_EQ(pilote.Vues[1].Titre, "Modifications suggérées");
  EXPECT_EQ(preselection, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(html, HtmlPropositionConfigHttp(propositions[0]));
  EXPECT_EQ(hauteur, 4 * hauteurNormale);
  EXPECT_EQ(Sessions().GenreConfigProxy(), gcpConfigKovalin);
  EXPECT_EQ(Sessions().ProxyHttpKovalin(), "squid.essai:3128");
  EXPECT_EQ(Sessions().TabExceptionsProxiesKovalin(), (TypeTabChaines{"127.0.0.1"}));
  EXPECT_TRUE(f.rbConfigKovalin()->Checked());
  EXPECT_EQ(Texte(f.edProxyHttpKovalin()), "squid.essai:3128");
}

// Nothing reaches a closed port: the results show the failure's whole reason, and the search
// finds nothing and says so.
TEST_F(FicheConfigHttpPairs, EchecSansMeilleureConfiguration)
{
  KV_SERVEURS_HTTP_REQUIS();
  TypeConfigClientsHttp::DefinirUrlTestIntegree("http://127.0.0.1:" + std::to_string(P().PortFerme) + "/");
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  auto& f = Fiche();
  TPilote pilote;
  TPlace detail;
  pilote.Ajouter([&](TKVSelec& S) {
    detail = Place(S, 2, 0);
    S.BoutonCustom()->click();
  });
  f.BtnTester()->click();
  ASSERT_EQ(pilote.Vues.size(), 1u);
  EXPECT_GT(detail.Requise, ScaleToDPI(130)) << "a reason longer than the column's first width: " << detail.Texte;
  EXPECT_GE(detail.Largeur, detail.Requise) << "the reason is cut: " << detail.Texte;
  EXPECT_EQ(FMessages->Vus, (std::vector<std::string>{"3|Aucune meilleure configuration n'a été trouvée."}));
}

// The PAC's address is tested through the proxy it names (the proxy column shows);
// Shift+Ctrl on that line writes its automatic-proxy trace to "TracesAutoProxy.log" and
// opens it instead of editing.
TEST_F(FicheConfigHttpPairs, UrlConfigEtTracesAutoProxy)
{
  KV_SERVEURS_HTTP_REQUIS();
  Preparer();
  Sessions().SetUrlConfigProxies(P().Url("/pac/direct.pac"));
  Sessions().SetGenreConfigProxy(gcpUrlConfig);
  const std::string ouvreur = (FTemp.Chemin() / "ouvreur").string();
  const std::string ouverts = (FTemp.Chemin() / "ouverts").string();
  outils::EcrireTexte(ouvreur, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + ouverts + "'\n");
  ::chmod(ouvreur.c_str(), 0755);
  DefinirProgrammeOuverture(ouvreur);
  auto& f = Fiche();
  TPilote pilote;
  std::vector<std::string> cellules;
  std::string trace;
  bool ouverte = false;
  pilote.Ajouter([&](TKVSelec& S) {
    S.ListeSelec()->CocherLignes({ContenuDe<TContenuSelecUrlConfig>(S)->LigneDe(P().Url("/pac/direct.pac"))});
    S.BoutonCustom()->click();
    S.BoutonFermer()->click();
  });
  pilote.Ajouter([&](TKVSelec& S) {
    cellules = Cellules(S);
    auto* c = ContenuDe<TContenuSelecResultat>(S);
    TypeResultatTestConfigClientsHttp r;
    std::int32_t ligne = LigneDe(cellules, P().Url("/ok"));
    if (c->Resultat(ligne, r)) trace = r.TracesAutoProxy;
    DefinirLectureShiftCtrl([] { return true; });
    EXPECT_FALSE(c->EstLectureSeule(S.ListeSelec(), 0, ligne));
    ouverte = !c->Editer(S.ListeSelec(), cEditSelecCellule, 0, ligne);
    DefinirLectureShiftCtrl(nullptr);
    S.BoutonFermer()->click();
  });
  f.btnUrlConfigProxiesClick();
  ASSERT_EQ(pilote.Vues.size(), 2u);
  EXPECT_EQ(pilote.Vues[1].Titre, "Test de l'adresse de configuration automatique " + P().Url("/pac/direct.pac"));
  EXPECT_EQ(pilote.Vues[1].Colonnes, 4u);
  ASSERT_EQ(cellules.size(), 2u);
  EXPECT_NE(Ligne(cellules, P().Url("/ok")).find("|Succès|"), std::string::npos) << Ligne(cellules, P().Url("/ok"));
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(ouverte);
  const std::string fichier = (FTemp.Chemin() / "tmp" / "TracesAutoProxy.log").string();
  EXPECT_EQ(outils::LireTexte(fichier), trace);
  EXPECT_EQ(outils::LireTexte(ouverts), fichier + "\n");
}

// ---------------------------------------------------------------------------
// The copy to the system's default proxy.

// The folder is the user's: the form writes the file itself, the system fields follow.
TEST_F(FicheConfigHttp, CopieVersSystemeDirecte)
{
  DefinirTestAdministrateurConsole([] { return false; });
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  Sessions().SetProxyHttpKovalin("copie.essai:3128");
  auto& f = Fiche();
  EXPECT_FALSE(f.CopieParInstanceElevee());
  EXPECT_FALSE(f.BoutonCopierAvecBouclier());
  f.btnCopierConfigKovalinVersConfigSysteme()->click();
  QApplication::processEvents();
  EXPECT_EQ(LireConfigProxyParDefautMachine(Dossier()).ServeurProxy.find("copie.essai:3128") != std::string::npos, true);
  EXPECT_EQ(Texte(f.edProxyHttpSysteme()), "copie.essai:3128");
}

// A folder of another owner: the console runs itself through pkexec with the request
// alone; the instance that runs as root then writes the file from the same folder's
// configuration, and the form shows the system's new proxy once that instance has ended,
// not at the click (the fake pkexec holds until the test's root instance has written).
TEST_F(FicheConfigHttp, CopieVersSystemeParPkexec)
{
  if (::geteuid() != 0) GTEST_SKIP() << "changer le propriétaire du dossier demande root";
  const std::string journal = (FTemp.Chemin() / "arguments").string();
  const std::string fin = (FTemp.Chemin() / "fin").string();
  const std::string pkexec = (FTemp.Chemin() / "pkexec").string();
  outils::EcrireTexte(pkexec, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + journal +
                                  ".tmp'\nmv '" + journal + ".tmp' '" + journal + "'\n"
                                  "i=0; while [ ! -e '" + fin + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
  ::chmod(pkexec.c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (FTemp.Chemin().string() + ":" + path).c_str(), 1);
  DefinirTestAdministrateurConsole([] { return false; });
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  Sessions().SetProxyHttpKovalin("eleve.essai:3128");
  ASSERT_EQ(::chown(Dossier().c_str(), 65534, 65534), 0);
  auto& f = Fiche();
  EXPECT_TRUE(f.CopieParInstanceElevee());
  EXPECT_TRUE(f.BoutonCopierAvecBouclier());
  QTest::mouseClick(f.btnCopierConfigKovalinVersConfigSysteme(), Qt::LeftButton);
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(attente_qt::AttendreQue([&] { return fs::exists(journal); }, 20000)) << "pkexec never ran";
  std::vector<std::string> arguments;
  const std::string t = outils::LireTexte(journal);
  for (std::size_t i = 0; i < t.size();)
  {
    const std::size_t fin = t.find('\0', i);
    arguments.push_back(t.substr(i, fin - i));
    i = fin + 1;
  }
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], Fichiers::CheminExecutable());
  EXPECT_EQ(arguments[1], "CONFIG_ADMIN_WINDOWS");
  const TypeParamConfigAdminWindows demande = TypeParamConfigAdminWindows::DepuisTexte(arguments[2]);
  EXPECT_TRUE(demande.ChangerConfigHttpSysteme);
  EXPECT_TRUE(demande.DossierConfig.empty());
  EXPECT_EQ(demande.ServiceWindows.Action, GASW_Aucune);
  EXPECT_TRUE(demande.Affichages.EstVide());
  // The console wrote nothing itself.
  EXPECT_EQ(LireConfigProxyParDefautMachine(Dossier()).ServeurProxy.find("eleve.essai"), std::string::npos);

  // The instance as root: its sessions on the same folder carry the request out.
  DefinirTestAdministrateurConsole([] { return true; });
  {
    TRef<TSessionsClientsHttpAppGraphique> racine = NouveauRef<TSessionsClientsHttpAppGraphique>(Dossier(), "Essai/1.0");
    TFicheConfigAdminWindows instance;
    EXPECT_FALSE(instance.Initialiser(demande, racine.get(), nullptr));
    EXPECT_EQ(instance.MessageEnAttente(), "");
  }
  EXPECT_NE(LireConfigProxyParDefautMachine(Dossier()).ServeurProxy.find("eleve.essai:3128"), std::string::npos);
  QApplication::processEvents();
  EXPECT_NE(Texte(f.edProxyHttpSysteme()), "eleve.essai:3128") << "shown before the elevated instance ended";
  // pkexec ends: the form rereads the system's proxy by itself.
  outils::EcrireTexte(fin, "");
  EXPECT_TRUE(attente_qt::AttendreQue([&] { return Texte(f.edProxyHttpSysteme()) == "eleve.essai:3128"; }, 20000))
      << Texte(f.edProxyHttpSysteme());
}

// The instance run by pkexec for a user (PKEXEC_UID) copies that user's settings, never its
// own (root's): when the user's folders cannot be found, nothing is written and it says why.
TEST_F(FicheConfigHttp, CopieParPkexecNeCopieJamaisLaConfigurationDeRoot)
{
  if (::geteuid() != 0) GTEST_SKIP() << "l'instance élevée tourne en root";
  Sessions().SetGenreConfigProxy(gcpConfigKovalin);
  Sessions().SetProxyHttpKovalin("racine.essai:8080");
  // Root's own settings are on disk, ready to be (wrongly) taken.
  const std::string fichier = Dossier() + NomFichierConfigClientsHttp;
  (void)essai::AttendreQue([&] { return outils::LireTexte(fichier).find("racine.essai") != std::string::npos; }, 5000, 50);
  ASSERT_NE(outils::LireTexte(fichier).find("racine.essai"), std::string::npos);
  TypeParamConfigAdminWindows demande;
  demande.ChangerConfigHttpSysteme = true;
  // 65534 has no home here ("/nonexistent").
  ::setenv("PKEXEC_UID", "65534", 1);
  DefinirTestAdministrateurConsole([] { return true; });
  {
    TRef<TSessionsClientsHttpAppGraphique> racine = NouveauRef<TSessionsClientsHttpAppGraphique>(Dossier(), "Essai/1.0");
    TFicheConfigAdminWindows instance;
    instance.Initialiser(demande, racine.get(), nullptr);
    EXPECT_EQ(instance.MessageEnAttente(),
              "Le dossier personnel de l'utilisateur 65534 est introuvable : sa configuration HTTP n'est pas copiée.");
    EXPECT_TRUE(instance.MessageEnAttenteEstErreur());
  }
  ::unsetenv("PKEXEC_UID");
  EXPECT_EQ(LireConfigProxyParDefautMachine(Dossier()).ServeurProxy.find("racine.essai"), std::string::npos);
}

// The suggestions' texts, by kind.
TEST(PropositionsConfigHttp, TexteHtml)
{
  TypePropositionModifConfigClientsHttp p;
  p.GenreConfigProxy = gcpConfigKovalin;
  p.ProxyHttpKovalin = "p.essai:3128";
  EXPECT_EQ(HtmlPropositionConfigHttp(p),
            "<b>Utiliser des paramètres personnalisés</b><br/><table><tr><td>Pour les connexions HTTP :</td><td>"
            "p.essai:3128</td></tr><tr><td>Pour les connexions HTTPS :</td><td>(pas de serveur proxy)</td></tr><tr>"
            "<td>Serveurs en accès direct :</td><td>(aucun serveur)</td></tr></table>");
  p.TabExceptionsProxiesKovalin = {"a", "b<c"};
  EXPECT_NE(HtmlPropositionConfigHttp(p).find("<td>a, b&lt;c</td>"), std::string::npos);
  p.GenreConfigProxy = gcpUrlConfig;
  p.UrlConfigProxies = "http://pac/";
  EXPECT_EQ(HtmlPropositionConfigHttp(p),
            "<b>Utiliser une adresse de configuration automatique (peut être lent)</b><br/>http://pac/");
  p.GenreConfigProxy = gcpConfigSysteme;
  EXPECT_EQ(HtmlPropositionConfigHttp(p), "<b>Utiliser les paramètres de proxy par défaut du système</b>");
  p.GenreConfigProxy = gcpWpad;
  EXPECT_EQ(HtmlPropositionConfigHttp(p),
            "<b>Détecter automatiquement les paramètres (Protocole WPAD, peut être très lent)</b>");
}

}  // namespace
