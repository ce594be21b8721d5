// The XML text formatter: each element is a tag, each value its escaped text,
// written one after the other without white space. Reading parses the whole
// stream and walks its elements and text nodes in document order. Also the
// renderers that turn an object or a serialisable exception into XML or indented
// text through the trace filter, for inspection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CustomFormateurTexte.h"

class EExceptionSerialisable;

KV_RESOURCESTRING(FormateurXml_RS_XmlMalForme, "XML mal formé")
KV_RESOURCESTRING(FormateurXml_RS_TypeNoeudInattendu, "Type de noeud inattendu")
KV_RESOURCESTRING(FormateurXml_RS_ErreurBalancementXml, "Des balises XML ouvrantes et fermantes ne concordent pas.")

class TFormateurXml : public TCustomFormateurTexte
{
  KV_CLASSE(TFormateurXml, TCustomFormateurTexte)
  // Writes UTF-8, preceded by the byte-order mark and the declaration.
  explicit TFormateurXml(TStream* AStream = nullptr, bool ALibererFlux = false);
  ~TFormateurXml() override;

  void WriteString(std::string_view AValeur) override;
  std::string ReadString() override;
  // A character is text as well: escaped like strings.
  void WriteChar(char16_t AValeur) override;
  void WriteBeginElement(std::string_view ANom) override;
  void ReadBeginElement(std::string_view ANom) override;
  void WriteEndElement() override;
  void ReadEndElement() override {}
  std::string ReadTexte() override;

private:
  void Analyser();

  std::vector<std::string> FElementsOuverts;
  struct TLecture;
  std::unique_ptr<TLecture> FLecture;
};

// Renderers through the trace filter; a rendering that fails gives the message of
// the failure instead.
std::string RenduXmlObjet(IInterface* AObjet);
std::string RenduXmlException(EExceptionSerialisable& AException);
std::string RenduTexteObjet(IInterface* AObjet);
std::string RenduTexteException(EExceptionSerialisable& AException);
