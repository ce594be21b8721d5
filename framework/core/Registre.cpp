/*
 * Keeps registry keys as sibling elements of one XML document, each named by its full path, and
 * serves them at two levels. TRegistreXml loads the document anew for each operation; its changes
 * go through ModifierRegistre, which locks, loads, edits and replaces the file. TRegistre sits
 * above it and remembers only the open key's path and whether it may write, so a key must be
 * opened before the typed reads and writes, which then see what other processes saved meanwhile.
 * LireClef and EcrireUserClef take a path instead and report failure through FWasError and
 * FErrorMessage.
 */
#include "framework/core/Registre.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <strings.h>

#include "framework/core/Chaines.h"
#include "framework/core/Format.h"
#include "framework/core/Path.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

TypeValeurRegistre TypeValeurRegistre::Chaine(std::string ANom, std::string ATexte)
{
  // Genre keeps its default, Chaine. The fields a kind does not use stay at their defaults in
  // these factories, which matters because operator== compares them all.
  TypeValeurRegistre v;
  v.Nom = std::move(ANom);
  v.Texte = std::move(ATexte);
  return v;
}

TypeValeurRegistre TypeValeurRegistre::ChaineExpansible(std::string ANom, std::string ATexte)
{
  TypeValeurRegistre v = Chaine(std::move(ANom), std::move(ATexte));
  v.Genre = TypeGenreValeurRegistre::ChaineExpansible;
  return v;
}

TypeValeurRegistre TypeValeurRegistre::Entier32(std::string ANom, std::uint32_t AEntier)
{
  TypeValeurRegistre v;
  v.Nom = std::move(ANom);
  v.Genre = TypeGenreValeurRegistre::Entier32;
  v.Entier = AEntier;
  return v;
}

TypeValeurRegistre TypeValeurRegistre::Binaire(std::string ANom, std::vector<std::uint8_t> AOctets)
{
  TypeValeurRegistre v;
  v.Nom = std::move(ANom);
  v.Genre = TypeGenreValeurRegistre::Binaire;
  v.Octets = std::move(AOctets);
  return v;
}

std::string TRegistreXml::CheminFichier()
{
  return TPath::Combine({DossiersXdg::DossierConfiguration(), "Kovalin", "Registre.xml"});
}

namespace
{
// The kind of a value in the file: no attribute for strings, as before kinds existed.
constexpr const char* AttributGenre = "Type";
// These names are part of the file format: LireNoeudValeur matches them exactly, so renaming one
// makes the values already saved under it unreadable. A plain string gives "", and PoserValeur
// then writes no attribute.
const char* NomGenre(TypeGenreValeurRegistre AGenre)
{
  switch (AGenre)
  {
    case TypeGenreValeurRegistre::ChaineExpansible: return "ChaineExpansible";
    case TypeGenreValeurRegistre::Entier32: return "Entier32";
    case TypeGenreValeurRegistre::Binaire: return "Binaire";
    case TypeGenreValeurRegistre::Chaine: break;
  }
  return "";
}

// "\Software\Kovalin\Locales", "Software\Kovalin\Locales\" and "Software\Kovalin\Locales"
// name the same key.
std::string CleNormalisee(const std::string& ACle)
{
  // Only the ends are trimmed: "\A\B\" gives d = 1 and f = 4, hence "A\B". A path made of
  // backslashes alone becomes empty, which stands for the root.
  std::size_t d = 0, f = ACle.size();
  while (d < f && ACle[d] == '\\') ++d;
  while (f > d && ACle[f - 1] == '\\') --f;
  return ACle.substr(d, f - d);
}

// The registry file read whole: true with an empty document when there is none yet, false
// when it exists but cannot be read (damaged, or a folder in its place).
bool ChargerRegistre(const std::string& AFichier, pugi::xml_document& ADocument)
{
  if (Fichiers::EstDossier(AFichier)) return false;
  const pugi::xml_parse_result r = ADocument.load_file(AFichier.c_str());
  if (r) return true;
  // A failed parse can leave part of a tree behind; the caller must get an empty document when the
  // file is merely absent.
  ADocument.reset();
  return r.status == pugi::status_file_not_found;
}

bool ChargerRegistre(pugi::xml_document& ADocument) { return ChargerRegistre(TRegistreXml::CheminFichier(), ADocument); }

pugi::xml_node NoeudCle(const pugi::xml_document& ADocument, const std::string& ACle)
{
  // The search is flat, since "A\B" is a sibling of "A" and not its child. The result is a null
  // node when the key has no element; pugixml lets callers search or iterate it and find nothing.
  return ADocument.child("Registre").find_child_by_attribute("Cle", "Nom", ACle.c_str());
}

bool EstSousCle(std::string_view ANom, const std::string& ACle)
{
  // Every named key is below the root. Otherwise the separator must follow the prefix and
  // something must follow the separator: "A\B" is below "A", while "AB" and "A\" are not.
  if (ACle.empty()) return !ANom.empty();
  return ANom.size() > ACle.size() + 1 && ANom.compare(0, ACle.size(), ACle) == 0 && ANom[ACle.size()] == '\\';
}

bool CleExisteDans(const pugi::xml_document& ADocument, const std::string& ACle)
{
  // A key may exist without an element of its own, through a longer path. NoeudCle is then null
  // although this returns true, so callers must not take existence as proof of a node.
  if (NoeudCle(ADocument, ACle)) return true;
  for (pugi::xml_node c : ADocument.child("Registre").children("Cle"))
    if (EstSousCle(c.attribute("Nom").value(), ACle)) return true;
  return false;
}

// The inverse of TexteValeur. AValide goes false for an unknown kind or malformed text, and v must
// then be ignored.
TypeValeurRegistre LireNoeudValeur(pugi::xml_node AValeur, bool& AValide)
{
  TypeValeurRegistre v;
  v.Nom = AValeur.attribute("Nom").value();
  const std::string genre = AValeur.attribute(AttributGenre).value();
  const std::string texte = AValeur.text().get();
  AValide = true;
  if (genre.empty())
    v.Texte = texte;
  else if (genre == NomGenre(TypeGenreValeurRegistre::ChaineExpansible))
  {
    v.Genre = TypeGenreValeurRegistre::ChaineExpansible;
    v.Texte = texte;
  }
  else if (genre == NomGenre(TypeGenreValeurRegistre::Entier32))
  {
    v.Genre = TypeGenreValeurRegistre::Entier32;
    char* fin = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(texte.c_str(), &fin, 10);
    // strtoull accepts a minus sign and negates in the unsigned type, hence the test on '-'.
    // "4294967295" passes, "4294967296" exceeds the 32-bit range, and "12a" fails because fin
    // stops on the 'a'.
    AValide = !texte.empty() && texte[0] != '-' && *fin == 0 && errno == 0 && n <= 0xFFFFFFFFull;
    v.Entier = static_cast<std::uint32_t>(n);
  }
  else if (genre == NomGenre(TypeGenreValeurRegistre::Binaire))
  {
    v.Genre = TypeGenreValeurRegistre::Binaire;
    v.Octets.resize(texte.size() / 2);
    // Two digits make one byte: "0AFF" gives 0A and FF. The length is tested first, so text of odd
    // length is refused without being decoded.
    AValide = texte.size() % 2 == 0 && EssayerHexaEnOctets(texte, v.Octets.data(), v.Octets.size());
  }
  else
    AValide = false;
  return v;
}

// The key's own values in the document's order; false when it does not exist.
bool LireValeursDans(const pugi::xml_document& ADocument, const std::string& ACle, TValeursTypeesRegistre& AValeurs)
{
  const std::string cle = CleNormalisee(ACle);
  if (!CleExisteDans(ADocument, cle)) return false;
  // Values are appended to AValeurs without clearing it. A key that exists only through its
  // subkeys has a null node, so it yields true and adds nothing.
  for (pugi::xml_node n : NoeudCle(ADocument, cle).children("Valeur"))
  {
    bool valide = false;
    TypeValeurRegistre v = LireNoeudValeur(n, valide);
    // A value damaged by hand is left out rather than read wrong.
    if (valide) AValeurs.push_back(std::move(v));
  }
  return true;
}

std::string TexteValeur(const TypeValeurRegistre& AValeur)
{
  switch (AValeur.Genre)
  {
    case TypeGenreValeurRegistre::Entier32: return std::to_string(AValeur.Entier);
    case TypeGenreValeurRegistre::Binaire: return OctetsEnHexa(AValeur.Octets.data(), AValeur.Octets.size());
    default: return AValeur.Texte;
  }
}

// pugixml may deliver the output in several pieces, so write appends; the complete text is in
// Texte once save returns.
class TEcrivainChaine : public pugi::xml_writer
{
public:
  void write(const void* AData, std::size_t ATaille) override
  {
    Texte.append(static_cast<const char*>(AData), ATaille);
  }
  std::string Texte;
};

// Writes the document beside the file, owner-only, flushed to the disk, then puts it in
// the file's place: the file is always whole, and never readable by others, even for the
// moment between creation and chmod.
bool EnregistrerAtomiquement(const pugi::xml_document& ADocument, const std::string& AFichier)
{
  TEcrivainChaine ecrivain;
  ADocument.save(ecrivain, "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf8);
  const std::string temp = AFichier + ".tmp";
  // O_NOFOLLOW makes the opening fail if the temporary name is a symbolic link. O_TRUNC discards
  // what an interrupted save may have left there.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only when it creates the file; a leftover temporary file would
  // keep its old permissions without this call.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t ecrit = 0; ok && ecrit < ecrivain.Texte.size();)
  {
    const ssize_t n = ::write(fd, ecrivain.Texte.data() + ecrit, ecrivain.Texte.size() - ecrit);
    // A signal before anything was written is no failure: the same piece is tried again. A short
    // write advances by n and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) ecrit += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands on the left so that it runs even after an earlier failure; its own error also
  // prevents the rename.
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), AFichier.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// Loads the file under the writers' lock, lets AModifier change the document (false: no
// change to write, and the result is AModifier's), and replaces the file.
template <typename F>
bool ModifierRegistre(F AModifier)
{
  const std::string fichier = TRegistreXml::CheminFichier();
  const std::string dossier = fichier.substr(0, fichier.find_last_of('/'));
  if (!Fichiers::CreerDossiers(dossier)) return false;
  // One writer at a time across processes; the file is replaced whole.
  TVerrouFichier verrou;
  // The lock is on a separate file because the rename puts a new file under the registry's name: a
  // lock held on the old one would not stop a writer opening the new one. It is taken before
  // loading, so that two writers cannot start from the same content and lose one's change.
  if (!verrou.Prendre(fichier + ".lock", true)) return false;
  pugi::xml_document doc;
  // Replacing a file that could not be read would lose every other value it holds.
  if (!ChargerRegistre(fichier, doc)) return false;
  bool resultat = true;
  // AModifier's second argument counts only when it returns false; after a change, the result is
  // that of the save.
  if (!AModifier(doc, resultat)) return resultat;
  return EnregistrerAtomiquement(doc, fichier);
}

// Finds or appends the key's element. No element is made for the parents: CleExisteDans deduces
// them from the path.
pugi::xml_node CreerCle(pugi::xml_document& ADocument, const std::string& ACle)
{
  pugi::xml_node racine = ADocument.child("Registre");
  if (!racine) racine = ADocument.append_child("Registre");
  pugi::xml_node cle = racine.find_child_by_attribute("Cle", "Nom", ACle.c_str());
  if (!cle)
  {
    cle = racine.append_child("Cle");
    cle.append_attribute("Nom") = ACle.c_str();
  }
  return cle;
}

void PoserValeur(pugi::xml_node ACle, const TypeValeurRegistre& AValeur)
{
  pugi::xml_node v = ACle.find_child_by_attribute("Valeur", "Nom", AValeur.Nom.c_str());
  if (!v)
  {
    v = ACle.append_child("Valeur");
    v.append_attribute("Nom") = AValeur.Nom.c_str();
  }
  // The old kind goes first, since a value may change kind: an Entier32 rewritten as a string
  // would otherwise still be read as a number.
  v.remove_attribute(AttributGenre);
  if (AValeur.Genre != TypeGenreValeurRegistre::Chaine) v.append_attribute(AttributGenre) = NomGenre(AValeur.Genre);
  v.text().set(TexteValeur(AValeur).c_str());
}
}  // namespace

bool TRegistreXml::LireCle(const std::string& ACle, TValeursRegistre& AValeurs)
{
  TValeursTypeesRegistre valeurs;
  if (!LireValeurs(ACle, valeurs)) return false;
  for (const TypeValeurRegistre& v : valeurs) AValeurs.emplace_back(v.Nom, TexteValeur(v));
  return true;
}

bool TRegistreXml::LireCleDepuisTexte(std::string_view ATexte, const std::string& ACle, TValeursRegistre& AValeurs)
{
  pugi::xml_document doc;
  // load_buffer parses a private copy, so the caller's text is left unchanged.
  if (!doc.load_buffer(ATexte.data(), ATexte.size())) return false;
  TValeursTypeesRegistre valeurs;
  if (!LireValeursDans(doc, ACle, valeurs)) return false;
  for (const TypeValeurRegistre& v : valeurs) AValeurs.emplace_back(v.Nom, TexteValeur(v));
  return true;
}

bool TRegistreXml::EcrireValeurs(const std::string& ACle, const TValeursRegistre& AValeurs)
{
  TValeursTypeesRegistre valeurs;
  for (const auto& [nom, texte] : AValeurs) valeurs.push_back(TypeValeurRegistre::Chaine(nom, texte));
  return EcrireValeursTypees(ACle, valeurs);
}

bool TRegistreXml::LireValeurs(const std::string& ACle, TValeursTypeesRegistre& AValeurs)
{
  // Readers take no lock: the rename swaps the file in one step, so they load either the old
  // content or the new.
  pugi::xml_document doc;
  return ChargerRegistre(doc) && LireValeursDans(doc, ACle, AValeurs);
}

bool TRegistreXml::EcrireValeursTypees(const std::string& ACle, const TValeursTypeesRegistre& AValeurs)
{
  const std::string cle = CleNormalisee(ACle);
  return ModifierRegistre([&](pugi::xml_document& ADocument, bool&) {
    pugi::xml_node noeud = CreerCle(ADocument, cle);
    for (const TypeValeurRegistre& v : AValeurs) PoserValeur(noeud, v);
    // Always asks for a save, even with no values: this is how OuvrirCle creates an empty key.
    return true;
  });
}

bool TRegistreXml::SupprimerValeurs(const std::string& ACle, const std::vector<std::string>& ANoms)
{
  const std::string cle = CleNormalisee(ACle);
  return ModifierRegistre([&](pugi::xml_document& ADocument, bool& AResultat) {
    // Set before the loop because it becomes the answer when nothing is removed: true for an
    // existing key, false for an absent one.
    AResultat = CleExisteDans(ADocument, cle);
    pugi::xml_node noeud = NoeudCle(ADocument, cle);
    bool change = false;
    // Each name is searched again until none is left, so duplicates in the file go too.
    for (const std::string& nom : ANoms)
      for (pugi::xml_node v = noeud.find_child_by_attribute("Valeur", "Nom", nom.c_str()); v;
           v = noeud.find_child_by_attribute("Valeur", "Nom", nom.c_str()))
        change = noeud.remove_child(v) || change;
    return change;
  });
}

bool TRegistreXml::ListerSousCles(const std::string& ACle, std::vector<std::string>& ANoms)
{
  pugi::xml_document doc;
  if (!ChargerRegistre(doc)) return false;
  const std::string cle = CleNormalisee(ACle);
  // The root is exempt, so an empty registry lists no keys and still succeeds.
  if (!cle.empty() && !CleExisteDans(doc, cle)) return false;
  std::vector<std::string> noms;
  for (pugi::xml_node c : doc.child("Registre").children("Cle"))
  {
    const std::string_view nom = c.attribute("Nom").value();
    if (!EstSousCle(nom, cle)) continue;
    const std::string_view reste = cle.empty() ? nom : nom.substr(cle.size() + 1);
    // Keeps the first component below the key: under "A", both "A\B" and "A\B\C" give "B", and the
    // repeat is removed after the sort.
    noms.emplace_back(reste.substr(0, reste.find('\\')));
  }
  // The exact comparison breaks ties between names differing only in case. Without it "b", "B",
  // "b" could stay in that order, and unique, which removes only adjacent equals, would keep both
  // "b".
  std::sort(noms.begin(), noms.end(), [](const std::string& A, const std::string& B) {
    const int c = ::strcasecmp(A.c_str(), B.c_str());
    return c != 0 ? c < 0 : A < B;
  });
  noms.erase(std::unique(noms.begin(), noms.end()), noms.end());
  // Assigned only on success, replacing the previous content; on failure ANoms is untouched.
  ANoms = std::move(noms);
  return true;
}

bool TRegistreXml::CleExiste(const std::string& ACle)
{
  pugi::xml_document doc;
  return ChargerRegistre(doc) && CleExisteDans(doc, CleNormalisee(ACle));
}

// ---------------------------------------------------------------------------

KV_CLASSE_IMPL_CREABLE(ERegistre, &KvCreerException<ERegistre>)

void TRegistre::Echec(std::string AMessage)
{
  // The message is not cleared by a later success, so it is meaningful only while FWasError is
  // true.
  FErrorMessage = std::move(AMessage);
  FWasError = true;
}

void TRegistre::EcrireUserClef(const std::string& APath, const std::string& AKey, const std::string& AValue)
{
  FWasError = false;
  const std::string cle = CleNormalisee(APath);
  if (TRegistreXml::EcrireValeurs(cle, {{AKey, AValue}})) return;
  // The write gives no cause, so the key is read back to choose the message: unreadable or absent
  // means it could not be created, otherwise the value could not be set.
  TValeursRegistre valeurs;
  if (!TRegistreXml::LireCle(cle, valeurs))
    Echec(Format("CreateKey failed for path \"%s\"", {APath}));
  else
    Echec(Format("RegSetValueEx failed for path \"%s\" key \"%s\"", {APath, AKey}));
}

std::string TRegistre::LireClef(const std::string& APath, const std::string& AKey)
{
  FWasError = false;
  TValeursRegistre valeurs;
  if (!TRegistreXml::LireCle(CleNormalisee(APath), valeurs))
  {
    Echec(Format("OpenKey failed for path \"%s\"", {APath}));
    return {};
  }
  // Values of other kinds arrive as text too, so an Entier32 of 42 reads as "42". The text ends at
  // its first null character; without one, find returns npos and the whole is kept.
  for (const auto& [nom, valeur] : valeurs)
    if (nom == AKey) return valeur.substr(0, valeur.find('\0'));
  Echec(Format("Key \"%s\" not found in path \"%s\"", {AKey, APath}));
  return {};
}

std::string TRegistre::LireUserClef(const std::string& APath, const std::string& AKey) { return LireClef(APath, AKey); }

bool TRegistre::OuvrirCle(const std::string& APath, bool ACreer)
{
  // Closing first means a failed opening leaves no key open rather than the previous one.
  FermerCle();
  const std::string cle = CleNormalisee(APath);
  if (!TRegistreXml::CleExiste(cle))
  {
    // Creating the key alone: an empty value list writes its element.
    if (!ACreer || !TRegistreXml::EcrireValeursTypees(cle, {})) return false;
  }
  FCle = cle;
  FCleOuverte = true;
  FEcriture = true;
  return true;
}

bool TRegistre::OuvrirCleLecture(const std::string& APath)
{
  FermerCle();
  const std::string cle = CleNormalisee(APath);
  if (!TRegistreXml::CleExiste(cle)) return false;
  // FEcriture stays false from FermerCle, and this is what makes VerifierEcriture refuse writes on
  // this key.
  FCle = cle;
  FCleOuverte = true;
  return true;
}

void TRegistre::FermerCle()
{
  FCle.clear();
  FCleOuverte = false;
  FEcriture = false;
}

void TRegistre::VerifierOuverte() const
{
  if (!FCleOuverte) throw ERegistre("No registry key is open");
}

void TRegistre::VerifierEcriture(const std::string& ANom) const
{
  VerifierOuverte();
  if (!FEcriture) throw ERegistre(Format("Failed to set data for '%s'", {ANom}));
}

bool TRegistre::TrouverValeur(const std::string& ANom, TypeValeurRegistre& AValeur)
{
  VerifierOuverte();
  TValeursTypeesRegistre valeurs;
  // The key may have vanished since it was opened, as only its path is held; that raises, whereas
  // a missing value returns false.
  if (!TRegistreXml::LireValeurs(FCle, valeurs)) throw ERegistre(Format("Failed to get data for '%s'", {ANom}));
  for (TypeValeurRegistre& v : valeurs)
    if (v.Nom == ANom)
    {
      AValeur = std::move(v);
      return true;
    }
  return false;
}

bool TRegistre::ValeurExiste(const std::string& ANom)
{
  TypeGenreValeurRegistre genre;
  return GenreValeur(ANom, genre);
}

bool TRegistre::GenreValeur(const std::string& ANom, TypeGenreValeurRegistre& AGenre)
{
  TypeValeurRegistre v;
  if (!FCleOuverte) return false;
  try
  {
    if (!TrouverValeur(ANom, v)) return false;
  }
  catch (const ERegistre&)
  {
    return false;  // a registry that cannot be read holds no value
  }
  AGenre = v.Genre;
  return true;
}

std::string TRegistre::LireChaine(const std::string& ANom)
{
  TypeValeurRegistre v;
  // A missing value reads as an empty string here, while LireEntier and LireBinaire raise for it.
  if (!TrouverValeur(ANom, v)) return {};
  if (v.Genre != TypeGenreValeurRegistre::Chaine && v.Genre != TypeGenreValeurRegistre::ChaineExpansible)
    throw ERegistre(Format("Invalid data type for '%s'", {ANom}));
  return v.Texte.substr(0, v.Texte.find('\0'));
}

std::int32_t TRegistre::LireEntier(const std::string& ANom)
{
  TypeValeurRegistre v;
  if (!TrouverValeur(ANom, v) || v.Genre != TypeGenreValeurRegistre::Entier32)
    throw ERegistre(Format("Invalid data type for '%s'", {ANom}));
  return static_cast<std::int32_t>(v.Entier);
}

std::vector<std::uint8_t> TRegistre::LireBinaire(const std::string& ANom)
{
  TypeValeurRegistre v;
  if (!TrouverValeur(ANom, v) || v.Genre != TypeGenreValeurRegistre::Binaire)
    throw ERegistre(Format("Invalid data type for '%s'", {ANom}));
  // Octets is a member, which a plain return would copy; v is local, so its bytes can be moved
  // out.
  return std::move(v.Octets);
}

void TRegistre::Ecrire(const TypeValeurRegistre& AValeur)
{
  // Checked before the file is touched: with no key open, or one opened for reading, this raises.
  VerifierEcriture(AValeur.Nom);
  if (!TRegistreXml::EcrireValeursTypees(FCle, {AValeur}))
    throw ERegistre(Format("Failed to set data for '%s'", {AValeur.Nom}));
}

void TRegistre::EcrireChaine(const std::string& ANom, const std::string& AValeur)
{
  Ecrire(TypeValeurRegistre::Chaine(ANom, AValeur));
}

void TRegistre::EcrireChaineExpansible(const std::string& ANom, const std::string& AValeur)
{
  Ecrire(TypeValeurRegistre::ChaineExpansible(ANom, AValeur));
}

void TRegistre::EcrireEntier(const std::string& ANom, std::int32_t AValeur)
{
  // The sign is kept in the bits: -1 is stored as 4294967295, and LireEntier's cast turns it back
  // into -1.
  Ecrire(TypeValeurRegistre::Entier32(ANom, static_cast<std::uint32_t>(AValeur)));
}

void TRegistre::EcrireBinaire(const std::string& ANom, const std::vector<std::uint8_t>& AValeur)
{
  Ecrire(TypeValeurRegistre::Binaire(ANom, AValeur));
}

bool TRegistre::SupprimerValeur(const std::string& ANom)
{
  // The existence test is needed because SupprimerValeurs also returns true when the name was
  // absent.
  if (!FCleOuverte || !FEcriture || !ValeurExiste(ANom)) return false;
  return TRegistreXml::SupprimerValeurs(FCle, {ANom});
}

std::vector<std::string> TRegistre::SousCles()
{
  VerifierOuverte();
  std::vector<std::string> noms;
  // The result is not examined: a key that has vanished or cannot be read gives an empty list,
  // like one without subkeys.
  TRegistreXml::ListerSousCles(FCle, noms);
  return noms;
}
