/*
 * Checks the symmetric ciphers and digests against outside references: the openssl command,
 * published values and recorded digests. Clear texts come from fixed formulas, so an expected
 * value can be rebuilt wherever it is needed. The first tests compare results and error messages;
 * the later ones reuse one cipher object over many messages, in both directions and after
 * refusals, to show that no state leaks from one message to the next. Tests that run the openssl
 * command are skipped where it is absent.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <algorithm>

#include "OutilsTest.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/ChiffreurAESSerialisable.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/Hachage.h"
#include "framework/transport/KVBCryptExcept.h"

namespace
{
// Byte i is (i * 31 + 5) mod 256, so equal lengths give equal bytes and a shorter pattern is the
// start of a longer one. Callers rely on this to rebuild the expected clear text instead of
// keeping it.
TBytes Motif(std::size_t n)
{
  TBytes r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint8_t>(i * 31 + 5);
  return r;
}

// A stream that is not a memory stream, to take the chunked digest path.
class TFluxLent : public TStream
{
public:
  // Takes its own copy of the bytes, so the caller's array stays usable for the comparison.
  explicit TFluxLent(TBytes AOctets) : FOctets(std::move(AOctets)) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override
  {
    // Gives at most what is left; at or past the end the difference is zero or negative and the
    // read returns 0, which ends a reading loop.
    const std::int64_t n = std::min<std::int64_t>(ACount, static_cast<std::int64_t>(FOctets.size()) - FPos);
    if (n <= 0) return 0;
    std::memcpy(ABuffer, FOctets.data() + FPos, static_cast<std::size_t>(n));
    FPos += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override
  {
    // An origin other than soBeginning and soCurrent counts from the end. The position is not
    // clamped to the size, and Read answers 0 beyond it.
    FPos = AOrigin == soBeginning ? AOffset : AOrigin == soCurrent ? FPos + AOffset : static_cast<std::int64_t>(FOctets.size()) + AOffset;
    return FPos;
  }

private:
  TBytes FOctets;
  std::int64_t FPos = 0;
};
}  // namespace

// Our ciphers must give exactly what the openssl command gives for the same key and vector.
TEST(Chiffrement, IdentiqueACommandeOpenssl)
{
  if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
  outils::DossierTemporaire dossier;
  struct Cas
  {
    const char* Nom;
    TypeAlgoCrypto Algo;
    // Both sizes are in bytes. The block size is also the length of the initial vector.
    std::size_t Cle, Bloc;
    const char* Commande;
  } algos[] = {
      {"AES-128", ALGO_AES_CBC, 16, 16, "aes-128-cbc"},
      {"AES-192", ALGO_AES_CBC, 24, 16, "aes-192-cbc"},
      {"AES-256", ALGO_AES_CBC, 32, 16, "aes-256-cbc"},
      {"3DES", ALGO_3DES_CBC, 24, 8, "des-ede3-cbc"},
  };
  for (const auto& a : algos)
    for (std::size_t taille : {0, 1, 8, 15, 16, 17, 100})
    {
      // Key and vector are drawn afresh for each algorithm and size, so a mismatch may need the
      // values from the failure to be reproduced.
      const TBytes cle = TableauAleatoire(a.Cle), vecteur = TableauAleatoire(a.Bloc), clair = Motif(taille);
      TRef<IChiffreur> c = CreerChiffreurSymetrique(a.Algo, cle, std::span<const std::uint8_t>(vecteur));
      const TBytes chiffre = c->Chiffrer(clair);
      // Padding adds 1 to a whole block of bytes: 16 clear bytes give 32 with AES and 24 with
      // 3DES, and an empty text still gives one block.
      EXPECT_EQ(chiffre.size(), a.Bloc * (taille / a.Bloc + 1)) << a.Nom << " " << taille;
      outils::Ecrire(dossier / "clair", clair);
      // The command takes -K and -iv as hexadecimal and applies the same standard padding by
      // default, so both outputs can be compared byte for byte.
      outils::Executer(std::string("openssl enc -") + a.Commande + " -K " + outils::Hexa(cle) + " -iv " +
                       outils::Hexa(vecteur) + " -in " + (dossier / "clair") + " -out " + (dossier / "chiffre"));
      EXPECT_EQ(outils::Hexa(chiffre), outils::Hexa(outils::Lire(dossier / "chiffre"))) << a.Nom << " " << taille;
      EXPECT_EQ(c->Dechiffrer(chiffre), clair) << a.Nom << " " << taille;
      // Each call restarts from the initial vector.
      EXPECT_EQ(c->Chiffrer(clair), chiffre) << a.Nom << " " << taille;
    }
}

TEST(Chiffrement, EmpreintesIdentiquesACommandeOpenssl)
{
  if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
  outils::DossierTemporaire dossier;
  struct Cas
  {
    TypeAlgoCrypto Algo;
    std::size_t Taille;
    const char* Commande;
  } algos[] = {{ALGO_MD5, 16, "md5"}, {ALGO_SHA1, 20, "sha1"}, {ALGO_SHA256, 32, "sha256"}, {ALGO_SHA384, 48, "sha384"}};
  for (std::size_t taille : {0, 3, 16384, 40000})
  {
    const TBytes donnees = Motif(taille);
    outils::Ecrire(dossier / "f", donnees);
    for (const auto& a : algos)
    {
      TBytes e(a.Taille), ef(a.Taille);
      CalculerEmpreinte(a.Algo, donnees, e.data(), e.size());
      // The same data goes through a stream as well, and both routes must reach the command's
      // digest.
      TFluxLent flux(donnees);
      CalculerEmpreinteFlux(a.Algo, flux, ef.data(), ef.size());
      // With -r the digest comes first and the file name after it, so two characters per digest
      // byte are kept: 64 for SHA-256.
      const std::string attendu =
          outils::Executer(std::string("openssl dgst -") + a.Commande + " -r " + (dossier / "f")).substr(0, 2 * a.Taille);
      EXPECT_EQ(outils::Hexa(e), attendu) << a.Commande << " " << taille;
      EXPECT_EQ(outils::Hexa(ef), attendu) << a.Commande << " flux " << taille;
    }
  }
  // These functions write capital hexadecimal, unlike the openssl command, so the expected text is
  // in capitals.
  EXPECT_EQ(EmpreinteMd5EnHexa(EmpreinteMd5DeChaine("abc")), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(EmpreinteSha256EnHexa(EmpreinteSha256DeChaine("abc")),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  // RFC 4231, test case 2.
  const std::string cle = "Jefe", texte = "what do ya want for nothing?";
  EXPECT_EQ(EmpreinteSha256EnHexa(HmacSha256(std::span(reinterpret_cast<const std::uint8_t*>(cle.data()), cle.size()),
                                             std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()))),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
}

TEST(Chiffrement, EmpreinteDeFluxCouvreToutEtGardeLaPosition)
{
  const TBytes donnees = Motif(50000);
  TFluxLent flux(donnees);
  // Starting in the middle shows that the digest goes back to the first byte; the position must be
  // 20000 again afterwards.
  flux.Seek(20000, soBeginning);
  EXPECT_EQ(EmpreinteSha256DeFlux(flux), [&] {
    TypeEmpreinteSha256 e;
    CalculerEmpreinte(ALGO_SHA256, donnees, e.Valeur.data(), 32);
    return e;
  }());
  EXPECT_EQ(flux.Position(), 20000);
  // A memory stream takes the other digest path, and it too must cover the 7 bytes already passed.
  TBytesStream memoire(donnees);
  memoire.Seek(7, soBeginning);
  EXPECT_EQ(EmpreinteMd5DeFlux(memoire), EmpreinteMd5DeOctets(donnees));

  // SHA-256 needs 32 bytes. A buffer of 20 must be refused, not filled with a shortened digest.
  TBytes sortie(20);
  try
  {
    CalculerEmpreinte(ALGO_SHA256, donnees, sortie.data(), sortie.size());
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "La valeur de hachage n'a pas la taille attendue");
  }
}

TEST(Chiffrement, ParametresRefuses)
{
  const TBytes cle16(16, 1), cle20(20, 1), cle24(24, 1), vecteur12(12, 0), vecteur8(8, 0);
  struct Cas
  {
    const char* Nom;
    TypeAlgoCrypto Algo;
    const TBytes& Cle;
    // Null means that no vector is passed, which selects the other overload below. The entries
    // point at the local arrays above, which outlive the table.
    const TBytes* Vecteur;
  } cas[] = {
      {"AES cle de 20", ALGO_AES_CBC, cle20, nullptr},
      {"AES vecteur de 12", ALGO_AES_CBC, cle16, &vecteur12},
      {"3DES cle de 16", ALGO_3DES_CBC, cle16, nullptr},
      {"AES vecteur de 8", ALGO_AES_CBC, cle16, &vecteur8},
      {"hachage comme chiffre", ALGO_SHA256, cle24, nullptr},
  };
  for (const auto& c : cas)
  {
    // Keeps the choice of overload in one place, so the try block has a single call that must
    // raise.
    auto creer = [&] {
      if (c.Vecteur) return CreerChiffreurSymetrique(c.Algo, c.Cle, std::span<const std::uint8_t>(*c.Vecteur));
      return CreerChiffreurSymetrique(c.Algo, c.Cle);
    };
    try
    {
      creer();
      ADD_FAILURE() << c.Nom;
    }
    catch (const EExceptionChiffrement& e)
    {
      // The more specific type is caught first; a bad key or vector length must arrive here.
      EXPECT_EQ(e.Message(), "Échec de l'opération de chiffrement") << c.Nom;
    }
    catch (const Exception& e)
    {
      // Any other Exception is accepted only for the digest algorithm given as a cipher; for the
      // remaining cases it is a failure.
      EXPECT_EQ(c.Algo, ALGO_SHA256) << c.Nom << ": " << e.Message();
    }
  }
  try
  {
    // The message shows the value in hexadecimal without a prefix, so 0x61 appears as 61.
    SubstituerPseudoHandle(0x61);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Le pseudo-handle cryptographique 61 n'est pas géré sur ce système");
  }
  // A supported value comes back unchanged, while the digest variant refuses a cipher algorithm.
  EXPECT_EQ(SubstituerPseudoHandle(ALGO_AES_CBC), ALGO_AES_CBC);
  EXPECT_THROW(SubstituerPseudoHandleHachage(ALGO_AES_CBC), Exception);
  // A damaged cipher text: false from the trying form, EExceptionChiffrement from the raising one.
  TRef<IChiffreur> c = CreerChiffreurAesCbc(cle16);
  TBytes r;
  EXPECT_FALSE(c->TenterDechiffrer(TBytes(15, 0), r));
  TBytes chiffre = c->Chiffrer(Motif(10));
  // Ten clear bytes make a single block, so changing its last byte garbles the whole deciphered
  // block, padding included.
  chiffre.back() ^= 0x55;
  EXPECT_THROW(c->Dechiffrer(chiffre), EExceptionChiffrement);
  EXPECT_THROW(c->Controler(Motif(10), chiffre), EExceptionChiffrement);
}

TEST(Chiffrement, DerivationEtAutoTest)
{
  EXPECT_NO_THROW(AutoTestChiffrement());
  // The same secret must lead to the same key and vector in two separate objects, or b could not
  // verify what a enciphered.
  TRef<IChiffreur> a = InitialiserChiffreurDepuisSecret(std::string_view("secret partagé"));
  TRef<IChiffreur> b = InitialiserChiffreurDepuisSecret(std::string_view("secret partagé"));
  TRef<IChiffreur> autre = InitialiserChiffreurDepuisSecret(std::string_view("autre secret"));
  const TBytes chiffre = a->Chiffrer(Motif(40));
  EXPECT_TRUE(b->Verifier(Motif(40), chiffre));
  // Repeated on purpose: a first check must not change the outcome of the second.
  EXPECT_TRUE(b->Verifier(Motif(40), chiffre));
  EXPECT_FALSE(autre->Verifier(Motif(40), chiffre));
  TRef<IChiffreur> x = CreerChiffreurAesAleatoire(), y = CreerChiffreurAesAleatoire();
  EXPECT_NE(x->Chiffrer(Motif(16)), y->Chiffrer(Motif(16)));
  EXPECT_TRUE(TableauAleatoire(0).empty());
}

TEST(Chiffrement, ChiffreurSerialisableVoyageAvecSaCle)
{
  const TBytes cle = TableauAleatoire(32), vecteur = TableauAleatoire(16);
  TRef<TChiffreurAESSerialisable> source(Nouveau<TChiffreurAESSerialisable>(cle, vecteur));
  TBytesStream flux;
  {
    // The inner scope ends the formatter's life before the stream's bytes are examined.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux));  // formatters are owned, not counted
    source->Serialiser(f.get(), TFSTout::Classe());
  }
  // The key never travels in clear.
  const TBytes ecrit = flux.Bytes();
  // std::search returns the end iterator when the sequence is not found, so equality means the key
  // is absent from the stream.
  EXPECT_EQ(std::search(ecrit.begin(), ecrit.end(), cle.begin(), cle.end()), ecrit.end());
  // The stream stands at its end after the writing and must be rewound before it is read.
  flux.Seek(0, soBeginning);
  TRef<TChiffreurAESSerialisable> lu(Nouveau<TChiffreurAESSerialisable>(TArgCompte{true}));
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux));  // formatters are owned, not counted
    lu->Deserialiser(f.get(), TFSTout::Classe());
  }
  EXPECT_TRUE(lu->Verifier(Motif(33), source->Chiffrer(Motif(33))));
  // Comparing with a cipher built directly from the key and vector shows that the vector was
  // carried over too; a wrong one would change the first block.
  EXPECT_EQ(lu->Chiffrer(Motif(5)), CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur))->Chiffrer(Motif(5)));
}

TEST(Chiffrement, MessagesDesErreursDeLaBibliotheque)
{
  struct Cas
  {
    void (*Lever)(const char*);
    const char* Attendu;
  } cas[] = {
      {&LeverErreurInterneCrypto, "Erreur interne (EVP_Essai, 0x00000000) : Erreur non précisée."},
      {&LeverEchecHachage, "Échec de l'opération de hachage (EVP_Essai, 0x00000000) : Erreur non précisée."},
  };
  for (const auto& c : cas)
  {
    // The messages quote the library's pending error. An emptied queue makes the code 0x00000000
    // and the text the unspecified one, whatever ran before.
    ViderErreursCrypto();
    try
    {
      c.Lever("EVP_Essai");
      ADD_FAILURE() << c.Attendu;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.Attendu);
    }
  }
  ViderErreursCrypto();
  EXPECT_THROW(LeverEchecChiffrement("EVP_Essai"), EExceptionChiffrement);
}

// One cipher object reused for many messages (its contexts are kept) must give what a
// fresh object gives for each, in any order of directions, and a refused deciphering
// must leave nothing behind for the next message.
TEST(Chiffrement, ContexteReutiliseCommeNeuf)
{
  const TBytes cle = Motif(32), vecteur = Motif(16);
  TRef<IChiffreur> garde = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
  // The sizes surround the block limit, and 3 follows 1024 so that leftovers of a long message
  // would show in a short one.
  for (std::size_t taille : {0u, 1u, 15u, 16u, 17u, 1024u, 3u})
  {
    const TBytes clair = Motif(taille);
    TRef<IChiffreur> neuf = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
    const TBytes attendu = neuf->Chiffrer(clair);
    EXPECT_EQ(garde->Chiffrer(clair), attendu) << taille;
    TBytes relu;
    ASSERT_TRUE(garde->TenterDechiffrer(attendu, relu)) << taille;
    EXPECT_EQ(relu, clair) << taille;
    // A wrong last block: refused, and the next message is not disturbed by it.
    TBytes abime = attendu;
    abime.back() ^= 0x5A;
    // The result is not checked: a garbled block may by chance end in a valid padding, such as a
    // single 0x01. What counts is that the next deciphering succeeds.
    garde->TenterDechiffrer(abime, relu);
    ASSERT_TRUE(garde->TenterDechiffrer(attendu, relu)) << taille;
    EXPECT_EQ(relu, clair) << taille;
  }
}

namespace
{
// Messages of 0 to 70 bytes enciphered in a row by one object, as a table's records are.
TBytes ChiffresEnchaines(IChiffreur& AChiffreur, bool AVersTampon)
{
  TBytes tout, chiffre;
  for (std::size_t n = 0; n <= 70; ++n)
  {
    TBytes m(n);
    // The formula takes in the message length too, so messages differ from their first byte on.
    // The recorded digests and the reading loop depend on it.
    for (std::size_t j = 0; j < n; ++j) m[j] = static_cast<std::uint8_t>(n * 31 + j * 17);
    if (AVersTampon)
      AChiffreur.ChiffrerVers(m.data(), m.size(), chiffre);
    else
      chiffre = AChiffreur.Chiffrer(m);
    tout.insert(tout.end(), chiffre.begin(), chiffre.end());
  }
  return tout;
}

std::string Sha256(const TBytes& A)
{
  TValeurEmpreinteSha256 e;
  CalculerEmpreinte(ALGO_SHA256, A, e.data(), e.size());
  std::string r = EmpreinteSha256EnHexa(TypeEmpreinteSha256{e});
  // The recorded digests are in small letters. The cast to unsigned char is needed because
  // std::tolower is undefined for negative values other than EOF.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// One block enciphered without padding: deciphered, its last bytes are what the test chose.
TBytes BlocSansBourrage(std::span<const std::uint8_t> ACle, std::span<const std::uint8_t> AVecteur, const TBytes& AClair)
{
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  TBytes r(AClair.size());
  int n = 0;
  EXPECT_EQ(EVP_EncryptInit_ex2(c, EVP_aes_256_cbc(), ACle.data(), AVecteur.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(c, 0);
  EXPECT_EQ(EVP_EncryptUpdate(c, r.data(), &n, AClair.data(), static_cast<int>(AClair.size())), 1);
  EVP_CIPHER_CTX_free(c);
  return r;
}
}  // namespace

// The bytes a record is stored in must not change: the digests of the messages above were
// taken from the cipher that reset its context to the initial vector for every message
// (the same as `openssl enc -K … -iv …` on each message).
TEST(Chiffrement, ChiffresEnchainesIdentiquesAuTemoin)
{
  struct Cas
  {
    TypeAlgoCrypto Algo;
    // Octets is the total for lengths 0 to 70. With 16-byte blocks, lengths 0 to 63 give 256 + 512
    // + 768 + 1024 and the last seven give 7 * 80, 3120 in all.
    std::size_t Cle, Bloc, Octets;
    const char* Empreinte;
  };
  const Cas cas[] = {
      {ALGO_AES_CBC, 16, 16, 3120, "f1ea9ede60418c613887e531eed28f304a0fe2566009a98192ca1b72d8cb3bd8"},
      {ALGO_AES_CBC, 32, 16, 3120, "2f64ca83fe82f00a4162cfe7503d7b3db3e787334244f9c692f00dfe9361fd37"},
      {ALGO_3DES_CBC, 24, 8, 2808, "c73c00c7f2e5c624b84d1398f5c627d26af35023fc2f047fde843855cf8492b7"},
  };
  for (const Cas& c : cas)
  {
    TBytes cle(c.Cle), vecteur(c.Bloc);
    // Key and vector are fixed by formula because the digests above hold for these values only.
    for (std::size_t i = 0; i < cle.size(); ++i) cle[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < vecteur.size(); ++i) vecteur[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (const bool versTampon : {false, true})
    {
      TRef<IChiffreur> chiffreur = CreerChiffreurSymetrique(c.Algo, cle, std::span<const std::uint8_t>(vecteur));
      const TBytes tout = ChiffresEnchaines(*chiffreur, versTampon);
      EXPECT_EQ(tout.size(), c.Octets) << c.Cle;
      EXPECT_EQ(Sha256(tout), c.Empreinte) << c.Cle << " " << versTampon;
      // Read back last first, into a buffer that held a longer message.
      TBytes relu = Motif(200);
      std::size_t fin = tout.size();
      // The test precedes the decrement, so n runs from 70 down to 0 without the unsigned counter
      // wrapping inside the loop.
      for (std::size_t n = 71; n-- > 0;)
      {
        // The enciphered size follows from the clear length: 70 bytes take 80 with AES and 72 with
        // 3DES. Subtracting it from fin finds where the message starts.
        const std::size_t taille = c.Bloc * (n / c.Bloc + 1);
        fin -= taille;
        ASSERT_TRUE(chiffreur->TenterDechiffrerTampon(tout.data() + fin, taille, relu)) << n;
        ASSERT_EQ(relu.size(), n);
        for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(relu[j], static_cast<std::uint8_t>(n * 31 + j * 17));
      }
      // Ending at exactly 0 confirms that the computed sizes account for the whole run.
      EXPECT_EQ(fin, 0u);
    }
  }
}

// Deciphered bytes whose padding is not the standard one are refused, whatever else the
// block holds, and the next message reads as usual.
TEST(Chiffrement, BourrageIncorrectRefuse)
{
  const TBytes cle = Motif(32), vecteur = Motif(16);
  TRef<IChiffreur> chiffreur = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
  // An intact message, deciphered after each case to show that a refusal leaves no trace.
  const TBytes bon = chiffreur->Chiffrer(Motif(5));
  struct Cas
  {
    std::uint8_t Dernier, AvantDernier;
    bool Accepte;
  };
  // The last byte is the count: 0x00, 0x11 and 0xFF lie outside 1 to 16, and 0x02 needs a second
  // 0x02 before it. A count of 0x01 leaves the 0x77 as clear text, and 0x10 fails because the
  // other fourteen bytes are not 0x10.
  const Cas cas[] = {{0x00, 0x00, false}, {0x11, 0x11, false}, {0xFF, 0x01, false}, {0x02, 0x03, false},
                     {0x01, 0x77, true},  {0x02, 0x02, true},  {0x10, 0x10, false}};
  for (const Cas& c : cas)
  {
    TBytes clair = Motif(16);
    clair[15] = c.Dernier;
    clair[14] = c.AvantDernier;
    // Sixteen bytes of 0x10 would be a whole padding block: only when all sixteen are.
    const TBytes chiffre = BlocSansBourrage(cle, vecteur, clair);
    // Holds 40 bytes beforehand, so a refusal must empty it and a success must shrink it.
    TBytes relu = Motif(40);
    EXPECT_EQ(chiffreur->TenterDechiffrer(chiffre, relu), c.Accepte) << int(c.Dernier);
    if (c.Accepte)
      EXPECT_EQ(relu.size(), 16u - c.Dernier);
    else
      EXPECT_TRUE(relu.empty());
    ASSERT_TRUE(chiffreur->TenterDechiffrer(bon, relu));
    EXPECT_EQ(relu, Motif(5));
  }
  // Here all sixteen bytes are padding: the message is valid and its clear text is empty.
  TBytes seize(16, 0x10);
  TBytes relu;
  EXPECT_TRUE(chiffreur->TenterDechiffrer(BlocSansBourrage(cle, vecteur, seize), relu));
  EXPECT_TRUE(relu.empty());
}

// Messages deciphered one after the other into one fixed buffer: the same clear bytes as into
// a byte array, nothing written past the message's length, and (our block cipher) a refused
// message leaves no clear byte behind. The serialisable cipher takes the interface's general form.
TEST(Chiffrement, DechiffreVersUnTamponFixe)
{
  const TBytes cle = Motif(32), vecteur = Motif(16);
  TRef<IChiffreur> symetrique = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
  TRef<IChiffreur> serialisable(Nouveau<TChiffreurAESSerialisable>(cle, vecteur));
  // A separate object enciphers, so the two under test do nothing but decipher.
  const TRef<IChiffreur> temoin = CreerChiffreurAesCbc(cle, std::span<const std::uint8_t>(vecteur));
  for (auto [nom, chiffreur] : {std::pair<const char*, IChiffreur*>{"symétrique", symetrique.get()}, {"sérialisable", serialisable.get()}})
  {
    // Large enough for the longest message: 70 clear bytes take 80 enciphered ones, which leaves a
    // margin to watch for overruns.
    std::uint8_t tampon[128];
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 70u, 3u})
    {
      const TBytes chiffre = temoin->Chiffrer(Motif(n));
      std::memset(tampon, 0xEE, sizeof tampon);
      // An impossible length, so a call that forgot to set it would be noticed.
      std::size_t clair = 99;
      ASSERT_TRUE(chiffreur->TenterDechiffrerVers(chiffre.data(), chiffre.size(), tampon, clair)) << nom << " " << n;
      ASSERT_EQ(clair, n) << nom;
      EXPECT_EQ(TBytes(tampon, tampon + n), Motif(n)) << nom << " " << n;
      // The watch starts at the enciphered length, not at n: the padding bytes may be written to
      // the buffer, but nothing after them.
      for (std::size_t i = chiffre.size(); i < sizeof tampon; ++i) ASSERT_EQ(tampon[i], 0xEE) << nom << " " << n << " " << i;

      // A wrong padding: refused, the clear bytes wiped; the next message reads as usual.
      if (chiffre.size() > 16)
      {
        TBytes abime = chiffre;
        // In CBC a bit flipped in one block flips the same bit in the next clear block. For 17
        // bytes the count 15 becomes 0x4F, or 79.
        abime[abime.size() - 17] ^= 0x40;  // the last clear byte, the padding count, then passes 16
        EXPECT_FALSE(chiffreur->TenterDechiffrerVers(abime.data(), abime.size(), tampon, clair)) << nom << " " << n;
        EXPECT_EQ(clair, 0u) << nom;
        if (std::string(nom) == "symétrique")
        {
          // The wiping covers the whole enciphered length, earlier blocks included, though their
          // padding was not at fault.
          for (std::size_t i = 0; i < abime.size(); ++i) ASSERT_EQ(tampon[i], 0) << nom << " " << n << " " << i;
        }
      }
    }
    // Lengths that are not whole blocks: refused before anything is written.
    const TBytes chiffre = temoin->Chiffrer(Motif(20));
    // The message has 32 bytes, so each length stays inside it; 0 is refused as well, since even
    // an empty text takes one block.
    for (std::size_t longueur : {0u, 15u, 17u, 31u})
    {
      std::memset(tampon, 0xEE, sizeof tampon);
      std::size_t clair = 99;
      EXPECT_FALSE(chiffreur->TenterDechiffrerVers(chiffre.data(), longueur, tampon, clair)) << nom << " " << longueur;
      EXPECT_EQ(clair, 0u);
      EXPECT_EQ(tampon[0], 0xEE) << nom << " " << longueur;
    }
  }
}
