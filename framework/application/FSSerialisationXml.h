// Writing an object into an XML element together with the name of its class's
// meta-information (attribute "metainfo"), so that a reader can recreate it.
#pragma once

#include "framework/application/DomXml.h"

class IFSSerialisableXml : public virtual IInterface
{
public:
  KV_INTERFACE("{23BB7126-8B8B-4CB9-BE79-090D70ECFAD3}")
  virtual void DeserialiserDepuisXml(IDOMElement ANoeud) = 0;
  virtual void SerialiserDansXml(IDOMElement ANoeud) = 0;
};

class TFSSerialisationXml
{
public:
  // Nothing for nil; the object must offer IAvecMetaInfoClasse and IFSSerialisableXml.
  static void SerialiserDansXml(IDOMElement ANoeudPere, IInterface* AInterface);
  // The object that SerialiserDansXml wrote into the element; nil without "metainfo".
  // Raises when the name is unknown or its class cannot be created or read from XML.
  static TRef<IInterface> DeserialiserDepuisXml(IDOMElement ANoeudPere);
};
