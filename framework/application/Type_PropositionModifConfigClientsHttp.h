// A proposed change of the HTTP client configuration, carried between threads:
// its copies share nothing.
#pragma once

#include <string>
#include <vector>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypeGenreConfigProxyClientsHttp, std::uint8_t, gcpConfigSysteme, gcpConfigKovalin, gcpUrlConfig, gcpWpad)

struct TypePropositionModifConfigClientsHttp
{
  TypeGenreConfigProxyClientsHttp GenreConfigProxy = gcpConfigSysteme;
  std::string ProxyHttpKovalin;
  std::string ProxyHttpsKovalin;
  std::vector<std::string> TabExceptionsProxiesKovalin;
  std::string UrlConfigProxies;

  // A deep copy: every text is copied, none shares its buffer with the original.
  TypePropositionModifConfigClientsHttp Dupliquer() const
  {
    auto copie = [](const std::string& S) { return std::string(S.data(), S.size()); };
    TypePropositionModifConfigClientsHttp r;
    r.GenreConfigProxy = GenreConfigProxy;
    r.ProxyHttpKovalin = copie(ProxyHttpKovalin);
    r.ProxyHttpsKovalin = copie(ProxyHttpsKovalin);
    for (const auto& e : TabExceptionsProxiesKovalin) r.TabExceptionsProxiesKovalin.push_back(copie(e));
    r.UrlConfigProxies = copie(UrlConfigProxies);
    return r;
  }
};
using TypeTabPropositionsModifConfigClientsHttp = std::vector<TypePropositionModifConfigClientsHttp>;

inline TypeTabPropositionsModifConfigClientsHttp Dupliquer(const TypeTabPropositionsModifConfigClientsHttp& ATab)
{
  TypeTabPropositionsModifConfigClientsHttp r;
  r.reserve(ATab.size());
  for (const auto& p : ATab) r.push_back(p.Dupliquer());
  return r;
}
