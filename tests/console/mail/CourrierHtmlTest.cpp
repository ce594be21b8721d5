// HTML mails: the message text of a mail with and without attachments, its headers
// (recipients, encoded names and subjects, no line break smuggled in by a value), the
// names and media types of attachments, address lists, the date form, and the mails
// read back by python3's email parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/mail/CourrierHtml.h"
#include "framework/core/Exceptions.h"
#include "framework/mail/ParametresInternet.h"

namespace courrier_html_test
{
// Builds mails through TCourrierHtml and judges them by the text EntetesEtContenu returns:
// compared whole, searched for fragments, or written to disk and parsed by a python3 process.
// Expediteur supplies the sender and Preparer fixes the subject, identifier, mailer name and date,
// so that the rendered text is the same on every run. Each test creates its own mails and shares
// no state with the others. The tests based on the fixture also get a directory of their own,
// through which the mail, the attachment bytes and the script reach python.
TypeInfoExpediteurSmtp Expediteur(std::string ANom = "Secrétariat", std::string AAdresse = "secretariat@ecole.fr")
{
  // Starting from the defaults leaves the other sender fields filled; a test that wants a reply
  // address sets it on the returned copy.
  TypeInfoExpediteurSmtp e = InfoExpediteurSmtpParDefaut();
  e.NomEtAdresse = TypeNomEtAdresseEMail::Create(ANom, AAdresse);
  return e;
}

// A mail as the batch sender leaves it: identifier, mailer name and date set.
void Preparer(TCourrierHtml& ACourrier, std::string_view AObjet)
{
  ACourrier.DefinirObjet(AObjet);
  ACourrier.DefinirIdentifiant("1234.5678@ecole.fr");
  ACourrier.DefinirNomMailer("Consoral 1.0");
  // Called before the tests add recipients, body and attachments: these still appear in the
  // output, since EntetesEtContenu renders the mail as it stands when called.
  ACourrier.Finaliser("Sat, 05 Dec 2026 10:00:00 +0100");
}

TEST(CourrierHtml, SansPieceJointeUneSeulePartieHtml)
{
  TCourrierHtml c("SEP");
  Preparer(c, "Bilan");
  c.AjouterDestinataireDeGenre({"", "a@x.fr"}, gdeDirect);
  c.AjouterDestinataireDeGenre({"Bé", "b@x.fr"}, gdeDirect);
  c.AjouterDestinataireDeGenre({"", "c@x.fr"}, gdeEnCopie);
  // This recipient has no line at all in the expected text, neither as BCC nor among TO and CC,
  // because the headers are visible to everyone who gets the mail.
  c.AjouterDestinataireDeGenre({"", "cache@x.fr"}, gdeEnCopieCachee);
  c.AjouterEntetePersonnalise("X-Priority: 3");
  // The accents become entities (é gives &eacute;) while the existing &amp; is not escaped a
  // second time. The body is then pure ASCII, which is what allows the us-ascii and 7bit
  // announcement.
  c.SetContenuHtml("<p>Un &amp; été</p>");
  TypeInfoExpediteurSmtp e = Expediteur();
  e.AdresseReponse = "reponse@ecole.fr";
  // The comparison is exact, so it also pins the header order and the folding by CRLF and tab. An
  // accented name is encoded together with its quotes (=22), whereas an address without a name
  // stands alone, without angle brackets.
  EXPECT_EQ(c.EntetesEtContenu(e),
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/html;\r\n"
            "\tcharset=\"us-ascii\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "From: =?utf-8?Q?=22Secr=C3=A9tariat=22?= <secretariat@ecole.fr>\r\n"
            "Reply-To: reponse@ecole.fr\r\n"
            "TO: a@x.fr,\r\n"
            "\t=?utf-8?Q?=22B=C3=A9=22?= <b@x.fr>\r\n"
            "CC: c@x.fr\r\n"
            "Subject: Bilan\r\n"
            "Date: Sat, 05 Dec 2026 10:00:00 +0100\r\n"
            "X-Mailer: Consoral 1.0\r\n"
            "Message-ID: <1234.5678@ecole.fr>\r\n"
            "X-Priority: 3\r\n"
            "\r\n"
            "<p>Un &amp; &eacute;t&eacute;</p>\r\n");
  EXPECT_FALSE(c.AvecAttachement());
  // Rendering works on a converted copy: the stored body still has its é afterwards.
  EXPECT_EQ(c.GetContenuHtml(), "<p>Un &amp; été</p>");
}

TEST(CourrierHtml, AvecPieceJointeMultipartEnDeuxParties)
{
  TCourrierHtml c("SEP");
  // Only the word that needs it is encoded: "Pièces;" becomes an encoded word with its semicolon
  // as =3B, and "jointes" follows in clear on a folded line.
  Preparer(c, "Pièces; jointes");
  c.DefinirDeLaPartDe("direction@ecole.fr");
  c.AjouterDestinataireDeGenre({"", "a@x.fr"}, gdeDirect);
  c.SetContenuHtml("<p>x</p>");
  // Three bytes make exactly one base64 group, so ABC gives QUJD without padding.
  const std::vector<std::uint8_t> octets = {'A', 'B', 'C'};
  c.AjouterPieceJointe(octets, "a b.txt");
  EXPECT_TRUE(c.AvecAttachement());
  // With an attachment, the HTML type and encoding move from the mail's headers into the first
  // part. The constructor's separator opens each part as --SEP and closes the last one as --SEP--.
  EXPECT_EQ(c.EntetesEtContenu(Expediteur("", "s@x.fr")),
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed;\r\n"
            "\tboundary=\"SEP\"\r\n"
            "From: s@x.fr\r\n"
            "Sender: direction@ecole.fr\r\n"
            "TO: a@x.fr\r\n"
            "Subject: =?utf-8?Q?Pi=C3=A8ces=3B?=\r\n"
            "\tjointes\r\n"
            "Date: Sat, 05 Dec 2026 10:00:00 +0100\r\n"
            "X-Mailer: Consoral 1.0\r\n"
            "Message-ID: <1234.5678@ecole.fr>\r\n"
            "\r\n"
            "This is a multi-part message in MIME format.\r\n"
            "\r\n"
            "--SEP\r\n"
            "Content-Type: text/html;\r\n"
            "\tcharset=\"us-ascii\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "<p>x</p>\r\n"
            "\r\n"
            "--SEP\r\n"
            "Content-Type: text/plain;\r\n"
            "\tname=\"a_b.txt\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Description: a_b.txt\r\n"
            "Content-Disposition: attachment;\r\n"
            "\tfilename=\"a_b.txt\"\r\n"
            "\r\n"
            "QUJD\r\n"
            "\r\n"
            "--SEP--\r\n");
}

// Every value a caller gives that ends up in a header: a CR or LF in it would start a
// header of its own (a hidden recipient) or end the headers early.
TEST(CourrierHtml, RetoursALaLigneDesValeursEnBlancs)
{
  TCourrierHtml c("SEP");
  // CR and LF are replaced one for one by blanks, hence the two spaces expected between "Objet"
  // and "Bcc".
  Preparer(c, "Objet\r\nBcc: espion@ailleurs.fr");
  c.DefinirDeLaPartDe("d@x.fr\nBcc: espion@ailleurs.fr");
  c.AjouterDestinataireDeGenre({"Nom\r\nBcc: espion@ailleurs.fr", "a@x.fr"}, gdeDirect);
  // Four line break characters give four blanks. The search further down stops before the accented
  // word, whose encoded form is not the point here.
  c.AjouterEntetePersonnalise("X-Ref: 1\r\n\r\n<p>corps forgé</p>");
  c.AjouterPieceJointe({}, "a\r\nb.txt");
  c.SetContenuHtml("<p>x</p>");
  TypeInfoExpediteurSmtp e = Expediteur("Exp\r\nBcc: espion@ailleurs.fr", "s@x.fr");
  e.AdresseReponse = "r@x.fr\r\nBcc: espion@ailleurs.fr";
  const std::string texte = c.EntetesEtContenu(e);
  // The headers end at the first empty line. An empty line slipped in by a value would shorten
  // this extract, which is why the forged body is looked for in the whole text instead.
  const std::string entetes = texte.substr(0, texte.find("\r\n\r\n"));
  // The word Bcc may remain inside a value; what counts is that it does not begin a line.
  EXPECT_EQ(entetes.find("\r\nBcc"), std::string::npos) << entetes;
  EXPECT_EQ(texte.find("\r\n<p>corps"), std::string::npos) << texte;
  EXPECT_NE(entetes.find("Subject: Objet  Bcc: espion@ailleurs.fr\r\n"), std::string::npos) << entetes;
  EXPECT_NE(entetes.find("X-Ref: 1    <p>corps "), std::string::npos) << entetes;
  EXPECT_NE(texte.find("filename=\"a__b.txt\""), std::string::npos) << texte;
  // Every line after the first header line is a header, a continuation or the body.
  for (std::size_t p = 0; (p = entetes.find("\r\n", p)) != std::string::npos; p += 2)
  {
    // The extract stops before the final empty line, so a line break found in it is followed by at
    // least one more character.
    const char suivant = entetes[p + 2];
    EXPECT_TRUE(suivant == '\t' || std::string_view(entetes).substr(p + 2).find(':') != std::string_view::npos)
        << entetes.substr(p);
  }
}

TEST(CourrierHtml, NomsEtTypesDesPiecesJointes)
{
  // Accents are reduced to plain letters, blanks become underscores, and characters such as 中 or
  // the reserved ones disappear. The media type depends on the exact extension: PDF in capitals is
  // not recognised, and "bilan.2026.pdf" counts as "2026.pdf", so both fall back to
  // application/octet-stream.
  struct Cas
  {
    const char* Nom;
    const char* Annonce;
    const char* TypeMedia;
  } cas[] = {
      {"rapport.pdf", "rapport.pdf", "application/pdf"},
      {"Relevé de notes 中.PDF", "Releve_de_notes_.PDF", "application/octet-stream"},
      {"archive.tar.gz", "archive.tar.gz", "application/octet-stream"},
      {"bilan.2026.pdf", "bilan.2026.pdf", "application/octet-stream"},
      {"sans extension", "sans_extension", "application/octet-stream"},
      {"a?b*c,d\"e~f/g\\h<i>j:k|l.jpeg", "abcdefghijkl.jpeg", "image/jpeg"},
      {"Œuvre.txt", "OEuvre.txt", "text/plain"},
      {"page.html", "page.html", "text/html"},
  };
  for (const Cas& c : cas)
  {
    TCourrierHtml courrier("S");
    TObjetMime* piece = courrier.AjouterPieceJointe({}, c.Nom);
    // The part holds each header on a single line with "; " before the parameter; the folding seen
    // in a rendered mail is not there yet.
    const std::vector<std::string> attendues = {
        std::string("Content-Type: ") + c.TypeMedia + "; name=\"" + c.Annonce + "\"",
        "Content-Transfer-Encoding: base64", std::string("Content-Description: ") + c.Annonce,
        std::string("Content-Disposition: attachment; filename=\"") + c.Annonce + "\""};
    EXPECT_EQ(piece->GetEntetes(), attendues) << c.Nom;
    EXPECT_EQ(piece->Contenu(), "") << c.Nom;
  }
  // The extension runs from the first dot, not the last, and is empty when there is no dot.
  EXPECT_EQ(TCourrierHtml::ExtraireExtension("a.b.c"), "b.c");
  EXPECT_EQ(TCourrierHtml::ExtraireExtension("abc"), "");
  EXPECT_EQ(TCourrierHtml::FinHTML(), "  </body>\r\n</html>");
}

TEST(CourrierHtml, ListesDAdresses)
{
  using L = std::vector<std::string>;
  // Semicolon, comma and slash all separate addresses, and empty items are skipped, so " ; , " is
  // accepted with an empty list. A name before the angle brackets must be quoted, brackets must be
  // paired and the domain needs a dot.
  struct Cas
  {
    const char* Texte;
    bool Accepte;
    L Adresses;
  } cas[] = {
      {"a@x.fr; b@y.fr", true, L{"a@x.fr", "b@y.fr"}},
      {"a@x.fr, b@y.fr / c@z.fr", true, L{"a@x.fr", "b@y.fr", "c@z.fr"}},
      {"<a@x.fr>; b@y.fr", true, L{"a@x.fr", "b@y.fr"}},
      {"\"Jean\"<j@x.fr>", true, L{"j@x.fr"}},
      {"Jean <j@x.fr>", false, {}},
      {"\"non fermé <a@x.fr>", false, {}},
      {"a@xfr", false, {}},
      {"<a@x.fr", false, {}},
      {"a@x.fr>", false, {}},
      {" ; , ", true, {}},
      {"prenom.nom@sous.domaine.fr", true, L{"prenom.nom@sous.domaine.fr"}},
  };
  for (const Cas& c : cas)
  {
    TypeNomsEtAdressesEMail liste;
    // The blanks around first and last name are trimmed before they are joined. That pair names
    // every address of the list, even one that carried its own quoted name.
    ASSERT_EQ(TCourrierHtml::TryConstruireNomsEtAdressesEMail(" Jean ", " Dupont ", c.Texte, liste), c.Accepte)
        << c.Texte;
    // After a refusal the list is not examined, so no promise is made about its content.
    if (!c.Accepte) continue;
    L adresses;
    for (const TypeNomEtAdresseEMail& a : liste)
    {
      adresses.push_back(a.Adresse);
      EXPECT_EQ(a.Nom, "Jean Dupont") << c.Texte;
    }
    EXPECT_EQ(adresses, c.Adresses) << c.Texte;
  }
  // With an empty first name, no blank is left in front of the last name.
  EXPECT_EQ(TCourrierHtml::ConstruireNomsEtAdressesEMail("", "Seul", "a@x.fr").at(0).Nom, "Seul");
  // The variant without Try reports a refusal by an exception whose message quotes the text;
  // reaching ADD_FAILURE means nothing was thrown.
  try
  {
    TCourrierHtml::ConstruireNomsEtAdressesEMail("", "", "a@xfr");
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "L'adresse e-mail \"a@xfr\" est mal formée.");
  }
}

TEST(CourrierHtml, DateRfc822)
{
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 6 is July. The weekday is set by hand
  // because nothing here computes it from the date.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 6;
  t.tm_mday = 5;
  t.tm_wday = 0;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  EXPECT_EQ(TCourrierHtml::FormaterDateRfc822(t, 7200), "Sun, 05 Jul 2026 09:07:03 +0200");
  EXPECT_EQ(TCourrierHtml::FormaterDateRfc822(t, 0), "Sun, 05 Jul 2026 09:07:03 +0000");
  // The offset is in seconds: 16200 is 4 hours 30 minutes, written -0430 with the sign applied to
  // the whole.
  EXPECT_EQ(TCourrierHtml::FormaterDateRfc822(t, -(4 * 3600 + 30 * 60)), "Sun, 05 Jul 2026 09:07:03 -0430");
  // The current time cannot be predicted, so only the fixed length of 31 characters is checked.
  const std::string maintenant = TCourrierHtml::GetDateRfc822();
  EXPECT_EQ(maintenant.size(), std::string("Sun, 05 Jul 2026 09:07:03 +0200").size()) << maintenant;
}

// Mails written out and read back by python3's email parser (the standard library's
// strict reading of RFC 5322 and MIME).
class RelectureParPython : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process number and test name keep simultaneous runs from writing into each other's
    // files.
    FDossier = std::filesystem::temp_directory_path() /
               ("courrier_html_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDossier);
  }
  // Also runs after a failed assertion, so the files of a failing test are not kept.
  void TearDown() override { std::filesystem::remove_all(FDossier); }

  // What python reads: one "key=value" per line.
  std::map<std::string, std::string> Lire(const std::string& AMail, const std::vector<std::uint8_t>& AOctets)
  {
    // Binary mode keeps the CRLFs as rendered. Each temporary stream closes at the end of its
    // statement, so the files are complete before python opens them.
    std::ofstream(FDossier / "mail.eml", std::ios::binary) << AMail;
    std::ofstream(FDossier / "piece.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
    // The default policy decodes encoded words and unfolds headers, so the printed values can be
    // compared with the original ones. A missing header prints as "None", and a mail without parts
    // is treated as its own single part.
    std::ofstream(FDossier / "lire.py") << R"(
import sys, email, email.policy
d = sys.argv[1]
m = email.message_from_bytes(open(d + '/mail.eml', 'rb').read(), policy=email.policy.default)
print('defauts=%d' % len(m.defects))
print('type=' + m.get_content_type())
print('multipart=%s' % m.is_multipart())
print('sujet=' + str(m['Subject']))
print('de=' + str(m['From'].addresses[0].display_name) + '|' + m['From'].addresses[0].addr_spec)
print('a=' + ','.join(a.display_name + '|' + a.addr_spec for a in m['To'].addresses))
print('bcc=' + str(m['Bcc']))
print('id=' + str(m['Message-ID']))
parties = list(m.iter_parts()) if m.is_multipart() else [m]
print('parties=' + ','.join(p.get_content_type() for p in parties))
html = parties[0].get_content()
print('html=' + html.strip())
if len(parties) > 1:
    p = parties[1]
    print('nom=' + str(p.get_filename()))
    print('piece_egale=%s' % (p.get_content() == open(d + '/piece.bin', 'rb').read()))
    print('defauts_piece=%d' % len(p.defects))
)";
    const std::string commande = "python3 " + (FDossier / "lire.py").string() + " " + FDossier.string();
    std::map<std::string, std::string> r;
    FILE* sortie = ::popen(commande.c_str(), "r");
    // An empty map makes the callers' lookups return empty strings, so their comparisons fail
    // rather than pass unnoticed.
    if (!sortie) return r;
    char ligne[4096];
    while (std::fgets(ligne, sizeof ligne, sortie))
    {
      std::string l(ligne);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      // Splitting at the first equals sign lets a value contain others.
      const std::size_t egal = l.find('=');
      if (egal != std::string::npos) r[l.substr(0, egal)] = l.substr(egal + 1);
    }
    // A python error gives a non-zero status; what was printed before it is still returned.
    EXPECT_EQ(::pclose(sortie), 0) << commande;
    return r;
  }

  std::filesystem::path FDossier;
};

TEST_F(RelectureParPython, UnePartieHtml)
{
  TCourrierHtml c("----=_Part_1");
  Preparer(c, "Réunion du conseil : été 2026 ; ordre du jour");
  c.AjouterDestinataireDeGenre({"Zoé Noël", "zoe@x.fr"}, gdeDirect);
  c.AjouterDestinataireDeGenre({"", "b@x.fr"}, gdeDirect);
  c.AjouterDestinataireDeGenre({"", "cache@x.fr"}, gdeEnCopieCachee);
  c.SetContenuHtml("<p>Bonjour à tous</p>");
  auto r = Lire(c.EntetesEtContenu(Expediteur()), {});
  EXPECT_EQ(r["defauts"], "0");
  EXPECT_EQ(r["type"], "text/html");
  EXPECT_EQ(r["multipart"], "False");
  EXPECT_EQ(r["sujet"], "Réunion du conseil : été 2026 ; ordre du jour");
  // The display name keeps the quotes the pairing put inside the encoded word.
  EXPECT_EQ(r["de"], "\"Secrétariat\"|secretariat@ecole.fr");
  // The entry without a name shows nothing before its bar.
  EXPECT_EQ(r["a"], "\"Zoé Noël\"|zoe@x.fr,|b@x.fr");
  EXPECT_EQ(r["bcc"], "None");
  EXPECT_EQ(r["id"], "<1234.5678@ecole.fr>");
  EXPECT_EQ(r["parties"], "text/html");
  // The entities come back as they are: they belong to the HTML, not to the mail encoding that
  // python undoes.
  EXPECT_EQ(r["html"], "<p>Bonjour &agrave; tous</p>");
}

TEST_F(RelectureParPython, PieceJointeEtSujetLong)
{
  TCourrierHtml c("----=_Part_2");
  std::string sujet;
  // Accented and plain words alternate, forcing repeated changes between encoded and clear text.
  // The last word gets no trailing blank because the next loop begins with one.
  for (int i = 0; i < 60; ++i) sujet += (i % 2 ? "ordre" : "été") + std::string(i + 1 < 60 ? " " : "");
  for (int i = 0; i < 10; ++i) sujet += " élève-administrativement-considéré pedagogiquement-parlant";
  Preparer(c, sujet);
  c.AjouterDestinataireDeGenre({"", "a@x.fr"}, gdeDirect);
  c.SetContenuHtml("<p>x</p>");
  std::vector<std::uint8_t> octets(5000);
  // Multiplying by 7 runs through all 256 byte values in each block of 256, and i / 256 shifts
  // each block by one: byte 0 is 0, byte 256 is 1793 reduced to 1. A lost or swapped block would
  // therefore show.
  for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  c.AjouterPieceJointe(octets, "Relevé annuel.pdf");
  const std::string texte = c.EntetesEtContenu(Expediteur());
  for (std::size_t p = 0, q; p < texte.size(); p = q + 2)
  {
    // The text must end with CRLF, otherwise the last line has no end to find. The limit of 998
    // does not count the CRLF itself.
    q = texte.find("\r\n", p);
    ASSERT_NE(q, std::string::npos);
    ASSERT_LE(q - p, 998u) << "ligne trop longue pour SMTP";
  }
  auto r = Lire(texte, octets);
  EXPECT_EQ(r["defauts"], "0");
  EXPECT_EQ(r["type"], "multipart/mixed");
  EXPECT_EQ(r["parties"], "text/html,application/pdf");
  // Equality proves that folding the long subject neither lost nor added a blank between words.
  EXPECT_EQ(r["sujet"], sujet);
  EXPECT_EQ(r["nom"], "Releve_annuel.pdf");
  EXPECT_EQ(r["piece_egale"], "True");
  EXPECT_EQ(r["defauts_piece"], "0");
  EXPECT_EQ(r["html"], "<p>x</p>");
  EXPECT_EQ(r["id"], "<1234.5678@ecole.fr>");
}
}  // namespace courrier_html_test
