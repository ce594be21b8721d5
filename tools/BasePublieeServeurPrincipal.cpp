#include "tools/BasePublieeServeurPrincipal.h"

#include <filesystem>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
#include "tools/ServiceChiffrementAsymSimule.h"

namespace
{
// The main server's base reaches its asymmetric service in its own process.
class TAsymLocal : public TInterfacedObject, public virtual IGestionChiffrementAsymSecretChiffrementSymetrique
{
public:
  KV_INTERFACES(IGestionChiffrementAsymSecretChiffrementSymetrique)
  using Heritee = TInterfacedObject;
  // The adapter holds its own reference on the service, so the base may keep the adapter without
  // caring who else holds the service.
  explicit TAsymLocal(TServiceChiffrementAsymSimule* AService) : FService(AService) {}
  // Answered here without asking the service: regeneration is refused and the age is 0. Both
  // outputs are written on each call, so the caller's variables need no initial value.
  void GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAgeMaxSecondes) override
  {
    AAutorisee = false;
    AAgeMaxSecondes = 0;
  }
  void GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                                          TypeStrategieCertificatChiffrement AStrategie, TypeEmpreinteSha1& AEmpreinteCertificat,
                                          TypeTableauChiffreurs& AChiffreurs, TBytes& ABlocClient, TBytes& ABlocSAV) override
  {
    // The outputs are handed down as they came, so the service fills the caller's variables
    // directly. Nothing is kept here, and an error raised by the service passes through unchanged;
    // the other forwards work the same way.
    FService->GenererSecretChiffrementSymetrique(ATaillesCles, ATailleIV, AStrategie, AEmpreinteCertificat, AChiffreurs, ABlocClient,
                                                 ABlocSAV);
  }
  void DechiffrerBlocClient(std::int32_t AVersion, const TypeEmpreinteSha256& AEmpreinteSecret, const TBytes& AContenuChiffre,
                            const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV, TypeEmpreinteSha1& AEmpreinteCertificatLu,
                            TDateTime& ADateGeneration, TypeTableauChiffreurs& AChiffreurs) override
  {
    FService->DechiffrerBlocClient(AVersion, AEmpreinteSecret, AContenuChiffre, ATaillesCles, ATailleIV, AEmpreinteCertificatLu,
                                   ADateGeneration, AChiffreurs);
  }
  void DechiffrerBlocSAV(std::int32_t AVersion, const TBytes& AContenuChiffre, const TypeTableauTailleCles& ATaillesCles,
                         std::int32_t ATailleIV, TypeTableauChiffreurs& AChiffreurs) override
  {
    FService->DechiffrerBlocSAV(AVersion, AContenuChiffre, ATaillesCles, ATailleIV, AChiffreurs);
  }
  TBytes ChiffrerBlocSAVDureeLimitee(const TBytes& AContenuChiffreClient, const TypeTableauTailleCles& ATaillesCles,
                                     std::int32_t ATailleIV, TDateTime ADateFinValidite) override
  {
    return FService->ChiffrerBlocSAVDureeLimitee(AContenuChiffreClient, ATaillesCles, ATailleIV, ADateFinValidite);
  }
  // The third parameter, a second block, has no name because it is dropped: the service's own
  // method takes no such argument.
  TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement AStrategie, const TBytes& AContenuChiffreClient, const TBytes&,
                            const TypeTableauTailleCles& ATaillesCles, std::int32_t ATailleIV,
                            TypeEmpreinteSha1& AEmpreinteCertificat) override
  {
    return FService->ChiffrerBlocClient(AStrategie, AContenuChiffreClient, ATaillesCles, ATailleIV, AEmpreinteCertificat);
  }
  bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1& AEmpreinteActuelle, TypeStrategieCertificatChiffrement AStrategie) override
  {
    return FService->StrategieNecessiteRechiffrement(AEmpreinteActuelle, AStrategie);
  }
  bool EstDansUnContexteEmploye() override { return FService->EstDansUnContexteEmploye(); }

private:
  TRef<TServiceChiffrementAsymSimule> FService;
};

// The main server's users service over the stand-in's base (the first super-administrator
// a relay's open base asks for).
class TServiceUtilisateurPublie : public TServiceInvocable, public virtual IServiceUtilisateur
{
public:
  KV_INTERFACES(IServiceUtilisateur)
  using Heritee = TServiceInvocable;
  TServiceUtilisateurPublie(TListeProxiesServicesInvocables* AListe, TServeurBaseUtilisateursSimule* AServeur)
      : TServiceInvocable(AListe), FServeur(AServeur)
  {
  }
  void DefinirProxies() override { RecenserInterface<IServiceUtilisateur>(); }
  void Creer(const std::string& ACivilite, const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
             const TypeFonctionsUtilisateur& AFonctions, std::uint32_t& ANumeroCree) override
  {
    // The new user's number comes back through ANumeroCree, passed straight down; this class holds
    // no numbering of its own.
    FServeur->Creer(ACivilite, ANom, APrenom, ALogin, AFonctions, ANumeroCree);
  }
  void Supprimer(std::uint32_t ANumeroUtilisateur) override { FServeur->Supprimer(ANumeroUtilisateur); }
  void CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
                                       const TypeMotDePasseChiffre& AMotDePasse) override
  {
    FServeur->CreerPremierSuperAdministrateur(ANom, APrenom, ALogin, AMotDePasse);
  }

private:
  TRef<TServeurBaseUtilisateursSimule> FServeur;
};

// Its data servers' and assignments' services (the rows a relay's base asks for when the
// main server's base lacks them).
class TServiceServeurDonneesPublie : public TServiceInvocable, public virtual IServiceServeurDonnees
{
public:
  KV_INTERFACES(IServiceServeurDonnees)
  using Heritee = TServiceInvocable;
  TServiceServeurDonneesPublie(TListeProxiesServicesInvocables* AListe, TServeurBaseUtilisateursSimule* AServeur)
      : TServiceInvocable(AListe), FServeur(AServeur)
  {
  }
  void DefinirProxies() override { RecenserInterface<IServiceServeurDonnees>(); }
  void Creer(const std::string& ANomSysteme, bool ADevenirAdmin, std::uint32_t& ANumeroCree) override
  {
    FServeur->Creer(ANomSysteme, ADevenirAdmin, ANumeroCree);
  }

private:
  TRef<TServeurBaseUtilisateursSimule> FServeur;
};

class TServiceAffectationPublie : public TServiceInvocable, public virtual IServiceAffectationUtilisateur
{
public:
  KV_INTERFACES(IServiceAffectationUtilisateur)
  using Heritee = TServiceInvocable;
  TServiceAffectationPublie(TListeProxiesServicesInvocables* AListe, TServeurBaseUtilisateursSimule* AServeur)
      : TServiceInvocable(AListe), FServeur(AServeur)
  {
  }
  void DefinirProxies() override { RecenserInterface<IServiceAffectationUtilisateur>(); }
  void AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroGroupe,
                                   std::uint32_t& ANumeroCreeOuModifie) override
  {
    FServeur->AffecterUtilisateurAuGroupe(ANumeroServeurDonnees, ANumeroUtilisateur, ANumeroGroupe, ANumeroCreeOuModifie);
  }

private:
  TRef<TServeurBaseUtilisateursSimule> FServeur;
};
}  // namespace

// FAsym keeps its concrete type because Construire and AppelsChiffrementAsym use it. The other
// three are held as plain IInterface: nothing here calls them again, the members just hold a
// reference on each.
TBasePublieeServeurPrincipal::TBasePublieeServeurPrincipal(TListeProxiesServicesInvocables* AListe, const std::string& ADossier,
                                                           TServeurBaseUtilisateursSimule* AServeur)
    : FDossier(ADossier),
      FAsym(CreerServiceInvocable<TServiceChiffrementAsymSimule>(AListe)),
      FUtilisateurs(static_cast<IServiceUtilisateur*>(CreerServiceInvocable<TServiceUtilisateurPublie>(AListe, AServeur).get())),
      FServeursDonnees(
          static_cast<IServiceServeurDonnees*>(CreerServiceInvocable<TServiceServeurDonneesPublie>(AListe, AServeur).get())),
      FAffectations(
          static_cast<IServiceAffectationUtilisateur*>(CreerServiceInvocable<TServiceAffectationPublie>(AListe, AServeur).get()))
{
  // Missing parent folders are made too, and a folder already there is accepted. A failure throws,
  // so no object exists without its folder.
  std::filesystem::create_directories(FDossier);
}

// Defined here rather than in the header, which only forward-declares the asymmetric service:
// releasing FAsym needs the complete class.
TBasePublieeServeurPrincipal::~TBasePublieeServeurPrincipal() = default;

// The adapter used by Construire forwards to this same object, so its calls reach the same counter
// as those made through the service list.
int TBasePublieeServeurPrincipal::AppelsChiffrementAsym() const { return FAsym->Appels(); }

TBytes TBasePublieeServeurPrincipal::Construire(TServeurBaseUtilisateursSimule& AServeur)
{
  // Declared before gestion, which receives its address: locals are destroyed in reverse order, so
  // this manager is still there when gestion's reference is released.
  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  // The adapter is new for each call but wraps the same FAsym, so the secrets of successive
  // streams all go through one service.
  auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(
      NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
      TRef<IInterface>(static_cast<IGestionChiffrementAsymSecretChiffrementSymetrique*>(NouveauRef<TAsymLocal>(FAsym.get()).get())),
      PKV_MIRELTO, 0);
  // The lambda below captures this copy by value instead of the object, so it stays valid wherever
  // it is kept. FNumero is raised before use: the first call names Publiee1.profils, the second
  // Publiee2.profils, and a number is spent even if the opening then fails.
  const std::string dossier = FDossier;
  // A new file each time: the base holds the stand-in's rows as they are now.
  auto gestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), &evenements,
                                                      nullptr, [dossier] { return dossier; },
                                                      "Publiee" + std::to_string(++FNumero) + ".profils", false);
  gestion->InstancierBase();
  // Any result other than a creation is refused, so the rows are never added to a base that
  // already had content.
  if (gestion->OuvrirBase(false, false, false) != ROBU_Creee) throw Exception(std::string("Base publiée non créée"));
  std::vector<TypeServeurDonnees> serveurs;
  std::vector<TypeGroupeUtilisateurs> groupes;
  std::vector<TypeUtilisateur> utilisateurs;
  std::vector<TypeAffectationUtilisateur> affectations;
  // One call fills the four lists, which go to Charger in the same order.
  AServeur.Image(serveurs, groupes, utilisateurs, affectations);
  NouveauRef<TSuiveurCopieBaseUtilisateurs>(gestion->GetBaseXiUTI())->Charger(serveurs, groupes, utilisateurs, affectations);
  TMemoryStream flux;
  // Written after the load, or the stream would lack the rows, and before LibererBase, while the
  // base is still open.
  gestion->EcrireDansFlux(&flux);
  TBytes r = flux.ToBytes();
  gestion->LibererBase();
  return r;
}
