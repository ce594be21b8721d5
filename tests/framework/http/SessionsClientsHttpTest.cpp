/*
 * Checks the user agent's text, then how session holders share a configuration and notify
 * subscribers. The test subscriber counts its calls in an int owned by the test and can throw,
 * which shows whether one failing subscriber blocks the next. Two holders on the same
 * configuration then show when a change made through one becomes visible to the other.
 */
#include <gtest/gtest.h>

#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/http/SessionsClientsHttp.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneChangementConfigClientsHttp
{
  KV_CLASSE(TAbonneEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneChangementConfigClientsHttp)
  TAbonneEssai(int& ACompte, bool ALever) : TObjetInterfacable(true), FCompte(ACompte), FLever(ALever) {}
  void SurChangementConfig() override
  {
    // Counted before the throw, so a notification that raises still shows in the total.
    ++FCompte;
    if (FLever) throw Exception("refus");
  }

private:
  // Refers to the test's variable, which must outlive the subscriber.
  int& FCompte;
  bool FLever;
};
KV_CLASSE_IMPL(TAbonneEssai)
}  // namespace

TEST(SessionsClientsHttp, UserAgent)
{
  TRef<IInformationApplication> info(
      NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 2, 3, 4}, win64, FRANCE));
  TypeInfoOS os;
  os.Version = "6.1.0";
  os.ProductType = "debian";
  os.ProcesseurArchitecture = "x86_64";
  const std::string produit = info->NomProduit();
  EXPECT_EQ(ConstruireUserAgent(info.get(), os, "hote.exemple"),
            produit + "_ZORORO/1.2.3.4 (64bit; FR; Linux 6.1.0; debian; x86_64; hote.exemple)");
  // The last field changes with the input: the host name above, and here, with an empty host, the
  // complementary information.
  os.InformationsComplementaires = "WINE";
  EXPECT_EQ(ConstruireUserAgent(info.get(), os, ""), produit + "_ZORORO/1.2.3.4 (64bit; FR; Linux 6.1.0; debian; x86_64; WINE)");
}

TEST(SessionsClientsHttp, ChangementsEtAbonnes)
{
  outils::DossierTemporaire d;
  TRef<TSessionsClientsHttp> s = NouveauRef<TSessionsClientsHttp>(d.Chemin().string() + "/", "Essai/1.0");
  int premier = 0, second = 0;
  TRef<IAbonneChangementConfigClientsHttp> a(NouveauRef<TAbonneEssai>(premier, true).get());
  TRef<IAbonneChangementConfigClientsHttp> b(NouveauRef<TAbonneEssai>(second, false).get());
  s->Abonner(a.get());
  s->Abonner(b.get());
  EXPECT_TRUE(s->SetProxyHttpKovalin("p:1"));
  EXPECT_EQ(premier, 1);
  EXPECT_EQ(second, 1) << "a subscriber that raises does not stop the others";
  // Setting the value already held returns false and notifies nobody, which is why premier is
  // still 1 below.
  EXPECT_FALSE(s->SetProxyHttpKovalin("p:1"));
  EXPECT_FALSE(s->RenommerProxyConnu("p:1", "p:1"));
  EXPECT_FALSE(s->SupprimerTabProxiesConnus({}));
  EXPECT_EQ(premier, 1);
  // A second holder on the same thread sees the change; its own change reaches the first
  // at its next check.
  TRef<ISessionsClientsHttp> partage = s->NouvelAccesPartage();
  EXPECT_EQ(partage->ProxyHttpKovalin(), "p:1");
  EXPECT_TRUE(partage->SetProxyHttpsKovalin("q:2"));
  EXPECT_EQ(s->ProxyHttpsKovalin(), "");
  s->VerifierChangementConfig(false);
  EXPECT_EQ(s->ProxyHttpsKovalin(), "q:2");
  // One notification for p:1 and one for q:2, the second arriving only with the check made by s.
  EXPECT_EQ(second, 2);
  EXPECT_THROW(s->RenommerProxyConnu("p:1", "a/b"), Exception);
  s->Desabonner(a.get());
  s->Desabonner(b.get());
}
