// The information service on connected users of the product's main server, reached
// through a relay's link. Nothing in this system implements it and the relay does not
// offer it: a console that asks a relay for it finds none. Its GUID is this console's
// own choice, as is the order of its operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "framework/administration/Type_GenreBaseDemandee.h"
#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/Guid.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/Type_ResultatReponseLogin.h"

// An ordinary line, a relay's group line, a user kind's group line.
KV_ENUM(TypeGenreCumulUtilisateurConnecte, std::uint8_t, gcuc_aucun, gcuc_zororo, gcuc_mode)

// The sessions a list asks for.
KV_ENUM(TypeFiltreAffSession, std::uint8_t, FAS_ClientExecutable)
using TypeFiltresAffSession = TEnsemble<TypeFiltreAffSession>;

// Sizes StrAffiche, so a column used as an index there must lie between 0 and 6.
inline constexpr std::size_t NOMBRE_COLONNES_UTILISATEUR_CONNECTE = 7;

// One line of the list, either a session or a group line, as GenreCumul tells. A default-built one
// is ordinary, hidden, folded and without a parent.
struct TypeAffUtilisateurConnecte
{
  std::int32_t ValeurTri = 0;
  bool Visible = false;
  bool Deploye = false;
  bool Deployable = false;
  // Since 0 stands for no parent, a line numbered 0 could not be named here as one.
  std::uint32_t Pere = 0;  // 0: none
  bool ConnexionDirecte = false;
  TGUID IdentifiantPasserelle{};
  TGUID IdSession{};
  std::uint32_t IdentUtilisateur = 0;
  TypeGenreApplicationKovalin GenreClient = GAI_Monoposte;
  // The default is an ordinary enumerator, so a line whose status was not filled in reads the same
  // as one that has this status.
  TypeStatutConnexion Statut = AutoriseModif;
  TypeProduitKovalin Produit = PKV_NONASSIGNE;
  std::string Poste;
  std::string Espace;
  std::string StrVersion;
  std::string StrIdentite;
  std::string StrBase;
  TypeGenreBaseDemandee GenreBaseDemandee = GBD_Nul;
  // The type admits values up to 255, so code that indexes by it must check the range itself.
  std::uint8_t GenreUtilisateur = 0;  // 0, 1 or 2
  TDateTime HeureConnexion = 0;
  bool ModeExclusif = false;
  bool ModeExclusifVerrouille = false;
  // Nothing in the record refreshes these texts: whoever changes a typed field must also rebuild
  // the text that shows it.
  std::array<std::string, NOMBRE_COLONNES_UTILISATEUR_CONNECTE> StrAffiche;  // by TypeColonneUtilisateurConnecte
  TypeGenreCumulUtilisateurConnecte GenreCumul = gcuc_aucun;
  TypeVersion Version;
};
// Names every field of the struct in declaration order. The list is kept by hand: a field added,
// removed or moved above must be changed here too.
KV_RECORD(TypeAffUtilisateurConnecte, KV_CHAMP(TypeAffUtilisateurConnecte, ValeurTri),
          KV_CHAMP(TypeAffUtilisateurConnecte, Visible), KV_CHAMP(TypeAffUtilisateurConnecte, Deploye),
          KV_CHAMP(TypeAffUtilisateurConnecte, Deployable), KV_CHAMP(TypeAffUtilisateurConnecte, Pere),
          KV_CHAMP(TypeAffUtilisateurConnecte, ConnexionDirecte), KV_CHAMP(TypeAffUtilisateurConnecte, IdentifiantPasserelle),
          KV_CHAMP(TypeAffUtilisateurConnecte, IdSession), KV_CHAMP(TypeAffUtilisateurConnecte, IdentUtilisateur),
          KV_CHAMP(TypeAffUtilisateurConnecte, GenreClient), KV_CHAMP(TypeAffUtilisateurConnecte, Statut),
          KV_CHAMP(TypeAffUtilisateurConnecte, Produit), KV_CHAMP(TypeAffUtilisateurConnecte, Poste),
          KV_CHAMP(TypeAffUtilisateurConnecte, Espace), KV_CHAMP(TypeAffUtilisateurConnecte, StrVersion),
          KV_CHAMP(TypeAffUtilisateurConnecte, StrIdentite), KV_CHAMP(TypeAffUtilisateurConnecte, StrBase),
          KV_CHAMP(TypeAffUtilisateurConnecte, GenreBaseDemandee), KV_CHAMP(TypeAffUtilisateurConnecte, GenreUtilisateur),
          KV_CHAMP(TypeAffUtilisateurConnecte, HeureConnexion), KV_CHAMP(TypeAffUtilisateurConnecte, ModeExclusif),
          KV_CHAMP(TypeAffUtilisateurConnecte, ModeExclusifVerrouille), KV_CHAMP(TypeAffUtilisateurConnecte, StrAffiche),
          KV_CHAMP(TypeAffUtilisateurConnecte, GenreCumul), KV_CHAMP(TypeAffUtilisateurConnecte, Version))
using TAffUtilisateurConnecteDynArray = std::vector<TypeAffUtilisateurConnecte>;

// Element of the list that DemanderInfosClients takes: the session's GUID together with its
// workstation name.
struct TypeSessionClient
{
  TGUID IdSession{};
  std::string NomPoste;
};
KV_RECORD(TypeSessionClient, KV_CHAMP(TypeSessionClient, IdSession), KV_CHAMP(TypeSessionClient, NomPoste))
using TypeSessionsClients = std::vector<TypeSessionClient>;

// What the main server calls back when client information arrives; the console keeps
// no such notifier.
class INotifInfosClients : public virtual IInterface
{
public:
  // Declares no operation of its own, so an implementer has nothing to override beyond what
  // IInterface asks.
  KV_INTERFACE("{0503BAF5-2EA7-4119-8D2A-6203E1AEEDF9}")
};

// Every operation returns void and hands its results back through reference parameters, so a
// caller reads no success code. A change of signature here must be carried into the KV_SERVICE
// list below.
class IServiceInfosServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{E91EDDB7-5B74-42A3-ABE4-B686EB2E0794}")
  virtual void GetInfosClientsConnectes(const TypeFiltresAffSession& AFiltres, bool& AServeurModeExclusif,
                                        TAffUtilisateurConnecteDynArray& AUtilisateurs) = 0;
  // Takes the session's GUID, as a line carries it in IdSession, not the number in
  // IdentUtilisateur.
  virtual void DeconnecterClientConnecte(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) = 0;
  // Has no output parameter, so the caller gets no client information from the call itself.
  virtual void DemanderInfosClients(const TypeSessionsClients& AClientsSuspects) = 0;
  virtual void NombreClientsConnectes(std::int32_t& ANombreClients, std::int32_t& ANombreZororos) = 0;
  // Gives a single flag without building the list of users that GetInfosClientsConnectes returns.
  virtual void GetModeExclusifServeur(bool& AModeExclusif) = 0;
  virtual void SetNotifInfosClients(const TRef<INotifInfosClients>& ANotificateur) = 0;
};
// Lists the operations in the order of the class, with their parameters in order. KvSortie marks
// those the service fills, which are the non-const references; for NombreClientsConnectes that is
// both, for SetNotifInfosClients none.
KV_SERVICE(IServiceInfosServeur, IInterface,
           (GetInfosClientsConnectes, "AFiltres", KvSortie("AServeurModeExclusif"), KvSortie("AUtilisateurs")),
           (DeconnecterClientConnecte, "AIdSession", "AMode"), (DemanderInfosClients, "AClientsSuspects"),
           (NombreClientsConnectes, KvSortie("ANombreClients"), KvSortie("ANombreZororos")),
           (GetModeExclusifServeur, KvSortie("AModeExclusif")), (SetNotifInfosClients, "ANotificateur"))
