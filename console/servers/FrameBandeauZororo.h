// The relay's banner above its tabs: its condition in large letters, the base it opened on
// the main server, a turning gauge while it connects and one button carrying the action that
// fits (start its system service, connect it, put it in service or stop it). It gives the
// main window the relay's menu and moves the tab strip to the tab of a new condition.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/UtilitairesAffichageAdminServeur.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"

class TAction;
class TGestionServeurAdministreZororo;
class TKVButton;
class TKVGaugeInfinie;
class TKVLabel;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(FrameBandeauZororo_RS_CnxEnCours, "Connexion en cours ...")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ServeurInaccessible, "Serveur inaccessible")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ZororoEteint, "Zororo éteint")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ZororoInjoignable, "Zororo injoignable")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ZororoDeconnecte, "Zororo déconnecté")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ZororoArrete, "Zororo arrêté")
KV_RESOURCESTRING(FrameBandeauZororo_RS_ZororoEnService, "Zororo en service")
KV_RESOURCESTRING(FrameBandeauZororo_RS_MenuFichier, "Fichier")

inline constexpr std::int32_t HAUTEUR_BANDEAU_ZORORO = 100;

class TFrameBandeauZororo : public TKVSkinFrame,
                            public virtual IActualisable,
                            public virtual IAbonneGestionServeurAdministre
{
  KV_CLASSE(TFrameBandeauZororo, TKVSkinFrame)
  KV_INTERFACES(ISkinnable, IActualisable, IAbonneGestionServeurAdministre)
  // ASkinData: the skin's number, whose colour set gives the state's dark colour.
  TFrameBandeauZororo(QWidget* AOwner, std::int32_t ASkinData, TColor ACouleur);
  ~TFrameBandeauZororo() override;

  // Follows the relay from now on (notifications, refresh service) and binds the button.
  void Lier(TGestionServeurAdministreZororo* AZororo);

  // The relay's "Fichier" menu: stop, system service (needs elevation), connection, service mode.
  virtual std::vector<TypeInfosMenus> GetMenus();
  // Binds the configuration menu's About command; nothing here.
  virtual void LierAPropos(TGestionMenuConfiguration* AMenuConfiguration);

  // IActualisable: the texts and the gauge from the relay's state; nothing changes while
  // the relay's link or publication manager is missing.
  void Actualiser() override;

  // IAbonneGestionServeurAdministre
  void SurSignalement(TGestionServeurAdministre* AGestion) override;
  void SurChangementEtat(TGestionServeurAdministre* AGestion) override;
  void SurModificationLibelles(TGestionServeurAdministre*) override {}

  TGestionServeurAdministreZororo* Zororo() const { return FZororo; }
  TKVCustomSkinPanel* PanelEtat() const { return FPanelEtat; }
  TKVCustomSkinPanel* PanelBase() const { return FPanelBase; }
  TKVLabel* LabelEtat() const { return FLabelEtat; }
  TKVLabel* LabelCnxEnCours() const { return FLabelCnxEnCours; }
  TKVButton* BtnAction() const { return FBtnAction; }
  TKVGaugeInfinie* Gauge() const { return FGauge; }
  TKVLabel* LabelNomBase() const { return FLabelNomBase; }
  // The action the button carries now (nil before the binding).
  TAction* ActionBouton() const { return FActionBouton; }
  // The button shows the shield of commands needing the administrator's rights.
  bool BoutonEleve() const { return FBoutonEleve; }

  // The console runs with the administrator's rights (tests give theirs).
  static void DefinirConsoleElevee(std::function<bool()> AElevee);

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

private:
  void LierBouton();
  void AfficherBouton();
  void AllerALOnglet(std::uint8_t AEtat);
  void Disposer();
  void AppliquerPolices();

  TGestionServeurAdministreZororo* FZororo = nullptr;  // not owned
  bool FAbonne = false;
  TKVCustomSkinPanel* FPanelEtat;
  TKVLabel* FLabelEtat;
  TKVLabel* FLabelCnxEnCours;
  TKVButton* FBtnAction;
  TKVGaugeInfinie* FGauge;
  TKVCustomSkinPanel* FPanelBase;
  TKVLabel* FLabelNomBase;
  TKVCustomSkinPanel* FPanelBouton;
  TAction* FActionBouton = nullptr;  // the entity's
  bool FBoutonEleve = false;
  // The tab shown when the relay's state began to be read: read, the state moves the strip
  // only if the user has not chosen another tab meanwhile.
  std::uint8_t FEtatPrecedent = 0;
  std::string FOngletALaLecture;
  std::string FNomBase;
};

// The relay of this product: its About command shows the about box for the relay.
class TFrameBandeauPonteral : public TFrameBandeauZororo
{
  KV_CLASSE(TFrameBandeauPonteral, TFrameBandeauZororo)
  using TFrameBandeauZororo::TFrameBandeauZororo;
  void LierAPropos(TGestionMenuConfiguration* AMenuConfiguration) override;
};

class TInstanciateurFrameBandeauPonteral : public TObjetInterfacable, public virtual IInstanciateurFrameAdminServeur
{
  KV_CLASSE(TInstanciateurFrameBandeauPonteral, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFrameAdminServeur)
  TInstanciateurFrameBandeauPonteral() : TObjetInterfacable(true) {}
  // An entity that is not a relay gets the least banner; a relay's banner comes with its
  // support actions.
  TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem* AMenuPrincipal, TEntiteAdministrable* AEntite,
                                  std::int32_t ASkinData, TColor ACouleur, const std::string& ATexte,
                                  TGestionMenuConfiguration* AMenuConfiguration, std::vector<TypeInfosMenus>& AMenus,
                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance) override;
};
