/*
 * Shows a relay's connection settings (TCP port, UDP announce, multicast address) and lets the
 * user change them while the relay is out of service. Actualiser copies the parameters held by
 * FGestion into the controls, then lays over them the entries of FSaisies, the values typed but
 * not yet accepted by the relay. A click on a field opens an input, Retenir keeps its text, and
 * the change goes out through the entity's state. The reply goes to Conclure, which drops the
 * entry or gives it an error, and a success asks FGestion to read the relay again. The parameters
 * held locally are not edited here.
 */
#include "console/servers/FrameParamConnexions.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>

#include <sys/socket.h>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/OccupationEcran.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/SaisiePort.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TFrameParamConnexions)
KV_CLASSE_IMPL(TInstanciateurFrameParametresConnexionZororo)

namespace frame_param_connexions
{
// The multicast field also carries tag 0, so the tag tells the two port fields apart but does not
// identify a port field. The click handler singles out the multicast field by its pointer before
// any tag is read.
constexpr std::intptr_t TAG_PORT_UDP = 0;
constexpr std::intptr_t TAG_PORT_TCP = 1;
constexpr std::int32_t LONGUEUR_MULTICAST = 15;
constexpr std::int32_t MARGE_GAUCHE = 8;

// A dotted IPv4 address, leading zeros read as decimal, as the relay reads it; no port.
bool EstAdresseIPv4(const std::string& ATexte)
{
  if (ATexte.empty() || ATexte.find(':') != std::string::npos) return false;
  try
  {
    // The parsed address is dropped; what counts is whether the conversion raises.
    ChaineEnAdresseSocket(AF_INET, ATexte);
    return true;
  }
  catch (const std::exception&)
  {
    return false;
  }
}

// Mouse presses and clicks on the frame's edit fields.
class TFiltreChamps : public QObject
{
public:
  // AAction receives the field and false for a press, or true for a completed click.
  TFiltreChamps(QObject* AParent, std::function<void(QObject*, bool AClic)> AAction)
      : QObject(AParent), FAction(std::move(AAction))
  {
  }

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    if (AEvenement->type() == QEvent::MouseButtonPress || AEvenement->type() == QEvent::MouseButtonRelease)
    {
      auto* souris = static_cast<QMouseEvent*>(AEvenement);
      auto* widget = qobject_cast<QWidget*>(AObjet);
      // Events on a disabled field go on to the default handling, so a field greyed by Actualiser
      // opens no input.
      if (souris->button() == Qt::LeftButton && widget && widget->isEnabled())
      {
        const bool clic = AEvenement->type() == QEvent::MouseButtonRelease;
        // A release counts as a click only inside the field, as with a button: dragging out before
        // letting go cancels it. Both the position and rect() are in the field's own coordinates.
        if (!clic || widget->rect().contains(souris->position().toPoint())) FAction(AObjet, clic);
        // Left presses and releases stop here, including a release outside, and the field itself
        // does not receive them.
        return true;
      }
    }
    return QObject::eventFilter(AObjet, AEvenement);
  }

private:
  std::function<void(QObject*, bool)> FAction;
};
}  // namespace frame_param_connexions
using namespace frame_param_connexions;

TFrameParamConnexions::TFrameParamConnexions(QWidget* AOwner, TGestionServeurAdministre* AZororo)
    : TKVSkinFrame(AOwner), FZororo(AZororo)
{
  SetName("FrameParamConnexions");
  FGestion = FZororo ? FZororo->GetObjet<TGestionASPublicationZororo>() : nullptr;
  // Also raised when AZororo is nil. Past this line both pointers are set, and the other methods
  // use them without testing. Nothing has been subscribed yet, so there is nothing to undo.
  if (!FGestion) throw Exception("TGestionASPublicationZororo");
  Construire();
  FZororo->AbonnerActualisable(this, false);
  FAbonne = true;
  FOccupation = new TOccupationEcran(this, &FZororo->Etat(), {TypeSujetServeur::Publication}, [this] { Actualiser(); });
  // Empty fields until the relay's parameters first come are no values to correct: asked now
  // when none came yet.
  FOccupation->DefinirLecture([g = FGestion] { return g->LecturesParametres() > 0; });
  if (FGestion->LecturesParametres() == 0) FGestion->Actualiser();
  // Shows what FGestion holds at this moment, without waiting for the reading that may just have
  // been asked.
  Actualiser();
}

TFrameParamConnexions::~TFrameParamConnexions()
{
  // The entity is used here, so it must outlive the frame.
  if (FAbonne) FZororo->DesabonnerActualisable(this, false);
}

void TFrameParamConnexions::Construire()
{
  auto label = [](QWidget* AParent, const char* ANom, const TResourceString& ATexte) {
    auto* l = new TKVLabel(AParent);
    l->SetName(ANom);
    l->SetCaption(LoadResString(ATexte));
    return l;
  };
  // These fields only display a value, as their caption; typing happens in an input opened over
  // them by a click.
  auto champ = [](QWidget* AParent, const char* ANom, std::intptr_t ATag) {
    auto* e = new TKVPanelEdit(AParent);
    e->SetName(ANom);
    e->SetTag(ATag);
    e->setCursor(Qt::PointingHandCursor);
    return e;
  };

  FPanelPrincipal = new TKVSkinPanel(this);
  FPanelPrincipal->SetName("PanelPrincipal");
  FPanelPrincipal->SetAlign(alClient);
  // The layout follows the panel's size through this filter, since Disposer places everything from
  // the panel's width.
  FPanelPrincipal->installEventFilter(this);

  FPanelTitreConnexions = new TKVPanelTitre(FPanelPrincipal);
  FPanelTitreConnexions->SetName("PanelTitreConnexions");
  FPanelTitreConnexions->SetCaption(" " + LoadResString(FrameParamConnexions_RS_TitreConnexions));
  FPanelTitreConnexions->setGeometry(0, 0, ScaleToDPI(600), ScaleToDPI(30));
  FBtnDefaut = new TKVButton(FPanelTitreConnexions);
  FBtnDefaut->SetName("BtnDefaut");
  FBtnDefaut->SetCaption(LoadResString(FrameParamConnexions_RS_Defaut));
  // Disposer keeps this width and recomputes the height and the position.
  FBtnDefaut->resize(ScaleToDPI(130), ScaleToDPI(24));
  connect(FBtnDefaut, &QPushButton::clicked, this, [this] { SurClicDefaut(); });
  // The band takes its own height from its level: the button follows it.
  FPanelTitreConnexions->installEventFilter(this);

  FLabelMessage = label(FPanelPrincipal, "LabelMessage", FrameParamConnexions_RS_Message);
  FLabelMessage->setStyleSheet("color: #FF0000;");
  FLabelMessage->setWordWrap(true);

  // Direct access: the TCP port and the machine's addresses.
  FGroupBoxPortTCP = new TKVGroupBox(FPanelPrincipal);
  FGroupBoxPortTCP->SetName("GroupBoxPortTCP");
  FGroupBoxPortTCP->SetCaption(LoadResString(FrameParamConnexions_RS_AccesDirect));
  FLabelPortDEcouteTCP = label(FGroupBoxPortTCP, "LabelPortDEcouteTCP", FrameParamConnexions_RS_PortTCP);
  FPanelSaisiePortDEcouteTCP = champ(FGroupBoxPortTCP, "PanelSaisiePortDEcouteTCP", TAG_PORT_TCP);
  FLabelPortDEcouteTCP->setBuddy(FPanelSaisiePortDEcouteTCP);
  FLabelPourInformations = label(FGroupBoxPortTCP, "LabelPourInformations", FrameParamConnexions_RS_AdresseIP);
  FListAdressesIp = new TKVListBox(FGroupBoxPortTCP);
  FListAdressesIp->SetName("ListAdressesIp");
  FListAdressesIp->setFrameShape(QFrame::NoFrame);
  FListAdressesIp->setFocusPolicy(Qt::NoFocus);
  FLabelCommentaireTCP = label(FGroupBoxPortTCP, "LabelCommentaireTCP", FrameParamConnexions_RS_CommentaireTCP);

  // Automatic search: the UDP announce.
  FGroupBoxPortUDP = new TKVCheckBoxGroupBox(FPanelPrincipal);
  FGroupBoxPortUDP->SetName("GroupBoxPortUDP");
  FGroupBoxPortUDP->SetCaption(LoadResString(FrameParamConnexions_RS_ActiverUDP));
  // Unchecked before the handler is set on the next line, so building the frame sends nothing to
  // the relay.
  FGroupBoxPortUDP->SetCBCheckedSansClic(false);
  FGroupBoxPortUDP->SetOnCBClick([this](TObject*) { SurClicActiverUDP(); });
  FLabelPortDEcouteUDP = label(FGroupBoxPortUDP, "LabelPortDEcouteUDP", FrameParamConnexions_RS_PortUDP);
  FPanelSaisiePortDEcouteUDP = champ(FGroupBoxPortUDP, "PanelSaisiePortDEcouteUDP", TAG_PORT_UDP);
  FLabelPortDEcouteUDP->setBuddy(FPanelSaisiePortDEcouteUDP);
  FLabelGroupeMulticastIPV4 = label(FGroupBoxPortUDP, "LabelGroupeMulticastIPV4", FrameParamConnexions_RS_GroupeMulticast);
  FEditAdresseMulticastIPV4 = champ(FGroupBoxPortUDP, "EditAdresseMulticastIPV4", 0);
  FLabelGroupeMulticastIPV4->setBuddy(FEditAdresseMulticastIPV4);
  // Replaced by the relay's value when the constructor calls Actualiser.
  FEditAdresseMulticastIPV4->SetCaption("239.192.000.048");
  FLabelCommentaireUDP = label(FGroupBoxPortUDP, "LabelCommentaireUDP", FrameParamConnexions_RS_CommentaireUDP);
  FLabelSaisies = new TKVLabel(FPanelPrincipal);
  FLabelSaisies->SetName("LabelSaisies");
  FLabelSaisies->SetLblStyle(lWarning);
  FLabelSaisies->setWordWrap(true);
  FLabelSaisies->SetCaption(std::string());
  // Stays hidden until AfficherSaisies has a line to show.
  FLabelSaisies->hide();

  // One filter serves the three fields. It is a child of the frame, so the this it captures lives
  // as long as it does.
  auto* filtre = new TFiltreChamps(this, [this](QObject* AObjet, bool AClic) {
    if (!AClic)
    {
      // A press on a port field first ends an input still open.
      if (AObjet != FEditAdresseMulticastIPV4) TSingletonGestionSaisies::SortirSiEnSaisie(false);
      return;
    }
    if (AObjet == FEditAdresseMulticastIPV4)
      SurClicAdresseMulticast();
    else
      SurClicPort(static_cast<TKVPanelEdit*>(AObjet));
  });
  // To be installed on TKVPanelEdit controls only: the handler above casts the object to that type
  // without checking.
  for (TKVPanelEdit* e : {FPanelSaisiePortDEcouteTCP, FPanelSaisiePortDEcouteUDP, FEditAdresseMulticastIPV4})
    e->installEventFilter(filtre);

  // Inside the boxes, fixed places.
  const auto place = [](QWidget* AWidget, int AX, int AY, int AL, int AH) {
    AWidget->setGeometry(ScaleToDPI(AX), ScaleToDPI(AY), ScaleToDPI(AL), ScaleToDPI(AH));
  };
  place(FLabelPortDEcouteTCP, 12, 28, 110, 20);
  place(FLabelPourInformations, 12, 56, 110, 20);
  place(FLabelCommentaireTCP, 12, 122, 560, 20);
  // The height set here is the one Disposer stacks by; it replaces the width with the panel's.
  FGroupBoxPortTCP->resize(ScaleToDPI(600), ScaleToDPI(150));
  place(FLabelPortDEcouteUDP, 12, 28, 110, 20);
  place(FLabelGroupeMulticastIPV4, 12, 56, 160, 20);
  // The fields of both boxes in one column, after the widest caption.
  std::int32_t colonne = ScaleToDPI(130);
  // The column starts at 130 and moves right for a longer caption. Without scaling, a caption at
  // 12 that is 140 wide gives 12 + 140 + 8 = 160, so all the fields start at 160. Translated
  // captions therefore do not run under their fields.
  for (const TKVLabel* l : {FLabelPortDEcouteTCP, FLabelPourInformations, FLabelPortDEcouteUDP, FLabelGroupeMulticastIPV4})
    colonne = std::max(colonne, l->x() + QFontMetrics(l->font()).horizontalAdvance(l->text()) + ScaleToDPI(8));
  // The column is already in scaled pixels and must not be scaled a second time; the other
  // measures still need it.
  const auto placerChamp = [colonne](QWidget* AWidget, int AY, int AL, int AH) {
    AWidget->setGeometry(colonne, ScaleToDPI(AY), ScaleToDPI(AL), ScaleToDPI(AH));
  };
  placerChamp(FPanelSaisiePortDEcouteTCP, 26, 80, 22);
  placerChamp(FListAdressesIp, 56, 200, 60);
  placerChamp(FPanelSaisiePortDEcouteUDP, 26, 80, 22);
  placerChamp(FEditAdresseMulticastIPV4, 54, 130, 22);
  place(FLabelCommentaireUDP, 12, 84, 560, 32);
  FLabelCommentaireUDP->setWordWrap(true);
  FGroupBoxPortUDP->resize(ScaleToDPI(600), ScaleToDPI(124));
  resize(ScaleToDPI(640), ScaleToDPI(400));
  // Qt holds back the resize event of a widget not yet shown, so the first layout is asked for
  // directly.
  Disposer();
}

// Disposer sets the band's geometry, which can come back here as another Resize. It keeps the
// band's height and takes the panel's width, so the second pass sets the same geometry and the
// loop ends.
bool TFrameParamConnexions::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The band settles its height while it is first shown, without a resize event of its own.
  if ((AObjet == FPanelPrincipal && AEvenement->type() == QEvent::Resize) ||
      (AObjet == FPanelTitreConnexions && (AEvenement->type() == QEvent::Resize || AEvenement->type() == QEvent::Show)))
    Disposer();
  // The events are only observed: the panel and the band still handle them.
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFrameParamConnexions::Disposer()
{
  const int l = FPanelPrincipal->width();
  const int marge = ScaleToDPI(MARGE_GAUCHE);
  FPanelTitreConnexions->setGeometry(0, 0, l, FPanelTitreConnexions->height());
  // Inside the band with a margin above and below: the band is lower than the button's usual height.
  const int hBouton = std::min(ScaleToDPI(24), FPanelTitreConnexions->height() - ScaleToDPI(4));
  // Right-aligned and centred in height. Without scaling, a band 22 high gives min(24, 18) = 18
  // and a top of 2; one 30 high gives 24 and a top of 3. The max guards against a negative height
  // when the band is lower than the margin.
  FBtnDefaut->setGeometry(l - FBtnDefaut->width() - ScaleToDPI(4), (FPanelTitreConnexions->height() - hBouton) / 2,
                          FBtnDefaut->width(), std::max(0, hBouton));
  // From here y runs down the panel. Without scaling and with a band 22 high, the message is at
  // 26, the TCP box at 50, the UDP box at 50 + 150 + 8 = 208 and the pending inputs at 208 + 124 +
  // 4 = 336.
  int y = FPanelTitreConnexions->height() + ScaleToDPI(4);
  FLabelMessage->setGeometry(marge, y, std::max(0, l - 2 * marge), ScaleToDPI(20));
  // The message's height is counted even while Actualiser hides it, so the boxes do not jump when
  // the relay starts or stops.
  y += FLabelMessage->height() + ScaleToDPI(4);
  FGroupBoxPortTCP->setGeometry(marge, y, std::max(0, l - marge), FGroupBoxPortTCP->height());
  y += FGroupBoxPortTCP->height() + ScaleToDPI(8);
  FGroupBoxPortUDP->setGeometry(marge, y, std::max(0, l - marge), FGroupBoxPortUDP->height());
  y += FGroupBoxPortUDP->height() + ScaleToDPI(4);
  FLabelSaisies->setGeometry(marge, y, std::max(0, l - 2 * marge), ScaleToDPI(60));
}

void TFrameParamConnexions::Actualiser()
{
  const TypeInfosEtatServeur& etat = FGestion->EtatServeur();
  const TypeParametresPublication& p = FGestion->ParametresPublication();
  const bool enService = etat.Actif;
  FLabelMessage->setVisible(enService);
  // The relay's values go in first, for all the fields; AfficherSaisies then replaces those the
  // user has a pending value for.
  FEditAdresseMulticastIPV4->SetCaption(p.AdresseGroupeMulticastIPV4);
  FPanelSaisiePortDEcouteUDP->SetCaption(PortEnChaine(p.PortUDP));
  FPanelSaisiePortDEcouteTCP->SetCaption(PortEnChaine(p.PortTCP));
  // Set without a click, otherwise each refresh would send the setting back to the relay through
  // SurClicActiverUDP.
  FGroupBoxPortUDP->SetCBCheckedSansClic(p.ActiverUDP);
  FGroupBoxPortUDP->setEnabled(!enService);
  FGroupBoxPortTCP->setEnabled(!enService);
  FBtnDefaut->setEnabled(!enService);
  // The UDP fields need both conditions: the announce switched on and the relay stopped.
  const bool udpModifiable = p.ActiverUDP && !enService;
  FPanelSaisiePortDEcouteUDP->setEnabled(udpModifiable);
  FEditAdresseMulticastIPV4->setEnabled(udpModifiable);
  const std::string aide =
      FPanelSaisiePortDEcouteUDP->isEnabled()
          ? std::string()
          : Format(LoadResString(FrameParamConnexions_RS_AideCocher_S), {LoadResString(FrameParamConnexions_RS_ActiverUDP)});
  for (TKVPanelEdit* e : {FPanelSaisiePortDEcouteUDP, FEditAdresseMulticastIPV4}) e->setToolTip(QString::fromStdString(aide));
  // The singular caption also serves an empty list.
  FLabelPourInformations->SetCaption(LoadResString(p.ListeAdressesEcoutes.size() < 2 ? FrameParamConnexions_RS_AdresseIP
                                                                                    : FrameParamConnexions_RS_AdressesIP));
  // Emptied first, or each refresh would add the same addresses again.
  FListAdressesIp->clear();
  for (const std::string& a : p.ListeAdressesEcoutes) FListAdressesIp->addItem(QString::fromStdString(a));
  // Has to come after the captions set above, which would otherwise hide the pending values.
  AfficherSaisies();
}

void TFrameParamConnexions::Retenir(TKVPanelEdit* AChamp, const std::string& ATexte)
{
  // The whole entry is replaced, so the error of an earlier attempt goes away. An empty error
  // means that the change is still under way.
  FSaisies[AChamp] = {ATexte, {}};
  AfficherSaisies();
}

void TFrameParamConnexions::Conclure(TKVPanelEdit* AChamp, const std::string& ATexte, bool AReussi, const std::string& AErreur)
{
  const auto s = FSaisies.find(AChamp);
  // A reply closes only the entry it was sent for. If 4000 is sent and then 4001, the reply about
  // 4000 finds the text 4001 and leaves the newer entry alone.
  if (s == FSaisies.end() || s->second.Texte != ATexte) return;
  // Nothing is redrawn here; callers run Actualiser afterwards to show the outcome.
  if (AReussi)
    FSaisies.erase(s);
  else
    s->second.Erreur = AErreur;
}

void TFrameParamConnexions::AfficherSaisies()
{
  std::string lignes;
  // A fixed order, that of the screen, which going through FSaisies itself would not promise.
  const std::pair<TKVPanelEdit*, TKVLabel*> champs[] = {{FPanelSaisiePortDEcouteTCP, FLabelPortDEcouteTCP},
                                                        {FPanelSaisiePortDEcouteUDP, FLabelPortDEcouteUDP},
                                                        {FEditAdresseMulticastIPV4, FLabelGroupeMulticastIPV4}};
  for (const auto& [champ, libelle] : champs)
  {
    const auto s = FSaisies.find(champ);
    if (s == FSaisies.end())
    {
      // Cleared so that assistive tools do not go on reading the line of an input since settled.
      champ->setAccessibleDescription(QString());
      continue;
    }
    // The label's trailing colon and spaces are cut before it goes into a sentence: "Port :"
    // becomes "Port".
    std::string nom = libelle->Caption();
    while (!nom.empty() && (nom.back() == ':' || nom.back() == ' ')) nom.pop_back();
    // An empty error picks the wording for a change under way; otherwise the line says the value
    // was not saved, and why.
    const std::string ligne =
        s->second.Erreur.empty()
            ? Format(LoadResString(FrameParamConnexions_RS_Enregistrement_SS), {nom, s->second.Texte})
            : Format(LoadResString(FrameParamConnexions_RS_NonEnregistre_SSS), {nom, s->second.Texte, s->second.Erreur});
    // The typed text covers the relay's value in the field, so that a refused input stays visible
    // and can be corrected.
    champ->SetCaption(s->second.Texte);
    champ->setAccessibleDescription(QString::fromStdString(ligne));
    lignes += (lignes.empty() ? "" : "\n") + ligne;
  }
  FLabelSaisies->SetCaption(lignes);
  // With no pending entry the text is empty and the label disappears.
  FLabelSaisies->setVisible(!lignes.empty());
}

using TServicePublication = IServiceASPublicationZororo;

void TFrameParamConnexions::SurClicActiverUDP()
{
  // The relay's values come back with the reading that follows; the check box stays as
  // clicked when the change fails.
  FZororo->Etat()
      .Appeler<TServicePublication>(TypeSujetServeur::Publication, &TServicePublication::SetActiverUDP, FGroupBoxPortUDP->CBChecked())
      .Puis(PourEcran(this, [this](TReponseAppel<void, bool>& R) {
        if (!R.Reussi())
        {
          SignalerErreurSimpleSansTitre(R.MessageErreur());
          return;
        }
        // Only a success reads the relay again. The check box has no entry in FSaisies, so the
        // next Actualiser puts back the value held by FGestion.
        FGestion->Actualiser();
      }));
}

void TFrameParamConnexions::SurClicPort(TKVPanelEdit* AChamp)
{
  const bool tcp = AChamp->Tag() == TAG_PORT_TCP;
  // The relay's port is the fallback: a kept text that LirePort ranks below cpReserve does not
  // replace it.
  std::uint16_t port = tcp ? FGestion->ParametresPublication().PortTCP : FGestion->ParametresPublication().PortUDP;
  // The input starts from what the field shows: a value kept there is the user's.
  if (const auto s = FSaisies.find(AChamp); s != FSaisies.end())
    if (std::uint16_t garde = 0; LirePort(s->second.Texte, garde) >= cpReserve) port = garde;
  TypeToucheDeValidation touche;
  if (!SaisirPort(port, AChamp, AChamp->GetRectTexte(), touche, false, false, true, false, {}))
  {
    // The input was given up: the field is drawn again from the parameters and any entry still
    // pending, and nothing is sent.
    Actualiser();
    return;
  }
  // The same string goes to Retenir and later to Conclure, which compares the two texts to
  // recognise its entry.
  const std::string texte = PortEnChaine(port);
  // Kept before the call goes out, so that the reply finds the entry however soon it comes.
  Retenir(AChamp, texte);
  // The text is captured by value because the reply may come after this method has returned.
  // Conclure runs before Actualiser, which then draws the entry's new state.
  auto suite = PourEcran(this, [this, AChamp, texte](TReponseAppel<void, std::uint16_t>& R) {
    Conclure(AChamp, texte, R.Reussi(), R.Reussi() ? std::string() : R.MessageErreur());
    if (R.Reussi()) FGestion->Actualiser();
    Actualiser();
    // The box last: its loop may free this screen.
    if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
  });
  // Both setters take a port and return nothing, so one continuation serves either.
  FZororo->Etat().Appeler<TServicePublication>(TypeSujetServeur::Publication, tcp ? &TServicePublication::SetPortTCP : &TServicePublication::SetPortUDP, port)
      .Puis(std::move(suite));
}

void TFrameParamConnexions::SurClicAdresseMulticast()
{
  std::string texte = FGestion->ParametresPublication().AdresseGroupeMulticastIPV4;
  // Starts again from the pending text, so that a refused address can be corrected without typing
  // it all again.
  if (const auto s = FSaisies.find(FEditAdresseMulticastIPV4); s != FSaisies.end()) texte = s->second.Texte;
  TypeToucheDeValidation touche;
  const TypeProcKeyOverride filtre = [](char16_t& ATouche) {
    // Characters below the space, such as backspace (8), pass so that editing works. From the
    // space up, only digits and the dot remain; a letter becomes 0.
    if (ATouche >= u' ' && ATouche != u'.' && (ATouche < u'0' || ATouche > u'9')) ATouche = 0;
  };
  if (!OuvrirSaisieSurControle(FEditAdresseMulticastIPV4, LONGUEUR_MULTICAST, true, false, nullptr, touche, texte, filtre))
    return;
  // Reached only when the input was confirmed.
  ValiderAdresseMulticast(texte);
}

void TFrameParamConnexions::ValiderAdresseMulticast(const std::string& ATexte)
{
  // Checked before Retenir, so a malformed address is neither kept nor sent, and an earlier
  // pending entry stays as it was.
  if (!EstAdresseIPv4(ATexte))
  {
    SignalerErreurSimpleSansTitre(Format(LoadResString(FrameParamConnexions_RS_AdresseInvalide_S), {ATexte}));
    return;
  }
  // Kept as typed, zeros included: the captured copy must match this text for Conclure to accept
  // the reply.
  Retenir(FEditAdresseMulticastIPV4, ATexte);
  FZororo->Etat()
      .Appeler<TServicePublication>(TypeSujetServeur::Publication, &TServicePublication::SetAdresseGroupeMulticastIPV4, ATexte)
      .Puis(PourEcran(this, [this, ATexte](TReponseAppel<void, std::string>& R) {
        Conclure(FEditAdresseMulticastIPV4, ATexte, R.Reussi(), R.Reussi() ? std::string() : R.MessageErreur());
        if (R.Reussi()) FGestion->Actualiser();
        Actualiser();
        // The box last: its loop may free this screen.
        if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
      }));
}

void TFrameParamConnexions::SurClicDefaut()
{
  // Nothing goes through Retenir here: the action concerns all the parameters and has no text of
  // its own to show. When it fails, the pending inputs are still there.
  FZororo->Etat()
      .Appeler<TServicePublication>(TypeSujetServeur::Publication, &TServicePublication::InitialiserParametres)
      .Puis(PourEcran(this, [this](TReponseAppel<void>& R) {
        // The relay's defaults replace whatever was typed.
        if (R.Reussi()) FSaisies.clear();
        // With the entries cleared, a reply still to come for one of the fields finds nothing in
        // FSaisies, and Conclure ignores it.
        if (R.Reussi()) FGestion->Actualiser();
        // Redraws in both cases; after a success this also takes away the lines about the pending
        // inputs.
        Actualiser();
        // The box last: its loop may free this screen.
        if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
      }));
}

// ---------------------------------------------------------------------------

TInstanciateurFrameParametresConnexionZororo::TInstanciateurFrameParametresConnexionZororo(TEntiteAdministrable* AEntite)
    : TInstanciateurFrameAS(AEntite)
{
}

TKVSkinFrame* TInstanciateurFrameParametresConnexionZororo::Instancier(QWidget* AOwner)
{
  // An entity of another type becomes nil, and the constructor then raises: the caller gets an
  // exception, not an empty frame.
  return new TFrameParamConnexions(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()));
}
