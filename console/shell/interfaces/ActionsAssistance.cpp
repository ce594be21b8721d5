/*
 * Holds the clickable support actions and opens the address that a question carries. Captions and
 * addresses are moved in, while the picture stays a raw pointer with a flag that decides whether
 * the destructor frees it. Executing a question passes its address through the link check, then to
 * the desktop's opener, whose failure comes out as an exception.
 */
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
  // A borrowed picture is left to its owner. An owned one may be nil, as deleting a null pointer
  // does nothing.
  if (FProprietaireImage) delete FImgAssistance;
}

TActionQuestion::TActionQuestion(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                                 TColor ACaptionClr, std::string AUrl)
    : TActionAssistance(std::move(ACaption), AImgAssistance, AProprietaireImage, ACaptionClr), FUrl(std::move(AUrl))
{
}

void OuvrirAdresseAssistance(const std::string& AAdresse)
{
  // The desktop's opener, never the address run as a program, and only for an address the
  // rule of clicked links lets through.
  if (!OuvrirAvecShell(VerifierLienCliquable(AAdresse), "open"))
    throw Exception(ProcessusExterne_RS_ErreurShellExecuteEx_SDS, {AAdresse, 0, ProgrammeOuverture()});
}

void TActionQuestion::Execute() { OuvrirAdresseAssistance(FUrl); }

TActionFooter::TActionFooter(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                             TColor ACaptionClr, TypeCtrlFooter ACtrlFooter)
    : TActionAssistance(std::move(ACaption), AImgAssistance, AProprietaireImage, ACaptionClr),
      FCtrlFooter(ACtrlFooter)
{
}
