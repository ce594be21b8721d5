// Draw with a changed font and get the original back whatever happens: the saver copies
// the font and puts the copy back when destroyed.
#pragma once

#include "platform/gui/Graphiques.h"

class TFontSauvegarde
{
public:
  // AFont is borrowed: it must outlive the saver.
  explicit TFontSauvegarde(TFont& AFont);
  ~TFontSauvegarde();
  TFontSauvegarde(const TFontSauvegarde&) = delete;
  TFontSauvegarde& operator=(const TFontSauvegarde&) = delete;

  const TFont& FontSauvegardee() const { return FFontSauvegarde; }

private:
  TFont FFontSauvegarde;
  TFont& FFontReference;
};
