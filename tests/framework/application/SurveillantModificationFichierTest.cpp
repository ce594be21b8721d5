#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "EnvironnementIsole.h"
#include "framework/application/SurveillantModificationFichier.h"
#include "tests/support/Attendre.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace surveillant_modification_fichier_test
{

namespace
{
class TTraitementCompteur : public TObjetInterfacable, public virtual ITraitementSurModificationFichier
{
  KV_CLASSE(TTraitementCompteur, TObjetInterfacable)
  KV_INTERFACES(ITraitementSurModificationFichier)
  TTraitementCompteur() : TObjetInterfacable(true) {}
  void SurModificationFichier(const std::string&) override { ++FModifications; }
  void SurErreurSurveillance(const std::string&, const Exception& E) override
  {
    ++FErreurs;
    FMessage = E.Message();
  }
  int FModifications = 0, FErreurs = 0;
  std::string FMessage;
};
KV_CLASSE_IMPL(TTraitementCompteur)

class Surveillant : public EnvironnementIsole
{
protected:
  // Runs the idle step like the main loop does, until ACondition holds (false after 3 s),
  // then a few more times so that a second call would be seen.
  bool Tourner(TSurveillantModificationFichier& S, const std::function<bool()>& ACondition)
  {
    (void)essai::AttendreQue(ACondition, 3000, [&] {
      S.Executer();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Not a wait: fifteen more steps, so that a second call would be seen.
    for (int i = 0; i < 15; ++i)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      S.Executer();
    }
    return ACondition();
  }
};
}  // namespace

TEST_F(Surveillant, UneNotificationParModificationQuellesQuEnSoientLesEtapes)
{
  const std::string f = Chemin("config.xcfg");
  Ecrire(f, "abc\n");
  auto t = NouveauRef<TTraitementCompteur>();
  auto s = NouveauRef<TSurveillantModificationFichier>(f, t.get(), FILE_NOTIFY_CHANGE_LAST_WRITE);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct Cas
  {
    const char* nom;
    std::string commande;
    int attendu;
  } cas[] = {
      {"remplacement par sed -i", "sed -i s/a/b/ '" + f + "'", 1},
      {"ajout en fin", "echo suite >> '" + f + "'", 2},
      {"autre fichier du dossier", "echo x > '" + Chemin("autre.txt") + "'", 2},
      {"réécriture en place", "printf 'neuf\\n' > '" + f + "'", 3},
  };
  for (const auto& c : cas)
  {
    ASSERT_EQ(std::system(c.commande.c_str()), 0) << c.nom;
    Tourner(*s, [&] { return t->FModifications >= c.attendu; });
    EXPECT_EQ(t->FModifications, c.attendu) << c.nom;
  }
  EXPECT_EQ(t->FErreurs, 0);
}

TEST_F(Surveillant, DossierAbsentSignaleUneFoisPuisRelance)
{
  auto t = NouveauRef<TTraitementCompteur>();
  auto s = NouveauRef<TSurveillantModificationFichier>(Chemin("absent/config.xcfg"), t.get(),
                                                       FILE_NOTIFY_CHANGE_LAST_WRITE);
  s->DefinirDelaiRedemarrage(400);
  ASSERT_TRUE(Tourner(*s, [&] { return t->FErreurs >= 1; }));
  EXPECT_EQ(t->FErreurs, 1);
  EXPECT_NE(t->FMessage.find("inotify_add_watch"), std::string::npos) << t->FMessage;
  // The folder appears: the restarted watch works.
  std::filesystem::create_directories(Chemin("absent"));
  // Not a wait: sixty steps, none of which may report an error.
  for (int i = 0; i < 60; ++i)
  {
    s->Executer();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(t->FErreurs, 1);
  Ecrire(Chemin("absent/config.xcfg"), "x");
  ASSERT_TRUE(Tourner(*s, [&] { return t->FModifications >= 1; }));
  EXPECT_EQ(t->FModifications, 1);
}

}  // namespace surveillant_modification_fichier_test
