/*
 * Fits the print form's height to the panel it hosts: DoShow posts a message, and its handler
 * hides the vertical bar, then sizes the client area through AjusterHauteur.
 */
#include "console/lists/composites/KVSkinFormImpression.h"

#include <QScrollBar>

#include "console/lists/composites/KVSkinImprimanteListeDesign.h"

KV_CLASSE_IMPL(TKVSkinFormImpression)

TKVSkinFormImpression::TKVSkinFormImpression(QObject* AOwner, const std::string& ATexte,
                                             TRef<IFournisseurOptionsFicheImpression> AFournisseur)
    : TKVSkinForm(AOwner, 1), FTexte(ATexte), FFournisseur(std::move(AFournisseur))
{
}

TKVSkinFormImpression::~TKVSkinFormImpression() { CommencerDestruction(); }

TKVSkinImprimanteListeDesign* TKVSkinFormImpression::GetPanneauImpression() const
{
  for (QObject* enfant : children())
    if (auto* panneau = dynamic_cast<TKVSkinImprimanteListeDesign*>(enfant)) return panneau;
  return nullptr;
}

void TKVSkinFormImpression::AjusterHauteur()
{
  TKVSkinImprimanteListeDesign* panneau = GetPanneauImpression();
  if (!panneau) return;
  // Back to the top before the panel's y() is read, so that a scrolled position does not enter the
  // target height.
  if (QScrollBar* barre = BarreVerticale()) barre->setValue(0);
  std::int32_t cible = panneau->y() + panneau->HauteurNecessaire();
  if (panneau->AlignWithMargins()) cible += panneau->Margins().Bottom;
  panneau->SetAlign(alClient);
  SetClientHeight(cible);
}

void TKVSkinFormImpression::PosterMessageDiffere() { PosterMessage(MESSAGE_DIFFERE); }

void TKVSkinFormImpression::DoShow()
{
  TKVSkinForm::DoShow();
  // Posted, not done here, so the fitting runs from the event loop, once the showing under way is
  // over.
  PosterMessageDiffere();
}

void TKVSkinFormImpression::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  if (AMessage != MESSAGE_DIFFERE)
  {
    TKVSkinForm::SurMessage(AMessage, AParametre);
    return;
  }
  if (QScrollBar* barre = BarreVerticale()) barre->hide();
  AjusterHauteur();
}
