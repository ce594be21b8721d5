/*
 * Keeps an entity's companion objects and refresh service, and turns refresh requests into
 * deferred treatments. Actualiser and ActualiserPendant post a treatment to the manager; GetEtat
 * then says whether it waits, runs or is dropped, and Executer leads to the refresh itself, which
 * may post a successor. Treatments hold a plain pointer to the entity, kept valid by subscribing
 * to its notice of destruction. Entity and treatments read time through Maintenant, so they share
 * one clock.
 */
#include "console/servers/EntiteAdministrable.h"

#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Dates.h"

KV_CLASSE_IMPL(TEntiteAdministrable)
KV_CLASSE_IMPL(TTraitementDiffereAbonneEntiteAdministrable)
KV_CLASSE_IMPL(TTraitementDiffereForcerActualisation)

namespace
{
constexpr std::int32_t PERIODE_ACTUALISATION_ENTITE_S = 10;
}  // namespace

TEntiteAdministrable::TEntiteAdministrable(IVerrouillageAdministrationAuthentification* AVerrouillage,
                                           IGestionTraitementDiffere* ATraitementsDifferes, std::string ANomIcone,
                                           std::string ANomIcone64)
    : TObjetInterfacable(true),
      FNomIcone(std::move(ANomIcone)),
      FNomIcone64(std::move(ANomIcone64)),
      FObjets(std::make_unique<TDictionnaireObjetParClasse>(true)),
      FVerrouillage(AVerrouillage),
      FTraitementsDifferes(ATraitementsDifferes)
{
  FServiceActualisation = Nouveau<TServiceKovalinActualisation>(PERIODE_ACTUALISATION_ENTITE_S);
}

TEntiteAdministrable::~TEntiteAdministrable()
{
  // Pending entity-bound treatments forget the entity first: they are then dropped.
  try
  {
    FAbonnesAvantDestruction.Notifier([](IAbonneAvantDestructionEntiteAdministrable& A) { A.AvantDestruction(); });
  }
  catch (...)
  {
    // An exception leaving a destructor would end the program, so it is logged and the cleanup
    // goes on.
    JournaliserExceptionCourante("Destruction d'une entité administrable");
  }
  FAbonnesAvantDestruction.Vider();
  // The service is a raw pointer and needs this explicit release. The registry is then emptied
  // before the display collection goes; left to the members' own destruction, which runs in
  // reverse order of declaration, the collection would go first.
  FServiceActualisation->Liberer();
  FServiceActualisation = nullptr;
  FObjets->Vider();
  FCollectionAffichage.reset();
}

void TEntiteAdministrable::AfterConstruction()
{
  // CreerCollectionAffichage is pure virtual here, so the constructor could not reach the derived
  // version; it is called once the object is complete.
  FCollectionAffichage = CreerCollectionAffichage();
  TObjetInterfacable::AfterConstruction();
}

IVerrouillageAdminAS* TEntiteAdministrable::VerrouillageAS() const
{
  // Gives nil both when there is no lock and when the lock does not implement this interface.
  return dynamic_cast<IVerrouillageAdminAS*>(FVerrouillage.get());
}

void TEntiteAdministrable::EnregistrerObjet(TClass AClasse, TObject* AObjet, bool AActualisable, bool APeriodique,
                                            bool ATenirObjet)
{
  FObjets->EnregistrerObjet(AClasse, AObjet, ATenirObjet);
  if (!AActualisable) return;
  // An object that is not an IActualisable stays registered but is silently left out of the
  // refresh.
  if (auto* actualisable = dynamic_cast<IActualisable*>(AObjet)) FServiceActualisation->Abonner(actualisable, APeriodique);
}

void TEntiteAdministrable::SetActualisationActive(bool AActive) { FServiceActualisation->SetActifService(AActive); }

bool TEntiteAdministrable::ActualisationActive() const { return FServiceActualisation->Actif(); }

void TEntiteAdministrable::AbonnerActualisable(IActualisable* AObjet, bool APeriodique)
{
  FServiceActualisation->Abonner(AObjet, APeriodique);
}

void TEntiteAdministrable::DesabonnerActualisable(IActualisable* AObjet, bool APeriodique)
{
  FServiceActualisation->Desabonner(AObjet, APeriodique);
}

void TEntiteAdministrable::Actualiser()
{
  // Without a treatment manager the request is ignored.
  if (!FTraitementsDifferes) return;
  // The zeros mean no deadline and no period: one refresh, ready at once, with no successor.
  FTraitementsDifferes->AjouterTraitement(NouveauRef<TTraitementDiffereForcerActualisation>(this, true, 0, 0).get(), false);
}

void TEntiteAdministrable::ActualiserPendant(std::int64_t ADuree, std::int64_t APeriode)
{
  if (!FTraitementsDifferes) return;
  // The duration becomes an absolute tick, and the first refresh waits one period. At tick 100000,
  // with ADuree 30000 and APeriode 5000, the deadline is 130000 and refreshes fall at best at
  // 105000, 110000 and so on up to 130000, where the repetition stops.
  FTraitementsDifferes->AjouterTraitement(
      NouveauRef<TTraitementDiffereForcerActualisation>(this, true, Maintenant() + ADuree, APeriode).get(), false);
}

void TEntiteAdministrable::SetHorloge(THorlogeEntite AHorloge) { FHorloge = std::move(AHorloge); }

std::int64_t TEntiteAdministrable::Maintenant() const { return FHorloge ? FHorloge() : TickCountActuel(); }

std::string TEntiteAdministrable::GetInfoBulle()
{
  // An empty description gives the name alone, without a trailing line break.
  if (FDescriptif.empty()) return FNom;
  return FNom + "\r\n" + FDescriptif;
}

std::string TEntiteAdministrable::GetTitre()
{
  // The name stands in as title until the server's application information is set.
  return FInformationApplicationServeur ? FInformationApplicationServeur->LibelleVersion(4, 2) : FNom;
}

void TEntiteAdministrable::SetNomDescriptif(std::string ANom, std::string ADescriptif)
{
  FNom = std::move(ANom);
  FDescriptif = std::move(ADescriptif);
}

void TEntiteAdministrable::SetInformationApplicationServeur(IInformationApplication* AInformation)
{
  FInformationApplicationServeur = AInformation;
}

// ---------------------------------------------------------------------------

TTraitementDiffereAbonneEntiteAdministrable::TTraitementDiffereAbonneEntiteAdministrable(TEntiteAdministrable* AEntite,
                                                                                         std::string ANom)
    : TTraitementDiffere(std::move(ANom)), FEntite(AEntite)
{
  // A nil entity is accepted: the treatment is then dropped at its first GetEtat.
  if (FEntite) FEntite->AbonnesAvantDestruction().Abonner(this);
}

TTraitementDiffereAbonneEntiteAdministrable::~TTraitementDiffereAbonneEntiteAdministrable() { Desabonner(); }

void TTraitementDiffereAbonneEntiteAdministrable::Desabonner()
{
  // The pointer is cleared before unsubscribing, so a second call, from the destructor after
  // AvantDestruction, does nothing.
  TEntiteAdministrable* entite = std::exchange(FEntite, nullptr);
  if (entite) entite->AbonnesAvantDestruction().Desabonner(this);
}

// Runs inside the entity's Notifier loop, so the subscriber list has to bear a removal while it is
// being walked.
void TTraitementDiffereAbonneEntiteAdministrable::AvantDestruction() { Desabonner(); }

std::uint8_t TTraitementDiffereAbonneEntiteAdministrable::GetEtat(bool AApplicationTerminee)
{
  if (!FEntite) return ETD_Abandonner;
  return TTraitementDiffere::GetEtat(AApplicationTerminee);
}

void TTraitementDiffereAbonneEntiteAdministrable::Executer()
{
  // Checked again because the entity may go between GetEtat and this call.
  if (FEntite) ExecuterSurEntite();
}

// ---------------------------------------------------------------------------

TTraitementDiffereForcerActualisation::TTraitementDiffereForcerActualisation(TEntiteAdministrable* AEntite, bool ATous,
                                                                             std::int64_t AJusqua, std::int64_t APeriode)
    : TTraitementDiffereAbonneEntiteAdministrable(AEntite), FTous(ATous), FJusqua(AJusqua), FPeriode(APeriode)
{
  // The wait is counted from the creation of the treatment; with a zero period FAuPlusTot stays 0
  // and nothing delays the run.
  if (FPeriode != 0 && AEntite) FAuPlusTot = AEntite->Maintenant() + FPeriode;
}

std::uint8_t TTraitementDiffereForcerActualisation::GetEtat(bool AApplicationTerminee)
{
  // The nil test must precede the other uses of the entity. Turning the refresh off also ends a
  // repetition, since a dropped treatment posts no successor.
  if (AApplicationTerminee || !Entite() || !Entite()->ActualisationActive()) return ETD_Abandonner;
  if (FAuPlusTot != 0 && Entite()->Maintenant() < FAuPlusTot) return ETD_Attendre;
  return ETD_Pret;
}

void TTraitementDiffereForcerActualisation::ExecuterSurEntite()
{
  TEntiteAdministrable* entite = Entite();
  entite->ServiceActualisation().Actualiser(FTous);
  // A subscriber may have destroyed the entity.
  if (!Entite()) return;
  // The successor is created after the refresh, so its period starts from there and slow refreshes
  // do not pile up. The comparison is strict: at the deadline itself nothing more is posted.
  if (FJusqua != 0 && entite->Maintenant() < FJusqua && entite->TraitementsDifferes())
    entite->TraitementsDifferes()->AjouterTraitement(
        NouveauRef<TTraitementDiffereForcerActualisation>(entite, FTous, FJusqua, FPeriode).get(), false);
}
