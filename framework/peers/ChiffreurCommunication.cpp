/*
 * Supplies the ciphers of a peer channel, either from agreed key bytes or from the default key.
 * The default path turns the option text into 16 bytes through DecoderCleCanal, and the cipher
 * built from them is kept per thread until that text changes.
 */
#include "framework/peers/ChiffreurCommunication.h"

#include "framework/core/OptionsKovalin.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/I_Chiffreur.h"

namespace
{
constexpr std::uint8_t CLE_INTEGREE[16] = {0x6B, 0x1E, 0xD4, 0x39, 0xA2, 0x5C, 0x07, 0xF8,
                                           0x93, 0x4D, 0xE1, 0x26, 0xBA, 0x70, 0x5F, 0xC4};

int ValeurHexa(char C)
{
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

void Effacer(TBytes& AOctets)
{
  // Writing through volatile keeps the compiler from dropping the stores to a buffer that is about
  // to be destroyed.
  volatile std::uint8_t* p = AOctets.data();
  for (std::size_t i = 0; i < AOctets.size(); ++i) p[i] = 0;
}
}  // namespace

TRef<IChiffreur> CreerChiffreurCommunication(const TBytes& ACle)
{
  if (ACle.empty()) return nullptr;
  return InitialiserChiffreurDepuisSecret(std::span<const std::uint8_t>(ACle));
}

TBytes DecoderCleCanal(const std::string& ATexte)
{
  if (ATexte.size() != 32) return {};
  TBytes r(16);
  for (std::size_t i = 0; i < 16; ++i)
  {
    const int h = ValeurHexa(ATexte[2 * i]);
    const int l = ValeurHexa(ATexte[2 * i + 1]);
    if (h < 0 || l < 0) return {};
    // The first digit is the high half: "3F" gives 3 * 16 + 15 = 63.
    r[i] = static_cast<std::uint8_t>(h * 16 + l);
  }
  return r;
}

TBytes CleCanalParDefaut()
{
  const std::string& texte = OptionsLibrairies.Interlocuteur.CleCanalParDefaut;
  if (texte.empty()) return TBytes(std::begin(CLE_INTEGREE), std::end(CLE_INTEGREE));
  TBytes cle = DecoderCleCanal(texte);
  // Text that is set but malformed raises instead of falling back to the built-in key, so a typing
  // error shows up here.
  if (cle.empty()) throw Exception(Format(LoadResString(ChiffreurCommunication_RS_CleParDefautInvalide_S), {texte}));
  return cle;
}

TRef<IChiffreur> CreerChiffreurCommunicationDefaut()
{
  // One cipher per thread and option text: every intermediary of a thread shares it (its
  // references are counted without atomics, so never across threads).
  thread_local std::string texte;
  thread_local TRef<IChiffreur> chiffreur;
  const std::string& actuel = OptionsLibrairies.Interlocuteur.CleCanalParDefaut;
  if (!chiffreur || actuel != texte)
  {
    TBytes cle = CleCanalParDefaut();
    chiffreur = CreerChiffreurAesCbc(std::span<const std::uint8_t>(cle));
    Effacer(cle);
    // Updated last: if the key or the cipher raises, the old pair stays and the next call tries
    // again.
    texte = actuel;
  }
  return chiffreur;
}
