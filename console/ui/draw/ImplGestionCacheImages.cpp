/*
 * Loads pictures by resource name once, keeps them for the life of the cache, and builds the HTML
 * that refers to them. Pictures and replacement texts share the key made by CleImage, while a
 * second map leads from a loaded picture back to its key. A text is therefore found from the bare
 * pointer in two steps, picture to key, then key to text. The free functions at the end forward to
 * the registered cache.
 */
#include "console/ui/draw/ImplGestionCacheImages.h"

#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/TracePngEcran.h"
#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TGestionCacheImages)

TGestionCacheImages::TGestionCacheImages() : TObjetInterfacable(true)
{
  // Registered at construction, before any picture can be loaded, because GetImage links a picture
  // to its key only if a text is already known.
  EnregistrerTexteRemplacement("X", "CocheVerte");
  EnregistrerTexteRemplacement("(X)", "CocheGrise");
  EnregistrerTexteRemplacement("X", "CocheCroixRouge");
  EnregistrerTexteRemplacement("(X)", "CocheCroixGrise");
  EnregistrerTexteRemplacement("X", "cocheskinee");
  EnregistrerTexteRemplacement("(X)", "CocheAbsencePersonnalisee");
  EnregistrerTexteRemplacement(LoadResString(ImplGestionCacheImages_RS_Couleur), "PaletteDesCouleurs");
}

TGestionCacheImages::~TGestionCacheImages() = default;

std::string TGestionCacheImages::CleImage(const std::string& ANom) { return "TKVPngImage-#" + ANom; }

TGraphic* TGestionCacheImages::GetImage(const std::string& ANom)
{
  const std::string cle = CleImage(ANom);
  if (auto it = FImages.find(cle); it != FImages.end())
  {
    TDebuggerListeImage::TraceImgRessource(ANom);
    return it->second.get();
  }
  std::unique_ptr<TKVPngImage>& image = FImages[cle];
  image = ChargerPngRessource(ANom);
  // Done at the first load only: a name's first text must be registered before its picture is
  // requested. Replacing that text later works, since the link holds the key and not the text.
  if (FTextesRemplacement.contains(cle)) FNomsImages[image.get()] = cle;
  return image.get();
}

std::string TGestionCacheImages::BaliseHtml(const std::string& ANom, const TRect& AMarges, const std::string& ATitre,
                                            const std::string& AId)
{
  const std::string id = AId.empty() ? std::string() : "id=\"" + AId + "\" ";
  const std::string titre = ATitre.empty() ? std::string() : "title=\"" + HtmlEscape(ATitre) + "\" ";
  const std::string marges = MarginsToCss(AMarges, false);
  const std::string style = marges.empty() ? std::string() : "style=\"" + marges + "\" ";
  return "<img " + id + titre + style + " resourceid=\"" + ANom + "\"/>";
}

std::string TGestionCacheImages::TexteRemplacement(const TGraphic* AImage)
{
  // The pointer serves only as a search key and is not dereferenced; a picture from elsewhere
  // gives an empty text.
  const auto nom = FNomsImages.find(AImage);
  if (nom == FNomsImages.end()) return {};
  const auto texte = FTextesRemplacement.find(nom->second);
  return texte == FTextesRemplacement.end() ? std::string() : texte->second;
}

void TGestionCacheImages::EnregistrerTexteRemplacement(const std::string& ATexte, const std::string& ANom)
{
  FTextesRemplacement[CleImage(ANom)] = ATexte;
}

TGraphic* GetImageFromCache(const std::string& ANom)
{
  return TSingletonDictionnaireExtensions::GetExtension<IGestionCacheImages>()->GetImage(ANom);
}

std::string BaliseHtmlImage(const std::string& ANom, const TRect& AMarges, const std::string& ATitre,
                            const std::string& AId)
{
  return TSingletonDictionnaireExtensions::GetExtension<IGestionCacheImages>()->BaliseHtml(ANom, AMarges, ATitre, AId);
}
