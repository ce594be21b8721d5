/*
 * Writes formatter output as XML text, reads it back, and renders objects or exceptions as text.
 * Writing goes through WriteTexte, with a stack of open names that supplies the closing tags. The
 * first read parses the whole stream; later reads move one cursor over its elements and text
 * nodes, so they must follow the order of writing. Rendre runs a formatter over a memory stream
 * and turns failures into text.
 */
#include "framework/application/FormateurXml.h"

#include <pugixml.hpp>

#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/Resultat.h"
#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TFormateurXml)

struct TFormateurXml::TLecture
{
  // The handles in Noeuds point into this tree, so the two must live and die together.
  pugi::xml_document Document;
  pugi::xpath_node_set Noeuds;
  std::size_t Curseur = 0;
};

TFormateurXml::TFormateurXml(TStream* AStream, bool ALibererFlux)
    : TCustomFormateurTexte(TEncoding::UTF8(), AStream, ALibererFlux,
                            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
}

TFormateurXml::~TFormateurXml() = default;

void TFormateurXml::WriteString(std::string_view AValeur) { WriteTexte(EncoderEntitesSgml(AValeur, false)); }

std::string TFormateurXml::ReadString() { return ReadTexte(); }

void TFormateurXml::WriteChar(char16_t AValeur) { WriteString(Utf16VersUtf8(std::u16string(1, AValeur))); }

void TFormateurXml::WriteBeginElement(std::string_view ANom)
{
  std::string balise = "<";
  balise.append(ANom).append(">");
  WriteTexte(balise);
  FElementsOuverts.emplace_back(ANom);
}

void TFormateurXml::WriteEndElement()
{
  // The closing name comes from the stack, so tags cannot cross; an end without a matching begin
  // raises here.
  if (FElementsOuverts.empty()) throw Exception(FormateurXml_RS_ErreurBalancementXml);
  std::string nom = std::move(FElementsOuverts.back());
  FElementsOuverts.pop_back();
  WriteTexte("</" + nom + ">");
}

void TFormateurXml::Analyser()
{
  // The tree is built once: bytes added to the stream after the first read are not seen.
  if (FLecture) return;
  auto l = std::make_unique<TLecture>();
  std::int64_t taille = FFlux->GetSize();
  FFlux->SetPosition(0);
  std::string contenu(static_cast<std::size_t>(std::max<std::int64_t>(taille, 0)), '\0');
  FFlux->ReadBuffer(contenu.data(), static_cast<std::int64_t>(contenu.size()));
  if (!l->Document.load_buffer(contenu.data(), contenu.size(), pugi::parse_default, pugi::encoding_auto))
    throw Exception(FormateurXml_RS_XmlMalForme);
  l->Noeuds = l->Document.select_nodes("//*|//text()");
  l->Noeuds.sort();  // document order
  // Kept only once parsing has succeeded, so a read after a failure parses again instead of
  // walking a partial tree.
  FLecture = std::move(l);
}

void TFormateurXml::ReadBeginElement(std::string_view ANom)
{
  Analyser();
  TLecture& l = *FLecture;
  if (l.Curseur >= l.Noeuds.size()) throw Exception(FormateurXml_RS_TypeNoeudInattendu);
  pugi::xml_node n = l.Noeuds[l.Curseur].node();
  // A mismatch raises before the cursor moves. End tags are not nodes: <a><b>x</b></a> gives a, b,
  // x, which is why ReadEndElement has nothing to do.
  if (n.type() != pugi::node_element || ANom != n.name()) throw Exception(FormateurXml_RS_TypeNoeudInattendu);
  ++l.Curseur;
}

std::string TFormateurXml::ReadTexte()
{
  Analyser();
  TLecture& l = *FLecture;
  if (l.Curseur >= l.Noeuds.size()) return {};
  pugi::xml_node n = l.Noeuds[l.Curseur].node();
  // An empty value leaves no text node. In <a></a><b>1</b>, reading the text of a finds the cursor
  // on b: it returns an empty string without advancing, so that b can still be read.
  if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) return {};
  ++l.Curseur;
  return n.value();
}

// Renderers

namespace
{
template <class F>
std::string Rendre(bool AXml, F&& AEcrire)
{
  try
  {
    TFluxMemoireTexte flux;
    // Formatters are owned by their creator, not counted.
    TPossede<TCustomFormateur> f(AXml ? static_cast<TCustomFormateur*>(Nouveau<TFormateurXml>(&flux, false))
                                      : Nouveau<TFormateurTexte>(TEncoding::UTF8(), &flux, false, "", "  "));
    AEcrire(*static_cast<IFormatter*>(f.get()));
    // Destroys the formatter while flux still exists and before its content is read; created with
    // false, it does not free flux.
    f.reset();
    std::string r;
    flux.LireContenu(r, TEncoding::UTF8());
    return r;
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
  catch (const std::exception& e)
  {
    return e.what();
  }
}
}  // namespace

std::string RenduXmlObjet(IInterface* AObjet)
{
  return Rendre(true, [&](IFormatter& f) { f.WriteInterface(AObjet, TFSPourTrace::Classe()); });
}

std::string RenduXmlException(EExceptionSerialisable& AException)
{
  return Rendre(true, [&](IFormatter& f) { f.WriteInterface(static_cast<IFSTout*>(&AException), TFSPourTrace::Classe()); });
}

std::string RenduTexteObjet(IInterface* AObjet)
{
  return Rendre(false, [&](IFormatter& f) { f.WriteInterface(AObjet, TFSPourTrace::Classe()); });
}

std::string RenduTexteException(EExceptionSerialisable& AException)
{
  return Rendre(false, [&](IFormatter& f) { f.WriteInterface(static_cast<IFSTout*>(&AException), TFSPourTrace::Classe()); });
}
