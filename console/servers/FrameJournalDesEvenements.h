// The one view of an event journal: a paged list of its events (date, level, category,
// message), read from a journal source that chains its rotated files; the page merges
// older files into the current one until it holds 500 events (an empty journal never ends
// a page, so the journals behind it stay reachable). Placed in a modal form, in
// a general dialog box, or (FrameJournalDesEvenementsAS) in a relay's tab.
// Main thread only.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/application/DomXml.h"
#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

class IAttente;
class IExecuteurRequetesHttp;
class IInformationApplication;
class TKVButton;
class TKVCustomSkinPanel;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVSkinListe;
class TOccupationEcran;
class TTableElargissementsColonnes;

KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Rafraichir, "Rafraîchir")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Precedents, "Précédents")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Suivants, "Suivants")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Assistance, "Envoyer le journal d'évènements à l'assistance de Kovalin")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_NomListe, "Évènements")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_TitreDate, "Date")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_TitreNiveau, "Niv.")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_TitreCategorie, "Catégorie")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_TitreMessage, "Message")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Information, "Information")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Avertissement, "Avertissement")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_Erreur, "Erreur")
KV_RESOURCESTRING(FrameJournalDesEvenements_RS_DateIncorrecte, "???")
KV_RESOURCESTRING(FicheModaleJournalEvenements_RS_Caption, "Journal des événements")
KV_RESOURCESTRING(FicheModaleJournalEvenements_RS_Fermer, "Fermer")

KV_ENUM(TypeColListeEvenements, std::uint8_t, colDate, colNiveau, colCategorie, colMessage)

// A page holds at most this many events, unless its first journal alone has more.
inline constexpr std::int32_t NOMBRE_MAX_EVENEMENTS_PAGE = 500;

class TFrameJournalDesEvenements;

// One column of the events list; its cells and title are drawn by the frame.
class TInfoColonneListeEvenements : public TKVInfoColonneSuppressionDefinirColonnesAEradiquer
{
  KV_CLASSE(TInfoColonneListeEvenements, TKVInfoColonneSuppressionDefinirColonnesAEradiquer)
  using TKVInfoColonneSuppressionDefinirColonnesAEradiquer::TKVInfoColonneSuppressionDefinirColonnesAEradiquer;

  // Named after the column ("Date", "Niveau", "Categorie", "Message") and added to the list.
  static TInfoColonneListeEvenements& CreateCol(TFrameJournalDesEvenements* AFrame, TKVSkinListe& AListe,
                                                TypeColListeEvenements AColonne, std::int32_t ALargeur);

  TypeColListeEvenements Colonne() const { return FColonne; }
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;

private:
  TFrameJournalDesEvenements* FFrame = nullptr;
  TypeColListeEvenements FColonne = colDate;
};

class TFrameJournalDesEvenements : public TKVSkinFrame, public virtual IActualisable
{
  KV_CLASSE(TFrameJournalDesEvenements, TKVSkinFrame)
  KV_INTERFACES(IActualisable)
  // Built empty (no source), then CreerControlesSupplementaires and Actualiser.
  explicit TFrameJournalDesEvenements(QWidget* AOwner = nullptr);
  ~TFrameJournalDesEvenements() override;

  // One category given: the "Categorie" column is hidden. Then Actualiser.
  void Initialiser(ISourceJournalEvenements* ASource, const std::vector<std::string>& ACategories,
                   const std::vector<TypeChampDescripteur>& ADescripteur, IInformationApplication* AInformationApplication,
                   IExecuteurRequetesHttp* ASessions, IAttente* AAttente);

  // Its source reads a relay through AEtat: the loads show no wait window of their own, the
  // frame is busy on itself while ASujet is (the rule of a relay's pending call). Before
  // Initialiser.
  void SuivreEtat(TEtatServeurAdministre* AEtat, TypeSujetServeur ASujet);

  // IActualisable: loads the current page and shows it.
  void Actualiser() override;

  // Modal, in a resizeable general dialog box owned by the topmost form; freed afterwards.
  static void AfficherDansBoiteDeDialogue(const std::string& ACaption, ISourceJournalEvenements* ASource,
                                          const std::vector<std::string>& ACategories,
                                          const std::vector<TypeChampDescripteur>& ADescripteur,
                                          IInformationApplication* AInformationApplication,
                                          IExecuteurRequetesHttp* ASessions, IAttente* AAttente);

  // Handlers.
  void BtnPrecedentClick();
  void BtnSuivantClick();
  void BtnRafraichirClick();
  void BtnAssistanceClick();
  void KVSkinFrameResize();

  // Drawing of the columns' cells (data row from 0 below the title row).
  void DessinerCellule(TInfoColonneListeEvenements& AColonne, std::int32_t ARow, const TRect& ARect);
  void DessinerCelluleTitre(TInfoColonneListeEvenements& AColonne, const TRect& ARect);
  // The node shown by a data row: the events in reverse document order; nil out of range.
  IDOMNode GetNoeudEvenement(std::int32_t ALigne) const;
  // The event's own text when it is a journal event object, else its MESSAGE.
  static std::string GetMessageEvenement(IDOMNode AEvenement);
  // What the cell of that column shows as text ("Date" in the user's format, "???" when
  // it does not convert; "Message" its first line, the rest left to its hint); empty for "Niveau".
  std::string TexteCellule(TypeColListeEvenements AColonne, std::int32_t ALigne) const;
  // The hints of the list (data row from 1, as the list gives them).
  std::string ListeEvenementsSurAccederHint(std::int32_t ALigne, const std::string& ANomCol);
  bool ListeEvenementsSurForcerHint(const std::string& ANomCol) const;

  TKVSkinListe* ListeEvenements() const { return FListeEvenements; }
  TKVCustomSkinPanel* PanelBoutons() const { return FPanelBoutons; }
  TKVCustomSkinPanel* PanelNavigation() const { return FPanelNavigation; }
  TKVLabel* LabelIndex() const { return FLabelIndex; }
  TKVFlatBoutonImage* BtnPrecedent() const { return FBtnPrecedent; }
  TKVFlatBoutonImage* BtnSuivant() const { return FBtnSuivant; }
  TKVFlatBoutonImage* BtnAssistance() const { return FBtnAssistance; }
  TKVButton* BtnRafraichir() const { return FBtnRafraichir; }
  const std::vector<std::int32_t>& DebutsPages() const { return FDebutsPages; }
  std::int32_t PageCourante() const { return FPageCourante; }
  const std::vector<std::string>& Categories() const { return FCategories; }
  std::int32_t NombreEvenements() const { return static_cast<std::int32_t>(FEvenements.size()); }
  IDOMDocument* Document() const { return FDocument.get(); }
  ISourceJournalEvenements* Source() const { return FSource.get(); }

protected:
  // Without AConstruire, the derived class's constructor ends with Construire, so that
  // its own CreerControlesSupplementaires and Actualiser run.
  TFrameJournalDesEvenements(QWidget* AOwner, bool AConstruire);
  // Called once, after the frame's own controls and before the first Actualiser.
  virtual void CreerControlesSupplementaires() {}
  void Construire();
  void resizeEvent(QResizeEvent* AEvenement) override;

private:
  void CreerColonnes();
  // The page at FPageCourante, read without waiting; shown once it is there. A discreet
  // load (the periodic refresh) shows its wait window only past DELAI_PATIENCE_DISCRETE_MS.
  // A load interrupted keeps the page shown and asks nothing more until the user does.
  static constexpr int DELAI_PATIENCE_DISCRETE_MS = 300;
  void Recharger(bool ADiscret);
  void Charger(bool ADiscret);
  void ChargerSuivant(IDOMDocument* ADernier);
  void FinirChargement(TRef<IDOMDocument> ADocument, std::exception_ptr AErreur);
  void AfficherPage();

  TKVSkinListe* FListeEvenements;
  TKVCustomSkinPanel* FPanelBoutons;
  TKVFlatBoutonImage* FBtnAssistance;
  TKVCustomSkinPanel* FPanelNavigation;
  TKVLabel* FLabelIndex;
  TKVFlatBoutonImage* FBtnSuivant;
  TKVFlatBoutonImage* FBtnPrecedent;
  TKVButton* FBtnRafraichir;

  TRef<ISourceJournalEvenements> FSource;
  TRef<IDOMDocument> FDocument;
  struct TChargement;
  // The load under way (nil: none), and a refresh asked meanwhile.
  std::shared_ptr<TChargement> FChargement;
  bool FRecharger = false;
  std::vector<IDOMNode> FEvenements;
  // Entry k: the journal number page k begins at; one entry past the current page only
  // when the next page is known.
  std::vector<std::int32_t> FDebutsPages{0};
  std::int32_t FPageCourante = 0;
  std::unique_ptr<TTableElargissementsColonnes> FTableElargissements;
  std::vector<std::string> FCategories;
  std::vector<TypeChampDescripteur> FDescripteur;
  TRef<IInformationApplication> FInformationApplication;
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  TOccupationEcran* FOccupation = nullptr;  // a child, with a relay's source
};

// The journal in a modal form of its own; the caller creates it (no owner) and frees it.
class TFicheModaleJournalEvenements : public TKVSkinForm
{
  KV_CLASSE(TFicheModaleJournalEvenements, TKVSkinForm)
  explicit TFicheModaleJournalEvenements(QWidget* AOwner = nullptr);

  // Initialiser, the client width fitted to the list's columns, then shown modally.
  std::int32_t Afficher(ISourceJournalEvenements* ASource, const std::vector<std::string>& ACategories,
                        const std::vector<TypeChampDescripteur>& ADescripteur,
                        IInformationApplication* AInformationApplication, IExecuteurRequetesHttp* ASessions,
                        IAttente* AAttente);
  // Initialiser and the width, without showing.
  void Preparer(ISourceJournalEvenements* ASource, const std::vector<std::string>& ACategories,
                const std::vector<TypeChampDescripteur>& ADescripteur, IInformationApplication* AInformationApplication,
                IExecuteurRequetesHttp* ASessions, IAttente* AAttente);

  TFrameJournalDesEvenements* Journal() const { return FJournal; }
  TKVButton* BtnFermer() const { return FBtnFermer; }

private:
  void FormCreate();

  TKVCustomSkinPanel* FPanelBoutons;
  TKVCustomSkinPanel* FPanel1;
  TKVButton* FBtnFermer;
  TFrameJournalDesEvenements* FJournal = nullptr;
};
