// What the TCP server grants a peer, and above all a peer that has not logged in: its
// connections per source and in all, the bytes its connections may hold and inflate, how
// long a frame may take to arrive and how long it may stay idle, how many programs a
// connection may announce and how fast, and the identifiers those programs get. Time is
// counted in ticks of the server's one-second timer, so that nothing here reads a clock on
// the per-message path. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TConnexionTcp;

struct TLimitesServeurTcp
{
  std::int32_t ConnexionsMax = 10000;
  std::int32_t ConnexionsMaxParAdresse = 256;
  // An IPv6 source is its /64 (AdmissionTcp.cpp, CleSourceTcp), which one host may fill
  // with addresses of its own: its connections have this cap instead.
  std::int32_t ConnexionsMaxParPrefixeIPv6 = 1024;
  // Largest body a connection may declare before its program has logged in.
  std::int32_t TailleMaxTrameAvantLogin = 1048576;
  // Bytes held in all by the receive queues of connections not logged in.
  std::int64_t OctetsMaxAvantLogin = 67108864;
  // Seconds from the accept to the first whole frame, and from a frame's first byte to
  // its last, before a login.
  std::int32_t DelaiPremiereTrameS = 30;
  std::int32_t DelaiTrameS = 60;
  // Seconds a connection not logged in may go without an order other than a heartbeat
  // (the accept counts as one).
  std::int32_t DelaiInactiviteAvantLoginS = 600;
  // Bytes a second that compressed bodies may inflate to before a login: per connection,
  // per source and in all (0: no bound).
  std::int32_t OctetsDecompressesParSeconde = 131072;
  std::int32_t OctetsDecompressesParSecondeParAdresse = 524288;
  std::int32_t OctetsDecompressesParSecondeEnTout = 4194304;
  std::int32_t ProgrammesMaxParConnexion = 4096;
  std::int32_t ProgrammesMaxParAdresse = 4096;
  // Identifier requests per second past a burst of the program caps above.
  std::int32_t DemandesIdentParSeconde = 100;
  std::int32_t DemandesIdentParSecondeParAdresse = 200;
  // One journal line per refused source in this period.
  std::int32_t PeriodeJournalRefusS = 60;
  // A connection identifier is handed out again only this long after its last use.
  std::int32_t DelaiReutilisationIdentS = 600;
};

// The key a peer's address is counted under: an IPv4 address as it is (an IPv4-mapped
// IPv6 address as its IPv4 one), an IPv6 address as its /64 ("2001:db8:1:2::/64"). A host
// takes any address of its /64 (privacy addresses), so counting by address would not
// bound it; a /64 is also the smallest prefix a site routes, one network segment.
std::string CleSourceTcp(const std::string& AAdresse);
bool EstSourceIPv6(const std::string& ACle);

// A token bucket refilled once per tick: ACapacite tokens at most, ADebit per tick.
class TSeauJetons
{
public:
  bool Prendre(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit, std::int64_t AQuantite = 1);
  // Whether AQuantite could be taken at ATic (nothing taken).
  bool Disponible(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit, std::int64_t AQuantite) const;
  // Whether it would be full at ATic: forgetting it then changes nothing.
  bool Plein(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit) const;

private:
  std::int64_t Niveau(std::int64_t ATic, std::int64_t ACapacite, std::int64_t ADebit) const;
  std::int64_t FJetons = -1;  // full before the first use
  std::int64_t FTic = 0;
};

// What one source has open: its entry lives while it has connections, and after them until
// its budgets are whole again, so that connections that come and go share them.
struct TEtatAdresseTcp
{
  std::int32_t Connexions = 0;
  std::int32_t Programmes = 0;
  TSeauJetons DemandesIdent;
  TSeauJetons Gonflage;
};

// The admission state of one accepted connection (kept by the connection itself).
struct TEtatAdmissionTcp
{
  TEtatAdresseTcp* Adresse = nullptr;  // counted under this source while set
  std::string TexteAdresse;            // the source's key
  bool Authentifiee = false;
  bool PremiereTrameRecue = false;
  std::int32_t Programmes = 0;
  TSeauJetons DemandesIdent;
  TSeauJetons Gonflage;
  // A compressed body waits for the budget: reads stop until a tick lets it through.
  bool EnAttenteGonflage = false;
  // Tick at which the frame under way (or the first one) must be whole; 0: none.
  std::int64_t EcheanceTic = 0;
  // What this connection counts in the server's total before login.
  std::int64_t OctetsRetenus = 0;

  // Its place among the connections not logged in, by their last order (TEtrangersTcp).
  TConnexionTcp* Connexion = nullptr;
  TEtatAdmissionTcp* Precedent = nullptr;
  TEtatAdmissionTcp* Suivant = nullptr;
  class TEtrangersTcp* Liste = nullptr;
  std::int64_t ActiviteTic = 0;
};

// Connections not logged in, the longest idle first: one order (other than a heartbeat)
// moves a connection to the end, so the list stays in the order of their last orders.
// Intrusive: each step is a few pointers, whatever the number of connections.
class TEtrangersTcp
{
public:
  void Ajouter(TEtatAdmissionTcp& AEtat, std::int64_t ATic);
  void Retirer(TEtatAdmissionTcp& AEtat);
  TEtatAdmissionTcp* PlusAncien() const { return FPremier; }
  bool Vide() const { return FPremier == nullptr; }

private:
  TEtatAdmissionTcp* FPremier = nullptr;
  TEtatAdmissionTcp* FDernier = nullptr;
};

class TAdmissionTcp
{
public:
  TLimitesServeurTcp Limites;

  std::int64_t Tic() const { return FTic; }
  // One tick of the server's timer; forgets the refusals journalled a period ago and the
  // sources without connections whose budgets are whole again.
  void Avancer();

  // A new connection from AAdresse: counted under its source, or refused with the reason
  // (the source at its cap).
  bool Admettre(TEtatAdmissionTcp& AConnexion, const std::string& AAdresse, std::string& ARaison);
  // The admitted connection (AConnexion.Connexion set) joins those not logged in, as the
  // most recent.
  void Suivre(TEtatAdmissionTcp& AConnexion) { FMuets.Ajouter(AConnexion, FTic); }
  // The connection leaves: its source no longer counts it nor its programs.
  void Liberer(TEtatAdmissionTcp& AConnexion);
  // The server starts listening again: the sources without connections are forgotten.
  void OublierSourcesSansConnexion();
  // One identifier request on the connection: its programs and its source's below their
  // caps and within their rates; else refused with the reason.
  bool AdmettreDemandeIdent(TEtatAdmissionTcp& AConnexion, std::string& ARaison);
  void ProgrammeAjoute(TEtatAdmissionTcp& AConnexion);
  void ProgrammeRetire(TEtatAdmissionTcp& AConnexion);
  // True the first time in a period that a refusal of ASource is reported.
  bool RefusAJournaliser(const std::string& ASource);

  // Among the connections not logged in: AConnexion (already counted) gave an order other
  // than a heartbeat, or logged in.
  void Activite(TEtatAdmissionTcp& AConnexion)
  {
    if (AConnexion.Liste && (AConnexion.Liste != &FActifs || AConnexion.ActiviteTic != FTic)) Deplacer(AConnexion);
  }
  void Authentifiee(TEtatAdmissionTcp& AConnexion);
  // The connection not logged in that has been idle the longest, those that never gave an
  // order first (what a newcomer takes the place of at the cap); nullptr when none.
  TEtatAdmissionTcp* PlusAncienEtranger() const;
  // Those whose idle delay has passed at this tick (AConnexion.ActiviteTic <= ATic).
  void EtrangersInactifsDepuis(std::int64_t ATic, std::vector<TConnexionTcp*>& AConnexions) const;
  // The bytes a compressed body's parameters inflate to, taken from the connection's,
  // its source's and the whole budget; false when one of them has not enough this tick.
  bool AccorderGonflage(TEtatAdmissionTcp& AConnexion, std::int64_t AOctets);

  // The bytes held by connections not logged in, kept up to date by the server.
  std::int64_t OctetsRetenusAvantLogin = 0;
  std::size_t NombreAdresses() const { return FAdresses.size(); }

private:
  void Deplacer(TEtatAdmissionTcp& AConnexion);

  std::int64_t FTic = 0;
  // Whether the budgets of a source without connections are whole again at this tick:
  // forgetting it then changes nothing.
  bool Repose(const TEtatAdresseTcp& AAdresse) const;

  std::unordered_map<std::string, TEtatAdresseTcp> FAdresses;
  // Sources whose last connection left while their budgets were spent, checked each tick.
  std::vector<std::string> FAdressesSansConnexion;
  std::unordered_map<std::string, std::int64_t> FRefusJournalises;
  // Not logged in: those that only sent heartbeats so far, and the others.
  TEtrangersTcp FMuets;
  TEtrangersTcp FActifs;
  TSeauJetons FGonflage;
};

// Connection identifiers: 1, 2 … up to the last 32-bit one, then from 1 again, skipping
// those still in use and never handing one out less than a delay after its last use, its
// hand-out or its release (a late answer of the main server about a program that left
// must not reach another). Uses are kept per block of 2^20 identifiers: a block used
// within the delay is passed over whole in that round.
class TDistributeurIdents
{
public:
  TDistributeurIdents();
  // The next free identifier at tick ATic, or 0 when none may be handed out yet.
  std::int32_t Prendre(std::int64_t ATic, std::int64_t ADelaiTics, const std::function<bool(std::int32_t)>& AEnUsage);
  // AIdent is no longer in use from tick ATic.
  void Liberer(std::int32_t AIdent, std::int64_t ATic);
  std::int32_t Prochain() const { return FProchain; }
  void DefinirProchain(std::int32_t AIdent) { FProchain = AIdent; }

private:
  static constexpr int BITS_BLOC = 20;
  std::int32_t FProchain = 1;
  bool FRecycle = false;
  // The tick at which each block of identifiers last gave one out or got one back.
  std::vector<std::int64_t> FTicsBlocs;
};
