// The panel's layout, painting and sizing queries.
#include "console/lists/panel/KVCustomSkinListe.h"

void TKVCustomSkinListe::Disposer()
{
  if (FEnMiseAJour)
  {
    FDispositionEnAttente = true;
    return;
  }
  if (FGrille) FGrille->setGeometry(rect());
  FZonesFixesSales = true;
  update();
}

void TKVCustomSkinListe::CalculerHauteurZoneLibre(std::int32_t) { FHauteurZoneLibre = 0; }
void TKVCustomSkinListe::DessinerZoneLibre(std::int32_t) {}
std::int32_t TKVCustomSkinListe::GetLargeurHorsColonnes() { return 0; }
std::int32_t TKVCustomSkinListe::GetHauteurHorsLignes() { return 0; }
std::int32_t TKVCustomSkinListe::GetHauteurMinAscenseur() { return 0; }
std::int32_t TKVCustomSkinListe::GetLargeurTotale() { return 0; }
std::int32_t TKVCustomSkinListe::GetHauteurMinimale() { return 0; }
std::int32_t TKVCustomSkinListe::GetHauteurTotale() { return 0; }
std::int32_t TKVCustomSkinListe::GetHauteurPourNbLignes(std::int32_t) { return 0; }
std::int32_t TKVCustomSkinListe::GetLargeurPourRemplir(std::int32_t) { return 0; }
std::int32_t TKVCustomSkinListe::GetLargeurPourRemplirParNom(const std::string&) { return 0; }
std::int32_t TKVCustomSkinListe::CalculerLargeursNaturelles() { return 0; }
void TKVCustomSkinListe::AjusterLargeursColonnes() {}
TKVSkinListeBoutonImage* TKVCustomSkinListe::AjouterBouton(bool, std::int32_t) { return nullptr; }
bool TKVCustomSkinListe::AscenseurVerticalVisible() const { return false; }
std::int32_t TKVCustomSkinListe::XAbsolu(std::int32_t X) { return X; }
bool TKVCustomSkinListe::AscenseurHorizontalVisible() const { return false; }
void TKVCustomSkinListe::DisposerUneFois() {}
bool TKVCustomSkinListe::AscenseurHorizontalActif() const { return false; }
std::int32_t TKVCustomSkinListe::EpaisseurLignesVerticales() const { return 0; }
std::int32_t TKVCustomSkinListe::EpaisseurLignesHorizontales() const { return 0; }
