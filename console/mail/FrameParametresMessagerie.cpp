#include "console/mail/FrameParametresMessagerie.h"

#include "framework/core/CustomTraceur.h"

TCallBackClientSmtpInterrogateurServeur::TCallBackClientSmtpInterrogateurServeur(bool) : TObjetInterfacable(true) {}
TCallBackClientSmtpInterrogateurServeur::~TCallBackClientSmtpInterrogateurServeur() = default;
void TCallBackClientSmtpInterrogateurServeur::DemanderApprovisionement(TypeCourriersSmtp& ACourriers) { ACourriers.clear(); }
void TCallBackClientSmtpInterrogateurServeur::TraiterTrace(const std::string&) {}
void TCallBackClientSmtpInterrogateurServeur::TraiterErreur(const std::string& AErreur) { FErreurs.push_back(AErreur); }
void TCallBackClientSmtpInterrogateurServeur::TraiterEchecCourrierEnvoye(const std::string&, const TypeCourrierSmtp&) {}
void TCallBackClientSmtpInterrogateurServeur::TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp&) {}
void TCallBackClientSmtpInterrogateurServeur::AfficherBilan() {}

// Not built yet: the controls come with the next commit.
TFrameParametresMessagerie::TFrameParametresMessagerie(QWidget* AOwner, IInformationApplication* AInformationApplication,
                                                       ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                                       const TypeParametresSmtp& AParametres,
                                                       bool AAfficherAnciennesVersionsTLS)
    : TKVSkinFrame(AOwner),
      FInformationApplication(AInformationApplication),
      FSessions(ASessions),
      FAttente(AAttente),
      FParametres(AParametres.Dupliquer()),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
}

TFrameParametresMessagerie::~TFrameParametresMessagerie() = default;
void TFrameParametresMessagerie::AfficherConfig(const TypeConfigSmtp&) {}
void TFrameParametresMessagerie::LireConfig() {}
TypeConfigSmtp TFrameParametresMessagerie::GetConfigSmtp() { return FParametres.ConfigSmtp.Dupliquer(); }
void TFrameParametresMessagerie::SetConfigSmtp(const TypeConfigSmtp& AConfig) { FParametres.ConfigSmtp = AConfig.Dupliquer(); }
bool TFrameParametresMessagerie::ValiderSaisie() { return true; }
void TFrameParametresMessagerie::KVSkinFrameCreate() {}
void TFrameParametresMessagerie::MajVisibilite() {}
void TFrameParametresMessagerie::MettreAJourLabelValeurTimeout() {}
void TFrameParametresMessagerie::btnInterrogerClick() {}
void TFrameParametresMessagerie::btnOAuthClick() {}
void TFrameParametresMessagerie::CreerComposants() {}
void TFrameParametresMessagerie::MajLabelOAuth() {}
