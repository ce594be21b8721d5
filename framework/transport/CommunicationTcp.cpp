#include "framework/transport/CommunicationTcp.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/TraceSimple.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/SocketTcp.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"

// Forwards the socket layer's notifications to the endpoint's handlers.
class TObservateurSocketsTcp final : public ISocketTcpObservateur
{
public:
  explicit TObservateurSocketsTcp(TCommunicationTcp& AEndpoint) : FEndpoint(AEndpoint) {}
  void SocketConnecte(TSocketTcp& S) override { FEndpoint.ConnexionSocket(&S); }
  bool SocketLisible(TSocketTcp& S) override { return FEndpoint.LectureSocket(&S); }
  void SocketInscriptible(TSocketTcp& S) override { FEndpoint.EcritureSocket(&S); }
  void SocketFerme(TSocketTcp& S) override { FEndpoint.DeconnexionSocket(&S); }
  void SocketErreur(TSocketTcp& S, TErrorEvent E, std::int32_t& C) override { FEndpoint.ErreurSocket(&S, E, C); }

private:
  TCommunicationTcp& FEndpoint;
};

// ---------------------------------------------------------------------------

void TMinuterieTcp::DefinirBoucle(IBoucleEvenements* ABoucle)
{
  const bool actif = Actif();
  Activer(false);
  FBoucle = ABoucle;
  if (actif) Activer(true);
}

void TMinuterieTcp::Activer(bool AActif)
{
  if (FId != 0 && FBoucle) FBoucle->AnnulerMinuterie(FId);
  FId = 0;
  if (AActif && FBoucle) FId = FBoucle->ProgrammerMinuterie(FIntervalle, [this] { FTache(); });
}

// ---------------------------------------------------------------------------

TCommunicationTcp::TCommunicationTcp(TGestionnaireInvocateursMultiples* AGestionnaireEvenements, IBoucleEvenements& ABoucle)
    : FBoucle(ABoucle),
      FBoucleMinuteries(&ABoucle),
      FGestionnaireEvenements(AGestionnaireEvenements),
      FObservateur(std::make_unique<TObservateurSocketsTcp>(*this)),
      FTimerKeepAlive(DELAI_HEARTBEAT_MS, [this] { SendHeartBeat(this); })
{
  FTimerKeepAlive.DefinirBoucle(&ABoucle);
}

TCommunicationTcp::~TCommunicationTcp() { AnnulerPlanifies(); }

ISocketTcpObservateur& TCommunicationTcp::Observateur() { return *FObservateur; }

void TCommunicationTcp::SetBoucleMinuteries(IBoucleEvenements* ABoucle)
{
  AnnulerPlanifies();
  FBoucleMinuteries = ABoucle ? ABoucle : &FBoucle;
  FTimerKeepAlive.DefinirBoucle(FBoucleMinuteries);
}

void TCommunicationTcp::PlanifierUneFois(std::int64_t ADelaiMs, std::function<void()> ATache)
{
  auto id = std::make_shared<std::uint64_t>(0);
  *id = FBoucleMinuteries->ProgrammerMinuterie(ADelaiMs, [this, id, tache = std::move(ATache)] {
    FBoucleMinuteries->AnnulerMinuterie(*id);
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
  if (FActif) return true;
  FActif = ActiverCommunication();
  if (FActif && SurActivation) SurActivation(this);
  return FActif;
}

bool TCommunicationTcp::Desactiver(TypeModeDeconnexionApplicatif AMode)
{
  if (!FActif) return true;
  const bool ok = DesactiverCommunication(AMode);
  FActif = !ok;
  if (ok && SurDesactivation) SurDesactivation(this);
  return ok;
}

void TCommunicationTcp::SetAdresseDistant(const std::string& AValeur)
{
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
  if (AMode != MDA_Aucun && FGestionnaireEvenements)
    FGestionnaireEvenements->GetInvocateur<TEvenementDesactivationImminente>().Invoquer(AMode);
  FActif = false;
  FTimerKeepAlive.Activer(false);
  return true;
}

void TCommunicationTcp::RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient)
{
  if (OnRemplirInfosHostClient) OnRemplirInfosHostClient(this, AIdentConnexion, AHostClient);
  AHostClient.FHost = NomMachine();
  AHostClient.FAdresseServeurDistant = FAdresseDistant;
  AHostClient.FPortServeurDistant = FPortDistant;
}

void TCommunicationTcp::SignalerMauvaisFormat(TSocketTcp*, const std::string& ANomCanal, const std::string& ARaison)
{
  if (FGestionnaireEvenements)
    FGestionnaireEvenements->GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Invoquer(ANomCanal, ARaison);
}

bool TCommunicationTcp::TraiterOrdre(const TAdresseSocketIPv4& AAdresse, std::int32_t, const TOrdreRecu& AOrdre)
{
  switch (AOrdre.Ordre)
  {
    case CM_HEARTBEAT: return true;
    case CM_ENVOYER_OrdreReseau:
    {
      const std::string nom = GetInfoConnexionDepuisIdent(AOrdre.IdentConnexion);
      TOrdreReseauRecu o = LireOrdreReseau(AOrdre, nom);
      TBytes parametre(o.Payload.begin(), o.Payload.end());
      if (ExecuterOrdreReseau)
        ExecuterOrdreReseau(this, AAdresse, AOrdre.IdentConnexion, o.AutorisationsSpeciales, parametre);
      return true;
    }
    default:
      throw EMauvaisFormatEchangeDonneesException(GetInfoConnexionDepuisIdent(AOrdre.IdentConnexion),
                                                  Format("Ordre réseau 0x%x non trouvé", {AOrdre.Ordre}));
  }
}

void TCommunicationTcp::TraiterExceptionLecture(TSocketTcp* ASocket, const std::exception& AException)
{
  if (auto* e = dynamic_cast<const EMauvaisFormatEchangeDonneesException*>(&AException))
    SignalerMauvaisFormat(ASocket, e->NomCanal(), e->what());
  else
    FermerSocket(ASocket);
}

void TCommunicationTcp::SendHeartBeat(TCommunicationTcp*) {}

void TCommunicationTcp::EnvoyerOrdre(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                                     const std::vector<std::span<const std::uint8_t>>& ABlocs)
{
  EnvoyerDonneesBrutes(AIdentConnexion, EncoderTrame(AIdentConnexion, AOrdreId, ABlocs));
}

void TCommunicationTcp::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                           std::span<const std::uint8_t> ABuffer)
{
  EnvoyerDonneesBrutes(AIdentConnexion, EncoderTrameOrdreReseau(AIdentConnexion, AAutorisations, ABuffer));
}

void TCommunicationTcp::EnvoyerHostClient(std::int32_t AIdentConnexion, const TEnvoiHostClient& AHostClient,
                                          TypeVersionHostClient AVersionFormatHost)
{
  TBytes octets;
  AHostClient.Serialiser(AVersionFormatHost, octets);
  EnvoyerOrdre(AIdentConnexion, CM_ENVOYER_HOST, {octets});
}

void TCommunicationTcp::EnvoyerHostClient(std::int32_t AIdentConnexion, TypeVersionHostClient AVersionFormatHost)
{
  TEnvoiHostClient host;
  RemplirInfosHostClient(AIdentConnexion, host);
  EnvoyerHostClient(AIdentConnexion, host, AVersionFormatHost);
}

void TCommunicationTcp::EnvoyerHostServeur(std::int32_t AIdentConnexion, const TEnvoiHostServeur& AHostServeur,
                                           TypeVersionHostServeur AVersionFormatHost)
{
  TBytes octets;
  AHostServeur.Serialiser(AVersionFormatHost, octets);
  EnvoyerOrdre(AIdentConnexion, CM_ENVOYER_HOST, {octets});
}

void TCommunicationTcp::EnvoyerHostServeur(std::int32_t AIdentConnexion, TypeVersionHostServeur AVersionFormatHost)
{
  TEnvoiHostServeur host;
  if (OnRemplirInfosHostServeur) OnRemplirInfosHostServeur(this, AIdentConnexion, host);
  host.FHost = NomMachine();
  host.FGenreProduit = FGenreProduit;
  host.FGenreApplication = FGenreApplication;
  EnvoyerHostServeur(AIdentConnexion, host, AVersionFormatHost);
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

bool TCommunicationTcp::LectureSocket(TSocketTcp* ASocket)
{
  const int fd = ASocket->Descripteur();
  TracerFormat("Lecture socket %d", {fd}, 2);
  TBufferDynamique* file = nullptr;
  try
  {
    std::int32_t ident = 0;
    if (!GetBufferSocket(ASocket, 1, file, ident))
    {
      file = nullptr;
      return LectureSansFile(ASocket);
    }
    if (!LectureAutorisee(ident))
    {
      file = nullptr;
      return false;
    }
    file->AddRef();
    TracerFormat("buffer (avant lecture socket) : %d octets", {file->GetSize()}, 2);
    file->LireSocket(fd);
    TracerFormat("buffer (après lecture socket) : %d octets", {file->GetSize()}, 2);
    const std::string nom = NomCanalSocket(ASocket);
    TTraceEchanges trace;
    if (FTraceFormatEchanges) trace = [this](const std::string& L) { Tracer(L, 1); };
    while (FActif && ASocket->Ouvert())
    {
      TOrdreRecu ordre;
      if (!DecoderTrame(*file, nom, ordre, trace) || !ordre.ADispatcher) break;
      VerifierParametresOrdre(ordre, OrdresGeres(), nom);
      if (!TraiterOrdre(ASocket->AdresseSocketDistante(), ident, ordre)) break;
    }
    TracerFormat("buffer (après lecture buffer) : %d octets", {file->GetSize()}, 2);
    file->ReleaseRef();
    return true;
  }
  catch (const std::exception& e)
  {
    if (file) file->ReleaseRef();
    if (dynamic_cast<const std::bad_alloc*>(&e))
      FermerSocket(ASocket);
    else
      TraiterExceptionLecture(ASocket, e);
    return true;
  }
}

void TCommunicationTcp::EcritureSocket(TSocketTcp* ASocket)
{
  TBufferDynamique* file = nullptr;
  std::int32_t ident = 0;
  if (!GetBufferSocket(ASocket, 0, file, ident)) return;
  FTimerKeepAlive.Activer(false);
  TracerFormat("Ecriture socket %d (%d octets)", {ASocket->Descripteur(), file->GetSize()}, 2);
  file->EcrireSocket(ASocket->Descripteur());
  if (!file->EstVide())
  {
    TracerFormat("Reste à envoyer %d octets", {file->GetSize()}, 2);
    ASocket->DemanderEcriture();
  }
  else
    Tracer("Tout est écrit", 2);
  ActiverMinuterieHeartbeat();
}

void TCommunicationTcp::EcrireTrame(TSocketTcp* ASocket, TBufferDynamique& AFile, TBytes&& ATrame)
{
  TTraceSimple::Indenter(FTraceFormatEchanges);
  TracerFormat("Ecriture buffer (%d octets) socket %d", {ATrame.size(), ASocket->Descripteur()}, 2);
  FTimerKeepAlive.Activer(false);
  bool fermer = false;
  std::size_t envoye = 0;
  if (AFile.EstVide())
  {
    if (ASocket->Connecte())
    {
      // One call for the whole frame: the stream is the same as in small pieces.
      ssize_t n = ::send(ASocket->Descripteur(), ATrame.data(), ATrame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0)
        envoye = static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        fermer = true;
    }
  }
  else if (ASocket->Connecte())
    AFile.EcrireSocket(ASocket->Descripteur());
  if (!fermer && envoye < ATrame.size() && ASocket->Connecte())
  {
    if (envoye == 0)
      AFile.Put(std::move(ATrame));
    else
      AFile.Put(ATrame.data() + envoye, static_cast<std::int64_t>(ATrame.size() - envoye));
    if (AFile.GetSize() > TAILLE_MAX_FILE_ENVOI) fermer = true;
  }
  if (!AFile.EstVide())
  {
    TracerFormat("Reste à envoyer %d octets", {AFile.GetSize()}, 2);
    if (!fermer) ASocket->DemanderEcriture();
  }
  else
    Tracer("Tout est écrit", 2);
  TTraceSimple::Desindenter(FTraceFormatEchanges);
  if (fermer) FermerSocket(ASocket);
  ActiverMinuterieHeartbeat();
}

void TCommunicationTcp::ErreurSocket(TSocketTcp* ASocket, TErrorEvent AEvenement, std::int32_t& ACode)
{
  if (!FSocketValide)
  {
    ACode = 0;
    return;
  }
  FCodeErreur = ACode;
  FErreurEvenement = AEvenement;
  if (SurErreurSocket) SurErreurSocket(this, ASocket, AEvenement, ACode);
}

void TCommunicationTcp::AppliquerTaillesTampons(int ADescripteur)
{
  if (ADescripteur < 0) return;
  try
  {
    // The folder set on the endpoint, else the application's data folder.
    std::string dossier = FDossierDonnees;
    TRef<IDossierSpecial> dossierSpecial;
    if (dossier.empty() && TSingletonDictionnaireExtensions::TryGetExtension(dossierSpecial) && dossierSpecial)
      dossier = dossierSpecial->DossierDonnees();
    if (dossier.empty()) return;
    std::ifstream f(dossier + "/ConfigReseau.ini");
    if (!f) return;
    std::string ligne, section;
    std::int32_t rcv = 0, snd = 0;
    auto nettoyer = [](std::string s) {
      while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
      std::size_t d = s.find_first_not_of(" \t");
      return d == std::string::npos ? std::string() : s.substr(d);
    };
    auto minuscules = [](std::string s) {
      for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    while (std::getline(f, ligne))
    {
      ligne = nettoyer(ligne);
      if (ligne.size() >= 2 && ligne.front() == '[' && ligne.back() == ']')
      {
        section = minuscules(ligne.substr(1, ligne.size() - 2));
        continue;
      }
      auto eg = ligne.find('=');
      if (section != "sockets" || eg == std::string::npos) continue;
      const std::string cle = minuscules(nettoyer(ligne.substr(0, eg)));
      const std::string val = nettoyer(ligne.substr(eg + 1));
      std::int32_t v = 0;
      try
      {
        v = std::stoi(val);
      }
      catch (const std::exception&)
      {
        return;  // a bad file leaves the system's sizes
      }
      // Kibibytes, bounded so the product stays an Int32.
      if (v < 0 || v > 2097151) return;
      if (cle == "rcvbuf") rcv = v;
      if (cle == "sndbuf") snd = v;
    }
    DefinirTaillesTamponsSocket(ADescripteur, rcv * 1024, snd * 1024);
  }
  catch (const std::exception&)
  {
  }
}

// ---------------------------------------------------------------------------
// Client.

TCommunicationTcpClient::TCommunicationTcpClient(TGestionnaireInvocateursMultiples* AGestionnaireEvenements,
                                                 IBoucleEvenements& ABoucle)
    : TCommunicationTcp(AGestionnaireEvenements, ABoucle)
{
  FBuffersCommunication[0] = new TBufferDynamique();
  FBuffersCommunication[1] = new TBufferDynamique();
  Tracer("TCommunicationTcpClient.Create () formats émission/réception initialisés", 1);
}

TCommunicationTcpClient::~TCommunicationTcpClient()
{
  if (FActif) DesactiverCommunication(MDA_Aucun);
  LibererSocket();
  FTimerKeepAlive.Activer(false);
  for (auto*& b : FBuffersCommunication) b->ReleaseRef();
}

void TCommunicationTcpClient::LibererSocket()
{
  if (FSocket) FSocket->Fermer(false);
  FSocket.reset();
  FSocketValide = false;
  FConnecte = false;
}

std::string TCommunicationTcpClient::AdresseIPSocketServeur() const { return FSocket ? FSocket->AdresseDistante() : std::string(); }

std::string TCommunicationTcpClient::GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion)
{
  if (FSocket && FSocket->Connecte())
    return Format(R"({"type":"tcp","role":"client","localaddress":"%0:s:%1:d","remoteaddress":"%2:s:%3:d","cnxid":"#%4:d"})",
                  {FSocket->AdresseLocale(), FSocket->PortLocal(), FSocket->AdresseDistante(), FSocket->PortDistant(),
                   AIdentConnexion});
  return Format(R"({"type":"tcp","role":"client","cnxid":"#%0:d"})", {AIdentConnexion});
}

bool TCommunicationTcpClient::ActiverCommunication()
{
  try
  {
    LibererSocket();
    asio::io_context* contexte = ContexteAsio(FBoucle);
    if (!contexte) return false;
    FSocket = std::make_shared<TSocketTcp>(*contexte, Observateur());
    FSocketValide = true;
    TracerFormat(R"(TCommunicationTcpClient(%x).ActiverCommunication (port serveur = "%d", adresse serveur = "%s") socket = %d)",
                  {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)), FPortDistant, FAdresseDistant, -1},
           2);
    FIdentConnexionDirecte = FIdentConnexionServeurDonnees = FIdentConnexionServeurLicences = 0;
    FNomCanal.clear();
    std::string adresse;
    for (char c : FAdresseDistant)
      if (c != ' ') adresse += c;
    const bool estAdresse = TIPAddress::Parse(adresse) != nullptr;
    FSocket->Connecter(estAdresse ? adresse : FAdresseDistant, estAdresse, FPortDistant);
    TCommunicationTcp::ActiverCommunication();
    FBuffersCommunication[0]->Clear();
    FBuffersCommunication[1]->Clear();
    return true;
  }
  catch (const std::exception&)
  {
    LibererSocket();
    return false;
  }
}

bool TCommunicationTcpClient::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
  TCommunicationTcp::DesactiverCommunication(AMode);
  FBuffersCommunication[0]->Clear();
  FBuffersCommunication[1]->Clear();
  if (FSocket) FSocket->Fermer(false);
  FConnecte = false;
  FSocketValide = false;
  Tracer("TCommunicationTcpClient.DesactiverCommunication () formats émission/réception initialisés", 1);
  return true;
}

void TCommunicationTcpClient::ConnexionSocket(TSocketTcp* ASocket)
{
  TracerFormat("TCommunicationTcpClient.ConnexionSocket() socket=%d--->", {ASocket->Descripteur()}, 2);
  FCodeErreur = 0;
  const std::string distante = ASocket->AdresseDistante();
  auto ip = TIPAddress::Parse(distante);
  if (ASocket->PortLocal() == ASocket->PortDistant() &&
      ((ip && ip->IsLoopback()) || EstAdresseLocale(distante, true)))
  {
    // Connected to itself: nothing listened on that port.
    ASocket->Fermer(true);
    return;
  }
  AppliquerTaillesTampons(ASocket->Descripteur());
  ASocket->DemarrerLecture();
  FConnecte = true;
  if (SurConnexion) SurConnexion(this, FIdentConnexionDirecte, 0);
  ActiverMinuterieHeartbeat();
}

void TCommunicationTcpClient::DeconnexionSocket(TSocketTcp*)
{
  FConnecte = false;
  if (FActif) Desactiver(MDA_Aucun);
  if (SurDeconnexion) SurDeconnexion(this, FIdentConnexionDirecte, 0, FNomCanal);
}

void TCommunicationTcpClient::FermerSocket(TSocketTcp* ASocket)
{
  if (ASocket == FSocket.get()) Desactiver(MDA_Aucun);
}

void TCommunicationTcpClient::SignalerMauvaisFormat(TSocketTcp* ASocket, const std::string& ANomCanal,
                                                    const std::string& ARaison)
{
  Desactiver(MDA_Aucun);
  TCommunicationTcp::SignalerMauvaisFormat(ASocket, ANomCanal, ARaison);
}

bool TCommunicationTcpClient::GetBufferSocket(TSocketTcp*, int AQuelle, TBufferDynamique*& ABuffer, std::int32_t& AIdent)
{
  ABuffer = FBuffersCommunication[AQuelle == 0 ? 0 : 1];
  AIdent = 0;
  return true;
}

void TCommunicationTcpClient::EnvoyerDonneesBrutes(std::int32_t, TBytes&& ATrame)
{
  if (!FSocket) return;
  auto garde = FSocket;
  EcrireTrame(garde.get(), *FBuffersCommunication[0], std::move(ATrame));
}

bool TCommunicationTcpClient::TraiterOrdre(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentSocket,
                                           const TOrdreRecu& AOrdre)
{
  switch (AOrdre.Ordre)
  {
    case CM_ENVOYER_HOST:
    {
      auto p = AOrdre.Parametres();
      TEnvoiHostServeur host;
      host.Deserialiser(TBytes(p.begin(), p.end()));  // the record goes on as far as it was read
      return OnReceptionHostServeur ? OnReceptionHostServeur(AOrdre.IdentConnexion, AAdresse, host) : true;
    }
    case CM_ENVOYER_IDENT_CONNEXION:
    {
      Tracer("TCommunicationTcpClient.TraiterEnvoiIdentConnexion", 1);
      const TIdentsConnexion idents = LireIdentsConnexion(AOrdre.Parametres());
      if (idents.IdentLocal == 0)
      {
        FIdentConnexionServeurDonnees = idents.IdentSrvDonnees;
        FIdentConnexionServeurLicences = idents.IdentSrvLicences;
        FIdentConnexionDirecte = AOrdre.IdentConnexion;
        FNomCanal = GetInfoConnexionDepuisIdent(FIdentConnexionDirecte);
      }
      if (SurAffectationIdentConnexion) SurAffectationIdentConnexion(idents.IdentLocal, idents.IdentFinal);
      if (SurCommunicationPrete)
        SurCommunicationPrete(idents.IdentLocal, idents.IdentFinal, idents.IdentSrvDonnees, idents.IdentSrvLicences);
      if (idents.IdentLocal == 0 && FActif) EnvoyerHostClient(DuClient(0), VHC_HostClient);
      return true;
    }
    default: return TCommunicationTcp::TraiterOrdre(AAdresse, AIdentSocket, AOrdre);
  }
}

void TCommunicationTcpClient::SendHeartBeat(TCommunicationTcp*) { EnvoyerOrdre(DuClient(0), CM_HEARTBEAT); }

void TCommunicationTcpClient::RemplirInfosHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient)
{
  TCommunicationTcp::RemplirInfosHostClient(AIdentConnexion, AHostClient);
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
  EnvoyerOrdre(DuClient(0), CM_DEMANDER_IDENT_CONNEXION, {bloc});
}

void TCommunicationTcpClient::NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur)
{
  TBytes bloc(4);
  for (int i = 0; i < 4; ++i) bloc[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(AIdentConnexionServeur) >> (8 * i));
  EnvoyerOrdre(DuClient(0), CM_NOTIFDECONNEXIONCLIENTPASSERELLE, {bloc});
}

void TCommunicationTcpClient::GetTailleBuffersSocket(std::int32_t& AReception, std::int32_t& AEnvoi)
{
  AReception = AEnvoi = 0;
  if (FSocket && FSocket->Ouvert()) LireTaillesTamponsSocket(FSocket->Descripteur(), AReception, AEnvoi);
}

bool TCommunicationTcpClient::EstEnConnexionInterne() const
{
  std::string adresse = FSocket && FSocket->Connecte() ? FSocket->AdresseDistante() : FAdresseDistant;
  auto ip = TIPAddress::Parse(adresse);
  return ip && (ip->IsPrivate() || ip->IsLoopback());
}
