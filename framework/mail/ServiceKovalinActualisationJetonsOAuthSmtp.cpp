#include "framework/mail/ServiceKovalinActualisationJetonsOAuthSmtp.h"

#include <limits>
#include <memory>

#include "framework/core/Dates.h"
#include "framework/mail/ActualisationJetonsOAuthSmtp.h"
#include "framework/mail/StockageParametresInternet.h"

KV_CLASSE_IMPL(TServiceKovalinActualisationJetonsOAuthSmtp)

namespace
{
// Five minutes: a token with less left is refreshed before it is used.
constexpr std::int64_t MargeExpiration = 300000;
// After a transport failure, a server error or a rate limit.
constexpr std::int64_t DelaiNouvelEssai = 600000;

TypeEmpreinteSha256 EmpreinteRequete(const TBytes& ACorps)
{
  return EmpreinteSha256DeChaine(std::string_view(reinterpret_cast<const char*>(ACorps.data()), ACorps.size()));
}

// The server could not answer now (5xx) or asks to come back later (429): the same
// request may succeed later, as after a transport failure.
bool EchecPassager(const std::string& AStatut)
{
  return AStatut == "429" || (AStatut.size() == 3 && AStatut[0] == '5');
}
}  // namespace

TRef<IServiceKovalinActualisationJetonsOAuthSmtp> CreerServiceActualisationJetonsOAuthSmtp(
    TypeHorlogeJetonsOAuth AHorloge)
{
  return TRef<IServiceKovalinActualisationJetonsOAuthSmtp>(
      NouveauRef<TServiceKovalinActualisationJetonsOAuthSmtp>(std::move(AHorloge)).get());
}

TServiceKovalinActualisationJetonsOAuthSmtp::TServiceKovalinActualisationJetonsOAuthSmtp(
    TypeHorlogeJetonsOAuth AHorloge)
    : FHorloge(std::move(AHorloge))
{
}

std::int64_t TServiceKovalinActualisationJetonsOAuthSmtp::Maintenant() const
{
  return FHorloge ? FHorloge() : TickCountActuel();
}

TypeEtatJetonsOAuthSmtp TServiceKovalinActualisationJetonsOAuthSmtp::VerifierJetons(IStockageParametresInternet* AStockage,
                                                                                    IExecuteurRequetesHttp* ASessions)
{
  if (AStockage->LireComptesExpediteur().EnvoyerSurLeServeur) return ejoEnvoiParServeur;
  const TypeConfigSmtp config = AStockage->LireConfigSmtp();
  if (config.ParametresIncomplets()) return ejoParametresIncomplets;
  if (!config.AvecAuthentification || config.GenreAuthentification != gasOAuth) return ejoSansOAuth;
  const std::int64_t maintenant = Maintenant();
  const std::int64_t expiration = config.ConfigOAuth.ExpirationJetonAcces;
  if (maintenant + MargeExpiration < expiration) return ejoJetonValide;

  TypeEtatJetonsOAuthSmtp etat = ejoActualisationEnCours;
  if (Thread())
    etat = ejoActualisationEnCours;
  else if (FArret || !ASessions)
    etat = ejoActualisationImpossible;
  else
  {
    const TBytes corps = ConstruireRequeteActualisation(config.ConfigOAuth);
    const TypeEmpreinteSha256 empreinte = EmpreinteRequete(corps);
    const std::string& adresse = config.ConfigOAuth.PointTermJeton;
    if (maintenant < FEcheanceNouvelEssai && adresse == FDerniereAdresse && empreinte == FDerniereEmpreinte)
      etat = ejoActualisationImpossible;
    else
    {
      FStockage = AStockage;
      FSessions = ASessions;
      FDerniereAdresse = adresse;
      FDerniereEmpreinte = empreinte;
      auto thread = std::make_unique<TThreadRequeteHttp>(
          ASessions, adresse, "POST", "Content-Type: application/x-www-form-urlencoded",
          std::string(corps.begin(), corps.end()), 0, 60000, 30000, 30000);
      thread->Start();
      AttacherThread(thread.release());
      Enregistrer();
    }
  }
  // A token that has not expired yet is still usable while it is being refreshed.
  return maintenant < expiration ? ejoJetonValide : etat;
}

void TServiceKovalinActualisationJetonsOAuthSmtp::TraiterResultatRequete(const std::string& AReponse,
                                                                         const std::string& AStatut,
                                                                         const std::string&,
                                                                         const std::string& ATypeMime,
                                                                         Exception* AException)
{
  std::unique_ptr<Exception> erreur(AException);
  if (!FStockage) return;
  TypeConfigSmtp actuelle = FStockage->LireConfigSmtp();
  // The settings changed while the request ran: its answer is for settings that are gone.
  try
  {
    if (actuelle.ConfigOAuth.PointTermJeton != FDerniereAdresse ||
        EmpreinteRequete(ConstruireRequeteActualisation(actuelle.ConfigOAuth)) != FDerniereEmpreinte)
      return;
  }
  catch (const Exception&)
  {
    return;  // the stored credentials no longer decipher: they are not those of the request
  }
  const std::int64_t maintenant = Maintenant();
  if (erreur || EchecPassager(AStatut))
  {
    FEcheanceNouvelEssai = maintenant + DelaiNouvelEssai;
    return;
  }
  TypeConfigSmtp copie = actuelle.Dupliquer();
  if (InterpreterReponseActualisation(AReponse, AStatut, ATypeMime, copie.ConfigOAuth, maintenant))
  {
    FEcheanceNouvelEssai = 0;
    FStockage->EcrireConfigSmtp(copie);
  }
  else
  {
    // Rejected: the same request will be rejected again; new settings make a new one.
    FEcheanceNouvelEssai = std::numeric_limits<std::int64_t>::max();
  }
}

void TServiceKovalinActualisationJetonsOAuthSmtp::ApresFinThread()
{
  TRef<IStockageParametresInternet> stockage = std::move(FStockage);
  TRef<IExecuteurRequetesHttp> sessions = std::move(FSessions);
  FStockage = nullptr;
  FSessions = nullptr;
  if (!FArret && stockage) VerifierJetons(stockage.get(), sessions.get());
}

void TServiceKovalinActualisationJetonsOAuthSmtp::SetActif(bool AActif)
{
  TServiceRequeteHttpThreadSecondaire::SetActif(AActif);
  if (AActif) return;
  // The storage holds this service: keeping it would keep both alive.
  FStockage = nullptr;
  FSessions = nullptr;
}
