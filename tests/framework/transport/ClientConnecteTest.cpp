#include <gtest/gtest.h>

#include "framework/transport/ClientConnecte.h"

namespace
{
TypeClientIP Ligne(std::int32_t AIdent, std::int32_t AParent, std::int32_t AIdentServeur = 0)
{
  TypeClientIP c;
  c.IdentConnexion = AIdent;
  c.IdentConnexionParent = AParent;
  c.IdentConnexionServeur = AIdentServeur;
  c.ConnexionDirecte = AIdent == AParent;
  c.ConnexionPrete = true;
  c.SocketClient = c.ConnexionDirecte ? reinterpret_cast<TConnexionTcp*>(std::uintptr_t{0x1000} * static_cast<std::uintptr_t>(AIdent)) : nullptr;
  return c;
}
}  // namespace

TEST(ClientConnecte, RelaisEtProgrammesDerriere)
{
  TXiClientConnecte table;
  table.Ajouter(Ligne(3, 3));
  table.Ajouter(Ligne(7, 7));
  table.Ajouter(Ligne(8, 7, 501));
  table.Ajouter(Ligne(9, 7, 502));
  table.Ajouter(Ligne(10, 3));
  EXPECT_EQ(table.Ajouter(Ligne(8, 3)), 0u);  // a duplicate identifier is refused

  std::vector<std::int32_t> atteints;
  for (std::uint32_t n : table.NumerosAtteintsPar(7))
  {
    TypeClientIP c;
    ASSERT_TRUE(table.Lire(n, c));
    atteints.push_back(c.IdentConnexion);
  }
  EXPECT_EQ(atteints, (std::vector<std::int32_t>{8, 9}));

  std::uint32_t n = 0;
  TypeClientIP c;
  ASSERT_TRUE(table.TrouverParent(9, n, c));
  EXPECT_EQ(c.IdentConnexion, 7);
  ASSERT_TRUE(table.TrouverAuZororo(502, n, c));
  EXPECT_EQ(c.IdentConnexion, 9);
  EXPECT_FALSE(table.TrouverAuZororo(503, n, c));
  EXPECT_EQ(c.IdentConnexion, 0);  // an empty row
  ASSERT_TRUE(table.TrouverDeSocket(Ligne(7, 7).SocketClient, n, c));
  EXPECT_EQ(c.IdentConnexion, 7);
  EXPECT_FALSE(table.TrouverDeSocket(nullptr, n, c));

  // A cleared flag written back is read back; the socket key follows a change of socket.
  ASSERT_TRUE(table.TrouverDIdent(7, n, c));
  c.ConnexionPrete = false;
  c.SocketClient = nullptr;
  table.Modifier(n, c);
  TypeClientIP relu;
  ASSERT_TRUE(table.TrouverDIdent(7, n, relu));
  EXPECT_FALSE(relu.ConnexionPrete);
  EXPECT_FALSE(table.TrouverDeSocket(Ligne(7, 7).SocketClient, n, c));
}

// The identifier's hash index follows every change of the table, the refused ones too.
TEST(ClientConnecte, IndexDesIdentifiantsSuitLaTable)
{
  TXiClientConnecte table;
  const std::uint32_t a = table.Ajouter(Ligne(4, 4));
  const std::uint32_t b = table.Ajouter(Ligne(5, 4));
  EXPECT_EQ(table.Ajouter(Ligne(5, 5)), 0u);
  std::uint32_t n = 0;
  ASSERT_NE(table.LigneDIdent(5, &n), nullptr);
  EXPECT_EQ(n, b);

  TypeClientIP c = Ligne(6, 4);
  ASSERT_TRUE(table.Modifier(b, c));  // its identifier changes
  EXPECT_EQ(table.LigneDIdent(5), nullptr);
  ASSERT_NE(table.LigneDIdent(6), nullptr);
  EXPECT_EQ(table.LigneDIdent(6)->IdentConnexion, 6);
  c.IdentConnexion = 4;  // would clash with row a: refused, index untouched
  EXPECT_FALSE(table.Modifier(b, c));
  EXPECT_EQ(table.LigneDIdent(4, &n)->IdentConnexionParent, 4);
  EXPECT_EQ(n, a);

  EXPECT_TRUE(table.SupprimerArticle(a));
  EXPECT_FALSE(table.SupprimerArticle(a));
  EXPECT_EQ(table.LigneDIdent(4), nullptr);
  TypeClientIP lu;
  EXPECT_FALSE(table.TrouverDIdent(4, n, lu));
  EXPECT_TRUE(table.TrouverDIdent(6, n, lu));
}

// A deleted row's number goes to the next row: looked up by identifier, the old
// program is gone and the number now designates the new one.
TEST(ClientConnecte, NumeroReutiliseApresSuppression)
{
  TXiClientConnecte table;
  table.Ajouter(Ligne(1, 1));
  const std::uint32_t b = table.Ajouter(Ligne(2, 2));
  table.Ajouter(Ligne(3, 3));
  ASSERT_TRUE(table.SupprimerArticle(b));
  const std::uint32_t d = table.Ajouter(Ligne(4, 4));
  EXPECT_EQ(d, b);
  EXPECT_EQ(table.LigneDIdent(2), nullptr);
  std::uint32_t n = 0;
  ASSERT_NE(table.LigneDIdent(4, &n), nullptr);
  EXPECT_EQ(n, b);
  EXPECT_EQ(table.Ligne(b)->IdentConnexion, 4);
  EXPECT_EQ(table.Idents(), (std::vector<std::int32_t>{1, 3, 4}));
}
