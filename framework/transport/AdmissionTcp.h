// What the TCP server grants a peer, and above all a peer that has not logged in: its
// connections per address and in all, the bytes its connections may hold, how long a
// frame may take to arrive, how many programs a connection may announce and how fast,
// and the identifiers those programs get. Time is counted in ticks of the server's
// one-second timer, so that nothing here reads a clock on the per-message path.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct TLimitesServeurTcp
{
  std::int32_t ConnexionsMax = 10000;
  std::int32_t ConnexionsMaxParAdresse = 256;
  // Largest body a connection may declare before its program has logged in.
  std::int32_t TailleMaxTrameAvantLogin = 1048576;
  // Bytes held in all by the receive queues of connections not logged in.
  std::int64_t OctetsMaxAvantLogin = 67108864;
  // Seconds from the accept to the first whole frame, and from a frame's first byte to
  // its last, before a login.
  std::int32_t DelaiPremiereTrameS = 30;
  std::int32_t DelaiTrameS = 60;
  std::int32_t ProgrammesMaxParConnexion = 4096;
  std::int32_t ProgrammesMaxParAdresse = 4096;
  // Identifier requests per second past a burst of the program caps above.
  std::int32_t DemandesIdentParSeconde = 100;
  std::int32_t DemandesIdentParSecondeParAdresse = 200;
  // One journal line per refused address in this period.
  std::int32_t PeriodeJournalRefusS = 60;
  // A connection identifier is handed out again only this long after its last use.
  std::int32_t DelaiReutilisationIdentS = 600;
};

// A token bucket refilled once per tick: ACapacite tokens at most, ADebit per tick.
class TSeauJetons
{
public:
  bool Prendre(std::int64_t ATic, std::int32_t ACapacite, std::int32_t ADebit);
  // Whether it would be full at ATic: forgetting it then changes nothing.
  bool Plein(std::int64_t ATic, std::int32_t ACapacite, std::int32_t ADebit) const;

private:
  std::int64_t FJetons = -1;  // full before the first use
  std::int64_t FTic = 0;
};

// What one address has open: its entry lives while it has connections.
struct TEtatAdresseTcp
{
  std::int32_t Connexions = 0;
  std::int32_t Programmes = 0;
  TSeauJetons DemandesIdent;
};

// The admission state of one accepted connection (kept by the connection itself).
struct TEtatAdmissionTcp
{
  TEtatAdresseTcp* Adresse = nullptr;  // counted under this address while set
  std::string TexteAdresse;
  bool Authentifiee = false;
  bool PremiereTrameRecue = false;
  std::int32_t Programmes = 0;
  TSeauJetons DemandesIdent;
  // Tick at which the frame under way (or the first one) must be whole; 0: none.
  std::int64_t EcheanceTic = 0;
  // What this connection counts in the server's total before login.
  std::int64_t OctetsRetenus = 0;
};

class TAdmissionTcp
{
public:
  TLimitesServeurTcp Limites;

  std::int64_t Tic() const { return FTic; }
  // One tick of the server's timer; forgets the refusals journalled a period ago.
  void Avancer();

  // A new connection from AAdresse while AOuvertes are open (itself included) and at most
  // AMaxOuvertes may be: counted under its address, or refused with the reason.
  bool Admettre(TEtatAdmissionTcp& AConnexion, const std::string& AAdresse, std::size_t AOuvertes,
                std::int32_t AMaxOuvertes, std::string& ARaison);
  // The connection leaves: its address no longer counts it nor its programs.
  void Liberer(TEtatAdmissionTcp& AConnexion);
  // One identifier request on the connection: its programs and its address's below their
  // caps and within their rates; else refused with the reason.
  bool AdmettreDemandeIdent(TEtatAdmissionTcp& AConnexion, std::string& ARaison);
  void ProgrammeAjoute(TEtatAdmissionTcp& AConnexion);
  void ProgrammeRetire(TEtatAdmissionTcp& AConnexion);
  // True the first time in a period that a refusal of AAdresse is reported.
  bool RefusAJournaliser(const std::string& AAdresse);

  // The bytes held by connections not logged in, kept up to date by the server.
  std::int64_t OctetsRetenusAvantLogin = 0;
  std::size_t NombreAdresses() const { return FAdresses.size(); }

private:
  std::int64_t FTic = 0;
  std::unordered_map<std::string, TEtatAdresseTcp> FAdresses;
  std::unordered_map<std::string, std::int64_t> FRefusJournalises;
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
