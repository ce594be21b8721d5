// The current data server follows the user base: its row and reference by the kind of
// program, nothing once the base goes, and the reference of a link's host record.
#include <gtest/gtest.h>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Guid.h"
#include "framework/database/Xi.h"
#include "framework/transport/I_KvClientServeur.h"
#include "relay/ImplInfosServeurDonneesEnCours.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"

namespace
{
class InfosServeurDonnees : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()),
                                                    &FEvenementsBase, nullptr, nullptr, std::string(), false);
  }
  void TearDown() override { FGestion->LibererBase(); }
  TXiServeurDonnees& Table() { return *FGestion->GetBaseXiUTI()->ServeursDonnees(); }
  std::uint32_t NouveauServeur(const std::string& ANom)
  {
    TypeServeurDonnees s;
    Table().Defaut(s);
    s.GUID = TKVFactoryGUID::CreateGUID();
    s.NomSysteme = ANom;
    return Table().CreerArticle(s);
  }

  TGestionnaireInvocateursMultiples FEvenementsBase{geiAbandonner};
  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
};

class TNomFixe : public TObjetInterfacable, public virtual IFournisseurNomServeurDonnees
{
  KV_CLASSE(TNomFixe, TObjetInterfacable)
  KV_INTERFACES(IFournisseurNomServeurDonnees)
  explicit TNomFixe(std::string ANom) : TObjetInterfacable(true), FNom(std::move(ANom)) {}
  std::string GetNomServeurDonnees() override { return FNom; }

private:
  std::string FNom;
};
KV_CLASSE_IMPL(TNomFixe)
}  // namespace

// The relay: the table's single server, recomputed at each change, 0 once the base is freed
// and again once a new base has no single server yet.
TEST_F(InfosServeurDonnees, RelaisSuitLeServeurUniqueDeLaBase)
{
  auto infos = NouveauRef<TInfosServeurDonneesEnCours>(GAI_Zororo, FGestion.get(), nullptr, nullptr);
  EXPECT_EQ(infos->GetNumero(), 0u);
  FGestion->InstancierBase();
  const std::uint32_t unique = NouveauServeur("MonoServeur");
  ASSERT_NE(unique, 0u);
  Table().SetNumeroMonoServeur(unique);
  NouveauServeur("Autre");  // a change of the base
  EXPECT_EQ(infos->GetNumero(), unique);
  EXPECT_EQ(infos->GetReference(), Table().IdentDeNumero(unique));
  EXPECT_NE(infos->GetReference(), 0u);
  EXPECT_EQ(infos->GetNom(), "");

  FGestion->LibererBase();
  EXPECT_EQ(infos->GetNumero(), 0u);
  FGestion->InstancierBase();
  EXPECT_EQ(infos->GetNumero(), 0u);
  EXPECT_EQ(infos->GetReference(), 0u);
}

TEST_F(InfosServeurDonnees, SetNumeroPrendLaReferenceDeLaTable)
{
  auto infos = NouveauRef<TInfosServeurDonneesEnCours>(GAI_Zororo, FGestion.get(), nullptr, nullptr);
  FGestion->InstancierBase();
  const std::uint32_t n = NouveauServeur("Un");
  infos->SetNumero(n);
  EXPECT_EQ(infos->GetNumero(), n);
  EXPECT_EQ(infos->GetReference(), Table().IdentDeNumero(n));
  EXPECT_THROW(infos->SetNumero(n + 100), EExceptionArticleInexistant);
  EXPECT_EQ(infos->GetNumero(), n);  // a refused row changes nothing
  infos->SetNumero(0);
  EXPECT_EQ(infos->GetNumero(), 0u);
  EXPECT_EQ(infos->GetReference(), 0u);
}

// A data server program finds its row by its name; a client program by the reference
// its link's host record carries, and forgets both when the link goes.
TEST_F(InfosServeurDonnees, ServeurParNomEtClientParReference)
{
  FGestion->InstancierBase();
  const std::uint32_t a = NouveauServeur("A");
  const std::uint32_t b = NouveauServeur("B");
  auto serveur = NouveauRef<TInfosServeurDonneesEnCours>(GAI_ServeurDonnees, FGestion.get(), NouveauRef<TNomFixe>("B").get(), nullptr);
  EXPECT_EQ(serveur->GetNumero(), b);

  TGestionnaireInvocateursMultiples lien(geiAbandonner);
  auto client = NouveauRef<TInfosServeurDonneesEnCours>(GAI_Client, FGestion.get(), nullptr, &lien);
  TEnvoiHostServeur host;
  host.FIdentServeurDonnees = Table().IdentDeNumero(a);
  host.FIdentifiantBase = "base-1";
  lien.GetInvocateur<TEvenementReceptionHostServeur>().Invoquer(host);
  EXPECT_EQ(client->GetReference(), host.FIdentServeurDonnees);
  EXPECT_EQ(client->GetNom(), "base-1");
  NouveauServeur("C");
  EXPECT_EQ(client->GetNumero(), a);
  lien.GetInvocateur<TEvenementChangementActivationTcp>().Invoquer(false);
  EXPECT_EQ(client->GetNumero(), 0u);
  EXPECT_EQ(client->GetReference(), 0u);
}
