// The base object over the real base file: a base of the test schema saved, appended
// to and read back by another base object, through its IBaseFichierNet side.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/database/net/BaseGroupesTemoin.h"

namespace
{
using namespace tcs;
using bft::TInstanciateurFichier;
using bft::TPersonnalisationFichier;
}  // namespace

KV_CLASSE_IMPL(bft::TPersonnalisationFichier)
KV_CLASSE_IMPL(bft::TInstanciateurFichier)

namespace
{
// Each side of the test builds one of these from scratch, so two instances can agree on groups,
// identifier and version only through what the file at AChemin carried.
struct TBaseSurFichier
{
  // Declared before Base, which is given its address: members are destroyed in reverse order, so
  // the base goes first and its tables are still there while it does.
  bft::TBaseXiGroupes BaseXi;
  TRef<TInstanciateurFichier> Instanciateur = NouveauRef<TInstanciateurFichier>();
  TPossede<bft::TNetBaseGroupes> Base;

  explicit TBaseSurFichier(const std::string& AChemin)
  {
    BaseXi.Construire();
    Base.reset(Nouveau<bft::TNetBaseGroupes>(0, &BaseXi, 0, Instanciateur, NouveauRef<TPersonnalisationFichier>()));
    Base->Initialiser();
    Base->AppliquerVersion(Base->VersionProgramme(), false);
    EXPECT_TRUE(Base->SetNomBase(AChemin));
  }
  // Keyed by ident rather than by row number, so the maps of two bases compare equal even if the
  // same group sits at a different number in each.
  std::map<std::uint32_t, std::string> Groupes()
  {
    std::map<std::uint32_t, std::string> r;
    for (std::uint32_t n : BaseXi.Groupes->ListeNumerosParIdent()) r[BaseXi.Groupes->IdentDeNumero(n)] = BaseXi.Groupes->Ligne(n)->Nom;
    return r;
  }
};
}  // namespace

TEST(NetBaseFichier, EnregistreeEtRelueParUneAutreBase)
{
  // The process id keeps two runs on the same machine from sharing a folder.
  const auto dossier = std::filesystem::temp_directory_path() / ("netbase_fichier_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  const std::string chemin = (dossier / "ecole.kvb").string();
  std::map<std::uint32_t, std::string> attendu;
  // Kept outside the block, like attendu, because the source base is destroyed before the copy
  // opens the file.
  std::string identifiant;
  {
    TBaseSurFichier source(chemin);
    source.Base->DefinirGestionSecret(
        TGestionSecretChiffrementSymetrique::PourNouvelleBase(source.Instanciateur->Asym, SCC_CertificatConfigure));
    source.Base->NouvelIdentifiant();
    identifiant = source.Base->IdentifiantBase();
    // An empty reference means success here, hence ASSERT_FALSE on the result itself.
    ASSERT_FALSE(source.Base->Fichier()->Creer(GOF_LectureEcriture));
    TGroupe g;
    for (const char* nom : {"Sixième", "Cinquième", "Quatrième"})
    {
      g.Nom = nom;
      source.BaseXi.Groupes->CreerArticle(g);
    }
    TRef<IResultat> r;
    source.Base->Fichier()->Ecrire(r, nullptr, SCC_CertificatActuel, TDateTime(0.0), false, false, false, nullptr, true);
    // Success may come back as no result at all or as a result that is not an error, so both are
    // accepted.
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
    attendu = source.Groupes();
    // The file holds what it was told; the base and the file agree on the blocks.
    EXPECT_EQ(source.Base->Fichier()->NetDonneesSuivies().size(), 1u);
  }
  {
    TBaseSurFichier copie(chemin);
    // Read-only is enough, since this side only reads back.
    ASSERT_FALSE(copie.Base->Fichier()->Ouvrir(GOF_LectureSeule, false));
    TRef<IResultat> r;
    std::vector<std::string> classes;
    copie.Base->Fichier()->Lire(r, SCC_CertificatActuel, &classes, nullptr);
    ASSERT_FALSE(r && r->EstErreur()) << r->GetMessage();
    EXPECT_EQ(copie.Groupes(), attendu);
    EXPECT_EQ(copie.Base->IdentifiantBase(), identifiant);
    EXPECT_EQ(copie.Base->VersionFichier(), (TypeVersion{3, 1, 0, 0}));
    EXPECT_EQ(copie.Base->ProduitEcrivain(), PKV_CSTEST);
  }
  // Both bases ended with their blocks, so neither still holds the file when its folder is
  // removed.
  std::filesystem::remove_all(dossier);
}
