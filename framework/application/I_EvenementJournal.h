// An event of a journal: written into and read from the attributes of its element
// (the "metainfo" attribute names its class, so a reader can recreate it), and the
// one-line text that the journal shows for it.
#pragma once

#include <string>

#include "framework/application/FSSerialisationXml.h"

class IEvenementJournal : public virtual IFSSerialisableXml
{
public:
  KV_INTERFACE("{F31F45F0-DE67-4F49-BD61-6D4B84B04619}")
  virtual std::string GetTexte() = 0;
};
