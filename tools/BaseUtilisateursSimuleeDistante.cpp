#include "tools/BaseUtilisateursSimuleeDistante.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "tools/AppelAttendu.h"

KV_SERVICE_IMPL(IServiceBaseUtilisateursSimulee)

TCopieBaseUtilisateursDistante::TCopieBaseUtilisateursDistante(IInterlocuteur* AImage, TGestionnaireInvocateursMultiplesCS& ANotifications,
                                                               IAttente* AAttente)
    : FImage(AImage), FNotifications(ANotifications), FAttente(AAttente)
{
  FControle = FImage->GetListeProxies().Service<IServiceBaseUtilisateursSimulee>();
  if (!FControle) throw Exception(std::string("Serveur de la base utilisateurs simulée introuvable"));
  ActiverChiffrementCanalOrigine(FImage.get(),
                                 essai::AppelAttendu(FAttente.get(), FControle, &IServiceBaseUtilisateursSimulee::DonnerCle));
}

TCopieBaseUtilisateursDistante::~TCopieBaseUtilisateursDistante() { NePlusSuivre(); }

void TCopieBaseUtilisateursDistante::Suivre(TBaseXiUTI* ACopie)
{
  // One copy is followed at a time: a second call first detaches the previous one.
  NePlusSuivre();
  std::vector<TypeServeurDonnees> serveurs;
  std::vector<TypeGroupeUtilisateurs> groupes;
  std::vector<TypeUtilisateur> utilisateurs;
  std::vector<TypeAffectationUtilisateur> affectations;
  essai::AppelAttendu(FAttente.get(), FControle, &IServiceBaseUtilisateursSimulee::Image, serveurs, groupes, utilisateurs,
                      affectations);
  FSuiveur = NouveauRef<TSuiveurCopieBaseUtilisateurs>(ACopie);
  // Loaded before subscribing, so a notified change lands on a copy already filled.
  FSuiveur->Charger(serveurs, groupes, utilisateurs, affectations);
  FNotifications.InvocateurDe<ISuiveurBaseUtilisateursSimulee>().Abonner(
      static_cast<ISuiveurBaseUtilisateursSimulee*>(FSuiveur.get()), false);
  // The lambda holds its own reference on the image, not this object. A service the peer lacks
  // gives null.
  TRef<IInterlocuteur> image = FImage;
  ACopie->DefinirFournisseurServices([image](const TGUID& AIID) -> TRef<IInterface> {
    TRef<IInterface> service;
    return image->GetListeProxies().TryGetServiceDeGuid(AIID, service) ? service : nullptr;
  });
}

void TCopieBaseUtilisateursDistante::NePlusSuivre()
{
  // Makes a repeated call harmless, as when the destructor follows an explicit one.
  if (!FSuiveur) return;
  FNotifications.InvocateurDe<ISuiveurBaseUtilisateursSimulee>().Desabonner(
      static_cast<ISuiveurBaseUtilisateursSimulee*>(FSuiveur.get()));
  // Must precede the release below: the copy is reached through FSuiveur.
  FSuiveur->Copie()->DefinirFournisseurServices(nullptr);
  FSuiveur = nullptr;
}
