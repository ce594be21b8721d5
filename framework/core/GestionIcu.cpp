/*
 * Compares texts by locale, with ICU collators when they can be had and with a built-in three-pass
 * comparison otherwise. CompareChaineLocale turns its UTF-8 arguments into UTF-16 and asks the
 * interceptor in GIntercepteur, or CompareStringSysteme when none is set; both answer 1, 2 or 3,
 * and it subtracts 2. A TGestionIcu opens the two ICU libraries, resolves their functions into
 * FPoints, then builds and installs an interceptor whose collators call back into the manager.
 * Teardown runs the other way: remove the interceptor, release its collators, and only then close
 * the libraries that hold their code.
 */
#include "framework/core/GestionIcu.h"

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Unicode.h"

#include <dlfcn.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "framework/core/Exceptions.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TGestionIcu)

namespace
{
// Not owned: the manager's FIntercepteur reference keeps the object alive. The atomic covers the
// pointer alone, not the lifetime of what it points to.
std::atomic<IIntercepteurCompareString*> GIntercepteur{nullptr};

// The system's comparison

std::u16string MajusculesRacine(std::u16string_view s)
{
  // Upper case can be longer than the source ("ß" becomes "SS"), hence the 8 spare units. Nine "ß"
  // need 18 units against 17 here, so the first call overflows and the second runs with the exact
  // size.
  std::u16string r(s.size() + 8, u'\0');
  UErrorCode st = U_ZERO_ERROR;
  int32_t n = u_strToUpper(reinterpret_cast<UChar*>(r.data()), static_cast<int32_t>(r.size()),
                           reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &st);
  if (st == U_BUFFER_OVERFLOW_ERROR)
  {
    // The overflowing call still returned the full length needed. The status must be reset, since
    // ICU functions do nothing when entered with an error.
    r.assign(static_cast<std::size_t>(n), u'\0');
    st = U_ZERO_ERROR;
    n = u_strToUpper(reinterpret_cast<UChar*>(r.data()), n, reinterpret_cast<const UChar*>(s.data()),
                     static_cast<int32_t>(s.size()), "", &st);
  }
  if (U_FAILURE(st)) return std::u16string(s);
  r.resize(static_cast<std::size_t>(n));
  return r;
}

// Canonical decomposition without the combining marks: the base letters.
std::u16string SansAccents(std::u16string_view s)
{
  UErrorCode st = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&st);
  if (U_FAILURE(st)) return std::u16string(s);
  std::u16string d(s.size() * 3 + 8, u'\0');
  int32_t n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                               reinterpret_cast<UChar*>(d.data()), static_cast<int32_t>(d.size()), &st);
  if (U_FAILURE(st)) return std::u16string(s);
  std::u16string r;
  r.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n;)
  {
    UChar32 c;
    U16_NEXT(d.data(), i, n, c);
    // "É" decomposes into U+0045 (class 0, kept) and U+0301 (class 230, dropped), leaving "E". A
    // letter with no canonical decomposition, such as "Ø", stays whole.
    if (u_getCombiningClass(c) == 0)
    {
      if (c > 0xFFFF)
      {
        r.push_back(U16_LEAD(c));
        r.push_back(U16_TRAIL(c));
      }
      else
        r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

int SigneIcu(int v) { return (v > 0) - (v < 0); }

int ComparerUnites(std::u16string_view a, std::u16string_view b) { return SigneIcu(a.compare(b)); }

// Same letters but different case: lowercase first, as linguistic orders do.
int ComparerCasse(std::u16string_view a, std::u16string_view b)
{
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
  {
    if (a[i] == b[i]) continue;
    bool ma = u_isupper(a[i]), mb = u_isupper(b[i]);
    // Plain unit order would put "A" (0x41) before "a" (0x61); this test reverses it, so "Ab"
    // against "ab" gives 1. Differences other than case fall to unit order: "straße" against
    // "strasse" compares 0xDF with 0x73 and gives 1.
    if (ma != mb && u_tolower(a[i]) == u_tolower(b[i])) return ma ? 1 : -1;
    return a[i] < b[i] ? -1 : 1;
  }
  return SigneIcu(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

// Each pass decides only when the one before found no difference: base letters, then accents, then
// case. "côte" comes before "coter" because "COTE" is a prefix of "COTER", whatever the accent;
// "cote" comes before "côte" in the second pass, O (0x4F) against Ô (0xD4).
int ComparerNatif(std::uint32_t AOptions, std::u16string_view a, std::u16string_view b)
{
  std::u16string ma = MajusculesRacine(a), mb = MajusculesRacine(b);
  if (int r = ComparerUnites(SansAccents(ma), SansAccents(mb))) return r;
  // The texts are already in upper case, so stopping here ignores case too, whether or not
  // NORM_IGNORECASE is set.
  if (AOptions & NORM_IGNORENONSPACE) return 0;
  if (int r = ComparerUnites(ma, mb)) return r;
  if (AOptions & NORM_IGNORECASE) return 0;
  return ComparerCasse(a, b);
}

// A length of zero or more is returned as given, without reading the text; a negative one counts
// units up to the terminating zero, and gives 0 for a null pointer.
std::int32_t Longueur(const char16_t* t, std::int32_t n)
{
  if (n >= 0 || !t) return n < 0 ? 0 : n;
  std::int32_t l = 0;
  while (t[l]) ++l;
  return l;
}

// The user's collation locale, from the environment ("fr_FR.UTF-8" gives "fr_FR").
std::string LocaleUtilisateur()
{
  // The POSIX order of precedence. The first variable that is set and not empty ends the search,
  // even when it says "C": with LC_ALL=C and LANG=fr_FR.UTF-8 the result is empty, not "fr_FR".
  for (const char* v : {"LC_ALL", "LC_COLLATE", "LANG"})
  {
    const char* s = std::getenv(v);
    if (s && *s)
    {
      std::string l(s);
      l = l.substr(0, l.find_first_of(".@"));
      return l == "C" || l == "POSIX" ? std::string() : l;
    }
  }
  return {};
}

struct TLcid
{
  std::uint32_t Id;
  const char* Nom;
};
constexpr TLcid kLcids[] = {
    {0x007F, ""},      {0x040C, "fr-FR"}, {0x080C, "fr-BE"}, {0x0C0C, "fr-CA"}, {0x100C, "fr-CH"},
    {0x140C, "fr-LU"}, {0x0409, "en-US"}, {0x0809, "en-GB"}, {0x0407, "de-DE"}, {0x0410, "it-IT"},
    {0x0C0A, "es-ES"}, {0x0413, "nl-NL"}, {0x0816, "pt-PT"}, {0x0416, "pt-BR"},
};

// Names match exactly after "_" becomes "-": "fr_FR" gives "fr-FR", hence 0x040C, while a bare
// "fr" matches no row and gives 0x0400.
std::uint32_t NomLocaleEnLcid(std::string l)
{
  for (char& c : l)
    if (c == '_') c = '-';
  for (const TLcid& e : kLcids)
    if (l == e.Nom) return e.Id;
  return 0x0400;  // the user's default
}

[[noreturn]] void LeverErreurIcu(std::int32_t AStatut, const char* AFonction)
{
  throw Exception(GestionIcu_RS_ExceptionIcu_DS, {AStatut, AFonction});
}

std::string DossierProgramme()
{
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.parent_path().string();
}
}  // namespace

// Entry points

void DefinirIntercepteurCompareString(IIntercepteurCompareString* AIntercepteur) { GIntercepteur = AIntercepteur; }

// The locale has no parameter name because it plays no part: the order is the same for every
// locale. ComparerNatif returns -1, 0 or 1, so the answer is 1, 2 or 3.
std::int32_t CompareStringSysteme(std::string_view, std::uint32_t AOptions, const char16_t* ATexte1,
                                  std::int32_t ALongueur1, const char16_t* ATexte2, std::int32_t ALongueur2)
{
  ALongueur1 = Longueur(ATexte1, ALongueur1);
  ALongueur2 = Longueur(ATexte2, ALongueur2);
  return 2 + ComparerNatif(AOptions, {ATexte1, static_cast<std::size_t>(ALongueur1)},
                           {ATexte2, static_cast<std::size_t>(ALongueur2)});
}

std::int32_t CompareChaineLocale(std::string_view ALocale, std::uint32_t AOptions, std::string_view A,
                                 std::string_view B)
{
  std::u16string a = Utf8VersUtf16(A), b = Utf8VersUtf16(B);
  auto la = static_cast<std::int32_t>(a.size()), lb = static_cast<std::int32_t>(b.size());
  IIntercepteurCompareString* i = GIntercepteur.load();
  std::int32_t r = i ? i->CompareStringNom(ALocale, AOptions, a.data(), la, b.data(), lb)
                     : CompareStringSysteme(ALocale, AOptions, a.data(), la, b.data(), lb);
  return r - 2;
}

// 0x040C gives "fr-FR". An unknown identifier, 0x0400 among them, raises with system error 87,
// shown as 0x00000057 in the message.
std::string LcidEnNomLocale(std::uint32_t ALcid)
{
  for (const TLcid& e : kLcids)
    if (e.Id == ALcid) return e.Nom;
  throw EOSError(Format("Erreur interne (%2:s, 0x%0:.8x) : %1:s", {87u, "Paramètre incorrect.", "LCIDToLocaleName"}),
                 87);
}

// ICU's entry points, resolved at run time.
struct TGestionIcu::TPointsEntree
{
  void (*u_init)(UErrorCode*);
  void (*u_cleanup)();
  void (*u_setMemoryFunctions)(const void*, void*, void*, void*, UErrorCode*);
  void* (*ucol_open)(const char*, UErrorCode*);
  void (*ucol_close)(void*);
  int32_t (*ucol_strcoll)(const void*, const UChar*, int32_t, const UChar*, int32_t);
  void (*ucol_setAttribute)(void*, int32_t, int32_t, UErrorCode*);
};

namespace
{
// The comparers

class TComparateurChainesNatif : public TInterfacedObject, public virtual IComparateurChaines
{
  // Turns a strength into comparison flags once, at construction: primary ignores accents and
  // case, secondary ignores case, and anything else leaves all three passes of ComparerNatif
  // active.
  KV_CLASSE(TComparateurChainesNatif, TInterfacedObject)
  KV_INTERFACES(IComparateurChaines)
  TComparateurChainesNatif(std::int32_t AForce, std::string_view ALocale)
      : FLocale(ALocale),
        FOptions(AForce == FORCE_PRIMAIRE     ? NORM_IGNORECASE | NORM_IGNORENONSPACE
                 : AForce == FORCE_SECONDAIRE ? NORM_IGNORECASE
                                              : 0)
  {
  }
  std::int32_t Compare(std::string_view A, std::string_view B) override
  {
    std::u16string a = Utf8VersUtf16(A), b = Utf8VersUtf16(B);
    return ComparerTampons(a.data(), static_cast<std::int32_t>(a.size()), b.data(), static_cast<std::int32_t>(b.size()));
  }
  std::int32_t ComparerTampons(const char16_t* A, std::int32_t LA, const char16_t* B, std::int32_t LB) override
  {
    return CompareStringSysteme(FLocale, FOptions, A, LA, B, LB) - 2;
  }

private:
  std::string FLocale;
  std::uint32_t FOptions;
};

class TComparateurChainesIcu : public TInterfacedObject, public virtual IComparateurChaines
{
  KV_CLASSE(TComparateurChainesIcu, TInterfacedObject)
  KV_INTERFACES(IComparateurChaines)
  TComparateurChainesIcu(TGestionIcu& AGestionIcu, std::int32_t AForce, std::string_view ALocale)
      : FGestionIcu(AGestionIcu), FCollationneur(AGestionIcu.CreerCollationneur(AForce, ALocale))
  {
    if (AForce != FORCE_IDENTIQUE) FComparateurNatif = NouveauRef<TComparateurChainesNatif>(AForce, ALocale);
  }
  ~TComparateurChainesIcu() override { FGestionIcu.LibererCollationneur(FCollationneur); }

  std::int32_t Compare(std::string_view A, std::string_view B) override
  {
    std::u16string a = Utf8VersUtf16(A), b = Utf8VersUtf16(B);
    return ComparerTampons(a.data(), static_cast<std::int32_t>(a.size()), b.data(), static_cast<std::int32_t>(b.size()));
  }
  std::int32_t ComparerTampons(const char16_t* A, std::int32_t LA, const char16_t* B, std::int32_t LB) override
  {
    // An empty text sorts first, without calling ICU: an empty text against "abc" gives the sign
    // of -3, so -1. Two views of the same buffer differ by length alone.
    if (LA == 0 || LB == 0 || A == B) return SigneIcu(LA - LB);
    if (std::int32_t r = FGestionIcu.Collationner(FCollationneur, A, LA, B, LB)) return r;
    // ICU skips characters it holds ignorable. "co-op" written with a soft hyphen (5 units) ties
    // with "coop" (4), then the built-in comparer finds 0xAD against "O" (0x4F) and gives 1.
    if (LA != LB && FComparateurNatif) return FComparateurNatif->ComparerTampons(A, LA, B, LB);
    return 0;
  }

private:
  TGestionIcu& FGestionIcu;  // not counted: the manager outlives its comparers
  void* FCollationneur;
  TRef<IComparateurChaines> FComparateurNatif;
};

class TJeuComparateursChaines
{
public:
  TJeuComparateursChaines(TGestionIcu& AGestion, std::string_view ALocale)
      : FComparateurPrimaire(NouveauRef<TComparateurChainesIcu>(AGestion, FORCE_PRIMAIRE, ALocale)),
        FComparateurSecondaire(NouveauRef<TComparateurChainesIcu>(AGestion, FORCE_SECONDAIRE, ALocale)),
        FComparateurIdentique(NouveauRef<TComparateurChainesIcu>(AGestion, FORCE_IDENTIQUE, ALocale))
  {
  }
  IComparateurChaines* GetComparateur(std::uint32_t AOptions) const
  {
    // Tested first because it prevails: with this flag alone or with both, the primary comparer
    // answers and case is ignored, as in ComparerNatif.
    if (AOptions & NORM_IGNORENONSPACE) return FComparateurPrimaire.get();
    if (AOptions & NORM_IGNORECASE) return FComparateurSecondaire.get();
    return FComparateurIdentique.get();
  }

private:
  TRef<IComparateurChaines> FComparateurPrimaire, FComparateurSecondaire, FComparateurIdentique;
};

class TIntercepteurCompareStringIcu : public TInterfacedObject, public virtual IIntercepteurCompareString
{
  KV_CLASSE(TIntercepteurCompareStringIcu, TInterfacedObject)
  KV_INTERFACES(IIntercepteurCompareString)
  explicit TIntercepteurCompareStringIcu(TGestionIcu& AGestion)
      : FLocaleUtilisateur(LocaleUtilisateur()),
        FIdLocaleUtilisateur(NomLocaleEnLcid(FLocaleUtilisateur)),
        FJeuComparateursUtilisateur(AGestion, FLocaleUtilisateur),
        FJeuComparateursInvariant(AGestion, "")
  {
  }
  // The identifier serves only to tell the invariant locale from the rest: 0x040C for a user whose
  // environment says de_DE still gets the German collators.
  std::int32_t CompareStringLCID(std::uint32_t ALcid, std::uint32_t AOptions, const char16_t* T1, std::int32_t L1,
                                 const char16_t* T2, std::int32_t L2) override
  {
    return Comparer(ALcid == LOCALE_INVARIANT, AOptions, T1, L1, T2, L2);
  }
  std::int32_t CompareStringNom(std::string_view ALocale, std::uint32_t AOptions, const char16_t* T1,
                                std::int32_t L1, const char16_t* T2, std::int32_t L2) override
  {
    return Comparer(ALocale.empty(), AOptions, T1, L1, T2, L2);
  }

private:
  std::int32_t Comparer(bool AInvariant, std::uint32_t AOptions, const char16_t* T1, std::int32_t L1,
                        const char16_t* T2, std::int32_t L2)
  {
    L1 = Longueur(T1, L1);
    L2 = Longueur(T2, L2);
    if (L1 == 0 || L2 == 0 || T1 == T2) return 2 + SigneIcu(L1 - L2);
    // Any locale other than the invariant one is answered with the user's.
    const TJeuComparateursChaines& jeu = AInvariant ? FJeuComparateursInvariant : FJeuComparateursUtilisateur;
    return 2 + SigneIcu(jeu.GetComparateur(AOptions)->ComparerTampons(T1, L1, T2, L2));
  }

  // Members are initialised in declaration order, and the next two are computed from this one, so
  // it must stay first.
  std::string FLocaleUtilisateur;
  std::uint32_t FIdLocaleUtilisateur;
  TJeuComparateursChaines FJeuComparateursUtilisateur;
  TJeuComparateursChaines FJeuComparateursInvariant;
};
}  // namespace

KV_CLASSE_IMPL(TComparateurChainesNatif)
KV_CLASSE_IMPL(TComparateurChainesIcu)
KV_CLASSE_IMPL(TIntercepteurCompareStringIcu)

// TGestionIcu

std::vector<TEmplacementIcu> TGestionIcu::EmplacementsParDefaut()
{
  // The major version of the ICU headers used to build, since ICU puts it in file names and
  // function names: 72 gives "libicuuc.so.72" and "u_init_72".
  const std::string v = std::to_string(U_ICU_VERSION_MAJOR_NUM);
  return {
      {"", "libicuuc.so." + v, "libicui18n.so." + v, "_" + v},
      {DossierProgramme() + "/icu", "libicuuc.so", "libicui18n.so", "_" + v},
  };
}

TGestionIcu::TGestionIcu(bool AComparaisonsParIcu) : TGestionIcu(AComparaisonsParIcu, EmplacementsParDefaut()) {}

TGestionIcu::TGestionIcu(bool AComparaisonsParIcu, const std::vector<TEmplacementIcu>& AEmplacements)
    : TObjetInterfacable(true)
{
  if (!AComparaisonsParIcu) return;
  for (const TEmplacementIcu& e : AEmplacements)
    if (Charger(e)) break;
  if (!EstChargee()) return;
  try
  {
    // ICU already runs on the process allocator (the common library is shared with
    // the case mappings), so its memory functions are left as they are.
    UErrorCode st = U_ZERO_ERROR;
    FPoints->u_init(&st);
    if (st > U_ZERO_ERROR) LeverErreurIcu(st, "u_init");
    // Building the interceptor opens six collators through FPoints, so it must follow Charger and
    // u_init; it is installed only once complete.
    FIntercepteur = NouveauRef<TIntercepteurCompareStringIcu>(*this);
    DefinirIntercepteurCompareString(FIntercepteur.get());
  }
  catch (...)
  {
    // The destructor does not run for an object whose constructor threw, so the libraries are
    // closed here.
    Decharger();
    throw;
  }
}

TGestionIcu::~TGestionIcu()
{
  if (EstChargee())
  {
    if (GIntercepteur.load() == FIntercepteur.get()) DefinirIntercepteurCompareString(nullptr);
    // Dropping the last reference closes the collators through FPoints, so it must come before
    // Decharger.
    FIntercepteur = nullptr;
    Decharger();
  }
}

namespace
{
void* Resoudre(void* ABib, const std::string& ANom, const std::string& ASuffixe)
{
  if (void* p = dlsym(ABib, (ANom + ASuffixe).c_str())) return p;
  return dlsym(ABib, ANom.c_str());
}
}  // namespace

bool TGestionIcu::Charger(const TEmplacementIcu& E)
{
  std::string commune = E.BibliothequeCommune, inter = E.BibliothequeInternationale;
  if (!E.Dossier.empty())
  {
    commune = E.Dossier + "/" + commune;
    inter = E.Dossier + "/" + inter;
    // Both files must exist before either is opened. Without a folder the bare names go to the
    // loader, which searches its own path.
    if (access(commune.c_str(), F_OK) != 0 || access(inter.c_str(), F_OK) != 0) return false;
  }
  auto points = std::make_unique<TPointsEntree>();
  // RTLD_NOW makes an unresolved symbol fail here rather than at the first call; RTLD_LOCAL keeps
  // the library's symbols out of the lookups of others loaded later.
  void* bc = dlopen(commune.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!bc) return false;
  auto resoudre = [&](void* bib, auto& p, const char* nom) {
    p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(Resoudre(bib, nom, E.Suffixe));
    return p != nullptr;
  };
  bool ok = resoudre(bc, points->u_init, "u_init") && resoudre(bc, points->u_cleanup, "u_cleanup") &&
            resoudre(bc, points->u_setMemoryFunctions, "u_setMemoryFunctions");
  void* bi = ok ? dlopen(inter.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  ok = bi && resoudre(bi, points->ucol_open, "ucol_open") && resoudre(bi, points->ucol_close, "ucol_close") &&
       resoudre(bi, points->ucol_strcoll, "ucol_strcoll") &&
       resoudre(bi, points->ucol_setAttribute, "ucol_setAttribute");
  if (!ok)
  {
    if (bi) dlclose(bi);
    dlclose(bc);
    return false;
  }
  // Members change only after every function resolved, so a refused location leaves the manager as
  // it was and the next can be tried.
  FBibCommune = bc;
  FBibInternationale = bi;
  FPoints = points.release();
  FDossierCharge = E.Dossier;
  FSuffixe = E.Suffixe;
  return true;
}

std::string TGestionIcu::NomNatifLocale(std::string_view ALocale, bool AAvecPays)
{
  using TFonction = int32_t (*)(const char*, const char*, UChar*, int32_t, UErrorCode*);
  auto echec = [] { return CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, 87, "GetLocaleInfo"); };
  if (!FBibCommune) throw echec();
  auto f = reinterpret_cast<TFonction>(Resoudre(FBibCommune, AAvecPays ? "uloc_getDisplayName" : "uloc_getDisplayLanguage", FSuffixe));
  if (!f) throw echec();
  const std::string locale(ALocale);
  UChar tampon[256];
  UErrorCode st = U_ZERO_ERROR;
  const int32_t n = f(locale.c_str(), locale.c_str(), tampon, 256, &st);
  // U_USING_DEFAULT_WARNING is negative, so it needs its own test: it means ICU fell back on
  // default data rather than the locale's own.
  if (st > U_ZERO_ERROR || st == U_USING_DEFAULT_WARNING || n <= 0) throw echec();
  std::u16string nom(reinterpret_cast<const char16_t*>(tampon), static_cast<std::size_t>(std::min<int32_t>(n, 256)));
  // The first character in upper case, as the languages are listed.
  if (auto g = reinterpret_cast<int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*)>(
          Resoudre(FBibCommune, "u_strToUpper", FSuffixe)))
  {
    UChar premier[4];
    UErrorCode s2 = U_ZERO_ERROR;
    const int32_t m = g(premier, 4, reinterpret_cast<const UChar*>(nom.data()), 1, locale.c_str(), &s2);
    // Taken only when one unit gives one unit, so the length holds: "français" becomes "Français",
    // while a first letter that expands to two is left alone.
    if (s2 <= U_ZERO_ERROR && m == 1) nom[0] = static_cast<char16_t>(premier[0]);
  }
  return Utf16VersUtf8(nom);
}

void TGestionIcu::Decharger()
{
  // u_cleanup is not called: the common library stays in use by the rest of the
  // process (case mappings), and cleaning it would pull data from under them.
  if (FBibInternationale) dlclose(FBibInternationale);
  if (FBibCommune) dlclose(FBibCommune);
  FBibInternationale = FBibCommune = nullptr;
  delete FPoints;
  FPoints = nullptr;
}

TRef<IComparateurChaines> TGestionIcu::CreerComparateur(std::int32_t AForce, std::uint32_t ALcid)
{
  return CreerComparateurLocale(AForce, LcidEnNomLocale(ALcid));
}

TRef<IComparateurChaines> TGestionIcu::CreerComparateurLocale(std::int32_t AForce, std::string_view ALocale)
{
  // The engine is chosen at creation and kept. An ICU comparer refers to this manager without
  // counting it, so it must be released first.
  if (EstChargee()) return NouveauRef<TComparateurChainesIcu>(*this, AForce, ALocale);
  return NouveauRef<TComparateurChainesNatif>(AForce, ALocale);
}

// The caller owns the returned collator and must hand it to LibererCollationneur while the
// libraries are still loaded.
void* TGestionIcu::CreerCollationneur(std::int32_t AForce, std::string_view ALocale)
{
  std::string nom(ALocale);  // zero-terminated; empty opens the root collation
  UErrorCode st = U_ZERO_ERROR;
  void* c = FPoints->ucol_open(nom.c_str(), &st);
  if (st > U_ZERO_ERROR) LeverErreurIcu(st, "ucol_open");
  constexpr std::int32_t kAttributForce = 5;
  FPoints->ucol_setAttribute(c, kAttributForce, AForce, &st);
  if (st > U_ZERO_ERROR)
  {
    FPoints->ucol_close(c);
    LeverErreurIcu(st, "ucol_setAttribute");
  }
  return c;
}

void TGestionIcu::LibererCollationneur(void* ACollationneur)
{
  if (ACollationneur && FPoints) FPoints->ucol_close(ACollationneur);
}

// Requires a loaded manager: FPoints is not tested. ICU answers -1, 0 or 1.
std::int32_t TGestionIcu::Collationner(void* ACollationneur, const char16_t* ATexte1, std::int32_t ALongueur1,
                                       const char16_t* ATexte2, std::int32_t ALongueur2)
{
  return FPoints->ucol_strcoll(ACollationneur, reinterpret_cast<const UChar*>(ATexte1), ALongueur1,
                               reinterpret_cast<const UChar*>(ATexte2), ALongueur2);
}
