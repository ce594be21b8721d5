/*
 * Supplies certificates from PFX files embedded as Qt resources, each named after its
 * certificate's SHA-1 fingerprint. A request goes through a cache built on first use, which reads
 * the resource, imports it with the password fixed at its creation and searches the resulting
 * store. Options that affect the password must therefore be set before the first request.
 */
#include "console/administration/ChargementCertificatsEnRessource.h"

#include <QFile>

#include <memory>

#include "CertificatsRessourceConstruction.h"
#include "console/framework/OptionsConsole.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"

KV_CLASSE_IMPL(TCacheChargementCertificatsEnRessource)

namespace
{
std::unique_ptr<TCacheChargementCertificatsEnRessource> g_cache;

TBytes LireRessource(const std::string& ANom)
{
  QFile f(QString::fromStdString(":/certificats/" + ANom));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(ChargementCertificatsEnRessource_RS_RessourceIntrouvable_S, {ANom});
  const QByteArray o = f.readAll();
  return TBytes(o.begin(), o.end());
}

std::int32_t StockageCles(TypeOptionStockageClesPriveesPfx AOption)
{
  switch (AOption)
  {
    case oscOrdinateur: return STOCKAGE_CLES_MACHINE;
    case oscUtilisateur: return STOCKAGE_CLES_UTILISATEUR;
    case oscProcessus: break;
  }
  // Reached by oscProcessus, and by a value outside the enumeration: the keys are then not kept.
  return STOCKAGE_CLES_NON_CONSERVEES;
}
}  // namespace

TCacheChargementCertificatsEnRessource::TCacheChargementCertificatsEnRessource(TypeMotDePasseChiffre AMotDePasse)
    : FMotDePasse(std::move(AMotDePasse))
{
}

TRef<ICertificat> TCacheChargementCertificatsEnRessource::Charger(const TypeEmpreinteSha1& AEmpreinte,
                                                                  TypeOptionStockageClesPriveesPfx AOption,
                                                                  bool ACleExportable)
{
  // A key kept in a key set or exportable is the caller's own: never shared.
  const bool cachable = AOption == oscProcessus && !ACleExportable;
  // The hexadecimal text serves both as the cache key and, after "C", as the resource name, so its
  // spelling must match the embedded names exactly.
  const std::string hexa = Sha1EnHexa(AEmpreinte);
  if (cachable)
    if (auto it = FCertificats.find(hexa); it != FCertificats.end()) return it->second;
  const TBytes pfx = LireRessource("C" + hexa);
  TRef<IMagasinCertificats> magasin = ImporterPfx(pfx, FMotDePasse, StockageCles(AOption), ACleExportable);
  // Counts imports rather than requests: a cache hit returns earlier, and an import that lacks the
  // wanted certificate still counts.
  ++FNombreImports;
  TRef<ICertificat> c = magasin->ChercherParEmpreinte(AEmpreinte);
  // A null result is not stored, so the next request imports again.
  if (c && cachable) FCertificats[hexa] = c;
  return c;
}

TCacheChargementCertificatsEnRessource& TSingletonCacheChargementCertificatsEnRessource::Cache()
{
  if (!g_cache)
  {
    g_cache = std::make_unique<TCacheChargementCertificatsEnRessource>(MotDePassePfxRessource());
    // Registered when the cache is created, so a process that loads no such certificate has
    // nothing to finalise. After Finaliser, the next call builds a new cache and reads the
    // password again.
    RecenserClasseFinalisable(&TSingletonCacheChargementCertificatsEnRessource::Finaliser, cfFinalisationTardive);
  }
  return *g_cache;
}

bool TSingletonCacheChargementCertificatsEnRessource::Existe() { return g_cache != nullptr; }

void TSingletonCacheChargementCertificatsEnRessource::Finaliser() { g_cache.reset(); }

// The option, when set, is in hexadecimal form and takes precedence over the password built into
// the program.
TypeMotDePasseChiffre MotDePassePfxRessource()
{
  const std::string& reglage = OptionsAdminServeur.MotDePasseCertificatsRessource;
  if (!reglage.empty()) return TypeMotDePasseChiffre::CreateHexa(reglage);
  return TypeMotDePasseChiffre::Create(MOT_DE_PASSE_PFX_RESSOURCE_CONSTRUCTION);
}

TRef<ICertificat> ChargerCertificatEnRessource(const TypeEmpreinteSha1& AEmpreinte, TypeOptionStockageClesPriveesPfx AOption,
                                               bool ACleExportable)
{
  return TSingletonCacheChargementCertificatsEnRessource::Cache().Charger(AEmpreinte, AOption, ACleExportable);
}

void ViderCacheCertificatsEnRessource()
{
  // Existence is tested first because Cache() would otherwise create a cache just to empty it.
  if (TSingletonCacheChargementCertificatsEnRessource::Existe()) TSingletonCacheChargementCertificatsEnRessource::Cache().Vider();
}

TypeEmpreinteSha1 EmpreinteCertificatRessourceAutoTest()
{
  return EmpreinteSha1DepuisHexa(EMPREINTE_CERTIFICAT_RESSOURCE_AUTOTEST);
}
