/*
 * Opens PKCS #12 blobs into in-memory certificate stores and converts single certificates to and
 * from DER. An opening parses the blob with the deciphered password, rebuilds each certificate
 * through PEM text into the memory store, then copies the one holding a private key to a key-set
 * folder when the storage asked calls for it. The switch, the routine run before an opening and
 * the key-set folder are process-wide state, so they must be set before the opening they should
 * affect.
 */
#include "framework/transport/CertificatPfx.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/core/SystemeHote.h"
#include "framework/core/Unicode.h"

namespace
{
std::atomic<bool> g_sansCng{false};
// Taken by the first opening: a routine that opens a blob itself does not run again.
std::atomic<void (*)()> g_avantOuverture{nullptr};
std::mutex g_verrouDossier;
std::string g_dossierJeuxCles;

struct TLibereBioPfx
{
  void operator()(BIO* B) const { BIO_free(B); }
};
struct TLiberePkcs12
{
  void operator()(PKCS12* P) const { PKCS12_free(P); }
};
struct TLiberePkcs7
{
  void operator()(PKCS7* P) const { PKCS7_free(P); }
};
struct TLibereX509
{
  void operator()(X509* X) const { X509_free(X); }
};
struct TLibereCle
{
  void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
// Frees the stack and also drops one reference on each certificate in it; sk_X509_free alone would
// leak the certificates.
struct TLiberePileX509
{
  void operator()(STACK_OF(X509) * S) const { sk_X509_pop_free(S, X509_free); }
};

// The last OpenSSL error, as a code and a text; the queue is emptied.
std::pair<unsigned, std::string> DerniereErreurOpenSsl()
{
  const unsigned long code = ERR_peek_last_error();
  char texte[256] = "erreur inconnue";
  if (code) ERR_error_string_n(code, texte, sizeof(texte));
  ERR_clear_error();
  return {static_cast<unsigned>(code), texte};
}

[[noreturn]] void LeverErreurOpenSsl(const TResourceString& ARessource)
{
  const auto [code, texte] = DerniereErreurOpenSsl();
  throw Exception(ARessource, {code, texte});
}

// A string wiped when it goes: the password and the key's PEM text.
struct TChaineEffacee
{
  // Fill it once and leave it: growing the string could move it to a new buffer and free the old
  // one unwiped, and copies taken from it are not wiped either.
  std::string Valeur;
  ~TChaineEffacee()
  {
    if (!Valeur.empty()) OPENSSL_cleanse(Valeur.data(), Valeur.size());
  }
};

// The certificate with its key, through the PEM form the store's certificates read (the
// text lives in secure memory and is wiped).
TRef<ICertificat> CertificatAvecCle(X509* AX509, EVP_PKEY* ACle, bool ANomConvivial)
{
  std::unique_ptr<BIO, TLibereBioPfx> bio(BIO_new(BIO_s_secmem()));
  if (!bio || PEM_write_bio_X509(bio.get(), AX509) != 1) LeverErreurOpenSsl(CertificatPfx_RS_EchecOuvertureMagasin_DS);
  if (ACle && PEM_write_bio_PrivateKey(bio.get(), ACle, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    LeverErreurOpenSsl(CertificatPfx_RS_EchecOuvertureMagasin_DS);
  // BIO_get_mem_data lends a pointer into the BIO, with no terminating zero, so the length bounds
  // the copy and the BIO must still be alive.
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &p);
  TChaineEffacee pem{std::string(p, static_cast<std::size_t>(n))};
  TRef<ICertificat> c = CreerCertificatDepuisPem(pem.Valeur);
  if (!c) LeverErreurOpenSsl(CertificatPfx_RS_EchecOuvertureMagasin_DS);
  int longueur = 0;
  // PKCS12_parse leaves the friendly name in the X509 alias. Plain PEM text does not carry it, so
  // it is set separately on the new object.
  if (const unsigned char* alias = ANomConvivial ? X509_alias_get0(AX509, &longueur) : nullptr; alias && longueur > 0)
  {
    TBytes nom;
    // The property is UTF-16LE with a zero terminator, low byte first whatever the host's byte
    // order: "Clé" becomes 43 00 6C 00 E9 00, then 00 00.
    for (char16_t ch : Utf8VersUtf16(std::string_view(reinterpret_cast<const char*>(alias), static_cast<std::size_t>(longueur))))
    {
      nom.push_back(static_cast<std::uint8_t>(ch));
      nom.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    nom.push_back(0), nom.push_back(0);
    c->SetPropriete(PROPRIETE_NOM_CONVIVIAL, nom, 0);
  }
  return c;
}

// Keeps certificates in insertion order with the SHA-1 thumbprint as identity: adding and removing
// compare thumbprints, and searches return the first match. It does no locking of its own.
class TMagasinCertificatsMemoire : public TObjetInterfacable, public virtual IMagasinCertificats
{
  KV_CLASSE(TMagasinCertificatsMemoire, TObjetInterfacable)
  KV_INTERFACES(IMagasinCertificats)
  TMagasinCertificatsMemoire() : TObjetInterfacable(true) {}

  std::string HandleMagasin() override { return {}; }
  // Returns a copy of the list, so a caller may add or remove while walking it; the certificate
  // objects stay shared with the store.
  std::vector<TRef<ICertificat>> Certificats() override { return FCertificats; }

  TRef<ICertificat> Ajouter(ICertificat* ACertificat, const std::string&) override
  {
    if (!ACertificat) throw Exception(CertificatPfx_RS_EchecOuvertureMagasin_DS, {0u, std::string("certificat absent")});
    // The store keeps and returns its own duplicate, so the result is not the caller's object.
    TRef<ICertificat> c = ACertificat->DupliquerCertificat();
    const TypeEmpreinteSha1 e = c->EmpreinteSha1();
    for (auto& existant : FCertificats)
      if (existant->EmpreinteSha1() == e)
      {
        // The new duplicate takes over the old entry's position, so a thumbprint appears only
        // once.
        existant = c;
        return c;
      }
    FCertificats.push_back(c);
    return c;
  }

  void Supprimer(ICertificat* ACertificat) override
  {
    if (!ACertificat) return;
    const TypeEmpreinteSha1 e = ACertificat->EmpreinteSha1();
    std::erase_if(FCertificats, [&](const TRef<ICertificat>& C) { return C->EmpreinteSha1() == e; });
  }

  TRef<ICertificat> ChercherParEmpreinte(const TypeEmpreinteSha1& AEmpreinte) override
  {
    for (auto& c : FCertificats)
      if (c->EmpreinteSha1() == AEmpreinte) return c;
    return nullptr;
  }

  TRef<ICertificat> ChercherParSujet(const std::string& ATexte) override
  {
    const std::string cherche = MajusculesInvariantes(ATexte);
    for (auto& c : FCertificats)
      if (MajusculesInvariantes(c->NomSujet(CERT_NOM_X500)).find(cherche) != std::string::npos) return c;
    return nullptr;
  }

  TRef<ICertificat> ChercherParEmetteurEtNumeroSerie(const std::string& AEmetteur,
                                                     std::span<const std::uint8_t> ANumeroSerie) override
  {
    for (auto& c : FCertificats)
      if (c->EstEmisPar(AEmetteur, ANumeroSerie)) return c;
    return nullptr;
  }

private:
  std::vector<TRef<ICertificat>> FCertificats;
};

KV_CLASSE_IMPL(TMagasinCertificatsMemoire)
}  // namespace

TypeDrapeauxOuverturePfx DrapeauxOuverturePfx(std::int32_t AStockageCles, bool AExportable)
{
  const TypeRestrictionsApiWindows& r = RestrictionsApiWindows;
  TypeDrapeauxOuverturePfx d;
  d.ProprietesEtendues = !r.SansSupportPropEtenduesOuverturePfx;
  d.FournisseurNouvelleGeneration = !g_sansCng.load() && !r.SansSupportCngOuverturePfx;
  d.Exportable = AExportable;
  switch (AStockageCles)
  {
    case STOCKAGE_CLES_MACHINE: d.JeuCles = jcpMachine; break;
    case STOCKAGE_CLES_UTILISATEUR: d.JeuCles = jcpUtilisateur; break;
    // When the host's restriction is set, value 2 falls back to jcpUtilisateur and the key is
    // written to the user's key set. The g_sansCng switch does not influence this choice.
    case STOCKAGE_CLES_NON_CONSERVEES: d.JeuCles = r.SansSupportCngOuverturePfx ? jcpUtilisateur : jcpNonConserve; break;
    default: d.JeuCles = jcpAucun; break;
  }
  return d;
}

void SetSansCngOuverturePfx(bool ASansCng) { g_sansCng.store(ASansCng); }
bool GetSansCngOuverturePfx() { return g_sansCng.load(); }
void DefinirAvantOuverturePfx(void (*ARoutine)()) { g_avantOuverture.store(ARoutine); }

void DefinirDossierJeuxClesPfx(const std::string& ADossierConfiguration)
{
  std::lock_guard<std::mutex> v(g_verrouDossier);
  g_dossierJeuxCles = ADossierConfiguration;
}

std::string DossierJeuxClesPfx()
{
  std::lock_guard<std::mutex> v(g_verrouDossier);
  // An empty folder means none was set, so passing an empty string to DefinirDossierJeuxClesPfx
  // brings the default back.
  return g_dossierJeuxCles.empty() ? DossierCommunDonneesSysteme() + "/Kovalin" : g_dossierJeuxCles;
}

TRef<IMagasinCertificats> OuvrirMagasinPfx(std::span<const std::uint8_t> APfx, const TypeMotDePasseChiffre& AMotDePasse,
                                           std::int32_t AStockageCles, bool AExportable)
{
  if (void (*avant)() = g_avantOuverture.exchange(nullptr)) avant();
  // Computed after the routine above has run, because that routine may change g_sansCng.
  const TypeDrapeauxOuverturePfx drapeaux = DrapeauxOuverturePfx(AStockageCles, AExportable);
  ERR_clear_error();
  const unsigned char* p = APfx.data();
  std::unique_ptr<PKCS12, TLiberePkcs12> pfx(d2i_PKCS12(nullptr, &p, static_cast<long>(APfx.size())));
  if (!pfx) LeverErreurOpenSsl(CertificatPfx_RS_EchecOuvertureMagasin_DS);
  EVP_PKEY* cleBrute = nullptr;
  X509* x509Brut = nullptr;
  STACK_OF(X509)* autresBruts = nullptr;
  int ok;
  {
    // Scoped to its own block so that the password is wiped as soon as the parse ends, before
    // certificates are built or an error is raised.
    TChaineEffacee motDePasse{AMotDePasse.Valeur()};
    ok = PKCS12_parse(pfx.get(), motDePasse.Valeur.c_str(), &cleBrute, &x509Brut, &autresBruts);
  }
  std::unique_ptr<EVP_PKEY, TLibereCle> cle(cleBrute);
  std::unique_ptr<X509, TLibereX509> x509(x509Brut);
  std::unique_ptr<STACK_OF(X509), TLiberePileX509> autres(autresBruts);
  if (ok != 1) LeverErreurOpenSsl(CertificatPfx_RS_EchecOuvertureMagasin_DS);

  TRef<IMagasinCertificats> magasin = CreerMagasinCertificatsMemoire();
  std::vector<TRef<ICertificat>> avecCle;
  if (x509)
  {
    TRef<ICertificat> c = CertificatAvecCle(x509.get(), cle.get(), drapeaux.ProprietesEtendues);
    magasin->Ajouter(c.get(), {});
    // At most one certificate gets here, the one PKCS12_parse paired with the key; the others are
    // built without one.
    if (c->ClePriveeAccessible()) avecCle.push_back(c);
  }
  for (int i = 0; autres && i < sk_X509_num(autres.get()); ++i)
  {
    TRef<ICertificat> c = CertificatAvecCle(sk_X509_value(autres.get(), i), nullptr, drapeaux.ProprietesEtendues);
    magasin->Ajouter(c.get(), {});
  }
  // Kept keys go to the key set, in owner-only files; keys not kept touch no file.
  if (!avecCle.empty() && (drapeaux.JeuCles == jcpMachine || drapeaux.JeuCles == jcpUtilisateur))
  {
    // A failure here leaves by exception, so the caller gets no store although the memory one is
    // already filled.
    TRef<IMagasinCertificats> jeu =
        OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), "ClesPfx", drapeaux.JeuCles == jcpMachine);
    for (auto& c : avecCle) jeu->Ajouter(c.get(), {});
  }
  return magasin;
}

TRef<IMagasinCertificats> ImporterPfx(std::span<const std::uint8_t> APfx, const TypeMotDePasseChiffre& AMotDePasse,
                                      std::int32_t AStockageCles, bool AExportable)
{
  return OuvrirMagasinPfx(APfx, AMotDePasse, AStockageCles, AExportable);
}

TRef<ICertificat> CertificatDepuisOctets(std::span<const std::uint8_t> AOctets)
{
  ERR_clear_error();
  const unsigned char* p = AOctets.data();
  if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(AOctets.size())))
  {
    // d2i_X509 moves p past what it read, and only an encoding that fills the whole input counts.
    // CreerCertificat then takes over the reference, so x is not freed on this path.
    if (p == AOctets.data() + AOctets.size()) return CreerCertificat(x, false);
    X509_free(x);  // trailing bytes: not one certificate
  }
  // Forgets the X.509 failure and rewinds p, so that an error raised below describes the PKCS #7
  // attempt.
  ERR_clear_error();
  p = AOctets.data();
  std::unique_ptr<PKCS7, TLiberePkcs7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(AOctets.size())));
  // The bundle owns its certificates and is freed on return, hence the duplication of the first
  // one.
  if (p7 && PKCS7_type_is_signed(p7.get()) && p7->d.sign && p7->d.sign->cert && sk_X509_num(p7->d.sign->cert) > 0)
    return CreerCertificat(sk_X509_value(p7->d.sign->cert, 0), true);
  // A bundle that parses but is not signed data, or holds no certificate, leaves no OpenSSL error;
  // it is reported with code 0 and a fixed text.
  if (!ERR_peek_last_error()) throw Exception(CertificatPfx_RS_EchecChargementCertificat_DS, {0u, std::string("aucun certificat")});
  LeverErreurOpenSsl(CertificatPfx_RS_EchecChargementCertificat_DS);
}

TBytes OctetsCertificat(ICertificat* ACertificat)
{
  // With false the object keeps ownership, so x is only borrowed. ACertificat must not be null.
  X509* x = ACertificat->Contexte(false);
  const int n = x ? i2d_X509(x, nullptr) : -1;
  if (n <= 0) LeverErreurOpenSsl(CertificatPfx_RS_EchecChargementCertificat_DS);
  TBytes r(static_cast<std::size_t>(n));
  // i2d_X509 advances the pointer it is given, so it gets a separate one and r keeps its start.
  unsigned char* p = r.data();
  i2d_X509(x, &p);
  return r;
}

TRef<IMagasinCertificats> CreerMagasinCertificatsMemoire()
{
  return TRef<IMagasinCertificats>(Nouveau<TMagasinCertificatsMemoire>());
}
