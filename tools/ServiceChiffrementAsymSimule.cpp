/*
 * Keeps RSA key pairs in memory and uses them to open, close and re-close blocks holding a date
 * and symmetric keys. A call given a client block reads the fingerprint at its head, finds the
 * matching pair in FPaires and decrypts the rest; the key bytes are then cut into AES ciphers or
 * closed again under another pair. Support blocks take the same path under FPaireSAV, with no
 * fingerprint in front. The constructor makes a first pair, so the last of FPaires, the current
 * one, exists before any call.
 */
#include "tools/ServiceChiffrementAsymSimule.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "framework/core/Dates.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ChiffreurAESSerialisable.h"

KV_CLASSE_IMPL(TServiceChiffrementAsymSimule)

struct TServiceChiffrementAsymSimule::TPaire
{
  // Owned here and freed by the destructor; copying is deleted because two copies would free the
  // same key.
  EVP_PKEY* Cle = nullptr;
  TypeEmpreinteSha1 Empreinte;
  TPaire()
  {
    // A 2048-bit key gives 256-byte results. OAEP with its default SHA-1 takes at most 256 - 2*20
    // - 2 = 214 bytes of clear text, so 206 remain for keys and vectors after the 8-byte date:
    // four 32-byte keys with 16-byte vectors fit (192), a fifth would not.
    Cle = EVP_RSA_gen(2048);
    if (!Cle) throw Exception("Génération de la paire de clés RSA impossible");
    unsigned char* der = nullptr;
    // With a null pointer, i2d_PUBKEY allocates the buffer itself. The digest's result is
    // therefore kept in ok, so that the buffer is released before the throw.
    const int n = i2d_PUBKEY(Cle, &der);
    if (n <= 0) throw Exception("Clé publique RSA illisible");
    unsigned int taille = 0;
    const bool ok = EVP_Digest(der, static_cast<std::size_t>(n), Empreinte.Valeur.data(), &taille, EVP_sha1(), nullptr) == 1;
    OPENSSL_free(der);
    if (!ok) throw Exception("Empreinte de la clé publique impossible");
  }
  ~TPaire() { EVP_PKEY_free(Cle); }
  TPaire(const TPaire&) = delete;
  TPaire& operator=(const TPaire&) = delete;

  // One path for both directions: a first call without an output buffer asks for the size, a
  // second does the work. Failure in either raises an exception.
  TBytes Appliquer(std::span<const std::uint8_t> AEntree, bool AChiffrer) const
  {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> c(EVP_PKEY_CTX_new(Cle, nullptr), &EVP_PKEY_CTX_free);
    std::size_t n = 0;
    auto operation = AChiffrer ? &EVP_PKEY_encrypt : &EVP_PKEY_decrypt;
    if (!c || (AChiffrer ? EVP_PKEY_encrypt_init(c.get()) : EVP_PKEY_decrypt_init(c.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(c.get(), RSA_PKCS1_OAEP_PADDING) != 1 ||
        operation(c.get(), nullptr, &n, AEntree.data(), AEntree.size()) != 1)
      throw Exception("Opération RSA impossible");
    TBytes r(n);
    if (operation(c.get(), r.data(), &n, AEntree.data(), AEntree.size()) != 1)
      throw Exception(AChiffrer ? "Chiffrement RSA impossible" : "Bloc de secret indéchiffrable");
    // When deciphering, the first call only gives an upper bound; the second sets n to the true
    // length. Without this cut, the size check in Ouvrir would refuse valid blocks.
    r.resize(n);
    return r;
  }
};

namespace
{
// Sums each key with a vector of its own: a 32-byte key and a 16-byte vector count for 48. Sizes
// outside 1 to 64 are refused before the cast, which would turn a negative one into a huge length.
std::size_t TailleCles(const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV)
{
  std::size_t n = 0;
  for (std::int32_t t : ATailles)
  {
    if (t <= 0 || t > 64 || ATailleIV <= 0 || ATailleIV > 64) throw Exception("Tailles de clés refusées");
    n += static_cast<std::size_t>(t + ATailleIV);
  }
  return n;
}

// Cuts the run of bytes in the order key, vector, key, vector. With sizes 32 and 16, the first key
// is bytes 0 to 31, its vector 32 to 47, and the next key starts at 48. ACles must hold TailleCles
// bytes for the same sizes, as no bound is checked here: Ouvrir verifies it and
// GenererSecretChiffrementSymetrique allocates it.
TypeTableauChiffreurs Chiffreurs(const TBytes& ACles, const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV)
{
  TypeTableauChiffreurs r;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < r.size(); ++i)
  {
    const auto t = static_cast<std::size_t>(ATailles[i]);
    const std::span<const std::uint8_t> cle(ACles.data() + pos, t);
    const std::span<const std::uint8_t> iv(ACles.data() + pos + t, static_cast<std::size_t>(ATailleIV));
    r[i] = NouveauRef<TChiffreurAESSerialisable>(cle, iv);
    pos += t + static_cast<std::size_t>(ATailleIV);
  }
  return r;
}

// In the same unit as TDateTime's Valeur, so it can be stored in a block or compared with an end
// of validity.
double Maintenant() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), true).Valeur; }
}  // namespace

TServiceChiffrementAsymSimule::TServiceChiffrementAsymSimule(TListeProxiesServicesInvocables* AListe)
    : TServiceInvocable(AListe), FPaireSAV(std::make_unique<TPaire>())
{
  NouveauCertificat();
}

// Defined here because unique_ptr needs the complete TPaire to delete it, and the header only
// declares it.
TServiceChiffrementAsymSimule::~TServiceChiffrementAsymSimule() = default;

// Appends and removes nothing, so blocks made under earlier pairs can still be opened. Each pair
// has its own allocation, so references to it stay valid when the vector grows.
void TServiceChiffrementAsymSimule::NouveauCertificat() { FPaires.push_back(std::make_unique<TPaire>()); }

TypeEmpreinteSha1 TServiceChiffrementAsymSimule::EmpreinteCertificat() const { return FPaires.back()->Empreinte; }

const TServiceChiffrementAsymSimule::TPaire& TServiceChiffrementAsymSimule::PaireDe(const TypeEmpreinteSha1& AEmpreinte) const
{
  for (const auto& p : FPaires)
    if (p->Empreinte == AEmpreinte) return *p;
  throw Exception("Certificat du bloc de secret inconnu");
}

// The date goes in as the 8 raw bytes of the double, in the machine's own order; Ouvrir copies
// them back the same way.
TBytes TServiceChiffrementAsymSimule::Fermer(const TPaire& APaire, double ADate, const TBytes& ACles) const
{
  TBytes clair(sizeof(double));
  std::memcpy(clair.data(), &ADate, sizeof(double));
  clair.insert(clair.end(), ACles.begin(), ACles.end());
  return APaire.Appliquer(clair, true);
}

TBytes TServiceChiffrementAsymSimule::Ouvrir(const TPaire& APaire, std::span<const std::uint8_t> AChiffre,
                                             const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV, double& ADate) const
{
  const TBytes clair = APaire.Appliquer(AChiffre, false);
  // Compares the total length: one 32-byte key with a 16-byte vector would need 8 + 48 = 56 bytes.
  // This keeps the copy of the date, and later the cutting in Chiffreurs, within the buffer.
  if (clair.size() != sizeof(double) + TailleCles(ATailles, ATailleIV)) throw Exception("Bloc de secret d'une autre taille de clés");
  std::memcpy(&ADate, clair.data(), sizeof(double));
  return TBytes(clair.begin() + sizeof(double), clair.end());
}

// With a 20-byte SHA-1 in front of 256 enciphered bytes, a client block is 276 bytes long.
TBytes TServiceChiffrementAsymSimule::BlocClientDe(const TBytes& ACles, double ADate)
{
  const TPaire& p = *FPaires.back();
  TBytes bloc(p.Empreinte.Valeur.begin(), p.Empreinte.Valeur.end());
  const TBytes c = Fermer(p, ADate, ACles);
  bloc.insert(bloc.end(), c.begin(), c.end());
  return bloc;
}

TBytes TServiceChiffrementAsymSimule::OuvrirBlocClient(const TBytes& ABloc, const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV,
                                                       TypeEmpreinteSha1& AEmpreinte, double& ADate) const
{
  // A block holding just a fingerprint is refused too, since nothing would be left to decipher.
  if (ABloc.size() <= AEmpreinte.Valeur.size()) throw Exception("Bloc client trop court");
  std::memcpy(AEmpreinte.Valeur.data(), ABloc.data(), AEmpreinte.Valeur.size());
  return Ouvrir(PaireDe(AEmpreinte), std::span(ABloc).subspan(AEmpreinte.Valeur.size()), ATailles, ATailleIV, ADate);
}

// The version and the secret's fingerprint are ignored. The certificate's fingerprint is written
// while the block is being opened, so it may be set even when the call raises; the date and the
// ciphers are assigned only after success.
void TServiceChiffrementAsymSimule::DechiffrerBlocClient(std::int32_t, const TypeEmpreinteSha256&, const TBytes& AContenuChiffre,
                                                         const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                                                         TypeEmpreinteSha1& AEmpreinteSha1CertificatLu, TDateTime& ADateGenerationClesSym,
                                                         TypeTableauChiffreurs& AChiffreursSymetrique)
{
  ++FAppels;
  double date = 0;
  const TBytes cles = OuvrirBlocClient(AContenuChiffre, ATailleCles, ATailleIV, AEmpreinteSha1CertificatLu, date);
  ADateGenerationClesSym = TDateTime(date);
  AChiffreursSymetrique = Chiffreurs(cles, ATailleCles, ATailleIV);
}

TBytes TServiceChiffrementAsymSimule::ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATailleCles,
                                                                  std::int32_t ATailleIV, TDateTime ADateFinValidite)
{
  ++FAppels;
  TypeEmpreinteSha1 e;
  double date = 0;
  const TBytes cles = OuvrirBlocClient(AContenuChiffreClient, ATailleCles, ATailleIV, e, date);
  // The generation date read from the client block is dropped, and the end of validity takes its
  // place.
  return Fermer(*FPaireSAV, ADateFinValidite.Valeur, cles);
}

// Moves the same keys under the current pair whatever the strategy, and keeps their original
// generation date.
TBytes TServiceChiffrementAsymSimule::ChiffrerBlocClient(TypeStrategieCertificatChiffrement, const TBytes& AContenuChiffreClient,
                                                         const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                                                         TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise)
{
  ++FAppels;
  TypeEmpreinteSha1 e;
  double date = 0;
  const TBytes cles = OuvrirBlocClient(AContenuChiffreClient, ATailleCles, ATailleIV, e, date);
  AEmpreinteSha1CertificatUtilise = EmpreinteCertificat();
  return BlocClientDe(cles, date);
}

TBytes TServiceChiffrementAsymSimule::GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATailleCles, std::int32_t ATailleIV,
                                                                         TypeStrategieCertificatChiffrement,
                                                                         TypeEmpreinteSha1& AEmpreinteSha1CertificatUtilise,
                                                                         TypeTableauChiffreurs& AChiffreursSymetrique, TBytes& ABlocClient,
                                                                         TBytes& ABlocSAV)
{
  ++FAppels;
  const TBytes cles = TableauAleatoire(TailleCles(ATailleCles, ATailleIV));
  ABlocClient = BlocClientDe(cles, Maintenant());
  // No support block is made here; ChiffrerBlocSAVDureeLimitee builds one from the client block.
  ABlocSAV.clear();
  AEmpreinteSha1CertificatUtilise = EmpreinteCertificat();
  AChiffreursSymetrique = Chiffreurs(cles, ATailleCles, ATailleIV);
  return {};
}

// After NouveauCertificat this is true for earlier blocks, until ChiffrerBlocClient closes them
// again under the new pair.
bool TServiceChiffrementAsymSimule::StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle,
                                                                    TypeStrategieCertificatChiffrement)
{
  ++FAppels;
  return !(AEmpreinteActuelle == EmpreinteCertificat());
}

bool TServiceChiffrementAsymSimule::EstDansUnContexteEmploye()
{
  ++FAppels;
  return FContexteEmploye;
}

void TServiceChiffrementAsymSimule::DechiffrerBlocSAV(std::int32_t, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATailleCles,
                                                      std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreursSymetrique)
{
  ++FAppels;
  double fin = 0;
  const TBytes cles = Ouvrir(*FPaireSAV, AContenuChiffre, ATailleCles, ATailleIV, fin);
  // Expiry can only be tested once the block is open, as the date is inside it. An expired block
  // raises before the ciphers are assigned.
  if (fin < Maintenant()) throw EExceptionBaseSAVPerimee(GestionChiffrementAsym_RS_BaseSAVPerimee);
  AChiffreursSymetrique = Chiffreurs(cles, ATailleCles, ATailleIV);
}
