#include "console/servers/GestionMenuConfigurationAdminServeur.h"

#include "console/mail/DemandeParametresInternet.h"
#include "console/mail/StockageParametresInternet.h"
#include "console/servers/EntiteAdministrable.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/core/DictionnaireExtensions.h"

namespace
{
TypeParamGestionMenuConfiguration ParametresConsole(QWidget* AFenetre, TEntiteAdministrable* AEntite,
                                             IExecuteurRequetesHttp* ASessionsHttp, IAttente* AAttente,
                                             bool AConsoleEleve)
{
  TypeParamGestionMenuConfiguration p;
  p.Fenetre = AFenetre;
  if (AEntite) p.InformationApplication = AEntite->InformationApplicationServeur();
  if (auto* signale = dynamic_cast<TGestionServeurAdministreSignale*>(AEntite)) p.DossierSpecial = signale->DossierSpecial();
  p.SessionsHttp = ASessionsHttp;
  p.Attente = AAttente;
  p.AfficherAProposDeLaBase = false;
  p.ConsoleEleve = AConsoleEleve;
  // The storage's editor; validated settings are stored.
  p.ParametresEnvoiEmails = [] {
    TRef<IStockageParametresInternet> stockage;
    if (TSingletonDictionnaireExtensions::TryGetExtension(stockage))
      TDemandeParametresInternet::EditerParametres(stockage.get(), false, nullptr);
  };
  return p;
}
}  // namespace

TGestionMenuConfigurationAdminServeur::TGestionMenuConfigurationAdminServeur(QWidget* AFenetre,
                                                                             TEntiteAdministrable* AEntite,
                                                                             IExecuteurRequetesHttp* ASessionsHttp,
                                                                             IAttente* AAttente, bool AConsoleEleve)
  : TGestionMenuConfiguration(ParametresConsole(AFenetre, AEntite, ASessionsHttp, AAttente, AConsoleEleve)),
    FEntite(AEntite),
    FServeur(dynamic_cast<TGestionServeurAdministre*>(AEntite))
{
  Structure().AjouterSecteurs(SecteurConfigurationKovalin1, {SecteurConfigurationComplement});
  Structure().SetSeparateur(SecteurConfigurationComplement, false);

  Action_GestionProfilMessagerie()->SetVisible(true);
  Action_AdministrerParametresWindows()->SetVisible(true);
  Action_AccederFichiersConfiguration()->SetVisible(true);
  Action_APropos()->SetVisible(true);
  Action_ConfigClientsHttp()->SetVisible(EstServeurLocal());
  Action_TesterPerformancesConnexion()->SetVisible(false);
  Action_MettreAJourFichierVacances()->SetVisible(false);
  Action_AProposDeLaBase()->SetVisible(false);
  Structure().ViderContenu(SecteurConfigurationComplement);
}

bool TGestionMenuConfigurationAdminServeur::EstServeurLocal() const
{
  return FEntite && FEntite->GenreEntite() == GEA_ServeurLocal;
}

void TGestionMenuConfigurationAdminServeur::GestionProfilMessagerieUpdate(TAction* AAction)
{
  AAction->SetVisible(false);
}

void TGestionMenuConfigurationAdminServeur::AdministrerParametresWindowsUpdate(TAction* AAction)
{
  const std::uint8_t genre = FEntite ? FEntite->GenreEntite() : 0;
  AAction->SetVisible(genre == GEA_ListeServeursDistants || genre == GEA_ServeurLocal);
}

void TGestionMenuConfigurationAdminServeur::AccederFichiersConfigurationUpdate(TAction* AAction)
{
  AAction->SetVisible(EstServeurLocal());
}
