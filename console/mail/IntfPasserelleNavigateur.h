// What the console shares with the browser gateway, the web service that receives the
// mail provider's redirect for the console: the control value that its calls carry, and
// the masking of the secret values of OAuth2 answers before they are traced.
#pragma once

#include <string>
#include <string_view>

// Upper-case hexadecimal SHA-256 (64 characters) of the UTF-8 bytes of
// ATexte1 + "|" + ATexte2 + ACle.
std::string CalculerControle(std::string_view ATexte1, std::string_view ATexte2, std::string_view ACle);
// With the gateway's key of the product's options (ClePasserelleNavigateur).
std::string CalculerControle(std::string_view ATexte1, std::string_view ATexte2);

// AChaine with the values of "access_token", "refresh_token", "id_token" and
// "device_code" replaced by "***", as JSON string members or as form fields.
std::string MasquerValeursSecretes(std::string_view AChaine);
