// The user-base manager: owns the pair that makes up the relay's user base for the
// program's life, tells subscribers when a pair is created or about to be freed and,
// when it is given a file, opens, creates, saves, re-reads and backs up the profile
// file. Main-thread object.
//
// The profile file and its backups hold logins and password digests: both are
// readable by their owner only. An unreadable file is replaced only once its backup
// exists, and a backup never overwrites another one.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ResourceStrings.h"
#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/I_NetBase.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"

KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_FichierLectureSeule, "Le fichier %s est en lecture seule.")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_FichierVerrouille, "Le fichier %s est en cours d'utilisation.")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_DroitEcritureInsuffisant,
                  "Vous ne possédez pas les droits permettant d'écrire le fichier %s")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_LectureBaseProfilImpossible,
                  "Lecture de la base utilisateurs %s impossible (%s)")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_ErreurRelectureProfilsSuiteReplacement,
                  "Erreur relecture fichier profils suite à remplacement")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_SauvegardeImpossible,
                  "Copie de sauvegarde du fichier %s impossible (%s) : le fichier est conservé tel quel.")
KV_RESOURCESTRING(ImplGestionBaseUtilisateurs_RS_ClasseBaseIncorrecte, "Classe de base utilisateurs incorrecte")

// The extension of the profile file's backups.
inline constexpr const char* ExtensionSauvegardeProfils = ".xprofils";

// Copies AFichier, in its folder, to "YYYYMMDDhhnnss.xprofils" (local time of
// AMaintenant); when that name is taken, "YYYYMMDDhhnnss_1.xprofils", "_2" and so
// on: an existing file is never replaced. The copy is created for its owner only and
// flushed to the disk. Answers the copy's path, or empty (AErreur set) when it failed;
// a partial copy is removed.
std::string SauvegarderCopieHorodatee(const std::string& AFichier, std::time_t AMaintenant, std::string& AErreur);

// The message of a profile file that could not be opened in any mode: read-only when
// it exists and this process may not write it, in use when another opener holds its
// lock, no write right otherwise. %s is the bare file name.
std::string MessageEchecVerrouillageProfils(const std::string& AChemin);

// Raises EExceptionVerrouillageFichier with that message once no mode is left to try.
class TGestionnaireResultatVerrouillageFichierUTI : public TObjetInterfacable,
                                                    public virtual IGestionResultatVerrouillageFichier
{
  KV_CLASSE(TGestionnaireResultatVerrouillageFichierUTI, TObjetInterfacable)
  KV_INTERFACES(IGestionResultatVerrouillageFichier)
  TGestionnaireResultatVerrouillageFichierUTI() : TObjetInterfacable(true) {}

  // --- IGestionResultatVerrouillageFichier
  void EchecOuverture(TNetBase* ABase, TypeModeOuvertureFichier AModeEchoue, TypeModeOuvertureFichier AModeSuivant,
                      IFichierNetBase* AFichier) override;
  void ReussiteOuverture(TNetBase*, TypeModeOuvertureFichier) override {}
};

class TGestionBaseUtilisateurs : public TObjetInterfacable, public virtual IGestionNetBaseUtilisateurs
{
  KV_CLASSE(TGestionBaseUtilisateurs, TObjetInterfacable)
  KV_INTERFACES(IGestionBaseUtilisateurs, IGestionNetBaseUtilisateurs)
  // The file path joins the provider's folder and ANomFichier when both are given;
  // otherwise the manager has no file. AGestionnaireInvocateurs is borrowed (the
  // application's) and may be nullptr.
  TGestionBaseUtilisateurs(TRef<IInformationApplication> AInformationApplication, TRef<IInstanciateurPaireBaseUTI> AInstanciateur,
                           TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                           TRef<IFournisseurComposant> AFournisseurRemplacement, std::function<std::string()> AFournisseurDossier,
                           const std::string& ANomFichier, bool ADrapeauConstruction);
  ~TGestionBaseUtilisateurs() override;

  // --- IGestionBaseUtilisateurs
  TRef<IInformationApplication> GetInformationApplication() override { return FInformationApplication; }
  TBaseXiUTI* GetBaseXiUTI() override { return FBaseXi.get(); }
  bool GetBaseDetacheeCreee() override { return FBaseDetacheeCreee; }
  bool GetDrapeauConstruction() override { return FDrapeauConstruction; }

  // --- IGestionNetBaseUtilisateurs
  TNetBaseUTI* GetNetBaseUTI() override { return FNetBase.get(); }
  std::string GetNomFichier() override { return FNomFichier; }
  void SetNomFichier(const std::string& AValeur) override { FNomFichier = AValeur; }
  TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return FGestionnaireInvocateurs; }
  void InstancierBase() override;
  void LibererBase() override;
  void CreerBaseDetachee(std::unique_ptr<TBaseXiUTI>& ABaseXiUTI, TPossede<TNetBaseUTI>& ANetBaseUTI) override;
  TypeResultatOuvertureBaseUtilisateurs OuvrirBase(bool AEnregistrerApresOuverture, bool ACreerCommeExemple,
                                                   bool AOptionLecture) override;
  void EcrireDansFlux(TStream* AFlux) override;
  void LireDepuisFlux(TStream* AFlux) override;
  bool RelireSuiteRemplacement(const std::string& AFichierRemplacement) override;
  void FusionnerFichier(const std::string& AFichier, std::function<void(bool ASucces, std::exception_ptr AErreur)> AFin) override;
  bool Enregistrer() override;
  TStream* GetFluxFichier() override;

  // The clock of the backups' names (tests give two saves the same second).
  void DefinirHorloge(std::time_t (*AHorloge)()) { FHorloge = AHorloge; }

private:
  // 0 opened, 1 lock refused, 2 unreadable; AMessage says why.
  std::int32_t OuvrirFichier(const std::string& AFichier, bool AOptionLecture,
                             const std::vector<TypeModeOuvertureFichier>& AModes, std::string& AMessage);
  bool CreerFichier(std::string& AMessage, bool ACreerCommeExemple);
  static void AfficherMessage(const std::string& AMessage);
  void ExigerBase() const;

  TRef<IInformationApplication> FInformationApplication;
  TRef<IInstanciateurPaireBaseUTI> FInstanciateur;
  std::string FNomFichier;
  bool FBaseDetacheeCreee = false;
  bool FDrapeauConstruction;
  // The networked base goes first: it refers to the base object's tables.
  std::unique_ptr<TBaseXiUTI> FBaseXi;
  TPossede<TNetBaseUTI> FNetBase;
  TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
  TRef<IFournisseurComposant> FFournisseurRemplacement;
  std::time_t (*FHorloge)() = nullptr;
};
