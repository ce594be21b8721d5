#include "framework/administration/Type_ParamClientSvcMaj.h"

#include <pugixml.hpp>

#include "framework/administration/ConversionsStrictes.h"

namespace
{
constexpr const char* ELEMENT = "TypeParamClientSvcMajV1";
// One attribute per option, in the order of the enumeration.
constexpr const char* ATTRIBUTS_OPTIONS[] = {"MajAutomatique", "MajHeureFixe", "MajDerniereVersion"};

const char* Booleen(bool AValeur) { return AValeur ? "-1" : "0"; }

void Affecter(pugi::xml_node ANoeud, const char* ANom, const std::string& AValeur)
{
  pugi::xml_attribute a = ANoeud.attribute(ANom);
  if (!a) a = ANoeud.append_attribute(ANom);
  a.set_value(AValeur.c_str());
}

// A missing attribute reads as the empty text, which the strict conversions refuse.
std::string Lire(pugi::xml_node ANoeud, const char* ANom) { return ANoeud.attribute(ANom).as_string(); }
}  // namespace

void TypeParamClientSvcMaj::SerialiserDansXml(IDOMNode ANoeud) const
{
  pugi::xml_node e = ANoeud.child(ELEMENT);
  if (!e) e = ANoeud.append_child(ELEMENT);
  for (std::size_t i = 0; i < std::size(ATTRIBUTS_OPTIONS); ++i)
    Affecter(e, ATTRIBUTS_OPTIONS[i], Booleen(OptionsMaj.Contient(static_cast<TypeOptionSvcMaj>(i))));
  Affecter(e, "HeureMaj", std::to_string(HeureMaj));
  Affecter(e, "MajDemarrage", Booleen(MajDemarrage));
}

bool TypeParamClientSvcMaj::DeserialiserDepuisXml(IDOMNode ANoeud)
{
  pugi::xml_node e = ANoeud.child(ELEMENT);
  if (!e) return false;
  // Read into a copy: a failed read leaves the record as it was.
  TypeParamClientSvcMaj lu;
  for (std::size_t i = 0; i < std::size(ATTRIBUTS_OPTIONS); ++i)
    if (BooleenStrict(Lire(e, ATTRIBUTS_OPTIONS[i]))) lu.OptionsMaj.Inclure(static_cast<TypeOptionSvcMaj>(i));
  lu.HeureMaj = EntierStrict(Lire(e, "HeureMaj"));
  lu.MajDemarrage = BooleenStrict(Lire(e, "MajDemarrage"));
  *this = lu;
  return true;
}
