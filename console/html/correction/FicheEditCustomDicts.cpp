/*
 * Lets the user edit word lists in memory and writes the changed ones to disk on validation. The
 * constructor loads the dictionaries and fills the combo box; choosing an entry points FEdite at
 * one of them and shows its words. Adding, changing and deleting update a copy of the lines, store
 * it back and mark the dictionary modified, while the list widget gets the same change. Row i of
 * the list must therefore remain line i of the edited dictionary. BtnOKClick saves the
 * dictionaries marked modified and closes the form only if each write succeeds.
 */
#include "console/html/correction/FicheEditCustomDicts.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TFormEditCustomDicts)

namespace
{
QString EnQString(const std::string& ATexte) { return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size())); }

// Trimming goes through QString so that Unicode spaces, such as a no-break space, are removed as
// well as ASCII ones.
std::string Rogne(const std::string& ATexte)
{
  return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size())).trimmed().toUtf8().toStdString();
}

// Default for FDemandeMot. AValeur is both the initial text and the result, and keeps its value
// when the box is cancelled.
bool DemandeParDefaut(const std::string& ATitre, const std::string& AInvite, std::string& AValeur)
{
  bool ok = false;
  const QString r = QInputDialog::getText(nullptr, EnQString(ATitre), EnQString(AInvite), QLineEdit::Normal,
                                          EnQString(AValeur), &ok);
  if (ok) AValeur = r.toUtf8().toStdString();
  return ok;
}
}  // namespace

TFormEditCustomDicts::TFormEditCustomDicts(QObject* AOwner)
  : TKVSkinForm(AOwner, LoadResString(FicheEditCustomDicts_RS_TitleCustomDictionaries), 1),
    FDemandeMot(DemandeParDefaut)
{
  SetResizeable(true);
  SetMaximiser(false);
  SetKeyPreview(true);
  SetPosition(poOwnerFormCenter);
  setMinimumSize(500, 260);
  resize(500, 260);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(5, 5, 5, 5);
  auto* haut = new QHBoxLayout();
  FLblDictNames = new TKVLabel(this);
  FLblDictNames->SetCaption(LoadResString(FicheEditCustomDicts_RS_DictionariesList));
  FLblDictNames->setMinimumWidth(100);
  FCBDictNames = new TKVComboBox(this);
  haut->addWidget(FLblDictNames);
  haut->addWidget(FCBDictNames, 1);
  principal->addLayout(haut);
  auto* milieu = new QHBoxLayout();
  FLBWords = new TKVListBox(this);
  FLBWords->setSelectionMode(QAbstractItemView::ExtendedSelection);
  milieu->addWidget(FLBWords, 1);
  auto* commandes = new QVBoxLayout();
  FBtnAdd = new TKVButton(this);
  FBtnMod = new TKVButton(this);
  FBtnDel = new TKVButton(this);
  for (auto [b, texte] : {std::pair{FBtnAdd, FicheEditCustomDicts_RS_AddWord}, std::pair{FBtnMod, FicheEditCustomDicts_RS_ModWord},
                          std::pair{FBtnDel, FicheEditCustomDicts_RS_DelWord}})
  {
    b->SetAutoSize(false);
    b->SetCaption(LoadResString(texte));
    b->setFixedSize(132, 22);
    commandes->addWidget(b);
  }
  commandes->addStretch(1);
  milieu->addLayout(commandes);
  principal->addLayout(milieu, 1);
  auto* bas = new QHBoxLayout();
  bas->addStretch(1);
  FBtnOK = new TKVButton(this);
  FBtnOK->SetCaption(LoadResString(ChainesStd_RS_Valider));
  FBtnOK->setDefault(true);
  FBtnCancel = new TKVButton(this);
  FBtnCancel->SetCaption(LoadResString(ChainesStd_RS_Annuler));
  bas->addWidget(FBtnOK);
  bas->addWidget(FBtnCancel);
  principal->addLayout(bas);

  connect(FCBDictNames, &QComboBox::currentIndexChanged, this, [this] { CBDictNamesChange(); });
  connect(FLBWords, &QListWidget::itemSelectionChanged, this, [this] { MettreAJourBoutons(); });
  connect(FBtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  connect(FBtnMod, &QPushButton::clicked, this, [this] { BtnModClick(); });
  connect(FBtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
  connect(FBtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  // Cancelling only closes the form: SaveDic() is called from BtnOKClick alone, so the edits held
  // in memory are not written.
  connect(FBtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  FDictionnaires = LoadDictionaryList(LDL_DEFAUT_EN_TETE | LDL_LIRE_MOTS);
  // Without the folder the combo box stays empty and FEdite null, so the add, change and delete
  // buttons end up disabled.
  if (!Fichiers::EstDossier(GetUserDictionariesFolder()))
  {
    SignalerErreurSimpleSansTitre(LoadResString(FicheEditCustomDicts_RS_DictionaryFolderNotFound));
    MettreAJourBoutons();
    return;
  }
  {
    // Adding the first item to an empty combo box makes Qt select it and emit currentIndexChanged.
    // Blocking the signals leaves the single call after this block to fill the word list.
    const QSignalBlocker bloque(FCBDictNames);
    for (const auto& d : FDictionnaires)
      FCBDictNames->addItem(EnQString(d->UIName() +
                                      (d->Default() ? " " + LoadResString(KVSpellCheckingUtils_RS_DefaultDetected) : "")));
    if (!FDictionnaires.empty()) FCBDictNames->setCurrentIndex(0);
  }
  CBDictNamesChange();
}

TFormEditCustomDicts::~TFormEditCustomDicts() = default;

void TFormEditCustomDicts::CBDictNamesChange()
{
  const int i = FCBDictNames->currentIndex();
  // Combo entries were added in the order of FDictionnaires, so the index serves for both; sorting
  // the combo would break this. An empty combo gives -1, hence a null FEdite.
  FEdite = i >= 0 && i < static_cast<int>(FDictionnaires.size()) ? FDictionnaires[static_cast<std::size_t>(i)].get()
                                                                 : nullptr;
  FLBWords->clear();
  if (FEdite)
    for (const std::string& mot : FEdite->FileLines()) FLBWords->addItem(EnQString(mot));
  MettreAJourBoutons();
}

void TFormEditCustomDicts::MettreAJourBoutons()
{
  // Changing needs exactly one selected word, deleting at least one. Selection changes arrive here
  // by signal, but a change of FEdite or of the row count needs an explicit call.
  const auto choisis = FLBWords->selectedItems().size();
  FBtnAdd->setEnabled(FEdite != nullptr);
  FBtnMod->setEnabled(choisis == 1);
  FBtnDel->setEnabled(choisis >= 1);
  FLBWords->setEnabled(FLBWords->count() > 0);
}

void TFormEditCustomDicts::BtnAddClick()
{
  if (!FEdite) return;
  std::string mot;
  if (!FDemandeMot(LoadResString(FicheEditCustomDicts_RS_AddDicoItemTitle), LoadResString(FicheEditCustomDicts_RS_Mot),
                   mot))
    return;
  // Trimmed before the tests, so an entry made only of spaces counts as empty and is dropped
  // without a message, as is a word already present.
  mot = Rogne(mot);
  if (mot.empty() || FEdite->IndexOf(mot) >= 0) return;
  std::vector<std::string> mots = FEdite->FileLines();
  mots.push_back(mot);
  FEdite->SetFileLines(std::move(mots));
  FEdite->SetModified(true);
  FLBWords->addItem(EnQString(mot));
  // An empty list was disabled by MettreAJourBoutons, and a disabled widget cannot take the focus,
  // so it is enabled before setFocus().
  FLBWords->setEnabled(true);
  // Extended selection would otherwise keep the earlier rows selected beside the new word, and the
  // change button needs a single one.
  FLBWords->clearSelection();
  FLBWords->item(FLBWords->count() - 1)->setSelected(true);
  FLBWords->setFocus();
  MettreAJourBoutons();
}

void TFormEditCustomDicts::BtnModClick()
{
  if (!FEdite) return;
  const QList<QListWidgetItem*> choisis = FLBWords->selectedItems();
  if (choisis.isEmpty()) return;
  // F2 can come here with several rows selected, so the topmost is taken: with 10 rows and 5, 2
  // and 7 selected, index goes 10, 5, 2, 2.
  int index = FLBWords->count();
  for (QListWidgetItem* item : choisis) index = std::min(index, FLBWords->row(item));
  const std::string ancien = FLBWords->item(index)->text().toUtf8().toStdString();
  std::string mot = ancien;
  if (!FDemandeMot(LoadResString(FicheEditCustomDicts_RS_ModDicoItemTitle), LoadResString(FicheEditCustomDicts_RS_Mot),
                   mot))
    return;
  mot = Rogne(mot);
  // A change of case alone finds the word itself: refused, as any word already there.
  if (mot.empty() || mot == ancien || FEdite->IndexOf(mot) >= 0) return;
  FLBWords->clearSelection();
  std::vector<std::string> mots = FEdite->FileLines();
  mots[static_cast<std::size_t>(index)] = mot;
  FEdite->SetFileLines(std::move(mots));
  FLBWords->item(index)->setText(EnQString(mot));
  FLBWords->item(index)->setSelected(true);
  FEdite->SetModified(true);
}

void TFormEditCustomDicts::BtnDelClick()
{
  if (!FEdite) return;
  std::vector<std::string> mots = FEdite->FileLines();
  bool supprime = false;
  // Going from the end keeps the remaining indexes valid in both the list and the vector. With
  // rows 1 and 3 selected, removing 3 first leaves row 1 in place; removing 1 first would turn row
  // 3 into row 2.
  for (int i = FLBWords->count() - 1; i >= 0; --i)
    if (FLBWords->item(i)->isSelected())
    {
      // takeItem() hands the item over to the caller, which has to delete it.
      delete FLBWords->takeItem(i);
      mots.erase(mots.begin() + i);
      supprime = true;
    }
  // With nothing selected the dictionary is not marked modified, so validating does not rewrite
  // its file for this.
  if (supprime)
  {
    FEdite->SetFileLines(std::move(mots));
    FEdite->SetModified(true);
  }
  MettreAJourBoutons();
}

void TFormEditCustomDicts::BtnOKClick()
{
  for (const auto& d : FDictionnaires)
  {
    if (!d->Modified()) continue;
    // The header line goes back first, for the time of the write.
    std::vector<std::string> mots = d->FileLines();
    // For header H and words a, b, the lines are H, a, b during the write and a, b again
    // afterwards.
    if (!d->DicFileHeaderLangID().empty())
    {
      std::vector<std::string> avecEntete = mots;
      avecEntete.insert(avecEntete.begin(), d->DicFileHeaderLangID());
      d->SetFileLines(std::move(avecEntete));
    }
    const bool ecrit = d->SaveDic();
    // Restored before the result is tested, so a failed write also leaves the lines without the
    // header. Otherwise the next attempt would insert it twice and the list rows would be one off.
    d->SetFileLines(std::move(mots));
    if (!ecrit)
    {
      SignalerErreurSimpleSansTitre(d->FilePath() + " : " + std::strerror(errno));
      // The form stays open. Dictionaries already saved in this loop have lost their modified
      // mark, so a new attempt skips them.
      return;
    }
    d->SetModified(false);
  }
  SetModalResult(mrOk);
}

void TFormEditCustomDicts::keyReleaseEvent(QKeyEvent* AEvent)
{
  switch (AEvent->key())
  {
    // Keys call the handlers without regard to the buttons' enabled state, which is why the
    // handlers check FEdite and the selection themselves.
    case Qt::Key_Insert: BtnAddClick(); return;
    case Qt::Key_Delete: BtnDelClick(); return;
    case Qt::Key_F2: BtnModClick(); return;
    case Qt::Key_A:
      if (AEvent->modifiers() & Qt::ControlModifier)
      {
        FLBWords->selectAll();
        MettreAJourBoutons();
        return;
      }
      // A without Ctrl is left to the base class.
      break;
    default: break;
  }
  TKVSkinForm::keyReleaseEvent(AEvent);
}
