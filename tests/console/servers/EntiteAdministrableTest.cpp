// The administrable entity and the administered server without a channel: labels, state
// texts, failure message, compatibility, lock, refreshes and entity-bound treatments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/servers/GestionServeurAdministre.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "tests/console/servers/ServeurAdministreEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

using namespace serveurs_essai;

namespace entite_administrable_test
{
// Shared ground for the cases below: one lock, one treatment queue, one console description and
// one clock. The queue runs only when a case calls Traiter and the clock moves only when a case
// adds to FMaintenant, so timed refreshes are tested without waiting.
class EntiteAdministrable : public ::testing::Test
{
protected:
  // Each call builds a new server on the fixture's lock and queue. A null AConsole falls back to
  // FConsole, so a case passes its own only when the console's identity matters.
  TRef<TServeurEtatEssai> Serveur(bool AEstLocal, IInformationApplication* AConsole = nullptr)
  {
    auto s = NouveauRef<TServeurEtatEssai>(FVerrou.get(), FTraitements.get(), AConsole ? AConsole : FConsole.get(), AEstLocal);
    // The lambda reads FMaintenant at each call, so moving the clock also affects servers already
    // built. It captures the fixture, which must therefore outlive the server.
    s->SetHorloge([this] { return FMaintenant; });
    return s;
  }
  // Runs the queued treatments that are ready, as the idle loop would.
  void Traiter()
  {
    // The number of passes is bounded because a repetition that is not yet due stays queued, and
    // looping until the queue is empty would never end. The clock does not move here.
    for (int i = 0; i < 10; ++i) FTraitements->Traiter(false);
  }

  TRef<TVerrouillageEssai> FVerrou = NouveauRef<TVerrouillageEssai>();
  TRef<TGestionTraitementDiffere> FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
  TRef<IInformationApplication> FConsole = InformationConsole();
  // The starting value is arbitrary, only differences count: the cases add 1000 for one second.
  std::int64_t FMaintenant = 1000000;
};
}  // namespace entite_administrable_test
using entite_administrable_test::EntiteAdministrable;

TEST_F(EntiteAdministrable, LibellesNotifiesSeulementQuandIlsChangent)
{
  auto serveur = Serveur(true);
  auto abonne = NouveauRef<TAbonneGestionEssai>();
  serveur->AbonnesGestion().Abonner(abonne.get());
  struct Cas
  {
    const char* Nom;
    const char* Descriptif;
    // Running total since the subscription, not the number added by this row, since all rows go to
    // the same server.
    int Notifications;
  };
  // The first row changes both labels but notifies once; its repetition leaves the total at 1; a
  // new description alone gives 2, and a new name alone gives 3.
  const Cas cas[] = {{"Relais", "Salle 4", 1}, {"Relais", "Salle 4", 1}, {"Relais", "Salle 5", 2}, {"Relais B", "Salle 5", 3}};
  for (const Cas& c : cas)
  {
    serveur->SetLibelles(c.Nom, c.Descriptif);
    EXPECT_EQ(abonne->Libelles, c.Notifications) << c.Nom << " / " << c.Descriptif;
    EXPECT_EQ(serveur->Nom(), c.Nom);
    EXPECT_EQ(serveur->Descriptif(), c.Descriptif);
  }
  EXPECT_EQ(serveur->GetInfoBulle(), "Relais B\r\nSalle 5");
  // With an empty description the line break goes too, so the tooltip does not end on a blank
  // line.
  serveur->SetLibelles("Relais B", "");
  EXPECT_EQ(serveur->GetInfoBulle(), "Relais B");
}

TEST_F(EntiteAdministrable, TexteEtDiodeDeChaqueEtat)
{
  struct Cas
  {
    bool Local;
    std::uint8_t Etat;
    const char* Diode;
    const char* Texte;
    bool Accessible;
  };
  // Only the first two states depend on Local, which picks "Éteint" or "Inaccessible". The value 7
  // stands for a state without a text: both strings come back empty, yet the server counts as
  // accessible.
  const Cas cas[] = {{true, ESA_Eteint, "", "Éteint", false},          {true, ESA_ServiceInstalle, "", "Éteint", false},
                     {false, ESA_Eteint, "", "Inaccessible", false},   {false, ESA_ServiceInstalle, "", "Inaccessible", false},
                     {false, ESA_Arrete, "DiodeRouge", "Arrêté", true}, {true, ESA_EnService, "DiodeVerte", "En service", true},
                     {true, 7, "", "", true}};
  for (const Cas& c : cas)
  {
    auto serveur = Serveur(c.Local);
    auto abonne = NouveauRef<TAbonneGestionEssai>();
    serveur->AbonnesGestion().Abonner(abonne.get());
    serveur->Etat = c.Etat;
    // Filled with "?" so that an expected empty string proves the call wrote it, rather than left
    // it untouched.
    std::string diode = "?", texte = "?";
    serveur->GetTexteEtat(diode, texte);
    EXPECT_EQ(diode, c.Diode) << int(c.Etat) << " local " << c.Local;
    EXPECT_EQ(texte, c.Texte) << int(c.Etat) << " local " << c.Local;
    EXPECT_EQ(serveur->EstAccessible(), c.Accessible) << int(c.Etat);
    // Only a change of the byte reaches the subscribers.
    EXPECT_EQ(abonne->Etats, c.Etat == ESA_Eteint ? 0 : 1) << int(c.Etat);
    // Reads the same byte once more: the total must not move, as an unchanged state is no news.
    serveur->GetEtat();
    EXPECT_EQ(abonne->Etats, c.Etat == ESA_Eteint ? 0 : 1) << int(c.Etat);
  }
}

TEST_F(EntiteAdministrable, MessageDInaccessibiliteEchappeEtLieAuxParametres)
{
  auto local = Serveur(true);
  EXPECT_EQ(local->GetMessageInaccessibilite(),
            "Le service système associé à ce serveur est arrêté, vous devez le redémarrer pour pouvoir piloter votre serveur");
  auto distant = Serveur(false);
  // The identifier holds the four characters that would break the markup or an attribute. It must
  // appear escaped in both the link's href and the error line's title.
  distant->SetIdentifiant("srv<1>&\"");
  const std::string html = distant->GetMessageInaccessibilite();
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(html.rfind("<div style=\"font-size: 12px;\"><p style=\"font-weight: bold;\">Le serveur est inaccessible.</p>"
                       "<div>Veuillez vérifier :</div><ul><li>que le serveur est démarré,</li>",
                       0),
            0u)
      << html;
  EXPECT_NE(html.find("<li><a href=\"srv&lt;1&gt;&amp;&quot;\">les paramètres de connexion</a></li></ul>"), std::string::npos) << html;
  EXPECT_NE(html.find("<div style=\"color: red;\" id=\"IDErreurConnexion\" title=\"srv&lt;1&gt;&amp;&quot;\">Voir la dernière erreur</div></div>"),
            std::string::npos)
      << html;
}

TEST_F(EntiteAdministrable, CompatibiliteSelonLesVersionsEtLePays)
{
  struct Cas
  {
    const char* Nom;
    TypeVersion Version;
    TypePaysDistribution Pays;
    TypeGenreApplicationKovalin Genre;
    bool Resultat;
    bool Erreur;
    bool ReconnexionArretee;
    bool MentionPays;
  };
  // The third number decides among the first three rows: 2 is accepted, 1 and 3 are refused, and
  // only the newer 3 also stops reconnection. A higher first number, 6, is refused but leaves
  // reconnection on.
  const Cas cas[] = {
      {"même version", {5, 1, 2, 7}, FRANCE, GAI_Zororo, true, false, false, false},
      {"serveur plus ancien", {5, 1, 1, 9}, FRANCE, GAI_Zororo, false, true, false, false},
      {"serveur plus récent", {5, 1, 3, 0}, FRANCE, GAI_Zororo, false, true, true, false},
      {"autre version majeure", {6, 1, 2, 0}, FRANCE, GAI_Zororo, false, true, false, false},
      {"autre pays", {5, 1, 2, 0}, BELGIQUE, GAI_Zororo, false, true, false, true},
      {"autre application", {5, 1, 2, 0}, FRANCE, GAI_ServeurHttp, false, true, false, false},
  };
  for (const Cas& c : cas)
  {
    // A new server for each row, so that the error and the reconnection flag read below cannot be
    // left over from the row before.
    auto serveur = Serveur(false);
    auto info = InformationServeur(c.Version, c.Pays, c.Genre);
    EXPECT_EQ(serveur->VerifierCompatibilite(info.get()), c.Resultat) << c.Nom;
    EXPECT_EQ(serveur->ReconnexionDesactivee, c.ReconnexionArretee) << c.Nom;
    const std::string& erreur = serveur->DerniereErreur();
    EXPECT_EQ(!erreur.empty(), c.Erreur) << c.Nom;
    if (c.Erreur)
    {
      EXPECT_NE(erreur.find(" ne peut pas administrer à distance "), std::string::npos) << erreur;
      EXPECT_NE(erreur.find(".\r\nLes deux applications sont incompatibles."), std::string::npos) << erreur;
    }
    // Compared as booleans, so the sentence about countries must also be absent from the other
    // refusals, and from the empty error of the accepted row.
    EXPECT_EQ(erreur.find("\r\nLes deux applications ne sont pas du même pays de distribution (France - Belgique).") !=
                  std::string::npos,
              c.MentionPays)
        << erreur;
  }
}

TEST_F(EntiteAdministrable, LeVerrouillageOublieLaSessionEtPrevientLesAbonnes)
{
  auto serveur = Serveur(false);
  EXPECT_TRUE(serveur->Verrouille()) << "an administered server starts locked";
  auto login = NouveauRef<TAbonneLoginEssai>();
  serveur->AbonnesLogin().Abonner(login.get());
  serveur->Verrouiller(false);
  EXPECT_FALSE(serveur->Verrouille());
  EXPECT_TRUE(login->DeLogins.empty()) << "unlocking tells nobody";
  serveur->MemorisationJeton()->AffecterJeton(TGUID::Parse("{11111111-2222-3333-4444-555555555555}"));
  TypeLoginChiffre l = TypeLoginChiffre::Create("admin");
  TypeMotDePasseChiffre m;
  ASSERT_TRUE(serveur->MemoriserIdentifiants(l, m));
  ASSERT_TRUE(serveur->ExtraireIdentifiants(l, m));
  EXPECT_EQ(l.Valeur(), "admin");
  serveur->Verrouiller(true);
  EXPECT_TRUE(serveur->Verrouille());
  // Comparing the whole list also proves that locking gave exactly one notice.
  EXPECT_EQ(login->DeLogins, std::vector<bool>{true});
  EXPECT_EQ(serveur->MemorisationJeton()->GetJeton(), TGUID{});
  EXPECT_FALSE(serveur->ExtraireIdentifiants(l, m)) << "the session's credentials are forgotten";
}

TEST_F(EntiteAdministrable, ActualiserUneFoisEtPendantUneDuree)
{
  auto serveur = Serveur(true);
  auto compteur = NouveauRef<TActualisableEssai>();
  serveur->AbonnerActualisable(compteur.get(), false);
  // Inactive service: a forced refresh is dropped.
  serveur->Actualiser();
  Traiter();
  EXPECT_EQ(compteur->Nombre, 0);
  // The refresh asked for while inactive is lost, not postponed: after activation the count
  // reaches 1, not 2.
  serveur->SetActualisationActive(true);
  serveur->Actualiser();
  Traiter();
  EXPECT_EQ(compteur->Nombre, 1);
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement());

  compteur->Nombre = 0;
  // Lasts 5000 with a period of 1000: starting from 1000000, the refreshes run at 1001000, 1002000
  // and so on up to 1005000, which makes 5. The loop goes on for three more seconds to show that
  // none follows.
  serveur->ActualiserPendant(5000, 1000);
  // Each second of the clock lets one refresh run; none runs before its second is up.
  for (int seconde = 0; seconde < 8; ++seconde)
  {
    const int avant = compteur->Nombre;
    FTraitements->Traiter(false);
    EXPECT_EQ(compteur->Nombre, avant) << "before its period, at second " << seconde;
    FMaintenant += 1000;
    FTraitements->Traiter(false);
  }
  EXPECT_EQ(compteur->Nombre, 5);
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement()) << "the repetition stops at its deadline";
}

TEST_F(EntiteAdministrable, TraitementEnAttenteAbandonneQuandLEntiteDisparait)
{
  // Declared outside the block so that it outlives the server and can still be read once the
  // treatments have been run.
  auto compteur = NouveauRef<TActualisableEssai>();
  {
    auto serveur = Serveur(true);
    serveur->AbonnerActualisable(compteur.get(), false);
    serveur->SetActualisationActive(true);
    serveur->Actualiser();
    serveur->ActualiserPendant(5000, 1000);
    // A third kind of treatment bound to the server, after the single refresh and the repetition.
    // All three are still queued when the block releases the server.
    FTraitements->AjouterTraitement(NouveauRef<TTraitementDiffereDeverrouillerGestionServeurAdministre>(serveur.get()).get(), false);
    EXPECT_TRUE(FTraitements->AuMoinsUnTraitement());
  }
  // Moves past the 5000 deadline, so the repetition is due and has no reason to stay queued: an
  // empty queue and a zero count show that it was dropped without refreshing.
  FMaintenant += 10000;
  for (int i = 0; i < 5; ++i) FTraitements->Traiter(false);
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement());
  EXPECT_EQ(compteur->Nombre, 0);
}

TEST_F(EntiteAdministrable, RegistreDesCompagnonsParClasse)
{
  auto serveur = Serveur(true);
  EXPECT_NE(serveur->GetObjet<TGestionActualisationMoteurAffichage>(), nullptr);
  auto compteur = NouveauRef<TActualisableEssai>();
  // The registry's key is the class handed in, here not the counter's own.
  serveur->EnregistrerObjet(TAbonneGestionEssai::ClasseStatique(), compteur.get(), true, true, false);
  serveur->SetActualisationActive(true);
  // Called directly on the service, so the count can be read at once, without running the queue.
  serveur->ServiceActualisation().Actualiser(false);
  EXPECT_EQ(compteur->Nombre, 0) << "a periodic companion is not in the constant list";
  serveur->ServiceActualisation().Actualiser(true);
  EXPECT_EQ(compteur->Nombre, 1);
  serveur->DesabonnerActualisable(compteur.get(), true);
}
