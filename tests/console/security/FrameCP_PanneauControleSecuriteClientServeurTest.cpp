// The security screen's connections panel, fed by a security cache over an in-process
// service: the rows of an address and its machines in each order, the state and
// suspension cells (the red "S" probed on the drawn grid), the debug display, the captions
// of the four levels, the default sort column, and the two buttons' events.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

#include "console/framework/OptionsConsole.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/security/GestionCacheParametresSecurite.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/core/Dates.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace frame_cp_panneau_securite_test
{
// The server's security service, as this process answers it.
class ServiceSecurite : public TObjetInterfacable, public virtual IServiceSecuriteServeurTCP
{
  KV_INTERFACES(IServiceSecuriteServeurTCP)
public:
  using Heritee = TObjetInterfacable;
  ServiceSecurite() : TObjetInterfacable(true) {}
  bool GetModePasDeBlackListage() override { return false; }
  bool GetModeBlackListageMachine() override { return true; }
  // Returned by value: rows changed in Postes afterwards reach the cache only when it reads the
  // service again, which is what Actualiser is called for.
  std::vector<TypeIPPosteConnecte> GetListePostesConnectes() override { return Postes; }
  std::vector<double> GetDatesSaturation() override { return {}; }
  std::int32_t GetNiveauSecurite() override { return Niveau; }
  // Each output is assigned, so nothing the caller had in its variables survives; only the level
  // can differ from one test to another.
  void GetParametres(std::int32_t& ANiveau, bool& AFiltrage, bool& AParInterdiction, TypeParametreInterdictionApplication& AI,
                     std::vector<TypeIPBlackListage>& ARegles) override
  {
    ANiveau = Niveau;
    AFiltrage = false;
    AParInterdiction = true;
    AI = {};
    ARegles = {};
  }
  void SetModePasDeBlackListage(bool) override {}
  void SetModeBlackListageMachine(bool) override {}
  // The one setter that stores something; the others accept their arguments and leave the answers
  // above unchanged.
  void SetNiveauSecurite(std::int32_t A) override { Niveau = A; }
  void SetOptionsSecurite(bool, bool) override {}
  void SetInterdictionApplication(const TypeParametreInterdictionApplication&) override {}
  void SetListeIPBlackListage(const std::vector<TypeIPBlackListage>&) override {}
  // Only the suspension flag is cleared. The rows stay, with their suspension counts and points,
  // and the counter lets a test check how many times the call arrived.
  void EffacerBlackList() override
  {
    ++Deblocages;
    for (TypeIPPosteConnecte& p : Postes) p.EnBlackListe = false;
  }
  std::int32_t Niveau = 3;
  std::vector<TypeIPPosteConnecte> Postes;
  int Deblocages = 0;
};

// Keeps the base class's caching and replaces only where it gets its service, so the panel is
// tested with real reads of the cache but without a connection.
class Cache : public TGestionCacheParametresSecurite
{
public:
  explicit Cache(IServiceSecuriteServeurTCP* AService) : TGestionCacheParametresSecurite(true), FService(AService) {}
  // Says that there is no peer, with a null reference and false; the service is supplied directly
  // by the next method.
  bool GetInterlocuteur(TRef<IInterlocuteur>& A) override
  {
    A = nullptr;
    return false;
  }
  bool GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& A) override
  {
    A = FService;
    return true;
  }

private:
  TRef<IServiceSecuriteServeurTCP> FService;
};

// An empty machine name stands for the address's own row. The defaults describe an address never
// suspended and without points, so a test names only what matters to it.
TypeIPPosteConnecte Poste(const char* AIP, const char* AMachine, std::int64_t ATick, bool ASuspendu = false,
                          std::uint32_t ASuspensions = 0, std::uint32_t APoints = 0)
{
  TypeIPPosteConnecte p;
  p.IP = TypeAdresseIP(AIP);
  p.IdentifiantMachine = AMachine;
  p.TickcountDernierEvenement = ATick;
  p.EnBlackListe = ASuspendu;
  p.NombreSuspension = ASuspensions;
  p.PointBlackList = APoints;
  return p;
}

class PanneauSecurite : public ::testing::Test
{
protected:
  // The option is global and outlives the fixture. A test stopped by a fatal assertion while debug
  // is on would otherwise change the suspension texts seen by the next ones.
  void TearDown() override { OptionsAdminServeur.debug = false; }

  // The panel fed with these rows through the cache, sorted on ATri (1 to 4).
  void Afficher(const std::vector<TypeIPPosteConnecte>& APostes, std::int32_t ATri = 1)
  {
    // The order matters: the rows go into the service, the cache reads them, the sort column is
    // chosen, and only then is the panel filled from the cache.
    Service->Postes = APostes;
    Fournisseur->Actualiser();
    // The sort number counts from 1 and the column enumeration from 0, hence the subtraction: sort
    // 2 gives column 1, the address.
    Panneau.Liste()->SetColonneTri(1, NomColListIPPosteConnecte(static_cast<TypeColListIPPosteConnecte>(ATri - 1)));
    Panneau.Afficher(Fournisseur.get());
  }
  std::vector<TypeCelluleIPPosteConnecte> Colonne(TypeColListIPPosteConnecte AColonne)
  {
    std::vector<TypeCelluleIPPosteConnecte> r;
    TypeCelluleIPPosteConnecte c;
    for (std::int32_t ligne = 1; Panneau.Cellule(ligne, AColonne, c); ++ligne) r.push_back(c);
    return r;
  }
  std::vector<std::string> Textes(TypeColListIPPosteConnecte AColonne)
  {
    std::vector<std::string> r;
    for (const TypeCelluleIPPosteConnecte& c : Colonne(AColonne)) r.push_back(c.Texte);
    return r;
  }

  // The declaration order counts: the cache's initializer uses Service, and the panel, declared
  // last, is destroyed first, while the cache it was fed from still exists.
  TRef<ServiceSecurite> Service = NouveauRef<ServiceSecurite>();
  TRef<Cache> Fournisseur = NouveauRef<Cache>(Service.get());
  TFrameCP_PanneauControleSecuriteClientServeur Panneau{nullptr};
};

TEST_F(PanneauSecurite, ControlesEtListeNeuve)
{
  EXPECT_EQ(Panneau.LabelIPPosteConnecte()->Caption(), "Adresses IP connectées");
  EXPECT_EQ(Panneau.BoutonRafraichir()->Caption(), "Rafraîchir");
  EXPECT_EQ(Panneau.BoutonViderListeIPSuspendues()->Caption(), "Débloquer les IP suspendues");
  EXPECT_TRUE(Panneau.LabelDerniereConnexion()->Font().Style() & fsBold);
  // A fresh list sorts by time and keeps that column as its first sort.
  EXPECT_EQ(Panneau.Tri(), 1);
  // Nothing has been displayed yet, so this is the list's own default and not a choice made by
  // Afficher.
  EXPECT_EQ(Panneau.Liste()->GetColonneTri(1), "ColPosteconnecteHeure");

  TKovalinListe& g = Panneau.Liste()->Grille();
  // Fatal, because the loop below reads four columns by index.
  ASSERT_EQ(g.ColCount(), 4);
  const char* noms[] = {"ColPosteconnecteHeure", "ColPosteconnecteIP", "ColPosteconnecteEtat", "ColPosteconnecteNbSusp"};
  const char* hints[] = {"", "Adresse IP",
                         "S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès au serveur",
                         "Nombre de suspensions"};
  for (std::int32_t c = 0; c < 4; ++c)
  {
    TAbstractInfoColonne* colonne = g.ColonneAffichee(c);
    ASSERT_NE(colonne, nullptr);
    EXPECT_EQ(colonne->Nom, noms[c]);
    EXPECT_EQ(colonne->HintCelluleTitre(), hints[c]);
  }
  // Column 1, the address, is left out: its width depends on the room the other three leave.
  EXPECT_EQ(g.ColWidth(0), 94);
  EXPECT_EQ(g.ColWidth(2), 54);
  EXPECT_EQ(g.ColWidth(3), 68);
  EXPECT_EQ(g.RowCount(), 1) << "the title row alone";
}

// One machine behind an address: its address row goes, and the machine's row shows the
// address, " - " and the machine, in every order.
TEST_F(PanneauSecurite, UneMachineDerriereUneAdresse)
{
  for (std::int32_t tri = 1; tri <= 4; ++tri)
  {
    SCOPED_TRACE(tri);
    Afficher({Poste("10.0.0.1", "", 100), Poste("10.0.0.1", "PC-A", 200), Poste("10.0.0.9", "", 50)}, tri);
    EXPECT_EQ(Panneau.Tri(), tri);
    EXPECT_EQ(Panneau.NombreLignes(), 2);
    EXPECT_EQ(Panneau.Liste()->Grille().RowCount(), 3);
    const std::vector<TypeCelluleIPPosteConnecte> adresses = Colonne(colPosteconnecteIP);
    ASSERT_EQ(adresses.size(), 2u);
    const TypeCelluleIPPosteConnecte& machine = adresses[tri == 1 ? 1 : 0];
    EXPECT_EQ(machine.Texte, "10.0.0.1 - PC-A");
    EXPECT_FALSE(machine.Gras || machine.Italique);
    // The address seen without a machine: bold in the address order only.
    const TypeCelluleIPPosteConnecte& seule = adresses[tri == 1 ? 0 : 1];
    EXPECT_EQ(seule.Texte, "10.0.0.9");
    EXPECT_EQ(seule.Gras, tri == 2);
    // The count goes by address: the machine "autre" is in no row, yet the answer is 1, PC-A's
    // row, the absorbed address record not being counted.
    EXPECT_EQ(Panneau.NombreEnregistremenIPDansListeIPPosteConnecte(Poste("10.0.0.1", "autre", 0)), 1);
  }
}

// Two machines behind an address: in the address order a bold address row then the
// machines in italics under it; three plain rows in the other orders.
TEST_F(PanneauSecurite, DeuxMachinesDerriereUneAdresse)
{
  // PC-B is given before PC-A and the address has the latest tick, so neither the input order nor
  // the time order can pass for the order by name.
  const std::vector<TypeIPPosteConnecte> postes = {Poste("10.0.0.1", "", 300), Poste("10.0.0.1", "PC-B", 100),
                                                   Poste("10.0.0.1", "PC-A", 200)};
  Afficher(postes, 2);
  EXPECT_EQ(Panneau.NombreEnregistremenIPDansListeIPPosteConnecte(postes[0]), 3);
  // The first two flags are bold and italic. Three leading spaces set the machines under their
  // address, whose text moves into brackets after the name.
  const std::vector<TypeCelluleIPPosteConnecte> attendu = {
      {"10.0.0.1", true, false, false, false, false},
      {"   PC-A (10.0.0.1)", false, true, false, false, false},
      {"   PC-B (10.0.0.1)", false, true, false, false, false}};
  EXPECT_EQ(Colonne(colPosteconnecteIP), attendu);

  Afficher(postes, 1);
  // Ascending ticks: PC-B at 100, PC-A at 200, the address itself at 300.
  const std::vector<std::string> parHeure = {"10.0.0.1 - PC-B", "10.0.0.1 - PC-A", "10.0.0.1"};
  EXPECT_EQ(Textes(colPosteconnecteIP), parHeure);
  // None of the three is suspended and all the counts are zero, so sorting by state or by
  // suspensions comes down to the tie rule alone.
  for (std::int32_t tri : {3, 4})
  {
    Afficher(postes, tri);
    for (const TypeCelluleIPPosteConnecte& c : Colonne(colPosteconnecteIP)) EXPECT_FALSE(c.Gras || c.Italique) << c.Texte;
    // Equal keys: by address, the address's own row first, then by machine.
    const std::vector<std::string> parAdresse = {"10.0.0.1", "10.0.0.1 - PC-A", "10.0.0.1 - PC-B"};
    EXPECT_EQ(Textes(colPosteconnecteIP), parAdresse) << tri;
  }
}

// Each order ascending on its key, ties by address (IPv4 before IPv6) then machine.
TEST_F(PanneauSecurite, Ordres)
{
  const std::vector<TypeIPPosteConnecte> postes = {
      Poste("10.0.0.20", "", 10, true, 3, 9), Poste("10.0.0.3", "", 30, false, 0, 1),
      Poste("2001:db8::1", "", 20, false, 1, 4), Poste("10.0.0.0/24", "", 5, true, 1, 0)};
  struct Cas
  {
    std::int32_t Tri;
    std::vector<std::string> Adresses;
  };
  const Cas cas[] = {
      {1, {"10.0.0.0/24", "10.0.0.20", "2001:db8::1", "10.0.0.3"}},
      {2, {"10.0.0.0/24", "10.0.0.3", "10.0.0.20", "2001:db8::1"}},
      {3, {"10.0.0.3", "2001:db8::1", "10.0.0.0/24", "10.0.0.20"}},
      {4, {"10.0.0.3", "10.0.0.0/24", "2001:db8::1", "10.0.0.20"}},
  };
  for (const Cas& c : cas)
  {
    Afficher(postes, c.Tri);
    EXPECT_EQ(Textes(colPosteconnecteIP), c.Adresses) << c.Tri;
  }
  // A title clicked sorts on its column.
  Afficher(postes, 1);
  Panneau.resize(560, 300);
  Panneau.show();
  // The click needs a window on screen and a title cell already laid out, hence the wait before
  // its rectangle is read.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panneau));
  TKovalinListe& g = Panneau.Liste()->Grille();
  // Column 3 of row 0, the title of the suspensions column; the click is aimed at its middle.
  const TRect titre = g.CellRect(3, 0);
  QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint((titre.Left + titre.Right) / 2, (titre.Top + titre.Bottom) / 2));
  EXPECT_EQ(Panneau.Liste()->GetColonneTri(1), "ColPosteconnecteNbSusp");
  EXPECT_EQ(Panneau.Tri(), 4);
  // The rows are already in the new order although the test has not called Afficher again: the
  // click alone sorts them.
  EXPECT_EQ(Textes(colPosteconnecteIP), cas[3].Adresses);
}

TEST_F(PanneauSecurite, EtatEtSuspensions)
{
  struct Cas
  {
    bool Suspendu;
    std::uint32_t Suspensions, Points;
    bool Debug;
    const char* Etat;
    const char* Nombre;
    bool Rouge;
  };
  // The points show only in debug, in brackets: 2 suspensions and 7 points give "2", then "2 (7)".
  // A zero count is left out, so 0 and 5 give "(5)", but zero points are still written, as in "12
  // (0)". The red text follows the count, whether or not the address is suspended now.
  const Cas cas[] = {
      {true, 2, 7, false, "S", "2", true},      {true, 2, 7, true, "S", "2 (7)", true},
      {false, 0, 5, false, "", "", false},      {false, 0, 5, true, "", "(5)", false},
      {false, 12, 0, true, "", "12 (0)", true}, {false, 1, 0, false, "", "1", true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(std::string(c.Nombre) + (c.Debug ? " debug" : ""));
    OptionsAdminServeur.debug = c.Debug;
    Afficher({Poste("192.168.1.5", "", 1, c.Suspendu, c.Suspensions, c.Points)});
    TypeCelluleIPPosteConnecte etat, nombre;
    ASSERT_TRUE(Panneau.Cellule(1, colPosteconnecteEtat, etat));
    ASSERT_TRUE(Panneau.Cellule(1, colPosteconnecteNbSusp, nombre));
    EXPECT_EQ(etat.Texte, c.Etat);
    // The red background of the state cell depends on the suspension alone, unlike the red text of
    // the count, which stays once the suspension is over.
    EXPECT_EQ(etat.FondRouge, c.Suspendu);
    EXPECT_EQ(nombre.Texte, c.Nombre);
    EXPECT_EQ(nombre.TexteRouge, c.Rouge);
    EXPECT_TRUE(nombre.Centre);
  }
  TypeCelluleIPPosteConnecte rien;
  EXPECT_FALSE(Panneau.Cellule(2, colPosteconnecteEtat, rien)) << "no such line";
}

// The time of the last event: the local time of day of its tick count.
TEST_F(PanneauSecurite, Heure)
{
  Afficher({Poste("10.0.0.1", "", TickCountActuel())});
  TypeCelluleIPPosteConnecte c;
  ASSERT_TRUE(Panneau.Cellule(1, colPosteconnecteHeure, c));
  // The value depends on the clock, so only the form is checked: eight characters with colons at 2
  // and 5. The size check is fatal because those positions are read next.
  ASSERT_EQ(c.Texte.size(), 8u) << c.Texte;
  EXPECT_EQ(c.Texte[2], ':');
  EXPECT_EQ(c.Texte[5], ':');
}

// Only the suspended row's state cell is drawn red.
// The short titles "Nb. sus." and "État" (whose cells show "S") are explained by their
// headers: the hint over the title cell, and the description a screen reader reads.
TEST_F(PanneauSecurite, EntetesCourtsExpliques)
{
  Afficher({Poste("10.0.0.1", "", 1, true, 2, 3)});
  TKovalinListe& g = Panneau.Liste()->Grille();
  // Qt keeps ownership of the accessible interface, so the test must not delete it.
  QAccessibleInterface* liste = QAccessible::queryAccessibleInterface(&g);
  ASSERT_NE(liste, nullptr);
  const struct
  {
    const char* Titre;
    const char* Explication;
  } cas[] = {{"Heure", ""},
             {"IP", "Adresse IP"},
             {"État", "S : Machine dont l'adresse IP est suspendue, elle n'a momentanément pas accès au serveur"},
             {"Nb. sus.", "Nombre de suspensions"}};
  // The accessible children run row by row, titles first: 0 to 3 are the headers, and 4 + 2
  // further down is the state cell of the first data row.
  for (int c = 0; c < 4; ++c)
  {
    QAccessibleInterface* entete = liste->child(c);
    ASSERT_NE(entete, nullptr) << c;
    EXPECT_EQ(entete->role(), QAccessible::ColumnHeader) << c;
    EXPECT_EQ(entete->text(QAccessible::Name).toStdString(), cas[c].Titre);
    EXPECT_EQ(entete->text(QAccessible::Description).toStdString(), cas[c].Explication);
    // The hint only has to contain the explanation, as it may hold more; for a title without one
    // it must be quite empty.
    const std::string bulle = Panneau.Liste()->RemplirHintCellule(TListCoord{c, 0});
    if (*cas[c].Explication)
      EXPECT_NE(bulle.find(cas[c].Explication), std::string::npos) << c << ": " << bulle;
    else
      EXPECT_EQ(bulle, "");
  }
  // The cells carry no header description of their own.
  EXPECT_EQ(liste->child(4 + 2)->text(QAccessible::Name).toStdString(), "S");
  // The state cell is read as its bare "S"; its meaning is given by the header alone.
  EXPECT_EQ(liste->child(4 + 2)->text(QAccessible::Description).toStdString(), "");
}

TEST_F(PanneauSecurite, CelluleSRouge)
{
  Panneau.resize(560, 300);
  Panneau.show();
  Afficher({Poste("10.0.0.1", "", 1, true, 1, 3), Poste("10.0.0.2", "", 2, false, 0, 0)});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panneau));
  TKovalinListe& g = Panneau.Liste()->Grille();
  // The cell rectangles are used below directly as pixel positions in this image, which holds for
  // a device pixel ratio of 1.
  const QImage image = g.grab().toImage();
  // Gives the share of clearly red pixels in a cell. The one-pixel margin keeps the cell's borders
  // out of the count, and an empty rectangle gives 0 instead of a division by zero.
  const auto rouges = [&](std::int32_t ACol, std::int32_t ARow) {
    const TRect r = g.CellRect(ACol, ARow);
    int n = 0, total = 0;
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = r.Left + 1; x < r.Right - 1; ++x)
      {
        const QColor p = image.pixelColor(x, y);
        ++total;
        if (p.red() > 200 && p.green() < 60 && p.blue() < 60) ++n;
      }
    return total == 0 ? 0.0 : static_cast<double>(n) / total;
  };
  // Well under 1 because the "S" drawn over the background takes some of the pixels.
  EXPECT_GT(rouges(2, 1), 0.6) << "the suspended address";
  EXPECT_EQ(rouges(2, 2), 0.0);
  // The address cell of the same suspended row: the red must not spread beyond the state column.
  EXPECT_EQ(rouges(1, 1), 0.0);
  // The address column takes what the others leave.
  const std::int32_t somme = g.ColWidth(0) + g.ColWidth(1) + g.ColWidth(2) + g.ColWidth(3);
  EXPECT_LE(somme, Panneau.Liste()->width());
  // The columns must fill the list to within 40 pixels without going beyond its width.
  EXPECT_GT(somme, Panneau.Liste()->width() - 40);
}

TEST_F(PanneauSecurite, LibellesDesNiveaux)
{
  struct Cas
  {
    std::int32_t Niveau;
    const char* Libelle;
  };
  // Levels 2 and 3 share a caption. The order of the cases counts: 0 and 7 come after 4, and the
  // same panel serves them all, so the caption expected for them is the one level 4 has just set.
  const Cas cas[] = {{1, "Dernières connexions TCP (60 dernières minutes)"},
                     {2, "Dernières connexions TCP (30 dernières minutes)"},
                     {3, "Dernières connexions TCP (30 dernières minutes)"},
                     {4, "Dernières connexions TCP (10 dernières minutes)"},
                     {0, "Dernières connexions TCP (10 dernières minutes)"},
                     {7, "Dernières connexions TCP (10 dernières minutes)"}};
  for (const Cas& c : cas)
  {
    // Set before Afficher, whose refresh of the cache brings the new level to the panel.
    Service->Niveau = c.Niveau;
    Afficher({});
    EXPECT_EQ(Panneau.NiveauSecurite(), c.Niveau);
    EXPECT_EQ(Panneau.LabelDerniereConnexion()->Caption(), c.Libelle) << c.Niveau << ": other levels keep the caption";
  }
}

// "Rafraîchir" runs the owner's refresh; "Débloquer les IP suspendues" its unblock, then
// the same refresh, which shows the list read again.
TEST_F(PanneauSecurite, Boutons)
{
  std::vector<std::string> evenements;
  // The panel only signals the click; reading the service again and filling the panel is the
  // owner's work, done here as a real owner would do it.
  Panneau.SetOnRafraichir([&] {
    evenements.push_back("rafraichir");
    Fournisseur->Actualiser();
    Panneau.Afficher(Fournisseur.get());
  });
  // This handler does not refresh anything itself. The "rafraichir" expected after "debloquer" is
  // therefore the panel calling the other handler once this one has returned.
  Panneau.SetOnViderListeIPSuspendues([&] {
    evenements.push_back("debloquer");
    Fournisseur->EffacerBlackList();
  });
  Afficher({Poste("127.0.0.2", "", 1, true, 1, 3000)});
  QTest::mouseClick(Panneau.BoutonRafraichir(), Qt::LeftButton);
  EXPECT_EQ(evenements, std::vector<std::string>{"rafraichir"});
  TypeCelluleIPPosteConnecte etat;
  ASSERT_TRUE(Panneau.Cellule(1, colPosteconnecteEtat, etat));
  // Refreshing alone lifts nothing: the address is still suspended after the list has been read
  // again.
  EXPECT_EQ(etat.Texte, "S");

  // Emptied so that the next comparison sees only the events of the second click.
  evenements.clear();
  QTest::mouseClick(Panneau.BoutonViderListeIPSuspendues(), Qt::LeftButton);
  EXPECT_EQ(evenements, (std::vector<std::string>{"debloquer", "rafraichir"}));
  EXPECT_EQ(Service->Deblocages, 1);
  // The row is still there after the unblocking, since the service clears the flag without
  // removing the address; only the "S" has gone.
  ASSERT_TRUE(Panneau.Cellule(1, colPosteconnecteEtat, etat));
  EXPECT_EQ(etat.Texte, "");
}
}  // namespace frame_cp_panneau_securite_test
