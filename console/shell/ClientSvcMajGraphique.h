// The update client of a program with windows: the user confirms the update service's
// request to stop the program, and is asked before anything is downloaded or installed.
// Once the service has asked the program to stop, every question answers no by itself and
// nothing more is shown. The calls to the service complete later: a procedure goes on from
// each answer and ends once, through its completion; no window is disabled meanwhile.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/updates/ClientBasNiveauSvcMaj.h"
#include "framework/updates/ClientSvcMaj.h"

KV_RESOURCESTRING(ClientSvcMajGraphique_RS_SaisieEnCours, "Une saisie est en cours.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_DemandeArret,
                  "Le service de mise à jour demande l'arrêt de l'application pour installer une version plus récente. "
                  "Cliquez sur \"Annuler\" si vous souhaitez annuler cette installation.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_InstallationAnnulee, "L'installation a été annulée par l'utilisateur.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_VersionDisponible,
                  "Une version plus récente est disponible. Voulez-vous l'installer ?")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_TelechargerEtInstaller,
                  "Voulez-vous télécharger et installer une version plus récente ?")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_PlusieursProcessus_S,
                  "%s est lancé plusieurs fois. Acceptez-vous l'arrêt des autres processus pour mise à jour ?")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_DejaDerniereVersion, "Vous disposez déjà de la dernière version.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_ConnexionImpossible, "Cette version ne vous permet pas de vous connecter.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_VersionCompatibleInstallee,
                  "La version compatible étant déjà installée, elle va être lancée.")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_InstallerVersionCompatible_S, "Voulez-vous installer la version compatible %s ?")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_MiseAJourImpossible, "Mise à jour impossible")
KV_RESOURCESTRING(ClientSvcMajGraphique_RS_Proxy,
                  "Un proxy empêche la mise à jour automatique de Kovalin de fonctionner correctement.")

// The stop for update asked by the service waits for the user's word (20 s, then yes).
class TClientBasNiveauSvcMajGraphique : public TClientBasNiveauSvcMaj
{
  KV_CLASSE(TClientBasNiveauSvcMajGraphique, TClientBasNiveauSvcMaj)
  static constexpr std::int32_t DELAI_CONFIRMATION_ARRET_MS = 20000;
  // A wait window shows past 3 s of a call to the service; nothing else is disabled.
  TClientBasNiveauSvcMajGraphique(TypeCollaborateursClientSvcMaj ACollaborateurs, const TypeParamClientSvcMaj& AParamDefaut,
                                  bool ADemarrer);
  using TClientBasNiveauSvcMaj::ArretPossible;

protected:
  bool ArretPossible(bool ADemandeParServiceMaj, std::string& ARaisonRefus) override;
};

class TClientSvcMajGraphique : public TClientSvcMaj
{
  KV_CLASSE(TClientSvcMajGraphique, TClientSvcMaj)
  explicit TClientSvcMajGraphique(IClientBasNiveauSvcMaj* AClientBasNiveau);

  // AFin with true when the service asked the program to stop for the update.
  void MettreAJourDerniereVersion(bool AAutomatique, TFinSvcMaj<bool> AFin) override;
  // AFacultative false: the running version cannot connect, the version is offered even
  // when it is not downloaded yet.
  void MettreAJourVersion(const TypeVersion& AVersion, bool AFacultative, bool AAutomatique, TFinSvcMaj<bool> AFin) override;

  // A yes/no question; no without asking once a stop was asked.
  bool Confirmer(const std::string& ATexte);
  // An information box, unless a stop was asked.
  void Informer(const std::string& ATexte);
  // A failure shown: a proxy's answer of the wrong type in its own page, anything else as text.
  void SignalerEchec(const std::exception& E);

  // Platform seams, replaced by tests: the start of an installed version (its executable,
  // in its own folder) and the end of the application.
  struct TypeActions
  {
    std::function<void(const std::string& AExecutable)> Lancer;
    std::function<void()> TerminerApplication;
  };
  void DefinirActions(TypeActions AActions);

protected:
  bool ArretDemande();
  // Raises with the refusal's reason when the program may not stop now.
  void VerifierArretPossible();
  // Downloads when needed, asks about the other processes, installs; AFin at its end.
  void Installer(const TypeVersion& AVersion, bool ADisponible, TFinSvcMajSimple AFin);
  // The end of both procedures: a failure shown, then whether a stop was asked; without
  // one the scheduled update is re-armed.
  void Conclure(std::exception_ptr AErreur, const TFinSvcMaj<bool>& AFin);
  void LancerEtTerminer(const std::string& AExecutable);

private:
  TypeActions FActions;
};

// A secondary program: it may also start or install the version its servers need.
class TClientSvcMajGraphiqueSecondaire : public TClientSvcMajGraphique, public virtual IClientSvcMajSecondaire
{
  KV_CLASSE(TClientSvcMajGraphiqueSecondaire, TClientSvcMajGraphique)
  KV_INTERFACES(IClientSvcMajSecondaire)
  using TClientSvcMajGraphique::TClientSvcMajGraphique;

  void MettreAJourVersion(const TypeVersion& AVersion, bool AFacultative, bool AAutomatique, TFinSvcMaj<bool> AFin) override
  {
    TClientSvcMajGraphique::MettreAJourVersion(AVersion, AFacultative, AAutomatique, std::move(AFin));
  }
  void InstallerVersionCompatible(const TypeVersion& AVersion, bool AAutomatique, TFinSvcMaj<bool> AFin) override;
};
