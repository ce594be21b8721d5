// The symmetric secret of a base and the cipher holder its tables use.
//
// Two AES-CBC ciphers (index 0 ordinary data, 16-byte key; index 1 sensitive data,
// 32-byte key; 16-byte vectors). The keys never reach a file in clear: the file holds
// a 1024-byte secret block in which an asymmetric service (held by the main server)
// enciphered them. Block layout, little-endian:
//   Int32 version (1) | Boolean support flag | Int32 n + n bytes client block |
//   Int32 m + m bytes support block | 32-byte SHA-256 of all before | padding to 1024.
// In a base file the block follows a 16-byte canary, as a byte array (Int32 1024 + block).
// Read ciphers decipher what the file holds now; write ciphers serve all new encryption;
// while they differ the base must be re-enciphered. Main-thread objects.
#pragma once

#include <array>
#include <cstdint>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/I_ChiffreurBase.h"

KV_RESOURCESTRING(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_VersionInconnue_D,
                  "La version du secret de chiffrement (%d) est inconnue")
KV_RESOURCESTRING(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_CanaryIntrouvable, "Canary chiffrement introuvable")
KV_RESOURCESTRING(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_IncoherenceTailles,
                  "Incohérence entre les tailles de bloc de chiffrement")
KV_RESOURCESTRING(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTropGrand_D,
                  "Bloc de secret de chiffrement trop grand (%d octets)")
KV_RESOURCESTRING(ImplGestionSecretChiffrementSymetriqueBaseProduit_RS_BlocTronque, "Bloc de secret de chiffrement tronqué")

using TypeTableauTailleCles = std::array<std::int32_t, 2>;
using TypeTableauChiffreurs = std::array<TRef<IChiffreur>, 2>;

inline constexpr TypeTableauTailleCles TaillesClesSecret{16, 32};
inline constexpr std::int32_t TailleIVSecret = 16;
inline constexpr std::int32_t TailleBlocSecret = 1024;
// No support deadline.
inline constexpr double DateSansLimiteSecret = -1.0;

// The asymmetric operations on a base's secret; the main server holds the key pair.
class IGestionChiffrementAsymSecretChiffrementSymetrique : public virtual IInterface
{
public:
  KV_INTERFACE("{0B7D41E2-6C3A-4F95-8E27-D15A9C6B3F04}")
  virtual void GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAgeMaxSecondes) = 0;
  virtual void GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                                                  TypeStrategieCertificatChiffrement AStrategie,
                                                  TypeEmpreinteSha1& AEmpreinteCertificat, TypeTableauChiffreurs& AChiffreurs,
                                                  TBytes& ABlocClient, TBytes& ABlocSAV) = 0;
  virtual void DechiffrerBlocClient(std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret,
                                    const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATaillesCles,
                                    std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteCertificatLu,
                                    TDateTime& ADateGeneration, TypeTableauChiffreurs& AChiffreurs) = 0;
  virtual void DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATaillesCles,
                                 std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreurs) = 0;
  virtual TBytes ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATaillesCles,
                                             std::int32_t ATailleIV, TDateTime ADateFinValidite) = 0;
  virtual TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie, const TBytes& AContenuChiffreClient,
                                    const TBytes& ABlocSAV, const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                                    TypeEmpreinteSha1& AEmpreinteCertificat) = 0;
  virtual bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle,
                                               TypeStrategieCertificatChiffrement AStrategie) = 0;
  virtual bool EstDansUnContexteEmploye() = 0;
};

// The key and vector that read the secrets of headers 1.0 to 1.4; a setting whose
// default is the program's built-in value.
struct TCleAnciensSecrets
{
  std::array<std::uint8_t, 16> Cle{0x4B, 0x6F, 0x76, 0x61, 0x6C, 0x69, 0x6E, 0x2D, 0x42, 0x61, 0x73, 0x65, 0x2D, 0x31, 0x2E, 0x34};
  std::array<std::uint8_t, 16> IV{0x9C, 0x21, 0x5E, 0x07, 0xD3, 0x48, 0xA6, 0x1F, 0x72, 0xB0, 0x3D, 0xE9, 0x05, 0x8A, 0x64, 0xC7};
};

class TGestionSecretChiffrementSymetrique : public TInterfacedObject, public virtual IGestionSecretChiffrementSymetrique
{
  KV_CLASSE(TGestionSecretChiffrementSymetrique, TInterfacedObject)
  KV_INTERFACES(IGestionSecretChiffrementSymetrique)

  // Header 1.0 to 1.4: the built-in key reads, a new secret writes.
  static TRef<TGestionSecretChiffrementSymetrique> PourAncienFichier(TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym,
                                                                     const TCleAnciensSecrets& ACle = {});
  // Header 1.5: two arrays under the own stream cipher, MD5 of the first as key, the second as vector.
  static TRef<TGestionSecretChiffrementSymetrique> PourSecretsV15(TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym,
                                                                  const TBytes& AAncienSecret1, const TBytes& AAncienSecret2);
  // Header 1.6: the block as read.
  static TRef<TGestionSecretChiffrementSymetrique> PourBloc(TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym,
                                                            const TBytes& ABloc, TypeStrategieCertificatChiffrement AStrategie,
                                                            TGestionSecretChiffrementSymetrique* AGestionExistante);
  // A new base.
  static TRef<TGestionSecretChiffrementSymetrique> PourNouvelleBase(TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym,
                                                                    TypeStrategieCertificatChiffrement AStrategie);

  explicit TGestionSecretChiffrementSymetrique(TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AAsym);

  // IGestionSecretChiffrementSymetrique
  void ConstruireBloc(TBytes& ABloc, TDateTime ADateLimite, TypeStrategieCertificatChiffrement AStrategie,
                      std::uint32_t AOptions) override;
  TypeEmpreinteSha256 GetEmpreinteSecret() override { return FEmpreinteSecret; }
  TRef<IChiffreur> GetChiffreurLecture(std::int32_t AIndex) override;
  TRef<IChiffreur> GetChiffreurEcriture(std::int32_t AIndex) override;
  bool ChiffrementModifie() override;
  void OublierChiffreursLecture() override;
  void GetBlocs(TBytes& ABlocClient, TBytes& ABlocSAV, TBytes& ABourrage, TypeEmpreinteSha1& AEmpreinteCertificat) override;
  bool StrategieNecessiteRechiffrement(TypeStrategieCertificatChiffrement AStrategie) override;
  void RecopierFluxAvecNouveauBloc(TStream& ASource, TStream& ACible, TypeStrategieCertificatChiffrement AStrategie,
                                   TDateTime ADateLimite) override;
  bool MettreAJourBlocFlux(TStream& AFlux, TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite,
                           bool ACanaryFacultatif) override;

  // The 16 bytes that announce a secret block in a base file.
  static const std::array<std::uint8_t, 16>& Canary();
  // The position just after the first canary, or -1. The stream's position moves.
  static std::int64_t TrouverCanary(TStream& AFlux);

private:
  void GenererNouveauSecret(TypeStrategieCertificatChiffrement AStrategie);
  // AVerifierAge: keys older than the maximum age ask for a new secret.
  void DecoderBloc(const TBytes& ABloc, TGestionSecretChiffrementSymetrique* AExistante, bool AVerifierAge);

  TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> FAsym;
  bool FRegenerationAutorisee = false;
  std::int32_t FAgeMaxSecondes = 0;
  bool FClesTropAnciennes = false;
  bool FAvecBlocSAV = false;
  TypeEmpreinteSha256 FEmpreinteSecret;
  TBytes FBlocClient;
  TBytes FBlocSAV;
  TBytes FBourrage;
  TypeEmpreinteSha1 FEmpreinteCertificat;
  TypeTableauChiffreurs FChiffreursLecture;
  TypeTableauChiffreurs FChiffreursEcriture;
};

class TChiffreurBase : public TInterfacedObject, public virtual IChiffreurBase
{
  KV_CLASSE(TChiffreurBase, TInterfacedObject)
  KV_INTERFACES(IChiffreurBase)
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion) override { FGestion = std::move(AGestion); }
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return FGestion; }
  bool NecessiteRechiffrement() override { return FGestion && FGestion->ChiffrementModifie(); }
  TRef<IChiffreur> GetChiffreur(std::int32_t AGenre, std::int32_t AIndex) override;
  void OublierChiffreursLecture() override
  {
    if (FGestion) FGestion->OublierChiffreursLecture();
  }
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AGenre, std::int32_t AIndex) override;
  std::size_t DechiffrerVers(std::uint8_t* ADestination, std::span<const std::uint8_t> ADonnees, std::int32_t AGenre,
                             std::int32_t AIndex) override;
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AIndex) override;

private:
  // The cipher that deciphers for the genre and index; raises when there is none.
  TRef<IChiffreur> ChiffreurDechiffrement(std::int32_t AGenre, std::int32_t AIndex);

  TRef<IGestionSecretChiffrementSymetrique> FGestion;
};
