/*
 * Shows an event journal as a paged grid read from an ISourceJournalEvenements, inside a frame
 * that can stand in another screen, a dialog box or a modal form. A load is a chain of callbacks:
 * Recharger starts Charger, which reads the page's first journal, then ChargerSuivant merges
 * further journals until the page is full or the source has no more, and FinirChargement hands the
 * result to AfficherPage. FChargement marks the load in progress, and late answers are recognised
 * by comparing against it. FDebutsPages holds the journal index at which each known page starts
 * and is filled in as pages are read. The cells and hints are worked out on demand from the XML
 * nodes of the merged document.
 */
#include "console/servers/FrameJournalDesEvenements.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <pugixml.hpp>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/TableElargissementsColonnes.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/FSSerialisationXml.h"
#include "framework/application/I_EvenementJournal.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Dates.h"
#include "framework/core/I_Attente.h"
#include "framework/core/JournalException.h"
#include "framework/core/ParametresRegionaux.h"
#include "framework/core/Progression.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

KV_CLASSE_IMPL(TInfoColonneListeEvenements)
KV_CLASSE_IMPL(TFrameJournalDesEvenements)
KV_CLASSE_IMPL(TFicheModaleJournalEvenements)

// Named: the library's sources are compiled several to a unit.
namespace frame_journal_evenements
{
// Indexed by TypeColListeEvenements, so the order must follow that enumeration. These are the
// internal names by which columns are hidden, widened and matched in the hint handlers; the titles
// on screen come from resources in DessinerCelluleTitre.
constexpr const char* cNomsColonnes[] = {"Date", "Niveau", "Categorie", "Message"};
constexpr const char* cCheminEvenements = "/ROOT/EVENTS/EVENT";
constexpr const char* cCheminJournalSuivant = "/ROOT/JOURNALSUIVANT[text()=\"true\"]";
constexpr char16_t cPictoPrecedent = 59862;
constexpr char16_t cPictoSuivant = 59861;

std::int32_t CompterEvenements(IDOMDocument* ADocument)
{
  // A null document counts as zero events, which ChargerSuivant relies on when a source answers
  // with neither a document nor an error.
  return ADocument ? static_cast<std::int32_t>(SelectionnerNoeuds(ADocument->Noeud(), cCheminEvenements).size()) : 0;
}

bool AJournalSuivant(IDOMDocument* ADocument)
{
  // Only an element whose text is exactly "true" matches; a missing element, any other text or a
  // null document all mean that the chain of journals stops here.
  return ADocument && NoeudExiste(ADocument->Noeud(), cCheminJournalSuivant);
}

// The date in the user's short date format, then the time with seconds.
std::string DateHeureSysteme(TDateTime ADate)
{
  const TSystemTime t = MillisecondesVersSystemTime(DateTimeVersMillisecondesUtc(ADate, true));
  const auto p = ParametresRegionaux();
  std::string r;
  // The format is read as runs of one repeated character, with the run's length choosing the
  // padding. For 5 March 2024, "dd/MM/yyyy" gives 05/03/2024 and "d/M/yy" gives 5/3/24.
  const std::string& f = p->FormatDateCourte;
  for (std::size_t i = 0; i < f.size();)
  {
    const char c = f[i];
    std::size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    char champ[16];
    // Setting bit 0x20 folds a letter to lower case, so "M" and "m" both mean the month here.
    // Characters that are not day, month or year letters fall to the default case and are copied
    // as they stand, as many times as they occur.
    switch (c | 0x20)
    {
    case 'd':
      std::snprintf(champ, sizeof(champ), n >= 2 ? "%02u" : "%u", t.Jour);
      r += champ;
      break;
    case 'm':
      std::snprintf(champ, sizeof(champ), n >= 2 ? "%02u" : "%u", t.Mois);
      r += champ;
      break;
    case 'y':
      std::snprintf(champ, sizeof(champ), n <= 2 ? "%02u" : "%04u", n <= 2 ? t.Annee % 100u : t.Annee);
      r += champ;
      break;
    default:
      r.append(n, c);
    }
    i += n;
  }
  char heure[32];
  std::snprintf(heure, sizeof(heure), " %02u%c%02u%c%02u", t.Heure, p->SeparateurHeure, t.Minute, p->SeparateurHeure,
                t.Seconde);
  return r + heure;
}

// Changes a to z only, so the bytes of accented UTF-8 letters pass through untouched. It serves
// the case-blind search for an HTML doctype in the hints.
std::string Majuscules(std::string ATexte)
{
  for (char& c : ATexte)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return ATexte;
}

// A message's first line is for people; the lines after it (identifiers, routes, an
// exception's detail) show in its hint.
std::string PremiereLigne(std::string ATexte)
{
  // Stopping at either character means that a CR LF pair leaves no stray CR at the end of the
  // text.
  const std::size_t fin = ATexte.find_first_of("\r\n");
  if (fin != std::string::npos) ATexte.resize(fin);
  return ATexte;
}

// An unknown or missing status gives no image, and DessinerCellule then leaves the cell blank.
TGraphic* ImageNiveau(const std::string& AStatut)
{
  if (AStatut == "0") return GetImageFromCache("EvenementInformation");
  if (AStatut == "1") return GetImageFromCache("EvenementAvertissement");
  if (AStatut == "2") return GetImageFromCache("EvenementErreur");
  return nullptr;
}
}  // namespace frame_journal_evenements
using namespace frame_journal_evenements;

// ---------------------------------------------------------------------------

TInfoColonneListeEvenements& TInfoColonneListeEvenements::CreateCol(TFrameJournalDesEvenements* AFrame,
                                                                     TKVSkinListe& AListe,
                                                                     TypeColListeEvenements AColonne,
                                                                     std::int32_t ALargeur)
{
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColonneListeEvenements>(
      AListe, nullptr, cNomsColonnes[AColonne], ALargeur, "");
  // The back pointer must be set for anything to be drawn: both drawing methods do nothing while
  // FFrame is null.
  c.FFrame = AFrame;
  c.FColonne = AColonne;
  return c;
}

void TInfoColonneListeEvenements::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect,
                                                  TListORBDrawState)
{
  if (FFrame && Grille()) FFrame->DessinerCellule(*this, ARow - Grille()->FixedRows(), ARect);
}

void TInfoColonneListeEvenements::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect,
                                                       TListORBDrawState)
{
  if (FFrame) FFrame->DessinerCelluleTitre(*this, ARect);
}

// ---------------------------------------------------------------------------

TFrameJournalDesEvenements::TFrameJournalDesEvenements(QWidget* AOwner) : TFrameJournalDesEvenements(AOwner, true) {}

// With AConstruire false, the extra controls, the first layout and the first load are left to a
// later call to Construire. C++ does not reach a derived class's overrides from a base
// constructor, so a class that adds controls has to be built before that call.
TFrameJournalDesEvenements::TFrameJournalDesEvenements(QWidget* AOwner, bool AConstruire)
    : TKVSkinFrame(AOwner), FTableElargissements(std::make_unique<TTableElargissementsColonnes>())
{
  SetName("FrameJournalDesEvenements");
  FListeEvenements = new TKVSkinListe(this);
  FListeEvenements->SetName("ListeEvenements");
  // What a screen reader calls it (its object name otherwise).
  FListeEvenements->setAccessibleName(QString::fromStdString(LoadResString(FrameJournalDesEvenements_RS_NomListe)));
  // Its message column takes the width the others leave: nothing ever to scroll sideways.
  // And a journal's reader has no use for the row and selection counts at its bottom left.
  FListeEvenements->SetScrollBars(ssVertical);
  FListeEvenements->LibelleExtraction()->SetVisible(false);
  FListeEvenements->LibelleSelection()->SetVisible(false);
  FPanelBoutons = new TKVSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  FBtnAssistance = new TKVFlatBoutonImage(FPanelBoutons);
  FBtnAssistance->SetName("BtnAssistance");
  FPanelNavigation = new TKVSkinPanel(FPanelBoutons);
  FPanelNavigation->SetName("PanelNavigation");
  FBtnPrecedent = new TKVFlatBoutonImage(FPanelNavigation);
  FBtnPrecedent->SetName("BtnPrecedent");
  FLabelIndex = new TKVLabel(FPanelNavigation);
  FLabelIndex->SetName("LabelIndex");
  FLabelIndex->setAlignment(Qt::AlignCenter);
  // Placed by the frame between the arrows: a new number must not shrink it to its text.
  FLabelIndex->SetAutoSizeLabel(false);
  FBtnSuivant = new TKVFlatBoutonImage(FPanelNavigation);
  FBtnSuivant->SetName("BtnSuivant");
  FBtnRafraichir = new TKVButton(FPanelBoutons);
  FBtnRafraichir->SetName("BtnRafraichir");

  FBtnRafraichir->SetCaption(LoadResString(FrameJournalDesEvenements_RS_Rafraichir));
  FBtnPrecedent->SetHint(LoadResString(FrameJournalDesEvenements_RS_Precedents));
  FBtnSuivant->SetHint(LoadResString(FrameJournalDesEvenements_RS_Suivants));
  FBtnAssistance->SetHint(LoadResString(FrameJournalDesEvenements_RS_Assistance));
  FBtnPrecedent->SetPicto(cPictoPrecedent, clNone);
  FBtnSuivant->SetPicto(cPictoSuivant, clNone);
  FBtnAssistance->SetButtonStates(bs1Etat);
  FBtnAssistance->SetImageRessource("EnvoyerJournalSav");

  FBtnPrecedent->SetOnClick([this](TObject*) { BtnPrecedentClick(); });
  FBtnSuivant->SetOnClick([this](TObject*) { BtnSuivantClick(); });
  FBtnAssistance->SetOnClick([this](TObject*) { BtnAssistanceClick(); });
  connect(FBtnRafraichir, &QPushButton::clicked, this, [this] { BtnRafraichirClick(); });

  FListeEvenements->SetSurForcerHint(
      [this](TObject*, std::int32_t, const std::string& ANomCol) { return ListeEvenementsSurForcerHint(ANomCol); });
  FListeEvenements->SetSurAccederHint([this](TObject*, std::int32_t, std::int32_t ALigne, const std::string& ANomCol,
                                             std::int32_t&) { return ListeEvenementsSurAccederHint(ALigne, ANomCol); });

  // The columns come before Construire, whose layout already widens the message column.
  CreerColonnes();
  resize(ScaleToDPI(720), ScaleToDPI(400));
  if (AConstruire) Construire();
}

TFrameJournalDesEvenements::~TFrameJournalDesEvenements() = default;

void TFrameJournalDesEvenements::Construire()
{
  // The extra controls must exist before the layout, which stacks those aligned to the top and
  // gives the list what remains. While there is no source, the load that follows just shows an
  // empty page.
  CreerControlesSupplementaires();
  KVSkinFrameResize();
  Recharger(false);
}

void TFrameJournalDesEvenements::CreerColonnes()
{
  TKVSkinListe& l = *FListeEvenements;
  l.ViderColonnes();
  l.SetFixedCols(0);
  l.SetFixedRows(1);
  TInfoColonneListeEvenements::CreateCol(this, l, colDate, 120);
  TInfoColonneListeEvenements::CreateCol(this, l, colNiveau, 30);
  TInfoColonneListeEvenements::CreateCol(this, l, colCategorie, 60);
  TInfoColonneListeEvenements::CreateCol(this, l, colMessage, 500);
  l.MettreAJourColonnes();
  FTableElargissements->Clear();
  // The message column alone is registered for widening, so the spare width computed at each
  // layout and each page goes to it.
  FTableElargissements->DefinirElargissement(cNomsColonnes[colMessage], 1, 0);
}

// Stores what the frame needs to read and to send its journal, then loads at once; the answer may
// come after this method has returned.
void TFrameJournalDesEvenements::Initialiser(ISourceJournalEvenements* ASource,
                                             const std::vector<std::string>& ACategories,
                                             const std::vector<TypeChampDescripteur>& ADescripteur,
                                             IInformationApplication* AInformationApplication,
                                             IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  FSource = ASource;
  FCategories = ACategories;
  FDescripteur = ADescripteur;
  FInformationApplication = AInformationApplication;
  FSessions = ASessions;
  FAttente = AAttente;
  // With a single category every row would repeat the same text. An empty list, which
  // BtnAssistanceClick uses to ask for all categories, keeps the column.
  if (FCategories.size() == 1) FListeEvenements->SetColonneVisible(cNomsColonnes[colCategorie], false);
  Recharger(false);
}

void TFrameJournalDesEvenements::SuivreEtat(TEtatServeurAdministre* AEtat, TypeSujetServeur ASujet)
{
  // Created on the first call; later calls change nothing. Once it exists, Charger no longer
  // creates a wait window of its own.
  if (!FOccupation) FOccupation = new TOccupationEcran(this, AEtat, {ASujet});
}

// Keeps the current page and the known page starts, unlike BtnRafraichirClick, which goes back to
// the first page.
void TFrameJournalDesEvenements::Actualiser() { Recharger(true); }

void TFrameJournalDesEvenements::Recharger(bool ADiscret)
{
  // One load at a time; a refresh asked meanwhile loads again once it is done.
  if (FChargement)
  {
    // However many requests arrive during a load, they lead to one more load. Charger reads
    // FPageCourante when it starts, so a page change clicked meanwhile is served by that second
    // load.
    FRecharger = true;
    return;
  }
  Charger(ADiscret);
}

// A page being loaded: the journals read one after the other, each merged as it comes.
struct TFrameJournalDesEvenements::TChargement
{
  // Null when the frame has an FOccupation, hence the test in FinirChargement.
  TRef<IProgression> Patience;
  // A copy taken at the start, because the arrows can move FPageCourante while answers are
  // awaited; the page starts found must be stored against the page really being read.
  std::size_t Courante = 0;
  // Index of the journal last asked for: 0 is the current journal, and higher numbers go back to
  // older ones.
  std::int32_t Indice = 0;
  // The first journal's document, into which the events of the following ones are copied.
  TRef<IDOMDocument> Document;
  // Events gathered so far, weighed against NOMBRE_MAX_EVENEMENTS_PAGE before another journal is
  // added.
  std::int32_t Nombre = 0;
};

void TFrameJournalDesEvenements::Charger(bool ADiscret)
{
  // No load is started without a source: the previous document is dropped and the page is emptied.
  if (!FSource)
  {
    FDocument = nullptr;
    AfficherPage();
    return;
  }
  // Must be set before the source is called, since the continuation compares itself with it even
  // if the answer comes at once.
  FChargement = std::make_shared<TChargement>();
  if (!FOccupation)
  {
    FChargement->Patience = AfficherPatience(TKVPatienceOptions{KVPOInfinie}, std::string());
    // The periodic refresh shows it only once it lasts: an answer in time shows nothing.
    if (!ADiscret)
      FChargement->Patience->Afficher();
    else
      QTimer::singleShot(DELAI_PATIENCE_DISCRETE_MS, this, [this, c = std::weak_ptr<TChargement>(FChargement)] {
        // The timer holds a weak pointer, so it does not keep a finished load alive, and it shows
        // the window only if that same load is still the current one.
        if (auto chargement = c.lock(); chargement && chargement == FChargement) chargement->Patience->Afficher();
      });
  }
  FChargement->Courante = static_cast<std::size_t>(FPageCourante);
  FChargement->Indice = FDebutsPages[FChargement->Courante];
  QPointer<TFrameJournalDesEvenements> moi(this);
  auto suite = [moi, chargement = FChargement](TRef<IDOMDocument> ADocument, std::exception_ptr AErreur) {
    // Drops an answer that arrives after the frame has been destroyed or after its load has ended.
    if (!moi || moi->FChargement != chargement) return;
    if (AErreur || !ADocument)
    {
      moi->FinirChargement(nullptr, AErreur);
      return;
    }
    // The first journal is taken whole, even if it alone exceeds the page's limit; the limit is
    // tested from the second one on.
    chargement->Document = ADocument;
    chargement->Nombre = CompterEvenements(ADocument.get());
    moi->ChargerSuivant(ADocument.get());
  };
  // A non-empty descriptor asks for an extraction instead, and then neither the categories nor the
  // page's start index are passed to this first read.
  if (FDescripteur.empty())
    FSource->LireDocumentJournal(FCategories, FChargement->Indice, std::move(suite));
  else
    FSource->LireDocumentExtraction(FDescripteur, std::move(suite));
}

// One step of the chain: reads the journal after ADernier, merges it or closes the page, then
// calls itself from the callback. ADernier has to be the journal just read and not the merged
// document, which still carries the first journal's flag about a next one.
void TFrameJournalDesEvenements::ChargerSuivant(IDOMDocument* ADernier)
{
  // A local owner, because FinirChargement clears FChargement while the load's fields may still be
  // needed.
  std::shared_ptr<TChargement> c = FChargement;
  if (!AJournalSuivant(ADernier))
  {
    // Nothing follows, so this is the last page: any later starts remembered from an earlier read
    // are forgotten, which disables the next arrow.
    FDebutsPages.resize(c->Courante + 1);
    FinirChargement(c->Document, nullptr);
    return;
  }
  ++c->Indice;
  QPointer<TFrameJournalDesEvenements> moi(this);
  FSource->LireDocumentJournal(FCategories, c->Indice, [moi, c](TRef<IDOMDocument> ADocument, std::exception_ptr AErreur) {
    if (!moi || moi->FChargement != c) return;
    if (AErreur)
    {
      // A failure while merging drops the page too.
      moi->FinirChargement(nullptr, AErreur);
      return;
    }
    try
    {
      const std::int32_t enAttente = CompterEvenements(ADocument.get());
      // A boundary found earlier is kept when the page is read again, whatever the counts have
      // become, so that going back and forth cuts the pages at the same journals.
      const bool suivanteConnue = moi->FDebutsPages.size() > c->Courante + 1;
      // An empty journal adds nothing to the page: it never closes it, or the older
      // journals behind it could not be reached.
      const bool pleine = !suivanteConnue && enAttente > 0 && c->Nombre + enAttente > NOMBRE_MAX_EVENEMENTS_PAGE;
      // Suppose a limit of 100 and journals of 60, 30 and 50 events. The first two make 90 and are
      // merged; the third would make 140, so the page closes and index 2 becomes the start of the
      // next page. That third document is thrown away here and read again when its page is opened.
      if (pleine || (suivanteConnue && c->Indice >= moi->FDebutsPages[c->Courante + 1]))
      {
        if (enAttente > 0)
        {
          // Resizing to Courante + 2 also forgets the starts beyond the next page; they are found
          // again as those pages are read.
          moi->FDebutsPages.resize(c->Courante + 2);
          moi->FDebutsPages[c->Courante + 1] = c->Indice;
        }
        else
          moi->FDebutsPages.resize(c->Courante + 1);
        moi->FinirChargement(c->Document, nullptr);
        return;
      }
      // The older journal's EVENTS block goes in front of what is there, so document order runs
      // from the oldest journal to the newest. GetNoeudEvenement counts on this order, and
      // cCheminEvenements picks the events out of all the blocks.
      IDOMNode racine = SelectionnerNoeud(c->Document->Noeud(), "/ROOT");
      if (enAttente > 0)
        racine.insert_copy_before(SelectionnerNoeud(ADocument->Noeud(), "/ROOT/EVENTS"), racine.first_child());
      c->Nombre += enAttente;
      // Passes on the journal just merged. A null one ends the chain there, and what has been
      // gathered so far is shown.
      moi->ChargerSuivant(ADocument.get());
    }
    catch (...)
    {
      // An exception raised while counting, merging or asking for the next journal ends the load
      // like a failed read, instead of escaping into the source that made the call.
      moi->FinirChargement(nullptr, std::current_exception());
    }
  });
}

// Every started load ends here, with a document, an error or neither. A null document without an
// error gives an empty page and logs nothing.
void TFrameJournalDesEvenements::FinirChargement(TRef<IDOMDocument> ADocument, std::exception_ptr AErreur)
{
  bool interrompu = false;
  if (AErreur)
  {
    // A source that fails leaves the page empty; the list says it has nothing to show.
    try
    {
      // Rethrown so that the type can be sorted: an interrupted wait is not logged, while other
      // failures are.
      std::rethrow_exception(AErreur);
    }
    catch (const EInterruptionAttenteReponse&)
    {
      interrompu = true;
    }
    catch (const std::exception& e)
    {
      JournaliserException(e, "Lecture d'un journal d'évènements");
    }
    catch (...)
    {
      JournaliserExceptionCourante("Lecture d'un journal d'évènements");
    }
  }
  // The wait window goes whatever happened.
  if (FChargement && FChargement->Patience) FChargement->Patience->Masquer();
  // Cleared before the page is shown and before any new load: from here on, answers to the old
  // load are ignored and Recharger may start another.
  FChargement = nullptr;
  // Interrupted: the page shown stays, and no refresh asked meanwhile calls again.
  if (interrompu)
  {
    FRecharger = false;
    return;
  }
  // FEvenements still holds nodes of the previous document at this point, so AfficherPage must
  // follow straight away to rebuild it.
  FDocument = ADocument;
  AfficherPage();
  // The flag is reset before Charger runs, because a source that answers at once would come back
  // through this method.
  if (std::exchange(FRecharger, false)) Charger(true);
}

void TFrameJournalDesEvenements::AfficherPage()
{
  // These are pugixml handles that do not own their nodes: they are valid only as long as
  // FDocument keeps its tree, so the list is rebuilt with each document shown.
  FEvenements.clear();
  TKVSkinListe& l = *FListeEvenements;
  if (FDocument)
  {
    for (const pugi::xpath_node& x : SelectionnerNoeuds(FDocument->Noeud(), cCheminEvenements))
      FEvenements.push_back(x.node());
    FLabelIndex->SetCaption(std::to_string(FPageCourante + 1));
    FBtnPrecedent->SetEnabled(FPageCourante > 0);
    // The next page can be opened only if its start is known. On page 0, one entry in FDebutsPages
    // disables the arrow (1 < 1 is false) and two enable it.
    FBtnSuivant->SetEnabled(static_cast<std::size_t>(FPageCourante) + 1 < FDebutsPages.size());
  }
  else
  {
    FLabelIndex->SetCaption(std::string());
    FBtnPrecedent->SetEnabled(false);
    FBtnSuivant->SetEnabled(false);
  }
  // The title row is part of the count: 25 events under one fixed row make 26 rows.
  l.SetRowCount(l.FixedRows() + static_cast<std::int32_t>(FEvenements.size()));
  l.Grille().ReinitialiserPosition();
  // The free area is for a missing source or document; a journal that was read but holds no events
  // does not bring it up.
  l.GetZoneLibre().SetVisible(!FSource || !FDocument);
  // The rows may have brought the vertical bar: the message column gives way to it.
  if (l.width() > 0) FTableElargissements->Elargir(l.Grille(), l.width() - l.Disposition().GetLargeurTotale());
  l.Invalidate();
}

IDOMNode TFrameJournalDesEvenements::GetNoeudEvenement(std::int32_t ALigne) const
{
  const std::int32_t n = static_cast<std::int32_t>(FEvenements.size());
  if (ALigne < 0 || ALigne >= n) return IDOMNode();
  return FEvenements[static_cast<std::size_t>(n - 1 - ALigne)];
}

// Prefers the text of the rebuilt event object and falls back on the recorded MESSAGE element when
// the object lacks the interface or cannot be rebuilt. It runs each time a message cell is drawn,
// so added work here slows down painting.
std::string TFrameJournalDesEvenements::GetMessageEvenement(IDOMNode AEvenement)
{
  try
  {
    if (TRef<IEvenementJournal> e = Supports<IEvenementJournal>(TFSSerialisationXml::DeserialiserDepuisXml(AEvenement)))
      return e->GetTexte();
  }
  catch (const std::exception&)
  {
    // An event object this console cannot rebuild: its recorded message stands.
  }
  return AEvenement.child("MESSAGE").text().as_string();
}

std::string TFrameJournalDesEvenements::TexteCellule(TypeColListeEvenements AColonne, std::int32_t ALigne) const
{
  const IDOMNode e = GetNoeudEvenement(ALigne);
  if (!e) return {};
  switch (AColonne)
  {
  case colDate:
  {
    const std::string date = e.child("DATE").text().as_string();
    // A missing date leaves the cell empty, whereas one that is present but does not convert shows
    // the incorrect date text.
    if (date.empty()) return {};
    TDateTime d;
    try
    {
      if (Iso8601EnDateHeure(date, d)) return DateHeureSysteme(d);
    }
    catch (const std::exception&)
    {
      // A date the calendar cannot hold (before 1601) converts no better than a malformed one.
    }
    return LoadResString(FrameJournalDesEvenements_RS_DateIncorrecte);
  }
  case colCategorie:
    // An event may carry several CATEGORIE elements; the last one is shown.
    return SelectionnerNoeud(e, "CATEGORIE[last()]").text().as_string();
  case colMessage:
    return PremiereLigne(GetMessageEvenement(e));
  default:
    return {};
  }
}

void TFrameJournalDesEvenements::DessinerCellule(TInfoColonneListeEvenements& AColonne, std::int32_t ARow,
                                                 const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  if (!g) return;
  TCanvas& canvas = g->GetCanvasCourant();
  if (AColonne.Colonne() == colNiveau)
  {
    const IDOMNode e = GetNoeudEvenement(ARow);
    if (!e) return;
    // The image is centred by halving the space left: a 16 pixel image in a 30 pixel cell starts 7
    // pixels in.
    if (TGraphic* image = ImageNiveau(e.child("STATUT").text().as_string()))
      canvas.Draw(ARect.Left + (ARect.Width() - image->Width()) / 2, ARect.Top + (ARect.Height() - image->Height()) / 2,
                  *image);
    return;
  }
  const std::string texte = TexteCellule(AColonne.Colonne(), ARow);
  if (texte.empty()) return;
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.Brush().Style = bsClear;
  // DT_NOPREFIX keeps an ampersand in a message as written, and DT_END_ELLIPSIS marks a text cut
  // by the column's edge.
  canvas.DrawText(texte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TFrameJournalDesEvenements::DessinerCelluleTitre(TInfoColonneListeEvenements& AColonne, const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  if (!g) return;
  // Same order as cNomsColonnes, since both are indexed by the column's enumeration value; a new
  // column needs an entry in each.
  const TResourceString* titres[] = {&FrameJournalDesEvenements_RS_TitreDate, &FrameJournalDesEvenements_RS_TitreNiveau,
                                     &FrameJournalDesEvenements_RS_TitreCategorie,
                                     &FrameJournalDesEvenements_RS_TitreMessage};
  TCanvas& canvas = g->GetCanvasCourant();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.Brush().Style = bsClear;
  canvas.DrawText(LoadResString(*titres[AColonne.Colonne()]), r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

bool TFrameJournalDesEvenements::ListeEvenementsSurForcerHint(const std::string& ANomCol) const
{
  // These two columns do not show everything in the cell: the level is just an image, and the
  // message is reduced to its first line.
  return ANomCol == cNomsColonnes[colNiveau] || ANomCol == cNomsColonnes[colMessage];
}

std::string TFrameJournalDesEvenements::ListeEvenementsSurAccederHint(std::int32_t ALigne, const std::string& ANomCol)
{
  const IDOMNode e = GetNoeudEvenement(ALigne - 1);
  if (!e) return {};
  if (ANomCol == cNomsColonnes[colMessage])
  {
    const std::string message = GetMessageEvenement(e);
    // A message holding an HTML doctype, in upper or lower case, is wrapped so that the hint
    // renders it; any other is given whole as plain text.
    if (Majuscules(message).find("<!DOCTYPE HTML") != std::string::npos) return MakeKovalinHtml(message, 700);
    return message;
  }
  if (ANomCol == cNomsColonnes[colNiveau])
  {
    const std::string statut = e.child("STATUT").text().as_string();
    if (statut == "0") return LoadResString(FrameJournalDesEvenements_RS_Information);
    if (statut == "1") return LoadResString(FrameJournalDesEvenements_RS_Avertissement);
    if (statut == "2") return LoadResString(FrameJournalDesEvenements_RS_Erreur);
  }
  return {};
}

void TFrameJournalDesEvenements::BtnPrecedentClick()
{
  // On the first page the number stays put and the click simply reloads it.
  if (FPageCourante > 0) --FPageCourante;
  Recharger(false);
}

void TFrameJournalDesEvenements::BtnSuivantClick()
{
  // Moves on only when the next start is known, because Charger uses the page number as an index
  // into FDebutsPages.
  if (static_cast<std::size_t>(FPageCourante) + 1 < FDebutsPages.size()) ++FPageCourante;
  Recharger(false);
}

void TFrameJournalDesEvenements::BtnRafraichirClick()
{
  // Forgets all the page boundaries and keeps a single page starting at journal 0, so the cuts are
  // worked out again from the counts now in the journals.
  FDebutsPages.assign(1, 0);
  FPageCourante = 0;
  Recharger(false);
}

void TFrameJournalDesEvenements::BtnAssistanceClick()
{
  // The whole current journal, every category, read before the mail opens: a journal that
  // cannot be read is left out of it.
  QPointer<TFrameJournalDesEvenements> moi(this);
  // The error is deliberately not looked at: the mail opens in any case, with whatever document
  // came back.
  auto lancer = [moi](TRef<IDOMDocument> ADocument, std::exception_ptr) {
    if (!moi) return;
    std::vector<TRef<IPieceJointeCourrierAssistance>> pieces;
    pieces.emplace_back(NouveauRef<TPieceJointeJournalEvenement>(ADocument));
    TCourrierAssistanceUtile::Lancer(moi->FInformationApplication.get(), moi->FSessions.get(), moi->FAttente.get(),
                                     std::string(), std::string(), pieces);
  };
  // Without a source the continuation is called directly, so the mail can still be written. The
  // empty list and index 0 ask for all categories of the current journal, not for the page on
  // screen.
  if (FSource)
    FSource->LireDocumentJournal({}, 0, std::move(lancer));
  else
    lancer(nullptr, nullptr);
}

void TFrameJournalDesEvenements::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  KVSkinFrameResize();
}

void TFrameJournalDesEvenements::KVSkinFrameResize()
{
  const std::int32_t m = ScaleToDPI(4);
  const std::int32_t hBoutons = ScaleToDPI(34);
  const std::int32_t cote = ScaleToDPI(24);
  const std::int32_t largeur = width();
  // Controls a derived frame aligned to the top (its check box) take their place first.
  std::int32_t haut = 0;
  // Goes through the children in Qt's order and stacks those aligned to the top. The test on
  // isHidden, rather than on visibility, lets the layout work before the frame itself has been
  // shown.
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
      if (TKVControle* c = TKVControle::De(w); c && c->Align() == alTop)
      {
        const TMargins& mg = c->Margins();
        const std::int32_t h = std::max(w->sizeHint().height(), w->height());
        w->setGeometry(mg.Left, haut + mg.Top, std::max(0, largeur - mg.Left - mg.Right), h);
        haut += mg.Top + h + mg.Bottom;
      }
  // The button bar sits at the bottom but does not climb over the top controls. At 100% scale with
  // a height of 400 and 25 taken at the top, the bar starts at 366 and the list runs from 25 for
  // 341 pixels.
  FPanelBoutons->setGeometry(0, std::max(haut, height() - hBoutons), largeur, hBoutons);
  FListeEvenements->setGeometry(0, haut, largeur, std::max(0, height() - hBoutons - haut));

  const std::int32_t yb = (hBoutons - cote) / 2;
  FBtnAssistance->setGeometry(m, yb, cote, cote);
  const std::int32_t lRafraichir = std::max(ScaleToDPI(80), FBtnRafraichir->sizeHint().width());
  const std::int32_t hRafraichir = std::min(hBoutons - 2, ScaleToDPI(25));
  FBtnRafraichir->setGeometry(largeur - m - lRafraichir, (hBoutons - hRafraichir) / 2, lRafraichir, hRafraichir);
  const std::int32_t lIndex = ScaleToDPI(40);
  // Two arrows of 24 and an index of 40 make 88 pixels at 100% scale; in a frame 720 wide the
  // panel starts at 316.
  const std::int32_t lNavigation = 2 * cote + lIndex;
  FPanelNavigation->setGeometry((largeur - lNavigation) / 2, yb, lNavigation, cote);
  FBtnPrecedent->setGeometry(0, 0, cote, cote);
  FLabelIndex->setGeometry(cote, 0, lIndex, cote);
  FBtnSuivant->setGeometry(cote + lIndex, 0, cote, cote);

  TKVSkinListe& l = *FListeEvenements;
  // Needed after each resize: the difference between the list's width and its total layout width
  // goes to the message column. A list with no width yet is skipped.
  if (l.width() > 0) FTableElargissements->Elargir(l.Grille(), l.width() - l.Disposition().GetLargeurTotale());
}

void TFrameJournalDesEvenements::AfficherDansBoiteDeDialogue(const std::string& ACaption,
                                                             ISourceJournalEvenements* ASource,
                                                             const std::vector<std::string>& ACategories,
                                                             const std::vector<TypeChampDescripteur>& ADescripteur,
                                                             IInformationApplication* AInformationApplication,
                                                             IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  auto cadre = std::make_unique<TFrameJournalDesEvenements>();
  // The load starts before the box is shown and may finish while it is open. The frame is
  // destroyed when this method ends, and an answer that comes later finds its QPointer empty.
  cadre->Initialiser(ASource, ACategories, ADescripteur, AInformationApplication, ASessions, AAttente);
  cadre->SetAlign(alClient);
  std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
      GetFichePremierPlan(), TKVBDBoutons{KVBFermer}, ACaption, cadre.get()));
  boite->SetTailleContenu(cadre->width(), cadre->height());
  boite->SetResizeable(true);
  boite->ShowModal();
}

// ---------------------------------------------------------------------------

TFicheModaleJournalEvenements::TFicheModaleJournalEvenements(QWidget* AOwner)
    : TKVSkinForm(AOwner, "Journal des évènements", 1)
{
  SetName("FicheModaleJournalEvenements");
  SetResizeable(true);
  FPanel1 = new TKVSkinPanel(this);
  FPanel1->SetName("Panel1");
  FPanelBoutons = new TKVSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  FBtnFermer = new TKVButton(FPanelBoutons);
  FBtnFermer->SetName("BtnFermer");
  FBtnFermer->SetCaption(LoadResString(FicheModaleJournalEvenements_RS_Fermer));
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Comes last because it places the button panel and the close button created just above.
  FormCreate();
}

void TFicheModaleJournalEvenements::FormCreate()
{
  SetCaption(LoadResString(FicheModaleJournalEvenements_RS_Caption));
  FJournal = new TFrameJournalDesEvenements(this);
  FJournal->SetAlign(alClient);
  FPanelBoutons->SetAlign(alBottom);
  FPanelBoutons->resize(FPanelBoutons->width(), ScaleToDPI(36));
  FJournal->show();
  const std::int32_t l = std::max(ScaleToDPI(80), FBtnFermer->sizeHint().width());
  FBtnFermer->setGeometry(0, ScaleToDPI(5), l, ScaleToDPI(25));
  // Anchoring to the right keeps the button's distance from the edge when the form is resized;
  // Preparer sets that distance once the width is known.
  FBtnFermer->SetAnchors(akTop | akRight);
  FPanel1->hide();
}

void TFicheModaleJournalEvenements::Preparer(ISourceJournalEvenements* ASource,
                                             const std::vector<std::string>& ACategories,
                                             const std::vector<TypeChampDescripteur>& ADescripteur,
                                             IInformationApplication* AInformationApplication,
                                             IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  // Comes before the measuring below, since it may hide the category column.
  FJournal->Initialiser(ASource, ACategories, ADescripteur, AInformationApplication, ASessions, AAttente);
  TKVSkinListe& l = *FJournal->ListeEvenements();
  // The form is made as wide as its columns plus what the list needs around them, so that the
  // message column opens at its own width.
  std::int32_t naturelle = l.Disposition().GetLargeurHorsColonnes();
  for (std::int32_t c = 0; c < l.ColCount(); ++c) naturelle += l.Grille().ColWidth(c);
  SetClientWidth(naturelle);
  // Leaves 8 scaled pixels on the right: at 100% scale, an 80 pixel button in a client width of
  // 720 goes to 632.
  FBtnFermer->move(ClientWidth() - FBtnFermer->width() - ScaleToDPI(8), FBtnFermer->y());
}

std::int32_t TFicheModaleJournalEvenements::Afficher(ISourceJournalEvenements* ASource,
                                                     const std::vector<std::string>& ACategories,
                                                     const std::vector<TypeChampDescripteur>& ADescripteur,
                                                     IInformationApplication* AInformationApplication,
                                                     IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  Preparer(ASource, ACategories, ADescripteur, AInformationApplication, ASessions, AAttente);
  // The close button gives mrCancel as the result.
  return ShowModal();
}
