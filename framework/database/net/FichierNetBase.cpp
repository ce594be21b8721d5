/*
 * Reads, writes, copies and sends the file of a net base, through formatters chosen by the base's
 * class list. Reading goes header, then netdonnees, then commands, which are executed on the base
 * as they are decoded. A full write serialises the tracked netdonnees into a memory image and only
 * then replaces the file, while EcrireCommandes appends to the open one. FFichierReseau is the
 * current stream for all of these, so a write swaps it for the image and must put it back on each
 * exit. Problems that allow work to go on are merged into a result tree; the others are thrown.
 */
#include "framework/database/net/FichierNetBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/NetDatabaseFormatter.h"
#include "framework/database/net/NetDonnee.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TFichierNetBase)

namespace
{
TRef<IResultat> Erreur(const std::string& ATexte) { return NouveauRef<TErreur>(ATexte); }

std::string Texte(const TResourceString& ARessource) { return LoadResString(ARessource); }

std::string Texte(const TResourceString& ARessource, const std::string& AArg)
{
  return Format(LoadResString(ARessource), {AArg});
}

std::string Texte(const TResourceString& ARessource, const std::string& AArg1, const std::string& AArg2)
{
  return Format(LoadResString(ARessource), {AArg1, AArg2});
}

// Merges AEtape under ATitre into AResultat; nothing for no result.
void Fusionner(TRef<IResultat>& AResultat, const std::string& ATitre, const TRef<IResultat>& AEtape)
{
  AjouterSousErreur(AResultat, ATitre, AEtape.get());
}

// A result carrying AMessage and, below it, the cause.
TRef<IResultat> ErreurAvecCause(const std::string& AMessage, const std::exception& ACause)
{
  TRef<IResultat> r = Erreur(AMessage);
  r->AjouterResultat(Erreur(ACause.what()).get());
  return r;
}

// A dot counts as an extension only after the last slash: "/d.v2/base" has its slash at 5 and its
// dot at 2, so ".tmp" is appended and gives "/d.v2/base.tmp". AExtension must bring its own dot.
std::string RemplacerExtension(const std::string& AChemin, const std::string& AExtension)
{
  const auto barre = AChemin.find_last_of('/');
  const auto point = AChemin.find_last_of('.');
  const bool aExtension = point != std::string::npos && (barre == std::string::npos || point > barre);
  return (aExtension ? AChemin.substr(0, point) : AChemin) + AExtension;
}

// The dot is part of what is returned, as RemplacerExtension needs it: "/a/b.kv" gives ".kv", and
// a name without an extension gives an empty string.
std::string ExtensionDe(const std::string& AChemin)
{
  const auto barre = AChemin.find_last_of('/');
  const auto point = AChemin.find_last_of('.');
  if (point == std::string::npos || (barre != std::string::npos && point < barre)) return {};
  return AChemin.substr(point);
}

// What an exception carries, or its message when it carries nothing.
TRef<IResultat> ResultatDe(const EResultat& E) { return E.Resultat() ? E.Resultat() : Erreur(E.what()); }

// The reading exceptions: the listed ones pass unchanged, the others carry the merged result.
[[noreturn]] void RelancerLecture(TRef<IResultat>& AResultat, const std::string& ATitre)
{
  try
  {
    // Rethrows the exception being handled, so this function may only be called from inside a
    // catch block; anywhere else the program terminates. The first matching handler wins, which is
    // why the types that pass unchanged stand before EExceptionNet and std::exception.
    throw;
  }
  catch (const EExceptionLectureConflitCommandeCreationArticleInitial&)
  {
    throw;
  }
  catch (const EExceptionLectureCommandesSurConversion&)
  {
    throw;
  }
  catch (const EExceptionAbandonLecture&)
  {
    throw;
  }
  catch (const EExceptionFichierManquant&)
  {
    throw;
  }
  catch (const EExceptionFormatFichierInconnu& E)
  {
    Fusionner(AResultat, ATitre, ResultatDe(E));
    throw EExceptionFormatFichierInconnu(AResultat);
  }
  catch (const EExceptionNet& E)
  {
    Fusionner(AResultat, ATitre, ResultatDe(E));
    throw EExceptionLectureFichier(AResultat);
  }
  catch (const std::exception& E)
  {
    Fusionner(AResultat, ATitre, Erreur(E.what()));
    throw EExceptionLectureFichier(AResultat);
  }
}

// The exception type matters more than the message: Ecrire retries on this type alone, so raising
// it marks a failure as one of storage rather than of serialisation.
[[noreturn]] void LeverPhysique(const std::string& AMessage)
{
  throw EExceptionEcritureFichierPhysique(Erreur(AMessage));
}

constexpr std::int64_t kBloc = 1 << 20;
}  // namespace

// ABase may be null, and the methods that use FBase test it first. The formatter list and the
// context are fetched once here and are not refreshed later.
TFichierNetBase::TFichierNetBase(IBaseFichierNet* ABase, std::string AExtension)
    : FExtension(std::move(AExtension)), FBase(ABase), FVivant(std::make_shared<TFichierNetBase*>(this))
{
  if (FBase)
  {
    FListe = FBase->ListeFormatterClass();
    FContexte = FBase->ContexteSerialisation();
  }
}

// The pointer behind FVivant is cleared first, so a netdonnee destroyed from here on finds null in
// its callback and does not reach into a half-destroyed object.
TFichierNetBase::~TFichierNetBase()
{
  *FVivant = nullptr;
  if (FFormateurLecture) DetruireObjet(FFormateurLecture);
  if (FFormateurEcriture) DetruireObjet(FFormateurEcriture);
  if (FFichierReseau) DetruireObjet(FFichierReseau);
}

INetFormatter* TFichierNetBase::Lecteur() const { return FFormateurLecture; }

INetFormatter* TFichierNetBase::Ecrivain() const { return FFormateurEcriture; }

// --- Partial sending

void TFichierNetBase::SurActivationEnvoiPartiel()
{
  for (TCustomNetDonnee* d : FNetDonnees) d->SetEnvoiPartiel(true);
}

void TFichierNetBase::SurDesactivationEnvoiPartiel()
{
  for (TCustomNetDonnee* d : FNetDonnees) d->SetEnvoiPartiel(false);
}

void TFichierNetBase::SetEnvoiPartiel(bool AValeur)
{
  // Only a change of value reaches the netdonnees; setting the same value twice does nothing.
  if (AValeur == FEnvoiPartiel) return;
  FEnvoiPartiel = AValeur;
  if (AValeur) SurActivationEnvoiPartiel();
  else SurDesactivationEnvoiPartiel();
}

// --- Naming

void TFichierNetBase::SetExtension(const std::string& AExtension)
{
  FExtension = AExtension;
  // Only the stored name changes; a file already on disk keeps its old name.
  if (!FNomComplet.empty()) FNomComplet = RemplacerExtension(FNomComplet, FExtension);
}

// With FExtension ".kv", "/a/base.old" becomes "/a/base.kv"; when APrendreExtension is true the
// name's own ".old" is adopted first and the path stays as given. An empty name changes nothing.
TRef<IResultat> TFichierNetBase::SetNomFichier(const std::string& ANom, bool APrendreExtension)
{
  if (ANom.empty()) return {};
  if (APrendreExtension)
  {
    const std::string e = ExtensionDe(ANom);
    if (!e.empty()) FExtension = e;
  }
  FNomComplet = RemplacerExtension(ANom, FExtension);
  return {};
}

bool TFichierNetBase::EstOuvertValide()
{
  if (!FFichierReseau) return false;
  // A stream that is no file (a copy being read) stays valid.
  return !FFichierReseau->FluxFichier() || FFichierReseau->FichierAccessible();
}

bool TFichierNetBase::Existe() { return Fichiers::Existe(FNomComplet); }

// Success means that the file is absent afterwards, whatever unlink returned, so a file that was
// missing from the start also gives true.
bool TFichierNetBase::Supprimer()
{
  Fermer();
  if (Existe()) ::unlink(FNomComplet.c_str());
  return !Existe();
}

// The previous file is handed back without being destroyed, so the caller must take charge of it,
// while the new one will be destroyed by Fermer or the destructor. The cut position is dropped
// because it was an offset in the previous stream.
TFichierReseau* TFichierNetBase::SetFichierReseau(TFichierReseau* ANouveau)
{
  FDebutCommandeTronquee = -1;
  return std::exchange(FFichierReseau, ANouveau);
}

// --- Opening

TRef<IResultat> TFichierNetBase::Ouvrir(TypeModeOuvertureFichier AMode, bool AReessayer)
{
  // An already open file counts as success and keeps its own mode; AMode is then ignored. Call
  // Fermer first to change mode.
  if (FFichierReseau) return {};
  if (!Existe()) return Erreur(Texte(FichierNetBase_RS_FichierInexistant_S, FNomComplet));
  FDebutCommandeTronquee = -1;
  try
  {
    FFichierReseau = Nouveau<TFichierReseau>(FNomComplet, AMode, false, false, AReessayer);
  }
  catch (const std::exception& E)
  {
    return ErreurAvecCause(Texte(FichierNetBase_RS_OuvertureImpossible_S, FNomComplet), E);
  }
  return {};
}

TRef<IResultat> TFichierNetBase::Creer(TypeModeOuvertureFichier AMode)
{
  // Unlike Ouvrir, creation starts by closing whatever is open, so a failure here leaves no file
  // open.
  Fermer();
  try
  {
    FFichierReseau = Nouveau<TFichierReseau>(FNomComplet, AMode, true, false, false);
  }
  catch (const std::exception& E)
  {
    return ErreurAvecCause(Texte(FichierNetBase_RS_CreationImpossible_S, FNomComplet), E);
  }
  return {};
}

void TFichierNetBase::Fermer()
{
  FDebutCommandeTronquee = -1;
  // The field is cleared before the object is destroyed, so a second call finds nothing to do.
  if (FFichierReseau) DetruireObjet(std::exchange(FFichierReseau, nullptr));
}

// Does nothing when the open file is still valid. Otherwise reopening needs AAutorise, even if no
// file was open at all, and a failure is thrown rather than returned.
void TFichierNetBase::Reouvrir(bool AAutorise)
{
  if (FFichierReseau && EstOuvertValide()) return;
  if (!AAutorise) throw EExceptionEcritureFichier(Erreur(Texte(FichierNetBase_RS_FichierOuvertInvalide)));
  // The mode must be read before Fermer destroys the object that holds it. An open file gives its
  // own mode unless that is GOF_Aucun; then the base decides, and without a base the file opens
  // for reading and writing.
  const TypeModeOuvertureFichier mode = FFichierReseau && FFichierReseau->Mode() != GOF_Aucun ? FFichierReseau->Mode()
                                        : FBase ? FBase->ModeOuvertureFichier()
                                                : GOF_LectureEcriture;
  Fermer();
  TRef<IResultat> r = Ouvrir(mode, false);
  if (r)
  {
    TRef<IResultat> e;
    Fusionner(e, Texte(FichierNetBase_RS_ReouvertureImpossible), r);
    throw EExceptionEcritureFichier(e);
  }
}

void TFichierNetBase::Flush()
{
  FDonneesNonFlushees = false;
  // A closed file or a stream that is no file has nothing to flush and counts as success.
  TFluxFichier* f = FFichierReseau ? FFichierReseau->FluxFichier() : nullptr;
  if (f && !f->Flush()) LeverPhysique(Texte(FichierNetBase_RS_ErreurFlush));
}

// An open stream is asked first, so the size of the image is what is seen during a write;
// otherwise the file on disk is measured, and a missing one gives 0.
std::int64_t TFichierNetBase::Taille()
{
  if (FFichierReseau && FFichierReseau->Flux()) return FFichierReseau->Flux()->GetSize();
  struct stat s;
  return ::stat(FNomComplet.c_str(), &s) == 0 ? static_cast<std::int64_t>(s.st_size) : 0;
}

bool TFichierNetBase::FormatParticulier()
{
  TNetFormatterClass c = FListe ? FListe->ClasseEcriture() : nullptr;
  return c && c->FormatParticulier();
}

// --- Copies

TRef<IResultat> TFichierNetBase::VerifierCopie(const std::string& ANouveauNom)
{
  if (!Fichiers::Existe(ANouveauNom)) return {};
  try
  {
    // The target is opened for reading and writing only to learn whether that is possible, then
    // released at once when the owner goes out of scope. A target that does not exist yet passes.
    TPossede<TFichierReseau> f(Nouveau<TFichierReseau>(ANouveauNom, GOF_LectureEcriture, false, false, false));
  }
  catch (const std::exception& E)
  {
    return ErreurAvecCause(Texte(FichierNetBase_RS_CopieImpossible_SS, FNomComplet, ANouveauNom), E);
  }
  return {};
}

// ADepuisDisque reads the file again through its path and needs it to exist. Otherwise the open
// stream is copied, and with nothing open the call does nothing and reports no error.
TRef<IResultat> TFichierNetBase::CopierVers(const std::string& ANouveauNom, bool ADepuisDisque)
{
  const std::string texte = Texte(FichierNetBase_RS_CopieImpossible_SS, FNomComplet, ANouveauNom);
  if (ADepuisDisque)
  {
    if (!Existe()) return Erreur(texte);
    int source = ::open(FNomComplet.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return Erreur(texte);
    // Under a temporary name until complete: a failed copy leaves the target as it was.
    const bool ok = Fichiers::EcrireAtomique(ANouveauNom, [&](int AFd) {
      char tampon[1 << 16];
      for (;;)
      {
        // One read may return less than the buffer, so the loop runs until 0 marks the end; a read
        // interrupted by a signal is simply repeated. A file of 150,000 bytes normally goes in
        // pieces of 65,536, 65,536 and 18,928.
        ssize_t n = ::read(source, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!Fichiers::EcrireTout(AFd, tampon, static_cast<std::size_t>(n))) return false;
      }
    });
    ::close(source);
    return ok ? TRef<IResultat>() : Erreur(texte);
  }
  if (!FFichierReseau || !FFichierReseau->Flux()) return {};
  try
  {
    const TypeModeOuvertureFichier mode = FFichierReseau->Mode() != GOF_Aucun ? FFichierReseau->Mode() : GOF_LectureEcriture;
    TPossede<TFichierReseau> copie(Nouveau<TFichierReseau>(*FFichierReseau, ANouveauNom, mode, true, true, false));
  }
  catch (const std::exception& E)
  {
    return ErreurAvecCause(texte, E);
  }
  return {};
}

void TFichierNetBase::CopierDansFormateur(IFormatter* AFormateur, bool AInclure)
{
  // Remembers who opened the file: one opened here is closed on both the normal and the failing
  // path, while one that was already open stays open and, on success, gets its position back.
  const bool ouvertIci = !FFichierReseau;
  if (ouvertIci)
    if (TRef<IResultat> r = Ouvrir(GOF_LectureSeule, false)) throw EExceptionLectureFichier(r);
  try
  {
    TStream* flux = FFichierReseau->Flux();
    const std::int64_t position = flux->Position();
    if (AInclure)
    {
      TRef<IBinaryFormatter> b = Supports<IBinaryFormatter>(AFormateur);
      if (!b) throw EInvalidCast(std::string("IBinaryFormatter"));
      b->WriteStream(flux);
    }
    else
    {
      // CopyFrom starts at the current position, so the stream is rewound to hand over the whole
      // content.
      flux->SetPosition(0);
      AFormateur->GetStream()->CopyFrom(*flux, flux->GetSize());
    }
    flux->SetPosition(position);
  }
  catch (...)
  {
    if (ouvertIci) Fermer();
    throw;
  }
  if (ouvertIci) Fermer();
}

// The return value tells whether the file exists, not whether it was sent: an existing file that
// is not open, or a null AEnvoyeur, still gives true.
bool TFichierNetBase::Envoyer(IEnvoyeurFichierNetBase* AEnvoyeur, ITransformateurFichierNetBase* ATransformateur,
                              std::int32_t AOption, TDateTime ADateLimite)
{
  const bool existe = Existe();
  if (!existe || !FFichierReseau || !AEnvoyeur) return existe;
  TStream* flux = FFichierReseau->Flux();
  // A non-zero date limit forces the transformation even when the transformer does not ask for it.
  // The result goes to a memory copy, rewound so that the sender reads it from the start.
  if (ATransformateur && (ATransformateur->TransformationNecessaire() || ADateLimite.Valeur != 0))
  {
    TMemoryStream copie;
    ATransformateur->Transformer(flux, &copie, AOption, ADateLimite);
    copie.SetPosition(0);
    AEnvoyeur->Envoyer(FNomComplet, &copie);
  }
  else
    AEnvoyeur->Envoyer(FNomComplet, flux);
  return existe;
}

// --- Tracked netdonnees

std::int32_t TFichierNetBase::SuivreNetDonnee(TCustomNetDonnee* ADonnee)
{
  // Tracking the same netdonnee again returns its existing index and adds no second subscription.
  // The index is a position in the list: it shifts when an earlier netdonnee is forgotten and
  // changes with PermuterNetDonnees.
  auto i = std::find(FNetDonnees.begin(), FNetDonnees.end(), ADonnee);
  if (i != FNetDonnees.end()) return static_cast<std::int32_t>(i - FNetDonnees.begin());
  FNetDonnees.push_back(ADonnee);
  std::weak_ptr<TFichierNetBase*> vivant = FVivant;
  // The callback may outlive this object, so it holds a weak reference and not `this`: once the
  // file is gone the lock fails, and during its destruction the pointer reads null. Without the
  // callback, FNetDonnees would keep a pointer to a destroyed netdonnee.
  ADonnee->AbonnerOnDelete([vivant](TCustomNetDonnee* ADetruite) {
    if (auto f = vivant.lock())
      if (*f) (*f)->OublierNetDonnee(ADetruite);
  });
  return static_cast<std::int32_t>(FNetDonnees.size()) - 1;
}

void TFichierNetBase::OublierNetDonnee(TCustomNetDonnee* ADonnee)
{
  FNetDonnees.erase(std::remove(FNetDonnees.begin(), FNetDonnees.end(), ADonnee), FNetDonnees.end());
}

// The list order is the order in which EcrireDonnees writes, so a swap changes the layout of the
// next full write. Both names are looked up before the swap; an unknown one raises and leaves the
// order as it was.
void TFichierNetBase::PermuterNetDonnees(const std::string& ANom1, const std::string& ANom2)
{
  auto trouver = [&](const std::string& ANom) {
    auto i = std::find_if(FNetDonnees.begin(), FNetDonnees.end(), [&](TCustomNetDonnee* d) { return d->Nom() == ANom; });
    if (i == FNetDonnees.end()) throw EListError(RTLConsts_RS_SGenericItemNotFound);
    return i;
  };
  std::iter_swap(trouver(ANom1), trouver(ANom2));
}

// --- Appending commands

TRef<IResultat> TFichierNetBase::EcrireCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes)
{
  if (!FFichierReseau || !FFichierReseau->Flux())
    throw EExceptionEcritureFichier(Erreur(Texte(FichierNetBase_RS_ErreurEcritureCommandes_S, FNomComplet)));
  TBytes octets;
  // Commands without the write flag are left out. The others are joined into one buffer, so the
  // file receives a single write, which can be undone as a whole.
  for (const TypeCommandeSerialisee& c : ACommandes)
    if (c.Actions & ActionCommandeEcriture) octets.insert(octets.end(), c.Flux.begin(), c.Flux.end());
  FDonneesNonFlushees = true;
  TStream* flux = FFichierReseau->Flux();
  std::int64_t fin = -1;
  try
  {
    // From here `fin` is the length to return to on failure. With an end at 1000 and a cut command
    // starting at 900, the file is shortened to 900 and `fin` becomes 900; with no cut command it
    // stays 1000.
    fin = flux->Seek(0, soEnd);
    if (FDebutCommandeTronquee >= 0 && FDebutCommandeTronquee < fin)
    {
      // The cut command goes; what is appended takes its place.
      flux->SetSize(FDebutCommandeTronquee);
      fin = flux->Seek(FDebutCommandeTronquee, soBeginning);
    }
    FDebutCommandeTronquee = -1;
    if (flux->Write(octets.data(), static_cast<std::int64_t>(octets.size())) != static_cast<std::int64_t>(octets.size()))
      throw EExceptionEcritureFichier(Erreur(Texte(FormatFichierBase_RS_TailleEcriteNonValide)));
  }
  catch (const std::exception& E)
  {
    // A part of a section left at the end would hide the sections appended later.
    if (fin >= 0)
    {
      try
      {
        flux->SetSize(fin);
      }
      catch (const std::exception& F)
      {
        JournaliserException(F, "TNetFichier.EcrireCommandes");
      }
    }
    // An exception already of the announced type goes on unchanged; any other is converted, so
    // callers have one type to catch.
    if (dynamic_cast<const EExceptionEcritureFichier*>(&E)) throw;
    throw EExceptionEcritureFichier(Erreur(E.what()));
  }
  // The subscriber hears of the bytes only after they are written. Its own failure is logged and
  // goes no further, since the append has already succeeded.
  if (FAbonneEnvoiPartiel)
  {
    try
    {
      FAbonneEnvoiPartiel->OctetsAjoutes(octets);
    }
    catch (const std::exception& E)
    {
      JournaliserException(E, "TNetFichier");
    }
  }
  return {};
}

// --- Reading

TRef<IResultat> TFichierNetBase::LireEnteteEtParametres(TypeStrategieCertificatChiffrement AStrategie)
{
  return FFormateurLecture->LireEntete(AStrategie);
}

TRef<IResultat> TFichierNetBase::LireDonnees(std::vector<std::string>* AClassesTables, IProgression* AProgression)
{
  TRef<IResultat> resultat;
  const std::string titre = Texte(FichierNetBase_RS_ErreurLectureDonnees);
  try
  {
    // An error returned for one netdonnee is merged and the loop goes on with the next; only an
    // exception ends the reading, and it takes along what was merged so far.
    while (FFormateurLecture->DonneeSuivante())
    {
      TCustomNetDonnee* d = nullptr;
      TRef<IResultat> r = FFormateurLecture->LireNetDonnee(d);
      if (d && AClassesTables)
      {
        // One entry is added for each netdonnee that names a class, in file order, so a class may
        // appear several times.
        const std::string classe = d->NomClasseTable();
        if (!classe.empty()) AClassesTables->push_back(classe);
      }
      Fusionner(resultat, titre, r);
      if (AProgression) AProgression->Avancer(1);
    }
  }
  catch (...)
  {
    RelancerLecture(resultat, titre);
  }
  return resultat;
}

TRef<IResultat> TFichierNetBase::LireCommandes()
{
  TRef<IResultat> resultat;
  const std::string titre = Texte(FichierNetBase_RS_ErreurLectureCommandes_S, FNomComplet);
  try
  {
    bool premiere = true;
    while (FFormateurLecture->CommandeSuivante())
    {
      // This check runs once, before the first command is decoded or executed, so a refused file
      // has had none of its commands applied. A file without commands skips it and does not
      // receive the state.
      if (premiere && FBase)
      {
        premiere = false;
        if (FBase->VersionBase() < TypeVersion(FBase->VersionProgramme(), 3) && !FBase->AccepteCommandesSurConversion())
          throw EExceptionLectureCommandesSurConversion(Erreur(titre));
        FBase->AjouterEtat(EtatBaseModificationsHorsSections);
      }
      TRef<TCommandeModification> c;
      Fusionner(resultat, titre, FFormateurLecture->LireCommande(c));
      if (c && FBase)
      {
        // Each command is executed before the next is read, so a failure part of the way leaves
        // the earlier ones applied to the base.
        try
        {
          FBase->ExecuterCommande(c.get());
        }
        catch (const EResultat& E)
        {
          // A command decoded as it applies and failing without a reason: it did not load.
          if (E.Resultat() || std::strlen(E.what()) != 0) throw;
          throw EExceptionLectureStream(Erreur(Texte(FormatFichierBase_RS_ErreurChargementCommande_S, FNomComplet)));
        }
      }
    }
  }
  catch (...)
  {
    RelancerLecture(resultat, titre);
  }
  return resultat;
}

// AResultat is filled by reference, so the caller keeps the merged errors even when an exception
// leaves. The steps must stay in this order: the format is recognised from the file, the header
// comes before the data, and commands act on data already loaded.
void TFichierNetBase::Lire(TRef<IResultat>& AResultat, TypeStrategieCertificatChiffrement AStrategie,
                           std::vector<std::string>* AClassesTables, IProgression* AProgression)
{
  const std::string titre = Texte(FichierNetBase_RS_ErreurLecture_S, FNomComplet);
  bool traducteur = false;
  FDebutCommandeTronquee = -1;
  try
  {
    TNetFormatterClass classe = FListe ? FListe->ClassePourFichier(this) : nullptr;
    if (!classe) throw EExceptionFormatFichierInconnu(Erreur(Texte(FichierNetBase_RS_FormatInconnu)));
    if (FBase && FBase->EtatPresent(EtatBaseLectureStream)) FBase->DefinirProduitAttendu(classe->ProduitAttendu());
    FFormateurLecture = classe->CreerSurFichier(this, FListe->Source());
    FFormateurLecture->SetContexte(FContexte.get());
    if (FBase && !FBase->EstCopiePubliee())
    {
      FBase->UtiliserTraducteurNoms(FFormateurLecture);
      traducteur = true;
    }
    TRef<IResultat> r = LireEnteteEtParametres(AStrategie);
    if (FBase) FBase->FinLectureParametres();
    Fusionner(AResultat, titre, r);
    // The count of netdonnees is known only once the header is read. The maximum is one more than
    // the steps LireDonnees takes for them: 12 netdonnees give 13.
    if (AProgression && FBase && FBase->EtatPresent(EtatBaseLectureStream))
      if (auto* f = dynamic_cast<TNetDatabaseFormatter*>(FFormateurLecture))
        AProgression->SetValeurMax(f->EnteteNetBase().NombreNetDonnees + 1);
    Fusionner(AResultat, titre, LireDonnees(AClassesTables, AProgression));
    Fusionner(AResultat, titre, LireCommandes());
    // Must be fetched before the formatter is destroyed below. EcrireCommandes later uses it to
    // overwrite a command that was cut short.
    if (auto* f = dynamic_cast<TNetDatabaseFormatter*>(FFormateurLecture)) FDebutCommandeTronquee = f->DebutCommandeTronquee();
  }
  catch (...)
  {
    // The base was given the formatter as its name translator, so it is detached before the
    // formatter is destroyed; otherwise the base would keep a dangling pointer. The normal exit
    // below follows the same order.
    if (traducteur) FBase->UtiliserTraducteurNoms(nullptr);
    if (FFormateurLecture) DetruireObjet(std::exchange(FFormateurLecture, nullptr));
    RelancerLecture(AResultat, titre);
  }
  if (traducteur) FBase->UtiliserTraducteurNoms(nullptr);
  DetruireObjet(std::exchange(FFormateurLecture, nullptr));
}

// --- Writing

void TFichierNetBase::EcrireEnteteEtParametres(TypeStrategieCertificatChiffrement AStrategie, TDateTime ADateLimite)
{
  FFormateurEcriture->EcrireEntete(AStrategie, ADateLimite);
}

TRef<IResultat> TFichierNetBase::EcrireDonnees(IProgression* AProgression)
{
  TRef<IResultat> resultat;
  for (TCustomNetDonnee* d : FNetDonnees)
  {
    Fusionner(resultat, Texte(FichierNetBase_RS_ErreurEcritureDonnee_S, d->Nom()), FFormateurEcriture->EcrireNetDonnee(d));
    if (AProgression) AProgression->Avancer(1);
  }
  return resultat;
}

void TFichierNetBase::RemplacerContenu(TFichierReseau& AFichier, TMemoryStream& AImage)
{
  TFluxFichier* fichier = AFichier.FluxFichier();
  TStream* flux = AFichier.Flux();
  if (!fichier)
  {
    // Not a file (a stream being read): rewritten in place.
    flux->SetSize(0);
    flux->SetPosition(0);
    AImage.SetPosition(0);
    // CopyFrom may copy less than asked without throwing, so the count is compared and a short
    // copy becomes a physical error.
    if (flux->CopyFrom(AImage, AImage.GetSize()) != AImage.GetSize()) LeverPhysique(Texte(FormatFichierBase_RS_TailleEcriteNonValide));
    return;
  }
  const TypeModeOuvertureFichier mode = AFichier.Mode() != GOF_Aucun ? AFichier.Mode() : GOF_LectureEcriture;
  int fd = -1;
  const bool ok = Fichiers::EcrireAtomique(
      fichier->Chemin(),
      [&](int AFd) {
        const std::uint8_t* p = AImage.Memory();
        for (std::int64_t reste = AImage.GetSize(); reste > 0;)
        {
          // Writes at most kBloc, 1,048,576 bytes, at a time: an image of 2,500,000 bytes goes out
          // as two full blocks and one of 402,848.
          const std::int64_t n = std::min(reste, kBloc);
          if (!Fichiers::EcrireTout(AFd, p, static_cast<std::size_t>(n))) return false;
          p += n;
          reste -= n;
        }
        return true;
      },
      &fd, [&](int AFd) { return VerrouillerSelonMode(AFd, mode); });
  if (!ok) LeverPhysique(MessageErreurSysteme(errno));
  // The new file, already locked, becomes the open one; the old description goes with its locks.
  fichier->Remplacer(fd);
  // Checks through the newly adopted descriptor that the file has the length of the image, and
  // leaves the position at its end.
  if (fichier->Seek(0, soEnd) != AImage.GetSize()) LeverPhysique(Texte(FormatFichierBase_RS_TailleEcriteNonValide));
}

// One attempt at a full write. With ACible the image goes to that formatter and the file on disk
// is not touched; without it the image replaces the file.
void TFichierNetBase::EcrireUneFois(TRef<IResultat>& AResultat, IFormatter* ACible, TypeStrategieCertificatChiffrement AStrategie,
                                    TDateTime ADateLimite, bool AInclure, bool ATransmettreAvant, bool ATransmettreApres,
                                    IProgression* AProgression)
{
  if (!ACible && !FFichierReseau) Reouvrir(true);
  TMemoryStream* image = new TMemoryStream;
  // The real file is set aside and the image takes its place, so the formatter created on `this`
  // fills memory. A serialisation that fails therefore leaves the file with its old content.
  TFichierReseau* misDeCote = std::exchange(FFichierReseau, Nouveau<TFichierReseau>(image, true));
  if (!ACible && ATransmettreAvant && FAbonneEnvoiPartiel && misDeCote)
  {
    // The subscriber must see the previous content now, before RemplacerContenu discards it; its
    // failure is logged and does not stop the write.
    try
    {
      FAbonneEnvoiPartiel->ContenuPrecedent(misDeCote->Flux());
    }
    catch (const std::exception& E)
    {
      JournaliserException(E, "TNetFichier");
    }
  }
  const std::string titre = Texte(FichierNetBase_RS_ErreurEcriture_S, FNomComplet);
  // Each way out of the block below must call this once. The formatter goes before the stream it
  // worked on, and the real file is back in its field before the image's holder is destroyed;
  // `image` must not be used afterwards.
  auto finir = [&] {
    if (FFormateurEcriture) DetruireObjet(std::exchange(FFormateurEcriture, nullptr));
    DetruireObjet(std::exchange(FFichierReseau, misDeCote));
  };
  try
  {
    TNetFormatterClass classe = FListe ? FListe->ClasseEcriture() : nullptr;
    if (!classe)
      Fusionner(AResultat, titre, Erreur(Texte(FichierNetBase_RS_AucuneClasseEcriture)));
    else
    {
      FFormateurEcriture = classe->CreerSurFichier(this, FListe->Source());
      FFormateurEcriture->SetContexte(FContexte.get());
      image->SetPosition(0);
      EcrireEnteteEtParametres(AStrategie, ADateLimite);
      Fusionner(AResultat, titre, EcrireDonnees(AProgression));
      // Whatever standard exception occurs while the finished image is delivered becomes a
      // physical error, which Ecrire may retry. Errors raised earlier, while serialising, leave as
      // EExceptionEcritureFichier and are not retried.
      try
      {
        if (ACible)
        {
          if (AInclure)
          {
            TRef<IBinaryFormatter> b = Supports<IBinaryFormatter>(ACible);
            if (!b) throw EInvalidCast(std::string("IBinaryFormatter"));
            b->WriteStream(image);
          }
          else
          {
            image->SetPosition(0);
            if (ACible->GetStream()->CopyFrom(*image, image->GetSize()) != image->GetSize())
              LeverPhysique(Texte(FormatFichierBase_RS_TailleEcriteNonValide));
          }
        }
        else if (misDeCote)
        {
          RemplacerContenu(*misDeCote, *image);
          // The file was rewritten whole, so an offset noted in the old content would now cut
          // valid data at the next append.
          FDebutCommandeTronquee = -1;
          if (ATransmettreApres && FAbonneEnvoiPartiel)
          {
            try
            {
              image->SetPosition(0);
              FAbonneEnvoiPartiel->NouveauContenu(image);
            }
            catch (const std::exception& E)
            {
              JournaliserException(E, "TNetFichier");
            }
          }
        }
      }
      catch (const EExceptionEcritureFichierPhysique&)
      {
        throw;
      }
      catch (const std::exception& E)
      {
        LeverPhysique(E.what());
      }
    }
  }
  catch (const EExceptionEcritureFichierPhysique& E)
  {
    finir();
    Fusionner(AResultat, titre, ResultatDe(E));
    // The original exception goes on, so Ecrire can recognise its type; the merged details travel
    // in AResultat.
    throw;
  }
  catch (const EExceptionNet& E)
  {
    finir();
    Fusionner(AResultat, titre, ResultatDe(E));
    throw EExceptionEcritureFichier(AResultat);
  }
  catch (const std::exception& E)
  {
    finir();
    Fusionner(AResultat, titre, Erreur(E.what()));
    throw EExceptionEcritureFichier(AResultat);
  }
  finir();
  // Flushing has to wait for finir, because until then FFichierReseau is the memory image and
  // there would be no file to flush.
  if (!ACible) Flush();
}

void TFichierNetBase::Ecrire(TRef<IResultat>& AResultat, IFormatter* ACible, TypeStrategieCertificatChiffrement AStrategie,
                             TDateTime ADateLimite, bool AInclure, bool ATransmettreAvant, bool ATransmettreApres,
                             IProgression* AProgression, bool AReessayer)
{
  try
  {
    EcrireUneFois(AResultat, ACible, AStrategie, ADateLimite, AInclure, ATransmettreAvant, ATransmettreApres, AProgression);
  }
  catch (const EExceptionEcritureFichierPhysique& E)
  {
    if (!AReessayer)
    {
      // A failure of the final Flush is thrown outside the block that merges errors, so AResultat
      // may still be empty here; the message is put in so that the caller does not receive a
      // failure without a reason.
      if (!AResultat) AResultat = Erreur(E.what());
      throw;
    }
    // A file still open on its path keeps its descriptor, and with it the sharing locks:
    // closing it first would let another process take the base between the two opens.
    // Only a descriptor that no longer stands for the path is replaced.
    Reouvrir(true);
    // The whole write is done again, serialisation included. Passing false for AReessayer limits
    // this to one retry: a second physical failure reaches the caller.
    Ecrire(AResultat, ACible, AStrategie, ADateLimite, AInclure, ATransmettreAvant, ATransmettreApres, AProgression, false);
  }
}
