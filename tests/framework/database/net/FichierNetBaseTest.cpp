/*
 * Tests a base file end to end: its byte layout, names and extensions, sharing between processes,
 * failed writes, crashes and damaged input. Helpers build bytes by hand and are set against what
 * the base writes, or fed to it through a memory stream in place of its file. BaseSauvee gives
 * many tests their start, a saved base still holding its file exclusively, so a test that reopens
 * the path must close that base first. Lire and Tous flatten results and exceptions into one text
 * that the tests search. The crash and locking tests fork children and talk to them over pipes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "framework/database/ExceptionsNet.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "platform/core/Fichiers.h"
#include "tests/framework/database/Graine.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/database/net/DetenteurFichier.h"
#include "tests/support/Attendre.h"

// The shared test base's classes are defined here, once for the program.
KV_CLASSE_IMPL(bft::TAsymFixe)
KV_CLASSE_IMPL(bft::TListeTest)
KV_CLASSE_IMPL(bft::TBaseFichier)

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace fichier_net_base_test
{

using namespace bft;

namespace
{
// Gives each call its own empty folder: the process number separates parallel runs and the counter
// separates calls within one run.
std::string DossierTest()
{
  static int n = 0;
  const auto d = std::filesystem::temp_directory_path() / ("kv_fichierbase_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
  // A former process with the same number may have left a folder here, so it is emptied before
  // use.
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d.string();
}

// Takes no lock, so it can read a base that this process still holds exclusively. A file that
// cannot be opened gives empty bytes, not an error.
TBytes LireFichier(const std::string& AChemin)
{
  std::ifstream i(AChemin, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(i), {});
}

// Replaces the whole content. The bytes are on disk for other readers once the stream is destroyed
// at the return.
void EcrireFichier(const std::string& AChemin, const TBytes& AOctets)
{
  std::ofstream o(AChemin, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}

// Appends four bytes, lowest first: 1024 (0x400) gives 00 04 00 00.
void L32(TBytes& A, std::uint32_t V)
{
  for (int i = 0; i < 4; ++i) A.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
}
// Appends two bytes, lowest first: 77 gives 4D 00.
void W16(TBytes& A, std::uint16_t V)
{
  A.push_back(static_cast<std::uint8_t>(V));
  A.push_back(static_cast<std::uint8_t>(V >> 8));
}
// A string is its length in bytes on 32 bits, then the bytes with no terminator: "PARAM" takes 4 +
// 5 = 9 bytes. Accented letters count for each of their encoded bytes.
void Chaine(TBytes& A, const std::string& S)
{
  L32(A, static_cast<std::uint32_t>(S.size()));
  A.insert(A.end(), S.begin(), S.end());
}
void Ajouter(TBytes& A, const TBytes& B) { A.insert(A.end(), B.begin(), B.end()); }

// Walks the tree of results depth first, a parent's message before those of its children. A null
// result adds nothing.
void Messages(IResultat* AResultat, std::vector<std::string>& AMessages)
{
  if (!AResultat) return;
  AMessages.push_back(AResultat->GetMessage());
  for (const TRef<IResultat>& r : AResultat->GetResultats()) Messages(r.get(), AMessages);
}

// One message per line, each ended by a newline. A null result gives the empty string, which is
// why tests compare with "" to state that nothing was reported.
std::string Tous(IResultat* AResultat)
{
  std::vector<std::string> m;
  Messages(AResultat, m);
  std::string t;
  for (const auto& s : m) t += s + "\n";
  return t;
}

// The assertion returns from this helper alone: the calling test goes on after a failed save,
// though it is marked as failed.
void Sauver(TBaseFichier& ABase, TDateTime ADate = TDateTime(0.0))
{
  TRef<IResultat> r;
  ABase.Fichier->Ecrire(r, nullptr, SCC_CertificatConfigure, ADate, false, false, false, nullptr, false);
  ASSERT_FALSE(r) << Tous(r.get());
}

// Reads the base from its file (opened read-only); the messages of the result or of the failure.
std::string Lire(TBaseFichier& ABase, bool* AEchec = nullptr)
{
  TRef<IResultat> r;
  std::string texte;
  // A successful read can also return text, its warnings, so the text alone does not tell a
  // failure: callers that care pass AEchec.
  bool echec = false;
  try
  {
    ABase.Fichier->Lire(r, SCC_CertificatConfigure, nullptr, nullptr);
    texte = Tous(r.get());
  }
  catch (const EExceptionNet& E)
  {
    echec = true;
    // The form "class : messages" is relied on by the damaged-file test, which cuts the text at
    // the first " : ". Exceptions outside the EExceptionNet family are not caught and fail the
    // test.
    texte = std::string(E.ClassName()) + " : " + Tous(E.Resultat().get());
  }
  if (AEchec) *AEchec = echec;
  return texte;
}

// The bytes read over a memory stream put in place of the open file.
std::string LireOctets(TBaseFichier& ABase, const TBytes& AOctets, bool* AEchec = nullptr)
{
  // Whatever file the base held is closed before the stream takes its place, so the read that
  // follows works on AOctets and touches no disk.
  ABase.Fichier->Fermer();
  ABase.Fichier->SetFichierReseau(Nouveau<TFichierReseau>(new TBytesStream(AOctets), true));
  return Lire(ABase, AEchec);
}

// Gives the body of a data section alone, without the DATA mark, names and size that surround it
// in the file.
TBytes Serialise(TCustomNetDonnee& ADonnee)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  ADonnee.Serialiser(f.get(), TFSTout::Classe());
  return flux.ToBytes();
}

// A base with two groups and a member, saved to a new file held by the base.
TRef<TBaseFichier> BaseSauvee(const std::string& AChemin)
{
  auto base = NouveauRef<TBaseFichier>();
  const std::uint32_t g = base->CreerGroupe("Terminale S");
  base->CreerGroupe("Première ES");
  base->CreerMembre("Ana", g);
  base->Fichier->SetNomFichier(AChemin, false);
  // EXPECT and not ASSERT, since the fatal form cannot be used in a function that returns a value.
  // The base comes back with this exclusive opening still in force.
  EXPECT_FALSE(base->Fichier->Creer(GOF_LectureEcritureExclusive));
  Sauver(*base);
  return base;
}
}  // namespace

// Rebuilds the expected file by hand and compares it in three stretches: the header up to the
// secret block, the block's size and first bytes, then everything after the block. Next it appends
// commands and reads the lot back with a second base.
TEST(FichierNetBase, ImageOctetParOctetPuisCommandesAjoutees)
{
  const std::string chemin = DossierTest() + "/base.kvb";
  auto base = BaseSauvee(chemin);
  const TBytes fichier = LireFichier(chemin);

  TBytes attendu;
  // The start of the file: 77 on 16 bits, then format 1.6 as a major and a minor byte.
  W16(attendu, 77);
  attendu.push_back(1);
  attendu.push_back(6);
  L32(attendu, PKV_CSTEST);
  L32(attendu, GAI_ServeurDonnees);
  L32(attendu, BELGIQUE);
  // The writer's version is preceded by its count of numbers, here four.
  L32(attendu, 4);
  for (std::uint32_t n : {3u, 1u, 2u, 400u}) L32(attendu, n);
  L32(attendu, 2);     // persisted netdonnees
  L32(attendu, 0x10);  // flags
  // The identifier fills a fixed field of 40 bytes: the length 38, the 38 characters, and a last
  // byte left at zero.
  TBytes ident(40, 0);
  ident[0] = 38;
  std::memcpy(ident.data() + 1, base->Identifiant.data(), 38);
  Ajouter(attendu, ident);
  const auto& canary = TGestionSecretChiffrementSymetrique::Canary();
  attendu.insert(attendu.end(), canary.begin(), canary.end());
  // The fixed part up to here is 4 + 12 + 20 + 8 + 40 = 84 bytes, plus the canary. The secret
  // block starts at this offset with its 32-bit size.
  const std::size_t debutBloc = attendu.size();
  // What follows the secret block is built apart, because that block's content is not predicted in
  // full and so the image cannot be compared in one piece.
  TBytes suite;
  Chaine(suite, "PARAM");
  L32(suite, 0);
  // The groups come before the members in the file, so the order of this list matters.
  for (TCustomNetDonnee* d : {static_cast<TCustomNetDonnee*>(&base->NetGroupes), static_cast<TCustomNetDonnee*>(base->NetMembres.get())})
  {
    Chaine(suite, "DATA");
    Chaine(suite, d->Nom());
    Chaine(suite, d->ClassName());
    const TBytes corps = Serialise(*d);
    // The body's size precedes it, which lets a reader step over a section whose class it does not
    // know.
    L32(suite, static_cast<std::uint32_t>(corps.size()));
    Ajouter(suite, corps);
  }

  // Checked first and fatally: the iterator arithmetic below would run outside the bytes if the
  // file were shorter.
  ASSERT_EQ(fichier.size(), debutBloc + 4 + 1024 + suite.size());
  EXPECT_EQ(TBytes(fichier.begin(), fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc)), attendu);
  // The secret block: a 1024-byte array, version 1, its SHA-256 after the two blocks.
  const TBytes bloc(fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc + 4),
                    fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc + 4 + 1024));
  EXPECT_EQ(TBytes(fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc), fichier.begin() + static_cast<std::ptrdiff_t>(debutBloc + 4)),
            (TBytes{0x00, 0x04, 0x00, 0x00}));
  EXPECT_EQ(TBytes(bloc.begin(), bloc.begin() + 4), (TBytes{1, 0, 0, 0}));
  EXPECT_EQ(TBytes(fichier.end() - static_cast<std::ptrdiff_t>(suite.size()), fichier.end()), suite);

  // Commands go to the end, only those marked for writing.
  const std::uint32_t n3 = base->CreerGroupe("Seconde");
  const TypeCommandeSerialisee c = base->CommandeCreation(n3);
  const TypeCommandeSerialisee nonEcrite = base->CommandeCreation(n3, 0);
  TBytes cmd;
  Chaine(cmd, "CMD");
  // A command opens with the string "CMD", seven bytes with its length.
  ASSERT_TRUE(std::equal(cmd.begin(), cmd.end(), c.Flux.begin()));
  EXPECT_FALSE(base->Fichier->EcrireCommandes({c, nonEcrite}));
  EXPECT_TRUE(base->Fichier->DonneesNonFlushees());
  base->Fichier->Flush();
  EXPECT_FALSE(base->Fichier->DonneesNonFlushees());
  // The expected file is the saved image followed by the bytes of c alone: nonEcrite, built with
  // 0, must leave no trace.
  TBytes avecCommande = fichier;
  Ajouter(avecCommande, c.Flux);
  EXPECT_EQ(LireFichier(chemin), avecCommande);

  // Read back by another base: data, header fields and the replayed command.
  base->Fichier->Fermer();
  auto relue = NouveauRef<TBaseFichier>();
  // The identifier and flags are wiped so that the values compared below can come from nowhere but
  // the file.
  relue->Identifiant.clear();
  relue->Flags = 0;
  relue->Fichier->SetNomFichier(chemin, false);
  ASSERT_FALSE(relue->Fichier->Ouvrir(GOF_LectureSeule, false));
  std::vector<std::string> classes;
  TRef<IResultat> r;
  relue->Fichier->Lire(r, SCC_CertificatConfigure, &classes, nullptr);
  EXPECT_FALSE(r) << Tous(r.get());
  // The group "Seconde" was created after the save, so this equality holds only if the appended
  // command is replayed after the data.
  EXPECT_EQ(relue->EtatGroupes(), base->EtatGroupes());
  EXPECT_EQ(relue->EtatMembres(), base->EtatMembres());
  EXPECT_EQ(relue->Identifiant, base->Identifiant);
  EXPECT_EQ(relue->Flags, 0x10u);
  EXPECT_EQ(relue->ProduitEcrivain, PKV_CSTEST);
  EXPECT_EQ(relue->Pays, BELGIQUE);
  EXPECT_EQ(relue->Version, (TypeVersion{3, 1, 2, 400}));
  EXPECT_TRUE(relue->EtatPresent(EtatBaseModificationsHorsSections));
  EXPECT_EQ(relue->FinsLectureParametres, 1);
  EXPECT_EQ(relue->Traducteur, nullptr);  // used while reading only
}

// With false the set extension replaces the one in the name, base.tmp becoming base.abc; with true
// the name keeps its own. A later SetExtension rewrites the current name either way, and an empty
// name leaves it as it was.
TEST(FichierNetBase, NomsEtExtensions)
{
  auto base = NouveauRef<TBaseFichier>();
  base->Fichier->SetExtension(".abc");
  base->Fichier->SetNomFichier("/d/base.tmp", false);
  EXPECT_EQ(base->Fichier->GetNomComplet(), "/d/base.abc");
  base->Fichier->SetNomFichier("/d/base.tmp", true);
  EXPECT_EQ(base->Fichier->GetNomComplet(), "/d/base.tmp");
  base->Fichier->SetExtension(".kvb");
  EXPECT_EQ(base->Fichier->GetNomComplet(), "/d/base.kvb");
  base->Fichier->SetNomFichier("", true);
  EXPECT_EQ(base->Fichier->GetNomComplet(), "/d/base.kvb");
}

namespace
{
// The four bytes that open a file: 77 on 16 bits, then the major and minor format numbers, found
// at offsets 2 and 3.
TBytes Debut(std::uint8_t AMajeur, std::uint8_t AMineur)
{
  TBytes b;
  W16(b, 77);
  b.push_back(AMajeur);
  b.push_back(AMineur);
  return b;
}

// The writer block of formats 1.0 to 1.2: a 256-byte field holding a length byte and the product's
// name, then the version numbers with no count before them. The name must fit in 255 bytes or the
// copy would leave the field.
TBytes AncienBloc(const std::string& ANom, std::vector<std::uint32_t> AVersion)
{
  TBytes b(256, 0);
  b[0] = static_cast<std::uint8_t>(ANom.size());
  std::memcpy(b.data() + 1, ANom.data(), ANom.size());
  for (std::uint32_t n : AVersion) L32(b, n);
  return b;
}

// From format 1.3 on, the version carries its count, so a case can announce three or five numbers
// where four are expected.
TBytes Version(std::vector<std::uint32_t> ANumeros)
{
  TBytes b;
  L32(b, static_cast<std::uint32_t>(ANumeros.size()));
  for (std::uint32_t n : ANumeros) L32(b, n);
  return b;
}

// The length byte is given apart from the text so that a case can make the two disagree. At most
// 39 characters are copied, what the field holds after that byte.
TBytes Identifiant40(const std::string& ATexte, std::uint8_t ALongueur)
{
  TBytes b(40, 0);
  b[0] = ALongueur;
  std::memcpy(b.data() + 1, ATexte.data(), std::min<std::size_t>(ATexte.size(), 39));
  return b;
}

// Number of tables, flags and identifier: 4 + 4 + 40 = 48 bytes, a size used below to find the
// canary.
TBytes EnteteBase(std::int32_t ANombre, std::uint32_t AFlags, const TBytes& AIdentifiant)
{
  TBytes b;
  L32(b, static_cast<std::uint32_t>(ANombre));
  L32(b, AFlags);
  Ajouter(b, AIdentifiant);
  return b;
}

// The section ends with four bytes of zero, so in a file with no data after it the M of PARAM is
// the fifth byte from the end.
TBytes Parametres()
{
  TBytes b;
  Chaine(b, "PARAM");
  L32(b, 0);
  return b;
}

// The canary, the block's 32-bit size, then the block, built by the base's own manager instead of
// by hand.
TBytes BlocSecret(TBaseFichier& ABase)
{
  TBytes bloc;
  ABase.Gestion->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatConfigure, 0);
  TBytes b;
  const auto& c = TGestionSecretChiffrementSymetrique::Canary();
  b.insert(b.end(), c.begin(), c.end());
  L32(b, static_cast<std::uint32_t>(bloc.size()));
  Ajouter(b, bloc);
  return b;
}

// A 1.4-style writer block and version, then a 1.6 base header with no data.
TBytes Entete16(TBaseFichier& ABase, std::vector<std::uint32_t> AVersion, std::int32_t ANombre = 0)
{
  // With four version numbers the parts are 4 + 12 + 20 + 48 bytes long, which puts the canary at
  // offset 84. A version of another length moves it.
  TBytes b = Debut(1, 6);
  L32(b, PKV_MIRELTO);
  L32(b, GAI_Client);
  L32(b, SUISSE);
  Ajouter(b, Version(std::move(AVersion)));
  Ajouter(b, EnteteBase(ANombre, 0, Identifiant40("{ID}", 4)));
  Ajouter(b, BlocSecret(ABase));
  Ajouter(b, Parametres());
  return b;
}

// One character more than the 38 that a read keeps, for the case that must see it cut.
const std::string kId39 = "{0123456789ABCDEF0123456789ABCDEF01234}";  // 39 characters
}  // namespace

// Each case is a whole file built in memory, with either the error its read must give or the
// product, identifier and warning expected. Cases for older formats show what each one added to
// the header.
TEST(FichierNetBase, EntetesEtSectionsEnTable)
{
  auto modele = NouveauRef<TBaseFichier>();
  ASSERT_EQ(kId39.size(), 39u);
  const std::vector<std::uint32_t> v = {3, 1, 2, 400};
  struct TCas
  {
    std::string Nom;
    TBytes Octets;
    std::string Erreur;  // empty: the read succeeds
    TypeProduitKovalin Produit = PKV_NONASSIGNE;
    std::string Identifiant;
    std::string Avertissement = {};
  };
  std::vector<TCas> cas;
  {
    // Format 1.0 has a table count alone, with neither flags nor identifier. The product is
    // recognised from its name whatever the case of the letters.
    TBytes b = Debut(1, 0);
    Ajouter(b, AncienBloc("mirelto", v));
    L32(b, 0);
    Ajouter(b, Parametres());
    cas.push_back({"1.0 mirelto en minuscules", b, "", PKV_MIRELTO, ""});
  }
  {
    // Format 1.1 adds the identifier, still without flags. All 39 characters are announced and the
    // read keeps the first 38.
    TBytes b = Debut(1, 1);
    Ajouter(b, AncienBloc("Daleron", v));
    L32(b, 0);
    Ajouter(b, Identifiant40(kId39, 39));
    Ajouter(b, Parametres());
    cas.push_back({"1.1 identifiant de 39 caractères", b, "", PKV_DL, kId39.substr(0, 38)});
  }
  {
    // Format 1.2 puts the flags between the table count and the identifier.
    TBytes b = Debut(1, 2);
    Ajouter(b, AncienBloc("ClientServeurTest", v));
    Ajouter(b, EnteteBase(0, 1, Identifiant40("{AB}", 4)));
    Ajouter(b, Parametres());
    cas.push_back({"1.2", b, "", PKV_CSTEST, "{AB}"});
  }
  {
    // A length of 200 exceeds the field itself. The read settles on 38 characters: the four of
    // "{AB}" and 34 zero bytes. The unknown name "autre" leaves the product unassigned without
    // failing the read.
    TBytes b = Debut(1, 2);
    Ajouter(b, AncienBloc("autre", v));
    Ajouter(b, EnteteBase(0, 1, Identifiant40("{AB}", 200)));
    Ajouter(b, Parametres());
    cas.push_back({"1.2 longueur 200 dans le champ", b, "", PKV_NONASSIGNE, std::string("{AB}") + std::string(34, '\0')});
  }
  {
    // Format 1.3 replaces the 256-byte name with a product number and gives the version its count.
    TBytes b = Debut(1, 3);
    L32(b, PKV_ORB);
    Ajouter(b, Version(v));
    Ajouter(b, EnteteBase(0, 0, Identifiant40("{X}", 3)));
    Ajouter(b, Parametres());
    cas.push_back({"1.3", b, "", PKV_ORB, "{X}"});
  }
  {
    // Format 1.4 adds two numbers after the product, making a writer block of 12 bytes.
    TBytes b = Debut(1, 4);
    L32(b, PKV_ORB);
    L32(b, GAI_Client);
    L32(b, ITALIE);
    Ajouter(b, Version(v));
    Ajouter(b, EnteteBase(0, 0, Identifiant40("{Y}", 3)));
    Ajouter(b, Parametres());
    cas.push_back({"1.4", b, "", PKV_ORB, "{Y}"});
  }
  {
    // Format 1.5 puts two encrypted byte strings, each preceded by its size, between the base
    // header and PARAM, where 1.6 has the canary and the secret block.
    TBytes b = Debut(1, 5);
    L32(b, PKV_ORB);
    L32(b, GAI_Client);
    L32(b, ITALIE);
    Ajouter(b, Version(v));
    Ajouter(b, EnteteBase(0, 0, Identifiant40("{Z}", 3)));
    const TBytes s1 = ChiffrerOctets(TBytes{1, 2, 3, 4});
    const TBytes s2 = ChiffrerOctets(TBytes(16, 9));
    L32(b, static_cast<std::uint32_t>(s1.size()));
    Ajouter(b, s1);
    L32(b, static_cast<std::uint32_t>(s2.size()));
    Ajouter(b, s2);
    Ajouter(b, Parametres());
    cas.push_back({"1.5", b, "", PKV_ORB, "{Z}"});
  }
  cas.push_back({"1.6", Entete16(*modele, v), "", PKV_MIRELTO, "{ID}"});
  // The highest version still accepted: the first three numbers stand at their limits and the
  // fourth may take any 32-bit value.
  cas.push_back({"1.6 version limite", Entete16(*modele, {2099, 9, 39, 4294967295u}), "", PKV_MIRELTO, "{ID}"});
  // Each of the first three goes one step past a limit (2100, 10, 40), then the count itself is
  // wrong, with three numbers and with five.
  for (auto mauvaise : std::vector<std::vector<std::uint32_t>>{{2100, 0, 0, 0}, {1, 10, 0, 0}, {1, 0, 40, 0}, {1, 2, 3}, {1, 2, 3, 4, 5}})
    cas.push_back({"version non raisonnable", Entete16(*modele, mauvaise), "Erreur lecture Entete version non raisonnable"});
  {
    TBytes b = Entete16(*modele, v);
    // The minor number alone changes, giving 1.7, then below both change to give 2.6. The rest of
    // the bytes stays valid, so the refusal can come from the signature alone.
    b[3] = 7;
    cas.push_back({"1.7", b, "Erreur lecture Entete Signature inconnue"});
    b[2] = 2;
    b[3] = 6;
    cas.push_back({"2.6", b, "Erreur lecture Entete Signature inconnue"});
  }
  {
    TBytes b = Entete16(*modele, v);
    // Offset 84, just after the four opening bytes, the writer block, the version and the base
    // header. One flipped bit is enough to make the check fail.
    b[4 + 12 + 20 + 48] ^= 1;  // the canary
    cas.push_back({"canary", b, "Canary bloc chiffrement non vérifié"});
  }
  {
    TBytes b = Entete16(*modele, v);
    // Four zero bytes follow the mark, so this position holds its last letter.
    b[b.size() - 5] = 'X';  // "PARAX"
    cas.push_back({"PARAM", b, "Signature parametres incorrecte"});
  }
  {
    // An unknown netdonnee is skipped and reported; its section counts.
    TBytes b = Entete16(*modele, v, 1);
    Chaine(b, "DATA");
    Chaine(b, "absente");
    Chaine(b, "TNetAbsente");
    // The announced size matches the three bytes that follow, so the reader can skip them and
    // finish normally.
    L32(b, 3);
    Ajouter(b, TBytes{1, 2, 3});
    cas.push_back({"netdonnee inconnue", b, "", PKV_MIRELTO, "{ID}",
                   "La netdonnee absente est écrite dans le fichier mais n'est plus connue (peut-être normal)"});
  }
  {
    // "groupes" with no article, its section one byte longer than what it reads.
    auto vide = NouveauRef<TBaseFichier>();
    TBytes corps = Serialise(vide->NetGroupes);
    // The extra byte is counted in the size written below, so the section is consistent with the
    // file but longer than what the block reads.
    corps.push_back(0);
    TBytes b = Entete16(*modele, v, 1);
    Chaine(b, "DATA");
    Chaine(b, "groupes");
    Chaine(b, "TNetGroupes");
    L32(b, static_cast<std::uint32_t>(corps.size()));
    Ajouter(b, corps);
    cas.push_back({"section DATA plus longue que lue", b, "Différence de taille écrite et lue de la netdonnee groupes"});
    TBytes c = Entete16(*modele, v, 1);
    Chaine(c, "DATA");
    Chaine(c, "groupes");
    Chaine(c, "TNetGroupes");
    // Here the announced size runs past the end of the file, and the same error as above is
    // expected.
    L32(c, 1000);
    Ajouter(c, corps);
    cas.push_back({"taille DATA au-delà du fichier", c, "Différence de taille écrite et lue de la netdonnee groupes"});
  }
  // The header announces two tables and the file ends after the parameters, so the shortage itself
  // must be reported.
  cas.push_back({"nombre de tables", Entete16(*modele, v, 2), "Nombre de tables lues inférieur au nombre de tables écrites"});
  cas.push_back({"un octet", TBytes{77}, "TNetFichier.Lire : Format de fichier inconnu"});

  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    auto base = NouveauRef<TBaseFichier>();
    // The path need not exist, since the bytes come from a memory stream.
    base->Fichier->SetNomFichier("/nulle/part/b.kvb", false);
    bool echec = false;
    const std::string texte = LireOctets(*base, c.Octets, &echec);
    if (c.Erreur.empty())
    {
      EXPECT_FALSE(echec) << texte;
      EXPECT_EQ(base->ProduitEcrivain, c.Produit);
      EXPECT_EQ(base->Identifiant, c.Identifiant);
      // A case with no warning demands a silent read: a message that nobody expected fails it.
      if (c.Avertissement.empty()) EXPECT_EQ(texte, "");
      else EXPECT_NE(texte.find(c.Avertissement), std::string::npos) << texte;
    }
    else
    {
      EXPECT_TRUE(echec);
      EXPECT_NE(texte.find(c.Erreur), std::string::npos) << texte;
    }
  }
}

// Looks at a header without loading the base, for a readable file, an unknown format and an
// expired key. The signing state is changed last because it stays set for the rest of the test.
TEST(FichierNetBase, InspectionDeLEntete)
{
  auto base = NouveauRef<TBaseFichier>();
  TBytes b = Entete16(*base, {3, 1, 2, 400});
  auto inspecter = [&](const TBytes& AOctets, TypeVersion& AVersion) {
    TBytesStream flux(AOctets);
    // The stream starts in the middle of the header, so the inspection must find the beginning by
    // itself and put the position back afterwards.
    flux.SetPosition(5);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TypeProduitKovalin produit = PKV_NONASSIGNE;
    TRef<IGestionSecretChiffrementSymetrique> gestion;
    const std::int32_t s =
        TFormatTest::Instance()->LireInfosEntete(f.get(), base->Liste->Source(), SCC_CertificatConfigure, AVersion, produit, gestion);
    EXPECT_EQ(flux.Position(), 5);  // put back
    // The header was written with PKV_MIRELTO, so the product given back is not the one in these
    // bytes.
    EXPECT_EQ(produit, PKV_CSTEST);
    // A manager is handed over exactly when the header is readable. The other two answers must
    // leave it null.
    EXPECT_EQ(s == InfosEnteteLisible, gestion != nullptr);
    return s;
  };
  TypeVersion version;
  EXPECT_EQ(inspecter(b, version), InfosEnteteLisible);
  EXPECT_EQ(version, (TypeVersion{3, 1, 2, 400}));
  b[3] = 9;
  EXPECT_EQ(inspecter(b, version), InfosEnteteInvalide);
  // The valid minor number is put back, so the next answer is due to the expiry and not to the
  // format.
  b[3] = 6;
  base->Liste->Asym->Perimee = true;
  EXPECT_EQ(inspecter(b, version), InfosEnteteSAVPerime);
}

TEST(FichierNetBase, SqueletteEtCopieSansUneNetDonnee)
{
  const std::string dossier = DossierTest();
  auto base = BaseSauvee(dossier + "/base.kvb");
  std::vector<TypeCommandeSerialisee> commandes;
  // Three groups that exist on disk as commands, not in the saved data of the groups.
  for (const char* nom : {"a", "b", "c"}) commandes.push_back(base->CommandeCreation(base->CreerGroupe(nom)));
  ASSERT_FALSE(base->Fichier->EcrireCommandes(commandes));
  const std::int64_t taille = base->Fichier->Taille();

  TPossede<TNetFormatter> f(TFormatTest::Instance()->CreerSurFichier(base->Fichier.get(), base->Liste->Source()));
  auto* lecteur = dynamic_cast<TNetDatabaseFormatter*>(f.get());
  std::unique_ptr<TSqueletteNetFichier> s(lecteur->ConstruireSquelette(nullptr));
  // Parameters, groups, members and commands: the three appended commands count together as a
  // single element.
  ASSERT_EQ(s->GetNombreElements(), 4);
  EXPECT_EQ(s->GetNombreElements({GES_NetDonnee}), 2);
  EXPECT_EQ(s->GetElement(0)->Nom(), "PARAMETRES");
  EXPECT_EQ(s->GetElement(1)->Nom(), "groupes");
  EXPECT_EQ(s->GetElement(2)->Nom(), "membres");
  EXPECT_EQ(s->GetElement(3)->Nom(), "COMMANDES");
  // The elements follow each other to the end of the file, the commands last.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(s->GetElement(i)->Debut(), s->GetElement(i - 1)->Debut() + s->GetElement(i - 1)->Taille());
  EXPECT_EQ(s->GetElement(3)->Debut() + s->GetElement(3)->Taille(), taille);
  std::int64_t tailleCommandes = 0;
  for (const auto& c : commandes) tailleCommandes += static_cast<std::int64_t>(c.Flux.size());
  // The commands' element holds their bytes and nothing else, with no header of its own.
  EXPECT_EQ(s->GetElement(3)->Taille(), tailleCommandes);
  EXPECT_EQ(s->TailleEmpreinte, 0);

  // A copy without the members reads back with the members' table empty.
  const std::string copie = dossier + "/copie.kvb";
  {
    // The target closes at the end of this block, before the copy is opened again for reading.
    TFichierReseau cible(copie, GOF_LectureEcriture, true, false, false);
    lecteur->RecopierSquelette(*s, cible.Formateur(), {"membres"}, {});
  }
  f.reset();
  auto relue = NouveauRef<TBaseFichier>();
  relue->Fichier->SetNomFichier(copie, false);
  ASSERT_FALSE(relue->Fichier->Ouvrir(GOF_LectureSeule, false));
  EXPECT_EQ(Lire(*relue), "");
  // The base now has five groups, two saved and three in commands, so this also shows that the
  // commands were copied.
  EXPECT_EQ(relue->EtatGroupes(), base->EtatGroupes());
  EXPECT_TRUE(relue->EtatMembres().empty());
  EXPECT_FALSE(base->EtatMembres().empty());
}

namespace
{
// The descriptor opened to list the folder counts itself in each call, so the result means
// something as a difference between two calls, not as an exact number.
int DescripteursOuverts()
{
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
}  // namespace

// Tries the sixteen pairs of modes between a child process and this one, then the retry that waits
// for a file held by someone else.
TEST(FichierNetBase, PartageEntreDeuxProcessus)
{
  const std::string chemin = DossierTest() + "/partage.kvb";
  EcrireFichier(chemin, TBytes{1, 2, 3});
  // The order of this list gives the rows and columns of the table below: both must change
  // together.
  const TypeModeOuvertureFichier modes[] = {GOF_LectureSeule, GOF_LectureEcriture, GOF_LectureEcritureExclusive,
                                            GOF_LectureSeuleExclusive};
  // Row: the mode held by the other process; column: the mode asked here.
  const bool attendu[4][4] = {
      {true, true, false, true},     // read, others read and write
      {true, false, false, false},   // read-write, others read only
      {false, false, false, false},  // exclusive
      {true, false, false, true},    // read, others read only
  };
  for (int i = 0; i < 4; ++i)
  {
    // Rebuilt on each row: its destructor waits for the child to end, so the next mode starts with
    // the former lock gone.
    TDetenteurFichier detenteur(chemin, modes[i]);
    for (int j = 0; j < 4; ++j)
    {
      SCOPED_TRACE(std::string(NomValeurEnum(modes[i])) + " puis " + NomValeurEnum(modes[j]));
      // Counted after the holder is in place, because the holder keeps the end of a pipe open in
      // this process.
      const int avant = DescripteursOuverts();
      bool ouvert = true;
      try
      {
        // The last argument is false, so a refusal comes at once instead of after the retry delay.
        // The file closes as soon as it is opened, leaving nothing for the next column.
        TFichierReseau f(chemin, modes[j], false, false, false);
      }
      catch (const EFPartageRefuse&)
      {
        ouvert = false;
      }
      EXPECT_EQ(ouvert, attendu[i][j]);
      EXPECT_EQ(DescripteursOuverts(), avant);  // no descriptor left behind
    }
  }

  // A held file: the bounded retry gives up in time with the sharing error.
  const auto delai = TFichierReseau::DelaiReessai();
  TFichierReseau::DefinirDelaiReessai(std::chrono::milliseconds(300));
  {
    TDetenteurFichier detenteur(chemin, GOF_LectureEcritureExclusive);
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_THROW(TFichierReseau(chemin, GOF_LectureSeule, false, false, true), EFPartageRefuse);
    const auto duree = std::chrono::steady_clock::now() - debut;
    // At least the full delay proves that the opening did retry. The upper bound is wide, to allow
    // for a loaded machine.
    EXPECT_GE(duree, std::chrono::milliseconds(300));
    EXPECT_LT(duree, std::chrono::seconds(5));
  }
  TFichierReseau::DefinirDelaiReessai(delai);
}

// Covers a missing file, creation along with its folders, replacement, and a path renamed while
// the file is open. The three flags of the constructor ask in turn for creation, replacement and
// retry.
TEST(FichierNetBase, OuvertureCreationRemplacement)
{
  const std::string dossier = DossierTest();
  try
  {
    TFichierReseau f(dossier + "/absent.kvb", GOF_LectureSeule, false, false, false);
    ADD_FAILURE();
  }
  catch (const EFCreateError& E)
  {
    EXPECT_EQ(E.Message(), "Impossible de créer le fichier " + dossier + "/absent.kvb");
  }
  {
    // Neither a nor b exists yet: creation makes the folders on the way.
    TFichierReseau f(dossier + "/a/b/nouveau.kvb", GOF_LectureEcriture, true, false, false);
    EXPECT_TRUE(f.FichierAccessible());
    EXPECT_EQ(f.Flux()->GetSize(), 0);
  }
  // Replacing: the new empty file takes the name; a file held exclusively stays whole.
  const std::string chemin = dossier + "/remplace.kvb";
  EcrireFichier(chemin, TBytes{5, 6, 7});
  {
    TDetenteurFichier detenteur(chemin, GOF_LectureEcritureExclusive);
    // Replacement must respect the other process's lock, even though a rename would succeed on the
    // file system without it.
    EXPECT_THROW(TFichierReseau(chemin, GOF_LectureEcriture, false, true, false), EFOpenError);
    EXPECT_EQ(LireFichier(chemin), (TBytes{5, 6, 7}));
  }
  {
    TFichierReseau f(chemin, GOF_LectureEcriture, false, true, false);
    EXPECT_EQ(f.Flux()->GetSize(), 0);
  }
  std::vector<std::string> noms;
  Fichiers::Lister(dossier, noms);
  EXPECT_EQ(noms.size(), 2u) << "no temporary file left";  // a/ and remplace.kvb

  // The path no longer naming the open file: not accessible.
  TFichierReseau f(chemin, GOF_LectureSeule, false, false, false);
  EXPECT_TRUE(f.FichierAccessible());
  std::filesystem::rename(chemin, chemin + ".autre");
  EXPECT_FALSE(f.FichierAccessible());
}

// Failures reach the caller by two roads: opening a missing file and saving without a writer class
// give a result, while appending to a file that is not open throws.
TEST(FichierNetBase, EchecsDOuvertureEtDEcriture)
{
  const std::string dossier = DossierTest();
  auto base = NouveauRef<TBaseFichier>();
  base->Fichier->SetNomFichier(dossier + "/absente.kvb", false);
  TRef<IResultat> r = base->Fichier->Ouvrir(GOF_LectureSeule, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetMessage(), "Le fichier " + dossier + "/absente.kvb n'existe pas");
  // The list is empty and the call still throws: having no open file matters before there is
  // anything to write.
  EXPECT_THROW(base->Fichier->EcrireCommandes({}), EExceptionEcritureFichier);
  try
  {
    base->Fichier->EcrireCommandes({});
  }
  catch (const EExceptionEcritureFichier& E)
  {
    EXPECT_EQ(E.Message(), "TNetFichier.EcrireCommandes : Erreur sur écriture commandes " + dossier + "/absente.kvb");
  }

  // No writer class: the file stays as it was.
  const std::string chemin = dossier + "/base.kvb";
  auto sauvee = BaseSauvee(chemin);
  const TBytes avant = LireFichier(chemin);
  // The new group exists in memory alone. With no class to write it the save must stop before
  // touching the file.
  sauvee->Liste->Ecriture = nullptr;
  sauvee->CreerGroupe("nouveau");
  TRef<IResultat> e;
  sauvee->Fichier->Ecrire(e, nullptr, SCC_CertificatConfigure, TDateTime(0.0), false, false, false, nullptr, false);
  ASSERT_TRUE(e);
  EXPECT_NE(Tous(e.get()).find("TNetFichier.Ecrire : Aucune classe d'écriture trouvée"), std::string::npos);
  EXPECT_EQ(LireFichier(chemin), avant);

}

// A write that fails and is retried keeps the base locked throughout: another process
// polling for the file never gets it between the failure and the retry.
TEST(FichierNetBase, LeVerrouTientPendantLesReessaisDEcriture)
{
  const std::string chemin = DossierTest() + "/verrou.kvb";
  auto base = BaseSauvee(chemin);
  const TBytes avant = LireFichier(chemin);
  base->CreerGroupe("un de plus");  // the image no longer fits in the old size

  // The first pipe tells the child to stop. The second carries one byte back for each time the
  // child obtained the lock.
  int arret[2], prises[2];
  ASSERT_EQ(::pipe(arret), 0);
  ASSERT_EQ(::pipe(prises), 0);
  // The pointer is taken before the fork so that the child has no string to build.
  const char* c = chemin.c_str();
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0)
  {
    // Nothing allocated here: only system calls until the parent says stop. The inherited
    // descriptors go first: one of them shares the parent's open file and its locks.
    for (int fd = 3; fd < 4096; ++fd)
      if (fd != arret[0] && fd != prises[1]) ::close(fd);
    ::fcntl(arret[0], F_SETFL, O_NONBLOCK);
    char octet;
    // With an empty pipe the non-blocking read gives -1 and the polling goes on. The stop byte
    // gives 1 and a closed pipe gives 0: both end the child, so it does not outlive a parent that
    // dies.
    while (::read(arret[0], &octet, 1) < 0)
    {
      const int fd = ::open(c, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      if (VerrouillerSelonMode(fd, GOF_LectureSeule)) (void)!::write(prises[1], "x", 1);
      ::close(fd);
    }
    ::_exit(0);
  }
  ::close(arret[0]);
  ::close(prises[1]);

  struct rlimit ancienne;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
  // Past the size limit the system sends SIGXFSZ, which would end the process. Ignored, it lets
  // the write return an error that the code under test can handle.
  auto ancienSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = ancienne;
  // The limit is the size of the present file. The save carries one more group, so it must fail
  // before it is complete.
  limite.rlim_cur = static_cast<rlim_t>(avant.size());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  int physiques = 0, autres = 0;
  // The gap looked for would be very short, so the save is repeated to give the poller many
  // chances to fall into it.
  for (int i = 0; i < 1000; ++i)
  {
    TRef<IResultat> r;
    try
    {
      // The last argument is true here and asks for the retry, which the other saves in these
      // tests leave out.
      base->Fichier->Ecrire(r, nullptr, SCC_CertificatConfigure, TDateTime(0.0), false, false, false, nullptr, true);
    }
    catch (const EExceptionEcritureFichierPhysique&)
    {
      ++physiques;  // failed again after its retry
    }
    catch (const std::exception&)
    {
      ++autres;  // the retry could not reopen: the base was taken meanwhile
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &ancienne);
  ::signal(SIGXFSZ, ancienSignal);
  ::fcntl(prises[0], F_SETFL, O_NONBLOCK);
  int nombrePrises = 0;
  char tampon[256];
  // The pipe was made non-blocking above, so an empty one returns -1 and ends the count instead of
  // waiting for the child.
  for (ssize_t n; (n = ::read(prises[0], tampon, sizeof tampon)) > 0;) nombrePrises += static_cast<int>(n);

  // Each of the thousand saves must fail for the size limit. A failure of another kind would mean
  // that the file could not be taken back.
  EXPECT_EQ(physiques, 1000);
  EXPECT_EQ(autres, 0);
  EXPECT_EQ(nombrePrises, 0) << "the other process took the base during a retry";
  EXPECT_EQ(LireFichier(chemin), avant);
  EXPECT_TRUE(base->Fichier->EstOuvertValide());
  // Seen through a new opening, the exclusive lock is still there after all the failures.
  EXPECT_THROW(TFichierReseau(chemin, GOF_LectureSeule, false, false, false), EFPartageRefuse);

  // The poller does take the base once it is let go.
  base->Fichier->Fermer();
  EXPECT_TRUE(essai::AttendreQue([&] { return ::read(prises[0], tampon, 1) == 1; }, 60000));
  (void)!::write(arret[1], "s", 1);
  ::close(arret[1]);
  ::close(prises[0]);
  // The read end is closed before this wait: a child blocked on a full pipe is then released,
  // where it would otherwise never be reaped.
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
}

// A file size limit plays the part of a full disk, for a save and then for an append. Both must
// leave the old content readable, the file open and its lock held.
TEST(FichierNetBase, SauvegardeSurDisquePleinLaisseLAncienFichier)
{
  const std::string chemin = DossierTest() + "/plein.kvb";
  auto base = BaseSauvee(chemin);
  const TBytes avant = LireFichier(chemin);
  for (int i = 0; i < 2000; ++i) base->CreerGroupe("groupe " + std::to_string(i));

  struct rlimit ancienne;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
  auto ancienSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = ancienne;
  // The 2000 groups need far more than the 4096 bytes of margin, so the save starts well and then
  // breaks off.
  limite.rlim_cur = static_cast<rlim_t>(avant.size() + 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  TRef<IResultat> r;
  // Both signs are expected of the same call: the exception, and the result filled in before it
  // was thrown.
  bool physique = false;
  try
  {
    base->Fichier->Ecrire(r, nullptr, SCC_CertificatConfigure, TDateTime(0.0), false, false, false, nullptr, false);
  }
  catch (const EExceptionEcritureFichierPhysique&)
  {
    physique = true;
  }
  // An append that crosses the limit is cut back: later appends stay readable.
  const std::int64_t tailleAvantAjout = base->Fichier->Taille();
  // The name alone, 8000 bytes, exceeds the margin, so the append stops part of the way through.
  TypeCommandeSerialisee grosse = base->CommandeCreation(base->CreerGroupe(std::string(8000, 'z')));
  EXPECT_THROW(base->Fichier->EcrireCommandes({grosse}), EExceptionEcritureFichier);
  // The partial bytes must be gone. Left in place, they would stand in front of the next command.
  EXPECT_EQ(base->Fichier->Taille(), tailleAvantAjout);
  ::setrlimit(RLIMIT_FSIZE, &ancienne);
  ::signal(SIGXFSZ, ancienSignal);
  EXPECT_TRUE(physique);
  EXPECT_TRUE(r);
  EXPECT_EQ(LireFichier(chemin), avant);
  // Still open on the same file, and still locked.
  EXPECT_TRUE(base->Fichier->EstOuvertValide());
  EXPECT_THROW(TFichierReseau(chemin, GOF_LectureSeule, false, false, false), EFPartageRefuse);
  std::vector<std::string> noms;
  Fichiers::Lister(std::filesystem::path(chemin).parent_path().string(), noms);
  EXPECT_EQ(noms.size(), 1u) << "no temporary file left";
  // A command appended afterwards reaches the same file, and the file reads.
  ASSERT_FALSE(base->Fichier->EcrireCommandes({base->CommandeCreation(base->CreerGroupe("après"))}));
  EXPECT_GT(LireFichier(chemin).size(), avant.size());
  base->Fichier->Fermer();
  auto relue = NouveauRef<TBaseFichier>();
  relue->Fichier->SetNomFichier(chemin, false);
  ASSERT_FALSE(relue->Fichier->Ouvrir(GOF_LectureSeule, false));
  EXPECT_EQ(Lire(*relue), "");
  // The 2000 groups and the long one stayed in memory: neither their save nor their append took
  // effect.
  EXPECT_EQ(relue->EtatGroupes().size(), 3u);  // the two saved, "après"
}

namespace
{
// The child: reads the base (creating it when missing), then saves or appends one
// group per step, reporting each completed step on the pipe. Never returns.
[[noreturn]] void EnfantSauvegardes(const std::string& AChemin, int APipe, std::uint64_t AGraine)
{
  // Seeded by the parent, so the sequence of saves and appends follows from the seed shown in the
  // test's trace.
  std::mt19937_64 alea(AGraine);
  auto base = NouveauRef<TBaseFichier>(NouveauRef<TListeTest>(), false);
  base->Fichier->SetNomFichier(AChemin, false);
  if (base->Fichier->Ouvrir(GOF_LectureEcritureExclusive, true)) ::_exit(3);
  TRef<IResultat> r;
  base->Fichier->Lire(r, SCC_CertificatConfigure, nullptr, nullptr);
  // Numbering resumes from the groups found on disk, which keeps the names running g1, g2 and so
  // on from one child to the next.
  std::uint32_t etape = static_cast<std::uint32_t>(base->Groupes.NombreArticles());
  for (;;)
  {
    ++etape;
    const std::uint32_t n = base->CreerGroupe("g" + std::to_string(etape));
    // About one step in three rewrites the whole base and the others append a command, so that
    // kills land in both kinds of writing.
    if (alea() % 3 == 0)
    {
      TRef<IResultat> r;
      base->Fichier->Ecrire(r, nullptr, SCC_CertificatConfigure, TDateTime(0.0), false, false, false, nullptr, false);
    }
    else
    {
      base->Fichier->EcrireCommandes({base->CommandeCreation(n)});
      base->Fichier->Flush();
    }
    // Sent once the step is done, so a number read by the parent stands for a group that must be
    // on disk. Four bytes go into a pipe in one piece, and a kill cannot leave half a number.
    if (::write(APipe, &etape, sizeof etape) != sizeof etape) ::_exit(5);
  }
}
}  // namespace

// Kills a thousand children at random moments, each carrying on from the file left by the last.
// After each kill the base must read and hold every reported step.
TEST(FichierNetBase, ArretBrutalPendantSauvegardesEtAjouts)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  const std::string chemin = DossierTest() + "/crash.kvb";
  // Creating a base file is the base's business: the loop starts from a saved one.
  auto initiale = [&] {
    auto base = NouveauRef<TBaseFichier>(NouveauRef<TListeTest>(), false);
    base->Fichier->SetNomFichier(chemin, false);
    ASSERT_FALSE(base->Fichier->Creer(GOF_LectureEcritureExclusive));
    Sauver(*base);
  };
  initiale();
  std::uint32_t precedent = 0;  // groups on disk before the child starts
  int arrets = 0;
  // Not a wait: children killed at random moments, a thousand of them however long a loaded
  // machine takes; the count is the verdict's, never the clock's.
  for (; arrets < 1000; ++arrets)
  {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    // Drawn before the fork, so that parent and child do not share a state of the generator and
    // the child's seed can be reproduced.
    const std::uint64_t graineEnfant = alea();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
      ::close(p[0]);
      EnfantSauvegardes(chemin, p[1], graineEnfant);
    }
    ::close(p[1]);
    // From 0 to just under 15 milliseconds: the child may be killed before it has opened the file,
    // or after many steps.
    std::this_thread::sleep_for(std::chrono::microseconds(alea() % 15000));
    ::kill(pid, SIGKILL);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // With no step reported the last known number is the one from before this child. The loop ends
    // by itself: the parent closed its write end and the child is dead, so the pipe reaches its
    // end.
    std::uint32_t derniere = precedent, etape;
    while (::read(p[0], &etape, sizeof etape) == sizeof etape) derniere = etape;
    ::close(p[0]);
    // The child loops for ever, so a normal exit means that something failed in it. The message
    // gives its exit code.
    ASSERT_TRUE(WIFSIGNALED(statut)) << "l'enfant a fini seul : " << WEXITSTATUS(statut);
    auto relue = NouveauRef<TBaseFichier>(NouveauRef<TListeTest>(), false);
    relue->Fichier->SetNomFichier(chemin, false);
    ASSERT_FALSE(relue->Fichier->Ouvrir(GOF_LectureSeule, false));
    bool echec = false;
    const std::string texte = Lire(*relue, &echec);
    ASSERT_FALSE(echec) << "arrêt " << arrets << " : " << texte;
    // Groups g1..gm: all the steps reported, perhaps the one under way.
    const auto etat = relue->EtatGroupes();
    std::uint32_t m = 0;
    // The names must follow each other without a gap: a lost or doubled group shows here.
    for (const auto& [ident, nom] : etat) ASSERT_EQ(nom, "g" + std::to_string(++m)) << "arrêt " << arrets;
    ASSERT_GE(m, derniere) << "arrêt " << arrets;
    // The one allowed excess is a step that reached the disk before its report: after a last
    // report of 7 the file may hold 7 groups or 8.
    ASSERT_LE(m, derniere + 1) << "arrêt " << arrets;
    relue->Fichier->Fermer();
    precedent = m;
    // Starting again from an empty base bounds the file's size, and with it the time that each
    // save and each reading takes.
    if (m > 400)
    {
      initiale();
      precedent = 0;
    }
  }
}

// A crash while appending leaves the last command cut short; the read leaves it out.
// The next append must go where that command began: written after it, it would be read
// as the cut command's end and the file would no longer read. Every cut inside the
// last command, then an append, then a read.
TEST(FichierNetBase, AjoutApresUneCommandeCoupee)
{
  const std::string dossier = DossierTest();
  const std::string chemin = dossier + "/modele.kvb";
  TBytes modele;
  std::size_t debutDerniere = 0;
  {
    auto base = BaseSauvee(chemin);
    for (const char* nom : {"a", "b", "c"})
      ASSERT_FALSE(base->Fichier->EcrireCommandes({base->CommandeCreation(base->CreerGroupe(nom))}));
    base->Fichier->Fermer();
    modele = LireFichier(chemin);
    // The last command's length is found by building it again. The last group's number equals the
    // count of groups, 2 saved and 3 appended, so 5 is "c".
    debutDerniere = modele.size() - base->CommandeCreation(base->Groupes.NombreArticles()).Flux.size();
  }
  // What every cut must give back: the two saved groups and the first two commands, without "c".
  const std::vector<std::string> avant = {"Terminale S", "Première ES", "a", "b"};
  auto noms = [](TBaseFichier& ABase) {
    std::vector<std::string> n;
    for (const auto& [ident, nom] : ABase.EtatGroupes()) n.push_back(nom);
    return n;
  };
  // The first round cuts exactly at the end of the previous command. That file is whole, so no
  // warning is expected from it; from the next byte on there must be one.
  for (std::size_t coupe = debutDerniere; coupe < modele.size(); ++coupe)
  {
    SCOPED_TRACE("coupé à " + std::to_string(coupe - debutDerniere) + " octets de la dernière commande");
    const std::string fichier = dossier + "/coupe.kvb";
    EcrireFichier(fichier, TBytes(modele.begin(), modele.begin() + static_cast<std::ptrdiff_t>(coupe)));
    // Declared outside the block because its bytes are needed after the base has closed the file.
    TypeCommandeSerialisee ajout;
    {
      auto base = NouveauRef<TBaseFichier>();
      base->Fichier->SetNomFichier(fichier, false);
      ASSERT_FALSE(base->Fichier->Ouvrir(GOF_LectureEcritureExclusive, false));
      bool echec = false;
      // The read must come before the append: it is what finds where the cut command begins.
      const std::string texte = Lire(*base, &echec);
      ASSERT_FALSE(echec) << texte;
      EXPECT_EQ(texte.find("dernière commande tronquée ignorée") != std::string::npos, coupe > debutDerniere) << texte;
      EXPECT_EQ(noms(*base), avant);
      ajout = base->CommandeCreation(base->CreerGroupe("après"));
      ASSERT_FALSE(base->Fichier->EcrireCommandes({ajout}));
      base->Fichier->Fermer();
    }
    // Nothing of the cut command may remain: with 5 of its bytes left in the file, the new command
    // must start at the place of the first of them.
    TBytes attendu(modele.begin(), modele.begin() + static_cast<std::ptrdiff_t>(debutDerniere));
    Ajouter(attendu, ajout.Flux);
    EXPECT_EQ(LireFichier(fichier), attendu);
    auto relue = NouveauRef<TBaseFichier>();
    relue->Fichier->SetNomFichier(fichier, false);
    ASSERT_FALSE(relue->Fichier->Ouvrir(GOF_LectureSeule, false));
    bool echec = false;
    // No warning this time, which shows that the file is whole again and not merely readable.
    EXPECT_EQ(Lire(*relue, &echec), "");
    EXPECT_FALSE(echec);
    std::vector<std::string> apres = avant;
    apres.push_back("après");
    EXPECT_EQ(noms(*relue), apres);
    // Stops at the first bad cut, whose offset is already in the trace.
    if (HasFailure()) break;
  }
}

// Reads every prefix of a valid file, then ten thousand random mutations of it. A damaged file may
// still read, but a failure has to be of a known class and explain itself.
TEST(FichierNetBase, FichiersEndommages)
{
  const std::uint64_t graine = GraineTest();
  SCOPED_TRACE(TexteGraine(graine));
  std::mt19937_64 alea(graine);
  const std::string chemin = DossierTest() + "/modele.kvb";
  TBytes modele;
  std::map<std::uint32_t, std::string> etatComplet;
  {
    auto base = BaseSauvee(chemin);
    std::vector<TypeCommandeSerialisee> commandes;
    for (const char* nom : {"x", "y"}) commandes.push_back(base->CommandeCreation(base->CreerGroupe(nom)));
    ASSERT_FALSE(base->Fichier->EcrireCommandes(commandes));
    base->Fichier->Fermer();
    modele = LireFichier(chemin);
    etatComplet = base->EtatGroupes();
  }
  // A clear error: a reading exception of the file layer whose results say more than
  // the layer's own titles.
  auto verifier = [&](const TBytes& AOctets, const char* AGenre, std::size_t AIndice) {
    auto base = NouveauRef<TBaseFichier>();
    bool echec = false;
    const std::string texte = LireOctets(*base, AOctets, &echec);
    // The cast holds because LireOctets has just put a TBytesStream in this place.
    const TBytes apres = static_cast<TBytesStream*>(base->Fichier->GetFichierReseau()->Flux())->Bytes();
    EXPECT_EQ(apres, AOctets) << AGenre << " " << AIndice;
    if (!echec) return true;
    const auto deuxPoints = texte.find(" : ");
    const std::string classe = texte.substr(0, deuxPoints);
    EXPECT_TRUE(classe == "EExceptionLectureFichier" || classe == "EExceptionFormatFichierInconnu" ||
                classe == "EExceptionLectureCommandesSurConversion")
        << AGenre << " " << AIndice << " : " << texte;
    bool explique = false;
    // Steps over the three characters of " : " to reach the first message. Each message then runs
    // to its newline.
    std::size_t debut = deuxPoints + 3;
    while (debut < texte.size())
    {
      const std::size_t fin = texte.find('\n', debut);
      const std::string m = texte.substr(debut, fin - debut);
      debut = fin == std::string::npos ? texte.size() : fin + 1;
      // Three forms of title say that a read failed without saying why. The last is recognised by
      // its ending, " : Erreur de lecture", which is 20 characters long.
      const bool titre = m.rfind("TNetFichier.Lire : Erreur de lecture", 0) == 0 || m == "Erreur de lecture donnees" ||
                         (m.size() >= 20 && m.compare(m.size() - 20, 20, " : Erreur de lecture") == 0);
      explique = explique || (!m.empty() && !titre);
    }
    // The conversion exception is accepted without further explanation, its class being precise
    // enough.
    EXPECT_TRUE(explique || classe == "EExceptionLectureCommandesSurConversion") << AGenre << " " << AIndice << " : " << texte;
    return false;
  };
  // Every prefix: a cut in the last command reads the rest, anything shorter fails clearly.
  int lues = 0;
  // From the empty file to the file less one byte. The whole file is left out, so the ones counted
  // as read below are truly cut.
  for (std::size_t n = 0; n < modele.size(); ++n)
    if (verifier(TBytes(modele.begin(), modele.begin() + static_cast<std::ptrdiff_t>(n)), "préfixe", n)) ++lues;
  EXPECT_GT(lues, 0);
  for (int i = 0; i < 10000; ++i)
  {
    TBytes m = modele;
    const int changements = 1 + static_cast<int>(alea() % 4);
    // Positions can repeat and a new byte can equal the old one, so a mutation may change nothing.
    // That is why the answer of the check is not looked at.
    for (int k = 0; k < changements; ++k) m[alea() % m.size()] = static_cast<std::uint8_t>(alea());
    verifier(m, "mutation", static_cast<std::size_t>(i));
    if (HasFailure()) break;
  }
}

namespace
{
// Notes the size of what it is given at each call, one list per kind of event, so that a test can
// check both how many calls came and how much each carried.
class TAbonneTemoin : public TInterfacedObject, public virtual IAbonneEnvoiPartiel
{
  KV_CLASSE(TAbonneTemoin, TInterfacedObject)
  KV_INTERFACES(IAbonneEnvoiPartiel)
  void ContenuPrecedent(TStream* AFlux) override { Precedents.push_back(AFlux->GetSize()); }
  void NouveauContenu(TStream* AFlux) override { Nouveaux.push_back(AFlux->GetSize()); }
  void OctetsAjoutes(const TBytes& AOctets) override { Ajouts.push_back(static_cast<std::int64_t>(AOctets.size())); }
  std::vector<std::int64_t> Precedents, Nouveaux, Ajouts;
};
}  // namespace
KV_CLASSE_IMPL(TAbonneTemoin)

TEST(FichierNetBase, CopiesEnvoiPartielEtOrdre)
{
  const std::string dossier = DossierTest();
  const std::string chemin = dossier + "/base.kvb";
  auto base = BaseSauvee(chemin);
  const TBytes image = LireFichier(chemin);

  // From disk, and from the open file, each under a temporary name until complete.
  EXPECT_FALSE(base->Fichier->CopierVers(dossier + "/disque.kvb", true));
  EXPECT_EQ(LireFichier(dossier + "/disque.kvb"), image);
  // The target exists already with another content, which the copy must replace.
  EcrireFichier(dossier + "/ouvert.kvb", TBytes{9});
  EXPECT_FALSE(base->Fichier->CopierVers(dossier + "/ouvert.kvb", false));
  EXPECT_EQ(LireFichier(dossier + "/ouvert.kvb"), image);
  EXPECT_FALSE(base->Fichier->VerifierCopie(dossier + "/ouvert.kvb"));
  {
    // With the target held by another process, both the check and the copy must report a failure,
    // and the target must keep its bytes.
    TDetenteurFichier detenteur(dossier + "/ouvert.kvb", GOF_LectureEcritureExclusive);
    TRef<IResultat> r = base->Fichier->VerifierCopie(dossier + "/ouvert.kvb");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "Impossible de copier le fichier " + chemin + " en " + dossier + "/ouvert.kvb");
    EXPECT_TRUE(base->Fichier->CopierVers(dossier + "/ouvert.kvb", false));
    EXPECT_EQ(LireFichier(dossier + "/ouvert.kvb"), image);
  }
  TMemoryStream cible;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&cible, false));
    base->Fichier->CopierDansFormateur(f.get(), false);
  }
  EXPECT_EQ(cible.ToBytes(), image);

  // The listener sees the previous and new contents of a save and the appended bytes.
  auto abonne = NouveauRef<TAbonneTemoin>();
  base->Fichier->SetAbonneEnvoiPartiel(abonne);
  base->CreerGroupe("encore");
  TRef<IResultat> r;
  base->Fichier->Ecrire(r, nullptr, SCC_CertificatConfigure, TDateTime(0.0), false, true, true, nullptr, false);
  EXPECT_FALSE(r);
  // A list of one size states two things: the event came once, and the former content was the
  // image saved at the start.
  EXPECT_EQ(abonne->Precedents, (std::vector<std::int64_t>{static_cast<std::int64_t>(image.size())}));
  EXPECT_EQ(abonne->Nouveaux, (std::vector<std::int64_t>{base->Fichier->Taille()}));
  const TypeCommandeSerialisee c = base->CommandeCreation(base->CreerGroupe("ajout"));
  base->Fichier->EcrireCommandes({c});
  // The save above must not count as an append: the list holds the command's size alone.
  EXPECT_EQ(abonne->Ajouts, (std::vector<std::int64_t>{static_cast<std::int64_t>(c.Flux.size())}));

  // Swapping the writing order; partial sending reaches the tracked blocks.
  base->Fichier->PermuterNetDonnees("groupes", "membres");
  EXPECT_EQ(base->Fichier->NetDonneesSuivies().front(), base->NetMembres.get());
  EXPECT_THROW(base->Fichier->PermuterNetDonnees("groupes", "absente"), EListError);
  base->Fichier->SetEnvoiPartiel(true);
  EXPECT_TRUE(base->NetGroupes.GetEnvoiPartiel());
  base->Fichier->SetEnvoiPartiel(false);
  EXPECT_FALSE(base->NetGroupes.GetEnvoiPartiel());
  // A block destroyed leaves the list.
  base->NetMembres.reset();
  EXPECT_EQ(base->Fichier->NetDonneesSuivies().size(), 1u);
}

}  // namespace fichier_net_base_test
