// The gallery's pages of console/lists/selection (registered below, in the order the driver runs them).
#include <QApplication>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/XiTableAffListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/lists/selection/KVSelec.h"
#include "console/lists/selection/TypesListeSelec.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- selection: the pop-up choice form --------------------------------------------------

// A few servers to choose from, some checked from the start.
class TContenuGalerieSelec : public TContenuSelec
{
public:
  // Reports the row count and leaves both index vectors as they arrived. The starting checks are
  // given row by row by GetEtatCocheInitial instead.
  bool Charger(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t) override
  {
    // Derived from Noms, so the eight names give eight rows and a name added there needs no change
    // here.
    ANbLignes = static_cast<std::int32_t>(Noms.size());
    return false;
  }
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  TypeEtatCoche GetEtatCocheInitial(TListeSelec*, std::int32_t ALigne) override
  {
    // Rows count from 0: "Collège Victor Hugo" (1) and "Collège Jules Ferry" (4) start checked,
    // "Lycée professionnel" (6) starts mixed and the rest unchecked. A name inserted earlier in
    // Noms shifts these states onto other servers.
    return ALigne == 1 || ALigne == 4 ? cEtatCoche : ALigne == 6 ? cEtatMixte : cEtatDecoche;
  }
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    // The range test has to come before the indexing below: with eight names, row -1 or row 8
    // yields an empty text instead of a read outside the vector.
    if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(Noms.size())) return {};
    return AColonne == 0 ? Noms[static_cast<std::size_t>(ALigne)] : std::string();
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t, TypeLigneTitre) override { return "Serveur"; }
  std::vector<std::string> Noms = {"Lycée Jean Moulin",   "Collège Victor Hugo", "École des Tilleuls",
                                   "Lycée Marie Curie",   "Collège Jules Ferry", "École du Centre",
                                   "Lycée professionnel", "Internat"};
};

// Takes two pictures of the form, without and then with the custom button. Both passes share one
// content object, and a new form is built for each.
void PagesSelectionFiche()
{
  TRef<IGestionSkin> skin;
  // The result is not tested here: if no skin is obtained, the reference stays empty and the form
  // below receives a null skin data pointer.
  TSingletonDictionnaireExtensions::TryGetExtension(skin);
  // The check boxes' pictures.
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  // Registered before the first form is built and withdrawn after the last one is deleted, so the
  // cache is available for the whole life of both forms.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TPossede<TContenuGalerieSelec> contenu(Nouveau<TContenuGalerieSelec>());
  for (const bool avecCustom : {false, true})
  {
    auto* fiche = new TKVSelec(nullptr, "Serveurs", skin ? skin->GetSkinData(1) : nullptr, TRect{});
    // A QPointer turns null by itself when its object is destroyed, which lets the test at the end
    // of the pass avoid deleting the form a second time.
    QPointer<TKVSelec> vivante(fiche);
    // The button is there to be seen: its callback ignores the rectangle it receives and returns
    // cActionNeutre.
    if (avecCustom) fiche->SetBoutonPersonnalise("Nouveau", [](const TRect&) { return cActionNeutre; });
    fiche->ListeSelec()->SetLignesTitres({1.0});
    fiche->SurDimensionnement(fiche->ListeSelec(), ScaleToDPI(320), ScaleToDPI(230));
    // The picture is taken by the lines that follow, so this call has to return while the form is
    // still open, without waiting for a user's choice.
    fiche->Executer(contenu.get(), OptionsSelec::NonBloquante | OptionsSelec::ResteOuverte | OptionsSelec::HauteurCourante,
                    OptionsListeSelec::ColonneCoche);
    // Has to follow Executer, which hands the content to the form. Rows 1 and 4 are already
    // checked by GetEtatCocheInitial; row 2 starts unchecked.
    fiche->ListeSelec()->CocherLignes({1, 2, 4});
    // Lets Qt deliver the pending layout and paint events before the form is grabbed.
    QApplication::processEvents();
    Enregistrer("selection", avecCustom ? "fiche_choix_bouton_perso" : "fiche_choix", fiche->grab().toImage());
    // The content belongs to this function and serves the next pass too, so the list lets go of it
    // before its form is deleted.
    fiche->ListeSelec()->DetacherContenu();
    if (vivante) delete fiche;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- selection: the selection list with the four check states, a grouping line, two
// title rows and the creation line, editable and read only --------------------------
namespace galerie_selection
{
struct TLigneSelection
{
  std::int32_t ValeurTri = 0;
};
// The field's name is also passed as a string to DefinirChampsArbre, where the compiler cannot
// check it: rename both together.
KV_RECORD(TLigneSelection, KV_CHAMP(TLigneSelection, ValeurTri))

// Pupils of a class with their option: a grouping line heads the class.
class TContenuGalerie : public TContenuSelec
{
public:
  // Adds one record per entry of Eleves, with the index as its sort value. Ordering on ValeurTri
  // therefore keeps the order of the array, with the class line first.
  TContenuGalerie()
  {
    Table.DefinirChampsArbre("", "", "", "ValeurTri", "");
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(Eleves)); ++i)
    {
      TLigneSelection l;
      l.ValeurTri = i;
      Table.Ajouter(l);
    }
  }
  // Eleves and Options run in parallel and must keep the same length: the bounds test in
  // GetTexteCellule looks at Eleves alone, then uses the same index in either array.
  static constexpr const char* Eleves[] = {"Classe de 4e A", "Durand Ana",   "Martin Léo",  "Petit Inès",
                                           "Roux Hugo",      "Moreau Zoé",   "Girard Noah", "Fournier Lina"};
  static constexpr const char* Options[] = {"", "Latin", "Grec", "Latin", "", "Allemand", "Latin", ""};
  TXiTableAffListe<TLigneSelection> Table;

  TRef<IInterfaceurListe> GetInterfaceur() override { return Table.Interfaceur(); }
  bool Valider(TListeSelec*, const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) override { return true; }
  bool Charger(TListeSelec*, std::vector<std::int32_t>& ACoches, std::vector<std::int32_t>&, std::int32_t& ANbLignes,
               std::uint8_t) override
  {
    ANbLignes = static_cast<std::int32_t>(std::size(Eleves));
    // Row 5 ("Moreau Zoé") is handed over through this vector, while GetEtatCocheInitial answers
    // cEtatDecoche for it.
    ACoches = {5};
    return false;
  }
  // Row 0 is the class heading. GetOptionsAffichageCellule tests the same index, so moving the
  // heading means changing both.
  bool EstLigneCumul(TListeSelec*, std::int32_t ALigne) override { return ALigne == 0; }
  TypeEtatCoche GetEtatCocheInitial(TListeSelec*, std::int32_t ALigne) override
  {
    // The first four rows take a different state each, so one picture shows them together; rows
    // from 4 on are unchecked.
    switch (ALigne)
    {
      case 0: return cEtatMixte;
      case 1: return cEtatCoche;
      case 2: return cEtatPseudoCoche;
      case 3: return cEtatPseudoMixte;
      default: return cEtatDecoche;
    }
  }
  // The locked row is also the one in state cEtatPseudoCoche.
  bool EstCocheBloquee(std::int32_t ALigne) override { return ALigne == 2; }
  std::string GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne) override
  {
    if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(std::size(Eleves))) return {};
    return AColonne == 0 ? Eleves[ALigne] : Options[ALigne];
  }
  bool GetOptionsAffichageCellule(TListeSelec*, std::int32_t, std::int32_t ALigne, TypeOptionsAffichageCellule& AOptions) override
  {
    if (ALigne == 0) AOptions.InitCumul(1, false);
    return true;
  }
  std::string GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre ALigneTitre) override
  {
    // Title rows have negative numbers. Row -2 carries the general headings, and any other title
    // row gets the column names.
    if (ALigneTitre == -2) return AColonne == 0 ? "Élèves" : "Langues";
    return AColonne == 0 ? "Nom et prénom" : "Option";
  }
  bool GetOptionsAffichageTitre(TListeSelec*, TypeLigneTitre ALigneTitre, std::int32_t, TypeOptionsAffichageTitre& AOptions) override
  {
    // Columns 0 and 1 are merged on title row -2 alone, so the column names keep their separate
    // cells.
    if (ALigneTitre == -2) AOptions.FusionnerCellules({0, 1}, -2, -2);
    return true;
  }
};
}  // namespace galerie_selection

void PagesSelection()
{
  using namespace galerie_selection;
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  for (const bool lectureSeule : {false, true})
  {
    QWidget fenetre;
    fenetre.resize(ScaleToDPI(380), ScaleToDPI(260));
    TPossede<TContenuGalerie> contenu(Nouveau<TContenuGalerie>());
    auto* liste = new TListeSelec(&fenetre, nullptr);
    liste->setGeometry(0, 0, fenetre.width(), fenetre.height());
    liste->SetAlign(alClient);
    liste->SetLignesTitres({1, 1});
    liste->DefinirColonnes({0, 1}, {30, 12});
    // The editable variant; the read only case below replaces the whole set of options rather than
    // removing flags from it, so a flag added here does not reach it.
    std::uint32_t options = OptionsListeSelec::ColonneCoche | OptionsListeSelec::LigneCreation |
                            OptionsListeSelec::BoutonPoubelle | OptionsListeSelec::BoutonCrayon;
    // Read only: nothing can be created, so no creation line.
    if (lectureSeule) options = OptionsListeSelec::ColonneCoche | OptionsListeSelec::LectureSeule;
    liste->Charger(contenu.get(), options);
    liste->ListeChoix()->MettreAJourLibelles();
    Enregistrer("selection", lectureSeule ? "liste_lecture_seule" : "liste_modifiable", Capturer(fenetre));
    // Deleted by hand because locals are destroyed in reverse order: the content would go first,
    // and the window would then delete a child list still attached to it.
    delete liste;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

// --- selection: the grouping band above the list ---------------------------------------
void PagesSelectionRegroupement()
{
  using namespace galerie_selection;
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  QWidget fenetre;
  fenetre.resize(ScaleToDPI(380), ScaleToDPI(260));
  TPossede<TContenuGalerie> contenu(Nouveau<TContenuGalerie>());
  auto* liste = new TListeSelec(&fenetre, nullptr);
  liste->setGeometry(0, 0, fenetre.width(), fenetre.height());
  liste->SetAlign(alClient);
  liste->DefinirColonnes({0, 1}, {30, 12});
  liste->SetChoixRegroupement({"Aucun", "Classe", "Option"}, 1, nullptr);
  // The check column is the one option requested: no creation line, bin or pencil, unlike the
  // editable list of PagesSelection.
  liste->Charger(contenu.get(), OptionsListeSelec::ColonneCoche);
  liste->ListeChoix()->MettreAJourLibelles();
  Enregistrer("selection", "liste_regroupement", Capturer(fenetre));
  // Same order as in PagesSelection: the list goes before its content and its parent window, and
  // before the image cache is withdrawn.
  delete liste;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}
}  // namespace

void InscrirePagesListsSelection(TPagesGalerie& APages)
{
  // Nothing is drawn at this point: an entry stores the function for the driver to call later. Its
  // first text matches the group name the page passes to Enregistrer.
  APages.push_back({"selection", "selection", PagesSelection});
  APages.push_back({"selection", "selection_fiche", PagesSelectionFiche});
  APages.push_back({"selection", "selection_regroupement", PagesSelectionRegroupement});
}
}  // namespace galerie
