// Simple messages: components tell the user something through whatever handler is
// on top of the stack registered in the extension dictionary (the relay's writes
// into its administration journal; the console's shows dialogs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

// Kinds of message.
inline constexpr std::uint8_t GMS_Information = 0;
inline constexpr std::uint8_t GMS_Question = 1;
inline constexpr std::uint8_t GMS_Erreur = 3;
// Buttons.
inline constexpr std::uint16_t BMS_OuiNon = 3;
inline constexpr std::uint16_t BMS_Ok = 8;
// The answer "yes".
inline constexpr std::int32_t RMS_Oui = 6;
// Options: the message is HTML; the question's safe answer, "no", is its default.
inline constexpr std::uint8_t OMS_Html = 1;
inline constexpr std::uint8_t OMS_NonParDefaut = 2;

class IGestionMessageSimple : public virtual IInterface
{
public:
  KV_INTERFACE("{EA0808FA-1677-44C4-83C8-C5A7B6E6B68E}")
  virtual std::int32_t AfficherMessage(bool AModal, const std::string& AMessage, const std::string& ATitre,
                                       std::uint8_t AGenre, std::uint16_t ABoutons, void* AControle,
                                       bool AAjusterLargeur, bool ALiberer, std::uint8_t ACaseACocher,
                                       std::uint8_t AOptions) = 0;
  // AEmpilable: 0 leaves the box's stacking as it is, 1 not stackable, 2 stackable.
  virtual std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre,
                                                std::int64_t ADelai, std::uint8_t AGenre, std::uint16_t ABoutons,
                                                bool AFlag1, std::uint8_t AEmpilable, std::uint8_t AOptions) = 0;
  virtual std::int32_t GenreGestionnaire() = 0;
};

class IPileGestionMessageSimple : public virtual IGestionMessageSimple
{
public:
  KV_INTERFACE("{14D6721D-98EB-431A-AE2A-FBA1A83AA75E}")
  virtual void Empiler(IGestionMessageSimple* AGestionnaire) = 0;
  virtual TRef<IGestionMessageSimple> Depiler() = 0;
};

class TPileGestionMessageSimple : public TObjetInterfacable, public virtual IPileGestionMessageSimple
{
  KV_CLASSE(TPileGestionMessageSimple, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple, IPileGestionMessageSimple)
  explicit TPileGestionMessageSimple(IGestionMessageSimple* AGestionnaire = nullptr);

  std::int32_t AfficherMessage(bool AModal, const std::string& AMessage, const std::string& ATitre,
                               std::uint8_t AGenre, std::uint16_t ABoutons, void* AControle, bool AAjusterLargeur,
                               bool ALiberer, std::uint8_t ACaseACocher, std::uint8_t AOptions) override;
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t ADelai,
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool AFlag1, std::uint8_t AEmpilable,
                                        std::uint8_t AOptions) override;
  std::int32_t GenreGestionnaire() override { return 0; }
  void Empiler(IGestionMessageSimple* AGestionnaire) override { FPile.emplace_back(AGestionnaire); }
  TRef<IGestionMessageSimple> Depiler() override;

private:
  std::vector<TRef<IGestionMessageSimple>> FPile;
};

// Each answers the handler's result, or 6 (yes) when there is no handler (or
// when called from a thread other than the main thread).
std::int32_t AfficherMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                                   std::uint16_t ABoutons, std::uint8_t AOptions);
std::int32_t QuestionMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions = 0);
std::int32_t SignalerMessageSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions = 0);
std::int32_t SignalerErreurSimpleSansTitre(const std::string& AMessage, std::uint8_t AOptions = 0);
std::int32_t SignalerErreurSimple(const std::string& AMessage, const std::string& ATitre, std::uint8_t AOptions = 0);
std::int32_t AfficherMessageSimpleTemporise(const std::string& AMessage, const std::string& ATitre,
                                            std::int64_t ADelai, std::uint8_t AGenre, std::uint16_t ABoutons,
                                            bool AFlag1, std::uint8_t AEmpilable, std::uint8_t AOptions);
