// One mail ready for the SMTP client: the envelope (sender, recipients) and the
// whole message text as it goes after DATA. The envelope's recipients are sorted by
// code unit, each once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"

KV_RESOURCESTRING(Type_CourrierSmtp_RS_AucunDestinataire,
                  "Impossible d'envoyer un courrier électronique sans destinataire.")

struct TypeCourrierSmtp
{
  // The Message-ID without angle brackets.
  std::string Identifiant;
  // Its address goes into MAIL FROM.
  TypeNomEtAdresseEMail Expediteur;
  // Indexed by TypeGenreDestinataireEMail.
  TypeDestinatairesEMail Destinataires;
  // For reports only.
  std::string Objet;
  bool AvecAttachement = false;
  // Headers and body, as sent after DATA.
  std::string Donnees;
  // Appended to the error text when this mail fails.
  std::string ComplErreur;

  static TypeCourrierSmtp Create(std::string_view AIdentifiant, const TypeNomEtAdresseEMail& AExpediteur,
                                 const TypeDestinatairesEMail& ADestinataires, std::string_view AObjet,
                                 bool AAvecAttachement, std::string_view ADonnees, std::string_view AComplErreur);
  TypeCourrierSmtp Dupliquer() const { return *this; }
  // The envelope's recipients: every address of the three lists, sorted by code unit,
  // each once, an empty one dropped. Raises Exception when there is none at all.
  std::vector<std::string> AdressesDestinataires() const;
};

using TypeCourriersSmtp = std::vector<TypeCourrierSmtp>;
