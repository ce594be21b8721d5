// The completion port of a communication thread: an Asio io_context that one thread
// serves. Every operation started through it ends with exactly one completion packet
// (the operation's key, a result code, a byte count) that the loop takes with
// Attendre, even when the operation was cancelled, so the key's owner may free it then.
// Result codes are errno values; 0 is success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Start code of an operation whose completion packet will come later.
inline constexpr std::uint32_t CodeOperationEnAttente = 997;
// Code of a wait that ended without a packet.
inline constexpr std::uint32_t CodeDelaiExpire = 258;

class TPortTerminaison
{
public:
  TPortTerminaison();
  ~TPortTerminaison();
  TPortTerminaison(const TPortTerminaison&) = delete;
  TPortTerminaison& operator=(const TPortTerminaison&) = delete;

  // Associates a non-blocking descriptor with the port; the caller keeps it and closes it.
  void Attacher(int AHandle);
  // Cancels the descriptor's operations (their packets carry ECANCELED); true when it was attached.
  bool Annuler(int AHandle);
  // Cancels and forgets the descriptor, before its owner closes it.
  void Detacher(int AHandle);

  // Posts a packet; callable from any thread.
  void Signaler(const void* ACle, std::uint32_t ACode, std::uint32_t ANbOctets);
  // Packet (ACle, 0, 0) once the descriptor is readable, or the error.
  void AttendreLecture(int AHandle, const void* ACle);
  // Reads what is there, up to ATaille bytes; end of stream gives (0, 0).
  void Lire(int AHandle, std::uint8_t* ATampon, std::size_t ATaille, const void* ACle);
  // Reads one whole message of a message socket, growing ATampon to its size.
  void LireMessage(int AHandle, std::vector<std::uint8_t>* ATampon, const void* ACle);
  // Writes all the bytes (no SIGPIPE); the bytes stay alive until the packet.
  void Ecrire(int AHandle, const std::uint8_t* ADonnees, std::size_t ATaille, const void* ACle);

  // Waits for a client on a listening socket and accepts it (non-blocking, close on
  // exec) into *ACanal; *ACanal must live until the packet.
  void Accepter(int AHandleEcoute, std::uint64_t* ACanal, const void* ACle);
  // Connects an attached non-blocking socket to AAdresse (a sockaddr of ALongueur bytes):
  // 0 when done at once (no packet), CodeOperationEnAttente when the packet (ACle, result,
  // 0) will tell, or the error (no packet).
  std::uint32_t Connecter(int AHandle, const void* AAdresse, std::uint32_t ALongueur, const void* ACle);

  // On the serving thread: the next packet, waiting up to ADelaiMs (0: not at all,
  // negative: no limit); false when the delay expired.
  bool Attendre(std::int64_t ADelaiMs, const void*& ACle, std::uint32_t& ACode, std::uint32_t& ANbOctets);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
