// The name and description of an administered server, as the console enters them.
#pragma once

#include <string>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

class TKVEdit;

KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Titre, "Saisie des libellés du serveur")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Nom, "Nom")
KV_RESOURCESTRING(FicheSaisieLibellesServeurAdministre_RS_Descriptif, "Description")

// The name and description of an administered server.
class TFicheSaisieLibellesServeurAdministre : public TKVSkinForm
{
  KV_CLASSE(TFicheSaisieLibellesServeurAdministre, TKVSkinForm)
  explicit TFicheSaisieLibellesServeurAdministre(QObject* AOwner = nullptr);
  std::string GetNom() const;
  std::string GetDescriptif() const;
  void SetNom(const std::string& ANom);
  void SetDescriptif(const std::string& ADescriptif);

private:
  TKVEdit* FNom = nullptr;
  TKVEdit* FDescriptif = nullptr;
};
