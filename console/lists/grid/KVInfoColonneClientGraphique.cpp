/*
 * Binds list columns to the grid they draw in and puts them there. Each constructor hands its
 * titles, width and hint to TAbstractInfoColonne and stores the address of a grid in
 * ORBStringList. AjouterEtRecuperer then moves the column into that grid and lets it pick up its
 * collaborators from the dictionary. RecupererObjets may afterwards point ORBStringList at another
 * list's grid, so the constructor's grid has to receive the column first.
 */
#include "console/lists/grid/KVInfoColonneClientGraphique.h"

#include "console/lists/panel/KVCustomSkinListe.h"

KV_CLASSE_IMPL(TKVInfoColonneClientGraphique)
KV_CLASSE_IMPL(TKVInfoColonneSuppressionDefinirColonnesAEradiquer)

TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom,
                                                             std::int32_t ALargeur,
                                                             const std::string& ADefaultHintCelluleTitre)
    : TAbstractInfoColonne(ANom, ALargeur, ADefaultHintCelluleTitre)
{
  ORBStringList = &AListe.Grille();
}

TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom,
                                                             const std::string& ATitreCourt,
                                                             const std::string& ATitreLong, std::int32_t ALargeur,
                                                             const std::string& ADefaultHintCelluleTitre,
                                                             bool AToujoursVisible, TGraphic* AImage)
    : TAbstractInfoColonne(ANom, ATitreCourt, ATitreLong, ALargeur, ADefaultHintCelluleTitre, AToujoursVisible, AImage)
{
  ORBStringList = &AListe.Grille();
}

TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom,
                                                             const std::string& ATitreCourt,
                                                             const std::string& ATitreLong,
                                                             const std::string& ADefaultHintCelluleTitre,
                                                             std::int32_t ANombreDefaultChar, bool AToujoursVisible,
                                                             TGraphic* AImage)
    : TAbstractInfoColonne(ANom, ATitreCourt, ATitreLong, ADefaultHintCelluleTitre, ANombreDefaultChar,
                           AToujoursVisible, AImage)
{
  ORBStringList = &AListe.Grille();
}

// The list received here is the grid itself, so its address is stored directly, where the other
// constructors go through Grille(). Each value is looked up in the utility under the same ANom.
TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique(TKovalinListe& AListe, const std::string& ANom,
                                                             IUtilitaireAffichageColonneStr& AUtilitaireColonne)
    : TAbstractInfoColonne(ANom, AUtilitaireColonne.GetTitreCourt(ANom), AUtilitaireColonne.GetTitreLong(ANom),
                           AUtilitaireColonne.GetLargeur(ANom), AUtilitaireColonne.GetHintTitre(ANom),
                           AUtilitaireColonne.GetToujoursVisible(ANom), AUtilitaireColonne.GetImageTitre(ANom))
{
  ORBStringList = &AListe;
  // No argument of the base constructor carries this string, so it is set once the base is built.
  ChaineLargeurInitialeUC = AUtilitaireColonne.GetChaineLargeurInitiale(ANom);
}

void TKVInfoColonneClientGraphique::RecupererObjets(const TDictionnaireObjets* AObjets)
{
  TAbstractInfoColonne::RecupererObjets(AObjets);
  if (!AObjets) return;
  const auto i = AObjets->find(TKVSkinListe::ClasseStatique());
  if (i == AObjets->end()) return;
  // An object of another type under this key makes the cast yield null, and the grid set at
  // construction stays.
  if (auto* liste = dynamic_cast<TKVSkinListe*>(i->second)) ORBStringList = &liste->Grille();
}

TKVInfoColonneClientGraphique& TKVInfoColonneClientGraphique::AjouterEtRecuperer(
    std::unique_ptr<TKVInfoColonneClientGraphique> AColonne, const TDictionnaireObjets* AObjets)
{
  // The reference is taken before the move, because AColonne is empty once the grid has received
  // the column.
  TKVInfoColonneClientGraphique& colonne = *AColonne;
  colonne.ORBStringList->AjouterColonne(std::move(AColonne));
  colonne.RecupererObjets(AObjets);
  return colonne;
}
