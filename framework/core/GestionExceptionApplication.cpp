/*
 * Keeps the application's exception handler in one function-local static and passes exceptions to
 * it. With no handler, or when the handler itself throws, the journal takes over.
 */
#include "framework/core/GestionExceptionApplication.h"

#include "framework/core/JournalException.h"

namespace
{
TGestionnaireExceptionApplication& Gestionnaire()
{
  static TGestionnaireExceptionApplication g;
  return g;
}
}  // namespace

void DefinirGestionnaireExceptionApplication(TGestionnaireExceptionApplication AGestionnaire)
{
  Gestionnaire() = std::move(AGestionnaire);
}

bool ExisteGestionnaireExceptionApplication() { return static_cast<bool>(Gestionnaire()); }

void GererExceptionApplication(TObject* ASender, const Exception& E, std::string_view AContexte) noexcept
{
  // A copy: the handler may remove itself while it runs.
  const TGestionnaireExceptionApplication g = Gestionnaire();
  if (g)
  {
    try
    {
      g(ASender, E);
      return;
    }
    catch (...)
    {
      JournaliserExceptionCourante("Gestionnaire d'exceptions de l'application");
    }
  }
  // After a failed handler, its own exception has been journalled and its catch block left, so the
  // current exception is E again.
  JournaliserExceptionCourante(AContexte);
}
