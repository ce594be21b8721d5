// The connections panel of the security screen: the workstations the server has seen,
// with their blacklisting points and suspensions, under the current security level; a
// button reads them again and another frees the suspended ones. Its owner does the
// reading and the freeing through two handlers. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/ui/panels/KVFrame.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/core/ResourceStrings.h"

class TGestionCacheParametresSecurite;
class TKVButton;
class TKVCustomSkinPanel;
class TKVLabel;

KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Actualiser, "Actualiser")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Debloquer, "Débloquer les adresses suspendues")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Niveau_D, "Niveau de sécurité : %d")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_AucunPoste, "Aucun poste connu")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Suspendu, " suspendu")
KV_RESOURCESTRING(FrameCP_PanneauControleSecurite_RS_Ligne_SSDD, "%s%s : %d point(s), %d suspension(s)")

class TFrameCP_PanneauControleSecuriteClientServeur : public TKVSkinFrame
{
  KV_CLASSE(TFrameCP_PanneauControleSecuriteClientServeur, TKVSkinFrame)
  explicit TFrameCP_PanneauControleSecuriteClientServeur(QWidget* AOwner);

  std::int32_t NiveauSecurite() const { return FNiveauSecurite; }
  void SetNiveauSecurite(std::int32_t ANiveau);
  // Takes the cache's parameters and workstations, then redraws.
  void Charger(TGestionCacheParametresSecurite* ACache);
  // Run before the panel's own refresh, and to free the suspended addresses.
  void SetOnActualiser(std::function<void()> AGestionnaire) { FOnActualiser = std::move(AGestionnaire); }
  void SetOnEffacerBlackList(std::function<void()> AGestionnaire) { FOnEffacerBlackList = std::move(AGestionnaire); }

  // The lines shown, one per workstation.
  std::vector<std::string> Lignes() const;
  TKVButton* BtnActualiser() const { return FBtnActualiser; }
  TKVButton* BtnDebloquer() const { return FBtnDebloquer; }
  TKVLabel* LabelNiveau() const { return FLabelNiveau; }

  void BtnActualiserClick();
  void BtnDebloquerClick();

private:
  void Redessiner();

  TKVCustomSkinPanel* FPanelHaut = nullptr;
  TKVLabel* FLabelNiveau = nullptr;
  TKVButton* FBtnActualiser = nullptr;
  TKVButton* FBtnDebloquer = nullptr;
  TKVLabel* FLabelPostes = nullptr;
  std::int32_t FNiveauSecurite = 0;
  std::vector<TypeIPPosteConnecte> FPostes;
  std::function<void()> FOnActualiser;
  std::function<void()> FOnEffacerBlackList;
};
