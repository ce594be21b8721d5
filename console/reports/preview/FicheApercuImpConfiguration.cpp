/*
 * Builds the print preview's page-selection dialog and turns its radio buttons and edits into a
 * page range and a copy count held in FDocument. The constructor creates the controls and wires
 * them to the handlers, and FormShow then fills captions and edits from FDocument, so the page
 * count, current page and copies must be set there before the form is shown. Each handler writes
 * its result straight to FDocument, without a final gathering step when the dialog ends. The two
 * buttons record whether printing was asked for and set the modal result.
 */
#include "console/reports/preview/FicheApercuImpConfiguration.h"

#include <charconv>
#include <optional>
#include <string>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/panels/KVSkinPanel.h"

KV_CLASSE_IMPL(TFicheApercuImpConfiguration)

namespace
{
// The edit's text as an integer; nothing for a text that is not one.
std::optional<std::int32_t> ApercuConfig_Entier(const TKVEdit* AEdit)
{
  // Blanks around the number are dropped first, because std::from_chars does not skip leading
  // ones.
  const std::string texte = AEdit->text().trimmed().toStdString();
  std::int32_t valeur = 0;
  const char* fin = texte.data() + texte.size();
  const auto r = std::from_chars(texte.data(), fin, valeur);
  // r.ptr must have reached the end, otherwise "12a" would pass as 12. A number too large for 32
  // bits comes back as an error in r.ec and is refused too.
  if (texte.empty() || r.ec != std::errc() || r.ptr != fin) return std::nullopt;
  return valeur;
}

// QLineEdit::setText clears the modified flag, so a value written here is not taken for a user's
// change when the focus leaves the edit.
void ApercuConfig_Afficher(TKVEdit* AEdit, std::int32_t AValeur) { AEdit->setText(QString::number(AValeur)); }
}  // namespace

// Creates the controls but gives them no captions: those come in FormShow. The controls are handed
// a parent, the form or the group box, and Qt deletes them with it.
TFicheApercuImpConfiguration::TFicheApercuImpConfiguration(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheApercuImpConfiguration_RS_PagesAImprimer), 1),
      FDocument(std::make_unique<TDocumentImprime>())
{
  setObjectName("FicheApercuImpConfiguration");
  SetKeyPreview(true);
  SetResizeable(false);
  SetMaximiser(false);

  // Placed as the form was designed, at the screen's scale.
  auto place = [](QWidget* AControle, int AX, int AY, int AL, int AH) {
    // Position and size are both scaled, as the client area is below; a raw pixel value among them
    // would shift or clip the control on a high-density screen.
    AControle->setGeometry(ScaleToDPI(AX), ScaleToDPI(AY), ScaleToDPI(AL), ScaleToDPI(AH));
  };
  SetClientWidth(ScaleToDPI(330));
  SetClientHeight(ScaleToDPI(210));
  FGroupBoxSelectionPage = new TKVGroupBox(this);
  FGroupBoxSelectionPage->setObjectName("GroupBoxSelectionPage");
  place(FGroupBoxSelectionPage, 8, 8, 314, 112);
  FRadioBoutonToutesLesPages = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonToutesLesPages->setObjectName("RadioBoutonToutesLesPages");
  place(FRadioBoutonToutesLesPages, 14, 24, 280, 20);
  FRadioBoutonPageEnCours = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonPageEnCours->setObjectName("RadioBoutonPageEnCours");
  place(FRadioBoutonPageEnCours, 14, 50, 280, 20);
  FRadioBoutonPagesChoisies = new TKVRadioButton(FGroupBoxSelectionPage);
  FRadioBoutonPagesChoisies->setObjectName("RadioBoutonPagesChoisies");
  place(FRadioBoutonPagesChoisies, 14, 78, 86, 20);
  FEditPremierePageImp = new TKVEdit(FGroupBoxSelectionPage);
  FEditPremierePageImp->setObjectName("EditPremierePageImp");
  FEditPremierePageImp->SetMaxLength(4);
  place(FEditPremierePageImp, 104, 76, 48, 22);
  FLabelA = new TKVLabel(FGroupBoxSelectionPage);
  FLabelA->setObjectName("LabelA");
  place(FLabelA, 160, 79, 16, 18);
  FEditDernierePageImp = new TKVEdit(FGroupBoxSelectionPage);
  FEditDernierePageImp->setObjectName("EditDernierePageImp");
  FEditDernierePageImp->SetMaxLength(4);
  place(FEditDernierePageImp, 180, 76, 48, 22);

  FLabelNombreCopies = new TKVLabel(this);
  FLabelNombreCopies->setObjectName("LabelNombreCopies");
  place(FLabelNombreCopies, 16, 133, 96, 18);
  FEditNombreCopies = new TKVEdit(this);
  FEditNombreCopies->setObjectName("EditNombreCopies");
  FEditNombreCopies->SetMaxLength(4);
  // A starting text only: FormShow replaces it with FDocument's NombreCopie.
  FEditNombreCopies->setText(QStringLiteral("1"));
  place(FEditNombreCopies, 112, 130, 48, 22);

  FPanelSeparation2 = new TKVSkinPanel(this);
  FPanelSeparation2->setObjectName("PanelSeparation2");
  place(FPanelSeparation2, 0, 164, 330, 1);

  FBoutonImprimer = new TKVButton(this);
  FBoutonImprimer->setObjectName("BoutonImprimer");
  place(FBoutonImprimer, 160, 176, 75, 25);
  FBoutonFermer = new TKVButton(this);
  FBoutonFermer->setObjectName("BoutonFermer");
  place(FBoutonFermer, 243, 176, 75, 25);
  FBoutonImprimer->setDefault(true);

  // The radio buttons report through SetOnClick, which FormShow gets round with SetCheckedSansClic
  // in order to call the handler itself exactly once.
  FRadioBoutonToutesLesPages->SetOnClick([this](TObject*) { RadioBoutonToutesLesPagesClick(); });
  FRadioBoutonPageEnCours->SetOnClick([this](TObject*) { RadioBoutonPageEnCoursClick(); });
  FRadioBoutonPagesChoisies->SetOnClick([this](TObject*) { RadioBoutonPagesChoisiesClick(); });
  // Left after a change: focus moving through an edit, or the dialog closing, changes nothing.
  connect(FEditPremierePageImp, &QLineEdit::editingFinished, this, [this] {
    if (FEditPremierePageImp->isModified()) EditPremierePageImpChange();
  });
  connect(FEditDernierePageImp, &QLineEdit::editingFinished, this, [this] {
    if (FEditDernierePageImp->isModified()) EditDernierePageImpChange();
  });
  connect(FEditNombreCopies, &QLineEdit::editingFinished, this, [this] {
    if (FEditNombreCopies->isModified()) EditNombreCopiesChange();
  });
  connect(FBoutonImprimer, &QPushButton::clicked, this, [this] { BoutonImprimerClick(); });
  connect(FBoutonFermer, &QPushButton::clicked, this, [this] { BoutonFermerClick(); });
  SetOnShow([this](TObject*) { FormShow(); });
}

TFicheApercuImpConfiguration::~TFicheApercuImpConfiguration() = default;

// Puts the dialog back to all pages, whatever range FDocument held before, then shows the
// resulting values.
void TFicheApercuImpConfiguration::FormShow()
{
  SetCaption(LoadResString(FicheApercuImpConfiguration_RS_PagesAImprimer));
  // Checked and clicked, also when it was checked already.
  FRadioBoutonToutesLesPages->SetCheckedSansClic(true);
  RadioBoutonToutesLesPagesClick();
  // With one page or none there is nothing to choose, so "Toutes" stays as the sole enabled choice
  // of pages.
  const bool plusieurs = FDocument->NombrePage() > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{FRadioBoutonPageEnCours, FRadioBoutonPagesChoisies, FEditPremierePageImp,
                                                    FLabelA, FEditDernierePageImp})
    w->setEnabled(plusieurs);
  FGroupBoxSelectionPage->SetCaption(" " + LoadResString(FicheApercuImpConfiguration_RS_SelectionDePages) + " ");
  FRadioBoutonToutesLesPages->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Toutes));
  // For a current page of 5 the caption reads "Page courante (n°5)".
  FRadioBoutonPageEnCours->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_PageCourante) + " (" +
                                      LoadResString(FicheApercuImpConfiguration_RS_Numero) +
                                      std::to_string(FDocument->PageCourante()) + ")");
  // This caption, the two edits and FLabelA form one phrase: "Pages de [1] à [10]".
  FRadioBoutonPagesChoisies->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Pages) + " " +
                                        LoadResString(FicheApercuImpConfiguration_RS_De));
  FLabelA->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_A));
  FLabelNombreCopies->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_NbCopies));
  FBoutonFermer->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Fermer));
  FBoutonImprimer->SetCaption(LoadResString(FicheApercuImpConfiguration_RS_Imprimer));
  // Read after RadioBoutonToutesLesPagesClick has set the bounds: a document of 10 pages shows 1
  // and 10 here.
  ApercuConfig_Afficher(FEditPremierePageImp, FDocument->PremierePage());
  ApercuConfig_Afficher(FEditDernierePageImp, FDocument->DernierePage());
  ApercuConfig_Afficher(FEditNombreCopies, FDocument->NombreCopie());
}

// A document of 12 pages gives 1 to 12; an empty one gives 0 to 0 rather than a range starting at
// a page that does not exist.
void TFicheApercuImpConfiguration::RadioBoutonToutesLesPagesClick()
{
  FDocument->SetPremierePage(FDocument->NombrePage() > 0 ? 1 : 0);
  FDocument->SetDernierePage(FDocument->NombrePage());
}

// Changes the range but not the edits, whose texts remain for a later return to
// RadioBoutonPagesChoisiesClick.
void TFicheApercuImpConfiguration::RadioBoutonPageEnCoursClick()
{
  FDocument->SetPremierePage(FDocument->PageCourante());
  FDocument->SetDernierePage(FDocument->PageCourante());
}

// Takes the range back from the edits after another choice replaced it: with 3 and 7 in the edits
// and page 5 current, choosing the current page gives 5 to 5, and coming back here gives 3 to 7.
void TFicheApercuImpConfiguration::RadioBoutonPagesChoisiesClick()
{
  // A text that is not a number leaves its bound as it was.
  if (const auto v = ApercuConfig_Entier(FEditPremierePageImp)) FDocument->SetPremierePage(*v);
  if (const auto v = ApercuConfig_Entier(FEditDernierePageImp)) FDocument->SetDernierePage(*v);
}

void TFicheApercuImpConfiguration::EditPremierePageImpChange()
{
  // Cleared first, so that leaving the edit again without typing does not run the handler a second
  // time.
  FEditPremierePageImp->setModified(false);
  const auto v = ApercuConfig_Entier(FEditPremierePageImp);
  // The first page may not pass the last one: with a range of 1 to 10, typing 4 gives 4 to 10,
  // while 0, 11 or a text that is no number puts the former value back in the edit.
  if (v && *v > 0 && *v <= FDocument->DernierePage())
    FDocument->SetPremierePage(*v);
  else
    ApercuConfig_Afficher(FEditPremierePageImp, FDocument->PremierePage());
}

void TFicheApercuImpConfiguration::EditDernierePageImpChange()
{
  FEditDernierePageImp->setModified(false);
  const auto v = ApercuConfig_Entier(FEditDernierePageImp);
  // The lower limit is the first page, the upper one the page count: with 4 to 10 out of 10 pages,
  // 6 is accepted, but 3 and 12 are refused and the edit shows 10 again.
  if (v && *v >= FDocument->PremierePage() && *v <= FDocument->NombrePage())
    FDocument->SetDernierePage(*v);
  else
    ApercuConfig_Afficher(FEditDernierePageImp, FDocument->DernierePage());
}

void TFicheApercuImpConfiguration::EditNombreCopiesChange()
{
  FEditNombreCopies->setModified(false);
  const QString texte = FEditNombreCopies->text().trimmed();
  // An emptied edit or "0" counts as one copy. Other unusable texts, such as "00" or "-2", fail
  // the test below and bring back the former count.
  if (texte.isEmpty() || texte == QStringLiteral("0")) FEditNombreCopies->setText(QStringLiteral("1"));
  if (const auto v = ApercuConfig_Entier(FEditNombreCopies); v && *v > 0)
    FDocument->SetNombreCopie(*v);
  else
    ApercuConfig_Afficher(FEditNombreCopies, FDocument->NombreCopie());
}

void TFicheApercuImpConfiguration::BoutonImprimerClick()
{
  // Written before the modal result, so the answer is already in FDocument when the caller regains
  // control.
  FDocument->SetImprimerDepuisConfig(true);
  SetModalResult(mrOk);
}

void TFicheApercuImpConfiguration::BoutonFermerClick()
{
  // Replaces an earlier true, since FDocument lives as long as the form and may have served a
  // previous showing. The range and copies keep the user's changes.
  FDocument->SetImprimerDepuisConfig(false);
  SetModalResult(mrCancel);
  close();
}
