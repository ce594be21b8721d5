// What the in-place input tests share: a window with an edit-looking panel and a button,
// the simple messages recorded instead of shown, and a script of steps played into the
// open field while the input's own loop runs. Header only; main thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace essai_saisies
{
struct TMessageVu
{
  std::string Texte, Titre;
  std::uint8_t Genre;
  std::uint8_t Options;
  bool Modal;
};

// Records the simple messages; an action may run as the message "is shown" (a box taking
// the focus away, for instance).
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesVus, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesVus() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool AModal, const std::string& M, const std::string& T, std::uint8_t G, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t O) override
  {
    Vus.push_back({M, T, G, O, AModal});
    if (PendantMessage) PendantMessage();
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<TMessageVu> Vus;
  std::function<void()> PendantMessage;
};
inline KV_CLASSE_IMPL(TMessagesVus)

// The window of a test: an edit-looking panel, a button to click elsewhere, the messages.
struct TFenetreSaisie
{
  QWidget Fenetre;
  TKVPanelEdit* Panneau = new TKVPanelEdit(&Fenetre);
  QPushButton* Bouton = new QPushButton(QStringLiteral("Autre"), &Fenetre);
  QLineEdit* Ailleurs = new QLineEdit(&Fenetre);  // where a message box would leave the focus
  TRef<TPileGestionMessageSimple> Pile = NouveauRef<TPileGestionMessageSimple>();
  TRef<TMessagesVus> Messages = NouveauRef<TMessagesVus>();

  TFenetreSaisie()
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
    Pile->Empiler(Messages.get());
    Fenetre.resize(300, 120);
    Panneau->setGeometry(10, 10, 200, 22);
    Bouton->setGeometry(10, 60, 80, 24);
    Ailleurs->setGeometry(100, 60, 80, 24);
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
  }
  ~TFenetreSaisie() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  TFenetreSaisie(const TFenetreSaisie&) = delete;
  TFenetreSaisie& operator=(const TFenetreSaisie&) = delete;
};

// The field of the input in progress, or nullptr.
inline QWidget* ChampEnSaisie()
{
  IControleDynamiqueSaisie* c = TSingletonGestionSaisies::ControleDynamiqueSaisie();
  return c && c->EnSaisie() ? c->Handle() : nullptr;
}

// Plays its steps one by one into the field of the input in progress, each once the field
// is there, from the loop of the open operation. An input still open five seconds after the
// scenario began is abandoned and reported (a test must never hang on it).
class TScenario
{
public:
  using TEtape = std::function<void(QWidget& AChamp)>;
  explicit TScenario(std::vector<TEtape> AEtapes) : FEtapes(std::move(AEtapes)), FFin(5000)
  {
    FMinuterie.setInterval(5);
    QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Tic(); });
    FMinuterie.start();
  }
  bool Fini() const { return FProchaine == FEtapes.size(); }
  bool Abandonne() const { return FAbandonne; }

private:
  void Tic()
  {
    QWidget* champ = ChampEnSaisie();
    if (!Fini() && champ && champ->isVisible())
    {
      // One step per tick, so that each sees the effects of the previous one.
      FEtapes[FProchaine++](*champ);
      return;
    }
    if (Fini() && !champ) FMinuterie.stop();  // its input is over
    if (FFin.hasExpired() && champ)
    {
      FAbandonne = true;
      TSingletonGestionSaisies::SortirSiEnSaisie(true);
    }
  }
  std::vector<TEtape> FEtapes;
  std::size_t FProchaine = 0;
  QDeadlineTimer FFin;
  QTimer FMinuterie;
  bool FAbandonne = false;
};

// Steps.
inline TScenario::TEtape Touche(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
  return [=](QWidget& AChamp) { QTest::keyClick(&AChamp, AKey, AMods); };
}
inline TScenario::TEtape Taper(const char* ATexte)
{
  return [=](QWidget& AChamp) { QTest::keyClicks(&AChamp, QString::fromUtf8(ATexte)); };
}
inline TScenario::TEtape Cliquer(QWidget* AAilleurs)
{
  return [=](QWidget&) { QTest::mouseClick(AAilleurs, Qt::LeftButton); };
}
inline TScenario::TEtape Faire(std::function<void(QWidget&)> AAction) { return AAction; }
}  // namespace essai_saisies
