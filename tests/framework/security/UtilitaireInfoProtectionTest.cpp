// The identity document: what it says about the application and the machine, and what
// the relay reads back from a caller's document.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <pugixml.hpp>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "tests/support/Attendre.h"

namespace
{
// A machine of fixed values; any lookup may be made to fail.
class TPosteEssai : public ISourceInfoPoste
{
public:
  std::string Poste = "PC1.ECOLE.LOCAL";
  std::string Compte = "ECOLE\\prof";
  bool AvecMac = true;
  bool EchecPoste = false;
  bool EchecAdresses = false;

  std::string NomPoste() override
  {
    if (EchecPoste) throw EOSError("nom introuvable", 5);
    return Poste;
  }
  std::uint32_t IdSession() override { return 3; }
  std::string Utilisateur() override { return Compte; }
  std::string Executable() override { return "/opt/mirelto/ponteral"; }
  std::string LigneDeCommande() override { return "/opt/mirelto/ponteral -svc"; }
  std::uint32_t IdProcessus() override { return 4321; }
  bool AdresseMac(std::uint8_t (&AOctets)[6]) override
  {
    const std::uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::copy(mac, mac + 6, AOctets);
    return AvecMac;
  }
  std::vector<std::string> AdressesIP() override
  {
    if (EchecAdresses) throw std::runtime_error("résolveur absent");
    return {"192.168.1.10", "10.0.0.2"};
  }
};

TRef<IInformationApplication> InfoEssai()
{
  return NouveauRef<TInformationApplication>("MIRELTO", PKV_MIRELTO, GAI_Zororo, TypeVersion{26, 1, 0, 7}, win64,
                                             BELGIQUE, SEN_Aucune);
}

std::string Texte(IDOMDocument* ADocument, const char* ANom)
{
  std::string v;
  TUtilitaireInfoProtection::TryLireNoeudTexte(TUtilitaireInfoProtection::GetDOMNodeSelect(ADocument), ANom, v);
  return v;
}

std::vector<std::string> Enfants(IDOMDocument* ADocument)
{
  std::vector<std::string> noms;
  for (const pugi::xml_node& n : ADocument->DocumentElement().children()) noms.emplace_back(n.name());
  return noms;
}

TRef<IDOMDocument> Relu(IDOMDocument* ADocument)
{
  // What the far side parses from the bytes the peers layer sends.
  return ChargerDocumentDom(TXMLUtils::DocumentEnChaine(ADocument, false));
}
}  // namespace

TEST(InfoProtection, LaMachineDExempleDonneLesEmpreintesDeSesDeuxTextes)
{
  TPosteEssai poste;
  const TRef<IDOMDocument> d = Relu(TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get(), poste).get());
  // md5sum of "|PC1.ECOLE.LOCAL|ECOLE\prof|00:1a:2b:3c:4d:5e" and of "|PC1.ECOLE.LOCAL|ECOLE\prof".
  EXPECT_EQ(Texte(d.get(), "IDBlacklistage"), "EEA38412780E398235C734B459852305");
  EXPECT_EQ(Texte(d.get(), "IDAffaibli"), "5E8A20ACE9150DADB1B1FE4854FBCAEE");
  EXPECT_EQ(Texte(d.get(), "PremiereAdresseMac"), "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(Texte(d.get(), "AdressesIPLocales"), "192.168.1.10, 10.0.0.2");
  const std::vector<std::string> ordre = {"IDProduit", "Produit", "Module", "Version", "Plateforme", "Pays",
                                          "Poste", "IdSessionWindows", "UtilisateurWindows", "Executable",
                                          "LigneDeCommande", "ProcessID", "PremiereAdresseMac",
                                          "AdressesIPLocales", "IDBlacklistage", "IDAffaibli"};
  EXPECT_EQ(Enfants(d.get()), ordre);
  EXPECT_STREQ(d->DocumentElement().attribute("xmlns").value(), NAMESPACE_INFO_PROTECTION);

  TGUID id;
  ASSERT_TRUE(TUtilitaireInfoProtection::TryGetIDBlackListage(d.get(), id));
  std::uint8_t octets[16];
  id.VersOctets(octets);
  EXPECT_EQ(octets[0], 0xEE);
  EXPECT_EQ(octets[15], 0x05);
  std::string nom;
  ASSERT_TRUE(TUtilitaireInfoProtection::TryGetNomPosteEtUtilisateurWindows(d.get(), nom));
  EXPECT_EQ(nom, "PC1.ECOLE.LOCAL / ECOLE\\prof");
}

TEST(InfoProtection, SansCarteLesDeuxEmpreintesSontEgales)
{
  TPosteEssai poste;
  poste.AvecMac = false;
  const TRef<IDOMDocument> d = TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get(), poste);
  EXPECT_EQ(Texte(d.get(), "PremiereAdresseMac"), "");
  EXPECT_EQ(Texte(d.get(), "IDBlacklistage"), "5E8A20ACE9150DADB1B1FE4854FBCAEE");
  EXPECT_EQ(Texte(d.get(), "IDAffaibli"), "5E8A20ACE9150DADB1B1FE4854FBCAEE");
}

TEST(InfoProtection, UneRechercheEnEchecLaisseUnElementException)
{
  TPosteEssai poste;
  poste.EchecPoste = true;
  poste.EchecAdresses = true;
  poste.AvecMac = false;
  const TRef<IDOMDocument> d = Relu(TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get(), poste).get());
  // md5sum of "|ECOLE\prof": the digests still come, from the user alone.
  EXPECT_EQ(Texte(d.get(), "IDBlacklistage"), "F8E1AD3A12038BFB0C9C42E4FF995900");
  EXPECT_EQ(Texte(d.get(), "IDAffaibli"), "F8E1AD3A12038BFB0C9C42E4FF995900");
  std::vector<std::string> contextes;
  for (const pugi::xml_node& n : d->DocumentElement().children("Exception"))
    contextes.emplace_back(n.attribute("Contexte").value());
  EXPECT_EQ(contextes, (std::vector<std::string>{"Poste", "AdressesIPLocales"}));
  const pugi::xml_node premiere = d->DocumentElement().child("Exception");
  EXPECT_STREQ(premiere.attribute("Classe").value(), "EOSError");
  EXPECT_STREQ(premiere.child_value(), "nom introuvable");
  std::string nom;
  EXPECT_FALSE(TUtilitaireInfoProtection::TryGetNomPosteEtUtilisateurWindows(d.get(), nom));
}

TEST(InfoProtection, LaLectureRendLApplicationEtSesOptions)
{
  TPosteEssai poste;
  TypeOptionsLancementExecutable options;
  const TRef<IDOMDocument> d = Relu(TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get(), poste).get());
  const TRef<IInformationApplication> lue = TUtilitaireInfoProtection::LireInfoApp(d.get(), options);
  EXPECT_EQ(lue->CodeProduit(), "MIRELTO");
  EXPECT_EQ(lue->Produit(), PKV_MIRELTO);
  EXPECT_EQ(lue->GenreApplication(), GAI_Zororo);
  EXPECT_EQ(lue->Version(), (TypeVersion{26, 1, 0, 7}));
  EXPECT_EQ(lue->Plateforme(), win64);
  EXPECT_EQ(lue->PaysDistribution(), BELGIQUE);
  EXPECT_TRUE(options.EstVide());

  // Without a document, and with one missing its elements: the defaults.
  const TRef<IDOMDocument> vide = TUtilitaireInfoProtection::ConstruireInfoVide();
  for (IDOMDocument* document : {static_cast<IDOMDocument*>(nullptr), vide.get()})
  {
    const TRef<IInformationApplication> defauts = TUtilitaireInfoProtection::LireInfoApp(document, options);
    EXPECT_EQ(defauts->GenreApplication(), GAI_Indefini);
    EXPECT_EQ(defauts->Produit(), static_cast<TypeProduitKovalin>(0));
    EXPECT_EQ(defauts->Plateforme(), win32);
    EXPECT_TRUE(defauts->Version().Numeros.empty());
  }
}

TEST(InfoProtection, DocumentsDAutresProgrammes)
{
  const std::string ns = NAMESPACE_INFO_PROTECTION;
  struct Cas
  {
    std::string Corps;
    TypeGenreApplicationKovalin Genre;
    std::vector<std::uint32_t> Version;
    bool Sav;
    bool Maj;
  };
  const Cas cas[] = {
      {"<Produit>PKV_MIRELTO</Produit>", GAI_Indefini, {}, false, false},
      {"<Module>GAI_Client</Module><Version/>", GAI_Client, {}, false, false},
      {"<Module>inconnu</Module><Version><Numero>3</Numero><Numero>x</Numero><Numero>4294967296</Numero></Version>",
       GAI_Indefini, {3, 0, 0}, false, false},
      {"<LigneDeCommande>c -SAV -MAJ</LigneDeCommande>", GAI_Indefini, {}, true, true},
      {"<LigneDeCommande>c -sav -MAJX</LigneDeCommande>", GAI_Indefini, {}, false, true},
      // An element of another namespace is not ours.
      {"<Module xmlns=\"urn:autre\">GAI_Client</Module>", GAI_Indefini, {}, false, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Corps);
    const TRef<IDOMDocument> d = ChargerDocumentDom("<InfoProtection xmlns=\"" + ns + "\">" + c.Corps + "</InfoProtection>");
    TypeOptionsLancementExecutable options;
    const TRef<IInformationApplication> lue = TUtilitaireInfoProtection::LireInfoApp(d.get(), options);
    EXPECT_EQ(lue->GenreApplication(), c.Genre);
    EXPECT_EQ(lue->Version().Numeros, c.Version);
    EXPECT_EQ(options.Contient(OLE_AccesParTokenSAV), c.Sav);
    EXPECT_EQ(options.Contient(OLE_MiseAJour), c.Maj);
  }
}

TEST(InfoProtection, SeulUnIdentifiantDeTrenteDeuxChiffresMajusculesEstAccepte)
{
  const std::string ns = NAMESPACE_INFO_PROTECTION;
  const std::pair<std::string, bool> cas[] = {
      {"EEA38412780E398235C734B459852305", true},  {"eea38412780e398235c734b459852305", false},
      {"EEA38412780E398235C734B45985230", false},  {"EEA38412780E398235C734B4598523050", false},
      {"EEA38412780E398235C734B45985230G", false}, {"", false},
  };
  for (const auto& [texte, accepte] : cas)
  {
    SCOPED_TRACE(texte);
    const TRef<IDOMDocument> d = ChargerDocumentDom("<InfoProtection xmlns=\"" + ns + "\"><IDBlacklistage>" + texte +
                                                    "</IDBlacklistage></InfoProtection>");
    TGUID id;
    EXPECT_EQ(TUtilitaireInfoProtection::TryGetIDBlackListage(d.get(), id), accepte);
  }
  TGUID id;
  EXPECT_FALSE(TUtilitaireInfoProtection::TryGetIDBlackListage(nullptr, id));
}

TEST(InfoProtection, LeSystemeDonneLesElementsDeCeProcessus)
{
  const TRef<IDOMDocument> d = TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get());
  EXPECT_EQ(Texte(d.get(), "ProcessID"), std::to_string(getpid()));
  EXPECT_NE(Texte(d.get(), "Executable").find("test_framework_security"), std::string::npos);
  EXPECT_EQ(Texte(d.get(), "IDBlacklistage").size(), 32u);
  EXPECT_EQ(Texte(d.get(), "IDAffaibli").size(), 32u);
}

namespace
{
// A machine whose name resolves only once the test lets it.
class TPosteLent : public TPosteEssai
{
public:
  std::string NomPoste() override
  {
    std::unique_lock verrou(FVerrou);
    ++FAppels;
    FCondition.notify_all();
    FCondition.wait(verrou, [this] { return FLibere; });
    return TPosteEssai::NomPoste();
  }
  void Liberer()
  {
    std::lock_guard verrou(FVerrou);
    FLibere = true;
    FCondition.notify_all();
  }
  bool AttendreAppel()
  {
    std::unique_lock verrou(FVerrou);
    return FCondition.wait_for(verrou, std::chrono::seconds(10), [this] { return FAppels > 0; });
  }

private:
  std::mutex FVerrou;
  std::condition_variable FCondition;
  int FAppels = 0;
  bool FLibere = false;
};
}  // namespace

// A slow resolver holds neither the document's making nor, past the bound, its first use:
// made while the name is still being resolved; used once resolved, it is the document
// made at once; used before, within the bound, name and addresses stand as exceptions
// and the rest is there.
TEST(UtilitaireInfoProtection, ResolutionDuNomHorsDuChemin)
{
  TPosteEssai immediat;
  TRef<IDOMDocument> attendu = TUtilitaireInfoProtection::ConstruireInfoStd(InfoEssai().get(), immediat);

  auto lent = std::make_shared<TPosteLent>();
  TRef<IDOMDocument> differe = TUtilitaireInfoProtection::ConstruireInfoStdDifferee(InfoEssai().get(), lent, 60000);
  ASSERT_TRUE(lent->AttendreAppel()) << "the name is looked up on its own thread";
  lent->Liberer();
  EXPECT_EQ(TXMLUtils::DocumentEnChaine(differe.get(), false), TXMLUtils::DocumentEnChaine(attendu.get(), false));

  auto bloque = std::make_shared<TPosteLent>();
  TRef<IDOMDocument> borne = TUtilitaireInfoProtection::ConstruireInfoStdDifferee(InfoEssai().get(), bloque, 50);
  ASSERT_TRUE(bloque->AttendreAppel());
  EXPECT_EQ(Texte(borne.get(), "Produit"), Texte(attendu.get(), "Produit"));
  EXPECT_EQ(Texte(borne.get(), "Poste"), "");
  EXPECT_EQ(Texte(borne.get(), "UtilisateurWindows"), "ECOLE\\prof");
  EXPECT_EQ(Texte(borne.get(), "ProcessID"), "4321");
  EXPECT_EQ(Texte(borne.get(), "AdressesIPLocales"), "");
  int exceptions = 0;
  for (pugi::xml_node n : borne->DocumentElement().children("Exception"))
  {
    ++exceptions;
    EXPECT_STREQ(n.child_value(), "Le nom de la machine n'a pas été résolu à temps.");
  }
  EXPECT_EQ(exceptions, 2);
  // Its thread ends on its own; the machine it reads stays until then.
  bloque->Liberer();
}

namespace
{
// A machine whose addresses come once the process has begun to end.
class TPosteJusquALaFin : public TPosteEssai
{
public:
  std::vector<std::string> AdressesIP() override
  {
    while (!FinCommencee.load()) std::this_thread::yield();
    return TPosteEssai::AdressesIP();
  }
  static inline std::atomic<bool> FinCommencee{false};
};

// Under the sanitizers a forked child's exit would run the leak checker: a third of a
// second each, and it stops the world while the machine part's thread may be ending. The
// children set this and skip it; the race with the statics' teardown stays checked.
std::atomic<bool> GFinProcessus_SansControleFuites{false};

// Fork only while this process runs one thread: a thread of an earlier case still ending
// (a resolver released at its end) could hold a lock of the allocator that the child
// would then never see released.
void AttendreUnSeulFil()
{
  EXPECT_TRUE(essai::AttendreQue([] {
    int fils = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator("/proc/self/task")) ++fils;
    return fils == 1;
  }, 10000, 5)) << "another thread still runs: the children would inherit its locks";
}

// How a child ended: "" when it exited with 0; killed after 20 s.
std::string FinEnfant(pid_t APid)
{
  int statut = 0;
  if (!essai::AttendreQue([&] { return ::waitpid(APid, &statut, WNOHANG) != 0; }, 20000, 1))
  {
    ::kill(APid, SIGKILL);
    ::waitpid(APid, &statut, 0);
    return "bloqué à la fin";
  }
  if (WIFSIGNALED(statut)) return "signal " + std::to_string(WTERMSIG(statut));
  return WEXITSTATUS(statut) == 0 ? "" : "code " + std::to_string(WEXITSTATUS(statut));
}
}  // namespace

// A process that ends while the machine part's thread is still at work ends cleanly:
// each child lets that thread go on as its exit begins, racing the statics' and the
// libraries' teardown.
TEST(UtilitaireInfoProtection, FinDuProcessusPendantLaResolution)
{
  // Forking a process under the sanitizers costs a fifth of a second: fewer children there.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int enfants = 25;
#else
  constexpr int enfants = 200;
#endif
  int echecs = 0;
  std::string premier;
  for (int essai = 0; essai < enfants; ++essai)
  {
    AttendreUnSeulFil();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
      GFinProcessus_SansControleFuites = true;
      TRef<IDOMDocument> d =
          TUtilitaireInfoProtection::ConstruireInfoStdDifferee(InfoEssai().get(), std::make_shared<TPosteJusquALaFin>(), 0);
      d = nullptr;
      // Run first of the exit handlers: registered last.
      std::atexit([] { TPosteJusquALaFin::FinCommencee = true; });
      std::exit(0);
    }
    const std::string fin = FinEnfant(pid);
    if (!fin.empty() && echecs++ == 0) premier = fin;
  }
  EXPECT_EQ(echecs, 0) << enfants << " children, the first failure: " << premier;
}

#if defined(__SANITIZE_ADDRESS__)
// The leak checker asks this at exit (the sanitizers' documented hook).
extern "C" int __lsan_is_turned_off()
{
  return GFinProcessus_SansControleFuites.load() ? 1 : 0;
}
#endif
