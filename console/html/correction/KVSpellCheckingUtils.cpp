/*
 * Finds the user's word lists on disk, decodes them into UTF-8 lines and encodes them again on
 * saving. ReloadDic sets both the lines and the remembered encoding, and SaveDic picks its mark
 * and byte order from the latter, so a list has to be loaded before it is saved if its mark is to
 * survive. LoadDictionaryList walks the folder, passes over names that ICU cannot turn into a
 * language name, and fills one object for each remaining folder. Text is kept as UTF-8 and goes
 * through ICU strings where case or names matter.
 */
#include "console/html/correction/KVSpellCheckingUtils.h"

#include <unicode/locid.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/core/CodeLangueCourante.h"
#include "framework/core/Path.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

namespace
{
const char* const FICHIER_MOTS = "default.dic";

icu::UnicodeString EnUnicode(const std::string& ATexte) { return icu::UnicodeString::fromUTF8(ATexte); }

std::string EnUtf8(const icu::UnicodeString& ATexte)
{
  std::string r;
  ATexte.toUTF8String(r);
  return r;
}

// Casing depends on the locale (a Turkish "i" becomes a dotted capital), so both sides of a
// comparison must come through here, as the preferred tag and the folder names do.
std::string Majuscules(const std::string& ATexte)
{
  return EnUtf8(EnUnicode(ATexte).toUpper(icu::Locale(LoadResString(CodeLangueCourante_RS_SP_CodeLangueIso639_1).c_str())));
}

// U8_NEXT advances i by itself and makes c negative on an ill-formed sequence, which ends the
// scan. An empty text is valid.
bool Utf8Valide(std::string_view AOctets)
{
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(AOctets.size());
  while (i < n)
  {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(AOctets.data()), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// UTF-16 bytes (after the mark) to UTF-8.
std::string DepuisUtf16(std::string_view AOctets, bool AGrandBoutien)
{
  icu::UnicodeString u;
  // The bound drops an odd last byte: 5 bytes give two units.
  for (std::size_t i = 0; i + 1 < AOctets.size(); i += 2)
  {
    // The bytes are made unsigned first: where char is signed, 0xE9 would otherwise spread its
    // sign over the high byte when combined.
    const auto a = static_cast<std::uint8_t>(AOctets[i]), b = static_cast<std::uint8_t>(AOctets[i + 1]);
    u.append(static_cast<char16_t>(AGrandBoutien ? (a << 8 | b) : (b << 8 | a)));
  }
  return EnUtf8(u);
}

std::string DepuisWindows1252(std::string_view AOctets)
{
  return EnUtf8(icu::UnicodeString(AOctets.data(), static_cast<std::int32_t>(AOctets.size()), "windows-1252"));
}

// Writes two bytes for each UTF-16 unit and no mark; SaveDic puts the mark in front. U+00E9 gives
// 00 E9 in big-endian order and E9 00 in the other.
std::string VersUtf16(const std::string& ATexte, bool AGrandBoutien)
{
  const icu::UnicodeString u = EnUnicode(ATexte);
  std::string r;
  r.reserve(static_cast<std::size_t>(u.length()) * 2);
  for (std::int32_t i = 0; i < u.length(); ++i)
  {
    const char16_t c = u.charAt(i);
    const char haut = static_cast<char>(c >> 8), bas = static_cast<char>(c & 0xFF);
    r.push_back(AGrandBoutien ? haut : bas);
    r.push_back(AGrandBoutien ? bas : haut);
  }
  return r;
}

// Cuts at LF and removes one CR before it, so both line endings are read. A final line ending adds
// no empty line: "a\r\nb\r\n" gives "a" and "b", while an empty line in the middle is kept.
std::vector<std::string> Lignes(const std::string& ATexte)
{
  std::vector<std::string> r;
  std::size_t debut = 0;
  while (debut < ATexte.size())
  {
    std::size_t fin = ATexte.find('\n', debut);
    if (fin == std::string::npos) fin = ATexte.size();
    std::string ligne = ATexte.substr(debut, fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    r.push_back(std::move(ligne));
    debut = fin + 1;
  }
  return r;
}
}  // namespace

// Compares by case folding, which needs no locale, and returns the first match when a word occurs
// twice. Each call converts the lines again until it finds one, so its cost grows with the list.
std::int32_t TFileDicObj::IndexOf(const std::string& AMot) const
{
  const icu::UnicodeString mot = EnUnicode(AMot);
  for (std::size_t i = 0; i < FLignes.size(); ++i)
    if (EnUnicode(FLignes[i]).caseCompare(mot, U_FOLD_CASE_DEFAULT) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

bool TFileDicObj::SaveDic() const
{
  std::string texte;
  for (const std::string& ligne : FLignes) texte += ligne + "\r\n";
  std::string octets;
  switch (FEncodage)
  {
    case edUtf8: octets = "\xEF\xBB\xBF" + texte; break;
    case edUtf16LE: octets = "\xFF\xFE" + VersUtf16(texte, false); break;
    case edUtf16BE: octets = "\xFE\xFF" + VersUtf16(texte, true); break;
    case edSansMarque: octets = texte; break;
  }
  return Fichiers::EcrireAtomique(FChemin, octets);
}

void TFileDicObj::ReloadDic()
{
  // Binary mode keeps the mark and the CR LF pairs as stored. When the file cannot be opened, the
  // lines and the encoding stay as they were.
  std::ifstream f(FChemin, std::ios::binary);
  if (!f) return;
  const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string texte;
  // rfind with position 0 tests the start of the file only.
  if (octets.rfind("\xEF\xBB\xBF", 0) == 0)
  {
    FEncodage = edUtf8;
    texte = octets.substr(3);
  }
  else if (octets.rfind("\xFF\xFE", 0) == 0)
  {
    FEncodage = edUtf16LE;
    texte = DepuisUtf16(std::string_view(octets).substr(2), false);
  }
  else if (octets.rfind("\xFE\xFF", 0) == 0)
  {
    FEncodage = edUtf16BE;
    texte = DepuisUtf16(std::string_view(octets).substr(2), true);
  }
  else
  {
    FEncodage = edSansMarque;
    // UTF-8 is tried first because its rules reject most other text: a lone E9 byte followed by a
    // line end is ill-formed, so the file is read as Windows-1252, where it is "é". Pure ASCII is
    // the same in both.
    texte = Utf8Valide(octets) ? octets : DepuisWindows1252(octets);
  }
  FLignes = Lignes(texte);
}

std::string GetUserDictionariesFolder() { return DossiersXdg::DossierConfiguration() + "/Kovalin/Spelling/"; }

std::string GetPreferredLanguage()
{
  const std::vector<std::string> langues = GetLanguesPrefereesThread();
  return langues.empty() ? std::string() : langues.front();
}

std::string GetLanguageDisplayName(const std::string& ATag)
{
  // Folder names come here as they are, so hidden ones, starting with a dot, are turned away
  // before ICU sees them.
  if (ATag.empty() || ATag.front() == '.') return {};
  UErrorCode statut = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(ATag, statut);
  if (U_FAILURE(statut) || locale.isBogus()) return {};
  const std::string langue = locale.getLanguage();
  if (langue.empty()) return {};
  const icu::Locale interface(LoadResString(CodeLangueCourante_RS_SP_CodeLangueIso639_1).c_str());
  icu::UnicodeString nomLangue;
  locale.getDisplayLanguage(interface, nomLangue);
  // ICU answers the code itself for a language it does not know.
  if (nomLangue.isEmpty() || EnUtf8(nomLangue) == langue) return {};
  icu::UnicodeString nom;
  locale.getDisplayName(interface, nom);
  nom.trim();
  // French names are lower-case in running text; as a title the first letter is a capital.
  if (!nom.isEmpty()) nom.replace(0, 1, icu::UnicodeString(nom, 0, 1).toUpper(interface));
  return EnUtf8(nom);
}

// APath stays empty only when the folder could not be made; when just the file fails, it holds the
// path although the result is false.
bool PrepareDictionaryFile(const std::string& ATag, std::string& APath)
{
  APath.clear();
  const std::string dossier = GetUserDictionariesFolder() + ATag;
  if (!Fichiers::EstDossier(dossier) && !TDirectory::CreateDirectory(dossier)) return false;
  APath = dossier + "/" + FICHIER_MOTS;
  // Opening the stream truncates, so an existing file must be left alone or its words would be
  // lost.
  if (!Fichiers::Existe(APath)) std::ofstream(APath, std::ios::binary).close();
  return Fichiers::Existe(APath);
}

TListeDictionnaires LoadDictionaryList(std::uint32_t AFlags)
{
  TListeDictionnaires liste;
  const std::string racine = GetUserDictionariesFolder();
  if (!Fichiers::EstDossier(racine)) return liste;
  const std::string prefere = Majuscules(GetPreferredLanguage());
  std::unique_ptr<std::vector<std::string>> entrees = TDirectory::GetFiles(racine, "*", false);
  std::vector<std::string> noms = entrees ? *entrees : std::vector<std::string>();
  // Sorting makes the order independent of the one in which the directory is read.
  std::sort(noms.begin(), noms.end());
  for (const std::string& nom : noms)
  {
    const std::string dossier = racine + nom;
    if (!Fichiers::EstDossier(dossier)) continue;
    std::string affiche = GetLanguageDisplayName(nom);
    if (affiche.empty()) continue;
    auto dic = std::make_unique<TFileDicObj>();
    dic->SetFilePath(dossier + "/" + FICHIER_MOTS);
    if (AFlags & LDL_LIRE_MOTS) dic->ReloadDic();
    dic->SetDictLangName(nom);
    dic->SetUIName(std::move(affiche));
    // Works only when the words were read; without LDL_LIRE_MOTS the lines are empty and so is the
    // header.
    if (!dic->FileLines().empty() && dic->FileLines().front().find("#LID") != std::string::npos)
    {
      std::vector<std::string> mots = dic->FileLines();
      dic->SetDicFileHeaderLangID(mots.front());
      mots.erase(mots.begin());
      dic->SetFileLines(std::move(mots));
    }
    // Whole tags are compared: a folder "fr-fr" matches "fr-FR", a folder "fr" does not.
    dic->SetDefault(!prefere.empty() && Majuscules(nom) == prefere);
    if (dic->Default() && (AFlags & LDL_DEFAUT_EN_TETE))
      liste.insert(liste.begin(), std::move(dic));
    else
      liste.push_back(std::move(dic));
  }
  // Gives every holder of a shared name its tag in one pass, so later rounds find no clash among
  // them. Folders "FR" and "fr" both give "Français" and end as "Français (FR)" and "Français
  // (fr)".
  for (std::size_t i = 0; i < liste.size(); ++i)
  {
    const std::string nom = liste[i]->UIName();
    bool double_ = false;
    for (std::size_t j = 0; j < liste.size(); ++j)
      if (j != i && liste[j]->UIName() == nom)
      {
        liste[j]->SetUIName(nom + " (" + liste[j]->DictLangName() + ")");
        double_ = true;
      }
    if (double_) liste[i]->SetUIName(nom + " (" + liste[i]->DictLangName() + ")");
  }
  return liste;
}
