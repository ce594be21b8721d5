// Stand-in of the main server's user-base side: a server-side user base and the
// services the main server publishes with it (data servers, users, assignments, the
// closing of a copy). Each creation makes the row in the server's base, then hands
// it, in the same order, to every follower of the server, as the client/server
// tables carry it to the relay: a copy in the same process, or the notifier of a peer
// whose other end applies it to a copy in another process. A copy starts from the
// server's image (ImageBase), so numbers agree on both sides. Main-thread object; a
// test peer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"

// What a follower hears of the server's changes, in their order.
class ISuiveurBaseUtilisateursSimulee : public virtual IInterface
{
public:
  KV_INTERFACE("{3E7A1C52-9B04-4D6F-A8E1-5C2D7F0B9A46}")
  virtual void SurServeurDonneesCree(const TypeServeurDonnees& AServeur, std::uint32_t ANumero) = 0;
  virtual void SurUtilisateurCree(const TypeUtilisateur& AUtilisateur, std::uint32_t ANumero) = 0;
  virtual void SurAffectationCreee(const TypeAffectationUtilisateur& AAffectation, std::uint32_t ANumero) = 0;
  virtual void SurUtilisateurSupprime(std::uint32_t ANumero) = 0;
};
KV_SERVICE(ISuiveurBaseUtilisateursSimulee, IInterface, (SurServeurDonneesCree, "AServeur", "ANumero"),
           (SurUtilisateurCree, "AUtilisateur", "ANumero"), (SurAffectationCreee, "AAffectation", "ANumero"),
           (SurUtilisateurSupprime, "ANumero"))

// Applies what it hears to a copy; a row that does not land at the server's number
// means the copy went out of step.
class TSuiveurCopieBaseUtilisateurs : public TObjetInterfacable, public virtual ISuiveurBaseUtilisateursSimulee
{
  KV_CLASSE(TSuiveurCopieBaseUtilisateurs, TObjetInterfacable)
  KV_INTERFACES(ISuiveurBaseUtilisateursSimulee)
  explicit TSuiveurCopieBaseUtilisateurs(TBaseXiUTI* ACopie) : TObjetInterfacable(true), FCopie(ACopie) {}
  TBaseXiUTI* Copie() const { return FCopie; }
  void SurServeurDonneesCree(const TypeServeurDonnees& AServeur, std::uint32_t ANumero) override;
  void SurUtilisateurCree(const TypeUtilisateur& AUtilisateur, std::uint32_t ANumero) override;
  void SurAffectationCreee(const TypeAffectationUtilisateur& AAffectation, std::uint32_t ANumero) override;
  void SurUtilisateurSupprime(std::uint32_t ANumero) override;
  // The server's rows, table by table, in number order.
  void Charger(const std::vector<TypeServeurDonnees>& AServeurs, const std::vector<TypeGroupeUtilisateurs>& AGroupes,
               const std::vector<TypeUtilisateur>& AUtilisateurs, const std::vector<TypeAffectationUtilisateur>& AAffectations);

private:
  TBaseXiUTI* FCopie;
};

class TServeurBaseUtilisateursSimule : public TObjetInterfacable,
                                       public virtual IServiceServeurDonnees,
                                       public virtual IServiceUtilisateur,
                                       public virtual IServiceAffectationUtilisateur,
                                       public virtual IServiceSignalementNetBaseDistante
{
  KV_CLASSE(TServeurBaseUtilisateursSimule, TObjetInterfacable)
  KV_INTERFACES(IServiceServeurDonnees, IServiceUtilisateur, IServiceAffectationUtilisateur, IServiceSignalementNetBaseDistante)
  TServeurBaseUtilisateursSimule();
  ~TServeurBaseUtilisateursSimule() override;

  // The server's own base (to put rows in before a copy is made).
  TBaseXiUTI& Base() { return *FBase; }
  // ACopie follows the server from now on; its services are this object's.
  void SuivrePar(TBaseXiUTI* ACopie);
  void NePlusSuivre(TBaseXiUTI* ACopie);
  // Another follower (a peer's notifier).
  void AjouterSuiveur(ISuiveurBaseUtilisateursSimulee* ASuiveur);
  void RetirerSuiveur(ISuiveurBaseUtilisateursSimulee* ASuiveur);
  // Rows of the server copied into ACopie, table by table, in number order.
  void ImageBase(TBaseXiUTI& ACopie);
  void Image(std::vector<TypeServeurDonnees>& AServeurs, std::vector<TypeGroupeUtilisateurs>& AGroupes,
             std::vector<TypeUtilisateur>& AUtilisateurs, std::vector<TypeAffectationUtilisateur>& AAffectations);
  std::int32_t NombreCreations() const { return FNombreCreations; }
  std::int32_t NombreFermetures() const { return FNombreFermetures; }
  std::int32_t NombreSuppressions() const { return FNombreSuppressions; }
  // The next creations are refused (the main server's error).
  void DefinirRefus(bool ARefuser) { FRefuser = ARefuser; }

  // --- IServiceServeurDonnees
  void Creer(const std::string& ANomSysteme, bool ADevenirAdmin, std::uint32_t& ANumeroCree) override;
  // --- IServiceUtilisateur
  void Creer(const std::string& ACivilite, const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
             const TypeFonctionsUtilisateur& AFonctions, std::uint32_t& ANumeroCree) override;
  void Supprimer(std::uint32_t ANumeroUtilisateur) override;
  void CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
                                       const TypeMotDePasseChiffre& AMotDePasse) override;
  // --- IServiceAffectationUtilisateur
  void AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroGroupe,
                                   std::uint32_t& ANumeroCreeOuModifie) override;
  // --- IServiceSignalementNetBaseDistante
  void SignalerFermeture() override { ++FNombreFermetures; }

private:
  void VerifierRefus();
  // The followers as they are now: one may leave while hearing.
  std::vector<TRef<ISuiveurBaseUtilisateursSimulee>> Suiveurs() const { return FSuiveurs; }

  std::unique_ptr<TBaseXiUTI> FBase;
  std::vector<TRef<ISuiveurBaseUtilisateursSimulee>> FSuiveurs;
  std::int32_t FNombreCreations = 0;
  std::int32_t FNombreFermetures = 0;
  std::int32_t FNombreSuppressions = 0;
  bool FRefuser = false;
};
