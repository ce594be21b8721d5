// The update-client facade over the low-level client: most operations go through
// unchanged; it adds the two update procedures of a program without user interface,
// to the latest version or to a given one, deciding whether to install now, at start
// only, or not at all: never below the running version nor into another series. Each
// procedure goes on from the update service's answers and ends once, through its
// completion. Main thread only; no state of its own.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/administration/I_ClientSvcMaj.h"

KV_RESOURCESTRING(ClientSvcMaj_RS_ExtractionNonImplementee, "Extraction sur ce journal non implémentée")
KV_RESOURCESTRING(ClientSvcMaj_RS_JournalSansAttendre,
                  "Le journal du service de mise à jour se lit sans attendre la réponse du service.")

class TClientSvcMaj : public TObjetInterfacable, public virtual IClientSvcMaj
{
  KV_CLASSE(TClientSvcMaj, TObjetInterfacable)
  KV_INTERFACES(IClientSvcMaj, ISourceJournalEvenements)
  explicit TClientSvcMaj(IClientBasNiveauSvcMaj* AClientBasNiveau);

  // ISourceJournalEvenements: the update service's journal, read without waiting (the
  // reading that waits is refused).
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                           TSuiteDocumentJournal ASuite) override;

  // IClientSvcMaj
  bool GetConnecte() override;
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) override;
  TypeParamClientSvcMaj GetParam() override;
  void SetParam(const TypeParamClientSvcMaj& AParam) override;
  TRef<IInformationApplication> GetInformationApplication() override;
  TypeVersion GetMeilleureVersion() override;
  void SetMeilleureVersion(const TypeVersion& AVersion) override;
  void Demarrer() override;
  void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) override;
  void LancerMiseAJour(TFinSvcMaj<bool> AFin) override;
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
  void AjouterAbonne(IAbonneClientSvcMaj* AAbonne) override;
  void RetirerAbonne(IAbonneClientSvcMaj* AAbonne) override;
  TRef<IClientBasNiveauSvcMaj> GetClientBasNiveau() override { return FClientBasNiveau; }

  // AFin with true when the update service asked the program to stop for the update.
  virtual void MettreAJourDerniereVersion(bool AAutomatique, TFinSvcMaj<bool> AFin) = 0;
  virtual void MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique,
                                  TFinSvcMaj<bool> AFin) = 0;

protected:
  TRef<IClientBasNiveauSvcMaj> FClientBasNiveau;
};

// A program without user interface. In automatic mode a failure is journalled and the
// stored parameters decide; on request (not automatic) failures reach the caller and
// the version is installed.
class TClientSvcMajNonGraphique : public TClientSvcMaj
{
  KV_CLASSE(TClientSvcMajNonGraphique, TClientSvcMaj)
  using TClientSvcMaj::TClientSvcMaj;

  void MettreAJourDerniereVersion(bool AAutomatique, TFinSvcMaj<bool> AFin) override;
  void MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique, TFinSvcMaj<bool> AFin) override;

private:
  // Stops there unless the program may stop: the refusal's reason is the message.
  void VerifierArretPossible();
  void TelechargerEtInstaller(const TypeVersion& AVersion, bool ADisponible, TFinSvcMajSimple AFin);
  // The end of both procedures: a failure journalled when automatic (raised otherwise),
  // then whether a stop was asked; when not, the scheduled update follows the fixed hour.
  void Conclure(std::exception_ptr AErreur, bool AAutomatique, const char* AContexte, const TFinSvcMaj<bool>& AFin);
};

// What the relay and a console of remote servers publish as IClientSvcMaj and
// IClientSvcMajSecondaire.
class TClientSvcMajNonGraphiqueSecondaire : public TClientSvcMajNonGraphique, public virtual IClientSvcMajSecondaire
{
  KV_CLASSE(TClientSvcMajNonGraphiqueSecondaire, TClientSvcMajNonGraphique)
  KV_INTERFACES(IClientSvcMajSecondaire)
  using TClientSvcMajNonGraphique::TClientSvcMajNonGraphique;

  void MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique, TFinSvcMaj<bool> AFin) override
  {
    TClientSvcMajNonGraphique::MettreAJourVersion(AVersion, ASiDejaTelechargee, AAutomatique, std::move(AFin));
  }
  void InstallerVersionCompatible(const TypeVersion&, bool, TFinSvcMaj<bool> AFin) override;
};

// Whether the program may move from ACourante to AVersion: only upwards, and within the
// same series (a high series has four numbers, the fourth above 127).
bool VersionAcceptablePourMaj(const TypeVersion& ACourante, const TypeVersion& AVersion);
