// The TLS engine in memory (a client and a server context pumping bytes to each
// other, or a bare OpenSSL server where the test needs what our server does not do)
// and against the openssl tool's s_server and s_client on loopback. Certificates are
// made by the openssl command in a temporary folder; SSL_CERT_FILE names the test
// authority, as the default trust.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"
#include "framework/transport/ContexteSecuriteTLS.h"
#include "tests/framework/transport/OutilsTest.h"
#include "tools/PortLibre.h"
#include "tests/support/Attendre.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace contexte_securite_tls_test
{
namespace
{
using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

TBytes Octets(const std::string& ATexte) { return TBytes(ATexte.begin(), ATexte.end()); }
std::string Texte(const TBytes& AOctets) { return std::string(AOctets.begin(), AOctets.end()); }

// Turns both outcomes into one comparable string: the message of an Exception, or a fixed sentinel
// when the call returns normally. Other exception types are not caught here and reach the test
// runner.
std::string MessageLeve(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const Exception& E)
  {
    return E.Message();
  }
  return "(aucune exception)";
}

// The body lengths of the records in a byte stream.
std::vector<std::size_t> LongueursEnregistrements(const TBytes& AFlux)
{
  std::vector<std::size_t> r;
  // A record starts with five header bytes: type, two version bytes, then the body length, high
  // byte first. Length bytes 0x01 0x02 give n = 258, so p moves on by 263. Fewer than five bytes
  // left end the loop, and a record cut short still counts with the length it announces.
  for (std::size_t p = 0; p + 5 <= AFlux.size();)
  {
    const std::size_t n = (std::size_t{AFlux[p + 3]} << 8) | AFlux[p + 4];
    r.push_back(n);
    p += 5 + n;
  }
  return r;
}

// The certificates of the tests, made once: a trusted authority and its server
// certificate (localhost and 127.0.0.1), an unknown authority with a server
// certificate of the same names, a client authority with a client certificate, and
// a client certificate of the unknown authority.
class TPki
{
public:
  TPki()
  {
    // With "set -e" the first failing openssl command stops the script with a non-zero status,
    // which is how FPret learns of it. Each leaf is signed by the authority given as third
    // argument, so the file names decide who trusts what.
    const std::string script = R"(set -e
ca() { openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -out $1.pem -days 2 -subj "/CN=$2" -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign; }
feuille() {
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -out $1.csr -subj "/CN=$2"
  printf "%s\n" "$4" > $1.ext
  openssl x509 -req -in $1.csr -CA $3.pem -CAkey $3.key -CAcreateserial -out $1.pem -days 2 -extfile $1.ext; }
ca ca "Autorite de test TLS"
ca autreca "Autorite inconnue"
ca caclient "Autorite des clients"
feuille serveur localhost ca "subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
feuille serveurinconnu localhost autreca "subjectAltName=DNS:localhost,IP:127.0.0.1
extendedKeyUsage=serverAuth"
feuille client "Poste client" caclient "extendedKeyUsage=clientAuth"
feuille clientautre "Autre poste" autreca "extendedKeyUsage=clientAuth"
)";
    outils::EcrireTexte(FDossier / "pki.sh", script);
    int statut = -1;
    // The script uses relative file names, hence the cd into the temporary folder. Its output is
    // discarded, so the exit status is the only sign of a failure.
    outils::Executer("cd " + FDossier.Chemin().string() + " && bash pki.sh >/dev/null 2>&1", &statut);
    FPret = statut == 0;
  }
  bool Pret() const { return FPret; }
  std::string Chemin(const std::string& ANom) const { return FDossier / ANom; }
  // The certificate with its private key.
  TRef<ICertificat> Certificat(const std::string& ANom) const
  {
    // The certificate and its key are joined into one PEM text, so both files must exist under the
    // same base name.
    return CreerCertificatDepuisPem(outils::LireTexte(Chemin(ANom + ".pem")) + outils::LireTexte(Chemin(ANom + ".key")));
  }

private:
  outils::DossierTemporaire FDossier;
  bool FPret = false;
};

TPki& Pki()
{
  // Built on the first call and then shared by all the tests of the process, so the openssl
  // commands run once.
  static TPki pki;
  return pki;
}

// Gives each test the test authority as default trust and a certificate store folder of its own,
// then offers helpers that build contexts and carry bytes between them without a socket.
class ContexteSecuriteTLSTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Must come before the first call to Pki(), whose construction already runs the openssl
    // command.
    if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
    ASSERT_TRUE(Pki().Pret()) << "certificats de test non créés";
    // Copied into a string at once, because the setenv just below may invalidate the pointer that
    // getenv returned.
    if (const char* v = std::getenv("SSL_CERT_FILE")) FAncienCertFile = v;
    // Only this one authority is named, so certificates signed by "autreca" fail verification as
    // coming from an unknown issuer.
    setenv("SSL_CERT_FILE", Pki().Chemin("ca.pem").c_str(), 1);
    // FConfig belongs to the fixture object, which is new for each test, so certificates added by
    // one test are not found by the next.
    DefinirDossierJeuxClesPfx(FConfig / "config");
  }
  void TearDown() override
  {
    // The optional tells a variable that was absent from one that was set but empty: the first is
    // removed again, the second gets its empty value back.
    if (FAncienCertFile)
      setenv("SSL_CERT_FILE", FAncienCertFile->c_str(), 1);
    else
      unsetenv("SSL_CERT_FILE");
    DefinirDossierJeuxClesPfx({});
  }

  // Puts certificates (with their keys) into the user's "MY" store.
  void RemplirMagasinPersonnel(std::initializer_list<const char*> ANoms)
  {
    // The same folder that SetUp declared with DefinirDossierJeuxClesPfx, so what is added here is
    // what a client context can find when a server asks for a certificate.
    TRef<IMagasinCertificats> my = OuvrirMagasinCertificatsSysteme(FConfig / "config", "MY", false);
    for (const char* nom : ANoms) my->Ajouter(Pki().Certificat(nom).get(), {});
  }

  static TRef<IContexteSecuriteTLS> Client(const std::string& ANom = "localhost", bool AAnciennes = false)
  {
    return CreerContexteSecuriteTLS(
        CreerIdentificationTLSClient(ANom, AAnciennes, nullptr, OPTIONS_CONTEXTE_TLS_CLIENT).get());
  }
  static TRef<IContexteSecuriteTLS> Serveur(const std::string& ACertificat = "serveur", bool AAnciennes = false)
  {
    return CreerContexteSecuriteTLS(
        CreerIdentificationTLSServeur(Pki().Certificat(ACertificat).get(), AAnciennes, OPTIONS_CONTEXTE_TLS_SERVEUR).get());
  }

  // Moves bytes both ways until neither side has anything left to send.
  static void Pomper(IContexteSecuriteTLS* A, IContexteSecuriteTLS* B)
  {
    // Both outputs are taken before either is delivered, so an answer produced in this round
    // travels in the next one. The bound of 20 rounds keeps two contexts that never fall silent
    // from hanging the test. An exception raised while handling bytes goes straight to the caller,
    // and tests rely on that by wrapping this call in MessageLeve.
    for (int tour = 0; tour < 20; ++tour)
    {
      const TBytes deA = A->ExtraireDonneesAEnvoyer();
      const TBytes deB = B->ExtraireDonneesAEnvoyer();
      if (deA.empty() && deB.empty()) return;
      if (!deA.empty()) B->TraiterDonneesRecues(deA);
      if (!deB.empty()) A->TraiterDonneesRecues(deB);
    }
    // FAIL needs a function returning void and only leaves this one: the calling test goes on
    // unless it checks the states itself.
    FAIL() << "échange sans fin";
  }

  // Inside this struct the member names hide the fixture's functions Client() and Serveur();
  // PaireEtablie stands outside it and so still calls the functions.
  struct TPaire
  {
    TRef<IContexteSecuriteTLS> Client, Serveur;
  };
  static TPaire PaireEtablie()
  {
    TPaire p{Client(), Serveur()};
    p.Client->DemarrerNegociation();
    p.Serveur->DemarrerNegociation();
    // Pumping until both sides are silent also delivers whatever follows the handshake itself, so
    // the outputs are empty when the pair is handed over. Chiffre depends on that.
    Pomper(p.Client.get(), p.Serveur.get());
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(p.Client->GetEtat(), ECT_Etabli);
    EXPECT_EQ(p.Serveur->GetEtat(), ECT_Etabli);
    return p;
  }
  // Returns everything waiting to be sent, not just the records of this call. The result is
  // exactly the encrypted ADonnees only when the output was drained beforehand.
  static TBytes Chiffre(IContexteSecuriteTLS* AContexte, const TBytes& ADonnees)
  {
    AContexte->Chiffrer(ADonnees);
    return AContexte->ExtraireDonneesAEnvoyer();
  }

  outils::DossierTemporaire FConfig;
  std::optional<std::string> FAncienCertFile;
};

// ---------------------------------------------------------------------------
// In memory

TEST_F(ContexteSecuriteTLSTest, NegociationEchangesFermetureEtReprise)
{
  TPaire p = PaireEtablie();
  std::string info;
  // Starts at true so that the false expected below proves the call wrote it.
  bool obsolete = true;
  p.Client->GetInfoConnexion(info, obsolete);
  EXPECT_TRUE(info.starts_with("TLS 1.3, TLS_AES_")) << info;
  // The text ends with the suite's code in brackets, as in "TLS_AES_256_GCM_SHA384 (0x1302)". The
  // codes of the TLS 1.3 suites begin with 0x13.
  EXPECT_TRUE(info.ends_with(")") && info.find(" (0x13") != std::string::npos) << info;
  EXPECT_FALSE(obsolete);

  EXPECT_TRUE(p.Serveur->TraiterDonneesRecues(Chiffre(p.Client.get(), Octets("EHLO poste\r\n"))));
  EXPECT_EQ(Texte(p.Serveur->ExtraireDonneesDechiffrees()), "EHLO poste\r\n");
  EXPECT_TRUE(p.Client->TraiterDonneesRecues(Chiffre(p.Serveur.get(), Octets("250 OK\r\n"))));
  EXPECT_EQ(Texte(p.Client->ExtraireDonneesDechiffrees()), "250 OK\r\n");
  // Extraction empties the buffer, so a second call finds nothing.
  EXPECT_TRUE(p.Client->ExtraireDonneesDechiffrees().empty());

  // The client closes; the server sees the peer's close and ends without answering.
  p.Client->Fermer();
  // Sending its own close is not enough to reach ECT_Ferme: the client stays in ECT_Fermeture
  // until a close comes from the peer, and this server sends none.
  EXPECT_EQ(p.Client->GetEtat(), ECT_Fermeture);
  EXPECT_TRUE(p.Serveur->TraiterDonneesRecues(p.Client->ExtraireDonneesAEnvoyer()));
  EXPECT_EQ(p.Serveur->GetEtat(), ECT_Ferme);
  EXPECT_TRUE(p.Serveur->ExtraireDonneesAEnvoyer().empty());

  // Both close at once: each one's close_notify ends the other's shutdown.
  TPaire q = PaireEtablie();
  // Both sides call Fermer before any byte moves, so each is already closing when the other's
  // close arrives. This is the way to bring both contexts to ECT_Ferme, and AppelsHorsEtat uses it
  // too.
  q.Client->Fermer();
  q.Serveur->Fermer();
  Pomper(q.Client.get(), q.Serveur.get());
  EXPECT_EQ(q.Client->GetEtat(), ECT_Ferme);
  EXPECT_EQ(q.Serveur->GetEtat(), ECT_Ferme);

  // A closed context negotiates again.
  q.Client->DemarrerNegociation();
  q.Serveur->DemarrerNegociation();
  Pomper(q.Client.get(), q.Serveur.get());
  ASSERT_EQ(q.Client->GetEtat(), ECT_Etabli);
  EXPECT_TRUE(q.Serveur->TraiterDonneesRecues(Chiffre(q.Client.get(), Octets("encore"))));
  EXPECT_EQ(Texte(q.Serveur->ExtraireDonneesDechiffrees()), "encore");
}

TEST_F(ContexteSecuriteTLSTest, EnregistrementsCoupesOuGroupes)
{
  TPaire p = PaireEtablie();

  // Nothing received, nothing waiting: True and no change.
  EXPECT_TRUE(p.Serveur->TraiterDonneesRecues({}));
  EXPECT_EQ(p.Serveur->GetEtat(), ECT_Etabli);
  EXPECT_TRUE(p.Serveur->ExtraireDonneesDechiffrees().empty());
  EXPECT_TRUE(p.Serveur->ExtraireDonneesAEnvoyer().empty());

  // A record cut anywhere waits for its end, then is decrypted in one piece.
  for (std::size_t coupe = 1;; ++coupe)
  {
    TPaire q = PaireEtablie();
    const TBytes e = Chiffre(q.Client.get(), Octets("MAIL FROM:<a@b.fr>\r\n"));
    if (coupe >= e.size()) break;
    EXPECT_FALSE(q.Serveur->TraiterDonneesRecues(std::span(e).first(coupe))) << "coupe " << coupe;
    EXPECT_TRUE(q.Serveur->ExtraireDonneesDechiffrees().empty()) << "coupe " << coupe;
    // An empty chunk returns false here because part of a record is waiting, whereas the same call
    // with nothing waiting returned true above.
    EXPECT_FALSE(q.Serveur->TraiterDonneesRecues({})) << "coupe " << coupe;
    EXPECT_TRUE(q.Serveur->TraiterDonneesRecues(std::span(e).subspan(coupe))) << "coupe " << coupe;
    EXPECT_EQ(Texte(q.Serveur->ExtraireDonneesDechiffrees()), "MAIL FROM:<a@b.fr>\r\n") << "coupe " << coupe;
    // Stops at the first cut that fails instead of repeating the same failure for each of the
    // following ones.
    if (HasFailure()) break;
  }

  // Two records in one chunk both come out of one call; a record and a half give
  // the first and wait for the rest.
  TBytes deux = Chiffre(p.Client.get(), Octets("RCPT TO:<c@d.fr>\r\n"));
  const TBytes second = Chiffre(p.Client.get(), Octets("DATA\r\n"));
  deux.insert(deux.end(), second.begin(), second.end());
  EXPECT_TRUE(p.Serveur->TraiterDonneesRecues(deux));
  EXPECT_EQ(Texte(p.Serveur->ExtraireDonneesDechiffrees()), "RCPT TO:<c@d.fr>\r\nDATA\r\n");

  TBytes etDemi = Chiffre(p.Client.get(), Octets("un"));
  const TBytes suite = Chiffre(p.Client.get(), Octets("deux"));
  // Seven bytes are the five of the header and two of the body: the length is known but the record
  // cannot be decrypted yet.
  etDemi.insert(etDemi.end(), suite.begin(), suite.begin() + 7);
  // False says that an incomplete record remains, not that nothing came out: "un" is already
  // available on the next line.
  EXPECT_FALSE(p.Serveur->TraiterDonneesRecues(etDemi));
  EXPECT_EQ(Texte(p.Serveur->ExtraireDonneesDechiffrees()), "un");
  EXPECT_TRUE(p.Serveur->TraiterDonneesRecues(std::span(suite).subspan(7)));
  EXPECT_EQ(Texte(p.Serveur->ExtraireDonneesDechiffrees()), "deux");
}

TEST_F(ContexteSecuriteTLSTest, FinDeNegociationEtDonneesDansLeMemeMorceau)
{
  TRef<IContexteSecuriteTLS> client = Client(), serveur = Serveur();
  client->DemarrerNegociation();
  serveur->DemarrerNegociation();
  EXPECT_TRUE(serveur->ExtraireDonneesAEnvoyer().empty());  // a server speaks second
  // The server has answered the client's hello but still awaits the client's Finished, so it
  // returns false and remains in negotiation.
  EXPECT_FALSE(serveur->TraiterDonneesRecues(client->ExtraireDonneesAEnvoyer()));
  EXPECT_EQ(serveur->GetEtat(), ECT_Negociation);
  // One flight from the server is enough for the client to finish, so it may encrypt before its
  // own Finished has left.
  EXPECT_TRUE(client->TraiterDonneesRecues(serveur->ExtraireDonneesAEnvoyer()));
  ASSERT_EQ(client->GetEtat(), ECT_Etabli);
  // The client's Finished and its first command in one chunk.
  client->Chiffrer(Octets("QUIT\r\n"));
  // The Finished and the record of "QUIT" were never extracted separately, so this single
  // extraction holds both, in that order. The server must complete the handshake and then go on to
  // decrypt the rest of the same chunk.
  EXPECT_TRUE(serveur->TraiterDonneesRecues(client->ExtraireDonneesAEnvoyer()));
  EXPECT_EQ(serveur->GetEtat(), ECT_Etabli);
  EXPECT_EQ(Texte(serveur->ExtraireDonneesDechiffrees()), "QUIT\r\n");
}

TEST_F(ContexteSecuriteTLSTest, DecoupageEnEnregistrements)
{
  TPaire p = PaireEtablie();
  // TaillesFlux is called on the concrete class, as the pair holds its contexts through the
  // interface.
  auto* client = dynamic_cast<TContexteSecuriteTLS*>(p.Client.get());
  ASSERT_NE(client, nullptr);
  const TypeTaillesFluxTLS t = client->TaillesFlux();
  // 16384 is 2 to the power 14, the most plain data a TLS record may carry. The cases below are
  // built around this limit.
  ASSERT_EQ(t.MessageMax, 16384u);
  EXPECT_EQ(t.Entete, 5u);

  // Encrypting nothing produces no record at all, not even an empty one.
  EXPECT_TRUE(Chiffre(client, {}).empty());

  struct Cas
  {
    std::size_t Longueur;
    std::size_t Enregistrements;
  };
  // The lengths sit on the limit and just past it: 16384 bytes fit in one record, 16385 need a
  // second, and 49152 fill exactly three with no empty fourth.
  for (const Cas& c : {Cas{1, 1}, Cas{t.MessageMax, 1}, Cas{t.MessageMax + 1, 2}, Cas{3 * t.MessageMax, 3}})
  {
    TBytes donnees(c.Longueur);
    for (std::size_t i = 0; i < donnees.size(); ++i) donnees[i] = static_cast<std::uint8_t>(i * 7);
    const TBytes flux = Chiffre(client, donnees);
    const auto longueurs = LongueursEnregistrements(flux);
    // An ASSERT, because longueurs[1] is read below and exists only when the count is right.
    ASSERT_EQ(longueurs.size(), c.Enregistrements) << c.Longueur;
    // Each record may add at most a header and a trailer to the data: 16385 bytes in two records
    // may take up to 2 * (5 + Fin) + 16385 bytes.
    EXPECT_LE(flux.size(), (t.Entete + t.Fin) * c.Enregistrements + c.Longueur) << c.Longueur;
    if (c.Longueur == t.MessageMax + 1)
    {
      // LongueursEnregistrements leaves the five header bytes out, so the body is the single byte
      // of data plus the trailer.
      EXPECT_EQ(longueurs[1], 1 + t.Fin);  // the second carries one byte
    }
    EXPECT_TRUE(p.Serveur->TraiterDonneesRecues(flux)) << c.Longueur;
    EXPECT_EQ(p.Serveur->ExtraireDonneesDechiffrees(), donnees) << c.Longueur;
  }
}

TEST_F(ContexteSecuriteTLSTest, AppelsHorsEtat)
{
  // Each case brings a new pair to a state, makes one call on the client, then checks the message,
  // the state afterwards and that nothing is left to send.
  struct Cas
  {
    const char* Nom;
    std::function<void(TPaire&)> Preparer;
    std::function<void(IContexteSecuriteTLS*)> Appel;
    // Only the end of the message, which varies with the state at the moment of the call: 0 before
    // any negotiation, 1 during it, 2 once established, 5 after an abort.
    const char* Attendu;  // nullptr: nothing happens
    TypeEtatContexteTLS EtatApres;
  };
  auto rien = [](TPaire&) {};
  auto negocier = [](TPaire& p) { p.Client->DemarrerNegociation(); };
  auto etablir = [](TPaire& p) { p = PaireEtablie(); };
  // An abort is final, unlike a close: the table expects DemarrerNegociation to be refused with
  // "(5).", while a closed context can negotiate again.
  auto abandonner = [](TPaire& p) { p.Client->Abandonner(); };
  // Both sides close before pumping; with the client alone closing, it would stop at ECT_Fermeture
  // instead of ECT_Ferme.
  auto fermer = [](TPaire& p)
  {
    p = PaireEtablie();
    p.Client->Fermer();
    p.Serveur->Fermer();
    Pomper(p.Client.get(), p.Serveur.get());
  };
  const Cas cas[] = {
      {"chiffrer en négociation", negocier, [](IContexteSecuriteTLS* c) { c->Chiffrer(Octets("x")); }, "(1).", ECT_Abandonne},
      {"chiffrer au départ", rien, [](IContexteSecuriteTLS* c) { c->Chiffrer(Octets("x")); }, "(0).", ECT_Abandonne},
      {"fermer au départ", rien, [](IContexteSecuriteTLS* c) { c->Fermer(); }, nullptr, ECT_Initial},
      {"fermer abandonné", abandonner, [](IContexteSecuriteTLS* c) { c->Fermer(); }, nullptr, ECT_Abandonne},
      {"fermer fermé", fermer, [](IContexteSecuriteTLS* c) { c->Fermer(); }, nullptr, ECT_Ferme},
      {"fermer en négociation", negocier, [](IContexteSecuriteTLS* c) { c->Fermer(); }, "(1).", ECT_Abandonne},
      {"démarrer établi", etablir, [](IContexteSecuriteTLS* c) { c->DemarrerNegociation(); }, "(2).", ECT_Abandonne},
      {"démarrer abandonné", abandonner, [](IContexteSecuriteTLS* c) { c->DemarrerNegociation(); }, "(5).", ECT_Abandonne},
      {"octets reçus au départ", rien, [](IContexteSecuriteTLS* c) { c->TraiterDonneesRecues(TBytes{0x16, 0x03, 0x01, 0x00, 0x01, 0x01}); },
       "(0).", ECT_Abandonne},
  };
  for (const Cas& c : cas)
  {
    TPaire p{Client(), Serveur()};
    c.Preparer(p);
    // Drops what the preparation left to send, such as the client's hello, so that the last check
    // of the loop sees only what the tested call produced. It shows that a refused call sends no
    // alert.
    p.Client->ExtraireDonneesAEnvoyer();
    const std::string message = MessageLeve([&] { c.Appel(p.Client.get()); });
    if (c.Attendu)
      EXPECT_EQ(message, std::string("L'échange ne peut pas être sécurisé avec TLS car le contexte de sécurité SChannel "
                                     "n'est pas dans l'état attendu ") + c.Attendu)
          << c.Nom;
    else
      EXPECT_EQ(message, "(aucune exception)") << c.Nom;
    EXPECT_EQ(p.Client->GetEtat(), c.EtatApres) << c.Nom;
    EXPECT_TRUE(p.Client->ExtraireDonneesAEnvoyer().empty()) << c.Nom;
  }
}

TEST_F(ContexteSecuriteTLSTest, OctetsCorrompusAbandonnentEnGardantLeDejaDechiffre)
{
  // A plain-text answer where the server's hello is awaited.
  TRef<IContexteSecuriteTLS> client = Client();
  client->DemarrerNegociation();
  // Readable text cannot be taken for a TLS record, so the handshake fails on these first bytes
  // instead of waiting for more.
  const std::string m = MessageLeve([&] { client->TraiterDonneesRecues(Octets("220 smtp.exemple.fr ESMTP\r\n")); });
  EXPECT_TRUE(m.starts_with("Impossible de sécuriser l'échange avec TLS (0x")) << m;
  EXPECT_EQ(client->GetEtat(), ECT_Abandonne);
  EXPECT_TRUE(client->ExtraireDonneesAEnvoyer().empty());
  EXPECT_TRUE(client->TraiterDonneesRecues(TBytes{0x17, 0x03}));  // no reader after an abort: dropped

  // A good record then a tampered one in the same chunk: the first stays available.
  TPaire p = PaireEtablie();
  TBytes flux = Chiffre(p.Client.get(), Octets("bon"));
  TBytes mauvais = Chiffre(p.Client.get(), Octets("mauvais"));
  // The last byte of a record belongs to its authentication tag. Flipping one bit there leaves the
  // header and the length intact, so the record is complete and fails only when it is decrypted.
  mauvais.back() ^= 0x01;
  flux.insert(flux.end(), mauvais.begin(), mauvais.end());
  // The call throws although the first record was good. A caller must therefore still extract the
  // decrypted data after an exception, as is done below.
  const std::string m2 = MessageLeve([&] { p.Serveur->TraiterDonneesRecues(flux); });
  EXPECT_TRUE(m2.starts_with("Impossible de sécuriser l'échange avec TLS (0x")) << m2;
  EXPECT_NE(m2.find("bad record mac"), std::string::npos) << m2;
  EXPECT_EQ(p.Serveur->GetEtat(), ECT_Abandonne);
  EXPECT_EQ(Texte(p.Serveur->ExtraireDonneesDechiffrees()), "bon");
  EXPECT_TRUE(p.Serveur->ExtraireDonneesAEnvoyer().empty());
}

TEST_F(ContexteSecuriteTLSTest, NomEtAutoriteDuServeurVerifies)
{
  struct Cas
  {
    const char* Nom;
    const char* Certificat;
    const char* Erreur;  // nullptr: accepted
  };
  // The first column is both the label and the name given to the client. Host names match whatever
  // their case, and an address is compared with the certificate's IP entry, which is why its
  // mismatch has a message of its own. The last case has the right name but an unknown issuer.
  const Cas cas[] = {
      {"localhost", "serveur", nullptr},
      {"LOCALHOST", "serveur", nullptr},
      {"127.0.0.1", "serveur", nullptr},
      {"autre.exemple.fr", "serveur", "certificate verify failed : hostname mismatch"},
      {"127.0.0.2", "serveur", "certificate verify failed : IP address mismatch"},
      {"localhost", "serveurinconnu", "certificate verify failed : unable to get local issuer certificate"},
  };
  for (const Cas& c : cas)
  {
    TRef<IContexteSecuriteTLS> client = Client(c.Nom), serveur = Serveur(c.Certificat);
    client->DemarrerNegociation();
    serveur->DemarrerNegociation();
    // The exception is the client's: it rejects the certificate as soon as the server's flight
    // reaches it, before the server hears of it.
    const std::string m = MessageLeve([&] { Pomper(client.get(), serveur.get()); });
    if (!c.Erreur)
    {
      EXPECT_EQ(m, "(aucune exception)") << c.Nom;
      EXPECT_EQ(client->GetEtat(), ECT_Etabli) << c.Nom;
      continue;
    }
    // The space after "0x" is part of the text and stands where an eighth digit would be. In
    // OpenSSL's packing, 0xA000086 is library 20 (20 << 23 = 0xA000000) with reason 0x86 = 134,
    // certificate verify failed.
    EXPECT_TRUE(m.starts_with("Impossible de sécuriser l'échange avec TLS (0x A000086 - ")) << c.Nom << " : " << m;
    EXPECT_NE(m.find(c.Erreur), std::string::npos) << c.Nom << " : " << m;
    EXPECT_EQ(client->GetEtat(), ECT_Abandonne) << c.Nom;
  }
}

TEST_F(ContexteSecuriteTLSTest, IdentificationServeurSansCertificatClient)
{
  TRef<IInfoIdentificationTLS> serveur =
      CreerIdentificationTLSServeur(Pki().Certificat("serveur").get(), false, OPTIONS_CONTEXTE_TLS_SERVEUR);
  EXPECT_FALSE(serveur->EstClient());
  EXPECT_EQ(serveur->GetProtocoles(), PROTOCOLES_TLS_SERVEUR);
  // A server identification refuses this call with an exception, whatever the stores hold, as it
  // handles no client certificate.
  EXPECT_EQ(MessageLeve([&] { serveur->ObtenirNouvelleIdentification(nullptr); }),
            "On ne gère pas encore côté serveur la présence d'un certificat client.");
  TRef<IInfoIdentificationTLS> client = CreerIdentificationTLSClient("localhost", true, nullptr, OPTIONS_CONTEXTE_TLS_CLIENT);
  EXPECT_TRUE(client->EstClient());
  EXPECT_EQ(client->GetProtocoles(), PROTOCOLES_TLS_CLIENT_ANCIENS);
}

// A bare OpenSSL server over memory buffers, TLS 1.2, asking for a client
// certificate of the client authority and able to renegotiate.
class TServeurBrut
{
public:
  TServeurBrut()
  {
    FCtx = SSL_CTX_new(TLS_server_method());
    // Renegotiation does not exist in TLS 1.3, so the version has to be capped for Renegocier to
    // work.
    SSL_CTX_set_max_proto_version(FCtx, TLS1_2_VERSION);
    SSL_CTX_use_certificate_file(FCtx, Pki().Chemin("serveur.pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(FCtx, Pki().Chemin("serveur.key").c_str(), SSL_FILETYPE_PEM);
    // SSL_VERIFY_PEER without the flag that makes a certificate compulsory lets a client go on
    // with none. The callback accepts whatever is presented, so the client's choice shows in
    // SujetClient and not as a failed handshake.
    SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
    // No resumption: a renegotiation then asks for the certificate again.
    SSL_CTX_set_session_id_context(FCtx, reinterpret_cast<const unsigned char*>("essai"), 5);
    SSL_CTX_set_session_cache_mode(FCtx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(FCtx, SSL_OP_NO_TICKET | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    // These names go into the certificate request, and the client chooses by them. The SSL_CTX
    // takes ownership of the list.
    SSL_CTX_set_client_CA_list(FCtx, SSL_load_client_CA_file(Pki().Chemin("caclient.pem").c_str()));
    FSsl = SSL_new(FCtx);
    SSL_set_accept_state(FSsl);
    // Read buffer first, write buffer second. The SSL object owns both from here on, so SSL_free
    // in the destructor releases them.
    SSL_set_bio(FSsl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  }
  ~TServeurBrut()
  {
    SSL_free(FSsl);
    SSL_CTX_free(FCtx);
  }
  void Recevoir(const TBytes& AOctets)
  {
    BIO_write(SSL_get_rbio(FSsl), AOctets.data(), static_cast<int>(AOctets.size()));
    // A handshake step that lacks data returns a failure, which is normal here: the next chunk
    // resumes it.
    if (!SSL_is_init_finished(FSsl)) SSL_do_handshake(FSsl);
    std::uint8_t t[4096];
    // The data itself is dropped. Reading makes OpenSSL process the records received, and the loop
    // ends when the buffer holds no more of them.
    while (SSL_read(FSsl, t, sizeof t) > 0)
    {
    }
    // OpenSSL's error queue is per thread, and the context under test runs in this same thread:
    // entries left here could be taken for its own.
    ERR_clear_error();
  }
  TBytes Sortie()
  {
    TBytes r(BIO_ctrl_pending(SSL_get_wbio(FSsl)));
    if (!r.empty()) BIO_read(SSL_get_wbio(FSsl), r.data(), static_cast<int>(r.size()));
    return r;
  }
  void Renegocier()
  {
    // This only marks the renegotiation as wanted; the SSL_do_handshake that follows writes the
    // request, which Sortie then hands over.
    SSL_renegotiate(FSsl);
    SSL_do_handshake(FSsl);
  }
  bool Etabli() const { return SSL_is_init_finished(FSsl); }
  std::string SujetClient() const
  {
    X509* x = SSL_get1_peer_certificate(FSsl);
    // The "get1" form returns a reference of our own, hence the X509_free below. Without a client
    // certificate the subject is an empty string.
    if (!x) return {};
    char t[256];
    X509_NAME_oneline(X509_get_subject_name(x), t, sizeof t);
    X509_free(x);
    return t;
  }

  void Pomper(IContexteSecuriteTLS* AClient)
  {
    // Exceptions can come only from the client side here. Reaching 20 rounds is not reported as a
    // failure, so callers check the states themselves.
    for (int tour = 0; tour < 20; ++tour)
    {
      const TBytes c = AClient->ExtraireDonneesAEnvoyer();
      const TBytes s = Sortie();
      if (c.empty() && s.empty()) return;
      if (!c.empty()) Recevoir(c);
      if (!s.empty()) AClient->TraiterDonneesRecues(s);
    }
  }

private:
  SSL_CTX* FCtx;
  SSL* FSsl;
};

TEST_F(ContexteSecuriteTLSTest, CertificatClientChoisiParLEmetteurDemande)
{
  // The certificate of the wrong authority is added first, so taking the first one in the store
  // would not pass this test.
  RemplirMagasinPersonnel({"clientautre", "client"});
  TServeurBrut serveur;
  TRef<IContexteSecuriteTLS> client = Client();
  client->DemarrerNegociation();
  serveur.Pomper(client.get());
  ASSERT_EQ(client->GetEtat(), ECT_Etabli);
  EXPECT_TRUE(serveur.Etabli());
  EXPECT_EQ(serveur.SujetClient(), "/CN=Poste client");
  auto* contexte = dynamic_cast<TContexteSecuriteTLS*>(client.get());
  ASSERT_TRUE(contexte->Identification()->GetCertificat());
  EXPECT_EQ(contexte->Identification()->GetOptionsContexte(), OPTIONS_CONTEXTE_TLS_CLIENT);
}

TEST_F(ContexteSecuriteTLSTest, DeuxiemeDemandeDeCertificatSansCertificat)
{
  RemplirMagasinPersonnel({"clientautre"});  // no certificate of the asked authority
  TServeurBrut serveur;
  TRef<IContexteSecuriteTLS> client = Client();
  client->DemarrerNegociation();
  serveur.Pomper(client.get());
  ASSERT_EQ(client->GetEtat(), ECT_Etabli);  // this server goes on without one
  EXPECT_EQ(serveur.SujetClient(), "");
  auto* contexte = dynamic_cast<TContexteSecuriteTLS*>(client.get());
  EXPECT_FALSE(contexte->Identification()->GetCertificat());
  // Going on without a certificate leaves a trace in the options. The test above shows them
  // unchanged when a certificate was found.
  EXPECT_EQ(contexte->Identification()->GetOptionsContexte(), OPTIONS_CONTEXTE_TLS_CLIENT | OPTION_TLS_IDENTIFICATION_FOURNIE);

  serveur.Renegocier();
  // The first request without a match was tolerated; the second one ends the exchange with an
  // exception that crosses Pomper.
  const std::string m = MessageLeve([&] { serveur.Pomper(client.get()); });
  // The authority named is the issuer of the server's certificate, not the client authority listed
  // in the request.
  EXPECT_EQ(m, "Impossible de trouver un certificat client pour poursuivre l'échange TLS - Autorité de certification : "
               "CN = Autorite de test TLS");
  EXPECT_EQ(client->GetEtat(), ECT_Abandonne);
}

// ---------------------------------------------------------------------------
// Against the openssl tool

// An openssl command run in the background, its output in a file; killed at the end.
class TProcessusOpenssl
{
public:
  TProcessusOpenssl(const std::string& AArguments, const std::string& AJournal) : FJournal(AJournal)
  {
    int tube[2];
    // O_CLOEXEC closes the child's copies of both ends at exec, leaving it only the standard input
    // made by dup2. If it kept the writing end, closing FEntree would never give it an end of
    // file.
    if (pipe2(tube, O_CLOEXEC) != 0) return;
    FPid = fork();
    if (FPid == 0)
    {
      dup2(tube[0], 0);
      const int f = open(AJournal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(f, 1);
      dup2(f, 2);
      // The shell splits the arguments, then "exec" replaces it with openssl, so FPid is the
      // openssl process itself and the signal sent at the end reaches it.
      execl("/bin/sh", "sh", "-c", ("exec openssl " + AArguments).c_str(), static_cast<char*>(nullptr));
      // Reached only when the exec fails. _exit ends the child without running the exit handlers
      // or flushing the buffers inherited from the test process.
      _exit(127);
    }
    close(tube[0]);
    FEntree = tube[1];
  }
  ~TProcessusOpenssl()
  {
    if (FEntree >= 0) close(FEntree);
    // AttendreFin sets FPid to -1 once the process has been reaped, so a number the system may
    // have reused is never signalled. Otherwise waitpid follows the signal and leaves no zombie.
    if (FPid > 0)
    {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  void Ecrire(const std::string& ATexte) { [[maybe_unused]] auto n = write(FEntree, ATexte.data(), ATexte.size()); }
  std::string Journal() const { return outils::LireTexte(FJournal); }
  // Waits (bounded) until the output holds ATexte.
  ::testing::AssertionResult Attendre(const std::string& ATexte, std::chrono::milliseconds ADelai = 5s) const
  {
    // Reads the whole output file again at each check, since the process is still writing to it.
    return essai::AttendreQue([&] { return Journal().find(ATexte) != std::string::npos; }, ADelai.count(), 20);
  }
  // Waits (bounded) for the end of the process.
  ::testing::AssertionResult AttendreFin(std::chrono::milliseconds ADelai = 5s)
  {
    return essai::AttendreQue([&] {
      // With WNOHANG, waitpid returns 0 while the process runs and its number once it has ended,
      // which also reaps it.
      if (waitpid(FPid, nullptr, WNOHANG) != FPid) return false;
      FPid = -1;
      return true;
    }, ADelai.count(), 20);
  }

private:
  std::string FJournal;
  pid_t FPid = -1;
  int FEntree = -1;
};

// Returns a blocking socket that the caller must close, or -1 when the connection fails.
int ConnecterLoopback(std::uint16_t APort)
{
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(APort);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
  {
    close(s);
    return -1;
  }
  return s;
}

// Runs a context over a socket until AFini says so, the peer closes or the time is
// up; the context's exceptions go to the caller.
bool PomperSocket(int ASocket, IContexteSecuriteTLS* AContexte, const std::function<bool()>& AFini,
                  std::chrono::milliseconds ADelai = 5s)
{
  // The deadline covers the whole exchange: each wait gets only the time left, so a peer sending
  // little by little cannot prolong it.
  const auto fin = Horloge::now() + ADelai;
  for (;;)
  {
    // Output leaves before AFini is asked, so the bytes that go with the awaited state, such as
    // the last handshake message or a close, are sent before returning true.
    const TBytes sortie = AContexte->ExtraireDonneesAEnvoyer();
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // kill the test. A partial send also counts as a failure.
    if (!sortie.empty() && send(ASocket, sortie.data(), sortie.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sortie.size()))
      return false;
    // Some callers pass a function that extracts the decrypted data as it checks, so this is more
    // than a test: it is what collects the data after each chunk.
    if (AFini()) return true;
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0) return false;
    pollfd p{ASocket, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(reste)) <= 0) return false;
    std::uint8_t t[8192];
    const ssize_t n = recv(ASocket, t, sizeof t, 0);
    // When the peer has closed, the outcome still depends on whether the goal was reached with
    // what came before.
    if (n <= 0) return AFini();
    AContexte->TraiterDonneesRecues(std::span<const std::uint8_t>(t, static_cast<std::size_t>(n)));
  }
}

struct TSession
{
  std::string Erreur;  // empty when the exchange went through
  std::string Info;
  bool Obsolete = false;
  std::string Recu;
};

// One connection of a client context to s_server started with AArguments (in -rev
// mode: it sends each line back reversed).
TSession SessionAvecSServer(const std::string& AArguments, bool AAnciennes, TRef<IContexteSecuriteTLS>* AContexte = nullptr)
{
  TSession r;
  const std::uint16_t port = outils::PortLibre();
  const std::string journal = Pki().Chemin("s_server_" + std::to_string(port) + ".log");
  TProcessusOpenssl serveur("s_server -accept 127.0.0.1:" + std::to_string(port) + " -naccept 1 -rev -cert " +
                                Pki().Chemin("serveur.pem") + " -key " + Pki().Chemin("serveur.key") + " " + AArguments,
                            journal);
  // s_server prints this once it is listening; connecting earlier could be refused.
  if (!serveur.Attendre("ACCEPT"))
  {
    r.Erreur = "s_server ne démarre pas : " + serveur.Journal();
    return r;
  }
  const int s = ConnecterLoopback(port);
  if (s < 0)
  {
    r.Erreur = "connexion impossible";
    return r;
  }
  TRef<IContexteSecuriteTLS> client =
      CreerContexteSecuriteTLS(CreerIdentificationTLSClient("localhost", AAnciennes, nullptr, OPTIONS_CONTEXTE_TLS_CLIENT).get());
  // Handed over before the handshake, so the caller can look at the context even when the exchange
  // fails.
  if (AContexte) *AContexte = client;
  try
  {
    client->DemarrerNegociation();
    if (!PomperSocket(s, client.get(), [&] { return client->GetEtat() == ECT_Etabli; }))
      r.Erreur = "négociation inachevée";
    else
    {
      client->GetInfoConnexion(r.Info, r.Obsolete);
      // The line feed matters: s_server reverses line by line, so "bonjour\n" comes back as
      // "ruojnob\n" and its final '\n' ends the wait below.
      client->Chiffrer(Octets("bonjour\n"));
      PomperSocket(s, client.get(),
                   [&]
                   {
                     const TBytes d = client->ExtraireDonneesDechiffrees();
                     r.Recu.append(d.begin(), d.end());
                     return r.Recu.find('\n') != std::string::npos;
                   });
      client->Fermer();
      // The result is ignored and the wait is short, so a peer that closes its socket without a
      // TLS close does not make the session a failure.
      PomperSocket(s, client.get(), [&] { return client->GetEtat() == ECT_Ferme; }, 2s);
    }
  }
  catch (const Exception& E)
  {
    r.Erreur = E.Message();
  }
  close(s);
  return r;
}

TEST_F(ContexteSecuriteTLSTest, VersionsFaceASServer)
{
  // OpenSSL 3 accepts TLS 1.1 only at security level 0, so the tool has to be lowered to it
  // explicitly.
  const std::string ancien = "-tls1_1 -cipher DEFAULT:@SECLEVEL=0";
  struct Cas
  {
    const char* Nom;
    std::string Arguments;
    bool Anciennes;
    const char* Info;  // the beginning of the text; nullptr: refused
    bool Obsolete;
  };
  // The same TLS 1.1 server is refused or accepted depending on the client's flag alone. The last
  // case shows that allowing old versions does not lower the version chosen when both sides can do
  // better.
  const Cas cas[] = {
      {"TLS 1.3", "-tls1_3", false, "TLS 1.3, TLS_AES_256_GCM_SHA384 (0x1302)", false},
      {"TLS 1.2", "-tls1_2", false, "TLS 1.2, TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384 (0xC02C)", false},
      {"TLS 1.1 non demandé", ancien, false, nullptr, false},
      {"TLS 1.1 demandé", ancien, true, "TLS 1.1, TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA (0xC00A)", true},
      {"TLS 1.3 avec anciennes versions", "", true, "TLS 1.3, ", false},
  };
  for (const Cas& c : cas)
  {
    const TSession s = SessionAvecSServer(c.Arguments, c.Anciennes);
    if (!c.Info)
    {
      EXPECT_TRUE(s.Erreur.starts_with("Impossible de sécuriser l'échange avec TLS (0x")) << c.Nom << " : " << s.Erreur;
      continue;
    }
    EXPECT_EQ(s.Erreur, "") << c.Nom;
    EXPECT_TRUE(s.Info.starts_with(c.Info)) << c.Nom << " : " << s.Info;
    EXPECT_EQ(s.Obsolete, c.Obsolete) << c.Nom;
    EXPECT_EQ(s.Recu, "ruojnob\n") << c.Nom;
  }
}

TEST_F(ContexteSecuriteTLSTest, CertificatClientDemandeParSServer)
{
  struct Cas
  {
    const char* Nom;
    const char* Version;
    bool AvecCertificat;
    const char* Erreur;  // nullptr: accepted
  };
  // Under TLS 1.3 the client is established before the server judges its certificate, so the
  // refusal arrives as an alert while the reply is awaited. Under TLS 1.2 it interrupts the
  // handshake. SessionAvecSServer puts both in Erreur, but the alerts have different names.
  const Cas cas[] = {
      {"TLS 1.3 avec", "-tls1_3", true, nullptr},
      {"TLS 1.3 sans", "-tls1_3", false, "certificate required"},
      {"TLS 1.2 avec", "-tls1_2", true, nullptr},
      {"TLS 1.2 sans", "-tls1_2", false, "handshake failure"},
  };
  for (const Cas& c : cas)
  {
    outils::DossierTemporaire config;
    // Replaces the folder set by SetUp with one per case, so a certificate added for an earlier
    // case cannot be found in a later one.
    DefinirDossierJeuxClesPfx(config / "config");
    TRef<IMagasinCertificats> my = OuvrirMagasinCertificatsSysteme(config / "config", "MY", false);
    // Present in each case, so "sans" means no certificate from the requested authority rather
    // than an empty store.
    my->Ajouter(Pki().Certificat("clientautre").get(), {});
    if (c.AvecCertificat) my->Ajouter(Pki().Certificat("client").get(), {});

    TRef<IContexteSecuriteTLS> client;
    const TSession s =
        SessionAvecSServer(std::string(c.Version) + " -Verify 1 -CAfile " + Pki().Chemin("caclient.pem"), false, &client);
    if (c.Erreur)
    {
      EXPECT_TRUE(s.Erreur.starts_with("Impossible de sécuriser l'échange avec TLS (0x")) << c.Nom << " : " << s.Erreur;
      EXPECT_NE(s.Erreur.find(c.Erreur), std::string::npos) << c.Nom << " : " << s.Erreur;
      continue;
    }
    EXPECT_EQ(s.Erreur, "") << c.Nom;
    EXPECT_EQ(s.Recu, "ruojnob\n") << c.Nom;
    auto* contexte = dynamic_cast<TContexteSecuriteTLS*>(client.get());
    // The cast is tested first, so a null pointer is reported as a failure and not dereferenced.
    ASSERT_TRUE(contexte && contexte->Identification()->GetCertificat()) << c.Nom;
    EXPECT_EQ(contexte->Identification()->GetCertificat()->NomSujet(CERT_NOM_SIMPLE), "Poste client") << c.Nom;
  }
}

// Our server context behind a loopback socket, for s_client: it answers every chunk
// with "écho : " and the chunk, then closes.
TEST_F(ContexteSecuriteTLSTest, ServeurFaceASClient)
{
  const std::string ancien = " -tls1_1 -cipher DEFAULT:@SECLEVEL=0";
  struct Cas
  {
    const char* Nom;
    std::string Arguments;
    bool Anciennes;
    const char* Info;  // nullptr: refused
  };
  const Cas cas[] = {
      {"par défaut", "", false, "TLS 1.3, "},
      {"TLS 1.1 demandé", ancien, true, "TLS 1.1, "},
      {"TLS 1.1 non demandé", ancien, false, nullptr},
  };
  for (const Cas& c : cas)
  {
    const int ecoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    // The port was left at zero, so the system picks a free one, which getsockname reads back for
    // the client's command line.
    ASSERT_EQ(bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening starts before s_client does, so its connection waits in the queue even if it comes
    // before accept4.
    ASSERT_EQ(listen(ecoute, 1), 0);
    getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l);
    const std::string port = std::to_string(ntohs(a.sin_port));

    // With -verify_return_error, s_client gives up if it cannot verify our certificate, so the
    // accepted cases also prove the chain. -quiet keeps session details out of the log, which then
    // holds mostly the data received.
    TProcessusOpenssl client("s_client -connect 127.0.0.1:" + port + " -servername localhost -verify_return_error -quiet -CAfile " +
                                 Pki().Chemin("ca.pem") + c.Arguments,
                             Pki().Chemin("s_client_" + port + ".log"));
    pollfd p{ecoute, POLLIN, 0};
    // A bounded wait, without which accept4 would block forever if s_client failed to start.
    ASSERT_EQ(poll(&p, 1, 5000), 1) << c.Nom;
    const int s = accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
    close(ecoute);
    TRef<IContexteSecuriteTLS> serveur = Serveur("serveur", c.Anciennes);
    std::string erreur, info;
    bool obsolete = false;
    try
    {
      serveur->DemarrerNegociation();
      ASSERT_TRUE(PomperSocket(s, serveur.get(), [&] { return serveur->GetEtat() == ECT_Etabli; })) << c.Nom;
      serveur->GetInfoConnexion(info, obsolete);
      client.Ecrire("bonjour\n");
      std::string recu;
      // Pieces are gathered until a line feed, then answered once, so the check on recu does not
      // depend on how the line was cut.
      PomperSocket(s, serveur.get(),
                   [&]
                   {
                     const TBytes d = serveur->ExtraireDonneesDechiffrees();
                     recu.append(d.begin(), d.end());
                     return recu.find('\n') != std::string::npos;
                   });
      EXPECT_EQ(recu, "bonjour\n") << c.Nom;
      serveur->Chiffrer(Octets("écho : " + recu));
      // Called before anything is sent, so the reply and the close leave together on the first
      // turn of PomperSocket.
      serveur->Fermer();
      PomperSocket(s, serveur.get(), [&] { return serveur->GetEtat() == ECT_Ferme; }, 2s);
    }
    catch (const Exception& E)
    {
      erreur = E.Message();
    }
    close(s);
    // Comes after the socket is closed, which lets s_client finish, and before its log is read, so
    // that its output is complete.
    client.AttendreFin(3s);
    if (!c.Info)
    {
      EXPECT_TRUE(erreur.starts_with("Impossible de sécuriser l'échange avec TLS (0x")) << c.Nom << " : " << erreur;
      continue;
    }
    EXPECT_EQ(erreur, "") << c.Nom;
    EXPECT_TRUE(info.starts_with(c.Info)) << c.Nom << " : " << info;
    EXPECT_NE(client.Journal().find("écho : bonjour"), std::string::npos) << c.Nom << " : " << client.Journal();
  }
}

}  // namespace
}  // namespace contexte_securite_tls_test
