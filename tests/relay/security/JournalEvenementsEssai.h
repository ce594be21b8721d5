// An operations journal that keeps what it is given, registered in the extension
// dictionary for the time of a test.
#pragma once

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/DictionnaireExtensions.h"

// Test double for the journal interface: AjouterEvenement stores its arguments as one entry, and
// Messages gives the stored texts back in order of arrival. The setters ignore their argument and
// the journal getters return empty values, so code that calls them gets an answer but leaves no
// trace here.
class TJournalEvenementsEssai : public TObjetInterfacable, public virtual IAdminJournalEvenement
{
  KV_CLASSE(TJournalEvenementsEssai, TObjetInterfacable)
  KV_INTERFACES(IAdminJournalEvenement)
  struct TEntree
  {
    std::vector<std::string> Categories;
    std::int32_t Statut;
    std::string Message;
  };
  TJournalEvenementsEssai() : TObjetInterfacable(true) {}
  void AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                        const std::string& AMessage) override
  {
    Entrees.push_back({ACategories, AStatut, AMessage});
  }
  // An event object in place of a text marks the running test as failed. ADD_FAILURE does not
  // throw, so the caller goes on normally.
  void AjouterEvenementJournal(const std::vector<std::string>&, std::int32_t, IEvenementJournal*) override
  {
    ADD_FAILURE() << "plain messages only";
  }
  void SetOffuscateur(IOffuscateur*) override {}
  void SetExtracteur(IExtracteurJournalEvenement*) override {}
  std::string GetNomFichier() override { return {}; }
  std::string GetJournalXML(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string GetExtraction(const std::vector<TypeChampDescripteur>&) override { return {}; }
  IDOMNode GetNoeudJournal(const std::vector<std::string>&, std::int32_t) override { return {}; }
  // The text comes back unmarked, so a test can compare messages with plain strings.
  std::string MarquerDonneeSensible(const std::string& ATexte) override { return ATexte; }

  std::vector<std::string> Messages() const
  {
    std::vector<std::string> r;
    for (const TEntree& e : Entrees) r.push_back(e.Message);
    return r;
  }
  std::vector<TEntree> Entrees;
};
inline KV_CLASSE_IMPL(TJournalEvenementsEssai)

// Registers a journal under IAdminJournalEvenement while it lives.
class TJournalEvenementsEnregistre
{
public:
  // The same object is reachable through the dictionary and through Journal, so a test reads the
  // entries that the code under test wrote.
  TJournalEvenementsEnregistre() : Journal(NouveauRef<TJournalEvenementsEssai>())
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IAdminJournalEvenement::IID,
                                                       TRef<IAdminJournalEvenement>(Journal.get()));
  }
  // The body runs before the Journal member is released, so the dictionary entry goes first.
  ~TJournalEvenementsEnregistre() { TSingletonDictionnaireExtensions::SupprimerExtension(IAdminJournalEvenement::IID); }
  // A copy would remove the shared registration when destroyed, while the first object still
  // relied on it.
  TJournalEvenementsEnregistre(const TJournalEvenementsEnregistre&) = delete;
  TJournalEvenementsEnregistre& operator=(const TJournalEvenementsEnregistre&) = delete;
  TRef<TJournalEvenementsEssai> Journal;
};
