// One HTML e-mail being composed: recipients, subject, HTML body, attachments and extra
// headers, as a MIME tree of fixed shape, and the complete message text that the SMTP
// client sends after DATA. A mail without attachment is written as a single text/html
// part; with attachments, as multipart/mixed holding the HTML part and them.
//
// Header values given by callers (subject, names, addresses, "Sender", extra headers)
// never carry a line break into the message: CR and LF are written as blanks.
// Attachment names go through the ASCII best fit (accents dropped, ligatures written
// out, the rest removed), blanks as "_".
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/mail/ObjetMime.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

struct TypeInfoExpediteurSmtp;

KV_RESOURCESTRING(CourrierHtml_RS_AdresseMailMalFormee_S, "L'adresse e-mail \"%s\" est mal formée.")

class TCourrierHtml : public TObjetMime
{
public:
  // ASeparateur: the boundary of the mail; the body's is ASeparateur + "_Corps".
  explicit TCourrierHtml(std::string_view ASeparateur);
  ~TCourrierHtml() override;

  void AjouterDestinataireDeGenre(const TypeNomEtAdresseEMail& ANomEtAdresse, TypeGenreDestinataireEMail AGenre);
  void AjouterDestinatairesDeGenre(const TypeNomsEtAdressesEMail& ANomsEtAdresses, TypeGenreDestinataireEMail AGenre);
  // A whole header line.
  void AjouterEntetePersonnalise(std::string_view AEntete) { FEntetesSup.emplace_back(AEntete); }
  // A base64 part announced under the name's ASCII form; owned by the mail.
  TObjetMime* AjouterPieceJointe(std::span<const std::uint8_t> APieceJointe, std::string_view ANomPieceJointe);

  TObjetMime* GetCorps() const { return GetSection(0); }
  TObjetMime* GetSectionHtml() const { return GetCorps()->GetSection(0); }
  // Characters outside ASCII are stored as their HTML entities; raises Exception
  // "Erreur de conversion UTF-16 vers UCS-4." for one without an entity.
  void SetContenuHtml(std::string_view AValeur);
  // The entities of characters above 127 decoded; those of ASCII ones ("&lt;") stay.
  std::string GetContenuHtml() const;
  virtual void Finaliser(std::string_view ADateRfc822) { FDateRfc822 = ADateRfc822; }

  const TypeDestinatairesEMail& Destinataires() const { return FDestinataires; }
  const std::string& Objet() const { return FObjet; }
  void DefinirObjet(std::string_view AObjet) { FObjet = AObjet; }
  const std::string& NomMailer() const { return FNomMailer; }
  void DefinirNomMailer(std::string_view ANom) { FNomMailer = ANom; }
  // The Message-ID without angle brackets.
  const std::string& Identifiant() const { return FIdentifiant; }
  void DefinirIdentifiant(std::string_view AIdentifiant) { FIdentifiant = AIdentifiant; }
  const std::string& DateRfc822() const { return FDateRfc822; }
  // Written as "Sender" when not empty.
  const std::string& DeLaPartDe() const { return FDeLaPartDe; }
  void DefinirDeLaPartDe(std::string_view ADeLaPartDe) { FDeLaPartDe = ADeLaPartDe; }
  const std::vector<std::string>& EntetesSup() const { return FEntetesSup; }
  bool AvecAttachement() const { return FAvecAttachement; }

  // The complete message text, headers first, CRLF line ends.
  std::string EntetesEtContenu(const TypeInfoExpediteurSmtp& AInfoExpediteur) const;

  // The addresses of AEmail (separated by ",", ";" or "/"), each with the display name
  // made of the first and last names. Raises Exception on a malformed list.
  static TypeNomsEtAdressesEMail ConstruireNomsEtAdressesEMail(std::string_view APrenom, std::string_view ANom,
                                                               std::string_view AEmail);
  static bool TryConstruireNomsEtAdressesEMail(std::string_view APrenom, std::string_view ANom,
                                               std::string_view AEmail, TypeNomsEtAdressesEMail& ANomsEtAdresses);
  // Now, local time, as the "Date" header writes it.
  static std::string GetDateRfc822();
  // ALocal: a local date and time; AEcartUtc: local time minus UTC, in seconds.
  static std::string FormaterDateRfc822(const std::tm& ALocal, long AEcartUtc);
  // Everything after the first "." of the name; empty without one.
  static std::string ExtraireExtension(std::string_view ANomCompletFichier);
  // The media type of an extension (exact comparison); "application/octet-stream" otherwise.
  static std::string TypeMediaExtension(std::string_view AExtension);
  // The name an attachment is announced under: ASCII best fit, blanks as "_", and none
  // of ? * , " ~ / \ < > : |.
  static std::string NomAnnonce(std::string_view ANomPieceJointe);
  static std::string FinHTML() { return "  </body>\r\n</html>"; }

private:
  TypeDestinatairesEMail FDestinataires;
  std::string FObjet;
  std::string FNomMailer;
  std::string FIdentifiant;
  std::string FDateRfc822;
  std::string FDeLaPartDe;
  std::vector<std::string> FEntetesSup;
  bool FAvecAttachement = false;
};
