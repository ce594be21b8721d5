#include "console/security/FicheConfigClientsHttp.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"

KV_CLASSE_IMPL(TFicheConfigClientsHttp)

namespace
{
std::function<void(TFicheConfigClientsHttp*)>& Observateur()
{
  static std::function<void(TFicheConfigClientsHttp*)> observateur;
  return observateur;
}

std::string TexteMode(TypeGenreConfigProxyClientsHttp AGenre)
{
  switch (AGenre)
  {
    case gcpConfigKovalin: return LoadResString(FicheConfigClientsHttp_RS_ConfigKovalin);
    case gcpUrlConfig: return LoadResString(FicheConfigClientsHttp_RS_UrlConfig);
    case gcpWpad: return LoadResString(FicheConfigClientsHttp_RS_Wpad);
    default: return LoadResString(FicheConfigClientsHttp_RS_ConfigSysteme);
  }
}
}  // namespace

// The configuration's changes reach the form through its subscription.
class TFicheConfigClientsHttp::TAbonne : public TInterfacedObject, public virtual IAbonneChangementConfigClientsHttp
{
  KV_CLASSE(TAbonne, TInterfacedObject)
  KV_INTERFACES(IAbonneChangementConfigClientsHttp)
  explicit TAbonne(TFicheConfigClientsHttp* AFiche) : FFiche(AFiche) {}
  void SurChangementConfig() override { FFiche->Actualiser(); }

private:
  TFicheConfigClientsHttp* FFiche;  // unsubscribes before it goes
};
KV_CLASSE_IMPL(TFicheConfigClientsHttp::TAbonne)

TFicheConfigClientsHttp::TFicheConfigClientsHttp(QObject* AOwner, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                                 bool ARechercherALAffichage)
    : TKVSkinForm(AOwner, LoadResString(FicheConfigClientsHttp_RS_Titre), 1),
      FConfig(AConfig),
      FAttente(AAttente),
      FRechercherALAffichage(ARechercherALAffichage)
{
  SetMaximiser(false);
  resize(480, 160);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  FLabelMode = new TKVLabel(this);
  FLabelMode->setObjectName("LabelMode");
  principal->addWidget(FLabelMode);
  FLabelRecherche = new TKVLabel(this);
  FLabelRecherche->setObjectName("LabelRecherche");
  principal->addWidget(FLabelRecherche);
  principal->addStretch(1);
  auto* boutons = new QHBoxLayout();
  boutons->addStretch(1);
  FBtnFermer = new TKVButton(this);
  FBtnFermer->setObjectName("btnFermer");
  FBtnFermer->SetCaption(LoadResString(FicheConfigClientsHttp_RS_Fermer));
  boutons->addWidget(FBtnFermer);
  principal->addLayout(boutons);
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  FAbonne = TRef<IAbonneChangementConfigClientsHttp>(NouveauRef<TAbonne>(this).get());
  FConfig->Abonner(FAbonne.get());
  Actualiser();
}

TFicheConfigClientsHttp::~TFicheConfigClientsHttp() { FConfig->Desabonner(FAbonne.get()); }

void TFicheConfigClientsHttp::Actualiser()
{
  std::string mode = TexteMode(FConfig->GenreConfigProxy());
  if (const std::string url = FConfig->UrlConfigProxies(); !url.empty()) mode += "\n" + url;
  FLabelMode->SetCaption(mode);
}

void TFicheConfigClientsHttp::Ouvrir(QWidget* AProprietaire, IConfigClientsHttp* AConfig, IAttente* AAttente,
                                     bool ARechercherALAffichage)
{
  std::unique_ptr<TFicheConfigClientsHttp> fiche(
      TKVCustomForm::Creer<TFicheConfigClientsHttp>(AProprietaire, AConfig, AAttente, ARechercherALAffichage));
  NotifierOuverture(fiche.get());
  fiche->ShowModal();
}

void TFicheConfigClientsHttp::SetObservateurOuverture(std::function<void(TFicheConfigClientsHttp*)> AObservateur)
{
  Observateur() = std::move(AObservateur);
}

void TFicheConfigClientsHttp::NotifierOuverture(TFicheConfigClientsHttp* AFiche)
{
  if (Observateur()) Observateur()(AFiche);
}

void TFicheConfigClientsHttp::showEvent(QShowEvent* AEvenement)
{
  TKVSkinForm::showEvent(AEvenement);
  if (!FRechercherALAffichage || FRechercheLancee) return;
  FRechercheLancee = true;
  // Once the form is on the screen: the search waits with the loop running.
  QTimer::singleShot(0, this, [this] { Rechercher(); });
}

void TFicheConfigClientsHttp::Rechercher()
{
  try
  {
    FConfig->RechercherAutresConfigs(FPropositions, FAttente);
    FRechercheTerminee = true;
    if (FPropositions.empty()) FLabelRecherche->SetCaption(LoadResString(FicheConfigClientsHttp_RS_AucuneMeilleureConfig));
  }
  catch (const std::exception& e)
  {
    SignalerMessageSimple(e.what(), "");
  }
}
