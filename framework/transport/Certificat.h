// Certificates and certificate stores. A store is a folder of PEM files, one per
// certificate ("<SHA-1 thumbprint>.pem", holding the certificate, its private key
// when it has one, and its friendly name as a leading comment line), kept
// owner-only under the configuration folder
// ("<configuration>/certificats/(machine|utilisateur)/<store>", 0700 folders, 0600
// files). The system's trusted roots
// ("/etc/ssl/certs") are the read-only store "ROOT".
//
// Signatures and enciphered blocks are big-endian byte strings. One certificate
// object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Flux.h"
#include "framework/core/Formatter.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Hachage.h"
#include "framework/transport/PseudoHandlesBCrypt.h"

KV_RESOURCESTRING(Certificat_RS_ErreurEmpreinteSha1_DS,
                  "Erreur d'évaluation de l'empreinte numérique d'un certificat [0x%0:.8x] : %1:s")
KV_RESOURCESTRING(Certificat_RS_EchecSetDroits_DS,
                  "Impossible de modifier les droits du conteneur de la clé privée du certificat importé [0x%0:.8x] : %1:s")
KV_RESOURCESTRING(Certificat_RS_EchecAjoutCertificat_DS,
                  "Échec de l'ajout d'un certificat dans un magasin de certificats [0x%0:.8x] : %1:s")
KV_RESOURCESTRING(Certificat_RS_EchecSuppressionCertificat_DS,
                  "Échec de la suppression d'un certificat d'un magasin de certificats [0x%0:.8x] : %1:s")
KV_RESOURCESTRING(Certificat_RS_EchecAccesMagasinSysteme_SDS,
                  "Impossible d'ouvrir le magasin de certificats \"%0:s\" [0x%1:.8x] : %2:s")
KV_RESOURCESTRING(Certificat_RS_ClePubliqueInaccessible, "Impossible d'accéder à la clé publique du certificat.")
KV_RESOURCESTRING(Certificat_RS_ClePriveeInaccessible, "Impossible d'accéder à la clé privée du certificat.")

// Name string types.
inline constexpr std::uint32_t CERT_NOM_SIMPLE = 1;
inline constexpr std::uint32_t CERT_NOM_OID = 2;
inline constexpr std::uint32_t CERT_NOM_X500 = 3;
inline constexpr std::uint32_t CERT_ENCODAGE_X509 = 1;

// UsagesEtendus bits.
inline constexpr std::uint32_t USAGE_AUTH_CLIENT = 1;
inline constexpr std::uint32_t USAGE_AUTH_SERVEUR = 2;

// UsagesCle bits.
inline constexpr std::uint16_t USAGE_CLE_CHIFFREMENT_SEUL = 0x1;
inline constexpr std::uint16_t USAGE_CLE_SIGNATURE_CRL = 0x6;
inline constexpr std::uint16_t USAGE_CLE_SIGNATURE_CERTIFICAT = 0x8;
inline constexpr std::uint16_t USAGE_CLE_ACCORD_CLE = 0x10;
inline constexpr std::uint16_t USAGE_CLE_CHIFFREMENT_DONNEES = 0x20;
inline constexpr std::uint16_t USAGE_CLE_CHIFFREMENT_CLE = 0x40;
inline constexpr std::uint16_t USAGE_CLE_NON_REPUDIATION = 0x80;
inline constexpr std::uint16_t USAGE_CLE_SIGNATURE = 0x100;

// Property identifiers.
inline constexpr std::uint32_t PROPRIETE_EMPREINTE_SHA1 = 3;
inline constexpr std::uint32_t PROPRIETE_NOM_CONVIVIAL = 11;  // UTF-16LE, zero-terminated

// Padding of public-key enciphering: PKCS#1 v1.5 unless OAEP is asked by either flag set.
inline constexpr std::uint32_t CHIFFREMENT_PAD_PKCS1 = 0x2;  // first flag set
inline constexpr std::uint32_t CHIFFREMENT_PAD_OAEP = 0x4;   // first flag set
inline constexpr std::uint32_t CHIFFREMENT_OAEP_ANCIEN = 0x40;  // second flag set
struct TypeInfoRembourrage
{
  TypeAlgoCrypto AlgoHachageOaep = ALGO_SHA1;
};

struct x509_st;
struct evp_pkey_st;

class ICertificat : public virtual IInterface
{
public:
  KV_INTERFACE("{4B874E05-3674-4486-A202-ED29CC1A5BA1}")
  virtual std::string NomSujet(std::uint32_t ATypeChaine) = 0;
  virtual std::uint32_t UsagesEtendus() = 0;
  virtual bool ClePriveeAccessible() = 0;
  virtual std::uint16_t UsagesCle() = 0;
  virtual TDateTime DateDebutValidite() = 0;
  virtual TDateTime DateFinValidite() = 0;
  virtual TypeEmpreinteSha1 EmpreinteSha1() = 0;
  virtual std::string NomConvivial() = 0;
  // With ADetacher the object stops owning the context (and will not free it).
  virtual x509_st* Contexte(bool ADetacher) = 0;
  virtual TBytes GetPropriete(std::uint32_t AIdPropriete) = 0;
  virtual void SetPropriete(std::uint32_t AIdPropriete, std::span<const std::uint8_t> AValeur, std::uint32_t AFlags) = 0;
  virtual void AffecterDroitsClePrivee(const std::string& ADescripteurSecurite) = 0;
  virtual TBytes Signer(std::span<const std::uint8_t> ADonnees, TypeAlgoCrypto AAlgoHachage) = 0;
  // EExceptionChiffrement when the signature does not match.
  virtual void VerifierSignature(std::span<const std::uint8_t> ADonnees, std::span<const std::uint8_t> ASignature,
                                 TypeAlgoCrypto AAlgoHachage) = 0;
  virtual TBytes ChiffrerAvecClePublique(const void* ADonnees, std::size_t ALongueur, const TypeInfoRembourrage* ARembourrage,
                                         std::uint32_t AFlags, std::uint32_t AFlagsAnciens) = 0;
  virtual bool TenterDechiffrerAvecClePrivee(const void* ADonnees, std::size_t ALongueur,
                                             const TypeInfoRembourrage* ARembourrage, std::uint32_t AFlags,
                                             std::uint32_t AFlagsAnciens, TBytes& AResultat) = 0;
  // ANumeroSerie in little-endian order.
  virtual bool EstEmisPar(const std::string& AEmetteur, std::span<const std::uint8_t> ANumeroSerie) = 0;
  virtual TRef<ICertificat> DupliquerCertificat() = 0;
};

class IMagasinCertificats : public virtual IInterface
{
public:
  KV_INTERFACE("{EFB255D9-8E5D-4655-94E5-687C46936CA1}")
  // The store's folder.
  virtual std::string HandleMagasin() = 0;
  virtual std::vector<TRef<ICertificat>> Certificats() = 0;
  // Replaces an identical certificate; its private key is stored with it.
  virtual TRef<ICertificat> Ajouter(ICertificat* ACertificat, const std::string& ADescripteurSecurite) = 0;
  virtual void Supprimer(ICertificat* ACertificat) = 0;
  virtual TRef<ICertificat> ChercherParEmpreinte(const TypeEmpreinteSha1& AEmpreinte) = 0;
  // The first certificate whose subject contains the text, letter case ignored.
  virtual TRef<ICertificat> ChercherParSujet(const std::string& ATexte) = 0;
  virtual TRef<ICertificat> ChercherParEmetteurEtNumeroSerie(const std::string& AEmetteur,
                                                             std::span<const std::uint8_t> ANumeroSerie) = 0;
};

// Wraps a context (the object takes over the caller's reference, or duplicates it).
TRef<ICertificat> CreerCertificat(x509_st* AContexte, bool ADupliquer);
// A certificate from PEM text: the certificate, and its private key when present.
TRef<ICertificat> CreerCertificatDepuisPem(std::string_view APem);
// The certificate's private key, borrowed from it (nullptr when it has none); for
// the TLS engine, which hands it to OpenSSL.
evp_pkey_st* ClePriveeCertificat(ICertificat* ACertificat);

// The folder of the stores: <ADossierConfiguration>/certificats/(machine|utilisateur)/<name>;
// "ROOT" is the system's trusted roots, read-only.
TRef<IMagasinCertificats> OuvrirMagasinCertificatsSysteme(const std::string& ADossierConfiguration, const std::string& ANom,
                                                          bool AMachine);
// A store over any folder (created owner-only when missing).
TRef<IMagasinCertificats> OuvrirMagasinCertificats(const std::string& ADossier, bool ALectureSeule = false);
TRef<ICertificat> ChercherCertificatSysteme(const std::string& ADossierConfiguration, const std::string& AEmpreinte,
                                            const std::string& ANomMagasin, std::uint16_t AUsagesCleRequis, bool AMachine);

// Name conversions (X.500 text "CN=a, O=b, C=FR" ↔ DER); AEncodage is ignored (X.509 only).
TBytes TexteEnNomCertificat(std::uint32_t AEncodage, const std::string& ATexte, std::uint32_t ATypeChaine);
std::string NomCertificatEnTexte(std::uint32_t AEncodage, std::span<const std::uint8_t> ANom, std::uint32_t ATypeChaine);
