/*
 * Turns the installation parameters into one escaped text and back. EnChaine joins a tag and ten
 * fields in a fixed order, and DepuisChaine splits on the same separator, checks the tag and the
 * count, then converts the fields by position. The two must change together, since a field is
 * known only by its place.
 */
#include "framework/application/Type_ParamInstallationHebergee.h"

#include <vector>

#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"

std::string TypeParamInstallationHebergee::EnChaine() const
{
  const auto& s = ConfigInstallationServiceNT;
  const auto& a = ConfigAdministrationDistance;
  return JoindreAvecEchappement({"CIHB3", NomValeurEnum(s.Action), s.GUID, s.Libelle, s.NomCompte, s.MotDePasse,
                                 a.EstSecurise ? "-1" : "0", a.AdresseEcoute, std::to_string(a.PortEcoute),
                                 a.RacineUrl, ConfigDivers.SurchargeProgramData},
                                ';', '\\');
}

TypeParamInstallationHebergee TypeParamInstallationHebergee::DepuisChaine(const std::string& ATexte)
{
  const std::vector<std::string> c = SeparerAvecEchappement(ATexte, ';', '\\');
  // Eleven parts are the tag plus ten fields. A text with another tag or count is refused before a
  // field is read.
  if (c.size() != 11 || c[0] != "CIHB3") throw Exception(Type_ParamInstallationHebergee_RS_ParametreInccorect);
  TypeParamInstallationHebergee r;
  auto& s = r.ConfigInstallationServiceNT;
  std::int64_t action = 0;
  // An unknown action name leaves "none": nothing is installed or removed for it.
  if (TypeInfo<TypeGenreActionInstallationHebergee>()->ValeurDuNom(c[1], action))
    s.Action = static_cast<TypeGenreActionInstallationHebergee>(action);
  s.GUID = c[2];
  s.Libelle = c[3];
  s.NomCompte = c[4];
  s.MotDePasse = c[5];
  auto& a = r.ConfigAdministrationDistance;
  std::int64_t n = 0;
  // EnChaine writes -1 or 0, but the words true and false in any case and other integers are read
  // too, so 1 also means true.
  if (MinusculesInvariantes(c[6]) == "true")
    a.EstSecurise = true;
  else if (MinusculesInvariantes(c[6]) == "false")
    a.EstSecurise = false;
  else if (TexteEnEntier64(c[6], n))
    a.EstSecurise = n != 0;
  else
    throw EConvertError(CustomFormateurTexte_RS_PasUnBooleen_S, {c[6]});
  a.AdresseEcoute = c[7];
  std::uint64_t port = 0;
  // The range is checked before the cast to 16 bits, which would otherwise turn 65536 into port 0.
  if (!TexteEnNaturel64(c[8], port) || port > 65535) throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {c[8]});
  a.PortEcoute = static_cast<std::uint16_t>(port);
  a.RacineUrl = c[9];
  r.ConfigDivers.SurchargeProgramData = c[10];
  return r;
}
