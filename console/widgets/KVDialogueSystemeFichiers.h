// The console's file-system dialogs: a file name to save under (Qt's save dialog: Qt's own
// under the offscreen platform or AA_DontUseNativeDialogs, the desktop's otherwise), files
// of a type saved into a folder made on demand, an existing file deleted, a folder shown in
// the desktop's file manager. The class library's filter and options are kept; where Qt has
// no counterpart the console acts itself (it asks before overwriting when the file must
// exist; a file this user may not write is refused and the dialog stays open). Every folder
// level a save made is removed again when the user cancels or saves outside it; a folder
// that holds anything, or existed before, is never touched. Paths use "/". Main thread
// only; the dialogs are modal.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class QObject;

KV_RESOURCESTRING(KVDialogueSystemeFichiers_RS_Fichiers, "Fichiers")
KV_RESOURCESTRING(KVDialogueSystemeFichiers_RS_EnregistrerFichiers, "Enregistrer les fichiers")
KV_RESOURCESTRING(KVDialogueSystemeFichiers_RS_Sous, "sous")
KV_RESOURCESTRING(KVDialogueSystemeFichiers_RS_LectureSeule_S,
                  "%s\nCe fichier est en lecture seule.\nEssayez à nouveau avec un autre nom de fichier.")

// The open and save dialogs' options, as the class library names them. Honoured here: the
// overwrite prompt, "file must exist", "no read-only return" (a read-only file, or a new
// one in a folder the user cannot write, is refused and the dialog stays open), "no
// dereferencing of links" and "hidden files shown"; Qt's own dialog never changes the
// current folder nor adds to recent files, and takes only existing folders. The others
// have no counterpart and change nothing.
KV_ENUM(TOpenOption, std::uint8_t, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp,
        ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
        ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
        ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden)
using TOpenOptions = TEnsemble<TOpenOption>;

class TKVDialogueFichiers : public TClasseNonInstanciable
{
public:
  // The save dialog, over the form in front. AFilter: display names and masks alternating,
  // separated by "|" ("Fichiers PDF|*.pdf|Tous|*"); AExtension: the suffix given to a name
  // typed without one (its first "." dropped). It opens in the folder part of ANomFile, or
  // in AInitialRep when ANomFile has none, with the name part of ANomFile as file name.
  // ATitre, ALabelButton: the title and the accept button's label when not empty.
  // True when the user confirmed; ANomFile then holds the chosen full path, else it stays.
  static bool ChoisirFichierPourSauvegarde(std::string& ANomFile, const std::string& AFilter,
                                           const std::string& AExtension, const std::string& AInitialRep,
                                           const std::string& ATitre, const std::string& ALabelButton,
                                           TOpenOptions AOptions, QObject* AOwner);
  // Saving files of type ATypeFichier ("pdf") with the mask "*" + AExtension: ANomFichier
  // is made a valid file name, the folder ANomRepertoire is created when missing (or a
  // folder of the application's data when it cannot be), and the save dialog opens there.
  // Confirmed: ANomRepertoire is the chosen folder (no trailing "/"), ANomFichier the
  // chosen full path without its extension. A folder this call created is removed again
  // when the user cancels or saves elsewhere; after a cancel ANomRepertoire is empty.
  // Never raises: a failure answers false.
  static bool EnregistrerLeFichierSous(std::string& ANomRepertoire, std::string& ANomFichier,
                                       bool AConfirmationEcrasement, const std::string& ATypeFichier,
                                       const std::string& AExtension);
  // True when the file existed (links followed) and was deleted.
  static bool SupprimerFichierExistant(const std::string& ANomFichier);
  // Shows the folder in the desktop's file manager; raises "Impossible de lancer…" when
  // the opener cannot be started.
  static void OuvertureExplorateur(const std::string& ARepertoire);
};
