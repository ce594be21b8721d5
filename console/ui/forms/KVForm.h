// The base of every console window: centred on the window that opens it and kept
// on the work area of its monitor (with its own scroll bars when larger than it), one
// after-resize event per series of resizes, a caption drawn in its middle, closed by
// Escape (the main window excepted), dragged by the mouse when it has no caption, a help
// button hook. With KeyPreview (on by default) a key pressed in a control reaches its
// form first, and a key set to 0 goes no further. A frameless top-level form gets a drop
// shadow of its own only where a compositing manager runs.
//
// Construction in two steps, as the class library's forms: the constructors, then
// TerminerCreation (DoCreate: minimum size, OnCreate, ApresInitialisation), run by
// Creer / CreerDepuisDescription and at the latest at the first showing, once the most
// derived constructor is done. A form built from a description (its controls created
// by a builder registered for its class) is made by CreerDepuisDescription.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/I_KVForm.h"
#include "console/ui/panels/KVShowCaption.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ResourceStrings.h"

class QAbstractButton;
class TKVFlatBoutonImage;
class QEventLoop;
class QPushButton;
class QScrollBar;

KV_RESOURCESTRING(Vcl_Consts_RS_SResNotFound_S, "Ressource %s non trouvée")

KV_EXCEPTION_SIMPLE(EResNotFound, Exception)

enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
using TModalResult = std::int32_t;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                              mrNo = 7, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14, mrClose = 8;

enum TPosition : std::uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter
};
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog };

// Private messages of the forms.
inline constexpr std::uint32_t KVF_MSG_BORNER_ECRAN = 13312;  // keep within the work area
inline constexpr std::uint32_t KVF_MSG_REPLACER = 13313;      // placement again
// Placement flags.
inline constexpr std::uint8_t KVF_PLACE_H = 1, KVF_PLACE_V = 2, KVF_TROP_LARGE = 4, KVF_TROP_HAUTE = 8;

class TKVCustomForm : public QWidget, public TKVControle, public virtual IKVForm, public IControleAccessible
{
  KV_CLASSE(TKVCustomForm, TKVControle)
  KV_INTERFACES(IKVForm)
  using TEvenementScroll = std::function<void(QObject* ASender, TScrollCode ACode, std::int32_t& APosition)>;
  using TEvenementTouche = std::function<void(QObject* ASender, int& AKey, Qt::KeyboardModifiers AShift)>;
  using TEvenementSouris = std::function<void(QObject* ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift,
                                              std::int32_t AX, std::int32_t AY)>;
  using TDescription = std::function<void(TKVCustomForm* AForme)>;

  // AOwner: the form this one stays above; the application object stands for the main
  // form when there is one.
  explicit TKVCustomForm(QObject* AOwner = nullptr);
  ~TKVCustomForm() override;

  template <class F, class... A>
  static F* Creer(A&&... AArguments)
  {
    F* forme = new F(std::forward<A>(AArguments)...);
    forme->TerminerCreation();
    return forme;
  }
  // Raises "Ressource %s non trouvée" when no description is registered for F.
  template <class F, class... A>
  static F* CreerDepuisDescription(A&&... AArguments)
  {
    std::unique_ptr<F> forme(new F(std::forward<A>(AArguments)...));
    forme->ChargerDescription();
    forme->TerminerCreation();
    return forme.release();
  }
  static void EnregistrerDescription(TClass AClasse, TDescription ADescription);
  static void RetirerDescription(TClass AClasse);
  // The first live form of that name (case ignored), nullptr when none.
  static TKVCustomForm* TrouverComposantGlobal(const std::string& ANom);

  void TerminerCreation();
  bool CreationTerminee() const { return FCreationTerminee; }
  QObject* Owner() const { return FOwner; }
  QWidget* PopupParent() const;
  void SetPopupParent(QWidget* AParent);

  std::string Caption() const;
  void SetCaption(const std::string& ATitre);

  // The central caption.
  TypePCaptionFormat ShowCaptionFormat() const { return FShowCaptionFormat; }
  void SetShowCaptionFormat(TypePCaptionFormat AValeur);
  const std::string& ShowCaption() const { return FShowCaption; }
  void SetShowCaption(const std::string& AValeur);
  TAlignment ShowCaptionHAlign() const { return FShowCaptionHAlign; }
  void SetShowCaptionHAlign(TAlignment AValeur);
  TVerticalAlignment ShowCaptionVAlign() const { return FShowCaptionVAlign; }
  void SetShowCaptionVAlign(TVerticalAlignment AValeur);
  TRect RectLibelle() const { return FRectLibelle; }

  bool Resizeable() const { return FResizeable; }
  void SetResizeable(bool AValeur);
  bool SansBordure() const { return FSansBordure; }
  void SetSansBordure(bool AValeur);
  bool Maximiser() const { return FMaximiser; }
  void SetMaximiser(bool AValeur);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  bool AvecBoutonAgrandir() const { return FBoutonAgrandir; }
  std::int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(std::int32_t AValeur) { FBorderWidth = AValeur; }
  // Set, the form's KeyDown (and OnKeyDown) sees every key pressed in its controls before
  // the focused control does; a key it sets to 0 goes no further.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool AValeur) { FKeyPreview = AValeur; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition AValeur);
  const std::string& IdentifiantAide() const { return FIdentifiantAide; }

  // The client area: the form less its own scroll bars.
  std::int32_t ClientWidth() const;
  std::int32_t ClientHeight() const;
  void SetClientWidth(std::int32_t AValeur);
  void SetClientHeight(std::int32_t AValeur);

  void SetOnPostResize(TNotifyEvent AEvenement) { FOnPostResize = std::move(AEvenement); }
  void SetOnAide(TNotifyEvent AEvenement) { FOnAide = std::move(AEvenement); }
  void SetOnHScroll(TEvenementScroll AEvenement) { FOnHScroll = std::move(AEvenement); }
  void SetOnVScroll(TEvenementScroll AEvenement) { FOnVScroll = std::move(AEvenement); }
  void SetOnKeyDown(TEvenementTouche AEvenement) { FOnKeyDown = std::move(AEvenement); }
  void SetOnMouseDown(TEvenementSouris AEvenement) { FOnMouseDown = std::move(AEvenement); }
  void SetOnShow(TNotifyEvent AEvenement) { FOnShow = std::move(AEvenement); }
  void SetOnCreate(TNotifyEvent AEvenement) { FOnCreate = std::move(AEvenement); }
  // Asked first when the form is about to close; false keeps it open.
  void SetOnCloseQuery(std::function<void(QObject*, bool&)> AEvenement) { FOnCloseQuery = std::move(AEvenement); }
  // Asked when the form is about to close; caNone keeps it open, caFree deletes it later.
  void SetOnClose(std::function<void(TCloseAction&)> AGestion) { FOnClose = std::move(AGestion); }

  // Shows the form application-modal and runs a nested loop until it closes or a modal
  // result is set. Esc closes, Enter clicks the default button.
  virtual TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult AResultat);
  QPushButton* BoutonParDefaut() const;
  // The tab order of the controls the visual one: by rows from the top, each row from the
  // left. Done at each showing.
  void OrdonnerTabulation();
  // Over another form or modal, the first input of the Tab chain takes the focus unless the form
  // gave it to an input itself. Done at each showing.
  void DonnerFocusPremiereSaisie();

  // Placement.
  std::uint8_t Placer() { return CalculerEtAppliquerPlacement(); }
  void SetRectPlacement(const TRect& ARect);
  bool AppliquerPlacement(const TPoint& APoint);
  void DeplacerVers(std::int32_t AX, std::int32_t AY);
  void CentrerSur(QWidget* AFiche);
  void CentrerSurPopupParent();
  TRect GetZoneTravail() const;
  TPoint PointPlacement() const { return FPointPlacement; }
  bool PlacementExplicite() const { return FPlacementExplicite; }
  bool Placee() const { return FPlacee; }
  TPosition PositionSauvee() const { return FPositionSauvee; }
  QWidget* ProprietaireAffichage() const { return FProprietaireAffichage; }

  // The form's own scroll bars (shown when it is larger than its work area).
  QScrollBar* BarreHorizontale() const { return FBarreH; }
  QScrollBar* BarreVerticale() const { return FBarreV; }

  // Embeds the form in a control (nullptr: a window again).
  void SetParent(QWidget* AParent);

  // The help key; a button given becomes the form's help button (a question mark).
  void SetAide(const std::string& AIdentifiant, TKVFlatBoutonImage* ABouton);
  // A mouse-down handler for windows without caption: the left button moves the window.
  static void DeplacerAvecSouris(QWidget* AControle, Qt::MouseButton AButton);

  // IControleAccessible: a window (the main form) or a dialog named by its title; embedded,
  // a pane.
  QAccessible::Role RoleAccessible() const override;
  std::string NomAccessible() const override { return windowTitle().toStdString(); }

  // IKVForm
  void SetForcerFermeture(bool AValeur) override { FForcerFermeture = AValeur; }
  bool GetForcerFermeture() override { return FForcerFermeture; }
  bool EstModale() override { return FModale; }

  void setVisible(bool AVisible) override;

  // Metrics of the screen the forms live on.
  static std::int32_t HauteurBarreHorizontale();
  static std::int32_t LargeurBarreVerticale();
  static std::int32_t LargeurCurseur();

protected:
  virtual void DoPostResize();
  virtual std::uint8_t CalculerEtAppliquerPlacement();
  virtual void DemanderReplacement();
  virtual void InitialiserParDefaut();
  virtual void AvantAffichage() {}
  virtual void ApresInitialisation() {}
  virtual void PlacerParRapportAuProprietaire();
  virtual void RetirerBordureDeStyle();
  virtual bool ProprietaireEstModal();
  virtual void AutoriserAscenseurs(bool& AAutoriser);
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide() {}
  virtual void KeyDown(int& AKey, Qt::KeyboardModifiers AShift);

  // The help of the key from the form-help service, else OnAide with the clicked control.
  void GestionAide(TObject* AControle);
  void AppliquerDrapeauxFenetre();

  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

  void closeEvent(QCloseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void wheelEvent(QWheelEvent* AEvenement) override;
  void moveEvent(QMoveEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

private:
  friend class TApercuTouches;
  void ChargerDescription();
  void BornerEcran();
  void BornerCadreConnu();
  void SupprimerBarre(bool AHorizontale);
  void PlacerBarres();
  void DefilerContenu();

  QPointer<QObject> FOwner;
  TypePCaptionFormat FShowCaptionFormat = pcfDefault;
  std::string FShowCaption;
  TAlignment FShowCaptionHAlign = taCenter;
  TVerticalAlignment FShowCaptionVAlign = taVerticalCenter;
  TRect FRectLibelle;
  bool FResizeable = false;
  bool FSansBordure = false;
  bool FMaximiser = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  bool FBoutonAgrandir = true;
  std::int32_t FBorderWidth = 0;
  bool FKeyPreview = false;
  TPosition FPosition = poDesigned;
  std::string FIdentifiantAide;

  TNotifyEvent FOnPostResize, FOnAide, FOnShow, FOnCreate;
  TEvenementScroll FOnHScroll, FOnVScroll;
  TEvenementTouche FOnKeyDown;
  TEvenementSouris FOnMouseDown;
  std::function<void(QObject*, bool&)> FOnCloseQuery;
  std::function<void(TCloseAction&)> FOnClose;

  bool FCreationTerminee = false;
  bool FPostResizeEnAttente = false;
  bool FDefilementMolette = false;
  bool FAffichee = false;
  bool FPlacee = false;
  // The frame the window manager gave the window has been held inside the work area once.
  bool FCadreBorne = false;
  TPosition FPositionSauvee = poDesigned;
  QPointer<QWidget> FProprietaireAffichage;
  TPoint FPointPlacement{};
  bool FPlacementExplicite = false;
  bool FForcerFermeture = false;

  QScrollBar* FBarreH = nullptr;
  QScrollBar* FBarreV = nullptr;
  TPoint FDecalage{};  // the scroll of the content

  TModalResult FModalResult = mrNone;
  QEventLoop* FBoucleModale = nullptr;
  bool FModale = false;
  bool FLibererApresModal = false;
};
