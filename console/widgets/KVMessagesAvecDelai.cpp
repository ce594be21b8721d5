/*
 * Closes a message box by itself once a delay has run out. TKVCustomDelai holds the timer and
 * watches the box's events: SetDelai starts the countdown, hiding the box stops it, and its end
 * records mrOk and closes the box. The three box classes gain this by passing themselves to
 * TDelegationDelai.
 */
#include "console/widgets/KVMessagesAvecDelai.h"

#include <QEvent>
#include <QTimer>

KV_CLASSE_IMPL(TKVSkinBoiteDeDialogueNCheckBoxAvecDelai)
KV_CLASSE_IMPL(TKVConfirmationNCheckBoxAvecDelai)
KV_CLASSE_IMPL(TKVInformationNCheckBoxAvecDelai)

TKVCustomDelai::TKVCustomDelai(TKVCustomBoiteDeDialogue* ABoite) : QObject(ABoite), FBoite(ABoite)
{
  if (ABoite) ABoite->installEventFilter(this);
}

TKVCustomDelai::~TKVCustomDelai()
{
  delete FTimer;
  FBoite = nullptr;
}

// A stopped countdown keeps its length: after SetDelai(5000) and a hide, this still gives 5000
// while Actif gives false.
std::int32_t TKVCustomDelai::GetDelai() const { return FTimer ? FTimer->interval() : 0; }

bool TKVCustomDelai::Actif() const { return FTimer && FTimer->isActive(); }

void TKVCustomDelai::SetDelai(std::int32_t ADelai)
{
  if (!FBoite) return;
  if (ADelai != 0)
  {
    if (!FTimer)
    {
      FTimer = new QTimer(this);
      // Connected only when the timer is created, so calls that reuse it do not make DelaiEcoule
      // run twice.
      QObject::connect(FTimer, &QTimer::timeout, this, [this] { DelaiEcoule(); });
    }
    else
      FTimer->stop();
    // Every call counts from zero again.
    FTimer->setInterval(ADelai);
    FTimer->start();
  }
  else
  {
    delete FTimer;
    FTimer = nullptr;
  }
}

void TKVCustomDelai::Arreter()
{
  if (FTimer) FTimer->stop();
}

bool TKVCustomDelai::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // Once the box is hidden, a late timeout must not replace the result its button gave.
  if (AObjet == FBoite && AEvenement->type() == QEvent::Hide) Arreter();
  return QObject::eventFilter(AObjet, AEvenement);
}

void TKVCustomDelai::DelaiEcoule()
{
  // A QTimer repeats by default, so it is stopped first; a box not on screen then only receives
  // the result.
  Arreter();
  if (!FBoite) return;
  FBoite->SetModalResult(mrOk);
  // Shown: closed as by its system menu.
  if (FBoite->isVisible()) FBoite->close();
}

TKVSkinBoiteDeDialogueNCheckBoxAvecDelai::TKVSkinBoiteDeDialogueNCheckBoxAvecDelai(QObject* AOwner,
                                                                                   TKVBDBoutons ABoutons,
                                                                                   const std::string& ACaption)
    : TKVSkinBoiteDeDialogueNCheckBox(AOwner, ABoutons, ACaption), TDelegationDelai(this)
{
}

// Called in the destructor body, while the base classes are still whole.
TKVSkinBoiteDeDialogueNCheckBoxAvecDelai::~TKVSkinBoiteDeDialogueNCheckBoxAvecDelai() { CommencerDestruction(); }

TKVConfirmationNCheckBoxAvecDelai::TKVConfirmationNCheckBoxAvecDelai(QObject* AOwner, TKVBDBoutons ABoutons)
    : TKVConfirmationNCheckBox(AOwner, ABoutons), TDelegationDelai(this)
{
}

TKVConfirmationNCheckBoxAvecDelai::~TKVConfirmationNCheckBoxAvecDelai() { CommencerDestruction(); }

TKVInformationNCheckBoxAvecDelai::TKVInformationNCheckBoxAvecDelai(QObject* AOwner, TKVBDBoutons ABoutons)
    : TKVInformationNCheckBox(AOwner, ABoutons), TDelegationDelai(this)
{
}

TKVInformationNCheckBoxAvecDelai::~TKVInformationNCheckBoxAvecDelai() { CommencerDestruction(); }
