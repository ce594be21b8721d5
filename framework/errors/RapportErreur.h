// The error report: one XML document describing an error, the program and the
// machine, posted over HTTPS on a secondary thread through the program's HTTP
// sessions, only to an "https://" address: the built-in one (settings "RAPPORTSERREUR"
// "ADRESSE", or "HOTE" and the report page) or the common product options' active test
// address. The answer is not read; a report that cannot be delivered is lost.
#pragma once

#include <cstdint>
#include <string>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/application/Version.h"
#include "framework/core/TypeDateTime.h"

class IPersistanceParametresApplicatif;

// The maker's report page, used unless a test address of the common product options is active.
inline constexpr const char* HOTE_RAPPORT_ERREUR_DEFAUT = "www.kovalin.fr";
inline constexpr const char* PAGE_RAPPORT_ERREUR = "/rapport-erreur.php";
inline constexpr const char* ADRESSE_RAPPORT_ERREUR_DEFAUT = "https://www.kovalin.fr/rapport-erreur.php";

// The built-in address as the settings give it (node "RAPPORTSERREUR"): "ADRESSE" when not
// empty, else "https://" + "HOTE" (by default the maker's) + the report page.
std::string LireAdresseRapportErreur(IPersistanceParametresApplicatif* APersistance);

struct TypeIdentificationRapportErreur
{
  std::string NomProduit;
  std::string NomComposant;
  std::string PaysDistrib;
  TypeVersion Version;
  std::string Plateforme;  // "32bit" or "64bit"
  std::string AdresseErreur;
};

struct TypeContenuRapportErreur
{
  TDateTime Date;
  std::string IdClient;
  std::string IdMachine;
  std::string Os;
  std::string ClassName;
  std::string CauseTechnique;
  std::string AffichageCourant;
  std::string FormatDecimal;
  std::string Commentaire;
  bool Admin = false;
  bool DisqueDistant = false;
  bool Debug = false;
};

class TServiceRapportErreur : public TServiceRequeteHttpThreadSecondaire
{
  KV_CLASSE(TServiceRapportErreur, TServiceRequeteHttpThreadSecondaire)
  // ASessionsHttp gives the request thread its own sessions.
  TServiceRapportErreur(IExecuteurRequetesHttp* ASessionsHttp, TypeIdentificationRapportErreur AIdentification,
                        std::string AAdresseIntegree = ADRESSE_RAPPORT_ERREUR_DEFAUT);

  // The document as it is posted (UTF-8 bytes).
  static std::string Document(const TypeIdentificationRapportErreur& AIdentification,
                              const TypeContenuRapportErreur& AContenu);
  // The built-in address, or the active test address of the common product options.
  std::string Adresse() const;
  // Builds the document (a DOM failure raises) and posts it; returns at once. False when
  // nothing was sent: the address is not an "https://" one.
  bool Envoyer(const TypeContenuRapportErreur& AContenu);

protected:
  void TraiterReponse(const std::string& AReponse, const std::string& ATypeMime, Exception* AException) override;

private:
  TRef<IExecuteurRequetesHttp> FSessionsHttp;
  TypeIdentificationRapportErreur FIdentification;
  std::string FAdresseIntegree;
};
