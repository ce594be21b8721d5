/*
 * Pins down how addresses are parsed, compared, split into blocks, filtered and masked, mostly
 * through literal tables of inputs and expected results. The address value is the shared piece: it
 * parses a text into 32-bit words, one for IPv4 and four for IPv6, and the filter takes lists of
 * such values as its blocks. Interval splitting is checked twice, against hand-worked blocks and
 * against a Python script that is fed the same intervals through temporary files. For IPv4,
 * Prefixe counts the free low bits rather than the network bits, which the expected numbers
 * throughout depend on.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "framework/core/Resultat.h"
#include "framework/transport/FiltreSocketsParAdresseIp.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/Type_AdresseIP.h"
#include "framework/transport/UtilitairesWinsock.h"

TEST(TypeAdresseIP, Parsing)
{
  struct Cas
  {
    const char* Texte;
    // Number of 32-bit words expected in Addr: 1 for IPv4, 4 for IPv6, 0 when the text is refused.
    std::size_t Mots;
    // Host bits, not network bits: "/24" on IPv4 gives 32 - 24 = 8. A length beyond the width is
    // kept as a negative count, so "/40" gives 32 - 40 = -8 and prints back as "/40"; rejecting it
    // is left to the users of the value.
    std::int32_t Prefixe;
    const char* EnChaine;
  };
  const Cas cas[] = {
      {"192.168.1.0 / 24", 1, 8, "192.168.1.0/24"},
      {"10.0.0.1", 1, 0, "10.0.0.1"},
      {"010.001.002.003", 1, 0, "10.1.2.3"},  // leading zeros are decimal
      {"fe80::1/64", 4, 64, "fe80::1/64"},
      {"::1", 4, 0, "::1"},
      {"abc", 0, 0, ""},
      {"256.1.1.1", 0, 0, ""},
      {"1.2.3", 0, 0, ""},
      {"10.0.0.1/40", 1, -8, "10.0.0.1/40"},
      {"10.0.0.1/x", 0, 0, ""},
      // Texts of socket addresses: the port and the scope are not part of the value.
      {"192.168.1.7:8080", 1, 0, "192.168.1.7"},
      {"192.168.1.0:80/24", 1, 8, "192.168.1.0/24"},
      {"[fe80::1]:49400", 4, 0, "fe80::1"},
      {"[::1]", 4, 0, "::1"},
      {"fe80::1%2", 4, 0, "fe80::1"},
      {"1.2.3.4:70000", 0, 0, ""},
      {"1.2.3.4:", 0, 0, ""},
      {"[::1]x", 0, 0, ""},
      {"fe80::1%eth0", 0, 0, ""},
      // Plain dotted texts at their limits.
      {"0.0.0.0", 1, 0, "0.0.0.0"},
      {"255.255.255.255", 1, 0, "255.255.255.255"},
      {"1.2.3.256", 0, 0, ""},
      {"1.2.3.4.", 0, 0, ""},
      {".1.2.3", 0, 0, ""},
      {"1..2.3", 0, 0, ""},
      {"1.2.3.4.5", 0, 0, ""},
      {"0001.2.3.4", 1, 0, "1.2.3.4"},
      {" 1.2.3.4", 1, 0, "1.2.3.4"},
  };
  for (const Cas& c : cas)
  {
    TypeAdresseIP a(c.Texte);
    EXPECT_EQ(a.Addr.size(), c.Mots) << c.Texte;
    EXPECT_EQ(a.Prefixe, c.Prefixe) << c.Texte;
    EXPECT_EQ(a.EnChaine(), c.EnChaine) << c.Texte;
    // Read again into a value that held a block of the other family: nothing of it stays.
    TypeAdresseIP b("fe80::1/64");
    // A refused text must empty the value too: after "abc", b holds no word and a zero prefix
    // instead of fe80::1/64.
    b.FromString(c.Texte);
    EXPECT_EQ(b.Addr, a.Addr) << c.Texte;
    EXPECT_EQ(b.Prefixe, a.Prefixe) << c.Texte;
  }
  std::string adresse, prefixe;
  // With no prefix in the text, GetAdressePrefixe supplies the full width "/32", whereas EnChaine
  // prints no suffix at all.
  TypeAdresseIP("10.0.0.1").GetAdressePrefixe(adresse, prefixe);
  EXPECT_EQ(prefixe, "/32");
  // The first octet is the most significant byte of the word, so comparing words as numbers gives
  // the address order.
  EXPECT_EQ(TypeAdresseIP("10.0.0.1").Addr[0], 0x0A000001u);
}

TEST(TypeAdresseIP, OrderMembershipAndArithmetic)
{
  std::int32_t r;
  EXPECT_TRUE(ComparaisonAdresseIP(TypeAdresseIP("10.0.0.2"), TypeAdresseIP("10.0.0.10"), r));
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(TypeAdresseIP("255.255.255.255") <= TypeAdresseIP("::"));  // IPv4 sorts first
  EXPECT_TRUE(TypeAdresseIP("10.0.0.1/24") >= TypeAdresseIP("10.0.0.1"));
  EXPECT_TRUE(TypeAdresseIP("10.0.0.1/24") == TypeAdresseIP("10.0.0.1"));  // Prefixe not compared

  TypeAdresseIP bloc("10.0.0.255");
  bloc.Prefixe = 8;
  EXPECT_TRUE(Dans(TypeAdresseIP("10.0.0.5"), bloc));
  EXPECT_FALSE(Dans(TypeAdresseIP("10.0.1.5"), bloc));
  // The IPv4-mapped form has four words against the block's one, and the two families are not
  // brought together.
  EXPECT_FALSE(Dans(TypeAdresseIP("::ffff:10.0.0.5"), bloc));
  EXPECT_TRUE(Dans(TypeAdresseIP("2001:db8::42"), TypeAdresseIP("2001:db8::/32")));

  bool report = false;
  EXPECT_EQ(TypeAdresseIP("255.255.255.255").Incre(report).EnChaine(), "0.0.0.0");
  EXPECT_TRUE(report);
  EXPECT_EQ(TypeAdresseIP("0.0.0.0").Decre(report).EnChaine(), "255.255.255.255");
  EXPECT_TRUE(report);
  // The carry crosses from one 16-bit group to the next: ffff + 1 becomes 1:0. Since report was
  // still true from the call before, false here shows that Incre clears it when nothing overflows.
  EXPECT_EQ(TypeAdresseIP("2001:db8::ffff").Incre(report).EnChaine(), "2001:db8::1:0");
  EXPECT_FALSE(report);
  // A /20 leaves 12 free bits, the low 4 of the third octet and the whole fourth. Clearing them
  // turns 2.3 into 0.0, setting them gives 15.255.
  EXPECT_EQ(TypeAdresseIP("10.1.2.3/20").Premier().EnChaine(), "10.1.0.0/20");
  EXPECT_EQ(TypeAdresseIP("10.1.2.3/20").Dernier().EnChaine(), "10.1.15.255/20");
}

namespace
{
std::vector<std::string> Blocs(const char* ADebut, const char* AFin)
{
  std::vector<std::string> r;
  for (const TypeAdresseIP& b : TypeAdresseIP::ConvertirInterval(TypeAdresseIP(ADebut), TypeAdresseIP(AFin)))
  {
    std::string t = b.EnChaine();
    if (b.Prefixe == 0) t.append("/").append(std::to_string(b.NombreBits()));
    r.push_back(t);
  }
  return r;
}
}  // namespace

// Membership is "the same last address of the block": for IPv4 and IPv6 addresses on
// either side of every block size, word boundaries included, it says what the block's
// last addresses say.
TEST(TypeAdresseIP, MembershipIsTheBlocksLastAddress)
{
  const char* adresses[] = {"10.0.0.5", "10.0.0.255", "10.0.1.0", "9.255.255.255", "0.0.0.0", "255.255.255.255",
                            "2001:db8::42", "2001:db8:0:1::", "2001:db9::", "::", "::ffff:10.0.0.5",
                            "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"};
  int vrais = 0;
  // 13 blocks, 130 prefixes, 13 addresses and 2 own prefixes make 43,940 cases. The prefix runs to
  // 129, one past the IPv6 width, so oversized counts are compared as well.
  for (const char* b : adresses)
    for (int prefixe = 0; prefixe <= 129; ++prefixe)
    {
      TypeAdresseIP bloc(b);
      bloc.Prefixe = prefixe;
      for (const char* a : adresses)
        for (const int propre : {0, prefixe / 2})
        {
          TypeAdresseIP adresse(a);
          adresse.Prefixe = propre;
          const bool attendu = adresse.Addr.size() == bloc.Addr.size() && propre <= prefixe &&
                               adresse.Dernier(prefixe) == bloc.Dernier(-1);
          EXPECT_EQ(Dans(adresse, bloc), attendu) << a << " (" << propre << ") dans " << b << "/" << prefixe;
          vrais += attendu;
        }
    }
  EXPECT_GT(vrais, 1000);  // the table holds members as well as strangers
}

TEST(TypeAdresseIP, IntervalSplitsIntoBlocks)
{
  // The blocks hold their last address; the lower part comes first, then the upper part.
  EXPECT_EQ(Blocs("10.0.0.5", "10.0.0.12"),
            (std::vector<std::string>{"10.0.0.5/32", "10.0.0.7/31", "10.0.0.12/32", "10.0.0.11/30"}));
  EXPECT_EQ(Blocs("10.0.0.12", "10.0.0.5"), Blocs("10.0.0.5", "10.0.0.12"));
  EXPECT_EQ(Blocs("10.0.0.0", "10.0.0.255"), (std::vector<std::string>{"10.0.0.255/24"}));
  EXPECT_EQ(Blocs("10.0.0.9", "10.0.0.9"), (std::vector<std::string>{"10.0.0.9/32"}));
}

// The same intervals summarised by Python's ipaddress module.
TEST(TypeAdresseIP, IntervalsMatchAnIndependentSummary)
{
  if (std::system("python3 -c 'import ipaddress' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 absent";
  std::mt19937 alea(7);
  std::vector<std::pair<std::string, std::string>> intervalles = {
      {"0.0.0.0", "255.255.255.255"}, {"10.0.0.1", "10.0.0.254"}, {"192.168.0.0", "192.168.3.255"},
      {"172.16.5.7", "172.31.0.2"},   {"::1", "::ffff"},           {"2001:db8::3", "2001:db8::1:2"}};
  for (int i = 0; i < 40; ++i)
  {
    std::uint32_t a = alea(), b = a + (alea() % (1u << (alea() % 24)));
    if (b < a) b = 0xFFFFFFFF;
    in_addr x{htonl(a)}, y{htonl(b)};
    char ta[16], tb[16];
    intervalles.emplace_back(inet_ntop(AF_INET, &x, ta, 16), inet_ntop(AF_INET, &y, tb, 16));
  }
  // Prints one line per interval, its networks sorted as text. Python lists them in address order
  // and ConvertirInterval does not, so both sides are sorted the same way before they are
  // compared.
  std::string script = "import ipaddress,sys\nfor l in sys.stdin:\n a,b=l.split()\n"
                       " print(' '.join(sorted(str(n) for n in ipaddress.summarize_address_range("
                       "ipaddress.ip_address(a),ipaddress.ip_address(b)))))\n";
  // Per-process names: a fixed name left by another user's run would not be writable.
  const std::string base = "/tmp/kv_intervalles_" + std::to_string(::getpid());
  FILE* f = std::fopen((base + ".py").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string entree;
  for (auto& [a, b] : intervalles) entree += a + " " + b + "\n";
  f = std::fopen((base + ".txt").c_str(), "w");
  std::fputs(entree.c_str(), f);
  std::fclose(f);
  FILE* p = popen(("python3 " + base + ".py < " + base + ".txt").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char ligne[65536];
  for (auto& [a, b] : intervalles)
  {
    ASSERT_NE(std::fgets(ligne, sizeof ligne, p), nullptr);
    std::string attendu = ligne;
    attendu.pop_back();
    std::vector<std::string> nos;
    for (const TypeAdresseIP& bloc : TypeAdresseIP::ConvertirInterval(TypeAdresseIP(a), TypeAdresseIP(b)))
    {
      std::string adresse, prefixe;
      bloc.Premier().GetAdressePrefixe(adresse, prefixe);
      nos.push_back(adresse + prefixe);
    }
    std::sort(nos.begin(), nos.end());
    std::string obtenu;
    for (const std::string& n : nos) obtenu += (obtenu.empty() ? "" : " ") + n;
    EXPECT_EQ(obtenu, attendu) << a << " - " << b;
  }
  pclose(p);
  std::remove((base + ".py").c_str());
  std::remove((base + ".txt").c_str());
}

TEST(TIPAddress, ParseAndText)
{
  auto b = TIPAddress::Parse("255.255.255.255");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->ToString(), "255.255.255.255");
  auto v6 = TIPAddress::Parse("::1");
  ASSERT_TRUE(v6);
  EXPECT_FALSE(v6->IsLoopback());
  EXPECT_TRUE(TIPAddress::Loopback().IsLoopback());
  EXPECT_TRUE(TIPAddress::Parse("172.20.1.1")->IsPrivate());
  EXPECT_FALSE(TIPAddress::Parse("172.32.1.1")->IsPrivate());
  EXPECT_EQ(TIPAddress::Parse("fe80::1/64")->ToString(), "fe80::1/64");
  TRef<IResultat> erreur = TIPAddress::TryParse("pas une adresse");
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), "la chaîne pas une adresse n'est pas une adresse valide");
  std::string formatee;
  // An empty reference means success here; the text written back has lost its surrounding spaces.
  EXPECT_FALSE(TIPAddress::TryParse(" 10.0.0.1 ", formatee));
  EXPECT_EQ(formatee, "10.0.0.1");
  EXPECT_TRUE(EstAdresseLocale("127.0.0.1", true));
  EXPECT_FALSE(EstAdresseLocale("n'importe quoi", true));
}

namespace
{
// Builds a peer's socket address from text, trying IPv4 first and IPv6 otherwise. The non-zero
// IPv4 port lets the masking test see that the port is cleared.
sockaddr_storage Pair(const char* AIp)
{
  sockaddr_storage s{};
  if (inet_pton(AF_INET, AIp, &reinterpret_cast<sockaddr_in*>(&s)->sin_addr) == 1)
  {
    s.ss_family = AF_INET;
    reinterpret_cast<sockaddr_in*>(&s)->sin_port = htons(40000);
  }
  else
  {
    s.ss_family = AF_INET6;
    inet_pton(AF_INET6, AIp, &reinterpret_cast<sockaddr_in6*>(&s)->sin6_addr);
  }
  return s;
}
}  // namespace

TEST(FiltreSocketsParAdresseIp, AcceptsPeersInsideTheBlocks)
{
  TRef<IFiltreSocketsParAdresseIp> filtre = NouveauRef<TFiltreSocketsParAdresseIp>(AF_INET);
  EXPECT_FALSE(filtre->AccepterSocket(0, Pair("192.168.1.77")));  // empty list refuses all
  std::vector<TypeAdresseIP> blocs{TypeAdresseIP("192.168.1.0/24")};
  // An interval entered by a user becomes blocks that hold their last address: they
  // must admit their whole range.
  for (const TypeAdresseIP& b :
       TypeAdresseIP::ConvertirInterval(TypeAdresseIP("10.0.0.5"), TypeAdresseIP("10.0.0.12")))
    blocs.push_back(b);
  filtre->DefinirAdressesAutorisees(blocs);
  struct Cas
  {
    const char* Pair;
    bool Accepte;
  };
  const Cas cas[] = {{"192.168.1.77", true}, {"192.168.2.1", false}, {"10.0.0.4", false}, {"10.0.0.5", true},
                     {"10.0.0.6", true},     {"10.0.0.8", true},     {"10.0.0.12", true}, {"10.0.0.13", false}};
  for (const Cas& c : cas) EXPECT_EQ(filtre->AccepterSocket(0, Pair(c.Pair)), c.Accepte) << c.Pair;
  // A peer of the other family is an exception, not a plain refusal.
  EXPECT_THROW(filtre->AccepterSocket(0, Pair("::1")), Exception);

  // Refused lists leave the old one in place.
  EXPECT_THROW(filtre->DefinirAdressesAutorisees({TypeAdresseIP("::1")}), Exception);
  try
  {
    filtre->DefinirAdressesAutorisees({TypeAdresseIP("10.0.0.1/40")});
    FAIL();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Masque réseau /40 non valide pour ce protocole");
  }
  EXPECT_TRUE(filtre->AccepterSocket(0, Pair("192.168.1.77")));
}

TEST(UtilitairesWinsock, Masking)
{
  sockaddr_storage m = MasquerAdresseIPv4(Pair("192.168.1.77"), 24);
  char t[INET6_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&m)->sin_addr, t, sizeof t), "192.168.1.0");
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&m)->sin_port, 0);
  EXPECT_THROW(MasquerAdresseIPv4(Pair("192.168.1.77"), 33), Exception);
  EXPECT_THROW(MasquerAdresseIPv6(Pair("192.168.1.77"), 8), Exception);
  // 36 bits keep the first two groups and the top 4 bits of the third, so ffff becomes f000.
  sockaddr_storage m6 = MasquerAdresseIPv6(Pair("2001:db8:ffff::1"), 36);
  EXPECT_STREQ(inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&m6)->sin6_addr, t, sizeof t), "2001:db8:f000::");
}
