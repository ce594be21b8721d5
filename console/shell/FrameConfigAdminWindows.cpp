/*
 * Manages, in three tabs, the URL reservations and certificate bindings of the host's HTTP
 * configuration and its services. The constructor builds the widgets and reads the user's rights
 * and the IP support; Initialiser must follow, since it stores the parameters, loads the lists and
 * runs the requested actions. The columns draw by row index from the frame's arrays, which
 * ActualiserListes reloads together with the row counts. Changes go through the HTTP configuration
 * object or the service manager, then a refresh. Messages raised during start-up are posted, and
 * PeutFermer decides whether closing is allowed.
 */
#include "console/shell/FrameConfigAdminWindows.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "console/administration/TestCertificatServeur.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/shell/EditeurSddl.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/widgets/DialoguesCertificats.h"
#include "console/widgets/Saisies.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/SystemeHote.h"
#include "framework/http/I_SessionsClientsHttp.h"
#include "framework/transport/Certificat.h"
#include "framework/transport/CertificatPfx.h"

KV_CLASSE_IMPL(TInfoColonneReservation)
KV_CLASSE_IMPL(TInfoColonneLiaison)
KV_CLASSE_IMPL(TInfoColonneService)
KV_CLASSE_IMPL(TFrameConfigAdminWindows)

namespace
{

// Refreshes the lists when the action ends, however it ends; a refresh that fails leaves
// them as they were.
class TActualisationEnSortie
{
public:
  // Keeps a plain pointer, so the frame must outlive the guard. An action declares it after its
  // early returns, so that a cancelled action reloads nothing.
  explicit TActualisationEnSortie(TFrameConfigAdminWindows* AFrame) : FFrame(AFrame) {}
  // Copying is forbidden because each copy would reload the lists once more on its own exit.
  TActualisationEnSortie(const TActualisationEnSortie&) = delete;
  TActualisationEnSortie& operator=(const TActualisationEnSortie&) = delete;
  ~TActualisationEnSortie()
  {
    // This may run while another exception is unwinding, and destructors are noexcept by default,
    // so an exception leaving here would end the program. The reload's error is logged instead,
    // and the action's own exception goes on to its handler.
    try
    {
      FFrame->ActualiserListes();
    }
    catch (const std::exception&)
    {
      JournaliserExceptionCourante("Actualisation des listes de la configuration de l'hôte");
    }
  }

private:
  TFrameConfigAdminWindows* FFrame;
};
// The frame shows its one waiting message when this event reaches it.
const QEvent::Type EVENEMENT_MESSAGE = static_cast<QEvent::Type>(QEvent::User + 100);

// In SDDL, an access list with one entry that allows generic execute to the built-in Users group.
// New reservations made here start with it; an edited one is written back with the text from the
// editor.
constexpr const char* SDDL_ECOUTE_UTILISATEURS = "D:(A;;GX;;;BU)";
// Written into each binding that BtnCreerLiaisonsClick creates. It must stay a text that
// TGUID::Parse accepts, since it is parsed at the click.
constexpr const char* APPID_LIAISONS = "{23CB6E9A-ECD5-4ED5-A6BC-65F378452B07}";
// The first and last bytes are equal, so the value reads the same in red-first and blue-first
// order.
constexpr TColor clMoneyGreen = 0xC0DCC0;

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. ADe must not be empty: an empty text is found at each position and the loop
// would not end.
std::string RemplacerTout(std::string ATexte, const std::string& ADe, const std::string& AVers)
{
  for (std::size_t p = ATexte.find(ADe); p != std::string::npos; p = ATexte.find(ADe, p + AVers.size()))
    ATexte.replace(p, ADe.size(), AVers);
  return ATexte;
}

// A version without numbers gives an empty cell instead of going through EnChaine.
std::string TexteVersion(const TypeVersion& AVersion) { return AVersion.Numeros.empty() ? std::string() : AVersion.EnChaine(); }

std::string TexteException(const std::exception& AException) { return AException.what(); }

// Trims blanks, tabs and line ends on both sides and leaves inner ones. For " a b " the first kept
// index is 1 and the last 3, so substr(1, 3) gives "a b". A text made only of such characters
// gives an empty one, which is why the first search is tested before the second is used.
std::string Rogner(const std::string& ATexte)
{
  const auto d = ATexte.find_first_not_of(" \t\r\n");
  if (d == std::string::npos) return {};
  return ATexte.substr(d, ATexte.find_last_not_of(" \t\r\n") - d + 1);
}

// Common drawing of cells and titles: left-aligned, cut with an ellipsis, and without treating "&"
// as a shortcut mark. clNone leaves the font colour already set on the canvas. The default format
// centres a single line; a caller with several lines passes 0 to drop both flags.
void DessinerTexte(TKovalinListe& AGrille, const TRect& ARect, const std::string& ATexte, TColor ACouleur = clNone,
                   bool AGras = false, std::uint32_t AFormat = DT_VCENTER | DT_SINGLELINE)
{
  TCanvas& canvas = AGrille.GetCanvasCourant();
  TRect r = ARect;
  r.Left += AGrille.GetMargeCellule();
  canvas.Brush().Style = bsClear;
  if (ACouleur != clNone) canvas.Font().SetColor(ACouleur);
  if (AGras) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  canvas.DrawText(ATexte, r, DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS | AFormat);
}

// Used for the reservation and binding columns, whose cells lead to an action of the frame. The
// service columns do not go through it.
template <class T>
void PreparerColonne(T& AColonne)
{
  AColonne.SetEditable(true);
}
}  // namespace

// ---------------------------------------------------------------------------
// The columns

TInfoColonneReservation& TInfoColonneReservation::CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe,
                                                            TypeColonneReservation AType, std::int32_t ALargeur)
{
  // Indexed by the enum value, so the order must follow TypeColonneReservation. AjusterListes
  // looks the columns up by these same names, so a name changed here must be changed there too.
  static const char* const noms[] = {"PrefixeUrl", "Sddl"};
  auto& c = CreateNom<TInfoColonneReservation>(AListe, nullptr, noms[AType], ALargeur, "");
  c.FFrame = &AFrame;
  c.FType = AType;
  PreparerColonne(c);
  return c;
}

void TInfoColonneReservation::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState)
{
  TKovalinListe* g = Grille();
  if (!FFrame || !g) return;
  // Grid rows count the titles: with one fixed row, grid row 1 is reservation 0.
  const std::int32_t i = ARow - g->FixedRows();
  const auto& reservations = FFrame->Reservations();
  // The array and the row count are changed one after the other, so a row drawn without matching
  // data is left blank instead of reading past the end.
  if (i < 0 || static_cast<std::size_t>(i) >= reservations.size()) return;
  const TypeReservationUrl& r = reservations[static_cast<std::size_t>(i)];
  const std::string& filtre = FFrame->Parametres().FiltreReservations;
  if (!filtre.empty() && !AState.Contient(gdSelected) && r.PrefixeUrlDecompose.ParamUrl.rfind(filtre, 0) == 0)
  {
    TCanvas& canvas = g->GetCanvasCourant();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clMoneyGreen;
    canvas.FillRect(ARect);
  }
  // The rights come from a second array and so have a bounds check of their own. Their CRLF line
  // breaks become plain line feeds, and format 0 lets the text take several lines, in a row that
  // ActualiserListes has made high enough.
  if (FType == crPrefixeUrl)
    DessinerTexte(*g, ARect, r.PrefixeUrl);
  else if (static_cast<std::size_t>(i) < FFrame->DroitsReservations().size())
    DessinerTexte(*g, ARect, RemplacerTout(FFrame->DroitsReservations()[static_cast<std::size_t>(i)], "\r\n", "\n"),
                  clNone, false, 0);
}

void TInfoColonneReservation::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  if (TKovalinListe* g = Grille())
    DessinerTexte(*g, ARect,
                  LoadResString(FType == crPrefixeUrl ? FrameConfigAdminWindows_RS_ColPrefixeUrl
                                                      : FrameConfigAdminWindows_RS_ColSddl),
                  clNone, true);
}

void TInfoColonneReservation::AppliquerProcedureEdition(std::int32_t, std::int32_t ARow, TypeToucheDeValidation&,
                                                        bool& AContinuer)
{
  // The grid is told not to go on, because the frame does the editing itself. A click on the title
  // row gives index -1, which EditerReservation takes as a request to create a reservation.
  AContinuer = false;
  if (FFrame && Grille()) FFrame->EditerReservation(FType, ARow - Grille()->FixedRows());
}

TInfoColonneLiaison& TInfoColonneLiaison::CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe,
                                                    TypeColonneLiaison AType, std::int32_t ALargeur)
{
  // Same rule as for the reservations: enum order here, and the same names in AjusterListes.
  static const char* const noms[] = {"Hote", "PortTcp", "Certificat"};
  auto& c = CreateNom<TInfoColonneLiaison>(AListe, nullptr, noms[AType], ALargeur, "");
  c.FFrame = &AFrame;
  c.FType = AType;
  PreparerColonne(c);
  return c;
}

void TInfoColonneLiaison::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState)
{
  TKovalinListe* g = Grille();
  if (!FFrame || !g) return;
  const std::int32_t i = ARow - g->FixedRows();
  const auto& liaisons = FFrame->Liaisons();
  if (i < 0 || static_cast<std::size_t>(i) >= liaisons.size()) return;
  const TypeLiaisonCertificat& l = liaisons[static_cast<std::size_t>(i)];
  // Draws the prepared display strings, not the raw host and port; ActualiserListes calls
  // MajChampsCalcules on each binding after loading it.
  DessinerTexte(*g, ARect, FType == crHote ? l.StrHote : FType == crPortTcp ? l.StrPortTcp : l.ObjetCertificat);
}

void TInfoColonneLiaison::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  // Indexed by the column type, so a new type needs its title at the same place in this table.
  static const TResourceString* const titres[] = {&FrameConfigAdminWindows_RS_ColHote,
                                                  &FrameConfigAdminWindows_RS_ColPortTcp,
                                                  &FrameConfigAdminWindows_RS_ColCertificat};
  if (TKovalinListe* g = Grille()) DessinerTexte(*g, ARect, LoadResString(*titres[FType]), clNone, true);
}

void TInfoColonneLiaison::AppliquerProcedureEdition(std::int32_t, std::int32_t ARow, TypeToucheDeValidation&,
                                                    bool& AContinuer)
{
  // Only the certificate column reacts, and it shows the certificate without changing the binding.
  // Host and port cannot be edited: a binding is created by the form above the list and removed by
  // the list's deletion.
  AContinuer = false;
  if (FFrame && Grille() && FType == crCertificat) FFrame->AfficherCertificatLiaison(ARow - Grille()->FixedRows());
}

TInfoColonneService& TInfoColonneService::CreateCol(TFrameConfigAdminWindows& AFrame, TKVSkinListe& AListe,
                                                    TypeColonneService AType, std::int32_t ALargeur)
{
  // Enum order again. The hint handler in KVSkinFrameCreate relies on the columns being created in
  // this same order, since it works with column numbers 0 to 3.
  static const char* const noms[] = {"Titre", "Version", "Etat", "ModeDeDemarrage"};
  auto& c = CreateNom<TInfoColonneService>(AListe, nullptr, noms[AType], ALargeur, "");
  c.FFrame = &AFrame;
  c.FType = AType;
  return c;
}

void TInfoColonneService::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState)
{
  TKovalinListe* g = Grille();
  if (!FFrame || !g) return;
  const std::int32_t i = ARow - g->FixedRows();
  const auto& services = FFrame->Services();
  if (i < 0 || static_cast<std::size_t>(i) >= services.size()) return;
  const TypeInfosServiceNT& s = services[static_cast<std::size_t>(i)];
  switch (FType)
  {
    case crTitre: DessinerTexte(*g, ARect, s.Titre); break;
    case crVersion: DessinerTexte(*g, ARect, TexteVersion(s.Version)); break;
    // The state is the one cell with a colour of its own. A state that CouleurEtatService does not
    // know gives clNone, so it is drawn in the current font colour.
    case crEtat: DessinerTexte(*g, ARect, s.EtatEnChaine(), TFrameConfigAdminWindows::CouleurEtatService(s.Etat)); break;
    case crModeDeDemarrage: DessinerTexte(*g, ARect, s.ModeDemarrageEnChaine()); break;
  }
}

void TInfoColonneService::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  static const TResourceString* const titres[] = {
      &FrameConfigAdminWindows_RS_ColTitre, &FrameConfigAdminWindows_RS_ColVersion, &FrameConfigAdminWindows_RS_ColEtat,
      &FrameConfigAdminWindows_RS_ColModeDeDemarrage};
  if (TKovalinListe* g = Grille()) DessinerTexte(*g, ARect, LoadResString(*titres[FType]), clNone, true);
}

// ---------------------------------------------------------------------------
// The frame

TColor TFrameConfigAdminWindows::CouleurEtatService(std::uint32_t AEtat)
{
  // The lowest byte is red: 0x0000FF is pure red, and 0x0080FF adds half of green to make orange.
  // The grouping differs from the one for the actions: state 2 is shown green like 4, yet stopping
  // is offered for 4 only.
  switch (AEtat)
  {
    case 1:
    case 7: return 0x0000FF;  // red
    case 2:
    case 4: return 0x008000;  // green
    case 3:
    case 5:
    case 6: return 0x0080FF;  // orange
    default: return clNone;
  }
}

// Creates the widgets with their layouts and actions but gives them no visible text;
// KVSkinFrameCreate, called last, needs them all to exist. Each widget has a parent, so Qt deletes
// it with the frame, except the three lists, which the destructor deletes sooner.
TFrameConfigAdminWindows::TFrameConfigAdminWindows(QWidget* AParent, TKVSkinData* ASkinData)
    : TKVSkinFrame(AParent, ASkinData)
{
  SetName("FrameConfigAdminWindows");
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(6, 6, 6, 6);
  principal->setSpacing(6);
  FOnglets = new TKVPageControl(this);
  FOnglets->setObjectName("Onglets");
  principal->addWidget(FOnglets, 1);

  // Reservations
  FOngletReservations = new QWidget(FOnglets);
  FOngletReservations->setObjectName("OngletReservations");
  {
    auto* v = new QVBoxLayout(FOngletReservations);
    FLabelExplicationReservations = new TKVLabel(FOngletReservations);
    FLabelExplicationReservations->setObjectName("LabelExplicationReservations");
    FLabelExplicationReservations->setWordWrap(true);
    v->addWidget(FLabelExplicationReservations);
    FListeReservations = new TKVSkinListe(FOngletReservations);
    FListeReservations->SetName("ListeReservations");
    v->addWidget(FListeReservations, 1);
  }
  // The order of the addTab calls fixes the tab numbers: 0 reservations, 1 bindings, 2 services.
  // KVSkinFrameCreate and MontrerPages use these numbers directly.
  FOnglets->addTab(FOngletReservations, QString());

  // Bindings
  FOngletLiaisons = new QWidget(FOnglets);
  FOngletLiaisons->setObjectName("OngletLiaisons");
  {
    auto* v = new QVBoxLayout(FOngletLiaisons);
    FLabelExplicationLiaisons = new TKVLabel(FOngletLiaisons);
    FLabelExplicationLiaisons->setObjectName("LabelExplicationLiaisons");
    FLabelExplicationLiaisons->setWordWrap(true);
    v->addWidget(FLabelExplicationLiaisons);
    auto* groupes = new QHBoxLayout();
    FGroupBoxCreation = new TKVGroupBox(FOngletLiaisons);
    FGroupBoxCreation->setObjectName("GroupBoxCreation");
    {
      auto* g = new QGridLayout(FGroupBoxCreation);
      g->setContentsMargins(8, 22, 8, 8);
      FLabelPortTcp = new TKVLabel(FGroupBoxCreation);
      FEdPortTcp = new TKVNumericEdit(FGroupBoxCreation);
      FEdPortTcp->setObjectName("EdPortTcp");
      // These limits let BtnCreerLiaisonsClick convert the value to a 16-bit port without loss.
      // 443 is the standard HTTPS port.
      FEdPortTcp->SetMinValue(1);
      FEdPortTcp->SetMaxValue(65535);
      FEdPortTcp->SetValueSilently(443);
      FEdPortTcp->setFixedWidth(70);
      FlbTypeLiaison = new TKVLabel(FGroupBoxCreation);
      FcbHote = new TKVCheckBox(FGroupBoxCreation);
      FcbHote->setObjectName("cbHote");
      FedHote = new TKVEdit(FGroupBoxCreation);
      FedHote->setObjectName("edHote");
      FcbDefautIpV4 = new TKVCheckBox(FGroupBoxCreation);
      FcbDefautIpV4->setObjectName("cbDefautIpV4");
      FcbDefautIpV6 = new TKVCheckBox(FGroupBoxCreation);
      FcbDefautIpV6->setObjectName("cbDefautIpV6");
      FBtnCreerLiaisons = new TKVButton(FGroupBoxCreation);
      FBtnCreerLiaisons->setObjectName("BtnCreerLiaisons");
      g->addWidget(FLabelPortTcp, 0, 0);
      g->addWidget(FEdPortTcp, 0, 1, Qt::AlignLeft);
      g->addWidget(FlbTypeLiaison, 1, 0);
      g->addWidget(FcbHote, 1, 1);
      g->addWidget(FedHote, 1, 2);
      g->addWidget(FcbDefautIpV4, 2, 1, 1, 2);
      g->addWidget(FcbDefautIpV6, 3, 1, 1, 2);
      g->addWidget(FBtnCreerLiaisons, 4, 2, Qt::AlignRight);
      g->setColumnStretch(2, 1);
    }
    FGroupBoxImport = new TKVGroupBox(FOngletLiaisons);
    FGroupBoxImport->setObjectName("GroupBoxImport");
    {
      auto* g = new QVBoxLayout(FGroupBoxImport);
      g->setContentsMargins(8, 22, 8, 8);
      FLabelImportCertificats = new TKVLabel(FGroupBoxImport);
      FLabelImportCertificats->setWordWrap(true);
      FBtnAssistantImportCertificats = new TKVButton(FGroupBoxImport);
      FBtnAssistantImportCertificats->setObjectName("BtnAssistantImportCertificats");
      g->addWidget(FLabelImportCertificats);
      g->addStretch(1);
      g->addWidget(FBtnAssistantImportCertificats, 0, Qt::AlignRight);
    }
    groupes->addWidget(FGroupBoxCreation, 2);
    groupes->addWidget(FGroupBoxImport, 1);
    v->addLayout(groupes);
    FListeLiaisons = new TKVSkinListe(FOngletLiaisons);
    FListeLiaisons->SetName("ListeLiaisons");
    v->addWidget(FListeLiaisons, 1);
  }
  FOnglets->addTab(FOngletLiaisons, QString());

  // Services
  FOngletServices = new QWidget(FOnglets);
  FOngletServices->setObjectName("OngletServices");
  {
    auto* v = new QVBoxLayout(FOngletServices);
    auto* haut = new QHBoxLayout();
    FLabelTitreListeServices = new TKVLabel(FOngletServices);
    FKVbsSkinButtonRefresh = new TKVButton(FOngletServices);
    FKVbsSkinButtonRefresh->setObjectName("KVbsSkinButtonRefresh");
    haut->addWidget(FLabelTitreListeServices, 1);
    haut->addWidget(FKVbsSkinButtonRefresh);
    v->addLayout(haut);
    FListeServices = new TKVSkinListe(FOngletServices);
    FListeServices->SetName("ListeServices");
    v->addWidget(FListeServices, 1);
    FKVSkinGroupBoxInfoService = new TKVGroupBox(FOngletServices);
    FKVSkinGroupBoxInfoService->setObjectName("KVSkinGroupBoxInfoService");
    {
      auto* g = new QGridLayout(FKVSkinGroupBoxInfoService);
      g->setContentsMargins(8, 22, 24, 8);
      FLabelDescription = new TKVLabel(FKVSkinGroupBoxInfoService);
      FLabelContenuDescription = new TKVLabel(FKVSkinGroupBoxInfoService);
      FLabelContenuDescription->setWordWrap(true);
      FLabelExecutable = new TKVLabel(FKVSkinGroupBoxInfoService);
      FEditExecutable = new TKVEdit(FKVSkinGroupBoxInfoService);
      FEditExecutable->setObjectName("EditExecutable");
      // The executable can be selected and copied but not changed, even by an administrator for
      // whom the field is enabled.
      FEditExecutable->setReadOnly(true);
      g->addWidget(FLabelDescription, 0, 0, Qt::AlignTop);
      g->addWidget(FLabelContenuDescription, 0, 1);
      g->addWidget(FLabelExecutable, 1, 0);
      g->addWidget(FEditExecutable, 1, 1);
      g->setColumnStretch(1, 1);
    }
    v->addWidget(FKVSkinGroupBoxInfoService);
  }
  FOnglets->addTab(FOngletServices, QString());
  // The frame watches its pages' resizing to refit the column widths; see eventFilter.
  for (QWidget* page : {FOngletReservations, FOngletLiaisons, FOngletServices}) page->installEventFilter(this);

  auto* bas = new QHBoxLayout();
  bas->addStretch(1);
  FBtnFermer = new TKVButton(this);
  FBtnFermer->setObjectName("BtnFermer");
  bas->addWidget(FBtnFermer);
  principal->addLayout(bas);

  // The action list takes ownership; the member keeps a plain pointer that is valid as long as the
  // list holds the action.
  FActionLancerService = FActionListServices.Add(std::make_unique<TAction>());
  FActionLancerService->SetName("ActionLancerService");
  FActionArreterService = FActionListServices.Add(std::make_unique<TAction>());
  FActionArreterService->SetName("ActionArreterService");
  FActionSupprimerService = FActionListServices.Add(std::make_unique<TAction>());
  FActionSupprimerService->SetName("ActionSupprimerService");

  KVSkinFrameCreate();
}

// Members are destroyed before the QWidget base deletes its children. Left to Qt, the lists would
// therefore outlive the arrays their columns point to through the frame.
TFrameConfigAdminWindows::~TFrameConfigAdminWindows()
{
  // The lists' columns read the arrays: the lists go first.
  for (TKVSkinListe* l : {FListeReservations, FListeLiaisons, FListeServices}) delete l;
  FAdminConfigHttp.reset();
}

// Second half of construction: texts, HTTP configuration, enabled states, columns and handlers, in
// that order. The columns exist before the handlers, and the two calls at the end give the actions
// and the service panel a first state while the lists are still empty.
void TFrameConfigAdminWindows::KVSkinFrameCreate()
{
  // 1.
  FEstAdministrateur = EstAdministrateurConsole();
  FOnglets->setTabText(0, QString::fromStdString(LoadResString(ConfigAdminWindows_RS_PageReservations)));
  FOnglets->setTabText(1, QString::fromStdString(LoadResString(ConfigAdminWindows_RS_PageLiaisons)));
  FOnglets->setTabText(2, QString::fromStdString(LoadResString(ConfigAdminWindows_RS_PageServices)));
  FLabelExplicationLiaisons->SetCaption(LoadResString(FrameConfigAdminWindows_RS_ExplicationLiaisons) + "\n" +
                                        LoadResString(FrameConfigAdminWindows_RS_Attention));
  FGroupBoxCreation->SetCaption(LoadResString(FrameConfigAdminWindows_RS_GroupeCreation));
  FLabelPortTcp->SetCaption(LoadResString(FrameConfigAdminWindows_RS_PortTcp));
  FlbTypeLiaison->SetCaption(LoadResString(FrameConfigAdminWindows_RS_TypeLiaison));
  FcbHote->SetCaption(LoadResString(FrameConfigAdminWindows_RS_LiaisonHote));
  FcbDefautIpV4->SetCaption(LoadResString(FrameConfigAdminWindows_RS_DefautIpV4));
  FcbDefautIpV6->SetCaption(LoadResString(FrameConfigAdminWindows_RS_DefautIpV6));
  FBtnCreerLiaisons->SetCaption(LoadResString(FrameConfigAdminWindows_RS_CreerLiaisons));
  FGroupBoxImport->SetCaption(LoadResString(FrameConfigAdminWindows_RS_GroupeImport));
  FLabelImportCertificats->SetCaption(LoadResString(FrameConfigAdminWindows_RS_LabelImport));
  FBtnAssistantImportCertificats->SetCaption(LoadResString(FrameConfigAdminWindows_RS_LancerAssistant));
  FLabelTitreListeServices->SetCaption(LoadResString(FrameConfigAdminWindows_RS_TitreListeServices));
  FKVbsSkinButtonRefresh->SetCaption(LoadResString(FrameConfigAdminWindows_RS_Actualiser));
  FKVbsSkinButtonRefresh->setToolTip(QString::fromStdString(LoadResString(FrameConfigAdminWindows_RS_ActualiserHint)));
  FKVSkinGroupBoxInfoService->SetCaption(LoadResString(FrameConfigAdminWindows_RS_ProprietesService));
  FLabelDescription->SetCaption(LoadResString(FrameConfigAdminWindows_RS_Description));
  FLabelExecutable->SetCaption(LoadResString(FrameConfigAdminWindows_RS_Executable));
  FActionLancerService->SetCaption(LoadResString(FrameConfigAdminWindows_RS_LancerServiceMenu));
  FActionArreterService->SetCaption(LoadResString(FrameConfigAdminWindows_RS_ArreterServiceMenu));
  FActionSupprimerService->SetCaption(LoadResString(FrameConfigAdminWindows_RS_SupprimerServiceMenu));
  FBtnFermer->SetCaption(LoadResString(FrameConfigAdminWindows_RS_Fermer));

  // 2.
  FAdminConfigHttp = std::make_unique<TAdminConfigHttp>();
  // The exception leaves the constructor, so no frame exists on a host without an active IP
  // family. The test comes before the columns are created and the handlers attached.
  if (!FAdminConfigHttp->IpV4Actif() && !FAdminConfigHttp->IpV6Actif())
    throw Exception(LoadResString(FrameConfigAdminWindows_RS_AucunIP));

  // 3.
  const bool sni = FAdminConfigHttp->SupporteSni() && !FAdminConfigHttp->SansSupportHttpApi();
  FcbHote->setEnabled(sni && FEstAdministrateur);
  FedHote->setEnabled(sni && FEstAdministrateur);
  FcbDefautIpV4->SetCheckedSansClic(FAdminConfigHttp->IpV4Actif());
  FcbDefautIpV4->setEnabled(FAdminConfigHttp->IpV4Actif() && FEstAdministrateur);
  FcbDefautIpV6->SetCheckedSansClic(FAdminConfigHttp->IpV6Actif());
  FcbDefautIpV6->setEnabled(FAdminConfigHttp->IpV6Actif() && FEstAdministrateur);
  FBtnCreerLiaisons->setEnabled(FEstAdministrateur &&
                                (sni || FAdminConfigHttp->IpV4Actif() || FAdminConfigHttp->IpV6Actif()));

  // 4.
  for (TKVSkinListe* l : {FListeReservations, FListeLiaisons, FListeServices})
  {
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    l->SetFixedCols(0);
    l->SetFixedRows(1);
  }
  // Without administrator rights the lists lose deletion and editing. The methods they lead to do
  // not all test the rights again, so these options matter: ListeReservationsSurSuppression, for
  // one, asks for confirmation but does not look at FEstAdministrateur.
  FListeReservations->SetORBOptions(FEstAdministrateur ? TORBOptions{AvecSuppression, AvecModification}
                                                       : TORBOptions{});
  FListeLiaisons->SetORBOptions(FEstAdministrateur ? TORBOptions{AvecSuppression} : TORBOptions{});
  // Several services can be selected by anyone, because selecting only feeds the panel. The
  // actions on them come from the popup menu, which Initialiser attaches for administrators alone.
  FListeServices->SetORBOptions(TORBOptions{AvecMultiSelec});
  FBtnAssistantImportCertificats->setEnabled(FEstAdministrateur);
  FEdPortTcp->setEnabled(FEstAdministrateur);

  // 5.
  TInfoColonneReservation::CreateCol(*this, *FListeReservations, crPrefixeUrl, 260);
  TInfoColonneReservation::CreateCol(*this, *FListeReservations, crSddl, 300);
  TInfoColonneLiaison::CreateCol(*this, *FListeLiaisons, crHote, 200);
  TInfoColonneLiaison::CreateCol(*this, *FListeLiaisons, crPortTcp, 80);
  TInfoColonneLiaison::CreateCol(*this, *FListeLiaisons, crCertificat, 280);
  TInfoColonneService::CreateCol(*this, *FListeServices, crTitre, 280);
  TInfoColonneService::CreateCol(*this, *FListeServices, crVersion, 90);
  TInfoColonneService::CreateCol(*this, *FListeServices, crEtat, 130);
  TInfoColonneService::CreateCol(*this, *FListeServices, crModeDeDemarrage, 100);
  for (TKVSkinListe* l : {FListeReservations, FListeLiaisons, FListeServices})
  {
    l->MettreAJourColonnes();
    // Only the title row until Initialiser loads the data.
    l->SetRowCount(l->FixedRows());
  }

  // Handlers.
  for (TKVCheckBox* c : {FcbHote, FcbDefautIpV4, FcbDefautIpV6})
    c->SetOnClick([this](TObject*) { SurChangementTypesLiaisons(); });
  // With the frame as context object, Qt drops the connection when the frame is destroyed.
  QObject::connect(FBtnCreerLiaisons, &QPushButton::clicked, this, [this] { BtnCreerLiaisonsClick(); });
  QObject::connect(FBtnAssistantImportCertificats, &QPushButton::clicked, this,
                   [this] { BtnAssistantImportCertificatsClick(); });
  QObject::connect(FKVbsSkinButtonRefresh, &QPushButton::clicked, this, [this] { ActualiserListeServices(); });
  QObject::connect(FBtnFermer, &QPushButton::clicked, this, [this] {
    // The close is queued so that the button's click ends before the window, and perhaps this
    // frame with it, goes away. The QPointer becomes null if the window is destroyed first, and
    // the queued call is dropped if the frame is.
    QPointer<QWidget> fenetre = window();
    QMetaObject::invokeMethod(
        this, [fenetre] { if (fenetre) fenetre->close(); }, Qt::QueuedConnection);
  });
  FListeServices->SetSurSelection([this](TObject*) { ListeServicesSurSelection(); });
  FListeServices->SetSurAccederHint([this](TObject*, std::int32_t ACol, std::int32_t ALigne, const std::string&,
                                           std::int32_t&) -> std::string {
    // The handler receives a grid row, as the cell drawing does: row 1 is service 0. A position
    // outside the data, such as the title row, gives an empty hint.
    const std::int32_t i = ALigne - FListeServices->FixedRows();
    if (i < 0 || static_cast<std::size_t>(i) >= FServices.size()) return {};
    const TypeInfosServiceNT& s = FServices[static_cast<std::size_t>(i)];
    switch (ACol)
    {
      case 0: return s.Titre;
      case 1: return TexteVersion(s.Version);
      case 2: return s.EtatEnChaine();
      default: return s.ModeDemarrageEnChaine();
    }
  });
  FListeReservations->SetSurSuppression([this](TObject*) { ListeReservationsSurSuppression(); });
  FListeLiaisons->SetSurSuppression([this](TObject*) { ListeLiaisonsSurSuppression(); });

  // The states given here must be the same as in the matching OnExecute below. Otherwise an action
  // could be enabled and then find no service to act on. The caption turns plural from two
  // suitable services, not from two selected ones.
  FActionLancerService->SetOnUpdate([this](TAction* A) {
    const auto n = ServicesSelectionnes({1, 7}).size();
    A->SetEnabled(n > 0);
    A->SetCaption(LoadResString(n > 1 ? FrameConfigAdminWindows_RS_LancerLesServices
                                      : FrameConfigAdminWindows_RS_LancerLeService));
  });
  FActionArreterService->SetOnUpdate([this](TAction* A) {
    const auto n = ServicesSelectionnes({4}).size();
    A->SetEnabled(n > 0);
    A->SetCaption(LoadResString(n > 1 ? FrameConfigAdminWindows_RS_ArreterLesServices
                                      : FrameConfigAdminWindows_RS_ArreterLeService));
  });
  FActionSupprimerService->SetOnUpdate([this](TAction* A) {
    const auto n = ServicesSelectionnes({1, 7}).size();
    A->SetEnabled(n > 0);
    A->SetCaption(LoadResString(n > 1 ? FrameConfigAdminWindows_RS_SupprimerLesServices
                                      : FrameConfigAdminWindows_RS_SupprimerLeService));
  });
  FActionLancerService->SetOnExecute([this](TAction*) {
    // Start goes from state 1 or 7 to the target 4, stop from 4 to 1. Deletion accepts the same
    // states as start and passes 0 as its target.
    ExecuterActionServices({1, 7}, 4, FrameConfigAdminWindows_RS_DemarrerService_S,
                           FrameConfigAdminWindows_RS_DemarrerServices);
  });
  FActionArreterService->SetOnExecute([this](TAction*) {
    ExecuterActionServices({4}, 1, FrameConfigAdminWindows_RS_ArreterService_S, FrameConfigAdminWindows_RS_ArreterServices);
  });
  FActionSupprimerService->SetOnExecute([this](TAction*) {
    ExecuterActionServices({1, 7}, 0, FrameConfigAdminWindows_RS_SupprimerService_S,
                           FrameConfigAdminWindows_RS_SupprimerServices);
  });
  ActualiserActions();
  ListeServicesSurSelection();
}

std::string TFrameConfigAdminWindows::Titre() const
{
  const QWidget* f = window();
  return f ? f->windowTitle().toStdString() : std::string();
}

void TFrameConfigAdminWindows::Informer(const std::string& ATexte)
{
  AfficherMessageSimple(ATexte, Titre(), GMS_Information, BMS_Ok, 0);
}

void TFrameConfigAdminWindows::Erreur(const std::string& ATexte)
{
  AfficherMessageSimple(ATexte, Titre(), GMS_Erreur, BMS_Ok, 0);
}

// Only the result 6 counts as agreement; any other answer is a refusal.
bool TFrameConfigAdminWindows::Question(const std::string& ATexte) { return QuestionMessageSimple(ATexte, Titre()) == 6; }

// Shows a message once control is back in the event loop, so that Initialiser can finish first.
// Only one message waits: a second call before the first is shown is ignored, so the order of the
// calls decides which one the user sees. FMessagePoste keeps a copy of the text after the display;
// Initialiser clears it.
void TFrameConfigAdminWindows::PosterMessage(const std::string& ATexte, bool AErreur)
{
  if (!FMessageDiffere.empty()) return;
  FMessageDiffere = FMessagePoste = ATexte;
  FMessageDiffereErreur = AErreur;
  QCoreApplication::postEvent(this, new QEvent(EVENEMENT_MESSAGE));
}

bool TFrameConfigAdminWindows::event(QEvent* AEvenement)
{
  if (AEvenement->type() == EVENEMENT_MESSAGE)
  {
    if (!FMessageDiffere.empty())
    {
      // The member is emptied before the box opens, so that a message posted while it is open is
      // accepted. The explicit clear is needed because the standard does not promise that a
      // moved-from string is empty.
      const std::string texte = std::move(FMessageDiffere);
      FMessageDiffere.clear();
      if (FMessageDiffereErreur)
        Erreur(texte);
      else
        Informer(texte);
    }
    // The event is the frame's own and stops here, even when no text was waiting.
    return true;
  }
  return TKVSkinFrame::event(AEvenement);
}

void TFrameConfigAdminWindows::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  AjusterListes();
}

void TFrameConfigAdminWindows::AjusterListes()
{
  // A list is as wide as its columns: its last column takes what its page leaves.
  const struct
  {
    TKVSkinListe* Liste;
    std::vector<const char*> Noms;
  } listes[] = {{FListeReservations, {"PrefixeUrl", "Sddl"}},
                {FListeLiaisons, {"Hote", "PortTcp", "Certificat"}},
                {FListeServices, {"Version", "Etat", "ModeDeDemarrage", "Titre"}}};
  // The last name in each table is the column that stretches, which for the services is the title
  // although it is drawn first. On a page 800 wide with 90, 130 and 100 for the others, it gets
  // 800 - 22 - 320 - 22 = 436.
  for (const auto& l : listes)
  {
    const QWidget* page = l.Liste->parentWidget();
    // A page that has no width yet is skipped; its resize event brings the call back later.
    if (!page || page->width() <= 0) continue;
    std::int32_t autres = 0;
    for (std::size_t i = 0; i + 1 < l.Noms.size(); ++i) autres += l.Liste->GetLargeurColonne(l.Noms[i]);
    // The page's margins and the vertical bar.
    l.Liste->SetLargeurColonne(l.Noms.back(), std::max<std::int32_t>(120, page->width() - 2 * 11 - autres - 22));
  }
}

bool TFrameConfigAdminWindows::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The tab control sizes the pages, and may do so at another moment than the frame's own
  // resizeEvent. The event is only observed and then handed to the base filter.
  if (AEvenement->type() == QEvent::Resize &&
      (AObjet == FOngletReservations || AObjet == FOngletLiaisons || AObjet == FOngletServices))
    AjusterListes();
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

// Gives the titles of the visible tabs in tab order, so the result follows MontrerPages and not
// the number of tabs built.
std::vector<std::string> TFrameConfigAdminWindows::Pages() const
{
  std::vector<std::string> r;
  for (int i = 0; i < FOnglets->count(); ++i)
    if (FOnglets->isTabVisible(i)) r.push_back(FOnglets->tabText(i).toStdString());
  return r;
}

void TFrameConfigAdminWindows::MontrerPages()
{
  // The two HTTP tabs share one flag and so appear and disappear together.
  const bool http = FParam.Affichages.Contient(cawServeurHttp);
  FOnglets->setTabVisible(0, http);
  FOnglets->setTabVisible(1, http);
  FOnglets->setTabVisible(2, FParam.Affichages.Contient(cawServices));
  // The first visible tab becomes the current one. With no visible tab the index is left alone,
  // and Initialiser returns false in that case.
  for (int i = 0; i < FOnglets->count(); ++i)
    if (FOnglets->isTabVisible(i))
    {
      FOnglets->setCurrentIndex(i);
      break;
    }
}

std::int32_t TFrameConfigAdminWindows::LigneDonnee(TKVSkinListe* AListe, std::int32_t AIndice) const
{
  // The selection counts the rows under the titles from 1.
  return AListe->GetLigneSelectionnee(AIndice) - 1;
}

// Reloads the arrays first and sets the row counts afterwards, since the cells read the arrays by
// row. The services are reloaded whatever the displayed pages are. Any reference into the arrays
// is invalid after this call, which is why the actions work on copies.
void TFrameConfigAdminWindows::ActualiserListes()
{
  if (FParam.Affichages.Contient(cawServeurHttp))
  {
    FReservations = FAdminConfigHttp->ListerReservationsUrl();
    // Sorting comes before DroitsEnClair: the rights are matched to the reservations by index
    // alone.
    TAdminConfigHttp::TrierListeReservationsUrl(FReservations);
    FDroitsReservations = TAdminConfigHttp::DroitsEnClair(FReservations, !OptionsCommunProduits.serveurhttp.SddlListeReservationsUrl.empty());
    FLiaisons = FAdminConfigHttp->ListerLiaisonsCertificats();
    // Name bindings first.
    std::stable_partition(FLiaisons.begin(), FLiaisons.end(),
                          [](const TypeLiaisonCertificat& L) { return !L.Hote.empty(); });
    // The partition is stable, so the order given by the configuration is kept within each of the
    // two groups.
    for (auto& l : FLiaisons) l.MajChampsCalcules();
  }
  else
  {
    // Without the HTTP pages the arrays are emptied, so nothing from an earlier display stays
    // behind.
    FReservations.clear();
    FDroitsReservations.clear();
    FLiaisons.clear();
  }
  // The rows must exist before their heights are set below.
  FListeReservations->SetRowCount(FListeReservations->FixedRows() + static_cast<std::int32_t>(FReservations.size()));
  for (std::size_t i = 0; i < FDroitsReservations.size(); ++i)
  {
    // One line more than there are line breaks: rights with two CRLF pairs give 3 lines and a row
    // three times the default height.
    std::int32_t lignes = 1;
    for (std::size_t p = FDroitsReservations[i].find("\r\n"); p != std::string::npos;
         p = FDroitsReservations[i].find("\r\n", p + 2))
      ++lignes;
    FListeReservations->Grille().SetRowHeight(FListeReservations->FixedRows() + static_cast<std::int32_t>(i),
                                              FListeReservations->Grille().DefaultRowHeight() * lignes);
  }
  FListeLiaisons->SetRowCount(FListeLiaisons->FixedRows() + static_cast<std::int32_t>(FLiaisons.size()));
  ActualiserListeServices();
  AjusterListes();
}

// Keeps the selection across the reload by service identifier and not by row, because a service
// that appears or vanishes moves the rows after it. With A, B, C and C selected, removing A puts C
// in the second row, and it is selected there again.
void TFrameConfigAdminWindows::ActualiserListeServices()
{
  std::set<std::string> selectionnes;
  for (std::int32_t i = 1; i <= FListeServices->GetNbLignesSelectionnees(); ++i)
  {
    const std::int32_t l = LigneDonnee(FListeServices, i);
    if (l >= 0 && static_cast<std::size_t>(l) < FServices.size()) selectionnes.insert(FServices[static_cast<std::size_t>(l)].Ident);
  }
  // The old array had to be read before this line, since the selected rows refer to it.
  FServices = TServiceControlManager::ListerServicesKovalin(std::string(), std::string());
  FListeServices->ViderSelection();
  FListeServices->SetRowCount(FListeServices->FixedRows() + static_cast<std::int32_t>(FServices.size()));
  for (std::size_t i = 0; i < FServices.size(); ++i)
    if (selectionnes.count(FServices[i].Ident))
      FListeServices->SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
  // Repainted, counted and told (the panel and the actions follow).
  FListeServices->SelectionChangee();
}

// Returns copies, in list order, of the selected services whose state is among AEtats. Selected
// services in another state are left out silently, so an action on a mixed selection touches only
// the suitable ones.
std::vector<TypeInfosServiceNT> TFrameConfigAdminWindows::ServicesSelectionnes(std::initializer_list<std::uint32_t> AEtats) const
{
  std::vector<TypeInfosServiceNT> r;
  for (std::size_t i = 0; i < FServices.size(); ++i)
    if (FListeServices->Grille().EstLigneSelectionnee(static_cast<std::int32_t>(i) + 1) &&
        std::find(AEtats.begin(), AEtats.end(), FServices[i].Etat) != AEtats.end())
      r.push_back(FServices[i]);
  return r;
}

void TFrameConfigAdminWindows::ActualiserActions() { FActionListServices.UpdateActions(); }

void TFrameConfigAdminWindows::ListeServicesSurSelection()
{
  // Runs at the end of construction and through the list's selection handler. With one row the
  // panel shows that service; with several it shows their number in the executable field and no
  // description; with none it is empty.
  const std::int32_t n = FListeServices->GetNbLignesSelectionnees();
  if (n == 1)
  {
    const std::int32_t l = LigneDonnee(FListeServices, 1);
    if (l >= 0 && static_cast<std::size_t>(l) < FServices.size())
    {
      FEditExecutable->setText(QString::fromStdString(FServices[static_cast<std::size_t>(l)].Executable));
      FLabelContenuDescription->SetCaption(FServices[static_cast<std::size_t>(l)].Description);
    }
    // The properties stay readable without administrator rights, but greyed.
    FEditExecutable->setEnabled(FEstAdministrateur);
    FLabelContenuDescription->setEnabled(FEstAdministrateur);
  }
  else
  {
    FEditExecutable->setText(n == 0 ? QString() : QString::fromStdString(Format(
                                                      LoadResString(FrameConfigAdminWindows_RS_ServicesSelectionnes_D), {n})));
    FLabelContenuDescription->SetCaption(std::string());
    FEditExecutable->setEnabled(false);
    FLabelContenuDescription->setEnabled(false);
  }
  ActualiserActions();
}

void TFrameConfigAdminWindows::ExecuterActionServices(std::initializer_list<std::uint32_t> AEtats, std::uint32_t ACible,
                                                      const TResourceString& AQuestionUn,
                                                      const TResourceString& AQuestionPlusieurs)
{
  // Copied first: each change refreshes the list.
  const std::vector<TypeInfosServiceNT> services = ServicesSelectionnes(AEtats);
  if (services.empty()) return;
  if (services.size() == 1)
  {
    // One service is named in the question; several share one general question, asked once for all
    // of them.
    if (Question(Format(LoadResString(AQuestionUn), {services.front().Titre}))) ChangerEtatService(services.front(), ACible);
    return;
  }
  if (!Question(LoadResString(AQuestionPlusieurs))) return;
  // The first failure ends the series. Services already changed stay so, and the rest are not
  // tried.
  for (const TypeInfosServiceNT& s : services)
    if (!ChangerEtatService(s, ACible)) break;
}

bool TFrameConfigAdminWindows::ChangerEtatService(const TypeInfosServiceNT& AService, std::uint32_t AEtat)
{
  // A copy: the refresh below reloads the list AService may belong to.
  const TypeInfosServiceNT service = AService;
  bool ok = false;
  try
  {
    // obtenu receives the state reached and code a detail of the failure; both are used only to
    // choose the message. FAttente comes from Initialiser, which therefore has to run before this
    // method is used.
    std::uint32_t obtenu = 0, code = 0;
    ok = TServiceControlManager::ChangerEtatServiceNT(service.Ident, AEtat, FAttente, obtenu, code);
    // The lists are refreshed before any message, so the user reads it with the real state behind
    // it.
    ActualiserListes();
    if (!ok)
    {
      const TResourceString* message = &FrameConfigAdminWindows_RS_OperationImpossible_S;
      // A service still in one of these states is on its way and gets the "late" message instead
      // of the "impossible" one. This test comes first, so the codes 1000 to 1002 count only when
      // the service is not between two states, and only for a start (target 4).
      if (obtenu == 2 || obtenu == 3 || obtenu == 5 || obtenu == 6)
        message = &FrameConfigAdminWindows_RS_OperationTarde_S;
      else if (AEtat == 4 && code == 1000)
        message = &FrameConfigAdminWindows_RS_MiseAJour_S;
      else if (AEtat == 4 && code == 1001)
        message = &FrameConfigAdminWindows_RS_MaximumInstances_S;
      else if (AEtat == 4 && code == 1002)
        message = &FrameConfigAdminWindows_RS_MemeLigneDeCommande;
      Informer(Format(LoadResString(*message), {service.Titre}));
    }
  }
  catch (const std::exception& e)
  {
    ActualiserListes();
    // An exception is told here and becomes a false result, so ExecuterActionServices stops its
    // series just as it does after an ordinary failure.
    Informer(Format(LoadResString(FrameConfigAdminWindows_RS_OperationImpossible_S), {service.Titre}) + "\r\n" +
             TexteException(e));
  }
  return ok;
}

bool TFrameConfigAdminWindows::ChangerEtatServiceParIdentifiant(const std::string& AIdentifiant, std::uint32_t AEtat)
{
  TypeInfosServiceNT infos;
  // An unknown identifier gives false without a message here; ExecuterActionServiceWindows then
  // tells the failure.
  if (!TServiceControlManager::GetInfosServiceNT(AIdentifiant, infos)) return false;
  return ChangerEtatService(infos, AEtat);
}

// Carries out the one service action asked for by the parameters and returns whether it succeeded.
// Success is told only if there is a text and neither flag forbids it; failure is told in all
// modes. Installing, uninstalling and bulk removal refresh the service list here, while start and
// stop leave that to ChangerEtatService.
bool TFrameConfigAdminWindows::ExecuterActionServiceWindows(const TypeParamGestionServiceWindows& AParam,
                                                           bool AModeSilencieux, bool ASansMessageReussite)
{
  bool resultat = false;
  std::string message;
  switch (AParam.Action)
  {
    case GASW_Creation:
    case GASW_CreationDemarrage:
      resultat = TServiceControlManager::InstallerServiceNT(AParam.Identifiant, AParam.Titre, AParam.Description,
                                                            AParam.Executable, AParam.LigneDeCommande, std::string(),
                                                            std::string(), AParam.Dependances, true, true);
      if (resultat)
      {
        message = Format(LoadResString(ConfigAdminWindows_RS_ServiceInstalle_S), {AParam.NomApplication});
        // The start decides the final result: a service that was installed but did not start
        // counts as a failure, and the installation message is then not shown.
        if (AParam.Action == GASW_CreationDemarrage) resultat = ChangerEtatServiceParIdentifiant(AParam.Identifiant, 4);
      }
      ActualiserListeServices();
      break;
    case GASW_Suppression:
      resultat = TServiceControlManager::DesinstallerServiceNT(AParam.Identifiant);
      if (resultat) message = Format(LoadResString(ConfigAdminWindows_RS_ServiceDesinstalle_S), {AParam.NomApplication});
      ActualiserListeServices();
      break;
    case GASW_SuppressionServicesWindowsKovalin:
      // The text comes back through message. The result is true in any case, so an empty text
      // means that nothing is shown.
      TServiceControlManager::DesinstallerServicesKovalin(AParam.CritereTitre, message);
      resultat = true;
      ActualiserListeServices();
      break;
    case GASW_Demarrage:
    case GASW_Arret:
      resultat = ChangerEtatServiceParIdentifiant(AParam.Identifiant, AParam.Action == GASW_Demarrage ? 4 : 1);
      break;
    // Returns before the common ending, so that no failure is told for an action that was not
    // asked for.
    case GASW_Aucune: return true;
  }
  if (!resultat)
  {
    // An action that did not run says why, even when asked silently.
    const std::string raison = TServiceControlManager::RaisonGestionnaireInjoignable();
    // When the service manager cannot be reached its reason is shown; otherwise the general advice
    // to try again later.
    Erreur(raison.empty() ? LoadResString(ConfigAdminWindows_RS_RenouvelerPlusTard) : raison);
  }
  else if (!AModeSilencieux && !message.empty() && !ASansMessageReussite)
    Informer(message);
  return resultat;
}

// Reserves FParam.UrlAReserver unless the loaded list already holds exactly this prefix. The
// checks go from the most general obstacle to the most specific, and each throws for Executer_ to
// pass on. The right to write is tested only after the search, so a user without it can still be
// shown an existing reservation.
void TFrameConfigAdminWindows::ReserverUrl()
{
  if (FAdminConfigHttp->SansSupportHttpApi()) throw Exception(LoadResString(ConfigAdminWindows_RS_HttpApiAbsente));
  if (FAdminConfigHttp->AccesRefuse()) throw Exception(LoadResString(FrameConfigAdminWindows_RS_AdministrateurRequis));
  for (std::size_t i = 0; i < FReservations.size(); ++i)
    if (FReservations[i].PrefixeUrl == FParam.UrlAReserver)
    {
      FListeReservations->ViderSelection();
      FListeReservations->SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
      // For HTTPS the reservation's port is put in the binding form, since a certificate binding
      // on that port is the next step. The comparison ignores case: "HTTPS" is accepted too.
      if (FReservations[i].PrefixeUrlDecompose.Protocole.size() == 5 && MinusculesInvariantes(FReservations[i].PrefixeUrlDecompose.Protocole) == "https")
        FEdPortTcp->SetValueSilently(FReservations[i].PrefixeUrlDecompose.PortTcp);
      if (FEstAdministrateur)
        PosterMessage(Format(LoadResString(FrameConfigAdminWindows_RS_PrefixeDejaReserve_S), {FParam.UrlAReserver}), false);
      return;
    }
  if (!FEstAdministrateur) throw Exception(LoadResString(ConfigAdminWindows_RS_ConsultationSeule));
  try
  {
    FAdminConfigHttp->CreerReservation(TypeReservationUrl::Create(FParam.UrlAReserver, SDDL_ECOUTE_UTILISATEURS));
  }
  catch (...)
  {
    // The list is reloaded on failure as well, so it shows what the host really holds, and the
    // exception then goes on unchanged.
    ActualiserListes();
    throw;
  }
  ActualiserListes();
  PosterMessage(Format(LoadResString(FrameConfigAdminWindows_RS_PrefixeReserve_S), {FParam.UrlAReserver}), false);
}

// Steps 4 to 8 of Initialiser. An exception in one skips those after it: when the folder's rights
// cannot be set, no URL is reserved and no service action runs. Initialiser turns the exception
// into the posted message.
void TFrameConfigAdminWindows::Executer_(IExecuteurRequetesHttp* ASessions)
{
  // 4.
  if (!FParam.DossierConfig.empty() && FEstAdministrateur)
  {
    std::error_code ec;
    // The overload with an error code does not throw. Its result is not tested; the step's success
    // is judged by the result of setting the rights just below, where 0 means success and another
    // value is given to strerror.
    std::filesystem::create_directories(FParam.DossierConfig, ec);
    FResultatDroits = AccorderDroitsUtilisateursSurDossier(FParam.DossierConfig, true);
    if (FResultatDroits != 0)
      throw Exception(ConfigAdminWindows_RS_EchecDroits_SDS,
                      {FParam.DossierConfig, FResultatDroits, std::string(std::strerror(FResultatDroits))});
    PosterMessage(Format(LoadResString(ConfigAdminWindows_RS_DroitsModifies_S), {FParam.DossierConfig}), false);
  }
  // 5.
  if (FParam.ChangerConfigHttpSysteme)
  {
    // Run by pkexec for a user: his settings are copied, never this instance's (root's).
    if (const uid_t demandeur = UtilisateurConsole(); demandeur != ::geteuid())
      CopierConfigHttpUtilisateurVersSysteme(demandeur, DossierPersonnelUtilisateur(demandeur));
    else
    {
      TRef<ISessionsClientsHttp> sessions = Supports<ISessionsClientsHttp>(ASessions);
      // The sessions passed by the caller come first, then those registered in the extension
      // dictionary. If neither exists, the copy is left out without an error.
      if (!sessions) TSingletonDictionnaireExtensions::TryGetExtension(sessions);
      if (sessions) sessions->CopierConfigKovalinVersConfigSysteme();
    }
  }
  // 6.
  if (!FParam.UrlAReserver.empty())
  {
    try
    {
      ReserverUrl();
    }
    catch (...)
    {
      // The HTTP pages were not asked for, but the failure concerns them. They are added, loaded
      // and shown so that the user can see the reservations behind the error, which is then passed
      // on.
      if (!FParam.Affichages.Contient(cawServeurHttp))
      {
        FParam.Affichages.Inclure(cawServeurHttp);
        ActualiserListes();
        MontrerPages();
      }
      throw;
    }
  }
  // 7.
  if (!FParam.HotePourLiaisonSni.empty() && FEstAdministrateur && FAdminConfigHttp->SupporteSni() &&
      !FAdminConfigHttp->SansSupportHttpApi())
  {
    // The name is trimmed and put in lower case, the form in which BtnCreerLiaisonsClick also
    // stores it.
    FedHote->setText(QString::fromStdString(MinusculesInvariantes(Rogner(FParam.HotePourLiaisonSni))));
    FcbHote->SetCheckedSansClic(true);
    // Called directly so that the host field, the button's caption and its enabled state agree
    // with the box just ticked.
    SurChangementTypesLiaisons();
  }
  // 8.
  if (FEstAdministrateur && FParam.ServiceWindows.Action != GASW_Aucune)
    FActionEchouee = !ExecuterActionServiceWindows(FParam.ServiceWindows, FParam.ModeSilencieux, FParam.SansMessageReussite);
}

// Starts the frame for one set of parameters and returns whether any page is left to show. The
// state of an earlier run is cleared first. An error in the loading or in the actions does not
// leave this method: it becomes a posted message, and the pages are still settled afterwards.
bool TFrameConfigAdminWindows::Initialiser(const TypeParamConfigAdminWindows& AParametres,
                                           IExecuteurRequetesHttp* ASessions, IAttente* AAttente)
{
  // 1.
  FParam = AParametres;
  FSessions = ASessions;
  FAttente = AAttente;
  FMessageDiffere.clear();
  FMessagePoste.clear();
  FResultatDroits = 0;
  FActionEchouee = false;
  MontrerPages();
  try
  {
    // 2.
    ActualiserListes();
    if (FEstAdministrateur && FParam.Affichages.Contient(cawServices))
    {
      TKVPopupMenu* menu = FListeServices->GetPopupMenu();
      // The menu is rebuilt at each opening, after the actions have been updated, so captions and
      // enabled states match the selection of that moment.
      menu->SetOnInitBeforePopup([this, menu](QObject*) {
        ActualiserActions();
        menu->ClearItems();
        TUtilAffichageListeActions::ConstruireMenu(FActionListServices, *menu);
      });
    }
    // 3.
    std::string explication = LoadResString(FrameConfigAdminWindows_RS_ExplicationReservations);
    // The sentence about the filter appears only with a filter, the same condition under which
    // matching rows get their green background.
    if (!FParam.FiltreReservations.empty())
      explication += " " + Format(LoadResString(FrameConfigAdminWindows_RS_FiltreReservations_S), {FParam.FiltreReservations});
    FLabelExplicationReservations->SetCaption(explication + "\n" + LoadResString(FrameConfigAdminWindows_RS_Attention));
    // 4. to 8.
    Executer_(ASessions);
  }
  catch (const std::exception& e)
  {
    // 9.
    PosterMessage(TexteException(e), true);
  }
  // 10.
  if (FParam.Affichages.Contient(cawServeurHttp) &&
      (FAdminConfigHttp->SansSupportHttpApi() || FAdminConfigHttp->AccesRefuse()))
  {
    PosterMessage(LoadResString(FAdminConfigHttp->SansSupportHttpApi() ? ConfigAdminWindows_RS_HttpApiAbsente
                                                                       : FrameConfigAdminWindows_RS_AdministrateurReservations),
                  false);
    // The pages are hidden only now because both answers can depend on the loading attempt above.
    // The services page, if it was asked for, remains.
    FParam.Affichages.Exclure(cawServeurHttp);
    MontrerPages();
  }
  // 11.
  const bool pages = !FParam.Affichages.EstVide();
  if (!FEstAdministrateur && pages) PosterMessage(LoadResString(ConfigAdminWindows_RS_ConsultationSeule), false);
  // 12.
  return pages;
}

// Asks before closing when an HTTPS address was reserved but its port has no suitable certificate
// binding. There is nothing to check without administrator rights, without a requested URL, or
// when the reservation is missing or not HTTPS; a lookup that throws does not prevent closing
// either.
bool TFrameConfigAdminWindows::PeutFermer()
{
  if (!FEstAdministrateur || FParam.UrlAReserver.empty()) return true;
  TypeReservationUrl r;
  // Only the prefix is known at first. The protocol and port used below are read from r after the
  // lookup.
  r.PrefixeUrl = FParam.UrlAReserver;
  try
  {
    if (!FAdminConfigHttp->ChercherReservationParPrefixe(r) || MinusculesInvariantes(r.PrefixeUrlDecompose.Protocole) != "https") return true;
  }
  catch (const std::exception&)
  {
    return true;
  }
  try
  {
    // This check reports a problem by throwing. Returning normally means that closing needs no
    // question.
    FAdminConfigHttp->VerifierLiaisonsCertificatsAveclePort(static_cast<std::uint16_t>(r.PrefixeUrlDecompose.PortTcp));
    return true;
  }
  catch (const std::exception& e)
  {
    if (Question(TexteException(e) + "\r\n" + LoadResString(FrameConfigAdminWindows_RS_FermerMalgreTout))) return true;
    // If the user stays, the form is made ready for the repair: the port is filled in and the
    // bindings page is brought to the front.
    FEdPortTcp->SetValueSilently(r.PrefixeUrlDecompose.PortTcp);
    FOnglets->setCurrentWidget(FOngletLiaisons);
    return false;
  }
}

// ---------------------------------------------------------------------------
// The HTTP pages' handlers

void TFrameConfigAdminWindows::SurChangementTypesLiaisons()
{
  // The host name can be typed only while its box is ticked and itself enabled.
  FedHote->setEnabled(FcbHote->Checked() && FcbHote->isEnabled());
  int n = 0;
  for (TKVCheckBox* c : {FcbHote, FcbDefautIpV4, FcbDefautIpV6})
    if (c->Checked()) ++n;
  FBtnCreerLiaisons->SetCaption(
      LoadResString(n == 1 ? FrameConfigAdminWindows_RS_CreerLiaison : FrameConfigAdminWindows_RS_CreerLiaisons));
  // With no box ticked there is nothing to create, so BtnCreerLiaisonsClick can expect at least
  // one type.
  FBtnCreerLiaisons->setEnabled(n > 0 && FEstAdministrateur);
}

// Creates one binding per ticked box, all with the same certificate and port. Everything that can
// be cancelled or refused beforehand comes before the first creation. If a later binding fails,
// those already made remain, and the refreshed list shows them.
void TFrameConfigAdminWindows::BtnCreerLiaisonsClick()
{
  int creees = 0;
  try
  {
    const auto port = static_cast<std::uint16_t>(FEdPortTcp->GetValue());
    std::string hote;
    if (FcbHote->Checked())
    {
      hote = Rogner(FedHote->text().toStdString());
      // Blanks alone count as no name, and the test comes before the user is asked to choose a
      // certificate.
      if (hote.empty()) throw Exception(LoadResString(FrameConfigAdminWindows_RS_HoteVide));
    }
    TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), "MY", true);
    TRef<ICertificat> certificat = ChoisirCertificatDansMagasin(magasin.get(), this);
    // No certificate chosen means cancelled: no message, and no refresh since the guard does not
    // exist yet.
    if (!certificat) return;
    TesterCertificatServeur(certificat.get());
    // The key's rights for the services are those of the machine's key-set files, which
    // the store sets: there is no access list of its own to give it here.
    TypeLiaisonCertificat liaison;
    // A binding refers to the certificate by its SHA-1 thumbprint and store name, not by its
    // content; AfficherCertificatLiaison finds it again by the same two values.
    liaison.Sha1Certificat = certificat->EmpreinteSha1();
    liaison.NomMagasin = "MY";
    liaison.AppId = TGUID::Parse(APPID_LIAISONS);
    // The lists stay as they were; the action's own failure is told.
    const TActualisationEnSortie actualisation{this};
    auto adresse = [&](int AFamille) {
      // Zero-filled, so only the family and port are set and the address stays the wildcard one.
      // htons puts the port in network order: 443 is stored as the bytes 01 BB.
      sockaddr_storage s{};
      if (AFamille == AF_INET)
      {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
      }
      else
      {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
      }
      return s;
    };
    if (FcbHote->Checked())
    {
      try
      {
        // A trial TLS exchange with this host name comes before the binding is made. Whatever goes
        // wrong in it is told by one message that names the host.
        TesterEchangeTLS(hote, certificat.get());
      }
      catch (const std::exception&)
      {
        throw Exception(Format(LoadResString(FrameConfigAdminWindows_RS_CertificatHote_S), {hote}));
      }
      TypeLiaisonCertificat l = liaison;
      // A host binding carries a wildcard IPv4 address for its port and is told apart by Hote. The
      // two default bindings leave Hote empty, which is also how ActualiserListes sorts them after
      // the named ones.
      l.MasqueReseau = adresse(AF_INET);
      l.Hote = MinusculesInvariantes(hote);
      FAdminConfigHttp->CreerLiaisonCertificat(l);
      ++creees;
    }
    if (FcbDefautIpV4->Checked())
    {
      TypeLiaisonCertificat l = liaison;
      l.MasqueReseau = adresse(AF_INET);
      FAdminConfigHttp->CreerLiaisonCertificat(l);
      ++creees;
    }
    if (FcbDefautIpV6->Checked())
    {
      TypeLiaisonCertificat l = liaison;
      l.MasqueReseau = adresse(AF_INET6);
      FAdminConfigHttp->CreerLiaisonCertificat(l);
      ++creees;
    }
    // The guard lives to the end of the try block, so the success message comes before the
    // refresh. After an exception it is the reverse: the guard is destroyed during unwinding,
    // before the handler shows the error.
    Informer(LoadResString(creees == 1 ? FrameConfigAdminWindows_RS_LiaisonCreee : FrameConfigAdminWindows_RS_LiaisonsCreees));
  }
  catch (const std::exception& e)
  {
    Erreur(TexteException(e));
  }
}

void TFrameConfigAdminWindows::BtnAssistantImportCertificatsClick()
{
  try
  {
    // The assistant works on the same "MY" store from which BtnCreerLiaisonsClick lets the user
    // choose, so an imported certificate can be picked there.
    TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), "MY", true);
    AssistantImportCertificats(this, LoadResString(FrameConfigAdminWindows_RS_TitreImport), magasin.get(), true);
  }
  catch (const std::exception& e)
  {
    Erreur(TexteException(e));
  }
}

// Handles two edits. An index outside the data, such as -1 for the title row, creates a
// reservation from its prefix column; a data row allows only its rights to be edited. Creation
// shows its own errors, whereas a failed change of rights throws to the caller.
void TFrameConfigAdminWindows::EditerReservation(TypeColonneReservation AType, std::int32_t ALigne)
{
  if (!FEstAdministrateur) return;
  if (ALigne < 0 || static_cast<std::size_t>(ALigne) >= FReservations.size())
  {
    // The creation line.
    if (AType != crPrefixeUrl) return;
    std::string prefixe = "http://+:80/";
    TypeToucheDeValidation touche = tvRetour;
    // The input opens over the title row, in the first column, with an example prefix to change.
    // Leaving it by anything other than the Return key creates nothing.
    if (!OuvrirSaisieSurCellule(&FListeReservations->Grille(), 0, FListeReservations->FixedRows() - 1, 10000, true, false,
                                &ToucheValidationRetour, touche, prefixe, {}) ||
        touche != tvRetour)
      return;
    try
    {
      try
      {
        FAdminConfigHttp->CreerReservation(TypeReservationUrl::Create(prefixe, SDDL_ECOUTE_UTILISATEURS));
      }
      catch (...)
      {
        ActualiserListes();
        throw;
      }
      ActualiserListes();
      for (std::size_t i = 0; i < FReservations.size(); ++i)
        if (FReservations[i].PrefixeUrl == prefixe)
          FListeReservations->SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
      Informer(Format(LoadResString(FrameConfigAdminWindows_RS_PrefixeReserve_S), {prefixe}));
    }
    catch (const std::exception& e)
    {
      Erreur(TexteException(e));
    }
    return;
  }
  if (AType != crSddl) return;
  const TypeReservationUrl ancienne = FReservations[static_cast<std::size_t>(ALigne)];
  // Generic all (GA) is written out as execute plus write, so that the editor can show two
  // separate rights. "D:(A;;GA;;;BU)" becomes "D:(A;;GXGW;;;BU)".
  std::string sddl = RemplacerTout(ancienne.Sddl, "GA", "GXGW");
  TRef<TEditeurSddl> editeur(NouveauRef<TEditeurSddl>().get());
  // The masks are the Windows generic rights execute (0x20000000) and write (0x40000000), the same
  // two that GX and GW stand for in the text.
  const TypeDroitsEditablesSddl droits = {{TGUID{}, 0x20000000, "Écouter", 0x20000},
                                          {TGUID{}, 0x40000000, "Déléguer", 0x20000}};
  if (!editeur->Editer(this, ancienne.PrefixeUrl, sddl, droits)) return;
  // Back to the short form when both rights are present; GX or GW alone stays as it is.
  sddl = RemplacerTout(sddl, "GXGW", "GA");
  // Drops the inheritance flag AR that may follow the list's mark: "D:AR(A;;GX;;;BU)" becomes
  // "D:(A;;GX;;;BU)".
  if (const auto p = sddl.find("D:AR"); p != std::string::npos) sddl.replace(p, 4, "D:");
  // The edit's own failure goes to its caller.
  const TActualisationEnSortie actualisation{this};
  // The rights are changed by removing the reservation and creating it again with the same prefix,
  // so the two calls must keep this order.
  FAdminConfigHttp->SupprimerReservation(ancienne);
  FAdminConfigHttp->CreerReservation(TypeReservationUrl::Create(ancienne.PrefixeUrl, sddl));
}

void TFrameConfigAdminWindows::ListeReservationsSurSuppression()
{
  if (FListeReservations->GetNbLignesSelectionnees() == 0) return;
  const std::int32_t l = LigneDonnee(FListeReservations, 1);
  if (l < 0 || static_cast<std::size_t>(l) >= FReservations.size()) return;
  // A copy, because the refresh below replaces the array while the final message still needs the
  // prefix.
  const TypeReservationUrl r = FReservations[static_cast<std::size_t>(l)];
  if (!Question(Format(LoadResString(FrameConfigAdminWindows_RS_ConfirmerSuppressionReservation_S), {r.PrefixeUrl}))) return;
  try
  {
    // The inner handler reloads the list and passes the exception on; the outer one shows it. The
    // error therefore appears over an up-to-date list, and a failure of the reload after a
    // successful deletion is shown too.
    try
    {
      FAdminConfigHttp->SupprimerReservation(r);
    }
    catch (...)
    {
      ActualiserListes();
      throw;
    }
    ActualiserListes();
    Informer(Format(LoadResString(FrameConfigAdminWindows_RS_ReservationSupprimee_S), {r.PrefixeUrl}));
  }
  catch (const std::exception& e)
  {
    Erreur(TexteException(e));
  }
}

void TFrameConfigAdminWindows::ListeLiaisonsSurSuppression()
{
  // Works on the first selected row only. The bounds are tested again after the selection count,
  // since the row is used as an index.
  if (FListeLiaisons->GetNbLignesSelectionnees() == 0) return;
  const std::int32_t l = LigneDonnee(FListeLiaisons, 1);
  if (l < 0 || static_cast<std::size_t>(l) >= FLiaisons.size()) return;
  // Copied for the same reason as a reservation: the reload replaces FLiaisons, and the closing
  // message names the certificate.
  const TypeLiaisonCertificat liaison = FLiaisons[static_cast<std::size_t>(l)];
  if (!Question(Format(LoadResString(FrameConfigAdminWindows_RS_ConfirmerSuppressionLiaison_S), {liaison.ObjetCertificat})))
    return;
  try
  {
    try
    {
      FAdminConfigHttp->SupprimerLiaisonCertificat(liaison);
    }
    catch (...)
    {
      ActualiserListes();
      throw;
    }
    ActualiserListes();
    Informer(Format(LoadResString(FrameConfigAdminWindows_RS_LiaisonSupprimee_S), {liaison.ObjetCertificat}));
  }
  catch (const std::exception& e)
  {
    Erreur(TexteException(e));
  }
}

void TFrameConfigAdminWindows::AfficherCertificatLiaison(std::int32_t ALigne)
{
  if (ALigne < 0 || static_cast<std::size_t>(ALigne) >= FLiaisons.size()) return;
  const TypeLiaisonCertificat& l = FLiaisons[static_cast<std::size_t>(ALigne)];
  // A binding without a store name is looked up in "MY", the store that bindings made here use.
  const std::string nom = l.NomMagasin.empty() ? std::string("MY") : l.NomMagasin;
  try
  {
    TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(DossierJeuxClesPfx(), nom, true);
    TRef<ICertificat> c = magasin->ChercherParEmpreinte(l.Sha1Certificat);
    // The binding and the certificate are stored apart, so the thumbprint may lead nowhere. The
    // message then gives it in hexadecimal with the store name, so that the certificate can be
    // searched for by hand.
    if (c)
      AfficherCertificat(c.get(), this);
    else
      Erreur(Format(LoadResString(FrameConfigAdminWindows_RS_CertificatIntrouvable_SS),
                    {OctetsEnHexa(l.Sha1Certificat.Valeur.data(), l.Sha1Certificat.Valeur.size()), nom}));
  }
  catch (const std::exception& e)
  {
    Erreur(TexteException(e));
  }
}
