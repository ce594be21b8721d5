/*
 * Builds an HTML table of password rules and shows it in the viewer. AfficherContraintes sets the
 * size limits, then passes on the text from HtmlContraintes, which is static and needs no widget;
 * that one takes each row's wording from TexteContrainte.
 */
#include "console/widgets/ViewerContraintesMotDePasse.h"

#include "console/html/KVHTMLUtils.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL(TViewerContraintesMDP)

namespace
{
// Only the Taille row uses ATailleMin, put in place of "%d": 8 gives "contenir au moins 8
// caractères".
std::string TexteContrainte(TLigneAAfficher ALigne, std::int32_t ATailleMin)
{
  switch (ALigne)
  {
    case Taille: return Format(LoadResString(ViewerContraintesMotDePasse_RS_Taille), {ATailleMin});
    case Chiffre: return LoadResString(ViewerContraintesMotDePasse_RS_Chiffre);
    case Lettre: return LoadResString(ViewerContraintesMotDePasse_RS_Lettre);
    case Special: return LoadResString(ViewerContraintesMotDePasse_RS_Special);
    case MajMin: return LoadResString(ViewerContraintesMotDePasse_RS_MajMin);
    case Login: return LoadResString(ViewerContraintesMotDePasse_RS_Login);
    case NouveauMDP: return LoadResString(ViewerContraintesMotDePasse_RS_MotDePasseDifferent);
  }
  // Reached only by a value outside the enumeration; its row then has an empty text.
  return {};
}
}  // namespace

TViewerContraintesMDP::TViewerContraintesMDP(QWidget* AParent) : TKVHTMLViewer(AParent) {}

TViewerContraintesMDP::~TViewerContraintesMDP() { CommencerDestruction(); }

std::string TViewerContraintesMDP::HtmlContraintes(std::int32_t ATailleMin, const TLignesAAfficher& ALignes,
                                                   TOptionsAffichageContraintes AOptions)
{
  // Texts are escaped (a translation may bring markup characters); their line breaks
  // stay breaks.
  std::string html = "<div>" + HtmlEscapeLines(LoadResString(ViewerContraintesMotDePasse_RS_Titre)) + "</div><table>";
  // The map is ordered by row: the display order whatever the caller's filling order.
  for (const auto& [ligne, respectee] : ALignes)
  {
    const std::string texte = HtmlEscapeLines(TexteContrainte(ligne, ATailleMin));
    // The map's flag counts only with oacMarques. Without it a met and an unmet rule look the
    // same, and an empty 22 px cell keeps the texts indented.
    if (AOptions.Contient(oacMarques))
    {
      const std::string image = std::string("<img style=\"margin-left: 3px; margin-right: 3px;\" resourceid=\"") +
                                (respectee ? "CocheVerte" : "CocheCroixRouge") + "\"/>";
      html += "<tr><td style=\"vertical-align: top;\">" + image + "</td><td>" + texte + "</td></tr>";
    }
    else
      html += "<tr><td style=\"width: 22px;\"></td><td>" + texte + "</td></tr>";
  }
  return html + "</table>";
}

void TViewerContraintesMDP::AfficherContraintes(std::int32_t ATailleMin, const TLignesAAfficher& ALignes,
                                                TOptionsAffichageContraintes AOptions)
{
  // Without a parent, the viewer's own width serves. The limits come before the HTML so that they
  // already apply when the content arrives.
  SetAutoSizeLimits(parentWidget() ? parentWidget()->width() : width(), HauteurMax);
  SetHTML(HtmlContraintes(ATailleMin, ALignes, AOptions));
}
