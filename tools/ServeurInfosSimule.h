// Stand-in of the product's main server as the console's connected-users screen meets it:
// a peer on a loopback TCP port whose endpoint carries the main server's attribute and
// offers the information service on connected users over a table of sessions (relays and
// the clients they relay, clients connected directly). A disconnection takes the session
// out, and a relay's clients with it. The relay offers no such service: this is what a
// console sees of the server behind it. No login precedes the calls: they go under the
// default cipher. Runs on the caller's loop. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "console/security/I_ServiceInfosServeur.h"
#include "framework/core/ObjetInterfacable.h"

class IAttente;
class TConnecteurServiceCommunication;
class TInterlocuteurServiceCommunication;
class TServiceInfosServeurSimule;

class TServeurInfosSimule
{
public:
  // The attribute of the main server's endpoint, which a console asks its peers for.
  static constexpr std::int32_t ATTRIBUTS_SERVEUR_PRINCIPAL = 2;

  explicit TServeurInfosSimule(IAttente* AAttente);
  ~TServeurInfosSimule();
  TServeurInfosSimule(const TServeurInfosSimule&) = delete;
  TServeurInfosSimule& operator=(const TServeurInfosSimule&) = delete;

  std::uint16_t Port() const { return FPort; }

  // The sessions answered from now on.
  void DefinirSessions(TAffUtilisateurConnecteDynArray ASessions);
  const TAffUtilisateurConnecteDynArray& Sessions() const;
  // What the consoles asked: the disconnections in order, the client-information requests.
  const std::vector<std::pair<TGUID, TypeModeDeconnexionApplicatif>>& Deconnexions() const;
  const std::vector<TypeSessionsClients>& DemandesInfos() const;
  int Lectures() const;

  // A session of kind AGenre; APasserelle: the relay it comes through (nil: directly).
  static TypeAffUtilisateurConnecte Session(std::uint32_t ANumero, const std::string& AIdentite, const std::string& APoste,
                                            TypeGenreApplicationKovalin AGenre, const TGUID& APasserelle = TGUID{});
  // A school's day: a client connected directly, a relay with two clients, an idle relay.
  static TAffUtilisateurConnecteDynArray SessionsExemple();

private:
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FPair;
  TRef<TServiceInfosServeurSimule> FService;
  std::uint16_t FPort = 0;
};
