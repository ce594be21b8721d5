/*
 * Builds the debug view of one control from two sources: a recursive count of visible and hidden
 * widgets below it, and the texts the control gives through IInfoDebug. SectionsInfosDebug
 * assembles both into titled sections, together with image and menu HTML its caller has already
 * rendered. Commands take a separate path, where the control is asked for its list again at each
 * execution. SignalerImagesNonDessinees works on a document that has already been drawn, because
 * it recognises an undrawn picture by its lack of rectangles. Nothing is kept between calls.
 */
#include "console/diagnostics/InfosDebugF11.h"

#include <map>

#include <QWidget>

#include "console/diagnostics/ArbreControlesF11.h"

#include "console/html/KVDrawHTML.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Format.h"

// Indexed by TypeDebugGenerique, so the order here must follow that enumeration or sections get
// the wrong titles.
const char* const CaptionsDebugF11[5] = {"Erreur", "Recommandation", "InfoColonnes", "Menu", "Infos"};

namespace
{
// Visible here is the control's own flag and its ancestors' up to its window.
bool VisibleJusquEnHaut(const QWidget* AControle)
{
  // isVisibleTo leaves out the window's own state, so that is tested separately: in a hidden
  // window every control counts as invisible.
  const QWidget* fenetre = AControle->window();
  return fenetre->isVisible() && AControle->isVisibleTo(fenetre);
}

struct TypeInfoCtrl
{
  std::int32_t Visible = 0;
  std::int32_t InVisible = 0;
};

// Counts the descendants by class, leaving out AControle itself.
void Compter(const QWidget* AControle, std::map<std::string, TypeInfoCtrl>& AClasses)
{
  for (QObject* o : AControle->children())
  {
    auto* w = qobject_cast<QWidget*>(o);
    // A child that is a window of its own is skipped along with everything below it.
    if (!w || w->isWindow()) continue;
    TypeInfoCtrl& info = AClasses[NomClasseControle(w)];
    if (VisibleJusquEnHaut(w))
      ++info.Visible;
    else
      ++info.InVisible;
    // The descent continues under hidden controls, so a hidden panel with ten children adds eleven
    // invisible controls.
    Compter(w, AClasses);
  }
}

std::string Cellule(std::int32_t ANombre) { return ANombre == 0 ? std::string() : std::to_string(ANombre); }

template <class I>
TRef<I> Interface(QWidget* AControle)
{
  // A widget that is not a TKVControle gives a null reference, which callers treat like a control
  // lacking the interface.
  TKVControle* c = TKVControle::De(AControle);
  return c ? Supports<I>(c) : TRef<I>();
}
}  // namespace

std::string TexteEfficience(std::int32_t AVisibles, std::int32_t AInvisibles)
{
  if (AVisibles + AInvisibles <= 0) return ".";
  // Widened to 64 bits so that the multiplication by 100 cannot overflow. The division truncates:
  // 2 visible and 5 invisible give 28, shown on red; 1 and 1 give 50, shown plain.
  const std::int32_t p = static_cast<std::int32_t>(static_cast<std::int64_t>(AVisibles) * 100 / (AVisibles + AInvisibles));
  const std::string texte = std::to_string(p) + "%";
  if (p < 30)
    return Format("<span style=\"font-weight: bold; background-color: red; color: white;\">%s</span>", {texte});
  if (p < 50)
    return Format("<span style=\"font-weight: bold; background-color: orange; color: white;\">%s</span>", {texte});
  return texte;
}

std::string TableEfficience(const QWidget* AControle)
{
  if (!AControle) return {};
  std::map<std::string, TypeInfoCtrl> classes;
  Compter(AControle, classes);
  if (classes.empty()) return {};
  std::string lignes;
  std::int32_t visibles = 0, invisibles = 0;
  // The map is keyed by class name, so the rows come out in name order.
  for (const auto& [nom, info] : classes)
  {
    lignes += Format("<tr><td style=\"text-align: left;\">%s</td><td>%s</td><td>%s</td><td>%s</td></tr>",
                     {nom, Cellule(info.Visible), Cellule(info.InVisible), TexteEfficience(info.Visible, info.InVisible)});
    visibles += info.Visible;
    invisibles += info.InVisible;
  }
  // The last percentage comes from the summed counts, not from the rows' percentages: classes at 1
  // of 1 and 0 of 3 total 25%, not 50%.
  return Format("<table border=\"1\" style=\"text-align: center;\"><tr><th>CLASS</th><th>VISIBLE</th><th>INVISIBLE</th>"
                "<th>EFFICACITE</th></tr>%s<tr><th>%d</th><th>%d</th><th>%d</th><th>%s</th></tr></table>",
                {lignes, static_cast<std::int32_t>(classes.size()), visibles, invisibles,
                 TexteEfficience(visibles, invisibles)});
}

std::string TitreSectionHtml(const std::string& ATitre)
{
  return Format("<div style=\"text-decoration: underline; font-weight: bold;font-size: 9pt; margin-bottom: 6px;\">%s</div>",
                {ATitre});
}

std::vector<TSectionDebugF11> SectionsInfosDebug(QWidget* AControle, const TChoixSectionsF11& AChoix,
                                                 const std::string& AImages, const std::string& AMenuHtml)
{
  std::vector<TSectionDebugF11> sections;
  if (!AControle) return sections;
  if (AChoix.Efficience) sections.push_back({CaptionEfficienceF11, TableEfficience(AControle)});
  if (AChoix.Images) sections.push_back({CaptionImagesF11, AImages});
  // Shared by the two cases where the control has no menu text of its own: no dictionary at all,
  // or one without a dgInfosMenu entry.
  auto sectionMenu = [&]
  {
    if (AChoix.Textes[dgInfosMenu] && !AMenuHtml.empty()) sections.push_back({CaptionsDebugF11[dgInfosMenu], AMenuHtml});
  };
  std::unique_ptr<TypeDicoDebug> dico;
  if (TRef<IInfoDebug> info = Interface<IInfoDebug>(AControle)) dico = info->GetInfosDebug();
  if (dico)
  {
    for (const auto& [genre, texte] : dico->Textes())
      if (AChoix.Textes[genre]) sections.push_back({CaptionsDebugF11[genre], texte});
    std::string inutile;
    // A menu text from the control replaces AMenuHtml, so two Menu sections never appear. Only the
    // presence of the key matters; the value read is dropped.
    if (!dico->TryGetValue(dgInfosMenu, inutile)) sectionMenu();
  }
  else
    sectionMenu();
  return sections;
}

std::unique_ptr<TDbgCommandList> CommandesDebug(QWidget* AControle)
{
  if (TRef<ICommandesDebug> commandes = Interface<ICommandesDebug>(AControle)) return commandes->GetCommandesDebug();
  return nullptr;
}

bool ExecuterCommandeDebug(QWidget* AControle, std::int32_t APosition)
{
  // The list may have changed since the caller obtained APosition, hence the bounds test on the
  // new one. It must stay alive until Execute returns, since the command is passed by reference.
  std::unique_ptr<TDbgCommandList> liste = CommandesDebug(AControle);
  if (!liste || APosition < 0 || static_cast<std::size_t>(APosition) >= liste->size()) return false;
  const TDbgCommand& commande = (*liste)[static_cast<std::size_t>(APosition)];
  if (!commande.Execute) return false;
  commande.Execute(commande);
  return true;
}

void SignalerImagesNonDessinees(THtmlContent& ADocument, TCanvas& ACanvas)
{
  for (const auto& enfant : ADocument.ChildNodes())
  {
    auto* inline_ = dynamic_cast<THtmlInLine*>(enfant.get());
    if (inline_ && inline_->InLineType() == hiImg && inline_->Rects().empty())
    {
      // Without a parent block, or with an empty zone, there is no place for the notice and the
      // picture is passed over.
      THtmlContent* bloc = inline_->ParentBlock();
      TRect zone = bloc ? bloc->ZoneRect() : TRect{};
      if (!zone.IsEmpty())
      {
        ACanvas.Brush().Style = bsClear;
        ACanvas.Font().SetColor(CouleurRouge(false));
        ACanvas.DrawText(TexteImageNonDessinee, zone, DT_WORDBREAK | DT_NOPREFIX);
      }
    }
    SignalerImagesNonDessinees(*enfant, ACanvas);
  }
}
