/*
 * Serves HTTP/1.1 on the loopback address, plain or over TLS, with answers chosen by path, and
 * keeps the requests it reads. The constructor prepares the certificate and the socket and starts
 * one accepting thread; Accepter then starts a thread per connection, where Servir reads requests
 * through a TFlux, calls the handler and writes its answer. Handlers, recorded requests, open
 * sockets and connection threads are shared under Verrou, and Changement wakes AttendreRequetes. A
 * failed setup leaves its reason in Echec and no thread running, so Echec is to be read before the
 * port is used.
 */
#include "tools/SiteAssistanceSimule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace outils
{
namespace
{
std::string Minuscules(std::string s)
{
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A key and a certificate for 127.0.0.1 and localhost, valid two days.
bool FabriquerCertificat(const std::string& ACertificat, EVP_PKEY*& ACle, X509*& AX509)
{
  // Both objects belong to the caller whatever the result: on false they may be null or half
  // built, and the constructor frees them either way.
  ACle = EVP_EC_gen("P-256");
  if (!ACle) return false;
  AX509 = X509_new();
  // The value 2 stands for X.509 version 3, which extensions need.
  X509_set_version(AX509, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(AX509), static_cast<long>(std::time(nullptr)));
  // Starting an hour in the past tolerates a client clock that is slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(AX509), -3600);
  X509_gmtime_adj(X509_getm_notAfter(AX509), 2 * 24 * 3600);
  X509_set_pubkey(AX509, ACle);
  X509_NAME* nom = X509_get_subject_name(AX509);
  X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same and the key signs its own certificate; with CA:TRUE below, a
  // client can take the PEM file as its authority.
  X509_set_issuer_name(AX509, nom);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, AX509, AX509, nullptr, nullptr, 0);
  for (const auto& [nid, valeur] : std::initializer_list<std::pair<int, const char*>>{
           {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}, {NID_basic_constraints, "critical,CA:TRUE"}})
  {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valeur);
    if (!ext) return false;
    X509_add_ext(AX509, ext, -1);
    // X509_add_ext stores a copy, so this one is released here.
    X509_EXTENSION_free(ext);
  }
  // Signing comes after all the fields are set, since the signature covers them.
  if (X509_sign(AX509, ACle, EVP_sha256()) == 0) return false;
  FILE* f = std::fopen(ACertificat.c_str(), "w");
  if (!f) return false;
  const bool ok = PEM_write_X509(f, AX509) == 1;
  std::fclose(f);
  return ok;
}
}  // namespace

// Names are compared without case, as HTTP requires. The first match wins, and a missing header
// gives the same empty string as one without a value.
std::string TSiteAssistanceSimule::TRequete::Entete(const std::string& ANom) const
{
  const std::string nom = Minuscules(ANom);
  for (const auto& [n, v] : Entetes)
    if (Minuscules(n) == nom) return v;
  return {};
}

// The threads hold the address of this state, so they are joined before it goes. What stands above
// Accepteur is set before that thread starts and then only read until the joins; the containers
// and Fini are used under Verrou.
struct TSiteAssistanceSimule::TEtat
{
  bool Tls = true;
  std::string Echec;
  std::filesystem::path Dossier;
  SSL_CTX* Contexte = nullptr;
  int Ecoute = -1;
  // A pipe: Accepter polls end 0 beside the listening socket, and a byte written to end 1 stops
  // it.
  int Arret[2] = {-1, -1};
  std::uint16_t Port = 0;
  std::thread Accepteur;

  mutable std::mutex Verrou;
  mutable std::condition_variable Changement;
  std::map<std::string, TGestionnaire> Gestionnaires;
  std::vector<TRequete> Requetes;
  std::set<int> Connexions;
  std::vector<std::thread> Fils;
  bool Fini = false;

  void Accepter();
  void Servir(int ASocket);
};

namespace
{
// One connection's byte stream, plain or TLS.
class TFlux
{
public:
  // Owns neither the socket nor the SSL object, which Servir releases; a null ASsl selects plain
  // recv and send.
  TFlux(int ASocket, SSL* ASsl) : FSocket(ASocket), FSsl(ASsl) {}
  // Up to ANombre bytes; 0 at the end or on failure.
  std::size_t Lire(char* ATampon, std::size_t ANombre)
  {
    if (FSsl)
    {
      const int n = SSL_read(FSsl, ATampon, static_cast<int>(ANombre));
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const ssize_t n = ::recv(FSocket, ATampon, ANombre, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  bool Ecrire(const std::string& ADonnees)
  {
    // One call may take only part of the data: if 40000 of 100000 bytes go, the next starts at
    // 40000 with 60000 left.
    std::size_t fait = 0;
    while (fait < ADonnees.size())
    {
      const std::size_t reste = ADonnees.size() - fait;
      const long n = FSsl ? SSL_write(FSsl, ADonnees.data() + fait, static_cast<int>(reste))
                          : ::send(FSocket, ADonnees.data() + fait, reste, MSG_NOSIGNAL);
      if (n <= 0) return false;
      fait += static_cast<std::size_t>(n);
    }
    return true;
  }
  // A line ending with CR LF (without it); false at the end.
  bool LireLigne(std::string& ALigne)
  {
    for (;;)
    {
      const auto fin = FTampon.find("\r\n");
      if (fin != std::string::npos)
      {
        ALigne = FTampon.substr(0, fin);
        // What follows the line stays in FTampon, since one read can bring the headers, the body
        // and the start of the next request together.
        FTampon.erase(0, fin + 2);
        return true;
      }
      // More than 1048576 bytes held without a line end counts as a failure, which bounds the
      // buffer for a client that never ends its line.
      if (FTampon.size() > 1 << 20 || !Remplir()) return false;
    }
  }
  bool LireOctets(std::size_t ANombre, std::string& ACorps)
  {
    while (FTampon.size() < ANombre)
      if (!Remplir()) return false;
    // Appends to ACorps, so that successive chunks add up to one body; if the stream ends too
    // early, ACorps is left as it was.
    ACorps += FTampon.substr(0, ANombre);
    FTampon.erase(0, ANombre);
    return true;
  }

private:
  bool Remplir()
  {
    char t[16384];
    const std::size_t n = Lire(t, sizeof t);
    if (n == 0) return false;
    FTampon.append(t, n);
    return true;
  }
  int FSocket;
  SSL* FSsl;
  std::string FTampon;
};

const char* TexteStatutParDefaut(std::int32_t AStatut)
{
  switch (AStatut)
  {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}
}  // namespace

void TSiteAssistanceSimule::TEtat::Accepter()
{
  for (;;)
  {
    pollfd p[2] = {{Ecoute, POLLIN, 0}, {Arret[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    // The stop is tested before the listening socket, so it wins over a connection waiting at the
    // same moment.
    if (p[1].revents) return;
    const int s = ::accept(Ecoute, nullptr, nullptr);
    if (s < 0) continue;
    // A silent client cannot hold its thread past the test.
    timeval delai{30, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
    std::lock_guard<std::mutex> v(Verrou);
    if (Fini)
    {
      ::close(s);
      return;
    }
    // The socket is listed before its thread starts, because the last step of Servir closes only a
    // socket it can erase from Connexions.
    Connexions.insert(s);
    Fils.emplace_back([this, s] { Servir(s); });
  }
}

// Handles one connection until the client leaves, a request cannot be read, a write fails or the
// client asked to close. The label fin_flux ends TLS and runs on into fin; a failed handshake
// jumps straight to fin, its SSL object being freed already.
void TSiteAssistanceSimule::TEtat::Servir(int ASocket)
{
  // OpenSSL writes with write(): a client gone before the answer or the TLS shutdown must
  // give EPIPE to this thread, not kill the test program with SIGPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  SSL* ssl = nullptr;
  if (Tls)
  {
    ssl = SSL_new(Contexte);
    SSL_set_fd(ssl, ASocket);
    if (SSL_accept(ssl) <= 0)
    {
      SSL_free(ssl);
      ssl = nullptr;
      goto fin;
    }
  }
  {
    TFlux flux(ASocket, ssl);
    std::string ligne;
    while (flux.LireLigne(ligne))
    {
      TRequete r;
      // For "GET /a?x=1 HTTP/1.1", e1 is 3 and e2 is 10, which gives the method GET and the path
      // /a?x=1. With no space at all, e1 + 1 wraps to 0, the second search fails too and the test
      // below ends the connection.
      const auto e1 = ligne.find(' ');
      const auto e2 = ligne.find(' ', e1 + 1);
      if (e1 == std::string::npos || e2 == std::string::npos) break;
      r.Methode = ligne.substr(0, e1);
      r.Chemin = ligne.substr(e1 + 1, e2 - e1 - 1);
      bool valide = true;
      // An empty line ends the headers with valide true, and the end of the stream leaves it
      // false. Lines without a colon are skipped.
      while ((valide = flux.LireLigne(ligne)) && !ligne.empty())
      {
        const auto dp = ligne.find(':');
        if (dp == std::string::npos) continue;
        std::string valeur = ligne.substr(dp + 1);
        // For a value made only of blanks the search gives npos, and the erase empties it.
        valeur.erase(0, valeur.find_first_not_of(" \t"));
        r.Entetes.emplace_back(ligne.substr(0, dp), valeur);
      }
      if (!valide) break;
      // Chunked coding is tested first, so a Content-Length beside it is ignored. With neither
      // header the body stays empty.
      if (Minuscules(r.Entete("Transfer-Encoding")).find("chunked") != std::string::npos)
      {
        for (;;)
        {
          if (!flux.LireLigne(ligne)) goto fin_flux;
          // The size is hexadecimal and reading stops at the first other character: "1a;x" gives
          // 26. A size of 0 ends the body, after which the trailer lines are read up to the empty
          // one.
          const std::size_t taille = std::strtoul(ligne.c_str(), nullptr, 16);
          if (taille == 0)
          {
            while (flux.LireLigne(ligne) && !ligne.empty()) {}
            break;
          }
          std::string rien;
          // The 2 extra bytes are the CR LF after the chunk; left in place, they would read as an
          // empty size line, thus 0, and end the body early.
          if (!flux.LireOctets(taille, r.Corps) || !flux.LireOctets(2, rien)) goto fin_flux;
        }
      }
      else if (const std::string longueur = r.Entete("Content-Length"); !longueur.empty())
      {
        if (!flux.LireOctets(std::strtoul(longueur.c_str(), nullptr, 10), r.Corps)) break;
      }
      if (Minuscules(r.Entete("Expect")) == "100-continue") {}  // the body is read without waiting
      TGestionnaire gestionnaire;
      {
        std::lock_guard<std::mutex> v(Verrou);
        // The query is cut for the search only: /a?x=1 finds the handler of /a, which still
        // receives the whole path.
        const std::string chemin = r.Chemin.substr(0, r.Chemin.find('?'));
        // The handler is copied and then called without the lock, so it may be slow or call
        // Repondre or Requetes itself. Connections on different threads can run the same handler
        // at once.
        if (auto it = Gestionnaires.find(chemin); it != Gestionnaires.end()) gestionnaire = it->second;
      }
      TReponse reponse;
      if (gestionnaire)
        reponse = gestionnaire(r);
      else
      {
        reponse.Statut = 404;
        reponse.TexteStatut = "Not Found";
        reponse.TypeMime = "text/plain";
      }
      // Worked out before r is moved into the record below.
      const bool fermer = Minuscules(r.Entete("Connection")) == "close";
      {
        std::lock_guard<std::mutex> v(Verrou);
        // Recorded after the handler has run and before the answer is written: a client that has
        // its answer finds its request here, unknown paths included.
        Requetes.push_back(std::move(r));
      }
      Changement.notify_all();
      std::string texte = "HTTP/1.1 " + std::to_string(reponse.Statut) + " " +
                          (reponse.TexteStatut.empty() ? TexteStatutParDefaut(reponse.Statut) : reponse.TexteStatut) +
                          "\r\nContent-Type: " + reponse.TypeMime +
                          "\r\nContent-Length: " + std::to_string(reponse.Corps.size()) + "\r\n";
      for (const auto& [n, val] : reponse.Entetes) texte += n + ": " + val + "\r\n";
      texte += fermer ? "Connection: close\r\n\r\n" : "\r\n";
      if (!flux.Ecrire(texte + reponse.Corps) || fermer) break;
    }
  }
fin_flux:
  if (ssl)
  {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
fin:
  std::lock_guard<std::mutex> v(Verrou);
  // Erasing and closing under one lock keeps the destructor from shutting down a descriptor number
  // already closed and given to something else.
  if (Connexions.erase(ASocket)) ::close(ASocket);
}

// Each failure sets Echec and returns early. The destructor still cleans up what was made, which
// is why descriptors start at -1 and the thread is tested before it is joined.
TSiteAssistanceSimule::TSiteAssistanceSimule(bool ATls) : FEtat(std::make_unique<TEtat>())
{
  TEtat& e = *FEtat;
  e.Tls = ATls;
  char modele[] = "/tmp/site-assistance-XXXXXX";
  if (!::mkdtemp(modele))
  {
    e.Echec = "dossier temporaire";
    return;
  }
  e.Dossier = modele;
  if (ATls)
  {
    EVP_PKEY* cle = nullptr;
    X509* x509 = nullptr;
    const bool ok = FabriquerCertificat((e.Dossier / "cert.pem").string(), cle, x509);
    if (ok)
    {
      e.Contexte = SSL_CTX_new(TLS_server_method());
      if (SSL_CTX_use_certificate(e.Contexte, x509) != 1 || SSL_CTX_use_PrivateKey(e.Contexte, cle) != 1)
        e.Echec = "certificat refusé";
    }
    else
      e.Echec = "certificat non fabriqué";
    // The context holds its own references to the certificate and the key, so these are released
    // on success as on failure.
    X509_free(x509);
    EVP_PKEY_free(cle);
    if (!e.Echec.empty()) return;
  }
  e.Ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  // The port in the address is 0, so the system picks a free one and getsockname reads it back.
  // Listening begins before the thread starts, so a client can connect as soon as the constructor
  // returns.
  if (::bind(e.Ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(e.Ecoute, 16) != 0 ||
      ::getsockname(e.Ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0 || ::pipe(e.Arret) != 0)
  {
    e.Echec = "écoute impossible";
    return;
  }
  e.Port = ntohs(a.sin_port);
  e.Accepteur = std::thread([&e] { e.Accepter(); });
}

TSiteAssistanceSimule::~TSiteAssistanceSimule()
{
  TEtat& e = *FEtat;
  if (e.Accepteur.joinable())
  {
    const char c = 0;
    // The byte wakes the poll in Accepter, which has no time limit. Once that thread is joined no
    // connection thread can be added, so the list taken below is complete.
    [[maybe_unused]] const auto n = ::write(e.Arret[1], &c, 1);
    e.Accepteur.join();
  }
  std::vector<std::thread> fils;
  {
    std::lock_guard<std::mutex> v(e.Verrou);
    e.Fini = true;
    // A shutdown makes blocked reads return but leaves the descriptor open, for Servir to close.
    for (int s : e.Connexions) ::shutdown(s, SHUT_RDWR);
    fils.swap(e.Fils);
  }
  // Joined without Verrou, which each of these threads needs for its last step; the context they
  // use is freed only afterwards.
  for (auto& f : fils) f.join();
  for (int d : {e.Ecoute, e.Arret[0], e.Arret[1]})
    if (d >= 0) ::close(d);
  if (e.Contexte) SSL_CTX_free(e.Contexte);
  std::error_code ec;
  // The form with an error code reports a failure there instead of throwing from the destructor.
  if (!e.Dossier.empty()) std::filesystem::remove_all(e.Dossier, ec);
}

const std::string& TSiteAssistanceSimule::Echec() const { return FEtat->Echec; }
std::uint16_t TSiteAssistanceSimule::Port() const { return FEtat->Port; }

std::string TSiteAssistanceSimule::Url(const std::string& AChemin, const std::string& AHote) const
{
  return std::string(FEtat->Tls ? "https://" : "http://") + AHote + ":" + std::to_string(FEtat->Port) + AChemin;
}

// Gives an empty string in plain mode. The file goes with the temporary folder, so the path is
// good only while this object lives.
std::string TSiteAssistanceSimule::FichierCertificat() const
{
  return FEtat->Tls ? (FEtat->Dossier / "cert.pem").string() : std::string();
}

void TSiteAssistanceSimule::Repondre(const std::string& AChemin, TGestionnaire AGestionnaire)
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  // Replaces an earlier handler for the same path. The search uses the path without its query, so
  // a key containing '?' would not be found.
  FEtat->Gestionnaires[AChemin] = std::move(AGestionnaire);
}

void TSiteAssistanceSimule::Repondre(const std::string& AChemin, TReponse AReponse)
{
  Repondre(AChemin, [AReponse](const TRequete&) { return AReponse; });
}

std::vector<TSiteAssistanceSimule::TRequete> TSiteAssistanceSimule::Requetes() const
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  return FEtat->Requetes;
}

std::size_t TSiteAssistanceSimule::AttendreRequetes(std::size_t ANombre, std::int32_t ADelaiMs) const
{
  std::unique_lock<std::mutex> v(FEtat->Verrou);
  // The condition is tested before waiting, so requests already recorded count. The result is the
  // number present at the end, reached or timed out, for the caller to compare with ANombre.
  FEtat->Changement.wait_for(v, std::chrono::milliseconds(ADelaiMs),
                             [&] { return FEtat->Requetes.size() >= ANombre; });
  return FEtat->Requetes.size();
}

void TSiteAssistanceSimule::Oublier()
{
  std::lock_guard<std::mutex> v(FEtat->Verrou);
  // The handlers stay and the count restarts at 0; a request still being served is recorded after
  // this.
  FEtat->Requetes.clear();
}
}  // namespace outils
