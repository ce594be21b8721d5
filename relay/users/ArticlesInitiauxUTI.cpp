#include "relay/users/ArticlesInitiauxUTI.h"

#include "framework/core/JournalException.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"

KV_CLASSE_IMPL(TGestionnaireArticlesInitiauxUTI)
KV_CLASSE_IMPL(TGestionnaireServeursDonneesInitiaux)
KV_CLASSE_IMPL(TGestionnaireServeursDonneesInitiauxMonoServeur)
KV_CLASSE_IMPL(TGestionnaireUtilisateursInitiaux)
KV_CLASSE_IMPL(TGestionnaireAffectationsUtilisateursInitiaux)
KV_CLASSE_IMPL(TGestionnaireAffectationsUtilisateursInitiauxMonoProfil)

TypeFonctionsUtilisateur FonctionsUtilisateurInitial()
{
  return {FU_UtilisateurBase, FU_AdministrateurReseau, FU_AdminBasePotentiel, FU_SuperAdministrateur, FU_SPRHistorique};
}

void TGestionnaireServeursDonneesInitiauxMonoServeur::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  TXiServeurDonnees* serveurs = BaseXi()->ServeursDonnees();
  std::uint32_t numero = serveurs->ChercherParNomSysteme(NomSystemeMonoServeur);
  if (numero == 0 && !ARechercheSeulement)
  {
    // The server's refusal leaves the number at 0, which the later steps read as absent.
    try
    {
      BaseXi()->ServiceDistant<IServiceServeurDonnees>()->Creer(NomSystemeMonoServeur, false, numero);
    }
    catch (const std::exception& E)
    {
      numero = 0;
      JournaliserException(E, "Création du serveur de données initial");
    }
  }
  serveurs->SetNumeroMonoServeur(numero);
}

void TGestionnaireUtilisateursInitiaux::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  if (!FCreerUtilisateurInitial) return;
  TXiUtilisateur* utilisateurs = BaseXi()->Utilisateurs();
  std::uint32_t numero = utilisateurs->PremierUtilisateurAvecFonction(FU_SPRHistorique);
  if (numero == 0 && !ARechercheSeulement)
  {
    try
    {
      BaseXi()->ServiceDistant<IServiceUtilisateur>()->Creer(
          "", LoadResString(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur), "",
          TypeLoginChiffre::Create(LoginUtilisateurInitial), FonctionsUtilisateurInitial(), numero);
    }
    catch (const std::exception& E)
    {
      numero = 0;
      JournaliserException(E, "Création de l'utilisateur initial");
    }
  }
  utilisateurs->SetNumeroUtilisateurInitial(numero);
  if (numero != 0) utilisateurs->ProtegerNumero(numero);
}

void TGestionnaireAffectationsUtilisateursInitiaux::Affecter(std::uint32_t AServeur, std::uint32_t AUtilisateur,
                                                             std::uint32_t AGroupe, bool ARechercheSeulement)
{
  if (BaseXi()->Affectations()->NumeroAffectation(AUtilisateur, AServeur) != 0 || ARechercheSeulement) return;
  try
  {
    std::uint32_t numero = 0;
    BaseXi()->ServiceDistant<IServiceAffectationUtilisateur>()->AffecterUtilisateurAuGroupe(AServeur, AUtilisateur, AGroupe,
                                                                                           numero);
  }
  catch (const std::exception& E)
  {
    JournaliserException(E, "Affectation de l'utilisateur initial");
  }
}

void TGestionnaireAffectationsUtilisateursInitiaux::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  TBaseXiUTI* base = BaseXi();
  const std::uint32_t serveur = base->ServeursDonnees()->NumeroMonoServeur();
  if (base->OptionsGroupes() & 0x1)
  {
    const std::uint32_t utilisateur = base->Utilisateurs()->NumeroDepuisNomPrenom(NomUtilisateurAAffecter(), "");
    const std::uint32_t groupe = base->Groupes()->NumeroDepuisOrigineCreation(OCGU_Admin);
    if (serveur != 0 && groupe != 0 && utilisateur != 0) Affecter(serveur, utilisateur, groupe, ARechercheSeulement);
    return;
  }
  const std::uint32_t utilisateur = base->Utilisateurs()->NumeroUtilisateurInitial();
  if (serveur == 0 || utilisateur == 0) return;
  const std::vector<std::uint32_t> groupes = base->Groupes()->ListeNumerosParAutorisation(GA_Admin);
  if (!groupes.empty()) Affecter(serveur, utilisateur, groupes.front(), ARechercheSeulement);
}
