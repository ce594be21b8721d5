#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/mail/Type_NomEtAdresseEMail.h"

#include <pcre2.h>

#include <memory>
#include <mutex>

#include "framework/core/Chaines.h"

TypeNomEtAdresseEMail TypeNomEtAdresseEMail::Create(std::string_view ANom, std::string_view AAdresse)
{
  return {RemplacerCaracteresIndesirables(ANom), std::string(AAdresse)};
}

std::string TypeNomEtAdresseEMail::RemplacerCaracteresIndesirables(std::string_view ANom)
{
  std::string r(ANom);
  for (char& c : r)
    if (c == '"' || c == '<' || c == '>') c = '_';
  return r;
}

TypeNomEtAdresseEMail::operator std::string() const
{
  if (Nom.empty()) return Adresse;
  return "\"" + Nom + "\" <" + Adresse + ">";
}

std::vector<std::string> NomsEtAdressesEnChaines(const TypeNomsEtAdressesEMail& AAdresses)
{
  std::vector<std::string> r;
  r.reserve(AAdresses.size());
  for (const auto& a : AAdresses) r.push_back(static_cast<std::string>(a));
  return r;
}

std::vector<std::string> TousLesDestinataires(const TypeDestinatairesEMail& ADestinataires)
{
  std::vector<std::string> r;
  for (const auto& genre : ADestinataires)
    for (const auto& a : genre) r.push_back(static_cast<std::string>(a));
  return r;
}

namespace
{
struct TLibereCode
{
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct TLibereDonnees
{
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// No label holds a list separator (";" between our addresses, "," in a header): "a@x.fr;b"
// is a list, not one address.
constexpr char ExpressionAdresse[] = "^([^\\s@\\.;,]+\\.)*[^\\s@\\.;,]+@([^\\s@\\.;,]+\\.)+[^\\s@\\.;,]+$";

// Compiled once; matching with a code object from several threads is safe in PCRE2.
const pcre2_code* CodeAdresse()
{
  static std::unique_ptr<pcre2_code, TLibereCode> code = [] {
    int erreur = 0;
    PCRE2_SIZE position = 0;
    // UTF so that a multi-byte character counts as one non-blank character.
    return std::unique_ptr<pcre2_code, TLibereCode>(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(ExpressionAdresse),
                                                                  PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                                                                  &erreur, &position, nullptr));
  }();
  return code.get();
}
}  // namespace

bool TOutilsAdresseMail::EstCorrectementFormee(std::string_view AAdresseMail)
{
  const pcre2_code* code = CodeAdresse();
  if (!code) return false;
  std::unique_ptr<pcre2_match_data, TLibereDonnees> donnees(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!donnees) return false;
  const int r = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(AAdresseMail.data()), AAdresseMail.size(), 0,
                            PCRE2_NOTEMPTY, donnees.get(), nullptr);
  if (r < 0) return false;
  // The whole text: "$" would also accept a final line feed.
  const PCRE2_SIZE* o = pcre2_get_ovector_pointer(donnees.get());
  return o[0] == 0 && o[1] == AAdresseMail.size();
}

bool TOutilsAdresseMail::SontCorrectementFormees(std::string_view AAdresseMail)
{
  if (AAdresseMail.empty()) return true;
  for (const std::string& morceau : Decouper(AAdresseMail, ";", -1, false))
    if (!EstCorrectementFormee(TrimBlancs(morceau))) return false;
  return true;
}
