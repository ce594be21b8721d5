// The dialog of a server's address: host, TCP port and designation, typed or, when the
// search is offered, filled by the search for servers on the local network. The main
// window uses it without the search to correct a server of the remote-server list.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/servers/RechercheServeurParUDP.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ResourceStrings.h"

class IInformationApplication;
class TKVButton;
class TKVCustomSkinPanel;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVLabel;

KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Explications, "Saisissez les paramètres de connexion directe au serveur :")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_NomDomaine, "Adresse de la machine (Nom ou IP) :")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Port, "Port TCP :")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Description, "Désignation du serveur :")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Valider, "&Valider")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Annuler, "&Annuler")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Rechercher,
                  "Recherchez un serveur si vous êtes sur le réseau d'un établissement")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Caption, "Modifier le serveur")
KV_RESOURCESTRING(FicheSaisieConnexionClient_RS_Selectionner, "Sélectionner")

class TFicheSaisieConnexionClient : public TKVSkinForm
{
  KV_CLASSE(TFicheSaisieConnexionClient, TKVSkinForm)
  explicit TFicheSaisieConnexionClient(QObject* AOwner = nullptr);

  // True on OK, the results written back. AParametres receives the dialog's search
  // parameters in every case.
  static bool Modifier(IInformationApplication* AInformationApplication,
                       const TypeParametresRechercheUDP& AParametresParDefaut, TypeParametresRechercheUDP& AParametres,
                       bool AAvecRecherche, std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                       std::int32_t AApplications, const std::vector<std::uint16_t>& APortsInterdits, std::string& AHote,
                       std::uint16_t& APort, std::string& ADescription, TypeProduitKovalin& AGenreProduit);
  // A test drives the dialogs that Modifier opens.
  static void SetObservateurOuverture(std::function<void(TFicheSaisieConnexionClient*)> AObservateur);

  void Initialiser(IInformationApplication* AInformationApplication,
                   const TypeParametresRechercheUDP& AParametresParDefaut, const TypeParametresRechercheUDP& AParametres,
                   bool AAvecRecherche, std::int32_t ANombreNumerosVersion, std::int32_t AProduits,
                   std::int32_t AApplications, const std::vector<std::uint16_t>& APortsInterdits,
                   const std::string& AHote, std::uint16_t APort, const std::string& ADescription);
  // What OK gives back from the values given on entry.
  void Resultats(std::string& AHote, std::uint16_t& APort, std::string& ADescription,
                 TypeProduitKovalin& AGenreProduit) const;
  const TypeParametresRechercheUDP& Parametres() const { return FParametres; }

  TKVEdit* EditNomDHote() const { return FEditNomDHote; }
  TKVEdit* EditPort() const { return FEditPort; }
  TKVEdit* EditDescription() const { return FEditDescription; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }
  TKVFlatBoutonImage* BtnRechercherServeurUDP() const { return FBtnRechercherServeurUDP; }
  TKVCustomSkinPanel* PanelRechercheUDP() const { return FPanelRechercheUDP; }

  void MettreAJourBtnValider();
  // Leaving a field, AVers the control that takes the focus.
  void EditPortExit(QWidget* AVers);
  void EditNomDHoteExit();
  void RechercherServeurUDP();

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
  // The port text's check; AMessage explains a refusal or warns of a reserved port.
  bool VerifierPort(const std::string& ATexte, std::uint16_t& APort, std::string& AMessage) const;

  TKVCustomSkinPanel* FPanelSaisieManuelle = nullptr;
  TKVLabel* FLabelExplications = nullptr;
  TKVLabel* FLabelNomDomaine = nullptr;
  TKVEdit* FEditNomDHote = nullptr;
  TKVLabel* FLabelPort = nullptr;
  TKVEdit* FEditPort = nullptr;
  TKVLabel* FLabelDescription = nullptr;
  TKVEdit* FEditDescription = nullptr;
  TKVCustomSkinPanel* FPanelRechercheUDP = nullptr;
  TKVLabel* FLabelRechercherServeurUDP = nullptr;
  TKVFlatBoutonImage* FBtnRechercherServeurUDP = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;

  IInformationApplication* FInformationApplication = nullptr;
  TypeParametresRechercheUDP FParametresParDefaut;
  TypeParametresRechercheUDP FParametres;
  bool FAvecRecherche = false;
  std::int32_t FNombreNumerosVersion = 0;
  std::int32_t FProduits = 0;
  std::int32_t FApplications = 0;
  std::vector<std::uint16_t> FPortsInterdits;
  TypeAffichageServeurUDP FServeurTrouve;
  bool FDepuisRecherche = false;
  // The values given on entry.
  std::string FHoteInitial;
  std::string FPortInitial;
  std::string FDescriptionInitiale;
};
