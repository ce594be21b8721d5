/*
 * Searches for servers by UDP and lets the user choose one in a modal dialog. A timer sends the
 * request to a multicast group or to a broadcast address, and a socket notifier reads the answers
 * into a table that has one row per sender address. After each tick and each decoded answer,
 * expired rows are removed and the displayed lines rebuilt, with the selection carried over by
 * address. A second dialog edits the port and the group; accepting it empties the table and starts
 * the search again. The static Executer methods run each dialog from creation to result.
 */
#include "console/servers/RechercheServeurParUDP.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TInfoColonneListeServeursUDP)
KV_CLASSE_IMPL(TFicheRechercheServeurParUDP)
KV_CLASSE_IMPL(TFicheParametrageRechercheUDP)

// Named: the library's sources are compiled several to a unit.
namespace recherche_serveur_udp
{
// Both tables are indexed by TypeColListeServeursUDP, as is the title table in
// DessinerCelluleTitre, so their order has to follow that enumeration. The names also serve as
// keys to read and set column widths.
constexpr const char* cNomsColonnes[] = {"NomPoste", "NomBase", "Version"};
constexpr std::int32_t cLargeursColonnes[] = {162, 390, 230};
// How long a row outlives its server's latest answer. It has to stay longer than the timer's
// interval, or rows would vanish between two requests.
constexpr std::int64_t cDureeVieMs = 7000;
// Above the largest payload a UDP datagram over IPv4 can carry, 65507 bytes, so an ordinary answer
// is not cut.
constexpr std::size_t cTailleReception = 100000;
constexpr std::uint16_t cPictoParametrage = 0xF013;
// The low byte is red: 0x0080FF reads as red 255, green 128, blue 0. Orange marks a mandatory
// update, red an incompatible server.
constexpr TColor cOrange = 0x0080FF;
constexpr TColor cRouge = 0x0000FF;

// The function-local static is built at the first call, whatever the initialisation order of other
// units. Returning a reference lets the same function serve to set the observer and to call it.
std::function<void(TFicheRechercheServeurParUDP*)>& ObservateurRecherche()
{
  static std::function<void(TFicheRechercheServeurParUDP*)> observateur;
  return observateur;
}

std::function<void(TFicheParametrageRechercheUDP*)>& ObservateurParametrage()
{
  static std::function<void(TFicheParametrageRechercheUDP*)> observateur;
  return observateur;
}

// Shared by the dialogs created afterwards. The constructor reads the timer interval from here, so
// a change must come before the dialog is created to affect its ticks.
TEnvironnementRechercheUDP& Environnement()
{
  static TEnvironnementRechercheUDP environnement;
  return environnement;
}

// Compares the whole structure, port and unused bytes included, so addresses must be zeroed before
// they are filled or equal ones would differ. Two servers on one host with different ports stay
// distinct. For IPv4 the port precedes the address in memory, so the order is by port first, then
// by address.
std::int32_t ComparerOctets(const sockaddr_storage& A, const sockaddr_storage& B)
{
  const int c = std::memcmp(&A, &B, sizeof(sockaddr_storage));
  return (c > 0) - (c < 0);
}

// Bit i stands for the element of value i: 5, binary 101, gives the elements 0 and 2. The cast to
// unsigned keeps the shift well defined for negative values; -1 includes all 32.
template <class E>
TEnsemble<E> EnsembleDepuisBits(std::int32_t ABits)
{
  TEnsemble<E> r;
  for (int i = 0; i < 32; ++i)
    if ((static_cast<std::uint32_t>(ABits) >> i) & 1u) r.Inclure(static_cast<E>(i));
  return r;
}

// The sender's address without its port, as text.
std::string AdresseSansPort(sockaddr_storage AAdresse)
{
  // The parameter is a copy, so the caller's address keeps its port. Each family stores the port
  // through its own setter; an address of another family is left as it is.
  if (AAdresse.ss_family == AF_INET) AffecterPortIPv4(AAdresse, 0);
  if (AAdresse.ss_family == AF_INET6) AffecterPortIPv6(AAdresse, 0);
  return AdresseSocketEnChaine(AAdresse);
}

std::string TexteException(const std::exception& AException) { return AException.what(); }

// A field's text without its surrounding blanks.
std::string TexteEpure(const QLineEdit* AChamp)
{
  const std::string texte = AChamp->text().toStdString();
  return std::string(TrimBlancs(texte));
}
}  // namespace recherche_serveur_udp
using namespace recherche_serveur_udp;

// The single rule for what may be chosen, used by the list's selection filter and by the state of
// the create button. A mandatory update is still accepted, although the list draws it in orange;
// the two incompatible verdicts are not.
bool ServeurUDPSelectionnable(TypeCompatibiliteApplications AVerdict)
{
  return AVerdict == CA_MiseAJourInutile || AVerdict == CA_MiseAJourPossible || AVerdict == CA_MiseAJourObligatoire ||
         AVerdict == CA_VersionsCompatibles;
}

// ---------------------------------------------------------------------------

TXiServeurSignaleUDP::TXiServeurSignaleUDP()
{
  using T = TypeAffichageServeurUDP;
  // Two orders over the same rows: this one finds a server by its address, the next one gives the
  // display order.
  FParAdresse = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) { return ComparerOctets(A.Adresse, B.Adresse); });
  FAffichage = &CreerIndex(true, [](const T& A, const T& B, std::int32_t) {
    // Local servers come first. Among the others, and among the local ones, the address decides,
    // and the base name only separates rows whose addresses are equal.
    if (A.AdresseLocale != B.AdresseLocale) return A.AdresseLocale ? -1 : 1;
    const std::int32_t c = ComparerOctets(A.Adresse, B.Adresse);
    if (c != 0) return c;
    return ComparerChainesLocaleUtilisateur(A.NomBase, B.NomBase);
  });
}

std::uint32_t TXiServeurSignaleUDP::NumeroDeAdresse(const sockaddr_storage& AAdresse) const
{
  // The key is a row with only its address filled in, which is enough because the comparison of
  // FParAdresse reads no other field. Callers take a result of 0 as no such server.
  TypeAffichageServeurUDP cle;
  cle.Adresse = AAdresse;
  return FParAdresse->PremierNumeroPourCle(cle, 0);
}

std::vector<std::uint32_t> TXiServeurSignaleUDP::NumerosAffiches() const
{
  std::vector<std::uint32_t> r;
  TIndexXi::TPosition p;
  // Row number 0 marks the end of the walk, so an empty table gives an empty vector.
  for (FAffichage->Premier(p); p.Numero != 0; FAffichage->Suivant(p)) r.push_back(p.Numero);
  return r;
}

// ---------------------------------------------------------------------------

TInfoColonneListeServeursUDP& TInfoColonneListeServeursUDP::CreateCol(TFicheRechercheServeurParUDP* AFiche,
                                                                       TKVSkinListe& AListe,
                                                                       TypeColListeServeursUDP AColonne,
                                                                       std::int32_t ALargeur)
{
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColonneListeServeursUDP>(AListe, nullptr,
                                                                                   cNomsColonnes[AColonne], ALargeur, "");
  // Set once the column already exists in the list, which is why the drawing and edit methods test
  // FFiche before using it.
  c.FFiche = AFiche;
  c.FColonne = AColonne;
  // Its edit procedure is the choice of the row; no cell is ever edited.
  c.SetEditable(true);
  return c;
}

void TInfoColonneListeServeursUDP::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect,
                                                   TListORBDrawState)
{
  // Grid rows count the title row, displayed servers do not: with one fixed row, grid row 1 is
  // server 0.
  if (FFiche && Grille()) FFiche->DessinerCellule(*this, ARow - Grille()->FixedRows(), ARect);
}

void TInfoColonneListeServeursUDP::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect,
                                                        TListORBDrawState)
{
  if (FFiche) FFiche->DessinerCelluleTitre(*this, ARect);
}

void TInfoColonneListeServeursUDP::AppliquerProcedureEdition(std::int32_t, std::int32_t, TypeToucheDeValidation&,
                                                             bool& AContinuer)
{
  // Refuses the cell editor in every case; the edit gesture is turned into accepting the selected
  // row instead.
  AContinuer = false;
  if (FFiche) FFiche->EditerLigne();
}

// ---------------------------------------------------------------------------

TFicheRechercheServeurParUDP::TFicheRechercheServeurParUDP(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(RechercheServeurParUDP_RS_Caption), 1),
      FServeurs(std::make_unique<TXiServeurSignaleUDP>()),
      FEnvironnement(Environnement())
{
  // Builds the controls and their connections only. The columns, the socket and the first request
  // belong to Initialiser, which must run before the dialog is shown. The controls have Qt
  // parents, which delete them.
  SetName("FicheRechercheServeurParUDP");
  SetResizeable(true);
  resize(860, 360);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(6);

  FPanelConfiguration = new TKVSkinPanel(this);
  FPanelConfiguration->SetName("PanelConfiguration");
  auto* configuration = new QHBoxLayout(FPanelConfiguration);
  configuration->setContentsMargins(0, 0, 0, 0);
  configuration->setSpacing(5);
  FLabelConsigne = new TKVLabel(FPanelConfiguration);
  FLabelConsigne->SetName("LabelConsigne");
  FLabelConsigne->SetCaption(LoadResString(RechercheServeurParUDP_RS_Consigne));
  FEditPortUDP = new TKVEdit(FPanelConfiguration);
  FEditPortUDP->SetName("EditPortUDP");
  FEditPortUDP->setFixedWidth(70);
  // Leaving this field is handled in eventFilter, which calls EditPortUDPExit.
  FEditPortUDP->installEventFilter(this);
  FBoutonParametrage = new TKVFlatBoutonImage(FPanelConfiguration);
  FBoutonParametrage->SetName("BoutonParametrage");
  FBoutonParametrage->SetPicto(cPictoParametrage, clNone);
  FBoutonParametrage->setFixedSize(24, 24);
  configuration->addWidget(FLabelConsigne);
  configuration->addWidget(FEditPortUDP);
  configuration->addWidget(FBoutonParametrage);
  configuration->addStretch(1);
  principal->addWidget(FPanelConfiguration);

  FListeServeursUDP = new TKVSkinListe(this);
  FListeServeursUDP->SetName("ListeServeursUDP");
  // One row at a time: the choice is of one server.
  FListeServeursUDP->SetORBOptions(TORBOptions{});
  FListeServeursUDP->SetFixedRows(1);
  FListeServeursUDP->installEventFilter(this);
  principal->addWidget(FListeServeursUDP, 1);

  FPanelBoutons = new TKVSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  auto* boutons = new QHBoxLayout(FPanelBoutons);
  boutons->setContentsMargins(0, 0, 0, 0);
  boutons->addStretch(1);
  FBoutonCreer = new TKVButton(FPanelBoutons);
  FBoutonCreer->SetName("BoutonCreer");
  // Stays disabled until MettreAJourBoutonCreer finds exactly one selected server that may be
  // chosen.
  FBoutonCreer->setEnabled(false);
  FBoutonFermer = new TKVButton(FPanelBoutons);
  FBoutonFermer->SetName("BoutonFermer");
  FBoutonFermer->SetCaption(LoadResString(RechercheServeurParUDP_RS_Fermer));
  boutons->addWidget(FBoutonCreer);
  boutons->addWidget(FBoutonFermer);
  principal->addWidget(FPanelBoutons);

  connect(FBoutonCreer, &QPushButton::clicked, this, [this] {
    if (FBoutonCreer->isEnabled()) SetModalResult(mrOk);
  });
  connect(FBoutonFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FBoutonParametrage->SetOnClick([this](TObject*) { BoutonParametrageClick(); });
  FListeServeursUDP->SetSurSelection([this](TObject*) { MettreAJourBoutonCreer(); });
  // A server this console refuses is listed with its verdict, never chosen.
  FListeServeursUDP->SetSurRequeteSelection([this](TObject*, TListCoord ACellule) {
    // A click on the title row gives -1 here, for which ServeurDeLigne returns null, so the title
    // cannot be selected either.
    const TypeAffichageServeurUDP* s = ServeurDeLigne(ACellule.Y - FListeServeursUDP->Grille().FixedRows());
    return s && ServeurUDPSelectionnable(s->VersionCompatible);
  });

  FTimer = new QTimer(this);
  // Only the interval is set; Initialiser starts the timer once the socket is open.
  FTimer->setInterval(FEnvironnement.IntervalleMs);
  connect(FTimer, &QTimer::timeout, this, [this] { TraiterMinuterie(); });
}

TFicheRechercheServeurParUDP::~TFicheRechercheServeurParUDP()
{
  // No tick may send on a closed socket, so the timer stops first. The descriptor is a plain
  // integer and would stay open without the explicit close.
  FTimer->stop();
  FermerSocket();
}

void TFicheRechercheServeurParUDP::SetObservateurOuverture(std::function<void(TFicheRechercheServeurParUDP*)> AObservateur)
{
  // The observer is called by Executer with the initialised dialog just before it is shown. An
  // empty function removes it.
  ObservateurRecherche() = std::move(AObservateur);
}

void TFicheRechercheServeurParUDP::SetEnvironnement(TEnvironnementRechercheUDP AEnvironnement)
{
  Environnement() = std::move(AEnvironnement);
}

std::int64_t TFicheRechercheServeurParUDP::Maintenant() const
{
  // Expiry times are both set and tested through this method, so they stay on one clock, in
  // milliseconds, whether it is the supplied one or the system tick count.
  return FEnvironnement.Horloge ? FEnvironnement.Horloge() : TickCountActuel();
}

bool TFicheRechercheServeurParUDP::Executer(TypeParametresRechercheUDP& AParametres,
                                            const TypeParametresRechercheUDP& AParametresParDefaut,
                                            IInformationApplication* AInformationApplication, bool AAvecNomBase,
                                            std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                            std::int32_t AApplications, const std::string& ALibelleBoutonCreer,
                                            TypeAffichageServeurUDP& AServeur, const std::string& ATitre,
                                            const std::string& AConsigne)
{
  // The smart pointer destroys the dialog at every exit, even though it also has the main form as
  // its owner.
  std::unique_ptr<TFicheRechercheServeurParUDP> fiche(
      TKVCustomForm::Creer<TFicheRechercheServeurParUDP>(Ecran::FormePrincipale()));
  fiche->SetPosition(poMainFormCenter);
  try
  {
    fiche->Initialiser(AParametres, AParametresParDefaut, AInformationApplication, AAvecNomBase, ANombreNumerosVersion,
                       AProduits, AApplications, ALibelleBoutonCreer, ATitre, AConsigne);
  }
  catch (const std::exception& e)
  {
    // A failure to open the socket or to send the first request ends here: the user sees the
    // message, no dialog opens and the caller's parameters are unchanged.
    SignalerErreurSimpleSansTitre(TexteException(e));
    return false;
  }
  if (ObservateurRecherche()) ObservateurRecherche()(fiche.get());
  // An accepted dialog is not enough: there must also be exactly one selected row when it closes.
  const bool ok = fiche->ShowModal() == mrOk && fiche->FListeServeursUDP->GetNbLignesSelectionnees() == 1;
  // Done before the result is tested, so a port or group changed in the dialog reaches the caller
  // even when the user cancels.
  AParametres = fiche->FParametres;
  if (!ok) return false;
  const TypeAffichageServeurUDP* s = fiche->ServeurDeLigne(fiche->FListeServeursUDP->GetLigneSelectionnee(1) - 1);
  if (!s) return false;
  // Copied out while the dialog still exists, since its table goes with it. On the paths that
  // return false, AServeur is left untouched.
  AServeur = *s;
  return true;
}

void TFicheRechercheServeurParUDP::Initialiser(const TypeParametresRechercheUDP& AParametres,
                                               const TypeParametresRechercheUDP& AParametresParDefaut,
                                               IInformationApplication* AInformationApplication, bool AAvecNomBase,
                                               std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                               std::int32_t AApplications, const std::string& ALibelleBoutonCreer,
                                               const std::string& ATitre, const std::string& AConsigne)
{
  // 1. the request: header, then the informative text.
  const std::string libelle = AInformationApplication ? AInformationApplication->LibelleVersion(4, 0) : std::string();
  const std::string texte = Format(LoadResString(RechercheServeurParUDP_RS_Demande_S), {libelle});
  // The request is the header constant, the seven letters, then the text's bytes, with no
  // terminator and no length. It is built once and sent unchanged at each tick.
  FDemande.assign({ENTETE_SIGNALEMENT, 'K', 'o', 'v', 'a', 'l', 'i', 'n'});
  FDemande.insert(FDemande.end(), texte.begin(), texte.end());
  // No answer has been seen yet, which lets the timer alternate between the group and the
  // broadcast address.
  FSansReponseMulticast = true;
  FNombreNumerosVersion = ANombreNumerosVersion;
  FProduits = AProduits;
  FApplications = AApplications;
  // Without application information the version label is empty and FProgramme keeps the values it
  // was created with.
  if (AInformationApplication)
  {
    FProgramme.Version = AInformationApplication->Version();
    FProgramme.PaysDistribution = AInformationApplication->PaysDistribution();
  }
  // 2.
  if (!ATitre.empty()) SetCaption(ATitre);
  if (!AConsigne.empty()) FLabelConsigne->SetCaption(AConsigne);
  // 3.
  FParametres = AParametres;
  FParametresParDefaut = AParametresParDefaut;
  // 4.
  TKVSkinListe& l = *FListeServeursUDP;
  // Starts from no columns; the base name column exists only when the caller asks for it, and
  // FAvecNomBase tells the drawing and width code about it.
  l.ViderColonnes();
  l.SetFixedCols(0);
  l.SetFixedRows(1);
  TInfoColonneListeServeursUDP::CreateCol(this, l, colNomPoste, cLargeursColonnes[colNomPoste]);
  if (AAvecNomBase) TInfoColonneListeServeursUDP::CreateCol(this, l, colNomBase, cLargeursColonnes[colNomBase]);
  TInfoColonneListeServeursUDP::CreateCol(this, l, colVersion, cLargeursColonnes[colVersion]);
  l.MettreAJourColonnes();
  FAvecNomBase = AAvecNomBase;
  // Until this is set AjusterColonnes does nothing, since a resize event can arrive before the
  // columns it measures exist.
  FColonnesCreees = true;
  AjusterColonnes();
  // 5.
  FEditPortUDP->setText(QString::fromStdString(PortEnChaine(FParametres.PortUDPServeur)));
  // Has to follow the assignment of FParametres and precede the first send, which reads the
  // destinations computed here.
  CalculerDestinations();
  // 6.
  FBoutonCreer->SetCaption(ALibelleBoutonCreer);
  // 7. 8.
  OuvrirSocket();
  FTimer->start();
  // Calls the throwing form on purpose of the opening: an error here reaches Executer, which gives
  // up, whereas later sends go through EnvoyerEtSignaler and the search continues.
  EnvoyerDemande(0);
}

void TFicheRechercheServeurParUDP::CalculerDestinations()
{
  // Slot 0 is the multicast group, slot 1 the broadcast address, both on the same port. The
  // broadcast text is assembled first, so port 55000 adds ":55000" to it. To be called again
  // whenever the port or the group changes.
  const std::uint16_t port = FParametres.PortUDPServeur;
  FDestinations[0] = FParametres.AdresseGroupeMulticastV4;
  if (FDestinations[0].ss_family == AF_INET) AffecterPortIPv4(FDestinations[0], port);
  FDestinations[1] = ChaineEnAdresseSocket(AF_INET, Format("%s:%d", {FEnvironnement.AdresseDiffusion, port}));
}

void TFicheRechercheServeurParUDP::OuvrirSocket()
{
  const std::string echec = LoadResString(RechercheServeurParUDP_RS_EchecInitialisation_DSS);
  // Non-blocking, because TraiterReception reads until nothing is left and would otherwise freeze
  // the GUI thread on its last call. The close-on-exec flag keeps the descriptor out of programs
  // started by this one.
  FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (FSocket < 0)
  {
    FSocket = -1;
    throw ExceptionWinsock(echec, "socket");
  }
  auto echouer = [&](const char* AFonction) {
    // The exception is built before the socket is closed, because close can change errno.
    EOSError e = ExceptionWinsock(echec, AFonction);
    FermerSocket();
    throw e;
  };
  // All zero but the family: any local interface, and port 0, for which the system picks a free
  // port. Requests leave from that port; PortLocal reads it back.
  sockaddr_in locale{};
  locale.sin_family = AF_INET;
  if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&locale), sizeof locale) != 0) echouer("bind");
  const int un = 1;
  // Without this option the system refuses to send to a broadcast address.
  if (::setsockopt(FSocket, SOL_SOCKET, SO_BROADCAST, &un, sizeof un) != 0) echouer("setsockopt");
  // Read events only, on the GUI thread's loop.
  FNotification = std::make_unique<QSocketNotifier>(FSocket, QSocketNotifier::Read);
  connect(FNotification.get(), &QSocketNotifier::activated, this, [this] { TraiterReception(); });
}

void TFicheRechercheServeurParUDP::FermerSocket()
{
  // The notifier goes before the descriptor is closed, or Qt would go on watching a number that
  // the system may give to another file. The -1 set at the end makes a second call harmless.
  FNotification.reset();
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

std::uint16_t TFicheRechercheServeurParUDP::PortLocal() const
{
  // Returns 0 when there is no socket or its name cannot be read; otherwise the port converted
  // from network byte order.
  if (FSocket < 0) return 0;
  sockaddr_in a{};
  socklen_t l = sizeof a;
  if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &l) != 0) return 0;
  return ntohs(a.sin_port);
}

void TFicheRechercheServeurParUDP::EnvoyerDemande(std::int32_t ADestination)
{
  // Recorded before the send, so that a failed request still counts and the next tick can move on
  // to the other destination. TraiterReception reads it too.
  FDerniereDestination = ADestination;
  const sockaddr_storage& d = FDestinations[ADestination & 1];
  // The length must match the family: 28 bytes for IPv6, 16 for IPv4. A datagram is sent whole or
  // not at all, so a negative result is the only failure to test.
  const socklen_t longueur = d.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::sendto(FSocket, FDemande.data(), FDemande.size(), 0, reinterpret_cast<const sockaddr*>(&d), longueur) < 0)
    throw ExceptionWinsock(LoadResString(RechercheServeurParUDP_RS_EchecEnvoi_DSS), "sendto");
}

void TFicheRechercheServeurParUDP::EnvoyerEtSignaler(std::int32_t ADestination)
{
  // Called from Qt slots and event handlers, which an exception must not leave; the error becomes
  // a message instead.
  try
  {
    EnvoyerDemande(ADestination);
  }
  catch (const std::exception& e)
  {
    // No new tick while the message is up; the search goes on after it.
    const bool actif = FTimer->isActive();
    FTimer->stop();
    SignalerErreurSimpleSansTitre(TexteException(e));
    if (actif) FTimer->start();
  }
}

void TFicheRechercheServeurParUDP::TraiterMinuterie()
{
  // After a request to the group (0) with no answer yet, the next goes to broadcast (1), and after
  // that to the group again: 0, 1, 0, 1. Once an answer has come while 0 was the last destination,
  // each tick gives 0.
  EnvoyerEtSignaler(FDerniereDestination == 0 && FSansReponseMulticast ? 1 : 0);
  // Needed at each tick, as a silent network brings no answer that would remove the expired rows.
  Purger(true);
}

void TFicheRechercheServeurParUDP::TraiterReception()
{
  if (FSocket < 0) return;
  // One buffer serves all the datagrams of this call; only the first n bytes belong to the current
  // one.
  std::vector<std::uint8_t> tampon(cTailleReception);
  // Every waiting datagram; what cannot be read is dropped without a word.
  for (;;)
  {
    // Zeroed for each datagram because addresses are compared over their whole size. The length is
    // reset as well, since recvfrom overwrites it.
    sockaddr_storage de{};
    socklen_t l = sizeof de;
    // MSG_TRUNC makes recvfrom return the datagram's real length even when it exceeds the buffer,
    // which is what lets the size test below detect a cut one.
    const ssize_t n =
        ::recvfrom(FSocket, tampon.data(), tampon.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&de), &l);
    if (n < 0)
    {
      // Interrupted by a signal before reading: the datagram is still waiting, so try again.
      if (errno == EINTR) continue;
      return;  // nothing more waits (or a reception error, ignored)
    }
    // Larger than the buffer: dropped, as an empty datagram is.
    if (n == 0 || static_cast<std::size_t>(n) > tampon.size()) continue;
    try
    {
      const std::vector<std::uint8_t> charge =
          LireDatagrammeAnnonce(std::span<const std::uint8_t>(tampon.data(), static_cast<std::size_t>(n)));
      if (charge.empty()) continue;
      // An answer received while the group was the last destination is credited to multicast, and
      // TraiterMinuterie then stops using broadcast.
      if (FDerniereDestination == 0) FSansReponseMulticast = false;
      TraiterReponse(de, charge);
    }
    catch (const std::exception&)
    {
      // A malformed answer is one server's problem, not the search's.
    }
  }
}

void TFicheRechercheServeurParUDP::TraiterReponse(const sockaddr_storage& ADe, const std::vector<std::uint8_t>& ACharge)
{
  // A payload that does not decode leaves the table and the display as they are.
  TEnvoiHostServeur h;
  if (!h.Deserialiser(ACharge)) return;
  TypeAffichageServeurUDP s;
  s.Adresse = ADe;
  // The port is removed first, as the question is about the host alone.
  s.AdresseLocale = EstAdresseLocale(AdresseSansPort(ADe), false);
  s.PortTCP = h.FPortTCP;
  s.Hote = h.FHost;
  s.GenreProduit = h.FGenreProduit;
  s.NomBase = h.FNomFichier;
  s.Version = h.FVersion;
  s.StrVersion = h.FStrVersion;
  TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
  // The verdict is worked out once per answer and stored in the row; drawing, selection and the
  // create button only read it.
  s.VersionCompatible =
      CompatibiliteHostServeur(h, FProgramme, FNombreNumerosVersion, 0, 0, EnsembleDepuisBits<TypeProduitKovalin>(FProduits),
                               EnsembleDepuisBits<TypeGenreApplicationKovalin>(FApplications), cause);
  // Each answer pushes the limit back: one received at 10000 sets 17000, and the row goes at the
  // first purge after that time.
  s.TickcountMax = Maintenant() + cDureeVieMs;
  try
  {
    // The address with its port identifies the server: a known one has its row replaced, a number
    // of 0 means a new one.
    if (const std::uint32_t n = FServeurs->NumeroDeAdresse(s.Adresse))
      FServeurs->Modifier(n, s);
    else
      FServeurs->Ajouter(s);
  }
  catch (const std::exception&)
  {
    // The row stays as it was.
  }
  Purger(true);
}

void TFicheRechercheServeurParUDP::Purger(bool AGarderSelection)
{
  TKVSkinListe& l = *FListeServeursUDP;
  std::optional<sockaddr_storage> selection;
  // The selection is kept as an address because rows move when servers come and go. It has to be
  // read before FLignes is rebuilt; the 1 taken off is the title row.
  if (AGarderSelection && l.GetNbLignesSelectionnees() > 0)
    if (const TypeAffichageServeurUDP* s = ServeurDeLigne(l.GetLigneSelectionnee(1) - 1)) selection = s->Adresse;
  const std::int64_t maintenant = Maintenant();
  std::vector<std::uint32_t> perimes;
  // Expired numbers are gathered first and removed after the walk, so the table does not change
  // while it is being read.
  for (const std::uint32_t n : FServeurs->ListeNumeros())
    if (const TypeAffichageServeurUDP* s = FServeurs->Ligne(n); s && s->TickcountMax < maintenant) perimes.push_back(n);
  for (const std::uint32_t n : perimes) FServeurs->SupprimerArticle(n);
  // Rebuilt straight after the removals, since FLignes would otherwise still hold numbers of
  // deleted rows.
  FLignes = FServeurs->NumerosAffiches();
  // The title row is counted: three servers make four rows.
  l.SetRowCount(l.FixedRows() + static_cast<std::int32_t>(FLignes.size()));
  if (selection)
  {
    // If the selected server has expired, no line matches and the selection stays empty, which
    // disables the create button below.
    l.ViderSelection();
    for (std::size_t i = 0; i < FLignes.size(); ++i)
      if (ComparerOctets(FServeurs->Ligne(FLignes[i])->Adresse, *selection) == 0)
        l.SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
  }
  MettreAJourBoutonCreer();
  l.Invalidate();
}

void TFicheRechercheServeurParUDP::RelancerRecherche()
{
  // Old answers may come from servers that the new port or group does not reach, so the table,
  // lines and selection are all emptied before the request goes out to the group. The timer keeps
  // its own pace.
  CalculerDestinations();
  FListeServeursUDP->ViderSelection();
  FServeurs->Vider();
  FLignes.clear();
  FListeServeursUDP->SetRowCount(FListeServeursUDP->FixedRows());
  MettreAJourBoutonCreer();
  EnvoyerEtSignaler(0);
}

void TFicheRechercheServeurParUDP::MettreAJourBoutonCreer()
{
  // Recomputed after each purge as well as on selection, because a new answer can change the
  // verdict of a server already selected.
  bool actif = false;
  if (FListeServeursUDP->GetNbLignesSelectionnees() == 1)
    if (const TypeAffichageServeurUDP* s = ServeurDeLigne(FListeServeursUDP->GetLigneSelectionnee(1) - 1))
      actif = ServeurUDPSelectionnable(s->VersionCompatible);
  FBoutonCreer->setEnabled(actif);
}

void TFicheRechercheServeurParUDP::EditerLigne()
{
  // The state is refreshed first, so the dialog closes only if the selected row may be chosen at
  // this moment.
  MettreAJourBoutonCreer();
  if (FBoutonCreer->isEnabled()) SetModalResult(mrOk);
}

std::vector<TypeAffichageServeurUDP> TFicheRechercheServeurParUDP::ServeursAffiches() const
{
  // The result holds copies in display order, which later purges do not affect.
  std::vector<TypeAffichageServeurUDP> r;
  for (const std::uint32_t n : FLignes)
    if (const TypeAffichageServeurUDP* s = FServeurs->Ligne(n)) r.push_back(*s);
  return r;
}

const TypeAffichageServeurUDP* TFicheRechercheServeurParUDP::ServeurDeLigne(std::int32_t ALigne) const
{
  // ALigne counts from 0 without the title row. Anything out of range, such as -1 for the title or
  // any line of an empty list, gives null, so callers must test the result. The pointer is for
  // immediate use, as a purge may remove the row.
  if (ALigne < 0 || static_cast<std::size_t>(ALigne) >= FLignes.size()) return nullptr;
  return FServeurs->Ligne(FLignes[static_cast<std::size_t>(ALigne)]);
}

void TFicheRechercheServeurParUDP::EditPortUDPExit()
{
  const std::string texte = TexteEpure(FEditPortUDP);
  // Left empty: nothing restarts.
  if (texte.empty()) return;
  {
    std::uint16_t port = 0;
    std::string message;
    if (VerifierChainePort(texte, true, {}, port, message))
    {
      // Only a different port empties the list and restarts the search; leaving the field
      // unchanged costs nothing.
      if (port != FParametres.PortUDPServeur)
      {
        FParametres.PortUDPServeur = port;
        RelancerRecherche();
      }
    }
    else
    {
      SignalerMessageSimple(message, std::string());
      FEditPortUDP->setFocus();
    }
  }
  // Reached after a refused text too: with port 55000 in force, the field shows 55000 again once
  // the message is closed. For an accepted port it also drops the blanks typed around it.
  FEditPortUDP->setText(QString::fromStdString(PortEnChaine(FParametres.PortUDPServeur)));
}

void TFicheRechercheServeurParUDP::BoutonParametrageClick()
{
  // A cancelled dialog changes nothing. An accepted one has already updated FParametres, so the
  // port field is brought into line before the search restarts.
  if (!TFicheParametrageRechercheUDP::Executer(FParametres, FParametresParDefaut)) return;
  FEditPortUDP->setText(QString::fromStdString(PortEnChaine(FParametres.PortUDPServeur)));
  RelancerRecherche();
}

void TFicheRechercheServeurParUDP::DessinerCellule(TInfoColonneListeServeursUDP& AColonne, std::int32_t ALigne,
                                                   const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  const TypeAffichageServeurUDP* s = ServeurDeLigne(ALigne);
  // The grid can ask for a line that no longer has a server; nothing is drawn then.
  if (!g || !s) return;
  TCanvas& canvas = g->GetCanvasCourant();
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.Brush().Style = bsClear;
  std::string texte;
  // A server with no product assigned has no useful details: it is shown in italics by its
  // address, with one message in place of the remaining cells.
  if (s->GenreProduit == PKV_NONASSIGNE)
  {
    canvas.Font().SetStyle(canvas.Font().Style() | fsItalic);
    if (AColonne.Colonne() == colNomPoste)
      texte = AdresseSocketEnChaine(s->Adresse);
    else
    {
      // The cells after the first are one: the text is drawn once, across them.
      const TypeColListeServeursUDP premiere = FAvecNomBase ? colNomBase : colVersion;
      if (AColonne.Colonne() != premiere) return;
      // Widened over the version column: with the initial widths the text gets 390 + 230 = 620
      // pixels, less the margin. Without the base name column, the version cell holds it alone.
      if (premiere == colNomBase) r.Right += FListeServeursUDP->GetLargeurColonne(cNomsColonnes[colVersion]);
      texte = LoadResString(RechercheServeurParUDP_RS_ServeurIndetermine);
    }
  }
  else
  {
    switch (AColonne.Colonne())
    {
      case colNomPoste:
        // The address replaces a missing host name. The port shown is the TCP one from the answer,
        // not the UDP port it came from: host "srv" with port 4000 gives "srv : 4000".
        texte = Format("%s : %d", {s->Hote.empty() ? AdresseSansPort(s->Adresse) : s->Hote, s->PortTCP});
        break;
      case colNomBase: texte = s->NomBase; break;
      case colVersion:
        texte = s->StrVersion;
        // Only these verdicts change the colour; the others keep the font colour already set on
        // the canvas.
        if (s->VersionCompatible == CA_MiseAJourObligatoire)
          canvas.Font().SetColor(cOrange);
        else if (s->VersionCompatible == CA_VersionsIncompatibles || s->VersionCompatible == CA_ApplicationsIncompatibles)
          canvas.Font().SetColor(cRouge);
        break;
    }
  }
  // Whatever the server sent is plain text.
  canvas.DrawText(texte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TFicheRechercheServeurParUDP::DessinerCelluleTitre(TInfoColonneListeServeursUDP& AColonne, const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  if (!g) return;
  // Same order as TypeColListeServeursUDP, which indexes it.
  const TResourceString* titres[] = {&RechercheServeurParUDP_RS_TitrePoste, &RechercheServeurParUDP_RS_TitreNomBase,
                                     &RechercheServeurParUDP_RS_TitreVersion};
  TCanvas& canvas = g->GetCanvasCourant();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.Brush().Style = bsClear;
  canvas.DrawText(LoadResString(*titres[AColonne.Colonne()]), r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TFicheRechercheServeurParUDP::AjusterColonnes()
{
  TKVSkinListe& l = *FListeServeursUDP;
  if (!FColonnesCreees) return;
  std::int32_t autres = l.GetLargeurColonne(cNomsColonnes[colVersion]);
  if (FAvecNomBase) autres += l.GetLargeurColonne(cNomsColonnes[colNomBase]);
  // The vertical bar's room stays free.
  const std::int32_t reste = l.width() - autres - 30;
  l.SetLargeurColonne(cNomsColonnes[colNomPoste], std::max<std::int32_t>(60, reste));
}

void TFicheRechercheServeurParUDP::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinForm::resizeEvent(AEvenement);
  AjusterColonnes();
}

bool TFicheRechercheServeurParUDP::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The filter only observes: the event still goes to the base class, so the field handles its
  // loss of focus as usual.
  if (AObjet == FEditPortUDP && AEvenement->type() == QEvent::FocusOut) EditPortUDPExit();
  // The host column takes what the others leave.
  if (AObjet == FListeServeursUDP && AEvenement->type() == QEvent::Resize) AjusterColonnes();
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

// ---------------------------------------------------------------------------

TFicheParametrageRechercheUDP::TFicheParametrageRechercheUDP(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(ParametrageRechercheUDP_RS_Caption), 1)
{
  // Builds the form with empty fields; Initialiser fills them and must run before the dialog is
  // shown.
  SetName("FicheParametrageRechercheUDP");
  SetResizeable(false);
  auto* principal = new QHBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  auto* champs = new QVBoxLayout();
  FLabelPort = new TKVLabel(this);
  FLabelPort->SetCaption(LoadResString(ParametrageRechercheUDP_RS_Port));
  FEditPort = new TKVEdit(this);
  FEditPort->SetName("EditPort");
  FLabelGroupeMulticastIPV4 = new TKVLabel(this);
  FLabelGroupeMulticastIPV4->SetCaption(LoadResString(ParametrageRechercheUDP_RS_Groupe));
  FEditAdresseMulticastIPV4 = new TKVEdit(this);
  FEditAdresseMulticastIPV4->SetName("EditAdresseMulticastIPV4");
  // The longest dotted IPv4 address: four groups of three digits and three dots make 15.
  FEditAdresseMulticastIPV4->SetMaxLength(15);
  champs->addWidget(FLabelPort);
  champs->addWidget(FEditPort);
  champs->addWidget(FLabelGroupeMulticastIPV4);
  champs->addWidget(FEditAdresseMulticastIPV4);
  champs->addStretch(1);
  principal->addLayout(champs, 1);
  // Stacked on the right, in this order.
  auto* boutons = new QVBoxLayout();
  FBoutonValider = new TKVButton(this);
  FBoutonValider->SetName("BoutonValider");
  FBoutonValider->SetCaption(LoadResString(ParametrageRechercheUDP_RS_Valider));
  // The default button, so the Enter key validates from the fields.
  FBoutonValider->setDefault(true);
  FBoutonReInitialiser = new TKVButton(this);
  FBoutonReInitialiser->SetName("BoutonReInitialiser");
  FBoutonReInitialiser->SetCaption(LoadResString(ParametrageRechercheUDP_RS_Reinitialiser));
  FBoutonAnnuler = new TKVButton(this);
  FBoutonAnnuler->SetName("BoutonAnnuler");
  FBoutonAnnuler->SetCaption(LoadResString(ParametrageRechercheUDP_RS_Annuler));
  boutons->addWidget(FBoutonValider);
  boutons->addWidget(FBoutonReInitialiser);
  boutons->addWidget(FBoutonAnnuler);
  boutons->addStretch(1);
  principal->addLayout(boutons);
  resize(380, 140);
  // The filters go in once all the buttons exist, since the exit checks compare the new focus with
  // them.
  FEditPort->installEventFilter(this);
  FEditAdresseMulticastIPV4->installEventFilter(this);
  connect(FBoutonValider, &QPushButton::clicked, this, [this] { Valider(); });
  connect(FBoutonReInitialiser, &QPushButton::clicked, this, [this] { BoutonReInitialiserClick(); });
  connect(FBoutonAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TFicheParametrageRechercheUDP::SetObservateurOuverture(std::function<void(TFicheParametrageRechercheUDP*)> AObservateur)
{
  ObservateurParametrage() = std::move(AObservateur);
}

bool TFicheParametrageRechercheUDP::Executer(TypeParametresRechercheUDP& AParametres,
                                             const TypeParametresRechercheUDP& AParametresParDefaut)
{
  std::unique_ptr<TFicheParametrageRechercheUDP> fiche(
      TKVCustomForm::Creer<TFicheParametrageRechercheUDP>(Ecran::FormePrincipale()));
  fiche->SetPosition(poMainFormCenter);
  fiche->Initialiser(AParametres, AParametresParDefaut);
  if (ObservateurParametrage()) ObservateurParametrage()(fiche.get());
  if (fiche->ShowModal() != mrOk) return false;
  // The caller's parameters are written only after validation. Valider has already converted these
  // same texts successfully before closing the dialog.
  AParametres = fiche->Resultat();
  return true;
}

namespace recherche_serveur_udp
{
std::string TexteGroupe(const sockaddr_storage& AGroupe)
{
  // A group that was never set is all zero bytes and is shown as an empty field rather than as an
  // address.
  static const sockaddr_storage zero{};
  return std::memcmp(&AGroupe, &zero, sizeof zero) == 0 ? std::string() : AdresseSocketEnChaine(AGroupe);
}
}  // namespace recherche_serveur_udp

void TFicheParametrageRechercheUDP::Initialiser(const TypeParametresRechercheUDP& AParametres,
                                                const TypeParametresRechercheUDP& AParametresParDefaut)
{
  // Kept as the starting point of Resultat, while FParametresParDefaut serves only the reset
  // button.
  FParametres = AParametres;
  FParametresParDefaut = AParametresParDefaut;
  FEditPort->setText(QString::fromStdString(PortEnChaine(AParametres.PortUDPServeur)));
  FEditAdresseMulticastIPV4->setText(QString::fromStdString(TexteGroupe(AParametres.AdresseGroupeMulticastV4)));
}

TypeParametresRechercheUDP TFicheParametrageRechercheUDP::Resultat() const
{
  // Starts from the values received, so anything the two fields do not cover is preserved.
  // Conversion errors are left to the caller, and Valider relies on that to refuse a text.
  TypeParametresRechercheUDP r = FParametres;
  r.PortUDPServeur = PortDepuisChaine(TexteEpure(FEditPort));
  r.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, TexteEpure(FEditAdresseMulticastIPV4));
  return r;
}

void TFicheParametrageRechercheUDP::BoutonReInitialiserClick()
{
  // Only the texts change: the defaults take effect if the user validates, and cancelling still
  // keeps the former values.
  FEditPort->setText(QString::fromStdString(PortEnChaine(FParametresParDefaut.PortUDPServeur)));
  FEditAdresseMulticastIPV4->setText(QString::fromStdString(TexteGroupe(FParametresParDefaut.AdresseGroupeMulticastV4)));
  FEditPort->setFocus();
}

void TFicheParametrageRechercheUDP::EditPortExit(QWidget* AVers)
{
  // No check on the way to the cancel button, or a bad text would bring up a message and pull the
  // focus back from a user who is giving up.
  if (AVers == FBoutonAnnuler) return;
  const std::string texte = TexteEpure(FEditPort);
  if (texte.empty()) return;
  std::uint16_t port = 0;
  std::string message;
  const bool ok = VerifierChainePort(texte, true, {}, port, message);
  // The message and the refusal are tested separately: any text returned is shown, but only a
  // refused port takes the focus back.
  if (!message.empty()) SignalerMessageSimple(message, std::string());
  if (!ok) FEditPort->setFocus();
}

void TFicheParametrageRechercheUDP::EditAdresseMulticastIPV4Exit(QWidget* AVers)
{
  // The reset button is exempt as well, since it is about to overwrite this text.
  if (AVers == FBoutonAnnuler || AVers == FBoutonReInitialiser) return;
  const std::string texte = FEditAdresseMulticastIPV4->text().toStdString();
  try
  {
    // Converted only to see whether it throws; the value is read again by Resultat. The error
    // message quotes the text as typed, blanks included.
    ChaineEnAdresseSocket(AF_INET, std::string(TrimBlancs(texte)));
  }
  catch (const std::exception&)
  {
    SignalerErreurSimpleSansTitre(Format(LoadResString(ParametrageRechercheUDP_RS_AdresseInvalide_S), {texte}));
    FEditAdresseMulticastIPV4->setFocus();
  }
}

void TFicheParametrageRechercheUDP::Valider()
{
  // Closed only on values that read: an invalid text keeps the dialog open with its message.
  try
  {
    // Called as a test, its value dropped: Executer calls it again once the dialog has closed.
    Resultat();
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(TexteException(e));
    return;
  }
  SetModalResult(mrOk);
}

bool TFicheParametrageRechercheUDP::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::FocusOut)
  {
    // The control taking the focus is already known when the field loses it.
    QWidget* vers = QApplication::focusWidget();
    // The new focus is null when it leaves the application; it then matches no button and the
    // field is checked.
    if (AObjet == FEditPort) EditPortExit(vers);
    if (AObjet == FEditAdresseMulticastIPV4) EditAdresseMulticastIPV4Exit(vers);
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}
