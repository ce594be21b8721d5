// The serialisation context that hands the remembered login token to the annex data
// read in it: objects deserialised under it send this program's token, not the
// process-wide one. It holds the memory only, never the token's value in any text.
#pragma once

#include "framework/core/Serialisation.h"
#include "framework/transport/DonneesAnnexesComposees.h"

inline constexpr const char* NomContexteMemorisationJetonLogin = "MemorisationJetonLogin";

class TContexteSerialisationMemorisationJeton : public TContexteSerialisation
{
  KV_CLASSE(TContexteSerialisationMemorisationJeton, TContexteSerialisation)
  explicit TContexteSerialisationMemorisationJeton(IMemorisationJetonLogin* AMemorisation,
                                                   IContexteSerialisation* AParent = nullptr);
  IMemorisationJetonLogin* Memorisation() const { return FMemorisation.get(); }

private:
  TRef<IMemorisationJetonLogin> FMemorisation;
};

// The token memory a context carries, under its name (as an interface, or as an object
// from older writers); nil when none.
TRef<IMemorisationJetonLogin> MemorisationJetonDuContexte(IContexteSerialisation* AContexte);
