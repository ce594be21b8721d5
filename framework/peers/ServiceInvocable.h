// Invocable services: a service interface, identified by its GUID, whose methods are
// called from another peer. Each side holds a proxy of the service: on the calling side
// it implements the interface at run time (its generated interface) and turns each call
// into request bytes for an invoker; on the serving side it reads the request, calls the
// local object and writes the answer. Wire order: in parameters in declaration order;
// answer: out parameters from the last to the first, the result last.
// The serving side's proxy list applies the caller's annex data as one transaction
// around the call and asks the program's guard (IGardeInvocationsServices), which may
// refuse the call or add a transaction of its own; an unknown method, an object without
// the interface or unexpected security flags are refused before anything is read.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/ConcentrateurDInterface.h"
#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/Serialisation.h"
#include "framework/peers/IssueEchange.h"

KV_RESOURCESTRING(ServiceInvocable_RS_ServiceNonRecense_S, "Service non recensé %s")
KV_RESOURCESTRING(ServiceInvocable_RS_AccesRefuse,
                  "Accès refusé, les options de sécurité de communication n'ont pas les valeurs attendues.")
KV_RESOURCESTRING(ServiceInvocable_RS_MethodeInconnue_DS, "Méthode d'indice %d inconnue du service %s.")
KV_RESOURCESTRING(ServiceInvocable_RS_ObjetSansService_S, "L'objet servi n'implémente pas le service %s.")
KV_RESOURCESTRING(ServiceInvocable_RS_SansInvocateur_S, "Le proxy du service %s n'a pas d'invocateur.")
KV_RESOURCESTRING(ServiceInvocable_RS_AppelAvecReponse_S,
                  "Un appel du service %s qui attend une réponse doit être fait sans attendre, avec une complétion.")

// Transport bits that a request may carry whatever its method expects.
inline constexpr std::int32_t AUT_Notification = 0x10;
inline constexpr std::int32_t AUT_ChiffrementParDefaut = 0x100;
inline constexpr std::int32_t AUT_RoutageSilencieux = 0x1000;
inline constexpr std::int32_t AUT_SansDonneesAnnexes = 0x8000;
inline constexpr std::int32_t AUT_SansReponse = 0x80000;
inline constexpr std::int32_t AUT_Rappel = 0x100000;
inline constexpr std::int32_t MASQUE_AUTORISATIONS_TRANSPORT = 0x181090;

// Told once when a callback's exchange ends: by the serving side releasing it (not
// interrupted), or by the channel closing (interrupted, with the reason).
class ICallbackServiceAsynchrone : public virtual IInterface
{
public:
  KV_INTERFACE("{76E94CC4-7B56-4BDF-B658-983786818A35}")
  virtual void Liberer(bool AInterrompu, const std::string& AMessage) = 0;
};

// What sends the requests of a calling-side proxy.
class IInvocateurService : public virtual IInterface
{
public:
  KV_INTERFACE("{E36B0A4C-7F21-4C85-9D3E-1B8A6F5C2D90}")
  virtual std::uint32_t GetTypeDeClient() = 0;
  virtual bool GetSansReponse() = 0;
  virtual TRef<IContexteSerialisation> GetContexteSerialisation() = 0;
  // The answer bytes; empty for a call sent without waiting.
  virtual TBytes Invoquer(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                          std::int32_t AAutorisations, bool AAsynchrone) = 0;
  // Sends and returns: ACompletion gets the answer (or what Invoquer would raise) later, on
  // the loop, never inside this call. By default Invoquer's outcome, handed on at once.
  virtual void InvoquerSansAttendre(const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                    std::span<const std::uint8_t> AParametres, std::int32_t AAutorisations,
                                    TCompletionEchange ACompletion);
};

// Where the later answer of a served call goes: the endpoint's answer to its exchange,
// once. Its time-out or the caller's channel lost answers for it first: Attendue() is then
// false and what comes after goes nowhere.
class ISortieReponseDifferee
{
public:
  virtual ~ISortieReponseDifferee() = default;
  // The answer's bytes (the output parameters from the last to the first, the result last).
  virtual void Repondre(TBytes AReponse) = 0;
  virtual void Echouer(const std::exception& AErreur) = 0;
  virtual bool Attendue() const = 0;
};

// What the serving endpoint offers one call whose answer it waits to send: asked only when
// the body answers later; the endpoint then does not answer when the serving returns.
class IOffreReponseDifferee
{
public:
  virtual std::shared_ptr<ISortieReponseDifferee> Differer() = 0;

protected:
  ~IOffreReponseDifferee() = default;
};

class IProxyServiceInvocable : public virtual IInterface
{
public:
  KV_INTERFACE("{4D1F8C26-B37A-4E90-8A5C-6E2D9F0B7A13}")
  virtual TGUID GetGuidService() = 0;
  virtual TRef<IInterface> GetObjetService() = 0;
  virtual void SetObjetService(IInterface* AObjet) = 0;
  virtual std::uint32_t GetTypesDeClient() = 0;
  virtual bool GetAsynchronePossible() = 0;
  virtual TRef<IInvocateurService> GetInvocateur() = 0;
  virtual void SetInvocateur(IInvocateurService* AInvocateur) = 0;
  // AAppel: the caller, handed to the body that asks for it. AOffre: where the answer of a
  // body that answers later goes (nullptr: the body must answer before it returns); the
  // answer bytes are then empty.
  virtual TBytes Invoquer(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte,
                          std::span<const std::uint8_t> AParametres, const TContexteAppel& AAppel,
                          IJournalInvocationsServices* AJournal, IOffreReponseDifferee* AOffre = nullptr) = 0;
};

class TProxyServiceInvocable : public TObjetSerialisable, public virtual IProxyServiceInvocable, public virtual IFSPourTrace
{
  KV_CLASSE(TProxyServiceInvocable, TObjetSerialisable)
  KV_INTERFACES(IProxyServiceInvocable, IFSPourTrace)
  TProxyServiceInvocable(const TGUID& AGuid, std::uint32_t ATypesDeClient, bool AAsynchronePossible);

  // Serialised form: the GUID (16 bytes in the binary form) then AsynchronePossible; the
  // mask, the service object and the invoker do not travel.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}

  TGUID GetGuidService() override { return FGuidService; }
  TRef<IInterface> GetObjetService() override { return FObjetService; }
  void SetObjetService(IInterface* AObjet) override { FObjetService = AObjet; }
  std::uint32_t GetTypesDeClient() override { return FTypesDeClient; }
  bool GetAsynchronePossible() override { return FAsynchronePossible; }
  TRef<IInvocateurService> GetInvocateur() override { return FInvocateur; }
  // The invoker must not be empty.
  void SetInvocateur(IInvocateurService* AInvocateur) override;

  // True when no method has an output (a notification may be sent without waiting).
  virtual bool EstNotifiable() = 0;
  // Refuses, before anything is read or called, a method index the service does not have
  // or a serving object that lacks the interface.
  virtual void VerifierInvocation(std::int32_t AIndiceMethode) = 0;

protected:
  TGUID FGuidService;
  TRef<IInterface> FObjetService;
  std::uint32_t FTypesDeClient;
  bool FAsynchronePossible;
  TRef<IInvocateurService> FInvocateur;
};

class TProxyGeneriqueServiceInvocable;

// The run-time implementation of the service interface on the calling side.
class TConcentrateurServiceInvocable : public TConcentrateurDInterface
{
  KV_CLASSE(TConcentrateurServiceInvocable, TConcentrateurDInterface)
  TConcentrateurServiceInvocable(IInfoServiceInvocable* ADescription, TProxyGeneriqueServiceInvocable* AProxy);
  std::int32_t TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel) override;
  TProxyGeneriqueServiceInvocable* Proxy() const { return FProxy; }

private:
  TProxyGeneriqueServiceInvocable* FProxy;  // the container
};

class TProxyGeneriqueServiceInvocable : public TProxyServiceInvocable, public virtual IAvecInfoServiceInvocable
{
  KV_CLASSE(TProxyGeneriqueServiceInvocable, TProxyServiceInvocable)
  // AFiltre: the format filter of parameter values (TFSTout when none).
  TProxyGeneriqueServiceInvocable(IInfoServiceInvocable* ADescription, std::uint32_t ATypesDeClient = 0xFFFFFFFFu,
                                  bool AAsynchronePossible = false, TypeClasseFormatSerialisation AFiltre = nullptr);
  // Made from data: the description comes with what is read.
  explicit TProxyGeneriqueServiceInvocable(TArgCompte AArg);
  ~TProxyGeneriqueServiceInvocable() override;

  // The base form, then the description through the current filter. Reading attaches a
  // new description read from the data and keeps that filter for the parameters.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  TRef<IInfoServiceInvocable> GetInfoServiceInvocable() override { return FDescription; }
  bool EstNotifiable() override { return FDescription && FDescription->SansSortie(true); }
  void VerifierInvocation(std::int32_t AIndiceMethode) override;
  TBytes Invoquer(std::int32_t AIndiceMethode, IContexteSerialisation* AContexte, std::span<const std::uint8_t> AParametres,
                  const TContexteAppel& AAppel, IJournalInvocationsServices* AJournal,
                  IOffreReponseDifferee* AOffre = nullptr) override;
  // Its own interfaces, then the generated interface for the service GUID.
  bool TryGetInterface(const TGUID& AIID, void** AObj) override;

  // The generated interface (the service interface implemented at run time).
  TRef<IInterface> InterfaceGeneree() { return FConcentrateur ? FConcentrateur->GetInterfaceConcentree() : nullptr; }
  // Calling side: one call of the generated interface, sent without an answer (a one-way
  // service, or a callback); a call with an answer raises.
  void EnvoyerSansReponse(std::int32_t AIndiceMethode, TAppel& AAppel);
  // Calling side, without waiting: the request is written from AAppel now; when the answer
  // lands it is read into AAppel's addresses and ACompletion runs on the loop with the
  // call's failure (nullptr on success). AGarde keeps the values behind
  // AAppel's addresses (and their array) alive until then.
  void AppelerDistantSansAttendre(std::int32_t AIndiceMethode, const TAppel& AAppel, std::shared_ptr<void> AGarde,
                                  std::function<void(std::exception_ptr)> ACompletion);

private:
  TInfoMethodeServiceInvocable* Methode(std::int32_t AIndiceMethode);
  void Attacher(IInfoServiceInvocable* ADescription);

  TRef<IInfoServiceInvocable> FDescription;
  TypeClasseFormatSerialisation FFiltre;
  TConcentrateurServiceInvocable* FConcentrateur = nullptr;  // aggregated, owned
};

// Raised for a GUID that no proxy serves; never to be swallowed.
class EProxyNonRecense_GraveNePasIgnorer : public Exception
{
  KV_CLASSE(EProxyNonRecense_GraveNePasIgnorer, Exception)
  explicit EProxyNonRecense_GraveNePasIgnorer(const TGUID& AGuid);
};

using TypeTableauProxies = std::vector<TRef<IProxyServiceInvocable>>;

// Asked before each served call of a list, once the call's annex data is applied: raises
// to refuse the call; may give a transaction applied around the invocation.
class IGardeInvocationsServices : public virtual IInterface
{
public:
  KV_INTERFACE("{7B0E5C42-1D9A-4E83-A6F1-3C8D2B9E4A17}")
  virtual TRef<ITransactionBackendServices> AvantInvocation(IProxyServiceInvocable* AProxy, const TGUID& AGuidService,
                                                            std::int32_t AIndiceMethode, const TContexteAppel& AAppel) = 0;
};

class TListeProxiesServicesInvocables
{
public:
  TListeProxiesServicesInvocables() = default;
  TListeProxiesServicesInvocables(const TListeProxiesServicesInvocables&) = delete;
  TListeProxiesServicesInvocables& operator=(const TListeProxiesServicesInvocables&) = delete;

  bool ProxyRecense(const TGUID& AGuidService) const { return FProxies.count(AGuidService) != 0; }
  TRef<IProxyServiceInvocable> GetProxy(const TGUID& AGuidService) const;
  // An empty proxy removes the entry.
  void SetProxy(const TGUID& AGuidService, IProxyServiceInvocable* AProxy);
  // Listed under its own GUID, replacing any other.
  void AjouterProxy(IProxyServiceInvocable* AProxy);
  // The service object (or, without one, the proxy) queried for the GUID.
  bool TryGetServiceDeGuid(const TGUID& AGuidService, TRef<IInterface>& AService) const;
  TRef<IInterface> GetServiceDeGuid(const TGUID& AGuidService) const;
  template <class I>
  TRef<I> Service() const
  {
    return Supports<I>(GetServiceDeGuid(I::IID));
  }
  // Nil when no proxy of I is listed: for the services a peer may not offer.
  template <class I>
  TRef<I> TryService() const
  {
    TRef<IInterface> s;
    return TryGetServiceDeGuid(I::IID, s) ? Supports<I>(s.get()) : TRef<I>();
  }
  void Vider() { FProxies.clear(); }
  // The proxies published for at least one bit of ATypeDeClient.
  TypeTableauProxies TableauProxies(std::uint32_t ATypeDeClient) const;

  IJournalInvocationsServices* JournalInvocations() const { return FJournalInvocations.get(); }
  void SetJournalInvocations(IJournalInvocationsServices* A) { FJournalInvocations = A; }
  IGardeInvocationsServices* GardeInvocations() const { return FGarde.get(); }
  void SetGardeInvocations(IGardeInvocationsServices* A) { FGarde = A; }

  // Serves one request: the answer bytes, or the service's exception. The annex data, the
  // guard and the body (KV_AVEC_CONTEXTE) are handed AAppel. With AOffre, a body may answer
  // later (KV_REPONSE_DIFFEREE): the transaction and the guard's end when it returns, its
  // answer goes to AOffre's output.
  TBytes InvoquerService(const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                         std::span<const std::uint8_t> ADonneesAnnexes, IGestionDonneesAnnexes* AGestionDonneesAnnexes,
                         IContexteSerialisation* AContexteSerialisation, const TContexteAppel& AAppel,
                         IOffreReponseDifferee* AOffre = nullptr);

private:
  std::unordered_map<TGUID, TRef<IProxyServiceInvocable>, THachageGUID> FProxies;
  TRef<IJournalInvocationsServices> FJournalInvocations;
  TRef<IGardeInvocationsServices> FGarde;
};

// Base of serving objects: DefinirProxies registers its proxies once it is built
// (CreerServiceInvocable calls it).
class TServiceInvocable : public TObjetInterfacable
{
  KV_CLASSE(TServiceInvocable, TObjetInterfacable)
  explicit TServiceInvocable(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  virtual void DefinirProxies() = 0;
  // The serving object becomes the proxy's service object (the proxy keeps it alive).
  void RecenserProxy(IProxyServiceInvocable* AProxy);
  // The usual registration: a generic proxy on the interface's description.
  template <class I>
  TRef<IInfoServiceInvocable> RecenserInterface();

protected:
  TListeProxiesServicesInvocables* FListe;
};

TRef<IInfoServiceInvocable> DescriptionService(PTypeInfo AInterface);

// The calling-side proxy behind a service reference got from a proxy list; nullptr when
// the reference is a local object.
TProxyGeneriqueServiceInvocable* ProxyDistantDe(IInterface* AService);

template <class I>
TRef<IInfoServiceInvocable> TServiceInvocable::RecenserInterface()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<I>());
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  return d;
}

template <class T, class... A>
TRef<T> CreerServiceInvocable(A&&... AArgs)
{
  TRef<T> s = NouveauRef<T>(std::forward<A>(AArgs)...);
  s->DefinirProxies();
  return s;
}
