// What the login handling needs of the relay application's link memory and of its link
// customisation; the relay application implements both and registers them.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/Version.h"
#include "framework/core/Interfaces.h"
#include "relay/login/I_InfosLogin.h"
#include "relay/login/I_NotifsRetablissementConnexion.h"

// The shared memory of the connection to the server: where, with which login, whether it
// is wanted, whether a re-establishment runs and when the next attempt may be made.
class IInformationsMachineAEtats : public virtual IInterface
{
public:
  KV_INTERFACE("{3D8C2E71-6A0B-4F59-B1D4-8E27C5A93F10}")
  virtual std::string GetAdresse() = 0;
  virtual void SetAdresse(const std::string& AValeur) = 0;
  virtual std::int32_t GetPort() = 0;
  virtual void SetPort(std::int32_t AValeur) = 0;
  virtual std::int32_t GetModeConnexion() = 0;
  virtual void SetModeConnexion(std::int32_t AValeur) = 0;
  virtual TypeVersion GetVersion() = 0;
  virtual void SetVersion(const TypeVersion& AValeur) = 0;
  virtual TRef<IInfosLoginKovalin> GetInfosLogin() = 0;
  virtual void SetInfosLogin(IInfosLoginKovalin* AValeur) = 0;
  virtual std::uint8_t GetOctetEtat() = 0;
  virtual void SetOctetEtat(std::uint8_t AValeur) = 0;
  virtual std::int32_t GetIndicateurLogin() = 0;
  virtual void SetIndicateurLogin(std::int32_t AValeur) = 0;
  virtual std::string GetTexteLogin() = 0;
  virtual void SetTexteLogin(const std::string& AValeur) = 0;
  virtual std::int32_t GetValeurLogin() = 0;
  virtual void SetValeurLogin(std::int32_t AValeur) = 0;
  virtual std::string GetTexteSource() = 0;
  virtual void SetTexteSource(const std::string& AValeur) = 0;
  // Starts one when none runs; the subscribers hear of it.
  virtual void DebutRetablissement(std::int32_t ANbMaxSecondes) = 0;
  // Ends the one that runs; its contents go even when a subscriber raises.
  virtual void FinRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison) = 0;
  virtual std::int32_t GetValeurSupplementaire() = 0;
  virtual void SetValeurSupplementaire(std::int32_t AValeur) = 0;
  virtual bool EstEnRetablissement() = 0;
  // The flag, or a re-establishment running.
  virtual bool ConnexionVoulue() = 0;
  // True also restarts the attempts' timing.
  virtual void SetConnexionVoulue(bool AValeur) = 0;
  virtual bool SecondIndicateur() = 0;
  virtual void SetSecondIndicateur(bool AValeur) = 0;
  // Whether an attempt may be made now: one every ADelaiMinutes, or waits that double;
  // past ADureeMaxMinutes (when positive) the re-establishment ends.
  virtual bool TentativeAutorisee(double ADelaiMinutes, double ADureeMaxMinutes, bool ADoublement) = 0;
  // Dates an attempt when the connection is wanted.
  virtual bool NoterTentative() = 0;
  virtual bool GetActiverApresLogin() = 0;
  virtual void SetActiverApresLogin(bool AValeur) = 0;
  // Nil when made without subscribers (the relay).
  virtual TAbonnesRetablissementConnexion* GetAbonnes() = 0;
};

// States of the relay's link cycle; their names are written to its trace.
enum TypeEtapePersonnalisationZororo : std::int32_t {
  EPZ_DeconnecteDuServeur = 0,
  EPZ_ServeurSelectionne = 1,
  EPZ_EnCoursDeConnexion = 2,
  EPZ_ConnecteAuServeur = 3,
  EPZ_ConnexionPrete = 4,  // link ready: load the proxies and log in again
  EPZ_EnCoursDeSaisieDuLogin = 5,
  EPZ_LoginSaisi = 6,
  EPZ_EnCoursDeLogin = 7,
  EPZ_Logue = 8,  // logged in: declare the login gateway, then put the relay in service
  EPZ_ActiverZororo = 9,
  EPZ_EnEdition = 10,
};

class IGestionClient;

class IPersonnalisationZororo : public virtual IInterface
{
public:
  KV_INTERFACE("{A7F04B3E-2C95-4D18-8E6A-51B9D0C7E264}")
  // One step of the cycle: 0 when it made a transition, 1 otherwise.
  virtual std::int32_t Executer() = 0;
  virtual std::int32_t GetValeurConfiguration() = 0;
  virtual void SetEtat(std::int32_t AEtat) = 0;
  // Drops the link to the main server.
  virtual void FermerLien() = 0;
  virtual void SetGestionClient(IGestionClient* AGestionClient) = 0;
  // The main server refused the relay's login: the next one waits, longer after each
  // refusal in a row. True for the first refusal of a run (the one to tell the administrator).
  virtual bool ReporterLoginRefuse() = 0;
};
