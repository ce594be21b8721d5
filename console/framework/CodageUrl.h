// Escaping texts for URLs and form-encoded bodies, as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Options of the escaping, with the values the platform's escaping function gives them.
inline constexpr std::uint32_t URL_ESCAPE_SEGMENT_ONLY = 0x00002000;
inline constexpr std::uint32_t URL_ESCAPE_ASCII_URI_COMPONENT = 0x00080000;
inline constexpr std::uint32_t URL_ESCAPE_AS_UTF8 = 0x00040000;

// Every byte of the UTF-8 text outside the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~") as "%XX" with upper-case digits. Without
// URL_ESCAPE_ASCII_URI_COMPONENT only what may not stand in a URL segment is escaped
// (blanks, controls, non-ASCII, "%", "\"", "<", ">", "#", "{", "}", "|", "\\", "^",
// "`", "[", "]"), plus "?" and "/" with URL_ESCAPE_SEGMENT_ONLY; without it what
// follows the first "?" or "#" stays as it is.
std::string EchapperUrl(std::string_view ATexte, std::uint32_t AOptions);
// The form encoding: the component escaping, spaces as "+".
std::string EchapperUrlFormulaire(std::string_view ATexte);
