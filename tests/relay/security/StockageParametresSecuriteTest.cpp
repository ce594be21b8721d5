// The security settings node: written and read back, the older form converted with its
// address ranges, a bad number of the older form, and a node of a newer program.
#include <gtest/gtest.h>

#include <cstdlib>

#include <pugixml.hpp>

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/Dates.h"
#include "relay/security/BlackListageClientServeur.h"
#include "relay/security/StockageParametresSecurite.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/relay/security/JournalEvenementsEssai.h"

namespace
{
// Ouvrir plays one start of the program on the settings file; calling it again after the first
// view is gone plays a restart. The journal is registered anew for each test, so its entries start
// empty.
class ParametresSecurite : public EnvironnementIsole
{
protected:
  // A follower's view: the engine, the level and the storage on the settings file.
  struct TSuivi
  {
    // Members are destroyed in reverse order, so the storage goes before the engine and the level
    // it refers to.
    std::unique_ptr<TBlackListageClientServeur> Moteur;
    // Starting level of a view; a test that still finds 3 after a read knows that no level was
    // applied.
    std::int32_t Niveau = 3;
    std::unique_ptr<TStockageParametresSecurite> Stockage;
  };
  std::unique_ptr<TSuivi> Ouvrir()
  {
    auto s = std::make_unique<TSuivi>();
    s->Moteur = std::make_unique<TBlackListageClientServeur>(TypeGenresApplicationKovalin{GAI_ServeurHttp},
                                                             TypeGenresApplicationKovalin{GAI_Client}, std::string());
    // The level callbacks keep this raw pointer. It stays valid after the return because moving
    // the unique_ptr does not move the object it owns.
    TSuivi* p = s.get();
    auto fichier = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
    s->Stockage = std::make_unique<TStockageParametresSecurite>(
        fichier.get(), s->Moteur.get(),
        TStockageParametresSecurite::TNiveauSecurite{[p] { return p->Niveau; }, [p](std::int32_t A) { p->Niveau = A; }});
    return s;
  }
  std::string Fichier() const { return Chemin("Ponteral.xcfg"); }
  void EcrireFichier(const std::string& ANoeud)
  {
    Ecrire(Fichier(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT>" + ANoeud +
                          "</ROOT>");
  }
  // True only when xmllint exits with 0, so the tool must be installed. The quotes keep a path
  // with spaces in one piece.
  bool XmlBienForme() const { return std::system(("xmllint --noout '" + Fichier() + "' 2>/dev/null").c_str()) == 0; }

  TJournalEvenementsEnregistre FJournal;
};

// Gives one line per rule, kind then address, with "-end" added only for a range, so that whole
// lists compare as text.
std::vector<std::string> Textes(const TypeListeIPBlackListage& AListe)
{
  std::vector<std::string> r;
  for (const auto& regle : AListe)
    r.push_back(NomValeurEnum(regle.Genre) + " " + regle.IPDebut.EnChaine() +
                (regle.IPFin.EstVide() ? std::string() : "-" + regle.IPFin.EnChaine()));
  return r;
}
}  // namespace

TEST_F(ParametresSecurite, EcritEtRelit)
{
  {
    // The inner scope destroys the writing view before the file is examined and reopened, so
    // nothing in the second view comes from memory.
    auto s = Ouvrir();
    // The level differs from the starting 3, and prohibition management is turned off from its
    // default of true, so reading back proves more than unchanged defaults.
    s->Niveau = 4;
    s->Moteur->SetFiltrageDesApplications(true);
    s->Moteur->SetGererParInterdiction(false);
    s->Moteur->SetModePasDeBlacklistage(true);
    s->Moteur->SetModeBlackListageMachine(false);
    s->Moteur->SetInterdictionApplication({0x110});
    s->Moteur->SetListeIPBlackListage({{ParametreSecurite_AdresseControlee, TypeAdresseIP("10.0.0.0/8"), {}},
                                       {ParametreSecurite_Erreur, TypeAdresseIP("10.0.0.1"), {}},
                                       {ParametreSecurite_AdresseServeurHttp, TypeAdresseIP("192.168.0.10"),
                                        TypeAdresseIP("192.168.0.20")}});
    s->Stockage->Ecrire();
  }
  EXPECT_TRUE(XmlBienForme());
  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(Fichier().c_str()));
  const pugi::xml_node n = d.document_element().child("ParametresSecuriteClientServeur");
  EXPECT_STREQ(n.attribute("VERSION").value(), "2");
  std::vector<std::string> enfants;
  for (const pugi::xml_node e : n.children()) enfants.push_back(e.name());
  // The comparison is on the exact sequence, so adding, removing or moving an element in the
  // written node changes this test.
  EXPECT_EQ(enfants, (std::vector<std::string>{"NiveauSecurite", "FiltrageDesApplications", "GererParInterdiction",
                                                "InterdictionApplication", "ModePasDeBlacklistage", "ActiverModeMachine",
                                                "AdressesIPBlacklistage"}));
  // The mask is written in decimal: 0x110 is 256 + 16 = 272.
  EXPECT_STREQ(n.child_value("InterdictionApplication"), "272");
  EXPECT_STREQ(n.child_value("GererParInterdiction"), "false");
  const pugi::xml_node regles = n.child("AdressesIPBlacklistage");
  // Three rules were set and two are expected; the one of kind ParametreSecurite_Erreur is the one
  // left out.
  ASSERT_EQ(std::distance(regles.begin(), regles.end()), 2) << "a rule of no readable kind is not written";
  // A rule without an end goes into a single "adresse" attribute, network prefix included, while a
  // range uses "debut" and "fin".
  EXPECT_STREQ(regles.first_child().attribute("adresse").value(), "10.0.0.0/8");
  EXPECT_STREQ(regles.last_child().attribute("debut").value(), "192.168.0.10");
  EXPECT_STREQ(regles.last_child().attribute("fin").value(), "192.168.0.20");

  auto s = Ouvrir();
  s->Stockage->Lire();
  EXPECT_EQ(s->Niveau, 4);
  EXPECT_TRUE(s->Moteur->FiltrageDesApplications());
  EXPECT_FALSE(s->Moteur->GererParInterdiction());
  EXPECT_TRUE(s->Moteur->ModePasDeBlacklistage());
  EXPECT_FALSE(s->Moteur->ModeBlackListageMachine());
  EXPECT_EQ(s->Moteur->InterdictionApplication().FValeur, 0x110u);
  EXPECT_EQ(Textes(s->Moteur->GetListeIPBlackListage()),
            (std::vector<std::string>{"ParametreSecurite_AdresseControlee 10.0.0.0/8",
                                      "ParametreSecurite_AdresseServeurHttp 192.168.0.10-192.168.0.20"}));
  EXPECT_TRUE(s->Moteur->EstUneIpAutorise(TypeAdresseIP("10.20.30.40")));
  EXPECT_FALSE(s->Moteur->EstUneIpAutorise(TypeAdresseIP("11.0.0.1")));
}

// The older node: its ranges, forbidden pairs, options and level, converted to the
// current form at once with its ranges kept, and the older node gone.
TEST_F(ParametresSecurite, AncienneFormeConvertie)
{
  // Entries end with a semicolon and their fields are split by colons. An IP entry gives start,
  // end and kind; the third has no address but two kinds, and describes a forbidden pair. The
  // misspelt "AdresseInderdite" is the form the older text uses and must be kept here, and
  // "AUTRE:x" checks that an unknown entry does not stop the read.
  EcrireFichier(
      "<PARAMETRESSECURITECLIENTSERVEUR><TOUSPARAMETRES>version 1.0;"
      "IP:10.0.0.1:10.0.0.20:ParametreSecuriteClientServeur_AdresseControlee:;"
      "IP:192.168.1.5::ParametreSecuriteClientServeur_AdresseInderdite:;"
      "IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_AdresseClient;"
      "BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:1;NiveauSecurite:4;AUTRE:x;"
      "</TOUSPARAMETRES><MODEPASDEBLACKLISTAGE>true</MODEPASDEBLACKLISTAGE></PARAMETRESSECURITECLIENTSERVEUR>");
  {
    auto s = Ouvrir();
    // Nothing calls Ecrire in this test: Lire itself has to rewrite the file in the current form.
    s->Stockage->Lire();
    EXPECT_EQ(s->Niveau, 4);
    EXPECT_FALSE(s->Moteur->GererParInterdiction());
    EXPECT_TRUE(s->Moteur->FiltrageDesApplications());
    EXPECT_TRUE(s->Moteur->ModePasDeBlacklistage());
    // The server and client pair of the third entry becomes this one bit of the mask.
    EXPECT_EQ(s->Moteur->InterdictionApplication().FValeur, 0x010u);
    EXPECT_TRUE(s->Moteur->EstUneIpAutorise(TypeAdresseIP("10.0.0.20")));
    EXPECT_FALSE(s->Moteur->EstUneIpAutorise(TypeAdresseIP("10.0.0.21")));
  }
  EXPECT_TRUE(XmlBienForme());
  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(Fichier().c_str()));
  // pugixml gives an empty node for a missing child, and an empty node tests as false.
  EXPECT_FALSE(d.document_element().child("PARAMETRESSECURITECLIENTSERVEUR"));
  EXPECT_STREQ(d.document_element().child("ParametresSecuriteClientServeur").attribute("VERSION").value(), "2");

  // The next start reads the current form: the ranges are still there.
  auto s = Ouvrir();
  s->Stockage->Lire();
  // Two rules remain from three IP entries, since the pair without addresses went into the mask.
  // The single address keeps no end, and its kind now has the current spelling.
  EXPECT_EQ(Textes(s->Moteur->GetListeIPBlackListage()),
            (std::vector<std::string>{"ParametreSecurite_AdresseControlee 10.0.0.1-10.0.0.20",
                                      "ParametreSecurite_AdresseInterdite 192.168.1.5"}));
  EXPECT_TRUE(s->Moteur->EstUneIpAutorise(TypeAdresseIP("10.0.0.20")));
  EXPECT_EQ(s->Niveau, 4);
}

TEST_F(ParametresSecurite, NombreIncorrectDeLAncienneForme)
{
  // The "4x" begins with a valid digit, so this also shows that a partly numeric value is rejected
  // rather than cut to 4.
  const std::string noeud =
      "<PARAMETRESSECURITECLIENTSERVEUR><TOUSPARAMETRES>version 1.0;NiveauSecurite:4x;</TOUSPARAMETRES>"
      "</PARAMETRESSECURITECLIENTSERVEUR>";
  EcrireFichier(noeud);
  // The raw text is kept to check that a failed read has not converted or rewritten the older
  // node.
  const std::string avant = Lire(Fichier());
  auto s = Ouvrir();
  try
  {
    s->Stockage->Lire();
    // Reached only if Lire returns without throwing; any exception of a type other than
    // EConvertError would also fail the test.
    ADD_FAILURE() << "the start stops";
  }
  catch (const EConvertError& e)
  {
    EXPECT_EQ(e.Message(), "'4x' n'est pas une valeur entière correcte");
  }
  EXPECT_EQ(Lire(Fichier()), avant);
}

// A node of a newer program is left for it; the defaults serve, with a warning.
TEST_F(ParametresSecurite, VersionPlusRecenteLaisseeTelleQuelle)
{
  // The node carries level 1, unlike the starting 3, so a level taken from it in spite of the
  // version would show below.
  EcrireFichier("<ParametresSecuriteClientServeur VERSION=\"3\"><NiveauSecurite>1</NiveauSecurite>"
                "<Nouveau/></ParametresSecuriteClientServeur>");
  const std::string avant = Lire(Fichier());
  auto s = Ouvrir();
  s->Stockage->Lire();
  EXPECT_EQ(s->Niveau, 3);
  EXPECT_EQ(Lire(Fichier()), avant);
  // ASSERT stops the test here if the count is wrong, which protects the accesses to the first
  // entry that follow.
  ASSERT_EQ(FJournal.Journal->Entrees.size(), 1u);
  EXPECT_EQ(FJournal.Journal->Entrees[0].Statut, 1);
  EXPECT_EQ(FJournal.Journal->Entrees[0].Message,
            "Les paramètres de sécurité sont d'une version plus récente (3) : ils sont laissés tels quels et les "
            "valeurs par défaut s'appliquent.");
}

TEST_F(ParametresSecurite, SansNoeudRienNeChange)
{
  // No settings file has been written at this point, so the read meets a missing file, not just a
  // missing node.
  auto s = Ouvrir();
  s->Stockage->Lire();
  EXPECT_EQ(s->Niveau, 3);
  EXPECT_TRUE(s->Moteur->GererParInterdiction());
  // Reading alone must not create the file.
  EXPECT_FALSE(std::filesystem::exists(Fichier()));
}
