// Stand-ins for the base-file tests: a deterministic asymmetric service, a base of
// groups and members that persists them (what the file asks of its base), a test
// format with its own signature and the formatter class list that offers it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/database/net/Commandes.h"
#include "framework/database/net/FichierNetBase.h"
#include "framework/database/net/FichierReseau.h"
#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/database/net/ImplGestionSecretChiffrementSymetriqueBaseProduit.h"
#include "framework/database/net/NetDatabaseFormatter.h"
#include "framework/transport/Chiffrement.h"
#include "tests/framework/database/net/TablesCS.h"

namespace bft
{
using namespace tcs;

// The client block is the keys themselves: a reader in another process finds them again.
class TAsymFixe : public TInterfacedObject, public virtual IGestionChiffrementAsymSecretChiffrementSymetrique
{
  KV_CLASSE(TAsymFixe, TInterfacedObject)
  KV_INTERFACES(IGestionChiffrementAsymSecretChiffrementSymetrique)
  void GetParametresRegeneration(bool& AAutorisee, std::int32_t& AAge) override
  {
    // Regeneration is reported as not allowed, with age 0, so the answer does not depend on how
    // old a secret is.
    AAutorisee = false;
    AAge = 0;
  }
  // Lays out one run per requested size, key bytes first and IV bytes after, then hands that
  // buffer out as the client block and builds the ciphers from it. Byte i of a run is i * 7 + t,
  // cut to 8 bits: with t = 32 and an IV of 16, a run has 48 bytes starting 32, 39, 46. The same
  // sizes give the same bytes on each call. The last output block is left untouched.
  void GenererSecretChiffrementSymetrique(const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV,
                                          TypeStrategieCertificatChiffrement, TypeEmpreinteSha1&, TypeTableauChiffreurs& AChiffreurs,
                                          TBytes& ABlocClient, TBytes&) override
  {
    TBytes cles;
    for (std::int32_t t : ATailles)
      for (std::int32_t i = 0; i < t + ATailleIV; ++i) cles.push_back(static_cast<std::uint8_t>(i * 7 + t));
    ABlocClient = cles;
    AChiffreurs = Chiffreurs(cles, ATailles, ATailleIV);
  }
  // Reverses GenererSecretChiffrementSymetrique by cutting the stored block up again, so the sizes
  // and IV length must be those used when it was made. The strategy and both digests are ignored.
  void DechiffrerBlocClient(std::int32_t, const TypeEmpreinteSha256&, const TBytes& AContenu, const TypeTableauTailleCles& ATailles,
                            std::int32_t ATailleIV, TypeEmpreinteSha1&, TDateTime& ADate, TypeTableauChiffreurs& AChiffreurs) override
  {
    // Tested before anything is read or assigned, so a test that sets Perimee gets the expiry
    // exception whatever the block contains, and the output parameters keep their values.
    if (Perimee) throw EExceptionBaseSAVPerimee(std::string("périmée"));
    // A constant date keeps results independent of the clock.
    ADate = TDateTime(46000.0);
    AChiffreurs = Chiffreurs(AContenu, ATailles, ATailleIV);
  }
  void DechiffrerBlocSAV(std::int32_t, const TBytes&, const TypeTableauTailleCles&, std::int32_t, TypeTableauChiffreurs&) override {}
  TBytes ChiffrerBlocSAVDureeLimitee(const TBytes&, const TypeTableauTailleCles&, std::int32_t, TDateTime) override { return {}; }
  // Returns the block unchanged, because DechiffrerBlocClient expects the raw key and IV runs in
  // what it is given.
  TBytes ChiffrerBlocClient(TypeStrategieCertificatChiffrement, const TBytes& AClient, const TBytes&, const TypeTableauTailleCles&,
                            std::int32_t, TypeEmpreinteSha1&) override
  {
    return AClient;
  }
  bool StrategieNecessiteRechiffrement(const TypeEmpreinteSha1&, TypeStrategieCertificatChiffrement) override { return false; }
  bool EstDansUnContexteEmploye() override { return false; }

  bool Perimee = false;

private:
  // Both generation and reading go through this slicing, which keeps the ciphers of writer and
  // reader identical for the same block. It walks two runs, each a key of ATailles[i] bytes
  // followed by its IV.
  static TypeTableauChiffreurs Chiffreurs(const TBytes& ACles, const TypeTableauTailleCles& ATailles, std::int32_t ATailleIV)
  {
    TypeTableauChiffreurs r;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 2; ++i)
    {
      const auto t = static_cast<std::size_t>(ATailles[i]);
      // Must precede the spans below, which would otherwise point past the buffer. With two keys
      // of 32 and an IV of 16, a 95-byte block passes the first round (48 needed) and throws in
      // the second (96 needed). Extra bytes at the end are ignored.
      if (ACles.size() < pos + t + static_cast<std::size_t>(ATailleIV)) throw Exception(std::string("bloc client court"));
      r[i] = CreerChiffreurAesCbc(std::span<const std::uint8_t>(ACles.data() + pos, t),
                                  std::span<const std::uint8_t>(ACles.data() + pos + t, static_cast<std::size_t>(ATailleIV)));
      pos += t + static_cast<std::size_t>(ATailleIV);
    }
    return r;
  }
};

struct TGroupeNet
{
  std::uint32_t Ident = 0;
  std::string Nom;
};
KV_RECORD(TGroupeNet, KV_CHAMP(TGroupeNet, Ident), KV_CHAMP(TGroupeNet, Nom))

struct TMembreNet
{
  std::uint32_t Ident = 0;
  std::string Nom;
  std::uint32_t IdentGroupe = 0;
};
KV_RECORD(TMembreNet, KV_CHAMP(TMembreNet, Ident), KV_CHAMP(TMembreNet, Nom), KV_CHAMP(TMembreNet, IdentGroupe))

class TNetGroupes : public TNetXiType<TGroupeNet, TGroupe>
{
public:
  using TNetXiType::TNetXiType;

protected:
  // An empty result means success, the same convention ExecuterCommande relies on when it throws
  // on a non-null one. A plain field copy has nothing to report.
  TRef<IResultat> VersArticle(const TGroupeNet& ANet, TGroupe& AArticle, std::int32_t) override
  {
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    return {};
  }
  TRef<IResultat> VersNet(const TGroupe& AArticle, TGroupeNet& ANet, std::int32_t, std::uint32_t) override
  {
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    return {};
  }
};

// Converts members between table and wire form. The group link is a row number in the table but an
// ident in the record, so both directions need the group table as well.
class TNetMembres : public TNetXiType<TMembreNet, TMembre>
{
public:
  TNetMembres(IInterface* ABase, TTableMembres* ATable, TTableGroupes* AGroupes)
      : TNetXiType(ABase, ATable, "membres", {1, 0}, {}), FGroupes(AGroupes)
  {
  }

protected:
  TRef<IResultat> VersArticle(const TMembreNet& ANet, TMembre& AArticle, std::int32_t) override
  {
    TRef<IResultat> e;
    AArticle.Ident = ANet.Ident;
    AArticle.Nom = ANet.Nom;
    // The lookup receives e, and e is returned, so a problem it records there reaches the caller
    // instead of being lost. For example, IdentGroupe 7 becomes 2 if the group with ident 7 sits
    // at number 2 in this base; another base may hold it at a different number.
    AArticle.Groupe = NumeroDepuisIdent(FGroupes, ANet.IdentGroupe, true, Table(), e, false, 0);
    return e;
  }
  TRef<IResultat> VersNet(const TMembre& AArticle, TMembreNet& ANet, std::int32_t, std::uint32_t) override
  {
    TRef<IResultat> e;
    ANet.Ident = AArticle.Ident;
    ANet.Nom = AArticle.Nom;
    ANet.IdentGroupe = IdentDepuisNumero(FGroupes, AArticle.Groupe, true, Table(), e, false, 0);
    return e;
  }

private:
  // Borrowed, not owned: the group table must outlive this block. TBaseFichier declares Groupes
  // before NetMembres, so the block is destroyed first.
  TTableGroupes* FGroupes;
};

// A format of its own: signature 77.
class TFormatTest : public TNetDatabaseFormatterClasse
{
public:
  static const TFormatTest* Instance()
  {
    // One object for the whole process, built on first use. Format classes are passed around as
    // pointers, so the address returned here stays valid and the same on each call.
    static const TFormatTest s;
    return &s;
  }
  const char* Nom() const override { return "TFormatTest"; }
  std::uint16_t Signature() const override { return 77; }
  TypeProduitKovalin ProduitAttendu() const override { return PKV_CSTEST; }
};

// Chooses a format class for writing and for reading. Reading goes from the stream's first word to
// the first class in Lecture that accepts it, and that class then reads the header with Asym as
// its asymmetric service.
class TListeTest : public TInterfacedObject, public virtual IListeNetFormatterClass
{
  KV_CLASSE(TListeTest, TInterfacedObject)
  KV_INTERFACES(IListeNetFormatterClass)
  TNetFormatterClass ClasseEcriture() override { return Ecriture; }
  TNetFormatterClass ClassePourFichier(IFichierNetBase* AFichier) override
  {
    // A file without a network file behind it gives null, which callers must take as no known
    // format.
    TFichierReseau* f = AFichier->GetFichierReseau();
    return f ? ClassePourFormateur(f->Formateur(), AFichier->GetExtension()) : nullptr;
  }
  TNetFormatterClass ClassePourFormateur(IFormatter* AFormateur, const std::string& ANom) override
  {
    // Stays 0 when the stream is shorter than two bytes. The classes are still asked, with 0 and
    // the name.
    std::uint16_t w = 0;
    TStream* s = AFormateur->GetStream();
    if (s->GetSize() >= 2)
    {
      // Probing must not consume the stream: the position is saved, the word is read from the very
      // start, and the position is put back so the caller carries on where it was.
      const std::int64_t p = s->Position();
      s->SetPosition(0);
      w = AFormateur->ReadWord();
      s->SetPosition(p);
    }
    // The first class that accepts wins, so the order of Lecture matters when two classes accept
    // the same signature.
    for (TNetFormatterClass c : Lecture)
      if (c->ReconnaitSignature(w, ANom, AFormateur)) return c;
    return nullptr;
  }
  std::int32_t InfosFichier(TypeStrategieCertificatChiffrement, const std::string&, TNetFormatterClass&, TypeVersion&,
                            TypeProduitKovalin&, TRef<IGestionSecretChiffrementSymetrique>&) override
  {
    // Header details are not offered by file name: the outputs stay untouched and the answer is an
    // invalid header. InfosFormateur does the work from an open formatter.
    return InfosEnteteInvalide;
  }
  std::int32_t InfosFormateur(TypeStrategieCertificatChiffrement AStrategie, IFormatter* AFormateur, const std::string& ANom,
                              TNetFormatterClass& AClasse, TypeVersion& AVersion, TypeProduitKovalin& AProduit,
                              TRef<IGestionSecretChiffrementSymetrique>& AGestion) override
  {
    // AClasse is overwritten even on failure, where it becomes null. The other outputs are then
    // left as they were.
    AClasse = ClassePourFormateur(AFormateur, ANom);
    if (!AClasse) return InfosEnteteInvalide;
    return AClasse->LireInfosEntete(AFormateur, Source(), AStrategie, AVersion, AProduit, AGestion);
  }
  TRef<IInterface> Source() override { return Asym; }

  // Separate from Lecture, so a test can write one format while accepting a different set for
  // reading.
  TNetFormatterClass Ecriture = TFormatTest::Instance();
  std::vector<TNetFormatterClass> Lecture{TFormatTest::Instance()};
  // Shared with the base built on this list, which makes its secret from the same object. Setting
  // Perimee here therefore affects each later client block decryption that goes through it.
  TRef<TAsymFixe> Asym = NouveauRef<TAsymFixe>();
};

// A base of groups and members persisted in one file.
class TBaseFichier : public TInterfacedObject, public virtual IBaseFichierNet
{
  KV_CLASSE(TBaseFichier, TInterfacedObject)
  KV_INTERFACES(IBaseFichierNet, IInfosNetBase)
  explicit TBaseFichier(TRef<TListeTest> AListe = NouveauRef<TListeTest>(), bool AAvecMembres = true)
      : Liste(std::move(AListe))
  {
    Membres.SetAssociationGenres(&Genres);
    Membres.DeclarerReferencements(1);
    // Each block is registered twice under one name: in the context, and in the map behind
    // NetDonneeParNom. Both entries must name the same object.
    Contexte->SetObjet("groupes", &NetGroupes);
    NetDonnees["groupes"] = &NetGroupes;
    // Without members, the table Membres still exists but has no block, so looking up "membres"
    // gives null. This models a base that does not know a block found in a file.
    if (AAvecMembres)
    {
      NetMembres = std::make_unique<TNetMembres>(nullptr, &Membres, &Groupes);
      Contexte->SetObjet("membres", NetMembres.get());
      NetDonnees["membres"] = NetMembres.get();
    }
    // Uses the list's own service, so that secrets made here can be read back through Source().
    Gestion = TGestionSecretChiffrementSymetrique::PourNouvelleBase(Liste->Asym, SCC_CertificatConfigure);
    // Created once the blocks, context and secret are in place, so a call back into this base
    // finds them ready.
    Fichier = NouveauRef<TFichierNetBase>(static_cast<IBaseFichierNet*>(this), ".kvb");
    Fichier->SuivreNetDonnee(&NetGroupes);
    if (NetMembres) Fichier->SuivreNetDonnee(NetMembres.get());
  }
  // Closing belongs in the destructor body: the tables, blocks and overrides of this class are
  // still usable there, whereas member destruction starts afterwards.
  ~TBaseFichier() override { Fichier->Fermer(); }

  // IInfosNetBase
  bool EtatPresent(std::int32_t AEtat) override { return Etats.count(AEtat) != 0; }
  // States form a set, not a counter: adding one twice and removing it once leaves it absent.
  void AjouterEtat(std::int32_t AEtat) override { Etats.insert(AEtat); }
  void RetirerEtat(std::int32_t AEtat) override { Etats.erase(AEtat); }
  std::uint8_t OptionsCreation() override { return 0; }
  bool FlagBaseClient0() override { return (Flags & FlagEnteteBaseClient0) != 0; }
  bool CommandesAutorisees() override { return false; }
  // IBaseFichierNet
  TRef<IListeNetFormatterClass> ListeFormatterClass() override { return Liste; }
  TRef<IContexteSerialisation> ContexteSerialisation() override { return Contexte; }
  TypeModeOuvertureFichier ModeOuvertureFichier() override { return Mode; }
  // A base read from a stream counts as a published copy unless the local-stream state is present
  // too.
  bool EstCopiePubliee() override { return EtatPresent(EtatBaseLectureStream) && !EtatPresent(EtatBaseLectureStreamLocal); }
  void DefinirProduitAttendu(TypeProduitKovalin AProduit) override { ProduitAttendu = AProduit; }
  void UtiliserTraducteurNoms(INetTranslateurNomNetDonnee* ATraducteur) override { Traducteur = ATraducteur; }
  // Counted rather than flagged, so a test can tell one call from several.
  void FinLectureParametres() override { ++FinsLectureParametres; }
  TypeVersion VersionBase() override { return Version; }
  TypeVersion VersionProgramme() override { return {3, 1, 0, 0}; }
  bool AccepteCommandesSurConversion() override { return false; }
  void ExecuterCommande(TCommandeModification* ACommande) override
  {
    // A null result means the command was applied; anything else is turned into an exception
    // carrying it.
    if (TRef<IResultat> r = ACommande->Appliquer()) throw EExceptionNet(r);
  }
  void InfosEcrivain(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenre, TypePaysDistribution& APays,
                     TypeVersion& AVersion) override
  {
    AProduit = PKV_CSTEST;
    AGenre = GAI_ServeurDonnees;
    // Differs from the initial value of Pays, so a test can tell a country taken from a header
    // from the default.
    APays = BELGIQUE;
    // The writer's version is the base's current Version, which AppliquerVersion may have
    // replaced, not the fixed one from VersionProgramme.
    AVersion = Version;
  }
  std::string IdentifiantBase() override { return Identifiant; }
  void DefinirIdentifiantBase(const std::string& AIdentifiant) override { Identifiant = AIdentifiant; }
  std::uint32_t FlagsBase() override { return Flags; }
  void DefinirFlagsBase(std::uint32_t AFlags) override { Flags = AFlags; }
  void DefinirProduitEcrivain(TypeProduitKovalin AProduit) override { ProduitEcrivain = AProduit; }
  void DefinirPaysDistribution(TypePaysDistribution APays) override { Pays = APays; }
  TRef<IGestionSecretChiffrementSymetrique> GestionSecret() override { return Gestion; }
  void DefinirGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion) override { Gestion = std::move(AGestion); }
  void AppliquerVersion(const TypeVersion& AVersion, bool) override { Version = AVersion; }
  void ApresEnteteLu() override {}
  void VerifierEcritureBaseClient() override
  {
    // Either client flag is enough to pass; the exception needs both to be absent.
    if (!(Flags & (FlagEnteteBaseClient0 | FlagEnteteBaseClient1))) throw Exception(std::string("Impossible de rétrograder une base SAV en base Client"));
  }
  TCustomNetDonnee* NetDonneeParNom(const std::string& ANom) override
  {
    // Uses find because operator[] would insert a null entry for an unknown name. The returned
    // pointer stays owned by this base.
    auto i = NetDonnees.find(ANom);
    return i == NetDonnees.end() ? nullptr : i->second;
  }

  std::uint32_t CreerGroupe(const std::string& ANom)
  {
    TGroupe g;
    g.Nom = ANom;
    return Groupes.CreerArticle(g);
  }
  // AGroupe is the group's number in Groupes, not its ident; the ident appears when the member is
  // converted for the file.
  std::uint32_t CreerMembre(const std::string& ANom, std::uint32_t AGroupe)
  {
    TMembre m;
    m.Nom = ANom;
    m.Groupe = AGroupe;
    return Membres.CreerArticle(m);
  }
  // Ident -> name of every group, and of every member with its group's ident.
  std::map<std::uint32_t, std::string> EtatGroupes()
  {
    std::map<std::uint32_t, std::string> r;
    // Keyed by ident and without row numbers, so two bases that numbered the same groups
    // differently still compare equal.
    for (std::uint32_t n : Groupes.ListeNumerosParIdent()) r[Groupes.IdentDeNumero(n)] = Groupes.Ligne(n)->Nom;
    return r;
  }
  std::map<std::uint32_t, std::string> EtatMembres()
  {
    std::map<std::uint32_t, std::string> r;
    // A member with ident 5 named "Luc", in a group whose ident is 9, gives r[5] = "Luc@9",
    // whatever the group's number.
    for (std::uint32_t n : Membres.ListeNumerosParIdent())
      r[Membres.IdentDeNumero(n)] = Membres.Ligne(n)->Nom + "@" + std::to_string(Groupes.IdentDeNumero(Membres.Ligne(n)->Groupe));
    return r;
  }
  // A creation command of the group of that number, as the journal frames it: a whole "CMD" section.
  TypeCommandeSerialisee CommandeCreation(std::uint32_t ANumero, std::uint8_t AActions = ActionCommandeEcriture)
  {
    auto c = NouveauRef<TCommandeModificationArticleElementaire>(NetGroupes, 0, ANumero);
    // Declared before the formatter that writes to it, so it is destroyed after it.
    TMemoryStream flux;
    TPossede<TNetFormatter> f(TFormatTest::Instance()->CreerSurFormateur(
        TPossede<TBinaryFormatter>(Nouveau<TBinaryFormatter>(&flux, false)).get(), Liste->Source()));
    f->EcrireCommande(c.get());
    // The actions travel beside the bytes, not inside them, so the same command can be offered
    // with different actions.
    return {flux.ToBytes(), AActions};
  }

  // Declaration order matters from here on: Membres is built from Groupes, and NetGroupes takes
  // its address. Members are built in this order and destroyed in reverse, so moving Groupes lower
  // would break both.
  TRef<TListeTest> Liste;
  TTableGroupes Groupes;
  TTableMembres Membres{Groupes};
  TAssocParGenreValeurEtTable Genres;
  // The blocks get no base: they would hold a reference to it.
  TNetGroupes NetGroupes{nullptr, &Groupes, "groupes", {1}, {}};
  // Null when the base was built without members; test it before use.
  std::unique_ptr<TNetMembres> NetMembres;
  // Borrowed pointers to NetGroupes and NetMembres, which own the blocks' lifetime.
  std::map<std::string, TCustomNetDonnee*> NetDonnees;
  // Reference-counted and handed out, yet it refers to blocks that live inside this base, so it
  // must not be used once the base is gone.
  TRef<TContexteSerialisation> Contexte = NouveauRef<TContexteSerialisation>();
  TRef<IGestionSecretChiffrementSymetrique> Gestion;
  TRef<TFichierNetBase> Fichier;
  std::set<std::int32_t> Etats;
  TypeModeOuvertureFichier Mode = GOF_LectureEcritureExclusive;
  TypeProduitKovalin ProduitAttendu = PKV_NONASSIGNE;
  TypeProduitKovalin ProduitEcrivain = PKV_NONASSIGNE;
  TypePaysDistribution Pays = FRANCE;
  INetTranslateurNomNetDonnee* Traducteur = nullptr;
  int FinsLectureParametres = 0;
  TypeVersion Version{3, 1, 2, 400};
  std::string Identifiant = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  std::uint32_t Flags = 0x10;
};
}  // namespace bft
