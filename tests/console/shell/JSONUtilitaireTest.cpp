/*
 * Checks the JSON helper through its static calls: writes by dotted path, typed reads, and objects
 * that carry a type in "_T" and a value in "V". Trees are built or parsed, changed, then compared
 * as text, so member order counts as much as content. Reads are checked on both their result and
 * their output variable, which often starts at a value no case expects. Within a test the same
 * object is often reused, so later checks depend on the members added before them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console/shell/interfaces/JSONUtilitaire.h"

namespace json_utilitaire_test
{
// Borrows the tree for the call; the caller's unique_ptr keeps ownership, so a temporary can be
// passed directly.
std::string Texte(const std::unique_ptr<TJSONObjet>& AObjet) { return TJSONUtilitaire::ToStr(AObjet.get()); }

TEST(JSONUtilitaire, EcrituresParChemin)
{
  struct Cas
  {
    const char* nom;
    const char* depart;
    const char* cle;
    const char* attendu;
  };
  // Members keep insertion order, and a replaced one is removed then added at the end: writing
  // "a.b" over {"a":1,"z":2} puts "a" after "z". An intermediate object that already exists keeps
  // its place and its other members.
  const Cas cas[] = {
      {"chemin cree", "{}", "a.b", R"({"a":{"b":"v"}})"},
      {"nombre remplace par objet", R"({"a":1,"z":2})", "a.b", R"({"z":2,"a":{"b":"v"}})"},
      {"ecrit deux fois, a la fin", R"({"k":"x","z":2})", "k", R"({"z":2,"k":"v"})"},
      {"cle rognee", "{}", "  a.b ", R"({"a":{"b":"v"}})"},
      {"objet intermediaire garde", R"({"a":{"c":1}})", "a.b", R"({"a":{"c":1,"b":"v"}})"},
  };
  for (const Cas& c : cas)
  {
    auto o = TJSONUtilitaire::Parse(c.depart);
    ASSERT_NE(o, nullptr) << c.nom;
    EXPECT_NE(TJSONUtilitaire::SetString(o.get(), c.cle, "v"), nullptr) << c.nom;
    EXPECT_EQ(Texte(o), c.attendu) << c.nom;
  }
  // Nothing is added without an object or a key.
  auto o = TJSONUtilitaire::CreerObjet();
  EXPECT_EQ(TJSONUtilitaire::SetString(o.get(), "  ", "v"), nullptr);
  EXPECT_EQ(TJSONUtilitaire::SetString(nullptr, "a", "v"), nullptr);
  EXPECT_EQ(Texte(o), "{}");
  // The receiving object is the nested one.
  TJSONObjet* recu = TJSONUtilitaire::SetCardinal(o.get(), "x.y", 4000000000u);
  ASSERT_NE(recu, nullptr);
  EXPECT_EQ(recu, &(*o)["x"]);
  TJSONUtilitaire::SetString(o.get(), "t", "l1\r\nl2\rl3");
  const TJSONObjet tableau = TJSONObjet::array({1, 2});
  // Unlike the setters by path, this returns the object it was given, even for a null array, which
  // adds no "rien" member to the text below.
  EXPECT_EQ(TJSONUtilitaire::AjouterTableau(o.get(), "tab", &tableau), o.get());
  EXPECT_EQ(TJSONUtilitaire::AjouterTableau(o.get(), "rien", nullptr), o.get());
  EXPECT_EQ(Texte(o), R"({"x":{"y":4000000000},"t":"l1\nl2\nl3","tab":[1,2]})");
  EXPECT_EQ(TJSONUtilitaire::ToStr(nullptr), "");
  // A string that is no UTF-8 cannot be written: empty text, no exception.
  TJSONUtilitaire::SetString(o.get(), "mauvais", std::string("\xff\xfe", 2));
  EXPECT_EQ(Texte(o), "");
}

TEST(JSONUtilitaire, ObjetGenerique)
{
  // -1 leaves out "G" or "P" and an empty text leaves out "L"; 0 is a real value and is written.
  EXPECT_EQ(Texte(TJSONUtilitaire::CreerObjet(2, "lib", 0)), R"({"G":2,"L":"lib","P":0})");
  EXPECT_EQ(Texte(TJSONUtilitaire::CreerObjet(-1, "", -1)), "{}");
  EXPECT_EQ(Texte(TJSONUtilitaire::CreerObjet(0, "", 5)), R"({"G":0,"P":5})");
}

TEST(JSONUtilitaire, LecturesDeNombres)
{
  const auto o = TJSONUtilitaire::Parse(R"({"neg":-5,"grand":4294967296,"max32":2147483647,"hors32":2147483648,
      "f":1.5,"s":"3","tres":18446744073709551615,"n":{"m":7}})");
  ASSERT_NE(o, nullptr);
  struct Cas
  {
    const char* cle;
    bool entier;
    std::int32_t valeurEntier;
    bool cardinal;
    std::uint32_t valeurCardinal;
  };
  // A refused read sets the output to 0. GetInteger refuses 2147483648, one past its maximum,
  // while GetCardinal takes 4294967296 and keeps its low 32 bits, 0, still reporting success; it
  // refuses negatives and 18446744073709551615. A path that goes on through a number, as "n.m.x",
  // finds nothing.
  const Cas cas[] = {
      {"neg", true, -5, false, 0},          {"grand", false, 0, true, 0},  // 2^32 kept to 32 bits
      {"max32", true, 2147483647, true, 2147483647u}, {"hors32", false, 0, true, 2147483648u},
      {"f", false, 0, false, 0},            {"s", false, 0, false, 0},
      {"tres", false, 0, false, 0},         {"n.m", true, 7, true, 7},
      {"absent", false, 0, false, 0},       {"n.m.x", false, 0, false, 0},
  };
  for (const Cas& c : cas)
  {
    std::int32_t e = -1;
    std::uint32_t u = 9;
    EXPECT_EQ(TJSONUtilitaire::GetInteger(o.get(), c.cle, e), c.entier) << c.cle;
    EXPECT_EQ(e, c.valeurEntier) << c.cle;
    EXPECT_EQ(TJSONUtilitaire::GetCardinal(o.get(), c.cle, u), c.cardinal) << c.cle;
    EXPECT_EQ(u, c.valeurCardinal) << c.cle;
  }
}

TEST(JSONUtilitaire, LecturesDeTextesEtDObjets)
{
  // Valid JSON is refused too when its root is not an object.
  EXPECT_EQ(TJSONUtilitaire::Parse("[1,2]"), nullptr);
  EXPECT_EQ(TJSONUtilitaire::Parse("{"), nullptr);
  auto o = TJSONUtilitaire::CreerObjet();
  std::string long12000;
  for (int i = 0; i < 6000; ++i) long12000 += "a\r\n";  // 12,000 characters once CR LF counts one
  TJSONUtilitaire::AddPair(o.get(), "long", long12000);
  TJSONUtilitaire::AddPair(o.get(), "nombre", 12);
  TJSONUtilitaire::AddPair(o.get(), "crlf", "x\r\ny");
  std::string s;
  // A limit of -1 means the default cut at 10,000 characters and 0 means no cut. The cut comes
  // after line breaks are reduced: 18,000 raw characters become 12,000, then 10,000.
  ASSERT_TRUE(TJSONUtilitaire::GetString(o.get(), "long", s, -1));
  EXPECT_EQ(s.size(), 10000u);
  EXPECT_EQ(s.substr(0, 4), "a\na\n");
  ASSERT_TRUE(TJSONUtilitaire::GetString(o.get(), "long", s, 0));
  EXPECT_EQ(s.size(), 12000u);
  // The native read returns the CR LF as stored, so AddPair leaves line breaks alone and GetString
  // is what converts them.
  EXPECT_TRUE(TJSONUtilitaire::GetStringNative(o.get(), "crlf", s));
  EXPECT_EQ(s, "x\r\ny");
  EXPECT_FALSE(TJSONUtilitaire::GetStringNative(o.get(), "nombre", s));
  EXPECT_EQ(s, "");
  // Starts non-null so that the reset to null on failure shows.
  const TJSONObjet* imbrique = o.get();
  EXPECT_FALSE(TJSONUtilitaire::GetObjet(o.get(), "nombre", imbrique));
  EXPECT_EQ(imbrique, nullptr);
  TJSONUtilitaire::SetString(o.get(), "a.b", "c");
  ASSERT_TRUE(TJSONUtilitaire::GetObjet(o.get(), "a", imbrique));
  EXPECT_EQ(TJSONUtilitaire::ToStr(imbrique), R"({"b":"c"})");
}

TEST(JSONUtilitaire, ValeursTypees)
{
  const auto o = TJSONUtilitaire::Parse(R"({"_T":1,"V":42,
      "brute":{"_T":23,"V":"<b>"},"num":{"_T":23,"V":5},"hors":{"_T":28,"V":"z"},"neg":{"_T":-1,"V":"z"},
      "sansV":{"_T":3}})");
  ASSERT_NE(o, nullptr);
  std::uint32_t type = 99;
  EXPECT_TRUE(TJSONUtilitaire::GetTypeVariable(o.get(), type));
  EXPECT_EQ(type, TypeHttpCardinal);
  const TJSONObjet* hors = nullptr;
  ASSERT_TRUE(TJSONUtilitaire::GetObjet(o.get(), "hors", hors));
  EXPECT_FALSE(TJSONUtilitaire::GetTypeVariable(hors, type));
  EXPECT_EQ(type, 28u);  // given back as read
  // The empty path reads the object itself.
  const TJSONObjet* v = nullptr;
  ASSERT_TRUE(TJSONUtilitaire::GetVariable(o.get(), "", TypeHttpCardinal, v));
  EXPECT_EQ(*v, 42);
  std::string s = "x";
  EXPECT_FALSE(TJSONUtilitaire::GetVariable(o.get(), "", TypeHttpCardinal, s));  // not a string
  struct Cas
  {
    const char* cle;
    bool objet;
    const char* brute;
  };
  // The result only tells whether the path leads to an object; the text is filled only for type 23
  // with a string in "V". So "num" succeeds with empty text, while "_T", a number, fails.
  const Cas cas[] = {{"brute", true, "<b>"}, {"num", true, ""},   {"hors", true, ""},
                     {"neg", true, ""},      {"sansV", true, ""}, {"_T", false, ""}, {"absent", false, ""}};
  for (const Cas& c : cas)
  {
    s = "x";
    EXPECT_EQ(TJSONUtilitaire::GetStringBrute(o.get(), c.cle, s), c.objet) << c.cle;
    EXPECT_EQ(s, c.brute) << c.cle;
  }
  // The value is returned without checking the type: 28 was refused above, yet "z" comes back.
  EXPECT_EQ(TJSONUtilitaire::GetValueVariable(hors)->get<std::string>(), "z");
  EXPECT_EQ(TJSONUtilitaire::GetValueVariable(nullptr), nullptr);
}
}  // namespace json_utilitaire_test
