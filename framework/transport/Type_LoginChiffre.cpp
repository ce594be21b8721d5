/*
 * Converts logins and passwords between plain text, enciphered bytes, hexadecimal text and the two
 * older record forms, and compares them. The login and password types share the templates at the
 * top and differ mainly in the comparison options a plain text receives. Each value carries its
 * options beside its cipher bytes, and a comparison joins those of both sides. Code that replaces
 * one field must therefore keep the other in step.
 */
#include "framework/transport/Type_LoginChiffre.h"

#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"

namespace
{
const TCompareOptions OPTIONS_LOGIN{coIgnoreCase};
const TCompareOptions OPTIONS_MOT_DE_PASSE{};

TBytes HexaEnOctets(std::string_view AHexa)
{
  // Two digits make one byte, so an odd length is refused before the buffer is sized by halving
  // it.
  if (AHexa.size() % 2 != 0) throw EConvertError(Chaines_RS_HexaIncorrect);
  TBytes r(AHexa.size() / 2);
  ::HexaEnOctets(AHexa, r.data(), r.size());
  return r;
}

template <class T>
void Affecter(T& AValeur, std::string_view ATexte, const TCompareOptions& AOptions)
{
  // Both fields are replaced together: a value that held options read from hexadecimal text loses
  // them when a new plain text is assigned.
  AValeur.FValeurChiffree = ChiffrerChaine(RognerEspaces(ATexte));
  AValeur.FModeComparaison = AOptions;
}

template <class T>
void AffecterDepuisHexa(T& AValeur, std::string_view AHexa)
{
  // This test must come first: with fewer than 8 characters, size() - 8 would wrap around to a
  // huge unsigned number. Exactly 8 characters are accepted and give empty cipher bytes.
  if (AHexa.size() < 8) throw EConvertError(Chaines_RS_HexaIncorrect);
  // The last 8 digits are the comparison code, all before them the cipher. "A1B201000000" gives
  // the bytes A1 B2 and the code bytes 01 00 00 00, read little-endian as 1.
  TBytes octets = HexaEnOctets(AHexa.substr(0, AHexa.size() - 8));
  const TBytes code = HexaEnOctets(AHexa.substr(AHexa.size() - 8));
  const std::uint32_t c = LireU32LE(code.data());
  // Both halves are converted before the first assignment, so a failure in either conversion
  // leaves AValeur as it was.
  AValeur.FValeurChiffree = std::move(octets);
  AValeur.FModeComparaison = CodeVersOptions(c);
}

template <class T>
std::string VersHexa(const T& AValeur)
{
  // Exact reverse of AffecterDepuisHexa: the code goes last, in the same little-endian order, so
  // the two must change together.
  const std::uint32_t c = OptionsVersCode(AValeur.FModeComparaison);
  std::uint8_t code[4];
  EcrireU32LE(code, c);
  return OctetsEnHexa(AValeur.FValeurChiffree.data(), AValeur.FValeurChiffree.size()) + OctetsEnHexa(code, 4);
}

template <class V1>
std::string TexteV1(const V1& AV1)
{
  std::uint8_t tampon[sizeof(AV1.Valeur)];
  // Each word is laid out low byte first whatever the machine's byte order: 0x44332211 becomes 11
  // 22 33 44.
  for (std::size_t i = 0; i < AV1.Valeur.size(); ++i)
    for (int k = 0; k < 4; ++k) tampon[4 * i + k] = static_cast<std::uint8_t>(AV1.Valeur[i] >> (8 * k));
  return DechiffrerAncienFormat(tampon, sizeof tampon);
}
}  // namespace

std::string_view RognerEspaces(std::string_view ATexte)
{
  // The cast to unsigned matters: where char is signed, the bytes of accented UTF-8 letters are
  // negative and would pass as spaces. A text made only of spaces gives an empty view. The result
  // points into ATexte's storage and must not outlive it.
  std::size_t d = 0, f = ATexte.size();
  while (d < f && static_cast<unsigned char>(ATexte[d]) <= 32) ++d;
  while (f > d && static_cast<unsigned char>(ATexte[f - 1]) <= 32) --f;
  return ATexte.substr(d, f - d);
}

// ---------------------------------------------------------------------------
// TypeLoginChiffre

TypeLoginChiffre TypeLoginChiffre::Create(std::string_view AValeur)
{
  TypeLoginChiffre r;
  r.AffecterValeur(AValeur);
  return r;
}
TypeLoginChiffre TypeLoginChiffre::CreateHexa(std::string_view AValeurHexa)
{
  TypeLoginChiffre r;
  r.AffecterHexa(AValeurHexa);
  return r;
}
TypeLoginChiffre TypeLoginChiffre::DepuisV1(const TypeLoginChiffreV1& AV1)
{
  TypeLoginChiffre r;
  // The old form is deciphered and enciphered again in the current one, which also trims it.
  Affecter(r, TexteV1(AV1), OPTIONS_LOGIN);
  return r;
}
TypeLoginChiffre TypeLoginChiffre::DepuisV2(const TypeLoginChiffreV2& AV2)
{
  // The cipher bytes are taken over unchanged, without deciphering; only the numeric code becomes
  // an option set.
  return {AV2.FValeurChiffree, CodeVersOptions(AV2.FModeComparaison)};
}
void TypeLoginChiffre::AffecterValeur(std::string_view AValeur) { Affecter(*this, AValeur, OPTIONS_LOGIN); }
void TypeLoginChiffre::AffecterHexa(std::string_view AValeurHexa) { AffecterDepuisHexa(*this, AValeurHexa); }
std::string TypeLoginChiffre::Valeur() const { return DechiffrerChaine(FValeurChiffree); }
std::string TypeLoginChiffre::EnHexa() const { return VersHexa(*this); }
bool TypeLoginChiffre::MemeValeurQue(const TypeLoginChiffre& ALogin) const { return Comparer(*this, ALogin) == 0; }
TypeLoginChiffre TypeLoginChiffre::Dupliquer() const { return {TBytes(FValeurChiffree), FModeComparaison}; }
int TypeLoginChiffre::Comparer(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite)
{
  // The sum of the two sets is their union, so an option held by one side applies to both.
  return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AGauche.FModeComparaison + ADroite.FModeComparaison);
}
int TypeLoginChiffre::ComparerPourIndex(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite,
                                        TCompareOptions AModeComparaison)
{
  // The options held by the values are left aside: an index needs one rule for all its keys, or
  // its order would not hold together.
  return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AModeComparaison);
}

// ---------------------------------------------------------------------------
// TypeMotDePasseChiffre

TypeMotDePasseChiffre TypeMotDePasseChiffre::Create(std::string_view AValeur)
{
  TypeMotDePasseChiffre r;
  r.AffecterValeur(AValeur);
  return r;
}
TypeMotDePasseChiffre TypeMotDePasseChiffre::CreateHexa(std::string_view AValeurHexa)
{
  TypeMotDePasseChiffre r;
  r.AffecterHexa(AValeurHexa);
  return r;
}
TypeMotDePasseChiffre TypeMotDePasseChiffre::DepuisV1(const TypeMotDePasseChiffreV1& AV1)
{
  TypeMotDePasseChiffre r;
  // The login options are used here on purpose, not the empty password set. Since options are
  // joined when comparing, such a password also matches without case against one created from
  // plain text.
  Affecter(r, TexteV1(AV1), OPTIONS_LOGIN);
  return r;
}
TypeMotDePasseChiffre TypeMotDePasseChiffre::DepuisV2(const TypeMotDePasseChiffreV2& AV2)
{
  return {AV2.FValeurChiffree, CodeVersOptions(AV2.FModeComparaison)};
}
void TypeMotDePasseChiffre::AffecterValeur(std::string_view AValeur) { Affecter(*this, AValeur, OPTIONS_MOT_DE_PASSE); }
void TypeMotDePasseChiffre::AffecterHexa(std::string_view AValeurHexa) { AffecterDepuisHexa(*this, AValeurHexa); }
std::string TypeMotDePasseChiffre::Valeur() const { return DechiffrerChaine(FValeurChiffree); }
std::string TypeMotDePasseChiffre::EnHexa() const { return VersHexa(*this); }
bool TypeMotDePasseChiffre::MemeValeurQue(const TypeMotDePasseChiffre& AMotDePasse) const
{
  // Inside the class this name finds the static member, not the free function that takes a login
  // and a password.
  return Comparer(*this, AMotDePasse) == 0;
}
TypeMotDePasseChiffre TypeMotDePasseChiffre::Dupliquer() const { return {TBytes(FValeurChiffree), FModeComparaison}; }
int TypeMotDePasseChiffre::Comparer(const TypeMotDePasseChiffre& AGauche, const TypeMotDePasseChiffre& ADroite)
{
  return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AGauche.FModeComparaison + ADroite.FModeComparaison);
}

int Comparer(const TypeLoginChiffre& AGauche, const TypeMotDePasseChiffre& ADroite)
{
  return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AGauche.FModeComparaison + ADroite.FModeComparaison);
}

int ComparerLoginsTableUtilisateurs(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite)
{
  // Accents are ignored here but not by TypeLoginChiffre::Comparer under the default login
  // options, so two logins can be equal as table keys and still differ under MemeValeurQue.
  return TypeLoginChiffre::ComparerPourIndex(AGauche, ADroite, TCompareOptions{coIgnoreCase, coIgnoreNonSpace});
}
