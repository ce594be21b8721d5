// The smart search field: while the user types, it searches a list of texts and shows the
// best matches in a drop-down under (or above) the field, the matched characters
// highlighted. Case and accents are ignored; the words typed may match as one phrase, in
// order or anywhere. Choosing a row puts its text in the field and remembers its object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/Interfaces.h"
#include "framework/database/TypeListe.h"

class TKVSmartSearch;
class TCanvas;
class TGraphic;

class IAccesSmartSearch : public virtual IInterface
{
public:
  KV_INTERFACE("{631A5D0C-99B4-4BAD-A32A-D970F1812098}")
  virtual void DebutMiseAJour() = 0;
  virtual void Vider() = 0;
  virtual void FinMiseAJour() = 0;
  virtual void AjouterElement(const std::string& ATexte, TObject* AObjet) = 0;
  virtual void RelancerRecherche() = 0;
};

enum TMatchType : std::uint8_t { mtPerfect, mtMediumPos, mtLow };

struct TResultInfo
{
  TObject* FObject = nullptr;
  QString FString;
  std::int32_t FMatchLevel = 0;
  TMatchType FMatchType = mtLow;
  TypeListe<std::int32_t> FWordMask;  // one entry per character of the item: 1 matched
};
using TSearchResults = std::vector<TResultInfo>;

// The drop-down: a frameless window that never takes the focus, holding the result list.
class TKVListBoxForm : public TKVCustomSkinPanel
{
public:
  explicit TKVListBoxForm(TKVSmartSearch* AEdit);
  ~TKVListBoxForm() override;

  TKVSmartSearch* Edit() const { return FEdit; }
  TKVListBox* ListBox() const { return FListBox; }
  std::vector<std::pair<QString, TObject*>>& Source() { return FSource; }
  const std::vector<QString>& SourceNormalisee() const { return FSourceNormalisee; }
  void OublierNormalisee() { FSourceNormalisee.clear(); }
  TSearchResults& Resultats() { return FResultats; }
  bool SourisEnfoncee() const { return FSourisEnfoncee; }
  void SetSourisEnfoncee(bool AValeur) { FSourisEnfoncee = AValeur; }
  const QStringList& MotsNormalises() const { return FMots; }
  // The panel named "Preview" beside the list, shown only with a preview control; aligned
  // to the right it opens on the list's right, otherwise on its left.
  TKVSkinPanel* Apercu() const { return FApercu; }
  QWidget* ControleApercu() const { return FControleApercu; }
  // The control is moved into the panel; nullptr: no preview. Its height then is the one the
  // preview event starts from (the panel's layout stretches the control afterwards).
  void SetControleApercu(QWidget* AControle);
  std::int32_t HauteurControleApercu() const { return FHauteurControleApercu; }
  void SetLargeurApercu(std::int32_t ALargeur) { FLargeurApercu = ALargeur; }
  std::int32_t LargeurApercu() const { return FLargeurApercu; }
  // Rows highlighted under the mouse (hint or preview on).
  bool SuiviSouris() const { return FSuiviSouris; }
  void SetSuiviSouris(bool AValeur);
  // Lays the preview panel and the list out inside the border.
  void Disposer();
  // Highlights a row; when it changes, the edit is told (message 5123).
  void SurlignerLigne(std::int32_t ALigne);

  // The search of Part's steps 2 to 8: fills Resultats and the list.
  void Rechercher(const QString& ATexte);

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  TKVSmartSearch* FEdit;
  TKVListBox* FListBox;
  TKVSkinPanel* FApercu;
  QWidget* FControleApercu = nullptr;
  std::int32_t FLargeurApercu = 0;
  std::int32_t FHauteurControleApercu = 0;
  bool FSuiviSouris = false;
  std::vector<std::pair<QString, TObject*>> FSource;
  std::vector<QString> FSourceNormalisee;
  TSearchResults FResultats;
  QStringList FMots;
  bool FSourisEnfoncee = false;
};

class TKVSmartSearch : public TKVEdit, public virtual IAccesSmartSearch
{
  KV_CLASSE(TKVSmartSearch, TKVEdit)
  KV_INTERFACES(IAccesSmartSearch)
  enum TypeSearchDepth : std::uint8_t { sdExactContains, sdPosDependant, sdPosIndependant, sdCustom };
  using TTexteEvent = std::function<void(TObject* ASender, const std::string& ATexte)>;
  using TResultatsEvent = std::function<void(TObject* ASender, const std::string& ATexte, const TSearchResults& AResultats)>;
  // Fills the preview control for the highlighted row (empty text and no object when the
  // list is emptied); AHauteur, the control's height on entry, may grow the drop-down.
  using TApercuEvent =
      std::function<void(TObject* ASender, const std::string& ATexte, TObject* AObjet, QWidget* AControle, std::int32_t& AHauteur)>;
  // Custom drawing of a row on its canvas (the row's rectangle in it): may give an image or
  // a pictogram drawn before the text, or clear ADessinParDefaut to draw the row itself.
  using TDessinerElementEvent =
      std::function<void(TObject* ASender, TCanvas& ACanvas, std::int32_t ALigne, const std::string& ATexte, TObject* AObjet,
                         const TRect& ARect, TOwnerDrawState AEtat, TGraphic*& AImage, TypeInfoChar& APictogramme,
                         bool& ADessinParDefaut)>;

  static constexpr std::uint32_t MSG_SURVOL = 5121, MSG_RECHERCHE = 5122, MSG_LIGNE = 5123, MSG_PERTE_FOCUS = 5124;
  static constexpr char16_t GLYPHE_RAZ = 0xE98A;

  explicit TKVSmartSearch(QWidget* AParent = nullptr);
  ~TKVSmartSearch() override;

  // Upper case that keeps the length, accents removed, character by character.
  static QString Normaliser(const QString& ATexte);

  std::int32_t DropDownItemHeight() const { return FDropDownItemHeight; }
  void SetDropDownItemHeight(std::int32_t AValeur) { FDropDownItemHeight = std::max(16, AValeur); }
  std::int32_t MaxResults() const { return FMaxResults; }
  void SetMaxResults(std::int32_t AValeur) { FMaxResults = std::max(1, AValeur); }
  bool AutosizeListWidth() const { return FAutosizeListWidth; }
  void SetAutosizeListWidth(bool AValeur) { FAutosizeListWidth = AValeur; }
  TypeSearchDepth SearchDepth() const { return FSearchDepth; }
  void SetSearchDepth(TypeSearchDepth AValeur) { FSearchDepth = AValeur; }
  bool AcceptDropDown() const { return FAcceptDropDown; }
  void SetAcceptDropDown(bool AValeur) { FAcceptDropDown = AValeur; }
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool AValeur) { FAutoComplete = AValeur; }
  bool ShowResetButton() const { return FShowResetButton; }
  void SetShowResetButton(bool AValeur);
  bool AlwaysShowButton() const { return FAlwaysShowButton; }
  void SetAlwaysShowButton(bool AValeur);
  bool HighLightWords() const { return FHighLightWords; }
  void SetHighLightWords(bool AValeur) { FHighLightWords = AValeur; }
  std::int32_t MinSearchLength() const { return FMinSearchLength; }
  void SetMinSearchLength(std::int32_t AValeur) { FMinSearchLength = AValeur; }

  TKVListBoxForm* ListeResultats() const { return FListe; }
  const std::string& TexteSelectionne() const { return FTexteSelectionne; }
  TObject* ObjetSelectionne() const { return FObjetSelectionne; }
  bool ResetVisible() const;

  void SetOnTexteModifie(TTexteEvent AEvenement) { FOnTexteModifie = std::move(AEvenement); }
  void SetOnResultats(TResultatsEvent AEvenement) { FOnResultats = std::move(AEvenement); }
  void SetOnSelection(TNotifyEvent AEvenement) { FOnSelection = std::move(AEvenement); }
  void SetOnApercu(TApercuEvent AEvenement) { FOnApercu = std::move(AEvenement); }
  void SetOnDessinerElement(TDessinerElementEvent AEvenement) { FOnDessinerElement = std::move(AEvenement); }
  // The optional preview control shown beside the rows (its width is the panel's).
  QWidget* ControleApercu() const { return FListe->ControleApercu(); }
  void SetControleApercu(QWidget* AControle) { FListe->SetControleApercu(AControle); }
  // The object of a row of the list (its result's, else its source item's).
  TObject* ObjetLigne(std::int32_t ALigne) const;

  // IAccesSmartSearch
  void DebutMiseAJour() override {}
  void Vider() override;
  void FinMiseAJour() override {}
  void AjouterElement(const std::string& ATexte, TObject* AObjet) override;
  void RelancerRecherche() override;

  void FermerListe(bool AValider);
  void Valider();
  void ValiderSelection();
  // Shows the drop-down: the row highlighted, then placed.
  void AfficherListe();
  // Places the drop-down (below, else above the field), with its preview, and shows it.
  void PlacerListe();
  // Paints one row: colours, the custom drawing, text, highlighted matches.
  void DessinerLigne(QPainter& APeintre, const QRect& ARect, std::int32_t ALigne, bool ASelectionnee);
  // Message 5123: the highlighted row changed (>= 0), or the list was emptied (-2).
  void SurLigne(std::intptr_t ALigne);

protected:
  void DoInfoZoneDown() override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  void Chercher();
  void DefinirTexte(const QString& ATexte);
  void MettreAJourBoutonRaz();
  void DeplacerLigne(std::int32_t ADelta);
  // The default text of a row from AX, its matched characters on light blue.
  void DessinerTexteLigne(QPainter& APeintre, const QRect& ARect, int AX, const QString& ATexte, std::int32_t ALigne,
                          bool ASelectionnee, const QColor& AFond, const QColor& AEncre);

  TKVListBoxForm* FListe;
  QString FDernierTexte;
  std::string FTexteSelectionne;
  TObject* FObjetSelectionne = nullptr;
  bool FEnAffectation = false;
  std::int32_t FDropDownItemHeight = 16;
  std::int32_t FMaxResults = 8;
  bool FAutosizeListWidth = true;
  TypeSearchDepth FSearchDepth = sdPosIndependant;
  bool FAcceptDropDown = true;
  bool FAutoComplete = false;
  bool FShowResetButton = true;
  bool FHighLightWords = true;
  std::int32_t FMinSearchLength = 2;
  bool FAlwaysShowButton = false;
  TTexteEvent FOnTexteModifie;
  TResultatsEvent FOnResultats;
  TNotifyEvent FOnSelection;
  TApercuEvent FOnApercu;
  TDessinerElementEvent FOnDessinerElement;
};
