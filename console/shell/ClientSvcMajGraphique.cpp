/*
 * Leads the user through a program update: finds a version, asks for consent, downloads it when
 * needed and has it installed, each step starting from the completion of the one before.
 * FClientBasNiveau does the work, while the code here decides when to ask and what to show. Both
 * update procedures normally end in Conclure, which shows a failure, re-arms the pending update
 * and reports whether a stop was asked. Callbacks hold a counted reference on the client, so it
 * outlives the calls in flight. The secondary client can also start or install the version its
 * servers need, then end the program.
 */
#include "console/shell/ClientSvcMajGraphique.h"

#include <filesystem>
#include <memory>

#include "console/shell/FrameAfficHtml.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/forms/PatienceInterlocuteur.h"
#include "console/widgets/KVMessagesAvecDelai.h"
#include "framework/administration/ErreursSvcMaj.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Format.h"
#include "framework/core/Resultat.h"
#include "framework/peers/AppelSansAttente.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TClientBasNiveauSvcMajGraphique)
KV_CLASSE_IMPL(TClientSvcMajGraphique)
KV_CLASSE_IMPL(TClientSvcMajGraphiqueSecondaire)

namespace client_svc_maj_graphique
{
// The proxy's rejected answer carried by the exception, when it carries one.
TRef<IErreurTypeMimeNonValide> ErreurTypeMime(const std::exception& E)
{
  // The cast gives null for an exception that is not an EResultat, so a plain exception carries no
  // proxy answer.
  const auto* avecResultat = dynamic_cast<const EResultat*>(&E);
  if (!avecResultat || !avecResultat->Resultat()) return nullptr;
  if (auto mime = Supports<IErreurTypeMimeNonValide>(avecResultat->Resultat().get())) return mime;
  // The main result is tried first, then the listed ones; the first that supports the interface
  // wins.
  for (const TRef<IResultat>& r : avecResultat->Resultat()->GetTousLesResultats())
    if (auto mime = Supports<IErreurTypeMimeNonValide>(r.get())) return mime;
  return nullptr;
}
}  // namespace client_svc_maj_graphique

using namespace client_svc_maj_graphique;

TClientBasNiveauSvcMajGraphique::TClientBasNiveauSvcMajGraphique(TypeCollaborateursClientSvcMaj ACollaborateurs,
                                                                 const TypeParamClientSvcMaj& AParamDefaut, bool ADemarrer)
    : TClientBasNiveauSvcMaj(std::move(ACollaborateurs), AParamDefaut,
                             NouveauRef<TPatienceInterlocuteur>(false).get(), ADemarrer)
{
}

// Three gates in order: an entry in progress refuses at once, the user may then cancel a request
// made by the service, and the base class decides last. The first two fill ARaisonRefus before
// they return false.
bool TClientBasNiveauSvcMajGraphique::ArretPossible(bool ADemandeParServiceMaj, std::string& ARaisonRefus)
{
  if (TSingletonGestionSaisies::EstEnSaisie())
  {
    ARaisonRefus = LoadResString(ClientSvcMajGraphique_RS_SaisieEnCours);
    return false;
  }
  if (ADemandeParServiceMaj)
  {
    // Freed with its owner at the latest; at once when it closes.
    std::unique_ptr<TKVConfirmationNCheckBoxAvecDelai> boite(
        new TKVConfirmationNCheckBoxAvecDelai(Ecran::FormePrincipale(), TKVBDBoutons{KVBCancel, KVBOK}));
    boite->SetTexteMessage(LoadResString(ClientSvcMajGraphique_RS_DemandeArret));
    boite->SetDelai(DELAI_CONFIRMATION_ARRET_MS);
    // Blocks until the box closes, since the button is read just after. The box is freed at the
    // end of this block, before the base class is asked.
    boite->ShowModal();
    // Only "Annuler" refuses: the delay's own close accepts.
    if (boite->BoutonFermeture() == KVBCancel)
    {
      ARaisonRefus = LoadResString(ClientSvcMajGraphique_RS_InstallationAnnulee);
      return false;
    }
  }
  return TClientBasNiveauSvcMaj::ArretPossible(ADemandeParServiceMaj, ARaisonRefus);
}

// ---------------------------------------------------------------------------

TClientSvcMajGraphique::TClientSvcMajGraphique(IClientBasNiveauSvcMaj* AClientBasNiveau) : TClientSvcMaj(AClientBasNiveau)
{
  // The program starts in its own folder: /opt/a/prog runs from /opt/a.
  FActions.Lancer = [](const std::string& AExecutable) {
    ExecuterShell(AExecutable, {}, std::filesystem::path(AExecutable).parent_path().string(), "open", false, 1, true, nullptr);
  };
  FActions.TerminerApplication = [] {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  };
}

// An empty function keeps the action already set, so a caller may replace just one and
// LancerEtTerminer always finds both callable.
void TClientSvcMajGraphique::DefinirActions(TypeActions AActions)
{
  if (AActions.Lancer) FActions.Lancer = std::move(AActions.Lancer);
  if (AActions.TerminerApplication) FActions.TerminerApplication = std::move(AActions.TerminerApplication);
}

// Asked anew at each step, because the service's request may arrive between two completions.
bool TClientSvcMajGraphique::ArretDemande() { return FClientBasNiveau->GetArretPourMajDemande(); }

bool TClientSvcMajGraphique::Confirmer(const std::string& ATexte)
{
  // The automatic no sends the running procedure down its ordinary refusal path, so its completion
  // is still called.
  if (ArretDemande()) return false;
  return QuestionMessageSimple(ATexte, {}) == RMS_Oui;
}

void TClientSvcMajGraphique::Informer(const std::string& ATexte)
{
  if (!ArretDemande()) SignalerMessageSimple(ATexte, {});
}

// Turns a refusal into an exception, which the procedures pass to finir like any other failure;
// Conclure then shows its reason.
void TClientSvcMajGraphique::VerifierArretPossible()
{
  std::string raison;
  if (!FClientBasNiveau->ArretPossible(raison)) throw Exception(raison);
}

// The continuation below follows the download. When the version is already there it runs at once
// with no error, so both cases share the same questions and the same end.
void TClientSvcMajGraphique::Installer(const TypeVersion& AVersion, bool ADisponible, TFinSvcMajSimple AFin)
{
  TRef<TClientSvcMajGraphique> moi(this);
  // Once downloaded: the other processes of the program asked about, then installed.
  auto installer = [moi, AVersion, fin = std::move(AFin)](std::exception_ptr AErreur) {
    if (AErreur) return fin(AErreur);
    moi->FClientBasNiveau->NombreAutresClientsDeMemeExecutable([moi, AVersion, fin](std::int32_t AAutres, std::exception_ptr AErreur) {
      if (AErreur) return fin(AErreur);
      // With no other process the installation starts unasked. With 2 others the user must agree,
      // and a no ends with a null error because a refusal is not a failure.
      if (AAutres != 0 && !moi->Confirmer(Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S),
                                                 {moi->GetInformationApplication()->NomApplication()})))
        return fin(nullptr);
      moi->FClientBasNiveau->InstallerVersion(AVersion, fin);
    });
  };
  if (ADisponible) return installer(nullptr);
  FClientBasNiveau->TelechargerVersion(AVersion, std::move(installer));
}

// The failure stops here: it is shown, and AFin gets a null error with a Boolean that tells only
// whether a stop was asked.
void TClientSvcMajGraphique::Conclure(std::exception_ptr AErreur, const TFinSvcMaj<bool>& AFin)
{
  if (AErreur)
    try
    {
      // An exception_ptr can be read only by rethrowing it. The catch by reference keeps the real
      // type, which ErreurTypeMime needs for its cast.
      std::rethrow_exception(AErreur);
    }
    catch (const std::exception& e)
    {
      SignalerEchec(e);
    }
  // Read after the failure is shown, so that a stop asked while the box was open is counted.
  const bool arret = ArretDemande();
  if (!arret) FClientBasNiveau->SetMajEnAttente(true);
  AFin(arret, nullptr);
}

void TClientSvcMajGraphique::SignalerEchec(const std::exception& E)
{
  if (TRef<IErreurTypeMimeNonValide> mime = ErreurTypeMime(E))
  {
    // AfficherErreur does not go through Informer, so the test for a stop has to be made here as
    // well.
    if (!ArretDemande())
      TFrameAfficHtml::AfficherErreur(LoadResString(ClientSvcMajGraphique_RS_MiseAJourImpossible),
                                      LoadResString(ClientSvcMajGraphique_RS_Proxy), E.what(), mime->GetContenu());
    return;
  }
  Informer(E.what());
}

void TClientSvcMajGraphique::MettreAJourDerniereVersion(bool AAutomatique, TFinSvcMaj<bool> AFin)
{
  TRef<TClientSvcMajGraphique> moi(this);
  const TypeVersion courante = GetInformationApplication()->Version();
  // Shared because two ways out use the same completion: finir, and the direct answer for an
  // automatic check that may not update at start.
  auto fin = std::make_shared<TFinSvcMaj<bool>>(std::move(AFin));
  const auto finir = [moi, fin](std::exception_ptr AErreur) { moi->Conclure(AErreur, *fin); };
  FClientBasNiveau->ChercherDerniereVersion(!AAutomatique, [moi, courante, AAutomatique, fin, finir](const TypeVersion& ATrouvee,
                                                                                                    std::exception_ptr AErreur) {
    if (AErreur) return finir(AErreur);
    moi->FClientBasNiveau->SetMeilleureVersion(ATrouvee);
    // Not at start: the version is only noted, the scheduled update left as it is.
    if (AAutomatique && !moi->GetParam().MajDemarrage) return (*fin)(moi->ArretDemande(), nullptr);
    // Strictly newer: an equal version falls through to the message that the program is up to
    // date.
    if (ATrouvee > courante)
    {
      moi->FClientBasNiveau->VersionDisponible(ATrouvee, [moi, ATrouvee, finir](bool ADisponible, std::exception_ptr AErreur) {
        if (AErreur) return finir(AErreur);
        // The exception is caught here and handed to finir, so that a refusal still ends the
        // procedure through AFin instead of escaping into the caller of this completion.
        try
        {
          moi->VerifierArretPossible();
        }
        catch (...)
        {
          return finir(std::current_exception());
        }
        // Asked after the stop check, so the user is not offered an installation that would be
        // refused anyway.
        if (!moi->Confirmer(LoadResString(ADisponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                                      : ClientSvcMajGraphique_RS_TelechargerEtInstaller)))
          return finir(nullptr);
        moi->Installer(ATrouvee, ADisponible, finir);
      });
      return;
    }
    // An automatic check that finds nothing stays silent.
    if (!AAutomatique) moi->Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
    finir(nullptr);
  });
}

void TClientSvcMajGraphique::MettreAJourVersion(const TypeVersion& AVersion, bool AFacultative, bool AAutomatique,
                                                TFinSvcMaj<bool> AFin)
{
  FClientBasNiveau->SetMeilleureVersion(AVersion);
  const TypeVersion courante = GetInformationApplication()->Version();
  if (!VersionAcceptablePourMaj(courante, AVersion))
  {
    // Nothing acceptable to install, so the pending update is cleared, where Conclure would have
    // set it again.
    FClientBasNiveau->SetMajEnAttente(false);
    if (!AAutomatique) Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
    // Posted rather than called, so that AFin does not run before this method has returned, as
    // with the calls to the service.
    PosterCompletionAppel([fin = std::move(AFin)] { fin(false, nullptr); });
    return;
  }
  TRef<TClientSvcMajGraphique> moi(this);
  const auto finir = [moi, fin = std::move(AFin)](std::exception_ptr AErreur) { moi->Conclure(AErreur, fin); };
  const bool sauter = AAutomatique && !GetParam().MajDemarrage;
  FClientBasNiveau->VersionDisponible(AVersion, [moi, AVersion, AFacultative, AAutomatique, sauter, finir](bool ADisponible,
                                                                                                         std::exception_ptr AErreur) {
    if (AErreur) return finir(AErreur);
    try
    {
      moi->VerifierArretPossible();
    }
    catch (...)
    {
      return finir(std::current_exception());
    }
    const std::string question = LoadResString(ADisponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                                           : ClientSvcMajGraphique_RS_TelechargerEtInstaller);
    // An optional version is offered automatically only when start updates are on and it is
    // already downloaded: automatic with ADisponible false asks nothing, while a manual request
    // asks either way. A required version is offered in each case, with the reason put before the
    // question.
    const bool proceder = AFacultative ? !sauter && (!AAutomatique || ADisponible) && moi->Confirmer(question)
                                       : moi->Confirmer(LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n" + question);
    if (!proceder) return finir(nullptr);
    moi->Installer(AVersion, ADisponible, finir);
  });
}

void TClientSvcMajGraphique::LancerEtTerminer(const std::string& AExecutable)
{
  // Started before the end is asked: if the start raises, this program goes on running.
  FActions.Lancer(AExecutable);
  FActions.TerminerApplication();
}

// ---------------------------------------------------------------------------

void TClientSvcMajGraphiqueSecondaire::InstallerVersionCompatible(const TypeVersion& AVersion, bool, TFinSvcMaj<bool> AFin)
{
  TRef<TClientSvcMajGraphiqueSecondaire> moi(this);
  const std::string connexion = LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible);
  FClientBasNiveau->LaVersionEstInstallee(AVersion, [moi, AVersion, connexion, fin = std::move(AFin)](const std::string& AChemin,
                                                                                                     std::exception_ptr AErreur) {
    // Unlike the other two procedures, errors go to AFin as they are and are not shown here.
    if (AErreur) return fin(false, AErreur);
    // A path means the version is already installed, so it is started after a notice, without a
    // question.
    if (!AChemin.empty())
    {
      moi->Informer(connexion + "\r\n" + LoadResString(ClientSvcMajGraphique_RS_VersionCompatibleInstallee));
      moi->LancerEtTerminer(AChemin);
      return fin(true, nullptr);
    }
    if (!moi->Confirmer(connexion + "\r\n\r\n" +
                        Format(LoadResString(ClientSvcMajGraphique_RS_InstallerVersionCompatible_S), {AVersion.EnChaine()})))
      return fin(false, nullptr);
    moi->FClientBasNiveau->InstallerVersionMajeure(AVersion, [moi, fin](const std::string& AInstalle, std::exception_ptr AErreur) {
      if (AErreur) return fin(false, AErreur);
      // No error but no path either: there is nothing to start, so the program keeps running and
      // AFin gets false.
      if (AInstalle.empty()) return fin(false, nullptr);
      moi->LancerEtTerminer(AInstalle);
      fin(true, nullptr);
    });
  });
}
