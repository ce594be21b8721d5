/*
 * Wraps an AES-CBC cipher so that it can be written to a record and rebuilt from one. Construire
 * makes the inner cipher and the masked copies of key and vector together, for both the
 * constructor and Deserialiser, while Serialiser writes the masked copies as they stand. The
 * IChiffreur calls go through Interne, which raises as long as no cipher has been built, as is the
 * case between the TArgCompte constructor and Deserialiser.
 */
#include "framework/transport/ChiffreurAESSerialisable.h"

#include <openssl/crypto.h>

#include <atomic>

#include "framework/transport/Chiffrement.h"
#include "framework/transport/ExceptionChiffrement.h"

KV_CLASSE_IMPL_CREABLE(TChiffreurAESSerialisable, &KvCreerObjet<TChiffreurAESSerialisable>)
KV_DECLARER_META_INFO(TChiffreurAESSerialisable)

namespace
{
constexpr std::uint8_t MASQUE_PAR_DEFAUT = 0xA7;
// Shared by the whole process. Changing it does not touch existing objects, which go on
// serialising the copies masked when they were built; a reader needs the mask that was in force
// then.
std::atomic<std::uint8_t> g_masque{MASQUE_PAR_DEFAUT};

TBytes Masquer(std::span<const std::uint8_t> AOctets)
{
  // Loaded once, so a change made by another thread cannot split one array between two masks.
  const std::uint8_t m = g_masque.load(std::memory_order_relaxed);
  TBytes r(AOctets.begin(), AOctets.end());
  for (auto& o : r) o ^= m;
  return r;
}
}  // namespace

std::uint8_t TChiffreurAESSerialisable::Masque() { return g_masque.load(); }
void TChiffreurAESSerialisable::DefinirMasque(std::uint8_t AMasque) { g_masque.store(AMasque); }

TChiffreurAESSerialisable::TChiffreurAESSerialisable(std::span<const std::uint8_t> ACle, std::span<const std::uint8_t> AVecteur)
    : TObjetSerialisable(TArgCompte{true})
{
  // Passes copies because Construire wipes the key it receives; the caller's own bytes stay
  // intact.
  Construire(TBytes(ACle.begin(), ACle.end()), TBytes(AVecteur.begin(), AVecteur.end()));
}

TChiffreurAESSerialisable::~TChiffreurAESSerialisable()
{
  // A plain fill just before the memory is freed could be optimised away; OPENSSL_cleanse is made
  // not to be.
  if (!FCleMasquee.empty()) OPENSSL_cleanse(FCleMasquee.data(), FCleMasquee.size());
}

void TChiffreurAESSerialisable::Construire(TBytes ACle, TBytes AVecteur)
{
  // The cipher comes first: if its creation raises, the previous cipher and masked copies are
  // still in place and still match.
  FChiffreur = CreerChiffreurAesCbc(ACle, std::span<const std::uint8_t>(AVecteur));
  FCleMasquee = Masquer(ACle);
  FVecteurMasque = Masquer(AVecteur);
  if (!ACle.empty()) OPENSSL_cleanse(ACle.data(), ACle.size());
}

void TChiffreurAESSerialisable::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  // Key, then vector, after the base class's part: Deserialiser reads in this same order, so the
  // two must change together.
  AFormateur->WriteBytes(FCleMasquee);
  AFormateur->WriteBytes(FVecteurMasque);
}

void TChiffreurAESSerialisable::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  const TBytes cle = AFormateur->ReadBytes();
  const TBytes vecteur = AFormateur->ReadBytes();
  // Masking is its own inverse.
  Construire(Masquer(cle), Masquer(vecteur));
}

IChiffreur& TChiffreurAESSerialisable::Interne()
{
  if (!FChiffreur) throw EExceptionChiffrement();
  return *FChiffreur;
}

TBytes TChiffreurAESSerialisable::ChiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  return Interne().ChiffrerTampon(ASource, ALongueur);
}
void TChiffreurAESSerialisable::ChiffrerVers(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  Interne().ChiffrerVers(ASource, ALongueur, AResultat);
}
TBytes TChiffreurAESSerialisable::Chiffrer(std::span<const std::uint8_t> AOctets) { return Interne().Chiffrer(AOctets); }
bool TChiffreurAESSerialisable::EstDisponible() { return Interne().EstDisponible(); }
bool TChiffreurAESSerialisable::TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  return Interne().TenterDechiffrerTampon(ASource, ALongueur, AResultat);
}
bool TChiffreurAESSerialisable::TenterDechiffrer(std::span<const std::uint8_t> AOctets, TBytes& AResultat)
{
  return Interne().TenterDechiffrer(AOctets, AResultat);
}
TBytes TChiffreurAESSerialisable::DechiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  return Interne().DechiffrerTampon(ASource, ALongueur);
}
TBytes TChiffreurAESSerialisable::Dechiffrer(std::span<const std::uint8_t> AOctets) { return Interne().Dechiffrer(AOctets); }
bool TChiffreurAESSerialisable::Verifier(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre)
{
  return Interne().Verifier(AClair, AChiffre);
}
void TChiffreurAESSerialisable::Controler(std::span<const std::uint8_t> AClair, std::span<const std::uint8_t> AChiffre)
{
  Interne().Controler(AClair, AChiffre);
}
