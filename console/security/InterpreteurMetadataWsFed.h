// Reads what a WS-Federation security token service's federation metadata (the local
// copy) tells the service: its passive requestor address, signing certificates and
// offered claims. Names are matched by namespace, whatever prefixes the document uses.
#pragma once

#include <string>

#include "console/security/MetadataDelegation.h"
#include "console/security/TypeParamAuthWsFed.h"

KV_RESOURCESTRING(InterpreteurMetadataWsFed_RS_ErreurLectureXML, "Erreur Lecture Fichier XML")

class TInterpreteurMetadataWsFed
{
public:
  struct TResultatInterpretation
  {
    // Only UrlLogin and Claims are filled.
    TypeParamAuthWsFed ParamAuthWsFed;
    TypeStatutContactServeur ServeurWsFedContacte = scs_Inconnu;
    TypeCertificats CertificatsSignature;
  };

  TInterpreteurMetadataWsFed() = delete;
  // The states as for SAML metadata; a document without a security token service
  // descriptor is read (scs_Contacte) and teaches nothing.
  static TResultatInterpretation Interpreter(const std::string& ANomFichier, const std::string& AUrlMetadata);
};
