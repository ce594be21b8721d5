// The disconnection watch: watches counted per identifier and peer, removals told once
// per watching peer; the reason exception and callback.
#include <gtest/gtest.h>

#include "framework/peers/Interlocuteur.h"
#include "tests/framework/security/Sessions.h"

using namespace essai;

namespace
{
class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneDeconnexions
{
public:
  KV_INTERFACES(IAbonneDeconnexions)
  using Heritee = TObjetInterfacable;
  TAbonneEssai() : TObjetInterfacable(true) {}
  void SurSuppressionIdentifiantImageClient(const TGUID& AId, const TRef<IInterlocuteur>& AInterlocuteur) override
  {
    Lignes.push_back("client " + std::to_string(AId.D1) + " sur " + AInterlocuteur->GetIdentifiant().ToString());
  }
  void SurSuppressionIdentifiantImageServeur(const TGUID& AId) override { Lignes.push_back("serveur " + std::to_string(AId.D1)); }
  std::vector<std::string> Lignes;
};

// What a peer tells its subscribers when one of its images goes.
void Supprimer(IInterlocuteur* AInterlocuteur, const TGUID& AId)
{
  AInterlocuteur->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurSuppressionIdentifiantImage(AId); });
}

class TClientEssai : public TObjetInterfacable, public virtual IGestionClient
{
public:
  KV_INTERFACES(IGestionClient)
  using Heritee = TObjetInterfacable;
  TClientEssai() : TObjetInterfacable(true) {}
  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) override { Modes.push_back(AMode); }
  std::vector<TypeModeDeconnexionApplicatif> Modes;
};
}  // namespace

TEST(GestionDeconnexions, SurveillancesCompteesEtNotifications)
{
  auto watch = NouveauRef<TGestionDeconnexions>();
  auto abonne = NouveauRef<TAbonneEssai>();
  watch->GetInvocateurAbonnes()->Abonner(static_cast<IAbonneDeconnexions*>(abonne.get()), false);
  auto p1 = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  auto p2 = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  const std::string n1 = p1->GetIdentifiant().ToString(), n2 = p2->GetIdentifiant().ToString();
  const std::size_t base1 = p1->GetAbonnes().Nombre();

  // Two watches of one identifier need two stops.
  watch->DemarrerSurveillanceClient(Guid(7), p1.get(), "a");
  watch->DemarrerSurveillanceClient(Guid(7), p1.get(), "b");
  EXPECT_EQ(p1->GetAbonnes().Nombre(), base1 + 1);
  watch->ArreterSurveillanceClient(Guid(7), p1->GetIdentifiant(), "a");
  EXPECT_EQ(p1->GetAbonnes().Nombre(), base1 + 1);
  watch->ArreterSurveillanceClient(Guid(8), p1->GetIdentifiant(), "inconnu");
  watch->ArreterSurveillanceClient(Guid(7), TGUID{}, "pair inconnu");
  Supprimer(p1.get(), Guid(7));
  EXPECT_EQ(abonne->Lignes, (std::vector<std::string>{"client 7 sur " + n1}));
  watch->ArreterSurveillanceClient(Guid(7), p1->GetIdentifiant(), "b");
  EXPECT_EQ(p1->GetAbonnes().Nombre(), base1);

  // The last stop unsubscribed: a later removal reaches nobody.
  abonne->Lignes.clear();
  Supprimer(p1.get(), Guid(7));
  EXPECT_TRUE(abonne->Lignes.empty());

  // A removal watched on two peers is told once per peer (in the watch's order of peers).
  watch->DemarrerSurveillanceClient(Guid(9), p1.get(), "");
  watch->DemarrerSurveillanceClient(Guid(9), p2.get(), "");
  watch->DemarrerSurveillanceServeur(p2.get(), "");
  Supprimer(p2.get(), Guid(9));
  std::vector<std::string> attendus{"client 9 sur " + n1, "client 9 sur " + n2, "serveur 9"};
  std::sort(abonne->Lignes.begin(), abonne->Lignes.begin() + 2);
  std::sort(attendus.begin(), attendus.begin() + 2);
  EXPECT_EQ(abonne->Lignes, attendus);

  // Once ended, the watch leaves every peer.
  watch->Terminer();
  EXPECT_EQ(p1->GetAbonnes().Nombre(), base1);
  EXPECT_EQ(p2->GetAbonnes().Nombre(), base1);
  abonne->Lignes.clear();
  Supprimer(p2.get(), Guid(9));
  EXPECT_TRUE(abonne->Lignes.empty());
  for (auto* p : {p1.get(), p2.get()}) p->SetRoutable(false);
}

TEST(GestionDeconnexions, LesSessionsEtLesJetonsDUnAppelantPartiSontFermes)
{
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  auto p = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  const std::size_t base = p->GetAbonnes().Nombre();
  s.Client(1, 0, 7, Guid(0xC1), p.get());
  s.Client(2, 0, 8, Guid(0xC1), p.get());
  s.Client(3, 0, 9, Guid(0xC2), p.get());
  EXPECT_EQ(p->GetAbonnes().Nombre(), base + 1);
  Supprimer(p.get(), Guid(0xC1));
  EXPECT_FALSE(s.Gestion->GetSession(Guid(1)));
  EXPECT_FALSE(s.Gestion->GetSession(Guid(2)));
  EXPECT_TRUE(s.Gestion->GetSession(Guid(3)));
  // Their watches stopped with them; the other caller's holds the peer.
  EXPECT_EQ(p->GetAbonnes().Nombre(), base + 1);
  s.Gestion->FermerSessionClient(Guid(3), p.get());
  EXPECT_EQ(p->GetAbonnes().Nombre(), base);
  p->SetRoutable(false);
}

TEST(GestionDeconnexions, ExceptionEtCallbackDeRaison)
{
  // The reason travels after the message, as one byte, and comes back with its class.
  auto p = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  const TBytes octets = p->SerialiserException(EExceptionDeconnexionClient(MDA_AdresseIpBlacklistee));
  try
  {
    p->DeserialiserException(octets);
  }
  catch (const EExceptionDeconnexionClient& E)
  {
    EXPECT_EQ(E.ModeDeconnexion(), MDA_AdresseIpBlacklistee);
  }
  catch (...)
  {
    ADD_FAILURE() << "read back with another class";
  }
  p->SetRoutable(false);

  auto client = NouveauRef<TClientEssai>();
  auto callback = NouveauRef<TCallbackRaisonDeconnexion>(client.get());
  // Reached as an invocable interface, the way the main server calls it.
  TRef<TObjInvocateurMultipleInterface> appel = CreerInvocateurMultiple(TypeInfo<ICallbackRaisonDeconnexion>(), geiAbandonner);
  appel->Abonner(static_cast<ICallbackRaisonDeconnexion*>(callback.get()), false);
  appel->Declencheur<ICallbackRaisonDeconnexion>().SurDeconnexionParLeServeur(MDA_DeconnexionParAdministrateur);
  callback->Liberer(false, "");
  appel->Vider();
  callback->SurDeconnexionParLeServeur(MDA_Silencieux);
  EXPECT_EQ(client->Modes, std::vector<TypeModeDeconnexionApplicatif>{MDA_DeconnexionParAdministrateur});
}
