// The two bars a skinned list places beside its grid instead of the grid's own scroll
// bars: a vertical bar on the right carrying the list's built-in pictogram buttons and
// its grouping-level buttons, a horizontal bar at the bottom carrying the two captions;
// both hold a scroll bar that moves the grid's first visible scrollable column or row,
// and take extra flat buttons that the list adds.
// Positions and extents of the scroll bars are pixels: the position is the extent of the
// scrollable items before the first visible one (KVDefilementListe.cpp: rows of height 0
// count for nothing; a bar whose content fits is disabled; no change while a cell is
// edited in place).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class TKovalinListe;
class TKVCustomSkinListe;

// The built-in buttons of the vertical bar, in the order of the list's AvecBouton…
// properties.
KV_ENUM(TypeBoutonInterne, std::uint8_t, bRecherche, bCle, bCrayon, bPlus, bPoubelle, bDeploiement, bStat,
        bCumulEnListe, bExport, bImport, bFlecheHaut, bFlecheBas)
inline constexpr std::int32_t NOMBRE_BOUTONS_INTERNES = 12;

KV_RESOURCESTRING(KVSkinListe_RS_HintRechercher, "Rechercher dans les lignes affichées")
KV_RESOURCESTRING(KVSkinListe_RS_HintBoutonClef, "Personnaliser les colonnes de la liste")
KV_RESOURCESTRING(KVSkinListe_RS_HintBoutonDeploiement, "Tout réduire / Tout déployer")
KV_RESOURCESTRING(KVSkinListe_RS_HintBoutonFamillesUp, "Ordonner par rubrique de famille")
KV_RESOURCESTRING(KVSkinListe_RS_HintBoutonFamillesDown, "Présenter en liste simple")
KV_RESOURCESTRING(KVSkinListe_RS_HintCopierListe, "Copier la liste (format CSV)")
KV_RESOURCESTRING(KVSkinListe_RS_HintCollerListe, "Importer la liste (format CSV)")
KV_RESOURCESTRING(KVSkinListe_RS_HintFlecheHaut, "Intervertir cet élément avec le précédent")
KV_RESOURCESTRING(KVSkinListe_RS_HintFlecheBas, "Intervertir cet élément avec le suivant")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau0, "Réduire / Déployer le 1er niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau1, "Réduire / Déployer le 2ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau2, "Réduire / Déployer le 3ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau3, "Réduire / Déployer le 4ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau4, "Réduire / Déployer le 5ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau5, "Réduire / Déployer le 6ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau6, "Réduire / Déployer le 7ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau7, "Réduire / Déployer le 8ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau8, "Réduire / Déployer le 9ème niveau")
KV_RESOURCESTRING(KVSkinListe_RS_HintCumulNiveau9, "Réduire / Déployer le 10ème niveau")

// The hint of grouping level ALevel (1..10); empty outside.
std::string HintNiveauCumul(std::int32_t ALevel);

// A flat button of the list's bars: no face, the neutral background, no automatic size;
// after a click the grid takes the focus when asked and when it can.
class TKVSkinListeBoutonImage : public TKVFlatBoutonImage
{
  KV_CLASSE(TKVSkinListeBoutonImage, TKVFlatBoutonImage)
  TKVSkinListeBoutonImage(TKVCustomSkinListe* AListe, bool ADonnerFocus, QWidget* AParent = nullptr);
  void Click() override;
  bool DonneFocus() const { return FDonnerFocus; }

private:
  TKVCustomSkinListe* FListe;
  bool FDonnerFocus;
};

// The common base: the scroll bar, the extra buttons, the scroll arithmetic.
class TKVAscenseurListe : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVAscenseurListe, TKVCustomSkinPanel)
  TKVAscenseurListe(QWidget* AOwner, TKVCustomSkinListe* AListe, Qt::Orientation AKind);
  ~TKVAscenseurListe() override;

  TKVCustomSkinListe* Liste() const { return FListe; }
  TKVScrollBar* Ascenseur() const { return FAscenseur; }
  // The extra buttons the list adds; the bar owns them (and is their parent).
  const std::vector<std::unique_ptr<TKVFlatBoutonImage>>& BoutonsSupplementaires() const { return FBoutonsSupplementaires; }
  // At APosition in the list (appended when negative or beyond its end).
  TKVFlatBoutonImage* AjouterBoutonSupplementaire(std::unique_ptr<TKVFlatBoutonImage> ABouton,
                                                  std::int32_t APosition = -1);

  // Lays the bar's children out.
  virtual void Disposer() = 0;
  // The scroll bar's scroll event: the bar moves the grid and may change the position.
  virtual void Defiler(TScrollCode ACode, std::int32_t& APosition) = 0;
  // Size of column or row i; 0 outside 0 .. count - 1.
  virtual std::int32_t GetTailleElement(std::int32_t I) = 0;
  // Extent of the scrollable columns or rows, lines between them.
  virtual std::int32_t GetEtendueTotale() = 0;
  // Makes i the first visible scrollable column or row (nothing outside them).
  virtual void SetPremierVisible(std::int32_t I) = 0;
  // The scroll range from the grid; the base only clamps the grid's top-left cell.
  virtual void MettreAJourBornes();
  // The scroll position from the grid.
  virtual void SynchroniserPosition() {}
  // The bar shows when one of its parts does; the list lays out again when it changes.
  virtual void MettreAJourVisibilite() = 0;
  // The extent of the grid's scrollable part on screen.
  virtual std::int32_t GetEtendueVisible() = 0;

  // The scroll bar enabled exactly when AMax > APage, given that range when it is; a
  // disabled bar keeps its former range.
  void DefinirBornes(std::int32_t AMax, std::int32_t APage);
  // The range in the class library's terms: positions go from 0 to Max - PageSize + 1.
  std::int32_t BarreMax() const { return FMax; }
  std::int32_t BarrePage() const { return FPage; }

  // The scroll bar's hooks.
  void AutoriserChangement(QObject* ASender, bool& AAccept);
  void DebutDefilement(QObject* ASender);
  void FinDefilement(QObject* ASender);

protected:
  // The scroll over one axis: F fixed items, first visible AFirst, N items, AClient pixels
  // of the grid, ALigne the line width.
  void CalculerDefilement(TScrollCode ACode, std::int32_t& APosition, std::int32_t F, std::int32_t AFirst,
                          std::int32_t N, std::int32_t AClient, std::int32_t ALigne);
  TKovalinListe& Grille() const { return *FGrille; }
  void DoPostResize() override;
  void PremiereCreationFenetre() override;
  void paintEvent(QPaintEvent* AEvenement) override;
  // A child's own visibility (its Visible property), whether the bar is shown or not.
  static bool EstVisible(const QWidget* AWidget);

  TKVCustomSkinListe* FListe;
  TKovalinListe* FGrille;
  TKVScrollBar* FAscenseur;  // a child: Qt frees it
  std::vector<std::unique_ptr<TKVFlatBoutonImage>> FBoutonsSupplementaires;

private:
  std::int32_t FMax = 1, FPage = 1;
};

// The bottom bar: columns, the captions "Extraction" and "Selection".
class TKVAscenseurHListe : public TKVAscenseurListe
{
  KV_CLASSE(TKVAscenseurHListe, TKVAscenseurListe)
  TKVAscenseurHListe(QWidget* AOwner, TKVCustomSkinListe* AListe);
  ~TKVAscenseurHListe() override;

  TKVLabel* LibelleExtraction() const { return FLibelleExtraction; }
  TKVLabel* LibelleSelection() const { return FLibelleSelection; }
  // The smallest left of the scroll bar (the list's layout puts it after the fixed columns).
  std::int32_t GaucheMinAscenseur() const { return FGaucheMinAscenseur; }
  void SetGaucheMinAscenseur(std::int32_t AValeur) { FGaucheMinAscenseur = AValeur; }
  // The scroll bar ends one pixel before the bar's right edge.
  bool RetraitDroit() const { return FRetraitDroit; }
  void SetRetraitDroit(bool AValeur) { FRetraitDroit = AValeur; }

  void Disposer() override;
  void Defiler(TScrollCode ACode, std::int32_t& APosition) override;
  std::int32_t GetTailleElement(std::int32_t I) override;
  std::int32_t GetEtendueTotale() override;
  void SetPremierVisible(std::int32_t I) override;
  void SynchroniserPosition() override;
  void MettreAJourVisibilite() override;
  std::int32_t GetEtendueVisible() override;

protected:
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  TKVLabel* FLibelleExtraction;  // children: Qt frees them
  TKVLabel* FLibelleSelection;
  std::int32_t FGaucheMinAscenseur = 0;
  bool FRetraitDroit = false;
};

// The right bar: rows, the built-in buttons and the grouping-level buttons.
class TKVAscenseurVListe : public TKVAscenseurListe
{
  KV_CLASSE(TKVAscenseurVListe, TKVAscenseurListe)
  TKVAscenseurVListe(QWidget* AOwner, TKVCustomSkinListe* AListe);
  ~TKVAscenseurVListe() override;

  // A button's state while the search panel has the buttons disabled.
  struct TBackupBouton
  {
    QPointer<TKVFlatBoutonImage> Flat;  // a level button may go with a rebuild
    bool Enabled = false;
    bool Down = false;
  };

  // The built-in button, created hidden on first use.
  TKVFlatBoutonImage* GetBouton(TypeBoutonInterne ABouton);
  bool BoutonExiste(TypeBoutonInterne ABouton) const;
  // The level buttons again after the list's NombreNiveaux changed.
  void CreerBoutonsNiveaux();
  // The button of slot n (level NombreNiveaux - n); nullptr when none.
  TKVFlatBoutonImage* BoutonNiveau(std::int32_t ASlot) const;
  void AfficherBoutonSansCumul(bool AVisible);
  // nullptr until first shown.
  TKVFlatBoutonImage* BoutonSansCumul() const { return FBoutonSansCumul; }
  // While the search panel is open; the pencil, bin, export and import keep their state.
  void DesactiverBoutons();
  void RestaurerBoutons();
  bool BoutonsDesactives() const { return FBackupBoutons != nullptr; }

  void Disposer() override;
  void Defiler(TScrollCode ACode, std::int32_t& APosition) override;
  std::int32_t GetTailleElement(std::int32_t I) override;
  std::int32_t GetEtendueTotale() override;
  void SetPremierVisible(std::int32_t I) override;
  void SynchroniserPosition() override;
  void MettreAJourVisibilite() override;
  std::int32_t GetEtendueVisible() override;

private:
  void ClicBouton(TypeBoutonInterne ABouton);
  void ClicBoutonNiveau(TKVFlatBoutonImage* ABouton);
  TKVSkinListeBoutonImage* CreerBoutonNiveau(const std::string& ANom, const TypeInfoChar& AGlyphe, std::int32_t ATag,
                                             const std::string& AHint);
  void Placer(QWidget* AEnfant, std::int32_t ACote, QWidget*& APrecedent);

  std::array<TKVSkinListeBoutonImage*, NOMBRE_BOUTONS_INTERNES> FBoutons{};  // children: Qt frees them
  std::int32_t FProchainHaut = 1;
  // Children; a rebuild frees the old ones later (one of them may be the button clicked).
  std::array<TKVSkinListeBoutonImage*, 9> FBoutonsNiveaux{};
  TKVSkinListeBoutonImage* FBoutonSansCumul = nullptr;
  std::unique_ptr<std::vector<TBackupBouton>> FBackupBoutons;
};
