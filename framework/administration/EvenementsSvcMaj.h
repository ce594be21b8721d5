// The entries of the update service's journal: one class per kind of event, whose name
// is the "metainfo" of its element (matched without regard to case), whose attributes
// are its fields and which gives the one-line French text the journal shows.
//
// Integers are 32-bit: some are written signed, others unsigned; all are read back as
// signed values. A missing attribute reads as empty: an empty string, or for an
// integer or a boolean the conversion error (except "exitCode", which falls back to 0).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/application/I_EvenementJournal.h"
#include "framework/core/Serialisation.h"
#include "framework/core/TypeInfo.h"

KV_ENUM(TypeStatutRelancementServiceWindows, std::uint8_t, SRSW_Succes, SRSW_Echec, SRSW_Exception,
        SRSW_DemarrageLongEnCours)
KV_ENUM(TypeStatutEchecArretServiceWindows, std::uint8_t, SEASW_Echec, SEASW_Exception, SEASW_ArretLongEnCours)

// How a field is written and read.
enum class TypeChampEvenementSvcMaj : std::uint8_t
{
  Chaine,
  Entier,         // written signed
  Cardinal,       // written unsigned
  CodeSortie,     // written unsigned, read as 0 when not a number
  Booleen,        // "True" / "False"
  StatutRelance,  // TypeStatutRelancementServiceWindows by value name
  StatutArret,    // TypeStatutEchecArretServiceWindows by value name
};

struct TChampEvenementSvcMaj
{
  const char* Nom;
  TypeChampEvenementSvcMaj Genre;
};

class TEvenementSvcMaj : public TObjetSerialisable, public virtual IEvenementJournal
{
  KV_CLASSE(TEvenementSvcMaj, TObjetSerialisable)
  KV_INTERFACES(IEvenementJournal, IFSSerialisableXml)

  // IFSSerialisableXml
  void SerialiserDansXml(IDOMElement ANoeud) override;
  void DeserialiserDepuisXml(IDOMElement ANoeud) override;

  std::span<const TChampEvenementSvcMaj> Champs() const { return FChamps; }
  // By attribute name; an unknown name raises EArgumentException.
  std::string Texte(const char* AAttribut) const;
  void SetTexte(const char* AAttribut, const std::string& AValeur);
  // Integers, booleans (1/0) and enumerations (their ordinal; -1 for a name that matches
  // no value).
  std::int32_t Entier(const char* AAttribut) const;
  void SetEntier(const char* AAttribut, std::int32_t AValeur);

protected:
  TEvenementSvcMaj(TArgCompte AArg, std::span<const TChampEvenementSvcMaj> AChamps);

private:
  std::size_t Indice(const char* AAttribut) const;

  std::span<const TChampEvenementSvcMaj> FChamps;
  std::vector<std::string> FTextes;
  std::vector<std::int32_t> FEntiers;
};

#define KV_EVENEMENT_SVCMAJ(C)                  \
  class C : public TEvenementSvcMaj             \
  {                                             \
    KV_CLASSE(C, TEvenementSvcMaj)              \
    explicit C(TArgCompte AArg = {true});       \
    std::string GetTexte() override;            \
  };

KV_EVENEMENT_SVCMAJ(TEvenementNouvelleVersion)
KV_EVENEMENT_SVCMAJ(TEvenementServeurOccupe)
KV_EVENEMENT_SVCMAJ(TEvenementPlaceDisponibleInsuffisante)
KV_EVENEMENT_SVCMAJ(TEvenementFichierNonSigne)
KV_EVENEMENT_SVCMAJ(TEvenementFinInstallation)
KV_EVENEMENT_SVCMAJ(TEvenementDemInst)
KV_EVENEMENT_SVCMAJ(TEvenementDemInstReEntrante)
KV_EVENEMENT_SVCMAJ(TEvenementRelServNT)
KV_EVENEMENT_SVCMAJ(TEvenementStopNT)
KV_EVENEMENT_SVCMAJ(TEvenementEchecServiceNT)
KV_EVENEMENT_SVCMAJ(TEvenementRelanProc)
KV_EVENEMENT_SVCMAJ(TEvenementEffacTele)
KV_EVENEMENT_SVCMAJ(TEvenementPathProcessus)
KV_EVENEMENT_SVCMAJ(TEvenementInstChang)
KV_EVENEMENT_SVCMAJ(TEvenementKillProc)
KV_EVENEMENT_SVCMAJ(TEvenementEchecKillProc)
KV_EVENEMENT_SVCMAJ(TEvenementDebutInst)
KV_EVENEMENT_SVCMAJ(TEvenementArretApp)
KV_EVENEMENT_SVCMAJ(TEvenementErrImp)
KV_EVENEMENT_SVCMAJ(TEvenementErrPre)
KV_EVENEMENT_SVCMAJ(TEvenementErrInstCreatProc)
KV_EVENEMENT_SVCMAJ(TEvenementErreurTeleIna)
KV_EVENEMENT_SVCMAJ(TEvenementTimeOut)
KV_EVENEMENT_SVCMAJ(TEvenementEnreProd)
KV_EVENEMENT_SVCMAJ(TEvenementEnreNouvInstProd)
KV_EVENEMENT_SVCMAJ(TEvenementEnreMajProd)
KV_EVENEMENT_SVCMAJ(TEvenementErrConnex)
KV_EVENEMENT_SVCMAJ(TEvenementErrNamedPipe)
KV_EVENEMENT_SVCMAJ(TEvenementErrNamedPipeMess)
KV_EVENEMENT_SVCMAJ(TEvenementChangOpt)
KV_EVENEMENT_SVCMAJ(TEvenementMeillVers)
KV_EVENEMENT_SVCMAJ(TEvenementTraceInfo)
KV_EVENEMENT_SVCMAJ(TEvenementDossierInaccessible)
KV_EVENEMENT_SVCMAJ(TEvenementRefusArret)
KV_EVENEMENT_SVCMAJ(TEvenementVersionExacte)
KV_EVENEMENT_SVCMAJ(TEvenementFinTele)
KV_EVENEMENT_SVCMAJ(TEvenementDebTel)
KV_EVENEMENT_SVCMAJ(TEvenementClean)
KV_EVENEMENT_SVCMAJ(TEvenementPertInter)
KV_EVENEMENT_SVCMAJ(TEvenementFermeture)
KV_EVENEMENT_SVCMAJ(TEvenementDemarrage)
KV_EVENEMENT_SVCMAJ(TEvenementChangProx)
KV_EVENEMENT_SVCMAJ(TEvenementInterOK)
KV_EVENEMENT_SVCMAJ(TEvenementErrTele)
KV_EVENEMENT_SVCMAJ(TEvenementTypeMimeInvalid)
KV_EVENEMENT_SVCMAJ(TEvenementErrHttp)
KV_EVENEMENT_SVCMAJ(TEvenementErrConnecWinHttpV2)
KV_EVENEMENT_SVCMAJ(TEvenementErrSoapServeur)
KV_EVENEMENT_SVCMAJ(TEvenementTelechargementLangue)
KV_EVENEMENT_SVCMAJ(TEvenementUtilisationCacheTelechargement)
KV_EVENEMENT_SVCMAJ(TEvenementInstallationMajeure)
KV_EVENEMENT_SVCMAJ(TEvenementRangeAbsent)

class TEvenementErrConnecWinHttp : public TEvenementSvcMaj
{
  KV_CLASSE(TEvenementErrConnecWinHttp, TEvenementSvcMaj)
  explicit TEvenementErrConnecWinHttp(TArgCompte AArg = {true});
  explicit TEvenementErrConnecWinHttp(std::int32_t ACodeErreur);
  std::string GetTexte() override;
};

// Every event class, in declaration order.
std::span<const TClass> ClassesEvenementsSvcMaj();
// A new event of the class of that name (any case); nullptr for any other name, so that
// a journal entry never creates a class that is not one of the service's events.
TRef<TEvenementSvcMaj> CreerEvenementSvcMaj(const std::string& ANomClasse);
