/*
 * Finds the windows open over the console and closes them, each in the way its kind requires.
 * ListerFenetresOuvertes takes a snapshot, FermerFenetresOuvertes works through it, and
 * SortirSaisieEtFermerFenetres then ends the input in progress. The deferred treatment repeats
 * that pass at each readiness check until one finds nothing.
 */
#include "console/shell/FermetureFenetres.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QToolTip>

#include <algorithm>

#include "console/ui/controls/I_Saisies.h"
#include "console/ui/forms/KVForm.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/FenetresX11.h"

KV_CLASSE_IMPL(TTraitementDiffereApresSortieSaisieEtFermetureFiches)

namespace
{
void FermerFiche(TKVCustomForm* AFiche)
{
  if (AFiche == Ecran::FormePrincipale()) return;
  // The form must not ask whether it may close.
  AFiche->SetForcerFermeture(true);
  // A modal form is ended through its result, so that the code waiting on it resumes with a
  // cancel; the others are only hidden.
  if (AFiche->isModal() || AFiche->EstModale())
    AFiche->SetModalResult(mrCancel);
  else
    AFiche->hide();
}

void FermerFenetre(QWidget* AFenetre)
{
  if (auto* dialogue = qobject_cast<QDialog*>(AFenetre))
    dialogue->reject();
  else
    AFenetre->close();
}
}  // namespace

std::vector<TypeInfosFenetre> ListerFenetresOuvertes(QWidget* AExclu)
{
  std::vector<TypeInfosFenetre> r;
  const QWidget* principale = Ecran::FormePrincipale();
  // Only top-level widgets are listed, so a control inside a window is excluded through that
  // window.
  const QWidget* fenetreExclue = AExclu ? AExclu->window() : nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
  {
    if (w == AExclu || w == fenetreExclue || w == principale || !w->isVisible()) continue;
    const Qt::WindowType genre = w->windowType();
    if (genre == Qt::ToolTip || genre == Qt::Desktop) continue;
    TypeInfosFenetre info;
    info.Handle = w;
    info.CustomForm = dynamic_cast<TKVCustomForm*>(w);
    info.NomClasse = info.CustomForm ? info.CustomForm->ClassName() : std::string(w->metaObject()->className());
    info.Titre = w->windowTitle().toStdString();
    r.push_back(std::move(info));
  }
  // Other programs' windows over these, reached only by the messages the X server carries.
  std::vector<std::uint32_t> proprietaires;
  // internalWinId does not create a native window as winId would; a widget without one gives 0 and
  // is skipped.
  for (const TypeInfosFenetre& f : r)
    if (const WId id = f.Handle->internalWinId()) proprietaires.push_back(static_cast<std::uint32_t>(id));
  for (FenetresX11::TFenetreX11& x : FenetresX11::FenetresTransitoires(proprietaires))
  {
    TypeInfosFenetre info;
    info.IdX11 = x.Id;
    info.NomClasse = std::move(x.Classe);
    info.Titre = std::move(x.Titre);
    r.push_back(std::move(info));
  }
  return r;
}

bool FermerFenetresOuvertes(QWidget* AControle)
{
  // Listed before the popups close, so that an open menu still counts in the result.
  const std::vector<TypeInfosFenetre> fenetres = ListerFenetresOuvertes(AControle);
  while (QWidget* popup = QApplication::activePopupWidget())
  {
    popup->close();
    // A popup that refuses to close would make this loop endless.
    if (QApplication::activePopupWidget() == popup) break;
  }
  QToolTip::hideText();
  for (const TypeInfosFenetre& f : fenetres)
  {
    if (!f.Handle)
    {
      FenetresX11::DemanderFermeture(f.IdX11);
      continue;
    }
    // An earlier close may have taken this one with it.
    if (!QApplication::topLevelWidgets().contains(f.Handle) || !f.Handle->isVisible()) continue;
    if (f.CustomForm)
      FermerFiche(f.CustomForm);
    else
      FermerFenetre(f.Handle);
  }
  return !fenetres.empty();
}

bool SortirSaisieEtFermerFenetres(QWidget* AControle)
{
  const bool fenetres = FermerFenetresOuvertes(AControle);
  // Kept out of the || below, which would skip it whenever a window had been found.
  const bool saisie = TSingletonGestionSaisies::SortirSiEnSaisie(true);
  return fenetres || saisie;
}

TTraitementDiffereApresSortieSaisieEtFermetureFiches::TTraitementDiffereApresSortieSaisieEtFermetureFiches(
    QWidget* AFiche, std::string ANom)
    : TTraitementDiffere(std::move(ANom)), FFiche(AFiche)
{
  if (FFiche) SortirSaisieEtFermerFenetres(FFiche);
}

std::uint8_t TTraitementDiffereApresSortieSaisieEtFermetureFiches::GetEtat(bool AApplicationTerminee)
{
  if (AApplicationTerminee) return ETD_Abandonner;
  // Answers ready only after a pass that found nothing; a pass that closed something waits for the
  // next check, since a closure may still be under way.
  return SortirSaisieEtFermerFenetres(FFiche) ? ETD_Attendre : ETD_Pret;
}
