/*
 * Shows and edits a server's security settings: the protection level, the address rules per kind,
 * the application bans, the suspended connections and the security journal. FTable holds the rules
 * of all lists in one sorted vector; a list shows those whose kind equals its Tag, so rows are
 * turned into table positions by RegleLigne. Initialiser must run once after construction: it
 * takes the cache, builds the two inner panels, then lets ConstruireEcran fill captions and load
 * values. Values arrive through ChargerParametres and AppliquerParametres; a change by the user
 * goes through SurModificationDonnees, which writes in four chained calls and reads back.
 * FModificationAttachee separates filling from editing, while FEcritures, FErreurEcriture and
 * FEditionEnCours hold off refreshes that would overwrite the user's values.
 */
#include "console/servers/FicheParametreSecuriteClientServeur.h"

#include <QPointer>
#include <QTimer>

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/security/FrameCP_PanneauControleSecuriteClientServeur.h"
#include "console/servers/FrameJournalDesEvenements.h"
#include "console/security/GestionCacheParametresSecurite.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministre.h"
#include "console/servers/OccupationEcran.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/widgets/Saisies.h"
#include "framework/administration/I_ServiceFournisseurJournalEvenements.h"
#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/Format.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"

// The strings whose name ends in _S carry one %s and go through Format with one argument; a
// translation that drops the %s loses the application name or the error message.
KV_RESOURCESTRING(FicheParametreSecurite_RS_Titre, "Paramètres de sécurité")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NiveauControle, "Niveau de contrôle des adresses IP non privilégiées")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Desactive, "Désactivé")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Faible, "Faible")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Moyen, "Moyen")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Eleve, "Élevé")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NiveauFaible, "Niveau faible")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NiveauMoyen, "Niveau moyen")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NiveauEleve, "Niveau élevé")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AucuneProtection, "Aucune protection des identifiants et mots de passe")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AucuneJournalisation, "Aucune journalisation de la saturation UDP du serveur")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AucuneProtectionUdp,
                  "Aucune protection contre les tentatives de saturation UDP du serveur (dénis de service)")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Protection, "Protection des identifiants et mots de passe des utilisateurs")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Blocage1_5, "(1 minute de blocage après 5 essais)")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Blocage1_3, "(1 minute de blocage après 3 essais)")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Blocage5_3, "(5 minutes de blocage après 3 essais)")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Journalisation30,
                  "Journalisation de la saturation UDP du serveur et de la liste des dernières connexions TCP toutes "
                  "les 30 minutes")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Journalisation10,
                  "Journalisation de la saturation UDP du serveur et de la liste des dernières connexions TCP toutes "
                  "les 10 minutes")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Limitation, "Limitation du nombre de tentatives de connexion UDP par seconde")
KV_RESOURCESTRING(FicheParametreSecurite_RS_GestionAdresses, "Gestion des adresses")
KV_RESOURCESTRING(FicheParametreSecurite_RS_VoirConnexions, "Voir les connexions")
KV_RESOURCESTRING(FicheParametreSecurite_RS_JournalSecurite, "Journal des évènements de sécurité")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InterdireClient, "Interdire ces adresses pour le client")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InterdireTout, "Interdire toutes les adresses")
KV_RESOURCESTRING(FicheParametreSecurite_RS_ControlerTout, "Contrôler toutes les adresses")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Privilegiees, "Adresses privilégiées")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InfoPrivilegiees, "Elles ne sont soumises à aucun contrôle")
KV_RESOURCESTRING(FicheParametreSecurite_RS_FiltrageApplications, "Filtrage des applications")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserPointNetDL, "Connecter DALERON.net uniquement depuis :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserPointNet, "Connecter MIRELTO.net uniquement depuis :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserServiceWeb, "Connecter Service web DALERON uniquement depuis :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserEchangeData, "Connecter DALERON.data uniquement depuis :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserZororo_S, "Connecter le relais %s uniquement :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AutoriserServeur, "Connecter Serveur DALERON uniquement depuis :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_ClientDL, "Client DALERON")
KV_RESOURCESTRING(FicheParametreSecurite_RS_PointNetDL, "DALERON.net")
KV_RESOURCESTRING(FicheParametreSecurite_RS_ServiceWebDL, "Service web DALERON")
KV_RESOURCESTRING(FicheParametreSecurite_RS_EchangeDataDL, "DALERON.Data")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InterdirePour, "Interdire ces adresses pour")
KV_RESOURCESTRING(FicheParametreSecurite_RS_ModeInterdire,
                  "Toutes les adresses sont interdites sauf les adresses suivantes qui sont privilégiées ou contrôlées "
                  "par le niveau défini :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_ModeControler,
                  "Toutes les adresses sont soumises au niveau de sécurité défini sauf les adresses suivantes qui sont "
                  "privilégiées ou interdites :")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Controlees, "Adresses contrôlées")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InfoControlees, "Elles sont contrôlées par le niveau défini")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Interdites, "Adresses interdites")
KV_RESOURCESTRING(FicheParametreSecurite_RS_InfoInterdites, "Elles ne peuvent jamais se connecter")
KV_RESOURCESTRING(FicheParametreSecurite_RS_HintDebut, "Adresse IP ou début de plage")
KV_RESOURCESTRING(FicheParametreSecurite_RS_HintFin, "Adresse de fin de plage")
KV_RESOURCESTRING(FicheParametreSecurite_RS_TitreDe, "De")
KV_RESOURCESTRING(FicheParametreSecurite_RS_TitreA, "À")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NouvelleAdresse, "Nouvelle adresse")
KV_RESOURCESTRING(FicheParametreSecurite_RS_AdresseInvalide, "Adresse invalide")
KV_RESOURCESTRING(FicheParametreSecurite_RS_Enregistrement, "Paramètres de sécurité : enregistrement des valeurs...")
KV_RESOURCESTRING(FicheParametreSecurite_RS_NonEnregistre_S, "Paramètres de sécurité : valeurs non enregistrées. %s")
KV_RESOURCESTRING(FicheParametreSecurite_RS_FamillesDifferentes,
                  "Les adresses de début et de fin doivent être du même type (IPv4 ou IPv6)")
KV_RESOURCESTRING(FicheParametreSecurite_RS_FormatFin, "Format invalide pour une fin d'intervalle")

KV_CLASSE_IMPL(TInfoColonneListeCommune)
KV_CLASSE_IMPL(TFicheParametreSecuriteClientServeur)
KV_CLASSE_IMPL(TFicheParametreSecuriteClientServeurAS)
KV_CLASSE_IMPL(TInstanciateurFrameParametreSecuriteClientServeurAS)

namespace
{
// The x, in the slider, of AValeur's tick: the middle of the handle standing at that value.
std::int32_t PositionGraduation(const QSlider* ASlider, std::int32_t AValeur)
{
  // Describes the slider as if it stood at AValeur, without moving it or emitting a signal, then
  // asks the style where the handle would be. The option is filled by hand because QSlider's own
  // initStyleOption is protected.
  QStyleOptionSlider o;
  o.initFrom(ASlider);
  o.orientation = ASlider->orientation();
  o.minimum = ASlider->minimum();
  o.maximum = ASlider->maximum();
  o.tickPosition = ASlider->tickPosition();
  o.tickInterval = ASlider->tickInterval();
  o.sliderPosition = o.sliderValue = AValeur;
  // Qt's rule for a horizontal slider, which CreerComposants makes this one: reversed when exactly
  // one of inverted appearance and right-to-left layout holds. Without it the captions would sit
  // under the wrong ticks in a right-to-left layout.
  o.upsideDown = ASlider->invertedAppearance() != (ASlider->layoutDirection() == Qt::RightToLeft);
  o.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  // The answer depends on the slider's present size, taken by initFrom, so the geometry must be
  // set before this is called. The x is relative to the slider, not to its parent.
  return ASlider->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, ASlider).center().x();
}
}  // namespace

namespace fiche_parametre_securite
{
// These colours hold red in the low byte and blue in the high one, the reverse of the usual web
// notation: 0x0000FF is pure red here.
constexpr TColor cRouge = 0x0000FF;
constexpr TColor cBleu = 0xFF0000;
constexpr TColor cVert = 0x008000;

// Pure red, blue and green on the light screens; on the dark mode's black their light
// shades, which read at 4.5:1 at least (pure blue reads at 2.4:1 there).
TColor Rouge() { return EstModeSombre() ? CouleurRouge(false) : cRouge; }
TColor Bleu() { return EstModeSombre() ? CouleurBleue(false) : cBleu; }
TColor Vert() { return EstModeSombre() ? CouleurVerte(false) : cVert; }

// Indexed by TypeColListeCommune, so the order must follow the values of colIP1, colPrefixe and
// colIP2. CreerColonnes also looks the column numbers up by these names.
const char* const cNomsColonnes[] = {"ColIP1", "ColPrefixe", "ColIP2"};

// Turns the out parameter of ComparaisonAdresseIP into a return value. Callers rely on the sign
// alone: negative when A comes first, 0 when equal.
std::int32_t Comparer(const TypeAdresseIP& A, const TypeAdresseIP& B)
{
  std::int32_t r = 0;
  ComparaisonAdresseIP(A, B, r);
  return r;
}

// The index's full depth: kind, start, end.
std::int32_t ComparerRegles(const TypeIPBlackListage& A, const TypeIPBlackListage& B)
{
  // The kind is compared first, so the rules of one kind stand next to each other in the table and
  // a list's rows are a contiguous run of it.
  if (A.Genre != B.Genre) return A.Genre < B.Genre ? -1 : 1;
  // Any non-zero result settles the order; on equal starts the comparison falls through to the
  // ends. An empty end takes part as a value of its own, which is why ValiderSaisie stores a range
  // in a single form.
  if (const std::int32_t r = Comparer(A.IPDebut, B.IPDebut)) return r;
  return Comparer(A.IPFin, B.IPFin);
}

// The end a rule shows: its own, or the last address of its start block.
TypeAdresseIP FinAffichee(const TypeIPBlackListage& ARegle)
{
  if (!ARegle.IPFin.EstVide()) return ARegle.IPFin;
  TypeAdresseIP fin = ARegle.IPDebut.Dernier();
  fin.Prefixe = 0;
  return fin;
}
}  // namespace fiche_parametre_securite

// Every rule of every list in one ordering: kind, start, end. A list shows the rules of
// its kind in that order.
class TFicheParametreSecuriteClientServeur::TXiAffichageParametreSecurite
{
public:
  void Vider() { FRegles.clear(); }
  std::int32_t Nombre() const { return static_cast<std::int32_t>(FRegles.size()); }
  // Positions count from 1, leaving 0 free to mean no rule. Position 0 becomes a huge unsigned
  // index here, so at() throws instead of reading outside the vector.
  const TypeIPBlackListage& Regle(std::int32_t APosition) const { return FRegles.at(static_cast<std::size_t>(APosition - 1)); }
  // Inserts at the sorted place and answers the new position, from 1. Equal rules are not merged:
  // a caller that wants no duplicate must remove the old one first, as ValiderSaisie does.
  std::int32_t Ajouter(const TypeIPBlackListage& ARegle)
  {
    // upper_bound gives the place after any equal rule, so rules that compare equal keep their
    // order of arrival.
    auto it = std::upper_bound(FRegles.begin(), FRegles.end(), ARegle, [](const auto& A, const auto& B) {
      return fiche_parametre_securite::ComparerRegles(A, B) < 0;
    });
    // The iterator is taken again from insert, since growing the vector may move its storage and
    // leave the old one dangling.
    it = FRegles.insert(it, ARegle);
    return static_cast<std::int32_t>(it - FRegles.begin()) + 1;
  }
  // APosition must lie between 1 and Nombre(): nothing checks it here. The rules behind the
  // removed one move down by one, so positions read before this call must not be used after it.
  void Supprimer(std::int32_t APosition) { FRegles.erase(FRegles.begin() + (APosition - 1)); }
  // 0 when none.
  std::int32_t Trouver(const TypeIPBlackListage& ARegle) const
  {
    // Compares kind, start and end, so the same range under another kind does not match. The scan
    // answers the first match as a position from 1.
    for (std::size_t i = 0; i < FRegles.size(); ++i)
      if (fiche_parametre_securite::ComparerRegles(FRegles[i], ARegle) == 0) return static_cast<std::int32_t>(i) + 1;
    return 0;
  }
  // The table positions of a kind's rules, in order.
  std::vector<std::int32_t> PositionsGenre(std::int32_t AGenre) const
  {
    // The result is ascending, and its index is the rank of the row in the list. With rules of
    // kinds A, A, B, B in the table, kind B gives 3 and 4: the first row of its list is the rule
    // at position 3.
    std::vector<std::int32_t> r;
    for (std::size_t i = 0; i < FRegles.size(); ++i)
      if (FRegles[i].Genre == AGenre) r.push_back(static_cast<std::int32_t>(i) + 1);
    return r;
  }
  const std::vector<TypeIPBlackListage>& Regles() const { return FRegles; }

private:
  // Kept sorted by ComparerRegles: Ajouter is the one way in, so code that wrote to the vector
  // directly would break the order in which the lists show their rules.
  std::vector<TypeIPBlackListage> FRegles;
};

// The controls that only the screen itself reaches.
struct TFicheParametreSecuriteClientServeur::TControles
{
  // The pointers do not own: the Qt parent given in CreerComposants, or the page control for the
  // three tab sheets, deletes the controls. They are null until CreerComposants has run.
  TKVCustomSkinPanel* ORBPanelConteneur = nullptr;
  TKVGroupBox* GroupBoxNiveauSecurite = nullptr;
  TKVLabel* LabelTexteNiveauDesactive = nullptr;
  TKVLabel* LabelTexteNiveauFaible = nullptr;
  TKVLabel* LabelTexteNiveauMoyen = nullptr;
  TKVLabel* LabelTexteNiveauEleve = nullptr;
  TKVLabel* LabelProtectionDesIdentifiants = nullptr;
  TKVLabel* LabeljournalisationSaturation = nullptr;
  TKVLabel* LabelLimitationDuNombreDeTentative = nullptr;
  TKVCustomSkinPanel* TabSheetTouteConnexion = nullptr;
  TKVCustomSkinPanel* TabSheetVoirLesConnexions = nullptr;
  TKVCustomSkinPanel* TabSheetJournalEvenements = nullptr;
  TKVCustomSkinPanel* PanelVoirLesConnexions = nullptr;
  TKVCustomSkinPanel* PanelJournalEvenements = nullptr;
  TKVCustomSkinPanel* KVSkinPanelTop = nullptr;
  TKVGroupBox* KVSkinGroupBoxAdressesIP = nullptr;
  TKVLabel* LabelInfoFonctionnementMode = nullptr;
  TKVCustomSkinPanel* KVSkinPanelChoixMode = nullptr;
  TKVCustomSkinPanel* KVSkinPanelPriviligies = nullptr;
  TKVLabel* LabelAdressesPrivilegiees = nullptr;
  TKVLabel* LabelInfoPrivilegiees = nullptr;
  TKVCustomSkinPanel* KVSkinPanelControles = nullptr;
  TKVLabel* LabelAdressesControlees = nullptr;
  TKVLabel* LabelInfoControlees = nullptr;
  // Applications.
  TKVCustomSkinPanel* PanelZororo = nullptr;
  TKVLabel* LabelAutoriserZororo = nullptr;
  TKVSkinListe* ListeIPZororoAutorisees = nullptr;
  TKVCheckBox* CheckBoxZororoInterdireClient = nullptr;
  TKVCustomSkinPanel* PanelServeurHttp = nullptr;
  TKVLabel* LabelAutoriserPointNet = nullptr;
  TKVSkinListe* ListeIPPointNetAutorisees = nullptr;
  TKVCheckBox* CheckBoxPointNetInterdireClient = nullptr;
  TKVCustomSkinPanel* PanelServeur = nullptr;
  TKVLabel* LabelAutoriserServeur = nullptr;
  TKVSkinListe* ListeIPServeurAutorisees = nullptr;
  TKVCustomSkinPanel* PanelServeurInterdirePour = nullptr;
  TKVLabel* LabelInterdireCesAdressesPour = nullptr;
  TKVCheckBox* CheckBoxServeurInterdireClient = nullptr;
  TKVCheckBox* CheckBoxServeurInterdireServiceWeb = nullptr;
  TKVCheckBox* CheckBoxServeurInterdireEchangeData = nullptr;
  TKVCheckBox* CheckBoxServeurInterdireServeurhttp = nullptr;
  TKVCustomSkinPanel* PanelServiceWeb = nullptr;
  TKVLabel* LabelAutoriserServiceWeb = nullptr;
  TKVSkinListe* ListeIPServiceWebAutorisees = nullptr;
  TKVCheckBox* CheckBoxServiceWebInterdireClient = nullptr;
  TKVCustomSkinPanel* PanelEchangeData = nullptr;
  TKVLabel* LabelAutoriserEchangeData = nullptr;
  TKVSkinListe* ListeIPEchangeDataAutorisees = nullptr;
  // Created last in CreerComposants, so eventFilter takes a non-null value here as the sign that
  // the whole tab can be laid out. A control added after it would break that test.
  TKVCheckBox* CheckBoxEchangeDataInterdireClient = nullptr;
  // Filled by the nommer helper with each control it names, including those kept as fields of the
  // screen; Controle looks them up here. A name used twice keeps the last control.
  std::map<std::string, QWidget*> ParNom;
};

// ---------------------------------------------------------------------------

TInfoColonneListeCommune& TInfoColonneListeCommune::CreateCol(TFicheParametreSecuriteClientServeur* AFiche,
                                                               TKVSkinListe& AListe, TypeColListeCommune AColonne,
                                                               std::int32_t ALargeur)
{
  // The tooltip of the column's title. The prefix column gets none.
  const std::string hint = AColonne == colIP1 ? LoadResString(FicheParametreSecurite_RS_HintDebut)
                           : AColonne == colIP2 ? LoadResString(FicheParametreSecurite_RS_HintFin)
                                                : std::string();
  auto& c = TKVInfoColonneClientGraphique::CreateNom<TInfoColonneListeCommune>(AListe, nullptr, fiche_parametre_securite::cNomsColonnes[AColonne],
                                                                               ALargeur, hint);
  // Set once CreateNom has returned the column, so the callbacks below test FFiche before they use
  // it.
  c.FFiche = AFiche;
  c.FColonne = AColonne;
  c.SetEditable(true);
  return c;
}

// The column draws nothing itself: it passes the call with itself as argument, and the screen
// finds the list, the rule and the text from it. The other callbacks of this class work in the
// same way.
void TInfoColonneListeCommune::DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState)
{
  if (FFiche) FFiche->DessinerCellule(*this, ARow, ARect, AState.Contient(gdSelected));
}

void TInfoColonneListeCommune::DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect& ARect, TListORBDrawState)
{
  if (FFiche) FFiche->DessinerCelluleTitre(*this, ARect);
}

void TInfoColonneListeCommune::DessinerCelluleCreation(std::int32_t, std::int32_t, const TRect& ARect,
                                                       TListORBDrawState)
{
  if (FFiche) FFiche->DessinerCelluleCreation(*this, ARect);
}

void TInfoColonneListeCommune::AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& ATouche,
                                                         bool& AContinuer)
{
  // AContinuer tells the grid whether to go on to another cell; without a screen the edit stops
  // there. EditerCellule answers true just after a start address has been accepted, since its end
  // is still to be typed.
  AContinuer = FFiche && FFiche->EditerCellule(*this, ACol, ARow, ATouche);
}

// ---------------------------------------------------------------------------

TFicheParametreSecuriteClientServeur::TFicheParametreSecuriteClientServeur(QWidget* AOwner)
    : TKVSkinFrame(AOwner), FControles(std::make_unique<TControles>()), FTable(std::make_unique<TXiAffichageParametreSecurite>())
{
  // FControles and FTable are made in the initialiser list because CreerComposants fills the first
  // one. After this constructor the controls exist without captions or values: Initialiser must
  // follow.
  SetName("FicheParametreSecuriteClientServeur");
  CreerComposants();
  // Its natural size fits the main window's screen area at the window's designed size
  // (TFormePrincipaleAdminServeur::LARGEUR_ECRAN_MAX): no sideways scrolling there.
  resize(ScaleToDPI(800), ScaleToDPI(640));
}

TFicheParametreSecuriteClientServeur::~TFicheParametreSecuriteClientServeur()
{
  // The journal holds the screen as its source: it goes while the screen is still whole.
  delete FJournal;
  // The delete has already taken the journal out of its Qt parent's children, so the parent will
  // not delete it a second time.
  FJournal = nullptr;
}

// Creates the controls, their parents and their handlers, but leaves out captions, columns and
// values, which ConstruireEcran sets. Parents come before children, and the loop over Listes()
// comes last because it needs the seven lists to exist.
void TFicheParametreSecuriteClientServeur::CreerComposants()
{
  TControles& c = *FControles;
  // Names the control, records it in ParNom and hands it back with its own type, so that creation
  // and naming fit in one expression.
  auto nommer = [&c](auto* AControle, const std::string& ANom) {
    AControle->SetName(ANom);
    c.ParNom[ANom] = AControle;
    return AControle;
  };
  auto label = [&](QWidget* AParent, const std::string& ANom) {
    TKVLabel* l = nommer(new TKVLabel(AParent), ANom);
    l->setWordWrap(true);
    return l;
  };
  auto panel = [&](QWidget* AParent, const std::string& ANom) { return nommer(new TKVSkinPanel(AParent), ANom); };
  auto check = [&](QWidget* AParent, const std::string& ANom) {
    TKVCheckBox* b = nommer(new TKVCheckBox(AParent), ANom);
    // A click on any ban box sends the whole set of values, not just that box: the services take
    // complete lists and options.
    b->SetOnClick([this](TObject*) { SurModificationDonnees(); });
    return b;
  };
  auto liste = [&](QWidget* AParent, const std::string& ANom, std::int32_t ATag) {
    TKVSkinListe* l = nommer(new TKVSkinListe(AParent), ANom);
    // The tag is the kind of rule the list shows and the kind given to a rule typed into it.
    // RegleLigne, ReglesListe, MettreAJourNombreLignes and ValiderSaisie all read it.
    l->SetTag(ATag);
    l->SetOnDragTitle([this, l](TObject*, std::int32_t, std::int32_t ARow) { return TexteFantome(l, ARow - l->FixedRows() + 1); });
    return l;
  };

  FORBPanelTitre = nommer(new TKVPanelTitre(this), "ORBPanelTitre");
  c.ORBPanelConteneur = panel(this, "ORBPanelConteneur");

  // Level.
  c.GroupBoxNiveauSecurite = nommer(new TKVGroupBox(c.ORBPanelConteneur), "GroupBoxNiveauSecurite");
  FTrackBarNiveauSecurite = nommer(new TKVTrackBar(c.GroupBoxNiveauSecurite), "TrackBarNiveauSecurite");
  FTrackBarNiveauSecurite->setOrientation(Qt::Horizontal);
  // The range also guards the loaded value: the slider bounds what it is given, so the level 0
  // applied when there is no service shows as level 1.
  FTrackBarNiveauSecurite->setRange(1, 4);
  FTrackBarNiveauSecurite->setPageStep(1);
  FTrackBarNiveauSecurite->setTickPosition(QSlider::TicksBelow);
  c.LabelTexteNiveauDesactive = label(c.GroupBoxNiveauSecurite, "LabelTexteNiveauDesactive");
  c.LabelTexteNiveauFaible = label(c.GroupBoxNiveauSecurite, "LabelTexteNiveauFaible");
  c.LabelTexteNiveauMoyen = label(c.GroupBoxNiveauSecurite, "LabelTexteNiveauMoyen");
  c.LabelTexteNiveauEleve = label(c.GroupBoxNiveauSecurite, "LabelTexteNiveauEleve");
  FLabelTitreTexteNiveauSecurite = label(c.GroupBoxNiveauSecurite, "LabelTitreTexteNiveauSecurite");
  c.LabelProtectionDesIdentifiants = label(c.GroupBoxNiveauSecurite, "LabelProtectionDesIdentifiants");
  c.LabeljournalisationSaturation = label(c.GroupBoxNiveauSecurite, "LabeljournalisationSaturation");
  c.LabelLimitationDuNombreDeTentative = label(c.GroupBoxNiveauSecurite, "LabelLimitationDuNombreDeTentative");

  FLabelSaisies = label(c.ORBPanelConteneur, "LabelSaisies");
  FLabelSaisies->SetLblStyle(lWarning);
  // Hidden until AfficherSaisies has something to say. Disposer gives it room according to this
  // explicit hidden state.
  FLabelSaisies->hide();

  // Tabs.
  FPageControlSecurite = nommer(new TKVPageControl(c.ORBPanelConteneur), "PageControlSecurite");
  // Made without a parent: addTab hands them to the page control just below. The tab titles stay
  // empty until ConstruireEcran.
  c.TabSheetTouteConnexion = panel(nullptr, "TabSheetTouteConnexion");
  c.TabSheetVoirLesConnexions = panel(nullptr, "TabSheetVoirLesConnexions");
  c.TabSheetJournalEvenements = panel(nullptr, "TabSheetJournalEvenements");
  FPageControlSecurite->addTab(c.TabSheetTouteConnexion, QString());
  FPageControlSecurite->addTab(c.TabSheetVoirLesConnexions, QString());
  FPageControlSecurite->addTab(c.TabSheetJournalEvenements, QString());
  c.PanelVoirLesConnexions = panel(c.TabSheetVoirLesConnexions, "PanelVoirLesConnexions");
  c.PanelJournalEvenements = panel(c.TabSheetJournalEvenements, "PanelJournalEvenements");
  for (auto [onglet, contenu] : {std::pair{c.TabSheetVoirLesConnexions, c.PanelVoirLesConnexions},
                                 std::pair{c.TabSheetJournalEvenements, c.PanelJournalEvenements}})
  {
    auto* l = new QVBoxLayout(onglet);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(contenu);
    // Initialiser puts the connections panel and the journal in the tabs through this layout, so
    // it must exist before that call.
    auto* interieur = new QVBoxLayout(contenu);
    interieur->setContentsMargins(0, 0, 0, 0);
  }

  // Client addresses.
  c.KVSkinPanelTop = panel(c.TabSheetTouteConnexion, "KVSkinPanelTop");
  {
    auto* l = new QVBoxLayout(c.TabSheetTouteConnexion);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(c.KVSkinPanelTop);
  }
  // The sheet gets its real size from the page control, possibly after Disposer has run;
  // eventFilter lays the tab out again at each of these resizes.
  c.KVSkinPanelTop->installEventFilter(this);
  c.KVSkinGroupBoxAdressesIP = nommer(new TKVGroupBox(c.KVSkinPanelTop), "KVSkinGroupBoxAdressesIP");
  c.LabelInfoFonctionnementMode = label(c.KVSkinGroupBoxAdressesIP, "LabelInfoFonctionnementMode");
  c.KVSkinPanelChoixMode = panel(c.KVSkinGroupBoxAdressesIP, "KVSkinPanelChoixMode");
  FRadioButtonInterdireParDefaut = nommer(new TKVRadioButton(c.KVSkinPanelChoixMode), "RadioButtonInterdireParDefaut");
  FRadioButtonControlerParDefaut = nommer(new TKVRadioButton(c.KVSkinPanelChoixMode), "RadioButtonControlerParDefaut");
  // A click just sends the values. The captions and the kind shown by the right-hand list follow
  // in MettreAJourAffichage, once the writes have succeeded.
  for (TKVRadioButton* r : {FRadioButtonInterdireParDefaut, FRadioButtonControlerParDefaut})
    r->SetOnClick([this](TObject*) { SurModificationDonnees(); });
  c.KVSkinPanelPriviligies = panel(c.KVSkinGroupBoxAdressesIP, "KVSkinPanelPriviligies");
  c.LabelAdressesPrivilegiees = label(c.KVSkinPanelPriviligies, "LabelAdressesPrivilegiees");
  c.LabelInfoPrivilegiees = label(c.KVSkinPanelPriviligies, "LabelInfoPrivilegiees");
  FListeAdressesPrivilegieesClient =
      liste(c.KVSkinPanelPriviligies, "ListeAdressesPrivilegieesClient", ParametreSecurite_AdressePrivilegiee);
  c.KVSkinPanelControles = panel(c.KVSkinGroupBoxAdressesIP, "KVSkinPanelControles");
  c.LabelAdressesControlees = label(c.KVSkinPanelControles, "LabelAdressesControlees");
  c.LabelInfoControlees = label(c.KVSkinPanelControles, "LabelInfoControlees");
  // The starting kind: MettreAJourAffichage switches this list between controlled and forbidden
  // addresses according to the mode.
  FListeAdressesControleesOuInterditesClient =
      liste(c.KVSkinPanelControles, "ListeAdressesControleesOuInterditesClient", ParametreSecurite_AdresseInterdite);

  // Applications.
  FCheckBoxAdresseApplication = nommer(new TKVCheckBox(c.KVSkinPanelTop), "CheckBoxAdresseApplication");
  FCheckBoxAdresseApplication->SetOnClick([this](TObject*) { SurModificationDonnees(); });
  FGroupBoxAdresseApplications = nommer(new TKVGroupBox(c.KVSkinPanelTop), "GroupBoxAdresseApplications");
  QWidget* g = FGroupBoxAdresseApplications;
  c.PanelZororo = panel(g, "PanelZororo");
  c.LabelAutoriserZororo = label(c.PanelZororo, "LabelAutoriserZororo");
  c.ListeIPZororoAutorisees = liste(c.PanelZororo, "ListeIPZororoAutorisees", ParametreSecurite_AdresseZororo);
  c.CheckBoxZororoInterdireClient = check(c.PanelZororo, "CheckBoxZororoInterdireClient");
  c.PanelServeurHttp = panel(g, "PanelServeurHttp");
  c.LabelAutoriserPointNet = label(c.PanelServeurHttp, "LabelAutoriserPointNet");
  c.ListeIPPointNetAutorisees = liste(c.PanelServeurHttp, "ListeIPPointNetAutorisees", ParametreSecurite_AdresseServeurHttp);
  c.CheckBoxPointNetInterdireClient = check(c.PanelServeurHttp, "CheckBoxPointNetInterdireClient");
  c.PanelServeur = panel(g, "PanelServeur");
  c.LabelAutoriserServeur = label(c.PanelServeur, "LabelAutoriserServeur");
  c.ListeIPServeurAutorisees = liste(c.PanelServeur, "ListeIPServeurAutorisees", ParametreSecurite_AdresseServeur);
  c.PanelServeurInterdirePour = panel(c.PanelServeur, "PanelServeurInterdirePour");
  c.LabelInterdireCesAdressesPour = label(c.PanelServeurInterdirePour, "LabelInterdireCesAdressesPour");
  c.CheckBoxServeurInterdireClient = check(c.PanelServeurInterdirePour, "CheckBoxServeurInterdireClient");
  c.CheckBoxServeurInterdireServiceWeb = check(c.PanelServeurInterdirePour, "CheckBoxServeurInterdireServiceWeb");
  c.CheckBoxServeurInterdireEchangeData = check(c.PanelServeurInterdirePour, "CheckBoxServeurInterdireEchangeData");
  c.CheckBoxServeurInterdireServeurhttp = check(c.PanelServeurInterdirePour, "CheckBoxServeurInterdireServeurhttp");
  c.PanelServiceWeb = panel(g, "PanelServiceWeb");
  c.LabelAutoriserServiceWeb = label(c.PanelServiceWeb, "LabelAutoriserServiceWeb");
  c.ListeIPServiceWebAutorisees = liste(c.PanelServiceWeb, "ListeIPServiceWebAutorisees", ParametreSecurite_AdresseServiceWeb);
  c.CheckBoxServiceWebInterdireClient = check(c.PanelServiceWeb, "CheckBoxServiceWebInterdireClient");
  c.PanelEchangeData = panel(g, "PanelEchangeData");
  c.LabelAutoriserEchangeData = label(c.PanelEchangeData, "LabelAutoriserEchangeData");
  c.ListeIPEchangeDataAutorisees =
      liste(c.PanelEchangeData, "ListeIPEchangeDataAutorisees", ParametreSecurite_AdresseClientEchangeData);
  c.CheckBoxEchangeDataInterdireClient = check(c.PanelEchangeData, "CheckBoxEchangeDataInterdireClient");

  // Connected at the end because setRange and the first addTab above emit these very signals, at a
  // time when the texts and the connections panel do not exist yet.
  connect(FTrackBarNiveauSecurite, &QSlider::valueChanged, this, [this](int) { ChangerLeNiveauDeSecurite(); });
  connect(FPageControlSecurite, &QTabWidget::currentChanged, this, [this](int) { PageControlSecuriteChange(); });

  for (TKVSkinListe* l : Listes())
  {
    l->SetSurSuppression([this, l](TObject*) {
      // A copy, since SupprimerRegle clears the list's selection. The set is ordered, so begin()
      // is the lowest selected line: one deletion removes one rule, even with several lines
      // selected.
      const std::set<std::uint32_t> selection = l->GetSelection();
      if (!selection.empty()) SupprimerRegle(l, static_cast<std::int32_t>(*selection.begin()));
    });
    l->SetSurCreation([this](TObject*) {
      SurModificationDonnees();
      return true;
    });
    l->SetSurContinuerEdition([this](TKovalinListe* AGrille, TListCoord ACellule, TypeToucheDeValidation ATouche,
                                     TListCoord& AOffset) {
      // The creation line keeps the list's own rule; elsewhere Return and Right go on
      // to the next column of the row, Left to the previous one.
      if (ACellule.Y == 1)
      {
        // Row 1 is the creation line, the second of the two fixed rows set in CreerColonnes.
        // CommencerEdition recognises it by the same number.
        AGrille->DecalageSuivant(ACellule, ATouche, AOffset);
        return;
      }
      // A zero offset means staying on the cell, which is what keys other than Return, Right and
      // Left get.
      AOffset = TListCoord{0, 0};
      if (ATouche == tvRetour || ATouche == tvFlecheDroite)
        AOffset.X = 1;
      else if (ATouche == tvFlecheGauche)
        AOffset.X = -1;
    });
  }
}

// The one place that enumerates the address lists. Handlers, columns, row counts and column widths
// are all set by going through it, so a new list left out here would stay without them.
std::vector<TKVSkinListe*> TFicheParametreSecuriteClientServeur::Listes() const
{
  const TControles& c = *FControles;
  return {FListeAdressesPrivilegieesClient, FListeAdressesControleesOuInterditesClient, c.ListeIPZororoAutorisees,
          c.ListeIPPointNetAutorisees,      c.ListeIPServeurAutorisees,                  c.ListeIPServiceWebAutorisees,
          c.ListeIPEchangeDataAutorisees};
}

QWidget* TFicheParametreSecuriteClientServeur::Controle(const std::string& ANom) const
{
  // An unknown name gives null, so the caller must test the result.
  const auto it = FControles->ParNom.find(ANom);
  return it == FControles->ParNom.end() ? nullptr : it->second;
}

// Connects the screen to its server and fills it. To be called once: each call creates another
// connections panel and another journal in the tabs. ACache may be null: the screen then shows
// empty values and sends nothing.
void TFicheParametreSecuriteClientServeur::Initialiser(TGestionCacheParametresSecurite* ACache,
                                                       IInformationApplication* AInformationApplication,
                                                       IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                                       const TypeGenresApplicationKovalin& AApplications,
                                                       const std::string& AIdentifiantAide, bool AConnexionsSeules)
{
  FCache = ACache;
  FInformationApplication = AInformationApplication;
  FApplications = AApplications;
  FIdentifiantAide = AIdentifiantAide;
  FConnexionsSeules = AConnexionsSeules;
  FTable->Vider();

  FPanneauConnexions = new TFrameCP_PanneauControleSecuriteClientServeur(FControles->PanelVoirLesConnexions);
  // Uses the layout that CreerComposants gave this panel, so that the connections fill the tab.
  FControles->PanelVoirLesConnexions->layout()->addWidget(FPanneauConnexions);
  // The cache reads the server again when it reaches it, and keeps its values otherwise.
  FPanneauConnexions->SetOnRafraichir([this] {
    // The display below takes what the cache holds at that moment, which covers a server out of
    // reach; a read that ends later needs another Afficher to be seen.
    if (FCache) FCache->Actualiser();
    FPanneauConnexions->Afficher(FCache);
  });
  FPanneauConnexions->SetOnViderListeIPSuspendues([this] {
    if (FCache) FCache->EffacerBlackList();
  });

  FJournal = new TFrameJournalDesEvenements(FControles->PanelJournalEvenements);
  FControles->PanelJournalEvenements->layout()->addWidget(FJournal);
  // Read through the security cache's calls on a relay: busy with the screen, no wait
  // window of its own.
  if (TEtatServeurAdministre* etat = EtatSuivi()) FJournal->SuivreEtat(etat, TypeSujetServeur::Securite);
  // The screen passes itself as the journal's source: the journal then reads its documents through
  // LireDocumentJournal and LireDocumentExtraction below. This is why the destructor removes the
  // journal first.
  FJournal->Initialiser(this, {"SECURITE"}, {}, AInformationApplication, ASessions, AAttente);

  // After the two panels, because building the screen selects a tab and may display or refresh the
  // connections panel.
  ConstruireEcran();
  FORBPanelTitre->SetIdentifiantAide(AIdentifiantAide);
}

// Sets captions and visibility, creates the columns, loads the values, then chooses the tab and
// lays everything out. The order matters: texts before the first level change, columns before the
// row counts, and visibility before Disposer, which gives hidden controls no room.
void TFicheParametreSecuriteClientServeur::ConstruireEcran()
{
  TControles& c = *FControles;
  FORBPanelTitre->SetCaption(" " + LoadResString(FicheParametreSecurite_RS_Titre));
  FORBPanelTitre->setVisible(!FConnexionsSeules);
  c.GroupBoxNiveauSecurite->SetCaption(LoadResString(FicheParametreSecurite_RS_NiveauControle));
  c.LabelTexteNiveauDesactive->SetCaption(LoadResString(FicheParametreSecurite_RS_Desactive));
  c.LabelTexteNiveauFaible->SetCaption(LoadResString(FicheParametreSecurite_RS_Faible));
  c.LabelTexteNiveauMoyen->SetCaption(LoadResString(FicheParametreSecurite_RS_Moyen));
  c.LabelTexteNiveauEleve->SetCaption(LoadResString(FicheParametreSecurite_RS_Eleve));

  // The trailing space separates this from the bracketed blocking rule added behind it.
  const std::string protection = LoadResString(FicheParametreSecurite_RS_Protection) + " ";
  const std::string limitation = LoadResString(FicheParametreSecurite_RS_Limitation);
  const std::string journal30 = LoadResString(FicheParametreSecurite_RS_Journalisation30);
  // One row per level, at index level minus 1, with the texts on passwords, logging and UDP limit
  // in that order. Level 3 is row 2: one minute after 3 tries, a log every 30 minutes, 100
  // attempts per second. ChangerLeNiveauDeSecurite reads this table, so it must be filled before
  // ChargerParametres.
  FTextesNiveaux = {{
      {LoadResString(FicheParametreSecurite_RS_AucuneProtection), LoadResString(FicheParametreSecurite_RS_AucuneJournalisation),
       LoadResString(FicheParametreSecurite_RS_AucuneProtectionUdp)},
      {protection + LoadResString(FicheParametreSecurite_RS_Blocage1_5), journal30, limitation + " (200)"},
      {protection + LoadResString(FicheParametreSecurite_RS_Blocage1_3), journal30, limitation + " (100)"},
      {protection + LoadResString(FicheParametreSecurite_RS_Blocage5_3),
       LoadResString(FicheParametreSecurite_RS_Journalisation10), limitation + " (50)"},
  }};

  FPageControlSecurite->setTabText(0, QString::fromStdString(LoadResString(FicheParametreSecurite_RS_GestionAdresses)));
  FPageControlSecurite->setTabText(1, QString::fromStdString(LoadResString(FicheParametreSecurite_RS_VoirConnexions)));
  FPageControlSecurite->setTabText(2, QString::fromStdString(LoadResString(FicheParametreSecurite_RS_JournalSecurite)));
  for (TKVCheckBox* b : {c.CheckBoxPointNetInterdireClient, c.CheckBoxZororoInterdireClient,
                         c.CheckBoxServiceWebInterdireClient, c.CheckBoxEchangeDataInterdireClient})
    b->SetCaption(LoadResString(FicheParametreSecurite_RS_InterdireClient));

  // A panel appears when its application is among those given to Initialiser. A hidden panel
  // leaves its share of the height to the others in DisposerOnglet.
  c.PanelZororo->setVisible(FApplications.Contient(GAI_Zororo));
  c.PanelServeur->setVisible(FApplications.Contient(GAI_ServeurDonnees));
  c.PanelServiceWeb->setVisible(FApplications.Contient(GAI_ServiceWeb));
  c.PanelEchangeData->setVisible(FApplications.Contient(GAI_ClientEchangeData));
  c.PanelServeurHttp->setVisible(FApplications.Contient(GAI_ServeurHttp));
  const bool applications = FApplications.Contient(GAI_Zororo) || FApplications.Contient(GAI_ServeurDonnees) ||
                            FApplications.Contient(GAI_ServiceWeb) || FApplications.Contient(GAI_ClientEchangeData) ||
                            FApplications.Contient(GAI_ServeurHttp);
  // With no application to filter, the group and its check box go together, and DisposerOnglet
  // gives their width to the client addresses.
  FGroupBoxAdresseApplications->setVisible(applications);
  FCheckBoxAdresseApplication->setVisible(applications);

  // Row 2 is level 3: these texts stand until the first values are applied and
  // ChangerLeNiveauDeSecurite replaces them.
  FLabelTitreTexteNiveauSecurite->SetCaption(LoadResString(FicheParametreSecurite_RS_NiveauMoyen));
  c.LabelProtectionDesIdentifiants->SetCaption("- " + FTextesNiveaux[2][0]);
  c.LabeljournalisationSaturation->SetCaption("- " + FTextesNiveaux[2][1]);
  c.LabelLimitationDuNombreDeTentative->SetCaption("- " + FTextesNiveaux[2][2]);

  FRadioButtonInterdireParDefaut->SetCaption(LoadResString(FicheParametreSecurite_RS_InterdireTout));
  FRadioButtonControlerParDefaut->SetCaption(LoadResString(FicheParametreSecurite_RS_ControlerTout));
  c.LabelAdressesPrivilegiees->SetCaption(LoadResString(FicheParametreSecurite_RS_Privilegiees));
  c.LabelInfoPrivilegiees->SetCaption(LoadResString(FicheParametreSecurite_RS_InfoPrivilegiees));
  FCheckBoxAdresseApplication->SetCaption(LoadResString(FicheParametreSecurite_RS_FiltrageApplications));

  // Without application information the screen takes the captions of the other product, and the
  // relay caption below gets an empty name.
  const bool dl = FInformationApplication && FInformationApplication->Produit() == PKV_DL;
  c.LabelAutoriserPointNet->SetCaption(
      LoadResString(dl ? FicheParametreSecurite_RS_AutoriserPointNetDL : FicheParametreSecurite_RS_AutoriserPointNet));
  c.LabelAutoriserServiceWeb->SetCaption(LoadResString(FicheParametreSecurite_RS_AutoriserServiceWeb));
  c.LabelAutoriserEchangeData->SetCaption(LoadResString(FicheParametreSecurite_RS_AutoriserEchangeData));
  c.LabelAutoriserZororo->SetCaption(Format(LoadResString(FicheParametreSecurite_RS_AutoriserZororo_S),
                                            {FInformationApplication ? FInformationApplication->NomApplication()
                                                                     : std::string()}));
  c.LabelAutoriserServeur->SetCaption(LoadResString(FicheParametreSecurite_RS_AutoriserServeur));
  c.CheckBoxServeurInterdireClient->SetCaption(LoadResString(FicheParametreSecurite_RS_ClientDL));
  c.CheckBoxServeurInterdireServeurhttp->SetCaption(LoadResString(FicheParametreSecurite_RS_PointNetDL));
  c.CheckBoxServeurInterdireServiceWeb->SetCaption(LoadResString(FicheParametreSecurite_RS_ServiceWebDL));
  c.CheckBoxServeurInterdireEchangeData->SetCaption(LoadResString(FicheParametreSecurite_RS_EchangeDataDL));
  c.LabelInterdireCesAdressesPour->SetCaption(LoadResString(FicheParametreSecurite_RS_InterdirePour) + " :");

  FListeAdressesControleesOuInterditesClient->SetTag(ParametreSecurite_AdresseInterdite);
  CreerColonnes();
  for (TKVControle* b : std::initializer_list<TKVControle*>{FLabelTitreTexteNiveauSecurite, FRadioButtonInterdireParDefaut,
                                                           FRadioButtonControlerParDefaut, FCheckBoxAdresseApplication})
  {
    // Detached from the parent's font first, so that the bold set here belongs to these four
    // controls alone.
    b->SetParentFont(false);
    b->Font().SetStyle(fsBold);
    b->AppliquerFont();
  }
  // Detached as well, because ChangerLeNiveauDeSecurite gives each of the four its own style and
  // colour.
  for (TKVLabel* l : {c.LabelTexteNiveauDesactive, c.LabelTexteNiveauFaible, c.LabelTexteNiveauMoyen, c.LabelTexteNiveauEleve})
    l->SetParentFont(false);

  // With a service this only sends the request and the values land later; without one they are set
  // to zero or empty at once. MettreAJourAffichage follows in both cases to set the modes, the
  // kinds and the row counts.
  ChargerParametres();
  MettreAJourAffichage();
  // From here on a change counts as the user's. Set any earlier, filling the controls would send
  // half-loaded values to the server.
  FModificationAttachee = true;

  c.TabSheetTouteConnexion->setVisible(!FConnexionsSeules);
  // This mode is a view of the connections: the address tab is hidden, the connections tab is
  // selected, and the panel's own refresh handler is called to read the server straight away.
  if (FConnexionsSeules)
  {
    FPageControlSecurite->setTabVisible(0, false);
    FPageControlSecurite->setCurrentIndex(1);
    FPanneauConnexions->ORBSpeedButtonRafraichirClick();
  }
  else
    FPageControlSecurite->setCurrentIndex(0);
  // Called by hand because setCurrentIndex emits nothing when the index is already the right one,
  // which would leave the level group and the help button in the state of another tab.
  PageControlSecuriteChange();
  Disposer();
  Actualiser();
}

// Clears and rebuilds the columns of the seven lists, which are hidden during the work so that
// intermediate states are not painted.
void TFicheParametreSecuriteClientServeur::CreerColonnes()
{
  for (TKVSkinListe* l : Listes())
  {
    l->setVisible(false);
    l->ViderColonnes();
    l->SetFixedCols(0);
    // Row 0 holds the titles and row 1 the creation line, so the first rule is on row 2. The
    // conversions between rows and lines go through FixedRows(), but the test for the creation
    // line uses the number 1 directly.
    l->SetFixedRows(2);
    l->SetORBOptions(TORBOptions{AvecCreation, AvecSuppression, AvecModification});
    l->SetLibelleCreationLong("< " + LoadResString(FicheParametreSecurite_RS_NouvelleAdresse) + " >");
    l->SetScrollBars(ssVertical);
    l->SetShowHintTitre(true);
    // Only the start and end columns are created. The width of 100 is provisional: ListeResize
    // shares the list's real width between the two.
    TInfoColonneListeCommune::CreateCol(this, *l, colIP1, 100);
    TInfoColonneListeCommune::CreateCol(this, *l, colIP2, 100);
    l->MettreAJourColonnes();
    // A new rule is typed on the creation line: its start, then its end.
    l->Grille().SetColonnesCreation({l->GetNumeroColonne(fiche_parametre_securite::cNomsColonnes[colIP1]),
                                     l->GetNumeroColonne(fiche_parametre_securite::cNomsColonnes[colIP2])});
    l->setVisible(true);
  }
}

// Asks the service for the five settings and applies them when the answer comes. It returns before
// that, so a caller cannot count on the new values being there on the next line.
void TFicheParametreSecuriteClientServeur::ChargerParametres()
{
  using TService = IServiceSecuriteServeurTCP;
  TRef<TService> service;
  // Without the service every value is zero or empty.
  if (!FCache || !FCache->GetServiceSecurite(service))
  {
    // The caller must still call MettreAJourAffichage, as this path does not: ConstruireEcran and
    // Actualiser both do.
    AppliquerParametres(0, false, false, TypeParametreInterdictionApplication{}, {});
    return;
  }
  // Live values, not the cache's; they land later, unless the user is typing by then.
  QPointer<TFicheParametreSecuriteClientServeur> moi(this);
  // The answer may come after the screen has been destroyed; moi is then null and nothing is
  // touched. The values at the end of the call are the starting values of the service's out
  // parameters, in the order in which R.Valeur reads them.
  FCache->Appeler(
      &TService::GetParametres,
      [moi](TReponseAppel<void, std::int32_t, bool, bool, TypeParametreInterdictionApplication, std::vector<TypeIPBlackListage>>&
                R) {
        // A read that left before the user's change would show the old values again.
        if (!moi || !R.Reussi() || TSingletonGestionSaisies::EstEnSaisie() || moi->FEditionEnCours || moi->FEcritures > 0 ||
            moi->FErreurEcriture)
          return;
        // In order: level, application filtering, control by default, application bans, address
        // rules.
        moi->AppliquerParametres(R.Valeur<0>(), R.Valeur<1>(), R.Valeur<2>(), R.Valeur<3>(), R.Valeur<4>());
        moi->MettreAJourAffichage();
      },
      std::int32_t{0}, false, false, TypeParametreInterdictionApplication{}, std::vector<TypeIPBlackListage>{});
}

// Puts a set of values in the controls and in FTable without any of it being taken for a change by
// the user. It does not refresh row counts or captions: MettreAJourAffichage must follow, or the
// lists keep their old number of rows.
void TFicheParametreSecuriteClientServeur::AppliquerParametres(std::int32_t ANiveau, bool AFiltrage, bool AParInterdiction,
                                                              const TypeParametreInterdictionApplication& AInterdictions,
                                                              const std::vector<TypeIPBlackListage>& ARegles)
{
  // Remembers the flag instead of setting it to true at the end: during the first load, in
  // ConstruireEcran, it is still false and must stay so.
  const bool attache = std::exchange(FModificationAttachee, false);
  {
    // Blocked so that valueChanged does not run its handler in the middle of the loading.
    QSignalBlocker bloqueur(FTrackBarNiveauSecurite);
    FTrackBarNiveauSecurite->setValue(ANiveau);
  }
  // Called by hand: the signal is blocked, and an unchanged value would emit none anyway. The
  // texts and the bold caption follow the slider through this call.
  ChangerLeNiveauDeSecurite();
  const TControles& c = *FControles;
  // Reads one pair, client then server. The pairs given below must be the same as those of
  // SurModificationDonnees, or a ban read for one box would be written back for another.
  const auto interdit = [&AInterdictions](std::uint8_t AClient, std::uint8_t AServeur) {
    return AInterdictions.EstInterdit(static_cast<TypeParametreSecuriteClientServeur>(AClient),
                                      static_cast<TypeParametreSecuriteClientServeur>(AServeur));
  };
  c.CheckBoxServeurInterdireServeurhttp->SetCheckedSansClic(interdit(6, 5));
  c.CheckBoxServeurInterdireClient->SetCheckedSansClic(interdit(9, 5));
  c.CheckBoxServeurInterdireServiceWeb->SetCheckedSansClic(interdit(8, 5));
  c.CheckBoxServeurInterdireEchangeData->SetCheckedSansClic(interdit(10, 5));
  c.CheckBoxServiceWebInterdireClient->SetCheckedSansClic(interdit(9, 8));
  c.CheckBoxPointNetInterdireClient->SetCheckedSansClic(interdit(9, 6));
  c.CheckBoxZororoInterdireClient->SetCheckedSansClic(interdit(9, 7));
  c.CheckBoxEchangeDataInterdireClient->SetCheckedSansClic(interdit(9, 10));
  FCheckBoxAdresseApplication->SetCheckedSansClic(AFiltrage);
  // One boolean drives both buttons: true controls by default, false forbids by default.
  // SurModificationDonnees reads the control button alone.
  FRadioButtonControlerParDefaut->SetCheckedSansClic(AParInterdiction);
  FRadioButtonInterdireParDefaut->SetCheckedSansClic(!AParInterdiction);
  // Emptied and filled again, so table positions remembered before this call are void. Ajouter
  // sorts, so the service may send the rules in any order.
  FTable->Vider();
  for (const TypeIPBlackListage& r : ARegles) FTable->Ajouter(r);
  FModificationAttachee = attache;
}

// Brings everything that depends on the values up to date: what the filtering box enables, the
// captions of the mode, the kind of the right-hand list, then the row counts.
void TFicheParametreSecuriteClientServeur::MettreAJourAffichage()
{
  TControles& c = *FControles;
  const bool filtrage = FCheckBoxAdresseApplication->Checked();
  // With filtering off, the application lists and their boxes are greyed but keep their contents,
  // and their rules stay in the table that is sent to the server.
  for (QWidget* w : std::initializer_list<QWidget*>{
           c.ListeIPZororoAutorisees, c.ListeIPPointNetAutorisees, c.ListeIPServeurAutorisees,
           c.ListeIPServiceWebAutorisees, c.ListeIPEchangeDataAutorisees, c.CheckBoxZororoInterdireClient,
           c.CheckBoxPointNetInterdireClient, c.CheckBoxServeurInterdireClient, c.CheckBoxServeurInterdireServiceWeb,
           c.CheckBoxServeurInterdireEchangeData, c.CheckBoxServeurInterdireServeurhttp,
           c.CheckBoxServiceWebInterdireClient, c.CheckBoxEchangeDataInterdireClient, c.LabelAutoriserServeur,
           c.LabelAutoriserZororo, c.LabelAutoriserPointNet, c.LabelAutoriserServiceWeb, c.LabelAutoriserEchangeData,
           c.LabelInterdireCesAdressesPour})
    w->setEnabled(filtrage);
  // The right-hand list serves two kinds. When addresses are forbidden by default its exceptions
  // are the controlled ones; when they are controlled by default its exceptions are the forbidden
  // ones. Rules of the kind not shown stay in FTable.
  if (FRadioButtonInterdireParDefaut->Checked())
  {
    c.LabelInfoFonctionnementMode->SetCaption(LoadResString(FicheParametreSecurite_RS_ModeInterdire));
    c.LabelAdressesControlees->SetCaption(LoadResString(FicheParametreSecurite_RS_Controlees));
    c.LabelInfoControlees->SetCaption(LoadResString(FicheParametreSecurite_RS_InfoControlees));
    FListeAdressesControleesOuInterditesClient->SetTag(ParametreSecurite_AdresseControlee);
  }
  else
  {
    c.LabelInfoFonctionnementMode->SetCaption(LoadResString(FicheParametreSecurite_RS_ModeControler));
    c.LabelAdressesControlees->SetCaption(LoadResString(FicheParametreSecurite_RS_Interdites));
    c.LabelInfoControlees->SetCaption(LoadResString(FicheParametreSecurite_RS_InfoInterdites));
    FListeAdressesControleesOuInterditesClient->SetTag(ParametreSecurite_AdresseInterdite);
  }
  // Each list named, for assistive technologies, by the caption above it.
  for (auto [liste, titre] : {std::pair<QWidget*, TKVLabel*>{FListeAdressesPrivilegieesClient, c.LabelAdressesPrivilegiees},
                              std::pair<QWidget*, TKVLabel*>{FListeAdressesControleesOuInterditesClient, c.LabelAdressesControlees},
                              std::pair<QWidget*, TKVLabel*>{c.ListeIPZororoAutorisees, c.LabelAutoriserZororo},
                              std::pair<QWidget*, TKVLabel*>{c.ListeIPPointNetAutorisees, c.LabelAutoriserPointNet},
                              std::pair<QWidget*, TKVLabel*>{c.ListeIPServeurAutorisees, c.LabelAutoriserServeur},
                              std::pair<QWidget*, TKVLabel*>{c.ListeIPServiceWebAutorisees, c.LabelAutoriserServiceWeb},
                              std::pair<QWidget*, TKVLabel*>{c.ListeIPEchangeDataAutorisees, c.LabelAutoriserEchangeData}})
    liste->setAccessibleName(QString::fromStdString(titre->Caption()));
  // Last, because the rows are counted by Tag, which has just been set: done before, the
  // right-hand list would have the row count of the other kind.
  MettreAJourNombreLignes();
}

void TFicheParametreSecuriteClientServeur::MettreAJourNombreLignes()
{
  // Drops the remembered position, since the table may have changed. The next edit of an existing
  // rule has a non-zero position, so CommencerEdition sees a difference and loads the rule again.
  FNumeroEdition = 0;
  for (TKVSkinListe* l : Listes())
  {
    // Rules of the list's kind plus the fixed rows: three rules with two fixed rows make five
    // rows. The redraw that follows is needed even when the count is unchanged, as the rules
    // themselves may differ.
    l->SetRowCount(static_cast<std::int32_t>(FTable->PositionsGenre(static_cast<std::int32_t>(l->Tag())).size()) +
                   l->FixedRows());
    l->Invalidate();
  }
}

std::vector<std::string> TFicheParametreSecuriteClientServeur::TextesNiveau() const
{
  // Answers the three captions as shown, leading "- " included.
  const TControles& c = *FControles;
  return {c.LabelProtectionDesIdentifiants->Caption(), c.LabeljournalisationSaturation->Caption(),
          c.LabelLimitationDuNombreDeTentative->Caption()};
}

// Shows the slider's present level in the captions and texts, and sends it when the change comes
// from the user. It runs on valueChanged and, by hand, from AppliquerParametres.
void TFicheParametreSecuriteClientServeur::ChangerLeNiveauDeSecurite()
{
  TControles& c = *FControles;
  TKVLabel* niveaux[] = {c.LabelTexteNiveauDesactive, c.LabelTexteNiveauFaible, c.LabelTexteNiveauMoyen,
                         c.LabelTexteNiveauEleve};
  // All four go back to normal first, so the level just left loses its bold and its red.
  for (TKVLabel* l : niveaux) l->Font().SetStyle(0), l->Font().SetColor(clWindowText);
  const std::int32_t niveau = FTrackBarNiveauSecurite->value();
  const TResourceString* titres[] = {&FicheParametreSecurite_RS_Desactive, &FicheParametreSecurite_RS_NiveauFaible,
                                     &FicheParametreSecurite_RS_NiveauMoyen, &FicheParametreSecurite_RS_NiveauEleve};
  // Guards the two tables, which have four rows indexed by level minus 1.
  if (niveau >= 1 && niveau <= 4)
  {
    const std::size_t i = static_cast<std::size_t>(niveau - 1);
    FLabelTitreTexteNiveauSecurite->SetCaption(LoadResString(*titres[i]));
    // Level 1 switches the protection off, hence the warning colour.
    if (niveau == 1) c.LabelTexteNiveauDesactive->Font().SetColor(fiche_parametre_securite::Rouge());
    c.LabelProtectionDesIdentifiants->SetCaption("- " + FTextesNiveaux[i][0]);
    c.LabeljournalisationSaturation->SetCaption("- " + FTextesNiveaux[i][1]);
    c.LabelLimitationDuNombreDeTentative->SetCaption("- " + FTextesNiveaux[i][2]);
    niveaux[i]->Font().SetStyle(fsBold);
  }
  // The fonts are handed to the labels once, after style and colour are settled.
  for (TKVLabel* l : niveaux) l->AppliquerFont();
  // The flag is false during AppliquerParametres and the first build, so showing a level received
  // from the server does not write it back.
  if (FModificationAttachee) SurModificationDonnees();
}

// Sends the complete state of the screen to the server: rules, level, options, then bans. It
// returns as soon as the first call is sent; the rest happens in the completions, on which a
// failure or a destroyed screen can fall at any step.
void TFicheParametreSecuriteClientServeur::SurModificationDonnees()
{
  if (!FModificationAttachee) return;
  TRef<IServiceSecuriteServeurTCP> service;
  // Without a service nothing is sent and FEcritures is not raised, so no mark appears and
  // refreshes go on.
  if (!FCache || !FCache->GetServiceSecurite(service)) return;
  const TControles& c = *FControles;
  TypeParametreInterdictionApplication interdictions;
  // Records a ban for a ticked box; an unticked one leaves its pair as the new object has it. The
  // pairs mirror those read in AppliquerParametres.
  const auto poser = [&interdictions](TKVCheckBox* ABoite, std::uint8_t AClient, std::uint8_t AServeur) {
    if (ABoite->Checked())
      interdictions.AffecterInterdiction(static_cast<TypeParametreSecuriteClientServeur>(AClient),
                                         static_cast<TypeParametreSecuriteClientServeur>(AServeur), true);
  };
  poser(c.CheckBoxServeurInterdireServeurhttp, 6, 5);
  poser(c.CheckBoxServeurInterdireClient, 9, 5);
  poser(c.CheckBoxServeurInterdireServiceWeb, 8, 5);
  poser(c.CheckBoxServeurInterdireEchangeData, 10, 5);
  poser(c.CheckBoxZororoInterdireClient, 9, 7);
  poser(c.CheckBoxPointNetInterdireClient, 9, 6);
  poser(c.CheckBoxServiceWebInterdireClient, 9, 8);
  poser(c.CheckBoxEchangeDataInterdireClient, 9, 10);
  // In this order, each once the one before is written; a failure stops there, shows its
  // message, and what was written stays written.
  using TService = IServiceSecuriteServeurTCP;
  QPointer<TFicheParametreSecuriteClientServeur> moi(this);
  // Shared by the four completions: answers true when the step failed, and the caller then stops
  // the chain. The screen's counters are touched only if it still exists, but the message is shown
  // either way.
  const auto echec = [moi](const auto& AReponse) {
    if (AReponse.Reussi()) return false;
    if (moi)
    {
      // A failed chain ends here, so its count is given back here; a chain that succeeds gives it
      // back in relire. Doing it in both, or in neither, would unbalance FEcritures and let
      // refreshes in too soon or block them for good.
      if (--moi->FEcritures == 0) moi->FEcritureLente = false;
      // While this is set, Actualiser and the answers of ChargerParametres leave the screen alone,
      // so the unsaved values stay in view. A later change that is fully written clears it.
      moi->FErreurEcriture = AReponse.MessageErreur();
      moi->AfficherSaisies();
    }
    try
    {
      // Raises the failure again so that it can be sorted by type: an EAbort passes without a
      // message, any other std::exception has its text shown.
      AReponse.Lever();
    }
    catch (const EAbort&)
    {
    }
    catch (const std::exception& E)
    {
      SignalerErreurSimpleSansTitre(E.what());
    }
    return true;
  };
  // While its writes are in flight the screen keeps what the user set: a read that left
  // before them (the periodic refresh) would show the old values. Once written, the relay's
  // values are read back and shown.
  ++FEcritures;
  // Said once the relay is slow to take them: a write that lands at once moves nothing.
  QTimer::singleShot(DELAI_MARQUE_MS, this, [this] {
    // The writes may be over by now, in which case there is nothing to mark. The timer has the
    // screen as its context, so it does not fire once the screen is destroyed.
    if (FEcritures == 0) return;
    FEcritureLente = true;
    AfficherSaisies();
  });
  const auto fin = [moi] {
    if (!moi) return;
    // Everything the screen shows is the relay's now.
    moi->FErreurEcriture.reset();
    // Applies the new mode and filtering to the captions, the greying and the kind of the
    // right-hand list, without waiting for the values to be read back.
    moi->MettreAJourAffichage();
    const auto relire = [moi] {
      if (!moi) return;
      // Given back before Actualiser, which does nothing while a write is counted. With two
      // changes in flight, the first to end brings 2 down to 1 and its Actualiser returns at once;
      // the second brings 1 to 0 and reads the values.
      if (--moi->FEcritures == 0) moi->FEcritureLente = false;
      moi->AfficherSaisies();
      moi->Actualiser();
    };
    // The count stays up during this read, so a periodic refresh cannot slip in between the last
    // write and the values read back.
    if (moi->FCache)
      moi->FCache->Lire(relire);
    else
      relire();
  };
  // Taken now and copied into the completions: the later steps send the values as they were at
  // this change, even if the user has moved a control in the meantime.
  const bool filtrage = FCheckBoxAdresseApplication->Checked(), parInterdiction = FRadioButtonControlerParDefaut->Checked();
  const std::int32_t niveau = FTrackBarNiveauSecurite->value();
  // Not held: the entity owns the cache, whose completions do not run once it is gone.
  TGestionCacheParametresSecurite* cache = FCache;
  // Each call's arguments stand after its completion, so the values for a step are found below the
  // nested code. If SetOptionsSecurite fails, the rules and the level are already written and the
  // bans are not sent. The local cache pointer is used inside so that [=] does not capture this.
  FCache->Appeler(
      &TService::SetListeIPBlackListage,
      [=](TReponseAppel<void, std::vector<TypeIPBlackListage>>& R1) {
        if (echec(R1)) return;
        cache->Appeler(
            &TService::SetNiveauSecurite,
            [=](TReponseAppel<void, std::int32_t>& R2) {
              if (echec(R2)) return;
              cache->Appeler(
                  &TService::SetOptionsSecurite,
                  [=](TReponseAppel<void, bool, bool>& R3) {
                    if (echec(R3)) return;
                    cache->Appeler(
                        &TService::SetInterdictionApplication,
                        [=](TReponseAppel<void, TypeParametreInterdictionApplication>& R4) {
                          // Reached when the fourth write is known: success goes on to the read
                          // back, and a failure has been dealt with in echec.
                          if (!echec(R4)) fin();
                        },
                        interdictions);
                  },
                  filtrage, parInterdiction);
            },
            niveau);
      },
      FTable->Regles());
}

void TFicheParametreSecuriteClientServeur::Actualiser()
{
  // Four reasons to leave the screen as it is: an input in progress, a cell being edited, writes
  // not yet confirmed, or a write that failed and whose values are still only on the screen.
  if (TSingletonGestionSaisies::EstEnSaisie() || FEditionEnCours || FEcritures > 0 || FErreurEcriture) return;
  ChargerParametres();
  // Needed when ChargerParametres has applied empty values at once for want of a service. With
  // one, the answer refreshes the display itself when it lands.
  MettreAJourAffichage();
  if (FPanneauConnexions) FPanneauConnexions->Afficher(FCache);
}

// Shows the state of the writes in the label and in the accessible descriptions. An error takes
// precedence over a write in progress, and a write shows only after the delay has marked it as
// slow.
void TFicheParametreSecuriteClientServeur::AfficherSaisies()
{
  std::string marque;
  if (FErreurEcriture)
    marque = Format(LoadResString(FicheParametreSecurite_RS_NonEnregistre_S), {*FErreurEcriture});
  else if (FEcritures > 0 && FEcritureLente)
    marque = LoadResString(FicheParametreSecurite_RS_Enregistrement);
  const bool montree = !marque.empty();
  FLabelSaisies->SetCaption(marque);
  // A reader hears it where the values are set.
  for (QWidget* w : {static_cast<QWidget*>(FTrackBarNiveauSecurite), static_cast<QWidget*>(FPageControlSecurite)})
    w->setAccessibleDescription(QString::fromStdString(marque));
  // True exactly when the label's state must change: wanted but hidden, or shown but no longer
  // wanted. isHidden is used because isVisible is also false when a parent is not shown. The
  // layout is redone just in these cases, since the label moves the tabs down.
  if (montree == FLabelSaisies->isHidden())
  {
    FLabelSaisies->setVisible(montree);
    Disposer();
  }
}

// Adapts the screen to the current tab. The level group and the help button belong to the address
// tab; on the others the page control takes over the group's height, which is why the layout is
// redone at the end.
void TFicheParametreSecuriteClientServeur::PageControlSecuriteChange()
{
  const std::int32_t page = FPageControlSecurite->currentIndex();
  const bool adresses = page == 0;
  if (TKVBoutonTitre* aide = FORBPanelTitre->Bouton(TKVCustomPanelTitre::btAide)) aide->setVisible(adresses);
  FControles->GroupBoxNiveauSecurite->setVisible(adresses);
  if (page == 1)
  {
    // Displays what the cache holds, without asking the server: the panel's refresh does that.
    FPanneauConnexions->Afficher(FCache);
  }
  Disposer();
}

// ---------------------------------------------------------------------------
// Rules of the lists.

std::vector<TypeIPBlackListage> TFicheParametreSecuriteClientServeur::Regles() const { return FTable->Regles(); }

std::vector<TypeIPBlackListage> TFicheParametreSecuriteClientServeur::ReglesListe(const TKVSkinListe* AListe) const
{
  // In the order of the rows: element i is line i + 1 of the list, which SelectionnerRegle relies
  // on.
  std::vector<TypeIPBlackListage> r;
  for (std::int32_t p : FTable->PositionsGenre(static_cast<std::int32_t>(AListe->Tag()))) r.push_back(FTable->Regle(p));
  return r;
}

// The one conversion from a grid row to a rule. AIndex, when given, receives the table position,
// or 0 when the row holds no rule: callers must test it, since the empty rule returned looks like
// any other. The position holds until the table next changes.
TypeIPBlackListage TFicheParametreSecuriteClientServeur::RegleLigne(const TKVSkinListe* AListe, std::int32_t ARow,
                                                                   std::int32_t* AIndex) const
{
  const std::vector<std::int32_t> positions = FTable->PositionsGenre(static_cast<std::int32_t>(AListe->Tag()));
  // Rank among the rules of this kind: with two fixed rows, row 3 is rank 1, the second rule. The
  // title and creation rows give a negative rank and are refused below.
  const std::int32_t rang = ARow - AListe->FixedRows();
  if (AIndex) *AIndex = 0;
  if (rang < 0 || rang >= static_cast<std::int32_t>(positions.size())) return {};
  if (AIndex) *AIndex = positions[static_cast<std::size_t>(rang)];
  return FTable->Regle(positions[static_cast<std::size_t>(rang)]);
}

void TFicheParametreSecuriteClientServeur::SupprimerRegle(TKVSkinListe* AListe, std::int32_t ALigne)
{
  std::int32_t index = 0;
  RegleLigne(AListe, ALigne + AListe->FixedRows() - 1, &index);
  if (index == 0) return;
  FTable->Supprimer(index);
  // The selected line numbers would point to other rules once the rows have moved up. The rows are
  // then recounted before the new state is sent.
  AListe->ViderSelection();
  MettreAJourNombreLignes();
  SurModificationDonnees();
}

// Finds the rule by its value, because sorting may have put it on another line than the one where
// it was typed.
void TFicheParametreSecuriteClientServeur::SelectionnerRegle(TKVSkinListe* AListe, const TypeIPBlackListage& ARegle)
{
  const std::vector<TypeIPBlackListage> regles = ReglesListe(AListe);
  AListe->ViderSelection();
  for (std::size_t i = 0; i < regles.size(); ++i)
    if (fiche_parametre_securite::ComparerRegles(regles[i], ARegle) == 0) AListe->SelectionnerLigne(static_cast<std::int32_t>(i) + 1);
}

// Prepares the draft of the rule being edited and answers the text to put in the cell.
// FRegleEdition is the draft, FListeEdition its list, and FNumeroEdition its table position: 0 for
// a new rule, -1 for none yet.
std::string TFicheParametreSecuriteClientServeur::CommencerEdition(TKVSkinListe* AListe, TypeColListeCommune AColonne,
                                                                   std::int32_t ARow)
{
  if (AListe != FListeEdition)
  {
    FListeEdition = AListe;
    // No row gives -1, so the comparison below is sure to load the rule when the edit moves to
    // another list.
    FNumeroEdition = -1;
  }
  if (ARow == 1)
  {
    FNumeroEdition = 0;
    // Starting on the first column begins a blank rule. On the end column the draft is kept,
    // because it holds the start typed just before.
    if (AColonne == colIP1) FRegleEdition = TypeIPBlackListage{};
  }
  else
  {
    std::int32_t index = 0;
    const TypeIPBlackListage regle = RegleLigne(AListe, ARow, &index);
    // Going from start to end on the same row keeps the draft, and with it the start just changed.
    // Another row loads its own rule and gives up the previous draft.
    if (index != FNumeroEdition)
    {
      FNumeroEdition = index;
      FRegleEdition = regle;
    }
  }
  if (AColonne == colIP1) return FRegleEdition.IPDebut.EnChaine();
  // Nothing typed yet: an empty text, instead of an end worked out from an empty start.
  if (FRegleEdition.IPDebut.EstVide() && FRegleEdition.IPFin.EstVide()) return {};
  return fiche_parametre_securite::FinAffichee(FRegleEdition).EnChaine();
}

// Checks one typed cell. A start goes into the draft and answers true so that the end follows; an
// end completes the rule, stores it, sends it and answers false, as it does on refusal. Nothing
// reaches the table before the end is accepted.
bool TFicheParametreSecuriteClientServeur::ValiderSaisie(TKVSkinListe* AListe, TypeColListeCommune AColonne,
                                                         const std::string& ATexte)
{
  if (!TypeAdresseIP::EstValide(ATexte))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheParametreSecurite_RS_AdresseInvalide));
    return false;
  }
  if (AColonne == colIP1)
  {
    FRegleEdition.IPDebut = TypeAdresseIP(ATexte);
    return !FRegleEdition.IPDebut.EstVide();
  }
  // Worked on as a copy: if the end is refused, the draft keeps its start and the user can type
  // another end.
  TypeIPBlackListage regle = FRegleEdition;
  TypeAdresseIP fin(ATexte);
  // IPv4 and IPv6 ends cannot bound one range. Checked before the comparisons below, which assume
  // one family.
  if (fin.GenreIP() != regle.IPDebut.GenreIP())
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheParametreSecurite_RS_FamillesDifferentes));
    return false;
  }
  // A block is given by the start alone; an end with a prefix would be ambiguous, so it is
  // refused.
  if (ATexte.find('/') != std::string::npos)
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheParametreSecurite_RS_FormatFin));
    return false;
  }
  // The last address covered by the start as typed, without its prefix so that it compares with a
  // plain address. If the end equals it, the start already says everything and the end is stored
  // empty.
  TypeAdresseIP dernier = regle.IPDebut.Dernier();
  dernier.Prefixe = 0;
  if (fiche_parametre_securite::Comparer(fin, dernier) == 0)
    fin = TypeAdresseIP();
  else if (TypeAdresseIP premier = regle.IPDebut.Premier(); (premier.Prefixe = 0, fiche_parametre_securite::Comparer(fin, premier) < 0))
  {
    regle.IPDebut = fin;
    fin = dernier;
  }
  if (!fin.EstVide())
  {
    // With an explicit end the start is a single address, so its prefix must go, or it would still
    // describe a block.
    regle.IPDebut.Prefixe = 0;
    const std::vector<TypeAdresseIP> blocs = TypeAdresseIP::ConvertirInterval(regle.IPDebut, fin);
    if (blocs.size() == 1)
    {
      regle.IPDebut = blocs.front().Premier();
      fin = TypeAdresseIP();
    }
  }
  regle.IPFin = fin;
  // The kind comes from the list, so in the right-hand list a new rule is controlled or forbidden
  // according to the mode shown at that moment.
  regle.Genre = static_cast<TypeParametreSecuriteClientServeur>(AListe->Tag());
  // An equal rule elsewhere goes first; the edited one is then replaced, or the rule added.
  TypeIPBlackListage editee;
  // A position of 0 or -1 means a new rule. The upper bound refuses a position that the table no
  // longer has.
  const bool edition = FNumeroEdition > 0 && FNumeroEdition <= FTable->Nombre();
  // Copied before anything is removed: removing an equal rule can shift the edited one, so it is
  // searched again by value. With the equal rule at 1 and the edited one at 3, the edited one is
  // at 2 after the first removal.
  if (edition) editee = FTable->Regle(FNumeroEdition);
  // An equal rule that is the edited one itself is left for the next step, which removes it before
  // it is added again; removing it here as well would search for a rule already gone.
  if (const std::int32_t egale = FTable->Trouver(regle); egale != 0 && egale != FNumeroEdition) FTable->Supprimer(egale);
  if (edition)
    if (const std::int32_t p = FTable->Trouver(editee)) FTable->Supprimer(p);
  FTable->Ajouter(regle);
  FRegleEdition = TypeIPBlackListage{};
  // With no list the drawing stops using the draft. This matters because MettreAJourNombreLignes
  // sets FNumeroEdition to 0, the value that stands for a new rule.
  FListeEdition = nullptr;
  MettreAJourNombreLignes();
  // After the row count, since the line to select may be one that has just been added.
  SelectionnerRegle(AListe, regle);
  SurModificationDonnees();
  // False although the rule was accepted: it is complete, so the edit must not go on to another
  // cell.
  return false;
}

// Runs the whole edit of one cell: opens the input on the text given by CommencerEdition, then
// hands what was typed to ValiderSaisie. True sends the grid on to the next cell.
bool TFicheParametreSecuriteClientServeur::EditerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ACol,
                                                         std::int32_t ARow, TypeToucheDeValidation& ATouche)
{
  // The column knows its inner grid, whose parent is the list that carries the Tag. The cast gives
  // null for any other parent, and the edit is then refused.
  auto* liste = dynamic_cast<TKVSkinListe*>(AColonne.Grille() ? AColonne.Grille()->parentWidget() : nullptr);
  if (!liste || AColonne.Colonne() == colPrefixe) return false;
  std::string texte = CommencerEdition(liste, AColonne.Colonne(), ARow);
  // Holds off Actualiser and late answers of ChargerParametres, which would replace the table
  // under the open input and make FNumeroEdition point to another rule.
  FEditionEnCours = true;
  struct TFin
  {
    bool& E;
    // Lowers the flag on every way out, exceptions included. The return expression is evaluated
    // before this runs, so ValiderSaisie still works under the flag.
    ~TFin() { E = false; }
  } fin{FEditionEnCours};
  if (!OuvrirSaisieSurCellule(AColonne.Grille(), ACol, ARow, 45, true,
                              false, nullptr, ATouche, texte, nullptr))
    return false;
  // The edit goes on to the next cell while a start is there.
  return ValiderSaisie(liste, AColonne.Colonne(), texte) && !FRegleEdition.IPDebut.EstVide();
}

// ---------------------------------------------------------------------------
// Drawing.

void TFicheParametreSecuriteClientServeur::DessinerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ARow,
                                                           const TRect& ARect, bool ASelectionnee)
{
  TKovalinListe* g = AColonne.Grille();
  auto* liste = dynamic_cast<TKVSkinListe*>(g ? g->parentWidget() : nullptr);
  if (!liste) return;
  std::int32_t index = 0;
  TypeIPBlackListage regle = RegleLigne(liste, ARow, &index);
  // The row holds no rule of this kind, so nothing is drawn.
  if (index == 0) return;
  // The row being edited shows the draft, so a start just typed is visible while the end is still
  // being entered, before the table has it.
  if (liste == FListeEdition && index == FNumeroEdition) regle = FRegleEdition;
  const std::int32_t tag = static_cast<std::int32_t>(liste->Tag());
  TCanvas& canvas = g->GetCanvasCourant();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  // A selected row takes the selection's text colour: blue or red on the selection's green
  // or grey read at 2.6:1 and less (each list holds one kind of address anyway).
  canvas.Font().SetColor(ASelectionnee ? CouleurTexteSelection()
                         : tag == ParametreSecurite_AdressePrivilegiee ? fiche_parametre_securite::Bleu()
                         : tag == ParametreSecurite_AdresseInterdite   ? fiche_parametre_securite::Rouge()
                                                                       : fiche_parametre_securite::Vert());
  // No background behind the text, so that what is already painted in the cell, the selection
  // included, stays visible.
  canvas.Brush().Style = bsClear;
  const std::string texte = AColonne.Colonne() == colIP1 ? regle.IPDebut.EnChaine()
                            : AColonne.Colonne() == colIP2 ? fiche_parametre_securite::FinAffichee(regle).EnChaine()
                                                           : std::string();
  // A copy, because the list's own rectangle must not be changed by the margin.
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  // DT_END_ELLIPSIS ends a text too wide for the cell with dots, which a long IPv6 address in a
  // narrow list may need.
  canvas.DrawText(texte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TFicheParametreSecuriteClientServeur::DessinerCelluleTitre(TInfoColonneListeCommune& AColonne, const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  if (!g) return;
  TCanvas& canvas = g->GetCanvasCourant();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  canvas.Brush().Style = bsClear;
  // Columns other than the two addresses are headed by the slash that separates an address from
  // its prefix.
  const std::string texte = AColonne.Colonne() == colIP1   ? LoadResString(FicheParametreSecurite_RS_TitreDe)
                            : AColonne.Colonne() == colIP2 ? LoadResString(FicheParametreSecurite_RS_TitreA)
                                                           : std::string("/");
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.DrawText(texte, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TFicheParametreSecuriteClientServeur::DessinerCelluleCreation(TInfoColonneListeCommune& AColonne, const TRect& ARect)
{
  TKovalinListe* g = AColonne.Grille();
  auto* liste = dynamic_cast<TKVSkinListe*>(g ? g->parentWidget() : nullptr);
  // A single cell of the creation line is handled here, that of the start: the end is entered in
  // its own input.
  if (!liste || AColonne.Colonne() != colIP1) return;
  // While a new start is typed, it shows in place of the invitation.
  if (liste != FListeEdition || FNumeroEdition != 0 || FRegleEdition.IPDebut.EstVide()) return;
  TCanvas& canvas = g->GetCanvasCourant();
  canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
  canvas.Brush().Style = bsClear;
  TRect r = ARect;
  r.Left += g->GetMargeCellule();
  canvas.DrawText(FRegleEdition.IPDebut.EnChaine(), r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The text that follows the mouse when a line is dragged. ALigne counts from 1; a line without a
// rule gives an empty text.
std::string TFicheParametreSecuriteClientServeur::TexteFantome(const TKVSkinListe* AListe, std::int32_t ALigne) const
{
  std::int32_t index = 0;
  const TypeIPBlackListage regle = RegleLigne(AListe, ALigne + AListe->FixedRows() - 1, &index);
  if (index == 0) return {};
  // Uses the stored end, not the one worked out by FinAffichee, so a block appears as its start
  // alone and a range as two addresses.
  return regle.IPFin.EstVide() ? regle.IPDebut.EnChaine() : regle.IPDebut.EnChaine() + " - " + regle.IPFin.EnChaine();
}

// ---------------------------------------------------------------------------
// Journal source.

TRef<IDOMDocument> TFicheParametreSecuriteClientServeur::GetDocumentJournal(const std::vector<std::string>& ACategories,
                                                                           std::int32_t AIndiceJournal)
{
  // The direct reading: the service is called and its text parsed before returning, so the calling
  // thread waits for the server. Null means no cache, no peer or no such service;
  // LireDocumentJournal is the form that does not wait.
  TRef<IInterlocuteur> pair;
  if (!FCache || !FCache->GetInterlocuteur(pair) || !pair) return nullptr;
  TRef<IServiceFournisseurJournalEvenements> service = pair->GetListeProxies().TryService<IServiceFournisseurJournalEvenements>();
  if (!service) return nullptr;
  return ChargerDocumentDom(service->GetJournal(ACategories, AIndiceJournal));
}

namespace fiche_parametre_securite
{
// Finds the peer's journal service for the two deferred readings below. It answers null as soon as
// one link is absent, and the caller then takes the inherited path.
TRef<IServiceFournisseurJournalEvenements> ServiceJournaux(TGestionCacheParametresSecurite* ACache)
{
  TRef<IInterlocuteur> pair;
  if (!ACache || !ACache->GetInterlocuteur(pair) || !pair) return nullptr;
  return pair->GetListeProxies().TryService<IServiceFournisseurJournalEvenements>();
}

}  // namespace fiche_parametre_securite

// Reads the journal without waiting: the cache carries the call and ASuite receives the document
// later. ASuite is moved on each path, so it must not be used after either call.
void TFicheParametreSecuriteClientServeur::LireDocumentJournal(const std::vector<std::string>& ACategories,
                                                              std::int32_t AIndiceJournal, TSuiteDocumentJournal ASuite)
{
  TRef<IServiceFournisseurJournalEvenements> service = fiche_parametre_securite::ServiceJournaux(FCache);
  if (!service)
  {
    // Without the service the inherited version takes over with the same continuation, so the
    // journal is not left without a reader.
    ISourceJournalEvenements::LireDocumentJournal(ACategories, AIndiceJournal, std::move(ASuite));
    return;
  }
  // The service answers with text; SuiteTexteVersDocument wraps the continuation so that it gets a
  // parsed document. Passing through the cache makes the call count among those of the security
  // subject.
  FCache->AppelerSur(service, &IServiceFournisseurJournalEvenements::GetJournal,
                     SuiteTexteVersDocument(std::move(ASuite)), ACategories, AIndiceJournal);
}

void TFicheParametreSecuriteClientServeur::LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur,
                                                                 TSuiteDocumentJournal ASuite)
{
  // Follows the same path as LireDocumentJournal, with a descriptor of the extraction in place of
  // categories and an index.
  TRef<IServiceFournisseurJournalEvenements> service = fiche_parametre_securite::ServiceJournaux(FCache);
  if (!service)
  {
    ISourceJournalEvenements::LireDocumentExtraction(ADescripteur, std::move(ASuite));
    return;
  }
  FCache->AppelerSur(service, &IServiceFournisseurJournalEvenements::GetExtractionJournal,
                     SuiteTexteVersDocument(std::move(ASuite)), ADescripteur);
}

TRef<IDOMDocument> TFicheParametreSecuriteClientServeur::GetDocumentExtraction(
    const std::vector<TypeChampDescripteur>& ADescripteur)
{
  // The waiting form of LireDocumentExtraction, with the same null results as GetDocumentJournal.
  TRef<IInterlocuteur> pair;
  if (!FCache || !FCache->GetInterlocuteur(pair) || !pair) return nullptr;
  TRef<IServiceFournisseurJournalEvenements> service = pair->GetListeProxies().TryService<IServiceFournisseurJournalEvenements>();
  if (!service) return nullptr;
  return ChargerDocumentDom(service->GetExtractionJournal(ADescripteur));
}

// ---------------------------------------------------------------------------
// Layout.

void TFicheParametreSecuriteClientServeur::resizeEvent(QResizeEvent* AEvenement)
{
  TKVSkinFrame::resizeEvent(AEvenement);
  if (FControles && FPageControlSecurite) Disposer();
}

bool TFicheParametreSecuriteClientServeur::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // Not before every control exists.
  if (FControles && FControles->CheckBoxEchangeDataInterdireClient && AObjet == FControles->KVSkinPanelTop &&
      AEvenement->type() == QEvent::Resize)
    DisposerOnglet();
  // The event goes on in every case: the filter watches the resize and does not consume it.
  return TKVSkinFrame::eventFilter(AObjet, AEvenement);
}

// Shares the width between the two address columns, after leaving room for the vertical bar. A
// list 216 pixels wide with a 16 pixel bar gives 100 each; below 40 the columns stop shrinking.
void TFicheParametreSecuriteClientServeur::ListeResize(TKVSkinListe* AListe)
{
  // The columns exist only after CreerColonnes, while the layout can run before it.
  if (AListe->GetNombreColonnes() < 2) return;
  const std::int32_t largeur = std::max(40, (AListe->width() - AListe->GetVerticalBarThickness()) / 2);
  AListe->SetLargeurParNumero(0, largeur);
  AListe->SetLargeurParNumero(1, largeur);
}

// Places everything from top to bottom: title, level group, write mark, tabs. y carries the height
// used so far, and hidden parts take none. Visibility must therefore be settled before the call,
// as PageControlSecuriteChange and AfficherSaisies do.
void TFicheParametreSecuriteClientServeur::Disposer()
{
  TControles& c = *FControles;
  const std::int32_t m = ScaleToDPI(6);
  const std::int32_t hLigne = ScaleToDPI(20);
  std::int32_t y = 0;
  // isHidden tells whether the title was hidden on purpose; it does not depend on the window being
  // on screen, so the layout is right before the first display too.
  const std::int32_t hTitre = FORBPanelTitre->isHidden() ? 0 : ScaleToDPI(30);
  FORBPanelTitre->setGeometry(0, 0, width(), hTitre);
  c.ORBPanelConteneur->setGeometry(0, hTitre, width(), std::max(0, height() - hTitre));
  const std::int32_t lc = c.ORBPanelConteneur->width();
  if (!c.GroupBoxNiveauSecurite->isHidden())
  {
    const std::int32_t hGroupe = ScaleToDPI(150);
    c.GroupBoxNiveauSecurite->setGeometry(m, m, lc - 2 * m, hGroupe);
    const std::int32_t lTrack = ScaleToDPI(260);
    TKVLabel* niveaux[] = {c.LabelTexteNiveauDesactive, c.LabelTexteNiveauFaible, c.LabelTexteNiveauMoyen,
                           c.LabelTexteNiveauEleve};
    // The current level's caption turns bold: each is measured so.
    auto largeurLibelle = [](const TKVLabel* ALabel) {
      // Measured in bold whatever the present style, so that the captions neither move nor get cut
      // when the level changes.
      QFont gras = ALabel->font();
      gras.setBold(true);
      return QFontMetrics(gras).horizontalAdvance(ALabel->text()) + ScaleToDPI(4);
    };
    // Each level's caption centred under its tick; the slider moves right as far as the first
    // caption needs to stay in the group.
    FTrackBarNiveauSecurite->setGeometry(m * 2, ScaleToDPI(24), lTrack, ScaleToDPI(30));
    // The slider got its size just above because PositionGraduation needs it. With a margin of 6,
    // a first caption 60 wide and its tick at 10, x is max(12, 6 + 30 - 10) = 26: the caption then
    // starts at 26 + 10 - 30 = 6, exactly on the margin.
    const std::int32_t xTrack =
        std::max(m * 2, m + largeurLibelle(niveaux[0]) / 2 - PositionGraduation(FTrackBarNiveauSecurite, 1));
    FTrackBarNiveauSecurite->move(xTrack, FTrackBarNiveauSecurite->y());
    for (std::int32_t i = 0; i < 4; ++i)
    {
      niveaux[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      const std::int32_t l = largeurLibelle(niveaux[i]);
      // The tick's x is relative to the slider, so the slider's own position is added to reach the
      // group's coordinates.
      const std::int32_t centre = xTrack + PositionGraduation(FTrackBarNiveauSecurite, i + 1);
      niveaux[i]->setGeometry(centre - l / 2, ScaleToDPI(56), l, hLigne);
    }
    const std::int32_t x = xTrack + lTrack + m * 2;
    // The texts take what is left to the right of the slider, with a floor of 50 so that a narrow
    // window does not give a negative width.
    const std::int32_t lt = std::max(50, c.GroupBoxNiveauSecurite->width() - x - m);
    FLabelTitreTexteNiveauSecurite->setGeometry(x, ScaleToDPI(22), lt, hLigne);
    c.LabelProtectionDesIdentifiants->setGeometry(x, ScaleToDPI(22) + hLigne, lt, hLigne * 2);
    c.LabeljournalisationSaturation->setGeometry(x, ScaleToDPI(22) + hLigne * 3, lt, hLigne * 2);
    c.LabelLimitationDuNombreDeTentative->setGeometry(x, ScaleToDPI(22) + hLigne * 5, lt, hLigne);
    y = m + hGroupe + m;
  }
  if (!FLabelSaisies->isHidden())
  {
    FLabelSaisies->setGeometry(m, y, lc - 2 * m, hLigne * 2);
    y += hLigne * 2 + m;
  }
  // The tabs take the remaining height. With the level group and the mark both hidden, y is still
  // 0 and they start at the top.
  FPageControlSecurite->setGeometry(m, y, lc - 2 * m, std::max(0, c.ORBPanelConteneur->height() - y - m));
  // Called directly because the sheet may keep its size, and then no Resize reaches eventFilter,
  // although panels inside it may have been shown or hidden.
  DisposerOnglet();
}

void TFicheParametreSecuriteClientServeur::DisposerOnglet()
{
  // The address management tab, at the size its sheet has.
  TControles& c = *FControles;
  const std::int32_t m = ScaleToDPI(6);
  const std::int32_t hLigne = ScaleToDPI(20);
  const std::int32_t lTop = c.KVSkinPanelTop->width();
  const std::int32_t hTop = c.KVSkinPanelTop->height();
  std::int32_t lApplications = 0;
  if (!FGroupBoxAdresseApplications->isHidden())
  {
    // The applications take 8/25 of the width left by three margins. For 768 pixels and margins of
    // 6 that is 750 * 8 / 25 = 240; the addresses get 768 - 12 - 246 = 510, and 6 + 510 + 6 + 240
    // + 6 makes 768 again.
    lApplications = (lTop - 3 * m) * 8 / 25;
    // Starts one line lower than the address group, which leaves room for the check box placed
    // above it.
    FGroupBoxAdresseApplications->setGeometry(lTop - m - lApplications, m + hLigne, lApplications, hTop - 2 * m - hLigne);
    FCheckBoxAdresseApplication->setGeometry(FGroupBoxAdresseApplications->x() + 6, m, lApplications - 6, hLigne);
    // Only the panels not hidden share the height, in this order from the top. The test on an
    // empty vector avoids a division by zero.
    std::vector<TKVCustomSkinPanel*> panneaux;
    for (TKVCustomSkinPanel* p : {c.PanelZororo, c.PanelServeurHttp, c.PanelServeur, c.PanelServiceWeb, c.PanelEchangeData})
      if (!p->isHidden()) panneaux.push_back(p);
    if (!panneaux.empty())
    {
      const std::int32_t h = (FGroupBoxAdresseApplications->height() - ScaleToDPI(20)) / static_cast<std::int32_t>(panneaux.size());
      std::int32_t yp = ScaleToDPI(20);
      for (TKVCustomSkinPanel* p : panneaux)
      {
        p->setGeometry(m, yp, lApplications - 2 * m, h);
        yp += h;
      }
    }
  }
  // With the applications hidden, lApplications is still 0 and the addresses take the width
  // between the two outer margins.
  const std::int32_t lAdresses = lTop - 2 * m - (lApplications ? lApplications + m : 0);
  c.KVSkinGroupBoxAdressesIP->setGeometry(m, m, lAdresses, hTop - 2 * m);
  const std::int32_t lg = c.KVSkinGroupBoxAdressesIP->width() - 2 * m;
  c.LabelInfoFonctionnementMode->setGeometry(m, ScaleToDPI(18), lg, hLigne * 2);
  c.KVSkinPanelChoixMode->setGeometry(m, ScaleToDPI(18) + hLigne * 2, lg, hLigne + 4);
  FRadioButtonInterdireParDefaut->setGeometry(0, 2, lg / 2, hLigne);
  FRadioButtonControlerParDefaut->setGeometry(lg / 2, 2, lg / 2, hLigne);
  const std::int32_t yPanneaux = ScaleToDPI(18) + hLigne * 3 + m;
  // A floor keeps the lists usable in a low window; the panels may then reach past the bottom of
  // the group.
  const std::int32_t hPanneaux = std::max(ScaleToDPI(80), c.KVSkinGroupBoxAdressesIP->height() - yPanneaux - m);
  c.KVSkinPanelPriviligies->setGeometry(m, yPanneaux, lg / 2 - m / 2, hPanneaux);
  c.KVSkinPanelControles->setGeometry(m + lg / 2 + m / 2, yPanneaux, lg / 2 - m / 2, hPanneaux);
  for (auto [p, titre, info, liste] :
       {std::tuple{c.KVSkinPanelPriviligies, c.LabelAdressesPrivilegiees, c.LabelInfoPrivilegiees,
                   FListeAdressesPrivilegieesClient},
        std::tuple{c.KVSkinPanelControles, c.LabelAdressesControlees, c.LabelInfoControlees,
                   FListeAdressesControleesOuInterditesClient}})
  {
    titre->setGeometry(0, 0, p->width(), hLigne);
    info->setGeometry(0, hLigne, p->width(), hLigne);
    liste->setGeometry(0, hLigne * 2 + 2, p->width(), std::max(ScaleToDPI(60), p->height() - hLigne * 2 - 2));
  }
  // These four panels are built alike: caption on top, one box at the bottom, and the list in
  // between. The server's panel has more boxes and is handled apart below.
  for (auto [p, titre, liste, boite] :
       {std::tuple{c.PanelZororo, c.LabelAutoriserZororo, c.ListeIPZororoAutorisees, c.CheckBoxZororoInterdireClient},
        std::tuple{c.PanelServeurHttp, c.LabelAutoriserPointNet, c.ListeIPPointNetAutorisees,
                   c.CheckBoxPointNetInterdireClient},
        std::tuple{c.PanelServiceWeb, c.LabelAutoriserServiceWeb, c.ListeIPServiceWebAutorisees,
                   c.CheckBoxServiceWebInterdireClient},
        std::tuple{c.PanelEchangeData, c.LabelAutoriserEchangeData, c.ListeIPEchangeDataAutorisees,
                   c.CheckBoxEchangeDataInterdireClient}})
  {
    titre->setGeometry(0, 0, p->width(), hLigne);
    // Two lines are kept out of the list's height, one for the caption and one for the box.
    liste->setGeometry(0, hLigne, p->width(), std::max(ScaleToDPI(40), p->height() - hLigne * 2 - 2));
    boite->setGeometry(0, p->height() - hLigne, p->width(), hLigne);
  }
  {
    TKVCustomSkinPanel* p = c.PanelServeur;
    c.LabelAutoriserServeur->setGeometry(0, 0, p->width(), hLigne);
    // Three lines at the bottom: the caption, then two rows of two boxes. With the panel's own
    // caption that makes the four lines taken off the list's height.
    c.PanelServeurInterdirePour->setGeometry(0, p->height() - hLigne * 3, p->width(), hLigne * 3);
    c.ListeIPServeurAutorisees->setGeometry(0, hLigne, p->width(), std::max(ScaleToDPI(40), p->height() - hLigne * 4));
    const std::int32_t lp = p->width() / 2;
    c.LabelInterdireCesAdressesPour->setGeometry(0, 0, p->width(), hLigne);
    c.CheckBoxServeurInterdireClient->setGeometry(0, hLigne, lp, hLigne);
    c.CheckBoxServeurInterdireServeurhttp->setGeometry(lp, hLigne, lp, hLigne);
    c.CheckBoxServeurInterdireServiceWeb->setGeometry(0, hLigne * 2, lp, hLigne);
    c.CheckBoxServeurInterdireEchangeData->setGeometry(lp, hLigne * 2, lp, hLigne);
  }
  // Last, because the column widths are worked out from the list widths just set.
  for (TKVSkinListe* l : Listes()) ListeResize(l);
}

// ---------------------------------------------------------------------------

TFicheParametreSecuriteClientServeurAS::TFicheParametreSecuriteClientServeurAS(
    QWidget* AOwner, TGestionServeurAdministre* AEntite, IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
    const TypeGenresApplicationKovalin& AApplications, const std::string& AIdentifiantAide)
    : TFicheParametreSecuriteClientServeur(AOwner), FEntite(AEntite)
{
  SetName("FicheParametreSecuriteClientServeurAS");
  // Called from this constructor's body, once FEntite is set, because Initialiser asks EtatSuivi,
  // which reads it. Without an entity the cache is null and the screen shows empty values.
  Initialiser(FEntite ? FEntite->GetObjet<TGestionCacheParametresSecurite>() : nullptr,
              FEntite ? FEntite->InformationApplicationServeur() : nullptr, ASessions, AAttente, AApplications,
              AIdentifiantAide, false);
  if (FEntite)
  {
    // After Initialiser, so that a refresh asked by the entity finds the screen complete. The
    // destructor must withdraw it with the same arguments.
    FEntite->AbonnerActualisable(this, false);
    // Busy while its calls are in flight; the connections panel shows the cache once it is read again.
    new TOccupationEcran(this, &FEntite->Etat(), {TypeSujetServeur::Securite}, [this] {
      if (PanneauConnexions() && Cache()) PanneauConnexions()->Afficher(Cache());
    });
  }
}

// Null without an entity: Initialiser then leaves the journal without a state to follow.
TEtatServeurAdministre* TFicheParametreSecuriteClientServeurAS::EtatSuivi() const { return FEntite ? &FEntite->Etat() : nullptr; }

TFicheParametreSecuriteClientServeurAS::~TFicheParametreSecuriteClientServeurAS()
{
  // Done in this destructor, before the base one takes the screen apart, so that the entity cannot
  // refresh a screen half destroyed.
  if (FEntite) FEntite->DesabonnerActualisable(this, false);
}

// Keeps what the screen will need until Instancier is called; no widget is created here.
TInstanciateurFrameParametreSecuriteClientServeurAS::TInstanciateurFrameParametreSecuriteClientServeurAS(
    TEntiteAdministrable* AEntite, IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
    const TypeGenresApplicationKovalin& AApplications, std::string AIdentifiantAide)
    : TInstanciateurFrameAS(AEntite), FSessions(ASessions), FAttente(AAttente), FApplications(AApplications),
      FIdentifiantAide(std::move(AIdentifiantAide))
{
}

TKVSkinFrame* TInstanciateurFrameParametreSecuriteClientServeurAS::Instancier(QWidget* AOwner)
{
  // An entity of another type gives a null cast, which the screen accepts as having no server. The
  // new screen belongs to AOwner through Qt's parentage.
  return new TFicheParametreSecuriteClientServeurAS(AOwner, dynamic_cast<TGestionServeurAdministre*>(Entite()),
                                                    FSessions.get(), FAttente.get(), FApplications, FIdentifiantAide);
}
