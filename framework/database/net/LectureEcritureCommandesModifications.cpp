/*
 * Turns received packets of commands into changes applied to the base. LireCommandes queues each
 * packet and, unless a lock or a running replay forbids it, lets JouerEnAttente empty the two
 * queues through JouerPaquet, which reads and applies the commands one by one. All packets share
 * one work stream and the formatters built on it; a non-empty stream is also the sign that a
 * replay is in progress. DeverrouillerMAJ and ExecuterCommandesNonTraiteesCarTransaction enter the
 * same loop without bringing a new packet.
 */
#include "framework/database/net/LectureEcritureCommandesModifications.h"

#include "framework/core/Encodage.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/CommandeNotification.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/NetDatabaseFormatter.h"

namespace
{
// Adapts the subscriber interface to the callable that the event expects; it holds a reference, so
// the subscriber lives at least as long as the adapter.
class TAbonneExecutionCommandes
{
public:
  explicit TAbonneExecutionCommandes(TRef<IAbonneExecutionCommandesSurClient> AAbonne) : FAbonne(std::move(AAbonne)) {}
  void operator()(bool ADebut, bool AEstEmetteur) const
  {
    if (ADebut)
      FAbonne->DebutExecutionCommandes(AEstEmetteur);
    else
      FAbonne->FinExecutionCommandes(AEstEmetteur);
  }

private:
  TRef<IAbonneExecutionCommandesSurClient> FAbonne;
};

// The subscribers' failures do not stop the packet: they are journaled.
void Annoncer(TGestionnaireInvocateursMultiples* AGestionnaire, bool ADebut, bool AEstEmetteur) noexcept
{
  if (!AGestionnaire) return;
  try
  {
    // Nothing may escape from here: the end announcement is made from a destructor, possibly while
    // another exception is unwinding, and a second one would terminate the program.
    AGestionnaire->GetInvocateur<TEvenementExecutionCommandesSurClient>().Invoquer(ADebut, AEstEmetteur);
  }
  catch (...)
  {
    JournaliserExceptionCourante("Abonné de l'exécution des commandes reçues");
  }
}
}  // namespace

std::uint64_t AbonnerExecutionCommandesSurClient(TGestionnaireInvocateursMultiples& AGestionnaire,
                                                 TRef<IAbonneExecutionCommandesSurClient> AAbonne)
{
  return AGestionnaire.GetInvocateur<TEvenementExecutionCommandesSurClient>().Abonner(
      TAbonneExecutionCommandes(std::move(AAbonne)));
}

TLectureEcritureCommandesModifications::TLectureEcritureCommandesModifications(
    TRef<IListeNetFormatterClass> AListeNetFormatterClass, TRef<IContexteSerialisation> AContexteSerialisation)
    : FListeNetFormatterClass(std::move(AListeNetFormatterClass)),
      FContexteSerialisation(std::move(AContexteSerialisation)),
      FStreamTravail(std::make_unique<TMemoryStream>()),
      FFormatter(Nouveau<TBinaryFormatter>(FStreamTravail.get(), false, TEncoding::UTF8()))
{
  // A missing list and a list without a write class end the same way, so a constructed journal has
  // its formatter.
  TNetFormatterClass ecriture = FListeNetFormatterClass ? FListeNetFormatterClass->ClasseEcriture() : nullptr;
  if (!ecriture) throw Exception(LoadResString(LectureEcritureCommandes_RS_ClasseEcritureAbsente));
  // The formatter is built once over FFormatter, which works on FStreamTravail; JouerPaquet then
  // only changes the stream's content.
  FNetFormatter.reset(ecriture->CreerSurFormateur(FFormatter.get(), FListeNetFormatterClass->Source()));
  FNetFormatter->SetContexte(FContexteSerialisation.get());
}

TLectureEcritureCommandesModifications::~TLectureEcritureCommandesModifications() = default;

void TLectureEcritureCommandesModifications::JouerPaquet(const TPaquet& APaquet, TGestionnaireInvocateursMultiples* AGestionnaire,
                                                         bool ASauter)
{
  Annoncer(AGestionnaire, true, APaquet.EstEmetteur);
  // The destructor runs on success and on failure alike, so each start announcement gets its end.
  // It must also clear the stream: bytes left there would make LireCommandes hold every later
  // packet as if a replay were still running.
  struct TFinPaquet
  {
    TLectureEcritureCommandesModifications& Journal;
    TGestionnaireInvocateursMultiples* Gestionnaire;
    bool EstEmetteur;
    ~TFinPaquet()
    {
      Journal.FStreamTravail->Clear();
      Annoncer(Gestionnaire, false, EstEmetteur);
    }
  } fin{*this, AGestionnaire, APaquet.EstEmetteur};

  FStreamTravail->LoadFromBytes(APaquet.Octets);
  FStreamTravail->SetPosition(0);
  while (FNetFormatter->CommandeSuivante())
  {
    TRef<TCommandeModification> commande;
    TRef<IResultat> resultat = FNetFormatter->LireCommande(commande);
    if (resultat && resultat->EstErreur()) throw EExceptionLectureStream(resultat);
    if (!commande) continue;
    // The command is skipped only after it has been read, which leaves the stream placed on the
    // next section.
    if (ASauter && Supports<ICommandeNotification>(static_cast<IInterface*>(commande.get()))) continue;
    if (auto* notification = dynamic_cast<TCommandeNotification*>(commande.get())) notification->SetAppel(APaquet.Appel);
    // A change the copy cannot apply leaves it out of step with its source.
    TRef<IResultat> erreur = commande->Appliquer();
    if (erreur && erreur->EstErreur()) throw EExceptionNet(erreur);
  }
  // Bytes that are not a "CMD" section: the packet is damaged, the copy cannot trust it.
  if (const std::int64_t reste = FStreamTravail->Restant(); reste > 0)
    throw EExceptionLectureStream(ErreurNet(Format("Paquet de commandes : %d octets non lus", {reste})));
}

void TLectureEcritureCommandesModifications::JouerEnAttente(TGestionnaireInvocateursMultiples* AGestionnaire, bool ASauterRetenus)
{
  // With A in the transaction queue and B, C in the held one, the order is A, B, C. The second
  // queue is reached only when the first is empty, and the loop ends when the second is empty too.
  std::deque<TPaquet>* buffer = &FBufferCommandesNonJoueesCarTransaction;
  bool sauter = false;
  try
  {
    for (;;)
    {
      if (buffer->empty())
      {
        if (buffer == &FBufferCommandes) break;
        buffer = &FBufferCommandes;
        sauter = ASauterRetenus;
        continue;
      }
      // The packet leaves the queue before it is played. Only a transaction refusal puts it back,
      // at the front of the queue it came from; after another failure it is not replayed.
      TPaquet paquet = std::move(buffer->front());
      buffer->pop_front();
      try
      {
        JouerPaquet(paquet, AGestionnaire, sauter);
      }
      catch (EExceptionTraitementCommandeSousTransaction&)
      {
        buffer->push_front(std::move(paquet));
        throw;
      }
    }
  }
  catch (EExceptionTraitementCommandeSousTransaction&)
  {
    // It and everything after it wait for the transaction's end, in arrival order.
    for (TPaquet& p : FBufferCommandes) FBufferCommandesNonJoueesCarTransaction.push_back(std::move(p));
    FBufferCommandes.clear();
    // A postponed packet is later announced as not coming from the emitter, like those held in
    // LireCommandes.
    for (TPaquet& p : FBufferCommandesNonJoueesCarTransaction) p.EstEmetteur = false;
  }
  catch (EExceptionArretClientNecessaire&)
  {
    // Rethrown untouched, otherwise the handler below would wrap it again and keep only its text.
    throw;
  }
  catch (const std::exception& e)
  {
    throw EExceptionArretClientNecessaire(NouveauRef<TErreur>(std::string(e.what())));
  }
}

void TLectureEcritureCommandesModifications::LireCommandes(const TBytes& AFluxCommandes,
                                                           TGestionnaireInvocateursMultiples* AGestionnaireEvenement,
                                                           bool AEstEmetteur, const TContexteAppel& AAppel)
{
  // Locked, or a command's effect brought a packet while another is replayed: held.
  if (FMajVerrouillee || FStreamTravail->GetSize() > 0)
  {
    FBufferCommandes.push_back(TPaquet{AFluxCommandes, false, AAppel.SansInterlocuteur()});
    return;
  }
  // The new packet goes to the back of the queue even when it can be played at once, so older
  // waiting packets are played before it.
  FBufferCommandes.push_back(TPaquet{AFluxCommandes, AEstEmetteur, AAppel.SansInterlocuteur()});
  JouerEnAttente(AGestionnaireEvenement, false);
}

void TLectureEcritureCommandesModifications::ExecuterCommandesNonTraiteesCarTransaction(
    TGestionnaireInvocateursMultiples* AGestionnaireEvenement)
{
  // Nothing is lost by returning: the packets stay queued, and DeverrouillerMAJ goes through both
  // queues.
  if (FMajVerrouillee || FStreamTravail->GetSize() > 0) return;
  JouerEnAttente(AGestionnaireEvenement, false);
}

void TLectureEcritureCommandesModifications::DeverrouillerMAJ(TGestionnaireInvocateursMultiples* AGestionnaireEvenement)
{
  // The lock stays set during the replay, so a packet that arrives meanwhile is queued and picked
  // up by the same loop. The destructor releases it even when the replay throws.
  struct TDeverrouiller
  {
    bool& Verrou;
    ~TDeverrouiller() { Verrou = false; }
  } deverrouiller{FMajVerrouillee};
  JouerEnAttente(AGestionnaireEvenement, true);
}
