// The journal file being written: kept open between lines, locked against other
// writers (a second process's lines are lost rather than interleaved), reopened
// when the file name changes (a new period) and after a reopening request
// (ReouvertureFichiers.h: a rotation renamed it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TCacheFormateurFichierTexte
{
public:
  explicit TCacheFormateurFichierTexte(std::string AEntete) : FEntete(std::move(AEntete)) {}
  ~TCacheFormateurFichierTexte() { Fermer(); }
  TCacheFormateurFichierTexte(const TCacheFormateurFichierTexte&) = delete;
  TCacheFormateurFichierTexte& operator=(const TCacheFormateurFichierTexte&) = delete;

  // Appends one line (CR LF added) to AFichier; a new file starts with the header.
  // False when the file cannot be opened or another writer holds it.
  bool EcrireLigne(const std::string& AFichier, std::string_view ATexte);
  const std::string& NomFichier() const { return FNomFichier; }
  void Fermer();

private:
  std::string FEntete;
  std::string FNomFichier;
  int FFd = -1;
  std::uint64_t FGeneration = 0;  // of the reopening requests, when FFd was opened
};
