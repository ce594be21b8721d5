/*
 * Keeps a local copy of a server's security settings, so that they can be read without a call.
 * Lire sends three requests together and replaces the copy only when the last reply is in and all
 * three succeeded, then calls SurDonneesLues. GetParametres hands out that copy, while
 * EffacerBlackList acts on the server alone. The service is looked up again for each operation
 * through the current interlocutor.
 */
#include "console/security/GestionCacheParametresSecurite.h"

#include "framework/application/I_MessageSimple.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL(TGestionCacheParametresSecurite)

TGestionCacheParametresSecurite::TGestionCacheParametresSecurite(bool ACompteReferences)
    : TObjetInterfacable(ACompteReferences)
{
}

TGestionCacheParametresSecurite::~TGestionCacheParametresSecurite() = default;

// AService is cleared first, so it is null whenever the result is false: no interlocutor, or one
// that does not offer this service.
bool TGestionCacheParametresSecurite::GetServiceSecurite(TRef<IServiceSecuriteServeurTCP>& AService)
{
  AService = nullptr;
  TRef<IInterlocuteur> pair;
  if (!GetInterlocuteur(pair) || !pair) return false;
  AService = pair->GetListeProxies().TryService<IServiceSecuriteServeurTCP>();
  return AService != nullptr;
}

void TGestionCacheParametresSecurite::Actualiser() { Lire(nullptr); }

// AFin is optional and receives no status: it runs after a success, after a failure, and when
// there is no service. A caller cannot tell from it whether the values changed.
void TGestionCacheParametresSecurite::Lire(std::function<void()> AFin)
{
  TRef<IServiceSecuriteServeurTCP> service;
  if (!GetServiceSecurite(service))
  {
    if (AFin) PosterCompletionAppel(std::move(AFin));
    return;
  }
  using TService = IServiceSecuriteServeurTCP;
  // The three leave at once; all of it comes back before anything is kept: a failed call
  // leaves the last values as they were.
  struct TLecture
  {
    // Must equal the number of calls sent below. Too high and the end is never reached; too low
    // and the values are kept before every reply is in.
    int Restantes = 3;
    bool Echec = false;
    std::int32_t Niveau = 0;
    bool Filtrage = false, ParInterdiction = false;
    TypeParametreInterdictionApplication Interdictions;
    std::vector<TypeIPBlackListage> Regles;
    std::vector<TypeIPPosteConnecte> Postes;
    std::vector<double> Dates;
  };
  // Shared by the three reply handlers, which run after Lire has returned; it is freed with the
  // last of them.
  auto lecture = std::make_shared<TLecture>();
  // Runs once per reply, failed ones included, so the count reaches 0 in every case. Replies of
  // success, failure, success take it from 3 to 0 with Echec still true, and nothing is kept.
  auto finir = [this, lecture, AFin](bool AReussi) {
    lecture->Echec = lecture->Echec || !AReussi;
    if (--lecture->Restantes != 0) return;
    if (!lecture->Echec)
    {
      FNiveauSecurite = lecture->Niveau;
      FFiltrageDesApplications = lecture->Filtrage;
      FGererParInterdiction = lecture->ParInterdiction;
      FInterdictionApplication = lecture->Interdictions;
      FListeIPBlackListage = std::move(lecture->Regles);
      FListePostesConnectes = std::move(lecture->Postes);
      FDatesSaturation = std::move(lecture->Dates);
      // Called once all the fields are replaced, so it sees one complete set.
      SurDonneesLues();
    }
    if (AFin) AFin();
  };
  // The trailing arguments are starting values for the five results, read back by position as
  // Valeur<0> to Valeur<4>.
  AppelerSur<TService>(
      service, &TService::GetParametres,
      [lecture, finir](TReponseAppel<void, std::int32_t, bool, bool, TypeParametreInterdictionApplication,
                                     std::vector<TypeIPBlackListage>>& R) {
        if (R.Reussi())
        {
          lecture->Niveau = R.Valeur<0>();
          lecture->Filtrage = R.Valeur<1>();
          lecture->ParInterdiction = R.Valeur<2>();
          lecture->Interdictions = R.Valeur<3>();
          lecture->Regles = std::move(R.Valeur<4>());
        }
        finir(R.Reussi());
      },
      std::int32_t{0}, false, false, TypeParametreInterdictionApplication{}, std::vector<TypeIPBlackListage>{});
  AppelerSur<TService>(service, &TService::GetListePostesConnectes,
                       [lecture, finir](TReponseAppel<std::vector<TypeIPPosteConnecte>>& R) {
                         if (R.Reussi()) lecture->Postes = std::move(R.Resultat());
                         finir(R.Reussi());
                       });
  AppelerSur<TService>(service, &TService::GetDatesSaturation, [lecture, finir](TReponseAppel<std::vector<double>>& R) {
    if (R.Reussi()) lecture->Dates = std::move(R.Resultat());
    finir(R.Reussi());
  });
}

// Copies the last complete read and does not contact the server; until one succeeds, these are the
// initial values.
void TGestionCacheParametresSecurite::GetParametres(std::int32_t& ANiveauSecurite, bool& AFiltrageDesApplications,
                                                    bool& AGererParInterdiction,
                                                    TypeParametreInterdictionApplication& AInterdictionApplication,
                                                    std::vector<TypeIPBlackListage>& AListeIPBlackListage) const
{
  ANiveauSecurite = FNiveauSecurite;
  AFiltrageDesApplications = FFiltrageDesApplications;
  AGererParInterdiction = FGererParInterdiction;
  AInterdictionApplication = FInterdictionApplication;
  AListeIPBlackListage = FListeIPBlackListage;
}

// The local list is left unchanged; a later successful Lire brings in the server's new state.
// Without a service nothing happens and no message appears.
void TGestionCacheParametresSecurite::EffacerBlackList()
{
  TRef<IServiceSecuriteServeurTCP> service;
  if (!GetServiceSecurite(service)) return;
  AppelerSur<IServiceSecuriteServeurTCP>(service, &IServiceSecuriteServeurTCP::EffacerBlackList, [](TReponseAppel<void>& R) {
    if (!R.Reussi()) SignalerErreurSimpleSansTitre(R.MessageErreur());
  });
}
