// The servers that the console administers on other machines over TCP, kept in its
// settings file with the flag that puts the console in remote-administration mode.
// The application object registers one list; the manager of administered servers, the
// list screen and the main window fetch it from the extension dictionary. GUI thread only.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Interfaces.h"
#include "framework/core/ServiceDeclare.h"

class IInvocateurMultiple;

struct TypeServeurAdministreADistance
{
  // Given at each load and each addition, never written: valid for this run only.
  std::string Identifiant;
  // As the user typed it: host name or IP address.
  std::string AdresseServeur;
  std::uint16_t PortServeur = 0;
  std::string Nom;
  std::string Description;
  // Read from the file and written back as read; all zero when none is retained.
  sockaddr_storage AdresseIPRetenue{};
};

// Told after the file was written, on the calling thread.
class IAbonneListeServeursAdministresADistance : public virtual IInterface
{
public:
  KV_INTERFACE("{931D1BB9-C5FA-404F-97E6-6946C39A2DA5}")
  virtual void SurAjoutServeurAdministreADistance(const std::string& AIdentifiant) = 0;
  virtual void SurModificationServeurAdministreADistance(const std::string& AIdentifiant) = 0;
  virtual void SurSuppressionServeurAdministreADistance(const std::string& AIdentifiant) = 0;
};
KV_SERVICE(IAbonneListeServeursAdministresADistance, IInterface, (SurAjoutServeurAdministreADistance, "AIdentifiant"),
           (SurModificationServeurAdministreADistance, "AIdentifiant"),
           (SurSuppressionServeurAdministreADistance, "AIdentifiant"))

class IListeServeursAdministresADistance : public virtual IInterface
{
public:
  KV_INTERFACE("{375DB9FC-994A-450B-ABFD-84B831EA04AC}")
  virtual std::vector<TypeServeurAdministreADistance> GetServeurs() = 0;
  // Raises "Serveur administre à distance introuvable" for an unknown identifier.
  virtual TypeServeurAdministreADistance GetServeur(const std::string& AIdentifiant) = 0;
  // The record's own identifier is ignored: the answer is the new one.
  virtual std::string AjouterServeur(const TypeServeurAdministreADistance& AServeur) = 0;
  // A changed address or port makes a new server (removed, then added at the end, both
  // deferred); other changes apply in place. An unknown identifier changes nothing.
  virtual void ModifierServeur(const std::string& AIdentifiant, const TypeServeurAdministreADistance& AServeur) = 0;
  virtual void SupprimerServeur(const std::string& AIdentifiant) = 0;
  virtual bool GetActive() = 0;
  virtual void SetActive(bool AActive) = 0;
  virtual std::vector<std::uint16_t> GetPortsInterdits() = 0;
  // Subscribers of IAbonneListeServeursAdministresADistance; a subscriber that raises
  // stops the round and its exception reaches the caller of the change.
  virtual TRef<IInvocateurMultiple> GetAbonnes() = 0;
};
