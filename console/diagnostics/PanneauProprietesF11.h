// The spy's property panels: the bottom one (identity of the selected control, its
// source units, the property lines with the anomalies the spy finds) and the right one
// (options, box model, look), whose every change goes to all the selected controls at
// once and is followed by a refresh of the panel and of the overlay. A password field
// shows masked and cannot be replaced; "OPEN UNIT" hands the shell only an existing
// regular file with a C++ source extension.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "console/diagnostics/EspionStructureF11.h"

class QWidget;
class TKVButton;
class TKVComboBox;
class TKVEdit;
class TKVNumericEdit;
class TKVColorDialog;
class TKVHTMLViewer;

// What the panel asks of the spy form it lives in.
class IHoteProprietesF11
{
public:
  virtual ~IHoteProprietesF11() = default;
  virtual QWidget* ControleCourant() const = 0;
  virtual std::vector<QWidget*> ControlesSelectionnes() const = 0;
  virtual TWCtrlFrameRect::TDrawingType DrawingType() const = 0;
  virtual void SetDrawingType(TWCtrlFrameRect::TDrawingType AType) = 0;
  // Draws the overlay over the control with the current type and brings the spy forward.
  virtual void MontrerOverlay(QWidget* AControle) = 0;
  virtual void MasquerOverlay() = 0;
  virtual void RepeindreArbre() = 0;
  // Chooses no node, then each control's node in turn.
  virtual void Reselectionner(const std::vector<QWidget*>& AControles) = 0;
};

// One property line; an anomaly shows in red.
struct TLigneProprieteF11
{
  std::string Texte;
  bool Anomalie = false;
};

// The lines as the log viewer shows them: a table of two cells a row.
std::string LignesProprietesEnHtml(const std::vector<TLigneProprieteF11>& ALignes);

class TPanneauProprietesF11 : public QObject, public IPanneauProprietesF11
{
public:
  // Builds the components in ABas and ADroite (the spy form's bottom and right panels).
  TPanneauProprietesF11(IHoteProprietesF11& AHote, QWidget* ABas, QWidget* ADroite);
  ~TPanneauProprietesF11() override;

  // IPanneauProprietesF11
  void RafraichirProprietes() override;

  void AjouterLigneInfo(const std::string& ANom, const std::string& AValeur);
  void AjouterAnomalie(const std::string& ATexte);
  void AfficherTexteModifiable(QWidget* AControle);
  const std::vector<TLigneProprieteF11>& Lignes() const { return FLignes; }

  // How a unit's source is opened (the shell by default); tests record it instead.
  void SetOuvrirFichier(std::function<bool(const std::string&)> AOuvrir) { FOuvrirFichier = std::move(AOuvrir); }
  // How a unit's source is found (ChercherFichierUnite by default).
  void SetResoudreUnite(std::function<bool(const std::string&, std::string&)> AResoudre)
  {
    FResoudreUnite = std::move(AResoudre);
  }
  // How a message is shown (a plain message box by default).
  void SetAfficherMessage(std::function<void(const std::string&)> AAfficher) { FAfficherMessage = std::move(AAfficher); }
  // How the colour dialog runs (its own Execute by default).
  void SetExecuterCouleur(std::function<bool(TKVColorDialog&)> AExecuter) { FExecuterCouleur = std::move(AExecuter); }

  // Handlers, as the components call them.
  void CBAlignChange();
  void CBAlignWithMarginsClick();
  void CBAutosizeClick();
  void CBDoubleBufferedClick();
  void CBScrollClick();
  void CBShowHintClick();
  void CBEnabledClick();
  void CBVisibleClick();
  void CBStyleElementsClick();
  void CBCtrlInfosClick();
  void EdFontSizeChange();
  void EdBoundsChanged(QWidget* AEdit);
  void BtnColorClick();
  void PFtClrDblClick();
  void BtnOpenUnitClick();
  void BtnOpenClassUnitClick();
  void CBChangeStringChange();
  void BtnApplyStringClick();

  // Components the tests reach by name.
  QWidget* Composant(const std::string& ANom) const;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  struct TComposants;
  void Construire(QWidget* ABas, QWidget* ADroite);
  void PourChaqueSelectionne(const std::function<void(QWidget*)>& AAction);
  void OuvrirUnite(const std::string& AUnite);
  bool ChoisirCouleur(TColor& ACouleur);

  IHoteProprietesF11& FHote;
  std::unique_ptr<TComposants> F;
  std::vector<TLigneProprieteF11> FLignes;
  std::function<bool(const std::string&)> FOuvrirFichier;
  std::function<bool(const std::string&, std::string&)> FResoudreUnite;
  std::function<void(const std::string&)> FAfficherMessage;
  std::function<bool(TKVColorDialog&)> FExecuterCouleur;
  bool FEnRafraichissement = false;
};

// The unit a class is written in: the class name without its leading T.
std::string UniteDeClasse(const std::string& AClasse);
// True when the path names an existing regular file with a C++ source extension: the only
// files the panel hands to the shell.
bool EstSourceOuvrable(const std::string& AChemin);
