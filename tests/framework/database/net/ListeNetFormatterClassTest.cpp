/*
 * Checks how a fixed list of format classes chooses a class from the first 16-bit word of a
 * stream, and how it reports on the header of a file on disk. Small stub formats stand in the
 * list: each claims one signature and reads a four-number version. The first test goes through a
 * memory stream and checks that its position is kept. The second writes files to a directory of
 * its own and compares the returned status, including for an absent file and for one held open
 * exclusively.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/database/net/Commandes.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetDatabaseFormatter.h"

namespace
{
// A format recognising one signature; its header is a version of four UInt32 after the Word.
class TClasseSignatureEssai : public TNetFormatterClasse
{
public:
  TClasseSignatureEssai(const char* ANom, std::uint16_t ASignature) : FNom(ANom), FSignature(ASignature) {}
  const char* Nom() const override { return FNom; }
  std::uint16_t Signature() const override { return FSignature; }
  bool ReconnaitSignature(std::uint16_t ASignature, const std::string&, IFormatter*) const override
  {
    return ASignature == FSignature;
  }
  // Moves to offset 2 itself, so the result does not depend on where the caller left the stream.
  // AVersion and AProduit are written only once 16 bytes are known to remain. A version starting
  // with 0 counts as readable here, so the refusal expected for it in InspectionDeFichiers has to
  // come from the list.
  std::int32_t LireInfosEntete(IFormatter* AFormateur, TRef<IInterface>, TypeStrategieCertificatChiffrement,
                               TypeVersion& AVersion, TypeProduitKovalin& AProduit,
                               TRef<IGestionSecretChiffrementSymetrique>&) const override
  {
    TStream* flux = AFormateur->GetStream();
    flux->SetPosition(2);
    if (flux->Restant() < 16) return InfosEnteteInvalide;
    AVersion.Numeros.clear();
    for (int i = 0; i < 4; ++i) AVersion.Numeros.push_back(AFormateur->ReadCardinal());
    AProduit = PKV_CSTEST;
    return InfosEnteteLisible;
  }
  TNetFormatter* CreerSurFichier(IFichierNetBase* AFichier, TRef<IInterface> ASource) const override
  {
    return Nouveau<TNetFormatter>(this, AFichier, std::move(ASource));
  }
  TNetFormatter* CreerSurFormateur(IFormatter* AFormateur, TRef<IInterface> ASource) const override
  {
    return Nouveau<TNetFormatter>(this, AFormateur, std::move(ASource));
  }

private:
  const char* FNom;
  std::uint16_t FSignature;
};

// Two formats share signature 0, so a match on 0 shows that the order of the list decides.
const TClasseSignatureEssai s_zeroA("zéro A", 0), s_zeroB("zéro B", 0), s_essai("essai", 0x4D21);

// Writes every number low byte first: 0x4D21 becomes 21 4D. Four version numbers give 2 + 16 = 18
// bytes; a single one gives 6, which leaves 4 after the word and is too short for LireInfosEntete.
TBytes Entete(std::uint16_t ASignature, std::vector<std::uint32_t> AVersion)
{
  TBytes b{static_cast<std::uint8_t>(ASignature), static_cast<std::uint8_t>(ASignature >> 8)};
  for (std::uint32_t v : AVersion)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return b;
}

struct TDossier
{
  // The process id and the test name keep concurrent runs and other tests out of this directory.
  // current_test_info() is null outside a running test, so a TDossier must be created inside one.
  std::filesystem::path Chemin = std::filesystem::temp_directory_path() /
                                 ("liste_formats_" + std::to_string(::getpid()) + "_" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TDossier() { std::filesystem::create_directories(Chemin); }
  ~TDossier() { std::filesystem::remove_all(Chemin); }
  std::string Ecrire(const std::string& ANom, const TBytes& AOctets)
  {
    const auto p = Chemin / ANom;
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the path is returned. Opening also truncates, which lets every case reuse the same name.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
    return p.string();
  }
};

// Relies on Linux's /proc. The descriptor opened by the iteration itself is counted too, but
// equally in each call, so two results can be compared.
std::size_t DescripteursOuverts()
{
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
}  // namespace

TEST(ListeNetFormatterClass, ClasseChoisieParLePremierMot)
{
  auto liste = NouveauRef<TListeNetFormatterClassFixe>(nullptr, &s_essai,
                                                       std::vector<TNetFormatterClass>{&s_essai, &s_zeroA, &s_zeroB});
  EXPECT_EQ(liste->ClasseEcriture(), &s_essai);
  struct Cas
  {
    const char* Nom;
    TBytes Octets;
    TNetFormatterClass Attendue;
  };
  const Cas cas[] = {
      {"vide", {}, &s_zeroA},
      {"un octet", {0x21}, &s_zeroA},  // fewer than 2 bytes: signature 0
      {"signature de l'essai", Entete(0x4D21, {1, 0, 0, 0}), &s_essai},
      {"signature zéro: le premier listé", Entete(0, {}), &s_zeroA},
      {"signature inconnue", Entete(0x1234, {}), nullptr},
  };
  for (const Cas& c : cas)
  {
    TBytesStream flux(c.Octets);
    // Starts from the middle, for instance at 9 of 18 bytes, so the test sees both that the
    // signature is taken from the start and that the position is put back.
    flux.SetPosition(static_cast<std::int64_t>(c.Octets.size()) / 2);
    const std::int64_t avant = flux.Position();
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    EXPECT_EQ(liste->ClassePourFormateur(f.get(), ".tst"), c.Attendue) << c.Nom;
    EXPECT_EQ(flux.Position(), avant) << c.Nom;
  }
}

TEST(ListeNetFormatterClass, InspectionDeFichiers)
{
  TDossier dossier;
  auto liste = NouveauRef<TListeNetFormatterClassFixe>(nullptr, &s_essai, std::vector<TNetFormatterClass>{&s_essai});
  struct Cas
  {
    const char* Nom;
    TBytes Octets;
    std::int32_t Statut;
  };
  const Cas cas[] = {
      {"lisible", Entete(0x4D21, {5, 1, 2, 3}), InfosEnteteLisible},
      {"version commençant par 0", Entete(0x4D21, {0, 1, 2, 3}), InfosEnteteInvalide},
      {"en-tête court", Entete(0x4D21, {5}), InfosEnteteInvalide},
      {"format inconnu", Entete(0x1111, {5, 1, 2, 3}), InfosEnteteInvalide},
      {"un octet", {0x21}, InfosEnteteInvalide},
  };
  for (const Cas& c : cas)
  {
    const std::string chemin = dossier.Ecrire("base.tst", c.Octets);
    TNetFormatterClass classe = nullptr;
    TypeVersion version;
    TypeProduitKovalin produit = PKV_NONASSIGNE;
    TRef<IGestionSecretChiffrementSymetrique> gestion;
    EXPECT_EQ(liste->InfosFichier(SCC_CertificatActuel, chemin, classe, version, produit, gestion), c.Statut) << c.Nom;
    if (c.Statut == InfosEnteteLisible)
    {
      EXPECT_EQ(classe, &s_essai);
      EXPECT_EQ(version, (TypeVersion{5, 1, 2, 3}));
      EXPECT_EQ(produit, PKV_CSTEST);
    }
  }
  TNetFormatterClass classe = nullptr;
  TypeVersion version;
  TypeProduitKovalin produit = PKV_NONASSIGNE;
  TRef<IGestionSecretChiffrementSymetrique> gestion;
  EXPECT_EQ(liste->InfosFichier(SCC_CertificatActuel, (dossier.Chemin / "absent.tst").string(), classe, version, produit, gestion),
            InfosEnteteFichierAbsent);

  // Held exclusively by another opener: -2, and no descriptor left behind.
  const std::string chemin = dossier.Ecrire("tenu.tst", Entete(0x4D21, {5, 1, 2, 3}));
  TPossede<TFichierReseau> tenu(Nouveau<TFichierReseau>(chemin, GOF_LectureEcritureExclusive, false, false, false));
  // Counted while the holder is already open, so only a descriptor left by InfosFichier could
  // change the second count.
  const std::size_t avant = DescripteursOuverts();
  EXPECT_EQ(liste->InfosFichier(SCC_CertificatActuel, chemin, classe, version, produit, gestion), InfosEnteteIllisible);
  EXPECT_EQ(DescripteursOuverts(), avant);
  // Once the holder is released the same file reads normally, which ties the earlier refusal to
  // the exclusive opening and not to the content.
  tenu.reset();
  EXPECT_EQ(liste->InfosFichier(SCC_CertificatActuel, chemin, classe, version, produit, gestion), InfosEnteteLisible);
}
