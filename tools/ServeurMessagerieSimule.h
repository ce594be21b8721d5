// Stand-in of an administered server that keeps mail profiles and sends mail itself, as a
// console meets it: a peer on a loopback TCP port whose endpoint carries the main server's
// attribute and offers the mail profiles service and the server mail service. The relay
// offers neither. Profiles are answered in the order given (not sorted); every call is
// written down; a call can be made to fail with a message. No login precedes the calls:
// they go under the default cipher. Runs on the caller's loop. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "console/mail/I_ServiceEnvoiMailServeur.h"
#include "console/mail/I_ServiceProfilsMessagerie.h"
#include "framework/core/ObjetInterfacable.h"

class IAttente;
class TConnecteurServiceCommunication;
class TInterlocuteurServiceCommunication;
class TServicesMessagerieSimules;

class TServeurMessagerieSimule
{
public:
  // The attribute of the main server's endpoint, which a console asks its peers for.
  static constexpr std::int32_t ATTRIBUTS_SERVEUR_PRINCIPAL = 2;

  // One call received: "Ajouter", "Modifier" or "Supprimer", the identifier given (empty
  // for a creation) and the profile's name (empty for a deletion).
  struct TypeAppel
  {
    std::string Operation;
    std::string Identifiant;
    std::string Nom;
    bool operator==(const TypeAppel&) const = default;
    // For a test's failure message.
    friend std::ostream& operator<<(std::ostream& AFlux, const TypeAppel& AAppel)
    {
      return AFlux << AAppel.Operation << '(' << AAppel.Identifiant << ", " << AAppel.Nom << ')';
    }
  };

  explicit TServeurMessagerieSimule(IAttente* AAttente);
  ~TServeurMessagerieSimule();
  TServeurMessagerieSimule(const TServeurMessagerieSimule&) = delete;
  TServeurMessagerieSimule& operator=(const TServeurMessagerieSimule&) = delete;

  std::uint16_t Port() const { return FPort; }

  // The profiles kept, answered in this order. A creation appends with a new identifier.
  void DefinirProfils(TArrayProfilMessagerie AProfils);
  const TArrayProfilMessagerie& Profils() const;
  const std::vector<TypeAppel>& Appels() const;
  // A deletion or a modification of that identifier, or a creation of that name, fails
  // with AMessage (a changed profile keeps its identifier).
  void FaireEchouer(const std::string& AIdentifiantOuNom, const std::string& AMessage);

  // The server mail service's answers, and the journal requests received.
  void DefinirInfosEnvoi(const TypeInfosEnvoiMailServeur& AInfos, bool APermetEnvoi);
  void DefinirJournal(std::string AXml);
  const std::vector<std::pair<std::vector<std::string>, std::int32_t>>& DemandesJournal() const;

  // A profile on the given server and port, confirmed, without authentication.
  static TypeProfilMessagerie Profil(const std::string& AIdentifiant, const std::string& ANom,
                                     const std::string& AServeur, std::uint16_t APort = 587);

private:
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FPair;
  TRef<TServicesMessagerieSimules> FServices;
  std::uint16_t FPort = 0;
};
