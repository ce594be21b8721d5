/*
 * Checks the secret that enciphers a base, from building its 1024-byte block to re-enciphering
 * stored values and records. Each test creates an in-process asymmetric service and hands it to a
 * secret manager made for a new base, an existing block, an old file or a pair of header secrets.
 * The manager supplies read and write ciphers, which a TChiffreurBase applies once
 * SetGestionSecret has been called. Old data is deciphered with the read cipher and written with
 * the write cipher. OublierChiffreursLecture ends that phase, so it must come after the last old
 * bytes are read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "framework/core/Chaines.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/NetChaineChiffree.h"
#include "framework/database/net/NetXi.h"
#include "tests/framework/database/net/TablesCS.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ChiffrementKovalin.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace secret_chiffrement_test
{

namespace
{
// An in-process stand-in of the asymmetric service: the client block is the keys and
// vectors enciphered under a key of its own (its "certificate").
class TAsymTemoin : public TInterfacedObject, public virtual IGestionChiffrementAsymSecretChiffrementSymetrique
{
  KV_CLASSE(TAsymTemoin, TInterfacedObject)
  KV_INTERFACES(IGestionChiffrementAsymSecretChiffrementSymetrique)
  TAsymTemoin() : FCertificat(CreerChiffreurAesAleatoire()) { Empreinte.Valeur.fill(0x5A); }

  void GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAge) override
  {
    AAutorisee = Regeneration;
    AAge = 0;
  }
  void GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV,
                                          TypeStrategieCertificatChiffrement, TypeEmpreinteSha1& AEmpreinte,
                                          TypeTableauChiffreurs& AChiffreurs, TBytes& ABlocClient, TBytes&) override
  {
    // Appels goes up in the methods that handle key blocks and not in the plain queries, so a test
    // can compare it before and after to see whether a manager had to consult the service.
    ++Appels;
    TBytes cles;
    for (std::int32_t t : ATailles)
    {
      // Key and vector are drawn as one run, in the order Chiffreurs cuts them up again. With key
      // sizes 16 and 32 and a 16-byte vector, cles holds 32 + 48 = 80 bytes.
      const TBytes c = TableauAleatoire(static_cast<std::size_t>(t + ATailleIV));
      cles.insert(cles.end(), c.begin(), c.end());
    }
    ABlocClient = FCertificat->Chiffrer(cles);
    AEmpreinte = Empreinte;
    // The ciphers come from the clear bytes here and from the deciphered block in
    // DechiffrerBlocClient. Both go through Chiffreurs, so a manager read back from a block gets
    // the same keys as the one that wrote it.
    AChiffreurs = Chiffreurs(cles, ATailles, ATailleIV);
  }
  void DechiffrerBlocClient(std::int32_t, const TypeEmpreinteSha256&, const TBytes& AContenu, const TypeTableauTailleCles& ATailles,
                            std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinte, TDateTime& ADate,
                            TypeTableauChiffreurs& AChiffreurs) override
  {
    ++Appels;
    AEmpreinte = Empreinte;
    ADate = TDateTime(46000.0);
    AChiffreurs = Chiffreurs(FCertificat->Dechiffrer(AContenu), ATailles, ATailleIV);
  }
  void DechiffrerBlocSAV(std::int32_t, const TBytes&, const TypeTableauTailleCles&, std::int32_t, TypeTableauChiffreurs&) override
  {
    ++Appels;
  }
  TBytes ChiffrerBlocSAVDureeLimitee(const TBytes&, const TypeTableauTailleCles&, std::int32_t, TDateTime) override
  {
    ++Appels;
    // Only the length matters to the tests: the block test expects to find 40 as the support
    // block's length, and the size test counts on the same 40 bytes.
    return TBytes(TailleSAV, 0x77);
  }
  TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement, const TBytes& AClient, const TBytes&, const TypeTableauTailleCles&,
                            std::int32_t, TypeEmpreinteSha1& AEmpreinte) override
  {
    ++Appels;
    AEmpreinte = Empreinte;
    // A forced size replaces the client block with filler that cannot be deciphered into keys. It
    // serves to push the total length to the 1024-byte limit. At 0 the block is handed back
    // unchanged, which lets a rebuilt block be compared byte for byte.
    if (TailleClientForcee) return TBytes(TailleClientForcee, 1);
    return AClient;
  }
  bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1&, TypeStrategieCertificatChiffrement AStrategie) override
  {
    // With any other strategy a file's block needs no new encipherment on this account, so
    // MettreAJourBlocFlux without a deadline has no reason to write.
    return AStrategie == SCC_ForcerCertificatRessource;
  }
  bool EstDansUnContexteEmploye() override { return false; }

  int Appels = 0;
  bool Regeneration = false;
  std::size_t TailleSAV = 40;
  std::size_t TailleClientForcee = 0;
  TypeEmpreinteSha1 Empreinte;

private:
  // Cuts the run of key then vector into ciphers, in the order of ATailles. For sizes 16 and 32
  // with a 16-byte vector, the first key is at 0 and its vector at 16, the second key at 32 and
  // its vector at 64, and pos ends at 80. ACles must hold at least that many bytes, since the
  // spans are taken without a check.
  static TypeTableauChiffreurs Chiffreurs(const TBytes& ACles, const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV)
  {
    TypeTableauChiffreurs r;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 2; ++i)
    {
      const auto t = static_cast<std::size_t>(ATailles[i]);
      std::span<const std::uint8_t> cle(ACles.data() + pos, t);
      std::span<const std::uint8_t> iv(ACles.data() + pos + t, static_cast<std::size_t>(ATailleIV));
      r[i] = CreerChiffreurAesCbc(cle, iv);
      pos += t + static_cast<std::size_t>(ATailleIV);
    }
    return r;
  }
  // Created with a random key for each instance, so a client block must be read back through the
  // instance that enciphered it. The tests therefore pass the same asym to the manager that writes
  // a block and to the one that reads it.
  TRef<IChiffreur> FCertificat;
};

// Reads four bytes with the lowest first: 00 04 00 00 gives 1024. The top byte is widened to
// unsigned before the shift, because shifting a value of 0x80 or more by 24 would not fit a signed
// int. The caller must make sure that APos + 3 is inside the array.
std::int32_t LireInt32(const TBytes& A, std::size_t APos)
{
  return static_cast<std::int32_t>(A[APos] | A[APos + 1] << 8 | A[APos + 2] << 16 | static_cast<std::uint32_t>(A[APos + 3]) << 24);
}

// Hashes through the system's sha256sum command, so that the expected digest does not depend on
// the code being tested. The file name carries the process id, which keeps parallel test processes
// apart but not two simultaneous calls within one process.
std::string Sha256sum(const TBytes& AOctets)
{
  const auto f = std::filesystem::temp_directory_path() / ("secret_" + std::to_string(::getpid()) + ".bin");
  {
    // The inner scope closes the stream, and so flushes it, before the command reads the file.
    std::ofstream o(f, std::ios::binary);
    o.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
  }
  const std::string commande = "sha256sum " + f.string() + " > " + f.string() + ".txt";
  EXPECT_EQ(std::system(commande.c_str()), 0);
  std::ifstream i(f.string() + ".txt");
  std::string hexa;
  i >> hexa;
  std::filesystem::remove(f);
  std::filesystem::remove(f.string() + ".txt");
  return hexa;
}

// Turns an action into a string that can be compared: the message of the Exception it throws, or a
// fixed text when it throws nothing, so a missing error shows up as an ordinary mismatch.
// Exceptions of other types go through to the test framework.
std::string Message(const std::function<void()>& AAction)
{
  try
  {
    AAction();
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
  return "(pas d'exception)";
}

// A base file: header bytes, the canary, the block as a byte array, the sections.
TBytes FichierAvecBloc(const TBytes& ABloc)
{
  TBytes f{'E', 'N', 'T', 'E', 'T', 'E'};
  const auto& c = TGestionSecretChiffrementSymetrique::Canary();
  f.insert(f.end(), c.begin(), c.end());
  const auto n = static_cast<std::uint32_t>(ABloc.size());
  // The length is written lowest byte first, as LireInt32 reads it back: 1024 becomes 00 04 00 00.
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  f.insert(f.end(), ABloc.begin(), ABloc.end());
  // The tail stands for the sections that follow the block. Its bytes count up and wrap after 255,
  // so a shift of the tail by a few bytes would show in a comparison.
  for (int i = 0; i < 300; ++i) f.push_back(static_cast<std::uint8_t>(i));
  return f;
}
}  // namespace

KV_CLASSE_IMPL(TAsymTemoin)

TEST(SecretChiffrement, BlocDe1024OctetsEtSonEmpreinte)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure);
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatConfigure, 0);
  ASSERT_EQ(bloc.size(), 1024u);
  EXPECT_EQ(LireInt32(bloc, 0), 1);
  EXPECT_EQ(bloc[4], 0);  // no deadline, no former flag
  // The block is laid out as version (4 bytes), flag (1), client length n (4), client block,
  // support length m (4), support block, SHA-256 digest (32), then padding. The second length
  // therefore sits at 9 + n, which is 105 when n is 96.
  const auto n = static_cast<std::size_t>(LireInt32(bloc, 5));
  const auto m = static_cast<std::size_t>(LireInt32(bloc, 9 + n));
  // The 80 bytes of keys and vectors already fill whole 16-byte cipher blocks, so the cipher's
  // padding adds one more and gives 96.
  EXPECT_EQ(n, 96u);  // 16+16 and 32+16 bytes, enciphered
  EXPECT_EQ(m, 0u);
  // The digest covers everything before it, lengths included, and leaves out the padding. With n =
  // 96 and m = 0 it covers bytes 0 to 108 and is itself stored in bytes 109 to 140.
  const TBytes avant(bloc.begin(), bloc.begin() + static_cast<std::ptrdiff_t>(13 + n + m));
  const TBytes empreinte(bloc.begin() + static_cast<std::ptrdiff_t>(13 + n + m),
                         bloc.begin() + static_cast<std::ptrdiff_t>(45 + n + m));
  EXPECT_EQ(OctetsEnHexa(empreinte.data(), empreinte.size()), MajusculesLocale(Sha256sum(avant)));
  EXPECT_TRUE(std::equal(empreinte.begin(), empreinte.end(), g->GetEmpreinteSecret().Valeur.begin()));

  // Padding: random, kept when rebuilt at the same length; zero-filled on request.
  TBytes client, sav, bourrage;
  TypeEmpreinteSha1 cert;
  g->GetBlocs(client, sav, bourrage, cert);
  // The fixed fields take 4 + 1 + 4 + 4 + 32 = 45 bytes, which leaves 979 of the 1024 for the two
  // blocks and the padding. Here the padding is 979 - 96 = 883 bytes.
  EXPECT_EQ(bourrage.size(), 979u - n - m);
  TBytes bloc2;
  g->ConstruireBloc(bloc2, TDateTime(0.0), SCC_CertificatActuel, 0);
  EXPECT_EQ(bloc2, bloc);

  // A deadline adds the support block and sets the flag.
  g->ConstruireBloc(bloc2, TDateTime(47000.0), SCC_CertificatActuel, 0);
  ASSERT_EQ(bloc2.size(), 1024u);
  EXPECT_EQ(bloc2[4], 1);
  EXPECT_EQ(LireInt32(bloc2, 9 + n), 40);
  // Without a new deadline the flag stays and the manager's own (empty) support block
  // is written; the padding grows back, zero-filled on request.
  TBytes bloc3;
  g->ConstruireBloc(bloc3, TDateTime(0.0), SCC_CertificatActuel, 1);
  ASSERT_EQ(bloc3.size(), 1024u);
  EXPECT_EQ(bloc3[4], 1);
  EXPECT_EQ(LireInt32(bloc3, 9 + n), 0);
  EXPECT_EQ(TBytes(bloc3.end() - 40, bloc3.end()), TBytes(40, 0));
  // The 40-byte support block had cut the padding from 883 to 843 bytes. Once it is gone, those
  // 843 bytes must still be there at the start of the padding, with the 40 regained bytes after
  // them. Both ranges compared are 843 bytes long.
  EXPECT_TRUE(std::equal(bloc3.end() - 979 + static_cast<std::ptrdiff_t>(n), bloc3.end() - 40, bloc2.end() - 939 + static_cast<std::ptrdiff_t>(n)));
  // With no-deadline the flag goes off.
  g->ConstruireBloc(bloc3, TDateTime(DateSansLimiteSecret), SCC_CertificatActuel, 0);
  EXPECT_EQ(bloc3[4], 0);
}

TEST(SecretChiffrement, BlocRelu)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure);
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatConfigure, 0);
  const TBytes clair{'f', 'i', 'c', 'h', 'e'};
  // Enciphered with the first manager's own cipher, so the reading below succeeds only if the
  // block alone was enough to rebuild the same key and vector at index 1.
  const TBytes chiffre = g->GetChiffreurEcriture(1)->Chiffrer(clair);

  auto relu = TGestionSecretChiffrementSymetrique::PourBloc(asym, bloc, SCC_CertificatConfigure, nullptr);
  EXPECT_FALSE(relu->ChiffrementModifie());
  auto base = NouveauRef<TChiffreurBase>();
  base->SetGestionSecret(relu);
  TBytes r;
  base->Dechiffrer(r, chiffre, 0, 1);
  EXPECT_EQ(r, clair);

  // Same digest as an existing manager: its ciphers, no remote call.
  const int appels = asym->Appels;
  auto reprise = TGestionSecretChiffrementSymetrique::PourBloc(asym, bloc, SCC_CertificatConfigure, relu.get());
  EXPECT_EQ(asym->Appels, appels);
  // Comparing the pointers shows that the cipher object itself is shared, not an equal one rebuilt
  // from the block.
  EXPECT_EQ(reprise->GetChiffreurLecture(1).get(), relu->GetChiffreurLecture(1).get());
}

// Deciphering into a fixed buffer takes the cipher the byte-array form takes: the read
// cipher while there is one, else the write cipher; a block that does not decipher is refused.
TEST(SecretChiffrement, DechiffrerVersUnTamponPrendLeMemeChiffreur)
{
  auto asym = NouveauRef<TAsymTemoin>();
  const TCleAnciensSecrets cle;
  const TBytes clair{'a', 'n', 'c', 'i', 'e', 'n'};
  const TBytes ancien = CreerChiffreurAesCbc(cle.Cle, std::span<const std::uint8_t>(cle.IV))->Chiffrer(clair);
  auto g = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym);
  auto base = NouveauRef<TChiffreurBase>();
  base->SetGestionSecret(g);
  TBytes nouveau;
  base->Chiffrer(nouveau, clair, 0);
  auto vers = [&](const TBytes& AChiffre, std::int32_t AGenre) {
    // DechiffrerVers gets a bare pointer and cannot enlarge the buffer. The ciphertext's length is
    // enough room, since padded CBC never yields more than it was given, and the returned length
    // then trims the buffer to the real text.
    TBytes tampon(AChiffre.size());
    tampon.resize(base->DechiffrerVers(tampon.data(), AChiffre, AGenre, 0));
    return tampon;
  };
  EXPECT_EQ(vers(ancien, 0), clair);   // the read cipher: the built-in key
  EXPECT_EQ(vers(nouveau, 1), clair);  // the write cipher
  TBytes abime = nouveau;
  // Without its last byte the ciphertext is no longer a whole number of 16-byte blocks, so the
  // refusal does not depend on how the padding happens to decipher.
  abime.pop_back();
  EXPECT_THROW(vers(abime, 1), EExceptionChiffrement);
  base->OublierChiffreursLecture();
  EXPECT_EQ(vers(nouveau, 0), clair);  // no read cipher: the write cipher reads
}

TEST(SecretChiffrement, AncienFichierLuAvecLaCleIntegree)
{
  auto asym = NouveauRef<TAsymTemoin>();
  const TCleAnciensSecrets cle;
  const TBytes clair{'a', 'n', 'c', 'i', 'e', 'n'};
  const TBytes ancien = CreerChiffreurAesCbc(cle.Cle, std::span<const std::uint8_t>(cle.IV))->Chiffrer(clair);

  auto g = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym);
  auto base = NouveauRef<TChiffreurBase>();
  base->SetGestionSecret(g);
  EXPECT_TRUE(g->ChiffrementModifie());
  EXPECT_TRUE(base->NecessiteRechiffrement());
  // Re-enciphered from the read cipher to the write cipher.
  TBytes lu, nouveau, relu;
  base->Dechiffrer(lu, ancien, 0, 0);
  EXPECT_EQ(lu, clair);
  base->Chiffrer(nouveau, lu, 0);
  EXPECT_NE(nouveau, ancien);
  base->OublierChiffreursLecture();
  // The holder was told to forget, yet the manager's answer changes: the read ciphers belong to
  // the manager, and everything using it sees the change.
  EXPECT_FALSE(g->ChiffrementModifie());
  base->Dechiffrer(relu, nouveau, 0, 0);  // no read cipher: the write cipher reads
  EXPECT_EQ(relu, clair);
  // The old bytes no longer read: under another key the padding fails, or (one time
  // in 256 or so) the padding happens to be valid and the bytes are wrong.
  bool refuse = false;
  relu.clear();
  try
  {
    base->Dechiffrer(relu, ancien, 0, 0);
  }
  catch (const Exception&)
  {
    refuse = true;
  }
  EXPECT_TRUE(refuse || relu != clair);

  // The key of old files is a setting: another value reads other files.
  TCleAnciensSecrets autre;
  autre.Cle.fill(7);
  auto g2 = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym, autre);
  TBytes x;
  // As above, a wrong key may by chance give valid padding, so success with different bytes is
  // accepted. Only recovering the clear text would be a failure.
  EXPECT_FALSE(g2->GetChiffreurLecture(0)->TenterDechiffrer(ancien, x) && x == clair);
}

TEST(SecretChiffrement, SecretsDesEntetes15)
{
  auto asym = NouveauRef<TAsymTemoin>();
  const TBytes s1{'s', 'e', 'c', 'r', 'e', 't'};
  TBytes s2(16);
  for (std::size_t i = 0; i < 16; ++i) s2[i] = static_cast<std::uint8_t>(i * 3);
  // The first secret is not the key itself: its 16-byte MD5 digest is. The second secret serves
  // directly as the vector, which is why it has exactly 16 bytes.
  const TValeurEmpreinteMd5 cle = EmpreinteMd5DeOctets(s1);
  const TBytes clair{'v', '1', '5'};
  const TBytes ancien = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(s2))->Chiffrer(clair);
  auto g = TGestionSecretChiffrementSymetrique::PourSecretsV15(asym, ChiffrerOctets(s1), ChiffrerOctets(s2));
  EXPECT_EQ(g->GetChiffreurLecture(0)->Dechiffrer(ancien), clair);
  // Three bytes cannot be an enciphered secret, so the factory itself fails, before any cipher is
  // asked for.
  EXPECT_EQ(Message([&] { TGestionSecretChiffrementSymetrique::PourSecretsV15(asym, TBytes{1, 2, 3}, ChiffrerOctets(s2)); }),
            "Erreur de déchiffrement.");
}

TEST(SecretChiffrement, Erreurs)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure);
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatConfigure, 0);
  TBytes version2 = bloc;
  version2[0] = 2;
  TBytes longueurTropGrande = bloc;
  // Bytes 5 to 8 hold the client length, 96 in the block just built. Setting the two low bytes to
  // F0 0F makes it 0x0FF0, that is 4080, well past the 1024 bytes available.
  longueurTropGrande[5] = 0xF0;
  longueurTropGrande[6] = 0x0F;
  TBytes longueurNegative = bloc;
  // Byte 8 is the top byte of the same length. 0x80 sets the sign bit, so the value reads as
  // negative and would slip past a check that only compared it with an upper limit.
  longueurNegative[8] = 0x80;
  auto sansGestion = NouveauRef<TChiffreurBase>();
  auto avecGestion = NouveauRef<TChiffreurBase>();
  avecGestion->SetGestionSecret(g);
  TMemoryStream sansCanary;
  sansCanary.WriteBuffer("rien", 4);

  struct TCas
  {
    const char* Nom;
    std::function<void()> Action;
    std::string Attendu;
  };
  TBytes r;
  const std::vector<TCas> cas = {
      {"version", [&] { TGestionSecretChiffrementSymetrique::PourBloc(asym, version2, SCC_CertificatConfigure, nullptr); },
       "La version du secret de chiffrement (2) est inconnue"},
      {"longueur au-delà du bloc",
       [&] { TGestionSecretChiffrementSymetrique::PourBloc(asym, longueurTropGrande, SCC_CertificatConfigure, nullptr); },
       "Bloc de secret de chiffrement tronqué"},
      {"longueur négative",
       [&] { TGestionSecretChiffrementSymetrique::PourBloc(asym, longueurNegative, SCC_CertificatConfigure, nullptr); },
       "Bloc de secret de chiffrement tronqué"},
      {"bloc tronqué",
       [&] {
         // The cut falls inside the client block, which runs from byte 9 to byte 104, so the
         // stated length exceeds what is left.
         TGestionSecretChiffrementSymetrique::PourBloc(asym, TBytes(bloc.begin(), bloc.begin() + 60), SCC_CertificatConfigure,
                                                       nullptr);
       },
       "Bloc de secret de chiffrement tronqué"},
      {"sans gestion, chiffrer", [&] { sansGestion->Chiffrer(r, bloc, 0); }, "Chiffreur non assigné"},
      {"sans gestion, déchiffrer", [&] { sansGestion->Dechiffrer(r, bloc, 0, 0); }, "Chiffreur non assigné"},
      {"genre 2", [&] { avecGestion->Dechiffrer(r, bloc, 2, 0); }, "Chiffreur non assigné"},
      {"sans gestion, déchiffrer vers un tampon",
       [&] {
         // The buffer is given a real size first, so that the call is valid in every respect
         // except for the cipher it lacks.
         r.resize(bloc.size());
         sansGestion->DechiffrerVers(r.data(), bloc, 0, 0);
       },
       "Chiffreur non assigné"},
      {"genre 2, vers un tampon",
       [&] {
         r.resize(bloc.size());
         avecGestion->DechiffrerVers(r.data(), bloc, 2, 0);
       },
       "Chiffreur non assigné"},
      {"index 3", [&] { avecGestion->Chiffrer(r, bloc, 3); }, "Chiffreur non assigné"},
      {"canary absent", [&] { g->MettreAJourBlocFlux(sansCanary, SCC_CertificatConfigure, TDateTime(0.0), false); },
       "Canary chiffrement introuvable"},
      {"canary absent, copie",
       [&] {
         TMemoryStream cible;
         g->RecopierFluxAvecNouveauBloc(sansCanary, cible, SCC_CertificatConfigure, TDateTime(0.0));
       },
       "Canary chiffrement introuvable"},
  };
  for (const TCas& c : cas) EXPECT_EQ(Message(c.Action), c.Attendu) << c.Nom;
  // The last argument decides what a missing canary means: with false it throws, as in the cases
  // above, and with true the call returns false.
  EXPECT_FALSE(g->MettreAJourBlocFlux(sansCanary, SCC_CertificatConfigure, TDateTime(0.0), true));
}

TEST(SecretChiffrement, BlocClientTropGrandRefuse)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure);
  TBytes bloc;
  // That is 940 bytes: 45 fixed + 940 + 40 for the support block = 1025, the figure expected in
  // the message. The size is forced only after the manager exists, so its keys come from a normal
  // generation.
  asym->TailleClientForcee = 1024 - 45 - 40 + 1;  // with the support block, one byte too many
  EXPECT_EQ(Message([&] { g->ConstruireBloc(bloc, TDateTime(47000.0), SCC_CertificatConfigure, 0); }),
            "Bloc de secret de chiffrement trop grand (1025 octets)");
  // The refusal comes before the output is touched, so the caller is not left with a partial
  // block.
  EXPECT_TRUE(bloc.empty());
  asym->TailleClientForcee = 1024 - 45 - 40;  // fits exactly, no padding
  g->ConstruireBloc(bloc, TDateTime(47000.0), SCC_CertificatConfigure, 0);
  EXPECT_EQ(bloc.size(), 1024u);
}

TEST(SecretChiffrement, MiseAJourDuBlocSeulDansLeFichier)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure);
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatConfigure, 0);
  const TBytes fichier = FichierAvecBloc(bloc);
  // Header, canary and length field put the block at byte 26. It ends at 1050 and the 300-byte
  // tail brings the file to 1350.
  const std::size_t debutBloc = 6 + 16 + 4;

  TBytesStream flux(fichier);
  // Position 10 is past the canary's first byte, at 6. Finding the canary all the same shows that
  // the search does not start from the current position, and the checks that follow require the
  // position to be put back.
  flux.SetPosition(10);
  // No deadline and a strategy that keeps the certificate: untouched.
  EXPECT_FALSE(g->MettreAJourBlocFlux(flux, SCC_CertificatConfigure, TDateTime(0.0), false));
  EXPECT_EQ(flux.Bytes(), fichier);
  EXPECT_EQ(flux.Position(), 10);

  // A deadline: the block alone changes, at its place.
  EXPECT_TRUE(g->MettreAJourBlocFlux(flux, SCC_CertificatConfigure, TDateTime(47000.0), false));
  const TBytes apres = flux.Bytes();
  ASSERT_EQ(apres.size(), fichier.size());
  EXPECT_TRUE(std::equal(fichier.begin(), fichier.begin() + debutBloc, apres.begin()));
  EXPECT_TRUE(std::equal(fichier.end() - 300, fichier.end(), apres.end() - 300));
  EXPECT_FALSE(std::equal(fichier.begin() + debutBloc, fichier.end() - 300, apres.begin() + debutBloc));
  EXPECT_EQ(apres[debutBloc + 4], 1);
  EXPECT_EQ(flux.Position(), 10);

  // A copy with a new block: same head and tail.
  TBytesStream source(fichier);
  TMemoryStream cible;
  g->RecopierFluxAvecNouveauBloc(source, cible, SCC_CertificatActuel, TDateTime(0.0));
  TBytes copie(cible.Memory(), cible.Memory() + cible.GetSize());
  ASSERT_EQ(copie.size(), fichier.size());
  EXPECT_TRUE(std::equal(fichier.begin(), fichier.begin() + debutBloc, copie.begin()));
  EXPECT_TRUE(std::equal(fichier.end() - 300, fichier.end(), copie.end() - 300));
  // The length field just before the block must also have been written in the copy, or a reader
  // would look for the sections in the wrong place.
  EXPECT_EQ(LireInt32(copie, debutBloc - 4), 1024);
}

TEST(SecretChiffrement, ChainesRechiffreesDeLaLectureALEcriture)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym);
  auto base = NouveauRef<TChiffreurBase>();
  base->SetGestionSecret(g);
  const TypeChaineChiffree ancienne = TypeChaineChiffree::Create("Dupont", g->GetChiffreurLecture(0).get());
  const auto stockee = TypeNetChaineChiffree::DepuisChaineChiffree(ancienne);
  // Converting to the stored form copies the enciphered bytes unchanged. Re-enciphering happens
  // only in the other direction, in EnChaineChiffree, where the holder's ciphers are available.
  EXPECT_EQ(stockee.FValeurChiffree, ancienne.FValeurChiffree);

  const TypeChaineChiffree enMemoire = stockee.EnChaineChiffree(base.get());
  EXPECT_NE(enMemoire.FValeurChiffree, ancienne.FValeurChiffree);
  EXPECT_EQ(enMemoire.Valeur(g->GetChiffreurEcriture(0).get()), "Dupont");

  // A value once ordinary, now sensitive: read with cipher 0, written with cipher 1.
  const TypeNetChaineChiffreeSensible sensible{ancienne.FValeurChiffree};
  const TypeChaineChiffreeSensible s = sensible.EnChaineChiffreeSensible(base.get(), SD_Normale);
  EXPECT_EQ(s.Valeur(g->GetChiffreurEcriture(1).get()), "Dupont");

  // Re-enciphering done: the bytes are taken as they are.
  base->OublierChiffreursLecture();
  // The value now in memory is already under the write cipher. Deciphering it again with the old
  // read cipher would spoil it, hence the need to forget the read ciphers once the data has been
  // converted.
  const auto apres = TypeNetChaineChiffree::DepuisChaineChiffree(enMemoire).EnChaineChiffree(base.get());
  EXPECT_EQ(apres.FValeurChiffree, enMemoire.FValeurChiffree);
  // Without a secret manager nothing is being re-enciphered: the bytes stay.
  auto sansGestion = NouveauRef<TChiffreurBase>();
  EXPECT_EQ(stockee.EnChaineChiffree(sansGestion.get()).FValeurChiffree, stockee.FValeurChiffree);
}

namespace
{
// A holder whose every cipher is the one given: the base that wrote the old file.
class TChiffreurBaseUnique : public TInterfacedObject, public virtual IChiffreurBase
{
  KV_CLASSE(TChiffreurBaseUnique, TInterfacedObject)
  KV_INTERFACES(IChiffreurBase)
  explicit TChiffreurBaseUnique(TRef<IChiffreur> AChiffreur) : FChiffreur(std::move(AChiffreur)) {}
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
  bool NecessiteRechiffrement() override { return false; }
  // Kind and index are ignored, so reading and writing use the same cipher. With
  // NecessiteRechiffrement false as well, a section written through this holder stays under that
  // single cipher.
  TRef<IChiffreur> GetChiffreur(std::int32_t, std::int32_t) override { return FChiffreur; }
  void OublierChiffreursLecture() override {}
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t) override
  {
    AResultat = FChiffreur->Dechiffrer(ADonnees);
  }
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t) override { AResultat = FChiffreur->Chiffrer(ADonnees); }

private:
  TRef<IChiffreur> FChiffreur;
};

class TNetGroupesChiffres : public TNetXiType<tcs::TGroupe, tcs::TGroupe>
{
public:
  TNetGroupesChiffres(tcs::TTableGroupes& ATable, TRef<IChiffreurBase> AChiffreur)
      : TNetXiType(nullptr, &ATable, "groupes", {1}, {std::move(AChiffreur), true, SD_Normale})
  {
  }

protected:
  // The stored type and the table's type are the same here, so both conversions are plain copies
  // and the empty result reports no error. The test then bears on the encipherment alone.
  TRef<IResultat> VersArticle(const tcs::TGroupe& ANet, tcs::TGroupe& AArticle, std::int32_t) override
  {
    AArticle = ANet;
    return {};
  }
  TRef<IResultat> VersNet(const tcs::TGroupe& AArticle, tcs::TGroupe& ANet, std::int32_t, std::uint32_t) override
  {
    ANet = AArticle;
    return {};
  }
};

TBytes EcrireSection(TNetXi& ANet)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  ANet.Serialiser(f.get(), TFSTout::Classe());
  return TBytes(flux.Memory(), flux.Memory() + flux.GetSize());
}

// The enciphered records of a section: after the preamble, marker, Int32 length, bytes.
std::vector<TBytes> RecordsChiffres(const TBytes& ASection)
{
  std::vector<TBytes> r;
  auto lire32 = [&](std::size_t APos) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(ASection.at(APos + i)) << (8 * i);
    return v;
  };
  // The record count is at byte 4 and the records start at byte 8. Each has a 4-byte marker, a
  // 4-byte length and its bytes, so p moves on by 8 + longueur. If the first record had 32 bytes,
  // they would occupy 16 to 47 and the next marker would be at 48.
  const std::uint32_t n = lire32(4);
  std::size_t p = 8;
  for (std::uint32_t i = 0; i < n; ++i)
  {
    const std::uint32_t longueur = lire32(p + 4);
    r.emplace_back(ASection.begin() + static_cast<std::ptrdiff_t>(p + 8),
                   ASection.begin() + static_cast<std::ptrdiff_t>(p + 8 + longueur));
    p += 8 + longueur;
  }
  return r;
}
}  // namespace

KV_CLASSE_IMPL(TChiffreurBaseUnique)

TEST(SecretChiffrement, EnregistrementsRechiffresDeLaLectureALEcriture)
{
  auto asym = NouveauRef<TAsymTemoin>();
  auto g = TGestionSecretChiffrementSymetrique::PourAncienFichier(asym);
  const TRef<IChiffreur> lecture = g->GetChiffreurLecture(0);
  const TRef<IChiffreur> ecriture = g->GetChiffreurEcriture(0);
  ASSERT_TRUE(lecture && ecriture);
  // If both ciphers were the same object, the checks at the end could not tell a re-enciphered
  // record from one left as it was.
  ASSERT_NE(lecture.get(), ecriture.get());

  // The old file: its table enciphered under what is now the read cipher.
  TBytes ancienne;
  {
    tcs::TTableGroupes table;
    // The section object is built on the table's address, so the table is declared first and
    // outlives it. Both go at the end of the scope, and only the written bytes are carried into
    // the reading below.
    TNetGroupesChiffres net(table, NouveauRef<TChiffreurBaseUnique>(lecture));
    for (const char* nom : {"Infirmerie", "Vie scolaire"})
    {
      tcs::TGroupe groupe;
      groupe.Nom = nom;
      table.CreerArticle(groupe);
    }
    ancienne = EcrireSection(net);
  }
  auto chiffreur = NouveauRef<TChiffreurBase>();
  chiffreur->SetGestionSecret(g);
  EXPECT_TRUE(chiffreur->NecessiteRechiffrement());
  tcs::TTableGroupes table;
  TNetGroupesChiffres net(table, chiffreur);
  {
    TBytesStream flux(ancienne);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    // Reading goes through the holder with a manager, so the records are deciphered with the read
    // cipher and the table then holds clear articles.
    net.Deserialiser(f.get(), TFSTout::Classe());
  }
  ASSERT_EQ(table.NombreArticles(), 2);
  EXPECT_EQ(table.Ligne(table.NumeroDeIdent(2))->Nom, "Vie scolaire");

  // Written again: every record under the write cipher, none readable with the old one.
  const auto avant = RecordsChiffres(ancienne);
  const auto apres = RecordsChiffres(EcrireSection(net));
  ASSERT_EQ(apres.size(), 2u);
  for (std::size_t i = 0; i < apres.size(); ++i)
  {
    TBytes clair, ancien;
    ASSERT_TRUE(ecriture->TenterDechiffrer(apres[i], clair));
    ASSERT_TRUE(lecture->TenterDechiffrer(avant[i], ancien));
    // Each record is compared in the clear with the one at the same place in the old file, which
    // checks order and content together. The enciphered bytes could not be compared, since the
    // keys differ.
    EXPECT_EQ(clair, ancien);
    TBytes faux;
    EXPECT_FALSE(lecture->TenterDechiffrer(apres[i], faux) && faux == ancien);
  }
}

}  // namespace secret_chiffrement_test
