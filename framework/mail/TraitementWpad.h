// Detection of the proxy auto-configuration address on a thread of its own: target 1
// reads the address the DHCP leases carry, target 2 asks DNS for "wpad.<domain>". Once
// the detection has ended, the treatment files the address: it becomes the address in
// use when none is set, else only a known one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/http/TraitementConfigClientsHttp.h"

inline constexpr std::int32_t CIBLE_WPAD_DHCP = 1;
inline constexpr std::int32_t CIBLE_WPAD_DNS = 2;

class TThreadWpad : public TThreadTraitementConfigClientsHttp
{
  KV_CLASSE(TThreadWpad, TThreadTraitementConfigClientsHttp)
  TThreadWpad(TThreadConfigClientsHttp* AThreadConfig, std::int32_t ACible);
  ~TThreadWpad() override;
  std::int32_t Cible() const { return FCible; }
  // Empty when nothing was found; read once the thread has finished.
  const std::string& Url() const { return FUrl; }

  // Tests: what target 2 resolves (true when the name exists); the system's resolver by default.
  static void DefinirResolveur(std::function<bool(const std::string& ANom)> AResolveur);
  // Tests: the machine's full name that target 2 starts from; the system's by default.
  static void DefinirNomMachine(std::function<std::string()> ANomMachine);

protected:
  void Execute() override;

private:
  std::int32_t FCible;
  std::string FUrl;
};

// The address found by DNS for a machine name: "http://wpad.<domain>/wpad.dat" when that
// name resolves; empty for a name without a domain.
std::string UrlWpadDns(const std::string& ANomCompletMachine, const std::function<bool(const std::string&)>& AResolveur);

class TTraitementWpad : public TTraitementConfigClientsHttp
{
  KV_CLASSE(TTraitementWpad, TTraitementConfigClientsHttp)
  // Starts the detection at once.
  TTraitementWpad(IReveilThread* AReveilThread, TThreadConfigClientsHttp* AThreadConfig, std::int32_t ACible);
  std::int32_t Cible() const { return FThread->Cible(); }
  void Traiter(TypeConfigClientsHttp& AConfig) override;
  // The detection is bounded by the system's resolver: it is left to end.
  void Annuler() override {}

protected:
  // Waits for the detection thread.
  ~TTraitementWpad() override;

private:
  std::unique_ptr<TThreadWpad> FThread;
};
