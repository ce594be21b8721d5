/*
 * Makes sure a base has its initial server, supervisor account and administrator assignment, by
 * searching first and asking the main server only for what is not found. Each manager sends its
 * request through Demander, which allows one at a time and handles the answer later. The server
 * and account managers publish the number they found or created in their table, and the assignment
 * manager reads it from there, so it does nothing until they have succeeded. A successful creation
 * therefore ends by running the assignment step again.
 */
#include "relay/users/ArticlesInitiauxUTI.h"

#include <typeindex>
#include <utility>

#include "framework/core/JournalException.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"

// One line for each class that carries KV_CLASSE in the header; a new manager declared that way
// needs its own.
KV_CLASSE_IMPL(TGestionnaireArticlesInitiauxUTI)
KV_CLASSE_IMPL(TGestionnaireServeursDonneesInitiaux)
KV_CLASSE_IMPL(TGestionnaireServeursDonneesInitiauxMonoServeur)
KV_CLASSE_IMPL(TGestionnaireUtilisateursInitiaux)
KV_CLASSE_IMPL(TGestionnaireAffectationsUtilisateursInitiaux)
KV_CLASSE_IMPL(TGestionnaireAffectationsUtilisateursInitiauxMonoProfil)

TypeFonctionsUtilisateur FonctionsUtilisateurInitial()
{
  // FU_SPRHistorique has to stay in this set: it is the function by which
  // TGestionnaireUtilisateursInitiaux later finds the account again.
  return {FU_UtilisateurBase, FU_AdministrateurReseau, FU_AdminBasePotentiel, FU_SuperAdministrateur, FU_SPRHistorique};
}

template <class I, class R, class C, class... A, class... W>
void TGestionnaireArticlesInitiauxUTI::Demander(const char* AContexte, R (C::*AMethode)(A...),
                                                std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)> AFin,
                                                W&&... AValeurs)
{
  // The request is dropped, not queued; the caller has to come back later.
  if (FDemandeEnCours) return;
  TRef<I> service;
  try
  {
    // Obtained before the flag is raised, so a missing service leaves the manager free to try
    // again.
    service = FBaseXi->ServiceDistant<I>();
  }
  catch (const std::exception& E)
  {
    JournaliserException(E, AContexte);
    return;
  }
  FDemandeEnCours = true;
  // AContexte is captured as a bare pointer and used when the answer arrives, so it must live that
  // long; the callers pass string literals.
  AppelSansAttente(service, AMethode, std::forward<W>(AValeurs)...)
      .Puis([this, presence = std::weak_ptr<void>(FPresence), AContexte, fin = std::move(AFin)](auto& AReponse) {
        // Has to come first: once the manager is destroyed its FPresence is gone, and touching any
        // member through this would be invalid.
        if (presence.expired()) return;
        // Lowered before fin runs, and on failure too, so that fin or a later pass can send
        // another request.
        FDemandeEnCours = false;
        JournaliserEchecAppel(AReponse.Erreur(), AContexte);
        fin(AReponse);
      });
}

void TGestionnaireArticlesInitiauxUTI::RelancerAffectations()
{
  // Also protects the next line, where typeid on a dereferenced null pointer would throw. typeid
  // yields the concrete class of the table, not its declared base.
  if (!FBaseXi->Affectations()) return;
  const std::type_index classe = typeid(*FBaseXi->Affectations());
  FBaseXi->CreerArticlesInitiaux(&classe, false);
}

void TGestionnaireServeursDonneesInitiauxMonoServeur::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  TXiServeurDonnees* serveurs = BaseXi()->ServeursDonnees();
  std::uint32_t numero = serveurs->ChercherParNomSysteme(NomSystemeMonoServeur);
  // Covers the time between the answer and the arrival of the row. If the server answered 12 and
  // the table does not hold the row yet, the search gives 0 but 12 is used, and no second server
  // is requested.
  if (numero == 0) numero = FNumeroCree;
  // Published even in search-only mode, and even when it is 0.
  serveurs->SetNumeroMonoServeur(numero);
  if (numero != 0 || ARechercheSeulement) return;
  // The server's refusal leaves the number at 0, which the later steps read as absent.
  using TReponse = TReponseAppel<void, std::string, bool, std::uint32_t>;
  Demander<IServiceServeurDonnees>("Création du serveur de données initial", &IServiceServeurDonnees::Creer,
                                   std::function<void(TReponse&)>([this](TReponse& R) {
                                     // Valeur<2> is the third argument of Creer, sent as 0 and
                                     // read back as the new number. A call that succeeds but
                                     // leaves it at 0 counts as no creation.
                                     if (!R.Reussi() || R.Valeur<2>() == 0) return;
                                     FNumeroCree = R.Valeur<2>();
                                     BaseXi()->ServeursDonnees()->SetNumeroMonoServeur(FNumeroCree);
                                     RelancerAffectations();
                                   }),
                                   std::string(NomSystemeMonoServeur), false, std::uint32_t{0});
}

void TGestionnaireUtilisateursInitiaux::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  // When creation is switched off, even the search is skipped and the initial user's number is
  // left as it was.
  if (!FCreerUtilisateurInitial) return;
  TXiUtilisateur* utilisateurs = BaseXi()->Utilisateurs();
  // The account is recognised by its function, so renaming it does not cause a second one to be
  // created.
  std::uint32_t numero = utilisateurs->PremierUtilisateurAvecFonction(FU_SPRHistorique);
  if (numero == 0) numero = FNumeroCree;
  utilisateurs->SetNumeroUtilisateurInitial(numero);
  if (numero != 0) utilisateurs->ProtegerNumero(numero);
  if (numero != 0 || ARechercheSeulement) return;
  using TReponse = TReponseAppel<void, std::string, std::string, std::string, TypeLoginChiffre, TypeFonctionsUtilisateur, std::uint32_t>;
  Demander<IServiceUtilisateur>("Création de l'utilisateur initial", &IServiceUtilisateur::Creer,
                                std::function<void(TReponse&)>([this](TReponse& R) {
                                  // The number is the sixth argument here, hence index 5; it
                                  // follows the login and the functions.
                                  if (!R.Reussi() || R.Valeur<5>() == 0) return;
                                  FNumeroCree = R.Valeur<5>();
                                  TXiUtilisateur* u = BaseXi()->Utilisateurs();
                                  u->SetNumeroUtilisateurInitial(FNumeroCree);
                                  u->ProtegerNumero(FNumeroCree);
                                  RelancerAffectations();
                                }),
                                std::string(), LoadResString(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur), std::string(),
                                TypeLoginChiffre::Create(LoginUtilisateurInitial), FonctionsUtilisateurInitial(), std::uint32_t{0});
}

void TGestionnaireAffectationsUtilisateursInitiaux::Affecter(std::uint32_t AServeur, std::uint32_t AUtilisateur,
                                                             std::uint32_t AGroupe, bool ARechercheSeulement)
{
  // Any assignment of this user on this server is enough, even to another group: it is left as it
  // is. Note the order of arguments, user then server, while Affecter takes the server first; all
  // are plain integers, so the compiler would not notice a swap.
  if (BaseXi()->Affectations()->NumeroAffectation(AUtilisateur, AServeur) != 0 || ARechercheSeulement) return;
  using TReponse = TReponseAppel<void, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
  // Nothing has to follow the answer, so the handler is empty; Demander still lowers its flag and
  // journals a failure.
  Demander<IServiceAffectationUtilisateur>("Affectation de l'utilisateur initial",
                                           &IServiceAffectationUtilisateur::AffecterUtilisateurAuGroupe,
                                           std::function<void(TReponse&)>([](TReponse&) {}), AServeur, AUtilisateur, AGroupe,
                                           std::uint32_t{0});
}

void TGestionnaireAffectationsUtilisateursInitiaux::CreerArticlesInitiaux(bool ARechercheSeulement)
{
  TBaseXiUTI* base = BaseXi();
  // Set by the mono-server manager, so it is 0 until that step has found or created the server.
  const std::uint32_t serveur = base->ServeursDonnees()->NumeroMonoServeur();
  // With bit 0 set, the user is found by name and the group by its creation origin. Otherwise the
  // initial user's number and the group's authorisation decide.
  if (base->OptionsGroupes() & 0x1)
  {
    const std::uint32_t utilisateur = base->Utilisateurs()->NumeroDepuisNomPrenom(NomUtilisateurAAffecter(), "");
    const std::uint32_t groupe = base->Groupes()->NumeroDepuisOrigineCreation(OCGU_Admin);
    if (serveur != 0 && groupe != 0 && utilisateur != 0) Affecter(serveur, utilisateur, groupe, ARechercheSeulement);
    return;
  }
  const std::uint32_t utilisateur = base->Utilisateurs()->NumeroUtilisateurInitial();
  // Nothing is requested while either number is missing; RelancerAffectations brings control back
  // here once a creation succeeds.
  if (serveur == 0 || utilisateur == 0) return;
  const std::vector<std::uint32_t> groupes = base->Groupes()->ListeNumerosParAutorisation(GA_Admin);
  // When several groups have the administrator authorisation, the first in the list is taken; with
  // none, no request is sent.
  if (!groupes.empty()) Affecter(serveur, utilisateur, groupes.front(), ARechercheSeulement);
}
