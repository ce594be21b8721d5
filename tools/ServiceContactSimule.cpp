/*
 * Runs a small HTTPS server on loopback, with one background thread that serves one connection at
 * a time. The constructor prepares the certificate, TLS context, listening socket and stop pipe
 * before it starts the thread. For each request the thread records it, asks the current replier
 * for an answer and writes that back. Verrou guards the recorded requests and the replier, which
 * the owner's thread also uses. The destructor writes to the pipe to end the waits, then joins the
 * thread.
 */
#include "tools/ServiceContactSimule.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace outils
{
namespace
{
// A self-signed certificate for 127.0.0.1 and localhost, its own authority.
void FabriquerCertificat(EVP_PKEY*& ACle, X509*& ACertificat)
{
  // Both objects pass to the caller, which must free them.
  ACle = EVP_EC_gen("P-256");
  if (ACle == nullptr) throw std::runtime_error("clé du service de contact simulé");
  ACertificat = X509_new();
  // The value 2 means X.509 version 3, which extensions require.
  X509_set_version(ACertificat, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(ACertificat), 76);
  // Valid from an hour ago to a day ahead, so a slightly late clock still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(ACertificat), -3600);
  X509_gmtime_adj(X509_getm_notAfter(ACertificat), 86400);
  X509_set_pubkey(ACertificat, ACle);
  X509_NAME* nom = X509_get_subject_name(ACertificat);
  X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(ACertificat, nom);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, ACertificat, ACertificat, nullptr, nullptr, 0);
  const char* const extensions[][2] = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                                        {"basicConstraints", "critical,CA:TRUE"}};
  for (const auto& e : extensions)
  {
    X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
    // X509_add_ext stores a copy, so the extension is freed just after.
    X509_add_ext(ACertificat, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers every field set above.
  X509_sign(ACertificat, ACle, EVP_sha256());
}

// Appends what one read yields, so callers loop until they have enough. False means the peer
// closed or the read failed.
bool LireOctets(SSL* ASsl, std::string& ATampon)
{
  char b[16384];
  const int n = SSL_read(ASsl, b, sizeof b);
  if (n <= 0) return false;
  ATampon.append(b, static_cast<std::size_t>(n));
  return true;
}
}  // namespace

// Names compare without regard to case and the first match wins. An absent header gives an empty
// string, as does an empty one; AEntete tells them apart.
std::string TRequeteContactSimulee::Entete(const std::string& ANom) const
{
  for (const auto& [n, v] : Entetes)
    if (strcasecmp(n.c_str(), ANom.c_str()) == 0) return v;
  return {};
}

bool TRequeteContactSimulee::AEntete(const std::string& ANom) const
{
  return std::any_of(Entetes.begin(), Entetes.end(),
                     [&](const auto& e) { return strcasecmp(e.first.c_str(), ANom.c_str()) == 0; });
}

// State shared by the owner and the thread. It is allocated apart, so the reference held by the
// thread keeps a fixed address.
struct TServiceContactSimule::TEtat
{
  int Ecoute = -1;
  // Read end, then write end. The byte sent at destruction is not read back, so each later wait
  // sees the stop as well.
  int Arret[2] = {-1, -1};
  std::uint16_t Port = 0;
  std::string Certificat;
  SSL_CTX* Contexte = nullptr;
  mutable std::mutex Verrou;
  TypeRepondeur Repondeur;                        // guarded by Verrou
  std::vector<TRequeteContactSimulee> Requetes;  // guarded by Verrou
  std::thread Fil;

  void Servir();
  void ServirConnexion(int ASocket);
  bool Attendre(int ASocket);
};

// Waits without time limit for the socket or the stop pipe. The stop wins when both are ready, and
// a failed poll also gives false.
bool TServiceContactSimule::TEtat::Attendre(int ASocket)
{
  pollfd p[2] = {{ASocket, POLLIN, 0}, {Arret[0], POLLIN, 0}};
  return ::poll(p, 2, -1) > 0 && (p[1].revents == 0);
}

void TServiceContactSimule::TEtat::Servir()
{
  for (;;)
  {
    if (!Attendre(Ecoute)) return;
    const int s = ::accept4(Ecoute, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    ServirConnexion(s);
    ::close(s);
  }
}

// Serves successive requests on one connection. Bytes read beyond a request stay in tampon and
// begin the next one.
void TServiceContactSimule::TEtat::ServirConnexion(int ASocket)
{
  SSL* ssl = SSL_new(Contexte);
  SSL_set_fd(ssl, ASocket);
  if (SSL_accept(ssl) == 1)
  {
    std::string tampon;
    for (;;)
    {
      std::size_t fin;
      // SSL_pending is tested first because poll sees only the raw socket: bytes already
      // deciphered inside OpenSSL would not wake it.
      while ((fin = tampon.find("\r\n\r\n")) == std::string::npos)
        if ((SSL_pending(ssl) == 0 && !Attendre(ASocket)) || !LireOctets(ssl, tampon)) goto fini;
      TRequeteContactSimulee r;
      const std::string tete = tampon.substr(0, fin);
      tampon.erase(0, fin + 4);
      std::size_t debut = 0, finLigne = tete.find("\r\n");
      const std::string premiere = tete.substr(0, finLigne);
      // For "POST /a HTTP/1.1", e1 is 4 and e2 is 7, giving the method "POST" and the 2-character
      // path "/a".
      const std::size_t e1 = premiere.find(' '), e2 = premiere.find(' ', e1 + 1);
      r.Methode = premiere.substr(0, e1);
      r.Chemin = premiere.substr(e1 + 1, e2 - e1 - 1);
      // finLigne marks the end of the previous line and becomes npos on the last one. It advances
      // before the continue, so a line without a colon is skipped without looping.
      while (finLigne != std::string::npos)
      {
        debut = finLigne + 2;
        finLigne = tete.find("\r\n", debut);
        const std::string ligne = tete.substr(debut, finLigne == std::string::npos ? std::string::npos : finLigne - debut);
        const std::size_t dp = ligne.find(':');
        if (dp == std::string::npos) continue;
        std::string v = ligne.substr(dp + 1);
        v.erase(0, v.find_first_not_of(' '));
        r.Entetes.emplace_back(ligne.substr(0, dp), v);
      }
      const std::string longueur = r.Entete("Content-Length");
      // Without Content-Length the body is taken as empty.
      const std::size_t n = longueur.empty() ? 0 : std::stoul(longueur);
      while (tampon.size() < n)
        if ((SSL_pending(ssl) == 0 && !Attendre(ASocket)) || !LireOctets(ssl, tampon)) goto fini;
      r.Corps = tampon.substr(0, n);
      tampon.erase(0, n);
      // The replier is copied under the lock but called outside it, so it may itself use Requetes
      // or Repondre without deadlock. The request is recorded before the answer leaves, so a
      // client that has its reply can already find it in Requetes.
      TypeRepondeur repondeur;
      {
        std::lock_guard v(Verrou);
        Requetes.push_back(r);
        repondeur = Repondeur;
      }
      const TReponseContactSimulee rep = repondeur ? repondeur(r) : TReponseContactSimulee{};
      std::string texte = "HTTP/1.1 " + std::to_string(rep.Statut) + " Statut\r\nContent-Type: application/json\r\n";
      for (const auto& [nom, valeur] : rep.Entetes) texte += nom + ": " + valeur + "\r\n";
      texte += "Content-Length: " + std::to_string(rep.Corps.size()) + "\r\n\r\n" + rep.Corps;
      if (SSL_write(ssl, texte.data(), static_cast<int>(texte.size())) <= 0) break;
    }
  }
// Also reached after a failed handshake. SSL_free leaves the descriptor open, as SSL_set_fd does
// not hand over its ownership; Servir closes it.
fini:
  SSL_shutdown(ssl);
  SSL_free(ssl);
}

TServiceContactSimule::TServiceContactSimule(const std::string& ADossier) : FEtat(std::make_unique<TEtat>())
{
  TEtat& e = *FEtat;
  EVP_PKEY* cle = nullptr;
  X509* cert = nullptr;
  FabriquerCertificat(cle, cert);
  // Written as PEM so that a client can load it as its authority.
  e.Certificat = ADossier + "/contact-simule.pem";
  if (FILE* f = std::fopen(e.Certificat.c_str(), "w"))
  {
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  e.Contexte = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(e.Contexte, cert);
  SSL_CTX_use_PrivateKey(e.Contexte, cle);
  // The context holds its own references to the certificate and key, so these can go.
  X509_free(cert);
  EVP_PKEY_free(cle);

  e.Ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one, and getsockname reads it back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  if (::bind(e.Ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(e.Ecoute, 8) != 0)
    throw std::runtime_error("écoute du service de contact simulé");
  ::getsockname(e.Ecoute, reinterpret_cast<sockaddr*>(&a), &l);
  e.Port = ntohs(a.sin_port);
  if (::pipe2(e.Arret, O_CLOEXEC) != 0) throw std::runtime_error("tube d'arrêt");
  // Started last, since it uses the socket, pipe and context at once.
  e.Fil = std::thread([&e] { e.Servir(); });
}

TServiceContactSimule::~TServiceContactSimule()
{
  TEtat& e = *FEtat;
  const char c = 0;
  [[maybe_unused]] const auto n = ::write(e.Arret[1], &c, 1);
  // The descriptors and the context are released only after the join, because the thread uses them
  // until it returns.
  e.Fil.join();
  ::close(e.Ecoute);
  ::close(e.Arret[0]);
  ::close(e.Arret[1]);
  SSL_CTX_free(e.Contexte);
}

std::uint16_t TServiceContactSimule::Port() const { return FEtat->Port; }
const std::string& TServiceContactSimule::FichierCertificat() const { return FEtat->Certificat; }
std::string TServiceContactSimule::Url() const { return "https://127.0.0.1:" + std::to_string(FEtat->Port) + "/"; }

// Applies from the next request recorded; one already being answered keeps its own copy of the
// former replier.
void TServiceContactSimule::Repondre(TypeRepondeur ARepondeur)
{
  std::lock_guard v(FEtat->Verrou);
  FEtat->Repondeur = std::move(ARepondeur);
}

// Returns a copy, which later requests and Oublier do not change.
std::vector<TRequeteContactSimulee> TServiceContactSimule::Requetes() const
{
  std::lock_guard v(FEtat->Verrou);
  return FEtat->Requetes;
}

// Clears the recorded requests and keeps the replier.
void TServiceContactSimule::Oublier()
{
  std::lock_guard v(FEtat->Verrou);
  FEtat->Requetes.clear();
}
}  // namespace outils
