/*
 * Builds and takes apart peer messages in nested layers: parameters, a request or response body,
 * then an envelope around the enciphered body. Writing goes outwards: a proxy call is recorded for
 * its parameters, CorpsRequete puts the header before them, and EcrireMessagePair enciphers and
 * wraps the result. LireMessagePair and then LireRequete or LireReponse undo this. Declarations
 * have their own body format but can travel in the same envelope.
 */
#include "tools/PairSimule.h"

#include "framework/core/OctetsLE.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "framework/transport/I_Chiffreur.h"

KV_SERVICE_IMPL(IEchoSimule)

namespace
{
// Appends 16 bytes in the order of VersOctets, which LireRequete reads back with DepuisOctets.
void AjouterGuid(TBytesPair& A, const TGUID& G)
{
  std::uint8_t o[16];
  G.VersOctets(o);
  A.insert(A.end(), o, o + 16);
}

// Records the parameters of one call, sent as a callback is: nothing answers it.
class TInvocateurEnregistreur : public TObjetInterfacable, public virtual IInvocateurService
{
public:
  KV_INTERFACES(IInvocateurService)
  using Heritee = TObjetInterfacable;
  TInvocateurEnregistreur() : TObjetInterfacable(true) {}
  std::uint32_t GetTypeDeClient() override { return 1; }
  bool GetSansReponse() override { return true; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  TBytes Invoquer(const TGUID&, std::int32_t AIndice, std::span<const std::uint8_t> AParametres, std::int32_t, bool) override
  {
    Indice = AIndice;
    Parametres.assign(AParametres.begin(), AParametres.end());
    // Thrown after both fields are stored. Unlike a notice, a recorded call may have a result, and
    // the exception leaves the proxy before it would need an answer to take one from.
    throw EAbort("enregistré");
  }
  std::int32_t Indice = 0;
  TBytes Parametres;
};
}  // namespace

TBytesPair EcrireMessagePair(const TMessagePair& AMessage, IChiffreur* ACanal)
{
  // The flag wins over ACanal: when it is set, a channel key passed in is ignored. The default key
  // also serves when no channel is given.
  IChiffreur* c = (AMessage.Autorisations & AUT_ChiffrementParDefaut) || !ACanal ? ChiffreurCanalParDefaut().get() : ACanal;
  const TBytes chiffre = c->Chiffrer(AMessage.Corps);
  // Only the body is enciphered; the flags stay readable in the envelope, where the reader needs
  // them to choose its key.
  return EcrireEnveloppeOrdreReseau(AMessage.Source, AMessage.Cible, AMessage.Echange, AMessage.Autorisations, chiffre);
}

std::optional<TMessagePair> LireMessagePair(std::span<const std::uint8_t> APayload, IChiffreur* ACanal)
{
  try
  {
    const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(APayload);
    const bool parDefaut = (e.Autorisations & AUT_ChiffrementParDefaut) != 0;
    // The flags name a channel key the caller did not supply, so deciphering is not attempted.
    if (!parDefaut && !ACanal) return std::nullopt;
    TMessagePair m{e.IdSource, e.IdCible, e.IdEchange, e.Autorisations, {}};
    TRef<IChiffreur> c = parDefaut ? ChiffreurCanalParDefaut() : TRef<IChiffreur>(ACanal);
    if (!c->TenterDechiffrer(e.Donnees, m.Corps)) return std::nullopt;
    return m;
  }
  catch (const Exception&)
  {
    return std::nullopt;
  }
}

TBytesPair CorpsDeclaration(const TGUID& AId, std::int32_t AFonctions, const std::string& ANomCanal)
{
  TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
  d.IdInterlocuteurDeclarant = AId;
  TypeInfoInterlocuteurConnectePortable e;
  e.Identifiant = e.IdCible = e.IdInterlocuteurOrig = AId;
  e.Fonctions = AFonctions;
  // The route has two steps, in this order: the endpoint with its identifier, then the channel by
  // name with an empty identifier. Without a name it stays empty.
  if (!ANomCanal.empty())
  {
    e.InfoItineraire.push_back({"Interlocuteur simulé", true, AId, nullptr});
    e.InfoItineraire.push_back({ANomCanal, false, TGUID{}, nullptr});
  }
  d.InfoConnectes.push_back(e);
  return EcrireInfoConnectesPortable(d);
}

std::vector<TGUID> IdentifiantsDeclares(std::span<const std::uint8_t> ACorps)
{
  std::vector<TGUID> r;
  try
  {
    for (const auto& e : LireInfoConnectesPortable(ACorps).InfoConnectes) r.push_back(e.Identifiant);
  }
  catch (const Exception&)
  {
    r.clear();
  }
  return r;
}

// An entry without a document gives an empty string, so positions in the result match the entries.
std::vector<std::string> InfosProtectionDeclarees(std::span<const std::uint8_t> ACorps)
{
  std::vector<std::string> r;
  try
  {
    for (const auto& e : LireInfoConnectesPortable(ACorps).InfoConnectes)
      r.emplace_back(e.InfoProtection.begin(), e.InfoProtection.end());
  }
  catch (const Exception&)
  {
    r.clear();
  }
  return r;
}

// The header takes 28 bytes: 16 for the service, then 4 each for the index, the parameter length
// and a second length, written as 0. Ten bytes of parameters give a 38-byte body, with 10 at
// offset 20 and 0 at offset 24.
TBytesPair CorpsRequete(const TGUID& AService, std::int32_t AIndice, std::span<const std::uint8_t> AParametres)
{
  TBytesPair b;
  b.reserve(28 + AParametres.size());
  AjouterGuid(b, AService);
  AjouterU32LE(b, static_cast<std::uint32_t>(AIndice));
  AjouterU32LE(b, static_cast<std::uint32_t>(AParametres.size()));
  AjouterU32LE(b, 0);
  b.insert(b.end(), AParametres.begin(), AParametres.end());
  return b;
}

// One status byte, four bytes of length, then the payload: 3 bytes of payload make a body of 8.
TBytesPair CorpsReponse(std::uint8_t AStatut, std::span<const std::uint8_t> APayload)
{
  TBytesPair b;
  b.reserve(5 + APayload.size());
  b.push_back(AStatut);
  AjouterU32LE(b, static_cast<std::uint32_t>(APayload.size()));
  b.insert(b.end(), APayload.begin(), APayload.end());
  return b;
}

std::optional<TRequeteLue> LireRequete(std::span<const std::uint8_t> ACorps)
{
  if (ACorps.size() < 28) return std::nullopt;
  const std::int32_t l1 = LireI32LE(ACorps.data() + 20), l2 = LireI32LE(ACorps.data() + 24);
  // The sum is done in 64 bits so that two large lengths cannot wrap round to a plausible total.
  // It must equal the size exactly: lengths 10 and 0 need 38 bytes, and a 39th is refused.
  if (l1 < 0 || l2 < 0 || 28 + static_cast<std::int64_t>(l1) + l2 != static_cast<std::int64_t>(ACorps.size())) return std::nullopt;
  // The parameters are a view into ACorps, valid as long as its bytes are. A second block, if
  // present, is counted in the size but not returned.
  return TRequeteLue{TGUID::DepuisOctets(ACorps.data()), LireI32LE(ACorps.data() + 16),
                     ACorps.subspan(28, static_cast<std::size_t>(l1))};
}

std::optional<TBytesPair> LireReponse(std::span<const std::uint8_t> ACorps)
{
  if (ACorps.size() < 5 || ACorps[0] != 0) return std::nullopt;
  const std::int32_t l = LireI32LE(ACorps.data() + 1);
  if (l < 0 || 5 + static_cast<std::size_t>(l) != ACorps.size()) return std::nullopt;
  return TBytesPair(ACorps.begin() + 5, ACorps.end());
}

// The first call AAppel makes on the interface ends it by EAbort, so code after that call does not
// run. Without a call the result is index 0 and no parameters; other exceptions reach the caller.
TAppelEnregistre EnregistrerAppel(PTypeInfo AInterface, const std::function<void(IInterface*)>& AAppel)
{
  auto enregistreur = NouveauRef<TInvocateurEnregistreur>();
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(AInterface).get());
  proxy->SetInvocateur(enregistreur.get());
  try
  {
    AAppel(proxy->InterfaceGeneree().get());
  }
  catch (const EAbort&)
  {
    // The recorder stops the call once it has the parameters.
  }
  return {enregistreur->Indice, enregistreur->Parametres};
}

// Records a typed Echo call in the same way, but returns the parameters without the method index.
TBytesPair ParametresEcho(std::span<const std::uint8_t> AValeur)
{
  auto enregistreur = NouveauRef<TInvocateurEnregistreur>();
  auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IEchoSimule>()).get());
  proxy->SetInvocateur(enregistreur.get());
  try
  {
    Supports<IEchoSimule>(proxy->InterfaceGeneree())->Echo(TBytesPair(AValeur.begin(), AValeur.end()));
  }
  catch (const EAbort&)
  {
    // The recorder stops the call once it has the parameters.
  }
  return enregistreur->Parametres;
}
