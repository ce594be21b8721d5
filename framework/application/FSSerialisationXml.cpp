#include "framework/application/FSSerialisationXml.h"

#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateur.h"
#include "framework/core/MetaInfo.h"
#include "framework/core/Serialisation.h"

namespace
{
// Declared as the program loads, and again when the registry is rebuilt after its
// finalisation (an application's end, in a process that goes on).
[[maybe_unused]] const bool s_declaration = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) { TSingletonMetaInfo::GetMetaInfo(IFSSerialisableXml::IID, "IFSSerialisableXml"); }, nullptr),
                                             true);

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

TRef<IInterface> TFSSerialisationXml::DeserialiserDepuisXml(IDOMElement ANoeudPere)
{
  const std::string nom = TXMLUtils::ValeurAttribut(ANoeudPere, "metainfo");
  if (nom.empty()) return nullptr;
  TRef<IInterface> objet;
  {
    TVerrouMetaInfo verrou;
    TRef<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom(nom);
    if (!m) throw Exception(MetaInfo_RS_MetaInfoIncomplete_S, {nom});
    // A serialisable class is created counting its references, so that the interface's last
    // reference frees it (its uncounted instance would be the caller's to free, and leak).
    if (TRef<IInstanciateurObjetSerialisable> s = Supports<IInstanciateurObjetSerialisable>(m))
    {
      void* p = nullptr;
      if (TObject* o = s->Instancier(true); o && o->GetInterface(IInterface::IID, &p))
        objet = TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
    }
    else
    {
      TRef<IInstanciateur> instanciateur = Supports<IInstanciateur>(m);
      if (!instanciateur) LeverPasDInstanciateur(nom);
      objet = instanciateur->CreerInterface();
    }
  }
  TRef<IFSSerialisableXml> s = Supports<IFSSerialisableXml>(objet);
  if (!s) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  s->DeserialiserDepuisXml(ANoeudPere);
  return objet;
}
