// Delegated-authentication settings: the common XML and binary forms, decorations,
// the factory and instantiators, the CAS record (defaults, old and odd nodes,
// identity) and the EduConnect delegation (its own values, the hub's address).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <pugixml.hpp>

#include "console/security/ParametresDelegationAuthentification.h"
#include "console/security/ParametresDelegationCas.h"
#include "console/security/ParametresDelegationEduConnect.h"
#include "framework/application/CustomJournal.h"
#include "framework/application/EmpreinteMd5.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/framework/core/OutilsSerialisation.h"

namespace parametres_delegation_test
{
// The two GUIDs differ on purpose: a reading that swapped the identity and the identifier source
// would fail the comparisons below instead of passing by luck.
const TGUID IdEssai = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
const TGUID SourceEssai = TGUID::Parse("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
// A decoration is attached under an interface it answers.
const TGUID IidDecorationEssai = IDecorationParametresDelegationAuthentification::IID;

// Spaces named "E<n>"; any other name is refused, as the real catalogue does.
class TGenreEspaceEssai : public TObjetInterfacable, public virtual IGenreEspaceAdaptateur
{
  KV_CLASSE(TGenreEspaceEssai, TObjetInterfacable)
  KV_INTERFACES(IGenreEspaceAdaptateur)
  TGenreEspaceEssai() : TObjetInterfacable(true) {}
  // std::to_string takes the ordinal as an integer, so 200 gives "E200" and not a single
  // character.
  std::string NomEspace(std::uint8_t AOrdinal) override { return "E" + std::to_string(AOrdinal); }
  std::uint8_t OrdinalEspace(const std::string& ANom) override
  {
    // The size is tested before the first character is read, so an empty name raises here too. "Z"
    // and a lone "E" are refused by their length.
    if (ANom.size() < 2 || ANom[0] != 'E') throw Exception("Espace inconnu : " + ANom);
    // The digits after the "E" are the ordinal: "E7" gives 7 and "E255" gives 255, the largest
    // value the return type holds.
    return static_cast<std::uint8_t>(std::stoi(ANom.substr(1)));
  }
};

// A decoration that leaves a trace of each call on the node.
class TDecorationEssai : public TDecorateurParametresDelegationAuthentification
{
  KV_CLASSE(TDecorationEssai, TDecorateurParametresDelegationAuthentification)
  void SerialiserDansXml(IDOMNode ANoeud) override { TXMLUtils::AffecterAttribut(ANoeud, "Decoration", "ecrite"); }
  // Keeps what was read, so that a test holding the decoration can see that the delegation's own
  // reading reached it.
  void DeserialiserDepuisXml(IDOMNode ANoeud) override { Lu = TXMLUtils::ValeurAttribut(ANoeud, "Decoration"); }
  std::string Lu;
};

// Answers the decoration interface but cannot be held as an extension.
class TDecorationSansConteneur : public TInterfacedObject,
                                 public virtual IDecorationParametresDelegationAuthentification
{
  KV_CLASSE(TDecorationSansConteneur, TInterfacedObject)
  void SerialiserDansXml(IDOMNode) override { ADD_FAILURE() << "a refused decoration wrote"; }
  void DeserialiserDepuisXml(IDOMNode) override {}
  // Answers the decoration interface first and leaves other GUIDs to the base class. The
  // delegation therefore gets a yes when it asks for the interface, and has to refuse the object
  // on other grounds.
  bool TryGetInterface(const TGUID& AIID, void** AObj) override
  {
    return RepondreInterfaces<IDecorationParametresDelegationAuthentification>(this, AIID, AObj) ||
           TInterfacedObject::TryGetInterface(AIID, AObj);
  }
};

// A journal kept in memory: lines pile up in the order written, for a test to compare as a whole.
// Indentation and headers are dropped, so the expected lines carry neither.
class TJournalEssai : public TObjetInterfacable, public virtual ICustomJournal
{
  KV_CLASSE(TJournalEssai, TObjetInterfacable)
  KV_INTERFACES(ICustomJournal)
  TJournalEssai() : TObjetInterfacable(true) {}
  void Ecrire(const std::string& ATexte) override { Lignes.push_back(ATexte); }
  // Stores the format as it stands and drops the arguments. A message sent this way shows up with
  // its placeholders, not with the values put in.
  void EcrireFormat(const std::string& AFormat, TArgs) override { Lignes.push_back(AFormat); }
  void Indenter() override {}
  void Desindenter() override {}
  // Answers true so that a caller that asks first does not hold back its messages.
  bool Actif() override { return true; }
  void SetActif(bool) override {}
  void SetEntete(const std::string&) override {}
  std::vector<std::string> Lignes;
};
}  // namespace parametres_delegation_test

KV_CLASSE_IMPL(parametres_delegation_test::TGenreEspaceEssai)
KV_CLASSE_IMPL(parametres_delegation_test::TDecorationEssai)
KV_CLASSE_IMPL(parametres_delegation_test::TDecorationSansConteneur)
KV_CLASSE_IMPL(parametres_delegation_test::TJournalEssai)

namespace parametres_delegation_test
{
// The name holds an apostrophe, which takes the XML tests through a character that needs care in a
// quoted attribute. Without AGenre the delegation has no translator between space ordinals and
// names. Callers pass the pointer of a temporary reference, so the translator outlives the call
// only through a reference the delegation takes itself.
TRef<TParametresDelegationCas> NouveauCas(IGenreEspaceAdaptateur* AGenre = nullptr)
{
  return NouveauRef<TParametresDelegationCas>(IdEssai, "Cas de l'ENT", SourceEssai, AGenre);
}

// The element "D" of a new document, for a delegation to write on.
struct TNoeudEssai
{
  // Doc must stay declared before Noeud: members are initialised in that order and Noeud is made
  // from Doc. The node is a mere handle into the document, so the structure has to live as long as
  // the node is used.
  TRef<IDOMDocument> Doc = TXMLUtils::NouveauDocumentAvecRacine("Delegations");
  IDOMNode Noeud = TXMLUtils::AjouterNoeudFils(Doc->DocumentElement(), "D");
};

// Callers keep the result in a variable while they read, since the nodes they pass on belong to
// the document.
TRef<IDOMDocument> Charger(const std::string& AXml) { return ChargerDocumentDom(AXml); }

// Flattens the attributes in document order, as "Protocole=daCAS;Id=...;". Comparing the whole
// string checks the order and the absence of extra attributes as well as the values.
std::string Attributs(IDOMNode ANoeud)
{
  std::string r;
  for (pugi::xml_attribute a : ANoeud.attributes()) r += std::string(a.name()) + "=" + a.value() + ";";
  return r;
}

// Repeated names are kept, so a list written as several elements shows its length and its place
// among the other children.
std::vector<std::string> NomsEnfants(IDOMNode ANoeud)
{
  std::vector<std::string> r;
  for (IDOMNode n : ANoeud.children()) r.push_back(n.name());
  return r;
}

// For the tests that change the common options or the factory. Both are global, so a test that
// touches them without this fixture would leak into those run after it.
class Options : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Without this reset the hub addresses set by one test would remain for the next.
    OptionsCommunProduits = OptionsCommunProduitsDefaut;
    // An instantiator left registered would make later EduConnect delegations wrap a CAS
    // delegation, where other tests build them with an empty factory.
    TFabriqueDelegationAuthentification::Vider();
  }
};

// ---------------------------------------------------------------------------
// The common XML form.

TEST(ParametresDelegationAuthentification, CommonAttributesByCase)
{
  // Attendus holds just what follows the attributes common to the cases; Enfants lists the child
  // elements in order.
  struct Cas
  {
    const char* Nom;
    bool Actif;
    bool AvecTraducteur;
    TypeOrdinauxEspaces Espaces;
    TypeModesDeLogin Modes;
    bool Complet;
    const char* Attendus;
    std::vector<std::string> Enfants;
  };
  TypeOrdinauxEspaces espaces;
  // 200 goes in before 3, yet "E3 E200" is expected: the written order comes from the ordinals,
  // not from the order of insertion.
  espaces.Inclure(static_cast<TypeOrdinalEspace>(200));
  espaces.Inclure(static_cast<TypeOrdinalEspace>(3));
  // The identifier source is not among these attributes. It is written as a child element, and
  // just in the complete form.
  const std::string base = "Protocole=daCAS;Id=" + IdEssai.ToString() + ";Nom=Cas de l'ENT;";
  const Cas cas[] = {
      {"inactive, nothing else", false, true, {}, {}, false, "", {}},
      {"active", true, false, {}, {}, false, "Actif=true;", {}},
      {"spaces without translator", false, false, espaces, {}, false, "", {}},
      {"spaces in ordinal order", false, true, espaces, {}, false, "Espaces=E3 E200;", {}},
      {"modes joined by one blank", false, false, {}, {ML_VieScolaire, ML_ModeAdministratif}, false,
       "Modes=ML_ModeAdministratif ML_VieScolaire;", {}},
      {"complete: source and decorations", false, false, {}, {}, true, "Decoration=ecrite;",
       {"IdSourceIdentifiant"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // With a null translator the spaces cannot be named, so the attribute is left out altogether
    // rather than written empty or as numbers.
    auto d = NouveauCas(c.AvecTraducteur ? NouveauRef<TGenreEspaceEssai>().get() : nullptr);
    d->SetActif(c.Actif);
    d->SetEspaces(c.Espaces);
    d->SetModes(c.Modes);
    // The decoration is attached in every case, but "Decoration=ecrite" is expected in the last
    // one alone: an incomplete writing must not call the decorations.
    d->AjouterDecoration(IidDecorationEssai, NouveauRef<TDecorationEssai>().get());
    TNoeudEssai n;
    // The base form alone: the CAS record would add its children when complete.
    d->TParametresDelegationAuthentification::SerialiserDansXml(n.Noeud, c.Complet);
    // An inactive delegation has no Actif attribute at all; writing "Actif=false" would break this
    // comparison.
    EXPECT_EQ(Attributs(n.Noeud), base + c.Attendus);
    EXPECT_EQ(NomsEnfants(n.Noeud), c.Enfants);
    if (c.Complet)
    {
      // The name of the child was checked above; this checks that its text is the source and not
      // the delegation's identity.
      EXPECT_EQ(TXMLUtils::ValeurTexte(n.Noeud, "IdSourceIdentifiant", ""), SourceEssai.ToString());
    }
  }
}

TEST(ParametresDelegationAuthentification, ReadingByVersionAndOddAttributes)
{
  const std::string id = IdEssai.ToString();
  const std::string source = SourceEssai.ToString();
  struct Cas
  {
    // Modes and Espaces hold bare ordinals, so that the loops below can test membership over the
    // whole range.
    const char* Nom;
    std::string Xml;
    std::int32_t Version;
    TGUID Id;
    TGUID Source;
    bool Actif;
    std::vector<int> Modes;
    std::vector<int> Espaces;
  };
  // The identity expected from a version 2 node: the MD5 of the name, laid out as a GUID. The same
  // name thus gives the same identity at each reading.
  const TGUID md5 = TGUID::Depuis(EmpreinteMd5EnGuid("Cas de l'ENT"));
  // The first two nodes differ in the case of Actif and in the version they are read with. In
  // version 3 "TRUE" counts as true whatever its case. In version 2 the Id attribute goes to the
  // source, the IdSourceIdentifiant child is ignored, and the Actif attribute has no effect. In
  // the spaces case "Z" makes the translator raise, yet the reading goes on to "E255", so a
  // refused name does not cost the ones after it.
  const Cas cas[] = {
      {"version 3: Id is the identity, the source is a child",
       "<D Protocole='daCAS' Id='" + id + "' Nom='Cas de l&apos;ENT' Actif='TRUE'><IdSourceIdentifiant>" + source +
           "</IdSourceIdentifiant></D>",
       3, IdEssai, SourceEssai, true, {}, {}},
      {"version 2: Id is the source and the identity comes from the name",
       "<D Protocole='daCAS' Id='" + id + "' Nom='Cas de l&apos;ENT' Actif='true'><IdSourceIdentifiant>" + source +
           "</IdSourceIdentifiant></D>",
       2, md5, IdEssai, false, {}, {}},
      {"\"1\" is active, two blanks between modes, unknown parts skipped",
       "<D Protocole='daCAS' Id='" + id + "' Nom='x' Actif='1' Modes='ML_ModeEnseignant  ML_VieScolaire ML_Autre'/>",
       3, IdEssai, TGUID{}, true, {1, 2}, {}},
      {"spaces the catalogue refuses are skipped", "<D Protocole='daCAS' Id='" + id + "' Nom='x' Espaces='E7 Z E255'/>",
       3, IdEssai, TGUID{}, false, {}, {7, 255}},
      {"\"oui\" is not active", "<D Protocole='daCAS' Id='" + id + "' Nom='x' Actif='oui'/>", 3, IdEssai, TGUID{},
       false, {}, {}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Built with an empty identity, name and source, so the values found afterwards can come from
    // nowhere but the node.
    auto d = NouveauRef<TParametresDelegationCas>(TGUID{}, "", TGUID{}, NouveauRef<TGenreEspaceEssai>().get());
    auto doc = Charger(c.Xml);
    // Goes through the CAS delegation's own reading, not the base form alone: a node without any
    // CAS element must be read without raising.
    d->DeserialiserDepuisXml(doc->DocumentElement(), c.Version);
    EXPECT_EQ(d->GetProtocole(), daCAS);
    EXPECT_EQ(d->GetId(), c.Id);
    EXPECT_EQ(d->GetIdSourceIdentifiant(), c.Source);
    EXPECT_EQ(d->GetActif(), c.Actif);
    // Tests the three modes both ways, so a mode set by mistake fails as much as a missing one.
    for (int m = 0; m < 3; ++m)
      EXPECT_EQ(d->GetModes().Contient(static_cast<TypeModeDeLogin>(m)),
                std::find(c.Modes.begin(), c.Modes.end(), m) != c.Modes.end())
          << "mode " << m;
    // The counter is an int because the range runs up to 255: an eight-bit counter would wrap to 0
    // and never end the loop.
    for (int e = 0; e < 256; ++e)
      EXPECT_EQ(d->GetEspaces().Contient(static_cast<TypeOrdinalEspace>(e)),
                std::find(c.Espaces.begin(), c.Espaces.end(), e) != c.Espaces.end())
          << "space " << e;
  }
}

TEST(ParametresDelegationAuthentification, UnknownProtocolStopsTheBaseValues)
{
  auto d = NouveauCas();
  // Each attribute differs from what the delegation already holds, so any value read after the
  // unknown protocol would show.
  auto doc = Charger("<D Protocole='daKerberos' Id='{00000000-0000-0000-0000-000000000001}' Nom='autre' Actif='true'"
                     " Modes='ML_VieScolaire'/>");
  d->TParametresDelegationAuthentification::DeserialiserDepuisXml(doc->DocumentElement(), 3);
  // The protocol itself does change: it falls back to daAucune rather than keeping daCAS. The
  // checks below show that identity, name, flag and modes are left as they were.
  EXPECT_EQ(d->GetProtocole(), daAucune);
  EXPECT_EQ(d->GetId(), IdEssai);
  EXPECT_EQ(d->GetNom(), "Cas de l'ENT");
  EXPECT_FALSE(d->GetActif());
  EXPECT_TRUE(d->GetModes().EstVide());
}

TEST(ParametresDelegationAuthentification, SpacesAndModesAlreadySetStaySet)
{
  auto d = NouveauCas(NouveauRef<TGenreEspaceEssai>().get());
  TypeOrdinauxEspaces e;
  e.Inclure(static_cast<TypeOrdinalEspace>(9));
  d->SetEspaces(e);
  d->SetModes({ML_ModeAdministratif});
  // The node names one space and one mode, neither of them held yet. Reading adds to the sets:
  // spaces go from {9} to {1, 9}. To get a node's values alone, read into a delegation whose sets
  // are empty.
  auto doc = Charger("<D Protocole='daCAS' Id='" + IdEssai.ToString() + "' Nom='x' Espaces='E1' Modes='ML_VieScolaire'/>");
  d->TParametresDelegationAuthentification::DeserialiserDepuisXml(doc->DocumentElement(), 3);
  EXPECT_TRUE(d->GetEspaces().Contient(static_cast<TypeOrdinalEspace>(9)));
  EXPECT_TRUE(d->GetEspaces().Contient(static_cast<TypeOrdinalEspace>(1)));
  EXPECT_TRUE(d->GetModes().Contient(ML_ModeAdministratif));
  EXPECT_TRUE(d->GetModes().Contient(ML_VieScolaire));
}

TEST(ParametresDelegationAuthentification, MalformedGuidRaisesAfterTheFieldsReadBefore)
{
  auto d = NouveauCas();
  auto doc = Charger("<D Protocole='daEduConnect' Id='pas-un-guid' Nom='x'/>");
  EXPECT_THROW(d->TParametresDelegationAuthentification::DeserialiserDepuisXml(doc->DocumentElement(), 3), EConvertError);
  // The order of reading is visible here: the protocol is already replaced when the identity
  // fails, while the name, read after it, is still the old one. A caller that catches the error
  // holds a half-read delegation.
  EXPECT_EQ(d->GetProtocole(), daEduConnect);
  EXPECT_EQ(d->GetNom(), "Cas de l'ENT");

  auto d2 = NouveauCas();
  auto doc2 = Charger("<D Protocole='daCAS' Id='" + IdEssai.ToString() +
                      "' Nom='lu'><IdSourceIdentifiant>{zz}</IdSourceIdentifiant></D>");
  EXPECT_THROW(d2->TParametresDelegationAuthentification::DeserialiserDepuisXml(doc2->DocumentElement(), 3),
               EConvertError);
  // The source is read after the name, so a malformed source leaves the new name in place.
  EXPECT_EQ(d2->GetNom(), "lu");
}

TEST(ParametresDelegationAuthentification, DecorationsAttachedInOrderAndReadBack)
{
  auto d = NouveauCas();
  // Not holdable as an extension: ignored, not listed, and the GUID stays free.
  TRef<TDecorationSansConteneur> refusee(new TDecorationSansConteneur);
  // Refusing raises nothing. The object answers the interface but is not built on the decorator
  // class, and the same GUID is given again just below.
  d->AjouterDecoration(IidDecorationEssai, refusee.get());
  auto decoration = NouveauRef<TDecorationEssai>();
  d->AjouterDecoration(IidDecorationEssai, decoration.get());
  auto entite = NouveauRef<TDecorationParametresAvecEntityId>("urn:entite");
  d->AjouterDecoration(IDecorationParametresAvecEntityId::IID, entite.get());
  // Two and not three: the refused object left no entry. The stop is an ASSERT because the next
  // lines index the list.
  ASSERT_EQ(d->Decorations().size(), 2u);
  EXPECT_EQ(d->Decorations()[0], IidDecorationEssai);
  EXPECT_EQ(d->Decorations()[1], IDecorationParametresAvecEntityId::IID);
  // The question is put to the delegation, not to the decoration: once attached, a decoration's
  // interface is reached through the object it extends.
  auto e = Supports<IDecorationParametresAvecEntityId>(static_cast<IParametresDelegationAuthentification*>(d.get()));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetEntityId(), "urn:entite");

  auto doc = Charger("<D Protocole='daCAS' Id='" + IdEssai.ToString() + "' Nom='x' Decoration='relue'/>");
  d->TParametresDelegationAuthentification::DeserialiserDepuisXml(doc->DocumentElement(), 3);
  // Reading has no complete flag, so unlike writing it passes the node on to the decorations
  // without being asked.
  EXPECT_EQ(decoration->Lu, "relue");
}

TEST(ParametresDelegationAuthentification, IdentityAcrossKindsRaises)
{
  auto cas = NouveauCas();
  auto edu = NouveauRef<TParametresDelegationEduConnect>(IdEssai, "x", TGUID{}, nullptr);
  try
  {
    // Comparing two kinds is treated as a misuse and raises. A caller that may hold different
    // kinds should ask MemeProtocole first, which answers false for the same pair.
    cas->EstIdentique(edu.get());
    ADD_FAILURE() << "nothing raised";
  }
  catch (const Exception& e)
  {
    // The protocol of the delegation asked comes first, the other one second.
    EXPECT_EQ(e.Message(), "Protocole incorrect :daCAS <> daEduConnect");
  }
  EXPECT_FALSE(cas->MemeProtocole(edu.get()));
  // The two differ in identity and name and still count as identical: the comparison is about
  // settings, not about which record holds them.
  EXPECT_TRUE(edu->EstIdentique(NouveauRef<TParametresDelegationEduConnect>(TGUID{}, "y", TGUID{}, nullptr).get()));
}

// ---------------------------------------------------------------------------
// Factory, instantiators, meta-information and the binary form.

TEST_F(Options, FactoryAnswersOnlyForRegisteredKinds)
{
  // A protocol nobody registered gives a null result, not an exception, so callers must test what
  // they get.
  EXPECT_FALSE(TFabriqueDelegationAuthentification::InstancierParametres(daCAS, IdEssai, "x", SourceEssai));
  TFabriqueDelegationAuthentification::Enregistrer(
      daCAS, NouveauRef<TInstanciateurParametresDelegationCas>(TParametresDelegationCas::ClasseStatique()).get());
  auto d = TFabriqueDelegationAuthentification::InstancierParametres(daCAS, IdEssai, "", SourceEssai);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetProtocole(), daCAS);
  // The empty name was replaced by a default on the way. The EduConnect delegation has no such
  // default, as the next test shows.
  EXPECT_EQ(d->GetNom(), "CAS");
  EXPECT_EQ(d->GetId(), IdEssai);
  EXPECT_EQ(d->GetIdSourceIdentifiant(), SourceEssai);
  // Registering one protocol opens no other: the lookup goes by the exact protocol.
  EXPECT_FALSE(TFabriqueDelegationAuthentification::InstancierParametres(daSAML, IdEssai, "x", SourceEssai));
}

TEST_F(Options, EduConnectWrapsACasDelegationOnlyWhenOneIsRegistered)
{
  // Built before anything is registered, so there is no CAS delegation to wrap. The construction
  // still succeeds and GetParametresCas answers null.
  auto sans = NouveauRef<TParametresDelegationEduConnect>(IdEssai, "", SourceEssai, nullptr);
  EXPECT_FALSE(sans->GetParametresCas());
  EXPECT_EQ(sans->GetNom(), "");

  TFabriqueDelegationAuthentification::Enregistrer(
      daCAS, NouveauRef<TInstanciateurParametresDelegationCas>(TParametresDelegationCas::ClasseStatique()).get());
  struct Cas
  {
    const char* Production;
    const char* Hote;
  };
  // The production hub is used for "true" and "1"; an empty text, "false" and "oui" lead to
  // pre-production. An unclear setting therefore falls on the pre-production side.
  const Cas cas[] = {{"", "https://pre"}, {"false", "https://pre"}, {"true", "https://prod"},
                     {"1", "https://prod"}, {"oui", "https://pre"}};
  OptionsCommunProduits.HubDelegationAuthentification.urlHubProduction = "https://prod";
  OptionsCommunProduits.HubDelegationAuthentification.urlHubPreProduction = "https://pre";
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Production);
    // Set before the delegation is built, and a new delegation is built for each case, so no
    // address carries over from the case before.
    OptionsCommunProduits.HubDelegationAuthentification.serveurProduction = c.Production;
    auto d = NouveauRef<TParametresDelegationEduConnect>(IdEssai, "ENT", SourceEssai, nullptr);
    ASSERT_TRUE(d->GetParametresCas());
    TypeParamAuthCas p = d->GetParametresCas()->GetParamAuthCas();
    EXPECT_EQ(p.UrlServeurCas, std::string(c.Hote) + "/EduConnect/cas");
    EXPECT_TRUE(p.LoginDirect);
    EXPECT_EQ(d->GetParametresCas()->GetNom(), "ENT");
    // The wrapped delegation follows the identifier source.
    d->Initialiser(IdEssai, "ENT", IdEssai);
    EXPECT_EQ(d->GetParametresCas()->GetIdSourceIdentifiant(), IdEssai);
  }
}

TEST(ParametresDelegationAuthentification, BinaryFormRoundTripsByClassName)
{
  auto cas = NouveauCas();
  // A copy is changed and then handed back through SetParamAuthCas. It is kept to the end of the
  // test as the reference for the record read back.
  TypeParamAuthCas p = cas->GetParamAuthCas();
  p.UrlServeurCas = "https://cas.exemple/cas";
  p.ModePremiereConnexion = mpcRefuserAcces;
  p.FiltresCategories[pucPersonnelsTechniques] = {"Technique"};
  p.ErreursAEnvoyer = {eCAS_Conf_RNE, eEduConnect_ErreurKovalin};
  cas->SetParamAuthCas(p);
  cas->SetActif(true);  // not part of the binary form

  auto edu = NouveauRef<TParametresDelegationEduConnect>(IdEssai, "ENT", SourceEssai, nullptr);
  edu->SetPilote(true);  // nor is this

  // Both objects are written through their common interface, so the stream itself must say which
  // class to create when reading.
  TBytes o = EncoderBinaire([&](TBinaryFormatter& f) {
    f.WriteInterface(static_cast<IParametresDelegationAuthentification*>(cas.get()), TFSTout::Classe());
    f.WriteInterface(static_cast<IParametresDelegationAuthentification*>(edu.get()), TFSTout::Classe());
  });
  auto lus = DecoderBinaire<std::vector<TRef<IInterface>>>(o, [](TBinaryFormatter& f) {
    std::vector<TRef<IInterface>> r;
    // Reads must follow the order of the writes: the CAS delegation first, then EduConnect.
    r.push_back(f.ReadInterface(TFSTout::Classe()));
    r.push_back(f.ReadInterface(TFSTout::Classe()));
    return r;
  });
  // Asking for the CAS interface proves that the right class was created, not just some
  // delegation.
  auto casLu = Supports<IParametresDelegationAuthentificationCAS>(lus[0]);
  ASSERT_TRUE(casLu);
  EXPECT_EQ(casLu->GetId(), IdEssai);
  EXPECT_EQ(casLu->GetNom(), "Cas de l'ENT");
  EXPECT_EQ(casLu->GetIdSourceIdentifiant(), SourceEssai);
  // The flag was true when written. It comes back false because the reader creates a new object
  // and nothing in the stream sets it.
  EXPECT_FALSE(casLu->GetActif());
  // Compared both ways, here and on the next line, because a comparison of error lists that
  // accepts a larger list on one side would miss a difference seen from the other.
  EXPECT_TRUE(ParamAuthCasIdentiques(casLu->GetParamAuthCas(), p));
  EXPECT_TRUE(ParamAuthCasIdentiques(p, casLu->GetParamAuthCas()));
  EXPECT_TRUE(casLu->EstIdentique(cas.get()));

  auto eduLu = Supports<IParametresDelegationAuthentificationEduConnect>(lus[1]);
  ASSERT_TRUE(eduLu);
  EXPECT_EQ(eduLu->GetProtocole(), daEduConnect);
  EXPECT_EQ(eduLu->GetIdSourceIdentifiant(), SourceEssai);
  EXPECT_FALSE(eduLu->GetPilote());
}

// ---------------------------------------------------------------------------
// The CAS record.

TEST(TypeParamAuthCas, FreshRecordWritesItsDefaults)
{
  TypeParamAuthCas p;
  TNoeudEssai n;
  p.SerialiserDansXml(n.Noeud);
  // Each entry is a path below the node and its text. A path that ends in Valeur gives the first
  // value of a filter list, so lists of several values need the separate check below.
  const std::vector<std::pair<const char*, const char*>> attendus = {
      {"Version", "1"},
      {"IDModeleConfig", "0"},
      {"LoginDirectToutLeTemps", "true"},
      {"ConfigStandard", "true"},
      {"ModePremiereConnexion", "ChercherParIdentite"},
      {"NomAttributLogin", "login"},
      {"NomAttributCategories", "categories"},
      {"NomAttributNom", "nom"},
      {"NomAttributPrenom", "prenom"},
      {"NomAttributDateNaissance", "dateNaissance"},
      {"NomAttributCodePostal", "codePostal"},
      {"NomAttributIdProduit", "idMirelto"},
      {"IdentifiantIntegrateur", "Aucun"},
      {"FiltresProfesseurs/Valeur", "National_3"},
      {"FiltresEleves/Valeur", "National_1"},
      {"FiltresParents/Valeur", "National_2"},
      {"FiltresInspecteurs/Valeur", "National_7"},
      {"ActiverEMail", "false"},
  };
  // The fallback "?" is none of the expected values, so a missing element fails instead of passing
  // for an empty one.
  for (auto [chemin, valeur] : attendus) EXPECT_EQ(TXMLUtils::ValeurTexte(n.Noeud, chemin, "?"), valeur) << chemin;
  EXPECT_EQ(LireValeursFiltre(n.Noeud, "FiltresPersonnelsAdministratifs"),
            (TypeValeursFiltre{"National_4", "National_5", "National_6"}));
  // Every profile element is written, empty or not.
  for (const char* nom : NomsElementsFiltresProfils) EXPECT_TRUE(n.Noeud.child(nom)) << nom;

  // One bit per error, at the position of its ordinal. With the count beside it, a name written
  // twice is caught: the mask would not change but the count would.
  std::uint64_t bits = 0;
  int nombre = 0;
  for (IDOMNode e : n.Noeud.child("ErreursAEnvoyer").children("TypeErreurCAS"))
  {
    std::int64_t v = 0;
    // Stops the test on an unknown name, because v would not hold a usable shift for the next
    // line.
    ASSERT_TRUE(TypeInfo<TypeErreurCAS>()->ValeurDuNom(e.text().get(), v)) << e.text().get();
    bits |= std::uint64_t{1} << v;
    ++nombre;
  }
  EXPECT_EQ(nombre, 13);
  // Bits 11 to 17 and 24 to 29 are set: seven errors and six, which agrees with the count of 13.
  // Inserting a value early in the enumeration shifts these bits and breaks the check.
  EXPECT_EQ(bits, 0x3F03F800u);
}

TEST(TypeParamAuthCas, ReadingOddAndOlderNodes)
{
  struct Cas
  {
    const char* Nom;
    const char* Xml;
    // A function per case, since each node is judged on different fields.
    std::function<void(const TypeParamAuthCas&)> Verifier;
  };
  const Cas cas[] = {
      {"missing ConfigStandard is standard, missing Booleans false", "<Cas/>",
       [](const TypeParamAuthCas& p) {
         // A missing element does not have one common meaning. The standard configuration counts
         // as on, other flags as off, attribute names take their defaults, and filter lists end up
         // empty even where a fresh record has values.
         EXPECT_TRUE(p.ConfigStandard);
         EXPECT_FALSE(p.DirectToutLeTemps);
         EXPECT_EQ(p.NomsAttributs[aucNom], "nom");
         // The record held another set before reading, so a missing list means a return to the
         // default errors. An empty list element, tested below, keeps the held set instead.
         EXPECT_EQ(p.ErreursAEnvoyer, ErreursAEnvoyerCasParDefaut());
         EXPECT_TRUE(p.FiltresCategories[pucProfesseurs].empty());
       }},
      {"names compared exactly", "<Cas><ModePremiereConnexion>doubleauth</ModePremiereConnexion>"
                                 "<IdentifiantIntegrateur>kosmos</IdentifiantIntegrateur></Cas>",
       [](const TypeParamAuthCas& p) {
         // A different case makes the name unknown. The value then falls back to the default,
         // without an exception.
         EXPECT_EQ(p.ModePremiereConnexion, mpcChercherParIdentite);
         EXPECT_EQ(p.IdentifiantIntegrateur, DEIP_Aucun);
       }},
      {"exact names", "<Cas><ModePremiereConnexion>DoubleAuth</ModePremiereConnexion>"
                      "<IdentifiantIntegrateur>Kosmos</IdentifiantIntegrateur><ConfigStandard>FALSE</ConfigStandard>"
                      "<LoginDirect>1</LoginDirect></Cas>",
       [](const TypeParamAuthCas& p) {
         EXPECT_EQ(p.ModePremiereConnexion, mpcDoubleAuth);
         EXPECT_EQ(p.IdentifiantIntegrateur, DEIP_Kosmos);
         // "FALSE" switches off a flag that would be on if the element were missing, so the
         // element has to be written to record a custom configuration.
         EXPECT_FALSE(p.ConfigStandard);
         EXPECT_TRUE(p.LoginDirect);
       }},
      {"an empty attribute name stays empty, a text model number reads 0",
       "<Cas><NomAttributNom/><IDModeleConfig>douze</IDModeleConfig></Cas>",
       [](const TypeParamAuthCas& p) {
         // An element that is present but empty is a choice and is kept; the next line shows a
         // missing one taking its default name.
         EXPECT_EQ(p.NomsAttributs[aucNom], "");
         EXPECT_EQ(p.NomsAttributs[aucPrenom], "prenom");
         // Text that is not a number gives 0 and raises nothing, unlike a malformed GUID.
         EXPECT_EQ(p.IDModeleConfig, 0u);
       }},
      {"an empty error list keeps the errors held", "<Cas><ErreursAEnvoyer/></Cas>",
       [](const TypeParamAuthCas& p) { EXPECT_EQ(p.ErreursAEnvoyer, TypeListeErreursCAS{eCAS_Conf_Autres}); }},
      {"a listed set replaces them", "<Cas><ErreursAEnvoyer><TypeErreurCAS>eCAS_TicketManquant</TypeErreurCAS>"
                                     "</ErreursAEnvoyer></Cas>",
       [](const TypeParamAuthCas& p) { EXPECT_EQ(p.ErreursAEnvoyer, TypeListeErreursCAS{eCAS_TicketManquant}); }},
      {"older single staff list fills the administrative staff's",
       "<Cas><FiltresPersonnels><Valeur>P1</Valeur><Valeur>P2</Valeur></FiltresPersonnels>"
       "<FiltresPersonnelsTechinques><Valeur>T</Valeur></FiltresPersonnelsTechinques></Cas>",
       [](const TypeParamAuthCas& p) {
         EXPECT_EQ(p.FiltresCategories[pucPersonnelsAdministratifs], (TypeValeursFiltre{"P1", "P2"}));
         // The element for the technical staff is spelt FiltresPersonnelsTechinques in the node.
         // The reader matches that spelling, so correcting it on one side would lose the list.
         EXPECT_EQ(p.FiltresCategories[pucPersonnelsTechniques], TypeValeursFiltre{"T"});
       }},
      {"the newer list wins over the older one",
       "<Cas><FiltresPersonnels><Valeur>P1</Valeur></FiltresPersonnels>"
       "<FiltresPersonnelsAdministratifs><Valeur>A</Valeur></FiltresPersonnelsAdministratifs></Cas>",
       [](const TypeParamAuthCas& p) {
         // The older list is a fallback and not an addition: "P1" does not appear beside "A".
         EXPECT_EQ(p.FiltresCategories[pucPersonnelsAdministratifs], TypeValeursFiltre{"A"});
       }},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TypeParamAuthCas p;
    // Neither empty nor the default set, so the cases can tell apart errors that were kept, reset
    // or replaced.
    p.ErreursAEnvoyer = {eCAS_Conf_Autres};
    auto doc = Charger(c.Xml);
    p.DeserialiserDepuisXml(doc->DocumentElement(), nullptr);
    c.Verifier(p);
  }
}

TEST(TypeParamAuthCas, UnknownErrorNamesGoToTheJournal)
{
  auto journal = NouveauRef<TJournalEssai>();
  TypeParamAuthCas p;
  auto doc = Charger("<Cas><ErreursAEnvoyer><TypeErreurCAS>eCAS_Inexistante</TypeErreurCAS>"
                     "<TypeErreurCAS>eEduConnect_Academie</TypeErreurCAS></ErreursAEnvoyer></Cas>");
  p.DeserialiserDepuisXml(doc->DocumentElement(), journal.get());
  // The unknown name is dropped and the one after it is still read. The result replaces the
  // default errors the record started with.
  EXPECT_EQ(p.ErreursAEnvoyer, TypeListeErreursCAS{eEduConnect_Academie});
  // Comparing the whole list also shows that the known name left no line.
  EXPECT_EQ(journal->Lignes,
            std::vector<std::string>{"TypeParamAuthCas : Erreur désérialisation valeur TypeErreurCAS : eCAS_Inexistante"});
  // Without a journal the name is skipped silently.
  p.DeserialiserDepuisXml(doc->DocumentElement(), nullptr);
}

TEST(TypeParamAuthCas, RoundTripKeepsEveryField)
{
  TypeParamAuthCas p;
  // Above 2147483647, the largest signed 32-bit value, and within the unsigned range, so a
  // conversion through a signed type would be noticed.
  p.IDModeleConfig = 4000000000u;
  p.ModelePersonnalisee = p.LoginDirect = p.AccesInviteSansCAS = p.DirectPasDeReponse = true;
  p.DirectToutLeTemps = p.ConfigStandard = false;
  p.UrlServeurCas = "https://s";
  p.UrlLoginCas = "https://l";
  p.UrlValidationCas = "https://v";
  p.ModePremiereConnexion = mpcChercherParIdProduit;
  p.UtiliserAttributLogin = true;
  p.NomsAttributs[aucCodePostal] = "cp";
  p.IdentifiantIntegrateur = DEIP_Kosmos;
  p.FiltresCategories[pucInconnu] = {"x", "y"};
  p.FiltresCategories[pucPersonnelsTechniques] = {"t"};
  // Emptied because a fresh record has three values here. The empty list must survive the trip and
  // not come back as the default.
  p.FiltresCategories[pucPersonnelsAdministratifs].clear();
  p.ActiverEMail = true;
  p.AdresseEMail = "cas@exemple.fr";
  p.ErreursAEnvoyer = {eCAS_IdentifiantSujet, eEduConnect_ErreurKovalin};
  TNoeudEssai n;
  p.SerialiserDansXml(n.Noeud);
  // Starts from the defaults, so a field left out of the writing or the reading keeps its default
  // and differs from p.
  TypeParamAuthCas lu;
  lu.DeserialiserDepuisXml(n.Noeud, nullptr);
  EXPECT_TRUE(ParamAuthCasIdentiques(lu, p));
  EXPECT_TRUE(ParamAuthCasIdentiques(p, lu));
  EXPECT_EQ(lu.IDModeleConfig, 4000000000u);
  EXPECT_EQ(lu.FiltresCategories[pucPersonnelsTechniques], TypeValeursFiltre{"t"});
  EXPECT_TRUE(lu.FiltresCategories[pucPersonnelsAdministratifs].empty());
}

TEST(ParametresDelegationCas, IdentityAndSameServer)
{
  auto a = NouveauCas();
  auto b = NouveauCas();
  TypeParamAuthCas p = a->GetParamAuthCas();
  p.FiltresCategories[pucEleves] = {"E1", "E2"};
  a->SetParamAuthCas(p);
  p.FiltresCategories[pucEleves] = {"E2", "E1"};
  b->SetParamAuthCas(p);
  EXPECT_TRUE(a->EstIdentique(b.get())) << "list order is not a setting";

  // Both lists have two entries and everything in the second is in the first, so neither the size
  // nor a one-way search from this side tells them apart. "E1", missing here, makes the
  // difference.
  p.FiltresCategories[pucEleves] = {"E2", "E2"};
  b->SetParamAuthCas(p);
  EXPECT_FALSE(a->EstIdentique(b.get()));

  // Errors: those of this delegation must be in the other's, not the reverse.
  p = a->GetParamAuthCas();
  // Starts from the first delegation's record, so the filters agree again and this one added error
  // is the sole difference.
  p.ErreursAEnvoyer.Inclure(eCAS_Conf_RNE);
  b->SetParamAuthCas(p);
  EXPECT_TRUE(a->EstIdentique(b.get()));
  EXPECT_FALSE(b->EstIdentique(a.get()));

  struct Cas
  {
    const char* Nom;
    bool StandardA, StandardB;
    const char* ServeurB;
    const char* LoginB;
    bool Attendu;
  };
  const Cas cas[] = {{"standard, same server", true, true, "https://s", "", true},
                     {"standard, other server", true, true, "https://autre", "", false},
                     {"standard against custom", true, false, "https://s", "https://l", false},
                     {"custom, same addresses", false, false, "https://autre", "https://l", true},
                     {"custom, other login", false, false, "https://s", "https://autre", false}};
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TypeParamAuthCas pa;
    pa.ConfigStandard = c.StandardA;
    pa.UrlServeurCas = "https://s";
    pa.UrlLoginCas = "https://l";
    // Copied from the first record, so the fields not listed in the table are equal and cannot
    // decide the answer.
    TypeParamAuthCas pb = pa;
    pb.ConfigStandard = c.StandardB;
    pb.UrlServeurCas = c.ServeurB;
    pb.UrlLoginCas = c.LoginB;
    a->SetParamAuthCas(pa);
    b->SetParamAuthCas(pb);
    EXPECT_EQ(a->MemeProtocole(b.get()), c.Attendu);
  }
}

TEST(ParametresDelegationCas, DelegationFormsAndFlags)
{
  auto d = NouveauCas();
  TypeParamAuthCas p = d->GetParamAuthCas();
  p.LoginDirect = true;
  p.DirectToutLeTemps = false;
  d->SetParamAuthCas(p);
  // LoginDirect is set and DirectToutLeTemps is not, and the answer is yes: the second flag is not
  // required for a permanent direct login.
  EXPECT_TRUE(d->EstLoginDirectPermanent());
  d->SetAccesInvite(true);
  // The setter of the delegation writes into the CAS record, so the value travels with that record
  // and is not held twice.
  EXPECT_TRUE(d->GetParamAuthCas().AccesInviteSansCAS);

  TNoeudEssai incomplet;
  d->SerialiserDansXml(incomplet.Noeud, false);
  // Neither the source nor any element of the CAS record is written in the incomplete form, so
  // such a node cannot restore the delegation.
  EXPECT_TRUE(NomsEnfants(incomplet.Noeud).empty());

  TNoeudEssai complet;
  d->SerialiserDansXml(complet.Noeud, true);
  auto lu = NouveauRef<TParametresDelegationCas>(TGUID{}, "", TGUID{}, nullptr);
  lu->DeserialiserDepuisXml(complet.Noeud, 3);
  // Checked in both directions because the errors of one side need only be contained in the
  // other's.
  EXPECT_TRUE(lu->EstIdentique(d.get()));
  EXPECT_TRUE(d->EstIdentique(lu.get()));
  EXPECT_EQ(lu->GetIdSourceIdentifiant(), SourceEssai);

  // Version 2 kept the active flag in a child.
  auto doc = Charger("<D Protocole='daCAS' Id='" + IdEssai.ToString() + "' Nom='x'><ActiverAuth>1</ActiverAuth></D>");
  // The node has no Actif attribute, so the flag can come from nowhere but the child; "1" counts
  // as true there as well.
  lu->DeserialiserDepuisXml(doc->DocumentElement(), 2);
  EXPECT_TRUE(lu->GetActif());

  auto copie = NouveauRef<TParametresDelegationCas>(TGUID{}, "", TGUID{}, nullptr);
  // The copy starts with default settings, so the record must have been carried over for the next
  // check to pass.
  copie->Copier(d.get());
  EXPECT_TRUE(ParamAuthCasIdentiques(copie->GetParamAuthCas(), d->GetParamAuthCas()));
}

// ---------------------------------------------------------------------------
// EduConnect.

TEST(ParametresDelegationEduConnect, OwnValuesOnTheNode)
{
  auto d = NouveauRef<TParametresDelegationEduConnect>(IdEssai, "ENT", SourceEssai, nullptr);
  TNoeudEssai vide;
  d->SerialiserDansXml(vide.Noeud, false);
  // With no pilot flag and no declared address, the node has just the common attributes: a false
  // flag is not written as "false".
  EXPECT_EQ(Attributs(vide.Noeud), "Protocole=daEduConnect;Id=" + IdEssai.ToString() + ";Nom=ENT;");
  EXPECT_TRUE(NomsEnfants(vide.Noeud).empty());

  d->SetPilote(true);
  d->AjouterUrlServiceDeclaree("https://a");
  d->AjouterUrlServiceDeclaree("https://b");
  TNoeudEssai plein;
  d->SerialiserDansXml(plein.Noeud, false);  // written whether complete or not
  // Each address gets its own element under the same name, after Pilote, and in the order added.
  EXPECT_EQ(NomsEnfants(plein.Noeud), (std::vector<std::string>{"Pilote", "UrlServiceDeclaree", "UrlServiceDeclaree"}));

  auto lu = NouveauRef<TParametresDelegationEduConnect>(TGUID{}, "", TGUID{}, nullptr);
  // An address held before reading, to show that the node's list replaces it. This differs from
  // the spaces and modes of the common form, which add up.
  lu->AjouterUrlServiceDeclaree("https://ancienne");
  auto doc = Charger("<D Protocole='daEduConnect' Id='" + IdEssai.ToString() +
                     "' Nom='ENT'><Pilote>TRUE</Pilote><UrlServiceDeclaree>https://1</UrlServiceDeclaree>"
                     "<UrlServiceDeclaree>https://2</UrlServiceDeclaree><UrlServiceDeclaree>https://3</UrlServiceDeclaree></D>");
  lu->DeserialiserDepuisXml(doc->DocumentElement(), 3);
  EXPECT_TRUE(lu->GetPilote());
  EXPECT_EQ(lu->GetUrlsServiceDeclarees(), (std::vector<std::string>{"https://1", "https://2", "https://3"}));

  auto doc2 = Charger("<D Protocole='daEduConnect' Id='" + IdEssai.ToString() + "' Nom='ENT'/>");
  // The same delegation reads a node without these children. A missing Pilote must reset the flag
  // to false and missing addresses must empty the list, or values from the earlier node would
  // remain.
  lu->DeserialiserDepuisXml(doc2->DocumentElement(), 3);
  EXPECT_FALSE(lu->GetPilote());
  EXPECT_TRUE(lu->GetUrlsServiceDeclarees().empty());
}
}  // namespace parametres_delegation_test
