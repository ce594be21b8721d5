/*
 * Runs communication channels over a completion port: it takes clients from the attachment point,
 * reads and writes their bytes, cuts streams into messages and reports events to a subscriber.
 * Operations are objects registered before they start, whose Terminer leads back to the matching
 * method here; a finished open starts another open and a first read, and a finished read starts
 * the next one. FCanaux lists the live channels. A subscriber callback may close a channel, so the
 * read path checks the list again after delivering data. Bytes held for channels not yet
 * authenticated add up in one shared total.
 */
#include "framework/transport/SequenceurCommunication.h"

#include "framework/core/OctetsLE.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/transport/PortTerminaison.h"
#include "platform/core/Memoire.h"

namespace
{
// Both ends must use the same eight bytes: a message that starts differently makes
// ExtraireMessages give up the stream.
constexpr std::uint8_t MagiqueMessage[8] = {0xA0, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
}  // namespace

// An operation on one channel.
class TParamCommunication : public TParamOperationOverlapped
{
  KV_CLASSE(TParamCommunication, TParamOperationOverlapped)
  TParamCommunication(TSequenceurCommunication* ASequenceur, TypeCanal ACanal) : FSequenceur(ASequenceur), FCanal(ACanal) {}
  // Whether this operation keeps a non-forced close from closing the channel.
  virtual bool EmpecheFermetureCanal() const { return false; }

  // Not owned. The sequencer's destructor deletes the operations still registered, while the
  // sequencer can still be used by their destructors.
  TSequenceurCommunication* FSequenceur;
  // For an open this starts as CanalAucun and is filled by the attachment point, either during
  // OuvrirCanal or by the time the packet comes.
  TypeCanal FCanal;
};

class TParamOuvertureCanal : public TParamCommunication
{
  KV_CLASSE(TParamOuvertureCanal, TParamCommunication)
  using TParamCommunication::TParamCommunication;
  // A channel accepted after the sequencer stopped caring is closed here.
  ~TParamOuvertureCanal() override
  {
    if (!FCanalRemis && FCanal != CanalAucun) FSequenceur->PointDAttache()->FermerCanal(FCanal);
  }
  void Terminer(std::uint32_t ACode, std::uint32_t) override { FSequenceur->TerminerOuverture(this, ACode); }
  // True once the sequencer has taken over the closing of FCanal; the destructor then leaves it
  // alone, which prevents a second close.
  bool FCanalRemis = false;
};

class TParamReadFile : public TParamCommunication
{
  KV_CLASSE(TParamReadFile, TParamCommunication)
  using TParamCommunication::TParamCommunication;
  void Terminer(std::uint32_t ACode, std::uint32_t ANbOctets) override { FSequenceur->TerminerLecture(this, ACode, ANbOctets); }
  // The start of a message still incomplete, carried from one read to the next; the bytes of
  // FTampon are appended to it.
  std::vector<std::uint8_t> FDonneesDejaRecues;
  std::vector<std::uint8_t> FTampon;
};

class TParamWriteFile : public TParamCommunication
{
  KV_CLASSE(TParamWriteFile, TParamCommunication)
  using TParamCommunication::TParamCommunication;
  void Terminer(std::uint32_t ACode, std::uint32_t) override { FSequenceur->TerminerEcriture(this, ACode); }
  bool EmpecheFermetureCanal() const override { return true; }
  std::vector<std::uint8_t> FDonnees;
  // 0 means that the sender is not told when the write succeeds.
  std::int32_t FIdEchange = 0;
};

KV_CLASSE_IMPL(TParamCommunication)
KV_CLASSE_IMPL(TParamOuvertureCanal)
KV_CLASSE_IMPL(TParamReadFile)
KV_CLASSE_IMPL(TParamWriteFile)
KV_CLASSE_IMPL(TSequenceurCommunication)

void EncapsulerMessage(std::vector<std::uint8_t>& ADonnees)
{
  // Computed before the header is inserted, so the header's own size is not counted. The
  // multiplier lets the receiver detect a damaged length.
  const std::uint64_t champ = static_cast<std::uint64_t>(ADonnees.size()) * MultiplicateurIntegriteMessage;
  ADonnees.insert(ADonnees.begin(), TailleEnTeteMessage, 0);
  std::memcpy(ADonnees.data(), MagiqueMessage, 8);
  EcrireU64LE(ADonnees.data() + 8, champ);
}

// Moves the complete messages out of the front of AOctetsRecus and leaves the incomplete rest.
// False means that the stream cannot go on, yet messages found before the bad one are still in
// AMessages. ATailleLecture gets the size for the next read and keeps its value when not even a
// header and one more byte are held.
bool ExtraireMessages(std::vector<std::uint8_t>& AOctetsRecus, std::vector<std::vector<std::uint8_t>>& AMessages,
                      std::size_t& ATailleLecture, std::uint64_t ATailleMax, bool* ATropLong)
{
  std::size_t debut = 0;
  bool ok = true;
  // A message of 0 bytes alone in the held bytes waits for more, as the peers expect.
  while (AOctetsRecus.size() - debut > TailleEnTeteMessage)
  {
    const std::uint8_t* p = AOctetsRecus.data() + debut;
    const std::uint64_t champ = LireU64LE(p + 8);
    const std::uint64_t l = champ / MultiplicateurIntegriteMessage;
    // The division drops a remainder, so multiplying back must give the same field. If the
    // multiplier were 10, a field of 57 would give l = 5, then 50, and be refused.
    if (std::memcmp(p, MagiqueMessage, 8) != 0 || l > TailleMaxMessageCanal || l * MultiplicateurIntegriteMessage != champ)
    {
      ok = false;
      break;
    }
    // Refused before a byte of it is kept.
    if (l > ATailleMax)
    {
      if (ATropLong) *ATropLong = true;
      ok = false;
      break;
    }
    const std::size_t disponibles = AOctetsRecus.size() - debut - TailleEnTeteMessage;
    if (disponibles < l)
    {
      const std::size_t manquants = static_cast<std::size_t>(l) - disponibles;
      // Rounds the missing bytes up to whole read units: with a unit of 1000, 2500 missing bytes
      // ask for 3000. The cap below splits a very long message over several reads.
      const std::size_t taille = (manquants + TailleLectureCanal - 1) / TailleLectureCanal * TailleLectureCanal;
      ATailleLecture = std::min(taille, TailleLectureMaxCanal);
      break;
    }
    AMessages.emplace_back(p + TailleEnTeteMessage, p + TailleEnTeteMessage + l);
    debut += TailleEnTeteMessage + static_cast<std::size_t>(l);
    ATailleLecture = TailleLectureCanal;
  }
  // One erase for the whole batch moves the remaining bytes once. It runs after a failure too, so
  // extracted messages do not stay in the buffer.
  AOctetsRecus.erase(AOctetsRecus.begin(), AOctetsRecus.begin() + static_cast<std::ptrdiff_t>(debut));
  return ok;
}

TSequenceurCommunication::TSequenceurCommunication(IPointDAttacheCanauxCommunication* APointDAttache,
                                                   IAbonneSequenceurCommunication* AAbonne, bool AEncapsulerMessagesEnModeFlux)
    : FAbonne(AAbonne), FPointDAttache(APointDAttache)
{
  FEnModeMessage = FPointDAttache->EstEnModeMessage();
  // Message mode keeps the boundaries between messages by itself, so the header is added to
  // streams alone.
  FEncapsulerMessages = AEncapsulerMessagesEnModeFlux && !FEnModeMessage;
  // The limits are an optional interface: an attachment point without it leaves both fields at
  // their initial values.
  if (auto* limites = dynamic_cast<ILimitesCanauxAvantAuthentification*>(FPointDAttache.get()))
  {
    FTailleMaxAvantAuthentification = limites->TailleMaxMessageAvantAuthentification();
    FOctetsMaxAvantAuthentification = limites->OctetsMaxAvantAuthentification();
  }
  // Tested before the lock is set. A throw here means that the destructor does not run, so the
  // lock held by another user stays in place.
  if (FPointDAttache->Verrouille()) throw Exception(SequenceurCommunication_RS_PointDAttacheVerrouille);
  FPointDAttache->DefinirVerrouille(true);
}

TSequenceurCommunication::~TSequenceurCommunication()
{
  // Outstanding operations go first: an unclaimed open closes its channel through the endpoint.
  for (auto& [cle, p] : FDicParamOperations) delete p;
  FDicParamOperations.clear();
  FPointDAttache->DefinirVerrouille(false);
}

bool TSequenceurCommunication::ContientCanal(TypeCanal ACanal) const
{
  return std::find(FCanaux.begin(), FCanaux.end(), ACanal) != FCanaux.end();
}

void TSequenceurCommunication::TraiterFinInattendue(const void*, std::uint32_t, std::uint32_t)
{
  FAbonne->TraiterTrace(LoadResString(SequenceurCommunication_RS_FinInattendue));
}

void TSequenceurCommunication::Initialiser()
{
  const std::uint32_t code = FPointDAttache->Initialiser(PortTerminaison());
  if (code != 0)
  {
    FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(SequenceurCommunication_RS_EchecInitialisation_DS, code, ""));
    return;
  }
  // Two opens are started, and TerminerOuverture replaces one that succeeds with a channel, so a
  // second client need not wait for the first to be handled.
  DemarrerOuverture();
  DemarrerOuverture();
  FAbonne->TraiterFinInitialisation();
}

void TSequenceurCommunication::DemarrerOuverture()
{
  if (FArretDemande) return;
  auto* p = new TParamOuvertureCanal(this, CanalAucun);
  AjouterParamOperation(p);
  p->FCodeDebut = FPointDAttache->OuvrirCanal(PortTerminaison(), p->PtrOverlapped(), p->FCanal);
  // A channel known at once is listed now, so that FermerCanal can find it before the packet
  // comes.
  if (p->FCanal != CanalAucun)
  {
    FCanaux.push_back(p->FCanal);
    p->FCanalRemis = true;
  }
}

void TSequenceurCommunication::TerminerOuverture(TParamOuvertureCanal* AParam, std::uint32_t ACode)
{
  const TypeCanal canal = AParam->FCanal;
  if (canal != CanalAucun && !AParam->FCanalRemis)
  {
    // A client accepted when the packet came.
    FCanaux.push_back(canal);
    AParam->FCanalRemis = true;
  }
  if (ACode != 0)
  {
    FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(SequenceurCommunication_RS_ErreurConnexion_DS, ACode, ""));
    if (canal != CanalAucun) FermerCanal(canal, true);
    return;
  }
  // A success without a channel ends here and is not replaced by another open.
  if (canal == CanalAucun) return;
  // Started before validation and the subscriber's callback, so the next client can already be
  // awaited during them.
  DemarrerOuverture();
  std::string nom;
  if (FPointDAttache->ValiderOuvertureCanal(canal, nom))
  {
    FAbonne->TraiterOuvertureCanal(canal, nom);
    DemarrerLecture(canal, {}, TailleLectureCanal);
  }
  else
  {
    // The subscriber has not heard of a refused channel, so it is dropped directly: the method
    // FermerCanal of this class would announce a closing.
    std::erase(FCanaux, canal);
    FPointDAttache->FermerCanal(canal);
  }
}

void TSequenceurCommunication::DemarrerLecture(TypeCanal ACanal, std::vector<std::uint8_t> ADejaRecues, std::size_t ATaille)
{
  auto* p = new TParamReadFile(this, ACanal);
  p->FDonneesDejaRecues = std::move(ADejaRecues);
  p->FTampon.resize(ATaille);
  AjouterParamOperation(p);
  // Lire and LireMessage return nothing and report even an immediate failure by packet, so the
  // start code is always pending.
  p->FCodeDebut = CodeOperationEnAttente;
  // LireMessage receives the vector itself because it may enlarge it; Lire receives its storage,
  // which must not move until the packet.
  if (FEnModeMessage)
    PortTerminaison().LireMessage(static_cast<int>(ACanal), &p->FTampon, p->PtrOverlapped());
  else
    PortTerminaison().Lire(static_cast<int>(ACanal), p->FTampon.data(), p->FTampon.size(), p->PtrOverlapped());
}

void TSequenceurCommunication::TerminerLecture(TParamReadFile* AParam, std::uint32_t ACode, std::uint32_t ANbOctets)
{
  const TypeCanal canal = AParam->FCanal;
  // A successful read of 0 bytes is the end of the stream. Like the three disconnection codes, it
  // closes the channel without reporting an error.
  if ((ACode == 0 && ANbOctets == 0) || ACode == ECONNRESET || ACode == EPIPE || ACode == ENOTCONN)
  {
    FermerCanal(canal, true);
    return;
  }
  if (ACode != 0)
  {
    FAbonne->TraiterErreur(canal, FormaterErreurSysteme(SequenceurCommunication_RS_EchecReadFile_DS, ACode, ""));
    FermerCanal(canal, true);
    return;
  }
  // Checked before the insertion below, where begin() + ANbOctets would otherwise pass the end of
  // the buffer.
  if (ANbOctets > AParam->FTampon.size())
  {
    FAbonne->TraiterErreur(canal, LoadResString(SequenceurCommunication_RS_TailleIncorrecte));
    FermerCanal(canal, true);
    return;
  }
  std::vector<std::uint8_t>& recues = AParam->FDonneesDejaRecues;
  recues.insert(recues.end(), AParam->FTampon.begin(), AParam->FTampon.begin() + ANbOctets);
  std::size_t taille = TailleLectureCanal;
  if (FEncapsulerMessages)
  {
    const bool authentifie = FEtatsCanaux[canal].Authentifie;
    const std::uint64_t max = authentifie ? TailleMaxMessageCanal : FTailleMaxAvantAuthentification;
    const std::size_t avant = recues.size();
    std::vector<std::vector<std::uint8_t>> messages;
    bool tropLong = false;
    const bool ok = ExtraireMessages(recues, messages, taille, max, &tropLong);
    std::size_t traites = 0;
    for (auto& m : messages)
    {
      traites += m.size();
      // Handling the previous message may have closed the channel; its remaining messages are then
      // dropped and no new read starts.
      if (!ContientCanal(canal)) return;
      FAbonne->TraiterReceptionDonnees(canal, m);
    }
    // Valid messages that came before the bad one have been delivered by now, so the error follows
    // them in order.
    if (!ok)
    {
      const std::string erreur =
          tropLong ? Format(LoadResString(SequenceurCommunication_RS_MessageRefuseAvantAuthentification_D),
                            {static_cast<std::int64_t>(max)})
                   : LoadResString(SequenceurCommunication_RS_ErreurEncapsulation);
      FAbonne->TraiterErreur(canal, erreur);
      FermerCanal(canal, true);
      return;
    }
    // A large message's memory goes back to the system (at most once a second), and the
    // held bytes do not keep the capacity it needed.
    if (avant >= TailleLectureMaxCanal && traites > 0)
    {
      // Capacity up to twice the largest read is kept, which spares ordinary reads a new
      // allocation.
      if (recues.capacity() > 2 * TailleLectureMaxCanal) recues.shrink_to_fit();
      // Freed first, so that RendreMemoireLibre can give this memory back as well.
      messages.clear();
      const std::int64_t maintenant = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count();
      if (maintenant - FDerniereMemoireRendue >= 1000)
      {
        FDerniereMemoireRendue = maintenant;
        RendreMemoireLibre();
      }
    }
    if (!authentifie && !CompterRetenus(canal, recues.size()))
    {
      FAbonne->TraiterErreur(canal, Format(LoadResString(SequenceurCommunication_RS_TropDOctetsRetenus_D),
                                           {static_cast<std::int64_t>(FOctetsMaxAvantAuthentification)}));
      FermerCanal(canal, true);
      return;
    }
  }
  else
    FAbonne->TraiterReceptionDonnees(canal, recues);
  // For encapsulated streams, taille is the size chosen by ExtraireMessages, so a long message
  // needs fewer reads.
  if (ContientCanal(canal)) DemarrerLecture(canal, std::move(recues), taille);
}

void TSequenceurCommunication::DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees,
                                                    std::int32_t AIdEchange)
{
  if (!ContientCanal(ACanal))
  {
    FAbonne->TraiterErreur(ACanal, LoadResString(SequenceurCommunication_RS_CanalInvalide));
    return;
  }
  auto* p = new TParamWriteFile(this, ACanal);
  // A copy, because the port keeps a pointer to the bytes until the packet; the caller may change
  // its vector at once.
  p->FDonnees = ADonnees;
  // Must come before data() is taken for the write: inserting the header can move the storage.
  if (FEncapsulerMessages) EncapsulerMessage(p->FDonnees);
  p->FIdEchange = AIdEchange;
  AjouterParamOperation(p);
  p->FCodeDebut = CodeOperationEnAttente;
  PortTerminaison().Ecrire(static_cast<int>(ACanal), p->FDonnees.data(), p->FDonnees.size(), p->PtrOverlapped());
}

void TSequenceurCommunication::TerminerEcriture(TParamWriteFile* AParam, std::uint32_t ACode)
{
  if (ACode != 0)
  {
    FAbonne->TraiterErreur(AParam->FCanal, FormaterErreurSysteme(SequenceurCommunication_RS_EchecWriteFile_DS, ACode, ""));
    // A descriptor that is gone already is not closed again.
    if (ACode != EBADF && ContientCanal(AParam->FCanal)) FermerCanal(AParam->FCanal, true);
    return;
  }
  if (AParam->FIdEchange != 0) FAbonne->TraiterEnvoiDonnees(AParam->FCanal, AParam->FIdEchange);
}

void TSequenceurCommunication::FermerCanal(TypeCanal ACanal, bool AForcer)
{
  std::vector<TParamCommunication*> operations;
  for (auto& [cle, p] : FDicParamOperations)
  {
    auto* c = dynamic_cast<TParamCommunication*>(p);
    // Operations already cancelled are left out, so they cannot hold up a non-forced close.
    if (c && c->FCanal == ACanal && !c->FOperationAnnulee) operations.push_back(c);
  }
  // A pending write makes a non-forced close return with no report and no later retry; the caller
  // has to ask again.
  if (!AForcer)
    for (auto* c : operations)
      if (c->EmpecheFermetureCanal()) return;
  if (!ContientCanal(ACanal))
  {
    FAbonne->TraiterErreur(ACanal, LoadResString(SequenceurCommunication_RS_CanalInvalide));
    return;
  }
  // Removed before the subscriber is told: if its callback closes the same channel again, that
  // call finds nothing in the list and stops before reaching the descriptor.
  std::erase(FCanaux, ACanal);
  if (auto it = FEtatsCanaux.find(ACanal); it != FEtatsCanaux.end())
  {
    // The channel's share leaves the total along with its entry. If two channels hold 300 and 200
    // bytes, closing the first leaves 200; otherwise departed clients would use up the limit.
    FRetenusAvantAuthentification -= it->second.Retenus;
    FEtatsCanaux.erase(it);
  }
  FAbonne->TraiterFermetureCanal(ACanal);
  // Comes before the descriptor is closed: its waits end with ECANCELED and cannot act on the same
  // number once it is reused.
  PortTerminaison().Annuler(static_cast<int>(ACanal));
  for (auto* c : operations)
  {
    c->FOperationAnnulee = true;
    // The attachment point closes this channel just below, so the open's destructor must not do it
    // again.
    if (auto* o = dynamic_cast<TParamOuvertureCanal*>(c)) o->FCanalRemis = true;
  }
  const std::uint32_t code = FPointDAttache->FermerCanal(ACanal);
  if (code != 0)
    FAbonne->TraiterErreur(ACanal, FormaterErreurSysteme(SequenceurCommunication_RS_ErreurDeconnexion_DS, code, ""));
}

void TSequenceurCommunication::DemanderArret(bool AForcerFermeture)
{
  // Set first, so that an open finishing during the stop does not start another one.
  FArretDemande = true;
  // A copy is walked because FermerCanal erases from FCanaux. The latest channels go first, and
  // without forcing, those with a pending write stay open.
  const std::vector<TypeCanal> canaux = FCanaux;
  for (auto it = canaux.rbegin(); it != canaux.rend(); ++it) FermerCanal(*it, AForcerFermeture);
  // Opens still waiting for a client, or whose client is not taken yet, end without
  // effect (an unclaimed client is closed with its operation).
  for (auto& [cle, p] : FDicParamOperations)
    if (auto* o = dynamic_cast<TParamOuvertureCanal*>(p); o && !o->FCanalRemis) o->FOperationAnnulee = true;
  FPointDAttache->AnnulerOuvertures();
}

void TSequenceurCommunication::DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison)
{
  // The reason is reported while the channel is still listed, ahead of the closing notice. The
  // close is forced, so pending writes do not delay it.
  FAbonne->TraiterErreur(ACanal, ARaison);
  FermerCanal(ACanal, true);
}

void TSequenceurCommunication::AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie)
{
  if (!ContientCanal(ACanal)) return;
  TEtatCanal& e = FEtatsCanaux[ACanal];
  e.Authentifie = AAuthentifie;
  // An authenticated channel is no longer counted in the total.
  FRetenusAvantAuthentification -= e.Retenus;
  e.Retenus = 0;
}

bool TSequenceurCommunication::CompterRetenus(TypeCanal ACanal, std::size_t ARetenus)
{
  TEtatCanal& e = FEtatsCanaux[ACanal];
  // Replaces the channel's earlier share instead of adding to it, since held bytes are carried
  // from read to read. With a total of 500, 300 of it from this channel, holding 50 now gives 250.
  FRetenusAvantAuthentification = FRetenusAvantAuthentification - e.Retenus + ARetenus;
  // Recorded even when the limit is exceeded; the FermerCanal that follows in TerminerLecture
  // takes it out of the total again.
  e.Retenus = ARetenus;
  return FRetenusAvantAuthentification <= FOctetsMaxAvantAuthentification;
}

void TSequenceurCommunication::DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre)
{
  FAbonne->TraiterDiffusionParametre(ACanal, AParametre);
}

void TSequenceurCommunication::Finaliser()
{
  // Forced, so channels that a non-forced stop left open are closed too, before the attachment
  // point itself is finalised.
  const std::vector<TypeCanal> canaux = FCanaux;
  for (auto it = canaux.rbegin(); it != canaux.rend(); ++it) FermerCanal(*it, true);
  const std::uint32_t code = FPointDAttache->Finaliser();
  if (code != 0)
    FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(SequenceurCommunication_RS_EchecFinalisation_DS, code, ""));
}
