#include "framework/application/JournalEvenements.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/EventLogger.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TJournalEvenementsWindows)

TJournalEvenementsWindows::TJournalEvenementsWindows(IInformationApplication* AInformation)
    : TObjetInterfacable(true)
{
  std::string nom = Fichiers::CheminExecutable();
  nom = nom.substr(nom.find_last_of('/') + 1);
  const auto point = nom.find_last_of('.');
  if (point != std::string::npos && point > 0) nom.erase(point);
  FLogger = std::make_unique<TEventLogger>(nom, AInformation ? AInformation->AnneeVersion() : std::string());
}

TJournalEvenementsWindows::~TJournalEvenementsWindows() = default;

std::uint32_t TJournalEvenementsWindows::TypeEvenement(const std::string& AGravite)
{
  if (AGravite == LoadResString(I_JournalEvenements_RS_PrioriteInfo)) return 4;
  if (AGravite == LoadResString(I_JournalEvenements_RS_PrioriteWarning)) return 2;
  if (AGravite == LoadResString(I_JournalEvenements_RS_PrioriteSuccesSecurite)) return 8;
  if (AGravite == LoadResString(I_JournalEvenements_RS_PrioriteEchecSecurite)) return 16;
  return 1;
}

void TJournalEvenementsWindows::Ecrire(const std::string& ACategorie, const std::string& AGravite,
                                       const std::string& ATitre, const std::string& ADetail)
{
  FLogger->LogMessage(ACategorie + "\r\n" + ATitre + "\r\n" + ADetail + "\r\n", TypeEvenement(AGravite),
                      IdentifiantEvenement(ACategorie), 0);
}

std::int32_t TJournalEvenementsWindows::AfficherObservateur()
{
  try
  {
    return LancerProcessus("journalctl", std::vector<std::string>{"-t", FLogger->NomSource()}, {}, "open", true, 1,
                           false, nullptr, nullptr)
               ? 1
               : 0;
  }
  catch (...)
  {
    return 0;
  }
}
