// The gallery's pages of console/html/correction (registered below, in the order the driver runs them).
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/html/correction/FicheCP_SpellRichEdit.h"
#include "console/html/correction/FicheEditCustomDicts.h"
#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/html/correction/KVSpellCheckingUtils.h"
#include "console/html/correction/KVSpellRichEdit.h"
#include "console/ui/forms/KVForm.h"
#include "platform/gui/CouleursQt.h"
#include "tools/galerie/Galerie.h"

namespace galerie
{
namespace
{
// --- correction: the spell-checking edit, the correction dialog, the word-list editor ----
// French first and the word lists in a folder of their own: the user's are never touched.
void PagesCorrection()
{
  const char* anciens[] = {"XDG_CONFIG_HOME", "LANGUAGE"};
  std::string valeurs[2];
  bool presents[2] = {};
  for (int i = 0; i < 2; ++i)
    if (const char* v = std::getenv(anciens[i]))
    {
      valeurs[i] = v;
      presents[i] = true;
    }
  char modele[] = "/tmp/galerie-motsXXXXXX";
  const std::string dossier = ::mkdtemp(modele) ? modele : "";
  if (dossier.empty()) return;
  ::setenv("XDG_CONFIG_HOME", dossier.c_str(), 1);
  ::setenv("LANGUAGE", "fr_FR", 1);
  const std::string mots = GetUserDictionariesFolder();
  std::filesystem::create_directories(mots + "fr-FR");
  std::filesystem::create_directories(mots + "en-US");
  std::ofstream(mots + "fr-FR/default.dic", std::ios::binary) << "#LID 1036\r\nKovalin\r\nMirelto\r\nPonteral\r\nConsoral\r\n";
  SetCorrectionOrthographiqueAutorisee(true);
  SetLangueCorrectionActive({});
  {
    // Two edits: a misspelt and a repeated word under a caption band; a counter near its limit
    // with the caret's position, the replace mode and the Shift+Enter reminder.
    QWidget fenetre;
    fenetre.resize(460, 250);
    fenetre.setAutoFillBackground(true);
    QPalette p = fenetre.palette();
    p.setColor(QPalette::Window, EnQColor(Fond()));
    fenetre.setPalette(p);
    auto* haut = new TKVSpellRichEdit(&fenetre);
    haut->setGeometry(10, 10, 440, 110);
    haut->SetCaption("Observations du conseil de classe");
    haut->SetShowCaption(true);
    haut->SetMaxLength(500);
    haut->SetTexte("Le le travail est sérieux ; l'élève participe volontier en classe.\r\n"
                   "Voir https://exemple.fr/bulletin pour le détail.");
    auto* bas = new TKVSpellRichEdit(&fenetre);
    bas->setGeometry(10, 130, 440, 110);
    bas->SetWantReturns(false);
    bas->SetMaxLength(60);
    bas->SetTexte("Rendez-vous avec les parents jeudi à 17 h, salle 12, avec M. Dupont.");
    fenetre.show();
    QApplication::processEvents();
    haut->CheckSpelling();
    bas->CheckSpelling();
    QTextCursor c = bas->textCursor();
    c.setPosition(23);
    bas->setTextCursor(c);
    bas->setOverwriteMode(true);
    QApplication::processEvents();
    Enregistrer("correction", "saisie_orthographe", fenetre.grab().toImage());
    fenetre.hide();
  }
  {
    // Embedded in a host of its size: at scale 2 the form would be larger than the gallery's
    // screen, which it never leaves.
    QWidget hote;
    hote.resize(585, 242);
    std::unique_ptr<TFormSpellRichEdit> dialogue(TKVCustomForm::Creer<TFormSpellRichEdit>(
      nullptr, QRect(), 0, 0, "Les élèves ont présenté leur exposé sur la Revolution avec beaucoup d'entousiasme.", 0,
      TOnCountCharProc(), TOnFermerCorrection(), TOnErreurAffichee(), 1));
    dialogue->SetParent(&hote);
    dialogue->setGeometry(0, 0, 585, 242);
    hote.show();
    dialogue->show();
    QApplication::processEvents();
    QTextCursor c = dialogue->Edit()->textCursor();
    c.setPosition(0);
    dialogue->Edit()->setTextCursor(c);
    dialogue->Next();
    QApplication::processEvents();
    Enregistrer("correction", "dialogue_correction", hote.grab().toImage());
    dialogue->SetTexte("Le conseil a a validé le passage en seconde.");
    c = dialogue->Edit()->textCursor();
    c.setPosition(0);
    dialogue->Edit()->setTextCursor(c);
    dialogue->Next();
    QApplication::processEvents();
    Enregistrer("correction", "dialogue_correction_doublon", hote.grab().toImage());
    dialogue.reset();
    hote.hide();
  }
  {
    std::unique_ptr<TFormEditCustomDicts> editeur(TKVCustomForm::Creer<TFormEditCustomDicts>());
    editeur->LBWords()->item(1)->setSelected(true);
    editeur->MettreAJourBoutons();
    Enregistrer("correction", "dictionnaires_personnels", Capturer(*editeur));
  }
  SetLangueCorrectionActive({});
  std::filesystem::remove_all(dossier);
  for (int i = 0; i < 2; ++i)
    if (presents[i])
      ::setenv(anciens[i], valeurs[i].c_str(), 1);
    else
      ::unsetenv(anciens[i]);
}
}  // namespace

void InscrirePagesHtmlCorrection(TPagesGalerie& APages)
{
  APages.push_back({"correction", "correction", PagesCorrection});
}
}  // namespace galerie
