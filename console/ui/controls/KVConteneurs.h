// The remaining containers of the library: the main window's tool bar, which paints its
// buttons in the colours of a colour set and makes them reachable from the keyboard (in the
// Tab chain, Alt+letter opening each menu, the arrow keys moving along the bar); a page control with a fixed tab height; a scroll
// box that shows its bars only when needed, reports a series of resizes once and scrolls
// with the wheel; and the skinned list box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/skin/TypeJeuCouleur.h"

class QShortcut;
class QToolButton;

class TKVToolBar : public QToolBar, public TKVControle
{
  KV_CLASSE(TKVToolBar, TKVControle)
  explicit TKVToolBar(QWidget* AParent = nullptr);
  ~TKVToolBar() override;

  // Copied from the current colour set at construction.
  const TJeuxCouleurs& Couleurs() const { return FCouleurs; }
  void SetCouleurs(const TJeuxCouleurs& ACouleurs);
  TColor CouleurFond() const { return FCouleurFond; }
  void SetCouleurFond(TColor ACouleur);
  // Set by the main window: white on a dark background, #C5C5C5 otherwise.
  TColor CouleurPolice() const { return FCouleurPolice; }
  void SetCouleurPolice(TColor ACouleur);
  void SetColor(TColor ACouleur);

  // The text and background a button is painted with in its state.
  static void CouleursBouton(const TJeuxCouleurs& ACouleurs, TColor AFond, TColor APolice, bool AChaud,
                             bool ASelectionne, bool AActif, TColor& ATexte, TColor& AArrierePlan);

  // The letter Alt opens each visible button's menu with: the one its caption marks with
  // "&", else the first of its caption no button before it took. -1: none.
  static std::int32_t Mnemonique(const QAction* AAction);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void actionEvent(QActionEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  void Suivre(QWidget* AWidget);
  void DessinerBouton(QToolButton* ABouton);
  // The Alt+letter shortcuts, made again when the buttons change.
  void MajMnemoniques();
  // The button's menu, or its action without one (as a click).
  void Ouvrir(QToolButton* ABouton);
  // The next (previous) visible button, round the bar.
  QToolButton* BoutonVoisin(QToolButton* ABouton, bool ASuivant);

  TJeuxCouleurs FCouleurs;
  TColor FCouleurFond;
  TColor FCouleurPolice;
  std::vector<QShortcut*> FRaccourcis;
};

class TKVPageControl : public QTabWidget, public TKVControle
{
  KV_CLASSE(TKVPageControl, TKVControle)
  explicit TKVPageControl(QWidget* AParent = nullptr);
  ~TKVPageControl() override;

  // 20 pixels at 96 DPI, at the control's DPI.
  std::int32_t HauteurOnglet() const;

protected:
  void showEvent(QShowEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

private:
  void AppliquerHauteurOnglet();
};

class TKVScrollBox : public QScrollArea, public TKVControle
{
  KV_CLASSE(TKVScrollBox, TKVControle)
  using TScrollEvent = std::function<void(QObject* ASender, TScrollCode ACode, std::int32_t& APosition)>;

  static constexpr std::uint32_t MINUTERIE_APRES_TAILLE = 1;

  explicit TKVScrollBox(QWidget* AParent = nullptr);
  ~TKVScrollBox() override;

  // The widget the box's controls are placed on; it grows with their extent.
  QWidget* Contenu() const { return FContenu; }
  bool MoletteDefileBoite() const { return FMoletteDefileBoite; }
  void SetMoletteDefileBoite(bool AValeur) { FMoletteDefileBoite = AValeur; }
  void SetOnHScroll(TScrollEvent AEvenement) { FOnHScroll = std::move(AEvenement); }
  void SetOnVScroll(TScrollEvent AEvenement) { FOnVScroll = std::move(AEvenement); }
  void SetOnPostResize(TNotifyEvent AEvenement) { FOnPostResize = std::move(AEvenement); }
  bool RedimensionnementEnAttente() const { return MinuterieActive(MINUTERIE_APRES_TAILLE); }

  // The bars shown only where the content passes the view.
  void AjusterBarres();
  // The view a content of this size gets: the box's inside less the bars that content needs,
  // whatever bars show at the moment.
  QSize VuePour(const QSize& AContenu) const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void wheelEvent(QWheelEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;

private:
  void SurAction(bool AVerticale, int AAction);
  void PostResize();

  QWidget* FContenu;
  bool FMoletteDefileBoite = true;
  bool FEnAjustement = false;
  TScrollEvent FOnHScroll, FOnVScroll;
  TNotifyEvent FOnPostResize;
};

class TKVListBox : public QListWidget, public TKVControle
{
  KV_CLASSE(TKVListBox, TKVControle)
  explicit TKVListBox(QWidget* AParent = nullptr);
  ~TKVListBox() override;

  bool DonnerFocus();
};
