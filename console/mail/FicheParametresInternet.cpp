#include "console/mail/FicheParametresInternet.h"

#include "console/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TFicheParametresInternet)

TFicheParametresInternet::TFicheParametresInternet(QObject* AOwner, IExecuteurRequetesHttp* ASessions,
                                                   IInterface* ASourceEnvoiServeur, IInterface* ASourceProfils,
                                                   IInformationApplication* AInformationApplication,
                                                   IInterface* ASourceIdentite, IAttente* AAttente,
                                                   bool AMasquerIdentite, TCustomTraceur* ATraceur, bool AMasquerCopie,
                                                   bool AAfficherAnciennesVersionsTLS)
    : TKVSkinForm(AOwner, std::string(), 1), FSessions(ASessions), FSourceEnvoiServeur(ASourceEnvoiServeur),
      FSourceProfils(ASourceProfils), FInformationApplication(AInformationApplication), FSourceIdentite(ASourceIdentite),
      FAttente(AAttente), FTraceur(ATraceur), FMasquerIdentite(AMasquerIdentite), FMasquerCopie(AMasquerCopie),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
}

TFicheParametresInternet::~TFicheParametresInternet() = default;

void TFicheParametresInternet::SetParametresSmtp(const TypeParametresSmtp&) { throw Exception("not built yet"); }
TypeParametresSmtp TFicheParametresInternet::GetParametresSmtp() { throw Exception("not built yet"); }
void TFicheParametresInternet::SetGestionnaireMethodeEnvoi(IGestionnaireMethodeEnvoiEMail* AGestionnaire)
{
  FGestionnaireMethodeEnvoi = AGestionnaire;
}
void TFicheParametresInternet::MajApercuServeur() {}
void TFicheParametresInternet::AjusterHauteur() {}
bool TFicheParametresInternet::ValiderSaisie() { return false; }
void TFicheParametresInternet::FormCreate() {}
void TFicheParametresInternet::FormShow() {}
void TFicheParametresInternet::BtnValiderClick() {}
void TFicheParametresInternet::BtnParamSMTPServeurClick() {}
void TFicheParametresInternet::BtnTesterSmtpClick() {}
void TFicheParametresInternet::btnJournalEvtClick() {}
void TFicheParametresInternet::CBConserverUneCopieClick() {}
void TFicheParametresInternet::chkCustomReplyClick() {}
void TFicheParametresInternet::chkIgnorerServeurClick() {}
void TFicheParametresInternet::EditEmailExit(TKVEdit*) {}
void TFicheParametresInternet::OnChoixIdentite() {}
void TFicheParametresInternet::Construire() {}
void TFicheParametresInternet::showEvent(QShowEvent* AEvenement) { TKVSkinForm::showEvent(AEvenement); }
bool TFicheParametresInternet::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}
