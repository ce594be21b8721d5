/*
 * Keeps a tree of tabs in which a collection owns display objects and an object may own a child
 * collection. Update asks the handlers for each state, descending only into visible, active
 * objects, and reports changes as bits. Activer moves the current-object pointers along one
 * branch, firing the activation events. A collection creates its own two dictionaries, then drops
 * them for its owner's when Ajouter or AffecterCollectionEnfants attaches it.
 */
#include "console/ui/menus/GroupesOngletsAffichages.h"

#include <algorithm>

#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"

KV_CLASSE_IMPL(TObjetAffichage)
KV_CLASSE_IMPL(TGroupeDeTravail)

TCollectionAffichage::TCollectionAffichage(TObjetAffichage* AOwner)
    : FDictionnaireObjets(new TDictionnaireObjetParClasseEx(true)),
      FExtensions(new TDictionnaireExtensions()),
      FOwner(AOwner)
{
}

TCollectionAffichage::~TCollectionAffichage()
{
  LibererDictionnaires();
  // Destroying an object deletes its child collection, so the whole subtree goes with it.
  for (TObjetAffichage* o : FList) o->Detruire();
}

void TCollectionAffichage::LibererDictionnaires()
{
  // Borrowed dictionaries are only forgotten. Clearing the flag below keeps a later call from
  // deleting a pair that AffecterDictionnaires lent.
  if (FProprietaireDictionnaires)
  {
    if (FExtensions) FExtensions->Vider();
    delete FExtensions;
    delete FDictionnaireObjets;
  }
  FExtensions = nullptr;
  FDictionnaireObjets = nullptr;
  FProprietaireDictionnaires = false;
}

void TCollectionAffichage::AffecterDictionnaires(TDictionnaireObjetParClasseEx* ADictionnaireObjets,
                                                 TDictionnaireExtensions* AExtensions)
{
  LibererDictionnaires();
  FDictionnaireObjets = ADictionnaireObjets;
  FExtensions = AExtensions;
}

std::int32_t TCollectionAffichage::Ajouter(TObjetAffichage* AObjetAffichage)
{
  // A refused object stays the caller's: its collection and dictionaries are left untouched.
  if (GetItemFromID(AObjetAffichage->FIdentifiant)) return -1;
  FList.push_back(AObjetAffichage);
  AObjetAffichage->FCollection = this;
  AObjetAffichage->FDictionnaireObjets = FDictionnaireObjets;
  AObjetAffichage->FExtensions = FExtensions;
  if (AObjetAffichage->FEnfants)
    AObjetAffichage->FEnfants->AffecterDictionnaires(FDictionnaireObjets, FExtensions);
  return Nombre() - 1;
}

TObjetAffichage* TCollectionAffichage::GetItemFromIndex(std::int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Nombre()) return nullptr;
  return FList[static_cast<std::size_t>(AIndex)];
}

TObjetAffichage* TCollectionAffichage::GetItemFromID(const std::string& AIdentifiant) const
{
  const std::string cherche = MajusculesLocale(AIdentifiant);
  for (TObjetAffichage* o : FList)
    if (MajusculesLocale(o->FIdentifiant) == cherche) return o;
  return nullptr;
}

std::int32_t TCollectionAffichage::IndexOf(const TObjetAffichage* AObjetAffichage) const
{
  auto it = std::find(FList.begin(), FList.end(), AObjetAffichage);
  return it == FList.end() ? -1 : static_cast<std::int32_t>(it - FList.begin());
}

std::int32_t TCollectionAffichage::NombreVisibles() const
{
  return static_cast<std::int32_t>(std::count_if(FList.begin(), FList.end(), [](auto* o) { return o->Visible(); }));
}

void TCollectionAffichage::Update(TObject* AContexte, TypeChangementsUpdateCollectionAffichage& AChangements)
{
  AChangements = 0;
  for (TObjetAffichage* o : FList)
  {
    // Copied before the handler runs, since it may change the captions and hint directly on the
    // object.
    const bool visibleAvant = o->FVisible, actifAvant = o->FActif;
    const std::string caption = o->FCaption, caption2 = o->FCaption2, hint = o->FHint;
    // Visible starts at true, not at the stored value, so a hidden object whose handler leaves it
    // alone is shown again; Actif starts from the stored value.
    TypeEtatMiseAJourAffichage etat{true, o->FActif, false};
    if (o->FOnMiseAJour)
    {
      o->FOnMiseAJour(AContexte, o, etat);
      if (OptionsLibrairies.AffichagesToujoursVisibles) etat.Visible = etat.Actif = true;
    }
    if (o->FCaption != caption || o->FCaption2 != caption2 || o->FHint != hint) AChangements |= CUCA_Libelles;
    // Below a hidden or inactive object nothing is asked, and the children keep their last state.
    if (o->FEnfants && o->FEnfants->Nombre() > 0 && etat.Visible && etat.Actif)
    {
      TypeChangementsUpdateCollectionAffichage enfants = 0;
      o->FEnfants->Update(AContexte, enfants);
      AChangements |= enfants;
      // The children decide over the handler: with three children all hidden, the parent is hidden
      // too.
      etat.Visible = o->FEnfants->NombreVisibles() > 0;
    }
    if (etat.Visible != visibleAvant || etat.Actif != actifAvant || etat.ChangementForce)
    {
      AChangements |= CUCA_Structure;
      TSetupObjetAffichage::SetActif(o, etat.Actif);
      TSetupObjetAffichage::SetVisible(o, etat.Visible);
    }
  }
  // The bits include the children's, so a change deeper down also triggers this check. The pointer
  // moves without any activation event, and stays where it is when no other object qualifies.
  if ((AChangements & CUCA_Structure) && FObjetAffichageCourant &&
      !(FObjetAffichageCourant->FVisible && FObjetAffichageCourant->FActif))
    if (TObjetAffichage* autre = FObjetAffichageCourant->AutreObjetDisponible(true)) FObjetAffichageCourant = autre;
}

TObjetAffichage::TObjetAffichage(TCollectionAffichage* ACollection, const std::string& AIdentifiant)
    : TObjetInterfacable(false), FIdentifiant(AIdentifiant)
{
  // Ajouter compares identifiers, so FIdentifiant must be set by now. On a duplicate the object
  // stays outside the collection.
  if (ACollection) ACollection->Ajouter(this);
}

TObjetAffichage::~TObjetAffichage() { delete FEnfants; }

void TObjetAffichage::AffecterCollectionEnfants(TCollectionAffichage* ACollection)
{
  if (FEnfants != ACollection) delete FEnfants;
  FEnfants = ACollection;
  // An object not yet in a collection has only null dictionaries to give; Ajouter passes the real
  // ones on later.
  if (FEnfants) FEnfants->AffecterDictionnaires(FDictionnaireObjets, FExtensions);
}

std::int32_t TObjetAffichage::IndexDansCollection() const { return FCollection ? FCollection->IndexOf(this) : -1; }

bool TObjetAffichage::EstCourant() const { return FCollection && FCollection->ObjetAffichageCourant() == this; }

// Relies on the owner given when the collection was built; AffecterCollectionEnfants does not set
// it.
TObjetAffichage* TObjetAffichage::Parent() const { return FCollection ? FCollection->Owner() : nullptr; }

bool TObjetAffichage::EstActifEtVisible() const
{
  for (const TObjetAffichage* o = this; o; o = o->Parent())
    if (!o->FActif || !o->FVisible) return false;
  return true;
}

TObjetAffichage* TObjetAffichage::AutreObjetDisponible(bool AUniquementDansCollection) const
{
  // First match in list order, which may stand before or after this object.
  auto premierAutre = [this]() -> TObjetAffichage* {
    if (!FCollection) return nullptr;
    for (std::int32_t i = 0; i < FCollection->Nombre(); ++i)
    {
      TObjetAffichage* o = FCollection->Items(i);
      if (o != this && o->FActif && o->FVisible) return o;
    }
    return nullptr;
  };
  TObjetAffichage* parent = Parent();
  if (!parent || AUniquementDansCollection) return premierAutre();
  // Siblings under a hidden or inactive branch would not be seen, so the search then goes straight
  // to the parent's own siblings.
  if (parent->EstActifEtVisible())
    if (TObjetAffichage* o = premierAutre()) return o;
  return parent->AutreObjetDisponible(false);
}

TGroupeDeTravail::TGroupeDeTravail(TCollectionAffichage* ACollection, const std::string& AIdentifiant,
                                   const TJeuxCouleurs& AJeux)
    : TObjetAffichage(nullptr, AIdentifiant), FJeuxCouleurs(AJeux)
{
  // Added once the colour set is in place, as a finished object.
  if (ACollection) ACollection->Ajouter(this);
}

void TSetupObjetAffichage::SetActif(TObjetAffichage* AObjet, bool AValeur)
{
  AObjet->FActif = AValeur || OptionsLibrairies.AffichagesToujoursVisibles;
}

void TSetupObjetAffichage::SetVisible(TObjetAffichage* AObjet, bool AValeur)
{
  AObjet->FVisible = AValeur || OptionsLibrairies.AffichagesToujoursVisibles;
}

// The deactivation event of one object (a friend of the class).
void DesactiverAffichage(TObjetAffichage* AObjet, std::intptr_t AParametre);

namespace
{
void DesactiverCourant(TObjetAffichage* ACourant, std::intptr_t AParametre)
{
  // Follows the current objects downwards, outermost first; a null start does nothing.
  for (TObjetAffichage* o = ACourant; o; o = o->CollectionEnfants() ? o->CollectionEnfants()->ObjetAffichageCourant() : nullptr)
    DesactiverAffichage(o, AParametre);
}
}  // namespace

void DesactiverAffichage(TObjetAffichage* AObjet, std::intptr_t AParametre)
{
  if (AObjet->FOnDesactivation) AObjet->FOnDesactivation(AObjet, AParametre);
}

bool Activer(TObjetAffichage* AObjet, bool AAvecAncetres, std::intptr_t AParametre)
{
  if (!AObjet) return false;
  // From the top of the chain down to the deepest current object below AObjet.
  std::vector<TObjetAffichage*> chaine;
  if (AAvecAncetres)
    for (TObjetAffichage* p = AObjet->Parent(); p; p = p->Parent()) chaine.insert(chaine.begin(), p);
  // With A above B and C current in B, activating B with ancestors gives A, B, C; without them, B,
  // C.
  chaine.push_back(AObjet);
  for (TCollectionAffichage* c = AObjet->CollectionEnfants(); c && c->ObjetAffichageCourant();
       c = c->ObjetAffichageCourant()->CollectionEnfants())
    chaine.push_back(c->ObjetAffichageCourant());

  // All consents are gathered before the first change, so a refusal leaves the selection intact.
  for (TObjetAffichage* o : chaine)
    if (o->FOnAvantActivation)
    {
      bool autorise = true;
      o->FOnAvantActivation(o, AParametre, autorise);
      if (!autorise) return false;
    }
  for (TObjetAffichage* o : chaine)
  {
    TCollectionAffichage* c = o->Collection();
    if (!c) continue;
    // Must precede the pointer change, which would lose the replaced object. Reselecting the
    // current object therefore sends it a deactivation, then an activation.
    DesactiverCourant(c->ObjetAffichageCourant(), AParametre);
    c->SetObjetAffichageCourant(o);
    // The last argument is true for the requested object alone, false for its ancestors and
    // descendants.
    if (o->FOnActivation) o->FOnActivation(o, AParametre, o == AObjet);
  }
  return true;
}
