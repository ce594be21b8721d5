// The HTML source memo: a plain-text editor for the developer that lays a source out one
// tag a line with indentation, colours tags, attribute names and quoted values, marks tag
// names outside the vocabulary, proposes keywords while a tag is typed, completes an
// opening tag with its closing one and moves by the indentation on Home, Backspace and
// Enter. TShowSourceForm shows it modally with its two buttons.
#pragma once

#include <string>
#include <vector>

#include <QListWidget>
#include <QTextEdit>

#include "console/html/I_HTMLDebug.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/forms/KVSkinForm.h"

class QPushButton;
class QTimer;
class TKVHTMLMemoDebug;

// The list of keywords shown under the caret; it never takes the focus, the memo drives it.
class TSuggestListBoxHTMLMemoDebug : public QListWidget
{
public:
  explicit TSuggestListBoxHTMLMemoDebug(TKVHTMLMemoDebug* AMemo);
  // Inserts the selected entry, or hides the list when none is selected.
  void Choisir();

private:
  TKVHTMLMemoDebug* FMemo;  // owns the list
};

class TKVHTMLMemoDebug : public QTextEdit, public TKVControle, public virtual IHTMLMemoDebug
{
  KV_CLASSE(TKVHTMLMemoDebug, TKVControle)
  KV_INTERFACES(IHTMLMemoDebug)
  struct TypeMatch
  {
    std::int32_t Start = 0, Stop = 0;  // 1-based positions of "<" and ">" in a line
  };

  explicit TKVHTMLMemoDebug(QWidget* AProprietaire = nullptr);
  ~TKVHTMLMemoDebug() override;

  // IHTMLMemoDebug
  void InsererSuggestion(const std::string& AText) override;
  bool AfficherSource(const std::string& AHtml, TRect& APlacement, TApplyProc AApply) override;

  void FormaterEtColorier(bool AColorier);
  std::string Texte() const;
  void DefinirTexte(const std::string& ATexte);
  // The vocabulary, loaded on first need: 197 keywords, duplicates kept.
  const std::vector<std::string>& Vocabulaire();
  TSuggestListBoxHTMLMemoDebug* ListeSuggestions() const { return FListe; }
  bool Colorie() const { return FColorie; }

protected:
  void keyPressEvent(QKeyEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;

private:
  void ChargerVocabulaire();
  bool DansVocabulaire(const std::string& AMot);
  // The current word's 1-based bounds in its line (start 0: from the line's start).
  bool MotCourant(std::string& AMot);
  void AfficherSuggestions();
  void CacherListe();
  bool DebutIntelligent();
  bool RetourArriereIntelligent();
  void IndenterNouvelleLigne();
  void FormaterSource();
  void ColorierPlage(int AA, int AB, TColor ACouleur, bool AGras);
  void MarquerNomInconnu(int AA, int AB);
  void ReinitialiserFormat();
  bool ColorierDelimites(int ALigne, char AOuvre, char AFerme, TColor ACouleur, const std::vector<TypeMatch>* APlages);
  void ColorierLigne(int ALigne);
  void ColorierTout();
  void RecolorierLigneCourante();
  std::string Ligne(int ALigne) const;
  void RemplacerLigne(int ALigne, const std::string& ATexte, int ACurseur);
  int DebutDeLigne(int ALigne) const;

  std::vector<std::string> FVocabulaire;
  TSuggestListBoxHTMLMemoDebug* FListe;
  int FDebutMot = 0, FFinMot = -1;
  bool FColorie = false;
  QTimer* FMinuterie;  // timer 10
};

class TShowSourceForm : public TKVSkinForm
{
public:
  TShowSourceForm();

  TKVHTMLMemoDebug* Memo() const { return FMemo; }
  QPushButton* BtnApply() const { return FBtnApply; }
  QPushButton* BtnToSourceString() const { return FBtnToSourceString; }
  void DefinirApply(TApplyProc AApply) { FApply = std::move(AApply); }
  // The text as a source-code string expression, one quoted line a row.
  void VersChaineSource();

protected:
  void showEvent(QShowEvent* AEvenement) override;

private:
  TKVHTMLMemoDebug* FMemo;
  QPushButton* FBtnApply;
  QPushButton* FBtnToSourceString;
  TApplyProc FApply;
};
