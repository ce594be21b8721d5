// The relay's operations journal: dated events (local dates with their offset) with
// categories, a status and a message, in "Journaux/JournalOperations/JournalOperations.xml"
// of the data folder; the 500 oldest events, or the oldest half past 512,000 bytes, rotate
// into numbered archives "JournalOperations_<n>.xml" listed newest first in the current file
// (49 kept). Read back page by page, filtered by categories, by the administration console;
// another program's journal opens read-only. A failed write never raises: it goes to syslog.
// An event is written over the file's closing tags, followed by them again, the bytes a
// whole save would give: once written it survives the relay's crash or kill -9, and it
// reaches the disk within a second (one fdatasync off the loop for the writes of that
// second). A rotation, or a file another changed, is written whole and atomically. A file
// cut inside an event (a write that a crash interrupted) keeps the events before the cut.
// Main thread only: it takes no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/application/I_EvenementJournal.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"

class IDossierSpecial;
class TSynchronisationDifferee;

// Masks what a message marks between "<*" and "*>"; it sees the "EVENT" element first.
class IOffuscateur : public virtual IInterface
{
public:
  KV_INTERFACE("{6E2A7C41-3B95-4D18-A2F7-90C1D5E8B364}")
  virtual void Offusquer(IDOMNode AEvenement, std::string& AMessage) = 0;
};

class IExtracteurJournalEvenement : public virtual IInterface
{
public:
  KV_INTERFACE("{A83D5F12-C947-4E6B-8B20-1F7E4A9D6C05}")
  virtual std::string Extraire(const std::string& AFichierJournal, const std::vector<TypeChampDescripteur>& ADescripteur) = 0;
};

class IAdminJournalEvenement : public virtual IInterface
{
public:
  KV_INTERFACE("{24A6FF4A-5EB8-4B68-8A9A-7972CABB2CAF}")
  // AStatut: 0 information, 1 warning, 2 error. Never raises: a failure loses the event
  // and is reported to the system journal.
  virtual void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                const std::string& AMessage) = 0;
  virtual void AjouterEvenementJournal(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                       IEvenementJournal* AEvenement) = 0;
  virtual void SetOffuscateur(IOffuscateur* AOffuscateur) = 0;
  virtual void SetExtracteur(IExtracteurJournalEvenement* AExtracteur) = 0;
  virtual std::string GetNomFichier() = 0;
  // Journal AIndiceJournal (0 the current one, 1 the most recent archive…) keeping the
  // events of any of the categories (all when none); empty when there is none.
  virtual std::string GetJournalXML(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) = 0;
  virtual std::string GetExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) = 0;
  // Valid until the next extraction.
  virtual IDOMNode GetNoeudJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) = 0;
  virtual std::string MarquerDonneeSensible(const std::string& ATexte) = 0;
};

// How a journal is laid out and rotated.
struct TypeParametresJournal
{
  std::string SousDossier = "JournalOperations";
  std::string FormatArchive = "JournalOperations_%d.xml";
  std::string NomFichier = "JournalOperations.xml";
  std::uint32_t LotRotation = 500;
  std::uint32_t LimiteJournaux = 50;
  std::uint64_t SeuilTaille = 512000;
};

class TAdminServeurJournalEvenement : public TObjetInterfacable,
                                      public virtual IAdminJournalEvenement,
                                      public virtual ISourceJournalEvenements
{
  KV_CLASSE(TAdminServeurJournalEvenement, TObjetInterfacable)
  KV_INTERFACES(IAdminJournalEvenement, ISourceJournalEvenements)
  // The relay's journal, in the "Journaux" folder of the data folder.
  explicit TAdminServeurJournalEvenement(IDossierSpecial* ADossierSpecial);
  // A journal in ADossier's subfolder. A damaged or missing file is replaced at once by
  // an empty journal, and the archive list is cut to the limit. AEnLecture: another
  // program's journal, only read: nothing is created, replaced or deleted.
  TAdminServeurJournalEvenement(const std::string& ADossier, const TypeParametresJournal& AParametres,
                                bool AEnLecture = false);
  ~TAdminServeurJournalEvenement() override;

  void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                        const std::string& AMessage) override;
  void AjouterEvenementJournal(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                               IEvenementJournal* AEvenement) override;
  void SetOffuscateur(IOffuscateur* AOffuscateur) override { FOffuscateur = AOffuscateur; }
  void SetExtracteur(IExtracteurJournalEvenement* AExtracteur) override { FExtracteur = AExtracteur; }
  std::string GetNomFichier() override { return FFichier; }
  virtual std::string GetJournalXML(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;
  std::string GetExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  IDOMNode GetNoeudJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;
  std::string MarquerDonneeSensible(const std::string& ATexte) override { return "<*" + ATexte + "*>"; }
  // Called with each event's status and message as written (after the obfuscator), also
  // when the file cannot be written; the program decides what else sees it.
  void SetRecopie(std::function<void(std::int32_t AStatut, const std::string& AMessage)> ARecopie)
  {
    FRecopie = std::move(ARecopie);
  }

  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;

private:
  void Charger();
  // The "EVENTS" element of the current journal (null without one).
  IDOMNode Evenements() const;
  // The whole document, atomically; the file is then kept open for the appends.
  void Sauver();
  // AEvenement, the last of "EVENTS", written over the file's closing tags; false when the
  // file is not the one last written here (replaced, changed) or the write failed.
  bool AjouterAuFichier(IDOMNode AEvenement);
  void FermerFichier();
  void Ajouter(const std::vector<std::string>& ACategories, std::int32_t AStatut, const std::string& AMessage,
               IEvenementJournal* AEvenement);
  // True when events went to an archive.
  bool VerifierRotation();
  // Cuts the archive list to AMaximum entries, deleting their files; true when any went.
  bool PurgerListe(std::uint32_t AMaximum);
  bool JournalExiste(IDOMNode AListe, std::int32_t AIndice) const;
  std::string NomArchive(std::int64_t ANumero) const;

  TypeParametresJournal FParametres;
  TRef<IDOMDocument> FDocument;
  std::string FFichier;
  std::string FDossierJournal;
  TRef<IDOMDocument> FDocumentExtraction;
  TRef<IOffuscateur> FOffuscateur;
  TRef<IExtracteurJournalEvenement> FExtracteur;
  std::function<void(std::int32_t, const std::string&)> FRecopie;
  bool FEnLecture = false;
  // The current file as last written here, open while an event can be written over its
  // closing tags (-1: the next event writes it whole), and its size.
  int FFd = -1;
  std::uint64_t FTaille = 0;
  std::unique_ptr<TSynchronisationDifferee> FSynchronisation;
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
                                        std::uint8_t AGenre, std::uint16_t ABoutons, bool AFlag1, std::uint8_t AEmpilable,
                                        std::uint8_t AOptions) override;
  std::int32_t GenreGestionnaire() override { return FGenre; }

private:
  std::int32_t FGenre;
  TRef<IAdminJournalEvenement> FJournal;
};

// Installs the journal's creation in the application object's common build.
void RecenserAdminServeurJournalEvenement();
