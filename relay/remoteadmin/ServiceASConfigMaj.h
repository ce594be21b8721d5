// The consoles' door to the relay's automatic updates: a thin adapter over the low-level
// update client. The channel's guard has checked the administration right already; every
// method checks it again, the service being reachable on every administration endpoint.
#pragma once

#include <functional>
#include <vector>

#include "framework/security/SessionsUtilisateurs.h"
#include "relay/updates/I_ServiceASConfigMaj.h"

class TInterlocuteurServiceCommunication;

class TServiceASConfigMaj : public TServiceInvocableAvecSession, public virtual IServiceASConfigMaj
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
  void ChercherDerniereVersionEx(bool AForcerInterrogation, TypeVersion& AVersion) override;
  bool VersionDisponible(const TypeVersion& AVersion) override;
  void TelechargerVersion(const TypeVersion& AVersion) override;
  std::int32_t NombreAutresClientsDeMemeExecutable() override;
  void InstallerVersion(const TypeVersion& AVersion) override;
  bool ServiceTelechargementAccessible() override;
  bool DroitDEcrireDans(const std::string& ACheminUnc) override;
  std::string GetJournal(std::span<const std::string> ACategories, std::int32_t AIndiceJournal) override;
  bool ArretPossiblePourDemandeMaj(std::string& ARaisonRefus) override;
  void Demarrer() override;
  void AttendreConnexionServiceMaj() override;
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
