// The plain-text multi-line input that checks its spelling 500 ms after the last change:
// errors underlined (a red wave for a misspelt word, magenta dots for a repeated one) as
// extra selections outside the undo history, corrections and the user's word lists in its
// own context menu, the correction dialog on demand. It paints a caption band on top and a
// bottom band with a character counter, the caret position and the replace-mode indicator
// inside its margins, keeps a maximum length with an information tip (typing, pasting as
// text only, code), grows with its content when asked (3 lines at least) and reports the
// end of an edit once per modification. An address in the text opens on a click only
// through OuvrirUrl (web and mail; anything else is refused and told). Main thread only.
#pragma once

#include <QPointer>
#include <QTextEdit>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/html/correction/I_SpellRichEditDialog.h"
#include "console/html/correction/KVSpellCheckingUtils.h"
#include "console/html/correction/VerificateurOrthographe.h"
#include "console/lists/grid/KVDrawControls.h"
#include "console/ui/controls/KVControle.h"

class QLabel;
class TKVMenuItem;
class TKVPopupMenu;

KV_RESOURCESTRING(KVSpellRichEdit_RS_AjouterDico, "Ajouter au dictionnaire")
KV_RESOURCESTRING(KVSpellRichEdit_RS_EffacerDoublon, "Effacer mot dupliqué")
KV_RESOURCESTRING(KVSpellRichEdit_RS_ParametresDico, "Paramètres des dictionnaires")
KV_RESOURCESTRING(KVSpellRichEdit_RS_Annuler, "Annuler")
KV_RESOURCESTRING(KVSpellRichEdit_RS_Couper, "Couper")
KV_RESOURCESTRING(KVSpellRichEdit_RS_Copier, "Copier")
KV_RESOURCESTRING(KVSpellRichEdit_RS_Coller, "Coller")
KV_RESOURCESTRING(KVSpellRichEdit_RS_Supprimer, "Supprimer")
KV_RESOURCESTRING(KVSpellRichEdit_RS_SelectionnerTout, "Sélectionner tout")
KV_RESOURCESTRING(KVSpellRichEdit_RS_ShowCorrectionModal, "Afficher le correcteur avancé")
KV_RESOURCESTRING(KVSpellRichEdit_RS_EditDictionaries, "Dictionnaires personnalisés")
KV_RESOURCESTRING(KVSpellRichEdit_RS_DictionnaireActif, "Dictionnaire actif")
KV_RESOURCESTRING(KVSpellRichEdit_RS_ParametresLangues, "Paramètres de Langues")
KV_RESOURCESTRING(KVSpellRichEdit_RS_MaxLength, "Le nombre de caractères est limité à %d")
KV_RESOURCESTRING(KVSpellRichEdit_RS_ShiftEntree, "Saut de ligne : Maj+Entrée")
KV_RESOURCESTRING(KVSpellRichEdit_RS_ReplaceMode, "Remplacement")

class TKVSpellRichEdit : public QTextEdit, public TKVControle
{
  KV_CLASSE(TKVSpellRichEdit, TKVControle)
  using TNotifyEvent = std::function<void(QObject* ASender)>;

  explicit TKVSpellRichEdit(QWidget* AParent = nullptr);
  ~TKVSpellRichEdit() override;

  static constexpr std::uint32_t MINUTERIE_VERIFICATION = 100;  // 500 ms after a change
  static constexpr std::uint32_t MINUTERIE_HAUTEUR = 101;       // 50 ms after a change or a resize
  static constexpr std::uint32_t MINUTERIE_INFO = 102;          // 100 ms ticks of the tip's age

  // The text, trimmed (code points 0 to 32) when AutoTrim; line breaks as CR LF.
  std::string GetTexte() const;
  // Fires OnChange.
  void SetTexte(const std::string& AText);
  // SetTexte without OnChange; the edit reads as not modified.
  void ChargerTexte(const std::string& AText);
  // GetTexte cut to SoftMaxLength characters (a line break counts as one) when it is longer.
  std::string GetTexteTronque() const;
  bool IsModified() const { return FEtatModifie != 0; }

  // One check pass; false when it did not run (no checker, disabled or read-only edit).
  bool CheckSpelling();
  // The first error at or after the selection start, else the first one.
  bool FindNextError(TSpellingErrorRec& AErreur);
  bool GetSuggestions(const std::string& AWord, std::vector<std::string>& ASuggestions) const;
  // For the selection (trimmed) matching exactly an error: its suggestions and action.
  void GetSelectionSuggestions(std::vector<std::string>& ASuggestions, std::uint8_t& AAction) const;
  // The selection replaced by AWord followed by the blanks that ended it; false without one.
  bool ReplaceSelection(const std::string& AWord, bool AKeepCaret);
  void IgnoreWords(const std::vector<std::string>& AWords);
  void AddToDictionary(const std::string& AWord);
  // The word-list editor, modal, then a check pass.
  void EditCustomDictionaries();
  // The desktop's language settings (when it has such a page), then a check pass.
  void OpenLanguageSettings();
  const std::string& ActiveDictionaryName() const { return FNomDictionnaireActif; }
  const std::vector<TSpellingErrorRec>& Erreurs() const { return FErreurs; }
  bool AvecVerificateur() const { return FVerificateur != nullptr; }
  // Activates the language of ADictionnaire; AMessage the HTML message of a failure.
  bool ActivateDictionary(const TFileDicObj& ADictionnaire, std::string& AMessage);
  const TListeDictionnaires& Dictionnaires() const { return FDictionnaires; }

  bool AutoTrim() const { return FAutoTrim; }
  void SetAutoTrim(bool AValeur);
  bool SpellCheckingKovalin() const { return FVerificationKovalin; }
  void SetSpellCheckingKovalin(bool AValeur);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ACaption);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool AValeur);
  bool ShowCharCount() const { return FShowCharCount; }
  void SetShowCharCount(bool AValeur);
  bool ShowBorder() const { return FShowBorder; }
  void SetShowBorder(bool AValeur);
  std::int32_t MaxVisibleLines() const { return FMaxVisibleLines; }
  void SetMaxVisibleLines(std::int32_t AValeur);
  // 0: none; a line break counts as one character.
  std::int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(std::int32_t AValeur);
  std::int32_t SoftMaxLength() const { return FSoftMaxLength; }
  void SetSoftMaxLength(std::int32_t AValeur);
  bool AllowAdvancedCorrector() const { return FAllowAdvancedCorrector; }
  void SetAllowAdvancedCorrector(bool AValeur) { FAllowAdvancedCorrector = AValeur; }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool AValeur);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValeur);
  // The height follows the lines (at least 3, at most MaxVisibleLines when above 0).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool AValeur);
  bool ModeRemplacement() const { return overwriteMode(); }

  void SetOnChange(TNotifyEvent AEvenement) { FOnChange = std::move(AEvenement); }
  void SetOnEndEdit(TNotifyEvent AEvenement) { FOnEndEdit = std::move(AEvenement); }
  void SetOnKillFocus(TNotifyEvent AEvenement) { FOnKillFocus = std::move(AEvenement); }
  void SetOnCountChar(TOnCountCharProc AEvenement);
  const TOnCountCharProc& OnCountChar() const { return FOnCountChar; }

  // The counter as last computed, and the band heights.
  const TCountCharInfo& CountCharInfo() const { return FCompteur; }
  std::int32_t HauteurBande() const;
  bool BandeBasVisible() const;
  // The rectangle of the counter text in the bottom band (widget coordinates).
  QRect RectCompteur() const { return FRectCompteur; }
  // The text of the information tip while it shows, empty otherwise.
  std::string TexteInfo() const;

  // The context menu as it opens at that point of the widget (AClavier: asked from the
  // keyboard), without showing it; ContextMenu() then holds its items.
  void PreparerMenuContextuel(const QPoint& APoint, bool AClavier);
  TKVPopupMenu* ContextMenu() const { return FMenuContextuel.get(); }
  TKVPopupMenu* MenuDictionnaires() const { return FMenuDictionnaires.get(); }
  // The dictionary menu's items put in place (as when it opens).
  void PreparerMenuDictionnaires();
  // The bottom band's pictogram button that opens the dictionary menu.
  TDrawButton* BoutonPictogramme() const { return FBoutonBrut; }
  // The word the context menu found ([start, end) in the text), -1 when none.
  std::int32_t DebutMotCurseur() const { return FDebutMot; }
  std::int32_t FinMotCurseur() const { return FFinMot; }
  // The advanced corrector: the correction dialog on a copy of the text.
  void ShowAdvancedCorrector();
  // The automatic height now (AUneLigneDePlus: one more line about to come).
  void CalculerHauteur(bool AUneLigneDePlus = false);

protected:
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  bool canInsertFromMimeData(const QMimeData* ASource) const override;
  void insertFromMimeData(const QMimeData* ASource) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;

private:
  void SetupSpellChecker();
  void Change();
  void AppliquerSoulignements();
  void DemarrerVerification();
  void MettreAJourCompteur();
  void AppliquerMarges();
  QMargins MargesVoulues() const;
  void PeindreCadre(QPainter& APeintre);
  bool ALaLimite();
  void MontrerInfo(const std::string& ATexte);
  void CacherInfo();
  void FinEdition();
  bool MotAuCurseur(std::int32_t APosition);
  void RemplacerPlage(std::int32_t ADebut, std::int32_t AFin, const QString& ATexte, bool ACurseurApres);
  void RemplirMenuDictionnaires(const std::function<void(TKVMenuItem*)>& AAjouter);
  void OuvrirLienA(const QPoint& APoint);
  bool BoutonVisible() const;
  void PlacerBouton();
  // The mouse on the frame (widget coordinates): true when the button took it.
  bool SourisCadre(QEvent* AEvent);
  static QString Normaliser(const std::string& AText);

  std::unique_ptr<TVerificateurOrthographe> FVerificateur;
  std::vector<TSpellingErrorRec> FErreurs;
  TListeDictionnaires FDictionnaires;
  std::vector<std::string> FMotsIgnoresEnAttente;
  std::string FNomDictionnaireActif;
  std::int32_t FDebutMot = -1, FFinMot = -1;
  std::string FMotCurseur;
  bool FEnVerification = false;
  TRef<ISpellCheckerFactory> FSpellCheckerFactory;  // made at the set-up, unless the probe found none
  std::uint8_t FEtatModifie = 0;
  TCountCharInfo FCompteur;
  bool FCompteurReecrit = false;
  std::int32_t FLargeurCompteur = 0, FLargeurRappel = 0;
  QRect FRectCompteur;
  QString FDernierTexte;
  bool FSansOnChange = false;
  bool FCalculHauteur = false;

  bool FAutoTrim = true;
  bool FVerificationKovalin = true;
  std::string FCaption;
  bool FShowCaption = false;
  bool FShowCharCount = true;
  bool FShowBorder = true;
  std::int32_t FMaxVisibleLines = 0;
  std::int32_t FMaxLength = 0;
  std::int32_t FSoftMaxLength = 0;
  bool FAllowAdvancedCorrector = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FAutoSize = false;

  TNotifyEvent FOnChange, FOnEndEdit, FOnKillFocus;
  TOnCountCharProc FOnCountChar;

  std::unique_ptr<TKVPopupMenu> FMenuContextuel;
  std::unique_ptr<TKVPopupMenu> FMenuDictionnaires;
  TDrawControlPossede FBoutonPossede;
  TDrawButton* FBoutonBrut = nullptr;
  TCanvas* FCanvasPeinture = nullptr;  // while the frame paints
  bool FSurvolBouton = false;
  QPointer<QLabel> FInfo;
  QWidget* FCaleHaut = nullptr;  // the scroll bar's wedges (children)
  QWidget* FCaleBas = nullptr;
  std::int32_t FAgeInfo = 0;
  QPoint FPositionInfo;
};
