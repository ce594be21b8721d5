// The proxy auto-configuration address that the network's DHCP server gives (option
// 252), read from the lease files that the machine's DHCP clients leave behind:
// dhclient ("lease { ... }" blocks, the option named "wpad" or "unknown-252"),
// systemd-networkd and NetworkManager's internal client (KEY=VALUE lines, the option as
// "OPTION_252" in hexadecimal). Lease files are outside input: only an http or https
// address of printable characters is taken.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// The folders searched: dhclient's, systemd-networkd's and NetworkManager's.
std::vector<std::string> DossiersBailsDhcpParDefaut();
// The folders the discovery reads (the defaults until replaced; tests give their own).
std::vector<std::string> DossiersBailsDhcp();
void DefinirDossiersBailsDhcp(std::vector<std::string> ADossiers);

// The address of the most recently written lease that still runs at AMaintenant and
// carries one; empty when none does. Unreadable folders and files count as absent.
std::string UrlWpadDesBailsDhcp(const std::vector<std::string>& ADossiers, std::time_t AMaintenant);

// One lease file's text; AEcrit is when the file was last written (a KEY=VALUE lease
// counts from then for its LIFETIME). Empty when it carries no valid, unexpired address.
std::string UrlWpadDuBailDhcp(const std::string& ATexte, std::time_t AEcrit, std::time_t AMaintenant);
