#include "console/framework/PieceJointeJournalEvenement.h"

#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TPieceJointeJournalEvenement)

TPieceJointeJournalEvenement::TPieceJointeJournalEvenement(IAdminJournalEvenement* AJournal)
    : TObjetInterfacable(true), FJournal(AJournal)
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
    const std::string xml = FJournal->GetJournalXML({}, 0);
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
