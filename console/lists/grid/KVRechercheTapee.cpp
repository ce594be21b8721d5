/*
 * Finds the row that best fits the text typed over a list grid. Keystrokes build FTexte as UTF-8;
 * Chercher folds that text, walks the rows of the range set by SetPlage, gathers at most one
 * candidate per method through AjouterCorrespondance, then picks the best by distance, depth and
 * weight. Its value comparisons rely on a cache sorted in ascending order. The caller stores the
 * result with SetDerniereCorrespondance, which is where TexteEtiquette reads the match from.
 */
#include "console/lists/grid/KVRechercheTapee.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "console/framework/DateFormat.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"

namespace
{
// The next code point of a UTF-8 text at I (I moves past it); 0xFFFD for a broken byte.
char32_t PointSuivant(const std::string& S, std::size_t& I)
{
  const auto b = static_cast<unsigned char>(S[I++]);
  if (b < 0x80) return b;
  std::int32_t n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (n < 0) return 0xFFFD;
  // The shift keeps the payload bits of the lead byte: 0x1F with one byte to follow, 0x0F with
  // two, 0x07 with three. For C3 A9, C3 gives 3, then (3 << 6) | 0x29 gives 0xE9.
  char32_t c = b & (0x3F >> n);
  while (n-- > 0 && I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80)
    c = (c << 6) | (static_cast<unsigned char>(S[I++]) & 0x3F);
  return c;
}

// The first N code points of a UTF-8 text.
std::string Couper(const std::string& S, std::size_t N)
{
  std::size_t i = 0, n = 0;
  while (i < S.size() && n < N)
  {
    PointSuivant(S, i);
    ++n;
  }
  return S.substr(0, i);
}

std::size_t Longueur(const std::string& S)
{
  std::size_t i = 0, n = 0;
  while (i < S.size())
  {
    PointSuivant(S, i);
    ++n;
  }
  return n;
}

void AjouterUtf8(std::string& S, char16_t C)
{
  if (C < 0x80)
    S += static_cast<char>(C);
  else if (C < 0x800)
  {
    S += static_cast<char>(0xC0 | (C >> 6));
    S += static_cast<char>(0x80 | (C & 0x3F));
  }
  else
  {
    S += static_cast<char>(0xE0 | (C >> 12));
    S += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    S += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// The last code point removed.
void RetirerDernier(std::string& S)
{
  // Continuation bytes (10xxxxxx) go first and the loop ends with the byte that leads them, so no
  // half character stays behind.
  while (!S.empty())
  {
    const auto b = static_cast<unsigned char>(S.back());
    S.pop_back();
    if ((b & 0xC0) != 0x80) return;
  }
}

// Year, month and day over a reference date (its own for the zeros); 0 when not a date.
double DateComposee(double AReference, std::uint16_t AAnnee, std::uint16_t AMois, std::uint16_t AJour)
{
  using namespace std::chrono;
  const sys_days origine{year{1899} / December / 30};
  const year_month_day ref{origine + days{static_cast<std::int64_t>(std::floor(AReference))}};
  // The day has no fallback, so a zero day, like 31 February, fails ok() and gives 0. With
  // reference 45000 (15 March 2023), a zero year and month and day 20 give 45005.
  const year_month_day d{AAnnee != 0 ? year{AAnnee} : ref.year(), AMois != 0 ? month{AMois} : ref.month(), day{AJour}};
  return d.ok() ? double((sys_days{d} - origine).count()) : 0.0;
}

bool GenreValeur(TypeDrawCell AGenre)
{
  return AGenre == dwNombre || AGenre == dwTime || AGenre == dwDuree || AGenre == dwValTexte;
}
}  // namespace

void TRechercheTapee::AjouterCaractere(char16_t ACaractere) { AjouterUtf8(FTexte, ACaractere); }

void TRechercheTapee::RetirerDernier() { ::RetirerDernier(FTexte); }

void TRechercheTapee::Vider()
{
  FDerniereCorrespondance = TMatchParse{};
  FTexte.clear();
  FMode = rtAucune;
}

std::string TRechercheTapee::TexteEtiquette(bool AEspion) const
{
  if (!AEspion || FMode == rtAucune) return FTexte;
  // The names stand in the order of TypeMethodeParseur, whose value is the index; a change there
  // must be repeated here.
  static constexpr const char* methodes[] = {"apValeur", "apValeurPresque", "apValeurTexte", "apValeurTextePresque",
                                             "apStartsWith", "apOrd", "apPire"};
  const std::size_t m = FDerniereCorrespondance.Methode;
  return FTexte + " " + (FMode == rtParseur ? "Code externe produit" : m < std::size(methodes) ? methodes[m] : "");
}

std::int32_t TRechercheTapee::CalculerDelai()
{
  // Characters are counted, not bytes, so an accented letter adds 300 ms once: three letters give
  // 1900 ms.
  FDelai = 1000 + 300 * static_cast<std::int32_t>(std::min<std::size_t>(5, Longueur(FTexte)));
  return FDelai;
}

// Holds one entry per method. A second candidate replaces the first when it is deeper, or as deep
// and nearer; on a full tie it does so only if the held one has Avant false. The weight is not
// updated, so a method must keep the same one in its calls. FCache must be set beforehand.
void TRechercheTapee::AjouterCorrespondance(TypeMethodeParseur AMethode, std::uint8_t APonderation, std::int32_t AIndex,
                                            double ADistance, std::int32_t AProfondeur, bool AAvant)
{
  ADistance = std::fabs(ADistance);
  auto genre = [this, AIndex] {
    return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FCache->size())
               ? (*FCache)[static_cast<std::size_t>(AIndex)].FDrawCell
               : dwDefault;
  };
  for (TMatchParse& m : FCorrespondances)
  {
    if (m.Methode != AMethode) continue;
    if (AProfondeur > m.Profondeur || (AProfondeur == m.Profondeur && ADistance < m.Distance) ||
        (AProfondeur == m.Profondeur && ADistance == m.Distance && !m.Avant))
    {
      m.Index = AIndex;
      m.Distance = ADistance;
      m.Profondeur = AProfondeur;
      m.Avant = AAvant;
      m.TypeCell = genre();
    }
    return;
  }
  FCorrespondances.push_back(TMatchParse{AMethode, APonderation, AIndex, ADistance, AProfondeur, AAvant, genre()});
}

// True only when the whole typed text opens the row's text. A near miss is recorded as apOrd and
// gives false, so the scan goes on and later rows can do better. Row "marc" against "mas" gives
// depth 3, distance 1 between 'r' and 's', and Avant false as 's' comes after.
bool TRechercheTapee::ComparerTexteRecherche(std::int32_t AIndex, const std::string& ATexte, const std::string& ATape,
                                    bool APresque)
{
  if (ATexte.empty() || ATape.empty()) return false;
  const std::size_t n = std::min(ATexte.size(), ATape.size());
  std::size_t j = static_cast<std::size_t>(std::mismatch(ATexte.begin(), ATexte.begin() + static_cast<std::ptrdiff_t>(n), ATape.begin()).first -
                                           ATexte.begin());
  if (j == ATape.size())
  {
    AjouterCorrespondance(apStartsWith, 4, AIndex, 0, 0, false);
    return true;
  }
  // The row's text a prefix of the typed one: no character to compare.
  if (!APresque || j == ATexte.size()) return false;
  // Back to the first byte of the differing character, the same in both texts.
  while (j > 0 && (static_cast<unsigned char>(ATexte[j]) & 0xC0) == 0x80) --j;
  // Starting at 1 keeps the depth of an apOrd above 0, which the final choice in Chercher relies
  // on.
  std::int32_t position = 1;
  for (std::size_t i = 0; i < j; ++i)
    if ((static_cast<unsigned char>(ATexte[i]) & 0xC0) != 0x80) ++position;
  std::size_t i = j;
  const char32_t s = PointSuivant(ATexte, i);
  i = j;
  const char32_t u = PointSuivant(ATape, i);
  AjouterCorrespondance(apOrd, 4, AIndex, std::fabs(double(s) - double(u)), position, u < s);
  return false;
}

bool TRechercheTapee::Chercher(std::vector<TypeInfosCell>& ACache, TypeDrawCell AGenre, bool AChange,
                               std::int32_t AHauteur, TMatchParse& AMeilleur)
{
  // The compared texts side by side: one walk over them touches little memory.
  if (AChange || FTextesCache.size() != ACache.size())
  {
    FTextesCache.clear();
    FGenresCache.clear();
    FTextesCache.reserve(ACache.size());
    FGenresCache.reserve(ACache.size());
    for (TypeInfosCell& e : ACache)
    {
      FTextesCache.push_back(e.ToString());
      FGenresCache.push_back(e.FDrawCell);
    }
  }
  const auto taille = static_cast<std::int32_t>(ACache.size());
  if (taille < FPlageDebut) return false;
  FCache = &ACache;
  FPlageFin = std::min(FPlageFin, taille - 1);
  FMode = rtCache;
  // Only the typed side is folded here, so the row texts must come from ToString in lower case and
  // without accents to match.
  const std::string t = Couper(SupprimerAccents(MinusculesLocale(FTexte)), 20);
  TypeInfosCell k = TypeInfosCell::CreateDepuisChaine(t);
  std::int32_t dessous = -1;
  FCorrespondances.clear();
  double refDate = 0;
  if (AGenre == dwDate)
  {
    // A partial date: the missing month or year from the first dated row, else today.
    std::uint16_t a = 0, m = 0, j = 0;
    if (LireDatePartielle(t, a, m, j))
    {
      double reference = std::floor(double(MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false)));
      for (std::int32_t i = FPlageDebut; i <= FPlageFin; ++i)
        if (const TypeInfosCell& e = ACache[static_cast<std::size_t>(i)]; e.FDrawCell == dwDate && e.FValue > 0)
        {
          reference = e.FValue;
          break;
        }
      refDate = DateComposee(reference, a, m, j);
    }
  }
  for (std::int32_t i = FPlageDebut; i <= FPlageFin; ++i)
  {
    const auto u = static_cast<std::size_t>(i);
    TypeInfosCell& e = ACache[u];
    bool arret = false;
    switch (AGenre)
    {
      case dwNombre:
      case dwTime:
      case dwDuree:
        // Rows rise in value, so the first one above the typed value ends the scan. With 10, 20,
        // 30 and 25 typed, 30 is kept as apValeurPresque, distance 5, Avant true.
        if (e.FValue == k.FValue)
        {
          AjouterCorrespondance(apValeur, 4, i, 0, 0, false);
          arret = true;
        }
        else if (e.FValue > k.FValue)
        {
          if (FCorrespondances.empty()) AjouterCorrespondance(apValeurPresque, 3, i, e.FValue - k.FValue, 0, true);
          arret = true;
        }
        else if (GenreValeur(k.FDrawCell))
          dessous = i;
        break;
      case dwDate:
        if (e.FValue == refDate)
        {
          AjouterCorrespondance(apValeur, 4, i, 0, 0, false);
          arret = true;
        }
        else if (e.FValue > refDate)
        {
          AjouterCorrespondance(apValeurPresque, 3, i, e.FValue - k.FValue, 0, true);
          arret = true;
        }
        break;
      case dwValTexte:
        // A higher value ends the scan, but counts as a near match only if no row of equal value
        // left an apOrd. Among equal values, an empty typed suffix takes the first row; otherwise
        // the suffixes are compared as texts.
        if (e.FValue > k.FValue)
        {
          if (FCorrespondances.empty()) AjouterCorrespondance(apValeurTextePresque, 3, i, e.FValue - k.FValue, 0, true);
          arret = true;
        }
        else if (e.FValue == k.FValue && k.FSuffix.empty())
        {
          AjouterCorrespondance(apValeur, 4, i, 0, 0, false);
          arret = true;
        }
        else if (e.FValue == k.FValue && ComparerTexteRecherche(i, e.FSuffix, k.FSuffix, true))
          arret = true;
        else if (GenreValeur(k.FDrawCell))
          dessous = i;
        break;
      default:
        arret = ComparerTexteRecherche(i, FTextesCache[static_cast<std::size_t>(i)], t, true);
        break;
    }
    if (arret) break;
    // Reached by rows that did not stop the scan: the last one of the typed text's kind becomes
    // the apPire fallback.
    if (FGenresCache[u] == k.FDrawCell) dessous = i;
  }
  // Runs when there is no match or only a near value. Typed 25 over 100 and 250 first keeps 100 at
  // distance 75; a row text "250" then adds a prefix match at distance 0, which wins. An empty
  // text is barred because it would open any row.
  if (std::none_of(FCorrespondances.begin(), FCorrespondances.end(), [](const TMatchParse& m) { return m.Ponderation == 4; }))
    for (std::int32_t i = FPlageDebut; i <= FPlageFin; ++i)
      if (const std::string& s = FTextesCache[static_cast<std::size_t>(i)]; !t.empty() && s.compare(0, t.size(), t) == 0)
      {
        AjouterCorrespondance(apStartsWith, 4, i, 0, 0, false);
        break;
      }
  if (FCorrespondances.empty() && dessous >= 0) AjouterCorrespondance(apPire, 1, dessous, AHauteur, 0, false);
  // Weight 0 also tells the caller that nothing was found: the result is true even then, and
  // Methode and Index keep what was passed in.
  AMeilleur.Ponderation = 0;
  AMeilleur.Distance = 2.0 * AHauteur;
  AMeilleur.Profondeur = 0;
  AMeilleur.Avant = true;
  // Depth counts only once the held match has one, so an apOrd cannot oust a prefix match, whose
  // depth is 0. In a grid of 5 rows an apOrd at distance 25 misses the limit of 10, yet enters by
  // its weight, 4 over 0.
  for (const TMatchParse& m : FCorrespondances)
    if (m.Distance < AMeilleur.Distance || (AMeilleur.Profondeur > 0 && m.Profondeur > AMeilleur.Profondeur) ||
        (m.Distance == AMeilleur.Distance && !AMeilleur.Avant && !m.Avant) || (m.Distance != AMeilleur.Distance && m.Ponderation > AMeilleur.Ponderation))
      AMeilleur = m;
  return true;
}

