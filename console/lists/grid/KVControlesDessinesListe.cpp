// The controls drawn in a list grid: made on one of four surfaces, given the grid's
// answers, kept in registration order, found by name and class, removed.
#include "console/lists/grid/KVControlesDessinesListe.h"

#include <algorithm>

#include <QWidget>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
// Builds the controls drawn inside a list grid and owns them until they are removed. Creer turns a
// surface number into an owner widget and canvas sources, then Enregistrer connects the control's
// callbacks to this object and stores it. The Ajouter methods add what is particular to each kind
// and return a borrowed pointer, or nullptr when the surface cannot be used. The callbacks capture
// this object, so it must outlive their use. Removal takes a control out of the list before
// destroying it, and has the grid's controller forget it in between.
constexpr TypeCodeChar GLYPHE_TROIS_POINTS = 0xF141;
}  // namespace

// Surface 0 is the grid through its off-screen picture, 1 the grid's current canvas, and 2 and 3
// the container's fixed areas 0 and 1. Any other number gives nullptr, as do 2 and 3 when the grid
// has no container.
template <class T>
T* TControlesDessinesListe::Creer(std::int32_t ASurface, const std::string& ANom, const std::string& AHint)
{
  if (ASurface < 0 || ASurface > 3) return nullptr;
  QWidget* proprietaire = &G;
  TSourceCanvas cellule, direct;
  if (ASurface <= 1)
  {
    TKovalinListe* g = &G;
    // The sources are functions and not stored pointers, so the canvas is looked up at each use
    // and a replaced picture is followed.
    cellule = [g]() -> TCanvas* { return &g->BitmapHorsEcran().Canvas(); };
    direct = [g]() -> TCanvas* { return &g->GetCanvasCourant(); };
  }
  else
  {
    // The fixed areas belong to the list; a grid without one has none.
    TKVCustomSkinListe* liste = G.Conteneur();
    if (!liste) return nullptr;
    const std::int32_t zone = ASurface - 2;
    proprietaire = liste;
    cellule = [liste, zone]() -> TCanvas* { return &liste->ZonesFixes().BitmapZoneFixe(zone).Canvas(); };
    // Qt paints a widget only in its paint event: the list's picture stands for its canvas.
    direct = cellule;
  }
  T* controle = Nouveau<T>(proprietaire, std::move(cellule), std::move(direct), ASurface == 1,
                           static_cast<TCursor>(crKVClic));
  // Name and hint are set before the control enters the list, where Chercher can find it by that
  // name.
  controle->SetName(ANom);
  controle->SetHint(AHint);
  Enregistrer(controle);
  return controle;
}

// Takes ownership of AControl and ignores null. Nothing checks for repeats, so a control must be
// registered once, or two entries would own it.
void TControlesDessinesListe::Enregistrer(TDrawControl* AControl)
{
  if (!AControl) return;
  AControl->SetPeutDessiner([this](TDrawControl& C) { return PeutDessiner(C); });
  AControl->SetPeutDeplacer([this](TDrawControl& C) { return PeutDeplacer(C); });
  AControl->SetSurRafraichi([this](TDrawControl& C) { Rafraichir(C); });
  AControl->SetEchelle([this](TDrawControl&) { return G.RatioZoom(); });
  AControl->SetPreparationPolice([this](TDrawControl& C, TCanvas& ACanvas) { PreparerPolice(C, ACanvas); });
  FControles.emplace_back(AControl);
}

bool TControlesDessinesListe::PeutDessiner(TDrawControl& AControl) const
{
  // An export pass measures and records: nothing is painted then.
  if (G.CanvasSansHandle()) return false;
  // A control of the grid may not paint by itself while the grid is painting; one owned by the
  // container is not held back by that.
  if (AControl.Owner() == &G) return !G.EnPeinture();
  return true;
}

bool TControlesDessinesListe::PeutDeplacer(TDrawControl& AControl) const
{
  if (FBlocageDeplacement) return false;
  // The container is tested first so that a control without an owner does not match a missing
  // container.
  return AControl.Owner() == &G || (G.Conteneur() && AControl.Owner() == G.Conteneur());
}

// Qt's update() queues a repaint and merges repeated requests, so this can be called for several
// controls in a row at little cost.
void TControlesDessinesListe::Rafraichir(TDrawControl& AControl)
{
  if (AControl.Owner() == &G)
    G.update();
  else if (G.Conteneur())
    G.Conteneur()->update();
}

// Gives a control the title font or the list font according to where it stands.
void TControlesDessinesListe::PreparerPolice(TDrawControl& AControl, TCanvas& ACanvas)
{
  // Assigning a whole font below replaces its resolution as well, so the canvas's own value is
  // kept here and put back at the end.
  const std::int32_t ppi = ACanvas.Font().PixelsPerInch();
  bool titre = false;
  if (AControl.Owner() == &G && G.FixedRows() > 0)
  {
    TKovalinListe::TInfosDessin info;
    G.CalculerInfosDessin(info);
    // The control's top edge decides: with a fixed limit of 40, a control at 39 gets the title
    // font and one at 40 the list font. A control that supports IRejetterLookTitre keeps the list
    // look even in the title rows.
    titre = AControl.GetPosition().Y < info.Vert.LimiteFixe && !Supports<IRejetterLookTitre>(&AControl);
  }
  if (titre)
  {
    ACanvas.Font() = G.PoliceTitre();
    ACanvas.Font().SetColor(G.CouleurTexteTitre());
  }
  else
  {
    ACanvas.Font() = G.PoliceListe();
    ACanvas.Font().SetColor(CouleurTexte(true));
  }
  ACanvas.Font().SetPixelsPerInch(ppi);
}

// Keeps at most one button checked per group index once a button is checked. Unchecking one leaves
// the others alone, so a group may have none checked.
void TControlesDessinesListe::GroupeRadio(TDrawRadioButton& AButton)
{
  if (AButton.Checked())
    for (const TDrawControlPossede& c : FControles)
    {
      // The search covers all registered controls whatever their surface, so buttons in the grid
      // and in a fixed area exclude each other if they share an index. Other kinds of control fail
      // the cast and are passed over.
      auto* autre = dynamic_cast<TDrawRadioButton*>(c.get());
      if (autre && autre != &AButton && autre->GroupIndex() == AButton.GroupIndex() && autre->Checked())
        autre->SetChecked(false);
    }
  AButton.Invalidate();
  G.update();
}

TCellButton* TControlesDessinesListe::AjouterBoutonImage(const std::string& ANom, const std::string& AImage,
                                                         const std::string& AHint, TNotifyEvent AOnClick,
                                                         std::int32_t ASurface)
{
  TCellButton* b = Creer<TCellButton>(ASurface, ANom, AHint);
  if (!b) return nullptr;
  b->SetPng(AImage);
  b->SetOnClick(std::move(AOnClick));
  return b;
}

TCellGroupedButton* TControlesDessinesListe::AjouterBoutonsGroupes(const std::string& ANom,
                                                                   TDrawGroupButtons::TOnButtonClick AOnClick,
                                                                   std::int32_t ASurface)
{
  TCellGroupedButton* g = Creer<TCellGroupedButton>(ASurface, ANom, {});
  if (!g) return nullptr;
  g->SetOnButtonClick(std::move(AOnClick));
  return g;
}

TCellComboBox* TControlesDessinesListe::AjouterComboBox(const std::string& ANom, const std::string& AHint,
                                                        TDrawCombobox::TOnChange AOnChange, std::int32_t ASurface)
{
  TCellComboBox* c = Creer<TCellComboBox>(ASurface, ANom, AHint);
  if (!c) return nullptr;
  // Made with the first combo box and shared by the later ones. This object owns it, and the combo
  // boxes receive a plain pointer.
  if (!FListeDeroulante) FListeDeroulante = std::make_unique<TAutoCloseListBoxAbstractLinker>(&G);
  c->SetLinker(FListeDeroulante.get());
  c->SetOnChange(std::move(AOnChange));
  if (ASurface >= 2)
  {
    // The list opens under the control in its fixed area: the point goes from the
    // area's picture to the list, then to the grid, which owns the drop-down.
    const std::int32_t zone = ASurface - 2;
    c->SetPositionCallback([this, zone](TDrawCombobox&, TPoint& APoint) {
      TKVCustomSkinListe* liste = G.Conteneur();
      // The container is read when the list opens and not when the combo box is made. Without one,
      // the point is left as it came.
      if (!liste) return;
      const TRect z = liste->ZonesFixes().ZoneFixe(zone);
      // With the area at (10, 5) and a point (20, 30) in its picture, the point in the container
      // is (30, 35). If the grid sits at (0, 25) in the container, the result is (30, 10). Qt's
      // mapFrom requires the container to be an ancestor of the grid.
      const QPoint p = G.mapFrom(liste, QPoint(APoint.X + z.Left, APoint.Y + z.Top));
      APoint = TPoint{p.x(), p.y()};
    });
  }
  return c;
}

TCellButton* TControlesDessinesListe::AjouterBoutonPicto(const std::string& ANom, const TypeInfoChar& APicto,
                                                         const TypeInfoChar& APictoEnfonce, const std::string& AHint,
                                                         TNotifyEvent AOnClick, std::int32_t ATaille,
                                                         std::int32_t ATaille2, std::int32_t ASurface)
{
  TCellButton* b = Creer<TCellButton>(ASurface, ANom, AHint);
  if (!b) return nullptr;
  // A size of 0 means the default row height, and a second size of 0 repeats the first. With rows
  // of 20, sizes 0 and 0 give 20 and 20, while 16 and 0 give 16 and 16.
  const std::int32_t taille = ATaille == 0 ? G.DefaultRowHeight() : ATaille;
  b->SetPictos(APicto, APictoEnfonce, taille, ATaille2 == 0 ? taille : ATaille2);
  b->SetOnClick(std::move(AOnClick));
  return b;
}

TCellButton* TControlesDessinesListe::AjouterBoutonPoints(const std::string& ANom, const std::string& AHint,
                                                          TNotifyEvent AOnClick, std::int32_t ASurface)
{
  // The two zero sizes make the picture as high as a default row, and there is no separate picture
  // for the pressed state.
  TCellButton* b = AjouterBoutonPicto(ANom, TypeInfoChar::CreateBasic(GLYPHE_TROIS_POINTS, clNone, efsNormal, rNormal),
                                      TypeInfoChar::Empty(), AHint, std::move(AOnClick), 0, 0, ASurface);
  if (!b) return nullptr;
  b->SetHasCaption(true);
  b->SetThreeDots(true);
  return b;
}

TDrawCheckbox* TControlesDessinesListe::AjouterCheckBox(const std::string& ANom, const std::string& ACaption,
                                                        const std::string& AHint, TNotifyEvent AOnClick,
                                                        std::int32_t ASurface)
{
  TDrawCheckbox* c = Creer<TDrawCheckbox>(ASurface, ANom, AHint);
  if (!c) return nullptr;
  c->SetCaption(ACaption);
  c->SetOnClick(std::move(AOnClick));
  return c;
}

TDrawRadioButton* TControlesDessinesListe::AjouterRadioButton(const std::string& ANom, const std::string& ACaption,
                                                              const std::string& AHint, std::int32_t AGroupe,
                                                              TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TDrawRadioButton* r = Creer<TDrawRadioButton>(ASurface, ANom, AHint);
  if (!r) return nullptr;
  r->SetCaption(ACaption);
  r->SetOnClick(std::move(AOnClick));
  // The button cannot see its neighbours, so it hands the exclusion within its group to
  // GroupeRadio, which has the whole list.
  r->SetGroupHandler([this](TDrawRadioButton& B) { GroupeRadio(B); });
  r->SetGroupIndex(AGroupe);
  return r;
}

TDrawToggleSwitch* TControlesDessinesListe::AjouterToggleSwitch(const std::string& ANom, const std::string& ATexteGauche,
                                                                const std::string& ATexteDroite, const std::string& AHint,
                                                                TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TDrawToggleSwitch* t = Creer<TDrawToggleSwitch>(ASurface, ANom, AHint);
  if (!t) return nullptr;
  t->SetTexts(ATexteGauche, ATexteDroite);
  t->SetOnClick(std::move(AOnClick));
  return t;
}

TDrawImage* TControlesDessinesListe::AjouterImage(const std::string& ANom, const std::string& AImage,
                                                  const std::string& AHint, std::int32_t ASurface)
{
  TDrawImage* i = Creer<TDrawImage>(ASurface, ANom, AHint);
  if (!i) return nullptr;
  i->SetPng(AImage);
  return i;
}

TDrawImage* TControlesDessinesListe::AjouterImageInfoChar(const std::string& ANom, const TypeInfoChar& APicto,
                                                          const std::string& AHint, std::int32_t ATaille,
                                                          std::int32_t ASurface)
{
  TDrawImage* i = Creer<TDrawImage>(ASurface, ANom, AHint);
  if (!i) return nullptr;
  // The default leaves a small margin in the row, scaled to the screen: with rows of 20 and a
  // scaled margin of 2, the picture is 18. A size given by the caller is used as it is.
  i->SetPictoInfo(APicto, ATaille == 0 ? G.DefaultRowHeight() - ScaleToDPI(2) : ATaille, 0);
  return i;
}

TCellZoneClick* TControlesDessinesListe::AjouterZoneClic(const std::string& ANom, const std::string& AHint,
                                                         TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TCellZoneClick* z = Creer<TCellZoneClick>(ASurface, ANom, AHint);
  if (!z) return nullptr;
  z->SetOnClick(std::move(AOnClick));
  return z;
}

void TControlesDessinesListe::Vider()
{
  // Taken out first: a control that goes may look at the list.
  std::vector<TDrawControlPossede> controles;
  controles.swap(FControles);
  // Called while the controls still exist, before the loop destroys them from last to first. It
  // passes nullptr because no single control is meant.
  G.Controleur().OublierControle(nullptr);
  while (!controles.empty()) controles.pop_back();
}

// A pointer that is not in the list is ignored, so removing the same control twice does no harm as
// long as its address has not been reused.
void TControlesDessinesListe::Retirer(TDrawControl* AControl)
{
  const auto i = std::find_if(FControles.begin(), FControles.end(),
                              [AControl](const TDrawControlPossede& C) { return C.get() == AControl; });
  if (i == FControles.end()) return;
  // The local variable keeps the control alive past the erase and the call to the controller. It
  // is destroyed on return, when the list no longer holds it.
  TDrawControlPossede controle = std::move(*i);
  FControles.erase(i);
  G.Controleur().OublierControle(AControl);
}

// Derived classes match too, since the test is InheritsFrom.
void TControlesDessinesListe::RetirerDeClasse(TClass AClasse)
{
  // Goes backwards so that an erase shifts just the entries already visited.
  for (std::size_t i = FControles.size(); i-- > 0;)
  {
    // The size is read again because destroying the previous control may itself have removed
    // others and left i past the end.
    if (i >= FControles.size() || !FControles[i]->InheritsFrom(AClasse)) continue;
    TDrawControlPossede controle = std::move(FControles[i]);
    FControles.erase(FControles.begin() + static_cast<std::ptrdiff_t>(i));
    G.Controleur().OublierControle(controle.get());
  }
}

// Finds again the surface number that Creer was given. Null or a control with another owner also
// answers 0, so 0 alone does not prove that the control is on the grid.
std::int32_t TControlesDessinesListe::Surface(TDrawControl* AControl) const
{
  if (!AControl) return 0;
  if (AControl->Owner() == &G) return AControl->Direct() ? 1 : 0;
  TKVCustomSkinListe* liste = G.Conteneur();
  if (liste && AControl->Owner() == liste)
  {
    // Both fixed areas have the same owner, so the canvas the control uses tells them apart.
    if (AControl->UtiliseCanvas(&liste->ZonesFixes().BitmapZoneFixe(0).Canvas())) return 2;
    if (AControl->UtiliseCanvas(&liste->ZonesFixes().BitmapZoneFixe(1).Canvas())) return 3;
  }
  return 0;
}

bool TControlesDessinesListe::ListeDeroulanteVisible() const
{
  // There is no drop-down until the first combo box is added, and its list may not exist yet, so
  // both are tested before asking whether it is visible.
  return FListeDeroulante && FListeDeroulante->Liste() && FListeDeroulante->Liste()->isVisible();
}

// The first registered match wins when names repeat. Passing a base class widens the search to its
// descendants.
TDrawControl* TControlesDessinesListe::Chercher(const std::string& ANom, TClass AClasse) const
{
  for (const TDrawControlPossede& c : FControles)
    if (c->InheritsFrom(AClasse) && c->GetName() == ANom) return c.get();
  return nullptr;
}
