#include "console/mail/RecuperateurJetonOAuth2ClientGraphique.h"

#include "framework/core/Exceptions.h"
#include "framework/core/I_Attente.h"

KV_CLASSE_IMPL(TRecuperateurJetonsOAuth2ClientGraphique)

struct TRecuperateurJetonsOAuth2ClientGraphique::TReponse
{
};

TRecuperateurJetonsOAuth2ClientGraphique::TRecuperateurJetonsOAuth2ClientGraphique(
    IAttente* AAttente, TSessionClientsHttp* ASessionHttp, TypeScenarioOAuth AScenario, std::string AUrlPasserelle,
    std::string APointTermAutorisation, std::string APointTermPeripherique, std::string APointTermJeton,
    const TypeLoginChiffre& AIdClient, const TypeMotDePasseChiffre& ASecretClient, std::string AEtendue,
    std::string ALoginHint, bool AAvecPkce, std::string AHtmlExplications)
    : FAttente(AAttente),
      FSessionHttp(ASessionHttp),
      FScenario(AScenario),
      FUrlPasserelle(std::move(AUrlPasserelle)),
      FPointTermAutorisation(std::move(APointTermAutorisation)),
      FPointTermPeripherique(std::move(APointTermPeripherique)),
      FPointTermJeton(std::move(APointTermJeton)),
      FIdClient(AIdClient.Dupliquer()),
      FSecretClient(ASecretClient.Dupliquer()),
      FEtendue(std::move(AEtendue)),
      FLoginHint(std::move(ALoginHint)),
      FAvecPKCE(AAvecPkce),
      FHtmlExplications(std::move(AHtmlExplications))
{
}

TRecuperateurJetonsOAuth2ClientGraphique::~TRecuperateurJetonsOAuth2ClientGraphique() = default;

void TRecuperateurJetonsOAuth2ClientGraphique::DemanderJetonsCodeGrant(QObject*, TCustomTraceur*, bool& ARecuperationOk,
                                                                       bool&, TypeMotDePasseChiffre&,
                                                                       TypeMotDePasseChiffre&, std::int64_t&)
{
  ARecuperationOk = false;
  throw Exception("not built yet");
}

void TRecuperateurJetonsOAuth2ClientGraphique::DemanderJetonsDeviceGrant(QObject*, TCustomTraceur*,
                                                                         bool& ARecuperationOk, bool&,
                                                                         TypeMotDePasseChiffre&,
                                                                         TypeMotDePasseChiffre&, std::int64_t&)
{
  ARecuperationOk = false;
  throw Exception("not built yet");
}

void TRecuperateurJetonsOAuth2ClientGraphique::ActualiserJetons(bool& ARecuperationOk, bool&, TypeMotDePasseChiffre&,
                                                                TypeMotDePasseChiffre&, std::int64_t&)
{
  ARecuperationOk = false;
  throw Exception("not built yet");
}

void TRecuperateurJetonsOAuth2ClientGraphique::DefinirHorlogeInterrogation(IHorlogeInterrogation* AHorloge)
{
  FHorloge = TRef<IHorlogeInterrogation>(AHorloge);
}

void TRecuperateurJetonsOAuth2ClientGraphique::InterpreterReponse(const TReponse&, bool, bool&, bool&,
                                                                  TypeMotDePasseChiffre&, TypeMotDePasseChiffre&,
                                                                  std::int64_t&)
{
}
