/*
 * Shows a relay's remote administration settings and writes each edit back at once. FGestion holds
 * the values last read; Actualiser copies them into the controls and into FTable, which the list
 * column draws through the frame. Edits leave as calls on FEntite->Etat() whose answers arrive in
 * callbacks. The switch and the port travel in one call with the listening address, so both edits
 * go through FGestion->Lire first and resend the fields they do not change. The block list is sent
 * whole from FTable. A typed port has its own pending state, FPortSaisi and FErreurPort, which
 * outlives refreshes until the relay accepts it.
 */
#include "console/servers/FrameAdministrationADistance.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>

#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FicheAjoutePlageIP.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/OccupationEcran.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/SaisiePort.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TInfoColonneKVSkinListe1)
KV_CLASSE_IMPL(TFrameAdministrationADistance)
KV_CLASSE_IMPL(TInstanciateurFrameAdministrationADistance)

namespace frame_administration_a_distance
{

// Strict ordering for the sorted table: the comparison leaves its sign in r, and only a negative
// one counts as before. Equal blocks must give false, as std::upper_bound requires.
bool Inferieur(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r = 0;
  ComparaisonAdresseIP(A, B, r);
  return r < 0;
}

// Equality comes from the comparison's return value, which is zero or false when both are the
// same; r is only there because the call demands it.
bool Egal(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r = 0;
  return !ComparaisonAdresseIP(A, B, r);
}
}  // namespace frame_administration_a_distance

// The blocks shown: one ordering by address then block size; a row is its 1-based
// position in that ordering.
class TFrameAdministrationADistance::TXiAffichageAdministrationDistance
{
public:
  void Vider() { FLignes.clear(); }
  std::int32_t Nombre() const { return static_cast<std::int32_t>(FLignes.size()); }
  // Positions start at 1 while the vector starts at 0, so position 1 reads index 0. Position 0
  // wraps to a huge index and at() throws, as it does for a position past the end.
  const TypeAdresseIP& Ligne(std::int32_t APosition) const { return FLignes.at(static_cast<std::size_t>(APosition - 1)); }
  // The position of the row added.
  std::int32_t Ajouter(const TypeAdresseIP& ABloc)
  {
    // Finds the first row that sorts after the block, so the order holds without a new sort. If
    // that is index 1, the block goes in there, later rows move down by one, and the position
    // returned is 2.
    auto it = std::upper_bound(FLignes.begin(), FLignes.end(), ABloc, frame_administration_a_distance::Inferieur);
    // The insertion may reallocate and invalidate the old iterator, hence the position is computed
    // from the one it returns.
    it = FLignes.insert(it, ABloc);
    return static_cast<std::int32_t>(it - FLignes.begin()) + 1;
  }
  // APosition must lie in 1..Nombre(): nothing is checked here, so callers test the range or pass
  // a non-zero result of Trouver. Later rows move up by one, which makes positions remembered
  // beyond this one stale.
  void Supprimer(std::int32_t APosition) { FLignes.erase(FLignes.begin() + (APosition - 1)); }
  // 0 when none.
  std::int32_t Trouver(const TypeAdresseIP& ABloc) const
  {
    for (std::size_t i = 0; i < FLignes.size(); ++i)
      if (frame_administration_a_distance::Egal(FLignes[i], ABloc)) return static_cast<std::int32_t>(i) + 1;
    return 0;
  }
  const std::vector<TypeAdresseIP>& Lignes() const { return FLignes; }

private:
  // Kept sorted by Inferieur at all times. Ajouter relies on it for its binary search, so any new
  // way of filling the vector has to preserve the order.
  std::vector<TypeAdresseIP> FLignes;
};

// ---------------------------------------------------------------------------

TInfoColonneKVSkinListe1& TInfoColonneKVSkinListe1::CreateCol(TFrameAdministrationADistance* AFrame,
                                                               TKVSkinListe& AListe, TypeColKVSkinListe1 AColonne,
                                                               std::int32_t ALargeur)
{
  // The name "MasqueIp" is also the key FrameCreate uses to find the column number for the
  // creation line; change both together.
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColonneKVSkinListe1>(
      AListe, nullptr, "MasqueIp", ALargeur, LoadResString(FrameAdministrationADistance_RS_BlocAdresses));
  // Set after the column has been created, so the drawing and edit overrides test FFrame before
  // using it.
  c.FFrame = AFrame;
  c.FColonne = AColonne;
  c.SetEditable(true);
  return c;
}

void TInfoColonneKVSkinListe1::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState)
{
  if (FFrame) FFrame->DessinerCellule(ARow, ARect);
}

void TInfoColonneKVSkinListe1::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  if (FFrame) FFrame->DessinerCelluleTitre(ARect);
}

void TInfoColonneKVSkinListe1::DessinerCelluleCreation(std::int32_t, std::int32_t, const TRect&, TListORBDrawState)
{
  // The list draws its creation caption.
}

void TInfoColonneKVSkinListe1::AppliquerProcedureEdition(std::int32_t, std::int32_t ARow, TypeToucheDeValidation&,
                                                         bool& AContinuer)
{
  // Set whether or not there is a frame: the block dialog does the whole edit, so the list has no
  // in-place input to carry on with.
  AContinuer = false;
  if (FFrame) FFrame->EditerBloc(ARow);
}

// ---------------------------------------------------------------------------

TFrameAdministrationADistance::TFrameAdministrationADistance(QWidget* AOwner, TGestionServeurAdministre* AEntite)
    : TKVSkinFrame(AOwner), FEntite(AEntite), FTable(std::make_unique<TXiAffichageAdministrationDistance>())
{
  SetName("FrameAdministrationADistance");
  // Stays null without an entity. The display and the switch, port and defaults handlers return at
  // once in that case, leaving an inert screen.
  FGestion = FEntite ? FEntite->GetObjet<TGestionASAdministrationADistance>() : nullptr;

  FKVPanelTitre = new TKVPanelTitre(this);
  FKVPanelTitre->SetName("KVPanelTitre");
  FKVPanelTitre->SetCaption(std::string());
  FChkAutoriser = new TKVCheckBox(FKVPanelTitre);
  FChkAutoriser->SetName("chkAutoriser");
  FChkAutoriser->SetAutoSize(true);
  FPanelPrincipal = new TKVSkinPanel(this);
  FPanelPrincipal->SetName("PanelPrincipal");
  FLblPort = new TKVLabel(FPanelPrincipal);
  FLblPort->SetName("lblPort");
  FKVPanelEditPort = new TKVPanelEdit(FPanelPrincipal);
  FKVPanelEditPort->SetName("KVPanelEditPort");
  FLblPolitique = new TKVLabel(FPanelPrincipal);
  FLblPolitique->SetName("lblPolitique");
  FBtnDefaut = new TKVButton(FPanelPrincipal);
  FBtnDefaut->SetName("btnDefaut");
  FLblInfoSecurite = new TKVLabel(FPanelPrincipal);
  FLblInfoSecurite->SetName("lblInfoSecurite");
  FLblInfoSecurite->setWordWrap(true);
  FKVSkinListe1 = new TKVSkinListe(FPanelPrincipal);
  FKVSkinListe1->SetName("KVSkinListe1");
  FLabelAucuneAdresseDefinie = new TKVLabel(FPanelPrincipal);
  FLabelAucuneAdresseDefinie->SetName("LabelAucuneAdresseDefinie");
  FLabelAucuneAdresseDefinie->setWordWrap(true);
  FLabelErreurActivation = new TKVLabel(FPanelPrincipal);
  FLabelErreurActivation->SetName("LabelErreurActivation");
  FLabelErreurActivation->setWordWrap(true);
  FLabelExplication = new TKVLabel(FPanelPrincipal);
  FLabelExplication->SetName("LabelExplication");
  FLabelExplication->setWordWrap(true);
  FLabelPort = new TKVLabel(FPanelPrincipal);
  FLabelPort->SetName("LabelPort");
  FLabelPort->setWordWrap(true);
  FLabelPort->SetCaption(std::string());

  // The warning style: red whatever the state changes repaint.
  for (TKVLabel* rouge : {FLabelAucuneAdresseDefinie, FLabelErreurActivation, FLabelPort}) rouge->SetLblStyle(lWarning);
  FLabelErreurActivation->SetCaption(std::string());
  FLabelExplication->SetCaption(std::string());

  FChkAutoriser->SetOnClick([this](TObject*) { ChkAutoriserClick(); });
  connect(FBtnDefaut, &QPushButton::clicked, this, [this] { BtnDefautClick(); });
  FKVPanelEditPort->installEventFilter(this);
  // Only one row goes per request: the set is ordered, so begin() is the lowest selected number.
  // It is passed on unchanged as a 1-based position, unlike the grid rows received by drawing,
  // dragging and editing.
  FKVSkinListe1->SetSurSuppression([this](TObject*) {
    const std::set<std::uint32_t> selection = FKVSkinListe1->GetSelection();
    if (!selection.empty()) SupprimerBloc(static_cast<std::int32_t>(*selection.begin()));
  });
  FKVSkinListe1->SetOnDragTitle([this](TObject*, std::int32_t, std::int32_t ARow) {
    return TexteFantome(ARow - FKVSkinListe1->FixedRows() + 1);
  });
  FKVSkinListe1->SetSurForcerHint([](TObject*, std::int32_t, const std::string&) { return true; });
  FKVSkinListe1->SetSurAccederHint(
      [this](TObject*, std::int32_t, std::int32_t ALigne, const std::string&, std::int32_t&) { return HintBloc(ALigne); });

  if (FEntite)
  {
    FEntite->AbonnerActualisable(this, false);
    // Remembered so that the destructor undoes the subscription only if it was made, and with the
    // same arguments.
    FAbonne = true;
    new TOccupationEcran(this, &FEntite->Etat(), {TypeSujetServeur::AdministrationDistance}, [this] { Actualiser(); });
  }
  resize(ScaleToDPI(600), ScaleToDPI(420));
  // Comes last because it lays out and fills every control built above.
  FrameCreate();
}

TFrameAdministrationADistance::~TFrameAdministrationADistance()
{
  if (FAbonne && FEntite) FEntite->DesabonnerActualisable(this, false);
}

void TFrameAdministrationADistance::FrameCreate()
{
  FChkAutoriser->SetCaption(LoadResString(FrameAdministrationADistance_RS_Autoriser));
  // The check box takes the title panel's font style so that it reads as the panel's title, whose
  // own caption is empty.
  FChkAutoriser->Font().SetStyle(FKVPanelTitre->Font().Style());
  FChkAutoriser->AppliquerFont();
  FLblPort->SetCaption(LoadResString(FrameAdministrationADistance_RS_Port));
  FLblPolitique->SetCaption(LoadResString(FrameAdministrationADistance_RS_Politique));
  FBtnDefaut->SetCaption(LoadResString(FrameAdministrationADistance_RS_Defaut));
  FLblInfoSecurite->SetCaption(LoadResString(FrameAdministrationADistance_RS_InfoSecurite));
  FLabelAucuneAdresseDefinie->SetCaption(LoadResString(FrameAdministrationADistance_RS_AucuneAdresse));
  FLabelAucuneAdresseDefinie->setVisible(false);
  const std::string hint = LoadResString(FrameAdministrationADistance_RS_HintConfigurer);
  FKVPanelEditPort->setToolTip(QString::fromStdString(hint));
  FKVSkinListe1->setToolTip(QString::fromStdString(hint));
  // What a reader names them by: the port by its label, the list by what it holds.
  FLblPort->setBuddy(FKVPanelEditPort);
  FKVSkinListe1->setAccessibleName(QString::fromStdString(LoadResString(FrameAdministrationADistance_RS_BlocsAutorises)));

  TKVSkinListe& l = *FKVSkinListe1;
  l.SetLibelleCreationLong(LoadResString(FrameAdministrationADistance_RS_AjouterBloc));
  l.ViderColonnes();
  l.SetFixedCols(0);
  // Every conversion from grid row to block position subtracts this count. With 2 fixed rows, grid
  // row 2 is position 1, while rows 0 and 1 give -1 and 0, which the range tests treat as no
  // block.
  l.SetFixedRows(2);
  l.SetORBOptions(TORBOptions{AvecCreation, AvecSuppression, AvecModification});
  l.SetScrollBars(ssVertical);
  l.SetShowHintTitre(true);
  l.LibelleExtraction()->SetVisible(false);
  l.LibelleSelection()->SetVisible(false);
  // A provisional width of at least 100; Disposer replaces it once the list has its final size.
  TInfoColonneKVSkinListe1::CreateCol(this, l, colMasqueIp, std::max(100, l.width()));
  l.MettreAJourColonnes();
  // The creation line runs the column's edit, which opens the block dialog.
  l.Grille().SetColonnesCreation({l.GetNumeroColonne("MasqueIp")});

  // Needs the column to exist already, since it also sets the column's width.
  Disposer();
  ActualiserListe();
  // The relay's values of now: the entity's last refresh may be older than its login.
  if (FGestion) FGestion->Actualiser();
  Actualiser();
}

// Stacks the controls from the top and gives the list the height left over. At a scale of 1 and
// 600 x 420, the main panel is 388 high and the list starts at y = 112, so it gets 388 - 112 - 120
// - 8 = 148. The two warnings then sit at 264 and 304, and the explanation is pinned to the bottom
// at 348.
void TFrameAdministrationADistance::Disposer()
{
  const std::int32_t marge = ScaleToDPI(8);
  const std::int32_t largeur = width();
  const std::int32_t hTitre = ScaleToDPI(32);
  FKVPanelTitre->setGeometry(0, 0, largeur, hTitre);
  FChkAutoriser->move(marge, std::max(0, (hTitre - FChkAutoriser->height()) / 2));
  FPanelPrincipal->setGeometry(0, hTitre, largeur, std::max(0, height() - hTitre));
  const std::int32_t lp = FPanelPrincipal->width() - 2 * marge;
  std::int32_t y = marge;
  const std::int32_t hLigne = ScaleToDPI(22);
  FLblPort->setGeometry(marge, y, ScaleToDPI(200), hLigne);
  FKVPanelEditPort->setGeometry(marge + ScaleToDPI(210), y, ScaleToDPI(80), hLigne);
  const std::int32_t xPort = marge + ScaleToDPI(298);
  // Runs from 8 past the port box to the right margin: at a scale of 1 and a width of 600, from
  // 306 to 592. It is taller than its row by one margin, half above and half below, to leave room
  // for wrapped text.
  FLabelPort->setGeometry(xPort, y - marge / 2, std::max(0, lp + marge - xPort), hLigne + marge);
  y += hLigne + marge;
  FLblPolitique->setGeometry(marge, y, ScaleToDPI(200), hLigne);
  FBtnDefaut->setGeometry(marge + ScaleToDPI(210), y, ScaleToDPI(140), hLigne + 2);
  y += hLigne + marge;
  FLblInfoSecurite->setGeometry(marge, y, lp, hLigne * 2);
  y += hLigne * 2;
  const std::int32_t hBas = ScaleToDPI(40);
  // Three bottom heights are reserved, for the two warnings and the explanation. The floor keeps
  // some rows visible in a short window: at a scale of 1 the list stops shrinking once the panel
  // is under 320 high.
  const std::int32_t hListe = std::max(ScaleToDPI(80), FPanelPrincipal->height() - y - 3 * hBas - marge);
  FKVSkinListe1->setGeometry(marge, y, std::min(lp, ScaleToDPI(300)), hListe);
  y += hListe + marge / 2;
  FLabelAucuneAdresseDefinie->setGeometry(marge, y, lp, hBas);
  y += hBas;
  FLabelErreurActivation->setGeometry(marge, y, lp, hBas);
  FLabelExplication->setGeometry(marge, FPanelPrincipal->height() - hBas, lp, hBas);
  // The single column fills the list minus its vertical scroll bar. The count is tested because
  // column 0 has to exist before its width can be set.
  if (FKVSkinListe1->GetNombreColonnes() > 0)
    FKVSkinListe1->SetLargeurParNumero(0, std::max(50, FKVSkinListe1->width() - FKVSkinListe1->GetVerticalBarThickness()));
}

void TFrameAdministrationADistance::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  // The layout touches every child control, so a resize that comes before they are built is left
  // to the base class alone.
  if (FKVSkinListe1) Disposer();
}

bool TFrameAdministrationADistance::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FKVPanelEditPort && AEvenement->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
  {
    // An input still open over another control ends before this one opens.
    TSingletonGestionSaisies::SortirSiEnSaisie(false);
    // The enabled state is read after the other input has closed, so it reflects whatever that
    // closing changed.
    if (FKVPanelEditPort->isEnabled()) KVPanelEditPortClick();
    // The left press is consumed even when the port box is disabled; other buttons and events go
    // on to the base class.
    return true;
  }
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

// Copies the manager's values into the controls and asks the relay for nothing, so it can also be
// used after a failure to put the last known state back. The table is rebuilt from scratch, which
// drops local block edits absent from the manager's list.
void TFrameAdministrationADistance::Actualiser()
{
  if (!FGestion) return;
  const TypeParametresAdministrationDistance& p = FGestion->ParametresAdministration();
  FLabelErreurActivation->SetCaption(FGestion->MessageActivation());
  // A port the relay has not taken stays where it was typed, with what became of it.
  FKVPanelEditPort->SetCaption(PortEnChaine(FPortSaisi.value_or(p.PortTCP)));
  AfficherPort();
  // Set without raising the click handler; otherwise each refresh would be taken for a user's
  // choice and written back to the relay.
  FChkAutoriser->SetCheckedSansClic(p.Activer);
  const bool actif = FChkAutoriser->Checked();
  FKVPanelEditPort->setEnabled(actif);
  FKVSkinListe1->Grille().setEnabled(actif);
  FKVSkinListe1->setEnabled(actif);
  FBtnDefaut->setEnabled(actif);
  const QString hint = actif ? QString() : QString::fromStdString(LoadResString(FrameAdministrationADistance_RS_HintConfigurer));
  FKVPanelEditPort->setToolTip(hint);
  FKVSkinListe1->setToolTip(hint);
  // Emptied first, since Ajouter accepts duplicates and each refresh would otherwise double the
  // rows. Ajouter also puts the blocks in display order, whatever order the manager lists them in.
  FTable->Vider();
  for (const TypeAdresseIP& bloc : FGestion->ListeIPAutorisees()) FTable->Ajouter(bloc);
  ActualiserListe();
}

// Turns the pending state into text: no typed port hides the label, a typed port without an error
// reads as being saved, and one with an error shows the port and the reason. Call it after each
// change to FPortSaisi or FErreurPort.
void TFrameAdministrationADistance::AfficherPort()
{
  if (!FPortSaisi)
    FLabelPort->SetCaption(std::string());
  else if (FErreurPort.empty())
    FLabelPort->SetCaption(Format(LoadResString(FrameAdministrationADistance_RS_PortEnregistrement_S), {PortEnChaine(*FPortSaisi)}));
  else
    FLabelPort->SetCaption(
        Format(LoadResString(FrameAdministrationADistance_RS_PortNonEnregistre_SS), {PortEnChaine(*FPortSaisi), FErreurPort}));
  FLabelPort->setVisible(FPortSaisi.has_value());
  // The same text is given to screen readers through the port box, and becomes empty along with
  // the label.
  FKVPanelEditPort->setAccessibleDescription(QString::fromStdString(FLabelPort->Caption()));
}

void TFrameAdministrationADistance::ActualiserListe()
{
  // The grid counts its fixed rows too: 3 blocks make 5 rows, with the blocks in rows 2 to 4.
  FKVSkinListe1->SetRowCount(FTable->Nombre() + FKVSkinListe1->FixedRows());
  // Row numbers may denote other blocks after a refresh, so an old selection could lead to
  // deleting the wrong one.
  FKVSkinListe1->ViderSelection();
  FKVSkinListe1->Invalidate();
  FLabelAucuneAdresseDefinie->setVisible(FTable->Nombre() == 0 && FChkAutoriser->Checked());
}

namespace frame_administration_a_distance
{
using TService = IServiceASAdministrationDistance;
}  // namespace frame_administration_a_distance

// The title is captured by copy because the answer arrives after this method has returned. The
// fresh reading is requested before the result is examined, so it happens on success and failure
// alike. Lever then rethrows a failure: an EAbort ends silently, any other exception restores the
// display and shows its message.
void TFrameAdministrationADistance::EcrireParametres(bool AActiver, const std::string& AAdresse, std::uint16_t APort,
                                                     const std::string& ATitre)
{
  using frame_administration_a_distance::TService;
  // The relay's real state comes back with the reading that follows, whatever happened;
  // after a failure the screen shows the last one read meanwhile.
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::AdministrationDistance, &TService::SetParametresAdministration, AActiver, AAdresse,
                         APort)
      .Puis(PourEcran(this, [this, ATitre](TReponseAppel<void, bool, std::string, std::uint16_t>& R) {
        if (FGestion) FGestion->Actualiser();
        try
        {
          R.Lever();
        }
        catch (const EAbort&)
        {
        }
        catch (const std::exception& E)
        {
          // The box last: its loop may free this screen.
          Actualiser();
          SignalerErreurSimple(E.what(), ATitre);
        }
      }));
}

void TFrameAdministrationADistance::ChkAutoriserClick()
{
  if (!FGestion) return;
  // The box has already changed when the handler runs, so this is the state the user wants; the
  // state last read from the relay is in ParametresAdministration().
  const bool activer = FChkAutoriser->Checked();
  // Switched off, the channel drops every console reaching the relay through it, which this
  // console cannot count: asked each time, "Non" the default.
  if (!activer && FGestion->ParametresAdministration().Activer)
  {
    // Watches the frame while the question runs. It is tested before FGestion below because
    // FGestion is a member and cannot be read once the frame is gone.
    const QPointer<QObject> ecran(this);
    const bool oui = QuestionMessageSimple(LoadResString(FrameAdministrationADistance_RS_ConfirmerDesactiver),
                                           LoadResString(FrameAdministrationADistance_RS_Autoriser), OMS_NonParDefaut) == RMS_Oui;
    // The question's loop may have freed this screen (the relay gone meanwhile).
    if (!ecran || !FGestion) return;
    if (!oui)
    {
      // Puts the tick back without a click, which would start this handler again.
      FChkAutoriser->SetCheckedSansClic(true);
      return;
    }
  }
  // The address and port sent back are the relay's own, read now, never a screen's stale copy.
  FGestion->Lire(PourEcran(this, [this, activer] {
    // Runs once the reading is done, so the manager is tested again rather than trusting the test
    // made before it.
    if (!FGestion) return;
    const TypeParametresAdministrationDistance& p = FGestion->ParametresAdministration();
    EcrireParametres(activer, p.AdresseEcoute, p.PortTCP,
                     LoadResString(activer ? FrameAdministrationADistance_RS_ImpossibleActiver
                                           : FrameAdministrationADistance_RS_ImpossibleDesactiver));
  }));
}

void TFrameAdministrationADistance::KVPanelEditPortClick()
{
  if (!FGestion) return;
  // Starts from the port last read from the relay, and SaisirPort replaces it with the one
  // entered. ChangerPort is called only when the input is validated.
  std::uint16_t port = FGestion->ParametresAdministration().PortTCP;
  TypeToucheDeValidation touche = tvAucune;
  if (SaisirPort(port, FKVPanelEditPort, FKVPanelEditPort->GetRectTexte(), touche, false, false, true, true, {}))
    ChangerPort(port);
}

// Follows a typed port through its states: pending with no error, then cleared when the relay
// accepts it or kept with a message when it refuses. Each answer carries the port it was sent for.
// If 5000 is typed and then 6000 before the first answer, the answer for 5000 finds 6000 in
// FPortSaisi and leaves it alone.
void TFrameAdministrationADistance::ChangerPort(std::uint16_t APort)
{
  if (!FGestion) return;
  // Shown as typed from now on, marked until the relay has taken it.
  FPortSaisi = APort;
  // An earlier refusal must not stick to the new attempt: an empty message is what marks the port
  // as still being written.
  FErreurPort.clear();
  FKVPanelEditPort->SetCaption(PortEnChaine(APort));
  AfficherPort();
  FGestion->Lire(PourEcran(this, [this, APort] {
    if (!FGestion) return;
    // Taken by value, so the switch and address sent with the port are those of this reading.
    const TypeParametresAdministrationDistance p = FGestion->ParametresAdministration();
    using frame_administration_a_distance::TService;
    // The read failed with the channel: that is why nothing is written.
    if (FPortSaisi == APort && !FEntite->Etat().ServiceOffert(TService::IID) && !FEntite->Etat().DerniereErreur().empty())
    {
      FErreurPort = FEntite->Etat().DerniereErreur();
      AfficherPort();
      SignalerErreurSimple(FErreurPort, LoadResString(p.Activer ? FrameAdministrationADistance_RS_ImpossibleActiver
                                                                : FrameAdministrationADistance_RS_ImpossibleDesactiver));
      return;
    }
    FEntite->Etat()
        .Appeler<TService>(TypeSujetServeur::AdministrationDistance, &TService::SetParametresAdministration, p.Activer,
                           p.AdresseEcoute, APort)
        .Puis(PourEcran(this, [this, APort, activer = p.Activer](TReponseAppel<void, bool, std::string, std::uint16_t>& R) {
          // Another port typed meanwhile is that one's business.
          if (FPortSaisi != APort) return;
          // Clearing the pending port hands the display back to the relay's value; after a failure
          // it is kept, so Actualiser goes on showing what was typed.
          if (R.Reussi())
            FPortSaisi.reset();
          else
            FErreurPort = R.MessageErreur();
          AfficherPort();
          if (FGestion) FGestion->Actualiser();
          if (!R.Reussi())
          {
            // Restores the switch and the blocks from the last reading, while the refused port
            // stays in its box with its reason beside it.
            Actualiser();
            // The box last, on copies: its loop may free this screen.
            const std::string erreur = FErreurPort;
            SignalerErreurSimple(erreur, LoadResString(activer ? FrameAdministrationADistance_RS_ImpossibleActiver
                                                               : FrameAdministrationADistance_RS_ImpossibleDesactiver));
          }
        }));
  }));
}

// The relay chooses the defaults: no value is set here, and the screen learns them from the
// reading requested in the answer.
void TFrameAdministrationADistance::BtnDefautClick()
{
  if (!FGestion) return;
  using frame_administration_a_distance::TService;
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::AdministrationDistance, &TService::InitialiserParametres)
      .Puis(PourEcran(this, [this](TReponseAppel<void>& R) {
        if (FGestion) FGestion->Actualiser();
        try
        {
          R.Lever();
        }
        catch (const EAbort&)
        {
        }
        catch (const std::exception& E)
        {
          Actualiser();
          SignalerErreurSimpleSansTitre(E.what());
        }
      }));
}

void TFrameAdministrationADistance::EditerBloc(std::int32_t ARow)
{
  // The creation line falls outside 1..Nombre() and therefore opens the dialog with nothing
  // preselected; a block's row passes its current value.
  const std::int32_t ligne = ARow - FKVSkinListe1->FixedRows() + 1;
  const bool surLigne = ligne >= 1 && ligne <= FTable->Nombre();
  TypeAdresseIP preselection;
  if (surLigne) preselection = FTable->Ligne(ligne);
  std::vector<TypeAdresseIP> blocs;
  QWidget* fiche = window();
  if (!TFicheAjoutePlageIP::Saisir(fiche, surLigne ? &preselection : nullptr, blocs)) return;
  // The dialog can return several blocks. Position 0 adds them all; otherwise the first replaces
  // the edited row and the rest are added.
  AjouterOuModifierBlocs(surLigne ? ligne : 0, blocs);
}

// Leaves each entered block in the table once. Editing A into {B, C} while B is already listed
// removes the old B, then A, and adds B; C is then added, or replaces its existing row. With {A}
// unchanged, A is removed and added back. An empty vector changes no row, yet the list is still
// written.
void TFrameAdministrationADistance::AjouterOuModifierBlocs(std::int32_t ALigne, const std::vector<TypeAdresseIP>& ABlocs)
{
  // Rows move as others go: the edited row is followed by the block it holds.
  const bool edition = ALigne >= 1 && ALigne <= FTable->Nombre();
  TypeAdresseIP edite;
  if (edition) edite = FTable->Ligne(ALigne);
  for (std::size_t i = 0; i < ABlocs.size(); ++i)
  {
    const TypeAdresseIP& bloc = ABlocs[i];
    // Looked up again on each pass because every insertion or removal can shift the positions.
    const std::int32_t positionEditee = edition ? FTable->Trouver(edite) : 0;
    const std::int32_t existant = FTable->Trouver(bloc);
    // Drops a copy held by another row. The edited row is spared here, as the next step removes it
    // itself.
    if (existant != 0 && existant != positionEditee) FTable->Supprimer(existant);
    if (i == 0 && edition)
    {
      // Searched afresh, since removing the duplicate just above may have moved the edited row up
      // by one.
      if (const std::int32_t p = FTable->Trouver(edite)) FTable->Supprimer(p);
      // From here on the edited row is the one holding the new block, so a repeat of it later in
      // the vector is recognised and not added twice.
      edite = bloc;
    }
    if (FTable->Trouver(bloc) == 0) FTable->Ajouter(bloc);
  }
  EcrireListe();
  ActualiserListe();
}

void TFrameAdministrationADistance::SupprimerBloc(std::int32_t ALigne)
{
  // Rejects positions that Supprimer would not check, such as one left over from a longer list.
  if (ALigne < 1 || ALigne > FTable->Nombre()) return;
  FTable->Supprimer(ALigne);
  FKVSkinListe1->ViderSelection();
  EcrireListe();
  ActualiserListe();
}

// Sends the complete table, so the relay's list is replaced rather than amended. The callback
// captures nothing of the frame and can run after it has gone.
void TFrameAdministrationADistance::EcrireListe()
{
  using frame_administration_a_distance::TService;
  // A failure here is not the screen's: it reaches the application's handling.
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::AdministrationDistance, &TService::SetListeMasquesIpAutorisees, FTable->Lignes())
      .Puis([](TReponseAppel<void, std::vector<TypeAdresseIP>>& R) { R.Lever(); });
}

std::vector<TypeAdresseIP> TFrameAdministrationADistance::Blocs() const { return FTable->Lignes(); }

std::string TFrameAdministrationADistance::HintBloc(std::int32_t ALigne) const
{
  if (ALigne < 1 || ALigne > FTable->Nombre()) return {};
  const TypeAdresseIP& bloc = FTable->Ligne(ALigne);
  // The two ends as single addresses.
  TypeAdresseIP premier = bloc.Premier(), dernier = bloc.Dernier();
  // The prefix takes part in the comparison and in the text, so both ends get the same one. A
  // block of a single address then compares equal and is shown as one address instead of a range.
  premier.Prefixe = dernier.Prefixe = 0;
  if (frame_administration_a_distance::Egal(premier, dernier)) return premier.EnChaine();
  return Format(LoadResString(FrameAdministrationADistance_RS_DeA_SS), {premier.EnChaine(), dernier.EnChaine()});
}

std::string TFrameAdministrationADistance::TexteFantome(std::int32_t ALigne) const
{
  if (ALigne < 1 || ALigne > FTable->Nombre()) return {};
  return FTable->Ligne(ALigne).EnChaine();
}

void TFrameAdministrationADistance::DessinerCellule(std::int32_t ARow, const TRect& ARect)
{
  const std::int32_t ligne = ARow - FKVSkinListe1->FixedRows() + 1;
  if (ligne < 1 || ligne > FTable->Nombre()) return;
  TCanvas& canvas = FKVSkinListe1->GetCanvas();
  // Adds bold to the canvas's current style instead of replacing it, so other attributes set by
  // the list remain.
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  // A clear brush lets the text be drawn over the background already painted, such as a selected
  // row's.
  canvas.Brush().Style = bsClear;
  TRect r = ARect;
  r.Left += ScaleToDPI(4);
  // DT_VCENTER takes effect only together with DT_SINGLELINE, so the two flags must stay paired.
  canvas.DrawText(FTable->Ligne(ligne).EnChaine(), r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TFrameAdministrationADistance::DessinerCelluleTitre(const TRect& ARect)
{
  TCanvas& canvas = FKVSkinListe1->GetCanvas();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  canvas.Brush().Style = bsClear;
  TRect r = ARect;
  r.Left += ScaleToDPI(4);
  canvas.DrawText(LoadResString(FrameAdministrationADistance_RS_BlocAdresses), r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------

TKVSkinFrame* TInstanciateurFrameAdministrationADistance::Instancier(QWidget* AOwner)
{
  // An entity of another type gives a null pointer, and the frame is then built without a manager
  // or a subscription.
  return new TFrameAdministrationADistance(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()));
}
