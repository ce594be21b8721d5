/*
 * Converts channel messages to and from byte frames in two layouts. Both start with four
 * little-endian 32-bit fields: version, flags, exchange number and encrypted body length. The
 * current layout encrypts the data followed by the source and target GUIDs; the older one adds an
 * answer byte and a fixed mark in clear, reorders answers and carries no GUIDs. The flags choose
 * the cipher and stay in clear, since the reader needs them before it can decrypt. Malformed
 * frames raise, while an empty optional tells the caller there is no message to handle.
 */
#include "framework/peers/TrameCanal.h"

#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_Chiffreur.h"

namespace
{
// Fixed marks of the older peers' frames and request bodies.
constexpr TGUID MARQUE_TRAME_ANCIENNE = TGUID::Parse("{7ADC2E09-730C-4963-8A5E-92A1C1D75FB8}");
constexpr TGUID MARQUE_REQUETE_ANCIENNE = TGUID::Parse("{1776CAEA-EAFE-41E1-B08C-067413C03608}");

[[noreturn]] void LeverFormat() { throw Exception(LoadResString(InterlocuteurServiceCommunication_RS_FormatIncorrect)); }
[[noreturn]] void LeverInterne() { throw Exception(LoadResString(InterlocuteurServiceCommunication_RS_ErreurInterne)); }

void AjouterOctetsGuid(TBytes& A, const TGUID& G)
{
  std::uint8_t b[16];
  G.VersOctets(b);
  A.insert(A.end(), b, b + 16);
}

// May return null when the key is not set. Writing then raises, whereas reading lets notifications
// go by.
IChiffreur* Choisir(const TChiffreursCanal& A, std::int32_t AAutorisations)
{
  return (AAutorisations & AUT_ChiffrementParDefaut) ? A.Defaut : A.Canal;
}

TBytes Chiffrer(const TChiffreursCanal& A, const TBytes& AClair, std::int32_t AAutorisations)
{
  IChiffreur* c = Choisir(A, AAutorisations);
  if (!c) throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  return c->Chiffrer(AClair);
}

// ALongueur counts the encrypted body alone, without any header bytes, and LireTrameCanal checks
// it on that basis.
void EcrireEnTete(TBytes& ATrame, std::int32_t AVersion, std::int32_t AAutorisations, std::int32_t AIdEchange, std::size_t ALongueur)
{
  AjouterU32LE(ATrame, static_cast<std::uint32_t>(AVersion));
  AjouterU32LE(ATrame, static_cast<std::uint32_t>(AAutorisations));
  AjouterU32LE(ATrame, static_cast<std::uint32_t>(AIdEchange));
  AjouterU32LE(ATrame, static_cast<std::uint32_t>(ALongueur));
}
}  // namespace

TBytes EcrireTrameCanal(std::int32_t AVersion, const TMessageTrameCanal& AMessage, const TChiffreursCanal& AChiffreurs)
{
  TBytes trame;
  const std::int32_t autorisations = AMessage.Autorisations;
  if (AVersion == VERSION_TRAME_CANAL)
  {
    TBytes clair;
    clair.reserve(AMessage.Donnees.size() + 32);
    clair = AMessage.Donnees;
    // The GUIDs go last so that the reader can locate them from the end: 100 bytes of data give
    // 132 in clear, and 132 - 32 = 100 is where the source starts.
    AjouterOctetsGuid(clair, AMessage.Source);
    AjouterOctetsGuid(clair, AMessage.Cible);
    const TBytes chiffre = Chiffrer(AChiffreurs, clair, autorisations);
    trame.reserve(ENTETE_TRAME_CANAL + chiffre.size());
    EcrireEnTete(trame, VERSION_TRAME_CANAL, autorisations, AMessage.IdEchange, chiffre.size());
    trame.insert(trame.end(), chiffre.begin(), chiffre.end());
    return trame;
  }
  if (AVersion != VERSION_TRAME_CANAL_ANCIENNE) LeverInterne();
  const TBytes& donnees = AMessage.Donnees;
  TBytes corps;
  std::uint8_t reponse = 0;
  // The older layout knows only requests and answers; a message flagged as neither is an internal
  // error. The request flag wins if both are present.
  if (autorisations & AUT_Requete)
  {
    AjouterOctetsGuid(corps, MARQUE_REQUETE_ANCIENNE);
    corps.insert(corps.end(), donnees.begin(), donnees.end());
  }
  else if (autorisations & AUT_Reponse)
  {
    // [status][length][payload] becomes [length][status][3 filler bytes][payload].
    if (donnees.size() < 5) LeverInterne();
    // Status 01, length 3 and payload AA BB CC, that is 01 03 00 00 00 AA BB CC, becomes 03 00 00
    // 00 01 00 00 00 AA BB CC.
    corps.insert(corps.end(), donnees.begin() + 1, donnees.begin() + 5);
    corps.push_back(donnees[0]);
    corps.insert(corps.end(), 3, 0);
    corps.insert(corps.end(), donnees.begin() + 5, donnees.end());
    reponse = 1;
  }
  else
    LeverInterne();
  // Older frames use the default cipher whatever the message asks. The header keeps the flags as
  // given, so the reader adds the same bit before choosing its cipher.
  const TBytes chiffre = Chiffrer(AChiffreurs, corps, autorisations | AUT_ChiffrementParDefaut);
  EcrireEnTete(trame, VERSION_TRAME_CANAL_ANCIENNE, autorisations, AMessage.IdEchange, chiffre.size());
  // Byte 16 tells answers from requests. With its three fillers and the mark, the older header
  // takes 16 + 4 + 16 = 36 bytes.
  trame.push_back(reponse);
  trame.insert(trame.end(), 3, 0);
  AjouterOctetsGuid(trame, MARQUE_TRAME_ANCIENNE);
  trame.insert(trame.end(), chiffre.begin(), chiffre.end());
  return trame;
}

std::optional<TMessageTrameCanal> LireTrameCanal(std::int32_t AVersion, const TBytes& ATrame, const TChiffreursCanal& AChiffreurs)
{
  // The size is tested first because the version read needs four bytes. A frame in the other
  // layout is refused even if well formed: AVersion decides.
  if (ATrame.size() < 4 || LireI32LE(ATrame.data()) != AVersion) LeverFormat();
  const std::size_t entete = AVersion == VERSION_TRAME_CANAL           ? ENTETE_TRAME_CANAL
                             : AVersion == VERSION_TRAME_CANAL_ANCIENNE ? ENTETE_TRAME_CANAL_ANCIENNE
                                                                        : 0;
  // Zero means a version without a known layout. Past this test, the reads at fixed header offsets
  // stay within the frame.
  if (entete == 0 || ATrame.size() < entete) LeverFormat();
  TMessageTrameCanal m;
  m.Autorisations = LireI32LE(ATrame.data() + 4);
  if (AVersion == VERSION_TRAME_CANAL_ANCIENNE) m.Autorisations |= AUT_ChiffrementParDefaut;
  m.IdEchange = LireI32LE(ATrame.data() + 8);
  // The length must match exactly, so both a truncated frame and one with trailing bytes are
  // refused.
  if (ATrame.size() - entete != LireU32LE(ATrame.data() + 12)) LeverFormat();
  IChiffreur* c = Choisir(AChiffreurs, m.Autorisations);
  if (!c)
  {
    // A notification sent under a key this side does not have yet is not for it.
    if (m.Autorisations & AUT_Notification) return std::nullopt;
    throw Exception(LoadResString(ChiffreurCommunication_RS_CleChiffrementNonDefinie));
  }
  TBytes clair = c->Dechiffrer(std::span(ATrame).subspan(entete));
  if (AVersion == VERSION_TRAME_CANAL)
  {
    // An empty clear text is reported as no message, unlike one of 1 to 31 bytes, which cannot
    // hold both GUIDs and raises.
    if (clair.empty()) return std::nullopt;
    if (clair.size() < 32) LeverFormat();
    const std::size_t n = clair.size() - 32;
    m.Source = TGUID::DepuisOctets(clair.data() + n);
    m.Cible = TGUID::DepuisOctets(clair.data() + n + 16);
    // Cut only after both GUIDs have been read from the tail; the buffer is then moved out without
    // copying the data.
    clair.resize(n);
    m.Donnees = std::move(clair);
    return m;
  }
  // The kind comes from byte 16, and the matching flag is added so that callers can test
  // Autorisations as for the current layout. Source and Cible are not filled in on this path.
  if (ATrame[16] != 0)
  {
    m.Autorisations |= AUT_Reponse;
    if (clair.size() < 5) LeverFormat();
    // [length][status][3 filler bytes][payload] back to [status][length][payload].
    m.Donnees.push_back(clair[4]);
    m.Donnees.insert(m.Donnees.end(), clair.begin(), clair.begin() + 4);
    // A body of 5 to 8 bytes holds a length and a status but no payload, and gives the five-byte
    // answer alone.
    if (clair.size() > 8) m.Donnees.insert(m.Donnees.end(), clair.begin() + 8, clair.end());
  }
  else
  {
    m.Autorisations |= AUT_Requete;
    if (clair.size() < 16) LeverFormat();
    // Drops the 16-byte mark written ahead of the request; a body of exactly 16 bytes gives empty
    // data.
    m.Donnees.assign(clair.begin() + 16, clair.end());
  }
  return m;
}
