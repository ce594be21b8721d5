// A decompression bomb for the decoder's tests: a whole frame whose compressed body is a
// heartbeat declaring AParametres parameter bytes, its zlib stream going on with
// AMegaoctets MiB of zeros (about a thousandth of that on the wire).
#pragma once

#include <zlib.h>

#include <cstdint>

#include "framework/core/OctetsLE.h"
#include "framework/transport/TrameTCP.h"

inline TBytes BombeZlib(std::uint32_t AParametres, int AMegaoctets)
{
  TBytes corps{VERSION_TRAME, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EcrireU32LE(corps.data() + 17, AParametres);
  z_stream z{};
  deflateInit(&z, 9);
  TBytes trame{VERSION_TRAME, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 1, 0, 0, 0, 0}, morceau(1 << 16), zeros(1 << 20, 0);
  const auto pousser = [&](const TBytes& AEntree, int AVidage) {
    z.next_in = const_cast<Bytef*>(AEntree.data());
    z.avail_in = static_cast<uInt>(AEntree.size());
    do
    {
      z.next_out = morceau.data();
      z.avail_out = static_cast<uInt>(morceau.size());
      deflate(&z, AVidage);
      trame.insert(trame.end(), morceau.data(), morceau.data() + (morceau.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  pousser(corps, Z_NO_FLUSH);
  for (int i = 0; i < AMegaoctets; ++i) pousser(zeros, Z_NO_FLUSH);
  pousser({}, Z_FINISH);
  deflateEnd(&z);
  EcrireU32LE(trame.data() + 9, static_cast<std::uint32_t>(trame.size() - TAILLE_ENTETE_TRAME));
  return trame;
}
