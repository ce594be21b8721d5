#include <gtest/gtest.h>

#include "framework/application/ParametresIncorrects.h"
#include "framework/application/FournisseurIdentServiceUlv.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/EchecsEcriture.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/login/InfosLogin.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class TFournisseurCompteur : public TObjetInterfacable, public virtual IFournisseurIdentService
{
  KV_CLASSE(TFournisseurCompteur, TObjetInterfacable)
  KV_INTERFACES(IFournisseurIdentService)
  TFournisseurCompteur() : TObjetInterfacable(true) {}
  std::string IdentService() override
  {
    ++Appels;
    return "ident-service";
  }
  int Appels = 0;
};
KV_CLASSE_IMPL(TFournisseurCompteur)

class ParametresConnexion : public EnvironnementIsole
{
protected:
  TRef<TParametresConnexionServiceNTClient> Ouvrir(IFournisseurIdentService* AFournisseur = nullptr)
  {
    FSettings = TPersistanceParametresApplicatif::CreateFichier(Chemin("config.xcfg"), nullptr, "1.0");
    return NouveauRef<TParametresConnexionServiceNTClient>(FSettings.get(), AFournisseur);
  }
  void EcrireNoeud(const std::string& AEnfants)
  {
    Ecrire(Chemin("config.xcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"1.0\">"
                                  "<PARAMETRESSERVICENT VERSION=\"1\">" +
                                      AEnfants + "</PARAMETRESSERVICENT></ROOT>");
  }
  TRef<TPersistanceParametresApplicatif> FSettings;
};
}  // namespace

// Without a file every value has its default; what the setters save is read back
// by the next start, and the credentials stay enciphered in the file.
TEST_F(ParametresConnexion, DefautsPuisAllerRetour)
{
  auto fournisseur = NouveauRef<TFournisseurCompteur>();
  {
    auto p = Ouvrir(fournisseur.get());
    EXPECT_EQ(p->GetAdresse(), "");
    EXPECT_EQ(p->GetPort(), 0);
    EXPECT_TRUE(p->GetLogin().FValeurChiffree.empty());
    EXPECT_EQ(p->GetMethodeLogin(), 0);
    EXPECT_TRUE(p->LoginAGenerer());
    EXPECT_FALSE(p->EstComplet());
    EXPECT_FALSE(std::filesystem::exists(Chemin("config.xcfg")));

    p->SetAdresse("serveur.example.org");
    p->SetPort(49300);
    p->SetLogin(TypeLoginChiffre::Create("relais"));
    p->SetEmpreinte(TypeMotDePasseChiffre::Create("secret-du-relais"));
    p->SetMethodeLogin(1);
    EXPECT_TRUE(p->EstComplet());
    EXPECT_FALSE(p->LoginAGenerer());
    EXPECT_EQ(p->GetIdentifiantService(), "ident-service");
    EXPECT_EQ(p->GetIdentifiantService(), "ident-service");
    EXPECT_EQ(fournisseur->Appels, 1);
  }
  const std::string texte = Lire(Chemin("config.xcfg"));
  EXPECT_EQ(texte.find("secret-du-relais"), std::string::npos);
  EXPECT_EQ(texte.find(">relais<"), std::string::npos);
  const auto position = [&](const char* ANom) { return texte.find(std::string("<") + ANom + ">"); };
  const char* ordre[] = {"IDENTSERVEURDONNEES", "IDENTSERVEURSECONDAIRE", "ADRESSEIPSERVEUR", "PORTTCPSERVEUR",
                         "LOGIN",               "EMPREINTENUMERIQUE",     "METHODELOGIN"};
  for (std::size_t i = 0; i < std::size(ordre); ++i)
  {
    ASSERT_NE(position(ordre[i]), std::string::npos) << ordre[i] << "\n" << texte;
    if (i > 0)
    {
      EXPECT_LT(position(ordre[i - 1]), position(ordre[i])) << ordre[i];
    }
  }

  auto relu = Ouvrir();
  EXPECT_EQ(relu->GetAdresse(), "serveur.example.org");
  EXPECT_EQ(relu->GetPort(), 49300);
  EXPECT_EQ(relu->GetLogin().Valeur(), "relais");
  EXPECT_EQ(relu->GetEmpreinte().Valeur(), "secret-du-relais");
  EXPECT_EQ(relu->GetMethodeLogin(), 1);
  EXPECT_TRUE(relu->EstComplet());

  // The reset forgets the credentials, keeps where the server is, and saves.
  relu->Reinitialiser();
  EXPECT_FALSE(relu->EstComplet());
  EXPECT_TRUE(relu->LoginAGenerer());
  auto apres = Ouvrir();
  EXPECT_EQ(apres->GetAdresse(), "serveur.example.org");
  EXPECT_EQ(apres->GetPort(), 49300);
  EXPECT_TRUE(apres->GetLogin().FValeurChiffree.empty());
  EXPECT_TRUE(apres->GetEmpreinte().FValeurChiffree.empty());
  EXPECT_EQ(apres->GetMethodeLogin(), 0);
}

// Stored values the relay must read leniently, as an administrator may write them.
TEST_F(ParametresConnexion, ValeursStockeesNormalisees)
{
  struct Cas
  {
    std::string Enfants;
    std::string Adresse;
    std::uint16_t Port;
    std::int32_t Methode;
    bool LoginVide;
  };
  const std::vector<Cas> cas = {
      {"<ADRESSEIPSERVEUR> \t 10.0.0.5 \r\n</ADRESSEIPSERVEUR><PORTTCPSERVEUR>49300</PORTTCPSERVEUR>", "10.0.0.5", 49300,
       0, true},
      {"<PORTTCPSERVEUR> </PORTTCPSERVEUR><METHODELOGIN>2</METHODELOGIN>", "", 0, 0, true},
      {"<METHODELOGIN>-1</METHODELOGIN><LOGIN>pas de l'hexa</LOGIN>", "", 0, 0, true},
      {"<METHODELOGIN>1</METHODELOGIN><LOGIN>" + TypeLoginChiffre::Create("x").EnHexa() + "</LOGIN>", "", 0, 1, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Enfants);
    EcrireNoeud(c.Enfants);
    auto p = Ouvrir();
    EXPECT_EQ(p->GetAdresse(), c.Adresse);
    EXPECT_EQ(p->GetPort(), c.Port);
    EXPECT_EQ(p->GetMethodeLogin(), c.Methode);
    EXPECT_EQ(p->GetLogin().FValeurChiffree.empty(), c.LoginVide);
  }
}

// A port that is no port is refused with the setting and the file named, never cut down
// to 16 bits or replaced by the default.
TEST_F(ParametresConnexion, PortIncorrectRefuse)
{
  for (const char* port : {"70000", "abc", "-1", "49300x"})
  {
    SCOPED_TRACE(port);
    EcrireNoeud(std::string("<PORTTCPSERVEUR>") + port + "</PORTTCPSERVEUR>");
    try
    {
      Ouvrir();
      ADD_FAILURE();
    }
    catch (const EParametresIncorrects& e)
    {
      EXPECT_NE(e.Message().find("PARAMETRESSERVICENT/PORTTCPSERVEUR"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(Chemin("config.xcfg")), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(std::string("« ") + port + " »"), std::string::npos) << e.Message();
    }
  }
}

// The file holds the relay's credentials: made owner-only when the relay creates it or puts
// credentials of its own in it; a mode its operator gave it is kept otherwise.
TEST_F(ParametresConnexion, FichierReserveAuProprietaire)
{
  namespace fs = std::filesystem;
  const auto droits = [&] { return fs::status(Chemin("config.xcfg")).permissions() & fs::perms::all; };
  const fs::perms proprietaire = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms lisible = proprietaire | fs::perms::group_read | fs::perms::others_read;
  {
    auto p = Ouvrir();
    p->SetLogin(TypeLoginChiffre::Create("relais"));
    EXPECT_EQ(droits(), proprietaire) << "made by the relay";
  }
  EcrireNoeud("<ADRESSEIPSERVEUR>serveur</ADRESSEIPSERVEUR>");
  fs::permissions(Chemin("config.xcfg"), lisible);
  auto p = Ouvrir();
  EXPECT_EQ(p->GetAdresse(), "serveur");
  EXPECT_EQ(droits(), lisible) << "read at start";
  p->SetPort(49300);
  EXPECT_EQ(droits(), lisible) << "written again";
  p->SetIdentifiants(TypeLoginChiffre::Create("service"), TypeMotDePasseChiffre::Create("empreinte"), 1);
  EXPECT_EQ(droits(), proprietaire) << "the relay's own new credentials";
}

// New credentials the main server knows already but the file did not take: said as a loss
// the operator must act on, with the file and the cause.
TEST_F(ParametresConnexion, IdentifiantsNonEnregistresDitsCommePerte)
{
  // Its folder lies under a plain file: nothing can be written there, whoever runs the test.
  Ecrire(Chemin("fichier"), "x");
  auto persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("fichier/config.xcfg"), nullptr, "1.0");
  auto p = NouveauRef<TParametresConnexionServiceNTClient>(persistance.get(), nullptr);
  std::vector<std::string> dites;
  DefinirRapportEchecsEcriture([&](const std::string& ALigne) { dites.push_back(ALigne); });
  p->SetIdentifiants(TypeLoginChiffre::Create("service"), TypeMotDePasseChiffre::Create("empreinte"), 1);
  DefinirRapportEchecsEcriture(nullptr);
  ASSERT_EQ(dites.size(), 2u) << ::testing::PrintToString(dites);
  EXPECT_EQ(dites[0].rfind("Écriture impossible dans " + Chemin("fichier/config.xcfg"), 0), 0u) << dites[0];
  EXPECT_EQ(dites[1].rfind("Nouvel identifiant du relais sur le serveur principal non enregistré dans " + Chemin("fichier/config.xcfg") +
                               " (Écriture impossible dans ",
                           0),
            0u)
      << dites[1];
  EXPECT_NE(dites[1].find("la liaison serait à refaire depuis une console"), std::string::npos) << dites[1];
}

// The generated service credentials replace the account's in one save: every state the file
// passes through logs in, the old pair under the standard method or the new one as a service.
TEST_F(ParametresConnexion, IdentifiantsDeServiceEnUneSeuleEcriture)
{
  class TPersistanceObservee : public TPersistanceParametresApplicatif
  {
  public:
    using TPersistanceParametresApplicatif::TPersistanceParametresApplicatif;
    bool EcrireFichier() override
    {
      const bool r = TPersistanceParametresApplicatif::EcrireFichier();
      Etats.push_back(EnvironnementIsole::Lire(Fichier()));
      return r;
    }
    std::vector<std::string> Etats;
  };
  auto persistance = NouveauRef<TPersistanceObservee>(Chemin("config.xcfg"), nullptr, "1.0");
  auto p = NouveauRef<TParametresConnexionServiceNTClient>(persistance.get(), nullptr);
  p->SetLogin(TypeLoginChiffre::Create("compte"));
  p->SetEmpreinte(TypeMotDePasseChiffre::Create("empreinte-du-compte"));
  persistance->Etats.clear();

  p->SetIdentifiants(TypeLoginChiffre::Create("service"), TypeMotDePasseChiffre::Create("empreinte-du-service"), 1);
  ASSERT_EQ(persistance->Etats.size(), 1u);
  auto relu = Ouvrir();
  EXPECT_EQ(relu->GetLogin().Valeur(), "service");
  EXPECT_EQ(relu->GetEmpreinte().Valeur(), "empreinte-du-service");
  EXPECT_EQ(relu->GetMethodeLogin(), 1);
}

// The relay's own login from the stored parameters: the login method follows the store,
// the rest is the relay's fixed request (published base, administrative mode, guest
// status, no token asked).
TEST_F(ParametresConnexion, LoginDuRelaisDepuisLesParametres)
{
  struct Cas
  {
    std::int32_t MethodeStockee;
    TypeMethodeDeLogin Methode;
  };
  for (const Cas& c : {Cas{0, ML_Standard}, Cas{1, ML_ServiceAuto}})
  {
    SCOPED_TRACE(c.MethodeStockee);
    auto fournisseur = NouveauRef<TFournisseurCompteur>();
    auto p = Ouvrir(fournisseur.get());
    p->SetLogin(TypeLoginChiffre::Create("relais"));
    p->SetEmpreinte(TypeMotDePasseChiffre::Create("empreinte"));
    p->SetMethodeLogin(c.MethodeStockee);
    TRef<TInfosLoginKovalin> login = InfosLoginRelais(p.get(), nullptr);
    EXPECT_EQ(login->GetGUIDService(), "ident-service");
    EXPECT_EQ(login->GetGenreBaseDemandee(), GBD_BasePubliee);
    EXPECT_EQ(login->GetIdentifiantBase(), "");
    EXPECT_EQ(login->GetLogin().Valeur(), "relais");
    EXPECT_EQ(login->GetEmpreinteNumerique().Valeur(), "empreinte");
    EXPECT_EQ(login->GetMotDePasse().Valeur(), "");
    EXPECT_EQ(login->GetModeLogin(), ML_ModeAdministratif);
    EXPECT_EQ(login->GetMethodeLogin(), c.Methode);
    EXPECT_EQ(login->GetStatutDemande(), DemandeInvite);
    EXPECT_EQ(login->GetDemanderJeton(), DJ_Non);
  }
}
