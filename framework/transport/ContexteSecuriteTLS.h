// TLS connection engine that performs no input or output of its own: the caller
// feeds it the bytes read from the peer and the plaintext to protect, and takes
// from it the bytes to send and the decrypted plaintext. One OpenSSL connection
// runs over two memory buffers; the engine never touches a socket.
//
// The credentials (the "identification", client or server) are a separate object,
// so that a client can take another identification in the middle of a handshake
// when the server asks for a client certificate; that certificate is looked for in
// the user's "MY" store (the key-set folder of CertificatPfx.h), by the issuers the
// server accepts.
//
// A client sends the server name (SNI) and checks the server's certificate against
// OpenSSL's default trust (SSL_CERT_FILE, SSL_CERT_DIR) and that name. TLS 1.2 and
// 1.3 only, unless old versions are asked: then TLS 1.0 and 1.1 are accepted too,
// at security level 0 on that connection alone. Only complete records reach OpenSSL;
// renegotiation is left to it inside the established state; a failed handshake's
// alert is not sent. Without a fitting client certificate the client answers without
// one, and a second request ends the exchange.
//
// Failures raise a plain Exception (OpenSSL's error code and text); an operation
// that raises first aborts the context. No locking: a context and its
// identification are used by one thread at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"

KV_RESOURCESTRING(ContexteSecuriteTLS_RS_EchecTLS_DS, "Impossible de sécuriser l'échange avec TLS (0x%0:8x - %1:s)")
KV_RESOURCESTRING(ContexteSecuriteTLS_RS_EtatInattendu_D,
                  "L'échange ne peut pas être sécurisé avec TLS car le contexte de sécurité SChannel n'est pas dans l'état attendu (%d).")
KV_RESOURCESTRING(ContexteSecuriteTLS_RS_CertificatClientIntrouvable,
                  "Impossible de trouver un certificat client pour poursuivre l'échange TLS - Autorité de certification :")
KV_RESOURCESTRING(ContexteSecuriteTLS_RS_CertificatClientCoteServeur,
                  "On ne gère pas encore côté serveur la présence d'un certificat client.")
KV_RESOURCESTRING(ContexteSecuriteTLS_RS_SuiteInaccessible,
                  "Les informations sur la suite de chiffrement ne sont pas accessibles.")

enum TypeEtatContexteTLS : std::uint8_t
{
  ECT_Initial,      // created, no handshake yet
  ECT_Negociation,  // handshake under way
  ECT_Etabli,       // application data can flow
  ECT_Fermeture,    // close_notify sent, waiting for the peer's
  ECT_Ferme,        // closed normally; the connection is freed
  ECT_Abandonne     // aborted after an error or on request; buffers emptied
};

// Protocol sets (one bit per version and side).
inline constexpr std::uint32_t PROT_TLS1_0_SERVEUR = 0x40;
inline constexpr std::uint32_t PROT_TLS1_0_CLIENT = 0x80;
inline constexpr std::uint32_t PROT_TLS1_1_SERVEUR = 0x100;
inline constexpr std::uint32_t PROT_TLS1_1_CLIENT = 0x200;
inline constexpr std::uint32_t PROT_TLS1_2_SERVEUR = 0x400;
inline constexpr std::uint32_t PROT_TLS1_2_CLIENT = 0x800;
inline constexpr std::uint32_t PROT_TLS1_3_SERVEUR = 0x1000;
inline constexpr std::uint32_t PROT_TLS1_3_CLIENT = 0x2000;
inline constexpr std::uint32_t PROTOCOLES_TLS_CLIENT = 0x2800;
inline constexpr std::uint32_t PROTOCOLES_TLS_CLIENT_ANCIENS = 0x2A80;
inline constexpr std::uint32_t PROTOCOLES_TLS_SERVEUR = 0x1400;
inline constexpr std::uint32_t PROTOCOLES_TLS_SERVEUR_ANCIENS = 0x1540;

// Context-request flags, kept with the identification. Only the "supplied
// credentials" flag changes what the engine does: a client carrying it has already
// been through the certificate search and answers without a certificate.
inline constexpr std::uint32_t OPTIONS_CONTEXTE_TLS_CLIENT = 0x801C;
inline constexpr std::uint32_t OPTIONS_CONTEXTE_TLS_SERVEUR = 0x1001C;
inline constexpr std::uint32_t OPTION_TLS_IDENTIFICATION_FOURNIE = 0x80;

// Outcomes of one handshake step (NegocierJeton). Any other value is OpenSSL's
// error code of a failed step.
inline constexpr std::uint32_t TLS_STATUT_OK = 0;
inline constexpr std::uint32_t TLS_STATUT_CONTINUER = 0x00090312;            // more bytes from the peer needed
inline constexpr std::uint32_t TLS_STATUT_IDENTIFICATION_INCOMPLETE = 0x00090320;  // a client certificate is asked

// The stream sizes of an established connection: record header and trailer, the
// largest plaintext of one record, buffer count and cipher block size.
struct TypeTaillesFluxTLS
{
  std::uint32_t Entete = 0;
  std::uint32_t Fin = 0;
  std::uint32_t MessageMax = 0;
  std::uint32_t NombreTampons = 0;
  std::uint32_t TailleBloc = 0;
};

struct ssl_st;
struct ssl_ctx_st;

class IInfoIdentificationTLS : public virtual IInterface
{
public:
  KV_INTERFACE("{881813CB-1752-49AD-9869-CC61351C9A28}")
  // One handshake step on AConnexion (created by CreerConnexion): a TLS_STATUT_…
  // value or OpenSSL's error code, the error queue left for the caller to read.
  virtual std::uint32_t NegocierJeton(ssl_st* AConnexion) = 0;
  // Called when the server asks for a client certificate: the identification to go
  // on with. Raises when no further attempt is possible.
  virtual TRef<IInfoIdentificationTLS> ObtenirNouvelleIdentification(ssl_st* AConnexion) = 0;
  virtual bool EstClient() = 0;
  // A new connection on these credentials, in client or server mode, with its name
  // checks; the caller owns it and attaches its buffers.
  virtual ssl_st* CreerConnexion() = 0;
  // Puts this identification's certificate on a connection that another
  // identification began.
  virtual void AppliquerA(ssl_st* AConnexion) = 0;
  virtual TRef<ICertificat> GetCertificat() = 0;
  virtual std::uint32_t GetOptionsContexte() = 0;
  virtual std::uint32_t GetProtocoles() = 0;
};

class IContexteSecuriteTLS : public virtual IInterface
{
public:
  KV_INTERFACE("{72A36F29-B556-4376-A3E3-9ABFB50C8C1F}")
  virtual TypeEtatContexteTLS GetEtat() = 0;
  // Starts the handshake (from ECT_Initial or ECT_Ferme); a client puts its first
  // message into the outgoing bytes.
  virtual void DemarrerNegociation() = 0;
  // Starts the shutdown (close_notify) of an established context; does nothing
  // unless negotiating (which raises the state error) or established.
  virtual void Fermer() = 0;
  virtual void Abandonner() = 0;
  // Protects application bytes into the outgoing bytes (established context only);
  // records of at most the maximum message size, none for empty data.
  virtual void Chiffrer(std::span<const std::uint8_t> ADonnees) = 0;
  virtual TBytes ExtraireDonneesDechiffrees() = 0;
  // Takes bytes from the peer and processes all complete records. False while an
  // incomplete record (or the rest of the peer's handshake) is awaited; True when
  // all was consumed: the handshake or the shutdown done, or the records decrypted.
  virtual bool TraiterDonneesRecues(std::span<const std::uint8_t> ADonnees) = 0;
  virtual TBytes ExtraireDonneesAEnvoyer() = 0;
  // "TLS 1.2, TLS_AES_256_GCM_SHA384 (0x1302)"; AProtocoleObsolete for TLS 1.0, 1.1
  // and unknown versions.
  virtual void GetInfoConnexion(std::string& ATexte, bool& AProtocoleObsolete) = 0;
};

// Raise at once when the credentials cannot be set up (no object then).
TRef<IInfoIdentificationTLS> CreerIdentificationTLSClient(const std::string& ANomServeur, bool AAccepterAnciennesVersions,
                                                          ICertificat* ACertificat, std::uint32_t AOptionsContexte);
TRef<IInfoIdentificationTLS> CreerIdentificationTLSServeur(ICertificat* ACertificat, bool AAccepterAnciennesVersions,
                                                           std::uint32_t AOptionsContexte);
// Starts in ECT_Initial.
TRef<IContexteSecuriteTLS> CreerContexteSecuriteTLS(IInfoIdentificationTLS* AIdentification);

// One set of credentials: the certificate, the request flags and the protocols, set
// up as an OpenSSL context.
class TInfoIdentificationTLS : public TObjetInterfacable, public virtual IInfoIdentificationTLS
{
  KV_CLASSE(TInfoIdentificationTLS, TObjetInterfacable)
  KV_INTERFACES(IInfoIdentificationTLS)
  TInfoIdentificationTLS(ICertificat* ACertificat, std::uint32_t AOptionsContexte, std::uint32_t AProtocoles, bool AClient);

  // IInfoIdentificationTLS
  std::uint32_t NegocierJeton(ssl_st* AConnexion) override;
  ssl_st* CreerConnexion() override;
  void AppliquerA(ssl_st* AConnexion) override;
  TRef<ICertificat> GetCertificat() override { return FCertificat; }
  std::uint32_t GetOptionsContexte() override { return FOptionsContexte; }
  std::uint32_t GetProtocoles() override { return FProtocoles; }

protected:
  ~TInfoIdentificationTLS() override;

  TRef<ICertificat> FCertificat;
  std::uint32_t FOptionsContexte;
  std::uint32_t FProtocoles;
  ssl_ctx_st* FHandleIdentification = nullptr;
};

class TInfoIdentificationTLSClient : public TInfoIdentificationTLS
{
  KV_CLASSE(TInfoIdentificationTLSClient, TInfoIdentificationTLS)
  TInfoIdentificationTLSClient(const std::string& ANomServeur, ICertificat* ACertificat, std::uint32_t AOptionsContexte,
                               std::uint32_t AProtocoles);

  // IInfoIdentificationTLS
  TRef<IInfoIdentificationTLS> ObtenirNouvelleIdentification(ssl_st* AConnexion) override;
  bool EstClient() override { return true; }
  ssl_st* CreerConnexion() override;

  const std::string& NomServeur() const { return FNomServeur; }

private:
  std::string FNomServeur;
};

class TInfoIdentificationTLSServeur : public TInfoIdentificationTLS
{
  KV_CLASSE(TInfoIdentificationTLSServeur, TInfoIdentificationTLS)
  TInfoIdentificationTLSServeur(ICertificat* ACertificat, std::uint32_t AOptionsContexte, std::uint32_t AProtocoles);

  // IInfoIdentificationTLS
  TRef<IInfoIdentificationTLS> ObtenirNouvelleIdentification(ssl_st* AConnexion) override;
  bool EstClient() override { return false; }
};

class TContexteSecuriteTLS : public TObjetInterfacable, public virtual IContexteSecuriteTLS
{
  KV_CLASSE(TContexteSecuriteTLS, TObjetInterfacable)
  KV_INTERFACES(IContexteSecuriteTLS)
  explicit TContexteSecuriteTLS(IInfoIdentificationTLS* AIdentification);

  // IContexteSecuriteTLS
  TypeEtatContexteTLS GetEtat() override { return FEtat; }
  void DemarrerNegociation() override;
  void Fermer() override;
  void Abandonner() override;
  void Chiffrer(std::span<const std::uint8_t> ADonnees) override;
  TBytes ExtraireDonneesDechiffrees() override;
  bool TraiterDonneesRecues(std::span<const std::uint8_t> ADonnees) override;
  TBytes ExtraireDonneesAEnvoyer() override;
  void GetInfoConnexion(std::string& ATexte, bool& AProtocoleObsolete) override;

  // Filled when the handshake completes.
  const TypeTaillesFluxTLS& TaillesFlux() const { return FTaillesFlux; }
  TRef<IInfoIdentificationTLS> Identification() const { return FIdentification; }
  // OpenSSL's question when the server asks for a client certificate: 1 goes on
  // with what the connection holds, -1 suspends the handshake for a search.
  int RepondreDemandeCertificat();

protected:
  ~TContexteSecuriteTLS() override;

private:
  void VerifierEtat(std::initializer_list<TypeEtatContexteTLS> AEtats);
  bool TraiterTampon();
  bool EtapeNegociation();
  bool Dechiffrer();
  void TerminerNegociation();
  void TerminerFermeture();
  void OuvrirConnexion();
  void LibererConnexion();
  void RecueillirSortie();
  void ChangerIdentification();
  template <class F>
  auto Contenir(F&& AOperation);

  TRef<IInfoIdentificationTLS> FIdentification;
  TypeEtatContexteTLS FEtat = ECT_Initial;
  ssl_st* FContexte = nullptr;
  TypeTaillesFluxTLS FTaillesFlux;
  TBytes FDonneesRecues;
  TBytes FDonneesAEnvoyer;
  TBytes FDonneesDechiffrees;
  bool FRepriseCertificat = false;  // a new identification was just put on the connection
};
