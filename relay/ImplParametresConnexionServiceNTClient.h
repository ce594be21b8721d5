// The relay's link to the main server as the administrator sets it (address,
// port) and its own credentials there, kept in the settings node
// "PARAMETRESSERVICENT".
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/Type_LoginChiffre.h"

class IPersistanceParametresApplicatif;
class IFournisseurIdentService;
class ISourceUtilisateurs;
class TInfosLoginKovalin;

KV_RESOURCESTRING(ParametresConnexionServiceNTClient_RS_IdentifiantsPerdus_SS,
                  "Nouvel identifiant du relais sur le serveur principal non enregistré dans %s (%s) : le serveur "
                  "principal le connaît déjà ; perdu à l'arrêt du relais, la liaison serait à refaire depuis une console")

class IParametresConnexionServiceNTClient : public virtual IInterface
{
public:
  KV_INTERFACE("{CCA3A6BA-CD2F-4D3D-BC51-28762E848298}")
  // Forgets the credentials and identifiers (address and port stay), then saves.
  virtual void Reinitialiser() = 0;
  virtual bool LoginAGenerer() = 0;
  virtual bool EstComplet() = 0;
  virtual std::string GetIdentifiantService() = 0;
  virtual std::string GetAdresse() = 0;
  virtual void SetAdresse(const std::string& AValeur) = 0;
  virtual std::uint16_t GetPort() = 0;
  virtual void SetPort(std::uint16_t AValeur) = 0;
  virtual TypeLoginChiffre GetLogin() = 0;
  virtual void SetLogin(const TypeLoginChiffre& AValeur) = 0;
  virtual TypeMotDePasseChiffre GetEmpreinte() = 0;
  virtual void SetEmpreinte(const TypeMotDePasseChiffre& AValeur) = 0;
  virtual std::int32_t GetMethodeLogin() = 0;
  virtual void SetMethodeLogin(std::int32_t AValeur) = 0;
  // The three together in one save: a stop between separate saves would leave new
  // credentials under the old method, which the main server refuses at every start.
  virtual void SetIdentifiants(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte, std::int32_t AMethode) = 0;
  virtual void Ecrire(IPersistanceParametresApplicatif* ASettings, const TypeLoginChiffre& ALogin,
                      const TypeMotDePasseChiffre& AEmpreinte, std::int32_t AMethode) = 0;
};

class TParametresConnexionServiceNTClient : public TObjetInterfacable, public virtual IParametresConnexionServiceNTClient
{
  KV_CLASSE(TParametresConnexionServiceNTClient, TObjetInterfacable)
  KV_INTERFACES(IParametresConnexionServiceNTClient)
  // Reads the node at once; a missing or partial node gives the defaults.
  TParametresConnexionServiceNTClient(IPersistanceParametresApplicatif* ASettings,
                                      IFournisseurIdentService* AFournisseurIdentifiant);

  void Reinitialiser() override;
  bool LoginAGenerer() override;
  bool EstComplet() override;
  std::string GetIdentifiantService() override;
  std::string GetAdresse() override { return FAdresse; }
  void SetAdresse(const std::string& AValeur) override;
  std::uint16_t GetPort() override { return FPort; }
  void SetPort(std::uint16_t AValeur) override;
  TypeLoginChiffre GetLogin() override { return FLogin; }
  void SetLogin(const TypeLoginChiffre& AValeur) override;
  TypeMotDePasseChiffre GetEmpreinte() override { return FEmpreinte; }
  void SetEmpreinte(const TypeMotDePasseChiffre& AValeur) override;
  std::int32_t GetMethodeLogin() override { return FMethodeLogin; }
  void SetMethodeLogin(std::int32_t AValeur) override;
  void SetIdentifiants(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte, std::int32_t AMethode) override;
  void Ecrire(IPersistanceParametresApplicatif* ASettings, const TypeLoginChiffre& ALogin,
              const TypeMotDePasseChiffre& AEmpreinte, std::int32_t AMethode) override;

  std::int32_t IdentServeurDonnees() const { return FIdentServeurDonnees; }
  std::int32_t IdentServeurSecondaire() const { return FIdentServeurSecondaire; }

private:
  void Lire();
  void Sauver();

  bool FEcrit = true;  // the last Ecrire reached the file
  TRef<IPersistanceParametresApplicatif> FSettings;
  TRef<IFournisseurIdentService> FFournisseurIdentifiant;
  std::string FIdentifiantService;
  std::int32_t FIdentServeurDonnees = 0;
  std::int32_t FIdentServeurSecondaire = 0;
  std::string FAdresse;
  std::uint16_t FPort = 0;
  TypeLoginChiffre FLogin;
  TypeMotDePasseChiffre FEmpreinte;
  std::int32_t FMethodeLogin = 0;
};

// The relay's own login to the main server from its stored link parameters: the published
// base, administrative mode, asking the guest status and no token of its own. ABase follows
// the account's changes for the standard login method (may be nil).
TRef<TInfosLoginKovalin> InfosLoginRelais(IParametresConnexionServiceNTClient* AConnexion, ISourceUtilisateurs* ABase);
