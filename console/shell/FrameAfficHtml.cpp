/*
 * Shows an error in a modal dialog, as two wrapped labels above an HTML viewer. AfficherErreur
 * fills a frame, wraps it in the dialog and waits for it to close. Each setter, like each resize,
 * ends in Disposer, because the height of the labels depends on their text and on the width they
 * get.
 */
#include "console/shell/FrameAfficHtml.h"

#include <algorithm>
#include <memory>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"

KV_CLASSE_IMPL(TFrameAfficHtml)

TFrameAfficHtml::TFrameAfficHtml(QWidget* AParent, TKVSkinData* ASkinData) : TKVSkinFrame(AParent, ASkinData)
{
  SetName("FrameAfficHtml");
  FExplication = new TKVLabel(this);
  FExplication->SetName("ExplicationErreurComp");
  FExplication->setWordWrap(true);
  FMessage = new TKVLabel(this);
  FMessage->SetName("MessageErreurComp");
  FMessage->setWordWrap(true);
  FViewer = new TKVHTMLViewer(this);
  FViewer->SetCompactMode(false);
  FViewer->SetEditable(false);
  FViewer->SetHTMLFontSize(true);
  resize(ScaleToDPI(500), ScaleToDPI(300));
}

TFrameAfficHtml::~TFrameAfficHtml() = default;

void TFrameAfficHtml::SetExplication(const std::string& ATexte)
{
  FExplication->SetCaption(ATexte);
  Disposer();
}

void TFrameAfficHtml::SetMessageErreur(const std::string& AMessage)
{
  FMessage->SetCaption(LoadResString(FrameAfficHtml_RS_Erreur) + " " + AMessage);
  Disposer();
}

void TFrameAfficHtml::SetHtml(const std::string& AHtml)
{
  FViewer->SetAlign(Align());
  FViewer->SetHTML(AHtml);
  Disposer();
}

void TFrameAfficHtml::Disposer()
{
  // Both labels on top, the viewer below them over the rest.
  const std::int32_t m = ScaleToDPI(3);
  // Never negative: a frame 4 wide with a margin of 3 gives 0, not -2.
  const std::int32_t largeur = std::max(0, width() - 2 * m);
  std::int32_t y = m;
  for (TKVLabel* l : {FExplication, FMessage})
  {
    // A widget without a height-for-width rule answers -1 in Qt, so the size hint serves when the
    // result is not positive.
    const std::int32_t h = l->heightForWidth(largeur) > 0 ? l->heightForWidth(largeur) : l->sizeHint().height();
    l->setGeometry(m, y, largeur, h);
    y += h + m;
  }
  // With a height of 300, a margin of 3 and two labels 20 high, y is 49 and the viewer gets 248.
  FViewer->setGeometry(m, y, largeur, std::max(0, height() - y - m));
}

void TFrameAfficHtml::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

void TFrameAfficHtml::AfficherErreur(const std::string& ACaption, const std::string& AExplication,
                                     const std::string& AMessageErreur, const std::string& AHtml)
{
  // Declared before the dialog, so destroyed after it: the dialog receives only a raw pointer to
  // this frame.
  auto cadre = std::make_unique<TFrameAfficHtml>();
  cadre->SetExplication(AExplication);
  cadre->SetMessageErreur(AMessageErreur);
  cadre->SetHtml(AHtml);
  std::unique_ptr<TKVBoiteDeDialogueGenerale> boite(TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(
      GetFichePremierPlan(), TKVBDBoutons{KVBFermer}, ACaption, cadre.get()));
  boite->SetTailleContenu(cadre->width(), cadre->height());
  boite->SetResizeable(true);
  boite->ShowModal();
}
