// The screen of the remote servers list: a selection list of the persisted remote servers
// (name, address, port, description) in name order, with a creation line, in-place
// editing of every column, deletion with confirmation and "Administrer", which switches
// the console to the chosen server. It reads and writes the persisted list only; the
// manager of administered servers follows the list's notices. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/lists/XiTableAffListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/servers/AffichageAS.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"

class TEntiteAdministrableListeServeursADistance;
class IListeServeursAdministresADistance;
class TKVButton;
class TKVCustomPanelTitre;
#include "console/ui/panels/KVSkinPanel.h"

KV_RESOURCESTRING(FrameASListeServeursADistance_RS_TitreListe, "Liste des serveurs administrés à distance")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_Administrer, "Administrer")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_NouveauServeur, "Administrer un nouveau serveur")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_Nom, "Nom")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_NomDomaine, "Nom domaine")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_Port, "Port")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_Description, "Description")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_ConfirmerSuppression,
                  "Confirmez-vous la suppression de l'administration à distance de ce serveur ?")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_SupprimerAdministration, "Supprimer l'administration à distance")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_NomDejaUtilise, "Ce nom est déjà utilisé dans la liste !")
KV_RESOURCESTRING(FrameASListeServeursADistance_RS_CreationImpossible, "Création impossible !")

struct TypeAffServeurADistance
{
  // Zero-based rank in name order, written by the table at each rebuild; a value set elsewhere
  // does not last.
  std::int32_t FValeurTri = 0;
  std::string Nom;
  std::string NomDomaine;
  std::uint16_t Port = 0;
  std::string Description;
  // Identifier given by the persisted list; empty for a draft that has not been saved yet.
  std::string IdentifiantUnique;
};

// The display table's line: its rank in name order.
struct TLigneServeurADistance
{
  // The line carries nothing but its rank; the texts are read from the table's rows by that
  // position.
  std::int32_t FValeurTri = 0;
};

// The rows, kept in name order (case ignored); a row's number is its index.
class TTableAffServeurADistance : public TXiTableAffListe<TLigneServeurADistance>
{
public:
  // The entity may be null: the table then has no persisted list and stays empty after Configurer.
  explicit TTableAffServeurADistance(TEntiteAdministrableListeServeursADistance* AEntite);

  // Fills the rows from the persisted list.
  void Configurer();
  // ANumeroArticle 0 adds a row and returns its number (1-based); another replaces that row.
  void AjouterOuModifierServeurADistance(const TypeAffServeurADistance& AAff, std::uint32_t& ANumeroArticle);
  // FLignes and FOrdre have the same size after each rebuild, so valid lines run from 0 to this
  // count minus 1.
  std::int32_t NombreLignes() const { return static_cast<std::int32_t>(FLignes.size()); }
  // False when the line is none.
  bool LireLigne(std::int32_t ALigne, TypeAffServeurADistance& AAff) const;
  // Inverse of NumeroDeLigne, by a linear search. Gives -1 for an unknown number, and so for 0,
  // which no row has.
  std::int32_t LigneDuNumero(std::uint32_t ANumero) const;
  // 0 when the line is none.
  std::uint32_t NumeroDeLigne(std::int32_t ALigne) const;
  // Columns are 1 name, 2 address, 3 port, 4 description, and others give an empty text. The
  // titles, the cell input, the saving of a cell and the frame's column setup use the same
  // numbering and must change together.
  std::string GetTexteChampStd(const TypeAffServeurADistance& AContenu, std::int32_t ACol) const;
  // Compares names only, ignoring case; two servers with the same name are equal here even if
  // their addresses differ.
  static std::int32_t ComparerPourTri(const TypeAffServeurADistance& A, const TypeAffServeurADistance& B);
  IListeServeursAdministresADistance* ListeServeurs() const { return FListeServeurs; }

private:
  // Must follow any change to FLignes, otherwise the order and the display lines no longer match
  // the rows.
  void Reconstruire();
  TEntiteAdministrableListeServeursADistance* FEntiteListeServeurs;
  // Read from the entity once, in the constructor, and not owned: it has to outlive the table.
  IListeServeursAdministresADistance* FListeServeurs;
  // Rows by number - 1; FOrdre: numbers in name order.
  std::vector<TypeAffServeurADistance> FLignes;
  // Holds each number from 1 to the row count exactly once; FOrdre[line] is the number shown on
  // that line.
  std::vector<std::uint32_t> FOrdre;
};

// Stands between the list control and the data: it reads from the table, and writes to both the
// persisted list and the table. It holds no rows of its own except the draft of the creation line.
class TContenuServeursADistance : public TContenuSelec
{
  KV_CLASSE(TContenuServeursADistance, TContenuSelec)
  TContenuServeursADistance(TTableAffServeurADistance* ATable, TEntiteAdministrableListeServeursADistance* AEntite,
                            std::uint16_t APortParDefaut);

  TRef<IInterfaceurListe> GetInterfaceur() override;
  bool Charger(TListeSelec* AListeSelec, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>& ADecoches,
               std::int32_t& ANbLignes, std::uint8_t AMode) override;
  // Nothing is left to save at this point: edits, creations and deletions are written as they are
  // made, so the answer is True whatever the selection.
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  std::string GetTexteCellule(TListeSelec* AListeSelec, std::int32_t AColonne, std::int32_t ALigne) override;
  std::string GetTexteTitre(TListeSelec* AListeSelec, std::int32_t AColonne, TypeLigneTitre ALigneTitre) override;
  bool TraiterException(std::int32_t AContexte, const std::exception& AException) override;
  // Same test as SuppressionPossible; AMessage receives the server's name, not a reason for
  // refusal.
  bool EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes, std::string& AMessage) override;
  // Asks and deletes itself, then answers False: the list runs none of its own steps.
  bool ConfirmerSuppression(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes) override;
  void ValiderCreation(TListeSelec* AListeSelec, TypeEtatValidation AEtat) override;
  // Serves both the creation line and the existing rows; AMode tells them apart, and ALigne is
  // looked up in the table only for the latter.
  bool Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t AColonne, std::int32_t& ALigne) override;

  // The result is False in every case, even after a successful deletion, so it cannot be used to
  // tell whether a row was removed. Rows other than a single readable one are refused without a
  // question.
  bool SupprimerLignes(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes);
  bool SuppressionPossible(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes, std::string& ATexte);
  static std::string GetTitreColonne(std::int32_t ACol);
  void InitialiserNouvelleLigne(TypeAffServeurADistance& AContenu);
  // Sets AContenu's identifier and returns the new row's number in ANumero; the value passed in is
  // ignored. Without a persisted list the row is added to the table alone, with an empty
  // identifier.
  void CreerLigne(TypeAffServeurADistance& AContenu, std::uint32_t& ANumero);
  void AppliquerSaisieCellule(std::uint32_t ANumero, const TypeAffServeurADistance& AContenu, std::int32_t ACol);
  // True means AContenu holds a new accepted value for that column; False means it is unchanged.
  bool SaisirCellule(TListeSelec* AListeSelec, TypeModeEditionSelec AModeEdit, std::int32_t ACol, std::int32_t ARow,
                     TypeAffServeurADistance& AContenu);
  void AdministrerSelection(TListeSelec* AListeSelec);
  // The single selected row; False with none, several or an unreadable one.
  bool LigneSelectionnee(TListeSelec* AListeSelec, TypeAffServeurADistance& AAff);
  TTableAffServeurADistance* Table() const { return FTable; }

private:
  TTableAffServeurADistance* FTable;  // not owned
  TEntiteAdministrableListeServeursADistance* FEntite;
  // Same pointer as the table's, taken from the entity and not owned; null when there is no
  // entity.
  IListeServeursAdministresADistance* FListeServeurs;
  // Proposed as the port of each new draft; the user can change it before the creation is
  // confirmed.
  std::uint16_t FPortParDefaut;
  // Draft of the creation line. It is outside the table until the creation is confirmed, so it has
  // no number and does not appear in LireLigne.
  TypeAffServeurADistance FNouvelle;
};

// Builds the panels and the list, and owns the table and the content behind it. Being the list's
// container, it receives its notices and uses the selection notice to enable or disable the
// button.
class TFrameASListeServeursADistance : public TKVSkinFrame, public virtual IContainerListeSelec
{
  KV_CLASSE(TFrameASListeServeursADistance, TKVSkinFrame)
  KV_INTERFACES(ISkinnable, IContainerListeSelec)
  TFrameASListeServeursADistance(QWidget* AOwner, TEntiteAdministrableListeServeursADistance* AEntite,
                                 std::uint16_t APortParDefaut, const std::string& ATitreListe,
                                 const std::string& ALibelleCreation);
  ~TFrameASListeServeursADistance() override;

  void SurChangementSelection(IListeSelec* AListeSelec) override;
  // The content has already saved by the time such notices could matter, so this and the next
  // three are left empty.
  void SurValidation(IListeSelec*, std::int32_t) override {}
  void SurModification(IListeSelec*, std::int32_t, std::int32_t) override {}
  void SurEdition(IListeSelec*, bool) override {}
  void SurDimensionnement(IListeSelec*, std::int32_t, std::int32_t) override {}

  // Shared by the button and the popup menu's first item; it works on the list's current
  // selection, not on the row the menu was opened for.
  void BtnAdministrerClick();
  // Rebuilt at each opening from the rows passed in. The items are added only for exactly one
  // readable row.
  void InitialiserPopupMenuListeServeurs(TKVPopupMenu* AMenu, TListeSelec* AListe, const std::vector<std::int32_t>& ASelection);

  TListeSelec* ListeSelec() const { return FListe; }
  TContenuServeursADistance* Contenu() const { return FContenu.get(); }
  TKVButton* BtnAdministrer() const { return FBtnAdministrer; }
  TKVCustomPanelTitre* PanelTitreListe() const { return FPanelTitreListe; }

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void InitialiserContenu();
  void PanelPrincipalResize();
  TEntiteAdministrableListeServeursADistance* FEntite;
  std::uint16_t FPortParDefaut;
  // When empty, the default text for a new server is used on the creation line.
  std::string FLibelleCreation;
  TKVSkinPanel* FPanelPrincipal = nullptr;
  TKVCustomPanelTitre* FPanelTitreListe = nullptr;
  TKVSkinPanel* FPanelBouton = nullptr;
  TKVButton* FBtnAdministrer = nullptr;
  TKVSkinPanel* FPanelListe = nullptr;
  // Has a Qt parent, yet the destructor deletes it explicitly so that it goes before the content
  // it reads.
  TListeSelec* FListe = nullptr;
  // Declared before FContenu on purpose of lifetime: members are destroyed in reverse order, so
  // the content, which points at the table, goes first.
  std::unique_ptr<TTableAffServeurADistance> FTable;
  std::unique_ptr<TContenuServeursADistance> FContenu;
};

// Keeps the screen's settings until the frame is wanted; each call of Instancier creates a new
// frame from them.
class TInstanciateurFrameASListeServeursADistance : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurFrameASListeServeursADistance, TInstanciateurFrameAS)
  TInstanciateurFrameASListeServeursADistance(TEntiteAdministrable* AEntite, std::uint16_t APortParDefaut,
                                              std::string ATitreListe, std::string ALibelleCreation);
  // The new frame is given AOwner as its parent, and no pointer to it is kept here.
  TKVSkinFrame* Instancier(QWidget* AOwner) override;

private:
  std::uint16_t FPortParDefaut;
  std::string FTitreListe;
  std::string FLibelleCreation;
};
