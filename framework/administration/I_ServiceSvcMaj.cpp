#include "framework/administration/I_ServiceSvcMaj.h"

#include "framework/administration/ErreursSvcMaj.h"
#include "framework/administration/EvenementsSvcMaj.h"

KV_SERVICE_IMPL(IServiceSvcMaj)
KV_SERVICE_IMPL(IServiceSvcMajMajeure)
KV_SERVICE_IMPL(IServiceClientSvcMaj)
KV_SERVICE_IMPL(INotifClientSvcMaj)
KV_SERVICE_IMPL(IAbonneClientSvcMaj)

namespace
{
// Errors first, then the journal's events: replies and journals that name them can be
// rebuilt from the moment the program starts.
[[maybe_unused]] const bool s_declaration = [] {
  for (TClass c : ClassesErreursSvcMaj()) TObjetSerialisable::DeclarerMetaInfoClasse(c);
  for (TClass c : ClassesEvenementsSvcMaj()) TObjetSerialisable::DeclarerMetaInfoClasse(c);
  return true;
}();
}  // namespace
