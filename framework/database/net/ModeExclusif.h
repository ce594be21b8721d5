// Exclusive use of a base: one client holds the base alone for a manual change of mode
// or while it changes its connection; the other clients' locks it displaced are kept
// for display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/TypeDateTime.h"

enum TypeActionExclusive : std::uint8_t { AE_ChangementManuelMode, AE_ChangementConnexion };

struct TypeInfosAncienVerrous
{
  TGUID IDSession;
  TGUID IdInterlocuteur;
  TypeProduitKovalin GenreProduit = PKV_NONASSIGNE;
  std::string VersionClient;
  std::string Poste;
  TDateTime DateMiseVerrou;
};
using TypeTableauInfosAnciensVerrous = std::vector<TypeInfosAncienVerrous>;

// The exclusive-use state of a base, registered in its base of tables' extensions. Its
// users add the operations that change the state.
class IConsultationEtatModeExclusif : public virtual IInterface
{
public:
  KV_INTERFACE("{19A0488E-871A-4A51-95C1-8135CB9E4BCD}")
  // The server is in exclusive use.
  virtual bool GetModeExclusifServeur() = 0;
  // This client is the one that holds the exclusive use.
  virtual bool GetModeExclusifClient() = 0;
};
