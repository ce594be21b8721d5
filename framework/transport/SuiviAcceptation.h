// What a listener says of the accepts that failed (out of descriptors, say): the first at
// once, then at most one line a minute while they go on, each with the count failed since
// the line before. An accept between two failures does not end the run: at the descriptor
// limit each freed descriptor lets one client in and the next accept fails again, so a line
// per freed descriptor would flood the journal. Failures left unsaid when the run ends are
// said at the first accept after the minute.
// Not thread-safe: one listener's loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/core/ResourceStrings.h"

// (The first key is the one the programs' listener gave it: translations name it.)
KV_RESOURCESTRING(CommunicationTcpServeur_RS_LimiteDescripteurs_D,
                  " (limite de %d descripteurs ouverts atteinte : LimitNOFILE de l'unité)")
KV_RESOURCESTRING(SuiviAcceptation_RS_EchecsDepuis_D, " ; %d acceptations échouées depuis le message précédent")

// The time source of the refusals' period; a test gives its own.
using THorlogeRefus = std::function<std::chrono::steady_clock::time_point()>;

class TSignalementRefus
{
public:
  static constexpr std::chrono::seconds PeriodeParDefaut{60};
  explicit TSignalementRefus(THorlogeRefus AHorloge = {},
                             std::chrono::steady_clock::duration APeriode = PeriodeParDefaut);

  // One accept failed with ACode. The line to say now: the system's French text, the
  // descriptor limit when it is the cause and the failures since the line before (this one
  // included; the first line of all, for one failure, without a count). None when this
  // failure waits for the next line.
  std::optional<std::string> Refuser(std::uint32_t ACode);
  // An accept that did not fail: the line of the failures left unsaid, once the period
  // since the last line is over.
  std::optional<std::string> Accepter();
  // The last failure's code.
  std::uint32_t Code() const { return FCode; }

private:
  std::string Ligne();

  THorlogeRefus FHorloge;
  std::chrono::steady_clock::duration FPeriode;
  std::optional<std::chrono::steady_clock::time_point> FDerniereLigne;
  std::uint64_t FCompte = 0;
  std::uint32_t FCode = 0;
};

// A serving endpoint's accepts as its owner hears of them: SurEchec with the refusal's code
// and its line's text (TSignalementRefus). It keeps one descriptor in reserve while the
// endpoint listens, given up while the owner is told: saying it (a journal's file) takes one.
class TSuiviAcceptation
{
public:
  TSuiviAcceptation() = default;
  ~TSuiviAcceptation() { Liberer(); }
  TSuiviAcceptation(const TSuiviAcceptation&) = delete;
  TSuiviAcceptation& operator=(const TSuiviAcceptation&) = delete;

  std::function<void(std::uint32_t ACode, const std::string& ATexte)> SurEchec;
  // Before the first refusal.
  void DefinirHorloge(THorlogeRefus AHorloge) { FRefus = TSignalementRefus(std::move(AHorloge)); }
  // While the endpoint listens.
  void Reserver();
  void Liberer();
  // After each accept (0: a client, or none waiting).
  void Noter(std::uint32_t ACode);

private:
  int FReserve = -1;
  TSignalementRefus FRefus;
};
