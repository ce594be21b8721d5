#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "EnvironnementIsole.h"
#include "framework/application/Traduction.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"

namespace
{
constexpr TResourceString kBonjour{"Essai_RS_Bonjour", "Bonjour"};
constexpr TResourceString kMerci{"Essai_RS_Merci", "Merci"};
constexpr TResourceString kSeul{"Essai_RS_Seul", "Seulement en français"};
constexpr TResourceString kCode{"Essai_RS_SP_Code", "fr"};

std::shared_ptr<const TModuleLangue> Module()
{
  auto m = std::make_shared<TModuleLangue>();
  m->Chaines = {
      {0x040C, "<chaine numero=\"123\" cle=\"Essai_RS_Bonjour\">Bonjour &amp; bienvenue</chaine>\n"
               "<chaine cle=\"Essai_RS_Merci\">Merci (France)</chaine>"},
      {0x0409, "<chaine numero=\"123\" cle=\"Essai_RS_Bonjour\">\n  Hello &#233;\n</chaine>\n"
               "<chaine numero=\"7\" cle=\"Essai_RS_SP_Code\">en</chaine><chaine cle=\"Essai_RS_Vide\"/>"},
  };
  return m;
}

TRef<TDictionnaireTraductions> Dictionnaire(bool APrefixe = false)
{
  return NouveauRef<TDictionnaireTraductions>(Module(), std::vector<const TResourceString*>{&kBonjour, &kMerci, &kSeul, &kCode},
                                              std::string{}, APrefixe);
}

std::string Texte(TDictionnaireTraductions& D, const TResourceString& R)
{
  std::string t;
  EXPECT_TRUE(D.TrouverTraduction(R.Cle, t)) << R.Cle;
  return t;
}

class Traduction : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // The user's own language closes every thread's list: French here.
    ::setenv("LANGUAGE", "fr_FR", 1);
    DefinirPreferencesProcessus({});
    DefinirPreferencesThread({});
  }
};
}  // namespace

TEST_F(Traduction, LanguesDuModuleEtFrancaisAjoute)
{
  auto d = Dictionnaire();
  EXPECT_EQ(d->GetLangues(), (TListeLangues{0x040C, 0x0409, 0x000C}));
  EXPECT_TRUE(d->LangueDevAjoutee());
  EXPECT_TRUE(d->EstCharge());
  EXPECT_EQ(d->TraductionCle("Essai_RS_Inconnue"), "");
  EXPECT_EQ(d->TraductionRessource(1, 3), "Seulement en français") << "French from the map";
}

TEST_F(Traduction, ChaqueThreadLitSaLangue)
{
  auto d = Dictionnaire();
  struct TCas
  {
    TListeLangues Preferences;
    std::string Bonjour, Merci, Seul;
  };
  const TCas cas[] = {
      {{0x0409, 0x040C}, "Hello é", "Merci (France)", "Seulement en français"},
      {{0x040C}, "Bonjour & bienvenue", "Merci (France)", "Seulement en français"},
      {{0x0407}, "Bonjour & bienvenue", "Merci (France)", "Seulement en français"},
  };
  std::vector<std::thread> threads;
  std::vector<std::array<std::string, 3>> lus(std::size(cas));
  for (std::size_t i = 0; i < std::size(cas); ++i)
    threads.emplace_back([&, i] {
      DefinirPreferencesThread(cas[i].Preferences);
      for (int n = 0; n < 200; ++n) lus[i] = {Texte(*d, kBonjour), Texte(*d, kMerci), Texte(*d, kSeul)};
    });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(cas); ++i)
    EXPECT_EQ(lus[i], (std::array<std::string, 3>{cas[i].Bonjour, cas[i].Merci, cas[i].Seul})) << i;
}

TEST_F(Traduction, NumerosEnPrefixeSaufClesSP)
{
  auto d = Dictionnaire(true);
  DefinirPreferencesThread({0x0409});
  EXPECT_EQ(Texte(*d, kBonjour), "123 Hello é");
  EXPECT_EQ(Texte(*d, kCode), "en") << "never a prefix on a _RS_SP_ key";
  EXPECT_EQ(Texte(*d, kSeul), "Seulement en français");
  DefinirPreferencesThread({});
}

TEST_F(Traduction, CleEnDoublonRefusee)
{
  constexpr TResourceString kAutreBonjour{"essai_rs_bonjour", "Bonjour bis"};
  try
  {
    NouveauRef<TDictionnaireTraductions>(Module(), std::vector<const TResourceString*>{&kBonjour, &kAutreBonjour}, std::string{}, false);
    ADD_FAILURE();
  }
  catch (const Exception& E)
  {
    EXPECT_EQ(E.Message(), "La clé de traduction essai_rs_bonjour est en doublon.");
  }
}

TEST_F(Traduction, CarteEnFichier)
{
  const std::string carte = Chemin("carte.drc");
  std::ofstream(carte, std::ios::binary) << "#define Autre_RS_Texte 00001\n#define Autre_RS_Vide 00002\n\n"
                                            "STRINGTABLE\nBEGIN\n\tAutre_RS_Texte,\tL\"Ligne\\r\\nsuivante \\x00e9\\\"\"\nEND\n";
  auto d = NouveauRef<TDictionnaireTraductions>(Module(), std::vector<const TResourceString*>{&kSeul}, carte, false);
  EXPECT_EQ(d->TraductionRessource(0, 1), "Ligne\r\nsuivante é\"");
  EXPECT_EQ(d->TraductionCle("Autre_RS_Vide"), "");
}

TEST_F(Traduction, PremiereSectionUtilisableDuFichierLng)
{
  TModuleLangue m = *Module();
  std::ofstream(Chemin("present.kvl"), std::ios::binary) << m.EnOctets();
  std::ofstream(Chemin("essai.lng")) << "[Configuration]\n[Module_A]\nFichier=absent.kvl\nLangues=1036\n"
                                        "[Autre]\nFichier=present.kvl\n"
                                        "[Module_B]\nFichier=present.kvl\nLangues=1036,1033\nLangueParDefaut=1033\n"
                                        "[module_c]\nFichier=present.kvl\n";
  TChangementDeLangue c(Chemin("essai.lng"));
  EXPECT_EQ(c.NomFichierDll(), Chemin("present.kvl"));
  EXPECT_EQ(c.LangueChoisie(), 1033);
  ASSERT_EQ(c.DefinitionsLangues().size(), 2u);
  EXPECT_EQ(c.DefinitionsLangues()[0].Description, "Français");
  EXPECT_TRUE(c.DefinitionsLangues()[1].Actif);
  EXPECT_EQ(c.DefinitionsLangues()[1].Description, "English");
  EXPECT_EQ(VersionFichier(Chemin("present.kvl")), (TypeVersion{1, 0, 0, 0}));
  DefinirPreferencesProcessus({});

  std::ofstream(Chemin("sans.lng")) << "[Module_A]\nFichier=absent.kvl\n";
  EXPECT_THROW(TChangementDeLangue(Chemin("sans.lng")), Exception);
}

TEST_F(Traduction, PreferencesEnDonneesAnnexes)
{
  TRef<IGestionDonneesAnnexes> g = NouveauRef<TGestionDonneesAnnexesPreferencesLinguistiques>();
  DefinirPreferencesThread({0x0409, 0x0407});
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  g->EcrireDonneesAnnexes(f.get(), 16);
  EXPECT_EQ(flux.GetSize(), 0) << "nothing with option 16";
  g->EcrireDonneesAnnexes(f.get(), 0);
  DefinirPreferencesThread({0x040C});
  flux.SetPosition(0);
  EXPECT_FALSE(g->LireDonneesAnnexes(f.get(), {{}, 16}));
  TRef<ITransactionBackendServices> t = g->LireDonneesAnnexes(f.get(), {});
  ASSERT_TRUE(t);
  t->Debut(nullptr);
  EXPECT_EQ(PreferencesThread(), (TListeLangues{0x0409, 0x0407, 0x040C, 0x000C}));
  t->Fin(true);
  EXPECT_EQ(PreferencesThread(), (TListeLangues{0x040C}));
  DefinirPreferencesThread({});
}

TEST(ModuleLangue, AllerRetourEtFichiersRefuses)
{
  TModuleLangue m;
  m.Version = {2, 3, 4, 5};
  m.Chaines = {{0x040C, ""}, {0x0409, "a\nb\n"}, {0x0407, "x"}};
  const std::string octets = m.EnOctets();
  const TModuleLangue relu = TModuleLangue::DepuisOctets(octets);
  EXPECT_EQ(relu.Version, m.Version);
  EXPECT_EQ(relu.Chaines, m.Chaines);
  // Truncated or lying about a size: refused, never read past the end.
  for (const std::string& mauvais : {octets.substr(0, octets.size() - 1), octets.substr(0, 20), std::string("KVMODLNG 1\nVersion 1.0\n"),
                                     std::string("KVMODLNG 1\nVersion 1.0.0.0\nCHAINES 040C 99\nabc\n"), std::string("autre")})
    EXPECT_THROW(TModuleLangue::DepuisOctets(mauvais), Exception) << mauvais;
}

namespace
{
class TPrefixeLangue : public TObjetInterfacable, public virtual IPersonnalisationTraductions
{
public:
  KV_INTERFACES(IPersonnalisationTraductions)
  using Heritee = TObjetInterfacable;
  TPrefixeLangue() : TObjetInterfacable(true) {}
  void PersonnaliserTraduction(std::string& ATexte, std::uint16_t AIdLangue) override
  {
    ATexte = "[" + std::to_string(AIdLangue) + "]" + ATexte;
  }
};
}  // namespace

TEST_F(Traduction, PersonnalisationRepartDesTextesInitiaux)
{
  auto d = Dictionnaire();
  TRef<TPrefixeLangue> p = NouveauRef<TPrefixeLangue>();
  // 040C is customised, then its neutral form 000C; each reapplication starts afresh.
  d->PersonnaliserTraductions(p.get(), 0x040C);
  d->PersonnaliserTraductions(p.get(), 0x040C);
  DefinirPreferencesThread({0x040C});
  EXPECT_EQ(Texte(*d, kBonjour), "[1036]Bonjour & bienvenue");
  EXPECT_EQ(Texte(*d, kSeul), "[12]Seulement en français");
  DefinirPreferencesThread({0x0409});
  EXPECT_EQ(Texte(*d, kBonjour), "Hello é") << "other languages untouched";
  DefinirPreferencesThread({});
}
