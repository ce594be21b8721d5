/*
 * Passes message displays to the handler on top of a stack, and offers free functions that find
 * this stack in the extension dictionary and call it with preset kinds and buttons. The stack
 * shows nothing itself: popping a handler gives control back to the one below. Without a stack or
 * a handler, the display calls return a fixed code instead of failing, so a caller cannot tell
 * from it that nothing was shown.
 */
#include "framework/application/I_MessageSimple.h"

#include "framework/core/DictionnaireExtensions.h"

KV_CLASSE_IMPL(TPileGestionMessageSimple)

TPileGestionMessageSimple::TPileGestionMessageSimple(IGestionMessageSimple* AGestionnaire) : TObjetInterfacable(true)
{
  // A null handler leaves the stack empty instead of storing an entry that the display methods
  // would dereference.
  if (AGestionnaire) Empiler(AGestionnaire);
}

std::int32_t TPileGestionMessageSimple::AfficherMessage(bool AModal, const std::string& AMessage,
                                                        const std::string& ATitre, std::uint8_t AGenre,
                                                        std::uint16_t ABoutons, void* AControle, bool AAjusterLargeur,
                                                        bool ALiberer, std::uint8_t ACaseACocher,
                                                        std::uint8_t AOptions)
{
  // With no handler the answer is yes, so a question put through QuestionMessageSimple then counts
  // as accepted.
  if (FPile.empty()) return RMS_Oui;
  return FPile.back()->AfficherMessage(AModal, AMessage, ATitre, AGenre, ABoutons, AControle, AAjusterLargeur,
                                       ALiberer, ACaseACocher, AOptions);
}

std::int32_t TPileGestionMessageSimple::AfficherMessageTemporise(const std::string& AMessage,
                                                                 const std::string& ATitre, std::int64_t ADelai,
                                                                 std::uint8_t AGenre, std::uint16_t ABoutons,
                                                                 bool AFlag1, std::uint8_t AEmpilable, std::uint8_t AOptions)
{
  // An empty stack gives 0 here, not the RMS_Oui that AfficherMessage returns.
  if (FPile.empty()) return 0;
  return FPile.back()->AfficherMessageTemporise(AMessage, ATitre, ADelai, AGenre, ABoutons, AFlag1, AEmpilable, AOptions);
}

TRef<IGestionMessageSimple> TPileGestionMessageSimple::Depiler()
{
  if (FPile.empty()) return nullptr;
  // Taken before pop_back, so the caller receives a counted reference to the handler that leaves
  // the stack.
  TRef<IGestionMessageSimple> r = FPile.back();
  FPile.pop_back();
  return r;
}

namespace
{
// The handler of the main thread; none on any other thread (the dictionary refuses them).
TRef<IPileGestionMessageSimple> Gestionnaire()
{
  TRef<IPileGestionMessageSimple> g;
  try
  {
    TSingletonDictionnaireExtensions::TryGetExtension<IPileGestionMessageSimple>(g);
  }
  catch (const Exception&)
  {
    // A refusal by the dictionary is treated like an absent stack: a message from another thread
    // gets the default answer instead of an exception.
    g = nullptr;
  }
  return g;
}
}  // namespace

std::int32_t AfficherMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                                   std::uint16_t ABoutons, std::uint8_t AOptions)
{
  TRef<IPileGestionMessageSimple> g = Gestionnaire();
  if (!g) return RMS_Oui;
  // The fixed arguments ask for a modal message without a control, and pass 0 for the check box.
  return g->AfficherMessage(true, AMessage, ATitre, AGenre, ABoutons, nullptr, false, true, 0, AOptions);
}

std::int32_t QuestionMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions)
{
  return AfficherMessageSimple(AMessage, ATitre, GMS_Question, BMS_OuiNon, AOptions);
}

std::int32_t SignalerMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions)
{
  return AfficherMessageSimple(AMessage, ATitre, GMS_Information, BMS_Ok, AOptions);
}

std::int32_t SignalerErreurSimpleSansTitre(const std::string& AMessage, std::uint8_t AOptions)
{
  return AfficherMessageSimple(AMessage, {}, GMS_Erreur, BMS_Ok, AOptions);
}

std::int32_t SignalerErreurSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions)
{
  return AfficherMessageSimple(AMessage, ATitre, GMS_Erreur, BMS_Ok, AOptions);
}

std::int32_t AfficherMessageSimpleTemporise(const std::string& AMessage, const std::string& ATitre,
                                            std::int64_t ADelai, std::uint8_t AGenre, std::uint16_t ABoutons,
                                            bool AFlag1, std::uint8_t AEmpilable, std::uint8_t AOptions)
{
  TRef<IPileGestionMessageSimple> g = Gestionnaire();
  // RMS_Oui answers for a missing stack only; a stack that is present but empty answers 0 through
  // its own method.
  if (!g) return RMS_Oui;
  return g->AfficherMessageTemporise(AMessage, ATitre, ADelai, AGenre, ABoutons, AFlag1, AEmpilable, AOptions);
}
