// TBufferDynamique: the byte queue of a TCP connection. Received bytes accumulate
// in it until a whole frame is there; bytes not yet taken by the socket wait in it.
// A read can be undone (Sauver / Restaurer) or committed (ReInitSauvegarde), so a
// frame that has not fully arrived costs no copy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

class TBufferDynamique
{
public:
  explicit TBufferDynamique(std::int32_t ATailleBuffer = 0);
  TBufferDynamique(const TBufferDynamique&) = delete;
  TBufferDynamique& operator=(const TBufferDynamique&) = delete;
  ~TBufferDynamique();

  // Appends a copy of the bytes (nothing for 0 bytes): as one block, or at the end of
  // the last unread block while both are small.
  bool Put(const void* ABuf, std::int64_t ACount);
  // Appends the bytes without copying them.
  void Put(TBytes&& ABloc);
  // Appends the pieces one after the other, copied: at the end of the last unread block
  // when it has room for them all, else in one block (the kept one when it is big
  // enough), given room for the pieces of a batch when bytes already wait.
  void Put(std::span<const std::span<const std::uint8_t>> AMorceaux);
  // Copies ACount unread bytes; false, reading nothing, when fewer are queued.
  bool Get(void* ABuf, std::int64_t ACount);
  // Copies ACount unread bytes into AOctets (replaced); false when fewer are queued.
  bool Get(TBytes& AOctets, std::int64_t ACount);
  std::int64_t GetSize() const { return FNonLus; }
  bool EstVide() const { return FNonLus == 0; }

  void Sauver();
  void Restaurer();
  void ReInitSauvegarde();
  void Clear();

  // Receives what the socket holds into one new block; false when nothing waits.
  bool LireSocket(int ASocket);
  // Sends what the socket takes; the rest stays queued. False when the socket failed.
  bool EcrireSocket(int ASocket);

  // Explicit sharing between the owner and temporary users.
  void AddRef() { ++FRefCount; }
  // True when the queue was freed.
  bool ReleaseRef();

private:
  static constexpr std::size_t TAILLE_PETIT_BLOC = 4096;
  // The largest emptied block kept for reuse (a connection holds at most one).
  static constexpr std::size_t TAILLE_BLOC_GARDE = 16384;
  void OublierLus();

  // FBlocs[0] is the oldest block kept. A vector, not a deque: an empty deque holds a map
  // and a node (about 570 bytes), and every connection has two queues, most of them empty.
  // The blocks read are given back at once; their slots leave the front only once they
  // are half the vector, so a deep queue read block by block moves each slot once.
  std::vector<TBytes> FBlocs;
  TBytes FLibre;              // a block read whole, emptied, its memory kept
  std::size_t FPremier = 0;   // block that holds the read position
  std::size_t FOublies = 0;   // the slots before it already given back
  std::size_t FSrc = 0;       // read position inside it
  bool FSauve = false;
  std::size_t FSauvePremier = 0;
  std::size_t FSauveSrc = 0;
  std::int64_t FSauveNonLus = 0;
  std::int64_t FNonLus = 0;
  std::int32_t FRefCount = 1;
};
