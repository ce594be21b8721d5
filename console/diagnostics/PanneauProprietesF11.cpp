/*
 * Shows the properties of the control selected in a spy form and writes the user's edits back to
 * the selected controls. A refresh reads the host's current control into the fields and builds a
 * list of information and anomaly lines shown as HTML. Edits take the opposite path: a handler
 * reads its field, applies the value to the host's selection, then refreshes so that the fields
 * show what the controls really kept. The refresh flag and the silent setters stop a refresh from
 * being taken for an edit. At the end, adapters connect the panel to the form and make room for
 * it.
 */
#include "console/diagnostics/PanneauProprietesF11.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <map>

#include "console/diagnostics/ArbreControlesF11.h"
#include "console/framework/ResolveUnitPathDebug.h"
#include "console/html/KVHTMLViewer.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVColorDialog.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Format.h"
#include "platform/gui/CouleursQt.h"

namespace
{
// Indexed by TAlign: the combo's row number is cast straight to TAlign in CBAlignChange, and the
// refresh selects the row by the enum value. The order here must therefore follow the enum.
const char* const NomsAlign[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
const char* const SansNom = "[PAS DE NOM]";

// Takes the control model's own class name when the widget has one, otherwise Qt's meta-object
// name. For a class declared without Q_OBJECT, Qt's name is that of its nearest base that has it.
// The const_cast is there because De is called with a non-const widget.
std::string NomClasse(const QWidget* AControle)
{
  if (const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle))) return c->ClassName();
  return AControle->metaObject()->className();
}

// The classes of the control up to the library's control model (excluded), nearest first.
std::string ChaineClasses(const QWidget* AControle)
{
  std::string r;
  if (const TKVControle* c = TKVControle::De(const_cast<QWidget*>(AControle)))
  {
    // Stops before the model's root class, so the root never appears in the chain. The separator
    // is added only from the second name on, giving for example "TB > TA" for a class TB derived
    // from TA.
    for (TClass k = c->ClassType(); k && k != TKVControle::ClasseStatique(); k = k->ClasseParente())
      r += (r.empty() ? "" : " > ") + std::string(k->Nom);
    return r;
  }
  // Same walk over Qt's meta-objects for widgets outside the control model. It stops before
  // QWidget, so a bare QWidget gives an empty string.
  for (const QMetaObject* m = AControle->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
    r += (r.empty() ? "" : " > ") + std::string(m->className());
  return r;
}

// Holds other controls: what the class library called a windowed control.
bool EstFenetre(const QWidget* AControle)
{
  // One direct child widget is enough; layouts, timers and other non-widget children do not count.
  // Without such a child, only widgets outside the control model still pass as windowed, so a
  // plain childless QWidget returns true.
  for (QObject* o : AControle->children())
    if (qobject_cast<QWidget*>(o)) return true;
  return TKVControle::De(const_cast<QWidget*>(AControle)) == nullptr;
}

// Kinds of control on which automatic sizing is normal. The refresh uses this both to enable the
// Autosize box on controls without children and to keep them out of the autosize anomaly.
bool AAutoSizePropre(const QWidget* W)
{
  return dynamic_cast<const TKVLabel*>(W) || dynamic_cast<const TKVButton*>(W) ||
         dynamic_cast<const TKVFlatBoutonImage*>(W) || dynamic_cast<const TKVRadioButton*>(W) ||
         dynamic_cast<const TKVCheckBox*>(W);
}

// Labels are tested first because they answer through AutoSizeLabel rather than the model's
// AutoSize. A widget outside the model counts as not automatically sized.
bool AutoSizeDe(QWidget* W)
{
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) return l->AutoSizeLabel();
  TKVControle* c = TKVControle::De(W);
  return c && c->AutoSize();
}

// The text a line edit shows; a password never leaves its field.
bool EstMotDePasse(const QWidget* W)
{
  auto* e = qobject_cast<const QLineEdit*>(W);
  return e && e->echoMode() != QLineEdit::Normal;
}

// Tries the specific types before the fallback: a widget with no caption of its own gives its
// window title, which is often empty. The password test must stay first, otherwise the line edit
// branch would return the real text.
std::string CaptionDe(QWidget* W)
{
  if (EstMotDePasse(W)) return "********";
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) return l->Caption();
  if (auto* b = dynamic_cast<TKVButton*>(W)) return b->Caption();
  if (auto* r = dynamic_cast<TKVBoutonLegendeHtml*>(W)) return r->Caption();
  if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text().toStdString();
  return W->windowTitle().toStdString();
}

// Follows the same order of types as CaptionDe, so that the text written is the one read back. The
// early return also keeps the mask from replacing the real password, since the edit field holds
// "********" for such a control.
void SetCaptionDe(QWidget* W, const std::string& ATexte)
{
  if (EstMotDePasse(W)) return;
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) l->SetCaption(ATexte);
  else if (auto* b = dynamic_cast<TKVButton*>(W)) b->SetCaption(ATexte);
  else if (auto* r = dynamic_cast<TKVBoutonLegendeHtml*>(W)) r->SetCaption(ATexte);
  else if (auto* e = qobject_cast<QLineEdit*>(W)) e->setText(QString::fromStdString(ATexte));
  else W->setWindowTitle(QString::fromStdString(ATexte));
}

// Labels keep their hint in their own property; for other widgets it is the Qt tooltip. SetHintDe
// makes the same split, and both must change together.
std::string HintDe(QWidget* W)
{
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) return l->Hint();
  return W->toolTip().toStdString();
}

void SetHintDe(QWidget* W, const std::string& AHint)
{
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) l->SetHint(AHint);
  else W->setToolTip(QString::fromStdString(AHint));
}

// Qt shows any tooltip: only labels keep a switch.
bool ShowHintDe(QWidget* W)
{
  if (auto* l = dynamic_cast<TKVCustomLabel*>(W)) return l->ShowHint();
  return true;
}

// The model's name wins over Qt's object name when the two differ. An empty result is possible,
// and the refresh replaces it with the SansNom text.
std::string NomDe(QWidget* W)
{
  if (TKVControle* c = TKVControle::De(W)) return c->Name();
  return W->objectName().toStdString();
}

// Writes both names for a model control, so that a lookup by Qt object name and one through the
// model find the same text.
void SetNomDe(QWidget* W, const std::string& ANom)
{
  if (TKVControle* c = TKVControle::De(W)) c->SetName(ANom);
  W->setObjectName(QString::fromStdString(ANom));
}

// For a plain Qt widget the colour comes from the palette role it paints its background with. It
// is packed with red in the low byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, or
// 0x0080FF.
TColor CouleurDe(QWidget* W)
{
  if (TKVControle* c = TKVControle::De(W)) return c->Color();
  const QColor q = W->palette().color(W->backgroundRole());
  return static_cast<TColor>(q.red() | (q.green() << 8) | (q.blue() << 16));
}

// Builds an equivalent font for widgets outside the model, with the colour packed as in CouleurDe.
// Qt gives a point size of -1 for a font whose size was set in pixels, and that value is passed on
// unchanged.
TFont PoliceDe(QWidget* W)
{
  if (TKVControle* c = TKVControle::De(W)) return c->Font();
  TFont f;
  f.SetName(W->font().family().toStdString());
  f.SetSize(W->font().pointSize());
  const QColor q = W->palette().color(W->foregroundRole());
  f.SetColor(static_cast<TColor>(q.red() | (q.green() << 8) | (q.blue() << 16)));
  return f;
}

// Each name brings its own comma and the last one is removed at the end: left and top give
// "akLeft,akTop,", then "akLeft,akTop". The emptiness test is required, because pop_back on an
// empty string is undefined.
std::string TexteAncres(TAnchors A)
{
  std::string t;
  if (A & akLeft) t += "akLeft,";
  if (A & akTop) t += "akTop,";
  if (A & akRight) t += "akRight,";
  if (A & akBottom) t += "akBottom,";
  if (!t.empty()) t.pop_back();
  return t;
}

QAbstractScrollArea* ZoneDefilante(QWidget* W) { return qobject_cast<QAbstractScrollArea*>(W); }
}  // namespace

// Widgets and dialog used by the panel, defined here so that the header needs none of their types.
// Construire fills the pointers, and the widgets belong to their Qt parents, not to this
// structure.
struct TPanneauProprietesF11::TComposants
{
  // Registry behind Composant, filled by the nommer helper. A name used twice would keep only the
  // last widget.
  std::map<std::string, QWidget*> Noms;
  TKVEdit *EdName, *EdUnit, *EdClassUnit, *EdOwner, *EdClassName, *EdCaption, *EdColor, *EdFtClr;
  TKVButton *BtnOpenUnit, *BtnOpenClassUnit, *BtnApplyString;
  TKVComboBox *CBChangeString, *CBAlign, *CBCtrlInfos;
  TKVHTMLViewer* HVLog;
  TKVCheckBox *CBEnabled, *CBVisible, *CBShowHint, *CBAlignWithMargins, *CBseBorder, *CBseClient, *CBseFont,
      *CBAutosize, *CBDoubleBuffered, *CBHScroll, *CBVScroll;
  TKVNumericEdit *EdFontSize, *EdLeft, *EdTop, *EdWidth, *EdHeight, *EdMgLeft, *EdMgTop, *EdMgRight, *EdMgBottom,
      *EdPdLeft, *EdPdTop, *EdPdRight, *EdPdBottom;
  QWidget *PColor, *PFtClr;
  TKVColorDialog KVColorDialog;
};

// Lays the lines out two per row, with anomalies in red. Three lines give two rows, the second
// with a single cell; an empty list gives an empty table. Only the left cell sets a width, which
// fixes the column at half.
std::string LignesProprietesEnHtml(const std::vector<TLigneProprieteF11>& ALignes)
{
  std::string html = "<table style=\"width: 100%;\">";
  for (std::size_t i = 0; i < ALignes.size(); i += 2)
  {
    const TLigneProprieteF11& a = ALignes[i];
    std::string cellules = a.Anomalie ? "<td style=\"width: 50%; color: red;\">" + a.Texte + "</td>"
                                      : "<td style=\"width: 50%;\">" + a.Texte + "</td>";
    if (i + 1 < ALignes.size())
    {
      const TLigneProprieteF11& b = ALignes[i + 1];
      cellules += b.Anomalie ? "<td style=\"color: red;\">" + b.Texte + "</td>" : "<td>" + b.Texte + "</td>";
    }
    html += "<tr>" + cellules + "</tr>";
  }
  return html + "</table>";
}

// Derives a unit name by dropping one leading T: "TKVLabel" gives "KVLabel", while "QWidget" stays
// as it is. The test for an empty name comes first because front() on an empty string is
// undefined.
std::string UniteDeClasse(const std::string& AClasse)
{
  return !AClasse.empty() && AClasse.front() == 'T' ? AClasse.substr(1) : AClasse;
}

// Accepts only an absolute path to an existing regular file with one of four extensions, compared
// case-sensitively, so ".CPP" is refused. symlink_status does not follow links, so a symbolic link
// is refused even when it points to a source file. File system errors are returned through the
// error code and give false instead of an exception.
bool EstSourceOuvrable(const std::string& AChemin)
{
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::path p(AChemin);
  if (!p.is_absolute() || !fs::is_regular_file(fs::symlink_status(p, e)) || e) return false;
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp";
}

TPanneauProprietesF11::TPanneauProprietesF11(IHoteProprietesF11& AHote, QWidget* ABas, QWidget* ADroite)
    : FHote(AHote), F(std::make_unique<TComposants>())
{
  // The shell, the message box, the colour dialog and the unit lookup are reached only through
  // these four functions, so any of them can be replaced without touching the handlers. The
  // message lambda keeps ABas, which must still exist when a message is shown.
  FOuvrirFichier = [](const std::string& AChemin) { return OuvrirAvecShell(AChemin, "open"); };
  FAfficherMessage = [ABas](const std::string& ATexte) {
    QMessageBox::information(ABas ? ABas->window() : nullptr, QString(), QString::fromStdString(ATexte));
  };
  FExecuterCouleur = [](TKVColorDialog& ADialogue) { return ADialogue.Execute(); };
  FResoudreUnite = [](const std::string& AUnite, std::string& ATexte) { return ChercherFichierUnite(AUnite, ATexte); };
  Construire(ABas, ADroite);
}

// Defined here rather than in the header because the unique_ptr needs the complete TComposants
// type to delete it.
TPanneauProprietesF11::~TPanneauProprietesF11() = default;

// Finds a widget by the name given in Construire and returns null for an unknown name. The caller
// receives a pointer it does not own.
QWidget* TPanneauProprietesF11::Composant(const std::string& ANom) const
{
  auto it = F->Noms.find(ANom);
  return it == F->Noms.end() ? nullptr : it->second;
}

// Creates the widgets of both zones, then connects them. The wiring comes last so that filling the
// combos and setting their first values triggers no handler. The host must already be usable,
// since its drawing type is read here.
void TPanneauProprietesF11::Construire(QWidget* ABas, QWidget* ADroite)
{
  // Gives the widget the same name in Qt, in the control model and in the registry. The helpers
  // below all pass through it, so what they create can be found with Composant.
  auto nommer = [this](QWidget* W, const std::string& ANom) {
    W->setObjectName(QString::fromStdString(ANom));
    if (TKVControle* c = TKVControle::De(W)) c->SetName(ANom);
    F->Noms[ANom] = W;
  };
  auto label = [&](QWidget* AParent, const std::string& ANom, const std::string& ACaption) {
    auto* l = new TKVLabel(AParent);
    l->SetCaption(ACaption);
    nommer(l, ANom);
    return l;
  };
  auto edit = [&](QWidget* AParent, const std::string& ANom) {
    auto* e = new TKVEdit(AParent);
    nommer(e, ANom);
    return e;
  };
  auto bouton = [&](QWidget* AParent, const std::string& ANom, const std::string& ACaption) {
    auto* b = new TKVButton(AParent);
    b->SetCaption(ACaption);
    nommer(b, ANom);
    return b;
  };
  auto coche = [&](QWidget* AParent, const std::string& ANom, const std::string& ACaption) {
    auto* c = new TKVCheckBox(AParent);
    c->SetCaption(ACaption);
    c->setMinimumHeight(ScaleToDPI(20));
    nommer(c, ANom);
    return c;
  };
  auto nombre = [&](QWidget* AParent, const std::string& ANom) {
    auto* n = new TKVNumericEdit(AParent);
    n->SetValueType(vtInteger);
    nommer(n, ANom);
    return n;
  };

  // --- Bottom panel: identity, units, text to apply, property lines.
  auto* bas = new QVBoxLayout(ABas);
  auto* grille = new QWidget(ABas);
  nommer(grille, "GridNames");
  auto* g = new QGridLayout(grille);
  g->setContentsMargins(0, 0, 0, 0);
  // Row counter shared by the calls below: it is incremented by the last widget placed on a row,
  // so the earlier ones on that row must pass it unchanged.
  int ligne = 0;
  g->addWidget(label(grille, "LblName", "Name"), ligne, 0);
  g->addWidget(F->EdName = edit(grille, "EdName"), ligne++, 1);
  g->addWidget(label(grille, "LblUnit", "Unit "), ligne, 0);
  g->addWidget(F->EdUnit = edit(grille, "EdUnit"), ligne, 1);
  g->addWidget(F->BtnOpenUnit = bouton(grille, "BtnOpenUnit", "OPEN UNIT"), ligne++, 2);
  g->addWidget(label(grille, "LblClassUnit", "Class Unit "), ligne, 0);
  g->addWidget(F->EdClassUnit = edit(grille, "EdClassUnit"), ligne, 1);
  g->addWidget(F->BtnOpenClassUnit = bouton(grille, "BtnOpenClassUnit", "OPEN CLASS UNIT"), ligne++, 2);
  g->addWidget(label(grille, "LblOwner", "Owner"), ligne, 0);
  g->addWidget(F->EdOwner = edit(grille, "EdOwner"), ligne++, 1);
  g->addWidget(label(grille, "LblClass", "Class "), ligne, 0);
  g->addWidget(F->EdClassName = edit(grille, "EdClassName"), ligne++, 1);
  g->addWidget(F->EdCaption = edit(grille, "EdCaption"), ligne, 1);
  F->CBChangeString = new TKVComboBox(grille);
  nommer(F->CBChangeString, "CBChangeString");
  // The order sets the meaning of the index: AfficherTexteModifiable and BtnApplyStringClick treat
  // 0 as the caption, 1 as the hint and anything else as the name.
  for (const char* t : {"Caption", "Hint", "Name"}) F->CBChangeString->addItem(t);
  F->CBChangeString->setCurrentIndex(0);
  g->addWidget(F->CBChangeString, ligne, 0);
  g->addWidget(F->BtnApplyString = bouton(grille, "BtnApplyString", "▶ Appliquer Texte"), ligne++, 2);
  g->setColumnStretch(1, 1);
  bas->addWidget(grille);
  F->HVLog = new TKVHTMLViewer(ABas);
  nommer(F->HVLog, "HVLog");
  F->HVLog->Font().SetName("Courier New");
  F->HVLog->Font().SetStyle(0);
  F->HVLog->AppliquerFont();
  bas->addWidget(F->HVLog, 1);

  // --- Right panel: options, box model, look.
  auto* d = new QGridLayout(ADroite);
  ligne = 0;
  d->addWidget(label(ADroite, "LblOptions", " Options"), ligne++, 0, 1, 4);
  d->addWidget(F->CBEnabled = coche(ADroite, "CBEnabled", "Enabled"), ligne, 0);
  d->addWidget(F->CBVisible = coche(ADroite, "CBVisible", "Visible"), ligne, 1);
  d->addWidget(F->CBShowHint = coche(ADroite, "CBShowHint", "ShowHint"), ligne, 2);
  d->addWidget(F->EdFontSize = nombre(ADroite, "EdFontSize"), ligne++, 3);
  d->addWidget(label(ADroite, "LblColor", "Color"), ligne, 0);
  d->addWidget(F->EdColor = edit(ADroite, "EdColor"), ligne, 1, 1, 2);
  F->PColor = new QWidget(ADroite);
  nommer(F->PColor, "PColor");
  // A plain QWidget paints its palette's Window colour only with this option on; the refresh shows
  // the control's colour through that palette entry.
  F->PColor->setAutoFillBackground(true);
  F->PColor->setFixedSize(20, 20);
  d->addWidget(F->PColor, ligne++, 3);
  d->addWidget(label(ADroite, "LblFtClr", "Font"), ligne, 0);
  d->addWidget(F->EdFtClr = edit(ADroite, "EdFtClr"), ligne, 1, 1, 2);
  F->PFtClr = new QWidget(ADroite);
  nommer(F->PFtClr, "PFtClr");
  F->PFtClr->setAutoFillBackground(true);
  F->PFtClr->setFixedSize(20, 20);
  d->addWidget(F->PFtClr, ligne++, 3);
  d->addWidget(label(ADroite, "LblBoundsRect", " Box Model"), ligne++, 0, 1, 4);
  F->CBAlign = new TKVComboBox(ADroite);
  nommer(F->CBAlign, "CBAlign");
  for (const char* n : NomsAlign) F->CBAlign->addItem(n);
  d->addWidget(F->CBAlign, ligne++, 0, 1, 4);
  int c = 0;
  // Each pair joins the address of a member with its widget name, so that the loop creates the
  // field, stores it in the structure and places it in the next column of the same row.
  for (auto [champ, nom] : {std::pair{&F->EdLeft, "EdLeft"}, {&F->EdTop, "EdTop"}, {&F->EdWidth, "EdWidth"},
                            {&F->EdHeight, "EdHeight"}})
    d->addWidget(*champ = nombre(ADroite, nom), ligne, c++);
  ++ligne;
  d->addWidget(F->CBAlignWithMargins = coche(ADroite, "CBAlignWithMargins", "AlignWithMargins"), ligne++, 0, 1, 4);
  c = 0;
  for (auto [champ, nom] : {std::pair{&F->EdMgLeft, "EdMgLeft"}, {&F->EdMgTop, "EdMgTop"},
                            {&F->EdMgRight, "EdMgRight"}, {&F->EdMgBottom, "EdMgBottom"}})
    d->addWidget(*champ = nombre(ADroite, nom), ligne, c++);
  ++ligne;
  d->addWidget(label(ADroite, "LblPadding", "Padding"), ligne++, 0, 1, 4);
  c = 0;
  for (auto [champ, nom] : {std::pair{&F->EdPdLeft, "EdPdLeft"}, {&F->EdPdTop, "EdPdTop"},
                            {&F->EdPdRight, "EdPdRight"}, {&F->EdPdBottom, "EdPdBottom"}})
    d->addWidget(*champ = nombre(ADroite, nom), ligne, c++);
  ++ligne;
  d->addWidget(label(ADroite, "LblControlRects", " Informations affichées en surimpression pour le ctrl sélectionné"),
               ligne++, 0, 1, 4);
  F->CBCtrlInfos = new TKVComboBox(ADroite);
  nommer(F->CBCtrlInfos, "CBCtrlInfos");
  // The row number is cast to TDrawingType in CBCtrlInfosClick, so the texts must come in the
  // order of that enum.
  for (const std::string& t : TextesDrawingType()) F->CBCtrlInfos->addItem(QString::fromStdString(t));
  F->CBCtrlInfos->setCurrentIndex(FHote.DrawingType());
  d->addWidget(F->CBCtrlInfos, ligne++, 0, 1, 4);
  auto* styles = new TKVSkinPanel(ADroite);
  nommer(styles, "PanelStyleElements");
  auto* s = new QHBoxLayout(styles);
  s->addWidget(label(styles, "LblStyleElements", "StyleElements"));
  s->addWidget(F->CBseBorder = coche(styles, "CBseBorder", "seBorder"));
  s->addWidget(F->CBseClient = coche(styles, "CBseClient", "seClient"));
  s->addWidget(F->CBseFont = coche(styles, "CBseFont", "seFont"));
  d->addWidget(styles, ligne++, 0, 1, 4);
  d->addWidget(F->CBAutosize = coche(ADroite, "CBAutosize", "Autosize"), ligne, 0);
  d->addWidget(F->CBDoubleBuffered = coche(ADroite, "CBDoubleBuffered", "DoubleBuffered"), ligne, 1);
  d->addWidget(F->CBHScroll = coche(ADroite, "CBHScroll", "HScroll"), ligne, 2);
  d->addWidget(F->CBVScroll = coche(ADroite, "CBVScroll", "VScroll"), ligne++, 3);
  // The empty row after the last one takes the spare height, which keeps the options grouped at
  // the top.
  d->setRowStretch(ligne, 1);

  // --- Wiring.
  QObject::connect(F->CBAlign, &QComboBox::activated, this, [this] { CBAlignChange(); });
  QObject::connect(F->CBCtrlInfos, &QComboBox::activated, this, [this] { CBCtrlInfosClick(); });
  QObject::connect(F->CBChangeString, &QComboBox::currentIndexChanged, this, [this] { CBChangeStringChange(); });
  QObject::connect(F->BtnApplyString, &QPushButton::clicked, this, [this] { BtnApplyStringClick(); });
  QObject::connect(F->BtnOpenUnit, &QPushButton::clicked, this, [this] { BtnOpenUnitClick(); });
  QObject::connect(F->BtnOpenClassUnit, &QPushButton::clicked, this, [this] { BtnOpenClassUnitClick(); });
  // These callbacks hold a bare this with no context object, unlike the connections above, so the
  // panel must be alive whenever the boxes and numeric fields can still notify it.
  F->CBAlignWithMargins->SetOnClick([this](TObject*) { CBAlignWithMarginsClick(); });
  F->CBAutosize->SetOnClick([this](TObject*) { CBAutosizeClick(); });
  F->CBDoubleBuffered->SetOnClick([this](TObject*) { CBDoubleBufferedClick(); });
  F->CBHScroll->SetOnClick([this](TObject*) { CBScrollClick(); });
  F->CBVScroll->SetOnClick([this](TObject*) { CBScrollClick(); });
  F->CBShowHint->SetOnClick([this](TObject*) { CBShowHintClick(); });
  F->CBEnabled->SetOnClick([this](TObject*) { CBEnabledClick(); });
  F->CBVisible->SetOnClick([this](TObject*) { CBVisibleClick(); });
  for (TKVCheckBox* cb : {F->CBseBorder, F->CBseClient, F->CBseFont})
    cb->SetOnClick([this](TObject*) { CBStyleElementsClick(); });
  F->EdFontSize->SetOnChange([this](TObject*) { EdFontSizeChange(); });
  // One handler serves the twelve fields; each passes itself along so that the focus can return to
  // it afterwards.
  for (TKVNumericEdit* e : {F->EdLeft, F->EdTop, F->EdWidth, F->EdHeight, F->EdMgLeft, F->EdMgTop, F->EdMgRight,
                            F->EdMgBottom, F->EdPdLeft, F->EdPdTop, F->EdPdRight, F->EdPdBottom})
    e->SetOnChange([this, e](TObject*) { EdBoundsChanged(e); });
  for (QWidget* w : {static_cast<QWidget*>(F->EdColor), F->PColor, static_cast<QWidget*>(F->EdFtClr), F->PFtClr})
    w->installEventFilter(this);
}

// Opens the colour choice on a double-click in either the text field or its swatch. Returning true
// consumes the event, so the edit does not also select a word; other events follow their normal
// path.
bool TPanneauProprietesF11::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::MouseButtonDblClick)
  {
    if (AObjet == F->EdColor || AObjet == F->PColor)
    {
      BtnColorClick();
      return true;
    }
    if (AObjet == F->EdFtClr || AObjet == F->PFtClr)
    {
      PFtClrDblClick();
      return true;
    }
  }
  return QObject::eventFilter(AObjet, AEvenement);
}

void TPanneauProprietesF11::AjouterLigneInfo(const std::string& ANom, const std::string& AValeur)
{
  char debut[64];
  // Pads the name on the left to 13 characters so that the colons line up: "Tag" gets ten spaces
  // before it. The value is added outside the buffer, so its length is not limited by the 64
  // bytes.
  std::snprintf(debut, sizeof debut, "%13s : ", ANom.c_str());
  FLignes.push_back({debut + AValeur, false});
}

void TPanneauProprietesF11::AjouterAnomalie(const std::string& ATexte) { FLignes.push_back({ATexte, true}); }

// Fills the edit with the property chosen in the selector, with a placeholder shown when it is
// empty. Called by the refresh and when the selector changes, so the Apply button's state follows
// both the control and the property.
void TPanneauProprietesF11::AfficherTexteModifiable(QWidget* AControle)
{
  switch (F->CBChangeString->currentIndex())
  {
    case 0:
      F->EdCaption->SetEmptyText("<pas de caption défini>");
      F->EdCaption->setText(QString::fromStdString(CaptionDe(AControle)));
      break;
    case 1:
      F->EdCaption->SetEmptyText("<pas de hint défini>");
      F->EdCaption->setText(QString::fromStdString(HintDe(AControle)));
      break;
    default:
      F->EdCaption->SetEmptyText(SansNom);
      F->EdCaption->setText(QString::fromStdString(NomDe(AControle)));
      break;
  }
  // A password is shown masked and cannot be replaced from here.
  F->BtnApplyString->setEnabled(!(F->CBChangeString->currentIndex() == 0 && EstMotDePasse(AControle)));
}

// Rereads everything from the current control. With no control, only the overlay is hidden and the
// fields keep their last content. The order matters: scroll first, then the overlay, then the
// enabled states, since some values below depend on them.
void TPanneauProprietesF11::RafraichirProprietes()
{
  QWidget* w = FHote.ControleCourant();
  if (!w)
  {
    FHote.MasquerOverlay();
    return;
  }
  // While this is set, handlers going through PourChaqueSelectionne do nothing, so filling the
  // fields cannot write back to the controls. It is reset on the last line; a return added in
  // between would leave the panel unable to edit.
  FEnRafraichissement = true;
  // Scrolled into view in every enclosing scroll area.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* z = qobject_cast<QScrollArea*>(p->parentWidget()); z && z->isVisible() && z->viewport() == p)
      z->ensureWidgetVisible(w);
  if (FHote.DrawingType() == TWCtrlFrameRect::dtNone) FHote.MasquerOverlay();
  else FHote.MontrerOverlay(w);

  TKVControle* k = TKVControle::De(w);
  const std::string classe = NomClasse(w);
  std::string unite = UniteDeClasse(classe);
  // The unit shown is that of the nearest frame or window, starting with the control itself, while
  // the class unit is that of the control's own class. A TKVLabel in a window of class TFiche
  // gives "Fiche" and "KVLabel".
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->isWindow() || dynamic_cast<TKVCustomFrame*>(p))
    {
      unite = UniteDeClasse(NomClasse(p));
      break;
    }
  F->EdUnit->setText(QString::fromStdString(unite));
  F->EdClassUnit->setText(QString::fromStdString(UniteDeClasse(classe)));
  const TFont police = PoliceDe(w);
  F->EdFontSize->SetValueSilently(police.Size());
  const std::string nom = NomDe(w);
  F->EdName->setText(QString::fromStdString(nom.empty() ? SansNom : nom));
  F->EdClassName->setText(QString::fromStdString(ChaineClasses(w)));
  if (QWidget* proprietaire = w->parentWidget())
  {
    const std::string n = NomDe(proprietaire);
    F->EdOwner->setText(QString::fromStdString((n.empty() ? SansNom : n) + " :" + NomClasse(proprietaire)));
  }
  else
    F->EdOwner->setText("nil");

  FLignes.clear();

  // Enabled states.
  const TAlign align = k ? k->Align() : alNone;
  const bool fenetre = EstFenetre(w);
  // An aligned control has some of its bounds set by its parent, so those fields are locked. With
  // alTop, left and width are locked but top and height stay editable; with alLeft it is the
  // reverse; alClient locks all four.
  F->EdLeft->setEnabled(!(align == alTop || align == alBottom || align == alClient));
  F->EdWidth->setEnabled(F->EdLeft->isEnabled());
  F->EdTop->setEnabled(!(align == alLeft || align == alRight || align == alClient));
  F->EdHeight->setEnabled(F->EdTop->isEnabled());
  F->CBDoubleBuffered->setEnabled(fenetre && k);
  for (TKVNumericEdit* e : {F->EdPdLeft, F->EdPdTop, F->EdPdRight, F->EdPdBottom}) e->setEnabled(fenetre && k);
  F->CBAlignWithMargins->setEnabled(align != alNone);
  auto* liste = dynamic_cast<TKVCustomSkinListe*>(w);
  QAbstractScrollArea* zone = ZoneDefilante(w);
  const bool defilable = zone || liste;
  F->CBHScroll->setEnabled(defilable);
  F->CBVScroll->setEnabled(defilable);
  F->CBAutosize->setEnabled(fenetre || AAutoSizePropre(w));

  // Values.
  F->CBAlignWithMargins->SetCheckedSansClic(k && k->AlignWithMargins());
  // Margins can be edited only while the box is ticked, so its value must be set on the line above
  // before it is read here.
  for (TKVNumericEdit* e : {F->EdMgLeft, F->EdMgTop, F->EdMgRight, F->EdMgBottom})
    e->setEnabled(F->CBAlignWithMargins->Checked());
  if (zone)
  {
    // For a scroll area the boxes show whether the bars are visible now, not the policy that
    // governs them. The skinned list instead reports its configured ScrollBars value.
    F->CBHScroll->SetCheckedSansClic(zone->horizontalScrollBar()->isVisible());
    F->CBVScroll->SetCheckedSansClic(zone->verticalScrollBar()->isVisible());
  }
  else if (liste)
  {
    const TScrollStyle b = liste->ScrollBars();
    F->CBHScroll->SetCheckedSansClic(b == ssHorizontal || b == ssBoth);
    F->CBVScroll->SetCheckedSansClic(b == ssVertical || b == ssBoth);
  }
  else
  {
    F->CBHScroll->SetCheckedSansClic(false);
    F->CBVScroll->SetCheckedSansClic(false);
  }
  F->CBAutosize->SetCheckedSansClic(AutoSizeDe(w));
  // Silent setters fill the numeric fields without calling their change handler, which would
  // otherwise apply half-loaded bounds to the selection.
  F->EdLeft->SetValueSilently(w->x());
  F->EdTop->SetValueSilently(w->y());
  F->EdWidth->SetValueSilently(w->width());
  F->EdHeight->SetValueSilently(w->height());
  const TMargins m = k ? k->Margins() : TMargins{};
  F->EdMgLeft->SetValueSilently(m.Left);
  F->EdMgTop->SetValueSilently(m.Top);
  F->EdMgRight->SetValueSilently(m.Right);
  F->EdMgBottom->SetValueSilently(m.Bottom);
  // Padding is read only from windowed model controls, the same condition that enables the four
  // fields. Others show the default padding.
  const TPadding pd = k && fenetre ? k->Padding() : TPadding{};
  F->EdPdLeft->SetValueSilently(pd.Left);
  F->EdPdTop->SetValueSilently(pd.Top);
  F->EdPdRight->SetValueSilently(pd.Right);
  F->EdPdBottom->SetValueSilently(pd.Bottom);
  F->CBEnabled->SetCheckedSansClic(w->isEnabled());
  // Asks whether the control would show if its parent did, so a control on a hidden page still
  // appears ticked unless it was hidden itself. A control without a parent is compared with
  // itself.
  F->CBVisible->SetCheckedSansClic(w->isVisibleTo(w->parentWidget() ? w->parentWidget() : w));
  F->CBShowHint->SetCheckedSansClic(ShowHintDe(w));
  // The enabled test also protects the pointer: the box is enabled only when k is not null, so k
  // is not dereferenced for a plain Qt widget.
  F->CBDoubleBuffered->SetCheckedSansClic(F->CBDoubleBuffered->isEnabled() && k->DoubleBuffered());
  const TStyleElements se = k ? k->StyleElements() : TousStyleElements;
  F->CBseBorder->SetCheckedSansClic(se & seBorder);
  F->CBseClient->SetCheckedSansClic(se & seClient);
  F->CBseFont->SetCheckedSansClic(se & seFont);
  F->CBAlign->setCurrentIndex(align);

  // Property lines and anomalies.
  if (fenetre && !AAutoSizePropre(w) && AutoSizeDe(w)) AjouterAnomalie("Autosize non recommandé sur un TWinControl");
  AjouterLigneInfo("ParentFont", k && !k->ParentFont() ? "False" : "True");
  AjouterLigneInfo("Font", Format("%s (%d) %dpx, %s", {police.Name(), police.Size(), police.Height(),
                                                         NomCouleurJeu(police.Color())}));
  AfficherTexteModifiable(w);
  // A label that takes its hint from its caption gets only this line; its hint text is not listed
  // and the ShowHint check is skipped.
  if (auto* libelle = dynamic_cast<TKVCustomLabel*>(w); libelle && libelle->HintFromCaption())
    AjouterLigneInfo("AutoShowHint", "True");
  else if (const std::string hint = HintDe(w); !hint.empty())
  {
    AjouterLigneInfo("Hint", hint);
    if (!ShowHintDe(w)) AjouterAnomalie("Hint sans ShowHint :" + hint);
  }
  const TColor couleur = CouleurDe(w);
  F->EdColor->setText(QString::fromStdString(NomCouleurJeu(couleur)));
  QPalette pc = F->PColor->palette();
  pc.setColor(QPalette::Window, EnQColor(couleur));
  F->PColor->setPalette(pc);
  F->EdFtClr->setText(QString::fromStdString(NomCouleurJeu(police.Color())));
  QPalette pf = F->PFtClr->palette();
  pf.setColor(QPalette::Window, EnQColor(police.Color()));
  F->PFtClr->setPalette(pf);
  // Applies only to direct children of a title panel that the panel does not recognise as part of
  // its title.
  if (auto* titre = dynamic_cast<TKVCustomPanelTitre*>(w->parentWidget()); titre && !titre->EstControleDuTitre(w))
    AjouterAnomalie("Il faut placer ce ctrl avec DelegateCtrlPos");
  const TAnchors ancres = k ? k->Anchors() : TAnchors(akLeft | akTop);
  // Without a real alignment, anchors are reported in full. Left and top alone under alNone is an
  // ordinary line; adding akRight makes it an anomaly, and alCustom is one whatever the anchors.
  // For the other alignments the word "Align" replaces the list.
  if (align == alNone || align == alCustom)
  {
    const std::string texte = TexteAncres(ancres);
    if (align == alCustom || ancres != (akLeft | akTop)) AjouterAnomalie("Anchors incompatible DPI ! [" + texte + "]");
    else AjouterLigneInfo("Anchors", texte);
  }
  else
    AjouterLigneInfo("Anchors", "Align");
  AjouterLigneInfo("CurrentPPI", std::to_string(k ? k->CurrentPPI() : w->logicalDpiX()));
  AjouterLigneInfo("Tag", std::to_string(k ? static_cast<std::int64_t>(k->Tag()) : 0));
  // Compares the raw colour numbers, so two different values that look alike on screen are not
  // reported.
  if (couleur == police.Color()) AjouterAnomalie("Couleur Font = Arrière-plan !!!");
  if (fenetre)
  {
    // This is the position among all the parent's children, including non-widget ones such as a
    // layout, not Qt's focus order. A window without a parent gives 0.
    AjouterLigneInfo("TabOrder", std::to_string(w->parentWidget() ? w->parentWidget()->children().indexOf(w) : 0));
    // Only native windows have a handle; Qt's child widgets mostly have none.
    const WId handle = w->internalWinId();
    AjouterLigneInfo("Handle", handle ? std::to_string(handle) : std::string("NOT ALLOCATED"));
    // Compares the control's own state with the one worked out through its chain of parents. A
    // child that is not hidden, in a window not yet shown, is also reported: isVisible is false
    // while isVisibleTo the window is true.
    if (w->isEnabled() != w->isEnabledTo(nullptr) || (w->isVisible() != w->isVisibleTo(w->window())))
      AjouterAnomalie("Desynchronisation Vcl Enabled/Visible !");
    if (TArbreControlesF11::EstSeulEnfantAlClient(w)) AjouterAnomalie("Contrôle seul AlClient");
  }
  F->HVLog->SetHTML(LignesProprietesEnHtml(FLignes));
  FEnRafraichissement = false;
}

// Common path of the edits: applies the action to each non-null selected control, then refreshes
// so that a value the control refused or adjusted shows as it really is. It runs synchronously, so
// an action may capture the caller's locals by reference. During a refresh it does nothing.
void TPanneauProprietesF11::PourChaqueSelectionne(const std::function<void(QWidget*)>& AAction)
{
  if (FEnRafraichissement) return;
  for (QWidget* w : FHote.ControlesSelectionnes())
    if (w) AAction(w);
  RafraichirProprietes();
}

void TPanneauProprietesF11::CBAlignChange()
{
  const int i = F->CBAlign->currentIndex();
  // The index is -1 when no row is selected, which must not be cast to an alignment. Selected
  // widgets outside the control model are skipped.
  if (i < 0) return;
  PourChaqueSelectionne([i](QWidget* w) {
    if (TKVControle* k = TKVControle::De(w)) k->SetAlign(static_cast<TAlign>(i));
  });
}

void TPanneauProprietesF11::CBAlignWithMarginsClick()
{
  const bool v = F->CBAlignWithMargins->Checked();
  PourChaqueSelectionne([v](QWidget* w) {
    if (TKVControle* k = TKVControle::De(w)) k->SetAlignWithMargins(v);
  });
}

void TPanneauProprietesF11::CBAutosizeClick()
{
  const bool v = F->CBAutosize->Checked();
  PourChaqueSelectionne([v](QWidget* w) {
    // Repeats for each control the condition that enables the box, because that box reflects only
    // the current control while the selection may mix several kinds. Labels go through their own
    // setter, as in AutoSizeDe.
    if (auto* l = dynamic_cast<TKVCustomLabel*>(w)) l->SetAutoSizeLabel(v);
    else if (TKVControle* k = TKVControle::De(w); k && (EstFenetre(w) || AAutoSizePropre(w))) k->SetAutoSize(v);
  });
}

void TPanneauProprietesF11::CBDoubleBufferedClick()
{
  const bool v = F->CBDoubleBuffered->Checked();
  PourChaqueSelectionne([v](QWidget* w) {
    if (TKVControle* k = TKVControle::De(w); k && EstFenetre(w)) k->SetDoubleBuffered(v);
  });
}

// Both bars are written on either click: with horizontal ticked and vertical not, a list gets
// ssHorizontal and a scroll area gets always on and always off. The automatic policy of a scroll
// area is thus replaced for both directions.
void TPanneauProprietesF11::CBScrollClick()
{
  const bool h = F->CBHScroll->Checked(), v = F->CBVScroll->Checked();
  PourChaqueSelectionne([h, v](QWidget* w) {
    if (auto* liste = dynamic_cast<TKVCustomSkinListe*>(w))
      liste->SetScrollBars(h && v ? ssBoth : h ? ssHorizontal : v ? ssVertical : ssNone);
    else if (QAbstractScrollArea* z = ZoneDefilante(w))
    {
      z->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      z->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
  });
}

// Only labels have this switch. On another widget nothing changes, and the refresh ticks the box
// again because ShowHintDe returns true for it.
void TPanneauProprietesF11::CBShowHintClick()
{
  const bool v = F->CBShowHint->Checked();
  PourChaqueSelectionne([v](QWidget* w) {
    if (auto* l = dynamic_cast<TKVCustomLabel*>(w)) l->SetShowHint(v);
  });
}

// Uses QWidget's own setter, so unlike the alignment or margin edits it also reaches widgets
// outside the control model. The host is then asked to repaint its tree.
void TPanneauProprietesF11::CBEnabledClick()
{
  const bool v = F->CBEnabled->Checked();
  PourChaqueSelectionne([v](QWidget* w) { w->setEnabled(v); });
  FHote.RepeindreArbre();
}

void TPanneauProprietesF11::CBVisibleClick()
{
  const bool v = F->CBVisible->Checked();
  PourChaqueSelectionne([v](QWidget* w) { w->setVisible(v); });
  FHote.RepeindreArbre();
}

// Does not use PourChaqueSelectionne, because the selection is set again later instead of being
// refreshed at once; it therefore tests the refresh flag itself. The three boxes are combined into
// one set that replaces the previous one on each control.
void TPanneauProprietesF11::CBStyleElementsClick()
{
  if (FEnRafraichissement) return;
  const TStyleElements se = static_cast<TStyleElements>((F->CBseBorder->Checked() ? seBorder : 0) |
                                                        (F->CBseClient->Checked() ? seClient : 0) |
                                                        (F->CBseFont->Checked() ? seFont : 0));
  // A control may be destroyed during the 250 ms wait; its QPointer then becomes null and the
  // lambda leaves it out. Plain pointers would dangle.
  std::vector<QPointer<QWidget>> touches;
  for (QWidget* w : FHote.ControlesSelectionnes())
    if (TKVControle* k = w ? TKVControle::De(w) : nullptr)
    {
      k->SetStyleElements(se);
      w->update();
      touches.emplace_back(w);
    }
  // The controls repaint first; the loop goes on meanwhile instead of spinning.
  QTimer::singleShot(250, this, [this, touches] {
    std::vector<QWidget*> encore;
    for (const QPointer<QWidget>& w : touches)
      if (w) encore.push_back(w);
    FHote.Reselectionner(encore);
  });
}

void TPanneauProprietesF11::CBCtrlInfosClick()
{
  const int i = F->CBCtrlInfos->currentIndex();
  if (i < 0) return;
  // Changes only the host's overlay mode, not the controls. The refresh that follows shows or
  // hides the overlay according to the new value.
  FHote.SetDrawingType(static_cast<TWCtrlFrameRect::TDrawingType>(i));
  RafraichirProprietes();
}

void TPanneauProprietesF11::EdFontSizeChange()
{
  // Drops any decimal part toward zero: 9.8 gives 9.
  const int taille = static_cast<int>(std::trunc(F->EdFontSize->GetValue()));
  PourChaqueSelectionne([taille](QWidget* w) {
    if (TKVControle* k = TKVControle::De(w))
    {
      // The size is changed on the control's font object, then AppliquerFont passes it on to the
      // widget; the colour change in PFtClrDblClick uses the same pair of calls.
      k->Font().SetSize(taille);
      k->AppliquerFont();
    }
  });
}

// Applies all twelve fields to each selected control, not just the one that changed, so several
// selected controls end up with the same bounds. The fields are read before the loop, since the
// refresh at its end rewrites them. Widgets outside the model take only the geometry.
void TPanneauProprietesF11::EdBoundsChanged(QWidget* AEdit)
{
  auto v = [](TKVNumericEdit* e) { return static_cast<std::int32_t>(std::trunc(e->GetValue())); };
  // The braces fill the members in declaration order, so these values must stay in the left, top,
  // right, bottom order of the structure.
  const TMargins m{v(F->EdMgLeft), v(F->EdMgTop), v(F->EdMgRight), v(F->EdMgBottom)};
  const TPadding p{v(F->EdPdLeft), v(F->EdPdTop), v(F->EdPdRight), v(F->EdPdBottom)};
  const std::int32_t x = v(F->EdLeft), y = v(F->EdTop), l = v(F->EdWidth), h = v(F->EdHeight);
  PourChaqueSelectionne([&](QWidget* w) {
    if (TKVControle* k = TKVControle::De(w))
    {
      k->SetMargins(m);
      if (EstFenetre(w)) k->SetPadding(p);
      k->SetBounds(x, y, l, h);
    }
    else
      w->setGeometry(x, y, l, h);
    w->repaint();
  });
  // Returns the focus to the field being edited once the controls have been repainted and the
  // panel refreshed. A null argument leaves the focus alone.
  if (AEdit) TKVCustomEdit::DonnerFocusControle(AEdit);
}

// ACouleur is both the starting colour and the result. If the dialog is cancelled it returns false
// and leaves the variable unchanged.
bool TPanneauProprietesF11::ChoisirCouleur(TColor& ACouleur)
{
  F->KVColorDialog.SetColor(ACouleur);
  if (!FExecuterCouleur(F->KVColorDialog)) return false;
  ACouleur = F->KVColorDialog.Color();
  return true;
}

// The dialog starts from the current control's colour, but the choice goes to the whole selection.
// Cancelling changes nothing, not even the style elements.
void TPanneauProprietesF11::BtnColorClick()
{
  QWidget* w = FHote.ControleCourant();
  if (!w) return;
  TColor couleur = CouleurDe(w);
  if (!ChoisirCouleur(couleur)) return;
  PourChaqueSelectionne([couleur](QWidget* c) {
    if (TKVControle* k = TKVControle::De(c))
    {
      // Removes only the seClient bit along with the colour change, so a control with seBorder and
      // seFont keeps both.
      k->SetStyleElements(static_cast<TStyleElements>(k->StyleElements() & ~seClient));
      k->SetColor(couleur);
      c->update();
    }
  });
}

void TPanneauProprietesF11::PFtClrDblClick()
{
  QWidget* w = FHote.ControleCourant();
  if (!w) return;
  TColor couleur = PoliceDe(w).Color();
  if (!ChoisirCouleur(couleur)) return;
  PourChaqueSelectionne([couleur](QWidget* c) {
    if (TKVControle* k = TKVControle::De(c))
    {
      k->Font().SetColor(couleur);
      k->AppliquerFont();
    }
  });
}

// The resolver returns its text through one string with two meanings: the path on success, the
// message to show on failure. The path must pass EstSourceOuvrable before it reaches the shell;
// otherwise a format message is shown and nothing opens.
void TPanneauProprietesF11::OuvrirUnite(const std::string& AUnite)
{
  std::string texte;
  if (!FResoudreUnite(AUnite, texte))
  {
    FAfficherMessage(texte);
    return;
  }
  // The path comes from a file found beside the program: hand the shell a source file only.
  if (!EstSourceOuvrable(texte))
  {
    FAfficherMessage(LoadResString(ResolveUnitPathDebug_RS_MiseEnFormeIncorrecte));
    return;
  }
  FOuvrirFichier(texte);
}

void TPanneauProprietesF11::BtnOpenUnitClick() { OuvrirUnite(F->EdUnit->text().toStdString()); }
void TPanneauProprietesF11::BtnOpenClassUnitClick() { OuvrirUnite(F->EdClassUnit->text().toStdString()); }

// Reloads only the text field for the newly chosen property; without a current control it keeps
// its content.
void TPanneauProprietesF11::CBChangeStringChange()
{
  if (QWidget* w = FHote.ControleCourant()) AfficherTexteModifiable(w);
}

// Works on the current control alone, not on the whole selection. The text is read before the
// refresh, which reloads the field from the control.
void TPanneauProprietesF11::BtnApplyStringClick()
{
  QWidget* w = FHote.ControleCourant();
  if (!w) return;
  const std::string texte = F->EdCaption->text().toStdString();
  switch (F->CBChangeString->currentIndex())
  {
    case 0: SetCaptionDe(w, texte); break;
    case 1: SetHintDe(w, texte); break;
    default: SetNomDe(w, texte); break;
  }
  RafraichirProprietes();
}

namespace
{
// The spy form seen by its panel.
class THoteFicheF11 : public IHoteProprietesF11
{
public:
  // Keeps a reference to the form, which must outlive this adapter.
  explicit THoteFicheF11(TFicheEspionStructureF11& AFiche) : FFiche(AFiche) {}
  QWidget* ControleCourant() const override
  {
    QWidget* w = nullptr;
    // The form reports success separately from the pointer; on failure null is returned, which the
    // panel treats as no selection.
    return FFiche.ControleCourant(w) ? w : nullptr;
  }
  std::vector<QWidget*> ControlesSelectionnes() const override { return FFiche.ControlesSelectionnes(); }
  TWCtrlFrameRect::TDrawingType DrawingType() const override { return FFiche.DrawingType(); }
  void SetDrawingType(TWCtrlFrameRect::TDrawingType AType) override { FFiche.SetDrawingType(AType); }
  // The widget argument is ignored: the form redraws the overlay from its own state.
  void MontrerOverlay(QWidget*) override { FFiche.RedessinerOverlay(); }
  void MasquerOverlay() override
  {
    // The form may have no overlay yet, hence the test.
    if (FFiche.Overlay()) FFiche.Overlay()->hide();
  }
  void RepeindreArbre() override
  {
    FFiche.update();
  }
  void Reselectionner(const std::vector<QWidget*>& AControles) override
  {
    // Each control is passed to the form's ChoisirControle in turn, in the order of the list; an
    // empty list calls nothing.
    for (QWidget* w : AControles) FFiche.ChoisirControle(w);
  }

private:
  TFicheEspionStructureF11& FFiche;
};

// The form's bottom panel grows to hold the identity and the lines beside its status label; the
// right one keeps its sections and gives the options a column at its right.
QWidget* ZoneBas(TFicheEspionStructureF11& AFiche)
{
  // The panel is enlarged before the new zone is placed at its top, so the existing content keeps
  // its former height. If ScaleToDPI returns 210, a panel 40 high becomes 250. The panel's
  // children are aligned first, then the form's own.
  TKVSkinPanel* bas = AFiche.PanelBottom();
  const int hauteur = ScaleToDPI(210);
  bas->resize(bas->width(), bas->height() + hauteur);
  auto* zone = new TKVSkinPanel(bas);
  zone->SetName("ProprietesBas");
  zone->setGeometry(0, 0, bas->width(), hauteur);
  zone->SetAlign(alTop);
  TKVControle::AlignerControles(bas);
  TKVControle::AlignerControles(&AFiche);
  return zone;
}

QWidget* ZoneDroite(TFicheEspionStructureF11& AFiche)
{
  TKVSkinPanel* droite = AFiche.PanelRight();
  auto* zone = new TKVSkinPanel(droite);
  zone->SetName("ProprietesDroite");
  // Only the width matters once the zone is aligned right; the call to AlignerControles then
  // places it among the panel's other children.
  zone->setGeometry(0, 0, ScaleToDPI(400), droite->height());
  zone->SetAlign(alRight);
  TKVControle::AlignerControles(droite);
  // A short form scrolls the options rather than crushing them.
  auto* defilement = new QScrollArea(zone);
  defilement->setFrameShape(QFrame::NoFrame);
  defilement->setWidgetResizable(true);
  // Created without a parent because setWidget takes ownership of it. This inner widget is the one
  // returned, so the options are built inside the scrolling content and not in the zone around it.
  auto* contenu = new QWidget;
  defilement->setWidget(contenu);
  auto* disposition = new QVBoxLayout(zone);
  disposition->setContentsMargins(0, 0, 0, 0);
  disposition->addWidget(defilement);
  return contenu;
}

class TPanneauFicheF11 : public IPanneauProprietesF11
{
public:
  // Creating the panel modifies the form: both zones are inserted into its existing panels as the
  // arguments are evaluated.
  explicit TPanneauFicheF11(TFicheEspionStructureF11& AFiche)
      : FHote(AFiche), FPanneau(FHote, ZoneBas(AFiche), ZoneDroite(AFiche))
  {
  }
  void RafraichirProprietes() override { FPanneau.RafraichirProprietes(); }

private:
  // Must stay declared before FPanneau: members are built in declaration order, and the panel
  // calls the host while it is being constructed. Destruction runs in reverse, so the host also
  // outlives the panel.
  THoteFicheF11 FHote;
  TPanneauProprietesF11 FPanneau;
};
}  // namespace

// Returns null when either of the form's two panels is missing, since the zones use both pointers
// without testing them. Otherwise the caller owns the result, which refers to the form and must
// not outlive it.
std::unique_ptr<IPanneauProprietesF11> CreerPanneauProprietesF11(TFicheEspionStructureF11& AFiche)
{
  if (!AFiche.PanelBottom() || !AFiche.PanelRight()) return nullptr;
  return std::make_unique<TPanneauFicheF11>(AFiche);
}
