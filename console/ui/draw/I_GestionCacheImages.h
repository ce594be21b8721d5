// The image cache as the rest of the console sees it: pictures handed out by resource
// name (the cache keeps them), the HTML element that shows a cached picture, and the
// replacement text of a picture. Registered in the extension dictionary.
#pragma once

#include <string>

#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class TGraphic;

class IGestionCacheImages : public virtual IInterface
{
public:
  KV_INTERFACE("{61D38BE1-8361-4210-A72C-F5B20F6DD396}")
  // Loaded on first use; a missing resource gives a cached 20 × 20 red square. Owned by
  // the cache: never freed by the caller.
  virtual TGraphic* GetImage(const std::string& ANom) = 0;
  // <img ID TITLE STYLE resourceid="name"/>, each optional part empty when not given.
  virtual std::string BaliseHtml(const std::string& ANom, const TRect& AMarges, const std::string& ATitre,
                                 const std::string& AId) = 0;
  virtual std::string CleImage(const std::string& ANom) = 0;

protected:
  ~IGestionCacheImages() = default;
};

class IFournisseurTexteRemplacementImage : public virtual IInterface
{
public:
  KV_INTERFACE("{B268A32E-2232-4E78-A41A-84C91F311B9D}")
  // The text that stands for a picture from the cache where it cannot be shown; empty when none.
  virtual std::string TexteRemplacement(const TGraphic* AImage) = 0;
  virtual void EnregistrerTexteRemplacement(const std::string& ATexte, const std::string& ANom) = 0;

protected:
  ~IFournisseurTexteRemplacementImage() = default;
};

// Through the extension dictionary; raise when no cache is registered.
TGraphic* GetImageFromCache(const std::string& ANom);
std::string BaliseHtmlImage(const std::string& ANom, const TRect& AMarges, const std::string& ATitre,
                            const std::string& AId);
