// What a control tells the console's diagnostic screens about itself: HTML fragments
// sorted by kind, and named commands a diagnostic menu can run on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Interfaces.h"
#include "platform/gui/Geometrie.h"

class TObject;

enum TypeDebugGenerique : std::uint8_t { dgErreur, dgRecommande, dgInfosColonnes, dgInfosMenu, dgInfos };

// At most one text per kind; texts are HTML fragments.
class TypeDicoDebug
{
public:
  // A second text of the same kind follows the first after "<br>".
  void AppendOrSetValueDbg(TypeDebugGenerique ADbg, const std::string& AValue);
  // Appends every text of ANew, frees it and leaves the variable empty; nothing without one.
  void MergeAndFreeDico(std::unique_ptr<TypeDicoDebug>& ANew);
  bool TryGetValue(TypeDebugGenerique ADbg, std::string& AValue) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FTextes.size()); }
  const std::map<TypeDebugGenerique, std::string>& Textes() const { return FTextes; }

private:
  std::map<TypeDebugGenerique, std::string> FTextes;
};

struct TDbgCommand
{
  using TCmdProc = std::function<void(const TDbgCommand& ACommand)>;
  std::string Name;
  TCmdProc Execute;
  std::function<void(TObject* ASender)> Event;
  std::int32_t Tag = 0;
  TObject* Data = nullptr;  // not owned
};

class TDbgCommandList : public std::vector<TDbgCommand>
{
public:
  void AddCommand(const std::string& AName, TDbgCommand::TCmdProc AExecute, std::int32_t ATag, TObject* AData);
};

class IInfoDebug : public virtual IInterface
{
public:
  KV_INTERFACE("{F5184480-4CA9-4F10-9080-C198C66A1602}")
  virtual std::unique_ptr<TypeDicoDebug> GetInfosDebug() = 0;
};

class ICommandesDebug : public virtual IInterface
{
public:
  KV_INTERFACE("{D1C61374-9EB3-4179-8008-1CEA370231E3}")
  virtual std::unique_ptr<TDbgCommandList> GetCommandesDebug() = 0;
};

// "(left,top) (right,bottom)".
std::string TexteRectDebug(const TRect& ARect);
// The text as an error fragment (bold red).
std::string TexteErreurDebug(const std::string& ATexte);
