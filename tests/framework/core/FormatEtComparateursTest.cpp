/*
 * Exercises the basic helpers of the framework core: text formatting, GUID parsing and creation,
 * untyped comparers, growing arrays and streams. Most tests walk a small table of inputs and
 * expected results, and the comparers are called through pointers to the values, as a generic
 * container would call them. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "framework/core/Comparateurs.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/Format.h"
#include "framework/core/Guid.h"

TEST(Format, Patterns)
{
  struct Cas
  {
    std::string Obtenu, Attendu;
  };
  // An index such as %2:s picks an argument by position, so 255, given first, is printed second.
  // Widths and precisions count characters, not UTF-8 bytes: %.2s keeps "él", which is three
  // bytes. The decimal mark is a comma, and 2.25, an exact tie, gives 2,2 and not 2,3.
  const Cas cas[] = {
      {Format("Erreur interne (%2:s, 0x%0:.8x) : %1:s", {255, "Accès refusé", "open"}),
       "Erreur interne (open, 0x000000FF) : Accès refusé"},
      {Format("%d|%5d|%-5d|%.3d", {-7, 42, 42, 5}), "-7|   42|42   |005"},
      {Format("%x %X", {-1, 255u}), "FFFFFFFF FF"},
      {Format("%s|%.2s|%4s", {"élève", "élève", "é"}), "élève|él|   é"},
      {Format("%u%%", {100u}), "100%"},
      {Format("%*d", {4, 7}), "   7"},
      {Format("%.1f", {2.25}), "2,2"},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.Obtenu, c.Attendu);
  EXPECT_THROW(Format("%d", {"texte"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"un"}), EConvertError);
  EXPECT_THROW(Format("%", {}), EConvertError);
}

TEST(Guid, TextForms)
{
  TGUID g;
  EXPECT_TRUE(TGUID::TryParse("{9f05f894-1d75-4419-9290-49726a62faa8}", g));
  EXPECT_EQ(g.ToString(), "{9F05F894-1D75-4419-9290-49726A62FAA8}");
  // Each text breaks one rule: no braces, one digit short, a plus in place of a hyphen, a G among
  // the hexadecimal digits.
  for (const char* faux : {"9F05F894-1D75-4419-9290-49726A62FAA8", "{9F05F894-1D75-4419-9290-49726A62FAA}",
                           "{9F05F894+1D75-4419-9290-49726A62FAA8}", "{9G05F894-1D75-4419-9290-49726A62FAA8}"})
  {
    EXPECT_FALSE(TGUID::TryParse(faux, g)) << faux;
    EXPECT_THROW(TGUID::Depuis(faux), EConvertError) << faux;
  }
  TGUID a = TKVFactoryGUID::NouveauGUID(), b = TKVFactoryGUID::NouveauGUID();
  EXPECT_FALSE(a == b);
  // The top four bits of D3 hold the GUID version, and 4 is the random kind.
  EXPECT_EQ(a.D3 >> 12, 4);
}

TEST(Comparateurs, DoublesFollowATotalOrder)
{
  // NaNs are built from their bits because sign and payload both count in the order: negative
  // NaNs, -inf, finite numbers, +inf, positive NaNs. A larger payload goes further from zero on
  // its own side. The two zeros stay equal although their bits differ.
  const double nanPositif = std::bit_cast<double>(0x7FF8000000000001ull);
  const double nanNegatif = std::bit_cast<double>(0xFFF8000000000001ull);
  const double inf = std::numeric_limits<double>::infinity();
  struct Cas
  {
    double A, B;
    int Attendu;
  };
  const Cas cas[] = {
      {0.0, -0.0, 0},        {1.0, inf, -1},       {-inf, -1e308, -1},    {1e300, nanPositif, -1},
      {nanNegatif, -inf, -1}, {nanPositif, nanPositif, 0}, {inf, nanPositif, -1}, {-2.0, -1.0, -1},
      {std::bit_cast<double>(0x7FF8000000000002ull), nanPositif, 1},
      {std::bit_cast<double>(0xFFF8000000000002ull), nanNegatif, -1},
  };
  for (const Cas& c : cas)
  {
    EXPECT_EQ(TBaseComparer::ComparerDouble(&c.A, &c.B), c.Attendu) << c.A << " vs " << c.B;
    // Swapping the operands must negate the result, otherwise a sort could get contradictory
    // answers.
    EXPECT_EQ(TBaseComparer::ComparerDouble(&c.B, &c.A), -c.Attendu) << c.B << " vs " << c.A;
  }
}

TEST(Comparateurs, BaseFunctions)
{
  // Read as signed, 0xFFFFFFFF would be -1 and come before 1.
  std::uint32_t grand = 0xFFFFFFFF, un = 1;
  EXPECT_EQ(TBaseComparer::ComparerCardinal(&grand, &un), 1);
  std::int32_t moinsUn = -1, plusUn = 1;
  EXPECT_EQ(TBaseComparer::ComparerInteger(&moinsUn, &plusUn), -1);
  TBytes vide, unOctet{0}, autreVide;
  EXPECT_EQ(TBaseComparer::ComparerBlob(&vide, &unOctet), -1);
  EXPECT_EQ(TBaseComparer::ComparerBlob(&vide, &autreVide), 0);
  std::string bas = "école", haut = "ÉCOLE";
  EXPECT_EQ(TBaseComparer::ComparerTexte(&bas, &haut), 0);
  // The first differing byte decides: 2 is below 3, whatever the third bytes hold.
  std::uint8_t e1[3] = {1, 2, 3}, e2[3] = {1, 3, 0};
  TRef<IComparateurNonType> ens = NouveauRef<TComparateurEnsemble>(3);
  EXPECT_EQ(ens->Comparer(e1, e2), -1);
  TRef<IComparateurNonType> fonc = NouveauRef<TComparateurNonTypeFoncComparaison>(&TBaseComparer::ComparerInteger);
  EXPECT_EQ(fonc->Comparer(&plusUn, &moinsUn), 1);
}

namespace
{
class TDeclComparateurEntier
{
public:
  static TRef<IComparateurNonType> GetComparateur()
  {
    return NouveauRef<TComparateurNonTypeFoncComparaison>(&TBaseComparer::ComparerInteger);
  }
};
class TReprBase : public TStringReprDecl
{
public:
  std::string ToStringRepr(const void*) const override { return "?"; }
};
}  // namespace

TEST(Comparateurs, AttributesAndArrays)
{
  DefaultComparer attribut(&TDeclComparateurEntier::GetComparateur);
  std::int32_t a = 3, b = 4;
  EXPECT_EQ(attribut.FComparateur->Comparer(&a, &b), -1);
  TReprBase repr;
  std::int32_t v = 0;
  EXPECT_FALSE(repr.FromStrinRepr(&v, "1"));
  EXPECT_EQ(AttributsType<std::int32_t>(), nullptr);

  // The vector's size is the reserved room and compte the part in use; the ninth addition finds 8
  // slots full and grows to 16.
  std::vector<int> tableau;
  std::int32_t compte = 0;
  for (int i = 0; i < 9; ++i) TDynArray::Ajouter(i, tableau, compte);
  EXPECT_EQ(compte, 9);
  EXPECT_EQ(tableau.size(), 16u);  // 8, then twice the count
  EXPECT_EQ(TDynArray::ConvertirTableauOuvert({3, 1}), (std::vector<std::uint32_t>{3, 1}));
}

TEST(Flux, MemoryStreamGrowsAndReadsBack)
{
  TMemoryStream m;
  m.SetPosition(10);
  m.Write("ab", 2);  // the gap is zero-filled
  EXPECT_EQ(m.GetSize(), 12);
  EXPECT_EQ(m.Memory()[0], 0);
  m.SetPosition(10);
  char t[4] = {};
  // Read returns the short count, 2 of 4, where ReadBuffer treats missing bytes as an error.
  EXPECT_EQ(m.Read(t, 4), 2);
  EXPECT_STREQ(t, "ab");
  EXPECT_THROW(m.ReadBuffer(t, 1), EReadError);
  std::uint8_t fixe[2] = {};
  // This stream covers a fixed buffer of 2 bytes and cannot grow, so 3 bytes are refused.
  TPointerStream p(fixe, 2, true);
  EXPECT_THROW(p.WriteBuffer("abc", 3), EWriteError);
}
