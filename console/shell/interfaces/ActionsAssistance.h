// The support actions of the assistance form: a tile, a button or a link that runs
// something when it is clicked. The server's support source makes them (news, answers,
// personal services, footer items); the form that shows them owns them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/Graphiques.h"

class TKVPngImage;

// Opens a page in the browser; raises "L'adresse « … » n'est pas ouverte…" for an address
// the rule of clicked links refuses, the launcher's error "Impossible de lancer …" when the
// desktop's opener fails.
void OuvrirAdresseAssistance(const std::string& AAdresse);

enum TypeGenreVisibiliteActionAssistance : std::uint8_t { GVAA_Invisible, GVAA_VisibleDisabled, GVAA_Visible };

class TActionAssistance
{
public:
  // The picture is owned by the action (AProprietaireImage) or borrowed from an owner
  // that outlives it (the image cache); it may be nil. clNone: no caption colour of its own.
  TActionAssistance(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage,
                    TColor ACaptionClr = clNone);
  TActionAssistance(const TActionAssistance&) = delete;
  TActionAssistance& operator=(const TActionAssistance&) = delete;
  virtual ~TActionAssistance();

  const std::string& Caption() const { return FCaption; }
  TKVPngImage* ImgAssistance() const { return FImgAssistance; }
  bool ProprietaireImage() const { return FProprietaireImage; }
  TColor CaptionClr() const { return FCaptionClr; }

  virtual TypeGenreVisibiliteActionAssistance Visibilite() const = 0;
  virtual void Execute() = 0;

private:
  std::string FCaption;
  TKVPngImage* FImgAssistance;
  bool FProprietaireImage;
  TColor FCaptionClr;
};

// A current news item; opens its page's address in the browser.
class TActionQuestion : public TActionAssistance
{
public:
  TActionQuestion(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage, TColor ACaptionClr,
                  std::string AUrl);
  const std::string& Url() const { return FUrl; }
  TypeGenreVisibiliteActionAssistance Visibilite() const override { return GVAA_Visible; }
  // Raises the launcher's error when the address cannot be opened.
  void Execute() override;

private:
  std::string FUrl;
};

// A page of the maker's site.
class TActionReponse : public TActionAssistance
{
public:
  using TActionAssistance::TActionAssistance;
};

// A personal service (contact, download).
class TActionService : public TActionAssistance
{
public:
  using TActionAssistance::TActionAssistance;
};

// A footer item: a flat picture button (its caption as hint) or a text link.
enum TypeCtrlFooter : std::uint8_t { cfFlat, cfLien };

class TActionFooter : public TActionAssistance
{
public:
  TActionFooter(std::string ACaption, TKVPngImage* AImgAssistance, bool AProprietaireImage, TColor ACaptionClr,
                TypeCtrlFooter ACtrlFooter);
  TypeCtrlFooter CtrlFooter() const { return FCtrlFooter; }

private:
  TypeCtrlFooter FCtrlFooter;
};
