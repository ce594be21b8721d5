// Keeps the SMTP account's OAuth2 access token fresh: the settings storage asks whether
// the token can be used; when it has five minutes or less left, the service posts the
// refresh on a secondary HTTP thread and, back on the main thread, writes the new tokens
// into the stored settings, unless those changed meanwhile. A request that failed is not
// sent again unchanged: after a rejection never, after a transport failure, a server
// error (5xx) or a rate limit (429) not before ten minutes. The service shows nothing;
// the storage turns its states into messages. GUI thread, except the HTTP exchange.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Hachage.h"

class IStockageParametresInternet;

KV_ENUM(TypeEtatJetonsOAuthSmtp, std::uint8_t, ejoEnvoiParServeur, ejoParametresIncomplets, ejoSansOAuth,
        ejoJetonValide, ejoActualisationEnCours, ejoActualisationImpossible)

class IServiceKovalinActualisationJetonsOAuthSmtp : public virtual IServiceKovalin
{
public:
  KV_INTERFACE("{6F1C2B7E-94A3-4D05-8E1B-3C7A9D2F5B40}")
  // The state of the stored token, starting a refresh when one is needed and allowed.
  // ASessions runs the request (the program's HTTP sessions).
  virtual TypeEtatJetonsOAuthSmtp VerifierJetons(IStockageParametresInternet* AStockage,
                                                 IExecuteurRequetesHttp* ASessions) = 0;
  // No request starts afterwards; a running one ends and its answer is still handled.
  virtual void Arreter() = 0;
};

// The milliseconds of the tick clock; TickCountActuel when empty.
using TypeHorlogeJetonsOAuth = std::function<std::int64_t()>;

TRef<IServiceKovalinActualisationJetonsOAuthSmtp> CreerServiceActualisationJetonsOAuthSmtp(
    TypeHorlogeJetonsOAuth AHorloge = {});

class TServiceKovalinActualisationJetonsOAuthSmtp : public TServiceRequeteHttpThreadSecondaire,
                                                    public virtual IServiceKovalinActualisationJetonsOAuthSmtp
{
  KV_CLASSE(TServiceKovalinActualisationJetonsOAuthSmtp, TServiceRequeteHttpThreadSecondaire)
  KV_INTERFACES(IServiceKovalin, IServiceKovalinActualisationJetonsOAuthSmtp)
  explicit TServiceKovalinActualisationJetonsOAuthSmtp(TypeHorlogeJetonsOAuth AHorloge = {});

  // IServiceKovalinActualisationJetonsOAuthSmtp
  TypeEtatJetonsOAuthSmtp VerifierJetons(IStockageParametresInternet* AStockage,
                                         IExecuteurRequetesHttp* ASessions) override;
  void Arreter() override { FArret = true; }
  // Deactivated (the application stops): the request is waited for and its answer dropped.
  void SetActif(bool AActif) override;

  // Before this tick the same request is not sent again (0: none).
  std::int64_t EcheanceNouvelEssai() const { return FEcheanceNouvelEssai; }

protected:
  void TraiterResultatRequete(const std::string& AReponse, const std::string& AStatut, const std::string& ATexteStatut,
                              const std::string& ATypeMime, Exception* AException) override;
  void ApresFinThread() override;

private:
  std::int64_t Maintenant() const;

  TypeHorlogeJetonsOAuth FHorloge;
  TRef<IStockageParametresInternet> FStockage;
  TRef<IExecuteurRequetesHttp> FSessions;
  bool FArret = false;
  std::string FDerniereAdresse;
  TypeEmpreinteSha256 FDerniereEmpreinte;
  std::int64_t FEcheanceNouvelEssai = 0;
};
