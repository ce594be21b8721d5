// Assertions: a failed condition calls the process's assertion handler with its message
// and its call site. The default handler reports on the error output and aborts; a
// program may put its own in place (the console's interceptor) and put the previous
// one back. Assertions are always compiled.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* MessageEchecAssertionParDefaut = "Echec de l'assertion";

// AAdresse identifies the call site: the file's hash in the high 32 bits, the line in the low.
using TypeGestionnaireAssertion = void (*)(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne,
                                           std::uint64_t AAdresse);

std::uint64_t CleSiteAssertion(const char* AFichier, std::int32_t ALigne);
TypeGestionnaireAssertion GestionnaireAssertion();
// Returns the handler it replaces; nil puts the default back.
TypeGestionnaireAssertion DefinirGestionnaireAssertion(TypeGestionnaireAssertion AGestionnaire);
void GestionnaireAssertionParDefaut(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne,
                                    std::uint64_t AAdresse);
// What the macros call on failure.
void EchecAssertion(const char* AMessage, const char* AFichier, std::int32_t ALigne);

#define KV_ASSERT(COND) \
  ((COND) ? static_cast<void>(0) : ::EchecAssertion(MessageEchecAssertionParDefaut, __FILE__, __LINE__))
#define KV_ASSERT_MSG(COND, MSG) ((COND) ? static_cast<void>(0) : ::EchecAssertion((MSG), __FILE__, __LINE__))
