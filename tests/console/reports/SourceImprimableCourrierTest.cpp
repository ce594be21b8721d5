/*
 * Checks which fields of a mail recipient decide equality. A builder gives a filled reference
 * recipient, and a table of small edits is applied to copies of it, each with the verdict Equals
 * must return. A row that fails is named by its label.
 */
#include <gtest/gtest.h>

#include <functional>

#include "console/reports/SourceImprimableCourrier.h"
#include "framework/core/Exceptions.h"

namespace source_imprimable_courrier_test
{
// The values must differ from those the table assigns, such as NumeroCible 7 here against 8 there.
// With equal values an edit would change nothing, and a row expecting inequality would fail.
TypeDestinataireImpressionCourrier SourceCourrierTest_Destinataire()
{
  TypeDestinataireImpressionCourrier d;
  d.GenreIndividu = 2;
  d.Nom = "Martin";
  d.NumeroRessource = 41;
  d.GenreCible = 1;
  d.NomCible = "Responsable";
  d.NomClasseCible = "TResponsable";
  d.NumeroCible = 7;
  d.EnvoyerMail = true;
  d.NumeroSupport = 3;
  d.PremierePagePaysage = false;
  d.ClassDestinataire = Exception::ClasseStatique();
  d.ChampsCourrier.Nom = "Martin";
  d.ChampsCourrier.Ville = "Lille";
  return d;
}

// Recipients are told apart by every field but their postal ones.
TEST(DestinataireImpressionCourrier, EgaliteHorsChampsPostaux)
{
  const TypeDestinataireImpressionCourrier a = SourceCourrierTest_Destinataire();
  using Modif = std::function<void(TypeDestinataireImpressionCourrier&)>;
  struct Cas
  {
    const char* Nom;
    Modif Modifier;
    bool Egaux;
  } cas[] = {
      {"identiques", [](auto&) {}, true},
      {"champs postaux", [](auto& d) { d.ChampsCourrier.Ville = "Douai"; d.ChampsCourrier.NombrePages = 3; }, true},
      {"genre d'individu", [](auto& d) { d.GenreIndividu = 3; }, false},
      {"nom, casse", [](auto& d) { d.Nom = "MARTIN"; }, false},
      {"ressource", [](auto& d) { d.NumeroRessource = 42; }, false},
      {"genre de cible", [](auto& d) { d.GenreCible = 0; }, false},
      {"nom de cible", [](auto& d) { d.NomCible = "responsable"; }, false},
      {"classe de cible", [](auto& d) { d.NomClasseCible = "TEleve"; }, false},
      {"numéro de cible", [](auto& d) { d.NumeroCible = 8; }, false},
      {"mail", [](auto& d) { d.EnvoyerMail = false; }, false},
      {"support", [](auto& d) { d.NumeroSupport = 4; }, false},
      {"paysage", [](auto& d) { d.PremierePagePaysage = true; }, false},
      {"classe", [](auto& d) { d.ClassDestinataire = EAbort::ClasseStatique(); }, false},
  };
  for (const Cas& k : cas)
  {
    // A fresh copy for each row keeps edits from piling up; otherwise, after the first differing
    // row, the later ones would be unequal whatever their own field did.
    TypeDestinataireImpressionCourrier b = a;
    k.Modifier(b);
    // Compared in both directions, since a field tested on one side only could give two different
    // answers.
    EXPECT_EQ(a.Equals(b), k.Egaux) << k.Nom;
    EXPECT_EQ(b.Equals(a), k.Egaux) << k.Nom;
  }
}
}  // namespace source_imprimable_courrier_test
