// Host records: what each side of a TCP connection tells the other when it starts
// (product, kind of application, version, country, machine), in their XML form, and
// the rules by which a program judges the program on the other side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/transport/BufferDynamique.h"

KV_ENUM(TypeVersionHostServeur, std::uint8_t, VHS_HostServeurOldMR1, VHS_HostServeur1, VHS_HostServeurOldMR,
        VHS_HostServeur2, VHS_HostServeur3, VHS_HostServeur)
KV_ENUM(TypeVersionHostClient, std::uint8_t, VHC_HostClientOldMR, VHC_HostClientAvant2012, VHC_HostClientAvant2013,
        VHC_HostClient)
KV_ENUM(TypeOptionLancement, std::uint8_t, OL_MiseAJour, OL_AccesParTokenSAV, OL_RetablissementConnexion)
using TypeOptionsLancement = TEnsemble<TypeOptionLancement>;
KV_ENUM(TypeGenreProcess, std::uint8_t, GP_Inconnu, GP_Controleur, GP_Serveur, GP_Client, GP_ServeurHttp, GP_Zororo,
        GP_ServiceWeb, GP_AdminClientControleur, GP_ClientEchangeData)
KV_ENUM(TypeCompatibiliteApplications, std::uint8_t, CA_MiseAJourInutile, CA_MiseAJourPossible,
        CA_MiseAJourObligatoire, CA_InstallationMillesimeObligatoire, CA_VersionsCompatibles, CA_VersionsIncompatibles,
        CA_ApplicationsIncompatibles)
KV_ENUM(TypeCauseIncompatibiliteApplication, std::uint8_t, CIA_AucuneIncompatibilite, CIA_ProduitsIncompatibles,
        CIA_ApplicationsIncompatibles, CIA_DistributionsIncompatibles, CIA_VersionsIncompatibles)

using TypeGenresApplicationKovalin = TEnsemble<TypeGenreApplicationKovalin>;

TypeGenreProcess GenreProcessDepuisGenreApplication(TypeGenreApplicationKovalin AGenre);
TypeGenreApplicationKovalin GenreApplicationDepuisGenreProcess(TypeGenreProcess AGenre);
// ";" then each option's code and ";" (";MAJ;SAV;RCNX;" for all three).
std::string OptionsLancementEnChaine(const TypeOptionsLancement& AOptions);
TypeOptionsLancement OptionsLancementDepuisChaine(const std::string& ATexte);

class TEnvoiHost
{
public:
  virtual ~TEnvoiHost() = default;

  TypeProduitKovalin FGenreProduit = PKV_NONASSIGNE;
  std::string FNomApplication;
  TypeGenreApplicationKovalin FGenreApplication = GAI_Indefini;
  TypeVersion FVersion;
  std::string FStrVersion;
  TypePaysDistribution FPaysDeDistribution = FRANCE;
  std::uint8_t FVersionFormatPaquet = 5;
  std::string FVersionWindows;
};

class TEnvoiHostServeur : public TEnvoiHost
{
public:
  // The XML document for VHS_HostServeur; any other version gives no bytes.
  void Serialiser(TypeVersionHostServeur aVersion, TBytes& aBuffer) const;
  // False for a buffer that is not XML or does not load, or when a required element
  // is missing or invalid (the other fields are still read).
  bool Deserialiser(const TBytes& aBuffer);
  static TypeVersionHostServeur GetVersionDepuisClient(TypeVersionHostClient aVersionClient);

  TypeVersionHostServeur FVersionDeserialisation = VHS_HostServeurOldMR1;
  std::string FNomFichier;
  std::string FHost;
  std::uint16_t FPortTCP = 0;
  std::uint32_t FIdentServeurDonnees = 0;
  std::string FNomPlanning;
  std::string FIdentifiantBase;
  bool FEstUneBaseClient = false;
  std::vector<std::string> FUrlsEspaces;
};

class TEnvoiHostClient : public TEnvoiHost
{
public:
  void Serialiser(TypeVersionHostClient aVersion, TBytes& aBuffer) const;
  bool Deserialiser(const TBytes& aBuffer);

  TypeVersionHostClient FVersionDeserialisation = VHC_HostClientOldMR;
  std::string FIdSession;
  std::int32_t FTailleBufferReception = 0;
  std::int32_t FTailleBufferEmission = 0;
  std::string FHost;
  std::string FIdPoste;
  TypeOptionsLancement FOptions;
  std::string FAdresseServeurDistant;
  std::uint16_t FPortServeurDistant = 0;
  bool FViaZororo = false;  // set by the receiving server, never sent
  bool FConnexionInterne = false;
  std::uint32_t FProcessId = 0;
};

// The running program as compatibility rules see it.
struct TProgrammeCourant
{
  TypeVersion Version;
  TypePaysDistribution PaysDistribution = FRANCE;
};

// The general rule; ACause is written only by the verdicts that name a cause.
TypeCompatibiliteApplications CompatibiliteHostServeur(const TEnvoiHost& AHost, const TProgrammeCourant& AProgramme,
                                                       std::int32_t ANbNumeros, std::int32_t AToleranceSuperieure,
                                                       std::int32_t AToleranceInferieure,
                                                       const TypeProduitsKovalin& AProduits,
                                                       const TypeGenresApplicationKovalin& AApplications,
                                                       TypeCauseIncompatibiliteApplication& ACause);
// A client endpoint's rule when its owner has none: against the endpoint's own product.
TypeCompatibiliteApplications VerifierCompatibiliteDefaut(const TEnvoiHost& AHost, const TProgrammeCourant& AProgramme,
                                                          TypeProduitKovalin AProduitPropre,
                                                          TypeCauseIncompatibiliteApplication& ACause);
