// The connected-users frame with a fake actions object: its columns with and without the
// application column, the popup menu by the kind and state of the selected rows, the
// disconnection question and the calls made after it, the client-information request's
// machine names, the hints.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <algorithm>

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace frame_utilisateur_connecte_test
{
TGUID Session(int N)
{
  TGUID g{};
  g.D1 = static_cast<std::uint32_t>(N);
  return g;
}

const TGUID RELAIS = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");

TypeAffUtilisateurConnecte Ligne(int ASession, const std::string& AIdentite, TypeGenreApplicationKovalin AGenre,
                                 const std::string& APoste = {})
{
  TypeAffUtilisateurConnecte l;
  l.IdSession = Session(ASession);
  l.StrIdentite = AIdentite;
  l.Poste = APoste.empty() ? "POSTE" + std::to_string(ASession) + " : 10.0.0." + std::to_string(ASession) : APoste;
  l.GenreClient = AGenre;
  l.Produit = PKV_MIRELTO;
  l.ConnexionDirecte = true;
  l.Statut = AutoriseModif;
  l.StrBase = "Base 2026";
  l.StrVersion = "MIRELTO 2026.1.4.12-R5";
  return l;
}

// The server's list as the test sets it; a disconnection takes the session out and, when
// asked, lets a new client in (a list that moves between two calls).
class TInfosServeurEssai : public TObjetInterfacable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TObjetInterfacable;
  TInfosServeurEssai() : TObjetInterfacable(true) {}
  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AExclusif, TAffUtilisateurConnecteDynArray& ALignes) override
  {
    AExclusif = false;
    ALignes = Lignes;
  }
  void DeconnecterClientConnecte(const TGUID& AIdSession, TypeModeDeconnexionApplicatif) override
  {
    std::erase_if(Lignes, [&](const TypeAffUtilisateurConnecte& L) { return L.IdSession == AIdSession; });
    if (ArriveeAChaqueDeconnexion) Lignes.push_back(Ligne(100 + static_cast<int>(Lignes.size()), "Aaron", GAI_Client, "AAA : 10.0.9.9"));
  }
  void DemanderInfosClients(const TypeSessionsClients&) override {}
  void NombreClientsConnectes(std::int32_t& AClients, std::int32_t& AZororos) override { AClients = AZororos = 0; }
  void GetModeExclusifServeur(bool& AExclusif) override { AExclusif = false; }
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}

  TAffUtilisateurConnecteDynArray Lignes;
  bool ArriveeAChaqueDeconnexion = false;
};

// The actions object: records the calls, carries a disconnection to the server and then
// refreshes its subscriber, as the relay tab's does.
class TActionsEssai : public TObjetInterfacable, public virtual IActionAffichageUtilisateurConnecte
{
public:
  KV_INTERFACES(IActionAffichageUtilisateurConnecte)
  using Heritee = TObjetInterfacable;
  TActionsEssai(TInfosServeurEssai* AServeur, const TGUID& AIdentifiant)
      : TObjetInterfacable(true), FServeur(AServeur), FIdentifiant(AIdentifiant)
  {
  }
  void DeconnecterSession(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) override
  {
    Deconnexions.emplace_back(AIdSession, AMode);
    FServeur->DeconnecterClientConnecte(AIdSession, AMode);
    if (Abonne) Abonne->Actualiser();
  }
  void SetActualisable(IActualisable* AActualisable) override { Abonne = AActualisable; }
  TGUID GetIdentifiant() override { return FIdentifiant; }
  void DemanderInfosClients(const TypeSessionsClients& ASessions) override { Demandes.push_back(ASessions); }
  bool AvecDemandeInfosClients() override { return true; }

  TRef<IActualisable> Abonne;
  std::vector<std::pair<TGUID, TypeModeDeconnexionApplicatif>> Deconnexions;
  std::vector<TypeSessionsClients> Demandes;

private:
  TInfosServeurEssai* FServeur;
  TGUID FIdentifiant;
};

// The user's answers: each question recorded, answered by Reponse.
class TQuestionsEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  KV_INTERFACES(IGestionMessageSimple)
  using Heritee = TObjetInterfacable;
  TQuestionsEssai() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre,
                               std::uint16_t ABoutons, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Questions.push_back(AMessage);
    EXPECT_EQ(AGenre, GMS_Question);
    EXPECT_EQ(ABoutons, BMS_OuiNon);
    return Reponse;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t,
                                        bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

  std::vector<std::string> Questions;
  std::int32_t Reponse = RMS_Oui;
};

// The application's own session.
constexpr int PROPRE = 9;

class FrameUtilisateurConnecte : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TypeAffUtilisateurConnecte relais = Ligne(2, "relais", GAI_Zororo, "ANNEXE : 10.0.1.2");
    relais.IdentifiantPasserelle = RELAIS;
    TypeAffUtilisateurConnecte relaye = Ligne(3, "Bruno", GAI_Client, "SALLE-B12 : 10.0.1.31");
    relaye.IdentifiantPasserelle = RELAIS;
    relaye.ConnexionDirecte = false;
    TypeAffUtilisateurConnecte enAttente = Ligne(8, "Chloé", GAI_Client);
    enAttente.Statut = DemandeModif;
    Serveur->Lignes = {Ligne(1, "Alice", GAI_Client),
                       relais,
                       relaye,
                       Ligne(4, "", GAI_ServeurHttp),
                       Ligne(5, "service", GAI_ServiceWeb),
                       Ligne(6, "echange", GAI_ClientEchangeData),
                       Ligne(7, "poste seul", GAI_Monoposte),
                       enAttente,
                       Ligne(PROPRE, "Moi", GAI_Client)};
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(NouveauRef<TPileGestionMessageSimple>(Questions.get()).get()));
    Frame = std::make_unique<TFrameUtilisateurConnecte>(nullptr, Serveur.get());
    Frame->SetActions(Actions.get());
  }
  void TearDown() override
  {
    Frame.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }

  TKVSkinListe& Liste() { return *Frame->ListeConnections(); }
  // The display rank of a session's row (0 when none).
  std::int32_t Rang(int ASession)
  {
    TAffichageListeUtilisateurConnecte& t = Frame->Table();
    for (std::int32_t i = 1; i <= t.GetNombreLignes(); ++i)
      if (const TypeAffUtilisateurConnecte* l = t.Ligne(t.GetNumeroDeLigne(i)); l && l->IdSession == Session(ASession)) return i;
    return 0;
  }
  void Selectionner(std::initializer_list<int> ASessions)
  {
    Liste().ViderSelection();
    for (int s : ASessions)
    {
      ASSERT_GT(Rang(s), 0) << s;
      Liste().SelectionnerLigne(Rang(s));
    }
  }
  // The menu as it is built before it opens: caption and state of each item.
  std::vector<std::pair<std::string, bool>> Menu()
  {
    TKVPopupMenu* menu = Liste().GetPopupMenu();
    EXPECT_TRUE(menu->OnInitBeforePopup());
    if (menu->OnInitBeforePopup()) menu->OnInitBeforePopup()(menu);
    std::vector<std::pair<std::string, bool>> r;
    for (TKVMenuItem* i : menu->ListeItems()) r.emplace_back(i->Caption(), i->isEnabled());
    return r;
  }
  void Cliquer(std::int32_t AIndex)
  {
    TKVPopupMenu* menu = Liste().GetPopupMenu();
    menu->OnInitBeforePopup()(menu);
    ASSERT_LT(AIndex, menu->Count());
    TKVMenuItem* item = menu->Items(AIndex);
    ASSERT_TRUE(item->OnClick());
    item->OnClick()(item);
  }
  std::vector<TGUID> Deconnectees()
  {
    std::vector<TGUID> r;
    for (const auto& [s, mode] : Actions->Deconnexions)
    {
      EXPECT_EQ(mode, MDA_DeconnexionParAdministrateur);
      EXPECT_EQ(static_cast<int>(mode), 2);
      r.push_back(s);
    }
    return r;
  }

  TRef<TInfosServeurEssai> Serveur = NouveauRef<TInfosServeurEssai>();
  TRef<TActionsEssai> Actions = NouveauRef<TActionsEssai>(Serveur.get(), Session(PROPRE));
  TRef<TQuestionsEssai> Questions = NouveauRef<TQuestionsEssai>();
  std::unique_ptr<TFrameUtilisateurConnecte> Frame;
};

std::vector<std::string> NomsColonnes(TKVSkinListe& AListe)
{
  std::vector<std::string> r;
  for (std::int32_t c = 1; c <= AListe.ColCount(); ++c) r.push_back(AListe.GetNomColonne(c));
  return r;
}

// Six columns without the application manager, seven with it; a fresh list sorts by
// station then user; a resize leaves state, mode and duration as they were and shares the
// rest between the other columns.
TEST_F(FrameUtilisateurConnecte, ColonnesEtLargeurs)
{
  EXPECT_EQ(NomsColonnes(Liste()),
            (std::vector<std::string>{"TCUC_Poste", "TCUC_EtatCnx", "TCUC_Mode", "TCUC_NomUtil", "TCUC_Base", "TCUC_DureeCnx"}));
  EXPECT_EQ(Liste().GetColonneTri(1), "TCUC_Poste");
  EXPECT_EQ(Liste().GetColonneTri(2), "TCUC_NomUtil");
  EXPECT_EQ(Frame->Table().ColonnesTri(), (std::vector<TypeColonneUtilisateurConnecte>{TCUC_Poste, TCUC_NomUtil}));
  EXPECT_EQ(Actions->Abonne.get(), static_cast<IActualisable*>(Frame.get()));
  EXPECT_EQ(Frame->IdentifiantSession(), Session(PROPRE));
  EXPECT_EQ(Liste().RowCount(), 1 + Frame->Table().GetNombreLignes());

  for (const bool avecAppli : {false, true})
  {
    SCOPED_TRACE(avecAppli);
    if (avecAppli)
    {
      Frame->SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
      EXPECT_EQ(NomsColonnes(Liste()), (std::vector<std::string>{"TCUC_Poste", "TCUC_Appli", "TCUC_EtatCnx", "TCUC_Mode",
                                                                 "TCUC_NomUtil", "TCUC_Base", "TCUC_DureeCnx"}));
    }
    const std::vector<std::string> fixes{"TCUC_EtatCnx", "TCUC_Mode", "TCUC_DureeCnx"};
    std::map<std::string, std::int32_t> avant;
    for (const std::string& n : NomsColonnes(Liste())) avant[n] = Liste().GetLargeurColonne(n);
    Frame->resize(1200, 300);
    Frame->KVSkinFramePostResize();
    std::int32_t total = Liste().Disposition().GetLargeurHorsColonnes();
    for (const std::string& n : NomsColonnes(Liste()))
    {
      const std::int32_t l = Liste().GetLargeurColonne(n);
      total += l;
      if (std::find(fixes.begin(), fixes.end(), n) != fixes.end())
        EXPECT_EQ(l, avant[n]) << n;
      else
        EXPECT_GT(l, avant[n]) << n;
    }
    // Integer shares: a few pixels may stay unused, never more than one per column.
    EXPECT_LE(total, 1200);
    EXPECT_GE(total, 1200 - Liste().ColCount());
  }
}

// The menu's disconnection item by the selected row: the caption by kind, greyed for the
// application's own session and for a status without rights; several rows: one enabled
// item; no selection: no item.
TEST_F(FrameUtilisateurConnecte, MenuParLigneSelectionnee)
{
  const std::string infos = "Demander infos clients sélectionnés";
  struct Cas
  {
    int Session;
    const char* Libelle;
    bool Actif;
  };
  for (const Cas& c : {Cas{1, "Déconnecter l'utilisateur Alice", true}, Cas{2, "Déconnecter le Zororo (1 connexion)", true},
                       Cas{3, "Déconnecter l'utilisateur Bruno", true}, Cas{4, "Déconnecter MIRELTO.net", true},
                       Cas{5, "Déconnecter l'utilisateur service", true}, Cas{8, "Déconnecter l'utilisateur Chloé", false},
                       Cas{PROPRE, "Déconnecter l'utilisateur Moi", false}})
  {
    SCOPED_TRACE(c.Session);
    Selectionner({c.Session});
    const auto menu = Menu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0], std::make_pair(std::string(c.Libelle), c.Actif));
    EXPECT_EQ(menu[1], std::make_pair(infos, true));
  }
  Selectionner({1, PROPRE, 8});
  EXPECT_EQ(Menu(), (std::vector<std::pair<std::string, bool>>{{"Déconnecter les utilisateurs sélectionnés", true}, {infos, true}}));
  Liste().ViderSelection();
  EXPECT_TRUE(Menu().empty());
}

// One row: the question by its kind, the session disconnected with reason 2 only after
// "yes"; a kind the list does not know asks nothing and disconnects nothing; a row that
// may not be disconnected asks nothing either.
TEST_F(FrameUtilisateurConnecte, DeconnexionDUneLigne)
{
  struct Cas
  {
    int Session;
    const char* Question;  // empty: none asked
  };
  for (const Cas& c : {Cas{1, "Voulez-vous vraiment déconnecter l'utilisateur 'Alice' ?"},
                       Cas{2, "Voulez-vous vraiment déconnecter le Zororo ?"},
                       Cas{4, "Voulez-vous vraiment déconnecter le Serveur HTTP ?"},
                       Cas{5, "Voulez-vous vraiment déconnecter le Service Web ?"},
                       Cas{6, "Voulez-vous vraiment déconnecter le Daleron.data ?"}, Cas{7, ""}, Cas{8, ""}, Cas{PROPRE, ""}})
  {
    for (const std::int32_t reponse : {7, RMS_Oui})
    {
      SCOPED_TRACE(std::to_string(c.Session) + (reponse == RMS_Oui ? " oui" : " non"));
      Questions->Questions.clear();
      Questions->Reponse = reponse;
      Actions->Deconnexions.clear();
      Selectionner({c.Session});
      Frame->ListeConnectionsSurSuppression();
      if (!*c.Question)
      {
        EXPECT_TRUE(Questions->Questions.empty());
        EXPECT_TRUE(Actions->Deconnexions.empty());
        continue;
      }
      EXPECT_EQ(Questions->Questions, std::vector<std::string>{c.Question});
      if (reponse != RMS_Oui)
      {
        EXPECT_TRUE(Actions->Deconnexions.empty());
        continue;
      }
      EXPECT_EQ(Deconnectees(), std::vector<TGUID>{Session(c.Session)});
      // The actions object refreshed the list: the row is gone.
      EXPECT_EQ(Rang(c.Session), 0);
    }
  }
}

// Several rows: one question; after "yes" the rows that may be disconnected go from the
// last shown to the first, the others are skipped without a word. The server's list may
// move between two calls (here a client arrives and sorts first): the sessions chosen are
// still the ones disconnected.
TEST_F(FrameUtilisateurConnecte, DeconnexionDePlusieursLignes)
{
  Serveur->ArriveeAChaqueDeconnexion = true;
  Selectionner({1, 4, 8, PROPRE, 6});
  std::vector<std::pair<std::int32_t, int>> rangs;
  for (int s : {1, 4, 6}) rangs.emplace_back(Rang(s), s);
  std::sort(rangs.rbegin(), rangs.rend());
  std::vector<TGUID> attendues;
  for (const auto& [rang, s] : rangs) attendues.push_back(Session(s));

  Questions->Reponse = 7;
  Frame->ListeConnectionsSurSuppression();
  EXPECT_EQ(Questions->Questions, std::vector<std::string>{"Voulez-vous vraiment déconnecter les utilisateurs sélectionnés ?"});
  EXPECT_TRUE(Actions->Deconnexions.empty());

  Questions->Questions.clear();
  Questions->Reponse = RMS_Oui;
  Cliquer(0);  // the menu's item does the same
  EXPECT_EQ(Questions->Questions.size(), 1u);
  EXPECT_EQ(Deconnectees(), attendues);
  for (int s : {8, PROPRE}) EXPECT_GT(Rang(s), 0) << s;
}

// The client-information request: the selected rows in order, each with the machine's
// name before " :", or the whole station text when it has no such name; nothing sent
// without a selection.
// With nobody connected the list says so under its titles, in ink a reader sees and in the
// description a screen reader reads; once a session shows, the text goes.
TEST_F(FrameUtilisateurConnecte, ListeVideLeDit)
{
  Frame->resize(700, 300);
  Frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
  TKovalinListe& g = Liste().Grille();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&g);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(QAccessible::Description).toStdString(), "") << "sessions shown";
  Serveur->Lignes.clear();
  Frame->Actualiser();
  QApplication::processEvents();
  EXPECT_EQ(a->text(QAccessible::Description).toStdString(), "Aucun utilisateur n'est connecté.");
  const QImage image = g.grab().toImage();
  ASSERT_GT(g.FixedRows(), 0);
  const int haut = static_cast<int>(std::lround(g.CellRect(0, g.FixedRows() - 1, false).Bottom * image.devicePixelRatio()));
  const QColor fond = image.pixelColor(image.width() - 3, image.height() - 3);
  int encre = 0;
  for (int y = haut + 2; y < std::min(image.height(), haut + 60); ++y)
    for (int x = 0; x < image.width(); ++x)
    {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - fond.red()) + std::abs(p.green() - fond.green()) + std::abs(p.blue() - fond.blue()) > 90) ++encre;
    }
  EXPECT_GT(encre, 30) << "no text under the titles";
  Serveur->Lignes = {Ligne(1, "Alice", GAI_Client)};
  Frame->Actualiser();
  EXPECT_EQ(a->text(QAccessible::Description).toStdString(), "");
}

TEST_F(FrameUtilisateurConnecte, DemandeInfosClients)
{
  struct Cas
  {
    const char* Poste;
    const char* NomPoste;
  };
  const Cas cas[] = {{"SALLE-B12 : 10.0.1.31", "SALLE-B12"}, {"CDI", "CDI"}, {"AB :x", "AB"}, {"A:b", "A:b"}, {":x", ":x"}};
  Serveur->Lignes.clear();
  for (int i = 0; i < static_cast<int>(std::size(cas)); ++i)
    Serveur->Lignes.push_back(Ligne(20 + i, "u" + std::to_string(i), GAI_Client, cas[i].Poste));
  Frame->Actualiser();
  Liste().ViderSelection();
  Frame->ListeConnectionsSurDemanderInfosClients();
  EXPECT_TRUE(Actions->Demandes.empty());
  for (int i = 0; i < static_cast<int>(std::size(cas)); ++i) Liste().SelectionnerLigne(Rang(20 + i));
  Cliquer(1);
  ASSERT_EQ(Actions->Demandes.size(), 1u);
  const TypeSessionsClients& d = Actions->Demandes[0];
  ASSERT_EQ(d.size(), std::size(cas));
  for (std::size_t k = 0; k < d.size(); ++k)
  {
    // In display order: by station.
    const TypeAffUtilisateurConnecte* l = Frame->Table().Ligne(Frame->Table().GetNumeroDeLigne(static_cast<std::int32_t>(k) + 1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(d[k].IdSession, l->IdSession);
    const auto c = std::find_if(std::begin(cas), std::end(cas), [&](const Cas& C) { return l->Poste == C.Poste; });
    ASSERT_NE(c, std::end(cas));
    EXPECT_EQ(d[k].NomPoste, c->NomPoste) << c->Poste;
  }
}

// Hints by column; forced for the application column and for an exclusive state; the
// dragging ghost names the first selected user.
TEST_F(FrameUtilisateurConnecte, HintsEtFantome)
{
  Serveur->Lignes[0].ModeExclusif = true;
  Serveur->Lignes[0].StrIdentite = "Alice Martin";
  Serveur->Lignes[4].ModeExclusifVerrouille = true;
  Frame->SetGestionColonneApplication(NouveauRef<TGestionColonneApplicationULV>().get());
  const std::int32_t alice = Rang(1), service = Rang(5), bruno = Rang(3);
  struct Cas
  {
    std::int32_t Rang;
    const char* Colonne;
    std::string Hint;
    bool Force;
  };
  for (const Cas& c : {Cas{alice, "TCUC_Poste", "POSTE1 : 10.0.0.1", false}, Cas{alice, "TCUC_NomUtil", "Alice Martin", false},
                       Cas{alice, "TCUC_Base", "Base 2026", false}, Cas{alice, "TCUC_Appli", "MIRELTO 2026.1.4.12-R5", true},
                       Cas{alice, "TCUC_EtatCnx", "Ce client est en mode usage exclusif", true},
                       Cas{service, "TCUC_EtatCnx", "L'état de la connexion de ce client empêche le passage en mode usage exclusif", true},
                       Cas{bruno, "TCUC_EtatCnx", "", false}, Cas{alice, "TCUC_Mode", "", false},
                       Cas{alice, "TCUC_DureeCnx", "", false}, Cas{alice, "Autre", "", false}, Cas{999, "TCUC_Poste", "", false}})
  {
    SCOPED_TRACE(std::to_string(c.Rang) + " " + c.Colonne);
    EXPECT_EQ(Frame->ListeConnectionsSurAccederHint(c.Rang, c.Colonne), c.Hint);
    EXPECT_EQ(Frame->ListeConnectionsSurForcerHint(c.Rang, c.Colonne), c.Force);
  }
  Liste().ViderSelection();
  EXPECT_EQ(Frame->ListeConnectionsSurAccederInfoFantome(), "???");
  Selectionner({5, 1});
  EXPECT_EQ(Frame->ListeConnectionsSurAccederInfoFantome(), std::min(alice, service) == alice ? "Alice Martin" : "service");
}
}  // namespace frame_utilisateur_connecte_test
