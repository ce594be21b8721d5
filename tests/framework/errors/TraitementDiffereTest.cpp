/*
 * Exercises a deferred-treatment manager that holds two queues and runs at most one ready
 * treatment per pass. Tests post treatments, plain callbacks or menu actions, then trigger passes
 * either directly or through the application services. Runs, offered exceptions and calls to the
 * application's exception handler go into one shared log, so comparing that log checks both what
 * happened and in what order. The fixture installs the global exception handler before creating
 * the manager and removes it after releasing the manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/GestionExceptionApplication.h"
#include "framework/errors/TraitementDiffere.h"

namespace
{
// A treatment that records its runs in a shared log and answers what it is told.
class TTraitementEssai : public TTraitementDiffere
{
  KV_CLASSE(TTraitementEssai, TTraitementDiffere)
  TTraitementEssai(std::vector<std::string>& AJournal, std::string ANom, std::function<void()> AExecuter = {},
                   std::function<std::uint8_t(bool)> AEtat = {}, bool AGere = false)
      : TTraitementDiffere(ANom), FJournal(AJournal), FNom(std::move(ANom)), FExecuter(std::move(AExecuter)),
        FEtat(std::move(AEtat)), FGere(AGere)
  {
  }
  void Executer() override
  {
    // Logged before the action is called, so an action that throws still leaves its "run" entry
    // ahead of the "offered" one.
    FJournal.push_back("run " + FNom);
    if (FExecuter) FExecuter();
  }
  // Without a state function the base class decides, which lets the tests see its normal ready
  // answer and its answer once the application is terminating.
  std::uint8_t GetEtat(bool ATerminee) override { return FEtat ? FEtat(ATerminee) : TTraitementDiffere::GetEtat(ATerminee); }
  bool GererException(std::uint8_t APhase, const Exception& E) override
  {
    // The phase is part of the entry: the failure cases expect 0 when the state raised and 1 when
    // the run raised.
    FJournal.push_back("offered " + FNom + " " + std::to_string(APhase) + " " + E.Message());
    return FGere;
  }

private:
  // A reference to the fixture's log, which must outlive each treatment still queued.
  std::vector<std::string>& FJournal;
  std::string FNom;
  std::function<void()> FExecuter;
  std::function<std::uint8_t(bool)> FEtat;
  bool FGere;
};
KV_CLASSE_IMPL(TTraitementEssai)

class TraitementDiffere : public ::testing::Test
{
public:
  void SetUp() override
  {
    // The handler is global and captures this fixture, so it must be cleared in TearDown before
    // the fixture is destroyed.
    DefinirGestionnaireExceptionApplication(
        [this](TObject*, const Exception& E) { Journal.push_back("application " + E.Message()); });
    // The manager gets a function rather than a value, so a test can set Terminee after posting
    // and the next pass sees it.
    Gestion = NouveauRef<TGestionTraitementDiffere>([this] { return Terminee; });
  }
  void TearDown() override
  {
    Gestion = nullptr;
    DefinirGestionnaireExceptionApplication({});
  }
  void Ajouter(const std::string& ANom, std::function<void()> AExecuter = {},
               std::function<std::uint8_t(bool)> AEtat = {}, bool AGere = false, bool APrincipale = true)
  {
    // The local reference ends with this function, so the manager has to keep its own for the
    // treatment to survive until its pass.
    TRef<ITraitementDiffere> t(NouveauRef<TTraitementEssai>(Journal, ANom, std::move(AExecuter), std::move(AEtat), AGere));
    EXPECT_TRUE(Gestion->AjouterTraitement(t.get(), APrincipale));
  }

  std::vector<std::string> Journal;
  bool Terminee = false;
  TRef<TGestionTraitementDiffere> Gestion;
};

using TJ = std::vector<std::string>;
}  // namespace

TEST_F(TraitementDiffere, OnePerPassInOrderAndWaitingOnesDoNotBlock)
{
  // Captured by reference: changing it later turns the waiting treatment into a ready one without
  // posting it again.
  bool pret = false;
  Ajouter("A");
  Ajouter("attend", {}, [&](bool) { return pret ? ETD_Pret : ETD_Attendre; });
  Ajouter("B");
  Ajouter("C");
  EXPECT_TRUE(Gestion->MinuterieActive());
  // False means that work remains after this pass. Only A ran, although B and C were ready too.
  EXPECT_FALSE(Gestion->Traiter(true));
  EXPECT_EQ(Journal, TJ{"run A"});
  // This pass steps over "attend" and runs B; the following one runs C. Both answer false because
  // "attend" is still queued.
  EXPECT_FALSE(Gestion->Traiter(true));
  EXPECT_FALSE(Gestion->Traiter(true));
  EXPECT_EQ(Journal, (TJ{"run A", "run B", "run C"}));
  EXPECT_TRUE(Gestion->ContientTraitement("attend"));
  // Nothing ready: no run, nothing left to do for this pass.
  EXPECT_TRUE(Gestion->Traiter(true));
  // True above only meant that nothing could run now. The timer must stay on while a treatment
  // waits, or nothing would ask for its state again.
  EXPECT_TRUE(Gestion->MinuterieActive());
  pret = true;
  // The last one ran: the queue is empty.
  EXPECT_TRUE(Gestion->Traiter(true));
  EXPECT_EQ(Journal.back(), "run attend");
  EXPECT_FALSE(Gestion->AuMoinsUnTraitement());
  EXPECT_FALSE(Gestion->MinuterieActive());
}

TEST_F(TraitementDiffere, TheQueuesRunFromTheirServices)
{
  // The last argument sends this one to the idle queue. It is posted first but runs second, since
  // the service invoked decides which queue advances.
  Ajouter("idle", {}, {}, false, false);
  Ajouter("principal");
  TServicesApplication::Invoquer(dsiBouclePrincApp);
  EXPECT_EQ(Journal, TJ{"run principal"});
  TServicesApplication::Invoquer(dsiIdle);
  EXPECT_EQ(Journal, (TJ{"run principal", "run idle"}));
  // A treatment posting another while it runs: the new one waits for the next pass.
  Gestion->AjouterCallback([&] { Gestion->AjouterCallback([&] { Journal.push_back("second"); }, true); }, true);
  TServicesApplication::Invoquer(dsiBouclePrincApp);
  // The outer callback has run and only queued the inner one, so the log still has its two
  // entries.
  EXPECT_EQ(Journal.size(), 2u);
  TServicesApplication::Invoquer(dsiBouclePrincApp);
  EXPECT_EQ(Journal.back(), "second");
}

TEST_F(TraitementDiffere, DroppedWhenTerminatingAndSenderFreed)
{
  struct TSender : TObject
  {
    bool* Libere;
    explicit TSender(bool* A) : Libere(A) {}
    ~TSender() override { *Libere = true; }
  };
  bool libere = false;
  Ajouter("A");
  Gestion->AjouterCallback([&] { Journal.push_back("callback"); }, true);
  // The test keeps no pointer to the sender and never deletes it, so the manager alone can free
  // it.
  Gestion->AjouterNotifyEvent([&](TObject*) { Journal.push_back("event"); }, new TSender(&libere), true, true);
  // Set once the three treatments are queued: a single pass then drops them together instead of
  // one by one, running none.
  Terminee = true;
  EXPECT_TRUE(Gestion->Traiter(true));
  EXPECT_TRUE(Journal.empty());
  EXPECT_FALSE(Gestion->AuMoinsUnTraitement());
  EXPECT_TRUE(libere) << "a sender handed over is freed with its dropped treatment";
}

TEST_F(TraitementDiffere, FailuresOfTreatments)
{
  struct TCas
  {
    const char* Nom;
    // Receives the fixture as a parameter because the lambdas in the table capture nothing.
    std::function<void(TraitementDiffere&)> Poster;
    TJ Attendu;
    // True when the exception must leave Traiter instead of ending in a handler.
    bool Propage;
  };
  const TCas cas[] = {
      {"EAbort is silent", [](TraitementDiffere& T) { T.Ajouter("A", [] { throw EAbort("stop"); }); }, {"run A"}, false},
      {"a failure not handled goes to the application's handler",
       [](TraitementDiffere& T) { T.Ajouter("A", [] { throw Exception("panne"); }); },
       {"run A", "offered A 1 panne", "application panne"}, false},
      {"a failure handled stays there",
       [](TraitementDiffere& T) { T.Ajouter("A", [] { throw Exception("panne"); }, {}, true); },
       {"run A", "offered A 1 panne"}, false},
      {"a failing callback never reaches the loop",
       [](TraitementDiffere& T) { T.Gestion->AjouterCallback([] { throw Exception("rappel"); }, true); },
       {"application rappel"}, false},
      {"a state that raises and is handled: removed, the next one runs",
       [](TraitementDiffere& T) {
         // The return type has to be written out: a body that only throws would deduce void, which
         // does not convert to the expected function type.
         T.Ajouter("A", {}, [](bool) -> std::uint8_t { throw Exception("etat"); }, true);
         T.Ajouter("B");
       },
       {"offered A 0 etat", "run B"}, false},
      {"a state that raises and is not handled propagates",
       [](TraitementDiffere& T) {
         T.Ajouter("A", {}, [](bool) -> std::uint8_t { throw Exception("etat"); });
         T.Ajouter("B");
       },
       {"offered A 0 etat"}, true},
  };
  for (const TCas& c : cas)
  {
    Journal.clear();
    // The propagating case leaves B queued, so leftovers are emptied before the next case posts
    // its own.
    Gestion->Vider();
    c.Poster(*this);
    if (c.Propage)
      EXPECT_THROW(Gestion->Traiter(true), Exception) << c.Nom;
    else
      EXPECT_NO_THROW(Gestion->Traiter(true)) << c.Nom;
    EXPECT_EQ(Journal, c.Attendu) << c.Nom;
    // Holds for the propagating case as well: a treatment whose state raised is removed even when
    // its exception escapes, so it cannot fail again at each pass.
    EXPECT_FALSE(Gestion->ContientTraitement("A")) << c.Nom;
  }
}

TEST_F(TraitementDiffere, NamedActionsAndNamedTreatments)
{
  TObject* recu = nullptr;
  auto racine = std::make_shared<TMenuItem>("Racine");
  TMenuItem* arret = racine->Ajouter(std::make_shared<TMenuItem>("Arreter", [&](TObject* S) { recu = S; }));
  TMenuItem* sous = racine->Ajouter(std::make_shared<TMenuItem>("Sous"));
  sous->Ajouter(std::make_shared<TMenuItem>("Desactive", [&](TObject*) { Journal.push_back("désactivé"); }, false));
  sous->Ajouter(std::make_shared<TMenuItem>("Panne", [](TObject*) { throw Exception("commande"); }));
  Gestion->EnregistrerMenu(racine.get());
  // The item was already registered along with its menu, and a second registration of the same
  // name is refused with an exception.
  EXPECT_THROW(Gestion->EnregistrerMenuItem(arret), EListError);

  // After the name and the sender, the third argument asks for immediate execution and the fourth
  // picks the main queue when the action is deferred.
  EXPECT_FALSE(Gestion->ExecuterMenu("Inconnu", nullptr, true, true));
  EXPECT_FALSE(Gestion->ExecuterMenu("Sous", nullptr, true, true)) << "no action";
  EXPECT_FALSE(Gestion->ExecuterMenu("Desactive", nullptr, false, true));
  EXPECT_FALSE(Gestion->AuMoinsUnTraitement()) << "a disabled item queues nothing";
  // An immediate action that throws answers false, and its exception goes to the application's
  // handler, not to the caller.
  EXPECT_FALSE(Gestion->ExecuterMenu("Panne", nullptr, true, true));
  EXPECT_EQ(Journal, TJ{"application commande"});

  EXPECT_TRUE(Gestion->ExecuterMenu("Arreter", nullptr, true, true));
  EXPECT_EQ(recu, arret) << "the sender defaults to the item";
  recu = nullptr;
  // Deferred to the idle queue: the call succeeds, yet the action has not run, so recu is still
  // null.
  EXPECT_TRUE(Gestion->ExecuterMenu("Arreter", racine.get(), false, false));
  EXPECT_EQ(recu, nullptr);
  // The built-in treatments have no name; named ones are found in either queue.
  EXPECT_FALSE(Gestion->ContientTraitement("Arreter"));
  EXPECT_TRUE(Gestion->ContientTraitement(""));
  Ajouter("Nomme", {}, {}, false, false);
  EXPECT_TRUE(Gestion->ContientTraitement("Nomme"));
  EXPECT_FALSE(Gestion->ContientTraitement("nomme"));
  // This idle pass runs the deferred "Arreter" action with the sender given earlier. It answers
  // false because "Nomme" is still behind it.
  EXPECT_TRUE(Gestion->Traiter(false) == false);
  EXPECT_EQ(recu, racine.get());
  Gestion->Vider();
  EXPECT_FALSE(Gestion->AuMoinsUnTraitement());
  EXPECT_FALSE(Gestion->MinuterieActive());
}
