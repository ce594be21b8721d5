#include "console/forms/TuningBoutonAssistance2022.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <memory>

#include "console/forms/FicheCPAssistance.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TBoutonSansImageEcranPrincipaux)
KV_CLASSE_IMPL(TBoutonAssistance)

namespace
{
constexpr std::int32_t RAYON_COINS = 14;
}

TBoutonSansImageEcranPrincipaux::TBoutonSansImageEcranPrincipaux(TKVCustomPanelTitre* APanel,
                                                                 const std::string& ACaption, TColor AFond,
                                                                 TColor ATexteActif, TColor ATexteNormal)
    : TKVFlatBoutonImage(nullptr), FCaptionGardee(ACaption), FTexteActif(ATexteActif), FTexteNormal(ATexteNormal)
{
  // Out of any window until placed, so that its look follows the placing (the title
  // panel gives its controls its font first); the panel frees it if it never is.
  if (APanel)
    QObject::connect(APanel, &QObject::destroyed, this, [this] {
      if (!parentWidget()) delete this;
    });
  SetColor(AFond);
  SetTabStop(false);
  SetDrawButtonFace(true);
  SetFaceStyle(fsRounded);
  SetCaptionLayout(ftlRight);
  SetCaptionLineCount(1);
}

TColor TBoutonSansImageEcranPrincipaux::CouleurTexte() const
{
  const EnumFBITypeImage etat = DrawState();
  return etat == FBITI_Click || etat == FBITI_MouseOn || etat == FBITI_DownMouseOn ? FTexteActif : FTexteNormal;
}

bool TBoutonSansImageEcranPrincipaux::event(QEvent* AEvenement)
{
  const bool resultat = TKVFlatBoutonImage::event(AEvenement);
  if (AEvenement->type() == QEvent::ParentChange && parentWidget() && !EnEtat(csDestroying)) AppliquerParent();
  return resultat;
}

void TBoutonSansImageEcranPrincipaux::AppliquerParent()
{
  TFont& police = Font();
  police.SetName("Tahoma");
  police.SetSize(9);
  police.SetStyle(fsBold);
  AppliquerFont();
  SetCaption(FCaptionGardee);
  // Sized to the caption with half the height's room at each end of the rounded face.
  const std::int32_t hauteur = std::max(1, parentWidget()->height() - 4);
  const QFontMetrics fm(font(), this);
  SetAutosize(false);
  SetBounds(Left(), Top(), fm.horizontalAdvance(QString::fromStdString(FCaptionGardee)) + hauteur, hauteur);
}

void TBoutonSansImageEcranPrincipaux::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  canvas.Font() = Font();
  canvas.Font().SetPixelsPerInch(logicalDpiY());
  const TRect r = Rect(0, 0, width(), height());
  // Outside the rounded face, the panel it sits on: its own colour (the colour set's, for
  // Assistance) would show square corners.
  const TKVControle* parent = parentWidget() ? TKVControle::De(parentWidget()) : nullptr;
  canvas.Brush().Color = parent ? parent->Color() : Color();
  canvas.FillRect(r);
  canvas.Brush().Color = clWhite;
  canvas.Pen().Color = clWhite;
  DrawRoundRect(canvas, r, 0, ScaleToDPI(RAYON_COINS));
  canvas.Font().SetColor(CouleurTexte());
  canvas.Brush().Style = bsClear;
  DrawTextInRect(canvas, r, Caption(), taCenter, 0, clNone);
  // Reached by Tab, the button says so: a ring in the caption's colour just inside its face.
  if (CanShowFocus() && hasFocus())
  {
    const std::int32_t retrait = ScaleToDPI(2);
    canvas.Pen().Color = CouleurTexte();
    canvas.Pen().Width = ScaleToDPI(2);
    DrawRoundRect(canvas, Rect(retrait, retrait, width() - retrait, height() - retrait), 0,
                  std::max(1, ScaleToDPI(RAYON_COINS) - retrait));
    canvas.Pen().Width = 1;
  }
  canvas.Brush().Style = bsSolid;
}

// ---------------------------------------------------------------------------------------

TBoutonAssistance::TBoutonAssistance(TKVCustomPanelTitre* APanel, IGestionSkin* ASkin,
                                     IFournisseurActionsAssistance* ASource)
    : TBoutonSansImageEcranPrincipaux(APanel, LoadResString(TuningBoutonAssistance2022_RS_Assistance),
                                      ASkin ? ASkin->GetJeuxCouleursCourant().CouleurSombre : clBlack,
                                      ASkin ? ASkin->GetJeuxCouleursCourant().CouleurMoyen : clBlack,
                                      ASkin ? ASkin->GetJeuxCouleursCourant().CouleurSombre : clBlack),
      FSkin(ASkin),
      FSource(ASource)
{
  SetName("BtnAssistanceAdminConnexionSrvEcranPri");
  const TColor fond = Color();
  APanel->AjouterControle(this, 1, 5);
  // The panel gives its controls its own colour: the button keeps its background.
  SetColor(fond);
  setVisible(FSource != nullptr);
}

TBoutonAssistance::~TBoutonAssistance() { CommencerDestruction(); }

IFournisseurActionsAssistance* TBoutonAssistance::Source() const { return FSource.get(); }

void TBoutonAssistance::SetSource(IFournisseurActionsAssistance* ASource)
{
  FSource = ASource;
  setVisible(FSource != nullptr);
}

void TBoutonAssistance::Click()
{
  TBoutonSansImageEcranPrincipaux::Click();
  if (!FSource) return;
  // The source may change while the window is open: the window reads it once, here.
  const TRef<IFournisseurActionsAssistance> source = FSource;
  std::unique_ptr<TFicheAssistance> fiche(
      TKVCustomForm::Creer<TFicheAssistance>(Ecran::FormePrincipale(), FSkin.get(), source.get()));
  fiche->ShowModal();
}
