// What the support access list asks of its caller: the accesses currently granted to
// the maker's support staff, and the revocation of those the user marked. How the
// accesses are obtained and revoked is the caller's business.
#pragma once

#include "framework/core/Interfaces.h"

class TTableAffTokenSAV;

class IGestionnaireListeTokenSAV : public virtual IInterface
{
public:
  KV_INTERFACE("{AA3AF4F6-681B-423D-9E85-857E78E80193}")
  // Fills the table with the current accesses.
  virtual void ChargerTokens(TTableAffTokenSAV& ATable) = 0;
  // Revokes the rows marked deleted (TypeTokenSAV::supprime).
  virtual void AppliquerSuppressions(TTableAffTokenSAV& ATable) = 0;
};
