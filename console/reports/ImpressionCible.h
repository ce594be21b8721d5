// The targets that send a finished report out of the console: the printer (the process's
// CUPS queue through QPrinter, document by document, with copies, collation, quality,
// colour mode, paper and a page range; the queue's settings are given back after the job
// unless another queue was chosen meanwhile; a page of the other orientation is turned a
// quarter onto the printable area), PDF files (one, or one per document "<chosen>_<document>",
// never in the current folder; an unwritable file is told and fails the run), and postal
// letters (one PDF letter per recipient wrapped in an "ObjMaileva" document, countries
// outside the nine accepted refused, the billed sending confirmed; an abstract target whose
// service calls a descendant supplies). GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPageLayout>
#include <QPrinter>

#include "console/framework/Type_AffranchissementMailevaKovalin.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/SourceImprimableCourrier.h"
#include "framework/core/ResourceStrings.h"

class QIODevice;
class TOptionsCibleImprimante;

KV_RESOURCESTRING(ImpressionCible_RS_GenerationEnCours, "Génération en cours...")
KV_RESOURCESTRING(ImpressionCible_RS_Impression, "Impression")
KV_RESOURCESTRING(ImpressionCible_RS_EnCours, "en cours...")
KV_RESOURCESTRING(ImpressionCible_RS_ConfirmationImpression,
                  "Vous avez lancé une impression de %d pages. Confirmez-vous cette impression ?")
KV_RESOURCESTRING(ImpressionCible_RS_Attention, "Attention !")
KV_RESOURCESTRING(ImpressionCible_RS_InterruptionUtilisateur, "Interruption impression utilisateur")
KV_RESOURCESTRING(ImpressionCible_RS_ImprimanteNImprimePas, "L'imprimante n'imprime pas actuellement")
KV_RESOURCESTRING(ImpressionCible_RS_CreationFichiersPDF, "Création des fichiers PDF")
KV_RESOURCESTRING(ImpressionCible_RS_CreationDe, "Création de")
KV_RESOURCESTRING(ImpressionCible_RS_Impossible, "impossible")
KV_RESOURCESTRING(ImpressionCible_RS_VerifiezFichierOuvert, "Vérifiez qu'il n'est pas déjà ouvert par un autre programme.")
KV_RESOURCESTRING(ImpressionCible_RS_ErreurGenerationPDF, "Erreur lors de la génération PDF : ")
KV_RESOURCESTRING(ImpressionCible_RS_CreationFichiersEnCours, "Création des fichiers en cours")
KV_RESOURCESTRING(ImpressionCible_RS_EchecEnvoiTexte,
                  "Veuillez vérifier que tous les destinataires ont une adresse postale complète et que l'archivage "
                  "des courriers et impressions est activé (Paramètres > Communication).")
KV_RESOURCESTRING(ImpressionCible_RS_EchecEnvoiTitre, "L'envoi via Maileva a échoué.")
KV_RESOURCESTRING(ImpressionCible_RS_AucunCourrierTitre, "Aucun courrier à envoyer")
KV_RESOURCESTRING(ImpressionCible_RS_AucunDestinataire,
                  "Il n'y a pas de destinataires pouvant être contactés par Maileva.")
KV_RESOURCESTRING(ImpressionCible_RS_EnvoiUnePage,
                  "Vous allez envoyer <strong>1</strong> page par Maileva. Cet envoi sera facturé sur la base de "
                  "l'affranchissement %s.")
KV_RESOURCESTRING(ImpressionCible_RS_EnvoiPages,
                  "Vous allez envoyer <strong>%d</strong> pages par Maileva. Cet envoi sera facturé sur la base de "
                  "l'affranchissement %s.")
KV_RESOURCESTRING(ImpressionCible_RS_Paysage,
                  "Certains documents sont au format paysage, Maileva ajoutera des pages porte adresses "
                  "<strong>facturées</strong> pour chaque document au format paysage.")
KV_RESOURCESTRING(ImpressionCible_RS_ConfirmezEnvoi, "<br />Confirmez-vous l'envoi ?")
KV_RESOURCESTRING(ImpressionCible_RS_EnvoiTitre, "Envoi par Maileva")
KV_RESOURCESTRING(ImpressionCible_RS_UnRefuse, "<strong>Le courrier de 1 destinataire ne sera pas envoyé :</strong>")
KV_RESOURCESTRING(ImpressionCible_RS_RefusesN,
                  "<strong>Les courriers de %d destinataires ne seront pas envoyés :</strong>")
KV_RESOURCESTRING(ImpressionCible_RS_PaysHorsAffranchissement, "Pays hors affranchissements disponibles :")
KV_RESOURCESTRING(ImpressionCible_RS_DejaEnvoyeUn,
                  "<strong>Attention un des courriers a déjà été envoyé récemment à Maileva :</strong>")
KV_RESOURCESTRING(ImpressionCible_RS_DejaEnvoyesN,
                  "<strong>Attention certains courriers (%0:d) ont déjà été envoyés récemment à Maileva :</strong>")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva1, "FRANCE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva2, "ANDORRE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva3, "MONACO")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva4, "GUADELOUPE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva5, "GUYANE FRANÇAISE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva6, "GUYANE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva7, "RÉUNION")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva8, "MARTINIQUE")
KV_RESOURCESTRING(ImpressionCible_RS_PaysCompatibleMaileva9, "MAYOTTE")

// ---------------------------------------------------------------------------
// The printer's job settings as they were before a job changed them, for the queue they
// belong to; empty when no queue is named.
struct TModeImprimanteSauvegarde
{
  std::string NomImprimante;
  QPageLayout Disposition;
  int Copies = 1;
  bool CopiesTriees = false;
  QPrinter::ColorMode Couleur = QPrinter::Color;
  int Resolution = 0;

  bool EstVide() const { return NomImprimante.empty(); }
  void Vider() { NomImprimante.clear(); }
};

class TCibleRapportImprimante : public TCibleRapport
{
  KV_CLASSE(TCibleRapportImprimante, TCibleRapport)
  explicit TCibleRapportImprimante(TRapport* ARapport);

  TOptionsCible* CreerOptions() override;
  void GetTaillePapier(TSize& ATaille) override;
  void RestaurerParametres() override;
  TSize GetTaillePageImprimable() override;
  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override;
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override;
  void ChargerParametres(bool& AFormatModifie) override;
  void AppliquerParametres() override;
  void SetOrientation(TPrinterOrientation AOrientation) override;
  bool Executer() override;
  bool EstNoirEtBlanc() override;
  bool EstLisibiliteNoirEtBlanc() override;

  // Whether a document of a multi-document job is printed.
  virtual bool EstDocumentAImprimer(TDocument* ADocument);

  TOptionsCibleImprimante* OptionsImprimante();
  // The paper codes of the printer's list, in the order of the options' paper names:
  // device-mode numbers, and from 257 on for papers without one.
  const std::vector<std::int16_t>& CodesPapierDisponibles() const { return FCodesPapierDisponibles; }
  // Where a page of AOrientation lands on a sheet of the printer's orientation: the
  // identity, or a quarter turn that maps the page exactly onto the printable area
  // (ATailleImprimable: its width and height in the printer's orientation).
  static QTransform TransformationPage(bool APagePaysage, bool AImprimantePaysage, const QSize& ATailleImprimable);
  // Device-mode paper codes (9 A4, 256 user size) and Qt's page sizes.
  static std::int16_t CodePapier(const QPageSize& ATaille);
  static QPageSize TaillePapierDepuisCode(std::int16_t ACode);

private:
  bool ImprimerDocument(TDocument& ADocument, std::int32_t APremiere, std::int32_t ADerniere);
  // The code of a paper: its number in the printer's list, else its device-mode number.
  std::int16_t CodePapierListe(const QPageSize& ATaille) const;

  TModeImprimanteSauvegarde FDevModeSauvegarde;
  TPrinterOrientation FOrientationSauvegardee{};
  std::vector<std::int16_t> FCodesPapierDisponibles;
  std::vector<QPageSize> FPapiersDisponibles;
};

// ---------------------------------------------------------------------------
class TCibleRapportPDF : public TCibleRapportGenerationPDF
{
  KV_CLASSE(TCibleRapportPDF, TCibleRapportGenerationPDF)
  explicit TCibleRapportPDF(TRapport* ARapport);

  TOptionsCible* CreerOptions() override;
  // True when every document was written; false when the save dialog was cancelled or a
  // document could not be written (its error was shown).
  bool Executer() override;
  void SupprimerFichierExistant() override;
  bool TraiterErreurGeneration(const std::exception& E) override;
  void PreparerMoteurPDF(bool AVersFichier) override;

  // The file name (without ".pdf") of a document of a multi-document job.
  static std::string NomFichierDocument(const std::string& ANomChoisi, const std::string& ANomDuJob,
                                        const std::string& ANomDocument);
};

// ---------------------------------------------------------------------------
// Why a letter is not sent: 100 not refused, 101 a country outside the available
// postages; a descendant may add its own reasons.
using TypeRefusEnvoiVersCourrier = std::int32_t;
inline constexpr TypeRefusEnvoiVersCourrier RefusAucun = 100;
inline constexpr TypeRefusEnvoiVersCourrier RefusPaysHorsAffranchissement = 101;

// The postal service's own checks before a sending.
class IServiceCourrier : public virtual IInterface
{
public:
  KV_INTERFACE("{2E7C4B1A-58D3-4F0B-9A6E-C13B7D20F845}")
  // True when something prevents sending (ACode, AMessage say what).
  virtual bool VerifierProbleme(std::int32_t& ACode, std::string& AMessage) = 0;
};

// A letter of the caller's: its key and its recipient.
using TypeEntreeCourrier = std::pair<std::int32_t, TypeDestinataireImpressionCourrier>;
// Letters ready for the service: identifier text -> bytes of the "ObjMaileva" document.
using TypeCourriersPrets = std::map<std::string, std::string>;

class TCibleRapportCourrier : public TCibleRapportPDF, public virtual ICibleCourrier
{
  KV_CLASSE(TCibleRapportCourrier, TCibleRapportPDF)
  KV_INTERFACES(ICibleCourrier)
  explicit TCibleRapportCourrier(TRapport* ARapport);
  ~TCibleRapportCourrier() override;

  TOptionsCible* CreerOptions() override;
  TOptionsCiblePDF* GetOptionsPDF() override;
  // True only when the letters were built, confirmed and sent.
  bool Executer() override;

  virtual std::int32_t GetNombreDestinatairesEnvoyes();
  virtual std::int32_t GetGenreIndividuDestinataire(std::int32_t APosition);
  virtual std::uint32_t GetNumeroRessourceDestinataire(std::int32_t APosition);
  virtual std::string GetIdentifiantPli(const TypeEntreeCourrier& AEntree,
                                        const TypeDestinataireCourrier& AChamps) = 0;
  virtual void SignalerRefus(const std::string& AIdentifiantPli, TypeRefusEnvoiVersCourrier ARaison) = 0;
  virtual void TransmettreCourriers(const TypeCourriersPrets& ACourriers) = 0;
  virtual bool EnvoyerCourriers() = 0;
  virtual std::int32_t GetIdentifiantLettre(const TypeEntreeCourrier& AEntree) = 0;
  virtual std::string GetNomLettre(const TypeEntreeCourrier& AEntree) = 0;
  virtual TRef<IServiceCourrier> GetServiceCourrier() = 0;
  // True when the service's check reports no problem (or there is no service object).
  virtual bool PeutEnvoyer();
  virtual void GetDestinatairesDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier>& ADestinataires) = 0;
  virtual void ExecuterDemandeCourrier(IProgression* AProgression) = 0;
  virtual bool SansMessageAucunCourrier();

  // ICibleCourrier
  void TerminerArchives(IProgression* AProgression) override { ExecuterDemandeCourrier(AProgression); }
  bool EstEnvoiPossible() override { return PeutEnvoyer(); }

  // Wraps the letters built by the last run for the caller's entries and hands them to
  // TransmettreCourriers; entries without a letter that were refused are signalled.
  void GenererObjetsCourrier(const std::string& AUtilisateur, const std::vector<TypeEntreeCourrier>& AEntrees);
  // One "ObjMaileva" document, UTF-8.
  static std::string EcrireObjCourrier(const TypeDestinataireCourrier& AChamps, const std::string& AIdentifiantPli,
                                       std::int32_t ANumero, const std::string& ANomLettre,
                                       const std::string& AUtilisateur, const std::string& APDFBase64);
  // Reason 100 when the country is empty or accepted (case and accents aside), else 101.
  static TypeRefusEnvoiVersCourrier VerifierPays(const std::string& APays);

  // Settings a descendant gives before a run.
  void SetCouleur(bool AValeur) { FCouleur = AValeur; }
  void SetRectoVerso(bool AValeur) { FRectoVerso = AValeur; }
  bool RectoVerso() const { return FRectoVerso; }
  void SetPlisNonDistribues(bool AValeur) { FPlisNonDistribues = AValeur; }
  void SetAffranchissement(TypeAffranchissementMailevaKovalin AValeur) { FAffranchissement = AValeur; }
  void SetAjusterAffranchissement(bool AValeur) { FAjusterAffranchissement = AValeur; }
  bool SansCadreEnveloppe() const { return FSansCadreEnveloppe; }
  void SetSansCadreEnveloppe(bool AValeur) { FSansCadreEnveloppe = AValeur; }
  TOptionsCiblePDF& OptionsPDF() { return *FOptionsPDF; }

  const std::vector<TypeDestinataireImpressionCourrier>& DestinatairesEnvoyes() const { return FDestinatairesEnvoyes; }
  // Recipient -> Base64 text of the letter's PDF; nullptr when the last run did not send.
  const std::vector<std::pair<TypeDestinataireImpressionCourrier, std::string>>* CourriersGeneres() const
  {
    return FCourriersGeneres.get();
  }
  std::string GetChaineDestinatairesRefuses() const;
  std::string GetChaineDestinatairesDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier> ADestinataires) const;

protected:
  void AjouterRefus(const TypeDestinataireImpressionCourrier& ADestinataire, TypeRefusEnvoiVersCourrier ARaison);

private:
  bool ChercherRefus(const TypeDestinataireImpressionCourrier& ADestinataire,
                     TypeRefusEnvoiVersCourrier& ARaison) const;
  std::vector<TypeDestinataireImpressionCourrier> GetDestinatairesRefuses(TypeRefusEnvoiVersCourrier ARaison) const;
  void ViderRefus() { FDestinatairesRefuses.clear(); }
  std::int32_t GetNombreRefuses() const;
  std::int32_t GetNombrePaysage() const;
  std::int32_t GetNombreAvecPageGarde() const;

  std::vector<TypeDestinataireImpressionCourrier> FDestinatairesEnvoyes;
  std::map<TypeRefusEnvoiVersCourrier, std::vector<TypeDestinataireImpressionCourrier>> FDestinatairesRefuses;
  std::unique_ptr<TOptionsCiblePDF> FOptionsPDF;
  bool FCouleur = false;
  bool FRectoVerso = false;
  bool FPlisNonDistribues = false;
  TypeAffranchissementMailevaKovalin FAffranchissement = AMKV_LETTRE_GRAND_COMPTE;
  bool FAjusterAffranchissement = false;
  bool FSansCadreEnveloppe = false;
  std::unique_ptr<std::vector<std::pair<TypeDestinataireImpressionCourrier, std::string>>> FCourriersGeneres;
};
