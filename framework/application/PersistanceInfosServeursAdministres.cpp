/*
 * Keeps a shared XML list of administrable servers and installed executables that several
 * processes may read and change. Construction prepares the folder, the lock file and their
 * permissions. After that, each public operation creates a TOperation, which takes the lock and
 * reads the file afresh, then works on the DOM and saves through it if something changed. Listing
 * and adding also prune entries whose executable no longer exists, so even a plain read can write
 * the file.
 */
#include "framework/application/PersistanceInfosServeursAdministres.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <pugixml.hpp>

#include "framework/application/DomXml.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Path.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/Fichiers.h"

namespace
{
constexpr const char* NOM_FICHIER = "ListeServeursAdministrables.xml";

std::optional<gid_t> GroupeAdmin()
{
  // Empty when no group is configured, when the lookup fails or when the group does not exist.
  // getgrnam_r reports an unknown group by returning 0 with a null result, hence the two tests.
  const std::string nom = GroupeAdministration();
  if (nom.empty()) return std::nullopt;
  group gr{};
  group* res = nullptr;
  std::vector<char> tampon(16384);
  if (getgrnam_r(nom.c_str(), &gr, tampon.data(), tampon.size(), &res) != 0 || !res) return std::nullopt;
  return res->gr_gid;
}

// Only the owner and the administration group may write: the list holds the pipe names
// that consoles connect to. AModeSeul 0: the mode stays when the group cannot be given.
void Restreindre(const std::string& AChemin, mode_t AModeGroupe, mode_t AModeSeul)
{
  struct stat st{};
  // Changing mode or group is left to the owner of the file; a process under another account
  // leaves things as they are.
  if (::stat(AChemin.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
  const std::optional<gid_t> groupe = GroupeAdmin();
  // A uid of -1 tells chown to keep the owner. The call is skipped when the group is already the
  // right one.
  const bool avecGroupe = groupe && (st.st_gid == *groupe || ::chown(AChemin.c_str(), static_cast<uid_t>(-1), *groupe) == 0);
  if (avecGroupe || AModeSeul != 0) ::chmod(AChemin.c_str(), avecGroupe ? AModeGroupe : AModeSeul);
}

// Expects enumeration values numbered from 0 without gaps. An unknown or empty name gives ADefaut,
// so an entry with an unreadable value is kept rather than refused.
template <class E>
E EnumDeNom(const std::string& ANom, E ADefaut)
{
  for (int i = 0; i < KvNombreValeurs(static_cast<const E*>(nullptr)); ++i)
    if (NomValeurEnum(static_cast<E>(i)) == ANom) return static_cast<E>(i);
  return ADefaut;
}

// pugixml accepts operations on a null node, so a missing child reads as an empty string, just
// like an empty one.
std::string Texte(pugi::xml_node ANoeud, const char* ANom) { return ANoeud.child(ANom).text().as_string(); }

// The order of the Numero nodes is the order of the version's parts. Without a TypeVersion node
// the version has no numbers, which AjouterInfosServeur also uses to mean "none found".
TypeVersion LireVersion(pugi::xml_node ANoeud)
{
  TypeVersion v;
  for (pugi::xml_node n : ANoeud.child("TypeVersion").children("Numero")) v.Numeros.push_back(n.text().as_uint());
  return v;
}

void AjouterTexte(pugi::xml_node AParent, const char* ANom, const std::string& ATexte)
{
  AParent.append_child(ANom).text().set(ATexte.c_str());
}

void AjouterVersion(pugi::xml_node AParent, const TypeVersion& AVersion)
{
  pugi::xml_node v = AParent.append_child("TypeVersion");
  for (std::uint32_t n : AVersion.Numeros) v.append_child("Numero").text().set(std::to_string(n).c_str());
}

// Ignores case, so "Srv" and "SRV" name the same service.
bool MemeIdentifiant(const std::string& A, const std::string& B) { return MinusculesLocale(A) == MinusculesLocale(B); }

// The lock, then a fresh reading of the file, for one operation.
class TOperation
{
public:
  TOperation(const std::string& AFichier, const std::string& AVerrou) : FFichier(AFichier)
  {
    // The lock comes before the reading: were the file read first, a save by another process in
    // between would be overwritten with stale content. A lock that cannot be taken throws, so no
    // operation goes on without it.
    if (!FVerrou.Prendre(AVerrou, true, 0660))
      throw Exception("Verrou de la liste des serveurs administrables indisponible : " + AVerrou);
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(AFichier, nullptr);
  }
  pugi::xml_node Racine() { return FPersistance->GetDocument()->Document().document_element(); }
  // Each save is a new file, born with the writer's group: the consoles of the
  // administration group read it (a service's list lies in a folder of its own account).
  bool Sauver()
  {
    const bool r = FPersistance->EcrireFichier();
    Restreindre(FFichier, 0660, 0);
    return r;
  }

private:
  std::string FFichier;
  // Declared before FPersistance and so destroyed after it: the document reference is dropped
  // while the lock object still exists.
  TVerrouFichier FVerrou;
  TRef<TPersistanceParametresApplicatif> FPersistance;
};

// Reads the entries, dropping those whose executable is gone; saves when any was.
TypeInfosServeurs LireEtElaguer(TOperation& AOperation)
{
  // Returns copies of the texts, so callers may remove nodes from the document while they go
  // through the result.
  TypeInfosServeurs infos;
  bool elague = false;
  pugi::xml_node racine = AOperation.Racine();
  if (pugi::xml_node serveurs = racine.child("SERVEURS"))
    for (pugi::xml_node s = serveurs.child("SERVEUR"); s;)
    {
      // The next node is fetched first, because remove_child destroys s and its sibling link.
      const pugi::xml_node suivant = s.next_sibling("SERVEUR");
      const std::string chemin = Texte(s, "CHEMINCOMPLETEXE");
      if (!Fichiers::Existe(chemin))
      {
        serveurs.remove_child(s);
        elague = true;
      }
      else
      {
        TypeInfosServeurAdministre i;
        i.NomTubeNomme = Texte(s, "NOMTUBENOMME");
        i.Nom = Texte(s, "NOM");
        i.Descriptif = Texte(s, "DESCRIPTIF");
        i.IdentifiantServiceWindows = Texte(s, "IDENTIFIANTSERVICEWINDOWS");
        i.CheminCompletExe = chemin;
        i.Version = LireVersion(s);
        i.Plateforme = EnumDeNom(Texte(s, "PLATEFORME"), win32);
        i.PaysDistribution = EnumDeNom(Texte(s, "PAYSDISTRIBUTION"), FRANCE);
        i.GUID = Texte(s, "GUID");
        infos.InfosServeursSignales.push_back(std::move(i));
      }
      s = suivant;
    }
  if (pugi::xml_node executables = racine.child("EXECUTABLES"))
    for (pugi::xml_node e = executables.child("EXECUTABLE"); e;)
    {
      const pugi::xml_node suivant = e.next_sibling("EXECUTABLE");
      const std::string chemin = Texte(e, "CHEMINCOMPLETEXE");
      if (!Fichiers::Existe(chemin))
      {
        executables.remove_child(e);
        elague = true;
      }
      else
      {
        TypeInfosExecutable i;
        i.CheminCompletExe = chemin;
        i.Version = LireVersion(e);
        i.Plateforme = EnumDeNom(Texte(e, "PLATEFORME"), win32);
        i.PaysDistribution = EnumDeNom(Texte(e, "PAYSDISTRIBUTION"), FRANCE);
        infos.InfosExecutables.push_back(std::move(i));
      }
      e = suivant;
    }
  // Saved only when an entry was dropped, so that an ordinary reading does not rewrite the shared
  // file.
  if (elague) AOperation.Sauver();
  return infos;
}
}  // namespace

TPersistanceInfosServeursAdministres::TPersistanceInfosServeursAdministres(IInformationApplication* AInformationApplication,
                                                                           IDossierSpecial* ADossierSpecial,
                                                                           const std::string& AIDComposant)
    : FInformationApplication(AInformationApplication)
{
  PreparerDossier(ADossierSpecial->DossierSpecialApplication(AIDComposant, BDS_DonneesCommunes, NDS_AppliVersionnee,
                                                             ODS_Creer | ODS_Pays, ""));
}

TPersistanceInfosServeursAdministres::TPersistanceInfosServeursAdministres(IInformationApplication* AInformationApplication,
                                                                           const std::string& ADossier)
    : FInformationApplication(AInformationApplication)
{
  PreparerDossier(ADossier);
}

void TPersistanceInfosServeursAdministres::PreparerDossier(const std::string& ADossier)
{
  // The folder must exist before its rights are set and before the lock file is created in it.
  Fichiers::CreerDossiers(ADossier);
  // The group needs write access to the folder itself, since a save creates a new file there.
  // Without the group, 0755 leaves writing to the owner.
  Restreindre(ADossier, 0775, 0755);
  FNomFichier = TPath::Combine({ADossier, NOM_FICHIER});
  // The lock has its own file because a save replaces the list: a lock held on the list would stay
  // attached to the old file.
  FNomVerrou = FNomFichier + ".verrou";
  {
    // Creates the lock file; held by another process, it exists already.
    TVerrouFichier v;
    v.Prendre(FNomVerrou, false, 0660);
  }
  // Runs after the block so that the lock file exists and this object no longer holds it. Without
  // the group the lock file is reserved for its owner.
  Restreindre(FNomVerrou, 0660, 0600);
}

TypeInfosServeurs TPersistanceInfosServeursAdministres::GetInfosServeursAdministres()
{
  TOperation operation(FNomFichier, FNomVerrou);
  return LireEtElaguer(operation);
}

bool TPersistanceInfosServeursAdministres::AjouterInfosServeur(const TypeInfosServeurAdministre& AInfos,
                                                               TypeVersion& AAncienneVersion)
{
  // Replaces the entries of the same service with one new entry at the end. Returns false without
  // adding anything when the first of them already matches on the fields compared below; GUID is
  // not one of them.
  AAncienneVersion = {};
  TOperation operation(FNomFichier, FNomVerrou);
  const TypeInfosServeurs lus = LireEtElaguer(operation);
  pugi::xml_node racine = operation.Racine();
  pugi::xml_node serveurs = racine.child("SERVEURS");

  bool premier = true;
  for (const TypeInfosServeurAdministre& s : lus.InfosServeursSignales)
  {
    if (!MemeIdentifiant(s.IdentifiantServiceWindows, AInfos.IdentifiantServiceWindows)) continue;
    if (premier && s.Nom == AInfos.Nom && s.Descriptif == AInfos.Descriptif && s.NomTubeNomme == AInfos.NomTubeNomme &&
        s.CheminCompletExe == AInfos.CheminCompletExe && s.Version == AInfos.Version &&
        s.Plateforme == AInfos.Plateforme && s.PaysDistribution == AInfos.PaysDistribution)
      return false;
    premier = false;
    // Keeps the first differing version only. Adding "SRV" in version 3 over "Srv" in version 2
    // and "srv" in version 1 removes both and reports 2.
    if (!(s.Version == AInfos.Version) && AAncienneVersion.Numeros.empty()) AAncienneVersion = s.Version;
    // Compared in code: an identifier holding a quote must neither fail nor widen the match.
    for (pugi::xml_node n = serveurs.child("SERVEUR"); n; n = n.next_sibling("SERVEUR"))
      if (Texte(n, "IDENTIFIANTSERVICEWINDOWS") == s.IdentifiantServiceWindows)
      {
        serveurs.remove_child(n);
        break;
      }
  }

  // The section is missing from a list that has never held a server.
  if (!serveurs) serveurs = racine.append_child("SERVEURS");
  pugi::xml_node n = serveurs.append_child("SERVEUR");
  AjouterTexte(n, "NOMTUBENOMME", AInfos.NomTubeNomme);
  AjouterTexte(n, "NOM", AInfos.Nom);
  AjouterTexte(n, "DESCRIPTIF", AInfos.Descriptif);
  AjouterTexte(n, "IDENTIFIANTSERVICEWINDOWS", AInfos.IdentifiantServiceWindows);
  AjouterTexte(n, "CHEMINCOMPLETEXE", AInfos.CheminCompletExe);
  AjouterVersion(n, AInfos.Version);
  AjouterTexte(n, "PLATEFORME", NomValeurEnum(FInformationApplication->Plateforme()));
  AjouterTexte(n, "PAYSDISTRIBUTION", NomValeurEnum(FInformationApplication->PaysDistribution()));
  AjouterTexte(n, "GUID", AInfos.GUID);
  return operation.Sauver();
}

bool TPersistanceInfosServeursAdministres::SupprimerServeur(const std::string& AIdentifiantServiceWindows)
{
  // Removes the first entry whose identifier is exactly equal. When there is none, it returns
  // false and the file is not written.
  TOperation operation(FNomFichier, FNomVerrou);
  pugi::xml_node serveurs = operation.Racine().child("SERVEURS");
  for (pugi::xml_node n = serveurs.child("SERVEUR"); n; n = n.next_sibling("SERVEUR"))
    if (Texte(n, "IDENTIFIANTSERVICEWINDOWS") == AIdentifiantServiceWindows)
    {
      serveurs.remove_child(n);
      return operation.Sauver();
    }
  return false;
}

void TPersistanceInfosServeursAdministres::MettreAJourVersionInstallation(const std::string& ACheminCompletExe,
                                                                          const TypeVersion& ANouvelleVersion)
{
  // Records the version of one executable, then gives it to the servers that run from the same
  // path, so that the two sections agree.
  TOperation operation(FNomFichier, FNomVerrou);
  pugi::xml_node racine = operation.Racine();
  const std::string plateforme = NomValeurEnum(FInformationApplication->Plateforme());
  const std::string pays = NomValeurEnum(FInformationApplication->PaysDistribution());

  pugi::xml_node executables = racine.child("EXECUTABLES");
  if (!executables) executables = racine.append_child("EXECUTABLES");
  for (pugi::xml_node e = executables.child("EXECUTABLE"); e; e = e.next_sibling("EXECUTABLE"))
    if (Texte(e, "CHEMINCOMPLETEXE") == ACheminCompletExe)
    {
      // The old entry is removed and a complete one appended, which covers a first installation
      // and an update alike.
      executables.remove_child(e);
      break;
    }
  pugi::xml_node e = executables.append_child("EXECUTABLE");
  AjouterTexte(e, "CHEMINCOMPLETEXE", ACheminCompletExe);
  AjouterTexte(e, "PLATEFORME", plateforme);
  AjouterTexte(e, "PAYSDISTRIBUTION", pays);
  AjouterVersion(e, ANouvelleVersion);

  for (pugi::xml_node s : racine.child("SERVEURS").children("SERVEUR"))
  {
    if (Texte(s, "CHEMINCOMPLETEXE") != ACheminCompletExe) continue;
    // LireVersion reads the first TypeVersion child, so the old one must go or it would hide the
    // new.
    s.remove_child("TypeVersion");
    AjouterVersion(s, ANouvelleVersion);
    // These two are updated only where the node exists; an entry without them is left without.
    if (pugi::xml_node p = s.child("PLATEFORME")) p.text().set(plateforme.c_str());
    if (pugi::xml_node p = s.child("PAYSDISTRIBUTION")) p.text().set(pays.c_str());
  }
  operation.Sauver();
}
