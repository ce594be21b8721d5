// The consoles' door to the relay's automatic updates: a thin adapter over the low-level
// update client. The channel's guard has checked the administration right already; every
// method checks it again, the service being reachable on every administration endpoint.
// What asks the update service answers the console once the service answered.
#pragma once

#include <functional>
#include <vector>

#include "framework/security/SessionsUtilisateurs.h"
#include "relay/updates/I_ServiceASConfigMaj.h"

class TInterlocuteurServiceCommunication;

class TServiceASConfigMaj : public TServiceInvocableAvecSession,
                            public virtual IServiceASConfigMaj,
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, ChercherDerniereVersionEx),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, VersionDisponible),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, TelechargerVersion),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, NombreAutresClientsDeMemeExecutable),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, InstallerVersion),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, ServiceTelechargementAccessible),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, DroitDEcrireDans),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, GetJournal),
                            public KV_REPONSE_DIFFEREE(IServiceASConfigMaj, AttendreConnexionServiceMaj)
{
public:
  KV_CLASSE(TServiceASConfigMaj, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceASConfigMaj)
  TServiceASConfigMaj(TListeProxiesServicesInvocables* AListeProxies, IAccesseurLectureSessionCourante* AAccesseurSessionCourante,
                      IClientSvcMaj* AClientSvcMaj);
  void DefinirProxies() override;

  void GetInformations(TypeParamClientSvcMaj& AParam, bool& AConnecte, TypeVersion& AMeilleureVersion) override;
  void SetParam(const TypeParamClientSvcMaj& AParam) override;
  void SetMeilleureVersion(const TypeVersion& AVersion) override;
  void ChercherDerniereVersionEx(TRepondeurAppel<void, bool, TypeVersion> R) override;
  void VersionDisponible(TRepondeurAppel<bool, TypeVersion> R) override;
  void TelechargerVersion(TRepondeurAppel<void, TypeVersion> R) override;
  void NombreAutresClientsDeMemeExecutable(TRepondeurAppel<std::int32_t> R) override;
  void InstallerVersion(TRepondeurAppel<void, TypeVersion> R) override;
  void ServiceTelechargementAccessible(TRepondeurAppel<bool> R) override;
  void DroitDEcrireDans(TRepondeurAppel<bool, std::string> R) override;
  void GetJournal(TRepondeurAppel<std::string, std::span<const std::string>, std::int32_t> R) override;
  bool ArretPossiblePourDemandeMaj(std::string& ARaisonRefus) override;
  void Demarrer() override;
  void AttendreConnexionServiceMaj(TRepondeurAppel<void> R) override;
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;

private:
  IClientBasNiveauSvcMaj& Client();

  TRef<IClientBasNiveauSvcMaj> FClient;
};

// Update events to the consoles: announcements and cancellations to those of the local
// socket and of TCP, the stop for update to those of the local socket only, recorded as
// the program's stop reason.
class TAbonneClientSvcMajAdminADistance : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
  KV_CLASSE(TAbonneClientSvcMajAdminADistance, TObjetInterfacable)
  KV_INTERFACES(IAbonneClientSvcMaj)
  using TypeInterlocuteurs = std::function<std::vector<TInterlocuteurServiceCommunication*>()>;
  // AInterlocuteurs: the local socket's peer first, then the TCP one when it exists.
  explicit TAbonneClientSvcMajAdminADistance(TypeInterlocuteurs AInterlocuteurs);
  void Oublier() { FInterlocuteurs = nullptr; }

  void SurArretPourMaj() override;
  void SurMajProgrammee(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp, const TypeVersion& AVersion,
                        std::int32_t ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj ANatureDelai) override;
  void SurMajAnnulee() override;

private:
  TypeInterlocuteurs FInterlocuteurs;
};
