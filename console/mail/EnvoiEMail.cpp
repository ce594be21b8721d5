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

bool TAncienEditeurParametresEmails::Editer(TypeParametresSmtp& AParametres, IGestionnaireMethodeEnvoiEMail* AGestionnaire,
                                            std::uint8_t AOptions, TCustomTraceur* ATraceur, IInterface*)
{
  if (!FDialogue) return false;
  // The dialog may be replaced while it runs: it runs from a copy.
  TypeDialogue dialogue = FDialogue;
  return dialogue(AParametres, AGestionnaire, AOptions, ATraceur);
}

TRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique>& CalculateurStrategieMethodeEnvoiCA()
{
  static TRef<TCalculateurStrategieApplicativeMethodeEnvoiCAStatique> calculateur;
  return calculateur;
}
