// Print errors. Printing code raises exceptions of the EExceptionImpression family;
// TExceptionImpression::Traiter shows the user what each kind calls for and says whether
// anything is left for the caller to report.
#pragma once

#include <exception>

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(ChainesImpression_RS_AucuneDonneeAImprimer, "Aucune donnée à imprimer !")
KV_RESOURCESTRING(ChainesImpression_RS_EspaceRestreint, "Espace trop restreint sur la page.")
KV_RESOURCESTRING(ChainesImpression_RS_ImpressionImpossible, "Impression impossible !")

// An abort that shows nothing.
KV_EXCEPTION_SIMPLE(EAbortImpression, EAbort)
// Skips the source being printed.
KV_EXCEPTION_SIMPLE(EAbortImpressionSource, EAbortImpression)
// Base of print errors.
KV_EXCEPTION_SIMPLE(EExceptionImpression, Exception)
// The user interrupted the print.
KV_EXCEPTION_SIMPLE(EExceptionImpressionInterruption, EExceptionImpression)
// An error the user is told about.
KV_EXCEPTION_SIMPLE(EExceptionImpressionAnnoncee, EExceptionImpression)
// Not enough room on the page.
KV_EXCEPTION_SIMPLE(EExceptionImpressionImpossibleEspace, EExceptionImpressionAnnoncee)
// An error of one block, which the layout skips.
KV_EXCEPTION_SIMPLE(EExceptionImpressionErreur, EExceptionImpressionAnnoncee)

// Nothing to print: "Aucune donnée à imprimer !".
class EExceptionImpressionAucuneDonnee : public EExceptionImpressionAnnoncee
{
  KV_EXCEPTION(EExceptionImpressionAucuneDonnee, EExceptionImpressionAnnoncee)
  EExceptionImpressionAucuneDonnee();
};

class TExceptionImpression
{
public:
  TExceptionImpression() = delete;
  // Shows what a print exception calls for: true when handled (nothing more to do), false
  // when the caller reports it its own way (any exception that is not announced to the
  // user, the interruption and the skipped block excepted).
  static bool Traiter(const std::exception& E);
};
