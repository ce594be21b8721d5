/*
 * Converts property sets to XML elements and back. Writing walks the set by index and adds one
 * element per property, with scalars in the "val" attribute and strings, sets and blobs as element
 * text; a nested property set becomes child elements through a recursive call. Reading walks the
 * child elements, finds the kind from the element name and converts the text strictly, so a
 * malformed number raises instead of becoming 0. Both directions depend on the same table of kind
 * names.
 */
#include "framework/application/SauvegardeurXML.h"

#include <pugixml.hpp>

#include <cstring>

#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TSauvegardeurXML)
KV_CLASSE_IMPL_CREABLE(EExceptionSauvegardeurXML, &KvCreerException<EExceptionSauvegardeurXML>)

namespace
{
using TP = TProprietes;

// The position of a name is the value of its kind in TypeTypeProp: Ecrire indexes the table with
// the kind and Lire casts the index back. A new kind needs its name at the matching place and a
// higher bound in the search loop of Lire.
constexpr const char* kNoms[] = {"Integer", "Cardinal", "Int64", "Double",  "String",
                                 "Boolean", "Proprietes", "Set",  "Blob", "TDateTime"};

std::string Hexa(const std::uint8_t* o, std::size_t n)
{
  static constexpr char kChiffres[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i)
  {
    // High half first: the byte 0x3F gives "3F".
    r.push_back(kChiffres[o[i] >> 4]);
    r.push_back(kChiffres[o[i] & 15]);
  }
  return r;
}

int ChiffreHexa(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits per byte, stopping at the first pair that is not hexadecimal, at most AMax bytes.
TBytes DepuisHexa(std::string_view t, std::size_t AMax)
{
  TBytes r;
  // Testing i + 1 leaves out a lone last digit: "A1B" gives the single byte A1.
  for (std::size_t i = 0; i + 1 < t.size() && r.size() < AMax; i += 2)
  {
    int h = ChiffreHexa(t[i]), l = ChiffreHexa(t[i + 1]);
    if (h < 0 || l < 0) break;
    r.push_back(static_cast<std::uint8_t>(h << 4 | l));
  }
  return r;
}

std::int64_t EntierStrict(const std::string& t, std::int64_t AMin, std::int64_t AMax)
{
  std::int64_t v;
  // Text that is no number and a number out of range raise the same error: 4294967296 is refused
  // for a Cardinal, whose limit is 4294967295.
  if (!TexteEnEntier64(t, v) || v < AMin || v > AMax)
    throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {t});
  return v;
}

double FlottantStrict(const std::string& t)
{
  double v;
  if (!TexteEnFlottant(t, v)) throw EConvertError(CustomFormateurTexte_RS_PasUnFlottant_S, {t});
  return v;
}

// "0" is False, any other number True, and the words true/false in any case.
bool BooleenStrict(const std::string& t)
{
  std::int64_t n;
  // The integer form comes first and takes the "-1" that EcrireValeur writes for true; "0.5" falls
  // through to the decimal form and is true as well.
  if (TexteEnEntier64(t, n)) return n != 0;
  double d;
  if (TexteEnFlottant(t, d)) return d != 0;
  if (EgalSansCasseAscii(t, "true")) return true;
  if (EgalSansCasseAscii(t, "false")) return false;
  throw EConvertError(CustomFormateurTexte_RS_PasUnBooleen_S, {t});
}

// Every line break (CR, LF or CR LF) as CR LF.
std::string AjusterFinsDeLigne(std::string_view t)
{
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i)
  {
    if (t[i] == '\r')
    {
      r += "\r\n";
      // Skips the LF of a CR LF pair, which would otherwise give two line breaks.
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    }
    else if (t[i] == '\n')
      r += "\r\n";
    else
      r += t[i];
  }
  return r;
}

// Hands the value back in AVal for the "val" attribute, or puts it straight into the element and
// leaves AVal empty.
void EcrireValeur(pugi::xml_node AElement, const TP::TypeValeurProp& v, std::string& AVal)
{
  switch (v.TypeProp)
  {
    case TP::tvInteger: AVal = std::to_string(v.VInteger); break;
    case TP::tvCardinal: AVal = std::to_string(v.VCardinal); break;
    case TP::tvInt64: AVal = std::to_string(v.VInt64); break;
    case TP::tvDouble:
    case TP::tvTDateTime: AVal = FlottantEnTexte(v.VDouble); break;
    case TP::tvBoolean: AVal = v.VBoolean ? "-1" : "0"; break;
    case TP::tvString: TXMLUtils::AffecterTexte(AElement, v.VString); break;
    case TP::tvProprietes:
      // A null nested set leaves the element empty, and Lire turns that into an empty set.
      if (v.VProprietes) TSauvegardeurXML::EcrireXML(*v.VProprietes, AElement);
      break;
    case TP::tvSet: TXMLUtils::AffecterTexte(AElement, Hexa(v.VSet, sizeof v.VSet)); break;
    case TP::tvBlob:
      // A null blob counts as zero bytes whatever VTaille holds.
      TXMLUtils::AffecterTexte(AElement, Hexa(v.VBlob, v.VBlob ? static_cast<std::size_t>(v.VTaille) : 0));
      break;
  }
}
}  // namespace

// A pugixml node handle owns nothing: the document must outlive this object.
TSauvegardeurXML::TSauvegardeurXML(IDOMNode ANode) : FNode(ANode.internal_object()) {}

void TSauvegardeurXML::Ecrire(const TProprietes& AProps)
{
  std::string nom;
  TP::TypeValeurProp v;
  for (std::int32_t i = 0; i < AProps.NbProprietes(); ++i)
  {
    AProps.GetPropNumero(i, nom, v);
    IDOMNode e = TXMLUtils::AjouterNoeudFils(pugi::xml_node(FNode), kNoms[v.TypeProp]);
    std::string val;
    EcrireValeur(e, v, val);
    TXMLUtils::AffecterAttribut(e, "nom", nom);
    // Left out for the kinds whose value is the element's content.
    if (!val.empty()) TXMLUtils::AffecterAttribut(e, "val", val);
  }
}

std::int32_t TSauvegardeurXML::Lire(TProprietes& AProps)
{
  // Emptied before the reading, so an exception partway leaves the properties that came before the
  // faulty element.
  AProps.Vider();
  for (pugi::xml_node e = pugi::xml_node(FNode).first_child(); e; e = e.next_sibling())
  {
    // Text and comments between the elements are passed over.
    if (e.type() != pugi::node_element) continue;
    std::string type = e.name();
    // "Extended" is accepted on reading as another name of Double; Ecrire produces "Double".
    if (type == "Extended") type = "Double";
    int genre = -1;
    for (int k = 0; k < 10; ++k)
      if (type == kNoms[k]) genre = k;
    if (genre < 0) throw EExceptionSauvegardeurXML(SauvegardeurXML_RS_TagInconnu_S, {e.name()});
    std::string nom = e.attribute("nom").value();
    std::string val = e.attribute("val").value();
    switch (static_cast<TP::TypeTypeProp>(genre))
    {
      case TP::tvInteger: AProps.Ajouter(nom, static_cast<std::int32_t>(EntierStrict(val, INT32_MIN, INT32_MAX))); break;
      case TP::tvCardinal: AProps.Ajouter(nom, static_cast<std::uint32_t>(EntierStrict(val, 0, UINT32_MAX))); break;
      case TP::tvInt64: AProps.Ajouter(nom, EntierStrict(val, INT64_MIN, INT64_MAX)); break;
      case TP::tvDouble: AProps.Ajouter(nom, FlottantStrict(val)); break;
      case TP::tvTDateTime: AProps.Ajouter(nom, TP::TypeValeurProp::DateHeure(FlottantStrict(val))); break;
      case TP::tvBoolean: AProps.Ajouter(nom, BooleenStrict(val)); break;
      // XML parsing reduces CR LF to LF, so the breaks are put back as CR LF. A string written
      // with a lone LF therefore comes back with CR LF.
      case TP::tvString: AProps.Ajouter(nom, AjusterFinsDeLigne(TXMLUtils::ValeurTexte(e, "", ""))); break;
      case TP::tvSet:
      {
        // Digits beyond the 32nd byte are ignored, and a shorter text gives a shorter set.
        TBytes o = DepuisHexa(TXMLUtils::ValeurTexte(e, "", ""), 32);
        AProps.AjouterSet(nom, o.data(), static_cast<std::int32_t>(o.size()));
        break;
      }
      case TP::tvBlob:
      {
        TBytes o = DepuisHexa(TXMLUtils::ValeurTexte(e, "", ""), SIZE_MAX);
        AProps.SetValeur(nom, TP::TValeurProp::CreateBlob(o.data(), static_cast<std::int64_t>(o.size())), false);
        break;
      }
      case TP::tvProprietes:
      {
        auto fils = std::make_unique<TProprietes>();
        LireXML(*fils, e);
        // The value object takes the nested set over, and storing frees it on failure
        // (a name met twice), so nobody else may free it from here on.
        auto* valeur = new TP::TValeurProp(TP::TypeValeurProp(fils.release()));
        AProps.SetValeur(nom, valeur, false);
        break;
      }
    }
  }
  return 0;
}

void TSauvegardeurXML::EcrireXML(const TProprietes& AProps, IDOMNode ANode) { TSauvegardeurXML(ANode).Ecrire(AProps); }

std::int32_t TSauvegardeurXML::LireXML(TProprietes& AProps, IDOMNode ANode) { return TSauvegardeurXML(ANode).Lire(AProps); }
