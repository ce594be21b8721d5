/*
 * Runs one SMTP session over TCP: it greets the server, sets up TLS when configured, logs in,
 * sends the mails and quits. The session is an ordered list of tasks. Each one gives the text to
 * send, receives the reply lines until it is finished, and is then dropped from the head of the
 * list. The connection's callbacks drive it: bytes received become lines for the head task, then
 * EtapeEnvoi asks what to send next. Flags shared on the client (capabilities, TLS state, QUIT
 * sent, cut requested) steer tasks and time-outs. The constructor prepares the list, and
 * EnvoyerTout runs the event loop until the connection closes.
 */
#include "framework/mail/ClientSmtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/transport/ConnexionTcp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TTacheClientSmtp)
KV_CLASSE_IMPL(TTacheSimpleClientSmtp)
KV_CLASSE_IMPL(TTacheStartTls)
KV_CLASSE_IMPL(TTacheQuit)
KV_CLASSE_IMPL(TTacheDebutTLS)
KV_CLASSE_IMPL(TTacheAnnonceServeur)
KV_CLASSE_IMPL(TTacheEhlo)
KV_CLASSE_IMPL(TTacheAuth)
KV_CLASSE_IMPL(TTacheMailFromRcptTo)
KV_CLASSE_IMPL(TTacheEnvoiCourriers)
KV_CLASSE_IMPL(TTacheFinTLS)
KV_CLASSE_IMPL(TClientSmtp)

namespace
{
// Replaces the configured time-out once QUIT has left, so a server that never answers it cannot
// hold the caller for long.
constexpr std::int64_t TimeOutApresQuit = 1000;
// Time-outs are checked on this beat, so a silent server is noticed at the next beat and not at
// the exact instant the limit passes.
constexpr std::int64_t IntervalleBattementMs = 1000;
const char* const MasqueSecret = "********";

// A line break inside the encoded text would end the SMTP command there, and the server would read
// the rest as another command.
std::string Base64SansCoupure(std::span<const std::uint8_t> AOctets)
{
  std::string r = EncoderBase64(AOctets);
  std::erase(r, '\r');
  std::erase(r, '\n');
  return r;
}

std::string Base64Utf8(const std::string& ATexte)
{
  return Base64SansCoupure({reinterpret_cast<const std::uint8_t*>(ATexte.data()), ATexte.size()});
}

// AUTH LOGIN sends its two values in Windows-1252, while the other mechanisms use UTF-8: "é" is
// the single byte E9 here and C3 A9 in Base64Utf8.
std::string Base64Ansi(const std::string& ATexte)
{
  const TBytes o = TEncoding::Windows1252()->GetBytes(ATexte);
  return Base64SansCoupure(o);
}

bool EstAscii(const std::string& ATexte)
{
  return std::all_of(ATexte.begin(), ATexte.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// A fault after which nothing more may be said on the connection: it is cut at once.
class ECoupureSmtp : public Exception
{
public:
  using Exception::Exception;
};

// ADebut holds the reply lines already received, so the error shows the whole of a multi-line
// refusal and not just its last line.
[[noreturn]] void LeverEchecEchange(const std::string& ADebut, const std::string& ALigne)
{
  throw Exception(LoadResString(ClientSmtp_RS_EchecEchangeSmtp) + "\r\n" + ADebut + ALigne);
}

bool Commence(const std::string& ATexte, std::string_view APrefixe)
{
  return ATexte.compare(0, APrefixe.size(), APrefixe) == 0;
}

// UTF-8 to code points (the text comes from our own strings: valid UTF-8).
std::u32string EnCodets(const std::string& ATexte)
{
  std::u32string r;
  for (std::size_t i = 0; i < ATexte.size();)
  {
    const auto c = static_cast<unsigned char>(ATexte[i]);
    // The lead byte gives the number of bytes that follow. For "é" (C3 A9), C3 is below E0, so n
    // is 1 and v is 3; the next byte makes it (3 << 6) | 29 hex = E9.
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t v = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (; n > 0 && i < ATexte.size(); --n, ++i) v = (v << 6) | (static_cast<unsigned char>(ATexte[i]) & 0x3F);
    r.push_back(v);
  }
  return r;
}
}  // namespace

// What the client's connection reports, and the chain of tasks it drives.
class TObservateurConnexionSmtp : public IObservateurConnexionTcp
{
public:
  // The observer owns the task list and the client owns the observer; the pointer back to the
  // client is a plain one, as are those held by the tasks.
  TObservateurConnexionSmtp(TClientSmtp* AClientSmtp, std::unique_ptr<TListeTachesClientSmtp> AListeTaches)
      : FClientSmtp(AClientSmtp), FListeTaches(std::move(AListeTaches))
  {
  }

  void ConnexionEtablie(TConnexionTcp& AConnexion) override
  {
    // Set before EtapeEnvoi, which hands nothing to the connection while it is false. With
    // implicit TLS, that first step starts the negotiation.
    FClientSmtp->FConnecte = true;
    AConnexion.DemarrerLecture();
    EtapeEnvoi();
  }
  bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) override;
  void ConnexionFermee(TConnexionTcp&) override
  {
    // Zero stops the timing and FTermine ends the loop of EnvoyerTout. The cancellation then
    // reports the mails not yet sent as failed.
    FClientSmtp->FDebutAttenteReponse = 0;
    FClientSmtp->FConnecte = false;
    FClientSmtp->FTermine = true;
    AnnulerTaches(true);
  }
  void ConnexionErreur(TConnexionTcp&, TErrorEvent AEvenement, std::int32_t& ACode) override
  {
    const TResourceString& modele = AEvenement == eeReceive ? ClientSmtp_RS_ErreurLecture_DS
                                    : AEvenement == eeSend  ? ClientSmtp_RS_ErreurEcriture_DS
                                                            : ClientSmtp_RS_ErreurConnexion_DS;
    const std::string erreur = FormaterErreurSysteme(modele, static_cast<std::uint32_t>(ACode), "");
    // Once the client has cut the connection, what is said of it is a consequence, not a
    // second error.
    if (FClientSmtp->FFermetureCanalDemandee)
      FClientSmtp->Tracer("Exception ignorée : " + erreur);
    else
      FClientSmtp->SignalerErreur(erreur, true);
    AnnulerTaches(true);
  }

  void EtapeEnvoi();
  void AnnulerTaches(bool ADeconnexion) { FListeTaches->Annuler(ADeconnexion); }

private:
  TClientSmtp* FClientSmtp;
  std::unique_ptr<TListeTachesClientSmtp> FListeTaches;
  // The interruption request stays set on the client; this makes EtapeEnvoi report it and cancel
  // the tasks once only.
  bool FInterrompu = false;
};

void TClientSmtp::Battre()
{
  // An interruption also reaches a server that says nothing: QUIT goes at once, and the
  // time-out after QUIT bounds the rest.
  if (FInterruptionDemandee.load(std::memory_order_acquire) != 0 && !FFermetureCanalDemandee && FConnecte)
    FObservateur->EtapeEnvoi();
  // The wait for a reply starts once the request has left: bytes still leaving are no
  // silence of the server's, unless they stopped moving.
  const std::int64_t reste = FConnexion ? FConnexion->TailleFileEnvoi() : 0;
  // The wait restarts only if the queue has moved since the last beat: going from 5000 bytes left
  // to 3000 restarts it, while 3000 twice in a row lets it run on to the time-out.
  if (reste > 0 && reste != FResteAEnvoyer && FDebutAttenteReponse != 0) FDebutAttenteReponse = TickCountActuel();
  FResteAEnvoyer = reste;
  VerifierTimeOut();
}

// Takes everything received, turns it into lines for the tasks, then lets them send what those
// replies made possible. A failure of the reception itself cuts the connection, while a refusal by
// the server only cancels the tasks and leaves room for QUIT.
bool TObservateurConnexionSmtp::ConnexionDonnees(TConnexionTcp&, TBufferDynamique& AFile, std::int64_t)
{
  TClientSmtp& c = *FClientSmtp;
  // After QUIT, a reception does not stop the clock, so a server that keeps talking cannot prolong
  // the session that way.
  if (!c.FApresQuit) c.FDebutAttenteReponse = 0;
  TBytes morceau;
  AFile.Get(morceau, AFile.GetSize());
  try
  {
    c.RecevoirDonnees(morceau);
  }
  catch (const std::exception& e)
  {
    c.SignalerErreur(std::string(e.what()), true);
    AnnulerTaches(true);
    return true;
  }
  std::string ligne;
  try
  {
    // One reception may hold several lines, as with pipelined commands, or only part of one; an
    // unfinished line stays in FDonneesRecues for the next reception.
    while (c.ExtraireLigne(ligne))
    {
      // GetTerminees is more than a test: it drops the finished tasks, so the second of two
      // pipelined replies reaches the second task and not the one just completed.
      if (FListeTaches->GetTerminees())
        c.Tracer("[Info] Message reçu alors que les tâches sont terminées");
      else
        FListeTaches->TraiterMessage(ligne);
    }
  }
  catch (const ECoupureSmtp& e)
  {
    // This handler must stay ahead of the general one, which would treat the fault as an ordinary
    // refusal and go on to QUIT. The bytes left are dropped so that they are not read as replies.
    c.FDonneesRecues.clear();
    c.SignalerErreur(std::string(e.what()), true);
    AnnulerTaches(true);
    return true;
  }
  catch (const std::exception& e)
  {
    // Not fatal: the connection stays open, and TTacheQuit, which ignores this kind of
    // cancellation, can still end the session in order.
    c.SignalerErreur(std::string(e.what()), false);
    AnnulerTaches(false);
  }
  // A reply that is not whole yet keeps being timed: each reception restarts the wait,
  // so a server that stops in the middle of a reply still times out.
  if (!c.FApresQuit && (!c.FDonneesRecues.empty() || c.FReponseIncomplete || (c.TLSActif() && !c.FDernierEchangeTLSComplet)))
    c.FDebutAttenteReponse = TickCountActuel();
  EtapeEnvoi();
  return true;
}

// One sending step: it handles a pending interruption, collects the tasks' text, adds the bytes
// the TLS context has produced, and hands the whole to the connection. It may run when there is
// nothing to send, since each command is given out once.
void TObservateurConnexionSmtp::EtapeEnvoi()
{
  TClientSmtp& c = *FClientSmtp;
  try
  {
    if (c.FInterruptionDemandee.load(std::memory_order_acquire) != 0 && !FInterrompu)
    {
      FInterrompu = true;
      c.SignalerErreur(c.FMessageInterruption, false);
      AnnulerTaches(false);
    }
    // This comes before the TLS bytes are collected because asking a task may act on the context:
    // TTacheDebutTLS starts the negotiation and TTacheFinTLS closes it, and both return empty
    // text.
    const std::string texte = FListeTaches->GetMessageAEnvoyer();
    if (!texte.empty()) c.EnvoyerTexte(texte);
    if (c.TLSActif())
    {
      // Handshake bytes and encrypted commands both come out here. During the negotiation there
      // are bytes to send although no task has given any text.
      const TBytes o = c.FContexteSecurite->ExtraireDonneesAEnvoyer();
      c.FDonneesAEnvoyer.insert(c.FDonneesAEnvoyer.end(), o.begin(), o.end());
    }
    if (!c.FDonneesAEnvoyer.empty() && c.FConnecte)
    {
      c.Tracer(Format("-> %d octets émis", {c.FDonneesAEnvoyer.size()}));
      TBytes donnees = std::move(c.FDonneesAEnvoyer);
      c.FDonneesAEnvoyer.clear();
      c.FConnexion->Envoyer(std::move(donnees));
      // Each send restarts the wait for a reply, including the one that carries QUIT, from which
      // the shorter limit then runs.
      c.FDebutAttenteReponse = TickCountActuel();
    }
  }
  catch (const std::exception& e)
  {
    c.SignalerErreur(std::string(e.what()), true);
    AnnulerTaches(true);
  }
}

// ---- Task lists ----

void TListeTachesClientSmtp::EnleverTerminees()
{
  while (!FTaches.empty() && FTaches.front()->GetTerminee()) FTaches.erase(FTaches.begin());
}

// This getter has effects: asking a task whether it is finished may build its commands, report a
// mail as sent or fetch the next one. Only the head task is asked, so a later task is not prepared
// before its turn.
bool TListeTachesClientSmtp::GetTerminees()
{
  EnleverTerminees();
  return FTaches.empty();
}

void TListeTachesClientSmtp::TraiterMessage(const std::string& AMessage)
{
  // The line goes to the head task alone. The caller purges the list through GetTerminees first;
  // otherwise a finished task would receive the reply meant for the next one.
  if (!FTaches.empty()) FTaches.front()->TraiterMessage(AMessage);
}

std::string TListeTachesClientSmtp::GetMessageAEnvoyer()
{
  EnleverTerminees();
  if (FTaches.empty()) return {};
  // Without pipelining only the head task speaks, and the following one waits for its reply. With
  // it, the commands of the whole list leave together, and the replies are matched to the tasks by
  // their order.
  std::string r = FTaches.front()->GetMessageAEnvoyer();
  if (FPipeLining && FClientSmtp->FSupportePipeLining)
    for (std::size_t i = 1; i < FTaches.size(); ++i) r += FTaches[i]->GetMessageAEnvoyer();
  return r;
}

void TListeTachesClientSmtp::Annuler(bool ADeconnexion)
{
  // Purging first lets a mail whose last reply has just arrived be reported as sent before its
  // task is marked cancelled.
  EnleverTerminees();
  // A task may report failures that run the callback: a copy of the list is walked.
  std::vector<TTacheClientSmtp*> taches;
  for (auto& t : FTaches) taches.push_back(t.get());
  for (auto* t : taches) t->Annuler(ADeconnexion);
}

// ---- Simple tasks ----

void TTacheSimpleClientSmtp::TraiterMessage(const std::string& AMessage)
{
  // A cancelled task still reads its reply to the end, but neither keeps it nor raises: the reply
  // must be consumed so that the next one goes to the right task.
  if (FAnnulee) FClientSmtp->Tracer("[Info] Message ignoré car la tâche est annulée");
  // The expected code carries its final space: "250 OK" ends the task, while "250-..." fails here
  // and is taken below as a line with more to follow.
  if (Commence(AMessage, FCodeAttendu))
  {
    FTerminee = true;
    FClientSmtp->FReponseIncomplete = false;
    return;
  }
  std::size_t p = 0;
  if (TClientSmtp::EstLigneContinuation(AMessage, p))
  {
    FClientSmtp->FReponseIncomplete = true;
    if (!FAnnulee) FDebutMessage += AMessage;
    return;
  }
  FClientSmtp->FReponseIncomplete = false;
  // Marked finished before raising: the reply is complete, and a task left open would wait for
  // another that will not come.
  FTerminee = true;
  if (!FAnnulee) LeverEchecEchange(FDebutMessage, AMessage);
}

std::string TTacheSimpleClientSmtp::GetMessageAEnvoyer()
{
  // The command is moved out, so later calls return an empty string and nothing is sent twice.
  // FEnvoyee tells Annuler that a reply is now due.
  FEnvoyee = true;
  return std::exchange(FCommande, std::string());
}

void TTacheSimpleClientSmtp::Annuler(bool)
{
  // A command not yet sent can be dropped at once. One already sent stays in the list until its
  // reply has come, or that reply would be taken for the next command's.
  if (!FEnvoyee)
    FTerminee = true;
  else
    FAnnulee = true;
}

// Without STARTTLS in the server's announcement, this task and the two that follow it (negotiation
// and second EHLO) count as finished, and the session goes on in clear where the settings allow
// it.
bool TTacheStartTls::GetTerminee() { return FTerminee || !FClientSmtp->FSupporteStartTLS; }

std::string TTacheStartTls::GetMessageAEnvoyer()
{
  if (!FClientSmtp->FSupporteStartTLS) return {};
  return TTacheSimpleClientSmtp::GetMessageAEnvoyer();
}

void TTacheStartTls::TraiterMessage(const std::string& AMessage)
{
  TTacheSimpleClientSmtp::TraiterMessage(AMessage);
  // A server that talks on after its "220" before TLS has started is not the one we
  // asked: those clear bytes would be read as its first answers inside TLS.
  if (FTerminee && !FAnnulee && !FClientSmtp->FDonneesRecues.empty()) throw ECoupureSmtp(ClientSmtp_RS_DonneesAvantTLS);
}

std::string TTacheQuit::GetMessageAEnvoyer()
{
  std::string r = TTacheSimpleClientSmtp::GetMessageAEnvoyer();
  // Set only when QUIT really leaves. From then on, errors are traced instead of reported and the
  // short time-out applies.
  if (!r.empty()) FClientSmtp->FApresQuit = true;
  return r;
}

void TTacheQuit::Annuler(bool ADeconnexion)
{
  // Only a lost connection cancels QUIT. After a refusal or an interruption it stays in the list,
  // so the server is still told that the session ends.
  if (ADeconnexion) TTacheSimpleClientSmtp::Annuler(true);
}

// ---- TLS ----

bool TTacheDebutTLS::GetTerminee()
{
  if (FTerminee) return true;
  if (FApresStartTls && !FClientSmtp->FSupporteStartTLS) return FTerminee = true;
  TClientSmtp& c = *FClientSmtp;
  // An established state is not enough: the last bytes received must also form a complete
  // exchange, or the next command could leave in the middle of one.
  if (c.TLSActif() && c.FDernierEchangeTLSComplet && c.FContexteSecurite->GetEtat() == ECT_Etabli)
  {
    std::string info;
    bool obsolete = false;
    c.FContexteSecurite->GetInfoConnexion(info, obsolete);
    c.Tracer("Info TLS : " + info);
    // Discovery negotiates with old versions allowed, then keeps that setting only if the
    // connection turned out to need it.
    if (c.FModeDecouverte) c.FConfigSmtp.AccepterAnciennesVersionsTLS = obsolete;
    FTerminee = true;
  }
  return FTerminee;
}

std::string TTacheDebutTLS::GetMessageAEnvoyer()
{
  if (!FClientSmtp->TLSActif()) FClientSmtp->DemarrerTLS();
  return {};
}

void TClientSmtp::DemarrerTLS()
{
  Tracer("(Négociation TLS)");
  const auto identification =
      CreerIdentificationTLSClient(FConfigSmtp.NomServeur, FModeDecouverte || FConfigSmtp.AccepterAnciennesVersionsTLS, nullptr,
                                   OPTIONS_CONTEXTE_TLS_CLIENT);
  FContexteSecurite = CreerContexteSecuriteTLS(identification.get());
  // Nothing has come from the server yet: the negotiation must not pass for complete until
  // RecevoirDonnees has handled its answer.
  FDernierEchangeTLSComplet = false;
  FContexteSecurite->DemarrerNegociation();
}

bool TTacheFinTLS::GetTerminee() { return FTerminee || !FClientSmtp->TLSActif(); }

std::string TTacheFinTLS::GetMessageAEnvoyer()
{
  // No reply is awaited: the task is finished as soon as it has asked for the closure, whose bytes
  // EtapeEnvoi picks up right after.
  FTerminee = true;
  if (FClientSmtp->TLSActif())
  {
    FClientSmtp->Tracer("(Fin TLS)");
    FClientSmtp->FContexteSecurite->Fermer();
  }
  return {};
}

// ---- Greeting and EHLO ----

void TTacheAnnonceServeur::TraiterMessage(const std::string& AMessage)
{
  if (Commence(AMessage, "220 "))
  {
    FClientSmtp->FReponseIncomplete = false;
    // A filtering proxy may greet before the real server.
    if (MinusculesInvariantes(AMessage).find("proxy") != std::string::npos) return;
    // This decides whether TTacheEhlo says EHLO or HELO. A greeting in several lines, handled
    // below, is also taken as a sign of ESMTP.
    if (AMessage.find("ESMTP") != std::string::npos) FClientSmtp->FESmtp = true;
    FTerminee = true;
    return;
  }
  std::size_t p = 0;
  if (TClientSmtp::EstLigneContinuation(AMessage, p))
  {
    FClientSmtp->FReponseIncomplete = true;
    FClientSmtp->FESmtp = true;
    return;
  }
  FClientSmtp->FReponseIncomplete = false;
  FTerminee = true;
  LeverEchecEchange({}, AMessage);
}

bool TTacheEhlo::GetTerminee() { return FTerminee || (FApresStartTls && !FClientSmtp->FSupporteStartTLS); }

std::string TTacheEhlo::GetMessageAEnvoyer()
{
  if (FMessageEnvoye) return {};
  FMessageEnvoye = true;
  // What the server announced before TLS travelled in clear and may differ afterwards, so each
  // EHLO starts from nothing.
  FClientSmtp->OublierCapacites();
  return (FClientSmtp->FESmtp ? "EHLO " : "HELO ") + FNomMachine + "\r\n";
}

void TTacheEhlo::TraiterMessage(const std::string& AMessage)
{
  std::size_t p = 0;
  if (Commence(AMessage, "250 "))
  {
    FClientSmtp->FReponseIncomplete = false;
    FTerminee = true;
    FClientSmtp->LireCapacite(AMessage.substr(4));
    // Checked on the last line of the first reply, once all its capabilities have been read; on an
    // earlier line STARTTLS might simply not have come yet.
    if (!FApresStartTls) FClientSmtp->VerifierChiffrementPossible();
    return;
  }
  if (TClientSmtp::EstLigneContinuation(AMessage, p))
  {
    FClientSmtp->FReponseIncomplete = true;
    // In "250-PIPELINING\r\n" the hyphen is at 3, so the text passed on is "PIPELINING\r\n". The
    // line end is kept because LireCapacite compares it too.
    FClientSmtp->LireCapacite(AMessage.substr(p + 1));
    return;
  }
  FClientSmtp->FReponseIncomplete = false;
  FTerminee = true;
  LeverEchecEchange({}, AMessage);
}

// FSupporteStartTLS is not cleared: the tasks that follow STARTTLS test it to know whether they
// apply. If it were cleared here, the second EHLO would count as finished before its reply.
void TClientSmtp::OublierCapacites()
{
  FSupportePipeLining = false;
  FSupporteSmtpUtf8 = false;
  FEncodage = TEncoding::ASCII();
  FMethodesAuthSupportees = 0;
}

void TClientSmtp::LireCapacite(const std::string& ATexte)
{
  if (ATexte == "PIPELINING\r\n")
    FSupportePipeLining = true;
  else if (ATexte == "STARTTLS\r\n")
    FSupporteStartTLS = true;
  else if (ATexte == "SMTPUTF8\r\n")
  {
    FSupporteSmtpUtf8 = true;
    FEncodage = TEncoding::UTF8();
  }
  else if (FMethodesAuthAcceptees != 0 && Commence(ATexte, "AUTH"))
  {
    std::string t = ATexte.substr(4);
    // The list is put between spaces so that only whole names match: "AUTH LOGIN PLAIN\r\n"
    // becomes " LOGIN PLAIN ", and the form "AUTH=LOGIN\r\n" becomes " LOGIN ".
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.replace(t.size() - 2, 2, " ");
    if (!t.empty() && t[0] == '=') t[0] = ' ';
    // Indexed by the method's enum value: the order here must follow that of masPlain to
    // masXOAuth2.
    static const char* const noms[] = {" PLAIN ", " LOGIN ", " OAUTHBEARER ", " XOAUTH2 "};
    for (int m = masPlain; m <= masXOAuth2; ++m)
      if (t.find(noms[m]) != std::string::npos) FMethodesAuthSupportees |= MethodeAuth(TypeMethodeAuthSmtp(m));
  }
}

void TClientSmtp::VerifierChiffrementPossible()
{
  // Going on in clear would send the credentials and the mails unprotected.
  if (!FModeDecouverte && !FConfigSmtp.SansChiffrement && !FConfigSmtp.TLSImplicite && !FSupporteStartTLS)
    throw Exception(ClientSmtp_RS_StartTlsNonPropose);
}

// ---- Authentication ----

bool TTacheAuth::GetTerminee()
{
  TClientSmtp& c = *FClientSmtp;
  if (c.FModeDecouverte)
  {
    // Discovery does not log in: it records in the settings whether the server offers
    // authentication, and of which kind.
    const TypeMethodesAuthSmtp annoncees = c.FMethodesAuthSupportees;
    c.FConfigSmtp.AvecAuthentification = annoncees != 0;
    if (annoncees != 0)
    {
      // The kind already set is kept if the server offers it. Otherwise a password is preferred to
      // OAuth: an account set to OAuth on a server that announces only PLAIN becomes a password
      // account.
      const TypeMethodesAuthSmtp actuel =
          c.FConfigSmtp.GenreAuthentification == gasOAuth ? METHODES_AUTH_OAUTH : METHODES_AUTH_IDENTIFIANT_MOT_DE_PASSE;
      if ((actuel & annoncees) == 0)
        c.FConfigSmtp.GenreAuthentification =
            (annoncees & METHODES_AUTH_IDENTIFIANT_MOT_DE_PASSE) != 0 ? gasIdentifiantMotDePasse : gasOAuth;
    }
    return true;
  }
  if (FSousTaches) return FSousTaches->GetTerminees();
  if (FAnnulee) return true;
  // A cycle that cannot be built is not tried again by the cancellation that follows.
  if (FErreurConstruction) return false;
  try
  {
    // Built when the task first reaches the head of the list, and not in the constructor: the
    // mechanisms are known only after the last EHLO.
    ConstruireSousTaches();
  }
  catch (const std::exception&)
  {
    // A list left empty by the failure would look finished, as if the log-in had succeeded.
    FSousTaches.reset();
    FErreurConstruction = true;
    throw;
  }
  return false;
}

void TTacheAuth::ConstruireSousTaches()
{
  TClientSmtp& c = *FClientSmtp;
  // The first method in enum order that is both accepted by the settings and announced by the
  // server wins: with PLAIN and LOGIN both available, PLAIN is used.
  int choisie = -1;
  for (int m = masPlain; m <= masXOAuth2; ++m)
    if ((c.FMethodesAuthAcceptees & c.FMethodesAuthSupportees & MethodeAuth(TypeMethodeAuthSmtp(m))) != 0)
    {
      choisie = m;
      break;
    }
  // A server that announces no mechanism gets none: credentials never go on a guess.
  if (choisie < 0) throw Exception(ClientSmtp_RS_AucuneMethodeAuth);
  const TypeConfigSmtp& cfg = c.FConfigSmtp;
  const std::string login = cfg.Identifiant.Valeur();
  FSousTaches = std::make_unique<TListeTachesClientSmtp>(&c, true);
  auto ajouter = [&](const std::string& APrefixe, const std::string& ASecret, const char* ACode)
  {
    // Registered before the command is sent, and in its encoded form, because that is the text
    // EnvoyerTexte looks for when it masks the trace.
    c.AjouterSecret(ASecret);
    FSousTaches->Ajouter(new TTacheSimpleClientSmtp(&c, APrefixe + ASecret + "\r\n", ACode));
  };
  switch (choisie)
  {
    case masPlain:
      // The authorisation identity is left empty, then come a NUL, the login, a NUL and the
      // password. The NULs are built by count because a "\0" literal would convert to an empty
      // string.
      ajouter("AUTH PLAIN ", Base64Utf8(std::string(1, '\0') + login + std::string(1, '\0') + cfg.MotDePasse.Valeur()), "235 ");
      break;
    case masLogin:
      FSousTaches->Ajouter(new TTacheSimpleClientSmtp(&c, "AUTH LOGIN\r\n", "334 "));
      ajouter("", Base64Ansi(login), "334 ");
      ajouter("", Base64Ansi(cfg.MotDePasse.Valeur()), "235 ");
      break;
    case masOauthBearer:
      // The literal is cut before "auth" because a hexadecimal escape takes all the hexadecimal
      // digits that follow: in "\x01auth" the "a" would become part of the character code. The
      // XOAUTH2 text is cut for the same reason.
      ajouter("AUTH OAUTHBEARER ",
              Base64Utf8(Format("n,a=%0:s,\x01host=%1:s\x01port=%2:d\x01" "auth=Bearer %3:s\x01\x01",
                                {login, cfg.NomServeur, static_cast<int>(cfg.PortTcpServeur),
                                 cfg.ConfigOAuth.JetonAcces.Valeur()})),
              "235 ");
      break;
    default:
      ajouter("AUTH XOAUTH2 ",
              Base64Utf8(Format("user=%0:s\x01" "auth=Bearer %1:s\x01\x01", {login, cfg.ConfigOAuth.JetonAcces.Valeur()})),
              "235 ");
      break;
  }
}

void TTacheAuth::TraiterMessage(const std::string& AMessage)
{
  if (FSousTaches) FSousTaches->TraiterMessage(AMessage);
}

std::string TTacheAuth::GetMessageAEnvoyer() { return FSousTaches ? FSousTaches->GetMessageAEnvoyer() : std::string(); }

void TTacheAuth::Annuler(bool ADeconnexion)
{
  FAnnulee = true;
  if (FSousTaches) FSousTaches->Annuler(ADeconnexion);
}

// ---- Mails ----

TTacheMailFromRcptTo::TTacheMailFromRcptTo(TClientSmtp* AClientSmtp, const TypeCourrierSmtp& ACourrier)
    : TTacheClientSmtp(AClientSmtp), FSousTaches(AClientSmtp, true)
{
  // The form of the addresses depends on the server's SMTPUTF8 support, so this task must be built
  // after the last EHLO.
  const bool utf8 = AClientSmtp->FSupporteSmtpUtf8;
  const std::vector<std::string> destinataires = ACourrier.AdressesDestinataires();
  // SMTPUTF8 is a parameter of MAIL FROM alone, given when any address of the envelope
  // needs it: servers refuse it on RCPT TO.
  bool avecSmtpUtf8 = utf8 && !EstAscii(ACourrier.Expediteur.Adresse);
  for (const auto& a : destinataires) avecSmtpUtf8 = avecSmtpUtf8 || (utf8 && !EstAscii(a));
  FSousTaches.Ajouter(new TTacheSimpleClientSmtp(
      AClientSmtp,
      "MAIL FROM: " + TClientSmtp::FormeAdresse(ACourrier.Expediteur.Adresse, utf8) + (avecSmtpUtf8 ? " SMTPUTF8" : "") + "\r\n",
      "250 "));
  // A refusal of any recipient raises, and TTacheEnvoiCourriers then reports the whole mail as
  // failed.
  for (const auto& a : destinataires)
    FSousTaches.Ajouter(new TTacheSimpleClientSmtp(AClientSmtp, "RCPT TO: " + TClientSmtp::FormeAdresse(a, utf8) + "\r\n", "250 "));
}

// Doubles a dot that begins a line, since a dot alone on its line ends the mail, then adds that
// ending: "a\r\n.b\r\n" gives "a\r\n..b\r\n.\r\n". ADonnees must end with CR LF, or the final dot
// would not stand on a line of its own.
std::string TTacheEnvoiCourriers::DonneesTransparentes(const std::string& ADonnees)
{
  std::string r;
  r.reserve(ADonnees.size() + 8);
  if (!ADonnees.empty() && ADonnees[0] == '.') r += '.';
  for (std::size_t i = 0; i < ADonnees.size(); ++i)
  {
    r += ADonnees[i];
    if (ADonnees[i] == '\n' && i > 0 && ADonnees[i - 1] == '\r' && i + 1 < ADonnees.size() && ADonnees[i + 1] == '.') r += '.';
  }
  return r + ".\r\n";
}

bool TTacheEnvoiCourriers::GetTerminee()
{
  // A mail whose cycle could not be built stays in progress until the cancellation that
  // follows reports it failed; it is never reported sent.
  if (FErreurConstruction) return FAnnulee;
  bool cycleFini;
  if (FSousTaches)
  {
    // This is where the sending advances: a finished cycle is reported as a success, then the next
    // mail is fetched and its commands are queued.
    cycleFini = FSousTaches->GetTerminees();
    // Each mail is reported once: a failed one was reported when its reply came.
    if (cycleFini && !FAnnulee && !FEchec && FCourrierEnCours)
    {
      FCourrierEnCours = false;
      FClientSmtp->FCallBack->TraiterSuccesCourrierEnvoye(FCourrier);
    }
  }
  else
  {
    cycleFini = true;
    // This list is not pipelined: DATA waits until the envelope has been accepted, and the
    // contents wait for the "354" reply.
    if (!FAnnulee) FSousTaches = std::make_unique<TListeTachesClientSmtp>(FClientSmtp, false);
  }
  if (cycleFini && !FAnnulee && FSousTaches)
  {
    TypeCourrierSmtp suivant;
    if (FClientSmtp->ProchainCourrier(suivant))
    {
      FCourrier = std::move(suivant);
      FCourrierEnCours = true;
      if (FEchec)
      {
        // The failed mail may have left a sender and recipients accepted by the server; RSET
        // clears them before the next MAIL FROM.
        FSousTaches->Ajouter(new TTacheSimpleClientSmtp(FClientSmtp, "RSET\r\n", "250 "));
        FEchec = false;
      }
      try
      {
        FSousTaches->Ajouter(new TTacheMailFromRcptTo(FClientSmtp, FCourrier));
      }
      catch (const std::exception&)
      {
        FErreurConstruction = true;
        throw;
      }
      FSousTaches->Ajouter(new TTacheSimpleClientSmtp(FClientSmtp, "DATA\r\n", "354 "));
      FSousTaches->Ajouter(new TTacheSimpleClientSmtp(FClientSmtp, DonneesTransparentes(FCourrier.Donnees), "250 "));
      return false;
    }
  }
  // Reached when no mail is left, when commands are still in progress, or after a cancellation, in
  // which case the task ends once the replies still due have been read.
  return cycleFini;
}

void TTacheEnvoiCourriers::TraiterMessage(const std::string& AMessage)
{
  if (!FSousTaches) return;
  try
  {
    FSousTaches->TraiterMessage(AMessage);
  }
  catch (const std::exception& e)
  {
    // The failure stops here and concerns this mail alone: the session goes on with the next one,
    // after an RSET.
    FEchec = true;
    // Cleared before the callback and the purge that follow, so that GetTerminee does not also
    // report the mail as sent.
    FCourrierEnCours = false;
    FClientSmtp->FCallBack->TraiterEchecCourrierEnvoye(std::string(e.what()), FCourrier);
    // The commands not yet sent are dropped, and those already pipelined stay to absorb their
    // replies before the next mail starts.
    FSousTaches->Annuler(false);
  }
}

std::string TTacheEnvoiCourriers::GetMessageAEnvoyer() { return FSousTaches ? FSousTaches->GetMessageAEnvoyer() : std::string(); }

void TTacheEnvoiCourriers::Annuler(bool ADeconnexion)
{
  // An error and the closure that follows it may each cancel the tasks; the mails must be reported
  // as failed only once.
  if (FAnnulee) return;
  FAnnulee = true;
  if (FSousTaches)
  {
    FSousTaches->Annuler(ADeconnexion);
    if (FCourrierEnCours)
    {
      FCourrierEnCours = false;
      FClientSmtp->FCallBack->TraiterEchecCourrierEnvoye({}, FCourrier);
    }
  }
  // The remaining mails are fetched only to be reported as failed, with an empty reason. The
  // callback is asked for more as well, so it must end up giving an empty list for this loop to
  // stop.
  TypeCourrierSmtp suivant;
  while (FClientSmtp->ProchainCourrier(suivant)) FClientSmtp->FCallBack->TraiterEchecCourrierEnvoye({}, suivant);
}

bool TClientSmtp::ProchainCourrier(TypeCourrierSmtp& ACourrier)
{
  // Mails come in batches: the callback is asked for another only when the current one is used up,
  // and an empty batch means there is nothing left to send.
  if (FIndiceProchainCourrier >= FCourriers.size())
  {
    TypeCourriersSmtp courriers;
    FCallBack->DemanderApprovisionement(courriers);
    FCourriers = std::move(courriers);
    FIndiceProchainCourrier = 0;
    if (FCourriers.empty()) return false;
  }
  ACourrier = FCourriers[FIndiceProchainCourrier++];
  return true;
}

// ---- The client ----

TClientSmtp::TClientSmtp(const TypeConfigSmtp& AConfigSmtp, ICallBackClientSmtp* ACallBack, bool AModeDecouverte)
    : FConfigSmtp(AConfigSmtp.Dupliquer()), FCallBack(ACallBack), FModeDecouverte(AModeDecouverte), FEncodage(TEncoding::ASCII())
{
  const std::string nomMachine = MinusculesLocale(NomCompletMachine());
  if (FModeDecouverte)
  {
    // In discovery the port decides the encryption: 465 means TLS from the first byte, 587 means
    // STARTTLS. Other ports keep the settings received.
    if (FConfigSmtp.PortTcpServeur == 465)
    {
      FConfigSmtp.TLSImplicite = true;
      FConfigSmtp.SansChiffrement = false;
    }
    else if (FConfigSmtp.PortTcpServeur == 587)
    {
      FConfigSmtp.TLSImplicite = false;
      FConfigSmtp.SansChiffrement = false;
    }
    FMethodesAuthAcceptees = METHODES_AUTH_TOUTES;
  }
  else
  {
    FConfigSmtp.Verifier();
    if (FConfigSmtp.AvecAuthentification)
      FMethodesAuthAcceptees =
          FConfigSmtp.GenreAuthentification == gasOAuth ? METHODES_AUTH_OAUTH : METHODES_AUTH_IDENTIFIANT_MOT_DE_PASSE;
  }

  // The order of the list is the order of the session. With implicit TLS the negotiation comes
  // before the greeting, otherwise after STARTTLS, and is followed by a new EHLO.
  auto taches = std::make_unique<TListeTachesClientSmtp>(this, false);
  const bool sansChiffrement = FConfigSmtp.SansChiffrement;
  const bool implicite = FConfigSmtp.TLSImplicite;
  if (!sansChiffrement && implicite) taches->Ajouter(new TTacheDebutTLS(this, false));
  taches->Ajouter(new TTacheAnnonceServeur(this));
  taches->Ajouter(new TTacheEhlo(this, nomMachine, false));
  if (!sansChiffrement && !implicite)
  {
    taches->Ajouter(new TTacheStartTls(this));
    taches->Ajouter(new TTacheDebutTLS(this, true));
    taches->Ajouter(new TTacheEhlo(this, nomMachine, true));
  }
  if (FMethodesAuthAcceptees != 0)
  {
    taches->Ajouter(new TTacheAuth(this));
    // Authentication depends on the capabilities listed in an EHLO reply, so EHLO is used even if
    // the greeting does not mention ESMTP.
    FESmtp = true;
  }
  if (!FModeDecouverte) taches->Ajouter(new TTacheEnvoiCourriers(this));
  taches->Ajouter(new TTacheQuit(this));
  taches->Ajouter(new TTacheFinTLS(this));
  FObservateur = std::make_unique<TObservateurConnexionSmtp>(this, std::move(taches));

  // The name is resolved once, here; EnvoyerTout connects to the address and port kept below.
  const auto adresses = ResoudreAdresses(FConfigSmtp.NomServeur, std::to_string(FConfigSmtp.PortTcpServeur));
  const sockaddr_storage adresse = PremiereAdresseIPv4(adresses);
  char texte[INET6_ADDRSTRLEN] = {};
  if (adresse.ss_family == AF_INET6)
  {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(adresse);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, texte, sizeof texte);
    FPortServeur = ntohs(v6.sin6_port);
  }
  else
  {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(adresse);
    ::inet_ntop(AF_INET, &v4.sin_addr, texte, sizeof texte);
    FPortServeur = ntohs(v4.sin_port);
  }
  FAdresseServeur = texte;
}

// Defined here because destroying FObservateur needs the complete observer class, which exists
// only in this unit.
TClientSmtp::~TClientSmtp() = default;

void TClientSmtp::EnvoyerTout()
{
  // A loop of the call's own: the caller is a worker thread, or waits for the end anyway.
  const std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleAsio();
  FTermine = false;
  FConnexion = TConnexionTcp::Creer(*boucle, *FObservateur);
  // Whatever ends the call, the connection goes before the loop it lives on.
  struct Fin
  {
    TClientSmtp& c;
    IBoucleEvenements& b;
    std::uint64_t minuterie = 0;
    ~Fin()
    {
      // The timer goes first, since its callback uses the connection released just below. The loop
      // is declared before this guard, so it is still alive at this point.
      if (minuterie) b.AnnulerMinuterie(minuterie);
      if (c.FConnexion) c.FConnexion->Fermer(false);
      c.FConnexion.reset();
      c.FConnecte = false;
    }
  } fin{*this, *boucle};
  fin.minuterie = boucle->ProgrammerMinuterie(IntervalleBattementMs, [this] { Battre(); });
  // The connection and the greeting are timed like any reply.
  FDebutAttenteReponse = TickCountActuel();
  FConnexion->Connecter(FAdresseServeur, true, FPortServeur);
  while (!FTermine) boucle->ExecuterUnPas(-1);
}

void TClientSmtp::Couper()
{
  if (FConnexion) FConnexion->Fermer(true);
}

void TClientSmtp::DemanderInterruption(const std::string& ARaison)
{
  // The text is written before the flag. The release store, paired with the acquire loads in
  // Battre and EtapeEnvoi, ensures that the loop's thread sees the whole message once it sees the
  // flag.
  FMessageInterruption = Format(LoadResString(ClientSmtp_RS_InterruptionDemandee_S), {ARaison});
  FInterruptionDemandee.store(-1, std::memory_order_release);
}

void TClientSmtp::AjouterSecret(const std::string& ASecret)
{
  // An empty secret would match at every position, and the masking loop of EnvoyerTexte would
  // never end.
  if (!ASecret.empty()) FSecrets.push_back(ASecret);
}

void TClientSmtp::Tracer(const std::string& ATexte) { FCallBack->TraiterTrace(ATexte); }

std::string TClientSmtp::FormeTrace(const std::string& ATexte)
{
  std::string r;
  for (char c : ATexte)
    if (c == '\r')
      r += "<cr>";
    else if (c == '\n')
      r += "<lf>\r\n";
    else
      r += c;
  // The last line break is only for display between lines: "250 OK\r\n" is traced as "250
  // OK<cr><lf>", with no empty line after it.
  if (r.size() >= 2 && r.compare(r.size() - 2, 2, "\r\n") == 0) r.resize(r.size() - 2);
  return r;
}

void TClientSmtp::EnvoyerTexte(const std::string& ATexte)
{
  // The masking is done on a copy; the text sent stays whole. Each search resumes after the mask
  // just written, so the mask itself is not searched again.
  std::string trace = ATexte;
  for (const auto& s : FSecrets)
    for (std::size_t p = trace.find(s); p != std::string::npos; p = trace.find(s, p + std::strlen(MasqueSecret)))
      trace.replace(p, s.size(), MasqueSecret);
  Tracer(">> " + FormeTrace(trace));
  const TBytes octets = FEncodage->GetBytes(ATexte);
  // Under TLS the encrypted bytes wait in the context until EtapeEnvoi extracts them; in clear
  // they go straight to the outgoing buffer.
  if (TLSActif())
    FContexteSecurite->Chiffrer(octets);
  else
    FDonneesAEnvoyer.insert(FDonneesAEnvoyer.end(), octets.begin(), octets.end());
}

void TClientSmtp::RecevoirDonnees(const std::vector<std::uint8_t>& AOctets)
{
  Tracer(Format("<- %d octets reçus", {AOctets.size()}));
  if (TLSActif())
  {
    // The result tells whether the bytes ended on a complete TLS exchange. While they have not,
    // ConnexionDonnees keeps the wait for a reply running.
    FDernierEchangeTLSComplet = FContexteSecurite->TraiterDonneesRecues(AOctets);
    const TBytes clair = FContexteSecurite->ExtraireDonneesDechiffrees();
    FDonneesRecues.insert(FDonneesRecues.end(), clair.begin(), clair.end());
  }
  else
    FDonneesRecues.insert(FDonneesRecues.end(), AOctets.begin(), AOctets.end());
}

bool TClientSmtp::ExtraireLigne(std::string& ALigne)
{
  for (std::size_t i = 0; i + 1 < FDonneesRecues.size(); ++i)
    if (FDonneesRecues[i] == '\r' && FDonneesRecues[i + 1] == '\n')
    {
      // The line keeps its CR LF, which LireCapacite relies on. A CR or LF alone does not end a
      // line.
      ALigne = FEncodage->GetString({FDonneesRecues.data(), i + 2});
      FDonneesRecues.erase(FDonneesRecues.begin(), FDonneesRecues.begin() + static_cast<std::ptrdiff_t>(i + 2));
      Tracer("<< " + FormeTrace(ALigne));
      return true;
    }
  // A reply line is a few hundred bytes: a server that never ends one would otherwise
  // grow the client's memory for as long as it writes.
  if (FDonneesRecues.size() > LONGUEUR_MAX_LIGNE_REPONSE_SMTP)
    throw ECoupureSmtp(Format(LoadResString(ClientSmtp_RS_LigneTropLongue_D),
                              {static_cast<std::int64_t>(LONGUEUR_MAX_LIGNE_REPONSE_SMTP)}));
  return false;
}

// A reply line with more to follow is made of digits and then a hyphen: "250-SIZE\r\n" gives
// position 3. In "250 X-Y" the space before the hyphen rules it out, and APosition is left
// untouched.
bool TClientSmtp::EstLigneContinuation(const std::string& ALigne, std::size_t& APosition)
{
  const std::size_t p = ALigne.find('-');
  if (p == std::string::npos || p == 0) return false;
  for (std::size_t i = 0; i < p; ++i)
    if (ALigne[i] < '0' || ALigne[i] > '9') return false;
  APosition = p;
  return true;
}

void TClientSmtp::SignalerErreur(const std::string& AMessage, bool AFatale)
{
  if (FApresQuit)
    Tracer("Exception ignorée : " + AMessage);
  else
    FCallBack->TraiterErreur(AMessage);
  if (AFatale && !FFermetureCanalDemandee)
  {
    // Set before the cut, so that errors caused by the cut itself are only traced and the
    // connection is not cut a second time.
    FFermetureCanalDemandee = true;
    Couper();
  }
}

void TClientSmtp::VerifierTimeOut()
{
  // Zero means that no reply is awaited. Once a cut has been requested, the end comes from the
  // connection's closure and no longer from the clock.
  if (FFermetureCanalDemandee || FDebutAttenteReponse == 0) return;
  const std::int64_t limite = FApresQuit ? TimeOutApresQuit : FConfigSmtp.TimeOut;
  if (TickCountActuel() <= FDebutAttenteReponse + limite) return;
  FFermetureCanalDemandee = true;
  if (FApresQuit)
    Tracer(LoadResString(ClientSmtp_RS_TimeOut));
  else
    FCallBack->TraiterErreur(LoadResString(ClientSmtp_RS_TimeOut));
  Couper();
}

// Encodes one label, without its "xn--" prefix: the ASCII characters first, then where to insert
// the others. "bücher" gives "bcher-kva".
std::string TClientSmtp::Punycode(const std::string& ALabel)
{
  // RFC 3492, section 6.3.
  constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700, initialBias = 72, initialN = 128;
  const std::u32string entree = EnCodets(ALabel);
  auto chiffre = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); };
  // Adjusts the bias to the size of the delta just written, so that the next one takes few digits.
  // For "bücher" the first delta, 745, becomes 745 / 700 = 1, and the new bias is 36 * 1 / 39 = 0.
  auto adapter = [&](std::uint32_t delta, std::uint32_t nombre, bool premier)
  {
    delta = premier ? delta / damp : delta / 2;
    delta += delta / nombre;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2)
    {
      delta /= base - tmin;
      k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  std::string sortie;
  for (char32_t c : entree)
    if (c < 0x80) sortie += static_cast<char>(c);
  const std::uint32_t b = static_cast<std::uint32_t>(sortie.size());
  std::uint32_t h = b;
  if (b > 0) sortie += '-';
  std::uint32_t n = initialN, delta = 0, bias = initialBias;
  while (h < entree.size())
  {
    std::uint32_t m = 0xFFFFFFFF;
    for (char32_t c : entree)
      if (c >= n && c < m) m = c;
    // Skips all the insertion states between n and the next code point present. For "bücher", m is
    // 252 and h is 5: (252 - 128) * 6 = 744, and the "b" before the "ü" brings it to 745.
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : entree)
    {
      if (c < n) ++delta;
      if (c == n)
      {
        std::uint32_t q = delta;
        for (std::uint32_t k = base;; k += base)
        {
          // The threshold is kept between 1 and 26; a digit below it is the last of the number.
          // 745 gives the digits 10, 21 and 0, that is "kva".
          const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
          if (q < t) break;
          sortie += chiffre(t + (q - t) % (base - t));
          q = (q - t) / (base - t);
        }
        sortie += chiffre(q);
        bias = adapter(delta, h + 1, h == b);
        delta = 0;
        ++h;
      }
    }
    ++delta;
    ++n;
  }
  return sortie;
}

std::string TClientSmtp::FormeAdresse(const std::string& AAdresse, bool ASmtpUtf8)
{
  if (EstAscii(AAdresse) || ASmtpUtf8) return "<" + AAdresse + ">";
  const std::size_t arobase = AAdresse.rfind('@');
  if (arobase == std::string::npos) throw Exception(ClientSmtp_RS_AdresseMalFormee_S, {AAdresse});
  auto idna = [](const std::string& APartie)
  {
    // Lower case comes before the encoding because "Ü" and "ü" have different code points and
    // would give two different labels.
    const std::string minuscules = MinusculesLocale(APartie);
    std::string r;
    std::size_t debut = 0;
    while (true)
    {
      const std::size_t point = minuscules.find('.', debut);
      const std::string label = minuscules.substr(debut, point == std::string::npos ? std::string::npos : point - debut);
      r += EstAscii(label) ? label : "xn--" + Punycode(label);
      if (point == std::string::npos) break;
      r += '.';
      debut = point + 1;
    }
    return r;
  };
  return "<" + idna(AAdresse.substr(0, arobase)) + "@" + idna(AAdresse.substr(arobase + 1)) + ">";
}
