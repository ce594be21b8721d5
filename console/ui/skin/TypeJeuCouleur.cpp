/*
 * Holds the console's palette: named colour sets, neutral shades, colours that depend on light or
 * dark mode, font set-up and a reverse lookup from colour to name. The mode is read from the
 * library options on each call, so a colour fetched earlier does not follow a later change. Set
 * names mostly come from resources and are loaded when the set is built, while three constant sets
 * carry fixed names.
 */
#include "console/ui/skin/TypeJeuCouleur.h"

#include <algorithm>

#include "framework/core/Format.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Graphiques.h"

namespace
{
TJeuxCouleurs Jeu(std::uint32_t AClaire, std::uint32_t AMoyen, std::uint32_t AFoncee, std::uint32_t ASombre,
                  std::string ANom)
{
  // Positional: shades go from light to dark in the member order of TJeuxCouleurs, then the name.
  return TJeuxCouleurs{CouleurHex(AClaire), CouleurHex(AMoyen), CouleurHex(AFoncee), CouleurHex(ASombre),
                       std::move(ANom)};
}

constexpr std::int32_t TAILLES_POLICE_LISTE[] = {8, 9, 10, 11};
}  // namespace

TColor TJeuxCouleurs::GetCouleur(TypeEnumFlagCouleurs AFlag) const
{
  switch (AFlag)
  {
    case fcMoyen: return CouleurMoyen;
    case fcFoncee: return CouleurFoncee;
    // The light shade answers for every other flag value; no flag leads to CouleurSombre here.
    default: return CouleurClaire;
  }
}

// Dynamically initialised at start-up, so code that runs during the static initialisation of
// another source must not count on these sets being ready.
const TJeuxCouleurs JeuCouleursNeutre = Jeu(0xE2E2E2, 0xD9DBDC, 0x6B6E77, 0x4B4B4B, "NEUTRE");
const TJeuxCouleurs JeuCouleursGris = Jeu(0xC7C7C7, 0xB3B3B3, 0x737373, 0x555555, "GRIS");
const TJeuxCouleurs JeuCouleursIdentite = Jeu(0xC2E3D6, 0x73CBA8, 0x339970, 0x1E7751, "Jeu couleur identité MRL");

TJeuxCouleurs JeuCouleursFramboise() { return Jeu(0xEDD5DB, 0xF8C2CD, 0xB9335F, 0x911C42, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurFramboise)); }
TJeuxCouleurs JeuCouleursFraise() { return Jeu(0xF1D7D9, 0xFFB5B9, 0xC23B44, 0x972028, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurFraise)); }
TJeuxCouleurs JeuCouleursCitrouille() { return Jeu(0xEED7CC, 0xFAB99D, 0xD05722, 0xAC4011, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurCitrouille)); }
TJeuxCouleurs JeuCouleursMandarine() { return Jeu(0xF1DBBD, 0xFFCA80, 0xE18400, 0xB96103, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurMandarine)); }
TJeuxCouleurs JeuCouleursMure() { return Jeu(0xEAD7E3, 0xE4C1D8, 0x9D447F, 0x6B174E, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurMure)); }
TJeuxCouleurs JeuCouleursLavande() { return Jeu(0xE9DFEE, 0xDCC5F7, 0x8855A3, 0x6A3288, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurLavande)); }
TJeuxCouleurs JeuCouleursPrune() { return Jeu(0xDCD9ED, 0xC8BAF6, 0x705CB1, 0x49358C, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurPrune)); }
TJeuxCouleurs JeuCouleursBleu() { return Jeu(0xDAE5F2, 0xB5D6F9, 0x3273B5, 0x114B88, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurBleu)); }
TJeuxCouleurs JeuCouleursBleuOcean() { return Jeu(0xDAE5F2, 0xAAE0F0, 0x0281A6, 0x045F79, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurBleuOcean)); }
TJeuxCouleurs JeuCouleursBleuCanard() { return Jeu(0xD4E9E9, 0x9EDEDC, 0x158786, 0x096665, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurBleuCanard)); }
TJeuxCouleurs JeuCouleursEmeraude() { return Jeu(0xD1E9DA, 0xA1E5C6, 0x0A9B6A, 0x057C54, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurEmeraude)); }
TJeuxCouleurs JeuCouleursFeuille() { return Jeu(0xDBE4C8, 0xCDE893, 0x699A00, 0x547A04, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurFeuille)); }
TJeuxCouleurs JeuCouleursTaupe() { return Jeu(0xE4DADD, 0xCCBEC2, 0x877379, 0x6F5960, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurTaupe)); }
TJeuxCouleurs JeuCouleursChocolat() { return Jeu(0xE2DCCD, 0xDECB95, 0x937A33, 0x7A6321, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurChocolat)); }
// The two darkest shades are identical, so NomCouleurJeu reports 0x7A5C0D as "Fonce", the first of
// them it meets.
TJeuxCouleurs JeuCouleursORB() { return Jeu(0xD39F27, 0xB58E33, 0x7A5C0D, 0x7A5C0D, LoadResString(KVJeuxCouleurs_RS_KVConstantesCouleurORB)); }

const std::array<TColor, 9> CouleursNeutres = {
    CouleurHex(0xF8F8F8), CouleurHex(0xF6F6F6), CouleurHex(0xEDEDED), CouleurHex(0xE2E2E2), CouleurHex(0xD9DBDC),
    CouleurHex(0xC5C5C5), CouleurHex(0x949494), CouleurHex(0x6B6E77), CouleurHex(0x4B4B4B)};

TKVJeuxCouleursArr JeuxCouleursDefinis()
{
  // The order matters to NomCouleurJeu, which stops at the first match: 0xDAE5F2 is the light
  // shade of both Bleu and BleuOcean and is reported as Bleu. JeuCouleursIdentite is not in the
  // list.
  return {JeuCouleursGris,        JeuCouleursNeutre,     JeuCouleursFramboise(), JeuCouleursFraise(),
          JeuCouleursCitrouille(), JeuCouleursMandarine(), JeuCouleursMure(),      JeuCouleursLavande(),
          JeuCouleursPrune(),     JeuCouleursBleu(),      JeuCouleursBleuOcean(), JeuCouleursBleuCanard(),
          JeuCouleursEmeraude(),  JeuCouleursFeuille(),   JeuCouleursTaupe(),     JeuCouleursChocolat(),
          JeuCouleursORB()};
}

bool EstModeSombre() { return OptionsLibrairies.GestionThemesVCL.ModeSombre; }

namespace
{
// The light-mode shade comes first, the dark-mode one second. ASombre means the mode here, whereas
// in Jeu it is a set's darkest shade.
TColor Selon(std::uint32_t AClair, std::uint32_t ASombre) { return CouleurHex(EstModeSombre() ? ASombre : AClair); }
}  // namespace

TColor CouleurFondNeutre() { return Selon(0xF8F8F8, 0x000000); }
TColor CouleurFondSecondaire() { return Selon(0xE2E2E2, 0x4B4B4B); }
TColor CouleurFondClair() { return Selon(0xFFFFFF, 0x6B6E77); }
// A greyed (read-only, disabled) edit in dark mode: a dark grey that a white text and a
// placeholder both read on (the mid grey #6B6E77 left no room for the placeholder).
TColor CouleurFondEdition(bool AGrise) { return AGrise ? Selon(0xEDEDED, 0x2B2D31) : Selon(0xFFFFFF, 0x000000); }
TColor CouleurTexte(bool AActif)
{
  // In light mode this is the system's text colour and not a fixed shade, so code that needs its
  // RGB bytes must resolve it first.
  if (AActif) return EstModeSombre() ? CouleurHex(0xFFFFFF) : clWindowText;
  return Selon(0x6B6E77, 0x808080);
}
TColor CouleurTexteSecondaire() { return Selon(0x6B6E77, 0xF6F6F6); }
TColor CouleurFondListe() { return Selon(0xFFFFFF, 0x6B6E77); }
// The || binds tighter than the ?:, so a selected row or dark mode gives the pale grey, and only
// an unselected row in light mode gives 0x6B6E77.
TColor CouleurTexteGrise(bool ASelectionne) { return CouleurHex(ASelectionne || EstModeSombre() ? 0xD9DBDC : 0x6B6E77); }
TColor CouleurPictogrammeNeutre(bool AActif) { return AActif ? Selon(0x4B4B4B, 0xFFFFFF) : Selon(0xC5C5C5, 0x6B6E77); }
TColor CouleurTrait() { return Selon(0xC5C5C5, 0xFFFFFF); }
TColor CouleurPremierPlan() { return Selon(0x000000, 0xFFFFFF); }
TColor CouleurArrierePlan() { return Selon(0xFFFFFF, 0x000000); }
TColor CouleurLien() { return Selon(0x1452D2, 0x5889EF); }
// For this and the four coloured functions below, APale bypasses the mode and returns the same
// shade that dark mode uses.
TColor CouleurGrise(bool APale) { return APale ? CouleurHex(0xD9DBDC) : Selon(0x6B6E77, 0xD9DBDC); }
TColor CouleurRouge(bool APale) { return APale ? CouleurHex(0xF58B91) : Selon(0xDC001E, 0xF58B91); }
TColor CouleurVerte(bool APale) { return APale ? CouleurHex(0xC0DCC0) : Selon(0x008000, 0xC0DCC0); }
TColor CouleurBleue(bool APale) { return APale ? CouleurHex(0x87CEFA) : Selon(0x0000FF, 0x87CEFA); }
TColor CouleurOrange(bool APale) { return APale ? CouleurHex(0xFF7F50) : Selon(0xFFA500, 0xFF7F50); }
TColor CouleurGrisClair() { return CouleurHex(0xEFEFEF); }
// This colour and the next two are system colours, left to the platform whatever the mode option
// says.
TColor CouleurSelection() { return clHighlight; }
TColor CouleurTexteSelection() { return clHighlightText; }
TColor CouleurMenu() { return clMenu; }
TColor CouleurFondMessage() { return Selon(0xFFFFFF, 0x000000); }
TColor CouleurTexteInverse() { return Selon(0xFFFFFF, 0x000000); }

// ACouleurs has two groups of four: entries 0 to 3 when state 4 is present, 4 to 7 otherwise.
// Within a group state 2 wins over 3, and 3 over 1; the last entry serves when none of them is
// set. States 1, 3 and 4 together give entry 1, state 1 alone gives entry 6, and no state gives
// entry 7.
TColor CouleurSelonEtats(TypeEtatsCouleur AEtats, const TypeCouleursEtats& ACouleurs)
{
  auto a = [AEtats](int AEtat) { return (AEtats & EtatCouleur(AEtat)) != 0; };
  const int base = a(4) ? 0 : 4;
  if (a(2)) return ACouleurs[base];
  if (a(3)) return ACouleurs[base + 1];
  if (a(1)) return ACouleurs[base + 2];
  return ACouleurs[base + 3];
}

void InitialiserPolice(TFont* APolice, std::uint8_t AStyle, std::int32_t ATaille, TColor ACouleur)
{
  // A nil font is ignored, which also covers the other font functions, since they all end here.
  if (!APolice) return;
  APolice->SetName("Arial");
  APolice->SetSize(ATaille);
  APolice->SetStyle(AStyle);
  APolice->SetColor(ACouleur);
  APolice->SetCharset(DEFAULT_CHARSET);
}

void InitialiserPoliceStandard(TFont* APolice) { InitialiserPolice(APolice, 0, 8, CouleurTexte(true)); }

void InitialiserPoliceGras(TFont* APolice, TColor ACouleur)
{
  // clWindowText acts as "the default text colour" and is swapped for the mode's own, white in
  // dark mode; another colour is kept as given.
  InitialiserPolice(APolice, fsBold, 8, ACouleur == clWindowText ? CouleurTexte(true) : ACouleur);
}

void InitialiserPoliceTaille9(TFont* APolice) { InitialiserPolice(APolice, 0, 9, clWindowText); }

void InitialiserPoliceListe(TFont* APolice)
{
  // The level is currently the constant 0, so lists get size 8.
  InitialiserPolice(APolice, 0, TaillePoliceDuNiveau(GetNiveauTaillePolice()), CouleurTexte(true));
}

std::uint8_t GetNiveauTaillePolice() { return 0; }

std::int32_t TaillePoliceDuNiveau(std::uint8_t ANiveau)
{
  // Levels past the table take its last size: 0 gives 8, 3 gives 11 and 200 also gives 11.
  return TAILLES_POLICE_LISTE[std::min<std::size_t>(ANiveau, std::size(TAILLES_POLICE_LISTE) - 1)];
}

// Compares exact TColor values, first with the shades of the defined sets, then with some of the
// neutral ones. An empty description means "not found yet" and drives both stages. For example
// 0x737373 is described as "[JCGRIS] Fonce" and 0xF6F6F6 as "[JCNeutre] Legere".
std::string NomCouleurJeu(TColor ACouleur)
{
  std::string description;
  for (const TJeuxCouleurs& jeu : JeuxCouleursDefinis())
  {
    const std::pair<TColor, const char*> teintes[] = {{jeu.CouleurClaire, "Claire"},
                                                       {jeu.CouleurMoyen, "Moyen"},
                                                       {jeu.CouleurFoncee, "Fonce"},
                                                       {jeu.CouleurSombre, "Sombre"}};
    for (const auto& [couleur, libelle] : teintes)
      if (couleur == ACouleur)
      {
        description = Format("[JC%s] %s", {jeu.Nom, std::string(libelle)});
        // Leaves only the loop over the four shades; the test after it ends the loop over the
        // sets, so a later set cannot overwrite the match.
        break;
      }
    if (!description.empty()) break;
  }
  if (description.empty())
  {
    // The numbers index CouleursNeutres and must follow any reordering of it. Entries 3, 7 and 8
    // need no line here: they are shades of the NEUTRE set, already found above.
    const std::pair<int, const char*> nommees[] = {{0, "Light"}, {1, "Legere"}, {2, "Legere2"}, {4, "Moyen1"}, {5, "Moyen2"}};
    for (const auto& [entree, libelle] : nommees)
      if (CouleursNeutres[static_cast<std::size_t>(entree)] == ACouleur)
      {
        description = Format("[JC%s] %s", {std::string("Neutre"), std::string(libelle)});
        break;
      }
  }
  // Without a match the description is empty, and the result is the colour's own text followed by
  // a space.
  return Format("%s %s", {ColorToString(ACouleur), description});
}
