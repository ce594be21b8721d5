/*
 * Writes and reads disconnection notices through the service layer's own proxies, so no parameter
 * layout is repeated by hand. To write one, the notice interface is called on a proxy whose
 * invoker records the method index and parameters, which then become a request body. To read one,
 * the request is invoked on a small service that stores the values it receives. Endpoint
 * declarations are handled too, through the portable connection information. When decoding raises
 * an Exception, the readers return an empty result.
 */
#include "tools/NoticesDeconnexionSimulees.h"

#include "framework/core/Exceptions.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

namespace
{
// Records the parameters of one call and answers nothing.
class TEnregistreurNotice : public TObjetInterfacable, public virtual IInvocateurService
{
public:
  KV_INTERFACES(IInvocateurService)
  using Heritee = TObjetInterfacable;
  TEnregistreurNotice() : TObjetInterfacable(true) {}
  std::uint32_t GetTypeDeClient() override { return 1; }
  bool GetSansReponse() override { return true; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  TBytes Invoquer(const TGUID&, std::int32_t AIndice, std::span<const std::uint8_t> AParametres, std::int32_t, bool) override
  {
    Indice = AIndice;
    // The span belongs to the caller, so the bytes are copied to remain readable after the call.
    Parametres.assign(AParametres.begin(), AParametres.end());
    return {};
  }
  std::int32_t Indice = 0;
  TBytes Parametres;
};

// AAppel should make exactly one call: a second would overwrite the first, and none would leave
// index 0 with no parameters. The proxy is given a plain pointer, while the local reference keeps
// the recorder alive until its fields have been read.
template <class F>
TBytesPair CorpsNotice(F&& AAppel)
{
  auto enregistreur = NouveauRef<TEnregistreurNotice>();
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<INotifCSDeconnexion>()).get(), 0xFFFFFFFFu, true);
  proxy->SetInvocateur(enregistreur.get());
  AAppel(*Supports<INotifCSDeconnexion>(proxy->InterfaceGeneree()));
  return CorpsRequete(INotifCSDeconnexion::IID, enregistreur->Indice, enregistreur->Parametres);
}

// Serves the notice it reads into a record.
class TLecteurNotice : public TServiceInvocable, public virtual INotifCSDeconnexion
{
public:
  KV_INTERFACES(INotifCSDeconnexion)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  // Under the default key, as the notices are declared.
  void DefinirProxies() override
  {
    // Methods are found by name, so these strings must follow any renaming in the interface. The
    // flag set on both matches the one in AutorisationsNotice.
    TRef<IInfoServiceInvocable> d = RecenserInterface<INotifCSDeconnexion>();
    for (const char* methode : {"SurDeconnexionImminente", "SurDeconnecteClient"})
      d->TrouverMethode(methode)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
  }
  void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) override
  {
    // This call carries nothing but the mode, so the identifiers and the delay are 0.
    Lue = TNoticeDeconnexionSimulee{true, 0, 0, aMode, 0};
  }
  void SurDeconnecteClient(std::int32_t aIdentConnexion, std::int32_t aIdentConnexionServeur, TypeModeDeconnexionApplicatif aMode,
                           std::int64_t ADelaiAvantReconnexionMs) override
  {
    Lue = TNoticeDeconnexionSimulee{false, aIdentConnexion, aIdentConnexionServeur, aMode, ADelaiAvantReconnexionMs};
  }
  // Stays empty until one of the two methods is served.
  std::optional<TNoticeDeconnexionSimulee> Lue;
};
}  // namespace

std::int32_t AutorisationsNotice() { return AUT_Requete | AUT_Notification | AUT_ChiffrementParDefaut; }

TBytesPair CorpsNoticeDeconnexionImminente(TypeModeDeconnexionApplicatif AMode)
{
  return CorpsNotice([&](INotifCSDeconnexion& N) { N.SurDeconnexionImminente(AMode); });
}

TBytesPair CorpsNoticeDeconnecteClient(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur,
                                       TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs)
{
  return CorpsNotice(
      [&](INotifCSDeconnexion& N) { N.SurDeconnecteClient(AIdentConnexion, AIdentConnexionServeur, AMode, ADelaiAvantReconnexionMs); });
}

std::optional<TNoticeDeconnexionSimulee> LireNoticeDeconnexion(const TMessagePair& AMessage)
{
  if ((AMessage.Autorisations & AUT_Notification) == 0) return std::nullopt;
  // The parameters read here are a view into AMessage.Corps, not a copy.
  const std::optional<TRequeteLue> q = LireRequete(AMessage.Corps);
  if (!q || q->Service != INotifCSDeconnexion::IID) return std::nullopt;
  // Declared before lecteur, which is created with its address, so that reference is released
  // while the list still exists.
  TListeProxiesServicesInvocables liste;
  TRef<TLecteurNotice> lecteur = CreerServiceInvocable<TLecteurNotice>(&liste);
  try
  {
    // Served as the peers layer serves it: the request flag is the envelope's, not the call's.
    liste.InvoquerService(q->Service, q->Indice, q->Parametres, {}, nullptr, nullptr,
                          {AMessage.Source, AMessage.Autorisations & ~AUT_Requete});
  }
  catch (const Exception&)
  {
    return std::nullopt;  // not a notice this reader knows
  }
  return lecteur->Lue;
}

// An empty result means either a declaration without entries or bytes that could not be decoded;
// the caller cannot tell which.
std::vector<TEntreeDeclareeSimulee> EntreesDeclarees(std::span<const std::uint8_t> ACorps)
{
  std::vector<TEntreeDeclareeSimulee> r;
  try
  {
    for (const auto& e : LireInfoConnectesPortable(ACorps).InfoConnectes) r.push_back({e.Identifiant, e.IdInterlocuteurOrig, e.Fonctions});
  }
  catch (const Exception&)
  {
    r.clear();  // no declaration: nothing declared
  }
  return r;
}

// The first entry is AId itself, so its own, target and origin identifiers are equal. The second
// is the image: AIdImage as its own and target identifier, AOrigine as its origin, AId as its
// declarer. EntreesDeclarees reads this back as {AId, AId, AFonctions}, then {AIdImage, AOrigine,
// AFonctionsOrigine}.
TBytesPair CorpsDeclarationAvecImage(const TGUID& AId, std::int32_t AFonctions, const TGUID& AIdImage, const TGUID& AOrigine,
                                     std::int32_t AFonctionsOrigine)
{
  TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
  d.IdInterlocuteurDeclarant = AId;
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = e.IdCible = e.IdInterlocuteurOrig = AId;
  e.Fonctions = AFonctions;
  d.InfoConnectes.push_back(e);
  TypeInfoInterlocuteurConnectePortable i;
  i.Identifiant = i.IdCible = AIdImage;
  i.IdInterlocuteurOrig = AOrigine;
  i.IdInterlocuteurDeclarant = AId;
  i.Fonctions = AFonctionsOrigine;
  d.InfoConnectes.push_back(i);
  return EcrireInfoConnectesPortable(d);
}
