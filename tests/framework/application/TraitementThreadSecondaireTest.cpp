#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/application/Type_PropositionModifConfigClientsHttp.h"
#include "framework/core/CustomFormateurTexte.h"
#include "tests/support/Attendre.h"

namespace
{
class TExecuteurSimule : public TInterfacedObject, public virtual IExecuteurRequetesHttp
{
  KV_CLASSE(TExecuteurSimule, TInterfacedObject)
  KV_INTERFACES(IExecuteurRequetesHttp)
  TRef<IExecuteurRequetesHttp> PourAutreThread() override { return TRef<IExecuteurRequetesHttp>(this); }
  void Executer(const TypeRequeteHttpSimple& R, TypeReponseHttpSimple& A) override
  {
    FRequete = R;
    A = FReponse;
  }
  TypeRequeteHttpSimple FRequete;
  TypeReponseHttpSimple FReponse;
};
KV_CLASSE_IMPL(TExecuteurSimule)

class TServiceHttpTest : public TServiceRequeteHttpThreadSecondaire
{
  KV_CLASSE(TServiceHttpTest, TServiceRequeteHttpThreadSecondaire)
  void TraiterReponse(const std::string& AReponse, const std::string&, Exception* AException) override
  {
    FCorps = AReponse;
    FErreur = AException ? AException->Message() : "";
    FAvecErreur = AException != nullptr;
    delete AException;
    ++FAppels;
  }
  void ApresFinThread() override { FApres = FAppels; }
  std::string FCorps, FErreur;
  bool FAvecErreur = false;
  int FAppels = 0, FApres = -1;
};
KV_CLASSE_IMPL(TServiceHttpTest)

void AttendreFin(TServiceTraitementLongBloquantThreadSecondaire& S)
{
  essai::AttendreQue([&] { return !S.GetActif(); }, 2500, [&] {
    S.Executer();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
}
}  // namespace

TEST(TraitementThreadSecondaire, StatutsDeReponseHttp)
{
  struct Cas
  {
    const char* statut;
    bool erreur;
  } cas[] = {{"200", false}, {"204", false}, {"304", true}, {"500", true}, {"20", true}};
  for (const auto& c : cas)
  {
    auto executeur = NouveauRef<TExecuteurSimule>();
    executeur->FReponse = {"corps", "application/xml", c.statut, std::string("statut ") + c.statut};
    auto s = NouveauRef<TServiceHttpTest>();
    auto* t = new TThreadRequeteHttp(executeur.get(), "https://moi:secret@rapports.example:8443/envoi?x=1", "POST",
                                     "Content-Type: application/xml; charset=\"utf-8\"", "<a/>", 0, 60000, 30000, 30000);
    t->Start();
    s->AttacherThread(t);
    s->Enregistrer();
    AttendreFin(*s);
    EXPECT_EQ(s->FAppels, 1) << c.statut;
    EXPECT_EQ(s->FApres, 1) << c.statut;
    EXPECT_EQ(s->FAvecErreur, c.erreur) << c.statut;
    if (c.erreur) { EXPECT_EQ(s->FErreur, std::string("statut ") + c.statut); }
    const auto& r = executeur->FRequete;
    EXPECT_EQ(r.Hote, "rapports.example");
    EXPECT_EQ(r.Port, 8443);
    EXPECT_TRUE(r.Https);
    EXPECT_EQ(r.Chemin, "/envoi?x=1");
    EXPECT_EQ(r.Entetes, "Content-Type: application/xml; charset=\"utf-8\"\r\nAuthorization: Basic bW9pOnNlY3JldA==");
    EXPECT_EQ(r.ConnectTimeout, 60000);
  }
}

// Credentials longer than one Base64 line still make a single header line.
TEST(TraitementThreadSecondaire, IdentifiantsLongsSurUneSeuleLigneDEntete)
{
  auto executeur = NouveauRef<TExecuteurSimule>();
  executeur->FReponse = {"", "", "200", "OK"};
  auto s = NouveauRef<TServiceHttpTest>();
  const std::string utilisateur(40, 'u'), motDePasse(40, 'p');
  auto* t = new TThreadRequeteHttp(executeur.get(), "http://" + utilisateur + ":" + motDePasse + "@h/r", "GET", "", "",
                                   0, 0, 0, 0);
  t->Start();
  s->AttacherThread(t);
  AttendreFin(*s);
  const std::string& entetes = executeur->FRequete.Entetes;
  EXPECT_EQ(entetes.rfind("Authorization: Basic ", 0), 0u) << entetes;
  EXPECT_EQ(entetes.find_first_of("\r\n"), std::string::npos) << entetes;
  TBytes decode;
  ASSERT_TRUE(DecoderBase64(entetes.substr(21), decode));
  EXPECT_EQ(std::string(decode.begin(), decode.end()), utilisateur + ":" + motDePasse);
}

TEST(TraitementThreadSecondaire, AdresseIncorrecteDonneUneException)
{
  auto executeur = NouveauRef<TExecuteurSimule>();
  auto s = NouveauRef<TServiceHttpTest>();
  auto* t = new TThreadRequeteHttp(executeur.get(), "pas une adresse", "GET", "", "", 0, 0, 0, 0);
  t->Start();
  s->AttacherThread(t);
  AttendreFin(*s);
  EXPECT_TRUE(s->FAvecErreur);
  EXPECT_EQ(s->FErreur, "Adresse incorrecte : pas une adresse");
}

namespace
{
class TThreadLent : public TThread
{
public:
  explicit TThreadLent(std::atomic<bool>& AFini) : FFini(AFini) {}
  ~TThreadLent() override { Joindre(); }

protected:
  void Execute() override
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    FFini = true;
  }

private:
  std::atomic<bool>& FFini;
};

class TServiceLent : public TServiceTraitementLongBloquantThreadSecondaire
{
protected:
  void TraiterFinThread() override {}
};
}  // namespace

TEST(TraitementThreadSecondaire, DesactiverAttendLaFinDuTravail)
{
  std::atomic<bool> fini{false};
  auto s = NouveauRef<TServiceLent>();
  auto* t = new TThreadLent(fini);
  t->Start();
  s->AttacherThread(t);
  EXPECT_TRUE(s->GetActif());
  s->SetActif(false);
  EXPECT_TRUE(fini);
  EXPECT_FALSE(s->GetActif());
}

TEST(TraitementThreadSecondaire, DuplicationDesPropositions)
{
  TypeTabPropositionsModifConfigClientsHttp tab(1);
  tab[0].GenreConfigProxy = gcpWpad;
  tab[0].ProxyHttpKovalin = std::string(40, 'p');
  tab[0].TabExceptionsProxiesKovalin = {std::string(40, 'e')};
  auto copie = Dupliquer(tab);
  ASSERT_EQ(copie.size(), 1u);
  EXPECT_EQ(copie[0].GenreConfigProxy, gcpWpad);
  EXPECT_EQ(copie[0].ProxyHttpKovalin, tab[0].ProxyHttpKovalin);
  EXPECT_NE(copie[0].ProxyHttpKovalin.data(), tab[0].ProxyHttpKovalin.data());
  EXPECT_NE(copie[0].TabExceptionsProxiesKovalin[0].data(), tab[0].TabExceptionsProxiesKovalin[0].data());
}
