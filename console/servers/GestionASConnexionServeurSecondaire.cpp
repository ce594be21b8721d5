#include "console/servers/GestionASConnexionServeurSecondaire.h"

#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/GestionServeurAdministre.h"
#include "framework/application/I_MessageSimple.h"

KV_CLASSE_IMPL(TGestionASConnexionServeurSecondaire)

namespace gestion_as_connexion_serveur_secondaire
{
// While the relay links or unlinks, its screens follow for four seconds.
constexpr std::int64_t DUREE_SUIVI_MS = 4000;
constexpr std::int64_t PERIODE_SUIVI_MS = 400;
}  // namespace gestion_as_connexion_serveur_secondaire
using namespace gestion_as_connexion_serveur_secondaire;

TGestionASConnexionServeurSecondaire::TGestionASConnexionServeurSecondaire(TGestionServeurAdministre* AZororo)
    : TObjetInterfacable(false), FZororo(AZororo)
{
  FZororo->EnregistrerObjet(ClasseStatique(), this, true, true, true);
}

TGestionASConnexionServeurSecondaire::~TGestionASConnexionServeurSecondaire() = default;

TRef<IServiceASConnexionServeurSecondaire> TGestionASConnexionServeurSecondaire::Service()
{
  TRef<IServiceASConnexionServeurSecondaire> service;
  if (!FZororo->TryGetService(service)) return nullptr;
  return service;
}

std::int32_t TGestionASConnexionServeurSecondaire::GetEtatConnexion()
{
  if (FEtatConnexion.ReconnexionAutomatique) return ECS_Reconnexion;
  if (FEtatConnexion.Connecte) return ECS_Connecte;
  return ECS_Deconnecte;
}

void TGestionASConnexionServeurSecondaire::Actualiser()
{
  TRef<IServiceASConnexionServeurSecondaire> service = Service();
  if (!service) return;
  FEtatConnexion = service->GetInfosEtatConnexionServeur();
  FParametresConnexion = service->GetParametresConnexion();
}

void TGestionASConnexionServeurSecondaire::SetAdresseIp(const std::string& AAdresse)
{
  try
  {
    FZororo->GetService<IServiceASConnexionServeurSecondaire>()->SetAdresseIpServeur(AAdresse);
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(e.what());
  }
}

void TGestionASConnexionServeurSecondaire::SetPortTcp(std::uint16_t APort)
{
  try
  {
    FZororo->GetService<IServiceASConnexionServeurSecondaire>()->SetPortTcpServeur(APort);
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(e.what());
  }
}

void TGestionASConnexionServeurSecondaire::BasculerConnexion()
{
  if (GetEtatConnexion() == ECS_Deconnecte)
    Connecter();
  else
    Deconnecter();
}

void TGestionASConnexionServeurSecondaire::Connecter()
{
  try
  {
    // The relay takes the link's login from an administrator only: a locked console logs in first.
    if (!FZororo->Deverrouiller()) return;
    TRef<IServiceASConnexionServeurSecondaire> service = Service();
    if (!service) return;
    std::string login, motDePasse;
    const std::string propose = FLoginConnexion.FValeurChiffree.empty() ? std::string() : FLoginConnexion.Valeur();
    if (!DemanderIdentification(std::string(), std::string(), propose, login, motDePasse)) return;
    FLoginConnexion = TypeLoginChiffre::Create(login);
    const TypeMotDePasseChiffre motDePasseChiffre = TypeMotDePasseChiffre::Create(motDePasse);
    FZororo->MemoriserIdentifiants(FLoginConnexion, motDePasseChiffre);
    service->SeConnecterAuServeur(FLoginConnexion, motDePasseChiffre);
    FZororo->ActualiserPendant(DUREE_SUIVI_MS, PERIODE_SUIVI_MS);
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(e.what());
  }
}

void TGestionASConnexionServeurSecondaire::Deconnecter()
{
  try
  {
    if (!FZororo->Deverrouiller()) return;
    TRef<IServiceASConnexionServeurSecondaire> service = Service();
    if (!service) return;
    service->SeDeconnecterDuServeur();
    FZororo->ActualiserPendant(DUREE_SUIVI_MS, PERIODE_SUIVI_MS);
  }
  catch (const std::exception& e)
  {
    SignalerErreurSimpleSansTitre(e.what());
  }
}
