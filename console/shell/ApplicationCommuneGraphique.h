// The base of the console's graphic application objects: its build installs the skin
// manager, the skinned simple messages, the diagnostic tools, and checks that the
// program's data folder may be written (offering to repair it). The main window a
// derived start shows (MontrerFormePrincipale) ends the run when it closes; SIGINT and
// SIGTERM close it as its close box would, after cancelling the open modal windows
// innermost first (their own loops would keep the program up); SIGHUP closes it only when
// the console was started from a terminal. The data folder is repaired by giving it back
// to the user alone (an ACL entry, rwx for the user, nothing for group and others). A
// start that fails before the skin still says why on the standard error.
#pragma once

#include <exception>
#include <memory>

#include "console/diagnostics/ParametresF11.h"
#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/application/I_MessageSimple.h"

class IGestionSkin;
class TFiltreToucheF11;
class TKVSkinForm;
class TSignauxArretQt;

// What escaped an event handler, handed to the program's exception handler (EAbort, a
// user's cancellation, silently dropped; a standard exception as an Exception of its
// text). Installed on the Qt dispatch from the build to the finish. Never raises.
void TransmettreExceptionEvenement(std::exception_ptr AException);

KV_RESOURCESTRING(ApplicationCommuneGraphique_RS_DroitsEcriture_S,
                  "Vous devez avoir les droits en écriture sur le dossier \"%s\" pour continuer.\r\nVoulez-vous "
                  "corriger les droits sur ce dossier en tant qu'administrateur du poste ?")
KV_RESOURCESTRING(ApplicationCommuneGraphique_RS_AttributionDroits, "Attribution des droits")
KV_RESOURCESTRING(ApplicationCommuneGraphique_RS_DroitsInsuffisants, "Droits insuffisants")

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
  TRef<IGestionSkin> GestionSkin() const;

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Arreter() override;
  // Skins AForme as the main window, titles it with the application's name, makes its
  // closing end the run and shows it.
  void MontrerFormePrincipale(TKVSkinForm* AForme);
  // Frees one of the forms it owns, before what that form shows goes away.
  void LibererForme(TKVSkinForm* AForme);
  // The write-rights check of the program's data folder; raises "Droits insuffisants"
  // when writing there is still denied after the offer to repair it.
  void VerifierDroitsDossierDonnees();

private:
  void AdopterForme(std::unique_ptr<TKVSkinForm> AForme);
  // A stop signal: the open modal windows are cancelled, innermost first, then the main
  // window is closed (a modal window's own loop would otherwise keep the program up).
  void FermerPourArret(int AEssais);

  TRef<IGestionSkin> FGestionSkin;
  TRef<IPileGestionMessageSimple> FPileMessagesSimples;
  std::vector<std::unique_ptr<TKVSkinForm>> FFormes;
  std::unique_ptr<TSignauxArretQt> FSignaux;
  TypeParametresF11 FParametresF11;
  // With the debug flag, F11 released anywhere opens the structure spy.
  std::unique_ptr<TFiltreToucheF11> FFiltreF11;
};
