/*
 * Runs a message-driven TCP endpoint on an event loop: a base that encodes orders and writes
 * frames, a restartable timer for its heartbeat, and the client form that opens one connection.
 * Outgoing orders become a frame, pass through a write routine that applies a queue limit, and
 * push the heartbeat back. Incoming bytes reach the client's read handler, which decodes them into
 * orders and hands these to the owner, whose return value or a deactivation can stop the decoding.
 * The active flag ties the paths together: it is cleared before the connection is closed, so that
 * callbacks entered during the closing do not deactivate a second time.
 */
#include "framework/transport/CommunicationTcp.h"

#include <unistd.h>

#include <cstdlib>

#include <cerrno>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/FichierIni.h"
#include "framework/core/OctetsLE.h"
#include "framework/core/Format.h"
#include "framework/core/TraceSimple.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"

// ---------------------------------------------------------------------------

void TMinuterieTcp::DefinirBoucle(IBoucleEvenements* ABoucle)
{
  // The identifier in FId belongs to the old loop, so the timer is cancelled there before the
  // pointer changes. A timer that was running starts again on the new loop with a full interval;
  // with a null loop it stays off.
  const bool actif = Actif();
  Activer(false);
  FBoucle = ABoucle;
  if (actif) Activer(true);
}

void TMinuterieTcp::Activer(bool AActif)
{
  // FId is 0 when no timer is programmed. Cancelling first means a second Activer(true) replaces
  // the running timer instead of adding another.
  if (FId != 0 && FBoucle) FBoucle->AnnulerMinuterie(FId);
  FId = 0;
  if (AActif && FBoucle) FId = FBoucle->ProgrammerMinuterie(FIntervalle, [this] { FTache(); });
}

void TMinuterieTcp::Relancer(bool AActif)
{
  // The shortcut needs a timer that runs now and must go on running; switching off, or starting
  // from the stopped state, goes through Activer.
  if (!AActif || FId == 0 || !FBoucle) return Activer(AActif);
  // The loop may answer with another identifier, so FId takes the result; a stale one could no
  // longer be cancelled.
  FId = FBoucle->RelancerMinuterie(FId, FIntervalle, [this] { FTache(); });
}

// ---------------------------------------------------------------------------

TCommunicationTcp::TCommunicationTcp(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle,
                                     IProprietaireCommunicationTcp* AProprietaire)
    : FBoucle(ABoucle),
      FBoucleMinuteries(&ABoucle),
      FGestionnaireEvenements(AGestionnaireEvenements),
      FTimerKeepAlive(DELAI_HEARTBEAT_MS, [this] { SendHeartBeat(this); }),
      FProprietaire(AProprietaire)
{
  // This only attaches the loop: the timer is inactive here, so no heartbeat can fire before
  // ActiverMinuterieHeartbeat or a write starts it.
  FTimerKeepAlive.DefinirBoucle(&ABoucle);
}

// Planned tasks capture this, so they are cancelled before the members go. The heartbeat timer
// cancels itself in its own destructor.
TCommunicationTcp::~TCommunicationTcp() { AnnulerPlanifies(); }

void TCommunicationTcp::SetBoucleMinuteries(IBoucleEvenements* ABoucle)
{
  // Planned tasks are dropped, not moved to the new loop, and this must come first because their
  // identifiers are known only to the old one. The heartbeat, by contrast, carries on if it was
  // running. A null loop means going back to the loop that drives the sockets.
  AnnulerPlanifies();
  FBoucleMinuteries = ABoucle ? ABoucle : &FBoucle;
  FTimerKeepAlive.DefinirBoucle(FBoucleMinuteries);
}

void TCommunicationTcp::PlanifierUneFois(std::int64_t ADelaiMs, std::function<void()> ATache)
{
  // The task has to cancel its own timer, but the identifier is known only once
  // ProgrammerMinuterie has returned. The shared cell is captured now and filled afterwards, which
  // requires that the loop does not run the task inside that call.
  auto id = std::make_shared<std::uint64_t>(0);
  *id = FBoucleMinuteries->ProgrammerMinuterie(ADelaiMs, [this, id, tache = std::move(ATache)] {
    // The timer is cancelled on its first firing, which is what makes it run once.
    FBoucleMinuteries->AnnulerMinuterie(*id);
    // The identifier leaves the list before the task runs, so a task that calls AnnulerPlanifies
    // or plans another one finds the list up to date.
    std::erase(FPlanifies, *id);
    tache();
  });
  FPlanifies.push_back(*id);
}

void TCommunicationTcp::AnnulerPlanifies()
{
  for (auto id : FPlanifies) FBoucleMinuteries->AnnulerMinuterie(id);
  FPlanifies.clear();
}

bool TCommunicationTcp::Activer()
{
  // Activating twice succeeds without a second SurActivation. For the client, true means that the
  // connection attempt was started; the owner learns of the connection itself through
  // SurConnexion.
  if (FActif) return true;
  FActif = ActiverCommunication();
  if (FActif && FProprietaire) FProprietaire->SurActivation(this);
  return FActif;
}

bool TCommunicationTcp::Desactiver(TypeModeDeconnexionApplicatif AMode)
{
  // A call made while DesactiverCommunication is closing the connection ends here, since that
  // method has already cleared FActif. The owner therefore gets one SurDesactivation per
  // deactivation.
  if (!FActif) return true;
  const bool ok = DesactiverCommunication(AMode);
  FActif = !ok;
  if (ok && FProprietaire) FProprietaire->SurDesactivation(this);
  return ok;
}

void TCommunicationTcp::SetAdresseDistant(const std::string& AValeur)
{
  // The address is read on activation and again later for the host record, so it is frozen while
  // active to keep what is reported in line with what was connected to.
  if (FActif) throw Exception(CommunicationTcp_RS_AdresseApresActivation);
  FAdresseDistant = AValeur;
}

void TCommunicationTcp::SetPortDistant(std::uint16_t AValeur)
{
  if (FActif) throw Exception(CommunicationTcp_RS_AdresseApresActivation);
  FPortDistant = AValeur;
}

bool TCommunicationTcp::ActiverCommunication()
{
  FActif = true;
  return true;
}

bool TCommunicationTcp::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
  // Subscribers are told while FActif is still true and before the client closes its connection.
  // MDA_Aucun skips the event; the client uses it when the connection closes by itself or after an
  // error.
  if (AMode != MDA_Aucun && FGestionnaireEvenements)
    FGestionnaireEvenements->GetInvocateur<TEvenementDesactivationImminente>().Invoquer(AMode);
  FActif = false;
  FTimerKeepAlive.Activer(false);
  return true;
}


void TCommunicationTcp::SignalerMauvaisFormat(TConnexionTcp*, const std::string& ANomCanal, const std::string& ARaison)
{
  if (FGestionnaireEvenements)
    FGestionnaireEvenements->GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Invoquer(ANomCanal, ARaison);
}

void TCommunicationTcp::TraiterExceptionLecture(TConnexionTcp* AConnexion, const std::exception& AException)
{
  // A format error carries its channel name and is reported as such; other exceptions just close
  // the connection. The client's override of SignalerMauvaisFormat closes it too.
  if (auto* e = dynamic_cast<const EMauvaisFormatEchangeDonneesException*>(&AException))
    SignalerMauvaisFormat(AConnexion, e->NomCanal(), e->what());
  else
    FermerSocket(AConnexion);
}

void TCommunicationTcp::SendHeartBeat(TCommunicationTcp*) {}

void TCommunicationTcp::EnvoyerOrdre(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                                     const std::vector<std::span<const std::uint8_t>>& ABlocs)
{
  // The frame is encoded before a connection is looked up, so the blocks need to live only for
  // this call.
  EnvoyerDonneesBrutes(AIdentConnexion, EncoderTrame(AIdentConnexion, AOrdreId, ABlocs));
}

void TCommunicationTcp::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                           std::span<const std::uint8_t> ABuffer)
{
  EnvoyerOrdreReseau(AIdentConnexion, AAutorisations, {}, ABuffer);
}

void TCommunicationTcp::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                           std::span<const std::uint8_t> AEntete, std::span<const std::uint8_t> ADonnees)
{
  TConnexionTcp* connexion = nullptr;
  if (!ConnexionDEnvoi(AIdentConnexion, connexion)) return;
  // The header announces the two parts as one payload: an envelope of 12 bytes and data of 100
  // give a size of 112.
  const auto entete = EnteteTrameOrdreReseau(AIdentConnexion, AAutorisations, AEntete.size() + ADonnees.size());
  if (!connexion) return;
  // The order of the pieces is their order on the wire. They are views of the local header and of
  // the caller's buffers, so the write has to copy them before this method returns.
  const std::span<const std::uint8_t> morceaux[] = {entete, AEntete, ADonnees};
  // A connection this loop writes is held through the write, where a queue over its limit
  // closes it. One another loop carries only has the frame copied for that loop, which
  // applies the limit: no reference taken, whose count that loop's reads also write.
  if (connexion->Deportee())
  {
    EcrireTrame(*connexion, morceaux);
    return;
  }
  auto garde = connexion->shared_from_this();
  EcrireTrame(*garde, morceaux);
}

void TCommunicationTcp::EnvoyerHostClient(std::int32_t AIdentConnexion, const TEnvoiHostClient& AHostClient,
                                          TypeVersionHostClient AVersionFormatHost)
{
  TBytes octets;
  AHostClient.Serialiser(AVersionFormatHost, octets);
  EnvoyerOrdre(AIdentConnexion, CM_ENVOYER_HOST, {octets});
}

void TCommunicationTcp::EnvoyerHostServeur(std::int32_t AIdentConnexion, const TEnvoiHostServeur& AHostServeur,
                                           TypeVersionHostServeur AVersionFormatHost)
{
  TBytes octets;
  AHostServeur.Serialiser(AVersionFormatHost, octets);
  EnvoyerOrdre(AIdentConnexion, CM_ENVOYER_HOST, {octets});
}

void TCommunicationTcp::Tracer(const std::string& ALigne, std::int32_t ANiveau)
{
  if (FTraceFormatEchanges) TTraceSimple::Tracer(FTraceFormatEchanges, ALigne, ANiveau);
}

void TCommunicationTcp::TracerFormat(std::string_view AFormat, TArgs AArgs, std::int32_t ANiveau)
{
  if (FTraceFormatEchanges) TTraceSimple::FormatterEtTracer(FTraceFormatEchanges, AFormat, AArgs, ANiveau);
}

void TCommunicationTcp::ActiverMinuterieHeartbeat() { FTimerKeepAlive.Activer(FKeepAlive && FActif); }

TTraceEchanges TCommunicationTcp::TraceEchanges()
{
  // The returned function captures this and must not outlive the endpoint. It goes through Tracer,
  // which looks at the trace pointer again for each line.
  if (!FTraceFormatEchanges) return {};
  return [this](const std::string& L) { Tracer(L, 1); };
}

void TCommunicationTcp::EcrireTrame(TConnexionTcp& AConnexion, TBytes&& ATrame)
{
  // This indentation is closed by ApresEcriture, so the two calls must stay paired in both forms
  // of EcrireTrame.
  TTraceSimple::Indenter(FTraceFormatEchanges);
  // The size is read before the frame is moved into the connection.
  TracerFormat("Ecriture buffer (%d octets) socket %d", {ATrame.size(), AConnexion.Descripteur()}, 2);
  AConnexion.Envoyer(std::move(ATrame));
  ApresEcriture(AConnexion);
}

void TCommunicationTcp::EcrireTrame(TConnexionTcp& AConnexion, std::span<const std::span<const std::uint8_t>> AMorceaux)
{
  TTraceSimple::Indenter(FTraceFormatEchanges);
  if (FTraceFormatEchanges)
  {
    // The total serves the trace alone, so it is not computed without one.
    std::size_t taille = 0;
    for (const auto& m : AMorceaux) taille += m.size();
    TracerFormat("Ecriture buffer (%d octets) socket %d", {taille, AConnexion.Descripteur()}, 2);
  }
  AConnexion.Envoyer(AMorceaux);
  ApresEcriture(AConnexion);
}

void TCommunicationTcp::ApresEcriture(TConnexionTcp& AConnexion)
{
  const std::int64_t enFile = AConnexion.TailleFileEnvoi();
  // The limit itself is accepted: a queue of 524288000 bytes keeps the connection, one byte more
  // closes it. The frame just written is already counted.
  const bool fermer = enFile > TAILLE_MAX_FILE_ENVOI;
  if (enFile != 0)
    TracerFormat("Reste à envoyer %d octets", {enFile}, 2);
  else
    Tracer("Tout est écrit", 2);
  TTraceSimple::Desindenter(FTraceFormatEchanges);
  // Closing comes before the timer is touched: the client's FermerSocket deactivates the endpoint,
  // so the test of FActif below then leaves the heartbeat off. The caller must hold the
  // connection, as the owner may react to the closing by releasing it.
  if (fermer) FermerSocket(&AConnexion);
  // The heartbeat counts from the last frame queued: its timer starts again.
  FTimerKeepAlive.Relancer(FKeepAlive && FActif);
}

void TCommunicationTcp::ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode)
{
  // Once the socket has been given up, a late error is marked as handled with code 0 and neither
  // stored nor reported.
  if (!FSocketValide)
  {
    ACode = 0;
    return;
  }
  // The code is stored before the owner is called, so CodeErreur keeps the original value even
  // when the owner sets ACode to 0.
  FCodeErreur = ACode;
  FErreurEvenement = AEvenement;
  if (FProprietaire) FProprietaire->SurErreurSocket(this, &AConnexion, AEvenement, ACode);
}

void TCommunicationTcp::AppliquerTaillesTampons(int ADescripteur)
{
  if (ADescripteur < 0) return;
  // The folder set on the endpoint, else the application's data folder.
  std::string dossier = FDossierDonnees;
  TRef<IDossierSpecial> dossierSpecial;
  if (dossier.empty() && TSingletonDictionnaireExtensions::TryGetExtension(dossierSpecial) && dossierSpecial)
    dossier = dossierSpecial->DossierDonnees();
  if (dossier.empty()) return;
  const TFichierIni ini = TFichierIni::Lire(dossier + "/ConfigReseau.ini");
  if (!ini.Existe()) return;
  // Kibibytes, bounded so the product stays an Int32; a bad value leaves the system's sizes.
  const auto taille = [&](const char* ACle, std::int32_t& AValeur) {
    const auto texte = ini.Valeur("sockets", ACle);
    // A missing key is not an error: its size stays 0 and the other key still counts.
    if (!texte) return true;
    char* fin = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would make
    // a good value look bad.
    errno = 0;
    const long v = std::strtol(texte->c_str(), &fin, 10);
    // The upper bound comes from the multiplication by 1024: 2097151 gives 2147482624, which fits,
    // while 2097152 would give 2147483648, one too many for an Int32. Text with no leading number
    // is refused; "64 " is read as 64.
    if (fin == texte->c_str() || errno != 0 || v < 0 || v > 2097151) return false;
    AValeur = static_cast<std::int32_t>(v);
    return true;
  };
  std::int32_t rcv = 0, snd = 0;
  // One bad value cancels both settings, even if the other is valid.
  if (!taille("rcvbuf", rcv) || !taille("sndbuf", snd)) return;
  // With rcvbuf=64 the reception size passed is 65536 bytes.
  DefinirTaillesTamponsSocket(ADescripteur, rcv * 1024, snd * 1024);
}

// ---------------------------------------------------------------------------
// Client.

TCommunicationTcpClient::TCommunicationTcpClient(TGestionnaireInvocateursMultiples* AGestionnaireEvenements,
                                                 IBoucleEvenements& ABoucle, IProprietaireClientTcp* AProprietaire)
    : TCommunicationTcp(AGestionnaireEvenements, ABoucle, AProprietaire), FProprietaireClient(AProprietaire)
{
  Tracer("TCommunicationTcpClient.Create () formats émission/réception initialisés", 1);
}

TCommunicationTcpClient::~TCommunicationTcpClient()
{
  // DesactiverCommunication is called directly, not through Desactiver, so the owner gets no
  // SurDesactivation from an endpoint being destroyed.
  if (FActif) DesactiverCommunication(MDA_Aucun);
  LibererSocket();
  FTimerKeepAlive.Activer(false);
}

void TCommunicationTcpClient::SetProprietaire(IProprietaireClientTcp* AProprietaire)
{
  // The owner is held twice, here for the client's own reports and in the base for the shared
  // ones; both pointers have to change together.
  FProprietaireClient = AProprietaire;
  DefinirProprietaire(AProprietaire);
}

void TCommunicationTcpClient::LibererSocket()
{
  // The connection is closed explicitly because dropping this reference may not destroy it: a
  // write in progress holds its own.
  if (FConnexion) FConnexion->Fermer(false);
  FConnexion.reset();
  FSocketValide = false;
  FConnecte = false;
}

std::string TCommunicationTcpClient::AdresseIPSocketServeur() const
{
  return FConnexion ? FConnexion->AdresseDistante() : std::string();
}

std::string TCommunicationTcpClient::GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion)
{
  // The text doubles as the channel name kept in FNomCanal and given in format errors. Without a
  // live connection the addresses are left out: identifier 7 gives
  // {"type":"tcp","role":"client","cnxid":"#7"}.
  if (FConnexion && FConnexion->Connecte())
    return Format(R"({"type":"tcp","role":"client","localaddress":"%0:s:%1:d","remoteaddress":"%2:s:%3:d","cnxid":"#%4:d"})",
                  {FConnexion->AdresseLocale(), FConnexion->PortLocal(), FConnexion->AdresseDistante(),
                   FConnexion->PortDistant(), AIdentConnexion});
  return Format(R"({"type":"tcp","role":"client","cnxid":"#%0:d"})", {AIdentConnexion});
}

bool TCommunicationTcpClient::ActiverCommunication()
{
  try
  {
    LibererSocket();
    FConnexion = TConnexionTcp::Creer(FBoucle, Observateur());
    if (!FConnexion) return false;
    ConfierTrace(*FConnexion);
    // Set before Connecter, so that an error reported during the attempt reaches the owner instead
    // of being silenced by ConnexionErreur.
    FSocketValide = true;
    TracerFormat(R"(TCommunicationTcpClient(%x).ActiverCommunication (port serveur = "%d", adresse serveur = "%s") socket = %d)",
                 {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)), FPortDistant, FAdresseDistant, -1},
                 2);
    // Identifiers of an earlier activation mean nothing on a new connection; they stay 0 until the
    // server's CM_ENVOYER_IDENT_CONNEXION is handled.
    FIdentConnexionDirecte = FIdentConnexionServeurDonnees = FIdentConnexionServeurLicences = 0;
    FNomCanal.clear();
    std::string adresse;
    for (char c : FAdresseDistant)
      if (c != ' ') adresse += c;
    const bool estAdresse = TIPAddress::Parse(adresse) != nullptr;
    FConnexion->Connecter(estAdresse ? adresse : FAdresseDistant, estAdresse, FPortDistant);
    // The endpoint becomes active only after Connecter has returned without throwing.
    TCommunicationTcp::ActiverCommunication();
    return true;
  }
  catch (const std::exception& e)
  {
    // The activation fails: the caller sees false and the reason is traced.
    TracerFormat("TCommunicationTcpClient.ActiverCommunication () échec : %s", {e.what()}, 1);
    LibererSocket();
    return false;
  }
}

bool TCommunicationTcpClient::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
  // The base goes first: its event is raised with the connection still in place, and it clears
  // FActif before Fermer, so ConnexionFermee cannot deactivate again.
  TCommunicationTcp::DesactiverCommunication(AMode);
  if (FConnexion)
  {
    FConnexion->ViderFiles();
    // The object is closed but kept until the next LibererSocket, because callers further up, such
    // as the read handler, may still be using it. A non-null FConnexion therefore does not mean an
    // open one.
    FConnexion->Fermer(false);
  }
  FConnecte = false;
  FSocketValide = false;
  Tracer("TCommunicationTcpClient.DesactiverCommunication () formats émission/réception initialisés", 1);
  return true;
}

void TCommunicationTcpClient::ConnexionEtablie(TConnexionTcp& AConnexion)
{
  TracerFormat("TCommunicationTcpClient.ConnexionEtablie() socket=%d--->", {AConnexion.Descripteur()}, 2);
  FCodeErreur = 0;
  const std::string distante = AConnexion.AdresseDistante();
  auto ip = TIPAddress::Parse(distante);
  // When client and server share a machine, the system can pick the target port as the local port,
  // for instance 5000 to 5000, and TCP then connects the socket to itself. Equal ports prove
  // nothing with another machine, hence the address test.
  if (AConnexion.PortLocal() == AConnexion.PortDistant() && ((ip && ip->IsLoopback()) || EstAdresseLocale(distante, true)))
  {
    // Connected to itself: nothing listened on that port.
    AConnexion.Fermer(true);
    return;
  }
  AppliquerTaillesTampons(AConnexion.Descripteur());
  AConnexion.DemarrerLecture();
  // Set before the owner is told, so that ConnexionOuverte already answers true inside
  // SurConnexion.
  FConnecte = true;
  if (FProprietaireClient) FProprietaireClient->SurConnexion(this, FIdentConnexionDirecte, 0);
  // Started after the owner's callback: if the owner deactivated the endpoint there, FActif is
  // false and no timer starts.
  ActiverMinuterieHeartbeat();
}

void TCommunicationTcpClient::ConnexionFermee(TConnexionTcp&)
{
  FConnecte = false;
  // When the other side closes, the owner hears SurDesactivation first and SurDeconnexion next.
  // After a deactivation requested locally FActif is already false and this step is skipped.
  if (FActif) Desactiver(MDA_Aucun);
  if (FProprietaireClient) FProprietaireClient->SurDeconnexion(this, FIdentConnexionDirecte, 0, FNomCanal);
}

void TCommunicationTcpClient::FermerSocket(TConnexionTcp* AConnexion)
{
  // A connection left over from an earlier activation is ignored, so it cannot bring down the
  // current one.
  if (AConnexion == FConnexion.get()) Desactiver(MDA_Aucun);
}

void TCommunicationTcpClient::SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal,
                                                    const std::string& ARaison)
{
  // Deactivation comes first, so subscribers to the format event find the endpoint already
  // inactive.
  Desactiver(MDA_Aucun);
  TCommunicationTcp::SignalerMauvaisFormat(AConnexion, ANomCanal, ARaison);
}

bool TCommunicationTcpClient::ConnexionDEnvoi(std::int32_t, TConnexionTcp*& AConnexion)
{
  // The identifier plays no part, as the client has a single connection. Null before the first
  // activation makes the caller drop the frame.
  AConnexion = FConnexion.get();
  return true;
}

void TCommunicationTcpClient::EnvoyerDonneesBrutes(std::int32_t, TBytes&& ATrame)
{
  if (!FConnexion) return;
  // The write can close the connection and call the owner, who may activate again and replace
  // FConnexion; this reference keeps the old object alive until the write ends.
  auto garde = FConnexion;
  EcrireTrame(*garde, std::move(ATrame));
}

bool TCommunicationTcpClient::ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus)
{
  TracerFormat("Lecture socket %d", {AConnexion.Descripteur()}, 2);
  try
  {
    // The bytes just read are already in the buffer, so the earlier size is found by subtraction:
    // 300 bytes held, 120 of them new, gives 180.
    TracerFormat("buffer (avant lecture socket) : %d octets", {AFile.GetSize() - ALus}, 2);
    TracerFormat("buffer (après lecture socket) : %d octets", {AFile.GetSize()}, 2);
    if (FActif && AConnexion.Ouvert())
      DecoderOrdres(
          AFile, AConnexion.CorpsRecu(), ORDRES_COTE_CLIENT, TraceEchanges(),
          [this] { return GetInfoConnexionDepuisIdent(FIdentConnexionDirecte); },
          [&](const TOrdreRecu& AOrdre) {
            // The state is checked again after each order because the owner's code may have
            // deactivated the endpoint; false stops the decoding of the orders that follow.
            return TraiterOrdre(AConnexion.AdresseSocketDistante(), AOrdre) && FActif && AConnexion.Ouvert();
          });
    TracerFormat("buffer (après lecture buffer) : %d octets", {AFile.GetSize()}, 2);
  }
  catch (const std::bad_alloc&)
  {
    // This handler has to stand before the general one, since bad_alloc is also a std::exception.
    // Running out of memory closes the connection directly.
    FermerSocket(&AConnexion);
  }
  catch (const std::exception& e)
  {
    TraiterExceptionLecture(&AConnexion, e);
  }
  return true;
}

bool TCommunicationTcpClient::TraiterOrdre(const TAdresseSocketIPv4& AAdresse, const TOrdreRecu& AOrdre)
{
  // The result tells the decoder whether to go on: true for the next order, false to stop.
  switch (AOrdre.Ordre)
  {
    case CM_HEARTBEAT: return true;
    case CM_ENVOYER_OrdreReseau:
    {
      // A view of the block the decoder checked: no copy of the payload.
      const TOrdreReseauRecu o = LireOrdreReseau(AOrdre, {});
      if (FProprietaireClient)
        FProprietaireClient->ExecuterOrdreReseau(this, AAdresse, AOrdre.IdentConnexion, o.AutorisationsSpeciales,
                                                 o.Payload);
      return true;
    }
    case CM_ENVOYER_HOST:
    {
      auto p = AOrdre.Parametres();
      TEnvoiHostServeur host;
      host.Deserialiser(TBytes(p.begin(), p.end()));  // the record goes on as far as it was read
      // Without an owner the record is read and decoding goes on.
      return !FProprietaireClient || FProprietaireClient->OnReceptionHostServeur(AOrdre.IdentConnexion, AAdresse, host);
    }
    case CM_ENVOYER_IDENT_CONNEXION:
    {
      Tracer("TCommunicationTcpClient.TraiterEnvoiIdentConnexion", 1);
      const TIdentsConnexion idents = LireIdentsConnexion(AOrdre.Parametres());
      // Local identifier 0 stands for this endpoint itself, so its identifiers are stored here.
      // Other values are only passed on to the owner.
      if (idents.IdentLocal == 0)
      {
        FIdentConnexionServeurDonnees = idents.IdentSrvDonnees;
        FIdentConnexionServeurLicences = idents.IdentSrvLicences;
        FIdentConnexionDirecte = AOrdre.IdentConnexion;
        // Built after the identifier is stored, because the channel name contains it.
        FNomCanal = GetInfoConnexionDepuisIdent(FIdentConnexionDirecte);
      }
      if (FProprietaireClient)
      {
        FProprietaireClient->SurAffectationIdentConnexion(idents.IdentLocal, idents.IdentFinal);
        FProprietaireClient->SurCommunicationPrete(idents.IdentLocal, idents.IdentFinal, idents.IdentSrvDonnees,
                                                   idents.IdentSrvLicences);
      }
      // FActif is tested again since the two callbacks above may have deactivated the endpoint.
      // DuClient(0) now yields the identifier stored a few lines earlier.
      if (idents.IdentLocal == 0 && FActif) EnvoyerHostClient(DuClient(0), VHC_HostClient);
      return true;
    }
    default:
      // ConnexionDonnees catches this and routes it to SignalerMauvaisFormat, so an unknown order
      // ends the connection.
      throw EMauvaisFormatEchangeDonneesException(GetInfoConnexionDepuisIdent(AOrdre.IdentConnexion),
                                                  Format("Ordre réseau 0x%x non trouvé", {AOrdre.Ordre}));
  }
}

// DuClient(0) resolves to the direct identifier. Sending goes through ApresEcriture, which
// restarts the timer, so a heartbeat leaves after 60000 ms without any other frame queued.
void TCommunicationTcpClient::SendHeartBeat(TCommunicationTcp*) { EnvoyerOrdre(DuClient(0), CM_HEARTBEAT); }

void TCommunicationTcpClient::EnvoyerHostClient(std::int32_t AIdentConnexion, TypeVersionHostClient AVersionFormatHost)
{
  TEnvoiHostClient host;
  RemplirInfosHostClient(AIdentConnexion, host);
  EnvoyerHostClient(AIdentConnexion, host, AVersionFormatHost);
}

void TCommunicationTcpClient::RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient)
{
  // The owner fills the record first; whatever it put in the fields set below is overwritten.
  if (FProprietaireClient) FProprietaireClient->OnRemplirInfosHostClient(this, AIdentConnexion, AHostClient);
  AHostClient.FHost = NomMachine();
  AHostClient.FAdresseServeurDistant = FAdresseDistant;
  AHostClient.FPortServeurDistant = FPortDistant;
  GetTailleBuffersSocket(AHostClient.FTailleBufferReception, AHostClient.FTailleBufferEmission);
  AHostClient.FConnexionInterne = EstEnConnexionInterne();
  AHostClient.FProcessId = static_cast<std::uint32_t>(::getpid());
}

void TCommunicationTcpClient::DemanderIdentConnexion(std::int32_t AIdentLocal, const std::string& ANomCanal,
                                                     const TAdresseSocketIPv4& AAdresseLocale)
{
  TypeParametresDemandeIdentConnexionAvecCanal p;
  p.IdentConnexionClient = AIdentLocal;
  p.AdresseIpClient = AAdresseLocale;
  p.NomCanal = ANomCanal;
  const TBytes bloc = EncoderDemandeIdentConnexion(p);
  // The request travels under the direct identifier, while the local one it concerns is inside the
  // block.
  EnvoyerOrdre(DuClient(0), CM_DEMANDER_IDENT_CONNEXION, {bloc});
}

void TCommunicationTcpClient::NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur)
{
  // The block is the identifier alone, in four little-endian bytes: 258 is sent as 02 01 00 00.
  TBytes bloc(4);
  EcrireI32LE(bloc.data(), AIdentConnexionServeur);
  EnvoyerOrdre(DuClient(0), CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {bloc});
}

void TCommunicationTcpClient::GetTailleBuffersSocket(std::int32_t& AReception, std::int32_t& AEnvoi)
{
  // Both sizes stay 0 when no socket is open.
  AReception = AEnvoi = 0;
  if (FConnexion && FConnexion->Ouvert()) LireTaillesTamponsSocket(FConnexion->Descripteur(), AReception, AEnvoi);
}

bool TCommunicationTcpClient::EstEnConnexionInterne() const
{
  // While connected, the peer's real address decides. Otherwise the configured text is used, and a
  // host name, which does not parse as an address, gives false.
  std::string adresse = FConnexion && FConnexion->Connecte() ? FConnexion->AdresseDistante() : FAdresseDistant;
  auto ip = TIPAddress::Parse(adresse);
  return ip && (ip->IsPrivate() || ip->IsLoopback());
}
