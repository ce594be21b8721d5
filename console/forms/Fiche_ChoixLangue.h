// The choice of the console's interface language for the next start: the languages the
// translation knows, the active one preselected; the choice is stored under the running
// executable's full path in the registry's language key, which the translation reads at
// start, so copies installed in different folders keep their own choices. A value that
// could not be written is reported and the previous choice stays. The running program
// changes nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/application/Traduction.h"

class TKVButton;
class TKVComboBox;
class TKVLabel;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(Fiche_ChoixLangue_RS_Caption, "Choix de la langue de l'application")
KV_RESOURCESTRING(Fiche_ChoixLangue_RS_Explication_S, "Choisissez la langue dans laquelle vous souhaitez exécuter %s")
KV_RESOURCESTRING(Fiche_ChoixLangue_RS_FichierRedemarrageNecessaire_S,
                  "La langue \"%s\" sera prise en compte au prochain démarrage de l'application.")
KV_RESOURCESTRING(Fiche_ChoixLangue_RS_ChoixNonEnregistre_S,
                  "Le choix de la langue \"%s\" n'a pas pu être enregistré : la langue choisie auparavant reste "
                  "en vigueur au prochain démarrage de l'application.")

// One language of the list: a copy of the translation's definition.
class TDefinitionLangue
{
public:
  explicit TDefinitionLangue(TypeDefinitionLangue AValeur) : FValeur(std::move(AValeur)) {}
  const TypeDefinitionLangue& Valeur() const { return FValeur; }

private:
  TypeDefinitionLangue FValeur;
};

class TFicheChoixLangue : public TKVSkinForm
{
  KV_CLASSE(TFicheChoixLangue, TKVSkinForm)
  explicit TFicheChoixLangue(QObject* AOwner = nullptr, std::int32_t ANumeroSkin = 1);
  ~TFicheChoixLangue() override;

  // Captions, explanation and the languages, the active one selected (OnCreate).
  void KVSkinFormArrondieCreate();
  // "Valider" enabled exactly when a language is selected.
  void CBLanguesChange();
  // Stores the selected language for the next start and says so; a choice that could not
  // be stored is reported as an error, and the previous one stays.
  void BtnValiderClick();

  TKVLabel* LabelExplication() const { return FLabelExplication; }
  TKVCustomSkinPanel* PanelBas() const { return FPanelBas; }
  TKVComboBox* CBLangues() const { return FCBLangues; }
  TKVCustomSkinPanel* PanelFermer() const { return FPanelFermer; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  const std::vector<TDefinitionLangue>& Langues() const { return FLangues; }

private:
  std::string FNomApplication;
  // The combo's items, in the same order.
  std::vector<TDefinitionLangue> FLangues;
  TKVLabel* FLabelExplication = nullptr;
  TKVCustomSkinPanel* FPanelBas = nullptr;
  TKVComboBox* FCBLangues = nullptr;
  TKVCustomSkinPanel* FPanelFermer = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
};

// The configuration menu's language action: the form, modal, without owner.
void AfficherChoixLangue();
