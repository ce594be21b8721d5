// Forms' placement in the registry, the periodic refresh, the closing of open windows
// before a deferred treatment, and results shown as messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "console/shell/FermetureFenetres.h"
#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/application/AfficherResultat.h"
#include "framework/application/FormatageResultat.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Registre.h"
#include "framework/core/Resultat.h"
#include "framework/core/SystemeHote.h"
#include "framework/errors/TraitementDiffere.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/FenetresX11.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/EnvironnementPlacement.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace placement_actualisation_test
{
class TFichePlacee : public TKVSkinForm
{
  KV_CLASSE(TFichePlacee, TKVSkinForm)
  using TKVSkinForm::TKVSkinForm;
};
KV_CLASSE_IMPL(TFichePlacee)

class Placement : public EnvironnementPlacement
{
protected:
  static void Ecrire(const std::string& AValeur)
  {
    ASSERT_TRUE(TRegistreXml::EcrireValeurs("Software\\Kovalin\\Windows\\Essai", {{"TFichePlacee_s", AValeur}}));
  }
};

TEST_F(Placement, LectureDuTexte)
{
  struct Cas
  {
    const char* valeur;
    bool lu;
    TypePlacementFenetre attendu;
  };
  const Cas cas[] = {
      {"1;10;20;700;900", true, {20, 10, 900, 700, true}},
      {"True;10;20;700;900", true, {20, 10, 900, 700, true}},
      {"0;-5;3;40;50", true, {3, -5, 50, 40, false}},
      {"1;10;20;700", false, {}},
      {"1;10;20;700;900;5", false, {}},
      {"1;10;x;700;900", false, {}},
      {"oui;10;20;700;900", false, {}},
      {"1,10,20,700,900", false, {}},
      {"1;10;20;700; 900", false, {}},
  };
  TFichePlacee fiche;
  for (const Cas& c : cas)
  {
    Ecrire(c.valeur);
    TypePlacementFenetre p;
    ASSERT_EQ(LirePlacementFenetre(&fiche, {"Essai"}, "_s", p), c.lu) << c.valeur;
    if (!c.lu) continue;
    EXPECT_EQ(p.Gauche, c.attendu.Gauche) << c.valeur;
    EXPECT_EQ(p.Haut, c.attendu.Haut) << c.valeur;
    EXPECT_EQ(p.Droite, c.attendu.Droite) << c.valeur;
    EXPECT_EQ(p.Bas, c.attendu.Bas) << c.valeur;
    EXPECT_EQ(p.Maximise, c.attendu.Maximise) << c.valeur;
    EXPECT_EQ(p.Ecran, QGuiApplication::screenAt(QPoint(p.Gauche, p.Haut))) << c.valeur;
  }
  // Without the process's registry object nothing is read.
  InstallerRegistreProcessus(nullptr, {});
  TypePlacementFenetre p;
  EXPECT_FALSE(LirePlacementFenetre(&fiche, {"Essai"}, "_s", p));
}

TEST_F(Placement, RestaurationSelonLeTexte)
{
  const QRect zone = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect ecran = QGuiApplication::primaryScreen()->geometry();
  const QSize taille(240, 200);
  const QPoint centre = zone.center();
  struct Cas
  {
    std::string valeur;
    bool maximise;
    QRect attendu;  // null: centred at the form's own size
  };
  const Cas cas[] = {
      // Maximised, with its restored bounds.
      {"1;10;20;300;400", true, QRect(QPoint(20, 10), QPoint(399, 299))},
      {"0;30;40;250;280", false, QRect(QPoint(40, 30), QPoint(279, 249))},
      {"0;10;20;300", false, QRect()},
      {"0;10;vingt;300;400", false, QRect()},
      // Partly off the screens: centred on its screen, at its size.
      {"0;" + std::to_string(ecran.bottom() - 50) + ";20;" + std::to_string(ecran.bottom() + 150) + ";220", false,
       QRect(centre.x() - 100 + 1, centre.y() - 100 + 1, 200, 200)},
      // Corner off every screen: to the primary work area's corner.
      {"0;5000;5000;5200;5300", false, QRect(zone.topLeft(), QSize(300, 200))},
  };
  for (const Cas& c : cas)
  {
    Ecrire(c.valeur);
    TFichePlacee fiche;
    fiche.resize(taille);
    // As the forms do: when they show.
    fiche.SetOnShow([&](TObject*) { RestaurerPlacementFenetre(&fiche, {"Essai"}, "_s"); });
    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    EXPECT_EQ(fiche.isMaximized(), c.maximise) << c.valeur;
    if (c.maximise)
    {
      fiche.SetOnShow({});
      fiche.showNormal();
      QTest::qWait(10);
    }
    const QRect vu = fiche.frameGeometry();
    if (c.attendu.isNull())
    {
      EXPECT_EQ(fiche.size(), taille) << c.valeur;
      EXPECT_NEAR(vu.center().x(), centre.x(), 3) << c.valeur;
      EXPECT_NEAR(vu.center().y(), centre.y(), 3) << c.valeur;
    }
    else
    {
      EXPECT_EQ(fiche.size(), c.attendu.size()) << c.valeur;
      // The offscreen platform forgets a maximised window's restored position.
      if (c.maximise) continue;
      EXPECT_NEAR(vu.left(), c.attendu.left(), 3) << c.valeur;
      EXPECT_NEAR(vu.top(), c.attendu.top(), 3) << c.valeur;
    }
  }
}

// Saved under "<base key>\Windows\<path>", read back from the registry file itself.
TEST_F(Placement, SauveeDansLeFichierDuRegistre)
{
  TFichePlacee fiche;
  fiche.resize(300, 200);
  fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  fiche.move(40, 50);
  QTest::qWait(10);
  SauverPlacementFenetre(&fiche, {"Essai", "Sous"}, "_s");
  const QPoint o = fiche.geometry().topLeft();  // the client area, as it is placed back
  const std::string attendu = "0;" + std::to_string(o.y()) + ";" + std::to_string(o.x()) + ";" +
                              std::to_string(o.y() + 200) + ";" + std::to_string(o.x() + 300);
  QProcess xmllint;
  xmllint.start("xmllint", {"--format", QString::fromStdString(TRegistreXml::CheminFichier())});
  if (!xmllint.waitForFinished(10000)) GTEST_SKIP() << "xmllint absent";
  const std::string xml = xmllint.readAllStandardOutput().toStdString();
  EXPECT_NE(xml.find("Windows"), std::string::npos) << xml;
  EXPECT_NE(xml.find("TFichePlacee_s"), std::string::npos) << xml;
  EXPECT_NE(xml.find(attendu), std::string::npos) << xml;
  // Without registry object, nothing is written.
  InstallerRegistreProcessus(nullptr, {});
  fiche.move(60, 70);
  QTest::qWait(10);
  SauverPlacementFenetre(&fiche, {"Essai", "Sous"}, "_s");
  TValeursRegistre valeurs;
  ASSERT_TRUE(TRegistreXml::LireCle("Software\\Kovalin\\Windows\\Essai\\Sous", valeurs));
  ASSERT_EQ(valeurs.size(), 1u);
  EXPECT_EQ(valeurs[0].second, attendu);
}

// ---------------------------------------------------------------------------------------
// The refresh service.

class TAbonne : public TObjetInterfacable, public virtual IActualisable
{
  KV_CLASSE(TAbonne, TObjetInterfacable)
  KV_INTERFACES(IActualisable)
  TAbonne(std::vector<std::string>& AJournal, std::string ANom, int AEchec = 0)
      : TObjetInterfacable(false), FJournal(AJournal), FNom(std::move(ANom)), FEchec(AEchec)
  {
  }
  void Actualiser() override
  {
    FJournal.push_back(FNom);
    if (FEchec == 1) throw EAbort("");
    if (FEchec == 2) throw Exception("échec");
  }

private:
  std::vector<std::string>& FJournal;
  std::string FNom;
  int FEchec;
};
KV_CLASSE_IMPL(TAbonne)

TEST(ServiceKovalinActualisation, ListesAbandonEtErreurs)
{
  std::vector<std::string> journal;
  TAbonne abandon(journal, "abandon", 1), cycle2(journal, "cycle2"), erreur(journal, "erreur", 2),
      constant2(journal, "constant2");
  auto* service = new TServiceKovalinActualisation(10);
  service->Abonner(&abandon, true);
  service->Abonner(&cycle2, true);
  service->Abonner(&cycle2, true);  // once only
  service->Abonner(&erreur, false);
  service->Abonner(&constant2, false);
  // Inactive: nothing.
  service->Actualiser(true);
  EXPECT_TRUE(journal.empty());
  service->SetActif(true);
  // An abort stops its own list only; another error is passed over.
  service->Actualiser(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"abandon", "erreur", "constant2"}));
  journal.clear();
  service->Actualiser(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"erreur", "constant2"}));
  // The period: the first call runs, the next within 10 s does not; a change of state
  // makes the next call run again.
  journal.clear();
  EXPECT_TRUE(service->Executer());
  EXPECT_EQ(journal.size(), 3u);
  EXPECT_TRUE(service->Executer());
  EXPECT_EQ(journal.size(), 3u);
  service->SetActif(false);
  service->SetActif(true);
  service->Executer();
  EXPECT_EQ(journal.size(), 6u);
  // Unsubscribed, then stopped: nothing more, and out of the idle services.
  journal.clear();
  service->Desabonner(&abandon, true);
  service->Actualiser(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"cycle2", "erreur", "constant2"}));
  // One run at a time: a run asked while its step is under way does not enter.
  {
    const TEtapeServiceKovalin etape(service);
    EXPECT_TRUE(etape.Entree());
    const TEtapeServiceKovalin imbriquee(service);
    EXPECT_FALSE(imbriquee.Entree());
  }
  EXPECT_FALSE(TEtapeServiceKovalin::EnCours(service));
  journal.clear();
  service->Arreter();
  EXPECT_FALSE(service->Actif());
  service->SetActif(true);
  service->Actualiser(true);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(TServicesApplication::Enlever(service));
  service->Liberer();
}

// Refreshes of one period started at any moment come due at the same instants, and a run
// that comes late keeps the grid instead of drifting.
TEST(ServiceKovalinActualisation, FinsDePeriodeSurUneGrille)
{
  struct TCas
  {
    std::int64_t Maintenant, Attendu;
  };
  const TCas cas[] = {
      {1'000'000, 1'010'000},  // on the grid
      {1'000'040, 1'010'000},  // a run 40 ms late
      {1'004'999, 1'010'000},  // late by just under half a period
      {1'005'000, 1'020'000},  // a start half way: the grid point past a full period
      {1'007'300, 1'020'000},
      {1'009'990, 1'020'000},
  };
  for (const TCas& c : cas)
    EXPECT_EQ(TServiceKovalinActualisation::FinDePeriode(c.Maintenant, 10'000), c.Attendu) << c.Maintenant;

  // One service run at its start, one started for its period's end: both due on the grid.
  std::vector<std::string> journal;
  TAbonne a(journal, "a"), b(journal, "b");
  auto* premier = new TServiceKovalinActualisation(10);
  auto* second = new TServiceKovalinActualisation(10);
  premier->Abonner(&a, true);
  second->Abonner(&b, true);
  premier->SetActif(true);
  premier->Executer();
  second->SetActifService(true, false);
  EXPECT_EQ(second->ProchaineEcheance() % 10'000, 0);
  EXPECT_GT(second->ProchaineEcheance(), TickCountActuel());
  second->Executer();
  EXPECT_EQ(journal, (std::vector<std::string>{"a"})) << "started for the period's end, it ran at once";
  EXPECT_EQ(premier->ProchaineEcheance() % 10'000, 0);
  premier->Liberer();
  second->Liberer();
}

// ---------------------------------------------------------------------------------------
// Closing what is open before a deferred treatment.

class TTraitementEssai : public TTraitementDiffereApresSortieSaisieEtFermetureFiches
{
  KV_CLASSE(TTraitementEssai, TTraitementDiffereApresSortieSaisieEtFermetureFiches)
  TTraitementEssai(QWidget* AFiche, bool& AExecute)
      : TTraitementDiffereApresSortieSaisieEtFermetureFiches(AFiche, "essai"), FExecute(AExecute)
  {
  }
  void Executer() override { FExecute = true; }

private:
  bool& FExecute;
};
KV_CLASSE_IMPL(TTraitementEssai)

TEST(FermetureFenetres, BoiteEtMenuFermesAvantLeTraitement)
{
  QWidget principale;
  principale.resize(400, 300);
  principale.show();
  Ecran::DefinirFormePrincipale(&principale);
  TRef<TGestionTraitementDiffere> gestion = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  bool execute = false, menuVisible = false, attendait = false;
  std::vector<TypeInfosFenetre> ouvertes;
  std::unique_ptr<TKVInformation> boite(TKVCustomForm::Creer<TKVInformation>(nullptr, nullptr));
  boite->SetEmpilable(false);
  QMenu menu;
  menu.addAction("Action");
  QTimer::singleShot(50, [&] {
    menu.popup(QPoint(20, 20));
    menuVisible = menu.isVisible();
    ouvertes = ListerFenetresOuvertes(nullptr);
    gestion->AjouterTraitement(NouveauRef<TTraitementEssai>(nullptr, execute).get(), false);
    // The first check closes the box and the menu and waits; once they are gone, the
    // next one runs.
    gestion->Traiter(false);
    attendait = !execute;
  });
  boite->ShowModal();
  EXPECT_EQ(boite->ModalResult(), mrCancel);
  EXPECT_TRUE(menuVisible);
  EXPECT_TRUE(attendait);
  gestion->Traiter(false);
  EXPECT_TRUE(execute);
  EXPECT_FALSE(menu.isVisible());
  bool boiteListee = false;
  for (const TypeInfosFenetre& f : ouvertes)
  {
    EXPECT_NE(f.Handle, &principale);
    if (f.Handle == boite.get())
    {
      boiteListee = true;
      EXPECT_EQ(f.NomClasse, "TKVInformation");
      EXPECT_EQ(f.CustomForm, boite.get());
    }
  }
  EXPECT_TRUE(boiteListee);
  // Nothing open: ready at once; the application terminating: dropped.
  TRef<TTraitementEssai> t = NouveauRef<TTraitementEssai>(&principale, execute);
  EXPECT_EQ(t->GetEtat(false), ETD_Pret);
  EXPECT_EQ(t->GetEtat(true), ETD_Abandonner);
  // Another form is hidden; the excluded one stays.
  TFichePlacee autre, exclue;
  autre.show();
  exclue.show();
  EXPECT_TRUE(FermerFenetresOuvertes(&exclue));
  EXPECT_FALSE(autre.isVisible());
  EXPECT_TRUE(exclue.isVisible());
  EXPECT_FALSE(FermerFenetresOuvertes(&exclue));
  Ecran::DefinirFormePrincipale(nullptr);
}

// Under X11, another program's window over one of ours (transient for it) is listed and
// asked to close with the message of its protocols; one that does not take that message is
// left alone. The test program runs itself again on a virtual X server for this case.
TEST(FermetureFenetres, FenetreDUnAutreProgrammeSousX11)
{
  if (!FenetresX11::SousX11())
  {
    if (std::getenv("KV_FERMETURE_SOUS_X")) GTEST_SKIP() << "pas de serveur X";
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xauth", X_OK) != 0)
      GTEST_SKIP() << "xvfb-run ou xauth absent";
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string commande = "exec /usr/bin/xvfb-run -a -s '-screen 0 1280x1024x24' env KV_FERMETURE_SOUS_X=1 "
                                 "QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 '" + exe +
                                 "' --gtest_filter=FermetureFenetres.FenetreDUnAutreProgrammeSousX11 "
                                 ">/tmp/kv_fermeture_x_$$.log 2>&1; r=$?; [ $r -eq 0 ] || cat /tmp/kv_fermeture_x_$$.log; "
                                 "rm -f /tmp/kv_fermeture_x_$$.log; exit $r";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return;
  }
  TFichePlacee fiche;
  fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  const auto proprietaire = static_cast<xcb_window_t>(fiche.winId());

  // The other program: its own connection, a window transient for the form.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  auto atome = [c](const char* ANom) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, static_cast<std::uint16_t>(std::strlen(ANom)), ANom), nullptr),
        &std::free);
    return r->atom;
  };
  const xcb_atom_t protocoles = atome("WM_PROTOCOLS"), supprimer = atome("WM_DELETE_WINDOW");
  const xcb_screen_t* ecran = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto creer = [&](bool APrendFermeture, const std::string& AClasse, const std::string& ATitre) {
    const xcb_window_t f = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, f, ecran->root, 10, 10, 100, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      ecran->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, f, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &proprietaire);
    if (APrendFermeture) xcb_change_property(c, XCB_PROP_MODE_REPLACE, f, protocoles, XCB_ATOM_ATOM, 32, 1, &supprimer);
    const std::string classe = "essai" + std::string(1, '\0') + AClasse + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, f, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(classe.size()), classe.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, f, atome("_NET_WM_NAME"), atome("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(ATitre.size()), ATitre.data());
    xcb_map_window(c, f);
    return f;
  };
  const xcb_window_t polie = creer(true, "Etrangere", "Fenêtre étrangère");
  const xcb_window_t sourde = creer(false, "Sourde", "Sans protocole");
  xcb_flush(c);

  const std::vector<TypeInfosFenetre> ouvertes = ListerFenetresOuvertes(nullptr);
  std::vector<std::string> etrangeres;
  for (const TypeInfosFenetre& f : ouvertes)
    if (!f.Handle) etrangeres.push_back(std::to_string(f.IdX11 == polie) + f.NomClasse + "|" + f.Titre);
  EXPECT_EQ(etrangeres, (std::vector<std::string>{"1Etrangere|Fenêtre étrangère", "0Sourde|Sans protocole"}));
  EXPECT_FALSE(FenetresX11::DemanderFermeture(sourde));

  EXPECT_TRUE(FermerFenetresOuvertes(nullptr));
  EXPECT_FALSE(fiche.isVisible());
  // The polite one receives the close request.
  const auto demandee = [&] {
    // The events received so far, read through.
    for (;;)
    {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> e(xcb_poll_for_event(c), &std::free);
      if (!e) return false;
      if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
      if (m->window == polie && m->type == protocoles && m->data.data32[0] == supprimer) return true;
    }
  };
  EXPECT_TRUE(attente_qt::AttendreQue(demandee, 3000));
  xcb_disconnect(c);
}

// ---------------------------------------------------------------------------------------
// Results as messages.

class TGestionnaireEnregistreur : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TGestionnaireEnregistreur, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TGestionnaireEnregistreur() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Message = AMessage;
    Titre = ATitre;
    Genre = AGenre;
    return 42;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 9; }
  std::string Message, Titre;
  int Genre = -1;
};
KV_CLASSE_IMPL(TGestionnaireEnregistreur)

class TSuccesEssai : public TResultat
{
  KV_CLASSE(TSuccesEssai, TResultat)
  explicit TSuccesEssai(std::string AMessage) : FMessage(std::move(AMessage)) {}
  std::string GetMessage() override { return FMessage; }

private:
  std::string FMessage;
};
KV_CLASSE_IMPL(TSuccesEssai)

// A result with its own display, which it takes or declines.
class TResultatAffichable : public TResultat
{
  KV_CLASSE(TResultatAffichable, TResultat)
  explicit TResultatAffichable(bool AAccepte) : FAccepte(AAccepte) {}
  std::string GetMessage() override { return "Vu par lui-même"; }
  bool AfficherSoiMeme(const std::string& ATitre, std::uint8_t AOptions, const std::string& AAide) override
  {
    Appels.push_back(ATitre + "|" + std::to_string(AOptions) + "|" + AAide);
    return FAccepte;
  }
  std::vector<std::string> Appels;

private:
  bool FAccepte;
};
KV_CLASSE_IMPL(TResultatAffichable)

TEST(AfficherResultat, GenreSelonLeResultat)
{
  TRef<TGestionnaireEnregistreur> g = NouveauRef<TGestionnaireEnregistreur>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                     NouveauRef<TPileGestionMessageSimple>(g.get()));
  TRef<IResultat> succes = NouveauRef<TSuccesEssai>("Copie faite");
  EXPECT_EQ(AfficherResultat(succes.get(), "Copie"), 42);
  EXPECT_EQ(g->Genre, 0);
  EXPECT_EQ(g->Message, "Copie faite");
  EXPECT_EQ(g->Titre, "Copie");
  // An error with its details, in the framework's multi-line form.
  TRef<IResultat> erreur = NouveauRef<TErreur>("Copie impossible");
  erreur->AjouterResultat(NouveauRef<TErreur>("Disque plein").get());
  EXPECT_EQ(AfficherResultat(erreur.get(), "Copie"), 42);
  EXPECT_EQ(g->Genre, 3);
  EXPECT_EQ(g->Message, TexteResultat(erreur.get(), 0));
  EXPECT_NE(g->Message.find("Disque plein"), std::string::npos);
  EXPECT_EQ(AfficherResultat(nullptr, "Copie"), 1);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// Asked to, a result that shows itself does (answer 1, no message); one that declines, or
// one not asked to, goes to the message.
TEST(AfficherResultat, AffichagePropreDuResultat)
{
  TRef<TGestionnaireEnregistreur> g = NouveauRef<TGestionnaireEnregistreur>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                     NouveauRef<TPileGestionMessageSimple>(g.get()));
  TRef<TResultatAffichable> seul = NouveauRef<TResultatAffichable>(true);
  EXPECT_EQ(AfficherResultat(seul.get(), "Copie", true, 1, "aide.copie"), 1);
  EXPECT_EQ(seul->Appels, std::vector<std::string>{"Copie|1|aide.copie"});
  EXPECT_EQ(g->Genre, -1);
  EXPECT_EQ(AfficherResultat(seul.get(), "Copie", false), 42);
  EXPECT_EQ(seul->Appels.size(), 1u);
  TRef<TResultatAffichable> decline = NouveauRef<TResultatAffichable>(false);
  EXPECT_EQ(AfficherResultat(decline.get(), "Copie", true), 42);
  EXPECT_EQ(decline->Appels.size(), 1u);
  EXPECT_EQ(g->Message, "Vu par lui-même");
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}
}  // namespace placement_actualisation_test
