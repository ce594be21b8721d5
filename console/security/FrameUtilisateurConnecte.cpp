/*
 * Shows who is connected to a server as a sortable list, and lets the chosen sessions be
 * disconnected or asked for information. A refresh asks the service for the rows without waiting;
 * the reply fills FTable, then the row count is set and the grid repaints. Painting flows the
 * other way: each column object hands its type and the row number to InfosCellule, which builds
 * the cell from the table. Selection, menu, hints and drag text read the same table through
 * display ranks, which are first turned into row numbers. Row pointers belong to that table, so
 * they are used at once and not kept across a reload.
 */
#include "console/security/FrameUtilisateurConnecte.h"

#include <QPointer>

#include "framework/peers/AppelSansAttente.h"

#include <algorithm>

#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"

namespace
{
constexpr const char* IMAGE_MODE_EXCLUSIF = "ConnexionModeExclusif";
constexpr const char* IMAGE_MODE_EXCLUSIF_VERROUILLE = "ConnexionModeExclusifVerrouille";

// The columns that keep their width when the frame is resized.
bool ColonneLargeurFixe(TypeColonneUtilisateurConnecte AColonne)
{
  // KVSkinFramePostResize subtracts these widths first, then shares out what remains.
  return AColonne == TCUC_EtatCnx || AColonne == TCUC_Mode || AColonne == TCUC_DureeCnx;
}
}  // namespace

// A column of the connected-users list: each cell described by the frame, which knows
// the row, the application's own session and the application pictures.
class TInfoColUtilisateurConnecte : public TKVInfoColonneClientGraphique
{
  KV_CLASSE(TInfoColUtilisateurConnecte, TKVInfoColonneClientGraphique)
  TInfoColUtilisateurConnecte(TKVSkinListe& AListe, const std::string& ANom, const std::string& ATitreCourt,
                              const std::string& ATitreLong, std::int32_t ALargeur, const std::string& AHint,
                              bool AToujoursVisible, TGraphic* AImage)
      : TKVInfoColonneClientGraphique(AListe, ANom, ATitreCourt, ATitreLong, ALargeur, AHint, AToujoursVisible, AImage),
        FTypeCol(ChaineEnColonneUtilisateurConnecte(ANom))
  {
  }

  // Added to AListe's grid, which owns it.
  static TInfoColUtilisateurConnecte& CreateCol(TKVSkinListe& AListe, TFrameUtilisateurConnecte& AFrame,
                                                const TDictionnaireObjets* AObjets, TypeColonneUtilisateurConnecte AColonne)
  {
    // The name given here is the one the constructor converts back into FTypeCol, so the two
    // conversions between type and name must stay exact inverses. The short and long titles are
    // the same label; the longer label goes in as the hint.
    TInfoColUtilisateurConnecte& c = CreateTitre<TInfoColUtilisateurConnecte>(
        AListe, AObjets, ColonneUtilisateurConnecteEnChaine(AColonne), LibelleColonneUtilisateurConnecte(AColonne),
        LibelleColonneUtilisateurConnecte(AColonne), LargeurColonneUtilisateurConnecte(AColonne),
        LibelleLongColonneUtilisateurConnecte(AColonne), false, nullptr);
    // The grid creates the column without its frame, so the link is made afterwards. The methods
    // below test FFrame for the time before this line.
    c.FFrame = &AFrame;
    return c;
  }

  TypeColonneUtilisateurConnecte TypeCol() const { return FTypeCol; }

  // The cell for copies, hints and ghosts; the painting goes through DessinerCellule.
  bool GetInfosCell(std::uint32_t ANumero, TListORBDrawState, TypeInfosCell& ACell) override
  {
    std::int32_t indentation = 0;
    // The indentation matters only for painting and is dropped here.
    return FFrame && FFrame->InfosCellule(FTypeCol, ANumero, ACell, indentation);
  }
  bool GetInfosCellAvecEtat(std::uint32_t, TListORBDrawState&, TypeInfosCell&) override { return false; }

  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override
  {
    TKovalinListe* g = Grille();
    if (!g || !FFrame) return;
    TypeInfosCell cellule;
    std::int32_t indentation = 0;
    // ARow is a grid row, while the table is read by row number, hence the conversion. A false
    // answer leaves the cell undrawn.
    if (!FFrame->InfosCellule(FTypeCol, g->LigneEnNumero(ARow), cellule, indentation)) return;
    TRect r = ARect;
    // Capped at the right edge, so that a deep indentation in a narrow column gives an empty
    // rectangle and not an inverted one. With Left 10, Right 40 and an indentation of 50, Left
    // becomes 40.
    r.Left = std::min(r.Right, r.Left + indentation);
    g->DrawInfosCell(r, cellule, AState, false);
  }

  // A group line (a relay above its clients) shows the relay's own cells, in the station
  // column from the line's left edge.
  bool CompleterInfosCumul(std::uint32_t ANumero, TypeInfoCumul& AInfo, TypeInfosCell& ACell) override
  {
    const TypeAffUtilisateurConnecte* l = FFrame ? FFrame->Table().Ligne(ANumero) : nullptr;
    // Other lines keep whatever AInfo and ACell already hold.
    if (!l || l->GenreCumul != gcuc_zororo) return true;
    std::int32_t indentation = 0;
    // The text is replaced only when the column has a cell for this row; the computed indentation
    // is ignored, which keeps the group line at the left edge.
    if (FFrame->InfosCellule(FTypeCol, ANumero, ACell, indentation)) AInfo.Texte = l->StrAffiche[FTypeCol];
    return true;
  }

private:
  TFrameUtilisateurConnecte* FFrame = nullptr;  // the owner
  TypeColonneUtilisateurConnecte FTypeCol;
};

// The handlers are set first, then the columns are built, which also binds the table to the grid,
// and only then is the first refresh started. Without a service that refresh draws the empty list
// at once.
TFrameUtilisateurConnecte::TFrameUtilisateurConnecte(QWidget* AOwner, IServiceInfosServeur* AService)
    : TKVSkinFrame(AOwner), FTable(std::make_unique<TAffichageListeUtilisateurConnecte>()), FService(AService)
{
  SetName("FrameUtilisateurConnecte");
  FListe = new TKVSkinListe(this);
  FListe->SetName("ListeConnections");
  FListe->setAccessibleName(QString::fromStdString(LoadResString(FrameUtilisateurConnecte_RS_NomListe)));
  FListe->Grille().SetTexteSiVide(LoadResString(FrameUtilisateurConnecte_RS_AucunUtilisateur));
  FListe->SetAlign(alClient);
  FListe->SetORBOptions(TORBOptions{AvecMultiSelec});
  FListe->SetNombreNiveaux(2);
  FListe->SetAvecBouton(bCumulEnListe, true);
  // The inner button may be absent, so its hint is set only when it is found.
  if (TKVFlatBoutonImage* b = FListe->GetBoutonInterne(bCumulEnListe))
    b->SetHint(LoadResString(FrameUtilisateurConnecte_RS_OrdonnerParMode));
  FListe->SetOnBoutonFamillesClick([this](TObject*) { ListeConnectionsBoutonFamillesClick(); });
  FListe->SetSurTrierColonnes([this](TObject*, TypeTrisChanges) { ListeConnectionsSurTrierColonnes(); });
  FListe->SetSurAccederHint([this](TObject*, std::int32_t, std::int32_t ALigne, const std::string& ANomCol, std::int32_t&) {
    return ListeConnectionsSurAccederHint(ALigne, ANomCol);
  });
  FListe->SetSurForcerHint([this](TObject*, std::int32_t ALigne, const std::string& ANomCol) {
    return ListeConnectionsSurForcerHint(ALigne, ANomCol);
  });
  FListe->SetOnDragTitle([this](TObject*, std::int32_t, std::int32_t) { return ListeConnectionsSurAccederInfoFantome(); });
  FListe->SetSurSuppression([this](TObject*) { ListeConnectionsSurSuppression(); });
  SetOnPostResize([this](TObject*) { KVSkinFramePostResize(); });
  ConstruireColonnes();
  Actualiser();
}

TFrameUtilisateurConnecte::~TFrameUtilisateurConnecte()
{
  // The actions object holds a pointer back to this frame and may outlive it, so it is told to
  // forget the frame before anything is destroyed.
  if (FActions) FActions->SetActualisable(nullptr);
  FActions = nullptr;
  // The list is a child widget, destroyed by the base class after the members, FTable included.
  // Unbinding now keeps the grid from reading a table that is already gone.
  FListe->Grille().DelierInterfaceur();
}

// Rebuilds every column from nothing, so it can be called again when FColonnes changes. The grid
// is unbound from the table while its columns are removed and bound again before the new ones are
// created.
void TFrameUtilisateurConnecte::ConstruireColonnes()
{
  TKovalinListe& g = FListe->Grille();
  g.DelierInterfaceur();
  FListe->ViderColonnes();
  g.SetFixedCols(0);
  FListe->SetFixedRows(1);
  g.LierInterfaceur(FTable->Interfaceur());
  // The order of this vector is the order of creation: station first, then the application when
  // FColonnes is set, then the rest.
  std::vector<TypeColonneUtilisateurConnecte> colonnes{TCUC_Poste};
  if (FColonnes) colonnes.push_back(TCUC_Appli);
  colonnes.insert(colonnes.end(), {TCUC_EtatCnx, TCUC_Mode, TCUC_NomUtil, TCUC_Base, TCUC_DureeCnx});
  for (TypeColonneUtilisateurConnecte c : colonnes) TInfoColUtilisateurConnecte::CreateCol(*FListe, *this, nullptr, c);
  TKVPopupMenu* menu = FListe->GetPopupMenu();
  menu->SetOnInitBeforePopup([this](QObject*) { ConstruireMenu(); });
  // A fresh list sorts by station, then by user.
  FListe->SetNombreTris(0);
  // A default goes in only where the list holds no sort column, so a choice it still holds
  // survives a rebuild.
  if (FListe->GetColonneTri(1).empty()) FListe->SetColonneTri(1, ColonneUtilisateurConnecteEnChaine(TCUC_Poste));
  if (FListe->GetColonneTri(2).empty()) FListe->SetColonneTri(2, ColonneUtilisateurConnecteEnChaine(TCUC_NomUtil));
  // The table sorts by its own copy of the two columns, which must match what the list holds,
  // defaults included.
  FTable->DefinirColonnesTri({ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(1)),
                              ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(2))});
  // The count was dropped to 0 before the sort columns were settled; it returns to 2 once both are
  // known to the list and the table.
  FListe->SetNombreTris(2);
}

// The former actions object is unsubscribed before the new one is stored, so only one at a time
// can trigger a refresh here. A null AActions is accepted: the frame is then detached and the
// identifier stays null, which removes the bold row.
void TFrameUtilisateurConnecte::SetActions(IActionAffichageUtilisateurConnecte* AActions)
{
  if (FActions) FActions->SetActualisable(nullptr);
  FActions = AActions;
  FIdentifiantSession = TGUID{};
  if (FActions)
  {
    FActions->SetActualisable(this);
    FIdentifiantSession = FActions->GetIdentifiant();
  }
  Actualiser();
}

void TFrameUtilisateurConnecte::SetGestionColonneApplication(IGestionColonneApplication* AColonnes)
{
  // Must be stored before ConstruireColonnes, which decides from it whether the application column
  // exists. The pictures are initialised before any cell asks for a picture name.
  FColonnes = AColonnes;
  if (FColonnes)
  {
    FColonnes->InitialiserImages();
    FTable->SetAvecVersion(FColonnes->GereApplications());
  }
  ConstruireColonnes();
  Actualiser();
}

void TFrameUtilisateurConnecte::Actualiser()
{
  // Without the service the list shows no line; with it the rows land later.
  if (!FService)
  {
    AfficherLignes();
    return;
  }
  // The frame can be destroyed while the call is under way. The guarded pointer then reads null,
  // and the reply is dropped instead of reaching a dead object.
  QPointer<TFrameUtilisateurConnecte> moi(this);
  // The filter is the only real input; false and the empty array are starting values for what the
  // service fills in. They come back as Valeur<1>, the server's exclusive mode, and Valeur<2>, the
  // rows. On failure the mode already known is passed back in, so only the rows are lost.
  AppelSansAttente(FService, &IServiceInfosServeur::GetInfosClientsConnectes, TypeFiltresAffSession{FAS_ClientExecutable},
                   false, TAffUtilisateurConnecteDynArray{})
      .Puis([moi](TReponseAppel<void, TypeFiltresAffSession, bool, TAffUtilisateurConnecteDynArray>& R) {
        if (!moi) return;
        // The server's failure leaves the list empty.
        if (R.Reussi())
          moi->FTable->Remplir(R.Valeur<1>(), std::move(R.Valeur<2>()));
        else
          moi->FTable->Remplir(moi->FTable->ServeurModeExclusif(), {});
        moi->AfficherLignes();
      });
}

void TFrameUtilisateurConnecte::AfficherLignes()
{
  // The title row counts as a row of the grid: with 1 fixed row and 5 lines in the table, the
  // count is 6. Called after the table is filled, since it reads its size.
  FListe->SetRowCount(FListe->FixedRows() + FTable->GetNombreLignes());
  FListe->Grille().update();
}

// The single source of cell content, for painting, copies and group lines alike. On a false return
// ACell is left as it was, so callers must not use it.
bool TFrameUtilisateurConnecte::InfosCellule(TypeColonneUtilisateurConnecte AColonne, std::uint32_t ANumero,
                                             TypeInfosCell& ACell, std::int32_t& AIndentation)
{
  AIndentation = 0;
  const TypeAffUtilisateurConnecte* l = FTable->Ligne(ANumero);
  if (!l) return false;
  // A relayed client's user and state set off by two blanks.
  const std::string prefixe = l->ConnexionDirecte ? "" : "  ";
  const std::string& texte = l->StrAffiche[AColonne];
  switch (AColonne)
  {
    case TCUC_Poste:
      ACell = TypeInfosCell::CreateStd(texte, taLeftJustify, "");
      // Only a plain line with a parent is shifted, by the offset the grid gives for its parent's
      // group text. A group line, or a client without a parent, keeps 0.
      if (l->GenreCumul == gcuc_aucun && l->Pere != 0)
      {
        TypeInfoCumul parent;
        if (FTable->GetInfoCumul(l->Pere, parent)) AIndentation = FListe->Grille().GetDecalageTexteCumul(parent);
      }
      break;
    case TCUC_NomUtil: ACell = TypeInfosCell::CreateStd(prefixe + texte, taLeftJustify, ""); break;
    case TCUC_Base:
    case TCUC_Mode:
    case TCUC_DureeCnx: ACell = TypeInfosCell::CreateStd(texte, taLeftJustify, ""); break;
    case TCUC_EtatCnx:
    {
      // When both flags are set, the locked picture wins because it is tested first. With neither,
      // the cell is plain text.
      const char* image = l->ModeExclusifVerrouille ? IMAGE_MODE_EXCLUSIF_VERROUILLE
                          : l->ModeExclusif         ? IMAGE_MODE_EXCLUSIF
                                                    : nullptr;
      ACell = image ? TypeInfosCell::CreateImage(image, taLeftJustify, "", taVerticalCenter, prefixe + texte, taLeftJustify)
                    : TypeInfosCell::CreateStd(prefixe + texte, taLeftJustify, "");
      break;
    }
    case TCUC_Appli:
    {
      // The column needs FColonnes for its picture name; without it, or with an empty name, there
      // is no cell at all, text included.
      if (!FColonnes) return false;
      const std::string image = FColonnes->GetNomImageApplication(l->Produit, l->GenreClient);
      if (image.empty()) return false;
      ACell = TypeInfosCell::CreateImage(image, taLeftJustify, "", taVerticalCenter, texte, taLeftJustify);
      break;
    }
  }
  // The application's own session stands apart.
  if (!FIdentifiantSession.EstNul() && l->IdSession == FIdentifiantSession) ACell.FFontStyle |= fsBold;
  return true;
}

// The selection holds display ranks, converted to row numbers before the table is read. The result
// can therefore be shorter than the grid's own selection count, even empty when one line is
// selected, and callers must test for that.
std::vector<const TypeAffUtilisateurConnecte*> TFrameUtilisateurConnecte::LignesSelectionnees() const
{
  std::vector<const TypeAffUtilisateurConnecte*> r;
  for (std::uint32_t rang : FListe->GetSelection())
    if (const TypeAffUtilisateurConnecte* l = FTable->Ligne(FTable->GetNumeroDeLigne(static_cast<std::int32_t>(rang))))
      r.push_back(l);
  return r;
}

// All the conditions must hold: a known access level, a session other than our own, one of the
// three accepted statuses, and level 1 for an HTTP server. At level 2 an ordinary client with an
// accepted status passes, while a GAI_ServeurHttp row with the same status is refused.
bool TFrameUtilisateurConnecte::PeutDeconnecter(const TypeAffUtilisateurConnecte& ALigne) const
{
  if (FNiveauAcces != 1 && FNiveauAcces != 2) return false;
  if (ALigne.IdSession == FIdentifiantSession) return false;
  if (ALigne.Statut != AutoriseModif && ALigne.Statut != AutoriseModifRestreinte && ALigne.Statut != AutoriseConsult)
    return false;
  return ALigne.GenreClient != GAI_ServeurHttp || FNiveauAcces == 1;
}

void TFrameUtilisateurConnecte::ConstruireMenu()
{
  TKVPopupMenu* menu = FListe->GetPopupMenu();
  // Items of the previous popup are removed first, or they would pile up. With nothing selected
  // the menu then stays empty.
  menu->ClearItems();
  const std::vector<const TypeAffUtilisateurConnecte*> lignes = LignesSelectionnees();
  if (FListe->GetNbLignesSelectionnees() == 0) return;
  auto* deconnecter = new TKVMenuItem(menu);
  if (FListe->GetNbLignesSelectionnees() == 1)
  {
    // The grid may count one selected line that no longer reads in the table. The caption then
    // uses an empty name and the item is disabled.
    const TypeAffUtilisateurConnecte* l = lignes.empty() ? nullptr : lignes.front();
    const TResourceString& libelle = !l                                ? FrameUtilisateurConnecte_RS_DeconnecterUtilisateur_S
                                     : l->GenreClient == GAI_Zororo     ? FrameUtilisateurConnecte_RS_DeconnecterZororo_S
                                     : l->GenreClient == GAI_ServeurHttp ? FrameUtilisateurConnecte_RS_DeconnecterServeurHttp_S
                                                                         : FrameUtilisateurConnecte_RS_DeconnecterUtilisateur_S;
    deconnecter->SetCaption(Format(LoadResString(libelle), {l ? l->StrAffiche[TCUC_NomUtil] : std::string()}));
    deconnecter->setEnabled(l && PeutDeconnecter(*l));
  }
  else
    deconnecter->SetCaption(LoadResString(FrameUtilisateurConnecte_RS_DeconnecterSelection));
  // The same handler as the list's own deletion event, so both routes ask the question and apply
  // the same checks. With several lines selected the item stays enabled, and rows that may not be
  // disconnected are dropped there.
  deconnecter->SetOnClick([this](TKVMenuItem*) { ListeConnectionsSurSuppression(); });
  menu->Add(deconnecter);
  auto* infos = new TKVMenuItem(menu);
  infos->SetCaption(LoadResString(FrameUtilisateurConnecte_RS_DemanderInfosClients));
  infos->SetOnClick([this](TKVMenuItem*) { ListeConnectionsSurDemanderInfosClients(); });
  menu->Add(infos);
}

// Works in three steps: choose the question, wait for the answer, then send the calls. A single
// row is checked before asking, so no question appears for a session that cannot be disconnected;
// a multiple selection is filtered only after the answer.
void TFrameUtilisateurConnecte::ListeConnectionsSurSuppression()
{
  if (!FActions) return;
  const std::int32_t nombre = FListe->GetNbLignesSelectionnees();
  if (nombre == 0) return;
  std::string question;
  if (nombre == 1)
  {
    const std::vector<const TypeAffUtilisateurConnecte*> lignes = LignesSelectionnees();
    if (lignes.empty() || !PeutDeconnecter(*lignes.front())) return;
    const TypeAffUtilisateurConnecte& l = *lignes.front();
    switch (l.GenreClient)
    {
      case GAI_Client:
        question = LoadResString(FrameUtilisateurConnecte_RS_QuestionUtilisateur) + " '" + l.StrAffiche[TCUC_NomUtil] + "' ?";
        break;
      case GAI_Zororo: question = LoadResString(FrameUtilisateurConnecte_RS_QuestionZororo); break;
      case GAI_ServeurHttp: question = LoadResString(FrameUtilisateurConnecte_RS_QuestionServeurHttp); break;
      case GAI_ServiceWeb: question = LoadResString(FrameUtilisateurConnecte_RS_QuestionServiceWeb); break;
      case GAI_ClientEchangeData: question = LoadResString(FrameUtilisateurConnecte_RS_QuestionEchangeData); break;
      default: return;  // a kind the list does not disconnect
    }
  }
  else
    question = LoadResString(FrameUtilisateurConnecte_RS_QuestionSelection);
  // No is the default button, and any answer other than Yes ends here with nothing sent.
  if (QuestionMessageSimple(question, {}, OMS_NonParDefaut) != RMS_Oui) return;
  // The sessions are read before the first call: each call refreshes the table.
  std::vector<TGUID> sessions;
  // The selection is read again because a refresh may have replaced the rows while the question
  // was open; the rights are tested on these current rows.
  const std::vector<const TypeAffUtilisateurConnecte*> lignes = LignesSelectionnees();
  // Walked from the end: rows A, B, C give sessions C, B, A. A relay selected together with the
  // clients listed under it is thus disconnected after them.
  for (auto i = lignes.rbegin(); i != lignes.rend(); ++i)
    if (PeutDeconnecter(**i)) sessions.push_back((*i)->IdSession);
  // A local reference, so the whole loop uses one actions object even if FActions is changed
  // during a call.
  TRef<IActionAffichageUtilisateurConnecte> actions = FActions;
  for (const TGUID& s : sessions) actions->DeconnecterSession(s, MDA_DeconnexionParAdministrateur);
}

void TFrameUtilisateurConnecte::ListeConnectionsSurDemanderInfosClients()
{
  if (!FActions) return;
  TypeSessionsClients sessions;
  for (const TypeAffUtilisateurConnecte* l : LignesSelectionnees())
  {
    // "NAME : address": the name alone.
    const std::size_t p = l->Poste.find(':');
    // Cuts the colon and the blank before it: in "PC7 : x" the colon is at 4, so the first 3
    // characters, "PC7", are kept. A colon at 0 or 1 leaves no name to extract, and the whole text
    // is sent, as it is when there is no colon.
    const std::string nom = p != std::string::npos && p >= 2 ? l->Poste.substr(0, p - 1) : l->Poste;
    sessions.push_back({l->IdSession, nom});
  }
  if (sessions.empty()) return;
  FActions->DemanderInfosClients(sessions);
}

void TFrameUtilisateurConnecte::ListeConnectionsBoutonFamillesClick()
{
  const TKVFlatBoutonImage* b = FListe->GetBoutonInterne(bCumulEnListe);
  // A missing button counts as not pressed. The new order is given to the table before the
  // refresh, so the rows that land are arranged by it.
  FTable->SetOrdonnerParMode(b && b->GetDown());
  FListe->Grille().update();
  Actualiser();
}

void TFrameUtilisateurConnecte::ListeConnectionsSurTrierColonnes()
{
  // Unlike the order by mode, a new sort asks nothing of the server: the rows already held are
  // redrawn.
  FTable->DefinirColonnesTri({ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(1)),
                              ChaineEnColonneUtilisateurConnecte(FListe->GetColonneTri(2))});
  FListe->Grille().update();
}

std::string TFrameUtilisateurConnecte::ListeConnectionsSurAccederHint(std::int32_t ALigne, const std::string& ANomCol)
{
  const TypeAffUtilisateurConnecte* l = FTable->Ligne(FTable->GetNumeroDeLigne(ALigne));
  if (!l) return {};
  switch (ChaineEnColonneUtilisateurConnecte(ANomCol))
  {
    // The name is compared once more, so a name that converts to TCUC_Poste without being that
    // column's own name gets no hint.
    case TCUC_Poste: return ANomCol == ColonneUtilisateurConnecteEnChaine(TCUC_Poste) ? l->Poste : std::string();
    case TCUC_NomUtil: return l->StrIdentite;
    case TCUC_Base: return l->StrBase;
    case TCUC_Appli: return l->StrVersion;
    case TCUC_EtatCnx:
      if (l->ModeExclusif) return LoadResString(FrameUtilisateurConnecte_RS_HintModeExclusif);
      if (l->ModeExclusifVerrouille) return LoadResString(FrameUtilisateurConnecte_RS_HintModeExclusifVerrouille);
      return {};
    default: return {};
  }
}

// The application column answers true without reading the row. The state column does so only for a
// row with one of the two flags, which are the rows that have a hint text to show.
bool TFrameUtilisateurConnecte::ListeConnectionsSurForcerHint(std::int32_t ALigne, const std::string& ANomCol)
{
  if (ANomCol == ColonneUtilisateurConnecteEnChaine(TCUC_Appli)) return true;
  if (ANomCol != ColonneUtilisateurConnecteEnChaine(TCUC_EtatCnx)) return false;
  const TypeAffUtilisateurConnecte* l = FTable->Ligne(FTable->GetNumeroDeLigne(ALigne));
  return l && (l->ModeExclusif || l->ModeExclusifVerrouille);
}

std::string TFrameUtilisateurConnecte::ListeConnectionsSurAccederInfoFantome()
{
  const std::vector<const TypeAffUtilisateurConnecte*> lignes = LignesSelectionnees();
  // The drag text names only the first selected user, however many are selected; the question
  // marks stand in when no selected row reads.
  return lignes.empty() ? std::string("???") : lignes.front()->StrAffiche[TCUC_NomUtil];
}

// Two passes: the first subtracts the fixed widths and adds up the shared ones, the second
// resizes. Widths are recorded before any change, so each share is computed from the same starting
// state.
void TFrameUtilisateurConnecte::KVSkinFramePostResize()
{
  TKovalinListe& g = FListe->Grille();
  std::int32_t disponible = width() - FListe->Disposition().GetLargeurHorsColonnes();
  std::vector<std::pair<TInfoColUtilisateurConnecte*, std::int32_t>> partagees;
  std::int32_t somme = 0;
  for (std::int32_t c = 0; c < g.ColCount(); ++c)
  {
    // Positions that hold no column of this list's own type are skipped.
    auto* col = dynamic_cast<TInfoColUtilisateurConnecte*>(g.ColonneAffichee(c));
    if (!col) continue;
    if (ColonneLargeurFixe(col->TypeCol()))
      disponible -= g.ColWidth(c);
    else
    {
      partagees.emplace_back(col, g.ColWidth(c));
      somme += g.ColWidth(c);
    }
  }
  // Avoids a division by zero when there is no shared width, and null or negative widths when the
  // fixed columns already fill the frame.
  if (somme <= 0 || disponible <= 0) return;
  // Each column keeps its proportion: 100 and 300 with 600 available become 150 and 450. The
  // division rounds down, so the total may fall a few pixels short but does not exceed the space:
  // three columns of 100 in 400 get 133 each, 399 in all.
  for (const auto& [col, largeur] : partagees) FListe->SetLargeurColonne(col->Nom, largeur * disponible / somme);
}

KV_CLASSE_IMPL(TInfoColUtilisateurConnecte)
KV_CLASSE_IMPL(TFrameUtilisateurConnecte)
