// Header and footer models a printable may draw on its pages (an establishment heading,
// a footer of its own). The engine only measures and draws them; callers that keep such
// models implement these interfaces.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class TCanvas;

class IModeleEntetePied : public virtual IInterface
{
public:
  KV_INTERFACE("{3C6D0F4E-8E51-4E0B-9B7A-2A4F6E1C9D57}")
  // Compared with the identifiers of a printable's options.
  virtual std::uint32_t GetIdentifiant() = 0;
  // Height the model needs across ALargeur device pixels.
  virtual std::int32_t GetHauteur(TCanvas& ACanvas, std::int32_t ALargeur) = 0;
  virtual void Dessiner(TCanvas& ACanvas, const TRect& ARect) = 0;
  virtual void SetContexte(void* AContexte) = 0;
};

// Offered by a printable whose models need a context of its own.
class IContexteModelesEntetePied : public virtual IInterface
{
public:
  KV_INTERFACE("{EA42BE3B-B077-43CC-B5C6-5800E58856BE}")
  virtual void* GetContexte() = 0;
};
