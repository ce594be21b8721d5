/*
 * Relays a worker's progress to a window factory, under an identifier drawn at construction and
 * given back at destruction. Positions pass through SetValeur, which clamps them and holds back
 * those that come too soon; bounds, options and visibility go out only when they change.
 * Interruption and the window's rectangle exist only with a local factory, found once in the
 * constructor.
 */
#include "framework/core/Progression.h"

#include <limits>

#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"

KV_SERVICE_IMPL(IFabriqueProgressionAsync)
KV_SERVICE_IMPL(IFabriqueProgressionAsyncLocale)

KV_CLASSE_IMPL(TProgressionFabriqueAsync)
KV_CLASSE_IMPL(TFabriqueProgression)

namespace
{
constexpr std::int64_t kIntervalleMiseAJour = 250;

TGUID NouvelIdentifiant() { return TKVFactoryGUID::NouveauGUID(); }
}  // namespace

TProgressionFabriqueAsync::TProgressionFabriqueAsync(IFabriqueProgressionAsync* AFabrique, TKVPatienceOptions AOptions,
                                                     const std::string& ACaption, THorlogeProgression AHorloge)
    : TObjetInterfacable(true),
      FIdentifiant(NouvelIdentifiant()),
      FFabrique(AFabrique),
      FHorloge(AHorloge ? AHorloge : &TickCountActuel),
      FOptions(AOptions)
{
  // Stays empty when the factory does not offer the local interface; the methods that need an
  // answer from the window test it first.
  FLocale = Supports<IFabriqueProgressionAsyncLocale>(AFabrique);
  // Only a local window can be interrupted.
  if (!FLocale) FOptions.Exclure(KVPOAvecInterruption);
  // Comes after the exclusion above, so that a remote window is never created with the
  // interruption option.
  FFabrique->Instancier(FIdentifiant, FOptions, ACaption);
}

TProgressionFabriqueAsync::~TProgressionFabriqueAsync()
{
  // An exception leaving a destructor would end the program, so a failed release is only logged.
  try
  {
    FFabrique->Liberer(FIdentifiant);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("Échec de la libération d'une progression");
  }
}

bool TProgressionFabriqueAsync::EstInterrompu()
{
  // A hidden progress answers false, even if its window had been interrupted before.
  return FAffiche && FLocale && FLocale->Interruption(FIdentifiant);
}

void TProgressionFabriqueAsync::NettoyerInterruption()
{
  if (FLocale) FLocale->NettoyerInterruption(FIdentifiant);
}

// With the range 0 to 100 and 40 sent at tick 1000, 41 at tick 1100 is only kept in FValeur, 42 at
// tick 1250 is sent, and 150 at tick 1260 is clamped to 100 and sent at once.
void TProgressionFabriqueAsync::SetValeur(std::int32_t AValeur)
{
  bool force = false;
  if (!Infinie())
  {
    if (AValeur <= FMin)
    {
      AValeur = FMin;
      force = true;
    }
    else if (AValeur >= FMax)
    {
      force = true;
      AValeur = FMax;
    }
  }
  FValeur = AValeur;
  // Stops a repeated bound too, which would otherwise be sent each time because of force.
  if (AValeur == FDerniereEnvoyee) return;
  const std::int64_t maintenant = FHorloge();
  if (!force && maintenant < FProchaineMiseAJour) return;
  FProchaineMiseAJour = maintenant + kIntervalleMiseAJour;
  FDerniereEnvoyee = AValeur;
  FFabrique->SetValeur(FIdentifiant, AValeur);
}

std::int32_t TProgressionFabriqueAsync::GetValeurMin() { return Infinie() ? 0 : FMin; }

void TProgressionFabriqueAsync::SetValeurMin(std::int32_t AValeur)
{
  if (Infinie() || AValeur == FMin) return;
  FMin = AValeur;
  // Adjusts the local position only; no SetValeur goes to the factory for it.
  if (FValeur < FMin) FValeur = FMin;
  FFabrique->SetValeurMin(FIdentifiant, AValeur);
}

std::int32_t TProgressionFabriqueAsync::GetValeurMax() { return Infinie() ? std::numeric_limits<std::int32_t>::max() : FMax; }

void TProgressionFabriqueAsync::SetValeurMax(std::int32_t AValeur)
{
  if (Infinie() || AValeur == FMax) return;
  FMax = AValeur;
  if (FValeur > FMax) FValeur = FMax;
  FFabrique->SetValeurMax(FIdentifiant, AValeur);
}

void TProgressionFabriqueAsync::Avancer(std::int32_t APas)
{
  // The step may pass a bound, since SetValeur brings the result back into the range.
  SetValeur(FOptions.Contient(KVPODecroissant) ? FValeur - APas : FValeur + APas);
}

void TProgressionFabriqueAsync::SetOptions(TKVPatienceOptions AOptions)
{
  if (!FLocale) FOptions.Exclure(KVPOAvecInterruption);
  if (AOptions == FOptions) return;
  FOptions = AOptions;
  FFabrique->SetOptions(FIdentifiant, AOptions);
}

TRectEcran TProgressionFabriqueAsync::GetScreenRect()
{
  return FLocale ? FLocale->GetScreenRect(FIdentifiant) : TRectEcran{};
}

void TProgressionFabriqueAsync::Afficher()
{
  if (FAffiche) return;
  FAffiche = true;
  FFabrique->Afficher(FIdentifiant);
}

void TProgressionFabriqueAsync::Masquer()
{
  if (!FAffiche) return;
  FAffiche = false;
  FFabrique->Masquer(FIdentifiant);
}

TRef<IProgression> TFabriqueProgression::CreerProgression(TKVPatienceOptions AOptions, const std::string& ACaption)
{
  return CreerProgressionAsync(FFabriqueAsync.get(), AOptions, ACaption);
}

TRef<IProgression> CreerProgressionAsync(IFabriqueProgressionAsync* AFabrique, TKVPatienceOptions AOptions, const std::string& ACaption)
{
  return NouveauRef<TProgressionFabriqueAsync>(AFabrique, AOptions, ACaption);
}

TRef<IFabriqueProgression> CreerFabriqueProgression(IFabriqueProgressionAsync* AFabriqueAsync)
{
  return NouveauRef<TFabriqueProgression>(AFabriqueAsync);
}
