/*
 * Checks that article tables survive a trip through binary sections: last ident, article count,
 * then a marker and a record for an article, in clear or enciphered. Codecs derived from
 * TNetXiType turn rows, linked by in-memory number, into records linked by ident (VersNet), and
 * back (VersArticle). Ecrire and Lire work at the stream's current position, so sections are read
 * in the order written, after a rewind, into empty tables, groups before the members that refer to
 * them. Failures come back as a tree of results carried by an exception, which Messages flattens
 * for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <unistd.h>

#include "framework/core/Chaines.h"
#include "framework/core/Encodage.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/NetXi.h"
#include "framework/database/net/ParametresBase.h"
#include "framework/transport/Chiffrement.h"
#include "tests/framework/database/net/TablesCS.h"
#include "tests/framework/core/FluxSansMemoire.h"

using namespace tcs;

namespace
{
// On-disk records: a member references its group and sponsor by Ident.
struct TGroupeNet
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
// The order of the fields is the order of the bytes: Ident on four bytes, then the name with its
// length. RecordGroupe and TSectionManuelle write the same layout by hand, so a change here must
// be made there too.
KV_RECORD(TGroupeNet, KV_CHAMP(TGroupeNet, Ident), KV_CHAMP(TGroupeNet, Nom))

struct TMembreNet
{
  std::uint32_t Ident = 0;
  std::string Nom;
  // A group is required: TNetMembres converts this field with the flag that makes 0 an error.
  std::uint32_t IdentGroupe = 0;
  // 0 stands for a member without sponsor, which TNetMembres accepts when writing.
  std::uint32_t IdentParrain = 0;
};
KV_RECORD(TMembreNet, KV_CHAMP(TMembreNet, Ident), KV_CHAMP(TMembreNet, Nom), KV_CHAMP(TMembreNet, IdentGroupe),
          KV_CHAMP(TMembreNet, IdentParrain))

struct TAvecChaineChiffree
{
  std::uint32_t Ident = 0;
  // This field type is the reason the record exists: the constructor of TNetInterdite refuses a
  // record that contains it.
  TypeChaineChiffree Nom;
};
KV_RECORD(TAvecChaineChiffree, KV_CHAMP(TAvecChaineChiffree, Ident), KV_CHAMP(TAvecChaineChiffree, Nom))

// The stand-in base: its state set.
class TBaseTemoin : public TInterfacedObject, public virtual IInfosNetBase
{
  KV_CLASSE(TBaseTemoin, TInterfacedObject)
  KV_INTERFACES(IInfosNetBase)
  bool EtatPresent(std::int32_t AEtat) override { return Etats.count(AEtat) != 0; }
  void AjouterEtat(std::int32_t AEtat) override { Etats.insert(AEtat); }
  void RetirerEtat(std::int32_t AEtat) override { Etats.erase(AEtat); }
  std::uint8_t OptionsCreation() override { return 0; }
  bool CommandesAutorisees() override { return Commandes; }
  bool FlagBaseClient0() override { return Client; }
  // Read directly by the tests. Being a set, it holds a state once however often it is raised, and
  // removing an absent state does nothing.
  std::set<std::int32_t> Etats;
  bool Commandes = false;
  bool Client = false;
};

// AES-256-CBC under a fixed key and vector, whatever the index; openssl reads what it writes.
const TBytes kCle = [] {
  // The modulo keeps the sum within a byte: the largest value is 0x11 * 14 + 3 = 241, where a
  // factor of 15 would give 258. Byte 15 starts the pattern again at 3.
  TBytes c(32);
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(0x11 * (i % 15) + 3);
  return c;
}();
const TBytes kVecteur = [] {
  TBytes c(16);
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint8_t>(0xA0 + i);
  return c;
}();

// Hands out one AES cipher whatever index is asked for, and keeps a trace of the calls so that
// tests can compare the ciphertexts and indexes used. Passing another key to the constructor gives
// the reader that must fail on a section written under kCle.
class TChiffreurBaseTemoin : public TInterfacedObject, public virtual IChiffreurBase
{
  KV_CLASSE(TChiffreurBaseTemoin, TInterfacedObject)
  KV_INTERFACES(IChiffreurBase)
  explicit TChiffreurBaseTemoin(const TBytes& ACle = kCle)
      : FChiffreur(CreerChiffreurAesCbc(ACle, std::span<const std::uint8_t>(kVecteur)))
  {
  }
  void SetGestionSecret(TRef<IGestionSecretChiffrementSymetrique>) override {}
  TRef<IGestionSecretChiffrementSymetrique> GetGestionSecret() override { return {}; }
  bool NecessiteRechiffrement() override { return false; }
  TRef<IChiffreur> GetChiffreur(std::int32_t, std::int32_t) override { return FChiffreur; }
  void OublierChiffreursLecture() override {}
  void Dechiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t, std::int32_t AIndex) override
  {
    // Chiffrer adds to the same list, so a test that wants the indexes of the writes alone must
    // look at it before anything is deciphered.
    Index.push_back(AIndex);
    AResultat = FChiffreur->Dechiffrer(ADonnees);
  }
  void Chiffrer(TBytes& AResultat, std::span<const std::uint8_t> ADonnees, std::int32_t AIndex) override
  {
    Index.push_back(AIndex);
    AResultat = FChiffreur->Chiffrer(ADonnees);
    // Kept in call order, which lets a test take Chiffres[0] as the first article written.
    Chiffres.push_back(AResultat);
  }
  std::vector<std::int32_t> Index;
  std::vector<TBytes> Chiffres;

private:
  TRef<IChiffreur> FChiffreur;
};

class TNetGroupes : public TNetXiType<TGroupeNet, TGroupe>
{
public:
  using TNetXiType::TNetXiType;
  // Names that ask the codec to fail or to drop the article.
  std::string NomRefuse = "\x01";

protected:
  // An empty result means the article is accepted. A result that is not empty keeps the article
  // out of the table and becomes an error of the read, except for the abandon type used below.
  TRef<IResultat> VersArticle(const TGroupeNet& ANet, TGroupe& AArticle, std::int32_t) override
  {
    // This error type drops the article without a trace: the section is then read with one article
    // fewer and no exception.
    if (ANet.Nom == "abandon") return NouveauRef<TErreurAbandonLectureArticle>(std::string("abandon"));
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    return {};
  }
  TRef<IResultat> VersNet(const TGroupe& AArticle, TGroupeNet& ANet, std::int32_t, std::uint32_t) override
  {
    // Thrown rather than returned, to show that the caller turns a codec's exception into an
    // article marked as not written and goes on with the next one.
    if (AArticle.Nom == NomRefuse) throw Exception("refusé");
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    return {};
  }
};

// Translates the two references of a member. Group numbers are looked up while the record is read,
// so the groups' section must already be loaded. Sponsors point into the very table being filled,
// so they are left as idents and the caller has to convert them once the section is complete.
class TNetMembres : public TNetXiType<TMembreNet, TMembre>
{
public:
  TNetMembres(IInterface* ABase, TTableMembres* ATable, TTableGroupes* AGroupes, TypeInfosArticle AInfos)
      : TNetXiType(ABase, ATable, "membres", {1, 0}, std::move(AInfos)), FGroupes(AGroupes), FMembres(ATable)
  {
  }

protected:
  TRef<IResultat> VersArticle(const TMembreNet& ANet, TMembre& AArticle, std::int32_t) override
  {
    TRef<IResultat> e;
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    // The true makes ident 0 an error, as an unknown ident is. The error is placed in e under the
    // name of Table(), and no default value is offered, so the group becomes 0.
    AArticle.Groupe = NumeroDepuisIdent(FGroupes, ANet.IdentGroupe, true, Table(), e, false, 0);
    // The sponsor may come later in the section: its Ident is kept and resolved afterwards.
    AArticle.Parrain = ANet.IdentParrain;
    // Empty when the group was found; otherwise it carries the conversion error built above.
    return e;
  }
  TRef<IResultat> VersNet(const TMembre& AArticle, TMembreNet& ANet, std::int32_t, std::uint32_t) override
  {
    TRef<IResultat> e;
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    ANet.IdentGroupe = IdentDepuisNumero(FGroupes, AArticle.Groupe, true, Table(), e, false, 0);
    // Unlike the group, a sponsor number of 0 is allowed here and is written as ident 0. No
    // deferral is needed on this side, since the whole table is present when it is written.
    ANet.IdentParrain = IdentDepuisNumero(FMembres, AArticle.Parrain, false, Table(), e, false, 0);
    return e;
  }

private:
  // Both pointers are borrowed from the caller: the tables must outlive this object. FMembres is
  // the same table that was given to the base class.
  TTableGroupes* FGroupes;
  TTableMembres* FMembres;
};

// An on-disk record of fixed-size fields only: any bytes of its length read as values.
struct TCompteurNet
{
  std::uint32_t Ident = 0;
  std::uint32_t Valeur = 0;
};
// Two four-byte fields make a record of 8 bytes without any length inside it, so its content alone
// cannot reveal a wrong decipherment.
KV_RECORD(TCompteurNet, KV_CHAMP(TCompteurNet, Ident), KV_CHAMP(TCompteurNet, Valeur))

// Groups stored as counters: the name is the value in decimal.
class TNetCompteurs : public TNetXiType<TCompteurNet, TGroupe>
{
public:
  using TNetXiType::TNetXiType;

protected:
  TRef<IResultat> VersArticle(const TCompteurNet& ANet, TGroupe& AArticle, std::int32_t) override
  {
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = std::to_string(ANet.Valeur);
    return {};
  }
  TRef<IResultat> VersNet(const TGroupe& AArticle, TCompteurNet& ANet, std::int32_t, std::uint32_t) override
  {
    ANet.Ident = AArticle.Ident;
    // The name must be a decimal number: std::stoul throws on text without leading digits.
    // TNetCompteurs is therefore fed with names such as 4242.
    ANet.Valeur = static_cast<std::uint32_t>(std::stoul(AArticle.Nom));
    return {};
  }
};

// Its codec methods are empty because they are not reached: the constructor inherited from
// TNetXiType throws on the record's string type.
class TNetInterdite : public TNetXiType<TAvecChaineChiffree, TGroupe>
{
public:
  using TNetXiType::TNetXiType;

protected:
  TRef<IResultat> VersArticle(const TAvecChaineChiffree&, TGroupe&, std::int32_t) override { return {}; }
  TRef<IResultat> VersNet(const TGroupe&, TAvecChaineChiffree&, std::int32_t, std::uint32_t) override { return {}; }
};

// Every message of a result tree, depth first.
void Messages(IResultat* AResultat, std::vector<std::string>& AMessages)
{
  // A null result gives no message, so a call on an empty reference returns an empty list.
  if (!AResultat) return;
  // The parent is added before its children, which gives the order the tests compare: the general
  // message first, then its causes.
  AMessages.push_back(AResultat->GetMessage());
  for (const TRef<IResultat>& r : AResultat->GetResultats()) Messages(r.get(), AMessages);
}

std::vector<std::string> Messages(IResultat* AResultat)
{
  std::vector<std::string> m;
  Messages(AResultat, m);
  return m;
}

bool Contient(const std::vector<std::string>& AMessages, const std::string& ATexte)
{
  // Compares whole messages, not parts of them: a text with a variable tail needs a prefix test
  // instead, as LectureDeSection does for creation errors.
  return std::find(AMessages.begin(), AMessages.end(), ATexte) != AMessages.end();
}

bool ContientSuite(const TBytes& AOctets, const TBytes& ASuite)
{
  // Looks for a contiguous run of bytes. An empty run would be found in any array that is not
  // empty, so callers pass a string with its length in front.
  return std::search(AOctets.begin(), AOctets.end(), ASuite.begin(), ASuite.end()) != AOctets.end();
}

// Copies the whole stream from its start whatever the current position, and leaves that position
// alone.
TBytes Octets(TMemoryStream& AFlux) { return TBytes(AFlux.Memory(), AFlux.Memory() + AFlux.GetSize()); }

// A string as the binary formatter writes it, with its length.
TBytes FormeEcrite(const std::string& ATexte)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->WriteString(ATexte);
  return Octets(flux);
}

// Writes / reads one block through a binary formatter; the block's exception propagates.
void Ecrire(TCustomNetDonnee& ADonnee, TMemoryStream& AFlux)
{
  // The formatter lives for one block, but the stream keeps its position. Successive calls
  // therefore lay blocks end to end, and successive calls to Lire take them up in the same order.
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&AFlux, false));
  ADonnee.Serialiser(f.get(), TFSTout::Classe());
}

void Lire(TCustomNetDonnee& ADonnee, TMemoryStream& AFlux)
{
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&AFlux, false));
  ADonnee.Deserialiser(f.get(), TFSTout::Classe());
}

// A read that fails: the messages of the exception's result.
template <class E>
std::vector<std::string> LireEchec(TCustomNetDonnee& ADonnee, TMemoryStream& AFlux)
{
  // E must offer Resultat(). An exception of another type is not caught here and fails the test by
  // itself.
  try
  {
    Lire(ADonnee, AFlux);
  }
  catch (const E& e)
  {
    return Messages(e.Resultat().get());
  }
  // A read that succeeds marks the test as failed without stopping it; the caller then gets an
  // empty list.
  ADD_FAILURE() << "pas d'exception";
  return {};
}

// A parameter block of two typed settings.
class TParametresEcole : public TParametresBase
{
  KV_CLASSE(TParametresEcole, TParametresBase)
  std::int32_t DureeSeance = 55;
  std::string Etablissement = "Collège";
  void Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override
  {
    // Values go out without names or tags, so Lire must ask for the same types in the same order:
    // the integer, then the string.
    AFormateur->WriteInteger(DureeSeance);
    AFormateur->WriteString(Etablissement);
  }
  void Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override
  {
    DureeSeance = AFormateur->ReadInteger();
    Etablissement = AFormateur->ReadString();
  }
  void AppliquerModification(std::int32_t, const TDictionnaireParametres&) override {}
};

// Groupes must stay declared before Membres, which is built from it: members are initialised in
// the order of declaration and destroyed in reverse.
struct TDeuxTables
{
  TTableGroupes Groupes;
  TTableMembres Membres{Groupes};
};

void Remplir(TDeuxTables& ABase)
{
  for (const char* nom : {"Sixième A", "Cinquième B", "Quatrième C"})
  {
    TGroupe g;
    g.Nom = nom;
    ABase.Groupes.CreerArticle(g);
  }
  // Idents follow the order of creation, so ident 2 is Cinquième B. Rows refer to each other by
  // number, hence the conversion before the value is stored in a member.
  const std::uint32_t g2 = ABase.Groupes.NumeroDeIdent(2);
  TMembre m;
  m.Nom = "Aline Perrot";
  m.Groupe = g2;
  const std::uint32_t m1 = ABase.Membres.CreerArticle(m);
  m = TMembre();
  m.Nom = "Bruno Vidal";
  m.Groupe = ABase.Groupes.NumeroDeIdent(3);
  ABase.Membres.CreerArticle(m);
  m = TMembre();
  m.Nom = "Chloé Marin";
  m.Groupe = g2;
  // Chloé is the one member with a sponsor, Aline, and they share a group; the two others keep a
  // sponsor of 0. Both forms of the field thus go through the section.
  m.Parrain = m1;
  ABase.Membres.CreerArticle(m);
  // A deletion leaves the last ident above the largest one present.
  TGroupe g;
  g.Nom = "Supprimé";
  const std::uint32_t n = ABase.Groupes.CreerArticle(g);
  ABase.Groupes.SupprimerArticles(&n, 0);
}
}  // namespace

// These definitions complete the KV_CLASSE declarations of the three classes above and stand
// outside the unnamed namespace. A new class declared with that macro needs its own line here.
KV_CLASSE_IMPL(TBaseTemoin)
KV_CLASSE_IMPL(TChiffreurBaseTemoin)
KV_CLASSE_IMPL(TParametresEcole)

TEST(NetXi, DeuxTablesDontUneChiffreeRelues)
{
  TRef<TBaseTemoin> base = NouveauRef<TBaseTemoin>();
  TRef<TChiffreurBaseTemoin> chiffreur = NouveauRef<TChiffreurBaseTemoin>();
  // One cipher object serves both descriptions; the flag alone decides whether records are
  // enciphered. Groups can therefore be searched for in clear in the same stream where members
  // must not appear.
  TypeInfosArticle clair{chiffreur, false, SD_Normale};
  TypeInfosArticle chiffre{chiffreur, true, SD_Sensible};

  TDeuxTables source;
  Remplir(source);
  TMemoryStream flux;
  {
    TNetGroupes netGroupes(base.get(), &source.Groupes, "groupes", {1, 0}, clair);
    TNetMembres netMembres(base.get(), &source.Membres, &source.Groupes, chiffre);
    TNetDonneeParametresBase paramBase(base.get());
    TNetDonneeNotification notifications(base.get());
    Ecrire(netGroupes, flux);
    Ecrire(netMembres, flux);
    Ecrire(paramBase, flux);
    Ecrire(notifications, flux);
    TParametresEcole parametres;
    parametres.DureeSeance = 50;
    parametres.Etablissement = "Lycée Jean Moulin";
    TNetParametresBase persistance(base.get(), "ECOLE", &parametres);
    // The settings are written by TNetParametresBase, which does not go through the Ecrire helper,
    // so a formatter is made for it at the point the stream has reached.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    persistance.Ecrire(f.get());
  }
  const TBytes octets = Octets(flux);
  // Searching for the form with its length, made by the same formatter, shows that groups stay
  // readable and that the search itself works. Without this the negative checks below would prove
  // little.
  EXPECT_TRUE(ContientSuite(octets, FormeEcrite("Sixième A")));
  for (const char* nom : {"Aline Perrot", "Bruno Vidal", "Chloé Marin"})
    EXPECT_FALSE(ContientSuite(octets, FormeEcrite(nom))) << nom;
  // Three members give three ciphertexts. A fourth would mean that a group or one of the parameter
  // blocks had gone through the cipher as well.
  ASSERT_EQ(chiffreur->Chiffres.size(), 3u);
  EXPECT_EQ(chiffreur->Index, (std::vector<std::int32_t>{1, 1, 1}));

  TDeuxTables relue;
  // The writes left the position at the end. The blocks below are read in the order they were
  // written, because one starts where the last one stopped.
  flux.SetPosition(0);
  {
    TNetGroupes netGroupes(base.get(), &relue.Groupes, "groupes", {1, 0}, clair);
    TNetMembres netMembres(base.get(), &relue.Membres, &relue.Groupes, chiffre);
    TNetDonneeParametresBase paramBase(base.get());
    TNetDonneeNotification notifications(base.get());
    Lire(netGroupes, flux);
    Lire(netMembres, flux);
    Lire(paramBase, flux);
    Lire(notifications, flux);
    TParametresEcole parametres;
    TNetParametresBase persistance(base.get(), "ECOLE", &parametres);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    persistance.Lire(f.get());
    EXPECT_EQ(parametres.DureeSeance, 50);
    EXPECT_EQ(parametres.Etablissement, "Lycée Jean Moulin");
  }
  // Nothing left over means that the blocks consumed exactly the bytes they had written.
  EXPECT_EQ(flux.Restant(), 0);
  // The sponsor's Ident resolved once every member is there.
  for (std::uint32_t n : relue.Membres.ListeNumerosParIdent())
  {
    TMembre m;
    relue.Membres.Lire(n, m);
    // Until now the field holds an ident, as VersArticle left it. The pass must run once: a second
    // one would take the numbers it has just stored for idents. A sponsor of 0 is kept as it is.
    m.Parrain = m.Parrain ? relue.Membres.NumeroDeIdent(m.Parrain) : 0;
    relue.Membres.Modifier(n, m);
  }
  // The deleted fourth group leaves the counter at 4 while the largest ident present is 3.
  // Equality shows that the counter comes from the preamble and is not worked out from the
  // articles, so ident 4 is not given again.
  EXPECT_EQ(relue.Groupes.CompteurIdent(), source.Groupes.CompteurIdent());
  EXPECT_EQ(relue.Membres.CompteurIdent(), source.Membres.CompteurIdent());
  ASSERT_EQ(relue.Groupes.NombreArticles(), 3);
  ASSERT_EQ(relue.Membres.NombreArticles(), 3);
  for (std::uint32_t ident = 1; ident <= 3; ++ident)
  {
    TGroupe a, b;
    source.Groupes.Lire(source.Groupes.NumeroDeIdent(ident), a);
    relue.Groupes.Lire(relue.Groupes.NumeroDeIdent(ident), b);
    EXPECT_EQ(a.Nom, b.Nom);
    TMembre x, y;
    source.Membres.Lire(source.Membres.NumeroDeIdent(ident), x);
    relue.Membres.Lire(relue.Membres.NumeroDeIdent(ident), y);
    EXPECT_EQ(x.Nom, y.Nom);
    // Numbers belong to one table and may differ after a reload, so both sides are brought back to
    // idents before they are compared.
    EXPECT_EQ(source.Groupes.IdentDeNumero(x.Groupe), relue.Groupes.IdentDeNumero(y.Groupe)) << ident;
    EXPECT_EQ(source.Membres.IdentDeNumero(x.Parrain), relue.Membres.IdentDeNumero(y.Parrain)) << ident;
  }
  // A clean trip raises no state on the base, in contrast to a section with articles marked as not
  // written.
  EXPECT_TRUE(base->Etats.empty());
}

TEST(NetXi, EnregistrementChiffreLisibleParOpenssl)
{
  TRef<TChiffreurBaseTemoin> chiffreur = NouveauRef<TChiffreurBaseTemoin>();
  TDeuxTables source;
  Remplir(source);
  TNetMembres net(nullptr, &source.Membres, &source.Groupes, {chiffreur, true, SD_Sensible});
  TMemoryStream flux;
  Ecrire(net, flux);
  ASSERT_FALSE(chiffreur->Chiffres.empty());

  // The plain record the first article gives.
  const std::uint32_t premier = source.Membres.NumeroDeIdent(1);
  // Fills the table's own buffer through the codec, outside any section. The result is empty on
  // success, hence ASSERT_FALSE.
  ASSERT_FALSE(net.EcrireArticleDansTampon(source.Membres.Contenu(premier), net.TamponArticle(), 1, premier));
  TMemoryStream fluxClair;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&fluxClair, false));
    // Serialises the buffer with the serialiser of the table, which gives the bytes as they were
    // before padding and enciphering.
    net.SerialisateurArticle()->EcrireValeur(net.TamponArticle(), f.get(), TFSTout::Classe(), false);
  }
  const TBytes clair = Octets(fluxClair);

  // The process number in the name keeps test runs going on at the same time from sharing a
  // directory.
  const auto dossier = std::filesystem::temp_directory_path() / ("netxi_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  {
    // The inner scope closes the stream, and so flushes the file, before openssl opens it.
    std::ofstream o(dossier / "chiffre.bin", std::ios::binary);
    o.write(reinterpret_cast<const char*>(chiffreur->Chiffres[0].data()), static_cast<std::streamsize>(chiffreur->Chiffres[0].size()));
  }
  // The key and vector are passed in hexadecimal, 64 and 32 digits. The openssl program must be
  // found on the path, and it removes the padding itself, so its output can be compared with the
  // bare record.
  const std::string commande = "openssl enc -d -aes-256-cbc -K " + OctetsEnHexa(kCle.data(), kCle.size()) + " -iv " + OctetsEnHexa(kVecteur.data(), kVecteur.size()) +
                               " -in " + (dossier / "chiffre.bin").string() + " -out " + (dossier / "clair.bin").string();
  ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
  std::ifstream i(dossier / "clair.bin", std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as the
  // declaration of a function.
  const TBytes dechiffre((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dossier);
  EXPECT_EQ(dechiffre, clair);
}

namespace
{
// A groups' record as its serialiser writes it, in the clear.
TBytes RecordGroupe(std::uint32_t AIdent, const std::string& ANom)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  // Must follow the field order of TGroupeNet; the bytes feed the sections put together by hand in
  // the next test.
  f->WriteCardinal(AIdent);
  f->WriteString(ANom);
  return Octets(flux);
}
}  // namespace

// An enciphered section read from a memory stream, a pointer stream or a stream not in
// memory: the same articles; a damaged last block stops the read the same way, after the
// articles before it.
TEST(NetXi, SectionChiffreeLueDeToutFlux)
{
  const TRef<IChiffreur> aes = CreerChiffreurAesCbc(kCle, std::span<const std::uint8_t>(kVecteur));
  // Records of 15, 16 and 17 bytes, and one of several blocks: every padding length around a block.
  const std::vector<std::string> noms = {"Seconde", "Première", "Terminale", "Classe préparatoire aux grandes écoles"};
  struct TCas
  {
    const char* Nom;
    // The good case and most damaged ones differ after this article's marker, so the four articles
    // before it stay the same from case to case.
    std::function<void(TBinaryFormatter&)> Dernier;  // writes the last article's count and bytes
    bool Lisible;
  };
  const std::vector<TCas> cas = {
      {"valide", [&](TBinaryFormatter& f) { f.WriteBytes(aes->Chiffrer(RecordGroupe(5, "Sixième"))); }, true},
      {"compte au-delà des octets",
       [&](TBinaryFormatter& f) {
         f.WriteInteger(1000);
         // The count announces 1000 bytes and 16 follow. The temporary array lives until the end
         // of the statement, so the pointer taken from it is still valid during the write.
         f.WriteRaw(aes->Chiffrer(RecordGroupe(5, "Sixième")).data(), 16);
       },
       false},
      {"compte négatif", [](TBinaryFormatter& f) { f.WriteInteger(-16); }, false},
      {"bloc incomplet",
       [&](TBinaryFormatter& f) {
         const TBytes c = aes->Chiffrer(RecordGroupe(5, "Sixième"));
         // One byte short, the length is no longer a multiple of 16, although the count agrees
         // with the bytes that follow.
         f.WriteBytes(std::span(c).first(c.size() - 1));
       },
       false},
      {"bourrage faux",
       [&](TBinaryFormatter& f) {
         // The last byte of the next-to-last block turns the padding count above the block length.
         TBytes c = aes->Chiffrer(RecordGroupe(5, "Cinquième de la section européenne"));
         ASSERT_GE(c.size(), 32u);
         // In CBC a ciphertext byte is xored into the plaintext one block further on. The last
         // padding byte, between 1 and 16, thus gains 0x20 and becomes 33 to 48, which no block
         // can hold.
         c[c.size() - 17] ^= 0x20;
         f.WriteBytes(c);
       },
       false},
      {"enregistrement plus court que ses champs",
       [&](TBinaryFormatter& f) { f.WriteBytes(aes->Chiffrer(TBytes{5, 0, 0, 0, 9, 0, 0, 0, 'a'})); }, false},
  };
  for (const TCas& c : cas)
  {
    TMemoryStream section;
    {
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&section, false));
      // Last ident 5, then a count of 5: the four names above and the article added by c.Dernier.
      f->WriteCardinal(5);
      f->WriteCardinal(5);
      for (std::uint32_t i = 0; i < noms.size(); ++i)
      {
        f->WriteCardinal(TNetXi::MarqueurArticleEcrit);
        f->WriteBytes(aes->Chiffrer(RecordGroupe(i + 1, noms[i])));
      }
      f->WriteCardinal(TNetXi::MarqueurArticleEcrit);
      c.Dernier(*f);
    }
    const TBytes octets = Octets(section);
    TMemoryStream memoire;
    memoire.LoadFromBytes(octets);
    TPointerStream pointeur(octets);
    TFluxSansMemoire ailleurs(octets);
    // Three views of the same bytes. The cipher object, table and net are made anew for each, so
    // one read cannot help or spoil the next.
    for (auto [genre, flux] : {std::pair<const char*, TStream*>{"mémoire", &memoire}, {"pointeur", &pointeur}, {"ailleurs", &ailleurs}})
    {
      TRef<TChiffreurBaseTemoin> chiffreur = NouveauRef<TChiffreurBaseTemoin>();
      TTableGroupes table;
      TNetGroupes net(nullptr, &table, "groupes", {1}, {chiffreur, true, SD_Sensible});
      TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(flux, false));
      if (c.Lisible)
      {
        EXPECT_NO_THROW(net.Deserialiser(f.get(), TFSTout::Classe())) << c.Nom << " " << genre;
        EXPECT_EQ(flux->Restant(), 0) << c.Nom << " " << genre;
      }
      else
        EXPECT_THROW(net.Deserialiser(f.get(), TFSTout::Classe()), EExceptionLectureFichier) << c.Nom << " " << genre;
      // Articles enter the table as they are read: a bad fifth one leaves the four before it in
      // place, and the loop below checks their names.
      ASSERT_EQ(table.NombreArticles(), c.Lisible ? 5 : 4) << c.Nom << " " << genre;
      for (std::uint32_t i = 0; i < noms.size(); ++i)
      {
        TGroupe g;
        table.Lire(table.NumeroDeIdent(i + 1), g);
        EXPECT_EQ(g.Nom, noms[i]) << c.Nom << " " << genre;
      }
    }
  }
}

// A section read under a key that is not its own is refused, also in the few cases where
// the wrong key leaves a valid padding: a record of fixed-size fields would otherwise read
// as values. The keys are many enough that such cases occur.
TEST(NetXi, SectionChiffreeRefuseeSousUneAutreCle)
{
  TMemoryStream section;
  {
    TRef<TChiffreurBaseTemoin> juste = NouveauRef<TChiffreurBaseTemoin>();
    TTableGroupes source;
    TGroupe g = G("4242");
    source.CreerArticle(g);
    TNetCompteurs net(nullptr, &source, "compteurs", {1}, {juste, true, SD_Sensible});
    Ecrire(net, section);
    // One article, one ciphertext: it ends the section, which is what allows last(16) to pick it
    // out further down.
    ASSERT_EQ(juste->Chiffres.size(), 1u);
    ASSERT_EQ(juste->Chiffres[0].size(), 16u);  // 8 bytes of record, 8 of padding
  }
  const TBytes octets = Octets(section);
  {
    // The right key reads the counter back.
    TTableGroupes table;
    TNetCompteurs net(nullptr, &table, "compteurs", {1}, {NouveauRef<TChiffreurBaseTemoin>(), true, SD_Sensible});
    TBytesStream flux(octets);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net.Deserialiser(f.get(), TFSTout::Classe());
    ASSERT_EQ(table.NombreArticles(), 1);
    EXPECT_EQ(table.Ligne(table.NumeroDeIdent(1))->Nom, "4242");
  }
  // The fixed seed gives the same 4096 keys at each run, so a failure can be repeated from the
  // index in its message.
  std::mt19937 graine(20261215);
  int bourragesValides = 0;
  for (int i = 0; i < 4096; ++i)
  {
    TBytes cle(32);
    // The generator yields 32 bits at a time; the cast keeps the low byte.
    for (auto& o : cle) o = static_cast<std::uint8_t>(graine());
    TRef<TChiffreurBaseTemoin> autre = NouveauRef<TChiffreurBaseTemoin>(cle);
    TBytesStream flux(octets);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TTableGroupes table;
    TNetCompteurs net(nullptr, &table, "compteurs", {1}, {autre, true, SD_Sensible});
    TBytes clair;
    // A wrong key makes the last block look random. About one time in 256 its last byte is 1, a
    // valid padding by itself, so 4096 keys give around 16 such cases. Deciphering is tried apart
    // from the read, to count them.
    if (autre->GetChiffreur(0, 0)->TenterDechiffrer(std::span(octets).last(16), clair)) ++bourragesValides;
    EXPECT_THROW(net.Deserialiser(f.get(), TFSTout::Classe()), EExceptionLectureFichier) << "clé " << i;
    // The refusal must come before the article is added, not after.
    EXPECT_EQ(table.NombreArticles(), 0) << "clé " << i;
  }
  EXPECT_GT(bourragesValides, 0);  // the table does hold the case that used to read as data
}

// The clear record is read in the encoding of the section's formatter, including when one
// net table reads sections of different encodings one after the other.
TEST(NetXi, SectionChiffreeLueDansLEncodageDuFormateur)
{
  TRef<TChiffreurBaseTemoin> chiffreur = NouveauRef<TChiffreurBaseTemoin>();
  const TypeInfosArticle infos{chiffreur, true, SD_Sensible};
  TTableGroupes source;
  for (const char* nom : {"Sixième", "Cinquième", "Éco-délégués"})
  {
    TGroupe g = G(nom);
    source.CreerArticle(g);
  }
  TNetGroupes ecrivain(nullptr, &source, "groupes", {1}, infos);
  // One writer serves both encodings, so the encoding can come from the formatter alone. The same
  // rows are written twice and the two results differ by their accented letters.
  auto ecrire = [&](const TEncoding* AEncodage) {
    TMemoryStream flux;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false, AEncodage));
    ecrivain.Serialiser(f.get(), TFSTout::Classe());
    return Octets(flux);
  };
  const TBytes utf8 = ecrire(TEncoding::UTF8());
  const TBytes windows1252 = ecrire(TEncoding::Windows1252());
  // Guards the test itself: if both encodings gave the same bytes, the reads below would not show
  // which one was used.
  ASSERT_NE(utf8, windows1252);

  TTableGroupes relue;
  TNetGroupes lecteur(nullptr, &relue, "groupes", {1}, infos);
  // The order goes from one encoding to the other and back, so a reader that kept the first
  // encoding it met would fail on the second section.
  for (auto [octets, encodage] : {std::pair{&windows1252, TEncoding::Windows1252()}, {&utf8, TEncoding::UTF8()},
                                  {&windows1252, TEncoding::Windows1252()}})
  {
    // The reader and its table are reused, and a section is refused by a table that already holds
    // articles.
    relue.Vider();
    TPointerStream flux(*octets);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false, encodage));
    lecteur.Deserialiser(f.get(), TFSTout::Classe());
    ASSERT_EQ(relue.NombreArticles(), 3);
    for (std::uint32_t ident = 1; ident <= 3; ++ident)
    {
      TGroupe a, b;
      source.Lire(source.NumeroDeIdent(ident), a);
      relue.Lire(relue.NumeroDeIdent(ident), b);
      EXPECT_EQ(a.Nom, b.Nom) << encodage->Nom();
    }
  }
}

TEST(NetXi, ArticleEchouantEcritNonEcritEtRelu)
{
  // One article fails on writing (its codec raises), one has a local ident: both are
  // written as not-written, the count still matches and the next articles are read.
  TRef<TBaseTemoin> base = NouveauRef<TBaseTemoin>();
  TTableGroupes groupes;
  for (const char* nom : {"un", "refusé", "trois"})
  {
    TGroupe g;
    g.Nom = nom;
    groupes.CreerArticle(g);
  }
  TGroupe local;
  // The value lies 200000 below 2 to the power 32, in the range treated as local. Ajouter keeps an
  // ident set by hand, where CreerArticle would give the next one.
  local.Ident = 4294767296u;
  local.Nom = "local";
  groupes.Ajouter(local);
  TMemoryStream flux;
  TNetGroupes net(base.get(), &groupes, "groupes", {1}, {});
  // Must be set before the write: the default name matches none of the articles, and nothing would
  // fail.
  net.NomRefuse = "refusé";
  try
  {
    Ecrire(net, flux);
    ADD_FAILURE() << "pas d'exception";
  }
  catch (const EExceptionSerializationNetDonnee& e)
  {
    const auto m = Messages(e.Resultat().get());
    EXPECT_TRUE(Contient(m, "Erreur de sérialisation NetDonnee groupes"));
    EXPECT_TRUE(Contient(m, "Erreur écriture données de la table groupes"));
    // The text thrown by the codec is kept in the tree beneath the table's own message, next to
    // the error for the local article. One failure does not hide the other.
    EXPECT_TRUE(Contient(m, "Exception = refusé"));
    EXPECT_TRUE(Contient(m, "Article local pour TTableGroupes"));
  }

  TTableGroupes relue;
  TNetGroupes netLu(base.get(), &relue, "groupes", {1}, {});
  flux.SetPosition(0);
  const auto m = LireEchec<EExceptionDeserializationNetDonnee>(netLu, flux);
  // Two markers for two different causes, the codec's exception and the local ident: the reader
  // sees no difference between them and reports both in the same words.
  EXPECT_EQ(std::count(m.begin(), m.end(), "groupes - Article non écrit"), 2);
  EXPECT_TRUE(Contient(m, "LireDonnee groupes : Erreur chargement"));
  EXPECT_TRUE(base->EtatPresent(EtatBaseModificationsHorsSections));
  EXPECT_EQ(relue.NombreArticles(), 2);
  EXPECT_NE(relue.NumeroDeIdent(1), 0u);
  EXPECT_NE(relue.NumeroDeIdent(3), 0u);
  // The reader reached the end in step with the writer, which holds if an unwritten article takes
  // no more than its marker.
  EXPECT_EQ(flux.Restant(), 0);
}

// A codec that gives the name of odd idents only.
class TNetGroupesNomImpair : public TNetGroupes
{
public:
  using TNetGroupes::TNetGroupes;

protected:
  TRef<IResultat> VersNet(const TGroupe& AArticle, TGroupeNet& ANet, std::int32_t, std::uint32_t) override
  {
    ANet.Ident = AArticle.Ident;
    // Even idents leave the field alone. If the record were reused as it was, article 2 would come
    // back with the long name of article 1.
    if (AArticle.Ident % 2 != 0) ANet.Nom = AArticle.Nom;
    return {};
  }
};

// The record handed to the codec is empty for every article: a field the codec leaves
// holds its default value, not the one the article before gave it (plain and enciphered).
TEST(NetXi, ChampLaisseParLeCodecASaValeurParDefaut)
{
  TRef<TBaseTemoin> base = NouveauRef<TBaseTemoin>();
  TRef<TChiffreurBaseTemoin> chiffreur = NouveauRef<TChiffreurBaseTemoin>();
  // Enciphered records go through a buffer of their own, so both paths are tried with the same
  // data.
  for (bool chiffre : {false, true})
  {
    TTableGroupes groupes;
    for (const char* nom : {"Sixième A, au nom assez long pour le tas", "Cinquième B", "Quatrième C"})
    {
      TGroupe g = G(nom);
      groupes.CreerArticle(g);
    }
    const TypeInfosArticle infos{chiffreur, chiffre, SD_Sensible};
    TMemoryStream flux;
    {
      TNetGroupesNomImpair net(base.get(), &groupes, "groupes", {1}, infos);
      Ecrire(net, flux);
    }
    TTableGroupes relue;
    TNetGroupes netLu(base.get(), &relue, "groupes", {1}, infos);
    flux.SetPosition(0);
    Lire(netLu, flux);
    ASSERT_EQ(relue.NombreArticles(), 3) << chiffre;
    TGroupe g;
    relue.Lire(relue.NumeroDeIdent(2), g);
    EXPECT_EQ(g.Nom, "") << chiffre;
    relue.Lire(relue.NumeroDeIdent(3), g);
    EXPECT_EQ(g.Nom, "Quatrième C") << chiffre;
  }
}

// Sections written by hand: preamble, then markers and records.
class TSectionManuelle
{
public:
  // The preamble is written as given and compared with nothing, so that a case may announce a
  // wrong count.
  explicit TSectionManuelle(std::uint32_t ADernierIdent, std::uint32_t ANombre)
  {
    F->WriteCardinal(ADernierIdent);
    F->WriteCardinal(ANombre);
  }
  TSectionManuelle& Ecrit(std::uint32_t AIdent, const std::string& ANom)
  {
    F->WriteCardinal(TNetXi::MarqueurArticleEcrit);
    F->WriteCardinal(AIdent);
    F->WriteString(ANom);
    return *this;
  }
  // Writes one bare 32-bit value: a marker, something else in its place such as 12345, or, in the
  // truncated case, the ident of a record whose name is absent.
  TSectionManuelle& Marqueur(std::uint32_t AValeur)
  {
    F->WriteCardinal(AValeur);
    return *this;
  }
  TMemoryStream Flux;

private:
  // Must stay declared after Flux: the formatter is built on its address, and members are
  // initialised in the order of declaration.
  TPossede<TBinaryFormatter> F{Nouveau<TBinaryFormatter>(&Flux, false)};
};

TEST(NetXi, LectureDeSection)
{
  struct TCas
  {
    const char* Nom;
    std::function<void(TSectionManuelle&)> Section;
    std::uint32_t DernierIdent;
    std::uint32_t Nombre;
    bool TableNonVide;
    const char* Exception;        // message of an EExceptionLectureFichier, or nullptr
    std::vector<std::string> Erreurs;  // messages expected in the read's result
    std::int32_t ArticlesLus;
    // Whether EtatBaseModificationsHorsSections must be raised. Among the cases below, an article
    // marked as not written raises it; a refused or dropped one does not.
    bool Etat14;
  };
  // A fault in one article, such as ident 0 or a refused duplicate, is noted and the read goes on.
  // A lost marker ends it and leaves what was read before. A count of 1000000 for a single article
  // is refused before that article is added.
  const std::vector<TCas> cas = {
      {"tout écrit", [](TSectionManuelle& s) { s.Ecrit(1, "a").Ecrit(5, "b"); }, 7, 2, false, nullptr, {}, 2, false},
      {"non écrit puis suivant",
       [](TSectionManuelle& s) { s.Marqueur(TNetXi::MarqueurArticleNonEcrit).Ecrit(2, "b"); }, 2, 2, false, nullptr,
       {"groupes - Article non écrit"}, 1, true},
      {"marqueur perdu", [](TSectionManuelle& s) { s.Ecrit(1, "a").Marqueur(12345).Ecrit(2, "b"); }, 2, 3, false,
       "groupes - Canary article non vérifié (décalage ?)", {}, 1, false},
      {"abandon sans erreur", [](TSectionManuelle& s) { s.Ecrit(1, "abandon").Ecrit(2, "b"); }, 2, 2, false, nullptr, {}, 1,
       false},
      {"ident 0", [](TSectionManuelle& s) { s.Ecrit(0, "zéro").Ecrit(2, "b"); }, 2, 2, false, nullptr,
       {"LireArticle groupes : Ident = 0"}, 1, false},
      {"nom en double rendu unique", [](TSectionManuelle& s) { s.Ecrit(1, "même").Ecrit(2, "même"); }, 2, 2, false, nullptr,
       {}, 2, false},
      {"doublon refusé par l'index", [](TSectionManuelle& s) { s.Ecrit(1, "a").Ecrit(1, "b"); }, 1, 2, false, nullptr,
       {}, 1, false},
      {"table déjà remplie", [](TSectionManuelle& s) { s.Ecrit(1, "a"); }, 1, 1, true,
       "Lecture table contenant des articles", {}, 1, false},
      {"nombre au-delà des octets", [](TSectionManuelle& s) { s.Ecrit(1, "a"); }, 1, 1000000, false,
       "groupes - Canary article non vérifié (décalage ?)", {}, 0, false},
      {"enregistrement tronqué", [](TSectionManuelle& s) { s.Marqueur(TNetXi::MarqueurArticleEcrit).Marqueur(3); }, 3, 1,
       false, "", {}, 0, false},
  };
  for (const TCas& c : cas)
  {
    TRef<TBaseTemoin> base = NouveauRef<TBaseTemoin>();
    TSectionManuelle s(c.DernierIdent, c.Nombre);
    c.Section(s);
    TTableGroupes table;
    if (c.TableNonVide)
    {
      TGroupe g;
      g.Nom = "déjà là";
      table.CreerArticle(g);
    }
    TNetGroupes net(base.get(), &table, "groupes", {1}, {});
    s.Flux.SetPosition(0);
    try
    {
      Lire(net, s.Flux);
      // Reached when nothing was thrown, so a case that expects an error fails here.
      EXPECT_TRUE(c.Exception == nullptr && c.Erreurs.empty()) << c.Nom;
    }
    catch (const EExceptionLectureFichier& e)
    {
      ASSERT_NE(c.Exception, nullptr) << c.Nom << ": " << e.Message();
      // An empty text means that the type of the exception matters and its wording does not, as
      // for the truncated record.
      if (*c.Exception) { EXPECT_EQ(e.Message(), c.Exception) << c.Nom; }
    }
    catch (const EExceptionDeserializationNetDonnee& e)
    {
      const auto m = Messages(e.Resultat().get());
      EXPECT_TRUE(Contient(m, "Erreur de désérialisation NetDonnee groupes")) << c.Nom;
      if (std::string(c.Nom) == "doublon refusé par l'index")
      {
        // The end of this message comes from the creation error and is not fixed, so the prefix
        // alone is compared. That is why the case lists no expected message.
        EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const std::string& t) {
          return t.rfind("LireArticle groupes : Erreur de création - ", 0) == 0;
        })) << c.Nom;
      }
      else
        for (const std::string& attendu : c.Erreurs) EXPECT_TRUE(Contient(m, attendu)) << c.Nom << ": " << attendu;
    }
    EXPECT_EQ(table.NombreArticles(), c.ArticlesLus) << c.Nom;
    EXPECT_EQ(base->EtatPresent(EtatBaseModificationsHorsSections), c.Etat14) << c.Nom;
    // An interrupted read is left out, since its counter is not promised. In the first case the
    // counter must be 7, from the preamble, although the largest ident read is 5.
    if (!c.Exception) { EXPECT_EQ(table.CompteurIdent(), c.DernierIdent) << c.Nom; }
  }
}

TEST(NetXi, ErreursArticlesPlafonnees)
{
  TSectionManuelle s(0, 1200);
  // 1199 articles not written and one written make up the 1200 announced.
  for (int i = 0; i < 1199; ++i) s.Marqueur(TNetXi::MarqueurArticleNonEcrit);
  s.Ecrit(1, "dernier");
  TTableGroupes table;
  TNetGroupes net(nullptr, &table, "groupes", {1}, {});
  s.Flux.SetPosition(0);
  try
  {
    Lire(net, s.Flux);
    ADD_FAILURE() << "pas d'exception";
  }
  catch (const EExceptionDeserializationNetDonnee& e)
  {
    // The exception's result has one child, the loading error, and the errors of the articles hang
    // below that child. The limit applies at this second level.
    ASSERT_EQ(e.Resultat()->NombreResultats(), 1);
    IResultat* chargement = e.Resultat()->GetResultats()[0].get();
    EXPECT_EQ(chargement->GetMessage(), "LireDonnee groupes : Erreur chargement");
    EXPECT_EQ(chargement->NombreResultats(), TNetXi::MaxErreursLecture);
  }
  // Reading went on past the dropped errors.
  EXPECT_EQ(table.NombreArticles(), 1);
}

TEST(NetXi, EnvoiPartielEcritLesIdentsDemandes)
{
  TTableGroupes groupes;
  for (const char* nom : {"a", "b", "c"})
  {
    TGroupe g;
    g.Nom = nom;
    groupes.CreerArticle(g);
  }
  TNetGroupes net(nullptr, &groupes, "groupes", {1}, {});
  net.SetEnvoiPartiel(true);
  TMemoryStream vide;
  Ecrire(net, vide);
  // The last ident, 3, then a count of 0, both with the low byte first. An empty set in partial
  // mode sends no article, rather than all of them.
  EXPECT_EQ(Octets(vide), (TBytes{3, 0, 0, 0, 0, 0, 0, 0}));

  // Given out of order on purpose. Two of the three idents exist, so the count must be 2; with 3
  // in the preamble the reader would look for a marker that is not there.
  net.EnsembleEnvoiPartiel() = {3, 1, 9};  // 9: no article, skipped
  TMemoryStream flux;
  // The preamble counts the articles written, so the section reads back whole.
  Ecrire(net, flux);
  TTableGroupes relue;
  TNetGroupes netLu(nullptr, &relue, "groupes", {1}, {});
  flux.SetPosition(0);
  Lire(netLu, flux);
  EXPECT_EQ(flux.Restant(), 0);
  EXPECT_EQ(relue.NombreArticles(), 2);
  EXPECT_EQ(relue.NumeroDeIdent(2), 0u);
  net.SetEnvoiPartiel(false);
  // Leaving partial mode empties the set, so a later partial send starts afresh.
  EXPECT_TRUE(net.EnsembleEnvoiPartiel().empty());
}

TEST(NetXi, ChaineChiffreeInterditeDansUnEnregistrement)
{
  TTableGroupes groupes;
  try
  {
    // The check is made when the net table is built, before any data is written or read.
    TNetInterdite net(nullptr, &groupes, "x", {1}, {});
    ADD_FAILURE() << "construite";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Type interdit dans une structure de ce genre");
  }
}

// ---------------------------------------------------------------------------

namespace
{
// Replaces the steps of a block with stubs that note their name, which shows the order in which
// Serialiser and Deserialiser call them and what they do with failures.
class TDonneeEtapes : public TCustomNetDonnee
{
public:
  using TCustomNetDonnee::TCustomNetDonnee;
  std::set<std::string> Echecs;
  std::vector<std::string> Appels;
  int Activations = 0, Desactivations = 0;
  void SurActivationEnvoiPartiel() override { ++Activations; }
  void SurDesactivationEnvoiPartiel() override { ++Desactivations; }
  TRef<IResultat> Etape(const char* ANom)
  {
    Appels.push_back(ANom);
    // A step named in Echecs still counts as called; it returns an error whose message is its own
    // name, so the error tree can be compared with the list of steps.
    return Echecs.count(ANom) ? NouveauRef<TErreur>(std::string(ANom)) : TRef<IResultat>();
  }
  TRef<IResultat> LirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return Etape("LirePreambule"); }
  TRef<IResultat> LireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return Etape("LireContenu"); }
  TRef<IResultat> AvantLecture() override { return Etape("AvantLecture"); }
  TRef<IResultat> ApresLecture() override { return Etape("ApresLecture"); }
  TRef<IResultat> EcrirePreambule(IFormatter*, TypeClasseFormatSerialisation) override { return Etape("EcrirePreambule"); }
  TRef<IResultat> EcrireContenu(IFormatter*, TypeClasseFormatSerialisation) override { return Etape("EcrireContenu"); }
  TRef<IResultat> AvantEcriture() override { return Etape("AvantEcriture"); }
  TRef<IResultat> ApresEcriture() override { return Etape("ApresEcriture"); }
};
}  // namespace

TEST(NetDonnee, EtapesEnEchecReunies)
{
  TDonneeEtapes d(nullptr, "PARAMBASE");
  d.Echecs = {"EcrirePreambule", "EcrireContenu"};
  try
  {
    // The null formatter is harmless here because the overridden steps ignore it.
    d.Serialiser(nullptr, TFSTout::Classe());
    ADD_FAILURE() << "pas d'exception";
  }
  catch (const EExceptionSerializationNetDonnee& e)
  {
    EXPECT_EQ(e.Resultat()->GetMessage(), "Erreur de sérialisation NetDonnee PARAMBASE");
    EXPECT_EQ(Messages(e.Resultat().get()),
              (std::vector<std::string>{"Erreur de sérialisation NetDonnee PARAMBASE", "EcrirePreambule", "EcrireContenu"}));
  }
  // A failed step does not stop the ones after it: the four run, and the exception comes at the
  // end with the errors gathered in call order.
  EXPECT_EQ(d.Appels, (std::vector<std::string>{"AvantEcriture", "EcrirePreambule", "EcrireContenu", "ApresEcriture"}));

  d.Appels.clear();
  d.Echecs = {"AvantLecture"};
  EXPECT_THROW(d.Deserialiser(nullptr, TFSTout::Classe()), EExceptionDeserializationNetDonnee);
  // Even a failure before reading lets the three later steps run, so an override of LireContenu
  // cannot assume that AvantLecture succeeded.
  EXPECT_EQ(d.Appels.size(), 4u);
  d.Echecs.clear();
  EXPECT_NO_THROW(d.Serialiser(nullptr, TFSTout::Classe()));
}

TEST(NetDonnee, EnvoiPartielNotifieAuChangementSeulement)
{
  int supprimee = 0;
  {
    TDonneeEtapes d(nullptr, "x");
    // The handler still reads the name, so it must be called while the object is usable. The inner
    // scope ends the object's life before the count is checked.
    d.AbonnerOnDelete([&](TCustomNetDonnee* ADonnee) {
      EXPECT_EQ(ADonnee->Nom(), "x");
      ++supprimee;
    });
    d.SetEnvoiPartiel(true);
    // Setting the value already in place calls no hook; four calls thus give one activation and
    // one deactivation.
    d.SetEnvoiPartiel(true);
    d.SetEnvoiPartiel(false);
    d.SetEnvoiPartiel(false);
    EXPECT_EQ(d.Activations, 1);
    EXPECT_EQ(d.Desactivations, 1);
  }
  EXPECT_EQ(supprimee, 1);
}

TEST(NetDonnee, ConversionsIdentNumero)
{
  TTableGroupes groupes;
  TGroupe g;
  g.Nom = "a";
  const std::uint32_t n = groupes.CreerArticle(g);
  struct TCas
  {
    const char* Nom;
    TXiClientServeur_* Table;
    std::uint32_t Ident;
    // ZeroErreur makes ident 0 an error instead of a plain 0. Defaut makes an unknown ident return
    // the value given last, 42 in the call below, without an error.
    bool ZeroErreur, Defaut;
    std::uint32_t Attendu;
    const char* Erreur;
  };
  const std::vector<TCas> cas = {
      {"trouvé", &groupes, 1, true, false, n, nullptr},
      {"zéro permis", &groupes, 0, false, false, 0, nullptr},
      {"zéro interdit", &groupes, 0, true, false, 0, "Article inexistant TTableGroupes - IDENT = 0"},
      {"inconnu avec défaut", &groupes, 9, true, true, 42, nullptr},
      {"inconnu", &groupes, 9, false, false, 0, "Article inexistant TTableGroupes - IDENT = 9"},
      {"table absente", nullptr, 1, true, false, 0, "Table inexistante - IDENT = 1"},
  };
  for (const TCas& c : cas)
  {
    TRef<IResultat> e;
    // The table given after ZeroErreur supplies the name in the general message, which is why the
    // text still names TTableGroupes when the table searched is null.
    EXPECT_EQ(NumeroDepuisIdent(c.Table, c.Ident, c.ZeroErreur, &groupes, e, c.Defaut, 42), c.Attendu) << c.Nom;
    if (!c.Erreur)
      EXPECT_FALSE(e) << c.Nom;
    else
    {
      ASSERT_TRUE(e) << c.Nom;
      EXPECT_EQ(Messages(e.get()), (std::vector<std::string>{"Erreur conversion désérialisation TTableGroupes", c.Erreur}))
          << c.Nom;
    }
  }
  TRef<IResultat> e;
  EXPECT_EQ(IdentDepuisNumero(&groupes, n, true, &groupes, e, false, 0), 1u);
  // The error reference was empty after the successful call above and is filled here, at the first
  // failure.
  EXPECT_EQ(IdentDepuisNumero(&groupes, 77, true, &groupes, e, false, 0), 0u);
  EXPECT_EQ(Messages(e.get()), (std::vector<std::string>{"Erreur conversion sérialisation TTableGroupes",
                                                         "Article inexistant TTableGroupes - Numero = 77"}));
  // Cleared so that the message checked next is that of a new error and not of the one still held.
  e = nullptr;
  ErreurConversionDeserialisation(nullptr, e, "m");
  EXPECT_EQ(e->GetMessage(), "Erreur conversion désérialisation Table obsolète et supprimée");
}

namespace
{
// Asks for the post-read action on every group but the sixth forms.
class TNetGroupesAvecAction : public TNetGroupes
{
public:
  using TNetGroupes::TNetGroupes;
  // Borrowed: the net table owns the action once it has been handed over. While it is null the
  // class behaves like its parent.
  TActionPostLectureArticle* Action = nullptr;

protected:
  TRef<IResultat> VersArticle(const TGroupeNet& ANet, TGroupe& AArticle, std::int32_t AFlags) override
  {
    // rfind from position 0 can match at the start alone, so this is a prefix test. The request is
    // made during the conversion, before the article has a number; the action runs later with that
    // number.
    if (Action && ANet.Nom.rfind("Sixième", 0) != 0) Action->Activer();
    return TNetGroupes::VersArticle(ANet, AArticle, AFlags);
  }
};

class TActionEssai : public TActionPostLectureArticle
{
public:
  TActionEssai(TTableGroupes& ATable, std::vector<std::string>& AVus) : TActionPostLectureArticle(nullptr), FTable(ATable), FVus(AVus) {}
  TRef<IResultat> Executer(std::uint32_t ANumero) override
  {
    // The row can be looked up because the article is already in the table when the action runs.
    // The failing name throws before it is added to FVus.
    const std::string nom = FTable.Ligne(ANumero)->Nom;
    if (nom == "Quatrième C") throw Exception("action en échec");
    FVus.push_back(nom);
    return {};
  }

private:
  TTableGroupes& FTable;
  std::vector<std::string>& FVus;
};
}  // namespace

TEST(NetXi, ActionsApresLectureDesArticles)
{
  TRef<TBaseTemoin> base = NouveauRef<TBaseTemoin>();
  TypeInfosArticle clair{nullptr, false, SD_Normale};
  TDeuxTables source;
  Remplir(source);
  TMemoryStream flux;
  {
    TNetGroupes net(base.get(), &source.Groupes, "groupes", {1, 0}, clair);
    Ecrire(net, flux);
  }
  TTableGroupes relue;
  std::vector<std::string> vus;
  TNetGroupesAvecAction net(base.get(), &relue, "groupes", {1, 0}, clair);
  auto action = std::make_unique<TActionEssai>(relue, vus);
  // The raw pointer must be taken before the move below, which leaves action null.
  net.Action = action.get();
  EXPECT_EQ(net.AjouterActionPostLecture(std::move(action)), 0);
  flux.SetPosition(0);
  // Run only where the codec asked for it; its exception becomes the article's error.
  const std::vector<std::string> erreurs = LireEchec<EExceptionNet>(net, flux);
  // Sixième A did not ask for the action and Quatrième C made it throw, so one name is left.
  EXPECT_EQ(vus, std::vector<std::string>{"Cinquième B"});
  bool trouve = false;
  for (const std::string& m : erreurs) trouve = trouve || m == "Exception TActionPostLectureArticle.DoExecuter : action en échec";
  EXPECT_TRUE(trouve) << ::testing::PrintToString(erreurs);
  EXPECT_EQ(relue.NombreArticles(), 3) << "the article stays";
}

TEST(NetXi, PersistanceBidonDonneLesIdents)
{
  TTableGroupes table;
  auto bidon = NouveauRef<TPersistanceBidonPourIdentsAuto>(table);
  table.SetDelegueModifications(TRef<IDelegueModificationsXi>(bidon.get()));
  EXPECT_EQ(bidon->NomPersistance(), table.NomClasse() + "_tmp");
  TGroupe g;
  g.Nom = "Sixième A";
  const std::uint32_t n = table.CreerArticle(g);
  // Creating the article also writes the new ident back into the caller's object.
  EXPECT_EQ(g.Ident, 1u);
  EXPECT_EQ(table.IdentDeNumero(n), 1u);
  // Refused (same name): the counter is taken back.
  TGroupe doublon;
  doublon.Nom = "Sixième A";
  // A direct creation refuses a name already taken, whereas the reading of a section makes it
  // unique. The ident 2 reserved for the attempt is released, so the counter returns to 1.
  EXPECT_THROW(table.CreerArticle(doublon), EExceptionCreationImpossible);
  EXPECT_EQ(table.CompteurIdent(), 1u);
  g.Nom = "Sixième B";
  EXPECT_TRUE(table.ModifierArticle(n, g));
  EXPECT_EQ(table.Ligne(n)->Nom, "Sixième B");
  // The table holds a single article, so this number belongs to no row.
  const std::uint32_t absent = n + 100;
  EXPECT_THROW(bidon->Supprimer(&absent, 0), EExceptionArticleInexistant);
  table.SupprimerArticles(&n, 0);
  EXPECT_EQ(table.NombreArticles(), 0);
  table.SetDelegueModifications(nullptr);
}
