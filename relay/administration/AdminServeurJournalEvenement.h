// The relay's operations journal: "JournalOperations.xml" in the "Journaux" folder
// of the data folder (ROOT/EVENTS/EVENT with DATE, STATUT, MESSAGE, CATEGORIE),
// each event also sent to the system journal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/I_MessageSimple.h"
#include "framework/core/ObjetInterfacable.h"

class IDossierSpecial;
class IDOMDocument;

class IAdminJournalEvenement : public virtual IInterface
{
public:
  KV_INTERFACE("{24A6FF4A-5EB8-4B68-8A9A-7972CABB2CAF}")
  // AStatut: 0 information, 1 warning, 2 error.
  virtual void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                const std::string& AMessage) = 0;
};

class ISourceJournalEvenements : public virtual IInterface
{
public:
  KV_INTERFACE("{DFF49C21-9B87-4347-9238-F965F93028EA}")
  // The XML text of journal AIndiceJournal (0 the current one), keeping the events
  // of the given categories (all when none); empty when that journal does not exist.
  virtual std::string GetJournalXML(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) = 0;
};

class TAdminServeurJournalEvenement : public TObjetInterfacable,
                                      public virtual IAdminJournalEvenement,
                                      public virtual ISourceJournalEvenements
{
  KV_CLASSE(TAdminServeurJournalEvenement, TObjetInterfacable)
  KV_INTERFACES(IAdminJournalEvenement, ISourceJournalEvenements)
  explicit TAdminServeurJournalEvenement(IDossierSpecial* ADossierSpecial);
  // A journal in the given folder (tests).
  explicit TAdminServeurJournalEvenement(const std::string& ADossierJournal);

  void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                        const std::string& AMessage) override;
  std::string GetJournalXML(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;

  const std::string& Fichier() const { return FFichier; }

private:
  std::string FichierJournal(std::int32_t AIndice) const;
  void Archiver();

  std::string FDossier;
  std::string FFichier;
  std::uint64_t FSeuilTaille = 512000;
  std::int32_t FLimiteJournaux = 50;
};

// The relay's simple messages: written to the operations journal under "TRACE".
class TGestionMessageJournalAdmin : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TGestionMessageJournalAdmin, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TGestionMessageJournalAdmin(std::int32_t AGenre, IAdminJournalEvenement* AJournal);

  std::int32_t AfficherMessage(bool AModal, const std::string& AMessage, const std::string& ATitre,
                               std::uint8_t AGenre, std::uint16_t ABoutons, void* AControle, bool AAjusterLargeur,
                               bool ALiberer, std::uint8_t ACaseACocher, std::uint8_t AOptions) override;
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string& ATitre, std::int64_t ADelai,
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool AFlag1, bool AFlag2,
                                        std::uint8_t AOptions) override;
  std::int32_t GenreGestionnaire() override { return FGenre; }

private:
  std::int32_t FGenre;
  TRef<IAdminJournalEvenement> FJournal;
};

// Installs the journal's creation in the application object's common build.
void RecenserAdminServeurJournalEvenement();
