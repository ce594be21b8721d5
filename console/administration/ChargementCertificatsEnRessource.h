// Certificates compiled into the console as password-protected PFX files: the Qt
// resource ":/certificats/C<40 hexadecimal digits of the SHA-1 thumbprint>", made by
// the build with openssl (cmake/CertificatsRessource.cmake, once per build tree). Those
// imported for the process alone with a key that cannot be exported are kept, by
// thumbprint, until the cache is emptied or the process ends. The password is the
// console's setting "MotDePasseCertificatsRessource" (the enciphered hexadecimal form) or,
// when it is empty, the build's value (CMake cache KV_MOT_DE_PASSE_PFX_RESSOURCE). Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"
#include "framework/transport/Type_LoginChiffre.h"

KV_RESOURCESTRING(ChargementCertificatsEnRessource_RS_RessourceIntrouvable_S, "La ressource %s est introuvable.")

// Where an imported private key lives; oscProcessus keeps it in memory only.
enum TypeOptionStockageClesPriveesPfx : std::uint8_t { oscOrdinateur, oscUtilisateur, oscProcessus };

class TCacheChargementCertificatsEnRessource : public TObject
{
  KV_CLASSE(TCacheChargementCertificatsEnRessource, TObject)
  explicit TCacheChargementCertificatsEnRessource(TypeMotDePasseChiffre AMotDePasse);

  // Raises the resource error when no resource bears the thumbprint; nil when the PFX
  // does not hold that certificate.
  TRef<ICertificat> Charger(const TypeEmpreinteSha1& AEmpreinte, TypeOptionStockageClesPriveesPfx AOption,
                            bool ACleExportable);
  void Vider() { FCertificats.clear(); }
  std::size_t NombreImports() const { return FNombreImports; }

private:
  TypeMotDePasseChiffre FMotDePasse;
  std::map<std::string, TRef<ICertificat>> FCertificats;  // by thumbprint in hexadecimal
  std::size_t FNombreImports = 0;
};

class TSingletonCacheChargementCertificatsEnRessource : public TClasseFinalisable
{
public:
  // Created on first use, freed at the process's finalisation.
  static TCacheChargementCertificatsEnRessource& Cache();
  static bool Existe();
  static void Finaliser();
};

// The password of the resource PFX files: the setting when given, else the build's value.
TypeMotDePasseChiffre MotDePassePfxRessource();

TRef<ICertificat> ChargerCertificatEnRessource(const TypeEmpreinteSha1& AEmpreinte, TypeOptionStockageClesPriveesPfx AOption,
                                               bool ACleExportable);
void ViderCacheCertificatsEnRessource();
// The thumbprint of the certificate the build compiled in (the cipher self-test's).
TypeEmpreinteSha1 EmpreinteCertificatRessourceAutoTest();
