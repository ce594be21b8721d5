#include "console/shell/interfaces/ActionsAssistance.h"

#include "console/ui/draw/KVPNGImage.h"
#include "framework/application/ProcessusExterne.h"

TActionAssistance::TActionAssistance(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                                     TColor ACaptionClr)
    : FCaption(std::move(ACaption)),
      FImgAssistance(AImgAssistance),
      FProprietaireImage(AProprietaireImage),
      FCaptionClr(ACaptionClr)
{
}

TActionAssistance::~TActionAssistance()
{
  if (FProprietaireImage) delete FImgAssistance;
}

TActionQuestion::TActionQuestion(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                                 TColor ACaptionClr, std::string AUrl)
    : TActionAssistance(std::move(ACaption), AImgAssistance, AProprietaireImage, ACaptionClr), FUrl(std::move(AUrl))
{
}

void TActionQuestion::Execute()
{
  // Raises the launcher's error itself when the address cannot be opened.
  constexpr std::int32_t SW_SHOWMAXIMIZED = 3;
  ExecuterShell(FUrl, "", "", "open", false, SW_SHOWMAXIMIZED, true, nullptr);
}

TActionFooter::TActionFooter(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                             TColor ACaptionClr, TypeCtrlFooter ACtrlFooter)
    : TActionAssistance(std::move(ACaption), AImgAssistance, AProprietaireImage, ACaptionClr),
      FCtrlFooter(ACtrlFooter)
{
}
