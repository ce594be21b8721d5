/*
 * Checks how a message signalled on the network-event notifier reaches the subscribers of the
 * server-message notifier behind it, as a text, a title and an HTML flag. The fixture chains the
 * two notifiers; a test subscribes recording consoles, signals, then reads what they stored.
 * Delivery is expected to be synchronous: the records are read as soon as SignalerMessage returns,
 * with no wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/InvocateurMultipleInterface.h"
#include "relay/login/NotifieurMessagesServeur.h"

namespace {

struct TMessageRecu
{
  std::string Message;
  std::string Titre;
  bool HTML;
};

// A console as the notifier reaches it; may signal again from inside its handler.
class TAbonneMessages : public TObjetInterfacable, public virtual INotificationMessagesServeur
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(INotificationMessagesServeur)
  TAbonneMessages() : TObjetInterfacable(true) {}
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    Recus.push_back({AMessage, ATitre, AFormatHTML});
    // Signals on each message received, so a nested broadcast that did get through would recurse
    // without end.
    if (Relance) Relance->SignalerMessage(1, 0, 0, "relancé", "", 0);
  }
  std::vector<TMessageRecu> Recus;
  // Not owned; null makes the handler record only.
  IGestionMessagesEvenementsReseau* Relance = nullptr;
};

struct MessagesServeur : ::testing::Test
{
  // Must stay declared before Messages, whose initialiser takes its pointer.
  TRef<TNotifieurMessagesServeur> Notifieur = NouveauRef<TNotifieurMessagesServeur>();
  TRef<TNotifieurMessagesEvenementsReseau> Messages = NouveauRef<TNotifieurMessagesEvenementsReseau>(Notifieur.get());
  TRef<TAbonneMessages> Abonne = NouveauRef<TAbonneMessages>();
  void Abonner(TAbonneMessages* A) { Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(A), false); }
};

TEST_F(MessagesServeur, SansAbonneRienNeSePasse)
{
  EXPECT_EQ(Notifieur->GetInvocateur()->NombreAbonnes(), 0);
  Messages->SignalerMessage(1, 0, 0, "m", "t", 0);
  // Subscribing after the signal shows that a message is not kept for latecomers.
  Abonner(Abonne.get());
  EXPECT_TRUE(Abonne->Recus.empty());
}

TEST_F(MessagesServeur, LeBit1DesOptionsDonneLeFormatHTML)
{
  Abonner(Abonne.get());
  const struct
  {
    std::uint32_t Options;
    // Only the bit of value 2 counts: 1 stays plain text, while 3 (2 + 1) is HTML.
    bool HTML;
  } cas[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const auto& c : cas)
  {
    Abonne->Recus.clear();
    Messages->SignalerMessage(1, 0, 0, "texte", "titre", c.Options);
    ASSERT_EQ(Abonne->Recus.size(), 1u) << c.Options;
    EXPECT_EQ(Abonne->Recus[0].Message, "texte");
    EXPECT_EQ(Abonne->Recus[0].Titre, "titre");
    EXPECT_EQ(Abonne->Recus[0].HTML, c.HTML) << c.Options;
  }
}

// Every subscriber hears the message once; one signalled from a handler during the
// broadcast goes nowhere, and the next message is broadcast again.
TEST_F(MessagesServeur, UnMessageSignaleDansSaDiffusionEstAbandonne)
{
  auto second = NouveauRef<TAbonneMessages>();
  Abonne->Relance = Messages.get();
  Abonner(Abonne.get());
  Abonner(second.get());
  Messages->SignalerMessage(1, 0, 0, "premier", "", 0);
  // A delivered "relancé" would have added a second entry here.
  ASSERT_EQ(Abonne->Recus.size(), 1u);
  ASSERT_EQ(second->Recus.size(), 1u);
  EXPECT_EQ(second->Recus[0].Message, "premier");

  Abonne->Relance = nullptr;
  Messages->SignalerMessage(1, 0, 0, "suivant", "", 0);
  // "premier" plus "suivant": the end of the first broadcast lifted the block on nested messages.
  EXPECT_EQ(second->Recus.size(), 2u);
}

// A failing subscriber reaches the caller and leaves the notifier usable.
TEST_F(MessagesServeur, UnAbonneQuiEchoueNeBloquePasLesMessagesSuivants)
{
  class TAbonneEnEchec : public TAbonneMessages
  {
  public:
    void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AHTML) override
    {
      TAbonneMessages::SurAjoutMessage(AMessage, ATitre, AHTML);
      // The message is recorded before the throw, so the count is 1 on the first call only and the
      // second returns normally.
      if (Recus.size() == 1) throw Exception("console perdue");
    }
  };
  auto echec = NouveauRef<TAbonneEnEchec>();
  Abonner(echec.get());
  EXPECT_THROW(Messages->SignalerMessage(1, 0, 0, "un", "", 0), Exception);
  Messages->SignalerMessage(1, 0, 0, "deux", "", 0);
  // Had the exception left the broadcast marked as running, "deux" would be dropped as nested and
  // the count would stay at 1.
  EXPECT_EQ(echec->Recus.size(), 2u);
}

}  // namespace
