#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EnvironnementIsole.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_FenetresAttenteModale.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/support/Attendre.h"

namespace
{
class TGestionnaireTest : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TGestionnaireTest, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  explicit TGestionnaireTest(std::int32_t AReponse) : TObjetInterfacable(true), FReponse(AReponse) {}
  std::int32_t AfficherMessage(bool, const std::string& M, const std::string& T, std::uint8_t G, std::uint16_t B, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    FDernier = M + "|" + T + "|" + std::to_string(G) + "|" + std::to_string(B);
    return FReponse;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return FReponse;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::int32_t FReponse;
  std::string FDernier;
};
KV_CLASSE_IMPL(TGestionnaireTest)

// Ends after a number of checks, optionally starting a nested wait first.
class TConditionCompte : public TObjetInterfacable, public virtual IConditionFinDAttente
{
  KV_CLASSE(TConditionCompte, TObjetInterfacable)
  KV_INTERFACES(IConditionFinDAttente)
  explicit TConditionCompte(std::function<bool(bool)> AFin) : TObjetInterfacable(true), FFin(std::move(AFin)) {}
  bool FinDAttente(bool AArret, bool) override { return FFin(AArret); }
  std::function<bool(bool)> FFin;
};
KV_CLASSE_IMPL(TConditionCompte)

// A program's windows as a modal wait sees them: what it was asked, in order.
class TFenetresEssai : public TObjetInterfacable, public virtual IFenetresAttenteModale
{
  KV_CLASSE(TFenetresEssai, TObjetInterfacable)
  KV_INTERFACES(IFenetresAttenteModale)
  TFenetresEssai() : TObjetInterfacable(true) {}
  void Desactiver() override { Journal.push_back("desactiver"); }
  void Reactiver() override { Journal.push_back("reactiver"); }
  void Sablier(bool AVisible) override { Journal.push_back(AVisible ? "sablier" : "curseur"); }
  std::vector<std::string> Journal;
};
KV_CLASSE_IMPL(TFenetresEssai)

// Runs the wait's loop for AMs milliseconds.
void Patienter(IAttente* AAttente, std::int64_t AMs)
{
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
  auto condition = NouveauRef<TConditionCompte>([&](bool) { return std::chrono::steady_clock::now() >= fin; });
  AAttente->Attendre(condition.get(), 20);
}
}  // namespace

TEST(MessagesSimples, PileEtReponsesSansGestionnaire)
{
  EXPECT_EQ(QuestionMessageSimple("Continuer ?", "Titre"), 6);
  EXPECT_EQ(AfficherMessageSimpleTemporise("m", "t", 100, 0, 8, false, false, 0), 6);
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  EXPECT_EQ(SignalerMessageSimple("m", "t"), 6);
  EXPECT_EQ(AfficherMessageSimpleTemporise("m", "t", 100, 0, 8, false, false, 0), 0);
  auto premier = NouveauRef<TGestionnaireTest>(7);
  auto second = NouveauRef<TGestionnaireTest>(2);
  pile->Empiler(premier.get());
  pile->Empiler(second.get());
  EXPECT_EQ(SignalerErreurSimple("Erreur", "Titre"), 2);
  EXPECT_EQ(second->FDernier, "Erreur|Titre|3|8");
  EXPECT_EQ(premier->FDernier, "");
  pile->Depiler();
  EXPECT_EQ(QuestionMessageSimple("Q", "T"), 7);
  EXPECT_EQ(premier->FDernier, "Q|T|1|3");
  // Another thread has no handler.
  std::int32_t r = 0;
  std::thread([&] { r = SignalerErreurSimpleSansTitre("x"); }).join();
  EXPECT_EQ(r, 6);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

TEST(AttenteBoucle, AttentesImbriqueesGardentLaPlusCourtePeriode)
{
  auto boucle = CreerBoucleAsio();
  auto attente = NouveauRef<TAttenteBoucleApplication>(boucle.get());
  std::int64_t pendantInterne = -1, apresInterne = -1;
  int etapes = 0;
  auto interne = NouveauRef<TConditionCompte>([&](bool) {
    pendantInterne = attente->Intervalle();
    return true;
  });
  auto externe = NouveauRef<TConditionCompte>([&](bool) {
    if (++etapes == 2)
    {
      EXPECT_EQ(attente->Intervalle(), 1000);
      attente->Attendre(interne.get(), 200);
      apresInterne = attente->Intervalle();
    }
    return etapes >= 3;
  });
  boucle->Poster([] {});
  attente->Attendre(externe.get(), 1000);
  EXPECT_EQ(pendantInterne, 200);
  EXPECT_EQ(apresInterne, 1000);
  EXPECT_EQ(attente->Intervalle(), 0);
  EXPECT_FALSE(attente->EstEnAttente());
  // The application stops meanwhile: the wait ends and leaves the timer off.
  bool arretVu = false;
  auto fin = NouveauRef<TConditionCompte>([&](bool AArret) { return arretVu = AArret; });
  boucle->Poster([&] { boucle->Arreter(); });
  attente->Attendre(fin.get(), 500);
  EXPECT_TRUE(arretVu);
  EXPECT_EQ(attente->Intervalle(), 0);
}

// Nested modal waits are one for the user: the windows disabled by the first, the cursor once
// the outer one has lasted 300 ms, both given back by the last; a wait shorter than that
// never shows the cursor; without program windows nothing is asked.
TEST(AttenteBoucle, AttentesModalesImbriqueesUneSeulePourLUtilisateur)
{
  auto boucle = CreerBoucleAsio();
  auto attente = NouveauRef<TAttenteBoucleApplication>(boucle.get());
  void* sans = attente->DesactiverFenetres();
  EXPECT_NE(sans, nullptr);
  attente->ReactiverFenetres(sans);

  auto fenetres = NouveauRef<TFenetresEssai>();
  TSingletonDictionnaireExtensions::AjouterExtension(IFenetresAttenteModale::IID, TRef<IInterface>(fenetres.get()));
  void* breve = attente->DesactiverFenetres();
  Patienter(attente.get(), 100);
  attente->ReactiverFenetres(breve);
  EXPECT_EQ(fenetres->Journal, (std::vector<std::string>{"desactiver", "reactiver"}));
  Patienter(attente.get(), 400);
  EXPECT_EQ(fenetres->Journal.size(), 2u) << "the cursor's timer ended with its wait";

  fenetres->Journal.clear();
  const std::int32_t avant = attente->AttentesModales();
  void* externe = attente->DesactiverFenetres();
  for (int i = 0; i < 3; ++i)
  {
    void* appel = attente->DesactiverFenetres();
    EXPECT_EQ(attente->FenetresDesactivees(), 2);
    Patienter(attente.get(), 150);
    attente->ReactiverFenetres(appel);
  }
  EXPECT_EQ(fenetres->Journal, (std::vector<std::string>{"desactiver", "sablier"}));
  attente->ReactiverFenetres(externe);
  EXPECT_EQ(fenetres->Journal, (std::vector<std::string>{"desactiver", "sablier", "curseur", "reactiver"}));
  EXPECT_EQ(attente->AttentesModales(), avant + 1);
  EXPECT_EQ(attente->FenetresDesactivees(), 0);
  attente->ReactiverFenetres(nullptr);  // nothing to give back
  EXPECT_EQ(attente->FenetresDesactivees(), 0);

  // An external program's run, heard later from the loop, disables no window.
  fenetres->Journal.clear();
  IBoucleEvenements* const precedente = BouclePrincipale();
  DefinirBouclePrincipale(boucle.get());
  bool fini = false;
  EXPECT_TRUE(LancerProcessusPuis("sh", std::vector<std::string>{"-c", "exit 0"}, {}, "open", true, false, 5000,
                                  [&](bool, std::uint32_t) { fini = true; }));
  EXPECT_TRUE(essai::AttendreQue(*boucle, [&] { return fini; }, 10000));
  DefinirBouclePrincipale(precedente);
  EXPECT_EQ(fenetres->Journal, std::vector<std::string>{});
  TSingletonDictionnaireExtensions::SupprimerExtension(IFenetresAttenteModale::IID);
}

class ProcessusExterne : public EnvironnementIsole
{
protected:
  // The state letter of the process whose pid AFichierPid holds (R, S, T…); 0 while unknown.
  static char EtatProcessus(const std::string& AFichierPid)
  {
    if (!std::filesystem::exists(AFichierPid)) return 0;
    const std::string pid = Lire(AFichierPid);
    if (pid.empty() || pid.back() != '\n') return 0;  // still being written
    const std::string stat = Lire("/proc/" + std::to_string(std::stoi(pid)) + "/stat");
    const auto fin = stat.rfind(')');
    return fin == std::string::npos || fin + 2 >= stat.size() ? 0 : stat[fin + 2];
  }
};

// The process's end is heard later, the loop serving meanwhile (a process held stopped
// included); one that outlives its limit is killed and reported as 1460. Without a main loop
// the end is awaited before the launch returns.
TEST_F(ProcessusExterne, CodeDeSortieEtDepassementDuDelai)
{
  auto boucle = CreerBoucleAsio();
  IBoucleEvenements* const precedente = BouclePrincipale();
  const struct
  {
    const char* Nom;
    const char* Script;  // $PID: the file its pid goes to
    std::int64_t Delai;
    bool AvecBoucle;
    bool Arrete;  // stops itself until the test resumes it
    bool DansLeDelai;
    std::uint32_t Code;
  } cas[] = {
      {"fini, boucle", "echo $$ > $PID; exit 3", 20000, true, false, true, 3},
      {"arrêté puis repris, boucle", "echo $$ > $PID; kill -STOP $$; exit 3", 20000, true, true, true, 3},
      {"fini, sans boucle", "echo $$ > $PID; exit 3", 20000, false, false, true, 3},
      {"trop long, boucle", "echo $$ > $PID; exec sleep 20", 300, true, false, false, 1460},
      {"trop long, sans boucle", "echo $$ > $PID; exec sleep 20", 300, false, false, false, 1460},
  };
  int n = 0;
  for (const auto& c : cas)
  {
    const std::string fichierPid = Chemin("pid" + std::to_string(++n));
    std::string script = c.Script;
    script.replace(script.find("$PID"), 4, fichierPid);
    DefinirBouclePrincipale(c.AvecBoucle ? boucle.get() : nullptr);
    bool fini = false, dansLeDelai = !c.DansLeDelai;
    std::uint32_t code = 0;
    int servies = 0;
    EXPECT_TRUE(LancerProcessusPuis("sh", std::vector<std::string>{"-c", script}, {}, "open", true, false, c.Delai,
                                    [&](bool ADansLeDelai, std::uint32_t ACode) {
                                      fini = true;
                                      dansLeDelai = ADansLeDelai;
                                      code = ACode;
                                    }))
        << c.Nom;
    EXPECT_EQ(fini, !c.AvecBoucle) << c.Nom;
    if (c.Arrete)
    {
      // Held stopped: the loop goes on serving, no end is heard.
      ASSERT_TRUE(essai::AttendreQue(*boucle, [&] { return EtatProcessus(fichierPid) == 'T'; }, 20000)) << c.Nom;
      for (int i = 0; i < 3; ++i) boucle->Poster([&] { ++servies; });
      EXPECT_TRUE(essai::AttendreQue(*boucle, [&] { return servies == 3; }, 10000)) << c.Nom;
      EXPECT_FALSE(fini) << c.Nom;
      ::kill(std::stoi(Lire(fichierPid)), SIGCONT);
    }
    if (c.AvecBoucle)
    {
      EXPECT_TRUE(essai::AttendreQue(*boucle, [&] { return fini; }, 20000)) << c.Nom;
    }
    EXPECT_EQ(dansLeDelai, c.DansLeDelai) << c.Nom;
    EXPECT_EQ(code, c.Code) << c.Nom;
    const pid_t pid = std::stoi(Lire(fichierPid));
    EXPECT_NE(::kill(pid, 0), 0) << c.Nom << ": le processus vit encore";
  }
  DefinirBouclePrincipale(precedente);
  // A parameter text is split like a command line and never reaches a shell.
  TDetenteurProcessus touch;
  EXPECT_TRUE(LancerProcessus("touch", Chemin("a") + " " + Chemin("b") + " \"" + Chemin("c;d") + "\"", {}, "open", true, 1,
                              false, nullptr, &touch));
  EXPECT_TRUE(touch.Attendre(20000));
  for (const char* nom : {"a", "b", "c;d"}) EXPECT_TRUE(std::filesystem::exists(Chemin(nom))) << nom;
  // A program that cannot be started: false and no end to hear, or the message when asked to raise.
  DefinirBouclePrincipale(boucle.get());
  bool entendu = false;
  EXPECT_FALSE(LancerProcessusPuis("/inexistant/prog", {}, {}, "open", true, false, 0,
                                   [&](bool, std::uint32_t) { entendu = true; }));
  DefinirBouclePrincipale(precedente);
  EXPECT_FALSE(entendu);
  try
  {
    LancerProcessus("kv-programme-inexistant", "", {}, "open", true, 1, true, nullptr, nullptr);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    // ENOENT, or EACCES when a folder of PATH cannot be searched by this user.
    EXPECT_EQ(e.Message().rfind("Impossible de lancer kv-programme-inexistant (", 0), 0u) << e.Message();
  }
}
