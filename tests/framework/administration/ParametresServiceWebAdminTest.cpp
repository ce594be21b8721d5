/*
 * Exercises the web administration settings against a real configuration file in an isolated
 * directory. The settings object talks to a wrapper that forwards everything to the real file and
 * counts the saves, so tests can check both what is stored and how often. Persistence is checked
 * by opening the same path again with new objects, not by asking the object that wrote it.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "framework/administration/ParametresServiceWebAdmin.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
// The settings file, counting its saves.
class TPersistanceComptee : public TObjetInterfacable, public virtual IPersistanceParametresApplicatif
{
  KV_CLASSE(TPersistanceComptee, TObjetInterfacable)
  KV_INTERFACES(IPersistanceParametresApplicatif)
  explicit TPersistanceComptee(IPersistanceParametresApplicatif* AFichier) : TObjetInterfacable(true), FFichier(AFichier) {}
  TRef<IDOMDocument> GetDocument() override { return FFichier->GetDocument(); }
  TypeVersion GetVersion() override { return FFichier->GetVersion(); }
  bool GetCorrompu() override { return FFichier->GetCorrompu(); }
  bool EcrireFichier() override
  {
    // Counted before forwarding, so a save that fails counts too. Only saves requested through
    // this wrapper are seen, not those the underlying file might make by itself.
    ++Sauvegardes;
    return FFichier->EcrireFichier();
  }
  void LireFichier() override { FFichier->LireFichier(); }
  IDOMElement GetNodeRoot() override { return FFichier->GetNodeRoot(); }
  bool AtteindreNoeud(const std::string& aNom, IDOMNode& aNoeud, bool& aModele, std::int32_t& aVersion) override
  {
    return FFichier->AtteindreNoeud(aNom, aNoeud, aModele, aVersion);
  }
  IDOMNode AjouterNoeud(const std::string& aNom, std::int32_t aVersion, bool aRecreer) override
  {
    return FFichier->AjouterNoeud(aNom, aVersion, aRecreer);
  }
  void ReInitialiserDocument(bool AConserverAncienFichier) override { FFichier->ReInitialiserDocument(AConserverAncienFichier); }
  void EffacerCorruption() override { FFichier->EffacerCorruption(); }
  TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return FFichier->GetNiveauDossierSpecial(); }
  int Sauvegardes = 0;

private:
  // A counted reference, which keeps the real file alive after the temporary returned by
  // CreateFichier in Ouvrir is gone.
  TRef<IPersistanceParametresApplicatif> FFichier;
};
KV_CLASSE_IMPL(TPersistanceComptee)

class ParametresWebAdmin : public EnvironnementIsole
{
protected:
  TRef<TPersistanceComptee> Ouvrir()
  {
    // Each call builds a new persistence object on the same path, so a second call sees only what
    // has reached the disk.
    return NouveauRef<TPersistanceComptee>(
        TPersistanceParametresApplicatif::CreateFichier(Chemin("config.xcfg"), nullptr, "1.0").get());
  }
};
}  // namespace

TEST_F(ParametresWebAdmin, AdministrableEnregistreLesValeursEtLesRelit)
{
  {
    // The inner scope releases the first settings and file objects before the path is opened
    // again.
    auto f = Ouvrir();
    auto p = NouveauRef<TParametresServiceWebAdmin>(f.get());
    EXPECT_EQ(p->GetAdministrable(), 0);
    EXPECT_FALSE(p->GetSecurise());
    EXPECT_EQ(p->GetPortTCP(), 0);
    p->SetAdministrable(1);
    p->SetSecurise(true);
    p->SetPortTCP(8443);
    p->SetRacineUrl("/admin");
  }
  auto p = NouveauRef<TParametresServiceWebAdmin>(Ouvrir().get());
  EXPECT_EQ(p->GetAdministrable(), 1);
  EXPECT_TRUE(p->GetSecurise());
  EXPECT_EQ(p->GetPortTCP(), 8443);
  EXPECT_EQ(p->GetRacineUrl(), "/admin");
}

TEST_F(ParametresWebAdmin, NonAdministrableEnregistreUnNoeudVide)
{
  {
    // Administrable is left at 0, and in that state the other values are not stored, although the
    // setters accept them.
    auto p = NouveauRef<TParametresServiceWebAdmin>(Ouvrir().get());
    p->SetSecurise(true);
    p->SetPortTCP(8443);
    p->SetRacineUrl("/admin");
  }
  const std::string texte = Lire(Chemin("config.xcfg"));
  // The node is still written with its version, but without children, so the next reading falls
  // back to false, 0 and an empty address.
  EXPECT_NE(texte.find("<PARAMETRESSERVICEWEBADMIN VERSION=\"1\"/>"), std::string::npos) << texte;
  EXPECT_EQ(texte.find("PORTTCP"), std::string::npos);
  auto p = NouveauRef<TParametresServiceWebAdmin>(Ouvrir().get());
  EXPECT_FALSE(p->GetSecurise());
  EXPECT_EQ(p->GetPortTCP(), 0);
  EXPECT_EQ(p->GetRacineUrl(), "");
}

TEST_F(ParametresWebAdmin, SeulUnChangementEstEnregistre)
{
  auto f = Ouvrir();
  auto p = NouveauRef<TParametresServiceWebAdmin>(f.get());
  p->SetPortTCP(8080);
  p->SetPortTCP(8080);
  EXPECT_EQ(f->Sauvegardes, 1);
  // Both values equal the current defaults, so neither call saves.
  p->SetSecurise(false);
  p->SetRacineUrl("");
  EXPECT_EQ(f->Sauvegardes, 1);
  // The two addresses differ only in case and still bring two saves, from 1 to 3: the comparison
  // is case-sensitive.
  p->SetRacineUrl("/Admin");
  p->SetRacineUrl("/admin");
  EXPECT_EQ(f->Sauvegardes, 3);
  // This pair brings two saves, from 3 to 5, even though the second call repeats the value, unlike
  // the repeated port above.
  p->SetAdministrable(1);
  p->SetAdministrable(1);
  EXPECT_EQ(f->Sauvegardes, 5);
}

TEST_F(ParametresWebAdmin, ValeursIllisiblesLuesParDefaut)
{
  // "oui" is not readable as a number and SECURISE is absent, so both take their defaults. The
  // port after them is still read as 80: one bad value does not discard the rest of the node.
  Ecrire(Chemin("config.xcfg"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"1.0\">"
                                "<PARAMETRESSERVICEWEBADMIN VERSION=\"1\"><ADMINISTRABLE>oui</ADMINISTRABLE>"
                                "<PORTTCP>80</PORTTCP></PARAMETRESSERVICEWEBADMIN></ROOT>");
  auto p = NouveauRef<TParametresServiceWebAdmin>(Ouvrir().get());
  EXPECT_EQ(p->GetAdministrable(), 0);
  EXPECT_FALSE(p->GetSecurise());
  EXPECT_EQ(p->GetPortTCP(), 80);
}
