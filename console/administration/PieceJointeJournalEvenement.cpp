/*
 * Offers the event journal as an XML attachment, taken from one of three origins: each constructor
 * fills one reference and leaves the other two nil. Ecrire builds the whole text in memory before
 * it touches the stream, so a failure while reading the journal writes nothing.
 */
#include "console/administration/PieceJointeJournalEvenement.h"

#include "framework/application/XMLUtils.h"
#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TPieceJointeJournalEvenement)

TPieceJointeJournalEvenement::TPieceJointeJournalEvenement(IAdminJournalEvenement* AJournal)
    : TObjetInterfacable(true), FJournal(AJournal)
{
}

TPieceJointeJournalEvenement::TPieceJointeJournalEvenement(ISourceJournalEvenements* ASource)
    : TObjetInterfacable(true), FSource(ASource)
{
}

TPieceJointeJournalEvenement::TPieceJointeJournalEvenement(TRef<IDOMDocument> ADocument)
    : TObjetInterfacable(true), FDocument(std::move(ADocument))
{
}

std::string TPieceJointeJournalEvenement::GetDescription() { return LoadResString(PieceJointeJournalEvenement_RS_Description); }

std::string TPieceJointeJournalEvenement::GetNomFichier()
{
  return LoadResString(PieceJointeJournalEvenement_RS_NomFichier) + ".xml";
}

bool TPieceJointeJournalEvenement::Ecrire(TStream& AFlux)
{
  try
  {
    // The whole current journal, every category.
    std::string xml;
    // Only the first origin yields text directly; the other two yield a document that must be
    // turned into a string.
    if (FJournal)
      xml = FJournal->GetJournalXML({}, 0);
    else if (FDocument)
      xml = TXMLUtils::DocumentEnChaine(FDocument.get(), false);
    else if (FSource)
    {
      TRef<IDOMDocument> document = FSource->GetDocumentJournal({}, 0);
      if (document) xml = TXMLUtils::DocumentEnChaine(document.get(), false);
    }
    // Empty text also covers a constructor given nil, since no branch above then runs, and a
    // source that returned no document.
    if (xml.empty()) return false;
    AFlux.WriteBuffer(xml.data(), static_cast<std::int64_t>(xml.size()));
    return true;
  }
  catch (const std::exception&)
  {
    // A journal that cannot be read is left out of the mail.
    return false;
  }
}
