// The transactional base on the real base file: nested transactions and their
// commands, simulations, transactions closed out of order, the flush, remote bases,
// and a seeded model run with a read-only reader of the same file.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "tests/framework/database/net/BaseTransTemoin.h"

namespace btt
{
KV_CLASSE_IMPL(TParametresEcole)
}

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours,
// whose own school base is found before the shared one's names unless they are declared here.
namespace net_base_trans_test
{
using btt::TBaseEcole;
using btt::TDossier;
using btt::TEtatEcole;
using btt::TInstanciateurEcole;

namespace
{
using namespace btt;

// The verification an instantiator gives its base after a read: one error, the options seen.
class TVerificationEssai : public TInterfacedObject, public virtual IVerificationFinLecture
{
  KV_CLASSE(TVerificationEssai, TInterfacedObject)
  KV_INTERFACES(IVerificationFinLecture)
  TRef<IResultat> Verifier(IOptionsVerification* AOptions) override
  {
    Options.push_back(AOptions->GetOptions());
    return NouveauRef<TErreur>(std::string("groupe sans nom"));
  }
  std::vector<int> Options;
};

class TInstanciateurVerifiant : public TInstanciateurEcole
{
public:
  TRef<IInterface> CreerVerification(TBaseXi*) override { return Verification; }
  TRef<TVerificationEssai> Verification = NouveauRef<TVerificationEssai>();
};

std::uintmax_t Taille(const std::string& AChemin) { return std::filesystem::file_size(AChemin); }

class TTraitementCompte : public TTraitementPostCommit
{
public:
  TTraitementCompte(std::string ANom, std::vector<std::string>& ATrace) : TTraitementPostCommit(ANom), FTrace(ATrace) {}
  void Traiter() override { FTrace.push_back("post " + Nom()); }

private:
  std::vector<std::string>& FTrace;
};
}  // namespace

TEST(NetBaseTrans, CommandesEcritesAuCommitExterieurRejoueesPuisIntegrees)
{
  TDossier dossier("netbasetrans_commandes");
  const std::string chemin = dossier.Fichier();
  TEtatEcole attendu;
  {
    TBaseEcole b(chemin);
    b.Creer();
    const std::uintmax_t vide = Taille(chemin);
    TRef<ITransactionBase> t0 = b.Base->DemarrerTransaction(false);
    b.CreerGroupe("A");
    {
      TRef<ITransactionBase> t1 = t0->DemarrerSousTransaction(false);
      EXPECT_EQ(t1->GetNiveau(), 1);
      b.CreerGroupe("B");
      t1->Commit();
      TRef<ITransactionBase> t2 = t0->DemarrerSousTransaction(false);
      b.CreerGroupe("C");
      t2->Rollback();
    }
    b.CreerGroupe("D");
    b.BaseXi.Parametres->SetNiveau(3);
    EXPECT_EQ(Taille(chemin), vide);  // nothing before the outermost commit
    t0->Commit();
    EXPECT_EQ(b.Base->GetTransactionCourante(), nullptr);
    EXPECT_GT(Taille(chemin), vide);
    attendu = b.Etat();
    // The rolled-back level gave its ident back.
    EXPECT_EQ(attendu.Groupes, (std::map<std::uint32_t, std::string>{{1, "A"}, {2, "B"}, {3, "D"}}));
  }
  {
    // The reader replays the appended commands, in order, C never.
    TBaseEcole relue(chemin);
    relue.Lire(GOF_LectureEcriture);
    EXPECT_EQ(relue.Etat().Groupes, attendu.Groupes);
    EXPECT_TRUE(relue.Base->EtatPresent(14));
    const std::uintmax_t avant = Taille(chemin);
    relue.Base->EnregistrerBase();
    EXPECT_LT(Taille(chemin), avant);  // the commands are folded into the data sections
    EXPECT_FALSE(relue.Base->EtatPresent(14));
  }
  TBaseEcole finale(chemin);
  finale.Lire(GOF_LectureSeule);
  EXPECT_EQ(finale.Etat().Groupes, attendu.Groupes);
  EXPECT_FALSE(finale.Base->EtatPresent(14));
}

TEST(NetBaseTrans, NiveauxEvenementsInformationsEtTraitements)
{
  TDossier dossier("netbasetrans_niveaux");
  TBaseEcole b(dossier.Fichier());
  b.Creer();
  std::vector<std::string> trace;
  b.Base->GestionnaireEvenements().GetInvocateur<TEvenementTransaction>().Abonner(
      [&](ITransactionBase* T, TypeEvenementTransaction E) {
        static const char* noms[] = {"debut", "commit", "rollback"};
        trace.push_back(std::string(noms[E]) + std::to_string(T->GetNiveau()));
      });
  b.BaseXi.Parametres->SetNiveau(1);
  TRef<ITransactionBase> t0 = b.Base->DemarrerTransaction(false);
  t0->AjouterTraitementPostCommit(std::make_unique<TTraitementCompte>("t0", trace));
  b.BaseXi.Parametres->SetNiveau(2);
  TRef<ITransactionBase> t1 = b.Base->DemarrerTransaction(false);
  EXPECT_EQ(t1->GetTransactionParente(), t0.get());
  t1->AjouterTraitementPostCommit(std::make_unique<TTraitementCompte>("t1", trace));
  EXPECT_NE(t1->GetTraitementPostCommit("t1"), nullptr);
  EXPECT_EQ(t1->GetTraitementPostCommit("t0"), nullptr);
  b.BaseXi.Parametres->SetNiveau(5);
  // One snapshot per level, named after the block's class.
  EXPECT_NE(t1->GetInfosSupplementaires("InfoRollback_TParametresEcole"), nullptr);
  t1->Rollback();  // its treatment never runs
  EXPECT_EQ(b.BaseXi.Parametres->Niveau(), 2);
  t0->Commit();
  EXPECT_EQ(b.BaseXi.Parametres->Niveau(), 2);
  EXPECT_EQ(trace, (std::vector<std::string>{"debut0", "debut1", "rollback1", "commit0", "post t0"}));
  // The block's rollback of an outer level restores the value before its first change.
  TRef<ITransactionBase> t2 = b.Base->DemarrerTransaction(false);
  b.BaseXi.Parametres->SetNiveau(9);
  TRef<ITransactionBase> t3 = b.Base->DemarrerTransaction(false);
  b.BaseXi.Parametres->SetNiveau(10);
  t3->Commit();
  t2->Rollback();
  EXPECT_EQ(b.BaseXi.Parametres->Niveau(), 2);
}

TEST(NetBaseTrans, SimulationEntreeEtSortieUneFois)
{
  TDossier dossier("netbasetrans_simulation");
  TBaseEcole b(dossier.Fichier());
  b.Creer();
  const std::uintmax_t vide = Taille(dossier.Fichier());
  TRef<ITransactionBase> t0 = b.Base->DemarrerTransaction(false);
  EXPECT_FALSE(b.Base->EnSimulation());
  b.CreerGroupe("réel");
  TRef<ITransactionBase> s = b.Base->DemarrerTransaction(true);
  TRef<ITransactionBase> dedans = b.Base->DemarrerTransaction(false);
  EXPECT_EQ(dynamic_cast<TTransactionBaseMemoire*>(t0.get())->CasSimulation(), cRollbackHorsSimu);
  EXPECT_EQ(dynamic_cast<TTransactionBaseMemoire*>(s.get())->CasSimulation(), cRollBackSortieSimu);
  EXPECT_EQ(dynamic_cast<TTransactionBaseMemoire*>(dedans.get())->CasSimulation(), cRollbackRestantSimu);
  EXPECT_TRUE(b.Base->EnSimulation());
  EXPECT_TRUE(b.BaseXi.EnSimulation());
  EXPECT_EQ(b.Base->ProfondeurSimulation(), 2);
  EXPECT_EQ(b.Base->ChangementsSimulation, 2);
  b.CreerGroupe("simulé");
  dedans->Commit();
  EXPECT_EQ(b.Base->ProfondeurSimulation(), 1);
  s->Rollback();
  EXPECT_EQ(b.Base->ProfondeurSimulation(), 0);
  EXPECT_EQ(b.Base->ChangementsSimulation, 4);
  EXPECT_FALSE(b.Base->EnSimulation());
  EXPECT_FALSE(b.BaseXi.EnSimulation());
  t0->Commit();
  EXPECT_EQ(b.Etat().Groupes, (std::map<std::uint32_t, std::string>{{1, "réel"}}));
  EXPECT_GT(Taille(dossier.Fichier()), vide);
  // The depth never goes below zero.
  b.Base->SortirSimulation();
  EXPECT_EQ(b.Base->ProfondeurSimulation(), 0);
}

namespace
{
// Counts the commands handed to the base's remote copies.
class TDiffuseurCompteur : public TInterfacedObject, public virtual IDiffuseurCommandesNetBase
{
  KV_CLASSE(TDiffuseurCompteur, TInterfacedObject)
  KV_INTERFACES(IDiffuseurCommandesNetBase)
  void DiffuserCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, const TGUID&) override
  {
    Nombre += ACommandes.size();
  }
  std::size_t Nombre = 0;
};
}  // namespace
KV_CLASSE_IMPL(TDiffuseurCompteur)

// A committed simulation keeps its commands to itself, whatever encloses it: the file and
// the remote copies get the ordinary levels' commands only.
TEST(NetBaseTrans, SimulationValideeNAtteintNiLeFichierNiLesCopies)
{
  struct Cas
  {
    const char* Nom;
    bool Englobante;           // an ordinary transaction around the simulation
    bool SimulationImbriquee;  // a level inside the simulation, committed into it
  };
  for (const Cas& c : {Cas{"simulation seule", false, false}, Cas{"dans une transaction", true, false},
                       Cas{"imbriquée", true, true}, Cas{"imbriquée seule", false, true}})
  {
    SCOPED_TRACE(c.Nom);
    TDossier dossier("netbasetrans_simulation_validee");
    std::map<std::uint32_t, std::string> attendu;
    {
      TBaseEcole b(dossier.Fichier());
      b.Creer();
      auto diffuseur = NouveauRef<TDiffuseurCompteur>();
      b.Base->DefinirDiffuseurCommandes(diffuseur);
      const std::uintmax_t vide = Taille(dossier.Fichier());
      TRef<ITransactionBase> t0 = c.Englobante ? b.Base->DemarrerTransaction(false) : TRef<ITransactionBase>();
      if (t0) b.CreerGroupe("réel");
      attendu = b.Etat().Groupes;
      TRef<ITransactionBase> s = b.Base->DemarrerTransaction(true);
      b.CreerGroupe("simulé");
      if (c.SimulationImbriquee)
      {
        TRef<ITransactionBase> dedans = b.Base->DemarrerTransaction(false);
        b.CreerGroupe("simulé dedans");
        dedans->Commit();
      }
      s->Commit();
      EXPECT_EQ(Taille(dossier.Fichier()), vide);
      EXPECT_EQ(diffuseur->Nombre, 0u);
      if (t0)
      {
        t0->Commit();
        EXPECT_GT(Taille(dossier.Fichier()), vide);
        EXPECT_EQ(diffuseur->Nombre, 1u);  // "réel" alone
      }
      else
        EXPECT_EQ(Taille(dossier.Fichier()), vide);
    }
    TBaseEcole relue(dossier.Fichier());
    relue.Lire(GOF_LectureSeule);
    EXPECT_EQ(relue.Etat().Groupes, attendu);
  }
}

TEST(NetBaseTrans, FermetureDansLeDesordreAnnuleEtSignale)
{
  TDossier dossier("netbasetrans_oubli");
  TBaseEcole b(dossier.Fichier());
  b.Creer();
  const std::uintmax_t vide = Taille(dossier.Fichier());
  struct TCas
  {
    const char* Nom;
    bool CommitExterieur;
  };
  for (const TCas& cas : {TCas{"commit", true}, TCas{"rollback", false}})
  {
    SCOPED_TRACE(cas.Nom);
    TRef<ITransactionBase> t0 = b.Base->DemarrerTransaction(false);
    b.CreerGroupe("dehors");
    TRef<ITransactionBase> t1 = b.Base->DemarrerTransaction(false);
    b.CreerGroupe("dedans");
    TRef<ITransactionBase> t2 = b.Base->DemarrerTransaction(true);
    try
    {
      if (cas.CommitExterieur)
        t0->Commit();
      else
        t0->Rollback();
      ADD_FAILURE() << "fermée sans erreur";
    }
    catch (const EExceptionOubliFinTransaction& E)
    {
      EXPECT_STREQ(E.what(), "GestionOubliFinTransaction");
    }
    EXPECT_EQ(b.Base->GetTransactionCourante(), nullptr);
    EXPECT_EQ(b.BaseXi.Groupes->NombreArticles(), 0);
    EXPECT_EQ(b.Base->ProfondeurSimulation(), 0);
    // Closing again a level already closed changes nothing more.
    EXPECT_THROW(t1->Commit(), EExceptionOubliFinTransaction);
  }
  // A level closed twice while a sibling is open leaves the sibling alone.
  TRef<ITransactionBase> a = b.Base->DemarrerTransaction(false);
  b.BaseXi.Parametres->SetNiveau(7);
  a->Commit();
  TRef<ITransactionBase> frere = b.Base->DemarrerTransaction(false);
  b.BaseXi.Parametres->SetNiveau(8);
  EXPECT_THROW(a->Rollback(), EExceptionOubliFinTransaction);
  EXPECT_EQ(b.Base->GetTransactionCourante(), dynamic_cast<ITransactionNetBase*>(frere.get()));
  EXPECT_EQ(b.BaseXi.Parametres->Niveau(), 8);
  frere->Commit();
  EXPECT_EQ(Taille(dossier.Fichier()), vide);  // no command ever reached the file
}

TEST(NetBaseTrans, LeFlushAnnuleDabordLesTransactionsOuvertes)
{
  TDossier dossier("netbasetrans_flush");
  TBaseEcole b(dossier.Fichier());
  b.Creer();
  TRef<ITransactionBase> t0 = b.Base->DemarrerTransaction(false);
  b.CreerGroupe("gardé");
  t0->Commit();
  TRef<ITransactionBase> t1 = b.Base->DemarrerTransaction(false);
  b.CreerGroupe("perdu 1");
  TRef<ITransactionBase> t2 = b.Base->DemarrerTransaction(false);
  b.CreerGroupe("perdu 2");
  ASSERT_TRUE(b.Base->DemanderFlush());
  b.Base->ExecuterFlush();
  EXPECT_EQ(b.Base->GetTransactionCourante(), nullptr);
  EXPECT_EQ(b.Etat().Groupes, (std::map<std::uint32_t, std::string>{{1, "gardé"}}));
  EXPECT_FALSE(b.Base->Fichier()->DonneesNonFlushees());
  EXPECT_THROW(t2->Commit(), EExceptionOubliFinTransaction);
}

TEST(NetBaseTrans, UneBaseDetruiteAnnuleSesTransactionsOuvertes)
{
  TDossier dossier("netbasetrans_destruction");
  TRef<ITransactionBase> t0;
  TRef<ITransactionBase> t1;
  {
    TBaseEcole b(dossier.Fichier());
    b.Creer();
    t0 = b.Base->DemarrerTransaction(false);
    b.CreerGroupe("x");
    t1 = b.Base->DemarrerTransaction(true);
    b.Base.reset();
    EXPECT_EQ(b.BaseXi.Groupes->NombreArticles(), 0);
    EXPECT_EQ(b.BaseXi.GestionTransactions(), nullptr);
    EXPECT_FALSE(b.BaseXi.EnSimulation());
  }
  EXPECT_FALSE(dynamic_cast<TTransactionBaseMemoire*>(t0.get())->Ouverte());
  EXPECT_FALSE(dynamic_cast<TTransactionBaseMemoire*>(t1.get())->Ouverte());
}

TEST(NetBaseTrans, BaseDistanteRefuseSaufSimulation)
{
  TDossier dossier("netbasetrans_distante");
  TBaseEcole b(dossier.Fichier());
  b.Base->AjouterEtat(EtatBaseLectureStream);  // a published copy
  try
  {
    b.Base->DemarrerTransaction(false);
    ADD_FAILURE() << "transaction ouverte";
  }
  catch (const Exception& E)
  {
    EXPECT_STREQ(E.what(), "Il est impossible de démarrer une transaction sur une base distante.");
  }
  EXPECT_EQ(b.Base->GetTransactionCourante(), nullptr);
  TRef<ITransactionBase> s = b.Base->DemarrerTransaction(true);
  s->Rollback();
  // Read from a local stream, the base is not a copy.
  b.Base->AjouterEtat(EtatBaseLectureStreamLocal);
  b.Base->DemarrerTransaction(false)->Commit();
}

TEST(NetBaseTrans, CommandeRecueSousTransactionJoueeApresLaTransactionExterieure)
{
  TDossier dossier("netbasetrans_recue");
  TBaseEcole source(dossier.Fichier("source.kvb"));
  source.Creer();
  TGroupe g;
  g.Nom = "arrivé";
  const std::uint32_t n = source.BaseXi.Groupes->CreerArticle(g);
  TBytes paquet = source.CommandeArticle(*source.Base->NetGroupes(), 0, n).Flux;

  TBaseEcole copie(dossier.Fichier("copie.kvb"));
  copie.Creer();
  TRef<ITransactionBase> t0 = copie.Base->DemarrerTransaction(false);
  TRef<ITransactionBase> t1 = copie.Base->DemarrerTransaction(false);
  copie.Base->RecevoirCommandes(paquet, false);
  EXPECT_EQ(copie.BaseXi.Groupes->NombreArticles(), 0);
  EXPECT_EQ(copie.Base->Journal()->NombrePaquetsEnAttente(), 1u);
  t1->Commit();
  EXPECT_EQ(copie.BaseXi.Groupes->NombreArticles(), 0);  // still inside the outer level
  t0->Commit();
  EXPECT_EQ(copie.Base->Journal()->NombrePaquetsEnAttente(), 0u);
  EXPECT_EQ(copie.Etat().Groupes, (std::map<std::uint32_t, std::string>{{1, "arrivé"}}));
}

// Seeded random changes in nested and simulation transactions, each outermost end checked
// against a model; after each save a reader opened read-only on the same file equals it.
TEST(NetBaseTrans, ModeleAleatoireEtLecteurDuFichier)
{
  TDossier dossier("netbasetrans_modele");
  const std::string chemin = dossier.Fichier();
  TBaseEcole b(chemin);
  b.Creer();
  std::mt19937 alea(20261214);
  auto tirage = [&](int AMax) { return static_cast<int>(alea() % static_cast<unsigned>(AMax)); };
  TEtatEcole modele = b.Etat();
  int sauvegardes = 0;
  int nom = 0;
  auto auHasard = [&](const std::vector<std::uint32_t>& ANumeros) {
    return ANumeros[static_cast<std::size_t>(tirage(static_cast<int>(ANumeros.size())))];
  };

  // One level over AModele (the model of its parent): random changes made to the base and
  // to a copy of the model, maybe a nested level, then commit (the copy becomes the
  // parent's model) or rollback (dropped). A simulation level always rolls back.
  std::function<void(TEtatEcole&, int, bool)> niveau = [&](TEtatEcole& AModele, int AProfondeur, bool ASimulation) {
    TRef<ITransactionBase> t = b.Base->DemarrerTransaction(ASimulation);
    TEtatEcole m = AModele;
    const int changements = 1 + tirage(4);
    for (int i = 0; i < changements; ++i)
    {
      auto& groupes = *b.BaseXi.Groupes;
      auto& membres = *b.BaseXi.Membres;
      switch (tirage(6))
      {
        case 0:
        case 1:
        {
          const std::string n = "g" + std::to_string(++nom);
          m.Groupes[groupes.IdentDeNumero(b.CreerGroupe(n))] = n;
          break;
        }
        case 2:
        {
          const auto numeros = groupes.ListeNumerosParIdent();
          if (numeros.empty()) break;
          TMembre a;
          a.Nom = "m" + std::to_string(++nom);
          a.Groupe = auHasard(numeros);
          const std::uint32_t n = membres.CreerArticle(a);
          b.Base->GetTransactionCourante()->AjouterCommandes({b.CommandeArticle(*b.Base->NetMembres(), 0, n)});
          m.Membres[membres.IdentDeNumero(n)] = a.Nom + "@" + std::to_string(groupes.IdentDeNumero(a.Groupe));
          break;
        }
        case 3:
        {
          const auto numeros = groupes.ListeNumerosParIdent();
          if (numeros.empty()) break;
          const std::uint32_t n = auHasard(numeros);
          TGroupe g = *groupes.Ligne(n);
          g.Nom = "r" + std::to_string(++nom);
          groupes.ModifierArticle(n, g);
          b.Base->GetTransactionCourante()->AjouterCommandes({b.CommandeArticle(*b.Base->NetGroupes(), 1, n)});
          m.Groupes[groupes.IdentDeNumero(n)] = g.Nom;
          break;
        }
        case 4:
        {
          const auto numeros = membres.ListeNumerosParIdent();
          if (numeros.empty()) break;
          const std::uint32_t n = auHasard(numeros);
          const std::uint32_t ident = membres.IdentDeNumero(n);
          // The command is made while the article still exists.
          TypeCommandeSerialisee c = b.CommandeSuppression(*b.Base->NetMembres(), n);
          membres.SupprimerArticle(n);
          b.Base->GetTransactionCourante()->AjouterCommandes({c});
          m.Membres.erase(ident);
          break;
        }
        default:
          m.Niveau += 1 + tirage(3);
          b.BaseXi.Parametres->SetNiveau(m.Niveau);
          break;
      }
    }
    if (AProfondeur < 3 && tirage(2) == 0) niveau(m, AProfondeur + 1, tirage(4) == 0);
    if (ASimulation || tirage(3) == 0)
      t->Rollback();
    else
    {
      t->Commit();
      AModele = m;
    }
  };

  for (int tour = 0; tour < 80; ++tour)
  {
    SCOPED_TRACE(tour);
    niveau(modele, 0, tirage(6) == 0);
    ASSERT_EQ(b.Etat(), modele);
    ASSERT_EQ(b.Base->ProfondeurSimulation(), 0);
    ASSERT_FALSE(b.Base->EnSimulation());
    if (tirage(5) == 0)
    {
      b.Base->EnregistrerBase();
      ++sauvegardes;
      TBaseEcole lecteur(chemin);
      lecteur.Lire(GOF_LectureSeule);
      ASSERT_EQ(lecteur.Etat(), modele);
    }
    else if (tour % 8 == 7)
    {
      // Without a save, the commands appended since the last one bring a reader to the
      // model's tables (the block's changes made no command here).
      TBaseEcole lecteur(chemin);
      lecteur.Lire(GOF_LectureSeule);
      ASSERT_EQ(lecteur.Etat().Groupes, modele.Groupes);
      ASSERT_EQ(lecteur.Etat().Membres, modele.Membres);
    }
  }
  {
    // The commands appended since the last save bring a reader to the same tables (the
    // block's changes reach the file with the next save only: they made no command here).
    TBaseEcole lecteur(chemin);
    lecteur.Lire(GOF_LectureSeule);
    EXPECT_EQ(lecteur.Etat().Groupes, modele.Groupes);
    EXPECT_EQ(lecteur.Etat().Membres, modele.Membres);
  }
  EXPECT_GT(sauvegardes, 0);
}

KV_CLASSE_IMPL(TVerificationEssai)

TEST(NetBaseTrans, VerificationDeFinDeLecture)
{
  TDossier dossier("netbasetrans_verification");
  {
    TBaseEcole b(dossier.Fichier());
    b.Creer();
  }
  for (bool etendue : {false, true})
  {
    SCOPED_TRACE(etendue);
    auto instanciateur = NouveauRef<TInstanciateurVerifiant>();
    TBaseEcole b(dossier.Fichier(), instanciateur);
    TReglagesLectureBase reglages;
    reglages.VerificationEtendue = etendue;
    b.Base->DefinirReglagesLecture(reglages);
    TRef<IResultat> r = b.Base->LireBaseDepuisFichiers(dossier.Fichier(), {GOF_LectureSeule}, nullptr, nullptr, {});
    EXPECT_EQ(instanciateur->Verification->Options, std::vector<int>{etendue ? 0x49 : 0x48});
    ASSERT_TRUE(r);
    const std::string texte = TexteResultats(r.get(), true, "\n");
    EXPECT_NE(texte.find("---------------------------------------\r\nERREURS VERIFICATIONS FIN LECTURE"), std::string::npos) << texte;
    EXPECT_NE(texte.find("groupe sans nom"), std::string::npos) << texte;
  }
  // Without a verification object, nothing is run nor added.
  TBaseEcole b(dossier.Fichier());
  TRef<IResultat> r = b.Base->LireBaseDepuisFichiers(dossier.Fichier(), {GOF_LectureSeule}, nullptr, nullptr, {});
  EXPECT_TRUE(!r || TexteResultats(r.get(), true, "\n").find("VERIFICATIONS") == std::string::npos);
}

TEST(NetBaseTrans, RapportDeNumerosParIdents)
{
  TDossier dossier("netbasetrans_rapport");
  TBaseEcole b(dossier.Fichier());
  auto& groupes = *b.BaseXi.Groupes;
  std::vector<std::uint32_t> n;
  for (const char* nom : {"a", "b", "c", "d"})
  {
    TGroupe g;
    g.Nom = nom;
    n.push_back(groupes.CreerArticle(g));
  }
  groupes.SupprimerArticle(n[1]);
  TRapportVerificationListeNumeros rapport("groupes vides", &groupes, {n[3], n[0], n[1], n[3], n[2]});
  rapport.Actualiser();
  EXPECT_EQ(rapport.Numeros(), (std::vector<std::uint32_t>{n[0], n[2], n[3]}));

  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    rapport.Serialiser(f.get(), TFSTout::Classe());
  }
  flux.SetPosition(0);
  TRapportVerificationListeNumeros relu;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->SetContexte(b.Base->ContexteSerialisation().get());
    relu.Deserialiser(f.get(), TFSTout::Classe());
  }
  EXPECT_EQ(relu.Nom(), "groupes vides");
  EXPECT_EQ(relu.Table(), &groupes);
  EXPECT_EQ(relu.Numeros(), rapport.Numeros());

  // A number without article cannot be written; an ident without article cannot be read.
  TRapportVerificationListeNumeros perime("x", &groupes, {n[1]});
  TMemoryStream autre;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&autre, false));
  EXPECT_THROW(perime.Serialiser(f.get(), TFSTout::Classe()), EExceptionArticleInexistant);
  groupes.SupprimerArticle(n[2]);
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> g(Nouveau<TBinaryFormatter>(&flux, false));
  g->SetContexte(b.Base->ContexteSerialisation().get());
  EXPECT_THROW(relu.Deserialiser(g.get(), TFSTout::Classe()), EExceptionArticleInexistant);
}

}  // namespace net_base_trans_test
