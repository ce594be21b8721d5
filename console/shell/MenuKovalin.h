// The internal menu of the main window: whether this machine shows it (a value of the
// machine's registry when the product's options ask for the check), and the ready-made
// actions it can be completed with, among them one per deployment environment. GUI
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/shell/interfaces/ListeActions.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IInformationApplication;
class TKVMenuItem;

KV_RESOURCESTRING(MenuKovalin_RS_EnvironnementProduction, "Environnement Production")
KV_RESOURCESTRING(MenuKovalin_RS_EnvironnementPreProduction, "Environnement PréProduction")
KV_RESOURCESTRING(MenuKovalin_RS_EnvironnementDeveloppement, "Environnement Développement")

// The machine key holding the text value "MenuKovalin".
inline constexpr const char* CleRegistreMenuKovalin = "SOFTWARE\\Kovalin\\Consoral\\Interne";

class TActionMenuKovalin : public TAction
{
public:
  explicit TActionMenuKovalin(const std::string& ACaption) : TAction(ACaption) {}
};

// Checked while the application's environment is its own; choosing it sets it.
class TActionMenuKovalinEnvironnement : public TActionMenuKovalin
{
public:
  // 0 production, 1 pre-production, 2 development.
  TActionMenuKovalinEnvironnement(std::uint8_t AEnvironnement, IInformationApplication* AInformationApplication);
  bool Update() override;
  bool Execute() override;
  std::uint8_t Environnement() const { return FEnvironnement; }

private:
  std::uint8_t FEnvironnement;
  TRef<IInformationApplication> FInformationApplication;
};

// An item that owns its action: when it goes, the link goes first, then the action.
class TMenuItemKovalin : public TKVMenuItem
{
public:
  explicit TMenuItemKovalin(QObject* AProprietaire = nullptr) : TKVMenuItem(AProprietaire) {}
  // The item shows the action and owns it from now on.
  void SetActionPropre(std::unique_ptr<TAction> AAction);
};

class TMenuKovalin
{
public:
  TMenuKovalin() = delete;
  // True unless the product's options ask for the registry check; then true exactly when
  // the machine key exists and its "MenuKovalin" value is "1".
  static bool EstVisible();
  // When the menu may show: a line above its former items, the actions above it in
  // array order (the menu owns them), a line, and the three environments when the
  // application lets one be chosen. Answers EstVisible; changes nothing when false.
  static bool Configurer(TKVMenuItem& AMenuKovalin, IInformationApplication* AInformationApplication,
                         std::vector<std::unique_ptr<TActionMenuKovalin>> AActions);
};
