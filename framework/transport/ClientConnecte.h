// The connected-clients table of a TCP server endpoint: one row per program it
// serves, directly (an accepted socket) or through a relay connected to it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/Xi.h"
#include "framework/transport/TrameTCP.h"

class TSocketTcp;

struct TypeClientIP
{
  TAdresseSocketIPv4 Adresse;
  // The accepted socket of a direct connection; nullptr behind a relay, or once the
  // socket has gone while the row waits.
  TSocketTcp* SocketClient = nullptr;
  bool ConnexionPrete = false;
  bool ConnexionDirecte = false;
  std::int32_t IdentConnexion = 0;
  std::int32_t IdentConnexionParent = 0;
  std::int32_t IdentConnexionServeur = 0;
  std::string NomCanal;
  // [0] send queue, [1] receive queue; counted by hand (AddRef/ReleaseRef), never by a copy.
  TBufferDynamique* BuffersCommunication[2] = {nullptr, nullptr};
  std::int32_t CompteurActivite = 0;
};

inline constexpr std::int32_t COMPTEUR_ACTIVITE_INITIAL = 18;

// Rows numbered from 1; five keys: identifier (unique), socket then identifier,
// identifier on the main server, parent then identifier, address bytes.
class TXiClientConnecte : public TXi<TypeClientIP>
{
public:
  TXiClientConnecte();

  const TIndexComparaison_& IndexIdent() const { return *FCles[0]; }
  const TIndexComparaison_& IndexSocket() const { return *FCles[1]; }
  const TIndexComparaison_& IndexIdentServeur() const { return *FCles[2]; }
  const TIndexComparaison_& IndexParent() const { return *FCles[3]; }
  const TIndexComparaison_& IndexAdresse() const { return *FCles[4]; }

  bool TrouverDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  bool TrouverDeSocket(const TSocketTcp* ASocket, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  bool TrouverAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // The row of AIdent when it is direct, else the row of its parent (one level).
  bool TrouverParent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // Rows whose parent is AIdent, the row of AIdent itself excluded.
  TypeListe<std::uint32_t> NumerosAtteintsPar(std::int32_t AIdent) const;

private:
  const TIndexComparaison_* FCles[5] = {};
};
