#include "framework/mail/EncodageEnteteMime.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
constexpr std::string_view DebutMotEncode = "=?utf-8?Q?";
constexpr std::string_view FinMotEncode = "?=";
constexpr std::int64_t CoutOuverture = 10;
constexpr std::int64_t CoutFermeture = 2;
// Folded lines stay within the recommended 78 characters where the words allow it.
constexpr std::size_t TailleLigneRepliee = 78;
constexpr char Hexa[] = "0123456789ABCDEF";

bool EstBlancEntete(unsigned char c) { return c == ' ' || c == '\t'; }

// Bytes written as they are in the Q encoding; every other one as "=" and two hex digits.
constexpr std::array<bool, 256> TableLitteraux = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("!*+-/")) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = true;
  return t;
}();

bool EstLitteral(unsigned char c) { return TableLitteraux[c]; }

// REQUIRES: room for 3 bytes at AEcriture.
char* EncoderOctet(char* AEcriture, unsigned char c)
{
  if (EstLitteral(c))
  {
    *AEcriture++ = static_cast<char>(c);
    return AEcriture;
  }
  AEcriture[0] = '=';
  AEcriture[1] = Hexa[c >> 4];
  AEcriture[2] = Hexa[c & 15];
  return AEcriture + 3;
}

void EncoderOctet(std::string& ASortie, unsigned char c)
{
  char tampon[3];
  ASortie.append(tampon, EncoderOctet(tampon, c));
}

// A piece as offsets into the line, so that a long subject costs no allocation per word.
// One byte per piece: marked (to be encoded) or not.
using Marques = std::vector<std::uint8_t>;

struct Morceau
{
  std::uint32_t Debut = 0;
  std::uint32_t Taille = 0;
  // Where its Q form starts in the line encoded whole, and its length.
  std::uint32_t DebutEncode = 0;
  std::uint32_t TailleEncodee = 0;
  bool Etendu = false;
  bool Guillemet = false;
  bool Parenthese = false;
  bool Blanc = false;
};

// Each byte's Q form, packed in the low bytes, and its length.
constexpr std::array<std::uint32_t, 256> TableEncodage = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t c = 0; c < 256; ++c)
    t[c] = TableLitteraux[c] ? c
                             : (static_cast<std::uint32_t>('=') | static_cast<std::uint32_t>(Hexa[c >> 4]) << 8 |
                                static_cast<std::uint32_t>(Hexa[c & 15]) << 16);
  return t;
}();

enum : std::uint8_t
{
  CL_Blanc = 1,
  CL_Etendu = 2,
  CL_Guillemet = 4,
  CL_Parenthese = 8,
};

constexpr std::array<std::uint8_t, 256> TableClasses = [] {
  std::array<std::uint8_t, 256> t{};
  t[' '] = t['\t'] = CL_Blanc;
  for (int c = 128; c < 256; ++c) t[static_cast<std::size_t>(c)] = CL_Etendu;
  t['"'] = CL_Guillemet;
  t['('] = t[')'] = CL_Parenthese;
  return t;
}();

// The line cut into pieces, as arrays: piece j ends at Fins[j] in the line and at
// FinsEncodees[j] in the line encoded whole; Classes[j] holds its bytes' classes.
struct Decoupage
{
  std::unique_ptr<std::uint32_t[]> Tampon;
  const std::uint32_t* Fins = nullptr;
  const std::uint32_t* FinsEncodees = nullptr;
  const std::uint8_t* Classes = nullptr;
  std::size_t Nombre = 0;
  std::uint8_t Toutes = 0;

  std::uint32_t Debut(std::size_t j) const { return j == 0 ? 0 : Fins[j - 1]; }
  std::uint32_t DebutEncode(std::size_t j) const { return j == 0 ? 0 : FinsEncodees[j - 1]; }
};

// The whole line is Q-encoded into AEncode as it is cut (the encoded words are then
// copied from there). REQUIRES: AEncode holds 3 bytes per byte of the line, plus 4.
Decoupage DecouperLigne(std::string_view AEntete, char* AEncode)
{
  const auto* d = reinterpret_cast<const unsigned char*>(AEntete.data());
  const std::size_t n = AEntete.size();
  Decoupage r;
  if (n == 0) return r;
  // Without a branch per word: every byte writes the end of the piece it belongs to, and
  // a change between blank and not blank moves to the next piece.
  // One allocation: the ends, the encoded ends, then the classes of the pieces.
  r.Tampon = std::make_unique_for_overwrite<std::uint32_t[]>(2 * n + (n + 3) / 4);
  std::uint32_t* const fins = r.Tampon.get();
  std::uint32_t* const finsEncodees = fins + n;
  auto* const classes = reinterpret_cast<std::uint8_t*>(finsEncodees + n);
  std::size_t dernier = 0;
  std::uint8_t blancPrecedent = TableClasses[d[0]] & CL_Blanc;
  std::uint8_t classesMorceau = 0, toutes = 0;
  std::uint32_t encodee = 0;
  char* const encode = AEncode;
  for (std::size_t i = 0; i < n; ++i)
  {
    const unsigned char c = d[i];
    const std::uint8_t k = TableClasses[c];
    const std::uint8_t blanc = k & CL_Blanc;
    const std::uint8_t change = blanc != blancPrecedent;
    dernier += change;
    blancPrecedent = blanc;
    // Kept in a register: a read-modify-write in memory would chain every byte.
    classesMorceau = static_cast<std::uint8_t>((classesMorceau & (change - 1)) | k);
    classes[dernier] = classesMorceau;
    toutes |= k;
    const std::uint32_t forme = TableEncodage[c];
    std::memcpy(encode + encodee, &forme, 4);  // little-endian: the form's bytes in order
    encodee += TableLitteraux[c] ? 1 : 3;
    fins[dernier] = static_cast<std::uint32_t>(i + 1);
    finsEncodees[dernier] = encodee;
  }
  r.Fins = fins;
  r.FinsEncodees = finsEncodees;
  r.Classes = classes;
  r.Nombre = dernier + 1;
  r.Toutes = toutes;
  return r;
}

std::vector<Morceau> Morceaux(const Decoupage& ADecoupage, bool AGuillemetsAparies)
{
  std::vector<Morceau> morceaux(ADecoupage.Nombre);
  for (std::size_t j = 0; j < ADecoupage.Nombre; ++j)
  {
    Morceau& m = morceaux[j];
    const std::uint8_t classes = ADecoupage.Classes[j];
    m.Debut = ADecoupage.Debut(j);
    m.Taille = ADecoupage.Fins[j] - m.Debut;
    m.DebutEncode = ADecoupage.DebutEncode(j);
    m.TailleEncodee = ADecoupage.FinsEncodees[j] - m.DebutEncode;
    m.Etendu = classes & CL_Etendu;
    m.Guillemet = AGuillemetsAparies && (classes & CL_Guillemet);
    m.Parenthese = AGuillemetsAparies && (classes & CL_Parenthese);
    m.Blanc = classes & CL_Blanc;
  }
  return morceaux;
}

std::vector<Morceau> Morceaux(std::string_view AEntete, bool AGuillemetsAparies, char* AEncode)
{
  return Morceaux(DecouperLigne(AEntete, AEncode), AGuillemetsAparies);
}

// Without quotes to pair the gaps are independent: one walk over the pieces finds them,
// and the line is written from the gaps left out, with no mark per piece. The same
// choice as ChoisirTrousIndependants after PrendreBlancsEntreMotsEncodes.
// REQUIRES: an extended byte in the line.
std::string EcrireSansGuillemets(std::string_view AEntete, const Decoupage& AD, const char* AEncode)
{
  struct TrouRapide
  {
    std::uint32_t Premier, Fermant;
    std::int64_t Delta;
  };
  std::vector<TrouRapide> trous;
  trous.reserve(AD.Nombre / 2 + 1);
  std::size_t premierMarque = AD.Nombre, dernierMarque = 0;
  for (std::size_t j = 0; j < AD.Nombre; ++j)
  {
    if (!(AD.Classes[j] & CL_Etendu)) continue;
    if (premierMarque == AD.Nombre)
      premierMarque = j;
    else if (j > dernierMarque + 2 || !(AD.Classes[dernierMarque + 1] & CL_Blanc))
    {
      // A lone blank piece between two encoded words is always taken in.
      const std::int64_t clair = AD.Debut(j) - AD.Debut(dernierMarque + 1);
      const std::int64_t encode = AD.DebutEncode(j) - AD.DebutEncode(dernierMarque + 1);
      trous.push_back({static_cast<std::uint32_t>(dernierMarque + 1), static_cast<std::uint32_t>(j),
                       encode - clair - CoutOuverture - CoutFermeture});
    }
    dernierMarque = j;
  }
  std::size_t fin = 0;
  for (std::size_t k = 0; k < trous.size(); ++k)
    if (trous[k].Delta < 0) fin = k + 1;
  // The gaps left out, in order.
  std::size_t restants = 0;
  for (std::size_t k = 0; k < trous.size(); ++k)
    if (k >= fin || trous[k].Delta > 0) trous[restants++] = trous[k];
  trous.resize(restants);

  const std::size_t debutMots = AD.Debut(premierMarque), finMots = AD.Fins[dernierMarque];
  std::size_t taille = debutMots + (AEntete.size() - finMots);
  std::uint32_t debutMot = static_cast<std::uint32_t>(premierMarque);
  for (const TrouRapide& t : trous)
  {
    taille += DebutMotEncode.size() + FinMotEncode.size() + AD.DebutEncode(t.Premier) - AD.DebutEncode(debutMot) +
              AD.Debut(t.Fermant) - AD.Debut(t.Premier);
    debutMot = t.Fermant;
  }
  taille += DebutMotEncode.size() + FinMotEncode.size() + AD.FinsEncodees[dernierMarque] - AD.DebutEncode(debutMot);

  std::string sortie(taille, '\0');
  char* e = sortie.data();
  auto copier = [&e](const char* ADonnees, std::size_t ATaille) {
    std::memcpy(e, ADonnees, ATaille);
    e += ATaille;
  };
  copier(AEntete.data(), debutMots);
  debutMot = static_cast<std::uint32_t>(premierMarque);
  for (const TrouRapide& t : trous)
  {
    copier(DebutMotEncode.data(), DebutMotEncode.size());
    copier(AEncode + AD.DebutEncode(debutMot), AD.DebutEncode(t.Premier) - AD.DebutEncode(debutMot));
    copier(FinMotEncode.data(), FinMotEncode.size());
    copier(AEntete.data() + AD.Debut(t.Premier), AD.Debut(t.Fermant) - AD.Debut(t.Premier));
    debutMot = t.Fermant;
  }
  copier(DebutMotEncode.data(), DebutMotEncode.size());
  copier(AEncode + AD.DebutEncode(debutMot), AD.FinsEncodees[dernierMarque] - AD.DebutEncode(debutMot));
  copier(FinMotEncode.data(), FinMotEncode.size());
  copier(AEntete.data() + finMots, AEntete.size() - finMots);
  return sortie;
}

// Room for the line encoded whole.
std::unique_ptr<char[]> TamponEncodage(std::string_view AEntete)
{
  return std::make_unique_for_overwrite<char[]>(AEntete.size() * 3 + 4);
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

std::vector<Trou> Trous(const std::vector<Morceau>& AMorceaux, const Marques& AMarques)
{
  std::vector<Trou> trous;
  trous.reserve(AMorceaux.size() / 2 + 1);
  const std::size_t n = AMorceaux.size();
  std::size_t i = 0;
  while (i < n && !AMarques[i]) ++i;
  while (i < n)
  {
    while (i < n && AMarques[i]) ++i;
    const std::size_t premier = i;
    while (i < n && !AMarques[i]) ++i;
    if (i == n) break;
    bool guillemet = false;
    for (std::size_t j = premier; j < i && !guillemet; ++j) guillemet = AMorceaux[j].Guillemet;
    // Pieces are contiguous: the gap's lengths are differences of offsets.
    const std::int64_t clair = AMorceaux[i].Debut - AMorceaux[premier].Debut;
    const std::int64_t encode = AMorceaux[i].DebutEncode - AMorceaux[premier].DebutEncode;
    trous.push_back({premier, i, encode - clair - CoutOuverture - CoutFermeture, guillemet});
  }
  return trous;
}

std::int64_t Cout(const std::vector<Morceau>& AMorceaux, const Marques& AMarques)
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

void Remplir(Marques& AMarques, const Trou& ATrou)
{
  std::fill(AMarques.begin() + static_cast<std::ptrdiff_t>(ATrou.Premier),
            AMarques.begin() + static_cast<std::ptrdiff_t>(ATrou.Fermant), true);
}

// Gaps that no longer interact: taking one changes the cost by its own delta alone. The
// search that tries every subset in order, keeping a trial only when strictly cheaper,
// ends with every gap of negative delta taken, and those of zero delta that come before
// the last negative one.
void ChoisirTrousIndependants(Marques& AMarques, const std::vector<Trou>& ATrous)
{
  std::size_t fin = 0;
  for (std::size_t k = 0; k < ATrous.size(); ++k)
    if (ATrous[k].Delta < 0) fin = k + 1;
  for (std::size_t k = 0; k < fin; ++k)
    if (ATrous[k].Delta <= 0) Remplir(AMarques, ATrous[k]);
}

// Blanks alone between two encoded words would be dropped by every reader (they only
// separate the words): such a gap always goes into the encoded word, as "=20".
void PrendreBlancsEntreMotsEncodes(const std::vector<Morceau>& AMorceaux, Marques& AMarques)
{
  for (std::size_t i = 1; i + 1 < AMorceaux.size(); ++i)
    if (AMorceaux[i].Blanc && !AMarques[i] && AMarques[i - 1] && AMarques[i + 1]) AMarques[i] = true;
}

void MarquerGuillemets(const std::vector<Morceau>& AMorceaux, Marques& AMarques)
{
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
    if (AMorceaux[i].Guillemet || AMorceaux[i].Parenthese) AMarques[i] = true;
  PrendreBlancsEntreMotsEncodes(AMorceaux, AMarques);
}

Marques MarquesInitiales(const std::vector<Morceau>& AMorceaux, bool AGuillemetsAparies, bool& APropage)
{
  Marques marques(AMorceaux.size());
  APropage = false;
  for (std::size_t i = 0; i < AMorceaux.size(); ++i)
  {
    marques[i] = AMorceaux[i].Etendu;
    if (marques[i] && AMorceaux[i].Guillemet) APropage = AGuillemetsAparies;
  }
  if (APropage)
    MarquerGuillemets(AMorceaux, marques);
  else
    PrendreBlancsEntreMotsEncodes(AMorceaux, marques);
  return marques;
}

// The search taking gaps in line order, each trial improved by the gaps after it. A gap
// holding a double quote, once taken, also marks every quote and parenthesis piece;
// after that the gaps are independent again. Before it, the cost of a path splits in
// two worlds: no quote gap taken (the gaps' own deltas), or a first quote gap k taken
// (the deltas measured with the quotes marked). Prefix sums and a suffix minimum give
// the best cost reachable from any node in constant time, and the walk follows the
// first trial reaching it, as the search keeps it.
Marques ChoisirMarques(const std::vector<Morceau>& AMorceaux, bool AGuillemetsAparies)
{
  bool propage = false;
  Marques marques = MarquesInitiales(AMorceaux, AGuillemetsAparies, propage);
  const std::vector<Trou> trous = Trous(AMorceaux, marques);
  const bool trouAGuillemet =
      std::any_of(trous.begin(), trous.end(), [](const Trou& t) { return t.Guillemet; });
  if (!AGuillemetsAparies || propage || !trouAGuillemet)
  {
    ChoisirTrousIndependants(marques, trous);
    return marques;
  }

  Marques marquesB = marques;
  MarquerGuillemets(AMorceaux, marquesB);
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
      MarquerGuillemets(AMorceaux, marques);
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
                          const Marques& AMarques)
{
  constexpr std::size_t TailleUtile = TEncodageEnteteMime::TailleMaxMotEncode - DebutMotEncode.size() - FinMotEncode.size();
  std::vector<Jeton> jetons;
  std::size_t i = 0;
  while (i < AMorceaux.size())
  {
    if (!AMarques[i])
    {
      const std::string_view v = AEntete.substr(AMorceaux[i].Debut, AMorceaux[i].Taille);
      jetons.push_back({std::string(v), EstBlancEntete(static_cast<unsigned char>(v[0])) ? Coupure::AvantBlanc : Coupure::Aucune});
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

std::string Replier(std::string_view AEntete, const std::vector<Morceau>& AMorceaux, const Marques& AMarques)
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
    // Never right after the header's name: some readers would keep the folded blank
    // at the head of the value.
    const bool replier = jeton.Avant != Coupure::Aucune && j > 1 && ligne > 1 && ligne + besoin > TailleLigneRepliee;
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

std::string Ecrire(std::string_view AEntete, const std::vector<Morceau>& AMorceaux, const Marques& AMarques,
                   const char* AEncode)
{
  std::size_t taille = 0;
  std::size_t i = 0;
  // Runs of equal marks: an encoded word is its pieces' Q forms, contiguous in AEncode.
  auto finSerie = [&](std::size_t ADebut) {
    std::size_t fin = ADebut;
    while (fin < AMorceaux.size() && AMarques[fin] == AMarques[ADebut]) ++fin;
    return fin;
  };
  for (i = 0; i < AMorceaux.size(); i = finSerie(i))
  {
    const Morceau& premier = AMorceaux[i];
    const Morceau& dernier = AMorceaux[finSerie(i) - 1];
    taille += AMarques[i] ? DebutMotEncode.size() + FinMotEncode.size() + dernier.DebutEncode + dernier.TailleEncodee -
                                premier.DebutEncode
                          : dernier.Debut + dernier.Taille - premier.Debut;
  }
  std::string sortie(taille, '\0');
  char* e = sortie.data();
  auto copier = [&e](const char* ADonnees, std::size_t ATaille) {
    std::memcpy(e, ADonnees, ATaille);
    e += ATaille;
  };
  for (i = 0; i < AMorceaux.size();)
  {
    const std::size_t fin = finSerie(i);
    const Morceau& premier = AMorceaux[i];
    const Morceau& dernier = AMorceaux[fin - 1];
    if (AMarques[i])
    {
      copier(DebutMotEncode.data(), DebutMotEncode.size());
      copier(AEncode + premier.DebutEncode, dernier.DebutEncode + dernier.TailleEncodee - premier.DebutEncode);
      copier(FinMotEncode.data(), FinMotEncode.size());
    }
    else
      copier(AEntete.data() + premier.Debut, dernier.Debut + dernier.Taille - premier.Debut);
    i = fin;
  }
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
  const auto encode = TamponEncodage(AEntete);
  for (const Morceau& m : Morceaux(AEntete, AGuillemetsAparies, encode.get()))
    resultat.push_back(TypeMorceauEnteteMime::Create(AEntete.substr(m.Debut, m.Taille), AGuillemetsAparies));
  return resultat;
}

std::vector<bool> TEncodageEnteteMime::MeilleuresMarques(std::string_view AEntete, bool AGuillemetsAparies)
{
  const auto encode = TamponEncodage(AEntete);
  const Marques marques = ChoisirMarques(Morceaux(AEntete, AGuillemetsAparies, encode.get()), AGuillemetsAparies);
  return std::vector<bool>(marques.begin(), marques.end());
}

std::string TEncodageEnteteMime::EcrireSelonMarques(std::string_view AEntete, const std::vector<bool>& AMarques)
{
  const auto encode = TamponEncodage(AEntete);
  const std::vector<Morceau> morceaux = Morceaux(AEntete, false, encode.get());
  return Ecrire(AEntete, morceaux, Marques(AMarques.begin(), AMarques.end()), encode.get());
}

std::string TEncodageEnteteMime::EncoderEntete(std::string_view AEntete, bool AGuillemetsAparies)
{
  const auto encode = TamponEncodage(AEntete);
  const Decoupage decoupage = DecouperLigne(AEntete, encode.get());
  if (!(decoupage.Toutes & CL_Etendu)) return std::string(AEntete);
  if (!AGuillemetsAparies || !(decoupage.Toutes & (CL_Guillemet | CL_Parenthese)))
  {
    std::string ligne = EcrireSansGuillemets(AEntete, decoupage, encode.get());
    if (ligne.size() <= TailleMaxLigne) return ligne;
  }
  const std::vector<Morceau> morceaux = Morceaux(decoupage, AGuillemetsAparies);
  const Marques marques = ChoisirMarques(morceaux, AGuillemetsAparies);
  std::string ligne = Ecrire(AEntete, morceaux, marques, encode.get());
  if (ligne.size() <= TailleMaxLigne) return ligne;
  return Replier(AEntete, morceaux, marques);
}
