/*
 * Keeps a table of client connections with five sort indexes and a map from IdentConnexion to row
 * number. The methods that change the table let the TXi base act first and then update the map, so
 * a refused change leaves the map as it was. Lookups turn a key into a row number, 0 meaning none
 * found, and Lire then fills the client and gives the result.
 */
#include "framework/transport/ClientConnecte.h"

#include <cstring>
#include <functional>

namespace
{
// Compares instead of subtracting, as the difference of two distant values could overflow.
int Comparer(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
int ComparerSocket(const TConnexionTcp* A, const TConnexionTcp* B)
{
  // std::less orders unrelated pointers consistently, which the bare < operator does not promise.
  return std::less<const TConnexionTcp*>()(A, B) ? -1 : (A == B ? 0 : 1);
}
}  // namespace

TXiClientConnecte::TXiClientConnecte()
{
  using T = TypeClientIP;
  // Positions in FCles matter, as the methods below pick an index by number: 0 by ident, 1 by
  // socket, 2 by server ident, 3 by parent.
  FCles[0] = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) { return Comparer(A.IdentConnexion, B.IdentConnexion); });
  // At level 1 only the socket counts, so a key holding nothing else matches its rows; otherwise
  // the ident orders rows that share a socket.
  FCles[1] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t ALevel) {
    const int c = ComparerSocket(A.SocketClient, B.SocketClient);
    return c != 0 || ALevel == 1 ? c : Comparer(A.IdentConnexion, B.IdentConnexion);
  });
  FCles[2] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
    return Comparer(A.IdentConnexionServeur, B.IdentConnexionServeur);
  });
  FCles[3] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t ALevel) {
    const int c = Comparer(A.IdentConnexionParent, B.IdentConnexionParent);
    return c != 0 || ALevel == 1 ? c : Comparer(A.IdentConnexion, B.IdentConnexion);
  });
  FCles[4] = &CreerIndex(false, [](const T& A, const T& B, std::int32_t) {
    const int c = std::memcmp(A.Adresse.Octets.data(), B.Adresse.Octets.data(), 16);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  });
}

std::uint32_t TXiClientConnecte::Ajouter(const void* AContenu)
{
  const std::uint32_t n = TXi<TypeClientIP>::Ajouter(AContenu);
  // A row number of 0 means the base added nothing, so no map entry is made.
  if (n) FNumeroDIdent[static_cast<const TypeClientIP*>(AContenu)->IdentConnexion] = n;
  return n;
}

bool TXiClientConnecte::Modifier(std::uint32_t ANumero, const void* AContenu)
{
  const TypeClientIP* avant = Ligne(ANumero);
  // The old ident is copied before the base call, which may overwrite the row that avant points
  // to.
  const std::int32_t ancien = avant ? avant->IdentConnexion : 0;
  if (!TXi<TypeClientIP>::Modifier(ANumero, AContenu)) return false;
  const std::int32_t nouveau = static_cast<const TypeClientIP*>(AContenu)->IdentConnexion;
  if (ancien != nouveau)
  {
    FNumeroDIdent.erase(ancien);
    FNumeroDIdent[nouveau] = ANumero;
  }
  return true;
}

bool TXiClientConnecte::Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  // Idents are gathered while the rows can still be read. AHigh is the last index, not a count, so
  // -1 stands for an empty array.
  std::vector<std::int32_t> idents;
  for (std::int32_t i = 0; i <= AHigh; ++i)
    if (const TypeClientIP* c = Ligne(ANumeros[i])) idents.push_back(c->IdentConnexion);
  if (!TXi<TypeClientIP>::Supprimer(ANumeros, AHigh)) return false;
  for (std::int32_t id : idents) FNumeroDIdent.erase(id);
  return true;
}

void TXiClientConnecte::Vider()
{
  TXi<TypeClientIP>::Vider();
  FNumeroDIdent.clear();
}

std::vector<std::int32_t> TXiClientConnecte::IdentsParParent() const
{
  std::vector<std::int32_t> r;
  // Follows the parent index, by parent and then by ident: the (parent, ident) pairs (5, 9), (5,
  // 7), (2, 8) come out as 8, 7, 9.
  for (std::uint32_t n : FCles[3]->ListeNumeros()) r.push_back(Ligne(n)->IdentConnexion);
  return r;
}

std::vector<std::int32_t> TXiClientConnecte::Idents() const
{
  std::vector<std::int32_t> r;
  for (std::uint32_t n : FCles[0]->ListeNumeros()) r.push_back(Ligne(n)->IdentConnexion);
  return r;
}

bool TXiClientConnecte::TrouverDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  LigneDIdent(AIdent, &ANumero);
  return Lire(ANumero, AClient);
}

const TypeClientIP* TXiClientConnecte::LigneDIdent(std::int32_t AIdent, std::uint32_t* ANumero) const
{
  auto it = FNumeroDIdent.find(AIdent);
  const std::uint32_t n = it == FNumeroDIdent.end() ? 0 : it->second;
  if (ANumero) *ANumero = n;
  return n ? Ligne(n) : nullptr;
}

bool TXiClientConnecte::TrouverDeSocket(const TConnexionTcp* AConnexion, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  TypeClientIP cle;
  cle.SocketClient = const_cast<TConnexionTcp*>(AConnexion);
  // A null connection is not searched for, since it would match rows whose SocketClient is null.
  ANumero = AConnexion ? FCles[1]->PremierNumeroPourCle(cle, 1) : 0;
  return Lire(ANumero, AClient);
}

bool TXiClientConnecte::TrouverAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  TypeClientIP cle;
  cle.IdentConnexionServeur = AIdentServeur;
  ANumero = FCles[2]->PremierNumeroPourCle(cle, 0);
  return Lire(ANumero, AClient);
}

bool TXiClientConnecte::TrouverParent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  if (!TrouverDIdent(AIdent, ANumero, AClient)) return false;
  // A direct connection is its own answer; otherwise a single step leads to the parent's row,
  // without climbing further. If that row is absent, ANumero ends as 0.
  if (AClient.ConnexionDirecte) return true;
  return TrouverDIdent(AClient.IdentConnexionParent, ANumero, AClient);
}

TypeListe<std::uint32_t> TXiClientConnecte::NumerosAtteintsPar(std::int32_t AIdent) const
{
  TypeClientIP cle;
  cle.IdentConnexionParent = AIdent;
  TypeListe<std::uint32_t> r;
  // A row that names itself as parent is left out. With pairs (3, 3), (3, 7), (3, 9) of parent and
  // ident, asking for 3 gives the rows of 7 and 9; their own children are not followed.
  for (std::uint32_t n : FCles[3]->NumerosPourCle(cle, 1))
    if (Ligne(n)->IdentConnexion != AIdent) r.Append(n);
  return r;
}
