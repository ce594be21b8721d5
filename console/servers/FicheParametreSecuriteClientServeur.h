// The client-server security screen of a server: the level of the address control, the
// privileged and the controlled or forbidden addresses (a range typed on a list's two
// columns becomes one rule, a single block when it is exactly one), the default mode, the
// filtering of applications by address and the client kinds forbidden per application,
// with the connections panel and the security journal in two more tabs. Every change is
// written to the server at once through its security service. The relay's tab
// "PARAMETRESSECURITE" is TFicheParametreSecuriteClientServeurAS. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/lists/grid/KVInfoColonneClientGraphique.h"
#include "console/servers/AffichageAS.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
#include "framework/application/I_SourceJournalEvenements.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/EnvoiHost.h"

class IAttente;
class IExecuteurRequetesHttp;
class IInformationApplication;
class TEtatServeurAdministre;
class TFicheParametreSecuriteClientServeur;
class TFrameCP_PanneauControleSecuriteClientServeur;
class TFrameJournalDesEvenements;
class TGestionCacheParametresSecurite;
class TGestionServeurAdministre;
class TKVCheckBox;
class TKVCustomSkinPanel;
class TKVGroupBox;
class TKVLabel;
class TKVPageControl;
class TKVCustomPanelTitre;
using TKVPanelTitre = TKVCustomPanelTitre;
class TKVRadioButton;
class TKVSkinListe;
class TKVTabSheet;
class TKVTrackBar;

KV_ENUM(TypeColListeCommune, std::uint8_t, colIP1, colPrefixe, colIP2)

// A column of the address lists; drawing and edit go to the screen.
class TInfoColonneListeCommune : public TKVInfoColonneSuppressionDefinirColonnesAEradiquer
{
  KV_CLASSE(TInfoColonneListeCommune, TKVInfoColonneSuppressionDefinirColonnesAEradiquer)
  using TKVInfoColonneSuppressionDefinirColonnesAEradiquer::TKVInfoColonneSuppressionDefinirColonnesAEradiquer;

  // Named "ColIP1", "ColPrefixe" or "ColIP2" and added to the list.
  static TInfoColonneListeCommune& CreateCol(TFicheParametreSecuriteClientServeur* AFiche, TKVSkinListe& AListe,
                                             TypeColListeCommune AColonne, std::int32_t ALargeur);

  TypeColListeCommune Colonne() const { return FColonne; }
  void DessinerCellule(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleTitre(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override;
  void DessinerCelluleCreation(std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                               TListORBDrawState AState) override;
  void AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow, TypeToucheDeValidation& ATouche,
                                 bool& AContinuer) override;

private:
  TFicheParametreSecuriteClientServeur* FFiche = nullptr;
  TypeColListeCommune FColonne = colIP1;
};

class TFicheParametreSecuriteClientServeur : public TKVSkinFrame,
                                             public virtual ISourceJournalEvenements,
                                             public virtual IActualisable
{
  KV_CLASSE(TFicheParametreSecuriteClientServeur, TKVSkinFrame)
  KV_INTERFACES(ISourceJournalEvenements, IActualisable)
  explicit TFicheParametreSecuriteClientServeur(QWidget* AOwner = nullptr);
  ~TFicheParametreSecuriteClientServeur() override;

  // ACache is not owned. AConnexionsSeules shows only the connections panel.
  void Initialiser(TGestionCacheParametresSecurite* ACache, IInformationApplication* AInformationApplication,
                   IExecuteurRequetesHttp* ASessions, IAttente* AAttente, const TypeGenresApplicationKovalin& AApplications,
                   const std::string& AIdentifiantAide, bool AConnexionsSeules);

  // ISourceJournalEvenements: through the cache's peer; nil without it.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  // Without waiting, through the cache's peer.
  void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                           TSuiteDocumentJournal ASuite) override;
  void LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur, TSuiteDocumentJournal ASuite) override;

  // Reloads from the server unless an input is in progress.
  void Actualiser() override;

  // The start of an edit on a list's row (ARow: the grid's row; the creation line is row
  // 1): the edit state is set and the in-place field's initial text given.
  std::string CommencerEdition(TKVSkinListe* AListe, TypeColListeCommune AColonne, std::int32_t ARow);
  // The text the in-place field gave for that cell (the tests give it directly). True
  // when the edit goes on to the next cell; false when it stops (a message was shown, or
  // the rule was written).
  bool ValiderSaisie(TKVSkinListe* AListe, TypeColListeCommune AColonne, const std::string& ATexte);
  // Deletes the rule of a data row (1-based below the fixed rows) and writes.
  void SupprimerRegle(TKVSkinListe* AListe, std::int32_t ALigne);
  // The rules a list shows, in its order.
  std::vector<TypeIPBlackListage> ReglesListe(const TKVSkinListe* AListe) const;
  // Every rule of the table, in index order.
  std::vector<TypeIPBlackListage> Regles() const;

  // Handlers.
  void ChangerLeNiveauDeSecurite();
  void SurModificationDonnees();
  void PageControlSecuriteChange();

  // Column drawing and edit.
  void DessinerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ARow, const TRect& ARect, bool ASelectionnee);
  void DessinerCelluleTitre(TInfoColonneListeCommune& AColonne, const TRect& ARect);
  void DessinerCelluleCreation(TInfoColonneListeCommune& AColonne, const TRect& ARect);
  bool EditerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ACol, std::int32_t ARow,
                     TypeToucheDeValidation& ATouche);
  std::string TexteFantome(const TKVSkinListe* AListe, std::int32_t ALigne) const;

  // The controls the tests and the gallery reach.
  TKVPanelTitre* PanelTitre() const { return FORBPanelTitre; }
  TKVPageControl* PageControl() const { return FPageControlSecurite; }
  TKVTrackBar* TrackBarNiveauSecurite() const { return FTrackBarNiveauSecurite; }
  TKVLabel* LabelTitreTexteNiveauSecurite() const { return FLabelTitreTexteNiveauSecurite; }
  TKVRadioButton* RadioButtonInterdireParDefaut() const { return FRadioButtonInterdireParDefaut; }
  TKVRadioButton* RadioButtonControlerParDefaut() const { return FRadioButtonControlerParDefaut; }
  TKVCheckBox* CheckBoxAdresseApplication() const { return FCheckBoxAdresseApplication; }
  TKVGroupBox* GroupBoxAdresseApplications() const { return FGroupBoxAdresseApplications; }
  TKVSkinListe* ListeAdressesPrivilegieesClient() const { return FListeAdressesPrivilegieesClient; }
  TKVSkinListe* ListeAdressesControleesOuInterditesClient() const { return FListeAdressesControleesOuInterditesClient; }
  // A control of the screen by its form name (labels, check boxes, lists, panels).
  QWidget* Controle(const std::string& ANom) const;
  // The three description labels' texts.
  std::vector<std::string> TextesNiveau() const;
  TFrameCP_PanneauControleSecuriteClientServeur* PanneauConnexions() const { return FPanneauConnexions; }
  TFrameJournalDesEvenements* Journal() const { return FJournal; }
  TGestionCacheParametresSecurite* Cache() const { return FCache; }
  // Above the tabs: the values set that the relay has not taken (yet), and why not.
  TKVLabel* LabelSaisies() const { return FLabelSaisies; }

protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  // The relay's state the screen follows (nil: none).
  virtual TEtatServeurAdministre* EtatSuivi() const { return nullptr; }

private:
  class TXiAffichageParametreSecurite;
  struct TControles;

  void CreerComposants();
  void ConstruireEcran();
  void Disposer();
  void DisposerOnglet();
  void ListeResize(TKVSkinListe* AListe);
  std::vector<TKVSkinListe*> Listes() const;
  TKVSkinListe* ListeDeGenre(std::int32_t AGenre) const;
  TypeIPBlackListage RegleLigne(const TKVSkinListe* AListe, std::int32_t ARow, std::int32_t* AIndex) const;
  void SelectionnerRegle(TKVSkinListe* AListe, const TypeIPBlackListage& ARegle);
  void CreerColonnes();
  // The server's live values, read without waiting: shown once they land (not while the
  // user types).
  void ChargerParametres();
  void AppliquerParametres(std::int32_t ANiveau, bool AFiltrage, bool AParInterdiction,
                           const TypeParametreInterdictionApplication& AInterdictions,
                           const std::vector<TypeIPBlackListage>& ARegles);
  void MettreAJourAffichage();
  void MettreAJourNombreLignes();
  // The mark of the values being written or not taken, on the label and for a reader.
  void AfficherSaisies();

  TKVPanelTitre* FORBPanelTitre = nullptr;
  TKVPageControl* FPageControlSecurite = nullptr;
  TKVTrackBar* FTrackBarNiveauSecurite = nullptr;
  TKVLabel* FLabelTitreTexteNiveauSecurite = nullptr;
  TKVRadioButton* FRadioButtonInterdireParDefaut = nullptr;
  TKVRadioButton* FRadioButtonControlerParDefaut = nullptr;
  TKVCheckBox* FCheckBoxAdresseApplication = nullptr;
  TKVGroupBox* FGroupBoxAdresseApplications = nullptr;
  TKVSkinListe* FListeAdressesPrivilegieesClient = nullptr;
  TKVSkinListe* FListeAdressesControleesOuInterditesClient = nullptr;
  std::unique_ptr<TControles> FControles;

  bool FModificationAttachee = false;
  TypeGenresApplicationKovalin FApplications;
  std::unique_ptr<TXiAffichageParametreSecurite> FTable;
  // The edit: the table position of the rule under edit (0: a new one), its buffer, and
  // the list it belongs to.
  std::int32_t FNumeroEdition = 0;
  TypeIPBlackListage FRegleEdition;
  TKVSkinListe* FListeEdition = nullptr;
  bool FEditionEnCours = false;
  // The chains of writes of the user's changes still in flight.
  std::int32_t FEcritures = 0;
  // Why the relay did not take the values shown: while set, the screen keeps them through
  // the refreshes, until a change of the user's is written.
  std::optional<std::string> FErreurEcriture;
  // A write in flight past DELAI_MARQUE_MS: marked as being written.
  bool FEcritureLente = false;
  static constexpr int DELAI_MARQUE_MS = 500;
  TKVLabel* FLabelSaisies = nullptr;
  std::string FIdentifiantAide;
  std::array<std::array<std::string, 3>, 4> FTextesNiveaux;
  bool FConnexionsSeules = false;
  TGestionCacheParametresSecurite* FCache = nullptr;  // not owned
  TFrameCP_PanneauControleSecuriteClientServeur* FPanneauConnexions = nullptr;
  TFrameJournalDesEvenements* FJournal = nullptr;
  TRef<IInformationApplication> FInformationApplication;
};

// The screen as a relay's tab, on the entity's cache.
class TFicheParametreSecuriteClientServeurAS : public TFicheParametreSecuriteClientServeur
{
  KV_CLASSE(TFicheParametreSecuriteClientServeurAS, TFicheParametreSecuriteClientServeur)
  TFicheParametreSecuriteClientServeurAS(QWidget* AOwner, TGestionServeurAdministre* AEntite,
                                         IExecuteurRequetesHttp* ASessions, IAttente* AAttente,
                                         const TypeGenresApplicationKovalin& AApplications,
                                         const std::string& AIdentifiantAide);
  ~TFicheParametreSecuriteClientServeurAS() override;

  TGestionServeurAdministre* Entite() const { return FEntite; }

protected:
  TEtatServeurAdministre* EtatSuivi() const override;

private:
  TGestionServeurAdministre* FEntite;  // not owned
};

class TInstanciateurFrameParametreSecuriteClientServeurAS : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurFrameParametreSecuriteClientServeurAS, TInstanciateurFrameAS)
  // The relay: its sessions and wait, no application, "MFicheParametresSecurite".
  TInstanciateurFrameParametreSecuriteClientServeurAS(TEntiteAdministrable* AEntite, IExecuteurRequetesHttp* ASessions,
                                                      IAttente* AAttente, const TypeGenresApplicationKovalin& AApplications,
                                                      std::string AIdentifiantAide);
  TKVSkinFrame* Instancier(QWidget* AOwner) override;

private:
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  TypeGenresApplicationKovalin FApplications;
  std::string FIdentifiantAide;
};
