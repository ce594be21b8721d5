// Text inside the program is UTF-8. These helpers check it, convert it to and from
// UTF-16 at the boundaries that need it, and give the invariant upper case used for
// case-insensitive names.
#pragma once

#include <string>
#include <string_view>

bool EstUtf8Valide(std::string_view ATexte);
// The offset of the first byte that does not start a valid sequence; npos when there is none.
std::size_t PositionUtf8Invalide(std::string_view ATexte);
// ATexte with every byte that does not start a valid sequence replaced by U+FFFD.
std::string Utf8Repare(std::string_view ATexte);
// Raises EEncodingError on an invalid UTF-8 sequence or a lone surrogate.
std::u16string Utf8VersUtf16(std::string_view ATexte);
std::string Utf16VersUtf8(std::u16string_view ATexte);
// The invariant locale's upper case (ICU's root locale); ASCII goes the short way.
std::string MajusculesInvariantes(std::string_view ATexte);
// ASCII-only, locale-independent case-insensitive equality.
bool EgalSansCasseAscii(std::string_view A, std::string_view B);
