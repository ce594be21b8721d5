/*
 * Checks how parameters are looked up, how a raw command line is split, how the original line is
 * rebuilt from the switches of a local copy, and how a stop signal ends the main loop. The lookup
 * tests first replace the platform's parameter list through a common helper, so their results
 * don't depend on how the test binary was started. The signal test installs a main loop and a stop
 * handler for the whole process, then takes both back.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "framework/core/LigneDeCommande.h"
#include "platform/core/BoucleEvenements.h"

namespace
{
// Puts a program path at index 0, so a test's own first parameter has index 1.
void Parametres(std::vector<std::string> AParams)
{
  AParams.insert(AParams.begin(), "/opt/kv/ponteral");
  DefinirParametresPlateforme(std::move(AParams));
}
}  // namespace

TEST(LigneDeCommande, CoupureSurDoubleTiretEtCommutateurs)
{
  // "--" hides itself and what follows: of three parameters one is counted, and indices 2 and 3
  // read as empty.
  Parametres({"-svc", "--", "-maj"});
  EXPECT_EQ(TLigneDeCommande::ParamCount(), 1);
  EXPECT_TRUE(TLigneDeCommande::ParametrePresent("svc"));
  EXPECT_FALSE(TLigneDeCommande::ParametrePresent("maj"));
  EXPECT_EQ(TLigneDeCommande::ParamStr(2), "");
  EXPECT_EQ(TLigneDeCommande::ParamStr(3), "");
  EXPECT_EQ(TLigneDeCommande::ParamStr(0), "/opt/kv/ponteral");

  // A switch needs exactly one "-" or "/", and the rest must match in full, case included.
  struct Cas
  {
    const char* Parametre;
    bool Attendu;
  } cas[] = {{"-svc", true}, {"/svc", true}, {"-SVC", false}, {"svc", false}, {"--svc", false}, {"-svcx", false}};
  for (const auto& c : cas)
  {
    Parametres({c.Parametre});
    EXPECT_EQ(TLigneDeCommande::IemeParametreEst(1, "svc"), c.Attendu) << c.Parametre;
  }

  Parametres({"-instance", "A B", "-Locale"});
  // The preset text tells "set to empty" apart from "left untouched", which is what a missing
  // switch must do.
  std::string v = "inchangé";
  EXPECT_TRUE(TLigneDeCommande::ValeurParam("instance", v));
  EXPECT_EQ(v, "A B");
  EXPECT_TRUE(TLigneDeCommande::ValeurParam("Locale", v));
  EXPECT_EQ(v, "") << "a switch given last has an empty value";
  v = "inchangé";
  EXPECT_FALSE(TLigneDeCommande::ValeurParam("absent", v));
  EXPECT_EQ(v, "inchangé");
}

TEST(LigneDeCommande, DecoupageAvecGuillemets)
{
  // Quotes group characters without ending a word, so ab"c d"e gives one item; an empty pair gives
  // none, and an unclosed quote runs to the end.
  struct Cas
  {
    const char* Ligne;
    std::vector<std::string> Attendu;
  } cas[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"-dossier \"C:/Program Files/x\" y", {"-dossier", "C:/Program Files/x", "y"}},
      {"ab\"c d\"e", {"abc de"}},
      {"\"\" a \"\"", {"a"}},
      {"\"fin ouverte", {"fin ouverte"}},
      {"", {}},
  };
  for (const auto& c : cas) EXPECT_EQ(DecouperLigneDeCommande(c.Ligne), c.Attendu) << c.Ligne;
}

TEST(LigneDeCommande, LigneOriginaleSansLesCommutateursDeCopieLocale)
{
  Parametres({"-CopieLocale", "-ExeOriginal", "/mnt/partage/ponteral", "P", "-Contexte", "X", "maj"});
  TSingletonLancementADistance::Finaliser();
  EXPECT_TRUE(TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant());
  EXPECT_EQ(TSingletonLancementADistance::ExeOriginalDistant(), "/mnt/partage/ponteral");
  // The three switches go, two of them with their value, and the remote path comes first; "P" and
  // "maj" remain, each followed by a space.
  EXPECT_EQ(TSingletonLancementADistance::LigneDeCommandeOriginale(), "/mnt/partage/ponteral P maj ");
  TSingletonLancementADistance::Finaliser();
}

TEST(SignauxArret, CodesGeresEtSigtermArreteLaBouclePrincipale)
{
  TRef<TGestionArretAppGraphique> arret(Nouveau<TGestionArretAppGraphique>());
  TRef<TGestionSignauxArretApp> signaux(Nouveau<TGestionSignauxArretApp>(arret.get()));
  for (std::uint32_t code : {0u, 1u, 2u, 5u, 6u}) EXPECT_TRUE(signaux->TraiterSignal(code)) << code;
  for (std::uint32_t code : {3u, 4u, 7u}) EXPECT_FALSE(signaux->TraiterSignal(code)) << code;

  auto boucle = CreerBoucleAsio();
  DefinirBouclePrincipale(boucle.get());
  TRef<TGestionArretAppGraphique> gestion(Nouveau<TGestionArretAppGraphique>());
  InstallerGestionArretApp(gestion.get());
  // Posted so that it fires while the loop runs. The handler must already be installed, as the
  // default action of SIGTERM ends the process.
  boucle->Poster([] { std::raise(SIGTERM); });
  boucle->Executer();  // returns only when the signal stopped it
  EXPECT_EQ(gestion->DernierSignal(), static_cast<std::int64_t>(SIGNAL_ARRET_SYSTEME));
  // Both were passed as raw pointers to locals, so they are withdrawn before those go out of
  // scope.
  InstallerGestionArretApp(nullptr);
  DefinirBouclePrincipale(nullptr);
  EXPECT_EQ(CodeArretDeSignal(SIGINT), static_cast<std::int64_t>(SIGNAL_CTRL_C));
  EXPECT_EQ(CodeArretDeSignal(SIGHUP), static_cast<std::int64_t>(SIGNAL_FERMETURE));
}
