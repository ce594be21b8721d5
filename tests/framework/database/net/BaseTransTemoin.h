// A transactional base of groups, members and one parameter block on the real base
// file, shared by the transaction tests and the command bench.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/net/NetBaseTrans.h"
#include "framework/database/net/NetDatabaseFormatter.h"
#include "tests/framework/database/net/BaseGroupesTemoin.h"

namespace btt
{
using namespace tcs;

class TParametresEcole : public TParametresBase
{
  KV_CLASSE(TParametresEcole, TParametresBase)
  std::int32_t Niveau() const { return FNiveau; }
  void SetNiveau(std::int32_t A)
  {
    if (A == FNiveau) return;
    AvantModification();
    FNiveau = A;
  }
  void Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override { AFormateur->WriteInteger(FNiveau); }
  void Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation) override { FNiveau = AFormateur->ReadInteger(); }
  void AppliquerModification(std::int32_t, const TDictionnaireParametres&) override {}

private:
  std::int32_t FNiveau = 0;
};

class TBaseXiEcoleTrans : public TBaseXiEcole
{
public:
  void CreerParametres() override
  {
    auto p = std::make_unique<TParametresEcole>();
    Parametres = p.get();
    AjouterParametresBase(std::move(p));
  }
  TParametresEcole* Parametres = nullptr;
};

// The groups' net table of a transactional base: a command inside a transaction waits.
class TNetGroupesTrans : public TNetXiTrans
{
public:
  TNetGroupesTrans(IInterface* ABase, TBaseXi* ABaseXi, TXiClientServeur_* ATable)
      : TNetXiTrans(ABase, ABaseXi, ATable, "groupes", {1}, sizeof(bft::TGroupeNet), {})
  {
    Initialiser();
  }
  TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfosArticle&) override
  {
    return CreerSerialisateurRecord(TypeInfo<bft::TGroupeNet>());
  }
  TRef<IResultat> ConvertirNetVersArticle(const void* ANet, void* AArticle, std::int32_t) override
  {
    const auto& n = *static_cast<const bft::TGroupeNet*>(ANet);
    auto& a = *static_cast<TGroupe*>(AArticle);
    a.Ident = n.Ident;
    a.Nom = n.Nom;
    return {};
  }
  TRef<IResultat> ConvertirArticleVersNet(const void* AArticle, void* ANet, std::int32_t, std::uint32_t) override
  {
    const auto& a = *static_cast<const TGroupe*>(AArticle);
    auto& n = *static_cast<bft::TGroupeNet*>(ANet);
    n.Ident = a.Ident;
    n.Nom = a.Nom;
    return {};
  }
};

class TNetBaseEcoleTrans : public TNetBaseTrans
{
public:
  using TNetBaseTrans::TNetBaseTrans;
  TNetXi* NetGroupes() const { return FGroupes; }
  TNetXi* NetMembres() const { return FMembres; }
  int ChangementsSimulation = 0;

protected:
  void EnregistrerNetDonneesCorps() override
  {
    auto* bx = static_cast<TBaseXiEcoleTrans*>(BaseXi());
    IInterface* moi = static_cast<IBaseFichierNet*>(this);
    FGroupes = Nouveau<TNetGroupesTrans>(moi, bx, bx->Groupes);
    EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(FGroupes));
    FMembres = Nouveau<bft::TNetMembres>(moi, bx->Membres, bx->Groupes);
    EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(FMembres));
    auto* parametres = Nouveau<TNetDonneeParametresBase>(moi);
    parametres->AjouterNetParametresBase(std::make_unique<TNetParametresBase>(moi, "ECOLE", bx->Parametres));
    EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(parametres));
  }
  // A readable file of a version not above the program's is this base's.
  std::int32_t AccepterFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                               std::string& AMessage) override
  {
    const std::int32_t d = TNetBaseTrans::AccepterFichier(AStatut, AProduit, AVersion, AMessage);
    return d != 0 ? d : (AStatut == InfosEnteteLisible ? 1 : 0);
  }
  void SurChangementSimulation() override
  {
    ++ChangementsSimulation;
    TNetBaseTrans::SurChangementSimulation();
  }

private:
  TNetXi* FGroupes = nullptr;
  TNetXi* FMembres = nullptr;
};

// The base file of this base: its "PARAM" section holds the block "ECOLE".
class TFichierEcole : public TFichierNetBase
{
public:
  using TFichierNetBase::TFichierNetBase;
  void EcrireParametres(IFormatter* AFormateur) override { Bloc()->Ecrire(AFormateur); }
  void LireParametres(IFormatter* AFormateur) override { Bloc()->Lire(AFormateur); }

private:
  TNetParametresBase* Bloc()
  {
    auto* parametres = dynamic_cast<TNetDonneeParametresBase*>(GetBase()->NetDonneeParNom("PARAMBASE"));
    TNetParametresBase* bloc = parametres ? parametres->GetParametre("ECOLE") : nullptr;
    if (!bloc) throw Exception(std::string("bloc ECOLE absent"));
    return bloc;
  }
};

class TInstanciateurEcole : public bft::TInstanciateurFichier
{
public:
  TRef<IFichierNetBase> CreerFichier(TNetBase* ABase) override
  {
    return NouveauRef<TFichierEcole>(static_cast<IBaseFichierNet*>(ABase), ".kvb");
  }
};

// What the model compares: groups and members by ident, and the block's value.
struct TEtatEcole
{
  std::map<std::uint32_t, std::string> Groupes;
  std::map<std::uint32_t, std::string> Membres;  // name@group ident
  std::int32_t Niveau = 0;
  bool operator==(const TEtatEcole&) const = default;
};

// One base over the file at AChemin; the tests open, create and read through its file.
struct TBaseEcole
{
  TBaseXiEcoleTrans BaseXi;
  TRef<bft::TInstanciateurFichier> Instanciateur;
  TPossede<TNetBaseEcoleTrans> Base;

  explicit TBaseEcole(const std::string& AChemin,
                      TRef<bft::TInstanciateurFichier> AInstanciateur = NouveauRef<TInstanciateurEcole>())
      : Instanciateur(std::move(AInstanciateur))
  {
    BaseXi.Construire();
    Base.reset(Nouveau<TNetBaseEcoleTrans>(0, &BaseXi, 0, Instanciateur, NouveauRef<bft::TPersonnalisationFichier>()));
    Base->Initialiser();
    Base->AppliquerVersion(Base->VersionProgramme(), false);
    Base->SetNomBase(AChemin);
  }
  ~TBaseEcole()
  {
    if (!Base) return;
    Base->Fermer();
    Base.reset();
  }
  // A new file holding the empty base (saved, read back and saved again), open read-write;
  // commands are journaled.
  void Creer()
  {
    Base->DefinirGestionSecret(TGestionSecretChiffrementSymetrique::PourNouvelleBase(Instanciateur->Asym, SCC_CertificatConfigure));
    if (TRef<IResultat> r = Base->CreerBase(Base->NomBase(), {GOF_LectureEcriture}, nullptr, false, {}); r && r->EstErreur())
      throw EExceptionNet(r);
    Base->SetControle(static_cast<IBaseFichierNet*>(Base.get()));
  }
  // Reads the file: AMode GOF_LectureSeule for a reader beside the writer.
  void Lire(TypeModeOuvertureFichier AMode)
  {
    const std::string nom = Base->NomBase();
    if (TRef<IResultat> r = Base->LireBaseDepuisFichiers(nom, {AMode}, nullptr, nullptr, {}); r && r->EstErreur())
      throw EExceptionNet(r);
    if (AMode != GOF_LectureSeule) Base->SetControle(static_cast<IBaseFichierNet*>(Base.get()));
  }
  TEtatEcole Etat() const
  {
    TEtatEcole e;
    for (std::uint32_t n : BaseXi.Groupes->ListeNumerosParIdent()) e.Groupes[BaseXi.Groupes->IdentDeNumero(n)] = BaseXi.Groupes->Ligne(n)->Nom;
    for (std::uint32_t n : BaseXi.Membres->ListeNumerosParIdent())
      e.Membres[BaseXi.Membres->IdentDeNumero(n)] =
          BaseXi.Membres->Ligne(n)->Nom + "@" + std::to_string(BaseXi.Groupes->IdentDeNumero(BaseXi.Membres->Ligne(n)->Groupe));
    e.Niveau = BaseXi.Parametres->Niveau();
    return e;
  }
  // A command as the journal frames it: a whole "CMD" section in the base's write format.
  TypeCommandeSerialisee Serialiser(TCommandeModification* ACommande) const
  {
    TMemoryStream flux;
    TPossede<TBinaryFormatter> binaire(Nouveau<TBinaryFormatter>(&flux, false));
    TRef<IListeNetFormatterClass> liste = Base->ListeFormatterClass();
    TPossede<TNetFormatter> f(liste->ClasseEcriture()->CreerSurFormateur(binaire.get(), liste->Source()));
    f->EcrireCommande(ACommande);
    return {flux.ToBytes(), ActionCommandeEcriture};
  }
  // The article of that number, created (0) or modified (1), as an "MA" command.
  TypeCommandeSerialisee CommandeArticle(TNetXi& ATable, std::int32_t AGenre, std::uint32_t ANumero) const
  {
    auto c = NouveauRef<TCommandeModificationArticleElementaire>(ATable, AGenre, ANumero);
    return Serialiser(c.get());
  }
  TypeCommandeSerialisee CommandeSuppression(TNetXi& ATable, std::uint32_t ANumero) const
  {
    auto c = NouveauRef<TCommandeSuppressionArticles>(ATable, std::vector<std::uint32_t>{ANumero});
    return Serialiser(c.get());
  }
  // A group created in the current transaction, its command added to it.
  std::uint32_t CreerGroupe(const std::string& ANom)
  {
    TGroupe g;
    g.Nom = ANom;
    const std::uint32_t n = BaseXi.Groupes->CreerArticle(g);
    Base->GetTransactionCourante()->AjouterCommandes({CommandeArticle(*Base->NetGroupes(), 0, n)});
    return n;
  }
};

// A folder of its own for each test, removed at the end.
struct TDossier
{
  std::filesystem::path Chemin;
  explicit TDossier(const std::string& ANom);
  ~TDossier() { std::filesystem::remove_all(Chemin); }
  std::string Fichier(const std::string& ANom = "ecole.kvb") const { return (Chemin / ANom).string(); }
};
inline TDossier::TDossier(const std::string& ANom)
    : Chemin(std::filesystem::temp_directory_path() / (ANom + "_" + std::to_string(::getpid())))
{
  std::filesystem::remove_all(Chemin);
  std::filesystem::create_directories(Chemin);
}
}  // namespace btt
