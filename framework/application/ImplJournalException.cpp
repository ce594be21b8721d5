/*
 * Writes exceptions and plain messages as bracketed lines to a periodic journal created and
 * activated in the constructor. Both recording methods catch whatever goes wrong while writing and
 * turn to the system journal, so a failing log file does not replace the caller's original error.
 */
#include "framework/application/ImplJournalException.h"

#include "framework/application/FormatageResultat.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Resultat.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TJournalException)

TJournalException::TJournalException(const std::string& ADossier) : TObjetInterfacable(true)
{
  // Gives "logs" and "logs/" the same result, "logs/JournalExceptions/.log". The empty test comes
  // first because back() is undefined on an empty string.
  std::string dossier = ADossier;
  if (dossier.empty() || dossier.back() != '/') dossier += '/';
  FJournal = NouveauRef<TJournalHttpPeriodiqueSimple>("JournalExceptions", dossier + "JournalExceptions/.log", true,
                                                      false, HJ_Local, false, 5, 0);
  FJournal->SetActif(true);
}

void TJournalException::EnregistrerException(const std::exception& AException, const std::string& AContexte)
{
  try
  {
    // The text of what() is the fallback: an exception that also carries a non-null result is
    // described by that result, put on one line to keep one entry per line.
    std::string message = AException.what();
    if (const auto* e = dynamic_cast<const IExceptionAvecResultat*>(&AException))
      if (TRef<IResultat> r = const_cast<IExceptionAvecResultat*>(e)->GetResultat())
        message = TexteResultat(r.get(), OFR_SurUneLigne);
    // Where it was raised: the module only, the address of a C++ throw is not kept.
    std::string module = Fichiers::CheminExecutable();
    module = module.substr(module.find_last_of('/') + 1);
    FJournal->EcrireFormat("[%s][%s][%s] %s", {AContexte, NomClasseException(AException), module, message});
  }
  catch (...)
  {
    // Not into this journal again: its writer is what failed.
    SignalerExceptionCouranteJournalSysteme("Journal des exceptions", AContexte);
  }
}

void TJournalException::Enregistrer(const std::string& AContexte, const std::string& AMessage)
{
  try
  {
    FJournal->EcrireFormat("[%s] %s", {AContexte, AMessage});
  }
  catch (...)
  {
    // Must stay inside the handler, since the exception being reported is current only there.
    SignalerExceptionCouranteJournalSysteme("Journal des exceptions", AContexte);
  }
}
