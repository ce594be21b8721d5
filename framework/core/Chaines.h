// Small stateless text helpers: character searches, accent and case normalisation
// of logins, escaped lists, line breaks, chained comparisons and hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(Chaines_RS_ChaineTronquee, "Chaîne de caractères tronquée")
KV_RESOURCESTRING(Chaines_RS_HexaIncorrect, "Valeur héxadécimale incorrecte")

// Positions count UTF-16 units, 1-based. With 0 < AN < length only the first AN are searched.
std::int32_t DernierePositionCaractere(char32_t ACaractere, std::string_view ATexte, std::int32_t AN = 0);
bool ContientCaractere(char32_t ACaractere, std::string_view ATexte);

// Folding flags (values of the system's mapping flags).
inline constexpr std::uint32_t MAP_FOLDCZONE = 0x10;
inline constexpr std::uint32_t MAP_PRECOMPOSED = 0x20;
inline constexpr std::uint32_t MAP_COMPOSITE = 0x40;
inline constexpr std::uint32_t MAP_FOLDDIGITS = 0x80;
// Unicode normalisation: composite gives NFD, precomposed NFC, fold-compatibility NFKC/NFKD.
std::string PlierChaine(std::string_view ATexte, std::uint32_t AFlags);
std::string SupprimerAccents(std::string_view ATexte);
std::string NormaliserITurcs(std::string_view ATexte);

// Comparison options carried with logins and passwords (bit values).
inline constexpr std::uint16_t OPTION_IGNORER_CASSE = 4;
inline constexpr std::uint16_t OPTION_IGNORER_ACCENTS = 16;
std::string NormaliserChaine(std::string_view ATexte, std::uint16_t AOptions, bool ATurc);

std::string MinusculesInvariantes(std::string_view ATexte);
// Lower case under the user's locale (linguistic casing).
std::string MinusculesLocale(std::string_view ATexte);
std::string MajusculesLocale(std::string_view ATexte);

std::string JoindreAvecEchappement(const std::vector<std::string>& AChaines, char ASeparateur, char AEchappement);
// Raises Exception "Chaîne de caractères tronquée" when the text ends inside an element.
std::vector<std::string> SeparerAvecEchappement(std::string_view ATexte, char ASeparateur, char AEchappement);

enum TypeStyleFinDeLigne { sflCRLF, sflLF };
std::string NormaliserFinsDeLigne(std::string_view ATexte, TypeStyleFinDeLigne AStyle = sflCRLF);

// Each helper returns true when the values differ and gives -1, 0 or 1 in AResultat.
bool ComparerEntier(std::int32_t A, std::int32_t B, std::int32_t& AResultat);
bool ComparerCardinal(std::uint32_t A, std::uint32_t B, std::int32_t& AResultat);
bool ComparerEntier64(std::int64_t A, std::int64_t B, std::int32_t& AResultat);
bool ComparerOctet(std::uint8_t A, std::uint8_t B, std::int32_t& AResultat);
bool ComparerDifferenceOctets(std::uint8_t A, std::uint8_t B, std::int32_t& AResultat);  // A - B
bool ComparerMemoire(const void* A, const void* B, std::size_t ALongueur, std::int32_t& AResultat);
bool ComparerChaines(std::string_view A, std::string_view B, std::int32_t& AResultat);
bool ComparerChainesSansCasse(std::string_view A, std::string_view B, std::int32_t& AResultat);
bool ComparerDouble(double A, double B, std::int32_t& AResultat);
std::int32_t ComparerChainesSansCasseNiAccents(std::string_view A, std::string_view B);

class TMethodesConversionChaine
{
public:
  // The text before the first ASeparateur; ATexte keeps what follows it.
  static std::string DecodeTexte(std::string& ATexte, std::string_view ASeparateur);
};

std::string OctetsEnHexa(const void* ABuffer, std::size_t ALongueur);
// Exactly 2*AN upper-case hexadecimal digits.
bool EssayerHexaEnOctets(std::string_view ATexte, void* ABuffer, std::size_t AN);
// Raises EConvertError "Valeur héxadécimale incorrecte".
void HexaEnOctets(std::string_view ATexte, void* ABuffer, std::size_t AN);

// Ordre from the total order of Doubles (NaN patterns ordered, -0 equal to +0);
// true when the values differ in it.
bool ComparerDoubleTotal(double A, double B, std::int32_t& AOrdre);

// Edits of texts by code point (UTF-8).
// Removes every occurrence of each character of ACaracteres.
void SupprimerCaracteres(std::string& ATexte, std::string_view ACaracteres);
// The part before the first ASeparateur; ATexte keeps what follows it (nothing when
// there is no separator).
std::string ExtraireJusquA(std::string& ATexte, char32_t ASeparateur);
void AjouterAvecSeparateur(std::string& ATexte, std::string_view AElement, std::string_view ASeparateur);
void AjouterLigne(std::string& ATexte, std::string_view ALigne);
// At most ANombreMax parts (the last takes the rest; negative: no limit; 0: none);
// an empty text gives one empty part, a trailing separator a last empty part.
std::vector<std::string> Decouper(std::string_view ATexte, std::string_view ASeparateur, std::int32_t ANombreMax,
                                  bool AAvecTrim);
// The longest common prefix, taken from A; without case sensitivity each character is
// compared after lower-casing.
std::string PrefixeCommun(std::string_view A, std::string_view B, bool ASensibleCasse);
// Ligatures written as their letters ("œ" → "oe", "æ" → "ae", "ﬁ" → "fi").
std::string DevelopperLigatures(std::string_view ATexte);
// Blanks (every character up to the space) off both ends.
std::string_view TrimBlancs(std::string_view ATexte);
