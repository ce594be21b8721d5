// The program's update parameters and their element "TypeParamClientSvcMajV1" in the
// settings file.
#pragma once

#include <cstdint>

#include "framework/application/DomXml.h"
#include "framework/administration/I_ServiceSvcMaj.h"

struct TypeParamClientSvcMaj
{
  TypeOptionsSvcMaj OptionsMaj;
  // Minute of the day (0-1439) at which a fixed-hour update is installed.
  std::int32_t HeureMaj = 0;
  // Install a waiting update when the program starts.
  bool MajDemarrage = false;

  friend bool operator==(const TypeParamClientSvcMaj&, const TypeParamClientSvcMaj&) = default;

  // Creates the child element under ANoeud when it has none, reuses it otherwise.
  void SerialiserDansXml(IDOMNode ANoeud) const;
  // False, the record untouched, when ANoeud has no such child. A missing or unparsable
  // attribute raises the conversion error.
  bool DeserialiserDepuisXml(IDOMNode ANoeud);
};
KV_RECORD(TypeParamClientSvcMaj, KV_CHAMP(TypeParamClientSvcMaj, OptionsMaj),
          KV_CHAMP(TypeParamClientSvcMaj, HeureMaj), KV_CHAMP(TypeParamClientSvcMaj, MajDemarrage))
