/*
 * Keeps the console's copy of a relay's link to its main server and sends the commands that change
 * it. Actualiser fills the copy by two asynchronous readings, and the getters answer from that
 * copy without a call. The setters and the connect or disconnect commands go straight to the relay
 * and leave the copied state and parameters alone; a later refresh brings in their effect.
 * Connecting and disconnecting first pass through the entity's unlock, then start a short series
 * of refreshes once the relay has accepted.
 */
#include "console/servers/GestionASConnexionServeurSecondaire.h"

#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "framework/application/I_MessageSimple.h"

KV_CLASSE_IMPL(TGestionASConnexionServeurSecondaire)

namespace gestion_as_connexion_serveur_secondaire
{
// While the relay links or unlinks, its screens follow for four seconds.
constexpr std::int64_t DUREE_SUIVI_MS = 4000;
// With 4000 ms of follow-up, a 400 ms period leaves room for about ten refreshes.
constexpr std::int64_t PERIODE_SUIVI_MS = 400;
}  // namespace gestion_as_connexion_serveur_secondaire
using namespace gestion_as_connexion_serveur_secondaire;

TGestionASConnexionServeurSecondaire::TGestionASConnexionServeurSecondaire(TGestionServeurAdministre* AZororo)
    : TObjetInterfacable(false), FZororo(AZororo)
{
  // AZororo must not be null: it is used here without a test, and the other methods rely on it.
  FZororo->EnregistrerObjet(ClasseStatique(), this, true, true, true);
}

TGestionASConnexionServeurSecondaire::~TGestionASConnexionServeurSecondaire() = default;

bool TGestionASConnexionServeurSecondaire::ServiceOffert() const
{
  return FZororo->Etat().ServiceOffert(IServiceASConnexionServeurSecondaire::IID);
}

std::int32_t TGestionASConnexionServeurSecondaire::GetEtatConnexion()
{
  // Tested before Connecte, so the order decides when both flags are set: ReconnexionAutomatique
  // and Connecte both true give 1, not 2.
  if (FEtatConnexion.ReconnexionAutomatique) return ECS_Reconnexion;
  if (FEtatConnexion.Connecte) return ECS_Connecte;
  return ECS_Deconnecte;
}

void TGestionASConnexionServeurSecondaire::Actualiser()
{
  if (!ServiceOffert()) return;
  using TService = IServiceASConnexionServeurSecondaire;
  TEtatServeurAdministre& etat = FZororo->Etat();
  // Both leave at once, in this order; each value lands as it comes.
  etat.Appeler<TService>(TypeSujetServeur::Lien, &TService::GetInfosEtatConnexionServeur)
      .Puis([this](TReponseAppel<TypeInfosEtatConnexionServeur>& R) {
        // The two readings succeed or fail separately: a failed one keeps its old values while the
        // other may still be stored.
        if (!R.Reussi()) return;
        FEtatConnexion = R.Resultat();
        // Counted even when the state read is the same as before, which lets a reader tell a fresh
        // answer from an old one. Raised before the signal so that the screens see the new count.
        ++FLecturesEtat;
        FZororo->Etat().Signaler(TypeSujetServeur::Lien);
      });
  etat.Appeler<TService>(TypeSujetServeur::Lien, &TService::GetParametresConnexion)
      .Puis([this](TReponseAppel<TypeParametresConnexion>& R) {
        if (!R.Reussi()) return;
        FParametresConnexion = R.Resultat();
        FZororo->Etat().Signaler(TypeSujetServeur::Lien);
      });
}

void TGestionASConnexionServeurSecondaire::SetAdresseIp(const std::string& AAdresse)
{
  using TService = IServiceASConnexionServeurSecondaire;
  // FParametresConnexion is not touched: GetAdresseIp keeps answering the old address until a
  // later Actualiser has read the parameters again.
  FZororo->Etat()
      .Appeler<TService>(TypeSujetServeur::Lien, &TService::SetAdresseIpServeur, AAdresse)
      .Puis([](TReponseAppel<void, std::string>& R) {
        if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
      });
}

void TGestionASConnexionServeurSecondaire::SetPortTcp(std::uint16_t APort)
{
  using TService = IServiceASConnexionServeurSecondaire;
  // As for the address, GetPortTcp changes only with the next successful reading of the
  // parameters.
  FZororo->Etat()
      .Appeler<TService>(TypeSujetServeur::Lien, &TService::SetPortTcpServeur, APort)
      .Puis([](TReponseAppel<void, std::uint16_t>& R) {
        if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
      });
}

void TGestionASConnexionServeurSecondaire::BasculerConnexion()
{
  // Decided on the last state read, which may lag behind the relay. A link that is reconnecting
  // (1) counts as not disconnected, so the toggle stops it.
  if (GetEtatConnexion() == ECS_Deconnecte)
    Connecter();
  else
    Deconnecter();
}

void TGestionASConnexionServeurSecondaire::Connecter()
{
  // The relay takes the link's login from an administrator only: a locked console logs in first.
  std::weak_ptr<void> presence = FZororo->Presence();
  FZororo->Deverrouiller([this, presence](bool ADeverrouille) {
    // The unlock may answer after the entity has gone, and this object with it, since the entity
    // owns it. Presence is therefore tested before ServiceOffert, which goes through FZororo.
    if (!ADeverrouille || presence.expired() || !ServiceOffert()) return;
    std::string login, motDePasse;
    // An empty enciphered value means no login has been kept yet: the entry then opens with no
    // proposal.
    const std::string propose = FLoginConnexion.FValeurChiffree.empty() ? std::string() : FLoginConnexion.Valeur();
    const bool saisi = DemanderIdentification(std::string(), std::string(), propose, login, motDePasse);
    // Tested a second time because the entity can go away while the login entry is open; the lines
    // below write to members.
    if (!saisi || presence.expired()) return;
    // The login stays in the object as the proposal for the next connection; the password is held
    // only in locals here.
    FLoginConnexion = TypeLoginChiffre::Create(login);
    const TypeMotDePasseChiffre motDePasseChiffre = TypeMotDePasseChiffre::Create(motDePasse);
    // Handed to the entity before the call leaves, so this happens whether or not the relay then
    // accepts the login.
    FZororo->MemoriserIdentifiants(FLoginConnexion, motDePasseChiffre);
    using TService = IServiceASConnexionServeurSecondaire;
    FZororo->Etat()
        .Appeler<TService>(TypeSujetServeur::Lien, &TService::SeConnecterAuServeur, FLoginConnexion, motDePasseChiffre)
        .Puis([this](TReponseAppel<void, TypeLoginChiffre, TypeMotDePasseChiffre>& R) {
          if (!R.Reussi())
          {
            SignalerErreurSimpleSansTitre(R.MessageErreur());
            return;
          }
          // The answer carries no link state, so the repeated refreshes, through Actualiser, are
          // what show the link coming up.
          FZororo->ActualiserPendant(gestion_as_connexion_serveur_secondaire::DUREE_SUIVI_MS,
                                     gestion_as_connexion_serveur_secondaire::PERIODE_SUIVI_MS);
        });
  });
}

void TGestionASConnexionServeurSecondaire::Deconnecter()
{
  std::weak_ptr<void> presence = FZororo->Presence();
  FZororo->Deverrouiller([this, presence](bool ADeverrouille) {
    // Same guard as in Connecter, with presence tested before FZororo is used; no login is asked
    // beyond the unlock.
    if (!ADeverrouille || presence.expired() || !ServiceOffert()) return;
    using TService = IServiceASConnexionServeurSecondaire;
    FZororo->Etat()
        .Appeler<TService>(TypeSujetServeur::Lien, &TService::SeDeconnecterDuServeur)
        .Puis([this](TReponseAppel<void>& R) {
          if (!R.Reussi())
          {
            SignalerErreurSimpleSansTitre(R.MessageErreur());
            return;
          }
          // Reached only on success: after a refusal the message is shown and no follow-up starts.
          FZororo->ActualiserPendant(gestion_as_connexion_serveur_secondaire::DUREE_SUIVI_MS,
                                     gestion_as_connexion_serveur_secondaire::PERIODE_SUIVI_MS);
        });
  });
}
