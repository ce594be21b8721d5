/*
 * Keeps a journal of events as an XML tree in memory and mirrors it to a file, moving the oldest
 * events to numbered archives. An event goes through Ajouter, which adds it to the tree, lets
 * VerifierRotation archive, then writes it over the file's closing tags (AjouterAuFichier) or
 * saves the whole document (Sauver). FFd and FTaille describe the file as last written and allow
 * the short path; FFd at -1 forces a whole save. Reading goes through GetNoeudJournal, which
 * copies the wanted events into FDocumentExtraction. A small class at the end turns simple
 * messages into journal events.
 */
#include "framework/administration/AdminServeurJournalEvenement.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Path.h"
#include "platform/core/Fichiers.h"
#include "platform/core/SynchronisationDifferee.h"

KV_CLASSE_IMPL(TAdminServeurJournalEvenement)
KV_CLASSE_IMPL(TGestionMessageJournalAdmin)

namespace
{
constexpr const char* CONTEXTE_JOURNAL = "Journal des opérations";
// How a saved journal ends; an event is written over it, followed by it again.
constexpr std::string_view FIN_JOURNAL = "\r\n\t</EVENTS>\r\n</ROOT>";
constexpr std::string_view MARQUE_UTF8 = "\xEF\xBB\xBF";
// An appended event reaches the disk within this delay.
constexpr std::chrono::milliseconds DELAI_SYNCHRONISATION{1000};

bool FinitPar(std::string_view ATexte, std::string_view AFin)
{
  // The size test comes first: without it the unsigned subtraction would wrap for a text shorter
  // than its expected end.
  return ATexte.size() >= AFin.size() && ATexte.substr(ATexte.size() - AFin.size()) == AFin;
}

// AEvenement as a saved journal lays it out in its place, the last of "EVENTS": the
// document's formatting of a "ROOT" holding it alone, cut between "<EVENTS>" and the end.
std::string TexteEvenementFormate(pugi::xml_node AEvenement)
{
  pugi::xml_document d;
  d.append_child("ROOT").append_child("EVENTS").append_copy(AEvenement);
  std::ostringstream flux;
  d.save(flux, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  const std::string formate = TXMLUtils::FormaterXML(flux.str());
  constexpr std::string_view DEBUT = "<ROOT>\r\n\t<EVENTS>";
  // Both ends must be exactly as expected, and must not overlap, before the middle is cut out.
  // Otherwise the empty result makes AjouterAuFichier give up, and Ajouter saves the whole
  // document.
  if (formate.compare(0, DEBUT.size(), DEBUT) != 0 || !FinitPar(formate, FIN_JOURNAL) ||
      formate.size() < DEBUT.size() + FIN_JOURNAL.size())
    return {};
  return formate.substr(DEBUT.size(), formate.size() - DEBUT.size() - FIN_JOURNAL.size());
}

// All the bytes at APosition; false (errno set) when they were not all written.
bool EcrireToutA(int AFd, std::string_view AOctets, std::uint64_t APosition)
{
  while (!AOctets.empty())
  {
    // pwrite may take only part of the bytes: the loop moves the view and the position on by what
    // was written. A signal just restarts the call, and a result of 0 counts as a failure, so the
    // loop cannot spin.
    const ssize_t n = ::pwrite(AFd, AOctets.data(), AOctets.size(), static_cast<off_t>(APosition));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    AOctets.remove_prefix(static_cast<std::size_t>(n));
    APosition += static_cast<std::uint64_t>(n);
  }
  return true;
}

// A journal cut inside an appended event (a write a crash or a kill -9 interrupted): the
// events whole before the cut, closed as a saved journal closes. False when that does not
// give a journal either.
bool ReparerJournalCoupe(pugi::xml_document& ADocument, const std::string& AFichier)
{
  std::ifstream f(AFichier, std::ios::binary);
  std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The last complete event marks the cut: "<EVENT>A</EVENT><EVENT>B" keeps A and drops B. A
  // "</EVENT>" typed in a message cannot match, since its "<" is escaped in the file.
  const std::size_t fin = octets.rfind("</EVENT>");
  // Without one whole event there is nothing to keep; Charger then starts an empty journal, unless
  // it is in read-only mode.
  if (fin == std::string::npos) return false;
  octets.resize(fin + std::string_view("</EVENT>").size());
  octets.append(FIN_JOURNAL);
  ADocument.reset();
  return ADocument.load_buffer(octets.data(), octets.size()) && std::string(ADocument.document_element().name()) == "ROOT" &&
         ADocument.document_element().child("EVENTS");
}

void AjouterDeclaration(pugi::xml_document& ADocument)
{
  pugi::xml_node d = ADocument.prepend_child(pugi::node_declaration);
  d.append_attribute("version") = "1.0";
  d.append_attribute("encoding") = "UTF-8";
}

std::uint64_t TailleFichier(const std::string& AFichier)
{
  std::error_code e;
  const std::uintmax_t t = std::filesystem::file_size(AFichier, e);
  // An unreadable or missing file counts as 0 bytes.
  return e ? 0 : static_cast<std::uint64_t>(t);
}

bool SupprimerSiExiste(const std::string& AFichier)
{
  std::error_code e;
  if (!std::filesystem::exists(AFichier, e)) return true;
  return std::filesystem::remove(AFichier, e) && !e;
}

// What follows the first "_" of the name without its extension, when it is a number.
bool NumeroArchive(const std::string& ANom, std::int64_t& ANumero)
{
  // "JournalOperations_12.xml" loses its extension, then gives 12; "a_1_2.xml" leaves "1_2" after
  // the first "_" and is refused.
  std::string sansExtension = ANom.substr(0, ANom.rfind('.'));
  const std::size_t tiret = sansExtension.find('_');
  if (tiret == std::string::npos) return false;
  const std::string chiffres = sansExtension.substr(tiret + 1);
  // Nine digits at most, so that the number fits the int NomArchive formats.
  if (chiffres.empty() || chiffres.size() > 9) return false;
  for (char c : chiffres)
    if (c < '0' || c > '9') return false;
  ANumero = std::stoll(chiffres);
  return true;
}

// An archive entry names a file of the journal folder, never a path elsewhere.
bool EstNomArchive(const std::string& ANom)
{
  // The names come from the journal's own XML and are joined to the folder to open or delete
  // files, hence this test before each such use.
  return !ANom.empty() && ANom.find('/') == std::string::npos && ANom != "." && ANom != "..";
}

TRef<IInterface> CreerJournal(IDossierSpecial* ADossierSpecial)
{
  return TRef<IInterface>(static_cast<IAdminJournalEvenement*>(
      NouveauRef<TAdminServeurJournalEvenement>(ADossierSpecial).get()));
}
}  // namespace

TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(IDossierSpecial* ADossierSpecial)
    : TAdminServeurJournalEvenement(DossierJournauxApplication(ADossierSpecial),
                                    TypeParametresJournal{})
{
}

TAdminServeurJournalEvenement::TAdminServeurJournalEvenement(const std::string& ADossier,
                                                             const TypeParametresJournal& AParametres, bool AEnLecture)
    : TObjetInterfacable(true),
      FParametres(AParametres),
      FFichier(TPath::Combine({ADossier, AParametres.SousDossier, AParametres.NomFichier})),
      FDossierJournal(TPath::Combine({ADossier, AParametres.SousDossier})),
      FEnLecture(AEnLecture)
{
  // Created before Charger, which may call Sauver, and Sauver uses it without a test. In read-only
  // mode it stays null and Sauver returns before reaching it.
  if (!FEnLecture) FSynchronisation = std::make_unique<TSynchronisationDifferee>(DELAI_SYNCHRONISATION, FFichier);
  try
  {
    Charger();
    // The current journal counts in the limit: 50 leaves 49 archives. A limit of 0 skips the
    // purge, which also keeps the subtraction from wrapping. The file is rewritten only when an
    // entry went.
    if (!FEnLecture && FParametres.LimiteJournaux >= 1 && PurgerListe(FParametres.LimiteJournaux - 1)) Sauver();
  }
  catch (const std::exception&)
  {
    // The object is still built after a failure; if the tree has no "EVENTS", the next event calls
    // Charger again.
    SignalerExceptionCouranteJournalSysteme(CONTEXTE_JOURNAL, FFichier);
  }
}

TAdminServeurJournalEvenement::~TAdminServeurJournalEvenement()
{
  // What was appended reaches the disk before the journal goes.
  FSynchronisation.reset();
  // Closed after the synchroniser is gone, so the descriptor stays open for as long as that object
  // may use it.
  FermerFichier();
}

// May be called repeatedly. With FFd at -1, AjouterAuFichier refuses, so the next event is saved
// whole.
void TAdminServeurJournalEvenement::FermerFichier()
{
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (FSynchronisation) FSynchronisation->Suivre(-1);
}

std::string TAdminServeurJournalEvenement::NomArchive(std::int64_t ANumero) const
{
  // One "%d" becomes at most 11 characters, so 32 spare bytes cover the number and the final zero.
  // With the default format, 12 gives "JournalOperations_12.xml".
  std::vector<char> texte(FParametres.FormatArchive.size() + 32);
  std::snprintf(texte.data(), texte.size(), FParametres.FormatArchive.c_str(), static_cast<int>(ANumero));
  return texte.data();
}

IDOMNode TAdminServeurJournalEvenement::Evenements() const
{
  // Each pugixml step on a null node gives a null node again, so a document without a root needs
  // no test of its own.
  return FDocument ? FDocument->Document().document_element().child("EVENTS") : pugi::xml_node();
}

// Replaces the tree with what the file holds: read as it is, else repaired after a cut, else,
// unless read-only, a new empty journal. After a plain load the file stays closed, so the first
// event added is followed by a whole save.
void TAdminServeurJournalEvenement::Charger()
{
  FermerFichier();
  FDocument = CreerDocumentDom();
  pugi::xml_document& d = FDocument->Document();
  const bool existe = Fichiers::Existe(FFichier);
  // Well-formed XML is not enough: without "ROOT" and "EVENTS" the later steps would have nowhere
  // to put an event.
  bool lu = existe && d.load_file(FFichier.c_str()) && std::string(d.document_element().name()) == "ROOT" &&
            d.document_element().child("EVENTS");
  const bool repare = !lu && existe && ReparerJournalCoupe(d, FFichier);
  if (lu || repare)
  {
    pugi::xml_node liste = d.document_element().child("JOURNAUXPRECEDENTS");
    // A list without its counter gets it from the archive names: entries numbered 3 and 7 give 7,
    // so the next archive takes 8. Names without a usable number are passed over.
    if (liste && !liste.attribute("INDICEMAX"))
    {
      std::int64_t maximum = 0;
      for (pugi::xml_node j = liste.child("JOURNAL"); j; j = j.next_sibling("JOURNAL"))
      {
        std::int64_t n = 0;
        if (NumeroArchive(j.child_value(), n) && n > maximum) maximum = n;
      }
      liste.append_attribute("INDICEMAX") = static_cast<long long>(maximum);
    }
    // The cut event is gone; the file is made whole again at once.
    if (repare && !FEnLecture) Sauver();
    return;
  }
  // Another program's journal is only read: a damaged one is left as it is.
  if (FEnLecture)
  {
    // No document means no journal: GetNoeudJournal then returns an empty node and does not try to
    // load again.
    FDocument = nullptr;
    return;
  }
  // A failed load may have left part of a tree behind.
  d.reset();
  AjouterDeclaration(d);
  pugi::xml_node racine = d.append_child("ROOT");
  // The list goes before "EVENTS", which must stay the last child of "ROOT" for appends to work. A
  // counter of 0 makes the first archive number 1.
  racine.append_child("JOURNAUXPRECEDENTS").append_attribute("INDICEMAX") = "0";
  racine.append_child("EVENTS");
  Sauver();
}

void TAdminServeurJournalEvenement::Sauver()
{
  if (FEnLecture) return;
  // The save puts another file at this path, so a descriptor on the old one must not serve any
  // longer. If the write then fails, FFd is already -1 and the next event tries a whole save
  // again.
  FermerFichier();
  Fichiers::CreerDossiers(FDossierJournal);
  // The mark's three bytes are part of the file, and so of FTaille, from which append positions
  // are computed.
  const std::string octets = std::string(MARQUE_UTF8) + TXMLUtils::DocumentEnChaine(FDocument.get(), true);
  int fd = -1;
  if (!Fichiers::EcrireAtomique(
          FFichier, [&](int AFd) { return Fichiers::EcrireTout(AFd, octets.data(), octets.size()); }, &fd))
    throw EFCreateError(FormaterDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "rename " + FFichier));
  // Kept open for the next events only when it ends as they expect (not while "EVENTS" is empty).
  if (!FinitPar(octets, FIN_JOURNAL))
  {
    ::close(fd);
    return;
  }
  // The object owns the descriptor from here on; FermerFichier closes it.
  FFd = fd;
  FTaille = octets.size();
  FSynchronisation->Suivre(FFd);
}

bool TAdminServeurJournalEvenement::AjouterAuFichier(IDOMNode AEvenement)
{
  if (FFd < 0 || FTaille < FIN_JOURNAL.size()) return false;
  // Still the file written here, as it was left: not replaced, moved away, nor changed.
  struct stat chemin {}, ouvert {};
  // The same device and inode show that the path still leads to the open file, and the size that
  // nobody lengthened or shortened it. A mismatch sends the event through a whole save, which
  // replaces the file found there.
  if (::stat(FFichier.c_str(), &chemin) != 0 || ::fstat(FFd, &ouvert) != 0 || chemin.st_dev != ouvert.st_dev ||
      chemin.st_ino != ouvert.st_ino || static_cast<std::uint64_t>(ouvert.st_size) != FTaille)
    return false;
  const std::string texte = TexteEvenementFormate(AEvenement);
  if (texte.empty()) return false;
  // The closing tags take 21 bytes: in a file of 1000 an event of 200 is written at 979, followed
  // by the tags, for a new size of 1200.
  const std::uint64_t position = FTaille - FIN_JOURNAL.size();
  // A write that fails half way is made good by the whole save that follows.
  if (!EcrireToutA(FFd, texte + std::string(FIN_JOURNAL), position)) return false;
  FTaille = position + texte.size() + FIN_JOURNAL.size();
  // Asks for the delayed synchronisation and goes on: the bytes are in the file, though not yet
  // necessarily on the disk.
  FSynchronisation->Demander();
  return true;
}

// The list runs from newest to oldest, so the cut starts at its end: with 52 entries and a maximum
// of 49, the last three go. Only the tree changes here; the caller has to save it.
bool TAdminServeurJournalEvenement::PurgerListe(std::uint32_t AMaximum)
{
  pugi::xml_node liste = FDocument ? FDocument->Document().document_element().child("JOURNAUXPRECEDENTS") : pugi::xml_node();
  if (!liste) return false;
  // Gathered first, because the loop below goes backwards and removes nodes on its way.
  std::vector<pugi::xml_node> entrees;
  for (pugi::xml_node j = liste.child("JOURNAL"); j; j = j.next_sibling("JOURNAL")) entrees.push_back(j);
  bool retire = false;
  for (std::size_t i = entrees.size(); i > AMaximum; --i)
  {
    const std::string nom = entrees[i - 1].child_value();
    // A file that cannot be deleted stops the purge and keeps its entry, so a later purge tries
    // again. An entry that is no plain file name is dropped without touching any file.
    if (EstNomArchive(nom) && !SupprimerSiExiste(TPath::Combine({FDossierJournal, nom}))) break;
    liste.remove_child(entrees[i - 1]);
    retire = true;
  }
  return retire;
}

void TAdminServeurJournalEvenement::AjouterEvenement(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                                     const std::string& AMessage)
{
  Ajouter(ACategories, AStatut, AMessage, nullptr);
}

void TAdminServeurJournalEvenement::AjouterEvenementJournal(const std::vector<std::string>& ACategories,
                                                            std::int32_t AStatut, IEvenementJournal* AEvenement)
{
  // The empty message is replaced in Ajouter by the event's own text.
  Ajouter(ACategories, AStatut, std::string(), AEvenement);
}

void TAdminServeurJournalEvenement::Ajouter(const std::vector<std::string>& ACategories, std::int32_t AStatut,
                                            const std::string& AMessage, IEvenementJournal* AEvenement)
{
  // The callers count on a write that never raises: a failure loses the event and says why.
  try
  {
    if (FEnLecture) return;
    // The tree may be missing when the load at construction failed.
    if (!Evenements()) Charger();
    // Built apart: an event object or obfuscator that raises leaves the journal as it was.
    pugi::xml_document brouillon;
    pugi::xml_node evenement = brouillon.append_child("EVENT");
    std::string message = AMessage;
    if (AEvenement)
    {
      // The event's own fields come first in "EVENT", ahead of the categories, status, message and
      // date added below.
      message = AEvenement->GetTexte();
      TFSSerialisationXml::SerialiserDansXml(evenement, AEvenement);
    }
    // Runs before the copy and before "MESSAGE" is set, so that both receive the text it has
    // changed.
    if (FOffuscateur) FOffuscateur->Offusquer(evenement, message);
    if (FRecopie) FRecopie(AStatut, message);
    for (const std::string& c : ACategories) evenement.append_child("CATEGORIE").text().set(c.c_str());
    evenement.append_child("STATUT").text().set(std::to_string(AStatut).c_str());
    evenement.append_child("MESSAGE").text().set(message.c_str());
    evenement.append_child("DATE").text().set(MaintenantLocalIso8601(true, true).c_str());
    // The node inside the journal, not the draft's, is what AjouterAuFichier formats.
    const pugi::xml_node ajoute = Evenements().append_copy(evenement);
    // The order matters: after a rotation the file no longer matches the tree, so no append is
    // tried. If Sauver raises, the event stays in the tree and goes out with the next whole save.
    if (VerifierRotation() || !AjouterAuFichier(ajoute)) Sauver();
  }
  catch (const std::exception&)
  {
    SignalerExceptionCouranteJournalSysteme(CONTEXTE_JOURNAL, FFichier);
  }
}

bool TAdminServeurJournalEvenement::VerifierRotation()
{
  try
  {
    pugi::xml_node evenementsCourants = Evenements();
    std::size_t n = 0;
    for (pugi::xml_node e = evenementsCourants.first_child(); e; e = e.next_sibling()) ++n;
    // The usual batch is LotRotation; once the file has reached SeuilTaille, it is half the events
    // instead, however few there are.
    std::size_t b = FParametres.LotRotation;
    // The file as last written, before this event.
    if ((FFd >= 0 ? FTaille : TailleFichier(FFichier)) >= FParametres.SeuilTaille) b = n / 2;
    // At least as many events stay as leave: with a batch of 500, nothing moves before the 1000th.
    // By size, 301 events give a batch of 150 and leave 151. A single event gives 0 and is not
    // rotated.
    if (b == 0 || n < 2 * b) return false;

    // Makes room for the archive about to be added: a limit of 50 leaves 48, then 49 with the new
    // one, and the current journal makes 50.
    if (FParametres.LimiteJournaux >= 2) PurgerListe(FParametres.LimiteJournaux - 2);
    pugi::xml_node racine = FDocument->Document().document_element();
    pugi::xml_node liste = racine.child("JOURNAUXPRECEDENTS");
    // Inserted before "EVENTS", whose closing tag must stay next to that of "ROOT" for the
    // appends.
    if (!liste) liste = racine.insert_child_before("JOURNAUXPRECEDENTS", evenementsCourants);
    // Numbering goes on from the highest number used, even if that archive has since been purged;
    // without the attribute it starts at 1.
    std::int64_t k = liste.attribute("INDICEMAX").as_llong(0) + 1;
    // A number whose file cannot be deleted is skipped.
    while (!SupprimerSiExiste(TPath::Combine({FDossierJournal, NomArchive(k)}))) ++k;
    const std::string nom = NomArchive(k);

    TRef<IDOMDocument> archive = CreerDocumentDom();
    pugi::xml_document& a = archive->Document();
    AjouterDeclaration(a);
    // The archive starts as a full copy, then loses the archive list and every event from index b
    // on, which leaves the b oldest.
    pugi::xml_node copie = a.append_copy(racine);
    copie.remove_child("JOURNAUXPRECEDENTS");
    pugi::xml_node evenementsCopie = copie.child("EVENTS");
    std::size_t i = 0;
    for (pugi::xml_node e = evenementsCopie.first_child(); e;)
    {
      // Taken before the removal, after which e can no longer lead to its neighbour.
      pugi::xml_node suivant = e.next_sibling();
      if (i++ >= b) evenementsCopie.remove_child(e);
      e = suivant;
    }
    Fichiers::CreerDossiers(FDossierJournal);
    // Written before the events leave the current tree, so an exception here loses none. If the
    // program stops before the next save, the file on disk still has the old counter: the same
    // number comes up again and the leftover archive is replaced.
    TXMLUtils::SauverDocument(archive.get(), TPath::Combine({FDossierJournal, nom}));

    if (pugi::xml_attribute indice = liste.attribute("INDICEMAX"))
      indice = static_cast<long long>(k);
    else
      liste.append_attribute("INDICEMAX") = static_cast<long long>(k);
    // The same b oldest events that the archive kept.
    for (std::size_t r = 0; r < b && evenementsCourants.first_child(); ++r)
      evenementsCourants.remove_child(evenementsCourants.first_child());
    // Put first, which makes the newest archive index 1 for the readers.
    liste.prepend_child("JOURNAL").text().set(nom.c_str());
    return true;
  }
  catch (const std::exception&)
  {
    // Caught here rather than in Ajouter, so that the new event is still saved when the rotation
    // fails.
    SignalerExceptionCouranteJournalSysteme(CONTEXTE_JOURNAL, FFichier);
    // The document may have changed half way: it is written whole.
    return true;
  }
}

// Index 0 is the current journal and needs no file test; 1 is the newest archive. A listed archive
// counts only if its file is there, so the page flags do not point to a deleted one.
bool TAdminServeurJournalEvenement::JournalExiste(IDOMNode AListe, std::int32_t AIndice) const
{
  if (AIndice == 0) return true;
  if (AIndice < 0) return false;
  std::int32_t i = 0;
  for (pugi::xml_node j = AListe.child("JOURNAL"); j; j = j.next_sibling("JOURNAL"))
    if (++i == AIndice)
    {
      const std::string nom = j.child_value();
      return EstNomArchive(nom) && Fichiers::Existe(TPath::Combine({FDossierJournal, nom}));
    }
  return false;
}

IDOMNode TAdminServeurJournalEvenement::GetNoeudJournal(const std::vector<std::string>& ACategories,
                                                        std::int32_t AIndiceJournal)
{
  try
  {
    // Only a journal opened for writing is loaded again, since Charger may create or replace the
    // file.
    if (!FDocument && !FEnLecture) Charger();
    if (!FDocument) return {};
    const pugi::xml_node liste = FDocument->Document().document_element().child("JOURNAUXPRECEDENTS");
    if (!liste) return {};
    // "Previous" means newer and "next" older: with two archives present, index 2 has a previous
    // one and no next.
    bool precedent = false;
    bool suivant = false;
    TRef<IDOMDocument> source;
    if (AIndiceJournal == 0)
    {
      // Shares the live tree, which is only read from here on.
      source = FDocument;
      suivant = JournalExiste(liste, 1);
    }
    else
    {
      precedent = JournalExiste(liste, AIndiceJournal - 1);
      suivant = JournalExiste(liste, AIndiceJournal + 1);
      // Also rejects negative indexes and names that are not plain file names, before the path is
      // built below.
      if (!JournalExiste(liste, AIndiceJournal)) return {};
      std::int32_t i = 0;
      std::string nom;
      for (pugi::xml_node j = liste.child("JOURNAL"); j; j = j.next_sibling("JOURNAL"))
        if (++i == AIndiceJournal) nom = j.child_value();
      source = CreerDocumentDom();
      if (!source->Document().load_file(TPath::Combine({FDossierJournal, nom}).c_str())) return {};
    }
    // The result lives in a document of its own, kept until the next extraction: the
    // current journal's tree never holds it.
    FDocumentExtraction = CreerDocumentDom();
    pugi::xml_node racine = FDocumentExtraction->Document().append_child("ROOT");
    racine.append_child("JOURNALPRECEDENT").text().set(precedent ? "true" : "false");
    racine.append_child("JOURNALSUIVANT").text().set(suivant ? "true" : "false");
    pugi::xml_node evenements = racine.append_child("EVENTS");
    // Categories are compared in code: no outside text enters an XPath expression.
    std::vector<std::string> categories;
    for (const std::string& c : ACategories)
    {
      std::string nette;
      // These characters are dropped from the requested names only: "A.B" is looked up as "AB". A
      // name left empty still filters, and matches only an empty category.
      for (char ch : c)
        if (ch != '/' && ch != '.' && ch != '"') nette += ch;
      categories.push_back(nette);
    }
    const pugi::xml_node evenementsSource = source->Document().child("ROOT").child("EVENTS");
    for (pugi::xml_node e = evenementsSource.child("EVENT"); e; e = e.next_sibling("EVENT"))
    {
      // Without requested categories all events are kept; otherwise one match is enough, and the
      // search stops there.
      bool garde = categories.empty();
      for (pugi::xml_node c = e.child("CATEGORIE"); c && !garde; c = c.next_sibling("CATEGORIE"))
        for (const std::string& categorie : categories) garde = garde || categorie == c.child_value();
      if (garde) evenements.append_copy(e);
    }
    return racine;
  }
  catch (const std::exception&)
  {
    SignalerExceptionCouranteJournalSysteme(CONTEXTE_JOURNAL, FFichier);
    return {};
  }
}

std::string TAdminServeurJournalEvenement::GetJournalXML(const std::vector<std::string>& ACategories,
                                                         std::int32_t AIndiceJournal)
{
  const IDOMNode noeud = GetNoeudJournal(ACategories, AIndiceJournal);
  // Tested before serialising: after a failure FDocumentExtraction may still hold the previous
  // extraction.
  if (!noeud) return {};
  return TXMLUtils::DocumentEnChaine(FDocumentExtraction.get(), false);
}

std::string TAdminServeurJournalEvenement::GetExtraction(const std::vector<TypeChampDescripteur>& ADescripteur)
{
  // The extractor receives the path, not the tree. Without an extractor the result is empty.
  return FExtracteur ? FExtracteur->Extraire(FFichier, ADescripteur) : std::string();
}

TRef<IDOMDocument> TAdminServeurJournalEvenement::GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                                     std::int32_t AIndiceJournal)
{
  // The caller gets a copy of its own, which the next extraction does not touch; it stays empty
  // when there is no such journal.
  TRef<IDOMDocument> d = CreerDocumentDom();
  const IDOMNode noeud = GetNoeudJournal(ACategories, AIndiceJournal);
  if (noeud) d->Document().append_copy(noeud);
  return d;
}

TRef<IDOMDocument> TAdminServeurJournalEvenement::GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur)
{
  return ChargerDocumentDom(GetExtraction(ADescripteur));
}

TGestionMessageJournalAdmin::TGestionMessageJournalAdmin(std::int32_t AGenre, IAdminJournalEvenement* AJournal)
    : TObjetInterfacable(true), FGenre(AGenre), FJournal(AJournal)
{
}

std::int32_t TGestionMessageJournalAdmin::AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre,
                                                          std::uint8_t, std::uint16_t, void*, bool, bool, std::uint8_t,
                                                          std::uint8_t)
{
  // Nothing is displayed and no answer awaited: the title and text are joined, "Relais" and "prêt"
  // giving "Relais-prêt", with status 0. The result is 1 whatever buttons were asked for.
  FJournal->AjouterEvenement({"TRACE"}, 0, ATitre + "-" + AMessage);
  return 1;
}

std::int32_t TGestionMessageJournalAdmin::AfficherMessageTemporise(const std::string& AMessage,
                                                                   const std::string& ATitre, std::int64_t,
                                                                   std::uint8_t, std::uint16_t, bool, std::uint8_t,
                                                                   std::uint8_t)
{
  // The delay is ignored: the message is logged at once, as in AfficherMessage.
  FJournal->AjouterEvenement({"TRACE"}, 0, ATitre + "-" + AMessage);
  return 1;
}

// Only hands over the creation function; the journal itself is built when that function is called.
void RecenserAdminServeurJournalEvenement() { DefinirCreateurAdminJournalEvenement(&CreerJournal); }

namespace
{
// The comma expression runs the registration while the program's static objects are initialised,
// and the constant merely gives it a place to happen.
const bool g_recense = (RecenserAdminServeurJournalEvenement(), true);
}
