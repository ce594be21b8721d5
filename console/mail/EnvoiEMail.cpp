#include "console/mail/EnvoiEMail.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TProtectionEnvoi)
KV_CLASSE_IMPL(TInstanciateurProtectionEnvoi)
KV_CLASSE_IMPL(TInstanciateurConvertisseurStandard)
KV_CLASSE_IMPL(TConstructeurMethodeEnvoi)
KV_CLASSE_IMPL(TGestionnaireMethodeEnvoiEMail)
KV_CLASSE_IMPL(TAncienEditeurParametresEmails)
KV_CLASSE_IMPL(TStockageParametresInternet)
KV_CLASSE_IMPL(TCalculateurStrategieApplicativeMethodeEnvoiCAStatique)
KV_CLASSE_IMPL(TResultatEnvoiMailServeur)
KV_CLASSE_IMPL(TResultatEnvoiCourrier)

bool TProtectionEnvoi::ConfirmerAdresses(const std::vector<std::string>&) { return true; }

TProtectionEnvoi* TInstanciateurProtectionEnvoi::Creer() { return new TProtectionEnvoi(); }

TGestionnaireMethodeEnvoiEMail::TGestionnaireMethodeEnvoiEMail(TInstanciateurConvertisseurStandard* AConvertisseur,
                                                               TInstanciateurProtectionEnvoi* AProtection)
    : TObjetInterfacable(true), FConvertisseur(AConvertisseur), FProtection(AProtection)
{
}

TAncienEditeurParametresEmails::TAncienEditeurParametresEmails(IExecuteurRequetesHttp* ASessions,
                                                               IInformationApplication* AInformation, IAttente* AAttente)
    : TObjetInterfacable(true), FSessions(ASessions), FInformation(AInformation), FAttente(AAttente)
{
}

TStockageParametresInternet::TStockageParametresInternet(std::int32_t AGenre, IDossierSpecial*,
                                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                         IListePersistanceParametresApplicatif*,
                                                         TAncienEditeurParametresEmails* AEditeur,
                                                         std::vector<std::int32_t> AOptions)
    : TObjetInterfacable(true),
      FGenre(AGenre),
      FSessions(ASessions),
      FAttente(AAttente),
      FOptions(std::move(AOptions)),
      FEditeur(AEditeur)
{
}

bool TStockageParametresInternet::EditerParametresSmtp(TypeParametresSmtp& AParametres, IExecuteurRequetesHttp* ASessions,
                                                       IAttente* AAttente, IInterface* ATraceur, std::int32_t AOptions)
{
  if (!FEditeurSmtp) return false;
  // The editor may end the dialog by clearing itself: it runs from a copy.
  TypeEditeurSmtp editeur = FEditeurSmtp;
  return editeur(AParametres, ASessions, AAttente, ATraceur, AOptions);
}

void TStockageParametresInternet::ActualiserJetonsOAuth()
{
  if (FActualisation) FEchecActualisation = !FActualisation();
}

void TStockageParametresInternet::RemplirParametresEMail(TypeParametresEMail& AParametres)
{
  AParametres = TypeParametresEMail{};
  const TypeInfoExpediteurSmtp expediteur = FParametres.GetInfoExpediteur();
  AParametres.AdresseExpediteur = expediteur.NomEtAdresse.Adresse;
  AParametres.NomExpediteur = expediteur.NomEtAdresse.Nom;
  AParametres.EnvoyerSurLeServeur = FParametres.ComptesExpediteur.EnvoyerSurLeServeur;
  AParametres.ConfigSmtp = FParametres.ConfigSmtp.Dupliquer();
}

TStockageParametresInternet::~TStockageParametresInternet() = default;

void TStockageParametresInternet::SetGestionnaireMethodeEnvoi(TGestionnaireMethodeEnvoiEMail* AGestionnaire)
{
  FGestionnaire = TRef<TGestionnaireMethodeEnvoiEMail>(AGestionnaire);
}

TRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>& CalculateurStrategieMethodeEnvoiCA()
{
  static TRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique> calculateur;
  return calculateur;
}
