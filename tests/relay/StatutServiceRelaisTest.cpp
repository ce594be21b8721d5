// What systemd's status says of the relay, and how often: the texts of each state, the count of
// programs while it listens, and the changes told at most once a second (on a test clock).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/StatutServiceRelais.h"

namespace statut_service_relais_test
{
namespace
{
TypeEtatRelais EnService(std::int32_t AProgrammes)
{
  TypeEtatRelais e;
  e.Adresse = "serveur.exemple.fr";
  e.Port = 49300;
  e.Fichier = "/etc/config.xcfg";
  e.LiaisonVoulue = e.Lie = true;
  e.PortEcoute = 49400;
  e.ProgrammesConnectes = AProgrammes;
  return e;
}
}  // namespace

TEST(StatutServiceRelais, TexteDeChaqueEtat)
{
  TypeEtatRelais sansAdresse;
  sansAdresse.Fichier = "/etc/config.xcfg";
  TypeEtatRelais attente = EnService(0);
  attente.Lie = attente.LiaisonVoulue = false;
  TypeEtatRelais injoignable = attente;
  injoignable.LiaisonVoulue = true;
  injoignable.ErreurLien = "Connexion refusée";
  TypeEtatRelais pasALEcoute = EnService(0);
  pasALEcoute.PortEcoute = 0;
  pasALEcoute.ErreurMiseEnService = "port pris";
  const std::string lie = "Lié au serveur principal serveur.exemple.fr:49300";
  const struct
  {
    const char* nom;
    TypeEtatRelais etat;
    std::string texte;
  } cas[] = {
      {"sans adresse", sansAdresse, "Adresse du serveur principal non renseignée (PARAMETRESSERVICENT/ADRESSEIPSERVEUR dans /etc/config.xcfg)"},
      {"attente d'une console", attente, "En attente de la liaison demandée par une console (serveur principal serveur.exemple.fr:49300)"},
      {"injoignable", injoignable, "En attente du serveur principal serveur.exemple.fr:49300 (Connexion refusée)"},
      {"pas à l'écoute", pasALEcoute, lie + " ; pas à l'écoute : port pris (nouvel essai toutes les 15 s)"},
      {"aucun programme", EnService(0), lie + " ; à l'écoute sur le port 49400 ; aucun programme connecté"},
      {"un programme", EnService(1), lie + " ; à l'écoute sur le port 49400 ; 1 programme connecté"},
      {"trois programmes", EnService(3), lie + " ; à l'écoute sur le port 49400 ; 3 programmes connectés"},
  };
  for (const auto& c : cas) EXPECT_EQ(TexteStatutRelais(c.etat), c.texte) << c.nom;
}

// Programs arrive every tenth of a second for three seconds: the status is told once a second,
// and the last count reaches systemd once the second has passed.
TEST(StatutServiceRelais, UnChangementParSecondeAuPlus)
{
  std::int64_t maintenant = 0;
  std::int32_t programmes = 0;
  std::vector<std::pair<std::int64_t, std::string>> envoyes;
  TRef<TServiceStatutRelais> statut = NouveauRef<TServiceStatutRelais>(
      [&] { return EnService(programmes); }, [&](const std::string& T) { envoyes.emplace_back(maintenant, T); },
      [&] { return maintenant; });
  for (; maintenant <= 3000; maintenant += 100)
  {
    statut->Executer();
    ++programmes;
  }
  ASSERT_FALSE(envoyes.empty());
  for (std::size_t i = 1; i < envoyes.size(); ++i)
    EXPECT_GE(envoyes[i].first - envoyes[i - 1].first, INTERVALLE_STATUT_MS) << envoyes[i].second;
  EXPECT_EQ(envoyes.size(), 4u) << "at 0, 1, 2 and 3 s";
  // One change long after the last: told at once, and only once.
  const std::size_t avant = envoyes.size();
  programmes = 0;
  for (maintenant = 5000; maintenant <= 8000; maintenant += 100) statut->Executer();
  ASSERT_EQ(envoyes.size(), avant + 1);
  EXPECT_EQ(envoyes.back().second, TexteStatutRelais(EnService(programmes)));
}
}  // namespace statut_service_relais_test
