// The controls drawn in a list grid: made on one of four surfaces (the grid's cells, the
// grid directly, the list's fixed bottom rows, its fixed right columns), given the grid's
// answers (may a control paint or move now, refresh, zoom, font), kept in registration
// order, found by name and class, removed. The grid owns one and answers its drawn-control
// factory with it; the object reads the grid through its public face.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/grid/KVCellDrawControls.h"
#include "console/lists/grid/KVDrawControls.h"

class TKovalinListe;

class TControlesDessinesListe
{
public:
  explicit TControlesDessinesListe(TKovalinListe& AGrille) : G(AGrille) {}
  TControlesDessinesListe(const TControlesDessinesListe&) = delete;
  TControlesDessinesListe& operator=(const TControlesDessinesListe&) = delete;

  // The factory: nullptr for a surface outside 0 to 3, or 2 and 3 without a list.
  TCellButton* AjouterBoutonImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                                  TNotifyEvent AOnClick, std::int32_t ASurface);
  TCellGroupedButton* AjouterBoutonsGroupes(const std::string& ANom, TDrawGroupButtons::TOnButtonClick AOnClick,
                                            std::int32_t ASurface);
  TCellComboBox* AjouterComboBox(const std::string& ANom, const std::string& AHint, TDrawCombobox::TOnChange AOnChange,
                                 std::int32_t ASurface);
  TCellButton* AjouterBoutonPoints(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                   std::int32_t ASurface);
  // ATaille 0: the row height; ATaille2 0: ATaille.
  TCellButton* AjouterBoutonPicto(const std::string& ANom, const TypeInfoChar& APicto, const TypeInfoChar& APictoEnfonce,
                                  const std::string& AHint, TNotifyEvent AOnClick, std::int32_t ATaille,
                                  std::int32_t ATaille2, std::int32_t ASurface);
  TDrawCheckbox* AjouterCheckBox(const std::string& ANom, const std::string& ACaption, const std::string& AHint,
                                 TNotifyEvent AOnClick, std::int32_t ASurface);
  TDrawRadioButton* AjouterRadioButton(const std::string& ANom, const std::string& ACaption, const std::string& AHint,
                                       std::int32_t AGroupe, TNotifyEvent AOnClick, std::int32_t ASurface);
  TDrawToggleSwitch* AjouterToggleSwitch(const std::string& ANom, const std::string& ATexteGauche,
                                         const std::string& ATexteDroite, const std::string& AHint,
                                         TNotifyEvent AOnClick, std::int32_t ASurface);
  TDrawImage* AjouterImage(const std::string& ANom, const std::string& AImage, const std::string& AHint,
                           std::int32_t ASurface);
  // ATaille 0: the row height less 2 pixels.
  TDrawImage* AjouterImageInfoChar(const std::string& ANom, const TypeInfoChar& APicto, const std::string& AHint,
                                   std::int32_t ATaille, std::int32_t ASurface);
  TCellZoneClick* AjouterZoneClic(const std::string& ANom, const std::string& AHint, TNotifyEvent AOnClick,
                                  std::int32_t ASurface);

  // Gives the control the grid's answers and appends it to the list, which owns it from
  // then on.
  void Enregistrer(TDrawControl* AControl);
  void Vider();
  void Retirer(TDrawControl* AControl);
  void RetirerDeClasse(TClass AClasse);
  const std::vector<TDrawControlPossede>& Liste() const { return FControles; }
  // 0 or 1 for the grid's controls (1: direct), 2 or 3 for those of the list's fixed
  // bottom rows or fixed right columns.
  std::int32_t Surface(TDrawControl* AControl) const;
  // The first of that class (or a descendant) with exactly that name; nullptr when none.
  TDrawControl* Chercher(const std::string& ANom, TClass AClasse) const;
  // The combo boxes' one auto-closing list: nullptr until the first combo box.
  TAutoCloseListBoxAbstractLinker* ListeDeroulante() const { return FListeDeroulante.get(); }
  bool ListeDeroulanteVisible() const;
  void LibererListeDeroulante() { FListeDeroulante.reset(); }
  // While set, controls keep their place.
  void SetBlocageDeplacement(bool AValeur) { FBlocageDeplacement = AValeur; }

private:
  TKovalinListe& G;

  template <class T>
  T* Creer(std::int32_t ASurface, const std::string& ANom, const std::string& AHint);
  bool PeutDessiner(TDrawControl& AControl) const;
  bool PeutDeplacer(TDrawControl& AControl) const;
  void Rafraichir(TDrawControl& AControl);
  void PreparerPolice(TDrawControl& AControl, TCanvas& ACanvas);
  void GroupeRadio(TDrawRadioButton& AButton);

  std::vector<TDrawControlPossede> FControles;
  std::unique_ptr<TAutoCloseListBoxAbstractLinker> FListeDeroulante;
  bool FBlocageDeplacement = false;
};
