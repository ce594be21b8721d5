// PKCS #12 blobs and encoded certificates. A blob opens into a store held in memory
// (its certificates, the private key with the one it belongs to); by the key storage
// asked, the certificates with their keys are also kept, owner-only, in the machine's
// or the user's key set (a store folder), or nowhere. The deciphered password exists
// only for the call and is wiped after it; the key's PEM form passes through OpenSSL's
// secure memory. The next-generation key storage and the blob's extended properties
// other than the friendly name have no counterpart here. Encoded certificates: DER
// X.509, or the first certificate of a DER PKCS #7 bundle.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"
#include "framework/transport/Type_LoginChiffre.h"

KV_RESOURCESTRING(CertificatPfx_RS_EchecOuvertureMagasin_DS, "Impossible d'ouvrir le magasin de certificats [0x%0:.8x] : %1:s")
KV_RESOURCESTRING(CertificatPfx_RS_EchecChargementCertificat_DS, "Impossible de charger le certificat [0x%0:.8x] : %1:s")

// Key storage of OuvrirMagasinPfx.
inline constexpr std::int32_t STOCKAGE_CLES_MACHINE = 0;
inline constexpr std::int32_t STOCKAGE_CLES_UTILISATEUR = 1;
inline constexpr std::int32_t STOCKAGE_CLES_NON_CONSERVEES = 2;

enum TypeJeuClesPfx : std::uint8_t { jcpAucun, jcpMachine, jcpUtilisateur, jcpNonConserve };

// What an opening asks of the import, from the key storage, the process-wide switch and
// the host's restrictions. The next-generation provider has no counterpart here: it is
// computed and reported, never used.
struct TypeDrapeauxOuverturePfx
{
  bool ProprietesEtendues = false;  // the friendly names stored in the blob
  bool FournisseurNouvelleGeneration = false;
  bool Exportable = false;
  TypeJeuClesPfx JeuCles = jcpAucun;
};
TypeDrapeauxOuverturePfx DrapeauxOuverturePfx(std::int32_t AStockageCles, bool AExportable);

// The process-wide switch that forbids the next-generation key storage (false at start).
void SetSansCngOuverturePfx(bool ASansCng);
bool GetSansCngOuverturePfx();
// The routine that sets that switch (the certificate ciphers' self-test), run once before
// the first blob opened after it is given, rather than at every program's start. PFX blobs
// are opened from the main thread.
void DefinirAvantOuverturePfx(void (*ARoutine)());

// The folder where the key sets live ("<folder>/certificats/(machine|utilisateur)/ClesPfx");
// by default the configuration folder of the product.
void DefinirDossierJeuxClesPfx(const std::string& ADossierConfiguration);
std::string DossierJeuxClesPfx();

// Raises Exception with "Impossible d'ouvrir le magasin de certificats …" when the blob or
// the password is wrong, or the key set cannot be written.
TRef<IMagasinCertificats> OuvrirMagasinPfx(std::span<const std::uint8_t> APfx, const TypeMotDePasseChiffre& AMotDePasse,
                                           std::int32_t AStockageCles, bool AExportable);
TRef<IMagasinCertificats> ImporterPfx(std::span<const std::uint8_t> APfx, const TypeMotDePasseChiffre& AMotDePasse,
                                      std::int32_t AStockageCles, bool AExportable);

// A certificate from its DER X.509 encoding, or the first of a DER PKCS #7 bundle; raises
// "Impossible de charger le certificat …" otherwise.
TRef<ICertificat> CertificatDepuisOctets(std::span<const std::uint8_t> AOctets);
// The certificate's DER X.509 encoding (what CertificatDepuisOctets reads).
TBytes OctetsCertificat(ICertificat* ACertificat);

// A store held in memory only.
TRef<IMagasinCertificats> CreerMagasinCertificatsMemoire();
