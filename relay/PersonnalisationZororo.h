// The link memory the relay's link cycle, its client module and its login handling
// share (where, with which login, whether the link is wanted, the re-establishment and its
// attempts' timing on a replaceable monotonic clock), and the main server's endpoint as the
// relay reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/security/GestionDeconnexions.h"
#include "relay/login/I_InformationsMachineAEtats.h"

class IManagerGestionnairesLoginClient;
class TDictionnaireObjetParClasseEx;
class IInterlocuteur;
class IGestionJetonsLogin;
class IGestionSessionsUtilisateurs;
class INotifieurChangementSession;
class TCallbackPasserelleLogin;


// What a running re-establishment keeps aside for when the connection is back.
class TInfosRetablissementConnexion : public TObjetInterfacable, public virtual IPriveeInfosRetablissementConnexion
{
  KV_CLASSE(TInfosRetablissementConnexion, TObjetInterfacable)
  KV_INTERFACES(IInfosRetablissementConnexion, IPriveeInfosRetablissementConnexion)
  TInfosRetablissementConnexion();
  ~TInfosRetablissementConnexion() override;
  TDictionnaireObjetParClasseEx& GetDictionnaire() override { return *FDictionnaire; }
  void Vider() override;

private:
  std::unique_ptr<TDictionnaireObjetParClasseEx> FDictionnaire;
};

// The link's memory. Main thread only. Its ticks are milliseconds of a monotonic clock,
// replaceable so that the timing rule can be checked on a clock of one's own.
class TInformationsMachineAEtats : public TObjetInterfacable, public virtual IInformationsMachineAEtats
{
  KV_CLASSE(TInformationsMachineAEtats, TObjetInterfacable)
  KV_INTERFACES(IInformationsMachineAEtats)
  using THorloge = std::function<std::uint64_t()>;
  explicit TInformationsMachineAEtats(bool AAvecAbonnes = false, THorloge AHorloge = {});
  ~TInformationsMachineAEtats() override;
  void DefinirHorloge(THorloge AHorloge) { FHorloge = std::move(AHorloge); }

  std::string GetAdresse() override { return FAdresse; }
  void SetAdresse(const std::string& AValeur) override { FAdresse = AValeur; }
  std::int32_t GetPort() override { return FPort; }
  void SetPort(std::int32_t AValeur) override { FPort = AValeur; }
  std::int32_t GetModeConnexion() override { return FModeConnexion; }
  void SetModeConnexion(std::int32_t AValeur) override { FModeConnexion = AValeur; }
  TypeVersion GetVersion() override { return FVersion; }
  void SetVersion(const TypeVersion& AValeur) override { FVersion = AValeur; }
  TRef<IInfosLoginKovalin> GetInfosLogin() override { return FInfosLogin; }
  void SetInfosLogin(IInfosLoginKovalin* AValeur) override { FInfosLogin = AValeur; }
  std::uint8_t GetOctetEtat() override { return FOctetEtat; }
  void SetOctetEtat(std::uint8_t AValeur) override { FOctetEtat = AValeur; }
  std::int32_t GetIndicateurLogin() override { return FIndicateurLogin; }
  void SetIndicateurLogin(std::int32_t AValeur) override { FIndicateurLogin = AValeur; }
  std::string GetTexteLogin() override { return FTexteLogin; }
  void SetTexteLogin(const std::string& AValeur) override { FTexteLogin = AValeur; }
  std::int32_t GetValeurLogin() override { return FValeurLogin; }
  void SetValeurLogin(std::int32_t AValeur) override { FValeurLogin = AValeur; }
  std::string GetTexteSource() override { return FTexteSource; }
  void SetTexteSource(const std::string& AValeur) override { FTexteSource = AValeur; }
  void DebutRetablissement(std::int32_t ANbMaxSecondes) override;
  void FinRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison) override;
  std::int32_t GetValeurSupplementaire() override { return FValeurSupplementaire; }
  void SetValeurSupplementaire(std::int32_t AValeur) override { FValeurSupplementaire = AValeur; }
  bool EstEnRetablissement() override { return FRetablissement != nullptr; }
  bool ConnexionVoulue() override { return FConnexionVoulue || EstEnRetablissement(); }
  void SetConnexionVoulue(bool AValeur) override;
  bool SecondIndicateur() override { return FSecondIndicateur || EstEnRetablissement(); }
  void SetSecondIndicateur(bool AValeur) override { FSecondIndicateur = AValeur; }
  bool TentativeAutorisee(double ADelaiMinutes, double ADureeMaxMinutes, bool ADoublement) override;
  bool NoterTentative() override;
  bool GetActiverApresLogin() override { return FActiverApresLogin; }
  void SetActiverApresLogin(bool AValeur) override { FActiverApresLogin = AValeur; }
  TAbonnesRetablissementConnexion* GetAbonnes() override { return FAbonnes.get(); }

  std::uint64_t TopDebut() const { return FTopDebut; }
  std::uint64_t TopDerniereTentative() const { return FTopDerniereTentative; }

private:
  std::uint64_t Maintenant() const;

  THorloge FHorloge;
  std::string FAdresse;
  std::int32_t FPort = 0;
  std::int32_t FModeConnexion = 0;
  TypeVersion FVersion;
  TRef<IInfosLoginKovalin> FInfosLogin;
  std::uint8_t FOctetEtat = 0;
  std::int32_t FIndicateurLogin = 0;
  std::string FTexteLogin;
  std::int32_t FValeurLogin = 0;
  std::string FTexteSource;
  std::int32_t FValeurSupplementaire = 0;
  bool FConnexionVoulue = false;
  bool FSecondIndicateur = false;
  bool FActiverApresLogin = true;
  std::uint64_t FTopDebut = 0;
  std::uint64_t FTopDerniereTentative = 0;
  bool FTentativeNotee = false;
  TRef<IPriveeInfosRetablissementConnexion> FRetablissement;
  std::unique_ptr<TAbonnesRetablissementConnexion> FAbonnes;
};

// The main server's endpoint as the relay reaches it: mask 8, behind the relay's
// server-facing peer (mask 4), whichever mask the caller names it by.
class TFournisseurServeurPrincipalZororo : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
  KV_CLASSE(TFournisseurServeurPrincipalZororo, TObjetInterfacable)
  KV_INTERFACES(IFournisseurInterlocuteur)
  TFournisseurServeurPrincipalZororo() : TObjetInterfacable(true) {}
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) override;
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions) override;
};
