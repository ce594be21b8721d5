#include "relay/PersonnalisationZororo.h"

#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/security/JetonsLogin.h"
#include "relay/security/SessionsUtilisateurs.h"

KV_CLASSE_IMPL(TInformationsMachineAEtats)
KV_CLASSE_IMPL(TPersonnalisationZororo)
KV_CLASSE_IMPL(TGestionClientZororo)
KV_CLASSE_IMPL(TFournisseurServeurPrincipalZororo)

namespace
{
// The main server's endpoint: mask 8, reached through the relay's server-facing peer (mask 4).
constexpr std::int32_t cFonctionsServeurPrincipal = 8;
constexpr std::int32_t cFonctionsPasserelle = 4;
}  // namespace

void TInformationsMachineAEtats::AffecterLogue(bool ALogue)
{
  FLogue = ALogue;
  if (!ALogue) return;
  const auto top = static_cast<std::uint64_t>(TickCountActuel());
  FTopLogin = top;
  FTopDernierEchange = top;
}

TPersonnalisationZororo::TPersonnalisationZororo(IManagerGestionnairesLoginClient* AManager, IInterlocuteur* AInterlocuteurLien,
                                                 IGestionJetonsLogin* AJetons, IGestionSessionsUtilisateurs* ASessions,
                                                 INotifieurChangementSession* ANotifieurSessions, TypeTrace ATrace,
                                                 TypeDeconnexion ADeconnecter)
    : TObjetInterfacable(true),
      FManager(AManager),
      FInterlocuteurLien(AInterlocuteurLien),
      FJetons(AJetons),
      FSessions(ASessions),
      FNotifieurSessions(ANotifieurSessions),
      FTrace(std::move(ATrace)),
      FDeconnecter(std::move(ADeconnecter))
{
}

TPersonnalisationZororo::~TPersonnalisationZororo() = default;

void TPersonnalisationZororo::PasserAEtat(std::int32_t AEtape)
{
  if (FTrace) FTrace(Format(LoadResString(PersonnalisationZororo_RS_PassageEtat), {std::to_string(FEtape), std::to_string(AEtape)}));
  FEtape = AEtape;
  if (AEtape != EPZ_Logue) return;
  try
  {
    DeclarerPasserelle();
  }
  catch (const std::exception& E)
  {
    // The relay stays logged in; the relayed programs' logins are just not followed.
    if (FTrace) FTrace(E.what());
  }
}

void TPersonnalisationZororo::DeclarerPasserelle()
{
  TRef<IInterlocuteur> serveur = TryGetInterlocuteurAccessible(cFonctionsServeurPrincipal, cFonctionsPasserelle);
  TRef<IServiceSignalementCallbackPasserelle> service =
      serveur ? serveur->GetListeProxies().TryService<IServiceSignalementCallbackPasserelle>() : nullptr;
  if (!service) throw Exception(PersonnalisationZororo_RS_PasserelleSansServeur);
  // The previous declaration's callback goes: its tokens and sessions with it.
  FPasserelle = NouveauRef<TCallbackPasserelleLogin>(FManager.get(), FInterlocuteurLien.get(), FJetons.get(), FSessions.get(),
                                                     serveur->GetIdentifiant(), FNotifieurSessions.get());
  service->SignalerNouvellePasserelleLogin(FInterlocuteurLien->GetIdentifiant(),
                                           TRef<ICallbackPasserelleLogin>(FPasserelle.get()));
}

namespace
{
// The main server's services are loaded on first use of its endpoint's image.
TRef<IInterlocuteur> Actif(TRef<IInterlocuteur> AServeur)
{
  if (AServeur && AServeur->EstImage() && !AServeur->EstActif()) AServeur->Activer(nullptr);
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

void TPersonnalisationZororo::OublierPasserelle()
{
  if (FPasserelle) FPasserelle->Liberer(true, std::string());
  FPasserelle = nullptr;
}

void TPersonnalisationZororo::DeconnecterClient()
{
  if (FDeconnecter) FDeconnecter();
}

std::string TGestionClientZororo::TexteRaison(TypeModeDeconnexionApplicatif AMode)
{
  switch (AMode)
  {
    case MDA_DeconnexionParAdministrateur: return LoadResString(GestionClientZororo_RS_InterrompueParAdministrateur);
    case MDA_DeconnexionParAdministrateurAvantRedemarrage:
      return LoadResString(GestionClientZororo_RS_InterrompueAvantRemiseEnService);
    default: return NomModeDeconnexion(AMode);
  }
}

void TGestionClientZororo::SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode)
{
  if (FJournal) FJournal(TexteRaison(AMode));
}
