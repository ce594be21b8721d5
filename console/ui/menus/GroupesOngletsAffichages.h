// The model of the main window's tabs, independent of any control: display objects
// (a tab: identifier, captions, pictogram, visibility and activity, events, children),
// their collections with a current object, and work groups that carry a colour set.
// The tab strip draws it and calls Activer; the server entities build their tabs in it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ObjetInterfacable.h"

class TDictionnaireObjetParClasseEx;
class TDictionnaireExtensions;
class TObjetAffichage;

enum TypeChangementUpdateCollectionAffichage : std::uint8_t { CUCA_Structure = 1, CUCA_Libelles = 2 };
using TypeChangementsUpdateCollectionAffichage = std::uint8_t;

// What OnMiseAJour may change on a display object.
struct TypeEtatMiseAJourAffichage
{
  bool Visible = true;
  bool Actif = true;
  bool ChangementForce = false;
};

using TEvenementMiseAJourAffichage =
    std::function<void(TObject* AContexte, TObjetAffichage* AObjet, TypeEtatMiseAJourAffichage& AEtat)>;
using TEvenementActivationAffichage =
    std::function<void(TObjetAffichage* AObjet, std::intptr_t AParametre, bool AEstCible)>;
using TEvenementAvantActivationAffichage =
    std::function<void(TObjetAffichage* AObjet, std::intptr_t AParametre, bool& AAutorise)>;
using TEvenementDesactivationAffichage = std::function<void(TObjetAffichage* AObjet, std::intptr_t AParametre)>;

class TCollectionAffichage
{
public:
  // AOwner: the display object whose children it holds, nil for the top collection.
  explicit TCollectionAffichage(TObjetAffichage* AOwner = nullptr);
  ~TCollectionAffichage();
  TCollectionAffichage(const TCollectionAffichage&) = delete;
  TCollectionAffichage& operator=(const TCollectionAffichage&) = delete;

  // Frees the dictionaries it owned and takes these, not owned.
  void AffecterDictionnaires(TDictionnaireObjetParClasseEx* ADictionnaireObjets, TDictionnaireExtensions* AExtensions);
  // -1 when an object of the same identifier (case aside) is there, nothing added;
  // else the collection takes it (and frees it) and answers its index.
  std::int32_t Ajouter(TObjetAffichage* AObjetAffichage);
  TObjetAffichage* GetItemFromIndex(std::int32_t AIndex) const;
  TObjetAffichage* GetItemFromID(const std::string& AIdentifiant) const;
  std::int32_t IndexOf(const TObjetAffichage* AObjetAffichage) const;
  std::int32_t Nombre() const { return static_cast<std::int32_t>(FList.size()); }
  std::int32_t NombreVisibles() const;
  TObjetAffichage* Items(std::int32_t AIndex) const { return GetItemFromIndex(AIndex); }
  TObjetAffichage* Owner() const { return FOwner; }
  TObjetAffichage* ObjetAffichageCourant() const { return FObjetAffichageCourant; }
  void SetObjetAffichageCourant(TObjetAffichage* AObjet) { FObjetAffichageCourant = AObjet; }
  TDictionnaireObjetParClasseEx* Objets() const { return FDictionnaireObjets; }
  TDictionnaireExtensions* Extensions() const { return FExtensions; }

  // Asks every object its state (OnMiseAJour), children first collapsed into their
  // parent's visibility; reports what changed and moves the current object off one
  // that became hidden or inactive.
  void Update(TObject* AContexte, TypeChangementsUpdateCollectionAffichage& AChangements);

private:
  void LibererDictionnaires();

  TDictionnaireObjetParClasseEx* FDictionnaireObjets = nullptr;
  TDictionnaireExtensions* FExtensions = nullptr;
  bool FProprietaireDictionnaires = true;
  TObjetAffichage* FObjetAffichageCourant = nullptr;
  std::vector<TObjetAffichage*> FList;
  TObjetAffichage* FOwner;
};

class TObjetAffichage : public TObjetInterfacable
{
  KV_CLASSE(TObjetAffichage, TObjetInterfacable)
  // Added to ACollection when one is given.
  TObjetAffichage(TCollectionAffichage* ACollection, const std::string& AIdentifiant);
  ~TObjetAffichage() override;

  // Tab colours; a work group answers its colour set's shades.
  virtual TColor CouleurActiveAffichage() const { return 255; }
  virtual TColor CouleurFondAffichage() const { return clBtnFace; }
  virtual TColor CouleurSurbrillanceAffichage() const { return clHighlight; }
  virtual TColor CouleurTexteAffichage() const { return 0; }
  virtual TColor CouleurAffichage5() const { return 0; }

  // Takes the collection (owned) and hands it this object's dictionaries.
  void AffecterCollectionEnfants(TCollectionAffichage* ACollection);
  TCollectionAffichage* CollectionEnfants() const { return FEnfants; }
  TCollectionAffichage* Collection() const { return FCollection; }
  std::int32_t IndexDansCollection() const;
  bool EstCourant() const;
  // Active and visible, and so is every display object above it.
  bool EstActifEtVisible() const;
  TObjetAffichage* Parent() const;
  // Another active and visible object to select instead of this one; outside its own
  // collection (AUniquementDansCollection false) the search climbs to its parent's siblings.
  TObjetAffichage* AutreObjetDisponible(bool AUniquementDansCollection) const;

  const std::string& Identifiant() const { return FIdentifiant; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string ATexte) { FCaption = std::move(ATexte); }
  const std::string& Caption2() const { return FCaption2; }
  void SetCaption2(std::string ATexte) { FCaption2 = std::move(ATexte); }
  const std::string& Hint() const { return FHint; }
  void SetHint(std::string ATexte) { FHint = std::move(ATexte); }
  const TypeInfoChar& Pictogramme() const { return FPictogramme; }
  void SetPictogramme(const TypeInfoChar& AInfo) { FPictogramme = AInfo; }
  bool Visible() const { return FVisible; }
  bool Actif() const { return FActif; }
  std::vector<std::string>& Chaines() { return FChaines; }
  TDictionnaireObjetParClasseEx* Objets() const { return FDictionnaireObjets; }
  TDictionnaireExtensions* Extensions() const { return FExtensions; }

  void SetOnMiseAJour(TEvenementMiseAJourAffichage AEvenement) { FOnMiseAJour = std::move(AEvenement); }
  void SetOnActivation(TEvenementActivationAffichage AEvenement) { FOnActivation = std::move(AEvenement); }
  void SetOnAvantActivation(TEvenementAvantActivationAffichage AEvenement) { FOnAvantActivation = std::move(AEvenement); }
  void SetOnDesactivation(TEvenementDesactivationAffichage AEvenement) { FOnDesactivation = std::move(AEvenement); }

private:
  friend class TCollectionAffichage;
  friend class TSetupObjetAffichage;
  friend bool Activer(TObjetAffichage* AObjet, bool AAvecAncetres, std::intptr_t AParametre);
  friend void DesactiverAffichage(TObjetAffichage* AObjet, std::intptr_t AParametre);
  TDictionnaireObjetParClasseEx* FDictionnaireObjets = nullptr;
  TDictionnaireExtensions* FExtensions = nullptr;
  std::vector<std::string> FChaines;
  TCollectionAffichage* FCollection = nullptr;
  std::string FIdentifiant;
  std::string FCaption;
  std::string FCaption2;
  TypeInfoChar FPictogramme;
  std::string FHint;
  bool FVisible = true;
  bool FActif = true;
  TCollectionAffichage* FEnfants = nullptr;
  TEvenementMiseAJourAffichage FOnMiseAJour;
  TEvenementActivationAffichage FOnActivation;
  TEvenementAvantActivationAffichage FOnAvantActivation;
  TEvenementDesactivationAffichage FOnDesactivation;
};

class TGroupeDeTravail : public TObjetAffichage
{
  KV_CLASSE(TGroupeDeTravail, TObjetAffichage)
  TGroupeDeTravail(TCollectionAffichage* ACollection, const std::string& AIdentifiant, const TJeuxCouleurs& AJeux);

  TColor CouleurActiveAffichage() const override { return FJeuxCouleurs.CouleurFoncee; }
  TColor CouleurFondAffichage() const override { return FJeuxCouleurs.CouleurClaire; }
  TColor CouleurSurbrillanceAffichage() const override { return FJeuxCouleurs.CouleurFoncee; }
  TColor CouleurTexteAffichage() const override { return FJeuxCouleurs.CouleurClaire; }
  virtual TColor CouleurGroupe6() const { return 0; }
  virtual TJeuxCouleurs GetJeuxCouleurs() const { return FJeuxCouleurs; }

private:
  TJeuxCouleurs FJeuxCouleurs;
};

class TSetupObjetAffichage
{
public:
  TSetupObjetAffichage() = delete;
  // Both end True whatever the value while the option AffichagesToujoursVisibles is on.
  static void SetActif(TObjetAffichage* AObjet, bool AValeur);
  static void SetVisible(TObjetAffichage* AObjet, bool AValeur);
};

// The parameter of Activer when the user asked for the activation (a click on a tab, a
// choice in a strip's tab menu); 0 is an activation by the program.
inline constexpr std::intptr_t ACTIVATION_PAR_UTILISATEUR = 1;

// Selects AObjet (and its ancestors when asked): every OnAvantActivation of the chain
// may refuse (false, nothing changed); then from the top down each element becomes its
// collection's current object, the one it replaces being told first.
bool Activer(TObjetAffichage* AObjet, bool AAvecAncetres, std::intptr_t AParametre);
