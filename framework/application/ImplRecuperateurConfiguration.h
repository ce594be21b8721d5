// Configuration models: each version keeps the settings it wrote as a model, and a
// new installation starts from the model of the nearest older version.
#pragma once

#include <string>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(ImplRecuperateurConfiguration_RS_ErreurLecture, "Erreur Lecture Fichier XML")
KV_RESOURCESTRING(ImplRecuperateurConfiguration_RS_RootInvalide, "root invalide")

class TRecuperateurConfiguration : public TObjetInterfacable, public virtual IRecuperateurConfiguration
{
  KV_CLASSE(TRecuperateurConfiguration, TObjetInterfacable)
  KV_INTERFACES(IRecuperateurConfiguration)
  // Moves the models of older releases (kept one folder higher) into the models' folder.
  TRecuperateurConfiguration(IInformationApplication* AInformation, IDossierSpecial* ADossierSpecial);

  // IRecuperateurConfiguration
  void EnregistrerModele(IDOMDocument* ADocument) override;
  TRef<IDOMDocument> ChargerModele() override;

  virtual std::string DossierModeles();
  virtual std::string CheminModele();
  // The model of the greatest version below the program's first two numbers.
  virtual bool ChercherModele(std::string& AChemin);

private:
  TRef<IInformationApplication> FInformation;
  TRef<IDossierSpecial> FDossierSpecial;
};
