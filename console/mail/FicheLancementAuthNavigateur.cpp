#include "console/mail/FicheLancementAuthNavigateur.h"

#include <QImage>

#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TFicheLancementAuthNavigateur)

struct TFicheLancementAuthNavigateur::TQR
{
  QImage Image;
};

QImage CreerQRCode(const std::string&) { throw Exception("not built yet"); }

TFicheLancementAuthNavigateur::TFicheLancementAuthNavigateur(QObject* AOwnerForm, std::string ACode,
                                                             std::string AAdresse, TClientHttp* AClient,
                                                             IAttente* AAttente, std::string ACheminInterrogation,
                                                             bool AHttps, std::string AEnteteSupplementaire,
                                                             TBytes ACorpsInterrogation, std::int32_t AIntervalle,
                                                             TCustomTraceur* ATraceur, std::string AExplications)
    : TKVSkinForm(AOwnerForm, LoadResString(FicheLancementAuthNavigateur_RS_Titre), 1),
      FCode(std::move(ACode)),
      FAdresse(std::move(AAdresse)),
      FClient(AClient),
      FAttente(AAttente),
      FCheminInterrogation(std::move(ACheminInterrogation)),
      FHttps(AHttps),
      FEnteteSupplementaire(std::move(AEnteteSupplementaire)),
      FCorpsInterrogation(std::move(ACorpsInterrogation)),
      FIntervalle(AIntervalle),
      FTraceur(ATraceur),
      FExplications(std::move(AExplications)),
      FQR(std::make_unique<TQR>())
{
}

TFicheLancementAuthNavigateur::~TFicheLancementAuthNavigateur() = default;

void TFicheLancementAuthNavigateur::DefinirHorloge(IHorlogeInterrogation* AHorloge)
{
  FHorloge = TRef<IHorlogeInterrogation>(AHorloge);
}

const QImage& TFicheLancementAuthNavigateur::QRCode() const { return FQR->Image; }

void TFicheLancementAuthNavigateur::btnNavigateurClick() {}
void TFicheLancementAuthNavigateur::btnCopierUrlClick() {}
void TFicheLancementAuthNavigateur::btnCopierCodeClick() {}
void TFicheLancementAuthNavigateur::tmPullTimer() {}
void TFicheLancementAuthNavigateur::AvantAffichage() { TKVSkinForm::AvantAffichage(); }
void TFicheLancementAuthNavigateur::KVSkinFormCreate() {}
void TFicheLancementAuthNavigateur::KVSkinFormShow() {}
void TFicheLancementAuthNavigateur::KVSkinFormClose() {}
void TFicheLancementAuthNavigateur::AjusterHauteur() {}
void TFicheLancementAuthNavigateur::Interroger() {}
