// Messages a server pushes: the 20-second queue and the displayer, with the simple-message
// service recorded.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "console/servers/GestionASMessagesServeur.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

using namespace serveurs_essai;

namespace messages_serveur_test
{
// One second as a fraction of a day, the unit of TDateTime: 20 * SECONDE is 20 / 86400 of a day.
constexpr double SECONDE = 1.0 / 86400.0;

// What the console's message boxes were asked to show.
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  TMessagesVus() : TObjetInterfacable(true) {}
  // Untimed boxes are not recorded, so a message shown this way would be missing from Vus and fail
  // the comparisons.
  std::int32_t AfficherMessage(bool, const std::string&, const std::string&, std::uint8_t, std::uint16_t, void*, bool, bool,
                               std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  // Joins title, text, delay, kind, buttons, modality and options into one line, so a single
  // comparison checks them together, as in "T|un|10000|3|8|modal|0". The unnamed parameter before
  // the options is left out.
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t ADelai,
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool AModal, std::uint8_t, std::uint8_t AOptions) override
  {
    Vus.push_back(ATitre + "|" + AMessage + "|" + std::to_string(ADelai) + "|" + std::to_string(AGenre) + "|" +
                  std::to_string(ABoutons) + "|" + (AModal ? "modal" : "-") + "|" + std::to_string(AOptions));
    // Called after the recording and before the return, when the caller still believes the box is
    // open; this lets a test act during the display.
    if (Pendant) Pendant();
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 9; }
  std::vector<std::string> Vus;
  std::function<void()> Pendant;
};

// Joins an entity, its message queue and its displayer, with a clock the tests move by hand, so
// that no test has to wait for real seconds.
class MessagesServeur : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FPile = NouveauRef<TPileGestionMessageSimple>(FVus.get());
    // The cast picks the interface that matches the IID under which it is registered.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                       static_cast<IPileGestionMessageSimple*>(FPile.get()));
    FServeur = NouveauRef<TServeurEtatEssai>(FVerrou.get(), FTraitements.get(), InformationConsole().get(), false);
    // The lambda reads FMaintenant at each call, so changing that field is enough to age the
    // messages already queued.
    FFile = Nouveau<TGestionASMessages>(FServeur.get(), [this] { return FMaintenant; });
    // The pointer isn't kept; the test that needs the displayer asks the entity for it through
    // GetObjet.
    Nouveau<TAfficheurMessagesServeurAS>(FServeur.get());
    FServeur->SetActualisationActive(true);
  }
  void TearDown() override
  {
    // Detached before the entity is released, since it was given a bare pointer to FOnglets, a
    // member of this fixture.
    FServeur->SetControleCollection(nullptr);
    FServeur = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }
  // Makes ten passes, so that work put off again by one pass can be run by a following one.
  void Traiter()
  {
    for (int i = 0; i < 10; ++i) FTraitements->Traiter(false);
  }

  TRef<TMessagesVus> FVus = NouveauRef<TMessagesVus>();
  TRef<TPileGestionMessageSimple> FPile;
  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TServeurEtatEssai> FServeur;
  TGestionASMessages* FFile = nullptr;  // the entity's registry owns it
  // The .5 is noon, far from a change of day for the few seconds the tests add or remove.
  TDateTime FMaintenant = 46000.5;
  TKVControleCollectionAffichage FOnglets;
};
}  // namespace messages_serveur_test
using messages_serveur_test::MessagesServeur;
using messages_serveur_test::SECONDE;

TEST_F(MessagesServeur, LaFileGardeVingtSecondesDansLOrdre)
{
  // Age of each message at extraction time, in seconds: those over 20 go, in order.
  struct Cas
  {
    // In order of arrival: the message at index i is named "m" followed by i, which is how
    // Extraits refers to it.
    std::vector<int> Ages;
    std::vector<std::string> Extraits;
  };
  const Cas cas[] = {{{0}, {"m0"}},
                     {{20}, {"m0"}},
                     {{21}, {}},
                     {{25, 20, 3}, {"m1", "m2"}},
                     {{40, 30, 21}, {}}};
  for (const Cas& c : cas)
  {
    TypeMessagesServeur m;
    // Empties the queue first, so a message left by one case can't appear in the next.
    while (FFile->ExtraireMessage(m)) {}
    const TDateTime fin = FMaintenant;
    for (std::size_t i = 0; i < c.Ages.size(); ++i)
    {
      // Moves the clock back to the arrival time. With ages 25, 20 and 3, m0 arrives 25 seconds
      // before fin and is dropped, while m1, exactly at the limit, and m2 are kept.
      FMaintenant = fin - c.Ages[i] * SECONDE;
      FFile->SurAjoutMessage("m" + std::to_string(i), "t", false);
    }
    // Without this, ages would be counted from the last arrival: in the case {21} the message
    // would be 0 seconds old and wrongly come out.
    FMaintenant = fin;
    std::vector<std::string> extraits;
    while (FFile->ExtraireMessage(m)) extraits.push_back(m.Message);
    EXPECT_EQ(extraits, c.Extraits) << ::testing::PrintToString(c.Ages);
  }
}

TEST_F(MessagesServeur, AffichesQuandLeServeurEstMontreSinonGardes)
{
  FFile->SurAjoutMessage("Sauvegarde terminée", "Relais", false);
  FFile->SurAjoutMessage("<b>Échec</b> de l'envoi", "Relais", true);
  Traiter();
  EXPECT_TRUE(FVus->Vus.empty()) << "another server is shown: the messages wait";
  // An empty Vus alone could also mean the messages were lost; the count shows both are still
  // queued.
  EXPECT_EQ(FFile->Nombre(), 2u);

  // 15 seconds is under the limit of 20, so both messages are still due when the server is shown.
  FMaintenant += 15 * SECONDE;
  FServeur->SetControleCollection(&FOnglets);
  FServeur->Actualiser();
  Traiter();
  // The last field follows the third argument of SurAjoutMessage, false giving 0 and true giving
  // 1. The tags reach the message service unchanged in the second text.
  EXPECT_EQ(FVus->Vus, (std::vector<std::string>{"Relais|Sauvegarde terminée|10000|3|8|modal|0",
                                                  "Relais|<b>Échec</b> de l'envoi|10000|3|8|modal|1"}));
  EXPECT_EQ(FFile->Nombre(), 0u);

  // Shown again after more than 20 seconds: the message is gone.
  FServeur->SetControleCollection(nullptr);
  // Added while no collection is attached, so it waits; at 21 seconds it is one past the limit
  // when the server is shown again.
  FFile->SurAjoutMessage("Trop tard", "Relais", false);
  Traiter();
  FMaintenant += 21 * SECONDE;
  FServeur->SetControleCollection(&FOnglets);
  FServeur->Actualiser();
  Traiter();
  // Still the two messages of the first part.
  EXPECT_EQ(FVus->Vus.size(), 2u);
}

TEST_F(MessagesServeur, UneBoiteALaFoisEtRienPendantUneAttenteOuFenetreReduite)
{
  FServeur->SetControleCollection(&FOnglets);
  auto* afficheur = FServeur->GetObjet<TAfficheurMessagesServeurAS>();
  ASSERT_NE(afficheur, nullptr);
  // A refresh while a box is open shows nothing more: the first loop goes on.
  FVus->Pendant = [&] { afficheur->Actualiser(); };
  FFile->SurAjoutMessage("un", "T", false);
  FFile->SurAjoutMessage("deux", "T", false);
  // Called directly on the displayer, so no pass of the deferred treatments is needed before the
  // check.
  afficheur->Actualiser();
  EXPECT_EQ(FVus->Vus, (std::vector<std::string>{"T|un|10000|3|8|modal|0", "T|deux|10000|3|8|modal|0"}));
  // Removed so that the next part runs without a nested refresh.
  FVus->Pendant = nullptr;

  // Minimised: the messages are dropped.
  QWidget fenetre;
  // Nothing hands this window to the displayer: it just has to exist, minimised, during the call
  // below.
  fenetre.show();
  fenetre.showMinimized();
  FFile->SurAjoutMessage("trois", "T", false);
  afficheur->Actualiser();
  EXPECT_EQ(FVus->Vus.size(), 2u);
  // Vus staying at 2 would also fit a message that waits; the empty queue shows that it was
  // removed and won't appear when the window is restored.
  EXPECT_EQ(FFile->Nombre(), 0u);
}
