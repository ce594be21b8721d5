/*
 * Performs HTTP(S) exchanges through libcurl. Executer has PreparerTransfert set the options on
 * the request's curl handle, then Transferer runs the exchange in steps on the calling thread,
 * while the callbacks of TEtat carry headers, upload and answer between curl and the request.
 * After a 407 it asks the session for proxy credentials, applies them to the same handle and
 * transfers again. Session settings are handed out as copies taken under a mutex, so that several
 * threads can share a session. A request's own state belongs to the thread running Executer, apart
 * from the atomic interruption flag and the wake-up sent by Interrompre.
 */
#include "framework/transport/ClientHttp.h"

#include <openssl/crypto.h>
#include <openssl/x509.h>
#include <syslog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/BibliothequeCurl.h"
#include "framework/transport/ExceptionWinhttp.h"

KV_CLASSE_IMPL(TSessionClientsHttp)
KV_CLASSE_IMPL(TClientHttp)
KV_CLASSE_IMPL(TRequeteHttp)

namespace
{
// The system's trust store as OpenSSL's own clients find it: its variables SSL_CERT_FILE
// and SSL_CERT_DIR, when set, replace the library's built-in bundle. Read once.
const std::string& AutoritesDuSysteme()
{
  // The file variable is tried before the folder one, so with both set the folder is ignored.
  static const std::string autorites = [] {
    std::error_code ec;
    if (const char* f = std::getenv(X509_get_default_cert_file_env()); f && *f) return std::string(f);
    // The error_code overload makes an unreadable path answer false instead of throwing.
    if (const char* d = std::getenv(X509_get_default_cert_dir_env()); d && *d && std::filesystem::is_directory(d, ec))
      return std::string(d);
    // Nothing chosen: PreparerTransfert then sets neither CAPATH nor CAINFO, and curl keeps its
    // built-in location.
    return std::string();
  }();
  return autorites;
}

// A session that keeps answering wrong credentials would make the proxy loop forever.
constexpr int MAX_RENVOIS_AUTH_PROXY = 3;
// Longest sleep between two looks at the application's stop. An interruption does not wait for it,
// since Interrompre wakes the poll.
constexpr int ATTENTE_SONDAGE_MS = 200;
constexpr long TAILLE_TAMPON_LECTURE = 8192;

// Atomic because a journal may be installed while requests log on other threads.
std::atomic<TypeJournalClientHttp> g_journal{nullptr};

// Ends the wait at its first test and keeps what the wait said about the application.
class TConditionSondageArret : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionSondageArret, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  TConditionSondageArret() : TObjetInterfacable(true) {}
  bool FinDAttente(bool AArretApplication, bool) override
  {
    Arret = AArretApplication;
    return true;
  }
  bool Arret = false;
};

KV_CLASSE_IMPL(TConditionSondageArret)

// Whether the thread's wait is being abandoned because the application stops; the
// wait tests its condition before sleeping, so this does not sleep.
bool ArretApplicationEnCours(IAttente* AAttente)
{
  // Without a wait object the application's stop cannot be seen; the transfer then ends by itself,
  // by a time limit or by Interrompre.
  if (!AAttente) return false;
  TRef<TConditionSondageArret> c = NouveauRef<TConditionSondageArret>();
  // The wait's own result is not used: the answer is what FinDAttente stored during this call, or
  // false if it was not called.
  AAttente->Attendre(c.get(), 1);
  return c->Arret;
}

void Journaliser(const std::string& AMessage)
{
  // Loaded once into a local, so the pointer tested is the one called even if the journal is
  // replaced meanwhile.
  if (TypeJournalClientHttp j = g_journal.load())
    j(AMessage);
  else
    syslog(LOG_WARNING, "%s", AMessage.c_str());
}

void InitialiserCurl()
{
  static std::once_flag s_fait;
  // curl's global initialisation must come before the first handle. Sessions and requests both
  // pass here, and concurrent first callers wait for the one that runs it.
  std::call_once(s_fait, [] { Curl().GlobalInit(CURL_GLOBAL_DEFAULT); });
}

std::uint32_t CodeDepuisCurl(CURLcode ACode)
{
  // Codes not listed become ERREUR_HTTP_ERREUR_INTERNE. That includes CURLE_WRITE_ERROR, which
  // curl reports when Ecrire refuses a block.
  switch (ACode)
  {
    case CURLE_UNSUPPORTED_PROTOCOL: return ERREUR_HTTP_SCHEMA_INCONNU;
    case CURLE_URL_MALFORMAT: return ERREUR_HTTP_URL_INCORRECTE;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERREUR_HTTP_NOM_NON_RESOLU;
    case CURLE_COULDNT_CONNECT: return ERREUR_HTTP_CONNEXION_IMPOSSIBLE;
    case CURLE_OPERATION_TIMEDOUT: return ERREUR_HTTP_DELAI_DEPASSE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING: return ERREUR_HTTP_REPONSE_INCORRECTE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return ERREUR_HTTP_ECHEC_SECURITE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ERREUR_HTTP_CONNEXION_INTERROMPUE;
    case CURLE_ABORTED_BY_CALLBACK: return ERREUR_HTTP_OPERATION_ANNULEE;
    default: return ERREUR_HTTP_ERREUR_INTERNE;
  }
}

// The step of the exchange that failed, named as the callers know it.
const char* FonctionEchec(CURLcode ACode)
{
  // Read and write are seen from curl: a read error concerns the upload data it takes from Lire, a
  // write error the answer it hands to Ecrire.
  switch (ACode)
  {
    case CURLE_SEND_ERROR:
    case CURLE_READ_ERROR: return "API_WRITE_DATA";
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE: return "API_RECEIVE_RESPONSE";
    case CURLE_WRITE_ERROR: return "API_READ_DATA";
    default: return "API_SEND_REQUEST";
  }
}

std::uint32_t SchemasDepuisCurl(long AMasque)
{
  // The two sets of bits differ, so each is tested and translated; a mask cannot be passed
  // through. Basic with NTLM is 1 | 8 = 9 for curl and 1 | 2 = 3 here. Schemes without a
  // counterpart are dropped.
  std::uint32_t r = 0;
  if (AMasque & CURLAUTH_BASIC) r |= SCHEMA_AUTH_BASIC;
  if (AMasque & CURLAUTH_NTLM) r |= SCHEMA_AUTH_NTLM;
  if (AMasque & CURLAUTH_DIGEST) r |= SCHEMA_AUTH_DIGEST;
  if (AMasque & CURLAUTH_NEGOTIATE) r |= SCHEMA_AUTH_NEGOTIATE;
  return r;
}

unsigned long CurlDepuisSchema(std::uint32_t ASchema)
{
  // Expects a single scheme, not a mask: 0 or a combination falls to the default, which lets curl
  // choose among what the proxy offers.
  switch (ASchema)
  {
    case SCHEMA_AUTH_BASIC: return CURLAUTH_BASIC;
    case SCHEMA_AUTH_NTLM: return CURLAUTH_NTLM;
    case SCHEMA_AUTH_DIGEST: return CURLAUTH_DIGEST;
    case SCHEMA_AUTH_NEGOTIATE: return CURLAUTH_NEGOTIATE;
    default: return CURLAUTH_ANY;
  }
}

bool CommenceParSansCasse(std::string_view ATexte, std::string_view APrefixe)
{
  if (ATexte.size() < APrefixe.size()) return false;
  // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (std::size_t i = 0; i < APrefixe.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ATexte[i])) != std::tolower(static_cast<unsigned char>(APrefixe[i])))
      return false;
  return true;
}

// Line ends are removed only at the back, where header lines received from curl carry them. A text
// of blanks alone gives an empty string.
std::string Rogner(std::string_view v)
{
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
  return std::string(v);
}

// The configuration a session's proxy information stands for: the default and automatic
// kinds take the process's default, so the transfer library never reads the environment.
TypeInfoProxyHttp ProxyEffectif(const TypeInfoProxyHttp& AInfo)
{
  if (AInfo.GenreConfig == ACCES_PROXY_PAR_DEFAUT || AInfo.GenreConfig == ACCES_PROXY_AUTOMATIQUE)
    return TypeInfoProxyHttp::GetConfigProxyParDefaut();
  return AInfo;
}

// The proxy of a session's named-proxy list for one scheme.
std::string ProxyDeSession(const TypeInfoProxyHttp& AInfo, bool AHttps)
{
  const TypeInfoProxyHttp info = ProxyEffectif(AInfo);
  // No named proxy gives an empty string, which Executer passes on to the session as it is.
  if (info.GenreConfig != ACCES_PROXY_NOMME) return {};
  return TypeProxiesHttp::DepuisChaine(info.ServeurProxy).AdressePourProtocole(AHttps ? "https" : "http");
}
}  // namespace

// Takes effect from the next message; nullptr goes back to syslog.
void DefinirJournalClientHttp(TypeJournalClientHttp AJournal) { g_journal.store(AJournal); }

// ---------------------------------------------------------------------------
// TSessionClientsHttp

TSessionClientsHttp::TSessionClientsHttp(const TypeInfoCreationSessionClientsHttp& AInfoCreation)
    : FInfoCreation(AInfoCreation)
{
  InitialiserCurl();
}

TSessionClientsHttp::~TSessionClientsHttp() = default;

// A request already prepared keeps the settings it copied; the proxy named to the session after a
// 407 is read again at that moment.
void TSessionClientsHttp::Reconfigurer(const TypeInfoProxyHttp& AInfoProxy, bool AAnciennesVersionsTLS)
{
  std::lock_guard verrou(FVerrou);
  if (FInfoCreation.InfoProxy != AInfoProxy) FInfoCreation.InfoProxy = AInfoProxy;
  if (FInfoCreation.AnciennesVersionsTLS != AAnciennesVersionsTLS) FInfoCreation.AnciennesVersionsTLS = AAnciennesVersionsTLS;
}

TypeInfoCreationSessionClientsHttp TSessionClientsHttp::InfoCreation() const
{
  // Returns a copy, so the caller reads it without holding the lock.
  std::lock_guard verrou(FVerrou);
  return FInfoCreation;
}

// An empty path removes the choice: PreparerTransfert then falls back to the system's authorities.
void TSessionClientsHttp::DefinirAutoritesDeConfiance(const std::string& AChemin)
{
  std::lock_guard verrou(FVerrou);
  FAutorites = AChemin;
}

std::string TSessionClientsHttp::AutoritesDeConfiance() const
{
  std::lock_guard verrou(FVerrou);
  return FAutorites;
}

bool TSessionClientsHttp::DeterminerProxy(const std::string&, std::uint16_t, bool, IAttente*, std::string&)
{
  // False leaves the request's own proxy empty, so PreparerTransfert uses the proxy configuration
  // of the session.
  return false;
}

bool TSessionClientsHttp::ObtenirInfoAuthProxy(const std::string&, std::uint32_t, std::uint32_t, TypeInfoAuthHttp&)
{
  // False makes Executer stop at the first 407 and leave that status to the caller.
  return false;
}

// ---------------------------------------------------------------------------
// TClientHttp

TClientHttp::TClientHttp(TSessionClientsHttp* ASession, std::string ANomServeur, std::uint16_t APortTcp)
    : FSession(ASession), FNomServeur(std::move(ANomServeur)), FPortTcp(APortTcp)
{
}

// ---------------------------------------------------------------------------
// TRequeteHttp

struct TRequeteHttp::TEtat
{
  // One multi handle per request, holding just Easy. It gives control back between steps, and its
  // poll can be woken from another thread.
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  // curl keeps the pointer and does not copy the list, so it must stay alive for the whole
  // transfer.
  curl_slist* Entetes = nullptr;
  // curl writes here as long as Easy exists; the destructor's body cleans Easy up before this
  // member goes.
  char Erreur[CURL_ERROR_SIZE] = {};

  // Upload
  const TBytes* Donnees = nullptr;
  // Borrowed for the duration of Executer; nullptr means the body comes from Donnees.
  TGetDonneesAEnvoyer* Fournisseur = nullptr;
  std::int64_t Total = 0;
  // Bytes already handed to curl. It is also the offset given to Fournisseur or used to read
  // Donnees.
  std::int64_t Envoyes = 0;
  TBytes TamponWriteData;  // the chunk being sent
  // Next byte to send in TamponWriteData; once it reaches the buffer's size, Lire fetches another
  // chunk.
  std::size_t PositionTampon = 0;

  // Answer
  std::vector<std::string> LignesEntetes;  // of the last answer, status line first
  TBytes* Reponse = nullptr;
  std::atomic<bool>* Interrompue = nullptr;
  std::size_t TailleMax = 0;  // 0: none
  // Lets Transferer tell an answer over the bound from other write failures, which reach it with
  // the same curl code.
  bool TropGrande = false;

  // Proxy credentials to apply to the next send
  bool AuthProxy = false;
  TypeInfoAuthHttp InfoAuth;

  ~TEtat()
  {
    // The constructor may have failed with one handle missing, hence the tests. libcurl wants the
    // easy handle taken out of the multi before it is cleaned up, and the multi cleaned up after
    // that.
    if (Easy)
    {
      if (Multi) Curl().MultiRemoveHandle(Multi, Easy);
      Curl().EasyCleanup(Easy);
    }
    if (Multi) Curl().MultiCleanup(Multi);
    // Nothing of curl's when it could not be opened.
    if (Entetes) Curl().SlistFreeAll(Entetes);
  }

  // Called by curl for each block of the body. A return value other than the block's size makes
  // curl stop with CURLE_WRITE_ERROR, which is how the two refusals below end the transfer.
  static std::size_t Ecrire(char* p, std::size_t taille, std::size_t n, void* u)
  {
    auto* e = static_cast<TEtat*>(u);
    if (e->Interrompue->load()) return 0;
    // Refused before it is kept: a peer cannot make the answer grow past the bound.
    if (e->TailleMax != 0 && taille * n > e->TailleMax - std::min(e->TailleMax, e->Reponse->size()))
    {
      // With a bound of 100 and 90 bytes kept, 10 remain: a block of 20 is refused whole, a block
      // of 10 is accepted. The min keeps the unsigned subtraction from going below zero.
      e->TropGrande = true;
      return 0;
    }
    e->Reponse->insert(e->Reponse->end(), reinterpret_cast<std::uint8_t*>(p), reinterpret_cast<std::uint8_t*>(p) + taille * n);
    return taille * n;
  }

  static std::size_t Entete(char* p, std::size_t taille, std::size_t n, void* u)
  {
    auto* e = static_cast<TEtat*>(u);
    // curl's data has no terminating zero, so the length is given.
    std::string ligne(p, taille * n);
    // Each answer (an interim 100, a proxy's CONNECT answer, then the final one) starts a new block.
    if (ligne.starts_with("HTTP/")) e->LignesEntetes.clear();
    // The blank line that closes a header block is not kept. The others keep their line end, and
    // ValeurEnTete trims them when it reads.
    if (ligne != "\r\n" && ligne != "\n") e->LignesEntetes.push_back(std::move(ligne));
    return taille * n;
  }

  // Called by curl when it wants more of the body. Returning 0 means the end of the upload, and
  // CURL_READFUNC_ABORT makes curl fail the transfer.
  static std::size_t Lire(char* p, std::size_t taille, std::size_t n, void* u)
  {
    auto* e = static_cast<TEtat*>(u);
    if (e->Interrompue->load()) return CURL_READFUNC_ABORT;
    const std::size_t max = taille * n;
    if (e->Envoyes >= e->Total) return 0;
    if (e->PositionTampon >= e->TamponWriteData.size())
    {
      // A new chunk is requested only when the previous one is used up, so at most one is held at
      // a time.
      if (e->Fournisseur)
        e->TamponWriteData = e->Fournisseur->DonneesAEnvoyer(e->Envoyes);
      else
        e->TamponWriteData.assign(e->Donnees->begin() + e->Envoyes, e->Donnees->end());
      e->PositionTampon = 0;
      if (e->TamponWriteData.empty()) return 0;
    }
    std::size_t k = std::min(max, e->TamponWriteData.size() - e->PositionTampon);
    // A chunk running past the announced total is cut. With a total of 10, chunks of 6 and room
    // for 4 bytes, successive calls give 4, 2 and 4, then 0; the last 2 bytes of the second chunk
    // are not sent.
    k = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(k), e->Total - e->Envoyes));
    std::memcpy(p, e->TamponWriteData.data() + e->PositionTampon, k);
    e->PositionTampon += k;
    e->Envoyes += static_cast<std::int64_t>(k);
    return k;
  }
};

TRequeteHttp::TRequeteHttp(TClientHttp* AClient, IAttente* AAttente, const std::string& AMethode,
                           const std::string& AChemin, bool AHttps, bool ASansCache, const std::string& AVersionHttpAttendue)
    : FClient(AClient),
      FAttente(AAttente),
      FMethode(AMethode),
      FChemin(AChemin),
      FVersionHttpAttendue(AVersionHttpAttendue),
      FHttps(AHttps),
      FSansCache(ASansCache),
      FEtat(std::make_unique<TEtat>())
{
  InitialiserCurl();
  // The state points into the request itself, so the request must stay at the same address while
  // the state exists.
  FEtat->Reponse = &FReponse;
  FEtat->Interrompue = &FInterrompue;
  FEtat->Multi = Curl().MultiInit();
  FEtat->Easy = Curl().EasyInit();
  // Thrown before SurDebutRequete, so the session is not left with a beginning that has no end;
  // the unique_ptr releases whichever handle was made.
  if (!FEtat->Multi || !FEtat->Easy) throw EExceptionWinhttp(ERREUR_HTTP_ERREUR_INTERNE, "WinHttpOpenRequest");
  TSessionClientsHttp* session = FClient->Session();
  session->SurDebutRequete();
  try
  {
    std::string proxy;
    if (session->DeterminerProxy(FClient->NomServeur(), FClient->PortTcp(), FHttps, FAttente, proxy)) FProxy = proxy;
    if (!FProxy.empty())
    {
      TypeInfoAuthHttp info;
      // The zeros say that no challenge has been seen yet. Credentials already known go with the
      // first send and can spare a 407 round trip.
      if (session->ObtenirInfoAuthProxy(FProxy, 0, 0, info)) SetInfoAuthProxy(info);
    }
  }
  catch (...)
  {
    // The destructor does not run when the constructor throws, so the end that matches
    // SurDebutRequete is announced here.
    session->SurFinRequete();
    throw;
  }
}

TRequeteHttp::~TRequeteHttp()
{
  // The curl handles are released before the session hears of the end. The client and its session
  // must therefore still exist at this point.
  FEtat.reset();
  FClient->Session()->SurFinRequete();
}

void TRequeteHttp::AffecterTimeOuts(int AnResolveTimeout, int AnConnectTimeout, int AnSendTimeout, int AnReceiveTimeout)
{
  CURL* e = FEtat->Easy;
  // curl has one limit covering name resolution and connection, so the two are added: 5000 and
  // 10000 give 15000 ms. Negative values count as 0.
  const long connexion = std::max(0, AnResolveTimeout) + std::max(0, AnConnectTimeout);
  if (connexion > 0) Curl().EasySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, connexion);
  // Send and receive limits are silences: a transfer slower than 1 byte/s for that long fails.
  const int silence = std::max(AnSendTimeout, AnReceiveTimeout);
  if (silence > 0)
  {
    Curl().EasySetopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts this limit in whole seconds, so it is rounded up: 1500 ms gives 2 s, and 1 ms
    // gives 1 s rather than 0, which would switch the limit off. The larger of the send and
    // receive limits serves for both directions.
    Curl().EasySetopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((silence + 999) / 1000));
  }
}

void TRequeteHttp::SetInfoAuthProxy(const TypeInfoAuthHttp& AInfoAuth)
{
  // Only kept here; they reach curl through AppliquerAuthProxy, called by PreparerTransfert or by
  // the retry loop of Executer.
  FEtat->InfoAuth = AInfoAuth.Dupliquer();
  FEtat->AuthProxy = true;
}

void TRequeteHttp::AppliquerAuthProxy()
{
  if (!FEtat->AuthProxy) return;
  CURL* e = FEtat->Easy;
  // Deciphered only for the time of handing them over.
  std::string identifiant = FEtat->InfoAuth.Identifiant.Valeur();
  std::string motDePasse = FEtat->InfoAuth.MotDePasse.Valeur();
  // curl copies string options, which is why the local strings can be wiped a few lines below.
  Curl().EasySetopt(e, CURLOPT_PROXYUSERNAME, identifiant.c_str());
  Curl().EasySetopt(e, CURLOPT_PROXYPASSWORD, motDePasse.c_str());
  Curl().EasySetopt(e, CURLOPT_PROXYAUTH, CurlDepuisSchema(FEtat->InfoAuth.Schema));
  // OPENSSL_cleanse is used because the compiler may drop an ordinary fill of memory that is not
  // read again.
  OPENSSL_cleanse(identifiant.data(), identifiant.size());
  OPENSSL_cleanse(motDePasse.data(), motDePasse.size());
}

void TRequeteHttp::PreparerTransfert(const TBytes& ADonnees, const std::string& AEntetes, std::int64_t ATotal,
                                     TGetDonneesAEnvoyer* AFournisseur)
{
  TEtat& s = *FEtat;
  CURL* e = s.Easy;
  // One copy serves the whole preparation, so a concurrent Reconfigurer cannot mix old and new
  // settings.
  const TypeInfoCreationSessionClientsHttp info = FClient->Session()->InfoCreation();
  const std::string& hote = FClient->NomServeur();
  const std::string url = std::string(FHttps ? "https://" : "http://") +
                          (hote.find(':') != std::string::npos ? "[" + hote + "]" : hote) + ":" +
                          std::to_string(FClient->PortTcp()) + (FChemin.empty() || FChemin[0] != '/' ? "/" : "") + FChemin;
  Curl().EasySetopt(e, CURLOPT_URL, url.c_str());
  Curl().EasySetopt(e, CURLOPT_ERRORBUFFER, s.Erreur);
  // Keeps curl from using signals for its time limits, which a program with several threads cannot
  // tolerate.
  Curl().EasySetopt(e, CURLOPT_NOSIGNAL, 1L);
  Curl().EasySetopt(e, CURLOPT_BUFFERSIZE, TAILLE_TAMPON_LECTURE);
  if (!info.UserAgent.empty()) Curl().EasySetopt(e, CURLOPT_USERAGENT, info.UserAgent.c_str());
  Curl().EasySetopt(e, CURLOPT_HTTP_VERSION, FVersionHttpAttendue == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  Curl().EasySetopt(e, CURLOPT_WRITEFUNCTION, &TEtat::Ecrire);
  Curl().EasySetopt(e, CURLOPT_WRITEDATA, &s);
  Curl().EasySetopt(e, CURLOPT_HEADERFUNCTION, &TEtat::Entete);
  Curl().EasySetopt(e, CURLOPT_HEADERDATA, &s);
  Curl().EasySetopt(e, CURLOPT_READFUNCTION, &TEtat::Lire);
  Curl().EasySetopt(e, CURLOPT_READDATA, &s);
  Curl().EasySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirections are followed, never from HTTPS down to HTTP.
  Curl().EasySetopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  Curl().EasySetopt(e, CURLOPT_MAXREDIRS, 10L);
  Curl().EasySetopt(e, CURLOPT_REDIR_PROTOCOLS_STR, FHttps ? "https" : "http,https");

  // Method and body
  s.Donnees = &ADonnees;
  // The data and the provider are borrowed, and must stay valid until Executer returns.
  s.Fournisseur = AFournisseur;
  s.Total = ATotal;
  // A GET that carries a body does not match here; it goes to the last branch, sent as an upload
  // renamed GET.
  if (FMethode == "GET" && ATotal == 0)
    Curl().EasySetopt(e, CURLOPT_HTTPGET, 1L);
  else if (FMethode == "HEAD")
    Curl().EasySetopt(e, CURLOPT_NOBODY, 1L);
  else if (FMethode == "POST")
  {
    Curl().EasySetopt(e, CURLOPT_POST, 1L);
    // No body pointer is given to curl, so it takes the body from Lire, for the size stated here.
    Curl().EasySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ATotal));
  }
  else
  {
    if (ATotal > 0)
    {
      // An upload is a PUT for curl; CURLOPT_CUSTOMREQUEST below replaces the method's name and
      // leaves the way the body is sent unchanged.
      Curl().EasySetopt(e, CURLOPT_UPLOAD, 1L);
      Curl().EasySetopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(ATotal));
    }
    Curl().EasySetopt(e, CURLOPT_CUSTOMREQUEST, FMethode.c_str());
  }

  // Headers, one per line
  Curl().SlistFreeAll(s.Entetes);
  // Executer may be called again on the same request: the new list must start from null, not from
  // the one just freed.
  s.Entetes = nullptr;
  std::size_t debut = 0;
  while (debut < AEntetes.size())
  {
    std::size_t fin = AEntetes.find('\n', debut);
    // The last line needs no line end: "A: 1\r\nB: 2" gives the two headers "A: 1" and "B: 2".
    if (fin == std::string::npos) fin = AEntetes.size();
    const std::string ligne = Rogner(std::string_view(AEntetes).substr(debut, fin - debut));
    if (!ligne.empty()) s.Entetes = Curl().SlistAppend(s.Entetes, ligne.c_str());
    debut = fin + 1;
  }
  if (FSansCache)
  {
    s.Entetes = Curl().SlistAppend(s.Entetes, "Cache-Control: no-cache");
    s.Entetes = Curl().SlistAppend(s.Entetes, "Pragma: no-cache");
  }
  // A name without a value removes a header curl would add by itself, here "Expect: 100-continue",
  // along with the pause for the server's go-ahead before the body.
  s.Entetes = Curl().SlistAppend(s.Entetes, "Expect:");
  Curl().EasySetopt(e, CURLOPT_HTTPHEADER, s.Entetes);

  // Proxy: the request's own, else the session's
  if (!FProxy.empty())
  {
    Curl().EasySetopt(e, CURLOPT_PROXY, FProxy.c_str());
    Curl().EasySetopt(e, CURLOPT_NOPROXY, "");
  }
  else if (const TypeInfoProxyHttp proxySession = ProxyEffectif(info.InfoProxy); proxySession.GenreConfig == ACCES_PROXY_NOMME)
  {
    const std::string proxy = ProxyDeSession(proxySession, FHttps);
    Curl().EasySetopt(e, CURLOPT_PROXY, proxy.c_str());
    std::string exceptions = proxySession.PasDeProxyPour;
    // The session's exceptions are separated by semicolons, curl's by commas: "a;b" becomes "a,b".
    std::replace(exceptions.begin(), exceptions.end(), ';', ',');
    Curl().EasySetopt(e, CURLOPT_NOPROXY, exceptions.c_str());
  }
  else
    Curl().EasySetopt(e, CURLOPT_PROXY, "");
  if (FEtat->AuthProxy)
    AppliquerAuthProxy();
  else
  {
    // Automatic logon: a proxy that asks Negotiate gets the logged-on account's
    // Kerberos ticket (the process's credential cache), and only on its challenge;
    // any other scheme, or no ticket, comes back as a 407 for the session to answer.
    Curl().EasySetopt(e, CURLOPT_PROXYUSERPWD, ":");
    Curl().EasySetopt(e, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_ONLY);
  }
  if (FConnexionAutomatique)
  {
    Curl().EasySetopt(e, CURLOPT_USERPWD, ":");
    Curl().EasySetopt(e, CURLOPT_HTTPAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_ONLY);
  }

  // TLS
  std::string autorites = FClient->Session()->AutoritesDeConfiance();
  // The session's own choice comes first, then the environment's; with neither, curl's default
  // stays.
  if (autorites.empty()) autorites = AutoritesDuSysteme();
  if (!autorites.empty())
  {
    std::error_code ec;
    // A path that cannot be examined counts as a file, so the failure shows up when curl tries to
    // load it.
    if (std::filesystem::is_directory(autorites, ec))
      Curl().EasySetopt(e, CURLOPT_CAPATH, autorites.c_str());
    else
      Curl().EasySetopt(e, CURLOPT_CAINFO, autorites.c_str());
  }
  if (!info.UtiliserVersionsTLSDuSysteme)
  {
    // curl packs the lowest and highest versions into one number, hence the OR. Old versions
    // allowed and TLS 1.3 excluded give the range 1.0 to 1.2; with neither flag it is 1.2 to 1.3.
    long version = info.AnciennesVersionsTLS ? CURL_SSLVERSION_TLSv1_0 : CURL_SSLVERSION_TLSv1_2;
    version |= info.SansSupportTls1_3 ? CURL_SSLVERSION_MAX_TLSv1_2 : CURL_SSLVERSION_MAX_TLSv1_3;
    Curl().EasySetopt(e, CURLOPT_SSLVERSION, version);
    // Logged once per Executer, as the retries after a 407 do not prepare the transfer again.
    if (info.AnciennesVersionsTLS && FHttps)
      Journaliser("Requête HTTPS vers " + FClient->NomServeur() + " avec TLS 1.0 et 1.1 autorisés (sécurité affaiblie)");
  }
}

void TRequeteHttp::Transferer()
{
  TEtat& s = *FEtat;
  // Executer may come back here after a 407, so everything the previous attempt left is reset: its
  // answer must not precede the new one, and the upload must restart from its first byte.
  FReponse.clear();
  // The bound is read at this point, so LimiterTailleReponse must be called before Executer to
  // count.
  s.TailleMax = FTailleMaxReponse;
  s.TropGrande = false;
  s.LignesEntetes.clear();
  s.Envoyes = 0;
  s.TamponWriteData.clear();
  s.PositionTampon = 0;
  s.Erreur[0] = 0;
  FCodeStatut = 0;
  Curl().MultiAddHandle(s.Multi, s.Easy);
  CURLcode resultat = CURLE_OK;
  bool fini = false;
  try
  {
    while (!fini)
    {
      int actifs = 0;
      // The callbacks of TEtat run inside this call, on this thread, so they need no lock on the
      // request's data.
      Curl().MultiPerform(s.Multi, &actifs);
      int restants = 0;
      while (CURLMsg* m = Curl().MultiInfoRead(s.Multi, &restants))
        if (m->msg == CURLMSG_DONE)
        {
          // The multi holds a single transfer, so its DONE message ends the loop, whether it
          // succeeded or failed.
          resultat = m->data.result;
          fini = true;
        }
      if (fini) break;
      // Tested after each step and before sleeping; the handler below takes the handle out of the
      // multi for both exceptions.
      if (FInterrompue.load()) throw EAbort(ClientHttp_RS_Interrompue);
      if (ArretApplicationEnCours(FAttente)) throw CreerExceptionArretApplication();
      // Returns early on network activity, when one of curl's own timers is due, or when
      // Interrompre wakes it.
      Curl().MultiPoll(s.Multi, nullptr, 0, ATTENTE_SONDAGE_MS, nullptr);
    }
  }
  catch (...)
  {
    // The handle must leave the multi on the failure path too, or a later Transferer could not add
    // it again.
    Curl().MultiRemoveHandle(s.Multi, s.Easy);
    throw;
  }
  Curl().MultiRemoveHandle(s.Multi, s.Easy);
  // An interruption noticed by a callback makes curl fail in its last step; testing the flag first
  // reports it as EAbort rather than as a transfer error.
  if (FInterrompue.load()) throw EAbort(ClientHttp_RS_Interrompue);

  long code = 0;
  Curl().EasyGetinfo(s.Easy, CURLINFO_RESPONSE_CODE, &code);
  long codeConnect = 0;
  Curl().EasyGetinfo(s.Easy, CURLINFO_HTTP_CONNECTCODE, &codeConnect);
  // A proxy refusing the tunnel answers for the request: its 407 is read like any other.
  if (resultat != CURLE_OK && codeConnect == 407)
  {
    // For curl a refused tunnel is a failure. Turning it into a status lets Executer ask for
    // credentials and try again instead of throwing.
    FCodeStatut = 407;
    FReponse.clear();
    return;
  }
  if (s.TropGrande)
  {
    // Tested before the general failure so that the message states the bound; the part already
    // received is discarded.
    FReponse.clear();
    throw EExceptionWinhttp(CodeDepuisCurl(resultat),
                            Format(LoadResString(ClientHttp_RS_ReponseTropGrande_D), {static_cast<std::int64_t>(FTailleMaxReponse)}));
  }
  if (resultat != CURLE_OK)
    throw EExceptionWinhttp(CodeDepuisCurl(resultat), std::string(FonctionEchec(resultat)) +
                                                          (s.Erreur[0] ? std::string(" : ") + s.Erreur : std::string()));
  // A 404 or 500 is a completed transfer here; a caller that wants an exception calls
  // VerifierStatutSucces.
  FCodeStatut = static_cast<int>(code);
}

void TRequeteHttp::Executer(const TBytes& ADonnees, const std::string& AEntetesSupplementaires, bool AVerifierVersionHttp,
                            std::int64_t ATailleTotale, TGetDonneesAEnvoyer* ADonneesAEnvoyerCallback)
{
  // A total of 0 stands for the size of ADonnees, so a provider needs its total stated. A smaller
  // total sends only the beginning: 40 out of 100 bytes sends the first 40.
  const std::int64_t total = ATailleTotale != 0 ? ATailleTotale : static_cast<std::int64_t>(ADonnees.size());
  if (!ADonneesAEnvoyerCallback && total > static_cast<std::int64_t>(ADonnees.size()))
    throw EExceptionWinhttp(0, "WinHttpSendRequest : taille totale supérieure aux données");
  PreparerTransfert(ADonnees, AEntetesSupplementaires, total, ADonneesAEnvoyerCallback);
  // The first send plus MAX_RENVOIS_AUTH_PROXY retries: with 3, at most four transfers, after
  // which the 407 stays as the status.
  for (int renvois = 0;; ++renvois)
  {
    Transferer();
    if (FCodeStatut != 407 || renvois >= MAX_RENVOIS_AUTH_PROXY) break;
    long offerts = 0;
    Curl().EasyGetinfo(FEtat->Easy, CURLINFO_PROXYAUTH_AVAIL, &offerts);
    const std::uint32_t schemas = SchemasDepuisCurl(offerts);
    std::uint32_t premier = 0;
    for (const auto& l : FEtat->LignesEntetes)
      if (CommenceParSansCasse(l, "Proxy-Authenticate:"))
      {
        // 19 is the length of "Proxy-Authenticate:". Only the first such header is examined, and a
        // scheme not listed gives 0.
        const std::string v = Rogner(std::string_view(l).substr(19));
        premier = CommenceParSansCasse(v, "Basic")       ? SCHEMA_AUTH_BASIC
                  : CommenceParSansCasse(v, "NTLM")      ? SCHEMA_AUTH_NTLM
                  : CommenceParSansCasse(v, "Digest")    ? SCHEMA_AUTH_DIGEST
                  : CommenceParSansCasse(v, "Negotiate") ? SCHEMA_AUTH_NEGOTIATE
                                                         : 0;
        break;
      }
    std::string proxy = FProxy;
    // Names to the session the proxy that refused: the request's own, or else the one its
    // configuration gives for this scheme.
    if (proxy.empty()) proxy = ProxyDeSession(FClient->Session()->InfoCreation().InfoProxy, FHttps);
    // The credentials just refused go back to the session, which then knows not to offer them again.
    TypeInfoAuthHttp info = FEtat->AuthProxy ? FEtat->InfoAuth.Dupliquer() : TypeInfoAuthHttp{};
    if (!FClient->Session()->ObtenirInfoAuthProxy(proxy, schemas, premier, info)) break;
    SetInfoAuthProxy(info);
    // The other options are still set on the handle, so only the credentials are handed over
    // before the next transfer.
    AppliquerAuthProxy();
  }
  if (AVerifierVersionHttp) VerifierVersionHttp();
}

void TRequeteHttp::VerifierVersionHttp() const
{
  // Goes on only for a 407 answered in HTTP/1.0 to a request that expected 1.1. NTLM authenticates
  // a connection and needs it kept open, which HTTP/1.0 does not do by default.
  if (ValeurEnTete(ENTETE_CODE_STATUT) != "407" || ValeurEnTete(ENTETE_VERSION) != "HTTP/1.0" ||
      FVersionHttpAttendue != "HTTP/1.1")
    return;
  const std::string entetes = ValeurEnTete(ENTETE_BRUTES);
  if (entetes.find("Proxy-Authenticate: NTLM") == std::string::npos) return;
  // The version found fills the first place of the message and the headers the second; without a
  // match, the general message below is used.
  for (const char* v : {"2.4", "2.5", "2.6", "2.7", "3.0", "3.1"})
    if (entetes.find(std::string("(squid/") + v) != std::string::npos)
      throw Exception(ClientHttp_RS_VersionHttpIncorrecteSquid_SS, {v, entetes});
  throw Exception(ClientHttp_RS_VersionHttpIncorrecte_S, {entetes});
}

void TRequeteHttp::Interrompre()
{
  // Set before the wake-up, so the woken loop finds it. Nothing sets it back, so a request once
  // interrupted stays interrupted, even if Executer is called later.
  FInterrompue.store(true);
  // curl_multi_wakeup may be called from a thread other than the one polling, which is what makes
  // this method usable during Executer.
  if (FEtat && FEtat->Multi) Curl().MultiWakeup(FEtat->Multi);
}

std::string TRequeteHttp::ValeurEnTete(std::uint32_t ANiveau) const
{
  const auto& lignes = FEtat->LignesEntetes;
  auto valeur = [&](std::string_view ANom) {
    std::string r;
    for (const auto& l : lignes)
      if (l.size() > ANom.size() && l[ANom.size()] == ':' && CommenceParSansCasse(l, ANom))
      {
        // Repeated headers come back joined, as the system's query does.
        if (!r.empty()) r += ", ";
        // The test for the colon right after the name keeps a longer name with the same beginning
        // from matching. Two Set-Cookie headers a=1 and b=2 come back as "a=1, b=2".
        r += Rogner(std::string_view(l).substr(ANom.size() + 1));
      }
    return r;
  };
  const std::string statut = lignes.empty() ? std::string() : Rogner(lignes.front());
  switch (ANiveau)
  {
    // Taken from the kept status and not from the status line; 0, before an answer or after a
    // failed transfer, gives an empty string.
    case ENTETE_CODE_STATUT: return FCodeStatut ? std::to_string(FCodeStatut) : std::string();
    case ENTETE_VERSION: return statut.substr(0, statut.find(' '));
    case ENTETE_TEXTE_STATUT:
    {
      const auto p1 = statut.find(' ');
      if (p1 == std::string::npos) return {};
      const auto p2 = statut.find(' ', p1 + 1);
      // From "HTTP/1.1 404 Not Found", what follows the second space: "Not Found". A status line
      // without a reason gives an empty string.
      return p2 == std::string::npos ? std::string() : statut.substr(p2 + 1);
    }
    case ENTETE_TYPE_CONTENU: return valeur("Content-Type");
    case ENTETE_SET_COOKIE: return valeur("Set-Cookie");
    case ENTETE_BRUTES:
    {
      std::string r;
      // Each line is trimmed and given the same ending, so VerifierVersionHttp can search the text
      // whatever line ends were received.
      for (const auto& l : lignes) r += Rogner(l) + "\r\n";
      return r;
    }
    default: return {};
  }
}

void TRequeteHttp::VerifierStatutSucces() const
{
  // Redirections are followed during the transfer, so a 3xx still present here counts as a
  // failure, as does 0 when no answer was received.
  if (FCodeStatut >= 200 && FCodeStatut < 300) return;
  throw EExceptionWinhttp(0, "HTTP " + std::to_string(FCodeStatut) + " " + ValeurEnTete(ENTETE_TEXTE_STATUT));
}
