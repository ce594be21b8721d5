#include <gtest/gtest.h>

#include <map>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/ParametresBase.h"
#include "tests/framework/database/net/TransactionsTemoins.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace parametres_base_test
{

namespace
{
// Stand-in transactions: nested levels, each keeping its extra information.
class TTransactionTemoin : public ttm::TTransactionNeutre
{
  KV_CLASSE(TTransactionTemoin, TInterfacedObject)
  KV_INTERFACES(ITransactionBase, ITransactionNetBase)
  explicit TTransactionTemoin(TTransactionTemoin* AParent) : FParent(AParent) {}
  ITransactionBase* GetTransactionParente() override { return FParent; }
  // The pointer is only lent, since Infos keeps ownership. Null means that this level holds
  // nothing under that name.
  TInfosTransactionSupplementaire* GetInfosSupplementaires(const std::string& ANom) override
  {
    for (const auto& i : Infos)
      if (i->Nom() == ANom) return i.get();
    return nullptr;
  }
  void AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> AInfos) override
  {
    for (auto& i : AInfos) Infos.push_back(std::move(i));
  }
  void Rollback() override
  {
    // Newest first, so that when two entries cover the same data the oldest value is the one left
    // at the end.
    for (auto it = Infos.rbegin(); it != Infos.rend(); ++it) (*it)->Rollback(cRollbackHorsSimu);
  }
  std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> Infos;

private:
  // Not owned. The parent sits lower in Niveaux and levels are popped from the top, so it outlives
  // its child.
  TTransactionTemoin* FParent;
};

// Niveaux is a stack: the last entry is the current transaction, and an empty stack means that
// none is open.
class TBaseTransTemoin : public TInterfacedObject, public ttm::TBaseTransNeutre, public virtual IInfosNetBase
{
  KV_CLASSE(TBaseTransTemoin, TInterfacedObject)
  KV_INTERFACES(IBaseTrans, IInfosNetBase)
  ITransactionNetBase* GetTransactionCourante() override { return Niveaux.empty() ? nullptr : Niveaux.back().get(); }
  bool EtatPresent(std::int32_t) override { return false; }
  void AjouterEtat(std::int32_t) override {}
  void RetirerEtat(std::int32_t) override {}
  std::uint8_t OptionsCreation() override { return 0; }
  bool CommandesAutorisees() override { return false; }
  bool FlagBaseClient0() override { return false; }

  TTransactionTemoin& Ouvrir()
  {
    // The parent is taken from the top before the push, and the first level gets null. Each level
    // is a separate object behind a TRef, so a reference returned earlier stays valid when the
    // vector grows.
    Niveaux.push_back(NouveauRef<TTransactionTemoin>(Niveaux.empty() ? nullptr : Niveaux.back().get()));
    return *Niveaux.back();
  }
  void Annuler()
  {
    // The rollback must come before the pop, which drops the reference to the level holding the
    // snapshots. At least one level must be open.
    Niveaux.back()->Rollback();
    Niveaux.pop_back();
  }
  std::vector<TRef<TTransactionTemoin>> Niveaux;
};

// A block of two typed settings.
class TParametresMotDePasse : public TParametresBase
{
  KV_CLASSE(TParametresMotDePasse, TParametresBase)
  enum : std::int32_t { opLongueur = 1, opMessage = 2 };

  std::int32_t Longueur() const { return FLongueur; }
  const std::string& Message() const { return FMessage; }
  void SetLongueur(std::int32_t A)
  {
    // Setting the same value again stops here and so takes no snapshot.
    if (A == FLongueur) return;
    // Must precede the assignment: a snapshot taken afterwards would hold the new value, and a
    // rollback would restore nothing.
    AvantModification();
    FLongueur = A;
  }
  void SetMessage(const std::string& A)
  {
    if (A == FMessage) return;
    AvantModification();
    FMessage = A;
  }
  void Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override
  {
    AFormateur->WriteInteger(FLongueur);
    AFormateur->WriteString(FMessage);
  }
  void Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override
  {
    // Same order as in Ecrire, as the values carry no names. The fields are assigned directly, so
    // reading does not announce a modification.
    FLongueur = AFormateur->ReadInteger();
    FMessage = AFormateur->ReadString();
  }
  // Goes through the setters, so a change made by a command is announced like a direct one. An
  // unknown operation changes nothing, and a Message that is not a string parameter is ignored.
  void AppliquerModification(std::int32_t AOperation, const TDictionnaireParametres& AParametres) override
  {
    if (AOperation == opLongueur) SetLongueur(AParametres.GetInteger("Longueur"));
    if (AOperation == opMessage)
      if (auto p = Supports<IParametreString>(AParametres.GetParametre("Message"))) SetMessage(p->GetValeur());
  }

private:
  std::int32_t FLongueur = 8;
  std::string FMessage = "Saisissez votre mot de passe";
};

TBytes Octets(TMemoryStream& F) { return TBytes(F.Memory(), F.Memory() + F.GetSize()); }
}  // namespace

KV_CLASSE_IMPL(TTransactionTemoin)
KV_CLASSE_IMPL(TBaseTransTemoin)
KV_CLASSE_IMPL(TParametresMotDePasse)

TEST(ParametresBase, UnInstantaneParNiveauOuvert)
{
  auto base = NouveauRef<TBaseTransTemoin>();
  TParametresMotDePasse p;
  // Holds plain pointers to base and p, so it is declared last and destroyed first.
  TNetParametresBase persistance(base.get(), "MOTDEPASSE", &p);

  p.SetLongueur(9);  // outside any transaction: no snapshot
  TTransactionTemoin& t1 = base->Ouvrir();
  EXPECT_TRUE(t1.Infos.empty());
  TTransactionTemoin& t2 = base->Ouvrir();
  p.SetLongueur(10);
  p.SetMessage("autre");
  // One snapshot in each level, both of the values before the first change.
  ASSERT_EQ(t1.Infos.size(), 1u);
  ASSERT_EQ(t2.Infos.size(), 1u);
  EXPECT_EQ(t2.Infos[0]->Nom(), "InfoRollback_TParametresMotDePasse");
  // Cancels the inner level only. Its single snapshot undoes both changes, the length from 10 to 9
  // and the message to its default.
  base->Annuler();
  EXPECT_EQ(p.Longueur(), 9);
  EXPECT_EQ(p.Message(), "Saisissez votre mot de passe");

  // The outer level keeps its snapshot: a change now takes none, the rollback restores 9.
  p.SetLongueur(12);
  EXPECT_EQ(t1.Infos.size(), 1u);
  base->Annuler();
  EXPECT_EQ(p.Longueur(), 9);
}

TEST(ParametresBase, SignatureEtDecalage)
{
  TParametresMotDePasse p;
  p.SetLongueur(14);
  TMemoryStream flux;
  {
    TNetParametresBase persistance(nullptr, "MOTDEPASSE", &p);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    persistance.Ecrire(f.get());
  }
  struct TCas
  {
    const char* NomAttendu;
    bool Ok;
  };
  for (const TCas& c : {TCas{"MOTDEPASSE", true}, TCas{"motdepasse", true}, TCas{"MESSAGERIE", false}})
  {
    TParametresMotDePasse relu;
    TNetParametresBase persistance(nullptr, c.NomAttendu, &relu);
    // Each pass must rewind, because the previous read moved the position.
    flux.SetPosition(0);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    if (c.Ok)
    {
      persistance.Lire(f.get());
      EXPECT_EQ(relu.Longueur(), 14) << c.NomAttendu;
    }
    else
    {
      // The message is compared too, which EXPECT_THROW could not do. ADD_FAILURE is reached only
      // if nothing was thrown.
      try
      {
        persistance.Lire(f.get());
        ADD_FAILURE() << c.NomAttendu;
      }
      catch (const EExceptionLectureFichier& e)
      {
        EXPECT_EQ(e.Message(), "Nom de paramètres de base incorrect (décalage ?)");
      }
    }
  }
}

TEST(ParametresBase, CommandeMP)
{
  TParametresMotDePasse p;
  TNetDonneeParametresBase paramBase(nullptr);
  paramBase.AjouterNetParametresBase(std::make_unique<TNetParametresBase>(nullptr, "MOTDEPASSE", &p));
  EXPECT_THROW(paramBase.AjouterNetParametresBase(std::make_unique<TNetParametresBase>(nullptr, "MOTDEPASSE", nullptr)), Exception);

  auto longueur = NouveauRef<TParametreInteger>();
  longueur->SetNom("Longueur");
  longueur->SetValeur(20);
  auto commande =
      NouveauRef<TCommandeModificationParametreBase>(paramBase, "MOTDEPASSE", 1, std::vector<TRef<ICustomParametre>>{longueur.get()});
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TFSFichierCommandes::Classe()->Ecrire(commande.get(), f.get());
  }
  const TBytes octets = Octets(flux);
  // Target, block name, operation, count, then the parameter's name.
  TBytes tete;
  auto le32 = [&](std::uint32_t v) {
    // Low byte first: 10, the length of MOTDEPASSE, gives 0A 00 00 00.
    for (int i = 0; i < 4; ++i) tete.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto chaine = [&](const std::string& s) {
    le32(static_cast<std::uint32_t>(s.size()));
    tete.insert(tete.end(), s.begin(), s.end());
  };
  chaine("PARAMBASE");
  chaine("MOTDEPASSE");
  le32(1);
  le32(1);
  chaine("Longueur");
  // Stops the test if the stream is too short, since std::equal would then read past its end. The
  // bytes after the name, which carry the value, are not compared here.
  ASSERT_GT(octets.size(), tete.size());
  EXPECT_TRUE(std::equal(tete.begin(), tete.end(), octets.begin()));

  auto contexte = NouveauRef<TContexteSerialisation>();
  // The stream carries only the target's name. The context ties that name to the live object for
  // the command being read.
  contexte->SetObjet("PARAMBASE", &paramBase);
  TBytesStream lecture(octets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&lecture, false));
  f->SetContexte(contexte.get());
  auto lue = NouveauRef<TCommandeModificationParametreBase>();
  TFSFichierCommandes::Classe()->Lire(lue.get(), f.get());
  EXPECT_EQ(lecture.Restant(), 0);
  EXPECT_EQ(lue->NomParametresBase(), "MOTDEPASSE");
  // False does not mean that nothing was done: the length goes from 8 to 20.
  EXPECT_FALSE(lue->Appliquer());
  EXPECT_EQ(p.Longueur(), 20);

  // A count beyond the bytes left is refused before anything is read.
  TBytes faux = tete;
  // The name takes 12 bytes, 4 of length and 8 of text, and the count takes 4.
  faux.resize(tete.size() - 12 - 4);  // back to before the count
  // Read low byte first, this count is 0x00100000, or 1,048,576 parameters, with no byte behind
  // it.
  for (std::uint8_t o : {0x00, 0x00, 0x10, 0x00}) faux.push_back(o);
  TBytesStream lectureFausse(faux);
  TPossede<TBinaryFormatter> g(Nouveau<TBinaryFormatter>(&lectureFausse, false));
  g->SetContexte(contexte.get());
  EXPECT_THROW(TFSFichierCommandes::Classe()->Lire(NouveauRef<TCommandeModificationParametreBase>().get(), g.get()),
               EExceptionLectureFichier);
}

TEST(ParametresBase, UnePersistanceRemplaceeNeDetachePasLaSuivante)
{
  // A base registering its blocks again builds the new persistence before freeing the old.
  auto base = NouveauRef<TBaseTransTemoin>();
  TParametresMotDePasse p;
  auto ancienne = std::make_unique<TNetParametresBase>(base.get(), "MOTDEPASSE", &p);
  TNetParametresBase nouvelle(base.get(), "MOTDEPASSE", &p);
  // The old persistence goes while p already points to the new one, so its destruction must leave
  // that link alone. Otherwise the change below would take no snapshot.
  ancienne.reset();
  EXPECT_EQ(p.Persistance(), &nouvelle);
  TTransactionTemoin& t = base->Ouvrir();
  p.SetLongueur(11);
  EXPECT_EQ(t.Infos.size(), 1u);
  base->Annuler();
  EXPECT_EQ(p.Longueur(), 8);
}
}  // namespace parametres_base_test
