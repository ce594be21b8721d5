// Loading and saving a base on real files: creation, the checks of a file before its
// read, the open modes' fallback against another process, the corrective read of a
// file whose commands conflict with initial articles, and copies under a new name with
// their per-user files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/GestionnaireFluxPersonnalisationsUtilisateur.h"
#include "framework/database/net/InstanciateurBase.h"
#include "framework/database/net/ListeNetFormatterClass.h"
#include "framework/database/net/NetBase.h"
#include "framework/database/net/NetSessionDeTravail.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/database/net/BaseGroupesTemoin.h"
#include "tests/framework/database/net/DetenteurFichier.h"

namespace fs = std::filesystem;

namespace
{
using namespace tcs;

class TPersonnalisationChargement : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationChargement, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  explicit TPersonnalisationChargement(TypeVersion AVersion) : TObjetInterfacable(true), FVersion(std::move(AVersion)) {}
  TypeVersion VersionProgramme() override { return FVersion; }
  TypeProduitKovalin Produit() override { return PKV_CSTEST; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_ServeurDonnees; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }

private:
  TypeVersion FVersion;
};

// Supplies the base with what it needs from outside: its file object, sessions, formats and patch
// applier. Most answers are constant or empty. Patchs is set by the test that watches patches, and
// Liaisons counts the calls to Lier.
class TInstanciateurChargement : public TObjetInterfacable, public virtual IPersonnalisationNetBase
{
  KV_CLASSE(TInstanciateurChargement, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationNetBase)
  TInstanciateurChargement() : TObjetInterfacable(true) {}
  // One object per instantiator, handed out both by ListeNetFormatterClass and by
  // AjouterCommandeCreation. A command appended by hand therefore goes through the same object as
  // the base's own reading, and the base can read it back.
  TRef<bft::TAsymFixe> Asym = NouveauRef<bft::TAsymFixe>();
  // Commands read from a file find their table through it.
  TRef<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override
  {
    return NouveauRef<TContexteSerialisationNetBase>(ABase, nullptr);
  }
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
  // Read-write is the single mode offered by default. The creation test expects to find the base
  // open in that mode after CreerBase.
  std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() override { return {GOF_LectureEcriture}; }
  TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                IControleBase* AControle) override
  {
    return NouveauRef<TNetSessionDeTravail>(ABase->BaseXi(), AGestionnaire, AControle);
  }
  // Patchs is an empty reference unless a test sets it, so the other tests read their bases with
  // no patch applier at all.
  TRef<IApplicateurPatchs> AppliquerPatchs(TNetBase*) override { return Patchs; }
  void RendreRoutable(TNetBase*) override {}
  void Lier(TNetBase*) override { ++Liaisons; }
  TRef<IApplicateurPatchs> Patchs;
  int Liaisons = 0;
  void Delier(TNetBase*) override {}
  void AvantFermeture(TNetBase*, bool, bool) override {}
  TRef<IListeNetFormatterClass> ListeNetFormatterClass() override
  {
    return NouveauRef<TListeNetFormatterClassFixe>(Asym, bft::TFormatTest::Instance(),
                                                   std::vector<TNetFormatterClass>{bft::TFormatTest::Instance()});
  }
  TRef<IInterface> CreerVerification(TBaseXi*) override { return {}; }
  bool GestionPersonnalisee() override { return true; }
  void ApresEnteteLu(TNetBase*) override {}
  TRef<IAbonneEnvoiPartiel> AbonneEnvoiPartiel() override { return {}; }
  void Relier(TNetBase*) override {}
};

// The test base: accepts what the generic base does not refuse (as the program's own
// base does), keeps one text as its user parameters and makes copies of itself.
class TNetBaseTest : public bft::TNetBaseGroupes
{
public:
  using TNetBaseGroupes::TNetBaseGroupes;
  std::string Reglages;
  // When set, AvantEcriture throws, so a test can make a save fail at a known point and then clear
  // the flag to let the next one through.
  bool EchecAvantEcriture = false;
  // Holds the options of each VerifierFinLecture call in order, so a test sees both the value
  // received and how many times the check ran.
  std::vector<std::int32_t> Verifications;

protected:
  // The groups' table reaches its initial articles through the base of tables.
  void EnregistrerNetDonneesCorps() override
  {
    // The inherited registration comes first because the loop after it walks TablesNet(). A table
    // registered later would not receive its BaseXi.
    TNetBaseGroupes::EnregistrerNetDonneesCorps();
    for (TNetXi* t : TablesNet()) t->DefinirBaseXi(BaseXi());
  }
  std::int32_t AccepterFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                               std::string& AMessage) override
  {
    // The generic decision wins whenever it is not 0. Otherwise a readable header gives 1 and any
    // other status stays at 0, so this override never turns a refusal by the generic base into an
    // acceptance.
    const std::int32_t d = TNetBase::AccepterFichier(AStatut, AProduit, AVersion, AMessage);
    return d != 0 ? d : (AStatut == InfosEnteteLisible ? 1 : 0);
  }
  bool ParametresUtilisateurAEnregistrer() override { return true; }
  TRef<IResultat> InitialiserParametresUtilisateur() override
  {
    // Starts from an empty text, so settings left over from an earlier read cannot pass for ones
    // found in a file. The empty reference returned means there is nothing to report.
    Reglages.clear();
    return {};
  }
  // Must mirror EcrireParametresUtilisateur exactly: one string written, one string read. A field
  // added to one side has to be added to the other in the same position.
  void LireParametresUtilisateur(IFormatter* AFormateur) override { Reglages = AFormateur->ReadString(); }
  void EcrireParametresUtilisateur(IFormatter* AFormateur) override { AFormateur->WriteString(Reglages); }
  TRef<IResultat> VerifierFinLecture(std::int32_t AOptions) override
  {
    Verifications.push_back(AOptions);
    return {};
  }
  void AvantEcriture() override
  {
    // Enregistrer turns this exception into EExceptionEcritureFichier, while EnregistrerSous hands
    // its text back as the message of an error result. The tests check both paths.
    if (EchecAvantEcriture) throw Exception(std::string("écriture refusée"));
  }
  // Builds the second base used for a copy. It shares the genre, BaseXi, instantiator and
  // personalisation of this one, so it works on the same articles. The pointer is not kept here;
  // the caller receives it.
  TNetBase* CreerBaseSoeur(std::uint8_t AOptions) override
  {
    auto* soeur = Nouveau<TNetBaseTest>(Genre(), BaseXi(), AOptions, TRef<IPersonnalisationNetBase>(Instanciateur()),
                                        TRef<IPersonnalisationApplicationNetBase>(Personnalisation()));
    // Without this line the copy would start with the flag at false, and the test that makes
    // EnregistrerSous fail in the copy's own hook would see it succeed.
    soeur->EchecAvantEcriture = EchecAvantEcriture;
    return soeur;
  }
};

// Creates "Initiale" in the groups when it is missing; a search only looks for it.
class TInitiaux : public TGestionnaireArticlesInitiaux
{
  KV_CLASSE(TInitiaux, TGestionnaireArticlesInitiaux)
public:
  explicit TInitiaux(TTableGroupes* AGroupes) : FGroupes(AGroupes) {}
  void CreerArticlesInitiaux(bool ARechercheSeule) override
  {
    // Recorded before any return, so a call counts even when the group already exists or when the
    // search creates nothing. The corrective read test relies on the full sequence.
    Appels.push_back(ARechercheSeule);
    // Compares names rather than numbers, so an "Initiale" that came from a file is recognised and
    // a second one is not created beside it.
    for (std::uint32_t n : FGroupes->ListeNumerosParIdent())
      if (FGroupes->Ligne(n)->Nom == "Initiale") return;
    if (ARechercheSeule) return;
    TGroupe g;
    g.Nom = "Initiale";
    FGroupes->CreerArticle(g);
  }
  std::vector<bool> Appels;

private:
  TTableGroupes* FGroupes;
};

// Applies nothing. It records the force flag of each call, so a test can check at once that
// patches were requested exactly once and whether they were forced.
class TPatchs : public TObjetInterfacable, public virtual IApplicateurPatchs
{
  KV_CLASSE(TPatchs, TObjetInterfacable)
  KV_INTERFACES(IApplicateurPatchs)
public:
  TPatchs() : TObjetInterfacable(true) {}
  TRef<IResultat> AppliquerPatchs(TNetBase*, bool AForcer) override
  {
    Forces.push_back(AForcer);
    return {};
  }
  std::vector<bool> Forces;
};

// Keeps the texts it is shown.
class TProgressionTexte : public TObjetInterfacable, public virtual IProgression
{
  KV_CLASSE(TProgressionTexte, TObjetInterfacable)
  KV_INTERFACES(IProgression)
public:
  TProgressionTexte() : TObjetInterfacable(true) {}
  bool EstInterrompu() override { return false; }
  void NettoyerInterruption() override {}
  void SetTitre(const std::string&) override {}
  void SetTexteInfo(const std::string& ATexte) override { Textes.push_back(ATexte); }
  std::int32_t GetValeur() override { return FValeur; }
  void SetValeur(std::int32_t AValeur) override { FValeur = AValeur; }
  std::int32_t GetValeurMin() override { return 0; }
  void SetValeurMin(std::int32_t) override {}
  std::int32_t GetValeurMax() override { return Max; }
  // Kept because a test reads the maximum after loading. The minimum is ignored and stays at 0.
  void SetValeurMax(std::int32_t AValeur) override { Max = AValeur; }
  void Avancer(std::int32_t APas) override { FValeur += APas; }
  TKVPatienceOptions GetOptions() override { return {}; }
  void SetOptions(TKVPatienceOptions) override {}
  bool EstAffiche() override { return false; }
  TRectEcran GetScreenRect() override { return {}; }
  void Afficher() override {}
  void Masquer() override {}
  std::vector<std::string> Textes;
  std::int32_t Max = 0;

private:
  std::int32_t FValeur = 0;
};

// Answers the offer to replace the base with a backup. The backup name is filled in whatever the
// answer, and the test expects to find it in the exception raised when the answer is yes.
class TRecuperation : public TObjetInterfacable, public virtual IRecuperationBackupNetBase
{
  KV_CLASSE(TRecuperation, TObjetInterfacable)
  KV_INTERFACES(IRecuperationBackupNetBase)
public:
  TRecuperation() : TObjetInterfacable(true) {}
  bool RemplacerParBackup(TNetBase*, std::string& ATexte) override
  {
    ++Appels;
    ATexte = "ecole.sauvegarde";
    return Remplacer;
  }
  bool Remplacer = false;
  int Appels = 0;
};

// Converts by putting a prepared file in place (or, without one, leaves the file as it is).
class TConvertisseur : public TObjetInterfacable, public virtual IConvertisseurFichiersNetBase
{
  KV_CLASSE(TConvertisseur, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurFichiersNetBase)
public:
  TConvertisseur() : TObjetInterfacable(true) {}
  bool Convertir(const std::string& ANomFichier, IPersonnalisationApplicationNetBase*, TypeProduitKovalin, const TypeVersion& AVersion,
                 IProgression*) override
  {
    // Noted before the copy and whatever Repond says, so a refused conversion still counts as a
    // call. The tests expect the version of the old file here, not that of the program.
    Versions.push_back(AVersion);
    // The target already exists, since it is the file being converted. Without overwrite_existing,
    // copy_file would fail instead of replacing it.
    if (!Prepare.empty()) std::filesystem::copy_file(Prepare, ANomFichier, std::filesystem::copy_options::overwrite_existing);
    return Repond;
  }
  std::string Prepare;
  bool Repond = true;
  std::vector<TypeVersion> Versions;
};

// Captures what is true at the moment of the callback. Source is kept only to compare addresses
// with the formatter the test passed in. CopiePubliee is sampled during the call because the test
// wants the base's state at that point.
class TAbonneStream : public TObjetInterfacable, public virtual IAbonneLectureStreamNetBase
{
  KV_CLASSE(TAbonneStream, TObjetInterfacable)
  KV_INTERFACES(IAbonneLectureStreamNetBase)
public:
  TAbonneStream() : TObjetInterfacable(true) {}
  void StreamLu(TNetBase* ABase, IFormatter* ASource) override
  {
    Source = ASource;
    CopiePubliee = ABase->EstCopiePubliee();
  }
  IFormatter* Source = nullptr;
  bool CopiePubliee = false;
};

// Writes failures and successes into one journal, so a test checks their order as well as their
// number. A failed mode is noted together with the mode tried next.
class TAbonneOuverture : public TObjetInterfacable, public virtual IGestionResultatVerrouillageFichier
{
  KV_CLASSE(TAbonneOuverture, TObjetInterfacable)
  KV_INTERFACES(IGestionResultatVerrouillageFichier)
public:
  TAbonneOuverture() : TObjetInterfacable(true) {}
  void EchecOuverture(TNetBase*, TypeModeOuvertureFichier AEchoue, TypeModeOuvertureFichier ASuivant, IFichierNetBase*) override
  {
    Journal.push_back("échec " + std::to_string(AEchoue) + " puis " + std::to_string(ASuivant));
  }
  void ReussiteOuverture(TNetBase*, TypeModeOuvertureFichier AMode) override
  {
    Journal.push_back("ouvert " + std::to_string(AMode));
  }
  std::vector<std::string> Journal;
};
}  // namespace

KV_CLASSE_IMPL(TPersonnalisationChargement)
KV_CLASSE_IMPL(TInstanciateurChargement)
KV_CLASSE_IMPL(TInitiaux)
KV_CLASSE_IMPL(TAbonneOuverture)
KV_CLASSE_IMPL(TPatchs)
KV_CLASSE_IMPL(TProgressionTexte)
KV_CLASSE_IMPL(TRecuperation)
KV_CLASSE_IMPL(TAbonneStream)
KV_CLASSE_IMPL(TConvertisseur)

namespace
{
// The three numbers show up in the name of the user's file as two, eight and two digits. 1234 is
// 4D2 in hexadecimal, so this user's file is 03_000004D2_01.util, the name the tests look for.
const TIdentificationUtilisateurBase kUtilisateur{3, 1234, 1};

// A complete base with its articles, instantiator and event counters. BaseXi is declared before
// Base, which holds a pointer to it, so it is destroyed after Base. The event subscription
// captures this, so an instance must stay where it was built.
struct TBaseTest
{
  bft::TBaseXiGroupes BaseXi;
  TRef<TInstanciateurChargement> Instanciateur = NouveauRef<TInstanciateurChargement>();
  TPossede<TNetBaseTest> Base;
  // This map and Ordre are declared after Base and would be destroyed before it. The destructor
  // therefore resets Base explicitly while both still exist, since its closing event still writes
  // into them.
  std::map<TypeEvenementNetBase, int> Evenements;
  std::vector<TypeEvenementNetBase> Ordre;

  explicit TBaseTest(TypeVersion AVersion = {3, 1, 0, 0})
  {
    BaseXi.Construire();
    Base.reset(Nouveau<TNetBaseTest>(0, &BaseXi, 0, Instanciateur,
                                     NouveauRef<TPersonnalisationChargement>(std::move(AVersion))));
    Base->Initialiser();
    // Subscribed once Initialiser has returned, so events from the initialisation are not counted.
    // The map gives the number of each event, and Ordre keeps the sequence with its repeats.
    Base->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Abonner([this](TNetBase*, TypeEvenementNetBase e) {
      ++Evenements[e];
      Ordre.push_back(e);
    });
  }
  // Appends to the open file the creation command of a group this base does not hold.
  void AjouterCommandeCreation(const std::string& ANom)
  {
    // The group is created in a separate table, not in BaseXi. The open base keeps its own
    // articles unchanged, and only the file gains the command.
    TTableGroupes autre;
    bft::TNetGroupes netAutre{nullptr, &autre, "groupes", {1}, {}};
    // Moves the counter of the separate table well past its start, so the new group's number does
    // not land on one already used by the few groups saved in the file.
    autre.SetCompteurIdent(50);
    TGroupe g;
    g.Nom = ANom;
    const std::uint32_t n = autre.CreerArticle(g);
    auto commande = NouveauRef<TCommandeModificationArticleElementaire>(netAutre, 0, n);
    TMemoryStream flux;
    TPossede<TNetFormatter> f(bft::TFormatTest::Instance()->CreerSurFormateur(
        TPossede<TBinaryFormatter>(Nouveau<TBinaryFormatter>(&flux, false)).get(), Instanciateur->Asym));
    f->EcrireCommande(commande.get());
    // Goes straight to the file object and so bypasses the base's own tables. An empty result
    // means success. On failure the assertion leaves this helper only, and the calling test goes
    // on.
    ASSERT_FALSE(Base->Fichier()->EcrireCommandes({{flux.ToBytes(), ActionCommandeEcriture}}));
  }
  // The base fires its last event into the counters.
  ~TBaseTest() { Base.reset(); }
  // A multiset ignores the order of the groups but keeps duplicates. An initial group created
  // twice, or a command applied twice, would make the comparison fail.
  std::multiset<std::string> Groupes()
  {
    std::multiset<std::string> r;
    for (std::uint32_t n : BaseXi.Groupes->ListeNumerosParIdent()) r.insert(BaseXi.Groupes->Ligne(n)->Nom);
    return r;
  }
  void Ajouter(const std::string& ANom)
  {
    TGroupe g;
    g.Nom = ANom;
    BaseXi.Groupes->CreerArticle(g);
  }
  // Reads with the current user, read-only unless told otherwise. An empty result means success,
  // but a refusal can also arrive as an exception, as several tests expect. AProgression and
  // ARecuperation are plain pointers, so the caller must hold their references until the call
  // returns.
  TRef<IResultat> Lire(const std::string& AChemin, std::vector<TypeModeOuvertureFichier> AModes = {GOF_LectureSeule},
                       TRef<IGestionResultatVerrouillageFichier> AAbonne = nullptr, IProgression* AProgression = nullptr,
                       IRecuperationBackupNetBase* ARecuperation = nullptr)
  {
    TOptionsLectureBase options;
    options.StrategieCertificatActuel = true;
    // The same user as in Creer. It designates the user file whose text comes back in Reglages.
    options.Utilisateur = kUtilisateur;
    options.AbonneOuverture = std::move(AAbonne);
    return Base->LireBaseDepuisFichiers(AChemin, AModes, AProgression, ARecuperation, options);
  }
  // Creates a base file and leaves it open in this instance. Callers that reopen the file from
  // another instance often put this one in a block so that it is closed first.
  void Creer(const std::string& AChemin, std::vector<std::string> AGroupes = {}, std::uint32_t AFlags = 0)
  {
    TOptionsLectureBase options;
    options.Utilisateur = kUtilisateur;
    ASSERT_FALSE(Base->CreerBase(AChemin, {}, nullptr, false, options));
    // CreerBase reads its own file back, so the settings, groups and flags are put in place after
    // it. The last Enregistrer is what brings them to the disk.
    Base->Reglages = "réglages de l'utilisateur";
    for (const std::string& g : AGroupes) Ajouter(g);
    if (AFlags) Base->DefinirFlagsBase(AFlags);
    Base->Enregistrer(kUtilisateur, nullptr, 1, 0);
  }
};

// Returns an empty folder. The process number keeps simultaneous runs apart, the name keeps tests
// apart, and the removal first clears what an earlier use may have left. Tests that list the
// folder depend on it starting empty.
std::string Dossier(const std::string& ANom)
{
  const fs::path d = fs::temp_directory_path() / ("netbase_chargement_" + std::to_string(::getpid())) / ANom;
  fs::remove_all(d);
  fs::create_directories(d);
  return d.string();
}

// Reads the raw bytes without any conversion. A file that cannot be opened gives an empty result,
// so two missing files would compare equal; a test that compares before and after should first
// check that the content is not empty.
TBytes Contenu(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(NetBaseChargement, CreerBaseEnregistreRelitEtEnregistreANouveau)
{
  const std::string chemin = Dossier("creation") + "/B/Ecole.kvb";
  fs::create_directories(fs::path(chemin).parent_path());
  TBaseTest source;
  // Registered before CreerBase so that the initial group is created along with the base.
  source.BaseXi.AjouterGestionnaireArticlesInitiaux(typeid(TTableGroupes), NouveauRef<TInitiaux>(source.BaseXi.Groupes));
  TOptionsLectureBase options;
  options.Utilisateur = kUtilisateur;
  ASSERT_FALSE(source.Base->CreerBase(chemin, {}, nullptr, false, options));

  // Saved, read back from the file, saved again, in that order.
  std::vector<TypeEvenementNetBase> attendu{evt_DebutEnregistrer, evt_AvantLectureDonnees, evt_FinLectureBase, evt_DebutEnregistrer};
  // Ordre holds other events too. Keeping only the awaited kinds preserves their order and
  // repeats, so the second evt_DebutEnregistrer must really come after the end of the read.
  std::vector<TypeEvenementNetBase> vu;
  for (TypeEvenementNetBase e : source.Ordre)
    if (std::find(attendu.begin(), attendu.end(), e) != attendu.end()) vu.push_back(e);
  EXPECT_EQ(vu, attendu);
  EXPECT_EQ(source.Evenements[evt_ReussiteEcritureBase], 2);
  EXPECT_TRUE(source.Base->Chargee());
  EXPECT_EQ(source.Base->ModeOuvertureFichier(), GOF_LectureEcriture);
  EXPECT_FALSE(source.Base->IdentifiantBase().empty());
  // Exactly one "Initiale": reading the new file back did not create a second one beside the group
  // already saved.
  EXPECT_EQ(source.Groupes(), (std::multiset<std::string>{"Initiale"}));
  // These states last only as long as the operation. One left set would make the open base look as
  // if it were still being created, read or written.
  for (std::int32_t etat : {EtatBaseCreation, EtatBaseLecture, EtatBaseEcriture, EtatBaseLectureFichiers})
    EXPECT_FALSE(source.Base->EtatPresent(etat)) << etat;
  // The user parameters went to the user's own file.
  EXPECT_TRUE(fs::exists(fs::path(chemin).parent_path() / "Ecole/UTILISATEURS/03_000004D2_01.util"));

  source.Ajouter("Sixième");
  source.Base->Reglages = "colonnes";
  source.Base->Enregistrer(kUtilisateur, nullptr, 1, 0);
  // This reader has no initial articles manager, so the "Initiale" it finds can only come from the
  // file.
  TBaseTest lecteur;
  ASSERT_FALSE(lecteur.Lire(chemin));
  EXPECT_EQ(lecteur.Groupes(), (std::multiset<std::string>{"Initiale", "Sixième"}));
  EXPECT_EQ(lecteur.Base->IdentifiantBase(), source.Base->IdentifiantBase());
  EXPECT_EQ(lecteur.Base->Reglages, "colonnes");
  EXPECT_EQ(lecteur.Base->ModeOuvertureFichier(), GOF_LectureSeule);
}

TEST(NetBaseChargement, FichierRefuseAvantTouteLecture)
{
  const std::string dossier = Dossier("refus");
  const std::string recent = dossier + "/recent.kvb";
  {
    TBaseTest futur({4, 0, 0, 0});
    futur.Creer(recent, {"Sixième"});
  }
  const std::string invalide = dossier + "/invalide.kvb";
  std::ofstream(invalide) << "pas une base";
  const struct
  {
    std::string nom, chemin, message;
  } cas[] = {
      {"version supérieure", recent, "La base que vous souhaitez ouvrir a été enregistrée avec une version supérieure"},
      {"absent", dossier + "/absent.kvb", "Le fichier n'existe pas !"},
      {"invalide", invalide, "Fichier invalide"},
  };
  for (const auto& c : cas)
  {
    TBaseTest base;
    try
    {
      base.Lire(c.chemin);
      ADD_FAILURE() << c.nom << " : lu";
    }
    catch (const EExceptionNet& E)
    {
      EXPECT_EQ(std::string(E.what()), c.message) << c.nom;
    }
    // A refusal must come before the data is touched and must leave no file open behind it, so the
    // base stays unloaded and its network file is null.
    EXPECT_EQ(base.Evenements[evt_AvantLectureDonnees], 0) << c.nom;
    EXPECT_EQ(base.Base->Fichier()->GetFichierReseau(), nullptr) << c.nom;
    EXPECT_FALSE(base.Base->Chargee()) << c.nom;
  }
  // The same version's program reads it.
  TBaseTest futur({4, 0, 1, 0});
  EXPECT_FALSE(futur.Lire(recent));
  EXPECT_EQ(futur.Groupes(), (std::multiset<std::string>{"Sixième"}));
}

TEST(NetBaseChargement, ModesSeRabattentSurLaLectureSeule)
{
  const std::string chemin = Dossier("modes") + "/ecole.kvb";
  {
    TBaseTest source;
    source.Creer(chemin, {"Sixième", "Cinquième"});
  }
  // Taken once the source has closed the file, and held until the end of the test. It occupies the
  // file in read-write mode, so the exclusive mode asked for first cannot be granted while
  // read-only still can.
  TDetenteurFichier detenteur(chemin, GOF_LectureEcriture);
  TBaseTest base;
  auto abonne = NouveauRef<TAbonneOuverture>();
  ASSERT_FALSE(base.Lire(chemin, {GOF_LectureEcritureExclusive, GOF_LectureSeule}, abonne));
  // One failure naming the mode tried next, then one success. The subscriber is told about the
  // fallback as it happens, not only about the final mode.
  EXPECT_EQ(abonne->Journal, (std::vector<std::string>{"échec " + std::to_string(GOF_LectureEcritureExclusive) + " puis " +
                                                           std::to_string(GOF_LectureSeule),
                                                       "ouvert " + std::to_string(GOF_LectureSeule)}));
  EXPECT_EQ(base.Base->ModeOuvertureFichier(), GOF_LectureSeule);
  EXPECT_EQ(base.Groupes(), (std::multiset<std::string>{"Sixième", "Cinquième"}));
}

TEST(NetBaseChargement, CommandeEnConflitAvecUnArticleInitialDonneLaLectureCorrective)
{
  const std::string chemin = Dossier("correction") + "/client.kvb";
  {
    TBaseTest source;
    source.Creer(chemin, {"Sixième"}, FlagEnteteBaseClient0);
    // A creation command after the data: a group the copy did not have when saved.
    source.AjouterCommandeCreation("Par commande");
  }
  TBaseTest copie;
  auto initiaux = NouveauRef<TInitiaux>(copie.BaseXi.Groupes);
  // Must precede the read: the conflict arises because the initial group is created during
  // loading, before the command at the end of the file is met.
  copie.BaseXi.AjouterGestionnaireArticlesInitiaux(typeid(TTableGroupes), initiaux);
  try
  {
    ASSERT_FALSE(copie.Lire(chemin, {GOF_LectureEcriture}));
  }
  catch (const EResultat& E)
  {
    FAIL() << TexteResultats(E.Resultat().get(), true, "\n");
  }
  // The first read created the initial group and met the creation command; the
  // corrective read only looked for it, then read its own image back.
  EXPECT_EQ(initiaux->Appels, (std::vector<bool>{false, true, false}));
  // Each group appears once. The saved group, the one from the command and the initial one all
  // survive the correction, and none is doubled by the successive reads.
  EXPECT_EQ(copie.Groupes(), (std::multiset<std::string>{"Sixième", "Par commande", "Initiale"}));
  EXPECT_TRUE(copie.Base->Chargee());
  for (std::int32_t etat : {9, 17, 18, 19, 20, 21, 7}) EXPECT_FALSE(copie.Base->EtatPresent(etat)) << etat;
  EXPECT_EQ(copie.Base->Reglages, "réglages de l'utilisateur");
  // The file stays open in its mode: the corrected base can be saved over it.
  copie.Base->Enregistrer(kUtilisateur, nullptr, 0, 0);
  TBaseTest relue;
  ASSERT_FALSE(relue.Lire(chemin));
  EXPECT_EQ(relue.Groupes(), copie.Groupes());
}

TEST(NetBaseChargement, EnregistrerSousCopieLaBaseEtSesFichiersUtilisateurs)
{
  const std::string dossier = Dossier("copie");
  const std::string chemin = dossier + "/Ecole.kvb";
  TBaseTest source;
  source.Creer(chemin, {"Sixième", "Cinquième"});
  const std::string utilisateur = dossier + "/Ecole/UTILISATEURS/03_000004D2_01.util";
  ASSERT_TRUE(fs::exists(utilisateur));

  // Both refusals must come back as an error result rather than an exception. The first shows that
  // names are compared without regard to case, and its message quotes the original path. The
  // second combines the system's text for ENOENT with the missing folder, final slash included.
  const struct
  {
    std::string nom, cible, message;
  } refus[] = {
      {"même nom, autre casse", dossier + "/ECOLE.KVB",
       "Il est impossible de créer une copie de la base courante sous le nom de la base d'origine (" + chemin + ")"},
      {"dossier absent", dossier + "/absent/Copie.kvb",
       MessageErreurSysteme(ENOENT) + " (" + dossier + "/absent/)"},
  };
  for (const auto& c : refus)
  {
    TRef<IResultat> r = source.Base->EnregistrerSous(c.cible, SCC_CertificatActuel, true, true, TDateTime(0.0));
    ASSERT_TRUE(r && r->EstErreur()) << c.nom;
    EXPECT_EQ(r->GetMessage(), c.message) << c.nom;
  }

  // A target that already holds a base and a user file ours does not have.
  const std::string cible = dossier + "/Copie.kvb";
  {
    TBaseTest ancienne;
    ancienne.Creer(cible, {"Ancienne"});
  }
  const std::string perime = dossier + "/Copie/UTILISATEURS/01_00000001_01.util";
  std::ofstream(perime) << "ancien";
  ASSERT_FALSE(source.Base->EnregistrerSous(cible, SCC_CertificatActuel, true, true, TDateTime(0.0)));
  // The user file is compared byte for byte with the source's. It replaces the one already present
  // for the same user in the target.
  EXPECT_EQ(Contenu(dossier + "/Copie/UTILISATEURS/03_000004D2_01.util"), Contenu(utilisateur));
  // The target's user folder is replaced, not merged: a user file unknown to the source must not
  // remain and be taken for settings of the new base.
  EXPECT_FALSE(fs::exists(perime));
  // The source goes on with its own file.
  EXPECT_EQ(source.Base->NomBase(), chemin);
  EXPECT_EQ(source.Groupes(), (std::multiset<std::string>{"Sixième", "Cinquième"}));

  TBaseTest copie;
  ASSERT_FALSE(copie.Lire(cible));
  EXPECT_EQ(copie.Groupes(), (std::multiset<std::string>{"Sixième", "Cinquième"}));
  EXPECT_EQ(copie.Base->IdentifiantBase(), source.Base->IdentifiantBase());
  EXPECT_EQ(copie.Base->Reglages, "réglages de l'utilisateur");
  // Only regular files count, so the user folders Ecole and Copie are left out. Any temporary file
  // left beside the bases would show up here. The list is sorted because a directory iterator
  // guarantees no order.
  std::vector<std::string> restants;
  for (const auto& e : fs::directory_iterator(dossier))
    if (e.is_regular_file()) restants.push_back(e.path().filename().string());
  std::sort(restants.begin(), restants.end());
  EXPECT_EQ(restants, (std::vector<std::string>{"Copie.kvb", "Ecole.kvb"}));

  // Closing keeps the user's parameters; deleting the copy takes its user files along.
  copie.Base->Reglages = "à la fermeture";
  copie.Base->FermerEnConservantParametresUtilisateur(kUtilisateur);
  EXPECT_FALSE(copie.Base->Chargee());
  const std::string utilisateurCopie = dossier + "/Copie/UTILISATEURS/03_000004D2_01.util";
  // The list can still be obtained after closing. With true it adds the user files to the base
  // itself, with false it holds the base alone.
  EXPECT_EQ(copie.Base->ListeFichiers(true), (std::vector<std::string>{cible, utilisateurCopie}));
  EXPECT_EQ(copie.Base->ListeFichiers(false), (std::vector<std::string>{cible}));
  TBaseTest relue;
  ASSERT_FALSE(relue.Lire(cible));
  EXPECT_EQ(relue.Base->Reglages, "à la fermeture");
  // Closed before SupprimerFichiers, so the deletion acts on a base that no longer holds its file.
  // The checks after it make sure the source's base and user file are untouched.
  relue.Base->Fermer();
  EXPECT_TRUE(relue.Base->SupprimerFichiers());
  EXPECT_FALSE(fs::exists(cible));
  EXPECT_FALSE(fs::exists(utilisateurCopie));
  EXPECT_TRUE(fs::exists(chemin));
  EXPECT_TRUE(fs::exists(utilisateur));
}

TEST(NetBaseChargement, EnregistrerSousEnEchecLaisseLesAnciensFichiers)
{
  const std::string dossier = Dossier("echec");
  const std::string cible = dossier + "/Copie.kvb";
  {
    TBaseTest ancienne;
    ancienne.Creer(cible, {"Ancienne"});
  }
  const std::string utilisateurAncien = dossier + "/Copie/UTILISATEURS/03_000004D2_01.util";
  // Bytes of the old target, taken before any attempt. Every failed copy must leave exactly these.
  const TBytes avant = Contenu(cible);
  const TBytes utilisateurAvant = Contenu(utilisateurAncien);
  ASSERT_FALSE(avant.empty());

  TBaseTest source;
  source.Creer(dossier + "/Ecole.kvb", {"Sixième"});
  for (int i = 0; i < 2000; ++i) source.Ajouter("groupe " + std::to_string(i));
  source.Base->Enregistrer(kUtilisateur, nullptr, 1, 0);
  // Ensures that the disk case really fails. The limit set below is the old size plus 4096 bytes,
  // while the new content exceeds the old size plus 8192. If the old file had 3000 bytes, writing
  // would stop at 7096 with more than 11192 to write.
  ASSERT_GT(Contenu(dossier + "/Ecole.kvb").size(), avant.size() + 8192);

  // Run after each failure: the old base and its user file are intact, and no partial or temporary
  // file lies beside the two bases.
  auto verifier = [&](const std::string& ACas) {
    EXPECT_EQ(Contenu(cible), avant) << ACas;
    EXPECT_EQ(Contenu(utilisateurAncien), utilisateurAvant) << ACas;
    std::vector<std::string> restants;
    for (const auto& e : fs::directory_iterator(dossier))
      if (e.is_regular_file()) restants.push_back(e.path().filename().string());
    std::sort(restants.begin(), restants.end());
    EXPECT_EQ(restants, (std::vector<std::string>{"Copie.kvb", "Ecole.kvb"})) << ACas;
  };

  // The copy's own hook fails before anything is written.
  source.Base->EchecAvantEcriture = true;
  TRef<IResultat> r = source.Base->EnregistrerSous(cible, SCC_CertificatActuel, true, true, TDateTime(0.0));
  ASSERT_TRUE(r && r->EstErreur());
  EXPECT_EQ(r->GetMessage(), "écriture refusée");
  verifier("hook");
  source.Base->EchecAvantEcriture = false;

  // The disk refuses the copy's bytes half-way.
  struct rlimit ancienne;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
  // By default, exceeding the file size limit sends SIGXFSZ and ends the process. Ignored, it lets
  // the write fail with an ordinary error that the base can report.
  auto ancienSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = ancienne;
  // Only the soft limit is lowered, so it can be raised again without privileges. It applies to
  // every file the process writes, which is why it covers a single call.
  limite.rlim_cur = static_cast<rlim_t>(avant.size() + 4096);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  // The result is only stored here. The limit and the signal handler are restored before anything
  // is checked, because a failed fatal assertion would leave the test with both still changed.
  r = source.Base->EnregistrerSous(cible, SCC_CertificatActuel, true, true, TDateTime(0.0));
  ::setrlimit(RLIMIT_FSIZE, &ancienne);
  ::signal(SIGXFSZ, ancienSignal);
  EXPECT_TRUE(r && r->EstErreur());
  verifier("disque");

  // Nothing was lost for the next attempt.
  ASSERT_FALSE(source.Base->EnregistrerSous(cible, SCC_CertificatActuel, true, true, TDateTime(0.0)));
  TBaseTest copie;
  ASSERT_FALSE(copie.Lire(cible));
  // The same base that failed twice now copies all 2001 groups, so neither failure damaged the
  // articles in memory or blocked the target.
  EXPECT_EQ(copie.Groupes(), source.Groupes());
}

TEST(NetBaseChargement, ReglagesDeLectureEtConversion)
{
  const std::string dossier = Dossier("reglages");
  const std::string ancienne = dossier + "/ancienne.kvb";
  const std::string actuelle = dossier + "/actuelle.kvb";
  {
    TBaseTest v30({3, 0, 2, 0});
    v30.Creer(ancienne, {"Sixième"});
    TBaseTest v31;
    v31.Creer(actuelle, {"Sixième"});
  }
  const struct
  {
    std::string nom, chemin;
    bool forcer, etendue;
    std::string texte;
    bool patchForce;
    std::int32_t verification;
  } cas[] = {
      {"à jour", actuelle, false, false, "Lecture de la base " + actuelle, false, 0},
      {"conversion forcée", actuelle, true, false, "Conversion de la base de 3.1.0.0 en 3.1.0.0", true, 0},
      {"vérification étendue", actuelle, false, true, "Lecture de la base " + actuelle, false, 2},
      {"fichier plus ancien", ancienne, false, false, "Conversion de la base de 3.0.2.0 en 3.1.0.0", true, 0},
  };
  for (const auto& c : cas)
  {
    TBaseTest base;
    auto patchs = NouveauRef<TPatchs>();
    base.Instanciateur->Patchs = patchs;
    base.Base->DefinirReglagesLecture({c.forcer, c.etendue});
    bool conversionPendantLecture = false;
    base.Base->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Abonner([&](TNetBase* b, TypeEvenementNetBase e) {
      // The state exists only during the read, so it is sampled when the data has been read. After
      // Lire returns it must be gone, as checked below.
      if (e == evt_FinLectureDonnees) conversionPendantLecture = b->EtatPresent(EtatBaseForcerConversion);
    });
    auto progression = NouveauRef<TProgressionTexte>();
    ASSERT_FALSE(base.Lire(c.chemin, {GOF_LectureSeule}, nullptr, progression.get())) << c.nom;
    ASSERT_FALSE(progression->Textes.empty()) << c.nom;
    EXPECT_EQ(progression->Textes.back(), c.texte) << c.nom;
    EXPECT_EQ(progression->Max, 2) << c.nom;  // one table, plus one
    // Comparing with a list of one element checks the number of calls as well as the flag: patches
    // are applied once per read.
    EXPECT_EQ(patchs->Forces, std::vector<bool>{c.patchForce}) << c.nom;
    // Compared with forcer, not with patchForce: an older file is converted and its patches are
    // forced without this state being set. The state reflects the setting alone.
    EXPECT_EQ(conversionPendantLecture, c.forcer) << c.nom;
    EXPECT_FALSE(base.Base->EtatPresent(EtatBaseForcerConversion)) << c.nom;
    EXPECT_EQ(base.Base->Verifications, std::vector<std::int32_t>{c.verification}) << c.nom;
    // The base takes the program's version once read.
    EXPECT_EQ(base.Base->VersionBase(), (TypeVersion{3, 1, 0, 0})) << c.nom;
    EXPECT_EQ(base.Groupes(), (std::multiset<std::string>{"Sixième"})) << c.nom;
  }
}

TEST(NetBaseChargement, RecuperationDUneSauvegardeAbandonneLaLecture)
{
  const std::string chemin = Dossier("sauvegarde") + "/ecole.kvb";
  {
    TBaseTest source;
    source.Creer(chemin, {"Sixième"});
  }
  // The backup is offered only when the file is opened in read-write mode. In read-only mode the
  // answer is prepared as yes, yet it is never asked for and the read goes through.
  const struct
  {
    std::string nom;
    TypeModeOuvertureFichier mode;
    bool remplacer;
    int appels;
    bool abandon;
  } cas[] = {
      {"lecture-écriture, gardé", GOF_LectureEcriture, false, 1, false},
      {"lecture-écriture, remplacé", GOF_LectureEcriture, true, 1, true},
      {"lecture seule : jamais demandé", GOF_LectureSeule, true, 0, false},
  };
  for (const auto& c : cas)
  {
    TBaseTest base;
    auto recuperation = NouveauRef<TRecuperation>();
    recuperation->Remplacer = c.remplacer;
    if (c.abandon)
    {
      try
      {
        base.Lire(chemin, {c.mode}, nullptr, nullptr, recuperation.get());
        ADD_FAILURE() << c.nom;
      }
      catch (const EExceptionAbandonPourRecuperationBackup& E)
      {
        EXPECT_EQ(E.NomFichierBackup(), "ecole.sauvegarde") << c.nom;
      }
      // Giving up for a backup must release the file and stop before any data is read, so that the
      // file can then be replaced.
      EXPECT_EQ(base.Base->Fichier()->GetFichierReseau(), nullptr) << c.nom;
      EXPECT_EQ(base.Evenements[evt_AvantLectureDonnees], 0) << c.nom;
    }
    else
      EXPECT_FALSE(base.Lire(chemin, {c.mode}, nullptr, nullptr, recuperation.get())) << c.nom;
    EXPECT_EQ(recuperation->Appels, c.appels) << c.nom;
  }
}

TEST(NetBaseChargement, LectureDepuisUnStream)
{
  const std::string chemin = Dossier("stream") + "/ecole.kvb";
  TBaseTest source;
  source.Creer(chemin, {"Sixième", "Cinquième"});
  // The same base goes through both transports: first its plain image read locally, then a block
  // read as a copy coming from a server.
  const struct
  {
    std::string nom;
    std::uint32_t options;
  } cas[] = {
      {"image brute, locale", 0},
      {"bloc, d'un serveur", OptionLectureStreamAgglomere | OptionLectureStreamDistant},
  };
  for (const auto& c : cas)
  {
    TMemoryStream image;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&image, false));
    // Writes the content of the open file into the formatter. The second argument must match the
    // option given to the read below, since the block form and the plain form are not read in the
    // same way.
    source.Base->VerifierValiditeFichiersOuverts(f.get(), (c.options & OptionLectureStreamAgglomere) != 0);
    // Writing left the stream at its end, and the same formatter is used to read. Without this
    // rewind there would be nothing to read; the same holds for the parameters stream.
    image.SetPosition(0);
    TMemoryStream parametres;
    TPossede<TBinaryFormatter> p(Nouveau<TBinaryFormatter>(&parametres, false));
    p->WriteString("du serveur");
    parametres.SetPosition(0);

    TBaseTest copie;
    auto abonne = NouveauRef<TAbonneStream>();
    ASSERT_FALSE(copie.Base->LireBaseDepuisStream(f.get(), p.get(), nullptr, c.options, abonne.get())) << c.nom;
    EXPECT_EQ(copie.Groupes(), source.Groupes()) << c.nom;
    EXPECT_EQ(copie.Base->IdentifiantBase(), source.Base->IdentifiantBase()) << c.nom;
    // The text comes from the separate parameters stream, not from the source's own settings, so
    // the copy takes the ones the sender chose.
    EXPECT_EQ(copie.Base->Reglages, "du serveur") << c.nom;
    EXPECT_EQ(abonne->Source, f.get()) << c.nom;
    const bool distante = (c.options & OptionLectureStreamDistant) != 0;
    EXPECT_EQ(abonne->CopiePubliee, distante) << c.nom;
    // A server's copy binds to its endpoint once read.
    EXPECT_EQ(copie.Instanciateur->Liaisons, distante ? 1 : 0) << c.nom;
    EXPECT_TRUE(copie.Base->Chargee()) << c.nom;
    EXPECT_FALSE(copie.Base->EtatPresent(EtatBaseLectureStream)) << c.nom;
    EXPECT_FALSE(copie.Base->EtatPresent(EtatBaseLectureStreamLocal)) << c.nom;
  }
}

TEST(NetBaseChargement, EcritureEnEchecPrevientEtLeve)
{
  const std::string chemin = Dossier("ecriture") + "/ecole.kvb";
  TBaseTest base;
  base.Creer(chemin, {"Sixième"});
  const TBytes avant = Contenu(chemin);
  base.Ajouter("Cinquième");
  base.Base->EchecAvantEcriture = true;
  // Creer has already saved several times. Clearing the counters leaves only the events of the
  // failing save.
  base.Evenements.clear();
  EXPECT_THROW(base.Base->Enregistrer(kUtilisateur, nullptr, 1, 0), EExceptionEcritureFichier);
  EXPECT_EQ(base.Evenements[evt_EchecEcritureBase], 1);
  EXPECT_EQ(base.Evenements[evt_ReussiteEcritureBase], 0);
  // The end of the save is announced even when it fails, once, alongside the failure event.
  // Listeners that wait for it are not left hanging.
  EXPECT_EQ(base.Evenements[evt_FinEnregistrer], 1);
  EXPECT_EQ(Contenu(chemin), avant);
  for (std::int32_t etat : {EtatBaseEcriture, EtatBaseEcritureFichierPropre}) EXPECT_FALSE(base.Base->EtatPresent(etat)) << etat;
  base.Base->EchecAvantEcriture = false;
  // The new group stayed in memory through the failure, so the same instance can save it on the
  // next try without being reloaded.
  base.Base->Enregistrer(kUtilisateur, nullptr, 1, 0);
  TBaseTest relue;
  ASSERT_FALSE(relue.Lire(chemin));
  EXPECT_EQ(relue.Groupes(), (std::multiset<std::string>{"Sixième", "Cinquième"}));
}

TEST(NetBaseChargement, CommandesDUnFichierAncienPassentParLeConvertisseur)
{
  const std::string dossier = Dossier("convertisseur");
  const std::string convertie = dossier + "/convertie.kvb";
  {
    TBaseTest v31;
    v31.Creer(convertie, {"Sixième", "Converti"});
  }
  // An older file with commands behind its data needs a converter. Without one, when it refuses,
  // or when its result is still old, the read is abandoned. Only a file brought to the current
  // version is read.
  const struct
  {
    std::string nom;
    bool convertisseur, repond;
    std::string prepare;
    int appels;
    bool lue;
  } cas[] = {
      {"sans convertisseur", false, false, "", 0, false},
      {"converti", true, true, convertie, 1, true},
      {"refuse", true, false, "", 1, false},
      // Converted but still old: read again once, then given up.
      {"toujours ancienne", true, true, "", 1, false},
  };
  for (const auto& c : cas)
  {
    // Rebuilt for each case at the same path, because a successful conversion overwrites it with
    // the prepared file.
    const std::string chemin = dossier + "/ancienne.kvb";
    {
      TBaseTest v30({3, 0, 2, 0});
      v30.Creer(chemin, {"Sixième"});
      // The command makes the difference: in the settings test, a file of the same old version
      // with no command is read directly, without any converter.
      v30.AjouterCommandeCreation("Par commande");
    }
    TBaseTest base;
    auto convertisseur = NouveauRef<TConvertisseur>();
    convertisseur->Repond = c.repond;
    convertisseur->Prepare = c.prepare;
    if (c.convertisseur) base.Base->DefinirConvertisseurFichiers(convertisseur);
    if (c.lue)
    {
      ASSERT_FALSE(base.Lire(chemin)) << c.nom;
      // "Par commande" is absent and "Converti" present: the base read the prepared file put in
      // place by the converter, not the old one with its command.
      EXPECT_EQ(base.Groupes(), (std::multiset<std::string>{"Sixième", "Converti"})) << c.nom;
    }
    else
    {
      EXPECT_THROW(base.Lire(chemin), EExceptionAbandonLecture) << c.nom;
      EXPECT_FALSE(base.Base->Chargee()) << c.nom;
      EXPECT_EQ(base.Base->Fichier()->GetFichierReseau(), nullptr) << c.nom;
    }
    // Also checks the case without a converter, where the object exists but was not given to the
    // base. For a file still old after conversion, a count of 1 shows that the conversion is not
    // repeated in a loop.
    EXPECT_EQ(static_cast<int>(convertisseur->Versions.size()), c.appels) << c.nom;
    for (const TypeVersion& v : convertisseur->Versions) EXPECT_EQ(v, (TypeVersion{3, 0, 2, 0})) << c.nom;
  }
}

TEST(NetBaseChargement, BaseSansFichierRefuseSansPlanter)
{
  bft::TBaseXiGroupes baseXi;
  baseXi.Construire();
  // No instantiator is given, and CreerFichier belongs to it, so the base has no file object. The
  // assertion on Fichier() below confirms this before the calls are tried.
  TPossede<TNetBaseTest> base(
      Nouveau<TNetBaseTest>(0, &baseXi, 0, nullptr, NouveauRef<TPersonnalisationChargement>(TypeVersion{3, 1, 0, 0})));
  base->Initialiser();
  ASSERT_EQ(base->Fichier(), nullptr);
  EXPECT_THROW(base->Enregistrer(kUtilisateur, nullptr, 0, 0), EExceptionEcritureFichier);
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  // The formatter is valid, so the refusal can only come from the missing file. Operations that
  // save or check the file raise the write exception, while the read from a stream raises the
  // abandoned read one.
  EXPECT_THROW(base->VerifierValiditeFichiersOuverts(f.get(), false), EExceptionEcritureFichier);
  EXPECT_THROW(base->LireBaseDepuisStream(f.get(), nullptr, nullptr, 0, nullptr), EExceptionAbandonLecture);
}
