// The update-client facade over the low-level client: most operations go through
// unchanged; it adds the two update procedures of a program without user interface,
// to the latest version or to a given one, deciding whether to install now, at start
// only, or not at all: never below the running version nor into another series. Main
// thread only; no state of its own.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/administration/I_ClientSvcMaj.h"

KV_RESOURCESTRING(ClientSvcMaj_RS_ExtractionNonImplementee, "Extraction sur ce journal non implémentée")

class TClientSvcMaj : public TObjetInterfacable, public virtual IClientSvcMaj
{
  KV_CLASSE(TClientSvcMaj, TObjetInterfacable)
  KV_INTERFACES(IClientSvcMaj, ISourceJournalEvenements)
  explicit TClientSvcMaj(IClientBasNiveauSvcMaj* AClientBasNiveau);

  // ISourceJournalEvenements: the update service's journal.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;

  // IClientSvcMaj
  bool GetConnecte() override;
  bool ServiceTelechargementAccessible() override;
  TypeParamClientSvcMaj GetParam() override;
  void SetParam(const TypeParamClientSvcMaj& AParam) override;
  TRef<IInformationApplication> GetInformationApplication() override;
  TypeVersion GetMeilleureVersion() override;
  void SetMeilleureVersion(const TypeVersion& AVersion) override;
  void Demarrer() override;
  void AttendreConnexionServiceMaj() override;
  bool LancerMiseAJour() override;
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
  void AjouterAbonne(IAbonneClientSvcMaj* AAbonne) override;
  void RetirerAbonne(IAbonneClientSvcMaj* AAbonne) override;
  TRef<IClientBasNiveauSvcMaj> GetClientBasNiveau() override { return FClientBasNiveau; }

  // True when the update service asked the program to stop for the update.
  virtual bool MettreAJourDerniereVersion(bool AAutomatique) = 0;
  virtual bool MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique) = 0;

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

  bool MettreAJourDerniereVersion(bool AAutomatique) override;
  bool MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique) override;

private:
  // Stops there unless the program may stop: the refusal's reason is the message.
  void VerifierArretPossible();
  void TelechargerEtInstaller(const TypeVersion& AVersion, bool ADisponible);
  // Whether a stop was asked; when not, the scheduled update follows the fixed hour.
  bool Conclure();
};

// What the relay and a console of remote servers publish as IClientSvcMaj and
// IClientSvcMajSecondaire.
class TClientSvcMajNonGraphiqueSecondaire : public TClientSvcMajNonGraphique, public virtual IClientSvcMajSecondaire
{
  KV_CLASSE(TClientSvcMajNonGraphiqueSecondaire, TClientSvcMajNonGraphique)
  KV_INTERFACES(IClientSvcMajSecondaire)
  using TClientSvcMajNonGraphique::TClientSvcMajNonGraphique;

  bool MettreAJourVersion(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique) override
  {
    return TClientSvcMajNonGraphique::MettreAJourVersion(AVersion, ASiDejaTelechargee, AAutomatique);
  }
  bool InstallerVersionCompatible(const TypeVersion&, bool) override { return false; }
};

// Whether the program may move from ACourante to AVersion: only upwards, and within the
// same series (a high series has four numbers, the fourth above 127).
bool VersionAcceptablePourMaj(const TypeVersion& ACourante, const TypeVersion& AVersion);
