// How a base moves between memory and its files: reads from its locked file or from a
// stream, the corrective re-read, saves to its own file, copies under a new name,
// creation of a new base and the user parameters kept in the per-user files.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/Progression.h"
#include "framework/core/SystemeHote.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/FournisseursFluxLecture.h"
#include "framework/database/net/GestionnaireFluxPersonnalisationsUtilisateur.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetXi.h"

namespace fs = std::filesystem;

namespace
{
std::string Texte(const TResourceString& ARessource) { return LoadResString(ARessource); }

TRef<IResultat> Erreur(const std::string& AMessage) { return NouveauRef<TErreur>(AMessage); }

// Prefers the structured result carried by the exception, so nested errors survive, and builds a
// plain error from what() when there is none. Callers can therefore add to the returned result
// without a null test.
TRef<IResultat> ResultatDe(const EResultat& E) { return E.Resultat() ? E.Resultat() : Erreur(E.what()); }

// AResultat may still be null on entry: the methods below start with an empty reference and pass
// each step's result through here, so a failing step is recorded under its title without stopping
// the ones after it.
void Fusionner(TRef<IResultat>& AResultat, const TResourceString& ATitre, const TRef<IResultat>& AEtape)
{
  AjouterSousErreur(AResultat, Texte(ATitre), AEtape.get());
}

// Adds AEtat for the lifetime of the guard, unless it was already there.
class TEtatTemporaire
{
public:
  // FAjoute is computed in the initialiser list, before the body adds the state, so it tells
  // whether this guard is the one that must remove it. With two nested guards on the same state,
  // the inner one finds it present and leaves it alone, and it lasts until the outer one ends.
  TEtatTemporaire(TNetBase& ABase, std::int32_t AEtat) : FBase(ABase), FEtat(AEtat), FAjoute(!ABase.EtatPresent(AEtat))
  {
    if (FAjoute) FBase.AjouterEtat(FEtat);
  }
  ~TEtatTemporaire()
  {
    if (FAjoute) FBase.RetirerEtat(FEtat);
  }
  // A copy would share FAjoute and remove the state a first time while the other guard still
  // counts on it.
  TEtatTemporaire(const TEtatTemporaire&) = delete;
  TEtatTemporaire& operator=(const TEtatTemporaire&) = delete;

private:
  TNetBase& FBase;
  std::int32_t FEtat;
  bool FAjoute;
};

std::string Minuscules(std::string ATexte)
{
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char gives for bytes above 127. The conversion works byte by byte, so multi-byte
  // characters are not folded as a whole.
  std::transform(ATexte.begin(), ATexte.end(), ATexte.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ATexte;
}

// Normalisation is purely textual: "x/../b.dat" becomes "b.dat" under the current directory,
// without resolving symbolic links or requiring the file to exist. If the current directory cannot
// be obtained, the name comes back unchanged.
std::string CheminAbsolu(const std::string& ANom)
{
  std::error_code erreur;
  fs::path absolu = fs::absolute(ANom, erreur);
  return erreur ? ANom : absolu.lexically_normal().string();
}

// An existing extension is replaced, not extended: "base.old" with ".new" gives "base.new". An
// empty extension leaves the name as it was, where replace_extension would have stripped it.
std::string AvecExtension(const std::string& ANom, const std::string& AExtension)
{
  fs::path p(ANom);
  if (!AExtension.empty()) p.replace_extension(AExtension);
  return p.string();
}

// The plain files of the per-user folder of a base.
std::vector<std::string> FichiersUtilisateurs(const std::string& ANomBase)
{
  std::vector<std::string> r;
  const fs::path dossier = fs::path(DossierBase(ANomBase)) / "UTILISATEURS";
  std::error_code erreur;
  // A base without a per-user folder is an ordinary case and gives an empty list, not an error.
  if (!fs::is_directory(dossier, erreur)) return r;
  for (const auto& e : fs::directory_iterator(dossier, erreur))
    if (e.is_regular_file(erreur)) r.push_back(e.path().string());
  // Directory iteration has no defined order; sorting makes copies and deletions run in the same
  // order each time.
  std::sort(r.begin(), r.end());
  return r;
}

// Stays in the target's folder so that the final rename does not cross file systems, where rename
// fails. With process 1234 and a draw of 56, "/d/base.x" gives "/d/base.copie1234_56.x"; the
// extension stays last.
std::string NomTemporaire(const std::string& ACible)
{
  std::random_device alea;
  const fs::path p(ACible);
  return (p.parent_path() / (p.stem().string() + ".copie" + std::to_string(::getpid()) + "_" + std::to_string(alea() % 1000000u) +
                             p.extension().string()))
      .string();
}
}  // namespace

// The manager is created at first use and kept for the life of the base, so a base that handles no
// user parameters does not build one.
TGestionnaireFluxPersonnalisationsUtilisateur& TNetBase::FluxUtilisateurs()
{
  if (!FFluxUtilisateurs) FFluxUtilisateurs = std::make_unique<TGestionnaireFluxPersonnalisationsUtilisateur>();
  return *FFluxUtilisateurs;
}

// --- Result listener and controls

void TNetBase::NotifierResultat(IResultat* AResultat)
{
  // AResultat can be null: the read and write methods pass whatever they accumulated, which may be
  // nothing.
  if (FAbonneResultat) FAbonneResultat->Resultat(this, AResultat);
}

void TNetBase::ControlesAvantEcriture()
{
  // Controls run in the order of the list, and one that throws stops the rest and the write with
  // it. EnregistrerSous turns EExceptionControlePreEcriture into a returned error; EcrireBase
  // turns it into a write failure.
  for (const auto& c : FControles) c->AvantEcriture(this);
}

void TNetBase::ControlesFinLecture()
{
  for (const auto& c : FControles) c->FinLecture(this);
}

void TNetBase::FermerSansRien()
{
  // Called from catch blocks that then rethrow or recover. A failure while closing is logged and
  // dropped, otherwise it would replace the exception that tells why the read failed.
  try
  {
    Fermer();
  }
  catch (...)
  {
    JournaliserExceptionCourante("TNetBase : fermeture après l'échec d'une lecture");
  }
}

// --- Core read

TRef<IResultat> TNetBase::AppliquerPatchsBase()
{
  TRef<IApplicateurPatchs> applicateur = FInstanciateur ? FInstanciateur->AppliquerPatchs(this) : nullptr;
  if (!applicateur) return {};
  // Runs while LectureNoyau is still in its try block, before it applies the program's version, so
  // FVersionBase still speaks of the data that was read. Applying that version earlier would make
  // this comparison useless.
  const bool forcer = EtatPresent(EtatBaseForcerConversion) || TypeVersion(FVersionBase, 3) < TypeVersion(VersionProgramme(), 3);
  return applicateur->AppliquerPatchs(this, forcer);
}

// Shared by file reads, stream reads and creation; the provider alone decides where the bytes come
// from. Errors of individual steps gather in the returned result, while a failure that stops the
// read leaves as an exception carrying what had been gathered so far.
TRef<IResultat> TNetBase::LectureNoyau(IFournisseurFluxLecture* AFournisseur, TypeStrategieCertificatChiffrement AStrategie,
                                       IProgression* AProgression)
{
  TRef<IResultat> resultat;
  bool inhibe = false;
  bool gestionInitiaux = false;
  // Undoes whatever is still in force. Each flag is cleared with its action, so the inhibition is
  // released once for each time it was taken, whether the read failed early, failed late or
  // succeeded.
  auto terminer = [&] {
    if (inhibe) FBaseXi->Publisher().DesinhiberEvenementsBase();
    inhibe = false;
    if (gestionInitiaux) FBaseXi->DeEnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(), true);
    gestionInitiaux = false;
    RetirerEtat(EtatBaseLecture);
  };
  try
  {
    if (FChiffreur && FChiffreur->NecessiteRechiffrement() && FSession) FSession->Commencer();
    Notifier(evt_AvantLectureDonnees);
    if (AProgression) AProgression->SetValeur(0);
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, AvantLecture());

    if (FBaseXi)
    {
      FBaseXi->EnregistrerObjet(TGestionArticlesInitiauxEtCommandes::ClasseStatique(),
                                new TGestionArticlesInitiauxEtCommandes(*FBaseXi), true);
      gestionInitiaux = true;
    }
    // The base stops counting as loaded as soon as its content is about to be replaced; the state
    // returns near the end, so a failed read leaves it absent.
    RetirerEtat(EtatBaseChargee);
    if (FBaseXi)
    {
      // Table events stay silent while articles are read, converted and patched, because
      // subscribers would otherwise see a half-filled base.
      FBaseXi->Publisher().InhiberEvenementsBase();
      inhibe = true;
    }
    AjouterEtat(EtatBaseLecture);

    std::vector<std::string> classesLues;
    if (!FFichier) throw EExceptionFichierManquant(ErreurNet(Texte(NetBase_RS_SansFichier)));
    if (AFournisseur) AFournisseur->Installer(FFichier.get());
    try
    {
      TRef<IResultat> r;
      try
      {
        FFichier->Lire(r, AStrategie, &classesLues, AProgression);
      }
      catch (const EExceptionFormatFichierInconnu& E)
      {
        // Format and read errors both become EExceptionAbandonLecture, so the outer handler can
        // merge their detail with the steps already recorded. Exceptions outside these two
        // families go through unchanged.
        throw EExceptionAbandonLecture(ErreurInconnue, ResultatDe(E));
      }
      catch (const EExceptionLectureFichier& E)
      {
        throw EExceptionAbandonLecture(ErreurInconnue, ResultatDe(E));
      }
      Fusionner(resultat, NetBase_RS_ErreurLectureBase, r);
      if (AProgression) AProgression->Avancer(1);
    }
    catch (...)
    {
      // Installer must be matched by Restaurer on this path too; the provider belongs to the
      // caller and goes away when the read ends.
      if (AFournisseur) AFournisseur->Restaurer(FFichier.get());
      throw;
    }
    if (AFournisseur) AFournisseur->Restaurer(FFichier.get());

    if (FBaseXi)
    {
      // Tables the file did not hold start with their initial articles.
      const std::set<std::string> lues(classesLues.begin(), classesLues.end());
      // If the file held classes A and B and the base knows A, B and C, only C receives its
      // initial articles. Doing the same for A or B would add articles beside those just read.
      for (std::int32_t i = 0; i < FBaseXi->NombreTables(); ++i)
      {
        TXiClientServeur_* table = FBaseXi->TableParIndice(i);
        if (lues.count(table->NomClasse())) continue;
        // typeid on the dereferenced pointer gives the actual class of the table, not the declared
        // one. The local variable is needed because the call takes an address.
        const std::type_index classe = typeid(*table);
        FBaseXi->CreerArticlesInitiaux(&classe, CommandesAutorisees());
      }
      FBaseXi->LibererValeursInterditesTables();
    }
    if (FConvertisseurs)
    {
      // Converters may move the progress bar; the position is saved and put back so their work
      // does not disturb the count of the read.
      const std::int32_t position = AProgression ? AProgression->GetValeur() : 0;
      Fusionner(resultat, NetBase_RS_ErreurLectureBase, FConvertisseurs->TraiterPostLecture());
      if (AProgression) AProgression->SetValeur(position);
    }

    RetirerEtat(EtatBaseLecture);
    // A published copy is linked after its data is in place, and not during the corrective
    // re-read, whose first pass has already gone through this line.
    if (EstCopiePubliee() && !EtatPresent(EtatBaseRelectureCorrective) && FInstanciateur) FInstanciateur->Lier(this);
    DeverrouillerMAJ();
    Notifier(evt_FinLectureDonnees);
    FVerification = FInstanciateur ? FInstanciateur->CreerVerification(FBaseXi) : nullptr;

    // From here the order matters: the phase, then the patches, then SurBaseLue and
    // ApresLectureBase, which therefore work on patched data. Events are still inhibited
    // throughout.
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, Phase(5));
    Fusionner(resultat, NetBase_RS_PatchsCorrectifs, AppliquerPatchsBase());
    if (FBaseXi) FBaseXi->SurBaseLue();
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, ApresLectureBase());

    if (FBaseXi) FBaseXi->DefinirDonneesChargees(true);
    AjouterEtat(EtatBaseChargee);
    // Released before evt_ChargementBaseChange so that subscribers reacting to it work with events
    // active. Clearing the flag keeps the final call to terminer from releasing a second time.
    if (inhibe) FBaseXi->Publisher().DesinhiberEvenementsBase();
    inhibe = false;
    Notifier(evt_ChargementBaseChange);
    LibererConvertisseurs();
    terminer();
  }
  catch (const EExceptionLectureConflitCommandeCreationArticleInitial&)
  {
    // This exception and the two after it are rethrown with their type intact.
    // LireBaseDepuisFichiers chooses its recovery by type: this one leads to LectureCorrective,
    // the conversion one to the file converter.
    terminer();
    throw;
  }
  catch (const EExceptionAbandonUtilisateur&)
  {
    terminer();
    throw;
  }
  catch (const EExceptionLectureCommandesSurConversion&)
  {
    terminer();
    throw;
  }
  catch (const EExceptionAbandonLectureVersionUlterieure& E)
  {
    // Handled ahead of the general abandon so that the version details in Infos() survive; the new
    // exception differs by its result, which now includes the earlier steps.
    terminer();
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, ResultatDe(E));
    throw EExceptionAbandonLectureVersionUlterieure(E.Infos(), resultat);
  }
  catch (const EExceptionAbandonLecture& E)
  {
    terminer();
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, ResultatDe(E));
    throw EExceptionAbandonLecture(E.Cause(), resultat);
  }
  catch (const EExceptionNet& E)
  {
    // Any other error of the library ends as an abandoned read with an unknown cause, so callers
    // have one family of exceptions to deal with. Its own detail is kept inside the merged result.
    terminer();
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, ResultatDe(E));
    throw EExceptionAbandonLecture(ErreurInconnue, resultat);
  }
  catch (const std::exception& E)
  {
    terminer();
    Fusionner(resultat, NetBase_RS_ErreurLectureBase, Erreur(E.what()));
    throw EExceptionAbandonLecture(ErreurInconnue, resultat);
  }
  // The base takes the program's version once read.
  AppliquerVersion(VersionProgramme(), false);
  return resultat;
}

// --- Judging and opening the file

std::int32_t TNetBase::AccepterFichier(std::int32_t AStatut, TypeProduitKovalin, const TypeVersion& AVersion, std::string& AMessage)
{
  if (AStatut == InfosEnteteLisible && TypeVersion(AVersion, 3) > TypeVersion(VersionProgramme(), 3))
  {
    AMessage = Texte(NetBase_RS_VersionSuperieure);
    return -1;
  }
  return 0;
}

// Only a positive decision returns normally. A negative one throws with the message
// AccepterFichier wrote, and zero throws with a message chosen from the status.
void TNetBase::JugerFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion)
{
  std::string message;
  const std::int32_t decision = AccepterFichier(AStatut, AProduit, AVersion, message);
  if (decision > 0) return;
  if (decision == 0)
  {
    switch (AStatut)
    {
      case InfosEnteteIllisible: message = Texte(NetBase_RS_BaseEnCoursUtilisation); break;
      case InfosEnteteFichierAbsent: message = Texte(NetBase_RS_FichierInexistant); break;
      case InfosEnteteSAVPerime: message = Texte(NetBase_RS_DateLimiteSAVDepassee); break;
      default: message = Texte(NetBase_RS_FichierInvalide); break;
    }
  }
  throw EExceptionNet(ErreurNet(message));
}

// Tries the modes in order of preference and stops at the first that opens. The order therefore
// carries meaning: with read-write followed by read-only, a base held by someone else falls back
// to read-only. If each mode fails, the last error recorded is the one thrown.
void TNetBase::OuvrirFichiers(const std::vector<TypeModeOuvertureFichier>& AModes, IGestionResultatVerrouillageFichier* AAbonne,
                              IRecuperationBackupNetBase* ARecuperation)
{
  if (!FFichier) throw EExceptionFichierManquant(ErreurNet(Texte(NetBase_RS_SansFichier)));
  // A listener given for this call takes the place of the base's own; they are not both told.
  IGestionResultatVerrouillageFichier* abonne = AAbonne ? AAbonne : FAbonneOuverture.get();
  TRef<IResultat> dernier;
  for (std::size_t i = 0; i < AModes.size(); ++i)
  {
    const TypeModeOuvertureFichier mode = AModes[i];
    // GOF_Aucun marks the end of the list, both for the wait below and for the listener, which
    // learns what will be tried next. With two modes, the first runs with attendre false and the
    // second with attendre true. The list itself should not contain GOF_Aucun, or the mode before
    // it would pass for the last.
    const TypeModeOuvertureFichier suivant = i + 1 < AModes.size() ? AModes[i + 1] : GOF_Aucun;
    // Only the last mode waits for another holder to let go: the others have a fallback.
    const bool attendre = suivant == GOF_Aucun;
    // Drops whatever an earlier read or attempt left open, since the file object is reused from
    // one mode to the next.
    FFichier->Fermer();
    TRef<IResultat> r;
    try
    {
      if (EtatPresent(EtatBaseCreation) || EtatPresent(EtatBaseCreerFichiersAbsents))
        r = FFichier->Existe() ? FFichier->Ouvrir(mode, attendre) : FFichier->Creer(mode);
      else if (FFichier->Existe())
        r = FFichier->Ouvrir(mode, attendre);
      else if (EtatPresent(EtatBaseEcritureFichierPropre))
        r = FFichier->Creer(mode);
    }
    catch (const std::exception& E)
    {
      // An exception counts as a failed attempt like an error result, so the next mode still gets
      // its turn.
      r = Erreur(E.what());
    }
    if (r && r->EstErreur())
    {
      dernier = r;
      FFichier->Fermer();
      if (abonne) abonne->EchecOuverture(this, mode, suivant, FFichier.get());
      continue;
    }
    FModeOuverture = mode;
    if (abonne) abonne->ReussiteOuverture(this, mode);
    // Replacing the base by its backup is offered only in a mode that can write. Accepting it
    // throws outside the try above, so the exception leaves the method instead of moving on to the
    // next mode.
    if (mode != GOF_LectureSeule && mode != GOF_LectureSeuleExclusive && ARecuperation)
    {
      std::string texte;
      if (ARecuperation->RemplacerParBackup(this, texte)) throw EExceptionAbandonPourRecuperationBackup(texte, ErreurNet(texte));
    }
    return;
  }
  // No mode left: reading a closed file would only fail later with less to say.
  throw EExceptionVerrouillageFichier(dernier ? dernier : ErreurNet(Texte(NetBase_RS_BaseEnCoursUtilisation)));
}

// Announces a conversion when the file is older than the program or a conversion is forced, and a
// plain read otherwise. Must run after the file's version is known and the name set, as both go
// into the text.
void TNetBase::TexteProgressionLecture(IProgression* AProgression)
{
  if (!AProgression) return;
  const TypeVersion programme = VersionProgramme();
  std::string texte;
  if (FVersionFichier < TypeVersion(programme, 3) || EtatPresent(EtatBaseForcerConversion))
  {
    const std::string fichier = FPersonnalisation ? FPersonnalisation->FormaterVersion(TypeVersion(FVersionFichier, 4))
                                                  : TypeVersion(FVersionFichier, 4).EnChaine();
    const std::string prog = FPersonnalisation ? FPersonnalisation->FormaterVersion(programme) : programme.EnChaine();
    texte = Format(Texte(NetBase_RS_Conversion_SS), {fichier, prog});
  }
  else
    texte = Format(Texte(NetBase_RS_Lecture_S), {FNomBase});
  AProgression->SetTexteInfo(texte);
  // One unit per table plus one for the final step LectureNoyau makes after Lire: 40 tables give a
  // maximum of 41.
  AProgression->SetValeurMax(static_cast<std::int32_t>(FTablesNet.size()) + 1);
}

// --- Reading from files

TRef<IResultat> TNetBase::LectureFichiersUnePasse(const std::string& ANomFichier,
                                                  const std::vector<TypeModeOuvertureFichier>& AModes,
                                                  IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                                  const TOptionsLectureBase& AOptions)
{
  FIdentifiant.clear();
  FFlags = 0;
  FModeOuverture = GOF_Aucun;
  const TypeStrategieCertificatChiffrement strategie =
      AOptions.StrategieCertificatActuel ? SCC_CertificatActuel : SCC_ForcerCertificatRessource;

  // Judged before anything is read: a refused file leaves the base as it was.
  const std::string nom = CheminAbsolu(AvecExtension(ANomFichier, FFichier ? FFichier->GetExtension() : std::string()));
  TNetFormatterClass classe = nullptr;
  TypeVersion version;
  TypeProduitKovalin produit = PKV_NONASSIGNE;
  TRef<IGestionSecretChiffrementSymetrique> gestion;
  const std::int32_t statut = FListeNetFormatterClass
                                  ? FListeNetFormatterClass->InfosFichier(strategie, nom, classe, version, produit, gestion)
                                  : InfosEnteteInvalide;
  JugerFichier(statut, produit, version);
  // The secret manager found in the header is adopted after the judgement and before the read that
  // needs it, so a refused file does not replace the one the base already had.
  if (gestion) DefinirGestionSecret(gestion);
  FProduitAttendu = produit;
  AppliquerVersion(version, true);

  SetNomBase(nom);
  std::vector<TypeModeOuvertureFichier> modes = AModes;
  // The caller's modes come first, then the instantiator's defaults, then read-write. The test is
  // repeated because the instantiator may itself return an empty list, and OuvrirFichiers with no
  // mode would fail at once.
  if (modes.empty()) modes = FInstanciateur ? FInstanciateur->ModesOuvertureParDefaut() : std::vector{GOF_LectureEcriture};
  if (modes.empty()) modes = {GOF_LectureEcriture};
  OuvrirFichiers(modes, AOptions.AbonneOuverture.get(), ARecuperation);
  ApresEnteteLu();

  // Held through a pointer so that the conditional guard lasts to the end of the method; declared
  // inside the if, it would end before the read it is meant for.
  std::unique_ptr<TEtatTemporaire> conversion;
  if (FReglages.ForcerConversion) conversion = std::make_unique<TEtatTemporaire>(*this, EtatBaseForcerConversion);
  SurOuverture();
  TexteProgressionLecture(AProgression);

  TRef<IResultat> resultat;
  {
    // The block limits this state to the core read: it is gone before user parameters, controls
    // and listeners run.
    TEtatTemporaire fichiers(*this, EtatBaseLectureFichiers);
    TRef<TFournisseurFluxLectureFichiersVerrouilles> fournisseur = NouveauRef<TFournisseurFluxLectureFichiersVerrouilles>();
    Fusionner(resultat, NetBase_RS_ErreursLireBaseDepuisFichiers, LectureNoyau(fournisseur.get(), strategie, AProgression));
  }

  // Defaults are set first, and stored parameters are then loaded over them when this base keeps
  // any.
  Fusionner(resultat, NetBase_RS_ErreursInitialiserInfosUtilisateur, InitialiserParametresUtilisateur());
  if (ParametresUtilisateurAEnregistrer()) ChargerParametresUtilisateur(AOptions.Utilisateur);

  ControlesFinLecture();
  ApresOuverture(FVersionBase, AProgression);
  EtapeApresLecture();
  Notifier(evt_FinLectureBase);
  // The verification is merged before NotifierResultat, so the listener receives the complete
  // result, the same object the caller gets.
  Fusionner(resultat, NetBase_RS_ErreurLectureBase, VerifierFinLecture(FReglages.VerificationEtendue ? 2 : 0));
  NotifierResultat(resultat.get());
  return resultat;
}

// Wraps the single pass with two recoveries: conversion of the file followed by a fresh read, and
// the corrective read when the file's commands conflict with initial articles. Whatever the
// outcome of a failed pass, the base is closed before anything else is tried.
TRef<IResultat> TNetBase::LireBaseDepuisFichiers(const std::string& ANomFichier,
                                                 const std::vector<TypeModeOuvertureFichier>& AModes,
                                                 IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                                 const TOptionsLectureBase& AOptions)
{
  bool converti = false;
  for (;;)
  {
    try
    {
      return LectureFichiersUnePasse(ANomFichier, AModes, AProgression, ARecuperation, AOptions);
    }
    catch (const EExceptionLectureCommandesSurConversion& E)
    {
      // The converter works on the file by name, so the base lets go of it first.
      FermerSansRien();
      // One conversion: a converted file that still fails would loop for ever.
      if (!converti && FConvertisseurFichiers &&
          FConvertisseurFichiers->Convertir(FNomBase.empty() ? ANomFichier : FNomBase, FPersonnalisation.get(), FProduitAttendu,
                                            FVersionFichier, AProgression))
      {
        // The first failure converts and loops; the same failure on the second pass finds converti
        // true and falls through to the throw below. There are thus at most two passes.
        converti = true;
        continue;
      }
      throw EExceptionAbandonLecture(ErreurInconnue, ResultatDe(E));
    }
    catch (const EExceptionLectureConflitCommandeCreationArticleInitial&)
    {
      FermerSansRien();
      // An exception thrown from this handler is not caught by its neighbours, so a corrective
      // read that fails goes straight to the caller and is not attempted again.
      return LectureCorrective(ANomFichier, AModes, AProgression, ARecuperation, AOptions);
    }
    catch (...)
    {
      FermerSansRien();
      throw;
    }
  }
}

// Reads the file once in a tolerant state, writes the result to memory, then reads that image back
// as if it were a clean source. The base stays on its file throughout: the image exists only here
// and is not saved by this method.
TRef<IResultat> TNetBase::LectureCorrective(const std::string& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                            IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                            const TOptionsLectureBase& AOptions)
{
  TRef<IResultat> resultat;
  try
  {
    {
      // First pass: the file's commands are taken as they are, initial articles only found.
      TEtatTemporaire e17(*this, EtatBaseCorrectionPremierePasse), e19(*this, EtatBaseCorrectionPremierePasseBis),
          e21(*this, EtatBaseCorrectionPremierePasseTer);
      if (AProgression) AProgression->SetTexteInfo(Texte(NetBase_RS_ChargementEnCours));
      if (AProgression) AProgression->SetTexteInfo(Texte(NetBase_RS_CorrectionEnCours));
      // The three states end with this block, before the image is written, so that neither the
      // write nor the second read runs under first-pass rules.
      resultat = LectureFichiersUnePasse(ANomFichier, AModes, AProgression, ARecuperation, AOptions);
    }
    // Second pass: the corrected image read back, without the commands.
    TMemoryStream image;
    // Declared after the stream, so it is destroyed before it; the formatter holds the stream's
    // address.
    TPossede<TBinaryFormatter> formateur(Nouveau<TBinaryFormatter>(&image, false));
    if (AProgression) AProgression->SetTexteInfo(Texte(NetBase_RS_EcritureEnCours));
    // A target is given, so EcrireBase treats this as a write elsewhere and leaves the modified
    // state of the base alone. FlagEcritureGarderSession keeps the session from being ended, since
    // nothing has yet been written to the base's own file.
    EcrireBase(formateur.get(), FlagEcritureGarderSession, SCC_CertificatActuel, TDateTime(0.0), AProgression);
    // Writing leaves the position at the end of the image; without the rewind the second pass
    // would find nothing to read.
    image.SetPosition(0);
    TEtatTemporaire e18(*this, EtatBaseCorrectionSecondePasse), e9(*this, EtatBaseRelectureCorrective),
        e20(*this, EtatBaseCorrectionSecondePasseBis);
    if (AProgression) AProgression->SetTexteInfo(Texte(NetBase_RS_ChargementEnCours));
    // Options 0 mean a local, raw memory source. No user parameters are passed because the image
    // does not supply them, which is why they are loaded from the per-user files just after.
    TRef<IResultat> r = LireStream(formateur.get(), nullptr, AProgression, 0, nullptr);
    // The second pass describes the final content, so its result replaces the first one; when it
    // reports nothing, the first pass's result is kept.
    if (r) resultat = r;
    if (ParametresUtilisateurAEnregistrer()) ChargerParametresUtilisateur(AOptions.Utilisateur);
  }
  catch (...)
  {
    FermerSansRien();
    throw;
  }
  return resultat;
}

// --- Reading from a stream

TRef<IResultat> TNetBase::LireStream(IFormatter* ASource, IFormatter* AParametresUtilisateur, IProgression* AProgression,
                                     std::uint32_t AOptions, IAbonneLectureStreamNetBase* AAbonne)
{
  TEtatTemporaire flux(*this, EtatBaseLectureStream);
  std::unique_ptr<TEtatTemporaire> local;
  // The flag is tested in the negative: a stream counts as local unless the caller says it is
  // remote.
  if ((AOptions & OptionLectureStreamDistant) == 0) local = std::make_unique<TEtatTemporaire>(*this, EtatBaseLectureStreamLocal);
  TRef<TFournisseurFluxLecture> fournisseur;
  if (AOptions & OptionLectureStreamAgglomere)
    fournisseur = NouveauRef<TFournisseurFluxLectureFluxAgglomere>(ASource);
  else
    fournisseur = NouveauRef<TFournisseurFluxLectureFluxMemoireBrut>(ASource);

  TRef<IResultat> resultat;
  Fusionner(resultat, NetBase_RS_ErreursLireBaseDepuisStream, LectureNoyau(fournisseur.get(), SCC_CertificatActuel, AProgression));
  // The subscriber is called once the core read has finished with the source, and before user
  // parameters, controls and final notifications.
  if (AAbonne) AAbonne->StreamLu(this, ASource);
  if (AParametresUtilisateur)
  {
    // Defaults go in first so that what the stream does not supply still has a value. Without a
    // parameters source, the parameters are left untouched.
    Fusionner(resultat, NetBase_RS_ErreursInitialiserInfosUtilisateur, InitialiserParametresUtilisateur());
    LireParametresUtilisateur(AParametresUtilisateur);
  }
  ControlesFinLecture();
  EtapeApresLecture();
  Notifier(evt_FinLectureBase);
  Fusionner(resultat, NetBase_RS_ErreurLectureBase, VerifierFinLecture(FReglages.VerificationEtendue ? 2 : 0));
  NotifierResultat(resultat.get());
  return resultat;
}

TRef<IResultat> TNetBase::LireBaseDepuisStream(IFormatter* ASource, IFormatter* AParametresUtilisateur, IProgression* AProgression,
                                               std::uint32_t AOptions, IAbonneLectureStreamNetBase* AAbonne)
{
  return LireStream(ASource, AParametresUtilisateur, AProgression, AOptions, AAbonne);
}

// --- Writing

void TNetBase::EcrireBase(IFormatter* ACible, std::uint32_t AFlags, TypeStrategieCertificatChiffrement AStrategie,
                          TDateTime ADateLimite, IProgression* AProgression)
{
  std::unique_ptr<TEtatTemporaire> copieClient;
  if (AFlags & FlagEcritureCopieClient) copieClient = std::make_unique<TEtatTemporaire>(*this, EtatBaseCopieClient);
  // A null target stands for the base's own file. That choice drives the states set below, the
  // recorded version and the saved notification, none of which apply to a copy written elsewhere.
  const bool fichierPropre = ACible == nullptr;
  TRef<IResultat> resultat;
  try
  {
    // The inner try turns standard exceptions into EExceptionEcritureFichier with the accumulated
    // result; the outer one then handles cleanup and notification in a single place.
    try
    {
      if (!FFichier) throw EExceptionFichierManquant(ErreurNet(Texte(NetBase_RS_SansFichier)));
      ControlesAvantEcriture();
      AvantEcriture();
      AjouterEtat(EtatBaseEcriture);
      if (fichierPropre)
      {
        RetirerEtat(EtatBaseModifieeDepuisEcriture);
        AjouterEtat(EtatBaseEcritureFichierPropre);
        FVersionDerniereEcriture = FVersionBase;
      }
      if (AProgression) AProgression->SetValeurMax(static_cast<std::int32_t>(FTablesNet.size()) + 1);
      Notifier(evt_AvantEcritureBase);
      if ((AFlags & FlagEcritureSansPhase) == 0) Fusionner(resultat, NetBase_RS_ErreurEcritureBase, Phase(12));
      TRef<IResultat> r;
      FFichier->Ecrire(r, ACible, AStrategie, ADateLimite, (AFlags & FlagEcritureInclure) != 0,
                       (AFlags & FlagEcritureTransmettreAvant) != 0, (AFlags & FlagEcritureTransmettreApres) != 0, AProgression,
                       true);
      Fusionner(resultat, NetBase_RS_ErreurEcritureBase, r);
      // With FlagEcritureGarderSession the session stays open for a later write to end. The
      // registration listener is told only for the base's own file, and only if that notification
      // is enabled.
      if ((AFlags & FlagEcritureGarderSession) == 0)
      {
        if (FSession) FSession->Terminer();
        if (fichierPropre && FNotifierApresEnregistrement && FAbonneEnregistrement) FAbonneEnregistrement->BaseEnregistree(this);
      }
    }
    catch (const EExceptionNet& E)
    {
      Fusionner(resultat, NetBase_RS_ErreurEcritureBase, ResultatDe(E));
      throw EExceptionEcritureFichier(resultat);
    }
    catch (const std::exception& E)
    {
      Fusionner(resultat, NetBase_RS_ErreurEcritureBase, Erreur(E.what()));
      throw EExceptionEcritureFichier(resultat);
    }
  }
  catch (const EExceptionEcritureFichier& E)
  {
    RetirerEtat(EtatBaseEcritureFichierPropre);
    RetirerEtat(EtatBaseEcriture);
    // The guard is ended by hand before notifying, so subscribers see the base without its writing
    // states. The success path below follows the same order.
    copieClient.reset();
    Notifier(evt_EchecEcritureBase);
    NotifierResultat(E.Resultat().get());
    throw;
  }
  RetirerEtat(EtatBaseEcritureFichierPropre);
  RetirerEtat(EtatBaseEcriture);
  copieClient.reset();
  Notifier(evt_ReussiteEcritureBase);
  NotifierResultat(resultat.get());
}

// AGenreParametres 2 saves the user parameters in any case, 1 only when the base has some to save,
// and other values skip them. They are written after the base, so a failed base write, which
// throws, leaves them unsaved.
void TNetBase::Enregistrer(const TIdentificationUtilisateurBase& AUtilisateur, IProgression* AProgression,
                           std::int32_t AGenreParametres, std::int32_t AGenreEnregistrement)
{
  Notifier(evt_DebutEnregistrer);
  // A local object rather than a last line, so that evt_FinEnregistrer follows
  // evt_DebutEnregistrer even when the save throws. The destructor swallows and logs subscriber
  // errors, because an exception leaving it would terminate the program.
  struct TFin
  {
    TNetBase& Base;
    ~TFin()
    {
      try
      {
        Base.Notifier(evt_FinEnregistrer);
      }
      catch (...)
      {
        JournaliserExceptionCourante("TNetBase : abonné de la fin d'un enregistrement");
      }
    }
  } fin{*this};
  if (AProgression) AProgression->SetTexteInfo(Texte(NetBase_RS_EnregistrementEnCours));
  const std::uint32_t flags = AGenreEnregistrement == 1   ? FlagEcritureTransmettreAvant
                              : AGenreEnregistrement == 2 ? FlagEcritureTransmettreApres
                                                          : 0;
  EcrireBase(nullptr, flags, SCC_CertificatActuel, TDateTime(0.0), AProgression);
  if (AGenreParametres == 2 || (AGenreParametres == 1 && ParametresUtilisateurAEnregistrer()))
    EnregistrerParametresUtilisateur(AUtilisateur);
}

// Reopens the file before copying its content to the formatter, so the copy comes from a file
// shown to be openable. A failed reopening is reported as a write error holding the cause; errors
// of the copy itself pass through as they are.
void TNetBase::VerifierValiditeFichiersOuverts(IFormatter* AFormateur, bool AInclure)
{
  if (!FFichier) throw EExceptionEcritureFichier(ErreurNet(Texte(NetBase_RS_EchecVerifierValidite)));
  try
  {
    FFichier->Reouvrir(true);
  }
  catch (const std::exception& E)
  {
    TRef<IResultat> r = Erreur(Texte(NetBase_RS_EchecVerifierValidite));
    r->AjouterResultat(Erreur(E.what()).get());
    throw EExceptionEcritureFichier(r);
  }
  FFichier->CopierDansFormateur(AFormateur, AInclure);
}

// --- Copies

TNetBase* TNetBase::CreerBaseSoeur(std::uint8_t)
{
  // The default refuses, naming the class. A class must supply its own sister for EnregistrerSous
  // to work on it.
  throw EExceptionNet(ErreurNet(Format(Texte(NetBase_RS_SoeurNonDisponible_S), {ClassName()})));
}

// Gives a sister base what it needs to write like its source: secret manager, expected product and
// file extension. A source without a secret manager leaves the sister's in place.
void TNetBase::PrendreRelais(TNetBase& ASource)
{
  if (ASource.GestionSecret()) DefinirGestionSecret(ASource.GestionSecret());
  FProduitAttendu = ASource.FProduitAttendu;
  if (FFichier && ASource.FFichier && FFichier->GetExtension() != ASource.FFichier->GetExtension())
    FFichier->SetExtension(ASource.FFichier->GetExtension());
}

// The base file comes first, followed by the per-user files in sorted order. A base without a name
// contributes no main file.
std::vector<std::string> TNetBase::ListeFichiers(bool AUtilisateurs)
{
  std::vector<std::string> r;
  if (!FNomBase.empty()) r.push_back(FNomBase);
  if (AUtilisateurs)
    for (std::string& f : FichiersUtilisateurs(FNomBase)) r.push_back(std::move(f));
  return r;
}

TRef<IResultat> TNetBase::CopierFichiersUtilisateurs(const std::string& ANomSource, const std::string& ANomCible)
{
  const std::string dossierSource = DossierBase(ANomSource);
  const std::string dossierCible = DossierBase(ANomCible);
  for (const std::string& source : FichiersUtilisateurs(ANomSource))
  {
    // The part after the source folder is kept as is: with folders "/d/a" and "/d/b",
    // "/d/a/UTILISATEURS/u1" becomes "/d/b/UTILISATEURS/u1". This relies on both names being built
    // from DossierBase.
    const std::string cible = dossierCible + source.substr(dossierSource.size());
    // Two bases can share the same folder; the file is then already in place, and copying it onto
    // itself would be an error.
    if (cible == source) continue;
    std::error_code erreur;
    fs::create_directories(fs::path(cible).parent_path(), erreur);
    if (!erreur) fs::copy_file(source, cible, fs::copy_options::overwrite_existing, erreur);
    // Stops at the first failure; files copied before it remain at the target.
    if (erreur) return Erreur(Format(Texte(NetBase_RS_ErreurCopieFichier_SS), {source, cible}));
  }
  return {};
}

bool TNetBase::SupprimerFichiers()
{
  const std::vector<std::string> utilisateurs = FichiersUtilisateurs(FNomBase);
  // If the base file cannot be deleted, the per-user files are kept, so a base that remains does
  // not lose its parameters.
  if (FFichier && !FFichier->Supprimer()) return false;
  bool ok = true;
  for (const std::string& f : utilisateurs)
  {
    std::error_code erreur;
    fs::remove(f, erreur);
    // One failure does not stop the others. A file that has already gone is not an error for
    // fs::remove, so it does not count as one.
    ok = ok && !erreur;
  }
  return ok;
}

// Failures of the standard kind come back as an error result instead of an exception, so the
// caller must look at the return value. This base keeps its name and its open file: a sister
// object does the writing and then disappears.
TRef<IResultat> TNetBase::EnregistrerSous(const std::string& ANouveauNom, TypeStrategieCertificatChiffrement AStrategie,
                                          bool AFichiersUtilisateurs, bool ASupprimerMemeNom, TDateTime ADateLimite)
{
  std::string temporaire;
  // An empty name means there is nothing to remove, which makes the call harmless before the copy
  // starts and after the rename.
  auto oublierTemporaire = [&] {
    if (temporaire.empty()) return;
    std::error_code erreur;
    fs::remove(temporaire, erreur);
    temporaire.clear();
  };
  try
  {
    const std::string cible = CheminAbsolu(AvecExtension(ANouveauNom, FFichier ? FFichier->GetExtension() : std::string()));
    // Compared without regard to case: "/d/Base.x" is refused when the base is "/d/base.x", since
    // on a volume that ignores case both would be the same file.
    if (Minuscules(cible) == Minuscules(FNomBase))
      return Erreur(Format(Texte(NetBase_RS_CopieSousNomOrigine_S), {FNomBase}));
    // The disk is ready when the target's folder exists and may be written.
    const std::string dossier = fs::path(cible).parent_path().string();
    std::string message;
    if (!TDisqueInfos::LeDisqueEstPret(dossier, &message, true)) return Erreur(message);
    // errno is read in the same expression, before another system call can change it.
    if (::access(dossier.c_str(), W_OK) != 0) return Erreur(MessageErreurSysteme(static_cast<std::uint32_t>(errno)) + " (" + dossier + "/)");
    std::error_code erreur;
    try
    {
      // Controls run on this base, not on the sister, and before evt_DebutEnregistrerSous, so a
      // refusal leaves no start event behind.
      ControlesAvantEcriture();
    }
    catch (const EExceptionControlePreEcriture& E)
    {
      return Erreur(E.what());
    }
    Notifier(evt_DebutEnregistrerSous);

    // The copy is written under a temporary name and renamed over the target: what
    // existed under the new name stays whole until the copy is complete.
    {
      // Bit 0 is forced on in the sister's options: options of 4 give 5. The sister is owned by
      // this block and destroyed at its end, before the rename.
      TPossede<TNetBase> soeur(CreerBaseSoeur(static_cast<std::uint8_t>(FOptions | 1)));
      soeur->Initialiser();
      soeur->PrendreRelais(*this);
      soeur->AppliquerVersion(FVersionBase, false);
      soeur->FIdentifiant = FIdentifiant;
      soeur->FFlags = FFlags;
      soeur->FAbonneOuverture = FAbonneOuverture;
      if (EtatPresent(EtatBaseCopieClient)) soeur->AjouterEtat(EtatBaseCopieClient);
      // Recorded before the file is created, so that any later exception finds the name to remove.
      temporaire = NomTemporaire(cible);
      soeur->SetNomBase(temporaire);
      if (TRef<IResultat> r = soeur->FFichier->Creer(GOF_LectureEcriture); r && r->EstErreur())
      {
        oublierTemporaire();
        return r;
      }
      // Follows the order of EcrireBase, preparation then phase 12 then the write, but calls the
      // steps directly: this base's controls have already run and its listeners are not concerned
      // by the sister's write.
      soeur->AvantEcriture();
      soeur->Phase(12);
      TRef<IResultat> r;
      soeur->FFichier->Ecrire(r, nullptr, AStrategie, ADateLimite, false, false, false, nullptr, true);
      // Closed before the rename so that the file is finished and released when it takes its final
      // name.
      soeur->FFichier->Fermer();
    }
    if (::rename(temporaire.c_str(), cible.c_str()) != 0) throw EExceptionEcritureFichier(ErreurNet(MessageErreurSysteme(errno)));
    temporaire.clear();

    if (ASupprimerMemeNom && AFichiersUtilisateurs)
    {
      // Per-user files of the old base of that name that ours will not replace.
      std::set<std::string> remplaces;
      const std::string dossierSource = DossierBase(FNomBase);
      const std::string dossierCible = DossierBase(cible);
      // Works out where our files will land, to spare them from deletion. If ours are u1 and u2
      // and the old base had u2 and u3, only u3 is removed; u2 is overwritten by the copy.
      for (const std::string& f : FichiersUtilisateurs(FNomBase)) remplaces.insert(dossierCible + f.substr(dossierSource.size()));
      for (const std::string& f : FichiersUtilisateurs(cible))
        if (!remplaces.count(f) && !fs::remove(f, erreur) && erreur) return Erreur(Texte(NetBase_RS_SuppressionMemeNom));
    }
    TRef<IResultat> resultat;
    if (FFichier && FFichier->EstOuvertValide()) resultat = CopierFichiersUtilisateurs(FNomBase, cible);
    Notifier(evt_FinEnregistrerSous);
    return resultat;
  }
  catch (const std::exception& E)
  {
    oublierTemporaire();
    return Erreur(E.what());
  }
}

// --- Creation

void TNetBase::CreerBaseVide(bool ABaseClient, bool AEvenements)
{
  try
  {
    DefinirFlagBaseClient1(ABaseClient);
    if (FListeNetFormatterClass)
    {
      // Supports gives null when the source has no asymmetric part; the new base then keeps the
      // secret manager it had.
      if (TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> asym =
              Supports<IGestionChiffrementAsymSecretChiffrementSymetrique>(FListeNetFormatterClass->Source().get()))
        DefinirGestionSecret(TGestionSecretChiffrementSymetrique::PourNouvelleBase(asym, SCC_CertificatConfigure));
      if (TNetFormatterClass ecriture = FListeNetFormatterClass->ClasseEcriture()) FProduitAttendu = ecriture->ProduitAttendu();
    }
    AppliquerVersion(VersionProgramme(), true);
    // Initialisation runs with events inhibited, and both the normal and the failing path release
    // them. A missed release would leave the base mute.
    if (FBaseXi) FBaseXi->Publisher().InhiberEvenementsBase();
    try
    {
      ApresEnteteLu();
      InitialiserNouvelleBase();
    }
    catch (...)
    {
      if (FBaseXi) FBaseXi->Publisher().DesinhiberEvenementsBase();
      throw;
    }
    if (FBaseXi) FBaseXi->Publisher().DesinhiberEvenementsBase();
    NouvelIdentifiant();
    if (FBaseXi) FBaseXi->CreerArticlesInitiaux(nullptr, false);
    Phase(5);
    ApresPhase();
    if (FBaseXi) FBaseXi->ActualiserBase();
    InitialiserParametresUtilisateur();
    // CreerBase passes false because it reads the base back afterwards and those notifications
    // come from that read and its own ending; sending them here too would announce the load twice.
    if (AEvenements)
    {
      Notifier(evt_ChargementBaseChange);
      Notifier(evt_FinLectureDonnees);
      Notifier(evt_FinLectureBase);
      Notifier(evt_FinLectureParametresUtilisateurs);
    }
  }
  catch (...)
  {
    FermerSansRien();
    throw;
  }
}

// Builds an empty base in memory, writes it, reads it back through the same core read as an
// existing file, then writes it again. A new base thus goes through the steps an opened one does.
TRef<IResultat> TNetBase::CreerBase(const std::string& ANouveauNom, const std::vector<TypeModeOuvertureFichier>& AModes,
                                    IProgression* AProgression, bool ABaseClient, const TOptionsLectureBase& AOptions)
{
  try
  {
    // The name comes first because both opening the file and locating the user parameters depend
    // on it.
    SetNomBase(CheminAbsolu(AvecExtension(ANouveauNom, FFichier ? FFichier->GetExtension() : std::string())));
    CreerBaseVide(ABaseClient, false);
    TRef<IResultat> resultat;
    {
      // This state lets OuvrirFichiers create the file when it is absent and open it when it
      // exists. It covers both writes and ends with the block.
      TEtatTemporaire creation(*this, EtatBaseCreation);
      std::vector<TypeModeOuvertureFichier> modes = AModes;
      if (modes.empty()) modes = FInstanciateur ? FInstanciateur->ModesOuvertureParDefaut() : std::vector{GOF_LectureEcriture};
      if (modes.empty()) modes = {GOF_LectureEcriture};
      OuvrirFichiers(modes, AOptions.AbonneOuverture.get(), nullptr);
      if (AProgression) AProgression->SetTexteInfo(Format(Texte(NetBase_RS_Creation_S), {FNomBase}));
      // Puts content in the file so that the read below has something to find.
      Enregistrer(AOptions.Utilisateur, AProgression, 1, 0);
      ApresEnteteLu();
      SurOuverture();
      {
        TEtatTemporaire fichiers(*this, EtatBaseLectureFichiers);
        TRef<TFournisseurFluxLectureFichiersVerrouilles> fournisseur = NouveauRef<TFournisseurFluxLectureFichiersVerrouilles>();
        resultat = LectureNoyau(fournisseur.get(), SCC_CertificatActuel, AProgression);
      }
      if (ParametresUtilisateurAEnregistrer()) ChargerParametresUtilisateur(AOptions.Utilisateur);
      try
      {
        ControlesFinLecture();
      }
      catch (const EExceptionAbandonLecture& E)
      {
        // The control's error leads, with the read's result attached beneath it, so neither is
        // lost; the original cause is kept.
        TRef<IResultat> r = ResultatDe(E);
        if (resultat) r->AjouterResultat(resultat.get());
        throw EExceptionAbandonLecture(E.Cause(), r);
      }
      ApresOuverture(FVersionBase, AProgression);
      EtapeApresLecture();
      Notifier(evt_FinLectureBase);
      Notifier(evt_FinLectureParametresUtilisateurs);
      if (FBaseXi) FBaseXi->ActualiserBase();
      // The second save stores what the read back and the steps after it changed in memory.
      Enregistrer(AOptions.Utilisateur, AProgression, 1, 0);
    }
    return resultat;
  }
  catch (...)
  {
    FermerSansRien();
    ApresFermetureFichiers();
    throw;
  }
}

// --- User parameters

void TNetBase::ChargerParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur)
{
  // Unreadable or missing parameters do not prevent the base from opening: standard exceptions are
  // logged and the defaults are used. An empty block means nothing usable was found.
  TBytes bloc;
  try
  {
    bloc = FluxUtilisateurs().RecupererFlux(FNomBase, AUtilisateur.GenreUtilisateur, AUtilisateur.IdentUtilisateur,
                                            AUtilisateur.GenreClient);
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante("TNetBase : lecture des paramètres utilisateur");
    bloc.clear();
  }
  bool lus = false;
  if (!bloc.empty())
  {
    try
    {
      TBytesStream flux(bloc);
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
      LireParametresUtilisateur(f.get());
      // Set only after the whole block has been read. If reading breaks off midway, the defaults
      // below overwrite what was already taken in.
      lus = true;
    }
    catch (const std::exception&)
    {
      JournaliserExceptionCourante("TNetBase : paramètres utilisateur illisibles");
    }
  }
  if (!lus)
  {
    InitialiserParametresUtilisateur();
    Notifier(evt_InitialisationParametresUtilisateurs);
  }
  // Sent in both cases, after the initialisation event if there was one, so a subscriber can wait
  // for this one alone.
  Notifier(evt_FinLectureParametresUtilisateurs);
}

void TNetBase::EnregistrerParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur)
{
  TMemoryStream flux;
  {
    // The inner block destroys the formatter before the bytes are taken from the stream.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    EcrireParametresUtilisateur(f.get());
  }
  // Uses the same base name, user kind, identifier and client kind as
  // ChargerParametresUtilisateur; if the two differed, saved parameters would not be found again.
  FluxUtilisateurs().SauverFlux(flux.ToBytes(), FNomBase, AUtilisateur.GenreUtilisateur, AUtilisateur.IdentUtilisateur,
                                AUtilisateur.GenreClient);
}

void TNetBase::FermerEnConservantParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur)
{
  // Parameters are saved while the base is still open and its name known. A failure here is
  // logged, because it must not keep the base from closing.
  try
  {
    if (ParametresUtilisateurAEnregistrer()) EnregistrerParametresUtilisateur(AUtilisateur);
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante("TNetBase : paramètres utilisateur à la fermeture");
  }
  Fermer();
}
