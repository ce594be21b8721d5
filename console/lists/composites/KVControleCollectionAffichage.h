// The display tab strip: the display objects of one collection as a strip of drawn tabs.
// A click on a tab makes its object the current one; hovering a text tab for a moment,
// or right-clicking it, opens a menu of the object's sub-objects (nested to any depth);
// a dotted address (a tab's identifier, then sub-objects') selects a tab and a sub-object
// in one call. Descendants give their own tab class and override the tab's drawing.
// Captions shrink to their short form, then every tab but the current one in proportion,
// when they do not fit. A tab is in the Tab chain and reads to assistive technologies as a
// page tab. An activation that builds the strip again still ends on the clicked tab.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/panels/InfoDebug.h"
#include "framework/core/ObjetInterfacable.h"
#include "platform/gui/Geometrie.h"

class QMenu;
class TCanvas;
class TCollectionAffichage;
class TKVControleCollectionAffichage;
class TObjetAffichage;

enum TypeLook : std::uint8_t { lookMainForm, lookParam };
enum TOrientationGraphicTab : std::uint8_t { OGT_Horizontal, OGT_Vertical };

using TNotifyQueryActionObjetAffichage =
    std::function<void(QObject* ASender, TObjetAffichage* AObjetAffichage, bool& AActiver)>;
using TNotifyActionObjetAffichage = std::function<void(QObject* ASender, TObjetAffichage* AObjetAffichage)>;

// A tab is in the Tab chain: Space or Enter selects it, the arrow keys move to the next or
// previous tab; assistive technologies see a page tab named after its caption.
class TGraphicTab : public QWidget, public TKVControle, public IControleAccessible
{
  KV_CLASSE(TGraphicTab, TKVControle)
  TGraphicTab(TKVControleCollectionAffichage* AStrip, TObjetAffichage* AObjet);
  ~TGraphicTab() override;

  TObjetAffichage* ObjetAffichage() const { return FObjet; }
  TKVControleCollectionAffichage* Strip() const { return FStrip; }
  const std::string& Libelle() const { return FLibelle; }
  // The object has no pictogram: only text tabs have menus.
  bool EstTexte() const { return FTexte; }
  bool Chaud() const { return FChaud; }
  bool Presse() const { return FPresse; }
  // The caption for the strip's caption mode (or ATexte when given), and the tab's size.
  void MajLibelle(const std::string* ATexte = nullptr);
  // The menu of the sub-objects at the tab's bottom-left corner (text tabs, APoint inside).
  void OuvrirMenu(const QPoint& APoint);
  QMenu* Menu() const { return FMenu; }

  virtual void DessinerTexte(TCanvas& ACanvas);
  // The menu of the sub-objects, nil when it cannot be built.
  virtual QMenu* CreerMenu();
  virtual bool AccepteReclic() { return false; }
  // An extra zone (screen coordinates) that keeps an open menu alive.
  virtual bool ZoneMenu(const QPoint&) { return false; }
  virtual void DessinerSeparateur(TCanvas& ACanvas);
  virtual void DessinerFondActif(TCanvas& ACanvas);
  virtual void DessinerFondSurvol(TCanvas& ACanvas);
  virtual void DessinerFondNormal(TCanvas& ACanvas);
  virtual void PreparerPolice(TCanvas& ACanvas);
  virtual TRect GetRectTexte(TCanvas& ACanvas);
  virtual std::int32_t GetLargeur(std::int32_t AMode);

  // The hover: the pointer entered or left (also called by the hover timer).
  void Entrer();
  void Quitter();
  // The menu closed: the timer stops, the close time is noted.
  void MenuFerme();
  // What a click on the tab does: its object made current as the user's choice.
  void Cliquer();

  // IControleAccessible
  QAccessible::Role RoleAccessible() const override { return QAccessible::PageTab; }
  std::string NomAccessible() const override { return FLibelle; }
  QAccessible::State EtatAccessible() const override;
  void ActionAccessible() override { Cliquer(); }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;

private:
  TColor CouleurSurvol() const;
  // The dotted frame of the keyboard focus, in the caption's colour.
  void DessinerFocus(TCanvas& ACanvas);

  TKVControleCollectionAffichage* FStrip;
  TObjetAffichage* FObjet;
  std::string FLibelle;
  bool FTexte = true;
  bool FPresse = false;
  bool FChaud = false;
  QMenu* FMenu = nullptr;
};

using TFabriqueGraphicTab = std::function<TGraphicTab*(TKVControleCollectionAffichage*, TObjetAffichage*)>;

// The hover timer of the tabs: one for the program, at most one tab at a time; its ticks
// come from the hovered tab's strip's own timer.
class TUTabTimer
{
public:
  static TUTabTimer& Instance();
  static constexpr std::int32_t INTERVALLE_MS = 100;
  static constexpr std::int32_t DELAI_MS = 1500;
  std::int32_t Intervalle() const { return INTERVALLE_MS; }
  std::int32_t Delai() const { return DELAI_MS; }
  TGraphicTab* Onglet() const { return FOnglet; }
  std::int32_t Compteur() const { return FCompteur; }
  bool Actif() const;
  std::int64_t DerniereFermeture() const { return FDerniereFermeture; }

  // Restarts from 0 for ATab.
  void Demarrer(TGraphicTab* ATab);
  void Arreter();
  void NoterFermeture();
  // One tick's work.
  void Tic();

private:
  QPointer<TGraphicTab> FOnglet;
  std::int32_t FCompteur = 0;
  std::int64_t FDerniereFermeture = 0;
};

class TKVControleCollectionAffichage : public QWidget, public TKVControle, public virtual IInfoDebug
{
  KV_CLASSE(TKVControleCollectionAffichage, TKVControle)
  KV_INTERFACES(IInfoDebug)
  explicit TKVControleCollectionAffichage(QWidget* AOwner = nullptr);
  ~TKVControleCollectionAffichage() override;

  static constexpr std::uint32_t MINUTERIE_SURVOL = 1;
  static constexpr std::uint32_t MSG_LIBERER_MENU = 0x900;

  TCollectionAffichage* Collection() const { return FCollection; }
  // Its own enabled state, as its owner sets it: a window disabled for a wait disables its
  // children for the toolkit too, which must not drop the current display.
  bool EstActif() const { return !testAttribute(Qt::WA_ForceDisabled); }
  void SetCollection(TCollectionAffichage* ACollection);
  // The tab the address leads to (made current), nil when none.
  TGraphicTab* AllerA(const std::string& AAdresse, bool AForcer);
  TGraphicTab* GetOngletDeObjet(const TObjetAffichage* AObjet) const;
  TGraphicTab* GetOngletParID(const std::string& AID) const;
  // The enabled tab shown after (before) ATab, round the strip; nil when there is none.
  TGraphicTab* OngletVoisin(const TGraphicTab* ATab, bool ASuivant) const;
  // The tabs, in reverse collection order (the first shows the last visible object).
  const std::vector<TGraphicTab*>& Onglets() const { return FOnglets; }
  // 0: full captions, 1: short captions.
  std::int32_t ModeLibelle() const { return FModeLibelle; }
  // The least height of a vertical strip at which every tab shows whole, short captions
  // taken (tabs are stacked, never shrunk); 0 for a horizontal strip, whose tabs shrink.
  std::int32_t LongueurMinimale();

  TypeLook Look() const { return FLook; }
  void SetLook(TypeLook ALook);
  TLeftRight Alignment() const { return FAlignment; }
  void SetAlignment(TLeftRight AAlignment);
  TOrientationGraphicTab Orientation() const { return FOrientation; }
  void SetOrientation(TOrientationGraphicTab AOrientation);
  void SetOnQueryPageActivate(TNotifyQueryActionObjetAffichage AEvenement) { FOnQueryPageActivate = std::move(AEvenement); }
  void SetOnPageActivate(TNotifyActionObjetAffichage AEvenement) { FOnPageActivate = std::move(AEvenement); }
  void SetOnPageEnter(TNotifyActionObjetAffichage AEvenement) { FOnPageEnter = std::move(AEvenement); }
  void SetOnPageLeave(TNotifyActionObjetAffichage AEvenement) { FOnPageLeave = std::move(AEvenement); }
  // IInfoDebug: what the owner's provider tells, nothing without one.
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override;
  void SetFournisseurInfosDebug(TRef<IInfoDebug> AFournisseur) { FFournisseurInfosDebug = std::move(AFournisseur); }

  // The tab whose click is being handled: dropped meanwhile (an activation that sets the
  // collection again), it is freed once its handler is over, not under it.
  void SetOngletEnClic(TGraphicTab* ATab) { FOngletEnClic = ATab; }
  virtual void ViderOnglets();
  virtual void Disposer();
  // The tabs in the Tab chain in the order shown.
  void OrdonnerTabulation();
  virtual bool AutoriserActivation(TGraphicTab* ATab);
  virtual void OngletActive(TGraphicTab* ATab, bool AParMenu);
  virtual void SurChangementModeLibelle() {}
  virtual void MettreAJour(bool ALibellesSeulement);

  // For the tabs.
  void PageEnter(TGraphicTab* ATab);
  void PageLeave(TGraphicTab* ATab);
  void DemarrerSurvol() { DemarrerMinuterie(MINUTERIE_SURVOL, TUTabTimer::INTERVALLE_MS); }
  void ArreterSurvol() { ArreterMinuterie(MINUTERIE_SURVOL); }

protected:
  // Descendants give their own tab class.
  void SetFabriqueOnglet(TFabriqueGraphicTab AFabrique) { FFabrique = std::move(AFabrique); }
  TGraphicTab* CreerOnglet(TObjetAffichage* AObjet);

  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  void LibererOnglet(TGraphicTab* ATab);

  TCollectionAffichage* FCollection = nullptr;
  std::vector<TGraphicTab*> FOnglets;
  TGraphicTab* FOngletEnClic = nullptr;
  TFabriqueGraphicTab FFabrique;
  std::int32_t FModeLibelle = 0;
  TypeLook FLook = lookMainForm;
  TLeftRight FAlignment = taLeftJustify;
  TOrientationGraphicTab FOrientation = OGT_Horizontal;
  TNotifyQueryActionObjetAffichage FOnQueryPageActivate;
  TNotifyActionObjetAffichage FOnPageActivate, FOnPageEnter, FOnPageLeave;
  TRef<IInfoDebug> FFournisseurInfosDebug;
};
