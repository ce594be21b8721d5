// The panel's column arrangement: loaded from the owner's store, saved back through the
// grid, and chosen by the user in the column chooser.
#include <algorithm>
#include <array>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/interfaces/I_FicheCPColonne.h"
#include "console/shell/interfaces/Type_DescriptifColonne.h"
#include "framework/core/Chaines.h"
#include "framework/core/ResourceStrings.h"

// Loads, saves and edits the arrangement of the panel's columns. ChargerColonnes reads the store
// column by column inside one update batch, applies the sort keys and then the order with the
// visibility, and sets the frozen columns and levels once the batch is over. ConfigurerColonnes
// describes the columns to the chooser, waits for the user and hands an accepted choice to the
// grid through AppliquerChoixColonnes. Saving is left to the grid.
KV_RESOURCESTRING(KVSkinListe_RS_ConfigurationDesColonnes, "Personnalisation de la liste")

namespace
{
bool NomDansListe(const std::vector<std::string>& ANoms, const std::string& ANom)
{
  return std::find(ANoms.begin(), ANoms.end(), ANom) != ANoms.end();
}

// The two events a load must not fire while it sets the sort keys; put back on exit.
template <class T>
class TEvenementDetacheChargement
{
public:
  // A moved-from event may still hold something, so it is set to null explicitly. The object keeps
  // a reference to the event, which must outlive it.
  explicit TEvenementDetacheChargement(T& AEvenement) : FEvenement(AEvenement), FGarde(std::move(AEvenement)) { FEvenement = nullptr; }
  ~TEvenementDetacheChargement() { FEvenement = std::move(FGarde); }
  TEvenementDetacheChargement(const TEvenementDetacheChargement&) = delete;
  TEvenementDetacheChargement& operator=(const TEvenementDetacheChargement&) = delete;

private:
  T& FEvenement;
  T FGarde;
};
}  // namespace

// Works in two steps: a pass over the columns applies widths and rights at once but only collects
// places and visibility in rangs, because the order can be set only when all places are known. The
// sort keys come in between, as they can still make a column visible.
bool TKVCustomSkinListe::ChargerColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties)
{
  // A column's number, display position and visibility while the load sorts them.
  struct TypeRangVisibilite
  {
    std::int32_t FNumero = 0;
    std::int32_t FRang = 0;
    bool FVisibilite = false;
  };
  TKovalinListe& g = Grille();
  APersistance.DefinirLargeurCaractere(g.ExtentZero().cx);
  bool resultat = false;
  const bool ouvert = BeginUpdate();
  try
  {
    std::vector<TypeRangVisibilite> rangs;
    const bool largeurs = AParties.Contient(pcLargeurs) && g.Options().Contient(goColSizing);
    for (std::int32_t i = 0; i < g.NombreColonnes(); ++i)
    {
      TAbstractInfoColonne* c = g.ColonneRang(i);
      if (!c) break;
      std::int32_t largeur = 0, largeurMM = 0;
      if (largeurs && APersistance.LireLargeur(c->Nom, largeur, largeurMM))
      {
        c->Largeur = largeur;
        c->LargeurMM = largeurMM;
        c->SetLargeurLuePersistance();
      }
      bool b = false;
      if (AParties.Contient(pcAutorisee) && APersistance.LireAutorisee(c->Nom, b)) c->Autorisee = b;
      if (AParties.Contient(pcEditable) && APersistance.LireEditable(c->Nom, b)) c->SetEditable(b);
      TypeRangVisibilite r{c->Numero, i + 1, g.EstAffichee(c->Numero)};
      // A failed read may have touched FRang, so the current place is written again. Without a
      // stored place a column thus competes with the one it has now.
      if (!AParties.Contient(pcRangs) || !APersistance.LireRang(c->Nom, r.FRang)) r.FRang = i + 1;
      if (AParties.Contient(pcVisibilite) && APersistance.LireVisible(c->Nom, b)) r.FVisibilite = b;
      rangs.push_back(r);
      // One known column is enough for a true result. Without it the stored order, frozen columns
      // and levels are not applied.
      if (APersistance.ConnaitColonne(c->Nom)) resultat = true;
    }

    if (AParties.Contient(pcTri))
    {
      // Each key keeps its column and direction unless the store gives others.
      std::array<std::string, 2> noms{GetColonneTri(1), GetColonneTri(2)};
      IInterfaceurListe* source = g.Interfaceur();
      TypeSensTris sens = source ? source->GetSensTris() : TypeSensTris{1, 1};
      const std::int32_t ancienNombre = NombreTris();
      SetNombreTris(0);
      std::int32_t nombre = 0;
      bool sensDonnes = false;
      for (TypeRangVisibilite& r : rangs)
      {
        TAbstractInfoColonne* c = g.ColonneParNumero(r.FNumero);
        std::int32_t position = 0;
        bool avecSens = false;
        std::int8_t s = 1;
        if (!c || c->Nom.empty() || !APersistance.LireTri(c->Nom, position, avecSens, s)) continue;
        // noms and sens have two entries, so only positions 1 and 2 can be used as index + 1.
        if (position < 1 || position > 2) continue;
        // A sort key is shown.
        r.FVisibilite = true;
        // Shown at once for the list of displayed columns read below; FVisibilite, set above,
        // keeps SetOrdreColonnes from hiding it again.
        g.AfficherColonne(r.FNumero, true);
        noms[static_cast<std::size_t>(position - 1)] = c->Nom;
        if (avecSens)
        {
          sens[static_cast<std::size_t>(position - 1)] = s;
          sensDonnes = true;
        }
        ++nombre;
      }
      // The number of keys never drops below the earlier one: with two keys before and only the
      // first in the store, the count stays 2 and the second key keeps its column from noms.
      SetNombreTris(std::max(nombre, ancienNombre));
      if (NombreTris() > 0)
      {
        // Both guards live until the end of this block, so the events come back even if
        // SetColonneTri throws.
        TEvenementDetacheChargement<TTrisChangesEvent> trier(FSurTrierColonnes);
        TEvenementDetacheChargement<TTriAutoriseEvent> autoriser(FSurAutoriserTri);
        const std::vector<std::string> affichees = g.NomsColonnesAffichees();
        for (std::int32_t k = 1; k <= NombreTris(); ++k)
        {
          std::string nom = noms[static_cast<std::size_t>(k - 1)];
          // A key without a column takes the displayed column at index k, counted from 0: with A,
          // B, C displayed, key 1 gets B and key 2 gets C. If there are too few columns the name
          // stays empty.
          if (nom.empty() && static_cast<std::int32_t>(affichees.size()) > k) nom = affichees[static_cast<std::size_t>(k)];
          SetColonneTri(k, nom);
        }
      }
      if (sensDonnes && source) source->SetSensTris(sens);
    }

    if (AParties.Contient(pcRangs) && resultat)
    {
      // Equal places fall back to the creation order.
      std::sort(rangs.begin(), rangs.end(), [](const TypeRangVisibilite& A, const TypeRangVisibilite& B) {
        return A.FRang != B.FRang ? A.FRang < B.FRang : A.FNumero < B.FNumero;
      });
      std::vector<std::int32_t> numeros;
      std::vector<bool> affichees;
      for (const TypeRangVisibilite& r : rangs)
      {
        numeros.push_back(r.FNumero);
        affichees.push_back(r.FVisibilite);
      }
      // The two lists run in parallel: affichees[i] is the visibility of column numeros[i].
      g.SetOrdreColonnes(numeros, affichees);
    }
    MettreAJourColonnes();
  }
  catch (...)
  {
    // Same clean-up as on the normal path. The batch is ended only if this call opened it;
    // otherwise it belongs to the caller, and ending it here would cut the caller's batch short.
    g.ReinitialiserPosition();
    if (ouvert) EndUpdate();
    throw;
  }
  g.ReinitialiserPosition();
  if (ouvert) EndUpdate();

  if (resultat)
  {
    std::int32_t n = 0, courant = 0;
    if (AParties.Contient(pcColonnesFigees) && APersistance.LireNombreColonnesFigees(n)) SetNombreColonnesFigees(n);
    if (AParties.Contient(pcNiveaux) && APersistance.LireNiveaux(n, courant))
    {
      SetNombreNiveaux(n);
      SetNiveauCourant(courant);
    }
    else
    {
      SetNombreNiveaux(0);
      SetNiveauCourant(0);
    }
  }
  return resultat;
}

void TKVCustomSkinListe::SauverColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties)
{
  Grille().EcrireColonnes(APersistance, AParties);
}

void TKVCustomSkinListe::AppliquerChoixColonnes(const std::vector<std::pair<std::string, bool>>& AChoix)
{
  Grille().AppliquerColonnes(AChoix);
}

// Walks the column's title groups from index 0 until the group number is 0. Groups Client and
// Adresse give "Client > Adresse > ", ready for the column's own title to be added; a column
// without a group gives an empty text.
std::string TKVCustomSkinListe::CheminSurColonnes(const std::string& ANom)
{
  TKovalinListe& g = Grille();
  std::string chemin;
  for (std::int32_t i = 0;; ++i)
  {
    const std::uint32_t groupe = g.GetGroupeTitre(ANom, i);
    if (groupe == 0) break;
    std::string libelle;
    g.LibelleGroupe(groupe, libelle);
    chemin += libelle + " > ";
  }
  return chemin;
}

// Describes the columns by number, then sorts them. AAvecTitresCourts becomes true as soon as one
// column has a short title, and ANombre counts the displayed ones; both are reset here, whatever
// the caller passed.
std::vector<TypeDescriptifColonne> TKVCustomSkinListe::ConstruireDescriptifs(
    const std::vector<std::string>& AFixes, const std::vector<std::string>& AEnsemble2,
    const std::vector<std::string>& AEnsemble3, const std::vector<std::string>& AEnsemble4, bool& AAvecTitresCourts,
    std::int32_t& ANombre)
{
  TKovalinListe& g = Grille();
  std::vector<TypeDescriptifColonne> descriptifs;
  AAvecTitresCourts = false;
  ANombre = 0;
  for (std::int32_t numero = 1; numero <= g.NombreColonnes(); ++numero)
  {
    TAbstractInfoColonne* c = g.ColonneParNumero(numero);
    if (!c) continue;
    TypeDescriptifColonne d;
    d.Nom = c->Nom;
    d.Rang = g.PositionRang(numero) - 1;
    d.LibelleLong = std::string(TrimBlancs(CheminSurColonnes(c->Nom) + c->TitreLong));
    d.LibelleCourt = c->TitreCourt;
    d.Hint = c->HintCelluleTitre();
    d.Visible = g.EstAffichee(numero);
    d.Fixe = numero - 1 < g.FixedCols() || NomDansListe(AFixes, c->Nom);
    // A fixed column is also always visible, whatever its own setting says.
    d.ToujoursVisible = d.Fixe || c->ToujoursVisible;
    d.FixedRight = FZonesFixes.EstFixedRightCol(c);
    d.Cachee = NomDansListe(AEnsemble2, c->Nom);
    d.AvecImgPaletteCouleur = NomDansListe(AEnsemble3, c->Nom);
    d.Cumulable = NomDansListe(AEnsemble4, c->Nom);
    d.Image = c->Image();
    d.InfoVantorFont = c->VantorFont();
    if (d.Visible) ++ANombre;
    if (!d.LibelleCourt.empty()) AAvecTitresCourts = true;
    descriptifs.push_back(std::move(d));
  }
  TUtilitaireDescriptifColonne::Trier(descriptifs);
  return descriptifs;
}

// Returns true only for an accepted choice. On false the choice is not applied and AValeur keeps
// its value, but pcAvantModale may already have been told; pcApresModale follows only an accepted
// choice, after the columns and AValeur are set.
bool TKVCustomSkinListe::ConfigurerColonnes(const std::vector<std::string>& AFixes,
                                            const std::vector<std::string>& AEnsemble2,
                                            const std::vector<std::string>& AEnsemble3,
                                            const std::vector<std::string>& AEnsemble4, std::uint8_t AOptions,
                                            std::int32_t& AValeur, std::int32_t AParam, std::int32_t,
                                            bool AAvecReinitialisation)
{
  // Without a chooser (the shell registers it) nothing is asked and nothing changes.
  const TRef<IInstanciateurFicheChoixColonne> fabrique = InstanciateurFicheChoixColonne();
  if (!fabrique) return false;
  if (FOnActionPersoColonne) FOnActionPersoColonne(this, pcAvantModale);
  const TRef<IFicheCPChoixColonne> fiche = fabrique->CreerFiche(window());
  if (!fiche) return false;
  bool titresCourts = false;
  std::int32_t nombre = 0;
  fiche->Initialiser(ConstruireDescriptifs(AFixes, AEnsemble2, AEnsemble3, AEnsemble4, titresCourts, nombre), AParam,
                     LoadResString(KVSkinListe_RS_ConfigurationDesColonnes), (AOptions & 2) != 0, AValeur, AParam,
                     (AOptions & 1) != 0);
  if (AAvecReinitialisation)
    fiche->SetActionLargeursParDefaut([this](TObject*) {
      // The owner's event is asked first, and the grid's default widths are used only if there is
      // none or it returns false. This acts on the grid directly, not through the choice fetched
      // below.
      if (!FOnActionPersoColonne || !FOnActionPersoColonne(this, pcParDefaut)) Grille().LargeursParDefaut();
    });
  if (fiche->ShowModal() != 1) return false;
  std::vector<std::pair<std::string, bool>> choix;
  fiche->GetResultat(choix);
  AppliquerChoixColonnes(choix);
  AValeur = fiche->GetNbCumuls();
  if (FOnActionPersoColonne) FOnActionPersoColonne(this, pcApresModale);
  return true;
}

// The key button's action when the owner has no handler. The first FixedCols() displayed columns
// are given as fixed: with two fixed and A, B, C displayed, A and B. The second loop test covers
// fewer displayed columns than fixed ones.
void TKVCustomSkinListe::ConfigurerColonnesParDefaut()
{
  std::vector<std::string> fixes;
  const std::vector<std::string> affichees = Grille().NomsColonnesAffichees();
  for (std::int32_t i = 0; i < FixedCols() && i < static_cast<std::int32_t>(affichees.size()); ++i)
    fixes.push_back(affichees[static_cast<std::size_t>(i)]);
  // Only there to receive the chooser's number, which is not used here.
  std::int32_t valeur = 0;
  ConfigurerColonnes(fixes, {}, {}, {}, 0, valeur, 0, 0, true);
}
