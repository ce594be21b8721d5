// The column chooser ("Personnalisation des listes") as the lists see it: the dialog
// that shows a list's columns in two zones, shown (1) and hidden (0), lets the user move
// them and choose the grouping levels, and hands the order back. The shell registers
// the factory in the process-wide slot; with the slot empty, a list has no chooser.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/shell/interfaces/Type_DescriptifColonne.h"
#include "framework/core/Interfaces.h"

class QWidget;
class TObject;

// The optional companion of the chooser: a control placed on it and, when it follows
// the choice, told the shown columns (in shown order) and the grouping count.
class IDecorateurChoixColonne : public virtual IInterface
{
public:
  KV_INTERFACE("{9898C731-FA1F-41B7-B9BF-5D61AE467E77}")
  // Top or bottom aligned: where the chooser stacks it. The chooser parents it.
  virtual QWidget* GetControle() = 0;
  virtual bool GetSuitChoix() = 0;
  virtual void NotifierChoix(const std::vector<std::string>& ANomsAffiches, std::int32_t ANbCumuls) = 0;
};

// A source of columns that come and go with a level the user picks (a combo above the
// chooser's lists): their titles, which columns each level has, and a state kept while
// the chooser is open, put back when it is cancelled.
class IUtilitaireAffichageColonneDynamique : public virtual IInterface
{
public:
  KV_INTERFACE("{97AA0093-F936-4D21-9582-EEC1C5AB692B}")
  virtual std::string GetLibelleCourt(const std::string& ANom) = 0;
  virtual std::string GetLibelleLong(const std::string& ANom) = 0;
  virtual std::string GetHint(const std::string& ANom) = 0;
  virtual bool EstVisible(const std::string& ANom) = 0;
  virtual std::int32_t GetNiveauMax() = 0;
  virtual std::int32_t GetNiveauCourant() = 0;
  // Every column the level shows.
  virtual std::vector<std::string> GetNomsColonnesNiveau(std::int32_t ANiveau) = 0;
  virtual void MemoriserEtat() = 0;
  virtual void RestaurerEtat() = 0;
  // Empty: no combo for this utility.
  virtual std::string GetLibelleCombo() = 0;
};

class IFicheCPChoixColonne : public virtual IInterface
{
public:
  KV_INTERFACE("{E1944340-5C6C-441F-BC61-A5F82ED3A27F}")
  // Fills the dialog. ANbCumulsMax 0 disables grouping; ANbNiveauxProposes outside 1..8
  // offers 8 levels.
  virtual void Initialiser(const std::vector<TypeDescriptifColonne>& ADescriptifs, std::int32_t ANbNiveauxProposes,
                           const std::string& ACaption, bool AAvecNiveauZero, std::int32_t ANbCumuls,
                           std::int32_t ANbCumulsMax, bool AAvecImages) = 0;
  // Shows the "default widths" button, AEvenement its click.
  virtual void SetActionLargeursParDefaut(std::function<void(TObject* ASender)> AEvenement) = 0;
  // A null decorator is ignored.
  virtual void SetDecorateur(const TRef<IDecorateurChoixColonne>& ADecorateur) = 0;
  // Takes the decorator's control off the dialog and releases the decorator.
  virtual void LibererDecorateur() = 0;
  virtual void Vider() = 0;
  virtual void SetCumulsParDrapeau(bool AValeur) = 0;
  virtual void LibererUtilitaires() = 0;
  // Columns sharing a super-column number show as one line.
  virtual void SetAvecSurcolonnes(bool AValeur) = 0;
  virtual void SetSurcolonnes(const std::map<std::int32_t, TypeDescriptifColonne>& ASurcolonnes,
                              bool AAvecSurcolonnes) = 0;
  // (name, shown) in the chosen order; answers the number of shown columns.
  virtual std::int32_t GetResultat(std::vector<std::pair<std::string, bool>>& AResultat) = 0;
  virtual void GetColonnesAffichees(std::vector<std::string>& ANoms) = 0;
  // Each column once (super-columns as their sub-columns), with its place (Rang, from
  // 1), shown and grouping flags.
  virtual std::vector<TypeDescriptifColonne> GetDescriptifsResultat() = 0;
  // The grouping levels chosen.
  virtual std::int32_t GetNbCumuls() = 0;
  // The deepest grouping the list takes (0: no grouping, no sum marks).
  virtual std::int32_t GetNbCumulsMax() = 0;
  // Every column is fixed: the order cannot change.
  virtual bool GetOrdreFixe() = 0;
  // The column on row ALigne (from 1) of the shown list (AZone 1) or of the hidden list.
  virtual std::string GetNomColonne(std::uint8_t AZone, std::int32_t ALigne) = 0;
  // The grouping columns, in level order.
  virtual std::vector<std::string> GetColonnesCumulees() = 0;
  virtual const std::map<std::string, TypeDescriptifColonne>& GetDescriptifs() = 0;
  // 1: confirmed.
  virtual std::int32_t ShowModal() = 0;
  // The grouping columns are the flagged ones wherever they stand: levels follow the
  // order of the grouping list, not the rows.
  virtual bool GetCumulsParDrapeau() = 0;
};

class IInstanciateurFicheChoixColonne : public virtual IInterface
{
public:
  KV_INTERFACE("{B606F973-F13D-4F22-A976-3F7368FEA518}")
  // A new dialog owned by AProprietaire's window; freed with its last reference.
  virtual TRef<IFicheCPChoixColonne> CreerFiche(QWidget* AProprietaire) = 0;
  // The same with a level combo per utility that has a caption.
  virtual TRef<IFicheCPChoixColonne> CreerFicheDynamique(
      QWidget* AProprietaire, const std::vector<TRef<IUtilitaireAffichageColonneDynamique>>& AUtilitaires) = 0;
};

// The process-wide slot of the chooser's factory: empty until the shell fills it.
TRef<IInstanciateurFicheChoixColonne> InstanciateurFicheChoixColonne();
void SetInstanciateurFicheChoixColonne(TRef<IInstanciateurFicheChoixColonne> AInstanciateur);
