// The registry of this system: string values under keys written like registry paths
// ("SOFTWARE\Kovalin\…"), kept in one XML file under the configuration folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

using TValeursRegistre = std::vector<std::pair<std::string, std::string>>;

class TRegistreXml
{
public:
  // <configuration folder>/Kovalin/Registre.xml
  static std::string CheminFichier();
  // False when the key (or the file) does not exist or cannot be read.
  static bool LireCle(const std::string& ACle, TValeursRegistre& AValeurs);
  // Creates the key when absent and sets the values (others stay); false when the file cannot be written.
  static bool EcrireValeurs(const std::string& ACle, const TValeursRegistre& AValeurs);
};
