/*
 * Checks a block of password-entry parameters: its default values, the reading of blocks stored
 * under several versions, and the signalling and replay of changes. The version cases write raw
 * fields by hand in the order a given version stored them, then go through Lire, which rebuilds a
 * parameter object to compare with the expected values. The change test follows one object from
 * its setters into a journal, replays that journal on a second object, and passes the second
 * through its own write and read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/BinaryFormatter.h"
#include "relay/users/ParametresSaisieMotsDePasse.h"

namespace
{
using TEcrire = std::function<void(IFormatter&)>;

// Writes a block with AEcrire, then reads it back for the stored version AStockee and the writer's
// version AEcrivain. The caller owns the returned object; the table loop below holds it in a
// TPossede.
TParametresSaisieMotsDePasse* Lire(const TEcrire& AEcrire, const TypeVersion& AStockee, const TypeVersion& AEcrivain)
{
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    AEcrire(*f);
  }
  // Writing leaves the position at the end of the data, so without this rewind the reader would
  // find nothing.
  flux.SetPosition(0);
  auto* p = new TParametresSaisieMotsDePasse();
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TNetParametresSaisieMotsDePasse::LireSelonVersion(*p, f.get(), AStockee, AEcrivain);
  // A version branch that reads one field too few leaves the position short of the size, even when
  // the values it did read are right.
  EXPECT_EQ(flux.Position(), flux.GetSize()) << "tout le bloc est lu";
  return p;
}
}  // namespace

TEST(ParametresSaisieMotsDePasse, Defauts)
{
  TParametresSaisieMotsDePasse p;
  EXPECT_EQ(p.GetTailleMinMotDePasse(), 10);
  // Cardinal 11 is bits 0, 1 and 3 (1 + 2 + 8); the modes' 14 below is bits 1, 2 and 3 (2 + 4 +
  // 8).
  EXPECT_EQ(TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(p.GetOptionsGenerationMotDePasse()), 11u);
  EXPECT_EQ(p.GetDureeMaximumMotDePasse(), 330);
  EXPECT_EQ(p.GetPolitiqueChangementMotDePassePerime(), PCMPP_Aucune);
  EXPECT_FALSE(p.GetActiverEnvoiCodePINParSMS());
  EXPECT_EQ(TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(p.GetModesDoubleAuthentification()), 14u);
  EXPECT_TRUE(p.GetAutoriserReInitialisationCodePIN());
  // Only the five members survive a full mask.
  EXPECT_EQ(TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(
                TMethodesOptionsGenerationMotDePasse::CardinalEnEnsemble(0xFFFFFFFF)),
            0x1Fu);
}

TEST(ParametresSaisieMotsDePasse, LectureSelonLaVersion)
{
  struct Cas
  {
    const char* nom;
    TypeVersion stockee;
    TypeVersion ecrivain;
    TEcrire ecrire;
    std::int32_t tailleMin;
    std::uint32_t options;
    std::int32_t duree;
    TypePolitiqueChangementMotDePassePerime politique;
    bool sms;
    std::uint32_t modes;
  };
  const Cas cas[] = {
      {"5.0 : deux champs", {5, 0, 0}, {6, 0, 0},
       [](IFormatter& F) {
         // Two fields are stored, so 12 and 2 are taken and the remaining values stay at their
         // defaults.
         F.WriteInteger(12);
         F.WriteCardinal(2);
       },
       12, 2, 330, PCMPP_Aucune, false, 14},
      {"7.0.0 minimum 6", {7, 0, 0}, {7, 0, 0},
       [](IFormatter& F) {
         // The stored minimum of 6 comes back as 8, the floor applied on reading. The trailing
         // boolean is consumed but leaves the policy at PCMPP_Aucune.
         F.WriteInteger(6);
         F.WriteCardinal(4);
         F.WriteInteger(90);
         F.WriteBoolean(true);
       },
       8, 4, 90, PCMPP_Aucune, false, 14},
      {"écrivain antérieur à 5.0.2, options vides", {4, 0, 0}, {5, 0, 1},
       [](IFormatter& F) {
         // An empty options set from this writer comes back as the default 11, while the minimum
         // of 9, above the floor of 8, is kept.
         F.WriteInteger(9);
         F.WriteCardinal(0);
       },
       9, 11, 330, PCMPP_Aucune, false, 14},
      {"8.0.0 pas encore choisi", {8, 0, 0}, {8, 0, 0},
       [](IFormatter& F) {
         // Of the two booleans, the second fills the SMS flag. The modes 0x09 contain bit 0, so
         // the result is the default 14 rather than 9.
         F.WriteInteger(10);
         F.WriteCardinal(1);
         F.WriteInteger(30);
         F.WriteBoolean(false);
         F.WriteBoolean(true);
         F.WriteCardinal(0x09);  // not yet chosen + PIN
       },
       10, 1, 30, PCMPP_Aucune, true, 14},
      {"8.0.1 politique", {8, 0, 1}, {8, 0, 1},
       [](IFormatter& F) {
         F.WriteInteger(11);
         F.WriteCardinal(3);
         F.WriteInteger(60);
         // The policy is an integer where the 8.0.0 block had its first boolean. The modes 0x08,
         // without bit 0, are kept as they are.
         F.WriteInteger(PCMMP_ForcerChangement);
         F.WriteBoolean(true);
         F.WriteCardinal(0x08);
       },
       11, 3, 60, PCMMP_ForcerChangement, true, 8},
      {"8.0.7 bloc entier", {8, 0, 7}, {8, 0, 7},
       [](IFormatter& F) {
         F.WriteInteger(7);
         F.WriteCardinal(0x1F);
         F.WriteInteger(20);
         F.WriteInteger(PCMMP_SignalerSeulement);
         F.WriteBoolean(false);
         F.WriteCardinal(0x04);
         // A seventh field, absent from the 8.0.1 block; left unread, it would fail the position
         // check in Lire.
         F.WriteBoolean(false);
       },
       8, 0x1F, 20, PCMMP_SignalerSeulement, false, 4},
  };
  for (const Cas& c : cas)
  {
    TPossede<TParametresSaisieMotsDePasse> p(Lire(c.ecrire, c.stockee, c.ecrivain));
    EXPECT_EQ(p->GetTailleMinMotDePasse(), c.tailleMin) << c.nom;
    EXPECT_EQ(TMethodesOptionsGenerationMotDePasse::EnsembleEnCardinal(p->GetOptionsGenerationMotDePasse()), c.options) << c.nom;
    EXPECT_EQ(p->GetDureeMaximumMotDePasse(), c.duree) << c.nom;
    EXPECT_EQ(p->GetPolitiqueChangementMotDePassePerime(), c.politique) << c.nom;
    EXPECT_EQ(p->GetActiverEnvoiCodePINParSMS(), c.sms) << c.nom;
    EXPECT_EQ(TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(p->GetModesDoubleAuthentification()), c.modes)
        << c.nom;
  }
}

TEST(ParametresSaisieMotsDePasse, ChangementsSignalesEtRejoues)
{
  TParametresSaisieMotsDePasse p;
  TNetParametresBase persistance(nullptr, "PSM", &p);
  std::vector<std::pair<std::int32_t, std::string>> signales;
  TDictionnaireParametres journal;
  p.DefinirSignalement([&](std::int32_t ANumero, TRef<ICustomParametre> AValeur) {
    signales.emplace_back(ANumero, AValeur->GetNom());
    journal.Ajouter(AValeur.get());
  });
  p.SetTailleMinMotDePasse(10);  // its current value: nothing recorded
  // These three modes are the default set (14), so assigning equal content signals nothing, as
  // with the minimum above.
  p.SetModesDoubleAuthentification({MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN});
  EXPECT_TRUE(signales.empty());
  p.SetTailleMinMotDePasse(14);
  p.SetModesDoubleAuthentification({MGDA_SaisieCodePIN});
  p.SetAutoriserReInitialisationCodePIN(false);
  ASSERT_EQ(signales.size(), 3u);
  // The numbers match the fields' places in the stored block: minimum first, modes sixth, PIN
  // reset seventh.
  EXPECT_EQ(signales[0], std::make_pair(1, std::string("ATailleMinMotDePasse")));
  EXPECT_EQ(signales[1], std::make_pair(6, std::string("AModesDoubleAuthentification")));
  EXPECT_EQ(signales[2], std::make_pair(7, std::string("AAutoriserReInitialisationCodePIN")));

  // Replayed on another block, the journal gives the same values; an unknown number does nothing.
  TParametresSaisieMotsDePasse copie;
  for (std::int32_t n : {1, 6, 7, 42}) copie.RejouerModification(n, journal);
  EXPECT_EQ(copie.GetTailleMinMotDePasse(), 14);
  EXPECT_EQ(TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(copie.GetModesDoubleAuthentification()), 8u);
  EXPECT_FALSE(copie.GetAutoriserReInitialisationCodePIN());

  // The block's own write and read give it back whole.
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    copie.Ecrire(f.get(), nullptr);
  }
  // 22 bytes: minimum, options, duration and policy on four each, the SMS flag on one, the modes
  // on four, the PIN reset flag on one.
  EXPECT_EQ(flux.GetSize(), 4 + 4 + 4 + 4 + 1 + 4 + 1);
  flux.SetPosition(0);
  TParametresSaisieMotsDePasse relu;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  relu.Lire(f.get(), nullptr);
  EXPECT_EQ(relu.GetTailleMinMotDePasse(), 14);
  EXPECT_FALSE(relu.GetAutoriserReInitialisationCodePIN());
}
