// The instantiators of the user base, one chain: TInstanciateurBaseUTI gives the user
// base's file class and formats; TInstanciateurBaseUTIClient makes the pair a client
// copy of the main server's base (publication peer, state subscriber, notifications of
// commands); TInstanciateurBaseUTIZororo adds the relay's choices (mono-server mode,
// version 8.0.10.<n>, its product, initial rows). Main-thread objects.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "relay/security/InstanciateurBaseAvecSession.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"

class TGestionNotificationsCommandesModifications;

using TProcAjoutObjetsSpecifiques = std::function<void(TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase)>;

class TInstanciateurBaseUTI : public TInstanciateurBaseAvecSession, public virtual IInstanciateurPaireBaseUTI
{
  KV_CLASSE(TInstanciateurBaseUTI, TInstanciateurBaseAvecSession)
  KV_INTERFACES(IInstanciateurPaireBaseUTI)
  TInstanciateurBaseUTI(TRef<IMemorisationJetonLogin> AMemorisationJeton, TRef<IInformationApplication> AInformationApplication,
                        TRef<IInterface> AFournisseur, TRef<IAccesseurLectureSessionCourante> ASessionCourante,
                        TRef<INotifieurEventImpactantSession> ANotifieurSession, TRef<IInterface> AChiffrementClient);

  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override;
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override;
  TPaireBase Instancier() override { return InstancierPaire(ModeBaseUtilisateursPropre); }

protected:
  TRef<IInterface> FChiffrementClient;
};

class TInstanciateurBaseUTIClient : public TInstanciateurBaseUTI
{
  KV_CLASSE(TInstanciateurBaseUTIClient, TInstanciateurBaseUTI)
  TInstanciateurBaseUTIClient(TRef<IMemorisationJetonLogin> AMemorisationJeton,
                              TRef<IInformationApplication> AInformationApplication,
                              TRef<IAccesseurLectureSessionCourante> ASessionCourante,
                              TRef<INotifieurEventImpactantSession> ANotifieurSession, TRef<IInterface> AChiffrementClient,
                              TRef<TFournisseurInterlocuteurPublic> AFournisseurInterlocuteur, std::int32_t AMasque,
                              std::uint8_t AOptionsGroupes, TProcAjoutObjetsSpecifiques AAjoutObjets);
  ~TInstanciateurBaseUTIClient() override;

  // --- IInstanciateurPaireBaseUTI
  TPaireBase InstancierPaire(std::int32_t AMode) override;

  // The copy tells the server it closes, then leaves its publication.
  void Delier(TNetBase* ABase) override;
  // Publication endpoints are found through it; binding a copy is the inherited one
  // (on the route the copy came by, never by a declared mask alone).
  IInterlocuteur* InterlocuteurInstanciateur() override;
  // The published peer whose attributes match the mask.
  TRef<IInterlocuteur> InterlocuteurPublication();
  std::int32_t Masque() const { return FMasque; }
  std::uint8_t OptionsGroupes() const { return FOptionsGroupes; }

private:
  TRef<TFournisseurInterlocuteurPublic> FFournisseurInterlocuteur;
  std::int32_t FMasque;
  std::uint8_t FOptionsGroupes;
  TProcAjoutObjetsSpecifiques FAjoutObjets;
  TRef<IInterlocuteur> FInterlocuteurCourant;
};

class TInstanciateurBaseUTIZororo : public TInstanciateurBaseUTIClient
{
  KV_CLASSE(TInstanciateurBaseUTIZororo, TInstanciateurBaseUTIClient)
  TInstanciateurBaseUTIZororo(TRef<IMemorisationJetonLogin> AMemorisationJeton, TRef<IInformationApplication> AInformationApplication,
                              TRef<IAccesseurLectureSessionCourante> ASessionCourante,
                              TRef<INotifieurEventImpactantSession> ANotifieurSession, TRef<IInterface> AChiffrementClient,
                              TypeProduitKovalin AProduit, std::uint8_t ADernierNumero);

  TPaireBase InstancierPaire(std::int32_t AMode) override;

private:
  TypeProduitKovalin FProduit;
  std::uint8_t FDernierNumero;
};

// Applies to the local tables the server-state changes the main server broadcasts.
// Owned by its base object (registered under its class), which it outlives never.
class TAbonneModificationEtatServeursUTI : public TObjetInterfacable, public virtual INotifieurCSModificationDonneesRAMUTI
{
  KV_CLASSE(TAbonneModificationEtatServeursUTI, TObjetInterfacable)
  KV_INTERFACES(INotifieurCSModificationDonneesRAMUTI)
  // Registers itself in ABaseXi and subscribes to AGestionnaire's multicast notifier.
  TAbonneModificationEtatServeursUTI(TBaseXiUTI* ABaseXi, TGestionnaireInvocateursMultiples* AGestionnaire);
  ~TAbonneModificationEtatServeursUTI() override;

  // --- INotifieurCSModificationDonneesRAMUTI: a number without row is ignored; fewer
  // than 16 bytes of AUtilisePar are refused before anything changes.
  void SurModificationEtatServeurDonnees(std::uint32_t ANumeroServeurDonnees, TypeEtatServeur AEtat,
                                         const TBytes& AUtilisePar) override;
  void SurModificationEtatServeurSecondaire(std::uint32_t ANumeroServeurSecondaire, TypeEtatServeur AEtat,
                                            const TBytes& AUtilisePar) override;

private:
  TBaseXiUTI* FBaseXi;
  TGestionnaireInvocateursMultiples* FGestionnaire;
  std::uint64_t FAbonnement = 0;
};
