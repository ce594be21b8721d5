/*
 * Composes an HTML e-mail as a MIME tree and writes out its headers and content. The constructor
 * fixes the shape: a mixed root whose first section is a related body, whose first section is the
 * HTML. Setters and attachments then fill the tree and the header fields, and EntetesEtContenu
 * reads them to produce the text. The static functions stand apart from any one mail: they parse
 * address lists, format dates, and derive an attachment's announced name and media type.
 */
#include "console/mail/CourrierHtml.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "console/framework/EntiteHtml.h"
#include "framework/core/Encodage.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/FragmentSgml.h"
#include "framework/mail/EncodageEnteteMime.h"
#include "framework/mail/ParametresInternet.h"

namespace
{
// A header value never breaks its line: CR and LF become blanks.
std::string SurUneLigne(std::string_view ATexte)
{
  std::string s(ATexte);
  // Each character is replaced one for one, so a CR LF pair gives two blanks and what followed it
  // stays in the same header.
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return s;
}

// The display name and address as header text, quotes paired inside encoded words.
std::string FormeAdresse(const TypeNomEtAdresseEMail& AAdresse)
{
  return TEncodageEnteteMime::EncoderEntete(SurUneLigne(static_cast<std::string>(AAdresse)), true);
}

// Drops blanks and control characters at both ends. The result is a view into the caller's text,
// which must neither change nor disappear while it is used.
std::string_view RognerAdresse(std::string_view ATexte)
{
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.front()) <= 32) ATexte.remove_prefix(1);
  while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= 32) ATexte.remove_suffix(1);
  return ATexte;
}

bool EstAdresse(const std::string& ATexte)
{
  static const std::regex modele(R"(^([^\s@\.]+\.)*[^\s@\.]+@([^\s@\.]+\.)+[^\s@\.]+$)");
  return !ATexte.empty() && std::regex_match(ATexte, modele);
}

// Extensions are held in lower case without their point, because the search compares them exactly:
// "pdf" is found, ".pdf" and "PDF" are not.
struct TypeTypeMedia
{
  const char* Extension;
  const char* TypeMedia;
};

constexpr TypeTypeMedia TypesMedia[] = {
    {"txt", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"css", "text/css"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"bz2", "application/x-bzip"},
    {"gz", "application/x-gzip"},
    {"tar", "application/x-tar"},
    {"zip", "application/zip"},
    {"aif", "audio/aiff"},
    {"aiff", "audio/aiff"},
    {"mid", "audio/mid"},
    {"midi", "audio/mid"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"wma", "audio/x-ms-wma"},
    {"asf", "video/x-ms-asf"},
    {"asx", "video/x-ms-asf"},
    {"avi", "video/avi"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
    {"wmx", "video/x-ms-wmx"},
    {"xml", "application/xml"},
    {"xsl", "application/xslt+xml"},
    {"doc", "application/msword"},
    {"rtf", "application/msword"},
    {"xls", "application/excel"},
    {"pps", "application/vnd.ms-powerpoint"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pdf", "application/pdf"},
    {"ai", "application/postscript"},
    {"eps", "application/postscript"},
    {"psd", "image/psd"},
    {"swf", "application/x-shockwave-flash"},
    {"ra", "audio/vnd.rn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"rm", "application/vnd.rn-realmedia"},
    {"rv", "video/vnd.rn-realvideo"},
    {"exe", "application/x-msdownload"},
};

// "TO: first," then a tab and each further address, "," after all but the last.
void AjouterListe(std::vector<std::string>& AEntetes, const char* ANom, const TypeNomsEtAdressesEMail& AListe)
{
  // An empty list adds no line at all, so a mail without copies has no "CC" header. Two addresses
  // give "TO: A," then a tab and "B"; the leading tab marks a continuation of the same header.
  for (std::size_t i = 0; i < AListe.size(); ++i)
    AEntetes.push_back((i == 0 ? std::string(ANom) + ": " : std::string("\t")) + FormeAdresse(AListe[i]) +
                       (i + 1 < AListe.size() ? "," : ""));
}
}  // namespace

TCourrierHtml::TCourrierHtml(std::string_view ASeparateur)
    : TObjetMime(Format("multipart/mixed; boundary=\"%s\"", {ASeparateur}), "")
{
  // The separator given here must be the one announced in the content type above, since a reader
  // finds the sections by the announced one. The same holds for the body below.
  DefinirSeparateur(std::string(ASeparateur));
  // While the HTML is the only section, both levels reduce to it; the first attachment makes the
  // mixed level necessary.
  DefinirReduireSiUneSeuleSection(true);
  const std::string separateurCorps = std::string(ASeparateur) + "_Corps";
  TObjetMime* corps =
      AjouterSection(Format("multipart/related; type=\"%0:s\"; boundary=\"%1:s\"", {"text/html", separateurCorps}), "");
  corps->DefinirSeparateur(separateurCorps);
  corps->DefinirReduireSiUneSeuleSection(true);
  // Must remain the first section of the body, and the body the first of the mail, because
  // GetSectionHtml reaches them by index 0. The declared us-ascii and 7bit hold because
  // SetContenuHtml turns other characters into entities.
  corps->AjouterSection("text/html; charset=\"us-ascii\"", "7bit");
}

TCourrierHtml::~TCourrierHtml() = default;

void TCourrierHtml::AjouterDestinataireDeGenre(const TypeNomEtAdresseEMail& ANomEtAdresse,
                                               TypeGenreDestinataireEMail AGenre)
{
  FDestinataires[AGenre].push_back(ANomEtAdresse);
}

void TCourrierHtml::AjouterDestinatairesDeGenre(const TypeNomsEtAdressesEMail& ANomsEtAdresses,
                                                TypeGenreDestinataireEMail AGenre)
{
  // The list passed must not be the one already stored for this kind: a vector cannot insert a
  // range of its own elements. Duplicates are kept.
  FDestinataires[AGenre].insert(FDestinataires[AGenre].end(), ANomsEtAdresses.begin(), ANomsEtAdresses.end());
}

std::string TCourrierHtml::NomAnnonce(std::string_view ANomPieceJointe)
{
  // The best fit writes ligatures out and drops accents; what stays without an ASCII
  // form comes back as "?" and is dropped with the other forbidden characters.
  std::string nom = ConvertirParEncodage(ANomPieceJointe, *TEncoding::ASCII());
  std::string resultat;
  for (char c : nom)
  {
    // Traced on "Été 1/2.pdf": the conversion gives "Ete 1/2.pdf", the blank becomes "_" and the
    // slash goes, leaving "Ete_12.pdf". Dropping the double quote also keeps the name from ending
    // the quoted header parameter early.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
      resultat += '_';
    else if (std::string_view("?*,\"~/\\<>:|").find(c) == std::string_view::npos)
      resultat += c;
  }
  return resultat;
}

TObjetMime* TCourrierHtml::AjouterPieceJointe(std::span<const std::uint8_t> APieceJointe,
                                              std::string_view ANomPieceJointe)
{
  const std::string nom = NomAnnonce(ANomPieceJointe);
  // The media type comes from the original name, the announced one serving only for the headers.
  TObjetMime* piece = AjouterSection(
      TypeMediaExtension(ExtraireExtension(ANomPieceJointe)) + "; " + Format("name=\"%s\"", {nom}), "base64");
  piece->AjouterEntete(Format("Content-Description: %s", {nom}));
  piece->AjouterEntete(Format("Content-Disposition: attachment; filename=\"%s\"", {nom}));
  // An empty attachment still gets its section and headers, just without content.
  if (!APieceJointe.empty()) piece->DefinirContenu(EncoderEnBase64(APieceJointe));
  FAvecAttachement = true;
  return piece;
}

void TCourrierHtml::SetContenuHtml(std::string_view AValeur)
{
  GetSectionHtml()->DefinirContenu(RemplacerCaracteresNonEncodables(AValeur, *TEncoding::ASCII(), GetEntitesHtml()));
}

std::string TCourrierHtml::GetContenuHtml() const
{
  // Entities of ASCII characters are left alone because decoding "&lt;" would turn displayed text
  // into markup.
  return DecoderEntitesHtml(GetSectionHtml()->Contenu(), GetEntitesHtml(), true);
}

std::string TCourrierHtml::EntetesEtContenu(const TypeInfoExpediteurSmtp& AInfoExpediteur) const
{
  std::vector<std::string> entetes;
  entetes.push_back("From: " + FormeAdresse(AInfoExpediteur.NomEtAdresse));
  // Reply-To and Sender are left out when empty. Date, X-Mailer and Message-ID are written even
  // without a value, so they must be set before this call, the date through Finaliser.
  if (!AInfoExpediteur.AdresseReponse.empty())
    entetes.push_back("Reply-To: " + SurUneLigne(AInfoExpediteur.AdresseReponse));
  if (!FDeLaPartDe.empty()) entetes.push_back("Sender: " + SurUneLigne(FDeLaPartDe));
  // Only the direct and copy lists become headers; an address filed under any other kind is
  // visible through Destinataires() alone.
  AjouterListe(entetes, "TO", FDestinataires[gdeDirect]);
  AjouterListe(entetes, "CC", FDestinataires[gdeEnCopie]);
  entetes.push_back("Subject: " + SurUneLigne(FObjet));
  entetes.push_back("Date: " + SurUneLigne(FDateRfc822));
  entetes.push_back("X-Mailer: " + SurUneLigne(FNomMailer));
  entetes.push_back("Message-ID: <" + SurUneLigne(FIdentifiant) + ">");
  for (const std::string& entete : FEntetesSup) entetes.push_back(SurUneLigne(entete));
  return EnChaine(entetes, true);
}

bool TCourrierHtml::TryConstruireNomsEtAdressesEMail(std::string_view APrenom, std::string_view ANom,
                                                     std::string_view AEmail, TypeNomsEtAdressesEMail& ANomsEtAdresses)
{
  const std::string_view prenom = RognerAdresse(APrenom), nom = RognerAdresse(ANom);
  std::string affiche(prenom);
  // The blank is added only between two names, so a lone first or last name has none at its edge.
  if (!prenom.empty() && !nom.empty()) affiche += ' ';
  affiche += nom;

  TypeNomsEtAdressesEMail resultat;
  std::string jeton;
  bool entreGuillemets = false, entreChevrons = false;
  auto ajouter = [&](const std::string& AAdresse) {
    if (!EstAdresse(AAdresse)) return false;
    resultat.push_back(TypeNomEtAdresseEMail::Create(affiche, AAdresse));
    return true;
  };
  for (char c : AEmail)
  {
    if (c == '"')
    {
      // A quote inside angle brackets makes the list malformed. Elsewhere it opens or closes a
      // stretch in which separators and brackets have no effect.
      if (entreChevrons) return false;
      entreGuillemets = !entreGuillemets;
    }
    else if (entreGuillemets)
      continue;
    else if (c == ',' || c == ';' || c == '/')
    {
      if (entreChevrons) return false;
      const std::string adresse(RognerAdresse(jeton));
      if (!adresse.empty() && !ajouter(adresse)) return false;
      jeton.clear();
    }
    else if (c == '<')
    {
      if (entreChevrons) return false;
      entreChevrons = true;
    }
    else if (c == '>')
    {
      if (!entreChevrons) return false;
      entreChevrons = false;
      // Not trimmed: anything written before the "<" makes it no address.
      if (!ajouter(jeton)) return false;
      jeton.clear();
    }
    else
      jeton += c;
  }
  // A quote or bracket still open at the end means part of the text was swallowed, so the list is
  // refused.
  if (entreGuillemets || entreChevrons) return false;
  // The last address has no separator after it and is handled here.
  const std::string adresse(RognerAdresse(jeton));
  if (!adresse.empty() && !ajouter(adresse)) return false;
  // The caller's list is replaced only on success; on failure it keeps its former content. An
  // empty AEmail succeeds with an empty list.
  ANomsEtAdresses = std::move(resultat);
  return true;
}

TypeNomsEtAdressesEMail TCourrierHtml::ConstruireNomsEtAdressesEMail(std::string_view APrenom, std::string_view ANom,
                                                                     std::string_view AEmail)
{
  TypeNomsEtAdressesEMail resultat;
  if (!TryConstruireNomsEtAdressesEMail(APrenom, ANom, AEmail, resultat))
    throw Exception(Format(LoadResString(CourrierHtml_RS_AdresseMailMalFormee_S), {AEmail}));
  return resultat;
}

std::string TCourrierHtml::FormaterDateRfc822(const std::tm& ALocal, long AEcartUtc)
{
  // The mail date format requires these English names, so they are fixed here and do not follow
  // the locale as strftime would.
  static const char* const Jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const Mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The bias is UTC minus local time, in minutes; east of Greenwich it is negative.
  const long biais = -AEcartUtc / 60;
  const long absolu = biais < 0 ? -biais : biais;
  char texte[64];
  // An offset of 7200 seconds gives a bias of -120, written "+0200"; -12600 gives 210, written
  // "-0330". The sign is handled apart so that hours and minutes are divided from a positive
  // number. tm_year counts from 1900, so 124 is written 2024.
  std::snprintf(texte, sizeof texte, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", Jours[ALocal.tm_wday % 7],
                ALocal.tm_mday, Mois[ALocal.tm_mon % 12], ALocal.tm_year + 1900, ALocal.tm_hour, ALocal.tm_min,
                ALocal.tm_sec, biais <= 0 ? '+' : '-', absolu / 60, absolu % 60);
  return texte;
}

std::string TCourrierHtml::GetDateRfc822()
{
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  // Without the zone's information the offset is 0.
  if (!localtime_r(&maintenant, &local)) return FormaterDateRfc822(*std::gmtime(&maintenant), 0);
  // tm_gmtoff is in seconds, positive east of Greenwich, and already includes summer time for this
  // date.
  return FormaterDateRfc822(local, local.tm_gmtoff);
}

std::string TCourrierHtml::ExtraireExtension(std::string_view ANomCompletFichier)
{
  const std::size_t point = ANomCompletFichier.find('.');
  return point == std::string_view::npos ? std::string() : std::string(ANomCompletFichier.substr(point + 1));
}

std::string TCourrierHtml::TypeMediaExtension(std::string_view AExtension)
{
  // The first match wins. An empty extension matches no entry and so gets the general binary type.
  for (const TypeTypeMedia& t : TypesMedia)
    if (AExtension == t.Extension) return t.TypeMedia;
  return "application/octet-stream";
}
