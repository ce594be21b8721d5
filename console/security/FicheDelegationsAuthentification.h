// The delegated-authentication settings that the console holds: the list of delegations
// (name, kind), SAML and WS-Federation ones added or removed, and for the one selected its
// name, whether it is active, the address of its provider's metadata with the state of its
// last reading and what the metadata taught (the provider's login address, the attributes
// it offers, its signing certificates). "Actualiser" fetches the metadata now through the
// program's file-update manager; a failed fetch is told under the state. "Valider" stores
// the list (TStockageDelegationsAuthentification) and applies the removals. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "console/security/StockageDelegationsAuthentification.h"
#include "console/ui/forms/KVSkinForm.h"

class QListWidget;
class QTreeWidget;
class TKVButton;
class TKVCheckBox;
class TKVEdit;
class TKVLabel;
class IGestionnaireMiseAjourFichiers;
class TAbonneNotificationsFiche;

KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Titre, "Délégation d'authentification")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_AjouterSaml, "Ajouter SAML")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_AjouterWsFed, "Ajouter WS-Fédération")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Supprimer, "Supprimer")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Nom, "Nom")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Active, "Active")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_AdresseMetadata, "Adresse des métadonnées")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Actualiser, "Actualiser")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_AdresseConnexion, "Adresse de connexion du fournisseur :")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Attributs, "Attributs proposés")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Certificats, "Certificats de signature")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Description, "Description")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Uri, "Type")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Sujet, "Délivré à")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Expiration, "Expiration")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_StatutInconnu, "Métadonnées non lues")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_StatutEnCours, "Téléchargement des métadonnées en cours...")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_StatutContacte, "Métadonnées lues")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_StatutErreur, "Métadonnées illisibles")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Echec_S, "Échec du téléchargement : %s")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Valider, "&Valider")
KV_RESOURCESTRING(FicheDelegationsAuthentification_RS_Annuler, "&Annuler")

class TFicheDelegationsAuthentification : public TKVSkinForm
{
  KV_CLASSE(TFicheDelegationsAuthentification, TKVSkinForm)
  // AStockage (borrowed) outlives the form; AGestionnaire may be nil (nothing is fetched).
  TFicheDelegationsAuthentification(QObject* AOwner, TStockageDelegationsAuthentification* AStockage,
                                    IGestionnaireMiseAjourFichiers* AGestionnaire);
  ~TFicheDelegationsAuthentification() override;

  // Modal, on the storage's list; true when validated (the list stored).
  static bool Editer(QObject* AOwner, TStockageDelegationsAuthentification* AStockage,
                     IGestionnaireMiseAjourFichiers* AGestionnaire);
  // Called when a form of Editer opens, so that a test can drive it; none by default.
  static void SetObservateurOuverture(std::function<void(TFicheDelegationsAuthentification*)> AObservateur);

  const TypeListeDelegations& Delegations() const { return FDelegations; }
  IParametresDelegationAuthentification* Selection() const;
  // The state line of the selected delegation's metadata.
  std::string TexteStatut() const;

  QListWidget* ListeDelegations() const { return FListe; }
  TKVButton* BtnAjouterSaml() const { return FBtnAjouterSaml; }
  TKVButton* BtnAjouterWsFed() const { return FBtnAjouterWsFed; }
  TKVButton* BtnSupprimer() const { return FBtnSupprimer; }
  TKVEdit* EditNom() const { return FEditNom; }
  TKVCheckBox* CBActive() const { return FCBActive; }
  TKVEdit* EditAdresseMetadata() const { return FEditAdresse; }
  TKVButton* BtnActualiser() const { return FBtnActualiser; }
  TKVLabel* LabelStatut() const { return FLabelStatut; }
  TKVLabel* LabelAdresseConnexion() const { return FLabelConnexion; }
  QTreeWidget* ListeAttributs() const { return FAttributs; }
  QTreeWidget* ListeCertificats() const { return FCertificats; }
  TKVButton* BtnValider() const { return FBtnValider; }
  TKVButton* BtnAnnuler() const { return FBtnAnnuler; }

private:
  void Ajouter(TypeDelegationAuthentification AGenre);
  void Supprimer();
  void Afficher();
  void RemplirListe();
  void AppliquerAdresse();
  void Valider();
  void SurNotification(const TGUID& AIdentifiant, const std::string* AErreur);

  TStockageDelegationsAuthentification* FStockage;
  TRef<IGestionnaireMiseAjourFichiers> FGestionnaire;
  TRef<TAbonneNotificationsFiche> FAbonne;
  TypeListeDelegations FDelegations;
  TypeListeDelegations FSupprimees;
  // The last failure of a fetch, by delegation (the GUID's text).
  std::map<std::string, std::string> FEchecs;

  QListWidget* FListe = nullptr;
  TKVButton* FBtnAjouterSaml = nullptr;
  TKVButton* FBtnAjouterWsFed = nullptr;
  TKVButton* FBtnSupprimer = nullptr;
  QWidget* FDetail = nullptr;
  TKVEdit* FEditNom = nullptr;
  TKVCheckBox* FCBActive = nullptr;
  TKVEdit* FEditAdresse = nullptr;
  TKVButton* FBtnActualiser = nullptr;
  TKVLabel* FLabelStatut = nullptr;
  TKVLabel* FLabelConnexion = nullptr;
  QTreeWidget* FAttributs = nullptr;
  QTreeWidget* FCertificats = nullptr;
  TKVButton* FBtnValider = nullptr;
  TKVButton* FBtnAnnuler = nullptr;
};
