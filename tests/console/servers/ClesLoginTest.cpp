// The login's keys, password digest and challenge ciphers checked against an independent
// implementation: python3's hashlib and unicodedata for the texts and digests, openssl enc
// for the ciphers. Logins with capitals, accents and the Turkish i.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/security/ChiffreursDefiLogin.h"

namespace cles_login_test
{
// Runs a shell command and returns its standard output. A failure to start gives an empty string
// and the exit status is dropped, so callers judge by the text they get.
std::string Executer(const std::string& ACommande)
{
  std::string sortie;
  FILE* f = ::popen(ACommande.c_str(), "r");
  if (!f) return sortie;
  char tampon[4096];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) sortie.append(tampon, n);
  ::pclose(f);
  return sortie;
}

// Quotes a text for the shell. Between single quotes everything is literal except the quote
// itself, which closes, is escaped and reopens: l'un becomes 'l'\''un'.
std::string Guillemets(const std::string& ATexte)
{
  std::string r = "'";
  for (char c : ATexte)
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  return r + "'";
}

// Lower-case digits without separators, high half first, so 0x5A gives "5a", the form that od
// produces in Openssl.
std::string EnHexa(const TBytes& AOctets)
{
  static const char* chiffres = "0123456789abcdef";
  std::string r;
  for (std::uint8_t o : AOctets)
  {
    r += chiffres[o >> 4];
    r += chiffres[o & 15];
  }
  return r;
}

// The reference: the text key, its SHA-384 split into key and vector, the digest.
const char* cScript = R"(
import sys, hashlib, unicodedata
def norm(s):
    s = s.replace('\u0131', 'i').replace('\u0130', 'I')
    s = unicodedata.normalize('NFD', s)
    s = ''.join(c for c in s if not ('\u0300' <= c <= '\u036f'))
    return unicodedata.normalize('NFC', s).lower()
mode, login, extra = sys.argv[1], sys.argv[2], sys.argv[3]
if mode == 'id':
    cle = '$' + norm(login) + '$'
elif mode == 'empreinte':
    alea, mdp = login, extra
    print(hashlib.sha256((alea + norm(mdp)).encode('utf-8')).hexdigest().upper()); sys.exit(0)
else:
    cle = '$' + (login if mode == 'auth-brut' else norm(login)) + '-' + extra + '$'
h = hashlib.sha384(cle.encode('utf-8')).hexdigest()
print(cle)
print(h[:64])
print(h[64:96])
)";

// Cle is the text key. The 96 hexadecimal digits of its SHA-384 split into 64 for the AES-256 key
// (32 bytes) and 32 for the vector (16 bytes).
struct Reference
{
  std::string Cle, CleAes, Vecteur;
};

class ClesLogin : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // If either tool is absent, Script stays empty and SetUp skips the tests.
    if (Executer("command -v python3 >/dev/null && command -v openssl >/dev/null && echo ok").find("ok") == std::string::npos)
      return;
    // The process number in the name keeps simultaneous runs apart.
    Script = (std::filesystem::temp_directory_path() / ("cles_login_" + std::to_string(::getpid()) + ".py")).string();
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before python3 reads it.
    std::ofstream(Script) << cScript;
  }
  static void TearDownTestSuite()
  {
    if (!Script.empty()) std::filesystem::remove(Script);
  }
  void SetUp() override
  {
    if (Script.empty()) GTEST_SKIP() << "python3 ou openssl absent";
  }
  static std::vector<std::string> Lignes(const std::string& AMode, const std::string& A, const std::string& B)
  {
    // Both texts are quoted, which also keeps an empty one as an argument: the script reads three
    // and would fail with two. The mode is a fixed word and needs no quotes.
    std::istringstream s(Executer("python3 " + Script + " " + AMode + " " + Guillemets(A) + " " + Guillemets(B)));
    std::vector<std::string> r;
    for (std::string l; std::getline(s, l);) r.push_back(l);
    return r;
  }
  // B defaults to "-" because the script reads its third argument in every mode. Anything other
  // than three lines gives an empty Reference, so the comparison of keys fails instead of reading
  // past the end.
  static Reference Ref(const std::string& AMode, const std::string& A, const std::string& B = "-")
  {
    const auto l = Lignes(AMode, A, B);
    return l.size() == 3 ? Reference{l[0], l[1], l[2]} : Reference{};
  }
  // What openssl makes of ABloc under that key and vector.
  static std::string Openssl(const Reference& ARef, const TBytes& ABloc)
  {
    const std::string entree = (std::filesystem::temp_directory_path() / ("bloc_" + std::to_string(::getpid()))).string();
    std::ofstream(entree, std::ios::binary).write(reinterpret_cast<const char*>(ABloc.data()), static_cast<std::streamsize>(ABloc.size()));
    // openssl enc pads the last block by default, so 18 bytes come out as 32. The -v option stops
    // od from replacing repeated lines with an asterisk, and tr joins its output into one string.
    const std::string r = Executer("openssl enc -aes-256-cbc -K " + ARef.CleAes + " -iv " + ARef.Vecteur + " -in " + entree +
                                   " | od -An -tx1 -v | tr -d ' \\n'");
    std::filesystem::remove(entree);
    return r;
  }
  // Shared by the static functions of the suite; empty means that the tools are absent.
  static inline std::string Script;
};

// The dotless i does not decompose under NFD, so the script replaces it by hand, "ılgaz" giving
// "ilgaz". The ß has no decomposition and is already lower case, so "straße" stays as it is.
const std::vector<std::string> cLogins = {"admin", "Admin.DUPONT", "Élodie.Dupré", "ÇAĞLA", "İsmail", "ılgaz", "Iñaki", "straße"};

TEST_F(ClesLogin, IdentificationToujoursSansCasseNiAccents)
{
  // Two bytes more than one AES block of 16, so both chaining and padding are compared.
  const TBytes bloc = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x42, 0x01};
  for (const std::string& login : cLogins)
  {
    const Reference ref = Ref("id", login);
    const TypeLoginChiffre l = TypeLoginChiffre::Create(login);
    EXPECT_EQ(TexteCleDefiIdentification(l), ref.Cle) << login;
    EXPECT_EQ(EnHexa(CreerChiffreurDefiIdentification(l)->Chiffrer(bloc)), Openssl(ref, bloc)) << login;
  }
  // Capitals and accents make the same key as the plain login.
  EXPECT_EQ(TexteCleDefiIdentification(TypeLoginChiffre::Create("ÉLODIE.DUPRÉ")),
            TexteCleDefiIdentification(TypeLoginChiffre::Create("elodie.dupre")));
}

TEST_F(ClesLogin, AuthentificationSelonLeModeDuServeur)
{
  // Two full blocks and 5 bytes, giving 48 bytes once padded.
  const TBytes bloc(37, 0x5A);
  const TCompareOptions sansCasseNiAccents{coIgnoreCase, coIgnoreNonSpace};
  for (const std::string& login : cLogins)
  {
    const TypeLoginChiffre l = TypeLoginChiffre::Create(login);
    const std::string empreinte = Lignes("empreinte", "3F2A", "Secret-Été1")[0];
    const TypeMotDePasseChiffre e = TypeMotDePasseChiffre::Create(empreinte);
    // The digest is part of the key: "Admin.DUPONT" gives "$admin.dupont-", the digest, then "$".
    const Reference normalise = Ref("auth", login, empreinte);
    EXPECT_EQ(TexteCleDefiAuthentification(l, sansCasseNiAccents, e), normalise.Cle) << login;
    EXPECT_EQ(EnHexa(CreerChiffreurDefiAuthentification(l, sansCasseNiAccents, e)->Chiffrer(bloc)), Openssl(normalise, bloc)) << login;
    const Reference brut = Ref("auth-brut", login, empreinte);
    // With no option the login keeps its capitals and accents: "$Admin.DUPONT-" begins the key
    // here. For "admin" both modes give the same key.
    EXPECT_EQ(TexteCleDefiAuthentification(l, {}, e), brut.Cle) << login;
    EXPECT_EQ(EnHexa(CreerChiffreurDefiAuthentification(l, {}, e)->Chiffrer(bloc)), Openssl(brut, bloc)) << login;
  }
}

TEST_F(ClesLogin, EmpreinteDuMotDePasse)
{
  struct Cas
  {
    std::string alea, motDePasse;
  };
  // Covers an empty alea and the Turkish letters: "İSTANBUL" is digested as "istanbul", "ılık" as
  // "ilik". The alea goes in front as given, without normalisation.
  const Cas cas[] = {{"3F2A", "Secret-Été1"}, {"", "x"}, {"00FF", "İSTANBUL"}, {"A1B2C3", "ılık"}};
  for (const Cas& c : cas)
  {
    const std::string attendue = Lignes("empreinte", c.alea, c.motDePasse)[0];
    EXPECT_EQ(CalculerEmpreinteMotDePasseLogin(TypeMotDePasseChiffre::Create(c.motDePasse), TypeMotDePasseChiffre::Create(c.alea), true)
                  .Valeur(),
              attendue)
        << c.motDePasse;
    // SHA-256 gives 32 bytes, hence 64 digits; this checks that the reference itself is a whole
    // digest.
    EXPECT_EQ(attendue.size(), 64u);
  }
  // Without normalisation the password is taken as typed.
  EXPECT_NE(CalculerEmpreinteMotDePasseLogin(TypeMotDePasseChiffre::Create("Abc"), TypeMotDePasseChiffre::Create("00"), false).Valeur(),
            CalculerEmpreinteMotDePasseLogin(TypeMotDePasseChiffre::Create("abc"), TypeMotDePasseChiffre::Create("00"), false).Valeur());
}
}  // namespace cles_login_test
