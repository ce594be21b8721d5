// The editor of the user's spelling word lists: one language at a time, words added,
// changed and deleted, the files written back when validated.
#pragma once

#include <functional>
#include <string>

#include "console/html/correction/KVSpellCheckingUtils.h"
#include "console/ui/forms/KVSkinForm.h"

class TKVButton;
class TKVComboBox;
class TKVLabel;
class TKVListBox;

KV_RESOURCESTRING(FicheEditCustomDicts_RS_DictionariesList, "Liste des dictionnaires installés")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_AddWord, "Ajouter...")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_ModWord, "Modifier")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_DelWord, "Supprimer")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_TitleCustomDictionaries, "Edition des dictionnaires personnalisés du système")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_DictionaryFolderNotFound,
                  "Le répertoire contenant les dictionnaires du système n'a pas été trouvé")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_AddDicoItemTitle, "Ajouter un mot dans le dictionnaire personnalisé")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_ModDicoItemTitle, "Modifier le mot du dictionnaire personnalisé")
KV_RESOURCESTRING(FicheEditCustomDicts_RS_Mot, "Mot")

class TFormEditCustomDicts : public TKVSkinForm
{
  // The words shown are a view of the lines held in FDictionnaires; a change has to reach both, at
  // the same index.
  KV_CLASSE(TFormEditCustomDicts, TKVSkinForm)
  // Asks a word (title, prompt, value in and out); false when cancelled.
  using TDemandeMot = std::function<bool(const std::string& ATitre, const std::string& AInvite, std::string& AValeur)>;

  // Loads the dictionaries at once, and reports a missing dictionary folder itself while still
  // leaving a form that can be closed.
  explicit TFormEditCustomDicts(QObject* AOwner = nullptr);
  ~TFormEditCustomDicts() override;

  // The platform's input box unless replaced.
  void SetDemandeMot(TDemandeMot ADemande) { FDemandeMot = std::move(ADemande); }

  TKVComboBox* CBDictNames() const { return FCBDictNames; }
  TKVListBox* LBWords() const { return FLBWords; }
  TKVButton* BtnAdd() const { return FBtnAdd; }
  TKVButton* BtnMod() const { return FBtnMod; }
  TKVButton* BtnDel() const { return FBtnDel; }
  TKVButton* BtnOK() const { return FBtnOK; }
  TKVButton* BtnCancel() const { return FBtnCancel; }
  // Includes edits not yet saved, since the handlers store them here before validation.
  const TListeDictionnaires& Dictionnaires() const { return FDictionnaires; }
  // Null when no language is selected; otherwise it points into the form's own list and must not
  // outlive the form.
  TFileDicObj* DictionnaireEdite() const { return FEdite; }

  void CBDictNamesChange();
  void BtnAddClick();
  void BtnModClick();
  void BtnDelClick();
  // Sets mrOk only after each modified dictionary has been written; a failure shows the error and
  // keeps the form open.
  void BtnOKClick();
  void MettreAJourBoutons();

protected:
  // Insert, Delete, F2 and Ctrl+A are handled on release; other keys go to the base class.
  void keyReleaseEvent(QKeyEvent* AEvent) override;

private:
  TKVLabel* FLblDictNames = nullptr;
  TKVComboBox* FCBDictNames = nullptr;
  TKVListBox* FLBWords = nullptr;
  TKVButton *FBtnAdd = nullptr, *FBtnMod = nullptr, *FBtnDel = nullptr, *FBtnOK = nullptr, *FBtnCancel = nullptr;
  TListeDictionnaires FDictionnaires;
  // Borrowed from FDictionnaires: replacing the entries there requires choosing the edited
  // dictionary again.
  TFileDicObj* FEdite = nullptr;
  // Called without a test when adding or changing a word, so it must hold a callable.
  TDemandeMot FDemandeMot;
};
