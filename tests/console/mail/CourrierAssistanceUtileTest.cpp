// The support mail's launch: which attachments the mail carries (offered, available,
// kept by the user, written without failure), and the mail handed to the collector.
#include <gtest/gtest.h>

#include "console/framework/PieceJointeJournalEvenement.h"
#include "console/mail/CourrierAssistanceUtile.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Flux.h"

namespace courrier_assistance_test
{
class TPieceEssai : public TObjetInterfacable, public virtual IPieceJointeCourrierAssistance
{
  KV_INTERFACES(IPieceJointeCourrierAssistance)
public:
  using Heritee = TObjetInterfacable;
  TPieceEssai(std::string ANom, bool AProposee, bool ADisponible, bool ASelectionnee, bool AEcrit)
      : TObjetInterfacable(true), FNom(std::move(ANom)), FProposee(AProposee), FDisponible(ADisponible),
        FSelectionnee(ASelectionnee), FEcrit(AEcrit)
  {
  }
  bool GetSelectionnee() override { return FSelectionnee; }
  void SetSelectionnee(bool AValeur) override { FSelectionnee = AValeur; }
  bool EstDisponible() override { return FDisponible; }
  bool EstProposee() override { return FProposee; }
  std::string GetDescription() override { return "pièce " + FNom; }
  std::string GetNomFichier() override { return FNom; }
  bool Ecrire(TStream& AFlux) override
  {
    if (!FEcrit) return false;
    AFlux.WriteBuffer(FNom.data(), static_cast<std::int64_t>(FNom.size()));
    return true;
  }

private:
  std::string FNom;
  bool FProposee, FDisponible, FSelectionnee, FEcrit;
};

TEST(CourrierAssistanceUtile, PiecesGardeesEtRecueil)
{
  auto recueil = NouveauRef<TRecueilCourriersAssistance>();
  TSingletonDictionnaireExtensions::AjouterExtension(IRecueilCourriersAssistance::IID, TRef<IInterface>(recueil.get()));
  struct Cas
  {
    const char* Nom;
    bool Proposee, Disponible, Selectionnee, Ecrit, Jointe;
  } cas[] = {
      {"gardee", true, true, true, true, true},     {"non proposee", false, true, true, true, false},
      {"indisponible", true, false, true, true, false}, {"decochee", true, true, false, true, false},
      {"en echec", true, true, true, false, false},
  };
  std::vector<TRef<IPieceJointeCourrierAssistance>> pieces;
  for (const Cas& c : cas)
    pieces.emplace_back(NouveauRef<TPieceEssai>(c.Nom, c.Proposee, c.Disponible, c.Selectionnee, c.Ecrit));
  pieces.emplace_back(nullptr);
  TRef<TCourrierAssistancePrepare> courrier =
      TCourrierAssistanceUtile::Lancer(nullptr, nullptr, nullptr, "Sujet", "Texte", pieces);
  TSingletonDictionnaireExtensions::SupprimerExtension(IRecueilCourriersAssistance::IID);

  ASSERT_EQ(recueil->Courriers().size(), 1u);
  EXPECT_EQ(recueil->Courriers()[0].get(), courrier.get());
  EXPECT_EQ(courrier->Sujet(), "Sujet");
  EXPECT_EQ(courrier->Texte(), "Texte");
  ASSERT_EQ(courrier->Pieces().size(), 1u);
  EXPECT_EQ(courrier->Pieces()[0].NomFichier, "gardee");
  EXPECT_EQ(courrier->Pieces()[0].Description, "pièce gardee");
  EXPECT_EQ(courrier->Pieces()[0].Contenu, "gardee");

  // Without a collector the mail is only prepared.
  EXPECT_EQ(TCourrierAssistanceUtile::Lancer(nullptr, nullptr, nullptr, "", "", pieces)->Pieces().size(), 1u);
  EXPECT_EQ(recueil->Courriers().size(), 1u);
}
}  // namespace courrier_assistance_test
