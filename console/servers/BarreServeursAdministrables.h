// The server bar: the main window's column of administered servers, one control each
// (picture, name, state diode and text, hint, a context menu to edit the labels or remove
// the server) under the optional control of the remote-servers list. It follows the
// manager's additions, removals and changes of the current server, sorts the servers by
// name ignoring case and scrolls with two arrows when they do not fit. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ObjetInterfacable.h"

class TBarreServeursAdministrables;
class TGraphic;
class TImage;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVListeImages;
class TKVPopupMenu;

KV_RESOURCESTRING(BarreServeursAdministrables_RS_ModifierLibelles, "Modifier les libellés ...")
KV_RESOURCESTRING(BarreServeursAdministrables_RS_Supprimer, "Supprimer")

// One control of the bar; a click on any child counts as a click on the control.
class TCustomControleServeurAdministrable : public QWidget
{
public:
  explicit TCustomControleServeurAdministrable(QWidget* AParent = nullptr);
  ~TCustomControleServeurAdministrable() override;

  TBarreServeursAdministrables* Barre() const { return FBarre; }
  TEntiteAdministrable* Entite() const { return FEntite; }
  bool Selectionne() const { return FSelectionne; }
  void SetSelectionne(bool AValeur);
  bool AvecLigneEtat() const { return FAvecLigneEtat; }
  TImage* Image() const { return FImage; }
  TKVLabel* LabelLibelle() const { return FLabelLibelle; }
  TImage* Diode() const { return FDiode; }
  TKVLabel* LabelEtat() const { return FLabelEtat; }
  // The mouse is over the control or one of its children.
  bool Survole() const { return FSurvole; }

  // Width of the parent; picture, caption and (with the state line) diode and text.
  virtual void CalculerDisposition();

protected:
  void Initialiser(TBarreServeursAdministrables* ABarre, TEntiteAdministrable* AEntite, TGraphic* AImage,
                   const TJeuxCouleurs& AJeuCouleurs, TColor ACouleurSelection, bool AAvecLigneEtat);
  // Texts and colours of the look (selected, hovered).
  void AppliquerApparence();
  virtual void Cliquer();

  void paintEvent(QPaintEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

  TBarreServeursAdministrables* FBarre = nullptr;  // not owned
  TEntiteAdministrable* FEntite = nullptr;         // not owned
  TColor FCouleurSelection = 0;
  TJeuxCouleurs FJeuCouleurs;

private:
  TImage* FImage;
  TKVLabel* FLabelLibelle;
  TImage* FDiode;
  TKVLabel* FLabelEtat;
  bool FAvecLigneEtat = true;
  bool FSelectionne = false;
  bool FSurvole = false;
  bool FEnDisposition = false;
};

// The control of the remote-servers list: no state line, no hint, no menu.
class TControleInstanciateurServeur : public TCustomControleServeurAdministrable
{
public:
  explicit TControleInstanciateurServeur(QWidget* AParent = nullptr);
  void Initialiser(TBarreServeursAdministrables* ABarre, TEntiteAdministrable* AEntite, TGraphic* AImage,
                   const TJeuxCouleurs& AJeuCouleurs, TColor ACouleurSelection);
};

// The control of one administered server.
class TControleServeurAdministrable : public TCustomControleServeurAdministrable,
                                      public TObjetInterfacable,
                                      public virtual IAbonneGestionServeurAdministre,
                                      public virtual IAbonneAvantDestructionEntiteAdministrable
{
  KV_CLASSE(TControleServeurAdministrable, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionServeurAdministre, IAbonneAvantDestructionEntiteAdministrable)
  explicit TControleServeurAdministrable(QWidget* AParent = nullptr);
  ~TControleServeurAdministrable() override;

  void Initialiser(TBarreServeursAdministrables* ABarre, TGestionServeurAdministre* AServeur, TGraphic* AImage,
                   const TJeuxCouleurs& AJeuCouleurs, TColor ACouleurSelection, bool ASansModificationLibelles,
                   bool ASelectionne);

  TGestionServeurAdministre* Serveur() const { return FServeur; }
  TActionList& Actions() { return FActions; }
  TAction* ActionModifierLibelles() const { return FActionModifierLibelles; }
  TAction* ActionSupprimer() const { return FActionSupprimer; }
  TKVPopupMenu* Menu() const { return FMenu; }
  bool SansModificationLibelles() const { return FSansModificationLibelles; }
  // Hint, caption and state line from the server.
  void Actualiser();
  // The menu rebuilt from the actions (the context menu does it before showing it).
  void PreparerMenu();

  // IAbonneGestionServeurAdministre
  void SurSignalement(TGestionServeurAdministre* AGestion) override;
  void SurChangementEtat(TGestionServeurAdministre* AGestion) override;
  void SurModificationLibelles(TGestionServeurAdministre* AGestion) override;
  // IAbonneAvantDestructionEntiteAdministrable: a server freed without a removal notice
  // (the manager emptied at the end) is forgotten.
  void AvantDestruction() override;

protected:
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;

private:
  void Desabonner();
  void ModifierLibellesUpdate(TAction* AAction);
  void SupprimerUpdate(TAction* AAction);
  void SupprimerExecute(TAction* AAction);

  TGestionServeurAdministre* FServeur = nullptr;  // not owned
  TKVPopupMenu* FMenu;
  TActionList FActions;
  TAction* FActionModifierLibelles = nullptr;
  TAction* FActionSupprimer = nullptr;
  bool FSansModificationLibelles = false;
};

// Orders controls by their caption, ignoring case, in the user's collation.
class TComparateurControleServeurAdministrable
{
public:
  // <0, 0, >0.
  static std::int32_t Comparer(const TControleServeurAdministrable* A, const TControleServeurAdministrable* B);
  bool operator()(const TControleServeurAdministrable* A, const TControleServeurAdministrable* B) const
  {
    return Comparer(A, B) < 0;
  }
};

class TBarreServeursAdministrables : public QWidget,
                                     public TObjetInterfacable,
                                     public virtual IAbonneGestionServeursAdministres
{
  KV_CLASSE(TBarreServeursAdministrables, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionServeursAdministres)
  static constexpr std::int32_t ESPACEMENT = 5;

  explicit TBarreServeursAdministrables(QWidget* AOwner = nullptr);
  ~TBarreServeursAdministrables() override;

  // Once: keeps the parameters, builds the controls from the manager's servers and
  // subscribes to it. Called when the main window is shown.
  void Initialiser(const TJeuxCouleurs& AJeuCouleurs, TColor ACouleurSelection,
                   IGestionServeursAdministres* AGestionServeurs, IGestionTraitementDiffere* AGestionTraitementDiffere,
                   bool ASansModificationLibelles, std::int32_t AHautPremierControle);
  bool Initialise() const { return FInitialise; }
  // Caption, hint and state line of that server's control, if any.
  void ActualiserServeur(const std::string& AIdentifiant);
  // AControle (nil: none) becomes the selected one; with ANotifier, the manager's
  // subscribers hear of the change of current server.
  void Selectionner(TCustomControleServeurAdministrable* AControle, bool ANotifier);
  void Reorganiser();

  // The controls of the servers sorted as laid out last.
  std::vector<TControleServeurAdministrable*> ControlesTries() const;
  TControleServeurAdministrable* GetControle(const std::string& AIdentifiant) const;
  TControleInstanciateurServeur* ControleListe() const { return FControleListe.get(); }
  TCustomControleServeurAdministrable* ControleSelectionne() const;
  TKVFlatBoutonImage* FlecheHaut() const { return FFlecheHaut; }
  TKVFlatBoutonImage* FlecheBas() const { return FFlecheBas; }
  std::int32_t PremierVisible() const { return FPremierVisible; }
  const TJeuxCouleurs& JeuCouleurs() const { return FJeuCouleurs; }
  TColor CouleurSelection() const { return FCouleurSelection; }
  // The bar's own background (the colour set's dark shade).
  TColor CouleurFond() const;
  IGestionServeursAdministres* GestionServeurs() const { return FGestionServeurs.get(); }
  IGestionTraitementDiffere* GestionTraitementDiffere() const { return FGestionTraitementDiffere.get(); }
  TKVListeImages* ListeImages() const { return FListeImages.get(); }
  // -1 when the shield is not in the image list.
  std::int32_t IndexBouclier() const { return FIndexBouclier; }
  // The shield's picture for the menus; nil forgets it (the console then runs as root).
  void DefinirBouclier(const QPixmap* AImage);

  // IAbonneGestionServeursAdministres
  void SurAjoutServeur(TEntiteAdministrable* AGestion) override;
  void SurSuppressionServeur(TEntiteAdministrable* AGestion) override;
  void SurChangementServeurActif(TEntiteAdministrable* AAncienneGestion, TEntiteAdministrable* ANouvelleGestion,
                                 bool ADeverrouiller) override;

  void SurClicFleche(TKVFlatBoutonImage* ASender);

protected:
  void AjouterServeur(TGestionServeurAdministre* AServeur, bool ASelectionner);
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void ChargerBouclier();

  // The bar owns the controls, by the server's identifier.
  std::map<std::string, std::unique_ptr<TControleServeurAdministrable>> FControles;
  std::unique_ptr<TControleInstanciateurServeur> FControleListe;
  TKVFlatBoutonImage* FFlecheHaut;
  TKVFlatBoutonImage* FFlecheBas;
  std::int32_t FPremierVisible = 0;
  bool FInitialise = false;
  TJeuxCouleurs FJeuCouleurs;
  TColor FCouleurSelection = 0;
  TRef<IGestionServeursAdministres> FGestionServeurs;
  TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
  bool FSansModificationLibelles = false;
  std::int32_t FHautPremierControle = 0;
  std::unique_ptr<TKVListeImages> FListeImages;
  std::int32_t FIndexBouclier = -1;
  std::vector<TControleServeurAdministrable*> FTries;
};
