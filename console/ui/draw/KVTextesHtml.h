// The small HTML builders every screen writes its fragments with (escaped texts,
// pictures as "img" elements with a data URL) and the in-house HTML marker that tells a
// cell, a hint or a caption that its text is HTML to render.
//
// The marker is "<kovalinhtml!>" followed by a secret drawn at start-up, then "[n]" and
// the HTML. Marked texts never leave the process, so a text that came from a peer (a
// host name, a journal line) cannot carry the secret and is never taken for HTML, even
// when it begins with "<kovalinhtml!>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/Geometrie.h"

class TGraphic;

// "&", then "<", ">" and the double quote written as their entities.
std::string HtmlEscape(std::string_view AText);
// HtmlEscape, then each CR LF pair as "<br />" (a lone CR or LF stays).
std::string HtmlEscapeMultiLine(std::string_view AText);

// "margin: Tpx Rpx Bpx Lpx;" from the rectangle's Top, Right, Bottom and Left, wrapped
// in style="..." when asked; empty when the four are 0.
std::string MarginsToCss(const TRect& AMargins, bool AAsStyleAttribute);
// The data-URL prefix of a picture kind 0..6 (PNG, JPG, GIF, TIFF, BMP, WMF, EMF); empty
// for any other kind.
std::string_view PrefixeDonneesImage(std::int32_t AKind);
// <img ID TITLE MARGINS src="PREFIX BASE64"/>: each optional part empty when not given, so
// a bare element reads '<img  src="..."/>'. The title is escaped, the id is not.
std::string ImgElement(std::string_view ABase64, std::int32_t AKind, const TRect& AMargins, std::string_view ATitle,
                       std::string_view AId);
// An "img" element embedding the picture saved as PNG, its Base64 in lines of 76 with
// CR LF; empty for no picture or one without pixels. A picture enlarged for the screen
// that knows its resource is embedded at its resource's own size.
std::string GraphicToHtmlImg(TGraphic* AGraphic, std::int32_t AKind, const TRect& AMargins, std::string_view ATitle,
                             std::string_view AId);

// The marker's visible part; the secret follows it.
inline constexpr std::string_view MARQUEUR_KOVALIN_HTML = "<kovalinhtml!>";
// True only for a text marked by MakeKovalinHtml in this process.
bool IsKovalinHtml(std::string_view AText);
// The HTML behind the marker and its "[n]"; ANumber is n, or ADefault when n is absent or 0.
// Callers test with IsKovalinHtml first: the marker is removed by length, not checked.
// A "[" without "]" leaves the text whole and gives the default.
std::string ExtractKovalinHtml(std::string_view AText, std::int32_t& ANumber, std::int32_t ADefault);
// Empty for an empty text; else the marker, "[ANumber]" and the HTML.
std::string MakeKovalinHtml(std::string_view AHtml, std::int32_t ANumber);
