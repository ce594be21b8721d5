/*
 * Checks the console's option sets through TVueOptionsWrapper, which lists the options of a
 * wrapper by number and edits them. TOptionsWrapperAdminServeur works directly on the global
 * OptionsAdminServeur, while the wrappers of an administered server hold their own copy and must
 * leave the globals alone. TSaisieEntierOptionsConsole takes the place of the input dialog, so
 * integer options can be edited without a window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "console/framework/OptionsConsole.h"
#include "console/framework/VueOptionsWrapper.h"
#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"

namespace
{
// Answers every typed value with the given integer.
class TSaisieEntierOptionsConsole : public TObjetInterfacable, public virtual IOptionSaisiesDiverses
{
  KV_INTERFACES(IOptionSaisiesDiverses)
public:
  using Heritee = TObjetInterfacable;
  explicit TSaisieEntierOptionsConsole(std::int32_t AReponse) : TObjetInterfacable(true), FReponse(AReponse) {}
  // Returning true means that the entry was accepted. AValeur is replaced by an integer whatever
  // it held, so this object suits integer options only.
  bool Saisir(TProprietes::TypeValeurProp& AValeur, const std::string&, QWidget*, const std::vector<std::string>&,
              std::int64_t) override
  {
    AValeur = TProprietes::TypeValeurProp(FReponse);
    return true;
  }

private:
  std::int32_t FReponse;
};

// Finds an option by its identifier, so the tests do not depend on the order of the list. Returns
// -1 when it is absent.
std::int32_t NumeroOptionConsole(const TVueOptionsWrapper& AVue, const std::string& APath)
{
  for (std::int32_t i = 0; i < AVue.GetNbOptions(); ++i)
    if (AVue.GetStrIdentifiant(i) == APath) return i;
  return -1;
}
}  // namespace

TEST(OptionsConsole, EnsembleDeLaConsole)
{
  // The wrapper shows the global itself, so a value left by an earlier test would fail the checks
  // on defaults. This assignment has to come before them.
  OptionsAdminServeur = OptionsAdminServeurDefaut;
  TOptionsWrapperAdminServeur w;
  TVueOptionsWrapper vue(w);
  EXPECT_EQ(w.NomOptions(), "Options Admin Serveur");
  ASSERT_EQ(vue.GetNbOptions(), 3);
  const std::map<std::string, std::string> descriptions{{"debug", "active le mode de debug"},
                                                        {"ForcerVisibiliteBarre", "Force la visibilité de la barre de contrôle"}};
  for (const auto& [nom, description] : descriptions)
  {
    const std::int32_t i = NumeroOptionConsole(vue, nom);
    EXPECT_EQ(vue.GetStrDescription(i), description);
    EXPECT_EQ(vue.GetStrValeur(i), "FALSE");
    EXPECT_TRUE(vue.GetEstValeurParDefaut(i));
  }
  // The resource certificates' password: empty by default, the build's value then.
  const std::int32_t mdp = NumeroOptionConsole(vue, "MotDePasseCertificatsRessource");
  // Stops the test here if the option is missing, before -1 is used as a number.
  ASSERT_GE(mdp, 0);
  EXPECT_EQ(vue.GetStrValeur(mdp), "");
  EXPECT_TRUE(vue.GetEstValeurParDefaut(mdp));
  // An edit reaches the console's global at once.
  const std::int32_t n = NumeroOptionConsole(vue, "ForcerVisibiliteBarre");
  // Editing a boolean flips it and needs no input object: this view was given none.
  EXPECT_TRUE(vue.EditerOptionNumero(n, nullptr));
  EXPECT_TRUE(OptionsAdminServeur.ForcerVisibiliteBarre);
  EXPECT_FALSE(OptionsAdminServeur.debug);
  EXPECT_FALSE(vue.GetEstValeurParDefaut(n));
  // Going back to the default also writes through to the global.
  EXPECT_TRUE(vue.AffecterValeurParDefautAOptionNumero(n));
  EXPECT_FALSE(OptionsAdminServeur.ForcerVisibiliteBarre);
}

// The copies of an administered relay's sets: edits and XML reach the copy, never the
// console's own globals, and travel from one copy to another through the XML form.
TEST(OptionsConsole, CopiesDUnServeurAdministre)
{
  struct Cas
  {
    const char* nom;
    std::function<std::unique_ptr<TOptionsWrapper>()> creer;
    // The identifier is the path of the nested field, with dots between the levels.
    std::string entier;
    // The static_cast in each reader is valid only because its row creates that same wrapper type.
    // A new row must keep the two together.
    std::function<std::int32_t(const TOptionsWrapper&)> lireEntier;
    std::function<bool(const TOptionsWrapper&)> lireDebug;
    std::function<std::int32_t()> globalEntier;
    std::function<bool()> globalDebug;
  } cas[] = {
      {"librairies", [] { return std::make_unique<TOptionsWrapperLibrairiesAS>(); }, "xi.SeuilSuppressionMultiple",
       [](const TOptionsWrapper& W) {
         return static_cast<const TOptionsWrapperLibrairiesAS&>(W).OptionsLibrairies().xi.SeuilSuppressionMultiple;
       },
       [](const TOptionsWrapper& W) { return static_cast<const TOptionsWrapperLibrairiesAS&>(W).OptionsLibrairies().debug; },
       [] { return OptionsLibrairies.xi.SeuilSuppressionMultiple; }, [] { return OptionsLibrairies.debug; }},
      {"communs aux produits", [] { return std::make_unique<TOptionsWrapperCommunProduitsAS>(); },
       "tracetacheauto.niveauarchivagebase",
       [](const TOptionsWrapper& W) {
         return static_cast<const TOptionsWrapperCommunProduitsAS&>(W).OptionsCommunProduit().tracetacheauto.niveauarchivagebase;
       },
       [](const TOptionsWrapper& W) {
         return static_cast<const TOptionsWrapperCommunProduitsAS&>(W).OptionsCommunProduit().debug;
       },
       [] { return OptionsCommunProduits.tracetacheauto.niveauarchivagebase; }, [] { return OptionsCommunProduits.debug; }},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    // The globals are read before any edit, to be compared after the edits and again after the XML
    // reading.
    const std::int32_t entierGlobal = c.globalEntier();
    const bool debugGlobal = c.globalDebug();
    std::unique_ptr<TOptionsWrapper> a = c.creer();
    // The view receives a plain pointer, so this reference keeps the input object alive for the
    // whole pass.
    auto saisie = NouveauRef<TSaisieEntierOptionsConsole>(7);
    TVueOptionsWrapper vue(*a, saisie.get());
    EXPECT_TRUE(vue.EditerOptionNumero(NumeroOptionConsole(vue, c.entier), nullptr));
    EXPECT_TRUE(vue.EditerOptionNumero(NumeroOptionConsole(vue, "debug"), nullptr));
    EXPECT_EQ(c.lireEntier(*a), 7);
    // The copy starts with the same debug value as the global, so one flip makes it the opposite.
    EXPECT_EQ(c.lireDebug(*a), !debugGlobal);
    EXPECT_EQ(c.globalEntier(), entierGlobal);
    EXPECT_EQ(c.globalDebug(), debugGlobal);

    TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Options");
    a->ToXmlNode(d->DocumentElement());
    // A fresh copy that was never edited: the 7 and the flipped debug found in it can only have
    // come through the XML.
    std::unique_ptr<TOptionsWrapper> b = c.creer();
    b->FromXMLNode(d->DocumentElement());
    EXPECT_EQ(c.lireEntier(*b), 7);
    EXPECT_EQ(c.lireDebug(*b), !debugGlobal);
    EXPECT_EQ(c.globalEntier(), entierGlobal);
    EXPECT_EQ(c.globalDebug(), debugGlobal);
  }
}
