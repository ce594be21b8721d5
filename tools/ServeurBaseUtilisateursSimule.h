// Stand-in of the main server's user-base side: a server-side user base and the
// services the main server publishes with it (data servers, users, assignments, the
// closing of a copy). Each creation makes the row in the server's base, then hands
// it, in the same order, to every copy that follows the server, as the client/server
// tables carry it to the relay. A copy starts from the server's image
// (ImageBase), so numbers agree on both sides. Main-thread object; a test peer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_ServicesBaseUtilisateurs.h"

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
  // Rows of the server copied into ACopie, table by table, in number order.
  void ImageBase(TBaseXiUTI& ACopie);
  std::int32_t NombreCreations() const { return FNombreCreations; }
  std::int32_t NombreFermetures() const { return FNombreFermetures; }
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
  std::int32_t NombreSuppressions() const { return FNombreSuppressions; }
  // --- IServiceAffectationUtilisateur
  void AffecterUtilisateurAuGroupe(std::uint32_t ANumeroServeurDonnees, std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroGroupe,
                                   std::uint32_t& ANumeroCreeOuModifie) override;
  // --- IServiceSignalementNetBaseDistante
  void SignalerFermeture() override { ++FNombreFermetures; }

private:
  void VerifierRefus();

  std::unique_ptr<TBaseXiUTI> FBase;
  std::vector<TBaseXiUTI*> FCopies;
  std::int32_t FNombreCreations = 0;
  std::int32_t FNombreFermetures = 0;
  std::int32_t FNombreSuppressions = 0;
  bool FRefuser = false;
};
