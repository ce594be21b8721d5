// The update configuration screen, over any update client: whether the program reaches
// the update service, a better version when one is known, the automatic-update options
// and hour, a search now and the service's journal. Ordinary mode shows the one option
// the product uses; holding exactly Shift and Ctrl at creation shows every option. Each
// change is written to the client at once. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/core/ResourceStrings.h"

class QWidget;
class TKVButton;
class TKVCheckBox;
class TKVCheckBoxGroupBox;
class TKVCustomSkinPanel;
class TKVLabel;
class TKVPanelEdit;
class TKVRadioButton;

KV_RESOURCESTRING(FrameConfigMaj_RS_ActiverMajAutomatique, "Activer la mise à jour automatique")
KV_RESOURCESTRING(FrameConfigMaj_RS_MajHeureFixe, "Mettre à jour silencieusement à heure fixe")
KV_RESOURCESTRING(FrameConfigMaj_RS_MajDesQuePossible, "Mettre à jour silencieusement dès que possible")
KV_RESOURCESTRING(FrameConfigMaj_RS_RechercherMaj, "Rechercher les mises à jour maintenant")
KV_RESOURCESTRING(FrameConfigMaj_RS_VoirJournal, "Voir le journal du service de mise à jour")
KV_RESOURCESTRING(FrameConfigMaj_RS_ServiceArrete, "Le service de mise à jour est arrêté.")
KV_RESOURCESTRING(FrameConfigMaj_RS_DemarrerService, "Démarrer le service de mise à jour")
KV_RESOURCESTRING(FrameConfigMaj_RS_ConnecteSansInternet_S,
                  "%s est connecté au service de mise à jour, mais ce dernier ne parvient pas à accéder à internet.")
KV_RESOURCESTRING(FrameConfigMaj_RS_Connecte_S, "%s est connecté au service de mise à jour.")
KV_RESOURCESTRING(FrameConfigMaj_RS_NonConnecte_S, "%s ne parvient pas à accéder au service de mise à jour.")
KV_RESOURCESTRING(FrameConfigMaj_RS_MajChaqueDemarrage_S, "Mettre à jour à chaque démarrage de %s")
KV_RESOURCESTRING(FrameConfigMaj_RS_MajChaqueConnexion, "Mettre à jour à chaque connexion")
KV_RESOURCESTRING(FrameConfigMaj_RS_MajPlusRecente_S,
                  "Il existe une mise à jour plus récente : %s, nous vous recommandons de l'installer.")
KV_RESOURCESTRING(Action_MiseAJour_RS_Caption, "Mise à jour ...")
KV_RESOURCESTRING(Action_MiseAJour_RS_Titre, "Mise à jour")

// The Windows service of the maker's update service.
inline constexpr const char* NOM_SERVICE_MAJ_KOVALIN = "MajKovalinService";

class TFrameConfigMaj : public TKVSkinFrame
{
  KV_CLASSE(TFrameConfigMaj, TKVSkinFrame)
  explicit TFrameConfigMaj(QWidget* AOwner = nullptr);
  ~TFrameConfigMaj() override;

  // Shows the client's parameters at once, and the service's state once the client heard
  // from the service (without waiting for it); called once by the host, and again by the
  // start link once the service runs.
  void Initialiser(IClientSvcMaj* AClient);

  // Platform seams: the update service's state (true when it exists and is stopped) and
  // its start through the elevated Windows configuration. Tests replace them.
  struct TypeServiceMaj
  {
    std::function<bool()> EstArrete;
    // Asks the service to start; AApres runs once that request has ended (not before).
    std::function<void(std::function<void()> AApres)> Demarrer;
  };
  void DefinirServiceMaj(TypeServiceMaj AService) { FServiceMaj = std::move(AService); }
  // What every frame created from now on starts with; empty: the service control manager.
  static void DefinirServiceMajParDefaut(TypeServiceMaj AService);

  bool ModeComplet() const { return FModeComplet; }
  std::int32_t Heure() const { return FHeure; }
  IClientSvcMaj* Client() const { return FClient.get(); }
  // The screen read back as parameters.
  TypeParamClientSvcMaj LireParametres() const;
  // The in-place time input validated with AValeur (a fraction of a day).
  void ValiderHeure(double AValeur);

  TKVLabel* LabelConnecte() const { return FLabelConnecte; }
  TKVLabel* LabelMeilleureVersion() const { return FLabelMeilleureVersion; }
  TKVLabel* HlAction() const { return FHlAction; }
  TKVCheckBoxGroupBox* GbMajAutomatique() const { return FGbMajAutomatique; }
  TKVRadioButton* RbMajHeureFixe() const { return FRbMajHeureFixe; }
  TKVRadioButton* RbMajDesQuePossible() const { return FRbMajDesQuePossible; }
  TKVCheckBox* CbMajDemarrage() const { return FCbMajDemarrage; }
  TKVCustomSkinPanel* PanelMajHeureFixe() const { return FPanelMajHeureFixe; }
  TKVCheckBox* CbMajHeureFixe() const { return FCbMajHeureFixe; }
  TKVCheckBox* CbMajDesQuePossible() const { return FCbMajDesQuePossible; }
  TKVPanelEdit* EdHeureMaj() const { return FEdHeureMaj; }
  TKVButton* BtnRechercherMaj() const { return FBtnRechercherMaj; }
  TKVButton* BtnJournal() const { return FBtnJournal; }

protected:
  // Drops the client (a host that is the client's own low-level client, before it goes).
  void LibererClient() { FClient = nullptr; }
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void SurModifMajAutomatique();
  void EdHeureMajClick();
  void BtnRechercherMajClick();
  void BtnJournalClick();
  void HlActionClick();
  // What the buttons and the link do: the client's search for updates, the journal read
  // through the client, the screen shown again once the service started. A host whose
  // client answers later gives its own.
  virtual void RechercherMiseAJour();
  virtual ISourceJournalEvenements* SourceJournal();
  virtual void ApresDemarrageService();
  void AfficherMeilleureVersion();

private:
  void KVSkinFrameCreate();
  void KVSkinFramePostInitSkinData();
  void AfficherParametres(const TypeParamClientSvcMaj& AParam);
  // The state line and the buttons it allows.
  void AfficherEtat(bool AConnecte, bool AInternet);
  void AjusterTaille();
  void ActualiserEtats();
  void Disposer();
  std::int32_t LargeurNaturelle() const;
  void Colorer();

  TRef<IClientSvcMaj> FClient;
  std::string FNomApplication;
  bool FModeHeureFixe = false;
  bool FModeDerniereVersion = false;
  std::int32_t FHeure = 0;
  bool FModeComplet = false;
  bool FAffichageEnCours = false;
  std::uint64_t FTourEtat = 0;
  TypeServiceMaj FServiceMaj;

  // The state line's shade, kept to colour it again.
  enum class TNuanceEtat
  {
    Erreur,
    Reserve,
    Bon
  } FNuanceEtat = TNuanceEtat::Erreur;
  TKVLabel* FLabelConnecte = nullptr;
  TKVLabel* FLabelMeilleureVersion = nullptr;
  TKVLabel* FHlAction = nullptr;
  TKVCheckBoxGroupBox* FGbMajAutomatique = nullptr;
  TKVRadioButton* FRbMajHeureFixe = nullptr;
  TKVRadioButton* FRbMajDesQuePossible = nullptr;
  TKVCheckBox* FCbMajDemarrage = nullptr;
  TKVCustomSkinPanel* FPanelMajHeureFixe = nullptr;
  TKVCheckBox* FCbMajHeureFixe = nullptr;
  TKVCheckBox* FCbMajDesQuePossible = nullptr;
  TKVPanelEdit* FEdHeureMaj = nullptr;
  TKVCustomSkinPanel* FPanelBoutons = nullptr;
  TKVButton* FBtnRechercherMaj = nullptr;
  TKVButton* FBtnJournal = nullptr;
};

// "Mise à jour ...": the screen in a dialog box for the console's own update client.
class TAction_MiseAJour : public TAction
{
public:
  TAction_MiseAJour();

  void Executer();
};
