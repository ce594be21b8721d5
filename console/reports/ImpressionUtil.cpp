/*
 * Turns exceptions raised while printing into what the user sees. Traiter runs a chain of dynamic
 * casts and answers whether the caller still has to report the error itself. Its messages go
 * through one helper, so that they share the same kind and button. The "nothing to print"
 * exception carries its text from the resource string, and Traiter later reads it back through
 * Message().
 */
#include "console/reports/ImpressionUtil.h"

#include "framework/application/I_MessageSimple.h"

namespace
{
// Kinds of simple message: 3 informs, and print reports only inform.
constexpr std::uint8_t ImpressionUtil_GenreInformation = 3;

void ImpressionUtil_Informer(const std::string& AMessage, const std::string& ATitre)
{
  AfficherMessageSimple(AMessage, ATitre, ImpressionUtil_GenreInformation, BMS_Ok, 0);
}
}  // namespace

KV_CLASSE_IMPL_CREABLE(EAbortImpression, &KvCreerException<EAbortImpression>)
KV_CLASSE_IMPL_CREABLE(EAbortImpressionSource, &KvCreerException<EAbortImpressionSource>)
KV_CLASSE_IMPL_CREABLE(EExceptionImpression, &KvCreerException<EExceptionImpression>)
KV_CLASSE_IMPL_CREABLE(EExceptionImpressionInterruption, &KvCreerException<EExceptionImpressionInterruption>)
KV_CLASSE_IMPL_CREABLE(EExceptionImpressionAnnoncee, &KvCreerException<EExceptionImpressionAnnoncee>)
KV_CLASSE_IMPL_CREABLE(EExceptionImpressionImpossibleEspace, &KvCreerException<EExceptionImpressionImpossibleEspace>)
KV_CLASSE_IMPL_CREABLE(EExceptionImpressionErreur, &KvCreerException<EExceptionImpressionErreur>)
KV_CLASSE_IMPL(EExceptionImpressionAucuneDonnee)

EExceptionImpressionAucuneDonnee::EExceptionImpressionAucuneDonnee()
    : EExceptionImpressionAnnoncee(LoadResString(ChainesImpression_RS_AucuneDonneeAImprimer))
{
}

bool TExceptionImpression::Traiter(const std::exception& E)
{
  // An exception from outside the framework's Exception class has no Message() to show and is left
  // to the caller.
  const Exception* e = dynamic_cast<const Exception*>(&E);
  if (!e) return false;
  const std::string& message = e->Message();
  if (dynamic_cast<const EExceptionImpressionInterruption*>(e)) return true;
  if (dynamic_cast<const EExceptionImpressionAucuneDonnee*>(e))
  {
    ImpressionUtil_Informer(message, {});
    return true;
  }
  if (dynamic_cast<const EExceptionImpressionImpossibleEspace*>(e))
  {
    std::string texte = LoadResString(ChainesImpression_RS_EspaceRestreint);
    if (!message.empty()) texte += "\r\n" + message;
    ImpressionUtil_Informer(texte, LoadResString(ChainesImpression_RS_ImpressionImpossible));
    return true;
  }
  if (dynamic_cast<const EExceptionImpressionErreur*>(e)) return true;
  // Tested last because the no-data, no-room and skipped-block kinds derive from this one: placed
  // earlier, it would catch them too, and the skipped block would then show a message.
  if (dynamic_cast<const EExceptionImpressionAnnoncee*>(e))
  {
    ImpressionUtil_Informer(message, {});
    return true;
  }
  return false;
}
