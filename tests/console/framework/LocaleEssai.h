// Runs a test under a named locale of the environment (fr_FR.UTF-8, en_US.UTF-8), as the
// console reads it, and puts the previous one back.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "framework/core/ParametresRegionaux.h"

class TLocaleEssai
{
public:
  explicit TLocaleEssai(const char* ALocale)
  {
    if (const char* v = std::getenv("LC_ALL")) FAncienne = v;
    locale_t l = newlocale(LC_ALL_MASK, ALocale, static_cast<locale_t>(nullptr));
    if (l)
      freelocale(l);
    else
      ADD_FAILURE() << "locale " << ALocale << " absente : scripts/install-deps la génère";
    setenv("LC_ALL", ALocale, 1);
    RelireParametresRegionaux();
  }
  ~TLocaleEssai()
  {
    if (FAncienne)
      setenv("LC_ALL", FAncienne->c_str(), 1);
    else
      unsetenv("LC_ALL");
    RelireParametresRegionaux();
  }
  TLocaleEssai(const TLocaleEssai&) = delete;
  TLocaleEssai& operator=(const TLocaleEssai&) = delete;

private:
  std::optional<std::string> FAncienne;
};
