/*
 * Edits the automatic update settings of an update client and shows the state of its service.
 * Initialiser loads the settings into the controls, then asks in turn for the connection and the
 * internet access, and AfficherEtat writes the state line when the answers land. A change in a
 * control goes through LireParametres straight to the client; there is no validation step. Two
 * sets of controls exist, and FModeComplet, fixed at construction, says which one is shown and
 * read back. The action at the end shows the frame in a modal box.
 */
#include "console/servers/FrameConfigMaj.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "console/framework/Times.h"
#include "console/servers/FrameJournalDesEvenements.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/ConfigAdminWindows.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/widgets/SaisieDuree.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "platform/gui/Couleurs.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

namespace frame_config_maj
{
// The rows' width before they are laid out across the screen.
constexpr std::int32_t LARGEUR_RANGEE = 420;

// The state line's shades, each mode its own: pure red, orange and the mid green read under
// 4.5:1 on the light grey, the link's blue under it on black.
TColor Nuance(std::uint32_t AClair, std::uint32_t ASombre) { return CouleurHex(EstModeSombre() ? ASombre : AClair); }
// In these three shades the first value serves the light mode and the second the dark one. The
// mode is read at each call, so a new one shows at the next Colorer.
TColor Rouge() { return Nuance(0xC00018, 0xF58B91); }
TColor Orange() { return Nuance(0x8F4700, 0xFF7F50); }
TColor Verte() { return Nuance(0x006B00, 0xC0DCC0); }

// The panel edit has no click of its own.
class TFiltreClic : public QObject
{
public:
  // The parent is also the widget watched, so the filter lives exactly as long as it is needed.
  TFiltreClic(QObject* AParent, std::function<void()> AClic) : QObject(AParent), FClic(std::move(AClic)) {}

protected:
  // Takes the release of the left button as the click. The enabled test keeps a greyed hour from
  // opening its entry; the release is swallowed all the same, and other events go on their way.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    if (AEvenement->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
    {
      if (auto* w = qobject_cast<QWidget*>(AObjet); w && w->isEnabled()) FClic();
      return true;
    }
    return QObject::eventFilter(AObjet, AEvenement);
  }

private:
  std::function<void()> FClic;
};

// Changing the font's colour is not enough by itself: it has to be applied to the widget, then
// repainted.
void ColorerLabel(TKVLabel* ALabel, TColor ACouleur)
{
  ALabel->Font().SetColor(ACouleur);
  ALabel->AppliquerFont();
  ALabel->update();
}

// Wide enough for its caption beside its box.
void AjusterLargeur(QWidget* AControle, const std::string& ACaption)
{
  const QFontMetrics m(AControle->font());
  AControle->resize(m.horizontalAdvance(QString::fromStdString(ACaption)) + ScaleToDPI(26), ScaleToDPI(20));
}

// Holds the replacement service functions for the whole program. They stay empty until
// DefinirServiceMajParDefaut is called.
TFrameConfigMaj::TypeServiceMaj& ServiceMajParDefaut()
{
  static TFrameConfigMaj::TypeServiceMaj s_service;
  return s_service;
}

// Both keys and no other modifier: Shift+Ctrl+Alt is refused. The mask leaves out flags such as
// the keypad's, which would spoil the comparison.
bool ShiftEtCtrlSeuls()
{
  const Qt::KeyboardModifiers touches = QGuiApplication::keyboardModifiers() &
                                        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return touches == (Qt::ShiftModifier | Qt::ControlModifier);
}
}  // namespace frame_config_maj
using namespace frame_config_maj;

// The service functions are put in place before the controls are built.
// KVSkinFramePostInitSkinData has to follow KVSkinFrameCreate, whose controls it moves and
// colours.
TFrameConfigMaj::TFrameConfigMaj(QWidget* AOwner) : TKVSkinFrame(AOwner)
{
  SetName("FrameConfigMaj");
  // A service whose information cannot be read counts as not stopped, so the offer to start it
  // does not appear.
  FServiceMaj.EstArrete = [] {
    TypeInfosServiceNT infos;
    return TServiceControlManager::GetInfosServiceNT(NOM_SERVICE_MAJ_KOVALIN, infos) && infos.Etat == 1;
  };
  FServiceMaj.Demarrer = [this](std::function<void()> AApres) {
    TypeParamConfigAdminWindows p;
    p.ModeSilencieux = true;
    p.SansMessageReussite = true;
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServices};
    p.ServiceWindows.Action = GASW_Demarrage;
    p.ServiceWindows.Identifiant = NOM_SERVICE_MAJ_KOVALIN;
    TRef<IExecuteurRequetesHttp> sessions;
    TSingletonDictionnaireExtensions::TryGetExtension(sessions);
    // The result is ignored: the follow-up runs on success and on failure, as the screen then
    // reads the real state again.
    OuvrirConfigAdminWindows(this, p, sessions.get(), [AApres = std::move(AApres)](bool) {
      if (AApres) AApres();
    });
  };
  // EstArrete alone decides, but the pair is replaced as a whole. A replacement without Demarrer
  // is accepted; HlActionClick then goes straight to the new reading.
  if (ServiceMajParDefaut().EstArrete) FServiceMaj = ServiceMajParDefaut();
  KVSkinFrameCreate();
  KVSkinFramePostInitSkinData();
}

// Frames already built keep their own copy; those built afterwards take this one.
void TFrameConfigMaj::DefinirServiceMajParDefaut(TypeServiceMaj AService) { ServiceMajParDefaut() = std::move(AService); }

TFrameConfigMaj::~TFrameConfigMaj() = default;

// Creates the controls of both modes, whatever the mode; AfficherParametres picks the visible
// ones. Positions given here are provisional for the rows, which Disposer places.
void TFrameConfigMaj::KVSkinFrameCreate()
{
  // Read once, from the keys held while the frame is being built. The mode then stays the same for
  // the frame's life, whatever is pressed later.
  FModeComplet = ShiftEtCtrlSeuls();
  auto label = [this](const char* ANom) {
    auto* l = new TKVLabel(this);
    l->SetName(ANom);
    return l;
  };
  auto caseACocher = [this](QWidget* AParent, const char* ANom, const TResourceString& ACaption) {
    auto* c = new TKVCheckBox(AParent);
    c->SetName(ANom);
    c->SetCaption(LoadResString(ACaption));
    AjusterLargeur(c, LoadResString(ACaption));
    // The boxes, the group and the radio buttons all report to the same method, which reads the
    // whole set of controls again.
    c->SetOnClick([this](TObject*) { SurModifMajAutomatique(); });
    return c;
  };
  FLabelConnecte = label("LabelConnecte");
  FHlAction = label("hlAction");
  FHlAction->SetStyleCursor(true);
  FHlAction->setCursor(Qt::PointingHandCursor);
  FHlAction->installEventFilter(new TFiltreClic(FHlAction, [this] { HlActionClick(); }));

  FGbMajAutomatique = new TKVCheckBoxGroupBox(this);
  FGbMajAutomatique->SetName("gbMajAutomatique");
  FGbMajAutomatique->SetCaption(LoadResString(FrameConfigMaj_RS_ActiverMajAutomatique));
  FGbMajAutomatique->resize(ScaleToDPI(LARGEUR_RANGEE), ScaleToDPI(74));
  FGbMajAutomatique->SetOnCBClick([this](TObject*) { SurModifMajAutomatique(); });
  auto radio = [this](const char* ANom, const TResourceString& ACaption, std::int32_t ATop) {
    auto* r = new TKVRadioButton(FGbMajAutomatique);
    r->SetName(ANom);
    r->SetCaption(LoadResString(ACaption));
    AjusterLargeur(r, LoadResString(ACaption));
    r->move(ScaleToDPI(12), ATop);
    r->SetOnClick([this](TObject*) { SurModifMajAutomatique(); });
    return r;
  };
  FRbMajHeureFixe = radio("rbMajHeureFixe", FrameConfigMaj_RS_MajHeureFixe, ScaleToDPI(22));
  FRbMajDesQuePossible = radio("rbMajDesQuePossible", FrameConfigMaj_RS_MajDesQuePossible, ScaleToDPI(46));

  FPanelMajHeureFixe = new TKVCustomSkinPanel(this);
  FPanelMajHeureFixe->SetName("PanelMajHeureFixe");
  FPanelMajHeureFixe->resize(ScaleToDPI(LARGEUR_RANGEE), ScaleToDPI(28));
  FCbMajHeureFixe = caseACocher(FPanelMajHeureFixe, "cbMajHeureFixe", FrameConfigMaj_RS_MajHeureFixe);
  FCbMajHeureFixe->move(ScaleToDPI(8), ScaleToDPI(4));

  FCbMajDesQuePossible = caseACocher(this, "cbMajDesQuePossible", FrameConfigMaj_RS_ActiverMajAutomatique);
  FCbMajDemarrage = caseACocher(this, "cbMajDemarrage", FrameConfigMaj_RS_MajChaqueConnexion);

  FEdHeureMaj = new TKVPanelEdit(this);
  FEdHeureMaj->SetName("edHeureMaj");
  FEdHeureMaj->SetAlignment(taCenter);
  FEdHeureMaj->resize(ScaleToDPI(56), ScaleToDPI(21));
  FEdHeureMaj->setCursor(Qt::PointingHandCursor);
  FEdHeureMaj->installEventFilter(new TFiltreClic(FEdHeureMaj, [this] { EdHeureMajClick(); }));

  FPanelBoutons = new TKVCustomSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  FPanelBoutons->resize(ScaleToDPI(LARGEUR_RANGEE), ScaleToDPI(34));
  auto bouton = [this](const char* ANom, const TResourceString& ACaption, std::int32_t ALeft) {
    auto* b = new TKVButton(FPanelBoutons);
    b->SetName(ANom);
    b->SetCaption(LoadResString(ACaption));
    const QFontMetrics m(b->font());
    b->setGeometry(ALeft, ScaleToDPI(5), m.horizontalAdvance(QString::fromStdString(LoadResString(ACaption))) + ScaleToDPI(24),
                   ScaleToDPI(24));
    return b;
  };
  FBtnRechercherMaj = bouton("btnRechercherMaj", FrameConfigMaj_RS_RechercherMaj, ScaleToDPI(8));
  // right() is the last pixel inside the button, so adding 9 leaves a gap of 8 at 96 DPI.
  FBtnJournal = bouton("btnJournal", FrameConfigMaj_RS_VoirJournal, FBtnRechercherMaj->geometry().right() + ScaleToDPI(9));
  QObject::connect(FBtnRechercherMaj, &QPushButton::clicked, this, [this] { BtnRechercherMajClick(); });
  QObject::connect(FBtnJournal, &QPushButton::clicked, this, [this] { BtnJournalClick(); });

  FLabelMeilleureVersion = label("LabelMeilleureVersion");
}

// Moves the hour from the frame into the parent of its neighbour, so that it is hidden, shown and
// placed along with that control.
void TFrameConfigMaj::KVSkinFramePostInitSkinData()
{
  // The hour sits beside the control that switches the fixed-hour update.
  QWidget* controle = FModeComplet ? static_cast<QWidget*>(FRbMajHeureFixe) : static_cast<QWidget*>(FCbMajHeureFixe);
  FEdHeureMaj->setParent(controle->parentWidget());
  // Five pixels after the control, centred on its height. At 96 DPI the box is at 4 and 20 high,
  // the hour 21 high: (20 - 21) / 2 gives 0, so the hour is at 4 too.
  FEdHeureMaj->move(controle->geometry().right() + 1 + 5, controle->y() + (controle->height() - FEdHeureMaj->height()) / 2);
  // Qt hides a widget whose parent is changed, so it has to be shown again.
  FEdHeureMaj->show();
  Colorer();
}

// Can be called again at will, and is after a start of the service: it undoes what an earlier
// showing hid, moved or disabled. A null client is accepted and gives default settings and the
// line for no connection.
void TFrameConfigMaj::Initialiser(IClientSvcMaj* AClient)
{
  FClient = AClient;
  FNomApplication.clear();
  if (TRef<IInformationApplication> info = FClient ? FClient->GetInformationApplication() : nullptr)
    FNomApplication = info->NomApplication();
  // The answers asked by an earlier showing are out of date.
  const std::uint64_t tour = ++FTourEtat;
  FHlAction->hide();
  FBtnRechercherMaj->setEnabled(true);
  FBtnJournal->setEnabled(true);
  FBtnRechercherMaj->show();
  // Puts the journal button back beside the search button, since an earlier pass may have moved it
  // to the left edge.
  FBtnJournal->move(FBtnRechercherMaj->geometry().right() + ScaleToDPI(9), FBtnJournal->y());
  FLabelConnecte->SetCaption("");
  FLabelConnecte->hide();

  // Needs FNomApplication, set above, for a caption, and sets FModeDerniereVersion, tested just
  // below.
  AfficherParametres(FClient ? FClient->GetParam() : TypeParamClientSvcMaj{});
  // Outside the latest version mode, with no better version known, there is nothing to search for;
  // the journal button takes the free place.
  if (!FModeDerniereVersion && (!FClient || FClient->GetMeilleureVersion().Numeros.empty()))
  {
    FBtnRechercherMaj->hide();
    FBtnJournal->move(FBtnRechercherMaj->x(), FBtnJournal->y());
  }
  AfficherMeilleureVersion();
  // A first size without the state line; AfficherEtat adjusts it again once that line is known.
  AjusterTaille();

  if (!FClient) return AfficherEtat(false, false);
  // The service's connection awaited, then its access to internet asked: the state line
  // shows once they answered, the program going on meanwhile.
  TRef<IClientSvcMaj> client = FClient;
  // The callbacks hold their own reference to the client, which keeps it alive until they are
  // done. An error in the wait is not looked at here: what counts is GetConnecte afterwards.
  client->AttendreConnexionServiceMaj(PourEcran(this, [this, client, tour](std::exception_ptr) {
    // An example: a first call takes number 1, a second makes FTourEtat 2. The answer to the first
    // still carries 1 and is dropped, so it cannot overwrite the newer state.
    if (tour != FTourEtat) return;
    // Without a connection, or with the service stopped, the question about internet is skipped.
    if (!client->GetConnecte() || (FServiceMaj.EstArrete && FServiceMaj.EstArrete()))
      return AfficherEtat(client->GetConnecte(), false);
    client->ServiceTelechargementAccessible(PourEcran(this, [this, tour](bool AAccessible, std::exception_ptr AErreur) {
      // An error in the answer counts as no access to internet.
      if (tour == FTourEtat) AfficherEtat(true, AAccessible && !AErreur);
    }));
  }));
}

// The cases go by precedence: service stopped, then connected without internet, then connected,
// then not connected. When all is well the line is written in the complete mode alone; otherwise
// the text stays empty and the row disappears.
void TFrameConfigMaj::AfficherEtat(bool AConnecte, bool AInternet)
{
  std::string texte;
  // The default shade, kept by the stopped and not connected cases; the two others replace it.
  FNuanceEtat = TNuanceEtat::Erreur;
  if (FServiceMaj.EstArrete && FServiceMaj.EstArrete())
  {
    texte = LoadResString(FrameConfigMaj_RS_ServiceArrete);
    FHlAction->SetCaption(LoadResString(FrameConfigMaj_RS_DemarrerService));
    FHlAction->show();
  }
  else if (AConnecte)
  {
    if (!AInternet)
    {
      texte = Format(LoadResString(FrameConfigMaj_RS_ConnecteSansInternet_S), {FNomApplication});
      FNuanceEtat = TNuanceEtat::Reserve;
    }
    else if (FModeComplet)
    {
      texte = Format(LoadResString(FrameConfigMaj_RS_Connecte_S), {FNomApplication});
      FNuanceEtat = TNuanceEtat::Bon;
    }
  }
  else
  {
    texte = Format(LoadResString(FrameConfigMaj_RS_NonConnecte_S), {FNomApplication});
    // Search and journal are cut off without a connection; the next Initialiser enables them
    // again.
    FBtnRechercherMaj->setEnabled(false);
    FBtnJournal->setEnabled(false);
  }
  FLabelConnecte->SetCaption(texte);
  // Comes after the choice of shade, which it reads from FNuanceEtat.
  Colorer();
  FLabelConnecte->setVisible(!texte.empty());
  AjusterTaille();
}

// Once the frame is visible its size belongs to the window, and the rows are merely laid out
// again.
void TFrameConfigMaj::AjusterTaille()
{
  // Its natural size, before a window shows it and lays it out.
  if (!isVisible()) resize(LargeurNaturelle(), height());
  // Sits between the two resizes on purpose: the rows need the width, and the height comes from
  // the bottom of the last row once placed.
  Disposer();
  if (!isVisible()) resize(width(), FLabelMeilleureVersion->geometry().bottom() + 1);
}

// The texts are measured with their fonts because Disposer stretches the labels to the full row,
// which makes their present width useless. At 96 DPI the least result is 420 + 16 = 436.
std::int32_t TFrameConfigMaj::LargeurNaturelle() const
{
  // Its widest line: the window that shows it scrolls sideways only when narrower.
  std::int32_t large = std::max(ScaleToDPI(LARGEUR_RANGEE), FBtnJournal->geometry().right() + 1);
  for (TKVLabel* l : {FLabelConnecte, FHlAction, FLabelMeilleureVersion})
    if (!l->isHidden())
      large = std::max(large, QFontMetrics(l->font()).horizontalAdvance(QString::fromStdString(l->Caption())));
  return large + 2 * ScaleToDPI(8);
}

// The order of the list is the order on screen. At 96 DPI, with the state line, the fixed hour
// panel and the buttons shown, the line is at 4, the panel at 4 + 20 + 4 = 28, the buttons at 28 +
// 28 + 4 = 60 and the version label at 60 + 34 + 4 = 98.
void TFrameConfigMaj::Disposer()
{
  // One row under the other, the hidden ones taking no room.
  const std::int32_t marge = ScaleToDPI(8);
  const std::int32_t largeur = std::max(width() - 2 * marge, ScaleToDPI(200));
  std::int32_t haut = ScaleToDPI(4);
  for (QWidget* w : std::initializer_list<QWidget*>{FLabelConnecte, FHlAction, FGbMajAutomatique, FPanelMajHeureFixe,
                                                    FCbMajDesQuePossible, FCbMajDemarrage, FPanelBoutons, FLabelMeilleureVersion})
  {
    // isHidden tells what was hidden explicitly; isVisible would leave out all the rows before the
    // frame's first show.
    if (w->isHidden()) continue;
    // These rows take the full width; the remaining check boxes keep the width fitted to their
    // caption.
    const bool ligneEntiere = w == FLabelConnecte || w == FHlAction || w == FLabelMeilleureVersion || w == FGbMajAutomatique ||
                              w == FPanelMajHeureFixe || w == FPanelBoutons;
    const std::int32_t hauteur = w == FGbMajAutomatique || w == FPanelMajHeureFixe || w == FPanelBoutons ? w->height() : ScaleToDPI(20);
    w->setGeometry(marge, haut, ligneEntiere ? largeur : w->width(), hauteur);
    haut += hauteur + ScaleToDPI(4);
  }
}

void TFrameConfigMaj::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

// Shows one of three sets: the group in the complete mode, the panel with its hour in the fixed
// hour mode, or a single check box otherwise. The box for the start is added in the complete mode,
// or when fixed hour and latest version go together.
void TFrameConfigMaj::AfficherParametres(const TypeParamClientSvcMaj& AParam)
{
  // Raised while the controls are being filled, so that SurModifMajAutomatique does not send
  // half-loaded settings back to the client.
  FAffichageEnCours = true;
  FModeHeureFixe = AParam.OptionsMaj.Contient(osmMajHeureFixe);
  FModeDerniereVersion = AParam.OptionsMaj.Contient(osmDerniereVersion);
  FGbMajAutomatique->setVisible(FModeComplet);
  FPanelMajHeureFixe->setVisible(FModeHeureFixe && !FModeComplet);
  FCbMajDesQuePossible->setVisible(!FModeHeureFixe && !FModeComplet);
  FCbMajDemarrage->setVisible(FModeComplet || (FModeHeureFixe && FModeDerniereVersion));
  const bool automatique = AParam.OptionsMaj.Contient(osmMajAutomatique);
  FGbMajAutomatique->SetCBCheckedSansClic(automatique);
  FRbMajHeureFixe->SetCheckedSansClic(FModeHeureFixe);
  FRbMajDesQuePossible->SetCheckedSansClic(!FModeHeureFixe);
  FCbMajHeureFixe->SetCheckedSansClic(automatique);
  FCbMajDesQuePossible->SetCheckedSansClic(automatique);
  FCbMajDemarrage->SetCheckedSansClic(AParam.MajDemarrage);
  const std::string legende = FModeDerniereVersion
                                  ? Format(LoadResString(FrameConfigMaj_RS_MajChaqueDemarrage_S), {FNomApplication})
                                  : LoadResString(FrameConfigMaj_RS_MajChaqueConnexion);
  FCbMajDemarrage->SetCaption(legende);
  AjusterLargeur(FCbMajDemarrage, legende);
  // Kept in minutes since midnight, while the formatter takes a fraction of a day: 510 / 1440 is
  // about 0.354, half past eight.
  FHeure = AParam.HeureMaj;
  FEdHeureMaj->SetCaption(TCustomTime::FormatHeure(static_cast<double>(FHeure) / 1440.0));
  // Has to follow the settings of the boxes, as it enables controls from what is checked.
  ActualiserEtats();
  FAffichageEnCours = false;
}

// The hour can be edited when the fixed hour update is both chosen and active. With neither mode,
// the hour is hidden along with its panel and needs no care.
void TFrameConfigMaj::ActualiserEtats()
{
  if (FModeComplet)
  {
    const bool actif = FGbMajAutomatique->CBChecked();
    FRbMajHeureFixe->setEnabled(actif);
    FRbMajDesQuePossible->setEnabled(actif);
    FEdHeureMaj->setEnabled(actif && FRbMajHeureFixe->Checked());
  }
  else if (FModeHeureFixe)
    FEdHeureMaj->setEnabled(FCbMajHeureFixe->Checked());
}

// The reverse of AfficherParametres, reading the controls of the mode in force. In the complete
// mode the fixed hour option is given just when automatic updating is checked.
TypeParamClientSvcMaj TFrameConfigMaj::LireParametres() const
{
  TypeParamClientSvcMaj p;
  if (FModeComplet)
  {
    if (FGbMajAutomatique->CBChecked())
    {
      p.OptionsMaj.Inclure(osmMajAutomatique);
      if (FRbMajHeureFixe->Checked()) p.OptionsMaj.Inclure(osmMajHeureFixe);
    }
  }
  else if (FModeHeureFixe)
  {
    // Kept even when the box is unchecked: without it, the next display would leave the fixed hour
    // mode and show another control.
    p.OptionsMaj.Inclure(osmMajHeureFixe);
    if (FCbMajHeureFixe->Checked()) p.OptionsMaj.Inclure(osmMajAutomatique);
  }
  else if (FCbMajDesQuePossible->Checked())
    p.OptionsMaj.Inclure(osmMajAutomatique);
  // Shown by no control, never dropped.
  if (FModeDerniereVersion) p.OptionsMaj.Inclure(osmDerniereVersion);
  p.HeureMaj = FHeure;
  p.MajDemarrage = FCbMajDemarrage->Checked();
  return p;
}

// Sends the complete settings at each change, after the enabling has been brought in line. With no
// client the screen still follows the clicks.
void TFrameConfigMaj::SurModifMajAutomatique()
{
  if (FAffichageEnCours) return;
  ActualiserEtats();
  if (FClient) FClient->SetParam(LireParametres());
}

void TFrameConfigMaj::EdHeureMajClick()
{
  TypeToucheDeValidation touche = tvRetour;
  double heure = static_cast<double>(FHeure) / 1440.0;
  std::string texte;
  // The hour in force is offered as the starting value; if the entry returns false, nothing is
  // changed or sent.
  if (SaisirHeureSurControle(FEdHeureMaj, touche, heure, texte)) ValiderHeure(heure);
}

void TFrameConfigMaj::ValiderHeure(double AValeur)
{
  // Rounded, since a fraction of a day is seldom exact: 0.3541666 gives 509.9999, which truncation
  // would turn into 509 instead of 510.
  FHeure = static_cast<std::int32_t>(std::lround(AValeur * 1440.0));
  // Written from the rounded minutes, so the hour shown is the hour sent.
  FEdHeureMaj->SetCaption(TCustomTime::FormatHeure(static_cast<double>(FHeure) / 1440.0));
  if (FClient) FClient->SetParam(LireParametres());
}

// This test guards RechercherMiseAJour, which uses FClient without checking it.
void TFrameConfigMaj::BtnRechercherMajClick()
{
  if (FClient) RechercherMiseAJour();
}

// The outcome arrives later in the callback. Success looks up the better version again, unless the
// answer reports a requested stop.
void TFrameConfigMaj::RechercherMiseAJour()
{
  FClient->LancerMiseAJour(PourEcran(this, [this](bool AArretDemande, std::exception_ptr AErreur) {
    if (!AErreur)
    {
      if (!AArretDemande) AfficherMeilleureVersion();
      return;
    }
    // Rethrowing is the way to learn the type held by an exception_ptr. EAbort ends in silence;
    // other standard exceptions have their text shown.
    try
    {
      std::rethrow_exception(AErreur);
    }
    catch (const EAbort&)
    {
    }
    catch (const std::exception& E)
    {
      SignalerMessageSimple(E.what(), {});
    }
  }));
}

// Gives a text when the client knows a version higher than the application's own, and otherwise
// empties the label. The label itself is not hidden, as AjusterTaille takes the frame's height
// from its bottom edge.
void TFrameConfigMaj::AfficherMeilleureVersion()
{
  std::string texte;
  if (FClient)
  {
    TRef<IInformationApplication> info = FClient->GetInformationApplication();
    const TypeVersion meilleure = FClient->GetMeilleureVersion();
    if (info && !meilleure.Numeros.empty() && meilleure > info->Version())
      texte = Format(LoadResString(FrameConfigMaj_RS_MajPlusRecente_S), {info->LibelleVersionDe(meilleure, 4, 0)});
  }
  FLabelMeilleureVersion->SetCaption(texte);
}

// Needed after a change of state, and again after the first show.
void TFrameConfigMaj::Colorer()
{
  const TColor etat = FNuanceEtat == TNuanceEtat::Bon ? Verte() : FNuanceEtat == TNuanceEtat::Reserve ? Orange() : Rouge();
  ColorerLabel(FLabelConnecte, etat);
  ColorerLabel(FHlAction, CouleurLien());
  ColorerLabel(FLabelMeilleureVersion, Rouge());
}

void TFrameConfigMaj::showEvent(QShowEvent* AEvenement)
{
  TKVSkinFrame::showEvent(AEvenement);
  // Polished on their first show, the labels took the style's palette: their colours again.
  Colorer();
}

// The keys are read at this click, independently of FModeComplet: with Shift and Ctrl the category
// list is empty, otherwise it holds HIST. The two services are optional and passed as null when
// not registered.
void TFrameConfigMaj::BtnJournalClick()
{
  if (!FClient) return;
  const std::vector<std::string> categories =
      ShiftEtCtrlSeuls() ? std::vector<std::string>() : std::vector<std::string>{"HIST"};
  TRef<IExecuteurRequetesHttp> sessions;
  TSingletonDictionnaireExtensions::TryGetExtension(sessions);
  TRef<IAttente> attente;
  TSingletonDictionnaireExtensions::TryGetExtension(attente);
  std::unique_ptr<TFicheModaleJournalEvenements> fiche = std::make_unique<TFicheModaleJournalEvenements>(nullptr);
  fiche->Afficher(SourceJournal(), categories, {}, FClient->GetInformationApplication().get(), sessions.get(), attente.get());
}

// The client is itself the journal's source; the pointer is borrowed and holds as long as FClient
// does.
ISourceJournalEvenements* TFrameConfigMaj::SourceJournal() { return FClient.get(); }

void TFrameConfigMaj::HlActionClick()
{
  if (FHlAction->isHidden()) return;
  if (!FServiceMaj.Demarrer)
  {
    ApresDemarrageService();
    return;
  }
  // The screen reads the service's state again once the start was carried out.
  QPointer<TFrameConfigMaj> frame(this);
  // The start may finish after the frame has been closed; the QPointer is then null and the
  // follow-up is skipped.
  FServiceMaj.Demarrer([frame] {
    if (frame) frame->ApresDemarrageService();
  });
}

// Goes through the full initialisation with the same client, which also makes answers still
// awaited from the previous turn obsolete.
void TFrameConfigMaj::ApresDemarrageService() { Initialiser(FClient.get()); }

// ---------------------------------------------------------------------------
TAction_MiseAJour::TAction_MiseAJour() : TAction(LoadResString(Action_MiseAJour_RS_Caption))
{
  SetOnExecute([this](TAction*) { Executer(); });
}

void TAction_MiseAJour::Executer()
{
  // The box gives its content back when it goes: the frame outlives it.
  auto frame = std::make_unique<TFrameConfigMaj>(nullptr);
  TKVBoiteDeDialogueGenerale boite(nullptr, TKVBDBoutons{KVBFermer}, LoadResString(Action_MiseAJour_RS_Titre), frame.get());
  TRef<IClientSvcMaj> client;
  TSingletonDictionnaireExtensions::TryGetExtension(client);
  // Done before the box is shown: while hidden, the frame can still take its natural size. A
  // client that is not registered arrives as null, which Initialiser accepts.
  frame->Initialiser(client.get());
  boite.ShowModal();
}

KV_CLASSE_IMPL(TFrameConfigMaj)
