/*
 * Takes the place of the message boxes: TMessagesImpression registers a TMessagesVus, wrapped in a
 * message-manager stack, under the interface's IID, and the recorder appends what it receives to
 * the Vus list of its owner. A test declares the object, runs the code, then reads Vus.
 */
#pragma once
// The simple messages a test's user would see, recorded as "genre|titre|texte", with the
// buttons checked; installed in the extension dictionary while the object lives. Header
// only, shared by the print tests of this folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"

namespace messages_impression_essai
{
using TypeMessagesVus = std::vector<std::string>;

class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  explicit TMessagesVus(TypeMessagesVus& AVus) : TObjetInterfacable(true), FVus(AVus) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t ABoutons, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    // Only messages with a lone OK button are expected; a question to the user fails the test.
    EXPECT_EQ(ABoutons, BMS_Ok) << AMessage;
    FVus.push_back(std::to_string(AGenre) + "|" + ATitre + "|" + AMessage);
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    ADD_FAILURE() << "message temporisé inattendu";
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

private:
  // A reference to the owner's list, which has to outlive this recorder.
  TypeMessagesVus& FVus;
};

class TMessagesImpression
{
public:
  TMessagesImpression()
  {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(
            NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessagesVus>(Vus).get()).get()));
  }
  // Removal goes by IID alone, so keep a single one alive at a time.
  ~TMessagesImpression() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  // A copy would unregister the recorder a second time, and its own list would never be filled.
  TMessagesImpression(const TMessagesImpression&) = delete;
  TMessagesImpression& operator=(const TMessagesImpression&) = delete;

  TypeMessagesVus Vus;
};
}  // namespace messages_impression_essai
