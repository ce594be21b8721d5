// The column chooser ("Personnalisation des listes"): the list's columns on a transfer
// list, shown ones on the right in display order, hidden ones on the left by title; a
// combo above chooses how many leading columns group the rows. The dialog keeps the
// columns' rules while the user moves them (always visible, fixed, fixed at the right,
// which may group), and hands the list its order, visibility and grouping count back.
// The form lives as long as an interface reference to it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/TypesTransfertKovalin.h"
#include "framework/core/ResourceStrings.h"

class TKVButton;
class TKVComboBox;
class TKVFlatBoutonImage;
class TKVGroupBox;
class TKVHTMLViewer;
class TKVLabel;
class TKVSkinTransfert;
class ITransfertOrigineDestination;

KV_RESOURCESTRING(FicheCPChoixColonne_RS_Titre, "Personnalisation des listes")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_DefinitionCumuls, "Définition des cumuls")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_NombreCumuls, "Nombre de rubriques à cumuler :")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_Valider, "Valider")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_Annuler, "Annuler")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_LargeursParDefaut, "Largeur par défaut des colonnes")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_ExplicationCumuls,
                  ": seules les colonnes marquées de ce symbole sont cumulables, leur ordre détermine leur niveau de cumul.")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_ColonnesAffichees, "Colonnes affichées")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_ColonnesCachees, "Colonnes cachées")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_Toutes, "Toutes")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_Aucune, "Aucune")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_CumulImpossible, "Seules les colonnes marquées de (Σ) peuvent être cumulables")
KV_RESOURCESTRING(FicheCPChoixColonne_RS_ModificationImpossible, "Modification impossible")

inline constexpr const char* cAideFichePersoListeSaufOrdre = "MFichePersoListeSaufOrdre";
inline constexpr const char* cAideFichePersonnaliserLaListe = "MFichePersonnaliserLaListe";

class TFicheCPChoixColonne : public TKVSkinForm, public virtual IFicheCPChoixColonne
{
  KV_CLASSE(TFicheCPChoixColonne, TKVSkinForm)
  KV_INTERFACES(IFicheCPChoixColonne)

public:
  explicit TFicheCPChoixColonne(QObject* AProprietaire = nullptr);
  ~TFicheCPChoixColonne() override;

  // ==== IInterface: the form is freed with its last reference ====
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  // ==== IFicheCPChoixColonne ====
  void Initialiser(const std::vector<TypeDescriptifColonne>& ADescriptifs, std::int32_t ANbNiveauxProposes,
                   const std::string& ACaption, bool AAvecNiveauZero, std::int32_t ANbCumuls,
                   std::int32_t ANbCumulsMax, bool AAvecImages) override;
  void SetActionLargeursParDefaut(std::function<void(TObject* ASender)> AEvenement) override;
  void SetDecorateur(const TRef<IDecorateurChoixColonne>& ADecorateur) override;
  void LibererDecorateur() override;
  void Vider() override;
  void SetCumulsParDrapeau(bool AValeur) override { FCumulsParDrapeau = AValeur; }
  void LibererUtilitaires() override {}
  void SetAvecSurcolonnes(bool AValeur) override { FAvecSurcolonnes = AValeur; }
  void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>& ASurcolonnes,
                      bool AAvecSurcolonnes) override;
  std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>& AResultat) override;
  void GetColonnesAffichees(std::vector<std::string>& ANoms) override;
  std::vector<TypeDescriptifColonne> GetDescriptifsResultat() override;
  std::int32_t GetNbCumuls() override { return FNbCumuls; }
  std::int32_t GetNbCumulsMax() override { return FNbCumulsMax; }
  bool GetOrdreFixe() override { return FOrdreFixe; }
  std::string GetNomColonne(std::uint8_t AZone, std::int32_t ALigne) override;
  std::vector<std::string> GetColonnesCumulees() override { return FColonnesCumulees; }
  const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() override { return FDescriptifs; }
  std::int32_t ShowModal() override;
  bool GetCumulsParDrapeau() override { return FCumulsParDrapeau; }

  // ==== The rules (the transfer list's handlers call them) ====
  // A move of the selected shown rows from AAncienne to ANouvelle (only the difference counts).
  bool DeplacementAutorise(std::int32_t AAncienne, std::int32_t ANouvelle);
  // Whether column ANom may leave (or enter) the shown list for that request.
  bool PassageAutorise(const std::string& ANom, TypeRequete ARequete);
  // Whether ANombre grouping levels fit the shown columns.
  bool NbCumulsPossible(std::int32_t ANombre);
  // The combo's change: applied, or refused with the message and the combo put back.
  void ChangerNbCumuls(std::int32_t ANombre);

  // ==== Children ====
  TKVSkinPanel* PanelPiedDePage() const { return FPanelPiedDePage; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TKVButton* BtnFermer() const { return FBtnFermer; }
  TKVButton* BtnLargeursParDefaut() const { return FBtnLargeursParDefaut; }
  TKVFlatBoutonImage* BtnFicheAide() const { return FBtnFicheAide; }
  TKVGroupBox* GBDefinitionCumul() const { return FGBDefinitionCumul; }
  TKVGridPanel* PanelDefinitionCumuls() const { return FPanelDefinitionCumuls; }
  TKVHTMLViewer* HTMLViewerDefinitionCumuls() const { return FHTMLViewerDefinitionCumuls; }
  TKVLabel* LabelNombreCumuls() const { return FLabelNombreCumuls; }
  TKVComboBox* CBNombresCumuls() const { return FCBNombresCumuls; }
  TKVSkinTransfert* EdtSelectionColonnes() const;
  const std::vector<std::string>& OrdreColonnes() const { return FOrdreColonnes; }
  // Run after every change of order or visibility (a following decorator replaces it).
  void SetSurChangement(std::function<void()> AEvenement) { FSurChangement = std::move(AEvenement); }

protected:
  void AvantAffichage() override;
  void DoPostResize() override;
  std::uint32_t Element(const std::string& ANom) const;
  std::string NomElement(std::uint32_t AElement) const;
  ITransfertOrigineDestination& Transfert() const { return *FTransfert; }
  // A column added after filling (the dynamic variant's): its item number.
  std::uint32_t AjouterColonneDynamique(const TypeDescriptifColonne& ADescriptif);

private:
  // The explanation wraps to the group box's width; the grid and the box follow its height.
  void AjusterDefinitionCumuls();
  void ChargerDescriptifs(const std::vector<TypeDescriptifColonne>& ADescriptifs);
  void ConstruireAffichage();
  void CalculerColonnesCumulees();
  void NotifierChangement();
  void AfficherNbCumulsCombo();
  // The combo entry of a count; -1 when it has none.
  std::int32_t EntreeCombo(std::int32_t ANombre) const;
  void Reordonner(std::uint32_t AElementA, std::uint32_t AElementB);
  std::string TexteLigne(bool ADestination, std::int32_t ALigne);
  bool AutoriserFleche(std::int32_t ADelta);

  const TypeDescriptifColonne* Descriptif(const std::string& ANom) const;
  bool EstAffichee(const std::string& ANom) const;
  bool EstCumulee(const std::string& ANom) const;
  bool EstCumulable(const std::string& ANom) const;
  // Names of the shown list's rows, and of its selected rows (rows from 1).
  std::vector<std::string> NomsAffiches() const;
  std::vector<std::int32_t> LignesSelectionnees() const;

  // Item numbers of the transfer list: place in FNoms plus one.
  std::vector<std::string> FNoms;
  std::vector<std::string> FOrdreColonnes;
  std::vector<std::string> FColonnesCumulees;
  std::map<std::string, TypeDescriptifColonne> FDescriptifs;
  std::int32_t FNbCumuls = 0;
  std::int32_t FNbCumulsMax = 0;
  bool FOrdreFixe = false;
  bool FAvecImages = false;
  bool FAvecNiveauZero = true;
  bool FCumulsParDrapeau = false;
  bool FAvecSurcolonnes = false;
  std::map<std::int32_t, TypeDescriptifColonne> FSurcolonnes;
  std::function<void()> FSurChangement;
  TRef<IDecorateurChoixColonne> FDecorateur;
  ITransfertOrigineDestination* FTransfert = nullptr;  // the child EdtSelectionColonnes
  std::int32_t FReferences = 0;

  // Child widgets: Qt frees them.
  TKVSkinPanel* FPanelPiedDePage = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
  TKVButton* FBtnFermer = nullptr;
  TKVButton* FBtnLargeursParDefaut = nullptr;
  TKVFlatBoutonImage* FBtnFicheAide = nullptr;
  TKVGroupBox* FGBDefinitionCumul = nullptr;
  TKVGridPanel* FPanelDefinitionCumuls = nullptr;
  TKVHTMLViewer* FHTMLViewerDefinitionCumuls = nullptr;
  TKVLabel* FLabelNombreCumuls = nullptr;
  TKVComboBox* FCBNombresCumuls = nullptr;
};

class IUtilitaireAffichageColonneDynamique;

// The chooser with, above it, a level combo per dynamic column source: raising a level
// adds that level's columns, lowering it takes the others away; "Annuler" puts every
// source's state back.
class TFicheCPChoixColonneDynamique : public TFicheCPChoixColonne
{
  KV_CLASSE(TFicheCPChoixColonneDynamique, TFicheCPChoixColonne)

public:
  TFicheCPChoixColonneDynamique(QObject* AProprietaire,
                                const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>& AUtilitaires);
  ~TFicheCPChoixColonneDynamique() override;

  void LibererUtilitaires() override;
  // The combo of utility AIndex (nullptr without a caption).
  TKVComboBox* ComboUtilitaire(std::size_t AIndex) const;
  TKVSkinPanel* PanelNiveaux() const { return FPanelNiveaux; }
  void ChangerNiveau(std::size_t AIndex, std::int32_t ANiveau);

private:
  std::vector<TRef<IUtilitaireAffichageColonneDynamique>> FUtilitaires;
  std::vector<std::int32_t> FNiveaux;  // each utility's current level
  std::vector<TKVComboBox*> FCombos;
  TKVSkinPanel* FPanelNiveaux = nullptr;
};

class TInstanciateurFicheCPColonne : public TObjetInterfacable, public virtual IInstanciateurFicheChoixColonne
{
  KV_CLASSE(TInstanciateurFicheCPColonne, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFicheChoixColonne)

public:
  TInstanciateurFicheCPColonne() : TObjetInterfacable(true) {}
  TRef<IFicheCPChoixColonne> CreerFiche(QWidget* AProprietaire) override;
  TRef<IFicheCPChoixColonne> CreerFicheDynamique(
      QWidget* AProprietaire, const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>& AUtilitaires) override;
};
