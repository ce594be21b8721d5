// A communication service drives one transport endpoint's channels on the loop its wait
// runs, on a reactor of its own: its subscribers hear the channels' reports as the reactor
// reads them, with no thread and no queue between. A subscriber that must wait for another
// peer's answer (the relay serving a console's call to the update service) gets it: that
// peer's channels are on their own service's reactor. The connector owns a peer's service,
// registers it with the application services, and carries the channels' frame version and
// the peer's invoker factory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/I_Attente.h"
#include "framework/core/ServicesApplication.h"
#include "framework/peers/I_ServiceCommunication.h"

class IBoucleEvenements;
class TCanauxSurReacteur;
class TReacteurTcp;

KV_RESOURCESTRING(ServiceCommunication_RS_ArretInattendu, "Échec de l'ouverture du canal de communication.")
KV_RESOURCESTRING(ServiceCommunication_RS_SansBoucle,
                  "Communication impossible : aucune boucle d'événements ne sert les canaux.")
KV_RESOURCESTRING(ServiceCommunication_RS_ArretTimeout,
                  "Le délai maximal pour l'ouverture du canal de communication est dépassé.")

class IServiceCommunication : public virtual IServiceKovalin
{
public:
  KV_INTERFACE("{C1889DB8-5827-4BF3-9903-218C72D56BB0}")
  virtual TAbonnesServiceCommunication& GetAbonnes() = 0;
  // Opens the endpoint on the loop (once).
  virtual void DemarrerThread() = 0;
  virtual void DemanderArret(bool AForcerFermeture) = 0;
  // Stopped, the data are dropped.
  virtual void EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange) = 0;
  // Stopped, the subscribers get the parameter at once.
  virtual void DiffuserParametre(TypeCanal ACanal, IInterface* AParametre) = 0;
  virtual void FermerCanal(TypeCanal ACanal, const std::string& ARaison) = 0;
  // The channel's peer logged in (or out): the endpoint's bounds before login are lifted
  // (or set again). Stopped, nothing happens.
  virtual void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie) = 0;
  // 1, 2, … up to the Int32 maximum, then 1 again.
  virtual std::int32_t NouvelIdentifiant() = 0;
};

// Its channels' reports wake it: no periodic pass.
class TServiceCommunication : public TObjetInterfacable,
                              public virtual IServiceCommunication,
                              public virtual IServiceKovalinSurReveil
{
  KV_CLASSE(TServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin, IServiceCommunication, IServiceKovalinSurReveil)
  TServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente, bool AEncapsuler);
  ~TServiceCommunication() override;

  // IServiceKovalin
  bool GetActif() override { return FCanaux != nullptr; }
  // Start waits for the endpoint's initialisation and raises what went wrong; stop asks
  // gracefully, then forces after 3 s; the subscribers heard the stop when it returns.
  void SetActif(bool AActif) override;
  // Nothing waits for a pass: the reports reach the subscribers as they come.
  bool Executer() override { return true; }
  // IServiceCommunication
  TAbonnesServiceCommunication& GetAbonnes() override { return FAbonnes; }
  void DemarrerThread() override;
  void DemanderArret(bool AForcerFermeture) override;
  void EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange) override;
  void DiffuserParametre(TypeCanal ACanal, IInterface* AParametre) override;
  void FermerCanal(TypeCanal ACanal, const std::string& ARaison) override;
  void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie) override;
  std::int32_t NouvelIdentifiant() override;

  void DefinirIdentifiant(std::int32_t AValeur) { FIdentifiant = AValeur; }

private:
  // The channels have ended: what was asked since is cancelled, and the subscribers hear
  // the stop.
  void Finir();

  TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
  TRef<IAttente> FAttente;
  bool FEncapsuler;
  // The service's reactor, made at the first start, and its channels.
  std::unique_ptr<TReacteurTcp> FReacteur;
  std::shared_ptr<TCanauxSurReacteur> FCanaux;
  TAbonnesServiceCommunication FAbonnes;
  TRef<IAbonneSequenceurCommunication> FDiffuseur;
  std::int32_t FIdentifiant = 0;
};

TRef<IServiceCommunication> CreerServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                                      bool AEncapsuler);

// What a start or stop waits for: the endpoint's initialisation or the channels' end.
class TConditionAttenteActivationServiceCommunication : public TObjetInterfacable,
                                                         public virtual IAbonneServiceCommunication,
                                                         public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionAttenteActivationServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication, IConditionFinDAttente)
  explicit TConditionAttenteActivationServiceCommunication(bool AActivation) : TObjetInterfacable(true), FActivation(AActivation) {}

  void TraiterFinInitialisation() override;
  void TraiterOuvertureCanal(TypeCanal, const std::string&) override {}
  void TraiterFermetureCanal(TypeCanal) override {}
  void TraiterReceptionDonnees(TypeCanal, std::vector<std::uint8_t>&) override {}
  void TraiterEnvoiDonnees(TypeCanal, std::int32_t) override {}
  void TraiterDiffusionParametre(TypeCanal, IInterface*) override {}
  void TraiterTrace(const std::string&) override {}
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override;
  void TraiterArret() override;
  bool FinDAttente(bool AArretApplication, bool AAuRepos) override;

  // 0: no limit.
  void DefinirDelai(std::int64_t ADelaiMs);
  void LeverErreur() const;
  bool Fini() const { return FFini; }

private:
  void Collecter(const std::string& ATexte);

  bool FFini = false;
  bool FActivation;
  std::int64_t FEcheance = INT64_MAX;
  bool FErreur = false;
  std::string FTexteErreur;
};

class TConnecteurServiceCommunication : public TObjetInterfacable, public virtual IConnecteurServiceCommunication
{
  KV_CLASSE(TConnecteurServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IConnecteurInterlocuteur, IConnecteurServiceCommunication)
  TConnecteurServiceCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAttente* AAttente,
                                  IFabriqueInvocateursInterlocuteurs* AFabrique, std::int32_t AVersionTrame);
  ~TConnecteurServiceCommunication() override;

  bool GetConnecte() override { return FService && FService->GetActif(); }
  void Connecter(bool AValeur) override;
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return FFabrique; }
  TRef<IPointDAttacheCanauxCommunication> GetPointDAttache() override { return FPointDAttache; }
  void SetPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache) override;
  std::int32_t GetVersionTrame() override { return FVersionTrame; }
  TAbonnesServiceCommunication& GetAbonnes() override;
  void DemarrerThread() override;
  void EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange) override;
  void DiffuserParametre(TypeCanal ACanal, IInterface* AParametre) override;
  void FermerCanal(TypeCanal ACanal, const std::string& ARaison) override;
  void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie) override;

  IServiceCommunication* Service() const { return FService.get(); }

private:
  TRef<IPointDAttacheCanauxCommunication> FPointDAttache;
  TRef<IAttente> FAttente;
  TRef<IServiceCommunication> FService;
  TRef<IFabriqueInvocateursInterlocuteurs> FFabrique;
  std::int32_t FVersionTrame;
  TAbonnesServiceCommunication FAbonnesSansService;
};
