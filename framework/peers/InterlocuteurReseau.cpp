/*
 * Ties a peer to a TCP connector by giving a connection one intermediary, kept in the peer's map
 * while open. An identifier announced by the connector leads to CreerIntermediaire, which declares
 * the peer's endpoints on the new link. Orders come in through the delegate to Recevoir, are
 * deciphered and passed to the peer; messages go out through Envoyer, which picks the cipher and
 * hands the bytes to the connector. FIdentConnexion is the shared state: zero means closed, and
 * Fermer undoes the subscriptions, routes and map entry, so a forced disconnection has to come
 * before it.
 */
#include "framework/peers/InterlocuteurReseau.h"

#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/I_Chiffreur.h"

KV_CLASSE_IMPL(TDelegueIntermediaireReseau)
KV_CLASSE_IMPL(TIntermediaireReseau)
KV_CLASSE_IMPL(TInterlocuteurReseau)

namespace
{
// Capacity in bytes up to which FClair keeps its memory between receptions: 16384 is kept, 16385
// is released.
constexpr std::size_t TAILLE_CLAIR_GARDE = 16384;

// Disconnection causes of a failed reception.
std::uint8_t CauseDeconnexion(const std::exception& E)
{
  if (dynamic_cast<const EExceptionMauvaisFormatInfoRoutage*>(&E)) return 1;
  if (dynamic_cast<const ERoutageImpossible*>(&E)) return 2;
  return 0;
}
}  // namespace

// ---------------------------------------------------------------------------

TDelegueIntermediaireReseau::TDelegueIntermediaireReseau(IReferenceIndirecte<TIntermediaireReseau>* AReference)
    : TObjetInterfacable(true), FReference(AReference)
{
}

// Takes an order when the intermediary is still reachable and the identifier is its own; otherwise
// ATraite is left as it was.
void TDelegueIntermediaireReseau::TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource,
                                                     const TGUID& AIdCible, std::int32_t AIdEchange,
                                                     std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees,
                                                     bool& ATraite)
{
  TIntermediaireReseau* i = FReference->Get();
  if (!i || AIdentConnexion != i->FIdentConnexion) return;
  // Set before the reception, so an order whose handling fails still counts as taken.
  ATraite = true;
  // Recevoir may end in Fermer, which drops the peer's reference; this one keeps the object until
  // the call is over.
  TRef<TIntermediaireReseau> garde(i);
  i->Recevoir(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
}

// Answers by setting the flag to true and never to false, so several delegates can share one
// variable that the caller starts at false.
void TDelegueIntermediaireReseau::TesterIdentAttribue(std::int32_t AIdentConnexion, bool& AAttribue)
{
  TIntermediaireReseau* i = FReference->Get();
  if (i && i->Ouvert() && i->FIdentConnexion == AIdentConnexion) AAttribue = true;
}

// ---------------------------------------------------------------------------

TIntermediaireReseau::TIntermediaireReseau(IInterlocuteur* AInterlocuteur, IConnecteurReseau* AConnecteur,
                                           std::int32_t AIdentConnexion, std::string ANomCanal)
    : TObjetInterfacable(true),
      FInterlocuteur(AInterlocuteur),
      FConnecteur(AConnecteur),
      FIdentConnexion(AIdentConnexion),
      FNomCanal(std::move(ANomCanal)),
      FChiffreurDefaut(ChiffreurCanalParDefaut())
{
  // The delegate holds the indirect reference instead of the intermediary. Fermer sets it to null,
  // after which a late order finds nobody.
  FReference = NouveauRef<TReferenceIndirecte<TIntermediaireReseau>>(this);
  FDelegue = NouveauRef<TDelegueIntermediaireReseau>(FReference.get());
  auto& gestionnaire = FConnecteur->GetGestionnaireInvocateursMultiples();
  FAbonnementDelegue = AbonnerIntermediaireReseau(gestionnaire, FIdentConnexion, TRef<IIntermediaireReseau>(FDelegue.get()));
  // Subscribed for its connection: a server's other connections closing never call it.
  FAbonnementDeconnexion = gestionnaire.GetInvocateur<TEvenementDeconnexionServeur>().AbonnerPourCle(
      FIdentConnexion, [this](const std::string& ANomCanal) {
        // The key already selects the identifier; the channel name must match as well before the
        // intermediary closes.
        if (ANomCanal == FNomCanal)
        {
          TRef<TIntermediaireReseau> garde(this);
          Fermer();
        }
      });
}

TIntermediaireReseau::~TIntermediaireReseau()
{
  if (Ouvert())
  {
    try
    {
      // Goes before Fermer, which zeroes the identifier and releases the connector needed here. If
      // the disconnection already closed the intermediary, the Fermer below returns at once.
      FConnecteur->DeconnexionDeForce(FIdentConnexion, "4", {});
    }
    catch (...)
    {
      // Closing goes on: the intermediary leaves whatever the endpoint said.
      JournaliserExceptionCourante("TIntermediaireReseau.Destroy");
    }
    Fermer();
  }
}

void TIntermediaireReseau::Fermer()
{
  if (FIdentConnexion == 0) return;
  // Zeroed first: a call coming back in during the steps below returns at the test above, and
  // Ouvert() is already false for whoever is notified.
  FIdentConnexion = 0;
  auto& gestionnaire = FConnecteur->GetGestionnaireInvocateursMultiples();
  DesabonnerIntermediaireReseau(gestionnaire, FAbonnementDelegue);
  FReference->Set(nullptr);
  gestionnaire.GetInvocateur<TEvenementDeconnexionServeur>().Desabonner(FAbonnementDeconnexion);
  // Released after both unsubscriptions, since the invoker manager was reached through it.
  FConnecteur = nullptr;
  TRef<TIntermediaireReseau> garde(this);
  // Moving the reference out breaks the cycle in which the peer's map holds the intermediary and
  // the intermediary holds the peer.
  TRef<IInterlocuteur> interlocuteur = std::move(FInterlocuteur);
  FInterlocuteur = nullptr;
  if (interlocuteur)
  {
    IIntermediaire* moi = this;
    try
    {
      // A TInterlocuteur withdraws by itself what it reaches through this intermediary. Another
      // implementation is given its own list of connected endpoints to withdraw. A peer that does
      // not route has nothing withdrawn.
      if (auto* reel = dynamic_cast<TInterlocuteur*>(interlocuteur.get()); reel && reel->EstRoutable())
        reel->RetirerConnectesPar(moi);
      else if (interlocuteur->EstRoutable())
        interlocuteur->RetirerConnectes(interlocuteur->GetInfosConnectes(nullptr, false), moi);
    }
    catch (...)
    {
      // The routes through this channel are gone whatever a subscriber made of it.
      JournaliserExceptionCourante("TIntermediaireReseau.Fermer");
    }
    // Erasing the map entry may drop the last outside reference; garde keeps the object until the
    // method returns.
    if (auto* reseau = dynamic_cast<TInterlocuteurReseau*>(interlocuteur.get())) reseau->OublierIntermediaire(this);
  }
}

// Until a key is set there is no channel cipher, and a message without FLAG_CLE_PAR_DEFAUT cannot
// be enciphered.
void TIntermediaireReseau::SetCleCanal(const TBytes& ACle) { FChiffreurCanal = ChiffreurCanal(ACle); }

void TIntermediaireReseau::Deconnecter()
{
  // Does not close the intermediary itself: Fermer follows from the disconnection event. Once
  // closed, FConnecteur is null and the call does nothing.
  if (FConnecteur) FConnecteur->DeconnexionDeForce(FIdentConnexion, "8", {});
}

// The result points either into the received message or into AChiffre, so both must outlive its
// use. Reuse needs the same cipher object and the same body object: a key changed since reception,
// or a copied body, is enciphered afresh.
std::span<const std::uint8_t> TIntermediaireReseau::Chiffrer(const TBytes& AOctets, std::int32_t AFlags,
                                                             const TMessageRecu* ARecu, TBytes& AChiffre)
{
  // Flags 0x110 select the default cipher, since 0x110 & 0x100 is not zero; flags 0x10 select the
  // channel's.
  IChiffreur* c = (AFlags & FLAG_CLE_PAR_DEFAUT) ? FChiffreurDefaut.get() : FChiffreurCanal.get();
  if (!c) throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  // Under the cipher that read it, a message routed on unchanged is the bytes it came in,
  // sent from where they lie.
  if (ARecu && ARecu->Chiffreur == c && ARecu->Corps == &AOctets) return ARecu->Chiffre;
  AChiffre = c->Chiffrer(AOctets);
  return AChiffre;
}

void TIntermediaireReseau::DechiffrerDans(std::span<const std::uint8_t> AOctets, std::int32_t AFlags, TBytes& AClair)
{
  IChiffreur* c = (AFlags & FLAG_CLE_PAR_DEFAUT) ? FChiffreurDefaut.get() : FChiffreurCanal.get();
  if (!c)
  {
    // A notification that arrives before the channel has a key is delivered with an empty body
    // instead of costing the connection.
    if (AFlags & FLAG_NOTIFICATION)
    {
      AClair.clear();
      return;
    }
    throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  }
  // A refusal becomes an exception, which Recevoir turns into a disconnection.
  if (!c->TenterDechiffrer(AOctets, AClair)) throw EExceptionChiffrement();
}

void TIntermediaireReseau::Recevoir(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                    std::int32_t AFlags, std::span<const std::uint8_t> ADonnees)
{
  TBytes propre;
  // A reference, not a copy: the shared buffer when it is free, the local one when an outer
  // reception is still using it.
  TBytes& clair = FClairPris ? propre : FClair;
  struct TPris
  {
    TIntermediaireReseau& I;
    bool Avant;
    ~TPris()
    {
      // Puts back the value found on entry. A nested reception found true, so it leaves true and
      // does not touch FClair; the outermost found false, so it frees the buffer. This writes to
      // the object after a possible Fermer, hence the reference held by the delegate.
      I.FClairPris = Avant;
      // A large body's memory is not kept.
      if (!Avant && I.FClair.capacity() > TAILLE_CLAIR_GARDE) TBytes().swap(I.FClair);
    }
  } pris{*this, FClairPris};
  // Set after pris has recorded the earlier value; the other way round the buffer would stay
  // marked as taken.
  FClairPris = true;
  try
  {
    DechiffrerDans(ADonnees, AFlags, clair);
    // Remembers which cipher opened the message, for Chiffrer to compare. It borrows clair and
    // ADonnees, so it is valid during this call.
    const TMessageRecu recu{&clair, (AFlags & FLAG_CLE_PAR_DEFAUT) ? FChiffreurDefaut.get() : FChiffreurCanal.get(), ADonnees};
    // Handling the message may close this intermediary, which empties FInterlocuteur; the local
    // reference keeps the peer until it returns.
    TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
    if (interlocuteur) interlocuteur->TransmettreRecu(this, AIdSource, AIdCible, AIdEchange, AFlags, recu);
  }
  catch (const std::exception& e)
  {
    // A failed reception never reaches the TCP layer: the connection goes instead.
    if (Ouvert())
    {
      try
      {
        // The cause travels as decimal text, for instance "2" for ERoutageImpossible, with the
        // exception's message beside it.
        FConnecteur->DeconnexionDeForce(FIdentConnexion, std::to_string(CauseDeconnexion(e)), e.what());
      }
      catch (...)
      {
        JournaliserExceptionCourante("TIntermediaireReseau.Recevoir");
      }
      // Reached even when the disconnection failed, so the routes through this connection are
      // withdrawn in both cases.
      Fermer();
    }
  }
}

void TIntermediaireReseau::Transmettre(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible,
                                       std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets)
{
  Envoyer(AOrigine, AIdSource, AIdCible, AIdEchange, AFlags, AOctets, nullptr);
}

void TIntermediaireReseau::TransmettreRecu(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible,
                                           std::int32_t AIdEchange, std::int32_t AFlags, const TMessageRecu& ARecu)
{
  // Passes the body by reference to the one inside ARecu, since Chiffrer compares addresses to
  // recognise an unchanged message.
  Envoyer(AOrigine, AIdSource, AIdCible, AIdEchange, AFlags, *ARecu.Corps, &ARecu);
}

void TIntermediaireReseau::Envoyer(IIntermediaire*, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                   std::int32_t AFlags, const TBytes& AOctets, const TMessageRecu* ARecu)
{
  // Throws unless the sender set FLAG_SANS_ERREUR_SI_FERME; tested both before the send and after
  // it.
  auto fermeSiExige = [&] {
    if ((AFlags & FLAG_SANS_ERREUR_SI_FERME) == 0) throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
  };
  if (!Ouvert())
  {
    fermeSiExige();
    return;
  }
  // With no channel cipher, a notification carrying either of the two key flags is dropped
  // silently: 0x200010 is dropped, 0x10 goes on.
  if (!FChiffreurCanal && (AFlags & FLAG_NOTIFICATION) && (AFlags & FLAGS_EXIGENT_CLE_CANAL)) return;
  // A looped message goes back to the peer as if the far side had sent it, with source and target
  // swapped. The flag is cleared so that it does not loop again: 0x50 becomes 0x10.
  if (AFlags & FLAG_BOUCLE_LOCALE)
  {
    TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
    if (!interlocuteur) return;
    if (ARecu)
      interlocuteur->TransmettreRecu(this, AIdCible, AIdSource, AIdEchange, AFlags & ~FLAG_BOUCLE_LOCALE, *ARecu);
    else
      interlocuteur->Transmettre(this, AIdCible, AIdSource, AIdEchange, AFlags & ~FLAG_BOUCLE_LOCALE, AOctets);
    return;
  }
  // Declared here because octets may point into it until the send is done.
  TBytes chiffre;
  const std::span<const std::uint8_t> octets = Chiffrer(AOctets, AFlags, ARecu, chiffre);
  TRef<TIntermediaireReseau> garde(this);
  // The send may close the intermediary and empty FConnecteur, so the call runs on a local
  // reference.
  TRef<IConnecteurReseau> connecteur = FConnecteur;
  connecteur->EnvoyerOctets(FIdentConnexion, AIdSource, AIdCible, AIdEchange, AFlags, octets);
  // A connection lost during the send is reported like one already closed.
  if (!Ouvert()) fermeSiExige();
}

// ---------------------------------------------------------------------------

TInterlocuteurReseau::TInterlocuteurReseau(std::int32_t AFonctions, IConnecteurReseau* AConnecteur, IDOMDocument* AInfoProtection,
                                           bool AIsolation)
    : TInterlocuteur(AFonctions, AConnecteur, AInfoProtection, AIsolation), FConnecteur(AConnecteur)
{
  FAbonnement = FConnecteur->GetGestionnaireInvocateursMultiples().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Abonner(
      [this](std::int32_t I, const std::string& N) { SurIdentConnexionAttribue(I, N); });
}

TInterlocuteurReseau::~TInterlocuteurReseau()
{
  // The subscribed lambda holds a bare pointer to this peer, so it must go before the peer does.
  FConnecteur->GetGestionnaireInvocateursMultiples().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Desabonner(FAbonnement);
}

void TInterlocuteurReseau::SurIdentConnexionAttribue(std::int32_t AIdentConnexion, const std::string& AInfoConnexion)
{
  CreerIntermediaire(FConnecteur.get(), AIdentConnexion, AInfoConnexion);
}

TRef<TIntermediaireReseau> TInterlocuteurReseau::CreerIntermediaire(IConnecteurReseau* AConnecteur,
                                                                    std::int32_t AIdentConnexion,
                                                                    const std::string& AInfoConnexion)
{
  // The delegates subscribed for this identifier are asked; if an open intermediary claims it, the
  // result is null and the connection is left alone.
  bool attribue = false;
  PourChaqueIntermediaireReseau(AConnecteur->GetGestionnaireInvocateursMultiples(), AIdentConnexion,
                                [&](IIntermediaireReseau& I) { I.TesterIdentAttribue(AIdentConnexion, attribue); });
  if (attribue) return nullptr;
  TRef<TIntermediaireReseau> i;
  try
  {
    i = NouveauRef<TIntermediaireReseau>(this, AConnecteur, AIdentConnexion, AInfoConnexion);
    // Held before the declaration: if that closes the intermediary, Fermer finds the entry to
    // erase. Added afterwards, a closed one would stay in the map.
    FIntermediaires.emplace(i.get(), i);
    DeclarerConnectesA(i.get());
    return i;
  }
  catch (const std::exception& e)
  {
    AConnecteur->DeconnexionDeForce(AIdentConnexion, "0", e.what());
    // i is null when construction itself failed. Otherwise Fermer also takes it out of the map.
    if (i) i->Fermer();
    return nullptr;
  }
}

void TInterlocuteurReseau::OublierIntermediaire(TIntermediaireReseau* AIntermediaire) { FIntermediaires.erase(AIntermediaire); }

void TInterlocuteurReseau::FermerIntermediaires()
{
  TRef<TInterlocuteurReseau> garde(this);
  // Works on a copy, because each Fermer erases its entry from the map and would invalidate the
  // iteration. The reference to the peer above covers the intermediaries giving up theirs.
  std::vector<TRef<TIntermediaireReseau>> intermediaires;
  intermediaires.reserve(FIntermediaires.size());
  for (const auto& [p, i] : FIntermediaires) intermediaires.push_back(i);
  for (const auto& i : intermediaires) i->Fermer();
}
