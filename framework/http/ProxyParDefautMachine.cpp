/*
 * Keeps the machine's default proxy settings in a small XML file. Reading falls back on the
 * process's default when there is no file; writing replaces the file atomically, then updates that
 * default so that both agree. The folder is joined to the file name as it stands, so it must end
 * with its separator.
 */
#include "framework/http/ProxyParDefautMachine.h"

#include <sys/stat.h>

#include <cerrno>
#include <pugixml.hpp>
#include <sstream>

#include "framework/transport/ExceptionWinhttp.h"
#include "platform/core/Fichiers.h"

TypeInfoProxyHttp LireConfigProxyParDefautMachine(const std::string& ADossier)
{
  const std::string fichier = ADossier + NomFichierProxyParDefaut;
  if (!Fichiers::Existe(fichier)) return TypeInfoProxyHttp::GetConfigProxyParDefaut();
  pugi::xml_document d;
  // A file that exists but cannot be read or parsed is an error, not a reason to fall back on the
  // process's default.
  if (!d.load_file(fichier.c_str())) throw EExceptionWinhttp(0, "WinHttpGetDefaultProxyConfiguration : " + fichier);
  const pugi::xml_node r = d.child("ProxyParDefaut");
  TypeInfoProxyHttp info;
  info.GenreConfig = r.child("GenreConfig").text().as_uint(ACCES_PROXY_AUCUN);
  // A missing kind already reads as ACCES_PROXY_AUCUN; any value other than ACCES_PROXY_NOMME is
  // brought down to it too, so callers meet only these two.
  if (info.GenreConfig != ACCES_PROXY_NOMME) info.GenreConfig = ACCES_PROXY_AUCUN;
  info.ServeurProxy = r.child("ServeurProxy").text().as_string();
  info.PasDeProxyPour = r.child("PasDeProxyPour").text().as_string();
  // Without a named proxy, a server left in the file is dropped; the exceptions are kept.
  if (info.GenreConfig == ACCES_PROXY_AUCUN) info.ServeurProxy.clear();
  return info;
}

void EcrireConfigProxyParDefautMachine(const std::string& ADossier, const TypeInfoProxyHttp& AInfoProxy)
{
  pugi::xml_document d;
  pugi::xml_node decl = d.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node r = d.append_child("ProxyParDefaut");
  r.append_child("GenreConfig").text() = AInfoProxy.GenreConfig;
  r.append_child("ServeurProxy").text() = AInfoProxy.ServeurProxy.c_str();
  r.append_child("PasDeProxyPour").text() = AInfoProxy.PasDeProxyPour.c_str();
  std::ostringstream texte;
  d.save(texte);
  const std::string fichier = ADossier + NomFichierProxyParDefaut;
  const std::string octets = texte.str();
  // Everyone's requests follow this file: only its owner may change it. The mode goes on
  // the new file itself, never through a link planted under its name.
  if (!Fichiers::EcrireAtomique(
          fichier, [&](int AFd) { return Fichiers::EcrireTout(AFd, octets.data(), octets.size()); }, nullptr,
          [](int AFd) { return ::fchmod(AFd, 0644) == 0; }))
    throw EExceptionWinhttp(static_cast<std::uint32_t>(errno), "WinHttpSetDefaultProxyConfiguration : " + fichier);
  // Reached only once the file is written: a failure throws above and leaves the process's default
  // as it was.
  TypeInfoProxyHttp::SetConfigProxyParDefaut(AInfoProxy);
}
