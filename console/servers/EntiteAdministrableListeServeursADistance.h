// The list of remote servers as an entity of the server bar (remote-administration mode):
// no peer, always connected and accessible, opened without a login; its single tab is the
// list screen. Also its banner and the banner's instanciator. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/servers/EntiteAdministrable.h"
#include "console/servers/UtilitairesAffichageAdminServeur.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/ResourceStrings.h"

class IDossierSpecial;
// Only declared here, which is enough for pointers; code that calls or destroys a TAction has to
// include its full definition.
class TAction;
class TKVLabel;
#include "console/ui/panels/KVSkinPanel.h"

KV_RESOURCESTRING(EntiteListeServeursADistance_RS_AdministrationADistance, "Administration à distance")
KV_RESOURCESTRING(EntiteListeServeursADistance_RS_ListeDesServeurs, "Liste des serveurs")
KV_RESOURCESTRING(EntiteListeServeursADistance_RS_NomEntite, "Gestion des serveurs distants")
KV_RESOURCESTRING(FrameBandeauListeServeursADistance_RS_Titre, "Gestion des serveurs administrés à distance")

inline constexpr const char* ONGLET_LISTE_SERVEURS_A_DISTANCE = "LISTESERVEURSADISTANCE";
// A value for callers to pass explicitly: the constructor stores the port it is given and does not
// replace a zero by this one.
inline constexpr std::uint16_t PORT_SERVEUR_A_DISTANCE_PAR_DEFAUT = 8093;

// Carries what the list screen needs: the server list, the port and the texts. The port and texts
// are set at construction, have no setter, and reach the screen through the instanciator made in
// CreerCollectionAffichage.
class TEntiteAdministrableListeServeursADistance : public TEntiteAdministrable
{
  KV_CLASSE(TEntiteAdministrableListeServeursADistance, TEntiteAdministrable)
  TEntiteAdministrableListeServeursADistance(IVerrouillageAdministrationAuthentification* AVerrouillage,
                                             IGestionTraitementDiffere* ATraitementsDifferes, std::string ANom,
                                             std::string ALibelleOnglet, std::string ANomIcone, std::string ANomIcone64,
                                             IListeServeursAdministresADistance* AListeServeurs,
                                             std::uint16_t APortParDefaut, std::string ATitreListe,
                                             std::string ALibelleCreation);
  ~TEntiteAdministrableListeServeursADistance() override;

  // A borrowed pointer, kept alive by the entity's own reference; a caller that needs it for
  // longer than the entity lives should hold a TRef.
  IListeServeursAdministresADistance* ListeServeurs() const { return FListeServeurs.get(); }
  std::uint16_t PortParDefaut() const { return FPortParDefaut; }
  // Null when the constructor's extension lookup found nothing.
  IDossierSpecial* DossierSpecial() const { return FDossierSpecial.get(); }

  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override;
  void Verrouiller(bool AVerrouiller) override;
  // Fixed at true, like EstAccessible, because there is no connection whose loss could change the
  // answer; the inaccessibility message is therefore empty.
  bool EstConnecte() override { return true; }
  std::uint8_t GenreEntite() override { return GEA_ListeServeursDistants; }
  std::string GetTitre() override;
  bool EstAccessible() override { return true; }
  std::string GetMessageInaccessibilite() override { return {}; }
  // Unlocks the console without asking for a login.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override;
  // Only answers the question: Verrouiller does not test it and still changes the internal state
  // when called.
  bool EstVerrouillable() override { return false; }

private:
  TRef<IListeServeursAdministresADistance> FListeServeurs;
  // Empty stands for the default caption, resolved when the tab is created.
  std::string FLibelleOnglet;
  std::uint16_t FPortParDefaut;
  // Passed on as it is, even when empty, and so is FLibelleCreation.
  std::string FTitreListe;
  std::string FLibelleCreation;
  TRef<IDossierSpecial> FDossierSpecial;
};

// A strip of fixed height holding one panel filled by one bold label. It borrows its entity and
// owns its update action.
class TFrameBandeauListeServeursADistance : public TKVSkinFrame
{
  KV_CLASSE(TFrameBandeauListeServeursADistance, TKVSkinFrame)
  // ALibelle empty: the default caption.
  TFrameBandeauListeServeursADistance(QWidget* AOwner, std::int32_t ASkinData, TColor ACouleur,
                                      const std::string& ALibelle);
  // Defined out of line because FActionMiseAJour is a unique_ptr to a type only declared here, and
  // deleting it needs the complete type.
  ~TFrameBandeauListeServeursADistance() override;

  // The banner adds no menu.
  virtual std::vector<TypeInfosMenus> GetMenus() { return {}; }
  // Called after construction; until then Entite() returns null. The entity must outlive the
  // banner's use of this pointer.
  void Lier(TEntiteAdministrableListeServeursADistance* AEntite) { FEntite = AEntite; }
  TEntiteAdministrableListeServeursADistance* Entite() const { return FEntite; }
  TKVLabel* LabelGestionDesPlannings() const { return FLabel; }
  // Owned by the banner; joins the configuration menu.
  TAction* ActionMiseAJour() const { return FActionMiseAJour.get(); }
  void SetActionMiseAJour(std::unique_ptr<TAction> AAction);

protected:
  void changeEvent(QEvent* AEvenement) override;

private:
  // Needs FLabel, so the constructor calls it only once the label exists.
  void AppliquerPolice();
  TEntiteAdministrableListeServeursADistance* FEntite = nullptr;  // not owned
  TKVSkinPanel* FPanelEtat = nullptr;
  TKVLabel* FLabel = nullptr;
  // Null until SetActionMiseAJour is called, which InstancierBandeau does only when it has a
  // configuration menu.
  std::unique_ptr<TAction> FActionMiseAJour;
};

// Holds what its banners share, a callback and a caption. InstancierBandeau changes neither, so
// one instance can build several banners.
class TInstanciateurFrameBandeauListeServeursADistance : public TObjetInterfacable,
                                                          public virtual IInstanciateurFrameAdminServeur
{
  KV_CLASSE(TInstanciateurFrameBandeauListeServeursADistance, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFrameAdminServeur)
  TInstanciateurFrameBandeauListeServeursADistance(std::function<void()> AAPropos, std::string ALibelle);

  // Returns a raw pointer to a widget whose parent is AOwner, so a caller does not delete it as
  // well.
  TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem* AMenuPrincipal, TEntiteAdministrable* AEntite,
                                  std::int32_t ASkinData, TColor ACouleur, const std::string& ATexte,
                                  TGestionMenuConfiguration* AMenuConfiguration, std::vector<TypeInfosMenus>& AMenus,
                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance) override;

private:
  // May be empty; it is copied at each InstancierBandeau call that finds an about action.
  std::function<void()> FAPropos;
  std::string FLibelle;
};
