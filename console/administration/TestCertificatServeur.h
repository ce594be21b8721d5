// Whether a certificate can identify an HTTPS server on this machine (role "server
// authentication", private key, validity in the user's short date format, a chain verified
// by OpenSSL up to "ROOT", the system's roots, through the machine's and user's "CA" stores;
// an issuer missing from them is installed when running as root, told otherwise), and a
// real TLS exchange in memory between a client and a server context on it, both greetings
// checked. Every check raises a plain Exception with its reason.
#pragma once

#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"

KV_RESOURCESTRING(TestCertificatServeur_RS_Introuvable, "Le certificat est introuvable.")
KV_RESOURCESTRING(TestCertificatServeur_RS_PasRoleServeur,
                  "Le certificat ne convient pas car il n'a pas pour rôle de garantir l'identité d'un serveur distant.")
KV_RESOURCESTRING(TestCertificatServeur_RS_PasDeClePrivee,
                  "Le certificat ne convient pas car il n'y a pas de clé privée associée.")
KV_RESOURCESTRING(TestCertificatServeur_RS_Validite_SS, "Le certificat n'est valide que du %0:s au %1:s.")
KV_RESOURCESTRING(TestCertificatServeur_RS_Chaine_DSS, "Le certificat ne convient pas (%2:s, 0x%0:.8x) : %1:s")
KV_RESOURCESTRING(TestCertificatServeur_RS_EmetteurManquant,
                  "Le certificat ne convient pas car le certificat racine ou un certificat intermédiaire est manquant. "
                  "Veuillez retenter l'opération en exécutant l'application en tant qu'administrateur du poste.")
KV_RESOURCESTRING(TestCertificatServeur_RS_EchangeNonSecurise,
                  "Les échanges de données ne peuvent pas être sécurisés avec ce certificat")

// The stores a chain is built from: the trusted roots ("ROOT"), the machine's
// intermediates ("CA", where the relay's service looks) and the user's ("CA").
struct TypeMagasinsTestCertificat
{
  TRef<IMagasinCertificats> Racines;
  TRef<IMagasinCertificats> CaMachine;
  TRef<IMagasinCertificats> CaUtilisateur;
  bool Administrateur = false;  // may complete the machine's "CA"
};

// The system's: the stores of the key-set folder (CertificatPfx.h); administrator is
// the effective uid 0.
TypeMagasinsTestCertificat MagasinsTestCertificatSysteme();

// Returns normally when the certificate suits. An issuer in neither "ROOT" nor the
// machine's "CA" is copied to the machine's "CA" by an administrator; anyone else
// gets the missing-issuer message.
void TesterCertificatServeur(ICertificat* ACertificat);
void TesterCertificatServeur(ICertificat* ACertificat, const TypeMagasinsTestCertificat& AMagasins);

// A whole TLS exchange between a client aimed at ANomHote and a server on the
// certificate: both greetings must come through. The client trusts what the TLS
// engine trusts (the system's roots); a name or chain it refuses raises from the engine.
void TesterEchangeTLS(const std::string& ANomHote, ICertificat* ACertificat);
