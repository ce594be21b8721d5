/*
 * Shows option sets as rows of a sortable list and lets the user edit, reset, save or delete them.
 * On first display, Charger turns the sets into table rows: a hidden root, one row per set and one
 * per option, with their texts in a side map under the same row numbers. Grid columns read that
 * table and send edits to EditerCellule, which writes through a view of the set and then re-reads
 * the row. Rows refer to sets by position in FWrappers, so sets must be added before the form is
 * shown. MettreAJourListe follows a change to order, visibility or expansion, because the grid's
 * row count depends on them.
 */
#include "console/shell/FicheParametrageKovalin.h"

#include <QCloseEvent>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "console/framework/ExempleOptionsParametrables.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/shell/FrameDeSaisieDiverse.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/KVSkinnable.h"
#include "framework/application/OptionsWrapper.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVFicheParametrageKovalin)

KV_RECORD(TypeOption, KV_CHAMP(TypeOption, FChampTri), KV_CHAMP(TypeOption, FVisible),
          KV_CHAMP(TypeOption, FAffichable), KV_CHAMP(TypeOption, FRootCumul), KV_CHAMP(TypeOption, FEstGroupe),
          KV_CHAMP(TypeOption, FPereBackup), KV_CHAMP(TypeOption, FNumeroPere), KV_CHAMP(TypeOption, FEstDeploye),
          KV_CHAMP(TypeOption, FIdxWrapper), KV_CHAMP(TypeOption, FWrapper), KV_CHAMP(TypeOption, FDefault))

namespace
{
// What the form needs to create one grid column. A null Titre gives an empty caption.
struct TDescriptionColonne
{
  const char* Nom;
  const TResourceString* Titre;
  std::int32_t MaxCaracteres;
  std::int32_t Largeur;
};
// Indexed by TypeColonneListe, so the entries must stay in the order of that enumeration. The
// names also serve as keys: the sort handler matches them with the list's sort column, and
// OnBoutonNiveauClick hides "colId" by name.
const TDescriptionColonne COLONNES[NOMBRE_COLONNES_OPTIONS] = {
    {"colId", nullptr, 5, 36},
    {"colProp", &FicheParametrageKovalin_RS_Identifiant, 250, 220},
    {"colDesc", &FicheParametrageKovalin_RS_Description, 500, 300},
    {"colType", &FicheParametrageKovalin_RS_Type, 15, 80},
    {"colVal", &FicheParametrageKovalin_RS_Valeur, 100, 160},
    {"colDefault", &FicheParametrageKovalin_RS_Defaut, 10, 50},
};

// Compares without regard to case, so "abc" and "ABC" give 0. The result is exactly -1, 0 or 1,
// which lets the caller reverse it by multiplying by the sort direction.
std::int32_t ComparerTextes(const std::string& A, const std::string& B)
{
  return QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive) < 0
             ? -1
             : (QString::compare(QString::fromStdString(A), QString::fromStdString(B), Qt::CaseInsensitive) > 0 ? 1 : 0);
}

// Set only while EditerOptionsTest runs its modal loop, null otherwise. It does not own the form.
TKVFicheParametrageKovalin* g_editeurExemple = nullptr;
}  // namespace

// A column of the editor bound to its kind and the form.
class TInfoColonneOption : public TInfoColonne
{
public:
  // The column keeps a reference to the form, so the form must outlive it. AColonne is used
  // directly as an index into COLONNES.
  TInfoColonneOption(TTableAffOptions::TypeColonneListe AColonne, TKVFicheParametrageKovalin& AFiche)
      : TInfoColonne(COLONNES[AColonne].Nom,
                     COLONNES[AColonne].Titre ? LoadResString(*COLONNES[AColonne].Titre) : std::string(),
                     COLONNES[AColonne].Titre ? LoadResString(*COLONNES[AColonne].Titre) : std::string(),
                     COLONNES[AColonne].Largeur, "", false, nullptr),
        FColonne(AColonne),
        FFiche(AFiche)
  {
    SetEditable(true);
  }
  TTableAffOptions::TypeColonneListe Colonne() const { return FColonne; }

  // ANumero is a table row number, not a display line. Set rows and the root return false: a set's
  // row gets its content from GetInfoCumul instead.
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    TypeOption o;
    if (!FFiche.Table().GetElement(ANumero, o) || o.FEstGroupe || o.FRootCumul) return false;
    switch (FColonne)
    {
      // The stored index starts at 0 and the displayed number at 1, so the first option of a set
      // shows "1".
      case TTableAffOptions::colId: ACell = TypeInfosCell::CreateStd(std::to_string(o.FIdxWrapper + 1), taRightJustify, ""); break;
      case TTableAffOptions::colDefault:
        // An option whose value differs from its default has no cell here, so the tick alone
        // carries the information.
        if (!o.FDefault) return false;
        ACell = TypeInfosCell::CreateImage("CocheVerte", taCenter, "", taVerticalCenter, "", taLeftJustify);
        break;
      default:
      {
        const TTableAffOptions::TTextes* t = FFiche.Table().TextesDe(ANumero);
        ACell = TypeInfosCell::CreateStd(t ? (*t)[FColonne] : std::string(), taLeftJustify, "");
        // Bold marks a value that differs from the default. It applies to the text columns only,
        // since the number and the tick are handled in their own cases.
        if (!o.FDefault) ACell.SetFontStyle(fsBold);
        break;
      }
    }
    // The painter restarts the alternation below each set row.
    ACell.Alterne = true;
    return true;
  }
  void AppliquerProcedureEdition(std::int32_t, std::int32_t ARow, TypeToucheDeValidation&, bool& AContinuer) override
  {
    // Editing never goes on to another cell.
    AContinuer = false;
    // Sorting and collapsed sets make display lines differ from table rows, so the line is
    // converted before the form is called.
    if (Grille()) FFiche.EditerCellule(Grille()->LigneEnNumero(ARow), FColonne);
  }

private:
  TTableAffOptions::TypeColonneListe FColonne;
  TKVFicheParametrageKovalin& FFiche;
};

// ---------------------------------------------------------------------------
TTableAffOptions::TTableAffOptions()
{
  // These strings repeat field names of TypeOption and the compiler does not check them: renaming
  // a field means changing it here and in KV_RECORD.
  DefinirChampsArbre("FNumeroPere", "FEstGroupe", "FEstDeploye", "FChampTri", "FVisible");
}

// Returns null when the row has no texts. The pointer leads into the map and stays valid until
// that entry is erased, which Charger does when it clears the map.
const TTableAffOptions::TTextes* TTableAffOptions::TextesDe(std::uint32_t ANumero) const
{
  const auto i = FTextes.find(ANumero);
  return i == FTextes.end() ? nullptr : &i->second;
}

// Orders two rows for the table's sort. As soon as a set's row is involved, names are compared and
// the direction is ignored, so sets stay in alphabetical order even when the options inside them
// are sorted in reverse.
std::int32_t TTableAffOptions::ComparerContenusPourTri(const TypeOption& A, const TypeOption& B)
{
  // Declared outside the lambda because the lambda returns a reference to it, which must remain
  // valid until the comparison ends.
  const TTextes vide{};
  auto textes = [&](const TypeOption& O) -> const TTextes& {
    // The record carries no number: find its texts through its set and option.
    for (const auto& [n, t] : FTextes)
    {
      // The set and option numbers are not enough to identify a row: a set's row keeps option
      // index 0, just like the first option of that set, and only FEstGroupe tells them apart.
      const TypeOption* l = Ligne(n);
      if (l && l->FWrapper == O.FWrapper && l->FIdxWrapper == O.FIdxWrapper && l->FEstGroupe == O.FEstGroupe &&
          l->FRootCumul == O.FRootCumul)
        return t;
    }
    return vide;
  };
  if (A.FEstGroupe || B.FEstGroupe) return ComparerTextes(textes(A)[TTableAffOptions::colDesc], textes(B)[TTableAffOptions::colDesc]);
  std::int32_t r = 0;
  switch (FColonneTri)
  {
    // Compared as numbers, so option 10 comes after option 9. The difference of the two tests
    // gives -1, 0 or 1: for 3 and 7 it is 0 - 1 = -1.
    case TTableAffOptions::colId: r = (A.FIdxWrapper > B.FIdxWrapper) - (A.FIdxWrapper < B.FIdxWrapper); break;
    // False counts as 0 and true as 1, so the ascending order puts the changed options before
    // those at their default.
    case TTableAffOptions::colDefault: r = static_cast<int>(A.FDefault) - static_cast<int>(B.FDefault); break;
    default: r = ComparerTextes(textes(A)[FColonneTri], textes(B)[FColonneTri]); break;
  }
  return r * FSens;
}

// Decides whether a row is shown. The root never is; a set's row is shown in tree mode only,
// through FAffichable; an option under a set needs that set to be both displayable and expanded.
// Collapsing a set therefore hides its options but leaves its own row in place.
bool TTableAffOptions::CalculerVisibilite(std::uint32_t ANumero)
{
  const TypeOption* o = Ligne(ANumero);
  if (!o || o->FRootCumul) return false;
  if (o->FEstGroupe) return o->FAffichable;
  if (o->FNumeroPere == FRacine) return true;  // the hidden top row counts as expanded
  const TypeOption* p = Ligne(o->FNumeroPere);
  return p && p->FEstDeploye && p->FAffichable;
}

// Supplies the drawing of a set's row, and returns false for options so that they are drawn cell
// by cell. The name comes from the description text, where Charger stores it.
bool TTableAffOptions::GetInfoCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo)
{
  const TypeOption* o = Ligne(ANumero);
  if (!o || !o->FEstGroupe) return false;
  // One grouping line with its expand button and the set's name; never selectable.
  AInfo.CreateLevel(o->FEstDeploye, 1, 2, dcLigne);
  AInfo.NumeroArticle = ANumero;
  if (const TTextes* t = TextesDe(ANumero)) AInfo.Texte = (*t)[TTableAffOptions::colDesc];
  AInfo.OptionsCumul = TypeOptionsCumul{ocDeployable};
  return true;
}

void TTableAffOptions::SetTri(TTableAffOptions::TypeColonneListe AColonne, std::int32_t ASens)
{
  FColonneTri = AColonne;
  // Reduces the direction to -1 or 1, since it multiplies the comparison result; 0 counts as
  // ascending.
  FSens = ASens < 0 ? -1 : 1;
  Rafraichir();
}

// Recomputes the sort values, then the visibility of the rows. It does not touch the grid, so the
// form calls it through MettreAJourListe, which also adjusts the row count.
void TTableAffOptions::Rafraichir()
{
  if (IChampTri* tri = GetMajValeurTri()) tri->Actualiser();
  if (IMajChampBool* visibilite = GetMajVisibilite()) visibilite->MettreAJour();
}

// ---------------------------------------------------------------------------
TKVFicheParametrageKovalin::TKVFicheParametrageKovalin(QObject* AOwner, const std::string& ACaption,
                                                       bool AModeSelection, bool AAvecExemple)
    : TKVSkinForm(AOwner, 1), FModeSelection(AModeSelection)
{
  SetName("KVFicheParametrageKovalin");
  SetCaption(ACaption.empty() ? LoadResString(FicheParametrageKovalin_RS_Caption) : ACaption);
  FListe = new TKVCustomSkinListe(this);
  FListe->SetName("ListeParam");
  FListe->SetORBOptions(TORBOptions{AvecMultiSelec});
  TKovalinListe& g = FListe->Grille();
  // Starts from no columns, so that those added below have the same positions as their
  // enumerators.
  g.SetColCount(0);
  for (std::size_t c = 0; c < NOMBRE_COLONNES_OPTIONS; ++c)
    g.AjouterColonne(std::make_unique<TInfoColonneOption>(static_cast<TTableAffOptions::TypeColonneListe>(c), *this));
  g.SetFixedCols(0);
  FListe->SetFixedRows(1);
  FListe->SetNombreNiveaux(1);
  FListe->SetAvecBouton(bRecherche, true);
  FListe->SetAvecBouton(bDeploiement, true);
  FListe->SetOnBoutonNiveauClick([this](TObject*) { OnBoutonNiveauClick(); });
  // Remembers the expand-all state at each click, so that OnBoutonNiveauClick can restore it when
  // the tree comes back.
  FListe->SetOnBoutonDeploiementClick([this](TObject*) {
    if (const TKVFlatBoutonImage* tout = FListe->GetBoutonInterne(bDeploiement)) FToutDeploye = tout->GetDown();
  });
  FListe->SetNombreTris(1);
  // Must agree with the sort that Charger gives the table, otherwise the header would announce
  // another order than the one displayed.
  FListe->SetColonneTri(1, COLONNES[TTableAffOptions::colProp].Nom);
  FListe->SetSurTrierColonnes([this](TObject*, TypeTrisChanges) {
    // The list's first sort key names the table's column and gives the direction.
    const std::string nom = FListe->GetColonneTri(1);
    const TCurseurTri* curseur = FListe->GetCurseurTri(1);
    // Without a sort cursor the order is ascending. A column name not found in COLONNES leaves the
    // current sort unchanged.
    const std::int32_t sens = curseur ? curseur->SensTri() : 1;
    for (std::size_t c = 0; c < NOMBRE_COLONNES_OPTIONS; ++c)
      if (nom == COLONNES[c].Nom) SurTrierColonnes(static_cast<TTableAffOptions::TypeColonneListe>(c), sens);
  });
  // The captions are written by the form, not counted by the list.
  FListe->LibelleExtraction()->SetAutomatique(false);
  FListe->LibelleSelection()->SetAutomatique(false);
  FListe->SetSurAfficherInfos([this](TObject*) { AfficherInfos(); });
  FListe->SetSurAccederHint([this](TObject*, std::int32_t, std::int32_t ALigne, const std::string&, std::int32_t&) {
    return SurAccederHint(FTable.GetNumeroDeLigne(ALigne));
  });
  // Refuses the selection of set rows, which hold no value to edit or reset.
  g.SetSurRequeteSelection([this](TListCoord ACell) {
    return SurRequeteSelection(FListe->Grille().LigneEnNumero(ACell.Y));
  });

  FPopUpListe = new QMenu(this);
  FPopUpListe->setObjectName("PopUpListe");
  QAction* cmd = FPopUpListe->addAction(QString::fromStdString(LoadResString(FicheParametrageKovalin_RS_ValeurParDefaut)));
  cmd->setObjectName("CmdValeurParDefaut");
  QObject::connect(cmd, &QAction::triggered, this, [this] { CmdValeurParDefautClick(); });
  FListe->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives a point relative to the list, while popup expects screen coordinates.
  QObject::connect(FListe, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& APoint) { FPopUpListe->popup(FListe->mapToGlobal(APoint)); });

  auto bouton = [this](const char* ANom, const TResourceString& ACaption) {
    auto* b = new TKVButton(this);
    b->SetName(ANom);
    b->SetCaption(LoadResString(ACaption));
    return b;
  };
  FBtnFermer = bouton("BtnFermer", FicheParametrageKovalin_RS_Ok);
  // FImmediat is read at the click, not here, because OuvrirEditeurOptions sets it after
  // construction. The non-modal form has no modal result to return, so it closes itself.
  QObject::connect(FBtnFermer, &QPushButton::clicked, this, [this] {
    if (FImmediat)
      close();
    else
      SetModalResult(mrOk);
  });
  FBtnAnnuler = bouton("BtnAnnuler", FicheParametrageKovalin_RS_Annuler);
  QObject::connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FBtnDemo = bouton("BtnDemo", FicheParametrageKovalin_RS_Exemple);
  QObject::connect(FBtnDemo, &QPushButton::clicked, this, [this] { BtnDemoClick(); });
  // A button hidden here is also skipped by Disposer, and the next ones take its place.
  FBtnDemo->setVisible(AAvecExemple);
  FBtnValeursParDefaut = bouton("BtnValeursParDefaut", FicheParametrageKovalin_RS_ValeursParDefaut);
  QObject::connect(FBtnValeursParDefaut, &QPushButton::clicked, this, [this] { BtnValeursParDefautClick(); });
  FBtnSave = bouton("BtnSave", FicheParametrageKovalin_RS_Sauvegarder);
  FBtnSave->setToolTip(QString::fromStdString(LoadResString(FicheParametrageKovalin_RS_HintSauvegarder)));
  QObject::connect(FBtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  FBtnDelete = bouton("BtnDelete", FicheParametrageKovalin_RS_SupprimerSauvegarde);
  FBtnDelete->setToolTip(QString::fromStdString(LoadResString(FicheParametrageKovalin_RS_HintSauvegarder)));
  QObject::connect(FBtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  resize(ScaleToDPI(900), ScaleToDPI(500));
  TerminerCreation();
}

TKVFicheParametrageKovalin::~TKVFicheParametrageKovalin()
{
  CommencerDestruction();
  // FTable is a member, destroyed before Qt deletes the child widgets. The grid must let go of the
  // table first, or it would still refer to it while being destroyed.
  FListe->Grille().DelierInterfaceur();
  // The sets forget the form; in the immediate mode they go with it.
  if (FImmediat)
    for (TOptionsWrapper* w : FWrappers) delete w;
}

// Takes ownership of the sets: the destructor deletes them, so the caller must neither free them
// nor share them with another immediate editor.
TKVFicheParametrageKovalin* TKVFicheParametrageKovalin::OuvrirEditeurOptions(
    const std::vector<TOptionsWrapper*>& AWrappers, const std::string& ACaption, bool AAvecExemple)
{
  auto* fiche = new TKVFicheParametrageKovalin(Ecran::FormePrincipale(), ACaption, false, AAvecExemple);
  for (TOptionsWrapper* w : AWrappers) fiche->AjouterWrapper(w);
  // Edits are applied as they are made, so there is nothing left to cancel.
  fiche->FBtnAnnuler->hide();
  fiche->FBtnFermer->SetCaption(LoadResString(FicheParametrageKovalin_RS_Fermer));
  fiche->FImmediat = true;
  // The form is deleted after it closes, so the returned pointer must not be used beyond that
  // point.
  fiche->setAttribute(Qt::WA_DeleteOnClose);
  // Comes last: showing the form loads the rows, which needs the sets to be in place.
  fiche->show();
  return fiche;
}

bool TKVFicheParametrageKovalin::ChoisirOptionsServeur(const std::vector<TOptionsWrapper*>& AWrappers,
                                                       const std::string& ACaption,
                                                       std::vector<std::string>& ANomsASauvegarder,
                                                       std::vector<std::string>& ANomsASupprimer)
{
  std::unique_ptr<TKVFicheParametrageKovalin> fiche(
      new TKVFicheParametrageKovalin(Ecran::FormePrincipale(), ACaption, true, false));
  for (TOptionsWrapper* w : AWrappers) fiche->AjouterWrapper(w);
  const bool ok = fiche->ShowModal() == mrOk;
  SauverPlacementFenetre(fiche.get());
  // Both lists are replaced even when the user cancels, so the caller must check the returned
  // value before acting on them. Coming from sets, the names are sorted and without duplicates.
  ANomsASauvegarder.assign(fiche->FASauvegarder.begin(), fiche->FASauvegarder.end());
  ANomsASupprimer.assign(fiche->FASupprimer.begin(), fiche->FASupprimer.end());
  return ok;
}

TModalResult TKVFicheParametrageKovalin::EditerOptionsTest(TOptionsWrapperTest* AWrapper, const std::string& ACaption)
{
  std::unique_ptr<TKVFicheParametrageKovalin> fiche(
      new TKVFicheParametrageKovalin(Ecran::FormePrincipale(), ACaption, false, false));
  AWrapper->FromFile();
  fiche->AjouterWrapper(AWrapper);
  // The previous editor is put back after the modal loop, so nested calls each restore the one
  // around them.
  TKVFicheParametrageKovalin* precedent = g_editeurExemple;
  g_editeurExemple = fiche.get();
  const TModalResult r = fiche->ShowModal();
  g_editeurExemple = precedent;
  SauverPlacementFenetre(fiche.get());
  return r;
}

TKVFicheParametrageKovalin* TKVFicheParametrageKovalin::EditeurOuvert() { return g_editeurExemple; }

// Only records the pointer, which must not be null since Charger dereferences it. No row is
// created here, so a set added after the first display would not appear.
void TKVFicheParametrageKovalin::AjouterWrapper(TOptionsWrapper* AWrapper)
{
  FWrappers.push_back(AWrapper);
}

// Builds a short-lived view of the set, with the form as the provider of input dialogs: an edit
// started on the view can come back through Saisir. AWrapper must be a real position; the root's
// -1 would become a huge index.
TVueOptionsWrapper TKVFicheParametrageKovalin::Vue(std::int32_t AWrapper)
{
  return TVueOptionsWrapper(*FWrappers[static_cast<std::size_t>(AWrapper)], this);
}

// Input callback handed to the views. The first ordinal is narrowed to 32 bits and must fit in
// them.
bool TKVFicheParametrageKovalin::Saisir(TProprietes::TypeValeurProp& AValeur, const std::string& ACaption,
                                        QWidget* AParent, const std::vector<std::string>& ANomsValeurs,
                                        std::int64_t APremierOrdinal)
{
  return SaisirValeurProp(KVSkinInformations()->GetKVSkinData(), AValeur, ACaption, AParent, ANomsValeurs,
                          static_cast<std::int32_t>(APremierOrdinal));
}

// The rows are loaded on the first display only, so showing the form again keeps its state. The
// layout is redone each time.
void TKVFicheParametrageKovalin::AvantAffichage()
{
  TKVSkinForm::AvantAffichage();
  if (!FCharge)
  {
    ChargerPlacementFenetre(this);
    Charger();
  }
  Disposer();
}

void TKVFicheParametrageKovalin::Charger()
{
  FCharge = true;
  // The table and the texts are cleared together because the texts are filed under the table's row
  // numbers.
  FTable.Vider();
  FTable.Textes().clear();
  TypeOption racine;
  racine.FRootCumul = true;
  racine.FEstDeploye = true;
  const std::uint32_t numeroRacine = FTable.Ajouter(racine);
  // The root's number is kept because CalculerVisibilite recognises flat rows by it and
  // OnBoutonNiveauClick attaches options to it.
  FTable.SetNumeroRacine(numeroRacine);
  FTable.Textes()[numeroRacine] = {};
  // Two sets of 2 and 1 options give six rows: the root, two set rows and three option rows.
  for (std::size_t w = 0; w < FWrappers.size(); ++w)
  {
    TOptionsWrapper& wrapper = *FWrappers[w];
    wrapper.Initialiser();
    TypeOption groupe;
    groupe.FEstGroupe = true;
    groupe.FAffichable = true;
    groupe.FEstDeploye = true;
    groupe.FWrapper = static_cast<std::int32_t>(w);
    const std::uint32_t numeroGroupe = FTable.Ajouter(groupe);
    TTableAffOptions::TTextes t{};
    t[TTableAffOptions::colDesc] = wrapper.NomOptions();
    FTable.Textes()[numeroGroupe] = t;
    const TVueOptionsWrapper vue(wrapper, this);
    for (std::int32_t i = 0; i < vue.GetNbOptions(); ++i)
    {
      TypeOption o;
      // FNumeroPere changes when the list goes flat; FPereBackup never does and leads the option
      // back to its set.
      o.FPereBackup = o.FNumeroPere = numeroGroupe;
      o.FIdxWrapper = i;
      o.FWrapper = static_cast<std::int32_t>(w);
      o.FAffichable = true;
      o.FDefault = vue.GetEstValeurParDefaut(i);
      const std::uint32_t n = FTable.Ajouter(o);
      // The texts follow the order of the columns. The last one stays empty because the default
      // column shows a tick.
      FTable.Textes()[n] = {std::to_string(i + 1), vue.GetStrIdentifiant(i), vue.GetStrDescription(i),
                            vue.GetStrType(i), vue.GetStrValeur(i), {}};
    }
  }
  FTable.SetTri(TTableAffOptions::colProp, 1);
  TKovalinListe& g = FListe->Grille();
  g.LierInterfaceur(FTable.Interfaceur());
  MettreAJourListe();
  // The sets open expanded, and the expand-all button shows it.
  if (TKVFlatBoutonImage* tout = FListe->GetBoutonInterne(bDeploiement))
  {
    tout->SetDownSansClic(true);
    FListe->ClicBoutonInterne(bDeploiement, tout);
  }
  // Set here too, since the list may have no expand-all button to report its state.
  FToutDeploye = true;
  // The first refresh came before the expansion, so the row count is computed again.
  MettreAJourListe();
}

// Brings the grid in line with the table. The table is refreshed first because the number of lines
// depends on what is visible; the buttons and captions come last, once the grid has its new size
// and position.
void TKVFicheParametrageKovalin::MettreAJourListe()
{
  FTable.Rafraichir();
  TKovalinListe& g = FListe->Grille();
  // One more row for the header: 5 visible lines need 6 grid rows.
  g.SetRowCount(FTable.GetNombreLignes() + 1);
  g.ReinitialiserPosition();
  g.Invalider();
  FListe->MettreAJourBoutons();
  FListe->MettreAJourLibelles();
}

// A selected line that matches no row gives number 0 and is dropped.
std::vector<std::uint32_t> TKVFicheParametrageKovalin::NumerosSelectionnes() const
{
  // The grid selects display lines; the rows are found through the table's order.
  std::vector<std::uint32_t> r;
  for (std::uint32_t l : FListe->Grille().LignesSelectionnees())
    if (const std::uint32_t n = FTable.GetNumeroDeLigne(static_cast<std::int32_t>(l)); n != 0) r.push_back(n);
  return r;
}

// The set's name is written in tree mode only, its caption being hidden when flat. When the
// current cell is in the header there is no row to name, so the caption is emptied.
void TKVFicheParametrageKovalin::AfficherInfos()
{
  TKovalinListe& g = FListe->Grille();
  FListe->LibelleSelection()->SetCaption(LegendeSelection());
  if (FTable.ModeArbre())
    FListe->LibelleExtraction()->SetCaption(
        g.CelluleCourante().Y >= g.FixedRows() ? LegendeExtraction(g.LigneEnNumero(g.CelluleCourante().Y)) : std::string());
}

void TKVFicheParametrageKovalin::Disposer()
{
  const std::int32_t m = ScaleToDPI(6);
  const std::int32_t hBouton = ScaleToDPI(25);
  const std::int32_t largeur = ClientWidth(), hauteur = ClientHeight();
  // The list takes the height left by the button strip and three margins. With a margin of 6,
  // buttons of 25 and a height of 500, it gets 457 and the buttons start at 469. The lower bound
  // of 0 avoids a negative height in a very small window.
  FListe->setGeometry(m, m, largeur - 2 * m, std::max(0, hauteur - 3 * m - hBouton));
  const std::int32_t y = hauteur - m - hBouton;
  std::int32_t x = m;
  for (TKVButton* b : {FBtnDemo, FBtnValeursParDefaut, FBtnSave, FBtnDelete})
  {
    // Tests isHidden rather than isVisible: before the form is shown, isVisible is false for all
    // its children.
    if (b->isHidden()) continue;
    const std::int32_t l = std::max(ScaleToDPI(75), b->sizeHint().width());
    b->setGeometry(x, y, l, hBouton);
    x += l + m;
  }
  // These buttons are placed from the right edge inwards, so the closing button stays at the far
  // right and Cancel, when present, goes to its left.
  std::int32_t droite = largeur - m;
  for (TKVButton* b : {FBtnFermer, FBtnAnnuler})
  {
    if (b->isHidden()) continue;
    const std::int32_t l = std::max(ScaleToDPI(75), b->sizeHint().width());
    droite -= l;
    b->setGeometry(droite, y, l, hBouton);
    droite -= m;
  }
}

void TKVFicheParametrageKovalin::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinForm::resizeEvent(AEvenement);
  Disposer();
}

void TKVFicheParametrageKovalin::closeEvent(QCloseEvent* AEvenement)
{
  SauverPlacementFenetre(this);
  TKVSkinForm::closeEvent(AEvenement);
}

// Includes the options of collapsed sets, since it walks the texts and not the displayed lines.
// The const_cast serves only to reach Textes(), which has no const form; nothing is modified.
std::vector<std::uint32_t> TKVFicheParametrageKovalin::LignesOptions() const
{
  std::vector<std::uint32_t> r;
  for (const auto& [n, t] : const_cast<TTableAffOptions&>(FTable).Textes())
    if (const TypeOption* o = FTable.Ligne(n); o && !o->FEstGroupe && !o->FRootCumul) r.push_back(n);
  return r;
}

std::vector<std::uint32_t> TKVFicheParametrageKovalin::LignesGroupes() const
{
  std::vector<std::uint32_t> r;
  for (const auto& [n, t] : const_cast<TTableAffOptions&>(FTable).Textes())
    if (const TypeOption* o = FTable.Ligne(n); o && o->FEstGroupe) r.push_back(n);
  return r;
}

// Switches between tree and flat display by rewriting the rows: flat, the sets are hidden and the
// options attached to the root; in tree mode, each option returns to its set.
void TKVFicheParametrageKovalin::OnBoutonNiveauClick()
{
  const bool arbre = !FTable.ModeArbre();
  FTable.SetModeArbreOptions(arbre);
  // Option numbers restart at 1 in each set, so they would repeat in a flat list; the column is
  // shown in tree mode only.
  FListe->Grille().AfficherColonne(std::string("colId"), arbre);
  FListe->LibelleExtraction()->SetVisible(arbre);
  // Flat, every set counts as expanded and the list shows the button down: the tree's
  // state is kept aside to come back with.
  if (!arbre)
    if (const TKVFlatBoutonImage* tout = FListe->GetBoutonInterne(bDeploiement)) FToutDeploye = tout->GetDown();
  // The tree returns fully expanded or fully collapsed according to the remembered button. A set
  // that was collapsed individually does not keep its own state.
  const bool deployer = !arbre || FToutDeploye;
  for (std::uint32_t n : LignesGroupes())
  {
    TypeOption o = FTable.Element(n);
    o.FAffichable = arbre;
    o.FEstDeploye = deployer;
    FTable.Modifier(n, o);
  }
  for (std::uint32_t n : LignesOptions())
  {
    TypeOption o = FTable.Element(n);
    o.FNumeroPere = arbre ? o.FPereBackup : FTable.NumeroRacine();
    o.FAffichable = true;
    FTable.Modifier(n, o);
  }
  MettreAJourListe();
}

bool TKVFicheParametrageKovalin::SurRequeteSelection(std::uint32_t ANumero) const
{
  const TypeOption* o = FTable.Ligne(ANumero);
  return o && !o->FEstGroupe && !o->FRootCumul;
}

std::string TKVFicheParametrageKovalin::SurAccederHint(std::uint32_t ANumero) const
{
  const TTableAffOptions::TTextes* t = FTable.TextesDe(ANumero);
  return t ? (*t)[TTableAffOptions::colDesc] : std::string();
}

// Gives for example "3 / 40": the selected options over all options, including those hidden in
// collapsed sets.
std::string TKVFicheParametrageKovalin::LegendeSelection() const
{
  std::int32_t selection = 0;
  for (std::uint32_t n : NumerosSelectionnes())
    if (SurRequeteSelection(n)) ++selection;
  return std::to_string(selection) + " / " + std::to_string(LignesOptions().size());
}

std::string TKVFicheParametrageKovalin::LegendeExtraction(std::uint32_t ANumeroCourant) const
{
  if (!FTable.ModeArbre()) return {};
  const TypeOption* o = FTable.Ligne(ANumeroCourant);
  if (!o) return {};
  // A set's row names itself; an option names the set it was loaded under.
  const std::uint32_t groupe = o->FEstGroupe ? ANumeroCourant : o->FPereBackup;
  const TTableAffOptions::TTextes* t = FTable.TextesDe(groupe);
  return t ? (*t)[TTableAffOptions::colDesc] : std::string();
}

void TKVFicheParametrageKovalin::SurTrierColonnes(TTableAffOptions::TypeColonneListe AColonne, std::int32_t ASens)
{
  FTable.SetTri(AColonne, ASens);
  MettreAJourListe();
}

// Copies an option's state back from its set after a write, so the row shows what the set holds
// rather than what was typed. For option rows only: a set's row has index 0 and would receive the
// texts of the first option.
void TKVFicheParametrageKovalin::RelireLigne(std::uint32_t ANumero)
{
  TypeOption o = FTable.Element(ANumero);
  const TVueOptionsWrapper vue = Vue(o.FWrapper);
  o.FDefault = vue.GetEstValeurParDefaut(o.FIdxWrapper);
  FTable.Modifier(ANumero, o);
  FTable.Textes()[ANumero] = {std::to_string(o.FIdxWrapper + 1), vue.GetStrIdentifiant(o.FIdxWrapper),
                              vue.GetStrDescription(o.FIdxWrapper), vue.GetStrType(o.FIdxWrapper),
                              vue.GetStrValeur(o.FIdxWrapper), {}};
}

void TKVFicheParametrageKovalin::Valider(std::int32_t AWrapper)
{
  FWrappers[static_cast<std::size_t>(AWrapper)]->Valider();
}

void TKVFicheParametrageKovalin::EditerCellule(std::uint32_t ANumero, TTableAffOptions::TypeColonneListe AColonne)
{
  const TypeOption* l = FTable.Ligne(ANumero);
  if (!l || l->FEstGroupe || l->FRootCumul) return;
  // Works on a copy because RelireLigne rewrites the row that the pointer designates.
  const TypeOption o = *l;
  if (AColonne == TTableAffOptions::colDefault)
  {
    if (o.FDefault) return;
    ResetLigne(ANumero);
  }
  else
  {
    // A false result ends the edit here: nothing is validated or read again.
    if (!Vue(o.FWrapper).EditerOptionNumero(o.FIdxWrapper, this)) return;
    // Validated before the row is read again, so that the list shows the value as it stands after
    // validation.
    if (FImmediat) Valider(o.FWrapper);
    RelireLigne(ANumero);
  }
  FListe->Grille().Invalider();
}

// Neither validates nor repaints; the bulk resets do both once at the end, through ApresResets.
void TKVFicheParametrageKovalin::ResetLigne(std::uint32_t ANumero)
{
  const TypeOption o = FTable.Element(ANumero);
  Vue(o.FWrapper).AffecterValeurParDefautAOptionNumero(o.FIdxWrapper);
  RelireLigne(ANumero);
}

// In immediate mode all the sets are validated, not only those that were reset. In a modal form,
// this step only repaints.
void TKVFicheParametrageKovalin::ApresResets()
{
  if (FImmediat)
    for (std::size_t w = 0; w < FWrappers.size(); ++w) Valider(static_cast<std::int32_t>(w));
  FListe->Grille().Invalider();
}

void TKVFicheParametrageKovalin::CmdValeurParDefautClick()
{
  for (std::uint32_t n : NumerosSelectionnes())
    if (SurRequeteSelection(n)) ResetLigne(n);
  ApresResets();
}

void TKVFicheParametrageKovalin::BtnValeursParDefautClick()
{
  // Resets the options of all the sets, whatever the selection and whether or not their rows are
  // displayed.
  for (std::uint32_t n : LignesOptions()) ResetLigne(n);
  ApresResets();
}

// In selection mode a name is removed from one list before entering the other, so the last click
// wins: Save then Delete leaves it among the sets to delete only. Otherwise the files are written
// at once, and Cancel does not undo that.
void TKVFicheParametrageKovalin::BtnSaveClick()
{
  for (TOptionsWrapper* w : FWrappers)
    if (FModeSelection)
    {
      FASupprimer.erase(w->NomOptions());
      FASauvegarder.insert(w->NomOptions());
    }
    else
      w->ToFile();
}

void TKVFicheParametrageKovalin::BtnDeleteClick()
{
  for (TOptionsWrapper* w : FWrappers)
    if (FModeSelection)
    {
      FASauvegarder.erase(w->NomOptions());
      FASupprimer.insert(w->NomOptions());
    }
    else
      w->DeleteFile();
}

void TKVFicheParametrageKovalin::BtnDemoClick()
{
  auto test = std::make_unique<TOptionsWrapperTest>();
  test->Initialiser();
  // The sample set lives only for this call, which the modal editor cannot outlast. Its changes
  // are validated only when the editor ends with mrOk.
  if (EditerOptionsTest(test.get(), LoadResString(FicheParametrageKovalin_RS_JeuxDeTests)) == mrOk) test->Valider();
}
