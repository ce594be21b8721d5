#include "console/ui/controls/KVSuggestListBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

KV_CLASSE_IMPL(TSuggestListBox)

// A hint-class window: shown without taking the activation and never focused, on every
// platform, so the edit under it keeps the keyboard.
TSuggestListBox::TSuggestListBox(QWidget* AOwner) : QListWidget(AOwner ? AOwner->window() : nullptr), TKVControle(this)
{
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  // Never styled.
  SetStyleElements(0);
  // The program losing the activation hides the list, as a cancelled mode would.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AEtat) {
    if (AEtat != Qt::ApplicationActive) HideIfVisible();
  });
}

TSuggestListBox::~TSuggestListBox() { CommencerDestruction(); }

void TSuggestListBox::HideIfVisible(QWidget*)
{
  if (isVisible()) hide();
}

void TSuggestListBox::AfficherSansActiver(QWidget*) { show(); }

void TSuggestListBox::keyPressEvent(QKeyEvent* AEvent)
{
  QListWidget::keyPressEvent(AEvent);
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) PosterMessage(MSG_VALIDER);
}

void TSuggestListBox::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  QListWidget::mouseDoubleClickEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton) PosterMessage(MSG_VALIDER);
}

void TSuggestListBox::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  if (AMessage == MSG_VALIDER) ValiderSuggestion();
}
