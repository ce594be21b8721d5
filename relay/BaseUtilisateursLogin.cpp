#include "relay/BaseUtilisateursLogin.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/database/net/I_NetBase.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TBaseUtilisateursLoginZororo)

TBaseUtilisateursLoginZororo::TBaseUtilisateursLoginZororo(IGestionNetBaseUtilisateurs* AGestion,
                                                           IFournisseurInterlocuteur* AServeurPrincipal)
    : TObjetInterfacable(true), FGestion(AGestion), FServeurPrincipal(AServeurPrincipal)
{
  if (TGestionnaireInvocateursMultiples* e = FGestion ? FGestion->GetGestionnaireInvocateurs() : nullptr)
  {
    FAbonnementCreation = e->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner([this](TBaseXiUTI*, TNetBaseUTI*) {
      FBaseChargee = false;
      SuivreBaseCourante();
    });
    FAbonnementLiberation = e->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Abonner([this](TBaseXiUTI*, TNetBaseUTI*) {
      FBaseChargee = false;
      Detacher();
    });
  }
}

TBaseUtilisateursLoginZororo::~TBaseUtilisateursLoginZororo()
{
  if (TGestionnaireInvocateursMultiples* e = FGestion ? FGestion->GetGestionnaireInvocateurs() : nullptr)
  {
    e->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Desabonner(FAbonnementCreation);
    e->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Desabonner(FAbonnementLiberation);
  }
  Detacher();
}

void TBaseUtilisateursLoginZororo::Detacher()
{
  if (FBaseSuivie && FGestion && FGestion->GetBaseXiUTI() == FBaseSuivie)
    FBaseSuivie->Publisher().Desabonner(this, FBaseSuivie->Utilisateurs());
  FBaseSuivie = nullptr;
}

void TBaseUtilisateursLoginZororo::SuivreBaseCourante()
{
  TBaseXiUTI* base = FGestion ? FGestion->GetBaseXiUTI() : nullptr;
  // A base freed took its subscriptions with it, and a new one may stand at the same
  // address: the current base is subscribed anew, its old entry (if any) replaced.
  FBaseSuivie = nullptr;
  if (!base || FAbonnes.empty()) return;
  FBaseSuivie = base;
  base->Publisher().Desabonner(this, base->Utilisateurs());
  base->Publisher().Abonner(
      this,
      [this](const TypeOperationXi& AOperation) {
        // A copy: a subscriber may leave while it is told.
        const auto abonnes = FAbonnes;
        for (const auto& [ident, notification] : abonnes)
          if (FAbonnes.contains(ident)) notification(AOperation);
      },
      base->Utilisateurs());
}

void TBaseUtilisateursLoginZororo::AbonnerUtilisateurs(const void* AIdent, TypeCallbackNotificationXi ANotification)
{
  FAbonnes[AIdent] = std::move(ANotification);
  SuivreBaseCourante();
}

void TBaseUtilisateursLoginZororo::DesabonnerUtilisateurs(const void* AIdent)
{
  FAbonnes.erase(AIdent);
  if (FAbonnes.empty()) Detacher();
}

bool TBaseUtilisateursLoginZororo::LireUtilisateur(std::uint32_t ANumero, TypeUtilisateur& AUtilisateur)
{
  TBaseXiUTI* base = FGestion ? FGestion->GetBaseXiUTI() : nullptr;
  return base && base->Utilisateurs() && base->Utilisateurs()->LireUtilisateur(ANumero, AUtilisateur);
}

bool TBaseUtilisateursLoginZororo::LireUtilisateurDIdent(std::uint32_t AIdent, TypeUtilisateur& AUtilisateur)
{
  TBaseXiUTI* base = FGestion ? FGestion->GetBaseXiUTI() : nullptr;
  if (!base || !base->Utilisateurs()) return false;
  const std::uint32_t numero = base->Utilisateurs()->NumeroDeIdent(AIdent);
  return numero != 0 && base->Utilisateurs()->LireUtilisateur(numero, AUtilisateur);
}

void TBaseUtilisateursLoginZororo::VerrouillerMAJ()
{
  TNetBaseUTI* base = FGestion ? FGestion->GetNetBaseUTI() : nullptr;
  if (!base) throw Exception("Base des utilisateurs absente");
  SuivreBaseCourante();
  DefinirOrigine();
  base->VerrouillerMAJ();
  // A copy bound already follows its publisher again (after a new link, another image);
  // the first read binds it.
  if (base->InterlocuteurPublication() && base->Instanciateur()) base->Instanciateur()->Relier(base);
}

void TBaseUtilisateursLoginZororo::DeverrouillerMAJ()
{
  if (TNetBaseUTI* base = FGestion ? FGestion->GetNetBaseUTI() : nullptr) base->DeverrouillerMAJ();
}

void TBaseUtilisateursLoginZororo::DefinirOrigine()
{
  // A copy is bound only on the route it came by: outside a served call, that is the
  // main server's, whose packets it then applies.
  if (FServeurPrincipal)
    if (TRef<IInterlocuteur> serveur = FServeurPrincipal->TryGetInterlocuteurAccessible(0))
      FGestion->GetNetBaseUTI()->DefinirIdOrigine(serveur->GetIdInterlocuteurOrig());
}

namespace
{
// Reads that may each find one more answer missing (the secret's client block, then its
// support block): beyond, the read fails as it is.
constexpr std::int32_t cEssaisLectureFlux = 4;
}  // namespace

void TBaseUtilisateursLoginZororo::ChargerDepuisFlux(const TBytes& AFlux, std::function<void(std::exception_ptr)> AFin)
{
  Lire(std::make_shared<const TBytes>(AFlux), 1, std::move(AFin));
}

void TBaseUtilisateursLoginZororo::Lire(std::shared_ptr<const TBytes> AFlux, std::int32_t AEssai,
                                        std::function<void(std::exception_ptr)> AFin)
{
  TRef<IPreparationChiffrementAsym> preparation;
  if (TNetBaseUTI* base = FGestion ? FGestion->GetNetBaseUTI() : nullptr)
    if (TRef<IListeNetFormatterClass> liste = base->ListeFormatterClass()) preparation = Supports<IPreparationChiffrementAsym>(liste->Source());
  std::exception_ptr erreur;
  try
  {
    LireMaintenant(*AFlux);
  }
  catch (...)
  {
    erreur = std::current_exception();
  }
  // The secret waited for the main server: asked, then the stream is read again.
  if (preparation && preparation->APreparer() && AEssai < cEssaisLectureFlux)
  {
    preparation->Preparer([this, presence = std::weak_ptr<void>(FPresence), preparation, AFlux, AEssai,
                           fin = std::move(AFin)](std::exception_ptr AErreur) {
      if (presence.expired()) return;
      if (!AErreur) return Lire(AFlux, AEssai + 1, fin);
      preparation->OublierReponses();
      fin(AErreur);
    });
    return;
  }
  if (preparation) preparation->OublierReponses();
  PosterCompletionAppel([presence = std::weak_ptr<void>(FPresence), erreur, fin = std::move(AFin)] {
    if (!presence.expired()) fin(erreur);
  });
}

void TBaseUtilisateursLoginZororo::LireMaintenant(const TBytes& AFlux)
{
  if (!FGestion || !FGestion->GetNetBaseUTI()) throw Exception("Base des utilisateurs absente");
  SuivreBaseCourante();
  DefinirOrigine();
  // Changes the main server sends while the base is read wait for the read's end.
  FGestion->GetNetBaseUTI()->VerrouillerMAJ();
  TBytesStream flux(AFlux);
  FBaseChargee = false;
  FGestion->LireDepuisFlux(&flux);
  FBaseChargee = true;
  // The rows the relay needs (the data server, the initial user and its group): found in
  // what was read, or asked of the main server through its services when missing.
  if (TBaseXiUTI* base = FGestion->GetBaseXiUTI()) base->CreerArticlesInitiaux(nullptr, false);
}
