/*
 * Keeps one process-wide table from class name to hook, with a count of registrations, and uses it
 * to decide which widgets receive the application's palette. The library's own rows enter during
 * static initialisation and leave at exit, through the same two functions other units call. Access
 * to the entries is under the table's mutex, and lookups return copies, so callers hold no
 * reference into the map.
 */
#include "console/ui/controls/KVStyleHooks.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <map>
#include <mutex>

#include "platform/gui/Theme.h"

namespace
{
struct TEntree
{
  TStyleHook Hook;
  std::int32_t Compte = 0;
};

struct TTable
{
  std::mutex Verrou;
  std::map<std::string, TEntree> Entrees;
};

TTable& Table()
{
  // Built on the first call, so a registrar in another unit may run before this unit's statics. It
  // is complete before the registrar that first fills it, hence destroyed after it, and the
  // removals at exit still find a live map.
  static TTable s_table;
  return s_table;
}

// The library's classes and how they look under the console's sheets. The date edit
// registers itself with its unit.
const TEnregistrementStyleHooks::TLigne LIGNES_BIBLIOTHEQUE[] = {
    {"TKVNumericEdit", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
    {"TKVEditMask", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
    {"TKVEditPassword", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
    {"TKVSmartSearch", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
    {"TKVPageControl", "TTabControlStyleHook", TPeintureStyle::ParFusion},
    {"TKVScrollBox", "TScrollBoxStyleHook", TPeintureStyle::ParFusion},
    {"TKVListBox", "TListBoxStyleHook", TPeintureStyle::ParFusion},
    {"TKVToolBar", "TToolBarStyleHook", TPeintureStyle::ParFusion},
    {"TKVButton", "TButtonStyleHook", TPeintureStyle::ParFusion},
    {"TKVScrollBar", "TStyleHook", TPeintureStyle::ParFusion},
    {"TKVProgressBar", "TKVProgressBarStyleHook", TPeintureStyle::ParSonCode},
    {"TKVTrackBar", "TTrackBarStyleHook", TPeintureStyle::ParFusion},
};
const TEnregistrementStyleHooks g_stylesBibliotheque(LIGNES_BIBLIOTHEQUE);
}  // namespace

void EnregistrerStyleHook(const std::string& AClasse, const TStyleHook& AHook)
{
  std::lock_guard v(Table().Verrou);
  TEntree& e = Table().Entrees[AClasse];
  // A new entry counts 0, so only the first registration stores its hook. Two registrations give
  // 2; one removal leaves 1 and the entry stays.
  if (e.Compte++ == 0) e.Hook = AHook;
}

void RetirerStyleHook(const std::string& AClasse)
{
  std::lock_guard v(Table().Verrou);
  const auto it = Table().Entrees.find(AClasse);
  if (it != Table().Entrees.end() && --it->second.Compte <= 0) Table().Entrees.erase(it);
}

bool StyleHookDe(const std::string& AClasse, TStyleHook& AHook)
{
  std::lock_guard v(Table().Verrou);
  const auto it = Table().Entrees.find(AClasse);
  if (it == Table().Entrees.end()) return false;
  AHook = it->second.Hook;
  return true;
}

std::int32_t CompteStyleHook(const std::string& AClasse)
{
  std::lock_guard v(Table().Verrou);
  const auto it = Table().Entrees.find(AClasse);
  return it == Table().Entrees.end() ? 0 : it->second.Compte;
}

void AppliquerStyleHook(QWidget* AWidget, const std::string& AClasse)
{
  TStyleHook hook;
  // The lookup has released the mutex by the time the palette is set.
  if (!AWidget || !StyleHookDe(AClasse, hook) || hook.Peinture != TPeintureStyle::ParFusion) return;
  if (Theme::ThemeActif().empty()) return;
  AWidget->setPalette(QApplication::palette());
}

void TEnregistrementStyleHooks::Enregistrer()
{
  for (std::size_t i = 0; i < FNombre; ++i) EnregistrerStyleHook(FLignes[i].Classe, {FLignes[i].Hook, FLignes[i].Peinture});
}

TEnregistrementStyleHooks::~TEnregistrementStyleHooks()
{
  for (std::size_t i = 0; i < FNombre; ++i) RetirerStyleHook(FLignes[i].Classe);
}
