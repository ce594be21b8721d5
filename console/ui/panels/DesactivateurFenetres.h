// Disables every enabled top-level form of the program while a long or modal piece of
// work runs, and puts them back as they were when released: each form's focused control
// gets the focus back, with its caret and selection (Qt clears the focus of a disabled
// form, where the windowing system of the original kept it).
#pragma once

#include <vector>

#include <QPointer>
#include <QString>

#include "framework/core/ObjetInterfacable.h"

class QWidget;

class IDesactivateurFenetres : public virtual IInterface
{
public:
  KV_INTERFACE("{C33A8B64-364F-40F4-AC22-31E21A0477E6}")
  virtual void Desactiver() = 0;
  virtual void Reactiver() = 0;

protected:
  ~IDesactivateurFenetres() = default;
};

// A form answering True stays enabled (the wait window).
class IRequeteFenetreDesactivable : public virtual IInterface
{
public:
  KV_INTERFACE("{8C0F68B9-CDDA-4BA3-A017-61BD96EA5913}")
  virtual bool RefuseDesactivation() = 0;

protected:
  ~IRequeteFenetreDesactivable() = default;
};

class TDesactivateurFenetres : public TObjetInterfacable, public virtual IDesactivateurFenetres
{
  KV_CLASSE(TDesactivateurFenetres, TObjetInterfacable)
  KV_INTERFACES(IDesactivateurFenetres)
  TDesactivateurFenetres();
  ~TDesactivateurFenetres() override;

  // Disables the visible, enabled forms that do not refuse it, remembering the active one
  // and each form's focused control.
  void Desactiver() override;
  // Enables them again, last first, skipping those destroyed meanwhile, gives each its
  // focused control back (unless something else took the focus meanwhile) and activates
  // the remembered one. Any number of times.
  void Reactiver() override;

private:
  // A form and where its user was typing.
  struct TFenetre
  {
    QPointer<QWidget> Fenetre;
    QPointer<QWidget> Focus;
    QString Texte;            // a line edit's text: its caret is given back over the same text only
    int Ancre = -1, Curseur = -1;
  };
  std::vector<TFenetre> FFenetres;
  std::int32_t FPositionActive = -1;
};

// Releasing the last reference enables the forms again.
TRef<IDesactivateurFenetres> CreerDesactivateurFenetres();

// The program's modal waits on its forms: a disabler as above and the wait cursor. A graphical
// program registers it as IFenetresAttenteModale in the extension dictionary.
TRef<IInterface> CreerFenetresAttenteModale();
