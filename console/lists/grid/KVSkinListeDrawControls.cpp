// The grid's drawn controls: made on one of four surfaces, given the grid's answers,
// kept in its list, found by name and class, removed.
#include <algorithm>

#include <QWidget>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
constexpr TypeCodeChar GLYPHE_TROIS_POINTS = 0xF141;
}  // namespace

// Common factory of the AjouterXxx methods below. It returns null for a surface outside 0 to 3, or
// for a fixed area when the grid has no container, and those methods pass the null on, so callers
// must test for it. The pointer returned is not the caller's to delete: the control is held in
// FDrawControls.
template <class T>
T* TKovalinListe::CreerDrawControl(std::int32_t ASurface, const std::string& ANom, const std::string& AHint)
{
  if (ASurface < 0 || ASurface > 3) return nullptr;
  QWidget* proprietaire = this;
  TSourceCanvas cellule, direct;
  // Both sources are functions, so the canvas is looked up when a source is called, not when the
  // control is made.
  if (ASurface <= 1)
  {
    cellule = [this]() -> TCanvas* { return &FBitmap->Canvas(); };
    direct = [this]() -> TCanvas* { return &GetCanvasCourant(); };
  }
  else
  {
    // The fixed areas belong to the list; a grid without one has none.
    if (!FConteneur) return nullptr;
    // The lambda captures this local pointer, not the grid's field: the control keeps the
    // container it was made with.
    TKVCustomSkinListe* liste = FConteneur;
    // Surfaces 2 and 3 become zones 0 and 1. AjouterComboBox does the same subtraction and
    // SurfaceDrawControl reverses it.
    const std::int32_t zone = ASurface - 2;
    proprietaire = liste;
    cellule = [liste, zone]() -> TCanvas* { return &liste->ZonesFixes().BitmapZoneFixe(zone).Canvas(); };
    // Qt paints a widget only in its paint event: the list's picture stands for its canvas.
    direct = cellule;
  }
  // The flag is true for surface 1 alone, which shares its owner with surface 0;
  // SurfaceDrawControl tells the two apart by Direct().
  T* controle = Nouveau<T>(proprietaire, std::move(cellule), std::move(direct), ASurface == 1,
                           static_cast<TCursor>(crKVClic));
  controle->SetName(ANom);
  controle->SetHint(AHint);
  EnregistrerControleDessine(controle);
  return controle;
}

// Hands the control to the grid's list and wires its questions back to the grid. The callbacks
// capture this, so a control must not call them once the grid is gone.
void TKovalinListe::EnregistrerControleDessine(TDrawControl* AControl)
{
  if (!AControl) return;
  AControl->SetPeutDessiner([this](TDrawControl& C) { return PeutDessinerControle(C); });
  AControl->SetPeutDeplacer([this](TDrawControl& C) { return PeutDeplacerControle(C); });
  AControl->SetSurRafraichi([this](TDrawControl& C) { RafraichirControle(C); });
  // The ratio is read at each call, so a control follows a later change of FRatioHauteur without
  // being registered again.
  AControl->SetEchelle([this](TDrawControl&) { return FRatioHauteur; });
  AControl->SetPreparationPolice([this](TDrawControl& C, TCanvas& ACanvas) { PreparerPoliceControle(C, ACanvas); });
  // Appending keeps creation order, which decides the match when ChercherDrawControl meets two
  // controls of the same name.
  FDrawControls.emplace_back(AControl);
}

bool TKovalinListe::PeutDessinerControle(TDrawControl& AControl)
{
  // An export pass measures and records: nothing is painted then.
  if (CanvasSansHandle()) return false;
  // A control owned by the grid may not paint while the grid's painter is at work; one in a fixed
  // area does not depend on that painter.
  if (AControl.Owner() == this) return !FPeintre.EnPeinture();
  return true;
}

// FBlocageDeplacementControles stops moves on all four surfaces. Without it, the owner must be the
// grid or its present container.
bool TKovalinListe::PeutDeplacerControle(TDrawControl& AControl)
{
  if (FBlocageDeplacementControles) return false;
  return AControl.Owner() == this || (FConteneur && AControl.Owner() == FConteneur);
}

// update() asks Qt for a later paint event, so nothing is painted yet on return. The widget
// refreshed is the one that shows the control's surface.
void TKovalinListe::RafraichirControle(TDrawControl& AControl)
{
  if (AControl.Owner() == this)
    update();
  else if (FConteneur)
    FConteneur->update();
}

// Gives the canvas the font a control's text needs: the title's when the control sits in the
// grid's fixed rows, the list's otherwise.
void TKovalinListe::PreparerPoliceControle(TDrawControl& AControl, TCanvas& ACanvas)
{
  // Read before the font is replaced: assigning a whole font would lose the canvas's own
  // resolution, which the last line puts back.
  const std::int32_t ppi = ACanvas.Font().PixelsPerInch();
  bool titre = false;
  // Controls of the container's fixed areas fail this test and take the list font, as do all
  // controls when there are no fixed rows.
  if (AControl.Owner() == this && FFixedRows > 0)
  {
    TInfosDessin info;
    CalculerInfosDessin(info);
    // The top edge alone decides. With a limit of 40, a control at Y 39 gets the title look even
    // if it reaches below, and one at Y 40 does not. A class that supports IRejetterLookTitre opts
    // out.
    titre = AControl.GetPosition().Y < info.Vert.LimiteFixe && !Supports<IRejetterLookTitre>(&AControl);
  }
  if (titre)
  {
    ACanvas.Font() = PoliceTitre();
    ACanvas.Font().SetColor(CouleurTexteTitre());
  }
  else
  {
    ACanvas.Font() = PoliceListe();
    ACanvas.Font().SetColor(CouleurTexte(true));
  }
  ACanvas.Font().SetPixelsPerInch(ppi);
}

// Group handler given to radio buttons by AjouterRadioButton. A checked button clears the others
// of its group; an unchecked one changes no other, so a group may have none checked.
void TKovalinListe::GroupeRadio(TDrawRadioButton& AButton)
{
  if (AButton.Checked())
    for (const TDrawControlPossede& c : FDrawControls)
    {
      auto* autre = dynamic_cast<TDrawRadioButton*>(c.get());
      // The search covers the whole list, whatever the surface: buttons with the same index in the
      // grid and in a fixed area form one group.
      if (autre && autre != &AButton && autre->GroupIndex() == AButton.GroupIndex() && autre->Checked())
        autre->SetChecked(false);
    }
  AButton.Invalidate();
  update();
}

// The picture and the handler are set after creation, so a refused surface returns null before
// either is used.
TCellButton* TKovalinListe::AjouterBoutonImage(const std::string& ANom, const std::string& AImage,
                                               const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TCellButton* b = CreerDrawControl<TCellButton>(ASurface, ANom, AHint);
  if (!b) return nullptr;
  b->SetPng(AImage);
  b->SetOnClick(std::move(AOnClick));
  return b;
}

TCellGroupedButton* TKovalinListe::AjouterBoutonsGroupes(const std::string& ANom,
                                                         TDrawGroupButtons::TOnButtonClick AOnClick,
                                                         std::int32_t ASurface)
{
  TCellGroupedButton* g = CreerDrawControl<TCellGroupedButton>(ASurface, ANom, {});
  if (!g) return nullptr;
  g->SetOnButtonClick(std::move(AOnClick));
  return g;
}

// All combo boxes of the grid share one drop-down, whichever surface they are on.
TCellComboBox* TKovalinListe::AjouterComboBox(const std::string& ANom, const std::string& AHint,
                                              TDrawCombobox::TOnChange AOnChange, std::int32_t ASurface)
{
  TCellComboBox* c = CreerDrawControl<TCellComboBox>(ASurface, ANom, AHint);
  if (!c) return nullptr;
  // Made with the first combo box and kept by the grid; the controls receive a bare pointer to it,
  // so it must outlive them.
  if (!FListeDeroulante) FListeDeroulante = std::make_unique<TAutoCloseListBoxAbstractLinker>(this);
  c->SetLinker(FListeDeroulante.get());
  c->SetOnChange(std::move(AOnChange));
  if (ASurface >= 2)
  {
    // The list opens under the control in its fixed area: the point goes from the
    // area's picture to the list, then to the grid, which owns the drop-down.
    const std::int32_t zone = ASurface - 2;
    // With a point (10, 5) in an area whose corner is (0, 200), the list's point is (10, 205); if
    // the grid sits at (0, 30) in the list, the result is (10, 175). mapFrom needs the container
    // to be an ancestor of the grid.
    c->SetPositionCallback([this, zone](TDrawCombobox&, TPoint& APoint) {
      // The container is read again at each opening; without one the point is left as it came.
      if (!FConteneur) return;
      const TRect z = FConteneur->ZonesFixes().ZoneFixe(zone);
      const QPoint p = mapFrom(FConteneur, QPoint(APoint.X + z.Left, APoint.Y + z.Top));
      APoint = TPoint{p.x(), p.y()};
    });
  }
  return c;
}

// The pictogram button methods all end here, so the size defaults are settled in one place.
TCellButton* TKovalinListe::CreerBoutonPicto(const std::string& ANom, const TypeInfoChar& APicto,
                                             const TypeInfoChar& APictoEnfonce, const std::string& AHint,
                                             TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                             std::int32_t ASurface)
{
  TCellButton* b = CreerDrawControl<TCellButton>(ASurface, ANom, AHint);
  if (!b) return nullptr;
  // A first size of 0 means the default row height, and a second of 0 copies the first. With rows
  // of 20, sizes 0 and 0 give 20 and 20, 16 and 0 give 16 and 16, 0 and 12 give 20 and 12. The
  // height is read now; a later change does not resize the button here.
  const std::int32_t taille = ATaille == 0 ? FDefaultRowHeight : ATaille;
  b->SetPictos(APicto, APictoEnfonce, taille, ATaille2 == 0 ? taille : ATaille2);
  b->SetOnClick(std::move(AOnClick));
  return b;
}

TCellButton* TKovalinListe::AjouterBoutonPoints(const std::string& ANom, const std::string& AHint,
                                                TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TCellButton* b = AjouterBoutonPicto(ANom, GLYPHE_TROIS_POINTS, AHint, std::move(AOnClick), 0, 0, ASurface);
  if (!b) return nullptr;
  b->SetHasCaption(true);
  b->SetThreeDots(true);
  return b;
}

TCellButton* TKovalinListe::AjouterBoutonPicto(const std::string& ANom, TypeCodeChar ACode, const std::string& AHint,
                                               TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                               std::int32_t ASurface)
{
  // The empty second pictogram stands for the pressed state, for which this variant takes no code.
  return CreerBoutonPicto(ANom, TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal), TypeInfoChar::Empty(),
                          AHint, std::move(AOnClick), ATaille, ATaille2, ASurface);
}

TCellButton* TKovalinListe::AjouterBoutonPictos(const std::string& ANom, TypeCodeChar ACode, TypeCodeChar ACodeEnfonce,
                                                const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                                std::int32_t ATaille2, std::int32_t ASurface)
{
  return CreerBoutonPicto(ANom, TypeInfoChar::CreateBasic(ACode, clNone, efsNormal, rNormal),
                          TypeInfoChar::CreateBasic(ACodeEnfonce, clNone, efsNormal, rNormal), AHint,
                          std::move(AOnClick), ATaille, ATaille2, ASurface);
}

TCellButton* TKovalinListe::AjouterBoutonInfosChar(const std::string& ANom, const TypeInfoChar& APicto,
                                                   const TypeInfoChar& APictoEnfonce, const std::string& AHint,
                                                   TNotifyEvent AOnClick, std::int32_t ATaille, std::int32_t ATaille2,
                                                   std::int32_t ASurface)
{
  // The pictograms keep the colour and style the caller gave them, whereas the variants taking
  // codes build theirs with clNone and normal styles.
  return CreerBoutonPicto(ANom, APicto, APictoEnfonce, AHint, std::move(AOnClick), ATaille, ATaille2, ASurface);
}

TCellButton* TKovalinListe::AjouterBoutonInfoChar(const std::string& ANom, const TypeInfoChar& APicto,
                                                  const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                                  std::int32_t ATaille2, std::int32_t ASurface)
{
  return CreerBoutonPicto(ANom, APicto, TypeInfoChar::Empty(), AHint, std::move(AOnClick), ATaille, ATaille2, ASurface);
}

TDrawCheckbox* TKovalinListe::AjouterCheckBox(const std::string& ANom, const std::string& ACaption,
                                              const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TDrawCheckbox* c = CreerDrawControl<TDrawCheckbox>(ASurface, ANom, AHint);
  if (!c) return nullptr;
  c->SetCaption(ACaption);
  c->SetOnClick(std::move(AOnClick));
  return c;
}

TDrawRadioButton* TKovalinListe::AjouterRadioButton(const std::string& ANom, const std::string& ACaption,
                                                    const std::string& AHint, std::int32_t AGroupe,
                                                    TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TDrawRadioButton* r = CreerDrawControl<TDrawRadioButton>(ASurface, ANom, AHint);
  if (!r) return nullptr;
  r->SetCaption(ACaption);
  r->SetOnClick(std::move(AOnClick));
  // Clearing the rest of the group needs the grid's list, which the button does not have; hence a
  // handler that comes back to GroupeRadio.
  r->SetGroupHandler([this](TDrawRadioButton& B) { GroupeRadio(B); });
  r->SetGroupIndex(AGroupe);
  return r;
}

TDrawToggleSwitch* TKovalinListe::AjouterToggleSwitch(const std::string& ANom, const std::string& ATexteGauche,
                                                      const std::string& ATexteDroite, const std::string& AHint,
                                                      TNotifyEvent AOnClick, std::int32_t ASurface)
{
  TDrawToggleSwitch* t = CreerDrawControl<TDrawToggleSwitch>(ASurface, ANom, AHint);
  if (!t) return nullptr;
  t->SetTexts(ATexteGauche, ATexteDroite);
  t->SetOnClick(std::move(AOnClick));
  return t;
}

TDrawImage* TKovalinListe::AjouterImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                                        std::int32_t ASurface)
{
  TDrawImage* i = CreerDrawControl<TDrawImage>(ASurface, ANom, AHint);
  if (!i) return nullptr;
  i->SetPng(AImage);
  return i;
}

TDrawImage* TKovalinListe::AjouterImageInfoChar(const std::string& ANom, const TypeInfoChar& APicto,
                                                const std::string& AHint, std::int32_t ATaille, std::int32_t ASurface)
{
  TDrawImage* i = CreerDrawControl<TDrawImage>(ASurface, ANom, AHint);
  if (!i) return nullptr;
  // A size of 0 gives the row height less 2 scaled pixels, so 18 for rows of 20 at scale 1, where
  // a pictogram button would take the full 20.
  i->SetPictoInfo(APicto, ATaille == 0 ? FDefaultRowHeight - ScaleToDPI(2) : ATaille, 0);
  return i;
}

TCellZoneClick* TKovalinListe::AjouterZoneClic(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                               std::int32_t ASurface)
{
  TCellZoneClick* z = CreerDrawControl<TCellZoneClick>(ASurface, ANom, AHint);
  if (!z) return nullptr;
  z->SetOnClick(std::move(AOnClick));
  return z;
}

void TKovalinListe::ViderDrawControls()
{
  // Taken out first: a control that goes may look at the list.
  std::vector<TDrawControlPossede> controles;
  // From here a search in FDrawControls finds nothing, while the local vector keeps the controls
  // alive until they are destroyed one by one, last first.
  controles.swap(FDrawControls);
  // Must come before the first destruction, so that the controller is told while the controls
  // still exist.
  FControleur.OublierControle(nullptr);
  while (!controles.empty()) controles.pop_back();
}

// AControl is compared, not followed, until it is found: null or a control already removed changes
// nothing.
void TKovalinListe::RetirerDrawControl(TDrawControl* AControl)
{
  const auto i = std::find_if(FDrawControls.begin(), FDrawControls.end(),
                              [AControl](const TDrawControlPossede& C) { return C.get() == AControl; });
  if (i == FDrawControls.end()) return;
  // The local holds the control until the method returns, after it has left the list and the
  // controller has been told. The caller's pointer is dead from then on.
  TDrawControlPossede controle = std::move(*i);
  FDrawControls.erase(i);
  FControleur.OublierControle(AControl);
}

// Removes the controls of AClasse and of the classes derived from it.
void TKovalinListe::RetirerDrawControlsDeClasse(TClass AClasse)
{
  // Backwards, so an erase shifts indexes already visited: after removing number 3 of 0 to 4,
  // number 4 becomes 3 and the loop goes on with 2.
  for (std::size_t i = FDrawControls.size(); i-- > 0;)
  {
    // The bound is tested again because the control destroyed at the end of the previous turn may
    // itself have shortened the list.
    if (i >= FDrawControls.size() || !FDrawControls[i]->InheritsFrom(AClasse)) continue;
    TDrawControlPossede controle = std::move(FDrawControls[i]);
    FDrawControls.erase(FDrawControls.begin() + static_cast<std::ptrdiff_t>(i));
    FControleur.OublierControle(controle.get());
  }
}

// Inverse of CreerDrawControl's surface number. 0 is also the answer for null and for an unknown
// owner, so it does not prove that the control is in the grid.
std::int32_t TKovalinListe::SurfaceDrawControl(TDrawControl* AControl)
{
  if (!AControl) return 0;
  if (AControl->Owner() == this) return AControl->Direct() ? 1 : 0;
  if (FConteneur && AControl->Owner() == FConteneur)
  {
    // The two fixed areas have the same owner, so the picture the control draws on tells them
    // apart.
    if (AControl->UtiliseCanvas(&FConteneur->ZonesFixes().BitmapZoneFixe(0).Canvas())) return 2;
    if (AControl->UtiliseCanvas(&FConteneur->ZonesFixes().BitmapZoneFixe(1).Canvas())) return 3;
  }
  return 0;
}

bool TKovalinListe::ListeDeroulanteVisible() const
{
  return FListeDeroulante && FListeDeroulante->Liste() && FListeDeroulante->Liste()->isVisible();
}

// Returns the first match in creation order. Names are not checked for duplicates on creation, and
// derived classes match too. The pointer stays the list's and ends with the control's removal.
TDrawControl* TKovalinListe::ChercherDrawControl(const std::string& ANom, TClass AClasse) const
{
  for (const TDrawControlPossede& c : FDrawControls)
    if (c->InheritsFrom(AClasse) && c->GetName() == ANom) return c.get();
  return nullptr;
}

TDrawButton* TKovalinListe::ChercherBouton(const std::string& ANom) const
{
  // The cast is sound because the search already filtered on TDrawButton; a null result passes
  // through unchanged.
  return static_cast<TDrawButton*>(ChercherDrawControl(ANom, TDrawButton::ClasseStatique()));
}
