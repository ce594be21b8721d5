// The search parameters kept in the application's settings, section
// "PARAMETRESCONNEXIONSCLIENT": "PORTUDPSERVEUR" (decimal, written when not 0) and
// "ADRESSEGROUPEMULTICASTV4" (dotted text, written when not all zero). A section that
// cannot be read gives the defaults, written back; no section: the defaults, nothing
// written. GUI thread only.
#pragma once

#include "console/servers/I_ParametresRechercheUDP.h"
#include "framework/application/DomXml.h"
#include "framework/core/ObjetInterfacable.h"

class IPersistanceParametresApplicatif;

// The console's defaults: port 55000, group 239.192.0.48.
TypeParametresRechercheUDP ParametresRechercheUDPParDefaut();

class TParametresRechercheUDP : public TObjetInterfacable, public virtual IParametresRechercheUDP
{
  KV_CLASSE(TParametresRechercheUDP, TObjetInterfacable)
  KV_INTERFACES(IParametresRechercheUDP)
  // Loads the section at once.
  TParametresRechercheUDP(IPersistanceParametresApplicatif* APersistance,
                          const TypeParametresRechercheUDP& AParametresParDefaut);

  void SetPortUDPServeur(std::uint16_t APort) override;
  void SetAdresseGroupeMulticastV4(const sockaddr_storage& AAdresse) override;
  TypeParametresRechercheUDP GetParametres() override { return FParametres; }
  TypeParametresRechercheUDP GetParametresParDefaut() override { return FParametresParDefaut; }

protected:
  virtual bool EnregistrementForce() { return false; }
  virtual void LireNoeud(IDOMNode ANoeud, bool AReecrire, bool& AEnregistrer);
  virtual void EcrireNoeud(IDOMNode ANoeud);

private:
  void Charger();
  void Enregistrer();

  TRef<IPersistanceParametresApplicatif> FPersistance;
  TypeParametresRechercheUDP FParametres;
  TypeParametresRechercheUDP FParametresParDefaut;
};
