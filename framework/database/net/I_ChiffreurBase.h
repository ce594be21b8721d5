// The cipher holder of a base, through which its tables encipher and decipher their
// values, and the manager of the base's symmetric secret that the holder asks for
// its ciphers. Index 0 of a cipher serves ordinary data, index 1 sensitive data;
// genre 0 is the read cipher (what the file holds now), genre 1 the write cipher
// (all new encryption). Main-thread objects.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/Hachage.h"
#include "framework/transport/I_Chiffreur.h"

KV_RESOURCESTRING(ChiffreurBase_RS_ChiffreurNonAssigne, "Chiffreur non assigné")

// How the certificate that enciphers a base's secret is chosen (the open mode of a base).
KV_ENUM(TypeStrategieCertificatChiffrement, std::uint8_t, SCC_CertificatConfigure, SCC_ForcerCertificatRessource,
        SCC_CertificatActuel)


class IGestionSecretChiffrementSymetrique : public virtual IInterface
{
public:
  KV_INTERFACE("{5C0E7B1D-2F6A-4E83-9B14-7D2A8C6F3E51}")
  // AOptions: bit 0, padding of exactly the missing size, zero-filled; bit 1, the
  // support block offered to the client-block encryption.
  virtual void ConstruireBloc(TBytes& ABloc, TDateTime ADateLimite, TypeStrategieCertificatChiffrement AStrategie,
                              std::uint32_t AOptions) = 0;
  virtual TypeEmpreinteSha256 GetEmpreinteSecret() = 0;
  virtual TRef<IChiffreur> GetChiffreurLecture(std::int32_t AIndex) = 0;
  virtual TRef<IChiffreur> GetChiffreurEcriture(std::int32_t AIndex) = 0;
  // Read cipher 0 assigned and other than write cipher 0: the base must be re-enciphered.
  virtual bool ChiffrementModifie() = 0;
  virtual void OublierChiffreursLecture() = 0;
  virtual void GetBlocs(TBytes& ABlocClient, TBytes& ABlocSAV, TBytes& ABourrage,
                        TypeEmpreinteSha1& AEmpreinteCertificat) = 0;
  virtual bool StrategieNecessiteRechiffrement(TypeStrategieCertificatChiffrement AStrategie) = 0;
  virtual void RecopierFluxAvecNouveauBloc(TStream& ASource, TStream& ACible, TypeStrategieCertificatChiffrement AStrategie,
                                           TDateTime ADateLimite) = 0;
  // True when the block was rewritten in place.
  virtual bool MettreAJourBlocFlux(TStream& AFlux, TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite,
                                   bool ACanaryFacultatif) = 0;
};

class IChiffreurBase : public virtual IInterface
{
public:
  KV_INTERFACE("{9E41D2A7-6B3C-4F58-A1E0-2C7B95D4F816}")
  virtual void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion) = 0;
  virtual TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() = 0;
  // A manager is set and its ciphers changed.
  virtual bool NecessiteRechiffrement() = 0;
  // AGenre: 0 read, 1 write; AIndex: 0 ordinary, 1 sensitive. nullptr when none.
  virtual TRef<IChiffreur> GetChiffreur(std::int32_t AGenre, std::int32_t AIndex) = 0;
  virtual void OublierChiffreursLecture() = 0;
  // Genre 0 uses the read cipher of the index when there is one, else the write cipher;
  // genre 1 the write cipher. No usable cipher raises "Chiffreur non assigné".
  virtual void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AGenre, std::int32_t AIndex) = 0;
  // Dechiffrer into ADestination, ADonnees.size() bytes of room not overlapping ADonnees;
  // answers the clear length. Many records into one buffer, never resized.
  virtual std::size_t DechiffrerVers(std::uint8_t* ADestination, std::span<const std::uint8_t> ADonnees, std::int32_t AGenre,
                                     std::int32_t AIndex)
  {
    TBytes r;
    Dechiffrer(r, ADonnees, AGenre, AIndex);
    if (r.size() > ADonnees.size()) throw EExceptionChiffrement();
    if (!r.empty()) std::memcpy(ADestination, r.data(), r.size());
    return r.size();
  }
  // Always the write cipher of the index.
  virtual void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AIndex) = 0;
};
