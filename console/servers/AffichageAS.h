// The display engine of the administration screens: an entity's tabs are display objects
// (TAffichageAS, TOngletAS) carrying an instanciator that builds a fresh screen frame on
// each selection; the main window hosts the vertical strip TKVControleCollectionAffichageAS
// and shows the frame of the display object the strip announces. A user's activation of
// a tab first asks the entity to unlock; the program's own switches ask nothing. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ObjetInterfacable.h"

class QWidget;
class TEntiteAdministrable;
class TKVPngImage;
class TKVSkinFrame;

class IInstanciateurFrameAS : public virtual IInterface
{
public:
  KV_INTERFACE("{E5BA6A0D-FAAA-4ACC-86B6-2A635DC0B12F}")
  // A new screen frame owned by AOwner, ready to be parented; the caller frees it.
  virtual TKVSkinFrame* Instancier(QWidget* AOwner) = 0;
};

// Base of every screen's instanciator; counted.
class TInstanciateurFrameAS : public TObjetInterfacable, public virtual IInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurFrameAS, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFrameAS)
  explicit TInstanciateurFrameAS(TEntiteAdministrable* AEntite);

  TEntiteAdministrable* Entite() const { return FEntite; }
  TKVSkinFrame* Instancier(QWidget* AOwner) override = 0;

private:
  TEntiteAdministrable* FEntite;  // not owned
};

// A display object of an administered entity. The user's activation first asks the
// entity to unlock its interface.
class TAffichageAS : public TObjetAffichage
{
  KV_CLASSE(TAffichageAS, TObjetAffichage)
  TAffichageAS(TCollectionAffichage* ACollection, const std::string& AIdentifiant, TEntiteAdministrable* AEntite);
  ~TAffichageAS() override;

  TEntiteAdministrable* Entite() const { return FEntite; }
  // Nil: the display has no screen of its own.
  IInstanciateurFrameAS* Instanciateur() const { return FInstanciateur.get(); }
  void SetInstanciateur(IInstanciateurFrameAS* AInstanciateur);

private:
  void VerifierActivation(TObjetAffichage* AObjet, std::intptr_t AParametre, bool& AAutorise);

  TEntiteAdministrable* FEntite;  // not owned
  TRef<IInstanciateurFrameAS> FInstanciateur;
};

// One tab of an entity: its own (empty) sub-collection and three pictures cut out of one
// resource strip (normal, inactive, selected).
class TOngletAS : public TAffichageAS
{
  KV_CLASSE(TOngletAS, TAffichageAS)
  TOngletAS(TCollectionAffichage* ACollection, const std::string& AIdentifiant, TEntiteAdministrable* AEntite);
  ~TOngletAS() override;

  TCollectionAffichage* SousCollection() const { return CollectionEnfants(); }
  // An empty name frees the pictures.
  void ChargerImages(const std::string& ANomRessource);
  const TKVPngImage* ImageNormale() const { return FImageNormale.get(); }
  const TKVPngImage* ImageInactive() const { return FImageInactive.get(); }
  const TKVPngImage* ImageSelectionnee() const { return FImageSelectionnee.get(); }
  // The normal picture for the dark mode's black: its lightness turned over, hues kept, so
  // the strip's dark grey pictograms become light grey (made once, on first use).
  const TKVPngImage* ImageNormaleSombre() const;

private:
  std::unique_ptr<TKVPngImage> FImageNormale, FImageInactive, FImageSelectionnee;
  mutable std::unique_ptr<TKVPngImage> FImageNormaleSombre;
};

class TKVControleCollectionAffichageAS;

// The drawn tab of the administration strip: picture at the left, caption beside it.
class TGraphicOngletAS : public TGraphicTab
{
  KV_CLASSE(TGraphicOngletAS, TGraphicTab)
  TGraphicOngletAS(TKVControleCollectionAffichageAS* AStrip, TObjetAffichage* AObjet);

  void DessinerTexte(TCanvas& ACanvas) override;
  bool AccepteReclic() override { return true; }
  void DessinerSeparateur(TCanvas& ACanvas) override;
  void DessinerFondActif(TCanvas& ACanvas) override;
  void DessinerFondSurvol(TCanvas& ACanvas) override;
  void DessinerFondNormal(TCanvas& ACanvas) override;
  void PreparerPolice(TCanvas& ACanvas) override;
  TRect GetRectTexte(TCanvas& ACanvas) override;
  std::int32_t GetLargeur(std::int32_t AMode) override;

  // The picture drawn now: nil when the tab has none.
  const TKVPngImage* ImageCourante() const;

private:
  TOngletAS* Onglet() const;
  void DessinerFondForme(TCanvas& ACanvas, TColor ACouleur);
  void DessinerImage(TCanvas& ACanvas);
};

using TEvenementChangementAffichageAS =
    std::function<void(TKVControleCollectionAffichageAS* AStrip, TAffichageAS* AAffichage)>;

// The vertical strip of administration tabs hosted by the main window.
class TKVControleCollectionAffichageAS : public TKVControleCollectionAffichage
{
  KV_CLASSE(TKVControleCollectionAffichageAS, TKVControleCollectionAffichage)
  explicit TKVControleCollectionAffichageAS(QWidget* AOwner = nullptr);

  // The display whose screen must now be shown.
  void SetSurChangementAffichage(TEvenementChangementAffichageAS AEvenement) { FSurChangementAffichage = std::move(AEvenement); }
  // The accent of the current and hovered tabs (the main window's).
  const TJeuxCouleurs& JeuCouleurs() const { return FJeuCouleurs; }
  void SetJeuCouleurs(const TJeuxCouleurs& AJeu);

  void OngletActive(TGraphicTab* ATab, bool AParMenu) override;

private:
  TEvenementChangementAffichageAS FSurChangementAffichage;
  TJeuxCouleurs FJeuCouleurs;
};
