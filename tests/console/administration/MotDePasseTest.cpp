/*
 * Checks, one row at a time, which passwords VerifContrainte accepts and which reasons it reports
 * for a refusal. A row gives the rules and a password, then the expected verdict, missing
 * character kinds and flags. One loop passes the row to the function and compares its result and
 * its four outputs, so a right verdict with a wrong reason also fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/administration/UtilitaireMotDePasse.h"

TEST(MotDePasse, VerifContrainte)
{
  using O = TypeOptionGenerationMotDePasse;
  struct Cas
  {
    const char* Nom;
    std::int32_t Taille;
    TypeOptionsGenerationMotDePasse Options;
    const char* MotDePasse;
    std::vector<std::string> Interdites;
    bool Interdire, Identique;
    bool Ok;
    TypesPwdChar Manquants;
    bool TropCourt, Chaines;
  };
  const TypeOptionsGenerationMotDePasse lettreChiffre{O::OGMDP_AvecAuMoinsUneLettre, O::OGMDP_AvecAuMoinsUnChiffre};
  // Forbidden words are compared whole and without regard to case: "DuPont" is refused for
  // "dupont", while "dupont2" passes. Being identical matters only when Interdire is also set, and
  // that refusal raises no flag: the return value alone shows it.
  const Cas cas[] = {
      {"7 lettres 1 chiffre", 8, lettreChiffre, "abcdefg1", {}, false, false, true, {}, false, false},
      {"8 lettres", 8, lettreChiffre, "abcdefgh", {}, false, false, false, {tcNum}, false, false},
      {"trop court", 8, lettreChiffre, "abc1", {}, false, false, false, {}, true, false},
      {"casse mêlée manquante", 0, {O::OGMDP_AvecMelangeMinusculeMajuscule}, "abc123", {}, false, false, false, {tcMaj}, false, false},
      {"casse mêlée", 0, {O::OGMDP_AvecMelangeMinusculeMajuscule}, "abC123", {}, false, false, true, {}, false, false},
      {"accents spéciaux", 0, {O::OGMDP_AvecAuMoinsUnCaractereSpecial}, "été", {}, false, false, true, {}, false, false},
      {"sans spécial", 0, {O::OGMDP_AvecAuMoinsUnCaractereSpecial}, "abc1", {}, false, false, false, {tcSpe}, false, false},
      {"interdite autre casse", 0, {}, "DuPont", {"dupont", "dupont"}, false, false, false, {}, false, true},
      {"contient l'interdite", 0, {}, "dupont2", {"dupont"}, false, false, true, {}, false, false},
      {"identique interdit", 0, {}, "abc", {}, true, true, false, {}, false, false},
      {"identique permis", 0, {}, "abc", {}, false, true, true, {}, false, false},
      {"taille en caractères", 4, {}, "éàèù", {}, false, false, true, {}, false, false},
  };
  for (const Cas& c : cas)
  {
    TypesPwdChar manquants;
    // Started at true, so an output that the function forgets to write fails the rows expecting
    // false.
    bool tropCourt = true, repetitions = true, chaines = true;
    EXPECT_EQ(TUtilitaireMotDePasse::VerifContrainte(c.Taille, c.Options, c.MotDePasse, c.Interdites, c.Interdire,
                                                     c.Identique, manquants, tropCourt, repetitions, chaines),
              c.Ok)
        << c.Nom;
    EXPECT_TRUE(manquants == c.Manquants) << c.Nom;
    EXPECT_EQ(tropCourt, c.TropCourt) << c.Nom;
    EXPECT_FALSE(repetitions) << c.Nom;
    EXPECT_EQ(chaines, c.Chaines) << c.Nom;
  }
}
