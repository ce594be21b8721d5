// The console's graphic application object: its build installs the skin manager
// (theme, colour sets, the identity colours of the served product); its start shows
// the main window, whose closing ends the run. SIGINT and SIGTERM close the main
// window as its close box would.
#pragma once

#include <exception>
#include <memory>

#include "console/diagnostics/ParametresF11.h"
#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/application/I_MessageSimple.h"

class IGestionCacheImages;
class IGestionSkin;
class THintManager;
class TFiltreToucheF11;
class TKVSkinForm;
class TSignauxArretQt;

// What escaped an event handler, handed to the program's exception handler (EAbort, a
// user's cancellation, silently dropped; a standard exception as an Exception of its
// text). Installed on the Qt dispatch from the build to the finish. Never raises.
void TransmettreExceptionEvenement(std::exception_ptr AException);

class TApplicationCommuneGraphique : public TApplicationCommuneKovalin
{
  KV_CLASSE(TApplicationCommuneGraphique, TApplicationCommuneKovalin)
  // AInformation nil: the console's own (CreerInformationApplicationConsole).
  explicit TApplicationCommuneGraphique(IInformationApplication* AInformation = nullptr);
  ~TApplicationCommuneGraphique() override;

  // Creates a form the way the class library's application does: scaled to the screen's
  // resolution, and the first one becomes the main form. The application owns it.
  template <class F>
  F* CreerForme()
  {
    auto forme = std::make_unique<F>();
    F* p = forme.get();
    AdopterForme(std::move(forme));
    return p;
  }
  TKVSkinForm* FormePrincipale() const;
  // The structure spy's options, kept from one F11 to the next for the whole run.
  TypeParametresF11& ParametresF11() { return FParametresF11; }

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Demarrer() override;
  void Arreter() override;

private:
  void AdopterForme(std::unique_ptr<TKVSkinForm> AForme);

  TRef<IGestionSkin> FGestionSkin;
  TRef<IGestionCacheImages> FGestionCacheImages;
  TRef<IPileGestionMessageSimple> FPileMessagesSimples;
  std::vector<std::unique_ptr<TKVSkinForm>> FFormes;
  std::unique_ptr<TSignauxArretQt> FSignaux;
  // Every tooltip of the console, from the build to the finish.
  std::unique_ptr<THintManager> FGestionBulles;
  TypeParametresF11 FParametresF11;
  // With the debug flag, F11 released anywhere opens the structure spy.
  std::unique_ptr<TFiltreToucheF11> FFiltreF11;
};
