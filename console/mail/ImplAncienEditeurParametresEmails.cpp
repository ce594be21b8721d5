#include "console/mail/ImplAncienEditeurParametresEmails.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TAncienEditeurParametresEmails)

TAncienEditeurParametresEmails::TAncienEditeurParametresEmails(IExecuteurRequetesHttp* ASessions,
                                                               IInformationApplication* AInformationApplication,
                                                               IInterface* ASourceIdentite, IAttente* AAttente,
                                                               bool AAfficherAnciennesVersionsTLS,
                                                               IFournisseurSourcesServeurEmails* AFournisseur)
    : TObjetInterfacable(true), FSessions(ASessions), FInformationApplication(AInformationApplication),
      FSourceIdentite(ASourceIdentite), FAttente(AAttente), FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS),
      FFournisseur(AFournisseur)
{
}

TAncienEditeurParametresEmails::~TAncienEditeurParametresEmails() = default;

bool TAncienEditeurParametresEmails::Editer(TypeParametresSmtp&, IGestionnaireMethodeEnvoiEMail*, std::uint8_t,
                                            TCustomTraceur*, IInterface*)
{
  throw Exception("not built yet");
}
