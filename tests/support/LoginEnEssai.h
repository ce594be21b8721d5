// The relay's own login driven to its end as a test reads it: the call's completion awaited,
// the loop its answers come on run meanwhile (the main loop unless the test names its own;
// without one, completions run at once), then its result returned or its failure raised. A
// login that does not end fails the test.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include "framework/core/Exceptions.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "tests/support/Attendre.h"

namespace essai
{
inline void AttendreFinLogin(const std::function<bool()>& AFini, IBoucleEvenements* ABoucle, std::int64_t ADelaiMs)
{
  if (AFini()) return;
  IBoucleEvenements* boucle = ABoucle ? ABoucle : BouclePrincipale();
  ASSERT_TRUE(boucle) << "a login that completes later needs the main loop";
  ASSERT_TRUE(AttendreQue(*boucle, AFini, ADelaiMs)) << "the login did not end";
}

inline TypeResultatReponseLogin FinLogin(const std::function<void(TFinLoginClient)>& ALancer, IBoucleEvenements* ABoucle,
                                         std::int64_t ADelaiMs)
{
  std::optional<TypeResultatReponseLogin> resultat;
  std::exception_ptr erreur;
  ALancer([&](TypeResultatReponseLogin AResultat, std::exception_ptr AErreur) {
    resultat = AResultat;
    erreur = AErreur;
  });
  AttendreFinLogin([&] { return resultat.has_value(); }, ABoucle, ADelaiMs);
  if (!resultat) throw Exception(std::string("Login non terminé"));
  if (erreur) std::rethrow_exception(erreur);
  return *resultat;
}

inline TypeResultatReponseLogin Loguer(IGestionnaireLoginClient& AGestionnaire, IInfosLogin* AInfos,
                                       IBoucleEvenements* ABoucle = nullptr, std::int64_t ADelaiMs = 10000)
{
  return FinLogin([&](TFinLoginClient AFin) { AGestionnaire.SeLoguer(AInfos, std::move(AFin)); }, ABoucle, ADelaiMs);
}

inline TypeResultatReponseLogin Reloguer(IGestionnaireLoginClient& AGestionnaire, IBoucleEvenements* ABoucle = nullptr,
                                         std::int64_t ADelaiMs = 10000)
{
  return FinLogin([&](TFinLoginClient AFin) { AGestionnaire.SeReloguer(0, 0, std::move(AFin)); }, ABoucle, ADelaiMs);
}

inline void MemoriserInfosLoginService(IGestionnaireLoginClient& AGestionnaire, const std::string& AIdentService,
                                       const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte,
                                       IBoucleEvenements* ABoucle = nullptr, std::int64_t ADelaiMs = 10000)
{
  bool fini = false;
  std::exception_ptr erreur;
  AGestionnaire.MemoriserInfosLoginService(AIdentService, ALogin, AEmpreinte, [&](std::exception_ptr AErreur) {
    fini = true;
    erreur = AErreur;
  });
  AttendreFinLogin([&] { return fini; }, ABoucle, ADelaiMs);
  if (erreur) std::rethrow_exception(erreur);
}
}  // namespace essai
