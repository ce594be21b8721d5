// Significant events of the program, in the system journal (syslog).
#pragma once

#include <memory>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

class IInformationApplication;
class TEventLogger;

KV_RESOURCESTRING(I_JournalEvenements_RS_PrioriteInfo, "Informations")
KV_RESOURCESTRING(I_JournalEvenements_RS_PrioriteWarning, "Avertissement")
KV_RESOURCESTRING(I_JournalEvenements_RS_PrioriteErreur, "Anomalie")
KV_RESOURCESTRING(I_JournalEvenements_RS_PrioriteSuccesSecurite, "SuccesSecurite")
KV_RESOURCESTRING(I_JournalEvenements_RS_PrioriteEchecSecurite, "EchecSecurite")

class IJournalEvenements : public virtual IInterface
{
public:
  KV_INTERFACE("{BE4C30A3-9420-45EA-9283-8518D5A630CE}")
  virtual void Ecrire(const std::string& ACategorie, const std::string& AGravite, const std::string& ATitre,
                      const std::string& ADetail) = 0;
  virtual std::int32_t AfficherObservateur() = 0;
};

class TJournalEvenementsWindows : public TObjetInterfacable, public virtual IJournalEvenements
{
  KV_CLASSE(TJournalEvenementsWindows, TObjetInterfacable)
  KV_INTERFACES(IJournalEvenements)
  explicit TJournalEvenementsWindows(IInformationApplication* AInformation);
  ~TJournalEvenementsWindows() override;

  void Ecrire(const std::string& ACategorie, const std::string& AGravite, const std::string& ATitre,
              const std::string& ADetail) override;
  // Opens the system's journal viewer; false when it cannot be started.
  std::int32_t AfficherObservateur() override;

  // The event type (1 error, 2 warning, 4 information, 8 audit success, 16 audit failure) of a severity text.
  static std::uint32_t TypeEvenement(const std::string& AGravite);
  static std::uint32_t IdentifiantEvenement(const std::string& ACategorie) { return ACategorie == "Application" ? 10 : 1; }

private:
  std::unique_ptr<TEventLogger> FLogger;
};
