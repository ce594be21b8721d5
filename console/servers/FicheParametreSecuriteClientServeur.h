// The client-server security screen of a server: the level of the address control, the
// privileged and the controlled or forbidden addresses, the default mode, the filtering
// of applications by address and the client kinds forbidden per application, with the
// connections panel and the security journal in two more tabs. Every change is written to
// the server at once through its security service. The relay's tab "PARAMETRESSECURITE"
// is TFicheParametreSecuriteClientServeurAS. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
class TKVPanelTitre;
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
  bool AppliquerProcedureEdition(std::int32_t ACol, std::int32_t ARow) override;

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

  // Reloads from the server unless an input is in progress.
  void Actualiser() override;

  // The edit of one cell of a list: AText is what the in-place field gave (the tests
  // give it directly). False: the edit stops.
  bool ValiderSaisie(TKVSkinListe* AListe, TypeColListeCommune AColonne, std::int32_t ARow, const std::string& ATexte);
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
  void DessinerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ARow, const TRect& ARect);
  void DessinerCelluleTitre(TInfoColonneListeCommune& AColonne, const TRect& ARect);
  void DessinerCelluleCreation(TInfoColonneListeCommune& AColonne, const TRect& ARect);
  bool EditerCellule(TInfoColonneListeCommune& AColonne, std::int32_t ARow);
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
  TFrameCP_PanneauControleSecuriteClientServeur* PanneauConnexions() const { return FPanneauConnexions; }
  TFrameJournalDesEvenements* Journal() const { return FJournal; }
  TGestionCacheParametresSecurite* Cache() const { return FCache; }

private:
  class TXiAffichageParametreSecurite;
  struct TControles;

  void ConstruireEcran();
  void CreerColonnes();
  void ChargerParametres();
  void MettreAJourAffichage();
  void MettreAJourNombreLignes();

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
  std::int32_t FNumeroEdition = 0;
  TypeIPBlackListage FRegleEdition;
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
