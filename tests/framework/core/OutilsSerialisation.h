// Helpers shared by the serialisation tests: encode with a binary formatter, decode
// from bytes, and show bytes in hexadecimal in failure messages.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"

inline TBytes EncoderBinaire(const std::function<void(TBinaryFormatter&)>& AEcrire)
{
  TBytesStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  AEcrire(*f);
  return flux.Bytes();
}

template <class R>
R DecoderBinaire(const TBytes& AOctets, const std::function<R(TBinaryFormatter&)>& ALire)
{
  TPointerStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  return ALire(*f);
}

inline std::string Hexa(const TBytes& AOctets)
{
  std::string r;
  char t[4];
  for (std::uint8_t o : AOctets)
  {
    std::snprintf(t, sizeof t, "%02X ", o);
    r += t;
  }
  if (!r.empty()) r.pop_back();
  return r;
}

// "07 00 00 00 54" → bytes.
inline TBytes Octets(const std::string& AHexa)
{
  TBytes r;
  for (std::size_t i = 0; i + 1 < AHexa.size(); i += 3) r.push_back(static_cast<std::uint8_t>(std::stoi(AHexa.substr(i, 2), nullptr, 16)));
  return r;
}
