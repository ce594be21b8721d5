/*
 * Builds the program information from a product value and, on request, replaces the default
 * country by the one named in a small text file. One constructor takes version, platform and
 * country from its caller and touches no file; the other asks the executable for version and
 * platform, then goes through FichierPaysDistribution and LirePaysDistribution. A failed read does
 * not stop construction: the default country stays and a flag records the failure.
 */
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"

#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Path.h"
#include "framework/core/Unicode.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TInformationApplicationCommuneKovalin)

TInformationApplicationCommuneKovalin::TInformationApplicationCommuneKovalin(TypeProduitKovalin AProduit,
                                                                             TypeGenreApplicationKovalin AGenre,
                                                                             const TypeVersion& AVersion,
                                                                             TypePlateforme APlateforme,
                                                                             TypePaysDistribution APays)
    : TInformationApplication(ProduitKovalinEnChaine(AProduit), AProduit, AGenre, AVersion, APlateforme, APays,
                              SEN_Aucune)
{
}

TInformationApplicationCommuneKovalin::TInformationApplicationCommuneKovalin(
    TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenre, bool ALirePaysDistribution,
    TypePaysDistribution APaysParDefaut, std::uint8_t ASourceEnvironnement)
    : TInformationApplication(ProduitKovalinEnChaine(AProduit), AProduit, AGenre, VersionExecutable(),
                              PlateformeExecutable(), APaysParDefaut, ASourceEnvironnement)
{
  // The base constructor has already run with APaysParDefaut, so a value derived there from the
  // country reflects the default. Without the request the flag stays false and the default stands.
  if (ALirePaysDistribution)
    FEchecLecturePays = !LirePaysDistribution(FichierPaysDistribution(), APaysParDefaut, FPaysDistribution);
}

std::string FichierPaysDistribution()
{
  // Example: "/opt/kv/relais.exe" becomes "relais.exe", then "relais", and the file is
  // "relais.distrib". A path without a slash is kept whole, because npos + 1 wraps to 0. Just the
  // last extension goes: "a.b.exe" gives "a.b.distrib".
  std::string nom = Fichiers::CheminExecutable();
  nom = nom.substr(nom.find_last_of('/') + 1);
  const auto point = nom.find_last_of('.');
  if (point != std::string::npos) nom.erase(point);
  return TPath::Combine({DossierBinApplication(0), nom + ".distrib"});
}

bool LirePaysDistribution(const std::string& AFichier, TypePaysDistribution ADefaut, TypePaysDistribution& APays)
{
  // Set before anything can fail, and changed again only on a match, so each failing path leaves
  // the default in APays.
  APays = ADefaut;
  try
  {
    if (!Fichiers::Existe(AFichier)) return false;
    std::string texte;
    TFichierTexte f(AFichier, TFichierTexte::oLecture);
    f.LireContenu(texte, TEncoding::UTF8());
    // The unsigned parameter matters: with a signed char, UTF-8 bytes above 127 would be negative
    // and would be trimmed as blanks.
    const auto blanc = [](unsigned char c) { return c <= ' '; };
    // Example: " a=b\r\n" has 6 characters; d stops at 1 and fin at 4, which leaves "a=b". In a
    // file of blanks d reaches fin, the text is empty and no country matches.
    std::size_t d = 0, fin = texte.size();
    while (d < fin && blanc(static_cast<unsigned char>(texte[d]))) ++d;
    while (fin > d && blanc(static_cast<unsigned char>(texte[fin - 1]))) --fin;
    texte = MajusculesInvariantes(texte.substr(d, fin - d));
    // The whole trimmed text must equal one entry, so a second line in the file makes the read
    // fail. The index serves both as position in the name table and as enum value, which requires
    // values that run from 0 in table order.
    for (int i = 0; i < KvNombreValeurs(static_cast<const TypePaysDistribution*>(nullptr)); ++i)
      if (texte == std::string("PAYSDISTRIBUTION=") + KvNoms_TypePaysDistribution[i])
      {
        APays = static_cast<TypePaysDistribution>(i);
        return true;
      }
  }
  catch (...)
  {
    // An unreadable file is reported through the failure flag.
  }
  return false;
}
