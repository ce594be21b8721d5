// Ciphers keyed by a certificate (RSA OAEP over SHA-1: public key to encipher, private key
// to decipher; a certificate whose key usages allow no encipherment is refused), the cipher
// keyed by a password (AES-256-CBC from its UTF-8 bytes), and the self-test of certificate
// ciphers over the resource certificate, run before the program's first PFX import (on
// failure, PFX imports stop asking for the next-generation key storage). One OpenSSL path serves both original key
// providers.
#pragma once

#include <string_view>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"
#include "framework/transport/Chiffrement.h"

KV_RESOURCESTRING(ChiffreurCertificat_RS_PasCertificatChiffrement, "Ce certificat n'est pas un certificat de chiffrement.")

// A padding policy: what the certificate's enciphering and deciphering are given.
class IGestionBourrage : public virtual IInterface
{
public:
  KV_INTERFACE("{5E0C1B7A-3D62-4F8E-9A41-7C2B6D90E315}")
  virtual const TypeInfoRembourrage* InfoChiffrement() = 0;
  virtual std::uint32_t FlagsChiffrement() = 0;
  virtual const TypeInfoRembourrage* InfoDechiffrement() = 0;
  virtual std::uint32_t FlagsDechiffrement() = 0;
  virtual std::uint32_t FlagsAnciens() = 0;
};

// OAEP over SHA-1, no label.
class TGestionBourrageOaep : public TObjetInterfacable, public virtual IGestionBourrage
{
  KV_CLASSE(TGestionBourrageOaep, TObjetInterfacable)
  KV_INTERFACES(IGestionBourrage)
  TGestionBourrageOaep() : TObjetInterfacable(true) {}

  // IGestionBourrage
  const TypeInfoRembourrage* InfoChiffrement() override { return &FInfo; }
  std::uint32_t FlagsChiffrement() override { return CHIFFREMENT_PAD_OAEP; }
  const TypeInfoRembourrage* InfoDechiffrement() override { return &FInfo; }
  std::uint32_t FlagsDechiffrement() override { return CHIFFREMENT_PAD_OAEP; }
  std::uint32_t FlagsAnciens() override { return CHIFFREMENT_OAEP_ANCIEN; }

private:
  TypeInfoRembourrage FInfo{ALGO_SHA1};
};

class TChiffreurCertificat : public TChiffreur
{
  KV_CLASSE(TChiffreurCertificat, TChiffreur)
  TChiffreurCertificat(ICertificat* ACertificat, IGestionBourrage* ABourrage);

  // IChiffreur
  TBytes ChiffrerTampon(const void* ASource, std::size_t ALongueur) override;
  bool EstDisponible() override;
  bool TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat) override;

private:
  TRef<ICertificat> FCertificat;
  TRef<IGestionBourrage> FBourrage;
};

// Raises "Ce certificat n'est pas un certificat de chiffrement." unless the key usages
// allow key, data or only encipherment.
TRef<IChiffreur> CreerChiffreurCertificat(ICertificat* ACertificat, IGestionBourrage* ABourrage);
TRef<IChiffreur> CreerChiffreurCertificatOaep(ICertificat* ACertificat);
// AES-256-CBC keyed from the UTF-8 bytes of the password.
TRef<IChiffreur> CreerChiffreurDepuisMotDePasse(std::string_view AMotDePasse);

// The self-test: the resource certificate's OAEP cipher enciphers and deciphers a fixed
// value. On any failure later PFX imports stop asking for the next-generation key storage
// and the resource cache is emptied; false then.
bool AutoTestChiffreurCertificat();
// Makes the self-test run before the next PFX blob is opened (the program's first, as the
// unit starts).
void ArmerAutoTestChiffreurCertificat();
