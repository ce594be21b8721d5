// Seeds of the randomised model tests: KV_GRAINE fixes one, otherwise a fresh one;
// tests print it with every failure.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

inline std::uint64_t GraineTest()
{
  if (const char* g = std::getenv("KV_GRAINE")) return std::strtoull(g, nullptr, 10);
  return std::random_device{}();
}

inline std::string TexteGraine(std::uint64_t AGraine) { return "graine " + std::to_string(AGraine) + " (KV_GRAINE)"; }
