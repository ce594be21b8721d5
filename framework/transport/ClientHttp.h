// The HTTP(S) client: a session (shared, long-lived) → a client (one server and
// port) → a request (one exchange). Proxy choice and proxy credentials are asked
// of the session through overridable operations, which the HTTP configuration
// overrides; a 407 answer is retried once the session supplies credentials, at most 3
// times, each retry handing the refused credentials back so they are not offered again.
// HTTPS peers are always verified (the session's authorities, else OpenSSL's
// SSL_CERT_FILE/SSL_CERT_DIR when set, else the system's); redirections never go from
// HTTPS down to HTTP. The process's default proxy configuration is read once from the
// environment. A request may bound its answer: past the bound the transfer stops
// before the excess is kept and fails.
//
// A request is driven entirely on the thread that calls Executer; Interrompre may
// be called from any thread while Executer runs. A session may be shared by
// requests of several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/Classe.h"
#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "framework/transport/Type_ProxyHttp.h"

class IAttente;

KV_RESOURCESTRING(ClientHttp_RS_Interrompue, "La requête HTTP a été interrompue.")
KV_RESOURCESTRING(ClientHttp_RS_ReponseTropGrande_D, "La réponse dépasse %d octets.")
KV_RESOURCESTRING(ClientHttp_RS_VersionHttpIncorrecteSquid_SS,
                  "L'authentification Windows a échoué car vous utilisez la version %0:s de Squid qui ne gère pas HTTP "
                  "version 1.1\r\nEntêtes HTTP :\r\n%1:s")
KV_RESOURCESTRING(ClientHttp_RS_VersionHttpIncorrecte_S,
                  "L'authentification Windows a échoué car vous utilisez un proxy qui ne gère pas HTTP version "
                  "1.1\r\nEntêtes HTTP :\r\n%s")

// Authentication scheme bits.
inline constexpr std::uint32_t SCHEMA_AUTH_BASIC = 1;
inline constexpr std::uint32_t SCHEMA_AUTH_NTLM = 2;
inline constexpr std::uint32_t SCHEMA_AUTH_DIGEST = 8;
inline constexpr std::uint32_t SCHEMA_AUTH_NEGOTIATE = 16;

// Header query levels of ValeurEnTete.
inline constexpr std::uint32_t ENTETE_TYPE_CONTENU = 1;
inline constexpr std::uint32_t ENTETE_VERSION = 18;
inline constexpr std::uint32_t ENTETE_CODE_STATUT = 19;
inline constexpr std::uint32_t ENTETE_TEXTE_STATUT = 20;
inline constexpr std::uint32_t ENTETE_BRUTES = 22;
inline constexpr std::uint32_t ENTETE_SET_COOKIE = 43;

struct TypeInfoCreationSessionClientsHttp
{
  std::string UserAgent;
  TypeInfoProxyHttp InfoProxy;
  bool UtiliserVersionsTLSDuSysteme = false;
  bool SansSupportTls1_3 = false;
  bool AnciennesVersionsTLS = false;
};

struct TypeInfoAuthHttp
{
  std::uint32_t Schema = 0;
  TypeLoginChiffre Identifiant;
  TypeMotDePasseChiffre MotDePasse;

  TypeInfoAuthHttp Dupliquer() const { return {Schema, Identifiant.Dupliquer(), MotDePasse.Dupliquer()}; }
};
using TypeTabInfoAuthHttp = std::vector<TypeInfoAuthHttp>;

// Supplies an upload piece by piece.
class TGetDonneesAEnvoyer : public virtual IInterface
{
public:
  KV_INTERFACE("{5C2F8E17-3B94-4A0D-B6E1-9D7A2F04C85E}")
  // The next chunk, given the bytes already sent; empty ends the upload early.
  virtual TBytes DonneesAEnvoyer(std::int64_t ADejaEnvoyes) = 0;
};

// Receives the client's warnings (weakened TLS); the journals plug in here.
using TypeJournalClientHttp = void (*)(const std::string& AMessage);
void DefinirJournalClientHttp(TypeJournalClientHttp AJournal);

class TSessionClientsHttp : public TObject
{
  KV_CLASSE(TSessionClientsHttp, TObject)
  explicit TSessionClientsHttp(const TypeInfoCreationSessionClientsHttp& AInfoCreation);
  ~TSessionClientsHttp() override;

  // Applies new proxy information and the old-TLS choice when they differ from the kept ones.
  void Reconfigurer(const TypeInfoProxyHttp& AInfoProxy, bool AAnciennesVersionsTLS);
  TypeInfoCreationSessionClientsHttp InfoCreation() const;

  // A PEM file or a folder of trusted authorities in place of the system's (/etc/ssl/certs).
  void DefinirAutoritesDeConfiance(const std::string& AChemin);
  std::string AutoritesDeConfiance() const;

  // Overridden by the HTTP configuration; here they do nothing and answer false.
  virtual void SurDebutRequete() {}
  virtual void SurFinRequete() {}
  // True when AProxy must be set on the request to AServeur.
  virtual bool DeterminerProxy(const std::string& ANomServeur, std::uint16_t APortTcp, bool AHttps,
                               IAttente* AAttente, std::string& AProxy);
  // True when credentials for AProxy are known.
  virtual bool ObtenirInfoAuthProxy(const std::string& AProxy, std::uint32_t ASchemasSupportes,
                                    std::uint32_t APremierSchema, TypeInfoAuthHttp& AInfoAuth);

private:
  mutable std::mutex FVerrou;
  TypeInfoCreationSessionClientsHttp FInfoCreation;  // guarded by FVerrou
  std::string FAutorites;                            // guarded by FVerrou
};

class TClientHttp : public TObject
{
  KV_CLASSE(TClientHttp, TObject)
  // ASession is borrowed and outlives the client.
  TClientHttp(TSessionClientsHttp* ASession, std::string ANomServeur, std::uint16_t APortTcp);

  TSessionClientsHttp* Session() const { return FSession; }
  const std::string& NomServeur() const { return FNomServeur; }
  std::uint16_t PortTcp() const { return FPortTcp; }

private:
  TSessionClientsHttp* FSession;
  std::string FNomServeur;
  std::uint16_t FPortTcp;
};

class TRequeteHttp : public TObject
{
  KV_CLASSE(TRequeteHttp, TObject)
  // AClient (borrowed) outlives the request. AAttente is the calling thread's wait (may
  // be null): a request asks it between transfer steps whether the application stops.
  TRequeteHttp(TClientHttp* AClient, IAttente* AAttente, const std::string& AMethode,
               const std::string& AChemin, bool AHttps, bool ASansCache, const std::string& AVersionHttpAttendue = "HTTP/1.1");
  ~TRequeteHttp() override;

  // Milliseconds; 0 leaves a limit unset.
  void AffecterTimeOuts(int AnResolveTimeout, int AnConnectTimeout, int AnSendTimeout, int AnReceiveTimeout);
  void SetInfoAuthProxy(const TypeInfoAuthHttp& AInfoAuth);
  // An answer longer than AOctets ends the transfer with EExceptionWinhttp (0: no bound).
  void LimiterTailleReponse(std::size_t AOctets) { FTailleMaxReponse = AOctets; }
  // Automatic logon to the server: a Negotiate challenge is answered with the account's
  // Kerberos ticket. Off unless asked: a ticket goes only where the caller trusts.
  void ActiverConnexionAutomatique() { FConnexionAutomatique = true; }
  // Sends the request (ADonnees, or ATailleTotale bytes from ADonneesAEnvoyerCallback)
  // and reads the whole answer. A 407 without credentials from the session is not
  // an error: the caller reads the status. EExceptionWinhttp on a transfer failure,
  // EAbort when interrupted or when the application stops.
  void Executer(const TBytes& ADonnees, const std::string& AEntetesSupplementaires, bool AVerifierVersionHttp,
                std::int64_t ATailleTotale = 0, TGetDonneesAEnvoyer* ADonneesAEnvoyerCallback = nullptr);
  // Thread-safe: a running Executer ends with EAbort "La requête HTTP a été interrompue.".
  void Interrompre();
  // A header or status value of the last answer; "" when absent.
  std::string ValeurEnTete(std::uint32_t ANiveau) const;
  int CodeStatut() const { return FCodeStatut; }
  // EExceptionWinhttp unless the status is 2xx (a 204 without body is a success).
  void VerifierStatutSucces() const;
  const TBytes& Reponse() const { return FReponse; }
  const std::string& Proxy() const { return FProxy; }

private:
  struct TEtat;
  void PreparerTransfert(const TBytes& ADonnees, const std::string& AEntetes, std::int64_t ATotal,
                         TGetDonneesAEnvoyer* AFournisseur);
  void Transferer();
  void AppliquerAuthProxy();
  void VerifierVersionHttp() const;

  TClientHttp* FClient;
  IAttente* FAttente;
  std::string FMethode, FChemin, FVersionHttpAttendue, FProxy;
  bool FHttps, FSansCache;
  bool FConnexionAutomatique = false;
  std::atomic<bool> FInterrompue{false};
  std::size_t FTailleMaxReponse = 0;
  TBytes FReponse;
  int FCodeStatut = 0;
  std::unique_ptr<TEtat> FEtat;
};
