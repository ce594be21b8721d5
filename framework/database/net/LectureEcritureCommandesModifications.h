// The command journal of a base: replays the packets of modification commands that a
// published copy receives from the base it copies (each packet a run of "CMD"
// sections), holds them back while updates are locked or a transaction is open, and
// replays the held packets later, in arrival order. Owned by its base; main thread.
//
// Order kept: packets refused because a transaction was open come first, then the
// packets held while locked or while another packet was being replayed, then the new
// one. A packet that fails for another reason stops the copy
// (EExceptionArretClientNecessaire). Only notification commands held while locked
// are ever dropped.
#pragma once

#include <deque>
#include <memory>

#include "framework/core/ContexteAppel.h"
#include "framework/core/Flux.h"
#include "framework/database/net/I_NetBase.h"

class TNetFormatter;

KV_RESOURCESTRING(LectureEcritureCommandes_RS_ClasseEcritureAbsente, "Aucune classe d'écriture de commandes")

class TLectureEcritureCommandesModifications
{
public:
  TLectureEcritureCommandesModifications(TRef<IListeNetFormatterClass> AListeNetFormatterClass,
                                         TRef<IContexteSerialisation> AContexteSerialisation);
  ~TLectureEcritureCommandesModifications();
  TLectureEcritureCommandesModifications(const TLectureEcritureCommandesModifications&) = delete;
  TLectureEcritureCommandesModifications& operator=(const TLectureEcritureCommandesModifications&) = delete;

  void VerrouillerMAJ() { FMajVerrouillee = true; }
  // Replays what was held, notification commands dropped, then unlocks.
  void DeverrouillerMAJ(TGestionnaireInvocateursMultiples* AGestionnaireEvenement);
  // AAppel: the call that brought the packet; its notification commands are replayed as
  // from that call's sender, even when the packet is held and played later.
  void LireCommandes(const TBytes& AFluxCommandes, TGestionnaireInvocateursMultiples* AGestionnaireEvenement, bool AEstEmetteur,
                     const TContexteAppel& AAppel);
  // Packets refused because of a transaction, then the held ones.
  void ExecuterCommandesNonTraiteesCarTransaction(TGestionnaireInvocateursMultiples* AGestionnaireEvenement);

  bool MajVerrouillee() const { return FMajVerrouillee; }
  std::size_t NombrePaquetsEnAttente() const { return FBufferCommandes.size() + FBufferCommandesNonJoueesCarTransaction.size(); }

private:
  struct TPaquet
  {
    TBytes Octets;
    bool EstEmetteur = false;
    TContexteAppel Appel;
  };
  void JouerPaquet(const TPaquet& APaquet, TGestionnaireInvocateursMultiples* AGestionnaire, bool ASauter);
  // The transaction-refused packets, then the held ones (notifications dropped from
  // those with ASauterRetenus). A packet refused because of a transaction stops the
  // round: it and everything after it wait in the transaction buffer, in order. Any
  // other failure raises EExceptionArretClientNecessaire.
  void JouerEnAttente(TGestionnaireInvocateursMultiples* AGestionnaire, bool ASauterRetenus);

  TRef<IListeNetFormatterClass> FListeNetFormatterClass;
  TRef<IContexteSerialisation> FContexteSerialisation;
  std::unique_ptr<TMemoryStream> FStreamTravail;
  TPossede<TBinaryFormatter> FFormatter;
  TPossede<TNetFormatter> FNetFormatter;
  bool FMajVerrouillee = false;
  std::deque<TPaquet> FBufferCommandes;
  std::deque<TPaquet> FBufferCommandesNonJoueesCarTransaction;
};
