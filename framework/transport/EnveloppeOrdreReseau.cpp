/*
 * Writes and reads a fixed 44-byte header, its integers little-endian, followed by data. The
 * header is built on its own so that it can go ahead of data left in place, and the full writer
 * joins the two into one buffer. Reading goes through the view, which checks the length; the
 * owning form only adds a copy.
 */
#include "framework/transport/EnveloppeOrdreReseau.h"

#include <cstring>

#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"

std::array<std::uint8_t, TAILLE_ENTETE_ENVELOPPE> EcrireEnteteEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible,
                                                                                  std::int32_t AIdEchange,
                                                                                  std::int32_t AAutorisations,
                                                                                  std::size_t ATailleDonnees)
{
  std::array<std::uint8_t, TAILLE_ENTETE_ENVELOPPE> r;
  AIdSource.VersOctets(r.data());
  AIdCible.VersOctets(r.data() + 16);
  EcrireI32LE(r.data() + 32, AIdEchange);
  EcrireI32LE(r.data() + 36, AAutorisations);
  // The two GUIDs fill bytes 0 to 31, the exchange and authorisations start at 32 and 36, so the
  // length sits at 40 and ends the header at 44.
  EcrireI32LE(r.data() + 40, static_cast<std::int32_t>(ATailleDonnees));
  return r;
}

TBytes EcrireEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                  std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees)
{
  const auto entete = EcrireEnteteEnveloppeOrdreReseau(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees.size());
  TBytes r(entete.size() + ADonnees.size());
  std::memcpy(r.data(), entete.data(), entete.size());
  // An empty span may have a null pointer, which memcpy must not get even for 0 bytes.
  if (!ADonnees.empty()) std::memcpy(r.data() + entete.size(), ADonnees.data(), ADonnees.size());
  return r;
}

TVueEnveloppeOrdreReseau LireVueEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets)
{
  // The size test comes first, as a shorter buffer has no length to read at offset 40. Extra bytes
  // are refused too: a 50-byte buffer must announce exactly 6. Compared as signed 64-bit values, a
  // negative length matches nothing.
  if (AOctets.size() < TAILLE_ENTETE_ENVELOPPE ||
      static_cast<std::int64_t>(LireI32LE(AOctets.data() + 40)) !=
          static_cast<std::int64_t>(AOctets.size() - TAILLE_ENTETE_ENVELOPPE))
    throw Exception(LoadResString(KvClientServeur_RS_FormatFluxIncorrect));
  TVueEnveloppeOrdreReseau e;
  e.IdSource = TGUID::DepuisOctets(AOctets.data());
  e.IdCible = TGUID::DepuisOctets(AOctets.data() + 16);
  e.IdEchange = LireI32LE(AOctets.data() + 32);
  e.Autorisations = LireI32LE(AOctets.data() + 36);
  e.Donnees = AOctets.subspan(TAILLE_ENTETE_ENVELOPPE);
  return e;
}

TEnveloppeOrdreReseau LireEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets)
{
  const TVueEnveloppeOrdreReseau v = LireVueEnveloppeOrdreReseau(AOctets);
  // The copy frees the result from the lifetime of AOctets.
  return {v.IdSource, v.IdCible, v.IdEchange, v.Autorisations, TBytes(v.Donnees.begin(), v.Donnees.end())};
}
