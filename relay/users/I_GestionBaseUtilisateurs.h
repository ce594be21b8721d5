// The user-base manager as other components reach it: through the extension
// dictionary, under IGestionBaseUtilisateurs (reading) or IGestionNetBaseUtilisateurs
// (the pair's life, the profile file and the stream transfer).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/InstanciateurBase.h"
#include "relay/users/GenreClientMetier.h"

class TBaseXiUTI;
class TNetBaseUTI;
class TStream;
class IInformationApplication;

// What OuvrirBase did with the profile file.
KV_ENUM(TypeResultatOuvertureBaseUtilisateurs, std::uint8_t, ROBU_SansFichier, ROBU_Ouverte,
        ROBU_RecreeeApresErreurLecture, ROBU_Echec, ROBU_Creee, ROBU_EchecCreation, ROBU_EchecEnregistrement)

// A new pair has just been instantiated; the pair is about to be freed (nullptr when none).
struct TEvenementCreationBaseUtilisateurs
{
  using Invocateur = TInvocateurMultiple<TBaseXiUTI*, TNetBaseUTI*>;
};
struct TEvenementLiberationBaseUtilisateurs
{
  using Invocateur = TInvocateurMultiple<TBaseXiUTI*, TNetBaseUTI*>;
};

// Modes of a pair: the manager's own base, or a detached one its caller owns.
inline constexpr std::int32_t ModeBaseUtilisateursPropre = 0;
inline constexpr std::int32_t ModeBaseUtilisateursDetachee = 1;

// What the manager asks of the user base's instantiator.
class IInstanciateurPaireBaseUTI : public virtual IInterface
{
public:
  KV_INTERFACE("{6F0B3C1E-5A2D-4C87-9E41-B7D2A0F8C315}")
  // A base object and its networked base, both of the user base's classes.
  virtual TPaireBase InstancierPaire(std::int32_t AMode) = 0;
};

class IGestionBaseUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{56456DC1-F35D-45B6-9B82-E6DA9D29EDFE}")
  virtual TRef<IInformationApplication> GetInformationApplication() = 0;
  virtual TBaseXiUTI* GetBaseXiUTI() = 0;
  virtual bool GetBaseDetacheeCreee() = 0;
  virtual bool GetDrapeauConstruction() = 0;
};

class IGestionNetBaseUtilisateurs : public virtual IGestionBaseUtilisateurs
{
public:
  KV_INTERFACE("{783C5CAB-2AAC-4BDD-9289-F35B5E566B7A}")
  virtual TNetBaseUTI* GetNetBaseUTI() = 0;
  virtual std::string GetNomFichier() = 0;
  virtual void SetNomFichier(const std::string& AValeur) = 0;
  virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
  // Does not free a pair already there: callers free it first.
  virtual void InstancierBase() = 0;
  virtual void LibererBase() = 0;
  // A second pair the caller owns; the manager's own pair is untouched.
  virtual void CreerBaseDetachee(std::unique_ptr<TBaseXiUTI>& ABaseXiUTI, TPossede<TNetBaseUTI>& ANetBaseUTI) = 0;
  virtual TypeResultatOuvertureBaseUtilisateurs OuvrirBase(bool AEnregistrerApresOuverture, bool ACreerCommeExemple,
                                                           bool AOptionLecture) = 0;
  virtual void EcrireDansFlux(TStream* AFlux) = 0;
  virtual void LireDepuisFlux(TStream* AFlux) = 0;
  virtual bool RelireSuiteRemplacement(const std::string& AFichierRemplacement) = 0;
  // The main server merges the file's rows into its base; AFin runs later with whether it
  // reported no error, or with the failure.
  virtual void FusionnerFichier(const std::string& AFichier, std::function<void(bool ASucces, std::exception_ptr AErreur)> AFin) = 0;
  virtual bool Enregistrer() = 0;
  // nullptr when no file is open.
  virtual TStream* GetFluxFichier() = 0;
};

// The component told before a replaced profile file is reloaded: asked from the
// replacement provider's current component, then from that one's own component.
class IFournisseurComposant : public virtual IInterface
{
public:
  KV_INTERFACE("{A3C41E70-2F86-4B1D-8D5A-60E9F2B7C4D8}")
  virtual TRef<IInterface> ComposantCourant() = 0;
};
class IAbonneRechargementProfils : public virtual IInterface
{
public:
  KV_INTERFACE("{D81F5A26-9C3B-47E0-A2F4-1B6E8C0D93A7}")
  virtual void AvantRechargementProfils() = 0;
};

// The main server's merge of a profile file into its user base.
KV_ENUM(TypeOptionRecuperation, std::uint8_t, OR_Creer, OR_MettreAJour, OR_UtilisateurOrphelin)
using TypeOptionsRecuperation = TEnsemble<TypeOptionRecuperation>;

class IServiceImportBaseUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{03638431-D4AB-4983-9913-2CD19A3CC7D0}")
  virtual TRef<IResultat> RecupererDonnees(const TBytes& ABaseUtilisateurs, const TypeGenresClientMetier& AGenresClientMetierSupportes,
                                           const TypeOptionsRecuperation& AOptionsRecuperation,
                                           std::uint32_t& ANbGroupesUtilisateursCrees, std::uint32_t& ANbGroupesUtilisateursModifies,
                                           std::uint32_t& ANbUtilisateursCrees, std::uint32_t& ANbUtilisateursModifies,
                                           bool& AIdentifierPrenoms) = 0;
  virtual TRef<IResultat> FusionnerDonnees(const TBytes& ABaseUtilisateurs, const TypeGenresClientMetier& AGenresClientMetierSupportes,
                                           const TypeOptionsRecuperation& AOptionsRecuperation,
                                           std::uint32_t& ANbGroupesUtilisateursCrees, std::uint32_t& ANbGroupesUtilisateursModifies,
                                           std::uint32_t& ANbUtilisateursCrees, std::uint32_t& ANbUtilisateursModifies) = 0;
};
KV_SERVICE(IServiceImportBaseUtilisateurs, IInterface,
           (RecupererDonnees, "ABaseUtilisateurs", "AGenresClientMetierSupportes", "AOptionsRecuperation",
            "ANbGroupesUtilisateursCrees", "ANbGroupesUtilisateursModifies", "ANbUtilisateursCrees",
            "ANbUtilisateursModifies", "AIdentifierPrenoms"),
           (FusionnerDonnees, "ABaseUtilisateurs", "AGenresClientMetierSupportes", "AOptionsRecuperation",
            "ANbGroupesUtilisateursCrees", "ANbGroupesUtilisateursModifies", "ANbUtilisateursCrees",
            "ANbUtilisateursModifies"))
