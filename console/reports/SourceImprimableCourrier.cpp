/*
 * Compares two mail recipients field by field, stopping at the first difference; ChampsCourrier
 * takes no part, so recipients that differ only in their postal fields count as equal.
 */
#include "console/reports/SourceImprimableCourrier.h"

bool TypeDestinataireImpressionCourrier::Equals(const TypeDestinataireImpressionCourrier& AAutre) const
{
  return GenreIndividu == AAutre.GenreIndividu && Nom == AAutre.Nom && NumeroRessource == AAutre.NumeroRessource &&
         GenreCible == AAutre.GenreCible && NomCible == AAutre.NomCible && NomClasseCible == AAutre.NomClasseCible &&
         NumeroCible == AAutre.NumeroCible && EnvoyerMail == AAutre.EnvoyerMail &&
         NumeroSupport == AAutre.NumeroSupport && PremierePagePaysage == AAutre.PremierePagePaysage &&
         ClassDestinataire == AAutre.ClassDestinataire;
}
