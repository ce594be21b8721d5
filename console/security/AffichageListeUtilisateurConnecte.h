// The display table of the connected-users list: the rows read from the server's
// information service, grouped under the relay they come through and, on request, by
// kind of user; each row's column texts computed once at load. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/XiTableAffListe.h"
#include "console/security/I_ServiceInfosServeur.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(AffUtilisateurConnecte_RS_NonDisponible, "Non disponible")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_ZororoAucuneConnexion, "Zororo (aucune connexion)")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_ZororoUneConnexion, "Zororo (1 connexion)")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_ZororoConnexions_D, "Zororo (%d connexions)")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Annee_S, "Année %s")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Archive_S, "Archive du %s")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Sauvegarde_S, "Sauvegarde du %s")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_BaseLocaleClient, "Base locale au client")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Administratif, "Administratif")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Enseignant, "Enseignant")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_VieScolaire, "Vie scolaire")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Connecte, "Connecté")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_ConnecteModeExclusif, "Connecté en mode usage exclusif")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_ConsultationTemporaire, "En consultation temporaire")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Jours_D, "%0:d jours")
KV_RESOURCESTRING(AffUtilisateurConnecte_RS_Jour_D, "%0:d jour")

// What the list's commands do on the server whose users it shows.
class IActionAffichageUtilisateurConnecte : public virtual IInterface
{
public:
  KV_INTERFACE("{A24FFF76-A2C1-48A6-94BB-39C43F5F3654}")
  // The server ends the session for that reason; then the subscriber is refreshed.
  virtual void DeconnecterSession(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) = 0;
  // Refreshed after an action; nil unbinds.
  virtual void SetActualisable(IActualisable* AActualisable) = 0;
  // The session of the application itself, which the list never disconnects.
  virtual TGUID GetIdentifiant() = 0;
  virtual void DemanderInfosClients(const TypeSessionsClients& ASessions) = 0;
  virtual bool AvecDemandeInfosClients() = 0;
};

class TAffichageListeUtilisateurConnecte : public TXiTableAffListe<TypeAffUtilisateurConnecte>
{
public:
  TAffichageListeUtilisateurConnecte();
  ~TAffichageListeUtilisateurConnecte() override;

  // Replaces every line by the service's; nil leaves the table empty. A failure of the
  // service is swallowed: the table keeps what was loaded so far.
  // The server's rows read now (a service of this process), or given (read without waiting).
  void Charger(IServiceInfosServeur* AService);
  void Remplir(bool AServeurModeExclusif, TAffUtilisateurConnecteDynArray ALignes);
  void DefinirColonnesTri(const std::vector<TypeColonneUtilisateurConnecte>& AColonnes);
  const std::vector<TypeColonneUtilisateurConnecte>& ColonnesTri() const { return FColonnesTri; }

  bool ServeurModeExclusif() const { return FServeurModeExclusif; }
  bool AvecVersion() const { return FAvecVersion; }
  void SetAvecVersion(bool AValeur) { FAvecVersion = AValeur; }
  bool OrdonnerParMode() const { return FOrdonnerParMode; }
  void SetOrdonnerParMode(bool AValeur) { FOrdonnerParMode = AValeur; }

  // The text of a column of a row (computed at load); ANombreClients: a relay's clients.
  std::string TexteColonne(const TypeAffUtilisateurConnecte& ALigne, TypeColonneUtilisateurConnecte AColonne,
                           std::uint32_t ANombreClients) const;
  // The reference time of durations (the local time by default).
  void SetMaintenant(std::function<TDateTime()> AMaintenant) { FMaintenant = std::move(AMaintenant); }
  // The sort values and the visibility computed again (after a load or a sort change).
  void Rafraichir();

  bool GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo) override;
  std::int32_t ComparerContenusPourTri(const TypeAffUtilisateurConnecte& A, const TypeAffUtilisateurConnecte& B) override;

private:
  void AjouterLigne(const TypeAffUtilisateurConnecte& ALigne, std::uint32_t ANombreClients);
  void Rattacher(TypeAffUtilisateurConnecte& ALigne);
  std::int32_t ComparerColonne(const TypeAffUtilisateurConnecte& A, const TypeAffUtilisateurConnecte& B,
                               TypeColonneUtilisateurConnecte AColonne) const;

  bool FServeurModeExclusif = false;
  bool FAvecVersion = false;
  bool FOrdonnerParMode = false;
  std::vector<TypeColonneUtilisateurConnecte> FColonnesTri;
  TypeAffUtilisateurConnecte FZororoEnAttente;
  bool FAvecZororoEnAttente = false;
  // The group lines: of a user kind by kind, of a relay by relay and kind.
  std::map<std::uint8_t, std::uint32_t> FLignesModes;
  std::map<std::pair<std::string, std::uint8_t>, std::uint32_t> FLignesZororos;
  std::function<TDateTime()> FMaintenant;
};
