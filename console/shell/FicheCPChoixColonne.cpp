/*
 * Lets the user choose which columns a list shows, in what order, and how many of them are
 * grouping levels. Initialiser loads the descriptors, gives each name a number and fills a
 * two-sided transfer control, with hidden columns on the origin side and shown ones on the
 * destination side. The control asks the rule methods before a move, and a change in its lists
 * recalculates the grouping columns and then notifies a decorator that follows the choice.
 * Visibility is read from the control and order from FOrdreColonnes; the results combine the two.
 * The dynamic variant adds level combos that bring columns in or take them out while the form is
 * open.
 */
#include "console/shell/FicheCPChoixColonne.h"

#include <QSignalBlocker>

#include <algorithm>
#include <set>

#include "console/html/KVHTMLViewer.h"
#include "console/lists/composites/KVSkinTransfert.h"
#include "console/lists/grid/InfoColChoixColonne.h"
#include "console/lists/grid/KVPeintureCellules.h"
#include "console/shell/UtilitaireCP_Affichage.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"

KV_CLASSE_IMPL(TFicheCPChoixColonne)
KV_CLASSE_IMPL(TFicheCPChoixColonneDynamique)
KV_CLASSE_IMPL(TInstanciateurFicheCPColonne)

namespace
{
// Strings here hold UTF-8. The length is passed along, so the text is not cut at an embedded zero
// byte.
QString EnQString(const std::string& ATexte)
{
  return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size()));
}

// Case-insensitive in the user's locale, as the hidden list shows them.
bool AvantParLibelle(const std::string& A, const std::string& B)
{
  return QString::localeAwareCompare(EnQString(A).toLower(), EnQString(B).toLower()) < 0;
}

bool Contient(const std::vector<std::string>& AListe, const std::string& ANom)
{
  return std::find(AListe.begin(), AListe.end(), ANom) != AListe.end();
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation.

TFicheCPChoixColonne::TFicheCPChoixColonne(QObject* AProprietaire)
  : TKVSkinForm(AProprietaire, LoadResString(FicheCPChoixColonne_RS_Titre), 1)
{
  // The constructor builds the footer and the grouping box only. The transfer control comes later,
  // from ConstruireAffichage, so FTransfert is null until Initialiser runs and the methods called
  // earlier must test it.
  SetResizeable(true);
  SetPosition(poOwnerFormCenter);
  resize(560, 480);

  FPanelPiedDePage = new TKVSkinPanel(this);
  FPanelPiedDePage->setObjectName("PanelPiedDePage");
  FPanelPiedDePage->SetCaption("");
  FPanelPiedDePage->resize(560, 36);
  FPanelPiedDePage->SetAlign(alBottom);
  // All the footer buttons share the right alignment and the same margins; AvantAffichage gives
  // their order.
  auto bouton = [this](const char* ANom, const std::string& ACaption) {
    auto* b = new TKVButton(FPanelPiedDePage);
    b->setObjectName(ANom);
    b->SetCaption(ACaption);
    b->SetMargins(TMargins{4, 6, 4, 6});
    b->SetAlignWithMargins(true);
    b->SetAlign(alRight);
    return b;
  };
  FBtnFermer = bouton("BtnFermer", LoadResString(FicheCPChoixColonne_RS_Valider));
  FBtnAnnuler = bouton("BtnAnnuler", LoadResString(FicheCPChoixColonne_RS_Annuler));
  FBtnLargeursParDefaut = bouton("BtnLargeursParDefaut", LoadResString(FicheCPChoixColonne_RS_LargeursParDefaut));
  // Stays hidden until SetActionLargeursParDefaut supplies something for it to do.
  FBtnLargeursParDefaut->hide();
  FBtnFicheAide = new TKVFlatBoutonImage(FPanelPiedDePage);
  FBtnFicheAide->setObjectName("BtnFicheAide");
  FBtnFicheAide->resize(24, 24);
  FBtnFicheAide->SetMargins(TMargins{4, 6, 4, 6});
  FBtnFicheAide->SetAlignWithMargins(true);
  FBtnFicheAide->SetAlign(alRight);
  FBtnFermer->setDefault(true);
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  FGBDefinitionCumul = new TKVGroupBox(this);
  FGBDefinitionCumul->setObjectName("GB_DefinitionCumul");
  FGBDefinitionCumul->SetCaption(LoadResString(FicheCPChoixColonne_RS_DefinitionCumuls));
  FGBDefinitionCumul->SetAlignWithMargins(true);
  FGBDefinitionCumul->SetAlign(alTop);
  FPanelDefinitionCumuls = new TKVGridPanel(FGBDefinitionCumul);
  FPanelDefinitionCumuls->setObjectName("PanelDefinitionCumuls");
  FPanelDefinitionCumuls->ColumnCollection() = {{ssAbsolute, 200}, {ssPercent, 100}};
  // The two rows, 20 and 24, add up to the 44 pixels the panel starts with;
  // AjusterDefinitionCumuls later replaces that height with the measured one.
  FPanelDefinitionCumuls->RowCollection() = {{ssAbsolute, 20}, {ssAbsolute, 24}};
  FPanelDefinitionCumuls->resize(540, 44);
  FPanelDefinitionCumuls->SetAlign(alTop);
  FHTMLViewerDefinitionCumuls = new TKVHTMLViewer(FPanelDefinitionCumuls);
  FHTMLViewerDefinitionCumuls->setObjectName("HTMLViewerDefinitionCumuls");
  // One line or two, never scrolled: measured at the width it draws in.
  FHTMLViewerDefinitionCumuls->SetRemoveScroll(true);
  FHTMLViewerDefinitionCumuls->SetParentColor(true);
  FLabelNombreCumuls = new TKVLabel(FPanelDefinitionCumuls);
  FLabelNombreCumuls->setObjectName("LabelNombreCumuls");
  FLabelNombreCumuls->SetCaption(LoadResString(FicheCPChoixColonne_RS_NombreCumuls));
  FLabelNombreCumuls->adjustSize();
  FCBNombresCumuls = new TKVComboBox(FPanelDefinitionCumuls);
  FCBNombresCumuls->setObjectName("CBNombresCumuls");
  FCBNombresCumuls->resize(60, 22);
  FPanelDefinitionCumuls->AjouterControle(FHTMLViewerDefinitionCumuls, 0, 0, 2, 1);
  // The row is as high as the combo, which sits free just right of the label.
  FLabelNombreCumuls->setMinimumHeight(FCBNombresCumuls->height());
  FPanelDefinitionCumuls->AjouterControle(FLabelNombreCumuls, 0, 1);
  // Turns a combo index into a number of levels: index 2 means 2 when the list starts at zero, 3
  // when it starts at one. EntreeCombo does the reverse, and the two must change together.
  connect(FCBNombresCumuls, &QComboBox::currentIndexChanged, this,
          [this](int AIndex) { ChangerNbCumuls(AIndex + (FAvecNiveauZero ? 0 : 1)); });

  // The picture goes in as markup so that it flows with the sentence. Only the caption is escaped;
  // escaping the whole string would print the image tag as text.
  const std::string sigma =
      GraphicToHtmlImg(TPeintureCellules::ImageDuCache("Sigma"), 0, TRect{}, std::string_view(), std::string_view());
  FHTMLViewerDefinitionCumuls->SetHTML(sigma + " " + HtmlEscape(LoadResString(FicheCPChoixColonne_RS_ExplicationCumuls)));
  AjusterDefinitionCumuls();
}

// Fits the explanation to its text: the width is imposed, the height is measured, then the grid
// panel and the group box follow. The order matters, as each step reads the size left by the one
// before.
void TFicheCPChoixColonne::AjusterDefinitionCumuls()
{
  const std::int32_t largeur = std::max(100, FPanelDefinitionCumuls->width());
  FHTMLViewerDefinitionCumuls->resize(largeur, std::max(16, FHTMLViewerDefinitionCumuls->height()));
  // Laid out at the width the viewer really draws in (inside its frame).
  const QMargins cadre = FHTMLViewerDefinitionCumuls->contentsMargins();
  TRect r{0, 0, largeur, 0};
  const TRect document = FHTMLViewerDefinitionCumuls->CalcDocumentRect(r, largeur - cadre.left() - cadre.right());
  FHTMLViewerDefinitionCumuls->resize(largeur,
                                      std::max<std::int32_t>(16, document.Height() + cadre.top() + cadre.bottom()));
  FHTMLViewerDefinitionCumuls->Relayout(0);
  AjusterGridPanel(FPanelDefinitionCumuls);
  // The box's own frame and title take its height minus that of its contents, and this is added to
  // the grid. A box 60 high with 44 of contents has 16 of frame, so a grid of 64 gives a box of
  // 80.
  FGBDefinitionCumul->resize(FGBDefinitionCumul->width(),
                             FPanelDefinitionCumuls->height() + FGBDefinitionCumul->height() -
                                 FGBDefinitionCumul->contentsRect().height());
}

// The text wraps differently at another width, so its height is measured again. A change of height
// alone leaves the widths equal and costs no new measurement.
void TFicheCPChoixColonne::DoPostResize()
{
  TKVSkinForm::DoPostResize();
  if (FPanelDefinitionCumuls && FHTMLViewerDefinitionCumuls->width() != FPanelDefinitionCumuls->width())
    AjusterDefinitionCumuls();
}

TFicheCPChoixColonne::~TFicheCPChoixColonne() = default;

// The form's life follows this count: the _Release that brings it to zero deletes the form, so a
// plain pointer must not be used after the last reference is gone.
std::int32_t TFicheCPChoixColonne::_AddRef() { return ++FReferences; }

std::int32_t TFicheCPChoixColonne::_Release()
{
  // Kept in a local because FReferences no longer exists once the form is deleted.
  const std::int32_t n = --FReferences;
  if (n == 0) delete this;
  return n;
}

void TFicheCPChoixColonne::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  OrdonnerControlesAlignes({FBtnFermer, FBtnAnnuler, FBtnLargeursParDefaut, static_cast<QWidget*>(FBtnFicheAide)});
}

TKVSkinTransfert* TFicheCPChoixColonne::EdtSelectionColonnes() const
{
  return FTransfert ? FTransfert->GetControle() : nullptr;
}

// ---------------------------------------------------------------------------
// Filling.

void TFicheCPChoixColonne::Initialiser(const std::vector<TypeDescriptifColonne>& ADescriptifs,
                                       std::int32_t ANbNiveauxProposes, const std::string& ACaption,
                                       bool AAvecNiveauZero, std::int32_t ANbCumuls, std::int32_t ANbCumulsMax,
                                       bool AAvecImages)
{
  // These fields are set before ConstruireAffichage runs, which reads them through the grouping
  // calculation and the combo.
  FAvecNiveauZero = AAvecNiveauZero;
  FNbCumuls = ANbCumuls;
  FNbCumulsMax = ANbCumulsMax;
  if (FNbCumulsMax != 0)
  {
    // With no zero entry in the combo, a request for no level becomes one level.
    if (FNbCumuls == 0 && !FAvecNiveauZero) FNbCumuls = 1;
    // A proposed count outside 1 to 8 counts as 8. The entries also stop at FNbCumulsMax: 0
    // proposed, a maximum of 3 and no zero level give the entries 1, 2 and 3.
    const std::int32_t borne = ANbNiveauxProposes >= 1 && ANbNiveauxProposes <= 8 ? ANbNiveauxProposes : 8;
    // Filling the combo changes its index, which would otherwise call ChangerNbCumuls before the
    // lists are built.
    const QSignalBlocker bloque(FCBNombresCumuls);
    FCBNombresCumuls->clear();
    for (std::int32_t i = FAvecNiveauZero ? 0 : 1; i <= borne && i < 9 && i <= FNbCumulsMax; ++i)
      FCBNombresCumuls->addItem(QString::number(i));
    FCBNombresCumuls->setCurrentIndex(EntreeCombo(FNbCumuls));
    const TMargins m = FLabelNombreCumuls->Margins();
    FLabelNombreCumuls->adjustSize();
    FCBNombresCumuls->move(FLabelNombreCumuls->geometry().right() + 1 + m.Left, FLabelNombreCumuls->y());
    FCBNombresCumuls->raise();
  }
  else
  {
    // A maximum of zero means the list has no grouping at all: the box disappears and the number
    // of levels is forced to 0.
    FGBDefinitionCumul->hide();
    FNbCumuls = 0;
  }
  ChargerDescriptifs(ADescriptifs);
  FAvecImages = AAvecImages;
  // The position in FNoms, counted from 1, is the number that stands for a column in the transfer
  // control. The sort must therefore be finished before ConstruireAffichage, and later names may
  // only be added at the end, or the numbers already given would point to other columns.
  FNoms.clear();
  for (const auto& [nom, d] : FDescriptifs) FNoms.push_back(nom);
  std::stable_sort(FNoms.begin(), FNoms.end(), [this](const std::string& A, const std::string& B) {
    return AvantParLibelle(FDescriptifs.at(A).LibelleLong, FDescriptifs.at(B).LibelleLong);
  });
  ConstruireAffichage();
  NotifierChangement();
  if (NbCumulsPossible(FNbCumuls))
  {
    CalculerColonnesCumulees();
    FTransfert->Rafraichir();
  }
  SetCaption(ACaption);
  SetAide(FOrdreFixe ? cAideFichePersoListeSaufOrdre : cAideFichePersonnaliserLaListe, FBtnFicheAide);
}

// Appends to FOrdreColonnes without emptying it; Vider does that, so loading the same names again
// without it would put them twice in the order. Super-columns are looked up in FSurcolonnes, hence
// SetSurcolonnes has to come before Initialiser.
void TFicheCPChoixColonne::ChargerDescriptifs(const std::vector<TypeDescriptifColonne>& ADescriptifs)
{
  std::set<std::int32_t> surcolonnes;
  for (const TypeDescriptifColonne& d : ADescriptifs)
  {
    // A name is the key everywhere, and an empty one is what the lookups return for "no column".
    if (d.Nom.empty()) continue;
    // A sub-column is not listed itself: its super-column takes one place in the order, where the
    // first of its sub-columns stood. Sub-columns 4 and 4 around a plain column X give the order
    // super-column 4, X.
    if (FAvecSurcolonnes && d.IndexSurcolonne > 0)
    {
      auto i = FSurcolonnes.find(d.IndexSurcolonne);
      if (i == FSurcolonnes.end())
      {
        TypeDescriptifColonne s = TypeDescriptifColonne::CreateSurcol(d.LibelleCourt, d);
        s.EstAutogen = true;
        FOrdreColonnes.push_back(s.Nom);
        FSurcolonnes[d.IndexSurcolonne] = std::move(s);
      }
      else if (i->second.EstAutogen)
      {
        // Joining a sub-column renames a built super-column: its place in the order
        // follows, or the super-column would drop out of the lists and the results.
        const std::string ancien = i->second.Nom;
        i->second.AjouterSouscolonne(d);
        std::replace(FOrdreColonnes.begin(), FOrdreColonnes.end(), ancien, i->second.Nom);
      }
      else if (!Contient(FOrdreColonnes, i->second.Nom))
        FOrdreColonnes.push_back(i->second.Nom);
      surcolonnes.insert(d.IndexSurcolonne);
    }
    else
    {
      FOrdreColonnes.push_back(d.Nom);
      FDescriptifs[d.Nom] = d;
    }
  }
  // Copied only once all sub-columns have joined, since joining changes both the name and the
  // contents of a built super-column. A copy taken earlier would sit under an outdated key.
  for (const std::int32_t n : surcolonnes)
  {
    const TypeDescriptifColonne& s = FSurcolonnes.at(n);
    FDescriptifs[s.Nom] = s;
  }
  // Without the test for an empty set, all_of would answer true and a form with no columns would
  // count as having a fixed order.
  FOrdreFixe = !FDescriptifs.empty() &&
               std::all_of(FDescriptifs.begin(), FDescriptifs.end(), [](const auto& P) { return P.second.Fixe; });
}

// Creates the transfer control on the first call, empties it, then connects the rules and places
// each column on its side. Everything connected here speaks in item numbers, which NomElement
// turns back into names.
void TFicheCPChoixColonne::ConstruireAffichage()
{
  if (!FTransfert)
  {
    auto* t = new TKVSkinTransfert(this);
    t->setObjectName("EdtSelectionColonnes");
    FTransfert = t;
  }
  TKVSkinTransfert* t = FTransfert->GetControle();
  FTransfert->Vider();
  auto colonne = [this](TypeListeSelection AZone, const char* ANom, const std::string& ATitre, std::int32_t ALargeur) {
    return TInfoColonneChoixColonne::CreateChxCol(this, AZone, ANom, ATitre, ALargeur);
  };
  for (const bool destination : {true, false})
  {
    const TypeListeSelection zone = destination ? Destination : Origine;
    const std::string titre = LoadResString(destination ? FicheCPChoixColonne_RS_ColonnesAffichees
                                                        : FicheCPChoixColonne_RS_ColonnesCachees);
    // With pictures, the 50 and 130 pixel columns together make the 180 of the single column, so
    // both layouts are equally wide.
    if (FAvecImages)
    {
      FTransfert->AjouterColonne(destination, colonne(zone, "1", titre, 50));
      FTransfert->AjouterColonne(destination, colonne(zone, "2", titre, 130));
    }
    else
      FTransfert->AjouterColonne(destination, colonne(zone, "2", titre, 180));
  }
  // The picture column and the names under one title.
  if (FAvecImages) FTransfert->FusionnerTitres();
  t->SetMargins(TMargins{6, 6, 6, 6});
  t->SetAlignWithMargins(true);
  t->SetAlign(alClient);
  setTabOrder(FGBDefinitionCumul, t);
  FTransfert->SetLibellesBoutonsTout(LoadResString(FicheCPChoixColonne_RS_Toutes),
                                     LoadResString(FicheCPChoixColonne_RS_Aucune));

  // The grouping columns are recalculated first because that can lower FNbCumuls, which the
  // notification passes on to the decorator.
  FTransfert->SetOnListeChange([this](TObject*) {
    CalculerColonnesCumulees();
    NotifierChangement();
  });
  FTransfert->SetSurRequetePassage([this](TObject*, std::uint32_t AElement, TypeRequete ARequete) {
    return PassageAutorise(NomElement(AElement), ARequete);
  });
  FTransfert->SetSurRequeteTransfert([](TObject*, std::uint32_t, std::uint32_t) { return true; });
  FTransfert->SetOnAcceptMove(
      [this](TObject*, std::int32_t AAncienne, std::int32_t ANouvelle) { return DeplacementAutorise(AAncienne, ANouvelle); });
  FTransfert->SetSurInfoDragDestination(
      [this](TObject*, std::int32_t, std::int32_t ALigne) { return TexteLigne(true, ALigne); });
  FTransfert->SetSurInfoDragOrigine([this](TObject*, std::int32_t, std::int32_t ALigne) { return TexteLigne(false, ALigne); });
  // Brings the descriptors back in line with the control after a transfer. The state is read from
  // the destination list, so the same code serves both directions.
  auto marquer = [this](const std::vector<std::uint32_t>& AElements) {
    for (const std::uint32_t e : AElements)
    {
      const std::string nom = NomElement(e);
      if (auto i = FDescriptifs.find(nom); i != FDescriptifs.end()) i->second.Visible = EstAffichee(nom);
    }
  };
  FTransfert->SetSurPassageVersOrigine([marquer](TObject*, const std::vector<std::uint32_t>& AElements) { marquer(AElements); });
  FTransfert->SetSurPassageVersDestination([this, marquer](TObject*, const std::vector<std::uint32_t>& AElements) {
    marquer(AElements);
    // A column brought back takes its place in the column order.
    FTransfert->TrierDestination([this](std::uint32_t A, std::uint32_t B) {
      const auto pa = std::find(FOrdreColonnes.begin(), FOrdreColonnes.end(), NomElement(A));
      const auto pb = std::find(FOrdreColonnes.begin(), FOrdreColonnes.end(), NomElement(B));
      return pa < pb ? -1 : (pa == pb ? 0 : 1);
    });
  });
  // The arrows ask for a move of one row, -1 up and +1 down.
  FTransfert->SetSurAutoriserBoutonHaut([this](TObject*) { return AutoriserFleche(-1); });
  FTransfert->SetSurAutoriserBoutonBas([this](TObject*) { return AutoriserFleche(1); });
  FTransfert->SetOnMoveItem([this](TObject*, std::uint32_t A, std::uint32_t B) { Reordonner(A, B); });

  for (const std::string& nom : FOrdreColonnes)
  {
    const TypeDescriptifColonne* d = Descriptif(nom);
    if (!d) continue;
    const std::uint32_t e = Element(nom);
    // A column fixed on the right goes to the shown side even when its descriptor says it is
    // hidden; PassageAutorise then refuses to let it leave.
    if (d->Visible || d->FixedRight)
      FTransfert->AjouterDestination(e);
    else
      FTransfert->AjouterOrigine(e);
    t->AjouterHint(e, d->Hint.empty() ? d->LibelleLong : d->Hint);
  }
  // Needs the destination list filled, since a column counts as grouped only when it is shown.
  CalculerColonnesCumulees();
  FTransfert->Rafraichir();
}

void TFicheCPChoixColonne::Vider()
{
  FDescriptifs.clear();
  FOrdreColonnes.clear();
  if (FTransfert)
    FTransfert->SetOnMoveItem([this](TObject*, std::uint32_t A, std::uint32_t B) { Reordonner(A, B); });
  FOrdreFixe = false;
}

// To be called before Initialiser: ChargerDescriptifs looks up each sub-column's super-column here
// and builds one when the index is missing.
void TFicheCPChoixColonne::SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>& ASurcolonnes,
                                          bool AAvecSurcolonnes)
{
  FSurcolonnes = ASurcolonnes;
  FAvecSurcolonnes = AAvecSurcolonnes;
}

void TFicheCPChoixColonne::SetActionLargeursParDefaut(std::function<void(TObject* ASender)> AEvenement)
{
  FBtnLargeursParDefaut->show();
  // Drops the previous action, so a second call replaces it; otherwise one click would run both.
  disconnect(FBtnLargeursParDefaut, &QPushButton::clicked, this, nullptr);
  connect(FBtnLargeursParDefaut, &QPushButton::clicked, this,
          [this, e = std::move(AEvenement)] {
            if (e) e(FBtnLargeursParDefaut);
          });
}

// ---------------------------------------------------------------------------
// Decorator.

void TFicheCPChoixColonne::SetDecorateur(const TRef<IDecorateurChoixColonne>& ADecorateur)
{
  if (!ADecorateur) return;
  // Must come before the new decorator is stored, because it works on FDecorateur to detach the
  // old control and the old change handler.
  LibererDecorateur();
  FDecorateur = ADecorateur;
  if (QWidget* c = FDecorateur->GetControle())
  {
    c->setParent(this);
    const TKVControle* k = TKVControle::De(c);
    if (k && k->Align() == alBottom)
      OrdonnerControlesAlignes({c, static_cast<QWidget*>(FPanelPiedDePage)});
    else if (k && k->Align() == alTop)
      OrdonnerControlesAlignes({static_cast<QWidget*>(FGBDefinitionCumul), c});
    // Qt hides a widget when its parent changes, so it has to be shown again.
    c->show();
  }
  // A decorator that follows the choice receives the shown names, top to bottom, and the number of
  // levels at each notification.
  if (FDecorateur->GetSuitChoix())
    FSurChangement = [this] {
      std::vector<std::string> noms;
      GetColonnesAffichees(noms);
      if (FDecorateur) FDecorateur->NotifierChoix(noms, FNbCumuls);
    };
}

void TFicheCPChoixColonne::LibererDecorateur()
{
  if (!FDecorateur) return;
  // Only a control still attached to this form is detached. Without that, Qt would delete it
  // together with the form, although the decorator may still hold it.
  if (QWidget* c = FDecorateur->GetControle(); c && c->parent() == this)
  {
    c->hide();
    c->setParent(nullptr);
  }
  if (FDecorateur->GetSuitChoix()) FSurChangement = nullptr;
  FDecorateur = nullptr;
}

// ---------------------------------------------------------------------------
// Items and names.

std::uint32_t TFicheCPChoixColonne::Element(const std::string& ANom) const
{
  const auto i = std::find(FNoms.begin(), FNoms.end(), ANom);
  return i == FNoms.end() ? 0 : static_cast<std::uint32_t>(i - FNoms.begin() + 1);
}

std::string TFicheCPChoixColonne::NomElement(std::uint32_t AElement) const
{
  return AElement >= 1 && AElement <= FNoms.size() ? FNoms[AElement - 1] : std::string();
}

const TypeDescriptifColonne* TFicheCPChoixColonne::Descriptif(const std::string& ANom) const
{
  const auto i = FDescriptifs.find(ANom);
  return i == FDescriptifs.end() ? nullptr : &i->second;
}

// The control's destination list decides, not the descriptor's Visible flag, which is brought up
// to date after a transfer.
bool TFicheCPChoixColonne::EstAffichee(const std::string& ANom) const
{
  return FTransfert && FTransfert->GetElementsDestination().Contains(Element(ANom));
}

bool TFicheCPChoixColonne::EstCumulee(const std::string& ANom) const { return Contient(FColonnesCumulees, ANom); }

bool TFicheCPChoixColonne::EstCumulable(const std::string& ANom) const
{
  const TypeDescriptifColonne* d = Descriptif(ANom);
  return d && d->Cumulable;
}

// In the order of the destination list, which is the order of the rows on screen.
std::vector<std::string> TFicheCPChoixColonne::NomsAffiches() const
{
  std::vector<std::string> r;
  if (FTransfert)
    for (const std::uint32_t e : FTransfert->GetElementsDestination().Items()) r.push_back(NomElement(e));
  return r;
}

std::vector<std::int32_t> TFicheCPChoixColonne::LignesSelectionnees() const
{
  std::vector<std::int32_t> r;
  if (FTransfert)
    for (const std::uint32_t l : FTransfert->GetSelectionDestination()) r.push_back(static_cast<std::int32_t>(l));
  // AutoriserFleche takes the front element as the topmost selected row, hence the sort.
  std::sort(r.begin(), r.end());
  return r;
}

// Zone 1 is the shown side, any other value the hidden side. A row without an item gives an empty
// name, for which Descriptif finds nothing.
std::string TFicheCPChoixColonne::GetNomColonne(std::uint8_t AZone, std::int32_t ALigne)
{
  if (!FTransfert) return {};
  std::uint32_t e = 0;
  TKVSkinTransfert* t = FTransfert->GetControle();
  const bool trouve = AZone == 1 ? t->ElementDestination(ALigne, e) : t->ElementOrigine(ALigne, e);
  return trouve ? NomElement(e) : std::string();
}

// The drag text uses the first non-empty of long caption, short caption and hint.
std::string TFicheCPChoixColonne::TexteLigne(bool ADestination, std::int32_t ALigne)
{
  const TypeDescriptifColonne* d = Descriptif(GetNomColonne(ADestination ? 1 : 0, ALigne));
  if (!d) return {};
  std::string texte = !d->LibelleLong.empty() ? d->LibelleLong : (!d->LibelleCourt.empty() ? d->LibelleCourt : d->Hint);
  // Escaped before the picture is put in front, as the picture is markup and must stay so. A font
  // pictogram is preferred and the image is used when there is none.
  texte = HtmlEscape(texte);
  std::string image = PictogrammeEnHtml(16, d->InfoVantorFont, clNone);
  if (image.empty() && d->Image) image = GraphicToHtmlImg(d->Image, 0, TRect{}, std::string_view(), std::string_view());
  if (!image.empty()) texte = image + " " + texte;
  return MakeKovalinHtml(texte, 0);
}

// ---------------------------------------------------------------------------
// Grouping.

void TFicheCPChoixColonne::CalculerColonnesCumulees()
{
  FColonnesCumulees.clear();
  if (!FTransfert) return;
  if (!FCumulsParDrapeau)
  {
    for (const std::string& nom : FOrdreColonnes)
    {
      if (static_cast<std::int32_t>(FColonnesCumulees.size()) >= FNbCumuls) break;
      if (!EstAffichee(nom)) continue;
      // Levels must be unbroken from the start, so the first shown column that cannot be grouped
      // ends them and lowers the number. With 3 levels asked and A, B groupable but C not, the
      // list is A, B, FNbCumuls becomes 2 and the combo shows 2.
      if (!EstCumulable(nom))
      {
        FNbCumuls = static_cast<std::int32_t>(FColonnesCumulees.size());
        AfficherNbCumulsCombo();
        break;
      }
      FColonnesCumulees.push_back(nom);
    }
    return;
  }
  // By flag, the marked columns come first and other groupable ones fill the levels left. With 2
  // levels, A, B and C shown and groupable and only C marked, the result is C, then A. FNbCumuls
  // is not lowered here, even when too few columns qualify.
  for (const std::string& nom : FOrdreColonnes)
  {
    if (static_cast<std::int32_t>(FColonnesCumulees.size()) >= FNbCumuls) break;
    const TypeDescriptifColonne* d = Descriptif(nom);
    if (d && d->Cumulee && EstAffichee(nom)) FColonnesCumulees.push_back(nom);
  }
  for (const std::string& nom : FOrdreColonnes)
  {
    if (static_cast<std::int32_t>(FColonnesCumulees.size()) >= FNbCumuls) break;
    if (EstCumulable(nom) && EstAffichee(nom) && !EstCumulee(nom)) FColonnesCumulees.push_back(nom);
  }
}

// Index of the entry for a number of levels: without a zero entry, 3 is at index 2. A number the
// combo does not offer gives -1, which leaves it with no selection.
std::int32_t TFicheCPChoixColonne::EntreeCombo(std::int32_t ANombre) const
{
  const std::int32_t i = ANombre - (FAvecNiveauZero ? 0 : 1);
  return i >= 0 && i < FCBNombresCumuls->count() ? i : -1;
}

void TFicheCPChoixColonne::AfficherNbCumulsCombo()
{
  // Without the blocker, showing the number would fire the combo's signal and start
  // ChangerNbCumuls again.
  const QSignalBlocker bloque(FCBNombresCumuls);
  FCBNombresCumuls->setCurrentIndex(EntreeCombo(FNbCumuls));
}

bool TFicheCPChoixColonne::NbCumulsPossible(std::int32_t ANombre)
{
  const std::vector<std::string> affiches = NomsAffiches();
  // Checked first, as the range below reads the first ANombre names and would run past the end.
  // Zero levels pass every test.
  if (ANombre < 0 || static_cast<std::int32_t>(affiches.size()) < ANombre) return false;
  // By position, the first ANombre shown columns must all be groupable; by flag, it is enough that
  // as many exist anywhere among the shown ones. If A and C are groupable and B between them is
  // not, 2 levels are refused by position and accepted by flag.
  if (!FCumulsParDrapeau)
    return std::all_of(affiches.begin(), affiches.begin() + ANombre, [this](const std::string& N) { return EstCumulable(N); });
  return std::count_if(affiches.begin(), affiches.end(), [this](const std::string& N) { return EstCumulable(N); }) >=
         ANombre;
}

void TFicheCPChoixColonne::ChangerNbCumuls(std::int32_t ANombre)
{
  if (NbCumulsPossible(ANombre))
  {
    FNbCumuls = ANombre;
    CalculerColonnesCumulees();
    FTransfert->Rafraichir();
    FTransfert->GetControle()->update();
    return;
  }
  // A refused number leaves FNbCumuls as it was, and the combo returns to it before the message
  // appears.
  AfficherNbCumulsCombo();
  SignalerMessageSimple(LoadResString(FicheCPChoixColonne_RS_CumulImpossible),
                        LoadResString(FicheCPChoixColonne_RS_ModificationImpossible));
}

void TFicheCPChoixColonne::NotifierChangement()
{
  if (FSurChangement) FSurChangement();
}

// ---------------------------------------------------------------------------
// Rules.

bool TFicheCPChoixColonne::DeplacementAutorise(std::int32_t AAncienne, std::int32_t ANouvelle)
{
  if (FCumulsParDrapeau) return true;
  const std::vector<std::string> affiches = NomsAffiches();
  const auto n = static_cast<std::int32_t>(affiches.size());
  // Rows are counted from 1 here, the vector from 0; the range tests below must come before this
  // is called.
  auto nom = [&](std::int32_t ALigne) { return affiches[static_cast<std::size_t>(ALigne - 1)]; };
  auto bloquee = [this](const std::string& ANom) {
    const TypeDescriptifColonne* d = Descriptif(ANom);
    return !d || d->Fixe || d->FixedRight;
  };
  const std::int32_t delta = ANouvelle - AAncienne;
  for (const std::int32_t p : LignesSelectionnees())
  {
    if (p < 1 || p > n || bloquee(nom(p))) return false;
    const std::int32_t t = p + delta;
    if (t < 1 || t > n) return false;
    // With no shift the target is the column itself, so the tests against a neighbour have no
    // meaning.
    if (delta == 0) continue;
    if (bloquee(nom(t))) return false;
    const std::string deplacee = nom(p);
    // When at least one level is required, a column that cannot be grouped may not take the place
    // of a grouping column.
    if (!FAvecNiveauZero && !EstCumulable(deplacee) && EstCumulee(nom(t))) return false;
    // A grouping column that moves below the last level frees a level, which the row just after
    // the levels must be able to take. With 2 levels and A, B, C shown, moving A from row 1 to row
    // 3 is allowed only if C, at row 3, is groupable.
    if (FNbCumuls > 0 && ANouvelle > FNbCumuls && EstCumulee(deplacee) &&
        (FNbCumuls + 1 > n || !EstCumulable(nom(FNbCumuls + 1))))
      return false;
  }
  return true;
}

// Decides whether an arrow is enabled. The distance taken from the first row is applied to the
// whole selection by DeplacementAutorise.
bool TFicheCPChoixColonne::AutoriserFleche(std::int32_t ADelta)
{
  const std::vector<std::int32_t> s = LignesSelectionnees();
  if (s.empty()) return false;
  return DeplacementAutorise(s.front(), s.front() + ADelta);
}

// Says whether a column may leave the shown side. One that must stay visible or is fixed on the
// right never may, and one that holds no level always may; a grouping column needs the search
// below.
bool TFicheCPChoixColonne::PassageAutorise(const std::string& ANom, TypeRequete ARequete)
{
  const TypeDescriptifColonne* c = Descriptif(ANom);
  if (!c || c->ToujoursVisible || c->FixedRight) return false;
  if (FNbCumuls <= 0 || !EstCumulee(ANom)) return true;
  // A successor must be able to take the level the column leaves.
  std::vector<std::string> selection;
  for (const std::int32_t l : LignesSelectionnees()) selection.push_back(GetNomColonne(1, l));
  auto i = static_cast<std::size_t>(std::find(FOrdreColonnes.begin(), FOrdreColonnes.end(), ANom) - FOrdreColonnes.begin());
  // k counts the levels to refill: one for this column, plus each shown grouping column met after
  // it. j counts the shown, groupable, unselected columns met, which are able to fill them.
  std::int32_t k = 1, j = 0;
  std::string x;
  bool xDefini = false;
  // With A and B grouped, C shown and groupable, and A selected, the walk meets B (k 2, j 1), then
  // C (k 2, j 2), and stops there: C can succeed, so A may leave. Without C it ends on B, itself a
  // grouping column, and A must stay.
  for (;;)
  {
    if (xDefini && EstAffichee(x) && !EstCumulee(x) && !Contient(selection, x) && j >= k) break;
    if (i + 1 >= FOrdreColonnes.size()) break;
    x = FOrdreColonnes[i + 1];
    xDefini = true;
    const bool visible = EstAffichee(x);
    if (visible && EstCumulee(x)) ++k;
    if (visible && EstCumulable(x) && !Contient(selection, x)) ++j;
    // A shown column that cannot be grouped closes the search: levels cannot reach past it, and
    // the test after the loop then refuses the transfer.
    if (visible && !EstCumulable(x)) break;
    ++i;
  }
  // A column with nothing after it in the order has no successor and is refused here.
  if (!xDefini || !EstCumulable(x)) return false;
  if (i + 1 >= FDescriptifs.size() &&
      (k < j || !EstAffichee(x) || EstCumulee(x) || (Contient(selection, x) && EstRequeteSurSelection(ARequete))))
    return false;
  return true;
}

// Moves one shown column to the place of another, in the control and in FOrdreColonnes alike. Both
// must change, since the results follow FOrdreColonnes and the screen follows the control.
void TFicheCPChoixColonne::Reordonner(std::uint32_t AElementA, std::uint32_t AElementB)
{
  if (FOrdreFixe) return;
  const std::vector<std::uint32_t> affiches = FTransfert->GetElementsDestination().Items();
  const auto pa = static_cast<std::int32_t>(std::find(affiches.begin(), affiches.end(), AElementA) - affiches.begin());
  const auto pb = static_cast<std::int32_t>(std::find(affiches.begin(), affiches.end(), AElementB) - affiches.begin());
  if (pa >= static_cast<std::int32_t>(affiches.size()) || pb >= static_cast<std::int32_t>(affiches.size())) return;
  if (!DeplacementAutorise(pa, pb)) return;
  const std::string nomA = NomElement(AElementA), nomB = NomElement(AElementB);
  FTransfert->DeplacerElementDestination(pa, pb);
  const auto oa = std::find(FOrdreColonnes.begin(), FOrdreColonnes.end(), nomA);
  const auto ob = std::find(FOrdreColonnes.begin(), FOrdreColonnes.end(), nomB);
  if (oa != FOrdreColonnes.end() && ob != FOrdreColonnes.end())
  {
    // Positions are taken as numbers before the erase, which invalidates the iterators. A ends at
    // the index B had: in A, B, C, D, moving A onto C gives B, C, A, D, and moving D onto B gives
    // A, D, B, C.
    const auto de = oa - FOrdreColonnes.begin(), vers = ob - FOrdreColonnes.begin();
    FOrdreColonnes.erase(FOrdreColonnes.begin() + de);
    FOrdreColonnes.insert(FOrdreColonnes.begin() + vers, nomA);
  }
  NotifierChangement();
  if (EstCumulable(nomB)) CalculerColonnesCumulees();
}

// ---------------------------------------------------------------------------
// Results.

std::int32_t TFicheCPChoixColonne::GetResultat(std::vector<std::pair<std::string, bool>>& AResultat)
{
  AResultat.clear();
  std::int32_t n = 0;
  for (const std::string& nom : FOrdreColonnes)
  {
    const bool affichee = EstAffichee(nom);
    if (affichee) ++n;
    AResultat.emplace_back(nom, affichee);
  }
  return n;
}

void TFicheCPChoixColonne::GetColonnesAffichees(std::vector<std::string>& ANoms) { ANoms = NomsAffiches(); }

// Gives copies of the descriptors with their final rank, visibility and grouping. A super-column
// is replaced by its sub-columns, and a name already given is not repeated.
std::vector<TypeDescriptifColonne> TFicheCPChoixColonne::GetDescriptifsResultat()
{
  std::vector<TypeDescriptifColonne> r;
  std::set<std::string> presents;
  std::int32_t decalage = 0;
  for (std::size_t i = 0; i < FOrdreColonnes.size(); ++i)
  {
    const TypeDescriptifColonne* d = Descriptif(FOrdreColonnes[i]);
    if (!d) continue;
    const bool affichee = EstAffichee(d->Nom), cumulee = EstCumulee(d->Nom);
    const auto place = static_cast<std::int32_t>(i);
    if (FAvecSurcolonnes && !d->Souscolonnes.empty())
    {
      std::int32_t ajoutees = 0;
      bool premiereCumulee = false;
      for (const TypeDescriptifColonne& s : d->Souscolonnes)
      {
        if (!presents.insert(s.Nom).second) continue;
        TypeDescriptifColonne copie = s;
        copie.Rang = place + decalage + ajoutees + 1;
        copie.Visible = affichee;
        // Sub-columns share the visibility of their super-column, but only the first one marked
        // for grouping takes its level; otherwise one level would be held by several columns.
        copie.Cumulee = cumulee && s.Cumulee && !premiereCumulee;
        if (copie.Cumulee) premiereCumulee = true;
        r.push_back(std::move(copie));
        ++ajoutees;
      }
      // A super-column takes one place in the order but yields several results, so later ranks
      // shift by the difference. For A, S with two sub-columns, then B: A gets 1, the sub-columns
      // 2 and 3, the shift becomes 1 and B gets 2 + 1 + 1 = 4.
      decalage += ajoutees - 1;
      continue;
    }
    if (!presents.insert(d->Nom).second) continue;
    TypeDescriptifColonne copie = *d;
    copie.Rang = place + decalage + 1;
    copie.Visible = affichee;
    copie.Cumulee = cumulee;
    r.push_back(std::move(copie));
  }
  return r;
}

std::int32_t TFicheCPChoixColonne::ShowModal() { return TKVSkinForm::ShowModal(); }

// Added at the end of FNoms, out of caption order, so that numbers already in the control stay
// valid; after five names the new column is number 6. The name must be new, which ChangerNiveau
// checks, and the caller puts the item in a list itself.
std::uint32_t TFicheCPChoixColonne::AjouterColonneDynamique(const TypeDescriptifColonne& ADescriptif)
{
  FNoms.push_back(ADescriptif.Nom);
  FOrdreColonnes.push_back(ADescriptif.Nom);
  FDescriptifs[ADescriptif.Nom] = ADescriptif;
  return static_cast<std::uint32_t>(FNoms.size());
}

// ---------------------------------------------------------------------------
// Dynamic variant.

TFicheCPChoixColonneDynamique::TFicheCPChoixColonneDynamique(
    QObject* AProprietaire, const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>& AUtilitaires)
  : TFicheCPChoixColonne(AProprietaire), FUtilitaires(AUtilitaires)
{
  FPanelNiveaux = new TKVSkinPanel(this);
  FPanelNiveaux->setObjectName("PanelNiveaux");
  FPanelNiveaux->SetCaption("");
  std::int32_t hauteur = 0;
  for (std::size_t i = 0; i < FUtilitaires.size(); ++i)
  {
    IUtilitaireAffichageColonneDynamique* u = FUtilitaires[i].get();
    // The state is saved before any level can change, so Annuler can bring it back.
    u->MemoriserEtat();
    // FNiveaux and FCombos keep one entry per utility, with a null combo when there is no caption,
    // so one index serves all three vectors.
    FNiveaux.push_back(u->GetNiveauCourant());
    FCombos.push_back(nullptr);
    const std::string libelle = u->GetLibelleCombo();
    if (libelle.empty()) continue;
    // A row: the caption, 5 pixels, the combo; 5 pixels above each row.
    auto* l = new TKVLabel(FPanelNiveaux);
    l->SetCaption(libelle);
    l->adjustSize();
    auto* c = new TKVComboBox(FPanelNiveaux);
    c->resize(60, 22);
    // Entries run from 0 to the maximum, so the combo index is the level itself.
    for (std::int32_t n = 0; n <= u->GetNiveauMax(); ++n) c->addItem(QString::number(n));
    // Set before the signal is connected: the lists do not exist yet, and ChangerNiveau would need
    // them.
    c->setCurrentIndex(FNiveaux.back());
    // The lower of the two controls is centred or sets nothing, the higher one gives the row
    // height. A caption 16 high beside the 22 high combo is placed at 5 + 3 = 8 in the first row.
    const std::int32_t ligne = std::max(l->height(), c->height());
    l->move(8, hauteur + 5 + (ligne - l->height()) / 2);
    c->move(8 + l->width() + 5, hauteur + 5);
    hauteur += 5 + ligne;
    FCombos.back() = c;
    connect(c, &QComboBox::currentIndexChanged, this, [this, i](int AIndex) { ChangerNiveau(i, AIndex); });
  }
  // The last 5 pixels close the panel below the rows, and a panel without rows has no height. Two
  // rows of 22 give 27 + 27 + 5 = 59.
  FPanelNiveaux->resize(width(), hauteur + (hauteur > 0 ? 5 : 0));
  FPanelNiveaux->SetAlign(alTop);
  OrdonnerControlesAlignes({static_cast<QWidget*>(FPanelNiveaux), GBDefinitionCumul()});
  // Comes in addition to the base form's handler, which sets the cancel result.
  connect(BtnAnnuler(), &QPushButton::clicked, this, [this] {
    for (const auto& u : FUtilitaires) u->RestaurerEtat();
  });
}

TFicheCPChoixColonneDynamique::~TFicheCPChoixColonneDynamique() = default;

// Once the utilities are released, ChangerNiveau returns at its index test and Annuler has nothing
// left to restore.
void TFicheCPChoixColonneDynamique::LibererUtilitaires() { FUtilitaires.clear(); }

TKVComboBox* TFicheCPChoixColonneDynamique::ComboUtilitaire(std::size_t AIndex) const
{
  return AIndex < FCombos.size() ? FCombos[AIndex] : nullptr;
}

// Applies a new level to the lists. Going up adds the columns of the new level that are missing,
// going down removes those it lacks. With A at level 1 and A, B at level 2, going from 1 to 2 adds
// B and going back removes it.
void TFicheCPChoixColonneDynamique::ChangerNiveau(std::size_t AIndex, std::int32_t ANiveau)
{
  // A negative level is what the combo reports when it has no selection.
  if (AIndex >= FUtilitaires.size() || ANiveau < 0) return;
  IUtilitaireAffichageColonneDynamique* u = FUtilitaires[AIndex].get();
  const std::int32_t ancien = FNiveaux[AIndex];
  if (ANiveau == ancien) return;
  const std::vector<std::string> noms = u->GetNomsColonnesNiveau(ANiveau);
  ITransfertOrigineDestination& t = Transfert();
  if (ANiveau > ancien)
  {
    for (const std::string& nom : noms)
    {
      std::uint32_t e = Element(nom);
      const bool visible = u->EstVisible(nom);
      // Three cases: a name never seen gets a descriptor and a number, one already in either list
      // is left where the user put it, and one known but in neither list is added again under its
      // old number.
      if (e == 0)
      {
        TypeDescriptifColonne d = TypeDescriptifColonne::Create(nom, u->GetLibelleCourt(nom), u->GetLibelleLong(nom),
                                                                u->GetHint(nom), visible, false, false, 0, 0);
        d.Rang = static_cast<std::int32_t>(GetDescriptifs().size() + 1);
        e = AjouterColonneDynamique(d);
      }
      else if (t.GetElementsDestination().Contains(e) || t.GetElementsOrigine().Contains(e))
        continue;
      // A column taken away by a lower level comes back to its side as well.
      t.AjouterElement(e, visible, false);
    }
  }
  else
  {
    // The columns of the old level that the new one does not have leave both lists.
    for (const std::string& nom : u->GetNomsColonnesNiveau(ancien))
      if (std::find(noms.begin(), noms.end(), nom) == noms.end())
        if (const std::uint32_t e = Element(nom)) t.RetirerElement(e);
  }
  // Stored last, as the columns to remove are found from the old level.
  FNiveaux[AIndex] = ANiveau;
  t.Rafraichir();
}

// ---------------------------------------------------------------------------

TRef<IFicheCPChoixColonne> TInstanciateurFicheCPColonne::CreerFiche(QWidget* AProprietaire)
{
  return TRef<IFicheCPChoixColonne>(new TFicheCPChoixColonne(AProprietaire));
}

// The levels are read and the utilities' state is saved as the form is built, so the utilities
// must be in their starting state at this call, not just when the form is shown.
TRef<IFicheCPChoixColonne> TInstanciateurFicheCPColonne::CreerFicheDynamique(
    QWidget* AProprietaire, const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>& AUtilitaires)
{
  return TRef<IFicheCPChoixColonne>(new TFicheCPChoixColonneDynamique(AProprietaire, AUtilitaires));
}
