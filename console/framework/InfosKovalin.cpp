/*
 * Keeps one constant row of contact data per distribution country and turns the chosen row into a
 * TypeInfosKovalin record of strings. GetInfosKovalin takes the country from the registered
 * application information and hands it to InfosKovalinDuPays, which does the lookup and adds the
 * web service address common to all countries. The remaining functions build service and page
 * addresses, either from the shared host or through UrlRedirection. Nothing is cached: every call
 * composes its result anew.
 */
#include "console/framework/InfosKovalin.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/UrlRedirection.h"
#include "framework/core/DictionnaireExtensions.h"

namespace
{
// Has no trailing slash, so each path appended to it has to begin with one.
constexpr const char* HOTE_SAV = "https://sav.kovalin.fr";

// Plain pointers to literals let the table be constexpr. The rows are initialised by position:
// moving or inserting a field here shifts the values of every row, and since all fields have the
// same type the compiler would not notice.
struct TLigneContact
{
  const char* Nom;
  const char* Adresse1;
  const char* Adresse2;
  const char* SiteWEB;
  const char* Telephone;
  const char* Fax;
  const char* FaxCode;
  const char* MailSAV;
  const char* MailCode;
  const char* SiteWEBML;
  const char* UrlAssistance;
};

// One row per distribution country, in the order of TypePaysDistribution.
constexpr TLigneContact CONTACTS[] = {
    {"Kovalin", "12 rue des Écoles", "13100 Aix-en-Provence", "https://www.kovalin.fr", "04 42 00 00 00",
     "04 42 00 00 01", "04 42 00 00 02", "assistance@kovalin.fr", "codes@kovalin.fr", "https://www.kovalin.fr",
     "https://www.kovalin.fr/assistance"},
    {"Kovalin Italia", "Via delle Scuole 12", "20121 Milano", "https://www.kovalin.it", "+39 02 0000 0000",
     "+39 02 0000 0001", "+39 02 0000 0002", "assistenza@kovalin.it", "codici@kovalin.it", "https://www.kovalin.it",
     "https://www.kovalin.it/assistenza"},
    {"Kovalin Belgique", "Rue des Écoles 12", "1000 Bruxelles", "https://www.kovalin.be", "+32 2 000 00 00",
     "+32 2 000 00 01", "+32 2 000 00 02", "assistance@kovalin.be", "codes@kovalin.be", "https://www.kovalin.be",
     "https://www.kovalin.be/assistance"},
    {"Kovalin Suisse", "Rue des Écoles 12", "1200 Genève", "https://www.kovalin.ch", "+41 22 000 00 00",
     "+41 22 000 00 01", "+41 22 000 00 02", "assistance@kovalin.ch", "codes@kovalin.ch", "https://www.kovalin.ch",
     "https://www.kovalin.fr/assistance"},
    {"Kovalin Nederland", "Schoolstraat 12", "1012 Amsterdam", "https://www.kovalin.nl", "+31 20 000 0000",
     "+31 20 000 0001", "+31 20 000 0002", "support@kovalin.nl", "codes@kovalin.nl", "https://www.kovalin.nl",
     "https://www.kovalin.nl/support"},
    {"Kovalin Deutschland", "Schulstraße 12", "10115 Berlin", "https://www.kovalin.de", "+49 30 0000 0000",
     "+49 30 0000 0001", "+49 30 0000 0002", "support@kovalin.de", "codes@kovalin.de", "https://www.kovalin.de",
     "https://www.kovalin.fr/assistance"},
    {"Kovalin UK", "12 School Street", "London EC1A 1AA", "https://www.kovalin.co.uk", "+44 20 0000 0000",
     "+44 20 0000 0001", "+44 20 0000 0002", "support@kovalin.co.uk", "codes@kovalin.co.uk",
     "https://www.kovalin.co.uk", "https://www.kovalin.fr/assistance"},
    {"Kovalin Maroc", "12 rue des Écoles", "20000 Casablanca", "https://www.kovalin.ma", "+212 522 00 00 00",
     "+212 522 00 00 01", "+212 522 00 00 02", "assistance@kovalin.ma", "codes@kovalin.ma", "https://www.kovalin.ma",
     "https://www.kovalin.fr/assistance"},
    {"Kovalin Canada", "12 rue des Écoles", "Montréal QC H2X 1Y4", "https://www.kovalin.ca", "+1 514 000 0000",
     "+1 514 000 0001", "+1 514 000 0002", "soutien@kovalin.ca", "codes@kovalin.ca", "https://www.kovalin.ca",
     "https://www.kovalin.ca/soutien"},
    {"Kovalin USA", "12 School Street", "Boston MA 02108", "https://www.kovalin.com", "+1 617 000 0000",
     "+1 617 000 0001", "+1 617 000 0002", "support@kovalin.com", "codes@kovalin.com", "https://www.kovalin.com",
     "https://www.kovalin.fr/assistance"},
};
}  // namespace

TypeInfosKovalin InfosKovalinDuPays(TypePaysDistribution APays)
{
  const auto indice = static_cast<std::size_t>(APays);
  // The country's numeric value is the row number, and a value past the last row falls back to row
  // 0, the French contact. With ten rows, 9 reads the last one and 10 reads row 0. The test
  // catches only values outside the table, not a country whose row is in the wrong place.
  const TLigneContact& l = CONTACTS[indice < std::size(CONTACTS) ? indice : 0];
  TypeInfosKovalin r;
  r.Nom = l.Nom;
  r.Adresse1 = l.Adresse1;
  r.Adresse2 = l.Adresse2;
  r.SiteWEB = l.SiteWEB;
  r.Telephone = l.Telephone;
  r.Fax = l.Fax;
  r.FaxCode = l.FaxCode;
  // The table holds one address per country while the record has a slot per product, so every slot
  // receives the same text and may be indexed by any product value.
  r.AdresseMailSAV.fill(l.MailSAV);
  r.AdresseMailCode.fill(l.MailCode);
  r.SiteWEBML = l.SiteWEBML;
  r.UrlAssistance = l.UrlAssistance;
  r.UrlServiceWebRGPD = std::string(HOTE_SAV) + "/RGPD/ServiceRGPD.asmx";
  return r;
}

TypeInfosKovalin GetInfosKovalin()
{
  // The application information must be registered before this call, because the reference is used
  // directly to read the country.
  TRef<IInformationApplication> information =
      TSingletonDictionnaireExtensions::GetExtension<IInformationApplication>();
  return InfosKovalinDuPays(information->PaysDistribution());
}

std::string UrlServiceInterventionSAV(TypePaysDistribution APays)
{
  switch (APays)
  {
    case FRANCE:
    case SUISSE:
    case ALLEMAGNE:
    case ANGLETERRE:
    case MAROC:
    // These countries share the French service; only Italy has a path of its own.
    case USA: return std::string(HOTE_SAV) + "/FR/InterventionSAVClient.asmx";
    case ITALIE: return std::string(HOTE_SAV) + "/IT/InterventionSAVClient.asmx";
    // Any other country gets an empty string, which the caller has to test before opening the
    // address.
    default: return {};
  }
}

std::string UrlPolitiqueMotDePasse(IInformationApplication* AInformation, const std::string& ALangue,
                                   const std::string& AFlag)
{
  // The parameter is joined with "&", which relies on UrlRedirection returning an address that
  // already has a query part.
  return UrlRedirection(AInformation, "comment-renforcer-securite", ALangue, AFlag) + "&type=LienDocProduit";
}

std::string GetAdresseTelechargementMiseAJour(IInformationApplication* AInformation, const std::string& ALangue,
                                              const std::string& AFlag)
{
  // The version is brought to exactly four numbers, so a program at 7.2 asks for 7.2.0.0.
  return UrlRedirection(AInformation, "TelechMAJ", TypeVersion(AInformation->Version(), 4), ALangue, AFlag);
}
