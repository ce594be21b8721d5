/*
 * Limits how often failed accepts are reported. Noter sends each accept's code to
 * TSignalementRefus, which counts the failures and composes a line when one is due, then passes
 * that line to SurEchec.
 */
#include "framework/transport/SuiviAcceptation.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"

TSignalementRefus::TSignalementRefus(THorlogeRefus AHorloge, std::chrono::steady_clock::duration APeriode)
    : FHorloge(AHorloge ? std::move(AHorloge) : THorlogeRefus(&std::chrono::steady_clock::now)), FPeriode(APeriode)
{
}

std::optional<std::string> TSignalementRefus::Refuser(std::uint32_t ACode)
{
  ++FCompte;
  FCode = ACode;
  // With the 60 s default, failures at 0, 10 and 70 s give a line at 0, none at 10, and at 70 one
  // that counts 2.
  if (FDerniereLigne && FHorloge() - *FDerniereLigne < FPeriode) return std::nullopt;
  return Ligne();
}

std::optional<std::string> TSignalementRefus::Accepter()
{
  // FDerniereLigne can be read here: the first refusal of all makes a line and sets it, so a count
  // above 0 means it has a value.
  if (FCompte == 0 || FHorloge() - *FDerniereLigne < FPeriode) return std::nullopt;
  return Ligne();
}

std::string TSignalementRefus::Ligne()
{
  std::string texte = MessageErreurSysteme(FCode);
  rlimit limite{};
  if (FCode == EMFILE && ::getrlimit(RLIMIT_NOFILE, &limite) == 0)
    texte += Format(LoadResString(CommunicationTcpServeur_RS_LimiteDescripteurs_D), {static_cast<std::int64_t>(limite.rlim_cur)});
  if (FCompte > 1 || FDerniereLigne)
    texte += Format(LoadResString(SuiviAcceptation_RS_EchecsDepuis_D), {static_cast<std::int64_t>(FCompte)});
  FDerniereLigne = FHorloge();
  FCompte = 0;
  return texte;
}

void TSuiviAcceptation::Reserver()
{
  if (FReserve < 0) FReserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void TSuiviAcceptation::Liberer()
{
  if (FReserve >= 0) ::close(FReserve);
  FReserve = -1;
}

void TSuiviAcceptation::Noter(std::uint32_t ACode)
{
  if (ACode == 0)
  {
    if (const std::optional<std::string> reste = FRefus.Accepter(); reste && SurEchec) SurEchec(FRefus.Code(), *reste);
    return;
  }
  // Out of descriptors, the line's texts and the owner's journal take one: the reserve's.
  const bool reserve = FReserve >= 0;
  Liberer();
  const std::optional<std::string> ligne = FRefus.Refuser(ACode);
  if (ligne && SurEchec) SurEchec(ACode, *ligne);
  // Taken back only if it was held before, so noting a failure opens no reserve for a listener
  // that had none.
  if (reserve) Reserver();
}
