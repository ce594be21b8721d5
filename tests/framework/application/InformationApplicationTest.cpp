/*
 * Checks what the program derives from its product, version and command line: labels, folders,
 * context identifiers, the distribution country, configuration models, the settings file's name
 * and the text form of the hosted installation settings. The fixture keeps the files in a
 * temporary folder and puts the process's command line back after each test. A test that needs
 * switches sets them first and then builds the object under check, and most expectations are
 * tables of cases run through one loop.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "EnvironnementIsole.h"
#include "framework/application/FournisseurIdentServiceUlv.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ImplRecuperateurConfiguration.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/Type_ParamInstallationHebergee.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/LigneDeCommande.h"

namespace
{
// The tests vary mainly the version. The platform and the country are fixed here, and come back in
// expected texts as "(64bit)", "distrib=FR" and the folder "FR".
TRef<IInformationApplication> Info(TypeVersion AVersion, TypeProduitKovalin AProduit = PKV_MIRELTO,
                                   TypeGenreApplicationKovalin AGenre = GAI_Zororo)
{
  return TRef<IInformationApplication>(
      NouveauRef<TInformationApplicationCommuneKovalin>(AProduit, AGenre, AVersion, win64, FRANCE));
}

class InformationApplication : public EnvironnementIsoleLigneDeCommande
{
};
}  // namespace

TEST_F(InformationApplication, AnneesEtLibelles)
{
  // The year is not just the major number: 23 gives 2012, while 2024 gives itself. Versions 22 and
  // 30 have no such year, so their label takes a dash and three numbers, a missing one shown as 0:
  // {22, 0} gives "MIRELTO - 22.0.0". The folder adds the year in brackets only where it differs
  // from the major number, as in "VERSION 23-0 (2012)".
  struct Cas
  {
    TypeVersion version;
    std::string annee, libelle3, dossier;
  } cas[] = {
      {{23, 0}, "2012", "MIRELTO 2012.0", "VERSION 23-0 (2012)"},
      {{22, 0}, "22", "MIRELTO - 22.0.0", "VERSION 22-0"},
      {{2024, 0}, "2024", "MIRELTO 2024.0", "VERSION 2024-0"},
      {{30, 1, 2}, "30", "MIRELTO - 30.1.2", "VERSION 30-1"},
  };
  for (const auto& c : cas)
  {
    auto info = Info(c.version);
    const std::string nom = c.version.EnChaine(".");
    EXPECT_EQ(info->AnneeVersion(), c.annee) << nom;
    EXPECT_EQ(info->LibelleVersion(3, 0), c.libelle3) << nom;
    auto dossiers = NouveauRef<TDossierSpecial>(info.get(), nullptr, nullptr);
    // The folders can be asked for without an execution context: the second argument of the
    // constructor is null here.
    const std::string d = dossiers->DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, 0, {});
    EXPECT_EQ(d, FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/" + c.dossier + "/") << nom;
  }
  auto info = Info({2024, 0, 3, 1});
  EXPECT_EQ(info->NomApplication(), "Zororo MIRELTO");
  EXPECT_EQ(info->NomProduitEtAnnee(), "MIRELTO 2024");
  EXPECT_EQ(info->LibelleVersion(4, OLV_NomApplication | OLV_Plateforme), "Zororo MIRELTO 2024.0.3.1 (64bit)");
  // This call must come before RacineModuleRegistre, which takes no argument and returns what was
  // set up here. Only the first two numbers are kept: 2024.0.3.1 gives "2024.0".
  InitialiserModuleRegistre(info.get());
  EXPECT_EQ(RacineModuleRegistre(), "Software\\Kovalin\\MIRELTO\\2024.0\\");
  // The check looks for the path and query anywhere in the address, so the host may change without
  // breaking it. Here the version keeps its four numbers.
  const std::string adresse = AdresseRedirection(info.get(), "TelechMAJ", "fr", "");
  EXPECT_NE(adresse.find("/redirect.php?produit=mr&page=TelechMAJ&version=2024.0.3.1&distrib=FR&lg=fr"),
            std::string::npos) << adresse;
  // With an undefined kind of application, the name given to the constructor serves as both
  // product and application name, and the kind's code is empty.
  auto indefini = TRef<IInformationApplication>(
      NouveauRef<TInformationApplication>("OUTILX", PKV_OUTIL, GAI_Indefini, TypeVersion{1}, win64, FRANCE, 0));
  EXPECT_EQ(indefini->NomProduit(), "OUTILX");
  EXPECT_EQ(indefini->NomApplication(), "OUTILX");
  EXPECT_EQ(indefini->CodeGenreApplication(), "");
}

TEST_F(InformationApplication, DossiersInstanceEtContexte)
{
  // The first entry is the program's own path, as in argv; switches follow it.
  Parametres({"/opt/ponteral", "-instance", "A"});
  auto info = Info({2024, 0});
  auto contexte = NouveauRef<TContexteExecution>(0, "{ID}");
  auto dossiers = NouveauRef<TDossierSpecial>(info.get(), contexte.get(), nullptr);
  const std::string base = FRacine + "/XDG_DATA_HOME/Kovalin/";
  // The instance's folder comes last, even after the name asked for: "Modeles" with instance A
  // gives "Modeles/A/". The context's identifier appears in none of these four paths, although the
  // same context is passed.
  struct Cas
  {
    TypeNiveauDossierSpecial niveau;
    std::uint8_t options;
    const char* fichier;
    std::string attendu;
  } cas[] = {
      {NDS_Societe, 0, "", base + "A/"},
      {NDS_Produit, ODS_Pays, "", base + "MIRELTO/FR/A/"},
      {NDS_Application, 0, "Modeles", base + "MIRELTO/ZORORO/Modeles/A/"},
      {NDS_ApplicationCommun, 0, "", base + "MIRELTO/ZORORO/TOUTES VERSIONS/A/"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(dossiers->DossierSpecial(BDS_DonneesCommunes, c.niveau, c.options, c.fichier), c.attendu)
        << NomValeurEnum(c.niveau);
  // The data folder is the one that takes the context in: below the instance it adds "Serveurs/"
  // and the identifier. It also holds the country, without an option being given here.
  EXPECT_EQ(dossiers->DossierDonnees(), base + "MIRELTO/ZORORO/VERSION 2024-0/FR/A/Serveurs/{ID}/");
}

TEST_F(InformationApplication, ContexteDepuisLaLigneDeCommande)
{
  Parametres({"/opt/a/ponteral"});
  // With no switch and no identifier given, the result depends on the program's path: the same
  // path twice gives the same identifier, and /opt/b gives another than /opt/a.
  const std::string a1 = CreerDepuisLigneDeCommande("Serveur", 0, "", true, false)->Identifiant();
  const std::string a2 = CreerDepuisLigneDeCommande("Serveur", 0, "", true, false)->Identifiant();
  Parametres({"/opt/b/ponteral"});
  const std::string b = CreerDepuisLigneDeCommande("Serveur", 0, "", true, false)->Identifiant();
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b);
  // 38 characters is the length of a GUID text: 32 hexadecimal digits, 4 dashes and 2 braces.
  EXPECT_EQ(a1.size(), 38u);
  // When nothing names the context, the last two flags decide: true, false derives an identifier,
  // false, true returns a null reference, and false, false throws.
  EXPECT_FALSE(CreerDepuisLigneDeCommande("Serveur", 0, "", false, true));
  EXPECT_THROW(CreerDepuisLigneDeCommande("Serveur", 0, "", false, false), Exception);
  Parametres({"/opt/a/ponteral", "-Serveur", "{X}"});
  EXPECT_EQ(CreerDepuisLigneDeCommande("Serveur", 0, "", true, false)->Identifiant(), "{X}");
  // The switch "-Serveur {X}" is still set, so this fixes the precedence: the identifier passed by
  // the caller, then the switch, then the derived one.
  EXPECT_EQ(CreerDepuisLigneDeCommande("Serveur", 0, "{DONNE}", true, false)->Identifiant(), "{DONNE}");
  // The service identifier depends on the context and the host, and is stable.
  auto f = NouveauRef<TFournisseurIdentServiceUlv>(NouveauRef<TContexteExecution>(0, "{X}").get());
  EXPECT_EQ(f->IdentService(), f->IdentService());
  EXPECT_EQ(f->IdentService().size(), 38u);
}

TEST_F(InformationApplication, FichierDePaysDeDistribution)
{
  // The key and the country are read without regard to case, and a byte order mark or an end of
  // line does no harm. Spaces around the equals sign make the line unreadable, just as an unknown
  // country does.
  struct Cas
  {
    const char* nom;
    std::string contenu;
    bool lu;
    TypePaysDistribution pays;
  } cas[] = {
      {"minuscules et fin de ligne", "paysdistribution=italie\r\n", true, ITALIE},
      {"avec BOM", "\xEF\xBB\xBFPAYSDISTRIBUTION=USA", true, USA},
      {"espaces autour du signe égal", "PAYSDISTRIBUTION = ITALIE", false, BELGIQUE},
      {"pays inconnu", "PAYSDISTRIBUTION=ESPAGNE", false, BELGIQUE},
  };
  for (const auto& c : cas)
  {
    Ecrire(Chemin("p.distrib"), c.contenu);
    // FRANCE is neither the default passed nor an expected result, so a variable left untouched
    // would show. On failure the function returns false but still stores the default.
    TypePaysDistribution p = FRANCE;
    EXPECT_EQ(LirePaysDistribution(Chemin("p.distrib"), BELGIQUE, p), c.lu) << c.nom;
    EXPECT_EQ(p, c.pays) << c.nom;
  }
  TypePaysDistribution p = FRANCE;
  EXPECT_FALSE(LirePaysDistribution(Chemin("absent.distrib"), MAROC, p));
  EXPECT_EQ(p, MAROC);
}

TEST_F(InformationApplication, ModelesDeConfiguration)
{
  // The model chosen is the newest one strictly older than the program's first two numbers.
  // Version 2024.1.5 passes over 2024_1 and takes 2024-0; 2024.0.1 takes 2023_1; 2023.1 finds
  // none.
  struct Cas
  {
    TypeVersion version;
    const char* attendu;
  } cas[] = {{{2024, 1, 5}, "2024-0.mxcfg"}, {{2024, 0, 1}, "2023_1.mxcfg"}, {{2023, 1}, ""}};
  for (const auto& c : cas)
  {
    auto info = Info(c.version);
    auto dossiers = NouveauRef<TDossierSpecial>(info.get(), nullptr, nullptr);
    auto r = NouveauRef<TRecuperateurConfiguration>(info.get(), dossiers.get());
    const std::string modeles = r->DossierModeles();
    // Both "-" and "_" separate the two numbers. The last two names do not have that form and must
    // be ignored: were 1_2_3 accepted, version 2023.1 would find a model.
    for (const char* n : {"2023_1.mxcfg", "2024-0.mxcfg", "2024_1.mxcfg", "latest.mxcfg", "1_2_3.mxcfg"})
      Ecrire(modeles + n, "<ROOT><Section VERSION=\"2\"/></ROOT>");
    std::string chemin;
    const bool trouve = r->ChercherModele(chemin);
    EXPECT_EQ(trouve, *c.attendu != 0) << c.version.EnChaine(".");
    if (trouve) { EXPECT_EQ(chemin, modeles + c.attendu) << c.version.EnChaine("."); }
  }
  // A section present only in the model is found there until the file has its own.
  auto info = Info({2024, 1});
  auto dossiers = NouveauRef<TDossierSpecial>(info.get(), nullptr, nullptr);
  auto r = NouveauRef<TRecuperateurConfiguration>(info.get(), dossiers.get());
  // The file c.xcfg does not exist yet, so the section can only come from the models that the loop
  // above has written.
  auto p = TPersistanceParametresApplicatif::CreateFichier(Chemin("c.xcfg"), r.get(), "2024.1");
  IDOMNode n;
  bool modele = false;
  std::int32_t version = 0;
  ASSERT_TRUE(p->AtteindreNoeud("Section", n, modele, version));
  EXPECT_TRUE(modele);
  EXPECT_EQ(version, 2);
  // Version 3 differs from the model's 2, so the next read shows which of the two sources
  // answered.
  p->AjouterNoeud("Section", 3, false);
  ASSERT_TRUE(p->AtteindreNoeud("Section", n, modele, version));
  EXPECT_FALSE(modele);
  EXPECT_EQ(version, 3);
  // Writing the settings keeps them as this version's model.
  ASSERT_TRUE(p->EcrireFichier());
  EXPECT_TRUE(std::filesystem::exists(r->DossierModeles() + "2024_1.mxcfg"));
}

// The suffix switch names the settings file of the program; it never names a folder.
TEST_F(InformationApplication, FichierDeParametresNommeParLeProgramme)
{
  auto info = Info({2024, 0});
  auto dossiers = NouveauRef<TDossierSpecial>(info.get(), nullptr, nullptr);
  std::string programme = ParametresPlateforme()[0];
  // For a path without a slash, find_last_of gives npos, and npos + 1 wraps to 0: the whole name
  // is kept.
  programme = programme.substr(programme.find_last_of('/') + 1);
  // Slashes in the suffix become underscores and dots stay: "../../x" gives "_.._.._x", which
  // remains a plain file name.
  struct Cas
  {
    std::vector<std::string> parametres;
    std::string attendu;
  } cas[] = {
      {{}, programme + ".xcfg"},
      {{"-ForcerSuffixeVORIApp", "TEST"}, programme + "_TEST.xcfg"},
      {{"-ForcerSuffixeVORIApp", "../../x"}, programme + "_.._.._x.xcfg"},
  };
  for (const auto& c : cas)
  {
    std::vector<std::string> p{ParametresPlateforme()[0]};
    // The switches go after the program's path, which must stay at index 0 because the expected
    // file name is built from it.
    p.insert(p.end(), c.parametres.begin(), c.parametres.end());
    Parametres(p);
    auto persistance = TPersistanceParametresApplicatif::CreateNomExecutable(dossiers.get(), nullptr);
    EXPECT_EQ(persistance->Fichier(), dossiers->DossierDonnees() + c.attendu);
    EXPECT_EQ(persistance->GetNiveauDossierSpecial(), NDS_Application);
  }
}

TEST_F(InformationApplication, ParametresDInstallationHebergee)
{
  TypeParamInstallationHebergee p;
  p.ConfigInstallationServiceNT = {GAIH_Installation, "{G}", "Libellé", "compte", "mot;de\\passe"};
  p.ConfigAdministrationDistance = {true, "0.0.0.0", 49500, "/admin"};
  p.ConfigDivers.SurchargeProgramData = "/srv/data";
  const std::string t = p.EnChaine();
  // Eleven fields, each ended by a semicolon, the last included. A semicolon or backslash inside a
  // value gets a backslash before it, so "mot;de\passe" becomes "mot\;de\\passe", and true is
  // written as -1.
  EXPECT_EQ(t, "CIHB3;GAIH_Installation;{G};Libellé;compte;mot\\;de\\\\passe;-1;0.0.0.0;49500;/admin;/srv/data;");
  const auto relu = TypeParamInstallationHebergee::DepuisChaine(t);
  EXPECT_EQ(relu.ConfigInstallationServiceNT.MotDePasse, "mot;de\\passe");
  EXPECT_EQ(relu.ConfigInstallationServiceNT.Action, GAIH_Installation);
  EXPECT_TRUE(relu.ConfigAdministrationDistance.EstSecurise);
  EXPECT_EQ(relu.ConfigAdministrationDistance.PortEcoute, 49500);
  // The first two texts are complete but have ten fields or another first field. The last two
  // break off: "i" has no closing semicolon, and the final backslash has no character to escape.
  // The message tells the two kinds apart.
  struct Cas
  {
    const char* nom;
    std::string texte;
    const char* message;
  } cas[] = {
      {"dix champs", "CIHB3;a;b;c;d;e;0;f;1;g;", "Paramètre incorrect"},
      {"premier champ", "CIHB2;a;b;c;d;e;0;f;1;g;h;", "Paramètre incorrect"},
      {"fin tronquée", "CIHB3;a;b;c;d;e;0;f;1;g;h;i", "Chaîne de caractères tronquée"},
      {"échappement final", "CIHB3;a;b;c;d;e;0;f;1;g;h\\", "Chaîne de caractères tronquée"},
  };
  for (const auto& c : cas)
  {
    try
    {
      TypeParamInstallationHebergee::DepuisChaine(c.texte);
      ADD_FAILURE() << c.nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.message) << c.nom;
    }
  }
  // The field count and the first field are right here; the ninth field, the port, is not a
  // number, which gives a conversion error.
  EXPECT_THROW(TypeParamInstallationHebergee::DepuisChaine("CIHB3;a;b;c;d;e;0;f;port;g;h;"), EConvertError);
}
