// The connected-clients table of a TCP server endpoint: one row per program it
// serves, directly (an accepted socket) or through a relay connected to it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/database/Xi.h"
#include "framework/transport/TrameTCP.h"

class TConnexionTcp;

struct TypeClientIP
{
  TAdresseSocketIPv4 Adresse;
  // The accepted connection of a direct program (the endpoint owns it); nullptr behind
  // a relay, or once the connection has gone while the row waits.
  TConnexionTcp* SocketClient = nullptr;
  bool ConnexionPrete = false;
  bool ConnexionDirecte = false;
  std::int32_t IdentConnexion = 0;
  std::int32_t IdentConnexionParent = 0;
  std::int32_t IdentConnexionServeur = 0;
  std::string NomCanal;
  // Its queues are those of its connection (SocketClient).
  std::int32_t CompteurActivite = 0;
};

inline constexpr std::int32_t COMPTEUR_ACTIVITE_INITIAL = 18;

// Rows numbered from 1; five keys: identifier (unique), socket then identifier,
// identifier on the main server, parent then identifier, address bytes.
class TXiClientConnecte : public TXi<TypeClientIP>
{
public:
  TXiClientConnecte();

  // As the table's own, keeping the identifier's hash index beside the keys: the
  // per-message lookups cost the same with ten or ten thousand rows.
  std::uint32_t Ajouter(const TypeClientIP& AClient);
  bool Modifier(std::uint32_t ANumero, const TypeClientIP& AClient);
  bool SupprimerArticle(std::uint32_t ANumero);

  const TIndexComparaison_& IndexIdent() const { return *FCles[0]; }
  const TIndexComparaison_& IndexSocket() const { return *FCles[1]; }
  const TIndexComparaison_& IndexIdentServeur() const { return *FCles[2]; }
  const TIndexComparaison_& IndexParent() const { return *FCles[3]; }
  const TIndexComparaison_& IndexAdresse() const { return *FCles[4]; }

  bool TrouverDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  bool TrouverDeSocket(const TConnexionTcp* AConnexion, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // The stored rows, read in place (no copy); nullptr when there is none.
  const TypeClientIP* LigneDIdent(std::int32_t AIdent, std::uint32_t* ANumero = nullptr) const;
  const TypeClientIP* Ligne(std::uint32_t ANumero) const { return static_cast<const TypeClientIP*>(GetArticle(ANumero)); }
  bool TrouverAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // The row of AIdent when it is direct, else the row of its parent (one level).
  bool TrouverParent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // Rows whose parent is AIdent, the row of AIdent itself excluded.
  TypeListe<std::uint32_t> NumerosAtteintsPar(std::int32_t AIdent) const;

private:
  const TIndexComparaison_* FCles[5] = {};
  std::unordered_map<std::int32_t, std::uint32_t> FNumeroDIdent;
};
