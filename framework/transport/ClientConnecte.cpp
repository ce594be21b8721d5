#include "framework/transport/ClientConnecte.h"

#include <cstring>
#include <functional>

namespace
{
int Comparer(std::int64_t A, std::int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
int ComparerSocket(const TConnexionTcp* A, const TConnexionTcp* B)
{
  return std::less<const TConnexionTcp*>()(A, B) ? -1 : (A == B ? 0 : 1);
}
}  // namespace

TXiClientConnecte::TXiClientConnecte() : TXi<TypeClientIP>(0)
{
  using T = TypeClientIP;
  FCles[0] = &TIndexComparaison_::Create(
      *this, AdapterComparateurContenu<T>([](const T& A, const T& B, bool) { return Comparer(A.IdentConnexion, B.IdentConnexion); }),
      TAuxDeclIndex::ModeIndexation(true));
  FCles[1] = &TIndexComparaison_::Create(*this, AdapterComparateurContenu<T>([](const T& A, const T& B, bool APartiel) {
                                           int c = ComparerSocket(A.SocketClient, B.SocketClient);
                                           return c != 0 || APartiel ? c : Comparer(A.IdentConnexion, B.IdentConnexion);
                                         }),
                                         TAuxDeclIndex::ModeIndexation(false));
  FCles[2] = &TIndexComparaison_::Create(*this, AdapterComparateurContenu<T>([](const T& A, const T& B, bool) {
                                           return Comparer(A.IdentConnexionServeur, B.IdentConnexionServeur);
                                         }),
                                         TAuxDeclIndex::ModeIndexation(false));
  FCles[3] = &TIndexComparaison_::Create(*this, AdapterComparateurContenu<T>([](const T& A, const T& B, bool APartiel) {
                                           int c = Comparer(A.IdentConnexionParent, B.IdentConnexionParent);
                                           return c != 0 || APartiel ? c : Comparer(A.IdentConnexion, B.IdentConnexion);
                                         }),
                                         TAuxDeclIndex::ModeIndexation(false));
  FCles[4] = &TIndexComparaison_::Create(*this, AdapterComparateurContenu<T>([](const T& A, const T& B, bool) {
                                           int c = std::memcmp(A.Adresse.Octets.data(), B.Adresse.Octets.data(), 16);
                                           return c < 0 ? -1 : (c > 0 ? 1 : 0);
                                         }),
                                         TAuxDeclIndex::ModeIndexation(false));
}

bool TXiClientConnecte::TrouverDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  LigneDIdent(AIdent, &ANumero);
  return Lire(ANumero, AClient);
}

std::uint32_t TXiClientConnecte::Ajouter(const TypeClientIP& AClient)
{
  const std::uint32_t n = TXi<TypeClientIP>::Ajouter(AClient);
  FNumeroDIdent[AClient.IdentConnexion] = n;
  return n;
}

bool TXiClientConnecte::Modifier(std::uint32_t ANumero, const TypeClientIP& AClient)
{
  const TypeClientIP* avant = Ligne(ANumero);
  const std::int32_t ancien = avant ? avant->IdentConnexion : 0;
  if (!TXi<TypeClientIP>::Modifier(ANumero, AClient)) return false;
  if (ancien != AClient.IdentConnexion)
  {
    FNumeroDIdent.erase(ancien);
    FNumeroDIdent[AClient.IdentConnexion] = ANumero;
  }
  return true;
}

bool TXiClientConnecte::SupprimerArticle(std::uint32_t ANumero)
{
  const TypeClientIP* c = Ligne(ANumero);
  if (!c) return false;
  FNumeroDIdent.erase(c->IdentConnexion);
  return TCustomXi::SupprimerArticle(ANumero);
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
  ANumero = AConnexion ? FCles[1]->PremierNumeroPourCle(&cle, true) : 0;
  return Lire(ANumero, AClient);
}

bool TXiClientConnecte::TrouverAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  TypeClientIP cle;
  cle.IdentConnexionServeur = AIdentServeur;
  ANumero = FCles[2]->PremierNumeroPourCle(&cle, false);
  return Lire(ANumero, AClient);
}

bool TXiClientConnecte::TrouverParent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  if (!TrouverDIdent(AIdent, ANumero, AClient)) return false;
  if (AClient.ConnexionDirecte) return true;
  return TrouverDIdent(AClient.IdentConnexionParent, ANumero, AClient);
}

TypeListe<std::uint32_t> TXiClientConnecte::NumerosAtteintsPar(std::int32_t AIdent) const
{
  TypeClientIP cle;
  cle.IdentConnexionParent = AIdent;
  TypeListe<std::uint32_t> r;
  for (std::uint32_t n : FCles[3]->NumerosPourCle(&cle, true))
  {
    auto* a = static_cast<const TypeClientIP*>(GetArticle(n));
    if (a->IdentConnexion != AIdent) r.Append(n);
  }
  return r;
}
