// The rows an empty user base must still hold: the data server of a mono-server
// installation, the historic supervisor account and its membership of the
// administration group on that server. A manager that finds a row missing asks the
// main server to create it through the base's services; the row then comes back
// through the client/server tables. A failed creation leaves its number at 0. The main
// server answers later: a creation under way is not asked twice, and its answer has the
// managers look again, the membership waiting for the server and the account it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "framework/core/ResourceStrings.h"
#include "framework/database/GestionnaireArticlesInitiaux.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/users/Utilisateurs.h"

class TBaseXiUTI;

KV_RESOURCESTRING(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur, "Superviseur")

inline constexpr const char* NomSystemeMonoServeur = "MonoServeur";
inline constexpr const char* LoginUtilisateurInitial = "SPR";

// {FU_UtilisateurBase, FU_AdministrateurReseau, FU_AdminBasePotentiel, FU_SuperAdministrateur, FU_SPRHistorique}: 199.
TypeFonctionsUtilisateur FonctionsUtilisateurInitial();

class TGestionnaireArticlesInitiauxUTI : public TGestionnaireArticlesInitiaux
{
  KV_CLASSE(TGestionnaireArticlesInitiauxUTI, TGestionnaireArticlesInitiaux)
  // ABaseXi is borrowed: the base object owns its managers.
  explicit TGestionnaireArticlesInitiauxUTI(TBaseXiUTI* ABaseXi) : FBaseXi(ABaseXi) {}
  TBaseXiUTI* BaseXi() const { return FBaseXi; }

protected:
  // Asks the main server through the base's service I; AFin runs with the answer (a
  // failure journalled under AContexte) while this manager lives. Nothing is asked while a
  // request is under way, or when the service is missing (journalled).
  template <class I, class R, class C, class... A, class... W>
  void Demander(const char* AContexte, R (C::*AMethode)(A...), std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)> AFin,
                W&&... AValeurs);
  // A row created: the membership that waited for it looks again.
  void RelancerAffectations();

private:
  TBaseXiUTI* FBaseXi;
  bool FDemandeEnCours = false;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};

class TGestionnaireServeursDonneesInitiaux : public TGestionnaireArticlesInitiauxUTI
{
  KV_CLASSE(TGestionnaireServeursDonneesInitiaux, TGestionnaireArticlesInitiauxUTI)
  using TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI;
};

class TGestionnaireServeursDonneesInitiauxMonoServeur : public TGestionnaireServeursDonneesInitiaux
{
  KV_CLASSE(TGestionnaireServeursDonneesInitiauxMonoServeur, TGestionnaireServeursDonneesInitiaux)
  using TGestionnaireServeursDonneesInitiaux::TGestionnaireServeursDonneesInitiaux;
  void CreerArticlesInitiaux(bool ARechercheSeulement) override;

private:
  // What the main server answered, until the row itself comes back.
  std::uint32_t FNumeroCree = 0;
};

class TGestionnaireUtilisateursInitiaux : public TGestionnaireArticlesInitiauxUTI
{
  KV_CLASSE(TGestionnaireUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI)
  TGestionnaireUtilisateursInitiaux(TBaseXiUTI* ABaseXi, bool ACreerUtilisateurInitial)
      : TGestionnaireArticlesInitiauxUTI(ABaseXi), FCreerUtilisateurInitial(ACreerUtilisateurInitial)
  {
  }
  void CreerArticlesInitiaux(bool ARechercheSeulement) override;
  virtual TypeFonctionsUtilisateur FonctionsUtilisateurInitial() const { return ::FonctionsUtilisateurInitial(); }

private:
  bool FCreerUtilisateurInitial;
  std::uint32_t FNumeroCree = 0;
};

class TGestionnaireAffectationsUtilisateursInitiaux : public TGestionnaireArticlesInitiauxUTI
{
  KV_CLASSE(TGestionnaireAffectationsUtilisateursInitiaux, TGestionnaireArticlesInitiauxUTI)
  using TGestionnaireArticlesInitiauxUTI::TGestionnaireArticlesInitiauxUTI;
  void CreerArticlesInitiaux(bool ARechercheSeulement) override;
  // The name (Nom, empty Prenom) of the user to assign.
  virtual std::string NomUtilisateurAAffecter() const { return {}; }

private:
  // Assigns the user to the group on the server unless it has an assignment there.
  void Affecter(std::uint32_t AServeur, std::uint32_t AUtilisateur, std::uint32_t AGroupe, bool ARechercheSeulement);
};

class TGestionnaireAffectationsUtilisateursInitiauxMonoProfil : public TGestionnaireAffectationsUtilisateursInitiaux
{
  KV_CLASSE(TGestionnaireAffectationsUtilisateursInitiauxMonoProfil, TGestionnaireAffectationsUtilisateursInitiaux)
  using TGestionnaireAffectationsUtilisateursInitiaux::TGestionnaireAffectationsUtilisateursInitiaux;
  std::string NomUtilisateurAAffecter() const override
  {
    return LoadResString(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur);
  }
};
