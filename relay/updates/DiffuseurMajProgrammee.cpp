/*
 * Carries the update client's events to the clients of a peer through one-way notification
 * proxies. The constructor builds the proxies, takes their trigger as a subscriber and registers
 * it with the update client, so that events raised there go straight to the proxies. A second
 * subscription, on the peer, reacts to each new client and replays a pending schedule to it alone.
 * Both paths share the peer's notification recipient, which the replay changes only for the length
 * of its call.
 */
#include "relay/updates/DiffuseurMajProgrammee.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"

namespace
{
constexpr std::int32_t AutorisationsChiffrementParDefaut = 0x100;
// Keeps the 0x100 bit of the default and adds 0x2000, the one difference between the scheduled
// announcement and the other two.
constexpr std::int32_t AutorisationsDestinataireUnique = 0x2100;
}  // namespace

void TImplNotifCSMiseAJour::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IAbonneClientSvcMaj>());
  // Methods are found by their names as text: renaming one in the interface compiles without a
  // word and must be followed here.
  d->TrouverMethode("SurArretPourMaj")->SetAutorisationsSpeciales(AutorisationsChiffrementParDefaut);
  d->TrouverMethode("SurMajProgrammee")->SetAutorisationsSpeciales(AutorisationsDestinataireUnique);
  d->TrouverMethode("SurMajAnnulee")->SetAutorisationsSpeciales(AutorisationsChiffrementParDefaut);
  DeclarerProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), 0xFFFFFFFFu, true).get());
}

// Only a new image identifier matters: a newly connected client.
class TDiffuseurMajProgrammee::TAbonneNouveauxClients : public TAbonneInterlocuteurBase
{
public:
  explicit TAbonneNouveauxClients(TDiffuseurMajProgrammee* ADiffuseur) : FDiffuseur(ADiffuseur) {}
  // Cuts the raw pointer back to the broadcaster: this object is reference-counted and may outlive
  // it, and a late call then returns at once.
  void Oublier() { FDiffuseur = nullptr; }
  void SurAjoutIdentifiantImage(const TGUID& AIdentifiant) override
  {
    if (!FDiffuseur) return;
    try
    {
      FDiffuseur->SurNouveauClient(AIdentifiant);
    }
    catch (...)
    {
      // The client misses one announcement; the next scheduled one still reaches it.
      JournaliserExceptionCourante("Annonce de la mise à jour programmée à un nouveau client");
    }
  }

private:
  TDiffuseurMajProgrammee* FDiffuseur;
};

TDiffuseurMajProgrammee::TDiffuseurMajProgrammee(IClientSvcMaj* AClientSvcMaj, IInterlocuteur* AInterlocuteurDiffusion)
    : FClientSvcMaj(AClientSvcMaj), FInterlocuteurDiffusion(AInterlocuteurDiffusion)
{
  FAbonneInterlocuteur = NouveauRef<TAbonneNouveauxClients>(this);
  FInterlocuteurDiffusion->GetAbonnes().Abonner(FAbonneInterlocuteur.get());
  TGestionnaireInvocateursMultiplesCS& cs = FInterlocuteurDiffusion->GetGestionnaireCS();
  // One-way calls to every client type.
  TRef<IInvocateurService> invocateur = CreerInvocateurNotificationInterlocuteur(FInterlocuteurDiffusion.get(), 0xFFFFFFFFu);
  DeclarerProxiesNotification<TImplNotifCSMiseAJour>(cs, invocateur.get());
  // One reference serves twice: registered with the update client, and called directly by
  // SurNouveauClient.
  FDiffusion = Supports<IAbonneClientSvcMaj>(cs.InvocateurDe<IAbonneClientSvcMaj>().GetDeclencheur());
  FClientSvcMaj->AjouterAbonne(FDiffusion.get());
}

TDiffuseurMajProgrammee::~TDiffuseurMajProgrammee()
{
  // Both registrations of the constructor are undone before the subscriber forgets this object.
  FClientSvcMaj->RetirerAbonne(FDiffusion.get());
  FInterlocuteurDiffusion->GetAbonnes().Desabonner(FAbonneInterlocuteur.get());
  FAbonneInterlocuteur->Oublier();
}

void TDiffuseurMajProgrammee::SurNouveauClient(const TGUID& AIdentifiant)
{
  TypeProduitKovalin produit{};
  TypeGenreApplicationKovalin genre{};
  TypeVersion version;
  std::int32_t secondes = 0;
  TypeNatureDelaiAvantMaj nature{};
  if (!FClientSvcMaj->MajProgrammee(produit, genre, version, secondes, nature)) return;
  // Only the newcomer hears this one; the recipient is put back at once, otherwise every
  // later announcement would reach that client alone.
  const TGUID avant = FInterlocuteurDiffusion->GetIdDestinataireNotification();
  FInterlocuteurDiffusion->SetIdDestinataireNotification(AIdentifiant);
  try
  {
    FDiffusion->SurMajProgrammee(produit, genre, version, secondes, nature);
  }
  catch (...)
  {
    // The recipient is restored on failure too, before the exception goes on to the subscriber,
    // which logs it.
    FInterlocuteurDiffusion->SetIdDestinataireNotification(avant);
    throw;
  }
  FInterlocuteurDiffusion->SetIdDestinataireNotification(avant);
}
