// The user's spelling word lists, one a language: <configuration>/Kovalin/Spelling/<tag>/
// default.dic, one word a line (CR LF), an optional first line holding "#LID" kept apart.
// Listing them (ICU's display names in French), the preferred language's one, creating a
// language's folder and file. A file is rewritten at once (atomically) in the encoding its
// byte-order mark names; one without a mark is read as UTF-8 (Windows-1252 when it is not
// valid UTF-8) and written as UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVSpellCheckingUtils_RS_DefaultDetected, "(par défaut)")

// How a word file is stored; a file is written back as it was read, except that a file
// without byte-order mark is read as UTF-8 (Windows-1252 when it is not valid UTF-8) and
// always written as UTF-8: no letter is lost to a code page.
enum TEncodageDic : std::uint8_t { edSansMarque, edUtf8, edUtf16LE, edUtf16BE };

class TFileDicObj
{
public:
  TFileDicObj() = default;
  TFileDicObj(const TFileDicObj&) = delete;
  TFileDicObj& operator=(const TFileDicObj&) = delete;

  const std::string& DicFileHeaderLangID() const { return FEntete; }
  void SetDicFileHeaderLangID(std::string AEntete) { FEntete = std::move(AEntete); }
  const std::string& DictLangName() const { return FLangue; }
  void SetDictLangName(std::string ATag) { FLangue = std::move(ATag); }
  const std::string& UIName() const { return FNom; }
  void SetUIName(std::string ANom) { FNom = std::move(ANom); }
  const std::string& FilePath() const { return FChemin; }
  void SetFilePath(std::string AChemin) { FChemin = std::move(AChemin); }
  bool Modified() const { return FModifie; }
  void SetModified(bool AValeur) { FModifie = AValeur; }
  bool Default() const { return FParDefaut; }
  void SetDefault(bool AValeur) { FParDefaut = AValeur; }
  TEncodageDic Encodage() const { return FEncodage; }

  // The words, in file order.
  const std::vector<std::string>& FileLines() const { return FLignes; }
  void SetFileLines(std::vector<std::string> ALignes) { FLignes = std::move(ALignes); }
  // The index of the word equal to AMot ignoring case; -1 when none.
  std::int32_t IndexOf(const std::string& AMot) const;

  // Writes the words to FilePath at once (a failure leaves the old file); false when it
  // could not be written.
  bool SaveDic() const;
  // Reads FilePath into the words when the file exists; nothing otherwise.
  void ReloadDic();

private:
  std::string FEntete, FLangue, FNom, FChemin;
  std::vector<std::string> FLignes;
  TEncodageDic FEncodage = edSansMarque;
  bool FModifie = false;
  bool FParDefaut = false;
};

using TListeDictionnaires = std::vector<std::unique_ptr<TFileDicObj>>;

// <configuration folder>/Kovalin/Spelling/ (with its trailing slash).
std::string GetUserDictionariesFolder();
// The first of the thread's preferred interface languages ("fr-FR"); empty when none.
std::string GetPreferredLanguage();
// The language's name in the interface language ("Français (France)"); empty when the
// tag names no language known to the system.
std::string GetLanguageDisplayName(const std::string& ATag);
// Creates the language's folder (and the dictionaries folder) and an empty default.dic
// when missing; APath the file's path. False when the file does not exist afterwards.
bool PrepareDictionaryFile(const std::string& ATag, std::string& APath);

inline constexpr std::uint32_t LDL_DEFAUT_EN_TETE = 1;  // the default dictionary first
inline constexpr std::uint32_t LDL_LIRE_MOTS = 2;       // the word files read
// The language folders of the dictionaries folder (empty when it does not exist); equal
// display names followed by their tags in parentheses.
TListeDictionnaires LoadDictionaryList(std::uint32_t AFlags);
