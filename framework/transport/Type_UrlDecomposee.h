// A URL split into what the HTTP client needs (secure flag, server, port, path)
// and assembled back. Schemes other than http and https are read as http and
// their text kept apart, so that they come back as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TypeUrlDecomposee
{
  bool Https = false;
  std::string Protocole;  // the scheme as read; empty when none was found
  std::string NomServeur;
  std::uint16_t PortTcp = 0;  // 80 / 443 when absent
  std::string Identifiant;
  std::string MotDePasse;
  std::string ParamUrl;   // path
  std::string ExtraInfo;  // from "?" or "#" on

  static TypeUrlDecomposee Create(std::string_view AUrlComplete);
  // False (and nothing but Protocole changed) when the text is not a URL.
  bool TrySetUrlComplete(std::string_view AUrl);
  void SetUrlComplete(std::string_view AUrl);  // EExceptionWinhttp on failure
  bool TryGetUrlComplete(std::string& AUrl) const;
  std::string GetUrlComplete() const;  // EExceptionWinhttp on failure
  // "Authorization: Basic <base64 of user:password in Windows-1252>" or "".
  std::string AuthentificationBasique() const;
};

// Standard Base64 on one line of the bytes of UTF-8 text converted to Windows-1252
// (characters without a Windows-1252 form become "?").
std::string EncoderBase64Ansi(std::string_view ATexte);
