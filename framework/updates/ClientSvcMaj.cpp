#include "framework/updates/ClientSvcMaj.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TClientSvcMaj)
KV_CLASSE_IMPL(TClientSvcMajNonGraphique)
KV_CLASSE_IMPL(TClientSvcMajNonGraphiqueSecondaire)

namespace
{
// Passed as the interval of InstallerVersionAEchoue: an installation that failed is not
// tried again automatically.
constexpr std::int32_t INTERVALLE_ECHEC_INSTALLATION = 5;
}  // namespace

bool VersionAcceptablePourMaj(const TypeVersion& ACourante, const TypeVersion& AVersion)
{
  return AVersion > ACourante && AVersion.EstSerieHaute() == ACourante.EstSerieHaute();
}

TClientSvcMaj::TClientSvcMaj(IClientBasNiveauSvcMaj* AClientBasNiveau)
    : TObjetInterfacable(true), FClientBasNiveau(AClientBasNiveau)
{
}

TRef<IDOMDocument> TClientSvcMaj::GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                     std::int32_t AIndiceJournal)
{
  return ChargerDocumentDom(FClientBasNiveau->GetJournal(ACategories, AIndiceJournal));
}

TRef<IDOMDocument> TClientSvcMaj::GetDocumentExtraction(const std::vector<TypeChampDescripteur>&)
{
  throw Exception(ClientSvcMaj_RS_ExtractionNonImplementee);
}

bool TClientSvcMaj::GetConnecte() { return FClientBasNiveau->GetConnecte(); }
bool TClientSvcMaj::ServiceTelechargementAccessible() { return FClientBasNiveau->ServiceTelechargementAccessible(); }
TypeParamClientSvcMaj TClientSvcMaj::GetParam() { return FClientBasNiveau->GetParam(); }
void TClientSvcMaj::SetParam(const TypeParamClientSvcMaj& AParam) { FClientBasNiveau->SetParam(AParam); }
TRef<IInformationApplication> TClientSvcMaj::GetInformationApplication()
{
  return FClientBasNiveau->GetInformationApplication();
}
TypeVersion TClientSvcMaj::GetMeilleureVersion() { return FClientBasNiveau->GetMeilleureVersion(); }
void TClientSvcMaj::SetMeilleureVersion(const TypeVersion& AVersion) { FClientBasNiveau->SetMeilleureVersion(AVersion); }
void TClientSvcMaj::Demarrer() { FClientBasNiveau->Demarrer(); }
void TClientSvcMaj::AttendreConnexionServiceMaj() { FClientBasNiveau->AttendreConnexionServiceMaj(); }

bool TClientSvcMaj::LancerMiseAJour()
{
  if (GetParam().OptionsMaj.Contient(osmDerniereVersion)) return MettreAJourDerniereVersion(false);
  return MettreAJourVersion(GetMeilleureVersion(), true, false);
}

bool TClientSvcMaj::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                                  TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                                  TypeNatureDelaiAvantMaj& ANatureDelai)
{
  return FClientBasNiveau->MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

void TClientSvcMaj::AjouterAbonne(IAbonneClientSvcMaj* AAbonne) { FClientBasNiveau->AjouterAbonne(AAbonne); }
void TClientSvcMaj::RetirerAbonne(IAbonneClientSvcMaj* AAbonne) { FClientBasNiveau->RetirerAbonne(AAbonne); }

// ---------------------------------------------------------------------------

void TClientSvcMajNonGraphique::VerifierArretPossible()
{
  std::string raison;
  if (!FClientBasNiveau->ArretPossible(raison)) throw Exception(raison);
}

void TClientSvcMajNonGraphique::TelechargerEtInstaller(const TypeVersion& AVersion, bool ADisponible)
{
  if (!ADisponible) FClientBasNiveau->TelechargerVersion(AVersion);
  FClientBasNiveau->InstallerVersion(AVersion);
}

bool TClientSvcMajNonGraphique::Conclure()
{
  const bool arret = FClientBasNiveau->GetArretPourMajDemande();
  if (!arret) FClientBasNiveau->SetMajEnAttente(true);
  return arret;
}

bool TClientSvcMajNonGraphique::MettreAJourDerniereVersion(bool AAutomatique)
{
  const TypeVersion courante = GetInformationApplication()->Version();
  try
  {
    const TypeVersion derniere = FClientBasNiveau->ChercherDerniereVersion(!AAutomatique);
    FClientBasNiveau->SetMeilleureVersion(derniere);
    // Never down, never to another series, whatever the service answers.
    if (VersionAcceptablePourMaj(courante, derniere))
    {
      const bool installer = FClientBasNiveau->GetModeMaj() || !AAutomatique ||
                             (GetParam().MajDemarrage &&
                              !FClientBasNiveau->InstallerVersionAEchoue(derniere, INTERVALLE_ECHEC_INSTALLATION));
      if (installer)
      {
        VerifierArretPossible();
        TelechargerEtInstaller(derniere, FClientBasNiveau->VersionDisponible(derniere));
      }
    }
  }
  catch (const std::exception&)
  {
    if (!AAutomatique) throw;
    // An automatic check tries again later; the failure is kept for the record.
    JournaliserExceptionCourante("Mise à jour automatique vers la dernière version");
  }
  return Conclure();
}

bool TClientSvcMajNonGraphique::MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee,
                                                   bool AAutomatique)
{
  FClientBasNiveau->SetMeilleureVersion(AVersion);
  const TypeVersion courante = GetInformationApplication()->Version();
  if (!VersionAcceptablePourMaj(courante, AVersion))
  {
    FClientBasNiveau->SetMajEnAttente(false);
    return false;
  }
  try
  {
    const bool disponible = FClientBasNiveau->VersionDisponible(AVersion);
    VerifierArretPossible();
    if (FClientBasNiveau->GetModeMaj() || !AAutomatique)
      TelechargerEtInstaller(AVersion, disponible);
    else if (GetParam().MajDemarrage && (disponible || !ASiDejaTelechargee) &&
             !FClientBasNiveau->InstallerVersionAEchoue(AVersion, INTERVALLE_ECHEC_INSTALLATION))
      TelechargerEtInstaller(AVersion, disponible);
  }
  catch (const std::exception&)
  {
    if (!AAutomatique) throw;
    JournaliserExceptionCourante("Mise à jour automatique vers une version donnée");
  }
  return Conclure();
}
