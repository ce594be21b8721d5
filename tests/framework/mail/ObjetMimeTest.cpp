// MIME entities written as message text: collapsing, folding at "; ", boundaries,
// the preamble, trimmed contents and Base64 lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/mail/ObjetMime.h"

namespace objet_mime_test
{
// Checks the text that EnChaine produces from a tree of sections, then the two static helpers for
// folding and Base64. The tests build the tree with AjouterSection, fill it through the pointers
// it returns, and compare the text exactly, since header order, blank lines and boundaries all
// matter to a mail reader.
TEST(ObjetMime, ConteneurAvecDeuxSections)
{
  TObjetMime mail("multipart/mixed; boundary=\"S\"", "");
  mail.DefinirSeparateur("S");
  mail.DefinirReduireSiUneSeuleSection(true);
  TObjetMime* html = mail.AjouterSection("text/html; charset=\"us-ascii\"", "7bit");
  // The blanks and line ends around the contents must go, while the accented letters pass as they
  // are, unlike in a header.
  html->DefinirContenu("\r\n\r\n  <p>Été</p>\r\n\r\n");
  TObjetMime* piece = mail.AjouterSection("text/plain; name=\"a.txt\"", "base64");
  piece->AjouterEntete("Content-Disposition: attachment; filename=\"a.txt\"");
  piece->DefinirContenu("QUJD");
  EXPECT_EQ(mail.EnChaine({"Subject: Réunion; ordre du jour", "X-Test: 1"}, true),
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed;\r\n"
            "\tboundary=\"S\"\r\n"
            "Subject: =?utf-8?Q?R=C3=A9union=3B?=\r\n"
            "\tordre du jour\r\n"
            "X-Test: 1\r\n"
            "\r\n"
            "This is a multi-part message in MIME format.\r\n"
            "\r\n"
            "--S\r\n"
            "Content-Type: text/html;\r\n"
            "\tcharset=\"us-ascii\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "<p>Été</p>\r\n"
            "\r\n"
            "--S\r\n"
            "Content-Type: text/plain;\r\n"
            "\tname=\"a.txt\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment;\r\n"
            "\tfilename=\"a.txt\"\r\n"
            "\r\n"
            "QUJD\r\n"
            "\r\n"
            "--S--\r\n");
}

// Two containers of one section each collapse in turn, so the innermost text/html part lends its
// headers to the whole mail and no boundary is written.
TEST(ObjetMime, UneSeuleSectionReduite)
{
  TObjetMime mail("multipart/mixed; boundary=\"S\"", "");
  mail.DefinirSeparateur("S");
  mail.DefinirReduireSiUneSeuleSection(true);
  TObjetMime* corps = mail.AjouterSection("multipart/related; boundary=\"S_Corps\"", "");
  corps->DefinirReduireSiUneSeuleSection(true);
  corps->AjouterSection("text/html", "7bit")->DefinirContenu("<p>x</p>");
  EXPECT_EQ(mail.EnChaine({"Subject: s"}, true),
            "MIME-Version: 1.0\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: 7bit\r\nSubject: s\r\n\r\n<p>x</p>\r\n");
  // Without collapsing the container keeps its own headers.
  mail.DefinirReduireSiUneSeuleSection(false);
  // false leaves out MIME-Version, so Content-Type comes first; rfind at 0 checks the start of the
  // text alone.
  EXPECT_EQ(mail.EnChaine({}, false).rfind("Content-Type: multipart/mixed;\r\n\tboundary=\"S\"\r\n\r\n--S\r\n", 0), 0u);
  mail.Vider();
  EXPECT_EQ(mail.GetNombreSections(), 0u);
  EXPECT_EQ(mail.GetEntetes().size(), 1u);
}

TEST(ObjetMime, RepliAuPointVirgule)
{
  using V = std::vector<std::string>;
  struct Cas
  {
    const char* Entete;
    // A "; " folds unless a blank precedes it: in "a ; b; c" the first stays and the second folds.
    // In "; x" nothing precedes it, so it folds too.
    V Lignes;
  } cas[] = {
      {"Content-Type: a; b; c", V{"Content-Type: a;", "\tb;", "\tc"}},
      {"Subject: a ; b", V{"Subject: a ; b"}},  // after a blank: part of the text
      {"Subject: a ; b; c", V{"Subject: a ; b;", "\tc"}},
      {"; x", V{";", "\tx"}},
      {"Subject: sans", V{"Subject: sans"}},
  };
  for (const Cas& c : cas) EXPECT_EQ(TObjetMime::ReplierEntete(c.Entete), c.Lignes) << c.Entete;
}

TEST(ObjetMime, Base64EnLignesDe76)
{
  const std::vector<std::uint8_t> o57(57, 0xFF), o58(58, 0xFF);
  // 57 bytes are 19 groups of 3, so 19 * 4 = 76 characters: one full line, with no CRLF after it.
  // The 58th byte opens a second line, where 0xFF gives "/w" and two "=" of padding.
  const std::string l57 = TObjetMime::EncoderEnBase64(o57);
  EXPECT_EQ(l57, std::string(76, '/'));
  const std::string l58 = TObjetMime::EncoderEnBase64(o58);
  EXPECT_EQ(l58, std::string(76, '/') + "\r\n/w==");
  EXPECT_EQ(TObjetMime::EncoderEnBase64({}), "");
}
}  // namespace objet_mime_test
