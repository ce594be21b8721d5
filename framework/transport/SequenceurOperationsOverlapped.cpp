/*
 * Drives the overlapped operations of one thread to their end. An operation registered with
 * AjouterParamOperation stays in FDicParamOperations until Boucler gets its packet from the port,
 * or sees that it ended when it started; Completer then removes it, runs it and frees it. The loop
 * ends once the map is empty, so the command object, held apart in FParamCommandes, does not keep
 * it going.
 */
#include "framework/transport/SequenceurOperationsOverlapped.h"

#include "framework/transport/PortTerminaison.h"

KV_CLASSE_IMPL(TParamOperationOverlapped)
KV_CLASSE_IMPL(TSequenceurOperationsOverlapped)

TSequenceurOperationsOverlapped::TSequenceurOperationsOverlapped() : FPortTerminaison(std::make_unique<TPortTerminaison>()) {}

TSequenceurOperationsOverlapped::~TSequenceurOperationsOverlapped()
{
  // Operations still outstanding when the loop did not run to its end.
  for (auto& [cle, p] : FDicParamOperations) delete p;
}

void TSequenceurOperationsOverlapped::AttacherAPortTerminaison(int AHandle) { FPortTerminaison->Attacher(AHandle); }

void TSequenceurOperationsOverlapped::AjouterParamOperation(TParamOperationOverlapped* AParam)
{
  FDicParamOperations[AParam->PtrOverlapped()] = AParam;
}

// Only forgets the operation, without freeing it: from here on that is up to the caller.
void TSequenceurOperationsOverlapped::EnleverParamOperation(TParamOperationOverlapped* AParam)
{
  FDicParamOperations.erase(AParam->PtrOverlapped());
}

void TSequenceurOperationsOverlapped::SignalerPtrOverlapped(const void* APtrOverlapped)
{
  FPortTerminaison->Signaler(APtrOverlapped, 0, 0);
}

void TSequenceurOperationsOverlapped::SignalerParamOperation(TParamOperationOverlapped* AParam)
{
  SignalerPtrOverlapped(AParam->PtrOverlapped());
}

void TSequenceurOperationsOverlapped::SignalerCommandes() { SignalerPtrOverlapped(FParamCommandes); }

void TSequenceurOperationsOverlapped::DetruireParamCommandes()
{
  delete FParamCommandes;
  FParamCommandes = nullptr;
}

void TSequenceurOperationsOverlapped::TraiterFinInattendue(const void*, std::uint32_t, std::uint32_t) {}

void TSequenceurOperationsOverlapped::Completer(TParamOperationOverlapped* AParam, std::uint32_t ACode, std::uint32_t ANbOctets)
{
  // Out of the map before Terminer runs, so Terminer can register a next operation; the unique_ptr
  // frees this one even when Terminer raises. A cancelled one is freed without being run.
  FDicParamOperations.erase(AParam->PtrOverlapped());
  std::unique_ptr<TParamOperationOverlapped> p(AParam);
  if (!p->FOperationAnnulee) p->Terminer(ACode, ANbOctets);
}

void TSequenceurOperationsOverlapped::Boucler()
{
  while (!FDicParamOperations.empty())
  {
    // An operation that ended (or failed) when it started has no packet coming.
    TParamOperationOverlapped* immediate = nullptr;
    for (auto& [cle, p] : FDicParamOperations)
      if (p->FCodeDebut != CodeOperationEnAttente)
      {
        immediate = p;
        break;
      }
    // An operation already ended makes the wait 0: a packet already queued still goes first, and
    // the operation is completed when there is none.
    const std::int64_t attente = immediate ? 0 : (FAttenteMax > 0 ? FAttenteMax : -1);
    const void* cle = nullptr;
    std::uint32_t code = 0, n = 0;
    if (FPortTerminaison->Attendre(attente, cle, code, n))
    {
      // The key is looked up before being used as a pointer, since a late packet may name an
      // operation already freed.
      auto it = FDicParamOperations.find(cle);
      if (it != FDicParamOperations.end())
        Completer(it->second, code, n);
      else if (FParamCommandes && cle == FParamCommandes->PtrOverlapped())
        FParamCommandes->Terminer(code, n);
      else
        TraiterFinInattendue(cle, code, n);
    }
    else if (immediate)
      Completer(immediate, immediate->FCodeDebut, immediate->FNbOctetsDebut);
    else if (FParamCommandes)
      FParamCommandes->Terminer(CodeDelaiExpire, 0);
  }
}
