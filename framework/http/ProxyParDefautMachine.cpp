#include "framework/http/ProxyParDefautMachine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (!d.load_file(fichier.c_str())) throw EExceptionWinhttp(0, "WinHttpGetDefaultProxyConfiguration : " + fichier);
  const pugi::xml_node r = d.child("ProxyParDefaut");
  TypeInfoProxyHttp info;
  info.GenreConfig = r.child("GenreConfig").text().as_uint(ACCES_PROXY_AUCUN);
  if (info.GenreConfig != ACCES_PROXY_NOMME) info.GenreConfig = ACCES_PROXY_AUCUN;
  info.ServeurProxy = r.child("ServeurProxy").text().as_string();
  info.PasDeProxyPour = r.child("PasDeProxyPour").text().as_string();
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
  // Everyone's requests follow this file: only its owner may change it.
  if (!Fichiers::Existe(fichier))
  {
    const int fd = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  ::chmod(fichier.c_str(), 0644);
  if (!Fichiers::EcrireAtomique(fichier, texte.str()))
    throw EExceptionWinhttp(static_cast<std::uint32_t>(errno), "WinHttpSetDefaultProxyConfiguration : " + fichier);
  TypeInfoProxyHttp::SetConfigProxyParDefaut(AInfoProxy);
}
