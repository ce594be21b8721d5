/*
 * Checks how a proxy script's answer becomes a list of proxies, how a script is evaluated for an
 * address and a host, and how another thread cancels an evaluation. Evaluer reports failure by its
 * return value and an error text, not by an exception.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/http/EvaluateurPac.h"

TEST(EvaluateurPac, ListeDeProxiesDeLaReponse)
{
  const struct
  {
    const char* Reponse;
    const char* Proxies;
  } cas[] = {
      {"PROXY a:1; DIRECT", "a:1"},
      {"DIRECT", ""},
      {"", ""},
      {"PROXY a:1;PROXY   b:2 ", "a:1; b:2"},
      {"SOCKS s:1; proxy p:2; HTTPS t:3", "p:2; t:3"},
      {"PROXY", ""},
  };
  // DIRECT and SOCKS entries are dropped, keywords match in any case, and a keyword without an
  // address gives nothing: the SOCKS line leaves "p:2; t:3".
  for (const auto& c : cas) EXPECT_EQ(ProxiesDepuisReponsePac(c.Reponse), c.Proxies) << c.Reponse;
}

TEST(EvaluateurPac, ScriptEvalueApart)
{
  struct
  {
    const char* Nom;
    const char* Script;
    bool Succes;
    const char* Reponse;
  } cas[] = {
      {"answer from the host", "function FindProxyForURL(url, host) { return 'PROXY ' + host + ':1; DIRECT'; }", true,
       "PROXY serveur.exemple:1; DIRECT"},
      {"syntax error", "function FindProxyForURL(url, host) { return ", false, ""},
      {"no function", "var x = 1;", false, ""},
      {"exception", "function FindProxyForURL(url, host) { throw 'non'; }", false, ""},
  };
  for (const auto& c : cas)
  {
    TEvaluateurPac e;
    std::string reponse, erreur;
    EXPECT_EQ(e.Evaluer(c.Script, "http://serveur.exemple/page", "serveur.exemple", reponse, erreur), c.Succes)
        << c.Nom << " : " << erreur;
    // A failed evaluation must leave the answer empty.
    EXPECT_EQ(reponse, c.Reponse) << c.Nom;
  }
}

TEST(EvaluateurPac, AnnulationArreteLEvaluation)
{
  TEvaluateurPac e;
  std::string reponse, erreur;
  const auto debut = std::chrono::steady_clock::now();
  // The script never ends by itself, so Evaluer returns only if this thread's call interrupts it.
  std::thread annulation([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    e.Annuler();
  });
  EXPECT_FALSE(e.Evaluer("function FindProxyForURL(u, h) { while (true) {} }", "http://a/", "a", reponse, erreur));
  annulation.join();
  // Leaves a wide margin over the 300 ms delay for slow machines.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(3));
  EXPECT_EQ(erreur, "évaluation annulée");
  EXPECT_FALSE(e.Evaluer("function FindProxyForURL(u, h) { return 'DIRECT'; }", "http://a/", "a", reponse, erreur))
      << "a cancelled evaluator stays cancelled";
}
