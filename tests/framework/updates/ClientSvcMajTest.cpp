/*
 * Checks how the update client decides whether to search, download and install, by running it over
 * a scripted low-level client. A test sets the script's answers, runs one procedure through Banc,
 * then compares the exact list of calls with the expected one. The list is compared in order, so
 * both an extra question and a changed sequence make a test fail. Beside the list, the tests look
 * at whether a stop was asked, at the scheduled-update flag and at the best version, which the
 * procedures leave in the low-level client.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ClientBasNiveauScripte.h"
#include "framework/updates/ClientSvcMaj.h"

// Completes the KV_CLASSE declaration in the header. It stands outside the anonymous namespace
// because the class is a global one.
KV_CLASSE_IMPL(TClientBasNiveauScripte)

namespace
{
using Appels = std::vector<std::string>;

// A procedure's end: whether a stop was asked, or what ended it.
struct Issue
{
  bool finie = false;
  bool arret = false;
  std::exception_ptr erreur;
  // The failure's message; empty without one.
  std::string Message() const
  {
    if (!erreur) return {};
    try
    {
      std::rethrow_exception(erreur);
    }
    catch (const std::exception& e)
    {
      return e.what();
    }
  }
};

// Holds one procedure client over one scripted low-level client. Calls and flags accumulate in the
// script object, so a test that wants a clean list builds a new Banc.
struct Banc
{
  // Declared before facade because the constructor passes its pointer on: members are built in
  // order of declaration.
  TRef<TClientBasNiveauScripte> bas;
  TRef<TClientSvcMajNonGraphiqueSecondaire> facade;
  explicit Banc(const TypeVersion& ACourante = {5, 1, 0, 0})
      : bas(NouveauRef<TClientBasNiveauScripte>(ACourante)),
        facade(NouveauRef<TClientSvcMajNonGraphiqueSecondaire>(bas.get()))
  {
  }
  // Without a loop, the script's answers and so the procedure's end come at once; it ends
  // exactly once.
  template <class F>
  static Issue Finir(F ALancer)
  {
    auto issue = std::make_shared<Issue>();
    auto fois = std::make_shared<int>(0);
    ALancer([issue, fois](bool AArret, std::exception_ptr AErreur) {
      ++*fois;
      issue->finie = true;
      issue->arret = AArret;
      issue->erreur = AErreur;
    });
    // Checked without waiting: a completion that was merely queued would give 0 here and fail the
    // test.
    EXPECT_EQ(*fois, 1) << "a procedure ends once";
    return *issue;
  }
  Issue Version(const TypeVersion& AVersion, bool ASiDejaTelechargee, bool AAutomatique)
  {
    return Finir([&](TFinSvcMaj<bool> F) { facade->MettreAJourVersion(AVersion, ASiDejaTelechargee, AAutomatique, F); });
  }
  Issue Derniere(bool AAutomatique)
  {
    return Finir([&](TFinSvcMaj<bool> F) { facade->MettreAJourDerniereVersion(AAutomatique, F); });
  }
  // Takes no version: the procedure chooses between the best version already known and a new
  // search, depending on osmDerniereVersion.
  Issue Lancer()
  {
    return Finir([&](TFinSvcMaj<bool> F) { facade->LancerMiseAJour(F); });
  }
};
}  // namespace

// An unsuitable version is not an error: the procedure ends normally, without a stop or an
// exception, for a user's request as well as for an automatic one.
TEST(ClientSvcMaj, VersionRefuseeSansRienDemanderAuService)
{
  struct Cas
  {
    const char* nom;
    TypeVersion courante, demandee;
  };
  // In the last two rows the requested version is higher, 5.2 against 5.1, and is refused because
  // its last number belongs to another series: 3 against 200, and 130 against 3.
  const Cas cas[] = {
      {"la même", {5, 1, 0, 0}, {5, 1, 0, 0}},
      {"plus ancienne", {5, 1, 0, 0}, {5, 0, 9, 9}},
      {"série haute vers série normale", {5, 1, 0, 200}, {5, 2, 0, 3}},
      {"série normale vers série haute", {5, 1, 0, 3}, {5, 2, 0, 130}},
  };
  for (const Cas& c : cas)
    for (bool automatique : {true, false})
    {
      Banc b(c.courante);
      // Starts at 1 so that the 0 expected below proves an explicit switch-off; from -1, an absent
      // call would look different but prove less.
      b.bas->MajEnAttente = 1;
      const Issue i = b.Version(c.demandee, false, automatique);
      EXPECT_FALSE(i.arret) << c.nom;
      EXPECT_FALSE(i.erreur) << c.nom;
      EXPECT_EQ(b.bas->Appels, Appels{}) << c.nom;
      EXPECT_EQ(b.bas->MajEnAttente, 0) << c.nom << ": the scheduled update is switched off";
    }
}

// Goes through the combinations that decide how far the procedure gets. VersionDisponible and
// ArretPossible come first in all rows; what follows depends on who asked, on the startup option
// and on what has been downloaded.
TEST(ClientSvcMaj, DecisionDInstallerUneVersionDonnee)
{
  struct Cas
  {
    const char* nom;
    // The rows fill these flags by position, so a flag added or moved here shifts the meaning of
    // the whole table.
    bool automatique, modeMaj, majDemarrage, disponible, siDejaTelechargee, dejaEchoue;
    Appels attendus;
  };
  const std::string v = "5.2.0.7";
  // With the version absent and siDejaTelechargee true, a user's request still downloads it, while
  // an automatic one stops and leaves the download to the service. An earlier failed installation
  // blocks the ordinary automatic case, but update mode goes ahead without asking about it.
  const Cas cas[] = {
      {"demandée, à télécharger", false, false, false, false, true, false,
       {"VersionDisponible " + v, "ArretPossible", "TelechargerVersion " + v, "InstallerVersion " + v}},
      {"demandée, déjà là", false, false, false, true, true, false,
       {"VersionDisponible " + v, "ArretPossible", "InstallerVersion " + v}},
      {"mode mise à jour", true, true, false, true, true, true,
       {"VersionDisponible " + v, "ArretPossible", "InstallerVersion " + v}},
      {"automatique, sans installation au démarrage", true, false, false, true, false, false,
       {"VersionDisponible " + v, "ArretPossible"}},
      {"automatique, déjà là", true, false, true, true, true, false,
       {"VersionDisponible " + v, "ArretPossible", "InstallerVersionAEchoue " + v + " 5", "InstallerVersion " + v}},
      {"automatique, attendre le téléchargement du service", true, false, true, false, true, false,
       {"VersionDisponible " + v, "ArretPossible"}},
      {"automatique, télécharger soi-même", true, false, true, false, false, false,
       {"VersionDisponible " + v, "ArretPossible", "InstallerVersionAEchoue " + v + " 5", "TelechargerVersion " + v,
        "InstallerVersion " + v}},
      {"automatique, installation déjà échouée", true, false, true, true, true, true,
       {"VersionDisponible " + v, "ArretPossible", "InstallerVersionAEchoue " + v + " 5"}},
  };
  for (const Cas& c : cas)
  {
    Banc b;
    b.bas->ModeMaj = c.modeMaj;
    b.bas->Param.MajDemarrage = c.majDemarrage;
    b.bas->Disponible = c.disponible;
    b.bas->DejaEchoue = c.dejaEchoue;
    const Issue i = b.Version({5, 2, 0, 7}, c.siDejaTelechargee, c.automatique);
    EXPECT_FALSE(i.erreur) << c.nom;
    const bool arret = i.arret;
    EXPECT_EQ(b.bas->Appels, c.attendus) << c.nom;
    const bool installe = c.attendus.back().starts_with("InstallerVersion ");
    EXPECT_EQ(arret, installe) << c.nom;
    // After an installation the flag was never touched, hence -1; otherwise it was set to 1.
    EXPECT_EQ(b.bas->MajEnAttente, installe ? -1 : 1) << c.nom << ": without a stop the fixed hour is followed";
    // The version is remembered as the best even when it is not installed.
    EXPECT_EQ(b.bas->Meilleure, (TypeVersion{5, 2, 0, 7})) << c.nom;
  }
}

// The same refusal has two outcomes: a user's request fails with the reason, while an automatic
// one ends quietly and leaves the update scheduled.
TEST(ClientSvcMaj, ArretRefuse)
{
  Banc demande;
  demande.bas->ArretAccepte = false;
  EXPECT_EQ(demande.Version({5, 2, 0, 7}, true, false).Message(), "Le serveur est en mode usage exclusif.")
      << "a refused stop reaches the caller";

  Banc automatique;
  automatique.bas->ArretAccepte = false;
  const Issue a = automatique.Version({5, 2, 0, 7}, false, true);
  EXPECT_FALSE(a.arret);
  EXPECT_FALSE(a.erreur);
  EXPECT_EQ(automatique.bas->Appels, (Appels{"VersionDisponible 5.2.0.7", "ArretPossible"}));
  EXPECT_EQ(automatique.bas->MajEnAttente, 1);

  Banc derniere;
  derniere.bas->ArretAccepte = false;
  derniere.bas->Derniere = {5, 3, 0, 0};
  EXPECT_EQ(derniere.Derniere(false).Message(), "Le serveur est en mode usage exclusif.");
  // For the latest version the stop is checked before availability, the reverse of the order used
  // for a given version, so VersionDisponible is missing here.
  EXPECT_EQ(derniere.bas->Appels, (Appels{"ChercherDerniereVersion forcée", "ArretPossible"}));
}

// A user's request forces a new search, whereas an automatic one accepts the version already
// known. In the automatic case, the check for an earlier failed installation comes before the
// question about the stop.
TEST(ClientSvcMaj, DerniereVersion)
{
  struct Cas
  {
    const char* nom;
    TypeVersion derniere;
    bool automatique, majDemarrage, disponible;
    Appels attendus;
  };
  const Cas cas[] = {
      {"demandée", {5, 3, 0, 0}, false, false, false,
       {"ChercherDerniereVersion forcée", "ArretPossible", "VersionDisponible 5.3.0.0", "TelechargerVersion 5.3.0.0",
        "InstallerVersion 5.3.0.0"}},
      {"automatique", {5, 3, 0, 0}, true, true, true,
       {"ChercherDerniereVersion connue", "InstallerVersionAEchoue 5.3.0.0 5", "ArretPossible",
        "VersionDisponible 5.3.0.0", "InstallerVersion 5.3.0.0"}},
      {"automatique sans installation au démarrage", {5, 3, 0, 0}, true, false, true,
       {"ChercherDerniereVersion connue"}},
      {"pas plus récente", {5, 1, 0, 0}, false, true, true, {"ChercherDerniereVersion forcée"}},
      {"d'une autre série", {5, 3, 0, 140}, false, true, true, {"ChercherDerniereVersion forcée"}},
  };
  for (const Cas& c : cas)
  {
    Banc b;
    b.bas->Derniere = c.derniere;
    b.bas->Param.MajDemarrage = c.majDemarrage;
    b.bas->Disponible = c.disponible;
    const Issue i = b.Derniere(c.automatique);
    EXPECT_FALSE(i.erreur) << c.nom;
    const bool arret = i.arret;
    EXPECT_EQ(b.bas->Appels, c.attendus) << c.nom;
    EXPECT_EQ(arret, c.attendus.back().starts_with("InstallerVersion ")) << c.nom;
    EXPECT_EQ(b.bas->Meilleure, c.derniere) << c.nom;
  }
}

// The script keeps failing throughout the test, so the three runs differ in who asks and in
// whether a stop was already requested.
TEST(ClientSvcMaj, EchecDeRechercheAutomatiqueEcarte)
{
  Banc b;
  b.bas->EchecRecherche = [] { throw EAbort("La connexion avec le service de mise à jour n'est pas établie."); };
  const Issue automatique = b.Derniere(true);
  EXPECT_FALSE(automatique.arret);
  EXPECT_FALSE(automatique.erreur) << "an automatic search's failure is only journalled";
  EXPECT_EQ(b.bas->MajEnAttente, 1);
  // Set by hand, since no installation happens here: the result must come from this flag and not
  // from the success of the search.
  b.bas->ArretDemande = true;
  EXPECT_TRUE(b.Derniere(true).arret) << "still tells whether a stop was asked";
  EXPECT_EQ(b.Derniere(false).Message(), "La connexion avec le service de mise à jour n'est pas établie.");
}

TEST(ClientSvcMaj, LancerMiseAJourEtTransmissions)
{
  Banc b;
  // Without osmDerniereVersion the known best version is used as it stands, so the list contains
  // no search.
  b.bas->Meilleure = {5, 2, 0, 0};
  b.bas->Disponible = true;
  EXPECT_TRUE(b.Lancer().arret);
  EXPECT_EQ(b.bas->Appels, (Appels{"VersionDisponible 5.2.0.0", "ArretPossible", "InstallerVersion 5.2.0.0"}));

  Banc d;
  d.bas->Param.OptionsMaj.Inclure(osmDerniereVersion);
  // Equal to the running version, so the search is made and the procedure stops there.
  d.bas->Derniere = {5, 1, 0, 0};
  EXPECT_FALSE(d.Lancer().arret);
  EXPECT_EQ(d.bas->Appels, (Appels{"ChercherDerniereVersion forcée"}));

  const TypeParamClientSvcMaj p{{osmMajAutomatique}, 75, false};
  d.facade->SetParam(p);
  EXPECT_EQ(d.facade->GetParam(), p);
  // The cast selects the interface part of the object, whose address may differ from that of the
  // object itself.
  EXPECT_EQ(d.facade->GetClientBasNiveau().get(), static_cast<IClientBasNiveauSvcMaj*>(d.bas.get()));
  EXPECT_FALSE(Banc::Finir([&](TFinSvcMaj<bool> F) { d.facade->InstallerVersionCompatible({5, 3, 0, 0}, false, F); }).arret);
  EXPECT_TRUE(Supports<IClientSvcMaj>(d.facade.get()));
  EXPECT_TRUE(Supports<ISourceJournalEvenements>(d.facade.get()));
}
