// Runs an automatic-configuration (PAC) script in the separate evaluator process
// (evaluateur_pac, on libpacparser: libproxy would need WebKit's JavaScript engine here),
// without privilege and under CPU, memory and 10 s limits, and turns its answer into a
// proxy list. The evaluator is killed when it outlives its time or when the caller
// cancels; its crash or hang is a failure of that evaluation only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class TEvaluateurPac
{
public:
  TEvaluateurPac();
  ~TEvaluateurPac();
  TEvaluateurPac(const TEvaluateurPac&) = delete;
  TEvaluateurPac& operator=(const TEvaluateurPac&) = delete;

  // True with the script's answer ("PROXY a:1; DIRECT"); false with a reason.
  bool Evaluer(const std::string& AScript, const std::string& AUrl, const std::string& AHote, std::string& AReponse,
               std::string& AErreur);
  // From any thread: a running or later evaluation ends at once, failed.
  void Annuler();

  // Longest evaluation, milliseconds (10 s; tests shorten it).
  static void DefinirDelaiMaximal(std::int64_t ADelai);
  static std::int64_t DelaiMaximal();
  // The evaluator program: "evaluateur_pac" beside the running program.
  static std::string CheminEvaluateur();

private:
  int FReveil;  // eventfd that cuts the wait short
  std::atomic<bool> FAnnule{false};
};

// The proxy list of a PAC answer: its PROXY (and HTTP/HTTPS) entries joined by "; ";
// DIRECT and other kinds are dropped, so "PROXY a:1; DIRECT" gives "a:1" and "DIRECT" "".
std::string ProxiesDepuisReponsePac(const std::string& AReponse);
