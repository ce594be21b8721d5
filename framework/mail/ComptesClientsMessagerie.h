// The sending account of the mail clients a workstation's staff use on Linux, read from
// their own files as the SMTP settings import them: Thunderbird (the default profile of
// "profiles.ini", its "prefs.js") and Evolution (the identities of its ".source" files).
// Read only, never raising: a client that is missing, or whose files do not say enough,
// gives nothing. Files are read up to a bound; nothing is written; passwords are never
// read from the clients.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct TCompteClientMessagerie
{
  enum TypeAuthentification : std::uint8_t { caAucune, caMotDePasse, caOAuth };

  std::string Serveur;
  // Absent: the client's own default for its security.
  std::optional<std::uint16_t> Port;
  bool TLSImplicite = false;
  TypeAuthentification Authentification = caAucune;
  std::string Identifiant;
  std::string Nom;
  std::string Adresse;
  std::string AdresseReponse;
};

namespace ComptesClientsMessagerie
{
// The default identity of Thunderbird's default profile under AHome (".thunderbird", or
// its Flatpak and Snap homes) and its outgoing server.
std::optional<TCompteClientMessagerie> LireThunderbird(const std::string& AHome);
// The first enabled identity (by file name) of Evolution's sources under AConfig (the
// XDG configuration folder, or Evolution's Flatpak one under AHome) whose transport is SMTP.
std::optional<TCompteClientMessagerie> LireEvolution(const std::string& AHome, const std::string& AConfig);

// The user preferences of a "prefs.js" text: name → value (strings unescaped, numbers
// and Booleans as written). A line that does not parse is skipped.
std::map<std::string, std::string> LirePreferences(const std::string& ATexte);
}  // namespace ComptesClientsMessagerie
