// The user-base manager over real profile files in temporary folders: what OuvrirBase
// answers in each case and what it shows, the backups of an unreadable file, the
// product and version checks, the events of the pair and the transfer stream.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/database/net/NetXi.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/users/EvenementsBaseUtilisateurs.h"
#include "relay/users/IdSourceIdentifiant.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tests/relay/users/ProfilsFichier.h"

namespace
{
// Stands in for the user interface: it keeps the text of each message and answers RMS_Oui, so
// OuvrirBase runs to its end without a dialogue and a test can then read what would have been
// shown.
class TMessagesRetenus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesRetenus, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesRetenus() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t, std::uint16_t, void*, bool,
                               bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    return RMS_Oui;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool,
                                        std::uint8_t, std::uint8_t) override
  {
    // Timed messages are not kept, so an empty Messages says nothing about them.
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }
  std::vector<std::string> Messages;
};

// Counts the loads of a base the sessions hear of.
class TChargementsEntendus : public TObjetInterfacable, public virtual INotifImpactSessionsUtilisateur
{
  KV_CLASSE(TChargementsEntendus, TObjetInterfacable)
  KV_INTERFACES(INotifImpactSessionsUtilisateur)
  TChargementsEntendus() : TObjetInterfacable(true) {}
  void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement) override
  {
    if (AEvenement == EIS_ChargementBase) ++Chargements;
  }
  void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation&) override {}
  void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation&) override {}
  void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation&) override {}
  void BasculerSurLaSessionApplicative() override {}
  int Chargements = 0;
};

// A clock that stands still: two backups made by one test fall in the same second, so their names
// cannot differ by the time alone.
std::time_t SecondeFixe() { return 1765703107; }

// The stream is a temporary, closed at the end of the statement: the content is in the file before
// a manager opens it. An existing file is truncated.
void Ecrire(const std::string& AChemin, const std::string& AContenu) { std::ofstream(AChemin, std::ios::binary) << AContenu; }

// Lists the backups by their extension, .xprofils, which leaves out the .profils files themselves.
// The names are sorted because a directory is walked in no defined order and a test takes the
// first one as the oldest.
std::vector<std::string> Sauvegardes(const std::string& ADossier)
{
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(ADossier))
    if (e.path().extension() == ".xprofils") r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

class GestionBaseUtilisateurs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FPile = NouveauRef<TPileGestionMessageSimple>(FMessages.get());
    // The dictionary is shared by the whole process: the managers find the message pile there, and
    // TearDown has to remove it or the next test would still meet this fixture's pile.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
  }
  void TearDown() override
  {
    // Both channels are null unless the test called RelierAuServeur. They are untied first, while
    // the endpoints at their two ends still exist.
    for (auto* c : {FVersServeur.get(), FDeServeur.get()})
      if (c) c->Delier();
    // A set FPoint tells that RelierAuServeur put a registry in the dictionary; without it there
    // is nothing to withdraw.
    if (FPoint)
    {
      FPoint->SetRoutable(false);
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }

  // The relay's link to the main server: the published endpoint of functions 4, joined
  // by a channel of bytes to the endpoint of AServeur's base, as between two processes.
  // Returns the identifier of that endpoint, the origin of the copies made from it.
  TGUID RelierAuServeur(TGestionBaseUtilisateurs& AServeur)
  {
    // Sets up the link in order: registry, local endpoint, publication, channels, then the
    // declaration of each side as connected through its own channel. The results go into the
    // fixture's members, so a test calls this once at most.
    auto registre = NouveauRef<TGestionnaireInterlocuteurs>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, TRef<IInterface>(registre.get()));
    FAttente = NouveauRef<TAttenteBloquante>(false);
    FConnecteur = NouveauRef<TConnecteurEssai>(FAttente.get());
    FPoint = NouveauRef<TInterlocuteur>(0x4, FConnecteur.get(), nullptr, false);
    FPoint->SetRoutable(true);
    registre->Publier(FPoint.get());
    // AServeur must have its pair instantiated, since the server's end of the link is the endpoint
    // of its networked base.
    auto* serveur = dynamic_cast<TInterlocuteur*>(AServeur.GetNetBaseUTI()->Interlocuteur());
    serveur->SetRoutable(true);
    RelierParOctets(FPoint.get(), serveur, FVersServeur, FDeServeur, "lien");
    FPoint->DeclarerConnectesA(FVersServeur.get());
    serveur->DeclarerConnectesA(FDeServeur.get());
    // A copy has to receive this value through DefinirIdOrigine before it reads the stream.
    return serveur->GetIdentifiant();
  }

  TRef<TInstanciateurBaseUTIZororo> Instanciateur(TypeProduitKovalin AProduit, std::uint8_t ADernierNumero = 0)
  {
    // FNotifieurSessions is read at this moment: a test that wants the sessions notified must set
    // it before it asks for a manager, otherwise the manager works with none.
    return NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr,
                                                   TRef<INotifieurEventImpactantSession>(FNotifieurSessions.get()),
                                                   TRef<IInterface>(FAsym.get()), AProduit, ADernierNumero);
  }
  // A manager with its base instantiated, on Dossier/ANom (no file when ANom is empty).
  TRef<TGestionBaseUtilisateurs> Gestionnaire(const std::string& ANom, TypeProduitKovalin AProduit = PKV_MIRELTO,
                                              std::uint8_t ADernierNumero = 0)
  {
    // Captured by value in the function given to the manager, which may call it long after this
    // method has returned.
    const std::string dossier = FDossier.Chemin;
    auto g = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(Instanciateur(AProduit, ADernierNumero).get()),
                                                  &FEvenements, nullptr, [dossier] { return dossier; }, ANom, false);
    // The clock is set before the base is instantiated. The manager is returned with a pair but no
    // open file; calling OuvrirBase is left to the test.
    g->DefinirHorloge(&SecondeFixe);
    g->InstancierBase();
    return g;
  }

  profils::TDossierTemporaire FDossier;
  TRef<bft::TAsymFixe> FAsym = NouveauRef<bft::TAsymFixe>();
  TRef<TMessagesRetenus> FMessages = NouveauRef<TMessagesRetenus>();
  TRef<TPileGestionMessageSimple> FPile;
  // Shared by all the managers of a test: a subscriber hears the pairs of each of them, not those
  // of one manager alone, so the moment of subscribing decides what it counts.
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  TRef<TNotifieurEventImpactantSession> FNotifieurSessions;  // none unless a test sets one
  TRef<TAttenteBloquante> FAttente;
  TRef<TConnecteurEssai> FConnecteur;
  TRef<TInterlocuteur> FPoint;
  TRef<TIntermediaireOctets> FVersServeur, FDeServeur;
};

// The data server of that name created in the current transaction, its command added to it.
std::uint32_t CreerServeurEnTransaction(TNetBaseUTI& ABase, const std::string& ANom);

// The packet of the creation of that data server, in the base's write format.
TBytes PaquetCreationServeur(TNetBaseUTI& ABase, std::uint32_t ANumero)
{
  // Finds the networked table that wraps the base's table of data servers by comparing addresses;
  // with no match the packet is empty, which a caller can test.
  TNetXi* table = nullptr;
  for (TNetXi* t : ABase.TablesNet())
    if (t->Table() == ABase.BaseXiUTI()->ServeursDonnees()) table = t;
  if (!table) return {};
  TMemoryStream flux;
  TPossede<TBinaryFormatter> binaire(Nouveau<TBinaryFormatter>(&flux, false));
  TRef<IListeNetFormatterClass> liste = ABase.ListeFormatterClass();
  // The format comes from the base's own list of formatters, the write class being the one it
  // currently writes with, so the bytes are what the base itself would produce.
  TPossede<TNetFormatter> f(liste->ClasseEcriture()->CreerSurFormateur(binaire.get(), liste->Source()));
  // The command designates the row by its number, hence the row must already exist in the table.
  f->EcrireCommande(NouveauRef<TCommandeModificationArticleElementaire>(*table, 0, ANumero).get());
  return flux.ToBytes();
}

// Needs a transaction already started on ABase, as the packet is handed to the current one. The
// row comes first because its number goes into the packet; the packet is what the transaction can
// commit to the file.
std::uint32_t CreerServeurEnTransaction(TNetBaseUTI& ABase, const std::string& ANom)
{
  TypeServeurDonnees ligne;
  ligne.NomSysteme = ANom;
  // The name also serves as GUID, which keeps the rows distinct as long as their names are.
  ligne.GUID = ANom;
  const std::uint32_t n = ABase.BaseXiUTI()->ServeursDonnees()->CreerArticle(ligne);
  ABase.GetTransactionCourante()->AjouterCommandes({{PaquetCreationServeur(ABase, n), ActionCommandeEcriture}});
  return n;
}

// Sorted so that two lists can be compared whatever the order of the row numbers. A number whose
// row cannot be read is left out.
std::vector<std::string> NomsServeurs(TBaseXiUTI& ABase)
{
  std::vector<std::string> r;
  TypeServeurDonnees s;
  for (std::uint32_t n : ABase.ServeursDonnees()->ListeNumeros())
    if (ABase.ServeursDonnees()->LireServeurDonnees(n, s)) r.push_back(s.NomSysteme);
  std::sort(r.begin(), r.end());
  return r;
}
}  // namespace

KV_CLASSE_IMPL(bft::TAsymFixe)
KV_CLASSE_IMPL(TMessagesRetenus)
KV_CLASSE_IMPL(TChargementsEntendus)

TEST_F(GestionBaseUtilisateurs, SansCheminRienNEstFait)
{
  // An empty name still gives an instantiated base. Opening it is neither a success nor an error
  // to show: it answers ROBU_SansFichier, silently, and no stream exists.
  auto g = Gestionnaire("");
  EXPECT_EQ(g->GetNomFichier(), "");
  EXPECT_EQ(g->OuvrirBase(true, false, false), ROBU_SansFichier);
  EXPECT_TRUE(FMessages->Messages.empty());
  EXPECT_EQ(g->GetFluxFichier(), nullptr);
}

// Creates the file with one manager and opens it with another, so nothing carries over in memory.
// Neither step may show a message or leave a backup.
TEST_F(GestionBaseUtilisateurs, CreeePuisRouverteLisibleParSonSeulProprietaire)
{
  const std::string fichier = FDossier.Fichier("Ecole.profils");
  {
    auto g = Gestionnaire("Ecole.profils");
    EXPECT_EQ(g->GetNomFichier(), fichier);
    EXPECT_EQ(g->OuvrirBase(true, false, false), ROBU_Creee);
    EXPECT_NE(g->GetFluxFichier(), nullptr);
    // The base is freed before the second manager opens the same file.
    g->LibererBase();
  }
  struct stat s{};
  ASSERT_EQ(::stat(fichier.c_str(), &s), 0);
  // The mask drops the file-type bits: a regular file reported as 0100600 gives 0600, read and
  // write for the owner and nothing for the group or the others.
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  auto g = Gestionnaire("Ecole.profils");
  EXPECT_EQ(g->OuvrirBase(true, false, false), ROBU_Ouverte);
  // The text after << is evaluated on failure alone, so front() is never called on an empty list.
  EXPECT_TRUE(FMessages->Messages.empty()) << FMessages->Messages.front();
  EXPECT_TRUE(Sauvegardes(FDossier.Chemin).empty());
}

TEST_F(GestionBaseUtilisateurs, IlliSibleSauvegardeAvantDEtreRemplaceeDeuxCopiesDansLaMemeSeconde)
{
  const std::string fichier = FDossier.Fichier("Ecole.profils");
  // The second pass overwrites the valid base that the first one put in place, so each pass meets
  // an unreadable file and must make its own backup.
  for (const char* contenu : {"pas une base", "toujours pas"})
  {
    Ecrire(fichier, contenu);
    auto g = Gestionnaire("Ecole.profils");
    EXPECT_EQ(g->OuvrirBase(true, false, false), ROBU_RecreeeApresErreurLecture) << contenu;
    g->LibererBase();
  }
  const std::vector<std::string> copies = Sauvegardes(FDossier.Chemin);
  // Two copies under the frozen clock prove that the second did not overwrite the first. The older
  // one sorts first, which is why copies[0] must hold the first content.
  ASSERT_EQ(copies.size(), 2u);
  std::ifstream premiere(FDossier.Fichier(copies[0]), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(premiere), {}), "pas une base");
  ASSERT_EQ(FMessages->Messages.size(), 2u);
  // rfind with position 0 can match at the start only, so this tests a prefix; the reason in
  // brackets that follows is left free.
  EXPECT_EQ(FMessages->Messages[0].rfind("Lecture de la base utilisateurs Ecole.profils impossible (", 0), 0u)
      << FMessages->Messages[0];
  // The new base in its place opens.
  auto g = Gestionnaire("Ecole.profils");
  EXPECT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
}

// A file that cannot be backed up must not be replaced. The file itself is open to writing and its
// folder is not, so the copy is what fails.
TEST_F(GestionBaseUtilisateurs, IlliSibleSansCopiePossibleResteTelQuel)
{
  const std::string fichier = FDossier.Fichier("Ecole.profils");
  Ecrire(fichier, "pas une base");
  ::chmod(fichier.c_str(), 0666);
  ::chmod(FDossier.Chemin.c_str(), 0555);
  // Mode bits do not stop a privileged account, so the opening runs under an ordinary one. The
  // outcome comes back as a single string, code then last message, and an empty string means that
  // no such account was available.
  const std::string r = profils::CommeNonPrivilegie([&] {
    auto g = Gestionnaire("Ecole.profils");
    const auto resultat = g->OuvrirBase(true, false, false);
    return std::to_string(static_cast<int>(resultat)) + "|" + (FMessages->Messages.empty() ? "" : FMessages->Messages.back());
  });
  ::chmod(FDossier.Chemin.c_str(), 0777);
  // Reached after the folder's rights are restored, so neither a skip nor a failure leaves it
  // closed.
  if (r.empty()) GTEST_SKIP() << "pas de compte non privilégié";
  // The number is the value of the opening's result, here 3: renumbering the enumeration would
  // break this comparison.
  EXPECT_EQ(r.substr(0, 2), "3|") << r;
  EXPECT_NE(r.find("Copie de sauvegarde du fichier Ecole.profils impossible"), std::string::npos) << r;
  // The proof that counts: the unreadable content is still there, byte for byte.
  std::ifstream f(fichier, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "pas une base");
}

TEST_F(GestionBaseUtilisateurs, VerrouilleParUnAutreProcessus)
{
  {
    // The file must be a valid base before it is locked, so that the lock is the sole obstacle to
    // the second opening.
    auto g = Gestionnaire("Ecole.profils");
    ASSERT_EQ(g->OuvrirBase(true, false, false), ROBU_Creee);
    g->LibererBase();
  }
  // Shortens the wait between attempts on a locked file to 50 ms, to keep the test quick.
  TFichierReseau::DefinirDelaiReessai(std::chrono::milliseconds(50));
  profils::TDetenteurVerrou detenteur(FDossier.Fichier("Ecole.profils"));
  // Without the lock actually held, the opening below would succeed and the test would prove
  // nothing.
  ASSERT_TRUE(detenteur.Pret);
  auto g = Gestionnaire("Ecole.profils");
  EXPECT_EQ(g->OuvrirBase(true, false, false), ROBU_Echec);
  ASSERT_EQ(FMessages->Messages.size(), 1u);
  EXPECT_EQ(FMessages->Messages[0], "Le fichier Ecole.profils est en cours d'utilisation.");
  // A locked file is not an unreadable one: no backup is made and nothing is recreated.
  EXPECT_TRUE(Sauvegardes(FDossier.Chemin).empty());
}

// Two refusals under the same closed folder: a file that exists but is read-only, and a file that
// would have to be created. Each has its own code and its own message.
TEST_F(GestionBaseUtilisateurs, EnLectureSeuleEtDossierSansDroitDEcriture)
{
  {
    auto g = Gestionnaire("Ecole.profils");
    ASSERT_EQ(g->OuvrirBase(true, false, false), ROBU_Creee);
    g->LibererBase();
  }
  ::chmod(FDossier.Fichier("Ecole.profils").c_str(), 0444);
  ::chmod(FDossier.Chemin.c_str(), 0555);
  const std::string r = profils::CommeNonPrivilegie([&] {
    std::string s;
    for (const char* nom : {"Ecole.profils", "Absent.profils"})
    {
      // Emptied for each name, so the last message belongs to the opening just made and not to the
      // previous one.
      FMessages->Messages.clear();
      auto g = Gestionnaire(nom);
      const auto resultat = g->OuvrirBase(true, false, false);
      s += std::to_string(static_cast<int>(resultat)) + "|" + (FMessages->Messages.empty() ? "" : FMessages->Messages.back()) + "\n";
    }
    return s;
  });
  ::chmod(FDossier.Chemin.c_str(), 0777);
  if (r.empty()) GTEST_SKIP() << "pas de compte non privilégié";
  // Code 3 answers the read-only file and code 5 the one that cannot be created; the message names
  // the file without its folder.
  EXPECT_EQ(r,
            "3|Le fichier Ecole.profils est en lecture seule.\n"
            "5|Vous ne possédez pas les droits permettant d'écrire le fichier Absent.profils\n");
}

// The file is created under the test's own account, then reopened by an ordinary account that may
// write the file but not add anything to its folder.
TEST_F(GestionBaseUtilisateurs, EnregistrementEchoueApresOuverture)
{
  auto g = Gestionnaire("Ecole.profils");
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);
  g->LibererBase();
  // The pair is ready before the change of account, so what the ordinary account does is limited
  // to opening and saving.
  g->InstancierBase();
  // The save writes a temporary file beside the base: a folder closed to writing refuses it,
  // and the file stays as it was.
  ::chmod(FDossier.Fichier("Ecole.profils").c_str(), 0666);
  ::chmod(FDossier.Chemin.c_str(), 0555);
  const std::string r = profils::CommeNonPrivilegie([&] {
    // Both results are gathered before the rights are restored: the opening's code, then whether
    // an explicit save goes through.
    const auto ouverture = g->OuvrirBase(true, false, false);
    const auto sansEnregistrement = g->Enregistrer();
    return std::to_string(static_cast<int>(ouverture)) + (sansEnregistrement ? "|enregistre" : "|echec");
  });
  ::chmod(FDossier.Chemin.c_str(), 0777);
  if (r.empty()) GTEST_SKIP() << "pas de compte non privilégié";
  // Code 6 tells this case apart from the 3 and 5 of the refused openings, and Enregistrer reports
  // its failure by returning false rather than by an exception.
  EXPECT_EQ(r, "6|echec");
  g->LibererBase();
  g->InstancierBase();
  // Opened again with the folder writable: the refused saves have left a file that still reads as
  // a base.
  EXPECT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
}

// The product and version of the writer decide whether a profile file is read.
TEST_F(GestionBaseUtilisateurs, ProduitEtVersionDuFichier)
{
  // An empty VersionEcrite keeps the version given by the instantiator; an empty Message means
  // that the file must open without a word and without a backup.
  struct TCas
  {
    const char* Nom;
    TypeProduitKovalin ProduitEcrivain;
    std::uint8_t DernierNumeroEcrivain;
    TypeVersion VersionEcrite;
    TypeResultatOuvertureBaseUtilisateurs Attendu;
    const char* Message;
  };
  // The reader has PKV_MIRELTO and last number 0 in each case. A file written with last number 5
  // still opens, so a higher fourth number is accepted, while 8.0.11 is refused as newer: the
  // third number is enough to reject it.
  const std::vector<TCas> cas = {
      {"meme produit", PKV_MIRELTO, 0, {}, ROBU_Ouverte, ""},
      {"autre produit", PKV_ORB, 0, {}, ROBU_RecreeeApresErreurLecture, "Fichier profils avec mauvais nom de produit"},
      {"8.0.10.5", PKV_MIRELTO, 5, {}, ROBU_Ouverte, ""},
      {"8.0.11", PKV_MIRELTO, 0, {8, 0, 11, 0}, ROBU_RecreeeApresErreurLecture,
       "La base que vous souhaitez ouvrir a été enregistrée avec une version supérieure"},
  };
  for (const TCas& c : cas)
  {
    FMessages->Messages.clear();
    const std::string nom = std::string(c.Nom) + ".profils";
    {
      auto ecrivain = Gestionnaire(nom, c.ProduitEcrivain, c.DernierNumeroEcrivain);
      // Overrides the writer's version before OuvrirBase, because the file, with its product and
      // version, is written during that call.
      if (!c.VersionEcrite.Numeros.empty())
        dynamic_cast<TPersonnalisationBaseUTI*>(ecrivain->GetNetBaseUTI()->Personnalisation())->Definir(c.VersionEcrite, c.ProduitEcrivain);
      ASSERT_EQ(ecrivain->OuvrirBase(true, false, false), ROBU_Creee) << c.Nom;
      ecrivain->LibererBase();
    }
    // A new manager with the default product and number, whatever the writer had.
    auto lecteur = Gestionnaire(nom);
    EXPECT_EQ(lecteur->OuvrirBase(false, false, false), c.Attendu) << c.Nom;
    if (*c.Message)
    {
      ASSERT_FALSE(FMessages->Messages.empty()) << c.Nom;
      EXPECT_NE(FMessages->Messages.front().find(c.Message), std::string::npos) << c.Nom << ": " << FMessages->Messages.front();
      EXPECT_EQ(Sauvegardes(FDossier.Chemin).size(), 1u) << c.Nom;
      // The copies are removed so that the next refused case again finds exactly one, its own.
      for (const std::string& copie : Sauvegardes(FDossier.Chemin)) std::filesystem::remove(FDossier.Fichier(copie));
    }
    else
      EXPECT_TRUE(FMessages->Messages.empty()) << c.Nom << ": " << FMessages->Messages.front();
  }
}

TEST_F(GestionBaseUtilisateurs, EvenementsDeLaPaireEtBaseDetachee)
{
  // Keeps the events in order, each with whether both halves of the pair were given, since a
  // release can be announced without a pair.
  std::vector<std::string> vus;
  FEvenements.GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner(
      [&](TBaseXiUTI* B, TNetBaseUTI* N) { vus.push_back(std::string("creation ") + (B && N ? "paire" : "vide")); });
  FEvenements.GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Abonner(
      [&](TBaseXiUTI* B, TNetBaseUTI* N) { vus.push_back(std::string("liberation ") + (B && N ? "paire" : "vide")); });
  // Created after the two subscriptions, because Gestionnaire instantiates the base at once and
  // that first creation belongs to the expected list.
  auto g = Gestionnaire("");
  TBaseXiUTI* propre = g->GetBaseXiUTI();
  std::unique_ptr<TBaseXiUTI> detache;
  TPossede<TNetBaseUTI> netDetache;
  // A detached pair belongs to the caller. The manager keeps its own pair and announces nothing,
  // neither now nor when the detached one is freed.
  g->CreerBaseDetachee(detache, netDetache);
  EXPECT_TRUE(g->GetBaseDetacheeCreee());
  EXPECT_NE(detache.get(), propre);
  EXPECT_EQ(g->GetBaseXiUTI(), propre);
  // The networked base goes before the base object it was built with.
  netDetache.reset();
  detache.reset();
  g->LibererBase();
  // With no pair left, a second release still raises its event, this time with null pointers:
  // subscribers have to accept them.
  g->LibererBase();
  g->InstancierBase();
  EXPECT_FALSE(g->GetBaseDetacheeCreee());
  // Four entries for five operations on pairs or more: creation by Gestionnaire, release, empty
  // release, new creation. The detached pair is absent from the list.
  EXPECT_EQ(vus, (std::vector<std::string>{"creation paire", "liberation paire", "liberation vide", "creation paire"}));
}

TEST_F(GestionBaseUtilisateurs, FluxEcritPuisReluEtCompteDeServeursDifferent)
{
  // The source has its file, hence the secret its stream is enciphered with.
  auto source = Gestionnaire("Source.profils");
  ASSERT_EQ(source->OuvrirBase(false, false, false), ROBU_Creee);
  TypeServeurDonnees serveur;
  serveur.NomSysteme = "MonoServeur";
  // Added in memory and never saved: the stream has to carry the live base, not the content of its
  // file.
  source->GetBaseXiUTI()->ServeursDonnees()->CreerArticle(serveur);
  TMemoryStream flux;
  try
  {
    source->EcrireDansFlux(&flux);
  }
  catch (const EResultat& E)
  {
    // The detail of an EResultat is in its tree of results, so it is flattened into the failure
    // text instead of letting the exception escape without it.
    FAIL() << TexteResultats(E.Resultat().get(), true, " | ");
  }

  // A copy binds to the server's endpoint on the route its stream came by.
  const TGUID origine = RelierAuServeur(*source);
  auto copie = Gestionnaire("");
  // Set before the read, which looks for the endpoint to bind to while it loads.
  copie->GetNetBaseUTI()->DefinirIdOrigine(origine);
  try
  {
    copie->LireDepuisFlux(&flux);
  }
  catch (const EResultat& E)
  {
    FAIL() << TexteResultats(E.Resultat().get(), true, " | ");
  }
  EXPECT_EQ(copie->GetBaseXiUTI()->ServeursDonnees()->NombreArticles(), 1);

  // The base of the source followed by the blocks of a base without data server.
  auto vide = Gestionnaire("Vide.profils");
  ASSERT_EQ(vide->OuvrirBase(false, false, false), ROBU_Creee);
  TMemoryStream decale;
  {
    // The block ends the formatter before the stream is read back.
    TBinaryFormatter f(&decale, false, TEncoding::UTF8());
    source->GetNetBaseUTI()->EcrireBaseDans(&f);
    // The rows come from a base with one data server and the control block from a base with none:
    // the reader finds 1 article where 0 is announced and must refuse the stream.
    vide->GetNetBaseUTI()->EcrireControleServeurs(&f);
  }
  auto lecteur = Gestionnaire("");
  lecteur->GetNetBaseUTI()->DefinirIdOrigine(origine);
  try
  {
    lecteur->LireDepuisFlux(&decale);
    // Records a failure without throwing, so the handler below cannot mistake it for the expected
    // exception.
    ADD_FAILURE() << "lu sans erreur";
  }
  catch (const Exception& E)
  {
    EXPECT_STREQ(E.what(), "décalage entre nombre d'articles");
  }
}

// A copy read from the server's stream is bound by the framework to the server's endpoint
// on the route the stream came by: the command packets that endpoint notifies are applied.
// Without a route to its origin the copy does not load.
TEST_F(GestionBaseUtilisateurs, CopieLieeAppliqueLesPaquetsDuServeur)
{
  auto serveur = Gestionnaire("Serveur.profils");
  ASSERT_EQ(serveur->OuvrirBase(false, false, false), ROBU_Creee);
  TMemoryStream flux;
  serveur->EcrireDansFlux(&flux);

  // Given no origin, and no link exists yet in this test, so the load has no endpoint to bind to.
  auto orpheline = Gestionnaire("");
  try
  {
    orpheline->LireDepuisFlux(&flux);
    ADD_FAILURE() << "copie chargée sans interlocuteur de publication";
  }
  catch (const EResultat& E)
  {
    EXPECT_NE(TexteResultats(E.Resultat().get(), true, " | ").find("Interlocuteur non trouvé."), std::string::npos);
  }

  const TGUID origine = RelierAuServeur(*serveur);
  IInterlocuteur* publieur = serveur->GetNetBaseUTI()->Interlocuteur();
  // The server here is a user base too: only the copy is to hear what it notifies.
  serveur->GetBaseXiUTI()->DeEnregistrerObjet(TGestionNotificationsCommandesModifications::ClasseStatique(), true);
  // Declares on the publisher the proxies that carry command notifications to its connected peers;
  // the notification raised further down goes out through them.
  DeclarerProxiesNotification<TDeclProxyNotificationCommandes>(publieur->GetGestionnaireCS(),
                                                              CreerInvocateurNotificationInterlocuteur(publieur, 7).get());
  auto copie = Gestionnaire("");
  copie->GetNetBaseUTI()->DefinirIdOrigine(origine);
  // The same stream that the orphan failed to load is read again in full: the failure came from
  // the missing route, not from the data.
  copie->LireDepuisFlux(&flux);
  IInterlocuteur* lie = copie->GetNetBaseUTI()->InterlocuteurPublication();
  // The binding is a result of the load itself; the test does nothing to attach the copy.
  ASSERT_TRUE(lie);
  EXPECT_EQ(lie->GetIdInterlocuteurOrig(), origine);
  EXPECT_TRUE(lie->EstActif());

  TypeServeurDonnees ligne;
  ligne.NomSysteme = "ServeurNotifie";
  ligne.GUID = "{6C1D2E3F-4A5B-4C6D-8E9F-0A1B2C3D4E5F}";
  // Counted beforehand so that the check bears on the single row that the packet adds.
  const std::int32_t avant = copie->GetBaseXiUTI()->ServeursDonnees()->NombreArticles();
  const std::uint32_t numero = serveur->GetBaseXiUTI()->ServeursDonnees()->CreerArticle(ligne);
  // Built by hand because the row was created outside a transaction; an empty packet would mean
  // that the table was not found.
  const TBytes paquet = PaquetCreationServeur(*serveur->GetNetBaseUTI(), numero);
  ASSERT_FALSE(paquet.empty());
  // Raises the notification as the server's endpoint would, signed with its own identifier.
  publieur->GetGestionnaireCS()
      .InvocateurDe<INotifieurCSCommandesModifications>()
      .Declencheur<INotifieurCSCommandesModifications>()
      .SurNotificationCommandes(paquet, publieur->GetIdentifiant());
  auto* serveurs = copie->GetBaseXiUTI()->ServeursDonnees();
  EXPECT_EQ(serveurs->NombreArticles(), avant + 1);
  // The row has the same number in the copy as on the server: commands designate rows by number,
  // so both sides must agree on them.
  ASSERT_TRUE(serveurs->ArticleExiste(numero));
  TypeServeurDonnees lu;
  ASSERT_TRUE(serveurs->LireServeurDonnees(numero, lu));
  EXPECT_EQ(lu.NomSysteme, "ServeurNotifie");

  // Unbound, the same endpoint no longer reaches the copy.
  copie->LibererBase();
  EXPECT_FALSE(lie->EstActif());
}

// What a transaction commits on a profile file open for writing is in the file at the
// next opening, without saving the base; what it rolls back is not. The file is the one
// just created, or one opened again.
TEST_F(GestionBaseUtilisateurs, TransactionValideeRetrouveeALaReouverture)
{
  struct TCas
  {
    const char* Nom;
    bool Rouvert;
  };
  // Both cases end in the same check; they differ in whether the file is still the one just
  // created or has been released and opened again before the transactions.
  for (const TCas& c : {TCas{"Cree.profils", false}, TCas{"Rouvert.profils", true}})
  {
    SCOPED_TRACE(c.Nom);
    auto g = Gestionnaire(c.Nom);
    ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);
    if (c.Rouvert)
    {
      g->LibererBase();
      g->InstancierBase();
      ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
    }
    TNetBaseUTI& base = *g->GetNetBaseUTI();
    // Taken before the transactions, so the expected list does not assume what a new base
    // contains.
    const std::vector<std::string> avant = NomsServeurs(*g->GetBaseXiUTI());
    {
      // Each transaction lives in its own block and is gone before the next one starts.
      TRef<ITransactionBase> t = base.DemarrerTransaction(false);
      CreerServeurEnTransaction(base, "Valide");
      t->Commit();
    }
    {
      TRef<ITransactionBase> t = base.DemarrerTransaction(false);
      CreerServeurEnTransaction(base, "Annule");
      t->Rollback();
    }
    // Released without calling Enregistrer: whatever is found afterwards was put in the file by
    // the commit.
    g->LibererBase();
    g->InstancierBase();
    ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
    std::vector<std::string> attendu = avant;
    // From an initial list that is empty, for instance, the expected one is just Valide; finding
    // Annule as well would mean that the rollback had reached the file.
    attendu.push_back("Valide");
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(NomsServeurs(*g->GetBaseXiUTI()), attendu);
  }

  // Read-only, a commit stays in memory and the file is left alone.
  auto lecteur = Gestionnaire("");
  TNetBaseUTI& base = *lecteur->GetNetBaseUTI();
  // Opened through the networked base, not through OuvrirBase, in order to choose the read-only
  // mode.
  base.OuvrirFichierProfils(FDossier.Fichier("Rouvert.profils"), {GOF_LectureSeule}, false);
  // Measured after the opening and before the commit, so a change of size could come from the
  // commit alone.
  const auto taille = std::filesystem::file_size(FDossier.Fichier("Rouvert.profils"));
  TRef<ITransactionBase> t = base.DemarrerTransaction(false);
  CreerServeurEnTransaction(base, "EnMemoire");
  EXPECT_NO_THROW(t->Commit());
  EXPECT_EQ(std::filesystem::file_size(FDossier.Fichier("Rouvert.profils")), taille);
}

// The sessions hear of each load of the user base once: opening its file, reading the
// server's stream; creating a file, which reads it back, is a load too.
TEST_F(GestionBaseUtilisateurs, ChaqueChargementEntenduUneFoisParLesSessions)
{
  // Set before the first manager is built, since the instantiator takes the notifier at that time.
  FNotifieurSessions = NouveauRef<TNotifieurEventImpactantSession>();
  auto entendus = NouveauRef<TChargementsEntendus>();
  FNotifieurSessions->GetInvocateur()->Abonner(static_cast<INotifImpactSessionsUtilisateur*>(entendus.get()), false);

  auto g = Gestionnaire("Chargements.profils");
  EXPECT_EQ(entendus->Chargements, 0) << "instancier n'est pas charger";
  // A creation counts for one load, not two, although the file is written and then read back.
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);
  EXPECT_EQ(entendus->Chargements, 1) << "création";
  g->LibererBase();
  g->InstancierBase();
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
  EXPECT_EQ(entendus->Chargements, 2) << "ouverture";

  TMemoryStream flux;
  // Writing the stream is not a load: the count stays at 2 until the copy reads it.
  g->EcrireDansFlux(&flux);
  const TGUID origine = RelierAuServeur(*g);
  auto copie = Gestionnaire("");
  copie->GetNetBaseUTI()->DefinirIdOrigine(origine);
  copie->LireDepuisFlux(&flux);
  EXPECT_EQ(entendus->Chargements, 3) << "flux du serveur";
  // Removes the listener from the notifier before the test lets go of it.
  FNotifieurSessions->GetInvocateur()->Desabonner(static_cast<INotifImpactSessionsUtilisateur*>(entendus.get()));
}

TEST_F(GestionBaseUtilisateurs, RelectureApresRemplacement)
{
  {
    auto remplacement = Gestionnaire("Remplacement.profils");
    ASSERT_EQ(remplacement->OuvrirBase(false, false, false), ROBU_Creee);
    TypeServeurDonnees serveur;
    serveur.NomSysteme = "MonoServeur";
    remplacement->GetBaseXiUTI()->ServeursDonnees()->CreerArticle(serveur);
    // The row was created outside a transaction, so without this save the replacement file would
    // not contain it.
    ASSERT_TRUE(remplacement->Enregistrer());
    remplacement->LibererBase();
  }
  auto g = Gestionnaire("Ecole.profils");
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);
  std::int32_t creations = 0, liberations = 0;
  // Subscribed after both managers have made their first pair: the counters see the re-read and
  // nothing before it.
  FEvenements.GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner([&](TBaseXiUTI*, TNetBaseUTI*) { ++creations; });
  FEvenements.GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Abonner([&](TBaseXiUTI*, TNetBaseUTI*) { ++liberations; });

  EXPECT_TRUE(g->RelireSuiteRemplacement(FDossier.Fichier("Remplacement.profils")));
  // The re-read goes through two pairs, each one released and created in turn, hence 2 and 2
  // rather than 1 and 1.
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(liberations, 2);
  // The new base of Ecole.profils had no part in this row: it comes from the replacement.
  EXPECT_EQ(g->GetBaseXiUTI()->ServeursDonnees()->NombreArticles(), 1);

  // An unreadable replacement: its message is raised once the profile file is read again.
  Ecrire(FDossier.Fichier("Abime.profils"), "pas une base");
  // The error reaches the caller, but the manager must not be left without a base.
  EXPECT_THROW(g->RelireSuiteRemplacement(FDossier.Fichier("Abime.profils")), Exception);
  ASSERT_NE(g->GetBaseXiUTI(), nullptr);
  // The row brought by the first, successful replacement is still there, so that content had
  // become the profile file's own.
  EXPECT_EQ(g->GetBaseXiUTI()->ServeursDonnees()->NombreArticles(), 1);
}

namespace
{
// An identity that counts how often its cache is emptied.
class TQuiCompteur : public TQui
{
public:
  // The counter belongs to the test and is shared by the identities of all its sessions; the other
  // answers are constants that just satisfy the interface.
  explicit TQuiCompteur(int* AVidages) : FVidages(AVidages) {}
  std::uint32_t GetIdent() override { return 1; }
  std::int32_t GetNumeroArticle() override { return 1; }
  std::uint8_t GetGenreIndividuGUC() override { return 0; }
  void ViderCache() override { ++*FVidages; }
  std::string GetLibelle() override { return {}; }
  TypeLoginChiffre GetLogin() override { return TypeLoginChiffre::Create(""); }
  TypeMotDePasseChiffre GetMotDePasse() override { return TypeMotDePasseChiffre::Create(""); }

private:
  int* FVidages;
};

class TInstanciateurQuiCompteur : public TObjetInterfacable, public virtual IInstanciateurQui
{
public:
  KV_INTERFACES(IInstanciateurQui)
  using Heritee = TObjetInterfacable;
  explicit TInstanciateurQuiCompteur(int* AVidages) : TObjetInterfacable(true), FVidages(AVidages) {}
  // Accepts whatever session is presented, so each session created by the test gets a counting
  // identity.
  bool AccepteSession(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t) override { return true; }
  TQui* CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t) override { return Nouveau<TQuiCompteur>(FVidages); }

private:
  int* FVidages;
};

// One class per events manager: a base object keeps one subscriber per class.
class TAbonneCompteA : public TCustomAbonneEvenementsBaseUtilisateurs
{
  KV_CLASSE(TAbonneCompteA, TCustomAbonneEvenementsBaseUtilisateurs)
  TAbonneCompteA(TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase) : TCustomAbonneEvenementsBaseUtilisateurs(ABaseXi, ANetBase) { Demarrer(); }
  // The start and the end are both run at this level, for TAbonneCompteB too. That holds as long
  // as the derived class does not override Activer, which could not be reached from here.
  ~TAbonneCompteA() override { Terminer(); }

protected:
  void Activer(bool) override {}
};
KV_CLASSE_IMPL(TAbonneCompteA)

class TAbonneCompteB : public TAbonneCompteA
{
  // Adds nothing but a class identity of its own, the key under which a base object files its
  // subscriber.
  KV_CLASSE(TAbonneCompteB, TAbonneCompteA)
  using TAbonneCompteA::TAbonneCompteA;
};
KV_CLASSE_IMPL(TAbonneCompteB)

template <class T>
class TInstanciateurAbonneCompte : public TCustomInstanciateurAbonneEvenementsBaseUtilisateurs
{
public:
  int Creations = 0;

protected:
  TObject* CreerAbonne(TBaseXiUTI* ABaseXi, TNetBaseUTI* ANetBase) override
  {
    // Counts the requests made by the events manager, one for each pair that it follows.
    ++Creations;
    return Nouveau<T>(ABaseXi, ANetBase);
  }
};
}  // namespace

// Each re-read after a replacement builds two pairs: every events manager's subscriber is
// replaced twice, every session's identity cache emptied twice.
TEST_F(GestionBaseUtilisateurs, RelectureApresRemplacementSuivieParLesAbonnes)
{
  {
    auto remplacement = Gestionnaire("Remplacement.profils");
    ASSERT_EQ(remplacement->OuvrirBase(false, false, false), ROBU_Creee);
    remplacement->LibererBase();
  }
  auto g = Gestionnaire("Ecole.profils");
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);

  // Built on the manager and handed to the sessions below: it is the path by which a change of
  // pair reaches their identity caches.
  auto caches = NouveauRef<TAbonneGestionCachesSessionsBaseUTI>(TRef<IGestionNetBaseUtilisateurs>(g.get()).get());
  auto information = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE,
                                                         SEN_Aucune);
  auto courante = NouveauRef<TGestionSessionCourante>();
  auto changement = NouveauRef<TNotifieurChangementSession>();
  auto impact = NouveauRef<TNotifieurEventImpactantSession>();
  auto deconnexions = NouveauRef<TGestionDeconnexions>();
  auto sessions = NouveauRef<TGestionSessionsUtilisateurs>(information.get(), courante.get(), changement.get(), impact.get(),
                                                           TypeAbonnesGestionCachesSessions{TRef<IAbonneGestionCachesSessions>(caches.get())},
                                                           deconnexions.get());
  int vidages = 0;
  // Registered before the sessions are created, so that their identities come from it.
  sessions->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiCompteur>(&vidages).get());
  TGUID id;
  for (std::uint32_t i : {1u, 2u})
  {
    // The sessions need distinct identifiers, 1 then 2; the rest of the GUID stays the same.
    id.D1 = i;
    sessions->CreerSessionClientExecutable(PKV_MIRELTO, GAI_Client, TypeVersion{1, 2, 3, 4}, "poste", true, TGUID{}, false, id, id,
                                           nullptr, DemandeModif, AutoriseModif, 0, i, PL_Kovalin, ML_ModeEnseignant, false);
  }
  auto premier = NouveauRef<TInstanciateurAbonneCompte<TAbonneCompteA>>();
  auto second = NouveauRef<TInstanciateurAbonneCompte<TAbonneCompteB>>();
  {
    // A pair already exists, so each of the two makes a first subscriber as soon as it is built:
    // the counts start at 1 before the re-read.
    TGestionEvenementsBaseUtilisateurs a(TRef<IGestionNetBaseUtilisateurs>(g.get()).get(), premier.get());
    TGestionEvenementsBaseUtilisateurs b(TRef<IGestionNetBaseUtilisateurs>(g.get()).get(), second.get());
    // Reset here so that whatever the creation of the sessions did to the caches is left out of
    // the total.
    vidages = 0;
    EXPECT_TRUE(g->RelireSuiteRemplacement(FDossier.Fichier("Remplacement.profils")));
    EXPECT_EQ(premier->Creations, 3) << "once at start, twice for the re-read";
    EXPECT_EQ(second->Creations, 3);
    // 2 sessions times 2 pairs gives 4; one missing would be a session not told, or a pair not
    // followed.
    EXPECT_EQ(vidages, 4) << "two sessions, two pairs";
  }
  // The sessions are closed before the disconnection manager that was given to them.
  sessions->Terminer();
  deconnexions->Terminer();
}

// The id-source identifiers are a table of the profile file: saved rows are found again,
// on their user, when the file is opened again.
TEST_F(GestionBaseUtilisateurs, IdentifiantsDeSourcesDansLeFichier)
{
  auto g = Gestionnaire("IdSources.profils");
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Creee);
  {
    TBaseXiUTI& b = *g->GetBaseXiUTI();
    TypeUtilisateur u;
    b.Utilisateurs()->Defaut(u);
    u.Nom = "Dupont";
    u.SecretAuthentification.Login = TypeLoginChiffre::Create("jdupont");
    const std::uint32_t n = b.Utilisateurs()->CreerArticle(u);
    // Two sources for the same user: the rows differ by source, so both must be kept and each
    // found by the pair of user and source.
    for (auto [source, identifiant] : {std::pair{SI_Cas, "JDupont"}, std::pair{SI_LDap, "uid=jdupont"}})
    {
      TypeIdSourceIdentifiant l;
      l.NumeroUtilisateur = n;
      l.SourceIdentifiant = source;
      l.Identifiant = TypeLoginChiffre::Create(identifiant);
      b.IdSourcesIdentifiants()->CreerArticle(l);
    }
    // Rows created outside a transaction reach the file by this save alone.
    ASSERT_TRUE(g->Enregistrer());
  }
  g->LibererBase();
  g->InstancierBase();
  ASSERT_EQ(g->OuvrirBase(false, false, false), ROBU_Ouverte);
  TBaseXiUTI& b = *g->GetBaseXiUTI();
  // Looked up in capitals while it was stored in small letters: the search by login ignores case.
  const std::uint32_t n = b.Utilisateurs()->NumeroDepuisLoginEnClair("JDUPONT");
  ASSERT_NE(n, 0u);
  TXiIdSourceIdentifiant& ids = *b.IdSourcesIdentifiants();
  ASSERT_EQ(ids.NombreArticles(), 2);
  // The identifier comes back with its capitals as typed, unlike the login search, which does not
  // tell them apart.
  EXPECT_EQ(ids.IdSourceIdentifiant(ids.NumeroDepuisUtilisateurEtSource(n, SI_Cas)).Identifiant.Valeur(), "JDupont");
  EXPECT_EQ(ids.IdSourceIdentifiant(ids.NumeroDepuisUtilisateurEtSource(n, SI_LDap)).Identifiant.Valeur(), "uid=jdupont");
}

// Groups (enciphered from 8.0.10 on) and assignments cross the server's stream whole.
TEST_F(GestionBaseUtilisateurs, GroupesEtAffectationsTraversentLeFlux)
{
  // A manager with a file, because the stream is enciphered with a secret that the file provides.
  auto source = Gestionnaire("Source.profils");
  ASSERT_EQ(source->OuvrirBase(false, false, false), ROBU_Creee);
  TBaseXiUTI& b = *source->GetBaseXiUTI();
  TypeServeurDonnees serveur;
  b.ServeursDonnees()->Defaut(serveur);
  serveur.NomSysteme = "MonoServeur";
  const std::uint32_t s = b.ServeursDonnees()->CreerArticle(serveur);
  TypeGroupeUtilisateurs groupe;
  b.Groupes()->Defaut(groupe);
  groupe.Nom = "Direction";
  groupe.Autorisations = GA_Admin;
  groupe.Droits[GCM_VIESCOLAIRE] = {1, 2, 3};
  // Marks the group so that the copy can find it again without relying on its number.
  groupe.OrigineCreation = OCGU_Admin;
  const std::uint32_t g = b.Groupes()->CreerArticle(groupe);
  TypeUtilisateur utilisateur;
  b.Utilisateurs()->Defaut(utilisateur);
  utilisateur.Nom = "Durand";
  utilisateur.SecretAuthentification.Login = TypeLoginChiffre::Create("durand");
  const std::uint32_t u = b.Utilisateurs()->CreerArticle(utilisateur);
  TypeAffectationUtilisateur affectation;
  b.Affectations()->Defaut(affectation);
  // An assignment ties a user to a data server through a group; the three rows must exist first,
  // as their numbers are what it stores.
  affectation.NumeroServeurDonnees = s;
  affectation.NumeroUtilisateur = u;
  affectation.NumeroGroupeUtilisateurs = g;
  b.Affectations()->CreerArticle(affectation);
  TMemoryStream flux;
  try
  {
    source->EcrireDansFlux(&flux);
  }
  catch (const EResultat& E)
  {
    FAIL() << TexteResultats(E.Resultat().get(), true, " | ");
  }

  const TGUID origine = RelierAuServeur(*source);
  auto copie = Gestionnaire("");
  copie->GetNetBaseUTI()->DefinirIdOrigine(origine);
  try
  {
    copie->LireDepuisFlux(&flux);
  }
  catch (const EResultat& E)
  {
    FAIL() << TexteResultats(E.Resultat().get(), true, " | ");
  }
  TBaseXiUTI& c = *copie->GetBaseXiUTI();
  // The three rows are looked up in the copy by what identifies them, creation origin, login and
  // system name, and not by the numbers known from the source.
  const std::uint32_t gc = c.Groupes()->NumeroDepuisOrigineCreation(OCGU_Admin);
  ASSERT_NE(gc, 0u);
  const TypeGroupeUtilisateurs lu = c.Groupes()->GroupeUtilisateurs(gc);
  EXPECT_EQ(lu.Nom, "Direction");
  EXPECT_EQ(lu.Droits[GCM_VIESCOLAIRE], (TBytes{1, 2, 3}));
  // Checks that the copy's own table of groups is declared as enciphered, which the equality of
  // the values read would not reveal.
  EXPECT_TRUE(static_cast<TNetXi*>(copie->GetNetBaseUTI()->NetDonneeParNom("GroupeUtilisateurs"))->InfosArticle().PersistanceChiffree);
  const std::uint32_t uc = c.Utilisateurs()->NumeroDepuisLoginEnClair("durand");
  const std::uint32_t sc = c.ServeursDonnees()->ChercherParNomSysteme("MonoServeur");
  TypeAffectationUtilisateur ac;
  ASSERT_TRUE(c.Affectations()->LireAffectationUtilisateur(c.Affectations()->NumeroAffectation(uc, sc), ac));
  // The links hold together: the assignment found for this user and this server points to the
  // copy's group.
  EXPECT_EQ(ac.NumeroGroupeUtilisateurs, gc);
  // Follows the whole chain in the copy: the user's assignment on that server leads to the group,
  // whose authorisation is GA_Admin.
  EXPECT_TRUE(c.Affectations()->EstAdministrateurServeurDonnees(uc, sc));
}

// A new file is an example base when the caller asks for one or the diagnostic option is
// set; a file that already exists is opened as it is.
TEST_F(GestionBaseUtilisateurs, NouvelleBaseCommeExempleSelonLAppelEtLOption)
{
  struct Cas
  {
    bool Appel, Option, Exemple;
  };
  // The four combinations of the two requests: either one is enough, and the base is ordinary when
  // both are off.
  const Cas cas[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  // The option is global to the process, so its value is kept and put back after the last case.
  const bool optionAvant = OptionsLibrairies.netbase.NouvelleBaseCommeExemple;
  int n = 0;
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(testing::Message() << "appel " << c.Appel << ", option " << c.Option);
    OptionsLibrairies.netbase.NouvelleBaseCommeExemple = c.Option;
    // A new name for each case, from Exemple0 to Exemple3, as the option matters only when the
    // file does not exist yet.
    const std::string nom = "Exemple" + std::to_string(n++) + ".profils";
    {
      auto g = Gestionnaire(nom);
      ASSERT_EQ(g->OuvrirBase(true, c.Appel, false), ROBU_Creee);
      EXPECT_EQ(g->GetNetBaseUTI()->EstBaseExemple(), c.Exemple);
      g->LibererBase();
    }
    auto g = Gestionnaire(nom);
    ASSERT_EQ(g->OuvrirBase(false, true, false), ROBU_Ouverte);
    // Even when the file was created as an example and the caller asks for one again, the reopened
    // base does not report itself as such.
    EXPECT_FALSE(g->GetNetBaseUTI()->EstBaseExemple());
    g->LibererBase();
  }
  OptionsLibrairies.netbase.NouvelleBaseCommeExemple = optionAvant;
}
