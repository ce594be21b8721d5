// The TCP security service called by a console's peer: records and out parameters
// across the channel, the release of suspended addresses and its journal entry, the
// setters' effects on the counted entities and on the settings file.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/InfoServiceInvocable.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/login/ServiceSecuriteServeurTCP.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/security/JournalEvenementsEssai.h"
#include "tools/AppelAttendu.h"

namespace
{
// The fixture joins a console peer and a relay peer in one process and creates the service on the
// relay's proxy list. A test calls FDistant, the generated interface of a generic proxy, whose
// invoker carries the call from FConsole to FRelais, and Distant awaits the answer through
// FAttente. FSuivi is the tracker handed to the service, so a test can count an address on it
// directly and read the effect across the channel, or change a setting across the channel and look
// at the engine. The settings file is reread from disk to see what the setters wrote.
class ServiceSecurite : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FFichier = TPersistanceParametresApplicatif::CreateFichier(Chemin("Ponteral.xcfg"), nullptr, "1.0");
    FSuivi = NouveauRef<TBlackListageServeurTCP>(
        NouveauRef<TInformationApplication>("MIRELTO", PKV_MIRELTO, GAI_Zororo, TypeVersion{26, 1, 0, 7}, win64, FRANCE,
                                            SEN_Aucune)
            .get(),
        nullptr, FFichier.get(), TypeGenresApplicationKovalin{GAI_ServeurHttp}, TypeGenresApplicationKovalin{GAI_Client},
        Chemin("Journaux"), "connexions_zororo");
    // The peers must be connected before the proxy's invoker is built, because the invoker takes
    // the console as its origin and the relay's identifier as its target.
    FRelais = NouveauRef<TInterlocuteur>(0x80, nullptr, nullptr, false);
    FConsole = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    ConnecterInterlocuteurs(FConsole.get(), FRelais.get());
    // The service works on the same FSuivi and journal that the tests inspect, so nothing has to
    // be copied back for a check.
    FService = CreerServiceInvocable<TServiceSecuriteServeurTCP>(&FRelais->GetListeProxies(), nullptr, nullptr,
                                                                FSuivi.get(), FJournal.Journal.get());
    FAttente = NouveauRef<TAttenteBloquante>(false);
    FProxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionServiceSecuriteServeurTCP().get());
    // The invoker receives FAttente, the same object that Distant passes to AppelAttendu. Giving
    // them two different waits would leave the caller waiting on an object the channel does not
    // use.
    FProxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(FConsole.get(), 7, FRelais->GetIdentifiant(), FAttente.get(), nullptr).get());
    FDistant = Supports<IServiceSecuriteServeurTCP>(FProxy->InterfaceGeneree());
  }
  // The order goes from the caller to the channel: the remote interface is dropped, the relay's
  // published services are emptied, then both peers stop being routable, all before the base
  // teardown.
  void TearDown() override
  {
    FDistant = nullptr;
    FRelais->GetListeProxies().Vider();
    FConsole->SetRoutable(false);
    FRelais->SetRoutable(false);
    EnvironnementIsole::TearDown();
  }
  // Counts one channel opening for the address directly on the tracker, without crossing the
  // channel. The verdict is dropped here; a test that needs it calls SurOuvertureCanal with its
  // own variable.
  void Compter(const std::string& AIp)
  {
    bool acceptee = true;
    FSuivi->SurOuvertureCanal(AIp, acceptee);
  }
  // The console's call of the relay's service, its answer awaited.
  template <class R, class C, class... A, class... W>
  R Distant(R (C::*AMethode)(A...), W&&... AValeurs)
  {
    // R and A come from the method pointer while W is deduced apart from the values, so an lvalue
    // stays a reference. That is how GetParametres can fill the caller's variables through this
    // template.
    return essai::AppelAttendu(FAttente.get(), FDistant, AMethode, std::forward<W>(AValeurs)...);
  }
  // Gives 1 when the settings file exists and parses as XML, 0 otherwise, however many times it
  // was written.
  int Sauvegardes()
  {
    pugi::xml_document d;
    return d.load_file(Chemin("Ponteral.xcfg").c_str()) ? 1 : 0;
  }

  TJournalEvenementsEnregistre FJournal;
  TRef<TPersistanceParametresApplicatif> FFichier;
  TRef<TBlackListageServeurTCP> FSuivi;
  TRef<TInterlocuteur> FRelais, FConsole;
  TRef<TServiceSecuriteServeurTCP> FService;
  TRef<TAttenteBloquante> FAttente;
  TRef<TProxyGeneriqueServiceInvocable> FProxy;
  TRef<IServiceSecuriteServeurTCP> FDistant;
};
}  // namespace

TEST_F(ServiceSecurite, DescriptionDuService)
{
  const TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceSecuriteServeurTCP>());
  // The interface's own 13 methods are the last ones of the description, so they are found from
  // its end. With 20 methods in all, premier would be 7 and the three checks would read indexes 7,
  // 12 and 19. Adding, removing or moving a method breaks these positions.
  const std::int32_t premier = d->NombreMethodes() - 13;
  EXPECT_EQ(d->GetMethode(premier)->Nom(), "GetModePasDeBlackListage");
  EXPECT_EQ(d->GetMethode(premier + 5)->Nom(), "GetParametres");
  EXPECT_EQ(d->GetMethode(premier + 12)->Nom(), "EffacerBlackList");
  // The special authorizations are read from the description published by the relay's proxy, not
  // from the bare interface description used above.
  const TRef<IAvecInfoServiceInvocable> proxy =
      Supports<IAvecInfoServiceInvocable>(FRelais->GetListeProxies().GetProxy(IServiceSecuriteServeurTCP::IID));
  ASSERT_TRUE(proxy);
  const TRef<IInfoServiceInvocable> publie = proxy->GetInfoServiceInvocable();
  EXPECT_EQ(publie->TrouverMethode("GetListePostesConnectes")->AutorisationsSpeciales(), 0x1100);
  EXPECT_EQ(publie->TrouverMethode("GetDatesSaturation")->AutorisationsSpeciales(), 0x1100);
  EXPECT_EQ(publie->TrouverMethode("GetParametres")->AutorisationsSpeciales(), 0x1100);
  EXPECT_EQ(publie->TrouverMethode("GetNiveauSecurite")->AutorisationsSpeciales(), 0x100);
  EXPECT_EQ(publie->TrouverMethode("SetNiveauSecurite")->AutorisationsSpeciales(), 0);
}

TEST_F(ServiceSecurite, LectureEtReglagesParLeCanal)
{
  Compter("10.0.0.1");
  Compter("10.0.0.2");
  // This event has an empty entity, so the engine holds one more record than the two addresses
  // counted above.
  FSuivi->Moteur().EnregistrerResultatEvenement("Connexion", "", "", true, "x");
  std::vector<TypeIPPosteConnecte> postes = Distant(&IServiceSecuriteServeurTCP::GetListePostesConnectes);
  ASSERT_EQ(postes.size(), 2u) << "the entity without address is left out";
  EXPECT_EQ(postes[0].IP.EnChaine(), "10.0.0.1");
  // The second address was opened once and already holds 2 points, so points and openings are not
  // the same count.
  EXPECT_EQ(postes[1].PointBlackList, 2u);
  EXPECT_NE(postes[1].TickcountDernierEvenement, 0);
  EXPECT_TRUE(Distant(&IServiceSecuriteServeurTCP::GetDatesSaturation).empty());
  EXPECT_TRUE(Distant(&IServiceSecuriteServeurTCP::GetModeBlackListageMachine));
  EXPECT_FALSE(Distant(&IServiceSecuriteServeurTCP::GetModePasDeBlackListage));

  // The rules keep the counted entities; each setter writes the node.
  Distant(&IServiceSecuriteServeurTCP::SetListeIPBlackListage,
          std::vector<TypeIPBlackListage>{{ParametreSecurite_AdresseInterdite, TypeAdresseIP("10.9.0.0/16"), {}},
                                          {ParametreSecurite_AdresseControlee, TypeAdresseIP("10.0.0.1"), TypeAdresseIP("10.0.0.9")}});
  EXPECT_EQ(Distant(&IServiceSecuriteServeurTCP::GetListePostesConnectes).size(), 2u);
  EXPECT_EQ(Sauvegardes(), 1);
  Distant(&IServiceSecuriteServeurTCP::SetOptionsSecurite, true, false);
  Distant(&IServiceSecuriteServeurTCP::SetInterdictionApplication, TypeParametreInterdictionApplication{0x18});
  // Each variable starts with a value other than the expected one, for example filtrage false and
  // interdiction true, so an out parameter that did not come back across the channel fails the
  // checks.
  std::int32_t niveau = 0;
  bool filtrage = false, interdiction = true;
  TypeParametreInterdictionApplication paires;
  std::vector<TypeIPBlackListage> liste;
  Distant(&IServiceSecuriteServeurTCP::GetParametres, niveau, filtrage, interdiction, paires, liste);
  EXPECT_EQ(niveau, 3);
  EXPECT_TRUE(filtrage);
  EXPECT_FALSE(interdiction);
  EXPECT_EQ(paires.FValeur, 0x18u);
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_EQ(liste[1].Genre, ParametreSecurite_AdresseControlee);
  EXPECT_EQ(liste[1].IPFin.EnChaine(), "10.0.0.9");

  // A new level forgets them.
  Distant(&IServiceSecuriteServeurTCP::SetNiveauSecurite, 2);
  EXPECT_EQ(Distant(&IServiceSecuriteServeurTCP::GetNiveauSecurite), 2);
  EXPECT_TRUE(Distant(&IServiceSecuriteServeurTCP::GetListePostesConnectes).empty());
  // An address is counted again so that the list has something to lose. Without it, the next check
  // on an empty list would pass whatever the change of machine mode did.
  Compter("10.0.0.3");
  Distant(&IServiceSecuriteServeurTCP::SetModeBlackListageMachine, false);
  EXPECT_TRUE(Distant(&IServiceSecuriteServeurTCP::GetListePostesConnectes).empty());
  Distant(&IServiceSecuriteServeurTCP::SetModePasDeBlackListage, true);
  EXPECT_TRUE(Distant(&IServiceSecuriteServeurTCP::GetModePasDeBlackListage));
  // The limit is read on the engine itself, which shows that the mode set from the console reached
  // the tracker and not only the settings.
  EXPECT_EQ(FSuivi->Moteur().GetLimiteBlackListage(EntiteIP), 500000u);

  // The file is parsed afresh, so these values are the ones on disk. The application pairs sent as
  // 0x18 are stored in decimal, hence "24".
  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(Chemin("Ponteral.xcfg").c_str()));
  const pugi::xml_node n = d.document_element().child("ParametresSecuriteClientServeur");
  EXPECT_STREQ(n.child_value("NiveauSecurite"), "2");
  EXPECT_STREQ(n.child_value("ActiverModeMachine"), "false");
  EXPECT_STREQ(n.child_value("ModePasDeBlacklistage"), "true");
  EXPECT_STREQ(n.child_value("InterdictionApplication"), "24");
}

// The release writes its entry even when nothing was suspended.
TEST_F(ServiceSecurite, DeblocageDesAdressesSuspendues)
{
  Distant(&IServiceSecuriteServeurTCP::EffacerBlackList);
  ASSERT_EQ(FJournal.Journal->Entrees.size(), 1u);
  EXPECT_EQ(FJournal.Journal->Entrees[0].Categories, (std::vector<std::string>{"HIST", "SECURITE"}));
  EXPECT_EQ(FJournal.Journal->Entrees[0].Statut, 0);
  EXPECT_EQ(FJournal.Journal->Entrees[0].Message, "Déblocage des IP suspendues");

  // The verdicts of the 1500 openings are dropped by Compter; the next opening is made by hand to
  // see the refusal. As acceptee starts true, the false can only come from the tracker.
  for (int i = 0; i < 1500; ++i) Compter("10.0.0.4");
  bool acceptee = true;
  FSuivi->SurOuvertureCanal("10.0.0.4", acceptee);
  EXPECT_FALSE(acceptee);
  Distant(&IServiceSecuriteServeurTCP::EffacerBlackList);
  // Set back to true because the refusal left it false, and the tracker might not write it when it
  // accepts.
  acceptee = true;
  FSuivi->SurOuvertureCanal("10.0.0.4", acceptee);
  EXPECT_TRUE(acceptee);
  // The last entry is read rather than a fixed index, since the number of entries is not checked
  // after the suspension.
  EXPECT_EQ(FJournal.Journal->Entrees.back().Message, "Déblocage des IP suspendues");
}
