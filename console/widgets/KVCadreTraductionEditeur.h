// One help message described, not coded: a JSON text compiled into the program as the
// resource ":/RT_HTML/<name>", giving the message's HTML ("html", a raw-string typed
// variable), its title ("titre"), the kind of box that shows it ("type": 1 general
// dialog, 2 information, 3 confirmation, 4 assistant; any other: none), the width of the
// laid-out text at 96 DPI ("width", 800) and the buttons ("boutons", a typed variable
// holding the set of buttons as an unsigned decimal, bit n for the button of ordinal n;
// "Fermer" when absent). The panel reads one description and owns the viewer (at most 768
// design pixels high, then it scrolls) and the box it builds. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include <QPointer>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/panels/KVSkinPanel.h"

class TKVHTMLViewer;
class TStream;

// The resource holding the description of that name.
std::string CheminDescriptionMessage(const std::string& ANom);

class TKVTraductionEditeur : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVTraductionEditeur, TKVCustomSkinPanel)
public:
  // The height of the text shown at most, at 96 DPI; a longer text scrolls.
  static constexpr std::int32_t HauteurMaxContenu = 768;
  static constexpr std::int32_t LargeurDefaut = 800;

  explicit TKVTraductionEditeur(QWidget* AOwner = nullptr);
  ~TKVTraductionEditeur() override;

  // Raises EResNotFound when no description has that name.
  void Charger(const std::string& ANomRessource);
  void ChargerFlux(TStream& AFlux);

  std::uint8_t Genre() const { return FGenre; }
  TKVHTMLViewer* Viewer() const { return FViewer; }
  // nullptr before loading or when the kind shows no box.
  TKVCustomBoiteDeDialogue* Boite() const { return FBoite; }
  const std::string& NomRessource() const { return FNomRessource; }

private:
  std::uint8_t FGenre = 0;
  QPointer<TKVHTMLViewer> FViewer;  // owned; the box shows it as its content
  QPointer<TKVCustomBoiteDeDialogue> FBoite;  // owned
  std::string FNomRessource;
};
