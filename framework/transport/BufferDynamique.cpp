/*
 * Keeps a connection's bytes as a list of blocks, with a read position made of a block index and
 * an offset inside that block. The Put methods append at the back, while Get and EcrireSocket
 * consume from the front and then let OublierLus give back the memory of what was read. No empty
 * block is ever queued, which the reading loops rely on to advance. Between Sauver and either
 * Restaurer or ReInitSauvegarde, blocks already read stay in place so that the read can be undone.
 */
#include "framework/transport/BufferDynamique.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

TBufferDynamique::TBufferDynamique(std::int32_t) {}

TBufferDynamique::~TBufferDynamique() = default;

bool TBufferDynamique::Put(const void* ABuf, std::int64_t ACount)
{
  if (ACount <= 0) return true;
  const auto* o = static_cast<const std::uint8_t*>(ABuf);
  // Small pieces join the unread last block: a peer sending a byte at a time must not
  // cost a block (and its allocation) per byte.
  const auto n = static_cast<std::size_t>(ACount);
  if (n < TAILLE_PETIT_BLOC && FPremier < FBlocs.size() && FBlocs.back().size() + n <= TAILLE_PETIT_BLOC)
  {
    TBytes& dernier = FBlocs.back();
    // The full 4096 bytes are reserved at once, so the small pieces that follow join without
    // growing the block again.
    if (dernier.capacity() < TAILLE_PETIT_BLOC) dernier.reserve(TAILLE_PETIT_BLOC);
    dernier.insert(dernier.end(), o, o + n);
  }
  else if (FLibre.capacity() >= n)
  {
    // The block read last lends its memory: a connection's steady reads allocate nothing.
    FLibre.assign(o, o + n);
    FBlocs.push_back(std::move(FLibre));
    FLibre = TBytes();
  }
  else
    FBlocs.emplace_back(o, o + n);
  FNonLus += ACount;
  return true;
}

void TBufferDynamique::Put(TBytes&& ABloc)
{
  if (ABloc.empty()) return;
  FNonLus += static_cast<std::int64_t>(ABloc.size());
  FBlocs.push_back(std::move(ABloc));
}

// Bytes go into the last block only if its spare capacity holds them all, so queued bytes are not
// moved by a reallocation.
void TBufferDynamique::Put(std::span<const std::span<const std::uint8_t>> AMorceaux)
{
  std::size_t n = 0;
  for (const auto& m : AMorceaux) n += m.size();
  if (n == 0) return;
  // Frames queued for one send share blocks: no block (and no allocation) per frame.
  const bool attente = FPremier < FBlocs.size();
  if (!attente || FBlocs.back().capacity() - FBlocs.back().size() < n)
  {
    TBytes bloc;
    if (FLibre.capacity() >= n) bloc.swap(FLibre);
    // A lone frame takes its own size, so that an idle connection keeps little; a
    // batch building up takes room for the frames that follow.
    bloc.reserve(attente ? std::max(n, TAILLE_BLOC_GARDE) : n);
    FBlocs.push_back(std::move(bloc));
  }
  TBytes& dernier = FBlocs.back();
  for (const auto& m : AMorceaux) dernier.insert(dernier.end(), m.begin(), m.end());
  FNonLus += static_cast<std::int64_t>(n);
}

bool TBufferDynamique::Get(void* ABuf, std::int64_t ACount)
{
  if (ACount < 0 || ACount > FNonLus) return false;
  auto* d = static_cast<std::uint8_t*>(ABuf);
  std::size_t reste = static_cast<std::size_t>(ACount);
  while (reste > 0)
  {
    const TBytes& bloc = FBlocs[FPremier];
    std::size_t n = std::min(reste, bloc.size() - FSrc);
    std::memcpy(d, bloc.data() + FSrc, n);
    d += n;
    reste -= n;
    FSrc += n;
    if (FSrc == bloc.size())
    {
      ++FPremier;
      FSrc = 0;
    }
  }
  FNonLus -= ACount;
  // While a read may still be undone, the blocks it went through must keep their bytes for
  // Restaurer.
  if (!FSauve) OublierLus();
  return true;
}

bool TBufferDynamique::Get(TBytes& AOctets, std::int64_t ACount)
{
  if (ACount < 0 || ACount > FNonLus) return false;
  AOctets.resize(static_cast<std::size_t>(ACount));
  return Get(AOctets.data(), ACount);
}

void TBufferDynamique::OublierLus()
{
  if (FPremier == FOublies) return;
  // The last block read whole is kept, emptied, for the next copy, when it is small.
  if (TBytes& lu = FBlocs[FPremier - 1]; lu.capacity() <= TAILLE_BLOC_GARDE && lu.capacity() > FLibre.capacity())
  {
    lu.clear();
    FLibre.swap(lu);
  }
  // Swapping with an empty vector frees the memory, where clear would keep the capacity.
  for (std::size_t i = FOublies; i < FPremier; ++i) TBytes().swap(FBlocs[i]);
  FOublies = FPremier;
  // With 10 slots, 4 read leave the vector as it is (8 < 10), and the fifth triggers the erase. A
  // queue read to its end is erased at once.
  if (2 * FPremier < FBlocs.size()) return;
  FBlocs.erase(FBlocs.begin(), FBlocs.begin() + static_cast<std::ptrdiff_t>(FPremier));
  FPremier = FOublies = 0;
}

// The unread count is saved too and put back as it was, so nothing may be appended before
// Restaurer.
void TBufferDynamique::Sauver()
{
  FSauve = true;
  FSauvePremier = FPremier;
  FSauveSrc = FSrc;
  FSauveNonLus = FNonLus;
}

void TBufferDynamique::Restaurer()
{
  if (!FSauve) return;
  FPremier = FSauvePremier;
  FSrc = FSauveSrc;
  FNonLus = FSauveNonLus;
  FSauve = false;
}

void TBufferDynamique::ReInitSauvegarde()
{
  FSauve = false;
  OublierLus();
}

void TBufferDynamique::Clear()
{
  FBlocs.clear();
  TBytes().swap(FLibre);
  FPremier = FOublies = 0;
  FSrc = 0;
  FNonLus = 0;
  FSauve = false;
}

bool TBufferDynamique::LireSocket(int ASocket)
{
  int enAttente = 0;
  // A peer that has closed its side also leaves zero bytes waiting, so false alone does not tell
  // silence from an end of stream.
  if (::ioctl(ASocket, FIONREAD, &enAttente) != 0 || enAttente <= 0) return false;
  TBytes bloc(static_cast<std::size_t>(enAttente));
  ssize_t n = ::recv(ASocket, bloc.data(), bloc.size(), MSG_DONTWAIT);
  if (n > 0)
  {
    bloc.resize(static_cast<std::size_t>(n));
    Put(std::move(bloc));
  }
  return true;
}

bool TBufferDynamique::EcrireSocket(int ASocket)
{
  while (FNonLus > 0)
  {
    // One call gathers at most 64 blocks; a deeper queue takes further turns of the loop.
    iovec morceaux[64];
    int nb = 0;
    for (std::size_t i = FPremier; i < FBlocs.size() && nb < 64; ++i, ++nb)
    {
      std::size_t debut = i == FPremier ? FSrc : 0;
      morceaux[nb].iov_base = FBlocs[i].data() + debut;
      morceaux[nb].iov_len = FBlocs[i].size() - debut;
    }
    msghdr m{};
    m.msg_iov = morceaux;
    m.msg_iovlen = static_cast<std::size_t>(nb);
    // MSG_NOSIGNAL turns a write to a broken connection into an error code, where SIGPIPE would
    // end the process.
    ssize_t n = ::sendmsg(ASocket, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (n <= 0) break;
    // Consume what the socket took.
    std::size_t pris = static_cast<std::size_t>(n);
    bool saufAvant = FSauve;
    FSauve = false;
    while (pris > 0)
    {
      std::size_t dispo = FBlocs[FPremier].size() - FSrc;
      std::size_t k = std::min(pris, dispo);
      FSrc += k;
      pris -= k;
      if (FSrc == FBlocs[FPremier].size())
      {
        ++FPremier;
        FSrc = 0;
      }
    }
    FNonLus -= n;
    FSauve = saufAvant;
    if (!FSauve) OublierLus();
    std::size_t total = 0;
    for (int i = 0; i < nb; ++i) total += morceaux[i].iov_len;
    if (static_cast<std::size_t>(n) < total) break;  // the socket is full
  }
  return true;
}

bool TBufferDynamique::ReleaseRef()
{
  if (--FRefCount > 0) return false;
  // The object must come from new, and its caller must not touch it once this returns true. The
  // count is a plain integer, so holders must not race on it.
  delete this;
  return true;
}
