/*
 * Wraps a certificate as a cipher: the public key enciphers, the private key deciphers, and a
 * padding object supplies the information and flags given to each call. The factories check the
 * key usages and return the cipher as an IChiffreur. During static initialisation the unit also
 * registers a self-test to be run before a PFX is opened. That test goes through the same
 * factories, and its failure changes how later PFX files are imported.
 */
#include "console/administration/ChiffreurCertificat.h"

#include <cstring>

#include "console/administration/ChargementCertificatsEnRessource.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"

KV_CLASSE_IMPL(TGestionBourrageOaep)
KV_CLASSE_IMPL(TChiffreurCertificat)

namespace
{
// Its PFX import cost a third of the console's start before its first window; its verdict
// serves only later imports, so it runs before the first one. By then the options files are
// read (the resource password may be a setting).
[[maybe_unused]] const bool g_autoTestCertificat = [] {
  // Runs during static initialisation, so it only registers a callback; no certificate is touched
  // yet.
  ArmerAutoTestChiffreurCertificat();
  return true;
}();
}  // namespace

void ArmerAutoTestChiffreurCertificat()
{
  DefinirAvantOuverturePfx([] { AutoTestChiffreurCertificat(); });
}

TChiffreurCertificat::TChiffreurCertificat(ICertificat* ACertificat, IGestionBourrage* ABourrage)
    : FCertificat(ACertificat), FBourrage(ABourrage)
{
}

TBytes TChiffreurCertificat::ChiffrerTampon(const void* ASource, std::size_t ALongueur)
{
  return FCertificat->ChiffrerAvecClePublique(ASource, ALongueur, FBourrage->InfoChiffrement(), FBourrage->FlagsChiffrement(),
                                              FBourrage->FlagsAnciens());
}

bool TChiffreurCertificat::EstDisponible() { return FCertificat->ClePriveeAccessible(); }

bool TChiffreurCertificat::TenterDechiffrerTampon(const void* ASource, std::size_t ALongueur, TBytes& AResultat)
{
  return FCertificat->TenterDechiffrerAvecClePrivee(ASource, ALongueur, FBourrage->InfoDechiffrement(),
                                                    FBourrage->FlagsDechiffrement(), FBourrage->FlagsAnciens(), AResultat);
}

TRef<IChiffreur> CreerChiffreurCertificat(ICertificat* ACertificat, IGestionBourrage* ABourrage)
{
  // One of the three usages is enough: a certificate for signature only gives 0 under this mask
  // and is refused. A null certificate gets the same exception, and is tested first so that
  // UsagesCle is not called on it.
  constexpr std::uint16_t usagesChiffrement = USAGE_CLE_CHIFFREMENT_CLE | USAGE_CLE_CHIFFREMENT_DONNEES | USAGE_CLE_CHIFFREMENT_SEUL;
  if (!ACertificat || !(ACertificat->UsagesCle() & usagesChiffrement))
    throw Exception(ChiffreurCertificat_RS_PasCertificatChiffrement);
  return TRef<IChiffreur>(Nouveau<TChiffreurCertificat>(ACertificat, ABourrage));
}

TRef<IChiffreur> CreerChiffreurCertificatOaep(ICertificat* ACertificat)
{
  // This local reference keeps the padding alive while the cipher is built; afterwards the
  // cipher's own FBourrage holds it.
  TRef<IGestionBourrage> oaep(Nouveau<TGestionBourrageOaep>());
  return CreerChiffreurCertificat(ACertificat, oaep.get());
}

TRef<IChiffreur> CreerChiffreurDepuisMotDePasse(std::string_view AMotDePasse)
{
  return InitialiserChiffreurDepuisSecret(std::span(reinterpret_cast<const std::uint8_t*>(AMotDePasse.data()), AMotDePasse.size()));
}

bool AutoTestChiffreurCertificat()
{
  static constexpr char valeurTest[] = "Chiffrement OAEP : contrôle au démarrage";
  try
  {
    TRef<ICertificat> c = ChargerCertificatEnRessource(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false);
    TRef<IChiffreur> chiffreur = CreerChiffreurCertificatOaep(c.get());
    const std::span clair(reinterpret_cast<const std::uint8_t*>(valeurTest), std::strlen(valeurTest));
    // The verdict comes through exceptions: the result of Controler is not read, and reaching the
    // next line counts as success.
    chiffreur->Controler(clair, chiffreur->Chiffrer(clair));
    return true;
  }
  catch (const std::exception&)
  {
    // The imports fall back to the plain key storage; keys loaded the other way go.
    SetSansCngOuverturePfx(true);
    ViderCacheCertificatsEnRessource();
    return false;
  }
}
