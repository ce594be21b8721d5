#include "console/mail/FicheConfigurationSmtp.h"

#include "console/mail/FrameParametresMessagerie.h"

// Not built yet: the frame and the buttons come with the next commit.
TFicheConfigurationSmtp::TFicheConfigurationSmtp(QObject* AOwner, IInformationApplication* AInformationApplication,
                                                 ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                                 TypeSourceProfilsMessagerie ASource,
                                                 const TypeParametresSmtp& AParametres,
                                                 bool AAfficherAnciennesVersionsTLS)
    : TKVSkinForm(AOwner),
      FInformationApplication(AInformationApplication),
      FSessions(ASessions),
      FAttente(AAttente),
      FSource(std::move(ASource)),
      FParametres(AParametres.Dupliquer()),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
}

TFicheConfigurationSmtp::~TFicheConfigurationSmtp() = default;
TypeConfigSmtp TFicheConfigurationSmtp::GetConfigSmtp() { return FParametres.ConfigSmtp.Dupliquer(); }
void TFicheConfigurationSmtp::KVSkinFormCreate() {}
void TFicheConfigurationSmtp::btnValiderClick() {}
void TFicheConfigurationSmtp::btnRecuperationProfilsClick() {}
void TFicheConfigurationSmtp::ChoisirProfil(std::size_t) {}
