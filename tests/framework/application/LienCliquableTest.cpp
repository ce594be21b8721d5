/*
 * Checks which link addresses may go to the opener. Each row of a table gives an address and the
 * text expected to reach the opener, or null for a refusal, and is run through both the yes/no
 * test and the function that throws. A second test checks how the scheme is extracted.
 */
#include <gtest/gtest.h>

#include "framework/application/LienCliquable.h"
#include "framework/core/Exceptions.h"

namespace lien_cliquable_test
{
struct Cas
{
  const char* Adresse;
  const char* Ouverte;  // what reaches the opener; nullptr when refused
};

// Blanks and line ends around an address are removed, and its letter case is kept. The scheme is
// recognised whatever its case, but something must follow it: a host for http and https, a
// recipient for mailto.
const Cas TousLesCas[] = {
    {"https://www.exemple.fr/page?a=1#b", "https://www.exemple.fr/page?a=1#b"},
    {"http://exemple.fr", "http://exemple.fr"},
    {"HTTPS://EXEMPLE.FR", "HTTPS://EXEMPLE.FR"},
    {" \tmailto:contact@exemple.fr\r\n", "mailto:contact@exemple.fr"},
    {"MailTo:a@b.fr?subject=x", "MailTo:a@b.fr?subject=x"},
    // Anchors and relative targets have no page of their own.
    {"#ancre", nullptr},
    {"aide/page.html", nullptr},
    {"../aide.html", nullptr},
    {"/etc/passwd", nullptr},
    {"~/.bashrc", nullptr},
    {"?q=1", nullptr},
    // Without a scheme the opener would guess: a host, a file.
    {"www.exemple.fr", nullptr},
    {"localhost:8080/x", nullptr},
    {"exemple.fr:443", nullptr},
    // Other schemes.
    {"javascript:alert(1)", nullptr},
    {"JavaScript:alert(1)", nullptr},
    {"file:///etc/passwd", nullptr},
    {"data:text/html,<script>", nullptr},
    {"smb://serveur/partage", nullptr},
    {"ftp://exemple.fr", nullptr},
    // A scheme that names nothing.
    {"http:", nullptr},
    {"https://", nullptr},
    {"http:///etc/passwd", nullptr},
    {"http:exemple.fr", nullptr},
    {"mailto:", nullptr},
    {"mailto: ", nullptr},
    {"", nullptr},
};

TEST(LienCliquable, SeulesLesAdressesWebEtMail)
{
  for (const Cas& c : TousLesCas)
  {
    // Both functions must agree on each row, so a change to one has to hold for the other.
    EXPECT_EQ(EstLienOuvrable(c.Adresse), c.Ouverte != nullptr) << "'" << c.Adresse << "'";
    if (c.Ouverte)
    {
      EXPECT_EQ(VerifierLienCliquable(c.Adresse), c.Ouverte);
      continue;
    }
    try
    {
      VerifierLienCliquable(c.Adresse);
      ADD_FAILURE() << "'" << c.Adresse << "' accepted";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "L'adresse « " + RognerLien(c.Adresse) +
                                 " » n'est pas ouverte : seules les adresses http, https et mailto peuvent l'être.");
    }
  }
}

TEST(LienCliquable, Schema)
{
  // The scheme comes back in lower case and may contain "+". A colon is not enough:
  // "localhost:8080" is a host with its port, and in "#a:b" the colon belongs to the anchor.
  EXPECT_EQ(SchemaLien("HTTPS://x"), "https");
  EXPECT_EQ(SchemaLien("svn+ssh://x"), "svn+ssh");
  EXPECT_EQ(SchemaLien("localhost:8080"), "");
  EXPECT_EQ(SchemaLien("#a:b"), "");
  EXPECT_EQ(SchemaLien("aide/page.html"), "");
}
}  // namespace lien_cliquable_test
