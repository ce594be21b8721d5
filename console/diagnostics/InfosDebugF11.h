// The spy's debug information: what it computes about the selected control (share of
// visible controls in its subtree) and what the control says of itself (debug texts by
// kind, debug commands), as titled HTML sections.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/panels/InfoDebug.h"

class QWidget;
class TCanvas;
class THtmlContent;

struct TSectionDebugF11
{
  std::string Titre;
  std::string Contenu;  // HTML; empty for a title alone
};

// Which sections are asked; the captions are the strip's check boxes'.
struct TChoixSectionsF11
{
  bool Efficience = true;
  bool Images = true;
  std::array<bool, 5> Textes{};  // by TypeDebugGenerique
};

// "." for no control; the visible share in percent, on orange below 50, on red below 30.
std::string TexteEfficience(std::int32_t AVisibles, std::int32_t AInvisibles);
// The class table of AControle's descendants; empty without one.
std::string TableEfficience(const QWidget* AControle);
// The section's title line as the viewer receives it.
std::string TitreSectionHtml(const std::string& ATitre);
// The sections of AControle in the panel's order. AImages gives the drawn-images table
// (empty when none); AMenuHtml renders a popup menu (empty for a control without one).
std::vector<TSectionDebugF11> SectionsInfosDebug(QWidget* AControle, const TChoixSectionsF11& AChoix,
                                                 const std::string& AImages, const std::string& AMenuHtml);
// The control's debug commands, or null when it offers none.
std::unique_ptr<TDbgCommandList> CommandesDebug(QWidget* AControle);
// Runs command number APosition of the control's list (asked again); false when absent.
bool ExecuterCommandeDebug(QWidget* AControle, std::int32_t APosition);

// Over each picture of ADocument left undrawn (too small for its place), the notice in
// red inside its parent block's zone, on the viewer's canvas.
void SignalerImagesNonDessinees(THtmlContent& ADocument, TCanvas& ACanvas);
inline constexpr const char* TexteImageNonDessinee = "Agrandir pour voir l'image";

// Captions of the strip's check boxes.
extern const char* const CaptionsDebugF11[5];
inline constexpr const char* CaptionEfficienceF11 = "Efficience";
inline constexpr const char* CaptionImagesF11 = "Images";
