/*
 * Keeps a journal of events in two places, the system log and an XML file, and gives the XML back
 * on request. Adding an event logs it, archives the current file if it has grown too large, then
 * loads, extends and rewrites that file whole; reading filters a loaded copy by category and tells
 * whether an older archive follows. A second class turns message displays into journal events and
 * answers 1 at once. A function that creates the journal is registered during static
 * initialisation.
 */
#include "relay/administration/AdminServeurJournalEvenement.h"

#include <syslog.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/Dates.h"
#include "framework/core/Path.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TAdminServeurJournalEvenement)
KV_CLASSE_IMPL(TGestionMessageJournalAdmin)

namespace
{
constexpr const char* NOM_JOURNAL = "JournalOperations";

std::string IdentSysteme()
{
  const std::string chemin = Fichiers::CheminExecutable();
  return chemin.substr(chemin.find_last_of('/') + 1);
}

int PrioriteSysteme(std::int32_t AStatut) { return AStatut >= 2 ? LOG_ERR : AStatut == 1 ? LOG_WARNING : LOG_INFO; }

std::string EnTexte(const pugi::xml_document& ADocument)
{
  std::ostringstream s;
  // The declaration written is the node Charger put in the tree; the flag only stops pugixml from
  // adding a default one of its own.
  ADocument.save(s, "\t", pugi::format_default | pugi::format_write_bom | pugi::format_no_declaration,
                 pugi::encoding_utf8);
  return s.str();
}

// The document of the journal file, or a new one when it is missing or unreadable.
void Charger(const std::string& AFichier, pugi::xml_document& ADocument)
{
  if (!Fichiers::Existe(AFichier) || !ADocument.load_file(AFichier.c_str()) || !ADocument.child("ROOT"))
  {
    ADocument.reset();
    ADocument.append_child("ROOT").append_child("EVENTS");
  }
  // pugixml's default parsing drops the declaration, so a file that had one needs it put back
  // after each load.
  if (ADocument.first_child().type() != pugi::node_declaration)
  {
    pugi::xml_node d = ADocument.prepend_child(pugi::node_declaration);
    d.append_attribute("version") = "1.0";
    d.append_attribute("encoding") = "UTF-8";
  }
  if (!ADocument.child("ROOT").child("EVENTS")) ADocument.child("ROOT").append_child("EVENTS");
}

TRef<IInterface> CreerJournal(IDossierSpecial* ADossierSpecial)
{
  return TRef<IInterface>(static_cast<IAdminJournalEvenement*>(
      NouveauRef<TAdminServeurJournalEvenement>(ADossierSpecial).get()));
}
}  // namespace

TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(IDossierSpecial* ADossierSpecial)
    : TAdminServeurJournalEvenement(TPath::Combine({ADossierSpecial->DossierDonnees(), "Journaux"}))
{
}

// FichierJournal reads FDossier, so the class has to declare FDossier before FFichier.
TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(const std::string& ADossierJournal)
    : TObjetInterfacable(true), FDossier(ADossierJournal), FFichier(FichierJournal(0))
{
}

std::string TAdminServeurJournalEvenement::FichierJournal(std::int32_t AIndice) const
{
  const std::string nom =
      AIndice == 0 ? std::string(NOM_JOURNAL) + ".xml" : std::string(NOM_JOURNAL) + "_" + std::to_string(AIndice) + ".xml";
  return TPath::Combine({FDossier, nom});
}

// The current file, once too large, becomes archive 1 and the older ones move up.
void TAdminServeurJournalEvenement::Archiver()
{
  std::error_code e;
  // When file_size fails it returns the largest value, which passes the size test, so e is looked
  // at last to stop the move.
  if (!Fichiers::Existe(FFichier) || std::filesystem::file_size(FFichier, e) < FSeuilTaille || e) return;
  std::filesystem::remove(FichierJournal(FLimiteJournaux), e);
  // From the oldest down, so that each target name is already free: with a limit of 3, 2 becomes
  // 3, then 1 becomes 2, then the current file becomes 1.
  for (std::int32_t i = FLimiteJournaux - 1; i >= 0; --i)
    if (Fichiers::Existe(FichierJournal(i))) std::filesystem::rename(FichierJournal(i), FichierJournal(i + 1), e);
}

void TAdminServeurJournalEvenement::AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                                     const std::string& AMessage)
{
  std::string categories;
  for (const auto& c : ACategories) categories += (categories.empty() ? "" : ",") + c;
  // Sent before any file work, so the system log gets the event even when the folder cannot be
  // made. Categories A and B with message M give "[A,B] M".
  EcrireJournalSysteme(IdentSysteme(), PrioriteSysteme(AStatut), "[" + categories + "] " + AMessage);

  // The journal must never stop the program: a file that cannot be written loses the event.
  if (!Fichiers::CreerDossiers(FDossier)) return;
  // Must come before the load: once the current file has been moved away, Charger starts an empty
  // document.
  Archiver();
  pugi::xml_document document;
  Charger(FFichier, document);
  pugi::xml_node evenement = document.child("ROOT").child("EVENTS").append_child("EVENT");
  evenement.append_child("DATE").text().set(MillisecondesEnIso8601(MaintenantUtcMillisecondes()).c_str());
  evenement.append_child("STATUT").text().set(std::to_string(AStatut).c_str());
  evenement.append_child("MESSAGE").text().set(AMessage.c_str());
  for (const auto& c : ACategories) evenement.append_child("CATEGORIE").text().set(c.c_str());
  Fichiers::EcrireAtomique(FFichier, EnTexte(document));
}

std::string TAdminServeurJournalEvenement::GetJournalXML(const std::vector<std::string>& ACategories,
                                                         std::int32_t AIndiceJournal)
{
  const std::string fichier = FichierJournal(AIndiceJournal);
  if (AIndiceJournal < 0 || !Fichiers::Existe(fichier)) return {};
  pugi::xml_document document;
  Charger(fichier, document);
  pugi::xml_node evenements = document.child("ROOT").child("EVENTS");
  // An empty list means no filter; otherwise one category in common is enough to keep an event.
  if (!ACategories.empty())
    for (pugi::xml_node e = evenements.child("EVENT"); e;)
    {
      // Taken first, since remove_child destroys e and its sibling links with it.
      pugi::xml_node suivant = e.next_sibling("EVENT");
      bool garde = false;
      for (pugi::xml_node c = e.child("CATEGORIE"); c && !garde; c = c.next_sibling("CATEGORIE"))
        for (const auto& categorie : ACategories) garde = garde || categorie == c.text().get();
      if (!garde) evenements.remove_child(e);
      e = suivant;
    }
  // Added to the copy in memory, not to the file: a caller can read index 0, 1, 2 and so on until
  // this says false.
  document.child("ROOT").append_child("JOURNALSUIVANT").text().set(
      Fichiers::Existe(FichierJournal(AIndiceJournal + 1)) ? "true" : "false");
  return EnTexte(document);
}

TGestionMessageJournalAdmin::TGestionMessageJournalAdmin(std::int32_t AGenre, IAdminJournalEvenement* AJournal)
    : TObjetInterfacable(true), FGenre(AGenre), FJournal(AJournal)
{
}

std::int32_t TGestionMessageJournalAdmin::AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre,
                                                          std::uint8_t, std::uint16_t, void*, bool, bool, std::uint8_t,
                                                          std::uint8_t)
{
  FJournal->AjouterEvenement({"TRACE"}, 0, ATitre + "-" + AMessage);
  return 1;
}

std::int32_t TGestionMessageJournalAdmin::AfficherMessageTemporise(const std::string& AMessage,
                                                                   const std::string& ATitre, std::int64_t,
                                                                   std::uint8_t, std::uint16_t, bool, bool,
                                                                   std::uint8_t)
{
  FJournal->AjouterEvenement({"TRACE"}, 0, ATitre + "-" + AMessage);
  return 1;
}

void RecenserAdminServeurJournalEvenement() { DefinirCreateurAdminJournalEvenement(&CreerJournal); }

namespace
{
// The comma expression runs the registration for its effect and yields true, which gives the
// constant its value.
const bool g_recense = (RecenserAdminServeurJournalEvenement(), true);
}
