#include "framework/mail/Type_CourrierSmtp.h"

#include <algorithm>

#include "framework/core/Exceptions.h"

TypeCourrierSmtp TypeCourrierSmtp::Create(std::string_view AIdentifiant, const TypeNomEtAdresseEMail& AExpediteur,
                                          const TypeDestinatairesEMail& ADestinataires, std::string_view AObjet,
                                          bool AAvecAttachement, std::string_view ADonnees,
                                          std::string_view AComplErreur)
{
  TypeCourrierSmtp c;
  c.Identifiant = AIdentifiant;
  c.Expediteur = AExpediteur;
  c.Destinataires = ADestinataires;
  c.Objet = AObjet;
  c.AvecAttachement = AAvecAttachement;
  c.Donnees = ADonnees;
  c.ComplErreur = AComplErreur;
  return c;
}

std::vector<std::string> TypeCourrierSmtp::AdressesDestinataires() const
{
  std::vector<std::string> toutes;
  for (const TypeNomsEtAdressesEMail& liste : Destinataires)
    for (const TypeNomEtAdresseEMail& d : liste) toutes.push_back(d.Adresse);
  if (toutes.empty()) throw Exception(LoadResString(Type_CourrierSmtp_RS_AucunDestinataire));
  std::sort(toutes.begin(), toutes.end());
  std::vector<std::string> resultat;
  // Starting from the empty text also drops an empty address.
  std::string precedente;
  for (std::string& a : toutes)
    if (a != precedente)
    {
      precedente = a;
      resultat.push_back(std::move(a));
    }
  return resultat;
}
