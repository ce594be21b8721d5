/*
 * Keeps the row number and the reference of the current data server in step with the user base.
 * Changes of the base lead to Recalculer, which derives the values from the table according to
 * FMode; the link's events set or clear the reference, and SetNumero lets a caller choose the row.
 * In the client modes the row is derived from the reference, while in the other handled modes the
 * row comes first.
 */
#include "relay/ImplInfosServeurDonneesEnCours.h"

#include "framework/transport/I_KvClientServeur.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/SuiviBaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"

KV_CLASSE_IMPL(TInfosServeurDonneesEnCours)

TInfosServeurDonneesEnCours::TInfosServeurDonneesEnCours(TypeGenreApplicationKovalin AMode,
                                                         IGestionBaseUtilisateurs* ABaseUtilisateurs,
                                                         IFournisseurNomServeurDonnees* AFournisseurNom,
                                                         TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs)
    : TObjetInterfacable(true),
      FMode(AMode),
      FBaseUtilisateurs(ABaseUtilisateurs),
      FFournisseurNom(AFournisseurNom),
      FGestionnaireInvocateurs(AGestionnaireInvocateurs)
{
  FEvenements = std::make_unique<TSuiviBaseUtilisateurs>(
      dynamic_cast<IGestionNetBaseUtilisateurs*>(ABaseUtilisateurs), [this] { Recalculer(); },
      [this](bool AOuverte) {
        // The reference survives a closed base: in the client modes Recalculer finds the row again
        // from it.
        if (!AOuverte) FNumero = 0;
      });
  if (!FGestionnaireInvocateurs) return;
  FAbonnementHost = FGestionnaireInvocateurs->GetInvocateur<TEvenementReceptionHostServeur>().Abonner(
      [this](const TEnvoiHostServeur& AHost) {
        FReference = AHost.FIdentServeurDonnees;
        FNom = AHost.FIdentifiantBase;
      });
  FAbonnementActivation = FGestionnaireInvocateurs->GetInvocateur<TEvenementChangementActivationTcp>().Abonner([this](bool AActif) {
    if (AActif) return;
    FReference = 0;
    FNumero = 0;
  });
}

TInfosServeurDonneesEnCours::~TInfosServeurDonneesEnCours()
{
  // The tracker goes first because its callbacks use this object. The return below mirrors the
  // constructor, which subscribed nothing without a manager.
  FEvenements.reset();
  if (!FGestionnaireInvocateurs) return;
  FGestionnaireInvocateurs->GetInvocateur<TEvenementReceptionHostServeur>().Desabonner(FAbonnementHost);
  FGestionnaireInvocateurs->GetInvocateur<TEvenementChangementActivationTcp>().Desabonner(FAbonnementActivation);
}

TXiServeurDonnees* TInfosServeurDonneesEnCours::Table() const
{
  TBaseXiUTI* base = FBaseUtilisateurs ? FBaseUtilisateurs->GetBaseXiUTI() : nullptr;
  return base ? base->ServeursDonnees() : nullptr;
}

void TInfosServeurDonneesEnCours::SetNumero(std::uint32_t ANumero)
{
  TXiServeurDonnees* table = Table();
  // Looked up before either field is assigned, so an exception for an unknown row leaves the old
  // pair whole.
  const std::uint32_t reference = table ? table->IdentDeNumeroObligatoire(ANumero) : 0;
  FNumero = ANumero;
  FReference = reference;
}

void TInfosServeurDonneesEnCours::Recalculer()
{
  TXiServeurDonnees* table = Table();
  if (!table) return;
  switch (FMode)
  {
    case GAI_ServeurDonnees:
      if (FFournisseurNom)
      {
        FNumero = table->ChercherParNomSysteme(FFournisseurNom->GetNomServeurDonnees());
        FReference = table->IdentDeNumero(FNumero);
        break;
      }
      // Without a name provider, a data server program takes its row as the modes below do.
      [[fallthrough]];
    case GAI_Monoposte:
    case GAI_Zororo:
      FNumero = table->NumeroMonoServeur();
      FReference = FNumero ? table->IdentDeNumero(FNumero) : 0;
      break;
    case GAI_Client:
    case GAI_ServeurHttp:
    case GAI_ServiceWeb:
    case GAI_ClientEchangeData:
      // With reference 7 stored at row 3, FNumero becomes 3 and the reference stays 7; a zero
      // reference leaves the row untouched.
      if (FReference != 0) FNumero = table->NumeroDeIdentObligatoire(FReference);
      break;
    default: break;
  }
}
