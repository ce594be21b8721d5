/*
 * Checks the XML host records that two programs exchange on connecting, and the rules that compare
 * a peer's record with one's own version, product and country. The first tests serialise records,
 * look for exact fragments of the text and read them back, including defaults and refused input.
 * The later ones fill a TEnvoiHost directly and expect both a verdict and a cause from the
 * compatibility functions. One test changes the global OptionsCommunProduits, which the following
 * checks share, and puts it back itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/core/OptionsKovalin.h"
#include "framework/transport/EnvoiHost.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace envoi_host_test
{

namespace
{
TBytes Octets(const std::string& S) { return TBytes(S.begin(), S.end()); }
std::string Texte(const TBytes& B) { return std::string(B.begin(), B.end()); }

const std::string ENTETE = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Wraps the given elements in a client record that already has its product and its Host, so a
// refusal comes from what ACorps holds or lacks. An empty ACorps leaves the record without any
// application or process kind.
std::string Client(const std::string& ACorps) { return ENTETE + "<Root><GenreProduit>PKV_MIRELTO</GenreProduit>" + ACorps + "<Host>poste</Host></Root>"; }
}  // namespace

TEST(EnvoiHost, ServeurAllerRetourEtFormeXml)
{
  TEnvoiHostServeur h;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Zororo;
  h.FVersion = {5, 0, 3, 1};
  h.FStrVersion = "5.0.3";
  h.FPaysDeDistribution = BELGIQUE;
  h.FNomFichier = "base.xbd";
  // The ampersand has to be escaped in XML, so reading the same text back proves both the escaping
  // and its reversal.
  h.FHost = "serveur & co";
  h.FPortTCP = 49400;
  // Above 2147483647, the largest signed 32-bit value, so a signed conversion on the way out or
  // back would show.
  h.FIdentServeurDonnees = 4000000000u;
  h.FIdentifiantBase = "B1";
  h.FEstUneBaseClient = true;
  h.FUrlsEspaces = {"https://a", "https://b"};
  TBytes b;
  h.Serialiser(VHS_HostServeur, b);
  const std::string xml = Texte(b);
  // A reverse search limited to position 0 is a starts-with test: the XML declaration must be the
  // very first thing written.
  EXPECT_EQ(xml.rfind(ENTETE, 0), 0u) << xml;
  // GenreProcess is written next to GenreApplication although the test sets only the latter, and
  // each version number gets an element of its own, in order.
  EXPECT_NE(xml.find("<GenreApplication>GAI_Zororo</GenreApplication><GenreProcess>GP_Zororo</GenreProcess>"
                     "<NumeroVersion>5</NumeroVersion><NumeroVersion>0</NumeroVersion>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<PaysDistribution>BELGIQUE</PaysDistribution><VersionFormatPaquet>5</VersionFormatPaquet>"),
            std::string::npos);
  TEnvoiHostServeur lu;
  ASSERT_TRUE(lu.Deserialiser(b));
  EXPECT_EQ(lu.FVersionDeserialisation, VHS_HostServeur);
  EXPECT_EQ(lu.FGenreApplication, GAI_Zororo);
  EXPECT_EQ(lu.FVersion, h.FVersion);
  EXPECT_EQ(lu.FHost, "serveur & co");
  EXPECT_EQ(lu.FIdentServeurDonnees, 4000000000u);
  EXPECT_EQ(lu.FUrlsEspaces, h.FUrlsEspaces);
  EXPECT_TRUE(lu.FEstUneBaseClient);
  EXPECT_EQ(lu.FPaysDeDistribution, BELGIQUE);

  // These versions have no written form here. The buffer still holds the previous record, so
  // finding it empty shows that Serialiser clears it instead of leaving old bytes.
  for (auto v : {VHS_HostServeurOldMR1, VHS_HostServeur2, VHS_HostServeur3})
  {
    h.Serialiser(v, b);
    EXPECT_TRUE(b.empty()) << int(v);
  }
}

// A server writes the same record to every program it greets and keeps the last bytes it
// wrote: a record differing in any one written field must not get them.
TEST(EnvoiHost, ServeurReecritChaqueChampChange)
{
  TEnvoiHostServeur base;
  base.FGenreProduit = PKV_MIRELTO;
  base.FGenreApplication = GAI_Zororo;
  base.FVersion = {5, 0, 3, 1};
  base.FStrVersion = "5.0.3";
  base.FVersionWindows = "Linux 6";
  base.FNomFichier = "base.xbd";
  base.FHost = "serveur";
  base.FPortTCP = 49400;
  base.FIdentServeurDonnees = 7;
  base.FNomPlanning = "P";
  base.FIdentifiantBase = "B1";
  base.FUrlsEspaces = {"https://a"};
  struct Cas
  {
    const char* nom;
    // Each row alters one thing in a copy of the base record; the lambdas capture nothing, so they
    // convert to plain function pointers.
    void (*changer)(TEnvoiHostServeur&);
  };
  const Cas cas[] = {
      {"produit", [](TEnvoiHostServeur& H) { H.FGenreProduit = PKV_ORB; }},
      {"application", [](TEnvoiHostServeur& H) { H.FGenreApplication = GAI_Client; }},
      {"version", [](TEnvoiHostServeur& H) { H.FVersion = {5, 0, 3, 2}; }},
      {"numéro de plus", [](TEnvoiHostServeur& H) { H.FVersion = {5, 0, 3, 1, 0}; }},
      {"version en texte", [](TEnvoiHostServeur& H) { H.FStrVersion = "5.0.4"; }},
      {"pays", [](TEnvoiHostServeur& H) { H.FPaysDeDistribution = BELGIQUE; }},
      {"format de paquet", [](TEnvoiHostServeur& H) { H.FVersionFormatPaquet = 4; }},
      {"système", [](TEnvoiHostServeur& H) { H.FVersionWindows = "Linux 7"; }},
      {"fichier", [](TEnvoiHostServeur& H) { H.FNomFichier = "autre.xbd"; }},
      {"machine", [](TEnvoiHostServeur& H) { H.FHost = "serveur2"; }},
      {"port", [](TEnvoiHostServeur& H) { H.FPortTCP = 49401; }},
      {"serveur de données", [](TEnvoiHostServeur& H) { H.FIdentServeurDonnees = 8; }},
      {"planning", [](TEnvoiHostServeur& H) { H.FNomPlanning = "Q"; }},
      {"base", [](TEnvoiHostServeur& H) { H.FIdentifiantBase = "B2"; }},
      {"base client", [](TEnvoiHostServeur& H) { H.FEstUneBaseClient = true; }},
      {"url changée", [](TEnvoiHostServeur& H) { H.FUrlsEspaces = {"https://b"}; }},
      {"url ajoutée", [](TEnvoiHostServeur& H) { H.FUrlsEspaces.push_back("https://a"); }},
  };
  TBytes octetsBase;
  base.Serialiser(VHS_HostServeur, octetsBase);
  for (const auto& c : cas)
  {
    TEnvoiHostServeur h = base;
    c.changer(h);
    TBytes apresBase, neuf;
    // Writing the base record again just before the altered one makes its bytes the last kept, so
    // a comparison that overlooked the changed field would hand them out for h.
    base.Serialiser(VHS_HostServeur, apresBase);
    h.Serialiser(VHS_HostServeur, neuf);
    // What a thread that never wrote a record gives for it.
    TBytes attendu;
    // A new thread has written nothing yet, so its result cannot come from bytes this thread kept.
    // The join comes before attendu is read.
    std::thread([&] { h.Serialiser(VHS_HostServeur, attendu); }).join();
    EXPECT_EQ(apresBase, octetsBase) << c.nom;
    EXPECT_EQ(Texte(neuf), Texte(attendu)) << c.nom;
    EXPECT_NE(neuf, octetsBase) << c.nom;
  }
  // The name of the application is not written: the same bytes.
  TEnvoiHostServeur nomme = base;
  // The counterpart of the rows above: a field that is not written must leave the output
  // identical.
  nomme.FNomApplication = "autre";
  TBytes b;
  nomme.Serialiser(VHS_HostServeur, b);
  EXPECT_EQ(b, octetsBase);
}

TEST(EnvoiHost, ClientAllerRetourOptionsEtDefauts)
{
  TEnvoiHostClient h;
  h.FGenreProduit = PKV_MIRELTO;
  h.FGenreApplication = GAI_Client;
  h.FHost = "poste";
  h.FIdSession = "{S}";
  h.FOptions = {OL_MiseAJour, OL_AccesParTokenSAV, OL_RetablissementConnexion};
  h.FProcessId = 4242;
  // An absent element reads as true, as checked further down, so false is the value that proves
  // the element is written and read.
  h.FConnexionInterne = false;
  TBytes b;
  h.Serialiser(VHC_HostClient, b);
  EXPECT_NE(Texte(b).find("<Options>;MAJ;SAV;RCNX;</Options>"), std::string::npos);
  TEnvoiHostClient lu;
  ASSERT_TRUE(lu.Deserialiser(b));
  EXPECT_EQ(OptionsLancementEnChaine(lu.FOptions), ";MAJ;SAV;RCNX;");
  EXPECT_EQ(lu.FProcessId, 4242u);
  EXPECT_FALSE(lu.FConnexionInterne);
  EXPECT_FALSE(lu.FViaZororo);

  TEnvoiHostClient defauts, defauts2;
  // With only GenreProcess present, the application kind is deduced from it: GP_Zororo gives
  // GAI_Zororo.
  ASSERT_TRUE(defauts.Deserialiser(Octets(Client("<GenreProcess>GP_Zororo</GenreProcess><Options>;SAV;</Options>"))));
  // An option code counts only between semicolons: ";SAV;" yields the option, while the bare "SAV"
  // yields an empty set and no error.
  ASSERT_TRUE(defauts2.Deserialiser(Octets(Client("<GenreApplication>GAI_Client</GenreApplication><Options>SAV</Options>"))));
  EXPECT_EQ(defauts.FGenreApplication, GAI_Zororo);
  EXPECT_EQ(OptionsLancementEnChaine(defauts.FOptions), ";SAV;");
  EXPECT_TRUE(defauts2.FOptions.EstVide());
  EXPECT_EQ(defauts.FTailleBufferReception, 65536);
  EXPECT_TRUE(defauts.FConnexionInterne);
  EXPECT_EQ(defauts.FVersionFormatPaquet, 1);
  // A missing IdSession is a fresh GUID each time.
  EXPECT_EQ(defauts.FIdSession.size(), 38u);
  // The 38 characters are 32 hexadecimal digits, 4 hyphens and 2 braces. Two records read without
  // an IdSession must not share one.
  EXPECT_NE(defauts.FIdSession, defauts2.FIdSession);
}

TEST(EnvoiHost, DeserialisationRefuseeMaisLueAutantQuePossible)
{
  struct Cas
  {
    const char* nom;
    std::string donnees;
  };
  // The rows go from input that is not taken for XML, through XML that does not load, to
  // well-formed records with a missing or unusable element. A missing Host alone is enough for a
  // refusal.
  const Cas cas[] = {
      {"pas XML", "<Root/>"},
      {"trop court", "<?"},
      {"ne se charge pas", ENTETE + "<Root><Host>"},
      {"ni GenreApplication ni GenreProcess", Client("")},
      {"numéro non entier", Client("<GenreProcess>GP_Client</GenreProcess><NumeroVersion>x</NumeroVersion>")},
      {"Host manquant", ENTETE + "<Root><GenreProduit>PKV_MIRELTO</GenreProduit><GenreProcess>GP_Client</GenreProcess></Root>"},
  };
  for (const auto& c : cas)
  {
    TEnvoiHostClient h;
    EXPECT_FALSE(h.Deserialiser(Octets(c.donnees))) << c.nom;
  }
  TEnvoiHostClient h;
  EXPECT_FALSE(h.Deserialiser(Octets("<Root/>")));
  EXPECT_EQ(h.FVersionDeserialisation, VHC_HostClientOldMR);  // not XML: stays the old format
  // Unknown enumeration names become 255; the document element's name is not checked.
  TEnvoiHostServeur s;
  // The result is false, yet the fields are filled as far as possible, so a caller must not take
  // filled fields for an accepted record. The lower-case pkv_mirelto is still recognised, so these
  // names are matched without regard to case.
  EXPECT_FALSE(s.Deserialiser(Octets(ENTETE + "<Autre><GenreProduit>pkv_mirelto</GenreProduit><GenreApplication>GAI_Rien</GenreApplication>"
                                             "<NomFichier>f</NomFichier></Autre>")));
  EXPECT_EQ(s.FGenreProduit, PKV_MIRELTO);
  EXPECT_EQ(static_cast<int>(s.FGenreApplication), 255);
  EXPECT_EQ(s.FNomFichier, "f");
  // An absent NomPlanning reads as this marker, not as an empty string.
  EXPECT_EQ(s.FNomPlanning, "???");
  EXPECT_EQ(TEnvoiHostServeur::GetVersionDepuisClient(VHC_HostClientAvant2013), VHS_HostServeur2);
  EXPECT_EQ(TEnvoiHostServeur::GetVersionDepuisClient(VHC_HostClientOldMR), VHS_HostServeurOldMR);
}

TEST(EnvoiHost, RegleGeneraleDeCompatibilite)
{
  struct Cas
  {
    const char* nom;
    // The verdict is given from the side of propre: pair is the version that the other program
    // announced.
    TypeVersion propre, pair;
    // How many version numbers are compared, then how far the peer may be ahead, then how far it
    // may be behind.
    int numeros, tolSup, tolInf;
    TypeGenreApplicationKovalin genre;
    TypeProduitKovalin produit;
    TypeCompatibiliteApplications attendu;
    TypeCauseIncompatibiliteApplication cause;
  };
  const Cas cas[] = {
      {"quatrième différent", {5, 0, 3, 1}, {5, 0, 3, 2}, 4, 0, 0, GAI_Zororo, PKV_MIRELTO, CA_MiseAJourObligatoire, CIA_VersionsIncompatibles},
      {"tolérance supérieure", {5, 0, 3, 1}, {5, 0, 3, 2}, 4, 1, 0, GAI_Zororo, PKV_MIRELTO, CA_MiseAJourPossible, CIA_AucuneIncompatibilite},
      {"plus récent sans tolérance", {5, 0, 3, 2}, {5, 0, 3, 1}, 4, 1, 0, GAI_Zororo, PKV_MIRELTO, CA_VersionsIncompatibles, CIA_VersionsIncompatibles},
      {"plus récent tolérance inf", {5, 0, 3, 2}, {5, 0, 3, 1}, 4, 0, 1, GAI_Zororo, PKV_MIRELTO, CA_VersionsCompatibles, CIA_AucuneIncompatibilite},
      {"versions courtes", {5, 0, 3}, {5, 0, 3, 1}, 4, 1, 0, GAI_Zororo, PKV_MIRELTO, CA_MiseAJourPossible, CIA_AucuneIncompatibilite},
      {"millésime majeur", {6, 0, 1, 0}, {5, 0, 1, 0}, 4, 0, 0, GAI_ServeurDonnees, PKV_MIRELTO, CA_InstallationMillesimeObligatoire, CIA_VersionsIncompatibles},
      {"millésime mineur", {6, 1, 0, 0}, {6, 0, 0, 0}, 4, 0, 0, GAI_Controleur, PKV_MIRELTO, CA_InstallationMillesimeObligatoire, CIA_VersionsIncompatibles},
      {"égales", {6, 1, 0, 0}, {6, 1, 0, 0}, 4, 0, 0, GAI_Zororo, PKV_MIRELTO, CA_MiseAJourInutile, CIA_AucuneIncompatibilite},
      {"genre client refusé", {6, 1, 0, 0}, {6, 1, 0, 0}, 4, 0, 0, GAI_Client, PKV_MIRELTO, CA_ApplicationsIncompatibles, CIA_ApplicationsIncompatibles},
      {"produit refusé", {6, 1, 0, 0}, {6, 1, 0, 0}, 4, 0, 0, GAI_Zororo, PKV_ORB, CA_ApplicationsIncompatibles, CIA_ProduitsIncompatibles},
      {"produit inconnu", {6, 1, 0, 0}, {6, 1, 0, 0}, 4, 0, 0, GAI_Zororo, static_cast<TypeProduitKovalin>(255), CA_ApplicationsIncompatibles, CIA_ProduitsIncompatibles},
  };
  for (const auto& c : cas)
  {
    TEnvoiHost pair;
    pair.FVersion = c.pair;
    pair.FGenreApplication = c.genre;
    pair.FGenreProduit = c.produit;
    pair.FPaysDeDistribution = FRANCE;
    TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
    // GAI_Client is in the accepted list passed here, yet its row expects a refusal: that kind is
    // turned down whatever the list says.
    EXPECT_EQ(CompatibiliteHostServeur(pair, {c.propre, FRANCE}, c.numeros, c.tolSup, c.tolInf, {PKV_MIRELTO},
                                       {GAI_Zororo, GAI_ServeurDonnees, GAI_Controleur, GAI_Client}, cause),
              c.attendu)
        << c.nom;
    EXPECT_EQ(cause, c.cause) << c.nom;
  }
}

TEST(EnvoiHost, PaysControleSelonLOptionEtRegleParDefaut)
{
  TEnvoiHost pair;
  pair.FVersion = {6, 0, 0, 0};
  pair.FGenreApplication = GAI_Zororo;
  pair.FGenreProduit = PKV_MIRELTO;
  pair.FPaysDeDistribution = ITALIE;
  TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
  EXPECT_EQ(CompatibiliteHostServeur(pair, {{6, 0, 0, 0}, FRANCE}, 4, 0, 0, {PKV_MIRELTO}, {GAI_Zororo}, cause),
            CA_ApplicationsIncompatibles);
  EXPECT_EQ(cause, CIA_DistributionsIncompatibles);
  // The option is global to the process. Only EXPECT checks stand between here and the line that
  // restores it, so a failed comparison does not skip the restoration.
  OptionsCommunProduits.ControlerPays = false;
  EXPECT_EQ(CompatibiliteHostServeur(pair, {{6, 0, 0, 0}, FRANCE}, 4, 0, 0, {PKV_MIRELTO}, {GAI_Zororo}, cause),
            CA_MiseAJourInutile);
  OptionsCommunProduits.ControlerPays = true;

  struct Cas
  {
    TypeVersion serveur;
    TypeCompatibiliteApplications attendu;
  };
  for (const Cas& c : {Cas{{6, 0, 0, 5}, CA_MiseAJourPossible}, Cas{{6, 0, 0, 1}, CA_MiseAJourPossible},
                       Cas{{6, 0, 1, 3}, CA_MiseAJourObligatoire}, Cas{{5, 9, 0, 3}, CA_MiseAJourObligatoire},
                       Cas{{6, 0, 0, 3}, CA_MiseAJourInutile}})
  {
    pair.FVersion = c.serveur;
    // The peer still announces ITALIE against FRANCE with the country check back on, so these
    // verdicts also show that the default rule does not refuse on country.
    EXPECT_EQ(VerifierCompatibiliteDefaut(pair, {{6, 0, 0, 3}, FRANCE}, PKV_MIRELTO, cause), c.attendu)
        << c.serveur.EnChaine();
  }
  EXPECT_EQ(VerifierCompatibiliteDefaut(pair, {{6, 0, 0, 3}, FRANCE}, PKV_ORB, cause), CA_ApplicationsIncompatibles);
}
}  // namespace envoi_host_test
