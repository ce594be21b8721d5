// The certificate dialogs: the import assistant into a fixed store (a PFX with its
// password, or a certificate file in PEM or DER), the read-only view of a certificate
// and the choice of a certificate in a store. Modal, main thread only; a cancelled
// dialog is no error.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

KV_RESOURCESTRING(DialoguesCertificats_RS_Fichier, "Fichier :")
KV_RESOURCESTRING(DialoguesCertificats_RS_Parcourir, "Parcourir...")
KV_RESOURCESTRING(DialoguesCertificats_RS_MotDePasse, "Mot de passe (fichiers PFX) :")
KV_RESOURCESTRING(DialoguesCertificats_RS_Destination, "Magasin de destination :")
KV_RESOURCESTRING(DialoguesCertificats_RS_Ordinateur, "%s (ordinateur local)")
KV_RESOURCESTRING(DialoguesCertificats_RS_Utilisateur, "%s (utilisateur actuel)")
KV_RESOURCESTRING(DialoguesCertificats_RS_Importer, "Importer")
KV_RESOURCESTRING(DialoguesCertificats_RS_Annuler, "Annuler")
KV_RESOURCESTRING(DialoguesCertificats_RS_Fermer, "Fermer")
KV_RESOURCESTRING(DialoguesCertificats_RS_Ok, "OK")
KV_RESOURCESTRING(DialoguesCertificats_RS_FiltreFichiers,
                  "Certificats (*.pfx *.p12 *.cer *.crt *.pem *.der);;Tous les fichiers (*)")
KV_RESOURCESTRING(DialoguesCertificats_RS_FichierIlisible_S, "Le fichier \"%s\" ne peut pas être lu.")
KV_RESOURCESTRING(DialoguesCertificats_RS_AucunCertificat, "Le fichier ne contient aucun certificat.")
KV_RESOURCESTRING(DialoguesCertificats_RS_TitreCertificat, "Certificat")
KV_RESOURCESTRING(DialoguesCertificats_RS_DelivreA, "Délivré à")
KV_RESOURCESTRING(DialoguesCertificats_RS_DelivrePar, "Délivré par")
KV_RESOURCESTRING(DialoguesCertificats_RS_ValideDu, "Valide du")
KV_RESOURCESTRING(DialoguesCertificats_RS_Au, "au")
KV_RESOURCESTRING(DialoguesCertificats_RS_Expiration, "Date d'expiration")
KV_RESOURCESTRING(DialoguesCertificats_RS_NomConvivial, "Nom convivial")
KV_RESOURCESTRING(DialoguesCertificats_RS_Empreinte, "Empreinte numérique (SHA-1)")
KV_RESOURCESTRING(DialoguesCertificats_RS_Roles, "Rôles")
KV_RESOURCESTRING(DialoguesCertificats_RS_RoleServeur, "Garantit l'identité d'un ordinateur distant")
KV_RESOURCESTRING(DialoguesCertificats_RS_RoleClient, "Prouve votre identité à un ordinateur distant")
KV_RESOURCESTRING(DialoguesCertificats_RS_TousRoles, "Tous les rôles")
KV_RESOURCESTRING(DialoguesCertificats_RS_ClePrivee, "Clé privée")
KV_RESOURCESTRING(DialoguesCertificats_RS_AvecClePrivee, "Vous avez une clé privée qui correspond à ce certificat.")
KV_RESOURCESTRING(DialoguesCertificats_RS_SansClePrivee, "Aucune clé privée ne correspond à ce certificat.")
KV_RESOURCESTRING(DialoguesCertificats_RS_TitreChoix, "Sélectionner un certificat")
KV_RESOURCESTRING(DialoguesCertificats_RS_AfficherCertificat, "Afficher le certificat")
KV_RESOURCESTRING(DialoguesCertificats_RS_Importes_D, "%d certificat(s) importé(s).")

// Imports into one store, which the user cannot change. A PFX's keys go to the
// machine's or the user's key set as the store is.
class TDialogueImportCertificats : public QDialog
{
public:
  TDialogueImportCertificats(QWidget* AParent, const std::string& ATitre, IMagasinCertificats* AMagasin, bool AOrdinateur);

  QLineEdit* ChampFichier() const { return FFichier; }
  QLineEdit* ChampMotDePasse() const { return FMotDePasse; }
  QPushButton* BoutonImporter() const { return FImporter; }
  QLabel* Erreur() const { return FErreur; }
  std::size_t NombreImportes() const { return FNombreImportes; }

private:
  void Importer();

  TRef<IMagasinCertificats> FMagasin;
  bool FOrdinateur;
  QLineEdit* FFichier;
  QLineEdit* FMotDePasse;
  QPushButton* FImporter;
  QLabel* FErreur;
  std::size_t FNombreImportes = 0;
};

// Read-only: nothing to edit, no store to add to.
class TDialogueCertificat : public QDialog
{
public:
  TDialogueCertificat(ICertificat* ACertificat, QWidget* AParent);
  // The shown lines, label and value (for a reader and the tests).
  const std::vector<std::pair<std::string, std::string>>& Lignes() const { return FLignes; }

private:
  std::vector<std::pair<std::string, std::string>> FLignes;
};

class TDialogueChoixCertificat : public QDialog
{
public:
  TDialogueChoixCertificat(IMagasinCertificats* AMagasin, QWidget* AParent);

  QTreeWidget* Liste() const { return FListe; }
  QPushButton* BoutonOk() const { return FOk; }
  // The certificate of the current line when accepted, else nil.
  TRef<ICertificat> CertificatChoisi() const;

private:
  std::vector<TRef<ICertificat>> FCertificats;
  QTreeWidget* FListe;
  QPushButton* FOk;
};

void AssistantImportCertificats(QWidget* AProprietaire, const std::string& ATitre, IMagasinCertificats* AMagasin,
                                bool AOrdinateur);
void AfficherCertificat(ICertificat* ACertificat, QWidget* AProprietaire);
// Nil when cancelled.
TRef<ICertificat> ChoisirCertificatDansMagasin(IMagasinCertificats* AMagasin, QWidget* AProprietaire);

// The issuer of a certificate, as a simple name.
std::string NomEmetteurCertificat(ICertificat* ACertificat);
