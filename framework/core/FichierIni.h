// A small reader of INI files ("[section]" lines, "key=value" lines): sections and keys
// compare without case, values keep theirs, blanks around both are dropped and lines
// starting with ';' or '#' are comments. Reading never raises: an unreadable file reads
// as empty.
#pragma once

#include <map>
#include <optional>
#include <string>

class TFichierIni
{
public:
  static TFichierIni Lire(const std::string& ACheminFichier);
  static TFichierIni DepuisTexte(const std::string& ATexte);

  bool Existe() const { return FExiste; }
  std::optional<std::string> Valeur(const std::string& ASection, const std::string& ACle) const;

private:
  bool FExiste = false;
  std::map<std::string, std::map<std::string, std::string>> FSections;  // lowercase names
};
