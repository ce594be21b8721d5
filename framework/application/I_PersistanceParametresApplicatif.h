// The settings files: each component keeps its settings as one child element of
// the root of an XML document held in a ".xcfg" file, one file per folder level.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"

class IPersistanceParametresApplicatif : public virtual IInterface
{
public:
  KV_INTERFACE("{82CD5F7D-0452-4735-A581-B3FB0563599B}")
  virtual TRef<IDOMDocument> GetDocument() = 0;
  virtual TypeVersion GetVersion() = 0;
  virtual bool GetCorrompu() = 0;
  virtual bool EcrireFichier() = 0;
  virtual void LireFichier() = 0;
  virtual IDOMElement GetNodeRoot() = 0;
  virtual bool AtteindreNoeud(const std::string& aNom, IDOMNode& aNoeud, bool& aModele, std::int32_t& aVersion) = 0;
  virtual IDOMNode AjouterNoeud(const std::string& aNom, std::int32_t aVersion, bool aRecreer) = 0;
  virtual void ReInitialiserDocument(bool AConserverAncienFichier) = 0;
  virtual void EffacerCorruption() = 0;
  virtual TypeNiveauDossierSpecial GetNiveauDossierSpecial() = 0;
};

class ITraitementModifExternePersistanceApplicatif : public virtual IInterface
{
public:
  KV_INTERFACE("{B2B39174-D995-49C5-A17D-9C3D134F5C90}")
  virtual void SurModificationExterne(IPersistanceParametresApplicatif* APersistance, bool AEcritureEnCours) = 0;
};

class IPersistanceParametresApplicatifPartages : public virtual IPersistanceParametresApplicatif
{
public:
  KV_INTERFACE("{76CCBBE6-85EA-4B28-BD3C-FD9754753B9A}")
  virtual TRef<ITraitementModifExternePersistanceApplicatif> GetTraitementModifExterne() = 0;
  virtual void SetTraitementModifExterne(ITraitementModifExternePersistanceApplicatif* ATraitement) = 0;
  virtual bool GetAvecServiceKovalinSurveillance() = 0;
  virtual void SetAvecServiceKovalinSurveillance(bool AAvecServiceKovalin) = 0;
  virtual void VerifierModifExterne() = 0;
};

class IListePersistanceParametresApplicatif : public virtual IInterface
{
public:
  KV_INTERFACE("{B2EA519B-0992-4FCB-A983-1B7EDE147D27}")
  // nil when the level has none.
  virtual TRef<IPersistanceParametresApplicatif> Persistance(TypeNiveauDossierSpecial ANiveau) = 0;
  // A second persistence for one level raises EListError.
  virtual void Ajouter(IPersistanceParametresApplicatif* APersistance) = 0;
};

class IRecuperateurConfiguration : public virtual IInterface
{
public:
  KV_INTERFACE("{4DCE8772-2590-4388-B0B2-A5654DC7D69C}")
  virtual void EnregistrerModele(IDOMDocument* ADocument) = 0;
  // The settings of the nearest older version, or nil.
  virtual TRef<IDOMDocument> ChargerModele() = 0;
};
