/*
 * Runs a search edit whose scored matches show in a floating list under it, with an optional
 * preview beside the rows. A change of text posts a message; the search it starts scores the
 * source against the normalised text, fills the rows, then opens or closes the list. Mouse and
 * keys change the current row, and closing with validation turns that row into the selection or,
 * when completing words, ends the word with a space. Row numbers index the sorted results, or the
 * source itself in a custom search, so rows and results must stay in the same order.
 */
#include "console/ui/controls/KVSmartSearch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Chaines.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVSmartSearch)

namespace
{
// Gives the rows one fixed height and hands their painting back to the edit, which knows the
// results, the highlights and the drawing event.
class TDelegueRecherche final : public QStyledItemDelegate
{
public:
  explicit TDelegueRecherche(TKVSmartSearch* AEdit, QObject* AParent) : QStyledItemDelegate(AParent), FEdit(AEdit) {}
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    QSize t = QStyledItemDelegate::sizeHint(AOption, AIndex);
    t.setHeight(ScaleToDPI(FEdit->DropDownItemHeight()));
    return t;
  }
  void paint(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    FEdit->DessinerLigne(*APeintre, AOption.rect, AIndex.row(), (AOption.state & QStyle::State_Selected) != 0);
  }

private:
  TKVSmartSearch* FEdit;
};

// The ranges of a mask: the characters marked 1.
std::vector<std::pair<int, int>> Plages(const TypeListe<std::int32_t>& AMasque)
{
  // Each range is half-open: the mask 0 1 1 0 1 gives (1,3) and (4,5). A marked character that
  // starts where the last range ends extends it instead of opening a new one.
  std::vector<std::pair<int, int>> r;
  for (std::int32_t i = 0; i < AMasque.Count; ++i)
    if (AMasque.GetValue(i) != 0)
    {
      if (!r.empty() && r.back().second == i)
        r.back().second = i + 1;
      else
        r.emplace_back(i, i + 1);
    }
  return r;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TKVListBoxForm

TKVListBoxForm::TKVListBoxForm(TKVSmartSearch* AEdit)
    : TKVCustomSkinPanel(AEdit), FEdit(AEdit), FListBox(new TKVListBox(this)), FApercu(new TKVSkinPanel(this))
{
  // A tool window: no task-bar button, never activated, never focused.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  // The keyboard focus has to stay in the edit while the list is open, otherwise typing would stop
  // at the first result.
  setAttribute(Qt::WA_ShowWithoutActivating);
  hide();
  FListBox->SetName("ListBox");
  FListBox->setFocusPolicy(Qt::NoFocus);
  FListBox->setFrameShape(QFrame::NoFrame);
  FListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  FListBox->setUniformItemSizes(true);
  FListBox->setItemDelegate(new TDelegueRecherche(AEdit, FListBox));
  // Mouse events of a list widget arrive at its viewport, so a filter on the list itself would
  // miss them.
  FListBox->viewport()->installEventFilter(this);
  FApercu->SetName("Preview");
  FApercu->SetParentColor(true);
  FApercu->hide();
  // The window stays on top of the others, so it would float over another application if it were
  // not closed when this one loses activation.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AEtat) {
    if (AEtat != Qt::ApplicationActive && isVisible()) FEdit->FermerListe(false);
  });
}

TKVListBoxForm::~TKVListBoxForm() { CommencerDestruction(); }

void TKVListBoxForm::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomSkinPanel::resizeEvent(AEvenement);
  Disposer();
}

// Inside the border: the preview panel on its side, the list in the rest.
void TKVListBoxForm::Disposer()
{
  // One pixel is left free on each side for the border that paintEvent draws.
  QRect reste = rect().adjusted(1, 1, -1, -1);
  if (!FApercu->isHidden())
  {
    const int l = std::min(FLargeurApercu, reste.width());
    QRect panneau = reste;
    if (FApercu->Align() == alRight)
    {
      // QRect::right() is the last pixel inside, hence the + 1: with a right edge at 299 and a
      // width of 100, the panel starts at 200 and the list ends at 199.
      panneau.setLeft(reste.right() + 1 - l);
      reste.setRight(panneau.left() - 1);
    }
    else
    {
      panneau.setWidth(l);
      reste.setLeft(panneau.right() + 1);
    }
    FApercu->setGeometry(panneau);
    if (FControleApercu)
    {
      // The control is a child of the panel, so its rectangle starts at 0,0 and not at the panel's
      // place in the window.
      QRect interieur(QPoint(0, 0), panneau.size());
      if (const TKVControle* c = TKVControle::De(FControleApercu); c && c->AlignWithMargins())
        interieur.adjust(c->Margins().Left, c->Margins().Top, -c->Margins().Right, -c->Margins().Bottom);
      FControleApercu->setGeometry(interieur);
    }
  }
  FListBox->setGeometry(reste);
}

void TKVListBoxForm::SetControleApercu(QWidget* AControle)
{
  if (FControleApercu == AControle) return;
  // The previous control is hidden only while it still belongs to the panel; one that has since
  // been given another parent is left as it is.
  if (FControleApercu && FControleApercu->parentWidget() == FApercu) FControleApercu->hide();
  FControleApercu = AControle;
  if (AControle)
  {
    // The height is noted now because Disposer later stretches the control to the panel;
    // PlacerListe starts from this value each time it sizes the window.
    FHauteurControleApercu = AControle->height();
    AControle->setParent(FApercu);
    AControle->show();
  }
  else
    FApercu->hide();
}

void TKVListBoxForm::SetSuiviSouris(bool AValeur)
{
  FSuiviSouris = AValeur;
  // Without tracking, Qt sends mouse moves only while a button is held, and hovering would not
  // change the row.
  FListBox->viewport()->setMouseTracking(AValeur);
}

// Makes the row current and tells the edit, so that the preview follows. A row out of range or
// already current is ignored, which keeps small mouse moves inside one row from placing the window
// again and again.
void TKVListBoxForm::SurlignerLigne(std::int32_t ALigne)
{
  if (ALigne < 0 || ALigne >= FListBox->count() || ALigne == FListBox->currentRow()) return;
  FListBox->setCurrentRow(ALigne);
  FEdit->PosterMessage(TKVSmartSearch::MSG_LIGNE, ALigne);
}

void TKVListBoxForm::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  if (AMessage == TKVSmartSearch::MSG_SURVOL)
    SurlignerLigne(static_cast<std::int32_t>(AParametre));
  else
    TKVCustomSkinPanel::SurMessage(AMessage, AParametre);
}

void TKVListBoxForm::paintEvent(QPaintEvent* AEvenement)
{
  TKVCustomSkinPanel::paintEvent(AEvenement);
  // The thin border of the drop-down.
  QPainter p(this);
  p.setPen(EnQColor(CouleurTrait()));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TKVListBoxForm::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FListBox->viewport())
  {
    // While this flag is set, the edit's loss of focus does not close the list; otherwise the
    // press could hide it before the release chooses a row.
    if (AEvenement->type() == QEvent::MouseButtonPress) FSourisEnfoncee = true;
    if (AEvenement->type() == QEvent::MouseMove && FSuiviSouris)
    {
      const int ligne = FListBox->indexAt(static_cast<QMouseEvent*>(AEvenement)->position().toPoint()).row();
      if (ligne >= 0) PosterMessage(TKVSmartSearch::MSG_SURVOL, ligne);
    }
    // The choice is made on release, at the row under the pointer then; a release outside the rows
    // chooses nothing. The event is consumed, so the list widget does not handle it as well.
    if (AEvenement->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
    {
      const int ligne = FListBox->indexAt(static_cast<QMouseEvent*>(AEvenement)->position().toPoint()).row();
      if (ligne >= 0)
      {
        FListBox->setCurrentRow(ligne);
        if (FEdit->AutoComplete()) FEdit->PosterMessage(TKVSmartSearch::MSG_LIGNE, ligne);
        FEdit->FermerListe(true);
      }
      FSourisEnfoncee = false;
      return true;
    }
  }
  return TKVCustomSkinPanel::eventFilter(AObjet, AEvenement);
}

// Scores in two passes: the whole phrase first, then the separate words if there is still room.
// Levels of the first pass are above 0 and those of the second below 0, so a phrase match is
// listed before any word match.
void TKVListBoxForm::Rechercher(const QString& ATexte)
{
  const std::int32_t maximum = FEdit->MaxResults();
  auto remplir = [this](const std::vector<std::pair<QString, TObject*>>& ALignes) {
    FListBox->setUpdatesEnabled(false);
    FListBox->clear();
    for (const auto& l : ALignes) FListBox->addItem(l.first);
    FListBox->setUpdatesEnabled(true);
  };
  FMots.clear();
  if (FEdit->SearchDepth() == TKVSmartSearch::sdCustom)
  {
    // A custom search shows the source as it stands. The results are emptied so that ObjetLigne
    // falls back on the source for each row's object.
    FResultats.clear();
    remplir(FSource);
  }
  else
  {
    const QString t = ATexte.trimmed();
    if (t.isEmpty() || t.size() < FEdit->MinSearchLength())
    {
      // Text that has just become empty also resets the preview and the selection, through the -2
      // message; text that is merely too short only closes the list.
      if (t.isEmpty() && FListBox->count() > 0)
      {
        FListBox->clear();
        FResultats.clear();
        FEdit->PosterMessage(TKVSmartSearch::MSG_LIGNE, -2);
      }
      FListBox->clear();
      FEdit->FermerListe(false);
      return;
    }
    // The normalised copies are made once and reused. Only the counts are compared, so a change to
    // the source that keeps its size must also call OublierNormalisee.
    if (FSourceNormalisee.size() != FSource.size())
    {
      FSourceNormalisee.clear();
      for (const auto& s : FSource) FSourceNormalisee.push_back(TKVSmartSearch::Normaliser(s.first));
    }
    const QString cherche = TKVSmartSearch::Normaliser(t);
    // Splitting and joining again reduces runs of spaces to one: "jean   paul" is searched as the
    // phrase "JEAN PAUL".
    FMots = cherche.split(QChar(' '), Qt::SkipEmptyParts);
    const QString phrase = FMots.join(QChar(' '));
    FResultats.clear();
    std::vector<bool> trouve(FSource.size(), false);
    for (std::size_t i = 0; i < FSource.size(); ++i)
    {
      const QString& n = FSourceNormalisee[i];
      TResultInfo r;
      r.FObject = FSource[i].second;
      r.FString = FSource[i].first;
      // One mark per character of the normalised text. Normaliser keeps the length, so the same
      // positions serve for the displayed text.
      std::vector<std::int32_t> masque(static_cast<std::size_t>(n.size()), 0);
      if (n == cherche)
      {
        r.FMatchType = mtPerfect;
        // Typing "paris" gives 100 for a source "PARIS", which is already in normalised form, and
        // 99 for "Paris".
        r.FMatchLevel = FSource[i].first == cherche ? 100 : 99;
        std::fill(masque.begin(), masque.end(), 1);
      }
      else if (const int p = n.indexOf(phrase); p >= 0 && !phrase.isEmpty())
      {
        r.FMatchType = mtMediumPos;
        // The earlier the phrase, the higher the level: 49 at the very start, 44 at index 5. From
        // index 49 the level is no longer positive and the entry is not kept by this pass.
        r.FMatchLevel = 50 - (p + 1);
        std::fill(masque.begin() + p, masque.begin() + p + phrase.size(), 1);
      }
      if (r.FMatchLevel > 0)
      {
        r.FWordMask.Assign(masque);
        FResultats.push_back(std::move(r));
        trouve[i] = true;
      }
    }
    const auto profondeur = FEdit->SearchDepth();
    // The second pass is skipped when phrase matches already fill the list, or when the search
    // depth accepts nothing looser.
    if (static_cast<std::int32_t>(FResultats.size()) < maximum && profondeur != TKVSmartSearch::sdExactContains)
      for (std::size_t i = 0; i < FSource.size(); ++i)
      {
        if (trouve[i]) continue;
        const QString& n = FSourceNormalisee[i];
        std::vector<std::int32_t> masque(static_cast<std::size_t>(n.size()), 0);
        int depuis = 0, somme = 0;
        bool desordre = false, rejete = false;
        for (int k = 0; k < FMots.size() && !rejete; ++k)
        {
          const QString& mot = FMots[k];
          // Words are first looked for in the typed order, each after the end of the one before.
          // Once a word has broken that order, the following ones are looked for anywhere.
          int p = desordre ? -1 : n.indexOf(mot, depuis);
          if (p < 0)
          {
            // The first word was searched from index 0, so its absence is final. The others get a
            // second chance only if the depth does not impose the order.
            if (k == 0 || profondeur == TKVSmartSearch::sdPosDependant)
            {
              rejete = true;
              break;
            }
            // Anywhere, at an occurrence none of whose characters is taken yet.
            p = n.indexOf(mot, 0);
            // Skipping taken characters makes a repeated word need a second occurrence: "an an"
            // does not match "Anne".
            while (p >= 0 && std::any_of(masque.begin() + p, masque.begin() + p + mot.size(), [](std::int32_t M) { return M != 0; }))
              p = n.indexOf(mot, p + 1);
            if (p < 0)
            {
              rejete = true;
              break;
            }
            desordre = true;
          }
          std::fill(masque.begin() + p, masque.begin() + p + mot.size(), 1);
          somme += p + 1;
          depuis = p + static_cast<int>(mot.size());
        }
        if (rejete) continue;
        TResultInfo r;
        r.FObject = FSource[i].second;
        r.FString = FSource[i].first;
        r.FMatchType = mtLow;
        // For "Paul Durand", typing "pa du" finds the words at 1 and 6 counted from 1, so the
        // level is -7. Typing "du pa" has the same sum but breaks the order and gets -57.
        r.FMatchLevel = desordre ? -50 - somme : -somme;
        r.FWordMask.Assign(masque);
        FResultats.push_back(std::move(r));
      }
    // Equal levels are ordered by text, so the list does not depend on the order in which the
    // source was filled, except between identical texts.
    std::stable_sort(FResultats.begin(), FResultats.end(), [](const TResultInfo& A, const TResultInfo& B) {
      if (A.FMatchLevel != B.FMatchLevel) return A.FMatchLevel > B.FMatchLevel;
      return QString::compare(A.FString, B.FString, Qt::CaseSensitive) < 0;
    });
    std::vector<std::pair<QString, TObject*>> lignes;
    // Only the rows are limited; the results keep all the matches. The first rows and the first
    // results still share their indexes, which ObjetLigne and the highlighting need.
    for (std::size_t i = 0; i < FResultats.size() && static_cast<std::int32_t>(i) < maximum; ++i)
      lignes.emplace_back(FResultats[i].FString, FResultats[i].FObject);
    remplir(lignes);
  }
  if (FEdit->AcceptDropDown() && FListBox->count() > 0)
    FEdit->AfficherListe();
  else
    FEdit->FermerListe(false);
}

// ---------------------------------------------------------------------------------------
// TKVSmartSearch

TKVSmartSearch::TKVSmartSearch(QWidget* AParent) : TKVEdit(AParent), FListe(new TKVListBoxForm(this))
{
  // Text set through DefinirTexte is ignored here, so writing the chosen row into the edit does
  // not start another search.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (FEnAffectation) return;
    PosterMessage(MSG_RECHERCHE);
    MettreAJourBoutonRaz();
  });
  MettreAJourBoutonRaz();
}

TKVSmartSearch::~TKVSmartSearch() { CommencerDestruction(); }

// Puts text in upper case without accents, so that the comparison ignores both. The result has
// exactly as many characters as the input; the match masks depend on it.
QString TKVSmartSearch::Normaliser(const QString& ATexte)
{
  QString r;
  r.reserve(ATexte.size());
  for (const QChar c : ATexte)
  {
    // Half of a surrogate pair cannot be converted to UTF-8 alone and would be lost, so it is kept
    // as it is; ASCII needs no more than the plain upper case.
    if (c.isSurrogate() || c.unicode() < 0x80)
    {
      r += c.toUpper();
      continue;
    }
    // Each character stays one character: "ß" keeps its place.
    QString u = QString::fromStdString(MajusculesLocale(QString(c).toStdString()));
    if (u.size() != 1) u = QString(c);
    const QString sans = QString::fromStdString(SupprimerAccents(u.toStdString()));
    // If removing the accent gives several characters, the accented capital is kept to preserve
    // the positions.
    r += sans.size() == 1 ? sans : u;
  }
  return r;
}

void TKVSmartSearch::Vider()
{
  FListe->Source().clear();
  // Refilling the source with the same number of items would otherwise leave the old normalised
  // texts in use, since Rechercher compares only the counts.
  FListe->OublierNormalisee();
}

// The object is held as a plain pointer and handed back with its row, so it must outlive its
// entry. Adding does not refresh an open list; RelancerRecherche does.
void TKVSmartSearch::AjouterElement(const std::string& ATexte, TObject* AObjet)
{
  FListe->Source().emplace_back(QString::fromStdString(ATexte), AObjet);
}

void TKVSmartSearch::RelancerRecherche()
{
  if (!EnEtat(csDesigning)) PosterMessage(MSG_RECHERCHE);
}

bool TKVSmartSearch::ResetVisible() const { return FShowResetButton && (FAlwaysShowButton || !text().isEmpty()); }

void TKVSmartSearch::SetShowResetButton(bool AValeur)
{
  FShowResetButton = AValeur;
  MettreAJourBoutonRaz();
}

void TKVSmartSearch::SetAlwaysShowButton(bool AValeur)
{
  FAlwaysShowButton = AValeur;
  MettreAJourBoutonRaz();
}

void TKVSmartSearch::MettreAJourBoutonRaz()
{
  // The zone is touched only when its state really changes, not at each key typed.
  const std::string glyphe = QString(QChar(GLYPHE_RAZ)).toStdString();
  if (!ResetVisible())
  {
    if (!InfoZoneGlyphs().empty()) RemoveInfoZone();
  }
  else if (InfoZoneGlyphs() != glyphe)
    SetInfoZoneGlyphs(glyphe, clNone);
}

void TKVSmartSearch::DoInfoZoneDown()
{
  TKVEdit::DoInfoZoneDown();
  // This starts no search, so the event below is raised here with an empty text and empty results.
  DefinirTexte(QString());
  FDernierTexte.clear();
  MettreAJourBoutonRaz();
  if (FOnResultats)
  {
    FListe->Resultats().clear();
    FListe->ListBox()->clear();
    FOnResultats(this, "", FListe->Resultats());
  }
}

// setText emits textChanged before it returns, so the flag covers the whole notification. The
// reset button is not updated on this path either: a caller that may empty or fill the text has to
// do it.
void TKVSmartSearch::DefinirTexte(const QString& ATexte)
{
  FEnAffectation = true;
  setText(ATexte);
  FEnAffectation = false;
}

void TKVSmartSearch::Chercher()
{
  const QString texte = text();
  // Going from blank to blank has nothing to search, except when completing words, where the
  // handlers are still called.
  if (FDernierTexte.trimmed().isEmpty() && texte.trimmed().isEmpty() && !FAutoComplete) return;
  const int curseur = cursorPosition();
  FDernierTexte = texte;
  if (FOnTexteModifie) FOnTexteModifie(this, texte.toStdString());
  FListe->Rechercher(texte);
  // The handlers called meanwhile may have replaced the text, so the saved position is limited to
  // its present length.
  setCursorPosition(std::min<int>(curseur, text().size()));
  if (FOnResultats) FOnResultats(this, texte.toStdString(), FListe->Resultats());
}

void TKVSmartSearch::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  switch (AMessage)
  {
    case MSG_RECHERCHE: Chercher(); return;
    case MSG_PERTE_FOCUS:
    {
      // The focus gone to the drop-down itself (its window activated by the mouse) keeps it.
      const QWidget* focus = QApplication::focusWidget();
      const bool dansListe = QApplication::activeWindow() == FListe || (focus && (focus == FListe || FListe->isAncestorOf(focus)));
      if (!dansListe && !FListe->SourisEnfoncee()) FermerListe(false);
    }
      return;
    case MSG_LIGNE: SurLigne(AParametre); return;
    default: TKVEdit::SurMessage(AMessage, AParametre);
  }
}

// Does nothing when the list is already hidden, so one opening is validated at most once. The
// window is hidden before Valider runs, and the selection event therefore finds it closed.
void TKVSmartSearch::FermerListe(bool AValider)
{
  if (FListe->isVisible())
  {
    FListe->hide();
    FListe->Apercu()->hide();
    DonnerFocusSiPossible(this);
    // When completing words no row stays current. Otherwise the row must survive the closing,
    // because ValiderSelection reads it afterwards.
    if (FAutoComplete) FListe->ListBox()->setCurrentRow(-1);
    FListe->SetSourisEnfoncee(false);
    if (AValider) Valider();
  }
}

void TKVSmartSearch::Valider()
{
  if (!FAutoComplete)
  {
    ValiderSelection();
    return;
  }
  FListe->ListBox()->clear();
  if (!text().isEmpty())
  {
    // The space ends the current word so that the next can be typed: "doc" becomes "doc ".
    DefinirTexte(text() + " ");
    setCursorPosition(text().size());
  }
}

void TKVSmartSearch::ValiderSelection()
{
  const int ligne = FListe->ListBox()->currentRow();
  if (ligne < 0)
  {
    // Without a current row the previous selection is forgotten, and the event below still tells
    // the owner.
    FTexteSelectionne.clear();
    FObjetSelectionne = nullptr;
  }
  else
  {
    // Setting the text starts no search, so the row number still designates the same result when
    // its object is read below.
    if (!FAutoComplete) DefinirTexte(FListe->ListBox()->item(ligne)->text());
    FTexteSelectionne = text().toStdString();
    FObjetSelectionne = ObjetLigne(ligne);
  }
  setCursorPosition(text().size());
  deselect();
  MettreAJourBoutonRaz();
  if (FOnSelection) FOnSelection(this);
}

TObject* TKVSmartSearch::ObjetLigne(std::int32_t ALigne) const
{
  if (ALigne < 0) return nullptr;
  const auto i = static_cast<std::size_t>(ALigne);
  const auto& resultats = FListe->Resultats();
  // Results come first; the source answers only for rows beyond them, as in a custom search, where
  // there are no results.
  if (i < resultats.size()) return resultats[i].FObject;
  return i < FListe->Source().size() ? FListe->Source()[i].second : nullptr;
}

void TKVSmartSearch::SurLigne(std::intptr_t ALigne)
{
  if (ALigne >= 0)
  {
    // The preview follows the row; a closed drop-down stays closed.
    if (FListe->isVisible()) PlacerListe();
  }
  else if (ALigne == -2)
  {
    // -2 means that the text was emptied: the preview is told that there is no row, then Valider
    // drops the selection. Other negative values do nothing.
    if (FOnApercu && FListe->ControleApercu())
    {
      std::int32_t hauteur = FListe->HauteurControleApercu();
      FOnApercu(this, "", nullptr, FListe->ControleApercu(), hauteur);
    }
    Valider();
  }
}

void TKVSmartSearch::AfficherListe()
{
  TKVListBox* liste = FListe->ListBox();
  FListe->Apercu()->hide();
  FListe->SetSuiviSouris(!toolTip().isEmpty() || FListe->ControleApercu() != nullptr);
  // The row equal to the text, else the first; none while completing words.
  if (FAutoComplete)
    liste->setCurrentRow(-1);
  else
  {
    const auto trouves = liste->findItems(text(), Qt::MatchExactly);
    // Falling back on the first row lets Enter take the best match at once.
    liste->setCurrentRow(trouves.isEmpty() ? 0 : liste->row(trouves.first()));
  }
  PlacerListe();
}

// Sizes the window to its rows and preview, places it against the edit and shows it. It runs again
// at each change of row, because the preview's height may differ from one row to the next.
void TKVSmartSearch::PlacerListe()
{
  TKVListBox* liste = FListe->ListBox();
  const int lignes = liste->count();
  const QPoint origine = mapToGlobal(QPoint(0, 0));
  int haut = origine.y() + height() - 1;
  int gauche = origine.x() - 2;
  int hauteur = lignes * ScaleToDPI(FDropDownItemHeight) + ScaleToDPI(2);
  int largeur = width();
  if (FAutosizeListWidth)
  {
    const QFontMetrics mesure(liste->font());
    for (int i = 0; i < lignes; ++i) largeur = std::max(largeur, mesure.horizontalAdvance(liste->item(i)->text()) + 2 * ScaleToDPI(2));
    // A custom search is not cut to the maximum, so its list may have more rows and need room for
    // a scroll bar.
    if (lignes > FMaxResults) largeur += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  }
  if (QWidget* controle = FListe->ControleApercu())
  {
    TKVSkinPanel* panneau = FListe->Apercu();
    const int ligne = liste->currentRow();
    const std::string texte = ligne >= 0 ? liste->item(ligne)->text().toStdString() : std::string();
    std::int32_t hauteurApercu = FListe->HauteurControleApercu();
    // The event fills the preview for the current row, or gets an empty text and a null object
    // when there is none. Margins are added only afterwards.
    if (FOnApercu) FOnApercu(this, texte, ObjetLigne(ligne), controle, hauteurApercu);
    hauteurApercu += ScaleToDPI(2);
    int largeurPanneau = controle->width();
    if (const TKVControle* c = TKVControle::De(controle); c && c->AlignWithMargins())
    {
      hauteurApercu += c->Margins().Top + c->Margins().Bottom;
      largeurPanneau += c->Margins().Left + c->Margins().Right;
    }
    FListe->SetLargeurApercu(largeurPanneau);
    panneau->show();
    // A preview on the left pushes the window's edge outwards, so that the list itself stays under
    // the edit.
    if (panneau->Align() != alRight) gauche -= largeurPanneau + 1;
    largeur += largeurPanneau;
    hauteur = std::max(hauteur, hauteurApercu);
  }
  QScreen* ecran = QGuiApplication::screenAt(origine);
  // screenAt gives null for a point outside every screen, for instance when the edit is partly
  // dragged off.
  if (!ecran) ecran = screen();
  const QRect moniteur = ecran ? ecran->geometry() : QRect(0, 0, 800, 600);
  const int dessous = moniteur.bottom() + 1 - haut, dessus = origine.y() - moniteur.top();
  hauteur = std::min(hauteur, std::max(dessus, dessous));
  // On a screen 1080 high, an edit at 900 that is 24 high leaves 157 below and 900 above: a list
  // of 300 goes above, from 600 to 900. The height was limited to the larger space, so a list too
  // tall for below fits above.
  if (hauteur > dessous) haut = origine.y() - hauteur;
  if (gauche + largeur > moniteur.right() + 1) gauche = moniteur.right() + 1 - largeur;
  const QRect cible(gauche, haut, largeur, hauteur);
  if (FListe->geometry() != cible) FListe->setGeometry(cible);
  // A resize event comes only when the size changes; the preview may have been shown or moved to
  // the other side at the same size.
  FListe->Disposer();
  FListe->show();
}

void TKVSmartSearch::DeplacerLigne(std::int32_t ADelta)
{
  TKVListBox* liste = FListe->ListBox();
  const int n = liste->count();
  if (n == 0) return;
  // Moves stop at the ends: from row 5 of 8, a page of 10 goes to row 7. With no current row (-1),
  // one step down reaches row 0.
  FListe->SurlignerLigne(std::clamp(liste->currentRow() + ADelta, 0, n - 1));
}

void TKVSmartSearch::keyPressEvent(QKeyEvent* AEvent)
{
  const bool visible = FListe->isVisible();
  switch (AEvent->key())
  {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is consumed even when the list is closed, so it reaches neither the base edit nor
      // the parent window.
      AEvent->accept();
      if (visible) FermerListe(true);
      return;
    case Qt::Key_Escape:
      // With the list closed, Escape goes on to the base class and keeps its usual effect.
      if (!visible) break;
      AEvent->accept();
      setCursorPosition(text().size());
      FermerListe(false);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      AEvent->accept();
      if (visible) DeplacerLigne(AEvent->key() == Qt::Key_PageUp ? -FMaxResults : FMaxResults);
      return;
    case Qt::Key_Up:
      AEvent->accept();
      if (visible)
      {
        // Going up from the first row, or from none, closes the list without choosing.
        if (FListe->ListBox()->currentRow() <= 0)
          FermerListe(false);
        else
          DeplacerLigne(-1);
      }
      return;
    case Qt::Key_Down:
      if (!FAcceptDropDown) break;
      AEvent->accept();
      if (visible)
        DeplacerLigne(1);
      else if (FListe->ListBox()->count() > 0)
        AfficherListe();
      return;
    default: break;
  }
  TKVEdit::keyPressEvent(AEvent);
}

void TKVSmartSearch::focusOutEvent(QFocusEvent* AEvent)
{
  TKVEdit::focusOutEvent(AEvent);
  // Closing is decided in the message handler, which can then see whether the focus went to the
  // list or a mouse press on it is under way.
  PosterMessage(MSG_PERTE_FOCUS);
}

void TKVSmartSearch::DessinerLigne(QPainter& APeintre, const QRect& ARect, std::int32_t ALigne, bool ASelectionnee)
{
  TKVListBox* liste = FListe->ListBox();
  const TColor couleurFond = ASelectionnee ? CouleurSelection() : CouleurFondMessage();
  const TColor couleurEncre = ASelectionnee ? CouleurTexteSelection() : CouleurTexte(true);
  const QColor fond = EnQColor(couleurFond);
  const QColor encre = EnQColor(couleurEncre);
  const QString texte = liste->item(ALigne)->text();
  // The row is drawn on its own canvas, the rectangle at its origin, then copied.
  const qreal ratio = APeintre.device() ? APeintre.device()->devicePixelRatioF() : 1.0;
  // The buffer is sized in physical pixels to stay sharp: a 200 x 20 row at a ratio of 1.5 takes
  // 300 x 30. All drawing below still uses logical coordinates.
  QImage tampon((QSizeF(ARect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  tampon.setDevicePixelRatio(ratio);
  const QRect r(QPoint(0, 0), ARect.size());
  const TRect rect(0, 0, r.width(), r.height());
  {
    // The canvas lives only inside this block, so it has finished painting on the buffer before
    // the buffer is copied to the list.
    TCanvas canvas(&tampon);
    canvas.Brush().Color = couleurFond;
    canvas.Font().SetColor(couleurEncre);
    canvas.Peintre().fillRect(r, fond);
    TGraphic* image = nullptr;
    TypeInfoChar pictogramme;
    bool parDefaut = true;
    // The handler can supply an image or a pictogram for the default drawing, or clear the last
    // argument and draw the whole row itself. The background is already filled.
    if (FOnDessinerElement)
      FOnDessinerElement(this, canvas, ALigne, texte.toStdString(), ObjetLigne(ALigne), rect,
                         ASelectionnee ? static_cast<TOwnerDrawState>(odSelected | odFocused) : TOwnerDrawState(0), image,
                         pictogramme, parDefaut);
    if (parDefaut)
    {
      int x = ScaleToDPI(2);
      // An image or a pictogram in a square as high as the row, the text after it.
      const TRect carre(x, 0, x + r.height(), r.height());
      if (image && !image->Empty())
      {
        DrawGraphicInRect(canvas, carre, image, 2, 2);
        x += r.height() + ScaleToDPI(2);
      }
      else if (pictogramme.Initialized())
      {
        DrawVantorFontChar(canvas, carre, pictogramme, 2, 2, clNone);
        x += r.height() + ScaleToDPI(2);
      }
      DessinerTexteLigne(canvas.Peintre(), r, x, texte, ALigne, ASelectionnee, fond, encre);
    }
  }
  APeintre.drawImage(ARect.topLeft(), tampon);
}

void TKVSmartSearch::DessinerTexteLigne(QPainter& APeintre, const QRect& ARect, int AX, const QString& ATexte,
                                        std::int32_t ALigne, bool ASelectionnee, const QColor& AFond, const QColor& AEncre)
{
  TKVListBox* liste = FListe->ListBox();
  APeintre.save();
  APeintre.setFont(liste->font());
  const QFontMetrics mesure(liste->font());
  const QString& texte = ATexte;
  const int x = AX;
  const QColor& fond = AFond;
  const QColor& encre = AEncre;
  const int y = ARect.top() + (ARect.height() - mesure.height()) / 2;
  QRegion surlignee;
  if (FHighLightWords && !ASelectionnee)
  {
    std::vector<std::pair<int, int>> plages;
    const auto& resultats = FListe->Resultats();
    if (static_cast<std::size_t>(ALigne) < resultats.size())
      plages = Plages(resultats[ALigne].FWordMask);
    else
    {
      const QString n = Normaliser(texte);
      // Resuming one character further also finds overlapping occurrences; overlapping ranges do
      // no harm, since a character is only tested for being in one of them.
      for (const QString& mot : FListe->MotsNormalises())
        for (int p = n.indexOf(mot); p >= 0 && !mot.isEmpty(); p = n.indexOf(mot, p + 1)) plages.emplace_back(p, p + mot.size());
    }
    // Each character's cell, light blue where it matched.
    int cx = x;
    for (int i = 0; i < texte.size(); ++i)
    {
      // The width is the difference between two prefixes, not that of the character alone, so
      // kerning is counted and the cells line up with the text drawn in one piece.
      const int l = mesure.horizontalAdvance(texte.mid(0, i + 1)) - mesure.horizontalAdvance(texte.left(i));
      const bool marque = std::any_of(plages.begin(), plages.end(), [i](const auto& P) { return i >= P.first && i < P.second; });
      APeintre.fillRect(QRect(cx, y, l, mesure.height()), marque ? QColor(0xAD, 0xD8, 0xE6) : fond);
      if (marque) surlignee += QRect(cx, y, l, mesure.height());
      cx += l;
    }
  }
  // On the light blue, the dark mode's white text would not read: those letters in black.
  const QRegion reste = QRegion(ARect) - surlignee;
  // In dark mode the same text is drawn twice at the same place, each time clipped to its own
  // region, so the two colours meet exactly at the cell edges.
  APeintre.setClipRegion(EstModeSombre() ? reste : QRegion(ARect));
  APeintre.setPen(encre);
  APeintre.drawText(QPoint(x, y + mesure.ascent()), texte);
  if (EstModeSombre() && !surlignee.isEmpty())
  {
    APeintre.setClipRegion(surlignee);
    APeintre.setPen(Qt::black);
    APeintre.drawText(QPoint(x, y + mesure.ascent()), texte);
  }
  APeintre.restore();
}
