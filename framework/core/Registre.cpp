#include "framework/core/Registre.h"

#include <pugixml.hpp>

#include <cstdio>

#include "framework/core/Format.h"
#include "framework/core/Path.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

std::string TRegistreXml::CheminFichier()
{
  return TPath::Combine({DossiersXdg::DossierConfiguration(), "Kovalin", "Registre.xml"});
}

namespace
{
// The registry file read whole: true with an empty document when there is none yet, false
// when it exists but cannot be read (damaged, or a folder in its place).
bool ChargerRegistre(const std::string& AFichier, pugi::xml_document& ADocument)
{
  if (Fichiers::EstDossier(AFichier)) return false;
  const pugi::xml_parse_result r = ADocument.load_file(AFichier.c_str());
  if (r) return true;
  ADocument.reset();
  return r.status == pugi::status_file_not_found;
}
}  // namespace

bool TRegistreXml::LireCle(const std::string& ACle, TValeursRegistre& AValeurs)
{
  pugi::xml_document doc;
  if (!ChargerRegistre(CheminFichier(), doc)) return false;
  pugi::xml_node cle = doc.child("Registre").find_child_by_attribute("Cle", "Nom", ACle.c_str());
  if (!cle) return false;
  for (pugi::xml_node v : cle.children("Valeur")) AValeurs.emplace_back(v.attribute("Nom").value(), v.text().get());
  return true;
}

bool TRegistreXml::EcrireValeurs(const std::string& ACle, const TValeursRegistre& AValeurs)
{
  const std::string fichier = CheminFichier();
  const std::string dossier = fichier.substr(0, fichier.find_last_of('/'));
  if (!Fichiers::CreerDossiers(dossier)) return false;
  // One writer at a time across processes; the file is replaced whole.
  TVerrouFichier verrou;
  if (!verrou.Prendre(fichier + ".lock", true)) return false;
  pugi::xml_document doc;
  // Replacing a file that could not be read would lose every other value it holds.
  if (!ChargerRegistre(fichier, doc)) return false;
  pugi::xml_node racine = doc.child("Registre");
  if (!racine) racine = doc.append_child("Registre");
  pugi::xml_node cle = racine.find_child_by_attribute("Cle", "Nom", ACle.c_str());
  if (!cle)
  {
    cle = racine.append_child("Cle");
    cle.append_attribute("Nom") = ACle.c_str();
  }
  for (const auto& [nom, valeur] : AValeurs)
  {
    pugi::xml_node v = cle.find_child_by_attribute("Valeur", "Nom", nom.c_str());
    if (!v)
    {
      v = cle.append_child("Valeur");
      v.append_attribute("Nom") = nom.c_str();
    }
    v.text().set(valeur.c_str());
  }
  const std::string temp = fichier + ".tmp";
  if (!doc.save_file(temp.c_str(), "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf8))
    return false;
  return std::rename(temp.c_str(), fichier.c_str()) == 0;
}

// ---------------------------------------------------------------------------

namespace
{
// "\Software\Kovalin\Locales" and "Software\Kovalin\Locales" name the same key.
std::string CleNormalisee(const std::string& APath)
{
  std::size_t d = 0;
  while (d < APath.size() && APath[d] == '\\') ++d;
  return APath.substr(d);
}
}  // namespace

void TRegistre::Echec(std::string AMessage)
{
  FErrorMessage = std::move(AMessage);
  FWasError = true;
}

void TRegistre::EcrireUserClef(const std::string& APath, const std::string& AKey, const std::string& AValue)
{
  FWasError = false;
  const std::string cle = CleNormalisee(APath);
  if (TRegistreXml::EcrireValeurs(cle, {{AKey, AValue}})) return;
  TValeursRegistre valeurs;
  if (!TRegistreXml::LireCle(cle, valeurs))
    Echec(Format("CreateKey failed for path \"%s\"", {APath}));
  else
    Echec(Format("RegSetValueEx failed for path \"%s\" key \"%s\"", {APath, AKey}));
}

std::string TRegistre::LireClef(const std::string& APath, const std::string& AKey)
{
  FWasError = false;
  TValeursRegistre valeurs;
  if (!TRegistreXml::LireCle(CleNormalisee(APath), valeurs))
  {
    Echec(Format("OpenKey failed for path \"%s\"", {APath}));
    return {};
  }
  for (const auto& [nom, valeur] : valeurs)
    if (nom == AKey) return valeur.substr(0, valeur.find('\0'));
  Echec(Format("Key \"%s\" not found in path \"%s\"", {AKey, APath}));
  return {};
}

std::string TRegistre::LireUserClef(const std::string& APath, const std::string& AKey) { return LireClef(APath, AKey); }
