// The delegated-authentication objects of the administration channel, written and
// read back by class name through the meta-information the console declares.
#include <gtest/gtest.h>

#include "console/security/DelegationAuthentificationAS.h"
#include "console/security/MetaInfoDelegationsAuthentification.h"
#include "console/security/ParametresDelegationCas.h"
#include "framework/core/MetaInfo.h"
#include "tests/framework/core/OutilsSerialisation.h"

namespace delegation_as_test
{
const TGUID IdEssai = TGUID::Parse("{0EC6ABB1-AE45-4AC1-8534-7987916F9B60}");

// Nests an object that is not a parameter set where the sets go.
class TDelegationEssaiAS : public TDelegationAuthentificationAS
{
  KV_CLASSE(TDelegationEssaiAS, TDelegationAuthentificationAS)
  using TDelegationAuthentificationAS::TDelegationAuthentificationAS;
  // Only the writing side is replaced; reading stays inherited. The header fields must therefore
  // come in the order the inherited reader takes them, so that the nested object is what gets
  // refused and not a field before it.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    AFormateur->GetMethodesParametrees()->Ecrire(daCAS);
    AFormateur->GetMethodesParametrees()->Ecrire(TypeModesDeLogin{});
    AFormateur->GetMethodesParametrees()->Ecrire(TypeOrdinauxEspaces{});
    AFormateur->WriteBoolean(false);
    // The count of nested objects: one, supplied by the WriteInterface that follows.
    AFormateur->WriteInteger(1);
    // The temporary reference lives until the end of the statement, so the object exists for the
    // whole write.
    AFormateur->WriteInterface(static_cast<IDelegationEduConnectAS*>(NouveauRef<TDelegationEduConnectAS>().get()), AFormat);
  }
};
}  // namespace delegation_as_test

// Ties a creator to the class so that it can be rebuilt from its name. The macro stands outside
// the namespace, hence the qualified names.
KV_CLASSE_IMPL_CREABLE(delegation_as_test::TDelegationEssaiAS, &KvCreerObjet<delegation_as_test::TDelegationEssaiAS>)

namespace delegation_as_test
{
// Writes the object to a byte buffer and reads a new one back from it. Both directions get the
// same format class, TFSTout, and an exception from either side passes through to the caller,
// which the refusal test relies on.
TRef<IInterface> AllerRetour(IInterface* AObjet)
{
  TBytes o = EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInterface(AObjet, TFSTout::Classe()); });
  return DecoderBinaire<TRef<IInterface>>(o, [](TBinaryFormatter& f) { return f.ReadInterface(TFSTout::Classe()); });
}

std::string NomClasse(IInterface* AObjet)
{
  // A cross-cast from the interface to the object behind it. A null pointer, or an object that is
  // no TObject, gives the empty name.
  auto* o = dynamic_cast<TObject*>(AObjet);
  return o ? o->ClassName() : "";
}

TypeOrdinauxEspaces Espaces(std::initializer_list<int> AOrdinaux)
{
  // The cast below checks no range, so callers must pass ordinals that the type can hold.
  TypeOrdinauxEspaces e;
  for (int i : AOrdinaux) e.Inclure(static_cast<TypeOrdinalEspace>(i));
  return e;
}

class DelegationAuthentificationAS : public ::testing::Test
{
protected:
  // Runs once, before the first test of the suite. Without it the lookups by name and the reads
  // would have no declared class to find.
  static void SetUpTestSuite() { DeclarerMetaInfoDelegationsAuthentification(); }
};

TEST_F(DelegationAuthentificationAS, EveryDeclaredClassHasAnInstantiator)
{
  for (const char* nom : {"TParametresDelegationWsFed", "TParametresDelegationSaml", "TParametresDelegationEduConnect",
                          "TParametresDelegationCas", "TDelegationCASAS", "TParametresASDelegationCAS",
                          "TDelegationEduConnectAS", "TParametresASDelegationEduConnect", "TDelegationWsFedAS",
                          "TParametresASDelegationWsFed", "TDelegationSamlAS", "TParametresASDelegationSaml"})
  {
    TRef<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(nom);
    // Fatal, since the next check needs the meta-information; the instantiator check is not, so
    // one run can list several classes without one.
    ASSERT_TRUE(meta) << nom;
    EXPECT_TRUE(Supports<IInstanciateur>(meta)) << nom;
  }
}

TEST_F(DelegationAuthentificationAS, KindsRoundTripWithTheirSets)
{
  struct Cas
  {
    const char* Classe;
    TRef<TDelegationAuthentificationAS> Objet;
    TypeDelegationAuthentification Protocole;
    TypeListeParametresASDelegation Parametres;
  };
  // This set appears twice in the CAS row, so the list read back must hold two entries although
  // one object was written.
  auto casAS = NouveauRef<TParametresASDelegationCAS>();
  casAS->Definir(IdEssai, "CAS académique", true, {ML_ModeEnseignant}, Espaces({0, 255}));
  TypeParamAuthCas pc;
  pc.UrlServeurCas = "https://cas.exemple/cas";
  pc.FiltresCategories[pucPersonnelsTechniques] = {"T1"};
  casAS->DefinirCas("texte cas", pc);
  auto eduAS = NouveauRef<TParametresASDelegationEduConnect>();
  // The opposite extreme to the CAS set: null identifier, empty name, inactive, no modes, no
  // spaces. The empty string in the middle of the chains must keep its place, so three strings
  // come back and not two.
  eduAS->Definir(TGUID{}, "", false, {}, {});
  eduAS->DefinirChaines({"https://a", "", "https://c"});

  const Cas cas[] = {
      {"TDelegationCASAS", NouveauRef<TDelegationCASAS>(), daCAS, {casAS, casAS}},
      {"TDelegationEduConnectAS", NouveauRef<TDelegationEduConnectAS>(), daEduConnect, {eduAS}},
      {"TDelegationWsFedAS", NouveauRef<TDelegationWsFedAS>(), daWsFed, {}},
      {"TDelegationSamlAS", NouveauRef<TDelegationSamlAS>(), daSAML, {}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Classe);
    // The row is const but its reference leads to a modifiable object. What is set here stays in
    // place after the loop, where rows 0 and 1 are written again.
    c.Objet->Definir(c.Protocole, {ML_ModeAdministratif, ML_VieScolaire}, Espaces({7}), true, c.Parametres);
    if (auto* t = dynamic_cast<TDelegationAvecTexteAS*>(c.Objet.get())) t->DefinirTexte("texte du serveur");
    // The cast settles through which base the object becomes an IInterface pointer.
    auto lu = Supports<IDelegationAuthentificationAS>(AllerRetour(static_cast<IDelegationAuthentificationAS*>(c.Objet.get())));
    ASSERT_TRUE(lu);
    EXPECT_EQ(NomClasse(lu.get()), c.Classe);
    EXPECT_EQ(lu->GetProtocole(), c.Protocole);
    EXPECT_EQ(lu->GetModes(), (TypeModesDeLogin{ML_ModeAdministratif, ML_VieScolaire}));
    EXPECT_EQ(lu->GetEspaces(), Espaces({7}));
    EXPECT_TRUE(lu->GetDrapeau());
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(lu->GetParametres().size(), c.Parametres.size());
    for (std::size_t i = 0; i < c.Parametres.size(); ++i)
    {
      EXPECT_EQ(NomClasse(lu->GetParametres()[i].get()), NomClasse(c.Parametres[i].get()));
      EXPECT_EQ(lu->GetParametres()[i]->GetId(), c.Parametres[i]->GetId());
      EXPECT_EQ(lu->GetParametres()[i]->GetNom(), c.Parametres[i]->GetNom());
      EXPECT_EQ(lu->GetParametres()[i]->GetActif(), c.Parametres[i]->GetActif());
      EXPECT_EQ(lu->GetParametres()[i]->GetModes(), c.Parametres[i]->GetModes());
      EXPECT_EQ(lu->GetParametres()[i]->GetEspaces(), c.Parametres[i]->GetEspaces());
    }
    // The dash marks that none of the three interfaces answered, which an empty string could not
    // tell from an empty text. EduConnect is expected to keep it.
    std::string texte = "-";
    if (auto s = Supports<IDelegationSamlAS>(lu)) texte = s->GetTexte();
    if (auto s = Supports<IDelegationWsFedAS>(lu)) texte = s->GetTexte();
    if (auto s = Supports<IDelegationCASAS>(lu)) texte = s->GetTexte();
    EXPECT_EQ(texte, c.Protocole == daEduConnect ? "-" : "texte du serveur");
  }

  auto lu = Supports<IDelegationAuthentificationAS>(AllerRetour(static_cast<IDelegationAuthentificationAS*>(cas[0].Objet.get())));
  // Entry 1 is the second writing of the shared CAS set, so it must be as complete as the first.
  auto casLu = Supports<IParametresASDelegationCAS>(lu->GetParametres()[1]);
  ASSERT_TRUE(casLu);
  EXPECT_EQ(casLu->GetTexte(), "texte cas");
  EXPECT_TRUE(ParamAuthCasIdentiques(casLu->GetParamAuthCas(), pc));
  // Reads one filter directly, so that the check does not rest on ParamAuthCasIdentiques alone.
  EXPECT_EQ(casLu->GetParamAuthCas().FiltresCategories[pucPersonnelsTechniques], TypeValeursFiltre{"T1"});

  lu = Supports<IDelegationAuthentificationAS>(AllerRetour(static_cast<IDelegationAuthentificationAS*>(cas[1].Objet.get())));
  auto eduLu = Supports<IParametresASDelegationEduConnect>(lu->GetParametres()[0]);
  ASSERT_TRUE(eduLu);
  EXPECT_EQ(eduLu->GetChaines(), (std::vector<std::string>{"https://a", "", "https://c"}));
}

TEST_F(DelegationAuthentificationAS, SamlSetWithoutClaimsEndsWithACountOfZero)
{
  auto saml = NouveauRef<TParametresASDelegationSaml>();
  saml->Definir(IdEssai, "IdP", true, {}, {});
  // Alternating booleans and four different texts reveal two neighbouring fields exchanged between
  // writer and reader.
  saml->DefinirSaml({true, false, true, false}, {"t1", "t2", "t3", "t4"}, scs_Erreur, {});
  TBytes o = EncoderBinaire([&](TBinaryFormatter& f) {
    f.WriteInterface(static_cast<IParametresASDelegationSaml*>(saml.get()), TFSTout::Classe());
  });
  // The status (an enumeration takes four bytes), then the count of claims, close the object.
  ASSERT_GE(o.size(), 8u);
  // Low byte first: 03 00 00 00 is scs_Erreur, the four zero bytes after it are the count. The
  // size check above keeps end() - 8 inside the buffer, and a failure prints the whole stream.
  EXPECT_EQ(Hexa(TBytes(o.end() - 8, o.end())), "03 00 00 00 00 00 00 00") << Hexa(o);

  auto lu = Supports<IParametresASDelegationSaml>(AllerRetour(static_cast<IParametresASDelegationSaml*>(saml.get())));
  ASSERT_TRUE(lu);
  EXPECT_TRUE(lu->GetClaims().empty());
  EXPECT_EQ(lu->GetStatutMetadata(), scs_Erreur);
  EXPECT_EQ((std::array<bool, 4>{lu->GetBooleen1(), lu->GetBooleen2(), lu->GetBooleen3(), lu->GetBooleen4()}),
            (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ((std::array<std::string, 4>{lu->GetTexte1(), lu->GetTexte2(), lu->GetTexte3(), lu->GetTexte4()}),
            (std::array<std::string, 4>{"t1", "t2", "t3", "t4"}));

  // Refills the same object. The second claim has an empty value and must still come back as a
  // pair.
  saml->DefinirSaml({}, {}, scs_Contacte, {{"urn:a", "A"}, {"urn:b", ""}});
  lu = Supports<IParametresASDelegationSaml>(AllerRetour(static_cast<IParametresASDelegationSaml*>(saml.get())));
  EXPECT_EQ(lu->GetClaims(), (TypeClaims{{"urn:a", "A"}, {"urn:b", ""}}));
}

TEST_F(DelegationAuthentificationAS, WsFedSetKeepsClaimsAndLoginAddress)
{
  TypeParamAuthWsFed p;
  p.URLMetadataServeur = "https://adfs.exemple/federationmetadata.xml";
  p.UrlLogin = "https://adfs.exemple/adfs/ls/";
  p.Claims = {{"http://schemas/nom", "Nom"}, {"http://schemas/groupe", "Groupe"}};
  p.NamespacesAttributs[auwfNom] = "http://schemas/nom";
  p.FiltresGroupes[pucEleves] = {"G1", "G2"};
  p.LoginDirect = true;
  auto ws = NouveauRef<TParametresASDelegationWsFed>();
  ws->Definir(IdEssai, "ADFS", true, {ML_ModeEnseignant}, Espaces({1, 2}));
  ws->DefinirWsFed(true, "texte", scs_Contacte, p);
  auto lu = Supports<IParametresASDelegationWsFed>(AllerRetour(static_cast<IParametresASDelegationWsFed*>(ws.get())));
  ASSERT_TRUE(lu);
  EXPECT_EQ(NomClasse(lu.get()), "TParametresASDelegationWsFed");
  TypeParamAuthWsFed r = lu->GetParamAuthWsFed();
  EXPECT_EQ(r.UrlLogin, p.UrlLogin);
  EXPECT_EQ(r.Claims, p.Claims);
  EXPECT_EQ(r.URLMetadataServeur, p.URLMetadataServeur);
  EXPECT_EQ(r.NamespacesAttributs, p.NamespacesAttributs);
  EXPECT_EQ(r.FiltresGroupes[pucEleves], (TypeValeursFiltre{"G1", "G2"}));
  EXPECT_TRUE(r.LoginDirect);
  EXPECT_TRUE(lu->GetBooleen());
  EXPECT_EQ(lu->GetTexte(), "texte");
  EXPECT_EQ(lu->GetStatutMetadata(), scs_Contacte);
  EXPECT_EQ(lu->GetEspaces(), Espaces({1, 2}));
}

TEST_F(DelegationAuthentificationAS, ANestedObjectThatIsNotASetIsRefused)
{
  // The fixture declares only the console's classes, so this one is declared here for the reader
  // to find it by name.
  TObjetSerialisable::DeclarerMetaInfoClasse(TDelegationEssaiAS::ClasseStatique());
  auto essai = NouveauRef<TDelegationEssaiAS>();
  // The overridden writer puts the wrong object in the stream without a check, so the cast is
  // refused when the stream is read.
  EXPECT_THROW(AllerRetour(static_cast<IDelegationAuthentificationAS*>(essai.get())), EInvalidCast);
}
}  // namespace delegation_as_test
