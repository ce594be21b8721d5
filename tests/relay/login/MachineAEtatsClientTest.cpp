/*
 * Drives the client state machine with states that write each call into a shared journal, then
 * compares the journal with the exact expected sequence. AffecterEtat only queues a target; each
 * call to Traiter performs one transition or, with an empty queue, gives the current state its
 * idle turn. The events raised by the machine go into the same journal, which fixes their order
 * relative to Quitter and Entrer. The last test drives the same steps through the application's
 * main loop service.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "relay/login/MachineAEtatsClient.h"

namespace {

using TJournal = std::vector<std::string>;

// A state that does nothing but record its calls, and that can be made to throw on entry or in
// idle. Each line names the other state of the transition, with "nil" for none.
class TEtatTrace : public TEtatConnexionClient
{
public:
  using Heritee = TEtatConnexionClient;
  TEtatTrace(TJournal& AJournal, std::string ANom, bool ARacine = false, bool AEchecEntree = false, bool AEchecIdle = false)
      : FJournal(AJournal), Nom(std::move(ANom)), FRacine(ARacine), FEchecEntree(AEchecEntree), FEchecIdle(AEchecIdle)
  {
  }
  bool EstEtatRacine() override { return FRacine; }
  void Quitter(TEtatConnexionClient* ASuivant) override { FJournal.push_back("quitter " + Nom + "->" + NomDe(ASuivant)); }
  void Entrer(TEtatConnexionClient* APrecedent) override
  {
    // Recorded before the throw, so a failed entry still shows in the journal, followed by its
    // error line.
    FJournal.push_back("entrer " + Nom + "<-" + NomDe(APrecedent));
    if (FEchecEntree) throw Exception("entrée impossible");
  }
  void ErreurEnEntrant(const Exception& E) override { FJournal.push_back("erreur entrée " + Nom + ": " + E.Message()); }
  bool TraiterIdle() override
  {
    FJournal.push_back("idle " + Nom);
    if (FEchecIdle) throw Exception("idle impossible");
    return true;
  }
  void ErreurIdle(const Exception& E) override { FJournal.push_back("erreur idle " + Nom + ": " + E.Message()); }
  // The downcast is valid only because every state declared in these tests is a TEtatTrace.
  static std::string NomDe(TEtatConnexionClient* E) { return E ? static_cast<TEtatTrace*>(E)->Nom : "nil"; }

  TJournal& FJournal;
  std::string Nom;

private:
  bool FRacine, FEchecEntree, FEchecIdle;
};

class TMachineTest : public TMachineAEtatsClient
{
public:
  using Heritee = TMachineAEtatsClient;
  explicit TMachineTest(TJournal& AJournal) : FJournal(AJournal) {}
  void DeclarerEtats() override
  {
    // Counts the calls, so that a test can show the hook ran once, after construction and before
    // Demarrer.
    ++Declarations;
    A = Ajouter("A");
    B = Ajouter("B");
    R = Ajouter("R", true);
    E = Ajouter("E", false, true);
    I = Ajouter("I", false, false, true);
  }
  TEtatTrace* Ajouter(const char* N, bool ARacine = false, bool AEchecEntree = false, bool AEchecIdle = false)
  {
    auto* e = new TEtatTrace(FJournal, N, ARacine, AEchecEntree, AEchecIdle);
    AjouterEtat(e);
    return e;
  }
  int Declarations = 0;
  TEtatTrace *A = nullptr, *B = nullptr, *R = nullptr, *E = nullptr, *I = nullptr;

private:
  TJournal& FJournal;
};

struct MachineAEtats : ::testing::Test
{
  TJournal Journal;
  // Declared after Journal, hence destroyed before it: the machine and its states hold a reference
  // to the journal.
  TPossede<TMachineTest> M{Nouveau<TMachineTest>(Journal)};
  // The subscriptions belong to one machine, so CasLimites calls this again by hand each time it
  // builds a new one.
  void SetUp() override
  {
    auto& g = M->GestionnaireEvenements();
    g.GetInvocateur<TEvenementDemarrage>().Abonner([this](TEtatConnexionClient* E) { Journal.push_back("ev démarrage " + TEtatTrace::NomDe(E)); });
    g.GetInvocateur<TEvenementSuspension>().Abonner([this] { Journal.push_back("ev suspension"); });
    g.GetInvocateur<TEvenementReprise>().Abonner([this] { Journal.push_back("ev reprise"); });
    g.GetInvocateur<TEvenementArret>().Abonner([this] { Journal.push_back("ev arrêt"); });
    // The pending queue is written as the subscriber sees it, with the new target already in it:
    // assigning B behind A gives "[AB]".
    g.GetInvocateur<TEvenementAffectationEtat>().Abonner([this](TEtatConnexionClient* E, const TypeEtatsConnexionClient& P) {
      std::string pile;
      for (auto* e : P) pile += TEtatTrace::NomDe(e);
      Journal.push_back("ev affectation " + TEtatTrace::NomDe(E) + " [" + pile + "]");
    });
    g.GetInvocateur<TEvenementTransitionEtat>().Abonner([this](TEtatConnexionClient* O, TEtatConnexionClient* N) {
      Journal.push_back("ev transition " + TEtatTrace::NomDe(O) + "->" + TEtatTrace::NomDe(N));
    });
  }
  // Names of the targets still waiting, the next one to be entered first. An empty string means
  // the machine has caught up.
  std::string Pile() const
  {
    std::string p;
    for (auto* e : M->PileEtats()) p += TEtatTrace::NomDe(e);
    return p;
  }
};

TEST_F(MachineAEtats, EtatsDeclaresUneFoisApresConstruction)
{
  EXPECT_EQ(M->Declarations, 1);
  // All five states have this type; the search returns the first one declared.
  EXPECT_EQ(M->TrouverEtat<TEtatTrace>(), M->A);
  M->Demarrer(M->A);
  EXPECT_EQ(M->Declarations, 1);
}

TEST_F(MachineAEtats, CasLimites)
{
  // Attendu is the whole journal, so an extra call fails a case just as a missing one does.
  // Courant and Pile are the state left at the end.
  struct TCas
  {
    const char* Nom;
    std::function<void(TMachineTest&)> Scenario;
    TJournal Attendu;
    const char* Courant;
    const char* Pile;
  };
  const std::vector<TCas> cas = {
      {"l'état initial est entré au premier pas, pas dans Demarrer",
       [](TMachineTest& m) {
         // Demarrer only queues A. The first step enters it and answers false, because it made a
         // transition; the second finds the queue empty, runs the idle and answers true.
         m.Demarrer(m.A);
         EXPECT_EQ(m.EtatCourant(), nullptr);
         EXPECT_FALSE(m.Traiter());
         EXPECT_TRUE(m.Traiter());
       },
       {"ev affectation A [A]", "ev démarrage A", "entrer A<-nil", "ev transition nil->A", "idle A"},
       "A",
       ""},
      {"le même état deux fois de suite est mis en file une fois, un seul évènement",
       [](TMachineTest& m) {
         m.Demarrer(m.A);
         m.AffecterEtat(m.B);
         // B is already the last target in the queue, so this call adds nothing and raises no
         // event.
         m.AffecterEtat(m.B);
       },
       {"ev affectation A [A]", "ev démarrage A", "ev affectation B [AB]"},
       "nil",
       "AB"},
      {"un état racine après deux cibles reste seul dans la file",
       [](TMachineTest& m) {
         m.Demarrer(m.A);
         m.AffecterEtat(m.B);
         // Assigning a root state discards the targets still waiting: the queue goes from [AB] to
         // [R], and A will never be entered.
         m.AffecterEtat(m.R);
       },
       {"ev affectation A [A]", "ev démarrage A", "ev affectation B [AB]", "ev affectation R [R]"},
       "nil",
       "R"},
      {"une transition par pas, dans l'ordre de la file",
       [](TMachineTest& m) {
         m.Demarrer(m.A);
         m.AffecterEtat(m.B);
         // Each step takes one target, so two are needed to reach B. In each, the old state is
         // left, the new one entered, and only then is the event raised.
         EXPECT_FALSE(m.Traiter());
         EXPECT_FALSE(m.Traiter());
       },
       {"ev affectation A [A]", "ev démarrage A", "ev affectation B [AB]", "entrer A<-nil", "ev transition nil->A",
        "quitter A->B", "entrer B<-A", "ev transition A->B"},
       "B",
       ""},
      {"suspendue : aucune transition et le pas répond vrai, jusqu'à la reprise",
       [](TMachineTest& m) {
         m.Demarrer(m.A);
         m.Suspendre();
         // While suspended, a step answers true as if there were nothing to do, and runs no idle.
         // The queue is kept, so A is entered at the first step after the resume.
         EXPECT_TRUE(m.Traiter());
         EXPECT_FALSE(m.Avancer());
         m.Reprendre();
         EXPECT_FALSE(m.Traiter());
       },
       {"ev affectation A [A]", "ev démarrage A", "ev suspension", "ev reprise", "entrer A<-nil", "ev transition nil->A"},
       "A",
       ""},
      {"Arreter quitte vers nil et garde l'état courant ; Demarrer repart de nil",
       [](TMachineTest& m) {
         m.Demarrer(m.A);
         m.Traiter();
         m.Arreter();
         // The current state was told it was being left, yet it remains readable until the next
         // start, which sets it back to null at once.
         EXPECT_EQ(m.EtatCourant(), m.A);
         EXPECT_TRUE(m.Traiter());
         m.Arreter();  // arrêtée : rien
         m.Demarrer(m.B);
         EXPECT_EQ(m.EtatCourant(), nullptr);
         m.Traiter();
       },
       {"ev affectation A [A]", "ev démarrage A", "entrer A<-nil", "ev transition nil->A", "quitter A->nil", "ev arrêt",
        "ev affectation B [B]", "ev démarrage B", "entrer B<-nil", "ev transition nil->B"},
       "B",
       ""},
      {"une exception d'Entrer laisse le nouvel état courant et l'évènement part",
       [](TMachineTest& m) {
         m.Demarrer(m.E);
         // The failed entry does not go back to the previous state: E is current, it is told of
         // its own error, and the step still counts as a transition.
         EXPECT_FALSE(m.Traiter());
       },
       {"ev affectation E [E]", "ev démarrage E", "entrer E<-nil", "erreur entrée E: entrée impossible",
        "ev transition nil->E"},
       "E",
       ""},
      {"une exception de l'idle d'un état lui est rendue et le pas répond vrai",
       [](TMachineTest& m) {
         m.Demarrer(m.I);
         m.Traiter();
         // The exception stops at the machine, which gives it back to the state through
         // ErreurIdle.
         EXPECT_TRUE(m.Traiter());
       },
       {"ev affectation I [I]", "ev démarrage I", "entrer I<-nil", "ev transition nil->I", "idle I",
        "erreur idle I: idle impossible"},
       "I",
       ""},
  };
  for (const auto& c : cas)
  {
    // The old machine goes before the journal is cleared, so anything written during its
    // destruction cannot reach the next case.
    M.reset();
    Journal.clear();
    M.reset(Nouveau<TMachineTest>(Journal));
    SetUp();
    c.Scenario(*M);
    EXPECT_EQ(Journal, c.Attendu) << c.Nom;
    EXPECT_EQ(TEtatTrace::NomDe(M->EtatCourant()), c.Courant) << c.Nom;
    EXPECT_EQ(Pile(), c.Pile) << c.Nom;
  }
}

TEST_F(MachineAEtats, DemarrageEtSuspensionHorsEtatSontRefuses)
{
  // The inner catch checks the message and throws again, so the outer check still sees the
  // exception and its type.
  EXPECT_THROW(
      {
        try
        {
          M->Suspendre();
        }
        catch (const Exception& e)
        {
          EXPECT_EQ(e.Message(), "Machine à états non démarrée !!");
          throw;
        }
      },
      Exception);
  EXPECT_THROW(M->Reprendre(), Exception);
  M->Demarrer(M->A);
  try
  {
    // A running machine refuses a second start.
    M->Demarrer(M->B);
    ADD_FAILURE() << "second Demarrer accepted";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Machine à états déjà en marche !!");
  }
}

// The main loop reaches the machine through its application service.
TEST_F(MachineAEtats, LaBouclePrincipaleFaitAvancerLaMachine)
{
  M->Demarrer(M->A);
  M->AffecterEtat(M->B);
  // False means a transition was made and another pass is wanted; true comes back once the machine
  // is idle. Here the passes enter A, then B, then run B's idle.
  EXPECT_FALSE(TServicesApplication::Invoquer(dsiBouclePrincApp));
  EXPECT_EQ(M->EtatCourant(), M->A);
  TServicesApplication::Invoquer(dsiBouclePrincApp);
  EXPECT_EQ(M->EtatCourant(), M->B);
  EXPECT_TRUE(TServicesApplication::Invoquer(dsiBouclePrincApp));
  M.reset();
  // With no machine left to ask for another pass, the call answers true. A service still
  // registered would reach a destroyed machine here.
  EXPECT_TRUE(TServicesApplication::Invoquer(dsiBouclePrincApp)) << "the service left with its machine";
}

}  // namespace
