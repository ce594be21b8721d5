/*
 * Drives the save dialogs of TKVDialogueFichiers, then checks its file deletion and its folder
 * opening. The call under test blocks in the dialog's own event loop, so a timer has to be started
 * before it: its ticks run inside that loop, find the active modal widget and answer it.
 * TPiloteDialogue notes what one dialog shows and answers once, while TPilote gives several names
 * in turn and closes the message boxes met on the way. The fixture isolates the environment and
 * forces Qt's own dialog, whose inner widgets the timers look up by object name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/framework/InformationApplicationConsole.h"
#include "console/widgets/KVDialogueSystemeFichiers.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Exceptions.h"
#include "tests/console/AttenteQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace dialogue_fichiers_test
{
namespace fs = std::filesystem;

// What the save dialog showed when it opened.
struct TDialogueVu
{
  // Stays false when no dialog was met, and the other fields then hold nothing but their defaults.
  bool Ouvert = false;
  QString Titre, Dossier, Nom, Suffixe, LibelleOk;
  QStringList Filtres;
  bool ConfirmeEcrasement = false;
};

// Waits, from the dialog's own loop, for the save dialog, notes what it shows, then saves
// under AChoix (a full path) or cancels when AChoix is empty. A dialog still open after five
// seconds is cancelled: a test never hangs on it.
class TPiloteDialogue
{
public:
  // The five seconds run from here, so the pilot is built just before the call that blocks.
  explicit TPiloteDialogue(std::string AChoix) : FChoix(std::move(AChoix)), FFin(5000)
  {
    FMinuterie.setInterval(5);
    // The lambda keeps this, so the pilot must stay where it was built. The timer is a member: the
    // connection ends with it.
    QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Tic(); });
    FMinuterie.start();
  }
  const TDialogueVu& Vu() const { return FVu; }

private:
  void Tic()
  {
    // Null before the dialog opens and for any other kind of modal widget; the next tick then
    // looks again.
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d)
    {
      if (FFin.hasExpired()) FMinuterie.stop();
      return;
    }
    // Stopped before anything is read or answered, so that the dialog is noted and answered once
    // even if answering it runs an event loop.
    FMinuterie.stop();
    FVu.Ouvert = true;
    FVu.Titre = d->windowTitle();
    FVu.Dossier = d->directory().absolutePath();
    // The object name Qt gives the name field of its own dialog. Should it not be found, Nom stays
    // empty.
    if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) FVu.Nom = e->text();
    FVu.Suffixe = d->defaultSuffix();
    FVu.LibelleOk = d->labelText(QFileDialog::Accept);
    FVu.Filtres = d->nameFilters();
    // Qt's option is the negative one, hence the inversion.
    FVu.ConfirmeEcrasement = !d->testOption(QFileDialog::DontConfirmOverwrite);
    if (FChoix.empty())
    {
      d->reject();
      return;
    }
    // Moves the dialog to the folder of the path as well as choosing the name.
    d->selectFile(QString::fromStdString(FChoix));
    // The dialog fills its name field from the new folder once that folder is read, which
    // may come after this accept: the name is typed as a user would.
    if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      e->setText(QFileInfo(QString::fromStdString(FChoix)).fileName());
    // QFileDialog::accept is protected, so it is called by name through the meta-object; the
    // direct connection runs it at once, within this tick.
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  }

  std::string FChoix;
  QDeadlineTimer FFin;
  QTimer FMinuterie;
  TDialogueVu FVu;
};

// Saves under each name in turn; each message box met is noted and closed (a question
// answered yes).
struct TPilote
{
  // Consumed from the front, one name for each time the dialog is ready for an answer.
  std::vector<std::string> Choix;
  std::vector<QString> Messages;
  QTimer Minuterie;
  // One deadline for the whole sequence, not one for each name.
  QDeadlineTimer Fin{5000};
  bool Attente = false;  // a name was given: the dialog answers first
  explicit TPilote(std::vector<std::string> AChoix) : Choix(std::move(AChoix))
  {
    Minuterie.setInterval(5);
    QObject::connect(&Minuterie, &QTimer::timeout, [this] {
      QWidget* actif = QApplication::activeModalWidget();
      // A message box opened by the dialog takes its place as the active modal widget, so a box is
      // dealt with before the next name is given.
      if (auto* m = qobject_cast<QMessageBox*>(actif))
      {
        Messages.push_back(m->text());
        if (QAbstractButton* oui = m->button(QMessageBox::Yes))
          oui->click();
        else
          m->accept();
        // The box is the dialog's answer to the last name. If the dialog is still open at the next
        // tick, it gets the following name: with neuf.pdf refused, bilan.pdf is typed next.
        Attente = false;
      }
      else if (auto* d = qobject_cast<QFileDialog*>(actif))
      {
        // Cancelling past the deadline makes the blocked call return, so the test fails instead of
        // hanging.
        if (Fin.hasExpired()) return d->reject();
        // Without this wait, ticks between a name and its message box would use up the following
        // names.
        if (Attente) return;
        // The dialog is still open and there is no name left to try.
        if (Choix.empty()) return d->reject();
        Attente = true;
        d->selectFile(QString::fromStdString(Choix.front()));
        if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          e->setText(QFileInfo(QString::fromStdString(Choix.front())).fileName());
        Choix.erase(Choix.begin());
        // Queued, unlike in TPiloteDialogue: accept may open a message box with a loop of its own,
        // and Qt does not fire a timer again while its slot is still running. This slot must
        // return first, or the box would never be closed.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
      }
      else if (Fin.hasExpired())
        Minuterie.stop();
    });
    Minuterie.start();
  }
};

class DialogueFichiers : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Qt's own dialog, whatever the desktop offers.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  }
  void TearDown() override
  {
    // The extension and the opener are set for the whole process by some tests, so both are undone
    // after each one, before the isolated environment goes.
    TSingletonDictionnaireExtensions::SupprimerExtension(IDossierSpecial::IID);
    DefinirProgrammeOuverture({});
    EnvironnementIsole::TearDown();
  }
};

TEST_F(DialogueFichiers, ChoisirFichierPourSauvegardeOuvreLeDossierDuNomOuLeDossierInitial)
{
  fs::create_directories(Chemin("Exports"));
  fs::create_directories(Chemin("Initial"));
  // A name that carries a path opens that path's folder; a bare name opens the initial folder. In
  // both cases the name field shows the bare name.
  struct Cas
  {
    std::string Nom, Dossier;
  } cas[] = {
      {Chemin("Exports/liste.pdf"), Chemin("Exports")},
      {"liste.pdf", Chemin("Initial")},
  };
  for (const Cas& c : cas)
  {
    std::string nom = c.Nom;
    // The empty choice makes the pilot note the dialog and cancel it.
    TPiloteDialogue pilote({});
    // The filter string alternates labels and patterns around "|", with ";" between patterns:
    // "Fichiers PDF|*.pdf;*.PDF" becomes Qt's "Fichiers PDF (*.pdf *.PDF)". The default suffix
    // loses its dot.
    EXPECT_FALSE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf;*.PDF|Tous|*", ".pdf",
                                                                   Chemin("Initial/"), "Export", "Exporter",
                                                                   TOpenOptions{ofOverwritePrompt}, nullptr));
    ASSERT_TRUE(pilote.Vu().Ouvert) << c.Nom;
    EXPECT_EQ(nom, c.Nom) << "a cancel leaves the name";
    EXPECT_EQ(pilote.Vu().Dossier.toStdString(), c.Dossier) << c.Nom;
    EXPECT_EQ(pilote.Vu().Nom, QStringLiteral("liste.pdf")) << c.Nom;
    EXPECT_EQ(pilote.Vu().Suffixe, QStringLiteral("pdf")) << c.Nom;
    EXPECT_EQ(pilote.Vu().Titre, QStringLiteral("Export"));
    EXPECT_EQ(pilote.Vu().LibelleOk, QStringLiteral("Exporter"));
    EXPECT_EQ(pilote.Vu().Filtres, (QStringList{QStringLiteral("Fichiers PDF (*.pdf *.PDF)"), QStringLiteral("Tous (*)")}));
    EXPECT_TRUE(pilote.Vu().ConfirmeEcrasement);
  }
  // Confirmed: the full path, the default suffix given to a name typed without one.
  std::string nom = "liste.pdf";
  // No extension here: the dialog adds the suffix, and "bilan" comes back as "bilan.pdf".
  TPiloteDialogue pilote(Chemin("Exports/bilan"));
  ASSERT_TRUE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf", ".pdf", Chemin("Initial/"), {},
                                                                {}, TOpenOptions{}, nullptr));
  EXPECT_EQ(nom, Chemin("Exports/bilan.pdf"));
  // The options are empty this time, and without ofOverwritePrompt the dialog asks nothing.
  EXPECT_FALSE(pilote.Vu().ConfirmeEcrasement);
}

// "No read-only return": a read-only file is refused with a message and the dialog stays
// open for another name; without the option it is taken.
TEST_F(DialogueFichiers, FichierEnLectureSeuleRefuseSelonLOption)
{
  fs::create_directories(Chemin("Exports"));
  const std::string lectureSeule = Chemin("Exports/fige.pdf");
  { std::ofstream(lectureSeule) << "x"; }
  // The braces above close the stream first, so the content is written before the file loses its
  // write permission.
  ASSERT_EQ(::chmod(lectureSeule.c_str(), 0444), 0);
  {
    TPilote pilote({lectureSeule, Chemin("Exports/libre.pdf")});
    std::string nom = "fige.pdf";
    ASSERT_TRUE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf", ".pdf", Chemin("Exports/"),
                                                                  {}, {}, TOpenOptions{ofNoReadOnlyReturn}, nullptr));
    EXPECT_EQ(nom, Chemin("Exports/libre.pdf"));
    // One message for the two names: libre.pdf does not exist yet and is taken without a word.
    ASSERT_EQ(pilote.Messages.size(), 1u);
    EXPECT_TRUE(pilote.Messages[0].startsWith(QStringLiteral("fige.pdf\nCe fichier est en lecture seule."))) << pilote.Messages[0].toStdString();
  }
  {
    TPilote pilote({lectureSeule});
    std::string nom = "fige.pdf";
    ASSERT_TRUE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf", ".pdf", Chemin("Exports/"),
                                                                  {}, {}, TOpenOptions{}, nullptr));
    EXPECT_EQ(nom, lectureSeule);
    EXPECT_TRUE(pilote.Messages.empty());
  }
}

// "File must exist" takes only an existing name (a new one is refused and the dialog stays
// open), the overwrite prompt asks before an existing one is taken, with either option or both.
TEST_F(DialogueFichiers, FichierExistantEtConfirmationDEcrasementSelonLesOptions)
{
  fs::create_directories(Chemin("Exports"));
  const std::string existant = Chemin("Exports/bilan.pdf"), nouveau = Chemin("Exports/neuf.pdf");
  { std::ofstream(existant) << "x"; }
  // Choix lists the names in the order they are typed, and Messages has one entry for each box
  // expected. With both options, neuf.pdf is refused, then bilan.pdf brings the overwrite
  // question, which the pilot answers yes: two messages, and bilan.pdf is chosen.
  struct Cas
  {
    TOpenOptions Options;
    std::vector<std::string> Choix;
    std::string Choisi;
    std::vector<QString> Messages;  // the file each names
  } cas[] = {
      {TOpenOptions{}, {existant}, existant, {}},
      {TOpenOptions{}, {nouveau}, nouveau, {}},
      {TOpenOptions{ofFileMustExist}, {nouveau, existant}, existant, {QStringLiteral("neuf.pdf")}},
      {TOpenOptions{ofOverwritePrompt}, {existant}, existant, {QStringLiteral("bilan.pdf")}},
      {TOpenOptions{ofOverwritePrompt}, {nouveau}, nouveau, {}},
      {TOpenOptions{ofOverwritePrompt, ofFileMustExist}, {nouveau, existant}, existant,
       {QStringLiteral("neuf.pdf"), QStringLiteral("bilan.pdf")}},
  };
  for (const Cas& c : cas)
  {
    TPilote pilote(c.Choix);
    std::string nom = "bilan.pdf";
    // Names the case in failures: the first name typed, then one digit for ofFileMustExist and one
    // for ofOverwritePrompt. The pilot consumes its own copy of the names, so c.Choix still has
    // its first one.
    const std::string libelle = c.Choix.front() + " / " + std::to_string(c.Options.Contient(ofFileMustExist)) +
                                std::to_string(c.Options.Contient(ofOverwritePrompt));
    ASSERT_TRUE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf", ".pdf", Chemin("Exports/"),
                                                                  {}, {}, c.Options, nullptr))
        << libelle;
    EXPECT_EQ(nom, c.Choisi) << libelle;
    // Must stop the test on a mismatch, since the loop below indexes both lists by the length of
    // one.
    ASSERT_EQ(pilote.Messages.size(), c.Messages.size()) << libelle;
    for (std::size_t i = 0; i < c.Messages.size(); ++i)
      EXPECT_TRUE(pilote.Messages[i].contains(c.Messages[i])) << libelle << ": " << pilote.Messages[i].toStdString();
  }
}

// Hidden files show in the dialog's list only under "hidden files shown".
TEST_F(DialogueFichiers, FichiersCachesMontresSelonLOption)
{
  fs::create_directories(Chemin("Exports"));
  { std::ofstream(Chemin("Exports/visible.pdf")) << "x"; }
  { std::ofstream(Chemin("Exports/.cache.pdf")) << "x"; }
  for (const bool caches : {false, true})
  {
    QStringList montres;
    QTimer minuterie;
    QDeadlineTimer fin(5000);
    minuterie.setInterval(10);
    // Captures by reference are enough: the timer is local to this pass, like what it fills, and
    // the call below returns before either goes.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      auto* vue = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      // Without a list to read the dialog is cancelled; montres stays empty and the check on
      // visible.pdf fails.
      if (!vue || !vue->model()) return d->reject();
      // The rows to count are those under the folder on show, not those at the top of the model.
      const QModelIndex racine = vue->rootIndex();
      // The folder is read by a thread of the dialog: its visible file comes first or with the rest.
      if (vue->model()->rowCount(racine) == 0 && !fin.hasExpired()) return;
      for (int i = 0; i < vue->model()->rowCount(racine); ++i)
        montres << vue->model()->index(i, 0, racine).data().toString();
      d->reject();
    });
    minuterie.start();
    std::string nom = "bilan.pdf";
    TOpenOptions options{};
    if (caches) options.Inclure(ofForceShowHidden);
    EXPECT_FALSE(TKVDialogueFichiers::ChoisirFichierPourSauvegarde(nom, "Fichiers PDF|*.pdf", ".pdf", Chemin("Exports/"),
                                                                   {}, {}, options, nullptr));
    EXPECT_TRUE(montres.contains(QStringLiteral("visible.pdf"))) << montres.join(',').toStdString();
    EXPECT_EQ(montres.contains(QStringLiteral(".cache.pdf")), caches) << montres.join(',').toStdString();
  }
}

TEST_F(DialogueFichiers, EnregistrerLeFichierSousMontreLeTypeEtLeTitre)
{
  fs::create_directories(Chemin("Bulletins"));
  for (const bool confirmation : {false, true})
  {
    // The name holds characters a file name may not keep: ":", "/" and "?" are dropped and nothing
    // takes their place, which leaves two spaces after "Bulletin".
    std::string dossier = Chemin("Bulletins"), nom = "Bulletin : 3e/B?";
    TPiloteDialogue pilote({});
    EXPECT_FALSE(TKVDialogueFichiers::EnregistrerLeFichierSous(dossier, nom, confirmation, "pdf", "pdf"));
    ASSERT_TRUE(pilote.Vu().Ouvert);
    // The extension is put after "*" as it was passed, hence a pattern without a dot.
    EXPECT_EQ(pilote.Vu().Filtres, QStringList{QStringLiteral("Fichiers PDF (*pdf)")});
    EXPECT_EQ(pilote.Vu().Titre, QStringLiteral("Enregistrer les fichiers *pdf sous :"));
    EXPECT_EQ(pilote.Vu().Suffixe, QStringLiteral("pdf"));
    EXPECT_EQ(pilote.Vu().Dossier.toStdString(), Chemin("Bulletins"));
    EXPECT_EQ(pilote.Vu().Nom, QStringLiteral("Bulletin  3eB"));
    // The confirmation argument comes out as the dialog's overwrite prompt.
    EXPECT_EQ(pilote.Vu().ConfirmeEcrasement, confirmation);
    // After a cancel: no folder, the name in its valid form.
    EXPECT_EQ(dossier, "");
    EXPECT_EQ(nom, "Bulletin  3eB");
    EXPECT_TRUE(fs::is_directory(Chemin("Bulletins"))) << "a folder that existed stays";
  }
}

// A folder made for the dialog goes again when it is not used; one that existed never does.
TEST_F(DialogueFichiers, DossierCreePourLeDialogueRetireSIlNestPasUtilise)
{
  fs::create_directories(Chemin("Existant"));
  fs::create_directories(Chemin("Ailleurs"));
  // Exists beforehand, whereas "export" does not: the "nom voisin" case needs the two names to
  // share their beginning.
  fs::create_directories(Chemin("export2"));
  // Restent lists the folders that must still exist after the call and Partis those that must be
  // gone. In "deux niveaux" the call has to make both a and b; checking that a is gone covers b,
  // which lies inside it.
  struct Cas
  {
    const char* Nom;
    std::string Dossier;       // asked for
    std::string Choix;         // saved under; empty: cancelled
    bool Resultat;
    std::string DossierRendu;  // ANomRepertoire afterwards
    std::vector<std::string> Restent, Partis;
  } cas[] = {
      {"annule", Chemin("Nouveau"), {}, false, "", {}, {Chemin("Nouveau")}},
      {"enregistre ailleurs", Chemin("Nouveau"), Chemin("Ailleurs/bilan.pdf"), true, Chemin("Ailleurs"), {}, {Chemin("Nouveau")}},
      {"enregistre dedans", Chemin("Nouveau"), Chemin("Nouveau/bilan.pdf"), true, Chemin("Nouveau"), {Chemin("Nouveau")}, {}},
      {"existant annule", Chemin("Existant"), {}, false, "", {Chemin("Existant")}, {}},
      {"existant ailleurs", Chemin("Existant"), Chemin("Ailleurs/bilan.pdf"), true, Chemin("Ailleurs"), {Chemin("Existant")}, {}},
      // The chosen folder's name only begins like the created one's: elsewhere all the same.
      {"nom voisin", Chemin("export"), Chemin("export2/bilan.pdf"), true, Chemin("export2"), {}, {Chemin("export")}},
      // Every level the call created goes, the levels that were there stay.
      {"deux niveaux", Chemin("Existant/a/b"), {}, false, "", {Chemin("Existant")}, {Chemin("Existant/a")}},
  };
  for (const Cas& c : cas)
  {
    std::string dossier = c.Dossier, nom = "bilan";
    bool resultat = false;
    {
      TPiloteDialogue pilote(c.Choix);
      resultat = TKVDialogueFichiers::EnregistrerLeFichierSous(dossier, nom, false, "pdf", "pdf");
      ASSERT_TRUE(pilote.Vu().Ouvert) << c.Nom;
      // The dialog opens in the folder asked for even when it was missing, so the folder is made
      // before the dialog and not after the answer.
      EXPECT_EQ(pilote.Vu().Dossier.toStdString(), c.Dossier) << c.Nom;
    }
    EXPECT_EQ(resultat, c.Resultat) << c.Nom;
    // A save writes the chosen folder back into the argument; a cancel empties it.
    EXPECT_EQ(dossier, c.DossierRendu) << c.Nom;
    if (c.Resultat)
    {
      // Takes off the 4 characters of ".pdf". The test on Resultat keeps cancelled cases out,
      // whose empty Choix is too short for the subtraction.
      EXPECT_EQ(nom, c.Choix.substr(0, c.Choix.size() - 4)) << c.Nom << ": the full path without extension";
    }
    for (const std::string& d : c.Restent) EXPECT_TRUE(fs::is_directory(d)) << c.Nom << " " << d;
    for (const std::string& d : c.Partis) EXPECT_FALSE(fs::exists(d)) << c.Nom << " " << d;
    // "enregistre dedans" leaves this folder behind; removing it lets the next case start without
    // it.
    fs::remove_all(Chemin("Nouveau"));
  }
}

TEST_F(DialogueFichiers, DossierImpossibleRemplaceParUnDossierDeLApplication)
{
  TRef<IInformationApplication> info = CreerInformationApplicationConsole();
  // A file stands where a folder would have to be made.
  Ecrire(Chemin("fichier"), "x");
  // A folder cannot be made below a regular file, so creating this path fails whatever the
  // permissions.
  std::string dossier = Chemin("fichier/Exports"), nom = "bilan";
  {
    TPiloteDialogue pilote({});
    EXPECT_FALSE(TKVDialogueFichiers::EnregistrerLeFichierSous(dossier, nom, false, "pdf", "pdf"));
    ASSERT_TRUE(pilote.Vu().Ouvert);
    EXPECT_EQ(pilote.Vu().Dossier, QStringLiteral("/")) << "no folder to be had: the root";
  }
  // With a source of special folders registered, the same impossible path now leads to a folder of
  // the application instead of the root. TearDown removes the extension.
  TSingletonDictionnaireExtensions::AjouterExtension(
      IDossierSpecial::IID, TRef<IInterface>(NouveauRef<TDossierSpecial>(info.get(), nullptr, nullptr).get()));
  // Set again because the cancel above emptied it.
  dossier = Chemin("fichier/Exports");
  TPiloteDialogue pilote({});
  EXPECT_FALSE(TKVDialogueFichiers::EnregistrerLeFichierSous(dossier, nom, false, "pdf", "pdf"));
  ASSERT_TRUE(pilote.Vu().Ouvert);
  const std::string remplacant = pilote.Vu().Dossier.toStdString();
  EXPECT_TRUE(remplacant.starts_with(Chemin("XDG_DATA_HOME/Kovalin/"))) << remplacant;
  // The last part of the replacement folder matches the extension passed to the call.
  EXPECT_TRUE(remplacant.ends_with("/pdf")) << remplacant;
  EXPECT_FALSE(fs::exists(remplacant)) << "made for the dialog, removed after the cancel";
}

TEST_F(DialogueFichiers, SupprimerFichierExistant)
{
  // Sets up one path of each kind: a regular file, a link to it, a link to nothing and a folder
  // named like a file.
  Ecrire(Chemin("a.pdf"), "x");
  fs::create_symlink(Chemin("a.pdf"), Chemin("lien.pdf"));
  fs::create_symlink(Chemin("absent.pdf"), Chemin("mort.pdf"));
  fs::create_directories(Chemin("dossier.pdf"));
  // The live link goes before its target; in the other order it would be a dead link by the time
  // it is tried, and refused like mort.pdf.
  EXPECT_TRUE(TKVDialogueFichiers::SupprimerFichierExistant(Chemin("lien.pdf")));
  EXPECT_TRUE(fs::exists(Chemin("a.pdf"))) << "the link goes, not what it points to";
  EXPECT_TRUE(TKVDialogueFichiers::SupprimerFichierExistant(Chemin("a.pdf")));
  EXPECT_FALSE(fs::exists(Chemin("a.pdf")));
  // The file is already gone: the answer is false, without an exception.
  EXPECT_FALSE(TKVDialogueFichiers::SupprimerFichierExistant(Chemin("a.pdf")));
  EXPECT_FALSE(TKVDialogueFichiers::SupprimerFichierExistant(Chemin("mort.pdf"))) << "links are followed";
  // A folder is refused whatever its name ends with, and stays in place.
  EXPECT_FALSE(TKVDialogueFichiers::SupprimerFichierExistant(Chemin("dossier.pdf")));
  EXPECT_TRUE(fs::is_directory(Chemin("dossier.pdf")));
}

TEST_F(DialogueFichiers, OuvertureExplorateurDonneLeDossierALOuvreur)
{
  const std::string script = Chemin("ouvreur.sh");
  Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") + "'\n");
  ::chmod(script.c_str(), 0755);
  DefinirProgrammeOuverture(script);
  fs::create_directories(Chemin("Exports"));
  // Passed without a final slash; the journal must show one added.
  TKVDialogueFichiers::OuvertureExplorateur(Chemin("Exports"));
  // The opener is a separate process that may finish after the call returns, so the journal is
  // polled for up to 5000 ms.
  KV_ATTENDRE_EGAL(Lire(Chemin("journal")), Chemin("Exports/\n"), 5000);
  // Nothing exists at this path, so the launch itself must fail and be reported by an exception.
  DefinirProgrammeOuverture(Chemin("absent"));
  try
  {
    TKVDialogueFichiers::OuvertureExplorateur(Chemin("Exports/"));
    ADD_FAILURE() << "an opener that cannot start raises";
  }
  catch (const Exception& e)
  {
    // rfind with position 0 tests how the message begins: it must name the program, and the reason
    // that follows the bracket is left open.
    EXPECT_EQ(e.Message().rfind("Impossible de lancer " + Chemin("absent") + " (", 0), 0u) << e.Message();
  }
}
}  // namespace dialogue_fichiers_test
