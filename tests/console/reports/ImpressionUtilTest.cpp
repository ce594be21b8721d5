/*
 * Fixes how printing errors are sorted and shown. Each case of the first test throws one exception
 * and passes it to TExceptionImpression::Traiter, whose result says whether the matter is closed,
 * while a TMessagesImpression records what the user would have seen. The second test checks the
 * class families that catch clauses depend on, and that an exception raised again or cloned
 * through its base keeps its real class.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/reports/ImpressionUtil.h"
#include "tests/console/reports/MessagesImpressionEssai.h"

namespace impression_util_test
{
using messages_impression_essai::TMessagesImpression;
using messages_impression_essai::TypeMessagesVus;

// What each kind of exception shows, and whether the caller still has to report it.
TEST(ExceptionImpression, TraiterSelonLeGenre)
{
  // Traitee with an empty Vus means handled in silence, as for a user's interruption; false means
  // nothing was shown and the caller has to report it. The text after the line break appears only
  // when the exception carries a message.
  struct Cas
  {
    const char* Nom;
    std::function<void()> Lever;
    bool Traitee;
    TypeMessagesVus Vus;
  } cas[] = {
      {"interruption", [] { throw EExceptionImpressionInterruption("Interruption impression utilisateur"); }, true, {}},
      {"aucune donnée", [] { throw EExceptionImpressionAucuneDonnee(); }, true, {"3||Aucune donnée à imprimer !"}},
      {"espace sans message", [] { throw EExceptionImpressionImpossibleEspace(""); }, true,
       {"3|Impression impossible !|Espace trop restreint sur la page."}},
      {"espace avec message", [] { throw EExceptionImpressionImpossibleEspace("Bloc \"Notes\" de 31 cm"); }, true,
       {"3|Impression impossible !|Espace trop restreint sur la page.\r\nBloc \"Notes\" de 31 cm"}},
      {"erreur d'un bloc", [] { throw EExceptionImpressionErreur("Bloc illisible"); }, true, {}},
      {"annoncée", [] { throw EExceptionImpressionAnnoncee("Le modèle est vide."); }, true,
       {"3||Le modèle est vide."}},
      {"erreur d'impression non annoncée",
       [] { throw EExceptionImpression("Bloc verrouillé demandé pour impression"); }, false, {}},
      {"abandon", [] { throw EAbortImpression(""); }, false, {}},
      {"abandon de la source", [] { throw EAbortImpressionSource(""); }, false, {}},
      {"autre exception", [] { throw EConvertError("12x n'est pas un entier"); }, false, {}},
      {"exception standard", [] { throw std::runtime_error("mémoire"); }, false, {}},
  };
  for (const Cas& k : cas)
  {
    // Made anew for each case, so the list starts empty and the recorder is unregistered before
    // the next one is installed.
    TMessagesImpression messages;
    try
    {
      k.Lever();
      ADD_FAILURE() << k.Nom << " : rien levé";
    }
    catch (const std::exception& e)
    {
      // Caught by reference, the exception keeps its real class, which Traiter needs to tell the
      // kinds apart.
      EXPECT_EQ(TExceptionImpression::Traiter(e), k.Traitee) << k.Nom;
    }
    EXPECT_EQ(messages.Vus, k.Vus) << k.Nom;
  }
}

TEST(ExceptionImpression, FamillesEtRelance)
{
  // Callers catch by family: the silent aborts as aborts, the others as print errors.
  EXPECT_THROW(throw EAbortImpressionSource("x"), EAbort);
  EXPECT_THROW(throw EExceptionImpressionAucuneDonnee(), EExceptionImpression);
  EXPECT_THROW(throw EExceptionImpressionErreur("x"), EExceptionImpressionAnnoncee);
  EXPECT_EQ(EExceptionImpressionAucuneDonnee().Message(), "Aucune donnée à imprimer !");

  // Raised again from the base, an exception keeps its class and message.
  const EExceptionImpressionImpossibleEspace origine("trop haut");
  const Exception& base = origine;
  try
  {
    // A plain "throw base" would copy only the Exception part and miss the catch below; Lever
    // throws the object's real class.
    base.Lever();
  }
  catch (const EExceptionImpressionImpossibleEspace& e)
  {
    EXPECT_EQ(e.Message(), "trop haut");
    EXPECT_EQ(NomClasseException(e), "EExceptionImpressionImpossibleEspace");
  }
  // The clone belongs to the caller, hence the unique_ptr.
  std::unique_ptr<Exception> copie(EExceptionImpressionAucuneDonnee().Cloner());
  EXPECT_NE(dynamic_cast<EExceptionImpressionAucuneDonnee*>(copie.get()), nullptr);
}
}  // namespace impression_util_test
