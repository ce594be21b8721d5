// Reads what a SAML 2.0 identity provider's metadata (the local copy) tells the
// service: its single-sign-on address, signing certificates and offered attributes.
// Names are matched by namespace, whatever prefixes the provider's document uses.
#pragma once

#include <string>

#include "console/security/MetadataDelegation.h"

KV_RESOURCESTRING(InterpreteurMetadataSaml_RS_ErreurLectureXML, "Erreur Lecture Fichier XML")

class TInterpreteurMetadataSaml
{
public:
  struct TResultatInterpretation
  {
    std::string UrlLogin;
    TypeClaims Claims;
    TypeStatutContactServeur ServeurWsFedContacte = scs_Inconnu;
    TypeCertificats CertificatsSignature;
  };

  TInterpreteurMetadataSaml() = delete;
  // scs_Inconnu when both arguments are empty, scs_Erreur without a local copy or when
  // the document fails to be read (what was read before the failure stays), scs_Contacte
  // otherwise. AUrlMetadata is never fetched here.
  static TResultatInterpretation Interpreter(const std::string& ANomFichier, const std::string& AUrlMetadata);
};
