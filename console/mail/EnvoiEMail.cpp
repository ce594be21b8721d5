/*
 * Supplies the parts a sending is assembled from: the guard on recipients, the converter from HTML
 * mails to SMTP mails, and the manager that picks a method and bundles all three for given
 * settings. A part that has no builder or factory stays null in the bundle, and the sender reads a
 * null guard as no check but a null converter as a refusal. During a sending the guard only reads
 * the mails, whereas the converter empties them as it goes.
 */
#include "console/mail/EnvoiEMail.h"

#include <algorithm>
#include <map>

#include "console/mail/CourrierHtml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TProtectionEnvoi)
KV_CLASSE_IMPL(TInstanciateurProtectionEnvoi)
KV_CLASSE_IMPL(TConvertisseurEMail)
KV_CLASSE_IMPL(TInstanciateurConvertisseurStandard)
KV_CLASSE_IMPL(TConstructeurMethodeEnvoiEMail)
KV_CLASSE_IMPL(TGestionnaireMethodeEnvoiEMail)

const std::vector<std::string>& DomainesMailKovalin()
{
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> domaines{"@kovalin.fr", "@kovalin.it", "@kovalin.be",    "@kovalin.ch",
                                                 "@kovalin.nl", "@kovalin.de", "@kovalin.co.uk", "@kovalin.ma",
                                                 "@kovalin.ca", "@kovalin.com"};
  return domaines;
}

// The whole domain must match, not just its end: against an entry "@abc.fr", the domain "x.abc.fr"
// has 8 characters instead of 6 and is refused. Upper and lower case are equal for ASCII letters
// only, whatever the locale; other bytes must be identical.
bool EstAdresseDesDomaines(std::string_view AAdresse, const std::vector<std::string>& ADomaines)
{
  // The last at sign is the separator, since a quoted local part may contain one itself.
  const std::size_t arobase = AAdresse.rfind('@');
  if (arobase == std::string_view::npos) return false;
  const std::string_view domaine = AAdresse.substr(arobase + 1);
  const auto minuscule = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::string_view d : ADomaines)
  {
    // Entries match with or without their leading at sign; only the view is shortened, not the
    // caller's string.
    if (!d.empty() && d.front() == '@') d.remove_prefix(1);
    // Skipping empty entries also means that an address ending in its at sign matches nothing. The
    // equal sizes are what lets std::equal run without an end for the second range.
    if (d.empty() || d.size() != domaine.size()) continue;
    if (std::equal(d.begin(), d.end(), domaine.begin(),
                   [&](char a, char b) { return minuscule(a) == minuscule(b); }))
      return true;
  }
  return false;
}

TProtectionEnvoi::TProtectionEnvoi(bool AStricte, std::vector<std::string> ADomaines)
    : TObjetInterfacable(true), FStricte(AStricte), FDomaines(std::move(ADomaines))
{
}

// This version accepts without looking at the list, so a guard that is not strict and uses it lets
// outside recipients through.
bool TProtectionEnvoi::ConfirmerEnvoi(const std::vector<std::string>&) { return true; }

bool TProtectionEnvoi::Autoriser()
{
  // Each recipient once, by its text form, sorted; its address decides.
  std::map<std::string, std::string> destinataires;
  // With no list lent, or no recipient in it, nothing is left to object to and the answer is true.
  if (FCourriers)
    for (const auto& courrier : *FCourriers)
      for (const TypeNomsEtAdressesEMail& liste : courrier->Destinataires())
        for (const TypeNomEtAdresseEMail& d : liste) destinataires.emplace(static_cast<std::string>(d), d.Adresse);
  std::vector<std::string> horsDomaines;
  for (const auto& [texte, adresse] : destinataires)
  {
    if (EstAdresseDesDomaines(adresse, FDomaines)) continue;
    // A strict guard refuses at the first outside recipient and asks nothing. Otherwise the loop
    // goes on, so that ConfirmerEnvoi is called once with the complete list.
    if (FStricte) return false;
    horsDomaines.push_back(texte);
  }
  return horsDomaines.empty() || ConfirmerEnvoi(horsDomaines);
}

TInstanciateurProtectionEnvoi::TInstanciateurProtectionEnvoi(std::vector<std::string> ADomaines)
    : TObjetInterfacable(true), FDomaines(std::move(ADomaines))
{
}

// A guard exists only when the sender's own address is in the listed domains. For other senders
// the null result means their recipients are not checked.
TRef<IProtectionEnvoi> TInstanciateurProtectionEnvoi::Instancier(const TypeParametresSmtp& AParametres)
{
  if (!EstAdresseDesDomaines(AParametres.GetInfoExpediteur().NomEtAdresse.Adresse, FDomaines)) return nullptr;
  return TRef<IProtectionEnvoi>(CreerProtectionEnvoi().get());
}

TRef<TProtectionEnvoi> TInstanciateurProtectionEnvoi::CreerProtectionEnvoi()
{
  // The guards made here are strict, so they never reach ConfirmerEnvoi.
  return NouveauRef<TProtectionEnvoi>(true, FDomaines);
}

TConvertisseurEMail::TConvertisseurEMail(TypeParametresSmtp AParametresSmtp)
    : TObjetInterfacable(true), FParametresSmtp(std::move(AParametresSmtp))
{
}

// Consumes the mails: the list is const, but the mails it points to are finalised and emptied. The
// unnamed flag has no effect in this converter.
TypeCourriersSmtp TConvertisseurEMail::Convertir(const TListeCourriersHtml& ACourriers,
                                                 const TypeNomEtAdresseEMail& AExpediteur, bool)
{
  TypeInfoExpediteurSmtp compte = FParametresSmtp.GetInfoExpediteur();
  if (!AExpediteur.Adresse.empty())
  {
    // Must come before the next assignment, which overwrites the account's address: replies go to
    // the account while the method's address becomes the sender.
    compte.AdresseReponse = compte.NomEtAdresse.Adresse;
    compte.NomEtAdresse.Adresse = AExpediteur.Adresse;
    // Both names are needed for the combined form: "Support" and "Notifications" give "Support via
    // Notifications". If either is empty, the account's name is kept as it is.
    if (!AExpediteur.Nom.empty() && !compte.NomEtAdresse.Nom.empty())
      compte.NomEtAdresse.Nom = Format("%0:s via %1:s", {compte.NomEtAdresse.Nom, AExpediteur.Nom});
  }
  // Computed once, so that the mails of one conversion carry the same date.
  const std::string date = TCourrierHtml::GetDateRfc822();
  TypeCourriersSmtp courriers;
  courriers.reserve(ACourriers.size());
  for (const auto& courrier : ACourriers)
  {
    // The mail is finalised before its text is produced, and everything the SMTP mail needs is
    // read before Vider.
    courrier->Finaliser(date);
    const std::string donnees = courrier->EntetesEtContenu(compte);
    courriers.push_back(TypeCourrierSmtp::Create(courrier->Identifiant(), compte.NomEtAdresse, courrier->Destinataires(),
                                                 courrier->Objet(), courrier->AvecAttachement(), donnees, {}));
    // Its parts, attachments included, are freed at once.
    courrier->Vider();
  }
  return courriers;
}

TRef<IConvertisseurEMail> TInstanciateurConvertisseurStandard::Instancier(const TypeParametresSmtp& AParametres)
{
  // The converter receives a duplicate of the settings, not the caller's object.
  return TRef<IConvertisseurEMail>(NouveauRef<TConvertisseurEMail>(AParametres.Dupliquer()).get());
}

TGestionnaireMethodeEnvoiEMail::TGestionnaireMethodeEnvoiEMail(IInstanciateurConvertisseurEMail* AInstanciateurConvertisseur,
                                                               IInstanciateurProtectionEnvoi* AInstanciateurProtection)
    : TObjetInterfacable(true), FInstanciateurConvertisseur(AInstanciateurConvertisseur),
      FInstanciateurProtection(AInstanciateurProtection)
{
}

TGestionnaireMethodeEnvoiEMail::~TGestionnaireMethodeEnvoiEMail() { FConstructeurs.clear(); }

// The first builder that accepts the settings wins, so the order of registration is the order of
// priority. If none accepts, AMethode keeps the value it came with, which is why
// CreerParametresEmail passes the member of a new structure.
void TGestionnaireMethodeEnvoiEMail::CreerMethode(TRef<IMethodeEnvoiEMail>& AMethode, const TypeParametresSmtp& AParametres)
{
  for (const TRef<IConstructeurMethodeEnvoiEMail>& c : FConstructeurs)
    if (c->Accepte(AParametres))
    {
      AMethode = c->Construire(AParametres);
      return;
    }
}

void TGestionnaireMethodeEnvoiEMail::CreerConvertisseurEMail(TRef<IConvertisseurEMail>& AConvertisseur,
                                                             const TypeParametresSmtp& AParametres)
{
  AConvertisseur = FInstanciateurConvertisseur ? FInstanciateurConvertisseur->Instancier(AParametres) : nullptr;
}

void TGestionnaireMethodeEnvoiEMail::CreerProtection(TRef<IProtectionEnvoi>& AProtection, const TypeParametresSmtp& AParametres)
{
  AProtection = FInstanciateurProtection ? FInstanciateurProtection->Instancier(AParametres) : nullptr;
}

void TGestionnaireMethodeEnvoiEMail::AjouterConstructeur(IConstructeurMethodeEnvoiEMail* AConstructeur)
{
  // Added at the end, hence tried after the builders already registered; settings bundled earlier
  // are not affected.
  FConstructeurs.emplace_back(AConstructeur);
}

TypeParametresEmail TGestionnaireMethodeEnvoiEMail::CreerParametresEmail(const TypeParametresSmtp& AParametres)
{
  TypeParametresEmail p;
  CreerMethode(p.MethodeEnvoiEMail, AParametres);
  CreerConvertisseurEMail(p.ConvertisseurEMail, AParametres);
  CreerProtection(p.ProtectionEnvoi, AParametres);
  return p;
}

