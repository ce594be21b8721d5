// The face of a control drawn inside a list cell: its place, texts, state and size, as
// the grid and the screens read and set them. The drawn controls (KVDrawControls) give
// the behaviour.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "platform/gui/Geometrie.h"

class TAbstractDrawControl : public TObjetInterfacable
{
  KV_CLASSE(TAbstractDrawControl, TObjetInterfacable)
  // Not counted: the grid's list owns the controls (a reference still held when the
  // list lets one go frees it on its release).
  TAbstractDrawControl() : TObjetInterfacable(false) {}

  virtual TPoint GetPosition() const = 0;
  virtual std::string GetName() const = 0;
  virtual std::string GetCaption() const = 0;
  virtual std::string GetHint() const = 0;
  virtual bool GetEnabled() const = 0;
  virtual bool GetVisible() const = 0;
  virtual std::int32_t GetTag() const = 0;
  virtual void* GetData() const = 0;
  virtual std::int32_t GetTag2() const = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual std::int32_t GetHeight() = 0;
  virtual TRect GetBoundsRect() = 0;
  virtual std::int32_t GetKind() const = 0;
  virtual void SetKind(std::int32_t AKind) = 0;
  virtual void SetPosition(TPoint APosition) = 0;
  virtual void SetCaption(const std::string& ACaption) = 0;
  virtual void SetHint(const std::string& AHint) = 0;
  virtual void SetEnabled(bool AEnabled) = 0;
  virtual void SetVisible(bool AVisible) = 0;
  virtual void SetWidth(std::int32_t AWidth) = 0;
  virtual void SetHeight(std::int32_t AHeight) = 0;
  virtual void SetBoundsRect(const TRect& ARect) = 0;

protected:
  ~TAbstractDrawControl() override = default;
};
