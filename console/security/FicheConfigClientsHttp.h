// The HTTP client configuration form in its least form: the way the console reaches the
// internet as it stands (refreshed on each change of the configuration), the search of
// better configurations when asked on showing, and "Fermer". The choice of mode, the
// lists, the credentials and the tests come with the full form.
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "framework/http/I_SessionsClientsHttp.h"

class IAttente;
class TKVButton;
class TKVLabel;

KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Titre, "Configuration HTTP")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ConfigSysteme, "Utiliser les paramètres de proxy par défaut du système")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_ConfigKovalin, "Utiliser des paramètres personnalisés")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_UrlConfig,
                  "Utiliser une adresse de configuration automatique (peut être lent)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_Wpad,
                  "Détecter automatiquement les paramètres (Protocole WPAD, peut être très lent)")
KV_RESOURCESTRING(FicheConfigClientsHttp_RS_AucuneMeilleureConfig, "Aucune meilleure configuration n'a été trouvée.")

class TFicheConfigClientsHttp : public TKVSkinForm
{
  KV_CLASSE(TFicheConfigClientsHttp, TKVSkinForm)
  // AConfig and AAttente outlive the form. ARechercherALAffichage: the search of better
  // configurations starts as soon as the form shows.
  TFicheConfigClientsHttp(QObject* AOwner, IConfigClientsHttp* AConfig, IAttente* AAttente, bool ARechercherALAffichage);
  ~TFicheConfigClientsHttp() override;

  bool RechercherALAffichage() const { return FRechercherALAffichage; }
  // The search's outcome: whether it ran to its end, and what it proposed.
  bool RechercheTerminee() const { return FRechercheTerminee; }
  const TypeTabPropositionsModifConfigClientsHttp& Propositions() const { return FPropositions; }

  TKVLabel* LabelMode() const { return FLabelMode; }
  TKVLabel* LabelRecherche() const { return FLabelRecherche; }
  TKVButton* BtnFermer() const { return FBtnFermer; }

  // Shows what the configuration holds now.
  void Actualiser();
  // Creates the form, shows it modally and frees it.
  static void Ouvrir(QWidget* AProprietaire, IConfigClientsHttp* AConfig, IAttente* AAttente,
                     bool ARechercherALAffichage);
  // Called when a form opens (before it shows), so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheConfigClientsHttp*)> AObservateur);
  static void NotifierOuverture(TFicheConfigClientsHttp* AFiche);

protected:
  void showEvent(QShowEvent* AEvenement) override;

private:
  class TAbonne;
  void Rechercher();

  TRef<IConfigClientsHttp> FConfig;
  IAttente* FAttente;
  bool FRechercherALAffichage;
  bool FRechercheLancee = false;
  bool FRechercheTerminee = false;
  TypeTabPropositionsModifConfigClientsHttp FPropositions;
  TRef<IAbonneChangementConfigClientsHttp> FAbonne;
  TKVLabel* FLabelMode = nullptr;
  TKVLabel* FLabelRecherche = nullptr;
  TKVButton* FBtnFermer = nullptr;
};
