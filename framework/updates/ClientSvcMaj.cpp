/*
 * Turns an update request into a chain of calls on the low-level client, each started from the
 * completion of the one before. The latest-version path gets a version, compares it with the
 * running one, checks that the program may stop, then goes through availability, download and
 * installation. The given-version path begins at the comparison and asks about availability before
 * the stop. Automatic runs outside ModeMaj must also pass MajDemarrage and the test for an earlier
 * failed installation. Apart from a given version refused at once, both paths end in Conclure,
 * which reads the stop request and sets the pending flag on the shared low-level client.
 */
#include "framework/updates/ClientSvcMaj.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/peers/AppelSansAttente.h"

KV_CLASSE_IMPL(TClientSvcMaj)
KV_CLASSE_IMPL(TClientSvcMajNonGraphique)
KV_CLASSE_IMPL(TClientSvcMajNonGraphiqueSecondaire)

namespace
{
// Passed as the interval of InstallerVersionAEchoue: an installation that failed is not
// tried again automatically.
constexpr std::int32_t INTERVALLE_ECHEC_INSTALLATION = 5;
}  // namespace

// The comparison is strict, so the running version itself is refused. A higher version is refused
// too when only one of the two is in the high series: from a version whose fourth number is 12,
// one whose fourth is 130 is not accepted.
bool VersionAcceptablePourMaj(const TypeVersion& ACourante, const TypeVersion& AVersion)
{
  return AVersion > ACourante && AVersion.EstSerieHaute() == ACourante.EstSerieHaute();
}

// AClientBasNiveau must not be nil: the forwarding methods dereference it without a test. The
// counted reference keeps it alive as long as this facade.
TClientSvcMaj::TClientSvcMaj(IClientBasNiveauSvcMaj* AClientBasNiveau)
    : TObjetInterfacable(true), FClientBasNiveau(AClientBasNiveau)
{
}

TRef<IDOMDocument> TClientSvcMaj::GetDocumentJournal(const std::vector<std::string>&, std::int32_t)
{
  // The service's text arrives only through a completion, so there is nothing to return here;
  // LireDocumentJournal is the way to read it.
  throw Exception(ClientSvcMaj_RS_JournalSansAttendre);
}

void TClientSvcMaj::LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                       TSuiteDocumentJournal ASuite)
{
  // The completion captures only the continuation, not this object, so the answer can be handled
  // without the facade.
  FClientBasNiveau->GetJournal(ACategories, AIndiceJournal,
                               [suite = std::move(ASuite)](const std::string& ATexte, std::exception_ptr AErreur) {
                                 if (AErreur) return suite(nullptr, AErreur);
                                 TRef<IDOMDocument> document;
                                 try
                                 {
                                   document = ChargerDocumentDom(ATexte);
                                 }
                                 catch (...)
                                 {
                                   // A text that does not parse reaches the continuation as an
                                   // error, like a failure of the call itself.
                                   return suite(nullptr, std::current_exception());
                                 }
                                 // Called outside the try: an exception thrown by the continuation
                                 // is not taken for a parsing error, which would call it a second
                                 // time.
                                 suite(document, nullptr);
                               });
}

TRef<IDOMDocument> TClientSvcMaj::GetDocumentExtraction(const std::vector<TypeChampDescripteur>&)
{
  throw Exception(ClientSvcMaj_RS_ExtractionNonImplementee);
}

bool TClientSvcMaj::GetConnecte() { return FClientBasNiveau->GetConnecte(); }
void TClientSvcMaj::ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin)
{
  FClientBasNiveau->ServiceTelechargementAccessible(std::move(AFin));
}
TypeParamClientSvcMaj TClientSvcMaj::GetParam() { return FClientBasNiveau->GetParam(); }
void TClientSvcMaj::SetParam(const TypeParamClientSvcMaj& AParam) { FClientBasNiveau->SetParam(AParam); }
TRef<IInformationApplication> TClientSvcMaj::GetInformationApplication()
{
  return FClientBasNiveau->GetInformationApplication();
}
TypeVersion TClientSvcMaj::GetMeilleureVersion() { return FClientBasNiveau->GetMeilleureVersion(); }
void TClientSvcMaj::SetMeilleureVersion(const TypeVersion& AVersion) { FClientBasNiveau->SetMeilleureVersion(AVersion); }
void TClientSvcMaj::Demarrer() { FClientBasNiveau->Demarrer(); }
void TClientSvcMaj::AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) { FClientBasNiveau->AttendreConnexionServiceMaj(std::move(AFin)); }

void TClientSvcMaj::LancerMiseAJour(TFinSvcMaj<bool> AFin)
{
  // Both branches pass false for AAutomatique, so failures come back to the caller and
  // MajDemarrage is not consulted.
  if (GetParam().OptionsMaj.Contient(osmDerniereVersion)) return MettreAJourDerniereVersion(false, std::move(AFin));
  MettreAJourVersion(GetMeilleureVersion(), true, false, std::move(AFin));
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

void TClientSvcMajNonGraphique::TelechargerEtInstaller(const TypeVersion& AVersion, bool ADisponible, TFinSvcMajSimple AFin)
{
  // The completions hold the low-level client itself, so they do not depend on this facade being
  // alive.
  TRef<IClientBasNiveauSvcMaj> client = FClientBasNiveau;
  // Serves both as the download's completion and as a direct call when the version is already
  // available; a failed download ends the run before any installation.
  auto installer = [client, AVersion, fin = std::move(AFin)](std::exception_ptr AErreur) {
    if (AErreur) return fin(AErreur);
    client->InstallerVersion(AVersion, fin);
  };
  if (ADisponible) return installer(nullptr);
  client->TelechargerVersion(AVersion, std::move(installer));
}

void TClientSvcMajNonGraphique::Conclure(std::exception_ptr AErreur, bool AAutomatique, const char* AContexte,
                                         const TFinSvcMaj<bool>& AFin)
{
  // A requested run stops here on failure, leaving the pending flag as it was. An automatic one
  // journals the failure and goes on, so its caller gets no error.
  if (AErreur)
  {
    if (!AAutomatique) return AFin(false, AErreur);
    // An automatic check tries again later; the failure is kept for the record.
    JournaliserEchecAppel(AErreur, AContexte);
  }
  const bool arret = FClientBasNiveau->GetArretPourMajDemande();
  // Also reached by runs that installed nothing, for instance an automatic one with MajDemarrage
  // off: the update then stays pending and AFin gets false.
  if (!arret) FClientBasNiveau->SetMajEnAttente(true);
  AFin(arret, nullptr);
}

void TClientSvcMajNonGraphique::MettreAJourDerniereVersion(bool AAutomatique, TFinSvcMaj<bool> AFin)
{
  // Static, so the completions can use it without capturing it and the pointer is still valid when
  // they run.
  static constexpr const char* contexte = "Mise à jour automatique vers la dernière version";
  const TypeVersion courante = GetInformationApplication()->Version();
  // Keeps this object alive until the last completion has run; the raw client pointers taken from
  // it below rely on that.
  TRef<TClientSvcMajNonGraphique> moi(this);
  const auto finir = [moi, AAutomatique, fin = std::move(AFin)](std::exception_ptr AErreur) {
    moi->Conclure(AErreur, AAutomatique, contexte, fin);
  };
  // A requested run forces the service to be questioned; an automatic one does not.
  FClientBasNiveau->ChercherDerniereVersion(!AAutomatique, [moi, courante, AAutomatique, fin = finir](const TypeVersion& ADerniere,
                                                                                              std::exception_ptr AErreur) {
    if (AErreur) return fin(AErreur);
    IClientBasNiveauSvcMaj* client = moi->FClientBasNiveau.get();
    client->SetMeilleureVersion(ADerniere);
    // Never down, never to another series, whatever the service answers.
    if (!VersionAcceptablePourMaj(courante, ADerniere)) return fin(nullptr);
    // Kept as a closure because it runs either at once or after the answer about an earlier
    // failure.
    const auto installer = [moi, ADerniere, fin] {
      // This may run inside a completion, where no caller would catch the refusal. It is turned
      // into an error for fin, so the procedure still ends.
      try
      {
        moi->VerifierArretPossible();
      }
      catch (...)
      {
        return fin(std::current_exception());
      }
      moi->FClientBasNiveau->VersionDisponible(ADerniere, [moi, ADerniere, fin](bool ADisponible, std::exception_ptr AErreur) {
        if (AErreur) return fin(AErreur);
        moi->TelechargerEtInstaller(ADerniere, ADisponible, fin);
      });
    };
    if (client->GetModeMaj() || !AAutomatique) return installer();
    if (!moi->GetParam().MajDemarrage) return fin(nullptr);
    client->InstallerVersionAEchoue(ADerniere, INTERVALLE_ECHEC_INSTALLATION, [installer, fin](bool AEchoue, std::exception_ptr AErreur) {
      if (AErreur) return fin(AErreur);
      // An earlier failed installation ends the automatic run without an error, and Conclure marks
      // the update as pending.
      if (AEchoue) return fin(nullptr);
      installer();
    });
  });
}

void TClientSvcMajNonGraphique::MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique,
                                                   TFinSvcMaj<bool> AFin)
{
  static constexpr const char* contexte = "Mise à jour automatique vers une version donnée";
  FClientBasNiveau->SetMeilleureVersion(AVersion);
  const TypeVersion courante = GetInformationApplication()->Version();
  if (!VersionAcceptablePourMaj(courante, AVersion))
  {
    // This exit bypasses Conclure, which would set the flag to true: a refused version leaves no
    // update pending.
    FClientBasNiveau->SetMajEnAttente(false);
    // Posted rather than called directly, in keeping with the other completions, which arrive
    // later.
    PosterCompletionAppel([fin = std::move(AFin)] { fin(false, nullptr); });
    return;
  }
  TRef<TClientSvcMajNonGraphique> moi(this);
  const auto finir = [moi, AAutomatique, fin = std::move(AFin)](std::exception_ptr AErreur) {
    moi->Conclure(AErreur, AAutomatique, contexte, fin);
  };
  FClientBasNiveau->VersionDisponible(AVersion, [moi, AVersion, ASiDejaTelechargee, AAutomatique, fin = finir](bool ADisponible,
                                                                                                      std::exception_ptr AErreur) {
    if (AErreur) return fin(AErreur);
    try
    {
      moi->VerifierArretPossible();
    }
    catch (...)
    {
      return fin(std::current_exception());
    }
    IClientBasNiveauSvcMaj* client = moi->FClientBasNiveau.get();
    if (client->GetModeMaj() || !AAutomatique) return moi->TelechargerEtInstaller(AVersion, ADisponible, fin);
    // ASiDejaTelechargee counts only on this automatic path. With true and a version not yet
    // available, the run ends without downloading; with false, the same version goes on to the
    // failure test and then the download.
    if (!moi->GetParam().MajDemarrage || (!ADisponible && ASiDejaTelechargee)) return fin(nullptr);
    client->InstallerVersionAEchoue(AVersion, INTERVALLE_ECHEC_INSTALLATION,
                                    [moi, AVersion, ADisponible, fin](bool AEchoue, std::exception_ptr AErreur) {
                                      if (AErreur) return fin(AErreur);
                                      if (AEchoue) return fin(nullptr);
                                      moi->TelechargerEtInstaller(AVersion, ADisponible, fin);
                                    });
  });
}

void TClientSvcMajNonGraphiqueSecondaire::InstallerVersionCompatible(const TypeVersion&, bool, TFinSvcMaj<bool> AFin)
{
  // Installs nothing whatever the arguments: the completion gets false and no error.
  PosterCompletionAppel([fin = std::move(AFin)] { fin(false, nullptr); });
}
