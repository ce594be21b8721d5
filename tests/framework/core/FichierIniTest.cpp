/*
 * Checks the INI reader on a text held in memory and on a path that does not exist. Lookups go
 * through Valeur, which returns an optional, so a key with an empty value stays distinct from a
 * missing one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/core/FichierIni.h"

TEST(FichierIni, SectionsClesEtValeurs)
{
  // CRLF and LF endings, padded names and both comment marks are mixed, so line splitting and
  // trimming are tested together.
  const TFichierIni ini = TFichierIni::DepuisTexte(
      "; comment\r\n"
      "cle=hors section\n"
      "[ Sockets ]\r\n"
      "  RcvBuf =  64 \r\n"
      "# another comment\n"
      "sndbuf=\n"
      "sans egal\n"
      "[autre]\n"
      "rcvbuf=1\n"
      "[sockets]\n"
      "rcvbuf=128\n");
  struct Cas
  {
    const char* section;
    const char* cle;
    std::optional<std::string> attendu;
  } cas[] = {
      {"", "cle", "hors section"},
      {"sockets", "rcvbuf", "128"},  // a later line wins, sections merge
      {"SOCKETS", "RCVBUF", "128"},
      {"sockets", "sndbuf", ""},
      {"sockets", "sans egal", std::nullopt},
      {"autre", "rcvbuf", "1"},
      {"absente", "rcvbuf", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(ini.Valeur(c.section, c.cle), c.attendu) << c.section << "/" << c.cle;
}

TEST(FichierIni, FichierAbsentLuVide)
{
  const TFichierIni ini = TFichierIni::Lire("/nonexistent/ConfigReseau.ini");
  EXPECT_FALSE(ini.Existe());
  EXPECT_EQ(ini.Valeur("sockets", "rcvbuf"), std::nullopt);
}
