// The event journal as a relay's tab: the frame is its own journal source, reading the
// relay's operations journal through the administration channel, and carries the check
// box of the relay's automatic error reports. Its instanciator builds a fresh one each
// time the tab is shown; holding exactly Ctrl and Shift then asks for every category.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/servers/AffichageAS.h"
#include "console/servers/FrameJournalDesEvenements.h"

class TGestionServeurAdministre;
class TKVCheckBox;

KV_RESOURCESTRING(FrameJournalDesEvenementsAS_RS_EnvoiAutomatique,
                  "Envoyer automatiquement les rapports d'erreurs du service à Kovalin")
KV_RESOURCESTRING(FrameJournalDesEvenementsAS_RS_ConnexionInterrompue, "Connexion interrompue")

class TFrameJournalDesEvenementsAS : public TFrameJournalDesEvenements, public virtual ISourceJournalEvenements
{
  KV_CLASSE(TFrameJournalDesEvenementsAS, TFrameJournalDesEvenements)
  KV_INTERFACES(IActualisable, ISourceJournalEvenements)
  // AGenres: the kinds of application whose peer serves the journal (the relay's tab:
  // 256). Raises when the relay does not offer its error-report settings.
  TFrameJournalDesEvenementsAS(QWidget* AOwner, TGestionServeurAdministre* AEntite, IExecuteurRequetesHttp* ASessions,
                               IAttente* AAttente, std::int32_t AGenres, const std::vector<std::string>& ACategories);
  ~TFrameJournalDesEvenementsAS() override;

  // ISourceJournalEvenements: nil without the peer or its journals service.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories,
                                        std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur) override;
  // Without waiting, through the entity's state.
  void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                           TSuiteDocumentJournal ASuite) override;
  void LireDocumentExtraction(const std::vector<TypeChampDescripteur>& ADescripteur, TSuiteDocumentJournal ASuite) override;

  // The journal, then the check box read again from the relay.
  void Actualiser() override;

  TKVCheckBox* CheckEnvoiAutomatique() const { return FCheckEnvoiAutomatique; }
  TGestionServeurAdministre* Entite() const { return FEntite; }
  std::int32_t Genres() const { return FGenres; }

protected:
  void CreerControlesSupplementaires() override;

private:
  void ActualiserEnvoiAutomatique();
  void SurClicEnvoiAutomatique();

  std::int32_t FGenres = 0;
  TKVCheckBox* FCheckEnvoiAutomatique = nullptr;
  TGestionServeurAdministre* FEntite = nullptr;  // not owned
  bool FAbonne = false;
};

class TInstanciateurJournalDesEvenements : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurJournalDesEvenements, TInstanciateurFrameAS)
  TInstanciateurJournalDesEvenements(TEntiteAdministrable* AEntite, IExecuteurRequetesHttp* ASessions,
                                     IAttente* AAttente, std::int32_t AGenres);

  // The categories of the tab: the ordinary history.
  virtual std::vector<std::string> GetCategories();
  // Every category while exactly Ctrl and Shift are held.
  TKVSkinFrame* Instancier(QWidget* AOwner) override;

private:
  TRef<IExecuteurRequetesHttp> FSessions;
  TRef<IAttente> FAttente;
  std::int32_t FGenres;
};
