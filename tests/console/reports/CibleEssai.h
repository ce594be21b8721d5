// What the targets' tests share: a printable of numbered full pages (each with a frame
// on its edges and a black mark in its top-left corner), a source with one mail
// recipient, a note-taking message handler, and a run of a command's output.
#pragma once

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

#include "console/reports/ImpressionBloc.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionMecanisme.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/SourceImprimableCourrier.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/Graphiques.h"

namespace cible_essai
{
inline std::string Sortie(const std::string& ACommande, int* ACode = nullptr)
{
  std::string r;
  FILE* f = ::popen((ACommande + " 2>&1").c_str(), "r");
  if (f == nullptr) return r;
  char tampon[4096];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) r.append(tampon, n);
  const int code = ::pclose(f);
  if (ACode) *ACode = WEXITSTATUS(code);
  return r;
}

// A source addressed to one recipient.
class TSourceDestinataire : public TSourceImprimable, public virtual ISourceCourrierDestinataireUnique
{
public:
  using Heritee = TSourceImprimable;
  KV_INTERFACES(ISourceCourrierDestinataireUnique)
  explicit TSourceDestinataire(TypeDestinataireImpressionCourrier ADestinataire) : FDestinataire(std::move(ADestinataire))
  {
  }
  void GetDestinataire(TypeDestinataireImpressionCourrier& ADestinataire) override { ADestinataire = FDestinataire; }
  TSourceImprimable* GetSourceSuivante() override { return nullptr; }

private:
  TypeDestinataireImpressionCourrier FDestinataire;
};

// An XPath expression's value in an XML file, by xmllint, without its final line break.
inline std::string XPath(const std::string& AChemin, const std::string& AExpression)
{
  std::string r = Sortie("xmllint --xpath '" + AExpression + "' '" + AChemin + "'");
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// N full pages; the pages from APremierePaysage on (1-based; 0 none) are landscape. Each
// page belongs to the document ANoms[page - 1] when names are given.
class TImprimablePages : public TImprimable
{
public:
  TImprimablePages(TRapport* ARapport, int ANombre, std::vector<std::string> ANoms = {}, bool APaysage = false)
      : TImprimable(ARapport), FNombre(ANombre), FNoms(std::move(ANoms)), FPaysage(APaysage)
  {
  }
  TSize GetTailleBloc(bool, bool, TypeOptionsBloc& AOptions) override
  {
    AOptions = TypeOptionsBloc{obSautDePage};
    return FRapport->TaillePage();
  }
  bool Imprimer(TBlocImpression* ABloc, bool) override
  {
    QPainter& p = ABloc->Canvas()->Peintre();
    const TRect r = ABloc->Rect();
    // The frame and the mark on the whole recorded page, whatever the margins.
    const TSize page = FRapport->GetCibleRapport()->GetTaillePageImprimable();
    p.save();
    p.setPen(QPen(Qt::black, 8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(4, 4, page.cx - 8, page.cy - 8));
    p.fillRect(QRect(0, 0, 300, 300), Qt::black);
    QFont police("Liberation Sans");
    police.setPixelSize(120);
    p.setFont(police);
    p.drawText(QRect(r.Left + 400, r.Top + 400, 3000, 300), Qt::AlignLeft, QString("Page %1").arg(FCourante + 1));
    p.restore();
    return true;
  }
  void Avancer() override { ++FCourante; }
  bool EstTermine() override { return FCourante >= FNombre; }
  void Demarrer() override { FCourante = 0; }
  TPrinterOrientation GetOrientation() override { return static_cast<TPrinterOrientation>(FPaysage ? 1 : 0); }
  void GetNomDocument(std::int32_t ANumeroPage, std::string& ANom) override
  {
    if (!FNoms.empty())
      ANom = FNoms.at(static_cast<std::size_t>(ANumeroPage - 1) % FNoms.size());
    else if (auto* source = dynamic_cast<TSourceDestinataire*>(SourceCourante()))
    {
      // One document a recipient.
      TypeDestinataireImpressionCourrier d;
      source->GetDestinataire(d);
      ANom = d.Nom;
    }
  }

private:
  int FNombre;
  int FCourante = 0;
  std::vector<std::string> FNoms;
  bool FPaysage;
};

// Notes every message with its title; answers AReponse to questions, OK otherwise.
struct TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  TMessagesNotes() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back({ATitre, AMessage, AGenre});
    return AGenre == 1 ? Reponse : 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  struct TMessage
  {
    std::string Titre, Texte;
    int Genre;
  };
  std::vector<TMessage> Messages;
  std::int32_t Reponse = RMS_Oui;
};

// Puts a message handler in place for its lifetime.
class TMessagesEnPlace
{
public:
  TMessagesEnPlace() : FPile(NouveauRef<TPileGestionMessageSimple>()), FNotes(NouveauRef<TMessagesNotes>())
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    FPile->Empiler(FNotes.get());
  }
  ~TMessagesEnPlace() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  TMessagesNotes& Notes() { return *FNotes; }

private:
  TRef<TPileGestionMessageSimple> FPile;
  TRef<TMessagesNotes> FNotes;
};
}  // namespace cible_essai
