/*
 * Checks the mail address rules, the way recipients are written and gathered, the postage labels
 * with the five-sheet limit, and a mapping from unsigned integers to strings. The tests share no
 * state, so they can run in any order. The mapping test is the exception inside: it is one long
 * sequence where the same mapping is filled, copied, changed, cleared and refilled, so later
 * expectations depend on the earlier steps. Inserting or moving a step there changes the counts,
 * orders and capacity expected further down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/MappingCardinalString.h"
#include "console/framework/Type_AffranchissementMailevaKovalin.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

TEST(AdressesMail, Adresses)
{
  struct Cas
  {
    const char* Adresse;
    bool Ok;
  };
  const Cas cas[] = {
      {"jean.dupont@ecole.fr", true}, {"jean@mail.ecole.fr", true}, {"jean@ecole", false},
      {"jean..d@ecole.fr", false},    {"jean d@ecole.fr", false},    {"@ecole.fr", false},
      {" jean@ecole.fr", false},      {"jean@ecole.fr\n", false},    {"a@b@c.fr", false},
      {"", false},                    {"élève@école.fr", true},
      // A list is not one address: its separators never pass as part of a label.
      {"a@x.fr;b", false},            {"a@x.fr;b@y.fr", false},    {"a;b@x.fr", false},
      {"a@x.fr,b", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(TOutilsAdresseMail::EstCorrectementFormee(c.Adresse), c.Ok) << c.Adresse;
  // The list check differs from the single one at the edges: an empty text passes and blanks
  // around an address are accepted, but an empty element, as after a trailing or doubled
  // semicolon, fails the whole list.
  const Cas listes[] = {
      {"a@b.fr; c@d.fr", true}, {"a@b.fr;", false}, {"a@b.fr;;c@d.fr", false}, {"", true}, {" a@b.fr ", true},
      {"a@b.fr; c@d", false},           {"a@x.fr;b", false},
  };
  for (const Cas& c : listes) EXPECT_EQ(TOutilsAdresseMail::SontCorrectementFormees(c.Adresse), c.Ok) << c.Adresse;
}

TEST(AdressesMail, NomsEtTextes)
{
  // Angle brackets in the name become underscores, since the written form uses them to delimit the
  // address; the double quote that surrounds the name is replaced too.
  const auto a = TypeNomEtAdresseEMail::Create("Dupont <Jean>", "jean@ecole.fr");
  EXPECT_EQ(a.Nom, "Dupont _Jean_");
  EXPECT_EQ(static_cast<std::string>(a), "\"Dupont _Jean_\" <jean@ecole.fr>");
  const auto b = TypeNomEtAdresseEMail::Create("", "x@y.fr");
  EXPECT_EQ(static_cast<std::string>(b), "x@y.fr");
  EXPECT_EQ(TypeNomEtAdresseEMail::RemplacerCaracteresIndesirables("a\"b"), "a_b");
  // The duplicate must own its name: the recipients' text expected below still uses the unchanged
  // one.
  auto c = a.Dupliquer();
  c.Nom[0] = 'X';
  EXPECT_EQ(a.Nom, "Dupont _Jean_");
  // Filled out of order on purpose: the result must come out as direct, copy, then hidden copy.
  TypeDestinatairesEMail d;
  d[gdeEnCopieCachee] = {b};
  d[gdeDirect] = {a};
  d[gdeEnCopie] = {TypeNomEtAdresseEMail::Create("C", "c@d.fr")};
  EXPECT_EQ(TousLesDestinataires(d),
            (std::vector<std::string>{"\"Dupont _Jean_\" <jean@ecole.fr>", "\"C\" <c@d.fr>", "x@y.fr"}));
}

TEST(AdressesMail, AffranchissementsEtFeuilles)
{
  EXPECT_EQ(LibelleAffranchissement(AMKV_LETTRE_GRAND_COMPTE), "Envoi Courant J+3");
  EXPECT_EQ(LibelleAffranchissement(AMKV_ECOPLI_ECONOMIQUE), "Ecopli Economique J+4");
  EXPECT_EQ(LibelleAffranchissement(AMKV_STD_LETTRE_PRIORITAIRE), LibelleAffranchissement(AMKV_LETTRE_VERTE));
  EXPECT_EQ(LibelleAffranchissement(static_cast<TypeAffranchissementMailevaKovalin>(9)), "");
  EXPECT_EQ(AffranchissementEnEntier(AMKV_STD_LETTRE_PRIORITAIRE), 4);
  struct Cas
  {
    int Pages;
    bool Moitie, EnPlus, Attendu;
  };
  // Halving rounds up: 11 pages give 6 sheets, over the limit. The row with 9 pages fixes the
  // order of the steps: 5 sheets plus 1 is 6, whereas adding first would give 10 halved, 5, and no
  // excess.
  const Cas cas[] = {{5, false, false, false}, {5, false, true, true}, {11, true, false, true},
                     {10, true, true, true},   {9, true, true, true},  {8, true, true, false},
                     {6, false, false, true},  {10, true, false, false}};  // the extra sheet counts after halving
  for (const Cas& c : cas)
    EXPECT_EQ(DepasseCinqFeuilles(c.Pages, c.Moitie, c.EnPlus), c.Attendu) << c.Pages << c.Moitie << c.EnPlus;
}

TEST(MappingCardinalString, OrdresEtCopies)
{
  auto cles = [](const _TEMPLATE_MAPPING& m, bool parValeur, bool inverse) {
    std::vector<std::uint32_t> r;
    auto it = m.Keys(parValeur, inverse);
    for (std::uint32_t k : *it) r.push_back(k);
    return r;
  };
  _TEMPLATE_MAPPING vide = _TEMPLATE_MAPPING::Create(false);
  EXPECT_EQ(vide.Count(), 0);
  EXPECT_EQ(vide.GetValue(5), "");
  EXPECT_TRUE(cles(vide, false, false).empty());
  EXPECT_TRUE(cles(vide, false, true).empty());

  _TEMPLATE_MAPPING m = _TEMPLATE_MAPPING::Create(true);
  // The largest key guards the unsigned comparison: read as signed it would be -1 and sort before
  // 0.
  for (auto [k, v] : std::vector<std::pair<std::uint32_t, std::string>>{
           {3600, "60 min"}, {180, "3 min"}, {600, "10 min"}, {4294967295u, "b"}, {0, "B"}, {7, "b"}})
    m.SetValue(k, v);
  EXPECT_EQ(m.Count(), 6);
  EXPECT_EQ(cles(m, false, false), (std::vector<std::uint32_t>{0, 7, 180, 600, 3600, 4294967295u}));
  EXPECT_EQ(cles(m, false, true), (std::vector<std::uint32_t>{4294967295u, 3600, 600, 180, 7, 0}));
  // By value: code units ("1" < "3" < "6" < "B" < "b"), equal values by key.
  EXPECT_EQ(cles(m, true, false), (std::vector<std::uint32_t>{600, 180, 3600, 0, 7, 4294967295u}));

  // A copy and an earlier iterator keep their state.
  const _TEMPLATE_MAPPING copie = m;
  // Taken before the two changes, so it must still yield six keys with 600 first, as "10 min".
  auto avant = m.Keys(true, false);
  m.SetValue(600, "zz");
  m.SetValue(1, "a");
  EXPECT_EQ(m.Count(), 7);
  EXPECT_EQ(m.GetValue(600), "zz");
  EXPECT_EQ(copie.GetValue(600), "10 min");
  EXPECT_EQ(copie.Count(), 6);
  std::vector<std::uint32_t> vu;
  for (std::uint32_t k : *avant) vu.push_back(k);
  EXPECT_EQ(vu, (std::vector<std::uint32_t>{600, 180, 3600, 0, 7, 4294967295u}));
  // Key 600 moves from first to last with its new value, and "a" falls between "B" and "b".
  EXPECT_EQ(cles(m, true, false), (std::vector<std::uint32_t>{180, 3600, 0, 1, 7, 4294967295u, 600}));
  std::vector<std::string> valeurs;
  auto iv = m.Values(false, false);
  for (const std::string& v : *iv) valeurs.push_back(v);
  EXPECT_EQ(valeurs, (std::vector<std::string>{"B", "a", "b", "3 min", "zz", "60 min", "b"}));

  // Value order asked of a mapping without the reverse index: key order.
  _TEMPLATE_MAPPING sans = _TEMPLATE_MAPPING::Create(false);
  sans.SetValue(2, "a");
  sans.SetValue(1, "z");
  EXPECT_EQ(cles(sans, true, false), (std::vector<std::uint32_t>{1, 2}));

  // Code-unit order: a character above U+FFFF before U+E000..U+FFFF, after the rest.
  _TEMPLATE_MAPPING u = _TEMPLATE_MAPPING::Create(true);
  u.SetValue(1, "\uFF21");      // fullwidth A
  // In UTF-16 this starts with the unit D83D, below FF21, although its code point is higher.
  u.SetValue(2, "\U0001F600");  // above U+FFFF
  u.SetValue(3, "\u00E9");
  u.SetValue(4, "\uFF21");
  EXPECT_EQ(cles(u, true, false), (std::vector<std::uint32_t>{3, 2, 1, 4}));

  // Clear keeps the capacity and starts again from slot 0.
  const std::int32_t capacite = m.CapaciteAssocs();
  m.Clear();
  EXPECT_EQ(m.Count(), 0);
  // Five entries fit in the capacity that already held seven, so no growth is expected.
  for (std::uint32_t k = 1; k <= 5; ++k) m.SetValue(k, std::to_string(k));
  EXPECT_EQ(m.CapaciteAssocs(), capacite);
  EXPECT_EQ(cles(m, false, false), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(copie.Count(), 6);

  // A removed key's slot is reused.
  EXPECT_TRUE(m.DelKey(3));
  EXPECT_FALSE(m.HasKey(3));
  m.SetValue(9, "9");
  EXPECT_EQ(m.CapaciteAssocs(), capacite);
  EXPECT_EQ(cles(m, true, true), (std::vector<std::uint32_t>{9, 5, 4, 2, 1}));
}
