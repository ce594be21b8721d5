/*
 * Checks text for misspelt and repeated words, one checker per language. The factory turns a
 * language tag into a dictionary path, loads Hunspell from that pair and feeds it the user's words
 * before handing the checker over. ICU then cuts each text into words for Hunspell to test, and
 * positions stay in UTF-16 units so they apply directly to the QString. The dictionary folder is
 * one process-wide value, so a change affects later lookups but not checkers already made. A
 * start-up routine sets a global restriction when no dictionary pair is found.
 */
#include "console/html/correction/VerificateurOrthographe.h"

#include <hunspell.hxx>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include "console/html/correction/KVSpellCheckingUtils.h"
#include "framework/application/InitialisationPlateforme.h"
#include "framework/core/SystemeHote.h"
#include "framework/core/Path.h"
#include "platform/core/Fichiers.h"

namespace
{
std::string& Dossier()
{
  static std::string dossier = "/usr/share/hunspell";
  return dossier;
}

// Hunspell is given both files, so a lone .aff or .dic counts as no dictionary.
bool PaireExiste(const std::string& ABase)
{
  return Fichiers::Existe(ABase + ".aff") && Fichiers::Existe(ABase + ".dic");
}

std::string VersUtf8Icu(const icu::UnicodeString& ATexte)
{
  std::string r;
  ATexte.toUTF8String(r);
  return r;
}

// A tag ICU cannot parse gives the root locale, so word splitting and lower-casing still work with
// generic rules.
icu::Locale LocaleDe(const std::string& ATag)
{
  UErrorCode statut = U_ZERO_ERROR;
  icu::Locale l = icu::Locale::forLanguageTag(ATag, statut);
  return U_FAILURE(statut) ? icu::Locale::getRoot() : l;
}

// The probe runs while the application object builds, once.
[[maybe_unused]] const bool g_sondeCorrecteur = [] {
  AjouterRoutineInitialisation(&ProbeSpellCheckerFactory, false);
  return true;
}();

// The range is half-open, and an empty one counts as blank.
bool QueDesBlancs(const icu::UnicodeString& ATexte, std::int32_t ADebut, std::int32_t AFin)
{
  for (std::int32_t i = ADebut; i < AFin; ++i)
    if (!u_isUWhiteSpace(ATexte.charAt(i))) return false;
  return true;
}
}  // namespace

const std::string& DossierDictionnairesOrthographe() { return Dossier(); }
void DefinirDossierDictionnairesOrthographe(const std::string& ADossier) { Dossier() = ADossier; }

std::string FichierDictionnaireOrthographe(const std::string& ATag)
{
  std::string nom = ATag;
  for (char& c : nom)
    if (c == '-') c = '_';
  // Without this return an empty tag would go on to test for files named only by their extensions.
  if (nom.empty()) return {};
  const std::string complet = Dossier() + "/" + nom;
  if (PaireExiste(complet)) return complet;
  // "fr_CA" is cut at the underscore to "fr". A tag without a region has no underscore, so substr
  // keeps the whole name and the same pair is tested again.
  const std::string langue = Dossier() + "/" + nom.substr(0, nom.find('_'));
  return PaireExiste(langue) ? langue : std::string();
}

class TSpellCheckerFactoryHunspell : public TObjetInterfacable, public virtual ISpellCheckerFactory
{
  KV_CLASSE(TSpellCheckerFactoryHunspell, TObjetInterfacable)
  KV_INTERFACES(ISpellCheckerFactory)
  TSpellCheckerFactoryHunspell() : TObjetInterfacable(true) {}
  bool IsSupported(const std::string& ATag) override { return LangueOrthographeSupportee(ATag); }
  std::unique_ptr<TVerificateurOrthographe> CreateSpellChecker(const std::string& ATag) override
  {
    const std::string base = FichierDictionnaireOrthographe(ATag);
    if (base.empty()) return nullptr;
    auto hunspell = std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
    std::unique_ptr<TVerificateurOrthographe> v(new TVerificateurOrthographe(ATag, std::move(hunspell)));
    // The user's word list of that language.
    TFileDicObj mots;
    // The user's list is looked up under the tag as received, hyphen included, whichever
    // dictionary pair was chosen: "fr-CA" served by "fr" still reads the "fr-CA" folder.
    mots.SetFilePath(GetUserDictionariesFolder() + ATag + "/default.dic");
    mots.ReloadDic();
    for (const std::string& mot : mots.FileLines())
      if (!mot.empty() && mot.find("#LID") == std::string::npos) v->Ajouter(mot);
    return v;
  }
};

KV_CLASSE_IMPL(TSpellCheckerFactoryHunspell)

TRef<ISpellCheckerFactory> CreerSpellCheckerFactory() { return NouveauRef<TSpellCheckerFactoryHunspell>(); }

void ProbeSpellCheckerFactory()
{
  if (RestrictionsApiWindows.SpellCheckerFactoryNonRecense) return;
  const TRef<ISpellCheckerFactory> fabrique = CreerSpellCheckerFactory();
  bool trouve = false;
  for (const char* tag : {"fr-FR", "en-US"})
    trouve = trouve || fabrique->IsSupported(tag);
  if (!trouve)
  {
    // Any pair of the folder will do: the edits look for their own language later.
    std::unique_ptr<std::vector<std::string>> fichiers = TDirectory::GetFiles(Dossier(), "*.aff", true);
    if (fichiers)
      for (const std::string& f : *fichiers)
        trouve = trouve || PaireExiste(Dossier() + "/" + f.substr(0, f.size() - 4));
  }
  // No edit checks anything from then on; they work as plain edits.
  if (!trouve) RestrictionsApiWindows.SpellCheckerFactoryNonRecense = true;
}

TVerificateurOrthographe::TVerificateurOrthographe(std::string ALangue, std::unique_ptr<Hunspell> AHunspell)
  : FLangue(std::move(ALangue)), FHunspell(std::move(AHunspell))
{
}

// Defined here because the header only forward-declares Hunspell, and unique_ptr needs the
// complete type to delete it.
TVerificateurOrthographe::~TVerificateurOrthographe() = default;

std::vector<TSpellingErrorRec> TVerificateurOrthographe::Verifier(const QString& ATexte) const
{
  std::vector<TSpellingErrorRec> erreurs;
  const icu::UnicodeString texte(reinterpret_cast<const char16_t*>(ATexte.utf16()),
                                 static_cast<std::int32_t>(ATexte.size()));
  const icu::Locale locale = LocaleDe(FLangue);
  UErrorCode statut = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> mots(icu::BreakIterator::createWordInstance(locale, statut));
  if (U_FAILURE(statut) || !mots) return erreurs;
  mots->setText(texte);
  icu::UnicodeString precedent;
  std::int32_t finPrecedent = -1;
  for (std::int32_t debut = mots->first(), fin = mots->next(); fin != icu::BreakIterator::DONE;
       debut = fin, fin = mots->next())
  {
    const std::int32_t genre = mots->getRuleStatus();
    // The rule status tells what the segment before the boundary holds. Spaces, punctuation and
    // numbers fall below UBRK_WORD_LETTER and are skipped; letters, kana and ideographs are
    // checked.
    if (genre < UBRK_WORD_LETTER || genre >= UBRK_WORD_IDEO_LIMIT) continue;
    const icu::UnicodeString mot(texte, debut, fin - debut);
    std::uint8_t action = 0;
    // A word repeating the one before it, only blanks between them.
    if (finPrecedent >= 0 && QueDesBlancs(texte, finPrecedent, debut) &&
        mot.caseCompare(precedent, U_FOLD_CASE_DEFAULT) == 0)
      action = 3;
    else if (!FHunspell->spell(VersUtf8Icu(mot)))
      action = 1;
    // Kept for correct words too. Skipped segments leave both values alone, so in "le 2 le" the
    // gap holds a digit and no repetition is found.
    precedent = mot;
    finPrecedent = fin;
    if (action == 0) continue;
    TSpellingErrorRec e;
    e.Start = static_cast<std::uint32_t>(debut);
    e.Length = static_cast<std::uint32_t>(fin - debut);
    e.CorrectiveAction = action;
    e.Word = VersUtf8Icu(icu::UnicodeString(mot).toLower(locale));
    erreurs.push_back(std::move(e));
  }
  return erreurs;
}

std::vector<std::string> TVerificateurOrthographe::Suggerer(const std::string& AMot) const
{
  return FHunspell->suggest(AMot);
}

void TVerificateurOrthographe::Ajouter(const std::string& AMot) { FHunspell->add(AMot); }

void TVerificateurOrthographe::Ignorer(const std::string& AMot) { FHunspell->add(AMot); }
