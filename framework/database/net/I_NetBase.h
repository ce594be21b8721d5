// What a persisted base and the objects around it say to each other: its events,
// its work session, its control flags, the open listener, the program's
// personalisation it writes into headers, and its instantiator (which chooses its
// file, formats, context and session, and binds it for publication). Main-thread
// objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/Resultat.h"
#include "framework/database/net/FichierNetBase.h"

class TNetBase;
class TBaseXi;
class IContexteSerialisation;

KV_ENUM(TypeEvenementNetBase, std::uint8_t, evt_NomBaseChange, evt_ChargementBaseChange, evt_AvantLectureDonnees,
        evt_FinLectureParametresBase, evt_FinLectureDonnees, evt_FinLectureBase, evt_FinLectureParametresUtilisateurs,
        evt_DebutEnregistrerSous, evt_FinEnregistrerSous, evt_DebutEnregistrerParametresUtilisateur, evt_DebutEnregistrer,
        evt_FinEnregistrer, evt_AvantEcritureBase, evt_AvantFermetureBase, evt_ApresFermetureBase, evt_DestructionBase,
        evt_GestionProxiesSurOuvertureBase, evt_ReussiteEcritureBase, evt_EchecEcritureBase,
        evt_ChangementIdentifiantBase, evt_InitialisationParametresUtilisateurs)

// Fired through the base's event dispatcher with the base.
struct TEvenementNetBase
{
  using Invocateur = TInvocateurMultiple<TNetBase*, TypeEvenementNetBase>;
};

class ISessionDeTravail : public virtual IInterface
{
public:
  KV_INTERFACE("{ABDCEADC-0EEF-4706-AD17-CE837023DE36}")
  virtual void Terminer() = 0;
  virtual void Commencer() = 0;
  virtual bool EstActive() = 0;
};

// Each change of a session's active flag.
struct TSessionDeTravailChangeEvent
{
  using Invocateur = TInvocateurMultiple<ISessionDeTravail*>;
};

// Told when a packet of received commands starts and ends (AEstEmetteur: the packet
// came back from this base's own endpoint).
class IAbonneExecutionCommandesSurClient : public virtual IInterface
{
public:
  KV_INTERFACE("{6E1C0B93-4A7D-4F25-8D3B-E58A21F07C46}")
  virtual void DebutExecutionCommandes(bool AEstEmetteur) = 0;
  virtual void FinExecutionCommandes(bool AEstEmetteur) = 0;
};

// The multicast of those subscribers: ADebut tells the start from the end.
struct TEvenementExecutionCommandesSurClient
{
  using Invocateur = TInvocateurMultiple<bool /*ADebut*/, bool /*AEstEmetteur*/>;
};

// Subscribes AAbonne (kept) to the dispatcher; the identifier unsubscribes it.
std::uint64_t AbonnerExecutionCommandesSurClient(TGestionnaireInvocateursMultiples& AGestionnaire,
                                                 TRef<IAbonneExecutionCommandesSurClient> AAbonne);

class IControleBase : public virtual IInterface
{
public:
  KV_INTERFACE("{4F0B7E28-93D1-4C6A-B5E2-1D87A3C9F640}")
  virtual bool GetControle() = 0;
  // Set when AReference is not empty.
  virtual void SetControle(IInterface* AReference) = 0;
  virtual bool GetNotifierApresEnregistrement() = 0;
  // A change to True notifies the save listener at once.
  virtual void SetNotifierApresEnregistrement(bool AValeur) = 0;
};

// Told of the attempts to open a base file.
class IGestionResultatVerrouillageFichier : public virtual IInterface
{
public:
  KV_INTERFACE("{07A57DA9-114D-4937-9740-AE1461CDF69C}")
  // AModeSuivant: the mode tried next, GOF_Aucun when none is left.
  virtual void EchecOuverture(TNetBase* ABase, TypeModeOuvertureFichier AModeEchoue, TypeModeOuvertureFichier AModeSuivant,
                              IFichierNetBase* AFichier) = 0;
  virtual void ReussiteOuverture(TNetBase* ABase, TypeModeOuvertureFichier AMode) = 0;
};

// Told after a save to the base's own file (when the base asks for it).
class IAbonneEnregistrementBase : public virtual IInterface
{
public:
  KV_INTERFACE("{B3D05A71-6C2E-4E98-9F14-28A7C0E5D3B6}")
  virtual void BaseEnregistree(TNetBase* ABase) = 0;
};

// What the program writes into the headers of its bases and how it shows versions.
class IPersonnalisationApplicationNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{8C27F4A0-5E13-4B9D-A6C1-03D9E2B7F518}")
  virtual TypeVersion VersionProgramme() = 0;
  virtual TypeProduitKovalin Produit() = 0;
  virtual TypeGenreApplicationKovalin GenreApplication() = 0;
  virtual TypePaysDistribution PaysDistribution() = 0;
  // Four numbers, or the product's own form, for messages.
  virtual std::string FormaterVersion(const TypeVersion& AVersion) = 0;
};

// Applies the program's corrective patches to a base after a read.
class IApplicateurPatchs : public virtual IInterface
{
public:
  KV_INTERFACE("{D9A61E04-2B75-4C3F-8E90-6F1B4A27C8D5}")
  // AForcer: the base is converted, or older than the program.
  virtual TRef<IResultat> AppliquerPatchs(TNetBase* ABase, bool AForcer) = 0;
};

// The base's instantiator: the base asks it for its file, context, session and formats.
class IPersonnalisationNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{45DFB8A5-6756-4C53-9ECA-E6CB874A16B4}")
  virtual TRef<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) = 0;
  virtual TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) = 0;
  virtual std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() = 0;
  virtual TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                        IControleBase* AControle) = 0;
  // nullptr: no patch.
  virtual TRef<IApplicateurPatchs> AppliquerPatchs(TNetBase* ABase) = 0;
  virtual void RendreRoutable(TNetBase* ABase) = 0;
  virtual void Lier(TNetBase* ABase) = 0;
  virtual void Delier(TNetBase* ABase) = 0;
  virtual void AvantFermeture(TNetBase* ABase, bool AConserverParametresUtilisateur, bool AEnregistrer) = 0;
  virtual TRef<IListeNetFormatterClass> ListeNetFormatterClass() = 0;
  // The end-of-read verification object, or nullptr.
  virtual TRef<IInterface> CreerVerification(TBaseXi* ABaseXi) = 0;
  virtual bool GestionPersonnalisee() = 0;
  virtual void ApresEnteteLu(TNetBase* ABase) = 0;
  virtual TRef<IAbonneEnvoiPartiel> AbonneEnvoiPartiel() = 0;
  // Re-selects the publication endpoint without activating it.
  virtual void Relier(TNetBase* ABase) = 0;
};
