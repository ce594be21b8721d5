// The base of the programs' main windows: their common behaviour towards the desktop.
// A refused second launch of the same program in the same session brings the running
// window forward (SIGUSR1 from a copy of this executable, see the instance manager); a
// stop request from a sister copy arrives as SIGTERM, which the application turns into
// its end; key shortcuts stay with the input control that has the focus; a borderless
// window is dragged by its client area; the window is a periodic service whose work the
// derived window supplies, at most every 500 ms (its owner registers it with the
// application services; a window that must let the console sleep at rest runs its checks
// on its own timers instead). Keys reach RaccourciPrioritaire first, then nothing while an
// in-place input runs or an input control has the focus, else RaccourciFenetre. The
// desktop's end of session, when AccepterFinDeSession agrees, closes the window as its
// close box would. From its
// creation it receives the notifications of its desktop session (TEvenementChangementSession:
// locked, unlocked, seat taken by another session and back), which it leaves to the standard
// handling.
#pragma once

#include <cstdint>
#include <memory>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/SystemeHote.h"

class IAttente;
class IConsultationEtatModeExclusif;
class IGestionInstancesApplication;
class IGestionSkin;
class IInformationApplication;
class QKeyEvent;
class TNotificationsSession;
class TSignalExpediteurQt;

class TKVFenetrePrincipaleCommune : public TKVSkinForm, public virtual IServiceKovalin
{
  KV_CLASSE(TKVFenetrePrincipaleCommune, TKVSkinForm)
  KV_INTERFACES(IServiceKovalin)
  // As a skinned form (the application gives the main window its skin data 0).
  explicit TKVFenetrePrincipaleCommune(QObject* AOwner = nullptr, std::int32_t ANumeroSkin = 1);
  ~TKVFenetrePrincipaleCommune() override;

  // IServiceKovalin
  bool GetActif() override { return FActif != 0; }
  void SetActif(bool AActif) override { FActif = AActif ? 1 : 0; }
  // Runs TraitementPeriodique at most once every 500 ms; always true.
  bool Executer() override;

  // Without border, a left button starts the system's move of the window.
  void DeplacerFenetre(Qt::MouseButton ABouton);
  // Whether the window takes the key as its shortcut (before the control with the focus).
  bool IsShortCut(QKeyEvent* AMessage);
  // An activation request of a refused launch; ASession is the sender's session.
  void RecevoirActivation(std::int32_t ASession);
  // The desktop asks to end the session (Qt's commit-data request): when the form's
  // standard answer lets it end, the window closes as by its close box, which ends the program.
  void FinDeSessionDemandee();

  // The ids of the two messages (0: that reaction is off).
  std::uint32_t MessageActivation() const { return FMessageActivation; }
  std::uint32_t MessageArret() const { return FMessageArret; }
  // logind told which session it is and its state: its changes now reach the window.
  bool NotificationsSessionSuivies() const;

  // The framework services taken at creation (each possibly nil), for derived windows.
  IAttente* Attente() const;
  IConsultationEtatModeExclusif* ConsultationModeExclusif() const;
  IGestionSkin* GestionSkin() const;
  IGestionInstancesApplication* GestionInstances() const;
  IInformationApplication* InformationApplication() const;

protected:
  void DoCreate() override;
  // Restores the application (the window out of its minimised state).
  virtual void RestaurerApplication();
  // True: the key is the window's shortcut before anything else.
  virtual bool RaccourciPrioritaire(QKeyEvent*) { return false; }
  // The controls that keep their keys: edits, combo boxes, calendars, rich texts, list and
  // tree views, HTML viewers.
  virtual bool EstControleSaisie(QWidget* AControle);
  // The window's own shortcuts.
  virtual bool RaccourciFenetre(QKeyEvent*) { return false; }
  virtual void TraitementPeriodique() = 0;
  // The standard answer to the end of the session: true lets it end.
  virtual bool AccepterFinDeSession() { return true; }

  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  struct TServices;
  std::unique_ptr<TServices> FServices;
  std::int32_t FActif = 0;
  std::int64_t FProchainTraitement = 0;
  std::uint32_t FMessageActivation = 0;
  std::uint32_t FMessageArret = 0;
  TMessageInterProcessus FActivation;
  TMessageInterProcessus FArret;
  std::unique_ptr<TSignalExpediteurQt> FSignalActivation;
  std::unique_ptr<TNotificationsSession> FNotificationsSession;
};
