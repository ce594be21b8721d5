/*
 * Carries out administration tasks that need root: actions on services, rights on a folder, and
 * the user's HTTP settings copied to the machine. A request is a TypeParamConfigAdminWindows; a
 * process without the rights writes it as text and starts this same executable through the
 * elevation program, and DepuisTexte reads such a text back. VerifierRequeteInstanceElevee checks
 * the folder and the executable a request names, and files in a user's home are read under limits
 * of owner, type and size. When elevation is not obtained, the form opens in this process if it
 * has pages to show, otherwise the request ends as not done.
 */
#include "console/shell/ConfigAdminWindows.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <pugixml.hpp>

#include "console/shell/FrameConfigAdminWindows.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/DomXml.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "framework/core/Path.h"
#include "framework/core/Registre.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/core/SystemeHote.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/http/ProxyParDefautMachine.h"
#include "framework/http/ThreadConfigClientsHttp.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFicheConfigAdminWindows)
KV_CLASSE_IMPL(TFicheConfigAdminWindowsSkinnee)

namespace
{
// First field of the text. It has to change with the layout of the fields, since DepuisTexte reads
// them by position and would take one layout for another of the same length.
constexpr const char* ENTETE = "CAW3";
// The header, 10 general fields (1 to 10) and 9 for the service (11 to 19). A field added to
// EnTexte must be counted here, or DepuisTexte refuses the text.
constexpr std::size_t NOMBRE_TEXTES = 20;

// LireBooleen reads both back: any number other than 0 is true.
std::string Booleen(bool AValeur) { return AValeur ? "-1" : "0"; }

[[noreturn]] void LeverParametreIncorrect() { throw Exception(LoadResString(ConfigAdminWindows_RS_ParametreIncorrect)); }

// As the run time reads a Boolean: a number (0 false, any other true), or True/False.
bool LireBooleen(const std::string& ATexte)
{
  if (::strcasecmp(ATexte.c_str(), "True") == 0) return true;
  if (::strcasecmp(ATexte.c_str(), "False") == 0) return false;
  // Must come before strtoll, which would turn an empty text into 0 and so into a false.
  if (ATexte.empty()) LeverParametreIncorrect();
  char* fin = nullptr;
  errno = 0;
  const long long v = std::strtoll(ATexte.c_str(), &fin, 10);
  // The whole text must be a number in range: "12x" stops at the x and is refused, and an overflow
  // sets errno.
  if (errno != 0 || *fin != '\0') LeverParametreIncorrect();
  return v != 0;
}

// The actions DepuisTexte accepts. One missing from this list can be written by EnTexte but not
// read back.
constexpr TypeGenreActionServiceWindows ACTIONS[] = {GASW_Aucune,      GASW_Creation,
                                                     GASW_CreationDemarrage, GASW_Suppression,
                                                     GASW_SuppressionServicesWindowsKovalin, GASW_Demarrage,
                                                     GASW_Arret};
}  // namespace

std::string TypeParamConfigAdminWindows::EnTexte() const
{
  std::uint8_t bits = 0;
  // Each page sets the bit of its enum value: both pages give 3, written as the two digits "03".
  for (TypeAffichageConfigAdminWindows a : {cawServeurHttp, cawServices})
    if (Affichages.Contient(a)) bits = static_cast<std::uint8_t>(bits | (1u << a));
  const TypeParamGestionServiceWindows& s = ServiceWindows;
  // The order is the contract with DepuisTexte, which takes each field by its index.
  std::vector<std::string> textes = {ENTETE,
                                     Booleen(ModeSilencieux),
                                     Booleen(SansMessageReussite),
                                     OctetsEnHexa(&bits, 1),
                                     Titre,
                                     Booleen(SignalementSvcMiseAJour),
                                     DossierConfig,
                                     Booleen(ChangerConfigHttpSysteme),
                                     UrlAReserver,
                                     FiltreReservations,
                                     HotePourLiaisonSni,
                                     NomValeurEnum(s.Action),
                                     s.NomApplication,
                                     s.Identifiant,
                                     s.Titre,
                                     s.Description,
                                     s.Executable,
                                     s.LigneDeCommande,
                                     s.CritereTitre,
                                     JoindreAvecEchappement(s.Dependances, ';', '\\')};
  // The dependencies were already joined into one field, so their separators are escaped once more
  // here: a and b make "a;b", which becomes "a\;b" in the whole text. DepuisTexte undoes the two
  // levels in reverse order.
  return JoindreAvecEchappement(textes, ';', '\\');
}

// Any malformed text raises the same "parametre incorrect" exception, whatever field is at fault;
// no partly read request is returned.
TypeParamConfigAdminWindows TypeParamConfigAdminWindows::DepuisTexte(const std::string& ATexte)
{
  std::vector<std::string> t;
  try
  {
    t = SeparerAvecEchappement(ATexte, ';', '\\');
  }
  catch (const Exception&)
  {
    LeverParametreIncorrect();
  }
  // The count is tested first, so that t[0] here and the indexes up to 19 below exist.
  if (t.size() != NOMBRE_TEXTES || t[0] != ENTETE) LeverParametreIncorrect();
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = LireBooleen(t[1]);
  p.SansMessageReussite = LireBooleen(t[2]);
  std::uint8_t bits = 0;
  // Exactly one byte, with no bit beyond the two pages: "03" passes, "04" and "3" are refused.
  if (t[3].size() != 2 || !EssayerHexaEnOctets(t[3], &bits, 1) || bits > 3) LeverParametreIncorrect();
  for (TypeAffichageConfigAdminWindows a : {cawServeurHttp, cawServices})
    if (bits & (1u << a)) p.Affichages.Inclure(a);
  p.Titre = t[4];
  p.SignalementSvcMiseAJour = LireBooleen(t[5]);
  p.DossierConfig = t[6];
  p.ChangerConfigHttpSysteme = LireBooleen(t[7]);
  p.UrlAReserver = t[8];
  p.FiltreReservations = t[9];
  p.HotePourLiaisonSni = t[10];
  bool trouve = false;
  // The name must match one of the listed actions exactly; an unknown one is refused and not read
  // as no action.
  for (TypeGenreActionServiceWindows g : ACTIONS)
    if (NomValeurEnum(g) == t[11])
    {
      p.ServiceWindows.Action = g;
      trouve = true;
    }
  if (!trouve) LeverParametreIncorrect();
  TypeParamGestionServiceWindows& s = p.ServiceWindows;
  s.NomApplication = t[12];
  s.Identifiant = t[13];
  s.Titre = t[14];
  s.Description = t[15];
  s.Executable = t[16];
  s.LigneDeCommande = t[17];
  s.CritereTitre = t[18];
  try
  {
    // The second level of the separation: the field has lost its outer escapes, and its own
    // separators now count.
    s.Dependances = SeparerAvecEchappement(t[19], ';', '\\');
  }
  catch (const Exception&)
  {
    LeverParametreIncorrect();
  }
  return p;
}

// ---------------------------------------------------------------------------
// Rights

uid_t UtilisateurConsole()
{
  // pkexec sets PKEXEC_UID to the user who called it, so that rights go to that user and not to
  // root. It is read only as root; when it is absent, empty or not a number, the real user id is
  // used.
  if (::geteuid() == 0)
    if (const char* v = std::getenv("PKEXEC_UID"); v && *v)
    {
      char* fin = nullptr;
      errno = 0;
      const unsigned long u = std::strtoul(v, &fin, 10);
      if (errno == 0 && *fin == '\0') return static_cast<uid_t>(u);
    }
  return ::getuid();
}

namespace
{
constexpr acl_perm_t TOUS_DROITS[] = {ACL_READ, ACL_WRITE, ACL_EXECUTE};

bool ATousLesDroits(acl_entry_t AEntree)
{
  acl_permset_t p = nullptr;
  if (acl_get_permset(AEntree, &p) != 0) return false;
  // acl_get_perm gives 1 for a right that is present, 0 for an absent one and -1 on failure, so a
  // failure counts as a missing right.
  for (acl_perm_t d : TOUS_DROITS)
    if (acl_get_perm(p, d) != 1) return false;
  return true;
}

// The entry of the user AUtilisateur in AAcl and, through AMasque, whether the mask (when
// there is one) lets its rights through.
acl_entry_t EntreeUtilisateur(acl_t AAcl, uid_t AUtilisateur, int& ANombre, bool& AMasqueComplet)
{
  // The count lets the caller see duplicates, since just the last matching entry is returned.
  // Without a mask entry AMasqueComplet stays true, because nothing then limits the rights.
  ANombre = 0;
  AMasqueComplet = true;
  acl_entry_t trouvee = nullptr;
  acl_entry_t e = nullptr;
  for (int id = ACL_FIRST_ENTRY; acl_get_entry(AAcl, id, &e) == 1; id = ACL_NEXT_ENTRY)
  {
    acl_tag_t tag;
    if (acl_get_tag_type(e, &tag) != 0) continue;
    if (tag == ACL_MASK) AMasqueComplet = ATousLesDroits(e);
    if (tag != ACL_USER) continue;
    // The qualifier is a copy allocated by the library, hence the acl_free below.
    auto* q = static_cast<uid_t*>(acl_get_qualifier(e));
    if (!q) continue;
    if (*q == AUtilisateur)
    {
      ++ANombre;
      trouvee = e;
    }
    acl_free(q);
  }
  return trouvee;
}

// Looks at the folder's own rights and at its default ACL, the one new files in it inherit. A
// folder with no default ACL has no entry there, so it counts as not yet done.
bool DejaAccordes(const std::string& AChemin, uid_t AUtilisateur)
{
  for (acl_type_t type : {ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT})
  {
    acl_t acl = acl_get_file(AChemin.c_str(), type);
    if (!acl) return false;
    int nombre = 0;
    bool masque = true;
    acl_entry_t e = EntreeUtilisateur(acl, AUtilisateur, nombre, masque);
    // A named entry is worth only what the mask lets through: rwx under a mask of r-x cannot
    // write. So the mask must be complete as well as the entry, and the entry must be the only one
    // for this user.
    const bool bon = e && nombre == 1 && masque && ATousLesDroits(e);
    acl_free(acl);
    if (!bon) return false;
  }
  return true;
}

// Clears the entry before adding, so that no earlier right remains; with ATous false it ends up
// empty. Returns 0 or an errno value, as the helpers below do.
int Droits(acl_entry_t AEntree, bool ATous)
{
  acl_permset_t p = nullptr;
  if (acl_get_permset(AEntree, &p) != 0 || acl_clear_perms(p) != 0) return errno;
  if (ATous)
    for (acl_perm_t d : TOUS_DROITS)
      if (acl_add_perm(p, d) != 0) return errno;
  return acl_set_permset(AEntree, p) == 0 ? 0 : errno;
}

// The ACL is passed by reference because acl_create_entry may move it and change the handle.
// AQualifiant is null for the tags that name nobody.
int AjouterEntree(acl_t& AAcl, acl_tag_t ATag, const uid_t* AQualifiant, bool ATous)
{
  acl_entry_t e = nullptr;
  if (acl_create_entry(&AAcl, &e) != 0 || acl_set_tag_type(e, ATag) != 0) return errno;
  if (AQualifiant && acl_set_qualifier(e, AQualifiant) != 0) return errno;
  return Droits(e, ATous);
}

// The user's one entry with every right; the owning group and others with none; the owner
// with every right when the user is the owner (a named entry does not apply to it).
int Ajuster(acl_t& AAcl, uid_t AUtilisateur, bool AProprietaire)
{
  // Removes the user's entries one at a time, searching from the start after each deletion, so
  // that the new entry added further down is the only one.
  for (;;)
  {
    int nombre = 0;
    bool masque = true;
    acl_entry_t e = EntreeUtilisateur(AAcl, AUtilisateur, nombre, masque);
    if (!e) break;
    if (acl_delete_entry(AAcl, e) != 0) return errno;
  }
  bool proprietaire = false, groupe = false, autres = false;
  acl_entry_t e = nullptr;
  for (int id = ACL_FIRST_ENTRY; acl_get_entry(AAcl, id, &e) == 1; id = ACL_NEXT_ENTRY)
  {
    acl_tag_t tag;
    if (acl_get_tag_type(e, &tag) != 0) return errno;
    int r = 0;
    if (tag == ACL_USER_OBJ)
    {
      proprietaire = true;
      // An owner other than the user keeps the rights already there.
      if (AProprietaire) r = Droits(e, true);
    }
    else if (tag == ACL_GROUP_OBJ || tag == ACL_OTHER)
    {
      (tag == ACL_OTHER ? autres : groupe) = true;
      r = Droits(e, false);
    }
    if (r != 0) return r;
  }
  // An empty default ACL gets the entries every ACL must have.
  if (int r = proprietaire ? 0 : AjouterEntree(AAcl, ACL_USER_OBJ, nullptr, true)) return r;
  if (int r = groupe ? 0 : AjouterEntree(AAcl, ACL_GROUP_OBJ, nullptr, false)) return r;
  if (int r = autres ? 0 : AjouterEntree(AAcl, ACL_OTHER, nullptr, false)) return r;
  // Added after the loop that removed the old ones, which keeps the single entry DejaAccordes
  // looks for.
  if (int r = AjouterEntree(AAcl, ACL_USER, &AUtilisateur, true)) return r;
  // The mask becomes the union of the named entries and the group's. The user's rwx therefore
  // makes it rwx, and the new entry is fully effective.
  if (acl_calc_mask(&AAcl) != 0) return errno;
  // The fallback to EINVAL keeps an invalid ACL from being returned as 0, which means success.
  if (acl_valid(AAcl) != 0) return errno ? errno : EINVAL;
  return 0;
}
}  // namespace

// Returns 0 on success, otherwise the errno value of the step that failed. The access ACL is set
// before the default one, so a failure on the second leaves the first in place.
std::int32_t AccorderDroitsUtilisateursSurDossier(const std::string& ADossier, bool AForcer)
{
  const uid_t utilisateur = UtilisateurConsole();
  // Held open so that the rights land on the folder checked, even if its path changes.
  const int fd = ::open(ADossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // Closes the folder on every return below.
  struct Fermeture
  {
    int fd;
    ~Fermeture() { ::close(fd); }
  } fermeture{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) return errno;
  // The ACL functions that handle the default ACL take a path, so the open folder is named through
  // its descriptor: 7 gives /proc/self/fd/7.
  const std::string chemin = "/proc/self/fd/" + std::to_string(fd);
  // AForcer rewrites the ACLs even when they already look right.
  if (!AForcer && DejaAccordes(chemin, utilisateur)) return 0;
  for (acl_type_t type : {ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT})
  {
    acl_t acl = acl_get_file(chemin.c_str(), type);
    int r = acl ? Ajuster(acl, utilisateur, st.st_uid == utilisateur) : errno;
    // errno is taken at once, before acl_free could change it.
    if (acl && r == 0 && acl_set_file(chemin.c_str(), type, acl) != 0) r = errno;
    if (acl) acl_free(acl);
    // A file system without ACLs: the owner's mode bits alone, when the user owns it.
    if (r == ENOTSUP && type == ACL_TYPE_ACCESS && st.st_uid == utilisateur)
      return ::fchmod(fd, S_IRWXU) == 0 ? 0 : errno;
    // A user who does not own the folder gets the error even without ACL support: mode 0700 would
    // serve the owner and not him.
    if (r != 0) return r;
  }
  return 0;
}

std::int32_t AccorderControleTotalUtilisateurs(const std::string& ADossier, bool AForcer)
{
  return AccorderDroitsUtilisateursSurDossier(ADossier, AForcer);
}

// ---------------------------------------------------------------------------
// The instance that runs as root

namespace
{
// A static inside a function, so it is built at its first use whatever the order in which the
// program's globals start.
std::function<bool()>& TestAdministrateur()
{
  static std::function<bool()> s_test;
  return s_test;
}

namespace fs = std::filesystem;

// The path with its existing part resolved (links followed) and the rest as written; empty
// when the rest climbs ("..") or the path is relative.
std::string Resoudre(const std::string& AChemin)
{
  const fs::path p = fs::path(AChemin).lexically_normal();
  if (!p.is_absolute()) return {};
  fs::path existant = p, reste;
  std::error_code ec;
  // Climbs to the deepest part that exists: for /a/b/c with only /a present, existant ends as /a
  // and reste as b/c.
  while (!fs::exists(existant, ec))
  {
    // Without this stop, a root that cannot be examined would loop forever, being its own parent.
    if (existant == existant.root_path()) return {};
    reste = existant.filename() / reste;
    existant = existant.parent_path();
  }
  for (const auto& c : reste)
    if (c == "..") return {};
  fs::path r = fs::canonical(existant, ec);
  if (ec) return {};
  if (!reste.empty()) r /= reste;
  // Joining a name to the empty reste leaves a final slash (c/), which is removed below so that
  // two spellings of a folder compare equal.
  std::string s = r.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// On a file with an ACL the group bits show the mask, so a named entry with an effective write
// right is caught as well.
bool RootSeulPeutEcrire(const struct stat& ASt) { return ASt.st_uid == 0 && (ASt.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

// The resolved program when it and every folder above it belong to root and are written
// by root only; empty otherwise.
std::string ExecutableSur(const std::string& AExecutable)
{
  if (AExecutable.empty() || AExecutable[0] != '/') return {};
  std::error_code ec;
  // Links are followed first, so the checks bear on the real file, and its resolved path is the
  // one returned.
  const fs::path p = fs::canonical(AExecutable, ec);
  if (ec) return {};
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !RootSeulPeutEcrire(st)) return {};
  // Whoever may write in a folder can replace what it holds, so each level counts: /usr/bin/x
  // needs /usr/bin, /usr and / to pass. The root is examined before the loop ends.
  for (fs::path d = p.parent_path();; d = d.parent_path())
  {
    if (::stat(d.c_str(), &st) != 0 || !RootSeulPeutEcrire(st)) return {};
    if (d == d.root_path()) break;
  }
  return p.string();
}
}  // namespace

// A test set through DefinirTestAdministrateurConsole replaces the real one; an empty function
// restores it.
bool EstAdministrateurConsole() { return TestAdministrateur() ? TestAdministrateur()() : EstAdministrateur(); }

void DefinirTestAdministrateurConsole(std::function<bool()> ATest) { TestAdministrateur() = std::move(ATest); }

std::string DossierPersonnelUtilisateur(uid_t AUtilisateur)
{
  passwd pw{};
  passwd* res = nullptr;
  char tampon[8192];
  // An unknown user gives 0 with a null res, so both are tested. An entry too long for the buffer
  // is an error too, and gives an empty result.
  if (getpwuid_r(AUtilisateur, &pw, tampon, sizeof tampon, &res) != 0 || !res || !res->pw_dir) return {};
  std::error_code ec;
  // Resolved so that later comparisons are made on a path without links; a home that does not
  // exist gives an empty result.
  const fs::path personnel = fs::canonical(res->pw_dir, ec);
  return ec ? std::string() : personnel.string();
}

// Moves a folder of this process to the same place under the user's home: with the base
// /root/.local/share, /root/.local/share/X becomes /home/u/.local/share/X for a home of /home/u.
std::string DossierDonneesConsoleUtilisateur(uid_t AUtilisateur, const std::string& ABasePropre,
                                             const std::string& ADossierPropre)
{
  const fs::path base = fs::path(ABasePropre).lexically_normal();
  const fs::path relatif = fs::path(ADossierPropre).lexically_normal().lexically_relative(base);
  // A folder outside the base has no counterpart in the home, so the result is empty. The empty
  // test comes first because begin() may not be read on an empty path.
  if (relatif.empty() || *relatif.begin() == "..") return {};
  const std::string personnel = DossierPersonnelUtilisateur(AUtilisateur);
  if (personnel.empty()) return {};
  std::string s = (fs::path(personnel) / ".local/share" / relatif).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

namespace
{
// 1048576 bytes, or 1 MiB.
constexpr off_t TAILLE_MAX_FICHIER_UTILISATEUR = 1 << 20;

// A file another user controls, read by root: only a regular file of AProprietaire (or of
// root when ARootAdmis), opened without following a final link nor waiting on a pipe, and
// of a sensible size.
bool LireFichierDe(const std::string& AChemin, uid_t AProprietaire, bool ARootAdmis, std::string& AOctets)
{
  const int fd = ::open(AChemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat s{};
  // Tested on the open descriptor and not on the path, so the file examined is the one that is
  // read.
  bool ok = ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && (s.st_uid == AProprietaire || (ARootAdmis && s.st_uid == 0)) &&
            s.st_size <= TAILLE_MAX_FICHIER_UTILISATEUR;
  AOctets.clear();
  char tampon[65536];
  // The size given by fstat may be outgrown while reading, so the bytes received are counted too;
  // the loop stops once past the limit and the return refuses the content.
  while (ok && AOctets.size() <= static_cast<std::size_t>(TAILLE_MAX_FICHIER_UTILISATEUR))
  {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
    {
      // Only a true end of file is a success; a read error discards what was already received.
      ok = n == 0;
      break;
    }
    AOctets.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok && AOctets.size() <= static_cast<std::size_t>(TAILLE_MAX_FICHIER_UTILISATEUR);
}
}  // namespace

std::string DossierCommunConsoleUtilisateur(uid_t AUtilisateur, const std::string& APersonnel)
{
  // His registry sits where this process's would, moved under his home.
  const fs::path registre = fs::path(TRegistreXml::CheminFichier()).lexically_relative(DossiersXdg::DossierConfiguration());
  std::string base, documents, texte;
  // The registry must belong to the user himself. If it is absent or refused, base stays empty and
  // the usual folder is taken below.
  if (!registre.empty() && *registre.begin() != ".." &&
      LireFichierDe((fs::path(APersonnel) / ".config" / registre).string(), AUtilisateur, false, texte))
    LireSurchargesRepertoiresDepuisTexte(texte, base, documents);
  if (base.empty()) base = (fs::path(APersonnel) / ".local/share").string();
  // The final slash is part of the result, as the caller appends the file name directly. For a
  // home of /home/u the default is /home/u/.local/share/Kovalin/Commun/.
  return TPath::Combine({base, "Kovalin", "Commun"}) + "/";
}

void CopierConfigHttpUtilisateurVersSysteme(uid_t AUtilisateur, const std::string& APersonnel)
{
  if (APersonnel.empty()) throw Exception(ConfigAdminWindows_RS_UtilisateurInconnu_D, {static_cast<int>(AUtilisateur)});
  const std::string dossier = DossierCommunConsoleUtilisateur(AUtilisateur, APersonnel);
  const std::string fichier = dossier + NomFichierConfigClientsHttp;
  std::string texte;
  if (!LireFichierDe(fichier, AUtilisateur, true, texte)) throw Exception(ConfigAdminWindows_RS_ConfigHttpIllisible_S, {fichier});
  TypeConfigClientsHttp config;
  config.LireXml(ChargerDocumentDom(texte)->DocumentElement());
  // The machine's settings are built from the values read, not by copying the user's text, so
  // content that does not load raises before anything is written.
  EcrireConfigProxyParDefautMachine(dossier, config.ConstruireInfoProxyDeGenre(gcpConfigKovalin));
}

// Raises when the request does not pass; otherwise it replaces the folder and the executable in
// AParam with their resolved paths, so that later steps use exactly what was checked.
void VerifierRequeteInstanceElevee(TypeParamConfigAdminWindows& AParam, const std::string& ADossierAttendu)
{
  if (!AParam.DossierConfig.empty())
  {
    // Only the requested folder is resolved, so a link leading elsewhere gives a different path
    // and is refused. ADossierAttendu must therefore already be free of links.
    const std::string resolu = Resoudre(AParam.DossierConfig);
    std::string attendu = fs::path(ADossierAttendu).lexically_normal().string();
    while (attendu.size() > 1 && attendu.back() == '/') attendu.pop_back();
    if (resolu.empty() || attendu.empty() || resolu != attendu)
      throw Exception(ConfigAdminWindows_RS_DossierEtranger_S, {AParam.DossierConfig});
    AParam.DossierConfig = resolu;
  }
  TypeParamGestionServiceWindows& s = AParam.ServiceWindows;
  // Only a creation registers a program; a request made from a service name alone has no
  // executable, and this check would refuse it.
  if (s.Action == GASW_Creation || s.Action == GASW_CreationDemarrage)
  {
    const std::string sur = ExecutableSur(s.Executable);
    if (sur.empty()) throw Exception(ConfigAdminWindows_RS_ExecutableDangereux_S, {s.Executable});
    s.Executable = sur;
  }
}

// ---------------------------------------------------------------------------
// Service requests

bool ClientSvcMajPresent()
{
  TRef<IClientSvcMaj> client;
  return TSingletonDictionnaireExtensions::TryGetExtension(client);
}

void DemanderActionServiceWindows(TypeGenreActionServiceWindows AAction, IParametresServicesNT& AParametres,
                                  const std::string& ANomApplication, bool AModeSilencieux, bool ASansMessageReussite)
{
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = AModeSilencieux;
  p.SansMessageReussite = ASansMessageReussite;
  p.Titre = LoadResString(ConfigAdminWindows_RS_GestionServices);
  TypeParamGestionServiceWindows& s = p.ServiceWindows;
  s.Action = AAction;
  s.NomApplication = ANomApplication;
  s.Identifiant = AParametres.NomService();
  s.Titre = AParametres.NomAffiche();
  s.Description = AParametres.Description();
  s.Executable = AParametres.Executable();
  s.LigneDeCommande = AParametres.ParametresLigneDeCommande();
  s.Dependances = AParametres.Dependances();
  // Checked before the form is opened, so that the user is not asked to elevate for a creation
  // that cannot succeed.
  if ((AAction == GASW_Creation || AAction == GASW_CreationDemarrage) && s.Executable.empty())
    throw Exception(LoadResString(ConfigAdminWindows_RS_ExecutableNonRenseigne));
  OuvrirConfigAdminWindows(Ecran::FormePrincipale(), p, nullptr);
}

void DemanderInstallationServiceWindows(IParametresServicesNT& AParametres, const std::string& ANomApplication,
                                        bool AModeSilencieux, bool ASansMessageReussite, bool ADemarrer)
{
  DemanderActionServiceWindows(ADemarrer ? GASW_CreationDemarrage : GASW_Creation, AParametres, ANomApplication,
                               AModeSilencieux, ASansMessageReussite);
}

namespace
{
void DemanderSurService(TypeGenreActionServiceWindows AAction, const std::string& ANomService, bool AModeSilencieux,
                        bool ASansMessageReussite)
{
  // A removal, a start or a stop needs only the service's name; the other settings stay empty. p
  // takes its own reference before the temporary one goes.
  TRef<IParametresServicesNT> p(
      NouveauRef<TParametresServiceNTStd>(nullptr, ANomService, std::string(), std::string(), std::string(),
                                          std::vector<std::string>{}, std::string(), std::string(), std::string())
          .get());
  DemanderActionServiceWindows(AAction, *p, std::string(), AModeSilencieux, ASansMessageReussite);
}
}  // namespace

void DemanderSuppressionServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite)
{
  DemanderSurService(GASW_Suppression, ANomService, AModeSilencieux, ASansMessageReussite);
}

void DemanderDemarrageServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite)
{
  DemanderSurService(GASW_Demarrage, ANomService, AModeSilencieux, ASansMessageReussite);
}

void DemanderArretServiceWindows(const std::string& ANomService, bool AModeSilencieux, bool ASansMessageReussite)
{
  DemanderSurService(GASW_Arret, ANomService, AModeSilencieux, ASansMessageReussite);
}

// ---------------------------------------------------------------------------
// The form

TFicheConfigAdminWindows::TFicheConfigAdminWindows(QObject* AOwner) : TKVSkinForm(AOwner, std::string(), 1)
{
  SetName("FicheConfigAdminWindows");
  SetResizeable(true);
  resize(760, 520);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  FFrame = new TFrameConfigAdminWindows(this);
  principal->addWidget(FFrame);
  // The frame has the last word on closing, and is asked at each attempt.
  SetOnCloseQuery([this](QObject*, bool& APeutFermer) { APeutFermer = FFrame->PeutFermer(); });
}

void TFicheConfigAdminWindows::keyPressEvent(QKeyEvent* AEvenement)
{
  // Only F5 without a modifier refreshes the lists; other combinations go on to the base class.
  if (AEvenement->key() == Qt::Key_F5 && AEvenement->modifiers() == Qt::NoModifier)
  {
    FFrame->ActualiserListes();
    return;
  }
  TKVSkinForm::keyPressEvent(AEvenement);
}

// False tells the caller that the form need not be shown.
bool TFicheConfigAdminWindows::Initialiser(const TypeParamConfigAdminWindows& AParametres,
                                           IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  SetCaption(AParametres.Titre);
  if (!RestrictionsApiWindows.Definies) CalculerRestrictionsApiWindows();
  return FFrame->Initialiser(AParametres, ASessions, AAttente);
}

bool TFicheConfigAdminWindows::ExecuterActionServiceWindows(const TypeParamGestionServiceWindows& AParam,
                                                           bool AModeSilencieux, bool ASansMessageReussite)
{
  return FFrame->ExecuterActionServiceWindows(AParam, AModeSilencieux, ASansMessageReussite);
}

std::vector<std::string> TFicheConfigAdminWindows::Pages() const { return FFrame->Pages(); }
const TypeParamConfigAdminWindows& TFicheConfigAdminWindows::Parametres() const { return FFrame->Parametres(); }
bool TFicheConfigAdminWindows::Administrateur() const { return FFrame->EstAdministrateur(); }
const std::string& TFicheConfigAdminWindows::MessageEnAttente() const { return FFrame->MessageEnAttente(); }
bool TFicheConfigAdminWindows::MessageEnAttenteEstErreur() const { return FFrame->MessageEnAttenteEstErreur(); }
const std::string& TFicheConfigAdminWindows::MessagePoste() const { return FFrame->MessagePoste(); }
std::int32_t TFicheConfigAdminWindows::ResultatDroits() const { return FFrame->ResultatDroits(); }
bool TFicheConfigAdminWindows::ActionEchouee() const { return FFrame->ActionEchouee(); }

// ---------------------------------------------------------------------------

namespace
{
// The form in this process (after the elevation, or without it); AFin hears whether the
// request's action was carried out.
void OuvrirConfigAdminWindowsIci(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres,
                                 IExecuteurRequetesHttp* ASessions, const std::function<void(bool)>& AFin)
{
  TRef<IAttente> attente;
  // The wait display is looked up only when there is an owner window; the opening at start passes
  // none.
  if (AProprietaire) TSingletonDictionnaireExtensions::TryGetExtension(attente);
  std::unique_ptr<TFicheConfigAdminWindowsSkinnee> fiche(
      TKVCustomForm::Creer<TFicheConfigAdminWindowsSkinnee>(AProprietaire));
  // Initialiser may settle the request without a window. Events already queued are then handled
  // once, as no modal loop will do it.
  if (fiche->Initialiser(AParametres, ASessions, attente.get()))
    fiche->ShowModal();
  else
    QCoreApplication::processEvents();
  // Read before the form is freed, since the answer is held by its frame. AFin is called after
  // that, with the form gone.
  const bool fait = !fiche->ActionEchouee();
  fiche.reset();
  if (AFin) AFin(fait);
}

// AAttendreIci: the elevated instance's end is awaited in this call, without a loop.
void Ouvrir(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres, IExecuteurRequetesHttp* ASessions,
            std::function<void(bool)> AFin, bool AAttendreIci)
{
  TypeParamConfigAdminWindows p = AParametres;
  // Looked up in this process and carried in the text, so that the elevated instance knows what
  // was present here.
  p.SignalementSvcMiseAJour = ClientSvcMajPresent();
  // Masked to four modifiers, so that another flag, such as the keypad's, cannot spoil the
  // equality below.
  const Qt::KeyboardModifiers touches = QGuiApplication::queryKeyboardModifiers() &
                                        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Ctrl and Shift held, with neither Alt nor Meta, show both pages whatever the request asked
  // for.
  if (touches == (Qt::ShiftModifier | Qt::ControlModifier))
    p.Affichages = TypeAffichagesConfigAdminWindows{cawServeurHttp, cawServices};
  if (EstAdministrateurConsole())
  {
    OuvrirConfigAdminWindowsIci(AProprietaire, p, ASessions, AFin);
    return;
  }
  // The elevated instance's end is heard later; the loop serves meanwhile. What it needs then
  // is held: a window that left meanwhile is no longer the form's owner.
  QPointer<QWidget> proprietaire(AProprietaire);
  TRef<IExecuteurRequetesHttp> sessions(ASessions);
  // The one continuation for the blocking and the deferred wait. ALance tells whether the
  // elevation program started; ACode is its exit code and counts only in that case.
  auto suite = [p, proprietaire, sessions, AFin](bool ALance, std::uint32_t ACode) {
    // The instance ran (its own status is not ours to read); otherwise the user looks here.
    if (ALance && ACode != CODE_ELEVATION_REFUSEE && ACode != CODE_ELEVATION_NON_AUTORISEE)
    {
      if (AFin) AFin(true);
      return;
    }
    // Nothing to look at: the action cannot run here. The user's refusal needs no word.
    if (p.Affichages.EstVide())
    {
      // Three outcomes: a program that did not start and an authorisation not obtained each have
      // their message, while a refusal by the user passes in silence. AFin gets false in all
      // three.
      if (!ALance)
        SignalerErreurSimpleSansTitre(LoadResString(ConfigAdminWindows_RS_ElevationImpossible));
      else if (ACode == CODE_ELEVATION_NON_AUTORISEE)
        SignalerErreurSimpleSansTitre(LoadResString(ConfigAdminWindows_RS_ElevationNonObtenue));
      if (AFin) AFin(false);
      return;
    }
    // The user still sees the pages, without the administrator's rights.
    OuvrirConfigAdminWindowsIci(proprietaire.data(), p, sessions.get(), AFin);
  };
  // The request travels as a single argument, after the keyword that tells the new instance what
  // to do.
  const std::vector<std::string> arguments{Fichiers::CheminExecutable(), "CONFIG_ADMIN_WINDOWS", p.EnTexte()};
  if (AAttendreIci)
  {
    // Blocks until the elevated instance ends, so suite has run before this call returns.
    TDetenteurProcessus processus;
    if (!LancerProcessus(PROGRAMME_ELEVATION, arguments, std::string(), std::string(), true, 1, false, nullptr,
                         &processus))
      suite(false, 0);
    else
    {
      processus.Attendre(0);
      suite(true, processus.CodeSortie());
    }
    return;
  }
  // A start that fails goes through the same continuation, so that the user gets the message or
  // the local form and AFin is called.
  if (!LancerProcessusPuis(PROGRAMME_ELEVATION, arguments, std::string(), std::string(), true, false, 0, suite))
    suite(false, 0);
}
}  // namespace

void OuvrirConfigAdminWindows(QWidget* AProprietaire, const TypeParamConfigAdminWindows& AParametres,
                              IExecuteurRequetesHttp* ASessions, std::function<void(bool)> AFin)
{
  Ouvrir(AProprietaire, AParametres, ASessions, std::move(AFin), false);
}

void OuvrirConfigAdminWindowsAuDemarrage(const TypeParamConfigAdminWindows& AParametres,
                                         IExecuteurRequetesHttp* ASessions)
{
  // No owner and no completion: the caller learns nothing of the outcome, only that the request is
  // over when this returns.
  Ouvrir(nullptr, AParametres, ASessions, {}, true);
}
