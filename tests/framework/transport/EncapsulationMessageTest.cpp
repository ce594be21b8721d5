/*
 * Pins the byte format of framed messages and the way ExtraireMessages cuts them out of a growing
 * receive buffer. Messages are built with EncapsulerMessage, a 16-byte header followed by the
 * payload, then joined, truncated or altered before extraction. Extraction leaves an incomplete
 * tail in the buffer for the following call and reports through its size argument how much to read
 * next. A malformed or over-long header makes it return false, but complete messages ahead of it
 * are still delivered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/transport/EncapsulationMessage.h"

namespace
{
std::vector<std::uint8_t> Message(const std::string& ATexte)
{
  std::vector<std::uint8_t> m(ATexte.begin(), ATexte.end());
  EncapsulerMessage(m);
  return m;
}
}  // namespace

TEST(EncapsulationMessage, EnTeteOctetParOctet)
{
  const std::vector<std::uint8_t> m = Message("abc");
  ASSERT_EQ(m.size(), 19u);
  // The length travels multiplied by a constant, so a reader can refuse a field that is not an
  // exact multiple. For "abc" the field is 3 times the constant and the whole message takes 16 + 3
  // = 19 bytes.
  const std::uint64_t champ = 3 * MultiplicateurIntegriteMessage;
  const std::vector<std::uint8_t> attendu = {0xA0, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  EXPECT_EQ(std::vector<std::uint8_t>(m.begin(), m.begin() + 8), attendu);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m[8 + i], static_cast<std::uint8_t>(champ >> (8 * i))) << "octet " << 8 + i << " (petit-boutiste)";
  EXPECT_EQ(std::string(m.begin() + 16, m.end()), "abc");
}

TEST(EncapsulationMessage, DeuxMessagesEtDemiDonnentDeuxMessagesPuisLaSuite)
{
  std::vector<std::uint8_t> recues = Message("premier");
  const std::vector<std::uint8_t> second = Message(std::string(5, 'x'));
  recues.insert(recues.end(), second.begin(), second.end());
  const std::vector<std::uint8_t> troisieme = Message(std::string(40000, 'z'));
  // Only the 16-byte header and the first 984 payload bytes of the third message go in.
  recues.insert(recues.end(), troisieme.begin(), troisieme.begin() + 1000);

  std::vector<std::vector<std::uint8_t>> messages;
  std::size_t taille = TailleLectureCanal;
  ASSERT_TRUE(ExtraireMessages(recues, messages, taille));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(std::string(messages[0].begin(), messages[0].end()), "premier");
  EXPECT_EQ(messages[1].size(), 5u);
  EXPECT_EQ(recues.size(), 1000u) << "the third message's start stays held";
  // 40000 - 984 bytes are missing: the next read asks for them in 16 KiB steps.
  EXPECT_EQ(taille, 3 * TailleLectureCanal);

  recues.insert(recues.end(), troisieme.begin() + 1000, troisieme.end());
  // Emptied so that the count below covers only what the second call yields.
  messages.clear();
  ASSERT_TRUE(ExtraireMessages(recues, messages, taille));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].size(), 40000u);
  EXPECT_TRUE(recues.empty());
  // Nothing is pending any more, so the requested size falls back from three steps to one.
  EXPECT_EQ(taille, TailleLectureCanal);
}

TEST(EncapsulationMessage, MessageVideSeulAttendDAutresOctets)
{
  std::vector<std::uint8_t> recues = Message("");
  std::vector<std::vector<std::uint8_t>> messages;
  std::size_t taille = TailleLectureCanal;
  ASSERT_TRUE(ExtraireMessages(recues, messages, taille));
  EXPECT_TRUE(messages.empty());
  // A lone empty message is not delivered at once: its 16 bytes stay held until more bytes follow.
  // Once "x" is appended both come out, the empty one first.
  EXPECT_EQ(recues.size(), 16u);

  const std::vector<std::uint8_t> suite = Message("x");
  recues.insert(recues.end(), suite.begin(), suite.end());
  ASSERT_TRUE(ExtraireMessages(recues, messages, taille));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].empty());
  EXPECT_EQ(messages[1], std::vector<std::uint8_t>{'x'});
}

TEST(EncapsulationMessage, EnTetesIncorrectsRefuses)
{
  struct Cas
  {
    const char* nom;
    int octet;
    std::uint8_t valeur;
  };
  const Cas cas[] = {
      {"premier octet", 0, 0xA1},
      {"magique", 3, 'V'},
      {"longueur non multiple", 8, 0},  // the low byte of the field changed
      {"longueur négative", 15, 0xFF},
  };
  for (const Cas& c : cas)
  {
    std::vector<std::uint8_t> bon = Message("ok");
    std::vector<std::uint8_t> mauvais = Message("abcd");
    // Adding one to the field's low byte spoils the exact multiple, so that row's valeur is not
    // read. Offset 15 is the field's top byte, where 0xFF sets the sign bit.
    mauvais[c.octet] = c.octet == 8 ? static_cast<std::uint8_t>(mauvais[8] + 1) : c.valeur;
    bon.insert(bon.end(), mauvais.begin(), mauvais.end());
    std::vector<std::vector<std::uint8_t>> messages;
    std::size_t taille = TailleLectureCanal;
    EXPECT_FALSE(ExtraireMessages(bon, messages, taille)) << c.nom;
    EXPECT_EQ(messages.size(), 1u) << c.nom << ": the good message before it still comes out";
  }
}

TEST(EncapsulationMessage, LongueurAnnonceeNeGrossitPasLaLectureSansBorne)
{
  // A header claiming 2 GiB only raises the next read to the cap.
  std::vector<std::uint8_t> recues = {0xA0, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  const std::uint64_t champ = 0x7FFFFFFFull * MultiplicateurIntegriteMessage;
  for (int i = 0; i < 8; ++i) recues.push_back(static_cast<std::uint8_t>(champ >> (8 * i)));
  recues.push_back(1);
  std::vector<std::vector<std::uint8_t>> messages;
  std::size_t taille = TailleLectureCanal;
  ASSERT_TRUE(ExtraireMessages(recues, messages, taille));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(taille, TailleLectureMaxCanal);
}

TEST(EncapsulationMessage, LongueurAuDelaDeLaBorneRefuseeDesLEnTete)
{
  // The bound is checked before any byte of the message is there; the messages before
  // it still come out, and one at the bound passes.
  std::vector<std::uint8_t> recues = Message("ok");
  const std::vector<std::uint8_t> borne = Message(std::string(100, 'b'));
  recues.insert(recues.end(), borne.begin(), borne.end());
  std::vector<std::uint8_t> entete = Message(std::string(101, 't'));
  // Keeps the header and one byte of the 101 announced, so the refusal rests on the announced
  // length alone.
  entete.resize(TailleEnTeteMessage + 1);
  recues.insert(recues.end(), entete.begin(), entete.end());
  std::vector<std::vector<std::uint8_t>> messages;
  std::size_t taille = TailleLectureCanal;
  bool tropLong = false;
  EXPECT_FALSE(ExtraireMessages(recues, messages, taille, 100, &tropLong));
  EXPECT_TRUE(tropLong);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].size(), 100u);
}
