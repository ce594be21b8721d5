/*
 * Connects a persisted list of servers to an on-screen selection list through two helpers. The
 * table copies the persisted records and sorts them by name; the content object answers the list
 * control's questions from that table and handles editing, creation and deletion. Changes are
 * written to the persisted list first and then to the table, which recomputes its order. A row has
 * a 1-based number, fixed until the table is reloaded, and a 0-based line, which moves when names
 * change. The control points at the content, which points at the table, so they are built in the
 * reverse order and torn down control first.
 */
#include "console/servers/FrameASListeServeursADistance.h"

#include <QResizeEvent>

#include <algorithm>
#include <numeric>

#include "console/servers/EntiteAdministrableListeServeursADistance.h"
#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Chaines.h"
#include "framework/core/Resultat.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_RECORD(TLigneServeurADistance, KV_CHAMP(TLigneServeurADistance, FValeurTri))

KV_CLASSE_IMPL(TContenuServeursADistance)
KV_CLASSE_IMPL(TFrameASListeServeursADistance)
KV_CLASSE_IMPL(TInstanciateurFrameASListeServeursADistance)

namespace
{
constexpr std::uint32_t OPTIONS_LISTE_SERVEURS = 0x0444;

// Cuts spaces, tabs and line ends at both ends and keeps those inside: "  Salle 2 " gives "Salle
// 2". A text of blanks only gives an empty string, which SaisirCellule refuses for a name or an
// address.
std::string SansBlancsAuxBouts(const std::string& ATexte)
{
  const auto debut = ATexte.find_first_not_of(" \t\r\n");
  // Without this return, substr would be called with npos as its start and throw.
  if (debut == std::string::npos) return {};
  return ATexte.substr(debut, ATexte.find_last_not_of(" \t\r\n") - debut + 1);
}

// Removes spaces and tabs everywhere, not just at the ends, so a port typed as "80 80" is checked
// as "8080". The argument is taken by value and edited in place.
std::string SansBlancs(std::string ATexte)
{
  ATexte.erase(std::remove_if(ATexte.begin(), ATexte.end(), [](char c) { return c == ' ' || c == '\t'; }), ATexte.end());
  return ATexte;
}
}  // namespace

// ---------------------------------------------------------------------------

TTableAffServeurADistance::TTableAffServeurADistance(TEntiteAdministrableListeServeursADistance* AEntite)
    : FEntiteListeServeurs(AEntite), FListeServeurs(AEntite ? AEntite->ListeServeurs() : nullptr)
{
  // The text must match the field name registered by KV_RECORD above; the compiler does not check
  // it, so renaming the field means changing this string too.
  DefinirChampsArbre("", "", "", "FValeurTri", "");
}

// Reloads everything from the persisted list and drops the previous rows. Row numbers are dealt
// out again in the list's own order, so a number kept from before the call may then mean another
// server.
void TTableAffServeurADistance::Configurer()
{
  FLignes.clear();
  // With no entity there is no list either; the table is then simply rebuilt empty.
  if (FListeServeurs)
    for (const TypeServeurAdministreADistance& s : FListeServeurs->GetServeurs())
    {
      TypeAffServeurADistance aff;
      aff.Nom = s.Nom;
      aff.NomDomaine = s.AdresseServeur;
      aff.Port = s.PortServeur;
      aff.Description = s.Description;
      // The identifier is the link back to the persisted record: later edits, deletion and
      // switching to the server go by it, not by name or line.
      aff.IdentifiantUnique = s.Identifiant;
      FLignes.push_back(aff);
    }
  Reconstruire();
}

// Replaces the row in place, so its number survives even if its new name moves it to another line.
// A number beyond the last row is treated like 0: with 3 rows, 0 or 7 appends and comes back as 4.
void TTableAffServeurADistance::AjouterOuModifierServeurADistance(const TypeAffServeurADistance& AAff,
                                                                  std::uint32_t& ANumeroArticle)
{
  if (ANumeroArticle != 0 && ANumeroArticle <= FLignes.size())
    FLignes[ANumeroArticle - 1] = AAff;
  else
  {
    FLignes.push_back(AAff);
    ANumeroArticle = static_cast<std::uint32_t>(FLignes.size());
  }
  Reconstruire();
}

// Negative, zero or positive in the manner of a three-way comparison. Names that differ only by
// case compare as equal.
std::int32_t TTableAffServeurADistance::ComparerPourTri(const TypeAffServeurADistance& A, const TypeAffServeurADistance& B)
{
  std::int32_t r = 0;
  ComparerChainesSansCasse(A.Nom, B.Nom, r);
  return r;
}

// Recomputes the order and refills the display lines after a change of FLignes. For names paris,
// Lyon, Nice numbered 1, 2, 3, FOrdre becomes 2, 3, 1, and paris gets sort value 2.
void TTableAffServeurADistance::Reconstruire()
{
  FOrdre.resize(FLignes.size());
  // Starts from 1, 2, 3 and so on, since numbers are 1-based; hence the "- 1" wherever FLignes is
  // indexed, and 0 stays free to mean no row.
  std::iota(FOrdre.begin(), FOrdre.end(), 1u);
  // The sort is stable and starts from ascending numbers, so rows with equal names keep their
  // order by number and do not swap from one rebuild to the next.
  std::stable_sort(FOrdre.begin(), FOrdre.end(), [this](std::uint32_t a, std::uint32_t b) {
    return ComparerPourTri(FLignes[a - 1], FLignes[b - 1]) < 0;
  });
  Vider();
  for (std::size_t i = 0; i < FOrdre.size(); ++i)
  {
    // The rank is stored in both the row and its display line. It overwrites whatever rank an
    // edited copy brought back with it.
    FLignes[FOrdre[i] - 1].FValeurTri = static_cast<std::int32_t>(i);
    TLigneServeurADistance l;
    l.FValeurTri = static_cast<std::int32_t>(i);
    Ajouter(l);
  }
}

// Goes from line to number to row and hands out a copy: changing AAff leaves the table as it was
// until AjouterOuModifierServeurADistance is called. AAff is untouched when the line is out of
// range.
bool TTableAffServeurADistance::LireLigne(std::int32_t ALigne, TypeAffServeurADistance& AAff) const
{
  if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(FOrdre.size())) return false;
  AAff = FLignes[FOrdre[static_cast<std::size_t>(ALigne)] - 1];
  return true;
}

std::uint32_t TTableAffServeurADistance::NumeroDeLigne(std::int32_t ALigne) const
{
  if (ALigne < 0 || ALigne >= static_cast<std::int32_t>(FOrdre.size())) return 0;
  return FOrdre[static_cast<std::size_t>(ALigne)];
}

std::int32_t TTableAffServeurADistance::LigneDuNumero(std::uint32_t ANumero) const
{
  const auto i = std::find(FOrdre.begin(), FOrdre.end(), ANumero);
  return i == FOrdre.end() ? -1 : static_cast<std::int32_t>(i - FOrdre.begin());
}

std::string TTableAffServeurADistance::GetTexteChampStd(const TypeAffServeurADistance& AContenu, std::int32_t ACol) const
{
  switch (ACol)
  {
    case 1: return AContenu.Nom;
    case 2: return AContenu.NomDomaine;
    case 3: return std::to_string(AContenu.Port);
    case 4: return AContenu.Description;
    default: return {};
  }
}

// ---------------------------------------------------------------------------

TContenuServeursADistance::TContenuServeursADistance(TTableAffServeurADistance* ATable,
                                                     TEntiteAdministrableListeServeursADistance* AEntite,
                                                     std::uint16_t APortParDefaut)
    : FTable(ATable),
      FEntite(AEntite),
      FListeServeurs(AEntite ? AEntite->ListeServeurs() : nullptr),
      FPortParDefaut(APortParDefaut)
{
}

TRef<IInterfaceurListe> TContenuServeursADistance::GetInterfaceur() { return FTable->Interfaceur(); }

// Only the line count is supplied here; the cell texts are fetched one by one through
// GetTexteCellule. The tick lists are left as received, since this content has no ticked rows.
bool TContenuServeursADistance::Charger(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&,
                                        std::int32_t& ANbLignes, std::uint8_t)
{
  ANbLignes = FTable->NombreLignes();
  return false;
}

std::string TContenuServeursADistance::GetTexteCellule(TListeSelec*, std::int32_t AColonne, std::int32_t ALigne)
{
  TypeAffServeurADistance aff;
  if (!FTable->LireLigne(ALigne, aff)) return {};
  return FTable->GetTexteChampStd(aff, AColonne);
}

std::string TContenuServeursADistance::GetTitreColonne(std::int32_t ACol)
{
  switch (ACol)
  {
    case 1: return LoadResString(FrameASListeServeursADistance_RS_Nom);
    case 2: return LoadResString(FrameASListeServeursADistance_RS_NomDomaine);
    case 3: return LoadResString(FrameASListeServeursADistance_RS_Port);
    case 4: return LoadResString(FrameASListeServeursADistance_RS_Description);
    default: return {};
  }
}

std::string TContenuServeursADistance::GetTexteTitre(TListeSelec*, std::int32_t AColonne, TypeLigneTitre)
{
  return GetTitreColonne(AColonne);
}

// Handles only EResultatAnnulation, which it reports as a name already in use. The pointer form of
// dynamic_cast gives null for other exceptions, so they are answered with False instead of
// throwing here.
bool TContenuServeursADistance::TraiterException(std::int32_t, const std::exception& AException)
{
  if (!dynamic_cast<const EResultatAnnulation*>(&AException)) return false;
  SignalerErreurSimple(LoadResString(FrameASListeServeursADistance_RS_NomDejaUtilise),
                       LoadResString(FrameASListeServeursADistance_RS_CreationImpossible));
  return true;
}

bool TContenuServeursADistance::LigneSelectionnee(TListeSelec* AListeSelec, TypeAffServeurADistance& AAff)
{
  if (!AListeSelec) return false;
  const std::vector<std::int32_t> s = AListeSelec->GetLignesSelectionnees();
  return s.size() == 1 && FTable->LireLigne(s[0], AAff);
}

// Allows one row at a time and only if it has a name, because that name is the text handed back in
// ATexte.
bool TContenuServeursADistance::SuppressionPossible(TListeSelec*, const std::vector<std::int32_t>& ALignes,
                                                    std::string& ATexte)
{
  TypeAffServeurADistance aff;
  if (ALignes.size() != 1 || !FTable->LireLigne(ALignes[0], aff) || aff.Nom.empty()) return false;
  ATexte = aff.Nom;
  return true;
}

bool TContenuServeursADistance::EstSupprimable(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes,
                                               std::string& AMessage)
{
  return SuppressionPossible(AListeSelec, ALignes, AMessage);
}

// Asks, deletes from the persisted list by identifier, then reloads the table and refreshes the
// control. The order matters: reloading before the deletion would bring the row back on screen.
bool TContenuServeursADistance::SupprimerLignes(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes)
{
  TypeAffServeurADistance aff;
  if (ALignes.size() != 1 || !FTable->LireLigne(ALignes[0], aff)) return false;
  // "No" is the default button, and an answer other than "Yes" leaves both the list and the table
  // alone.
  if (QuestionMessageSimple(LoadResString(FrameASListeServeursADistance_RS_ConfirmerSuppression), {}, OMS_NonParDefaut) != RMS_Oui) return false;
  if (FListeServeurs) FListeServeurs->SupprimerServeur(aff.IdentifiantUnique);
  // A full reload is needed because the table has no way to remove a single row; the remaining
  // rows are renumbered.
  FTable->Configurer();
  if (AListeSelec) AListeSelec->Actualiser(1);
  return false;
}

bool TContenuServeursADistance::ConfirmerSuppression(TListeSelec* AListeSelec, const std::vector<std::int32_t>& ALignes)
{
  return SupprimerLignes(AListeSelec, ALignes);
}

// Clears what an earlier creation left in the draft, including its identifier, and proposes the
// default port.
void TContenuServeursADistance::InitialiserNouvelleLigne(TypeAffServeurADistance& AContenu)
{
  AContenu = TypeAffServeurADistance{};
  AContenu.Port = FPortParDefaut;
}

// Saves the record first, because the identifier it returns must be in the row before the row
// enters the table; later edits look the record up by it.
void TContenuServeursADistance::CreerLigne(TypeAffServeurADistance& AContenu, std::uint32_t& ANumero)
{
  TypeServeurAdministreADistance s;
  s.AdresseServeur = AContenu.NomDomaine;
  s.PortServeur = AContenu.Port;
  s.Nom = AContenu.Nom;
  s.Description = AContenu.Description;
  AContenu.IdentifiantUnique = FListeServeurs ? FListeServeurs->AjouterServeur(s) : std::string();
  // Zero asks the table to append; the table then puts the new row's number in ANumero.
  ANumero = 0;
  FTable->AjouterOuModifierServeurADistance(AContenu, ANumero);
}

// The creation line lives in FNouvelle between these two states: the start resets it, Editer fills
// it cell by cell, and only cValidationOk turns it into a saved server. Other states change
// nothing here.
void TContenuServeursADistance::ValiderCreation(TListeSelec*, TypeEtatValidation AEtat)
{
  if (AEtat == cValidationDebut)
    InitialiserNouvelleLigne(FNouvelle);
  else if (AEtat == cValidationOk)
  {
    std::uint32_t numero = 0;
    CreerLigne(FNouvelle, numero);
  }
}

// Saves one edited column, then puts the whole row in the table under the same number.
void TContenuServeursADistance::AppliquerSaisieCellule(std::uint32_t ANumero, const TypeAffServeurADistance& AContenu,
                                                       std::int32_t ACol)
{
  // Starts from the record as persisted and changes just the edited field, so the other fields are
  // not overwritten with the table's copies.
  TypeServeurAdministreADistance s = FListeServeurs->GetServeur(AContenu.IdentifiantUnique);
  switch (ACol)
  {
    case 1: s.Nom = AContenu.Nom; break;
    case 2: s.AdresseServeur = AContenu.NomDomaine; break;
    case 3: s.PortServeur = AContenu.Port; break;
    case 4: s.Description = AContenu.Description; break;
    // Leaves before anything is written, so an unknown column touches neither the persisted list
    // nor the table.
    default: return;
  }
  FListeServeurs->ModifierServeur(AContenu.IdentifiantUnique, s);
  FTable->AjouterOuModifierServeurADistance(AContenu, ANumero);
}

// Opens the input field over one cell and checks what was typed. AContenu changes only when the
// result is True; each case works on a local copy, so cancelling or a refused value leaves the
// previous one in place. Nothing is saved here: Editer or ValiderCreation does that.
bool TContenuServeursADistance::SaisirCellule(TListeSelec* AListeSelec, TypeModeEditionSelec, std::int32_t ACol,
                                              std::int32_t ARow, TypeAffServeurADistance& AContenu)
{
  if (!AListeSelec || ACol < 1 || ACol > 4) return false;
  TKovalinListe* grille = &AListeSelec->ListeChoix()->Grille();
  // The content's columns and rows are converted to the grid's own positions, because the input
  // field is placed on the grid.
  const std::int32_t col = AListeSelec->ColonneContenuVersListe(ACol);
  const std::int32_t rang = AListeSelec->GetRangDansListe(ARow);
  TypeToucheDeValidation touche{};
  auto saisirTexte = [&](std::string& AValeur, std::int32_t ALongueur) {
    std::string texte = AValeur;
    if (!OuvrirSaisieSurCellule(grille, col, rang, ALongueur, true, false, nullptr, touche, texte, nullptr)) return false;
    AValeur = texte;
    return true;
  };
  switch (ACol)
  {
    case 1:
    case 2:
    {
      std::string& champ = ACol == 1 ? AContenu.Nom : AContenu.NomDomaine;
      std::string texte = champ;
      // Names are limited to 100 characters and addresses to 255. Trimming comes afterwards, so
      // surrounding blanks count towards the limit.
      if (!saisirTexte(texte, ACol == 1 ? 100 : 255)) return false;
      texte = SansBlancsAuxBouts(texte);
      if (texte.empty()) return false;
      champ = texte;
      return true;
    }
    case 3:
    {
      // A port of 0 means none yet and is shown as an empty field rather than "0".
      std::string texte = AContenu.Port ? std::to_string(AContenu.Port) : std::string();
      if (!saisirTexte(texte, 255)) return false;
      std::uint16_t port = 0;
      std::string message;
      bool accepte = VerifierChainePort(SansBlancs(texte), true, {}, port, message);
      // Forbidden ports come from the persisted list, so they are tested only when there is one,
      // and only after the text has passed as a port.
      if (accepte && FListeServeurs)
      {
        const std::vector<std::uint16_t> interdits = FListeServeurs->GetPortsInterdits();
        if (std::find(interdits.begin(), interdits.end(), port) != interdits.end())
        {
          accepte = false;
          message = "Le port " + std::to_string(port) + " n'est pas autorisé dans ce contexte";
        }
      }
      if (!accepte)
      {
        // A refusal without a message stays silent.
        if (!message.empty()) SignalerMessageSimple(message, {});
        return false;
      }
      // Zero is refused even if the check above accepted it, since 0 stands for no port in the
      // row.
      if (port == 0) return false;
      AContenu.Port = port;
      return true;
    }
    default:
    {
      // Unlike the name and the address, the description is kept as typed and may be empty.
      std::string texte = AContenu.Description;
      if (!saisirTexte(texte, 255)) return false;
      AContenu.Description = texte;
      return true;
    }
  }
}

// For the creation line, edits the draft only. For an existing row, edits a copy, saves it, then
// follows the row to its new line.
bool TContenuServeursADistance::Editer(TListeSelec* AListeSelec, TypeModeEditionSelec AMode, std::int32_t AColonne,
                                       std::int32_t& ALigne)
{
  if (AMode == cEditSelecNouveau) return SaisirCellule(AListeSelec, AMode, AColonne, ALigne, FNouvelle);
  TypeAffServeurADistance aff;
  if (!FTable->LireLigne(ALigne, aff)) return false;
  if (!SaisirCellule(AListeSelec, AMode, AColonne, ALigne, aff)) return false;
  const std::uint32_t n = FTable->NumeroDeLigne(ALigne);
  AppliquerSaisieCellule(n, aff, AColonne);
  const std::int32_t nouvelle = FTable->LigneDuNumero(n);
  if (nouvelle >= 0 && AListeSelec) AListeSelec->SelectionnerLignes({nouvelle});
  return true;
}

// Does not switch by itself: it passes the identifier of the one selected server to the entity's
// subscribers, through BasculerVers. With no entity, or without exactly one readable row, nothing
// is sent.
void TContenuServeursADistance::AdministrerSelection(TListeSelec* AListeSelec)
{
  TypeAffServeurADistance aff;
  if (!FEntite || !LigneSelectionnee(AListeSelec, aff)) return;
  const std::string identifiant = aff.IdentifiantUnique;
  FEntite->AbonnesDemandeAction().Notifier(
      [&](IAbonneDemandeActionSurEntiteAdministrable& AAbonne) { AAbonne.BasculerVers(identifiant); });
}

// ---------------------------------------------------------------------------

TFrameASListeServeursADistance::TFrameASListeServeursADistance(QWidget* AOwner,
                                                               TEntiteAdministrableListeServeursADistance* AEntite,
                                                               std::uint16_t APortParDefaut,
                                                               const std::string& ATitreListe,
                                                               const std::string& ALibelleCreation)
    : TKVSkinFrame(AOwner), FEntite(AEntite), FPortParDefaut(APortParDefaut), FLibelleCreation(ALibelleCreation)
{
  SetName("FrameASListeServeursADistance");
  SetAlign(alClient);
  FPanelPrincipal = new TKVSkinPanel(this);
  FPanelPrincipal->SetName("PanelPrincipal");
  FPanelPrincipal->SetAlign(alClient);
  FPanelTitreListe = new TKVCustomPanelTitre(FPanelPrincipal);
  FPanelTitreListe->SetName("PanelTitreListe");
  FPanelTitreListe->SetAlign(alTop);
  FPanelTitreListe->SetCaption(ATitreListe.empty() ? LoadResString(FrameASListeServeursADistance_RS_TitreListe)
                                                   : ATitreListe);
  FPanelBouton = new TKVSkinPanel(FPanelPrincipal);
  FPanelBouton->SetName("PanelBouton");
  FPanelBouton->SetAlign(alBottom);
  FPanelBouton->resize(FPanelBouton->width(), 40);
  FBtnAdministrer = new TKVButton(FPanelBouton);
  FBtnAdministrer->SetName("BtnAdministrer");
  FBtnAdministrer->SetCaption(LoadResString(FrameASListeServeursADistance_RS_Administrer));
  FBtnAdministrer->setGeometry(6, 6, 120, 28);
  // The button is also the context object, so Qt drops the connection when the button is
  // destroyed.
  QObject::connect(FBtnAdministrer, &QPushButton::clicked, FBtnAdministrer, [this] { BtnAdministrerClick(); });
  FPanelListe = new TKVSkinPanel(FPanelPrincipal);
  FPanelListe->SetName("PanelListe");
  FPanelListe->SetAlign(alClient);

  // The form's create event.
  FListe = new TListeSelec(FPanelListe, this);
  // The content's columns 1 to 4, with their widths in the same order: 200 for the name, 150 for
  // the address, 50 for the port and 250 for the description.
  FListe->DefinirColonnes({1, 2, 3, 4}, {200, 150, 50, 250});
  FListe->PlacerDansPanneau(FPanelListe, 0, 0);
  FListe->SetAlign(alClient);
  FListe->SetLignesTitres({1.0});
  FListe->DefinirColonnesEditables({1, 2, 3, 4}, {1, 2, 3});
  const std::string creation =
      FLibelleCreation.empty() ? LoadResString(FrameASListeServeursADistance_RS_NouveauServeur) : FLibelleCreation;
  FListe->SetLibellesCreation(creation, creation);
  FListe->SetMenuContextuel([this](TKVPopupMenu* AMenu, TListeSelec* AListe, const std::vector<std::int32_t>& ALignes) {
    InitialiserPopupMenuListeServeurs(AMenu, AListe, ALignes);
  });
  FListe->SetAvecExportCSV(false);
  FBtnAdministrer->SetCaption(LoadResString(FrameASListeServeursADistance_RS_Administrer));
  // Comes after the columns and menu are set up, and before the button state below, which reads
  // the selection from the loaded list.
  InitialiserContenu();
  FBtnAdministrer->setEnabled(FListe->GetLignesSelectionnees().size() == 1);
}

TFrameASListeServeursADistance::~TFrameASListeServeursADistance()
{
  // The list would otherwise be deleted by its Qt parent after this frame's members are gone,
  // while still pointing at FContenu. It is therefore detached from its content and deleted here
  // first.
  if (FListe)
  {
    FListe->DetacherContenu();
    FListe->setParent(nullptr);
    delete FListe;
    FListe = nullptr;
  }
  FContenu.reset();
}

// The table is created first because the content keeps a raw pointer to it, and filled before
// FListe asks the content for the number of lines.
void TFrameASListeServeursADistance::InitialiserContenu()
{
  FTable = std::make_unique<TTableAffServeurADistance>(FEntite);
  FContenu = std::make_unique<TContenuServeursADistance>(FTable.get(), FEntite, FPortParDefaut);
  FTable->Configurer();
  FListe->Charger(FContenu.get(), OPTIONS_LISTE_SERVEURS);
  FListe->Actualiser(1);
}

// Keeps the button in step with the rule of AdministrerSelection: enabled for exactly one selected
// row.
void TFrameASListeServeursADistance::SurChangementSelection(IListeSelec* AListeSelec)
{
  if (FBtnAdministrer && AListeSelec) FBtnAdministrer->setEnabled(AListeSelec->GetLignesSelectionnees().size() == 1);
}

void TFrameASListeServeursADistance::BtnAdministrerClick()
{
  if (FContenu) FContenu->AdministrerSelection(FListe);
}

void TFrameASListeServeursADistance::InitialiserPopupMenuListeServeurs(TKVPopupMenu* AMenu, TListeSelec* AListe,
                                                                       const std::vector<std::int32_t>& ASelection)
{
  if (!AMenu) return;
  // Clearing before the test matters: with no row or several, the menu stays empty instead of
  // showing the items of an earlier opening.
  AMenu->ClearItems();
  TypeAffServeurADistance aff;
  if (ASelection.size() != 1 || !FTable || !FTable->LireLigne(ASelection[0], aff)) return;
  auto* administrer = new TKVMenuItem(AMenu);
  administrer->SetCaption(LoadResString(FrameASListeServeursADistance_RS_Administrer));
  administrer->SetOnClick([this](TKVMenuItem*) { BtnAdministrerClick(); });
  AMenu->Add(administrer);
  auto* supprimer = new TKVMenuItem(AMenu);
  supprimer->SetCaption(LoadResString(FrameASListeServeursADistance_RS_SupprimerAdministration));
  const std::vector<std::int32_t> selection = ASelection;
  // The click comes after this method has returned, so the selection is captured by value; a
  // reference to ASelection could be dangling by then. FContenu is tested at the time of the
  // click.
  supprimer->SetOnClick([this, AListe, selection](TKVMenuItem*) {
    if (!FContenu) return;
    FContenu->SupprimerLignes(AListe, selection);
    AListe->Actualiser(1);
  });
  AMenu->Add(supprimer);
}

void TFrameASListeServeursADistance::PanelPrincipalResize()
{
  // FListe is null until the constructor has created it, and a resize may arrive before that.
  if (!FListe) return;
  const std::int32_t hauteur = FPanelPrincipal->height() - FListe->y() - 6;
  FListe->SetHauteurMin(hauteur);
  FListe->SetHauteurMax(hauteur);
  if (FListe->height() < hauteur) FListe->resize(FListe->width(), hauteur);
  FListe->resize(FPanelPrincipal->width() - 6, FListe->height());
}

void TFrameASListeServeursADistance::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  PanelPrincipalResize();
}

// ---------------------------------------------------------------------------

TInstanciateurFrameASListeServeursADistance::TInstanciateurFrameASListeServeursADistance(TEntiteAdministrable* AEntite,
                                                                                         std::uint16_t APortParDefaut,
                                                                                         std::string ATitreListe,
                                                                                         std::string ALibelleCreation)
    : TInstanciateurFrameAS(AEntite),
      FPortParDefaut(APortParDefaut),
      FTitreListe(std::move(ATitreListe)),
      FLibelleCreation(std::move(ALibelleCreation))
{
}

TKVSkinFrame* TInstanciateurFrameASListeServeursADistance::Instancier(QWidget* AOwner)
{
  // The cast gives null when the entity is of another type; the frame then opens with an empty
  // table rather than failing.
  return new TFrameASListeServeursADistance(AOwner, dynamic_cast<TEntiteAdministrableListeServeursADistance*>(Entite()),
                                            FPortParDefaut, FTitreListe, FLibelleCreation);
}
