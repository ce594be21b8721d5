/*
 * Presents a tree on top of the list grid: a table holds the nodes and gives the grid one line per
 * displayed node, and a single column paints each node and edits its caption. Changes go to the
 * table, whose change callback brings row count, row heights and buttons back in step. Mouse, key,
 * button and drag events are turned from grid rows into nodes, put to the caller's callbacks where
 * set, then applied to the table. Nodes are known by number, 0 meaning none or the root; lines
 * count displayed nodes from 1, while rows count from 0 and include the fixed title row. Between
 * BeginUpdate and EndUpdate the selection is kept by node number, because lines shift.
 */
#include "console/lists/composites/KVTreeviewListe.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLUtils.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/widgets/Saisies.h"
#include <QCursor>

KV_CLASSE_IMPL(TTreeViewDragInfo)
KV_CLASSE_IMPL(TInfoColonneTreeList)
KV_CLASSE_IMPL(TKVTreeviewListe)

namespace
{
// Cuts the text at the first CR LF, then trims blanks and line ends at both sides: " a \r\nb"
// gives "a". Without a CR LF the whole text is trimmed, and a lone line feed in the middle stays.
// A blank first line gives an empty string.
std::string Tronque(const std::string& ATexte)
{
  std::string s = ATexte.substr(0, ATexte.find("\r\n"));
  const auto debut = s.find_first_not_of(" \t\r\n");
  if (debut == std::string::npos) return {};
  const auto fin = s.find_last_not_of(" \t\r\n");
  return s.substr(debut, fin - debut + 1);
}

// Counted in characters, not bytes: names are UTF-8.
std::string Raccourci(const std::string& ANom)
{
  // A name of 13 becomes its first 9 plus three dots, 12 in all, so a shortened name does not
  // exceed the limit that triggers the shortening.
  const QString q = QString::fromStdString(ANom);
  if (q.size() <= 12) return ANom;
  return q.left(9).toStdString() + "...";
}
}  // namespace

// ---------------------------------------------------------------------------
// The column.

std::unique_ptr<TInfoColonneTreeList> TInfoColonneTreeList::CreateColTreeList(TKVTreeviewListe* AListe)
{
  return std::make_unique<TInfoColonneTreeList>(AListe);
}

// The column keeps a bare pointer to its view and uses it unchecked when painting and editing:
// AListe must not be null and must outlive the column.
TInfoColonneTreeList::TInfoColonneTreeList(TKVTreeviewListe* AListe)
    : TAbstractInfoColonne("0", 0, std::string{}), FTreeview(AListe)
{
}

// Tells the grid what the user may do with one node's line. Rights come from the view's options
// and are added to AInfo; none already there is removed. Reached through the table's completion
// callback installed in ConfigureTreeview.
bool TInfoColonneTreeList::CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo, TypeInfosCell&)
{
  const TORBOptions o = FTreeview->ORBOptions();
  if (!FTreeview->LockButtons()) AInfo.OptionsCumul.Inclure(ocDeployable);
  if (o.Contient(AvecDragDrop)) AInfo.OptionsCumul.Inclure(ocDraggable);
  if (o.Contient(AvecModification)) AInfo.OptionsCumul.Inclure(ocEditable);
  bool accepte = true;
  // The handler may refuse the selection of this node; a number the table does not know stays
  // selectable. DoPaint also asks for these infos on rows that have a deploy button, so the
  // handler runs during painting and must be quick and without side effects.
  if (FTreeview->OnNodeChanging())
  {
    TypeTreeNode n;
    if (FTreeview->TrouverNoeud(ANumero, n)) FTreeview->OnNodeChanging()(FTreeview, ANumero, n, accepte);
  }
  if (accepte) AInfo.OptionsCumul.Inclure(ocSelectionnable);
  return true;
}

// Paints the node from left to right: check control, left pictures, text, right pictures, counts.
// R.Left is the running edge; each part draws from it and moves it past itself, so a part that
// forgets to advance it would be painted over by the next.
void TInfoColonneTreeList::DessinerCumulPersonnalise(std::uint32_t ANumero, const TRect& ACellRect, const TRect&,
                                                     TListORBDrawState AState, const TypeInfoCumul&)
{
  TypeTreeNode n;
  if (!FTreeview->TrouverNoeud(ANumero, n)) return;
  TKovalinListe& g = *Grille();
  TCanvas& canvas = g.GetCanvasCourant();
  const std::int32_t G = g.MargeCellule();
  const std::int32_t h = g.DefaultRowHeight();
  TRect R = ACellRect;
  // LockEnableCheck greys the node just as a false Enabled does; AppliquerProcedureEdition refuses
  // to edit on the same two flags.
  const bool actif = n.Enabled && !n.LockEnableCheck;
  // Check control.
  if (n.CheckType != ncNone || n.AlignAsCheckType != ncNone)
  {
    // The control is as high as one default row and centred in the actual row: with h = 16 in a
    // row of 48, it starts 16 below the top.
    const std::int32_t haut = R.Top + (R.Height() - h) / 2;
    // A node with no check control but an AlignAsCheckType reserves the width of that control
    // without drawing it, so its text lines up with that of nodes that have one. A toggle is twice
    // as wide as the other controls.
    const bool bascule = n.CheckType == ncToggle || (n.CheckType == ncNone && n.AlignAsCheckType == ncToggle);
    TRect boite{R.Left, haut, R.Left + (bascule ? 2 * h : h), haut + h};
    boite.Left += G / 2;
    boite.Top += G / 2;
    boite.Right -= G / 2;
    boite.Bottom -= G / 2;
    if (n.CheckType != ncNone && canvas.AvecSupport())
    {
      TypeEtatDessinControle etat;
      etat.Coche = n.Checked;
      etat.Actif = actif;
      TGraphicsLisse lisse(canvas);
      if (n.CheckType == ncRadio)
        DrawRadioButton(lisse, canvas, boite, etat);
      else if (n.CheckType == ncCheck)
        DrawCheckBox(lisse, canvas, boite, etat);
      else
        DrawToggleSwitch(lisse, canvas, boite, etat, 1);
    }
    // Done even when nothing was drawn. With h = 16 and G = 4, a check box spans Left + 2 to Left
    // + 14 and the next part starts at Left + 18; a toggle ends at Left + 30 and the next part
    // starts at Left + 34.
    R.Left = boite.Right + G;
  }
  const TTableAffTreeList& table = FTreeview->Table();
  // The same index list is read twice, first against the pictograms, then against the icons. An
  // index outside one of the tables is skipped there, so it may exist in just one of them.
  const auto images = [&](const std::vector<std::int32_t>& AIndex, bool AFixe) {
    std::int32_t x = R.Left;
    const std::int32_t cote = R.Height() - 2;
    for (const std::int32_t i : AIndex)
    {
      if (i < 0 || i >= static_cast<std::int32_t>(FTreeview->Pictogrammes().size())) continue;
      const TRect b{x, R.Top + 1, x + cote, R.Bottom - 1};
      const TRect d = g.DrawVantorFontType(b, FTreeview->Pictogrammes()[i], AState, taCenter, taVerticalCenter);
      x = d.Right + G / 2;
    }
    if (!AIndex.empty()) x += G / 2;
    // With fixed spacing the pictograms take the room of the table's largest left count, even if
    // this node has fewer: with a side of 16, G = 4 and a count of 2, (16 + 2) * 2 + 2 = 38
    // pixels. Icons are drawn after that room and move the edge further.
    if (!AFixe || FTreeview->VariableIconSpacing())
      R.Left = x;
    else
      R.Left += (cote + G / 2) * table.MaxImagesGauche() + G / 2;
    for (const std::int32_t i : AIndex)
    {
      if (i < 0 || i >= static_cast<std::int32_t>(FTreeview->Icones().size()) || !FTreeview->Icones()[i]) continue;
      const TRect b{R.Left, R.Top + 1, R.Left + cote, R.Bottom - 1};
      const TResultatImageCellule d = g.DrawPicCell(b, FTreeview->Icones()[i].get(), AState, taCenter, taVerticalCenter);
      // An icon wider than its square pushes the next one along; a narrower one still takes the
      // whole square.
      R.Left = std::max(d.PicRect.Right, b.Right) + G / 2;
    }
  };
  // A node with no pictures of its own for the deployed state keeps its ordinary ones when
  // deployed.
  images(!n.LeftImageIndexExpanded.empty() && n.EstDeploye ? n.LeftImageIndexExpanded : n.LeftImageIndex, true);
  // Text.
  if (n.HtmlDocument)
  {
    // The document is shared between copies of the node and carries colour and enabled state
    // itself, so both are set again before each drawing.
    n.HtmlDocument->SetOverrideFontColor(n.FontColor);
    n.HtmlDocument->SetVCLEnabled(actif);
    TRect r = R;
    if (n.NombreLignes > 1)
    {
      r.Top -= G;
      r.Left -= G;
    }
    R.Left = g.DrawStdHTMLCache(r, n.HtmlDocument.get(), AState, nullptr, true).Right + G;
  }
  else
  {
    // A FontColor of 0 means "not set" and follows the enabled state, so a caption cannot ask for
    // colour 0.
    const TColor couleur = n.FontColor == 0 ? CouleurTexte(actif) : n.FontColor;
    R.Left = g.DrawStdCell(R, n.Caption, AState, taLeftJustify, n.FontStyles, couleur, bsClear).Right + G;
  }
  if (!n.RightImageIndex.empty()) images(n.RightImageIndex, true);
  // Counts.
  if (n.NumerosFils.empty()) return;
  const bool selectionne = AState.Contient(gdSelected);
  if (FTreeview->ShowCheckCount())
  {
    // Counts through the whole subtree, not just the direct children, and skips nodes without a
    // check control while still visiting their children. With children A (checked) and B (no
    // control), B having an unchecked child C, the text is "(1/2)". The walk is repeated at each
    // paint of the row.
    std::int32_t total = 0, coches = 0;
    std::vector<std::uint32_t> pile(n.NumerosFils.rbegin(), n.NumerosFils.rend());
    while (!pile.empty())
    {
      const std::uint32_t f = pile.back();
      pile.pop_back();
      TypeTreeNode e;
      if (!FTreeview->TrouverNoeud(f, e)) continue;
      if (e.CheckType != ncNone)
      {
        ++total;
        if (e.Checked) ++coches;
      }
      pile.insert(pile.end(), e.NumerosFils.rbegin(), e.NumerosFils.rend());
    }
    g.DrawStdCell(R, "(" + std::to_string(coches) + "/" + std::to_string(total) + ")", AState, taLeftJustify,
                  fsBold | fsItalic, CouleurTexteGrise(selectionne), bsClear);
  }
  else if (FTreeview->ShowChildCount())
  {
    // The caller may change this cell's text and style. The first "%d" is replaced by the number
    // of direct children, so the default "(%d)" gives "(3)" for three; a text without "%d" is
    // shown as it is.
    TypeInfosCell& c = FTreeview->CelluleNombreFils();
    std::string texte = c.FTexte;
    const auto p = texte.find("%d");
    if (p != std::string::npos) texte.replace(p, 2, std::to_string(n.NumerosFils.size()));
    const TColor couleur = c.FFontColor == clDefault || c.FFontColor == clNone ? CouleurTexteGrise(selectionne) : c.FFontColor;
    g.DrawStdCell(R, texte, AState, c.FTxtHAlign, c.FFontStyle, couleur, bsClear);
  }
}

// Writes the path of the first selected node in the title row. The full path is measured together
// with its prefix; if it is too wide the short form replaces it, without being measured again.
void TInfoColonneTreeList::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  const std::vector<std::uint32_t> s = FTreeview->GetNumerosSelectionnes();
  if (s.empty()) return;
  TKovalinListe& g = *Grille();
  std::string chemin = FTreeview->CheminNoeud(s.front(), false);
  if (g.GetCanvasCourant().TextWidth(" \\" + chemin) > ARect.Width()) chemin = FTreeview->CheminNoeud(s.front(), true);
  if (chemin.empty()) return;
  g.DrawTitleExt(ARect, " \\" + chemin, clNone, taLeftJustify, taVerticalCenter);
}

// Edits a caption in place: the caller may refuse, the input opens over the cell, and the result
// goes to the table. AKind is the answer for EditerNoeudSelectionne and CreerNoeud, which take
// tvRetour as a success; a refused edit gives tvAucune.
void TInfoColonneTreeList::AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& AKind,
                                                     bool& AContinue)
{
  AContinue = false;
  TypeNodeInfo info;
  if (!FTreeview->GetInfoNoeudDeRangee(ARow, info) || !info.Node.Enabled || info.Node.LockEnableCheck)
  {
    AKind = tvAucune;
    return;
  }
  FTreeview->OublierPresseSurSelection();
  std::string texte = info.Node.Caption;
  bool accepte = true;
  if (FTreeview->OnNodeEditing()) FTreeview->OnNodeEditing()(FTreeview, info.Numero, info.Node, texte, accepte);
  if (!accepte)
  {
    AKind = tvAucune;
    return;
  }
  TypeToucheDeValidation touche = tvAucune;
  const bool valide = OuvrirSaisieSurCellule(Grille(), ACol, ARow, 255, true, false, nullptr, touche, texte, nullptr);
  // The condition covers the whole "or": an input that was not validated gives tvAucune, unless
  // its key was tvRetour, which is then passed on although the caption stays unchanged.
  AKind = valide || touche == tvRetour ? touche : tvAucune;
  if (!valide) return;
  // Read again by number instead of reusing info: while the input was open the node may have
  // changed or gone, and writing the old copy back would undo that.
  TypeTreeNode n;
  if (!FTreeview->TrouverNoeud(info.Numero, n)) return;
  n.Caption = texte;
  // OnNodeEdited is called after the table has taken the caption, so a handler that reads the tree
  // finds the new text.
  if (FTreeview->Table().Modifier(info.Numero, n))
  {
    Grille()->Invalider();
    if (FTreeview->OnNodeEdited()) FTreeview->OnNodeEdited()(FTreeview, info.Numero, n);
  }
}

// ---------------------------------------------------------------------------
// The tree view.

TKVTreeviewListe::TKVTreeviewListe(QWidget* AParent) : TKVCustomSkinListe(AParent)
{
  FCelluleNombreFils.FTexte = "(%d)";
  FCelluleNombreFils.FTxtHAlign = taLeftJustify;
  FCelluleNombreFils.SetFontStyle(fsBold | fsItalic);
  ConfigureTreeview();
}

TKVTreeviewListe::~TKVTreeviewListe()
{
  // The grid still paints and asks its data source while the panel goes: it must find
  // no table first.
  Grille().SetSurEtapePeinture(nullptr);
  // The data source given to the list comes from the table itself, so the list lets go of it
  // before the table is destroyed.
  SetInterfaceur(TRef<IInterfaceurListe>());
  FTable.reset();
}

// Runs once, from the constructor. Setters called before the table is created can come back
// through Disposer or MettreAJourBoutons, which is why these test FTable.
void TKVTreeviewListe::ConfigureTreeview()
{
  TKovalinListe& g = Grille();
  SetOptions(TListOptions{});
  SetORBOptions(TORBOptions{});
  SetFixedRows(0);
  SetFixedCols(0);
  SetRowCount(0);
  const double zoom = g.RatioZoom();
  // A base height of 16 follows the zoom, rounded to the nearest pixel: at 1.25 it gives 20.
  SetDefaultRowHeight(zoom != 1.0 ? static_cast<std::int32_t>(std::lround(16 * zoom)) : 16);
  g.SetCouleurFond(CouleurFondListe());
  SetScrollBars(ssVertical);
  FTable = std::make_unique<TTableAffTreeList>();
  // The table's events are passed on with the view as sender. The callbacks read the view's
  // handlers when they fire, so a handler set or replaced later is taken into account.
  FTable->SetOnExpanding([this](TObject*, std::uint32_t N, const TypeTreeNode& ANode, bool& AAccept) {
    if (FOnNodeExpanding) FOnNodeExpanding(this, N, ANode, AAccept);
  });
  // One relay serves both collapse events of the table, so FOnNodeCollapsing can refuse either and
  // is not told which one it was.
  const auto repli = [this](TObject*, std::uint32_t N, const TypeTreeNode& ANode, bool& AAccept) {
    if (FOnNodeCollapsing) FOnNodeCollapsing(this, N, ANode, AAccept);
  };
  FTable->SetOnCollapsing(repli);
  FTable->SetOnCollapsingEmpty(repli);
  FTable->SetOnDeleting([this](TObject*, const std::vector<std::uint32_t>& ANumeros, bool& AAccept) {
    // Set before asking, so that without a handler a deletion goes through whatever value came in.
    AAccept = true;
    if (FOnNodeDeleting) FOnNodeDeleting(this, ANumeros, AAccept);
  });
  FTable->SetOnNodeChecked([this](TObject*, std::uint32_t N, const TypeTreeNode& ANode, TypeCheckContext AContexte) {
    if (FOnNodeChecked) FOnNodeChecked(this, N, ANode, AContexte);
  });
  // This callback is what keeps the grid in step: AjouterNoeud and DeployerNoeud rely on it and do
  // not update the lines themselves.
  FTable->SetOnTreeChanged([this] { MettreAJourLignes(); });
  // The table knows nothing of the view's options, so it has the tree column fill in the rights.
  // The cell passed along is a scratch one that the column ignores.
  FTable->SetOnCompleterInfoCumul([this](std::uint32_t N, TypeInfoCumul& AInfo) {
    TypeInfosCell c;
    if (auto* colonne = dynamic_cast<TInfoColonneTreeList*>(Grille().ColonneParNumero(1)))
      colonne->CompleterInfosCumul(N, AInfo, c);
  });
  // The tree lines are drawn from within the grid's own painting, because DoPaint works on the
  // grid's current canvas.
  g.SetSurEtapePeinture([this](std::int32_t AEtape, bool&) {
    if (AEtape == 2) DoPaint();
  });
  AjouterColonne(TInfoColonneTreeList::CreateColTreeList(this));
  SetOnKeyDown([this](TObject*, std::int32_t& AKey, Qt::KeyboardModifiers AShift) { GererTouche(AKey, AShift); });
  SetSurSelection([this](TObject*) { SelectionNoeudChangee(); });
  SetSurSuppression([this](TObject*) { SupprimerSelection(); });
  SetOnBoutonPlusClick([this](TObject*) { CreerNoeud(); });
  SetOnBoutonCrayonClick([this](TObject*) { EditerNoeudSelectionne(); });
  // The mouse: the tree's own handling, then the published events.
  g.SetOnMouseDown([this](Qt::MouseButton B, TKovalinListe::TEtatTouches S, std::int32_t X, std::int32_t Y) {
    SourisAppuyee(B, S, X, Y);
    if (FOnMouseDown) FOnMouseDown(this, B, S, X, Y);
  });
  g.SetOnMouseUp([this](Qt::MouseButton B, TKovalinListe::TEtatTouches S, std::int32_t X, std::int32_t Y) {
    SourisRelachee(B, X, Y);
    if (FOnMouseUp) FOnMouseUp(this, B, S, X, Y);
  });
  // Handed over once the column and the table's callbacks are in place, so that any question the
  // list asks from here on can be answered.
  SetInterfaceur(TRef<IInterfaceurListe>(FTable->InterfaceArbre()));
  if (LibelleExtraction()) LibelleExtraction()->SetVisible(false);
  if (LibelleSelection()) LibelleSelection()->SetVisible(false);
  SetAvecBouton(bDeploiement, true);
  AjusterLargeurColonne();
  MettreAJourBoutons();
}

// The single column takes all the width the panel leaves to columns, never less than 0: 300 wide
// with 20 outside the columns gives 280. An unchanged width returns early, which avoids a needless
// new layout.
void TKVTreeviewListe::AjusterLargeurColonne()
{
  if (ColCount() < 1 || FAjustementLargeur) return;
  const std::int32_t w = std::max(0, width() - Disposition().GetLargeurHorsColonnes());
  if (GetColWidths(0) == w) return;
  // Setting the width lays the panel out again, which comes back here.
  FAjustementLargeur = true;
  SetColWidths(0, w);
  FAjustementLargeur = false;
}

void TKVTreeviewListe::Disposer()
{
  TKVCustomSkinListe::Disposer();
  // Left for a later layout while a batch is open or the table does not exist yet.
  if (!EnMiseAJour() && FTable) AjusterLargeurColonne();
}

// ---- Tree content ----

std::uint32_t TKVTreeviewListe::AjouterNoeud(std::uint32_t APere, std::int32_t APosition, const TypeTreeNode& ANode)
{
  // The position is cast without a check: APosition must be a value of TypePositionNoeud.
  // CreerNoeud takes a result of 0 to mean that nothing was added.
  return FTable->AddNode(APere, static_cast<TypePositionNoeud>(APosition), ANode);
}

// Copies the caller's fields one by one onto the stored node, so that parent, children, level and
// deployed state keep the table's values whatever ANode carries. The checked state is not copied
// either: it goes through CheckNode at the end. An unknown number changes nothing.
void TKVTreeviewListe::ModifierNoeud(std::uint32_t ANumero, const TypeTreeNode& ANode)
{
  TypeTreeNode n;
  if (!FTable->GetElement(ANumero, n)) return;
  // Worked out before the copy overwrites n.CheckType. A change of check type alone also leads to
  // CheckNode, even if the checked state is the same.
  const bool cocheDiffere = n.Checked != ANode.Checked || n.CheckType != ANode.CheckType;
  n.IdString = ANode.IdString;
  n.ClassInfo = ANode.ClassInfo;
  n.ExtendedInfo = ANode.ExtendedInfo;
  n.Data = ANode.Data;
  n.Tag = ANode.Tag;
  n.NumeroData = ANode.NumeroData;
  n.Numeros = ANode.Numeros;
  n.Caption = ANode.Caption;
  n.Enabled = ANode.Enabled;
  n.LockEnableCheck = ANode.LockEnableCheck;
  n.CheckType = ANode.CheckType;
  n.CheckCtrls = ANode.CheckCtrls;
  n.LeftImageIndex = ANode.LeftImageIndex;
  n.LeftImageIndexExpanded = ANode.LeftImageIndexExpanded;
  n.RightImageIndex = ANode.RightImageIndex;
  n.CustomIdInteger = ANode.CustomIdInteger;
  n.CustomSortIndex = ANode.CustomSortIndex;
  n.NombreLignes = ANode.NombreLignes;
  n.HasChildren = ANode.HasChildren;
  n.ActionDrop = ANode.ActionDrop;
  n.IndexDropIn = ANode.IndexDropIn;
  n.FontColor = ANode.FontColor;
  n.FontStyles = ANode.FontStyles;
  n.HtmlDocument = ANode.HtmlDocument;  // shared: the previous one goes with its last holder
  // Through a batch of the table, so that what it derives from the nodes (the widest
  // pictures' count among them) follows.
  const bool ouvert = FTable->BeginUpdate();
  FTable->Modifier(ANumero, n);
  // Closed only if opened here, so that a batch held by the caller stays open.
  if (ouvert) FTable->EndUpdate();
  // ccConstraints is the context FOnNodeChecked receives when the table reports a check; a user's
  // toggle carries ccUserAction instead.
  if (cocheDiffere) FTable->CheckNode(ANumero, ANode.Checked, ccConstraints);
  Rafraichir();
}

// The batch saves the selection by number and puts it back at the end; deleted nodes no longer
// have a line and drop out of it. FOnNodeDeleting can still refuse the deletion.
void TKVTreeviewListe::SupprimerNoeuds(const std::vector<std::uint32_t>& ANumeros)
{
  const bool ouvert = BeginUpdate();
  FTable->DeleteNodes(ANumeros);
  if (ouvert) EndUpdate();
}

void TKVTreeviewListe::Vider()
{
  FTable->Vider();
  MettreAJourLignes();
}

void TKVTreeviewListe::DeployerNoeud(std::uint32_t ANumero, bool ARecursif)
{
  const bool ouvert = BeginUpdate();
  FTable->ExpandNode(ANumero, ARecursif);
  if (ouvert) EndUpdate();
}

bool TKVTreeviewListe::TrouverNoeud(std::uint32_t ANumero, TypeTreeNode& ANode) const
{
  // 0 is turned away before it reaches the table, so the root cannot be taken for a node;
  // GetNumerosFils is where 0 stands for it.
  return ANumero != 0 && FTable->GetElement(ANumero, ANode);
}

TypeTreeNode TKVTreeviewListe::GetNoeud(std::uint32_t ANumero) const
{
  TypeTreeNode n;
  if (!TrouverNoeud(ANumero, n)) return TypeTreeNode{};
  return n;
}

std::uint32_t TKVTreeviewListe::GetNumeroPere(std::uint32_t ANumero) const { return FTable->GetParentNode(ANumero); }

std::vector<std::uint32_t> TKVTreeviewListe::GetNumerosFils(std::uint32_t ANumero) const
{
  if (ANumero == 0) return FTable->GetRootNode().NumerosFils;
  TypeTreeNode n;
  if (!TrouverNoeud(ANumero, n)) return {};
  // A node that announces children but holds none yet answers a single 0. Callers must tell this
  // placeholder from a real child number before using it.
  if (n.NumerosFils.empty() && n.HasChildren) return {0};
  return n.NumerosFils;
}

std::uint32_t TKVTreeviewListe::GetFrereSuivant(std::uint32_t ANumero) const { return FTable->GetNextSibling(ANumero); }
std::uint32_t TKVTreeviewListe::GetFrerePrecedent(std::uint32_t ANumero) const { return FTable->GetPrevSibling(ANumero); }
std::uint32_t TKVTreeviewListe::GetPremierNumero() const { return FTable->GetFirstNode(); }
std::vector<std::uint32_t> TKVTreeviewListe::GetTousLesNumeros() const { return FTable->ListeNumeros(); }
std::int32_t TKVTreeviewListe::GetNombreNoeuds() const { return FTable->NombreArticles(); }
std::int32_t TKVTreeviewListe::GetNiveauMax() const { return FTable->ProfondeurMax(); }

// Scans the numbers in the table's order and returns the first match, or 0. A null AData matches
// the first node without data.
std::uint32_t TKVTreeviewListe::GetNumeroDeData(TObject* AData) const
{
  for (const std::uint32_t n : FTable->ListeNumeros())
  {
    TypeTreeNode e;
    if (FTable->GetElement(n, e) && e.Data == AData) return n;
  }
  return 0;
}

// The climb starts at the parent, so a node is not its own descendant. An ancestor of 0 gives
// false, although 0 stands for the root elsewhere.
bool TKVTreeviewListe::EstDescendant(std::uint32_t ANumero, std::uint32_t AAncetre) const
{
  if (AAncetre == 0) return false;
  std::uint32_t p = FTable->GetParentNode(ANumero);
  // Bounded by the node count: a broken parent chain cannot loop forever.
  for (std::int32_t i = 0; p != 0 && i <= FTable->NombreArticles(); ++i)
  {
    if (p == AAncetre) return true;
    p = FTable->GetParentNode(p);
  }
  return false;
}

// ---- Selection and display ----

void TKVTreeviewListe::SelectionnerNoeud(std::uint32_t ANumero)
{
  // The ancestors are deployed first, or the node would have no line to select. A number that has
  // no line afterwards leaves the selection empty.
  FTable->MakeVisible(ANumero);
  TKovalinListe& g = Grille();
  g.ViderSelection();
  const std::int32_t ligne = FTable->GetLigneDuNumero(ANumero);
  if (ligne > 0)
  {
    g.SelectionnerLigne(ligne);
    g.DeplacerCourante(0, ligne + FixedRows() - 1, true);
    g.AfficherSelection();
  }
  Invalidate();
  MettreAJourBoutons();
}

// Unlike SelectionnerNoeud, this neither moves the current cell nor scrolls to the selection;
// numbers without a line are skipped.
void TKVTreeviewListe::SelectionnerNoeuds(const std::vector<std::uint32_t>& ANumeros)
{
  TKovalinListe& g = Grille();
  g.ViderSelection();
  for (const std::uint32_t n : ANumeros) FTable->MakeVisible(n);
  // Lines are read once every ancestor is deployed: deploying moves the lines below.
  for (const std::uint32_t n : ANumeros)
  {
    const std::int32_t ligne = FTable->GetLigneDuNumero(n);
    if (ligne > 0) g.SelectionnerLigne(ligne);
  }
  if (!FTable->IsUpdating()) Invalidate();
  MettreAJourBoutons();
}

// Selects and also tells the caller through FOnNodeChange. For 0 or an unknown number the handler
// gets that number with an empty node.
void TKVTreeviewListe::ChoisirNoeud(std::uint32_t ANumero)
{
  SelectionnerNoeud(ANumero);
  if (FOnNodeChange) FOnNodeChange(this, ANumero, GetNoeud(ANumero));
  Rafraichir();
}

// Follows the order of the selected lines. A line without a node is left out, so the result may be
// shorter than the grid's selection.
std::vector<std::uint32_t> TKVTreeviewListe::GetNumerosSelectionnes() const
{
  std::vector<std::uint32_t> r;
  for (const std::uint32_t ligne : Grille().LignesSelectionnees())
  {
    const std::uint32_t n = FTable->GetNumeroDeLigne(static_cast<std::int32_t>(ligne));
    if (n != 0) r.push_back(n);
  }
  return r;
}

std::uint32_t TKVTreeviewListe::GetNumeroSelectionne() const
{
  const auto& s = Grille().LignesSelectionnees();
  if (s.empty()) return 0;
  // With several lines selected this is the last one, whereas editing, the space key and
  // FOnNodeChange take the first.
  return FTable->GetNumeroDeLigne(static_cast<std::int32_t>(*s.rbegin()));
}

// Edits the first selected node and returns true if the input ended on tvRetour; an empty
// selection or another kind of first column gives false.
bool TKVTreeviewListe::EditerNoeudSelectionne()
{
  const auto& s = Grille().LignesSelectionnees();
  if (s.empty()) return false;
  TKovalinListe& g = Grille();
  const std::int32_t rangee = static_cast<std::int32_t>(*s.begin()) + FixedRows() - 1;
  auto* colonne = dynamic_cast<TInfoColonneTreeList*>(g.ColonneParNumero(1));
  if (!colonne) return false;
  g.DeplacerCourante(0, rangee, false);
  TypeToucheDeValidation genre = tvRetour;
  bool continuer = false;
  colonne->AppliquerProcedureEdition(0, rangee, genre, continuer);
  // Focus goes back to the grid so that the keys handled by GererTouche work again after the
  // input.
  if (g.isVisible()) g.setFocus();
  return genre == tvRetour;
}

void TKVTreeviewListe::BasculerCoche(std::uint32_t ANumero)
{
  TypeTreeNode n;
  if (!TrouverNoeud(ANumero, n) || n.CheckType == ncNone || !n.Enabled) return;
  // The ccUserAction context lets FOnNodeChecked tell this toggle from a change made by
  // ModifierNoeud.
  FTable->CheckNode(ANumero, !n.Checked, ccUserAction);
  Rafraichir();
}

void TKVTreeviewListe::Rafraichir()
{
  if (!FTable->IsUpdating()) Invalidate();
}

// Brings the grid in line with the table: number of displayed lines first, then row heights, then
// buttons. The table calls it after each change of the tree, so it must not change the tree
// itself.
void TKVTreeviewListe::MettreAJourLignes()
{
  if (!FTable) return;
  const std::int32_t n = FTable->GetNombreLignes();
  MajNombreLignes(n, 0, 0);
  if (FVariableRowHeight)
  {
    // The base class's batch is named on purpose: this class's own would also open a batch of the
    // table and save the selection, while only row heights change here.
    const bool ouvert = TKVCustomSkinListe::BeginUpdate();
    for (std::int32_t l = 1; l <= n; ++l)
    {
      TypeTreeNode e;
      // A node of 3 text lines with a default height of 16 gets a row of 48; a count of 0 or less
      // is taken as 1.
      if (FTable->GetElement(FTable->GetNumeroDeLigne(l), e))
        SetRowHeights(l + FixedRows() - 1, DefaultRowHeight() * std::max(1, e.NombreLignes));
    }
    if (ouvert) TKVCustomSkinListe::EndUpdate();
  }
  MettreAJourBoutons();
}

bool TKVTreeviewListe::GetInfoNoeud(std::int32_t ALigne, TypeNodeInfo& AInfo) const
{
  AInfo = TypeNodeInfo{};
  const std::uint32_t n = ALigne > 0 ? FTable->GetNumeroDeLigne(ALigne) : 0;
  if (n == 0 || !FTable->GetElement(n, AInfo.Node)) return false;
  AInfo.Numero = n;
  AInfo.AbsoluteIndex = ALigne - 1;
  AInfo.Index = FTable->GetChildIndex(n);
  return true;
}

bool TKVTreeviewListe::GetInfoNoeudDeRangee(std::int32_t ARangee, TypeNodeInfo& AInfo) const
{
  return GetInfoNoeud(ARangee - FixedRows() + 1, AInfo);
}

bool TKVTreeviewListe::GetInfoCumulNoeud(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  IInterfaceurListe* source = GetInterfaceur();
  if (!source || !source->GetIndexAffichage()) return false;
  // The table has the tree column complete it.
  return source->GetInfoCumul(ANumero, AInfo);
}

// Climbs from the node to the root, putting each name in front, with HTML captions reduced to
// their plain text. The short form shortens the ancestors but not the node itself: "Feuille" under
// "Comptabilité générale" gives "Comptabil...\Feuille". The climb is bounded by the node count, as
// in EstDescendant.
std::string TKVTreeviewListe::CheminNoeud(std::uint32_t ANumero, bool ACourt) const
{
  std::string chemin;
  bool premier = true;
  for (std::uint32_t n = ANumero, i = 0; n != 0 && i <= static_cast<std::uint32_t>(FTable->NombreArticles()); ++i)
  {
    TypeTreeNode e;
    if (!FTable->GetElement(n, e)) break;
    std::string nom = Tronque(e.HtmlDocument ? HtmlToPlainText(e.HtmlDocument->HTMLString()) : e.Caption);
    if (ACourt && !premier) nom = Raccourci(nom);
    chemin = premier ? nom : nom + "\\" + chemin;
    premier = false;
    n = e.NumeroPere;
  }
  return chemin;
}

// Builds a throwaway level just to ask the grid for its indentation, then adds half a deploy
// button, so that the tree lines run through the middle of the buttons.
std::int32_t TKVTreeviewListe::XNiveau(std::int32_t ALevel)
{
  TypeInfoCumul c;
  c.CreateLevel(false, ALevel, ALevel + 1, dcLigneCustom);
  return Grille().GetDecalageNiveauCumul(c, true) + Grille().TailleBoutonDeploiement(false) / 2;
}

// ---- Switches ----

bool TKVTreeviewListe::ActiverCreation() const { return AvecBouton(bPlus); }
void TKVTreeviewListe::SetActiverCreation(bool AValeur) { SetAvecBouton(bPlus, AValeur); }
bool TKVTreeviewListe::ActiverDragDrop() const { return ORBOptions().Contient(AvecDragDrop); }

void TKVTreeviewListe::SetActiverDragDrop(bool AValeur)
{
  TORBOptions o = ORBOptions();
  AValeur ? o.Inclure(AvecDragDrop) : o.Exclure(AvecDragDrop);
  SetORBOptions(o);
}

bool TKVTreeviewListe::ActiverEdition() const { return ORBOptions().Contient(AvecModification); }

// Button and option are set together: the pencil button starts an edit, while the option decides
// whether F2, a click on the selected node and the editable mark of the lines work.
void TKVTreeviewListe::SetActiverEdition(bool AValeur)
{
  SetAvecBouton(bCrayon, AValeur);
  TORBOptions o = ORBOptions();
  AValeur ? o.Inclure(AvecModification) : o.Exclure(AvecModification);
  SetORBOptions(o);
}

bool TKVTreeviewListe::ActiverMultiSelection() const { return ORBOptions().Contient(AvecMultiSelec); }

void TKVTreeviewListe::SetActiverMultiSelection(bool AValeur)
{
  TORBOptions o = ORBOptions();
  AValeur ? o.Inclure(AvecMultiSelec) : o.Exclure(AvecMultiSelec);
  SetORBOptions(o);
}

bool TKVTreeviewListe::ActiverSuppression() const { return ORBOptions().Contient(AvecSuppression); }

void TKVTreeviewListe::SetActiverSuppression(bool AValeur)
{
  SetAvecBouton(bPoubelle, AValeur);
  TORBOptions o = ORBOptions();
  AValeur ? o.Inclure(AvecSuppression) : o.Exclure(AvecSuppression);
  SetORBOptions(o);
}

void TKVTreeviewListe::SetShowNodePath(bool AValeur)
{
  FShowNodePath = AValeur;
  if (AValeur)
  {
    // A row is made when there is none, so that row 0 exists before it becomes the fixed title
    // row. From then on the data rows sit one lower, which the conversions between line and row
    // allow for through FixedRows().
    if (RowCount() < 1) SetRowCount(1);
    SetFixedRows(1);
    SetRowHeights(0, DefaultRowHeight());
  }
  else
  {
    SetFixedRows(0);
    SetRowCount(std::max(0, RowCount() - 1));
  }
  MettreAJourLignes();
}

void TKVTreeviewListe::SetVariableRowHeight(bool AValeur)
{
  const bool avant = FVariableRowHeight;
  FVariableRowHeight = AValeur;
  // Going back to equal heights has to reset the rows here, since MettreAJourLignes leaves them
  // alone when the switch is off.
  if (avant && !AValeur)
  {
    const bool ouvert = TKVCustomSkinListe::BeginUpdate();
    for (std::int32_t r = FixedRows(); r < RowCount(); ++r) SetRowHeights(r, DefaultRowHeight());
    if (ouvert) TKVCustomSkinListe::EndUpdate();
  }
  MettreAJourLignes();
}

void TKVTreeviewListe::SetVariableIconSpacing(bool AValeur)
{
  FVariableIconSpacing = AValeur;
  MettreAJourLignes();
  Invalidate();
}

void TKVTreeviewListe::SetOnNodeAccederHint(TProcNodeStringEvent E)
{
  FOnNodeAccederHint = std::move(E);
  // The list's hint event is connected once a handler is given, and an empty handler does not
  // disconnect it: AccederHintNoeud then answers with the plain caption.
  if (FOnNodeAccederHint)
    SetSurAccederHint([this](TObject*, std::int32_t, std::int32_t ALigne, const std::string&, std::int32_t&) {
      return AccederHintNoeud(ALigne);
    });
}

void TKVTreeviewListe::SetOnNodeForcerHint(TProcAcceptNodeEvent E)
{
  FOnNodeForcerHint = std::move(E);
  if (FOnNodeForcerHint)
    SetSurForcerHint([this](TObject*, std::int32_t ALigne, const std::string&) { return ForcerHintNoeud(ALigne); });
}

std::string TKVTreeviewListe::AccederHintNoeud(std::int32_t ALigne)
{
  TypeNodeInfo info;
  if (!GetInfoNoeud(ALigne, info)) return {};
  // The hint starts as the caption, which the handler may replace.
  std::string texte = info.Node.Caption;
  if (FOnNodeAccederHint) FOnNodeAccederHint(this, info.Numero, info.Node, texte);
  return texte;
}

bool TKVTreeviewListe::ForcerHintNoeud(std::int32_t ALigne)
{
  TypeNodeInfo info;
  // Without a handler, or on a line without a node, the hint is not forced.
  bool accepte = false;
  if (FOnNodeForcerHint && GetInfoNoeud(ALigne, info)) FOnNodeForcerHint(this, info.Numero, info.Node, accepte);
  return accepte;
}

// ---- Default handlers ----

void TKVTreeviewListe::GererTouche(std::int32_t& AKey, Qt::KeyboardModifiers AShift)
{
  // Setting AKey to 0 marks the key as used. Space is used up even with nothing selected; keypad
  // plus and F2 are left to the list when creation or editing is switched off.
  if (AKey == Qt::Key_Space)
  {
    const auto& s = Grille().LignesSelectionnees();
    if (!s.empty()) BasculerCoche(FTable->GetNumeroDeLigne(static_cast<std::int32_t>(*s.begin())));
    AKey = 0;
  }
  else if (AKey == Qt::Key_Plus && (AShift & Qt::KeypadModifier))
  {
    if (ActiverCreation())
    {
      AKey = 0;
      if (FOnBoutonPlusClick) FOnBoutonPlusClick(this);
    }
  }
  else if (AKey == Qt::Key_F2)
  {
    if (ActiverEdition())
    {
      AKey = 0;
      EditerNoeudSelectionne();
    }
  }
}

// An emptied selection is announced too, as number 0 with an empty node, so a handler must expect
// 0. With several lines the first one is reported.
void TKVTreeviewListe::SelectionNoeudChangee()
{
  if (!FOnNodeChange) return;
  const auto& s = Grille().LignesSelectionnees();
  if (s.empty())
  {
    FOnNodeChange(this, 0, TypeTreeNode{});
    return;
  }
  const std::uint32_t n = FTable->GetNumeroDeLigne(static_cast<std::int32_t>(*s.begin()));
  FOnNodeChange(this, n, GetNoeud(n));
}

void TKVTreeviewListe::SupprimerSelection()
{
  const auto& s = Grille().LignesSelectionnees();
  if (s.empty()) return;
  const std::int32_t derniere = static_cast<std::int32_t>(*s.rbegin());
  SupprimerNoeuds(GetNumerosSelectionnes());
  ChoisirNoeud(FTable->GetNumeroDeLigne(derniere));
}

// Adds an empty child to the first selected node, or to the root, and opens the input on it at
// once. The node exists before it is named, so it must be removed again if the input is given up.
void TKVTreeviewListe::CreerNoeud()
{
  const auto& s = Grille().LignesSelectionnees();
  const std::uint32_t pere = s.empty() ? 0 : FTable->GetNumeroDeLigne(static_cast<std::int32_t>(*s.begin()));
  const std::uint32_t n = AjouterNoeud(pere, 2, TypeTreeNode::DefaultTreeNode(std::string{}, nullptr));
  if (n == 0) return;
  // The parent is deployed so that the new node has a line on which the input can open.
  if (pere != 0) DeployerNoeud(pere, false);
  const std::int32_t ligne = FTable->GetLigneDuNumero(n);
  bool entree = false;
  if (ligne > 0)
  {
    TKovalinListe& g = Grille();
    const std::int32_t rangee = ligne + FixedRows() - 1;
    auto* colonne = dynamic_cast<TInfoColonneTreeList*>(g.ColonneParNumero(1));
    if (colonne)
    {
      g.DeplacerCourante(0, rangee, false);
      TypeToucheDeValidation genre = tvRetour;
      bool continuer = false;
      colonne->AppliquerProcedureEdition(0, rangee, genre, continuer);
      entree = genre == tvRetour;
    }
  }
  // Without a line, without the tree column or without a final tvRetour the node is taken back.
  // That goes through the normal deletion, so FOnNodeDeleting is asked about it as well.
  if (entree)
    SelectionnerNoeud(n);
  else
    SupprimerNoeuds({n});
}

// ---- Update batch ----

bool TKVTreeviewListe::BeginUpdate()
{
  const bool ouvert = TKVCustomSkinListe::BeginUpdate();
  // A nested call finds the table already in its batch and skips this: saving again would replace
  // the selection noted before the changes with one read in the middle of them.
  if (!FTable->IsUpdating())
  {
    FTable->BeginUpdate();
    FSelectionSauvee = GetNumerosSelectionnes();
  }
  return ouvert;
}

void TKVTreeviewListe::EndUpdate()
{
  // The first EndUpdate closes the table's batch whatever the nesting, so inner code must call it
  // only when its own BeginUpdate returned true, as the methods here do.
  if (FTable->IsUpdating())
  {
    FTable->EndUpdate();
    // Done after the table's batch has ended, when lines are final again. Saved nodes that no
    // longer have a line are dropped. A selection made during the batch is replaced by the saved
    // one, unless that was empty.
    if (!FSelectionSauvee.empty())
    {
      TKovalinListe& g = Grille();
      g.ViderSelection();
      for (const std::uint32_t n : FSelectionSauvee)
      {
        const std::int32_t ligne = FTable->GetLigneDuNumero(n);
        if (ligne > 0) g.SelectionnerLigne(ligne);
      }
      FSelectionSauvee.clear();
    }
  }
  TKVCustomSkinListe::EndUpdate();
}

// ---- Arrow buttons and the other built-in buttons ----

void TKVTreeviewListe::BoutonFlecheClick(std::intptr_t ATag)
{
  const auto& s = Grille().LignesSelectionnees();
  // Moving works on exactly one selected node. A positive ATag moves it down, any other value up.
  if (s.size() == 1)
  {
    TypeNodeInfo origine;
    if (GetInfoNoeud(static_cast<std::int32_t>(*s.begin()), origine))
    {
      bool accepte = true;
      if (FOnNodeUpDown)
      {
        const std::uint32_t d = ATag > 0 ? GetFrereSuivant(origine.Numero) : GetFrerePrecedent(origine.Numero);
        TypeNodeInfo destination;
        // The handler is asked when there is a displayed sibling to change places with; otherwise
        // the move goes to the table unasked, and the table's answer decides.
        if (d != 0 && GetInfoNoeud(FTable->GetLigneDuNumero(d), destination))
          FOnNodeUpDown(this, origine, destination, accepte);
      }
      // The node has changed lines, so it is selected again by number.
      if (accepte && FTable->MoveUpDown(origine.Numero, ATag > 0 ? 1 : -1)) SelectionnerNoeud(origine.Numero);
    }
  }
  TKVCustomSkinListe::BoutonFlecheClick(ATag);
}

bool TKVTreeviewListe::DoUpdateEtatBoutonsFleches(bool& ABas, bool& AHaut)
{
  // A caller's handler decides alone and receives both states as they came in. Without one, both
  // arrows are off unless exactly one node is selected and the table allows the move.
  if (FOnNodeAcceptUpDown)
  {
    FOnNodeAcceptUpDown(this, GetNumerosSelectionnes(), ABas, AHaut);
    return true;
  }
  ABas = AHaut = false;
  const auto& s = Grille().LignesSelectionnees();
  if (s.size() == 1 && FTable)
  {
    const std::uint32_t n = FTable->GetNumeroDeLigne(static_cast<std::int32_t>(*s.begin()));
    if (n != 0) FTable->GetMoveUpDownStates(n, ABas, AHaut);
  }
  return true;
}

void TKVTreeviewListe::MettreAJourBoutons()
{
  // The base class sets its states first, and those below then take precedence.
  TKVCustomSkinListe::MettreAJourBoutons();
  if (!FTable) return;
  const auto& s = Grille().LignesSelectionnees();
  // The presence of the button is tested first, because its pointer is used straight away.
  const auto activer = [this](TypeBoutonInterne B, bool AValeur) {
    if (AvecBouton(B)) GetBoutonInterne(B)->setEnabled(AValeur);
  };
  // The caller is asked about the first selected line: column 0, and a line number counted from 1,
  // not a grid row.
  if (!s.empty() && FSurRequeteSuppression)
    activer(bPoubelle, FSurRequeteSuppression(this, TListCoord{0, static_cast<std::int32_t>(*s.begin())}));
  else
    activer(bPoubelle, !s.empty());
  const bool lignes = FTable->GetNombreLignes() > 0;
  activer(bDeploiement, lignes);
  activer(bExport, lignes);
  activer(bCrayon, !s.empty());
}

// ---- Mouse ----

void TKVTreeviewListe::SourisAppuyee(Qt::MouseButton AButton, TKovalinListe::TEtatTouches AShift, std::int32_t X,
                                     std::int32_t Y)
{
  // First half of click-to-edit: notes that the press fell on the selected node, for
  // SourisRelachee to act on. Any other button, and the second press of a double click, clears the
  // note, so their release starts no edit.
  FPresseSurSelection = false;
  if (AButton != Qt::LeftButton || (AShift & TKovalinListe::cDouble)) return;
  const TListCoord c = MouseCoord(X, Y);
  TypeNodeInfo info;
  if (GetInfoNoeudDeRangee(c.Y, info) && info.Numero == GetNumeroSelectionne()) FPresseSurSelection = true;
}

void TKVTreeviewListe::SourisRelachee(Qt::MouseButton AButton, std::int32_t X, std::int32_t Y)
{
  if (AButton != Qt::LeftButton) return;
  const TListCoord c = MouseCoord(X, Y);
  TypeNodeInfo info;
  if (!GetInfoNoeudDeRangee(c.Y, info)) return;
  // A level is rebuilt from the node's state just to ask the grid where the node's content starts;
  // C separates the indentation and deploy button from the check control and text.
  TypeInfoCumul cumul;
  cumul.CreateLevel(info.Node.EstDeploye, info.Node.Level, info.Node.Level + 1, dcLigneCustom);
  const std::int32_t C = Grille().GetDecalageTexteCumul(cumul);
  const bool coche = info.Node.CheckType != ncNone;
  // The check zone is one default row wide, both ends included: with C = 40 and a height of 16, X
  // from 40 to 56. At 56 it wins over the edit zone below, because it is tested first and returns.
  if (coche && X >= C && X <= C + DefaultRowHeight())
  {
    bool accepte = true;
    // This veto belongs to the mouse: the space key goes straight to BasculerCoche, which does not
    // ask it.
    if (FOnNodeChecking) FOnNodeChecking(this, info.Numero, info.Node, accepte);
    if (accepte) BasculerCoche(info.Numero);
    Rafraichir();
    return;
  }
  if (FPresseSurSelection && ((X >= C && !coche) || (X >= C + DefaultRowHeight() && coche)))
  {
    FPresseSurSelection = false;
    TKovalinListe& g = Grille();
    if (ORBOptions().Contient(AvecModification)) g.LancerEdition(c);
  }
}

// ---- Drag and drop ----

bool TKVTreeviewListe::DoDragCreate(TListCoord AOrigin, TDragControlKovalin& ADrag)
{
  TypeNodeInfo origine;
  if (!GetInfoNoeudDeRangee(AOrigin.Y, origine)) return false;
  ADrag.SetLookDragAction(dlaChangerPosition);
  // The dragged node travels with the drag as an extension, so that a drop target can find out
  // which node it is without knowing this grid.
  ADrag.Extensions().AjouterExtension(ITreeviewDragInfo::IID,
                                      TRef<ITreeviewDragInfo>(NouveauRef<TTreeViewDragInfo>(origine)));
  ADrag.SetTitle(origine.Node.Caption);
  // Without a handler the drag starts; a false answer cancels it.
  return !FOnDragCreateNoeud || FOnDragCreateNoeud(this, origine, ADrag);
}

void TKVTreeviewListe::DoDragInfos(TDragControlKovalin& ADrag, TDragState AState, TListCoord AOrigin,
                                   TListCoord ADestination)
{
  TypeNodeInfo origine, destination;
  const bool avecOrigine = GetInfoNoeudDeRangee(AOrigin.Y, origine);
  const bool avecDestination = GetInfoNoeudDeRangee(ADestination.Y, destination);
  if (avecOrigine && avecDestination)
  {
    bool accepte = AOrigin.Y != ADestination.Y;
    ADrag.SetHint(std::string{});
    if (accepte)
    {
      const TypeActionDrop a = destination.Node.ActionDrop;
      // The side follows the direction of the move: row 2 dragged to row 5 lands below it, row 5
      // dragged to row 2 lands above it. DoDropInfos uses the same comparison, and the two must
      // agree or the line shown would lie about the result.
      const bool dessus = AOrigin.Y < ADestination.Y;
      const auto position = [&] {
        ADrag.SetLookDragAction(dlaChangerPosition);
        ADrag.SetOverlayLine(dessus ? TDragControlKovalin::dlpBottom : TDragControlKovalin::dlpTop);
      };
      const auto dedans = [&] {
        // The target is already the node's parent, so dropping inside would bring nothing.
        if (destination.Numero == origine.Node.NumeroPere)
          accepte = false;
        else
        {
          ADrag.SetLookDragAction(dlaInsererDedans);
          ADrag.SetOverlayLine(TDragControlKovalin::dlpInside);
        }
      };
      if (EstDescendant(destination.Numero, origine.Numero))
        accepte = false;
      else if (a.Contient(adDropIn) && a.Contient(adMovePos))
      {
        // When the target takes both kinds of drop, its cell is split in two: the half further
        // from the origin means "place beside", the nearer half "put inside". For a cell from 100
        // to 116 reached from above, y = 112 places after it and y = 104 puts inside; reached from
        // below, it is the reverse.
        const TRect r = CellRect(ADestination.X < 0 ? 0 : ADestination.X, ADestination.Y, false);
        ADrag.SetOverlayRect(r);
        const std::int32_t m = (r.Top + r.Bottom) / 2;
        // The cursor is brought into the grid's coordinates to be compared with the cell.
        const std::int32_t y = Grille().mapFromGlobal(QCursor::pos()).y();
        if ((dessus && y > m) || (!dessus && y < m))
          position();
        else
          dedans();
      }
      else if (a.Contient(adDropIn))
        dedans();
      else if (a.Contient(adMovePos))
        position();
      else
        accepte = false;
    }
    if (!accepte)
    {
      // The action is set back because an earlier target may have left dlaInsererDedans, which
      // DoDropInfos would read as a drop inside.
      ADrag.SetLookDragAction(dlaChangerPosition);
      ADrag.SetHint(LoadResString(KVTreeviewListe_RS_ParentError));
    }
    ADrag.SetAcceptDrag(accepte);
    // Called after the default answer is set on ADrag, so the handler can still change it.
    if (FOnDragInfosNoeud) FOnDragInfosNoeud(this, ADrag, AState, origine, destination);
  }
  else if (ADrag.Control() != &Grille())
  {
    // For a drag from another control the handler alone judges; an info without a node has number
    // 0.
    if (FOnDragInfosNoeud) FOnDragInfosNoeud(this, ADrag, AState, origine, destination);
  }
  TKVCustomSkinListe::DoDragInfos(ADrag, AState, AOrigin, ADestination);
}

void TKVTreeviewListe::DoDropInfos(TDragControlKovalin& ADrag, TDropTargetInfo AInfo, TListCoord AOrigin,
                                   TListCoord ADestination)
{
  TypeNodeInfo origine, destination;
  const bool trouves = GetInfoNoeudDeRangee(AOrigin.Y, origine) && GetInfoNoeudDeRangee(ADestination.Y, destination);
  // The drop kind is read back from the action DoDragInfos left on the drag: inside if it said so,
  // otherwise above or below according to the direction.
  TypeDropKind genre = ADrag.DragAction() == dlaInsererDedans ? dkInside
                       : AOrigin.Y > ADestination.Y         ? dkUp
                                                            : dkBottom;
  if (AInfo == dtiExchangePos && ADestination.Y >= 0 && ADestination.Y != AOrigin.Y && trouves)
  {
    bool accepte = true;
    if (FOnDropInfosNoeud) FOnDropInfosNoeud(this, ADrag, AInfo, origine, destination, genre, accepte);
    // The table refuses a move into the node's own subtree.
    if (accepte && FTable->MoveNode(origine.Numero, destination.Numero, genre))
    {
      // The move has changed the node's line, so it is selected again by number.
      SelectionnerNoeud(origine.Numero);
      Rafraichir();
    }
  }
  else if (AInfo != dtiExchangePos && FOnDropInfosNoeud)
  {
    // Here the handler does all the work: its answer is not read and the tree is not moved. Either
    // info may be empty.
    bool accepte = true;
    FOnDropInfosNoeud(this, ADrag, AInfo, origine, destination, genre, accepte);
  }
  TKVCustomSkinListe::DoDropInfos(ADrag, AInfo, AOrigin, ADestination);
}

// ---- Tree lines ----

void TKVTreeviewListe::DoPaint()
{
  // Draws the dotted links over the rows already painted, working out each row from its own node
  // and ancestors. Rows can therefore be drawn in any scroll position without knowing those above.
  if (!FShowLines || !FTable || FTable->GetNombreLignes() == 0 || FTable->GetRootNode().NumerosFils.empty()) return;
  TKovalinListe& g = Grille();
  TCanvas& canvas = g.GetCanvasCourant();
  if (!canvas.AvecSupport()) return;
  const TColor ancienne = canvas.Brush().Color;
  canvas.Brush().Color = CouleurHex(0x808080);
  const std::int32_t premiere = std::max(g.CelluleHautGauche().Y, FixedRows());
  const TRect premierRect = CellRect(0, FixedRows(), false);
  const std::int32_t hautDonnees = premierRect.Top;
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info);
  const std::int32_t basVisible = info.Vert.LimiteGrille;
  // Dots on even pixels of the grid, so that they stay in step from row to row.
  const auto vertical = [&](std::int32_t X, std::int32_t Y1, std::int32_t Y2) {
    // Clipped to the data area, so that a line neither runs over the title row nor past the bottom
    // of the grid.
    Y1 = std::max(Y1, hautDonnees);
    Y2 = std::min(Y2, basVisible);
    for (std::int32_t y = Y1 + (Y1 & 1); y < Y2; y += 2) canvas.FillRect(TRect{X, y, X + 1, y + 1});
  };
  const auto horizontal = [&](std::int32_t X1, std::int32_t X2, std::int32_t Y) {
    for (std::int32_t x = X1 + (X1 & 1); x < X2; x += 2) canvas.FillRect(TRect{x, Y, x + 1, Y + 1});
  };
  for (std::int32_t r = premiere; r < RowCount(); ++r)
  {
    const std::int32_t hauteur = g.RowHeight(r);
    // A hidden row has no height and gets no line.
    if (hauteur <= 0) continue;
    const TRect cell = CellRect(0, r, false);
    if (cell.Top >= basVisible) break;
    TypeNodeInfo n;
    if (!GetInfoNoeudDeRangee(r, n)) continue;
    const std::int32_t L = n.Node.Level;
    const std::int32_t milieu = (cell.Top + cell.Bottom) / 2;
    const std::int32_t x = XNiveau(L);
    // This node's own segment, on through the row when a sibling follows.
    const bool suivant = FTable->GetNextSibling(n.Numero) != 0;
    // Nothing lies above the first data row, so its line starts at the middle instead of the top.
    const std::int32_t debut = r == FixedRows() ? milieu : cell.Top;
    // For a row from 16 to 32 the middle is 24: with a following sibling the line covers the whole
    // row, while for the last child it stops at 24, where the branch leaves.
    vertical(x, debut, suivant ? cell.Bottom : milieu + 1);
    horizontal(x + 2, x + (XNiveau(L + 1) - x), milieu);
    // Ancestors whose later siblings lie below carry their line through this row.
    std::uint32_t a = n.Node.NumeroPere;
    // Level and ancestor climb together, so each line lands at its own ancestor's indentation. For
    // a node of level 3 whose parent is a last child but whose grandparent has a next sibling,
    // just the line of level 1 is drawn.
    for (std::int32_t l = L - 1; l >= 1 && a != 0; --l)
    {
      if (FTable->GetNextSibling(a) != 0) vertical(XNiveau(l), cell.Top, cell.Bottom);
      a = FTable->GetParentNode(a);
    }
    // The deploy button stays over the lines.
    if (!n.Node.NumerosFils.empty() || n.Node.HasChildren)
    {
      TypeInfoCumul c;
      if (GetInfoCumulNoeud(n.Numero, c))
      {
        TListORBDrawState etat;
        if (g.EstLigneSelectionnee(r - FixedRows() + 1)) etat.Inclure(gdSelected);
        g.DrawDeployButton(cell, c, etat, false);
      }
    }
  }
  // The canvas is the grid's, so its brush colour must be put back; an early exit added after the
  // colour change would have to do the same.
  canvas.Brush().Color = ancienne;
}
