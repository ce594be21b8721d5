// The grid's widget events handed to its controller, and the controller's work under the
// grid's own names for the grid's callers.
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "console/lists/KVSkinListe.h"

// Qt and the grid's callers enter here, and nearly everything goes straight to FControleur, which
// holds the interaction state; answers come back as return values or through reference parameters.
// Where the QWidget handler is called as well, it runs before the controller, except for the
// context menu, where it is the fallback. Changes of focus, enabled state and size do not reach
// the controller: they only invalidate the grid's picture.
void TKovalinListe::mousePressEvent(QMouseEvent* AEvenement) { FControleur.SourisPressee(AEvenement); }

// QWidget's own version would call mousePressEvent, and the controller would see a second press
// instead of a double click.
void TKovalinListe::mouseDoubleClickEvent(QMouseEvent* AEvenement) { FControleur.SourisDoubleClic(AEvenement); }

void TKovalinListe::mouseReleaseEvent(QMouseEvent* AEvenement) { FControleur.SourisRelachee(AEvenement); }

void TKovalinListe::contextMenuEvent(QContextMenuEvent* AEvenement)
{
  // The QWidget handler ignores the event, so a request the controller did not take goes on to the
  // parent widget.
  if (!FControleur.MenuDemande(AEvenement)) QWidget::contextMenuEvent(AEvenement);
}

void TKovalinListe::mouseMoveEvent(QMouseEvent* AEvenement)
{
  // The base handler marks the event ignored; called first, it cannot undo an acceptance by the
  // controller.
  QWidget::mouseMoveEvent(AEvenement);
  FControleur.SourisBougee(AEvenement);
}

void TKovalinListe::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  FControleur.SourisSortie();
}

void TKovalinListe::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  FControleur.SourisEntree();
}

void TKovalinListe::keyPressEvent(QKeyEvent* AEvenement)
{
  // Same order as for the mouse move: a key the controller does not accept stays ignored and is
  // offered to the parent.
  QWidget::keyPressEvent(AEvenement);
  FControleur.ToucheFrappee(AEvenement);
}

// One entry for the grid's timers, told apart by identifier; a drag starts cMinuterieGlisser and
// TerminerGlisser stops it.
void TKovalinListe::SurMinuterie(std::uint32_t AIdentifiant) { FControleur.Minuterie(AIdentifiant); }

// The selection takes the list's colour only while the focus is in it: both changes
// paint the grid again.
void TKovalinListe::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  Invalider();
}

void TKovalinListe::focusOutEvent(QFocusEvent* AEvenement)
{
  QWidget::focusOutEvent(AEvenement);
  Invalider();
}

void TKovalinListe::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) Invalider();
}

void TKovalinListe::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  // The visible rows and columns are computed from the width and height, so a picture made for the
  // old size no longer fits.
  Invalider();
}

void TKovalinListe::RelacherDrawControls() { FControleur.RelacherDrawControls(); }

void TKovalinListe::OuvrirMenuContextuel(TPoint APointEcran, QMenu* AMenu)
{
  FControleur.OuvrirMenuContextuel(APointEcran, AMenu);
}

void TKovalinListe::KeyPress(char16_t& AKey, Qt::KeyboardModifiers AShift) { FControleur.KeyPress(AKey, AShift); }

bool TKovalinListe::TriDescendant() { return FControleur.TriDescendant(); }

void TKovalinListe::SupprimerLigneSelectionnee() { FControleur.SupprimerLigneSelectionnee(); }

void TKovalinListe::AnnulerRecherche() { FControleur.AnnulerRecherche(); }

void TKovalinListe::MontrerSurcouche(std::function<void(TCanvas&)> ADessin)
{
  FControleur.MontrerSurcouche(std::move(ADessin));
}

void TKovalinListe::RafraichirAffichage() { FControleur.RafraichirAffichage(); }

void TKovalinListe::EffacerSurvol() { FControleur.EffacerSurvol(); }

TDrawControl* TKovalinListe::GetControleDessineEn(std::int32_t X, std::int32_t Y, std::uint8_t AMasque,
                                                  bool AIgnorerVisible)
{
  return FControleur.GetControleDessineEn(X, Y, AMasque, AIgnorerVisible);
}

void TKovalinListe::CliquerTitre(const std::string& ANomColonne, std::int32_t X, std::int32_t Y)
{
  FControleur.CliquerTitre(ANomColonne, X, Y);
}

void TKovalinListe::DragOver(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y, TDragState AState,
                             bool& AAccept)
{
  // Called by the controller of the source grid, which may be another grid. X and Y are in this
  // grid's pixels, and both are 0 when the drag leaves.
  FControleur.DragOver(ASource, X, Y, AState, AAccept);
}

void TKovalinListe::DragDrop(TDragControlKovalin& ASource, std::int32_t X, std::int32_t Y)
{
  // Runs on the target before the source settles the drop. The controller reports only drops from
  // another control here; a move inside one grid is reported by TerminerGlisser.
  FControleur.DragDrop(ASource, X, Y);
}

bool TKovalinListe::LancerEdition(TListCoord ACell) { return FControleur.LancerEdition(ACell); }

void TKovalinListe::LancerEditionCreation(std::int32_t ACol) { FControleur.LancerEditionCreation(ACol); }

void TKovalinListe::DecalageSuivant(TListCoord ACell, TypeToucheDeValidation AKey, TListCoord& AOffset)
{
  // AOffset carries the result back to the caller.
  FControleur.DecalageSuivant(ACell, AKey, AOffset);
}
