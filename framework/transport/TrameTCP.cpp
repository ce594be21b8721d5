#include "framework/transport/TrameTCP.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "framework/core/OctetsLE.h"

namespace
{
void AjouterU32(TBytes& o, std::uint32_t v) { AjouterU32LE(o, v); }
void AjouterU64(TBytes& o, std::uint64_t v) { AjouterU64LE(o, v); }
std::uint32_t LireU32(const std::uint8_t* p) { return LireU32LE(p); }
std::uint64_t LireU64(const std::uint8_t* p) { return LireU64LE(p); }

constexpr std::uint64_t kEnteteKovalin = SIGNATURE_KOVALIN | VERSION_TRAME;

std::uint8_t FormatDe(std::uint32_t AOrdre) { return AOrdre == CM_ENVOYER_OrdreReseau ? 3 : 1; }

// One deflate state per thread, reset for each body: a fresh one allocates and clears
// about 256 KiB, and handing it back each time returned the memory to the system, which
// cost milliseconds per accepted connection. A reset state gives the same bytes.
class TCompresseur
{
public:
  TCompresseur()
  {
    if (deflateInit(&FFlux, Z_DEFAULT_COMPRESSION) != Z_OK) throw Exception("Echec de la compression d'une trame");
  }
  ~TCompresseur() { deflateEnd(&FFlux); }
  TCompresseur(const TCompresseur&) = delete;
  TCompresseur& operator=(const TCompresseur&) = delete;

  // Compresses ASource whole into ACible (room for compressBound bytes); the size written.
  std::size_t Compresser(const TBytes& ASource, std::uint8_t* ACible, uLong ATaille)
  {
    if (deflateReset(&FFlux) != Z_OK) throw Exception("Echec de la compression d'une trame");
    FFlux.next_in = const_cast<Bytef*>(ASource.data());
    FFlux.avail_in = static_cast<uInt>(ASource.size());
    FFlux.next_out = ACible;
    FFlux.avail_out = static_cast<uInt>(ATaille);
    if (deflate(&FFlux, Z_FINISH) != Z_STREAM_END) throw Exception("Echec de la compression d'une trame");
    return static_cast<std::size_t>(FFlux.total_out);
  }

private:
  z_stream FFlux{};
};

std::size_t Compresser(const TBytes& ASource, std::uint8_t* ACible, uLong ATaille)
{
  thread_local TCompresseur compresseur;
  return compresseur.Compresser(ASource, ACible, ATaille);
}

// The frame around a body: header, compression byte, length, body (compressed when 1).
TBytes Encadrer(const TBytes& ACorps, std::uint8_t ACompression)
{
  TBytes trame;
  if (ACompression == 1)
  {
    const uLong taille = compressBound(static_cast<uLong>(ACorps.size()));
    trame.resize(TAILLE_ENTETE_TRAME + taille);
    trame.resize(TAILLE_ENTETE_TRAME + Compresser(ACorps, trame.data() + TAILLE_ENTETE_TRAME, taille));
  }
  else
  {
    // Sized once and copied into: an insert after the header made g++ 12 -O3 warn about
    // the reallocation it cannot rule out (-Warray-bounds).
    trame.resize(TAILLE_ENTETE_TRAME + ACorps.size());
    if (!ACorps.empty()) std::memcpy(trame.data() + TAILLE_ENTETE_TRAME, ACorps.data(), ACorps.size());
  }
  std::size_t longueur = trame.size() - TAILLE_ENTETE_TRAME;
  if (longueur > static_cast<std::size_t>(TAILLE_MAX_CORPS)) throw Exception("Taille erronée !");
  TBytes entete;
  entete.reserve(TAILLE_ENTETE_TRAME);
  AjouterU64(entete, kEnteteKovalin);
  entete.push_back(ACompression);
  AjouterU32(entete, static_cast<std::uint32_t>(longueur));
  std::memcpy(trame.data(), entete.data(), TAILLE_ENTETE_TRAME);
  return trame;
}

TBytes EnteteCorps(std::int32_t AIdent, std::uint32_t AOrdre, std::size_t ATailleParametres)
{
  TBytes corps;
  corps.reserve(TAILLE_ENTETE_CORPS + ATailleParametres);
  AjouterU64(corps, kEnteteKovalin);
  corps.push_back(FormatDe(AOrdre));
  AjouterU32(corps, AOrdre);
  AjouterU32(corps, static_cast<std::uint32_t>(AIdent));
  AjouterU32(corps, static_cast<std::uint32_t>(ATailleParametres));
  return corps;
}

// One inflate state per thread, reset for each body, as for deflate: a fresh one allocated
// and freed about 40 KiB (its state and window) for every compressed frame received. A
// reset state starts clean whatever the body before left in it (cut short, or corrupt).
class TGonfleur
{
public:
  TGonfleur()
  {
    if (inflateInit(&FFlux) != Z_OK) throw Exception("Erreur zlib à l'initialisation");
  }
  ~TGonfleur() { inflateEnd(&FFlux); }
  TGonfleur(const TGonfleur&) = delete;
  TGonfleur& operator=(const TGonfleur&) = delete;

  void Commencer(const TBytes& ASource)
  {
    if (inflateReset(&FFlux) != Z_OK) throw Exception("Erreur zlib à l'initialisation");
    FFlux.next_in = const_cast<Bytef*>(ASource.data());
    FFlux.avail_in = static_cast<uInt>(ASource.size());
  }

  // Fills ACorps from ADebut to its end, or less when the stream ends first; the bytes given.
  std::size_t Remplir(TBytes& ACorps, std::size_t ADebut)
  {
    FFlux.next_out = ACorps.data() + ADebut;
    FFlux.avail_out = static_cast<uInt>(ACorps.size() - ADebut);
    while (FFlux.avail_out > 0)
    {
      const int r = inflate(&FFlux, Z_NO_FLUSH);
      if (r == Z_STREAM_END || (r == Z_BUF_ERROR && FFlux.avail_in == 0)) break;
      if (r != Z_OK && r != Z_BUF_ERROR) throw Exception(Format("Erreur zlib %d", {r}));
    }
    return ACorps.size() - ADebut - FFlux.avail_out;
  }

private:
  z_stream FFlux{};
};

// The most parameter bytes an order may carry in a compressed body: what is inflated of
// a body stops there, whatever the stream would give. A compressed network order is
// dropped unread.
std::size_t ParametresMaxCompresses(std::uint32_t AOrdre)
{
  switch (AOrdre)
  {
    case CM_ENVOYER_HOST: return TAILLE_MAX_HOST;
    case CM_DEMANDER_IDENT_CONNEXION: return 24 + TAILLE_MAX_NOM_CANAL;
    case CM_ENVOYER_IDENT_CONNEXION: return 16;
    case CM_NOTIFDECONNEXIONCLIENTPASSERELLE: return 4;
    default: return 0;
  }
}

[[noreturn]] void LeverFormat(const std::string& ANomCanal, std::string ARaison)
{
  throw EMauvaisFormatEchangeDonneesException(ANomCanal, std::move(ARaison));
}

// The size error of an order whose parameter block has AN bytes.
[[noreturn]] void LeverTailleOrdre(const std::string& ANomCanal, std::uint32_t AOrdre, std::int64_t AN)
{
  switch (AOrdre)
  {
    case CM_HEARTBEAT: LeverFormat(ANomCanal, Format("Heart bit avec paramètres (taille paramètres = %d)", {AN}));
    case CM_ENVOYER_HOST: LeverFormat(ANomCanal, Format("Taille erronée %d pour ordre CM_ENVOYER_HOST", {AN}));
    case CM_ENVOYER_OrdreReseau: LeverFormat(ANomCanal, Format("Taille erronée %d pour ordre CM_ENVOYER_OrdreReseau", {AN}));
    case CM_DEMANDER_IDENT_CONNEXION: LeverFormat(ANomCanal, "Format invalide pour ordre CM_DEMANDER_IDENT_CONNEXION");
    case CM_ENVOYER_IDENT_CONNEXION:
      LeverFormat(ANomCanal, Format("Taille erronée %d pour ordre CM_ENVOYER_IDENT_CONNEXION", {AN}));
    case CM_NOTIFDECONNEXIONCLIENTPASSERELLE:
      LeverFormat(ANomCanal, Format("Taille erronée %d pour ordre CM_NOTIFDECONNEXIONCLIENTPASSERELLE", {AN}));
    default: LeverFormat(ANomCanal, Format("Ordre réseau 0x%x non trouvé", {AOrdre}));
  }
}

// A compressed body inflated no further than its header and the parameters its order
// may carry: a small frame cannot make the decoder produce more (a heartbeat, nothing
// past its header). Bytes after the parameters, ignored anyway, are never inflated.
// ABudget refusing them: ARefuse, and nothing more is inflated.
TBytes DecompresserCorps(const TBytes& ASource, const std::string& ANomCanal, IBudgetGonflage* ABudget, bool& ARefuse)
{
  ARefuse = false;
  thread_local TGonfleur gonfleur;
  gonfleur.Commencer(ASource);
  TBytes corps(TAILLE_ENTETE_CORPS);
  corps.resize(gonfleur.Remplir(corps, 0));
  // Too short, or not a body: the caller says so.
  if (corps.size() < TAILLE_ENTETE_CORPS || (LireU64(corps.data()) & ~std::uint64_t{0xFF}) != SIGNATURE_KOVALIN) return corps;
  const std::uint32_t ordre = LireU32(corps.data() + 9);
  const auto taille = static_cast<std::int32_t>(LireU32(corps.data() + 17));
  if (taille <= 0 || ordre == CM_ENVOYER_OrdreReseau) return corps;
  if (static_cast<std::size_t>(taille) > ParametresMaxCompresses(ordre)) LeverTailleOrdre(ANomCanal, ordre, taille);
  if (ABudget && !ABudget->Accorder(TAILLE_ENTETE_CORPS + static_cast<std::size_t>(taille)))
  {
    ARefuse = true;
    return {};
  }
  corps.resize(TAILLE_ENTETE_CORPS + static_cast<std::size_t>(taille));
  corps.resize(TAILLE_ENTETE_CORPS + gonfleur.Remplir(corps, TAILLE_ENTETE_CORPS));
  return corps;
}

void Tracer(const TTraceEchanges& ATrace, const std::string& ALigne)
{
  if (ATrace) ATrace(ALigne);
}
}  // namespace

KV_CLASSE_IMPL_CREABLE(EMauvaisFormatEchangeDonneesException, &KvCreerException<EMauvaisFormatEchangeDonneesException>)
KV_CLASSE_IMPL_CREABLE(EMauvaiseVersionPaquet, &KvCreerException<EMauvaiseVersionPaquet>)

TBytes EncoderTrame(std::int32_t AIdentConnexion, std::uint32_t AOrdreId,
                    const std::vector<std::span<const std::uint8_t>>& ABlocs)
{
  std::size_t total = 0;
  for (const auto& b : ABlocs) total += b.size();
  TBytes corps = EnteteCorps(AIdentConnexion, AOrdreId, total);
  for (auto it = ABlocs.rbegin(); it != ABlocs.rend(); ++it) corps.insert(corps.end(), it->begin(), it->end());
  return Encadrer(corps, FormatDe(AOrdreId));
}

std::array<std::uint8_t, TAILLE_AVANT_ORDRE_RESEAU> EnteteTrameOrdreReseau(std::int32_t AIdentConnexion,
                                                                          std::int32_t AAutorisations,
                                                                          std::size_t ATaillePayload)
{
  const std::size_t parametres = TAILLE_ENTETE_ORDRE_RESEAU + ATaillePayload;
  const std::size_t longueur = TAILLE_ENTETE_CORPS + parametres;
  if (longueur > static_cast<std::size_t>(TAILLE_MAX_CORPS)) throw Exception("Taille erronée !");
  std::array<std::uint8_t, TAILLE_AVANT_ORDRE_RESEAU> e;
  std::uint8_t* p = e.data();
  EcrireU64LE(p, kEnteteKovalin);
  p[8] = 3;
  EcrireU32LE(p + 9, static_cast<std::uint32_t>(longueur));
  EcrireU64LE(p + 13, kEnteteKovalin);
  p[21] = 3;
  EcrireU32LE(p + 22, CM_ENVOYER_OrdreReseau);
  EcrireU32LE(p + 26, static_cast<std::uint32_t>(AIdentConnexion));
  EcrireU32LE(p + 30, static_cast<std::uint32_t>(parametres));
  p[34] = VERSION_TRAME;
  p[35] = 0;
  EcrireU32LE(p + 36, static_cast<std::uint32_t>(AIdentConnexion));
  EcrireU32LE(p + 40, static_cast<std::uint32_t>(AAutorisations));
  EcrireU32LE(p + 44, static_cast<std::uint32_t>(ATaillePayload));
  return e;
}

TBytes EncoderTrameOrdreReseau(std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                               std::span<const std::uint8_t> APayload)
{
  // Built in place: network orders are forwarded between connections and sent as they are.
  const auto entete = EnteteTrameOrdreReseau(AIdentConnexion, AAutorisations, APayload.size());
  TBytes trame(entete.size() + APayload.size());
  std::memcpy(trame.data(), entete.data(), entete.size());
  if (!APayload.empty()) std::memcpy(trame.data() + entete.size(), APayload.data(), APayload.size());
  return trame;
}

bool DecoderTrame(TBufferDynamique& AFile, const std::string& ANomCanal, TOrdreRecu& AOrdre,
                  const TTraceEchanges& ATrace, std::int32_t ATailleMaxCorps, IBudgetGonflage* ABudget)
{
  AFile.Sauver();
  std::uint8_t version;
  if (!AFile.Get(&version, 1))
  {
    AFile.Restaurer();
    return false;
  }
  if (version != VERSION_TRAME)
  {
    AFile.Clear();
    std::string raison = Format("Version %d non supportée", {version});
    Tracer(ATrace, raison);
    LeverFormat(ANomCanal, raison);
  }
  AFile.Restaurer();
  AFile.Sauver();
  std::uint8_t entete[TAILLE_ENTETE_TRAME];
  if (!AFile.Get(entete, 8))
  {
    AFile.Restaurer();
    return false;
  }
  std::uint64_t signature = LireU64(entete) & ~std::uint64_t{0xFF};
  if (signature != SIGNATURE_KOVALIN)
  {
    AFile.Clear();
    std::string raison = Format("Signature inconnue \"%x\"", {static_cast<unsigned long long>(signature)});
    Tracer(ATrace, raison);
    LeverFormat(ANomCanal, raison);
  }
  try
  {
    if (!AFile.Get(entete + 8, 5))
    {
      AFile.Restaurer();
      return false;
    }
    std::uint8_t compression = entete[8];
    auto longueur = static_cast<std::int32_t>(LireU32(entete + 9));
    // A body holds at least its own header: a zero length cannot carry an order.
    if (longueur <= 0 || longueur > TAILLE_MAX_CORPS) throw Exception("Taille erronée !");
    // Refused before anything is held for it.
    if (longueur > ATailleMaxCorps)
      throw Exception(Format("Taille %d refusée : %d octets au plus sur cette connexion", {longueur, ATailleMaxCorps}));
    if (AFile.GetSize() < longueur)
    {
      AFile.Restaurer();
      return false;
    }
    if (compression == 1)
    {
      TBytes brut;
      AFile.Get(brut, longueur);
      bool refuse = false;
      TBytes corps = DecompresserCorps(brut, ANomCanal, ABudget, refuse);
      if (refuse)
      {
        // Left whole for its turn: not consumed.
        AFile.Restaurer();
        return false;
      }
      AFile.ReInitSauvegarde();
      AOrdre.Corps = std::move(corps);
    }
    else
    {
      // Into the memory of the order's last body: a decoder reused costs no allocation.
      AFile.Get(AOrdre.Corps, longueur);
      AFile.ReInitSauvegarde();
    }
    const TBytes& corps = AOrdre.Corps;
    if (corps.size() < 8) LeverErreurLecture();
    std::uint64_t enteteCorps = LireU64(corps.data());
    if ((enteteCorps & ~std::uint64_t{0xFF}) != SIGNATURE_KOVALIN) throw EMauvaiseVersionPaquet("Mauvais format de paquet");
    if (corps.size() < TAILLE_ENTETE_CORPS) LeverErreurLecture();
    std::uint8_t format = corps[8];
    AOrdre.Ordre = LireU32(corps.data() + 9);
    AOrdre.IdentConnexion = static_cast<std::int32_t>(LireU32(corps.data() + 13));
    auto taille = static_cast<std::int32_t>(LireU32(corps.data() + 17));
    AOrdre.ADispatcher = !(AOrdre.Ordre == CM_ENVOYER_OrdreReseau && compression == 1);
    // A dropped order's parameters were never inflated.
    if (!AOrdre.ADispatcher) taille = 0;
    if (taille < 0 || static_cast<std::size_t>(taille) > corps.size() - TAILLE_ENTETE_CORPS) LeverErreurLecture();
    AOrdre.DebutParametres = TAILLE_ENTETE_CORPS;
    AOrdre.TailleParametres = static_cast<std::size_t>(taille);
    if (format != 0 && (static_cast<std::uint8_t>(enteteCorps) != VERSION_TRAME || format != FormatDe(AOrdre.Ordre)))
      throw EMauvaiseVersionPaquet("Mauvais format de paquet");
    return true;
  }
  catch (const std::bad_alloc&)
  {
    Tracer(ATrace, "Mémoire insuffisante pendant le décodage de l'ordre");
    AFile.Clear();
    throw;
  }
  catch (const EMauvaisFormatEchangeDonneesException& e)
  {
    // An order's size rule, met while inflating: said as the check of its parameters says it.
    Tracer(ATrace, e.Message());
    AFile.Clear();
    throw;
  }
  catch (const std::exception& e)
  {
    Tracer(ATrace, Format("Exception (%s) pendant le décodége de l'ordre", {e.what()}));
    AFile.Clear();
    LeverFormat(ANomCanal, Format("Exception (%s) pendant le décodage de l'ordre", {e.what()}));
  }
}

void VerifierParametresOrdre(const TOrdreRecu& AOrdre, std::span<const std::uint32_t> AOrdresGeres,
                             const std::string& ANomCanal)
{
  bool gere = false;
  for (std::uint32_t o : AOrdresGeres) gere = gere || o == AOrdre.Ordre;
  if (!gere) LeverFormat(ANomCanal, Format("Ordre réseau 0x%x non trouvé", {AOrdre.Ordre}));
  auto n = static_cast<std::int64_t>(AOrdre.TailleParametres);
  switch (AOrdre.Ordre)
  {
    case CM_HEARTBEAT:
      if (n != 0) LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
      break;
    case CM_ENVOYER_HOST:
      if (n < 10 || n > static_cast<std::int64_t>(TAILLE_MAX_HOST)) LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
      break;
    case CM_ENVOYER_OrdreReseau:
      if (n < 14) LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
      LireOrdreReseau(AOrdre, ANomCanal);
      break;
    case CM_DEMANDER_IDENT_CONNEXION: LireDemandeIdentConnexion(AOrdre.Parametres(), ANomCanal); break;
    case CM_ENVOYER_IDENT_CONNEXION:
      if (n != 16) LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
      break;
    case CM_NOTIFDECONNEXIONCLIENTPASSERELLE:
      if (n != 4) LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
      break;
    default: LeverTailleOrdre(ANomCanal, AOrdre.Ordre, n);
  }
}

TOrdreReseauRecu LireOrdreReseau(const TOrdreRecu& AOrdre, const std::string& ANomCanal)
{
  auto p = AOrdre.Parametres();
  if (p.size() < TAILLE_ENTETE_ORDRE_RESEAU)
    LeverTailleOrdre(ANomCanal, CM_ENVOYER_OrdreReseau, static_cast<std::int64_t>(p.size()));
  TOrdreReseauRecu r;
  r.AutorisationsSpeciales = static_cast<std::int32_t>(LireU32(p.data() + 6));
  std::uint32_t longueur = LireU32(p.data() + 10);
  // A payload longer than its block would reach into bytes that are not the order's.
  if (longueur > p.size() - TAILLE_ENTETE_ORDRE_RESEAU)
    LeverFormat(ANomCanal, Format("Taille erronée %d pour ordre CM_ENVOYER_OrdreReseau (contenu de %u octets)",
                                  {p.size(), longueur}));
  r.Payload = p.subspan(TAILLE_ENTETE_ORDRE_RESEAU, longueur);
  return r;
}

TAdresseSocketIPv4 TAdresseSocketIPv4::Depuis(std::uint32_t AAdresseHote, std::uint16_t APortHote)
{
  TAdresseSocketIPv4 a;
  a.Octets[0] = 2;  // AF_INET, little-endian
  a.Octets[1] = 0;
  a.Octets[2] = static_cast<std::uint8_t>(APortHote >> 8);
  a.Octets[3] = static_cast<std::uint8_t>(APortHote);
  for (int i = 0; i < 4; ++i) a.Octets[4 + i] = static_cast<std::uint8_t>(AAdresseHote >> (24 - 8 * i));
  return a;
}

std::uint32_t TAdresseSocketIPv4::AdresseHote() const
{
  return static_cast<std::uint32_t>(Octets[4]) << 24 | static_cast<std::uint32_t>(Octets[5]) << 16 |
         static_cast<std::uint32_t>(Octets[6]) << 8 | Octets[7];
}

std::uint16_t TAdresseSocketIPv4::PortHote() const { return static_cast<std::uint16_t>(Octets[2] << 8 | Octets[3]); }

TBytes EncoderDemandeIdentConnexion(const TypeParametresDemandeIdentConnexionAvecCanal& AParametres)
{
  // Sized once and written in place (inserts into a 4-byte vector made g++ 12 -O3 see
  // reads and writes out of bounds that the reallocation rules out).
  const auto& adresse = AParametres.AdresseIpClient.Octets;
  const std::string& nom = AParametres.NomCanal;
  TBytes o(4 + adresse.size() + 4 + nom.size());
  std::uint8_t* p = o.data();
  EcrireU32LE(p, static_cast<std::uint32_t>(AParametres.IdentConnexionClient));
  std::memcpy(p + 4, adresse.data(), adresse.size());
  p += 4 + adresse.size();
  EcrireU32LE(p, static_cast<std::uint32_t>(nom.size()));
  if (!nom.empty()) std::memcpy(p + 4, nom.data(), nom.size());
  return o;
}

TypeParametresDemandeIdentConnexionAvecCanal LireDemandeIdentConnexion(std::span<const std::uint8_t> ABloc,
                                                                        const std::string& ANomCanal)
{
  auto invalide = [&] { LeverFormat(ANomCanal, "Format invalide pour ordre CM_DEMANDER_IDENT_CONNEXION"); };
  if (ABloc.size() < 24) invalide();
  TypeParametresDemandeIdentConnexionAvecCanal r;
  r.IdentConnexionClient = static_cast<std::int32_t>(LireU32(ABloc.data()));
  std::memcpy(r.AdresseIpClient.Octets.data(), ABloc.data() + 4, 16);
  auto longueur = static_cast<std::int32_t>(LireU32(ABloc.data() + 20));
  if (longueur < 0 || static_cast<std::size_t>(longueur) != ABloc.size() - 24) invalide();
  r.NomCanal.assign(reinterpret_cast<const char*>(ABloc.data() + 24), static_cast<std::size_t>(longueur));
  return r;
}

TBytes EncoderIdentsConnexion(const TIdentsConnexion& AIdents)
{
  TBytes o;
  for (std::int32_t v : {AIdents.IdentLocal, AIdents.IdentFinal, AIdents.IdentSrvDonnees, AIdents.IdentSrvLicences})
    AjouterU32(o, static_cast<std::uint32_t>(v));
  return o;
}

TIdentsConnexion LireIdentsConnexion(std::span<const std::uint8_t> ABloc)
{
  if (ABloc.size() != 16) throw EReadError(RTLConsts_RS_SReadError);
  TIdentsConnexion r;
  r.IdentLocal = static_cast<std::int32_t>(LireU32(ABloc.data()));
  r.IdentFinal = static_cast<std::int32_t>(LireU32(ABloc.data() + 4));
  r.IdentSrvDonnees = static_cast<std::int32_t>(LireU32(ABloc.data() + 8));
  r.IdentSrvLicences = static_cast<std::int32_t>(LireU32(ABloc.data() + 12));
  return r;
}
