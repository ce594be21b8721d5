#include "framework/database/net/GestionChiffrementAsymClient.h"

#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TGestionChiffrementAsymSecretChiffrementSymetriqueClient)
KV_CLASSE_IMPL_CREABLE(EExceptionBaseSAVPerimee, &KvCreerException<EExceptionBaseSAVPerimee>)
KV_DECLARER_META_INFO(EExceptionBaseSAVPerimee)

TGestionChiffrementAsymSecretChiffrementSymetriqueClient::TGestionChiffrementAsymSecretChiffrementSymetriqueClient(
    TRef<IFournisseurInterlocuteur> AFournisseur, std::int32_t ATypeDeClient)
    : FFournisseur(std::move(AFournisseur)), FTypeDeClient(ATypeDeClient)
{
}

TRef<IServiceChiffrementAsymSecretChiffrementSymetrique> TGestionChiffrementAsymSecretChiffrementSymetriqueClient::Service()
{
  TRef<IInterlocuteur> interlocuteur = FFournisseur->GetInterlocuteurAccessible(FTypeDeClient);
  // Raises when the peer does not list the service.
  return interlocuteur->GetListeProxies().Service<IServiceChiffrementAsymSecretChiffrementSymetrique>();
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAgeMaxSecondes)
{
  AAutorisee = false;
  AAgeMaxSecondes = 0;
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::GenererSecretChiffrementSymetrique(
    const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV, TypeStrategieCertificatChiffrement AStrategie,
    TypeEmpreinteSha1& AEmpreinteCertificat, TypeTableauChiffreurs& AChiffreurs, TBytes& ABlocClient, TBytes& ABlocSAV)
{
  Service()->GenererSecretChiffrementSymetrique(ATaillesCles, ATailleIV, AStrategie, AEmpreinteCertificat, AChiffreurs, ABlocClient,
                                                ABlocSAV);
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::DechiffrerBlocClient(
    std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret, const TBytes& AContenuChiffre,
    const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteCertificatLu,
    TDateTime& ADateGeneration, TypeTableauChiffreurs& AChiffreurs)
{
  Service()->DechiffrerBlocClient(AVersion, AEmpreinteSecret, AContenuChiffre, ATaillesCles, ATailleIV, AEmpreinteCertificatLu,
                                  ADateGeneration, AChiffreurs);
}

void TGestionChiffrementAsymSecretChiffrementSymetriqueClient::DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre,
                                                                                const TypeTableauTailleCles& ATaillesCles,
                                                                                std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreurs)
{
  Service()->DechiffrerBlocSAV(AVersion, AContenuChiffre, ATaillesCles, ATailleIV, AChiffreurs);
}

TBytes TGestionChiffrementAsymSecretChiffrementSymetriqueClient::ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient,
                                                                                            const TypeTableauTailleCles& ATaillesCles,
                                                                                            std::int32_t ATailleIV,
                                                                                            TDateTime ADateFinValidite)
{
  return Service()->ChiffrerBlocSAVDureeLimitee(AContenuChiffreClient, ATaillesCles, ATailleIV, ADateFinValidite);
}

TBytes TGestionChiffrementAsymSecretChiffrementSymetriqueClient::ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie,
                                                                                   const TBytes& AContenuChiffreClient, const TBytes&,
                                                                                   const TypeTableauTailleCles& ATaillesCles,
                                                                                   std::int32_t ATailleIV,
                                                                                   TypeEmpreinteSha1& AEmpreinteCertificat)
{
  return Service()->ChiffrerBlocClient(AStrategie, AContenuChiffreClient, ATaillesCles, ATailleIV, AEmpreinteCertificat);
}

bool TGestionChiffrementAsymSecretChiffrementSymetriqueClient::StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle,
                                                                                               TypeStrategieCertificatChiffrement AStrategie)
{
  return Service()->StrategieNecessiteRechiffrement(AEmpreinteActuelle, AStrategie);
}

bool TGestionChiffrementAsymSecretChiffrementSymetriqueClient::EstDansUnContexteEmploye() { return Service()->EstDansUnContexteEmploye(); }
