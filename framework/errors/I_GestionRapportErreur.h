// What the rest of the program sees of the error reports: the application-level
// handler, the providers of report information, and the stored policy.
#pragma once

#include <map>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ServiceDeclare.h"

// A type of its own (not a bare map) so that its type information is found: the
// providers are called through a multicast invoker.
struct TypeInformationsRapportErreur : std::map<std::string, std::string>
{
  using std::map<std::string, std::string>::map;
};
PTypeInfo KvTypeInfoDe(const TypeInformationsRapportErreur*);

// Adds key/value pairs to every report being built; only "AffichageCourant" is read.
class IFournisseurInformationsRapportErreur : public virtual IInterface
{
public:
  KV_INTERFACE("{D7CD4D6D-E507-472E-A3E6-D7ACBDB91C2F}")
  virtual void AjouterInformations(TypeInformationsRapportErreur& AInformations) = 0;
};
KV_SERVICE(IFournisseurInformationsRapportErreur, IInterface, (AjouterInformations, "AInformations"))

class IGestionRapportErreur : public virtual IInterface
{
public:
  KV_INTERFACE("{7910B3FD-17AA-4BCD-8508-0893E635466F}")
  virtual void GererException(TObject* ASender, const Exception& E) = 0;
  virtual void AjouterFournisseur(IFournisseurInformationsRapportErreur* AFournisseur) = 0;
  virtual void SupprimerFournisseur(IFournisseurInformationsRapportErreur* AFournisseur) = 0;
};

struct TypeParamRapportErreur
{
  bool ActiveAuto = false;
};

class IStockagePolitiqueRapportErreur : public virtual IInterface
{
public:
  KV_INTERFACE("{31146E16-DE0A-4255-A8F7-435388FD7EB8}")
  virtual bool LireActiveAuto() = 0;
  virtual void EcrireActiveAuto(bool AActiveAuto) = 0;
};

