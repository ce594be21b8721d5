/*
 * Builds and runs the support window: a header that drags the borderless form, three stacked
 * sections of tiles (questions, answers, services) and a footer of buttons and links. The
 * constructor takes the actions from the supplier, makes a tile or footer item for those not
 * invisible, then lets AjusterHauteurs shrink the sections and the form to their content. A click
 * on a tile or link runs the action it points to. The form keeps the action lists as members
 * because the items hold plain pointers into them, which is also why the destructor deletes the
 * items first. Without a supplier the sections stay empty.
 */
#include "console/forms/FicheCPAssistance.h"

#include <QMouseEvent>

#include <algorithm>
#include <QPainter>

#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontImage.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TFlatBoutonAssistance)
KV_CLASSE_IMPL(TLabelLienAssistance)
KV_CLASSE_IMPL(TFicheAssistance)

namespace
{
// The support window's own text grey (titles, service captions).
constexpr TColor GRIS_TEXTE_ASSISTANCE = CouleurHex(0x515459);
// Sizes before scaling; the constructor and CreerSection pass them through ScaleToDPI. The client
// and footer heights are only starting values, replaced once the content is known, but the section
// height also decides how tall the question and answer tiles are.
constexpr std::int32_t LARGEUR_CLIENT = 879, HAUTEUR_CLIENT = 552;
constexpr std::int32_t HAUTEUR_ENTETE = 66, HAUTEUR_SECTION = 144, HAUTEUR_PIED = 43;
constexpr std::int32_t QUESTIONS_MONTREES = 5;

TColor Neutre(std::size_t AIndice) { return CouleursNeutres[AIndice]; }
}  // namespace

// ---------------------------------------------------------------------------------------

TFlatBoutonAssistance::TFlatBoutonAssistance(QWidget* AParent, TActionAssistance* AActionAssistance)
    : TKVFlatBoutonImage(AParent), FActionAssistance(AActionAssistance)
{
}

// The button's own click handling comes first, then the action. Without an action it behaves as a
// plain button.
void TFlatBoutonAssistance::Click()
{
  TKVFlatBoutonImage::Click();
  if (FActionAssistance) FActionAssistance->Execute();
}

TLabelLienAssistance::TLabelLienAssistance(QWidget* AParent, TActionAssistance* AActionAssistance)
    : TKVLabel(AParent), FActionAssistance(AActionAssistance)
{
}

void TLabelLienAssistance::Click()
{
  if (FActionAssistance) FActionAssistance->Execute();
}

// Needed because AjouterPied disables the link after colouring it: the enabled change is what
// turns the text grey.
void TLabelLienAssistance::changeEvent(QEvent* AEvenement)
{
  TKVLabel::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) AppliquerCouleur();
}

// The link style gives a white text the link colour in dark mode: the footer keeps white.
void TLabelLienAssistance::enterEvent(QEnterEvent* AEvenement)
{
  TKVLabel::enterEvent(AEvenement);
  AppliquerCouleur();
}

// The base call must come first, as in enterEvent: the colour set last is the one that stays.
void TLabelLienAssistance::leaveEvent(QEvent* AEvenement)
{
  TKVLabel::leaveEvent(AEvenement);
  AppliquerCouleur();
}

// White on the dark footer; greyed when disabled.
void TLabelLienAssistance::AppliquerCouleur()
{
  Font().SetColor(isEnabled() ? clWhite : CouleursNeutres[6]);
  AppliquerFont();
  update();
}

// A click is a left release inside the label, so pressing and then sliding off before releasing
// cancels it.
void TLabelLienAssistance::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  TKVLabel::mouseReleaseEvent(AEvenement);
  if (AEvenement->button() == Qt::LeftButton && isEnabled() && rect().contains(AEvenement->position().toPoint()))
    Click();
}

// ---------------------------------------------------------------------------------------

TFicheAssistance::TFicheAssistance(QObject* AOwner, IGestionSkin* ASkin, IFournisseurActionsAssistance* AFournisseur)
    : TKVSkinForm(AOwner, 1)
{
  // Without a skin service the neutral colour set is used, so the window can still be built.
  const TJeuxCouleurs jeu = ASkin ? ASkin->GetJeuxCouleursCourant() : JeuCouleursNeutre;
  SetName("FicheAssistance");
  SetCaption(LoadResString(FicheCPAssistance_RS_Titre));
  SetSansBordure(true);
  SetMaximiser(false);
  SetKeyPreview(true);
  SetPosition(poMainFormCenter);
  // One pixel all round, kept free for the frame that paintEvent draws; without it the aligned
  // children would cover that frame.
  SetPadding(TPadding{1, 1, 1, 1});
  SetClientWidth(ScaleToDPI(LARGEUR_CLIENT));
  SetClientHeight(ScaleToDPI(HAUTEUR_CLIENT));
  // Clears the seClient bit alone and leaves the other style elements as they were.
  SetStyleElements(StyleElements() & static_cast<TStyleElements>(~seClient));
  SetColor(Neutre(8));

  FDZHeader = new TKVDrawingZone(this);
  FDZHeader->SetName("DZHeader");
  FDZHeader->SetAlign(alTop);
  FDZHeader->resize(width(), ScaleToDPI(HAUTEUR_ENTETE));
  FDZHeader->SetColor(Color());
  FDZHeader->SetOnCustomDraw([this](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) { DZHeaderCustomDraw(ACanvas); });
  // Sends the header's mouse presses to eventFilter, which moves the window.
  FDZHeader->installEventFilter(this);

  if (AFournisseur)
  {
    const std::string nom = AFournisseur->GetNomImageEntete();
    if (!nom.empty()) FImageEntete = GetImageFromCache(nom);
  }

  // The sections stack in the order of these calls, and each call also fills in the title panel
  // and label that AjusterHauteurs and the tile heights use later.
  FFlowQuestions = CreerSection(FicheCPAssistance_RS_QuestionsTitle,
                                TypeInfoChar::CreateBasic(C_icon_exclamation_sign, clNone, efsNormal, rNormal),
                                jeu.CouleurMoyen, FPanelTitreQuestions, FLblQuestions);
  FFlowQuestions->SetName("FlowQuestions");
  FFlowReponses = CreerSection(
      FicheCPAssistance_RS_ReponsesTitle,
      TypeInfoChar::CreateFull(C_icon_appreciation_manquante, fsQuestion, SUP_VALIGN_HAUT, fcNone, efsNormal),
      clWhite, FPanelTitreReponses, FLblReponses);
  FFlowReponses->SetName("FlowReponses");
  FFlowService = CreerSection(FicheCPAssistance_RS_ServicesTitle,
                              TypeInfoChar::CreateBasic(C_icon_uniF2BD, clNone, efsNormal, rNormal), Neutre(4),
                              FPanelTitreService, FLblServices);
  FFlowService->SetName("FlowService");

  FPanelFooter = new TKVCustomSkinPanel(this);
  FPanelFooter->SetName("PanelFooter");
  FPanelFooter->SetColor(Color());
  FPanelFooter->SetPadding(TPadding{6, 6, 6, 6});
  FPanelFooter->SetAlign(alBottom);
  FPanelFooter->resize(width(), ScaleToDPI(HAUTEUR_PIED));

  // Left without an alignment so that it floats over the header; it gets its place at the end of
  // the constructor, when the final width is known.
  FBtnClose = new TKVFlatBoutonImage(this);
  FBtnClose->SetName("BtnClose");
  FBtnClose->SetAutosize(false);
  FBtnClose->resize(ScaleToDPI(20), ScaleToDPI(20));
  FBtnClose->SetTabStop(false);
  FBtnClose->SetDrawButtonFace(false);
  FBtnClose->SetPicto(C_icon_fermeture_widget, clWhite);
  FBtnClose->SetOnClick([this](TObject*) { close(); });

  if (AFournisseur)
  {
    FQuestions = AFournisseur->GetQuestions();
    FReponses = AFournisseur->GetReponses();
    FServices = AFournisseur->GetServices();
    FFooters = AFournisseur->GetFooters();
    FFlowQuestions->setVisible(!FQuestions.empty());
    // Taken while the section still has its starting height: before scaling, 144 - 2 * 26 leaves
    // 92 for a tile. AjusterHauteurs changes the section height afterwards, so this must be
    // computed before it.
    const std::int32_t hauteurQuestion = FFlowQuestions->height() - 2 * FPanelTitreQuestions->height();
    const std::size_t premiere =
        FQuestions.size() > QUESTIONS_MONTREES ? FQuestions.size() - QUESTIONS_MONTREES : 0;
    // Shows the tail of the list: with 7 questions the first index is 2 and tiles 2 to 6 are made.
    // With 5 or fewer it starts at 0, and the size test above keeps the unsigned subtraction from
    // wrapping round.
    for (std::size_t i = premiere; i < FQuestions.size(); ++i)
      if (FQuestions[i]->Visibilite() != GVAA_Invisible)
        AjouterTuile(FFlowQuestions, FQuestions[i].get(), 5, hauteurQuestion, Neutre(1), FQuestions[i]->CaptionClr(),
                     ftlBottom, TKVFlatBoutonImage::fsRoundRect);
    // Exactly seven answers share one row; any other count is laid out six to a row, so 8 answers
    // give a row of 6 and a row of 2.
    const std::int32_t parLigne = FReponses.size() == 7 ? 7 : 6;
    for (const auto& r : FReponses)
      if (r->Visibilite() != GVAA_Invisible)
        AjouterTuile(FFlowReponses, r.get(), parLigne, FFlowReponses->height() - 2 * FPanelTitreReponses->height(),
                     jeu.CouleurMoyen, clWhite, ftlBottom, TKVFlatBoutonImage::fsRoundRect);
    // A canvas with no surface, used only to measure text in the form's font at its current
    // resolution. Service tiles are three text lines high, not a share of the section height.
    TCanvas mesure(TSansSupport{CurrentPPI()});
    mesure.Font() = Font();
    const std::int32_t hauteurService = 3 * mesure.TextHeight("0");
    for (const auto& s : FServices)
      if (s->Visibilite() != GVAA_Invisible)
        AjouterTuile(FFlowService, s.get(), 3, hauteurService, Neutre(1), GRIS_TEXTE_ASSISTANCE, ftlRight,
                     TKVFlatBoutonImage::fsRounded);
    // Buttons and links are gathered apart, then joined with the buttons first. All of them are
    // right aligned, so the order of this list, not the supplier's mix of the two kinds, is what
    // OrdonnerControlesAlignes receives.
    std::vector<QWidget*> plats, liens;
    for (const auto& f : FFooters)
      if (f->Visibilite() != GVAA_Invisible) AjouterPied(f.get(), plats, liens);
    plats.insert(plats.end(), liens.begin(), liens.end());
    OrdonnerControlesAlignes(plats);
  }

  FImageFooter = GetImageFromCache("AssistanceLogoKovalin");
  FImgFooter = new TKVDrawingZone(FPanelFooter);
  FImgFooter->SetName("ImgFooter");
  FImgFooter->SetColor(Color());
  FImgFooter->SetAlign(alClient);
  // Draws nothing when the logo is not in the cache; the zone then only shows its background
  // colour.
  FImgFooter->SetOnCustomDraw([this](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) {
    if (FImageFooter) ACanvas.Draw(0, 0, *FImageFooter);
  });
  // Fits the footer to the logo plus its padding: an image 31 high gives 31 + 6 + 6 = 43. Must
  // precede AjusterHauteurs, which adds the footer into the form's height.
  if (FImageFooter)
    FPanelFooter->resize(FPanelFooter->width(), FImageFooter->Height() + FPanelFooter->Padding().Top +
                                                    FPanelFooter->Padding().Bottom);

  AjusterHauteurs();
  // One button width from the right edge and one button height from the top: a width of 879 with a
  // button of 20 puts it at 839, 20. It is raised so that the header does not cover it.
  FBtnClose->move(width() - 2 * FBtnClose->width(), FBtnClose->height());
  FBtnClose->raise();
}

TFicheAssistance::~TFicheAssistance()
{
  CommencerDestruction();
  // The tiles and footer items point to the actions: they go before them.
  delete FPanelFooter;
  // The tiles are direct children of their section and are deleted with it, while the action lists
  // still exist.
  delete FFlowQuestions;
  delete FFlowReponses;
  delete FFlowService;
}

TKVCustomFlowPanel* TFicheAssistance::CreerSection(const TResourceString& ATitre, const TypeInfoChar& APicto,
                                                    TColor ACouleur, TKVCustomSkinPanel*& APanelTitre,
                                                    TKVLabel*& ALibelle)
{
  // The title panel and its label are handed back through the reference parameters, and both
  // belong to the returned section.
  auto* flux = new TKVCustomFlowPanel(this);
  flux->SetColor(ACouleur);
  flux->SetAlign(alTop);
  flux->resize(width(), ScaleToDPI(HAUTEUR_SECTION));
  // Below the sections already made.
  flux->move(0, height());

  APanelTitre = new TKVCustomSkinPanel(flux);
  APanelTitre->SetColor(ACouleur);
  APanelTitre->SetAlignWithMargins(true);
  // Nearly the full row: 850 of the section's 879 leaves 29, too little for a tile beside it, so
  // the tiles start on the next row.
  APanelTitre->resize(ScaleToDPI(850), ScaleToDPI(26));

  auto* image = new TKVVantorFontImage(APanelTitre);
  image->SetAlignWithMargins(true);
  image->SetMargins(TMargins{0, 3, 0, 3});
  image->SetAlign(alLeft);
  image->resize(ScaleToDPI(35), ScaleToDPI(20));
  image->SetColor(ACouleur);
  // The sections keep their light colours in the dark mode: their glyphs stay dark.
  TypeInfoChar picto = APicto;
  picto.FontColor = clBlack;
  image->SetInfoChar(picto);
  if (APicto.FSuperposition != fsNone) image->SetVerticalAlignment(0);

  ALibelle = new TKVLabel(APanelTitre);
  ALibelle->SetAlign(alLeft);
  ALibelle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The font first: the label fits its width to the caption when it is given.
  InitialiserPolice(&ALibelle->Font(), fsBold, 12, GRIS_TEXTE_ASSISTANCE);
  ALibelle->AppliquerFont();
  ALibelle->SetCaption(LoadResString(ATitre));
  return flux;
}

void TFicheAssistance::AjouterTuile(TKVCustomFlowPanel* ASection, TActionAssistance* AAction, std::int32_t AParLigne,
                                    std::int32_t AHauteur, TColor ACouleur, TColor ACouleurLibelle,
                                    TypeFlatTextLayout ADisposition, TKVFlatBoutonImage::TypeFaceStyle AFace)
{
  auto* tuile = new TFlatBoutonAssistance(ASection, AAction);
  // Counted in the width computed below, so a change to the side margins narrows the tiles and
  // keeps the number per row.
  const TMargins marges{ScaleToDPI(8), 0, ScaleToDPI(8), ScaleToDPI(6)};
  tuile->SetAlignWithMargins(true);
  tuile->SetMargins(marges);
  if (AAction->ImgAssistance()) tuile->SetImage(AAction->ImgAssistance());
  tuile->SetAutosize(false);
  tuile->SetCaption(AAction->Caption());
  tuile->SetCaptionLineCount(2);
  tuile->SetCaptionLayout(ADisposition);
  tuile->SetFaceStyle(AFace);
  tuile->SetFaceColor(ACouleur);
  tuile->SetTabStop(false);
  InitialiserPolice(&tuile->Font(), fsBold, 10, ACouleurLibelle);
  tuile->AppliquerFont();
  // Shares the row out after the margins, with one pixel held back so that the tiles stay narrower
  // than the section and the last one does not wrap. For 879 wide, six per row and margins of 8 +
  // 8: (879 - 96 - 1) / 6 = 130, and six tiles take 6 * 146 = 876. AParLigne must not be zero.
  const std::int32_t largeur = (ASection->width() - AParLigne * (marges.Left + marges.Right) - 1) / AParLigne;
  tuile->resize(largeur, AHauteur);
  tuile->show();
}

void TFicheAssistance::AjouterPied(TActionFooter* AAction, std::vector<QWidget*>& APlats, std::vector<QWidget*>& ALiens)
{
  QWidget* element = nullptr;
  if (AAction->CtrlFooter() == cfFlat)
  {
    auto* bouton = new TFlatBoutonAssistance(FPanelFooter, AAction);
    if (AAction->ImgAssistance()) bouton->SetImage(AAction->ImgAssistance());
    // The button sets no caption, so the action's text is shown as a hint instead.
    bouton->SetHint(AAction->Caption());
    bouton->SetShowHint(true);
    bouton->SetDrawButtonFace(false);
    bouton->SetTabStop(false);
    bouton->SetAlignWithMargins(true);
    bouton->SetAlign(alRight);
    element = bouton;
    APlats.push_back(bouton);
  }
  else
  {
    auto* lien = new TLabelLienAssistance(FPanelFooter, AAction);
    lien->SetLblStyle(lHyperText);
    lien->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InitialiserPolice(&lien->Font(), 0, 9, clWhite);
    lien->AppliquerFont();
    lien->SetCaption(AAction->Caption());
    // Comes after the link style and the caption so that the footer's own colour is the last one
    // applied.
    lien->AppliquerCouleur();
    lien->SetAlignWithMargins(true);
    lien->SetMargins(TMargins{3, 0, 3, 0});
    lien->SetAlign(alRight);
    element = lien;
    ALiens.push_back(lien);
  }
  // Invisible actions were already skipped by the constructor, so this only separates enabled
  // items from those shown disabled. For a link it also triggers the recolouring in changeEvent.
  element->setEnabled(AAction->Visibilite() != GVAA_VisibleDisabled);
  element->show();
}

void TFicheAssistance::AjusterHauteurs()
{
  const std::pair<TKVCustomFlowPanel*, TKVLabel*> sections[] = {
      {FFlowQuestions, FLblQuestions}, {FFlowReponses, FLblReponses}, {FFlowService, FLblServices}};
  for (const auto& [flux, libelle] : sections)
  {
    // The tiles must be laid out before the section is measured. Half a label height is then added
    // as space below them: content of 120 with a label of 20 gives 130.
    flux->Disposer();
    flux->resize(flux->width(), CalculerTailleMinimale(flux, true).cy + libelle->height() / 2);
  }
  // Restacks the sections with their new heights; the form is measured only after this, or it
  // would count the old positions.
  TKVControle::AlignerControles(this);
  // The close button stands free over the header: it adds nothing to the height.
  FBtnClose->hide();
  SetClientHeight(CalculerTailleMinimale(this, false).cy + Padding().Top + Padding().Bottom);
  FBtnClose->show();
}

std::vector<TFlatBoutonAssistance*> TFicheAssistance::Tuiles(TKVCustomFlowPanel* ASection) const
{
  std::vector<TFlatBoutonAssistance*> tuiles;
  // The title panel is a direct child as well; the cast keeps only the tiles.
  for (QWidget* w : ASection->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* t = dynamic_cast<TFlatBoutonAssistance*>(w)) tuiles.push_back(t);
  return tuiles;
}

std::vector<QWidget*> TFicheAssistance::ElementsPied() const
{
  std::vector<QWidget*> elements;
  for (QWidget* w : FPanelFooter->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != FImgFooter) elements.push_back(w);
  // From right to left as seen on the screen, so the result makes sense only once the footer has
  // been laid out.
  std::sort(elements.begin(), elements.end(), [](QWidget* A, QWidget* B) { return A->x() > B->x(); });
  return elements;
}

bool TFicheAssistance::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The header drags the borderless window.
  if (AObjet == FDZHeader && AEvenement->type() == QEvent::MouseButtonPress)
    DeplacerAvecSouris(FDZHeader, static_cast<QMouseEvent*>(AEvenement)->button());
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

void TFicheAssistance::paintEvent(QPaintEvent* AEvenement)
{
  // The base paints first, since it would otherwise cover the one pixel frame drawn here.
  TKVSkinForm::paintEvent(AEvenement);
  TCanvas canvas(this);
  canvas.Brush().Color = CouleurTrait();
  canvas.FrameRect(Rect(0, 0, ClientWidth(), ClientHeight()));
}

void TFicheAssistance::DZHeaderCustomDraw(TCanvas& ACanvas)
{
  ACanvas.Font().SetName("Arial");
  ACanvas.Font().SetSize(16);
  ACanvas.Font().SetStyle(fsBold);
  ACanvas.Font().SetColor(clWhite);
  ACanvas.Brush().Style = bsClear;
  // The digit width serves as the gap unit, so it is measured after the title font is set.
  const std::int32_t w = ACanvas.TextWidth("0");
  const TRect r = Rect(0, 0, FDZHeader->LargeurDessin(), FDZHeader->HauteurDessin());
  const std::int32_t largeurImage = FImageEntete ? FImageEntete->Width() : 0;
  // Keeps room for the image and a gap on each side of it: 879 wide with an image of 200 and a
  // digit of 10 lets the text run to 659. Without an image only the two gaps are taken off.
  const TRect texte = DrawTextInRect(ACanvas, Rect(r.Left, r.Top, r.Right - largeurImage - 2 * w, r.Bottom),
                                     LoadResString(FicheCPAssistance_RS_Bienvenue), 2, 0, clNone);
  ACanvas.Brush().Style = bsSolid;
  // Starts one gap after the rectangle returned for the text, not at a fixed place, so a shorter
  // greeting leaves the image a wider area.
  if (FImageEntete) DrawGraphicInRect(ACanvas, Rect(texte.Right + w, r.Top, r.Right, r.Bottom), FImageEntete, 0, 2);
}
