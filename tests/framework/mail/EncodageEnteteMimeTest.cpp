// The header encoder: the examples and edge cases by table, the choice of encoded
// words against the exhaustive search it replaces (lines of up to 12 gaps, both quote
// modes), and the folding of a line too long for SMTP.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/mail/EncodageEnteteMime.h"

namespace encodage_entete_mime_test
{
// Tests the header encoder at three levels. Fixed tables give the exact text for whole headers and
// for one piece. Random lines are then cut by Decouper, and the marks that MeilleuresMarques
// picks, one per piece, must equal those of RechercheExhaustive, whose cost must in turn equal the
// size of what EcrireSelonMarques writes. Last, lines too long for SMTP go through EncoderEntete,
// are checked line by line, and are brought back to the source text by Decoder.
TEST(EncoderEntete, ExemplesEtCasLimites)
{
  // 9 + 1200 + 4 = 1213 bytes with nothing to encode: the length alone must neither fold the line
  // nor open an encoded word.
  const std::string asciiLong = "Subject: " + std::string(1200, 'a') + " fin";
  struct Cas
  {
    const char* Nom;
    std::string Entete;
    bool Guillemets;
    // The third row is a tie. Joining its two words saves 2 bytes of "?=" and 10 of "=?utf-8?Q?",
    // but codes six blanks as "=20", 2 bytes more each: 12 against 12. On a tie the words stay
    // apart.
    std::string Attendu;
  } cas[] = {
      {"un mot étendu", "Subject: Réunion", false, "Subject: =?utf-8?Q?R=C3=A9union?="},
      {"mots proches : un seul mot encodé", "Subject: Réunion du été", false,
       "Subject: =?utf-8?Q?R=C3=A9union=20du=20=C3=A9t=C3=A9?="},
      {"mots éloignés : deux mots encodés", "Subject: Réunion du conseil pedagogique et administratif été", false,
       "Subject: =?utf-8?Q?R=C3=A9union?= du conseil pedagogique et administratif =?utf-8?Q?=C3=A9t=C3=A9?="},
      {"blancs autour gardés dehors", "Subject:  \tÉté \t ", false, "Subject:  \t=?utf-8?Q?=C3=89t=C3=A9?= \t "},
      {"blancs seuls entre deux mots encodés : pris dedans", "Subject: été        été", false,
       "Subject: =?utf-8?Q?=C3=A9t=C3=A9=20=20=20=20=20=20=20=20=C3=A9t=C3=A9?="},
      {"tabulation dans un mot encodé", "Subject: é\té", false, "Subject: =?utf-8?Q?=C3=A9=09=C3=A9?="},
      {"souligné, égal et point d'interrogation codés", "Subject: é_=?", false, "Subject: =?utf-8?Q?=C3=A9=5F=3D=3F?="},
      {"ASCII long inchangé", asciiLong, false, asciiLong},
      {"ASCII inchangé, guillemets appariés", "TO: \"Jean (Dupont)\" <j@x.fr>", true, "TO: \"Jean (Dupont)\" <j@x.fr>"},
      {"nom entre guillemets", "From: \"Élodie Martin\" <e@x.fr>", true,
       "From: =?utf-8?Q?=22=C3=89lodie=20Martin=22?= <e@x.fr>"},
      {"guillemets non appariés : le guillemet fermant reste dehors", "From: \"Élodie Martin\" <e@x.fr>", false,
       "From: =?utf-8?Q?=22=C3=89lodie?= Martin\" <e@x.fr>"},
      {"parenthèses prises avec les guillemets", "TO: \"Zoé (ici)\" <z@x.fr>", true,
       "TO: =?utf-8?Q?=22Zo=C3=A9=20=28ici=29=22?= <z@x.fr>"},
  };
  for (const Cas& c : cas) EXPECT_EQ(TEncodageEnteteMime::EncoderEntete(c.Entete, c.Guillemets), c.Attendu) << c.Nom;
}

TEST(MorceauEnteteMime, EncodageQ)
{
  const TypeMorceauEnteteMime m = TypeMorceauEnteteMime::Create("aZ9!*+-/ _=?\"()é", true);
  EXPECT_EQ(m.ValeurEncodee, "aZ9!*+-/=20=5F=3D=3F=22=28=29=C3=A9");
  // Sizes are in bytes: 8 characters kept, 7 coded and the 2 bytes of "é" make 17. The encoded
  // size is 8 + 7*3 + 2*3 = 35.
  EXPECT_EQ(m.TailleValeur, 17);
  EXPECT_EQ(m.TailleValeurEncodee, static_cast<std::int32_t>(m.ValeurEncodee.size()));
  EXPECT_TRUE(m.ContientUnCaractereEtendu);
  EXPECT_TRUE(m.ContientUnGuillemet);
  EXPECT_TRUE(m.ContientUneParenthese);
  // With false the quote and the parentheses are present but not flagged, so they can't pull other
  // pieces into an encoded word.
  const TypeMorceauEnteteMime sans = TypeMorceauEnteteMime::Create("\"()", false);
  EXPECT_FALSE(sans.ContientUnGuillemet || sans.ContientUneParenthese || sans.ContientUnCaractereEtendu);
}

// The search as first written: every gap taken in turn, each trial improved by the gaps
// closing after it, a trial kept only when strictly cheaper.
class RechercheExhaustive
{
public:
  RechercheExhaustive(const TypeMorceauxEnteteMime& AMorceaux, bool AGuillemets) : FM(AMorceaux), FGuillemets(AGuillemets) {}

  // Returns one mark per piece. Above AMaxTrous starting gaps it returns an empty vector and
  // leaves ACout unwritten, so the caller must look at ATrousInitiaux first. The limit bounds the
  // work: without propagation, n gaps mean 2^n calls of Ameliorer, 4096 for 12.
  std::vector<bool> Marques(std::int64_t& ACout, std::size_t& ATrousInitiaux, std::size_t AMaxTrous)
  {
    std::vector<bool> marques(FM.size());
    bool propager = false;
    for (std::size_t i = 0; i < FM.size(); ++i)
    {
      marques[i] = FM[i].ContientUnCaractereEtendu;
      propager = propager || (marques[i] && FM[i].ContientUnGuillemet);
    }
    if (propager && FGuillemets)
      Propager(marques);
    else
      PrendreBlancs(marques);
    ATrousInitiaux = Trous(marques).size();
    if (ATrousInitiaux > AMaxTrous) return {};
    return Ameliorer(marques, -1, ACout);
  }

  std::int64_t Cout(const std::vector<bool>& AMarques) const
  {
    std::int64_t c = 0;
    bool ouvert = false;
    for (std::size_t i = 0; i < FM.size(); ++i)
    {
      // Opening a word costs 10 bytes when the piece before was plain, closing it 2 on the first
      // plain piece after. For "Réunion du été", two words cost (10+12+2) + 4 + (10+13+2) = 53
      // after "Subject: ", and one word 10+12+8+13+2 = 45, so one word wins.
      c += AMarques[i] ? FM[i].TailleValeurEncodee + (ouvert ? 0 : 10) : FM[i].TailleValeur + (ouvert ? 2 : 0);
      ouvert = AMarques[i];
    }
    return c + (ouvert ? 2 : 0);
  }

private:
  struct Trou
  {
    // The gap is [Premier, Fermant): its first unmarked piece, then the marked piece that ends it.
    long Premier, Fermant;
  };

  // Lists the unmarked runs with a mark on both sides. Marks 0 1 0 0 1 1 0 give one gap, {2, 4};
  // the runs at the two ends have no second word to join.
  std::vector<Trou> Trous(const std::vector<bool>& AMarques) const
  {
    std::vector<Trou> t;
    long dernierMarque = -1;
    for (long i = 0; i < static_cast<long>(FM.size()); ++i)
      if (AMarques[i])
      {
        if (dernierMarque >= 0 && i > dernierMarque + 1) t.push_back({dernierMarque + 1, i});
        dernierMarque = i;
      }
    return t;
  }

  // Blanks alone between two encoded words are always taken in (readers drop them).
  void PrendreBlancs(std::vector<bool>& AMarques) const
  {
    // Done whatever the cost: eight blanks between two "été" take 24 bytes inside the word,
    // against 8 + 12 = 20 outside. The bounds leave out the first and last pieces, which lack a
    // neighbour.
    for (std::size_t i = 1; i + 1 < FM.size(); ++i)
      if (FM[i].Valeur.find_first_not_of(" \t") == std::string::npos && AMarques[i - 1] && AMarques[i + 1])
        AMarques[i] = true;
  }

  // Marks each piece flagged with a quote or a parenthesis, over the whole line, so that a quoted
  // name isn't half encoded. Once "Élodie with its opening quote is marked, Martin with the
  // closing one follows, then PrendreBlancs takes in the blank between them.
  void Propager(std::vector<bool>& AMarques) const
  {
    for (std::size_t i = 0; i < FM.size(); ++i)
      if (FM[i].ContientUnGuillemet || FM[i].ContientUneParenthese) AMarques[i] = true;
    PrendreBlancs(AMarques);
  }

  // Tries each gap that closes after AApres and lets the recursion add later gaps to it, so a set
  // of gaps is tried in one order and not in all its permutations. The marks received are the
  // first candidate, so the result never costs more than they do.
  std::vector<bool> Ameliorer(const std::vector<bool>& AMarques, long AApres, std::int64_t& ACout) const
  {
    std::int64_t meilleurCout = Cout(AMarques);
    std::vector<bool> meilleur = AMarques;
    for (const Trou& t : Trous(AMarques))
    {
      if (t.Fermant <= AApres) continue;
      std::vector<bool> essai = AMarques;
      bool guillemet = false;
      for (long i = t.Premier; i < t.Fermant; ++i)
      {
        essai[i] = true;
        guillemet = guillemet || FM[i].ContientUnGuillemet;
      }
      // A quote that was plain until now is inside an encoded word in this trial, so the other
      // quotes and parentheses must follow before the cost is taken.
      if (guillemet) Propager(essai);
      std::int64_t coutEssai = 0;
      std::vector<bool> ameliore = Ameliorer(essai, t.Fermant, coutEssai);
      if (coutEssai < meilleurCout)
      {
        meilleurCout = coutEssai;
        meilleur = std::move(ameliore);
      }
    }
    ACout = meilleurCout;
    return meilleur;
  }

  // A reference: the pieces must outlive this object, and their indexes are those of the marks.
  const TypeMorceauxEnteteMime& FM;
  bool FGuillemets;
};

TEST(EncoderEntete, MemeChoixQueLaRechercheExhaustive)
{
  // Words of every kind that changes a cost: short and long ASCII, accented, quotes,
  // parentheses, and blank runs of several lengths.
  const std::vector<std::string> mots = {"a",  "de",     "la",        "compte-rendu", "x_y=z?", "été",   "Ω",
                                         "ù",  "\"",     "\"Zoé",     "Noël\"",       "(",      "(note)", "\"a\"",
                                         "é)", "réunion", "administratif-et-pedagogique"};
  const std::vector<std::string> blancs = {" ", "  ", "\t", " \t ", "          "};
  std::mt19937 alea(78);
  std::size_t lignes = 0, avecPropagation = 0;
  for (int essai = 0; essai < 3000; ++essai)
  {
    const bool guillemets = essai % 2 == 1;
    std::string ligne = "Subject:";
    const int nombre = 2 + static_cast<int>(alea() % 24);
    for (int i = 0; i < nombre; ++i)
      ligne += blancs[alea() % blancs.size()] + mots[alea() % mots.size()];
    const TypeMorceauxEnteteMime morceaux = TEncodageEnteteMime::Decouper(ligne, guillemets);
    RechercheExhaustive recherche(morceaux, guillemets);
    std::int64_t coutAttendu = 0;
    std::size_t trous = 0;
    const std::vector<bool> attendues = recherche.Marques(coutAttendu, trous, 12);
    if (trous > 12) continue;
    ++lignes;
    // Marks are compared, not just costs, so both searches must settle ties alike.
    const std::vector<bool> marques = TEncodageEnteteMime::MeilleuresMarques(ligne, guillemets);
    ASSERT_EQ(marques, attendues) << ligne << " guillemets=" << guillemets;
    const std::string ecrite = TEncodageEnteteMime::EcrireSelonMarques(ligne, marques);
    EXPECT_EQ(static_cast<std::int64_t>(ecrite.size()), coutAttendu) << ligne;
    EXPECT_EQ(TEncodageEnteteMime::EncoderEntete(ligne, guillemets), ecrite) << ligne;
    if (guillemets && ligne.find('"') != std::string::npos) ++avecPropagation;
  }
  // The skip above could empty the test unnoticed: more than half of the 3000 lines must have been
  // compared, and over 300 of them with a quote in quote mode.
  EXPECT_GT(lignes, 1500u);
  EXPECT_GT(avecPropagation, 300u);
}

// Unfolds a header and decodes its encoded words (blanks between two of them dropped).
std::string Decoder(std::string ALigne)
{
  for (std::size_t p; (p = ALigne.find("\r\n")) != std::string::npos;) ALigne.erase(p, 2);
  std::string sortie;
  std::size_t i = 0;
  bool apresMotEncode = false;
  // Blanks wait here until the next item is known: dropped between two encoded words, written in
  // the other cases, the end of the line included.
  std::string blancsEnAttente;
  while (i < ALigne.size())
  {
    if (ALigne.compare(i, 10, "=?utf-8?Q?") == 0)
    {
      // Searched from i + 10, not from i: when the text starts with a coded byte, as in
      // "=?utf-8?Q?=C3", the last "?" of the opening and the "=" after it would pass for the
      // closing "?=".
      const std::size_t fin = ALigne.find("?=", i + 10);
      if (!apresMotEncode) sortie += blancsEnAttente;
      blancsEnAttente.clear();
      for (std::size_t j = i + 10; j < fin; ++j)
        if (ALigne[j] == '=')
        {
          sortie += static_cast<char>(std::stoi(ALigne.substr(j + 1, 2), nullptr, 16));
          j += 2;
        }
        else
          sortie += ALigne[j];
      i = fin + 2;
      apresMotEncode = true;
    }
    else if (ALigne[i] == ' ' || ALigne[i] == '\t')
      blancsEnAttente += ALigne[i++];
    else
    {
      sortie += blancsEnAttente;
      blancsEnAttente.clear();
      sortie += ALigne[i++];
      apresMotEncode = false;
    }
  }
  return sortie + blancsEnAttente;
}

TEST(EncoderEntete, LigneTropLongueRepliee)
{
  struct Cas
  {
    const char* Nom;
    std::string Sujet;
  } cas[] = {
      {"un seul mot encodé très long", "Subject: " + [] {
         std::string s;
         for (int i = 0; i < 120; ++i) s += "Réunion été ";
         return s + "fin";
       }()},
      {"mots encodés séparés par de longs mots ASCII", "Subject: " + [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "élève administrativement-considéré pedagogiquement-parlant ";
         return s;
       }()},
      {"caractères de quatre octets", "Subject: " + [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "😀😀";
         return s;
       }()},
  };
  for (const Cas& c : cas)
  {
    const std::string encodee = TEncodageEnteteMime::EncoderEntete(c.Sujet, false);
    ASSERT_GT(TEncodageEnteteMime::EcrireSelonMarques(c.Sujet, TEncodageEnteteMime::MeilleuresMarques(c.Sujet, false)).size(),
              TEncodageEnteteMime::TailleMaxLigne)
        << c.Nom;
    std::size_t debut = 0;
    int lignes = 0;
    // With <= rather than <, an encoded text ending in CRLF would show an empty last line here and
    // fail the blank check below.
    while (debut <= encodee.size())
    {
      std::size_t fin = encodee.find("\r\n", debut);
      if (fin == std::string::npos) fin = encodee.size();
      const std::string ligne = encodee.substr(debut, fin - debut);
      // The first line is never folded right after "Subject:".
      EXPECT_LE(ligne.size(), lignes == 0 ? sizeof("Subject: ") - 1 + TEncodageEnteteMime::TailleMaxMotEncode : 78u)
          << c.Nom << ": " << ligne;
      if (lignes > 0) { EXPECT_TRUE(ligne[0] == ' ' || ligne[0] == '\t') << c.Nom << ": " << ligne; }
      for (std::size_t p = 0; (p = ligne.find("=?utf-8?Q?", p)) != std::string::npos;)
      {
        const std::size_t q = ligne.find("?=", p + 10);
        ASSERT_NE(q, std::string::npos) << c.Nom << ": mot encodé coupé par le repli";
        EXPECT_LE(q + 2 - p, TEncodageEnteteMime::TailleMaxMotEncode) << c.Nom;
        // Whole characters only: no word starts with a continuation byte.
        EXPECT_FALSE(ligne.compare(p + 10, 2, "=8") == 0 || ligne.compare(p + 10, 2, "=9") == 0 ||
                     ligne.compare(p + 10, 2, "=A") == 0 || ligne.compare(p + 10, 2, "=B") == 0)
            << c.Nom << ": " << ligne;
        p = q + 2;
      }
      ++lignes;
      debut = fin + 2;
    }
    EXPECT_GT(lignes, 12) << c.Nom;
    EXPECT_EQ(Decoder(encodee), c.Sujet) << c.Nom;
  }
}
}  // namespace encodage_entete_mime_test
