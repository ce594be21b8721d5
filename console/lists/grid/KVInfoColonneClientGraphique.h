// The base of the console screens' list columns: a column created for a skinned list,
// bound to its grid, added to it, then given its collaborators from a dictionary of
// objects. The four creations mirror the base descriptor's initialisations: by name and
// width, with titles and a width, with titles and a width in characters, and from a
// column utility (that one is not added: its caller adds it).
// A derived column passes its own class as T; T has the matching constructor (the
// list, then the arguments of that creation, without the dictionary).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/lists/KVSkinListe.h"

class TKVSkinListe;

enum TypeGenreCadreSelection : std::uint8_t { gcs_ligne, gcs_cellule };
enum TypeSurFond : std::uint8_t { tsfStandard, tsfCumul };

class TKVInfoColonneClientGraphique : public TAbstractInfoColonne
{
  KV_CLASSE(TKVInfoColonneClientGraphique, TAbstractInfoColonne)
  // Name, width (also the 96-DPI default) and title hint; no titles.
  TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom, std::int32_t ALargeur,
                                const std::string& ADefaultHintCelluleTitre);
  TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom, const std::string& ATitreCourt,
                                const std::string& ATitreLong, std::int32_t ALargeur,
                                const std::string& ADefaultHintCelluleTitre, bool AToujoursVisible, TGraphic* AImage);
  // The width follows from ANombreDefaultChar characters when the column joins the grid.
  TKVInfoColonneClientGraphique(TKVSkinListe& AListe, const std::string& ANom, const std::string& ATitreCourt,
                                const std::string& ATitreLong, const std::string& ADefaultHintCelluleTitre,
                                std::int32_t ANombreDefaultChar, bool AToujoursVisible, TGraphic* AImage);
  // Everything the utility says of ANom.
  TKVInfoColonneClientGraphique(TKovalinListe& AListe, const std::string& ANom,
                                IUtilitaireAffichageColonneStr& AUtilitaireColonne);

  // Created, added to AListe's grid (which owns it from then on), then RecupererObjets.
  // An exception before the grid took it frees it; after, the grid keeps it.
  template <class T = TKVInfoColonneClientGraphique>
  static T& CreateNom(TKVSkinListe& AListe, const TDictionnaireObjets* AObjets, const std::string& ANom,
                      std::int32_t ALargeur, const std::string& ADefaultHintCelluleTitre)
  {
    return static_cast<T&>(
        AjouterEtRecuperer(std::make_unique<T>(AListe, ANom, ALargeur, ADefaultHintCelluleTitre), AObjets));
  }
  template <class T = TKVInfoColonneClientGraphique>
  static T& CreateTitre(TKVSkinListe& AListe, const TDictionnaireObjets* AObjets, const std::string& ANom,
                        const std::string& ATitreCourt, const std::string& ATitreLong, std::int32_t ALargeur,
                        const std::string& ADefaultHintCelluleTitre, bool AToujoursVisible, TGraphic* AImage)
  {
    return static_cast<T&>(AjouterEtRecuperer(std::make_unique<T>(AListe, ANom, ATitreCourt, ATitreLong, ALargeur,
                                                                  ADefaultHintCelluleTitre, AToujoursVisible, AImage),
                                              AObjets));
  }
  template <class T = TKVInfoColonneClientGraphique>
  static T& CreateNbChr(TKVSkinListe& AListe, const TDictionnaireObjets* AObjets, const std::string& ANom,
                        const std::string& ATitreCourt, const std::string& ATitreLong,
                        const std::string& ADefaultHintCelluleTitre, std::int32_t ANombreDefaultChar,
                        bool AToujoursVisible, TGraphic* AImage)
  {
    return static_cast<T&>(AjouterEtRecuperer(std::make_unique<T>(AListe, ANom, ATitreCourt, ATitreLong,
                                                                  ADefaultHintCelluleTitre, ANombreDefaultChar,
                                                                  AToujoursVisible, AImage),
                                              AObjets));
  }
  // Not added to the grid: the caller adds it.
  template <class T = TKVInfoColonneClientGraphique>
  static std::unique_ptr<T> CreateUtil(TKovalinListe& AListe, const std::string& ANom,
                                       IUtilitaireAffichageColonneStr& AUtilitaireColonne,
                                       const TDictionnaireObjets* AObjets)
  {
    auto colonne = std::make_unique<T>(AListe, ANom, AUtilitaireColonne);
    colonne->RecupererObjets(AObjets);
    return colonne;
  }

  // A list under the key TKVSkinListe: the column draws for that list's grid.
  void RecupererObjets(const TDictionnaireObjets* AObjets) override;

protected:
  static TKVInfoColonneClientGraphique& AjouterEtRecuperer(std::unique_ptr<TKVInfoColonneClientGraphique> AColonne,
                                                           const TDictionnaireObjets* AObjets);
};

// The intermediate base several screens' columns derive from; no behaviour of its own.
class TKVInfoColonneSuppressionDefinirColonnesAEradiquer : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TKVInfoColonneSuppressionDefinirColonnesAEradiquer, TKVInfoColonneClientGraphique)
  using TKVInfoColonneClientGraphique::TKVInfoColonneClientGraphique;
};
