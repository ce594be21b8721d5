#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "framework/application/Version.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"

namespace
{
std::string Hexa(const TBytes& o)
{
  std::string r;
  char t[4];
  for (std::uint8_t b : o)
  {
    std::snprintf(t, sizeof t, "%02X ", b);
    r += t;
  }
  if (!r.empty()) r.pop_back();
  return r;
}

TEST(Version, FormeOctetsAllerRetour)
{
  struct Cas
  {
    TypeVersion v;
    const char* octets;
  } cas[] = {
      {{}, ""},
      {{1, 2, 3, 4}, "01 02 03 04"},
      {{255}, "FF 00 00 00 FF"},
      {{1, 300}, "FF 00 00 00 01 00 00 01 2C"},
      {{254, 255}, "FE FF"},
      {{2024, 0, 3, 12}, "FF 00 00 07 E8 00 00 00 00 00 00 00 03 00 00 00 0C"},
      {{0xFFFFFFFFu}, "FF FF FF FF FF"},
  };
  for (const Cas& c : cas)
  {
    TBytes o = c.v.EnOctets();
    EXPECT_EQ(Hexa(o), c.octets) << c.v.EnChaine();
    EXPECT_EQ(TypeVersion::DepuisOctets(o), c.v) << c.octets;
    EXPECT_EQ(TypeVersion::DepuisOctets(o).Numeros.size(), c.v.Numeros.size()) << c.octets;
  }
}

TEST(Version, OctetsInvalides)
{
  EXPECT_THROW(
      {
        try
        {
          TypeVersion::DepuisOctets(TBytes{0xFF, 0, 0});
        }
        catch (const Exception& e)
        {
          EXPECT_EQ(e.Message(), "Numéros de version invalides.");
          throw;
        }
      },
      Exception);
  EXPECT_TRUE(TypeVersion::DepuisOctets(TBytes{0xFF}).Numeros.empty());
}

TEST(Version, ComparaisonsEtTexte)
{
  struct Cas
  {
    TypeVersion g, d;
    int attendu;
  } cas[] = {
      {{2024, 1}, {2024, 0, 9}, 1}, {{}, {0}, -1},       {{22}, {22, 0}, -1},     {{22, 0}, {22, 0, 0}, -1},
      {{1, 2}, {1, 2}, 0},          {{1, 10}, {1, 9}, 1}, {{0xFFFFFFFFu}, {1}, 1}, {{}, {}, 0},
  };
  for (const Cas& c : cas)
  {
    std::string ligne = c.g.EnChaine() + " / " + c.d.EnChaine();
    EXPECT_EQ(TypeVersion::Comparer(c.g, c.d), c.attendu) << ligne;
    EXPECT_EQ(TypeVersion::Comparer(c.d, c.g), -c.attendu) << ligne;
    EXPECT_EQ(c.g < c.d, c.attendu < 0) << ligne;
    EXPECT_EQ(c.g >= c.d, c.attendu >= 0) << ligne;
    EXPECT_EQ(c.g != c.d, c.attendu != 0) << ligne;
    TypeVersion g = c.g, d = c.d;
    EXPECT_EQ(TComparerVersion::GetComparateur()->Comparer(&g, &d), c.attendu) << ligne;
  }
  TypeVersion v{2024, 0, 3, 12};
  EXPECT_EQ(v.EnChaine(".", 1), "0.3.12");
  EXPECT_EQ(v.EnChaine(".", 4), "");
  EXPECT_EQ(v.EnChaine("_", 0), "2024_0_3_12");
  EXPECT_EQ(TypeVersion(v, 2).EnChaine(), "2024.0");
  EXPECT_EQ(TypeVersion(TypeVersion{7}, 3).EnChaine(), "7.0.0");
  EXPECT_EQ(TypeVersion().VersionMajeure(), 0u);
  EXPECT_EQ(v.VersionMajeure(), 2024u);
}

TEST(Version, SerieHaute)
{
  EXPECT_TRUE((TypeVersion{2024, 0, 3, 128}.EstSerieHaute()));
  EXPECT_FALSE((TypeVersion{2024, 0, 3, 127}.EstSerieHaute()));
  EXPECT_FALSE((TypeVersion{2024, 0, 128}.EstSerieHaute()));
  EXPECT_FALSE((TypeVersion{2024, 0, 3, 200, 1}.EstSerieHaute()));
}

TEST(Version, FormeFormateurAllerRetour)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TypeVersion v{2024, 0, 3, 12};
  v.Serialiser(f.get());
  EXPECT_EQ(flux.GetSize(), 4 + 4 * 4);
  flux.SetPosition(0);
  TypeVersion lu;
  lu.Deserialiser(f.get());
  EXPECT_EQ(lu, v);
}

TEST(Version, FormeXml)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Racine");
  IDOMElement racine = d->DocumentElement();
  TypeVersion v{2024, 0, 3, 12};
  v.SerialiserDansXml(racine);
  v.SerialiserDansXml(racine);  // rewriting replaces
  EXPECT_EQ(racine.select_nodes("TypeVersion").size(), 1u);
  EXPECT_EQ(TXMLUtils::DocumentEnChaine(d.get(), false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Racine><TypeVersion><Numero>2024</Numero><Numero>0</Numero>"
            "<Numero>3</Numero><Numero>12</Numero></TypeVersion></Racine>");
  TypeVersion lu{9};
  lu.DeserialiserDepuisXml(racine);
  EXPECT_EQ(lu, v);

  TRef<IDOMDocument> vide = TXMLUtils::NouveauDocumentAvecRacine("Racine");
  lu.DeserialiserDepuisXml(vide->DocumentElement());
  EXPECT_TRUE(lu.Numeros.empty());

  TRef<IDOMDocument> mauvais = ChargerDocumentDom("<R><TypeVersion><Numero>1</Numero><Numero>x2</Numero></TypeVersion></R>");
  EXPECT_THROW(lu.DeserialiserDepuisXml(mauvais->DocumentElement()), EConvertError);
}

TEST(Version, VersionDuProgramme)
{
  TypeVersion v = VersionModule();
  EXPECT_EQ(v.Numeros.size(), 4u);
  EXPECT_THROW(VersionFichier("/nonexistent/file"), EOSError);
}
}  // namespace
