// What a control draws, as an HTML table for the structure spy: the pictures, pictogram
// glyphs and raw texts recorded by the drawn-images trace while the control and its
// widget children paint again. Main thread only: it repaints synchronously.
#pragma once

#include <string>

class QWidget;

// Empties the trace, repaints AControle and, recursively, its children that are widgets,
// then lists what the trace holds, one section per kind; empty when nothing was traced
// (the trace records only while the library option EspionStructureKovalin is on).
// APictosEnImages embeds pictures and glyphs as images; otherwise pictures are named
// for the image cache and glyphs drawn with the pictogram font. The trace stays filled.
std::string RapportImagesControle(QWidget* AControle, bool APictosEnImages);
