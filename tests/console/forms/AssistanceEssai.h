// A support-action source for the support window's tests and the gallery: so many news,
// answers, services and footer items, each action with its own small picture (a disc of
// a colour), and the captions of the actions run, in order.
#pragma once

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/draw/KVPNGImage.h"
#include "framework/core/ObjetInterfacable.h"
#include "platform/gui/CouleursQt.h"

namespace assistance_essai
{
using TJournal = std::shared_ptr<std::vector<std::string>>;

// A disc on a transparent square.
inline TKVPngImage* Pastille(int ACote, TColor ACouleur)
{
  // The format carries an alpha channel, and the fill comes before any drawing because a new
  // QImage holds uninitialised pixels. Without it the area around the disc would show whatever was
  // in memory.
  QImage image(ACote, ACote, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(EnQColor(ACouleur));
  // The disc stays one pixel inside the square on each side, so its smoothed edge is not cut off:
  // a side of 32 gives a 30 by 30 ellipse placed at (1, 1).
  p.drawEllipse(1, 1, ACote - 2, ACote - 2);
  // Painting stops before the image is read to build the picture.
  p.end();
  return new TKVPngImage(image);
}

// Turns any of the action classes into one whose visibility is fixed at construction and whose
// execution only leaves a trace in the journal.
template <class Base>
class TActionEssai : public Base
{
public:
  // The journal and the visibility come first; the remaining arguments go to Base untouched, so
  // one template fits constructors of different lengths, such as the footer's with its extra
  // genre.
  template <class... A>
  TActionEssai(TJournal AJournal, TypeGenreVisibiliteActionAssistance AVisibilite, A&&... AArguments)
      : Base(std::forward<A>(AArguments)...), FJournal(std::move(AJournal)), FVisibilite(AVisibilite)
  {
  }
  TypeGenreVisibiliteActionAssistance Visibilite() const override { return FVisibilite; }
  // The journal must not be null here. As actions of different kinds write to the same one, it
  // gives their order across kinds too.
  void Execute() override { FJournal->push_back(this->Caption()); }

private:
  TJournal FJournal;
  TypeGenreVisibiliteActionAssistance FVisibilite;
};

struct TPied
{
  std::string Caption;
  TypeCtrlFooter Genre = cfLien;
  TypeGenreVisibiliteActionAssistance Visibilite = GVAA_Visible;
};

// Each getter builds new actions and hands them over to the caller, so a change to the fields
// below shows at the next call and leaves the actions already given out as they were.
class TFournisseurEssai : public TInterfacedObject, public virtual IFournisseurActionsAssistance
{
public:
  std::string NomImageEntete;
  // Captions "Question 1"…, "Réponse 1"…, "Service 1"…
  int NbQuestions = 0, NbReponses = 0, NbServices = 0;
  // Visibility by question number (from 1); visible otherwise.
  std::vector<std::pair<int, TypeGenreVisibiliteActionAssistance>> VisibilitesQuestions;
  std::vector<TPied> Pieds;
  // Longer captions, as a server gives them (the gallery).
  std::vector<std::string> TextesQuestions, TextesReponses, TextesServices;
  // Shared with every action built, so it stays valid for an action that outlives this source.
  // Clear its content rather than replace it: actions already built would keep writing to the
  // former one.
  TJournal Journal = std::make_shared<std::vector<std::string>>();

  std::string GetNomImageEntete() override { return NomImageEntete; }

  std::vector<std::unique_ptr<TActionQuestion>> GetQuestions() override
  {
    std::vector<std::unique_ptr<TActionQuestion>> r;
    for (int i = 1; i <= NbQuestions; ++i)
    {
      TypeGenreVisibiliteActionAssistance v = GVAA_Visible;
      // There is no early exit, so the last pair wins for a repeated number: with {2, a} then {2,
      // b}, question 2 gets b. Numbers outside 1 to NbQuestions match nothing.
      for (const auto& [n, vis] : VisibilitesQuestions)
        if (n == i) v = vis;
      r.push_back(std::make_unique<TActionEssai<TActionQuestion>>(Journal, v, Texte(TextesQuestions, "Question", i),
                                                                   Pastille(32, CouleurHex(0xE0701B)), true,
                                                                   CouleurHex(0x1452D2), "https://exemple.invalid/" + std::to_string(i)));
    }
    return r;
  }
  std::vector<std::unique_ptr<TActionReponse>> GetReponses() override
  {
    std::vector<std::unique_ptr<TActionReponse>> r;
    for (int i = 1; i <= NbReponses; ++i)
      r.push_back(std::make_unique<TActionEssai<TActionReponse>>(Journal, GVAA_Visible, Texte(TextesReponses, "Réponse", i),
                                                                  Pastille(32, clWhite), true, clWhite));
    return r;
  }
  std::vector<std::unique_ptr<TActionService>> GetServices() override
  {
    std::vector<std::unique_ptr<TActionService>> r;
    for (int i = 1; i <= NbServices; ++i)
      r.push_back(std::make_unique<TActionEssai<TActionService>>(Journal, GVAA_Visible, Texte(TextesServices, "Service", i),
                                                                  Pastille(24, CouleurHex(0x6B6E77)), true, clBlack));
    return r;
  }
  std::vector<std::unique_ptr<TActionFooter>> GetFooters() override
  {
    std::vector<std::unique_ptr<TActionFooter>> r;
    // The number and order of footers come from the list itself, not from a counter.
    for (const TPied& p : Pieds)
      r.push_back(std::make_unique<TActionEssai<TActionFooter>>(Journal, p.Visibilite, p.Caption, Pastille(20, clWhite),
                                                                 true, clWhite, p.Genre));
    return r;
  }

private:
  static std::string Texte(const std::vector<std::string>& ATextes, const char* ABase, int AN)
  {
    // AN counts from 1 and must not be lower. With two texts and three questions, numbers 1 and 2
    // take entries 0 and 1, and number 3 falls back to "Question 3".
    if (AN <= static_cast<int>(ATextes.size())) return ATextes[static_cast<std::size_t>(AN - 1)];
    return std::string(ABase) + " " + std::to_string(AN);
  }
};
}  // namespace assistance_essai
