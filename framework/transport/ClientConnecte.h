// The connected-clients table of a TCP server endpoint: one row per program it
// serves, directly (an accepted socket) or through a relay connected to it. A table of
// the in-memory engine with five keys, plus a hash index of identifiers for the
// per-message lookups. Row numbers are reused after a deletion, so a walk that may
// close connections goes by identifier.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/database/Xi.h"
#include "framework/transport/I_ControleurBlacklistage.h"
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
  // The blacklisting's mark of that channel, kept from one read's verdict to the next.
  TJetonCanalBlacklistage JetonBlacklistage;
  // Its queues are those of its connection (SocketClient).
  std::int32_t CompteurActivite = 0;
};

inline constexpr std::int32_t COMPTEUR_ACTIVITE_INITIAL = 18;

// Rows numbered from 1, numbers of deleted rows reused: a number is held only while
// its row exists (a connection's own number is cleared with its row). Five keys:
// identifier (unique), socket then identifier, identifier on the main server, parent
// then identifier, address bytes. The table is used outside transactions.
class TXiClientConnecte : public TXi<TypeClientIP>
{
public:
  TXiClientConnecte();

  // As the table's own, keeping the identifier's hash index beside the keys: the
  // per-message lookups cost the same with ten or ten thousand rows.
  using TXi<TypeClientIP>::Ajouter;
  using TXi<TypeClientIP>::Modifier;
  std::uint32_t Ajouter(const void* AContenu) override;
  bool Modifier(std::uint32_t ANumero, const void* AContenu) override;
  bool Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  void Vider() override;

  TIndexComparaison<TypeClientIP>& IndexIdent() const { return *FCles[0]; }
  TIndexComparaison<TypeClientIP>& IndexSocket() const { return *FCles[1]; }
  TIndexComparaison<TypeClientIP>& IndexIdentServeur() const { return *FCles[2]; }
  TIndexComparaison<TypeClientIP>& IndexParent() const { return *FCles[3]; }
  TIndexComparaison<TypeClientIP>& IndexAdresse() const { return *FCles[4]; }
  // Identifiers in parent order (a relay's before what it carried), or in identifier order.
  std::vector<std::int32_t> IdentsParParent() const;
  std::vector<std::int32_t> Idents() const;

  bool TrouverDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  bool TrouverDeSocket(const TConnexionTcp* AConnexion, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // The stored rows, read in place (no copy); nullptr when there is none.
  const TypeClientIP* LigneDIdent(std::int32_t AIdent, std::uint32_t* ANumero = nullptr) const;
  bool TrouverAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // The row of AIdent when it is direct, else the row of its parent (one level).
  bool TrouverParent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const;
  // Rows whose parent is AIdent, the row of AIdent itself excluded.
  TypeListe<std::uint32_t> NumerosAtteintsPar(std::int32_t AIdent) const;

private:
  TIndexComparaison<TypeClientIP>* FCles[5] = {};
  std::unordered_map<std::int32_t, std::uint32_t> FNumeroDIdent;
};
