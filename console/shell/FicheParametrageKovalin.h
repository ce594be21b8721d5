// The options editor: one or more option sets in a list, one row per option grouped
// under one row per set (tree, or flat with the option rows under a hidden top row; the
// grid's selection is of display lines, mapped to rows through its table). Values are
// changed, reset to their defaults, and each set's saved copy written or deleted; in the
// selection mode (a server's options, modal) saving and deleting only record the set names
// for the caller. The free editor is not modal: each edit is validated, and it frees
// itself and the sets on close.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/framework/VueOptionsWrapper.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(FicheParametrageKovalin_RS_Caption, "Configuration")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_ValeurParDefaut, "Valeur par défaut")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Ok, "Ok")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Exemple, "Exemple")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_ValeursParDefaut, "Réinitialiser les valeurs par defaut [DEPLOYES]")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Sauvegarder, "Sauvegarder")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_SupprimerSauvegarde, "Supprimer sauvegarde")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_HintSauvegarder, "Sauvegarder les options")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_JeuxDeTests, "Jeux de tests")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Identifiant, "Identifiant")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Description, "Description")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Type, "Type")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Valeur, "Valeur")
KV_RESOURCESTRING(FicheParametrageKovalin_RS_Defaut, "Défaut")

class TKVButton;
class TKVCustomSkinListe;
class TOptionsWrapper;
class TOptionsWrapperTest;
class QMenu;

inline constexpr std::size_t NOMBRE_COLONNES_OPTIONS = 6;

// One row of the table: the tree's fields; the texts are kept beside (TTableAffOptions::Textes).
struct TypeOption
{
  std::int32_t FChampTri = 0;
  bool FVisible = false;        // computed: the row is shown
  bool FAffichable = false;     // set rows: only in tree mode; option rows always
  bool FRootCumul = false;      // the hidden top row
  bool FEstGroupe = false;      // a set's row
  std::uint32_t FPereBackup = 0;
  std::uint32_t FNumeroPere = 0;
  bool FEstDeploye = false;
  std::int32_t FIdxWrapper = 0;  // the option's number in its set, from 0
  std::int32_t FWrapper = -1;    // the set's position in the form's list
  bool FDefault = false;
};

class TTableAffOptions : public TXiTableAffListe<TypeOption>
{
public:
  // The six columns (inside the table: another list of the console has its own).
  enum TypeColonneListe : std::uint8_t { colId, colProp, colDesc, colType, colVal, colDefault };
  TTableAffOptions();
  using TTextes = std::array<std::string, NOMBRE_COLONNES_OPTIONS>;

  std::int32_t ComparerContenusPourTri(const TypeOption& A, const TypeOption& B) override;
  bool CalculerVisibilite(std::uint32_t ANumero) override;
  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;

  std::map<std::uint32_t, TTextes>& Textes() { return FTextes; }
  const TTextes* TextesDe(std::uint32_t ANumero) const;
  TypeColonneListe ColonneTri() const { return FColonneTri; }
  void SetTri(TypeColonneListe AColonne, std::int32_t ASens);
  bool ModeArbre() const { return FModeArbre; }
  void SetModeArbreOptions(bool AValeur) { FModeArbre = AValeur; }
  std::uint32_t NumeroRacine() const { return FRacine; }
  void SetNumeroRacine(std::uint32_t ANumero) { FRacine = ANumero; }
  void Rafraichir();

private:
  std::map<std::uint32_t, TTextes> FTextes;
  TypeColonneListe FColonneTri = colProp;
  std::int32_t FSens = 1;
  bool FModeArbre = true;
  std::uint32_t FRacine = 0;
};

class TKVFicheParametrageKovalin : public TKVSkinForm, public virtual IOptionSaisiesDiverses
{
  KV_CLASSE(TKVFicheParametrageKovalin, TKVSkinForm)
  KV_INTERFACES(IOptionSaisiesDiverses)
  using TypeColonneListe = TTableAffOptions::TypeColonneListe;
  TKVFicheParametrageKovalin(QObject* AOwner, const std::string& ACaption, bool AModeSelection, bool AAvecExemple);
  ~TKVFicheParametrageKovalin() override;

  // The non-modal use: each change takes effect at once; the form frees itself and the
  // sets on close.
  static TKVFicheParametrageKovalin* OuvrirEditeurOptions(const std::vector<TOptionsWrapper*>& AWrappers,
                                                          const std::string& ACaption, bool AAvecExemple);
  // Modal selection of the sets to save and to delete (a server's options).
  static bool ChoisirOptionsServeur(const std::vector<TOptionsWrapper*>& AWrappers, const std::string& ACaption,
                                    std::vector<std::string>& ANomsASauvegarder,
                                    std::vector<std::string>& ANomsASupprimer);
  // Modal, on the sample set read from its file first; the modal result.
  static TModalResult EditerOptionsTest(TOptionsWrapperTest* AWrapper, const std::string& ACaption);

  void AjouterWrapper(TOptionsWrapper* AWrapper);

  // IOptionSaisiesDiverses
  bool Saisir(TProprietes::TypeValeurProp& AValeur, const std::string& ACaption, QWidget* AParent,
              const std::vector<std::string>& ANomsValeurs, std::int64_t APremierOrdinal) override;

  // The user's actions.
  void OnBoutonNiveauClick();
  void EditerCellule(std::uint32_t ANumero, TypeColonneListe AColonne);
  void CmdValeurParDefautClick();
  void BtnValeursParDefautClick();
  void BtnSaveClick();
  void BtnDeleteClick();
  void BtnDemoClick();
  void SurTrierColonnes(TypeColonneListe AColonne, std::int32_t ASens);
  bool SurRequeteSelection(std::uint32_t ANumero) const;
  std::string SurAccederHint(std::uint32_t ANumero) const;
  std::string LegendeSelection() const;
  std::string LegendeExtraction(std::uint32_t ANumeroCourant) const;

  // Filled on show.
  void Charger();

  TKVCustomSkinListe* ListeParam() const { return FListe; }
  TTableAffOptions& Table() { return FTable; }
  TKVButton* BtnFermer() const { return FBtnFermer; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TKVButton* BtnDemo() const { return FBtnDemo; }
  TKVButton* BtnValeursParDefaut() const { return FBtnValeursParDefaut; }
  TKVButton* BtnSave() const { return FBtnSave; }
  TKVButton* BtnDelete() const { return FBtnDelete; }
  bool Immediat() const { return FImmediat; }
  bool ModeSelection() const { return FModeSelection; }
  const std::set<std::string>& ASauvegarder() const { return FASauvegarder; }
  const std::set<std::string>& ASupprimer() const { return FASupprimer; }
  // The rows of the options, and of the sets, in the table's order of creation.
  std::vector<std::uint32_t> LignesOptions() const;
  std::vector<std::uint32_t> LignesGroupes() const;
  // The nested editor of the "Exemple" button while it is open.
  static TKVFicheParametrageKovalin* EditeurOuvert();

protected:
  void AvantAffichage() override;
  void closeEvent(QCloseEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void Disposer();
  void RelireLigne(std::uint32_t ANumero);
  void ResetLigne(std::uint32_t ANumero);
  void ApresResets();
  void Valider(std::int32_t AWrapper);
  TVueOptionsWrapper Vue(std::int32_t AWrapper);
  void MettreAJourListe();
  // The list's two captions: the selection count, and the current row's set in tree mode.
  void AfficherInfos();
  // The table's rows of the grid's selected lines.
  std::vector<std::uint32_t> NumerosSelectionnes() const;

  std::vector<TOptionsWrapper*> FWrappers;  // not owned, unless immediate
  bool FImmediat = false;
  bool FModeSelection = false;
  bool FCharge = false;
  bool FToutDeploye = true;  // the expand-all state the tree comes back with
  std::set<std::string> FASauvegarder, FASupprimer;
  TTableAffOptions FTable;
  TKVCustomSkinListe* FListe;
  QMenu* FPopUpListe;
  TKVButton* FBtnFermer;
  TKVButton* FBtnAnnuler;
  TKVButton* FBtnDemo;
  TKVButton* FBtnValeursParDefaut;
  TKVButton* FBtnSave;
  TKVButton* FBtnDelete;
};
