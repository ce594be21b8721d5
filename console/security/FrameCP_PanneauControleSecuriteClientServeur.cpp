#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/security/GestionCacheParametresSecurite.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TFrameCP_PanneauControleSecuriteClientServeur)

TFrameCP_PanneauControleSecuriteClientServeur::TFrameCP_PanneauControleSecuriteClientServeur(QWidget* AOwner)
    : TKVSkinFrame(AOwner)
{
  SetName("FrameCP_PanneauControleSecuriteClientServeur");
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(8, 8, 8, 8);
  FPanelHaut = new TKVSkinPanel(this);
  auto* haut = new QHBoxLayout(FPanelHaut);
  haut->setContentsMargins(0, 0, 0, 0);
  FLabelNiveau = new TKVLabel(FPanelHaut);
  FLabelNiveau->SetName("LabelNiveau");
  FBtnActualiser = new TKVButton(FPanelHaut);
  FBtnActualiser->SetName("BtnActualiser");
  FBtnDebloquer = new TKVButton(FPanelHaut);
  FBtnDebloquer->SetName("BtnDebloquer");
  haut->addWidget(FLabelNiveau, 1);
  haut->addWidget(FBtnActualiser);
  haut->addWidget(FBtnDebloquer);
  principal->addWidget(FPanelHaut);
  FLabelPostes = new TKVLabel(this);
  FLabelPostes->SetName("LabelPostes");
  FLabelPostes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabelPostes->setWordWrap(true);
  principal->addWidget(FLabelPostes, 1);

  FBtnActualiser->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Actualiser));
  FBtnDebloquer->SetCaption(LoadResString(FrameCP_PanneauControleSecurite_RS_Debloquer));
  connect(FBtnActualiser, &QPushButton::clicked, this, [this] { BtnActualiserClick(); });
  connect(FBtnDebloquer, &QPushButton::clicked, this, [this] { BtnDebloquerClick(); });
  Redessiner();
}

void TFrameCP_PanneauControleSecuriteClientServeur::SetNiveauSecurite(std::int32_t ANiveau)
{
  FNiveauSecurite = ANiveau;
  Redessiner();
}

void TFrameCP_PanneauControleSecuriteClientServeur::Charger(TGestionCacheParametresSecurite* ACache)
{
  FPostes.clear();
  if (ACache)
  {
    std::int32_t niveau = 0;
    bool filtrage = false, parInterdiction = false;
    TypeParametreInterdictionApplication interdictions;
    std::vector<TypeIPBlackListage> regles;
    ACache->GetParametres(niveau, filtrage, parInterdiction, interdictions, regles);
    FPostes = ACache->GetListePostesConnectes();
  }
  Redessiner();
}

std::vector<std::string> TFrameCP_PanneauControleSecuriteClientServeur::Lignes() const
{
  std::vector<std::string> lignes;
  for (const TypeIPPosteConnecte& p : FPostes)
  {
    std::string ligne = p.IP.EnChaine();
    if (!p.IdentifiantMachine.empty()) ligne += " (" + p.IdentifiantMachine + ")";
    lignes.push_back(Format(LoadResString(FrameCP_PanneauControleSecurite_RS_Ligne_SSDD),
                            {ligne, p.EnBlackListe ? LoadResString(FrameCP_PanneauControleSecurite_RS_Suspendu) : "",
                             static_cast<std::int32_t>(p.PointBlackList), static_cast<std::int32_t>(p.NombreSuspension)}));
  }
  return lignes;
}

void TFrameCP_PanneauControleSecuriteClientServeur::Redessiner()
{
  FLabelNiveau->SetCaption(Format(LoadResString(FrameCP_PanneauControleSecurite_RS_Niveau_D), {FNiveauSecurite}));
  std::string texte;
  for (const std::string& l : Lignes()) texte += (texte.empty() ? "" : "\n") + l;
  FLabelPostes->SetCaption(texte.empty() ? LoadResString(FrameCP_PanneauControleSecurite_RS_AucunPoste) : texte);
}

void TFrameCP_PanneauControleSecuriteClientServeur::BtnActualiserClick()
{
  if (FOnActualiser) FOnActualiser();
}

void TFrameCP_PanneauControleSecuriteClientServeur::BtnDebloquerClick()
{
  if (FOnEffacerBlackList) FOnEffacerBlackList();
  if (FOnActualiser) FOnActualiser();
}
