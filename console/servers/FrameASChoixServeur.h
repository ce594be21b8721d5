// The relay's tab "CHOIXSERVEUR": the main server's address and TCP port, typed or found by
// the UDP search, editable only while the relay's link is down, and the button that
// connects the relay to its main server or disconnects it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "console/servers/AffichageAS.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"

class IGestionConnexionServeur;
class TFrame_ConnexionServeurAvecDecouverte;
class TGestionServeurAdministre;
class TKVButton;
class TKVLabel;
class TKVCustomPanelTitre;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(FrameASChoixServeur_RS_AdresseIP, "Adresse IP ou nom de domaine")
KV_RESOURCESTRING(FrameASChoixServeur_RS_PortTCP, "Port TCP")
KV_RESOURCESTRING(FrameASChoixServeur_RS_RechercheUDP, "Recherche du serveur sur le réseau de l'établissement")
KV_RESOURCESTRING(FrameASChoixServeur_RS_ChoixServeur, "Choix du serveur")
KV_RESOURCESTRING(FrameASChoixServeur_RS_AccesDirect, "Connexion directe au serveur")

class TFrameASChoixServeur : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameASChoixServeur, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  // A display refreshable of AEntite from here to the destructor. The search's
  // parameters go to the address-entry frame unchanged.
  TFrameASChoixServeur(QWidget* AOwner, TGestionServeurAdministre* AEntite, std::int32_t ANombreNumerosVersion,
                       std::int32_t AProduits, std::int32_t AApplications, bool AAvecNomBase,
                       const std::string& ATitreRecherche, const std::string& AConsigneRecherche);
  ~TFrameASChoixServeur() override;

  virtual void InitialiserTextes() = 0;
  virtual void SurAdresseSaisie(const std::string& AAdresse) = 0;
  virtual void SurPortSaisi(std::uint16_t APort) = 0;
  void Actualiser() override = 0;

  TGestionServeurAdministre* Entite() const { return FEntite; }
  TKVCustomPanelTitre* PanelTitreChoixServeur() const { return FPanelTitreChoixServeur; }
  TKVButton* BtnDeconnecter() const { return FBtnDeconnecter; }
  TKVLabel* LabelAccesDirect() const { return FLabelAccesDirect; }
  TFrame_ConnexionServeurAvecDecouverte* FrameConnexion() const { return FFrameConnexion; }

protected:
  // The texts, the search button's place, then the values: once the derived frame exists.
  void ApresInitialisationSkin();

private:
  void DemanderActualisation();
  void SurApresSaisiePort();

  TGestionServeurAdministre* FEntite;  // not owned
  TKVCustomPanelTitre* FPanelTitreChoixServeur = nullptr;
  TKVButton* FBtnDeconnecter = nullptr;
  TKVCustomSkinPanel* FPanelParametreConnexionServeur = nullptr;
  TKVLabel* FLabelAccesDirect = nullptr;
  TKVCustomSkinPanel* FPnlConfigurationControleur = nullptr;
  TFrame_ConnexionServeurAvecDecouverte* FFrameConnexion = nullptr;
  bool FAbonne = false;
};

class TFrameASChoixServeurDonnees : public TFrameASChoixServeur
{
  KV_CLASSE(TFrameASChoixServeurDonnees, TFrameASChoixServeur)
  // Without the entity's link companion the fields stay empty and closed.
  TFrameASChoixServeurDonnees(QWidget* AOwner, TGestionServeurAdministre* AEntite, std::int32_t AParam1,
                              std::int32_t AParam2, std::int32_t AParam3);
  ~TFrameASChoixServeurDonnees() override;

  void InitialiserTextes() override;
  void SurAdresseSaisie(const std::string& AAdresse) override;
  void SurPortSaisi(std::uint16_t APort) override;
  // The address and port read last; editable only while the link is down.
  void Actualiser() override;

private:
  TRef<IGestionConnexionServeur> FGestion;
};

class TInstanciateurChoixServeurAS : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurChoixServeurAS, TInstanciateurFrameAS)
  TInstanciateurChoixServeurAS(TEntiteAdministrable* AEntite, std::int32_t AParam1, std::int32_t AParam2,
                               std::int32_t AParam3);

  TKVSkinFrame* Instancier(QWidget* AOwner) override;

private:
  std::int32_t FParam1, FParam2, FParam3;
};
