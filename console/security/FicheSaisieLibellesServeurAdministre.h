// The name and description of an administered server, as the console enters them. The
// name may not be empty: "Valider" is enabled only while it holds a character.
#pragma once

#include <string>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;
class TKVEdit;
class TKVLabel;

KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Titre, "Saisie des libellés du serveur")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Nom, "Nom")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Descriptif, "Description")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Annuler, "&Annuler")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Valider, "&Valider")

class TFicheSaisieLibellesServeurAdministre : public TKVSkinForm
{
  KV_CLASSE(TFicheSaisieLibellesServeurAdministre, TKVSkinForm)
  explicit TFicheSaisieLibellesServeurAdministre(QObject* AOwner = nullptr);

  void SetLibelles(const std::string& ANom, const std::string& ADescriptif);
  std::string GetNom() const;
  std::string GetDescriptif() const;

  // Modal: true, with the texts entered, when validated.
  static bool Saisir(QObject* AOwner, std::string& ANom, std::string& ADescriptif);

  TKVLabel* LabelNom() const { return FLabelNom; }
  TKVEdit* EditNom() const { return FEditNom; }
  TKVLabel* LabelDescription() const { return FLabelDescription; }
  TKVEdit* EditDescription() const { return FEditDescription; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }

private:
  void EditNomChange();

  TKVLabel* FLabelNom = nullptr;
  TKVEdit* FEditNom = nullptr;
  TKVLabel* FLabelDescription = nullptr;
  TKVEdit* FEditDescription = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  TKVButton* FBtnValider = nullptr;
};
