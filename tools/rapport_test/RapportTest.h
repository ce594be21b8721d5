// Sample reports for the tests, the benchmark and the gallery: printables that write
// numbered lines of text or one framed page at a time, sources standing for recipients,
// and a postal target whose service calls are recorded instead of sent. Not a feature of
// the console: no screen of it prints.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/reports/ImpressionCible.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/ImpressionMecanisme.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/Type_DestinataireDocument.h"

namespace rapport_test
{
// ALignes lines of text per source, one block a line ("<prefix> <source> - ligne <n>"),
// laid out in reading order; each source starts on a new page when it asks to.
class TImprimableTexteTest : public TImprimable
{
  KV_CLASSE(TImprimableTexteTest, TImprimable)
  TImprimableTexteTest(TRapport* ARapport, std::int32_t ALignes, std::string APrefixe = "Ligne",
                       TPrinterOrientation AOrientation = poPortrait);

  bool Imprimer(TBlocImpression* ABloc, bool AEnDebutDePage) override;
  void Avancer() override;
  bool EstTermine() override;
  void Demarrer() override;
  TSize GetTailleBloc(bool AEnDebutDePage, bool AModeRenvois, TypeOptionsBloc& AOptions) override;
  TPrinterOrientation GetOrientation() override { return FOrientation; }
  void GetNomDocument(std::int32_t ANumeroPage, std::string& ANom) override;
  bool AvecCadreAdresse() override { return FAvecCadreAdresse; }

  // The text of line ALigne (from 1) for the current source.
  std::string TexteLigne(std::int32_t ALigne) const;
  static std::string TexteModele(const std::string& ASource, std::int32_t ALigne, const std::string& APrefixe = "Ligne");
  void SetAvecCadreAdresse(bool AValeur) { FAvecCadreAdresse = AValeur; }
  // Lines per source changed between runs.
  void SetLignes(std::int32_t ALignes) { FLignes = ALignes; }

private:
  std::int32_t FLignes;
  std::string FPrefixe;
  TPrinterOrientation FOrientation;
  std::int32_t FLigne = 0;
  bool FAvecCadreAdresse = true;
};

// APages pages per source, each a full-page block with a frame, a large page title and a
// few lines: what a reviewer recognises in the preview and its thumbnails.
class TImprimablePagesTest : public TImprimable
{
  KV_CLASSE(TImprimablePagesTest, TImprimable)
  TImprimablePagesTest(TRapport* ARapport, std::int32_t APages, TPrinterOrientation AOrientation = poPortrait);

  bool Imprimer(TBlocImpression* ABloc, bool AEnDebutDePage) override;
  void Avancer() override;
  bool EstTermine() override;
  void Demarrer() override;
  TSize GetTailleBloc(bool AEnDebutDePage, bool AModeRenvois, TypeOptionsBloc& AOptions) override;
  TPrinterOrientation GetOrientation() override { return FOrientation; }
  void GetNomDocument(std::int32_t ANumeroPage, std::string& ANom) override;
  bool AvecCadreAdresse() override { return true; }
  void SetPages(std::int32_t APages) { FPages = APages; }

private:
  std::int32_t FPages;
  TPrinterOrientation FOrientation;
  std::int32_t FPage = 0;
};

// A recipient: its name titles its lines and its documents; with a postal address it
// offers its recipient to the targets. APages, when not 0, is its number of pages for
// the page printable.
class TSourceTest : public TSourceImprimable, public virtual ISourceCourrierDestinataireUnique
{
  KV_CLASSE(TSourceTest, TSourceImprimable)
  KV_INTERFACES(ISourceCourrierDestinataireUnique)
  explicit TSourceTest(std::string ANom, std::int32_t APages = 0, std::string APays = "FRANCE");

  const std::string& Nom() const { return FNom; }
  std::int32_t Pages() const { return FPages; }
  void GetDestinataire(TypeDestinataireImpressionCourrier& ADestinataire) override;
  TSourceImprimable* GetSourceSuivante() override { return nullptr; }

private:
  std::string FNom;
  std::int32_t FPages;
  std::string FPays;
};

// An A4 page at 600 dpi in the report's orientation: its size in pixels and in hundredths
// of a millimetre.
TSize TaillePageA4Pixels(TPrinterOrientation AOrientation);
TSize TaillePageA4CentiemesMM(TPrinterOrientation AOrientation);

// An image target on A4 paper at 600 dpi whatever the printer, whose output answers as
// told and counts its runs.
class TCibleRapportImageTest : public TCibleRapportImage
{
  KV_CLASSE(TCibleRapportImageTest, TCibleRapportImage)
  explicit TCibleRapportImageTest(TRapport* ARapport);

  void GetTaillePapier(TSize& ATaille) override;
  TSize GetTaillePageImprimable() override;
  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override;
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override;
  bool Executer() override;
  void SetResultat(bool AValeur) { FResultat = AValeur; }
  std::int32_t Executions() const { return FExecutions; }

private:
  bool FResultat = true;
  std::int32_t FExecutions = 0;
};

// The postal target with its service calls kept for the test to read.
class TCibleRapportCourrierTest : public TCibleRapportCourrier
{
  KV_CLASSE(TCibleRapportCourrierTest, TCibleRapportCourrier)
  explicit TCibleRapportCourrierTest(TRapport* ARapport);

  // A4 at 600 dpi while the document format gives no size.
  void GetTaillePapier(TSize& ATaille) override;
  TSize GetTaillePageImprimable() override;
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override;

  std::string GetIdentifiantPli(const TypeEntreeCourrier& AEntree, const TypeDestinataireCourrier& AChamps) override;
  void SignalerRefus(const std::string& AIdentifiant, TypeRefusEnvoiVersCourrier ARaison) override;
  void TransmettreCourriers(const TypeCourriersPrets& ACourriers) override;
  bool EnvoyerCourriers() override;
  std::int32_t GetIdentifiantLettre(const TypeEntreeCourrier& AEntree) override;
  std::string GetNomLettre(const TypeEntreeCourrier& AEntree) override;
  TRef<IServiceCourrier> GetServiceCourrier() override { return {}; }
  void GetDestinatairesDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier>& ADestinataires) override;
  void ExecuterDemandeCourrier(IProgression* AProgression) override;

  // What the runs did.
  const std::map<std::string, std::string>& Transmis() const { return FTransmis; }
  const std::vector<std::pair<std::string, TypeRefusEnvoiVersCourrier>>& Refus() const { return FRefus; }
  std::int32_t Demandes() const { return FDemandes; }
  void SetDejaEnvoyes(std::vector<TypeDestinataireImpressionCourrier> AValeur) { FDejaEnvoyes = std::move(AValeur); }
  void SetEnvoiReussi(bool AValeur) { FEnvoiReussi = AValeur; }

private:
  std::map<std::string, std::string> FTransmis;
  std::vector<std::pair<std::string, TypeRefusEnvoiVersCourrier>> FRefus;
  std::vector<TypeDestinataireImpressionCourrier> FDejaEnvoyes;
  bool FEnvoiReussi = true;
  std::int32_t FDemandes = 0;
};

// A report with ASources sources (none when 0) and one printable of APages framed pages
// each; its current target an image target of kind PDF (TCibleRapportImageTest).
std::unique_ptr<TRapport> CreerRapportPages(std::int32_t ASources, std::int32_t APages,
                                            TPrinterOrientation AOrientation = poPortrait);
// A report of ASources sources of ALignes lines of text each, to ACible (an image target
// when nullptr) of kind AType; the report's table owns the target.
std::unique_ptr<TRapport> CreerRapportTexte(std::int32_t ASources, std::int32_t ALignes, TCibleRapport* ACible = nullptr,
                                            TypeCibleRapport AType = impCiblePDF);
// One letter per entry of APages (its number of pages) to the test postal target, one
// document per recipient.
std::unique_ptr<TRapport> CreerRapportCourrier(const std::vector<std::int32_t>& APages,
                                               TPrinterOrientation AOrientation = poPortrait, bool ARectoVerso = false);
// APages framed pages to a printer target.
std::unique_ptr<TRapport> CreerRapportImprimante(std::int32_t APages);
// Header (date, page, base, establishment), two footer lines and the demonstration banner.
void AppliquerOptionsExemple(TRapport& ARapport);
}  // namespace rapport_test
