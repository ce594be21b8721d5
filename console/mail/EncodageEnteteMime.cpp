#include "console/mail/EncodageEnteteMime.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr std::string_view DebutMotEncode = "=?utf-8?Q?";
constexpr std::string_view FinMotEncode = "?=";
constexpr std::int64_t CoutOuverture = 10;
constexpr std::int64_t CoutFermeture = 2;
// Folded lines stay within the recommended 78 characters where the words allow it.
constexpr std::size_t TailleLigneRepliee = 78;
constexpr char Hexa[] = "0123456789ABCDEF";

bool EstBlanc(unsigned char c) { return c == ' ' || c == '\t'; }

constexpr bool EstLitteral(unsigned char c)
{
  return c == '!' || c == '*' || c == '+' || c == '-' || c == '/' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void EncoderOctet(std::string& ASortie, unsigned char c)
{
  if (EstLitteral(c))
    ASortie += static_cast<char>(c);
  else
  {
    ASortie += '=';
    ASortie += Hexa[c >> 4];
    ASortie += Hexa[c & 15];
  }
}

// A piece as offsets into the line, so that a long subject costs no allocation per word.
struct Morceau
{
  std::uint32_t Debut = 0;
  std::uint32_t Taille = 0;
  std::uint32_t TailleEncodee = 0;
  bool Etendu = false;
  bool Guillemet = false;
  bool Parenthese = false;
};

std::vector<Morceau> Morceaux(std::string_view AEntete, bool AGuillemetsAparies)
{
  std::vector<Morceau> morceaux;
  morceaux.reserve(AEntete.size() / 4 + 2);
  std::size_t i = 0;
  while (i < AEntete.size())
  {
    Morceau m;
    m.Debut = static_cast<std::uint32_t>(i);
    const bool blanc = EstBlanc(static_cast<unsigned char>(AEntete[i]));
    for (; i < AEntete.size() && EstBlanc(static_cast<unsigned char>(AEntete[i])) == blanc; ++i)
    {
      const auto c = static_cast<unsigned char>(AEntete[i]);
      m.TailleEncodee += EstLitteral(c) ? 1 : 3;
      if (c >= 128) m.Etendu = true;
      if (AGuillemetsAparies && c == '"') m.Guillemet = true;
      if (AGuillemetsAparies && (c == '(' || c == ')')) m.Parenthese = true;
    }
    m.Taille = static_cast<std::uint32_t>(i) - m.Debut;
    morceaux.push_back(m);
  }
  return morceaux;
}

// A run of unmarked pieces between two marked ones; Fermant is the marked piece closing it.
struct Trou
{
  std::size_t Premier;
  std::size_t Fermant;
  // Cost change when the gap joins the encoded words around it.
  std::int64_t Delta;
  bool Guillemet;
};

std::vector<Trou> Trous(const std::vector<Morceau>& AMorceaux, const std::vector<bool>& AMarques)
{
  std::vector<Trou> trous;
  std::size_t i = 0;
  const std::size_t n = AMorceaux.size();
  while (i < n && !AMarques[i]) ++i;
  while (i < n)
  {
    while (i < n && AMarques[i]) ++i;
    const std::size_t premier = i;
    std::int64_t clair = 0, encode = 0;
    bool guillemet = false;
    for (; i < n && !AMarques[i]; ++i)
    {
      clair += AMorceaux[i].Taille;
      encode += AMorceaux[i].TailleEncodee;
      guillemet = guillemet || AMorceaux[i].Guillemet;
    }
    if (i < n) trous.push_back({premier, i, encode - clair - CoutOuverture - CoutFermeture, guillemet});
  }
  return trous;
}

std::int64_t Cout(const std::vector<Morceau>& AMorceaux, const std::vector<bool>& AMarques)
{
  std::int64_t cout = 0;
  bool ouvert = false;
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
  {
    if (AMarques[i])
    {
      cout += AMorceaux[i].TailleEncodee + (ouvert ? 0 : CoutOuverture);
      ouvert = true;
    }
    else
    {
      cout += AMorceaux[i].Taille + (ouvert ? CoutFermeture : 0);
      ouvert = false;
    }
  }
  return cout + (ouvert ? CoutFermeture : 0);
}

void Remplir(std::vector<bool>& AMarques, const Trou& ATrou)
{
  std::fill(AMarques.begin() + static_cast<std::ptrdiff_t>(ATrou.Premier),
            AMarques.begin() + static_cast<std::ptrdiff_t>(ATrou.Fermant), true);
}

// Gaps that no longer interact: taking one changes the cost by its own delta alone. The
// search that tries every subset in order, keeping a trial only when strictly cheaper,
// ends with every gap of negative delta taken, and those of zero delta that come before
// the last negative one.
void ChoisirTrousIndependants(std::vector<bool>& AMarques, const std::vector<Trou>& ATrous)
{
  std::size_t fin = 0;
  for (std::size_t k = 0; k < ATrous.size(); ++k)
    if (ATrous[k].Delta < 0) fin = k + 1;
  for (std::size_t k = 0; k < fin; ++k)
    if (ATrous[k].Delta <= 0) Remplir(AMarques, ATrous[k]);
}

std::vector<bool> MarquesInitiales(const std::vector<Morceau>& AMorceaux, bool AGuillemetsAparies, bool& APropage)
{
  std::vector<bool> marques(AMorceaux.size());
  APropage = false;
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
  {
    marques[i] = AMorceaux[i].Etendu;
    if (marques[i] && AMorceaux[i].Guillemet) APropage = AGuillemetsAparies;
  }
  if (APropage)
    for (std::size_t i = 0; i < AMorceaux.size(); ++i)
      if (AMorceaux[i].Guillemet || AMorceaux[i].Parenthese) marques[i] = true;
  return marques;
}

// The search taking gaps in line order, each trial improved by the gaps after it. A gap
// holding a double quote, once taken, also marks every quote and parenthesis piece;
// after that the gaps are independent again. Before it, the cost of a path splits in
// two worlds: no quote gap taken (the gaps' own deltas), or a first quote gap k taken
// (the deltas measured with the quotes marked). Prefix sums and a suffix minimum give
// the best cost reachable from any node in constant time, and the walk follows the
// first trial reaching it, as the search keeps it.
std::vector<bool> ChoisirMarques(const std::vector<Morceau>& AMorceaux, bool AGuillemetsAparies)
{
  bool propage = false;
  std::vector<bool> marques = MarquesInitiales(AMorceaux, AGuillemetsAparies, propage);
  const std::vector<Trou> trous = Trous(AMorceaux, marques);
  const bool trouAGuillemet =
      std::any_of(trous.begin(), trous.end(), [](const Trou& t) { return t.Guillemet; });
  if (!AGuillemetsAparies || propage || !trouAGuillemet)
  {
    ChoisirTrousIndependants(marques, trous);
    return marques;
  }

  std::vector<bool> marquesB = marques;
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
    if (AMorceaux[i].Guillemet || AMorceaux[i].Parenthese) marquesB[i] = true;
  const std::vector<Trou> trousB = Trous(AMorceaux, marquesB);
  const std::int64_t coutA = Cout(AMorceaux, marques);
  const std::int64_t coutB = Cout(AMorceaux, marquesB);
  const std::size_t n = trous.size();
  constexpr std::int64_t Infini = std::numeric_limits<std::int64_t>::max() / 4;

  // DeltaB: taking gap k whole once quotes are marked (the sum of its sub-gaps).
  // GainApres: the best gains of the sub-gaps closing after gap k's closing piece.
  std::vector<std::int64_t> deltaB(n, 0), gainApres(n, 0);
  {
    std::vector<std::int64_t> suffixe(trousB.size() + 1, 0);
    for (std::size_t s = trousB.size(); s-- > 0;) suffixe[s] = suffixe[s + 1] + std::min<std::int64_t>(0, trousB[s].Delta);
    std::size_t s = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
      while (s < trousB.size() && trousB[s].Fermant <= trous[k].Fermant)
      {
        if (trousB[s].Premier >= trous[k].Premier) deltaB[k] += trousB[s].Delta;
        ++s;
      }
      gainApres[k] = suffixe[s];
    }
  }
  // GainA[p]: best gains of the non-quote gaps from p on, quotes never marked.
  // PrefixeB[p]: best gains of the non-quote gaps before p, quotes marked.
  // MinT[p]: best over quote gaps k >= p of PrefixeB[k] + DeltaB[k] + GainApres[k].
  std::vector<std::int64_t> gainA(n + 1, 0), prefixeB(n + 1, 0), minT(n + 1, Infini);
  for (std::size_t k = n; k-- > 0;)
    gainA[k] = gainA[k + 1] + (trous[k].Guillemet ? 0 : std::min<std::int64_t>(0, trous[k].Delta));
  for (std::size_t k = 0; k < n; ++k)
    prefixeB[k + 1] = prefixeB[k] + (trous[k].Guillemet ? 0 : std::min<std::int64_t>(0, deltaB[k]));
  for (std::size_t k = n; k-- > 0;)
    minT[k] = std::min(minT[k + 1], trous[k].Guillemet ? prefixeB[k] + deltaB[k] + gainApres[k] : Infini);

  // A node before any quote gap: its cost, the sum of its gaps' DeltaB, the next gap.
  auto meilleur = [&](std::int64_t ACout, std::int64_t ASommeB, std::size_t AP) {
    const std::int64_t b = minT[AP] >= Infini ? Infini : coutB + ASommeB + minT[AP] - prefixeB[AP];
    return std::min(ACout + gainA[AP], b);
  };
  std::int64_t cout = coutA, sommeB = 0;
  std::size_t p = 0;
  for (;;)
  {
    const std::int64_t cible = meilleur(cout, sommeB, p);
    if (cible >= cout) return marques;
    std::size_t g = p;
    for (; g < n; ++g)
    {
      const Trou& t = trous[g];
      if (!t.Guillemet)
      {
        if (meilleur(cout + t.Delta, sommeB + deltaB[g], g + 1) != cible) continue;
        Remplir(marques, t);
        cout += t.Delta;
        sommeB += deltaB[g];
        p = g + 1;
        break;
      }
      if (coutB + sommeB + deltaB[g] + gainApres[g] != cible) continue;
      Remplir(marques, t);
      for (std::size_t i = 0; i < AMorceaux.size(); ++i)
        if (AMorceaux[i].Guillemet || AMorceaux[i].Parenthese) marques[i] = true;
      std::vector<Trou> suite;
      for (const Trou& s : trousB)
        if (s.Fermant > t.Fermant) suite.push_back(s);
      ChoisirTrousIndependants(marques, suite);
      return marques;
    }
    if (g == n) return marques;  // unreachable: the target comes from one of the gaps
  }
}

// What the folding may do between two pieces of the written line.
enum class Coupure : std::uint8_t
{
  Aucune,
  // Before a blank outside the encoded words: CRLF, then the blank.
  AvantBlanc,
  // Between two parts of one encoded word: a blank, or CRLF and a blank.
  EntreMotsEncodes,
};

struct Jeton
{
  std::string Texte;
  Coupure Avant;
};

// The line cut where it may be folded, encoded words split at whole characters.
std::vector<Jeton> Jetons(std::string_view AEntete, const std::vector<Morceau>& AMorceaux,
                          const std::vector<bool>& AMarques)
{
  constexpr std::size_t TailleUtile = TEncodageEnteteMime::TailleMaxMotEncode - DebutMotEncode.size() - FinMotEncode.size();
  std::vector<Jeton> jetons;
  std::size_t i = 0;
  while (i < AMorceaux.size())
  {
    if (!AMarques[i])
    {
      const std::string_view v = AEntete.substr(AMorceaux[i].Debut, AMorceaux[i].Taille);
      jetons.push_back({std::string(v), EstBlanc(static_cast<unsigned char>(v[0])) ? Coupure::AvantBlanc : Coupure::Aucune});
      ++i;
      continue;
    }
    std::size_t fin = i;
    while (fin < AMorceaux.size() && AMarques[fin]) ++fin;
    const std::size_t debut = AMorceaux[i].Debut;
    const std::size_t finOctets = AMorceaux[fin - 1].Debut + AMorceaux[fin - 1].Taille;
    std::string texte;
    std::string caractere;
    Coupure avant = Coupure::Aucune;
    auto emettre = [&] {
      jetons.push_back({std::string(DebutMotEncode) + texte + std::string(FinMotEncode), avant});
      avant = Coupure::EntreMotsEncodes;
      texte.clear();
    };
    for (std::size_t o = debut; o < finOctets;)
    {
      // One character: a lead byte and its continuation bytes.
      caractere.clear();
      EncoderOctet(caractere, static_cast<unsigned char>(AEntete[o++]));
      while (o < finOctets && (static_cast<unsigned char>(AEntete[o]) & 0xC0) == 0x80)
        EncoderOctet(caractere, static_cast<unsigned char>(AEntete[o++]));
      if (!texte.empty() && texte.size() + caractere.size() > TailleUtile) emettre();
      texte += caractere;
    }
    emettre();
    i = fin;
  }
  return jetons;
}

std::string Replier(std::string_view AEntete, const std::vector<Morceau>& AMorceaux, const std::vector<bool>& AMarques)
{
  const std::vector<Jeton> jetons = Jetons(AEntete, AMorceaux, AMarques);
  std::string sortie;
  std::size_t ligne = 0;
  for (std::size_t j = 0; j < jetons.size(); ++j)
  {
    const Jeton& jeton = jetons[j];
    // A blank is folded with the word after it, so that the line holds both.
    std::size_t besoin = jeton.Texte.size();
    if (jeton.Avant == Coupure::AvantBlanc && j + 1 < jetons.size()) besoin += jetons[j + 1].Texte.size();
    if (jeton.Avant == Coupure::EntreMotsEncodes) besoin += 1;
    const bool replier = jeton.Avant != Coupure::Aucune && ligne > 1 && ligne + besoin > TailleLigneRepliee;
    if (replier)
    {
      sortie += "\r\n";
      ligne = 0;
    }
    if (jeton.Avant == Coupure::EntreMotsEncodes)
    {
      sortie += ' ';
      ++ligne;
    }
    sortie += jeton.Texte;
    ligne += jeton.Texte.size();
  }
  return sortie;
}

std::string Ecrire(std::string_view AEntete, const std::vector<Morceau>& AMorceaux, const std::vector<bool>& AMarques)
{
  std::string sortie;
  sortie.reserve(AEntete.size() * 3);
  bool ouvert = false;
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
  {
    const Morceau& m = AMorceaux[i];
    if (AMarques[i])
    {
      if (!ouvert) sortie += DebutMotEncode;
      for (std::size_t o = m.Debut; o < m.Debut + m.Taille; ++o) EncoderOctet(sortie, static_cast<unsigned char>(AEntete[o]));
    }
    else
    {
      if (ouvert) sortie += FinMotEncode;
      sortie.append(AEntete.substr(m.Debut, m.Taille));
    }
    ouvert = AMarques[i];
  }
  if (ouvert) sortie += FinMotEncode;
  return sortie;
}
}  // namespace

TypeMorceauEnteteMime TypeMorceauEnteteMime::Create(std::string_view AValeur, bool AGuillemetsAparies)
{
  TypeMorceauEnteteMime m;
  m.Valeur = AValeur;
  m.TailleValeur = static_cast<std::int32_t>(AValeur.size());
  for (char ch : AValeur)
  {
    const auto c = static_cast<unsigned char>(ch);
    EncoderOctet(m.ValeurEncodee, c);
    if (c >= 128) m.ContientUnCaractereEtendu = true;
    if (AGuillemetsAparies && c == '"') m.ContientUnGuillemet = true;
    if (AGuillemetsAparies && (c == '(' || c == ')')) m.ContientUneParenthese = true;
  }
  m.TailleValeurEncodee = static_cast<std::int32_t>(m.ValeurEncodee.size());
  return m;
}

TypeMorceauxEnteteMime TEncodageEnteteMime::Decouper(std::string_view AEntete, bool AGuillemetsAparies)
{
  TypeMorceauxEnteteMime resultat;
  for (const Morceau& m : Morceaux(AEntete, AGuillemetsAparies))
    resultat.push_back(TypeMorceauEnteteMime::Create(AEntete.substr(m.Debut, m.Taille), AGuillemetsAparies));
  return resultat;
}

std::vector<bool> TEncodageEnteteMime::MeilleuresMarques(std::string_view AEntete, bool AGuillemetsAparies)
{
  return ChoisirMarques(Morceaux(AEntete, AGuillemetsAparies), AGuillemetsAparies);
}

std::string TEncodageEnteteMime::EcrireSelonMarques(std::string_view AEntete, const std::vector<bool>& AMarques)
{
  return Ecrire(AEntete, Morceaux(AEntete, false), AMarques);
}

std::string TEncodageEnteteMime::EncoderEntete(std::string_view AEntete, bool AGuillemetsAparies)
{
  if (std::all_of(AEntete.begin(), AEntete.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
    return std::string(AEntete);
  const std::vector<Morceau> morceaux = Morceaux(AEntete, AGuillemetsAparies);
  const std::vector<bool> marques = ChoisirMarques(morceaux, AGuillemetsAparies);
  std::string ligne = Ecrire(AEntete, morceaux, marques);
  if (ligne.size() <= TailleMaxLigne) return ligne;
  return Replier(AEntete, morceaux, marques);
}
