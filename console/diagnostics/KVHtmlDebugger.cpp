/*
 * Shows a viewer's document as a tree and links each node number to its element through FContenus.
 * Charger fills both together; after that, a node change looks up the element, writes its details
 * to the memo, then scrolls the viewer and frames the element there. SelectionnerContenu goes the
 * other way, from element to node, with the change handler removed so that the viewer is not
 * driven back. The map holds plain pointers to elements the document owns, so Charger has to run
 * again once those elements are replaced. The two factories at the end create the debugger
 * windows.
 */
#include "console/diagnostics/KVHtmlDebugger.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "console/diagnostics/KVHtmlDebuggerCalculs.h"
#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLMemoDebug.h"
#include "console/html/KVHTMLViewer.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVHtmlDebugger)
KV_CLASSE_IMPL(TInstanciateurTVDebugger)
KV_CLASSE_IMPL(TInstanciateurMemoDebugger)

TKVHtmlDebugger::TKVHtmlDebugger(QObject* AOwner, TKVCustomHTMLViewer* AVisionneuse)
    : TKVSkinForm(AOwner, 1), FVisionneuse(AVisionneuse)
{
  FormCreate();
}

TKVHtmlDebugger::~TKVHtmlDebugger() = default;

void TKVHtmlDebugger::FormCreate()
{
  setWindowTitle("HTML");
  resize(800, 600);
  FTVDebug = new TKVTreeviewListe(this);
  FTVDebug->SetName("TVDebug");
  FTVDebug->SetActiverEdition(false);
  FTVDebug->SetActiverDragDrop(false);
  FTVDebug->SetAvecBouton(bRecherche, true);
  FTVDebug->SetAvecBouton(bExport, false);
  FMemo = new QPlainTextEdit(this);
  FMemo->setReadOnly(true);
  FMemo->setObjectName("Memo");
  FMemo->setFixedHeight(ScaleToDPI(140));
  auto* disposition = new QVBoxLayout(this);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->setSpacing(ScaleToDPI(2));
  disposition->addWidget(FTVDebug, 1);
  disposition->addWidget(FMemo);
  if (TKVSkinListeBoutonImage* bouton = FTVDebug->AjouterBouton(true, -1))
  {
    bouton->SetPicto(C_icon_punition, clNone);
    bouton->SetOnClick([this](TObject*) { MarquerDecalages(); });
  }
  FTVDebug->SetOnNodeChange([this](TObject*, std::uint32_t ANumero, const TypeTreeNode&) { TVDebugChange(ANumero); });
  // The marks are the debugger's own: the user cannot change them.
  FTVDebug->SetOnNodeChecking([](TObject*, std::uint32_t, const TypeTreeNode&, bool& AAccept) { AAccept = false; });
  // The title is appended to whatever hint the tree already has; a number absent from the map
  // leaves it unchanged.
  FTVDebug->SetOnNodeAccederHint([this](TObject*, std::uint32_t ANumero, const TypeTreeNode&, std::string& AHint) {
    if (THtmlContent* c = Contenu(ANumero)) AHint += HintTitreHtml(c);
  });
}

THtmlContent* TKVHtmlDebugger::Contenu(std::uint32_t ANumero) const
{
  auto it = FContenus.find(ANumero);
  return it == FContenus.end() ? nullptr : it->second;
}

// Linear search through the map, since lookups are normally made by number. 0 can mean "not found"
// because it is the parent number given to the root, not a node.
std::uint32_t TKVHtmlDebugger::NumeroDe(const THtmlContent* AContenu) const
{
  for (const auto& [numero, contenu] : FContenus)
    if (contenu == AContenu) return numero;
  return 0;
}

void TKVHtmlDebugger::AjouterEnfants(THtmlContent* AContenu, std::uint32_t ANumero)
{
  for (const auto& enfant : AContenu->ChildNodes())
  {
    // The node is created before the recursion because its number is the parent of the next level.
    const std::uint32_t n =
        FTVDebug->AjouterFils(ANumero, TypeTreeNode::DefaultHtmlTreeNode(LibelleNoeudHtml(enfant.get()), nullptr));
    FContenus[n] = enfant.get();
    AjouterEnfants(enfant.get(), n);
  }
}

void TKVHtmlDebugger::Charger()
{
  // The QPointer becomes null when the viewer is destroyed; the tree is then left as it was.
  if (!FVisionneuse) return;
  // The result tells whether this call has to close the batch; EndUpdate runs only when it is
  // true.
  const bool lot = FTVDebug->BeginUpdate();
  FTVDebug->Vider();
  FContenus.clear();
  THtmlDocument& document = FVisionneuse->Document();
  const std::uint32_t racine = FTVDebug->AjouterFils(0, TypeTreeNode::DefaultTreeNode(document.TypeToString(), nullptr));
  // The document itself is mapped too, so choosing the root shows its details like those of any
  // other element.
  FContenus[racine] = &document;
  AjouterEnfants(&document, racine);
  if (const std::uint32_t premier = FTVDebug->GetPremierNumero()) FTVDebug->DeployerNoeud(premier, false);
  if (lot) FTVDebug->EndUpdate();
}

void TKVHtmlDebugger::TVDebugChange(std::uint32_t ANumero)
{
  // Cleared before the lookup, so that no current node, or an unknown one, leaves an empty memo
  // rather than the previous element's details.
  FMemo->clear();
  if (ANumero == 0) return;
  if (THtmlContent* c = Contenu(ANumero)) AfficherDetails(c);
}

void TKVHtmlDebugger::AfficherDetails(THtmlContent* AContenu)
{
  for (const std::string& ligne : DetailsContenu(AContenu)) FMemo->appendPlainText(QString::fromStdString(ligne));
  if (!FVisionneuse) return;
  // Without a top, as for a block drawn nowhere, the scroll position stays as it is, but the
  // refresh and the frame request still follow.
  if (const std::optional<int> haut = HautAffiche(AContenu))
  {
    QScrollBar* barre = FVisionneuse->BarreDefilement();
    const int position = barre ? barre->value() : 0;
    if (const std::optional<int> nouvelle = DefilementPourMontrer(*haut, position, FVisionneuse->height()); nouvelle && barre)
      barre->setValue(*nouvelle);
  }
  // The order matters: scroll first, then refresh, then frame, so that the frame is drawn for the
  // final position and after the refresh.
  FVisionneuse->RefreshDisplay();
  FVisionneuse->DrawDebugFrame(AContenu);
}

void TKVHtmlDebugger::SelectionnerContenu(THtmlContent* AContenu)
{
  const std::uint32_t n = NumeroDe(AContenu);
  // An element that is not in the loaded tree leaves the current choice untouched.
  if (n == 0) return;
  // Neither the memo nor the viewer follow a choice made from the viewer itself.
  FTVDebug->SetOnNodeChange({});
  FTVDebug->ChoisirNoeud(n);
  // This must do the same as the handler set in FormCreate, which it replaces for the rest of the
  // form's life.
  FTVDebug->SetOnNodeChange([this](TObject*, std::uint32_t ANumero, const TypeTreeNode&) { TVDebugChange(ANumero); });
}

// Can be run repeatedly: each pass recomputes every node found, so an element no longer displaced
// loses its check and colour.
void TKVHtmlDebugger::MarquerDecalages()
{
  std::vector<std::uint32_t> marques;
  const bool lot = FTVDebug->BeginUpdate();
  for (const auto& [numero, contenu] : FContenus)
  {
    // A working copy: changes reach the tree only through ModifierNoeud.
    TypeTreeNode noeud;
    if (!FTVDebug->TrouverNoeud(numero, noeud)) continue;
    const bool decale = EstDecale(contenu);
    // A check is cleared while the node still has one: a node without check keeps its state.
    if (noeud.Checked && !decale)
    {
      noeud.Checked = false;
      FTVDebug->ModifierNoeud(numero, noeud);
    }
    noeud.Checked = decale;
    noeud.CheckType = decale ? ncCheck : ncNone;
    noeud.FontColor = decale ? 255 : 0;
    FTVDebug->ModifierNoeud(numero, noeud);
    if (decale) marques.push_back(numero);
  }
  if (lot) FTVDebug->EndUpdate();
  // Selection waits until the loop is over and the batch closed, using the numbers gathered on the
  // way.
  for (std::uint32_t n : marques) FTVDebug->SelectionnerNoeud(n);
}

TRef<IHtmlTVDebugger> TInstanciateurTVDebugger::Creer(QWidget* AVisionneuse)
{
  auto* visionneuse = dynamic_cast<TKVCustomHTMLViewer*>(AVisionneuse);
  if (!visionneuse) return nullptr;
  QWidget* proprietaire = visionneuse->window();
  // A viewer that is itself a top-level window would otherwise become the owner of its own
  // debugger.
  if (!proprietaire || proprietaire == visionneuse) proprietaire = Ecran::FormePrincipale();
  return TRef<IHtmlTVDebugger>(new TKVHtmlDebugger(proprietaire, visionneuse));
}

TRef<IHTMLMemoDebug> TInstanciateurMemoDebugger::Creer(QWidget* AProprietaire)
{
  return TRef<IHTMLMemoDebug>(new TKVHTMLMemoDebug(AProprietaire));
}
