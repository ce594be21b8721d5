/*
 * Keeps counted watches on peers and tells subscribers when a peer reports an identifier gone.
 * Starting a watch records the source and the peer, and the watcher subscribes to the peer on the
 * first watch and leaves it on the last. A removal reported by the peer then goes through the
 * shared multiple invoker to the subscribers. The client side filters by source, while the server
 * side passes on each removal. Both watchers borrow the invoker and the trace, so they must be
 * destroyed before them.
 */
#include "framework/security/GestionDeconnexions.h"

#include <algorithm>

#include "framework/core/Format.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/TraceSimple.h"

KV_SERVICE_IMPL(IAbonneDeconnexions)
KV_SERVICE_IMPL(ICallbackRaisonDeconnexion)

KV_CLASSE_IMPL_CREABLE(EExceptionDeconnexionClient, &KvCreerException<EExceptionDeconnexionClient>)
KV_DECLARER_META_INFO(EExceptionDeconnexionClient)
KV_CLASSE_IMPL(TGestionDeconnexions)
KV_CLASSE_IMPL(TGestionDeconnexions::TAbonneInterlocuteurs)
KV_CLASSE_IMPL(TCallbackRaisonDeconnexion)

EExceptionDeconnexionClient::EExceptionDeconnexionClient(TypeModeDeconnexionApplicatif AModeDeconnexion)
    : EExceptionSerialisable(std::string()), FModeDeconnexion(AModeDeconnexion)
{
}

// The base part comes first, then the reason as a single byte; Deserialiser must read in the same
// order.
void EExceptionDeconnexionClient::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteByte(FModeDeconnexion);
}

void EExceptionDeconnexionClient::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EExceptionSerialisable::Deserialiser(AFormateur, AFormat);
  FModeDeconnexion = static_cast<TypeModeDeconnexionApplicatif>(AFormateur->ReadByte());
}

void EExceptionDeconnexionClient::DeclarerMetaInfo()
{
  TObjetSerialisable::DeclarerMetaInfoClasse(ClasseStatique());
}

// ---------------------------------------------------------------------------

TGestionDeconnexions::TAbonneInterlocuteurs::TAbonneInterlocuteurs(IInvocateurMultiple* AInvocateur, TTraceSimple* ATrace)
    : TObjetInterfacable(false), FInvocateur(AInvocateur), FTrace(ATrace)
{
}

// Peers were given this object's bare address, so it must leave each one still watched before it
// disappears.
TGestionDeconnexions::TAbonneInterlocuteurs::~TAbonneInterlocuteurs()
{
  for (auto& [id, s] : FSurveillances) s.Interlocuteur->GetAbonnes().Desabonner(this);
}

// Watches are counted per source and in total for each peer. If S watches P twice and T once, the
// counts are 2 and 1 and the total is 3, with a single subscription. Each start therefore needs
// its own stop.
void TGestionDeconnexions::TAbonneInterlocuteurs::DemarrerSurveillance(const TGUID& AIdSource, IInterlocuteur* AInterlocuteur,
                                                                       const std::string& ARaison)
{
  const TGUID id = AInterlocuteur->GetIdentifiant();
  TTraceSimple::FormatterEtTracer(
      FTrace, "TGestionDeconnexions.TAbonneInterlocuteurs.DemarrerSurveillance (de \"%s\" sur l'interlocuteur \"%s\") %s",
      {AIdSource.ToString(), id.ToString(), ARaison});
  // The set holds a peer once, however many watches the source has there; the numbers are kept in
  // FSurveillances.
  FSurveillesParSource[AIdSource].insert(id);
  auto it = FSurveillances.find(id);
  if (it != FSurveillances.end())
  {
    // A source new to this peer is created with a count of zero, which the increment makes one.
    ++it->second.IdsInterlocuteursSource[AIdSource];
    ++it->second.NombreSurveillances;
    return;
  }
  // The entry holds a counted reference, so the peer stays alive as long as it is watched.
  FSurveillances.emplace(id, TypeInfosSurveillance{TRef<IInterlocuteur>(AInterlocuteur), {{AIdSource, 1}}, 1});
  AInterlocuteur->GetAbonnes().Abonner(this);
}

// A stop for an unknown peer or source does nothing, so it cannot use up another source's watch.
// With S at 2 and T at 1, two stops by S remove S and leave a total of 1; the stop by T brings it
// to 0 and ends the subscription.
void TGestionDeconnexions::TAbonneInterlocuteurs::ArreterSurveillance(const TGUID& AIdSource, const TGUID& AIdInterlocuteur,
                                                                      const std::string& ARaison)
{
  TTraceSimple::FormatterEtTracer(
      FTrace, "TGestionDeconnexions.TAbonneInterlocuteurs.ArreterSurveillance (de \"%s\" sur l'interlocuteur \"%s\") %s",
      {AIdSource.ToString(), AIdInterlocuteur.ToString(), ARaison});
  auto it = FSurveillances.find(AIdInterlocuteur);
  if (it == FSurveillances.end()) return;
  auto& sources = it->second.IdsInterlocuteursSource;
  auto p = sources.find(AIdSource);
  if (p == sources.end()) return;
  if (--p->second == 0)
  {
    sources.erase(p);
    // The index by source must follow the counts, or a later removal would still look up peers
    // this source no longer watches.
    if (auto s = FSurveillesParSource.find(AIdSource); s != FSurveillesParSource.end())
    {
      s->second.erase(AIdInterlocuteur);
      if (s->second.empty()) FSurveillesParSource.erase(s);
    }
  }
  if (--it->second.NombreSurveillances == 0)
  {
    // Erasing the entry releases its reference, so a copy keeps the peer alive for the
    // unsubscription that follows.
    TRef<IInterlocuteur> interlocuteur = it->second.Interlocuteur;
    FSurveillances.erase(it);
    interlocuteur->GetAbonnes().Desabonner(this);
  }
}

// Notifies once for each peer on which the vanished identifier is a source, whichever peer
// reported it, and not at all if it has no watch. No watch is removed here: subscribers have to
// stop their own.
void TGestionDeconnexions::TAbonneInterlocuteurClient::SurSuppressionIdentifiantImage(const TGUID& AIdentifiant)
{
  // Collected first: the subscribers stop their watches while they hear.
  std::vector<TRef<IInterlocuteur>> concernes;
  if (auto s = FSurveillesParSource.find(AIdentifiant); s != FSurveillesParSource.end())
    for (const TGUID& id : s->second)
      if (auto it = FSurveillances.find(id); it != FSurveillances.end()) concernes.push_back(it->second.Interlocuteur);
  TRef<IAbonneDeconnexions> abonnes = Supports<IAbonneDeconnexions>(FInvocateur->GetDeclencheur());
  for (const auto& i : concernes) abonnes->SurSuppressionIdentifiantImageClient(AIdentifiant, i);
}

// Server watches are held under the null GUID, so there is no source to match: they only keep the
// subscription, and each identifier reported is passed on.
void TGestionDeconnexions::TAbonneInterlocuteurServeur::SurSuppressionIdentifiantImage(const TGUID& AIdentifiant)
{
  Supports<IAbonneDeconnexions>(FInvocateur->GetDeclencheur())->SurSuppressionIdentifiantImageServeur(AIdentifiant);
}

// ---------------------------------------------------------------------------

TGestionDeconnexions::TGestionDeconnexions(const std::string& AFichierTraces)
    : TObjetInterfacable(true), FInvocateur(CreerInvocateurMultiple(TypeInfo<IAbonneDeconnexions>(), geiAbandonner))
{
  if (!AFichierTraces.empty()) FTrace = std::make_unique<TTraceSimple>("DebugDeconnexions", AFichierTraces, true, 1, false);
  // The watchers receive bare pointers, so the invoker and the trace have to exist before them.
  FClient.reset(Nouveau<TAbonneInterlocuteurClient>(FInvocateur.get(), FTrace.get()));
  FServeur.reset(Nouveau<TAbonneInterlocuteurServeur>(FInvocateur.get(), FTrace.get()));
}

TGestionDeconnexions::~TGestionDeconnexions()
{
  // The watchers go first because they notify through the invoker, which is emptied only
  // afterwards.
  Terminer();
  FInvocateur->Vider();
}

void TGestionDeconnexions::DemarrerSurveillanceClient(const TGUID& AIdSource, IInterlocuteur* AInterlocuteur,
                                                      const std::string& ARaison)
{
  // After Terminer the watcher is null and the request is ignored, as it is for a null peer.
  if (FClient && AInterlocuteur) FClient->DemarrerSurveillance(AIdSource, AInterlocuteur, ARaison);
}

void TGestionDeconnexions::ArreterSurveillanceClient(const TGUID& AIdSource, const TGUID& AIdInterlocuteur,
                                                     const std::string& ARaison)
{
  if (FClient) FClient->ArreterSurveillance(AIdSource, AIdInterlocuteur, ARaison);
}

void TGestionDeconnexions::DemarrerSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison)
{
  // The null GUID serves as the one source of all server watches, so starts on the same peer add
  // up under it.
  if (FServeur && AInterlocuteur) FServeur->DemarrerSurveillance(TGUID{}, AInterlocuteur, ARaison);
}

void TGestionDeconnexions::ArreterSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison)
{
  // The watch is found by the peer's identifier, which must still be the one it had at the start.
  if (FServeur && AInterlocuteur) FServeur->ArreterSurveillance(TGUID{}, AInterlocuteur->GetIdentifiant(), ARaison);
}

TRef<IInvocateurMultiple> TGestionDeconnexions::GetInvocateurAbonnes() { return TRef<IInvocateurMultiple>(FInvocateur.get()); }

// Destroying the watchers unsubscribes them from their peers. A second call finds them empty and
// does nothing, so the destructor can call it again.
void TGestionDeconnexions::Terminer()
{
  FClient.reset();
  FServeur.reset();
}
