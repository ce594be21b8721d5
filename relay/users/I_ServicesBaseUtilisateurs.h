// The main server's services published with the user base, as the relay calls them
// through its base object: creations of rows (the row comes back through the
// client/server tables), the closing of a copy, and the state changes of servers the
// main server broadcasts to every copy.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

class IServiceServeurDonnees : public virtual IInterface
{
public:
  KV_INTERFACE("{BDA51CA6-C2B0-4474-AC85-D051EC15A47E}")
  virtual void Creer(const std::string& ANomSysteme, bool ADevenirAdmin, std::uint32_t& ANumeroCree) = 0;
};
KV_SERVICE(IServiceServeurDonnees, IInterface, (Creer, "ANomSysteme", "ADevenirAdmin", "ANumeroCree"))

class IServiceUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}")
  virtual void Creer(const std::string& ACivilite, const std::string& ANom, const std::string& APrenom,
                     const TypeLoginChiffre& ALogin, const TypeFonctionsUtilisateur& AFonctions, std::uint32_t& ANumeroCree) = 0;
  virtual void Supprimer(std::uint32_t ANumeroUtilisateur) = 0;
  // A super-administrator with that secret; the console's first administrator.
  virtual void CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
                                               const TypeMotDePasseChiffre& AMotDePasse) = 0;
};
KV_SERVICE(IServiceUtilisateur, IInterface, (Creer, "ACivilite", "ANom", "APrenom", "ALogin", "AFonctions", "ANumeroCree"),
           (Supprimer, "ANumeroUtilisateur"), (CreerPremierSuperAdministrateur, "ANom", "APrenom", "ALogin", "AMotDePasse"))

class IServiceAffectationUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{C6BA8A4C-97B3-4F82-9057-4BC9C5B9449B}")
  virtual void AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur,
                                           std::uint32_t ANumeroGroupe, std::uint32_t& ANumeroCreeOuModifie) = 0;
};
KV_SERVICE(IServiceAffectationUtilisateur, IInterface,
           (AffecterUtilisateurAuGroupe, "ANumeroServeurDonnees", "ANumeroUtilisateur", "ANumeroGroupe", "ANumeroCreeOuModifie"))

// Told by a copy of the base that it closes.
class IServiceSignalementNetBaseDistante : public virtual IInterface
{
public:
  KV_INTERFACE("{8C3E5B19-47D2-4A06-9F81-D2B64E07A3C5}")
  virtual void SignalerFermeture() = 0;
};
KV_SERVICE(IServiceSignalementNetBaseDistante, IInterface, (SignalerFermeture))

class INotifieurCSModificationDonneesRAMUTI : public virtual IInterface
{
public:
  KV_INTERFACE("{FCC3F918-EAC3-400E-BCF5-EBDC47F39E50}")
  virtual void SurModificationEtatServeurDonnees(std::uint32_t ANumeroServeurDonnees, TypeEtatServeur AEtat,
                                                 const TBytes& AUtilisePar) = 0;
  virtual void SurModificationEtatServeurSecondaire(std::uint32_t ANumeroServeurSecondaire, TypeEtatServeur AEtat,
                                                    const TBytes& AUtilisePar) = 0;
};
KV_SERVICE(INotifieurCSModificationDonneesRAMUTI, IInterface,
           (SurModificationEtatServeurDonnees, "ANumeroServeurDonnees", "AEtat", "AUtilisePar"),
           (SurModificationEtatServeurSecondaire, "ANumeroServeurSecondaire", "AEtat", "AUtilisePar"))
