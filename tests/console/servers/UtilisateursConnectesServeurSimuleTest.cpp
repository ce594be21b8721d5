// End to end against the main server's stand-in (tools/): the relay tab's connected-users
// screen reads the sessions over a loopback TCP peer, shows the relays above the clients
// they relay, and disconnects one client through the menu; the server drops it and the
// list, reloaded, shows the relay with one client less.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameUtilisateurConnecte.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/ServeurInfosSimule.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace utilisateurs_connectes_serveur_simule_test
{
using namespace serveurs_essai;

// The relay entity whose main-server peer is the stand-in's image.
class TRelaisVersServeurSimule : public TServeurEtatEssai
{
public:
  using TServeurEtatEssai::TServeurEtatEssai;
  // The mask must equal ATTRIBUTS_SERVEUR_PRINCIPAL exactly. A request with another value, even
  // one that shares its bits, gets a null peer, so the screen could read nothing through this
  // entity.
  TRef<IInterlocuteur> GetInterlocuteurServeur(std::int32_t AAttributs) override
  {
    return AAttributs == TServeurInfosSimule::ATTRIBUTS_SERVEUR_PRINCIPAL ? Pair : nullptr;
  }
  // Null until SetUp has found and activated the image. It is a counted reference, so the entity
  // keeps the peer until it is itself released in TearDown.
  TRef<IInterlocuteur> Pair;
};

// Every question answered "yes", and kept.
class TOuiEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
public:
  KV_INTERFACES(IGestionMessageSimple)
  using Heritee = TObjetInterfacable;
  TOuiEssai() : TObjetInterfacable(true) {}
  // Returns at once with RMS_Oui instead of opening a dialog, so a caller that asks for
  // confirmation goes straight on in the same call. Only the message text is kept, for the test to
  // compare afterwards.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    Questions.push_back(AMessage);
    return RMS_Oui;
  }
  // A timed message is neither kept nor answered "yes": it returns 0 and leaves Questions
  // untouched. A confirmation moved to this method would therefore not show up in the test's
  // comparison.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t,
                                        bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Questions;
};

class UtilisateursConnectesServeurSimule : public ::testing::Test
{
protected:
  // Each step uses the one before it: the wait needs the loop, the address needs the server's
  // port, and the entity needs an activated image. The two assertions stop the set-up early, which
  // leaves the later members null.
  void SetUp() override
  {
    Boucle = CreerBoucleAsio();
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Serveur = std::make_unique<TServeurInfosSimule>(Attente.get());
    // The sessions are set before the client connects, so the screen's first read already finds
    // them.
    Serveur->DefinirSessions(TServeurInfosSimule::SessionsExemple());
    Timeout = NouveauRef<TTimeoutInterlocuteur>();
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, Attente.get(), Timeout.get());
    auto point = NouveauRef<TPointDAttacheClientSocket>(
        ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(Serveur->Port())));
    Connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), Attente.get(), fabrique.get(), 14);
    Client = NouveauRef<TInterlocuteurServiceCommunication>(0, Connecteur.get(), nullptr, false);
    Client->Connecter(true);
    // The stand-in's endpoint as the console's peer sees it.
    ASSERT_TRUE(essai::AttendreQue(Attente.get(), [&] {
      // Looks for a connected peer that is an image and whose functions are exactly the main
      // server's. The condition is evaluated until Image is set; an empty list of peers simply
      // leaves it null for the next try.
      for (const auto& i : Client->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == TServeurInfosSimule::ATTRIBUTS_SERVEUR_PRINCIPAL) Image = i;
      return static_cast<bool>(Image);
    }, 5000)) << "the stand-in's endpoint was not declared";
    // Activation registers Global as the user of the image, and TearDown deactivates it with the
    // same address. It comes before the entity receives the image, so the screen finds the
    // services loaded.
    ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 5000, Image.get(), &Global)) << "the stand-in's services were not loaded";
    Entite = NouveauRef<TRelaisVersServeurSimule>(Verrou.get(), Traitements.get(), InformationConsole().get(), true);
    Entite->Pair = Image;
    // The dictionary is a process-wide singleton: from here on, questions asked through this
    // extension reach Oui. TearDown must remove the entry, or later tests in the same process
    // would still find it.
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(NouveauRef<TPileGestionMessageSimple>(Oui.get()).get()));
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    // Released first because its Pair holds a reference to the same image that is deactivated and
    // dropped just below.
    Entite = nullptr;
    // gtest runs TearDown even when an assertion in SetUp has failed, so Image may still be null
    // here, and so may Client below.
    if (Image) Image->Desactiver(&Global);
    Image = nullptr;
    if (Client) Client->SetRoutable(false);
    Client = nullptr;
    Connecteur = nullptr;
    Serveur.reset();
    Timeout = nullptr;
    // The wait was built on a raw pointer to the loop, so it is dropped before the loop is
    // destroyed.
    Attente = nullptr;
    Boucle.reset();
  }

  // The shown lines: user column, and the user column of the line above in the tree.
  static std::vector<std::pair<std::string, std::string>> Arbre(TAffichageListeUtilisateurConnecte& ATable)
  {
    std::vector<std::pair<std::string, std::string>> r;
    // Display ranks start at 1, and GetNumeroDeLigne turns a rank into the line number that Ligne
    // expects. The two must not be mixed up once the list is sorted.
    for (std::int32_t i = 1; i <= ATable.GetNombreLignes(); ++i)
    {
      const TypeAffUtilisateurConnecte* l = ATable.Ligne(ATable.GetNumeroDeLigne(i));
      // Pere is a line number, not a rank, so it goes to Ligne directly. Zero marks a line at the
      // top of the tree, which is given an empty parent text.
      const TypeAffUtilisateurConnecte* p = l->Pere ? ATable.Ligne(l->Pere) : nullptr;
      r.emplace_back(l->StrAffiche[TCUC_NomUtil], p ? p->StrAffiche[TCUC_NomUtil] : "");
    }
    return r;
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  std::unique_ptr<TServeurInfosSimule> Serveur;
  TRef<TTimeoutInterlocuteur> Timeout;
  TRef<TConnecteurServiceCommunication> Connecteur;
  TRef<TInterlocuteurServiceCommunication> Client;
  // Held by value so that its address stays the same from the activation in SetUp to the
  // deactivation in TearDown.
  TGestionnaireInvocateursMultiplesCS Global;
  TRef<IInterlocuteur> Image;
  TRef<TVerrouillageEssai> Verrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<TRelaisVersServeurSimule> Entite;
  TRef<TOuiEssai> Oui = NouveauRef<TOuiEssai>();
};

TEST_F(UtilisateursConnectesServeurSimule, RelaisEtClientsPuisDeconnexion)
{
  auto instanciateur = NouveauRef<TInstanciateurUtilisateurConnectesAS>(Entite.get(), NouveauRef<TGestionColonneApplicationULV>().get());
  // Created without a parent, so the unique_ptr alone owns the frame. As a local of the test body
  // it is destroyed before TearDown releases the entity and the connection.
  std::unique_ptr<TKVSkinFrame> cadre(instanciateur->Instancier(nullptr));
  auto* onglet = dynamic_cast<TFrameUtilisateursConnectesAS*>(cadre.get());
  ASSERT_NE(onglet, nullptr);
  TFrameUtilisateurConnecte* ecran = onglet->FrameListe();
  TAffichageListeUtilisateurConnecte& table = ecran->Table();
  // The screen reads without waiting: the lines come with the answer.
  ASSERT_TRUE(essai::AttendreQue(Attente.get(), [&] { return Serveur->Lectures() > 0 && table.GetNombreLignes() > 0; }, 5000))
      << "the screen read nothing from the server";
  // Sorted by station: the ANNEXE relay above its two clients, the idle relay, the direct client.
  const std::vector<std::pair<std::string, std::string>> avant{{"Zororo (2 connexions)", ""},
                                                               {"Mme Petit", "Zororo (2 connexions)"},
                                                               {"M. Bernard", "Zororo (2 connexions)"},
                                                               {"Zororo (aucune connexion)", ""},
                                                               {"Mme Durand", ""}};
  EXPECT_EQ(Arbre(table), avant);
  // The list counts one row more than the table has lines: 6 rows for these 5 lines.
  EXPECT_EQ(ecran->ListeConnections()->RowCount(), 1 + static_cast<std::int32_t>(avant.size()));

  // M. Bernard chosen, then the menu's first item.
  std::int32_t rang = 0;
  // The search goes by identity and keeps the display rank, which is what SelectionnerLigne is
  // given. Since ranks start at 1, a rang still at 0 means the user was not found.
  for (std::int32_t i = 1; i <= table.GetNombreLignes(); ++i)
    if (table.Ligne(table.GetNumeroDeLigne(i))->StrIdentite == "M. Bernard") rang = i;
  ASSERT_GT(rang, 0);
  // The selection is emptied first so that the menu concerns M. Bernard alone; its caption below
  // names a single user.
  ecran->ListeConnections()->ViderSelection();
  ecran->ListeConnections()->SelectionnerLigne(rang);
  TKVPopupMenu* menu = ecran->ListeConnections()->GetPopupMenu();
  // The menu is not opened on screen, so its preparation handler is called by hand before the
  // item's caption and enabled state are read.
  menu->OnInitBeforePopup()(menu);
  ASSERT_GE(menu->Count(), 1);
  EXPECT_EQ(menu->Items(0)->Caption(), "Déconnecter l'utilisateur M. Bernard");
  ASSERT_TRUE(menu->Items(0)->isEnabled());
  // The click asks its question through the registered extension, and TOuiEssai answers within
  // this call, so no dialog blocks the test.
  menu->Items(0)->OnClick()(menu->Items(0));

  EXPECT_EQ(Oui->Questions, std::vector<std::string>{"Voulez-vous vraiment déconnecter l'utilisateur 'M. Bernard' ?"});
  const std::vector<std::pair<std::string, std::string>> apres{
      {"Zororo (1 connexion)", ""}, {"Mme Petit", "Zororo (1 connexion)"}, {"Zororo (aucune connexion)", ""}, {"Mme Durand", ""}};
  // The disconnection, then the list read again, both without waiting.
  EXPECT_TRUE(essai::AttendreQue(Attente.get(), [&] { return Serveur->Deconnexions().size() == 1u && Arbre(table) == apres; }, 5000));
  // A fatal assertion, because the next lines index element 0.
  ASSERT_EQ(Serveur->Deconnexions().size(), 1u);
  // Index 2 is a zero-based position in SessionsExemple(), not a display rank. If the sample
  // sessions are reordered, it has to follow M. Bernard's entry.
  EXPECT_EQ(Serveur->Deconnexions()[0].first, TServeurInfosSimule::SessionsExemple()[2].IdSession);
  EXPECT_EQ(Serveur->Deconnexions()[0].second, MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(Arbre(table), apres);
  EXPECT_EQ(ecran->ListeConnections()->RowCount(), 1 + static_cast<std::int32_t>(apres.size()));

  // The client-information request reaches the server with the machine's name.
  ecran->ListeConnections()->ViderSelection();
  // Ranks are looked up again because the list was reloaded since the first selection; a rank kept
  // from before could point at another line.
  for (std::int32_t i = 1; i <= table.GetNombreLignes(); ++i)
    if (table.Ligne(table.GetNumeroDeLigne(i))->StrIdentite == "Mme Petit") ecran->ListeConnections()->SelectionnerLigne(i);
  ecran->ListeConnectionsSurDemanderInfosClients();
  // The request travels over the socket, so its arrival is awaited before its content is examined.
  EXPECT_TRUE(essai::AttendreQue(Attente.get(), [&] { return !Serveur->DemandesInfos().empty(); }, 5000));
  ASSERT_EQ(Serveur->DemandesInfos().size(), 1u);
  ASSERT_EQ(Serveur->DemandesInfos()[0].size(), 1u);
  EXPECT_EQ(Serveur->DemandesInfos()[0][0].NomPoste, "CDI");
}
}  // namespace utilisateurs_connectes_serveur_simule_test
