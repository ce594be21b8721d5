/*
 * Carries a peer's messages over one channel of a communication service. Outgoing messages are
 * written as frames in the service's frame version and sent; frames received are read and passed
 * to the peer, and a failure there closes the channel. For the older version, the intermediary
 * supplies the endpoint identifiers and answers declarations in the far side's place. It keeps
 * itself alive until a first frame arrives or it closes, and FCanal equal to CanalAucun marks it
 * closed. The list of service subscribers is implemented here too.
 */
#include "framework/peers/IntermediaireServiceCommunication.h"

#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_Chiffreur.h"

KV_CLASSE_IMPL(TIntermediaireServiceCommunication)
KV_CLASSE_IMPL(TPrmDiffusionServiceCommunication)

namespace
{
// The service's events reach the intermediary while it lives, through the indirect reference.
class TAbonneServiceCommunicationPourIntermediaire : public TObjetInterfacable, public virtual IAbonneServiceCommunication
{
  KV_CLASSE(TAbonneServiceCommunicationPourIntermediaire, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication)
  explicit TAbonneServiceCommunicationPourIntermediaire(IReferenceIndirecte<TIntermediaireServiceCommunication>* AReference)
      : TObjetInterfacable(true), FReference(AReference)
  {
  }
  void TraiterFinInitialisation() override {}
  void TraiterOuvertureCanal(TypeCanal, const std::string&) override {}
  void TraiterFermetureCanal(TypeCanal ACanal) override
  {
    // The reference returned by Pour lasts through the call, so the object survives its own
    // closing.
    if (auto i = Pour(ACanal)) i->Fermer();
  }
  void TraiterReceptionDonnees(TypeCanal ACanal, std::vector<std::uint8_t>& ADonnees) override
  {
    if (auto i = Pour(ACanal)) i->RecevoirTrame(ADonnees);
  }
  void TraiterEnvoiDonnees(TypeCanal ACanal, std::int32_t AIdEchange) override
  {
    if (auto i = Pour(ACanal)) i->TraiterEnvoi(AIdEchange);
  }
  void TraiterDiffusionParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    if (auto i = Pour(ACanal)) i->TraiterDiffusion(AParametre);
  }
  void TraiterTrace(const std::string&) override {}
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    if (ACanal == CanalAucun) return;
    if (auto i = Pour(ACanal)) i->TraiterErreur(AErreur);
  }
  void TraiterArret() override {}

private:
  // Intermediaries of one service share its subscriber list, so events for other channels arrive
  // here too and are filtered out. Gives null as well once Fermer has cut the reference.
  TRef<TIntermediaireServiceCommunication> Pour(TypeCanal ACanal)
  {
    TIntermediaireServiceCommunication* i = FReference->Get();
    if (!i || i->Canal() != ACanal) return nullptr;
    return TRef<TIntermediaireServiceCommunication>(i);
  }
  TRef<IReferenceIndirecte<TIntermediaireServiceCommunication>> FReference;
};
KV_CLASSE_IMPL(TAbonneServiceCommunicationPourIntermediaire)
}  // namespace

// A subscriber already in the list is not added again, and the result is then false.
bool TAbonnesServiceCommunication::Abonner(IAbonneServiceCommunication* AAbonne)
{
  for (const auto& a : FAbonnes)
    if (a.get() == AAbonne) return false;
  FAbonnes.emplace_back(AAbonne);
  return true;
}

bool TAbonnesServiceCommunication::Desabonner(IAbonneServiceCommunication* AAbonne)
{
  for (auto it = FAbonnes.begin(); it != FAbonnes.end(); ++it)
    if (it->get() == AAbonne)
    {
      // Erasing invalidates the iterator, so the method returns at once; Abonner allows no
      // duplicate that would need a further search.
      FAbonnes.erase(it);
      return true;
    }
  return false;
}

void TAbonnesServiceCommunication::Journaliser() noexcept { JournaliserExceptionCourante("TAbonnesServiceCommunication"); }

// ---------------------------------------------------------------------------

TIntermediaireServiceCommunication::TIntermediaireServiceCommunication(IInterlocuteur* AInterlocuteur,
                                                                       IConnecteurServiceCommunication* AConnecteur,
                                                                       TypeCanal ACanal, std::string ANomCanal)
    : TObjetInterfacable(true),
      FInterlocuteur(AInterlocuteur),
      FConnecteur(AConnecteur),
      FCanal(ACanal),
      FNomCanal(std::move(ANomCanal)),
      FChiffreurParDefaut(CreerChiffreurCommunicationDefaut())
{
  // In this version LireTrame sets source and target itself, so the peer's identifier is noted and
  // one is made up for the far side.
  if (FConnecteur->GetVersionTrame() == VERSION_TRAME_CANAL_ANCIENNE)
  {
    FIdInterlocuteurLocal = FInterlocuteur->GetIdentifiant();
    FIdPairAncien = TKVFactoryGUID::NouveauGUID();
  }
  FReference = NouveauRef<TReferenceIndirecte<TIntermediaireServiceCommunication>>(this);
  FAbonne = NouveauRef<TAbonneServiceCommunicationPourIntermediaire>(FReference.get());
  FConnecteur->GetAbonnes().Abonner(FAbonne.get());
  // Nothing else may hold the intermediary before the far side speaks. Taken last, so a
  // constructor that throws leaves no reference to a half-built object.
  FAutoReference = this;
}

TIntermediaireServiceCommunication::~TIntermediaireServiceCommunication()
{
  if (!Ouvert()) return;
  try
  {
    // Needs FCanal, which Fermer resets, so the service is told first.
    FConnecteur->FermerCanal(FCanal, LoadResString(I_Interlocuteur_RS_CanalFerme));
  }
  catch (...)
  {
    JournaliserExceptionCourante("TIntermediaireServiceCommunication.Destroy");
  }
  Fermer();
}

void TIntermediaireServiceCommunication::LacherAutoReference()
{
  // The last reference may be this one: the object may go with it.
  TRef<TIntermediaireServiceCommunication> r = std::move(FAutoReference);
  // The field is emptied before r is destroyed. Callers hold their own reference, as they still
  // use the object afterwards.
  FAutoReference = nullptr;
}

void TIntermediaireServiceCommunication::SetCleCanal(const TBytes& ACle)
{
  // The cipher is replaced whatever the channel's state; the service is told just while the
  // channel is open, and an empty key marks it as not authenticated.
  FChiffreur = CreerChiffreurCommunication(ACle);
  // A channel key is given to a peer that logged in, and taken back at its logout.
  if (FConnecteur && FCanal != CanalAucun) FConnecteur->AuthentifierCanal(FCanal, !ACle.empty());
}

void TIntermediaireServiceCommunication::Transmettre(IIntermediaire*, const TGUID& AIdSource, const TGUID& AIdCible,
                                                     std::int32_t AIdEchange, std::int32_t AAutorisations,
                                                     const TBytes& ADonnees)
{
  if (!Ouvert())
  {
    // A withdrawal has no use on a closed channel, whose closing already withdrew its routes;
    // other messages throw.
    if (AAutorisations & AUT_RetraitConnectes) return;
    throw Exception(LoadResString(I_Interlocuteur_RS_CanalFerme));
  }
  // Without a channel cipher, a notification carrying either of these attributes is dropped
  // without an error.
  if (!FChiffreur && (AAutorisations & AUT_Notification) && (AAutorisations & (AUT_CleCanal | AUT_Attribut800000))) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  TRef<IConnecteurServiceCommunication> connecteur = FConnecteur;
  // A looped message is handed to the service as a parameter and comes back through
  // TraiterDiffusion. Source and target are swapped as if the far side had sent it, and the flag
  // is cleared so that it is not looped again.
  if (AAutorisations & AUT_Rebouclage)
  {
    auto prm = NouveauRef<TPrmDiffusionServiceCommunication>(AIdCible, AIdSource, AIdEchange,
                                                            AAutorisations & ~AUT_Rebouclage, ADonnees);
    connecteur->DiffuserParametre(FCanal, static_cast<IPrmDiffusionServiceCommunication*>(prm.get()));
    return;
  }
  const std::int32_t version = connecteur->GetVersionTrame();
  if (version == VERSION_TRAME_CANAL_ANCIENNE)
  {
    // The declaration is not sent. The peer at once receives one in return, naming FIdPairAncien
    // as both the declarer and the single endpoint, so it can address the far side.
    if (AAutorisations & AUT_DeclarationConnectes)
    {
      // The older peer declares nothing: it is seen at once as one endpoint of its own.
      TypeInfoInterlocuteursConnectesPortableEtDeclarant d;
      d.IdInterlocuteurDeclarant = FIdPairAncien;
      TypeInfoInterlocuteurConnectePortable e;
      e.Identifiant = e.IdCible = e.IdInterlocuteurOrig = FIdPairAncien;
      d.InfoConnectes.push_back(e);
      TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
      if (interlocuteur)
        interlocuteur->Transmettre(this, FIdPairAncien, AIdCible, AIdEchange, AAutorisations, EcrireInfoConnectesPortable(d));
      return;
    }
    // This far side was never sent the declaration, so the withdrawal is not sent either.
    if (AAutorisations & AUT_RetraitConnectes) return;
    // Remembered because LireTrame directs the reply to this identifier.
    if (AAutorisations & AUT_Requete) FIdSourceDerniereRequete = AIdSource;
  }
  const TBytes trame = EcrireTrameCanal(version, {AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees}, Chiffreurs());
  // A negotiated closing is sent under -1 instead of its exchange number. When the service reports
  // that send, TraiterEnvoi recognises -1 and closes the channel, after the last frame has left.
  connecteur->EnvoyerDonnees(FCanal, trame, (AAutorisations & AUT_FermetureNegociee) ? -1 : AIdEchange);
}

void TIntermediaireServiceCommunication::RecevoirTrame(const TBytes& ATrame)
{
  // Taken before the self-reference is dropped, which could otherwise destroy the object in the
  // middle of the call.
  TRef<TIntermediaireServiceCommunication> garde(this);
  if (FRienRecu)
  {
    // Cleared before the frame is read: even an unreadable first frame counts as received, and
    // Fermer will not report a rejected connection.
    FRienRecu = false;
    LacherAutoReference();
  }
  try
  {
    LireTrame(ATrame);
  }
  catch (const std::exception& e)
  {
    // A frame that cannot be read, or that its endpoint refuses, ends the channel.
    if (Ouvert())
    {
      try
      {
        // The channel is closed on the service while FCanal still names it. If that already led to
        // Fermer, the call below does nothing.
        FConnecteur->FermerCanal(FCanal, e.what());
      }
      catch (...)
      {
        JournaliserExceptionCourante("TIntermediaireServiceCommunication.RecevoirTrame");
      }
      Fermer();
    }
  }
}

void TIntermediaireServiceCommunication::LireTrame(const TBytes& ATrame)
{
  const std::int32_t version = FConnecteur ? FConnecteur->GetVersionTrame() : 0;
  std::optional<TMessageTrameCanal> m = LireTrameCanal(version, ATrame, Chiffreurs());
  // No message came out of the frame, so there is nothing to deliver and the channel stays open.
  if (!m) return;
  if (version == VERSION_TRAME_CANAL_ANCIENNE)
  {
    m->Source = FIdPairAncien;
    // A reply goes to the endpoint that sent the last request; anything else goes to the local
    // peer.
    m->Cible = (m->Autorisations & AUT_Reponse) ? FIdSourceDerniereRequete : FIdInterlocuteurLocal;
  }
  // The peer may close the channel while handling the message, which empties FInterlocuteur.
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  if (interlocuteur) interlocuteur->Transmettre(this, m->Source, m->Cible, m->IdEchange, m->Autorisations, m->Donnees);
}

void TIntermediaireServiceCommunication::TraiterEnvoi(std::int32_t AIdEchange)
{
  // Other exchange numbers are ordinary sends and need nothing; -1 is the mark Transmettre puts on
  // a negotiated closing.
  if (AIdEchange != -1 || !Ouvert()) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  FConnecteur->FermerCanal(FCanal, LoadResString(InterlocuteurServiceCommunication_RS_FermetureNegociee));
  Fermer();
}

void TIntermediaireServiceCommunication::TraiterDiffusion(IInterface* AParametre)
{
  // A parameter of another kind is not meant for this intermediary and is ignored.
  auto prm = Supports<IPrmDiffusionServiceCommunication>(TRef<IInterface>(AParametre));
  if (!prm) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  TBytes donnees = prm->GetDonnees();
  // The body is taken out before delivery, so the parameter does not keep it while the peer works.
  prm->SetDonnees({});
  try
  {
    TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
    if (interlocuteur)
      interlocuteur->Transmettre(this, prm->GetIdSource(), prm->GetIdCible(), prm->GetIdEchange(), prm->GetAutorisations(),
                                 donnees);
  }
  catch (...)
  {
    // A looped-back message has no sender left to answer: it is journalled.
    JournaliserExceptionCourante("TIntermediaireServiceCommunication.TraiterDiffusion");
  }
}

// Tells the peer's subscribers and leaves the channel open; closing comes from its own event.
// After Fermer there is no peer and the error is dropped.
void TIntermediaireServiceCommunication::TraiterErreur(const std::string& AErreur)
{
  TRef<IInterlocuteur> interlocuteur = FInterlocuteur;
  if (interlocuteur) interlocuteur->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(interlocuteur.get(), AErreur); });
}

void TIntermediaireServiceCommunication::Fermer()
{
  if (!Ouvert()) return;
  TRef<TIntermediaireServiceCommunication> garde(this);
  // Reset first, so a call coming back in during the steps below returns at once. The number is
  // lost from here on, which is why callers close the service's channel beforehand.
  FCanal = CanalAucun;
  if (FConnecteur) FConnecteur->GetAbonnes().Desabonner(FAbonne.get());
  FReference->Set(nullptr);
  // The peer is held locally for the withdrawal and the report below, while the field no longer
  // ties it to this object.
  TRef<IInterlocuteur> interlocuteur = std::move(FInterlocuteur);
  FInterlocuteur = nullptr;
  if (interlocuteur)
  {
    try
    {
      IIntermediaire* moi = this;
      // A TInterlocuteur withdraws the routes it has through this intermediary; another routing
      // implementation is passed its full list of connected endpoints.
      if (auto* reel = dynamic_cast<TInterlocuteur*>(interlocuteur.get()); reel && reel->EstRoutable())
        reel->RetirerConnectesPar(moi);
      else if (interlocuteur->EstRoutable())
        interlocuteur->RetirerConnectes(interlocuteur->GetInfosConnectes(nullptr, false), moi);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TIntermediaireServiceCommunication.Fermer");
    }
    // Closed before a single frame came in: the far side never answered, and the peer's
    // subscribers are told the connection was rejected.
    if (FRienRecu)
    {
      const std::string m = LoadResString(InterlocuteurServiceCommunication_RS_ConnexionRejetee);
      interlocuteur->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(interlocuteur.get(), m); });
    }
  }
  // Does nothing if the first frame already dropped the self-reference; otherwise garde holds the
  // object until the method returns.
  LacherAutoReference();
}
