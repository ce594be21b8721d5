// The console's handler of the framework's simple messages: each request becomes one of
// the skinned message boxes, and the answer is the modal result of the button pressed
// (6 yes, 7 no, 2 cancel, 1 OK or close, 4 retry, 14 yes to all, 13 no to all). GUI
// thread only; the framework's message functions never call it from another thread.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "framework/application/I_MessageSimple.h"

class TGestionMessageSimpleSkin : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TGestionMessageSimpleSkin, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  explicit TGestionMessageSimpleSkin(std::int32_t AGenre);

  // The dialog buttons of a request's button set (bits 0 to 8).
  static TKVBDBoutons BoutonsDialogue(std::uint16_t ABoutons);
  // What the box's text needs: 300 at least, else the widest line plus 30 (the title in
  // bold too), in Arial 9.
  static std::int32_t LargeurAutomatique(const std::string& AMessage, const std::string& ATitre);

  // IGestionMessageSimple
  // AModal: nothing is shown when false. AControle (a QWidget, or null) is shown in
  // place of the text and given back its parent and alignment afterwards. ALiberer:
  // wait for the answer and free the box. ACaseACocher: 1 not stackable, 2 stackable,
  // else left as the box has it. AOptions bit 0: the text is HTML.
  std::int32_t AfficherMessage(bool AModal, const std::string& AMessage, const std::string& ATitre,
                               std::uint8_t AGenre, std::uint16_t ABoutons, void* AControle, bool AAjusterLargeur,
                               bool ALiberer, std::uint8_t ACaseACocher, std::uint8_t AOptions) override;
  // ADelai in milliseconds (0: none): the box closes itself once it has run out.
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t ADelai,
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool AFlag1, std::uint8_t AEmpilable,
                                        std::uint8_t AOptions) override;
  std::int32_t GenreGestionnaire() override { return FGenre; }

private:
  std::int32_t FGenre;
};
