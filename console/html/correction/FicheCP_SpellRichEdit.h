// The correction dialog: walks through the spelling errors of a copy of a text one by one,
// lists the suggestions and applies one, ignores the word, adds it to the dictionary,
// removes a repeated word or opens the word lists. Created by its factory, modal.
#pragma once

#include <QRect>

#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/ui/forms/KVSkinForm.h"

// Forward declarations are enough because the form holds these controls by pointer only; code that
// calls into a control needs that control's own header.
class TKVButton;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVListBox;
class TKVSpellRichEdit;

// Among these texts only the one for adding to the dictionary carries a %s, so any rewording of it
// has to keep that mark.
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_Spelling, "Correcteur orthographique")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_TexteErreurs, "Le texte ci-dessous contient potentiellement des erreurs")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_Suggestions, "Double cliquer pour appliquer la correction")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_AppliquerCorrection, "Appliquer la correction")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_IgnorerTout, "Ignorer tout")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_AddToDict, "Ajouter au dictionnaire (%s)")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_DeleteDuplicateWord, "Supprimer le mot en doublon")
KV_RESOURCESTRING(FicheCP_SpellRichEdit_RS_ReplacementExceedsMaxLength,
                  "Le texte corrigé est plus long que le maximum autorisé, il va être tronqué")

class TFormSpellRichEdit : public TKVSkinForm, public virtual ISpellRichEditDialog
{
  // Since the form is also an ISpellRichEditDialog, it can be handed to a TOnFermerCorrection
  // callback, which reaches the text, the modified state and the length limit without knowing the
  // form class.
  KV_CLASSE(TFormSpellRichEdit, TKVSkinForm)
  KV_INTERFACES(ISpellRichEditDialog)
  static constexpr std::uint32_t MSG_CHERCHER = 0x500;
  static constexpr int MARQUE_DOUBLON = 2;  // the entry that deletes a repeated word

  // The parameter order differs from ExecuterCorrection: here the anchor comes first and the text
  // limit follows the text, there the limit precedes the anchor.
  TFormSpellRichEdit(QObject* AOwner, const QRect& AAncre, std::uint8_t AHAlign, std::uint8_t AVAlign,
                     const std::string& AText, std::int32_t ASoftMax, TOnCountCharProc AOnCountChar,
                     TOnFermerCorrection AOnFermer, TOnErreurAffichee AOnErreurAffichee, std::uint8_t AMode);
  ~TFormSpellRichEdit() override;

  // ISpellRichEditDialog
  void SetTexte(const std::string& AText) override;
  std::string GetTexte() override;
  bool IsModified() override;
  void SetLongueurMax(std::int32_t AMax) override;

  // These accessors return the form's own pointers; deleting a control through one would leave the
  // matching member dangling.
  TKVSpellRichEdit* Edit() const { return FEdit; }
  TKVListBox* ListboxSuggestions() const { return FListe; }
  TKVButton* BtnAppliquerCorrection() const { return FBtnAppliquer; }
  TKVButton* BtnIgnoreAll() const { return FBtnIgnorer; }
  TKVButton* BtnAdd() const { return FBtnAdd; }
  TKVButton* BtnFermer() const { return FBtnFermer; }
  TKVFlatBoutonImage* BtnDicos() const { return FBtnDicos; }

  void Next();
  void BtnFermerClick();
  void AppliquerEntree();
  void BtnIgnoreAllClick();
  void BtnAddClick();
  // The suggestions of the selection, as after a double click or Shift+arrow.
  void MontrerSuggestionsSelection();
  void MettreAJourPourAction(std::uint8_t AAction);

protected:
  void PlacerParRapportAuProprietaire() override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;
  // By Qt's contract, an event not handled here has to go on to the base class, or the form loses
  // its default processing.
  bool event(QEvent* AEvent) override;
  // Qt calls this for objects on which the form is installed as a filter; returning true stops the
  // event before the watched object sees it.
  bool eventFilter(QObject* AObjet, QEvent* AEvent) override;

private:
  void LegendeAjouter(bool AAvecBulle);

  TKVLabel* FLblTexte = nullptr;
  TKVLabel* FLblSuggestions = nullptr;
  TKVSpellRichEdit* FEdit = nullptr;
  TKVListBox* FListe = nullptr;
  TKVButton *FBtnAppliquer = nullptr, *FBtnIgnorer = nullptr, *FBtnAdd = nullptr, *FBtnFermer = nullptr;
  TKVFlatBoutonImage* FBtnDicos = nullptr;
  // Both callbacks are std::function objects and may be empty; calling an empty one throws
  // std::bad_function_call, so test before calling.
  TOnFermerCorrection FOnFermer;
  TOnErreurAffichee FOnErreurAffichee;
  QRect FAncre;
  // The defaults stand for left, top and a dialog shown at once, following the codes given for
  // ExecuterCorrection.
  std::uint8_t FHAlign = 0, FVAlign = 0, FMode = 1;
  bool FDoubleClic = false;
};

// The factory the console registers as InstanciateurDialogueCorrection.
class TInstanciateurRichEditDialog : public TObjetInterfacable, public virtual IInstanciateurSpellRichEditDialog
{
  KV_CLASSE(TInstanciateurRichEditDialog, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurSpellRichEditDialog)
  TInstanciateurRichEditDialog() : TObjetInterfacable(true) {}

  // AText is the input and ATexte the output. The two alignments share a type, so swapping them
  // compiles silently: 1 then 0 means right and top, 0 then 1 means left and bottom.
  bool ExecuterCorrection(QWidget* AControl, std::int32_t AMaxLength, const QRect& AAncre, std::uint8_t AHAlign,
                          std::uint8_t AVAlign, const std::string& AText, std::string& ATexte,
                          TOnCountCharProc AOnCountChar, TOnFermerCorrection AOnFermer,
                          TOnErreurAffichee AOnErreurAffichee, std::uint8_t AMode) override;
  bool RemplacerTexteCorrection(const std::string& ANouveauTexte, std::string& AAncienTexte) override;
  // The running dialog, nullptr otherwise.
  TFormSpellRichEdit* DialogueEnCours() const { return FDialogue; }

private:
  // A plain pointer that does not keep the dialog alive. DialogueEnCours() returns it untested, so
  // it has to be nullptr again once the dialog is gone.
  TFormSpellRichEdit* FDialogue = nullptr;
};
