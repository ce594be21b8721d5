/*
 * Drives TLS handshakes, encryption, decryption and shutdown through an OpenSSL connection that
 * reads and writes memory BIOs. Received bytes gather in FDonneesRecues, go to the read BIO as
 * whole records, then feed a handshake step or decryption, depending on FEtat. RecueillirSortie
 * moves what OpenSSL writes to FDonneesAEnvoyer, which the caller must take and send, or the peer
 * waits. An identification object builds the SSL_CTX, opens the connection and runs the handshake
 * steps. When a server wants a client certificate, a callback suspends the step and the context
 * swaps identifications on the same connection.
 */
#include "framework/transport/ContexteSecuriteTLS.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"

KV_CLASSE_IMPL(TInfoIdentificationTLS)
KV_CLASSE_IMPL(TInfoIdentificationTLSClient)
KV_CLASSE_IMPL(TInfoIdentificationTLSServeur)
KV_CLASSE_IMPL(TContexteSecuriteTLS)

namespace
{

// Largest plaintext of one record, and the record header.
constexpr std::uint32_t TAILLE_MESSAGE_MAX = SSL3_RT_MAX_PLAIN_LENGTH;
constexpr std::size_t TAILLE_ENTETE_ENREGISTREMENT = SSL3_RT_HEADER_LENGTH;
// A record body never exceeds 2^14 + 2048 bytes in any version.
constexpr std::size_t TAILLE_CORPS_ENREGISTREMENT_MAX = 16384 + 2048;

[[noreturn]] void LeverEchecTLS(std::uint32_t ACode, const std::string& ATexte)
{
  throw Exception(ContexteSecuriteTLS_RS_EchecTLS_DS, {ACode, ATexte});
}

// OpenSSL's text for a code; a failed certificate check adds the reason the
// verification gave (unknown authority, name mismatch…).
std::string TexteErreurOpenSsl(std::uint32_t ACode, SSL* AConnexion)
{
  const char* raison = ERR_reason_error_string(ACode);
  // ERR_reason_error_string returns null for a code it has no text for, and a std::string cannot
  // be built from null.
  std::string texte = raison ? raison : "erreur inconnue";
  if (AConnexion && ERR_GET_LIB(ACode) == ERR_LIB_SSL && ERR_GET_REASON(ACode) == SSL_R_CERTIFICATE_VERIFY_FAILED)
  {
    const long verification = SSL_get_verify_result(AConnexion);
    if (verification != X509_V_OK) texte += std::string(" : ") + X509_verify_cert_error_string(verification);
  }
  return texte;
}

// The last queued error (or AParDefaut when the queue is empty); the queue is emptied.
std::uint32_t PrendreErreurOpenSsl(int AParDefaut = ERR_R_INTERNAL_ERROR)
{
  std::uint32_t code = static_cast<std::uint32_t>(ERR_peek_last_error());
  // An empty queue still gives a nonzero code, built from the SSL library number and the default
  // reason.
  if (!code) code = static_cast<std::uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, AParDefaut));
  ERR_clear_error();
  return code;
}

[[noreturn]] void LeverErreurOpenSsl(SSL* AConnexion = nullptr, int AParDefaut = ERR_R_INTERNAL_ERROR)
{
  // Taking the code empties the queue, so the text is then built from the code itself. AConnexion
  // must still be alive here, as its verification result may be read.
  const std::uint32_t code = PrendreErreurOpenSsl(AParDefaut);
  LeverEchecTLS(code, TexteErreurOpenSsl(code, AConnexion));
}

[[noreturn]] void LeverEtatInattendu(TypeEtatContexteTLS AEtat)
{
  throw Exception(ContexteSecuriteTLS_RS_EtatInattendu_D, {static_cast<int>(AEtat)});
}

// The lowest and highest versions of a protocol set (either side's bits).
std::pair<int, int> BornesVersions(std::uint32_t AProtocoles)
{
  struct Version
  {
    std::uint32_t Bits;
    int Valeur;
  };
  // The rows must stay in ascending order: the first match gives the lowest version and the last
  // match the highest. For 0x2A80 the rows with 0x80, 0x200, 0x800 and 0x2000 match, giving TLS
  // 1.0 to TLS 1.3; 0x2800 gives TLS 1.2 to 1.3.
  static constexpr Version versions[] = {{PROT_TLS1_0_CLIENT | PROT_TLS1_0_SERVEUR, TLS1_VERSION},
                                         {PROT_TLS1_1_CLIENT | PROT_TLS1_1_SERVEUR, TLS1_1_VERSION},
                                         {PROT_TLS1_2_CLIENT | PROT_TLS1_2_SERVEUR, TLS1_2_VERSION},
                                         {PROT_TLS1_3_CLIENT | PROT_TLS1_3_SERVEUR, TLS1_3_VERSION}};
  int bas = 0, haut = 0;
  for (const Version& v : versions)
    if (AProtocoles & v.Bits)
    {
      if (!bas) bas = v.Valeur;
      haut = v.Valeur;
    }
  // A set with no known bit gives {0, 0}, which the identification's constructor refuses. A gap
  // inside a set is lost, since only the two ends are returned.
  return {bas, haut};
}

bool EstAdresseIp(const std::string& ANom)
{
  // Sixteen bytes hold the larger of the two binary forms, an IPv6 address; the parsed value
  // itself is not used.
  unsigned char tampon[16];
  return inet_pton(AF_INET, ANom.c_str(), tampon) == 1 || inet_pton(AF_INET6, ANom.c_str(), tampon) == 1;
}

std::string NomEnTexte(const X509_NAME* ANom)
{
  if (!ANom) return {};
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  // Removing ASN1_STRFLGS_ESC_MSB keeps accented letters as UTF-8 bytes instead of backslash
  // escapes, so the name reads properly in an error message.
  if (!bio || X509_NAME_print_ex(bio.get(), ANom, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
  char* p = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied into the string before the
  // BIO is freed on return.
  const long n = BIO_get_mem_data(bio.get(), &p);
  return std::string(p, static_cast<std::size_t>(n));
}

// Length of the complete records at the front of ATampon. Bytes that cannot be a
// record header are all handed over, so that OpenSSL reports them.
std::size_t LongueurEnregistrementsComplets(const TBytes& ATampon)
{
  // Example: a 5-byte header announcing 5 bytes, those 5 bytes, then 3 bytes of a next record. The
  // first pass moves pos to 10, the second finds 3 bytes, fewer than a header, and the result is
  // 10.
  std::size_t pos = 0;
  while (pos < ATampon.size())
  {
    const std::uint8_t type = ATampon[pos];
    // The type is tested before the header is known to be complete, so a peer that does not speak
    // TLS is reported on its first byte instead of being waited on.
    if (type < SSL3_RT_CHANGE_CIPHER_SPEC || type > 24) return ATampon.size();
    if (ATampon.size() - pos < TAILLE_ENTETE_ENREGISTREMENT) break;
    // The length is big-endian in header bytes 3 and 4: 0x01 0x2C gives 300.
    const std::size_t longueur = (std::size_t{ATampon[pos + 3]} << 8) | ATampon[pos + 4];
    // The length limit also bounds the wait: a header announcing 65535 bytes is handed over at
    // once rather than buffered until that many arrive.
    if (ATampon[pos + 1] != 3 || longueur > TAILLE_CORPS_ENREGISTREMENT_MAX) return ATampon.size();
    // The subtraction cannot wrap, because the check above has ensured that a whole header is
    // present.
    if (ATampon.size() - pos - TAILLE_ENTETE_ENREGISTREMENT < longueur) break;
    pos += TAILLE_ENTETE_ENREGISTREMENT + longueur;
  }
  return pos;
}

// The user's "MY" store.
TRef<IMagasinCertificats> MagasinPersonnel() { return OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), "MY", false); }

// The first certificate of AMagasin fit for client authentication, with its private
// key, whose chain reaches one of AEmetteurs. Chains are built from the store and
// the default trust.
TRef<ICertificat> ChercherCertificatClient(IMagasinCertificats* AMagasin, const STACK_OF(X509_NAME) * AEmetteurs)
{
  // This vector keeps the certificates referenced while the raw X509 pointers taken from them
  // below are in use.
  const std::vector<TRef<ICertificat>> certificats = AMagasin->Certificats();
  // The stack borrows its certificates, so its deleter frees the stack alone. The chain further
  // down holds its own references and is released with sk_X509_pop_free instead.
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> intermediaires(sk_X509_new_null(),
                                                                          [](STACK_OF(X509)* s) { sk_X509_free(s); });
  for (const auto& c : certificats)
    if (X509* x = c->Contexte(false)) sk_X509_push(intermediaires.get(), x);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> confiance(X509_STORE_new(), &X509_STORE_free);
  if (confiance) X509_STORE_set_default_paths(confiance.get());

  for (const auto& c : certificats)
  {
    X509* x = c->Contexte(false);
    // A certificate without an X509 form, without a private key or not usable as a TLS client leaf
    // is passed over, and the search goes on with the next one.
    if (!x || !ClePriveeCertificat(c.get()) || X509_check_purpose(x, X509_PURPOSE_SSL_CLIENT, 0) != 1) continue;
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!ctx || !confiance || X509_STORE_CTX_init(ctx.get(), confiance.get(), x, intermediaires.get()) != 1) continue;
    X509_verify_cert(ctx.get());  // the chain as far as it goes, trusted or not
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chaine(
        X509_STORE_CTX_get1_chain(ctx.get()), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); });
    const int longueur = chaine ? sk_X509_num(chaine.get()) : 0;
    // When no chain could be built, the loop still runs once, on the certificate itself, so a
    // direct issuer can match.
    for (int i = 0; i < std::max(longueur, 1); ++i)
    {
      X509* maillon = longueur ? sk_X509_value(chaine.get(), i) : x;
      // Comparing issuers rather than subjects lets an authority match even when its own
      // certificate is absent. With a chain of leaf and intermediate alone, the intermediate's
      // issuer still names the missing root.
      const X509_NAME* emetteur = X509_get_issuer_name(maillon);
      for (int j = 0; j < sk_X509_NAME_num(AEmetteurs); ++j)
        if (X509_NAME_cmp(emetteur, sk_X509_NAME_value(AEmetteurs, j)) == 0)
        {
          // Chain building may have queued errors for an unfinished chain; left there, they would
          // be taken for a failure of the handshake about to resume.
          ERR_clear_error();
          return c;
        }
    }
  }
  ERR_clear_error();
  return nullptr;
}

// Asked by OpenSSL when the server wants a client certificate: go on, or suspend the
// handshake so that the engine looks for one.
int RappelCertificatClient(SSL* AConnexion, void*)
{
  // OuvrirConnexion stores the owning context as app data. A connection without one simply goes on
  // with what it holds.
  auto* contexte = static_cast<TContexteSecuriteTLS*>(SSL_get_app_data(AConnexion));
  return contexte ? contexte->RepondreDemandeCertificat() : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Identifications

TInfoIdentificationTLS::TInfoIdentificationTLS(ICertificat* ACertificat, std::uint32_t AOptionsContexte,
                                               std::uint32_t AProtocoles, bool AClient)
    : TObjetInterfacable(true), FCertificat(ACertificat), FOptionsContexte(AOptionsContexte), FProtocoles(AProtocoles)
{
  // Errors left by earlier OpenSSL calls on this thread would otherwise be reported as the cause
  // of a failure here.
  ERR_clear_error();
  FHandleIdentification = SSL_CTX_new(AClient ? TLS_client_method() : TLS_server_method());
  if (!FHandleIdentification) LeverErreurOpenSsl();
  // The object is not constructed yet: nothing else frees the OpenSSL context on failure.
  try
  {
    const auto [bas, haut] = BornesVersions(FProtocoles);
    if (!bas || SSL_CTX_set_min_proto_version(FHandleIdentification, bas) != 1 ||
        SSL_CTX_set_max_proto_version(FHandleIdentification, haut) != 1)
      LeverErreurOpenSsl(nullptr, SSL_R_UNSUPPORTED_PROTOCOL);
    // TLS 1.0 and 1.1 sign with SHA-1: only security level 0 lets them through.
    if (bas < TLS1_2_VERSION) SSL_CTX_set_security_level(FHandleIdentification, 0);
    if (FCertificat)
    {
      X509* x = FCertificat->Contexte(false);
      EVP_PKEY* cle = ClePriveeCertificat(FCertificat.get());
      // The certificate goes in before the key, so that the key can be checked against it; a pair
      // that does not match raises here rather than during a handshake.
      if (!x || SSL_CTX_use_certificate(FHandleIdentification, x) != 1) LeverErreurOpenSsl();
      if (!cle) LeverEchecTLS(static_cast<std::uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NO_PRIVATE_KEY_ASSIGNED)),
                              ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NO_PRIVATE_KEY_ASSIGNED)));
      if (SSL_CTX_use_PrivateKey(FHandleIdentification, cle) != 1 || SSL_CTX_check_private_key(FHandleIdentification) != 1)
        LeverErreurOpenSsl();
    }
    if (AClient)
    {
      if (SSL_CTX_set_default_verify_paths(FHandleIdentification) != 1) LeverErreurOpenSsl();
      // With SSL_VERIFY_PEER a client's handshake fails when the server's certificate does not
      // verify; TexteErreurOpenSsl then adds the reason.
      SSL_CTX_set_verify(FHandleIdentification, SSL_VERIFY_PEER, nullptr);
      SSL_CTX_set_cert_cb(FHandleIdentification, &RappelCertificatClient, nullptr);
    }
  }
  catch (...)
  {
    SSL_CTX_free(FHandleIdentification);
    FHandleIdentification = nullptr;
    throw;
  }
  ERR_clear_error();
}

// An SSL object holds its own reference to its SSL_CTX, so a connection outlives the
// identification that opened it. ChangerIdentification relies on this when it replaces
// FIdentification in the middle of a handshake.
TInfoIdentificationTLS::~TInfoIdentificationTLS() { SSL_CTX_free(FHandleIdentification); }

std::uint32_t TInfoIdentificationTLS::NegocierJeton(ssl_st* AConnexion)
{
  // SSL_get_error also looks at the thread's error queue, so a stale entry would turn a plain wait
  // for data into a failure.
  ERR_clear_error();
  const int r = SSL_do_handshake(AConnexion);
  if (r == 1) return TLS_STATUT_OK;
  switch (SSL_get_error(AConnexion, r))
  {
    // An empty memory BIO reports "retry", which arrives here as WANT_READ: the normal pause until
    // the peer's next bytes.
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return TLS_STATUT_CONTINUER;
    // This is the result of the certificate callback returning -1; the next call resumes at the
    // same point and asks the callback again.
    case SSL_ERROR_WANT_X509_LOOKUP: return TLS_STATUT_IDENTIFICATION_INCOMPLETE;
    default:
    {
      // The error is peeked, not removed, since the queue is left to the caller. The fallback
      // matters because a code of 0 would read as TLS_STATUT_OK.
      const std::uint32_t code = static_cast<std::uint32_t>(ERR_peek_last_error());
      return code ? code : static_cast<std::uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNEXPECTED_EOF_WHILE_READING));
    }
  }
}

ssl_st* TInfoIdentificationTLS::CreerConnexion()
{
  ERR_clear_error();
  SSL* ssl = SSL_new(FHandleIdentification);
  if (!ssl) LeverErreurOpenSsl();
  if (EstClient())
    SSL_set_connect_state(ssl);
  else
    SSL_set_accept_state(ssl);
  return ssl;
}

void TInfoIdentificationTLS::AppliquerA(ssl_st* AConnexion)
{
  ERR_clear_error();
  // Without a certificate the connection is left as it is, and the resumed handshake answers the
  // server with none.
  if (!FCertificat) return;
  X509* x = FCertificat->Contexte(false);
  EVP_PKEY* cle = ClePriveeCertificat(FCertificat.get());
  if (!x || !cle || SSL_use_certificate(AConnexion, x) != 1 || SSL_use_PrivateKey(AConnexion, cle) != 1)
    LeverErreurOpenSsl(AConnexion);
  // The intermediate authorities go with it when the default trust knows them.
  SSL_build_cert_chain(AConnexion, SSL_BUILD_CHAIN_FLAG_UNTRUSTED | SSL_BUILD_CHAIN_FLAG_NO_ROOT |
                                       SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR | SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR);
  // The chain is a help, not a condition: the build's result is ignored and its errors are
  // dropped, so the leaf may go out alone.
  ERR_clear_error();
}

TInfoIdentificationTLSClient::TInfoIdentificationTLSClient(const std::string& ANomServeur, ICertificat* ACertificat,
                                                           std::uint32_t AOptionsContexte, std::uint32_t AProtocoles)
    : TInfoIdentificationTLS(ACertificat, AOptionsContexte, AProtocoles, true), FNomServeur(ANomServeur)
{
}

ssl_st* TInfoIdentificationTLSClient::CreerConnexion()
{
  SSL* ssl = TInfoIdentificationTLS::CreerConnexion();
  // An empty name sets neither SNI nor a name to match, so the certificate chain is what gets
  // checked.
  if (FNomServeur.empty()) return ssl;
  bool ok;
  // An address is compared with the IP entries of the certificate and is not sent as SNI, which
  // carries DNS names only.
  if (EstAdresseIp(FNomServeur))
    ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), FNomServeur.c_str()) == 1;
  else
  {
    // A wildcard must fill a whole label: "*.example.com" can match, "w*.example.com" cannot.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    ok = SSL_set_tlsext_host_name(ssl, FNomServeur.c_str()) == 1 && SSL_set1_host(ssl, FNomServeur.c_str()) == 1;
  }
  if (!ok)
  {
    // The caller has not received the connection yet, so it is freed here; the error is then
    // raised without it.
    SSL_free(ssl);
    LeverErreurOpenSsl();
  }
  return ssl;
}

TRef<IInfoIdentificationTLS> TInfoIdentificationTLSClient::ObtenirNouvelleIdentification(ssl_st* AConnexion)
{
  // The flag marks a client that has already searched and found nothing. On a first request, a
  // client without certificate or flag passes this test; if the search fails, its replacement
  // carries the flag and a second request raises here.
  if (FCertificat || (FOptionsContexte & OPTION_TLS_IDENTIFICATION_FOURNIE))
  {
    // The authority that the server's certificate names.
    const X509* serveur = SSL_get0_peer_certificate(AConnexion);
    throw Exception(LoadResString(ContexteSecuriteTLS_RS_CertificatClientIntrouvable) + " " +
                    (serveur ? NomEnTexte(X509_get_issuer_name(serveur)) : std::string()));
  }
  TRef<ICertificat> certificat;
  // The list belongs to the connection and is not freed here. If the server names no authority,
  // the store is not searched and the client goes on without a certificate.
  const STACK_OF(X509_NAME)* emetteurs = SSL_get_client_CA_list(AConnexion);
  if (emetteurs && sk_X509_NAME_num(emetteurs) > 0)
    certificat = ChercherCertificatClient(MagasinPersonnel().get(), emetteurs);
  if (certificat)
    return NouveauRef<TInfoIdentificationTLSClient>(FNomServeur, certificat.get(), FOptionsContexte, FProtocoles);
  // The replacement keeps the server name and protocols because the context retains it: a later
  // DemarrerNegociation opens its new connection from this object.
  return NouveauRef<TInfoIdentificationTLSClient>(FNomServeur, nullptr, FOptionsContexte | OPTION_TLS_IDENTIFICATION_FOURNIE,
                                                  FProtocoles);
}

TInfoIdentificationTLSServeur::TInfoIdentificationTLSServeur(ICertificat* ACertificat, std::uint32_t AOptionsContexte,
                                                             std::uint32_t AProtocoles)
    : TInfoIdentificationTLS(ACertificat, AOptionsContexte, AProtocoles, false)
{
}

TRef<IInfoIdentificationTLS> TInfoIdentificationTLSServeur::ObtenirNouvelleIdentification(ssl_st*)
{
  throw Exception(ContexteSecuriteTLS_RS_CertificatClientCoteServeur);
}

TRef<IInfoIdentificationTLS> CreerIdentificationTLSClient(const std::string& ANomServeur, bool AAccepterAnciennesVersions,
                                                          ICertificat* ACertificat, std::uint32_t AOptionsContexte)
{
  return NouveauRef<TInfoIdentificationTLSClient>(
      ANomServeur, ACertificat, AOptionsContexte, AAccepterAnciennesVersions ? PROTOCOLES_TLS_CLIENT_ANCIENS : PROTOCOLES_TLS_CLIENT);
}

TRef<IInfoIdentificationTLS> CreerIdentificationTLSServeur(ICertificat* ACertificat, bool AAccepterAnciennesVersions,
                                                           std::uint32_t AOptionsContexte)
{
  return NouveauRef<TInfoIdentificationTLSServeur>(
      ACertificat, AOptionsContexte, AAccepterAnciennesVersions ? PROTOCOLES_TLS_SERVEUR_ANCIENS : PROTOCOLES_TLS_SERVEUR);
}

// ---------------------------------------------------------------------------
// Context

TRef<IContexteSecuriteTLS> CreerContexteSecuriteTLS(IInfoIdentificationTLS* AIdentification)
{
  return NouveauRef<TContexteSecuriteTLS>(AIdentification);
}

TContexteSecuriteTLS::TContexteSecuriteTLS(IInfoIdentificationTLS* AIdentification)
    : TObjetInterfacable(true), FIdentification(AIdentification)
{
}

TContexteSecuriteTLS::~TContexteSecuriteTLS() { LibererConnexion(); }

// An operation that fails aborts the context before the exception goes on.
template <class F>
auto TContexteSecuriteTLS::Contenir(F&& AOperation)
{
  try
  {
    return AOperation();
  }
  catch (...)
  {
    // Aborting also discards unsent output. Plaintext decrypted before the failure stays in
    // FDonneesDechiffrees and can still be taken.
    Abandonner();
    throw;
  }
}

void TContexteSecuriteTLS::VerifierEtat(std::initializer_list<TypeEtatContexteTLS> AEtats)
{
  if (std::find(AEtats.begin(), AEtats.end(), FEtat) == AEtats.end()) LeverEtatInattendu(FEtat);
}

void TContexteSecuriteTLS::OuvrirConnexion()
{
  LibererConnexion();
  // FContexte is set before the BIOs are made, so if that fails, Abandonner frees the connection
  // on the way out through Contenir.
  FContexte = FIdentification->CreerConnexion();
  BIO* entree = BIO_new(BIO_s_mem());
  BIO* sortie = BIO_new(BIO_s_mem());
  if (!entree || !sortie)
  {
    BIO_free(entree);
    BIO_free(sortie);
    LeverErreurOpenSsl();
  }
  // The connection takes ownership of both BIOs here; from now on SSL_free releases them too, and
  // they must not be freed separately.
  SSL_set_bio(FContexte, entree, sortie);
  // This is a plain back pointer that holds no reference; it stays valid because the destructor
  // frees the connection.
  SSL_set_app_data(FContexte, this);
  FRepriseCertificat = false;
}

void TContexteSecuriteTLS::LibererConnexion()
{
  if (FContexte) SSL_free(FContexte);
  FContexte = nullptr;
}

void TContexteSecuriteTLS::RecueillirSortie()
{
  if (!FContexte) return;
  BIO* sortie = SSL_get_wbio(FContexte);
  const std::size_t n = BIO_ctrl_pending(sortie);
  if (!n) return;
  const std::size_t debut = FDonneesAEnvoyer.size();
  // Output is appended, so several operations can run before the caller collects it. With 40 bytes
  // waiting and 100 pending, the buffer grows to 140 and the read starts at offset 40.
  FDonneesAEnvoyer.resize(debut + n);
  const int lus = BIO_read(sortie, FDonneesAEnvoyer.data() + debut, static_cast<int>(n));
  // A failed read returns a negative count, taken as 0, which shrinks the buffer back to its
  // earlier length.
  FDonneesAEnvoyer.resize(debut + static_cast<std::size_t>(std::max(lus, 0)));
}

int TContexteSecuriteTLS::RepondreDemandeCertificat()
{
  // The flag serves one request: it lets the resumed handshake go on even when the search found no
  // certificate, then resets so that a further request is treated as new.
  if (FRepriseCertificat)
  {
    FRepriseCertificat = false;
    return 1;
  }
  return FIdentification->GetCertificat() ? 1 : -1;
}

void TContexteSecuriteTLS::ChangerIdentification()
{
  // If no further attempt is possible this raises before FIdentification changes.
  TRef<IInfoIdentificationTLS> nouvelle = FIdentification->ObtenirNouvelleIdentification(FContexte);
  FIdentification = nouvelle;
  FIdentification->AppliquerA(FContexte);
  // Set after the certificate is in place and before the handshake resumes; without it, a client
  // with no certificate would be suspended again at the same request.
  FRepriseCertificat = true;
}

void TContexteSecuriteTLS::DemarrerNegociation()
{
  Contenir(
      [&]
      {
        // The check runs inside Contenir, so a call in a wrong state aborts the context: starting
        // again while established drops the live connection.
        VerifierEtat({ECT_Initial, ECT_Ferme});
        FEtat = ECT_Negociation;
        OuvrirConnexion();
        // A server has nothing to send until the client's first message arrives through
        // TraiterDonneesRecues.
        if (!FIdentification->EstClient()) return;
        const std::uint32_t statut = FIdentification->NegocierJeton(FContexte);
        RecueillirSortie();
        if (statut == TLS_STATUT_OK)
          TerminerNegociation();
        else if (statut != TLS_STATUT_CONTINUER)
          LeverEchecTLS(statut, TexteErreurOpenSsl(statut, FContexte));
        ERR_clear_error();
      });
}

bool TContexteSecuriteTLS::TraiterDonneesRecues(std::span<const std::uint8_t> ADonnees)
{
  return Contenir(
      [&]
      {
        FDonneesRecues.insert(FDonneesRecues.end(), ADonnees.begin(), ADonnees.end());
        return TraiterTampon();
      });
}

bool TContexteSecuriteTLS::TraiterTampon()
{
  // Complete records go to OpenSSL; an incomplete one waits here for its end.
  const std::size_t complets = LongueurEnregistrementsComplets(FDonneesRecues);
  // With no complete record, an empty buffer means nothing is awaited (true), and a partial record
  // means more bytes are needed (false).
  if (!complets) return FDonneesRecues.empty();
  switch (FEtat)
  {
    case ECT_Negociation:
    case ECT_Etabli:
    case ECT_Fermeture: break;
    case ECT_Ferme:
    case ECT_Abandonne:
      // Whatever follows the end of the exchange has no reader.
      FDonneesRecues.clear();
      return true;
    default: LeverEtatInattendu(FEtat);
  }
  if (!FContexte) LeverEtatInattendu(FEtat);
  // The BIO copies the bytes, so they can be erased from the buffer just after; the start of an
  // incomplete record then moves to the front.
  const int ecrits = BIO_write(SSL_get_rbio(FContexte), FDonneesRecues.data(), static_cast<int>(complets));
  if (ecrits != static_cast<int>(complets)) LeverErreurOpenSsl(FContexte);
  FDonneesRecues.erase(FDonneesRecues.begin(), FDonneesRecues.begin() + static_cast<std::ptrdiff_t>(complets));
  // During shutdown records are still decrypted, because the peer may send data before its own
  // close_notify.
  return FEtat == ECT_Negociation ? EtapeNegociation() : Dechiffrer();
}

bool TContexteSecuriteTLS::EtapeNegociation()
{
  for (;;)
  {
    const std::uint32_t statut = FIdentification->NegocierJeton(FContexte);
    // Output is collected before the status is examined, since even the step that completes the
    // handshake may have produced a last message to send.
    RecueillirSortie();
    switch (statut)
    {
      case TLS_STATUT_OK:
        ERR_clear_error();
        TerminerNegociation();
        // Records that came with the end of the handshake.
        return Dechiffrer();
      case TLS_STATUT_CONTINUER: ERR_clear_error(); return false;
      case TLS_STATUT_IDENTIFICATION_INCOMPLETE:
        ERR_clear_error();
        ChangerIdentification();
        // The same connection tries again at once, without new input from the peer.
        continue;
      // The text comes from the status value, so the queue can be cleared first. The connection is
      // still alive for the verification reason; Contenir frees it afterwards.
      default: ERR_clear_error(); LeverEchecTLS(statut, TexteErreurOpenSsl(statut, FContexte));
    }
  }
}

bool TContexteSecuriteTLS::Dechiffrer()
{
  // The buffer holds the largest plaintext of one record; the loop keeps reading until the records
  // handed over are used up.
  std::uint8_t tampon[TAILLE_MESSAGE_MAX];
  for (;;)
  {
    ERR_clear_error();
    const int lus = SSL_read(FContexte, tampon, sizeof tampon);
    if (lus > 0)
    {
      FDonneesDechiffrees.insert(FDonneesDechiffrees.end(), tampon, tampon + lus);
      continue;
    }
    // The result must be examined before any other OpenSSL call touches the error queue, hence
    // before the output is collected.
    const int erreur = SSL_get_error(FContexte, lus);
    // Reading can also produce output, such as a handshake reply or an alert.
    RecueillirSortie();
    if (erreur == SSL_ERROR_WANT_READ || erreur == SSL_ERROR_WANT_WRITE) break;
    if (erreur == SSL_ERROR_WANT_X509_LOOKUP)
    {
      // A renegotiation asks for a client certificate.
      ChangerIdentification();
      continue;
    }
    if (erreur == SSL_ERROR_ZERO_RETURN)
    {
      // The peer's close_notify: the end of our shutdown, or the peer closing first.
      if (FEtat == ECT_Fermeture)
      {
        // The peer's close_notify has arrived, so this second call completes the shutdown begun in
        // Fermer. Output is taken before TerminerFermeture frees the connection and its BIOs.
        SSL_shutdown(FContexte);
        RecueillirSortie();
        TerminerFermeture();
      }
      else
      {
        FEtat = ECT_Ferme;
        LibererConnexion();
      }
      // Bytes after the peer's close_notify belong to no exchange and are dropped, so a later
      // handshake does not start with them.
      FDonneesRecues.clear();
      ERR_clear_error();
      return true;
    }
    LeverErreurOpenSsl(FContexte, SSL_R_UNEXPECTED_EOF_WHILE_READING);
  }
  RecueillirSortie();
  // False here means that the start of a further record is waiting; what was decrypted so far can
  // already be taken.
  return FDonneesRecues.empty();
}

void TContexteSecuriteTLS::TerminerNegociation()
{
  VerifierEtat({ECT_Negociation});
  const SSL_CIPHER* suite = SSL_get_current_cipher(FContexte);
  const int version = SSL_version(FContexte);
  TypeTaillesFluxTLS t;
  t.Entete = TAILLE_ENTETE_ENREGISTREMENT;
  t.MessageMax = TAILLE_MESSAGE_MAX;
  t.NombreTampons = 4;
  t.TailleBloc = 1;
  const EVP_CIPHER* chiffre = suite ? EVP_get_cipherbynid(SSL_CIPHER_get_cipher_nid(suite)) : nullptr;
  // Stream and AEAD ciphers such as GCM report a block size of 1, AES-CBC 16.
  if (chiffre) t.TailleBloc = static_cast<std::uint32_t>(EVP_CIPHER_get_block_size(chiffre));
  if (version == TLS1_3_VERSION)
    t.Fin = 16 + 1;  // tag and inner content type
  else if (suite && SSL_CIPHER_is_aead(suite))
  {
    // GCM and CCM carry an 8-byte explicit nonce; ChaCha20-Poly1305 none.
    if (SSL_CIPHER_get_cipher_nid(suite) != NID_chacha20_poly1305) t.Entete += 8;
    t.Fin = 16;
  }
  else
  {
    const EVP_MD* condense = suite ? EVP_get_digestbynid(SSL_CIPHER_get_digest_nid(suite)) : nullptr;
    if (version >= TLS1_1_VERSION && t.TailleBloc > 1) t.Entete += t.TailleBloc;  // explicit IV
    // The trailer is the MAC plus at most one block of padding. AES-CBC with SHA-1 in TLS 1.2
    // gives a header of 5 + 16 = 21 and a trailer of 20 + 16 = 36; in TLS 1.0 the header stays 5.
    t.Fin = (condense ? static_cast<std::uint32_t>(EVP_MD_get_size(condense)) : 0) + t.TailleBloc;
  }
  FTaillesFlux = t;
  FEtat = ECT_Etabli;
}

void TContexteSecuriteTLS::TerminerFermeture()
{
  VerifierEtat({ECT_Fermeture});
  FEtat = ECT_Ferme;
  LibererConnexion();
}

void TContexteSecuriteTLS::Fermer()
{
  // Closing is harmless when idle, closing, closed or aborted. A context still negotiating passes
  // this test, then fails the state check below and is aborted.
  if (FEtat != ECT_Negociation && FEtat != ECT_Etabli) return;
  Contenir(
      [&]
      {
        VerifierEtat({ECT_Etabli});
        FEtat = ECT_Fermeture;
        ERR_clear_error();
        // 1 means both sides have closed; 0 means our close_notify is written and the peer's is
        // awaited, so the state stays ECT_Fermeture until Dechiffrer sees it.
        const int r = SSL_shutdown(FContexte);
        RecueillirSortie();
        if (r == 1)
          TerminerFermeture();
        else if (r < 0)
          LeverErreurOpenSsl(FContexte);
        ERR_clear_error();
      });
}

void TContexteSecuriteTLS::Abandonner()
{
  // FDonneesDechiffrees is left alone, so plaintext already received is not lost.
  FEtat = ECT_Abandonne;
  LibererConnexion();
  FDonneesRecues.clear();
  FDonneesAEnvoyer.clear();
}

void TContexteSecuriteTLS::Chiffrer(std::span<const std::uint8_t> ADonnees)
{
  Contenir(
      [&]
      {
        VerifierEtat({ECT_Etabli});
        // OpenSSL cuts the data into records of at most the maximum message size.
        std::size_t pos = 0;
        while (pos < ADonnees.size())
        {
          // SSL_write takes an int length, so very large input is passed in several calls. Within
          // one call, 40000 bytes become records of 16384, 16384 and 7232.
          const int morceau = static_cast<int>(std::min<std::size_t>(ADonnees.size() - pos, INT_MAX / 2));
          ERR_clear_error();
          const int ecrits = SSL_write(FContexte, ADonnees.data() + pos, morceau);
          if (ecrits <= 0) LeverErreurOpenSsl(FContexte);
          pos += static_cast<std::size_t>(ecrits);
        }
        RecueillirSortie();
      });
}

// The buffer is handed over and replaced by an empty one, so a second call without new data
// returns nothing.
TBytes TContexteSecuriteTLS::ExtraireDonneesDechiffrees() { return std::exchange(FDonneesDechiffrees, TBytes()); }

TBytes TContexteSecuriteTLS::ExtraireDonneesAEnvoyer() { return std::exchange(FDonneesAEnvoyer, TBytes()); }

void TContexteSecuriteTLS::GetInfoConnexion(std::string& ATexte, bool& AProtocoleObsolete)
{
  // The connection is freed on closing or aborting, so the information must be read before then.
  // This call is outside Contenir: its failure leaves the state unchanged.
  if (!FContexte || FEtat == ECT_Initial)
  {
    const auto code = static_cast<std::uint32_t>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_UNINITIALIZED));
    LeverEchecTLS(code, TexteErreurOpenSsl(code, nullptr));
  }
  const int version = SSL_version(FContexte);
  switch (version)
  {
    case TLS1_VERSION: ATexte = "TLS 1.0"; AProtocoleObsolete = true; break;
    case TLS1_1_VERSION: ATexte = "TLS 1.1"; AProtocoleObsolete = true; break;
    case TLS1_2_VERSION: ATexte = "TLS 1.2"; AProtocoleObsolete = false; break;
    case TLS1_3_VERSION: ATexte = "TLS 1.3"; AProtocoleObsolete = false; break;
    default:
    {
      char tampon[16];
      std::snprintf(tampon, sizeof tampon, "0x%.8X", static_cast<unsigned>(version));
      ATexte = tampon;
      AProtocoleObsolete = true;
    }
  }
  ATexte += ", ";
  const SSL_CIPHER* suite = SSL_get_current_cipher(FContexte);
  // No suite is current until the handshake has chosen one; the text then ends with the resource
  // message.
  if (!suite)
  {
    ATexte += LoadResString(ContexteSecuriteTLS_RS_SuiteInaccessible);
    return;
  }
  const char* nom = SSL_CIPHER_standard_name(suite);
  char numero[16];
  std::snprintf(numero, sizeof numero, "%.4X", static_cast<unsigned>(SSL_CIPHER_get_protocol_id(suite)));
  // OpenSSL's own name is used when the suite has no standard one. The number is the two-byte
  // protocol identifier, padded to four digits, as in 0x1302.
  ATexte += std::string(nom ? nom : SSL_CIPHER_get_name(suite)) + " (0x" + numero + ")";
}
