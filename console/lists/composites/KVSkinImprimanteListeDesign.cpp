/*
 * Builds the print settings panel in code, keeps its layout up to date and works out the height it
 * needs. The constructor creates every control and applies the default switches; ParentRecu, run
 * once there is a parent, fills the tab strip. Loaded then fills the font, size and copy lists and
 * sets the captions. The property setters mostly keep their state in the controls' own hidden
 * flags and end in Reorganiser, which puts the blocks in order again. A resize also posts a
 * message that lays the whole tree out from the event loop.
 */
#include "console/lists/composites/KVSkinImprimanteListeDesign.h"

#include <QEvent>
#include <QTabWidget>

#include <algorithm>
#include <exception>

#include "console/printing/ChainesImpressionVCL.h"
#include "console/printing/ConvertisseurUnitesImp.h"
#include "console/printing/Imprimante.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVPanelTitre.h"

KV_CLASSE_IMPL(TPageControlHacked)
KV_CLASSE_IMPL(TKVSkinImprimanteListeDesign)

namespace
{
// Design pixels to pixels at the current DPI. A size read back from a control is already in screen
// pixels and must not go through it again.
std::int32_t S(std::int32_t AValeur) { return ScaleToDPI(AValeur); }

// Controls placed at an explicit top inside a group box go below its caption.
std::int32_t DecalageGroupe(QWidget* AParent)
{
  // 17 design pixels leave room for the caption. The size list given a top of 23 in the font group
  // lands at 23 + 17 = 40, while the same top in a plain panel stays 23.
  return dynamic_cast<TKVCustomGroupBox*>(AParent) ? 17 : 0;
}

template <class T>
T* Nommer(T* AControle, const char* ANom)
{
  // Sets the control library's name and Qt's object name to the same text, then hands the control
  // back, so that a creation routine can wrap its new expression in this call. The text is read as
  // Latin-1.
  AControle->SetName(ANom);
  AControle->setObjectName(QString::fromLatin1(ANom));
  return AControle;
}

// A position in design pixels; width or height 0 keeps the control's own.
void Placer(TKVControle* AControle, QWidget* AParent, std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth = 0,
            std::int32_t AHeight = 0)
{
  QWidget* w = AControle->Widget();
  // The width and height read from the widget are already in screen pixels, so only the given ones
  // are scaled.
  AControle->SetBounds(S(ALeft), S(ATop + DecalageGroupe(AParent)), AWidth ? S(AWidth) : w->width(),
                       AHeight ? S(AHeight) : w->height());
}

// Margins come in design pixels and are scaled here. They are set before the alignment, so that a
// layout started by SetAlign already finds them. Without margins the control's margin setting is
// left as it is.
void Aligner(TKVControle* AControle, TAlign AAlign, const TMargins* AMarges)
{
  if (AMarges)
  {
    AControle->SetMargins(TMargins{S(AMarges->Left), S(AMarges->Top), S(AMarges->Right), S(AMarges->Bottom)});
    AControle->SetAlignWithMargins(true);
  }
  AControle->SetAlign(AAlign);
}

// ---- The creation routines: owner and parent, name, place, fixed settings per kind ----

TKVRadioButton* Radio(QWidget* AParent, const char* ANom, const char* ACaption, std::int32_t ALeft, std::int32_t ATop,
                      bool AVisible = true)
{
  auto* c = Nommer(new TKVRadioButton(AParent), ANom);
  c->SetCaption(ACaption);
  Placer(c, AParent, ALeft, ATop);
  // As long as the parent is not shown, this only sets the control's own flag; a control marked
  // visible appears together with its parent.
  c->setVisible(AVisible);
  return c;
}

TKVComboBox* Combo(QWidget* AParent, const char* ANom, std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth,
                   bool ATrie = true)
{
  auto* c = Nommer(new TKVComboBox(AParent), ANom);
  c->SetStyle(csDropDownList);
  // Number lists are created unsorted: sorted as text, 10 would come before 2, and the code that
  // selects a size or a copy count by its index would pick the wrong item.
  c->SetSorted(ATrie);
  Placer(c, AParent, ALeft, ATop, AWidth);
  return c;
}

TKVEdit* Edit(QWidget* AParent, const char* ANom, std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth)
{
  auto* c = Nommer(new TKVEdit(AParent), ANom);
  Placer(c, AParent, ALeft, ATop, AWidth);
  return c;
}

TKVNumericEdit* Numerique(QWidget* AParent, const char* ANom, std::int32_t ALeft, std::int32_t ATop)
{
  // Used for the four page margins, whose group is captioned in centimetres: a decimal number from
  // 0 to 99.
  auto* c = Nommer(new TKVNumericEdit(AParent), ANom);
  c->SetValueType(vtFloat);
  c->SetMinValue(0);
  c->SetMaxValue(99);
  c->SetDecimal(2);
  c->SetShowDigits(true);
  Placer(c, AParent, ALeft, ATop, 33);
  return c;
}

TKVLabel* Label(QWidget* AParent, const char* ANom, const char* ACaption, std::int32_t ALeft, std::int32_t ATop,
                bool AVisible = true)
{
  auto* c = Nommer(new TKVLabel(AParent), ANom);
  c->SetCaption(ACaption);
  Placer(c, AParent, ALeft, ATop);
  c->setVisible(AVisible);
  return c;
}

TKVLabel* LabelAligne(QWidget* AParent, const char* ANom, const char* ACaption, std::int32_t AMargeGauche)
{
  auto* c = Nommer(new TKVLabel(AParent), ANom);
  c->SetCaption(ACaption);
  // Only the left margin is set. The place among the other left-aligned controls of the row is
  // settled later by OrdonnerControlesAlignes.
  const TMargins m{AMargeGauche, 0, 0, 0};
  Aligner(c, alLeft, &m);
  return c;
}

TKVGroupBox* Groupe(QWidget* AParent, const char* ANom, const char* ACaption, TAlign AAlign, const TMargins& AMarges,
                    std::int32_t ATaille)
{
  auto* c = Nommer(new TKVGroupBox(AParent), ANom);
  // One space on each side keeps the frame line off the text, as Titre does when the captions are
  // loaded again. An empty caption stays really empty instead of becoming two spaces.
  c->SetCaption(*ACaption ? std::string(" ") + ACaption + " " : std::string());
  c->SetDoubleBuffered(true);
  // ATaille is the width of a group aligned to a side and the height of one aligned to the top or
  // bottom. For alClient the layout decides both, which is why the orientation group passes 0.
  if (AAlign == alLeft || AAlign == alRight)
    c->resize(S(ATaille), c->height());
  else
    c->resize(c->width(), S(ATaille));
  Aligner(c, AAlign, &AMarges);
  return c;
}

// Check boxes align with a left margin of 6; the caption-only kind sizes itself and wraps
// its caption when its parent's width runs short.
TKVCheckBox* Coche(QWidget* AParent, const char* ANom, const char* ACaption, TAlign AAlign = alNone)
{
  auto* c = Nommer(new TKVCheckBox(AParent), ANom);
  c->SetCaption(ACaption);
  c->SetAutoSize(true);
  c->SetWordWrap(true);
  const TMargins m{6, 0, 0, 0};
  // The left margin is set even for alNone; CocheEn then gives such a box its explicit place.
  Aligner(c, AAlign, &m);
  return c;
}

TKVCheckBox* CocheEn(QWidget* AParent, const char* ANom, const char* ACaption, std::int32_t ALeft, std::int32_t ATop,
                     bool AVisible = true)
{
  TKVCheckBox* c = Coche(AParent, ANom, ACaption);
  // No width is passed, so the box keeps the size it took from its caption. ConstruireEmail relies
  // on that when it places controls after the measured width of a box.
  Placer(c, AParent, ALeft, ATop);
  c->setVisible(AVisible);
  return c;
}

TKVButton* Bouton(QWidget* AParent, const char* ANom, const char* ACaption, TAlign AAlign, const TMargins& AMarges)
{
  auto* c = Nommer(new TKVButton(AParent), ANom);
  c->SetCaption(ACaption);
  Aligner(c, AAlign, &AMarges);
  return c;
}

TKVFlatBoutonImage* BoutonPlat(QWidget* AParent, const char* ANom, TAlign AAlign = alNone,
                               const TMargins* AMarges = nullptr)
{
  auto* c = Nommer(new TKVFlatBoutonImage(AParent), ANom);
  Aligner(c, AAlign, AMarges);
  return c;
}

TImage* Image(QWidget* AParent, const char* ANom, const char* ARessource, std::int32_t ALeft, std::int32_t ATop)
{
  auto* c = Nommer(new TImage(AParent), ANom);
  // Auto-size is on before the picture is loaded and Placer receives no size, so the control keeps
  // the size of its picture.
  c->SetStretch(false);
  c->SetAutoSize(true);
  c->ChargerRessource(ARessource);
  Placer(c, AParent, ALeft, ATop);
  return c;
}

TKVPanelTitre* PanelTitre(QWidget* AParent, const char* ANom, const char* ACaption, TAlign AAlign,
                          std::int32_t AHauteur)
{
  auto* c = Nommer(new TKVPanelTitre(AParent), ANom);
  c->SetCaption(ACaption);
  // Only the height is set; the width comes from the alignment.
  c->resize(c->width(), S(AHauteur));
  Aligner(c, AAlign, nullptr);
  return c;
}

// A skinned panel; its caption is shown only when not empty.
TKVSkinPanel* Panel(QWidget* AParent, const char* ANom, TAlign AAlign, const TMargins* AMarges, std::int32_t ALeft,
                    std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight, const char* ACaption = "")
{
  auto* c = Nommer(new TKVSkinPanel(AParent), ANom);
  if (*ACaption)
  {
    c->SetCaption(ACaption);
    c->SetShowCaption(true);
  }
  // Unlike Placer, this adds no room for a group box caption: the panels created inside group
  // boxes are placed by their alignment. A height of 0 makes a spacer that takes no room until it
  // is given one.
  c->SetBounds(S(ALeft), S(ATop), S(AWidth), S(AHeight));
  Aligner(c, AAlign, AMarges);
  return c;
}

// The height of a control with its margins when it aligns with them.
std::int32_t HauteurAvecMarges(const QWidget* AControle)
{
  // The height and the margins are both in screen pixels by now, so they add up without scaling.
  // The const_cast only serves the lookup; nothing is changed through it.
  std::int32_t h = AControle->height();
  if (const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle)); c && c->AlignWithMargins())
    h += c->Margins().Top + c->Margins().Bottom;
  return h;
}

// The aligned controls of a container and of every container below it, top-down. Containers
// sized while hidden (the panel before its form shows, a tab sheet behind another) keep
// their children's layout of that time: the panel lays its tree out again when shown and
// a tab sheet when brought to the front.
void RealignerArbre(QWidget* AConteneur)
{
  // Accepts null, so callers can pass the tab control's current page without a test even when it
  // has none.
  if (!AConteneur) return;
  // The container's own children come first: the next level is laid out inside the sizes they have
  // just received.
  TKVControle::AlignerControles(AConteneur);
  // Separate windows, hidden widgets and widgets that are not controls of the library end their
  // branch. The tab sheets sit inside the tab widget's internal stack, which is a plain Qt widget,
  // so a walk from the panel does not reach them; this is why the current sheet is passed in
  // separately elsewhere.
  for (QObject* o : AConteneur->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden() && TKVControle::De(w))
      RealignerArbre(w);
}

// Turns a loaded text such as "Nom" into "Nom :".
std::string AvecDeuxPoints(const TResourceString& ARessource) { return LoadResString(ARessource) + " :"; }
std::string Titre(const TResourceString& ARessource) { return " " + LoadResString(ARessource) + " "; }
}  // namespace

// ===================================== Construction =====================================

TKVSkinImprimanteListeDesign::TKVSkinImprimanteListeDesign(QWidget* AParent) : TKVCustomSkinPanel(AParent)
{
  SetName("KVSkinImprimanteListeDesign");
  SetPadding(TPadding{S(3), S(3), S(3), S(3)});
  resize(S(620), S(560));
  // Creates every control first: the switches below act directly on the controls and would find
  // null pointers without it.
  Construire();
  // The defaults the switches apply.
  SetBoutonsVisible(EnsembleBoutons(BoutonFermer) | EnsembleBoutons(BoutonApercu) | EnsembleBoutons(BoutonImprimer));
  // In the form designer these switches are not applied, so the controls stay as Construire leaves
  // them.
  if (!EnEtat(csDesigning))
  {
    SetAffichageUnDocumentParRessource(false);
    SetAffichagePDFUnDocumentParRessource(false);
    SetAffichageEmailApercuDansLeCorpsDuMail(true);
    SetAffichageAdapterLisibiliteNoirEtBlanc(false);
    SetAvecChoixDonnees(true);
  }
  // Set only now. Before this, Reorganiser returns at once and event() and resizeEvent() do no
  // layout, so the setters above can call Reorganiser on a panel that is not finished.
  FConstruit = true;
  // A parent given to the constructor was set before FConstruit, so event() has not handled it.
  // Without a parent, this step waits for the ParentChange event.
  if (parentWidget()) ParentRecu();
}

TKVSkinImprimanteListeDesign::~TKVSkinImprimanteListeDesign()
{
  CommencerDestruction();
  // The transfer list outlives this object's members (Qt frees children last): it calls
  // none of the panel's handlers from here on.
  if (FEdtSelection)
  {
    // Every handler set by RelierTransfert captures this object. These seven resets match the
    // seven handlers set there; one more handler there needs its own reset here.
    FEdtSelection->SetOnListeChange({});
    FEdtSelection->SetSurRequetePassage({});
    FEdtSelection->SetSurAutoriserBoutonBas({});
    FEdtSelection->SetSurAutoriserBoutonHaut({});
    FEdtSelection->SetOnMoveItem({});
    FEdtSelection->SetSurInfoDragDestination({});
    FEdtSelection->SetSurInfoDragOrigine({});
  }
}

void TKVSkinImprimanteListeDesign::Construire()
{
  // Margins in design pixels; Aligner scales them when they are applied.
  const TMargins bas3{0, 0, 0, 3}, bas8{0, 0, 0, 8}, haut5{0, 5, 0, 0};

  // ---- From the top ----
  FPanelSurChoixDonnees = Panel(this, "PanelSurChoixDonnees", alTop, &bas3, 0, 0, 600, 0);
  // Panel has turned the margins on. An empty spacer must not take the room of its margins, so
  // they go off until SetHauteurEspaceur gives it a height. The two other spacer panels below are
  // treated the same way.
  FPanelSurChoixDonnees->SetAlignWithMargins(false);

  FGBRessAImprimer = Groupe(this, "GBRessAImprimer", "Données à imprimer", alTop, bas8, 45);
  FPanelRessAImprimer = Panel(FGBRessAImprimer, "PanelRessAImprimer", alTop, nullptr, 0, 0, 600, 20);
  const TMargins margesRadio{5, 0, 5, 5};
  // Each tuple carries the address of a member pointer, so the loop both creates the radio button
  // and stores it in its member.
  for (auto [membre, nom, caption] : {std::tuple{&FRBSelection, "RBSelection", "Sélection"},
                                      std::tuple{&FRBExtraction, "RBExtraction", "Extraction"},
                                      std::tuple{&FRBTout, "RBTout", "Tout"}})
  {
    *membre = Radio(FPanelRessAImprimer, nom, caption, 0, 0);
    // The position 0, 0 given at creation does not matter: the left alignment places the button.
    Aligner(*membre, alLeft, &margesRadio);
  }
  // Settles the order explicitly: the first control listed is the one nearest the edge they are
  // aligned to, here the left one.
  OrdonnerControlesAlignes({FRBSelection, FRBExtraction, FRBTout});
  // At least 20 design pixels high, and more when the radio buttons with their margins of 5 below
  // need it.
  FPanelRessAImprimer->resize(FPanelRessAImprimer->width(),
                              std::max(S(20), CalculerTailleMinimale(FPanelRessAImprimer, false).cy));
  const TMargins haut4{0, 4, 0, 0};
  FPanelDetailRessAImprimer = Panel(FGBRessAImprimer, "PanelDetailRessAImprimer", alBottom, &haut4, 0, 0, 600, 16);
  // Hidden until SetB_DetailRessources(true) shows it.
  FPanelDetailRessAImprimer->hide();
  FLabelTitreDetailRessources = LabelAligne(FPanelDetailRessAImprimer, "LabelTitreDetailRessources", "Détail :", 5);
  FLabelDetailRessources = LabelAligne(FPanelDetailRessAImprimer, "LabelDetailRessources", "", 5);
  OrdonnerControlesAlignes({FLabelTitreDetailRessources, FLabelDetailRessources});

  FPanelSousChoixDonnees = Panel(this, "PanelSousChoixDonnees", alTop, &bas8, 0, 0, 600, 0);
  FPanelSousChoixDonnees->SetAlignWithMargins(false);

  FGBSortieImpression = Groupe(this, "GBSortieImpression", "", alTop, bas8, 120);
  FGBSortieImpression->SetPadding(TPadding{S(3), S(3), S(3), S(3)});
  FPanelTypeSortie = PanelTitre(FGBSortieImpression, "PanelTypeSortie", "Type de sortie :", alTop, 24);
  // The last value of each tuple is the initial visibility: the iCal and Courrier choices are
  // created like the others but start hidden.
  for (auto [membre, nom, caption, visible] :
       {std::tuple{&FRBSortieImprimante, "RBSortieImprimante", "Imprimante", true},
        std::tuple{&FRBSortieEmail, "RBSortieEmail", "E-mail", true}, std::tuple{&FRBSortiePDF, "RBSortiePDF", "PDF", true},
        std::tuple{&FRBSortieIcal, "RBSortieIcal", "iCal", false},
        std::tuple{&FRBSortieCourrier, "RBSortieCourrier", "Courrier", false}})
  {
    *membre = Radio(FPanelTypeSortie, nom, caption, 0, 0);
    // The title panel itself puts the button beside its caption, which replaces the position 0, 0
    // given at creation.
    FPanelTypeSortie->AjouterControle(*membre, 0, 5);
    (*membre)->setVisible(visible);
  }
  // The blocks for the five kinds of output are all aligned alClient in the same group, so they
  // claim the same area: whoever shows one has to hide the others.
  ConstruireImprimante();
  ConstruireEmail();
  ConstruirePdf();
  FPanelIcal = Panel(FGBSortieImpression, "PanelIcal", alClient, nullptr, 0, 0, 600, 80);
  FIcalCBAvecDateDansNomFichier =
      CocheEn(FPanelIcal, "IcalCBAvecDateDansNomFichier", "Ajouter la date au nom du fichier", 10, 5);
  FIcalCBOuvertureDossier =
      CocheEn(FPanelIcal, "IcalCBOuvertureDossier", "Ouvrir le dossier à l'issue de la génération", 10, 25);
  FPanelCourrier = Panel(FGBSortieImpression, "PanelCourrier", alClient, nullptr, 0, 0, 600, 80);

  FPanelSousChoixCible = Panel(this, "PanelSousChoixCible", alTop, &bas8, 0, 0, 600, 0);
  FPanelSousChoixCible->SetAlignWithMargins(false);

  // ---- From the bottom ----
  FPanelBoutons = Panel(this, "PanelBoutons", alBottom, nullptr, 0, 0, 600, 30);
  const TMargins margesBouton{2, 3, 0, 0};
  FBoutonPrint = Bouton(FPanelBoutons, "BoutonPrint", "Imprimer", alRight, margesBouton);
  FBoutonPreview = Bouton(FPanelBoutons, "BoutonPreview", "Aperçu", alRight, margesBouton);
  FBoutonQuitter = Bouton(FPanelBoutons, "BoutonQuitter", "Fermer", alRight, margesBouton);
  // The window is looked up at each click, because the panel can change parent after it is built.
  // A window that is not a TKVCustomForm receives nothing. The button is the connection's context,
  // so the connection ends with it.
  QObject::connect(FBoutonQuitter, &QPushButton::clicked, FBoutonQuitter, [this] {
    if (auto* forme = dynamic_cast<TKVCustomForm*>(window())) forme->SetModalResult(mrCancel);
  });
  const TMargins haut3{0, 3, 0, 0};
  FBoutonFormatImpression =
      Bouton(FPanelBoutons, "BoutonFormatImpression", "Gestion des paramètres d'impression", alLeft, haut3);
  // The only button of the bar that is left out of the default set; ActualiserBoutons shows it
  // when the set contains it.
  FBoutonFormatImpression->hide();
  FPanelSousListe = Panel(this, "PanelSousListe", alBottom, &haut5, 0, 0, 600, 0);
  // Starts empty and hidden, like the next one. Reorganiser measures what has been put inside and
  // shows the panel when that gives a height above 0.
  FPanelSousListe->hide();
  FPanelSousOnglet = Panel(this, "PanelSousOnglet", alBottom, &haut5, 0, 0, 600, 0);
  FPanelSousOnglet->hide();

  // ---- The tabs, filling the rest ----
  FPageControle = Nommer(new TPageControlHacked(this), "PageControle");
  FPageControle->SetAlign(alClient);
  // A sheet behind another keeps the layout it had when it was last in front, so it is laid out
  // again when it becomes current. With no page left the current widget is null, which
  // RealignerArbre accepts.
  QObject::connect(FPageControle, &QTabWidget::currentChanged, FPageControle,
                   [this](int) { RealignerArbre(FPageControle->currentWidget()); });
  FTabMiseEnPage = Panel(FPageControle, "TabMiseEnPage", alNone, nullptr, 0, 0, 600, 200);
  FTabContenu = Panel(FPageControle, "TabContenu", alNone, nullptr, 0, 0, 600, 200);
  FTabOptions = Panel(FPageControle, "TabOptions", alNone, nullptr, 0, 0, 600, 200);
  FTabAutresOptions = Panel(FPageControle, "TabAutresOptions", alNone, nullptr, 0, 0, 600, 200);
  FTabParametreEmail = Panel(FPageControle, "TabParametreEmail", alNone, nullptr, 0, 0, 600, 200);
  // The sheets are children of the tab control but not yet tabs of it; hidden, they do not show
  // over it until ParentRecu adds them.
  for (TKVSkinPanel* onglet : Onglets()) onglet->hide();
  ConstruireMiseEnPage();

  FGBContenu = Groupe(FTabContenu, "GBContenu", "Personnalisation des colonnes", alTop, TMargins{}, 190);
  FGBContenu->SetAlignWithMargins(false);
  // Hidden until SetContenu_Affichage(true), which shows the group and its tab together.
  FGBContenu->hide();
  const TMargins margesSelection{6, 0, 6, 0};
  FPanelSelection = Panel(FGBContenu, "PanelSelection", alClient, &margesSelection, 0, 0, 600, 150);
  FEdtSelection = Nommer(new TKVSkinTransfert(FPanelSelection), "EdtSelection");
  FEdtSelection->SetAlign(alClient);
  // Last, because it connects the transfer list created just above.
  RelierTransfert();
}

void TKVSkinImprimanteListeDesign::ConstruireImprimante()
{
  FPanelImprimante = Panel(FGBSortieImpression, "PanelImprimante", alClient, nullptr, 0, 0, 600, 80);
  QWidget* p = FPanelImprimante;
  FLabelImp1 = Label(p, "LabelImp1", "Nom :", 10, 5);
  // The text for "no printer" is the starting value. It stays when the current printer has an
  // empty name or when reading it throws, so building the panel does not fail without a print
  // service.
  std::string nom = LoadResString(ChainesImpressionVCL_RS_Aucune);
  try
  {
    if (std::string courante = TImprimante::Courante().Nom(); !courante.empty()) nom = std::move(courante);
  }
  catch (const std::exception&)
  {
    // The print service could not be read: the label says there is no printer.
  }
  FLabelImp2 = Label(p, "LabelImp2", "", 0, 5);
  // The label does not follow its text: Reorganiser gives it the room left before the settings
  // button. A long name can therefore be cut, and the hint holds it in full.
  FLabelImp2->SetAutoSizeLabel(false);
  FLabelImp2->SetCaption(nom);
  FLabelImp2->SetHint(nom);
  FLabelImp2->SetShowHint(true);
  // Starts 10 design pixels after the measured end of the "Nom :" label; that x is later used by
  // Reorganiser to work out the width.
  FLabelImp2->move(FLabelImp1->x() + FLabelImp1->width() + S(10), FLabelImp2->y());
  FLabelFormat = Label(p, "LabelFormat", "Format :", 10, 25);
  FELabelFormat = Combo(p, "ELabelFormat", 60, 23, 185);
  FLabelCopies = Label(p, "LabelCopies", "Nb. de copies :", 0, 25);
  // The rest of the row is placed from the format list. At 100% scale the list spans 60 to 245,
  // the label goes to 245 + 30 = 275, the copy list to 275 + 80 = 355 and the "Copies triées" box
  // to 355 + 60 = 415.
  FLabelCopies->move(FELabelFormat->x() + FELabelFormat->width() + S(30), FLabelCopies->y());
  FELabelCopies = Combo(p, "ELabelCopies", 0, 23, 50, false);
  FELabelCopies->move(FLabelCopies->x() + S(80), FELabelCopies->y());
  FCopiesTriees = CocheEn(p, "CopiesTriees", "Copies triées", 0, 24);
  FCopiesTriees->move(FELabelCopies->x() + S(60), FCopiesTriees->y());
  FImpressionNoirEtBlanc = CocheEn(p, "ImpressionNoirEtBlanc", "Impression en noir et blanc", 10, 46);
  FAdapterLisibiliteNoirEtBlanc = CocheEn(p, "AdapterLisibiliteNoirEtBlanc", "Améliorer la lisibilité", 200, 46);
  FCBUnDocumentParRessource = CocheEn(p, "CBUnDocumentParRessource", "Un document par ressource", 10, 64);
  const TMargins margesConfig{5, 0, 5, 0};
  // With alNone the margins do not place the button by themselves: Reorganiser reads them to keep
  // the button off the panel's right edge and off the printer's name.
  FBoutonImprimante = BoutonPlat(p, "BoutonImprimante", alNone, &margesConfig);
  // One picture, not a strip of state pictures.
  FBoutonImprimante->SetButtonStates(bs1Etat);
  FBoutonImprimante->SetImageRessource("ImpParametres");
  FBoutonImprimante->SetHint("Configuration");
  FBoutonImprimante->SetShowHint(true);
  // Only the height position is set here; Reorganiser computes x from the panel's width.
  FBoutonImprimante->move(FBoutonImprimante->x(), S(4));
}

void TKVSkinImprimanteListeDesign::ConstruireEmail()
{
  FPanelEmail = Panel(FGBSortieImpression, "PanelEmail", alClient, nullptr, 0, 0, 600, 80);
  QWidget* p = FPanelEmail;
  FEmailLabelJoindre = Label(p, "EmailLabelJoindre", "Joindre", 8, 6);
  FEmailCBAvecPDF = CocheEn(p, "EmailCBAvecPDF", "*.pdf", 52, 4);
  FEmailCBProtegerPDF = CocheEn(p, "EmailCBProtegerPDF", "Protégé", 110, 4);
  FEmailCBProtegerPDF->setToolTip(QString::fromUtf8("Empêche toutes modifications du *.pdf"));
  FEmailBtnPDFProtegerAvance = BoutonPlat(p, "EmailBtnPDFProtegerAvance");
  // Placed from the measured width of the box before it, so the order of creation matters: the box
  // needs its caption before this line, and the next box is placed from this button. The 2 pixels
  // up line the button up with the box.
  FEmailBtnPDFProtegerAvance->move(FEmailCBProtegerPDF->x() + FEmailCBProtegerPDF->width(), FEmailCBProtegerPDF->y() - S(2));
  FEmailCBPDFImprimable = CocheEn(p, "EmailCBPDFImprimable", "Imprimable", 0, 4);
  FEmailCBPDFImprimable->move(FEmailBtnPDFProtegerAvance->x() + FEmailBtnPDFProtegerAvance->width() + S(8),
                              FEmailCBPDFImprimable->y());
  FEmailCBPDFImprimable->setToolTip(QString::fromUtf8("Empêche l'impression du *.pdf"));
  FEmailCBAvecMhtml = CocheEn(p, "EmailCBAvecMhtml", "*.mhtml", 52, 20);
  FEmailBtnPDFOptionsAvancees = BoutonPlat(p, "EmailBtnPDFOptionsAvancees");
  // A group of its own with all-up allowed makes the button a toggle: a click keeps it down and
  // another click releases it.
  FEmailBtnPDFOptionsAvancees->SetGroupIndex(1);
  FEmailBtnPDFOptionsAvancees->SetAllowAllUp(true);
  FEmailBtnPDFOptionsAvancees->SetPictos(0xF031, 0xF031, clDefault, clDefault);
  FEmailBtnPDFOptionsAvancees->move(FEmailCBAvecMhtml->x() + FEmailCBAvecMhtml->width() + S(8), FEmailCBAvecMhtml->y());
  FEmailCBApercu = CocheEn(p, "EmailCBApercu", "Aperçu (*.png) dans le corps du mail", 8, 40);
  FEmailCBAjusterDansEditeur =
      CocheEn(p, "EmailCBAjusterDansEditeur", "Ajuster dans l'éditeur de mail du destinataire s'il le permet", 30, 57);
  FEmailLabelFormat = Label(p, "EmailLabelFormat", "Format :", 345, 5);
  FEmailPanelTailleFormat = Panel(p, "EmailPanelTailleFormat", alNone, nullptr, 350, 20, 185, 80);
  // The same size chooser as in the PDF block, stored in the e-mail members.
  ConstruireFormat(FEmailPanelTailleFormat, false);
  // Created hidden, like the panel of time zone choices that follows.
  FEmailCBAvecIcal = CocheEn(p, "EmailCBAvecIcal", "*.ics (iCal)", 52, 36, false);
  const TMargins bas1{0, 0, 0, 1};
  FEmailPanelIcal = Panel(p, "EmailPanelIcal", alNone, &bas1, 240, 35, 270, 34);
  FEmailPanelIcal->hide();
  FEmailRBIcalAvecFuseauHoraire = Radio(FEmailPanelIcal, "EmailRBIcalAvecFuseauHoraire",
                                        "Utiliser le fuseau horaire des paramètres système", 0, 0);
  FEmailRBIcalSansFuseauHoraire =
      Radio(FEmailPanelIcal, "EmailRBIcalSansFuseauHoraire", "Ne pas se référer au fuseau horaire", 0, 16);
}

void TKVSkinImprimanteListeDesign::ConstruireFormat(QWidget* AParent, bool APdf)
{
  // The e-mail block starts at the top left; the PDF one leaves room for its label.
  const std::int32_t dx = APdf ? 5 : 0, dy = APdf ? 20 : 0;
  // Gives the two sets of controls distinct names, such as EmailRBA4 and PDFRBA4. Each result is a
  // temporary string that ends with the statement that uses it, so a creation routine must not
  // keep the pointer.
  const auto nom = [APdf](const char* ASuffixe) { return std::string(APdf ? "PDF" : "Email") + ASuffixe; };
  if (APdf)
    FPDFLabelFormat = Label(AParent, "PDFLabelFormat", "Format :", 0, 5);
  else
  {
    // The e-mail block has this hidden separator where the PDF block has its own label.
    FEmailPanelSeparateur = Panel(AParent, "EmailPanelSeparateur", alNone, nullptr, 0, 0, 2, 25);
    FEmailPanelSeparateur->hide();
  }
  // Created in local variables and stored at the end in the members of one block or the other, so
  // a single layout serves both. With the shifts, A4 is at 0, 20 in the e-mail block and at 5, 40
  // in the PDF block.
  auto* a5 = Radio(AParent, nom("RBA5").c_str(), "A5", 0 + dx, 0 + dy);
  auto* a4 = Radio(AParent, nom("RBA4").c_str(), "A4", 0 + dx, 20 + dy);
  auto* a3 = Radio(AParent, nom("RBA3").c_str(), "A3", 0 + dx, 40 + dy);
  auto* perso = Radio(AParent, nom("RBPersonnalise").c_str(), "Personnalisé", APdf ? 45 : 42, 0 + dy);
  const std::int32_t gx = APdf ? 60 : 55, ex = APdf ? 80 : 75, cx = APdf ? 125 : 120;
  // The labels sit slightly lower than their fields to line the texts up: in the L row, 22 against
  // 20 for e-mail and 42 against 40 for PDF.
  auto* labelL = Label(AParent, nom("LabelL").c_str(), "L :", gx, APdf ? 42 : 22);
  auto* labelH = Label(AParent, nom("LabelH").c_str(), "H :", gx, APdf ? 60 : 42);
  auto* editL = Edit(AParent, nom("EditL").c_str(), ex, 20 + dy, 40);
  auto* editH = Edit(AParent, nom("EditH").c_str(), ex, 40 + dy, 40);
  auto* comboL = Combo(AParent, nom("ComboL").c_str(), cx, 20 + dy, 50);
  auto* comboH = Combo(AParent, nom("ComboH").c_str(), cx, 40 + dy, 50);
  if (APdf)
  {
    // From here on the chooser is reached only through the members; both branches must store the
    // same eleven controls... the PDF set here, the e-mail set below.
    FPDFRBA5 = a5, FPDFRBA4 = a4, FPDFRBA3 = a3, FPDFRBPersonnalise = perso;
    FPDFLabelL = labelL, FPDFLabelH = labelH, FPDFEditL = editL, FPDFEditH = editH;
    FPDFComboL = comboL, FPDFComboH = comboH;
  }
  else
  {
    FEmailRBA5 = a5, FEmailRBA4 = a4, FEmailRBA3 = a3, FEmailRBPersonnalise = perso;
    FEmailLabelL = labelL, FEmailLabelH = labelH, FEmailEditL = editL, FEmailEditH = editH;
    FEmailComboL = comboL, FEmailComboH = comboH;
  }
}

void TKVSkinImprimanteListeDesign::ConstruirePdf()
{
  FPanelPDF = Panel(FGBSortieImpression, "PanelPDF", alClient, nullptr, 0, 0, 600, 80);
  // The format chooser takes 200 on the right and the options panel, aligned alClient, what is
  // left.
  FPDFPanelFormat = Panel(FPanelPDF, "PDFPanelFormat", alRight, nullptr, 0, 0, 200, 80);
  ConstruireFormat(FPDFPanelFormat, true);
  const TMargins haut6{0, 6, 0, 0};
  FPDFPanelOptions = Panel(FPanelPDF, "PDFPanelOptions", alClient, &haut6, 0, 0, 400, 80);
  // The three rows of options are stacked from the top. Their starting tops follow from their
  // heights: 0, then 18, then 18 + 19 = 37.
  FPDFPanelDocParRess = Panel(FPDFPanelOptions, "PDFPanelDocParRess", alTop, nullptr, 0, 0, 400, 18);
  FPDFCBUnDocumentParRessource =
      Coche(FPDFPanelDocParRess, "PDFCBUnDocumentParRessource", "Un document *.pdf par ressource", alLeft);
  FPDFPanelProtectionsPDF = Panel(FPDFPanelOptions, "PDFPanelProtectionsPDF", alTop, nullptr, 0, 18, 400, 19);
  FPDFCBProtegerPDF = Coche(FPDFPanelProtectionsPDF, "PDFCBProtegerPDF", "Protégé", alLeft);
  FPDFCBProtegerPDF->setToolTip(QString::fromUtf8("Empêche toutes modifications du *.pdf"));
  // The extra room after the button separates the protection choice from the printing choice.
  const TMargins droite15{0, 0, 15, 0};
  FPDFBtnProtegerAvance = BoutonPlat(FPDFPanelProtectionsPDF, "PDFBtnProtegerAvance", alLeft, &droite15);
  FPDFCBPDFImprimable = Coche(FPDFPanelProtectionsPDF, "PDFCBPDFImprimable", "Imprimable", alLeft);
  FPDFCBPDFImprimable->setToolTip(QString::fromUtf8("Empêche l'impression du *.pdf"));
  FPDFBtnOptionsPDFAvancees = BoutonPlat(FPDFPanelProtectionsPDF, "PDFBtnOptionsPDFAvancees", alLeft);
  FPDFBtnOptionsPDFAvancees->SetGroupIndex(1);
  FPDFBtnOptionsPDFAvancees->SetAllowAllUp(true);
  FPDFBtnOptionsPDFAvancees->SetPictos(0xF031, 0xF031, clDefault, clDefault);
  // Fixes the row from left to right, whatever order the layout would otherwise give to controls
  // that share the left side.
  OrdonnerControlesAlignes({FPDFCBProtegerPDF, FPDFBtnProtegerAvance, FPDFCBPDFImprimable, FPDFBtnOptionsPDFAvancees});
  FPDFPanelDossier = Panel(FPDFPanelOptions, "PDFPanelDossier", alTop, nullptr, 0, 37, 400, 18);
  FPDFCBOuvertureDossier =
      Coche(FPDFPanelDossier, "PDFCBOuvertureDossier", "Ouvrir le dossier à l'issue de la génération", alLeft);
}

void TKVSkinImprimanteListeDesign::ConstruireMiseEnPage()
{
  QWidget* onglet = FTabMiseEnPage;
  // One frame for three groups: the font on the left, the margins on the right and the orientation
  // in the space between them. ActualiserCadreMMP hides the frame when all three are hidden.
  FCadreMMP = Panel(onglet, "CadreMMP", alTop, nullptr, 0, 0, 600, 65);
  FGBPolice = Groupe(FCadreMMP, "GBPolice", "Police", alLeft, TMargins{0, 0, 5, 0}, 185);
  FGBOrientation = Groupe(FCadreMMP, "GBOrientation", "Orientation", alClient, TMargins{}, 0);
  FGBOrientation->SetAlignWithMargins(false);
  FGBMarges = Groupe(FCadreMMP, "GBMarges", "Marges (cm)", alRight, TMargins{5, 0, 0, 0}, 200);

  FEFont = Combo(FGBPolice, "EFont", 10, 0, 160);
  FTailleFont = Label(FGBPolice, "TailleFont", "Taille standard", 10, 25);
  // Unsorted, because RemplirTaillesPolice selects an item by its distance from the smallest size.
  FETailleFont = Combo(FGBPolice, "ETailleFont", 125, 23, 45, false);

  FPortrait = Radio(FGBOrientation, "Portrait", "Portrait", 10, 0);
  FPaysage = Radio(FGBOrientation, "Paysage", "Paysage", 10, 20);
  // The width and height are left out: each picture shows at its own size beside its radio button.
  FImagePortrait = Image(FGBOrientation, "ImagePortrait", "ImpPortrait", 100, 17);
  FImagePaysage = Image(FGBOrientation, "ImagePaysage", "ImpPaysage", 100, 40);

  FHaut = Label(FGBMarges, "Haut", "Haut :", 10, 2);
  FBas = Label(FGBMarges, "Bas", "Bas :", 10, 22);
  FGauche = Label(FGBMarges, "Gauche", "Gauche :", 95, 2);
  FDroite = Label(FGBMarges, "Droite", "Droite :", 95, 22);
  FEHaut = Numerique(FGBMarges, "EHaut", 45, 0);
  FEBas = Numerique(FGBMarges, "EBas", 45, 20);
  FEGauche = Numerique(FGBMarges, "EGauche", 147, 0);
  FEDroite = Numerique(FGBMarges, "EDroite", 147, 20);

  FGBTitrePage = Groupe(onglet, "GBTitrePage", "En-tête et pied de page", alTop, TMargins{}, 104);
  // With no margins in use, the group spans the whole sheet. Its height of 104 is a starting
  // value; Reorganiser adjusts it to the rows that show.
  FGBTitrePage->SetAlignWithMargins(false);
  FPanelEntete = Panel(FGBTitrePage, "PanelEntete", alTop, nullptr, 0, 0, 600, 23);
  FImpressionEntete = LabelAligne(FPanelEntete, "ImpressionEntete", "En-tête :", 8);
  FImpressionDateEtHeure = Coche(FPanelEntete, "ImpressionDateEtHeure", "Date et heure", alLeft);
  FImpressionNumeroPage = Coche(FPanelEntete, "ImpressionNumeroPage", "Numéro de page", alLeft);
  FAvecNomBase = Coche(FPanelEntete, "AvecNomBase", "Nom de base", alLeft);
  FImpressionNomEtablissement = Coche(FPanelEntete, "ImpressionNomEtablissement", "Nom de l'établissement", alLeft);

  OrdonnerControlesAlignes(
      {FImpressionEntete, FImpressionDateEtHeure, FImpressionNumeroPage, FAvecNomBase, FImpressionNomEtablissement});
  FPanelTitrePage = Panel(FGBTitrePage, "PanelTitrePage", alTop, nullptr, 0, 23, 600, 23);
  FImpressionTitreDePage = LabelAligne(FPanelTitrePage, "ImpressionTitreDePage", "Titre de page :", 8);
  FChkTitre = Coche(FPanelTitrePage, "ChkTitre", "", alLeft);
  // This box has no caption to size itself by, so it gets a fixed width of 20. The box of the
  // footer row is treated the same way.
  FChkTitre->SetAutoSize(false);
  FChkTitre->resize(S(20), FChkTitre->height());
  FETitre = Edit(FPanelTitrePage, "ETitre", 0, 0, 200);
  // Titles are limited to 250 characters, as the footer text is.
  FETitre->SetMaxLength(250);
  const TMargins gauche5{5, 0, 0, 0}, gauche6{6, 0, 0, 0};
  Aligner(FETitre, alLeft, &gauche5);
  FChoixEnteteEtablissement = Combo(FPanelTitrePage, "ChoixEnteteEtablissement", 0, 0, 90);
  // The list and its label both align right; ReorganiserEntetePied puts the list at the edge and
  // the label before it.
  FChoixEnteteEtablissement->SetAlign(alRight);
  FFLblChoixEnteteEtab = Label(FPanelTitrePage, "FLblChoixEnteteEtab", "Choix en-tête", 0, 0);
  FFLblChoixEnteteEtab->SetAlign(alRight);

  FPanelPiedDePage = Panel(FGBTitrePage, "PanelPiedDePage", alTop, nullptr, 0, 46, 600, 23);
  FImpressionPiedDePage = LabelAligne(FPanelPiedDePage, "ImpressionPiedDePage", "Pied de page :", 8);
  FChkPied = Coche(FPanelPiedDePage, "ChkPied", "", alLeft);
  FChkPied->SetAutoSize(false);
  FChkPied->resize(S(20), FChkPied->height());
  FEPied = Edit(FPanelPiedDePage, "EPied", 0, 0, 200);
  FEPied->SetMaxLength(250);
  Aligner(FEPied, alLeft, &gauche6);
  FChoixPiedDePagePersonnalise = Combo(FPanelPiedDePage, "ChoixPiedDePagePersonnalise", 0, 0, 90);
  FChoixPiedDePagePersonnalise->SetAlign(alRight);
  FFLblChoixPied = Label(FPanelPiedDePage, "FLblChoixPied", "Choix pied de page", 0, 0);
  FFLblChoixPied->SetAlign(alRight);
  // The rows mix controls aligned to both sides, so their order is settled once they all exist.
  ReorganiserEntetePied();
}

// The transfer list's questions: the panel's event, else the column manager, else the
// default.
void TKVSkinImprimanteListeDesign::RelierTransfert()
{
  // Kept in a local so that the handlers can capture the list itself and pass it on to the panel's
  // events.
  TKVSkinTransfert* t = FEdtSelection;
  t->SetOnListeChange([this, t](TObject* ASender) {
    // The event and the manager are tested at each call, not when the handler is set, so either
    // can be assigned or removed later. The event wins: when it is set, the manager is not told.
    if (FOnEdtSelectionListeChange)
      FOnEdtSelectionListeChange(this, t);
    else if (FGestionnaire)
      FGestionnaire->ListeChange(ASender);
  });
  t->SetSurRequetePassage([this, t](TObject*, std::uint32_t AElement, TypeRequete) {
    if (FOnEdtSelectionSurRequetePassage) return FOnEdtSelectionSurRequetePassage(this, t, AElement);
    if (FGestionnaire) return FGestionnaire->RequetePassage(AElement);
    // With neither an event nor a manager, every element may pass; the two button questions below
    // also answer yes.
    return true;
  });
  t->SetSurAutoriserBoutonBas([this, t](TObject* ASender) {
    if (FOnEdtSelectionSurAutoriserBoutonBas) return FOnEdtSelectionSurAutoriserBoutonBas(this, t);
    if (FGestionnaire) return FGestionnaire->AutoriserBoutonBas(ASender);
    return true;
  });
  t->SetSurAutoriserBoutonHaut([this, t](TObject* ASender) {
    if (FOnEdtSelectionSurAutoriserBoutonHaut) return FOnEdtSelectionSurAutoriserBoutonHaut(this, t);
    if (FGestionnaire) return FGestionnaire->AutoriserBoutonHaut(ASender);
    return true;
  });
  t->SetOnMoveItem([this](TObject* ASender, std::uint32_t AInf, std::uint32_t ASup) {
    // Moves have no panel event: they go to the manager, and are not passed on without one.
    if (FGestionnaire) FGestionnaire->DeplacerElement(ASender, AInf, ASup);
  });
  t->SetSurInfoDragDestination([this](TObject* ASender, std::int32_t ACol, std::int32_t ARow) {
    // Without a manager the drag has no text to show, so an empty string is returned; the origin
    // side does the same.
    return FGestionnaire ? FGestionnaire->InfoDragDestination(ASender, ACol, ARow) : std::string();
  });
  t->SetSurInfoDragOrigine([this](TObject* ASender, std::int32_t ACol, std::int32_t ARow) {
    return FGestionnaire ? FGestionnaire->InfoDragOrigine(ASender, ACol, ARow) : std::string();
  });
}

std::vector<TKVSkinPanel*> TKVSkinImprimanteListeDesign::Onglets() const
{
  // This order is also the tab index, from 0 to 4. ParentRecu and ActualiserLibelles read their
  // own tables in the same order, and the SetContenu and SetOptions setters use the indexes 1, 2
  // and 3 directly: a sheet added or moved here must be changed there too.
  return {FTabMiseEnPage, FTabContenu, FTabOptions, FTabAutresOptions, FTabParametreEmail};
}

// ===================================== Steps =====================================

bool TKVSkinImprimanteListeDesign::event(QEvent* AEvenement)
{
  const bool r = TKVCustomSkinPanel::event(AEvenement);
  // Runs once for each new parent: FParentTraite remembers the one already handled, and FConstruit
  // keeps out changes that come while the panel is being built.
  if (AEvenement->type() == QEvent::ParentChange && FConstruit && parentWidget() != FParentTraite) ParentRecu();
  return r;
}

void TKVSkinImprimanteListeDesign::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomSkinPanel::resizeEvent(AEvenement);
  if (!FConstruit) return;
  // What depends on the width alone is corrected at once; the nested controls wait for the posted
  // message.
  Reorganiser();
  // Sized by its parent's layout, the panel cannot lay its own children out from here (the
  // control library skips a container's layout while its parent places it): it does so
  // once back in the event loop.
  PosterMessage(MESSAGE_REALIGNER);
}

void TKVSkinImprimanteListeDesign::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  if (AMessage != MESSAGE_REALIGNER)
  {
    TKVCustomSkinPanel::SurMessage(AMessage, AParametre);
    return;
  }
  // The tree is laid out first because Reorganiser reads widths, such as the printer panel's, that
  // this layout has just set.
  RealignerArbre(this);
  Reorganiser();
}

void TKVSkinImprimanteListeDesign::ParentRecu()
{
  // Noted first, null included: after the panel has lost its parent, coming back to the same one
  // is handled as a new parent.
  FParentTraite = parentWidget();
  if (!FParentTraite) return;
  for (TKVComboBox* combo : {FEmailComboL, FEmailComboH, FPDFComboL, FPDFComboH})
  {
    // Emptied before being filled, because this method runs again for each new parent and would
    // otherwise double the two units.
    combo->clear();
    combo->AddItem(LoadResString(KVSkinImprimanteListeDesign_RS_MM));
    combo->AddItem(LoadResString(KVSkinImprimanteListeDesign_RS_PX));
  }
  // Changes nothing when the tab control is already a child of the panel. Otherwise Qt hides it on
  // the change of parent, and the show() below brings it back.
  FPageControle->setParent(this);
  FPageControle->SetAlign(alClient);
  // The sheets are added a single time; a later parent finds them in place and only their
  // visibility is set again.
  if (FPageControle->count() == 0)
  {
    const TResourceString* titres[] = {&ChainesImpressionVCL_RS_Miseenpage, &ChainesImpressionVCL_RS_Contenu,
                                       &ChainesImpressionVCL_RS_Options, &ChainesImpressionVCL_RS_AutresOptions,
                                       &ChainesImpressionVCL_RS_ParametreEmail};
    std::size_t i = 0;
    for (TKVSkinPanel* onglet : Onglets())
    {
      FPageControle->addTab(onglet, QString::fromStdString(titres[i++]->Texte));
      // Undoes the hide() of Construire now that the sheet belongs to the tab control.
      onglet->show();
    }
  }
  // In the order of Onglets. The setters may have run before there were any tabs and only stored
  // their flags; they take effect here. The e-mail settings tab starts hidden in every case.
  const bool visibles[] = {FTabMiseEnPageVisible, FContenuAffichage, FOptionsAffichage, FOptions2Affichage, false};
  for (int i = 0; i < 5; ++i) FPageControle->setTabVisible(i, visibles[i]);
  FPageControle->setCurrentIndex(-1);
  FPageControle->setCurrentIndex(0);
  FPageControle->show();
  Reorganiser();
}

void TKVSkinImprimanteListeDesign::Loaded()
{
  // The loading state ends first, so the lists and captions below are set on a control that counts
  // as loaded.
  ExclureEtat(csLoading);
  RemplirPolices();
  RemplirTaillesPolice();
  RemplirNombresCopies();
  // The owner's handler fills the transfer list at this point, before the captions and the layout
  // are brought up to date.
  if (FOnDefinirContenuListe) FOnDefinirContenuListe(this, FEdtSelection);
  ActualiserLibelles();
  // After the copy list is filled, since the state of the "Copies triées" box depends on the
  // selected number.
  ActualiserEtatsOptions();
}

void TKVSkinImprimanteListeDesign::RemplirPolices()
{
  std::vector<std::string> polices;
  // Without a printer handle the fonts are not asked for: the list passed on is empty and the font
  // box ends with nothing selected.
  if (TConvertisseurUnitesImp::GetPrinterHandle() != 0) polices = TImprimante::Courante().Polices();
  RemplirPolices(polices);
}

void TKVSkinImprimanteListeDesign::RemplirPolices(const std::vector<std::string>& APolices)
{
  // Emptying and refilling would send a change signal for each step; listeners hear nothing from
  // this method, not even the final selection.
  const QSignalBlocker bloqueur(FEFont);
  FEFont->setUpdatesEnabled(false);
  FEFont->clear();
  for (const std::string& police : APolices) FEFont->AddItem(police);
  FEFont->setUpdatesEnabled(true);
  // Exact and case-sensitive, so "Arial Black" is not taken for "Arial".
  const int arial = FEFont->findText(QStringLiteral("Arial"), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Arial when it is there, else the first font, else -1 for an empty list.
  FEFont->setCurrentIndex(arial >= 0 ? arial : (FEFont->count() > 0 ? 0 : -1));
}

void TKVSkinImprimanteListeDesign::RemplirTaillesPolice()
{
  FETailleFont->clear();
  for (std::int32_t t = FTailleFontMin; t <= FTailleFontMax; ++t) FETailleFont->AddItem(std::to_string(t));
  // Size 8 is the default when the range contains it.
  const bool huit = FTailleFontMin <= 8 && 8 <= FTailleFontMax;
  // The index is the distance from the smallest size: for 6 to 12, size 8 is at 8 - 6 = 2. For 10
  // to 14 the size 8 is missing and index 0 selects 10.
  FETailleFont->setCurrentIndex(FETailleFont->count() == 0 ? -1 : (huit ? 8 - FTailleFontMin : 0));
}

void TKVSkinImprimanteListeDesign::RemplirNombresCopies()
{
  FELabelCopies->clear();
  // Numbers in order, so the index is always the number of copies minus one.
  for (int n = 1; n <= 50; ++n) FELabelCopies->AddItem(std::to_string(n));
  FELabelCopies->setCurrentIndex(0);
}

void TKVSkinImprimanteListeDesign::ActualiserEtatsOptions()
{
  // Index 0 is one copy, for which sorting has no meaning. From two copies on the box is
  // available; with nothing selected (-1) it is not.
  FCopiesTriees->setEnabled(FELabelCopies->currentIndex() > 0);
  // isHidden() reads the box's own flag. isVisible() would also be false while the panel or its
  // form is not shown, and the box would then be disabled wrongly.
  FAdapterLisibiliteNoirEtBlanc->setEnabled(!FAdapterLisibiliteNoirEtBlanc->isHidden() &&
                                            FImpressionNoirEtBlanc->Checked());
}

void TKVSkinImprimanteListeDesign::ActualiserLibelles()
{
  // This one text stands for the whole set: when it loads empty, the captions given at
  // construction stay and the layout is not redone.
  if (LoadResString(ChainesImpressionVCL_RS_Configuration).empty()) return;
  FGBRessAImprimer->SetCaption(Titre(ChainesImpressionVCL_RS_RessourceAImprimer));
  FRBSelection->SetCaption(LoadResString(ChainesImpressionVCL_RS_Selection));
  FRBExtraction->SetCaption(LoadResString(ChainesImpressionVCL_RS_Extraction));
  FRBTout->SetCaption(LoadResString(ChainesImpressionVCL_RS_Tout));
  FLabelTitreDetailRessources->SetCaption(LoadResString(ChainesImpressionVCL_RS_Detail));
  FPanelTypeSortie->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_TypeDeSortie));
  FRBSortieImprimante->SetCaption(LoadResString(ChainesImpressionVCL_RS_SortieImprimante));
  FRBSortieEmail->SetCaption(LoadResString(ChainesImpressionVCL_RS_SortieEmail));
  FRBSortiePDF->SetCaption(LoadResString(ChainesImpressionVCL_RS_SortiePdf));
  FRBSortieIcal->SetCaption(LoadResString(ChainesImpressionVCL_RS_SortieIcal));
  FRBSortieCourrier->SetCaption(LoadResString(ChainesImpressionVCL_RS_SortieCourrier));
  FLabelImp1->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_Nom));
  // The printer's name is kept unless the list of printers is empty; only then does the translated
  // text for "none" replace it.
  if (TImprimante::Courante().Imprimantes().empty())
    FLabelImp2->SetCaption(LoadResString(ChainesImpressionVCL_RS_Aucune));
  // Follows whichever caption the label now has, because the label can be too narrow to show it
  // whole.
  FLabelImp2->SetHint(FLabelImp2->Caption());
  for (TKVLabel* l : {FLabelFormat, FEmailLabelFormat, FPDFLabelFormat})
    l->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_Format));
  FLabelCopies->SetCaption(LoadResString(ChainesImpressionVCL_RS_NombreDeCopies));
  FCopiesTriees->SetCaption(LoadResString(ChainesImpressionVCL_RS_CopiesTriees));
  FImpressionNoirEtBlanc->SetCaption(LoadResString(ChainesImpressionVCL_RS_ImpressionNoirEtBlanc));
  FBoutonImprimante->SetHint(LoadResString(ChainesImpressionVCL_RS_Configuration));
  FCBUnDocumentParRessource->SetCaption(LoadResString(ChainesImpressionVCL_RS_UnDocParRessource));
  FAdapterLisibiliteNoirEtBlanc->SetCaption(LoadResString(ChainesImpressionVCL_RS_AdapterLisibilite));
  FEmailLabelJoindre->SetCaption(LoadResString(ChainesImpressionVCL_RS_Joindre));
  FEmailCBAvecPDF->SetCaption(LoadResString(ChainesImpressionVCL_RS_AvecPDF));
  FEmailCBAvecMhtml->SetCaption(LoadResString(ChainesImpressionVCL_RS_AvecMhtml));
  FEmailCBAvecIcal->SetCaption(LoadResString(ChainesImpressionVCL_RS_AvecICAL));
  const QString protegeHint = QString::fromStdString(LoadResString(ChainesImpressionVCL_RS_ProtectionPDFHint));
  const QString imprimableHint = QString::fromStdString(LoadResString(ChainesImpressionVCL_RS_PDFImprimableHint));
  // The e-mail and PDF blocks have the same protection boxes, so each text is set on both; the
  // same goes for the printing boxes below.
  for (TKVCheckBox* c : {FEmailCBProtegerPDF, FPDFCBProtegerPDF})
  {
    c->SetCaption(LoadResString(ChainesImpressionVCL_RS_ProtectionPDF));
    c->setToolTip(protegeHint);
  }
  for (TKVCheckBox* c : {FEmailCBPDFImprimable, FPDFCBPDFImprimable})
  {
    c->SetCaption(LoadResString(ChainesImpressionVCL_RS_PDFImprimable));
    c->setToolTip(imprimableHint);
  }
  FEmailCBApercu->SetCaption(LoadResString(ChainesImpressionVCL_RS_ApercuEmail));
  FEmailCBAjusterDansEditeur->SetCaption(LoadResString(ChainesImpressionVCL_RS_AjusterDansEditeur));
  // The two size choosers made by ConstruireFormat, relabelled together. The tuples must list
  // their controls in the same order, as they are read by position.
  for (auto [a5, a4, a3, perso, l, h] : {std::tuple{FEmailRBA5, FEmailRBA4, FEmailRBA3, FEmailRBPersonnalise,
                                                    FEmailLabelL, FEmailLabelH},
                                         std::tuple{FPDFRBA5, FPDFRBA4, FPDFRBA3, FPDFRBPersonnalise, FPDFLabelL,
                                                    FPDFLabelH}})
  {
    a5->SetCaption(LoadResString(ChainesImpressionVCL_RS_A5));
    a4->SetCaption(LoadResString(ChainesImpressionVCL_RS_A4));
    a3->SetCaption(LoadResString(ChainesImpressionVCL_RS_A3));
    perso->SetCaption(LoadResString(ChainesImpressionVCL_RS_Personnalise));
    l->SetCaption(LoadResString(ChainesImpressionVCL_RS_L));
    h->SetCaption(LoadResString(ChainesImpressionVCL_RS_H));
  }
  FEmailRBIcalAvecFuseauHoraire->SetCaption(LoadResString(ChainesImpressionVCL_RS_AvecFuseauHoraire));
  FEmailRBIcalSansFuseauHoraire->SetCaption(LoadResString(ChainesImpressionVCL_RS_SansFuseauHoraire));
  for (TKVCheckBox* c : {FPDFCBOuvertureDossier, FIcalCBOuvertureDossier})
    c->SetCaption(LoadResString(ChainesImpressionVCL_RS_OuvertureDossier));
  FPDFCBUnDocumentParRessource->SetCaption(LoadResString(ChainesImpressionVCL_RS_UnDocPDFParRessource));
  FIcalCBAvecDateDansNomFichier->SetCaption(LoadResString(ChainesImpressionVCL_RS_AjoutDateNomFichier));
  // In the order of Onglets, as the index of a text is the index of its tab.
  const TResourceString* onglets[] = {&ChainesImpressionVCL_RS_Miseenpage, &ChainesImpressionVCL_RS_Contenu,
                                      &ChainesImpressionVCL_RS_Options, &ChainesImpressionVCL_RS_AutresOptions,
                                      &ChainesImpressionVCL_RS_ParametreEmail};
  // Before the panel has had a parent there are no tabs, and the loop does nothing.
  for (int i = 0; i < FPageControle->count() && i < 5; ++i)
    FPageControle->setTabText(i, QString::fromStdString(LoadResString(*onglets[i])));
  FGBPolice->SetCaption(Titre(ChainesImpressionVCL_RS_Police));
  FTailleFont->SetCaption(LoadResString(ChainesImpressionVCL_RS_TailleStandard));
  FGBOrientation->SetCaption(Titre(ChainesImpressionVCL_RS_Orientation));
  FPortrait->SetCaption(LoadResString(ChainesImpressionVCL_RS_Portrait));
  FPaysage->SetCaption(LoadResString(ChainesImpressionVCL_RS_Paysage));
  FGBMarges->SetCaption(Titre(ChainesImpressionVCL_RS_Margescm));
  FHaut->SetCaption(LoadResString(ChainesImpressionVCL_RS_Haut));
  FBas->SetCaption(LoadResString(ChainesImpressionVCL_RS_Bas));
  FGauche->SetCaption(LoadResString(ChainesImpressionVCL_RS_Gauche));
  FDroite->SetCaption(LoadResString(ChainesImpressionVCL_RS_Droite));
  FGBTitrePage->SetCaption(Titre(ChainesImpressionVCL_RS_TitreDePageEtPiedDePage));
  FImpressionEntete->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_LabelEntete));
  FImpressionTitreDePage->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_TitreDepage));
  FImpressionPiedDePage->SetCaption(AvecDeuxPoints(ChainesImpressionVCL_RS_PiedDepage));
  FImpressionDateEtHeure->SetCaption(LoadResString(ChainesImpressionVCL_RS_DateEtHeure));
  FImpressionNumeroPage->SetCaption(LoadResString(ChainesImpressionVCL_RS_NumeroPage));
  FImpressionNomEtablissement->SetCaption(LoadResString(ChainesImpressionVCL_RS_NomEtablissement));
  FAvecNomBase->SetCaption(LoadResString(ChainesImpressionVCL_RS_NomBase));
  FFLblChoixEnteteEtab->SetCaption(LoadResString(ChainesImpressionVCL_RS_ChoixEntete));
  FFLblChoixPied->SetCaption(LoadResString(ChainesImpressionVCL_RS_ChoixPiedDePage));
  FGBContenu->SetCaption(Titre(KVSkinImprimanteListeDesign_RS_PersonnalisationColonnes));
  FBoutonPreview->SetCaption(LoadResString(ChainesImpressionVCL_RS_Apercu));
  FBoutonQuitter->SetCaption(LoadResString(ChainesImpressionVCL_RS_Fermer));
  FBoutonFormatImpression->SetCaption(LoadResString(ChainesImpressionVCL_RS_GestionFormatImpression));
  // The new captions change the widths of the labels, so the rows are ordered again, then the
  // whole panel.
  ReorganiserEntetePied();
  Reorganiser();
}

// ===================================== Layout =====================================

void TKVSkinImprimanteListeDesign::Reorganiser()
{
  // The setters call this method while the constructor is still running; there is nothing to lay
  // out before it ends.
  if (!FConstruit) return;
  // The printer's name stops at the settings button.
  const TMargins& mb = FBoutonImprimante->Margins();
  // For a panel 600 wide, a button 24 wide and margins of 5, the button goes to 600 - 24 - 5 =
  // 571. A name starting at 50 then gets 600 - 50 - 24 - 5 - 5 = 516 and ends at 566, 5 before the
  // button.
  FBoutonImprimante->move(FPanelImprimante->width() - FBoutonImprimante->width() - mb.Right, FBoutonImprimante->y());
  // In a very narrow panel the difference turns negative, so the width stops at 0.
  FLabelImp2->resize(std::max(0, FPanelImprimante->width() - FLabelImp2->x() - FBoutonImprimante->width() -
                                     mb.Left - mb.Right),
                     FLabelImp2->height());

  // The group disappears with its last row. This comes before the heights are adjusted, so they
  // are measured on the final visibility.
  FGBTitrePage->setVisible(!FPanelEntete->isHidden() || !FPanelTitrePage->isHidden() ||
                           !FPanelPiedDePage->isHidden());
  FGBTitrePage->AjusterHauteur();
  FGBRessAImprimer->AjusterHauteur();
  for (TKVSkinPanel* p : {FPanelSousOnglet, FPanelSousListe})
  {
    // These two panels receive controls from outside, so their height comes from what they
    // contain; one with nothing to show has height 0 and is hidden.
    p->resize(p->width(), CalculerTailleMinimale(p, false).cy);
    p->setVisible(p->height() > 0);
  }

  // From the top down. Showing, hiding or resizing blocks can disturb the order of those that
  // share a side, so it is stated again at each pass.
  OrdonnerControlesAlignes({FPanelSurChoixDonnees, FGBRessAImprimer, FPanelSousChoixDonnees, FGBSortieImpression,
                            FPanelSousChoixCible});
  // From the bottom up: the buttons at the very bottom, then the panel under the list, the list
  // itself and the panel under the tabs.
  std::vector<QWidget*> bas{FPanelBoutons, FPanelSousListe};
  // The organiser takes part only while it is still a child of this panel and aligned to the
  // bottom; one that was moved elsewhere or never aligned is left alone.
  if (FListeParametrable && FListeParametrable->parentWidget() == this && FListeParametrable->Align() == alBottom)
    bas.push_back(FListeParametrable);
  bas.push_back(FPanelSousOnglet);
  OrdonnerControlesAlignes(bas);
  // Aligned right, so "Imprimer" is nearest the edge and "Fermer" furthest from it.
  OrdonnerControlesAlignes({FBoutonPrint, FBoutonPreview, FBoutonQuitter});
  // Useful only on screen: a layout made while hidden would have to be done again.
  if (isVisible()) RealignerArbre(FPageControle->currentWidget());
}

void TKVSkinImprimanteListeDesign::showEvent(QShowEvent* AEvenement)
{
  TKVCustomSkinPanel::showEvent(AEvenement);
  RealignerArbre(this);
}

void TKVSkinImprimanteListeDesign::ReorganiserEntetePied()
{
  // Both labels take the width of their current caption before the rows are ordered; otherwise a
  // longer caption would be cut.
  FFLblChoixPied->SetAutoSizeLabel(true);
  FFLblChoixEnteteEtab->SetAutoSizeLabel(true);
  // Right side: the list at the edge, its label to the left of it.
  OrdonnerControlesAlignes({FChoixPiedDePagePersonnalise, FFLblChoixPied});
  OrdonnerControlesAlignes({FChoixEnteteEtablissement, FFLblChoixEnteteEtab});
  // Left side: the label, the check box, then the text field.
  OrdonnerControlesAlignes({FImpressionPiedDePage, FChkPied, FEPied});
  OrdonnerControlesAlignes({FImpressionTitreDePage, FChkTitre, FETitre});
  // The rows from top to bottom: header, page title, footer. A row that was hidden and is shown
  // again returns to its place.
  OrdonnerControlesAlignes({FPanelEntete, FPanelTitrePage, FPanelPiedDePage});
}

std::int32_t TKVSkinImprimanteListeDesign::HauteurNecessaire() const
{
  // Everything above and below the tabs is added up first; the three blocks that can be switched
  // off count only while they are not hidden.
  std::int32_t blocs = HauteurAvecMarges(FPanelSurChoixDonnees) + HauteurAvecMarges(FPanelSousChoixDonnees) +
                       HauteurAvecMarges(FPanelSousOnglet) + HauteurAvecMarges(FPanelSousListe);
  if (!FGBRessAImprimer->isHidden()) blocs += HauteurAvecMarges(FGBRessAImprimer);
  if (!FGBSortieImpression->isHidden()) blocs += HauteurAvecMarges(FGBSortieImpression);
  if (!FPanelBoutons->isHidden()) blocs += HauteurAvecMarges(FPanelBoutons);
  const bool avecMarges = AlignWithMargins();
  // The panel's own margins are added here and taken off again below, so the result is without
  // them. AjusterHauteur needs it that way: the top margin is already in the panel's y() and it
  // adds the bottom one itself.
  if (avecMarges) blocs += Margins().Top + Margins().Bottom;
  blocs += Padding().Top + Padding().Bottom;

  std::int32_t h = 0;
  if (!FPageControle->isHidden())
  {
    const QWidget* page = FPageControle->currentWidget();
    // What the tab control adds around a page, its tab bar above all: a control 230 high with a
    // page 200 high gives 30. Without a current page it counts as 0.
    const std::int32_t bandeau = page ? std::max(0, FPageControle->height() - page->height()) : 0;
    std::int32_t margesPc = 0;
    if (FPageControle->AlignWithMargins()) margesPc = FPageControle->Margins().Top + FPageControle->Margins().Bottom;
    int i = 0;
    for (TKVSkinPanel* onglet : Onglets())
    {
      const int index = FPageControle->indexOf(onglet);
      // The tab is asked, not the sheet: the tab control hides every sheet but the one in front. A
      // sheet that is not a tab yet has index -1 and does not count.
      const bool ongletVisible = index >= 0 && FPageControle->isTabVisible(index);
      ++i;
      if (!ongletVisible) continue;
      std::int32_t contenu = 0;
      // The heights of the sheet's direct children are added up, which suits blocks stacked one
      // under the other. Hidden ones and plain Qt widgets are left out.
      for (QObject* o : onglet->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && TKVControle::De(w)) contenu += HauteurAvecMarges(w);
      if (onglet->AlignWithMargins()) contenu += onglet->Margins().Top + onglet->Margins().Bottom;
      // The tallest visible tab decides, so changing tabs needs no new height. With blocks of 300,
      // a bar of 30 and contents of 169 and 190, the results are 499 and 520, and 520 is kept.
      h = std::max(h, blocs + contenu + bandeau + margesPc);
    }
  }
  // No tab counts, or the tab control is hidden: the blocks alone give the height.
  if (h <= 0) h = blocs;
  if (h > 0 && avecMarges) h -= Margins().Top + Margins().Bottom;
  // Added last, because the organiser is not among the blocks counted above.
  if (FListeParametrable && !FListeParametrable->isHidden()) h += HauteurAvecMarges(FListeParametrable);
  return h;
}

// ===================================== Properties =====================================

void TKVSkinImprimanteListeDesign::SetListeParametrable(TKVSkinListeParametrable* AListe)
{
  // A null list only clears the pointer: a list set earlier keeps its parent and its place.
  FListeParametrable = AListe;
  if (!AListe) return;
  // Qt hides a widget that changes parent: the organiser keeps its own visibility (one
  // never shown nor hidden counts as visible, as a control is at creation).
  const bool visible = AListe->parentWidget() ? !AListe->isHidden()
                                              : !(AListe->isHidden() && AListe->testAttribute(Qt::WA_WState_ExplicitShowHide));
  // From here on the panel is the list's Qt parent and deletes it with its other children, unless
  // the list is given another parent first.
  AListe->setParent(this);
  AListe->setVisible(visible);
  if (visible)
  {
    // Only a visible organiser is aligned to the bottom, and the Reorganiser call below places it
    // only if it is.
    AListe->SetAlign(alBottom);
    AListe->RecalculerZone();
  }
  Reorganiser();
}

void TKVSkinImprimanteListeDesign::ActualiserCadreMMP()
{
  // Called after each of the three switches, so the frame takes no room once its last group is
  // gone.
  FCadreMMP->setVisible(!FGBOrientation->isHidden() || !FGBMarges->isHidden() || !FGBPolice->isHidden());
}

// The hidden flag is the stored state of this switch, and of the similar ones below. It gives the
// right answer even before the form is shown, when isVisible() is false for every control.
bool TKVSkinImprimanteListeDesign::AvecChoixOrientation() const { return !FGBOrientation->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixOrientation(bool AValeur)
{
  FGBOrientation->setVisible(AValeur);
  ActualiserCadreMMP();
}

bool TKVSkinImprimanteListeDesign::AvecChoixMarges() const { return !FGBMarges->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixMarges(bool AValeur)
{
  FGBMarges->setVisible(AValeur);
  ActualiserCadreMMP();
}

bool TKVSkinImprimanteListeDesign::AvecChoixPolice() const { return !FGBPolice->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixPolice(bool AValeur)
{
  FGBPolice->setVisible(AValeur);
  ActualiserCadreMMP();
  // With no font group on its left, the orientation group starts right at the frame's edge.
  if (FGBPolice->isHidden())
  {
    TMargins m = FGBOrientation->Margins();
    m.Left = 0;
    FGBOrientation->SetMargins(m);
  }
}

bool TKVSkinImprimanteListeDesign::AvecChoixDonnees() const { return !FGBRessAImprimer->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixDonnees(bool AValeur)
{
  // Compared before the change, because AvecChoixDonnees() reads the very flag that the next line
  // sets. The layout is redone only when the value is new.
  const bool change = AValeur != AvecChoixDonnees();
  FGBRessAImprimer->setVisible(AValeur);
  if (change) Reorganiser();
}

bool TKVSkinImprimanteListeDesign::AvecChoixCible() const { return !FGBSortieImpression->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixCible(bool AValeur)
{
  // Read before setVisible for the same reason as in SetAvecChoixDonnees.
  const bool change = AValeur != AvecChoixCible();
  FGBSortieImpression->setVisible(AValeur);
  if (change) Reorganiser();
}

bool TKVSkinImprimanteListeDesign::AvecChoixInfosPageEntete() const { return !FPanelEntete->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixInfosPageEntete(bool AValeur)
{
  FPanelEntete->setVisible(AValeur);
  // First the title group's visibility and height, which depend on its three rows, then the order
  // of the rows inside it. The two similar setters below do the same.
  Reorganiser();
  ReorganiserEntetePied();
}

bool TKVSkinImprimanteListeDesign::AvecChoixInfosPageTitreDePage() const { return !FPanelTitrePage->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixInfosPageTitreDePage(bool AValeur)
{
  FPanelTitrePage->setVisible(AValeur);
  Reorganiser();
  ReorganiserEntetePied();
}

bool TKVSkinImprimanteListeDesign::AvecChoixInfosPagePiedDePage() const { return !FPanelPiedDePage->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecChoixInfosPagePiedDePage(bool AValeur)
{
  FPanelPiedDePage->setVisible(AValeur);
  Reorganiser();
  ReorganiserEntetePied();
}

bool TKVSkinImprimanteListeDesign::AvecOnglets() const { return !FPageControle->isHidden(); }
void TKVSkinImprimanteListeDesign::SetAvecOnglets(bool AValeur)
{
  FPageControle->setVisible(AValeur);
  // The bottom blocks and the height needed depend on whether the tabs show, so the layout follows
  // at once.
  Reorganiser();
}

void TKVSkinImprimanteListeDesign::SetBoutonsVisible(TypeBoutons AValeur)
{
  FBoutonsVisible = AValeur;
  // The buttons get their visibility first, then Reorganiser orders them.
  ActualiserBoutons();
  Reorganiser();
}

void TKVSkinImprimanteListeDesign::ActualiserBoutons()
{
  // The set is a mask with one bit per button; a button shows when its bit is set.
  const auto dans = [this](TypeBouton ABouton) { return (FBoutonsVisible & EnsembleBoutons(ABouton)) != 0; };
  FBoutonQuitter->setVisible(dans(BoutonFermer));
  FBoutonPreview->setVisible(dans(BoutonApercu));
  FBoutonPrint->setVisible(dans(BoutonImprimer));
  FBoutonFormatImpression->setVisible(dans(TypeBouton::BoutonFormatImpression));
  FPanelBoutons->setVisible(FBoutonsVisible != 0);
  // With an empty set the margins go too, so the bar leaves no gap at the bottom of the panel.
  FPanelBoutons->SetAlignWithMargins(FBoutonsVisible != 0);
}

void TKVSkinImprimanteListeDesign::SetAffichageUnDocumentParRessource(bool AValeur)
{
  FAffichageUnDocumentParRessource = AValeur;
  FCBUnDocumentParRessource->setVisible(AValeur);
}

void TKVSkinImprimanteListeDesign::SetAffichagePDFUnDocumentParRessource(bool AValeur)
{
  FAffichagePDFUnDocumentParRessource = AValeur;
  // The whole row is hidden, not just its box, so the rows below move up.
  FPDFPanelDocParRess->setVisible(AValeur);
  FPDFCBUnDocumentParRessource->setVisible(AValeur);
}

void TKVSkinImprimanteListeDesign::SetAffichageEmailApercuDansLeCorpsDuMail(bool AValeur)
{
  FAffichageEmailApercu = AValeur;
  FEmailCBApercu->setVisible(AValeur);
  // Adjusting the preview to the editor makes sense only with the preview itself, so both boxes
  // follow the same switch.
  FEmailCBAjusterDansEditeur->setVisible(AValeur);
}

void TKVSkinImprimanteListeDesign::SetAffichageAdapterLisibiliteNoirEtBlanc(bool AValeur)
{
  FAffichageAdapterLisibilite = AValeur;
  FAdapterLisibiliteNoirEtBlanc->setVisible(AValeur);
  // The same rule as in ActualiserEtatsOptions: the box is usable only when it is offered and
  // black and white printing is ticked.
  FAdapterLisibiliteNoirEtBlanc->setEnabled(AValeur && FImpressionNoirEtBlanc->Checked());
}

void TKVSkinImprimanteListeDesign::SetContenu_Affichage(bool AValeur)
{
  FContenuAffichage = AValeur;
  FGBContenu->setVisible(AValeur);
  // Tab 1 in the order of Onglets. Before the tabs exist only the flag is kept, and ParentRecu
  // applies it.
  if (FPageControle->count() > 1) FPageControle->setTabVisible(1, AValeur);
}

void TKVSkinImprimanteListeDesign::SetOptions_Affichage(bool AValeur)
{
  FOptionsAffichage = AValeur;
  // Tab 2, with the same wait for the tabs to exist.
  if (FPageControle->count() > 2) FPageControle->setTabVisible(2, AValeur);
}

void TKVSkinImprimanteListeDesign::SetOptions2_Affichage(bool AValeur)
{
  FOptions2Affichage = AValeur;
  // Tab 3, under the same condition.
  if (FPageControle->count() > 3) FPageControle->setTabVisible(3, AValeur);
}

void TKVSkinImprimanteListeDesign::SetB_DetailRessources(bool AValeur)
{
  // A repeated value changes nothing, so the labels are not shown and ordered again for it.
  if (AValeur == FDetailRessources) return;
  FDetailRessources = AValeur;
  FPanelDetailRessAImprimer->setVisible(AValeur);
  if (!AValeur) return;
  FLabelTitreDetailRessources->show();
  FLabelDetailRessources->show();
  // Both align left: the title first, the detail right after it.
  OrdonnerControlesAlignes({FLabelTitreDetailRessources, FLabelDetailRessources});
}

namespace
{
std::int32_t HauteurEspaceur(const TKVSkinPanel* APanel) { return APanel->height(); }
void SetHauteurEspaceur(TKVSkinPanel* APanel, std::int32_t AValeur)
{
  // The value is taken as screen pixels: unlike the heights in Construire, it is not scaled here.
  // HauteurEspaceur returns it in the same unit.
  APanel->resize(APanel->width(), AValeur);
  // Margins count only for a spacer with a height, so one set back to 0 leaves no gap between its
  // neighbours.
  APanel->SetAlignWithMargins(AValeur != 0);
}
}  // namespace

std::int32_t TKVSkinImprimanteListeDesign::HauteurPanelSurChoixDonnees() const
{
  return HauteurEspaceur(FPanelSurChoixDonnees);
}
void TKVSkinImprimanteListeDesign::SetHauteurPanelSurChoixDonnees(std::int32_t AValeur)
{
  SetHauteurEspaceur(FPanelSurChoixDonnees, AValeur);
}
std::int32_t TKVSkinImprimanteListeDesign::HauteurPanelSousChoixDonnees() const
{
  return HauteurEspaceur(FPanelSousChoixDonnees);
}
void TKVSkinImprimanteListeDesign::SetHauteurPanelSousChoixDonnees(std::int32_t AValeur)
{
  SetHauteurEspaceur(FPanelSousChoixDonnees, AValeur);
}
std::int32_t TKVSkinImprimanteListeDesign::HauteurPanelSousChoixCible() const
{
  return HauteurEspaceur(FPanelSousChoixCible);
}
void TKVSkinImprimanteListeDesign::SetHauteurPanelSousChoixCible(std::int32_t AValeur)
{
  SetHauteurEspaceur(FPanelSousChoixCible, AValeur);
}
// Read-only here: Reorganiser computes this height from the panel's content.
std::int32_t TKVSkinImprimanteListeDesign::HauteurPanelSousOnglet() const { return FPanelSousOnglet->height(); }

void TKVSkinImprimanteListeDesign::SetTailleFontMin(std::int32_t AValeur)
{
  // A size outside 1 to 39 is ignored and the former value stays.
  if (AValeur < 1 || AValeur > 39) return;
  // Never above the maximum, so the range cannot turn over. To move from 6-12 to 14-20 the maximum
  // must be set first: a minimum of 14 set while the maximum is 12 becomes 12. The list shows the
  // new range at the next RemplirTaillesPolice.
  FTailleFontMin = std::min(AValeur, FTailleFontMax);
}

void TKVSkinImprimanteListeDesign::SetTailleFontMax(std::int32_t AValeur)
{
  if (AValeur < 1 || AValeur > 39) return;
  // Never below the minimum: with a minimum of 6, asking for 4 gives 6.
  FTailleFontMax = std::max(AValeur, FTailleFontMin);
}
