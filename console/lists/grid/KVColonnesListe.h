// The columns of a list grid: the descriptors it owns in creation order (numbers from 1),
// the user's order and the displayed ones, the creation line's editing order, title
// groups, the column utility and factory set by the container, and the arrangement
// written to the owner's store. The grid owns one and keeps the names its callers use
// as one-line calls; the object makes the grid rebuild its columns (counts and widths)
// after a change and tells the container through the grid.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/TypesListeKovalin.h"

class TAbstractInfoColonne;
class TKovalinListe;

// Where a list keeps the arrangement of its columns (the owner's store): the list reads
// it when it loads its columns and writes it back fact by fact. A read answers false
// when the store holds nothing for it (the current value stays); a store that keeps
// nothing need not answer reads.
class IPersistanceColonnes
{
public:
  virtual ~IPersistanceColonnes() = default;
  // The width of "0" in the list font, given first on a load and a save.
  virtual void DefinirLargeurCaractere(std::int32_t ALargeur) = 0;
  virtual bool ConnaitColonne(const std::string&) { return false; }
  // Pixels, and the printed width in tenths of a millimetre.
  virtual bool LireLargeur(const std::string&, std::int32_t&, std::int32_t&) { return false; }
  virtual bool LireAutorisee(const std::string&, bool&) { return false; }
  virtual bool LireEditable(const std::string&, bool&) { return false; }
  // The display position, from 1.
  virtual bool LireRang(const std::string&, std::int32_t&) { return false; }
  virtual bool LireVisible(const std::string&, bool&) { return false; }
  // The column is sort key APosition (1 or 2); ASens (1 or -1) is meant when AAvecSens.
  virtual bool LireTri(const std::string&, std::int32_t& APosition, bool& AAvecSens, std::int8_t& ASens)
  {
    (void)APosition, (void)AAvecSens, (void)ASens;
    return false;
  }
  virtual bool LireNombreColonnesFigees(std::int32_t&) { return false; }
  virtual bool LireNiveaux(std::int32_t&, std::int32_t&) { return false; }
  virtual void DefinirRang(const std::string& ANom, std::int32_t ARang) = 0;
  virtual void DefinirLargeur(const std::string& ANom, std::int32_t ALargeur, std::int32_t ALargeurMM) = 0;
  virtual void DefinirVisible(const std::string& ANom, bool AVisible) = 0;
  virtual void DefinirAutorisee(const std::string& ANom, bool AAutorisee) = 0;
  virtual void DefinirEditable(const std::string& ANom, bool AEditable) = 0;
  // The container's count of leading columns the user may not move.
  virtual void DefinirNombreColonnesFigees(std::int32_t ANombre) = 0;
  virtual void DefinirNiveaux(std::int32_t ANombreNiveaux, std::int32_t ANiveauCourant) = 0;
  virtual void DefinirTri(const std::string& ANom, bool ATriee, std::int32_t APosition, bool AAvecSens, std::int32_t ASens) = 0;
};

// What a layout load or save covers, one bit each in this order (0x01 .. 0x80).
KV_ENUM(TPartieColonnes, std::uint8_t, pcRangs, pcLargeurs, pcVisibilite, pcAutorisee, pcEditable, pcTri, pcColonnesFigees,
        pcNiveaux)
using TPartiesColonnes = TEnsemble<TPartieColonnes>;

// The grid's column utility, set by the container.
class IUtilitaireAffichageColonneStr
{
public:
  virtual ~IUtilitaireAffichageColonneStr() = default;
  virtual bool EstEditable(const std::string& ANom) = 0;
  virtual std::int32_t GetLargeurMM(const std::string& ANom) = 0;
  // nullptr when there is none; borrowed.
  virtual IPersistanceColonnes* GetPersistance() = 0;
  virtual std::vector<std::string> GetNomsColonnes() = 0;
  virtual void Detacher() = 0;
  // What a column made from the utility takes by its name; a utility that does not
  // describe columns answers empty values.
  virtual std::string GetTitreLong(const std::string&) { return {}; }
  virtual std::string GetTitreCourt(const std::string&) { return {}; }
  // Borrowed; nullptr for none.
  virtual TGraphic* GetImageTitre(const std::string&) { return nullptr; }
  virtual std::int32_t GetLargeur(const std::string&) { return 0; }
  // A sample text whose width is the column's initial width.
  virtual std::string GetChaineLargeurInitiale(const std::string&) { return {}; }
  virtual std::string GetHintTitre(const std::string&) { return {}; }
  virtual bool GetToujoursVisible(const std::string&) { return false; }
};

// A[] keeps its order; names known only to S go right after the last name that
// precedes them in S.
std::vector<std::string> FusionnerOrdreColonnes(const std::vector<std::string>& ANomsListe,
                                                const std::vector<std::string>& ANomsSauves);

class TColonnesListe
{
public:
  explicit TColonnesListe(TKovalinListe& AGrille);
  ~TColonnesListe();
  TColonnesListe(const TColonnesListe&) = delete;
  TColonnesListe& operator=(const TColonnesListe&) = delete;

  // Columns are numbered from 1 in creation order; display and user positions count
  // from 1 (-1: not there), display indexes from 0.
  std::int32_t AjouterColonne(std::unique_ptr<TAbstractInfoColonne> AColonne);
  std::int32_t NombreColonnes() const { return static_cast<std::int32_t>(FCreation.size()); }
  TAbstractInfoColonne* ColonneParNumero(std::int32_t ANumero) const;
  TAbstractInfoColonne* ColonneRang(std::int32_t AIndex) const;
  TAbstractInfoColonne* ColonneRangParNom(const std::string& ANom) const;
  TAbstractInfoColonne* ColonneAffichee(std::int32_t AIndex) const;
  TAbstractInfoColonne* ColonneAfficheeParNom(const std::string& ANom) const;
  std::int32_t NumeroColonne(const std::string& ANom) const;
  std::int32_t PositionAffichage(std::int32_t ANumero) const;
  std::int32_t PositionRang(std::int32_t ANumero) const;
  bool EstAffichee(std::int32_t ANumero) const { return PositionAffichage(ANumero) >= 0; }
  const std::vector<TAbstractInfoColonne*>& Ordre() const { return FOrdre; }
  const std::vector<TAbstractInfoColonne*>& Affichees() const { return FAffichage; }
  void AfficherColonne(std::int32_t ANumero, bool AVisible);
  void AfficherColonne(const std::string& ANom, bool AVisible);
  void DeplacerColonne(std::int32_t ANumero, std::int32_t ARang);
  void DeplacerColonneNom(const std::string& ANom, std::int32_t ARang);
  // Displayed column AFrom moved to ATo by the mouse: the user order follows.
  void DeplacerAffichee(std::int32_t AFrom, std::int32_t ATo);
  std::int32_t LargeurColonne(std::int32_t ANumero) const;
  void SetLargeurColonne(std::int32_t ANumero, std::int32_t ALargeur);
  // The displayed columns put back in the user order, those allowed only.
  void ReordonnerColonnesAffichees();
  void SetOrdreColonnes(const std::vector<std::int32_t>& ANumeros, const std::vector<bool>& AAffichees);
  void Vider();
  std::vector<std::string> NomsColonnesOrdre() const;
  std::vector<std::string> NomsColonnesAffichees() const;
  // Pairs name → visible, in the wanted user order.
  void AppliquerColonnes(const std::vector<std::pair<std::string, bool>>& AListe);

  // The creation line's editing order: entry APosition (from 1) when the list has it.
  void DefinirColonneCreation(std::int32_t ANumero, std::int32_t APosition);
  void SetColonnesCreation(std::vector<std::int32_t> ANumeros) { FColonnesCreation = std::move(ANumeros); }
  const std::vector<std::int32_t>& ColonnesCreation() const { return FColonnesCreation; }

  // Borrowed; told Detacher (after a last save) when the grid goes.
  void SetUtilitaire(IUtilitaireAffichageColonneStr* AUtilitaire) { FUtilitaire = AUtilitaire; }
  IUtilitaireAffichageColonneStr* Utilitaire() const { return FUtilitaire; }
  void DetacherUtilitaire();
  using TFabriqueColonne = std::function<std::unique_ptr<TAbstractInfoColonne>(const std::string& ANom)>;
  void SetFabrique(TFabriqueColonne AFabrique) { FFabrique = std::move(AFabrique); }
  void SauverColonnes();
  void EcrireColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties);

  // Title groups: key "%d##%s" (title row, column name) → group number.
  static std::string CleGroupeTitre(std::int32_t ALigne, const std::string& ANom);
  void DefinirGroupeTitre(const std::string& ANom, std::uint32_t AGroupe, std::int32_t ALigne);
  std::uint32_t GetGroupeTitre(const std::string& ANom, std::int32_t ALigne) const;
  bool AvecGroupesTitres() const { return FAvecGroupesTitres && !FGroupesTitres.empty(); }
  void SetAvecGroupesTitres(bool AValeur) { FAvecGroupesTitres = AValeur; }
  void DefinirLibelleGroupe(std::uint32_t AGroupe, const std::string& ALibelle) { FLibellesGroupes[AGroupe] = ALibelle; }
  bool LibelleGroupe(std::uint32_t AGroupe, std::string& ALibelle) const;

private:
  std::int32_t IndexParNumero(const std::vector<TAbstractInfoColonne*>& ATable, std::int32_t ANumero) const;

  TKovalinListe& FGrille;
  std::vector<std::unique_ptr<TAbstractInfoColonne>> FCreation;
  std::vector<TAbstractInfoColonne*> FOrdre;
  std::vector<TAbstractInfoColonne*> FAffichage;
  std::vector<std::int32_t> FColonnesCreation;
  IUtilitaireAffichageColonneStr* FUtilitaire = nullptr;
  TFabriqueColonne FFabrique;
  std::map<std::string, std::uint32_t> FGroupesTitres;
  std::map<std::uint32_t, std::string> FLibellesGroupes;
  bool FAvecGroupesTitres = false;
};
