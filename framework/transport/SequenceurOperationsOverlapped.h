// The generic completion loop of a communication thread: it owns the completion port,
// tracks every outstanding operation by its key and hands each completion to the
// operation that started it. One thread serves it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "framework/core/Classe.h"

class TPortTerminaison;

// One operation in flight; owned by the sequencer while outstanding, freed by it
// after its completion.
class TParamOperationOverlapped : public TObject
{
  KV_CLASSE(TParamOperationOverlapped, TObject)
  TParamOperationOverlapped() = default;

  // 0 = completed at once, CodeOperationEnAttente = pending, other = failed to start.
  std::uint32_t FCodeDebut = 0;
  std::uint32_t FNbOctetsDebut = 0;
  // Set when the channel closes or the sequencer stops: the completion is discarded.
  bool FOperationAnnulee = false;
  // The key the completion packets carry.
  const void* PtrOverlapped() const { return this; }

  virtual void Terminer(std::uint32_t ACodeErreur, std::uint32_t ANbOctets) = 0;
};

class TSequenceurOperationsOverlapped : public TObject
{
  KV_CLASSE(TSequenceurOperationsOverlapped, TObject)
  TSequenceurOperationsOverlapped();
  ~TSequenceurOperationsOverlapped() override;  // frees neither the command object nor outstanding operations' owners

  void AttacherAPortTerminaison(int AHandle);
  void AjouterParamOperation(TParamOperationOverlapped* AParam);
  void EnleverParamOperation(TParamOperationOverlapped* AParam);
  // Posts a packet (0 bytes); callable from any thread.
  void SignalerPtrOverlapped(const void* APtrOverlapped);
  void SignalerParamOperation(TParamOperationOverlapped* AParam);
  void SignalerCommandes();

  // Runs on the calling thread while at least one operation is outstanding.
  void Boucler();

  TPortTerminaison& PortTerminaison() { return *FPortTerminaison; }
  TParamOperationOverlapped* ParamCommandes() const { return FParamCommandes; }
  void SetParamCommandes(TParamOperationOverlapped* AParam) { FParamCommandes = AParam; }
  std::int64_t AttenteMax() const { return FAttenteMax; }
  void SetAttenteMax(std::int64_t AValeur) { FAttenteMax = AValeur; }
  void DetruireParamCommandes();
  std::size_t NombreOperations() const { return FDicParamOperations.size(); }

protected:
  virtual void TraiterFinInattendue(const void* APtrOverlapped, std::uint32_t ACodeErreur, std::uint32_t ANbOctets);
  // The outstanding operations, by key.
  std::map<const void*, TParamOperationOverlapped*> FDicParamOperations;

private:
  void Completer(TParamOperationOverlapped* AParam, std::uint32_t ACode, std::uint32_t ANbOctets);

  std::unique_ptr<TPortTerminaison> FPortTerminaison;
  TParamOperationOverlapped* FParamCommandes = nullptr;
  std::int64_t FAttenteMax = 0;
};
