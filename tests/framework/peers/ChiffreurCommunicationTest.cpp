// Channel ciphers: the channel's own from agreed key bytes, the default one from the
// library option, checked against the openssl command line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/I_Chiffreur.h"

namespace
{
// Restores the option whatever the test does with it.
struct TGardeOptionCle
{
  // Copied when the guard is constructed, so the guard must be declared before the test first
  // writes the option, which the whole process shares.
  std::string Avant = OptionsLibrairies.Interlocuteur.CleCanalParDefaut;
  ~TGardeOptionCle() { OptionsLibrairies.Interlocuteur.CleCanalParDefaut = Avant; }
};

// Gives two lower-case digits per byte, leading zero kept, so a 16-byte key becomes the 32 digits
// openssl takes after -K.
std::string Hexa(const TBytes& A)
{
  std::string r;
  char b[3];
  for (auto o : A)
  {
    std::snprintf(b, sizeof b, "%02x", o);
    r += b;
  }
  return r;
}

// openssl enc -aes-128-cbc with the key as is and a zero vector, on the given clear bytes.
TBytes ChiffrerParOpenssl(const TBytes& ACle, const TBytes& AClair)
{
  // The process id keeps test programs running side by side apart. Calls within one process reuse
  // the name, so each removes its file before returning.
  const std::string entree = "/tmp/kv_chiffreur_" + std::to_string(getpid()) + ".bin";
  {
    // The inner block closes the stream, which flushes the bytes to disk before openssl opens the
    // file.
    std::ofstream f(entree, std::ios::binary);
    f.write(reinterpret_cast<const char*>(AClair.data()), static_cast<std::streamsize>(AClair.size()));
  }
  const std::string commande = "openssl enc -aes-128-cbc -K " + Hexa(ACle) +
                               " -iv 00000000000000000000000000000000 -in " + entree;
  // Stays empty if the command cannot run. Padding makes real output at least one block long, so
  // the caller's comparison then fails instead of passing unnoticed.
  TBytes r;
  if (FILE* p = popen(commande.c_str(), "r"))
  {
    std::uint8_t b[256];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, p)) > 0) r.insert(r.end(), b, b + n);
    pclose(p);
  }
  std::remove(entree.c_str());
  return r;
}
}  // namespace

TEST(ChiffreurCommunication, CleDeCanal)
{
  EXPECT_FALSE(CreerChiffreurCommunication({}));
  // 20 bytes is no AES key length: agreed bytes of other sizes must be accepted too.
  const TBytes cle = TableauAleatoire(20);
  auto a = CreerChiffreurCommunication(cle);
  auto b = CreerChiffreurCommunication(cle);
  ASSERT_TRUE(a && b);
  const TBytes clair{'b', 'o', 'n', 'j', 'o', 'u', 'r'};
  EXPECT_EQ(b->Dechiffrer(a->Chiffrer(clair)), clair);
  TBytes autre;
  // A wrong key can by chance leave valid padding, so a true return alone is tolerated; only
  // recovering the original bytes fails the test.
  EXPECT_FALSE(CreerChiffreurCommunication({1, 2, 3})->TenterDechiffrer(a->Chiffrer(TBytes(40, 7)), autre) &&
               autre == TBytes(40, 7));
}

TEST(ChiffreurCommunication, DefautCommeOpenssl)
{
  TGardeOptionCle garde;
  struct TCas
  {
    const char* Option;
    TBytes Clair;
  };
  // The lengths exercise the padding: 0 bytes encrypt to 16, 16 to 32, 3 to 16, and 1000 to 1008.
  const TCas cas[] = {
      {"", {}},
      {"", TBytes(16, 'x')},
      {"000102030405060708090A0B0C0D0E0F", {'a', 'b', 'c'}},
      {"ffeeddccbbaa99887766554433221100", TBytes(1000, 0x5A)},
  };
  for (const auto& c : cas)
  {
    OptionsLibrairies.Interlocuteur.CleCanalParDefaut = c.Option;
    const TBytes cle = CleCanalParDefaut();
    ASSERT_EQ(cle.size(), 16u) << c.Option;
    if (*c.Option)
    {
      std::string attendu = c.Option;
      // Hexa writes lower case, so an option given in capitals is folded before comparing.
      for (auto& ch : attendu) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(Hexa(cle), attendu);
    }
    const TBytes chiffre = CreerChiffreurCommunicationDefaut()->Chiffrer(c.Clair);
    EXPECT_EQ(chiffre, ChiffrerParOpenssl(cle, c.Clair)) << c.Option << " / " << c.Clair.size();
    // Catches a default cipher still holding the key of an earlier case.
    EXPECT_EQ(ChiffreurCanalParDefaut()->Dechiffrer(chiffre), c.Clair);
  }
}

TEST(ChiffreurCommunication, OptionMalFormeeRefusee)
{
  TGardeOptionCle garde;
  // In turn: 2 bytes, 17 bytes, then two texts of the right 32 characters with a non-hex last
  // digit and a leading space.
  for (const char* texte : {"0011", "000102030405060708090a0b0c0d0e0f00", "000102030405060708090a0b0c0d0e0g",
                            " 00102030405060708090a0b0c0d0e0f"})
  {
    OptionsLibrairies.Interlocuteur.CleCanalParDefaut = texte;
    EXPECT_TRUE(DecoderCleCanal(texte).empty()) << texte;
    EXPECT_THROW(CreerChiffreurCommunicationDefaut(), Exception) << texte;
  }
  // A key changed in the option gives a cipher the previous one cannot read.
  OptionsLibrairies.Interlocuteur.CleCanalParDefaut = "";
  const TBytes chiffre = CreerChiffreurCommunicationDefaut()->Chiffrer(TBytes(32, 1));
  OptionsLibrairies.Interlocuteur.CleCanalParDefaut = "00000000000000000000000000000001";
  TBytes r;
  EXPECT_FALSE(CreerChiffreurCommunicationDefaut()->TenterDechiffrer(chiffre, r) && r == TBytes(32, 1));
}
