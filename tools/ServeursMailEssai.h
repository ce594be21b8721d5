// Mail servers for the SMTP client's tests, on loopback: a Postfix with Dovecot SASL
// configured and started in a temporary folder, smtp-sink, and a listener that says
// nothing (or half a reply). They need root (Postfix and Dovecot drop privileges
// themselves) and the Debian packages of scripts/install-deps; RaisonIndisponible says
// why they cannot run. Every process started here is stopped by its owner's destructor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A mail Postfix handed to its delivery: the envelope and the bytes as delivered.
struct TCourrierLivreEssai
{
  std::string Expediteur;
  std::vector<std::string> Destinataires;
  std::string Contenu;
};

// Empty when the servers can run here; otherwise the reason (for a skipped test).
std::string RaisonServeursMailIndisponibles();

// A free TCP port, kept from the other test programs (tools/PortLibre.h).
std::uint16_t PortLibreEssai();

// Postfix on loopback ports (STARTTLS offered, implicit TLS, no STARTTLS, and STARTTLS and
// implicit TLS again announcing only LOGIN and XOAUTH2), all with AUTH through Dovecot,
// which knows a password user, a user whose password is the token (its OAUTHBEARER and
// XOAUTH2 check the bearer token against it) and a user whose password is stored in
// Windows-1252 bytes. Relaying needs
// an authenticated session; "refus@exemple.test" is refused (5xx) at RCPT. Accepted mail
// is written to files by a pipe transport.
class TServeurPostfixEssai
{
public:
  static constexpr const char* Utilisateur = "alice@exemple.test";
  static constexpr const char* MotDePasse = "Mot-de-passe-7q";
  static constexpr const char* UtilisateurJeton = "jeton@exemple.test";
  static constexpr const char* Jeton = "ya29.Jeton-essai-4f7c";
  static constexpr const char* DestinataireRefuse = "refus@exemple.test";
  static constexpr const char* UtilisateurAnsi = "ansi@exemple.test";
  // Stored as its Windows-1252 bytes.
  static constexpr const char* MotDePasseAnsi = "Clé-été-9";

  // Raises std::runtime_error (with the servers' logs) when a server does not start.
  TServeurPostfixEssai();
  ~TServeurPostfixEssai();
  TServeurPostfixEssai(const TServeurPostfixEssai&) = delete;
  TServeurPostfixEssai& operator=(const TServeurPostfixEssai&) = delete;

  std::uint16_t PortStartTls() const { return FPorts[0]; }
  std::uint16_t PortTlsImplicite() const { return FPorts[1]; }
  std::uint16_t PortSansStartTls() const { return FPorts[2]; }
  // Only LOGIN and XOAUTH2 announced.
  std::uint16_t PortStartTlsLoginXOAuth2() const { return FPorts[3]; }
  std::uint16_t PortTlsImpliciteLoginXOAuth2() const { return FPorts[4]; }
  // The CA that signed the server's certificate (for "localhost" and 127.0.0.1).
  std::string FichierCA() const { return FDossier + "/ca.pem"; }
  std::string Dossier() const { return FDossier; }

  // Postfix's log, then Dovecot's.
  std::string Journal() const;
  std::string JournalPostfix() const;
  // The mails delivered so far, oldest first.
  std::vector<TCourrierLivreEssai> Courriers() const;
  // Waits (bounded) until at least ANombre mails are delivered.
  std::vector<TCourrierLivreEssai> AttendreCourriers(std::size_t ANombre, int ADelaiMs = 5000) const;

private:
  void Arreter();
  std::string FDossier;
  std::uint16_t FPorts[5] = {0, 0, 0, 0, 0};
  bool FPostfixDemarre = false;
  bool FDovecotDemarre = false;
};

// A process started here on a loopback port, killed (by its id) at destruction.
class TProcessusEcouteEssai
{
public:
  TProcessusEcouteEssai(const TProcessusEcouteEssai&) = delete;
  TProcessusEcouteEssai& operator=(const TProcessusEcouteEssai&) = delete;
  virtual ~TProcessusEcouteEssai();
  std::uint16_t Port() const { return FPort; }
  // For a test that stops the peer (kill -STOP) and resumes it.
  pid_t Pid() const { return FPid; }

protected:
  TProcessusEcouteEssai() = default;
  // Starts AArgs and waits (bounded) until the port accepts connections.
  void Demarrer(const std::vector<std::string>& AArgs);
  std::uint16_t FPort = 0;
  pid_t FPid = -1;
};

// smtp-sink: AOptions among "-e" (no EHLO), "-p" (no PIPELINING), "-f" with a command
// list refused with 5xx ({"-f", "rcpt"}); mails dumped into a folder of its own.
class TSmtpSinkEssai : public TProcessusEcouteEssai
{
public:
  explicit TSmtpSinkEssai(const std::vector<std::string>& AOptions = {});
  ~TSmtpSinkEssai() override;
  // The dumped transactions (smtp-sink's X- headers, then the data as received).
  std::vector<std::string> Transactions() const;
  std::vector<std::string> AttendreTransactions(std::size_t ANombre, int ADelaiMs = 3000) const;

private:
  std::string FDossier;
};

// A listener that accepts and then sends only ADebut (nothing when empty), and keeps the
// connection open: a silent server, or one that stops in the middle of a reply.
class TEcouteMuetteEssai : public TProcessusEcouteEssai
{
public:
  explicit TEcouteMuetteEssai(const std::string& ADebut = "");
};
