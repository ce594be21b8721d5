#include "relay/PersonnalisationZororo.h"

#include <cmath>

#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/security/JetonsLogin.h"

KV_CLASSE_IMPL(TInfosRetablissementConnexion)
KV_CLASSE_IMPL(TInformationsMachineAEtats)
KV_CLASSE_IMPL(TFournisseurServeurPrincipalZororo)

namespace
{
// The main server's endpoint: mask 8, reached through the relay's server-facing peer (mask 4).
constexpr std::int32_t cFonctionsServeurPrincipal = 8;
constexpr std::int32_t cFonctionsPasserelle = 4;
}  // namespace

TInfosRetablissementConnexion::TInfosRetablissementConnexion()
    : TObjetInterfacable(true), FDictionnaire(std::make_unique<TDictionnaireObjetParClasseEx>(true))
{
}

TInfosRetablissementConnexion::~TInfosRetablissementConnexion() = default;

void TInfosRetablissementConnexion::Vider() { FDictionnaire->Vider(); }

TInformationsMachineAEtats::TInformationsMachineAEtats(bool AAvecAbonnes, THorloge AHorloge)
    : TObjetInterfacable(true), FHorloge(std::move(AHorloge))
{
  if (AAvecAbonnes) FAbonnes = std::make_unique<TAbonnesRetablissementConnexion>();
}

TInformationsMachineAEtats::~TInformationsMachineAEtats()
{
  if (FRetablissement) FRetablissement->Vider();
}

std::uint64_t TInformationsMachineAEtats::Maintenant() const
{
  return FHorloge ? FHorloge() : static_cast<std::uint64_t>(TickCountActuel());
}

void TInformationsMachineAEtats::DebutRetablissement(std::int32_t ANbMaxSecondes)
{
  if (FRetablissement) return;
  FRetablissement = NouveauRef<TInfosRetablissementConnexion>();
  FTopDebut = FTopDerniereTentative = Maintenant();
  FTentativeNotee = false;
  if (FAbonnes) FAbonnes->SurEntreeModeRetablissementConnexion(FRetablissement.get(), ANbMaxSecondes);
}

void TInformationsMachineAEtats::FinRetablissement(TypeRaisonSortieModeRetablissementConnexion ARaison)
{
  if (!FRetablissement) return;
  // Taken first: whatever a subscriber does, this re-establishment is over.
  TRef<IPriveeInfosRetablissementConnexion> infos = std::move(FRetablissement);
  FRetablissement = nullptr;
  try
  {
    if (FAbonnes) FAbonnes->SurSortieModeRetablissementConnexion(ARaison, infos.get());
  }
  catch (...)
  {
    infos->Vider();
    throw;
  }
  infos->Vider();
}

void TInformationsMachineAEtats::SetConnexionVoulue(bool AValeur)
{
  FConnexionVoulue = AValeur;
  if (!AValeur) return;
  FTopDebut = FTopDerniereTentative = Maintenant();
  FTentativeNotee = false;
}

bool TInformationsMachineAEtats::TentativeAutorisee(double ADelaiMinutes, double ADureeMaxMinutes, bool ADoublement)
{
  if (!ConnexionVoulue()) return false;
  const std::uint64_t maintenant = Maintenant();
  if (ADureeMaxMinutes > 0 && FTopDebut + static_cast<std::uint64_t>(std::llround(ADureeMaxMinutes * 60000)) < maintenant)
  {
    FinRetablissement(RSMRC_ReconnexionImpossible);
    return false;
  }
  // Known by a flag, not by equal ticks: an attempt noted within the start's millisecond
  // would otherwise let a second one through at once.
  if (!FTentativeNotee) return true;
  // Each wait at least as long as all the time already spent: the waits double.
  if (ADoublement) return 2 * FTopDerniereTentative - FTopDebut < maintenant;
  return ADelaiMinutes > 0 && FTopDerniereTentative + static_cast<std::uint64_t>(std::llround(ADelaiMinutes * 60000)) < maintenant;
}

bool TInformationsMachineAEtats::NoterTentative()
{
  if (!ConnexionVoulue()) return false;
  FTopDerniereTentative = Maintenant();
  FTentativeNotee = true;
  return true;
}

namespace
{
// The main server's services are loaded on first use of its endpoint's image, later: until
// then it lists none (the link cycle loads them before it logs in).
TRef<IInterlocuteur> Actif(TRef<IInterlocuteur> AServeur)
{
  if (AServeur && AServeur->EstImage() && !AServeur->EstActif())
    AServeur->ActiverSansAttendre(nullptr, [](std::exception_ptr AErreur) {
      if (!AErreur) return;
      try
      {
        std::rethrow_exception(AErreur);
      }
      catch (const std::exception&)
      {
        JournaliserExceptionCourante("Chargement des services du serveur principal");
      }
    });
  return AServeur;
}
}  // namespace

TRef<IInterlocuteur> TFournisseurServeurPrincipalZororo::GetInterlocuteurAccessible(std::int32_t)
{
  return Actif(::GetInterlocuteurAccessible(cFonctionsServeurPrincipal, cFonctionsPasserelle));
}

TRef<IInterlocuteur> TFournisseurServeurPrincipalZororo::TryGetInterlocuteurAccessible(std::int32_t)
{
  return Actif(::TryGetInterlocuteurAccessible(cFonctionsServeurPrincipal, cFonctionsPasserelle));
}

