/*
 * Asks for a server's host, TCP port and designation in a modal dialog and gives them back once it
 * is accepted. Modifier creates the dialog, has Initialiser fill the fields and remember the entry
 * values, then reads the outcome through Resultats. Each text change re-evaluates the OK button,
 * while the event filter reacts to the focus leaving the port or the host, which may drop a server
 * found earlier. A successful search fills the fields and closes the dialog itself. Initialiser
 * has to run before the dialog is shown, as the port check and the search read members it sets.
 */
#include "console/servers/FicheSaisieConnexionClient.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFicheSaisieConnexionClient)

namespace fiche_saisie_connexion_client
{
// One function shared by all the dialogs, built at the first call so that no start-up order
// matters. It is empty until SetObservateurOuverture fills it, hence the test in Modifier before
// the call.
std::function<void(TFicheSaisieConnexionClient*)>& Observateur()
{
  static std::function<void(TFicheSaisieConnexionClient*)> observateur;
  return observateur;
}

// The trimmed text is returned as a string of its own, so it does not depend on the local it was
// cut from.
std::string Epure(const QLineEdit* AChamp)
{
  const std::string texte = AChamp->text().toStdString();
  return std::string(TrimBlancs(texte));
}

// A file name without its extension.
std::string SansExtension(const std::string& ANom)
{
  const std::size_t point = ANom.find_last_of('.');
  const std::size_t separateur = ANom.find_last_of("/\\");
  // The dot counts only after the last separator: in "/srv/data.d/base" the dot is at 9 and the
  // separator at 11, so the name comes back whole. "base.v2.db" loses its last part alone and
  // gives "base.v2".
  if (point == std::string::npos || (separateur != std::string::npos && point < separateur)) return ANom;
  return ANom.substr(0, point);
}
}  // namespace fiche_saisie_connexion_client
using namespace fiche_saisie_connexion_client;

TFicheSaisieConnexionClient::TFicheSaisieConnexionClient(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheSaisieConnexionClient_RS_Caption), 1)
{
  SetName("FicheSaisieConnexionClient");
  SetResizeable(false);
  SetMaximiser(false);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(10, 10, 10, 10);
  principal->setSpacing(8);

  FPanelSaisieManuelle = new TKVSkinPanel(this);
  FPanelSaisieManuelle->SetName("PanelSaisieManuelle");
  auto* saisie = new QVBoxLayout(FPanelSaisieManuelle);
  saisie->setContentsMargins(0, 0, 0, 0);
  saisie->setSpacing(4);
  FLabelExplications = new TKVLabel(FPanelSaisieManuelle);
  FLabelNomDomaine = new TKVLabel(FPanelSaisieManuelle);
  FEditNomDHote = new TKVEdit(FPanelSaisieManuelle);
  FEditNomDHote->SetName("EditNomDHote");
  FLabelPort = new TKVLabel(FPanelSaisieManuelle);
  FEditPort = new TKVEdit(FPanelSaisieManuelle);
  FEditPort->SetName("EditPort");
  FEditPort->setFixedWidth(90);
  FLabelDescription = new TKVLabel(FPanelSaisieManuelle);
  FEditDescription = new TKVEdit(FPanelSaisieManuelle);
  FEditDescription->SetName("EditDescription");
  // The list's order is the order from top to bottom. The port has a fixed width and is held at
  // the left; an empty alignment lets the others fill the row.
  for (QWidget* w : {static_cast<QWidget*>(FLabelExplications), static_cast<QWidget*>(FLabelNomDomaine),
                     static_cast<QWidget*>(FEditNomDHote), static_cast<QWidget*>(FLabelPort),
                     static_cast<QWidget*>(FEditPort), static_cast<QWidget*>(FLabelDescription),
                     static_cast<QWidget*>(FEditDescription)})
    saisie->addWidget(w, 0, w == FEditPort ? Qt::AlignLeft : Qt::Alignment());
  principal->addWidget(FPanelSaisieManuelle);

  FPanelRechercheUDP = new TKVSkinPanel(this);
  FPanelRechercheUDP->SetName("PanelRechercheUDP");
  auto* recherche = new QHBoxLayout(FPanelRechercheUDP);
  recherche->setContentsMargins(0, 0, 0, 0);
  recherche->setSpacing(10);
  FLabelRechercherServeurUDP = new TKVLabel(FPanelRechercheUDP);
  FBtnRechercherServeurUDP = new TKVFlatBoutonImage(FPanelRechercheUDP);
  FBtnRechercherServeurUDP->SetName("BtnRechercherServeurUDP");
  FBtnRechercherServeurUDP->SetButtonStates(bs1Etat);
  FBtnRechercherServeurUDP->SetImageRessource("SystemeRechercher");
  FBtnRechercherServeurUDP->setFixedSize(28, 28);
  recherche->addWidget(FLabelRechercherServeurUDP);
  recherche->addWidget(FBtnRechercherServeurUDP);
  recherche->addStretch(1);
  principal->addWidget(FPanelRechercheUDP);

  FPanelBoutons = new TKVSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  auto* boutons = new QHBoxLayout(FPanelBoutons);
  boutons->setContentsMargins(0, 0, 0, 0);
  boutons->addStretch(1);
  FBtnValider = new TKVButton(FPanelBoutons);
  FBtnValider->SetName("BtnValider");
  FBtnValider->setDefault(true);
  FBtnAnnuler = new TKVButton(FPanelBoutons);
  FBtnAnnuler->SetName("BtnAnnuler");
  boutons->addWidget(FBtnValider);
  boutons->addWidget(FBtnAnnuler);
  principal->addWidget(FPanelBoutons);

  FLabelExplications->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Explications));
  FLabelNomDomaine->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_NomDomaine));
  FLabelPort->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Port));
  FLabelDescription->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Description));
  FBtnValider->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Valider));
  FBtnAnnuler->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Annuler));
  FLabelRechercherServeurUDP->SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Rechercher));

  for (TKVEdit* e : {FEditNomDHote, FEditPort, FEditDescription})
  {
    // The signal also comes from setText, so filling the fields from Initialiser or from the
    // search re-evaluates the button as typing does.
    connect(e, &QLineEdit::textChanged, this, [this] { MettreAJourBtnValider(); });
    // This is what brings the fields' FocusOut events to eventFilter, where leaving the port or
    // the host is handled.
    e->installEventFilter(this);
  }
  connect(FBtnValider, &QPushButton::clicked, this, [this] {
    // The state is tested again here, so that a click signal reaching a disabled button cannot
    // close the dialog with refused values.
    if (FBtnValider->isEnabled()) SetModalResult(mrOk);
  });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FBtnRechercherServeurUDP->SetOnClick([this](TObject*) { RechercherServeurUDP(); });
}

void TFicheSaisieConnexionClient::SetObservateurOuverture(std::function<void(TFicheSaisieConnexionClient*)> AObservateur)
{
  // An empty function removes the observer.
  Observateur() = std::move(AObservateur);
}

// On Cancel the host, port, designation and product kind of the caller stay as they were. On OK
// they are written by Resultats, the kind only when the address text has changed.
bool TFicheSaisieConnexionClient::Modifier(IInformationApplication* AInformationApplication,
                                           const TypeParametresRechercheUDP& AParametresParDefaut,
                                           TypeParametresRechercheUDP& AParametres, bool AAvecRecherche,
                                           std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                           std::int32_t AApplications, const std::vector<std::uint16_t>& APortsInterdits,
                                           std::string& AHote, std::uint16_t& APort, std::string& ADescription,
                                           TypeProduitKovalin& AGenreProduit)
{
  std::unique_ptr<TFicheSaisieConnexionClient> fiche(
      TKVCustomForm::Creer<TFicheSaisieConnexionClient>(Ecran::FormePrincipale()));
  fiche->SetPosition(poMainFormCenter);
  fiche->Initialiser(AInformationApplication, AParametresParDefaut, AParametres, AAvecRecherche, ANombreNumerosVersion,
                     AProduits, AApplications, APortsInterdits, AHote, APort, ADescription);
  // Called once the fields are filled and before ShowModal blocks: the observer sees a complete
  // dialog, and what it wants done during the modal loop must be scheduled from here.
  if (Observateur()) Observateur()(fiche.get());
  const bool ok = fiche->ShowModal() == mrOk;
  // Copied before the result is tested, so that search settings changed in the dialog outlive a
  // Cancel.
  AParametres = fiche->FParametres;
  if (!ok) return false;
  fiche->Resultats(AHote, APort, ADescription, AGenreProduit);
  return true;
}

void TFicheSaisieConnexionClient::Initialiser(IInformationApplication* AInformationApplication,
                                              const TypeParametresRechercheUDP& AParametresParDefaut,
                                              const TypeParametresRechercheUDP& AParametres, bool AAvecRecherche,
                                              std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                                              std::int32_t AApplications,
                                              const std::vector<std::uint16_t>& APortsInterdits,
                                              const std::string& AHote, std::uint16_t APort,
                                              const std::string& ADescription)
{
  FInformationApplication = AInformationApplication;
  FParametresParDefaut = AParametresParDefaut;
  FParametres = AParametres;
  FAvecRecherche = AAvecRecherche;
  FNombreNumerosVersion = ANombreNumerosVersion;
  FProduits = AProduits;
  FApplications = AApplications;
  // Set before the texts below: setText triggers the button's update, whose port check reads this
  // list.
  FPortsInterdits = APortsInterdits;
  // Both search results are cleared, so a dialog initialised again does not carry over the server
  // found before.
  FServeurTrouve = TypeAffichageServeurUDP();
  FDepuisRecherche = false;
  SetCaption(LoadResString(FicheSaisieConnexionClient_RS_Caption));
  FPanelRechercheUDP->setVisible(AAvecRecherche);
  FHoteInitial = AHote;
  // Kept as text, made by the same conversion as the field's content, so that Resultats compares
  // like with like.
  FPortInitial = PortEnChaine(APort);
  FDescriptionInitiale = ADescription;
  FEditNomDHote->setText(QString::fromStdString(AHote));
  FEditPort->setText(QString::fromStdString(FPortInitial));
  FEditDescription->setText(QString::fromStdString(ADescription));
  // After the search panel's visibility is settled, so that the dialog takes the size of what it
  // really shows.
  adjustSize();
  // Called outright because textChanged is not emitted when a text is set to what the field
  // already holds, as with three empty values.
  MettreAJourBtnValider();
}

// The text is checked as a port first, which also fills APort, then looked up in the forbidden
// list. With 8080 in that list, "8080" passes the first step and is refused by the second, with a
// message naming the port.
bool TFicheSaisieConnexionClient::VerifierPort(const std::string& ATexte, std::uint16_t& APort,
                                               std::string& AMessage) const
{
  if (!VerifierChainePort(ATexte, false, {}, APort, AMessage)) return false;
  if (std::find(FPortsInterdits.begin(), FPortsInterdits.end(), APort) != FPortsInterdits.end())
  {
    AMessage = Format(LoadResString(UtilitairesWinsock_RS_PortInterdit_D), {APort});
    return false;
  }
  return true;
}

// Runs at each change of text, so the port's message is thrown away here; EditPortExit is the one
// that shows it.
void TFicheSaisieConnexionClient::MettreAJourBtnValider()
{
  const std::string port = Epure(FEditPort);
  std::uint16_t p = 0;
  std::string message;
  // A designation of spaces only counts as given; a host or a port does not.
  FBtnValider->setEnabled(!Epure(FEditNomDHote).empty() && !port.empty() && !FEditDescription->text().isEmpty() &&
                          VerifierPort(port, p, message));
}

void TFicheSaisieConnexionClient::EditPortExit(QWidget* AVers)
{
  // Going to Cancel skips the check; otherwise a refused port would take the focus back and stand
  // in the way of giving up.
  if (AVers == FBtnAnnuler) return;
  const std::string texte = Epure(FEditPort);
  std::uint16_t port = 0;
  std::string message;
  const bool ok = VerifierPort(texte, port, message);
  // Tested apart from the result: an accepted port can carry a warning, which is shown before the
  // method goes on.
  if (!message.empty()) SignalerMessageSimple(message, std::string());
  if (!ok)
  {
    FEditPort->setFocus();
    return;
  }
  // A found server stands only for its own address. If it was found on port 4500 and the field now
  // says 4501, it is reset, and its product kind with it.
  if (texte != PortEnChaine(FServeurTrouve.PortTCP)) FServeurTrouve = TypeAffichageServeurUDP();
}

void TFicheSaisieConnexionClient::EditNomDHoteExit()
{
  // The raw text is compared, without trimming, so even an added space drops the found server.
  if (FEditNomDHote->text().toStdString() != FServeurTrouve.Hote) FServeurTrouve = TypeAffichageServeurUDP();
}

// FParametres goes into the search and comes out through Modifier. A search given up changes
// neither the fields nor the found server, and the dialog stays open.
void TFicheSaisieConnexionClient::RechercherServeurUDP()
{
  TypeAffichageServeurUDP serveur;
  if (!TFicheRechercheServeurParUDP::Executer(FParametres, FParametresParDefaut, FInformationApplication, true,
                                              FNombreNumerosVersion, FProduits, FApplications,
                                              LoadResString(FicheSaisieConnexionClient_RS_Selectionner), serveur))
    return;
  FEditNomDHote->setText(QString::fromStdString(serveur.Hote));
  FEditPort->setText(QString::fromStdString(PortEnChaine(serveur.PortTCP)));
  FEditDescription->setText(QString::fromStdString(SansExtension(serveur.NomBase)));
  // Stored before the dialog is closed, as Resultats reads both the server and the flag once
  // ShowModal has returned.
  FServeurTrouve = serveur;
  FDepuisRecherche = true;
  SetModalResult(mrOk);
}

void TFicheSaisieConnexionClient::Resultats(std::string& AHote, std::uint16_t& APort, std::string& ADescription,
                                            TypeProduitKovalin& AGenreProduit) const
{
  const std::string hote = Epure(FEditNomDHote);
  const std::string port = Epure(FEditPort);
  // An unchanged address leaves the caller's product kind alone. A changed one takes the found
  // server's, which is the default-constructed value when the address was typed by hand.
  if (FEditNomDHote->text().toStdString() != FHoteInitial || FEditPort->text().toStdString() != FPortInitial)
    AGenreProduit = FServeurTrouve.GenreProduit;
  AHote = hote;
  APort = PortDepuisChaine(port);
  // A server chosen by the search keeps the designation given on entry.
  ADescription = FDepuisRecherche ? FDescriptionInitiale : FEditDescription->text().toStdString();
}

// The events are observed, not consumed: the base class still gets each one, and the field does
// its own work on losing the focus.
bool TFicheSaisieConnexionClient::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::FocusOut)
  {
    // When Qt delivers FocusOut, focusWidget() already names the control that takes the focus. It
    // can be null, as when the whole window loses it; the port is then checked.
    if (AObjet == FEditPort) EditPortExit(QApplication::focusWidget());
    if (AObjet == FEditNomDHote) EditNomDHoteExit();
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}
