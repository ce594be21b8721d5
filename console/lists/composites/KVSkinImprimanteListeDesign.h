// The panel on which a user sets up the printing of a list: which lines, which output
// (printer, e-mail, PDF, iCal, postal mail) with its options, the page layout, which
// columns in which order (a transfer list) and how wide they print (the column
// organiser, placed at the bottom when the host gives one). It builds and names all its
// controls itself and hands them to its host, with switches that show or hide whole
// blocks; it prints nothing and reacts to none of its controls: the host reads them,
// runs the job and connects the buttons. The transfer list's questions go to the panel's
// events, else to the column manager, else to their defaults. The panel lays its tree out
// again when shown, after a resize and for a tab brought to the front, since a hidden tab
// sheet is sized while hidden. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/lists/composites/KVSkinListeParametrable.h"
#include "console/lists/composites/KVSkinTransfert.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ResourceStrings.h"

class QTabWidget;
class TKVButton;
class TKVCheckBox;
class TKVComboBox;
class TKVEdit;
class TKVFlatBoutonImage;
class TKVGroupBox;
class TKVLabel;
class TKVNumericEdit;
class TKVRadioButton;
class TImage;
class TKVCustomPanelTitre;
using TKVPanelTitre = TKVCustomPanelTitre;

KV_RESOURCESTRING(KVSkinImprimanteListeDesign_RS_MM, "mm")
KV_RESOURCESTRING(KVSkinImprimanteListeDesign_RS_PX, "px")
KV_RESOURCESTRING(KVSkinImprimanteListeDesign_RS_PersonnalisationColonnes, "Personnalisation des colonnes")

// The panel's page control; nothing of its own.
class TPageControlHacked : public TKVPageControl
{
  KV_CLASSE(TPageControlHacked, TKVPageControl)
  using TKVPageControl::TKVPageControl;
};

enum TypeBouton : std::uint8_t { BoutonFermer, BoutonApercu, BoutonImprimer, BoutonFormatImpression };
// A set of TypeBouton, one bit each.
using TypeBoutons = std::uint8_t;
constexpr TypeBoutons EnsembleBoutons(TypeBouton ABouton) { return static_cast<TypeBoutons>(1u << ABouton); }

// A component the host reaches by its name: the control, read-only pointer.
#define KV_COMPOSANT(TYPE, NOM)                \
public:                                        \
  TYPE* NOM() const { return F##NOM; }         \
                                               \
private:                                       \
  TYPE* F##NOM = nullptr;

// An event the panel keeps for its host.
#define KV_EVENEMENT_GARDE(TYPE, NOM)                                  \
public:                                                                \
  const TYPE& NOM() const { return F##NOM; }                           \
  void Set##NOM(TYPE AEvenement) { F##NOM = std::move(AEvenement); }   \
                                                                       \
private:                                                               \
  TYPE F##NOM;

class TKVSkinImprimanteListeDesign : public TKVCustomSkinPanel
{
  KV_CLASSE(TKVSkinImprimanteListeDesign, TKVCustomSkinPanel)

public:
  using TOnClickButton = std::function<void(TObject* ASender, std::int32_t ANumeroBouton)>;
  using TOnEvenement = TNotifyEvent;
  using TOnDefinirContenuListe = std::function<void(TObject* ASender, TKVSkinTransfert* AEdtSelection)>;
  using TOnEdtSelectionListeChange = std::function<void(TObject* ASender, TKVSkinTransfert* AEdtSelection)>;
  using TOnEdtSelectionRequetePassage =
      std::function<bool(TObject* ASender, TKVSkinTransfert* AEdtSelection, std::uint32_t AElement)>;
  using TOnEdtSelectionAutoriserBouton = std::function<bool(TObject* ASender, TKVSkinTransfert* AEdtSelection)>;
  using TOnEdtSelectionClickBouton =
      std::function<void(TObject* ASender, TKVSkinTransfert* AEdtSelection, std::uint32_t ANouvelElementInf,
                         std::uint32_t ANouvelElementSup)>;

  // Builds every control. With a parent, the parent step runs at the end.
  explicit TKVSkinImprimanteListeDesign(QWidget* AParent = nullptr);
  ~TKVSkinImprimanteListeDesign() override;

  // The loaded step: fonts, sizes, copies, OnDefinirContenuListe, captions, enabled
  // states. A host that builds the panel in code calls it once.
  void Loaded();
  // Every caption and hint from the texts of the print screens; nothing when their
  // "Configuration" loads empty.
  virtual void ActualiserLibelles();
  // The height the panel needs for its blocks and its tallest visible tab.
  std::int32_t HauteurNecessaire() const;
  void Reorganiser();
  void ReorganiserEntetePied();

  // The fonts of the printer: the list given (the printer's when called without), "Arial"
  // selected when it is there exactly, else the first.
  void RemplirPolices();
  void RemplirPolices(const std::vector<std::string>& APolices);
  // "Copies triées" enabled with more than one copy, "Améliorer la lisibilité" while shown
  // and black and white is checked. The host calls it after changing those controls.
  void ActualiserEtatsOptions();

  // ==== Published ====
  TKVSkinListeParametrable* ListeParametrable() const { return FListeParametrable; }
  void SetListeParametrable(TKVSkinListeParametrable* AListe);
  bool AvecChoixOrientation() const;
  void SetAvecChoixOrientation(bool AValeur);
  bool AvecChoixMarges() const;
  void SetAvecChoixMarges(bool AValeur);
  bool AvecChoixPolice() const;
  void SetAvecChoixPolice(bool AValeur);
  bool AvecChoixDonnees() const;
  void SetAvecChoixDonnees(bool AValeur);
  bool AvecChoixCible() const;
  void SetAvecChoixCible(bool AValeur);
  bool AvecChoixInfosPageEntete() const;
  void SetAvecChoixInfosPageEntete(bool AValeur);
  bool AvecChoixInfosPageTitreDePage() const;
  void SetAvecChoixInfosPageTitreDePage(bool AValeur);
  bool AvecChoixInfosPagePiedDePage() const;
  void SetAvecChoixInfosPagePiedDePage(bool AValeur);
  bool AvecOnglets() const;
  void SetAvecOnglets(bool AValeur);
  TypeBoutons BoutonsVisible() const { return FBoutonsVisible; }
  void SetBoutonsVisible(TypeBoutons AValeur);
  bool AffichageUnDocumentParRessource() const { return FAffichageUnDocumentParRessource; }
  void SetAffichageUnDocumentParRessource(bool AValeur);
  bool AffichagePDFUnDocumentParRessource() const { return FAffichagePDFUnDocumentParRessource; }
  void SetAffichagePDFUnDocumentParRessource(bool AValeur);
  bool AffichageEmailApercuDansLeCorpsDuMail() const { return FAffichageEmailApercu; }
  void SetAffichageEmailApercuDansLeCorpsDuMail(bool AValeur);
  bool AffichageAdapterLisibiliteNoirEtBlanc() const { return FAffichageAdapterLisibilite; }
  void SetAffichageAdapterLisibiliteNoirEtBlanc(bool AValeur);
  bool Contenu_Affichage() const { return FContenuAffichage; }
  void SetContenu_Affichage(bool AValeur);
  bool Options_Affichage() const { return FOptionsAffichage; }
  void SetOptions_Affichage(bool AValeur);
  bool Options2_Affichage() const { return FOptions2Affichage; }
  void SetOptions2_Affichage(bool AValeur);
  bool B_DetailRessources() const { return FDetailRessources; }
  void SetB_DetailRessources(bool AValeur);
  std::int32_t HauteurPanelSurChoixDonnees() const;
  void SetHauteurPanelSurChoixDonnees(std::int32_t AValeur);
  std::int32_t HauteurPanelSousChoixDonnees() const;
  void SetHauteurPanelSousChoixDonnees(std::int32_t AValeur);
  std::int32_t HauteurPanelSousChoixCible() const;
  void SetHauteurPanelSousChoixCible(std::int32_t AValeur);
  // Reads PanelSousOnglet's height, which each relayout fits to its content; writing it
  // changes nothing.
  std::int32_t HauteurPanelSousOnglet() const;
  void SetHauteurPanelSousOnglet(std::int32_t) {}
  // Taken only within 1..39; Min never passes Max.
  std::int32_t TailleFontMin() const { return FTailleFontMin; }
  void SetTailleFontMin(std::int32_t AValeur);
  std::int32_t TailleFontMax() const { return FTailleFontMax; }
  void SetTailleFontMax(std::int32_t AValeur);

  // The column manager, consulted for the transfer list's questions its events leave open.
  IGestionnaireColonnes* GestionnaireColonnes() const { return FGestionnaire.get(); }
  void SetGestionnaireColonnes(TRef<IGestionnaireColonnes> AGestionnaire) { FGestionnaire = std::move(AGestionnaire); }

  // ==== Events fired ====
  KV_EVENEMENT_GARDE(TOnDefinirContenuListe, OnDefinirContenuListe)
  KV_EVENEMENT_GARDE(TOnEdtSelectionListeChange, OnEdtSelectionListeChange)
  KV_EVENEMENT_GARDE(TOnEdtSelectionRequetePassage, OnEdtSelectionSurRequetePassage)
  KV_EVENEMENT_GARDE(TOnEdtSelectionAutoriserBouton, OnEdtSelectionSurAutoriserBoutonBas)
  KV_EVENEMENT_GARDE(TOnEdtSelectionAutoriserBouton, OnEdtSelectionSurAutoriserBoutonHaut)
  // ==== Events kept for the host, never fired by the panel ====
  KV_EVENEMENT_GARDE(TOnEdtSelectionClickBouton, OnEdtSelectionClickBoutonBas)
  KV_EVENEMENT_GARDE(TOnEdtSelectionClickBouton, OnEdtSelectionClickBoutonHaut)
  KV_EVENEMENT_GARDE(TOnClickButton, OnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, FormatImpressionOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, InsererTitreBalisesOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, PortraitOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, PaysageOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, NoirEtBlancOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, AdapterLisibiliteOnClickButton)
  KV_EVENEMENT_GARDE(TOnClickButton, CopiesTrieesOnClickButton)
  KV_EVENEMENT_GARDE(TOnEvenement, MargeHautOnExit)
  KV_EVENEMENT_GARDE(TOnEvenement, MargeDroiteOnExit)
  KV_EVENEMENT_GARDE(TOnEvenement, MargeBasOnExit)
  KV_EVENEMENT_GARDE(TOnEvenement, MargeGaucheOnExit)
  KV_EVENEMENT_GARDE(TOnEvenement, OnChkSelectionClick)
  KV_EVENEMENT_GARDE(TOnEvenement, OnChkExtractionClick)
  KV_EVENEMENT_GARDE(TOnEvenement, OnChkToutClick)
  KV_EVENEMENT_GARDE(TOnEvenement, ChangeCibleOnClick)
  KV_EVENEMENT_GARDE(TOnEvenement, OptionsPDFOnClick)
  KV_EVENEMENT_GARDE(TOnEvenement, OptionsMailOnClick)
  KV_EVENEMENT_GARDE(TOnClickButton, ConfigurationOnClickButton)
  KV_EVENEMENT_GARDE(TOnEvenement, OnClickUnDocumentParRessource)
  KV_EVENEMENT_GARDE(TOnEvenement, OnClickUnDocumentParRessourcePDF)
  KV_EVENEMENT_GARDE(TOnEvenement, OnClickAvecEtab)

  // ==== Components ====
  // Blocks from the top.
  KV_COMPOSANT(TKVSkinPanel, PanelSurChoixDonnees)
  KV_COMPOSANT(TKVGroupBox, GBRessAImprimer)
  KV_COMPOSANT(TKVSkinPanel, PanelRessAImprimer)
  KV_COMPOSANT(TKVRadioButton, RBSelection)
  KV_COMPOSANT(TKVRadioButton, RBExtraction)
  KV_COMPOSANT(TKVRadioButton, RBTout)
  KV_COMPOSANT(TKVSkinPanel, PanelDetailRessAImprimer)
  KV_COMPOSANT(TKVLabel, LabelTitreDetailRessources)
  KV_COMPOSANT(TKVLabel, LabelDetailRessources)
  KV_COMPOSANT(TKVSkinPanel, PanelSousChoixDonnees)
  KV_COMPOSANT(TKVGroupBox, GBSortieImpression)
  KV_COMPOSANT(TKVSkinPanel, PanelSousChoixCible)
  KV_COMPOSANT(TPageControlHacked, PageControle)
  // Blocks from the bottom.
  KV_COMPOSANT(TKVSkinPanel, PanelBoutons)
  KV_COMPOSANT(TKVButton, BoutonPrint)
  KV_COMPOSANT(TKVButton, BoutonPreview)
  KV_COMPOSANT(TKVButton, BoutonQuitter)
  KV_COMPOSANT(TKVButton, BoutonFormatImpression)
  KV_COMPOSANT(TKVSkinPanel, PanelSousListe)
  KV_COMPOSANT(TKVSkinPanel, PanelSousOnglet)
  // Output.
  KV_COMPOSANT(TKVPanelTitre, PanelTypeSortie)
  KV_COMPOSANT(TKVRadioButton, RBSortieImprimante)
  KV_COMPOSANT(TKVRadioButton, RBSortieEmail)
  KV_COMPOSANT(TKVRadioButton, RBSortiePDF)
  KV_COMPOSANT(TKVRadioButton, RBSortieIcal)
  KV_COMPOSANT(TKVRadioButton, RBSortieCourrier)
  KV_COMPOSANT(TKVSkinPanel, PanelImprimante)
  KV_COMPOSANT(TKVLabel, LabelImp1)
  KV_COMPOSANT(TKVLabel, LabelImp2)
  KV_COMPOSANT(TKVLabel, LabelFormat)
  KV_COMPOSANT(TKVComboBox, ELabelFormat)
  KV_COMPOSANT(TKVLabel, LabelCopies)
  KV_COMPOSANT(TKVComboBox, ELabelCopies)
  KV_COMPOSANT(TKVCheckBox, CopiesTriees)
  KV_COMPOSANT(TKVCheckBox, ImpressionNoirEtBlanc)
  KV_COMPOSANT(TKVCheckBox, AdapterLisibiliteNoirEtBlanc)
  KV_COMPOSANT(TKVCheckBox, CBUnDocumentParRessource)
  KV_COMPOSANT(TKVFlatBoutonImage, BoutonImprimante)
  KV_COMPOSANT(TKVSkinPanel, PanelEmail)
  KV_COMPOSANT(TKVLabel, EmailLabelJoindre)
  KV_COMPOSANT(TKVCheckBox, EmailCBAvecPDF)
  KV_COMPOSANT(TKVCheckBox, EmailCBProtegerPDF)
  KV_COMPOSANT(TKVFlatBoutonImage, EmailBtnPDFProtegerAvance)
  KV_COMPOSANT(TKVCheckBox, EmailCBPDFImprimable)
  KV_COMPOSANT(TKVCheckBox, EmailCBAvecMhtml)
  KV_COMPOSANT(TKVFlatBoutonImage, EmailBtnPDFOptionsAvancees)
  KV_COMPOSANT(TKVCheckBox, EmailCBApercu)
  KV_COMPOSANT(TKVCheckBox, EmailCBAjusterDansEditeur)
  KV_COMPOSANT(TKVLabel, EmailLabelFormat)
  KV_COMPOSANT(TKVSkinPanel, EmailPanelTailleFormat)
  KV_COMPOSANT(TKVSkinPanel, EmailPanelSeparateur)
  KV_COMPOSANT(TKVRadioButton, EmailRBA5)
  KV_COMPOSANT(TKVRadioButton, EmailRBA4)
  KV_COMPOSANT(TKVRadioButton, EmailRBA3)
  KV_COMPOSANT(TKVRadioButton, EmailRBPersonnalise)
  KV_COMPOSANT(TKVLabel, EmailLabelL)
  KV_COMPOSANT(TKVLabel, EmailLabelH)
  KV_COMPOSANT(TKVEdit, EmailEditL)
  KV_COMPOSANT(TKVEdit, EmailEditH)
  KV_COMPOSANT(TKVComboBox, EmailComboL)
  KV_COMPOSANT(TKVComboBox, EmailComboH)
  KV_COMPOSANT(TKVCheckBox, EmailCBAvecIcal)
  KV_COMPOSANT(TKVSkinPanel, EmailPanelIcal)
  KV_COMPOSANT(TKVRadioButton, EmailRBIcalAvecFuseauHoraire)
  KV_COMPOSANT(TKVRadioButton, EmailRBIcalSansFuseauHoraire)
  KV_COMPOSANT(TKVSkinPanel, PanelPDF)
  KV_COMPOSANT(TKVSkinPanel, PDFPanelFormat)
  KV_COMPOSANT(TKVLabel, PDFLabelFormat)
  KV_COMPOSANT(TKVRadioButton, PDFRBA5)
  KV_COMPOSANT(TKVRadioButton, PDFRBA4)
  KV_COMPOSANT(TKVRadioButton, PDFRBA3)
  KV_COMPOSANT(TKVRadioButton, PDFRBPersonnalise)
  KV_COMPOSANT(TKVLabel, PDFLabelL)
  KV_COMPOSANT(TKVLabel, PDFLabelH)
  KV_COMPOSANT(TKVEdit, PDFEditL)
  KV_COMPOSANT(TKVEdit, PDFEditH)
  KV_COMPOSANT(TKVComboBox, PDFComboL)
  KV_COMPOSANT(TKVComboBox, PDFComboH)
  KV_COMPOSANT(TKVSkinPanel, PDFPanelOptions)
  KV_COMPOSANT(TKVSkinPanel, PDFPanelDocParRess)
  KV_COMPOSANT(TKVCheckBox, PDFCBUnDocumentParRessource)
  KV_COMPOSANT(TKVSkinPanel, PDFPanelProtectionsPDF)
  KV_COMPOSANT(TKVCheckBox, PDFCBProtegerPDF)
  KV_COMPOSANT(TKVFlatBoutonImage, PDFBtnProtegerAvance)
  KV_COMPOSANT(TKVCheckBox, PDFCBPDFImprimable)
  KV_COMPOSANT(TKVFlatBoutonImage, PDFBtnOptionsPDFAvancees)
  KV_COMPOSANT(TKVSkinPanel, PDFPanelDossier)
  KV_COMPOSANT(TKVCheckBox, PDFCBOuvertureDossier)
  KV_COMPOSANT(TKVSkinPanel, PanelIcal)
  KV_COMPOSANT(TKVCheckBox, IcalCBAvecDateDansNomFichier)
  KV_COMPOSANT(TKVCheckBox, IcalCBOuvertureDossier)
  KV_COMPOSANT(TKVSkinPanel, PanelCourrier)
  // Tabs.
  KV_COMPOSANT(TKVSkinPanel, TabMiseEnPage)
  KV_COMPOSANT(TKVSkinPanel, TabContenu)
  KV_COMPOSANT(TKVSkinPanel, TabOptions)
  KV_COMPOSANT(TKVSkinPanel, TabAutresOptions)
  KV_COMPOSANT(TKVSkinPanel, TabParametreEmail)
  KV_COMPOSANT(TKVSkinPanel, CadreMMP)
  KV_COMPOSANT(TKVGroupBox, GBPolice)
  KV_COMPOSANT(TKVComboBox, EFont)
  KV_COMPOSANT(TKVLabel, TailleFont)
  KV_COMPOSANT(TKVComboBox, ETailleFont)
  KV_COMPOSANT(TKVGroupBox, GBOrientation)
  KV_COMPOSANT(TKVRadioButton, Portrait)
  KV_COMPOSANT(TKVRadioButton, Paysage)
  KV_COMPOSANT(TImage, ImagePortrait)
  KV_COMPOSANT(TImage, ImagePaysage)
  KV_COMPOSANT(TKVGroupBox, GBMarges)
  KV_COMPOSANT(TKVLabel, Haut)
  KV_COMPOSANT(TKVLabel, Bas)
  KV_COMPOSANT(TKVLabel, Gauche)
  KV_COMPOSANT(TKVLabel, Droite)
  KV_COMPOSANT(TKVNumericEdit, EHaut)
  KV_COMPOSANT(TKVNumericEdit, EBas)
  KV_COMPOSANT(TKVNumericEdit, EGauche)
  KV_COMPOSANT(TKVNumericEdit, EDroite)
  KV_COMPOSANT(TKVGroupBox, GBTitrePage)
  KV_COMPOSANT(TKVSkinPanel, PanelEntete)
  KV_COMPOSANT(TKVLabel, ImpressionEntete)
  KV_COMPOSANT(TKVCheckBox, ImpressionDateEtHeure)
  KV_COMPOSANT(TKVCheckBox, ImpressionNumeroPage)
  KV_COMPOSANT(TKVCheckBox, AvecNomBase)
  KV_COMPOSANT(TKVCheckBox, ImpressionNomEtablissement)
  KV_COMPOSANT(TKVSkinPanel, PanelTitrePage)
  KV_COMPOSANT(TKVLabel, ImpressionTitreDePage)
  KV_COMPOSANT(TKVCheckBox, ChkTitre)
  KV_COMPOSANT(TKVEdit, ETitre)
  KV_COMPOSANT(TKVComboBox, ChoixEnteteEtablissement)
  KV_COMPOSANT(TKVLabel, FLblChoixEnteteEtab)
  KV_COMPOSANT(TKVSkinPanel, PanelPiedDePage)
  KV_COMPOSANT(TKVLabel, ImpressionPiedDePage)
  KV_COMPOSANT(TKVCheckBox, ChkPied)
  KV_COMPOSANT(TKVEdit, EPied)
  KV_COMPOSANT(TKVComboBox, ChoixPiedDePagePersonnalise)
  KV_COMPOSANT(TKVLabel, FLblChoixPied)
  KV_COMPOSANT(TKVGroupBox, GBContenu)
  KV_COMPOSANT(TKVSkinPanel, PanelSelection)
  KV_COMPOSANT(TKVSkinTransfert, EdtSelection)

public:
  // The tabs in their order, whether or not attached.
  std::vector<TKVSkinPanel*> Onglets() const;

protected:
  bool event(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  static constexpr std::uint32_t MESSAGE_REALIGNER = 13360;
  void Construire();
  void ConstruireImprimante();
  void ConstruireEmail();
  void ConstruireFormat(QWidget* AParent, bool APdf);
  void ConstruirePdf();
  void ConstruireMiseEnPage();
  void RelierTransfert();
  // The parent step: unit combos, page control and tabs.
  void ParentRecu();
  void RemplirTaillesPolice();
  void RemplirNombresCopies();
  void ActualiserCadreMMP();
  void ActualiserBoutons();

  TKVSkinListeParametrable* FListeParametrable = nullptr;
  TRef<IGestionnaireColonnes> FGestionnaire;
  TypeBoutons FBoutonsVisible = 0;
  bool FAffichageUnDocumentParRessource = false;
  bool FAffichagePDFUnDocumentParRessource = false;
  bool FAffichageEmailApercu = true;
  bool FAffichageAdapterLisibilite = false;
  bool FContenuAffichage = false;
  bool FOptionsAffichage = false;
  bool FOptions2Affichage = false;
  bool FDetailRessources = false;
  bool FTabMiseEnPageVisible = true;
  std::int32_t FTailleFontMin = 1, FTailleFontMax = 40;
  QWidget* FParentTraite = nullptr;
  bool FConstruit = false;
};

#undef KV_COMPOSANT
#undef KV_EVENEMENT_GARDE
