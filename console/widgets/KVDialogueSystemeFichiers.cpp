#include "console/widgets/KVDialogueSystemeFichiers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "console/framework/ChainesStd.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/core/Path.h"
#include "platform/core/Fichiers.h"

namespace
{
QString EnQString(const std::string& ATexte)
{
  return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size()));
}

std::string EnUtf8(const QString& ATexte) { return ATexte.toUtf8().toStdString(); }

// "Name|mask|Name|mask" as Qt's name filters "Name (mask)"; a mask list written with ";"
// takes Qt's spaces. A name left without mask is dropped.
QStringList FiltresQt(const std::string& AFilter)
{
  QStringList parties = EnQString(AFilter).split(QLatin1Char('|'));
  QStringList filtres;
  for (qsizetype i = 0; i + 1 < parties.size(); i += 2)
  {
    QString masque = parties[i + 1].trimmed();
    masque.replace(QLatin1Char(';'), QLatin1Char(' '));
    filtres << parties[i] + QStringLiteral(" (") + masque + QLatin1Char(')');
  }
  return filtres;
}

// The folder part of a path, with its last "/"; empty when there is none.
std::string PartieDossier(const std::string& AChemin)
{
  const auto barre = AChemin.find_last_of('/');
  return barre == std::string::npos ? std::string() : AChemin.substr(0, barre + 1);
}

std::string SansExtension(const std::string& AChemin)
{
  const auto point = AChemin.find_last_of('.');
  const auto barre = AChemin.find_last_of('/');
  if (point == std::string::npos || (barre != std::string::npos && point < barre)) return AChemin;
  return AChemin.substr(0, point);
}

std::string SansBarreFinale(std::string AChemin)
{
  while (AChemin.size() > 1 && AChemin.back() == '/') AChemin.pop_back();
  return AChemin;
}

// The highest folder of APath that does not exist yet (APath itself when only it is
// missing): what creating APath adds, and so what removing it again must take away.
std::string PremierDossierAbsent(const std::string& APath)
{
  std::string absent = SansBarreFinale(APath);
  for (;;)
  {
    const auto barre = absent.find_last_of('/');
    if (barre == std::string::npos || barre == 0) return absent;
    const std::string parent = absent.substr(0, barre);
    if (TPath::Exists(parent)) return absent;
    absent = parent;
  }
}

// Makes the folder exist. True when this call created it; AJusquA then names the highest
// folder it created. A folder that cannot be created is replaced by a folder of the
// application's data named after the file type; when that cannot be had either, the
// folder becomes empty.
bool CreerRepertoireSiAbsent(std::string& ARepertoire, const std::string& ATypeFichier, std::string& AJusquA)
{
  if (TPath::Exists(ARepertoire)) return false;
  AJusquA = PremierDossierAbsent(ARepertoire);
  if (!ARepertoire.empty() && TDirectory::CreateDirectory(ARepertoire)) return true;
  TRef<IDossierSpecial> dossiers;
  std::string remplacant;
  if (TSingletonDictionnaireExtensions::TryGetExtension(dossiers))
    remplacant = dossiers->DossierSpecial(BDS_DonneesCommunes, NDS_AppliVersionnee, ODS_Pays, ATypeFichier);
  ARepertoire = remplacant;
  if (remplacant.empty()) return false;
  // An existing replacement is the user's own: never counted as created, so never removed.
  if (TPath::Exists(remplacant)) return false;
  AJusquA = PremierDossierAbsent(remplacant);
  if (TDirectory::CreateDirectory(remplacant)) return true;
  ARepertoire.clear();
  return false;
}

// Removes the folders created for the dialog, from ARepertoire up to AJusquA; a folder that
// holds anything stays (rmdir only takes empty folders).
void RetirerDossiersCrees(const std::string& ARepertoire, const std::string& AJusquA)
{
  std::string dossier = SansBarreFinale(ARepertoire);
  const std::string haut = SansBarreFinale(AJusquA);
  for (;;)
  {
    if (::rmdir(dossier.c_str()) != 0 || dossier == haut) return;
    const auto barre = dossier.find_last_of('/');
    if (barre == std::string::npos || barre == 0) return;
    dossier.resize(barre);
  }
}

// The write permission the file's mode gives this user (owner, group or others): a file
// marked read-only stays so for the administrator too.
bool ModePermetEcriture(const std::string& AChemin)
{
  struct stat e{};
  if (::stat(AChemin.c_str(), &e) != 0) return false;
  if (e.st_uid == ::geteuid()) return e.st_mode & S_IWUSR;
  if (e.st_gid == ::getegid()) return e.st_mode & S_IWGRP;
  return e.st_mode & S_IWOTH;
}

// Qt's save dialog, which with "no read-only return" refuses a read-only file, or a new
// file in a folder that cannot be written, and stays open. Qt asks before overwriting only
// when any name may be given: with existing files only, the question is asked here.
class TDialogueSauvegarde : public QFileDialog
{
public:
  TDialogueSauvegarde(QWidget* AParent, bool ARefuserLectureSeule, bool AConfirmerEcrasement)
      : QFileDialog(AParent), FRefuserLectureSeule(ARefuserLectureSeule), FConfirmerEcrasement(AConfirmerEcrasement)
  {
  }

  void accept() override
  {
    const QStringList choisis = selectedFiles();
    if (FRefuserLectureSeule && !choisis.isEmpty())
    {
      const QFileInfo fichier(choisis.first());
      const std::string verifie = EnUtf8(fichier.exists() ? fichier.absoluteFilePath() : fichier.absolutePath());
      if (!ModePermetEcriture(verifie))
      {
        QMessageBox::warning(this, windowTitle(),
                             EnQString(Format(LoadResString(KVDialogueSystemeFichiers_RS_LectureSeule_S), {EnUtf8(fichier.fileName())})));
        return;
      }
    }
    if (FConfirmerEcrasement && fileMode() == QFileDialog::ExistingFile && !choisis.isEmpty())
    {
      const QFileInfo fichier(choisis.first());
      const QString question =
          QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(fichier.fileName());
      if (fichier.exists() && !fichier.isDir() &&
          QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
              QMessageBox::Yes)
        return;
    }
    QFileDialog::accept();
  }

private:
  bool FRefuserLectureSeule;
  bool FConfirmerEcrasement;
};

bool EstDansDossier(const std::string& AChemin, const std::string& ADossier)
{
  const std::string dossier = SansBarreFinale(ADossier);
  return AChemin == dossier || AChemin.starts_with(dossier + "/");
}
}  // namespace

bool TKVDialogueFichiers::ChoisirFichierPourSauvegarde(std::string& ANomFile, const std::string& AFilter,
                                                       const std::string& AExtension, const std::string& AInitialRep,
                                                       const std::string& ATitre, const std::string& ALabelButton,
                                                       TOpenOptions AOptions, QObject* AOwner)
{
  QWidget* parent = GetFichePremierPlan();
  if (!parent) parent = qobject_cast<QWidget*>(AOwner);
  auto dialogue = std::make_unique<TDialogueSauvegarde>(parent, AOptions.Contient(ofNoReadOnlyReturn),
                                                         AOptions.Contient(ofOverwritePrompt));
  dialogue->setAcceptMode(QFileDialog::AcceptSave);
  dialogue->setFileMode(AOptions.Contient(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!ALabelButton.empty()) dialogue->setLabelText(QFileDialog::Accept, EnQString(ALabelButton));
  std::string suffixe = AExtension;
  if (const auto point = suffixe.find('.'); point != std::string::npos) suffixe.erase(point, 1);
  dialogue->setDefaultSuffix(EnQString(suffixe));
  if (const QStringList filtres = FiltresQt(AFilter); !filtres.isEmpty()) dialogue->setNameFilters(filtres);
  std::string dossier = PartieDossier(ANomFile);
  if (dossier.empty()) dossier = AInitialRep;
  dialogue->setDirectory(EnQString(dossier));
  dialogue->selectFile(EnQString(ANomFile.substr(ANomFile.find_last_of('/') + 1)));
  if (!ATitre.empty()) dialogue->setWindowTitle(EnQString(ATitre));
  QFileDialog::Options options;
  if (!AOptions.Contient(ofOverwritePrompt)) options |= QFileDialog::DontConfirmOverwrite;
  if (AOptions.Contient(ofNoDereferenceLinks)) options |= QFileDialog::DontResolveSymlinks;
  dialogue->setOptions(options);
  if (AOptions.Contient(ofForceShowHidden)) dialogue->setFilter(dialogue->filter() | QDir::Hidden);
  if (dialogue->exec() != QDialog::Accepted) return false;
  const QStringList choisis = dialogue->selectedFiles();
  if (choisis.isEmpty()) return false;
  ANomFile = EnUtf8(choisis.first());
  return true;
}

bool TKVDialogueFichiers::EnregistrerLeFichierSous(std::string& ANomRepertoire, std::string& ANomFichier,
                                                   bool AConfirmationEcrasement, const std::string& ATypeFichier,
                                                   const std::string& AExtension)
{
  try
  {
    ANomFichier = NomFichierValide(ANomFichier);
    std::string jusquA;
    const bool cree = CreerRepertoireSiAbsent(ANomRepertoire, ATypeFichier, jusquA);
    TOpenOptions options{ofHideReadOnly, ofEnableSizing};
    if (AConfirmationEcrasement) options.Inclure(ofOverwritePrompt);
    const std::string filtre =
        LoadResString(KVDialogueSystemeFichiers_RS_Fichiers) + " " + MajusculesLocale(ATypeFichier) + "|*" + AExtension;
    const std::string titre = LoadResString(KVDialogueSystemeFichiers_RS_EnregistrerFichiers) + " *" + AExtension + " " +
                              LoadResString(KVDialogueSystemeFichiers_RS_Sous) + " :";
    std::string choisi = ANomFichier;
    const bool confirme = ChoisirFichierPourSauvegarde(choisi, filtre, ATypeFichier, ANomRepertoire + "/", titre, {},
                                                       options, nullptr);
    std::string nouveau;
    if (confirme)
    {
      nouveau = SansBarreFinale(PartieDossier(choisi));
      ANomFichier = SansExtension(choisi);
    }
    if (cree && TPath::Exists(ANomRepertoire) && (!confirme || !EstDansDossier(nouveau, ANomRepertoire)))
      RetirerDossiersCrees(ANomRepertoire, jusquA);
    ANomRepertoire = nouveau;
    return confirme;
  }
  catch (...)
  {
    JournaliserExceptionCourante("Enregistrement de fichiers");
    return false;
  }
}

bool TKVDialogueFichiers::SupprimerFichierExistant(const std::string& ANomFichier)
{
  if (!Fichiers::Existe(ANomFichier)) return false;
  return ::unlink(ANomFichier.c_str()) == 0;
}

void TKVDialogueFichiers::OuvertureExplorateur(const std::string& ARepertoire)
{
  // The folder itself, not the folder holding it.
  OuvrirDansExplorateur(ARepertoire.empty() || ARepertoire.back() == '/' ? ARepertoire : ARepertoire + "/");
}
