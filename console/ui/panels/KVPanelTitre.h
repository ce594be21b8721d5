// The library's title bar: a skinned panel of fixed height showing a title, an optional
// pictogram before it, up to eight built-in buttons at the right and three zones (left,
// right, stretched middle) for a form's own controls. It lays them out itself (zone
// controls shrink when room is short), numbers their tab order, and can head a
// collapsible panel below it. Five levels give its colours and height.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/panels/KVSkinPanel.h"

class TKVVantorFontImage;

KV_RESOURCESTRING(KVPanelTitre_RS_Photo, "Photo")
KV_RESOURCESTRING(KVPanelTitre_RS_FicheContact, "Fiche contact")
KV_RESOURCESTRING(KVPanelTitre_RS_Aide, "Aide")
KV_RESOURCESTRING(KVPanelTitre_RS_ParametresDeLAffichage, "Paramètres de l'affichage")
KV_RESOURCESTRING(KVPanelTitre_RS_ExpandCtrl, "Cliquer ici pour déployer le volet")

enum TypeTitre : std::uint8_t { TT_Principal, TT_Secondaire, TT_SecondaireSkin, TT_PiedDePage, TT_CommandesApplication };

// A title button remembers its visibility at the last layout.
class TKVBoutonTitre : public TKVFlatBoutonImage
{
  KV_CLASSE(TKVBoutonTitre, TKVFlatBoutonImage)
  using TKVFlatBoutonImage::TKVFlatBoutonImage;
  bool DernierVisible = false;
};

// A separator between zone controls.
class TTitleSep : public QWidget, public TKVControle
{
  KV_CLASSE(TTitleSep, TKVControle)
  explicit TTitleSep(QWidget* AParent) : QWidget(AParent), TKVControle(this) {}

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
};

class TKVCustomPanelTitre : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVCustomPanelTitre, TKVCustomSkinPanel)

public:
  // Built-in buttons, numbered as their properties.
  enum TypeBoutonTitre : std::uint8_t
  {
    btBasculeCours = 1,
    btPhoto,
    btContact,
    btAssistant,
    btAide,
    btPunaise,
    btPleinEcran,
    btConfiguration
  };
  static constexpr std::int32_t NOMBRE_BOUTONS = 8;

  explicit TKVCustomPanelTitre(QWidget* AParent = nullptr);
  ~TKVCustomPanelTitre() override;

  TypeTitre NiveauTitre() const { return FNiveauTitre; }
  virtual void SetNiveauTitre(TypeTitre ANiveau);
  std::int32_t HauteurTitre() const { return FHauteurTitre; }
  std::int32_t Espacement() const { return FEspacement; }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ATexte);
  // A title: a caption that is not the component's name.
  bool AvecTitre() const { return !FCaption.empty() && FCaption != Name(); }
  TFontStyles StylePoliceTitre() const { return FStylePoliceTitre; }
  void SetStylePoliceTitre(TFontStyles AStyle);
  TColor CouleurPoliceTitre() const { return FCouleurPoliceTitre; }
  void SetCouleurPoliceTitre(TColor ACouleur);
  void SetPictogrammeTitre(const TypeInfoChar& AInfo);
  TKVVantorFontImage* ImageTitre() const { return FImageTitre; }
  TRect RectTitre() const { return FRectTitre; }

  // Zones: 0 left, 1 right, 2 middle. The position in the zone, -1 when refused.
  std::int32_t AjouterControle(QWidget* AControle, std::int32_t AZone, std::int32_t AEspacement);
  TTitleSep* AjouterSeparateur(std::int32_t AZone);
  bool EstControleDuTitre(const QWidget* AControle) const;

  bool GetBouton(TypeBoutonTitre ANumero) const { return Bouton(ANumero) != nullptr; }
  void SetBouton(TypeBoutonTitre ANumero, bool AValeur);
  TKVBoutonTitre* Bouton(TypeBoutonTitre ANumero) const { return FBoutons[ANumero - 1]; }
  void SetHintBouton(TypeBoutonTitre ANumero, const std::string& ATexte);

  const std::string& IdentifiantAide() const { return FIdentifiantAide; }
  void SetIdentifiantAide(const std::string& AIdentifiant);
  bool AfficherCoursSelection() const { return FAfficherCoursSelection; }
  void SetAfficherCoursSelection(bool AValeur);

  // The collapsible control below the panel, shown and hidden by the expand button.
  QWidget* ExpandControl() const { return FExpandControl; }
  void SetExpandControl(QWidget* AControle);
  bool Expanded() const;
  void SetExpanded(bool AValeur);
  TKVFlatBoutonImage* BoutonDeploiement() const { return FBoutonDeploiement; }

  // Asks for a layout at the next paint.
  void RequeteRepositionnement();
  // The hint of the title when the layout had to cut it, else empty.
  std::string HintTitre(const QPoint& APosition) const;

  TNotifyEvent OnConfigurationClick, OnAideClick, OnContactClick, OnPhotoClick, OnPunaiseClick, OnAssistantClick,
      OnBasculeCoursClick, OnPleinEcranClick, OnCtrlPosUpdated, OnExpand, OnCollapse;

protected:
  virtual void RepositionnerControles();
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void DoPostInitSkinData(TKVSkinData* ASkinData) override;

private:
  struct TCtrlRef
  {
    std::int32_t Zone;
    std::int32_t FCtrlRefSpace;
    QPointer<QWidget> FCtrl;
    std::int32_t FDefaultWidth;
    bool TitleSep;
    std::int32_t FLastWidth = -1;
    bool FLastVisible = false;
  };

  std::int32_t Echelle(std::int32_t AValeur) const;
  void AjusterHauteur();
  TColor CouleurSkin() const;
  std::int32_t GetCtrlSpace(const std::vector<TCtrlRef>& AZone, std::size_t AIndex) const;
  std::vector<TCtrlRef>& Zone(std::int32_t AZone);
  bool VerifierDisposition();
  void PlacerControle(TCtrlRef& ARef, std::int32_t AX, std::int32_t ALargeur);
  void ClicBouton(TypeBoutonTitre ANumero);
  void MettreAJourControleDeploye();
  std::int32_t LargeurTitreComplet();
  void NumeroterTabulation();

  TypeTitre FNiveauTitre = TT_Principal;
  TKVVantorFontImage* FImageTitre = nullptr;
  std::int32_t FHauteurTitre = 26;
  std::int32_t FEspacement = 5;
  TFontStyles FStylePoliceTitre = fsBold;
  TColor FCouleurPoliceTitre = clBlack;
  std::string FCaption;
  TRect FRectTitre;
  bool FRepositionnementDemande = true;
  bool FPositionne = false;
  QPointer<QWidget> FExpandControl;
  std::array<TKVBoutonTitre*, NOMBRE_BOUTONS> FBoutons{};
  TKVFlatBoutonImage* FBoutonDeploiement = nullptr;
  bool FAfficherCoursSelection = true;
  std::vector<TCtrlRef> FZoneGauche, FZoneDroite, FZoneCentre;
  std::string FIdentifiantAide;
  bool FEnDisposition = false;
};

using TKVPanelTitre = TKVCustomPanelTitre;
