/*
 * Shows the temporary support accesses in a sortable list and lets the user mark some for
 * revocation. Creation builds the table and its columns, showing loads the rows through the
 * manager, and deleting marks and hides rows in the table without revoking anything. Revocation
 * happens in Appliquer, which hands the same table to the manager. The manager must therefore be
 * set before the form shows, and Appliquer called while the form still exists. List lines are
 * display positions while the table is addressed by row numbers, and the code converts between the
 * two.
 */
#include "console/forms/Fiche_ListeTokenSAV.h"

#include <QPushButton>

#include <array>
#include <vector>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVSkinPanel.h"

KV_CLASSE_IMPL(TInfoColonneToken)
KV_CLASSE_IMPL(TFicheListeTokenSAV)

namespace
{
// The list's columns, in their order, named as the list keeps them.
struct TypeColonneToken
{
  // The key between the list and the table: the list reports its sort column by this name, and
  // ListeTokenSAVSurTrierColonnes looks it up here to find the column kind.
  const char* Nom;
  TypeColonneListe Colonne;
  const TResourceString* Titre;
};
const std::array<TypeColonneToken, 4> COLONNES_TOKEN{{
    {"colGenre", colGenre, &Fiche_ListeTokenSAV_RS_Genre},
    {"colNom", colNom, &Fiche_ListeTokenSAV_RS_Nom},
    {"colPrenom", colPrenom, &Fiche_ListeTokenSAV_RS_Prenom},
    {"colValidite", colValidite, &Fiche_ListeTokenSAV_RS_Validite},
}};
}  // namespace

// ---------------------------------------------------------------------------
// The columns.

TInfoColonneToken::TInfoColonneToken(const std::string& ANom, TTableAffTokenSAV& ATable, TypeColonneListe AColonne,
                                     TFicheListeTokenSAV* AFiche)
    : TInfoColonne(ANom, 25, ""), FTable(&ATable), FColonne(AColonne), FFiche(AFiche)
{
}

bool TInfoColonneToken::GetInfosCellAvecEtat(std::uint32_t ANumero, TListORBDrawState& AState, TypeInfosCell& ACell)
{
  const TypeTokenSAV* ligne = FTable->Ligne(ANumero);
  if (!ligne) return false;
  AState.Inclure(FTable->GetLigneDuNumero(ANumero) % 2 == 1 ? gdAlternate1 : gdAlternate2);
  switch (FColonne)
  {
    case colGenre: ACell = TypeInfosCell::CreateStd(ligne->GenreRessource, taLeftJustify, ""); break;
    case colNom: ACell = TypeInfosCell::CreateStd(ligne->Nom, taLeftJustify, ""); break;
    case colPrenom: ACell = TypeInfosCell::CreateStd(ligne->Prenom, taLeftJustify, ""); break;
    case colValidite:
      ACell = TypeInfosCell::CreateDate(ligne->DateFinValidite, TypeDateTimeFormat{dfAnnee4Digits});
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The form: its controls as designed, then its creation.

TFicheListeTokenSAV::TFicheListeTokenSAV(QObject* AOwner) : TKVSkinForm(AOwner, 1)
{
  SetName("FicheListeTokenSAV");
  SetBorderWidth(1);
  SetPadding(TPadding{3, 3, 3, 3});
  SetPosition(poOwnerFormCenter);
  SetKeyPreview(true);
  SetResizeable(true);
  SetMaximiser(true);
  SetConstraints(TSizeConstraints{100, 100, 0, 0});
  SetClientWidth(530);
  SetClientHeight(417);

  FPanelBouton = new TKVSkinPanel(this);
  FPanelBouton->SetName("PanelBouton");
  FPanelBouton->resize(FPanelBouton->width(), 26);
  FPanelBouton->SetAlign(alBottom);
  FBtnValider = new TKVButton(FPanelBouton);
  FBtnValider->SetName("BtnValider");
  FBtnValider->SetMargins(TMargins{3, 0, 0, 0});
  FBtnValider->SetAlignWithMargins(true);
  FBtnValider->SetAlign(alRight);
  FBtnAnnuler = new TKVButton(FPanelBouton);
  FBtnAnnuler->SetName("BtnAnnuler");
  FBtnAnnuler->SetMargins(TMargins{3, 0, 3, 0});
  FBtnAnnuler->SetAlignWithMargins(true);
  FBtnAnnuler->SetAlign(alRight);
  // The window's placement is saved before the modal result is set. OnClose runs the same handler,
  // for a closing that does not come from these buttons.
  QObject::connect(FBtnValider, &QPushButton::clicked, this, [this] {
    KVSkinFormClose();
    SetModalResult(mrOk);
  });
  QObject::connect(FBtnAnnuler, &QPushButton::clicked, this, [this] {
    KVSkinFormClose();
    SetModalResult(mrCancel);
  });

  FListeTokenSAV = new TKVSkinListe(this);
  FListeTokenSAV->SetName("ListeTokenSAV");
  FListeTokenSAV->SetAlign(alClient);
  FListeTokenSAV->SetORBOptions(TORBOptions{AvecMultiSelec, AvecDragMulti, AvecSuppression, AvecDragDrop});
  FListeTokenSAV->SetFixedCols(0);
  FListeTokenSAV->SetDefaultColWidth(125);
  FListeTokenSAV->SetDefaultMinColWidth(5);
  FListeTokenSAV->SetNombreTris(1);
  FListeTokenSAV->SetAvecBouton(bPoubelle, true);
  FListeTokenSAV->SetAvecBouton(bExport, false);
  for (TInfosLibelle* libelle : {FListeTokenSAV->LibelleExtraction(), FListeTokenSAV->LibelleSelection()})
  {
    libelle->SetAlignment(taCenter);
    libelle->SetAutosize(true);
  }
  // The list's own delete command and the popup menu's action both end in SupprimerSelection, so
  // the marking rules live in one place.
  FListeTokenSAV->SetSurSuppression([this](TObject*) { SupprimerSelection(); });
  FListeTokenSAV->SetSurTrierColonnes([this](TObject*, TypeTrisChanges) { ListeTokenSAVSurTrierColonnes(); });

  FActionSupprimerSelection = FActionSupprimer.Add(std::make_unique<TAction>());
  FActionSupprimerSelection->SetName("ActionSupprimerSelection");

  SetOnCreate([this](TObject*) { KVSkinFormCreate(); });
  SetOnShow([this](TObject*) { KVSkinFormShow(); });
  SetOnClose([this](TCloseAction&) { KVSkinFormClose(); });
  SetOnPostResize([this](TObject*) { KVSkinFormPostResize(); });
  // Comes last, once the controls exist and the handlers are attached.
  TerminerCreation();
}

TFicheListeTokenSAV::~TFicheListeTokenSAV()
{
  CommencerDestruction();
  // The list lets the table go before the table goes.
  if (FListeTokenSAV) FListeTokenSAV->SetInterfaceur(nullptr);
  FTable.reset();
}

void TFicheListeTokenSAV::KVSkinFormCreate()
{
  SetCaption(LoadResString(Fiche_ListeTokenSAV_RS_TitreListeTokenSAV));
  FBtnValider->SetCaption(LoadResString(ChainesStd_RS_Valider));
  FBtnAnnuler->SetCaption(LoadResString(ChainesStd_RS_Annuler));

  // The table must exist before the columns, which keep its address, and before the list receives
  // its interface. Until this point FTable is null.
  FTable = std::make_unique<TTableAffTokenSAV>();
  for (const TypeColonneToken& c : COLONNES_TOKEN)
  {
    auto colonne = std::make_unique<TInfoColonneToken>(c.Nom, *FTable, c.Colonne, this);
    colonne->AffecterTitres({}, LoadResString(*c.Titre));
    colonne->NombreMaxChar = 125;
    FListeTokenSAV->AjouterColonne(std::move(colonne));
  }
  // The name must be one of those in COLONNES_TOKEN, otherwise the sort handler finds no match and
  // leaves the table's order alone.
  FListeTokenSAV->SetColonneTri(1, "colValidite");
  FListeTokenSAV->SetInterfaceur(TRef<IInterfaceurListe>(FTable->Interfaceur()));

  TAction& action = *FActionSupprimerSelection;
  action.SetCaption(LoadResString(Chaines_CP_RS_SupprimerLaSelection));
  action.SetOnExecute([this](TAction*) { SupprimerSelection(); });
  // Recomputes the action's state from the list: shown while the list allows deletion, enabled
  // while at least one line is selected.
  action.SetOnUpdate([this](TAction* AAction) {
    AAction->SetVisible(FListeTokenSAV->ORBOptions().Contient(AvecSuppression));
    AAction->SetEnabled(FListeTokenSAV->GetNbLignesSelectionnees() > 0);
  });
  TKVPopupMenu* menu = FListeTokenSAV->GetPopupMenu();
  // Rebuilt at each opening; without the clearing, the entries of the previous opening would still
  // be there when the new ones are added.
  menu->SetOnInitBeforePopup(
      [this, menu](QObject*) {
        menu->ClearItems();
        TUtilAffichageListeActions::ConstruireMenu(FActionSupprimer, *menu);
      });
}

void TFicheListeTokenSAV::KVSkinFormShow()
{
  ChargerPlacementFenetre(this);
  // Without a manager the table is shown as it stands. The counters are reset after the loading,
  // so that rows just loaded do not count as changes when Rafraichir decides on "Annuler".
  if (FGestionnaire) FGestionnaire->ChargerTokens(*FTable);
  FTable->SetNbModifies(0);
  FTable->SetNbSupprimes(0);
  Rafraichir();
}

void TFicheListeTokenSAV::KVSkinFormClose() { SauverPlacementFenetre(this); }

void TFicheListeTokenSAV::KVSkinFormPostResize()
{
  // A resize can arrive before KVSkinFormCreate has made the table and the columns.
  if (FTable) FListeTokenSAV->Disposition().AjusterLargeursColonnes();
}

void TFicheListeTokenSAV::Appliquer()
{
  if (FGestionnaire) FGestionnaire->AppliquerSuppressions(*FTable);
}

void TFicheListeTokenSAV::SupprimerSelection()
{
  // The numbers first: each mark changes the display order.
  std::vector<std::uint32_t> numeros;
  // Converts each selected display line into its row number; 0 means that no row stands on that
  // line, and it is dropped.
  for (const std::uint32_t ligne : FListeTokenSAV->GetSelection())
    if (const std::uint32_t n = FTable->GetNumeroDeLigne(static_cast<std::int32_t>(ligne)); n != 0) numeros.push_back(n);
  for (const std::uint32_t n : numeros)
  {
    // Works on a copy that Modifier writes back. The row is marked and hidden rather than removed,
    // because Appliquer needs to find it in the table later; a number that no longer yields a row
    // is skipped and not counted.
    TypeTokenSAV token;
    if (!FTable->GetElement(n, token)) continue;
    token.Statut = TypeTokenSAV::supprime;
    token.Visible = false;
    FTable->Modifier(n, token);
    FTable->SetNbSupprimes(FTable->NbSupprimes() + 1);
  }
  Rafraichir();
}

void TFicheListeTokenSAV::Rafraichir()
{
  // The order matters: the table is sorted first, then its line count is passed to the list, then
  // the widths are shared out. "Annuler" follows the counters: 0 + 0 after loading disables it, 0
  // + 2 after two marks enables it.
  FTable->Trier();
  FListeTokenSAV->MajNombreLignes(FTable->GetNombreLignes(), 0, 0);
  FListeTokenSAV->Disposition().AjusterLargeursColonnes();
  FBtnAnnuler->setEnabled(FTable->NbModifies() + FTable->NbSupprimes() > 0);
}

void TFicheListeTokenSAV::ListeTokenSAVSurTrierColonnes()
{
  // Sorting moves rows without changing their number, so the line count is not refreshed here.
  const std::string nom = FListeTokenSAV->GetColonneTri(1);
  for (const TypeColonneToken& c : COLONNES_TOKEN)
    if (nom == c.Nom)
    {
      FTable->SetColonneTri(c.Colonne);
      FTable->Trier();
      return;
    }
}
