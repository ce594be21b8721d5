// The console's single collection of administered servers, as its users see it: the
// servers, their additions and removals told to subscribers (server bar, lock, main
// window), the removal of a server and the start of a new local one. Registered in the
// extension dictionary by the application object. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/servers/EntiteAdministrable.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ServiceDeclare.h"

class IInvocateurMultiple;
class IInstanciateurPointDAttache;
class TGestionServeurAdministreSignale;

// Remote administration asked on the command line ("AdminDistance", "AdresseServeur",
// "PortServeur"): one server only, when Active_MonoServeur.
struct TypeInfosAdministrationADistance
{
  bool Active_MonoServeur = false;
  std::string AdresseServeur;
  std::uint16_t PortServeur = 0;
};

// The product's factory of server entities.
class IInstanciateurGestionServeurAdministre : public virtual IInterface
{
public:
  KV_INTERFACE("{97D1E095-4633-4C89-A165-C0C1B1ED540E}")
  // AGuidServeur: the server instance's GUID, empty when unknown (remote servers).
  virtual TRef<TGestionServeurAdministreSignale> Instancier(IInstanciateurPointDAttache* AInstanciateurPointDAttache,
                                                            const std::string& AGuidServeur) = 0;
};

class IAbonneGestionServeursAdministres : public virtual IInterface
{
public:
  KV_INTERFACE("{F3A74AC6-D816-4BD1-B25B-3AC6BE77F566}")
  // Sent by the manager.
  virtual void SurAjoutServeur(TEntiteAdministrable* AGestion) = 0;
  // Sent by the manager before the entity leaves its collection.
  virtual void SurSuppressionServeur(TEntiteAdministrable* AGestion) = 0;
  // Sent through the same subscribers by the server bar.
  virtual void SurChangementServeurActif(TEntiteAdministrable* AAncienneGestion, TEntiteAdministrable* ANouvelleGestion,
                                         bool ADeverrouiller) = 0;
};
KV_SERVICE(IAbonneGestionServeursAdministres, IInterface, (SurAjoutServeur, "AGestion"), (SurSuppressionServeur, "AGestion"),
           (SurChangementServeurActif, "AAncienneGestion", "ANouvelleGestion", "ADeverrouiller"))

class IGestionServeursAdministres : public virtual IInterface
{
public:
  KV_INTERFACE("{5FD835DF-E7E8-41BF-9B50-2233480FD872}")
  // Subscribers of IAbonneGestionServeursAdministres; a call through its trigger
  // (GetDeclencheur) reaches every one.
  virtual TRef<IInvocateurMultiple> GetAbonnes() = 0;
  // In the collection's order (the order of addition). Borrowed: the collection owns them.
  virtual std::vector<TGestionServeurAdministreSignale*> GetServeurs() = 0;
  virtual bool ServeurExiste(const std::string& AIdentifiant) = 0;
  // Nil when none.
  virtual TGestionServeurAdministreSignale* GetServeur(const std::string& AIdentifiant) = 0;
  // Fills the collection for the mode; AEntiteInstanciateurServeurs (the remote list's
  // entity in remote mode, may be nil) is owned from then on.
  virtual void Demarrer(TEntiteAdministrable* AEntiteInstanciateurServeurs) = 0;
  // Empties the collection without telling anybody.
  virtual void Arreter() = 0;
  virtual void SupprimerServeur(TGestionServeurAdministreSignale* AServeur, bool AConfirmer) = 0;
  // Installs and starts a new local server, then lets the user name it. AGUID empty: a new one.
  virtual void DemarrerServeurLocal(const std::string& AGUID) = 0;
  // Local mode only: single-server and remote modes offer no addition.
  virtual bool AjoutServeurPossible() = 0;
  virtual std::string GetTitreMenuAjoutServeur() = 0;
  // The installed server executable of the console's version and platform closest to the
  // console's own folder; empty when none.
  virtual std::string GetCheminExecutableCompatible() = 0;
  // 0 when no server has this identifier.
  virtual std::uint8_t GetEtatServeur(const std::string& AIdentifiant) = 0;
  virtual TEntiteAdministrable* GetEntiteInstanciateurServeurs() = 0;
  // An installation left the machine with relays this console cannot administer: the lists
  // name only relays of another version, or a list cannot be read. False on a machine where
  // nothing was installed.
  virtual bool InstallationEnEchec() { return false; }
};
