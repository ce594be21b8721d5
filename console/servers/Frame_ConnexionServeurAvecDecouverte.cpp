/*
 * Lets the user enter a server's host and TCP port, or pick a server found by a UDP search. Clicks
 * on the two fields come through the event filter, which opens an entry over the field; a
 * confirmed address leads straight on to the port. Results leave through the owner's callbacks:
 * FSurSaisieAdresse and FSurSaisiePort for the values, FSurApresSaisiePort and FSurFinSaisie for
 * the stages. FPort holds the port that a new entry is compared with, so Initialiser should run
 * before the user types.
 */
#include "console/servers/Frame_ConnexionServeurAvecDecouverte.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>

#include <algorithm>

#include "console/servers/I_ParametresRechercheUDP.h"
#include "console/servers/RechercheServeurParUDP.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/widgets/SaisiePort.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TFrame_ConnexionServeurAvecDecouverte)

namespace frame_connexion_serveur
{
constexpr std::int32_t cLongueurHoteMax = 100;
}  // namespace frame_connexion_serveur
using namespace frame_connexion_serveur;

TFrame_ConnexionServeurAvecDecouverte::TFrame_ConnexionServeurAvecDecouverte(QWidget* AOwner) : TKVSkinFrame(AOwner)
{
  SetName("Frame_ConnexionServeurAvecDecouverte");
  auto* grille = new QGridLayout(this);
  grille->setContentsMargins(0, 0, 0, 0);
  grille->setHorizontalSpacing(10);
  grille->setVerticalSpacing(6);
  FLabelAdresseIP = new TKVLabel(this);
  FLabelAdresseIP->SetName("LabelAdresseIP");
  FEditAdresseIP = new TKVPanelEdit(this);
  FEditAdresseIP->SetName("EditAdresseIP");
  FEditAdresseIP->setMinimumWidth(240);
  FLabelPortTCP = new TKVLabel(this);
  FLabelPortTCP->SetName("LabelPortTCP");
  FEditPortTCP = new TKVPanelEdit(this);
  FEditPortTCP->SetName("EditPortTCP");
  FEditPortTCP->setFixedWidth(90);
  // A reader names each field by its label.
  FLabelAdresseIP->setBuddy(FEditAdresseIP);
  FLabelPortTCP->setBuddy(FEditPortTCP);
  FLabelRechercheUDP = new TKVLabel(this);
  FLabelRechercheUDP->SetName("LabelRechercheUDP");
  FBtnRechercheUDP = new TKVFlatBoutonImage(this);
  FBtnRechercheUDP->SetName("BtnRechercheUDP");
  FBtnRechercheUDP->SetButtonStates(bs1Etat);
  FBtnRechercheUDP->SetImageRessource("SystemeRechercher");
  FBtnRechercheUDP->setFixedSize(28, 28);
  grille->addWidget(FLabelAdresseIP, 0, 0);
  grille->addWidget(FEditAdresseIP, 0, 1, 1, 2);
  grille->addWidget(FLabelPortTCP, 1, 0);
  grille->addWidget(FEditPortTCP, 1, 1, Qt::AlignLeft);
  grille->addWidget(FLabelRechercheUDP, 2, 0);
  grille->addWidget(FBtnRechercheUDP, 2, 1, Qt::AlignLeft);
  grille->setColumnStretch(2, 1);
  // The search row stays hidden until ActiverRechercheUDP is called; an owner that never calls it
  // offers manual entry only.
  FLabelRechercheUDP->setVisible(false);
  FBtnRechercheUDP->setVisible(false);
  FEditAdresseIP->installEventFilter(this);
  FEditPortTCP->installEventFilter(this);
  FBtnRechercheUDP->SetOnClick([this](TObject*) { BtnRechercheUDPClick(); });
}

TFrame_ConnexionServeurAvecDecouverte::~TFrame_ConnexionServeurAvecDecouverte() = default;

// Sets the fields without running any callback. APort also becomes the reference for the next port
// entry.
void TFrame_ConnexionServeurAvecDecouverte::Initialiser(const std::string& AHote, std::uint16_t APort, bool AActif)
{
  FEditAdresseIP->SetCaption(AHote);
  FPort = APort;
  FEditPortTCP->SetCaption(PortEnChaine(APort));
  FEditAdresseIP->setEnabled(AActif);
  FEditPortTCP->setEnabled(AActif);
  FBtnRechercheUDP->setEnabled(AActif);
}

// The criteria are only stored here; each click on the search button passes them to the dialog.
void TFrame_ConnexionServeurAvecDecouverte::ActiverRechercheUDP(std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                                                std::int32_t AApplications, bool AAvecNomBase,
                                                                const std::string& ATitre, const std::string& AConsigne)
{
  FNombreNumerosVersion = ANombreNumerosVersion;
  FProduits = AProduits;
  FApplications = AApplications;
  FAvecNomBase = AAvecNomBase;
  FTitreRecherche = ATitre;
  FConsigneRecherche = AConsigne;
  FLabelRechercheUDP->setVisible(true);
  FBtnRechercheUDP->setVisible(true);
}

bool TFrame_ConnexionServeurAvecDecouverte::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  const bool champ = AObjet == FEditAdresseIP || AObjet == FEditPortTCP;
  if (champ && AEvenement->type() == QEvent::MouseButtonPress)
    // An entry open elsewhere ends before this field's opens.
    TSingletonGestionSaisies::SortirSiEnSaisie(false);
  // The entry opens on release, after the press has closed any other. An event filter sees mouse
  // events even for a disabled widget, hence the isEnabled test. Returning true keeps the release
  // from the field itself.
  if (champ && AEvenement->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton && static_cast<QWidget*>(AObjet)->isEnabled())
  {
    if (AObjet == FEditAdresseIP)
      EditAdresseIPClick();
    else
      EditPortTCPClick();
    return true;
  }
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFrame_ConnexionServeurAvecDecouverte::EditAdresseIPClick()
{
  std::string texte = FEditAdresseIP->Caption();
  TypeToucheDeValidation touche{};
  // A cancelled entry stops here: the text stays, the port entry does not open and no callback
  // runs. After a confirmed one, FSurFinSaisie comes from EditPortTCPClick.
  if (!OuvrirSaisieSurControle(FEditAdresseIP, cLongueurHoteMax, true, false, {}, touche, texte, {})) return;
  texte = std::string(TrimBlancs(texte));
  FEditAdresseIP->SetCaption(texte);
  ChangerAdresse(texte);
  FEditAdresseIP->setToolTip(QString::fromStdString(texte));
  // The port follows at once, as the address is rarely given without it.
  EditPortTCPClick();
}

// Tells the owner of an address, typed or found by the search; one made only of spaces is not
// reported.
void TFrame_ConnexionServeurAvecDecouverte::ChangerAdresse(const std::string& AAdresse)
{
  std::string sansEspaces = AAdresse;
  sansEspaces.erase(std::remove(sansEspaces.begin(), sansEspaces.end(), ' '), sansEspaces.end());
  if (sansEspaces.empty()) return;
  const std::unique_ptr<TIPAddress> ip = TIPAddress::Parse(sansEspaces);
  // Parse gives nil for what is no IP address, such as a host name, so ip is tested first. "mon
  // serveur" is no address and reaches the owner as "monserveur".
  const bool estIPv4 = ip && ip->AddressFamily() == TIPAddress::FamilleIPv4;
  if (FSurSaisieAdresse) FSurSaisieAdresse(estIPv4 ? AAdresse : sansEspaces);
}

// Shared by the typed port and the one found by the search, so both get the same check and
// warning.
bool TFrame_ConnexionServeurAvecDecouverte::PortValide(std::uint16_t APort) const
{
  return VerifierEtSignalerPort(APort, false, false, {});
}

void TFrame_ConnexionServeurAvecDecouverte::EditPortTCPClick()
{
  std::uint16_t nouveau = FPort;
  TypeToucheDeValidation touche{};
  const TRect r = Rect(0, 0, FEditPortTCP->width(), FEditPortTCP->height());
  // The entry refuses what is no port; the reserved-port warning comes once, below.
  if (SaisirPort(nouveau, FEditPortTCP, r, touche, true, true, false, false, {}))
  {
    // The comparison needs the old FPort, so the field is assigned afterwards. It also comes
    // before PortValide: with FPort at 5000, confirming 5000 again neither warns nor calls
    // FSurSaisiePort, though FSurApresSaisiePort still runs.
    if (nouveau != FPort && PortValide(nouveau) && FSurSaisiePort) FSurSaisiePort(nouveau);
    FPort = nouveau;
    if (FSurApresSaisiePort) FSurApresSaisiePort();
  }
  // Outside the test, so the owner learns that the entry ended even when it was cancelled.
  if (FSurFinSaisie) FSurFinSaisie();
}

void TFrame_ConnexionServeurAvecDecouverte::BtnRechercheUDPClick()
{
  TRef<IParametresRechercheUDP> parametres;
  TRef<IInformationApplication> information;
  // Without the search parameters the click does nothing, not even FSurFinSaisie. The application
  // information is optional: its result is not tested, and the dialog may receive nil.
  if (!TSingletonDictionnaireExtensions::GetDictionnaireExtensions().TryGetExtension(parametres)) return;
  TSingletonDictionnaireExtensions::GetDictionnaireExtensions().TryGetExtension(information);
  try
  {
    TypeParametresRechercheUDP courants = parametres->GetParametres();
    TypeAffichageServeurUDP serveur;
    if (TFicheRechercheServeurParUDP::Executer(courants, parametres->GetParametresParDefaut(), information.get(),
                                               FAvecNomBase, FNombreNumerosVersion, FProduits, FApplications,
                                               LoadResString(Frame_ConnexionServeurAvecDecouverte_RS_Selectionner),
                                               serveur, FTitreRecherche, FConsigneRecherche))
    {
      // Neither the fields nor FPort change here; the owner receives the values. A server with
      // PortTCP 0 reports its address alone.
      ChangerAdresse(serveur.Hote);
      // Compared with 0, not with the port shown: the owner decides what is new.
      if (serveur.PortTCP != 0 && PortValide(serveur.PortTCP) && FSurSaisiePort) FSurSaisiePort(serveur.PortTCP);
    }
    // Written back whether or not a server was chosen, so the port and group left in courants by
    // the dialog are kept after a cancel too. An exception skips this.
    parametres->SetPortUDPServeur(courants.PortUDPServeur);
    parametres->SetAdresseGroupeMulticastV4(courants.AdresseGroupeMulticastV4);
    if (FSurFinSaisie) FSurFinSaisie();
  }
  catch (const std::exception& e)
  {
    // The frame stays as it was; the owner's fields are its own.
    JournaliserException(e, "Recherche UDP d'un serveur");
  }
}
