/*
 * Builds the program's theme, the two colour-set catalogues and the two skin data objects in one
 * constructor, then serves them by position, name or key. Catalogue lookups by position fall back
 * to a default when out of range, while skin data positions and unknown keys raise.
 * DefinirJeuxCouleurs writes both the keyed map and the skin data of the same number; the window
 * event changes only the skin data at position 1. The subscription to that event lasts from the
 * end of construction to the destructor.
 */
#include "console/ui/skin/ImplGestionSkin.h"

#include <algorithm>

#include "console/ui/controls/KVControle.h"
#include "console/ui/skin/I_Skinnable.h"
#include "console/ui/skin/KVJeuxCouleursContrastes.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/Type_CouleurFenetreEvents.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/database/TypeListe.h"
#include "platform/gui/Theme.h"

KV_CLASSE_IMPL(TGestionSkin)
KV_CLASSE_IMPL(EExceptionStyle)

namespace
{
void TrierParNom(std::vector<TJeuxCouleurs>& AJeux) { std::sort(AJeux.begin(), AJeux.end(), TComparerJeuxCouleurs()); }

// Ignores case, whereas the lists are sorted with case counted, so the search scans from the start
// and the first match wins. On failure AJeu is reset to a default-constructed set, and the caller
// loses what it held.
bool Chercher(const std::vector<TJeuxCouleurs>& AJeux, const std::string& ANom, TJeuxCouleurs& AJeu)
{
  for (const TJeuxCouleurs& j : AJeux)
    if (ComparerChainesLocaleUtilisateur(j.Nom, ANom, NORM_IGNORECASE) == 0)
    {
      AJeu = j;
      return true;
    }
  AJeu = TJeuxCouleurs{};
  return false;
}

[[noreturn]] void LeverHorsLimites(std::int32_t APosition)
{
  throw EListError(ImplGestionSkin_RS_IndiceHorsLimites_D, {APosition});
}
}  // namespace

std::int32_t TComparerJeuxCouleurs::Compare(const TJeuxCouleurs& ALeft, const TJeuxCouleurs& ARight) const
{
  return ComparerChainesLocaleUtilisateur(ALeft.Nom, ARight.Nom);
}

void InstallerThemeSelonOptions()
{
  const auto& options = OptionsLibrairies.GestionThemesVCL;
  if (!options.themeactif) return;
  std::string erreur;
  bool charge;
  // A style file is loaded with the dark flag passed beside it; for the built-in resources the
  // name and the flag are chosen together and must stay matched.
  if (options.chargementdepuisfichier)
    charge = Theme::ChargerDepuisFichier(options.fichier, options.ModeSombre, erreur);
  else if (options.ModeSombre)
    charge = Theme::ChargerDepuisRessource(NOM_THEME_SOMBRE, true, erreur);
  else
    charge = Theme::ChargerDepuisRessource(NOM_THEME_CLAIR, false, erreur);
  // The text filled in by the loader becomes the exception's message.
  if (!charge) throw EExceptionStyle(erreur);
}

TGestionSkin::TGestionSkin(TGestionnaireInvocateursMultiples* AGestionnaire)
    : TObjetInterfacable(true), FGestionnaireInvocateurs(AGestionnaire)
{
  // Comes before the subscription: if the theme raises, the destructor does not run, and no
  // callback to this object has been registered.
  InstallerThemeSelonOptions();
  FJeuxCouleurs = {JeuCouleursFramboise(), JeuCouleursFraise(),    JeuCouleursCitrouille(), JeuCouleursMandarine(),
                   JeuCouleursMure(),      JeuCouleursLavande(),   JeuCouleursPrune(),      JeuCouleursBleu(),
                   JeuCouleursBleuOcean(), JeuCouleursBleuCanard(), JeuCouleursEmeraude(),  JeuCouleursTaupe(),
                   JeuCouleursFeuille(),   JeuCouleursChocolat()};
  // Sorted once, here; positions handed out by the catalogue refer to this order, not to the order
  // of the list above.
  TrierParNom(FJeuxCouleurs);
  FJeuxCouleursContrastes = {JeuCouleursContrasteBordeaux(),  JeuCouleursContrasteJaune(),
                             JeuCouleursContrasteBleu(),      JeuCouleursContrasteTurquoise(),
                             JeuCouleursContrasteVert(),      JeuCouleursContrasteViolet()};
  TrierParNom(FJeuxCouleursContrastes);
  // Both objects must exist before the DefinirJeuxCouleurs calls below, which reach them through
  // GetSkinData and would raise on an empty list.
  FSkinDatas.push_back(std::make_unique<TKVSkinData>());
  FSkinDatas.push_back(std::make_unique<TKVSkinData>());
  DefinirJeuxCouleurs(0, JeuCouleursCitrouille());
  DefinirJeuxCouleurs(1, JeuCouleursNeutre);
  // The callback captures this, so the identifier kept in FAbonnement is needed to withdraw it
  // before the object goes away.
  if (FGestionnaireInvocateurs)
    FAbonnement = FGestionnaireInvocateurs->GetInvocateur<TJeuCouleursFenetreChangeEvent>().Abonner(
        [this](const TJeuxCouleurs& AJeu) { SurChangementJeuCouleursFenetre(AJeu); });
}

TGestionSkin::~TGestionSkin()
{
  // The event manager is not owned but is used here, so it must outlive this object.
  if (FGestionnaireInvocateurs)
    FGestionnaireInvocateurs->GetInvocateur<TJeuCouleursFenetreChangeEvent>().Desabonner(FAbonnement);
}

TKVSkinData* TGestionSkin::GetSkinData(std::int32_t APosition)
{
  // The sign is tested before the cast, since a negative position would turn into a huge unsigned
  // one. With two entries, 0 and 1 pass and 2 raises.
  if (APosition < 0 || static_cast<std::size_t>(APosition) >= FSkinDatas.size()) LeverHorsLimites(APosition);
  return FSkinDatas[static_cast<std::size_t>(APosition)].get();
}

void TGestionSkin::AppliquerSkinData(TKVControle* AControle, std::int32_t APosition)
{
  TRef<ISkinnable> s = Supports<ISkinnable>(AControle);
  // Checked before the position, so a control without the interface raises EInvalidCast even when
  // APosition is also out of range.
  if (!s) throw EInvalidCast(ImplGestionSkin_RS_InterfaceNonSupportee);
  s->SetKVSkinData(GetSkinData(APosition));
}

TJeuxCouleurs TGestionSkin::GetJeuxCouleursSkinData(std::int32_t APosition)
{
  return GetSkinData(APosition)->JeuxCouleurs();
}

TJeuxCouleurs TGestionSkin::GetJeuxCouleurs(std::int32_t ACle)
{
  // Looked up by key with find, because operator[] would insert a default set for an unknown key
  // instead of raising.
  auto it = FJeuxCouleursParCle.find(ACle);
  if (it == FJeuxCouleursParCle.end()) throw EListError(RTLConsts_RS_SGenericItemNotFound);
  return it->second;
}

void TGestionSkin::DefinirJeuxCouleurs(std::int32_t ACle, const TJeuxCouleurs& AJeuxCouleurs)
{
  FJeuxCouleursParCle[ACle] = AJeuxCouleurs;
  // The key doubles as a skin data position, so it must be 0 or 1.
  GetSkinData(ACle)->SetJeuxCouleurs(AJeuxCouleurs);
}

std::int32_t TGestionSkin::NombreJeuxCouleurs() { return static_cast<std::int32_t>(FJeuxCouleurs.size()); }

std::string TGestionSkin::NomJeuxCouleurs(std::int32_t APosition)
{
  if (APosition < 0 || APosition >= NombreJeuxCouleurs()) return {};
  return FJeuxCouleurs[static_cast<std::size_t>(APosition)].Nom;
}

bool TGestionSkin::ChercherJeuxCouleurs(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs)
{
  return Chercher(FJeuxCouleurs, ANom, AJeuxCouleurs);
}

TJeuxCouleurs TGestionSkin::JeuxCouleursParIndice(std::int32_t APosition)
{
  // A stale or negative position yields the neutral set, which is not itself in this catalogue.
  if (APosition < 0 || APosition >= NombreJeuxCouleurs()) return JeuCouleursNeutre;
  return FJeuxCouleurs[static_cast<std::size_t>(APosition)];
}

std::int32_t TGestionSkin::NombreJeuxCouleursContrastes()
{
  return static_cast<std::int32_t>(FJeuxCouleursContrastes.size());
}

std::string TGestionSkin::NomJeuxCouleursContrastes(std::int32_t APosition)
{
  if (APosition < 0 || APosition >= NombreJeuxCouleursContrastes()) return {};
  return FJeuxCouleursContrastes[static_cast<std::size_t>(APosition)].Nom;
}

bool TGestionSkin::ChercherJeuxCouleursContrastes(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs)
{
  return Chercher(FJeuxCouleursContrastes, ANom, AJeuxCouleurs);
}

TJeuxCouleurs TGestionSkin::JeuxCouleursContrastesParIndice(std::int32_t APosition)
{
  if (APosition < 0 || APosition >= NombreJeuxCouleursContrastes()) return JeuCouleursContrasteBleu();
  return FJeuxCouleursContrastes[static_cast<std::size_t>(APosition)];
}

void TGestionSkin::SurChangementJeuCouleursFenetre(const TJeuxCouleurs& AJeuxCouleurs)
{
  if (FSkinDatas.size() > 1) FSkinDatas[1]->SetJeuxCouleurs(AJeuxCouleurs);
}
