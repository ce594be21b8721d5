/*
 * Presents a wrapper's options as numbered rows of name, type, value and description, and edits
 * them. A row number is just a position in the enumeration of the current values; Option resolves
 * it again at each call, and the name it finds is the key to the extra information and the
 * default. Changes go into the option values and are followed by Valider, while the defaults are
 * only read.
 */
#include "console/framework/VueOptionsWrapper.h"

#include <cmath>
#include <cstdio>

#include "console/framework/EncodageSetOf.h"
#include "framework/core/Format.h"

TVueOptionsWrapper::TVueOptionsWrapper(TOptionsWrapper& AWrapper, IOptionSaisiesDiverses* ASaisies)
    : FWrapper(AWrapper), FOptionSaisiesDiverses(ASaisies)
{
}

// Walks from the first option at each call. A number outside the list gives an empty name and
// leaves AValeur as it was; GetEstValeurParDefaut and EditerOptionNumero rely on that empty name.
std::string TVueOptionsWrapper::Option(std::int32_t ANumero, TProprietes::TypeValeurProp& AValeur) const
{
  auto e = FWrapper.ValeurOptions().GetEnumerator();
  for (std::int32_t i = 0; e.MoveNext(); ++i)
    if (i == ANumero)
    {
      TProprietes::TypeCoupleEnumere c = e.GetCurrent();
      AValeur = c.Valeur;
      return c.Nom;
    }
  return {};
}

std::string TVueOptionsWrapper::GetStrIdentifiant(std::int32_t ANumero) const
{
  TProprietes::TypeValeurProp v;
  return Option(ANumero, v);
}

std::string TVueOptionsWrapper::GetStrDescription(std::int32_t ANumero) const
{
  TProprietes::TypeValeurProp v;
  const TAutreInfo* info = FWrapper.AutreInfo(Option(ANumero, v));
  return info ? info->Description : std::string();
}

std::string TVueOptionsWrapper::GetStrType(std::int32_t ANumero) const
{
  TProprietes::TypeValeurProp v;
  const TAutreInfo* info = FWrapper.AutreInfo(Option(ANumero, v));
  // A type name declared for the option wins over the generic name of its storage kind.
  if (info && !info->NomType.empty()) return info->NomType;
  static const char* const noms[] = {"Integer", "Cardinal", "Int64", "Double", "STRING",
                                     "Boolean", "Proprietes", "Set", "Blob", "TDateTime"};
  // Indexed by the numeric value of TypeProp, so the table must keep the same order as the kinds;
  // an index past its end gives an empty text.
  return v.TypeProp < std::size(noms) ? noms[v.TypeProp] : "";
}

namespace
{
std::string TexteDouble(double AValeur)
{
  char t[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
  std::snprintf(t, sizeof t, "%.15g", AValeur);
  return t;
}

std::string TexteDateHeure(double AValeur)
{
  // Day 0 is 30 December 1899; the time of day is the fraction.
  const auto jours = static_cast<std::int64_t>(std::floor(AValeur));
  std::int64_t z = jours - 25569 + 719468;  // days since 1 March 0000
  // Integer division truncates toward zero, so a negative day is shifted first to land in the
  // earlier 400-year era of 146097 days.
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - ere * 146097;
  // Removes the leap days before dividing by 365. Day 25569 gives z = 719468, era 4, doe = 135080,
  // yoe = 369 and doy = 306, which ends as 01/01/1970.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t jour = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t mois = mp < 10 ? mp + 3 : mp - 9;
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the next calendar year.
  const std::int64_t annee = yoe + ere * 400 + (mois <= 2 ? 1 : 0);
  char t[64];
  std::snprintf(t, sizeof t, "%02d/%02d/%04d", int(jour), int(mois), int(annee));
  std::string r = t;
  const auto secondes = static_cast<std::int64_t>(std::llround((AValeur - static_cast<double>(jours)) * 86400.0));
  // Midnight shows the date alone; a fraction of 0.5 is 43200 seconds and adds " 12:00:00".
  if (secondes > 0)
  {
    std::snprintf(t, sizeof t, " %02d:%02d:%02d", int(secondes / 3600), int(secondes / 60 % 60), int(secondes % 60));
    r += t;
  }
  return r;
}
}  // namespace

std::string TVueOptionsWrapper::GetStrValeur(std::int32_t ANumero) const
{
  TProprietes::TypeValeurProp v;
  const TAutreInfo* info = FWrapper.AutreInfo(Option(ANumero, v));
  const bool avecNoms = info && !info->NomsValeurs.empty();
  switch (v.TypeProp)
  {
    case TProprietes::tvInteger:
    {
      const std::int64_t d = static_cast<std::int64_t>(v.VInteger) - (info ? info->PremierOrdinal : 0);
      // Names are indexed from the first ordinal: with PremierOrdinal 1, the value 3 shows the
      // third name.
      if (avecNoms && d >= 0 && d < static_cast<std::int64_t>(info->NomsValeurs.size())) return info->NomsValeurs[d];
      return std::to_string(d);
    }
    case TProprietes::tvCardinal: return std::to_string(v.VCardinal);
    case TProprietes::tvInt64: return std::to_string(v.VInt64);
    case TProprietes::tvDouble: return TexteDouble(v.VDouble);
    case TProprietes::tvString: return v.VString;
    case TProprietes::tvBoolean: return v.VBoolean ? "TRUE" : "FALSE";
    case TProprietes::tvProprietes: return "...";
    case TProprietes::tvSet:
    {
      if (!avecNoms)
      {
        TypeSetOfOctets ensemble;
        // Member m is bit m % 8 of byte m / 8, so member 10 is bit 2 of byte 1.
        for (int m = 0; m < 256; ++m)
          if (v.VSet[m / 8] & (1u << (m % 8))) ensemble.set(static_cast<std::size_t>(m));
        std::string texte;
        TEncodageSetOf::EncoderSetOfEnCHaine(texte, ensemble);
        return texte;
      }
      std::string r = "[";
      bool premier = true;
      for (int m = 0; m < 256; ++m)
      {
        if (!(v.VSet[m / 8] & (1u << (m % 8)))) continue;
        if (!premier) r += ", ";
        premier = false;
        // info cannot be null here, since avecNoms is true. A member without a name is shown by
        // its number.
        const std::int64_t n = m - info->PremierOrdinal;
        r += n >= 0 && n < static_cast<std::int64_t>(info->NomsValeurs.size()) ? info->NomsValeurs[n] : std::to_string(m);
      }
      return r + "]";
    }
    case TProprietes::tvBlob: return "Blob";
    case TProprietes::tvTDateTime: return TexteDateHeure(v.VDouble);
  }
  return {};
}

bool TVueOptionsWrapper::GetEstValeurParDefaut(std::int32_t ANumero) const
{
  TProprietes::TypeValeurProp v, defaut;
  const std::string path = Option(ANumero, v);
  // An option that has no default counts as not being at its default.
  return !path.empty() && FWrapper.ValeursParDefaut().TryGetValeur(path, defaut) && v == defaut;
}

// The value is put in place before Valider is called, so the wrapper validates the new state.
void TVueOptionsWrapper::Stocker(const std::string& APath, const TProprietes::TypeValeurProp& AValeur)
{
  FWrapper.ValeurOptions().Affecter(APath, AValeur);
  FWrapper.Valider();
}

// A Boolean is flipped at once, without a dialog. Other kinds need FOptionSaisiesDiverses and are
// stored only when Saisir returns true. The result is true on every path, so it does not tell
// whether the option changed.
bool TVueOptionsWrapper::EditerOptionNumero(std::int32_t ANumero, QWidget* AParent)
{
  TProprietes::TypeValeurProp v;
  const std::string path = Option(ANumero, v);
  if (path.empty()) return true;
  if (v.TypeProp == TProprietes::tvBoolean)
  {
    Stocker(path, TProprietes::TypeValeurProp(!v.VBoolean));
    return true;
  }
  if (!FOptionSaisiesDiverses) return true;
  const TAutreInfo* info = FWrapper.AutreInfo(path);
  static const std::vector<std::string> aucun;
  const std::string caption = Format(LoadResString(VueOptionsWrapper_RS_Modification_SS), {path, GetStrType(ANumero)});
  if (FOptionSaisiesDiverses->Saisir(v, caption, AParent, info ? info->NomsValeurs : aucun, info ? info->PremierOrdinal : 0))
    Stocker(path, v);
  return true;
}

bool TVueOptionsWrapper::AffecterValeurParDefautAOptionNumero(std::int32_t ANumero)
{
  TProprietes::TypeValeurProp v;
  const std::string path = Option(ANumero, v);
  const TProprietes::TypeValeurProp defaut = FWrapper.ValeursParDefaut().GetAvecException(path);
  // A nested set or a blob belongs to the defaults: the options get their own copy.
  if (defaut.TypeProp == TProprietes::tvProprietes) return true;
  if (defaut.TypeProp == TProprietes::tvBlob)
  {
    // The blob is rebuilt from the default's bytes and size instead of going through Stocker, so
    // Valider has to be called here as well.
    FWrapper.ValeurOptions().SetValeur(path, TProprietes::TValeurProp::CreateBlob(defaut.VBlob, defaut.VTaille), true);
    FWrapper.Valider();
    return true;
  }
  Stocker(path, defaut);
  return true;
}
