// End to end: the connections panel of the relay's security tab against `ponteral -svc`,
// linked to the simulated main server and in service. An address whose bare connections
// reach the blacklisting's limit shows suspended; "Débloquer les IP suspendues" frees it
// on the relay, which journals it, and the panel reads the list again.
#include <QTest>

#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/GestionASCacheParametresSecurite.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "tests/console/servers/ConsoleRelaisLienEssai.h"
#include "tools/LiaisonSimulee.h"

namespace panneau_connexions_relais_test
{
using namespace console_relais_lien_essai;

class PanneauConnexionsRelais : public ConsoleRelaisLien
{
protected:
  void SetUp() override
  {
    ConsoleRelaisLien::SetUp();
    if (HasFatalFailure()) return;
    // The companion the product's relay entity makes for its security tab.
    if (!Relais->GetObjet<TGestionCacheParametresSecurite>()) Nouveau<TGestionASCacheParametresSecurite>(Relais.get(), 256);

    Lien->SetAdresseIp("127.0.0.1");
    Lien->SetPortTcp(Simulateur.Port());
    Login = "relais.zororo";
    MotDePasse = "secret du relais";
    Lien->BasculerConnexion();
    ActualiserApresLien([](const TypeInfosEtatConnexionServeur& E) { return E.Connecte; });
    // Linked, the relay loads its base; once loaded it is put in service if it did not
    // put itself there.
    bool demande = false;
    const bool enService = Attendre([&] {
      try
      {
        Publication->Actualiser();
        const TypeInfosEtatServeur& e = Publication->EtatServeur();
        if (e.BaseChargee && !e.Actif && !demande)
        {
          demande = true;
          Publication->MettreEnService();
        }
        return Publication->EtatServeur().Actif && Ecoute(PortPublication);
      }
      catch (const std::exception&)
      {
        // The relay ended the console's session as its link or service changed: log in again.
        Decalage += 100;
        if (Relais->InterlocuteurServeur())
        {
          Verrou->SetVerrouille(true);
          Relais->Deverrouiller();
        }
        return false;
      }
    });
    ASSERT_TRUE(enService) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  }

  static bool Ecoute(std::uint16_t APort)
  {
    TLiaisonSimulee sonde;
    return sonde.Connecter("127.0.0.1", APort);
  }
  TRef<IServiceSecuriteServeurTCP> Securite() { return Relais->GetService<IServiceSecuriteServeurTCP>(); }
  bool Suspendue(const std::string& AAdresse)
  {
    for (const TypeIPPosteConnecte& p : Appel(Securite(), &IServiceSecuriteServeurTCP::GetListePostesConnectes))
      if (p.IP.EnChaine() == AAdresse && p.EnBlackListe) return true;
    return false;
  }
  // Bare connections from ASource, a hundred at a time, until the relay suspends it.
  bool SuspendreParSesConnexions(const std::string& ASource)
  {
    for (int lot = 0; lot < 20 && !Suspendue(ASource); ++lot)
    {
      std::vector<std::unique_ptr<TLiaisonSimulee>> liaisons;
      for (int i = 0; i < 100; ++i)
      {
        liaisons.push_back(std::make_unique<TLiaisonSimulee>());
        if (!liaisons.back()->Connecter("127.0.0.1", PortPublication, ASource)) return false;
      }
      // Each accepted connection is greeted; a refused one is closed at once.
      for (auto& l : liaisons)
      {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        bool recu = false;
        while (!recu && l->Ouverte() && std::chrono::steady_clock::now() < fin) recu = l->Lire(50).has_value();
      }
    }
    return Suspendue(ASource);
  }
  // The operations journal of the relay.
  std::string JournalOperations()
  {
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
      if (e.path().filename() == "JournalOperations.xml" && e.path().parent_path().filename() == "JournalOperations")
        return Lire(e.path());
    return {};
  }
  // The panel's lines that show AAdresse, with their state cell.
  static std::vector<std::string> Lignes(TFrameCP_PanneauControleSecuriteClientServeur& APanneau,
                                         const std::string& AAdresse)
  {
    std::vector<std::string> r;
    TypeCelluleIPPosteConnecte adresse, etat;
    for (std::int32_t n = 1; APanneau.Cellule(n, colPosteconnecteIP, adresse); ++n)
      if (adresse.Texte.rfind(AAdresse, 0) == 0 && APanneau.Cellule(n, colPosteconnecteEtat, etat))
        r.push_back(adresse.Texte + "|" + etat.Texte);
    return r;
  }
};

TEST_F(PanneauConnexionsRelais, AdresseSuspendueDebloquee)
{
  ASSERT_TRUE(SuspendreParSesConnexions("127.0.0.2"));

  auto ecran = std::make_unique<TFicheParametreSecuriteClientServeurAS>(nullptr, Relais.get(), nullptr, Attente.get(),
                                                                        TypeGenresApplicationKovalin{},
                                                                        "MFicheParametresSecurite");
  ecran->resize(900, 640);
  ecran->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ecran.get()));
  Repos();
  ecran->PageControl()->setCurrentIndex(1);
  TFrameCP_PanneauControleSecuriteClientServeur& panneau = *ecran->PanneauConnexions();
  QTest::mouseClick(panneau.BoutonRafraichir(), Qt::LeftButton);
  Repos();
  EXPECT_EQ(Lignes(panneau, "127.0.0.2"), std::vector<std::string>{"127.0.0.2|S"});
  EXPECT_EQ(panneau.LabelDerniereConnexion()->Caption(), "Dernières connexions TCP (30 dernières minutes)");

  Messages->Messages.clear();
  QTest::mouseClick(panneau.BoutonViderListeIPSuspendues(), Qt::LeftButton);
  Repos();
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  EXPECT_FALSE(Suspendue("127.0.0.2"));
  // The list read again: the address is no longer suspended there.
  for (const std::string& l : Lignes(panneau, "127.0.0.2")) EXPECT_EQ(l, "127.0.0.2|");
  EXPECT_TRUE(Attendre([&] { return JournalOperations().find("Déblocage des IP suspendues") != std::string::npos; }))
      << JournalOperations();
}
}  // namespace panneau_connexions_relais_test
