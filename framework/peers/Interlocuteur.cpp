/*
 * Routes requests, responses, channel keys and negotiated closings between endpoints, and serves
 * those meant for this one. A frame enters by TransmettreRecu, is checked and sorted by its
 * authorisation bits, then leaves by the hop SautVers finds or is executed here. Declarations and
 * withdrawals change the routing table; AjouterConnectes and RetirerConnectes pass each change on,
 * filtered by isolation, before NotifierChangements tells the subscribers. CompterRoute holds the
 * secondary indexes in step with FRoutage, so a route must come and go through AjouterRoute,
 * EffacerRoute or ViderRoutes.
 */
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/HorlogeBlocagesSources.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unordered_set>

#include <pugixml.hpp>

#include "framework/application/DomXml.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Dates.h"
#include "framework/core/JournalException.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TInterlocuteur)
KV_CLASSE_IMPL(TAbonneInterlocuteurBase)
KV_CLASSE_IMPL_CREABLE(ERoutageImpossible, &KvCreerException<ERoutageImpossible>)
KV_CLASSE_IMPL_CREABLE(ERoutageImpossibleSilencieux, &KvCreerException<ERoutageImpossibleSilencieux>)
KV_CLASSE_IMPL_CREABLE(EExceptionMauvaisFormatInfoRoutage, &KvCreerException<EExceptionMauvaisFormatInfoRoutage>)
KV_CLASSE_IMPL_CREABLE(EInterruptionAttenteReponse, &KvCreerException<EInterruptionAttenteReponse>)
KV_DECLARER_META_INFO(EInterruptionAttenteReponse)
KV_DECLARER_META_INFO(ERoutageImpossible)
KV_DECLARER_META_INFO(ERoutageImpossibleSilencieux)

namespace
{
// Each routing message pairs the bit TransmettreRecu sorts it by with the default-cipher bit.
constexpr std::int32_t AUT_DECLARATION = AUT_DeclarationConnectes | AUT_ChiffrementParDefaut;
constexpr std::int32_t AUT_RETRAIT = AUT_RetraitConnectes | AUT_ChiffrementParDefaut;
constexpr std::int32_t AUT_SONDE = AUT_Controle | AUT_ChiffrementParDefaut;
// 16 bytes of service GUID, 4 of method index and two 4-byte lengths: 16 + 4 + 4 + 4 = 28.
constexpr std::size_t TAILLE_ENTETE_REQUETE = 28;
// One status byte and a 4-byte payload length.
constexpr std::size_t TAILLE_ENTETE_REPONSE = 5;

TGUID LireGuid(const std::uint8_t* P) { return TGUID::DepuisOctets(P); }
void AjouterGuid(TBytes& A, const TGUID& G)
{
  std::uint8_t o[16];
  G.VersOctets(o);
  A.insert(A.end(), o, o + 16);
}
// The cast keeps the bits of a negative number: -1, the method index that ends an exchange in a
// callback, goes out as FF FF FF FF.
void AjouterI32(TBytes& A, std::int32_t V) { AjouterU32LE(A, static_cast<std::uint32_t>(V)); }
// The length comes first, so an empty span still writes four zero bytes.
// TLecteurInfoRoutage::Octets reads this same form.
void AjouterOctets(TBytes& A, std::span<const std::uint8_t> O)
{
  AjouterI32(A, static_cast<std::int32_t>(O.size()));
  A.insert(A.end(), O.begin(), O.end());
}

// The service is at offset 0, the index at 16, the two lengths at 20 and 24, the parameters at 28
// and the annexes right behind them. TransmettreRecu reads these very offsets, so both must change
// together. Ten bytes of parameters and four of annexes make a body of 42.
TBytes CorpsRequete(const TGUID& AService, std::int32_t AIndice, std::span<const std::uint8_t> AParametres,
                    std::span<const std::uint8_t> AAnnexes)
{
  TBytes b;
  b.reserve(TAILLE_ENTETE_REQUETE + AParametres.size() + AAnnexes.size());
  AjouterGuid(b, AService);
  AjouterI32(b, AIndice);
  AjouterI32(b, static_cast<std::int32_t>(AParametres.size()));
  AjouterI32(b, static_cast<std::int32_t>(AAnnexes.size()));
  b.insert(b.end(), AParametres.begin(), AParametres.end());
  b.insert(b.end(), AAnnexes.begin(), AAnnexes.end());
  return b;
}

// Status 0 carries a result, 1 a serialised exception. The payload length sits at offset 1 and the
// payload at offset 5, so three bytes of payload make a body of 8.
TBytes CorpsReponse(std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees)
{
  TBytes b;
  b.reserve(TAILLE_ENTETE_REPONSE + ADonnees.size());
  b.push_back(AStatut);
  AjouterOctets(b, ADonnees);
  return b;
}

std::string DescriptionInterlocuteur(const TGUID& AId, std::int32_t AFonctions)
{
  // Eight hexadecimal digits and the final zero take 9 of the 16 bytes. Functions of 0x1F give
  // "0000001F".
  char attributs[16];
  std::snprintf(attributs, sizeof attributs, "%08X", static_cast<std::uint32_t>(AFonctions));
  return "{\"type\":\"endpoint\",\"id\":\"" + AId.ToString() + "\",\"attributes\":\"0x" + attributs + "\"}";
}

// An intermediary that is itself an endpoint is called directly; one that is not is treated as a
// channel and gets frames. The choice between the two recurs all through the routing code.
bool EstInterlocuteur(IIntermediaire* A) { return dynamic_cast<IInterlocuteur*>(A) != nullptr; }

TypeInfoInterlocuteurConnectePortable VersPortable(const TypeInfoInterlocuteurConnecte& AInfo)
{
  TypeInfoInterlocuteurConnectePortable p;
  p.Identifiant = AInfo.Identifiant;
  // Without a target the identifiers stay nil and the functions zero; only the route's own
  // identifier and isolation are sent.
  if (AInfo.Cible)
  {
    p.IdCible = AInfo.Cible->GetIdentifiant();
    p.IdInterlocuteurOrig = AInfo.Cible->GetIdInterlocuteurOrig();
    p.IdInterlocuteurDeclarant = AInfo.Cible->GetIdDeclarant();
    p.Fonctions = AInfo.Cible->GetFonctions();
    p.InfoProtection = AInfo.Cible->GetInfoProtectionOctets();
  }
  p.IdIsolation = AInfo.IdIsolation;
  // A provisional itinerary is left out. The receiver finds it empty and marks its own copy
  // provisional in turn, so a real one can still replace it there.
  if (!AInfo.InfoItineraireProvisoire) p.InfoItineraire = AInfo.InfoItineraire;
  return p;
}

// Reads the binary form, every length checked against what remains.
class TLecteurInfoRoutage
{
public:
  explicit TLecteurInfoRoutage(std::span<const std::uint8_t> A) : FReste(A) {}
  std::int32_t I32()
  {
    Exiger(4);
    const std::int32_t v = LireI32LE(FReste.data());
    FReste = FReste.subspan(4);
    return v;
  }
  TGUID Guid()
  {
    Exiger(16);
    const TGUID g = LireGuid(FReste.data());
    FReste = FReste.subspan(16);
    return g;
  }
  bool Booleen()
  {
    Exiger(1);
    const bool b = FReste[0] != 0;
    FReste = FReste.subspan(1);
    return b;
  }
  TBytes Octets()
  {
    // The sign is tested before the conversion to an unsigned size, then the bytes are required
    // before the copy. A length of 0 gives an empty vector.
    const std::int32_t n = I32();
    if (n < 0) Echouer();
    Exiger(static_cast<std::size_t>(n));
    TBytes b(FReste.begin(), FReste.begin() + n);
    FReste = FReste.subspan(static_cast<std::size_t>(n));
    return b;
  }
  [[noreturn]] static void Echouer() { throw EExceptionMauvaisFormatInfoRoutage(LoadResString(Interlocuteur_RS_FormatInfoRoutage)); }

private:
  // Each read of the reader passes here before it touches the data, so a truncated body ends in a
  // format exception and not in a read past its end.
  void Exiger(std::size_t N)
  {
    if (FReste.size() < N) Echouer();
  }
  std::span<const std::uint8_t> FReste;
};
}  // namespace

// The body being read, while it is routed on: a request or response that leaves by a
// channel with the very parameters it came with leaves in the very bytes it came in.
struct TInterlocuteur::TCorpsRecu
{
  // Donnees and Annexes point into the body this message refers to. They hold for the duration of
  // the call that received it; whatever must last longer has to be copied, as ExecuterLocalement
  // does for waiting notifications.
  TMessageRecu Message;
  const std::uint8_t* Donnees = nullptr;  // parameters (request) or payload (response)
  std::size_t Taille = 0;
  // Set for a request even when it has no annexes, since it then points just behind the
  // parameters; null for a response. The tests that decide whether the received bytes can go on
  // use this to tell the two apart.
  const std::uint8_t* Annexes = nullptr;
  std::size_t TailleAnnexes = 0;
  TGUID Service;
  std::int32_t Indice = 0;
  std::uint8_t Statut = 0;
};

// ---------------------------------------------------------------------------

bool TAbonnesInterlocuteur::Abonner(IAbonneInterlocuteur* AAbonne, bool ATete)
{
  // Null and a subscriber already listed are refused with false. Each subscriber is thus listed
  // once, and one Desabonner is enough to take it out.
  if (!AAbonne) return false;
  for (const auto& a : FAbonnes)
    if (a.get() == AAbonne) return false;
  if (ATete)
    FAbonnes.insert(FAbonnes.begin(), TRef<IAbonneInterlocuteur>(AAbonne));
  else
    FAbonnes.emplace_back(AAbonne);
  return true;
}

bool TAbonnesInterlocuteur::Desabonner(IAbonneInterlocuteur* AAbonne)
{
  auto it = std::find_if(FAbonnes.begin(), FAbonnes.end(), [&](const auto& a) { return a.get() == AAbonne; });
  if (it == FAbonnes.end()) return false;
  // The reference is moved out before the erase. If it was the last one, the subscriber is
  // destroyed on return, when the list is already whole again, so its destructor may use the list.
  TRef<IAbonneInterlocuteur> garde = std::move(*it);
  FAbonnes.erase(it);
  return true;
}

// ---------------------------------------------------------------------------

TypeInfoEtapeItineraire CreerEtapeItineraireInterlocuteur(IInterlocuteur* AInterlocuteur)
{
  return {AInterlocuteur->GetDescription(), true, AInterlocuteur->GetIdentifiant(), TRef<IInterlocuteur>(AInterlocuteur)};
}

TypeInfoEtapeItineraire CreerEtapeItineraireIntermediaire(IIntermediaire* AIntermediaire)
{
  // A channel's step has no identifier and no endpoint: GetItineraire resolves only the steps
  // flagged as endpoints.
  return {AIntermediaire->GetDescription(), false, TGUID{}, nullptr};
}

TypeInfoInterlocuteurConnecte CreerInfoInterlocuteurConnecte(const TGUID& AIdentifiant, IInterlocuteur* ACible,
                                                             const TGUID& AIdIsolation, TypeInfoItineraire AItineraire,
                                                             bool AProvisoire)
{
  return {AIdentifiant, TRef<IInterlocuteur>(ACible), AIdIsolation, std::move(AItineraire), AProvisoire};
}

void ConnecterInterlocuteurs(IInterlocuteur* A, IInterlocuteur* B)
{
  if (!A || !B || !A->EstRoutable() || !B->EstRoutable()) return;
  // Both are held for the whole exchange, because the calls below notify subscribers, and those
  // may let go of either endpoint.
  TRef<IInterlocuteur> ga(A), gb(B);
  // A takes B's routes first, so the next line also offers B the ones A has just learnt from it. B
  // already knows those identifiers and adds no route for them. The false says this is not a
  // channel's first declaration, so no older route is probed.
  A->AjouterConnectes(B->GetInfosConnectes(A, true), B, false);
  B->AjouterConnectes(A->GetInfosConnectes(B, true), A, false);
}

void DeconnecterInterlocuteurs(IInterlocuteur* A, IInterlocuteur* B)
{
  if (!A || !B) return;
  TRef<IInterlocuteur> ga(A), gb(B);
  // The null intermediary asks for the whole table without any isolation filter. That is harmless,
  // since the receiver drops only the routes that go through the endpoint given as second
  // argument.
  A->RetirerConnectes(B->GetInfosConnectes(nullptr, false), B);
  B->RetirerConnectes(A->GetInfosConnectes(nullptr, false), A);
}

bool EstRouteParUnCanal(IInterlocuteur* ADepuis, IInterlocuteur* ACible)
{
  auto* reel = dynamic_cast<TInterlocuteur*>(ADepuis);
  // For an endpoint that is not a TInterlocuteur the table cannot be read, and the route is taken
  // to go through a channel.
  if (!reel) return true;
  const auto r = reel->Route(ACible->GetIdInterlocuteurOrig());
  // False when there is no route, when the target is reached here, and when the next hop is
  // another endpoint of this process.
  return r && r->Intermediaire && !EstInterlocuteur(r->Intermediaire.get());
}

TRef<IInterlocuteur> TryGetInterlocuteurConnecte(IInterlocuteur* AInterlocuteur, std::int32_t AFonctions)
{
  if (!AInterlocuteur || AFonctions == 0) return nullptr;
  // One shared bit is enough: a request for functions 6 accepts an endpoint whose functions are 2.
  // The first match in the connected list wins, and that order is not stable, since a departure
  // moves the last entry into the gap.
  for (const auto& c : AInterlocuteur->GetInterlocuteursConnectes())
    if ((c->GetFonctions() & AFonctions) != 0 && EstRouteParUnCanal(AInterlocuteur, c.get())) return c;
  return nullptr;
}

TRef<IInterlocuteur> GetInterlocuteurConnecte(IInterlocuteur* AInterlocuteur, std::int32_t AFonctions)
{
  TRef<IInterlocuteur> i = TryGetInterlocuteurConnecte(AInterlocuteur, AFonctions);
  // For callers that cannot go on without the endpoint; the Try form returns null in the same
  // case.
  if (!i) throw Exception(LoadResString(I_Interlocuteur_RS_InterlocuteurNonTrouve));
  return i;
}

TBytes EcrireInfoConnectesPortable(const TypeInfoInterlocuteursConnectesPortableEtDeclarant& AInfo)
{
  TBytes b;
  // The header takes exactly 24 bytes: version 4, declarant 16, count 4. An entry's fixed fields
  // take 92, so 128 leaves 36 for the protection document and the steps. It is only an estimate,
  // and longer entries make the buffer grow.
  b.reserve(24 + AInfo.InfoConnectes.size() * 128);
  AjouterI32(b, 2);
  AjouterGuid(b, AInfo.IdInterlocuteurDeclarant);
  AjouterI32(b, static_cast<std::int32_t>(AInfo.InfoConnectes.size()));
  for (const auto& e : AInfo.InfoConnectes)
  {
    AjouterGuid(b, e.Identifiant);
    AjouterGuid(b, e.IdCible);
    AjouterGuid(b, e.IdInterlocuteurOrig);
    AjouterGuid(b, e.IdInterlocuteurDeclarant);
    AjouterI32(b, e.Fonctions);
    AjouterOctets(b, e.InfoProtection);
    AjouterGuid(b, e.IdIsolation);
    AjouterI32(b, static_cast<std::int32_t>(e.InfoItineraire.size()));
    for (const auto& etape : e.InfoItineraire)
    {
      AjouterOctets(b, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(etape.Nom.data()), etape.Nom.size()));
      b.push_back(etape.EstInterlocuteur ? 1 : 0);
      // The flag byte decides whether a GUID follows. LireInfoConnectesPortable branches on the
      // same byte, so neither side can change this order alone.
      if (etape.EstInterlocuteur) AjouterGuid(b, etape.IDInterlocuteur);
    }
  }
  return b;
}

TypeInfoInterlocuteursConnectesPortableEtDeclarant LireInfoConnectesPortable(std::span<const std::uint8_t> AOctets)
{
  TLecteurInfoRoutage l(AOctets);
  // The first integer is the version of the form. Any value but 2 is refused before another field
  // is read.
  if (l.I32() != 2) TLecteurInfoRoutage::Echouer();
  TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
  r.IdInterlocuteurDeclarant = l.Guid();
  const std::int32_t n = l.I32();
  // An entry takes at least one byte, so a count above the size of the body cannot be true. The
  // test comes before the reserve: a body of 100 bytes announcing a million entries fails here
  // without the memory being asked for.
  if (n < 0 || static_cast<std::size_t>(n) > AOctets.size()) TLecteurInfoRoutage::Echouer();
  r.InfoConnectes.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
  {
    TypeInfoInterlocuteurConnectePortable e;
    e.Identifiant = l.Guid();
    e.IdCible = l.Guid();
    e.IdInterlocuteurOrig = l.Guid();
    e.IdInterlocuteurDeclarant = l.Guid();
    e.Fonctions = l.I32();
    e.InfoProtection = l.Octets();
    e.IdIsolation = l.Guid();
    const std::int32_t m = l.I32();
    // The same bound holds for the steps, each of which takes at least five bytes: a name length
    // and the flag.
    if (m < 0 || static_cast<std::size_t>(m) > AOctets.size()) TLecteurInfoRoutage::Echouer();
    for (std::int32_t j = 0; j < m; ++j)
    {
      TypeInfoEtapeItineraire etape;
      const TBytes nom = l.Octets();
      etape.Nom.assign(nom.begin(), nom.end());
      etape.EstInterlocuteur = l.Booleen();
      if (etape.EstInterlocuteur) etape.IDInterlocuteur = l.Guid();
      e.InfoItineraire.push_back(std::move(etape));
    }
    r.InfoConnectes.push_back(std::move(e));
  }
  return r;
}

// ---------------------------------------------------------------------------

TInterlocuteur::TInterlocuteur(std::int32_t AFonctions, IInterface* AConnecteur, IDOMDocument* AInfoProtection, bool AIsolation,
                               const TGUID& AIdIsolation, TypeClasseFormatSerialisation AFiltre, bool AEstImage,
                               const TGUID& AIdOrig, const TGUID& AIdDeclarant)
    : TObjetInterfacable(true),
      FFonctions(AFonctions),
      FConnecteur(Supports<IConnecteurInterlocuteur>(AConnecteur)),
      FInfoProtection(AInfoProtection),
      FEstImage(AEstImage),
      FIsolation(AIsolation),
      FIdIsolation(AIdIsolation),
      FClasseFiltre(AFiltre ? AFiltre : TFSTout::Classe()),
      FGestionnaireCS(std::make_unique<TGestionnaireInvocateursMultiplesCS>()),
      FIdentifiant(TKVFactoryGUID::NouveauGUID()),
      FIdInterlocuteurOrig(AIdOrig.EstNul() ? FIdentifiant : AIdOrig),
      FIdDeclarant(AIdDeclarant),
      FDescription(DescriptionInterlocuteur(FIdentifiant, AFonctions)),
      FEtat(AEstImage ? 0 : 2),
      FDelaiReponsesDifferees(OptionsLibrairies.Interlocuteur.DelaiAttenteMax)
{
  FGestionnaireReponses = NouveauRef<TGestionnaireReponsesServicesInvocables>();
  // No reference to this endpoint is taken while it is built: its own route holds none.
  AjouterRoute(FIdentifiant, TRoute{nullptr, FIdIsolation, nullptr, {}, false});
  // An image gets no built-in services; its proxies come from an activation, which starts from
  // state 0. A real endpoint starts at state 2, already active.
  if (!FEstImage) CreerServicesIntegres(*this);
}

TInterlocuteur::~TInterlocuteur()
{
  // Also takes this endpoint out of the FRouteursVersMoi of each target it routed to. Without
  // that, a target closing later would write into the FCiblesFermees of a destroyed object.
  ViderRoutes();
  FGestionnaireCS->ViderListeProxies();
  FListeProxies.Vider();
}

TRef<IDOMDocument> TInterlocuteur::GetInfoProtection() { return FInfoProtection; }

TBytes TInterlocuteur::GetInfoProtectionOctets()
{
  // The document is saved once, without indentation, and the bytes serve every later declaration.
  // A change made to the document after the first call is therefore not sent. Without a document
  // the result is empty.
  if (!FInfoProtectionOctetsFaits && FInfoProtection)
  {
    std::ostringstream flux;
    FInfoProtection->Document().save(flux, "", pugi::format_raw);
    const std::string s = flux.str();
    FInfoProtectionOctets.assign(s.begin(), s.end());
    FInfoProtectionOctetsFaits = true;
  }
  return FInfoProtectionOctets;
}

void TInterlocuteur::SetContexteSerialisation(IContexteSerialisation* AContexte)
{
  FContexteSerialisation = AContexte;
  // The derived context was built from the old one; dropping it makes the next call build another
  // from AContexte.
  FContexteSerialisationInterlocuteur = nullptr;
}

TRef<IContexteSerialisation> TInterlocuteur::GetContexteSerialisationInterlocuteur()
{
  if (!FContexteSerialisationInterlocuteur)
  {
    auto c = NouveauRef<TContexteSerialisation>(FContexteSerialisation.get());
    c->SetInterface("Interlocuteur", static_cast<IInterlocuteur*>(this));
    // The context holds the endpoint: kept only while it is open, since closing is what
    // releases it (a call through an old proxy afterwards must not tie them again).
    if (!EstRoutable()) return TRef<IContexteSerialisation>(c.get());
    FContexteSerialisationInterlocuteur = c.get();
  }
  return FContexteSerialisationInterlocuteur;
}

// An image does hold a connector, its creator's, but does not give it out. EstConnecte still
// reports the state of that shared connector.
TRef<IConnecteurInterlocuteur> TInterlocuteur::GetConnecteur() { return FEstImage ? nullptr : FConnecteur; }

bool TInterlocuteur::EstConnecte() { return FConnecteur && FConnecteur->GetConnecte(); }

void TInterlocuteur::Connecter(bool AValeur)
{
  // An image shares its creator's connector: its closing must not stop the creator's service.
  if (FConnecteur && !FEstImage) FConnecteur->Connecter(AValeur);
  // Only opening is carried over to the routes. Closing goes the other way: SetRoutable(false)
  // ends by calling this method with false.
  if (AValeur) SetRoutable(true);
}

TRef<IFabriqueInvocateursInterlocuteurs> TInterlocuteur::GetFabriqueInvocateurs()
{
  return FConnecteur ? FConnecteur->GetFabriqueInvocateurs() : nullptr;
}

TRef<IGestionnaireReponsesServicesInvocables> TInterlocuteur::GetGestionnaireReponses() { return FGestionnaireReponses; }

void TInterlocuteur::ViderProxies()
{
  FGestionnaireCS->ViderListeProxies();
  FListeProxies.Vider();
}

void TInterlocuteur::SetRoutable(bool AValeur)
{
  if (EstRoutable() == AValeur) return;
  // Withdrawing the routes releases references and runs subscribers, which may drop the last
  // outside reference to this endpoint.
  TRef<TInterlocuteur> garde(this);
  if (AValeur)
  {
    // The endpoint's own route is what makes it open. Its target is left null, as in the
    // constructor, so that the table does not hold its owner.
    AjouterRoute(FIdentifiant, TRoute{nullptr, FIdIsolation, nullptr, {}, false});
    if (!FEstImage) CreerServicesIntegres(*this);
    NotifierChangements();
    return;
  }
  ViderProxies();
  if (FEstImage) FEtat = 0;
  FContexteSerialisationInterlocuteur = nullptr;
  // Done while the table still names the neighbours, so that they can be told. The null
  // intermediary takes every route, whichever hop it uses, and also means that RetirerConnectes
  // sends nothing on the channels; only joined endpoints hear of it.
  RetirerConnectes(GetInfosConnectes(nullptr, false), nullptr);
  ViderRoutes();
  // Waiting exchanges are ended once the routes are gone, with the closed-channel text as the
  // reason.
  if (!FGestionnaireReponses->EstVide()) FGestionnaireReponses->Terminer(0, true, LoadResString(I_Interlocuteur_RS_CanalFerme));
  Connecter(false);
}

std::optional<TypeInfoRoutageInterlocuteur> TInterlocuteur::Route(const TGUID& AId)
{
  // The result is a copy holding its own references, so the caller may keep it while the table
  // changes. An unknown identifier gives nullopt.
  auto it = FRoutage.find(AId);
  if (it == FRoutage.end()) return std::nullopt;
  const TRoute& r = it->second;
  return TypeInfoRoutageInterlocuteur{TRef<IInterlocuteur>(CibleDe(r)), r.IdIsolation, r.Intermediaire, r.InfoItineraire,
                                      r.InfoItineraireProvisoire};
}

void TInterlocuteur::VerifierOuvert()
{
  // The endpoint's own route stays in the table from opening to closing, so an empty table means
  // closed.
  if (FRoutage.empty()) throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
}

void TInterlocuteur::LeverRoutage(std::int32_t AAutorisations, const TResourceString& ATexte, const TGUID& AId, bool ASilencieux)
{
  const std::string m = Format(LoadResString(ATexte), {AId.ToString()});
  // Either the caller or the message's own bit can ask for the silent kind. TransmettreRecu sets
  // that bit on each request it passes on, so a relayed request fails silently.
  if (ASilencieux || (AAutorisations & AUT_RoutageSilencieux)) throw ERoutageImpossibleSilencieux(m);
  throw ERoutageImpossible(m);
}

void TInterlocuteur::SignalerErreur(const std::string& AMessage)
{
  FAbonnes.PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(this, AMessage); });
}

// ---------------------------------------------------------------------------
// Messages

void TInterlocuteur::Transmettre(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                                 std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees)
{
  // The body is only borrowed: the wrapper points to ADonnees, which must live until the call
  // returns.
  TransmettreRecu(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations, TMessageRecu{&ADonnees, nullptr, {}});
}

void TInterlocuteur::TransmettreRecu(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                                     std::int32_t AIdEchange, std::int32_t AAutorisations, const TMessageRecu& ARecu)
{
  const TBytes& ADonnees = *ARecu.Corps;
  // Handling a message can withdraw routes, close this endpoint and release it, so a reference is
  // held to the end.
  TRef<TInterlocuteur> garde(this);
  // The three routing messages are sorted out first and skip the check of the source's route: a
  // declaration is what creates that route, so it cannot be asked for beforehand.
  if (AAutorisations & AUT_DeclarationConnectes) return RecevoirDeclaration(AIntermediaireSource, ADonnees);
  if (AAutorisations & AUT_RetraitConnectes) return RecevoirRetrait(AIntermediaireSource, ADonnees);
  if (AAutorisations & AUT_Controle) return RecevoirControle(AIntermediaireSource, AIdSource, AIdCible, AAutorisations);

  const std::size_t n = ADonnees.size();
  const std::uint8_t* p = ADonnees.data();
  // A message counts only if the route to its source goes through the very intermediary it came
  // by. A channel therefore cannot speak in the name of an endpoint reached by another one.
  auto sourceRoutee = [&] {
    const TSaut s = SautVers(AIdSource);
    return s.Present() && s.Intermediaire == AIntermediaireSource;
  };
  if (AAutorisations & AUT_Requete)
  {
    // The size is tested before the lengths at offsets 20 and 24 are read. For a body of 42,
    // lengths 10 and 4 are accepted; 20 and -6 also add up to 42 with the header, which is why the
    // signs are tested separately.
    if (n < TAILLE_ENTETE_REQUETE) throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatRequeteIncorrecte));
    const std::int32_t l1 = LireI32LE(p + 20), l2 = LireI32LE(p + 24);
    // Each length on its own, the sum in 64 bits: a negative one cannot make up for the other.
    if (l1 < 0 || l2 < 0 ||
        static_cast<std::int64_t>(TAILLE_ENTETE_REQUETE) + l1 + l2 != static_cast<std::int64_t>(n))
      throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatRequeteIncorrecte));
    if (!sourceRoutee()) return RefuserSourceSansRoute(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations);
    // Nothing is copied: the parameters start at 28 and the annexes at 28 + l1, both inside the
    // received body.
    const TCorpsRecu recu{ARecu, p + 28, static_cast<std::size_t>(l1), p + 28 + l1, static_cast<std::size_t>(l2), LireGuid(p),
                          LireI32LE(p + 16), 0};
    // The request bit is taken off because EnvoyerRequete puts it back when the message leaves by
    // a channel; the silent bit is added for the routing failures of a relayed message.
    const std::int32_t autorisations = (AAutorisations & ~AUT_Requete) | AUT_RoutageSilencieux;
    try
    {
      // The final true says the source's route has just been checked, which saves EnvoyerRequete a
      // second lookup.
      EnvoyerRequete(AIdSource, AIdCible, AIdEchange, autorisations, recu.Service, recu.Indice,
                     std::span<const std::uint8_t>(recu.Donnees, recu.Taille),
                     std::span<const std::uint8_t>(recu.Annexes, recu.TailleAnnexes), &recu, true);
    }
    catch (const ERoutageImpossible& e)
    {
      if (AIdEchange == 0 || (AAutorisations & AUT_SansReponse)) return SignalerErreur(e.Message());
      const TBytes corps = CorpsReponse(1, SerialiserException(e));
      // Source and target change places, and the answer goes straight back on the arriving
      // intermediary without consulting the table.
      AIntermediaireSource->Transmettre(this, AIdCible, AIdSource, AIdEchange, (AAutorisations & ~AUT_Requete) | AUT_Reponse, corps);
    }
    return;
  }
  if (AAutorisations & AUT_Reponse)
  {
    // The length must account for the whole body: a payload of 3 needs n to be exactly 8. The
    // minimum size is tested first, so the length can be read, and the sign before the conversion.
    if (n < TAILLE_ENTETE_REPONSE || LireI32LE(p + 1) < 0 ||
        TAILLE_ENTETE_REPONSE + static_cast<std::size_t>(LireI32LE(p + 1)) != n)
      throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatReponseIncorrecte));
    if (!sourceRoutee()) return RefuserSourceSansRoute(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations);
    // The null annexes mark this as a response for the comparison made in EnvoyerReponse.
    const TCorpsRecu recu{ARecu, p + 5, n - 5, nullptr, 0, TGUID{}, 0, p[0]};
    EnvoyerReponse(AIdSource, AIdCible, AIdEchange, AAutorisations & ~AUT_Reponse, p[0],
                   std::span<const std::uint8_t>(recu.Donnees, recu.Taille), &recu);
    return;
  }
  if (AAutorisations & AUT_CleCanal)
  {
    // The body is the GUID of the endpoint that must set the key, a 4-byte length and the key. A
    // key of 32 bytes makes a body of 52.
    if (n < 20 || LireI32LE(p + 16) < 0 || 20 + static_cast<std::size_t>(LireI32LE(p + 16)) != n)
      throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatReponseIncorrecte));
    if (!sourceRoutee()) return RefuserSourceSansRoute(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations);
    EnvoyerCleCanal(AIdSource, AIdCible, LireGuid(p), std::span<const std::uint8_t>(p + 20, n - 20));
    return;
  }
  if (AAutorisations & AUT_FermetureNegociee)
  {
    // A negotiated closing carries one GUID and nothing else: the endpoint that must close its
    // channel.
    if (n != 16) throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatReponseIncorrecte));
    if (!sourceRoutee()) return RefuserSourceSansRoute(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations);
    EnvoyerFermetureNegociee(AIdSource, AIdCible, LireGuid(p));
    return;
  }
  // A message with none of the known bits is refused as malformed.
  throw EExceptionSerialisable(LoadResString(Interlocuteur_RS_FormatRequeteIncorrecte));
}

void TInterlocuteur::RefuserSourceSansRoute(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                                            std::int32_t AIdEchange, std::int32_t AAutorisations)
{
  const ERoutageImpossibleSilencieux e(Format(LoadResString(Interlocuteur_RS_RoutageImpossibleDepuis_S), {AIdSource.ToString()}));
  // Only a request that waits for an answer gets one. Responses, keys, closings and one-way
  // requests from such a source are reported to the subscribers and dropped.
  if ((AAutorisations & AUT_Requete) && AIdEchange != 0 && (AAutorisations & AUT_SansReponse) == 0 && AIntermediaireSource)
  {
    // The answer goes back by the channel the request came by, never by the source's route.
    const TBytes corps = CorpsReponse(1, SerialiserException(e));
    AIntermediaireSource->Transmettre(this, AIdCible, AIdSource, AIdEchange, (AAutorisations & ~AUT_Requete) | AUT_Reponse, corps);
    return;
  }
  SignalerErreur(e.Message());
}

// One served call's answer still to come: sent once, by the body's responder or by the
// time-out; the caller's route withdrawn or the endpoint closed detach it unsent.
class TInterlocuteur::TReponseDifferee final : public ISortieReponseDifferee,
                                               public std::enable_shared_from_this<TReponseDifferee>
{
public:
  TReponseDifferee(TInterlocuteur* AMoi, const TGUID& ASource, const TGUID& ACible, std::int32_t AEchange,
                   std::int32_t AAutorisations)
      : FMoi(AMoi), FSource(ASource), FCible(ACible), FEchange(AEchange), FAutorisations(AAutorisations)
  {
  }
  // A responder released without having answered sends nothing; it only leaves the endpoint's
  // list, which would otherwise hold a pointer to a destroyed object.
  ~TReponseDifferee() override { Detacher(); }

  void Armer(std::int64_t ADelaiMs)
  {
    IBoucleEvenements* b = BouclePrincipale();
    // With no delay, no main loop or a stopped one, no timer is set, and the answer then waits
    // without a time limit.
    if (ADelaiMs <= 0 || !b || b->EstArretee()) return;
    FBoucle = b;
    // The timer holds only a weak reference, so it does not prolong the life of the answer.
    // weak_from_this works only once a shared_ptr owns the object, hence a call to Armer after
    // make_shared and not from the constructor.
    FMinuterie = b->ProgrammerMinuterie(ADelaiMs, [w = weak_from_this()] {
      if (auto moi = w.lock()) moi->Expirer();
    });
  }
  void Repondre(TBytes AReponse) override { Envoyer(0, AReponse); }
  void Echouer(const std::exception& AErreur) override
  {
    // Serialising needs the endpoint's context. Once the answer has ended there is no endpoint
    // left to ask, and the error is ignored.
    if (FMoi) Envoyer(1, FMoi->SerialiserException(AErreur));
  }
  bool Attendue() const override { return FMoi != nullptr; }
  const TGUID& Source() const { return FSource; }
  // The endpoint forgets it (it takes it out of its list itself).
  void Abandonner()
  {
    Desarmer();
    FMoi = nullptr;
  }

private:
  void Expirer()
  {
    Desarmer();
    if (FMoi) Envoyer(1, FMoi->SerialiserException(EInterruptionAttenteReponse(LoadResString(TimeoutInterlocuteur_RS_DureeMaximaleDepassee))));
  }
  void Envoyer(std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees)
  {
    // A reference of its own is taken because Detacher clears FMoi. Detaching before sending is
    // what makes the answer go out once: a second Repondre, an Echouer or the time-out then finds
    // FMoi null and returns.
    TRef<TInterlocuteur> moi(FMoi);
    if (!moi) return;
    Detacher();
    // FCible, the endpoint that served the call, is now the sender, and FSource, the caller, the
    // receiver.
    moi->EnvoyerReponse(FCible, FSource, FEchange, FAutorisations, AStatut, ADonnees);
  }
  void Desarmer()
  {
    if (FMinuterie != 0) FBoucle->AnnulerMinuterie(std::exchange(FMinuterie, 0));
  }
  void Detacher()
  {
    Desarmer();
    if (!FMoi) return;
    // One caller can have several answers pending under the same key, so this one is recognised by
    // its address.
    auto [debut, fin] = FMoi->FReponsesDifferees.equal_range(FSource);
    for (auto it = debut; it != fin; ++it)
      if (it->second == this)
      {
        FMoi->FReponsesDifferees.erase(it);
        break;
      }
    FMoi = nullptr;
  }

  // Not a counted reference. ViderRoutes, which the destructor runs, abandons each listed answer,
  // so this is null before the endpoint disappears.
  TInterlocuteur* FMoi;  // cleared once it ends
  TGUID FSource, FCible;
  std::int32_t FEchange, FAutorisations;
  IBoucleEvenements* FBoucle = nullptr;
  std::uint64_t FMinuterie = 0;
};

// Offered to the serving of one request that awaits an answer.
class TInterlocuteur::TOffreReponse final : public IOffreReponseDifferee
{
public:
  TOffreReponse(TInterlocuteur* AMoi, const TGUID& ASource, const TGUID& ACible, std::int32_t AEchange, std::int32_t AAutorisations)
      : FMoi(AMoi), FSource(ASource), FCible(ACible), FEchange(AEchange), FAutorisations(AAutorisations)
  {
  }
  std::shared_ptr<ISortieReponseDifferee> Differer() override
  {
    // EnvoyerRequete reads this flag after the call and sends no answer itself when it is set.
    Differee = true;
    auto r = std::make_shared<TReponseDifferee>(FMoi, FSource, FCible, FEchange, FAutorisations);
    // Listed under the caller, so that the loss of the caller's route can end it. The list does
    // not own the answer: the responder returned here does.
    FMoi->FReponsesDifferees.emplace(FSource, r.get());
    r->Armer(FMoi->FDelaiReponsesDifferees);
    return r;
  }
  bool Differee = false;

private:
  TInterlocuteur* FMoi;
  // References are enough because the offer lives on the stack of EnvoyerRequete, no longer than
  // its arguments. TReponseDifferee, which outlives the call, copies the identifiers.
  const TGUID& FSource;
  const TGUID& FCible;
  std::int32_t FEchange, FAutorisations;
};

void TInterlocuteur::AbandonnerReponsesDifferees(const TGUID* ASource)
{
  if (FReponsesDifferees.empty()) return;
  if (!ASource)
  {
    // A null source means all of them. The list is emptied before the walk, and Abandonner, unlike
    // Detacher, does not try to take the entry out.
    for (auto& [source, r] : std::exchange(FReponsesDifferees, {})) r->Abandonner();
    return;
  }
  auto [debut, fin] = FReponsesDifferees.equal_range(*ASource);
  // Abandonner leaves the list alone, so the iterators stay valid until the erase below.
  for (auto it = debut; it != fin; ++it) it->second->Abandonner();
  FReponsesDifferees.erase(debut, fin);
}

void TInterlocuteur::EnvoyerRequete(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AAutorisations, const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                    std::span<const std::uint8_t> AParametres, std::span<const std::uint8_t> ADonneesAnnexes)
{
  EnvoyerRequete(AIdSource, AIdCible, AIdEchange, AAutorisations, AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes,
                 nullptr);
}

void TInterlocuteur::EnvoyerRequete(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AAutorisations, const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                    std::span<const std::uint8_t> AParametres, std::span<const std::uint8_t> ADonneesAnnexes,
                                    const TCorpsRecu* ARecu, bool ASourceRoutee)
{
  VerifierOuvert();
  // An answer is due when the exchange has a number and the sender did not give up the answer.
  // Exchange 0 is a one-way message.
  const bool reponse = AIdEchange != 0 && (AAutorisations & AUT_SansReponse) == 0;
  // Raised outside the try on purpose: inside it, the failure would become a response to a source
  // that has no route. Here the caller gets it.
  if (reponse && !ASourceRoutee && !SautVers(AIdSource).Present())
    LeverRoutage(AAutorisations, Interlocuteur_RS_RoutageImpossibleDepuis_S, AIdSource, false);
  TRef<TInterlocuteur> garde(this);
  std::uint8_t statut = 0;
  TBytes resultat;
  try
  {
    const TSaut saut = SautVers(AIdCible);
    if (!saut.Present()) LeverRoutage(AAutorisations, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, false);
    if (saut.Intermediaire)
    {
      // The hop is held for the call, since handling the message further on may erase the route
      // that was holding it.
      TRef<IIntermediaire> suivant(saut.Intermediaire);
      if (saut.Genre == TSaut::TGenre::Reel)
      {
        // A TInterlocuteur of this process is called by its internal overload, which also takes
        // the received body. If the message later leaves by a channel, the original bytes can
        // still be used. The public interface of the other endpoints has no such parameter.
        TInterlocuteur* reel = saut.Local.Reel;
        reel->EnvoyerRequete(AIdSource, AIdCible, AIdEchange, AAutorisations, AGuidService, AIndiceMethode, AParametres,
                             ADonneesAnnexes, ARecu);
        return;
      }
      if (saut.Genre == TSaut::TGenre::Pair)
      {
        saut.Local.Pair->EnvoyerRequete(AIdSource, AIdCible, AIdEchange, AAutorisations, AGuidService, AIndiceMethode,
                                        AParametres, ADonneesAnnexes);
        return;
      }
      const TCorpsRecu* r = ARecu;
      // The comparison is by address and size, not by content. If a step on the way replaced the
      // parameters, the annexes, the service or the index, the test fails and the frame is rebuilt
      // from the current values.
      if (r && r->Annexes && r->Donnees == AParametres.data() && r->Taille == AParametres.size() &&
          r->Annexes == ADonneesAnnexes.data() && r->TailleAnnexes == ADonneesAnnexes.size() && r->Service == AGuidService &&
          r->Indice == AIndiceMethode)
        suivant->TransmettreRecu(this, AIdSource, AIdCible, AIdEchange, AAutorisations | AUT_Requete, r->Message);
      else
        suivant->Transmettre(this, AIdSource, AIdCible, AIdEchange, AAutorisations | AUT_Requete,
                             CorpsRequete(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes));
      return;
    }
    // A route without an intermediary ends here, but only this endpoint's own identifier may be
    // served.
    if (AIdCible != FIdentifiant) LeverRoutage(AAutorisations, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, false);
    // The offer is passed on only when an answer is due; a one-way call cannot defer one.
    TOffreReponse offre(this, AIdSource, AIdCible, AIdEchange, AAutorisations);
    ExecuterLocalement(AIdSource, AIdCible, AIdEchange, AAutorisations, AGuidService, AIndiceMethode, AParametres,
                       ADonneesAnnexes, reponse ? &offre : nullptr, resultat);
    // The body answers later, through its responder.
    if (offre.Differee) return;
  }
  catch (const std::exception& e)
  {
    // An error that asks for the communication to stop must reach the channel's code and is passed
    // up. Other errors become a response of status 1, or are dropped when no answer is due.
    if (dynamic_cast<const IArretCommunicationNecessaire*>(&e)) throw;
    if (!reponse) return;
    statut = 1;
    resultat = SerialiserException(e);
  }
  // Sent after the try, so a failure here is not taken for a failure of the call. The two
  // identifiers change places.
  if (reponse) EnvoyerReponse(AIdCible, AIdSource, AIdEchange, AAutorisations, statut, resultat);
}

void TInterlocuteur::ExecuterLocalement(const TGUID& AIdSource, const TGUID&, std::int32_t AIdEchange,
                                        std::int32_t AAutorisations, const TGUID& AGuidService, std::int32_t AIndiceMethode,
                                        std::span<const std::uint8_t> AParametres, std::span<const std::uint8_t> ADonneesAnnexes,
                                        TOffreReponse* AOffre, TBytes& AResultat)
{
  // Blocked sources are checked here, where a message is executed, and not where it is merely
  // relayed. The exception becomes an error response if the caller waits for one.
  VerifierBlocages(AIdSource);
  const TContexteAppel appel{AIdSource, AAutorisations, this};
  if (AAutorisations & AUT_Notification)
  {
    // Until state 2 the proxies are not all loaded. The notification is then copied, since its
    // spans point into the received message, and TerminerActivation replays the queue in order of
    // arrival.
    if (FEtat == 2)
      FGestionnaireCS->InvoquerService(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes, FGestionDonneesAnnexes.get(),
                                       FContexteSerialisation.get(), appel);
    else
      FNotificationsEnAttente.push_back({AGuidService, AIndiceMethode, TBytes(AParametres.begin(), AParametres.end()),
                                         TBytes(ADonneesAnnexes.begin(), ADonneesAnnexes.end()), appel});
    return;
  }
  if (AAutorisations & AUT_Rappel)
  {
    // A callback counts only from the endpoint its exchange went to.
    if (!FGestionnaireReponses->AttendDe(AIdEchange, AIdSource))
      return SignalerErreur(Format(LoadResString(Interlocuteur_RS_RoutageImpossibleDepuis_S), {AIdSource.ToString()}));
    // In a callback, index -1 ends the exchange without a result. Other indexes are callbacks
    // handed to the waiting caller, and the exchange stays open.
    if (AIndiceMethode == -1)
      FGestionnaireReponses->Terminer(AIdEchange, false, std::string());
    else
      FGestionnaireReponses->TransmettreReponse(AIdEchange, AIndiceMethode, GetContexteSerialisationInterlocuteur().get(),
                                                AParametres, appel);
    return;
  }
  // The result is kept only when an answer is due. If the body deferred it, EnvoyerRequete sees
  // the offer's flag and ignores this value.
  TBytes r = FListeProxies.InvoquerService(AGuidService, AIndiceMethode, AParametres, ADonneesAnnexes,
                                           FGestionDonneesAnnexes.get(), GetContexteSerialisationInterlocuteur().get(), appel, AOffre);
  if (AOffre) AResultat = std::move(r);
}

void TInterlocuteur::EnvoyerReponse(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AAutorisations, std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees)
{
  EnvoyerReponse(AIdSource, AIdCible, AIdEchange, AAutorisations, AStatut, ADonnees, nullptr);
}

void TInterlocuteur::EnvoyerReponse(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AAutorisations, std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees,
                                    const TCorpsRecu* ARecu)
{
  // Outside the try, so a closed endpoint does raise to the caller, unlike the routing failures
  // below.
  VerifierOuvert();
  TRef<TInterlocuteur> garde(this);
  try
  {
    const TSaut saut = SautVers(AIdCible);
    // Silent in each case: the caller may have left while its request was being served.
    if (!saut.Present()) LeverRoutage(AAutorisations, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, true);
    if (saut.Intermediaire)
    {
      TRef<IIntermediaire> suivant(saut.Intermediaire);
      if (saut.Genre == TSaut::TGenre::Reel)
        return saut.Local.Reel->EnvoyerReponse(AIdSource, AIdCible, AIdEchange, AAutorisations, AStatut, ADonnees, ARecu);
      if (saut.Genre == TSaut::TGenre::Pair)
        return saut.Local.Pair->EnvoyerReponse(AIdSource, AIdCible, AIdEchange, AAutorisations, AStatut, ADonnees);
      const TCorpsRecu* r = ARecu;
      // As for a request, the received bytes go on unchanged only if the payload is still the same
      // memory and the status the same. The null annexes make sure the body was that of a
      // response.
      if (r && !r->Annexes && r->Donnees == ADonnees.data() && r->Taille == ADonnees.size() && r->Statut == AStatut)
        suivant->TransmettreRecu(this, AIdSource, AIdCible, AIdEchange, AAutorisations | AUT_Reponse, r->Message);
      else
        suivant->Transmettre(this, AIdSource, AIdCible, AIdEchange, AAutorisations | AUT_Reponse, CorpsReponse(AStatut, ADonnees));
      return;
    }
    if (AIdCible != FIdentifiant) LeverRoutage(AAutorisations, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, false);
    // A looped response is turned round here: the identifiers change places and the bit is
    // removed, so it turns back only once.
    if (AAutorisations & AUT_Rebouclage)
      return EnvoyerReponse(AIdCible, AIdSource, AIdEchange, AAutorisations & ~AUT_Rebouclage, AStatut, ADonnees, ARecu);
    LivrerReponse(AIdSource, AIdEchange, AAutorisations, AStatut, ADonnees);
  }
  catch (const std::exception& e)
  {
    // A response never fails its sender.
    SignalerErreur(e.what());
  }
}

void TInterlocuteur::LivrerReponse(const TGUID& AIdSource, std::int32_t AIdEchange, std::int32_t AAutorisations,
                                   std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees)
{
  // Only the endpoint the request went to may end its exchange.
  if (!FGestionnaireReponses->AttendDe(AIdEchange, AIdSource)) return;
  if (AStatut != 0)
  {
    // The payload is turned back into an exception by raising it. The caught one ends with its
    // handler, so a clone is given to the waiting exchange.
    std::unique_ptr<Exception> e;
    try
    {
      DeserialiserException(ADonnees);
    }
    catch (const Exception& lue)
    {
      e.reset(lue.Cloner());
    }
    FGestionnaireReponses->TransmettreException(AIdEchange, std::move(e));
    return;
  }
  // Index -1 marks the final result, where a callback passes the index of its method.
  FGestionnaireReponses->TransmettreReponse(AIdEchange, -1, GetContexteSerialisationInterlocuteur().get(), ADonnees,
                                            TContexteAppel{AIdSource, AAutorisations});
}

// Carries a key along the route towards AIdCible until the endpoint named by AIdInterlocuteur is
// reached. That one sets the key on its channel leading to the target, and the message goes no
// further.
void TInterlocuteur::EnvoyerCleCanal(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur,
                                     std::span<const std::uint8_t> ACle)
{
  VerifierOuvert();
  TRef<TInterlocuteur> garde(this);
  try
  {
    const TSaut saut = SautVers(AIdCible);
    if (!saut.Present()) LeverRoutage(0, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, true);
    TRef<IIntermediaire> suivant(saut.Intermediaire);
    // The target is this endpoint itself, with no channel to put a key on.
    if (!suivant) return;
    if (auto* pair = dynamic_cast<IInterlocuteur*>(suivant.get())) return pair->EnvoyerCleCanal(AIdSource, AIdCible, AIdInterlocuteur, ACle);
    if (AIdInterlocuteur == FIdentifiant)
    {
      // The key is copied, since the span may point into the received frame. An intermediary that
      // is not a communication channel ignores the request.
      if (auto canal = Supports<IIntermediaireCommunication>(suivant)) canal->SetCleCanal(TBytes(ACle.begin(), ACle.end()));
      return;
    }
    TBytes corps;
    // The form TransmettreRecu expects: the GUID, then the key with its length. The exchange is 0
    // because no answer comes back.
    AjouterGuid(corps, AIdInterlocuteur);
    AjouterOctets(corps, ACle);
    suivant->Transmettre(this, AIdSource, AIdCible, 0, AUT_CleCanal, corps);
  }
  catch (const std::exception& e)
  {
    SignalerErreur(e.what());
  }
}

// Follows the same path as EnvoyerCleCanal, but the endpoint named by AIdInterlocuteur disconnects
// its channel towards the target. The others only pass on the 16 bytes of its GUID.
void TInterlocuteur::EnvoyerFermetureNegociee(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur)
{
  VerifierOuvert();
  TRef<TInterlocuteur> garde(this);
  try
  {
    const TSaut saut = SautVers(AIdCible);
    if (!saut.Present()) LeverRoutage(0, Interlocuteur_RS_RoutageImpossibleVers_S, AIdCible, true);
    TRef<IIntermediaire> suivant(saut.Intermediaire);
    if (!suivant) return;
    if (auto* pair = dynamic_cast<IInterlocuteur*>(suivant.get()))
      return pair->EnvoyerFermetureNegociee(AIdSource, AIdCible, AIdInterlocuteur);
    if (AIdInterlocuteur == FIdentifiant)
    {
      if (auto canal = Supports<IIntermediaireCommunication>(suivant)) canal->Deconnecter();
      return;
    }
    TBytes corps;
    AjouterGuid(corps, AIdInterlocuteur);
    suivant->Transmettre(this, AIdSource, AIdCible, 0, AUT_FermetureNegociee, corps);
  }
  catch (const std::exception& e)
  {
    SignalerErreur(e.what());
  }
}

bool TInterlocuteur::AutoriserEnvoiNotification(const TGUID& AIdCible, std::int32_t AAutorisations)
{
  bool r = true;
  // The rule bites only when a sole recipient has been set; with a nil one, every target passes.
  // Subscribers are consulted only about a notification this rule let through.
  if ((AAutorisations & AUT_DestinataireUnique) && !FIdDestinataireNotification.EstNul()) r = AIdCible == FIdDestinataireNotification;
  if (r) FAbonnes.PourChacun([&](IAbonneInterlocuteur& A) { A.SurEnvoiNotification(this, AIdCible, AAutorisations, r); });
  return r;
}

TBytes TInterlocuteur::SerialiserException(const std::exception& AException)
{
  return ::SerialiserException(AException, FContexteSerialisation.get());
}

void TInterlocuteur::DeserialiserException(std::span<const std::uint8_t> AOctets)
{
  LeverExceptionSerialisee(AOctets, FContexteSerialisation.get());
}

void TInterlocuteur::InterrompreAttente(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                        std::int32_t AAutorisations, const std::string& AMessage)
{
  // The error first travels as a response from the waiting endpoint S to its target T. T sees the
  // loop bit and sends it back from T to S, where LivrerReponse accepts it because S was waiting
  // for T.
  EnvoyerReponse(AIdSource, AIdCible, AIdEchange, AAutorisations | AUT_Rebouclage, 1,
                 SerialiserException(EInterruptionAttenteReponse(AMessage)));
}

namespace
{
std::function<std::int64_t()>& HorlogeBlocages()
{
  // A local static exists from the first call on, whatever the order in which other files
  // initialise their globals.
  static std::function<std::int64_t()> horloge;
  return horloge;
}

// An injected clock replaces the tick count. Setting an empty function goes back to
// TickCountActuel.
std::int64_t MaintenantBlocages() { return HorlogeBlocages() ? HorlogeBlocages()() : TickCountActuel(); }
}  // namespace

void DefinirHorlogeBlocagesSources(std::function<std::int64_t()> AHorloge) { HorlogeBlocages() = std::move(AHorloge); }

void TInterlocuteur::BloquerSource(const TGUID& AIdSource, std::int32_t ADureeEnMinutes, const std::string& ARaison)
{
  // Zero minutes means no time limit. The duration is widened before it is multiplied: 5 minutes
  // give 300000 ms, but 40000 minutes give 2400000000, more than 32 signed bits can hold.
  const std::int64_t fin = ADureeEnMinutes == 0 ? std::numeric_limits<std::int64_t>::max()
                                                : MaintenantBlocages() + static_cast<std::int64_t>(ADureeEnMinutes) * 60000;
  FBlocages.push_back({AIdSource, fin, ARaison});
}

void TInterlocuteur::VerifierBlocages(const TGUID& AIdSource)
{
  if (FBlocages.empty()) return;
  const std::int64_t maintenant = MaintenantBlocages();
  // Walked from the end so that an erase does not shift the entries still to be seen. When a
  // source has several blocks in force, the latest one gives the reason.
  for (std::size_t i = FBlocages.size(); i-- > 0;)
  {
    // Strictly less: a block still holds at the exact millisecond of its end.
    if (FBlocages[i].TickcountMax < maintenant)
    {
      FBlocages.erase(FBlocages.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (FBlocages[i].IdSource == AIdSource) throw Exception(FBlocages[i].Raison);
  }
}

void TInterlocuteur::PurgerBlocages()
{
  const std::int64_t maintenant = MaintenantBlocages();
  std::erase_if(FBlocages, [&](const TypeBlocageInterlocuteur& B) {
    // A block also ends when its source has no route any more, even one without a time limit.
    // RetirerConnectes calls this after each withdrawal that took something away.
    return B.TickcountMax < maintenant || FRoutage.find(B.IdSource) == FRoutage.end();
  });
}

void TInterlocuteur::Activer(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS)
{
  // Only an open endpoint in state 0 is activated. One already loading or active is left as it is,
  // so repeated calls do no harm.
  if (FEtat != 0 || !EstRoutable()) return;
  TRef<TInterlocuteur> garde(this);
  // Set before the loading starts: a second activation arriving meanwhile is refused here, and a
  // Desactiver can be noticed at the end, because it puts the state back to 0.
  FEtat = 1;
  try
  {
    TRef<IInvocateurService> invocateur = InvocateurActivation();
    FGestionDonneesAnnexes = nullptr;
    // The member's address is passed as well as the result being stored, so the loader can fill it
    // before it returns.
    FGestionDonneesAnnexes =
        ChargerProxiesClient(FListeProxies, invocateur.get(), FGestionnaireCS.get(), FClasseFiltre, &FGestionDonneesAnnexes);
    TerminerActivation(AGestionnaireCS);
  }
  catch (...)
  {
    // Left inactive with nothing loaded; the caller gets the failure.
    FEtat = 0;
    ViderProxies();
    throw;
  }
}

void TInterlocuteur::ActiverSansAttendre(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                                         std::function<void(std::exception_ptr)> AFin)
{
  // An activation under way: this one ends with it.
  if (FEtat == 1)
  {
    FFinsActivation.push_back(std::move(AFin));
    return;
  }
  if (FEtat != 0 || !EstRoutable())
  {
    // Nothing to do counts as success. The end is posted and not called at once, so the caller
    // does not hear it from inside its own call.
    PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
    return;
  }
  TRef<TInterlocuteur> garde(this);
  FEtat = 1;
  // Every caller that came meanwhile hears the same end, after the first.
  AFin = [garde, premiere = std::move(AFin)](std::exception_ptr AErreur) {
    premiere(AErreur);
    // The list is taken out before it is walked, so a caller that starts another activation from
    // its callback is not mixed in with this one.
    for (auto& fin : std::exchange(garde->FFinsActivation, {})) fin(AErreur);
  };
  const auto echec = [garde](std::exception_ptr AErreur) {
    // The state is back at 0 and the proxies gone before the error is reported, so a caller may
    // try again from its callback.
    garde->FEtat = 0;
    garde->ViderProxies();
    return AErreur;
  };
  try
  {
    TRef<IInvocateurService> invocateur = InvocateurActivation();
    FGestionDonneesAnnexes = nullptr;
    ChargerProxiesClientSansAttendre(
        FListeProxies, invocateur.get(), FGestionnaireCS.get(), FClasseFiltre,
        [garde](IGestionDonneesAnnexes* AGestion) { garde->FGestionDonneesAnnexes = AGestion; },
        [garde, AGestionnaireCS, echec, fin = std::move(AFin)](TRef<IGestionDonneesAnnexes> AGestion, std::exception_ptr AErreur) {
          if (AErreur)
          {
            // A failed load is undone first and then reported; a failure of TerminerActivation
            // takes the same way.
            fin(echec(AErreur));
            return;
          }
          try
          {
            garde->FGestionDonneesAnnexes = AGestion;
            garde->TerminerActivation(AGestionnaireCS);
          }
          catch (...)
          {
            fin(echec(std::current_exception()));
            return;
          }
          fin(nullptr);
        });
  }
  catch (...)
  {
    PosterCompletionAppel([e = echec(std::current_exception()), fin = std::move(AFin)] { fin(e); });
  }
}

TRef<IInvocateurService> TInterlocuteur::InvocateurActivation()
{
  TRef<IFabriqueInvocateursInterlocuteurs> fabrique = GetFabriqueInvocateurs();
  // Without a connector there is no factory, and the failure is told as a closed channel.
  if (!fabrique) throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
  // The calls go to the original endpoint the image stands for, not to the image's own identifier.
  return fabrique->CreerInvocateur(this, FIdInterlocuteurOrig, 0, 0);
}

void TInterlocuteur::TerminerActivation(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS)
{
  // Deactivated meanwhile: nothing of what was loaded stays.
  if (FEtat != 1)
  {
    ViderProxies();
    return;
  }
  // The state changes before the replay: a notification that arrives during it is invoked directly
  // and is not added to a queue nobody would read again.
  FEtat = 2;
  if (AGestionnaireCS) AGestionnaireCS->AbonnerProxies(*FGestionnaireCS, apiProxyDelencheInvocateur);
  std::vector<TypeNotificationCSEnAttente> attente;
  // Swapped out first, so the walk does not depend on a member that the invoked services might
  // change.
  attente.swap(FNotificationsEnAttente);
  for (const auto& n : attente)
    FGestionnaireCS->InvoquerService(n.GuidService, n.IndiceMethode, n.Parametres, n.DonneesAnnexes, FGestionDonneesAnnexes.get(),
                                     FContexteSerialisation.get(), n.Appel);
}

void TInterlocuteur::Desactiver(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS)
{
  // A real endpoint has no activation to undo.
  if (!FEstImage) return;
  if (AGestionnaireCS) AGestionnaireCS->DesabonnerProxies(*FGestionnaireCS);
  // If a load is under way, this state makes TerminerActivation throw away what it brings.
  FEtat = 0;
  ViderProxies();
}

void TInterlocuteur::VerifierContraintesApplicatives(const TGUID& AIdInterlocuteurImage)
{
  FAbonnes.PourChacun([&](IAbonneInterlocuteur& A) { A.SurVerificationContraintesApplicatives(AIdInterlocuteurImage); });
}

TBytes TInterlocuteur::GetDonneesAnnexes(std::int32_t AAutorisations)
{
  if (!FGestionDonneesAnnexes) return {};
  TBytesStream flux;
  TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(&flux, false));
  FGestionDonneesAnnexes->EcrireDonneesAnnexes(formateur.get(), AAutorisations);
  return flux.Bytes();
}

// ---------------------------------------------------------------------------
// Routing

TypeInfoInterlocuteursConnectes TInterlocuteur::GetInfosConnectes(IIntermediaire* AIntermediaire, bool AAjouterEtape)
{
  TypeInfoInterlocuteursConnectes infos;
  infos.reserve(FRoutage.size());
  // The filter applies only if this endpoint isolates and a particular intermediary is asking. A
  // null one gets the whole table.
  bool restreint = FIsolation && AIntermediaire;
  const std::unordered_map<TGUID, std::size_t, THachageGUID>* isolations = nullptr;
  TGUID isolationPair;
  if (restreint)
  {
    if (auto e = FEtatsIntermediaires.find(AIntermediaire); e != FEtatsIntermediaires.end())
    {
      // One route without isolation is enough for the intermediary to see everything. Otherwise it
      // sees what the isolations of its own routes allow.
      restreint = e->second.NonRestreintes == 0;
      isolations = &e->second.Isolations;
    }
    else if (auto* pair = dynamic_cast<TInterlocuteur*>(AIntermediaire))
    {
      // An endpoint of this process not joined yet: its own route will carry its
      // isolation here, so it sees now what it would be given later (an image, the
      // routes of its client, its origin's among them).
      restreint = !pair->FIdIsolation.EstNul();
      isolationPair = pair->FIdIsolation;
    }
  }
  auto ajouter = [&](const TGUID& AId, const TRoute& R) {
    ++FRoutesParcourues;
    infos.push_back({AId, TRef<IInterlocuteur>(CibleDe(R)), R.IdIsolation, R.InfoItineraire, false});
  };
  if (!restreint)
    for (const auto& [id, r] : FRoutage) ajouter(id, r);
  else
  {
    // Only the routes of the isolations the intermediary may see: a new program's channel
    // is told what it reaches without the other programs' routes being read.
    auto ajouterIsolation = [&](const TGUID& AIsolation) {
      if (auto it = FRoutesParIsolation.find(AIsolation); it != FRoutesParIsolation.end())
        for (const TGUID& id : it->second) ajouter(id, FRoutage.at(id));
    };
    // Each isolation is read once: nil first, then this endpoint's own, the asking endpoint's if
    // different, and the remaining ones. The conditions skip those already done, so no route is
    // listed twice.
    ajouterIsolation(TGUID{});
    if (!FIdIsolation.EstNul()) ajouterIsolation(FIdIsolation);
    if (!isolationPair.EstNul() && isolationPair != FIdIsolation) ajouterIsolation(isolationPair);
    if (isolations)
      for (const auto& [g, n] : *isolations)
        if (!g.EstNul() && g != FIdIsolation) ajouterIsolation(g);
  }
  if (AAjouterEtape)
  {
    const TypeInfoEtapeItineraire etape = CreerEtapeItineraireInterlocuteur(this);
    // Whoever receives these routes will reach them through this endpoint, so it becomes the last
    // step of each itinerary.
    for (auto& i : infos) i.InfoItineraire.push_back(etape);
  }
  return infos;
}

// Works out who must hear of a change and which of its isolations each one may see. For a change
// in isolations X and Y, an intermediary that carries only X is listed with X alone, and Filtrer
// then cuts the list for it.
TInterlocuteur::TCarteIntermediaires TInterlocuteur::CarteIntermediaires(IIntermediaire* AExclu,
                                                                         const TypeInfoInterlocuteursConnectes& AInfos)
{
  // The isolations AInfos carry; one without isolation, or this endpoint's own, goes
  // everywhere.
  bool partout = !FIsolation;
  std::unordered_set<TGUID, THachageGUID> isolations;
  for (const auto& i : AInfos)
    if (i.IdIsolation.EstNul() || i.IdIsolation == FIdIsolation) partout = true;
    else isolations.insert(i.IdIsolation);
  TCarteIntermediaires carte;
  auto ajouter = [&](IIntermediaire* I) {
    if (I == AExclu) return;
    // The intermediary comes from an index that CompterRoute holds in step with the states, so its
    // state exists.
    const TEtatIntermediaire& e = FEtatsIntermediaires.at(I);
    // The entry has its own reference to the intermediary. The callers change the table and call
    // out while they walk the map, and must not depend on states that may go meanwhile.
    TIsolationsIntermediaire entree{e.Intermediaire, FIsolation && e.NonRestreintes == 0, {}};
    if (entree.Restreint)
      for (const TGUID& g : isolations)
        if (e.Isolations.count(g)) entree.Isolations.push_back(g);
    carte.push_back(std::move(entree));
  };
  if (partout)
  {
    for (const auto& [i, e] : FEtatsIntermediaires) ajouter(i);
    return carte;
  }
  // An intermediary can carry several of the isolations; this set enters it once.
  std::unordered_set<IIntermediaire*> vus;
  for (IIntermediaire* i : FIntermediairesNonRestreints)
    if (vus.insert(i).second) ajouter(i);
  for (const TGUID& g : isolations)
    if (auto it = FIntermediairesParIsolation.find(g); it != FIntermediairesParIsolation.end())
      for (IIntermediaire* i : it->second)
        if (vus.insert(i).second) ajouter(i);
  return carte;
}

TypeInfoInterlocuteursConnectes TInterlocuteur::Filtrer(const TypeInfoInterlocuteursConnectes& AInfos,
                                                        const TIsolationsIntermediaire& A) const
{
  // An unrestricted intermediary gets the whole list. The others get the routes without isolation,
  // those of this endpoint's own, and those of the isolations they carry.
  if (!A.Restreint) return AInfos;
  TypeInfoInterlocuteursConnectes r;
  for (const auto& i : AInfos)
    if (i.IdIsolation.EstNul() || i.IdIsolation == FIdIsolation ||
        std::find(A.Isolations.begin(), A.Isolations.end(), i.IdIsolation) != A.Isolations.end())
      r.push_back(i);
  return r;
}

void TInterlocuteur::Declarer(IIntermediaire* AIntermediaire, const TypeInfoInterlocuteursConnectes& AInfos,
                              std::int32_t AAutorisations)
{
  TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
  d.IdInterlocuteurDeclarant = FIdentifiant;
  d.InfoConnectes.reserve(AInfos.size());
  for (const auto& i : AInfos) d.InfoConnectes.push_back(VersPortable(i));
  // Exchange 0, since no answer is expected. The receiver sorts the message by its authorisation
  // bits and does not look at the target identifier.
  AIntermediaire->Transmettre(this, FIdentifiant, ID_DESTINATAIRE_DECLARATIONS, 0, AAutorisations, EcrireInfoConnectesPortable(d));
}

void TInterlocuteur::DeclarerConnectesA(IIntermediaire* AIntermediaire)
{
  TypeInfoInterlocuteursConnectes infos = GetInfosConnectes(AIntermediaire, true);
  const TypeInfoEtapeItineraire etape = CreerEtapeItineraireIntermediaire(AIntermediaire);
  // GetInfosConnectes has already added this endpoint; the channel follows it, in the order a
  // message crosses them.
  for (auto& i : infos) i.InfoItineraire.push_back(etape);
  Declarer(AIntermediaire, infos, AUT_DECLARATION);
}

void TInterlocuteur::RetirerConnectesPar(IIntermediaire* AIntermediaire)
{
  TypeInfoInterlocuteursConnectes infos;
  auto ids = FRoutesParIntermediaire.find(AIntermediaire);
  if (ids != FRoutesParIntermediaire.end())
    for (const TGUID& id : ids->second)
    {
      const TRoute& r = FRoutage.at(id);
      // Gathered into a list of its own first, because RetirerConnectes changes the index being
      // walked.
      infos.push_back({id, TRef<IInterlocuteur>(CibleDe(r)), r.IdIsolation, {}, false});
    }
  // Called even with an empty list: it also takes away the routes to endpoints that have closed
  // since.
  RetirerConnectes(infos, AIntermediaire);
}

void TInterlocuteur::AjouterConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire,
                                      bool APremiereDeclaration)
{
  if (!EstRoutable()) return;
  TRef<TInterlocuteur> garde(this);
  TypeInfoInterlocuteursConnectes nouvelles;
  for (const auto& info : AInfos)
  {
    // The first route to an identifier wins. The same identifier declared again adds nothing,
    // which is also what stops a change from going round for ever among joined endpoints.
    auto it = FRoutage.find(info.Identifiant);
    if (it == FRoutage.end())
    {
      IInterlocuteur* cible = info.Cible.get();
      // A route to this endpoint is stored with a null target, or the table would hold its own
      // owner. The two casts are made here once, so that sending a message needs none.
      AjouterRoute(info.Identifiant,
                       TRoute{cible == static_cast<IInterlocuteur*>(this) ? nullptr : info.Cible, info.IdIsolation,
                              TRef<IIntermediaire>(AIntermediaire), info.InfoItineraire, info.InfoItineraireProvisoire,
                              dynamic_cast<IInterlocuteur*>(AIntermediaire), dynamic_cast<TInterlocuteur*>(AIntermediaire)});
      nouvelles.push_back(info);
    }
    else if (it->second.InfoItineraireProvisoire)
    {
      // Only the path is replaced; the route, its target and its intermediary stay.
      it->second.InfoItineraire = info.InfoItineraire;
      it->second.InfoItineraireProvisoire = info.InfoItineraireProvisoire;
    }
    else if (APremiereDeclaration && it->second.Intermediaire && it->second.Intermediaire.get() != AIntermediaire)
    {
      // An intermediary's first declaration names something an older route already leads to. A
      // probe goes down the older route, whose far side answers with a withdrawal if it no longer
      // knows the target. This declaration is refused meanwhile, and RecevoirDeclaration takes
      // back the routes already added.
      TRef<IIntermediaire> ancien = it->second.Intermediaire;
      ancien->Transmettre(this, FIdentifiant, info.Identifiant, 0, AUT_SONDE, TBytes{});
      throw ERoutageImpossibleSilencieux(LoadResString(Interlocuteur_RS_CanalPrecedentNonFerme));
    }
  }
  // Nothing new: neighbours and subscribers are not disturbed.
  if (nouvelles.empty()) return;
  try
  {
    // The routes added all go through AIntermediaire, which the map leaves out: it is
    // the one the table had before them.
    const TCarteIntermediaires carte = CarteIntermediaires(AIntermediaire, nouvelles);
    const TypeInfoEtapeItineraire etape = CreerEtapeItineraireInterlocuteur(this);
    for (const auto& e : carte)
    {
      TypeInfoInterlocuteursConnectes filtrees = Filtrer(nouvelles, e);
      if (filtrees.empty()) continue;
      for (auto& f : filtrees) f.InfoItineraire.push_back(etape);
      // A joined endpoint is called directly and passes the routes on in its turn. A channel gets
      // one more step in the itinerary and a serialised declaration.
      if (auto* pair = dynamic_cast<IInterlocuteur*>(e.Intermediaire.get()))
        pair->AjouterConnectes(filtrees, this, false);
      else
      {
        const TypeInfoEtapeItineraire canal = CreerEtapeItineraireIntermediaire(e.Intermediaire.get());
        for (auto& f : filtrees) f.InfoItineraire.push_back(canal);
        Declarer(e.Intermediaire.get(), filtrees, AUT_DECLARATION);
      }
    }
  }
  catch (...)
  {
    // Additions that could not be passed on are taken back.
    RetirerConnectes(nouvelles, AIntermediaire);
    throw;
  }
  NotifierChangements();
}

void TInterlocuteur::RetirerConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire)
{
  TRef<TInterlocuteur> garde(this);
  TypeInfoInterlocuteursConnectes retirees;
  std::vector<TGUID> aEffacer;
  std::unordered_set<TGUID, THachageGUID> vus;
  // Only collects. The routes stay in the table until the map of the intermediaries has been drawn
  // from it, and the set of seen identifiers stops a route from being taken twice when it is both
  // closed and listed.
  auto retirer = [&](TTableRoutage::iterator AIt) {
    if (!vus.insert(AIt->first).second) return;
    retirees.push_back({AIt->first, TRef<IInterlocuteur>(CibleDe(AIt->second)), AIt->second.IdIsolation, {}, false});
    aEffacer.push_back(AIt->first);
  };
  // Routes to endpoints of this process that closed since the last withdrawal.
  std::vector<IInterlocuteur*> fermees;
  fermees.swap(FCiblesFermees);
  for (IInterlocuteur* f : fermees)
    if (auto p = FRoutesParPair.find(f); p != FRoutesParPair.end())
      for (const TGUID& id : p->second)
      {
        auto it = FRoutage.find(id);
        // The target is asked again, since it may have been reopened after it was noted as closed.
        if (it != FRoutage.end() && !it->second.Cible->EstRoutable()) retirer(it);
      }
  for (const auto& info : AInfos)
  {
    auto it = FRoutage.find(info.Identifiant);
    // With an intermediary given, only the routes going through it can be withdrawn; those held
    // through another one are left alone. Unknown identifiers are skipped.
    if (it == FRoutage.end() || (AIntermediaire && it->second.Intermediaire.get() != AIntermediaire)) continue;
    retirer(it);
  }
  if (retirees.empty()) return;
  // Taken before the routes go: an intermediary whose last route goes is still told.
  const TCarteIntermediaires carte = CarteIntermediaires(AIntermediaire, retirees);
  // Looked up again by identifier, since an iterator collected earlier might no longer be valid.
  for (const TGUID& id : aEffacer) EffacerRoute(FRoutage.find(id));
  for (const auto& e : carte)
  {
    const TypeInfoInterlocuteursConnectes filtrees = Filtrer(retirees, e);
    if (filtrees.empty()) continue;
    // Endpoints are told in each case. Channels are told only when the withdrawal came from an
    // intermediary: a null one is the closing of this endpoint, and nothing is sent then.
    if (auto* pair = dynamic_cast<IInterlocuteur*>(e.Intermediaire.get()))
      pair->RetirerConnectes(filtrees, this);
    else if (AIntermediaire)
    {
      try
      {
        Declarer(e.Intermediaire.get(), filtrees, AUT_RETRAIT);
      }
      catch (const std::exception& ex)
      {
        // The channel may be closing; its far side withdraws by itself then.
        SignalerErreur(ex.what());
      }
    }
  }
  // An image lives by the route to its original: when that goes, the image closes. For a real
  // endpoint the original is itself, and a withdrawal coming through an intermediary cannot touch
  // its own route.
  if (EstRoutable() && FRoutage.find(FIdInterlocuteurOrig) == FRoutage.end()) SetRoutable(false);
  PurgerBlocages();
  NotifierChangements();
}

void TInterlocuteur::AjouterRoute(const TGUID& AId, TRoute ARoute)
{
  auto [it, nouvelle] = FRoutage.emplace(AId, std::move(ARoute));
  // An identifier already present keeps its route, and nothing is counted a second time.
  if (!nouvelle) return;
  FIndexRoutage.Poser(AId, SautDe(it->second));
  CompterRoute(it->second, AId, +1);
}

TInterlocuteur::TSaut TInterlocuteur::SautDe(const TRoute& ARoute)
{
  TSaut s;
  // The hop holds plain pointers. They are good for as long as the route is in the table, because
  // the route holds the intermediary, and EffacerRoute takes the hop out before the route.
  s.Intermediaire = ARoute.Intermediaire.get();
  if (!s.Intermediaire)
    s.Genre = TSaut::TGenre::Ici;
  else if (ARoute.PairReel)
  {
    s.Genre = TSaut::TGenre::Reel;
    s.Local.Reel = ARoute.PairReel;
  }
  else if (ARoute.Pair)
  {
    s.Genre = TSaut::TGenre::Pair;
    s.Local.Pair = ARoute.Pair;
  }
  else
    s.Genre = TSaut::TGenre::Intermediaire;
  return s;
}

TInterlocuteur::TTableRoutage::iterator TInterlocuteur::EffacerRoute(TTableRoutage::iterator AIt)
{
  // A caller whose route goes waits for no answer any more.
  AbandonnerReponsesDifferees(&AIt->first);
  // The counters need the route's content, so they are undone before the erase. The index goes
  // first as well: releasing the route may bring a message back here, which must not find the old
  // hop.
  CompterRoute(AIt->second, AIt->first, -1);
  FIndexRoutage.Retirer(AIt->first);
  auto suivant = FRoutage.erase(AIt);
  // With the last route the endpoint is closed, and those that route to it have to know.
  if (FRoutage.empty()) SignalerFermetureAuxRouteurs();
  return suivant;
}

void TInterlocuteur::ViderRoutes()
{
  // The table goes whole: the indexes are emptied, not undone route by route; the
  // connected lists record what left for the next notification.
  for (const auto& [cible, ids] : FRoutesParPair)
    if (auto* t = dynamic_cast<TInterlocuteur*>(cible)) t->FRouteursVersMoi.erase(this);
  // try_emplace keeps an earlier record, so what is compared at the next notification is the state
  // before the first change, not the latest one.
  for (const TRef<IInterlocuteur>& p : FInterlocuteursConnectes)
    if (FChangementsPairs.try_emplace(p.get(), TAvantPair{p, true}).second) FOrdreChangementsPairs.push_back(p.get());
  for (const TGUID& id : FIdentifiantsImage)
    if (FChangementsImages.try_emplace(id, true).second) FOrdreChangementsImages.push_back(id);
  // A table already empty was announced when it emptied; the destructor's call after a closing
  // does not announce it again.
  const bool avait = !FRoutage.empty();
  AbandonnerReponsesDifferees(nullptr);
  // The index first: what a route's end releases may route a message back in here, and
  // finds no route then rather than one being destroyed.
  FIndexRoutage.Vider();
  FRoutage.clear();
  FRoutesParIntermediaire.clear();
  FRoutesParPair.clear();
  FEtatsIntermediaires.clear();
  FIntermediairesNonRestreints.clear();
  FIntermediairesParIsolation.clear();
  FRoutesParIsolation.clear();
  FInterlocuteursConnectes.clear();
  FIdentifiantsImage.clear();
  FPlacesPairs.clear();
  FPlacesImages.clear();
  if (avait) SignalerFermetureAuxRouteurs();
}

void TInterlocuteur::SignalerFermetureAuxRouteurs()
{
  // The routers only take note. Their routes to this endpoint go at their next RetirerConnectes,
  // which reads the list.
  for (const auto& [routeur, n] : FRouteursVersMoi) routeur->FCiblesFermees.push_back(this);
}

// Counts a route in (+1) or out (-1) in all the secondary indexes. Both directions must stay
// mirror images: an entry missed on the way out would leave an intermediary or a peer connected
// with no route behind it.
void TInterlocuteur::CompterRoute(const TRoute& ARoute, const TGUID& AId, int ASens)
{
  if (FIsolation)
  {
    if (ASens > 0)
      FRoutesParIsolation[ARoute.IdIsolation].insert(AId);
    else if (auto g = FRoutesParIsolation.find(ARoute.IdIsolation);
             g != FRoutesParIsolation.end() && g->second.erase(AId) && g->second.empty())
      FRoutesParIsolation.erase(g);
  }
  // Through an intermediary: its routes and the isolations they carry.
  if (IIntermediaire* i = ARoute.Intermediaire.get())
  {
    // Without isolation on this endpoint every route counts as unrestricted, so its neighbours see
    // everything.
    const bool nonRestreinte = !FIsolation || ARoute.IdIsolation.EstNul();
    if (ASens > 0)
    {
      FRoutesParIntermediaire[i].insert(AId);
      TEtatIntermediaire& e = FEtatsIntermediaires[i];
      // The state holds the intermediary, which keeps the plain pointers used as keys valid while
      // any route goes through it.
      if (!e.Intermediaire) e.Intermediaire = ARoute.Intermediaire;
      if (nonRestreinte)
      {
        // Only the first such route enters the intermediary in the set, and only the last one to
        // go takes it out. With two routes the counter goes 1, 2, then 1, 0, and the set changes
        // at the first and last step.
        if (e.NonRestreintes++ == 0) FIntermediairesNonRestreints.insert(i);
      }
      else if (e.Isolations[ARoute.IdIsolation]++ == 0)
        FIntermediairesParIsolation[ARoute.IdIsolation].insert(i);
    }
    else
    {
      auto ids = FRoutesParIntermediaire.find(i);
      if (ids != FRoutesParIntermediaire.end() && ids->second.erase(AId) && ids->second.empty())
        FRoutesParIntermediaire.erase(ids);
      auto e = FEtatsIntermediaires.find(i);
      if (e != FEtatsIntermediaires.end())
      {
        if (nonRestreinte)
        {
          if (e->second.NonRestreintes > 0 && --e->second.NonRestreintes == 0) FIntermediairesNonRestreints.erase(i);
        }
        else if (auto g = e->second.Isolations.find(ARoute.IdIsolation); g != e->second.Isolations.end() && --g->second == 0)
        {
          e->second.Isolations.erase(g);
          auto parIsolation = FIntermediairesParIsolation.find(ARoute.IdIsolation);
          if (parIsolation != FIntermediairesParIsolation.end() && parIsolation->second.erase(i) &&
              parIsolation->second.empty())
            FIntermediairesParIsolation.erase(parIsolation);
        }
        // No counter is left, so the state goes. ARoute still holds the intermediary at this
        // point.
        if (e->second.NonRestreintes == 0 && e->second.Isolations.empty()) FEtatsIntermediaires.erase(e);
      }
    }
  }
  // To an endpoint: it is connected while a route leads to it; one of this process
  // knows who routes to it, to say when it closes.
  IInterlocuteur* cible = ARoute.Cible.get();
  if (!cible)
  {
    // Another identifier that leads to this endpoint is recorded in the image list; the endpoint's
    // own is not.
    if (AId != FIdentifiant) ChangerPresenceImage(AId, ASens > 0);
    return;
  }
  auto* t = dynamic_cast<TInterlocuteur*>(cible);
  if (ASens > 0)
  {
    FRoutesParPair[cible].insert(AId);
    if (t)
    {
      // A counter and not a flag, since several identifiers can lead to the same target. The
      // target forgets this router when the last of them goes.
      ++t->FRouteursVersMoi[this];
      // Already closed: the next withdrawal takes it away, as for one that closes later.
      if (!t->EstRoutable()) FCiblesFermees.push_back(cible);
    }
  }
  else
  {
    auto ids = FRoutesParPair.find(cible);
    if (ids != FRoutesParPair.end() && ids->second.erase(AId) && ids->second.empty()) FRoutesParPair.erase(ids);
    if (t)
      if (auto r = t->FRouteursVersMoi.find(this); r != t->FRouteursVersMoi.end() && --r->second == 0)
        t->FRouteursVersMoi.erase(r);
  }
  if (cible == static_cast<IInterlocuteur*>(this)) return;
  auto place = FPlacesPairs.find(cible);
  if (ASens > 0)
  {
    // The pair holds the target's position in the connected list and the number of routes leading
    // to it. A second route raises the number without listing the target again.
    if (place != FPlacesPairs.end())
      ++place->second.second;
    else
    {
      ChangerPresencePair(cible, true);
      FPlacesPairs.emplace(cible, std::make_pair(FInterlocuteursConnectes.size(), std::size_t{1}));
      FInterlocuteursConnectes.push_back(ARoute.Cible);
    }
  }
  else if (place != FPlacesPairs.end() && --place->second.second == 0)
  {
    // Recorded while ARoute still holds the target; the record then holds it until the subscribers
    // have been told.
    ChangerPresencePair(cible, false);
    const std::size_t k = place->second.first;
    FPlacesPairs.erase(place);
    // The last entry fills the gap, so nothing is shifted, and its recorded position follows.
    // Removing A from A, B, C leaves C, B, with C now at 0.
    if (k + 1 != FInterlocuteursConnectes.size())
    {
      FInterlocuteursConnectes[k] = std::move(FInterlocuteursConnectes.back());
      FPlacesPairs[FInterlocuteursConnectes[k].get()].first = k;
    }
    FInterlocuteursConnectes.pop_back();
  }
}

void TInterlocuteur::ChangerPresencePair(IInterlocuteur* APair, bool APresent)
{
  // Recorded at its first change since the last notification, with what it was then.
  if (FChangementsPairs.try_emplace(APair, TAvantPair{TRef<IInterlocuteur>(APair), !APresent}).second)
    FOrdreChangementsPairs.push_back(APair);
}

void TInterlocuteur::ChangerPresenceImage(const TGUID& AId, bool APresent)
{
  auto place = FPlacesImages.find(AId);
  // Already in the wanted state: no change is recorded and the list gets no duplicate.
  if (APresent == (place != FPlacesImages.end())) return;
  if (FChangementsImages.try_emplace(AId, !APresent).second) FOrdreChangementsImages.push_back(AId);
  if (APresent)
  {
    FPlacesImages.emplace(AId, FIdentifiantsImage.size());
    FIdentifiantsImage.push_back(AId);
    return;
  }
  const std::size_t k = place->second;
  FPlacesImages.erase(place);
  if (k + 1 != FIdentifiantsImage.size())
  {
    // The gap is filled by the last identifier, as in the connected list, and its position is
    // corrected.
    FIdentifiantsImage[k] = FIdentifiantsImage.back();
    FPlacesImages[FIdentifiantsImage[k]] = k;
  }
  FIdentifiantsImage.pop_back();
}

TypeInfoItineraire TInterlocuteur::GetItineraire(const TGUID& AIdCible)
{
  auto it = FRoutage.find(AIdCible);
  if (it == FRoutage.end()) return {};
  for (auto& etape : it->second.InfoItineraire)
    if (etape.EstInterlocuteur && !etape.Interlocuteur)
    {
      // A step received from a channel has only an identifier. It is looked up on demand and the
      // result stays in the route; a step whose endpoint is not known here remains without one.
      auto r = FRoutage.find(etape.IDInterlocuteur);
      if (r != FRoutage.end() && r->second.Cible) etape.Interlocuteur = r->second.Cible;
    }
  return it->second.InfoItineraire;
}

void TInterlocuteur::NotifierChangements()
{
  TRef<TInterlocuteur> garde(this);
  // Taken whole first: what the subscribers change goes to the next notification.
  std::vector<IInterlocuteur*> ordrePairs;
  std::unordered_map<IInterlocuteur*, TAvantPair> pairs;
  std::vector<TGUID> ordreImages;
  std::unordered_map<TGUID, bool, THachageGUID> images;
  ordrePairs.swap(FOrdreChangementsPairs);
  pairs.swap(FChangementsPairs);
  ordreImages.swap(FOrdreChangementsImages);
  images.swap(FChangementsImages);
  std::vector<TRef<IInterlocuteur>> partis, venus;
  for (IInterlocuteur* p : ordrePairs)
  {
    const TAvantPair& avant = pairs.at(p);
    // The state before is compared with the state now, so only the net change is told. A peer
    // withdrawn and added again in between gives neither a departure nor an arrival.
    const bool present = FPlacesPairs.count(p) != 0;
    if (avant.Present && !present) partis.push_back(avant.Pair);
    else if (!avant.Present && present) venus.push_back(avant.Pair);
  }
  std::vector<TGUID> idsPartis, idsVenus;
  for (const TGUID& id : ordreImages)
  {
    const bool avant = images.at(id), present = FPlacesImages.count(id) != 0;
    if (avant && !present) idsPartis.push_back(id);
    else if (!avant && present) idsVenus.push_back(id);
  }
  // Departures are told before arrivals. For a peer, it is the peer's own subscribers that hear
  // this endpoint leave or come; changes of identifiers go to this endpoint's subscribers.
  for (const auto& i : partis) i->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurDeconnexion(this); });
  for (const auto& i : venus) i->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurConnexion(this); });
  for (const auto& id : idsPartis) FAbonnes.PourChacun([&](IAbonneInterlocuteur& A) { A.SurSuppressionIdentifiantImage(id); });
  for (const auto& id : idsVenus) FAbonnes.PourChacun([&](IAbonneInterlocuteur& A) { A.SurAjoutIdentifiantImage(id); });
}

// ---------------------------------------------------------------------------
// Declarations received

void TInterlocuteur::RecevoirDeclaration(IIntermediaire* AIntermediaireSource, std::span<const std::uint8_t> ADonnees)
{
  const TypeInfoInterlocuteursConnectesPortableEtDeclarant d = LireInfoConnectesPortable(ADonnees);
  if (!EstRoutable()) return;
  const TGUID& declarant = d.IdInterlocuteurDeclarant;
  std::vector<TRef<TInterlocuteur>> images;
  TypeInfoInterlocuteursConnectes infos;
  TypeInfoInterlocuteursConnectes retour;
  for (const auto& e : d.InfoConnectes)
  {
    TGUID isolation = e.IdIsolation;
    // On an isolating endpoint, a route declared without isolation is put in the isolation of its
    // declarant, so that other programs on their own channels do not see it.
    if (FIsolation && isolation.EstNul()) isolation = declarant;
    TRef<IInterlocuteur> local;
    // The entry is an image of this very endpoint on the other side. It leads back here and needs
    // no image of its own.
    if (e.IdInterlocuteurOrig == FIdInterlocuteurOrig)
      local = static_cast<IInterlocuteur*>(this);
    else
    {
      // The target is looked for under its own identifier, then under its original's, and last
      // among the images made for earlier entries of this declaration, which are not in the table
      // yet.
      auto it = FRoutage.find(e.IdCible);
      if (it == FRoutage.end()) it = FRoutage.find(e.IdInterlocuteurOrig);
      if (it != FRoutage.end())
        local = CibleDe(it->second);
      else
        for (const auto& im : images)
          if (im->GetIdInterlocuteurOrig() == e.IdInterlocuteurOrig) local = static_cast<IInterlocuteur*>(im.get());
    }
    if (!local)
    {
      // The far side sends back something this endpoint had declared and no longer has. Making an
      // image would revive it; a withdrawal is returned instead.
      if (e.IdInterlocuteurDeclarant == FIdentifiant)
      {
        retour.push_back({e.IdInterlocuteurOrig, nullptr, TGUID{}, {}, false});
        continue;
      }
      TRef<IDOMDocument> document;
      if (!e.InfoProtection.empty())
        document = ChargerDocumentDom(std::string_view(reinterpret_cast<const char*>(e.InfoProtection.data()), e.InfoProtection.size()));
      // The image shares this endpoint's connector and filter and stands for the original
      // identifier; the true marks it as an image.
      auto image = NouveauRef<TInterlocuteur>(e.Fonctions, FConnecteur.get(), document.get(), false, isolation, FClasseFiltre, true,
                                              e.IdInterlocuteurOrig, declarant);
      images.push_back(image);
      local = static_cast<IInterlocuteur*>(image.get());
    }
    // Two identifiers lead to the same target, the declared one and its original's. When they are
    // equal, the second finds the route in place. The original's itinerary is only provisional
    // until a declaration brings its real path.
    infos.push_back({e.Identifiant, local, isolation, e.InfoItineraire, e.InfoItineraire.empty()});
    infos.push_back({e.IdInterlocuteurOrig, local, isolation, {}, true});
  }
  try
  {
    if (!retour.empty())
    {
      TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
      r.IdInterlocuteurDeclarant = FIdentifiant;
      for (const auto& i : retour)
      {
        TypeInfoInterlocuteurConnectePortable p;
        // Identifiers are enough: RecevoirRetrait looks at nothing else in an entry.
        p.Identifiant = p.IdCible = i.Identifiant;
        r.InfoConnectes.push_back(p);
      }
      AIntermediaireSource->Transmettre(this, FIdentifiant, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RETRAIT,
                                        EcrireInfoConnectesPortable(r));
    }
    if (!infos.empty())
    {
      // Read before anything is added. It is true while no route goes through this intermediary
      // yet, and lets AjouterConnectes probe an older channel that claims the same endpoints.
      const bool premiere = FRoutesParIntermediaire.count(AIntermediaireSource) == 0;
      const TypeInfoEtapeItineraire etape = CreerEtapeItineraireIntermediaire(AIntermediaireSource);
      for (auto& i : infos) i.InfoItineraire.push_back(etape);
      AjouterConnectes(infos, AIntermediaireSource, premiere);
    }
    for (const auto& image : images)
    {
      if (!image->EstRoutable()) continue;
      auto it = FRoutage.find(image->GetIdInterlocuteurOrig());
      // The image is joined only if the table really leads to it. If another route to the same
      // original was kept, the image is surplus and is closed.
      if (it != FRoutage.end() && it->second.Cible.get() == static_cast<IInterlocuteur*>(image.get()))
        ConnecterInterlocuteurs(image.get(), this);
      else
        image->SetRoutable(false);
    }
  }
  catch (const std::exception& ex)
  {
    // The declaration is taken back whole; the channel stays.
    for (const auto& image : images) image->SetRoutable(false);
    RetirerConnectes(infos, AIntermediaireSource);
    SignalerErreur(ex.what());
  }
}

void TInterlocuteur::RecevoirRetrait(IIntermediaire* AIntermediaireSource, std::span<const std::uint8_t> ADonnees)
{
  const TypeInfoInterlocuteursConnectesPortableEtDeclarant d = LireInfoConnectesPortable(ADonnees);
  // The declarant's route may have just gone on this side while its withdrawal was on
  // the way: a crossing, journalled; the channel and its other routes stay.
  if (FRoutage.find(d.IdInterlocuteurDeclarant) == FRoutage.end())
    SignalerErreur(Format(LoadResString(Interlocuteur_RS_RetraitSansDeclarant_S), {d.IdInterlocuteurDeclarant.ToString()}));
  TypeInfoInterlocuteursConnectes infos;
  for (const auto& e : d.InfoConnectes)
  {
    auto it = FRoutage.find(e.Identifiant);
    // Target and isolation come from this side's table, not from the message. Unknown identifiers
    // are passed over, as they may have been withdrawn already.
    if (it != FRoutage.end()) infos.push_back({e.Identifiant, TRef<IInterlocuteur>(CibleDe(it->second)), it->second.IdIsolation, {}, false});
  }
  // Only the routes through the channel the withdrawal came by: a channel cannot take
  // away what another one carries, nor this endpoint's own route.
  if (!infos.empty()) RetirerConnectes(infos, AIntermediaireSource);
}

void TInterlocuteur::RecevoirControle(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                                      std::int32_t AAutorisations)
{
  // A probe asks whether a target still exists. If its route ends here, it does, and silence is
  // the answer; if it lies further on, the probe follows the route.
  auto it = FRoutage.find(AIdCible);
  if (it != FRoutage.end())
  {
    if (!it->second.Intermediaire) return;
    // Sent back where it came from, a probe would go to and fro between two stale routes.
    if (it->second.Intermediaire.get() != AIntermediaireSource)
    {
      TRef<IIntermediaire> suivant = it->second.Intermediaire;
      // The original source is kept, so each hop handles the probe as the first one did.
      suivant->Transmettre(this, AIdSource, AIdCible, 0, AAutorisations, TBytes{});
      return;
    }
  }
  // The target is unknown here, or known only through the side that asks. Suppose X moved to a new
  // channel and the old one is probed: this withdrawal makes the asker drop its stale route to X,
  // and a later declaration of X can then be accepted.
  TypeInfoInterlocuteursConnectesPortableEtDeclarant r;
  r.IdInterlocuteurDeclarant = FIdentifiant;
  TypeInfoInterlocuteurConnectePortable p;
  p.Identifiant = p.IdCible = AIdCible;
  r.InfoConnectes.push_back(p);
  AIntermediaireSource->Transmettre(this, FIdentifiant, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_RETRAIT, EcrireInfoConnectesPortable(r));
}
