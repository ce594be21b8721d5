// The administration manager as its services and the program see it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/Type_AdresseIP.h"

class IInterlocuteur;

KV_RESOURCESTRING(GestionAdministrationADistance_RS_EchecEnregistrementParametres,
                  "Les paramètres d'administration à distance n'ont pas pu être enregistrés.")
KV_RESOURCESTRING(GestionAdministrationADistance_RS_EchecEnregistrementParametresCause_S,
                  "Les paramètres d'administration à distance n'ont pas pu être enregistrés : %s")

class IGestionAdministrationADistance : public virtual IInterface
{
public:
  KV_INTERFACE("{4CC6855B-ACCD-4589-98D3-5BFC1D32216C}")
  // Bits: 2 opens the channels, 1 records the server in the machine's list, 4 tells the
  // consoles listening on the machine.
  virtual void Demarrer(std::uint8_t AActions) = 0;
  virtual void Arreter() = 0;
  virtual void EnregistrerVersionInstallee() = 0;
  // Stored and saved, then applied; a failed activation raises after being journalled.
  virtual void SetParametresTCP(bool AActif, const std::string& AAdresseEcoute, std::uint16_t APortTCP) = 0;
  virtual void SetListeIPAutorisees(const std::vector<TypeAdresseIP>& AListe) = 0;
  virtual void GetParametres(bool& AActif, std::string& AAdresseEcoute, std::uint16_t& APortTCP,
                             std::vector<TypeAdresseIP>& AListe, std::string& AMessageErreur) = 0;
  virtual void InitialiserParametres() = 0;
  virtual void SetPortTCPParDefaut(std::uint16_t APort) = 0;
  virtual TRef<IInterlocuteur> GetInterlocuteur() = 0;
  virtual void ViderServicesPublies() = 0;
  // The name and description the consoles list the server under.
  virtual void AffecterLibelles(const std::string& ANom, const std::string& ADescriptif) = 0;
};
