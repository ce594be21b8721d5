// The program's handler of the exceptions that reach the application level while it
// lives: it journals them ("TRACE" entries, standard output) and, when the stored policy
// allows it ("TypeParamRapportErreur"/"ActiveAuto" of a settings file, read again only
// when the file changed on disk), posts an error report with what the registered providers
// add, counting repeats of one error instead of reporting each (at most one report an hour,
// or after 1000 repeats, or as soon as another error comes). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Classe.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeDateTime.h"
#include "framework/errors/I_GestionRapportErreur.h"
#include "framework/errors/RapportErreur.h"

class IAdminJournalEvenement;
class IExecuteurRequetesHttp;
class IInformationApplication;
class IJournalException;
class IPersistanceParametresApplicatif;

// The policy as the attribute "ActiveAuto" of the element "TypeParamRapportErreur"
// under the settings document's root. The file is read again only when it changed on
// disk since this storage last read or wrote it.
class TStockagePolitiqueRapportErreur : public TObjetInterfacable, public virtual IStockagePolitiqueRapportErreur
{
  KV_CLASSE(TStockagePolitiqueRapportErreur, TObjetInterfacable)
  KV_INTERFACES(IStockagePolitiqueRapportErreur)
  // AFichier: the settings file behind APersistance, watched for changes (empty: never read again).
  TStockagePolitiqueRapportErreur(IPersistanceParametresApplicatif* APersistance, std::string AFichier);

  // False when the element is missing; a text that is not a Boolean raises EConvertError.
  bool LireActiveAuto() override;
  void EcrireActiveAuto(bool AActiveAuto) override;

private:
  TRef<IPersistanceParametresApplicatif> FPersistance;
  std::string FFichier;
  std::int64_t FDateLue = 0;
};

class TGestionRapportErreur : public TObjetInterfacable, public virtual IGestionRapportErreur
{
  KV_CLASSE(TGestionRapportErreur, TObjetInterfacable)
  KV_INTERFACES(IGestionRapportErreur)
  // Installs GererException as the program's exception handler; the destructor removes it.
  TGestionRapportErreur(IInformationApplication* AInformationApplication, IExecuteurRequetesHttp* ASessionsHttp,
                        std::vector<TClass> AClassesIgnorees, std::vector<TClass> AClassesSansRapport);
  ~TGestionRapportErreur() override;

  void AjouterFournisseur(IFournisseurInformationsRapportErreur* AFournisseur) override;
  void SupprimerFournisseur(IFournisseurInformationsRapportErreur* AFournisseur) override;
  virtual void Signaler(const Exception& E, TDateTime ADate, const std::string& ACommentaire) = 0;
  // The address reports go to unless a test address is active (LireAdresseRapportErreur).
  void DefinirAdresseIntegree(std::string AAdresse) { FAdresseIntegree = std::move(AAdresse); }
  const std::string& AdresseIntegree() const { return FAdresseIntegree; }

protected:
  // Builds one report (the providers' information, the machine's) and posts it; never
  // raises. ANombre above 1 adds the repeat sentence to the comment.
  void EnvoyerRapport(const std::string& AClasse, const std::string& AMessage, TDateTime APremiereDate, TDateTime ADate,
                      std::uint32_t ANombre, const std::string& ACommentaire);
  // Builds the report's values and posts it; the tests see it here.
  // False when nothing left: the report address is not an "https://" one.
  virtual bool Poster(const TypeIdentificationRapportErreur& AIdentification, const TypeContenuRapportErreur& AContenu);
  // Called once, the first time the address is refused.
  virtual void SignalerAdresseRefusee(const std::string&) {}

  // 1: recorded without report; 2: ignored; 0: reported.
  std::uint8_t Classer(const Exception& E) const;
  // Calls every provider in turn; the first that raises stops them and the report.
  TypeInformationsRapportErreur Informations();

  TRef<IInformationApplication> FInformationApplication;
  TRef<IExecuteurRequetesHttp> FSessionsHttp;

private:
  std::vector<TClass> FClassesIgnorees, FClassesSansRapport;
  std::vector<TRef<IFournisseurInformationsRapportErreur>> FFournisseurs;
  bool FAdresseRefuseeSignalee = false;
  std::string FAdresseIntegree = ADRESSE_RAPPORT_ERREUR_DEFAUT;
};

KV_RESOURCESTRING(GestionRapportErreur_RS_ErreurRepetee_DS, "Cette erreur est apparue %d fois depuis le %s")
KV_RESOURCESTRING(GestionRapportErreur_RS_AdresseNonHttps_S,
                  "Rapports d'erreur non envoyés : l'adresse %s n'est pas une adresse https://")

// The variant of programs without windows (the relay's).
class TGestionRapportErreurService : public TGestionRapportErreur
{
  KV_CLASSE(TGestionRapportErreurService, TGestionRapportErreur)
  using THorloge = std::function<TDateTime()>;
  TGestionRapportErreurService(IInformationApplication* AInformationApplication, IExecuteurRequetesHttp* ASessionsHttp,
                               std::vector<TClass> AClassesIgnorees, std::vector<TClass> AClassesSansRapport,
                               IJournalException* AJournalException, IAdminJournalEvenement* AJournal,
                               IStockagePolitiqueRapportErreur* APolitique, THorloge AHorloge = {});
  ~TGestionRapportErreurService() override;

  void GererException(TObject* ASender, const Exception& E) override;
  void Signaler(const Exception& E, TDateTime ADate, const std::string& ACommentaire) override;

protected:
  void SignalerAdresseRefusee(const std::string& AAdresse) override;

private:
  bool PolitiqueActive();

  TRef<IJournalException> FJournalException;
  TRef<IAdminJournalEvenement> FJournal;
  TRef<IStockagePolitiqueRapportErreur> FPolitique;
  THorloge FHorloge;
  std::string FDerniereClasse, FDernierMessage;
  std::uint32_t FCompteurRepetitions = 0;
  TDateTime FDateDernierRapport = 0;
  TDateTime FDatePremiereRepetition = 0;
};
