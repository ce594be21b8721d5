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
  const auto* avecResultat = dynamic_cast<const EResultat*>(&E);
  if (!avecResultat || !avecResultat->Resultat()) return nullptr;
  if (auto mime = Supports<IErreurTypeMimeNonValide>(avecResultat->Resultat().get())) return mime;
  for (const TRef<IResultat>& r : avecResultat->Resultat()->GetTousLesResultats())
    if (auto mime = Supports<IErreurTypeMimeNonValide>(r.get())) return mime;
  return nullptr;
}
}  // namespace client_svc_maj_graphique

using namespace client_svc_maj_graphique;

TClientBasNiveauSvcMajGraphique::TClientBasNiveauSvcMajGraphique(TypeCollaborateursClientSvcMaj ACollaborateurs,
                                                                 const TypeParamClientSvcMaj& AParamDefaut, bool ADemarrer)
    : TClientBasNiveauSvcMaj(std::move(ACollaborateurs), AParamDefaut, NouveauRef<TPatienceInterlocuteur>(false).get(),
                             ADemarrer)
{
}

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
  FActions.Lancer = [](const std::string& AExecutable) {
    ExecuterShell(AExecutable, {}, std::filesystem::path(AExecutable).parent_path().string(), "open", false, 1, true, nullptr);
  };
  FActions.TerminerApplication = [] {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  };
}

void TClientSvcMajGraphique::DefinirActions(TypeActions AActions)
{
  if (AActions.Lancer) FActions.Lancer = std::move(AActions.Lancer);
  if (AActions.TerminerApplication) FActions.TerminerApplication = std::move(AActions.TerminerApplication);
}

bool TClientSvcMajGraphique::ArretDemande() { return FClientBasNiveau->GetArretPourMajDemande(); }

bool TClientSvcMajGraphique::Confirmer(const std::string& ATexte)
{
  if (ArretDemande()) return false;
  return QuestionMessageSimple(ATexte, {}) == RMS_Oui;
}

void TClientSvcMajGraphique::Informer(const std::string& ATexte)
{
  if (!ArretDemande()) SignalerMessageSimple(ATexte, {});
}

void TClientSvcMajGraphique::VerifierArretPossible()
{
  std::string raison;
  if (!FClientBasNiveau->ArretPossible(raison)) throw Exception(raison);
}

void TClientSvcMajGraphique::Installer(const TypeVersion& AVersion, bool ADisponible)
{
  if (!ADisponible) FClientBasNiveau->TelechargerVersion(AVersion);
  if (FClientBasNiveau->NombreAutresClientsDeMemeExecutable() != 0 &&
      !Confirmer(Format(LoadResString(ClientSvcMajGraphique_RS_PlusieursProcessus_S),
                        {GetInformationApplication()->NomApplication()})))
    return;
  FClientBasNiveau->InstallerVersion(AVersion);
}

bool TClientSvcMajGraphique::Conclure()
{
  const bool arret = ArretDemande();
  if (!arret) FClientBasNiveau->SetMajEnAttente(true);
  return arret;
}

void TClientSvcMajGraphique::SignalerEchec(const std::exception& E)
{
  if (TRef<IErreurTypeMimeNonValide> mime = ErreurTypeMime(E))
  {
    if (!ArretDemande())
      TFrameAfficHtml::AfficherErreur(LoadResString(ClientSvcMajGraphique_RS_MiseAJourImpossible),
                                      LoadResString(ClientSvcMajGraphique_RS_Proxy), E.what(), mime->GetContenu());
    return;
  }
  Informer(E.what());
}

bool TClientSvcMajGraphique::MettreAJourDerniereVersion(bool AAutomatique)
{
  try
  {
    const TypeVersion courante = GetInformationApplication()->Version();
    const TypeVersion trouvee = FClientBasNiveau->ChercherDerniereVersion(!AAutomatique);
    FClientBasNiveau->SetMeilleureVersion(trouvee);
    if (AAutomatique && !GetParam().MajDemarrage) return ArretDemande();
    if (trouvee > courante)
    {
      const bool disponible = FClientBasNiveau->VersionDisponible(trouvee);
      VerifierArretPossible();
      if (Confirmer(LoadResString(disponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                             : ClientSvcMajGraphique_RS_TelechargerEtInstaller)))
        Installer(trouvee, disponible);
    }
    else if (!AAutomatique)
      Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
  }
  catch (const std::exception& e)
  {
    SignalerEchec(e);
  }
  return Conclure();
}

bool TClientSvcMajGraphique::MettreAJourVersion(const TypeVersion& AVersion, bool AFacultative, bool AAutomatique)
{
  FClientBasNiveau->SetMeilleureVersion(AVersion);
  const TypeVersion courante = GetInformationApplication()->Version();
  if (!VersionAcceptablePourMaj(courante, AVersion))
  {
    FClientBasNiveau->SetMajEnAttente(false);
    if (!AAutomatique) Informer(LoadResString(ClientSvcMajGraphique_RS_DejaDerniereVersion));
    return false;
  }
  try
  {
    const bool sauter = AAutomatique && !GetParam().MajDemarrage;
    const bool disponible = FClientBasNiveau->VersionDisponible(AVersion);
    VerifierArretPossible();
    const std::string question = LoadResString(disponible ? ClientSvcMajGraphique_RS_VersionDisponible
                                                          : ClientSvcMajGraphique_RS_TelechargerEtInstaller);
    const bool proceder =
        AFacultative ? !sauter && (!AAutomatique || disponible) && Confirmer(question)
                     : Confirmer(LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible) + "\r\n" + question);
    if (proceder) Installer(AVersion, disponible);
  }
  catch (const std::exception& e)
  {
    SignalerEchec(e);
  }
  return Conclure();
}

void TClientSvcMajGraphique::LancerEtTerminer(const std::string& AExecutable)
{
  FActions.Lancer(AExecutable);
  FActions.TerminerApplication();
}

// ---------------------------------------------------------------------------

bool TClientSvcMajGraphiqueSecondaire::InstallerVersionCompatible(const TypeVersion& AVersion, bool)
{
  const std::string connexion = LoadResString(ClientSvcMajGraphique_RS_ConnexionImpossible);
  std::string chemin = FClientBasNiveau->LaVersionEstInstallee(AVersion);
  if (!chemin.empty())
  {
    Informer(connexion + "\r\n" + LoadResString(ClientSvcMajGraphique_RS_VersionCompatibleInstallee));
    LancerEtTerminer(chemin);
    return true;
  }
  if (!Confirmer(connexion + "\r\n\r\n" +
                 Format(LoadResString(ClientSvcMajGraphique_RS_InstallerVersionCompatible_S), {AVersion.EnChaine()})))
    return false;
  chemin = FClientBasNiveau->InstallerVersionMajeure(AVersion);
  if (chemin.empty()) return false;
  LancerEtTerminer(chemin);
  return true;
}
