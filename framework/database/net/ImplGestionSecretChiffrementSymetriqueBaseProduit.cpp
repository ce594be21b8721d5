/*
 * Creates, reads and rebuilds the secret block of a base, and gives its tables the ciphers that go
 * with it. A factory fills a manager's read ciphers, write ciphers or both, from old keys, a
 * decoded block or a newly generated secret; TChiffreurBase then picks one of them for each call.
 * ConstruireBloc turns the manager's current state back into 1024 bytes, and the two stream
 * methods put these behind the canary of a file. The asymmetric service is optional: without it no
 * secret is generated and no block is opened, so the ciphers concerned stay empty and their use
 * raises.
 */
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/OctetsLE.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/PseudoHandlesBCrypt.h"

KV_CLASSE_IMPL(TGestionSecretChiffrementSymetrique)
KV_CLASSE_IMPL(TChiffreurBase)

namespace
{
// Both the version written and the one version accepted on reading, so raising it makes
// DecoderBloc refuse the blocks already stored.
constexpr std::int32_t VersionBloc = 1;

// A bounded reader of the block: a length that runs past the block is a read error.
class TLecteurBloc
{
public:
  // Only a reference is kept: the block must outlive the reader.
  explicit TLecteurBloc(const TBytes& ABloc) : FBloc(ABloc) {}
  const std::uint8_t* Prendre(std::size_t AN)
  {
    // FPos never passes the size, so the subtraction cannot wrap, whereas FPos + AN could overflow
    // for a huge AN.
    if (AN > FBloc.size() - FPos)
      throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTronque);
    const std::uint8_t* p = FBloc.data() + FPos;
    FPos += AN;
    return p;
  }
  std::int32_t Int32()
  {
    const std::uint8_t* p = Prendre(4);
    return LireI32LE(p);
  }
  TBytes Octets()
  {
    const std::int32_t n = Int32();
    // Refused before the cast, which would turn -1 into an enormous unsigned length.
    if (n < 0) throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTronque);
    const std::uint8_t* p = Prendre(static_cast<std::size_t>(n));
    return TBytes(p, p + n);
  }
  TBytes Reste()
  {
    TBytes r(FBloc.begin() + static_cast<std::ptrdiff_t>(FPos), FBloc.end());
    FPos = FBloc.size();
    return r;
  }

private:
  const TBytes& FBloc;
  std::size_t FPos = 0;
};

// Little-endian on any host, the form LireI32LE reads back. The shifts work on the unsigned value,
// so 1024 (0x400) gives the bytes 00 04 00 00.
void EcrireInt32(TBytes& AOctets, std::int32_t AValeur)
{
  const auto v = static_cast<std::uint32_t>(AValeur);
  for (int i = 0; i < 4; ++i) AOctets.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void EcrireOctets(TBytes& AOctets, const TBytes& ADonnees)
{
  EcrireInt32(AOctets, static_cast<std::int32_t>(ADonnees.size()));
  AOctets.insert(AOctets.end(), ADonnees.begin(), ADonnees.end());
}

// An exact comparison is enough: the mark is the constant -1.0, which a double holds exactly, not
// a computed date.
bool EstSansLimite(TDateTime ADate) { return ADate.Valeur == DateSansLimiteSecret; }

// Restores a stream's position on every path out.
struct TPositionRestauree
{
  TStream& Flux;
  std::int64_t Position;
  explicit TPositionRestauree(TStream& AFlux) : Flux(AFlux), Position(AFlux.Position()) {}
  ~TPositionRestauree() { Flux.SetPosition(Position); }
};

// Copies from the current position of each stream, in pieces of at most 1 MiB: 2.5 MiB goes as 1,
// 1 and 0.5. A count of zero copies nothing.
void CopierFlux(TStream& ASource, TStream& ACible, std::int64_t ANombre)
{
  std::vector<std::uint8_t> tampon(0x100000);
  while (ANombre > 0)
  {
    const std::int64_t n = std::min<std::int64_t>(ANombre, static_cast<std::int64_t>(tampon.size()));
    ASource.ReadBuffer(tampon.data(), n);
    ACible.WriteBuffer(tampon.data(), n);
    ANombre -= n;
  }
}
}  // namespace

// ---------------------------------------------------------------------------

TGestionSecretChiffrementSymetrique::TGestionSecretChiffrementSymetrique(
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym)
    : FAsym(std::move(AAsym))
{
  // Without a service regeneration stays forbidden and the maximum age 0, so PourBloc keeps the
  // secret it read.
  if (FAsym) FAsym->GetParametresRegeneration(FRegenerationAutorisee, FAgeMaxSecondes);
}

// Only read cipher 0 is set, so a genre 0 reading of index 1 falls back to the new write cipher.
// Since read cipher 0 differs from write cipher 0, the manager reports at once that the base must
// be re-enciphered.
TRef<TGestionSecretChiffrementSymetrique> TGestionSecretChiffrementSymetrique::PourAncienFichier(
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym, const TCleAnciensSecrets& ACle)
{
  auto g = NouveauRef<TGestionSecretChiffrementSymetrique>(std::move(AAsym));
  g->FChiffreursLecture[0] = CreerChiffreurAesCbc(ACle.Cle, std::span<const std::uint8_t>(ACle.IV));
  g->GenererNouveauSecret(SCC_CertificatConfigure);
  return g;
}

TRef<TGestionSecretChiffrementSymetrique> TGestionSecretChiffrementSymetrique::PourSecretsV15(
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym, const TBytes& AAncienSecret1, const TBytes& AAncienSecret2)
{
  auto g = NouveauRef<TGestionSecretChiffrementSymetrique>(std::move(AAsym));
  const TBytes s1 = DechiffrerOctets(AAncienSecret1);
  const TBytes s2 = DechiffrerOctets(AAncienSecret2);
  // The 16 bytes of an MD5 digest serve directly as the AES key, whatever the length of the first
  // secret.
  const TValeurEmpreinteMd5 cle = EmpreinteMd5DeOctets(s1);
  g->FChiffreursLecture[0] = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(s2));
  g->GenererNouveauSecret(SCC_CertificatConfigure);
  return g;
}

TRef<TGestionSecretChiffrementSymetrique> TGestionSecretChiffrementSymetrique::PourBloc(
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym, const TBytes& ABloc,
    TypeStrategieCertificatChiffrement AStrategie, TGestionSecretChiffrementSymetrique* AGestionExistante)
{
  auto g = NouveauRef<TGestionSecretChiffrementSymetrique>(std::move(AAsym));
  g->DecoderBloc(ABloc, AGestionExistante, true);
  // When regeneration is allowed, SCC_CertificatActuel brings a new secret every time,
  // SCC_ForcerCertificatRessource only when the keys are too old, and SCC_CertificatConfigure
  // none. The read ciphers stay, to decipher the existing data.
  if (g->FRegenerationAutorisee &&
      (AStrategie == SCC_CertificatActuel || (AStrategie == SCC_ForcerCertificatRessource && g->FClesTropAnciennes)))
    g->GenererNouveauSecret(SCC_CertificatConfigure);
  else
    for (std::size_t i = 0; i < 2; ++i)
      if (!g->FChiffreursEcriture[i]) g->FChiffreursEcriture[i] = g->FChiffreursLecture[i];
  return g;
}

// No read cipher is set: readings use the write cipher and no re-enciphering is asked for.
TRef<TGestionSecretChiffrementSymetrique> TGestionSecretChiffrementSymetrique::PourNouvelleBase(
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym, TypeStrategieCertificatChiffrement AStrategie)
{
  auto g = NouveauRef<TGestionSecretChiffrementSymetrique>(std::move(AAsym));
  g->GenererNouveauSecret(AStrategie);
  return g;
}

// Leaves the read ciphers alone, since they still open the stored data. FEmpreinteSecret also
// keeps its former value until ConstruireBloc computes the digest of the new block.
void TGestionSecretChiffrementSymetrique::GenererNouveauSecret(TypeStrategieCertificatChiffrement AStrategie)
{
  FChiffreursEcriture = {};
  FBlocClient.clear();
  FBlocSAV.clear();
  if (FAsym)
    FAsym->GenererSecretChiffrementSymetrique(TaillesClesSecret, TailleIVSecret, AStrategie, FEmpreinteCertificat,
                                              FChiffreursEcriture, FBlocClient, FBlocSAV);
}

void TGestionSecretChiffrementSymetrique::DecoderBloc(const TBytes& ABloc, TGestionSecretChiffrementSymetrique* AExistante,
                                                      bool AVerifierAge)
{
  // The whole block is parsed into locals first, so a truncated block or an unknown version raises
  // before any field changes.
  TLecteurBloc l(ABloc);
  const std::int32_t version = l.Int32();
  if (version != VersionBloc)
    throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_VersionInconnue_D, {static_cast<std::int64_t>(version)});
  const bool avecSAV = *l.Prendre(1) != 0;
  TBytes client = l.Octets();
  TBytes sav = l.Octets();
  TypeEmpreinteSha256 empreinte;
  std::memcpy(empreinte.Valeur.data(), l.Prendre(32), 32);
  TBytes bourrage = l.Reste();

  FAvecBlocSAV = avecSAV;
  FEmpreinteSecret = empreinte;
  // The same digest means the same secret: the existing manager's ciphers and blocks are shared
  // and the asymmetric service is not called. The age is not checked on this path.
  if (AExistante && AExistante->FEmpreinteSecret == empreinte)
  {
    FChiffreursLecture = AExistante->FChiffreursLecture;
    FChiffreursEcriture = AExistante->FChiffreursEcriture;
    FBlocClient = AExistante->FBlocClient;
    FBlocSAV = AExistante->FBlocSAV;
    FBourrage = AExistante->FBourrage;
    FEmpreinteCertificat = AExistante->FEmpreinteCertificat;
    return;
  }
  FBlocClient = std::move(client);
  FBlocSAV = std::move(sav);
  FBourrage = std::move(bourrage);
  if (!FAsym) return;
  // The support block opens the secret here. This path sets neither the certificate digest nor the
  // age flag, so the keys do not count as too old.
  if (FAvecBlocSAV && FAsym->EstDansUnContexteEmploye())
  {
    FAsym->DechiffrerBlocSAV(version, FBlocSAV, TaillesClesSecret, TailleIVSecret, FChiffreursLecture);
    return;
  }
  TDateTime generation;
  FAsym->DechiffrerBlocClient(version, FEmpreinteSecret, FBlocClient, TaillesClesSecret, TailleIVSecret, FEmpreinteCertificat,
                              generation, FChiffreursLecture);
  if (AVerifierAge && FAgeMaxSecondes > 0)
  {
    const double maintenant = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), true).Valeur;
    // Date values count days, hence 86400 seconds each: a gap of 2.5 days is 216000 s, too old for
    // a maximum of 172800. A maximum of 0 or less turns the check off.
    FClesTropAnciennes = (maintenant - generation.Valeur) * 86400.0 > FAgeMaxSecondes;
  }
}

// Changes the manager as well as ABloc: the support flag, the client block, the certificate
// digest, the secret digest and the padding may all be replaced. A support block made for a
// deadline goes only into the output, not into FBlocSAV.
void TGestionSecretChiffrementSymetrique::ConstruireBloc(TBytes& ABloc, TDateTime ADateLimite,
                                                         TypeStrategieCertificatChiffrement AStrategie, std::uint32_t AOptions)
{
  TBytes b;
  b.reserve(TailleBlocSecret);
  EcrireInt32(b, VersionBloc);
  // A deadline of -1 clears the flag, 0 keeps its present value, and another date sets it.
  FAvecBlocSAV = !EstSansLimite(ADateLimite) && (ADateLimite.Valeur != 0 || FAvecBlocSAV);
  b.push_back(FAvecBlocSAV ? 1 : 0);

  // In an employee context with a support block, the configured strategy keeps the client block as
  // it is. The test relies on the flag just updated above.
  const bool garderClient =
      AStrategie == SCC_CertificatActuel ||
      (AStrategie == SCC_CertificatConfigure && FAvecBlocSAV && FAsym && FAsym->EstDansUnContexteEmploye());
  if (!garderClient && FAsym && (AStrategie == SCC_CertificatConfigure || AStrategie == SCC_ForcerCertificatRessource))
    FBlocClient = FAsym->ChiffrerBlocClient(AStrategie, FBlocClient, (AOptions & 2) ? FBlocSAV : TBytes(), TaillesClesSecret,
                                            TailleIVSecret, FEmpreinteCertificat);
  TBytes sav = FBlocSAV;
  // Must follow the client block's renewal, because the support block is derived from the client
  // block that will be written beside it.
  if (ADateLimite.Valeur != 0 && FAsym)
    sav = FAsym->ChiffrerBlocSAVDureeLimitee(FBlocClient, TaillesClesSecret, TailleIVSecret, ADateLimite);

  // What the asymmetric service returned must leave room for the digest: a block
  // that does not fit is refused here rather than written damaged.
  const std::size_t avantEmpreinte = b.size() + 8 + FBlocClient.size() + sav.size();
  // The fixed parts take 5 + 8 + 32 = 45 bytes, which leaves 979 for the two enciphered blocks
  // together. This check also keeps the unsigned padding size below from wrapping.
  if (avantEmpreinte + 32 > static_cast<std::size_t>(TailleBlocSecret))
    throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTropGrand_D,
                    {static_cast<std::int64_t>(avantEmpreinte + 32)});
  EcrireOctets(b, FBlocClient);
  EcrireOctets(b, sav);
  // Computed before the digest and padding are appended, so it covers the version, flag and both
  // blocks only. With blocks of 512 and 256 bytes it covers 781 bytes, and 1024 - 813 = 211 bytes
  // of padding follow.
  CalculerEmpreinte(ALGO_SHA256, b, FEmpreinteSecret.Valeur.data(), FEmpreinteSecret.Valeur.size());
  b.insert(b.end(), FEmpreinteSecret.Valeur.begin(), FEmpreinteSecret.Valeur.end());

  const std::size_t reste = TailleBlocSecret - b.size();
  if (AOptions & 1)
    FBourrage.resize(reste, 0);
  else if (FBourrage.size() != reste)
    FBourrage = TableauAleatoire(reste);
  b.insert(b.end(), FBourrage.begin(), FBourrage.end());
  ABloc = std::move(b);
}

TRef<IChiffreur> TGestionSecretChiffrementSymetrique::GetChiffreurLecture(std::int32_t AIndex)
{
  // An index other than 0 or 1 gives an empty reference instead of reading outside the array.
  return AIndex == 0 || AIndex == 1 ? FChiffreursLecture[static_cast<std::size_t>(AIndex)] : TRef<IChiffreur>();
}

TRef<IChiffreur> TGestionSecretChiffrementSymetrique::GetChiffreurEcriture(std::int32_t AIndex)
{
  return AIndex == 0 || AIndex == 1 ? FChiffreursEcriture[static_cast<std::size_t>(AIndex)] : TRef<IChiffreur>();
}

bool TGestionSecretChiffrementSymetrique::ChiffrementModifie()
{
  // Compares objects, not keys, and index 0 only. An empty read cipher answers false, as for a new
  // base or after OublierChiffreursLecture.
  return FChiffreursLecture[0] && FChiffreursLecture[0].get() != FChiffreursEcriture[0].get();
}

// From here genre 0 readings use the write ciphers, so call it only once the stored data has been
// re-enciphered with them.
void TGestionSecretChiffrementSymetrique::OublierChiffreursLecture() { FChiffreursLecture = {}; }

void TGestionSecretChiffrementSymetrique::GetBlocs(TBytes& ABlocClient, TBytes& ABlocSAV, TBytes& ABourrage,
                                                   TypeEmpreinteSha1& AEmpreinteCertificat)
{
  ABlocClient = FBlocClient;
  ABlocSAV = FBlocSAV;
  ABourrage = FBourrage;
  AEmpreinteCertificat = FEmpreinteCertificat;
}

bool TGestionSecretChiffrementSymetrique::StrategieNecessiteRechiffrement(TypeStrategieCertificatChiffrement AStrategie)
{
  return FAsym && FAsym->StrategieNecessiteRechiffrement(FEmpreinteCertificat, AStrategie);
}

// These bytes locate the block in existing files: changing one would make their blocks impossible
// to find.
const std::array<std::uint8_t, 16>& TGestionSecretChiffrementSymetrique::Canary()
{
  static const std::array<std::uint8_t, 16> s_canary{0xE3, 0x1A, 0x57, 0xC4, 0x8B, 0x2F, 0x4D, 0x90,
                                                     0xA6, 0x13, 0x7E, 0xD8, 0x5C, 0x62, 0xF1, 0x09};
  return s_canary;
}

std::int64_t TGestionSecretChiffrementSymetrique::TrouverCanary(TStream& AFlux)
{
  const std::int64_t taille = AFlux.GetSize();
  if (taille < 16) return -1;
  // Read once, then search: the stream is a base file header, small.
  std::vector<std::uint8_t> contenu(static_cast<std::size_t>(taille));
  AFlux.SetPosition(0);
  AFlux.ReadBuffer(contenu.data(), taille);
  const auto& c = Canary();
  // Stops before a canary that would end the stream, since no block could follow it. In 100 bytes
  // the last start tried is 83, which returns 99.
  for (std::int64_t p = 0; p < taille - 16; ++p)
    if (std::memcmp(contenu.data() + p, c.data(), 16) == 0) return p + 16;
  return -1;
}

void TGestionSecretChiffrementSymetrique::RecopierFluxAvecNouveauBloc(TStream& ASource, TStream& ACible,
                                                                      TypeStrategieCertificatChiffrement AStrategie,
                                                                      TDateTime ADateLimite)
{
  // Taken before the search, which moves the position. Only the source is restored; the target is
  // left at the end of what was written.
  TPositionRestauree position(ASource);
  // The target is emptied before anything is checked, so it must be another stream than the
  // source, and after an exception it may be empty or partial.
  ACible.SetSize(0);
  ACible.SetPosition(0);
  const std::int64_t finCanary = TrouverCanary(ASource);
  if (finCanary < 0) throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_CanaryIntrouvable);
  TBytes bloc;
  // Built from this manager's own state: the block in the source is skipped without being decoded,
  // so the manager must already hold that base's secret.
  ConstruireBloc(bloc, ADateLimite, AStrategie, 0);
  ASource.SetPosition(0);
  CopierFlux(ASource, ACible, finCanary);
  TBytes tableau;
  EcrireOctets(tableau, bloc);
  ACible.WriteBuffer(tableau.data(), static_cast<std::int64_t>(tableau.size()));
  // Skips the old length and block by their fixed size. With a canary ending at 40, bytes 0 to 39
  // are copied, 1028 are written, and copying resumes at 1068.
  const std::int64_t apres = finCanary + 4 + TailleBlocSecret;
  if (apres > ASource.GetSize()) throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTronque);
  ASource.SetPosition(apres);
  CopierFlux(ASource, ACible, ASource.GetSize() - apres);
}

bool TGestionSecretChiffrementSymetrique::MettreAJourBlocFlux(TStream& AFlux, TypeStrategieCertificatChiffrement AStrategie,
                                                              TDateTime ADateLimite, bool ACanaryFacultatif)
{
  TPositionRestauree position(AFlux);
  const std::int64_t finCanary = TrouverCanary(AFlux);
  if (finCanary < 0)
  {
    if (ACanaryFacultatif) return false;
    throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_CanaryIntrouvable);
  }
  AFlux.SetPosition(finCanary);
  std::uint8_t longueur[4];
  AFlux.ReadBuffer(longueur, 4);
  const std::int32_t n = LireI32LE(longueur);
  // Checked before the allocation, so a damaged length cannot ask for more memory than the stream
  // has bytes left.
  if (n < 0 || n > AFlux.Restant()) throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTronque);
  TBytes ancien(static_cast<std::size_t>(n));
  AFlux.ReadBuffer(ancien.data(), n);
  // Replaces this manager's blocks and digests with those of the stream. It must come before the
  // strategy test, which compares the certificate digest read from the client block.
  DecoderBloc(ancien, nullptr, false);
  // A non-zero deadline forces a rewrite even when the strategy asks for none, because the support
  // block must be made again.
  if (!StrategieNecessiteRechiffrement(AStrategie) && ADateLimite.Valeur == 0) return false;
  TBytes bloc;
  ConstruireBloc(bloc, ADateLimite, AStrategie, 0);
  // Writing in place needs equal sizes: a different one would overwrite the data that follows or
  // leave old bytes behind. It also keeps the stored length prefix true, which is why the write
  // starts after it.
  if (bloc.size() != ancien.size())
    throw Exception(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_IncoherenceTailles);
  AFlux.SetPosition(finCanary + 4);
  AFlux.WriteBuffer(bloc.data(), static_cast<std::int64_t>(bloc.size()));
  return true;
}

// ---------------------------------------------------------------------------

TRef<IChiffreur> TChiffreurBase::GetChiffreur(std::int32_t AGenre, std::int32_t AIndex)
{
  if (!FGestion) return {};
  if (AGenre == 0) return FGestion->GetChiffreurLecture(AIndex);
  if (AGenre == 1) return FGestion->GetChiffreurEcriture(AIndex);
  return {};
}

TRef<IChiffreur> TChiffreurBase::ChiffreurDechiffrement(std::int32_t AGenre, std::int32_t AIndex)
{
  TRef<IChiffreur> c;
  if (FGestion && AGenre == 0)
  {
    c = FGestion->GetChiffreurLecture(AIndex);
    // Covers new bases, indexes without an old key, and read ciphers already forgotten.
    if (!c) c = FGestion->GetChiffreurEcriture(AIndex);
  }
  else if (FGestion && AGenre == 1)
    c = FGestion->GetChiffreurEcriture(AIndex);
  if (!c) throw Exception(ChiffreurBase_RS_ChiffreurNonAssigne);
  return c;
}

void TChiffreurBase::Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AGenre, std::int32_t AIndex)
{
  // Into the caller's buffer: a table's records are deciphered one after the other.
  if (!ChiffreurDechiffrement(AGenre, AIndex)->TenterDechiffrerTampon(ADonnees.data(), ADonnees.size(), AResultat))
    throw EExceptionChiffrement();
}

// Replaces the inherited version to decipher straight into the destination, without an
// intermediate buffer and copy.
std::size_t TChiffreurBase::DechiffrerVers(std::uint8_t* ADestination, std::span<const std::uint8_t> ADonnees,
                                           std::int32_t AGenre, std::int32_t AIndex)
{
  std::size_t n = 0;
  if (!ChiffreurDechiffrement(AGenre, AIndex)->TenterDechiffrerVers(ADonnees.data(), ADonnees.size(), ADestination, n))
    throw EExceptionChiffrement();
  return n;
}

void TChiffreurBase::Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AIndex)
{
  // No fallback to the read cipher: data written with it would become unreadable once the read
  // ciphers are forgotten.
  TRef<IChiffreur> c = FGestion ? FGestion->GetChiffreurEcriture(AIndex) : TRef<IChiffreur>();
  if (!c) throw Exception(ChiffreurBase_RS_ChiffreurNonAssigne);
  c->ChiffrerVers(ADonnees.data(), ADonnees.size(), AResultat);
}
