// Frames and orders of the TCP protocol between client programs, the relay and the
// main server.
//
// A frame: version 5, "Kovalin", a compression byte, an Int32 body length, the body.
// The body (zlib-compressed unless the order is a network order): the same 8-byte
// header, a format byte, the order code, the connection identifier, the parameter
// length and the parameters. All integers little-endian. Every malformed frame
// empties the connection's queue and raises EMauvaisFormatEchangeDonneesException;
// there is no resynchronisation inside a stream.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/transport/BufferDynamique.h"

inline constexpr std::uint8_t VERSION_TRAME = 5;
inline constexpr std::int32_t TAILLE_MAX_CORPS = 524288000;
inline constexpr std::size_t TAILLE_ENTETE_TRAME = 13;
inline constexpr std::size_t TAILLE_ENTETE_CORPS = 21;
inline constexpr std::size_t TAILLE_ENTETE_ORDRE_RESEAU = 14;
// The largest host record an order 6 may carry.
inline constexpr std::size_t TAILLE_MAX_HOST = 102400;
// The longest connection description an identifier request may carry.
inline constexpr std::size_t TAILLE_MAX_NOM_CANAL = 4096;
// "Kovalin" shifted left by 8 bits, as the first 8 bytes read as one little-endian UInt64.
inline constexpr std::uint64_t SIGNATURE_KOVALIN = 0x6E696C61766F4B00ull;

inline constexpr std::uint32_t CM_HEARTBEAT = 0;
inline constexpr std::uint32_t CM_ENVOYER_HOST = 6;
inline constexpr std::uint32_t CM_ENVOYER_OrdreReseau = 0x70003;
inline constexpr std::uint32_t CM_DEMANDER_IDENT_CONNEXION = 0x110001;
inline constexpr std::uint32_t CM_ENVOYER_IDENT_CONNEXION = 0x110002;
inline constexpr std::uint32_t CM_NOTIFDECONNEXIONCLIENTPASSERELLE = 0x110004;

// A malformed frame or order from a peer: NomCanal describes the connection.
class EMauvaisFormatEchangeDonneesException : public Exception
{
  KV_EXCEPTION(EMauvaisFormatEchangeDonneesException, Exception)
  EMauvaisFormatEchangeDonneesException(std::string ANomCanal, std::string ARaison)
      : Exception(std::move(ARaison)), FNomCanal(std::move(ANomCanal))
  {
  }
  const std::string& NomCanal() const { return FNomCanal; }

private:
  std::string FNomCanal;
};

// A body whose header or format is not the expected one; never leaves the decoder unwrapped.
class EMauvaiseVersionPaquet : public Exception
{
  KV_EXCEPTION(EMauvaiseVersionPaquet, Exception)
};

struct TOrdreRecu
{
  std::uint32_t Ordre = 0;
  std::int32_t IdentConnexion = 0;
  TBytes Corps;  // the whole body; the parameters lie inside it
  std::size_t DebutParametres = 0;
  std::size_t TailleParametres = 0;
  // Where the parameters lie instead, when another loop decoded the order (null: in Corps).
  const std::uint8_t* Ailleurs = nullptr;
  std::span<const std::uint8_t> Parametres() const
  {
    return {Ailleurs ? Ailleurs : Corps.data() + DebutParametres, TailleParametres};
  }
  // False for a network order that arrived compressed: consumed and dropped, and the
  // endpoint stops decoding for this read event.
  bool ADispatcher = true;
};

// What a connection may still inflate: asked, before a compressed body's parameters are
// inflated, for the bytes the body will make (its header and the parameters its order
// declares). False: the frame stays whole in the queue, for a later decoding.
class IBudgetGonflage
{
public:
  virtual bool Accorder(std::size_t AOctets) = 0;

protected:
  ~IBudgetGonflage() = default;
};

// Receives the exchange trace lines (level 1); may be empty.
using TTraceEchanges = std::function<void(const std::string& ALigne)>;

// ---------------------------------------------------------------------------
// Encoding.

// A whole frame for the order: the parameter block is the concatenation of the
// blocks taken from the last to the first.
TBytes EncoderTrame(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                    const std::vector<std::span<const std::uint8_t>>& ABlocs = {});
// The network order: 14-byte header, then the payload, sent uncompressed.
TBytes EncoderTrameOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                               std::span<const std::uint8_t> APayload);
// What comes before a network order's payload of ATaillePayload bytes in its frame (the
// frame's, the body's and the order's headers), so that the payload can be queued after
// it where it lies; raises "Taille erronée !" as the encoder does.
inline constexpr std::size_t TAILLE_AVANT_ORDRE_RESEAU = TAILLE_ENTETE_TRAME + TAILLE_ENTETE_CORPS + TAILLE_ENTETE_ORDRE_RESEAU;
std::array<std::uint8_t, TAILLE_AVANT_ORDRE_RESEAU> EnteteTrameOrdreReseau(std::int32_t AIdentConnexion,
                                                                          std::int32_t AAutorisations,
                                                                          std::size_t ATaillePayload);

// ---------------------------------------------------------------------------
// Decoding.

// One step on the receive queue: true with AOrdre when a whole frame was there,
// false when more bytes are needed. Raises EMauvaisFormatEchangeDonneesException (the
// queue emptied) on a malformed frame, or one declaring a body longer than
// ATailleMaxCorps; an out-of-memory error passes unchanged. A compressed body is
// inflated no further than its order's parameters may go (AOrdre.Corps ends there), and
// only when ABudget (when given) grants those bytes: otherwise false, the frame left whole.
bool DecoderTrame(TBufferDynamique& AFile, const std::string& ANomCanal, TOrdreRecu& AOrdre,
                  const TTraceEchanges& ATrace = {}, std::int32_t ATailleMaxCorps = TAILLE_MAX_CORPS,
                  IBudgetGonflage* ABudget = nullptr);

// Checks an order's parameters against its size rule before the endpoint acts on it.
// AOrdresGeres: the codes the receiving side handles.
void VerifierParametresOrdre(const TOrdreRecu& AOrdre, std::span<const std::uint32_t> AOrdresGeres,
                             const std::string& ANomCanal);

inline constexpr std::uint32_t ORDRES_COTE_CLIENT[] = {CM_HEARTBEAT, CM_ENVOYER_HOST, CM_ENVOYER_OrdreReseau,
                                                      CM_ENVOYER_IDENT_CONNEXION};
inline constexpr std::uint32_t ORDRES_COTE_SERVEUR[] = {CM_HEARTBEAT, CM_ENVOYER_HOST, CM_ENVOYER_OrdreReseau,
                                                       CM_DEMANDER_IDENT_CONNEXION,
                                                       CM_NOTIFDECONNEXIONCLIENTPASSERELLE};

// The decoding loop of a read: takes the whole frames at the start of AFile, checks each
// order against AOrdresGeres and hands it to ATraiter (TOrdreRecu → bool), until no
// whole frame is left, ATraiter answers false or ABudget refuses a compressed body (which
// waits whole). A malformed frame, or one longer than
// ATailleMaxCorps, raises EMauvaisFormatEchangeDonneesException named by ANomCanal(),
// called only then. The bodies are read into ACorps's memory, given back at the end
// while it is small: a connection that keeps it decodes without allocating.
inline constexpr std::size_t TAILLE_CORPS_GARDE = 16384;
template <class FNomCanal, class FTraiter>
void DecoderOrdres(TBufferDynamique& AFile, TBytes& ACorps, std::span<const std::uint32_t> AOrdresGeres,
                   const TTraceEchanges& ATrace, FNomCanal&& ANomCanal, FTraiter&& ATraiter,
                   std::int32_t ATailleMaxCorps = TAILLE_MAX_CORPS, IBudgetGonflage* ABudget = nullptr)
{
  TOrdreRecu ordre;
  ordre.Corps.swap(ACorps);
  struct TRendre
  {
    TBytes& Garde;
    TBytes& Corps;
    ~TRendre()
    {
      if (Corps.capacity() <= TAILLE_CORPS_GARDE) Garde.swap(Corps);
    }
  } rendre{ACorps, ordre.Corps};
  for (;;)
  {
    try
    {
      if (!DecoderTrame(AFile, {}, ordre, ATrace, ATailleMaxCorps, ABudget) || !ordre.ADispatcher) return;
      VerifierParametresOrdre(ordre, AOrdresGeres, {});
    }
    catch (const EMauvaisFormatEchangeDonneesException& e)
    {
      throw EMauvaisFormatEchangeDonneesException(ANomCanal(), e.Message());
    }
    if (!ATraiter(static_cast<const TOrdreRecu&>(ordre))) return;
  }
}

template <class FNomCanal, class FTraiter>
void DecoderOrdres(TBufferDynamique& AFile, std::span<const std::uint32_t> AOrdresGeres, const TTraceEchanges& ATrace,
                   FNomCanal&& ANomCanal, FTraiter&& ATraiter, std::int32_t ATailleMaxCorps = TAILLE_MAX_CORPS)
{
  TBytes corps;
  DecoderOrdres(AFile, corps, AOrdresGeres, ATrace, std::forward<FNomCanal>(ANomCanal), std::forward<FTraiter>(ATraiter),
                ATailleMaxCorps);
}

// ---------------------------------------------------------------------------
// Parameter blocks.

struct TOrdreReseauRecu
{
  std::int32_t AutorisationsSpeciales = 0;
  std::span<const std::uint8_t> Payload;  // inside the order's parameters
};
// The payload of a network order whose parameters were checked.
TOrdreReseauRecu LireOrdreReseau(const TOrdreRecu& AOrdre, const std::string& ANomCanal);

// The operating system's IPv4 socket address as it travels: family, port and address
// in network order, 8 zero bytes.
struct TAdresseSocketIPv4
{
  std::array<std::uint8_t, 16> Octets{};
  static TAdresseSocketIPv4 Depuis(std::uint32_t AAdresseHote, std::uint16_t APortHote);
  std::uint32_t AdresseHote() const;
  std::uint16_t PortHote() const;
};

struct TypeParametresDemandeIdentConnexionAvecCanal
{
  std::int32_t IdentConnexionClient = 0;
  TAdresseSocketIPv4 AdresseIpClient;
  std::string NomCanal;
};
TBytes EncoderDemandeIdentConnexion(const TypeParametresDemandeIdentConnexionAvecCanal& AParametres);
// Raises "Format invalide pour ordre CM_DEMANDER_IDENT_CONNEXION" unless the three fields use up the block.
TypeParametresDemandeIdentConnexionAvecCanal LireDemandeIdentConnexion(std::span<const std::uint8_t> ABloc,
                                                                        const std::string& ANomCanal);

struct TIdentsConnexion
{
  std::int32_t IdentLocal = 0;
  std::int32_t IdentFinal = 0;
  std::int32_t IdentSrvDonnees = 0;
  std::int32_t IdentSrvLicences = 0;
};
TBytes EncoderIdentsConnexion(const TIdentsConnexion& AIdents);
TIdentsConnexion LireIdentsConnexion(std::span<const std::uint8_t> ABloc);
