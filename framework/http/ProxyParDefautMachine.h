// The machine's default proxy configuration: a file of ours in the common folder,
// "ProxyParDefaut.xcfg", readable by everyone and writable by its owner only. When
// it is absent, the process's default (the environment read at start) stands.
#pragma once

#include <string>

#include "framework/transport/Type_ProxyHttp.h"

inline constexpr const char* NomFichierProxyParDefaut = "ProxyParDefaut.xcfg";

// EExceptionWinhttp "WinHttpGetDefaultProxyConfiguration" when the file cannot be read.
TypeInfoProxyHttp LireConfigProxyParDefautMachine(const std::string& ADossier);
// Writes the file and makes it the process's default too; EExceptionWinhttp
// "WinHttpSetDefaultProxyConfiguration" when it cannot be written.
void EcrireConfigProxyParDefautMachine(const std::string& ADossier, const TypeInfoProxyHttp& AInfoProxy);
