// The main server's disconnection notices reach the relay's handler only from the main
// server's endpoint reached over the link: the relay's two peers in this process, the
// main server and a program each behind a channel of bytes, as in other processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/ImplFournisseurEvenementDeconnexion.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "relay/GestionNotificationDeconnexion.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tools/AppelAttendu.h"

namespace
{
class TRecepteur : public TObjetInterfacable, public virtual INotifCSDeconnexion
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(INotifCSDeconnexion)
  TRecepteur() : TObjetInterfacable(true) {}
  void SurDeconnexionImminente(TypeModeDeconnexionApplicatif aMode) override { Recus.push_back("imminente " + NomModeDeconnexion(aMode)); }
  void SurDeconnecteClient(std::int32_t aIdent, std::int32_t aIdentServeur, TypeModeDeconnexionApplicatif aMode, std::int64_t ADelai) override
  {
    Recus.push_back("client " + std::to_string(aIdent) + "/" + std::to_string(aIdentServeur) + " " + NomModeDeconnexion(aMode) + " " +
                    std::to_string(ADelai));
  }
  std::vector<std::string> Recus;
};

// Relais: P faces the main server S over a channel, Q faces the programs; D is a program
// behind Q that claims the main server's attribute.
class NotificationsDeconnexion : public ::testing::Test
{
protected:
  NotificationsDeconnexion()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get());
    P = NouveauRef<TInterlocuteur>(0x8054, Connecteur.get(), nullptr, false);
    Q = NouveauRef<TInterlocuteur>(0x820000, Connecteur.get(), nullptr, false);
    S = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    D = NouveauRef<TInterlocuteur>(0x8 | 0x1, nullptr, nullptr, false);
    ConnecterInterlocuteurs(Q.get(), P.get());
    DeclarerProxiesNotification<TImplNotifSystemeDeconnexion>(S->GetGestionnaireCS(),
                                                              CreerInvocateurNotificationInterlocuteur(S.get(), 7).get());
    DeclarerProxiesNotification<TImplNotifSystemeDeconnexion>(D->GetGestionnaireCS(),
                                                              CreerInvocateurNotificationInterlocuteur(D.get(), 7).get());
  }
  ~NotificationsDeconnexion() override
  {
    for (auto* x : {XP.get(), XS.get(), XQ.get(), XD.get()})
      if (x) x->Delier();
    for (auto* i : {P.get(), Q.get(), S.get(), D.get()}) i->SetRoutable(false);
  }
  void RelierServeur()
  {
    RelierParOctets(P.get(), S.get(), XP, XS, "lien");
    P->DeclarerConnectesA(XP.get());
    S->DeclarerConnectesA(XS.get());
  }
  void CouperServeur()
  {
    XP->Delier();
    XS->Delier();
    P->RetirerConnectesPar(XP.get());
    S->RetirerConnectesPar(XS.get());
  }
  void RelierProgramme()
  {
    RelierParOctets(Q.get(), D.get(), XQ, XD, "programme");
    Q->DeclarerConnectesA(XQ.get());
    D->DeclarerConnectesA(XD.get());
  }
  // The image of AOrig in the relay's process, as P sees it connected.
  TRef<IInterlocuteur> Image(IInterlocuteur* AOrig)
  {
    for (const auto& i : P->GetInterlocuteursConnectes())
      if (i->GetIdInterlocuteurOrig() == AOrig->GetIdentifiant()) return i;
    return nullptr;
  }
  // AImage's services loaded from its peer, as the programs load them.
  ::testing::AssertionResult Activer(IInterlocuteur* AImage)
  {
    if (essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 5000, AImage, nullptr)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the activation did not end within 5 s";
  }
  static INotifCSDeconnexion& Notifier(IInterlocuteur* AEmetteur)
  {
    return InvocateurNotifCSDeconnexion(AEmetteur->GetGestionnaireCS()).Declencheur<INotifCSDeconnexion>();
  }

  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  TRef<TInterlocuteur> P, Q, S, D;
  TRef<TIntermediaireOctets> XP, XS, XQ, XD;
  TRef<TRecepteur> Recepteur = NouveauRef<TRecepteur>();
  std::vector<std::string> Refus;
};
}  // namespace

TEST_F(NotificationsDeconnexion, SeulLeServeurPrincipalJointParLeLienEstSuivi)
{
  RelierProgramme();
  TGestionNotificationsDeconnexion gestion(P.get(), Recepteur.get(), 8, [&](const std::string& T) { Refus.push_back(T); });
  EXPECT_TRUE(gestion.ServeursSuivis().empty()) << "a program claiming the attribute is not the main server";
  RelierServeur();
  TRef<IInterlocuteur> imageS = Image(S.get());
  TRef<IInterlocuteur> imageD = Image(D.get());
  ASSERT_TRUE(imageS);
  ASSERT_TRUE(imageD);
  EXPECT_EQ(gestion.ServeursSuivis(), std::vector<IInterlocuteur*>{imageS.get()});
  for (auto& image : {imageS, imageD}) ASSERT_TRUE(Activer(image.get()));

  Notifier(S.get()).SurDeconnecteClient(0, 12, MDA_DeconnexionParAdministrateur, 0);
  Notifier(S.get()).SurDeconnexionImminente(MDA_ArretFonctionServeur);
  // The program's own notices, whatever it claims, reach no one.
  Notifier(D.get()).SurDeconnecteClient(0, 0, MDA_DeconnexionParAdministrateur, 0);
  Notifier(D.get()).SurDeconnexionImminente(MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(Recepteur->Recus, (std::vector<std::string>{"client 0/12 MDA_DeconnexionParAdministrateur 0",
                                                        "imminente MDA_ArretFonctionServeur"}));
  EXPECT_TRUE(Refus.empty());
}

TEST_F(NotificationsDeconnexion, UneNotificationQuiNeVientPasDuServeurEstRefusee)
{
  RelierServeur();
  TGestionNotificationsDeconnexion gestion(P.get(), Recepteur.get(), 8, [&](const std::string& T) { Refus.push_back(T); });
  TRef<IInterlocuteur> imageS = Image(S.get());
  ASSERT_TRUE(imageS);
  ASSERT_EQ(gestion.ServeursSuivis().size(), 1u);
  // Raised on the image's manager without the main server as the exchange's source.
  Notifier(imageS.get()).SurDeconnecteClient(0, 0, MDA_DeconnexionParAdministrateur, 0);
  EXPECT_TRUE(Recepteur->Recus.empty());
  EXPECT_EQ(Refus.size(), 1u);
}

TEST_F(NotificationsDeconnexion, LeServeurQuiRevientEstSuiviUneFoisEtLaFinNeRetireQueCeQuiReste)
{
  RelierServeur();
  auto gestion = std::make_unique<TGestionNotificationsDeconnexion>(P.get(), Recepteur.get(), 8);
  TRef<IInterlocuteur> image1 = Image(S.get());
  ASSERT_TRUE(image1);
  const std::size_t abonnesAvant = InvocateurNotifCSDeconnexion(image1->GetGestionnaireCS()).NombreAbonnes();
  CouperServeur();
  EXPECT_TRUE(gestion->ServeursSuivis().empty());
  EXPECT_EQ(InvocateurNotifCSDeconnexion(image1->GetGestionnaireCS()).NombreAbonnes(), abonnesAvant - 1);

  RelierServeur();
  TRef<IInterlocuteur> image2 = Image(S.get());
  ASSERT_TRUE(image2);
  ASSERT_EQ(gestion->ServeursSuivis().size(), 1u);
  ASSERT_TRUE(Activer(image2.get()));
  Notifier(S.get()).SurDeconnexionImminente(MDA_ArretFonctionServeur);
  EXPECT_EQ(Recepteur->Recus, std::vector<std::string>{"imminente MDA_ArretFonctionServeur"}) << "heard once";

  // Gone again, then the subscription ends: only the peer's subscriber is left to remove.
  const std::size_t abonnesPeer = P->GetAbonnes().Nombre();
  CouperServeur();
  gestion.reset();
  EXPECT_EQ(P->GetAbonnes().Nombre(), abonnesPeer - 1);
}
