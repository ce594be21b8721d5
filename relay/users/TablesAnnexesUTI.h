// The user base's tables whose rows and stored layouts are not held by the relay
// yet: each keeps its rows in memory with their Ident (the shape its later layout
// extends), so the base has its full set of tables in their order.
#pragma once

#include <cstdint>

#include "framework/database/net/XiCS.h"

// A table whose rows hold only their Ident here.
struct TypeArticleIdentUTI
{
  std::uint32_t Ident = 0;
};
KV_RECORD(TypeArticleIdentUTI, KV_CHAMP(TypeArticleIdentUTI, Ident))

#define KV_TABLE_IDENT_UTI(NOM)                            \
  class NOM : public TXiClientServeur<TypeArticleIdentUTI> \
  {                                                        \
  };

KV_TABLE_IDENT_UTI(TXiCompteExpediteur)
KV_TABLE_IDENT_UTI(TXiInformationsExpediteur)
#undef KV_TABLE_IDENT_UTI
