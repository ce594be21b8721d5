/*
 * Publishes a peer on a communication service by listening to the service's events through a small
 * subscriber object. An opened channel gets a new intermediary, to which the peer declares its
 * endpoints; traces and errors tied to no channel are passed to the peer's own subscribers. The
 * subscriber reaches the peer through an indirect reference that the destructor sets to null.
 * Traffic on a channel is left to its intermediary, which subscribes to the service separately.
 */
#include "framework/peers/InterlocuteurServiceCommunication.h"

#include "framework/core/JournalException.h"
#include "framework/peers/IntermediaireServiceCommunication.h"

KV_CLASSE_IMPL(TInterlocuteurServiceCommunication)

namespace
{
class TAbonneServiceCommunicationPourInterlocuteur : public TObjetInterfacable, public virtual IAbonneServiceCommunication
{
  KV_CLASSE(TAbonneServiceCommunicationPourInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IAbonneSequenceurCommunication, IAbonneServiceCommunication)
  explicit TAbonneServiceCommunicationPourInterlocuteur(IReferenceIndirecte<TInterlocuteurServiceCommunication>* AReference)
      : TObjetInterfacable(true), FReference(AReference)
  {
  }
  void TraiterFinInitialisation() override {}
  void TraiterOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal) override
  {
    // Null once the peer's destructor has run its course, in which case the event is ignored.
    if (auto* i = FReference->Get())
    {
      TRef<TInterlocuteurServiceCommunication> garde(i);
      i->SurOuvertureCanal(ACanal, ANomCanal);
    }
  }
  // This event and the next three concern one channel and are handled by that channel's
  // intermediary.
  void TraiterFermetureCanal(TypeCanal) override {}
  void TraiterReceptionDonnees(TypeCanal, std::vector<std::uint8_t>&) override {}
  void TraiterEnvoiDonnees(TypeCanal, std::int32_t) override {}
  void TraiterDiffusionParametre(TypeCanal, IInterface*) override {}
  void TraiterTrace(const std::string& ATrace) override
  {
    if (auto* i = FReference->Get()) i->SurTrace(ATrace);
  }
  void TraiterErreur(TypeCanal ACanal, const std::string& AErreur) override
  {
    // An error on a given channel is reported by its intermediary, which in turn ignores
    // CanalAucun; the two tests keep an error from being reported twice.
    if (ACanal != CanalAucun) return;
    if (auto* i = FReference->Get())
    {
      TRef<TInterlocuteurServiceCommunication> garde(i);
      i->SurErreurService(AErreur);
    }
  }
  void TraiterArret() override {}

private:
  TRef<IReferenceIndirecte<TInterlocuteurServiceCommunication>> FReference;
};
KV_CLASSE_IMPL(TAbonneServiceCommunicationPourInterlocuteur)
}  // namespace

TInterlocuteurServiceCommunication::TInterlocuteurServiceCommunication(std::int32_t AFonctions,
                                                                       IConnecteurServiceCommunication* AConnecteur,
                                                                       IDOMDocument* AInfoProtection, bool AIsolation,
                                                                       const TGUID& AIdIsolation,
                                                                       TypeClasseFormatSerialisation AFiltre)
    : TInterlocuteur(AFonctions, AConnecteur, AInfoProtection, AIsolation, AIdIsolation, AFiltre),
      FConnecteurService(AConnecteur)
{
  FReference = NouveauRef<TReferenceIndirecte<TInterlocuteurServiceCommunication>>(this);
  FAbonne = NouveauRef<TAbonneServiceCommunicationPourInterlocuteur>(FReference.get());
  // Subscribed last, when the reference and the subscriber are ready to take events.
  FConnecteurService->GetAbonnes().Abonner(FAbonne.get());
}

TInterlocuteurServiceCommunication::~TInterlocuteurServiceCommunication()
{
  FConnecteurService->GetAbonnes().Desabonner(FAbonne.get());
  // Cut after the unsubscription, so a subscriber object still held elsewhere no longer leads to
  // this peer.
  FReference->Set(nullptr);
  FAbonne = nullptr;
}

void TInterlocuteurServiceCommunication::SurOuvertureCanal(TypeCanal ACanal, const std::string& ANomCanal)
{
  try
  {
    // Not stored here: the intermediary holds a reference to itself until its first frame or its
    // closing, so it outlives this method.
    auto i = NouveauRef<TIntermediaireServiceCommunication>(this, FConnecteurService.get(), ACanal, ANomCanal);
    DeclarerConnectesA(i.get());
  }
  catch (const std::exception& e)
  {
    // Only this channel goes; the others are not affected.
    try
    {
      // The exception's text is given as the reason for closing. A failure of this call is
      // journalled and does not reach the service that raised the event.
      FConnecteurService->FermerCanal(ACanal, e.what());
    }
    catch (...)
    {
      JournaliserExceptionCourante("TInterlocuteurServiceCommunication.SurOuvertureCanal");
    }
  }
}

void TInterlocuteurServiceCommunication::SurTrace(const std::string& ATrace)
{
  GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurTrace(ATrace); });
}

void TInterlocuteurServiceCommunication::SurErreurService(const std::string& AErreur)
{
  GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurErreur(this, AErreur); });
}
