// The console's own SMTP client: one object runs one connection (greeting, EHLO,
// STARTTLS or implicit TLS, AUTH, any number of mails, QUIT, TLS shutdown) as one TCP
// connection on the reactor of a loop that the calling thread runs inside EnvoyerTout.
// The exchange is a chain of small tasks; everything is reported through the callback.
//
// Encryption is never given up silently: outside discovery, a server that does not
// offer STARTTLS when encryption is on gets QUIT before any AUTH or MAIL, with an
// error. After STARTTLS only what the server says inside TLS counts: the capabilities
// are those of the second EHLO, and bytes that follow the "220" in clear cut the
// connection. No AUTH is sent to a server that announces none. Traces never hold the
// AUTH payloads (passwords, tokens).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Encodage.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/mail/Type_CourrierSmtp.h"
#include "framework/transport/ContexteSecuriteTLS.h"

KV_RESOURCESTRING(ClientSmtp_RS_InterruptionDemandee_S, "L'envoi de courriers électroniques a été interrompu (%s)")
KV_RESOURCESTRING(ClientSmtp_RS_AucuneMethodeAuth, "Le serveur SMTP ne supporte pas la méthode d'authentification choisie.")
KV_RESOURCESTRING(ClientSmtp_RS_AdresseMalFormee_S, "Adresse e-mail incorrecte \"%s\"")
KV_RESOURCESTRING(ClientSmtp_RS_EchecEchangeSmtp, "Échec de l'échange avec le serveur de messagerie. Message du serveur :")
KV_RESOURCESTRING(ClientSmtp_RS_TimeOut, "Délai d'attente dépassé, le serveur SMTP n'a pas répondu.")
KV_RESOURCESTRING(ClientSmtp_RS_LigneTropLongue_D,
                  "Réponse du serveur SMTP refusée : plus de %d octets sans fin de ligne.")
KV_RESOURCESTRING(ClientSmtp_RS_DonneesAvantTLS,
                  "Le serveur SMTP a envoyé des données en clair après avoir accepté STARTTLS, avant le chiffrement : "
                  "la connexion a été coupée (signe d'une interception) et rien n'a été envoyé.")
KV_RESOURCESTRING(ClientSmtp_RS_StartTlsNonPropose,
                  "Le serveur SMTP ne propose pas STARTTLS : la connexion n'a pas pu être chiffrée et rien n'a été envoyé "
                  "en clair. Choisissez le TLS implicite, ou désactivez le chiffrement si ce serveur ne peut pas chiffrer.")
KV_RESOURCESTRING(ClientSmtp_RS_ErreurConnexion_DS, "Erreur de connexion (0x%0:.8x) : %1:s")
KV_RESOURCESTRING(ClientSmtp_RS_ErreurLecture_DS, "Erreur de lecture (ReadFile, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(ClientSmtp_RS_ErreurEcriture_DS, "Erreur d'écriture (WriteFile, 0x%0:.8x) : %1:s")

// The SASL mechanisms, in order of preference.
enum TypeMethodeAuthSmtp : std::uint8_t
{
  masPlain,
  masLogin,
  masOauthBearer,
  masXOAuth2
};
// A set of them: bit n = value n.
using TypeMethodesAuthSmtp = std::uint8_t;
inline constexpr TypeMethodesAuthSmtp MethodeAuth(TypeMethodeAuthSmtp AMethode) { return TypeMethodesAuthSmtp(1u << AMethode); }
inline constexpr TypeMethodesAuthSmtp METHODES_AUTH_IDENTIFIANT_MOT_DE_PASSE = 3;
inline constexpr TypeMethodesAuthSmtp METHODES_AUTH_OAUTH = 12;
inline constexpr TypeMethodesAuthSmtp METHODES_AUTH_TOUTES = 15;
// The longest reply line taken, far above the 512 bytes the protocol allows.
inline constexpr std::size_t LONGUEUR_MAX_LIGNE_REPONSE_SMTP = 65536;

class ICallBackClientSmtp : public virtual IInterface
{
public:
  KV_INTERFACE("{44D1ECA4-0F04-4800-ABA2-EBD750ABFF80}")
  // The next mails to send; empty when there are none left.
  virtual void DemanderApprovisionement(TypeCourriersSmtp& ACourriers) = 0;
  virtual void TraiterTrace(const std::string& ATrace) = 0;
  // An error of the whole connection.
  virtual void TraiterErreur(const std::string& AErreur) = 0;
  // AErreur is empty when the mail was abandoned with the connection.
  virtual void TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier) = 0;
  virtual void TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier) = 0;
};

class TClientSmtp;
class TConnexionTcp;

class TTacheClientSmtp : public TObject
{
  KV_CLASSE(TTacheClientSmtp, TObject)
  explicit TTacheClientSmtp(TClientSmtp* AClientSmtp) : FClientSmtp(AClientSmtp) {}
  // May do work (build sub-tasks, take the next mail) and may raise.
  virtual bool GetTerminee() = 0;
  // One reply line, CRLF included; raises on an error reply.
  virtual void TraiterMessage(const std::string& AMessage) = 0;
  // The text to send now; taking it marks it sent.
  virtual std::string GetMessageAEnvoyer() = 0;
  // ADeconnexion: nothing can be sent any more.
  virtual void Annuler(bool ADeconnexion) = 0;

protected:
  TClientSmtp* FClientSmtp;
};

class TListeTachesClientSmtp
{
public:
  TListeTachesClientSmtp(TClientSmtp* AClientSmtp, bool APipeLining) : FClientSmtp(AClientSmtp), FPipeLining(APipeLining) {}
  void Ajouter(TTacheClientSmtp* ATache) { FTaches.emplace_back(ATache); }
  bool GetTerminees();
  void TraiterMessage(const std::string& AMessage);
  std::string GetMessageAEnvoyer();
  void Annuler(bool ADeconnexion);

private:
  void EnleverTerminees();
  TClientSmtp* FClientSmtp;
  bool FPipeLining;
  std::vector<std::unique_ptr<TTacheClientSmtp>> FTaches;
};

class TTacheSimpleClientSmtp : public TTacheClientSmtp
{
  KV_CLASSE(TTacheSimpleClientSmtp, TTacheClientSmtp)
  TTacheSimpleClientSmtp(TClientSmtp* AClientSmtp, std::string ACommande, std::string ACodeAttendu)
      : TTacheClientSmtp(AClientSmtp), FCommande(std::move(ACommande)), FCodeAttendu(std::move(ACodeAttendu))
  {
  }
  bool GetTerminee() override { return FTerminee; }
  void TraiterMessage(const std::string& AMessage) override;
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool ADeconnexion) override;

protected:
  std::string FCommande;
  std::string FCodeAttendu;
  std::string FDebutMessage;
  bool FEnvoyee = false;
  bool FAnnulee = false;
  bool FTerminee = false;
};

class TTacheStartTls : public TTacheSimpleClientSmtp
{
  KV_CLASSE(TTacheStartTls, TTacheSimpleClientSmtp)
  explicit TTacheStartTls(TClientSmtp* AClientSmtp) : TTacheSimpleClientSmtp(AClientSmtp, "STARTTLS\r\n", "220 ") {}
  bool GetTerminee() override;
  std::string GetMessageAEnvoyer() override;
  void TraiterMessage(const std::string& AMessage) override;
};

class TTacheQuit : public TTacheSimpleClientSmtp
{
  KV_CLASSE(TTacheQuit, TTacheSimpleClientSmtp)
  explicit TTacheQuit(TClientSmtp* AClientSmtp) : TTacheSimpleClientSmtp(AClientSmtp, "QUIT\r\n", "221 ") {}
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool ADeconnexion) override;
};

class TTacheDebutTLS : public TTacheClientSmtp
{
  KV_CLASSE(TTacheDebutTLS, TTacheClientSmtp)
  TTacheDebutTLS(TClientSmtp* AClientSmtp, bool AApresStartTls) : TTacheClientSmtp(AClientSmtp), FApresStartTls(AApresStartTls) {}
  bool GetTerminee() override;
  void TraiterMessage(const std::string&) override {}
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool) override { FTerminee = true; }

private:
  bool FApresStartTls;
  bool FTerminee = false;
};

class TTacheAnnonceServeur : public TTacheClientSmtp
{
  KV_CLASSE(TTacheAnnonceServeur, TTacheClientSmtp)
  using TTacheClientSmtp::TTacheClientSmtp;
  bool GetTerminee() override { return FTerminee; }
  void TraiterMessage(const std::string& AMessage) override;
  std::string GetMessageAEnvoyer() override { return {}; }
  void Annuler(bool) override { FTerminee = true; }

private:
  bool FTerminee = false;
};

class TTacheEhlo : public TTacheClientSmtp
{
  KV_CLASSE(TTacheEhlo, TTacheClientSmtp)
  TTacheEhlo(TClientSmtp* AClientSmtp, std::string ANomMachine, bool AApresStartTls)
      : TTacheClientSmtp(AClientSmtp), FNomMachine(std::move(ANomMachine)), FApresStartTls(AApresStartTls)
  {
  }
  bool GetTerminee() override;
  void TraiterMessage(const std::string& AMessage) override;
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool) override { FTerminee = true; }

private:
  std::string FNomMachine;
  bool FApresStartTls;
  bool FMessageEnvoye = false;
  bool FTerminee = false;
};

class TTacheAuth : public TTacheClientSmtp
{
  KV_CLASSE(TTacheAuth, TTacheClientSmtp)
  using TTacheClientSmtp::TTacheClientSmtp;
  bool GetTerminee() override;
  void TraiterMessage(const std::string& AMessage) override;
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool ADeconnexion) override;

private:
  void ConstruireSousTaches();
  std::unique_ptr<TListeTachesClientSmtp> FSousTaches;
  bool FAnnulee = false;
  bool FErreurConstruction = false;
};

class TTacheMailFromRcptTo : public TTacheClientSmtp
{
  KV_CLASSE(TTacheMailFromRcptTo, TTacheClientSmtp)
  // Raises when the mail has no recipient or an address cannot be formed.
  TTacheMailFromRcptTo(TClientSmtp* AClientSmtp, const TypeCourrierSmtp& ACourrier);
  bool GetTerminee() override { return FSousTaches.GetTerminees(); }
  void TraiterMessage(const std::string& AMessage) override { FSousTaches.TraiterMessage(AMessage); }
  std::string GetMessageAEnvoyer() override { return FSousTaches.GetMessageAEnvoyer(); }
  void Annuler(bool ADeconnexion) override { FSousTaches.Annuler(ADeconnexion); }

private:
  TListeTachesClientSmtp FSousTaches;
};

class TTacheEnvoiCourriers : public TTacheClientSmtp
{
  KV_CLASSE(TTacheEnvoiCourriers, TTacheClientSmtp)
  using TTacheClientSmtp::TTacheClientSmtp;
  bool GetTerminee() override;
  void TraiterMessage(const std::string& AMessage) override;
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool ADeconnexion) override;

  // The data made transparent: leading dots doubled, then "." CRLF.
  static std::string DonneesTransparentes(const std::string& ADonnees);

private:
  std::unique_ptr<TListeTachesClientSmtp> FSousTaches;
  TypeCourrierSmtp FCourrier;
  // FCourrier is taken and not yet reported.
  bool FCourrierEnCours = false;
  bool FErreurConstruction = false;
  bool FAnnulee = false;
  bool FEchec = false;
};

class TTacheFinTLS : public TTacheClientSmtp
{
  KV_CLASSE(TTacheFinTLS, TTacheClientSmtp)
  using TTacheClientSmtp::TTacheClientSmtp;
  bool GetTerminee() override;
  void TraiterMessage(const std::string&) override {}
  std::string GetMessageAEnvoyer() override;
  void Annuler(bool ADeconnexion) override
  {
    if (ADeconnexion) FTerminee = true;
  }

private:
  bool FTerminee = false;
};

class TObservateurConnexionSmtp;

class TClientSmtp : public TObject
{
  KV_CLASSE(TClientSmtp, TObject)
  // Outside discovery, raises when the settings are incomplete; raises when the server's
  // name cannot be resolved.
  TClientSmtp(const TypeConfigSmtp& AConfigSmtp, ICallBackClientSmtp* ACallBack, bool AModeDecouverte);
  ~TClientSmtp() override;

  // Runs the whole connection on the calling thread.
  void EnvoyerTout();
  // From any thread: the connection ends politely at its next send step.
  void DemanderInterruption(const std::string& ARaison);

  // After EnvoyerTout in discovery mode: what was learned.
  const TypeConfigSmtp& ConfigSmtp() const { return FConfigSmtp; }

  // The trace form of a text: CR as "<cr>", LF as "<lf>" and a line break.
  static std::string FormeTrace(const std::string& ATexte);
  // The address as MAIL FROM / RCPT TO take it: as it is when ASCII or when the server
  // takes UTF-8 (SMTPUTF8, then given on MAIL FROM), else in its IDNA form.
  static std::string FormeAdresse(const std::string& AAdresse, bool ASmtpUtf8);
  // Punycode (RFC 3492) of a UTF-8 label, without the "xn--" prefix.
  static std::string Punycode(const std::string& ALabel);
  // Whether a reply line continues ("250-"), and where its text starts.
  static bool EstLigneContinuation(const std::string& ALigne, std::size_t& APosition);

private:
  friend class TTacheClientSmtp;
  friend class TTacheSimpleClientSmtp;
  friend class TTacheStartTls;
  friend class TTacheQuit;
  friend class TTacheDebutTLS;
  friend class TTacheAnnonceServeur;
  friend class TTacheEhlo;
  friend class TTacheAuth;
  friend class TTacheMailFromRcptTo;
  friend class TTacheEnvoiCourriers;
  friend class TTacheFinTLS;
  friend class TListeTachesClientSmtp;
  friend class TObservateurConnexionSmtp;

  void Tracer(const std::string& ATexte);
  void EnvoyerTexte(const std::string& ATexte);
  void RecevoirDonnees(const std::vector<std::uint8_t>& AOctets);
  bool ExtraireLigne(std::string& ALigne);
  void EtapeEnvoi();
  void SignalerErreur(const std::string& AMessage, bool AFatale);
  void VerifierTimeOut();
  void DemarrerTLS();
  void LireCapacite(const std::string& ATexte);
  // Before each EHLO: what an earlier one announced no longer holds (STARTTLS itself
  // stays known: it drives the switch to TLS).
  void OublierCapacites();
  // Outside discovery, encryption on and STARTTLS not offered: raises.
  void VerifierChiffrementPossible();
  bool ProchainCourrier(TypeCourrierSmtp& ACourrier);
  // Masks ASecret (an AUTH payload) in every trace from now on.
  void AjouterSecret(const std::string& ASecret);
  bool TLSActif() const { return FContexteSecurite.get() != nullptr; }
  // Once a second on the loop: an interruption asked from another thread, the time-outs.
  void Battre();
  // Closes the connection (its close is reported like the peer's).
  void Couper();

  TypeConfigSmtp FConfigSmtp;
  TRef<ICallBackClientSmtp> FCallBack;
  // The server's address, resolved at construction.
  std::string FAdresseServeur;
  std::uint16_t FPortServeur = 0;
  std::shared_ptr<TConnexionTcp> FConnexion;
  bool FConnecte = false;
  bool FTermine = false;
  // Bytes still queued for the server at the last beat: a send that moves is no silence.
  std::int64_t FResteAEnvoyer = 0;
  TRef<IContexteSecuriteTLS> FContexteSecurite;
  TypeCourriersSmtp FCourriers;
  std::size_t FIndiceProchainCourrier = 0;
  std::int64_t FDebutAttenteReponse = 0;
  bool FDernierEchangeTLSComplet = false;
  bool FESmtp = false;
  bool FSupportePipeLining = false;
  bool FSupporteStartTLS = false;
  bool FSupporteSmtpUtf8 = false;
  bool FApresQuit = false;
  bool FFermetureCanalDemandee = false;
  bool FModeDecouverte;
  TypeMethodesAuthSmtp FMethodesAuthAcceptees = 0;
  TypeMethodesAuthSmtp FMethodesAuthSupportees = 0;
  const TEncoding* FEncodage;
  std::atomic<std::int32_t> FInterruptionDemandee{0};
  std::string FMessageInterruption;
  std::vector<std::uint8_t> FDonneesRecues;
  std::vector<std::uint8_t> FDonneesAEnvoyer;
  // A reply whose continuation lines came but not its last line.
  bool FReponseIncomplete = false;
  std::vector<std::string> FSecrets;
  std::unique_ptr<TObservateurConnexionSmtp> FObservateur;
};
