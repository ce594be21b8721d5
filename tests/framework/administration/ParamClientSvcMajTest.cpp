/*
 * Checks how the client's update settings are written to an XML element and read back. Writing is
 * compared as raw text, since attribute order and spelling matter, and reading is tried on
 * accepted and refused forms. Reading has three outcomes: true with the values replaced, false
 * when the element is absent, and EConvertError when an attribute is missing or unreadable.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>

#include "framework/core/Exceptions.h"
#include "framework/administration/Type_ParamClientSvcMaj.h"

namespace
{
std::string Texte(const pugi::xml_node& ANoeud)
{
  // Raw format adds no indentation or line breaks, so the result can be compared with a literal.
  std::ostringstream s;
  ANoeud.print(s, "", pugi::format_raw);
  return s.str();
}
}  // namespace

TEST(ParamClientSvcMaj, EcritLesCinqAttributsDansLOrdre)
{
  pugi::xml_document d;
  pugi::xml_node racine = d.append_child("Racine");
  // One option out of three is set, so each flag gets its own attribute: -1 for true, 0 for false.
  const TypeParamClientSvcMaj p{{osmMajAutomatique}, 75, false};
  p.SerialiserDansXml(racine);
  EXPECT_EQ(Texte(racine.first_child()), "<TypeParamClientSvcMajV1 MajAutomatique=\"-1\" MajHeureFixe=\"0\" "
                                          "MajDerniereVersion=\"0\" HeureMaj=\"75\" MajDemarrage=\"0\"/>");

  // Writing again reuses the element and keeps the attributes' order.
  const TypeParamClientSvcMaj q{{osmMajHeureFixe, osmDerniereVersion}, 1439, true};
  // Every value differs from the first write, so one left over from it would show in the text.
  q.SerialiserDansXml(racine);
  EXPECT_EQ(Texte(racine), "<Racine><TypeParamClientSvcMajV1 MajAutomatique=\"0\" MajHeureFixe=\"-1\" "
                           "MajDerniereVersion=\"-1\" HeureMaj=\"1439\" MajDemarrage=\"-1\"/></Racine>");

  TypeParamClientSvcMaj relu;
  ASSERT_TRUE(relu.DeserialiserDepuisXml(racine));
  EXPECT_EQ(relu, q);
}

TEST(ParamClientSvcMaj, SansElementRienNeChange)
{
  pugi::xml_document d;
  pugi::xml_node racine = d.append_child("Racine");
  racine.append_child("Autre");
  // The starting values are not the defaults, otherwise a read that reset the object would go
  // unnoticed.
  TypeParamClientSvcMaj p{{osmMajAutomatique, osmMajHeureFixe}, 60, true};
  EXPECT_FALSE(p.DeserialiserDepuisXml(racine));
  EXPECT_EQ(p, (TypeParamClientSvcMaj{{osmMajAutomatique, osmMajHeureFixe}, 60, true}));
}

TEST(ParamClientSvcMaj, LectureDesFormesAccepteesEtRefusees)
{
  struct Cas
  {
    const char* nom;
    const char* element;
    bool reussit;
    TypeParamClientSvcMaj attendu;
  };
  // Words are read in any case, and both 1 and -1 mean true. The hour accepts -5, so reading
  // applies no range beyond that of a 32-bit integer: 4294967296 is 2 to the power 32 and is
  // refused, as is "1h" with its trailing letter.
  const Cas cas[] = {
      {"mots", R"(<TypeParamClientSvcMajV1 MajAutomatique="False" MajHeureFixe="True" MajDerniereVersion="false" HeureMaj="545" MajDemarrage="TRUE"/>)",
       true, {{osmMajHeureFixe}, 545, true}},
      {"nombres", R"(<TypeParamClientSvcMajV1 MajAutomatique="1" MajHeureFixe="0" MajDerniereVersion="-1" HeureMaj="-5" MajDemarrage="0"/>)",
       true, {{osmMajAutomatique, osmDerniereVersion}, -5, false}},
      {"sans MajDemarrage", R"(<TypeParamClientSvcMajV1 MajAutomatique="-1" MajHeureFixe="0" MajDerniereVersion="0" HeureMaj="60"/>)",
       false, {}},
      {"heure non numérique", R"(<TypeParamClientSvcMajV1 MajAutomatique="-1" MajHeureFixe="0" MajDerniereVersion="0" HeureMaj="1h" MajDemarrage="0"/>)",
       false, {}},
      {"heure hors 32 bits", R"(<TypeParamClientSvcMajV1 MajAutomatique="-1" MajHeureFixe="0" MajDerniereVersion="0" HeureMaj="4294967296" MajDemarrage="0"/>)",
       false, {}},
      {"booléen inconnu", R"(<TypeParamClientSvcMajV1 MajAutomatique="oui" MajHeureFixe="0" MajDerniereVersion="0" HeureMaj="60" MajDemarrage="0"/>)",
       false, {}},
  };
  for (const Cas& c : cas)
  {
    pugi::xml_document d;
    // The wrapper gives the element a parent, because the reader is handed the parent node and
    // looks for the element inside it.
    ASSERT_TRUE(d.load_string((std::string("<R>") + c.element + "</R>").c_str())) << c.nom;
    const TypeParamClientSvcMaj avant{{osmMajAutomatique, osmMajHeureFixe}, 60, true};
    TypeParamClientSvcMaj p = avant;
    if (c.reussit)
    {
      EXPECT_TRUE(p.DeserialiserDepuisXml(d.child("R"))) << c.nom;
      EXPECT_EQ(p, c.attendu) << c.nom;
    }
    else
    {
      EXPECT_THROW(p.DeserialiserDepuisXml(d.child("R")), EConvertError) << c.nom;
      // The row without MajDemarrage is the telling one: its other four attributes are valid, so
      // the values must reach the object only once all five have been read.
      EXPECT_EQ(p, avant) << c.nom << ": a failed read changes nothing";
    }
  }
}
