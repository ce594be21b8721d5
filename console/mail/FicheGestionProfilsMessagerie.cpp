/*
 * Edits named SMTP profiles in a local table and then sends only the differences to the service.
 * GererProfilsMessagerie reads the server's list, fills the dialog through ChargerProfils, shows
 * it, and on OK passes to AppliquerModifications. Each row's Statut and the list FProfilsSupprimes
 * record what has to be sent. FNumeroAffiche links the settings panel to a table row, so
 * EnregistrerProfilCourant has to run before the panel is reloaded, or the edits in it are lost.
 * The modification right must be set before the dialog is shown, since the list is configured from
 * it at that moment.
 */
#include "console/mail/FicheGestionProfilsMessagerie.h"

#include "framework/peers/AppelSansAttente.h"

#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <memory>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/mail/FrameParametresMessagerie.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/peers/ServiceInvocable.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TInfoColProfilMessagerie)
KV_CLASSE_IMPL(TFicheGestionProfilsMessagerie)

namespace
{
// The longest name the in-place input takes.
constexpr std::int32_t LONGUEUR_MAX_NOM = 100;

std::function<void(TFicheGestionProfilsMessagerie*)>& ObservateurGestionProfilsMessagerie()
{
  // One observer for the whole process, built on first use.
  static std::function<void(TFicheGestionProfilsMessagerie*)> observateur;
  return observateur;
}

// A new profile's configuration: the defaults, with enciphered empty credentials so that
// it compares and travels.
TypeConfigSmtp ConfigParDefaut()
{
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp;
  c.InitialiserValeursChiffrees();
  return c;
}

void DessinerTexte(TKVSkinListe& AListe, const std::string& ATexte, const TRect& ARect, bool AGras)
{
  TCanvas& canvas = AListe.GetCanvas();
  if (AGras) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  canvas.Brush().Style = bsClear;
  TRect r = ARect;
  r.Left += ScaleToDPI(4);
  // DT_NOPREFIX keeps an ampersand in a profile name as a plain character, and a name too long for
  // the cell ends in an ellipsis.
  canvas.DrawText(ATexte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}
}  // namespace

// ---------------------------------------------------------------------------

TAffichageProfilMessagerie::TAffichageProfilMessagerie()
{
  // This comparison gives both the order of the ranks used throughout the dialog and the test for
  // a name already taken, so changing it changes both.
  FParNom = &CreerIndex(true, [](const TypeAffProfilMessagerie& A, const TypeAffProfilMessagerie& B, std::int32_t) {
    return ComparerChainesLocaleUtilisateur(A.Profil.Nom, B.Profil.Nom);
  });
}

std::uint32_t TAffichageProfilMessagerie::GetProfilDeRang(std::int32_t ARang, TypeAffProfilMessagerie& ALigne)
{
  // Cleared first, so a caller that ignores the returned number still gets an empty name for a
  // rank without a row. With 3 rows, ranks 1 to 3 are read, while 0 and 4 return 0.
  ALigne = TypeAffProfilMessagerie{};
  if (ARang < 1 || ARang > NombreArticles()) return 0;
  const std::uint32_t numero = FParNom->NumeroDeRang(ARang);
  if (numero == 0 || !Lire(numero, ALigne)) return 0;
  return numero;
}

std::int32_t TAffichageProfilMessagerie::RangDeNumero(std::uint32_t ANumero)
{
  // The index is asked only about a row that exists; a deleted row's number gives 0, which callers
  // take as no position.
  return ArticleExiste(ANumero) ? FParNom->RangDeNumero(ANumero) : 0;
}

std::vector<std::uint32_t> TAffichageProfilMessagerie::NumerosParNom() { return FParNom->ListeNumeros(); }

// ---------------------------------------------------------------------------

TInfoColProfilMessagerie& TInfoColProfilMessagerie::CreateCol(TFicheGestionProfilsMessagerie* AFiche,
                                                              TAffichageProfilMessagerie* AAffichageProfils,
                                                              TKVSkinListe& AListe, const std::string& ANom,
                                                              std::int32_t ALargeur)
{
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColProfilMessagerie>(
      AListe, nullptr, ANom, ALargeur, LoadResString(FicheGestionProfilsMessagerie_RS_Nom));
  // Neither pointer is owned. They are set once the column exists, which is why the drawing and
  // editing methods test them for null.
  c.FFiche = AFiche;
  c.FAffichageProfils = AAffichageProfils;
  c.SetEditable(true);
  return c;
}

void TInfoColProfilMessagerie::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  if (FFiche) DessinerTexte(*FFiche->ListeProfils(), LoadResString(FicheGestionProfilsMessagerie_RS_Nom), ARect, true);
}

void TInfoColProfilMessagerie::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState)
{
  if (!FFiche || !FAffichageProfils) return;
  TypeAffProfilMessagerie ligne;
  // RangDeLigne gives 0 for the title and creation rows and for rows past the last profile, and
  // rank 0 reads nothing, so such cells stay empty.
  if (FAffichageProfils->GetProfilDeRang(FFiche->RangDeLigne(ARow), ligne) == 0) return;
  DessinerTexte(*FFiche->ListeProfils(), ligne.Profil.Nom, ARect, false);
}

void TInfoColProfilMessagerie::DessinerCelluleCreation(std::int32_t, std::int32_t, const TRect&, TListORBDrawState)
{
  // The list draws its creation caption.
}

void TInfoColProfilMessagerie::AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow,
                                                         TypeToucheDeValidation& AToucheValidation, bool& AContinuer)
{
  // The input over the name ends the edit: no move to another cell.
  AContinuer = false;
  if (FFiche) FFiche->EditerNom(ACol, ARow, AToucheValidation);
}

// ---------------------------------------------------------------------------

TFicheGestionProfilsMessagerie::TFicheGestionProfilsMessagerie(QObject* AOwner,
                                                               IInformationApplication* AInformationApplication,
                                                               ISessionsClientsHttp* ASessions, IAttente* AAttente,
                                                               bool AAfficherAnciennesVersionsTLS)
    : TKVSkinForm(AOwner),
      FInformationApplication(AInformationApplication),
      FSessions(ASessions),
      FAttente(AAttente),
      FAfficherAnciennesVersionsTLS(AAfficherAnciennesVersionsTLS)
{
  SetName("FicheGestionProfilsMessagerie");
  FPanelListe = new TKVSkinPanel(this);
  FPanelListe->SetName("PanelListe");
  FListeProfils = new TKVSkinListe(FPanelListe);
  FListeProfils->SetName("ListeProfils");
  FPanelParametres = new TKVSkinPanel(this);
  FPanelParametres->SetName("PanelParametres");
  FPanelBoutons = new TKVSkinPanel(this);
  FPanelBoutons->SetName("PanelBoutons");
  FBtnValider = new TKVButton(FPanelBoutons);
  FBtnValider->SetName("BtnValider");
  FBtnAnnuler = new TKVButton(FPanelBoutons);
  FBtnAnnuler->SetName("BtnAnnuler");
  // These two sizes drive the layout: Disposer keeps this width for the list and this height for
  // the button bar, and the dialog's first client size is computed from them.
  FPanelListe->resize(ScaleToDPI(220), ScaleToDPI(300));
  FPanelBoutons->resize(ScaleToDPI(400), ScaleToDPI(44));

  connect(FBtnValider, &QPushButton::clicked, this, [this] { BtnValiderClick(); });
  connect(FBtnAnnuler, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  TKVSkinListe& l = *FListeProfils;
  // Both request handlers save the panel, while the selection handler reloads it.
  l.SetSurRequeteCreation([this](TObject*, TListCoord C) { return ListeProfilsSurRequeteCreation(C); });
  l.SetSurRequeteSelection([this](TObject*, TListCoord C) { return ListeProfilsSurRequeteSelection(C); });
  l.SetSurSelection([this](TObject*) { ListeProfilsSurSelection(); });
  l.SetSurSuppression([this](TObject*) { ListeProfilsSurSuppression(); });
  l.SetOnDragTitle([this](TObject*, std::int32_t ACol, std::int32_t ARow) {
    return ListeProfilsSurAccederInfoFantome(ACol, ARow);
  });
  l.SetSurForcerHint([](TObject*, std::int32_t, const std::string&) { return true; });
  l.SetSurAccederHint([this](TObject*, std::int32_t, std::int32_t ALigne, const std::string&, std::int32_t&) {
    TypeAffProfilMessagerie ligne;
    FAffichageProfils->GetProfilDeRang(ALigne, ligne);
    return ligne.Profil.Nom;
  });
  // Comes last: it needs the panels and the list built above, and it creates the table that the
  // handlers read.
  KVSkinFormArrondieCreate();
}

TFicheGestionProfilsMessagerie::~TFicheGestionProfilsMessagerie()
{
  // The list's column reads the table: the list goes first.
  delete FListeProfils;
  // Deleting a Qt child detaches it from its parent, so the panel does not delete the list a
  // second time.
  FListeProfils = nullptr;
  KVSkinFormArrondieDestroy();
}

void TFicheGestionProfilsMessagerie::KVSkinFormArrondieCreate()
{
  FProfilsSupprimes.Clear();
  FAffichageProfils = std::make_unique<TAffichageProfilMessagerie>();

  TypeParametresSmtp parametres = ParametresSmtpParDefaut();
  parametres.InitialiserValeursChiffrees();
  FFrame = new TFrameParametresMessagerie(FPanelParametres, FInformationApplication.get(), FSessions.get(),
                                          FAttente.get(), parametres, FAfficherAnciennesVersionsTLS);
  FFrame->SetName("FrameParametresMessagerie");
  // The frame still has its own size here, so the dialog is fitted around it. Disposer later does
  // the reverse and stretches the frame to its panel.
  SetClientHeight(FFrame->height() + FPanelBoutons->height());
  SetClientWidth(FPanelListe->width() + FFrame->width());
  FFrame->setVisible(false);

  TKVSkinListe& l = *FListeProfils;
  l.SetLibelleCreationCourt(LoadResString(FicheGestionProfilsMessagerie_RS_NouveauProfil));
  l.SetLibelleCreationLong(LoadResString(FicheGestionProfilsMessagerie_RS_NouveauProfil));
  l.ViderColonnes();
  l.SetFixedCols(0);
  l.SetScrollBars(ssVertical);
  l.SetShowHintTitre(true);
  // A starting width only: Disposer recomputes it from the list's real width once the column
  // exists.
  TInfoColProfilMessagerie::CreateCol(this, FAffichageProfils.get(), l, LoadResString(FicheGestionProfilsMessagerie_RS_Nom),
                                      std::max(100, FPanelListe->width()));
  l.MettreAJourColonnes();

  // Seen while no profile is selected: the panel then shows nothing else.
  FPanelParametres->SetCaption(LoadResString(FicheGestionProfilsMessagerie_RS_SelectionnerProfil));
  FPanelParametres->SetShowCaption(true);
  SetCaption(LoadResString(FicheGestionProfilsMessagerie_RS_Titre));
  FBtnAnnuler->SetCaption(LoadResString(FicheGestionProfilsMessagerie_RS_Annuler));
  FBtnValider->SetCaption(LoadResString(FicheGestionProfilsMessagerie_RS_Valider));
  // Read-only until the caller grants the right, which has to be done before the dialog is shown.
  SetModificationAutorisee(false);
  // Needs the frame and the column, both created above.
  Disposer();
}

void TFicheGestionProfilsMessagerie::KVSkinFormArrondieDestroy() { FAffichageProfils.reset(); }

void TFicheGestionProfilsMessagerie::KVSkinFormArrondieShow()
{
  // Runs at each show rather than in the constructor, because the modification right is set
  // between the two.
  TKVSkinListe& l = *FListeProfils;
  if (FModificationAutorisee)
  {
    l.SetORBOptions(TORBOptions{AvecCreation, AvecSuppression, AvecModification});
    // Row 0 is the title and row 1 the creation row; LigneCreation relies on this layout. Without
    // the right only the title row stays fixed.
    l.SetFixedRows(2);
  }
  else
  {
    l.SetORBOptions(TORBOptions{});
    l.SetFixedRows(1);
  }
  // Must follow SetFixedRows, as the fixed rows are part of the count: 3 profiles make 5 rows with
  // the creation row and 4 without it.
  MajNombreLignes();
  FPanelParametres->setEnabled(FModificationAutorisee);
}

void TFicheGestionProfilsMessagerie::showEvent(QShowEvent* AEvenement)
{
  // Done before the base class handles the event, so the list already has its options and row
  // count by then.
  KVSkinFormArrondieShow();
  TKVSkinForm::showEvent(AEvenement);
}

void TFicheGestionProfilsMessagerie::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinForm::resizeEvent(AEvenement);
  // Disposer dereferences the frame, so a resize that comes before it is created goes to the base
  // class only.
  if (FFrame) Disposer();
}

void TFicheGestionProfilsMessagerie::Disposer()
{
  const std::int32_t hBoutons = FPanelBoutons->height();
  const std::int32_t largeurListe = FPanelListe->width();
  // Held at 0 when the window is lower than the button bar, so the panels above never get a
  // negative height.
  const std::int32_t hHaut = std::max(0, ClientHeight() - hBoutons);
  FPanelListe->setGeometry(0, 0, largeurListe, hHaut);
  const std::int32_t marge = ScaleToDPI(6);
  FListeProfils->setGeometry(marge, marge, std::max(0, largeurListe - 2 * marge), std::max(0, hHaut - 2 * marge));
  // A resize can come before the column is created. The width leaves room for the vertical scroll
  // bar and does not go below 50.
  if (FListeProfils->GetNombreColonnes() > 0)
    FListeProfils->SetLargeurParNumero(0, std::max(50, FListeProfils->width() - FListeProfils->GetVerticalBarThickness()));
  FPanelParametres->setGeometry(largeurListe, 0, std::max(0, ClientWidth() - largeurListe), hHaut);
  // The frame fills the whole panel, so it covers the panel's caption when visible and reveals it
  // when hidden.
  FFrame->setGeometry(0, 0, FPanelParametres->width(), FPanelParametres->height());
  FPanelBoutons->setGeometry(0, hHaut, ClientWidth(), hBoutons);
  const std::int32_t lb = ScaleToDPI(96), hb = ScaleToDPI(26);
  const std::int32_t yb = (hBoutons - hb) / 2;
  FBtnAnnuler->setGeometry(ClientWidth() - marge - lb, yb, lb, hb);
  // Two button widths and two margins from the right edge. At scale 1 and a client width of 700,
  // Annuler starts at 598 and Valider at 496, ending at 592, which leaves the margin of 6 between
  // them.
  FBtnValider->setGeometry(ClientWidth() - 2 * (marge + lb), yb, lb, hb);
}

void TFicheGestionProfilsMessagerie::ChargerProfils(const TArrayProfilMessagerie& AProfils)
{
  for (const TypeProfilMessagerie& p : AProfils)
  {
    TypeAffProfilMessagerie ligne;
    ligne.Profil = p;
    ligne.Statut = SMP_NonModifie;
    FAffichageProfils->Ajouter(ligne);
  }
  // Provisional when the dialog is not shown yet: showing it sets the fixed rows and counts again.
  MajNombreLignes();
}

// Only stores the right. The list options and the panel's enabled state take it at the next show,
// while EnregistrerProfilCourant reads it at each call.
void TFicheGestionProfilsMessagerie::SetModificationAutorisee(bool AValeur) { FModificationAutorisee = AValeur; }

void TFicheGestionProfilsMessagerie::MajNombreLignes()
{
  FListeProfils->SetRowCount(FAffichageProfils->NombreArticles() + FListeProfils->FixedRows());
  FListeProfils->Invalidate();
}

std::int32_t TFicheGestionProfilsMessagerie::LigneDeRang(std::int32_t ARang) const
{
  // With 2 fixed rows, rank 1 is on row 2 and rank 3 on row 4. Only the lower bound is checked; a
  // rank past the last profile still gives a row number.
  return ARang < 1 ? 0 : ARang + FListeProfils->FixedRows() - 1;
}

std::int32_t TFicheGestionProfilsMessagerie::RangDeLigne(std::int32_t ARow) const
{
  // The inverse of LigneDeRang: with 2 fixed rows, row 2 gives rank 1, while rows 0 and 1 give
  // values below 1 and so return 0.
  const std::int32_t rang = ARow - FListeProfils->FixedRows() + 1;
  return rang < 1 || rang > FAffichageProfils->NombreArticles() ? 0 : rang;
}

std::int32_t TFicheGestionProfilsMessagerie::LigneCreation() const
{
  // The value -1 equals no row of the list, so the comparisons in EditerNom and AppliquerNom then
  // take the branch of an existing profile.
  return FListeProfils->ORBOptions().Contient(AvecCreation) && FListeProfils->FixedRows() >= 2 ? 1 : -1;
}

std::uint32_t TFicheGestionProfilsMessagerie::NumeroSelectionne() const
{
  if (FListeProfils->GetNbLignesSelectionnees() == 0) return 0;
  TypeAffProfilMessagerie ligne;
  // The list's selection is counted in ranks, not in grid rows: SelectionnerNumero passes a rank
  // in and this reads one back, so RangDeLigne must not be applied here.
  return FAffichageProfils->GetProfilDeRang(FListeProfils->GetLigneSelectionnee(1), ligne);
}

void TFicheGestionProfilsMessagerie::SelectionnerNumero(std::uint32_t ANumero)
{
  // The panel is reloaded from the table below, so unsaved edits have to be stored before this
  // method is called, as AppliquerNom does. A number without a row leaves nothing selected and
  // hides the frame.
  FListeProfils->ViderSelection();
  if (const std::int32_t rang = FAffichageProfils->RangDeNumero(ANumero)) FListeProfils->SelectionnerLigne(rang);
  ListeProfilsSurSelection();
  FListeProfils->Invalidate();
}

void TFicheGestionProfilsMessagerie::EnregistrerProfilCourant()
{
  // A read-only dialog sends nothing, even where the panel would tidy a value up.
  if (!FModificationAutorisee || FNumeroAffiche == 0) return;
  TypeAffProfilMessagerie ligne;
  if (!FAffichageProfils->Lire(FNumeroAffiche, ligne)) return;
  const TypeConfigSmtp config = FFrame->GetConfigSmtp();
  // Merely looking at a profile must not mark it modified, or it would be sent to the server for
  // nothing.
  if (config.Equals(ligne.Profil.ConfigSmtp)) return;
  ligne.Profil.ConfigSmtp = config;
  // A created row keeps its status, because AppliquerModifications uses it to choose between
  // adding and modifying on the server.
  if (ligne.Statut != SMP_Cree) ligne.Statut = SMP_Modifie;
  // The name is unchanged: the sorted access cannot refuse.
  FAffichageProfils->Modifier(FNumeroAffiche, ligne);
}

void TFicheGestionProfilsMessagerie::BtnValiderClick()
{
  // The edits of the profile on screen are still only in the panel, and AppliquerModifications
  // reads nothing but the table.
  EnregistrerProfilCourant();
  SetModalResult(mrOk);
}

std::string TFicheGestionProfilsMessagerie::ListeProfilsSurAccederInfoFantome(std::int32_t, std::int32_t ARow)
{
  TypeAffProfilMessagerie ligne;
  // The returned number is not needed: on a row without a profile the name comes back empty.
  FAffichageProfils->GetProfilDeRang(RangDeLigne(ARow), ligne);
  return ligne.Profil.Nom;
}

bool TFicheGestionProfilsMessagerie::ListeProfilsSurRequeteCreation(TListCoord)
{
  // FNumeroAffiche still names the row being left, so its edits are stored now, before the panel
  // shows another one.
  EnregistrerProfilCourant();
  return true;
}

bool TFicheGestionProfilsMessagerie::ListeProfilsSurRequeteSelection(TListCoord)
{
  EnregistrerProfilCourant();
  return true;
}

void TFicheGestionProfilsMessagerie::ListeProfilsSurSelection()
{
  const std::uint32_t numero = NumeroSelectionne();
  TypeAffProfilMessagerie ligne;
  if (numero == 0 || !FAffichageProfils->Lire(numero, ligne))
  {
    // The hidden frame keeps its last configuration. With 0 here, EnregistrerProfilCourant does
    // not write it into any row.
    FNumeroAffiche = 0;
    FFrame->setVisible(false);
    return;
  }
  // Set together with the frame's content: a number that did not match it would save one profile's
  // settings into another.
  FNumeroAffiche = numero;
  FFrame->SetConfigSmtp(ligne.Profil.ConfigSmtp);
  FFrame->setVisible(true);
}

void TFicheGestionProfilsMessagerie::ListeProfilsSurSuppression()
{
  const std::uint32_t numero = NumeroSelectionne();
  TypeAffProfilMessagerie ligne;
  if (numero != 0 && FAffichageProfils->Lire(numero, ligne))
  {
    // A row created in this dialog is unknown to the server, so it just disappears from the table.
    // The others leave their identifier, in the order of deletion.
    if (ligne.Statut != SMP_Cree) FProfilsSupprimes.Append(ligne.Profil.Identifiant);
    FAffichageProfils->SupprimerArticle(numero);
  }
  // The ranks after the deleted row move up by one. After deleting rank 2 of 4, the old rank 3
  // becomes rank 2, so a selection kept by rank would name another profile.
  FListeProfils->ViderSelection();
  // Nothing is saved from the panel here, since its row is gone.
  FNumeroAffiche = 0;
  MajNombreLignes();
  FFrame->setVisible(false);
}

void TFicheGestionProfilsMessagerie::EditerNom(std::int32_t ACol, std::int32_t ARow,
                                               TypeToucheDeValidation& AToucheValidation)
{
  // Stays empty for the creation row; for a profile it starts as the current name.
  std::string texte;
  if (ARow != LigneCreation())
  {
    TypeAffProfilMessagerie ligne;
    // Ends the edit on a row that holds no profile, such as the title row.
    if (FAffichageProfils->GetProfilDeRang(RangDeLigne(ARow), ligne) == 0) return;
    texte = ligne.Profil.Nom;
  }
  // The variable texte is both the starting text and the result. When the input returns false, the
  // table is left alone.
  if (!OuvrirSaisieSurCellule(&FListeProfils->Grille(), ACol, ARow, LONGUEUR_MAX_NOM, true, false, nullptr,
                              AToucheValidation, texte, nullptr))
    return;
  AppliquerNom(ARow, texte);
}

void TFicheGestionProfilsMessagerie::AppliquerNom(std::int32_t ARow, const std::string& ATexte)
{
  if (!ATexte.empty())
  {
    // The panel's edits belong to the row it shows, whichever row is renamed.
    EnregistrerProfilCourant();
    bool refuse = false;
    std::uint32_t numero = 0;
    if (ARow == LigneCreation())
    {
      TypeAffProfilMessagerie nouvelle;
      nouvelle.Statut = SMP_Cree;
      nouvelle.Profil.Nom = ATexte;
      nouvelle.Profil.ConfigSmtp = ConfigParDefaut();
      // Ajouter returns 0 when the name is already taken, and otherwise the new row's number,
      // which is then selected.
      numero = FAffichageProfils->Ajouter(nouvelle);
      refuse = numero == 0;
    }
    else
    {
      TypeAffProfilMessagerie ligne;
      // Read after the panel has been saved. The whole row is written back below, so a copy taken
      // earlier would restore the old configuration.
      numero = FAffichageProfils->GetProfilDeRang(RangDeLigne(ARow), ligne);
      if (numero == 0) return;
      ligne.Profil.Nom = ATexte;
      if (ligne.Statut != SMP_Cree) ligne.Statut = SMP_Modifie;
      // The variable ligne is a copy, so a refused name leaves the old one in the table.
      refuse = !FAffichageProfils->Modifier(numero, ligne);
    }
    if (refuse)
      SignalerMessageSimple(LoadResString(FicheGestionProfilsMessagerie_RS_NomExistant), std::string());
    MajNombreLignes();
    // The row moves with its name: the selection follows it.
    if (!refuse) SelectionnerNumero(numero);
    return;
  }
  // An empty text changes no name; the list is only counted and redrawn.
  MajNombreLignes();
}

void TFicheGestionProfilsMessagerie::AppliquerModifications(
    TRef<IServiceProfilsMessagerie> AService, std::function<void(std::int32_t AEchecs, const std::string& AMessages)> AFin)
{
  // The work is taken now: the dialog may go before the answers come.
  struct TEcriture
  {
    TRef<IServiceProfilsMessagerie> Service;
    std::vector<std::string> Suppressions;
    std::vector<TypeAffProfilMessagerie> Lignes;
    // Index of the next row to send.
    std::size_t Suivante = 0;
    std::int32_t Echecs = 0;
    std::string Messages;
    // Also the sign that the work goes on: when it is empty, the remaining steps do nothing. The
    // caller must therefore pass a function, or the created and modified rows are not sent.
    std::function<void(std::int32_t, const std::string&)> Fin;
    // A failure counted; an abort ends everything silently.
    bool Noter(const TIssueEchange& AIssue)
    {
      // Returns true for a failure or an abort. The deletions use this to stop, while the rows
      // ignore it and go on.
      if (AIssue.Reussi()) return false;
      try
      {
        AIssue.Lever();
      }
      catch (const EAbort&)
      {
        Fin = nullptr;
        return true;
      }
      catch (const std::exception& E)
      {
        ++Echecs;
        // The line break comes before each message, so the text can be put straight after the
        // count.
        Messages += "\r\n" + std::string(E.what());
      }
      return true;
    }
  };
  auto e = std::make_shared<TEcriture>();
  e->Service = std::move(AService);
  for (const std::string& identifiant : FProfilsSupprimes) e->Suppressions.push_back(identifiant);
  // Copies, taken in name order, of the created and modified rows only. Unchanged rows cause no
  // call.
  for (const std::uint32_t numero : FAffichageProfils->NumerosParNom())
    if (const TypeAffProfilMessagerie* ligne = FAffichageProfils->Ligne(numero); ligne && ligne->Statut != SMP_NonModifie)
      e->Lignes.push_back(*ligne);
  e->Fin = std::move(AFin);
  // The closure is held through a shared pointer so that it can start itself again after each
  // answer. It thus holds the pointer that owns it, and clearing *lignes is what breaks this
  // cycle.
  auto lignes = std::make_shared<std::function<void()>>();
  // Each created or modified row by itself, whatever the others did.
  *lignes = [e, lignes] {
    if (!e->Fin) return;
    // Also the way out when there is no row to send: the end is then reported with the failures of
    // the deletions, if there were some.
    if (e->Suivante >= e->Lignes.size())
    {
      // Clearing *lignes destroys this closure: what follows uses copies only.
      const auto ecriture = e;
      auto fin = std::move(ecriture->Fin);
      *lignes = nullptr;
      fin(ecriture->Echecs, ecriture->Messages);
      return;
    }
    // The index moves on before the call, so the answer's handler finds the next row ready. The
    // reference stays valid because Lignes no longer changes once filled.
    const TypeAffProfilMessagerie& ligne = e->Lignes[e->Suivante++];
    // Generic, so that the same continuation serves the replies of both calls below.
    const auto suite = [e, lignes](auto& AReponse) {
      TIssueEchange issue;
      issue.Erreur = AReponse.Erreur();
      // The result is ignored on purpose: a failed row is counted and the next one is still sent.
      e->Noter(issue);
      if (*lignes) (*lignes)();
    };
    // A modified profile is addressed by its identifier, which the dialog never changes, so the
    // call still designates the right one after a rename.
    if (ligne.Statut == SMP_Cree)
      AppelSansAttente(e->Service, &IServiceProfilsMessagerie::AjouterProfil, ligne.Profil).Puis(suite);
    else
      AppelSansAttente(e->Service, &IServiceProfilsMessagerie::ModifierProfil, ligne.Profil.Identifiant, ligne.Profil)
          .Puis(suite);
  };
  // The deletions in their order: the first failure ends them.
  auto suppressions = std::make_shared<std::function<void(std::size_t)>>();
  *suppressions = [e, lignes, suppressions](std::size_t AIndice) {
    // True at once when nothing was deleted, and the rows start directly. As rows wait for the
    // deletions, a profile deleted and created again under the same name is sent as a deletion
    // first, then as an addition.
    if (AIndice >= e->Suppressions.size())
    {
      // As above: this closure goes with *suppressions.
      const auto suite = lignes;
      *suppressions = nullptr;
      (*suite)();
      return;
    }
    AppelSansAttente(e->Service, &IServiceProfilsMessagerie::SupprimerProfil, e->Suppressions[AIndice])
        .Puis([e, lignes, suppressions, AIndice](TReponseAppel<void, std::string>& R) {
          TIssueEchange issue;
          issue.Erreur = R.Erreur();
          // If the second of three deletions fails, the third is not sent.
          if (e->Noter(issue))
          {
            *suppressions = nullptr;
            // After a failure the rows are still sent. After an abort Fin is empty and nothing
            // more goes out.
            if (e->Fin) (*lignes)();
            return;
          }
          (*suppressions)(AIndice + 1);
        });
  };
  (*suppressions)(0);
}

void TFicheGestionProfilsMessagerie::SetObservateurOuverture(std::function<void(TFicheGestionProfilsMessagerie*)> AObservateur)
{
  // Replaces the previous observer; an empty function removes it.
  ObservateurGestionProfilsMessagerie() = std::move(AObservateur);
}

// ---------------------------------------------------------------------------

void GererProfilsMessagerie(IInformationApplication* AInformationApplication, ISessionsClientsHttp* ASessions,
                            IAttente* AAttente, bool AModificationAutorisee, IServiceProfilsMessagerie* AService,
                            bool AAfficherAnciennesVersionsTLS, std::function<void(std::exception_ptr)> AFin)
{
  if (!AService)
  {
    // A null exception pointer means there was no failure to report. Here AFin runs before this
    // function returns, whereas otherwise it waits for the service's answer.
    if (AFin) AFin(nullptr);
    return;
  }
  // The handler below runs after this function has returned, so it copies these references instead
  // of the bare pointers.
  TRef<IServiceProfilsMessagerie> service(AService);
  TRef<IInformationApplication> information(AInformationApplication);
  TRef<ISessionsClientsHttp> sessions(ASessions);
  TRef<IAttente> attente(AAttente);
  AppelSansAttente(service, &IServiceProfilsMessagerie::RecupererListe)
      .Puis([=](TReponseAppel<TArrayProfilMessagerie>& R) {
        const auto finir = [AFin] {
          if (AFin) AFin(nullptr);
        };
        if (!R.Reussi())
        {
          // The caller reports a failure to reach the service.
          if (AFin) AFin(R.Erreur());
          return;
        }
        // Created only once the list has arrived, and destroyed when this handler ends, possibly
        // before the writes are answered. AppliquerModifications therefore works on its own
        // copies.
        std::unique_ptr<TFicheGestionProfilsMessagerie> fiche(TKVCustomForm::Creer<TFicheGestionProfilsMessagerie>(
            Ecran::FormePrincipale(), information.get(), sessions.get(), attente.get(), AAfficherAnciennesVersionsTLS));
        fiche->ChargerProfils(R.Resultat());
        // Must come before ShowModal, as the show event sets up the list from this right.
        fiche->SetModificationAutorisee(AModificationAutorisee);
        if (ObservateurGestionProfilsMessagerie()) ObservateurGestionProfilsMessagerie()(fiche.get());
        // Closing a read-only dialog with OK counts as a cancel: nothing is sent and the end is
        // reported without an error.
        if (fiche->ShowModal() != mrOk || !AModificationAutorisee)
        {
          finir();
          return;
        }
        fiche->AppliquerModifications(service, [finir](std::int32_t AEchecs, const std::string& AMessages) {
          // Failed writes are shown to the user here and AFin still gets no error. Two failures
          // give "2 échec(s)" followed by one line for each message.
          if (AEchecs > 0)
            SignalerMessageSimple(Format(LoadResString(FicheGestionProfilsMessagerie_RS_Echecs_D), {AEchecs}) + AMessages,
                                  std::string());
          finir();
        });
      });
}

TRef<IServiceProfilsMessagerie> GetServiceProfilsMessagerie(const TListeProxiesServicesInvocables& AProxies)
{
  return AProxies.Service<IServiceProfilsMessagerie>();
}
