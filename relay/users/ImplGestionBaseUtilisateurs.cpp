/*
 * Keeps one pair of base object and networked base in FBaseXi and FNetBase, and reads or writes
 * the profile file at FNomFichier through it. InstancierBase must run before a file is opened,
 * saved or streamed; ExigerBase throws otherwise. OuvrirBase turns the outcome of OuvrirFichier
 * into a choice: keep the file, report a lock, or back it up and recreate it.
 * RelireSuiteRemplacement chains the same steps, going through three successive pairs to take in a
 * replacement file. The free functions at the top make the backups and word the lock messages.
 */
#include "relay/users/ImplGestionBaseUtilisateurs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/application/I_MessageSimple.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Encodage.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/peers/AppelSansAttente.h"
#include "platform/core/Fichiers.h"
#include "relay/users/BaseUtilisateurs.h"

KV_CLASSE_IMPL(TGestionnaireResultatVerrouillageFichierUTI)
KV_CLASSE_IMPL(TGestionBaseUtilisateurs)

namespace
{
std::string NomSeul(const std::string& AChemin) { return std::filesystem::path(AChemin).filename().string(); }

std::string Texte(const TResourceString& ARessource, const std::string& AArg)
{
  return Format(LoadResString(ARessource), {AArg});
}

std::string Texte(const TResourceString& ARessource, const std::string& AArg1, const std::string& AArg2)
{
  return Format(LoadResString(ARessource), {AArg1, AArg2});
}

// Copies every byte of ASource into ACible, then flushes ACible to the disk.
bool CopierContenu(int ASource, int ACible)
{
  char tampon[65536];
  // A read may return fewer bytes than asked, so only the n bytes received are written. A
  // 100000-byte file typically takes reads of 65536 and 34464 bytes, then one of 0 that ends the
  // loop.
  for (;;)
  {
    const ssize_t n = ::read(ASource, tampon, sizeof tampon);
    // A signal can interrupt the read before it delivers anything; that is no failure, so the read
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!Fichiers::EcrireTout(ACible, tampon, static_cast<std::size_t>(n))) return false;
  }
  // Success is only reported once the data has been flushed, because OuvrirBase recreates the
  // original file on the strength of this copy.
  return ::fsync(ACible) == 0;
}

// Another opener holds a lock on the file (our own probe is refused by it).
bool VerrouPrisAilleurs(const std::string& AChemin)
{
  const int fd = ::open(AChemin.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot even be opened for reading says nothing about locks, so it counts as not
  // locked and the caller falls back on its message about rights.
  if (fd < 0) return false;
  Fichiers::TypePartage p;
  // Refusing both reading and writing to others makes the probe as demanding as possible, so that
  // it collides with a sharer as well as with an exclusive opener.
  p.RefusLecture = true;
  p.RefusEcriture = true;
  // Only EBUSY means a conflict with another holder; other locking errors are not reported as a
  // lock. The answer is worked out before close, which may change errno.
  const bool pris = !Fichiers::VerrouillerPartage(fd, p) && errno == EBUSY;
  ::close(fd);
  return pris;
}

std::time_t Maintenant() { return std::time(nullptr); }

// The message with the details its result carries ("Erreur lecture base" alone says little).
std::string TexteException(const std::exception& AException)
{
  // A result is used only when the exception carries one; an EResultat with an empty result falls
  // through to what(), like other exceptions.
  if (const auto* e = dynamic_cast<const EResultat*>(&AException); e && e->Resultat())
    return TexteResultats(e->Resultat().get(), false, " - ");
  return AException.what();
}
}  // namespace

// --- Backups and lock messages

std::string SauvegarderCopieHorodatee(const std::string& AFichier, std::time_t AMaintenant, std::string& AErreur)
{
  std::tm local{};
  localtime_r(&AMaintenant, &local);
  char horodatage[32];
  // The format gives 14 digits with zero padding, so 7:05:09 ends in "070509" and names sort by
  // time. With the final null it needs 15 of the 32 bytes.
  std::strftime(horodatage, sizeof horodatage, "%Y%m%d%H%M%S", &local);
  // A bare file name has an empty parent path; joining the backup name to it leaves that name
  // alone, which again means the current directory.
  const std::filesystem::path dossier = std::filesystem::path(AFichier).parent_path();

  // The source is opened before a target is created, so a missing or unreadable file leaves no
  // empty backup behind.
  const int source = ::open(AFichier.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
  {
    AErreur = MessageErreurSysteme(errno);
    return {};
  }
  std::string chemin;
  int cible = -1;
  // O_EXCL: a backup of the same second is never replaced; the next counter is tried.
  for (int compteur = 0; cible < 0 && compteur < 10000; ++compteur)
  {
    const std::string nom = std::string(horodatage) + (compteur ? "_" + std::to_string(compteur) : std::string()) +
                            ExtensionSauvegardeProfils;
    chemin = (dossier / nom).string();
    cible = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a taken name is worth another try. A full disk or a folder without write permission
    // would fail the same way under the next name.
    if (cible < 0 && errno != EEXIST) break;
  }
  if (cible < 0)
  {
    // The message is built before the source is closed, since close may overwrite errno.
    AErreur = MessageErreurSysteme(errno);
    ::close(source);
    return {};
  }
  // The umask can take bits away from the mode given to open; fchmod sets exactly 0600 whatever
  // the umask is. If it fails, nothing is copied.
  const bool ok = ::fchmod(cible, 0600) == 0 && CopierContenu(source, cible);
  // Kept now because the two close calls that follow may change errno.
  const int erreur = errno;
  ::close(source);
  // The close comes first in the condition so that it runs even when the copy failed. Its own
  // failure also makes the backup invalid, as some file systems report write errors only then.
  if (::close(cible) != 0 || !ok)
  {
    // When the copy went well the error is that of the close just made; otherwise it is the one
    // saved earlier. It is read before unlink can replace it.
    AErreur = MessageErreurSysteme(ok ? errno : erreur);
    ::unlink(chemin.c_str());
    return {};
  }
  return chemin;
}

// Goes from the most precise cause to the vaguest: no write access, then a lock held elsewhere,
// then the general message. That last one also serves for a file that stat cannot reach, and for a
// lock released before the probe.
std::string MessageEchecVerrouillageProfils(const std::string& AChemin)
{
  const std::string nom = NomSeul(AChemin);
  // stat follows a symbolic link to its target, as the rights of the target decide.
  struct stat s;
  if (::stat(AChemin.c_str(), &s) == 0)
  {
    // access judges by the real user id of the process and also refuses a file on a file system
    // mounted read-only.
    if (::access(AChemin.c_str(), W_OK) != 0) return Texte(ImplGestionBaseUtilisateurs_RS_FichierLectureSeule, nom);
    if (VerrouPrisAilleurs(AChemin)) return Texte(ImplGestionBaseUtilisateurs_RS_FichierVerrouille, nom);
  }
  return Texte(ImplGestionBaseUtilisateurs_RS_DroitEcritureInsuffisant, nom);
}

void TGestionnaireResultatVerrouillageFichierUTI::EchecOuverture(TNetBase*, TypeModeOuvertureFichier,
                                                                  TypeModeOuvertureFichier AModeSuivant,
                                                                  IFichierNetBase* AFichier)
{
  // A failure is final only when no mode follows. While another one is left, or when there is no
  // file to name, the method stays silent and the opening goes on.
  if (AModeSuivant != GOF_Aucun || !AFichier) return;
  // OuvrirFichier and CreerFichier catch this class ahead of the general handler, which is how a
  // refused lock is told apart from an unreadable file.
  throw EExceptionVerrouillageFichier(NouveauRef<TErreur>(MessageEchecVerrouillageProfils(AFichier->GetNomComplet())));
}

// --- TGestionBaseUtilisateurs

TGestionBaseUtilisateurs::TGestionBaseUtilisateurs(TRef<IInformationApplication> AInformationApplication,
                                                   TRef<IInstanciateurPaireBaseUTI> AInstanciateur,
                                                   TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                                                   TRef<IFournisseurComposant> AFournisseurRemplacement,
                                                   std::function<std::string()> AFournisseurDossier,
                                                   const std::string& ANomFichier, bool ADrapeauConstruction)
    : TObjetInterfacable(true),
      FInformationApplication(std::move(AInformationApplication)),
      FInstanciateur(std::move(AInstanciateur)),
      FDrapeauConstruction(ADrapeauConstruction),
      FGestionnaireInvocateurs(AGestionnaireInvocateurs),
      FFournisseurRemplacement(std::move(AFournisseurRemplacement)),
      FHorloge(&Maintenant)
{
  // Without a name or a folder function the path stays empty and OuvrirBase answers
  // ROBU_SansFichier. The folder is asked for once, here. An absolute ANomFichier would replace
  // the folder, as path joining does.
  if (!ANomFichier.empty() && AFournisseurDossier)
    FNomFichier = (std::filesystem::path(AFournisseurDossier()) / ANomFichier).string();
}

TGestionBaseUtilisateurs::~TGestionBaseUtilisateurs()
{
  // Releasing the pair calls subscribers and closes the networked base, which may throw; an
  // exception leaving a destructor would end the program, so it is journalled instead.
  try
  {
    LibererBase();
  }
  catch (const std::exception& E)
  {
    JournaliserException(E, "TGestionBaseUtilisateurs::~TGestionBaseUtilisateurs");
  }
}

// Takes the place of a pair that LibererBase has already released. Calling it over a live pair
// would skip the release event and free the old base object before the networked base that refers
// to it.
void TGestionBaseUtilisateurs::InstancierBase()
{
  TPaireBase paire = FInstanciateur->InstancierPaire(ModeBaseUtilisateursPropre);
  auto* baseXi = dynamic_cast<TBaseXiUTI*>(paire.BaseXi.get());
  auto* netBase = dynamic_cast<TNetBaseUTI*>(paire.Base.get());
  // Both casts are checked while the pair still owns its objects, so a wrong class frees them as
  // the exception leaves. Ownership moves only after this line.
  if (!baseXi || !netBase) throw Exception(LoadResString(ImplGestionBaseUtilisateurs_RS_ClasseBaseIncorrecte));
  paire.BaseXi.release();
  paire.Base.release();
  FBaseXi.reset(baseXi);
  FNetBase.reset(netBase);
  // Set before the file is opened, so that a refused lock raises EExceptionVerrouillageFichier
  // from the first attempt on.
  FNetBase->DefinirAbonneOuverture(NouveauRef<TGestionnaireResultatVerrouillageFichierUTI>());
  // Subscribers receive bare pointers to a pair that is complete but has no file opened yet by
  // this class; the manager keeps ownership.
  if (FGestionnaireInvocateurs)
    FGestionnaireInvocateurs->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Invoquer(FBaseXi.get(), FNetBase.get());
  // The flag therefore tells whether a detached pair was made since the current pair was
  // instantiated.
  FBaseDetacheeCreee = false;
}

void TGestionBaseUtilisateurs::LibererBase()
{
  // Raised before anything is closed, so subscribers can still use the pair. It is raised even
  // when there is none, for instance in the destructor after an explicit release, so subscribers
  // must accept null pointers.
  if (FGestionnaireInvocateurs)
    FGestionnaireInvocateurs->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Invoquer(FBaseXi.get(), FNetBase.get());
  if (FNetBase)
  {
    FNetBase->Fermer();
    FNetBase.reset();
  }
  FBaseXi.reset();
}

// Builds a second pair that belongs to the caller. The manager's own pair is untouched, no
// creation event is raised and no lock subscriber is installed.
void TGestionBaseUtilisateurs::CreerBaseDetachee(std::unique_ptr<TBaseXiUTI>& ABaseXiUTI, TPossede<TNetBaseUTI>& ANetBaseUTI)
{
  TPaireBase paire = FInstanciateur->InstancierPaire(ModeBaseUtilisateursDetachee);
  auto* baseXi = dynamic_cast<TBaseXiUTI*>(paire.BaseXi.get());
  auto* netBase = dynamic_cast<TNetBaseUTI*>(paire.Base.get());
  if (!baseXi || !netBase) throw Exception(LoadResString(ImplGestionBaseUtilisateurs_RS_ClasseBaseIncorrecte));
  paire.BaseXi.release();
  paire.Base.release();
  // The networked base is handed over first: the caller frees it before the base object.
  ANetBaseUTI.reset(netBase);
  ABaseXiUTI.reset(baseXi);
  FBaseDetacheeCreee = true;
}

void TGestionBaseUtilisateurs::ExigerBase() const
{
  if (!FNetBase || !FBaseXi) throw Exception(std::string("Base utilisateurs non instanciée"));
}

void TGestionBaseUtilisateurs::AfficherMessage(const std::string& AMessage)
{
  AfficherMessageSimple(AMessage, {}, GMS_Information, BMS_Ok, 0);
}

// Turns exceptions into codes because OuvrirBase treats them differently: 1 leaves the file alone,
// while 2 leads to a backup and a new file.
std::int32_t TGestionBaseUtilisateurs::OuvrirFichier(const std::string& AFichier, bool AOptionLecture,
                                                     const std::vector<TypeModeOuvertureFichier>& AModes,
                                                     std::string& AMessage)
{
  AMessage.clear();
  try
  {
    FNetBase->OuvrirFichierProfils(AFichier, AModes, AOptionLecture);
    return 0;
  }
  catch (const EExceptionVerrouillageFichier& E)
  {
    // The text made by MessageEchecVerrouillageProfils travels in the result; what() only stands
    // in when there is no result.
    AMessage = E.Resultat() ? E.Resultat()->GetMessage() : std::string(E.what());
    return 1;
  }
  catch (const std::exception& E)
  {
    AMessage = Texte(ImplGestionBaseUtilisateurs_RS_LectureBaseProfilImpossible, NomSeul(AFichier), TexteException(E));
    return 2;
  }
}

bool TGestionBaseUtilisateurs::CreerFichier(std::string& AMessage, bool ACreerCommeExemple)
{
  // Bit 0x2, which also lets OuvrirBase fall back on read-only, selects the non-exclusive mode for
  // a new file. Without it the file is created in exclusive mode.
  const TypeModeOuvertureFichier mode =
      (FNetBase->OptionsOuverture() & 0x2) ? GOF_LectureEcriture : GOF_LectureEcritureExclusive;
  try
  {
    // Either the caller or the library-wide option is enough to have the new base filled as an
    // example.
    FNetBase->CreerFichierProfils(FNomFichier, {mode}, ACreerCommeExemple || OptionsLibrairies.netbase.NouvelleBaseCommeExemple);
    return true;
  }
  catch (const EExceptionVerrouillageFichier& E)
  {
    AMessage = E.Resultat() ? E.Resultat()->GetMessage() : std::string(E.what());
    return false;
  }
  catch (const std::exception& E)
  {
    AMessage = Texte(ImplGestionBaseUtilisateurs_RS_LectureBaseProfilImpossible, FNomFichier, TexteException(E));
    return false;
  }
}

TypeResultatOuvertureBaseUtilisateurs TGestionBaseUtilisateurs::OuvrirBase(bool AEnregistrerApresOuverture,
                                                                          bool ACreerCommeExemple, bool AOptionLecture)
{
  // Tested before ExigerBase, so a manager without a file answers normally even when no pair
  // exists.
  if (FNomFichier.empty()) return ROBU_SansFichier;
  ExigerBase();
  std::string message;
  TypeResultatOuvertureBaseUtilisateurs resultat;
  if (Fichiers::Existe(FNomFichier))
  {
    std::vector<TypeModeOuvertureFichier> modes;
    // Read-write is listed ahead of read-only. Options 3 give both modes, 1 only the first, 2 only
    // the second, and 0 an empty list.
    if (FNetBase->OptionsOuverture() & 0x1) modes.push_back(GOF_LectureEcriture);
    if (FNetBase->OptionsOuverture() & 0x2) modes.push_back(GOF_LectureSeule);
    switch (OuvrirFichier(FNomFichier, AOptionLecture, modes, message))
    {
      case 0: resultat = ROBU_Ouverte; break;
      // A locked file is presumably intact and in use, so it is neither backed up nor recreated.
      case 1: resultat = ROBU_Echec; break;
      default:
      {
        // The reading error is shown at once and the text emptied, so that the display at the end
        // concerns only a failed backup or creation.
        if (!message.empty()) AfficherMessage(std::exchange(message, {}));
        // The unreadable file is replaced only once its copy exists: otherwise it stays.
        std::string erreur;
        if (SauvegarderCopieHorodatee(FNomFichier, FHorloge(), erreur).empty())
        {
          message = Texte(ImplGestionBaseUtilisateurs_RS_SauvegardeImpossible, NomSeul(FNomFichier), erreur);
          resultat = ROBU_Echec;
        }
        else
          resultat = CreerFichier(message, ACreerCommeExemple) ? ROBU_RecreeeApresErreurLecture : ROBU_Echec;
        break;
      }
    }
  }
  else
    resultat = CreerFichier(message, ACreerCommeExemple) ? ROBU_Creee : ROBU_EchecCreation;

  if (resultat == ROBU_Ouverte || resultat == ROBU_RecreeeApresErreurLecture || resultat == ROBU_Creee)
  {
    // A base opened read-only passes here, since Enregistrer answers true without writing. A real
    // failure changes the result but shows no message; it is only journalled.
    if (AEnregistrerApresOuverture && !Enregistrer()) resultat = ROBU_EchecEnregistrement;
  }
  else if (!message.empty())
    AfficherMessage(message);
  return resultat;
}

bool TGestionBaseUtilisateurs::Enregistrer()
{
  ExigerBase();
  const TypeModeOuvertureFichier mode = FNetBase->ModeOuvertureFichier();
  // With no file open, or one open for reading only, there is nothing to write, and this counts as
  // success rather than failure.
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return true;
  try
  {
    FNetBase->EnregistrerProfils();
    return true;
  }
  catch (const std::exception& E)
  {
    JournaliserException(E, "TGestionBaseUtilisateurs::Enregistrer");
    return false;
  }
}

void TGestionBaseUtilisateurs::EcrireDansFlux(TStream* AFlux)
{
  ExigerBase();
  TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(AFlux, false, TEncoding::UTF8()));
  // The base comes first, then the server control data; LireDepuisFlux reads them in this same
  // order with the same formatter settings, so a change here must be made there too.
  FNetBase->EcrireBaseDans(formateur.get());
  FNetBase->EcrireControleServeurs(formateur.get());
}

void TGestionBaseUtilisateurs::LireDepuisFlux(TStream* AFlux)
{
  ExigerBase();
  // Reading starts at the beginning wherever the stream stood, whereas EcrireDansFlux writes from
  // the current position. Data written after other content would not be found here.
  AFlux->SetPosition(0);
  TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(AFlux, false, TEncoding::UTF8()));
  FNetBase->LireBaseDepuis(formateur.get());
  FNetBase->LireControleServeurs(formateur.get());
}

bool TGestionBaseUtilisateurs::RelireSuiteRemplacement(const std::string& AFichierRemplacement)
{
  // The current pair is closed first; a new one, with no file attached, will read the replacement.
  LibererBase();
  InstancierBase();
  if (FFournisseurRemplacement)
  {
    // Two steps are needed: the current component may itself be a provider, and it is that
    // provider's current component which is warned, before the new profiles are read.
    TRef<IInterface> courant = FFournisseurRemplacement->ComposantCourant();
    TRef<IFournisseurComposant> fournisseur = Supports<IFournisseurComposant>(courant.get());
    TRef<IInterface> dernier = fournisseur ? fournisseur->ComposantCourant() : TRef<IInterface>();
    if (TRef<IAbonneRechargementProfils> abonne = Supports<IAbonneRechargementProfils>(dernier.get()))
      abonne->AvantRechargementProfils();
  }
  std::string message;
  // Starts as "unreadable", so lecture is 0 only after a complete reading.
  std::int32_t lecture = 2;
  try
  {
    lecture = OuvrirFichier(AFichierRemplacement, true, {GOF_LectureEcritureExclusive}, message);
    // The profile file is written only once the replacement has been read without error; a bad
    // replacement leaves it as it was.
    if (lecture == 0) FNetBase->EnregistrerProfilsSous(FNomFichier);
  }
  catch (const std::exception& E)
  {
    // The reading may have set 0 before the save threw, so the code is put back to a failure.
    lecture = 2;
    message = E.what();
  }
  // The second pair worked on the replacement file. A third one reopens the manager's own file,
  // even after a failure, so that the relay is not left without a base.
  LibererBase();
  InstancierBase();
  const TypeResultatOuvertureBaseUtilisateurs reouverture = OuvrirBase(false, false, false);
  // Thrown only now, after the reopening, so that the caller gets the error with a pair back in
  // place.
  if (lecture != 0) throw Exception(message);
  // Stricter than OuvrirBase: a file that had to be created or recreated does not hold the
  // replacement's profiles, so it is an error here.
  if (reouverture != ROBU_Ouverte)
    throw Exception(LoadResString(ImplGestionBaseUtilisateurs_RS_ErreurRelectureProfilsSuiteReplacement));
  return true;
}

void TGestionBaseUtilisateurs::FusionnerFichier(const std::string& AFichier,
                                                std::function<void(bool ASucces, std::exception_ptr AErreur)> AFin)
{
  TRef<IServiceImportBaseUtilisateurs> service;
  TBytes octets;
  try
  {
    ExigerBase();
    std::ifstream entree(AFichier, std::ios::binary);
    if (!entree) throw EFOpenError(std::string("Impossible d'ouvrir le fichier ") + AFichier);
    // The whole file is held in memory, as it is sent in a single call.
    octets.assign(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
    service = FBaseXi->ServiceDistant<IServiceImportBaseUtilisateurs>();
  }
  catch (...)
  {
    // Failures before the call are delivered to AFin by a posted completion, not thrown, so the
    // caller has one place to handle errors. AFin is moved away here, hence the return that
    // follows.
    PosterCompletionAppel([e = std::current_exception(), fin = std::move(AFin)] { fin(false, e); });
    return;
  }
  AppelSansAttente(service, &IServiceImportBaseUtilisateurs::FusionnerDonnees, octets, TypeGenresClientMetier{GCM_ORB, GCM_VIESCOLAIRE},
                   TypeOptionsRecuperation{OR_Creer, OR_MettreAJour, OR_UtilisateurOrphelin}, std::uint32_t{0}, std::uint32_t{0},
                   std::uint32_t{0}, std::uint32_t{0})
      .Puis([fin = std::move(AFin)](auto& R) {
        // Two failures differ: a failed call passes its exception, while a call that returned an
        // error result gives false with a null exception pointer. AFin must not rethrow without
        // testing it. An absent result counts as success.
        if (!R.Reussi()) return fin(false, R.Erreur());
        const TRef<IResultat>& r = R.Resultat();
        fin(!r || !r->EstErreur(), nullptr);
      });
}

TStream* TGestionBaseUtilisateurs::GetFluxFichier()
{
  // Answers nullptr at the first missing link: no pair, no file, or no network file behind it.
  // Callers must test the stream.
  if (!FNetBase || !FNetBase->Fichier()) return nullptr;
  TFichierReseau* f = FNetBase->Fichier()->GetFichierReseau();
  return f ? f->Flux() : nullptr;
}
