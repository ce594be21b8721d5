// The dynamic options as a test console reads and changes them over the channel.
#include <gtest/gtest.h>

#include "framework/core/OptionsKovalin.h"
#include "relay/remoteadmin/OptionsDynamiquesServeur.h"
#include "tests/relay/remoteadmin/CanalAvecConsoles.h"

namespace
{
// The options live in program-wide globals and in one save file per group, so the fixture deletes
// the files before and after each test and puts the default values back at the end. The test reads
// all the options as one XML text, edits a single value in it and sends it back with two lists,
// the groups to save and the groups to delete. It then checks memory, disk and a second reading.
class OptionsDynamiquesServeur : public CanalAvecConsoles
{
protected:
  void SetUp() override
  {
    CanalAvecConsoles::SetUp();
    // Names and paths are copied into strings because each wrapper is a temporary, gone at the end
    // of its statement.
    Libs = TOptionsWrapperLibrairies().NomOptions();
    Commun = TOptionsWrapperCommunProduits().NomOptions();
    FichierLibs = TOptionsWrapperLibrairies().FichierSauvegarde();
    FichierCommun = TOptionsWrapperCommunProduits().FichierSauvegarde();
    Effacer();
  }
  void TearDown() override
  {
    Effacer();
    // The globals outlive the fixture: a trace left on would carry over into the next test.
    OptionsLibrairies = OptionsLibrairiesDefaut;
    OptionsCommunProduits = OptionsCommunProduitsDefaut;
    CanalAvecConsoles::TearDown();
  }
  void Effacer()
  {
    // With an error code, a failed removal does not throw out of SetUp or TearDown; a missing file
    // is no error.
    std::error_code ec;
    fs::remove(FichierLibs, ec);
    fs::remove(FichierCommun, ec);
  }
  // The first ADe from ADebut.
  static std::string Remplacer(std::string ATexte, std::size_t ADebut, const std::string& ADe, const std::string& AVers)
  {
    // The search starts at ADebut so that the same property in an earlier group is left alone. If
    // nothing is found, the failure is recorded and the text comes back unchanged.
    const auto p = ATexte.find(ADe, ADebut);
    EXPECT_NE(p, std::string::npos) << ADe;
    if (p != std::string::npos) ATexte.replace(p, ADe.size(), AVers);
    return ATexte;
  }
  std::string Libs, Commun, FichierLibs, FichierCommun;
};
}  // namespace

TEST_F(OptionsDynamiquesServeur, LectureEtEnregistrementParGroupe)
{
  Construire();
  TConsoleEssai& console = Console();
  TRef<IServiceASOptionsDynamiquesServeur> service = console.Service<IServiceASOptionsDynamiquesServeur>();
  ASSERT_TRUE(service);
  const std::string texte = console.Appel(service, &IServiceASOptionsDynamiquesServeur::GetFluxXML);
  const auto commun = texte.find("<optionsdyn nom=\"" + Commun + "\">");
  const auto libs = texte.find("<optionsdyn nom=\"" + Libs + "\">");
  ASSERT_NE(commun, std::string::npos) << texte;
  ASSERT_NE(libs, std::string::npos) << texte;
  // With the common group first, the replacement below, which searches from libs onwards, cannot
  // land in it.
  EXPECT_LT(commun, libs);
  EXPECT_NE(texte.find("<root>"), std::string::npos) << texte;

  // True is written as -1 in this text, so the edit switches the trace on.
  const std::string modifie =
      Remplacer(texte, libs, "<Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"0\"/>",
                "<Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"-1\"/>");
  struct TCas
  {
    const char* Nom;
    std::vector<std::string> ASauver, ASupprimer;
    bool LibsEcrit, CommunPresent;
  };
  // Saving wins over deleting when a group is in both lists. In neither list, the value still
  // changes in memory, but no file is written and the existing one stays.
  const std::vector<TCas> cas = {
      {"un sauvé, l'autre supprimé", {Libs}, {Commun}, true, false},
      {"dans les deux listes : sauvé", {Libs, Commun}, {Libs, Commun}, true, true},
      {"dans aucune liste : en mémoire seulement", {}, {}, false, true},
  };
  for (const TCas& c : cas)
  {
    Effacer();
    // The file is put there beforehand so that its absence after the first case proves a deletion.
    Ecrire(FichierCommun, "<Options/>");
    // Back to the default on each pass, so that the flag seen below was set by this call.
    OptionsLibrairies = OptionsLibrairiesDefaut;
    console.Appel(service, &IServiceASOptionsDynamiquesServeur::SetFluxXML, modifie, c.ASauver, c.ASupprimer);
    EXPECT_TRUE(OptionsLibrairies.trace.actif) << c.Nom;
    EXPECT_EQ(fs::exists(FichierLibs), c.LibsEcrit) << c.Nom;
    if (c.LibsEcrit) { EXPECT_NE(Lire(FichierLibs).find("<Boolean nom=\"actif\" val=\"-1\"/>"), std::string::npos) << c.Nom; }
    EXPECT_EQ(fs::exists(FichierCommun), c.CommunPresent) << c.Nom;
  }
  // The last case saved nothing, so the value read here can only come from memory.
  const std::string relu = console.Appel(service, &IServiceASOptionsDynamiquesServeur::GetFluxXML);
  std::cerr << "LIVE " << OptionsLibrairies.trace.actif << " " << relu.substr(relu.find("nom=\"" + Libs + "\""), 600) << std::endl;
  EXPECT_NE(relu.find("<Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"-1\"/>", relu.find("nom=\"" + Libs + "\"")),
            std::string::npos);

  // Not XML: refused, nothing changes.
  Effacer();
  Ecrire(FichierCommun, "<Options/>");
  OptionsLibrairies = OptionsLibrairiesDefaut;
  // Half the text lacks its closing tags. The lists are those of the first case, so a partial
  // application would show as one file written and the other deleted.
  EXPECT_ANY_THROW(console.Appel(service, &IServiceASOptionsDynamiquesServeur::SetFluxXML, modifie.substr(0, modifie.size() / 2), std::vector<std::string>{Libs}, std::vector<std::string>{Commun}));
  EXPECT_FALSE(OptionsLibrairies.trace.actif);
  EXPECT_FALSE(fs::exists(FichierLibs));
  EXPECT_TRUE(fs::exists(FichierCommun));
  // A group without a name, or of a name nobody has, changes nothing.
  console.Appel(service, &IServiceASOptionsDynamiquesServeur::SetFluxXML, "<root><optionsdyn/><optionsdyn nom=\"inconnu\"/></root>", std::vector<std::string>{Libs, "inconnu"}, std::vector<std::string>{Commun});
  // Libs and Commun are in the lists, but the text carries neither group, so nothing is saved or
  // deleted.
  EXPECT_FALSE(fs::exists(FichierLibs));
  EXPECT_TRUE(fs::exists(FichierCommun));
}
