/*
 * Wraps OpenSSL certificates, and private keys where present, behind ICertificat, and keeps them
 * as PEM files in folders that act as certificate stores. PEM text is turned into a certificate
 * object by one reader, which the stores and the free functions share; a store writes an object
 * back with EnPem under a file name derived from its SHA-1 print. Lookups reread the folder each
 * time, so no list of certificates is held in memory. Issuer and subject searches rest on the two
 * converters between X.509 names and text, which must stay the inverse of each other in entry
 * order. OpenSSL objects are shared by reference count, and a flag in each certificate object
 * tells whether it still owes the release of its context.
 */
#include "framework/transport/Certificat.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Unicode.h"
#include "framework/transport/ExceptionChiffrement.h"
#include "framework/transport/KVBCryptExcept.h"
#include "framework/transport/KVNCryptExcept.h"
#include "framework/transport/KVWinCryptExcept.h"
#include "platform/core/Fichiers.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* DOSSIER_RACINES_SYSTEME = "/etc/ssl/certs";
constexpr const char* PREFIXE_NOM_CONVIVIAL = "Nom convivial: ";

// These deleters let unique_ptr release OpenSSL objects through their own free functions, so that
// the exceptions thrown between creation and use leak nothing.
struct TLibereBio
{
  void operator()(BIO* b) const { BIO_free(b); }
};
struct TLibereNom
{
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
struct TLibereCtxCle
{
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct TLibereMdCtx
{
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

[[noreturn]] void LeverSysteme(const TResourceString& ARessource, int AErreur)
{
  throw Exception(ARessource, {static_cast<unsigned>(AErreur), MessageErreurSysteme(AErreur)});
}

TDateTime VersDateTime(const ASN1_TIME* ATemps)
{
  // ASN1_TIME_to_tm gives UTC, hence timegm and not mktime. The result counts days from
  // 1899-12-30, where 1970-01-01 is day 25569: 1970-01-02 12:00 is 129600 s, so 1.5 + 25569 =
  // 25570.5. A missing or unreadable time gives 0.
  std::tm t{};
  if (!ATemps || ASN1_TIME_to_tm(ATemps, &t) != 1) return 0;
  return static_cast<double>(timegm(&t)) / 86400.0 + 25569.0;
}

// The name's entries in the text order "CN=…, O=…, C=…" (the reverse of the encoded order).
std::string NomEnTexte(const X509_NAME* ANom, std::uint32_t ATypeChaine)
{
  std::string r;
  for (int i = X509_NAME_entry_count(ANom) - 1; i >= 0; --i)
  {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(ANom, i);
    unsigned char* utf8 = nullptr;
    // A negative length means the value could not be converted; the entry then stays in the text
    // with an empty value. The buffer belongs to OpenSSL and is released after the copy, and
    // releasing a null one does nothing.
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
    std::string valeur = n >= 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n)) : std::string();
    OPENSSL_free(utf8);
    // A value holding a separator, or with a space at either end, is put in quotes and its own
    // quotes are doubled, so that TexteEnNom reads back the same value: a, b becomes "a, b" and
    // x"y becomes "x""y".
    if (valeur.find_first_of(",+=\"\n<>#;") != std::string::npos || (!valeur.empty() && (valeur.front() == ' ' || valeur.back() == ' ')))
    {
      std::string q = "\"";
      for (char c : valeur) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      valeur = q + "\"";
    }
    if (!r.empty()) r += ", ";
    const ASN1_OBJECT* objet = X509_NAME_ENTRY_get_object(e);
    if (ATypeChaine == CERT_NOM_SIMPLE)
      r += valeur;
    else
    {
      char cle[80];
      const int nid = OBJ_obj2nid(objet);
      const char* court = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
      if (ATypeChaine == CERT_NOM_X500 && court)
      {
        std::string c = court;
        if (c == "ST") c = "S";  // the state's short name as the system writes it
        if (c == "emailAddress") c = "E";
        r += c;
      }
      else
      {
        OBJ_obj2txt(cle, sizeof cle, objet, 1);
        r += cle;
      }
      r += "=" + valeur;
    }
  }
  return r;
}

// Parses the text form into a name: entries are first collected in text order, then added from
// last to first, which undoes the reversal made by NomEnTexte. Returns null when a piece has no
// '=' or when OpenSSL refuses a key or a value. A trailing comma is accepted, since the loop stops
// at the end of the text.
std::unique_ptr<X509_NAME, TLibereNom> TexteEnNom(const std::string& ATexte)
{
  struct TEntree
  {
    std::string Cle, Valeur;
  };
  std::vector<TEntree> entrees;
  std::size_t i = 0;
  auto espaces = [&] {
    while (i < ATexte.size() && ATexte[i] == ' ') ++i;
  };
  while (i < ATexte.size())
  {
    espaces();
    const std::size_t egal = ATexte.find('=', i);
    if (egal == std::string::npos) return nullptr;
    TEntree e;
    e.Cle = ATexte.substr(i, egal - i);
    while (!e.Cle.empty() && e.Cle.back() == ' ') e.Cle.pop_back();
    i = egal + 1;
    espaces();
    if (i < ATexte.size() && ATexte[i] == '"')
    {
      ++i;
      // Inside quotes a doubled quote stands for one quote character and a single one closes the
      // value, so commas and semicolons are kept: "a, ""b""" reads as a, "b". A text that ends
      // before the closing quote keeps what was read.
      while (i < ATexte.size())
      {
        if (ATexte[i] == '"')
        {
          if (i + 1 < ATexte.size() && ATexte[i + 1] == '"')
          {
            e.Valeur += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        e.Valeur += ATexte[i++];
      }
      espaces();
    }
    else
    {
      // An unquoted value runs to the next comma or semicolon. Its trailing spaces are dropped,
      // which is why NomEnTexte quotes values that end with one.
      const std::size_t fin = ATexte.find_first_of(",;", i);
      e.Valeur = ATexte.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
      while (!e.Valeur.empty() && e.Valeur.back() == ' ') e.Valeur.pop_back();
      i = fin == std::string::npos ? ATexte.size() : fin;
    }
    if (i < ATexte.size() && (ATexte[i] == ',' || ATexte[i] == ';')) ++i;
    // Keys are read without letter case, as the system does.
    for (auto& c : e.Cle) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Undoes the renaming done by NomEnTexte. OpenSSL looks names up with their letter case, so
    // emailAddress has to be restored after the uppercasing above.
    if (e.Cle == "S") e.Cle = "ST";
    if (e.Cle == "E" || e.Cle == "EMAILADDRESS") e.Cle = "emailAddress";
    entrees.push_back(std::move(e));
  }
  std::unique_ptr<X509_NAME, TLibereNom> nom(X509_NAME_new());
  for (auto it = entrees.rbegin(); it != entrees.rend(); ++it)
    if (X509_NAME_add_entry_by_txt(nom.get(), it->Cle.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(it->Valeur.data()),
                                   static_cast<int>(it->Valeur.size()), -1, 0) != 1)
      return nullptr;
  return nom;
}

std::string Minuscules(std::string_view t)
{
  std::string r(t);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Writes AContenu to AChemin owner-only, replacing it in one step.
bool EcrireFichierPrive(const fs::path& AChemin, const std::string& AContenu, int& AErreur)
{
  // errno is copied at once, because a later call could overwrite it before the caller builds its
  // message.
  if (Fichiers::EcrireAtomiquePrive(AChemin.string(), AContenu)) return true;
  AErreur = errno;
  return false;
}

// ---------------------------------------------------------------------------

class TCertificat : public TObjetInterfacable, public virtual ICertificat
{
  KV_CLASSE(TCertificat, TObjetInterfacable)
  KV_INTERFACES(ICertificat)

  TCertificat(X509* AContexte, EVP_PKEY* ACle) : TObjetInterfacable(true), FContexte(AContexte), FCle(ACle) {}
  ~TCertificat() override
  {
    if (FContexte && FPossede) X509_free(FContexte);
    EVP_PKEY_free(FCle);
  }

  void DefinirFichier(const fs::path& AFichier) { FFichier = AFichier; }
  bool Possede() const { return FPossede; }
  // Gives up the context entirely; the object is then good for nothing but release.
  X509* Detacher()
  {
    X509* x = FContexte;
    FContexte = nullptr;
    FPossede = false;
    return x;
  }
  // Undoes Detacher after a failed deletion; the ownership flag must be the one read before
  // detaching, as Detacher clears it.
  void Rattacher(X509* AContexte, bool APossede)
  {
    FContexte = AContexte;
    FPossede = APossede;
  }
  EVP_PKEY* ClePrivee() const { return FCle; }
  X509* X() const
  {
    // After Detacher there is no context left, so the methods that go through here raise instead
    // of handing a null pointer to OpenSSL.
    if (!FContexte) throw Exception(Certificat_RS_ClePubliqueInaccessible);
    return FContexte;
  }

  std::string NomSujet(std::uint32_t ATypeChaine) override { return NomEnTexte(X509_get_subject_name(X()), ATypeChaine); }

  std::uint32_t UsagesEtendus() override
  {
    // Without the extension the answer is 0, the same as for an extension that lists neither
    // client nor server authentication; a caller cannot tell the two apart.
    if (!(X509_get_extension_flags(X()) & EXFLAG_XKUSAGE)) return 0;
    const std::uint32_t u = X509_get_extended_key_usage(X());
    return ((u & XKU_SSL_CLIENT) ? USAGE_AUTH_CLIENT : 0) | ((u & XKU_SSL_SERVER) ? USAGE_AUTH_SERVEUR : 0);
  }

  bool ClePriveeAccessible() override { return FCle != nullptr; }

  std::uint16_t UsagesCle() override
  {
    // No key usage extension gives 0, so ChercherCertificatSysteme rejects such a certificate as
    // soon as it requires any usage.
    if (!(X509_get_extension_flags(X()) & EXFLAG_KUSAGE)) return 0;
    const std::uint32_t u = X509_get_key_usage(X());
    std::uint16_t r = 0;
    if (u & KU_ENCIPHER_ONLY) r |= USAGE_CLE_CHIFFREMENT_SEUL;
    if (u & KU_CRL_SIGN) r |= USAGE_CLE_SIGNATURE_CRL;
    if (u & KU_KEY_CERT_SIGN) r |= USAGE_CLE_SIGNATURE_CERTIFICAT;
    if (u & KU_KEY_AGREEMENT) r |= USAGE_CLE_ACCORD_CLE;
    if (u & KU_DATA_ENCIPHERMENT) r |= USAGE_CLE_CHIFFREMENT_DONNEES;
    if (u & KU_KEY_ENCIPHERMENT) r |= USAGE_CLE_CHIFFREMENT_CLE;
    if (u & KU_NON_REPUDIATION) r |= USAGE_CLE_NON_REPUDIATION;
    if (u & KU_DIGITAL_SIGNATURE) r |= USAGE_CLE_SIGNATURE;
    return r;
  }

  TDateTime DateDebutValidite() override { return VersDateTime(X509_get0_notBefore(X())); }
  TDateTime DateFinValidite() override { return VersDateTime(X509_get0_notAfter(X())); }

  TypeEmpreinteSha1 EmpreinteSha1() override
  {
    TypeEmpreinteSha1 r;
    unsigned int n = 0;
    // The digest covers the whole encoded certificate, so equal prints mean the same certificate;
    // the stores rely on this for their file names and lookups.
    if (X509_digest(X(), EVP_sha1(), r.Valeur.data(), &n) != 1)
    {
      // ERR_get_error returns the oldest queued error. The queue belongs to the thread and is
      // emptied, so that a later OpenSSL call is not blamed for this failure.
      const unsigned long code = ERR_get_error();
      ERR_clear_error();
      char texte[256] = "";
      ERR_error_string_n(code, texte, sizeof texte);
      throw Exception(Certificat_RS_ErreurEmpreinteSha1_DS, {static_cast<unsigned>(code & 0xFFFFFFFFu), texte});
    }
    if (n != r.Valeur.size()) throw Exception(Hachage_RS_MauvaiseTaille);
    return r;
  }

  std::string NomConvivial() override
  {
    const TBytes b = GetPropriete(PROPRIETE_NOM_CONVIVIAL);
    std::u16string t;
    // The property holds UTF-16 with the low byte first, ended by a zero unit: 41 00 42 00 00 00
    // gives "AB". An odd last byte is ignored, and a property that was not set gives an empty
    // name.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    {
      const char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
      if (c == 0) break;
      t.push_back(c);
    }
    return Utf16VersUtf8(t);
  }

  x509_st* Contexte(bool ADetacher) override
  {
    // Detaching only moves the duty to free: the pointer stays in use here, so whoever takes it
    // must keep its reference for as long as this object is used.
    if (ADetacher) FPossede = false;
    return FContexte;
  }

  TBytes GetPropriete(std::uint32_t AIdPropriete) override
  {
    // The print is computed from the certificate and not stored, which is why SetPropriete refuses
    // it; it can never disagree with the content.
    if (AIdPropriete == PROPRIETE_EMPREINTE_SHA1)
    {
      const TypeEmpreinteSha1 e = EmpreinteSha1();
      return TBytes(e.Valeur.begin(), e.Valeur.end());
    }
    auto it = FProprietes.find(AIdPropriete);
    return it == FProprietes.end() ? TBytes() : it->second;
  }

  void SetPropriete(std::uint32_t AIdPropriete, std::span<const std::uint8_t> AValeur, std::uint32_t) override
  {
    if (AIdPropriete == PROPRIETE_EMPREINTE_SHA1) LeverErreurInterneCrypto("CertSetCertificateContextProperty");
    // An empty value removes the property, which reads back as empty just like one never set.
    // Properties live in memory; EnPem writes only the friendly name to the file.
    if (AValeur.empty())
      FProprietes.erase(AIdPropriete);
    else
      FProprietes[AIdPropriete] = TBytes(AValeur.begin(), AValeur.end());
  }

  void AffecterDroitsClePrivee(const std::string&) override
  {
    if (!FCle) throw EExceptionChiffrement(LoadResString(Certificat_RS_ClePriveeInaccessible));
    // Rights descriptors have no form here: a stored key is kept owner-only whatever is asked.
    if (!FFichier.empty() && chmod(FFichier.c_str(), 0600) != 0) LeverSysteme(Certificat_RS_EchecSetDroits_DS, errno);
  }

  TBytes Signer(std::span<const std::uint8_t> ADonnees, TypeAlgoCrypto AAlgoHachage) override
  {
    if (!FCle) throw EExceptionChiffrement(LoadResString(Certificat_RS_ClePriveeInaccessible));
    const EVP_MD* md = SubstituerPseudoHandleHachage(AAlgoHachage);
    std::unique_ptr<EVP_MD_CTX, TLibereMdCtx> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, FCle) != 1) LeverEchecSignature("EVP_DigestSignInit");
    // The padding is set for RSA only, since other key kinds have no such parameter.
    if (EVP_PKEY_get_base_id(FCle) == EVP_PKEY_RSA) EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
    std::size_t taille = 0;
    // The first call, with no output buffer, only asks for the largest size. The second one signs
    // and sets the real length, which may be smaller for ECDSA because its encoded numbers vary in
    // length; the final resize cuts the unused end.
    if (EVP_DigestSign(ctx.get(), nullptr, &taille, ADonnees.data(), ADonnees.size()) != 1) LeverEchecSignature("EVP_DigestSign");
    TBytes r(taille);
    std::size_t obtenu = taille;
    if (EVP_DigestSign(ctx.get(), r.data(), &obtenu, ADonnees.data(), ADonnees.size()) != 1) LeverEchecSignature("EVP_DigestSign");
    // RSA signatures have a fixed size; only other key kinds may come back shorter.
    if (EVP_PKEY_get_base_id(FCle) == EVP_PKEY_RSA && obtenu != taille) throw EExceptionChiffrement();
    r.resize(obtenu);
    return r;
  }

  void VerifierSignature(std::span<const std::uint8_t> ADonnees, std::span<const std::uint8_t> ASignature,
                         TypeAlgoCrypto AAlgoHachage) override
  {
    EVP_PKEY* cle = ClePublique();
    const EVP_MD* md = SubstituerPseudoHandleHachage(AAlgoHachage);
    std::unique_ptr<EVP_MD_CTX, TLibereMdCtx> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, cle) != 1) LeverErreurInterneCrypto("EVP_DigestVerifyInit");
    if (EVP_PKEY_get_base_id(cle) == EVP_PKEY_RSA) EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
    // Only 1 means a valid signature. Zero (no match) and negative values (an error) both raise,
    // so a normal return is the sole sign of success.
    if (EVP_DigestVerify(ctx.get(), ASignature.data(), ASignature.size(), ADonnees.data(), ADonnees.size()) != 1)
      LeverEchecVerificationSignature("EVP_DigestVerify");
  }

  TBytes ChiffrerAvecClePublique(const void* ADonnees, std::size_t ALongueur, const TypeInfoRembourrage* ARembourrage,
                                 std::uint32_t AFlags, std::uint32_t AFlagsAnciens) override
  {
    std::unique_ptr<EVP_PKEY_CTX, TLibereCtxCle> ctx(EVP_PKEY_CTX_new(ClePublique(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1) LeverEchecChiffrement("EVP_PKEY_encrypt_init");
    Rembourrage(ctx.get(), ARembourrage, AFlags, AFlagsAnciens);
    std::size_t taille = 0;
    const auto* src = static_cast<const unsigned char*>(ADonnees);
    // Asks for the size first, then encrypts. An RSA result is as long as the modulus, 256 bytes
    // for a 2048-bit key, so a different length on the second call is treated as a failure.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &taille, src, ALongueur) != 1) LeverEchecChiffrement("EVP_PKEY_encrypt");
    TBytes r(taille);
    std::size_t obtenu = taille;
    if (EVP_PKEY_encrypt(ctx.get(), r.data(), &obtenu, src, ALongueur) != 1) LeverEchecChiffrement("EVP_PKEY_encrypt");
    if (obtenu != taille) throw EExceptionChiffrement();
    return r;
  }

  bool TenterDechiffrerAvecClePrivee(const void* ADonnees, std::size_t ALongueur, const TypeInfoRembourrage* ARembourrage,
                                     std::uint32_t AFlags, std::uint32_t AFlagsAnciens, TBytes& AResultat) override
  {
    // The result is emptied first, so a refused decryption leaves no earlier content in it. A
    // missing key or a failed setup raises; only the decryption itself reports failure by
    // returning false.
    AResultat.clear();
    if (!FCle) throw EExceptionChiffrement(LoadResString(Certificat_RS_ClePriveeInaccessible));
    std::unique_ptr<EVP_PKEY_CTX, TLibereCtxCle> ctx(EVP_PKEY_CTX_new(FCle, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1) LeverErreurInterneCrypto("EVP_PKEY_decrypt_init");
    Rembourrage(ctx.get(), ARembourrage, AFlags, AFlagsAnciens);
    // OpenSSL wants room for a full key size even when the clear text is shorter, so the buffer
    // takes the larger of input and key size and is cut to the real length afterwards.
    TBytes r(std::max<std::size_t>(ALongueur, static_cast<std::size_t>(EVP_PKEY_get_size(FCle))));
    std::size_t obtenu = r.size();
    if (EVP_PKEY_decrypt(ctx.get(), r.data(), &obtenu, static_cast<const unsigned char*>(ADonnees), ALongueur) != 1)
    {
      ERR_clear_error();
      return false;
    }
    r.resize(obtenu);
    AResultat = std::move(r);
    return true;
  }

  bool EstEmisPar(const std::string& AEmetteur, std::span<const std::uint8_t> ANumeroSerie) override
  {
    // The certificate's serial as its encoded content bytes (sign byte included), little-endian.
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_INTEGER(X509_get0_serialNumber(X()), &der);
    // Two bytes, tag and length, are the least an encoded integer can take; a negative result is
    // an encoding error.
    if (n < 2) return false;
    const unsigned char* p = der;
    long longueur = 0;
    int tag = 0, classe = 0;
    // Moves p past the tag and length to the content bytes. They are copied before der is
    // released, as p points into it.
    ASN1_get_object(&p, &longueur, &tag, &classe, n);
    TBytes serie(p, p + longueur);
    OPENSSL_free(der);
    std::reverse(serie.begin(), serie.end());
    // A shorter serial is padded with zeros at its high end, so the sign byte may be left out:
    // serial 00 80 is held as 80 00, and both {80} and {80, 00} match it. A longer one is refused,
    // even if its extra bytes are zero.
    if (ANumeroSerie.size() > serie.size()) return false;
    TBytes donne(serie.size(), 0);
    std::copy(ANumeroSerie.begin(), ANumeroSerie.end(), donne.begin());
    if (donne != serie) return false;
    auto nom = TexteEnNom(AEmetteur);
    // X509_NAME_cmp compares canonical forms, so ASCII letter case and repeated spaces do not
    // count, but the order of the entries does.
    return nom && X509_NAME_cmp(nom.get(), X509_get_issuer_name(X())) == 0;
  }

  TRef<ICertificat> DupliquerCertificat() override
  {
    // The copy shares the context and the key and adds a reference to each, because its destructor
    // releases both. X() raises on a detached object before any count changes. Properties are
    // copied, so later changes on one side do not show on the other.
    X509_up_ref(X());
    if (FCle) EVP_PKEY_up_ref(FCle);
    auto* c = Nouveau<TCertificat>(FContexte, FCle);
    c->FProprietes = FProprietes;
    c->FFichier = FFichier;
    return TRef<ICertificat>(c);
  }

  std::map<std::uint32_t, TBytes> FProprietes;

private:
  EVP_PKEY* ClePublique()
  {
    // The returned key is borrowed from the context and must not be freed by the callers.
    EVP_PKEY* k = FContexte ? X509_get0_pubkey(FContexte) : nullptr;
    if (!k) throw EExceptionChiffrement(LoadResString(Certificat_RS_ClePubliqueInaccessible));
    return k;
  }

  static void Rembourrage(EVP_PKEY_CTX* ACtx, const TypeInfoRembourrage* ARembourrage, std::uint32_t AFlags,
                          std::uint32_t AFlagsAnciens)
  {
    // Either flag word can ask for OAEP; anything else means PKCS#1 v1.5. Both sides must use the
    // same hash, here also given to MGF1, and SHA-1 is taken when no padding details are passed.
    // The hash bounds the message: a 2048-bit key takes 256 - 2*20 - 2 = 214 bytes with SHA-1, and
    // 190 with SHA-256.
    if ((AFlags & CHIFFREMENT_PAD_OAEP) || (AFlagsAnciens & CHIFFREMENT_OAEP_ANCIEN))
    {
      EVP_PKEY_CTX_set_rsa_padding(ACtx, RSA_PKCS1_OAEP_PADDING);
      const EVP_MD* md = SubstituerPseudoHandleHachage(ARembourrage ? ARembourrage->AlgoHachageOaep : ALGO_SHA1);
      EVP_PKEY_CTX_set_rsa_oaep_md(ACtx, md);
      EVP_PKEY_CTX_set_rsa_mgf1_md(ACtx, md);
    }
    else
      EVP_PKEY_CTX_set_rsa_padding(ACtx, RSA_PKCS1_PADDING);
  }

  X509* FContexte;
  EVP_PKEY* FCle;
  bool FPossede = true;
  fs::path FFichier;
};

KV_CLASSE_IMPL(TCertificat)

TCertificat* CertificatDepuisPem(std::string_view APem)
{
  std::unique_ptr<BIO, TLibereBio> bio(BIO_new_mem_buf(APem.data(), static_cast<int>(APem.size())));
  X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
  if (!x)
  {
    ERR_clear_error();
    return nullptr;
  }
  // A second reader starts again from the beginning, so the key is found whether it stands before
  // or after the certificate.
  std::unique_ptr<BIO, TLibereBio> bio2(BIO_new_mem_buf(APem.data(), static_cast<int>(APem.size())));
  EVP_PKEY* cle = PEM_read_bio_PrivateKey(bio2.get(), nullptr, nullptr, nullptr);
  ERR_clear_error();
  // A key that does not match the certificate is dropped, and the certificate is kept as one
  // without a key.
  if (cle && X509_check_private_key(x, cle) != 1)
  {
    ERR_clear_error();
    EVP_PKEY_free(cle);
    cle = nullptr;
  }
  auto* c = Nouveau<TCertificat>(x, cle);
  // The friendly name travels as a leading comment line, which PEM readers skip.
  if (APem.starts_with(PREFIXE_NOM_CONVIVIAL))
  {
    // Takes the rest of the first line: the prefix is 15 characters, so in "Nom convivial: Web"
    // the line break is at 18 and the name is 3 long. It is stored as NomConvivial reads it, low
    // byte first with a zero unit at the end.
    const std::string_view ligne = APem.substr(std::strlen(PREFIXE_NOM_CONVIVIAL), APem.find('\n') - std::strlen(PREFIXE_NOM_CONVIVIAL));
    TBytes nom;
    for (char16_t ch : Utf8VersUtf16(ligne))
    {
      nom.push_back(static_cast<std::uint8_t>(ch));
      nom.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    nom.push_back(0), nom.push_back(0);
    c->FProprietes[PROPRIETE_NOM_CONVIVIAL] = nom;
  }
  return c;
}

std::string EnPem(TCertificat& ACertificat)
{
  std::unique_ptr<BIO, TLibereBio> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), ACertificat.X());
  // The key is written with no cipher and no passphrase, so its protection is the mode of the
  // file; Ajouter writes this text through EcrireFichierPrive.
  if (ACertificat.ClePrivee()) PEM_write_bio_PrivateKey(bio.get(), ACertificat.ClePrivee(), nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &p);
  std::string r;
  const std::string nom = ACertificat.NomConvivial();
  // A name with a line break is left out, as its second line would no longer belong to the comment
  // that the reader takes back.
  if (!nom.empty() && nom.find('\n') == std::string::npos) r = PREFIXE_NOM_CONVIVIAL + nom + "\n";
  return r + std::string(p, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------

class TMagasinCertificats : public TObjetInterfacable, public virtual IMagasinCertificats
{
  KV_CLASSE(TMagasinCertificats, TObjetInterfacable)
  KV_INTERFACES(IMagasinCertificats)

  TMagasinCertificats(fs::path ADossier, bool ALectureSeule)
      : TObjetInterfacable(true), FDossier(std::move(ADossier)), FLectureSeule(ALectureSeule)
  {
  }

  std::string HandleMagasin() override { return FDossier.string(); }

  std::vector<TRef<ICertificat>> Certificats() override
  {
    std::vector<fs::path> fichiers;
    std::error_code ec;
    // With the error code form, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(FDossier, ec))
    {
      const std::string nom = e.path().filename().string();
      // The system folder also holds hash-named links to the same files.
      if (e.is_symlink(ec) || !e.is_regular_file(ec)) continue;
      if (!nom.ends_with(".pem") && !nom.ends_with(".crt")) continue;
      fichiers.push_back(e.path());
    }
    // Folder order is unspecified; sorting makes the searches, which return the first match, give
    // the same certificate each time.
    std::sort(fichiers.begin(), fichiers.end());
    std::vector<TRef<ICertificat>> r;
    for (const auto& f : fichiers)
    {
      std::ifstream flux(f, std::ios::binary);
      const std::string pem((std::istreambuf_iterator<char>(flux)), {});
      // A file that holds no readable certificate is skipped, so it does not prevent the others
      // from being listed.
      if (TCertificat* c = CertificatDepuisPem(pem))
      {
        c->DefinirFichier(f);
        r.emplace_back(c);
      }
    }
    return r;
  }

  TRef<ICertificat> Ajouter(ICertificat* ACertificat, const std::string& ADescripteurSecurite) override
  {
    auto* c = dynamic_cast<TCertificat*>(ACertificat);
    // Only this file's own class can be stored, because EnPem needs the context and the key behind
    // the interface.
    if (FLectureSeule || !c) LeverSysteme(Certificat_RS_EchecAjoutCertificat_DS, EACCES);
    // The name comes from the print, so adding the same certificate again replaces its file,
    // friendly name and key included, instead of creating a second one.
    const fs::path f = Fichier(c->EmpreinteSha1());
    int erreur = 0;
    if (!EcrireFichierPrive(f, EnPem(*c), erreur)) LeverSysteme(Certificat_RS_EchecAjoutCertificat_DS, erreur);
    // The caller gets a separate object tied to the stored file, so rights set on it reach that
    // file; the object passed in keeps its own file path, if any.
    TRef<ICertificat> ajoute = c->DupliquerCertificat();
    dynamic_cast<TCertificat*>(ajoute.get())->DefinirFichier(f);
    if (!ADescripteurSecurite.empty() && ajoute->ClePriveeAccessible()) ajoute->AffecterDroitsClePrivee(ADescripteurSecurite);
    return ajoute;
  }

  void Supprimer(ICertificat* ACertificat) override
  {
    if (FLectureSeule) LeverSysteme(Certificat_RS_EchecSuppressionCertificat_DS, EACCES);
    auto* c = dynamic_cast<TCertificat*>(ACertificat);
    if (!c) LeverSysteme(Certificat_RS_EchecSuppressionCertificat_DS, EINVAL);
    // The path must be computed before Detacher, since the print can no longer be read from an
    // object without a context.
    const fs::path f = Fichier(c->EmpreinteSha1());
    // Deleting frees the context: the object keeps nothing but its release.
    const bool possede = c->Possede();
    X509* x = c->Detacher();
    if (std::remove(f.c_str()) != 0)
    {
      const int erreur = errno;
      // The file is still there, so the object gets its context back and stays usable; the error
      // was saved first for the message.
      c->Rattacher(x, possede);
      LeverSysteme(Certificat_RS_EchecSuppressionCertificat_DS, erreur);
    }
    // A context already handed over through Contexte(true) is left to its new owner.
    if (possede) X509_free(x);
  }

  TRef<ICertificat> ChercherParEmpreinte(const TypeEmpreinteSha1& AEmpreinte) override
  {
    for (auto& c : Certificats())
      if (c->EmpreinteSha1() == AEmpreinte) return c;
    return nullptr;
  }

  TRef<ICertificat> ChercherParSujet(const std::string& ATexte) override
  {
    const std::string cherche = MajusculesInvariantes(ATexte);
    // Finds a fragment anywhere in the X500 text, with both sides put through the same case
    // conversion. The fragment has to follow that text's form, including its ", " separators and
    // its quotes around special values.
    for (auto& c : Certificats())
      if (MajusculesInvariantes(c->NomSujet(CERT_NOM_X500)).find(cherche) != std::string::npos) return c;
    return nullptr;
  }

  TRef<ICertificat> ChercherParEmetteurEtNumeroSerie(const std::string& AEmetteur,
                                                     std::span<const std::uint8_t> ANumeroSerie) override
  {
    for (auto& c : Certificats())
      if (c->EstEmisPar(AEmetteur, ANumeroSerie)) return c;
    return nullptr;
  }

private:
  fs::path Fichier(const TypeEmpreinteSha1& AEmpreinte) const { return FDossier / (EmpreinteSha1EnHexa(AEmpreinte) + ".pem"); }

  fs::path FDossier;
  bool FLectureSeule;
};

KV_CLASSE_IMPL(TMagasinCertificats)
}  // namespace

TRef<ICertificat> CreerCertificat(x509_st* AContexte, bool ADupliquer)
{
  if (!AContexte) return nullptr;
  // Without ADupliquer the new object takes over the caller's reference, and the caller must not
  // free it; with it, the caller keeps its own. Either way the object has no private key.
  if (ADupliquer) X509_up_ref(AContexte);
  return TRef<ICertificat>(Nouveau<TCertificat>(AContexte, nullptr));
}

TRef<ICertificat> CreerCertificatDepuisPem(std::string_view APem) { return TRef<ICertificat>(CertificatDepuisPem(APem)); }

evp_pkey_st* ClePriveeCertificat(ICertificat* ACertificat)
{
  auto* c = dynamic_cast<TCertificat*>(ACertificat);
  // The key is borrowed and lives as long as its certificate holds it. The result is null for a
  // certificate without a key, a null argument or another implementation of the interface.
  return c ? c->ClePrivee() : nullptr;
}

TRef<IMagasinCertificats> OuvrirMagasinCertificats(const std::string& ADossier, bool ALectureSeule)
{
  std::error_code ec;
  // Only a writable store creates its folder and changes its mode; a read-only one must already
  // exist, and a path that is not a folder is reported as not found.
  if (!ALectureSeule)
  {
    if (!fs::exists(ADossier, ec))
    {
      fs::create_directories(ADossier, ec);
      if (ec) LeverSysteme(Certificat_RS_EchecAccesMagasinSysteme_SDS, ec.value());
    }
    // Private keys live in these files: owner-only, whatever the folder was.
    if (chmod(ADossier.c_str(), 0700) != 0)
      throw Exception(Certificat_RS_EchecAccesMagasinSysteme_SDS, {ADossier, static_cast<unsigned>(errno), MessageErreurSysteme(errno)});
  }
  if (!fs::is_directory(ADossier, ec))
    throw Exception(Certificat_RS_EchecAccesMagasinSysteme_SDS, {ADossier, static_cast<unsigned>(ENOENT), MessageErreurSysteme(ENOENT)});
  return TRef<IMagasinCertificats>(Nouveau<TMagasinCertificats>(fs::path(ADossier), ALectureSeule));
}

TRef<IMagasinCertificats> OuvrirMagasinCertificatsSysteme(const std::string& ADossierConfiguration, const std::string& ANom,
                                                          bool AMachine)
{
  // The name "root", in any letter case, means the system's own folder, read-only; the
  // configuration folder and AMachine play no part then.
  if (Minuscules(ANom) == "root") return OuvrirMagasinCertificats(DOSSIER_RACINES_SYSTEME, true);
  // The name becomes one path component, so a slash or ".." is refused to keep the store under its
  // root. "My" for a user gives certificats/utilisateur/My under the configuration folder.
  if (ANom.empty() || ANom.find('/') != std::string::npos || ANom.find("..") != std::string::npos)
    throw Exception(Certificat_RS_EchecAccesMagasinSysteme_SDS, {ANom, static_cast<unsigned>(EINVAL), MessageErreurSysteme(EINVAL)});
  const fs::path racine = fs::path(ADossierConfiguration) / "certificats";
  std::error_code ec;
  fs::create_directories(racine, ec);
  // OuvrirMagasinCertificats restricts only the last folder, so the common root is closed here for
  // the levels in between.
  chmod(racine.c_str(), 0700);
  return OuvrirMagasinCertificats((racine / (AMachine ? "machine" : "utilisateur") / ANom).string(), false);
}

TRef<ICertificat> ChercherCertificatSysteme(const std::string& ADossierConfiguration, const std::string& AEmpreinte,
                                            const std::string& ANomMagasin, std::uint16_t AUsagesCleRequis, bool AMachine)
{
  if (AEmpreinte.empty()) return nullptr;
  std::string maj = AEmpreinte;
  for (auto& c : maj) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const TypeEmpreinteSha1 empreinte = EmpreinteSha1DepuisHexa(maj);
  // Stores other than root are opened for writing, so even a search creates a missing folder.
  TRef<ICertificat> c = OuvrirMagasinCertificatsSysteme(ADossierConfiguration, ANomMagasin, AMachine)->ChercherParEmpreinte(empreinte);
  // All the required bits must be present: asked for signature and key encipherment, a certificate
  // allowing only signature gives null, just like one not found. Requiring 0 accepts any
  // certificate.
  if (c && (c->UsagesCle() & AUsagesCleRequis) != AUsagesCleRequis) return nullptr;
  return c;
}

TBytes TexteEnNomCertificat(std::uint32_t, const std::string& ATexte, std::uint32_t)
{
  auto nom = TexteEnNom(ATexte);
  if (!nom) LeverNomCertificatInaccessible("CertStrToName");
  unsigned char* der = nullptr;
  // With a null output pointer OpenSSL allocates the buffer itself; it is copied, then released
  // with OPENSSL_free. The two unnamed parameters have no effect.
  const int n = i2d_X509_NAME(nom.get(), &der);
  if (n < 0) LeverNomCertificatInaccessible("CertStrToName");
  TBytes r(der, der + n);
  OPENSSL_free(der);
  return r;
}

std::string NomCertificatEnTexte(std::uint32_t, std::span<const std::uint8_t> ANom, std::uint32_t ATypeChaine)
{
  const unsigned char* p = ANom.data();
  std::unique_ptr<X509_NAME, TLibereNom> nom(d2i_X509_NAME(nullptr, &p, static_cast<long>(ANom.size())));
  // Bytes that do not decode as a name give an empty text, not an exception, which is also what a
  // name without entries gives.
  if (!nom)
  {
    ERR_clear_error();
    return {};
  }
  return NomEnTexte(nom.get(), ATypeChaine);
}
