// Fonts written as Type 3 fonts in a PDF that QPdfWriter made: a font of the families named,
// which Qt embeds as a CID TrueType font (Identity-H, two bytes a glyph), becomes Type 3 fonts
// of up to 256 glyphs each, every glyph a procedure filling the outline Qt reads from the
// embedded font program (QRawFont), with the widths the document was laid out with, so that
// nothing moves. The text that shows it is re-encoded one byte a glyph, with a change of font
// where a string reaches past the first 256 glyphs; every other byte of the content streams
// is kept. The CID font itself is no longer referenced and is not written.
// New streams are Flate-compressed when asked; hexadecimal encoding and encryption are the
// writer's, applied afterwards to these streams like to any other. Main thread only.
#pragma once

#include <string>
#include <vector>

class QPDF;

// The number of fonts converted.
int ConvertirPolicesType3(QPDF& APdf, const std::vector<std::string>& AFamilles, bool ACompresser);
