// What the relay knows of the published base: one event per real change.
#include <gtest/gtest.h>

#include <vector>

#include "framework/database/net/InfosBasePublieeServeur.h"

// Subscribes to the information on a published base, sets each property to equal and different
// values, and checks that only a real change raises an event, once the new value is in place.
TEST(InfosBasePublieeServeur, UnEvenementParChangementReel)
{
  TGestionnaireInvocateursMultiples gestionnaire(geiPoursuivre);
  TRef<TImplInfosBasePublieeServeur> infos = NouveauRef<TImplInfosBasePublieeServeur>(gestionnaire);
  std::vector<TypeEventInfosBasePublieeServeur> evenements;
  std::vector<std::string> nomsVus;
  // Subscribed before the first setter, so that no event is missed.
  gestionnaire.GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Abonner(
      [&](IInfosBasePublieeServeur* AInfos, TypeEventInfosBasePublieeServeur AType) {
        evenements.push_back(AType);
        nomsVus.push_back(AInfos->GetNomBase());
      });
  IInfosBasePublieeServeur* i = infos.get();
  EXPECT_EQ(i->GetEtatCharge(), 0);
  EXPECT_EQ(i->GetNomBase(), "");
  EXPECT_EQ(i->GetIdentifiantBase(), "");
  EXPECT_EQ(i->GetGenreBase(), 0);

  i->SetNomBase("Collège Nord");
  i->SetNomBase("Collège Nord");
  i->SetNomBase("collège Nord");  // compared exactly
  // Equal to the initial value, like the empty identifier further down, so neither raises an
  // event.
  i->SetEtatCharge(0);
  i->SetEtatCharge(1);
  i->SetEtatCharge(1);
  i->SetIdentifiantBase("");
  i->SetIdentifiantBase("{B1}");
  i->SetGenreBase(2);
  i->SetGenreBase(2);

  // Ten calls give five events: two for the name, as the change of case counts, and one for each
  // other property.
  EXPECT_EQ(evenements, (std::vector<TypeEventInfosBasePublieeServeur>{IBPS_NomBaseChange, IBPS_NomBaseChange, IBPS_EtatChargeChange,
                                                                       IBPS_IdentifiantBaseChange, IBPS_GenreBaseChange}));
  EXPECT_EQ(nomsVus.front(), "Collège Nord") << "the value is stored before subscribers hear";
  EXPECT_EQ(i->GetNomBase(), "collège Nord");
  EXPECT_EQ(i->GetEtatCharge(), 1);
  EXPECT_EQ(i->GetIdentifiantBase(), "{B1}");
  EXPECT_EQ(i->GetGenreBase(), 2);
}
