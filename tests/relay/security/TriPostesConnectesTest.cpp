/*
 * Fills a small table of connected addresses and checks the order in which each index given by
 * IndexDeTri walks it, then checks it again after a row has changed. PosteTri builds the rows, and
 * OrdreSelon turns a walk into a list of addresses that can be compared at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/security/TablesBlacklistage.h"

namespace
{
TypeIPPosteConnecte PosteTri(const char* AIp, std::uint32_t ASuspensions, std::uint32_t APoints, std::int64_t ATick)
{
  TypeIPPosteConnecte p;
  p.IP = TypeAdresseIP(AIp);
  p.NombreSuspension = ASuspensions;
  p.PointBlackList = APoints;
  p.TickcountDernierEvenement = ATick;
  return p;
}

std::vector<std::string> OrdreSelon(TXiIPPosteConnecte& ATable, TIndexXi& AIndex)
{
  std::vector<std::string> r;
  TIndexXi::TPosition p;
  // Row number 0 marks the end of the walk; real rows are numbered from 1.
  for (AIndex.Premier(p); p.Numero != 0; AIndex.Suivant(p)) r.push_back(ATable.Ligne(p.Numero)->IP.EnChaine());
  return r;
}
}  // namespace

TEST(TriPostesConnectes, VueSelonLeTriDuPanneau)
{
  TXiIPPosteConnecte table;
  table.Ajouter(PosteTri("10.0.0.2", 2, 1, 300));
  table.Ajouter(PosteTri("10.0.0.1", 0, 5, 200));
  table.Ajouter(PosteTri("10.0.0.3", 1, 0, 100));
  // Equal counts fall back on the address.
  table.Ajouter(PosteTri("10.0.0.0", 1, 5, 400));

  struct Cas
  {
    std::int32_t tri;
    std::vector<std::string> ordre;
  };
  const Cas cas[] = {
      {1, {"10.0.0.3", "10.0.0.1", "10.0.0.2", "10.0.0.0"}},
      {2, {"10.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"}},
      {3, {"10.0.0.1", "10.0.0.0", "10.0.0.3", "10.0.0.2"}},
      {4, {"10.0.0.3", "10.0.0.2", "10.0.0.0", "10.0.0.1"}},
  };
  for (const auto& c : cas)
  {
    auto* index = table.IndexDeTri(c.tri);
    ASSERT_NE(index, nullptr) << c.tri;
    EXPECT_EQ(OrdreSelon(table, *index), c.ordre) << c.tri;
  }
  EXPECT_EQ(table.IndexDeTri(0), nullptr);
  EXPECT_EQ(table.IndexDeTri(5), nullptr);

  // A change of points moves the row in its view.
  TypeIPPosteConnecte modifie = *table.Ligne(3);
  modifie.PointBlackList = 9;
  // The changed copy goes through Modifier so that the indexes follow: 9 points exceed the 5 of
  // the others, and the row goes from first to last.
  table.Modifier(3, modifie);
  EXPECT_EQ(OrdreSelon(table, *table.IndexDeTri(4)).back(), "10.0.0.3");
}
