// The event journal screen on a stand-in journal source: paging through chained journals
// (the 500-event page, empty journals merged, known page starts kept), the buttons, the
// rows in reverse order, the cells and hints, a failing source, the hidden category
// column, the relay tab's Ctrl+Shift variant, the modal form, and the journal sent to
// the support mail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <set>
#include <stdexcept>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/mail/FicheCourrierAssistance.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace journal_evenements_test
{
struct TEvenementEssai
{
  // It stays the first field because many events are built from the message alone.
  std::string Message;
  std::string Statut = "0";
  std::string Date = "2026-12-14T08:02:03.456Z";
  std::vector<std::string> Categories{"HIST"};
};

// Journals 0, 1, 2… each a list of events; every journal but the last announces the next.
// Journal k's events are "jKeN" in writing order unless given. Records each call.
class TSourceEssai : public TObjetInterfacable, public virtual ISourceJournalEvenements
{
  KV_INTERFACES(ISourceJournalEvenements)
public:
  using Heritee = TObjetInterfacable;
  TSourceEssai() : TObjetInterfacable(true) {}
  // Builds one journal per entry of ATailles, the entry being its number of events. Sizes {2, 1}
  // give j0e0 and j0e1 in journal 0, then j1e0 in journal 1. A size of 0 gives a journal that
  // exists but holds no event.
  explicit TSourceEssai(const std::vector<std::int32_t>& ATailles) : TSourceEssai()
  {
    for (std::size_t k = 0; k < ATailles.size(); ++k)
    {
      std::vector<TEvenementEssai> j;
      for (std::int32_t e = 0; e < ATailles[k]; ++e)
        j.push_back({"j" + std::to_string(k) + "e" + std::to_string(e)});
      Journaux.push_back(std::move(j));
    }
  }

  // Builds a fresh document on each call, so a test can change Journaux or Echec between two reads
  // and the next read sees it. The call is logged before anything can fail, which keeps refused
  // reads in Appels too.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndice) override
  {
    Appels.push_back(AIndice);
    CategoriesDemandees.push_back(ACategories);
    // The failure is tested before the range, so an index listed in Echec throws whether or not
    // such a journal exists.
    if (Echec.count(AIndice)) throw std::runtime_error("journal illisible");
    // Outside the list the answer is a null document rather than an exception, which keeps "no
    // such journal" distinct from "unreadable journal".
    if (AIndice < 0 || AIndice >= static_cast<std::int32_t>(Journaux.size())) return nullptr;
    TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("ROOT");
    pugi::xml_node racine = d->DocumentElement();
    pugi::xml_node evenements = racine.append_child("EVENTS");
    for (const TEvenementEssai& e : Journaux[static_cast<std::size_t>(AIndice)])
    {
      pugi::xml_node n = evenements.append_child("EVENT");
      // One element per category, in the order given. The order counts: the category cell is
      // expected to show the last one.
      for (const std::string& c : e.Categories) n.append_child("CATEGORIE").text().set(c.c_str());
      n.append_child("STATUT").text().set(e.Statut.c_str());
      n.append_child("MESSAGE").text().set(e.Message.c_str());
      n.append_child("DATE").text().set(e.Date.c_str());
    }
    // The marker is written only when a later index exists. With sizes {600, 200}, journal 0
    // carries it and journal 1 does not, which is how the reader learns that the chain ends.
    if (AIndice + 1 < static_cast<std::int32_t>(Journaux.size())) racine.append_child("JOURNALSUIVANT").text().set("true");
    return d;
  }
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }

  std::vector<std::vector<TEvenementEssai>> Journaux;
  // Indices of the journals whose reading throws. Clearing the set makes the source answer again.
  std::set<std::int32_t> Echec;
  // Indices asked for, in call order. Tests clear it just before an action to see only the reads
  // that action causes.
  std::vector<std::int32_t> Appels;
  std::vector<std::vector<std::string>> CategoriesDemandees;
};

// Pictures of the level column come from the image cache, as in the console.
class JournalEvenements : public ::testing::Test
{
protected:
  // The cache has to be registered before a frame draws its rows, hence in the fixture and not in
  // each test.
  void SetUp() override { TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, FCache); }
  // Removes the entry so that the next test registers its own cache under the same identifier.
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }

  // Opens a frame on the given source, which reads and shows the first page at once. The source is
  // passed as a raw pointer: callers hold the reference and declare it before the frame, so the
  // frame is destroyed first.
  std::unique_ptr<TFrameJournalDesEvenements> Ouvrir(TSourceEssai* ASource, std::vector<std::string> ACategories = {"HIST"})
  {
    auto f = std::make_unique<TFrameJournalDesEvenements>();
    f->Initialiser(ASource, ACategories, {}, nullptr, nullptr, nullptr);
    return f;
  }

  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
};

// What one page shows.
struct TPageAttendue
{
  // Number of events on the page, without the title row of the list.
  std::int32_t Evenements;
  // Journal index at which each known page starts, including the following page once it has been
  // found. {0, 2} on page 1 means that page 2 exists and begins at journal 2.
  std::vector<std::int32_t> Debuts;
  const char* Premier;  // message of the first row
  const char* Dernier;  // message of the last row
};

// Each case pages forward with "Suivants" through every page it lists.
TEST_F(JournalEvenements, PagesEnchainees)
{
  // Journals are merged while the total stays within 500. With {200, 200, 200}, journals 0 and 1
  // make 400 and a third would make 600, so page 2 starts at 2. A first journal of 600 is shown
  // whole, and 300 + 200 still fits exactly. Within a page the journals keep their order while
  // each one's events are reversed, hence j0e199 first and j1e0 last.
  struct Cas
  {
    const char* Nom;
    std::vector<std::int32_t> Tailles;
    std::vector<TPageAttendue> Pages;
  } cas[] = {
      {"600 en une page, le suivant ouvre la page 2", {600, 200},
       {{600, {0, 1}, "j0e599", "j0e0"}, {200, {0, 1}, "j1e199", "j1e0"}}},
      {"trois journaux de 200 : 400 puis 200", {200, 200, 200},
       {{400, {0, 2}, "j0e199", "j1e0"}, {200, {0, 2}, "j2e199", "j2e0"}}},
      {"un journal vide fusionné, la suite lue", {100, 0, 50}, {{150, {0}, "j0e99", "j2e0"}}},
      // An empty journal behind a full page does not end the walk: the older ones stay reachable.
      {"600 puis un vide puis 50", {600, 0, 50}, {{600, {0, 2}, "j0e599", "j0e0"}, {50, {0, 2}, "j2e49", "j2e0"}}},
      {"exactement 500", {300, 200, 10}, {{500, {0, 2}, "j0e299", "j1e0"}, {10, {0, 2}, "j2e9", "j2e0"}}},
      {"un seul journal", {3}, {{3, {0}, "j0e2", "j0e0"}}},
  };
  for (const Cas& c : cas)
  {
    auto source = NouveauRef<TSourceEssai>(c.Tailles);
    auto f = Ouvrir(source.get());
    for (std::size_t p = 0; p < c.Pages.size(); ++p)
    {
      const TPageAttendue& a = c.Pages[p];
      // Opening the frame already shows page 1, so the click is needed only from the second page
      // on.
      if (p > 0) f->BtnSuivantClick();
      SCOPED_TRACE(std::string(c.Nom) + ", page " + std::to_string(p + 1));
      EXPECT_EQ(f->PageCourante(), static_cast<std::int32_t>(p));
      EXPECT_EQ(f->NombreEvenements(), a.Evenements);
      EXPECT_EQ(f->ListeEvenements()->RowCount(), a.Evenements + 1) << "une ligne de titre";
      EXPECT_EQ(f->DebutsPages(), a.Debuts);
      EXPECT_EQ(f->TexteCellule(colMessage, 0), a.Premier);
      // Cell rows are counted from 0 without the title row, so the last event is at the count
      // minus one.
      EXPECT_EQ(f->TexteCellule(colMessage, a.Evenements - 1), a.Dernier);
      EXPECT_EQ(f->LabelIndex()->Caption(), std::to_string(p + 1));
      EXPECT_EQ(f->BtnPrecedent()->isEnabled(), p > 0);
      // A next page is available while its start is known. With starts {0, 1}, page 0 gives 1 < 2
      // and the button is enabled; page 1 gives 2 < 2 and it is disabled.
      EXPECT_EQ(f->BtnSuivant()->isEnabled(), p + 1 < a.Debuts.size());
      EXPECT_FALSE(f->ListeEvenements()->GetZoneLibre().Visible());
    }
  }
}

// The page number sits centred between the arrows from the first display, as after a
// resize, and stays so when the page changes.
TEST_F(JournalEvenements, NumeroDePageCentreDesLaPremiereFois)
{
  auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{600, 200});
  auto f = Ouvrir(source.get());
  // Taken before any show or resize, so the layout must already be right when the frame has just
  // been initialised.
  const QRect premiere = f->LabelIndex()->geometry();
  EXPECT_EQ(premiere.height(), f->BtnPrecedent()->height());
  // QRect::right() is the last pixel inside the rectangle, so the neighbour starts one further.
  // The label must fill the gap between the two buttons exactly.
  EXPECT_EQ(premiere.left(), f->BtnPrecedent()->geometry().right() + 1);
  EXPECT_EQ(premiere.right() + 1, f->BtnSuivant()->geometry().left());
  f->BtnSuivantClick();
  EXPECT_EQ(f->LabelIndex()->Caption(), "2");
  EXPECT_EQ(f->LabelIndex()->geometry(), premiere);
  // Growing then shrinking by one pixel ends at the starting size, so the label must come back to
  // exactly the same rectangle.
  f->resize(f->width() + 1, f->height());
  f->resize(f->width() - 1, f->height());
  EXPECT_EQ(f->LabelIndex()->geometry(), premiere) << "after a resize";
  EXPECT_TRUE(f->LabelIndex()->alignment() & Qt::AlignVCenter);
}

TEST_F(JournalEvenements, PrecedentsGardeLeDebutSuivantRafraichirRevientAPage1)
{
  // Four journals of 200 make two pages of 400: journals 0 and 1, then 2 and 3.
  auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{200, 200, 200, 200});
  auto f = Ouvrir(source.get());
  f->BtnSuivantClick();
  ASSERT_EQ(f->PageCourante(), 1);
  EXPECT_EQ(f->DebutsPages(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(f->NombreEvenements(), 400);
  EXPECT_EQ(f->TexteCellule(colMessage, 0), "j2e199");

  // Drops the reads made by the opening and by the first move, leaving only those of the step
  // back.
  source->Appels.clear();
  f->BtnPrecedentClick();
  EXPECT_EQ(f->PageCourante(), 0);
  EXPECT_EQ(f->NombreEvenements(), 400) << "la page 1 s'arrête au début connu de la page 2";
  EXPECT_EQ(f->DebutsPages(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(source->Appels, (std::vector<std::int32_t>{0, 1, 2})) << "le journal 2 est lu mais pas fusionné";
  EXPECT_TRUE(f->BtnSuivant()->isEnabled());

  // Goes to page 2 first, otherwise the return to page 1 on refresh would not be visible.
  f->BtnSuivantClick();
  f->BtnRafraichirClick();
  EXPECT_EQ(f->PageCourante(), 0);
  EXPECT_EQ(f->LabelIndex()->Caption(), "1");
  EXPECT_EQ(f->TexteCellule(colMessage, 0), "j0e199");
  EXPECT_FALSE(f->BtnPrecedent()->isEnabled());

  // A line written since shows on "Rafraîchir", first.
  source->Journaux[0].push_back({"nouvelle ligne"});
  // The event is added at the end of journal 0 and rows are reversed, so it becomes row 0. The
  // page now holds 201 + 200 = 401 events, still below the limit.
  f->BtnRafraichirClick();
  EXPECT_EQ(f->TexteCellule(colMessage, 0), "nouvelle ligne");
  EXPECT_EQ(f->NombreEvenements(), 401);
}

// A failure in any journal of the page empties the whole page: when journal 1 throws, the ten
// events already read from journal 0 are not shown either. The frame must stay usable, since a
// later refresh fills it.
TEST_F(JournalEvenements, SourceEnEchecPageVideSansMessage)
{
  struct Cas
  {
    const char* Nom;
    std::set<std::int32_t> Echec;
  } cas[] = {{"le journal de la page", {0}}, {"un journal fusionné", {1}}};
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Ten and ten fit on one page, so the first display needs journal 1 as well and meets its
    // failure.
    auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{10, 10});
    // Set before opening, because opening reads the journals straight away.
    source->Echec = c.Echec;
    auto f = Ouvrir(source.get());
    EXPECT_EQ(f->Document(), nullptr);
    // Only the title row is left.
    EXPECT_EQ(f->ListeEvenements()->RowCount(), 1);
    EXPECT_TRUE(f->ListeEvenements()->GetZoneLibre().Visible());
    EXPECT_TRUE(f->LabelIndex()->Caption().empty());
    EXPECT_FALSE(f->BtnPrecedent()->isEnabled());
    EXPECT_FALSE(f->BtnSuivant()->isEnabled());
    // Back once the source answers.
    source->Echec.clear();
    f->BtnRafraichirClick();
    EXPECT_EQ(f->NombreEvenements(), 20);
    EXPECT_FALSE(f->ListeEvenements()->GetZoneLibre().Visible());
  }
  // Without a source nothing is asked and the list says so.
  TFrameJournalDesEvenements vide;
  // This frame is never initialised, so it shows the state that comes from construction alone.
  EXPECT_EQ(vide.ListeEvenements()->RowCount(), 1);
  EXPECT_TRUE(vide.ListeEvenements()->GetZoneLibre().Visible());
}

TEST_F(JournalEvenements, UneCategorieCacheLaColonneCategorie)
{
  // The column is hidden only when exactly one category is asked for, since each row would then
  // repeat it. An empty list asks for every category and keeps the column, as two categories do.
  struct Cas
  {
    std::vector<std::string> Categories;
    bool Visible;
  } cas[] = {{{"HIST"}, false}, {{}, true}, {{"HIST", "SECURITE"}, true}};
  for (const Cas& c : cas)
  {
    auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{1});
    auto f = Ouvrir(source.get(), c.Categories);
    EXPECT_EQ(f->ListeEvenements()->ColonneAffichee("Categorie"), c.Visible) << c.Categories.size();
    EXPECT_TRUE(f->ListeEvenements()->ColonneAffichee("Message"));
    // The list must reach the source unchanged, the empty one included.
    EXPECT_EQ(source->CategoriesDemandees.back(), c.Categories);
  }
}

TEST_F(JournalEvenements, CellulesEtBulles)
{
  auto source = NouveauRef<TSourceEssai>();
  // Written oldest first, so row numbers run backwards: of these five events the first one lands
  // on row 4 and the last one on row 0.
  source->Journaux.push_back({
      {"deux\r\nlignes", "0", "2026-03-04T05:06:07.000Z", {"HIST", "SECURITE"}},
      {"<!doctype html><p>x</p>", "1", ""},
      {"date fausse", "2", "hier"},
      {"niveau inconnu", "7"},
      {"avant le calendrier", "0", "1500-01-01T00:00:00Z"},
  });
  // Rows show the last written first.
  const std::int32_t ancienne = 0, inconnu = 1, fausse = 2, html = 3, deux = 4;
  auto f = Ouvrir(source.get(), {});
  EXPECT_EQ(f->TexteCellule(colMessage, deux), "deux") << "the first line: what follows is detail";
  // Hints count the title row and TexteCellule does not, hence the + 1 on each hint call here.
  EXPECT_EQ(f->ListeEvenementsSurAccederHint(deux + 1, "Message"), "deux\r\nlignes") << "la bulle garde les sauts";
  EXPECT_EQ(f->TexteCellule(colCategorie, deux), "SECURITE") << "la dernière catégorie";
  EXPECT_TRUE(f->TexteCellule(colDate, html).empty());
  EXPECT_EQ(f->TexteCellule(colDate, fausse), "???");
  EXPECT_EQ(f->TexteCellule(colDate, ancienne), "???");
  const std::string date = f->TexteCellule(colDate, deux);
  // Local time: whatever the offset, minutes and seconds stay.
  EXPECT_TRUE(date.ends_with(":06:07")) << date;
  EXPECT_NE(date.find("26"), std::string::npos) << date;
  EXPECT_TRUE(IsKovalinHtml(f->ListeEvenementsSurAccederHint(html + 1, "Message")))
      << "le marqueur en minuscules donne aussi une bulle HTML";
  EXPECT_FALSE(IsKovalinHtml(f->ListeEvenementsSurAccederHint(deux + 1, "Message")));

  struct Niveau
  {
    std::int32_t Ligne;
    const char* Bulle;
  } niveaux[] = {{deux, "Information"}, {html, "Avertissement"}, {fausse, "Erreur"}, {inconnu, ""}};
  // Statuses "0", "1" and "2" each have their own wording; an unknown one such as "7" gives an
  // empty hint instead of failing.
  for (const Niveau& n : niveaux) EXPECT_EQ(f->ListeEvenementsSurAccederHint(n.Ligne + 1, "Niveau"), n.Bulle);
  EXPECT_TRUE(f->ListeEvenementsSurForcerHint("Niveau"));
  EXPECT_TRUE(f->ListeEvenementsSurForcerHint("Message"));
  EXPECT_FALSE(f->ListeEvenementsSurForcerHint("Date"));
  // Five events make rows 0 to 4 valid. Just outside on either side, the method returns an empty
  // node, which tests as false.
  EXPECT_FALSE(f->GetNoeudEvenement(5));
  EXPECT_FALSE(f->GetNoeudEvenement(-1));

  // An event whose class this console does not know keeps its recorded message.
  pugi::xml_document d;
  pugi::xml_node e = d.append_child("EVENT");
  e.append_attribute("metainfo") = "TClasseInconnueDuJournal";
  e.append_child("MESSAGE").text().set("message enregistré");
  // The method is static and needs only the node, so this event comes from a document of its own,
  // outside the frame's journal.
  EXPECT_EQ(TFrameJournalDesEvenements::GetMessageEvenement(e), "message enregistré");

  // The list draws its rows with their level pictures without failing.
  f->resize(800, 300);
  f->show();
  QApplication::processEvents();
  const QImage image = f->ListeEvenements()->grab().toImage();
  EXPECT_FALSE(image.isNull());
}

TEST_F(JournalEvenements, EnvoiALAssistanceDuJournalComplet)
{
  // Two journals of different sizes, so that the final count shows which of them went into the
  // attachment.
  auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{3, 2});
  auto f = Ouvrir(source.get());
  source->CategoriesDemandees.clear();
  // Forgets the reads made when the frame opened; what follows counts only those of the support
  // button.
  source->Appels.clear();
  std::string legende, nom, contenu;
  // The observer receives the form as it opens. The zero-delay timer puts off reading the caption
  // and cancelling until the event loop runs again, and giving F as its context drops the call if
  // the form is destroyed first.
  TFicheEnvoiCourrierAssistance::SetObservateurOuverture([&](TFicheEnvoiCourrierAssistance* F) {
    QTimer::singleShot(0, F, [&, F] {
      legende = F->CBPieceJointe(0)->Caption();
      F->BtnAnnuler()->click();
    });
  });
  QTest::mouseClick(f->BtnAssistance(), Qt::LeftButton);
  // The journal is read without waiting, then the form opens.
  EXPECT_TRUE(::attente_qt::AttendreQue([&] { return !legende.empty(); }, 5000));
  // The observer is shared by the class and captures locals of this test by reference, so it must
  // be removed before they go out of scope. The wait above uses EXPECT, not ASSERT, so that this
  // line is reached even after a timeout.
  TFicheEnvoiCourrierAssistance::SetObservateurOuverture(nullptr);
  EXPECT_EQ(legende, "le journal d'évènements");
  EXPECT_EQ(source->Appels, (std::vector<std::int32_t>{0})) << "le journal 0, lu une fois, avant le formulaire";
  // The attachment the form offered, written as the mail would carry it.
  TPieceJointeJournalEvenement piece(source.get());
  TMemoryStream flux;
  ASSERT_TRUE(piece.Ecrire(flux));
  EXPECT_EQ(piece.GetNomFichier(), "JournalEvenements.xml");
  const auto octets = flux.Octets();
  TRef<IDOMDocument> doc = ChargerDocumentDom(std::string(octets.begin(), octets.end()));
  // Three events: the attachment holds journal 0 alone, without the two events of journal 1.
  EXPECT_EQ(SelectionnerNoeuds(doc->Noeud(), "/ROOT/EVENTS/EVENT").size(), 3u);
}

// The relay tab's instanciator: Ctrl and Shift held, and nothing else, ask every category.
TEST_F(JournalEvenements, OngletCtrlMajToutesCategories)
{
  QWidget fenetre;
  fenetre.show();
  QApplication::processEvents();
  // The last argument comes back as Genres() on each frame created, as checked below.
  auto instanciateur = NouveauRef<TInstanciateurJournalDesEvenements>(nullptr, nullptr, nullptr, 256);
  struct Cas
  {
    const char* Nom;
    Qt::KeyboardModifiers Touches;
    bool Toutes;
  } cas[] = {
      {"aucune touche", Qt::NoModifier, false},
      {"Ctrl et Maj", Qt::ShiftModifier | Qt::ControlModifier, true},
      {"Maj seule", Qt::ShiftModifier, false},
      {"Ctrl, Maj et Alt", Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Instancier runs between the press and the release, so it sees the modifiers as held. The key
    // pressed is Control in every case; what varies is the modifier state, and "aucune touche"
    // must count as nothing held.
    QTest::keyPress(&fenetre, Qt::Key_Control, c.Touches);
    // The frame is a child of fenetre but owned by this pointer. It is destroyed at the end of
    // each turn, before the window, and a QWidget leaves its parent when destroyed, so it is not
    // deleted twice.
    std::unique_ptr<TKVSkinFrame> cadre(instanciateur->Instancier(&fenetre));
    // Released before the assertions, because a failing ASSERT leaves the test and would keep the
    // key down; no modifier carries over into the next case.
    QTest::keyRelease(&fenetre, Qt::Key_Control, Qt::NoModifier);
    auto* journal = dynamic_cast<TFrameJournalDesEvenementsAS*>(cadre.get());
    ASSERT_NE(journal, nullptr);
    // An empty list stands for every category, and "HIST" alone is the ordinary request, which
    // also hides the category column.
    EXPECT_EQ(journal->Categories(), c.Toutes ? std::vector<std::string>{} : std::vector<std::string>{"HIST"});
    EXPECT_EQ(journal->ListeEvenements()->ColonneAffichee("Categorie"), c.Toutes);
    EXPECT_EQ(journal->Genres(), 256);
    EXPECT_EQ(journal->Source(), static_cast<ISourceJournalEvenements*>(journal)) << "sa propre source";
    // Without the relay's peer the page stays empty.
    EXPECT_EQ(journal->Document(), nullptr);
    ASSERT_NE(journal->CheckEnvoiAutomatique(), nullptr);
    EXPECT_EQ(journal->CheckEnvoiAutomatique()->Caption(),
              "Envoyer automatiquement les rapports d'erreurs du service à Kovalin");
  }
}

TEST_F(JournalEvenements, FicheModaleLargeurDesColonnes)
{
  auto source = NouveauRef<TSourceEssai>(std::vector<std::int32_t>{5});
  std::unique_ptr<TFicheModaleJournalEvenements> fiche(
      TKVCustomForm::Creer<TFicheModaleJournalEvenements>(static_cast<QWidget*>(nullptr)));
  EXPECT_EQ(fiche->Caption(), "Journal des événements");
  EXPECT_EQ(fiche->BtnFermer()->Caption(), "Fermer");
  // The columns and the events come from this call, so the widths are measured only after it.
  fiche->Preparer(source.get(), {"HIST"}, {}, nullptr, nullptr, nullptr);
  TKVSkinListe& l = *fiche->Journal()->ListeEvenements();
  // The expected width is rebuilt from the list itself: the part taken up outside the columns,
  // plus the width of each column. The form's client area must match it exactly, with neither a
  // cut column nor spare space.
  std::int32_t naturelle = l.Disposition().GetLargeurHorsColonnes();
  for (std::int32_t c = 0; c < l.ColCount(); ++c) naturelle += l.Grille().ColWidth(c);
  EXPECT_EQ(fiche->ClientWidth(), naturelle);
  EXPECT_EQ(fiche->Journal()->NombreEvenements(), 5);
}
}  // namespace journal_evenements_test
