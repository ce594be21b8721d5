#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/transport/PortTerminaison.h"
#include "framework/transport/SequenceurOperationsOverlapped.h"

namespace
{
struct TJournalOperations
{
  std::vector<std::uint32_t> Codes;
  int Ticks = 0;
};

class TOperationNotee : public TParamOperationOverlapped
{
public:
  using Heritee = TParamOperationOverlapped;
  explicit TOperationNotee(TJournalOperations& AJournal) : FJournal(AJournal) {}
  void Terminer(std::uint32_t ACode, std::uint32_t) override { FJournal.Codes.push_back(ACode); }

private:
  TJournalOperations& FJournal;
};

// The command object: on its first tick without activity it cancels the pending read.
class TCommandeAnnulante : public TParamOperationOverlapped
{
public:
  using Heritee = TParamOperationOverlapped;
  TCommandeAnnulante(TJournalOperations& AJournal, TPortTerminaison& APort, int AHandle)
      : FJournal(AJournal), FPort(APort), FHandle(AHandle)
  {
  }
  void Terminer(std::uint32_t ACode, std::uint32_t ANbOctets) override
  {
    FJournal.Codes.push_back(ACode + 1000 * ANbOctets);
    if (ACode == CodeDelaiExpire && FJournal.Ticks++ == 0) FPort.Annuler(FHandle);
  }

private:
  TJournalOperations& FJournal;
  TPortTerminaison& FPort;
  int FHandle;
};
}  // namespace

TEST(SequenceurOperationsOverlapped, OperationsImmediatesPuisAttenteBorneeEtAnnulation)
{
  int paire[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, paire), 0);
  TJournalOperations journal;
  TSequenceurOperationsOverlapped sequenceur;
  sequenceur.SetParamCommandes(new TCommandeAnnulante(journal, sequenceur.PortTerminaison(), paire[0]));
  sequenceur.SetAttenteMax(5);
  sequenceur.AttacherAPortTerminaison(paire[0]);

  // A read that nothing will satisfy, an operation that failed to start and one that ended at once.
  auto* lecture = new TOperationNotee(journal);
  std::vector<std::uint8_t> tampon(16);
  sequenceur.AjouterParamOperation(lecture);
  lecture->FCodeDebut = CodeOperationEnAttente;
  sequenceur.PortTerminaison().Lire(paire[0], tampon.data(), tampon.size(), lecture->PtrOverlapped());
  auto* echec = new TOperationNotee(journal);
  echec->FCodeDebut = 13;
  sequenceur.AjouterParamOperation(echec);
  auto* annulee = new TOperationNotee(journal);
  annulee->FOperationAnnulee = true;
  sequenceur.AjouterParamOperation(annulee);

  sequenceur.Boucler();
  EXPECT_EQ(sequenceur.NombreOperations(), 0u);
  // The failed start completes with its own code without waiting, the cancelled one
  // says nothing, the idle wait ticks the command object (258, 0 bytes), and the
  // cancelled read comes back with ECANCELED.
  ASSERT_EQ(journal.Codes.size(), 3u);
  EXPECT_EQ(journal.Codes[0], 13u);
  EXPECT_EQ(journal.Codes[1], CodeDelaiExpire);
  EXPECT_EQ(journal.Codes[2], static_cast<std::uint32_t>(ECANCELED));
  sequenceur.DetruireParamCommandes();
  sequenceur.PortTerminaison().Detacher(paire[0]);
  ::close(paire[0]);
  ::close(paire[1]);
}
