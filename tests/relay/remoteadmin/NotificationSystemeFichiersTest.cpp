// The declaration of the remote file system's notifications to the consoles.
#include <gtest/gtest.h>

#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/remoteadmin/SystemeFichierADistance.h"

// The service carries both attributes that keep a notification off a channel without key.
TEST(NotificationSystemeFichiers, JamaisSurUnCanalSansCle)
{
  auto canal = NouveauRef<TInterlocuteur>(0x100, nullptr, nullptr, false);
  TGestionnaireInvocateursMultiplesCS gestionnaire;
  DeclarerNotificationSystemeFichiers(gestionnaire, CreerInvocateurNotificationInterlocuteur(canal.get(), 0x100).get());
  const TypeTableauProxies proxies = gestionnaire.TableauProxies(0xFFFFFFFFu);
  ASSERT_EQ(proxies.size(), 1u);
  TRef<IAvecInfoServiceInvocable> avecInfo = Supports<IAvecInfoServiceInvocable>(proxies.front().get());
  ASSERT_TRUE(avecInfo);
  TRef<IInfoServiceInvocable> description = avecInfo->GetInfoServiceInvocable();
  EXPECT_EQ(description->GetGuid(), IServiceNotifSystemeFichierADistance::IID);
  EXPECT_EQ(description->GetAutorisationsSpeciales() & 0x00A00000, 0x00A00000);
  EXPECT_EQ(AUT_CleCanal | AUT_Attribut800000, 0x00A00000);
  canal->SetRoutable(false);
}
