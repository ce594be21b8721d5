#include "console/shell/interfaces/ActionsAssistance.h"

#include "console/ui/draw/KVPNGImage.h"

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

TActionFooter::TActionFooter(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                             TColor ACaptionClr, TypeCtrlFooter ACtrlFooter)
    : TActionAssistance(std::move(ACaption), AImgAssistance, AProprietaireImage, ACaptionClr),
      FCtrlFooter(ACtrlFooter)
{
}
