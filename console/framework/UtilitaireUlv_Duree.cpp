/*
 * Formats, parses and computes durations held as fractions of a day, and validates typed hours.
 * The tool creates one formatter per style on first use and keeps it, so settings such as the
 * sequence length last between calls. Calls that name no style go through FFormat and
 * FormateurDuStyle, while the named variants reach their formatter directly. Minutes and other
 * units are converted to and from days by UnitesEnDuree and DureeEnUnites. ValiderSaisie stands
 * apart: it does its own parsing and uses none of the formatters.
 */
#include "console/framework/UtilitaireUlv_Duree.h"

#include <algorithm>
#include <cmath>

#include "console/framework/FormatNombre.h"
#include "console/framework/FormateurDuree.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/core/ParametresRegionaux.h"

KV_CLASSE_IMPL(TOutilDuree)

TOutilDuree::TOutilDuree() : TObjetInterfacable(true) {}

// Defined here because unique_ptr needs the complete formatter types to destroy them, and the
// header only forward declares them.
TOutilDuree::~TOutilDuree() = default;

TFormateurDureeEnHeuresEtMinutes& TOutilDuree::HeuresMinutes()
{
  // The hour mark and the thousands separator are passed once, at creation; later calls return the
  // same formatter without reading the regional settings again. The test and the creation are not
  // locked, hence the single thread.
  if (!FHeuresMinutes)
    FHeuresMinutes = std::make_unique<TFormateurDureeEnHeuresEtMinutes>(CaractereHeure, std::string(),
                                                                        ParametresRegionaux()->SeparateurMilliers);
  return *FHeuresMinutes;
}

TFormateurDureeEnHeuresEtCentiemes& TOutilDuree::HeuresCentiemes()
{
  if (!FHeuresCentiemes) FHeuresCentiemes = std::make_unique<TFormateurDureeEnHeuresEtCentiemes>(std::string());
  return *FHeuresCentiemes;
}

TFormateurDureePourDebogage& TOutilDuree::Debogage()
{
  if (!FDebogage) FDebogage = std::make_unique<TFormateurDureePourDebogage>();
  return *FDebogage;
}

TFormateurDureeEnHeuresEtCentiemesMinimise& TOutilDuree::CentiemesMinimise()
{
  if (!FCentiemesMinimise)
    FCentiemesMinimise = std::make_unique<TFormateurDureeEnHeuresEtCentiemesMinimise>(std::string());
  return *FCentiemesMinimise;
}

TFormateurDureeEnHeuresEtMinutesEtSecondes& TOutilDuree::HeuresMinutesSecondes()
{
  if (!FHeuresMinutesSecondes)
    FHeuresMinutesSecondes = std::make_unique<TFormateurDureeEnHeuresEtMinutesEtSecondes>(
        CaractereHeure, TexteMinute, CaractereSeconde, ParametresRegionaux()->SeparateurMilliers);
  return *FHeuresMinutesSecondes;
}

// The setters and the conversions must reach this same instance, since the tool itself has no
// field for the sequence length.
TFormateurDureeEnSequences& TOutilDuree::Sequences()
{
  if (!FSequences) FSequences = std::make_unique<TFormateurDureeEnSequences>();
  return *FSequences;
}

TFormateurDureeEnPlaces& TOutilDuree::Places()
{
  if (!FPlaces) FPlaces = std::make_unique<TFormateurDureeEnPlaces>();
  return *FPlaces;
}

// The tool keeps ownership of the formatter returned. The seconds, minimised and debug formatters
// belong to no style and are reached through their own methods.
TCustomFormateurDuree* TOutilDuree::FormateurDuStyle(TypeFormatDureeEnChaine AFormat)
{
  switch (AFormat)
  {
    case fdcHeuresMinutes: return &HeuresMinutes();
    case fdcHeuresCentiemes: return &HeuresCentiemes();
    case fdcSequences: return &Sequences();
    case fdcPersonnalise: return &Places();
  }
  return nullptr;
}

std::string TOutilDuree::DureeEnChaine(TypeDuree ADuree) { return DureeEnChaineAuFormat(ADuree, FFormat); }

TRef<IErreur> TOutilDuree::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  TCustomFormateurDuree* f = FormateurDuStyle(FFormat);
  return f ? f->TryChaineEnDuree(AChaine, ADuree) : nullptr;
}

std::string TOutilDuree::DureeEnChaineAuFormat(TypeDuree ADuree, TypeFormatDureeEnChaine AFormat)
{
  TCustomFormateurDuree* f = FormateurDuStyle(AFormat);
  return f ? f->DureeEnChaine(ADuree) : std::string();
}

std::int32_t TOutilDuree::DureeSequence() { return Sequences().DureeSequence(); }
void TOutilDuree::SetDureeSequence(std::int32_t AMinutes) { Sequences().SetDureeSequence(AMinutes); }
void TOutilDuree::SetDureePlace(std::int32_t AMinutes) { Places().SetDureePlace(AMinutes); }
void TOutilDuree::SetNombrePlace(std::int32_t ANombre) { Places().SetNombrePlace(std::max(ANombre, 1)); }

std::string TOutilDuree::DureeEnHeuresEtMinutes(TypeDuree ADuree) { return HeuresMinutes().DureeEnChaine(ADuree); }

TRef<IErreur> TOutilDuree::TryChaineEnDureeHeuresEtMinutes(const std::string& AChaine, TypeDuree& ADuree)
{
  return HeuresMinutes().TryChaineEnDuree(AChaine, ADuree);
}

std::string TOutilDuree::DureeEnHeuresMinutesSecondes(TypeDuree ADuree)
{
  return HeuresMinutesSecondes().DureeEnChaine(ADuree);
}

std::string TOutilDuree::DureeEnHeuresEtCentiemes(TypeDuree ADuree) { return HeuresCentiemes().DureeEnChaine(ADuree); }

TRef<IErreur> TOutilDuree::TryChaineEnDureeHeuresEtCentiemes(const std::string& AChaine, TypeDuree& ADuree)
{
  return HeuresCentiemes().TryChaineEnDuree(AChaine, ADuree);
}

std::string TOutilDuree::DureeEnCentiemesMinimise(TypeDuree ADuree) { return CentiemesMinimise().DureeEnChaine(ADuree); }

// The product is taken as a number of days, so one factor is normally a duration and the other a
// plain count.
std::string TOutilDuree::ProduitEnChaine(double A, double B) { return DureeEnChaine(A * B); }

std::string TOutilDuree::UnitesEnChaine(double ACompte, std::int32_t AUnitesParHeure)
{
  return DureeEnChaine(UnitesEnDuree(ACompte, AUnitesParHeure));
}

// Sixty units to the hour: 90 minutes become 90 / 1440 = 0.0625 day, shown in the current style.
std::string TOutilDuree::MinutesEnChaine(std::int32_t AMinutes) { return DureeEnChaine(UnitesEnDuree(AMinutes, 60)); }

std::int64_t TOutilDuree::ChaineEnMinutes(const std::string& AChaine)
{
  bool erreur = false;
  return TryChaineEnMinutes(AChaine, erreur);
}

std::int64_t TOutilDuree::TryChaineEnMinutes(const std::string& AChaine, bool& AErreur)
{
  TypeDuree d = 0.0;
  // A failed parse leaves NaN in d, which must not reach DureeEnUnites. AErreur also lets the
  // caller tell a refused text from a true zero.
  AErreur = TryChaineEnDuree(AChaine, d) != nullptr;
  return AErreur ? 0 : DureeEnUnites(d, 60);
}

std::string TOutilDuree::MinutesEnHeuresEtMinutes(std::int32_t AMinutes)
{
  return DureeEnHeuresEtMinutes(UnitesEnDuree(AMinutes, 60));
}

std::string TOutilDuree::DureePourDebogage(TypeDuree ADuree) { return Debogage().DureeEnChaine(ADuree); }
std::string TOutilDuree::DureeEnSequences(TypeDuree ADuree) { return Sequences().DureeEnChaine(ADuree); }

TRef<IErreur> TOutilDuree::TryChaineEnDureeSequences(const std::string& AChaine, TypeDuree& ADuree)
{
  return Sequences().TryChaineEnDuree(AChaine, ADuree);
}

std::string TOutilDuree::DureeEnPlaces(TypeDuree ADuree) { return Places().DureeEnChaine(ADuree); }

TRef<IErreur> TOutilDuree::TryChaineEnDureePlaces(const std::string& AChaine, TypeDuree& ADuree)
{
  return Places().TryChaineEnDuree(AChaine, ADuree);
}

// A time of day is not written in sequences, so that style falls back on hours and minutes;
// fdcPersonnalise gives an empty text.
std::string TOutilDuree::DureeEnChaineHoraire(TypeDuree ADuree)
{
  switch (FFormat)
  {
    case fdcHeuresMinutes:
    case fdcSequences: return HeuresMinutes().DureeEnChaine(ADuree);
    case fdcHeuresCentiemes: return HeuresCentiemes().DureeEnChaine(ADuree);
    default: return {};
  }
}

TRef<IErreur> TOutilDuree::TryChaineEnDureeHoraire(const std::string& AChaine, TypeDuree& ADuree)
{
  switch (FFormat)
  {
    case fdcHeuresMinutes:
    case fdcSequences: return HeuresMinutes().TryChaineEnDuree(AChaine, ADuree);
    case fdcHeuresCentiemes: return HeuresCentiemes().TryChaineEnDuree(AChaine, ADuree);
    default: return nullptr;
  }
}

std::int32_t TOutilDuree::NombreDePas(double A, double APas, std::uint8_t AOptions)
{
  const double q = A / APas;
  const double entier = std::nearbyint(q);  // ties to even
  // An exact multiple is settled before any rounding option. Multiplying back absorbs a division
  // error that leaves q just beside a whole number and would otherwise cost or add a step.
  if (entier * APas == A) return TMethodesMathematique::DoubleEnEntier(entier, TMethodesMathematique::arPlusProche);
  // Comes before the choice of direction, so 0.2 of a step gives 1 even with
  // PAS_ARRONDI_INFERIEUR. Zero has already returned above, and a negative quotient goes on to the
  // rounding below.
  if ((AOptions & PAS_AU_MOINS_UN) && q > 0 && q < 1) return 1;
  // Rounding up needs the upper bit without the lower one; with both bits or neither, the count is
  // rounded down. A quotient of 2.3 thus gives 3 or 2.
  if (!(AOptions & PAS_ARRONDI_INFERIEUR) && (AOptions & PAS_ARRONDI_SUPERIEUR))
    return TMethodesMathematique::DoubleEnEntier(q, TMethodesMathematique::arSuperieur);
  return TMethodesMathematique::DoubleEnEntier(q, TMethodesMathematique::arInferieur);
}

// Counts the steps and multiplies back: 1.3 with a step of 0.5 is 2.6 steps, giving 1.0 rounded
// down or 1.5 rounded up.
double TOutilDuree::ArrondirAuPas(double A, double APas, std::uint8_t AOptions)
{
  return NombreDePas(A, APas, AOptions) * APas;
}

std::int32_t TOutilDuree::NombreDePasDuProduit(std::int32_t AN, double B, double APas, std::uint8_t AOptions)
{
  return NombreDePas(AN * B, APas, AOptions);
}

TypeDuree TOutilDuree::UnitesEnDuree(double ACompte, std::int32_t AUnitesParHeure)
{
  // A day holds 24 times the units of an hour. The product is made in double so that it cannot
  // overflow an integer; AUnitesParHeure must not be zero.
  return ACompte / (static_cast<double>(AUnitesParHeure) * 24);
}

std::int64_t TOutilDuree::DureeEnUnites(TypeDuree ADuree, std::int32_t AUnitesParHeure)
{
  return ADuree.EnNombreDUnites(AUnitesParHeure * 24);
}

std::int32_t TOutilDuree::DoubleDuNombreDePas(double AHeures, TypeDuree APas)
{
  // Dividing by 24 brings the hours to days, the unit of APas. For 2.25 hours and a half-hour
  // step, 4.5 steps are rounded down to 4 and doubled to 8; a positive time shorter than one step
  // counts as a whole step.
  return 2 * TypeDuree(ArrondirAuPas(AHeures / 24, APas, PAS_ARRONDI_INFERIEUR | PAS_AU_MOINS_UN)).NombreDeFois(APas);
}

TypeDuree TOutilDuree::Somme(const TypeTableauDurees& ADurees)
{
  // An empty list gives 0, and one NaN duration makes the whole total NaN.
  double s = 0;
  for (TypeDuree d : ADurees) s += d;
  return s;
}

TypeTableauDurees TOutilDuree::TrierDurees(const TypeTableauDurees& ADurees, bool ACroissant)
{
  TypeTableauDurees r = ADurees;
  // The near-equality test comes first so that a tiny calculation difference does not decide the
  // order; being stable, the sort then leaves such durations in their original order.
  std::stable_sort(r.begin(), r.end(), [ACroissant](TypeDuree A, TypeDuree B) {
    if (MemeValeurDuree(A, B)) return false;
    return ACroissant ? double(A) < double(B) : double(A) > double(B);
  });
  return r;
}

void RecenserOutilDuree(TDictionnaireExtensions& ADictionnaire)
{
  ADictionnaire.AjouterExtension(IOutilDuree::IID, TRef<IOutilDuree>(NouveauRef<TOutilDuree>()));
}

void RetirerOutilDuree(TDictionnaireExtensions& ADictionnaire) { ADictionnaire.SupprimerExtension(IOutilDuree::IID); }

// ---------------------------------------------------------------------------

namespace
{
bool Blanc(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool Chiffre(char c) { return c >= '0' && c <= '9'; }
// Cap on each run of typed digits, tested after every digit, so the 64-bit total cannot overflow
// however long the text is.
constexpr std::int64_t MaximumSaisi = 35204649;
}  // namespace

// Reads an optional sign and a first run of digits, then takes one of two ways: a decimal number
// of hours or sequences, or hours with optional minutes. Both give a fraction of a day, to which
// the sign and then the limits are applied, so the limits are compared with the signed value.
TSaisieHoraire::TypeErreurSaisieHoraire TSaisieHoraire::ValiderSaisie(const std::string& AChaine,
                                                                      TypeOptionsSaisieDuree AOptions,
                                                                      TypeDuree ADureeMin, TypeDuree ADureeMax,
                                                                      TypeDuree ADureeSequence, TypeDuree& ADureeSaisie)
{
  ADureeSaisie = 0.0;
  const std::size_t n = AChaine.size();
  std::size_t i = 0;
  while (i < n && Blanc(AChaine[i])) ++i;
  // After the blanks the text must open with a sign or a digit, so an empty text, "h30" and ",5"
  // are refused.
  if (i >= n || !(AChaine[i] == '+' || AChaine[i] == '-' || Chiffre(AChaine[i]))) return esFormatInvalide;
  char signe = 0;
  if (AChaine[i] == '+' || AChaine[i] == '-')
  {
    signe = AChaine[i++];
    while (i < n && Blanc(AChaine[i])) ++i;
    if (i >= n) return esFormatInvalide;
  }
  const std::size_t debutNombre = i;
  const char premier = AChaine[i];
  std::int64_t e = 0;
  // In the decimal case this run only serves the limit check, as the number is read again from
  // debutNombre.
  for (; i < n && Chiffre(AChaine[i]); ++i)
    if ((e = e * 10 + (AChaine[i] - '0')) > MaximumSaisi) return esDureeHorsLimite;

  double duree;
  if (AOptions.Contient(SD_EnSequence) || AOptions.Contient(SD_EnCentieme))
  {
    std::string separateur = ParametresRegionaux()->SeparateurDecimal;
    // The comma or point actually typed after the first digits wins over the regional separator,
    // so "1,5" and "1.5" both read.
    if (i < n && (AChaine[i] == ',' || AChaine[i] == '.')) separateur = std::string(1, AChaine[i]);
    double nombre = 0;
    if (!EssayerTexteEnDouble(std::string_view(AChaine).substr(debutNombre), separateur, nombre))
      return esFormatInvalide;
    // SD_EnCentieme wins when both options are set. A typed 1.5 is 0.0625 day as hours, or 75
    // minutes with sequences of 50 minutes.
    duree = AOptions.Contient(SD_EnCentieme) ? nombre / 24 : nombre * ADureeSequence;
  }
  else
  {
    while (i < n && !Chiffre(AChaine[i])) ++i;
    std::int64_t heures, minutes = 0;
    if (i >= n)
    {
      // Also reached by "8h", whose trailing letter has been skipped. With a maximum of 24 hours,
      // "830" stays 8 and 30; with a maximum of 1000 hours it becomes 830 hours.
      heures = e / 100;
      minutes = e % 100;
      // "8" is 8 hours, "830" 8 h 30, unless the maximum lets 830 be hours; "0830" is always hhmm.
      if (premier != '0' && (e < 100 || e < ADureeMax.EnNombreDUnites(24))) heures = e, minutes = 0;
    }
    else
    {
      // The second run of digits is the minutes as a plain number, so "8h5" is 8 h 05, not 8 h 50.
      heures = e;
      for (; i < n && Chiffre(AChaine[i]); ++i)
        if ((minutes = minutes * 10 + (AChaine[i] - '0')) > MaximumSaisi) return esDureeHorsLimite;
      while (i < n && !Chiffre(AChaine[i])) ++i;
      // Other characters may follow the minutes, but a third run of digits is refused, as in
      // "8h30m15".
      if (i < n) return esFormatInvalide;
    }
    // Serves both forms: "0860" and "8h60" are refused rather than carried over to 9 hours.
    if (minutes >= 60) return esFormatInvalide;
    duree = static_cast<double>(heures * 60 + minutes) / 1440;
  }
  if (signe == '-') duree = -duree;
  // Set before the limits are tested, so a duration outside them is still written out, whereas the
  // earlier returns leave the initial 0.
  ADureeSaisie = duree;
  if (duree >= ADureeMax || duree < ADureeMin) return esDureeHorsLimite;
  return esAucune;
}
