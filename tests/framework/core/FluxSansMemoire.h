// A stream that holds its bytes elsewhere than in memory a reader can see: the path
// that readers taking bytes in place must fall back from.
#pragma once

#include "framework/core/Flux.h"

class TFluxSansMemoire : public TStream
{
public:
  explicit TFluxSansMemoire(const TBytes& AOctets) : FInterne(AOctets) {}
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override { return FInterne.Read(ABuffer, ACount); }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override { return FInterne.Seek(AOffset, AOrigin); }
  std::int64_t GetSize() override { return FInterne.GetSize(); }

private:
  TBytesStream FInterne;
};
