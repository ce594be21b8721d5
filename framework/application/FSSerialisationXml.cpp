#include "framework/application/FSSerialisationXml.h"

#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"
#include "framework/core/MetaInfo.h"

namespace
{
[[maybe_unused]] const bool s_declaration = [] {
  TSingletonMetaInfo::GetMetaInfo(IFSSerialisableXml::IID, "IFSSerialisableXml");
  return true;
}();

}  // namespace

void TFSSerialisationXml::SerialiserDansXml(IDOMElement ANoeudPere, IInterface* AInterface)
{
  if (!AInterface) return;
  {
    TVerrouMetaInfo verrou;
    TRef<IAvecMetaInfoClasse> m = Supports<IAvecMetaInfoClasse>(AInterface);
    if (!m) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
    TXMLUtils::AffecterAttribut(ANoeudPere, "metainfo", m->GetMetaInfoClasse()->GetNom());
  }
  TRef<IFSSerialisableXml> s = Supports<IFSSerialisableXml>(AInterface);
  if (!s) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  s->SerialiserDansXml(ANoeudPere);
}
