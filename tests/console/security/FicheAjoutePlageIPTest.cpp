// The dialog that enters allowed address ranges, driven as a user drives it: addresses
// typed in place over their fields, the mask chosen from the keyboard. The masks offered,
// the indication, the interval's blocks and their order, swapped bounds, the top address,
// and the blocks of random intervals against Python's own summary of the same ranges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/security/FicheAjoutePlageIP.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/console/widgets/SaisiesEssai.h"

namespace fiche_ajoute_plage_ip_test
{
using namespace essai_saisies;

// Drives the address range dialog through its fields, keys and buttons, then compares its
// captions, mask list and resulting blocks with expected texts. Textes and Items turn blocks and
// combo entries into strings in their own order, so plain vector comparisons also check that
// order. The fixture opens a dialog for each test and records its messages, Saisir types into a
// field, and MessagesVus empties the record as it reads it. Two tests open the dialog modally
// instead and act from inside its event loop through a static observer that must be removed
// afterwards. The last test compares random intervals with the output of a Python script.
std::vector<std::string> Textes(const std::vector<TypeAdresseIP>& ABlocs)
{
  std::vector<std::string> textes;
  for (const TypeAdresseIP& b : ABlocs) textes.push_back(b.EnChaine());
  return textes;
}

std::vector<std::string> Items(const TKVComboBox* ACombo)
{
  std::vector<std::string> items;
  for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
  return items;
}

// The dialog shown, the simple messages recorded.
class FicheAjoutePlageIP : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The message stack is registered, with the recorder on it, before the dialog is built, so
    // that refusals end up in Messages.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
    Pile->Empiler(Messages.get());
    Fiche = std::make_unique<TFicheAjoutePlageIP>();
    Fiche->show();
    Fiche->activateWindow();
    // Typed keys need an active window. A fatal failure here makes the framework skip the test
    // body, yet TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Fiche.get()));
  }
  void TearDown() override
  {
    // The dialog goes first, while the message stack it may use is still registered. A test that
    // has already reset it loses nothing, since resetting an empty pointer does nothing.
    Fiche.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }

  // A click on the field, the text typed over its content and Enter.
  void Saisir(TKVPanelEdit* AChamp, const std::string& ATexte)
  {
    // Prepared before the click, because the click opens the input that these keys are meant for.
    // The two checks afterwards tell a text that was really typed from an input that never took
    // it.
    TScenario scenario({Taper(ATexte.c_str()), Touche(Qt::Key_Return)});
    QTest::mouseClick(AChamp, Qt::LeftButton);
    EXPECT_TRUE(scenario.Fini()) << ATexte;
    EXPECT_FALSE(scenario.Abandonne()) << ATexte;
  }
  // Gives each message as kind, colon, text, such as "3:Adresse invalide". The record is cleared
  // on the way out, so a call sees only what came since the previous one.
  std::vector<std::string> MessagesVus()
  {
    std::vector<std::string> vus;
    for (const TMessageVu& m : Messages->Vus) vus.push_back(std::to_string(m.Genre) + ":" + m.Texte);
    Messages->Vus.clear();
    return vus;
  }

  // Declared before Fiche, so both outlive the dialog even when members are destroyed without
  // TearDown, as destruction runs in reverse order.
  TRef<TPileGestionMessageSimple> Pile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVus> Messages = NouveauRef<TMessagesVus>();
  std::unique_ptr<TFicheAjoutePlageIP> Fiche;
};

TEST_F(FicheAjoutePlageIP, Creation)
{
  TFicheAjoutePlageIP& f = *Fiche;
  EXPECT_EQ(f.Caption(), "Configuration des IP autorisées");
  EXPECT_TRUE(f.RadioBloc()->Checked());
  EXPECT_FALSE(f.RadioPlage()->Checked());
  // A widget counts as visible only if its ancestors are shown too, so these checks depend on the
  // show() in SetUp.
  EXPECT_TRUE(f.PanelBloc()->isVisible());
  EXPECT_FALSE(f.PanelPlage()->isVisible());
  EXPECT_FALSE(f.BtnOk()->isEnabled());
  EXPECT_FALSE(f.ComboMasque()->isEnabled());
  EXPECT_TRUE(f.ComboMasque()->toolTip().isEmpty()) << "its hint comes with the masks";
  EXPECT_FALSE(f.LabelIndication()->isVisible());
  EXPECT_EQ(f.EditIPDebut()->toolTip().toStdString(), "Saisir la première adresse du bloc");
  EXPECT_TRUE(f.GetBlocs().empty());
  // The interval page: the last address waits for the first.
  f.RadioPlage()->SetChecked(true);
  EXPECT_FALSE(f.RadioBloc()->Checked());
  EXPECT_TRUE(f.PanelPlage()->isVisible());
  EXPECT_FALSE(f.PanelBloc()->isVisible());
  EXPECT_FALSE(f.EditPlageFin()->isEnabled());
  EXPECT_FALSE(f.ListeMasques()->isVisible());
  EXPECT_FALSE(f.LabelPlagesAutorisees()->isVisible());
  EXPECT_FALSE(f.BtnOk()->isEnabled());
}

// The masks keep the address first in its block: from the address's width down to its
// clear low bits.
TEST_F(FicheAjoutePlageIP, MasquesProposes)
{
  struct Cas
  {
    const char* Adresse;
    std::size_t Nombre;
    const char* Premier;
    const char* Dernier;
    std::intptr_t Largeur;
  };
  const Cas cas[] = {
      {"10.1.0.0", 17, "/32;255.255.255.255;(Cette adresse seulement)", "/16;255.255.0.0;(Adresse classe B)", 32},
      {"10.0.0.0", 26, "/32;255.255.255.255;(Cette adresse seulement)", "/7;254.0.0.0", 32},
      {"10.0.0.1", 1, "/32;255.255.255.255;(Cette adresse seulement)", "/32;255.255.255.255;(Cette adresse seulement)",
       32},
      {"0.0.0.0", 33, "/32;255.255.255.255;(Cette adresse seulement)", "/0;0.0.0.0;(Toutes les adresses)", 32},
      {"2001:db8::", 100, "/128", "/29", 128},
      {"::", 129, "/128", "/0", 128},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Adresse);
    // The same dialog serves all rows, so each address must replace the masks of the one before,
    // including when the width goes from 32 to 128.
    Saisir(Fiche->EditIPDebut(), c.Adresse);
    const std::vector<std::string> items = Items(Fiche->ComboMasque());
    ASSERT_EQ(items.size(), c.Nombre);
    EXPECT_EQ(items.front(), c.Premier);
    EXPECT_EQ(items.back(), c.Dernier);
    EXPECT_EQ(Fiche->ComboMasque()->Tag(), c.Largeur);
    EXPECT_EQ(Fiche->ComboMasque()->currentIndex(), 0) << "none typed: the first";
    EXPECT_TRUE(Fiche->ComboMasque()->isEnabled());
    EXPECT_TRUE(Fiche->BtnOk()->isEnabled());
  }
  // The labels and dotted masks in between.
  const std::vector<std::string> v4 = TFicheAjoutePlageIP::TextesMasques(TypeAdresseIP("0.0.0.0"));
  // Entry 0 is the full width and each entry drops one bit, so length n sits at index 32 - n: /24
  // is entry 8.
  EXPECT_EQ(v4[32 - 24], "/24;255.255.255.0;(Adresse classe C)");
  EXPECT_EQ(v4[32 - 25], "/25;255.255.255.128");
  EXPECT_EQ(v4[32 - 8], "/8;255.0.0.0;(Adresse classe A)");
  EXPECT_EQ(v4[32 - 1], "/1;128.0.0.0");
  EXPECT_EQ(TFicheAjoutePlageIP::TextesMasques(TypeAdresseIP("::"))[128 - 64], "/64") << "IPv6: the length alone";
  EXPECT_EQ(Fiche->ComboMasque()->toolTip().toStdString(), "Saisir le masque de sous réseau");
}

TEST_F(FicheAjoutePlageIP, BlocTapeAvecSonMasque)
{
  TFicheAjoutePlageIP& f = *Fiche;
  // The typed text is split: the address stays in the field and /24 selects its entry in the mask
  // list.
  Saisir(f.EditIPDebut(), "192.168.0.0/24");
  EXPECT_EQ(f.EditIPDebut()->Caption(), "192.168.0.0");
  EXPECT_EQ(f.ComboMasque()->currentText().toStdString(), "/24;255.255.255.0;(Adresse classe C)");
  EXPECT_TRUE(f.LabelIndication()->isVisible());
  // With 24 bits fixed, the last octet runs over its 256 values, from 0 to 255.
  EXPECT_EQ(
      f.LabelIndication()->Caption(),
      "Les adresses allant de 192.168.0.0 à 192.168.0.255 seront autorisées à se connecter au serveur à distance.");
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"192.168.0.0/24"});
  // The mask chosen from the keyboard: /32 is one address.
  f.ComboMasque()->setFocus();
  QTest::keyClick(f.ComboMasque(), Qt::Key_Home);
  EXPECT_EQ(f.ComboMasque()->currentIndex(), 0);
  EXPECT_EQ(f.LabelIndication()->Caption(),
            "L'adresse 192.168.0.0 sera autorisée à se connecter au serveur à distance.");
  // A block of one address is written without its length, so no "/32" appears.
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"192.168.0.0"});
  QTest::keyClick(f.ComboMasque(), Qt::Key_Down);
  // One step down from /32 leaves one free bit, hence the two addresses 0 and 1.
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"192.168.0.0/31"});
  EXPECT_EQ(f.LabelIndication()->Caption(),
            "Les adresses allant de 192.168.0.0 à 192.168.0.1 seront autorisées à se connecter au serveur à distance.");
  // A mask the address cannot take is not offered: the first one is chosen.
  Saisir(f.EditIPDebut(), "192.168.0.7/24");
  EXPECT_EQ(f.EditIPDebut()->Caption(), "192.168.0.7");
  // The 7 ends in a set bit, so no mask shorter than /32 has this address as its first, and the
  // typed /24 is dropped.
  EXPECT_EQ(Items(f.ComboMasque()).size(), 1u);
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"192.168.0.7"});
  // Refused: an error box, the field kept.
  Saisir(f.EditIPDebut(), "999.1.1.1");
  EXPECT_EQ(MessagesVus(), std::vector<std::string>{"3:Adresse invalide"});
  EXPECT_EQ(f.EditIPDebut()->Caption(), "192.168.0.7");
  // Back from the other page, the masks are listed again with the one chosen.
  Saisir(f.EditIPDebut(), "10.0.0.0/8");
  f.RadioPlage()->SetChecked(true);
  // No interval has been entered on the other page, so OK follows the page shown and not the block
  // already typed.
  EXPECT_FALSE(f.BtnOk()->isEnabled());
  f.RadioBloc()->SetChecked(true);
  EXPECT_TRUE(f.BtnOk()->isEnabled());
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"10.0.0.0/8"});
}

// Each row: the first address typed, then the last (empty: none), the fields and the lines.
TEST_F(FicheAjoutePlageIP, Intervalles)
{
  struct Cas
  {
    const char* Nom;
    const char* Debut;
    const char* Fin;
    const char* ChampDebut;
    const char* ChampFin;
    std::vector<std::string> Lignes;
  };
  const Cas cas[] = {
      {"the next address proposed", "10.0.0.1", "", "10.0.0.1", "10.0.0.2", {"10.0.0.1", "10.0.0.2"}},
      {"the Part's example order",
       "192.168.1.10",
       "192.168.1.20",
       "192.168.1.10",
       "192.168.1.20",
       {"192.168.1.10/31", "192.168.1.12/30", "192.168.1.20", "192.168.1.16/30"}},
      {"a last address below the first swaps them",
       "10.0.0.9",
       "10.0.0.4",
       "10.0.0.4",
       "10.0.0.9",
       {"10.0.0.4/30", "10.0.0.8/31"}},
      {"the top address stays alone", "255.255.255.255", "", "255.255.255.255", "255.255.255.255", {"255.255.255.255"}},
      {"the top IPv6 address stays alone",
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
       "",
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
       {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}},
      {"an IPv6 interval", "2001:db8::", "2001:db8::ff", "2001:db8::", "2001:db8::ff", {"2001:db8::/120"}},
      {"the block size typed is dropped", "10.0.0.0/8", "", "10.0.0.0", "10.0.0.1", {"10.0.0.0/31"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // A new dialog for each row, so that no last address remains from the previous one. The
    // assignment destroys the old dialog, which is why the reference f is taken only after it.
    Fiche = std::make_unique<TFicheAjoutePlageIP>();
    Fiche->show();
    TFicheAjoutePlageIP& f = *Fiche;
    f.RadioPlage()->SetChecked(true);
    Saisir(f.EditPlageDebut(), c.Debut);
    EXPECT_TRUE(f.EditPlageFin()->isEnabled());
    EXPECT_EQ(f.EditPlageFin()->toolTip().toStdString(), "Saisir la dernière adresse de la plage");
    // An empty Fin leaves the proposed last address untouched, and the row then checks that
    // proposal.
    if (*c.Fin) Saisir(f.EditPlageFin(), c.Fin);
    EXPECT_EQ(f.EditPlageDebut()->Caption(), c.ChampDebut);
    EXPECT_EQ(f.EditPlageFin()->Caption(), c.ChampFin);
    // The lines displayed and the blocks returned must agree, order included.
    EXPECT_EQ(f.LignesBlocs(), c.Lignes);
    EXPECT_EQ(Textes(f.GetBlocs()), c.Lignes);
    EXPECT_TRUE(f.ListeMasques()->isVisible());
    EXPECT_TRUE(f.LabelPlagesAutorisees()->isVisible());
    EXPECT_TRUE(f.BtnOk()->isEnabled());
    EXPECT_TRUE(MessagesVus().empty());
  }
  // Refused texts change nothing.
  TFicheAjoutePlageIP& f = *Fiche;
  Saisir(f.EditPlageFin(), "2001:db8::1");
  Saisir(f.EditPlageDebut(), "abc");
  EXPECT_EQ(MessagesVus(),
            (std::vector<std::string>{"3:Les adresses de début et de fin doivent être du même type (IPv4 ou IPv6)",
                                      "3:Adresse invalide"}));
  EXPECT_EQ(f.EditPlageDebut()->Caption(), "10.0.0.0");
  EXPECT_EQ(f.LignesBlocs(), std::vector<std::string>{"10.0.0.0/31"});
}

TEST_F(FicheAjoutePlageIP, PrerempliParUnBloc)
{
  TFicheAjoutePlageIP& f = *Fiche;
  // A /22 leaves the two low bits of the third octet free. 5 is 101 in binary, so the block starts
  // at 4 and ends at 7.255. Both pages are filled from it, whichever one is showing.
  f.SetBloc(TypeAdresseIP("172.16.5.0/22"));
  EXPECT_EQ(f.EditIPDebut()->Caption(), "172.16.4.0") << "the block's first address";
  EXPECT_EQ(f.ComboMasque()->currentText().toStdString(), "/22;255.255.252.0");
  EXPECT_EQ(f.EditPlageDebut()->Caption(), "172.16.4.0");
  EXPECT_EQ(f.EditPlageFin()->Caption(), "172.16.7.255");
  EXPECT_TRUE(f.BtnOk()->isEnabled());
  EXPECT_EQ(Textes(f.GetBlocs()), std::vector<std::string>{"172.16.4.0/22"});
  f.RadioPlage()->SetChecked(true);
  EXPECT_EQ(f.LignesBlocs(), std::vector<std::string>{"172.16.4.0/22"});
  // A single address; an empty block leaves the dialog blank.
  TFicheAjoutePlageIP g;
  // This dialog and the next are never shown, so only captions, blocks and the enabled state are
  // checked on them, not visibility.
  g.SetBloc(TypeAdresseIP("10.0.0.7"));
  EXPECT_EQ(Textes(g.GetBlocs()), std::vector<std::string>{"10.0.0.7"});
  TFicheAjoutePlageIP h;
  h.SetBloc(TypeAdresseIP());
  EXPECT_EQ(h.EditIPDebut()->Caption(), "");
  EXPECT_EQ(h.EditPlageFin()->Caption(), "");
  EXPECT_FALSE(h.BtnOk()->isEnabled());
}

// Modal, as the remote-administration list opens it: OK gives the blocks, Cancel nothing.
TEST_F(FicheAjoutePlageIP, Modale)
{
  const TypeAdresseIP preselection("10.0.0.0/24");
  std::vector<TypeAdresseIP> blocs;
  // Saisir returns only once the dialog is closed, so the actions have to be arranged beforehand.
  // The zero-delay timer fires when the event loop next turns, and F as its context cancels it if
  // the dialog is destroyed first.
  TFicheAjoutePlageIP::SetObservateurOuverture(
      [](TFicheAjoutePlageIP* F)
      {
        QTimer::singleShot(0, F,
                           [F]
                           {
                             F->RadioPlage()->SetChecked(true);
                             F->ConfirmerFinPlage("10.0.1.0");
                             F->BtnOk()->click();
                           });
      });
  EXPECT_TRUE(TFicheAjoutePlageIP::Saisir(nullptr, &preselection, blocs));
  EXPECT_EQ(Textes(blocs), (std::vector<std::string>{"10.0.0.0/24", "10.0.1.0"}));
  TFicheAjoutePlageIP::SetObservateurOuverture([](TFicheAjoutePlageIP* F)
                                               { QTimer::singleShot(0, F, [F] { F->BtnAnnuler()->click(); }); });
  // Emptied so that the check after Cancel is about this call and not the blocks left by OK.
  blocs.clear();
  EXPECT_FALSE(TFicheAjoutePlageIP::Saisir(nullptr, nullptr, blocs));
  EXPECT_TRUE(blocs.empty());
  // The observer belongs to the class, not to one dialog; left in place, it would act on dialogs
  // opened by later tests.
  TFicheAjoutePlageIP::SetObservateurOuverture(nullptr);
}

// The dialog opens on its first address: digits typed at once land there, Enter keeps them.
TEST_F(FicheAjoutePlageIP, OuverteSurLaPremiereAdresse)
{
  // Closes the fixture's dialog so that it does not compete for the keyboard with the one opened
  // here.
  Fiche.reset();
  std::vector<TypeAdresseIP> blocs;
  QWidget* focus = nullptr;
  TKVPanelEdit* premier = nullptr;
  // The lambda captures locals by reference, so it must be removed before the test returns.
  TFicheAjoutePlageIP::SetObservateurOuverture(
      [&](TFicheAjoutePlageIP* F)
      {
        QTimer::singleShot(0, F,
                           [&, F]
                           {
                             // The dialog's own focus: the window system may not have made it active yet.
                             focus = F->focusWidget();
                             premier = F->EditIPDebut();
                             // With the focus elsewhere, Cancel ends the modal loop instead of
                             // leaving the test waiting, and the comparison after the call reports
                             // the difference.
                             if (focus != premier) return F->BtnAnnuler()->click();
                             // The first digit opens the input; the rest is typed into it.
                             TScenario scenario({Taper("0.1.2.0/24"), Touche(Qt::Key_Return)});
                             QTest::keyClick(focus, '1');
                             EXPECT_TRUE(scenario.Fini());
                             F->BtnOk()->click();
                           });
      });
  const bool ok = TFicheAjoutePlageIP::Saisir(nullptr, nullptr, blocs);
  TFicheAjoutePlageIP::SetObservateurOuverture(nullptr);
  EXPECT_EQ(focus, premier) << (focus ? focus->metaObject()->className() : "rien");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Textes(blocs), (std::vector<std::string>{"10.1.2.0/24"}));
}

// 200 random intervals, half IPv4, half IPv6, of every order of size: the dialog's blocks
// are, as sets, the ones Python's ipaddress module gives for the same ranges.
TEST_F(FicheAjoutePlageIP, IntervallesAleatoiresCommePython)
{
  // A fixed seed gives the same intervals on every run, so a failure can be repeated.
  std::mt19937_64 alea(77);
  auto adresse = [&](bool AIPv6)
  {
    TypeAdresseIP a;
    // One 32-bit word for IPv4, four for IPv6.
    a.Addr.resize(AIPv6 ? 4 : 1);
    for (std::uint32_t& mot : a.Addr) mot = static_cast<std::uint32_t>(alea());
    return a;
  };
  std::vector<std::pair<TypeAdresseIP, TypeAdresseIP>> intervalles;
  for (int i = 0; i < 200; ++i)
  {
    const bool ipv6 = i % 2 == 1;
    const TypeAdresseIP debut = adresse(ipv6);
    // The last address shares a random number of leading bits with the first.
    TypeAdresseIP fin = adresse(ipv6);
    // From 0 to the full width, both included. Sharing every bit makes both bounds equal, so
    // single addresses can occur too.
    const int communs = static_cast<int>(alea() % static_cast<std::uint64_t>(debut.NombreBits() + 1));
    // Copies from the highest bit down: with 8 shared IPv4 bits, b runs from 31 to 24. With none
    // shared, the loop does not run.
    for (int b = debut.NombreBits() - 1; b >= debut.NombreBits() - communs; --b) fin.DefinirBit(b, debut.Bit(b));
    intervalles.emplace_back(debut, fin);
  }
  const std::string entree = testing::TempDir() + "intervalles_plage_ip.txt";
  {
    std::ofstream f(entree);
    // The bounds are written as drawn, possibly in reverse; the script sorts its own copy, and the
    // dialog has to swap them itself.
    for (const auto& [d, l] : intervalles) f << d.EnChaine() << " " << l.EnChaine() << "\n";
  }
  // Prints one line per input line, with the blocks separated by spaces. summarize_address_range
  // requires the first address not to exceed the last, hence the min and max.
  const std::string script =
      "import ipaddress,sys\n"
      "for ligne in open(sys.argv[1]):\n"
      "  a,b=(ipaddress.ip_address(x) for x in ligne.split())\n"
      "  a,b=min(a,b),max(a,b)\n"
      "  print(' '.join(str(n) for n in ipaddress.summarize_address_range(a,b)))\n";
  const std::string fichierScript = testing::TempDir() + "intervalles_plage_ip.py";
  // The temporary stream closes at the end of the statement, so the script is fully written before
  // Python starts, just as the inner scope closed the input file.
  std::ofstream(fichierScript) << script;
  FILE* python = popen(("python3 " + fichierScript + " " + entree).c_str(), "r");
  ASSERT_NE(python, nullptr);
  std::string sortie;
  char tampon[4096];
  while (std::size_t n = fread(tampon, 1, sizeof tampon, python)) sortie.append(tampon, n);
  // pclose waits for Python to end; a script error gives a status other than 0 and stops the test
  // before partial output is compared.
  ASSERT_EQ(pclose(python), 0);
  std::istringstream lignes(sortie);

  TFicheAjoutePlageIP& f = *Fiche;
  f.RadioPlage()->SetChecked(true);
  std::size_t nombre = 0;
  for (const auto& [d, l] : intervalles)
  {
    std::string ligne;
    // Lines are read in step with the intervals, so a missing one is fatal: every later comparison
    // would be shifted.
    ASSERT_TRUE(std::getline(lignes, ligne));
    std::set<std::string> attendus;
    std::istringstream blocs(ligne);
    // Python writes a single address with "/32" or "/128", the dialog without.
    for (std::string b; blocs >> b;) attendus.insert(TypeAdresseIP(b).EnChaine());
    // The first address goes in before the last because the families alternate: a last address
    // whose family differs from the first is refused, so the reverse order would fail.
    ASSERT_TRUE(f.ConfirmerDebutPlage(d.EnChaine()));
    ASSERT_TRUE(f.ConfirmerFinPlage(l.EnChaine()));
    const std::vector<std::string> obtenus = Textes(f.GetBlocs());
    // Sets are compared because the dialog's order differs from Python's ascending one. Comparing
    // the sizes as well catches a repeated block, which a set would hide.
    EXPECT_EQ(obtenus.size(), attendus.size()) << d.EnChaine() << " - " << l.EnChaine();
    EXPECT_EQ(std::set<std::string>(obtenus.begin(), obtenus.end()), attendus) << d.EnChaine() << " - " << l.EnChaine();
    nombre += obtenus.size();
  }
  // An average above ten blocks per interval, so the comparison cannot pass on trivial ranges
  // alone.
  EXPECT_GT(nombre, 2000u) << "intervals of every size";
}
}  // namespace fiche_ajoute_plage_ip_test
