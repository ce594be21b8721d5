// The profile file's backups and the messages of a file that cannot be locked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "tests/relay/users/ProfilsFichier.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace sauvegarde_profils_test
{

namespace
{
// The stream is a temporary, so the content is flushed and the file closed before the function
// returns. An existing file is emptied first, which the first test uses to change the source
// between its two copies.
void Ecrire(const std::string& AChemin, const std::string& AContenu)
{
  std::ofstream(AChemin, std::ios::binary) << AContenu;
}

std::string Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The fields are local time: months count from 0, so 11 is December, and -1 leaves daylight saving
// for mktime to settle. This is where the 20261214090507 expected in the copies' names comes from.
std::time_t Instant()
{
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  return std::mktime(&t);
}
}  // namespace

TEST(SauvegardeProfils, DeuxCopiesDeLaMemeSecondeSontGardeesPourLeSeulProprietaire)
{
  profils::TDossierTemporaire d;
  const std::string fichier = d.Fichier("Ecole.profils");
  Ecrire(fichier, "premier");
  std::string erreur;
  const std::string a = SauvegarderCopieHorodatee(fichier, Instant(), erreur);
  Ecrire(fichier, "second");
  // The same instant again, with another content: the second copy has to take the suffix _1, and a
  // first copy overwritten by it would show when both are read back.
  const std::string b = SauvegarderCopieHorodatee(fichier, Instant(), erreur);

  EXPECT_EQ(a, d.Fichier("20261214090507.xprofils"));
  EXPECT_EQ(b, d.Fichier("20261214090507_1.xprofils"));
  EXPECT_EQ(Lire(a), "premier");
  EXPECT_EQ(Lire(b), "second");
  for (const std::string& c : {a, b})
  {
    struct stat s{};
    ASSERT_EQ(::stat(c.c_str(), &s), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for the others.
    EXPECT_EQ(s.st_mode & 0777, 0600u) << c;
  }
}

TEST(SauvegardeProfils, UnEchecLaisseLeDossierSansCopie)
{
  profils::TDossierTemporaire d;
  std::string erreur;
  EXPECT_TRUE(SauvegarderCopieHorodatee(d.Fichier("absent.profils"), Instant(), erreur).empty());
  EXPECT_FALSE(erreur.empty());

  // A folder the process may not write: nothing is left behind.
  const std::string fichier = d.Fichier("Ecole.profils");
  // The source is made readable by everyone just after, so that the failure can only come from the
  // folder.
  Ecrire(fichier, "contenu");
  ::chmod(fichier.c_str(), 0644);
  ::chmod(d.Chemin.c_str(), 0555);
  // Root ignores permission bits and would write into a 0555 folder, so the attempt runs under an
  // ordinary account. An empty result means that there is none, and the test is skipped.
  const std::string r = profils::CommeNonPrivilegie([&] {
    std::string e;
    return SauvegarderCopieHorodatee(fichier, Instant(), e).empty() && !e.empty() ? "echec" : "copie";
  });
  ::chmod(d.Chemin.c_str(), 0777);
  if (r.empty()) GTEST_SKIP() << "pas de compte non privilégié";
  EXPECT_EQ(r, "echec");
  std::vector<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(d.Chemin)) noms.push_back(e.path().filename().string());
  // The whole listing is compared, so a partial or temporary file left by the failed copy would
  // also fail here.
  EXPECT_EQ(noms, std::vector<std::string>{"Ecole.profils"});
}

TEST(SauvegardeProfils, MessagesDUnFichierQuiNePeutEtreVerrouille)
{
  profils::TDossierTemporaire d;
  const std::string fichier = d.Fichier("Ecole.profils");
  Ecrire(fichier, "contenu");
  ::chmod(fichier.c_str(), 0644);

  EXPECT_EQ(MessageEchecVerrouillageProfils(d.Fichier("Absent.profils")),
            "Vous ne possédez pas les droits permettant d'écrire le fichier Absent.profils");
  {
    profils::TDetenteurVerrou detenteur(fichier);
    // Without a lock really held, the next message would be the one about rights and the check
    // would prove nothing.
    ASSERT_TRUE(detenteur.Pret);
    EXPECT_EQ(MessageEchecVerrouillageProfils(fichier), "Le fichier Ecole.profils est en cours d'utilisation.");
  }
  // Free again: neither read-only nor held.
  EXPECT_EQ(MessageEchecVerrouillageProfils(fichier), "Vous ne possédez pas les droits permettant d'écrire le fichier Ecole.profils");

  // A link names its target's rights.
  ::symlink(fichier.c_str(), d.Fichier("Lien.profils").c_str());
  ::chmod(fichier.c_str(), 0444);
  // As above, an ordinary account is needed for mode 0444 to count. Through the link, the message
  // keeps the link's own name although the read-only mode was set on Ecole.profils.
  const std::string r = profils::CommeNonPrivilegie([&] {
    return MessageEchecVerrouillageProfils(fichier) + "|" + MessageEchecVerrouillageProfils(d.Fichier("Lien.profils"));
  });
  if (r.empty()) GTEST_SKIP() << "pas de compte non privilégié";
  EXPECT_EQ(r, "Le fichier Ecole.profils est en lecture seule.|Le fichier Lien.profils est en lecture seule.");
}

}  // namespace sauvegarde_profils_test
