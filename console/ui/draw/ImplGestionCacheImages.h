// The process's image cache: PNG resources loaded once, enlarged to the screen, kept
// until the cache goes (from the application's build phase to its finish). Main thread
// only; no lock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/ui/draw/I_GestionCacheImages.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"

class TKVPngImage;

KV_RESOURCESTRING(ImplGestionCacheImages_RS_Couleur, "Couleur")

class TGestionCacheImages : public TObjetInterfacable,
                            public virtual IGestionCacheImages,
                            public virtual IFournisseurTexteRemplacementImage
{
  KV_CLASSE(TGestionCacheImages, TObjetInterfacable)
  KV_INTERFACES(IGestionCacheImages, IFournisseurTexteRemplacementImage)
  TGestionCacheImages();
  ~TGestionCacheImages() override;

  // IGestionCacheImages
  TGraphic* GetImage(const std::string& ANom) override;
  std::string BaliseHtml(const std::string& ANom, const TRect& AMarges, const std::string& ATitre,
                         const std::string& AId) override;
  std::string CleImage(const std::string& ANom) override;

  // IFournisseurTexteRemplacementImage
  std::string TexteRemplacement(const TGraphic* AImage) override;
  void EnregistrerTexteRemplacement(const std::string& ATexte, const std::string& ANom) override;

private:
  std::map<std::string, std::unique_ptr<TKVPngImage>> FImages;
  std::map<std::string, std::string> FTextesRemplacement;
  std::map<const TGraphic*, std::string> FNomsImages;  // only images that have a replacement text
};
