/*
 * Keeps one XML settings file as a document in memory, with a root element named ROOT.
 * Construction settles the path, the version text and the named lock, then reads the file at once
 * through LireFichier and LireDocument. A file that cannot be used either raises
 * EParametresIncorrects (strict) or goes through MettreDeCote, which leaves empty settings.
 * Callers then look up and add nodes in memory, and their changes reach the disk when
 * EcrireFichier runs. Reading, writing and the watcher share FDerniereModification, the file date
 * this object last took note of, by which a change made elsewhere is told from its own writes.
 */
#include "framework/application/PersistanceParametresApplicatif.h"

#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <pugixml.hpp>
#include <thread>

#include "framework/application/EmpreinteMd5.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/ImplListePersistanceParametresApplicatif.h"
#include "framework/application/SurveillantModificationFichier.h"
#include "framework/application/VerrousNommes.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Chaines.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/Unicode.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TPersistanceParametresApplicatif)

namespace
{
// Another process holding the file that long is stuck; we go on without the lock
// (the atomic replacement still keeps the file whole).
constexpr std::int64_t DelaiMaxVerrou = 30000;

// Passes the watcher's notice on to the persistence, which compares dates itself before telling
// anyone. The file name received is ignored because each instance serves a single persistence.
// Errors of the watch are dropped: with a handler set, EcrireFichier still compares the dates
// before it writes.
class TTraitementModifExternePersistanceApplicatif : public TObjetInterfacable,
                                                     public virtual ITraitementSurModificationFichier
{
  KV_CLASSE(TTraitementModifExternePersistanceApplicatif, TObjetInterfacable)
  KV_INTERFACES(ITraitementSurModificationFichier)
  explicit TTraitementModifExternePersistanceApplicatif(IPersistanceParametresApplicatifPartages* APersistance)
      : TObjetInterfacable(true), FPersistance(APersistance)
  {
  }
  void SurModificationFichier(const std::string&) override { FPersistance->VerifierModifExterne(); }
  void SurErreurSurveillance(const std::string&, const Exception&) override {}

private:
  IPersistanceParametresApplicatifPartages* FPersistance;  // the persistence owns the watcher that owns us
};

std::string NomProgramme()
{
  // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole text is kept.
  // The last extension goes, "/opt/a/relais.bin" giving "relais", but a leading dot does not count
  // as one: ".relais" stays whole.
  std::string nom = Fichiers::CheminExecutable();
  nom = nom.substr(nom.find_last_of('/') + 1);
  const auto point = nom.find_last_of('.');
  if (point != std::string::npos && point > 0) nom.erase(point);
  return nom;
}

std::string TexteVersionProgramme()
{
  // The version the application registered comes first; the executable's own version serves when
  // no application information is available.
  TRef<IInformationApplication> info;
  if (TryGetInformationApplication(info)) return info->Version().EnChaine(".");
  return VersionExecutable().EnChaine(".");
}

// A missing attribute, a text that is not an integer and a number outside the 32-bit range all
// count as version 1, so a badly written node never stops a reading. Compare GetVersion, which
// raises on a bad number.
std::int32_t VersionNoeud(IDOMNode ANoeud)
{
  const std::string v = TXMLUtils::ValeurAttribut(ANoeud, "VERSION");
  std::int64_t n = 0;
  if (v.empty() || !TexteEnEntier64(v, n) || n < INT32_MIN || n > INT32_MAX) return 1;
  return static_cast<std::int32_t>(n);
}

std::string DateFichier(std::time_t ADate, const char* AFormat)
{
  std::tm l{};
  localtime_r(&ADate, &l);
  // The longest format in use, "%Y_%m_%d_%H_%M_%S", gives 19 characters and the final zero. When
  // the result does not fit, strftime leaves the buffer's content undefined and the return value
  // is not tested here, so a longer format needs a larger buffer.
  char tampon[32];
  std::strftime(tampon, sizeof tampon, AFormat, &l);
  return tampon;
}

// The first node nested deeper than AMax levels, in document order; none when there is none.
// A walk without recursion: the depth is what it checks.
IDOMNode NoeudTropProfond(pugi::xml_node ADocument, int AMax)
{
  // Depth counts from 0 at the top nodes, the root among them. With AMax = 2, the root is at 0,
  // its child at 1, and a grandchild at 2 is the node returned. Texts and comments count as nodes
  // like elements do.
  int profondeur = 0;
  pugi::xml_node n = ADocument.first_child();
  while (n)
  {
    if (profondeur >= AMax) return n;
    if (n.first_child())
    {
      n = n.first_child();
      ++profondeur;
      continue;
    }
    // After a leaf, climb until some ancestor has a next sibling. Reaching the document itself
    // means that every branch was visited; this test must come before the next turn of the loop,
    // since the document has no sibling to go on with.
    while (n && !n.next_sibling())
    {
      n = n.parent();
      --profondeur;
      if (n == ADocument) return IDOMNode();
    }
    if (n) n = n.next_sibling();
  }
  return IDOMNode();
}

std::string DateFichierSauvegarde() { return DateFichier(std::time(nullptr), "%Y_%m_%d_%H_%M"); }

// AFichier split before its extension ("a/config.xcfg": "a/config", ".xcfg").
std::pair<std::string, std::string> BaseEtExtension(const std::string& AFichier)
{
  // A dot that belongs to a folder is not an extension: "a.d/config" gives "a.d/config" and an
  // empty extension.
  const auto barre = AFichier.find_last_of('/');
  const auto point = AFichier.find_last_of('.');
  if (point == std::string::npos || (barre != std::string::npos && point < barre)) return {AFichier, {}};
  return {AFichier.substr(0, point), AFichier.substr(point)};
}

// ACorrompu with a time before its extension; a name already taken gets a number.
std::string NomDate(const std::string& ACorrompu, std::time_t ADate)
{
  const auto [base, extension] = BaseEtExtension(ACorrompu);
  const std::string racine = base + "_" + DateFichier(ADate, "%Y_%m_%d_%H_%M_%S");
  std::string nom = racine + extension;
  // The report's name is tested too, so that a dated copy never takes a name whose ".txt" already
  // belongs to another one. Numbering starts at 2: "config.corrompu_2027_03_01_14_05_33.xcfg" is
  // followed by "config.corrompu_2027_03_01_14_05_33_2.xcfg".
  for (int n = 2; Fichiers::Existe(nom) || Fichiers::Existe(nom + ".txt"); ++n) nom = racine + "_" + std::to_string(n) + extension;
  return nom;
}

// When an earlier damaged copy was set aside: its report's date, else its own.
std::time_t DateMiseDeCote(const std::string& ACorrompu)
{
  struct stat etat{};
  // The report is asked first because it is written when the file is set aside, whereas a rename
  // keeps the damaged file's own date, that of its last change.
  if (::stat((ACorrompu + ".txt").c_str(), &etat) == 0 || ::stat(ACorrompu.c_str(), &etat) == 0) return etat.st_mtime;
  return std::time(nullptr);
}
}  // namespace

KV_CLASSE_IMPL(TTraitementModifExternePersistanceApplicatif)

TPersistanceParametresApplicatif::TPersistanceParametresApplicatif(const std::string& AFichier,
                                                                   IRecuperateurConfiguration* ARecuperateur,
                                                                   const std::string& AVersionTexte,
                                                                   TypeNiveauDossierSpecial ANiveau, bool AStricte)
    : TObjetInterfacable(true), FRecuperateur(ARecuperateur), FNiveau(ANiveau), FVersionTexte(AVersionTexte),
      FStricte(AStricte)
{
  if (AFichier.empty())
  {
    std::string exe = Fichiers::CheminExecutable();
    const auto barre = exe.find_last_of('/');
    FFichier = exe.substr(0, barre + 1) + NomProgramme() + ".xcfg";
  }
  else if (AFichier.back() == SeparateurChemin)
    FFichier = AFichier + NomProgramme() + ".xcfg";
  else
    FFichier = AFichier;
  // An empty text is replaced once, here; EcrireFichier then stamps the same version at each save.
  if (FVersionTexte.empty()) FVersionTexte = TexteVersionProgramme();
  // The lock's name is a digest of the path, so it has a fixed length and no slash. It is made
  // from the path as given: processes exclude each other only if they name the file the same way,
  // apart from case. It must exist before LireFichier, which takes it.
  FMutex = std::make_unique<TVerrouNomme>("Global\\" + EmpreinteMd5Hexa(MinusculesLocale(FFichier)));
  LireFichier();
}

// The watcher's handler holds a plain pointer to this object, so the watch has to end before the
// members are destroyed.
TPersistanceParametresApplicatif::~TPersistanceParametresApplicatif() { SetAvecServiceKovalinSurveillance(false); }

std::string TPersistanceParametresApplicatif::FichierConfigXcfg(IDossierSpecial* ADossierSpecial, TypeNiveauDossierSpecial ANiveau,
                                                                const std::string& ASousDossier)
{
  const std::string dossier = ADossierSpecial->DossierSpecial(BDS_DonneesCommunes, ANiveau, ODS_Creer | ODS_Pays, ASousDossier);
  return TPath::Combine({dossier, "config.xcfg"});
}

TRef<TPersistanceParametresApplicatif> TPersistanceParametresApplicatif::CreateConfigXcfg(
    IDossierSpecial* ADossierSpecial, TypeNiveauDossierSpecial ANiveau, const std::string& ASousDossier,
    IRecuperateurConfiguration* ARecuperateur, bool AStricte)
{
  return NouveauRef<TPersistanceParametresApplicatif>(FichierConfigXcfg(ADossierSpecial, ANiveau, ASousDossier), ARecuperateur,
                                                      std::string(), ANiveau, AStricte);
}

std::string TPersistanceParametresApplicatif::FichierNomExecutable(IDossierSpecial* ADossierSpecial)
{
  // For a program named "relais" and a switch value of "test", the file is "relais_test.xcfg".
  std::string nom = NomProgramme();
  std::string suffixe;
  if (TLigneDeCommande::ValeurParam("ForcerSuffixeVORIApp", suffixe)) nom += "_" + suffixe;
  // The switch comes from outside: it names a file, never a folder.
  for (char& c : nom)
    if (c == '/') c = '_';
  return TPath::Combine({ADossierSpecial->DossierDonnees(), nom + ".xcfg"});
}

TRef<TPersistanceParametresApplicatif> TPersistanceParametresApplicatif::CreateNomExecutable(
    IDossierSpecial* ADossierSpecial, IRecuperateurConfiguration* ARecuperateur, bool AStricte)
{
  return NouveauRef<TPersistanceParametresApplicatif>(FichierNomExecutable(ADossierSpecial), ARecuperateur, std::string(),
                                                      NDS_Application, AStricte);
}

TRef<TPersistanceParametresApplicatif> TPersistanceParametresApplicatif::CreateFichier(
    const std::string& AFichier, IRecuperateurConfiguration* ARecuperateur, const std::string& AVersionTexte)
{
  // The level is merely recorded for GetNiveauDossierSpecial and plays no part in the path.
  // AStricte keeps its default, so a damaged file is set aside here rather than refused.
  return NouveauRef<TPersistanceParametresApplicatif>(AFichier, ARecuperateur, AVersionTexte, NDS_Societe);
}

std::string TPersistanceParametresApplicatif::FichierCorrompu() const
{
  const auto [base, extension] = BaseEtExtension(FFichier);
  return base + ".corrompu" + extension;
}

bool TPersistanceParametresApplicatif::PrendreVerrou() { return FMutex->Prendre(DelaiMaxVerrou); }

// Expects a document just created: it appends without clearing, and a second call on the same
// document would add a second root, which LireDocument refuses at the next read.
void TPersistanceParametresApplicatif::InitialiserDocument()
{
  pugi::xml_node decl = FDocument->Document().append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  FDocument->Document().append_child("ROOT");
}

namespace
{
// What a path that is not a regular file is, for the operator.
std::string GenreFichier(mode_t AMode)
{
  // The mode comes from stat, which follows symbolic links: a link is judged by its target, and
  // one that leads to a regular file never gets here.
  if (S_ISDIR(AMode)) return LoadResString(PersistanceParametresApplicatif_RS_GenreDossier);
  if (S_ISFIFO(AMode)) return LoadResString(PersistanceParametresApplicatif_RS_GenreTube);
  if (S_ISSOCK(AMode)) return LoadResString(PersistanceParametresApplicatif_RS_GenreSocket);
  if (S_ISCHR(AMode) || S_ISBLK(AMode)) return LoadResString(PersistanceParametresApplicatif_RS_GenrePeripherique);
  return LoadResString(PersistanceParametresApplicatif_RS_GenreAutre);
}

// Read strictly, a refusal names the file to the operator; else the file is set aside.
[[noreturn]] void Refuser(bool AStricte, const std::string& AMessage)
{
  if (AStricte) throw EParametresIncorrects(AMessage);
  throw Exception(AMessage);
}
}  // namespace

// ATexte is emptied first and filled on success alone. ADocument may already hold a parsed tree
// when a later check refuses the file, so the caller must discard it after an exception, as
// LireFichier does.
bool TPersistanceParametresApplicatif::LireDocument(const std::string& AFichier, bool AStricte, IDOMDocument& ADocument,
                                                    std::string& ATexte)
{
  ATexte.clear();
  struct stat etat{};
  if (::stat(AFichier.c_str(), &etat) != 0)
  {
    // A file that cannot be looked at (a folder of mode 000) is not a file that is absent:
    // read strictly, it stops the start rather than being taken for empty settings.
    if (AStricte && errno != ENOENT && errno != ENOTDIR)
    {
      // errno is turned into text at once, before building the exception can change it.
      const std::string cause = MessageErreurSysteme(errno);
      throw EParametresIncorrects(ParametresIncorrects_RS_FichierInaccessible_SS, {AFichier, cause});
    }
    // When not strict, any failure of stat ends here, a denied access included, and is reported as
    // an absent file.
    return false;
  }
  try
  {
    // A FIFO would block the open until a writer comes, a folder has no bytes to read:
    // what is not a regular file is refused before any open.
    if (!S_ISREG(etat.st_mode))
      Refuser(AStricte, Format(LoadResString(ParametresIncorrects_RS_PasUnFichierOrdinaire_SS), {AFichier, GenreFichier(etat.st_mode)}));
    // Settings are small: a huge file is refused before it is read.
    if (etat.st_size > static_cast<off_t>(TAILLE_MAX_FICHIER_PARAMETRES))
      Refuser(AStricte, Format(LoadResString(ParametresIncorrects_RS_FichierTropGrand_SDD),
                               {AFichier, static_cast<std::int64_t>(etat.st_size), TAILLE_MAX_FICHIER_PARAMETRES}));
    std::string octets;
    // A read that fails is tried five times in all with a pause of 100 ms between tries, hence at
    // most 400 ms of waiting. The file is opened and measured again each time, so a file replaced
    // meanwhile is read at its new size. Other exceptions are not retried.
    for (int essai = 1;; ++essai)
    {
      try
      {
        TFichierTexte f(AFichier, TFichierTexte::oLecture);
        octets.resize(static_cast<std::size_t>(f.GetSize()));
        f.ReadBuffer(octets.data(), static_cast<std::int64_t>(octets.size()));
        break;
      }
      catch (const EStreamError&)
      {
        if (essai >= 5) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    // The operator's comments are nodes of the document: written again with it.
    const pugi::xml_parse_result lu = ADocument.Document().load_buffer(
        octets.data(), octets.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_comments);
    if (!lu)
    {
      // The parser reports a byte offset. It worked on its own copy of the buffer, so octets is
      // intact and the offset can be turned into a line and a column for the operator. A negative
      // offset is brought back to 0 before the conversion to an unsigned size.
      std::int64_t ligne = 0, colonne = 0;
      LigneColonne(octets, static_cast<std::size_t>(std::max<std::ptrdiff_t>(lu.offset, 0)), ligne, colonne);
      const std::string detail = Format(LoadResString(ParametresIncorrects_RS_FichierIllisible_SSDDD),
                                        {AFichier, std::string(lu.description()), ligne, colonne,
                                         static_cast<std::int64_t>(lu.offset)});
      if (AStricte) throw EParametresIncorrects(detail);
      throw Exception(LoadResString(PersistanceParametresApplicatif_RS_ErreurLecture) + " : " + detail);
    }
    // Texts the program takes for UTF-8 are: a value in another encoding is refused at the
    // read, not echoed into messages and files.
    if (AStricte)
      if (const std::size_t p = PositionUtf8Invalide(octets); p != std::string::npos)
      {
        // The raw bytes are checked, so a bad sequence in a comment or a tag name is refused like
        // one in a value. A file saved as UTF-16 with its byte order mark gets this far, because
        // the parser detects that encoding, and is refused here.
        std::int64_t ligne = 0, colonne = 0;
        LigneColonne(octets, p, ligne, colonne);
        throw EParametresIncorrects(ParametresIncorrects_RS_Utf8Invalide_SDD, {AFichier, ligne, colonne});
      }
    // Every later walk of the document (its rewrite among them) stays bounded.
    if (IDOMNode profond = NoeudTropProfond(ADocument.Document(), PROFONDEUR_MAX_PARAMETRES))
      Refuser(AStricte, Format(LoadResString(ParametresIncorrects_RS_TropProfond_SDD),
                               {AFichier, static_cast<std::int64_t>(PROFONDEUR_MAX_PARAMETRES), LigneNoeud(profond, octets)}));
    // The parser reads a second root as a sibling of the first, which every reading
    // ignores and the next save drops: refused, never lost.
    if (IDOMElement racine = ADocument.DocumentElement())
      for (IDOMNode n = racine.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
          Refuser(AStricte, Format(LoadResString(ParametresIncorrects_RS_SecondeRacine_SSD),
                                   {AFichier, std::string(n.name()), LigneNoeud(n, octets)}));
    // The root's name is compared ignoring case: "Root" is accepted as well as "ROOT".
    if (MajusculesInvariantes(ADocument.DocumentElement().name()) != "ROOT")
    {
      if (AStricte)
        throw EParametresIncorrects(Format(LoadResString(ParametresIncorrects_RS_ValeurIncorrecte_SSSS),
                                           {std::string("ROOT"), AFichier, std::string(ADocument.DocumentElement().name()),
                                            LoadResString(PersistanceParametresApplicatif_RS_RootInvalide)}));
      throw Exception(PersistanceParametresApplicatif_RS_RootInvalide);
    }
    ATexte = std::move(octets);
    return true;
  }
  catch (const EParametresIncorrects&)
  {
    // Rethrown untouched: these messages already name the file, and the next handler would wrap
    // them a second time.
    throw;
  }
  catch (const std::exception& e)
  {
    // Failures of another kind, such as a read that failed five times, are given the file's name
    // and the one type that strict callers expect.
    if (AStricte) throw EParametresIncorrects(ParametresIncorrects_RS_FichierInaccessible_SS, {AFichier, std::string(e.what())});
    throw;
  }
}

void TPersistanceParametresApplicatif::LireFichier()
{
  // The former document is held until the outcome is known, so that a strict refusal on a later
  // read can put it back.
  TRef<IDOMDocument> precedent = FDocument;
  FDocument = CreerDocumentDom();
  PrendreVerrou();
  // Releases the lock on every way out, the early return and the exceptions included. It lives to
  // the end of the method, so MettreDeCote also runs before the release.
  struct Liberation
  {
    TVerrouNomme& v;
    ~Liberation() { v.Rendre(); }
  } liberation{*FMutex};
  // The flag comes from the disk and not from this read alone: it stays true from one start to the
  // next as long as the damaged copy is there.
  FCorrompu = Fichiers::Existe(FichierCorrompu());
  FTexteLu.clear();
  try
  {
    std::string texte;
    if (!LireDocument(FFichier, FStricte, *FDocument, texte))
    {
      FDerniereModification = 0;
      InitialiserDocument();
      return;
    }
    // Noted before the lock is released, so that a writer using the same lock cannot slip in
    // between the content read and the date kept for it.
    FDerniereModification = Fichiers::DateModificationNs(FFichier);
    FTexteLu = std::move(texte);
  }
  catch (const EParametresIncorrects&)
  {
    // Refused: the file stays as the operator wrote it, and so do the settings in memory.
    FDocument = precedent ? precedent : CreerDocumentDom();
    if (!precedent) InitialiserDocument();
    throw;
  }
  catch (const std::exception& e)
  {
    // LireDocument turns its strict failures into EParametresIncorrects, so its exceptions that
    // arrive here come from a read that was not strict, and the settings start again empty.
    MettreDeCote(e.what());
  }
}

// The damaged file goes aside with the reason in a report beside it; an earlier copy keeps
// its own under a dated name. The settings start empty.
void TPersistanceParametresApplicatif::MettreDeCote(const std::string& ARaison)
{
  std::string cible = FichierCorrompu();
  std::error_code ec;
  if (Fichiers::Existe(cible))
  {
    const std::string copie = NomDate(cible, DateMiseDeCote(cible));
    std::filesystem::rename(cible, copie, ec);
    // ec also carries a failure to move the old report. In that case the new copy takes a dated
    // name too, otherwise its report would overwrite the old one.
    if (!ec && Fichiers::Existe(cible + ".txt")) std::filesystem::rename(cible + ".txt", copie + ".txt", ec);
    // An earlier copy that cannot move keeps its place: this one takes a dated name.
    if (ec) cible = NomDate(cible, std::time(nullptr));
  }
  // If this rename fails, the file stays where it was, but the report is still written under the
  // intended name and the journal gives the system's error.
  std::filesystem::rename(FFichier, cible, ec);
  const bool deplace = !ec;
  Fichiers::EcrireAtomique(cible + ".txt", "\xEF\xBB\xBF" + ARaison);
  EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                       ARaison + (deplace ? " ; fichier mis de côté sous " + cible : " ; fichier laissé en place : " + MessageErreurSysteme(static_cast<std::uint32_t>(ec.value()))));
  FDocument = CreerDocumentDom();
  InitialiserDocument();
  // 0 stands for no file, as after a read that found none.
  FDerniereModification = 0;
  FCorrompu = true;
}

TypeVersion TPersistanceParametresApplicatif::GetVersion()
{
  TypeVersion v;
  const std::string texte = TXMLUtils::ValeurAttribut(GetNodeRoot(), "VERSION");
  if (texte.empty()) return v;
  // Cuts the text at each dot: "2.10.3" gives the numbers 2, 10 and 3. An absent attribute gives
  // an empty version, while "2.x" or a part above the 32-bit limit raises EConvertError.
  std::size_t p = 0;
  for (;;)
  {
    const std::size_t q = texte.find('.', p);
    const std::string partie = texte.substr(p, q == std::string::npos ? std::string::npos : q - p);
    std::uint64_t n = 0;
    if (!TexteEnNaturel64(partie, n) || n > UINT32_MAX)
      throw EConvertError(CustomFormateurTexte_RS_PasUnEntier_S, {partie});
    v.Numeros.push_back(static_cast<std::uint32_t>(n));
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return v;
}

IDOMElement TPersistanceParametresApplicatif::GetNodeRoot()
{
  return FDocument ? FDocument->DocumentElement() : IDOMElement();
}

bool TPersistanceParametresApplicatif::EcrireFichier()
{
  bool ecrit = false, ignore = false;
  try
  {
    // The stamp goes into the document in memory before the lock is taken, so it stays there even
    // if the write is then given up.
    TXMLUtils::AffecterAttribut(GetNodeRoot(), "VERSION", FVersionTexte);
    {
      PrendreVerrou();
      struct Liberation
      {
        TVerrouNomme& v;
        ~Liberation() { v.Rendre(); }
      } liberation{*FMutex};
      // With a handler set, a date other than the one remembered means that someone else changed
      // the file, and this write is given up in favour of theirs. If 100 was remembered and the
      // file now has 250, then 250 is kept and false returned; the next call finds 250 again and
      // writes. Without a handler there is no such comparison and the last writer wins.
      const std::int64_t date = Fichiers::DateModificationNs(FFichier);
      if (FTraitement && date != FDerniereModification)
      {
        FDerniereModification = date;
        ignore = true;
      }
      else
      {
        const auto barre = FFichier.find_last_of('/');
        // A name without a folder, or a file directly under "/", has no folder to create.
        if (barre != std::string::npos && barre > 0) Fichiers::CreerDossiers(FFichier.substr(0, barre));
        if (FFichierPrive)
          TXMLUtils::SauverDocumentPrive(FDocument.get(), FFichier);
        else
          TXMLUtils::SauverDocument(FDocument.get(), FFichier);
        ecrit = true;
        // Read again after the save, so that our own write is not taken for a change made by
        // others.
        FDerniereModification = Fichiers::DateModificationNs(FFichier);
        if (FRecuperateur) FRecuperateur->EnregistrerModele(FDocument.get());
      }
    }
    // Called once the lock is released, so that a handler that is slow or reads the file again
    // does not keep other processes waiting. The argument true says that a write was given up;
    // VerifierModifExterne passes false.
    if (ignore && FTraitement) FTraitement->SurModificationExterne(this, true);
  }
  catch (const std::exception& e)
  {
    // Writing never raises: false tells the caller that nothing was written, the operator
    // and the journal why.
    FDerniereErreurEcriture = e.what();
    SignalerLigneEchecEcriture(FDerniereErreurEcriture, FDerniereErreurEcriture);
    JournaliserExceptionCourante("Sauvegarde des paramètres " + FFichier);
  }
  catch (...)
  {
    FDerniereErreurEcriture = DecrireExceptionCourante();
    JournaliserExceptionCourante("Sauvegarde des paramètres " + FFichier);
  }
  // ecrit is already true when the model is saved: if that step fails, the failure is journaled
  // but the call still returns true and the error text is cleared here.
  if (ecrit) FDerniereErreurEcriture.clear();
  return ecrit;
}

bool TPersistanceParametresApplicatif::AtteindreNoeud(const std::string& aNom, IDOMNode& aNoeud, bool& aModele,
                                                      std::int32_t& aVersion)
{
  aNoeud = IDOMNode();
  aModele = false;
  // The settings come first and the model is a fallback. With aModele true, the node belongs to
  // the model's document, so changing it does not change what EcrireFichier saves. When nothing is
  // found, aVersion is left as the caller had it.
  aNoeud = SelectionnerNoeud(GetNodeRoot(), aNom);
  if (aNoeud)
  {
    aVersion = VersionNoeud(aNoeud);
    return true;
  }
  // The model is loaded at the first node missing from the settings, then kept. If no model comes
  // back, the next missing node asks for it again.
  if (!FModele && FRecuperateur) FModele = FRecuperateur->ChargerModele();
  if (FModele)
  {
    aNoeud = SelectionnerNoeud(FModele->DocumentElement(), aNom);
    if (aNoeud)
    {
      aModele = true;
      aVersion = VersionNoeud(aNoeud);
      return true;
    }
  }
  return false;
}

IDOMNode TPersistanceParametresApplicatif::AjouterNoeud(const std::string& aNom, std::int32_t aVersion, bool aRecreer)
{
  IDOMNode n = SelectionnerNoeud(GetNodeRoot(), aNom);
  // Recreating removes the node with all it contains; otherwise an existing node is returned with
  // its content.
  if (aRecreer && n)
  {
    n.parent().remove_child(n);
    n = IDOMNode();
  }
  if (!n) n = TXMLUtils::AjouterNoeudFils(GetNodeRoot(), aNom);
  // Version 0 leaves the attribute alone: a new node then has none, and AtteindreNoeud reports it
  // as version 1.
  if (aVersion != 0) TXMLUtils::AffecterAttribut(n, "VERSION", std::to_string(aVersion));
  return n;
}

void TPersistanceParametresApplicatif::ReInitialiserDocument(bool AConserverAncienFichier)
{
  if (AConserverAncienFichier && Fichiers::Existe(FFichier))
  {
    const auto [base, extension] = BaseEtExtension(FFichier);
    std::error_code ec;
    // The name stops at the minute, so a second reset within the same minute finds it taken and
    // keeps the first copy. An error is not reported and does not stop the reset.
    std::filesystem::copy_file(FFichier, base + "_" + DateFichierSauvegarde() + extension,
                               std::filesystem::copy_options::skip_existing, ec);
  }
  // Nodes obtained from the former document are not part of the new one: callers must fetch them
  // again.
  FDocument = CreerDocumentDom();
  InitialiserDocument();
  EcrireFichier();
}

void TPersistanceParametresApplicatif::EffacerCorruption()
{
  std::error_code ec;
  // Removes the current damaged copy alone; its report and the dated copies stay. The flag is
  // cleared whatever the outcome, and the next LireFichier sets it again if the copy is still
  // there.
  std::filesystem::remove(FichierCorrompu(), ec);
  FCorrompu = false;
}

void TPersistanceParametresApplicatif::VerifierModifExterne()
{
  if (!FTraitement) return;
  const std::int64_t date = Fichiers::DateModificationNs(FFichier);
  if (date != FDerniereModification)
  {
    // Noted before the handler is called, so that one change is reported once. The settings in
    // memory are not read again here: that is left to the handler.
    FDerniereModification = date;
    FTraitement->SurModificationExterne(this, false);
  }
}

void TPersistanceParametresApplicatif::SetAvecServiceKovalinSurveillance(bool AAvecServiceKovalin)
{
  // Asking for the state already in place does nothing, so the service is never registered twice
  // and the destructor may call this without a watch.
  if (AAvecServiceKovalin && !FServiceSurveillance)
  {
    TRef<ITraitementSurModificationFichier> traitement(
        NouveauRef<TTraitementModifExternePersistanceApplicatif>(this));
    FServiceSurveillance = TRef<IServiceKovalin>(NouveauRef<TSurveillantModificationFichier>(
        FFichier, traitement.get(), FILE_NOTIFY_CHANGE_LAST_WRITE));
    TServicesApplication::Ajouter(FServiceSurveillance.get(), dsiIdle, psiIndifferent, true);
  }
  else if (!AAvecServiceKovalin && FServiceSurveillance)
  {
    // Deactivated, then withdrawn from the application's services, then released: the reference
    // held here is given up last.
    FServiceSurveillance->SetActif(false);
    TServicesApplication::Enlever(FServiceSurveillance.get());
    FServiceSurveillance = nullptr;
  }
}

std::string TPersistanceInfosServeurAnnexe::GetRepertoireData(TypeGenreApplicationKovalin AApplication)
{
  TRef<IPersistanceParametresApplicatif> p = ListePersistanceParametresApplicatif()->Persistance(NDS_Application);
  if (!p) return {};
  std::string nom = NomValeurEnum(AApplication);
  // The enumeration name loses what precedes its first underscore: a value named "abc_Relais"
  // reads "REPERTOIREDATA_RELAIS". A name without an underscore is used whole. The result is empty
  // when the level has no settings or the entry is absent.
  const auto souligne = nom.find('_');
  nom = MajusculesInvariantes(souligne == std::string::npos ? nom : nom.substr(souligne + 1));
  return TXMLUtils::ValeurTexte(p->GetNodeRoot(), "INFOSSERVEURANNEXE/REPERTOIREDATA_" + nom, "");
}
