// The spelling checker of one language and the factory the edits make them with: hunspell
// with the system's UTF-8 dictionaries (/usr/share/hunspell: tag "fr-FR" is the pair
// fr_FR.aff/.dic, else fr.aff/.dic; a language is supported when its pair exists), words
// split with ICU's word breaks. A misspelt word
// has action 1, a word repeating the one before it (blanks only between, case ignored)
// action 3. The user's word list of the language is added to each new checker; added and
// ignored words last as long as it. When the build's probe finds no dictionary at all, no
// edit checks anything.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class Hunspell;
class TVerificateurOrthographe;

// One error of a check pass; positions in UTF-16 units of the checked text.
struct TSpellingErrorRec
{
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
  // 0 none, 1 suggestions (misspelt), 2 replace (never given here), 3 delete (repeated word).
  std::uint8_t CorrectiveAction = 0;
  std::string Word;  // lower-cased
};

// The folder holding the <name>.aff / <name>.dic pairs; tests point it elsewhere.
const std::string& DossierDictionnairesOrthographe();
void DefinirDossierDictionnairesOrthographe(const std::string& ADossier);
// The dictionary's path without extension for a tag: "fr-FR" is "fr_FR", else "fr";
// empty when neither pair exists.
std::string FichierDictionnaireOrthographe(const std::string& ATag);
inline bool LangueOrthographeSupportee(const std::string& ATag) { return !FichierDictionnaireOrthographe(ATag).empty(); }
// The start-up probe: sets SpellCheckerFactoryNonRecense when the factory finds no
// dictionary at all.
void ProbeSpellCheckerFactory();

// Whether a language (a tag such as "fr-FR") can be checked, and a checker of it.
class ISpellCheckerFactory : public virtual IInterface
{
public:
  KV_INTERFACE("{4A1879AC-D497-4A7A-A404-D4CC9DB0D0CC}")
  virtual bool IsSupported(const std::string& ATag) = 0;
  // nullptr when the language has no dictionary or hunspell cannot load it.
  virtual std::unique_ptr<TVerificateurOrthographe> CreateSpellChecker(const std::string& ATag) = 0;
};
// Ours, on the dictionaries of DossierDictionnairesOrthographe.
TRef<ISpellCheckerFactory> CreerSpellCheckerFactory();

// Made by the factory.
class TVerificateurOrthographe
{
public:
  ~TVerificateurOrthographe();

  const std::string& Langue() const { return FLangue; }
  std::vector<TSpellingErrorRec> Verifier(const QString& ATexte) const;
  std::vector<std::string> Suggerer(const std::string& AMot) const;
  void Ajouter(const std::string& AMot);
  void Ignorer(const std::string& AMot);

private:
  friend class TSpellCheckerFactoryHunspell;
  TVerificateurOrthographe(std::string ALangue, std::unique_ptr<Hunspell> AHunspell);
  std::string FLangue;
  std::unique_ptr<Hunspell> FHunspell;
};
