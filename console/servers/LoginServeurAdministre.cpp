/*
 * Logs the console in to an administered server and unlocks the entity that stands for it. The
 * calls to the server are asynchronous: each step starts in the completion of the one before, and
 * the outcome goes to a continuation. The password road makes four calls (opaque data,
 * identification, authentication, session), the silent road two, and each call carries the opaque
 * bytes received before it. An unlock tries the silent road, then the password dialog, may create
 * the first super-administrator, and ends by answering the callers queued in the entity. The same
 * password road reopens a session from memorised identifiers.
 */
#include "console/servers/LoginServeurAdministre.h"

#include <iterator>
#include <memory>
#include <vector>

#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/FicheCreationNouvelUtilisateur.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/shell/I_VerrouillageAdministration.h"
#include "framework/administration/I_ServiceASGestionUtilisateurs.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/DonneesAnnexesComposees.h"

namespace
{
constexpr int TENTATIVES_MAX = 3;

// The token's memory is optional: without one, the token travels only in the login result.
void PrendreJeton(const TypeCanalLoginAS& ACanal, const TGUID& AJeton)
{
  if (ACanal.MemorisationJeton) ACanal.MemorisationJeton->AffecterJeton(AJeton);
}
}  // namespace

// AChiffreur must hold the key the reply was encrypted under: the challenge cipher on the password
// road, the response key on the silent one. The result still has no token, which SeLoguer brings
// later. Both callers run inside a completion and catch what is raised here.
TypeResultatLoginAS DecoderReponseAuthentificationAS(const TypeCanalLoginAS& ACanal, IChiffreur* AChiffreur, const TBytes& AReponse)
{
  TBytes clair;
  TypeReponseAuthentificationASUtilisateur reponse;
  // Decryption comes first and parsing reads its output. Either failure raises before the
  // channel's encryption is touched.
  if (!AChiffreur->TenterDechiffrer(AReponse, clair) || !LireReponseAuthentificationEnBytes(clair, reponse))
    throw Exception(LoadResString(GestionServeurAdministre_RS_ServeurCompromis));
  // Done before returning, so the hook has run by the time the caller sends SeLoguer.
  if (ACanal.ActiverChiffrement) ACanal.ActiverChiffrement(reponse.SecretChiffrement);
  TypeResultatLoginAS r;
  r.IdentUtilisateur = reponse.IdentUtilisateur;
  r.NecessiteCreationSuperAdministrateur = reponse.NecessiteCreationSuperAdministrateur;
  return r;
}

namespace
{
using TServiceAuth = IServiceASAuthentification;

// A step of the road failed: the rest does not run.
bool Echoue(const std::exception_ptr& AErreur, const TSuiteLoginAS& ASuite)
{
  // Passes a null result with the error and returns true; the caller must then return at once, or
  // ASuite would be called a second time.
  if (!AErreur) return false;
  ASuite(nullptr, AErreur);
  return true;
}
}  // namespace

// The steps are written last to first because each lambda captures the one it leads to. ASuite
// gets either a result and a null error, or a null result and the error. ACanal.Etat must be set:
// it is used without a test.
void LoguerAvecMotDePasseAS(const TypeCanalLoginAS& ACanal, const std::string& ALogin, const std::string& AMotDePasse,
                            TSuiteLoginAS ASuite)
{
  TEtatServeurAdministre* etat = ACanal.Etat;
  // The completions run after this function returns, when the referenced strings may be gone, so
  // the steps capture these copies.
  const TypeLoginChiffre login = TypeLoginChiffre::Create(ALogin);
  const TypeMotDePasseChiffre motDePasse = TypeMotDePasseChiffre::Create(AMotDePasse);
  // 4. The session's token.
  auto seLoguer = [etat, ACanal, ASuite](TBytes AOpaque, TypeResultatLoginAS AResultat) {
    // The empty GUID and string only hold the places of output arguments. The completion reads the
    // arguments back by position: Valeur<0> the opaque data, Valeur<1> the token, Valeur<2> the
    // refusal's message.
    etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::SeLoguer, AOpaque, TGUID{}, std::string())
        .Puis([ACanal, ASuite, AResultat](TReponseAppel<bool, TBytes, TGUID, std::string>& R) mutable {
          if (Echoue(R.Erreur(), ASuite)) return;
          if (!R.Resultat())
          {
            // The call went through but the server said no: this exception type is the one the
            // unlock counts as a failed attempt.
            ASuite(nullptr, ExceptionDe(ESAEchecAuthentification::Creer(R.Valeur<2>())));
            return;
          }
          AResultat.Jeton = R.Valeur<1>();
          PrendreJeton(ACanal, AResultat.Jeton);
          // The pointer designates the lambda's own copy, so a receiver that needs the result
          // later must copy it.
          ASuite(&AResultat, nullptr);
        });
  };
  // 3. Authentication under the password's fingerprint.
  auto authentifier = [etat, ACanal, ASuite, login, motDePasse, seLoguer](TBytes AOpaque,
                                                                          TypeReponseIdentificationUtilisateur AIdentification) {
    // The fingerprint depends on the random value of the identification reply, so it is computed
    // anew for each login. The last argument is true when the server gave a password comparison
    // mode.
    const TypeMotDePasseChiffre empreinte = CalculerEmpreinteMotDePasseLogin(
        motDePasse, TypeMotDePasseChiffre::CreateHexa(AIdentification.AleaPourEmpreinteMotDePasse),
        !AIdentification.ModeComparaisonMotDePasse.EstVide());
    // One cipher object serves twice: it encrypts the opaque data as the answer to the challenge,
    // then decrypts the reply. The completion's reference keeps it alive in between.
    TRef<IChiffreur> defi = CreerChiffreurDefiAuthentification(login, AIdentification.ModeComparaisonLogin, empreinte);
    const TBytes reponse = defi->Chiffrer(AOpaque);
    etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::AuthentifierUtilisateur, AOpaque, reponse)
        .Puis([ACanal, ASuite, defi, seLoguer](TReponseAppel<TBytes, TBytes, TBytes>& R) {
          if (Echoue(R.Erreur(), ASuite)) return;
          if (R.Resultat().empty())
          {
            // An empty reply is a refusal, not a broken call, so it also counts as a failed
            // attempt.
            ASuite(nullptr, ExceptionDe(ESAEchecAuthentification::Creer()));
            return;
          }
          TypeResultatLoginAS resultat;
          try
          {
            resultat = DecoderReponseAuthentificationAS(ACanal, defi.get(), R.Resultat());
          }
          catch (...)
          {
            // The error must reach ASuite: the continuation is the only way the waiting unlock
            // learns that this login ended.
            ASuite(nullptr, std::current_exception());
            return;
          }
          // Takes the opaque data as the reply returned it, not the bytes sent with the call.
          seLoguer(R.Valeur<0>(), resultat);
        });
  };
  // 1. The server's opaque data, then 2. identification under the login's key.
  etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::InitialiserLogin)
      .Puis([etat, ASuite, login, authentifier](TReponseAppel<TBytes>& R) {
        if (Echoue(R.Erreur(), ASuite)) return;
        const TBytes opaque = R.Resultat();
        if (opaque.empty())
        {
          // Without opaque data no challenge can be built. A plain Exception is used, so the
          // unlock shows the message without counting an attempt.
          ASuite(nullptr, ExceptionDe(Exception(LoadResString(GestionServeurAdministre_RS_DemandeAuthentificationRejetee) +
                                                 "\r\n" + LoadResString(GestionServeurAdministre_RS_DureeBlocage))));
          return;
        }
        const TBytes defi = CreerChiffreurDefiIdentification(login)->Chiffrer(opaque);
        etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::IdentifierUtilisateur, opaque, defi)
            .Puis([ASuite, authentifier](TReponseAppel<TypeReponseIdentificationUtilisateur, TBytes, TBytes>& I) {
              if (Echoue(I.Erreur(), ASuite)) return;
              // The server may have replaced its opaque data.
              authentifier(I.Valeur<0>(), I.Resultat());
            });
      });
}

// Tries to log in without asking the user. ASuite receives true when the password dialog is
// needed, false when the caller may go on. False does not prove that a session exists: without a
// state or the authentication service, the result that comes with it is empty.
void AuthentificationNecessaireAS(const TypeCanalLoginAS& ACanal, bool ACasHeberge,
                                  std::function<void(bool, const TypeResultatLoginAS&)> ASuite)
{
  TEtatServeurAdministre* etat = ACanal.Etat;
  TRef<IInterface> service;
  if (!etat || !etat->ServiceOffert(IServiceASAuthentification::IID))
  {
    // Posted as a completion, so this shortcut answers in the same way as the server calls below.
    PosterCompletionAppel([ASuite] { ASuite(false, TypeResultatLoginAS{}); });
    return;
  }
  // Any failure: the password dialog follows, where a real failure shows.
  const auto necessaire = [ASuite] { ASuite(true, TypeResultatLoginAS{}); };
  // The empty bytes hold the place of the opaque data, read back as Valeur<1> for SeLoguer;
  // Valeur<0> is ACasHeberge itself.
  etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::AuthentificationNecessaire, ACasHeberge, TBytes{})
      .Puis([etat, ACanal, ASuite, necessaire](TReponseAppel<TBytes, bool, TBytes>& R) {
        if (!R.Reussi() || R.Resultat().empty())
        {
          necessaire();
          return;
        }
        // Only a key of exactly 16 bytes is used. With 0 bytes (no key configured) or 15, the
        // default key is taken instead.
        const TBytes cle = ACanal.CleReponse.size() == 16 ? ACanal.CleReponse
                                                          : TBytes(std::begin(cCleReponseAuthentificationParDefaut),
                                                                   std::end(cCleReponseAuthentificationParDefaut));
        TypeResultatLoginAS resultat;
        try
        {
          resultat = DecoderReponseAuthentificationAS(ACanal, CreerChiffreurAesCbc(cle).get(), R.Resultat());
        }
        catch (const std::exception&)
        {
          // A reply encrypted under another key normally ends here: it leads to the dialog with no
          // message, since the password road can still succeed.
          necessaire();
          return;
        }
        etat->Appeler<TServiceAuth>(TypeSujetServeur::Entite, &TServiceAuth::SeLoguer, R.Valeur<1>(), TGUID{}, std::string())
            .Puis([ACanal, ASuite, necessaire, resultat](TReponseAppel<bool, TBytes, TGUID, std::string>& L) mutable {
              if (!L.Reussi())
              {
                necessaire();
                return;
              }
              if (!L.Resultat())
              {
                // A refusal carries the server's own explanation, so it is shown before the
                // dialog; a failed call just above stays silent.
                SignalerErreurSimpleSansTitre(L.Valeur<2>());
                necessaire();
                return;
              }
              resultat.Jeton = L.Valeur<1>();
              PrendreJeton(ACanal, resultat.Jeton);
              ASuite(false, resultat);
            });
      });
}

// Returns empty bytes when the parameter list is not registered; AuthentificationNecessaireAS then
// falls back on the default key.
TBytes CleReponseAuthentificationConsole()
{
  TRef<IListePersistanceParametresApplicatif> liste;
  if (!TSingletonDictionnaireExtensions::TryGetExtension(liste) || !liste) return {};
  TRef<IPersistanceParametresApplicatif> persistance = liste->Persistance(NDS_Application);
  return LireCleReponseAuthentification(persistance.get());
}

// --- the entity's unlock --------------------------------------------------

namespace
{
// Takes the token memory and the response key as they are now. An unlock keeps one channel for all
// its attempts, while RetablirSession builds its own.
TypeCanalLoginAS CanalDe(TGestionServeurAdministreSignale& AGestion)
{
  TypeCanalLoginAS canal;
  canal.Etat = &AGestion.Etat();
  // Used inside the state's completions only: the entity is there.
  TGestionServeurAdministreSignale* gestion = &AGestion;
  canal.ActiverChiffrement = [gestion](const TBytes& ASecret) {
    // The peer is looked up when the secret arrives, not when the channel is built; with no peer
    // at that moment, nothing is activated.
    if (IInterlocuteur* serveur = gestion->InterlocuteurServeur()) ActiverChiffrementCanalOrigine(serveur, ASecret);
  };
  canal.MemorisationJeton = AGestion.MemorisationJeton();
  canal.CleReponse = CleReponseAuthentificationConsole();
  return canal;
}

template <class F>
void NotifierLogin(TGestionServeurAdministre& AGestion, F&& AAppel)
{
  AGestion.AbonnesLogin().Notifier(std::forward<F>(AAppel));
}

// One unlock under way: the silent road, then the password attempts, then what follows a
// success; each step in the completion of the one before (dropped when the entity goes,
// and the entity is looked for again after each dialog).
class TDeverrouillage : public std::enable_shared_from_this<TDeverrouillage>
{
public:
  explicit TDeverrouillage(TGestionServeurAdministreSignale& AGestion)
      : FGestion(&AGestion), FPresence(AGestion.Presence()), FCanal(CanalDe(AGestion))
  {
  }

  // Must be called on an object held by a shared_ptr: the completions capture shared_from_this,
  // and that alone keeps the unlock alive between steps.
  void Demarrer()
  {
    bool casHeberge = false;
    if (FGestion->ModeDeverrouillageSpecial() == MDSH_Kovalin)
    {
      // A yes has two effects: the server is asked for the hosted case, and the creation of a
      // first super-administrator is not proposed afterwards.
      casHeberge = QuestionMessageSimple(LoadResString(GestionServeurAdministre_RS_DeverrouillerIU),
                                         LoadResString(GestionServeurAdministre_RS_SpecialHebergement)) == RMS_Oui;
      // The entity may go while the question is open. Leaving without Finir loses no answer,
      // because the list of waiting callers is a member of the entity.
      if (FPresence.expired()) return;
    }
    auto moi = shared_from_this();
    AuthentificationNecessaireAS(FCanal, casHeberge, [moi, casHeberge](bool ANecessaire, const TypeResultatLoginAS& AResultat) {
      if (!ANecessaire)
      {
        moi->FResultat = AResultat;
        // The silent road alone can lead to the creation; a success by password passes false.
        moi->Reussir(moi->FGestion->CreationSuperAdministrateurProposee() && !casHeberge);
        return;
      }
      moi->Tenter();
    });
  }

private:
  static constexpr int TENTATIVES_MAX = 3;

  // One round of the password dialog, started again from its own completion. FEchecs grows only on
  // authentication refusals: after two refusals and a lost channel it is 2 and the dialog opens
  // again; a third refusal makes it 3 and the next round ends the unlock.
  void Tenter()
  {
    if (FEchecs >= TENTATIVES_MAX)
    {
      Finir(false);
      return;
    }
    std::string login, motDePasse;
    const TypeLoginChiffre& dernier = FGestion->DernierLogin();
    const bool saisi =
        DemanderIdentification({}, {}, dernier.FValeurChiffree.empty() ? std::string() : dernier.Valeur(), login, motDePasse);
    if (FPresence.expired()) return;
    if (!saisi)
    {
      Finir(false);
      return;
    }
    // Kept before the outcome is known, so that after a refusal the dialog opens with the login
    // just typed.
    FGestion->SetDernierLogin(TypeLoginChiffre::Create(login));
    auto moi = shared_from_this();
    LoguerAvecMotDePasseAS(FCanal, login, motDePasse,
                           [moi, login, motDePasse](const TypeResultatLoginAS* AResultat, std::exception_ptr AErreur) {
                             if (AResultat)
                             {
                               moi->FGestion->MemoriserIdentifiants(TypeLoginChiffre::Create(login),
                                                                    TypeMotDePasseChiffre::Create(motDePasse));
                               // Both fields must be set before Reussir, which announces them to
                               // the login's subscribers. After the silent road FLoginSaisi keeps
                               // its default value.
                               moi->FLoginSaisi = TypeLoginChiffre::Create(login);
                               moi->FResultat = *AResultat;
                               moi->Reussir(false);
                               return;
                             }
                             try
                             {
                               std::rethrow_exception(AErreur);
                             }
                             catch (const ESAEchecAuthentification& E)
                             {
                               ++moi->FEchecs;
                               SignalerErreurSimpleSansTitre(E.what());
                             }
                             catch (const std::exception& E)
                             {
                               // Refusals for a while, an unauthentic server, a lost channel: not the user's fault.
                               SignalerErreurSimpleSansTitre(E.what());
                             }
                             // The entity may have gone while the message was shown, so its
                             // presence is tested again before the next round uses it.
                             if (!moi->FPresence.expired()) moi->Tenter();
                           });
  }

  // Logged in while locked: the login's subscribers, then the first super-administrator
  // when the server has none.
  void Reussir(bool ACreerSuperAdministrateur)
  {
    NotifierLogin(*FGestion, [&](IAbonneEvenementLoginServeurAdministre& A) {
      A.SurReussiteLogin(FLoginSaisi, FResultat.Jeton, FResultat.IdentUtilisateur);
    });
    if (!ACreerSuperAdministrateur)
    {
      Deverrouiller();
      return;
    }
    auto moi = shared_from_this();
    FGestion->CreerPremierSuperAdministrateur([moi](const TypeLoginChiffre* ACree) {
      if (!ACree)
      {
        // The creation was abandoned or failed: the entity is locked and the callers hear false,
        // although the silent login had succeeded.
        moi->FGestion->Verrouillage()->AppliquerEtat(true);
        moi->Finir(false);
        return;
      }
      // Copied because ACree points into the creation object, while the completion below runs
      // later.
      const TypeLoginChiffre cree = *ACree;
      // The open session is not the new account's. RetablirSession closes it and logs in with the
      // identifiers the creation has just memorised; true makes it announce that login.
      moi->FGestion->RetablirSession(true, [moi, cree](std::uint32_t) {
        moi->FGestion->SetDernierLogin(cree);
        moi->FLoginSaisi = cree;
        moi->Deverrouiller();
      });
    });
  }

  // The subscribers hear the login first, then the lock opens, and the waiting callers are
  // answered last, when the entity is already unlocked.
  void Deverrouiller()
  {
    NotifierLogin(*FGestion, [&](IAbonneEvenementLoginServeurAdministre& A) { A.SurMemorisationLogin(FLoginSaisi); });
    FGestion->Verrouillage()->SetVerrouille(false);
    Finir(true);
  }

  void Finir(bool AReussi)
  {
    std::vector<std::function<void(bool)>> suites;
    // The list is emptied before the calls, because a non-empty list means an unlock is under way.
    // A continuation that calls Deverrouiller on a locked entity thus starts a new unlock, and its
    // addition does not disturb this loop.
    suites.swap(FGestion->SuitesDeverrouillage());
    for (auto& s : suites)
      if (s) s(AReussi);
  }

  // A bare pointer, usable only while FPresence has not expired: test it after each dialog or
  // message, before touching the entity.
  TGestionServeurAdministreSignale* FGestion;
  std::weak_ptr<void> FPresence;
  TypeCanalLoginAS FCanal;
  TypeResultatLoginAS FResultat;
  TypeLoginChiffre FLoginSaisi;
  int FEchecs = 0;
};
}  // namespace

// On an entity that is not locked, the subscribers get an empty login and ASuite is called before
// the return. Otherwise the answer comes when the unlock under way ends, or never if the entity
// goes first.
void TGestionServeurAdministreSignale::Deverrouiller(std::function<void(bool)> ASuite)
{
  if (!Verrouille())
  {
    NotifierLogin(*this, [](IAbonneEvenementLoginServeurAdministre& A) { A.SurMemorisationLogin(TypeLoginChiffre{}); });
    Verrouillage()->SetVerrouille(false);
    if (ASuite) ASuite(true);
    return;
  }
  // One at a time: a second caller hears how the one under way ends.
  const bool enCours = !FSuitesDeverrouillage.empty();
  // Added even when the caller gave no continuation, since the list's content marks the unlock as
  // under way. The test for an earlier unlock therefore has to be made before this line.
  FSuitesDeverrouillage.push_back(ASuite ? std::move(ASuite) : [](bool) {});
  if (enCours) return;
  // The temporary pointer dies with this statement; the references captured by the completions
  // take over.
  std::make_shared<TDeverrouillage>(*this)->Demarrer();
}

// Logs in again with the memorised identifiers, without any dialog. ASuite receives the user's
// identifier, or 0 when there are no identifiers or the login fails; in both cases the entity is
// locked first.
void TGestionServeurAdministreSignale::RetablirSession(bool ANotifier, std::function<void(std::uint32_t)> ASuite)
{
  TypeLoginChiffre login;
  TypeMotDePasseChiffre motDePasse;
  if (!ExtraireIdentifiants(login, motDePasse))
  {
    Verrouillage()->AppliquerEtat(true);
    if (ASuite) ASuite(0);
    return;
  }
  // Suspended while no session is valid. The completion turns it on again for success and failure
  // alike, and the early return above comes before this line so that it cannot leave it off.
  SetActualisationActive(false);
  // The old token and session must go before the login starts: erased later, the token that
  // PrendreJeton stores would be lost.
  if (MemorisationJeton()) MemorisationJeton()->EffacerJeton();
  GestionSessions().FermerSessionCouranteDeClient();
  TGestionServeurAdministreSignale* moi = this;
  LoguerAvecMotDePasseAS(CanalDe(*this), login.Valeur(), motDePasse.Valeur(),
                         [moi, login, ANotifier, ASuite](const TypeResultatLoginAS* AResultat, std::exception_ptr) {
                           if (AResultat && ANotifier)
                             NotifierLogin(*moi, [&](IAbonneEvenementLoginServeurAdministre& A) {
                               A.SurReussiteLogin(login, AResultat->Jeton, AResultat->IdentUtilisateur);
                             });
                           moi->SetActualisationActive(true);
                           // Silent by design: the entity locks again and the next unlock asks.
                           if (!AResultat) moi->Verrouillage()->AppliquerEtat(true);
                           // Called last, once refreshing is active again and a failed login has
                           // locked the entity, so the continuation sees the final state.
                           if (ASuite) ASuite(AResultat ? AResultat->IdentUtilisateur : 0);
                         });
}

namespace
{
// The first super-administrator: the dialog, the server's creation, the dialog again with
// the values typed after a refusal.
class TCreationSuperAdministrateur : public std::enable_shared_from_this<TCreationSuperAdministrateur>
{
public:
  using TService = IServiceASGestionUtilisateurs;
  // ASuite gets the new login, or null when the user gives up or the password options cannot be
  // obtained. It is not called if the entity goes while the dialog is open.
  TCreationSuperAdministrateur(TGestionServeurAdministreSignale& AGestion, std::function<void(const TypeLoginChiffre*)> ASuite)
      : FGestion(&AGestion), FPresence(AGestion.Presence()), FSuite(std::move(ASuite))
  {
  }

  void Demarrer()
  {
    auto moi = shared_from_this();
    // The password rules come from the server before the dialog opens. The 0 and the default
    // options are places for outputs, read back as Valeur<0> and Valeur<1>.
    FGestion->Etat()
        .Appeler<TService>(TypeSujetServeur::Entite, &TService::RecupererOptionsGenerationMotDePasse, std::int32_t{0},
                           TypeOptionsGenerationMotDePasse{})
        .Puis([moi](TReponseAppel<void, std::int32_t, TypeOptionsGenerationMotDePasse>& R) {
          if (!R.Reussi())
          {
            SignalerErreurSimpleSansTitre(R.MessageErreur());
            moi->FSuite(nullptr);
            return;
          }
          moi->FTailleMin = R.Valeur<0>();
          moi->FOptions = R.Valeur<1>();
          moi->Demander();
        });
  }

private:
  void Demander()
  {
    // The dialog works on the fields themselves, so what was typed is still there when a refusal
    // opens it again.
    const bool saisi = SaisirNouvelUtilisateur(LoadResString(GestionServeurAdministre_RS_TitreNouvelUser),
                                               LoadResString(GestionServeurAdministre_RS_Explication), FOptions, FTailleMin,
                                               FGestion->InformationApplicationServeur(), FNom, FPrenom, FLogin, FMotDePasse);
    if (FPresence.expired()) return;
    if (!saisi)
    {
      FSuite(nullptr);
      return;
    }
    auto moi = shared_from_this();
    FGestion->Etat()
        .Appeler<TService>(TypeSujetServeur::Entite, &TService::CreerPremierSuperAdministrateur, FNom, FPrenom, FLogin,
                           FMotDePasse)
        .Puis([moi](TReponseAppel<void, std::string, std::string, TypeLoginChiffre, TypeMotDePasseChiffre>& C) {
          if (!C.Reussi())
          {
            SignalerErreurSimpleSansTitre(C.MessageErreur());
            // No limit on the number of tries here: the rounds end with a success, a cancelled
            // dialog or the entity's departure.
            if (!moi->FPresence.expired()) moi->Demander();
            return;
          }
          // Memorised before the continuation runs, because the unlock's continuation calls
          // RetablirSession at once and that reads the identifiers.
          moi->FGestion->MemoriserIdentifiants(moi->FLogin, moi->FMotDePasse);
          // Points to a member of this object, which may die once the completion is released: the
          // receiver copies the login to keep it.
          moi->FSuite(&moi->FLogin);
        });
  }

  TGestionServeurAdministreSignale* FGestion;
  std::weak_ptr<void> FPresence;
  std::function<void(const TypeLoginChiffre*)> FSuite;
  std::int32_t FTailleMin = 0;
  TypeOptionsGenerationMotDePasse FOptions;
  std::string FNom, FPrenom;
  TypeLoginChiffre FLogin = TypeLoginChiffre::Create({});
  TypeMotDePasseChiffre FMotDePasse = TypeMotDePasseChiffre::Create({});
};
}  // namespace

void TGestionServeurAdministreSignale::CreerPremierSuperAdministrateur(std::function<void(const TypeLoginChiffre*)> ASuite)
{
  std::make_shared<TCreationSuperAdministrateur>(*this, std::move(ASuite))->Demarrer();
}
