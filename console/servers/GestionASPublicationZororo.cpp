/*
 * Caches what a relay tells about its publication and drives putting it in service or out of it.
 * Each operation first checks that the entity offers the service, then sends its call through the
 * entity's state object and returns; the answer is handled in a Puis callback. Reads fill the
 * cache and signal the part Publication. Service changes turn a refusal into an exception that
 * handles itself and may send the same call again with an adjusted context; once no retry is
 * asked, the relay is read again. The object lives as long as its entity, so callbacks test the
 * entity's presence after showing a dialog.
 */
#include "console/servers/GestionASPublicationZororo.h"

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/errors/ErreursActivationDesactivation.h"

KV_CLASSE_IMPL(TGestionASPublicationZororo)

namespace gestion_as_publication_zororo
{
// Tab identifiers handed to AllerA, so they have to stay equal to those of the tabs in the
// entity's strip.
const char* const ID_PARAMETRES_CONNEXION = "PARAMETRESCONNEXION";
const char* const ID_UTILISATEURS_CONNECTES = "UTILISATEURSCONNECTES";
}  // namespace gestion_as_publication_zororo
using namespace gestion_as_publication_zororo;

TGestionASPublicationZororo::TGestionASPublicationZororo(TGestionServeurAdministre* AEntite)
    : TObjetInterfacable(false), FEntite(AEntite)
{
  // From here the entity owns the object: whoever creates one must not delete it.
  FEntite->EnregistrerObjet(ClasseStatique(), this, true, true, true);
}

TGestionASPublicationZororo::~TGestionASPublicationZororo() = default;

bool TGestionASPublicationZororo::ServiceOffert() const
{
  return FEntite->Etat().ServiceOffert(IServiceASPublicationZororo::IID);
}

void TGestionASPublicationZororo::Actualiser()
{
  if (!ServiceOffert()) return;
  using TService = IServiceASPublicationZororo;
  TEtatServeurAdministre& etat = FEntite->Etat();
  // A failed answer changes neither the cached value nor its counter. The first successful one
  // takes FLecturesEtat from 0 to 1, which lets a screen tell a state really read from the default
  // one.
  etat.Appeler<TService>(TypeSujetServeur::Publication, &TService::GetInfosEtatServeur)
      .Puis([this](TReponseAppel<TypeInfosEtatServeur>& R) {
        if (!R.Reussi()) return;
        FEtatServeur = R.Resultat();
        ++FLecturesEtat;
        FEntite->Etat().Signaler(TypeSujetServeur::Publication);
      });
  // The state is read while locked too (the banner shows it); the rest after a login.
  if (FEntite->Verrouille()) return;
  // Sent beside the state call and not from its answer, so a failed state read does not prevent
  // the parameters from being read. Each answer signals on its own.
  etat.Appeler<TService>(TypeSujetServeur::Publication, &TService::GetParametresPublication)
      .Puis([this](TReponseAppel<TypeParametresPublication>& R) {
        if (!R.Reussi()) return;
        FParametresPublication = R.Resultat();
        ++FLecturesParametres;
        FEntite->Etat().Signaler(TypeSujetServeur::Publication);
      });
}

void TGestionASPublicationZororo::MettreEnService()
{
  if (!ServiceOffert()) return;
  // The console puts the relay in service without the base's location and backup checks.
  TypeContexteActivation contexte;
  contexte.Drapeaux = 0;
  EssayerMiseEnService(contexte, ID_PARAMETRES_CONNEXION);
}

// One attempt. The context and the tab travel with the call so that the answer can start another
// attempt with what the refusal left in them; nothing loops here, each retry is a new call.
void TGestionASPublicationZororo::EssayerMiseEnService(TypeContexteActivation AContexte, std::string AOnglet)
{
  using TService = IServiceASPublicationZororo;
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::Publication, &TService::MettreEnService, AContexte)
      .Puis([this, presence = FEntite->Presence(), AContexte, AOnglet](TReponseAppel<void, TypeContexteActivation>& R) {
        // Captures are const in this lambda: the refusal's handler works on copies, and these are
        // what a retry sends.
        std::string onglet = AOnglet;
        TypeContexteActivation contexte = AContexte;
        bool encore = false;
        try
        {
          R.Lever();
          // Reached only when Lever did not throw; after a refusal the tab stays the one received
          // or the one GererErreur chose.
          onglet = ID_UTILISATEURS_CONNECTES;
        }
        catch (EErreurActivationServeur& e)
        {
          // The refusal handles itself: it may ask the administrator and have the call tried again.
          encore = e.GererErreur(contexte, onglet);
        }
        catch (const std::exception& e)
        {
          SignalerErreurSimpleSansTitre(e.what());
        }
        // A box's own loop may have seen the entity, and this with it, leave.
        if (presence.expired()) return;
        if (encore)
        {
          // The tab change and the refresh below wait for the attempt that ends the chain, whether
          // it succeeds or is given up.
          EssayerMiseEnService(contexte, onglet);
          return;
        }
        // The strip may be absent, when the entity is not on display; the refresh is still done.
        if (TKVControleCollectionAffichage* strip = FEntite->ControleCollection()) strip->AllerA(onglet, true);
        ActualiserApresOperation();
      });
}

void TGestionASPublicationZororo::ArreterMiseEnService()
{
  if (!ServiceOffert()) return;
  TypeContexteDesactivation contexte;
  contexte.Motif = MDA_ArretFonctionServeur;
  // The first attempt asks for the clients to be checked; EssayerArret then resends the context as
  // the refusal's handling leaves it.
  contexte.VerifierClients = true;
  EssayerArret(contexte);
}

// Same scheme as EssayerMiseEnService, without a tab to choose: a refusal may change the context
// and ask for another attempt.
void TGestionASPublicationZororo::EssayerArret(TypeContexteDesactivation AContexte)
{
  using TService = IServiceASPublicationZororo;
  FEntite->Etat()
      .Appeler<TService>(TypeSujetServeur::Publication, &TService::ArreterMiseEnService, AContexte)
      .Puis([this, presence = FEntite->Presence(), AContexte](TReponseAppel<void, TypeContexteDesactivation>& R) {
        TypeContexteDesactivation contexte = AContexte;
        bool encore = false;
        try
        {
          R.Lever();
        }
        catch (EErreurDesactivationServeur& e)
        {
          encore = e.GererErreur(contexte);
        }
        catch (const std::exception& e)
        {
          SignalerErreurSimpleSansTitre(e.what());
        }
        // Must precede any use of a member: the handlers above may have shown a box, during which
        // the entity can go and take this object with it.
        if (presence.expired()) return;
        if (encore)
        {
          EssayerArret(contexte);
          return;
        }
        ActualiserApresOperation();
      });
}

// Runs after a failure as after a success, since a refused operation may still leave the relay in
// another state than the cached one.
void TGestionASPublicationZororo::ActualiserApresOperation()
{
  Actualiser();
  FEntite->Actualiser();
}
