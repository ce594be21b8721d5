// Colour sets: four shades and a name that give a window or a panel its accent; the
// neutral grey palette; and the colour and font functions every control asks when it
// is created or painted, so that the light and the dark looks share one code path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "platform/gui/Couleurs.h"

class TFont;

enum TypeEnumFlagCouleurs : std::uint8_t { fcClaire, fcMoyen, fcFoncee };

struct TJeuxCouleurs
{
  TColor CouleurClaire = 0;
  TColor CouleurMoyen = 0;
  TColor CouleurFoncee = 0;
  TColor CouleurSombre = 0;
  std::string Nom;

  TColor GetCouleur(TypeEnumFlagCouleurs AFlag) const;
  friend bool operator==(const TJeuxCouleurs&, const TJeuxCouleurs&) = default;
};

using TKVJeuxCouleursArr = std::vector<TJeuxCouleurs>;

KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurFramboise, "Framboise")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurFraise, "Fraise")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurCitrouille, "Citrouille")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurMandarine, "Mandarine")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurMure, "Mûre")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurLavande, "Lavande")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurPrune, "Prune")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurBleu, "Bleu")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurBleuOcean, "Bleu océan")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurBleuCanard, "Bleu canard")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurEmeraude, "Emeraude")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurFeuille, "Feuille")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurTaupe, "Taupe")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurChocolat, "Chocolat")
KV_RESOURCESTRING(KVJeuxCouleurs_RS_KVConstantesCouleurORB, "ORB")

// The sets with a fixed name.
extern const TJeuxCouleurs JeuCouleursNeutre;
extern const TJeuxCouleurs JeuCouleursGris;
extern const TJeuxCouleurs JeuCouleursIdentite;
// The accent sets and ORB, named by their resource strings (read at each call, so a
// translation installed at start gives its names).
TJeuxCouleurs JeuCouleursFramboise();
TJeuxCouleurs JeuCouleursFraise();
TJeuxCouleurs JeuCouleursCitrouille();
TJeuxCouleurs JeuCouleursMandarine();
TJeuxCouleurs JeuCouleursMure();
TJeuxCouleurs JeuCouleursLavande();
TJeuxCouleurs JeuCouleursPrune();
TJeuxCouleurs JeuCouleursBleu();
TJeuxCouleurs JeuCouleursBleuOcean();
TJeuxCouleurs JeuCouleursBleuCanard();
TJeuxCouleurs JeuCouleursEmeraude();
TJeuxCouleurs JeuCouleursFeuille();
TJeuxCouleurs JeuCouleursTaupe();
TJeuxCouleurs JeuCouleursChocolat();
TJeuxCouleurs JeuCouleursORB();

// The neutral palette, light to dark.
extern const std::array<TColor, 9> CouleursNeutres;

// GRIS, NEUTRE, the fourteen accent sets (Framboise to Chocolat), ORB.
TKVJeuxCouleursArr JeuxCouleursDefinis();

// The library's dark-mode option, read at every call.
bool EstModeSombre();

// The contrast a greyed text (a placeholder, a disabled caption) is given against the
// background it is drawn on: above WCAG AA's 4.5:1, because its thin 8-point strokes come out
// lighter than their colour once antialiased at scale 1, and they are what the eye reads.
inline constexpr double CONTRASTE_TEXTE_GRISE = 7.0;

TColor CouleurFondNeutre();
TColor CouleurFondSecondaire();
TColor CouleurFondClair();
TColor CouleurFondEdition(bool AGrise);
TColor CouleurTexte(bool AActif);
TColor CouleurTexteSecondaire();
// A list's background (white; grey in dark mode).
TColor CouleurFondListe();
// Secondary grey text; lighter on a selected line and in dark mode.
TColor CouleurTexteGrise(bool ASelectionne);
TColor CouleurPictogrammeNeutre(bool AActif);
TColor CouleurTrait();
TColor CouleurPremierPlan();
TColor CouleurArrierePlan();
TColor CouleurLien();
TColor CouleurGrise(bool APale);
TColor CouleurRouge(bool APale);
TColor CouleurVerte(bool APale);
TColor CouleurBleue(bool APale);
TColor CouleurOrange(bool APale);
TColor CouleurGrisClair();
TColor CouleurSelection();
TColor CouleurTexteSelection();
TColor CouleurMenu();
// The background of message boxes: white, black in dark mode.
TColor CouleurFondMessage();
// Text on a coloured background: white, black in dark mode.
TColor CouleurTexteInverse();

// States 1 to 4 as bits 1 << 1 to 1 << 4; eight colours numbered 0 to 7.
using TypeEtatsCouleur = std::uint8_t;
constexpr TypeEtatsCouleur EtatCouleur(int AEtat) { return static_cast<TypeEtatsCouleur>(1u << AEtat); }
using TypeCouleursEtats = std::array<TColor, 8>;
TColor CouleurSelonEtats(TypeEtatsCouleur AEtats, const TypeCouleursEtats& ACouleurs);

// Fonts; each does nothing for a nil font.
void InitialiserPolice(TFont* APolice, std::uint8_t AStyle, std::int32_t ATaille, TColor ACouleur);
void InitialiserPoliceStandard(TFont* APolice);
void InitialiserPoliceGras(TFont* APolice, TColor ACouleur);
void InitialiserPoliceTaille9(TFont* APolice);
void InitialiserPoliceListe(TFont* APolice);
std::uint8_t GetNiveauTaillePolice();
// Levels past 3 are clamped to 3.
std::int32_t TaillePoliceDuNiveau(std::uint8_t ANiveau);

// A colour for debugging displays: its text and, when it is a shade of a defined set or
// a named entry of the neutral palette, "[JC<set>] <shade>".
std::string NomCouleurJeu(TColor ACouleur);
