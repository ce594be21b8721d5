// The main server's user-base side in a process of its own: the stand-in's base and
// services served on a local socket (name given on the command line), every change
// notified to the peers that follow it. Says "PRET 1" once listening; stops when its
// input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/BaseUtilisateursSimuleeDistante.h"

namespace
{
// The main server's services and the stand-in's control, on the stand-in's object.
class TServicesBaseUtilisateursSimulee : public TServiceInvocable,
                                         public virtual IServiceServeurDonnees,
                                         public virtual IServiceUtilisateur,
                                         public virtual IServiceAffectationUtilisateur,
                                         public virtual IServiceSignalementNetBaseDistante,
                                         public virtual IServiceBaseUtilisateursSimulee,
                                         public KV_AVEC_CONTEXTE(IServiceBaseUtilisateursSimulee, DonnerCle)
{
public:
  // The same five interfaces stand in the base list, in this macro and in DefinirProxies. A
  // service added to one place has to be added to the others, so keep the three in step.
  KV_INTERFACES(IServiceServeurDonnees, IServiceUtilisateur, IServiceAffectationUtilisateur, IServiceSignalementNetBaseDistante,
                IServiceBaseUtilisateursSimulee)
  using Heritee = TServiceInvocable;
  TServicesBaseUtilisateursSimulee(TListeProxiesServicesInvocables* AListe, TServeurBaseUtilisateursSimule* AServeur)
      : TServiceInvocable(AListe), FServeur(AServeur)
  {
  }
  // Records one proxy per service interface. Only DonnerCle gets a special authorisation; the
  // methods of the other four interfaces keep what RecenserInterface gives them.
  void DefinirProxies() override
  {
    // DonnerCle is the call that gives the caller its channel key, so it cannot depend on that key
    // already being shared. The flag puts this one method under the default channel key instead.
    RecenserInterface<IServiceBaseUtilisateursSimulee>()->TrouverMethode("DonnerCle")->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserInterface<IServiceServeurDonnees>();
    RecenserInterface<IServiceUtilisateur>();
    RecenserInterface<IServiceAffectationUtilisateur>();
    RecenserInterface<IServiceSignalementNetBaseDistante>();
  }

  // The call context identifies whose channel is meant, which is why this method takes it while
  // the others take plain arguments. The key obtained while activating encryption on that channel
  // is the return value, so activation and answer belong to the same call.
  TBytes DonnerCle(const TContexteAppel& AAppel) override
  {
    TBytes cle;
    ActiverChiffrementCanalAppelant(AAppel, cle);
    return cle;
  }
  void Image(std::vector<TypeServeurDonnees>& AServeurs, std::vector<TypeGroupeUtilisateurs>& AGroupes,
             std::vector<TypeUtilisateur>& AUtilisateurs, std::vector<TypeAffectationUtilisateur>& AAffectations) override
  {
    FServeur->Image(AServeurs, AGroupes, AUtilisateurs, AAffectations);
  }
  std::int32_t NombreCreations() override { return FServeur->NombreCreations(); }

  // Creer has two overloads, told apart by their arguments alone: this one takes a system name and
  // a flag, the next a person's details. Both give the new number back through ANumeroCree, filled
  // by the base.
  void Creer(const std::string& ANomSysteme, bool ADevenirAdmin, std::uint32_t& ANumeroCree) override
  {
    FServeur->Creer(ANomSysteme, ADevenirAdmin, ANumeroCree);
  }
  void Creer(const std::string& ACivilite, const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
             const TypeFonctionsUtilisateur& AFonctions, std::uint32_t& ANumeroCree) override
  {
    FServeur->Creer(ACivilite, ANom, APrenom, ALogin, AFonctions, ANumeroCree);
  }
  void Supprimer(std::uint32_t ANumeroUtilisateur) override { FServeur->Supprimer(ANumeroUtilisateur); }
  void CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
                                       const TypeMotDePasseChiffre& AMotDePasse) override
  {
    FServeur->CreerPremierSuperAdministrateur(ANom, APrenom, ALogin, AMotDePasse);
  }
  void AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroGroupe,
                                   std::uint32_t& ANumeroCreeOuModifie) override
  {
    FServeur->AffecterUtilisateurAuGroupe(ANumeroServeurDonnees, ANumeroUtilisateur, ANumeroGroupe, ANumeroCreeOuModifie);
  }
  void SignalerFermeture() override { FServeur->SignalerFermeture(); }

private:
  // Not owned: main holds the reference. There the base is declared before the services and so
  // outlives them, which every forwarding method relies on.
  TServeurBaseUtilisateursSimule* FServeur;
};

// Each change goes to the images of this endpoint in the followers' processes.
class TSuiveurNotifie : public TObjetInterfacable, public virtual ISuiveurBaseUtilisateursSimulee
{
public:
  KV_INTERFACES(ISuiveurBaseUtilisateursSimulee)
  using Heritee = TObjetInterfacable;
  explicit TSuiveurNotifie(IInterlocuteur* APoint) : TObjetInterfacable(true), FPoint(APoint) {}
  void SurServeurDonneesCree(const TypeServeurDonnees& AServeur, std::uint32_t ANumero) override
  {
    Declencheur().SurServeurDonneesCree(AServeur, ANumero);
  }
  void SurUtilisateurCree(const TypeUtilisateur& AUtilisateur, std::uint32_t ANumero) override
  {
    Declencheur().SurUtilisateurCree(AUtilisateur, ANumero);
  }
  void SurAffectationCreee(const TypeAffectationUtilisateur& AAffectation, std::uint32_t ANumero) override
  {
    Declencheur().SurAffectationCreee(AAffectation, ANumero);
  }
  void SurUtilisateurSupprime(std::uint32_t ANumero) override { Declencheur().SurUtilisateurSupprime(ANumero); }

private:
  // Looks the trigger up again at each notification instead of keeping it. It goes through the
  // same manager on which main declares the follower proxies, so that declaration must come before
  // the first change in the base.
  ISuiveurBaseUtilisateursSimulee& Declencheur()
  {
    return FPoint->GetGestionnaireCS()
        .InvocateurDe<ISuiveurBaseUtilisateursSimulee>()
        .Declencheur<ISuiveurBaseUtilisateursSimulee>();
  }
  IInterlocuteur* FPoint;
};

struct TDeclSuiveur : TDeclProxyNotification
{
  using TDeclProxyNotification::TDeclProxyNotification;
  void DefinirProxies() override
  {
    // The nested temporaries live until the end of the full expression, so the raw pointers from
    // get() stay valid while DeclarerProxy runs. Splitting the line would require named
    // references.
    DeclarerProxy(ProxyNotification(DescriptionService(TypeInfo<ISuiveurBaseUtilisateursSimulee>()).get()).get());
  }
};

// Called once per pass of the main loop, so it must not block. Each call consumes at most one
// byte: with three bytes pending and then a close, three calls return false and the fourth returns
// true.
bool EntreeFermee()
{
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // A zero timeout returns at once. Nothing pending and a failed poll, such as one interrupted by
  // a signal, both count as still open.
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  // Poll also reports a hang-up, though only POLLIN is asked for. Read then gives 0 at end of
  // input; a read error, -1, ends the process in the same way.
  return ::read(STDIN_FILENO, &c, 1) <= 0;
}
}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <pipe name>\n", argv[0]);
    return 2;
  }
  auto boucle = CreerBoucleAsio();
  // Built on the raw loop pointer, and itself lent to the objects of the block below. The braces
  // make those local references go first, then this one, then the loop.
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  {
    auto tube = NouveauRef<TPointDAttacheServeurTubesNommes>(argv[1], 0x40080003u, 0u, 255u, 65536u, 65536u, 50u, "D:(A;;GA;;;WD)");
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x10u, attente.get(), nullptr);
    auto connecteur = NouveauRef<TConnecteurServiceCommunication>(tube.get(), attente.get(), fabrique.get(), 14);
    // The endpoint takes a new GUID at each start, so two runs do not share an identity.
    auto point = NouveauRef<TInterlocuteurServiceCommunication>(FONCTIONS_BASE_UTILISATEURS_SIMULEE, connecteur.get(), nullptr, true,
                                                                TKVFactoryGUID::NouveauGUID());
    DeclarerProxiesNotification<TDeclSuiveur>(point->GetGestionnaireCS(),
                                              CreerInvocateurNotificationInterlocuteur(point.get(), 0x100).get());
    auto serveur = NouveauRef<TServeurBaseUtilisateursSimule>();
    auto suiveur = NouveauRef<TSuiveurNotifie>(point.get());
    // The follower is attached before the endpoint connects, so a change requested by the first
    // peer is already notified.
    serveur->AjouterSuiveur(suiveur.get());
    auto services = CreerServiceInvocable<TServicesBaseUtilisateursSimulee>(&point->GetListeProxies(), serveur.get());
    point->Connecter(true);
    std::printf("PRET 1\n");
    // Standard output to a pipe is buffered in full, so without the flush a parent waiting for the
    // ready line would not see it while the loop runs.
    std::fflush(stdout);
    while (!EntreeFermee()) AttendreAvecDelai(attente.get(), 10);
    // Teardown starts at the source of the notifications: once the follower is detached, the base
    // no longer calls an object that is about to go. The list of service proxies is then emptied
    // before the services reference is dropped.
    serveur->RetirerSuiveur(suiveur.get());
    point->GetListeProxies().Vider();
    services = nullptr;
    point->SetRoutable(false);
  }
  attente = nullptr;
  return 0;
}
