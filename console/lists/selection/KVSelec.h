// The pop-up choice form: a small skinned window holding one selection list, with
// "Annuler", "Valider" and an optional custom button. It opens beside an anchor rectangle
// (usually the control that asked for the choice), takes the list's wanted size, stays
// inside the work area of the anchor's screen, and answers a modal result: 1 validated,
// 2 cancelled (a button, a click outside, the close box), 3 failed (loading, a reload) or
// the application stopping while it waited. It is the list's host.
// Main thread only; Executer's wait runs the application's events itself, in a nested
// event loop checked each time it is about to sleep: it never polls. "Fermer" alone (no
// validation offered) still hands the pending checks to the provider.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/lists/selection/KVListeSelec.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;
class TKVSkinData;

KV_RESOURCESTRING(KVSelec_RS_Choix, "Choix")
KV_RESOURCESTRING(KVSelec_RS_Annuler, "Annuler")
KV_RESOURCESTRING(KVSelec_RS_Valider, "Valider")
KV_RESOURCESTRING(KVSelec_RS_Nouveau, "Nouveau")

// The options of Executer.
namespace OptionsSelec
{
inline constexpr std::uint32_t Modale = 0x01;          // ShowModal; a result does not close the form itself
inline constexpr std::uint32_t ResteOuverte = 0x02;    // losing the focus does not close it
inline constexpr std::uint32_t NonBloquante = 0x04;    // Executer returns 0 at once; closing frees the form
inline constexpr std::uint32_t LibererContenu = 0x08;  // the form frees the provider
inline constexpr std::uint32_t Redimensionnable = 0x10;
inline constexpr std::uint32_t SansValidation = 0x20;  // "Fermer" alone
inline constexpr std::uint32_t HauteurCourante = 0x40; // the list keeps its current height
}  // namespace OptionsSelec

enum TypeResultatActionCustom : std::uint8_t { cActionNeutre, cActionMajGarderSelection, cActionMajOublierSelection };
// Given the list's client rectangle.
using TypeActionCustom = std::function<TypeResultatActionCustom(const TRect& ARectListe)>;

class TKVSelec : public TKVSkinForm, public virtual IContainerListeSelec
{
  KV_CLASSE(TKVSelec, TKVSkinForm)
  KV_INTERFACES(IContainerListeSelec)
  // Beside AControl (its rectangle on the screen; none without a control).
  TKVSelec(const std::string& ACaption, QWidget* AControl);
  // Beside ARect (screen coordinates; empty: placed by the form base's rules), owned by
  // the top-most form, wearing the skin service's data number 1. Raises when the skin
  // service is not registered.
  TKVSelec(const std::string& ACaption, const TRect& ARect);
  TKVSelec(QObject* AOwner, const std::string& ACaption, TKVSkinData* ASkinData, const TRect& ARect);
  ~TKVSelec() override;

  // Loads AContenu into the list with AOptionsListe and shows the form; the modal result
  // (0 at once with the non-blocking option; 3 when loading fails).
  TModalResult Executer(TContenuSelec* AContenu, std::uint32_t AOptions, std::uint32_t AOptionsListe);
  // The custom button shows only with a caption.
  void SetBoutonPersonnalise(const std::string& ACaption, TypeActionCustom AAction);
  // Kept off: the form's keys are its controls'.
  void SetKeyPreview(bool) {}

  TListeSelec* ListeSelec() const { return FListe; }
  TKVButton* BoutonFermer() const { return FBoutonFermer; }
  TKVButton* BoutonValider() const { return FBoutonValider; }
  TKVButton* BoutonCustom() const { return FBoutonCustom; }
  TKVCustomSkinPanel* PanelPrincipal() const { return FPanelPrincipal; }
  TKVCustomSkinPanel* PanelBoutons() const { return FPanelBoutons; }
  const TRect& RectAncre() const { return FAncre; }
  std::uint32_t OptionsFiche() const { return FOptions; }

  // Where a form of that outer size goes beside AAncre inside AZone: right of and below
  // the anchor when it fits, moved left or up by what overflows, beside or above the
  // anchor when both overflow; never above the zone and at least 20 pixels high.
  static TRect PlacementAupres(const TRect& AAncre, std::int32_t ALargeur, std::int32_t AHauteur, const TRect& AZone);

  // IContainerListeSelec
  void SurChangementSelection(IListeSelec* AListeSelec) override;
  void SurValidation(IListeSelec* AListeSelec, std::int32_t AResultat) override;
  void SurModification(IListeSelec* AListeSelec, std::int32_t AGenre, std::int32_t ALigne) override;
  void SurEdition(IListeSelec* AListeSelec, bool AEnCours) override;
  void SurDimensionnement(IListeSelec* AListeSelec, std::int32_t ALargeur, std::int32_t AHauteur) override;

protected:
  void AvantAffichage() override;
  void PlacerParRapportAuProprietaire() override;
  // The form fits itself into the work area instead.
  void AutoriserAscenseurs(bool& AAutoriser) override { AAutoriser = false; }
  void changeEvent(QEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void FormCreate();
  void Disposer();
  std::int32_t LargeurBoutons() const;
  std::int32_t ExtraH() const;
  std::int32_t ExtraV() const;
  std::int32_t LargeurHorsListe() const;
  std::int32_t HauteurHorsListe() const;
  TRect ZoneTravailFiche() const;
  void AjusterDansZoneTravail(std::int32_t AHauteurAvant);
  void PlacerAupresAncre();
  bool ValidationOfferte() const;
  void Finir(TModalResult AResultat);
  void BoutonValiderClick();
  void BoutonFermerClick();
  void BoutonCustomClick();
  void MettreAJourBoutonValider();

  TKVCustomSkinPanel* FPanelBoutons = nullptr;  // children: Qt frees them
  TKVCustomSkinPanel* FPanelPrincipal = nullptr;
  TKVButton* FBoutonFermer = nullptr;
  TKVButton* FBoutonValider = nullptr;
  TKVButton* FBoutonCustom = nullptr;
  TListeSelec* FListe = nullptr;
  std::uint32_t FOptions = 0;
  TRect FAncre{};
  bool FPlaceeAupresAncre = false;  // the form base's placement no longer applies
  bool FCharge = false;
  bool FRedimensionneParUtilisateur = false;
  std::int32_t FLargeurVoulue = 0;
  TypeActionCustom FActionCustom;
  bool FAjusteUneFois = false;
  bool FEnDisposition = false;
  bool FListeSuitPanneau = false;
  bool FFermetureEnCours = false;  // "Fermer" hands the checks over before cancelling
};
