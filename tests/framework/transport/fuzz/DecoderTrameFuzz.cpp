// libFuzzer target: random bytes through the frame decoder, the order checks and the
// host-record reader, delivered in two pieces. Only the decoder's own exception may
// come out; anything else (a crash, another exception, a leak) is a fault.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/transport/EnvoiHost.h"
#include "framework/transport/TrameTCP.h"

namespace
{
void Decoder(TBufferDynamique& AFile)
{
  for (;;)
  {
    TOrdreRecu ordre;
    if (!DecoderTrame(AFile, "fuzz", ordre)) return;
    if (!ordre.ADispatcher) continue;
    VerifierParametresOrdre(ordre, ORDRES_COTE_SERVEUR, "fuzz");
    auto p = ordre.Parametres();
    switch (ordre.Ordre)
    {
      case CM_ENVOYER_HOST:
      {
        TEnvoiHostClient client;
        client.Deserialiser(TBytes(p.begin(), p.end()));
        TEnvoiHostServeur serveur;
        serveur.Deserialiser(TBytes(p.begin(), p.end()));
        break;
      }
      case CM_ENVOYER_OrdreReseau: LireOrdreReseau(ordre, "fuzz"); break;
      case CM_DEMANDER_IDENT_CONNEXION: LireDemandeIdentConnexion(p, "fuzz"); break;
      default: break;
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ATaille)
{
  if (ATaille < 2) return 0;
  const std::uint8_t mode = AData[0];
  std::size_t coupure = AData[1];
  std::span<const std::uint8_t> reste(AData + 2, ATaille - 2);

  // Well-formed frames in front let the fuzzer reach the order and record readers.
  std::vector<std::uint8_t> flux;
  if (mode & 1)
  {
    const std::uint32_t ordres[] = {CM_HEARTBEAT, CM_ENVOYER_HOST, CM_DEMANDER_IDENT_CONNEXION,
                                    CM_NOTIFDECONNEXIONCLIENTPASSERELLE};
    flux = EncoderTrame(7, ordres[(mode >> 1) & 3], {reste});
  }
  if (mode & 8)
  {
    auto t = EncoderTrameOrdreReseau(3, mode, reste);
    flux.insert(flux.end(), t.begin(), t.end());
  }
  flux.insert(flux.end(), reste.begin(), reste.end());
  coupure = std::min(coupure * 4, flux.size());

  TBufferDynamique file;
  try
  {
    file.Put(flux.data(), static_cast<std::int64_t>(coupure));
    Decoder(file);
    file.Put(flux.data() + coupure, static_cast<std::int64_t>(flux.size() - coupure));
    Decoder(file);
  }
  catch (const EMauvaisFormatEchangeDonneesException&)
  {
    // Malformed input is refused with this exception and nothing else.
  }
  return 0;
}
