/*
 * Plays the main server's login, callback and user-base services for the relay linked to the
 * simulator. The simulator passes each request to Servir, which reads callback and stream requests
 * by hand and lets the proxy list invoke the rest on the same object. A login runs through
 * InitialiserLogin, IdentifierUtilisateur, AuthentifierUtilisateur and SeLoguer, where each step
 * after the first checks what the earlier ones left. The outer class reads and sets the same state
 * under FVerrou. For a notice to the relay, it builds the callback message under that lock and
 * sends it once the lock is free.
 */
#include "tools/ServeurPrincipalSimule.h"

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <map>

#include "framework/core/Chaines.h"
#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ImplFournisseurEvenementDeconnexion.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "framework/transport/Chiffrement.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/Utilisateurs.h"
#include "framework/database/net/CallbackFinFabricationFlux.h"
#include "tools/BasePublieeServeurPrincipal.h"
#include "tools/ServeurBaseUtilisateursSimule.h"
#include "tools/SimulateurServeurPrincipal.h"

// The serving object: one login dialogue at a time, the relay's link being one.
class TServicesLoginSimules : public TServiceInvocable,
                              public virtual IServiceLoginKovalin,
                              public virtual IServiceSignalementCallbackPasserelle,
                              public virtual IServiceSignalementCallbackRaisonDeconnexion,
                              public virtual IServiceRecupBaseUtilisateurs
{
  KV_INTERFACES(IServiceLoginKovalin, IServiceLogin, IServiceSignalementCallbackPasserelle,
                IServiceSignalementCallbackRaisonDeconnexion, IServiceRecupBaseUtilisateurs)

public:
  using Heritee = TServiceInvocable;
  // The base class receives the address of FListe before that member is built, so its constructor
  // may keep the pointer but must not use the list. DefinirProxies fills the list later.
  explicit TServicesLoginSimules(TSimulateurServeurPrincipal& ASimulateur)
      : TServiceInvocable(&FListe), FSimulateur(ASimulateur), FBase(NouveauRef<TServeurBaseUtilisateursSimule>())
  {
  }

  void DefinirProxies() override
  {
    // Its disconnection notices' reader goes with its proxies (the notices themselves
    // leave as bytes: Notifier).
    TRef<IInfoServiceInvocable> notices = DescriptionService(TypeInfo<INotifCSDeconnexion>());
    for (const char* m : {"SurDeconnexionImminente", "SurDeconnecteClient"})
      notices->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    FNotifications.AjouterProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(notices.get(), 0xFFFFFFFFu, true).get(),
                                apiProxyDelencheInvocateur);
    CreerServiceInvocable<TServiceGestionProxies>(&FListe, &FNotifications, nullptr, nullptr);
    // Before the channel has its key, the dialogue goes under the default one.
    TRef<IInfoServiceInvocable> login = RecenserInterface<IServiceLoginKovalin>();
    // These three steps come before the key exists. AuthentifierUtilisateur sets it, so SeLoguer,
    // the fourth step, already travels under it.
    for (const char* m : {"InitialiserLogin", "IdentifierUtilisateur", "AuthentifierUtilisateur"})
      if (TInfoMethodeServiceInvocable* i = login->TrouverMethode(m)) i->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    // IServiceRecupBaseUtilisateurs is left out on purpose of this list: PublierBase adds it, and
    // until then Servir returns nothing for it.
    RecenserInterface<IServiceSignalementCallbackPasserelle>();
    RecenserInterface<IServiceSignalementCallbackRaisonDeconnexion>();
  }

  // On the simulator's thread.
  std::optional<TBytesPair> Servir(const TMessagePair& AMessage, const TRequeteLue& ARequete)
  {
    // The wait comes before FVerrou is taken. Otherwise a held login would also block each
    // accessor that needs that lock, and the test could not look at the state meanwhile.
    if (ARequete.Service == IServiceLoginKovalin::IID || ARequete.Service == IServiceLogin::IID) AttendreRelache();
    std::lock_guard l(FVerrou);
    // The pointer is good only while this request is handled; the guard below clears it on every
    // way out, exceptions included.
    FRequete = &AMessage;
    struct TFin
    {
      const TMessagePair*& R;
      ~TFin() { R = nullptr; }
    } fin{FRequete};
    // An empty optional means that the service is not in the list. The empty TBytesPair returned
    // further down is different: it is an answer without a result.
    if (!FListe.ProxyRecense(ARequete.Service)) return std::nullopt;
    // A callback travels as the number of its exchange: kept with the caller's endpoint.
    if (ARequete.Service == IServiceSignalementCallbackPasserelle::IID)
    {
      // The parameters are 16 bytes of identifier followed by a 4-byte little-endian exchange
      // number, 20 in all.
      if (ARequete.Parametres.size() != 20) throw Exception(std::string("Paramètres de la passerelle illisibles"));
      // Counted after the size check and before the refusal, so a refused declaration counts and
      // an unreadable one does not.
      ++FNbDeclarations;
      if (FRefuserPasserelle || FRefuserPasserelles)
      {
        // The single refusal is used up here, even when the lasting one is set as well.
        // FRefuserPasserelles stays until the test withdraws it.
        FRefuserPasserelle = false;
        throw Exception(std::string("Passerelle refusée par le serveur principal simulé"));
      }
      FIdPasserelle = TGUID::DepuisOctets(ARequete.Parametres.data());
      // The caller's endpoint and the exchange number are together the address of the callback,
      // which MessageRappel uses later. A new declaration replaces the former one.
      FPasserelle = {AMessage.Source, LireI32LE(ARequete.Parametres.data() + 16)};
      return TBytesPair{};
    }
    if (ARequete.Service == IServiceSignalementCallbackRaisonDeconnexion::IID)
    {
      if (ARequete.Parametres.size() != 4) throw Exception(std::string("Paramètres du rappel illisibles"));
      FRaison = {AMessage.Source, LireI32LE(ARequete.Parametres.data())};
      return TBytesPair{};
    }
    if (ARequete.Service == IServiceRecupBaseUtilisateurs::IID) return FabriquerFlux(AMessage, ARequete);
    // As an endpoint passes it on: the request bit goes, silent routing comes.
    return FListe.InvoquerService(ARequete.Service, ARequete.Indice, ARequete.Parametres, {}, nullptr, nullptr,
                                  {AMessage.Source, (AMessage.Autorisations & ~AUT_Requete) | AUT_RoutageSilencieux});
  }

  // A held login dialogue waits here, on the simulator's thread (at most 30 s, so that a
  // forgotten release cannot hang a test).
  void AttendreRelache()
  {
    std::unique_lock l(FVerrouRetenue);
    if (!FRetenir) return;
    // Counts arrivals, not the calls waiting now: it is not lowered on release, so a second hold
    // that catches a call brings it to 2.
    ++FNbRetenus;
    FRelache.notify_all();
    // The predicate makes a stray wake-up harmless. After 30 seconds the call goes on although
    // FRetenir is still true, and the next login call is held again.
    FRelache.wait_for(l, std::chrono::seconds(30), [this] { return !FRetenir; });
  }

  void Retenir(bool ARetenir)
  {
    std::lock_guard l(FVerrouRetenue);
    FRetenir = ARetenir;
    // Sent for both values: with true, a waiting thread wakes, finds its condition unmet and
    // sleeps again.
    FRelache.notify_all();
  }

  int NbRetenus() const
  {
    std::lock_guard l(FVerrouRetenue);
    return FNbRetenus;
  }

  void SurLien(bool AOuvert)
  {
    std::lock_guard l(FVerrou);
    // The reset below runs at the opening of a link and at its end, so after a cut Authentifie and
    // PasserelleDeclaree turn false at once. The counters, the planned refusals and the
    // credentials left by services are kept.
    if (!AOuvert) ++FNbLiensTermines;
    // A new link starts from nothing: no dialogue, no key, no callbacks.
    FBloc.clear();
    FIdentifie = 0;
    FAuthentifie = false;
    FLogue = false;
    FPasserelle = {};
    FRaison = {};
    FIdPasserelle = TGUID{};
  }

  // --- IServiceLogin
  TBytes InitialiserLogin(TypeGenreApplicationKovalin, TypeProduitKovalin, TypeModeDeLogin, TypeMethodeDeLogin AMethodeLogin,
                          const std::string& AGUIDService, TypeGenreBaseDemandee, const std::string&, std::uint32_t) override
  {
    ++FNbInitialisations;
    // The block has two uses: the opaque data that the later steps must bring back unchanged, and
    // the clear text that both challenge answers must decipher to. A refusal is an empty block, on
    // which IdentifierUtilisateur throws.
    FBloc = FRefuserInitialisation ? TBytes{} : TableauAleatoire(32);
    FIdentifie = 0;
    FAuthentifie = false;
    // A service logging in on its own looks for the credentials it left here.
    FService = AMethodeLogin == ML_ServiceAuto ? AGUIDService : std::string();
    FParService = false;
    return FBloc;
  }

  TypeResultatReponseLogin SeLoguer(TypeStatutConnexion AStatutDemande, TypeDemandeJeton, const TGUID&, const TypeMotDePasseChiffre&,
                                    const std::vector<TypeMotDePasseChiffre>&, const TypeMotDePasseChiffre&, const TBytes& ADonneesOpaques,
                                    TypeStatutConnexion& AStatutObtenu, bool& ARetrogradeEnConsult, TGUID& AJetonObtenu,
                                    TypeInfosIHMSecurisationCompte&) override
  {
    ARetrogradeEnConsult = false;
    // Set first, so each refusal below leaves the caller with no status.
    AStatutObtenu = NonAutorise;
    // A login that is not authenticated, or that brings back another block, is refused before the
    // planned result is looked at. DefinirResultatLogin therefore acts only on a login whose
    // password was accepted.
    if (!FAuthentifie || ADonneesOpaques != FBloc) return RRL_MotDePasseIncorrect;
    if (FResultatLogin != RRL_LoginOk) return FResultatLogin;
    switch (AStatutDemande)
    {
      case DemandeModifRestreinte: AStatutObtenu = AutoriseModifRestreinte; break;
      case DemandeConsult: AStatutObtenu = AutoriseConsult; break;
      // Any other request obtains AutoriseModif. No request is lowered here, which is why
      // ARetrogradeEnConsult stays false.
      default: AStatutObtenu = AutoriseModif; break;
    }
    AJetonObtenu = TKVFactoryGUID::NouveauGUID();
    FLogue = true;
    ++FNbLogins;
    return RRL_LoginOk;
  }

  void SeDeloguer(const TGUID&) override
  {
    // The token is not compared, as the link carries one dialogue. The gateway and reason
    // callbacks stay declared; the reset in SurLien is what clears them.
    FLogue = false;
    FAuthentifie = false;
    ++FNbDelogues;
    // The channel's key goes: the next dialogue starts under the default one.
    FSimulateur.DefinirCleCanal({});
  }

  // --- IServiceLoginKovalin
  TypeReponseIdentificationUtilisateurLoginKovalin IdentifierUtilisateur(TBytes& ADonneesOpaquesLogin,
                                                                         const TBytes& AReponseDefiIdentification) override
  {
    TypeReponseIdentificationUtilisateurLoginKovalin r;
    // Cleared first, so a failed identification does not leave the account of an earlier attempt
    // in place.
    FIdentifie = 0;
    // The test for an empty block matters: after a refused initialisation or a new link FBloc is
    // empty, and empty opaque data would otherwise be equal to it.
    if (FBloc.empty() || ADonneesOpaquesLogin != FBloc) throw Exception(std::string("Login non initialisé"));
    FParService = false;
    // Credentials left by the service are tried first. If they do not match the answer, the search
    // goes on with the ordinary accounts.
    if (auto it = FComptesServices.find(FService); !FService.empty() && it != FComptesServices.end())
    {
      TBytes clair;
      if (CreerChiffreurDefiIdentification(it->second.Login)->TenterDechiffrer(AReponseDefiIdentification, clair) && clair == FBloc)
      {
        // The account is the one that was logged in when the service stored its credentials, so a
        // login by service ends as that user.
        FIdentifie = it->second.Ident;
        FParService = true;
        r.ModeComparaisonLogin = it->second.Login.FModeComparaison;
        const TBytes alea = TableauAleatoire(16);
        // No salt is stored with a service's credentials, so a fresh one fills the field.
        // Authentication then uses the stored fingerprint as it is.
        r.AleaPourEmpreinteMotDePasse = TypeMotDePasseChiffre::Create(OctetsEnHexa(alea.data(), alea.size())).EnHexa();
        return r;
      }
    }
    // The login itself is not sent. Each account's login makes a cipher in turn, and the first one
    // that turns the answer back into FBloc names the user. Comparing the text is needed as well
    // as deciphering it, since only the exact block proves a match.
    for (std::uint32_t n : FBase->Base().Utilisateurs()->ListeNumeros())
    {
      TypeUtilisateur u;
      FBase->Base().Utilisateurs()->Lire(n, u);
      TBytes clair;
      if (CreerChiffreurDefiIdentification(u.SecretAuthentification.Login)->TenterDechiffrer(AReponseDefiIdentification, clair) &&
          clair == FBloc)
      {
        // Ident is kept, not the row number n, because LireUtilisateur searches by Ident.
        FIdentifie = u.Ident;
        r.ModeComparaisonLogin = u.SecretAuthentification.Login.FModeComparaison;
        r.ModeComparaisonMotDePasse = u.SecretAuthentification.GetModeComparaisonMotDePasse();
        r.AleaPourEmpreinteMotDePasse = u.SecretAuthentification.GetAlea().EnHexa();
        return r;
      }
    }
    // An unknown login learns nothing: a salt like any other, and authentication fails.
    const TBytes alea = TableauAleatoire(16);
    // FIdentifie is still 0 here, which makes AuthentifierUtilisateur return its empty refusal.
    r.AleaPourEmpreinteMotDePasse = TypeMotDePasseChiffre::Create(OctetsEnHexa(alea.data(), alea.size())).EnHexa();
    return r;
  }

  TBytes AuthentifierUtilisateur(TBytes& ADonneesOpaquesLogin, const TBytes& AReponseDefiAuthentification) override
  {
    FAuthentifie = false;
    TypeUtilisateur u;
    // Empty bytes are the refusal. The account is read again here, so one deleted since the
    // identification is refused too.
    if (FIdentifie == 0 || ADonneesOpaquesLogin != FBloc || !LireUtilisateur(FIdentifie, u)) return {};
    // The cipher comes from the login, its comparison mode and the password's fingerprint, taken
    // from the service's credentials or from the account. FParService is set only after FService
    // was found in the map, so the lookups by key add no entry.
    TRef<IChiffreur> chiffreur =
        FParService ? CreerChiffreurDefiAuthentification(FComptesServices[FService].Login,
                                                         FComptesServices[FService].Login.FModeComparaison,
                                                         FComptesServices[FService].Empreinte)
                    : CreerChiffreurDefiAuthentification(u.SecretAuthentification.Login,
                                                         u.SecretAuthentification.Login.FModeComparaison,
                                                         u.SecretAuthentification.GetEmpreinteNumerique());
    TBytes clair;
    if (!chiffreur->TenterDechiffrer(AReponseDefiAuthentification, clair) || clair != FBloc) return {};
    TypeReponseAuthentificationUtilisateur r;
    r.SecretChiffrement = TableauAleatoire(16);
    r.GenreUtilisateur = 0;
    r.IdentUtilisateur = u.Ident;
    FAuthentifie = true;
    // Kept apart from FIdentifie, which the next dialogue clears; MemoriserInfosLoginService needs
    // to know who is logged in.
    FIdentLogue = u.Ident;
    if (FParService) ++FNbLoginsParService;
    // The relay enciphers its channel with the secret from its next message on.
    FSimulateur.DefinirCleCanal(r.SecretChiffrement);
    // The answer leaves under the cipher that read the challenge, so the relay opens it with the
    // same login and fingerprint and finds the channel secret inside.
    return chiffreur->Chiffrer(EcrireReponseAuthentificationUtilisateur(r));
  }

  void GetJetonLogin(TypeGenreSession, TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion&, TypeStatutConnexion,
                     TypeStatutConnexion, std::uint8_t, std::uint32_t, TypeProtocoleLogin, TypeModeDeLogin, bool AAttribuerNouveauJeton,
                     bool, const std::string&, TGUID& AJetonLogin) override
  {
    if (!FLogue) throw Exception(std::string("Relais non logué"));
    // A token that the caller already holds is kept, unless it asks for a new one or the token is
    // nil.
    if (AAttribuerNouveauJeton || AJetonLogin.EstNul()) AJetonLogin = TKVFactoryGUID::NouveauGUID();
  }

  void FermerSessionUtilisateurDId(const TGUID&) override {}

  void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                  const TypeMotDePasseChiffre& AEmpreinteNumerique) override
  {
    // Storing again under the same service name replaces the earlier credentials. A refusal leaves
    // them as they were.
    if (!FLogue) throw Exception(std::string("Relais non logué"));
    if (FRefuserMemorisation) throw Exception(std::string("Mémorisation refusée par le serveur principal simulé"));
    // The service's own credentials, for the account that is logged in.
    FComptesServices[AIdentService] = {ALogin, AEmpreinteNumerique, FIdentLogue};
  }

  // --- handled in Servir (their callbacks travel as exchange numbers)
  void SignalerNouvellePasserelleLogin(const TGUID&, const TRef<ICallbackPasserelleLogin>&) override {}
  void FournirCallback(const TRef<ICallbackRaisonDeconnexion>&) override {}
  void FabriquerFluxBaseUtilisateurs(const TRef<ICallbackFinFabricationFlux>&) override {}

  // --- the published user base
  void PublierBase(const std::string& ADossier)
  {
    // A second call changes nothing, even with another folder. The caller holds FVerrou, since a
    // request may be using the list.
    if (FBasePubliee) return;
    FBasePubliee = std::make_unique<TBasePublieeServeurPrincipal>(&FListe, ADossier, FBase.get());
    RecenserInterface<IServiceRecupBaseUtilisateurs>();
  }

  // The base's stream goes to the callback before the call's answer, as a main server
  // calls it back while the call runs; the stream holds the accounts as they are now.
  std::optional<TBytesPair> FabriquerFlux(const TMessagePair& AMessage, const TRequeteLue& ARequete)
  {
    if (!FBasePubliee) return std::nullopt;
    if (!FLogue) throw Exception(std::string("Relais non logué"));
    if (ARequete.Parametres.size() != 4) throw Exception(std::string("Paramètres de la fabrication illisibles"));
    std::string erreur;
    TBytes flux;
    try
    {
      // A failed build is not a failed call: the error's text goes to the callback with an empty
      // stream, and the call itself gets its normal answer.
      flux = FBasePubliee->Construire(*FBase);
    }
    catch (const std::exception& E)
    {
      erreur = E.what();
    }
    // Failed builds count too, and so do those whose callback number is 0.
    ++FNbFluxFabriques;
    std::optional<TMessagePair> m = MessageRappel<ICallbackFinFabricationFlux>(
        {AMessage.Source, LireI32LE(ARequete.Parametres.data())},
        [&](ICallbackFinFabricationFlux& C) { C.FinFabricationFlux(erreur, flux, {}); });
    // With exchange number 0 there is no callback to call: m is empty and nothing is sent.
    if (m) FSimulateur.EnvoyerAvantReponse(std::move(*m));
    return TBytesPair{};
  }

  bool LireUtilisateur(std::uint32_t AIdent, TypeUtilisateur& AUtilisateur)
  {
    // Reads the rows one by one into AUtilisateur. When the result is false it may hold the last
    // row read, so use it only after true. The caller holds FVerrou.
    for (std::uint32_t n : FBase->Base().Utilisateurs()->ListeNumeros())
    {
      FBase->Base().Utilisateurs()->Lire(n, AUtilisateur);
      if (AUtilisateur.Ident == AIdent) return true;
    }
    return false;
  }

  // A call of the callback kept as ARappel, for the simulator's thread to send.
  template <class I>
  std::optional<TMessagePair> MessageRappel(const std::pair<TGUID, std::int32_t>& ARappel,
                                            const std::function<void(I&)>& AAppel)
  {
    // 0 is the number that FPasserelle and FRaison start with and go back to on each change of the
    // link: no callback is known.
    if (ARappel.second == 0) return std::nullopt;
    // AAppel runs against a recording proxy: the method is not carried out, but its index and
    // parameters are captured to make the message.
    const TAppelEnregistre a = EnregistrerAppel(TypeInfo<I>(), [&](IInterface* AProxy) { AAppel(*Supports<I>(AProxy)); });
    TMessagePair m;
    // The direction is the reverse of the declaration: the simulator is the source, the endpoint
    // that declared the callback is the target, and the exchange number says which callback is
    // meant.
    m.Source = FSimulateur.FIdInterlocuteur;
    m.Cible = ARappel.first;
    m.Echange = ARappel.second;
    // The receiving proxy checks the options its description declares.
    TRef<IInfoServiceInvocable> description = DescriptionService(TypeInfo<I>());
    m.Autorisations = AUT_Requete | AUT_Rappel | AUT_SansReponse | AUT_RoutageSilencieux | description->GetAutorisationsSpeciales() |
                      description->GetMethode(a.Indice)->AutorisationsSpeciales();
    m.Corps = CorpsRequete(I::IID, a.Indice, a.Parametres);
    return m;
  }

  // FVerrou covers the state shared by the simulator's thread and the test's. FVerrouRetenue
  // covers FRetenir and FNbRetenus alone, and the two are not held together.
  mutable std::mutex FVerrou;
  mutable std::mutex FVerrouRetenue;
  std::condition_variable FRelache;
  bool FRetenir = false;
  // Atomic because the FRetardReponse hook reads it without FVerrou.
  std::atomic<int> FRetardIdentificationMs{0};
  int FNbRetenus = 0;
  TSimulateurServeurPrincipal& FSimulateur;
  TListeProxiesServicesInvocables FListe;
  TGestionnaireInvocateursMultiplesCS FNotifications;
  TRef<TServeurBaseUtilisateursSimule> FBase;
  const TMessagePair* FRequete = nullptr;
  TBytes FBloc;
  std::uint32_t FIdentifie = 0;
  std::uint32_t FIdentLogue = 0;
  bool FAuthentifie = false;
  struct TCompteService
  {
    TypeLoginChiffre Login;
    TypeMotDePasseChiffre Empreinte;
    std::uint32_t Ident = 0;
  };
  std::map<std::string, TCompteService> FComptesServices;
  // Empty unless the current dialogue was opened with ML_ServiceAuto; it is the key into
  // FComptesServices.
  std::string FService;
  bool FParService = false;
  bool FRefuserMemorisation = false;
  int FNbLoginsParService = 0;
  bool FLogue = false;
  int FNbLogins = 0;
  int FNbDelogues = 0;
  int FNbInitialisations = 0;
  int FNbLiensTermines = 0;
  bool FRefuserInitialisation = false;
  bool FRefuserPasserelle = false;
  bool FRefuserPasserelles = false;
  int FNbDeclarations = 0;
  TypeResultatReponseLogin FResultatLogin = RRL_LoginOk;
  TGUID FIdPasserelle;
  std::pair<TGUID, std::int32_t> FPasserelle{TGUID{}, 0};
  std::pair<TGUID, std::int32_t> FRaison{TGUID{}, 0};
  std::unique_ptr<TBasePublieeServeurPrincipal> FBasePubliee;
  int FNbFluxFabriques = 0;
};

TServeurPrincipalSimule::TServeurPrincipalSimule(TSimulateurServeurPrincipal& ASimulateur)
    : FSimulateur(ASimulateur), FServices(CreerServiceInvocable<TServicesLoginSimules>(ASimulateur))
{
  // The hooks below keep this bare pointer. It stays good because the destructor stops the
  // simulator and clears the hooks before FServices goes.
  TServicesLoginSimules* s = FServices.get();
  FSimulateur.FServir = [s](const TMessagePair& M, const TRequeteLue& R) { return s->Servir(M, R); };
  FSimulateur.FSurLien = [s](bool A) { s->SurLien(A); };
  FSimulateur.FRetardReponse = [s](const TRequeteLue& R) {
    // The method's index is worked out once, at the first call. The delay then applies to the
    // identification step alone; other requests get 0.
    static const std::int32_t identification = IndiceMethodeService<IServiceLoginKovalin>(&IServiceLoginKovalin::IdentifierUtilisateur);
    return R.Service == IServiceLoginKovalin::IID && R.Indice == identification ? s->FRetardIdentificationMs.load() : 0;
  };
}

TServeurPrincipalSimule::~TServeurPrincipalSimule()
{
  // The simulator may still run: it stops before its services go.
  FSimulateur.Arreter();
  // Cleared once the simulator has stopped, so no thread is calling them. The simulator is held by
  // reference and outlives this object, so it must not keep their pointer.
  FSimulateur.FServir = nullptr;
  FSimulateur.FSurLien = nullptr;
  FSimulateur.FRetardReponse = nullptr;
  // The proxies keep the serving object: the list goes first.
  FServices->FListe.Vider();
}

void TServeurPrincipalSimule::PublierBase(const std::string& ADossier)
{
  std::lock_guard l(FServices->FVerrou);
  FServices->PublierBase(ADossier);
  // The base's endpoint is the main server's own: copies bind to it.
  FSimulateur.FFonctions |= FONCTIONS_BASE_PUBLIEE_SIMULEE;
}

int TServeurPrincipalSimule::AppelsChiffrementAsym() const
{
  std::lock_guard l(FServices->FVerrou);
  // The count belongs to the published base, so it is 0 until PublierBase is called.
  return FServices->FBasePubliee ? FServices->FBasePubliee->AppelsChiffrementAsym() : 0;
}

int TServeurPrincipalSimule::NbFluxFabriques() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbFluxFabriques;
}

std::uint32_t TServeurPrincipalSimule::AjouterCompte(const std::string& ANom, const std::string& ALogin, const std::string& AMotDePasse)
{
  std::lock_guard l(FServices->FVerrou);
  TBaseXiUTI& base = FServices->FBase->Base();
  TypeUtilisateur u;
  base.Utilisateurs()->Defaut(u);
  u.Nom = ANom;
  u.SecretAuthentification.Convertir(TypeLoginChiffre::Create(ALogin), TypeMotDePasseChiffre::Create(AMotDePasse), false, false, {},
                                     0);
  // The row goes straight into the base, not through the Creer that tells the followers, so add
  // accounts before a copy is made.
  base.Utilisateurs()->CreerArticle(u);
  // This is the Ident that Empreinte expects, not a row number from ListeNumeros.
  return u.Ident;
}

TypeMotDePasseChiffre TServeurPrincipalSimule::Empreinte(std::uint32_t AIdent)
{
  std::lock_guard l(FServices->FVerrou);
  TypeUtilisateur u;
  if (!FServices->LireUtilisateur(AIdent, u)) throw Exception(std::string("Compte inconnu"));
  return u.SecretAuthentification.GetEmpreinteNumerique();
}

void TServeurPrincipalSimule::AvecBase(const std::function<void(TServeurBaseUtilisateursSimule&)>& AAction)
{
  std::lock_guard l(FServices->FVerrou);
  // The action runs with FVerrou held. It must not call a method of this class that takes the
  // lock, as a std::mutex cannot be taken twice by one thread, and requests from the relay wait
  // until it ends.
  AAction(*FServices->FBase);
}

int TServeurPrincipalSimule::NbLoginsParService() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbLoginsParService;
}

bool TServeurPrincipalSimule::CompteServiceMemorise(const std::string& AIdentService, TypeLoginChiffre& ALogin) const
{
  std::lock_guard l(FServices->FVerrou);
  auto it = FServices->FComptesServices.find(AIdentService);
  if (it == FServices->FComptesServices.end()) return false;
  // Written only when the service is known; otherwise ALogin keeps the caller's value.
  ALogin = it->second.Login;
  return true;
}

void TServeurPrincipalSimule::RefuserMemorisationService(bool ARefuser)
{
  std::lock_guard l(FServices->FVerrou);
  FServices->FRefuserMemorisation = ARefuser;
}

void TServeurPrincipalSimule::DefinirRefusInitialisation(bool ARefuser)
{
  std::lock_guard l(FServices->FVerrou);
  FServices->FRefuserInitialisation = ARefuser;
}

void TServeurPrincipalSimule::RefuserProchainePasserelle()
{
  std::lock_guard l(FServices->FVerrou);
  FServices->FRefuserPasserelle = true;
}

void TServeurPrincipalSimule::DefinirRefusPasserelle(bool ARefuser)
{
  std::lock_guard l(FServices->FVerrou);
  FServices->FRefuserPasserelles = ARefuser;
}

int TServeurPrincipalSimule::NbDeclarationsPasserelle() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbDeclarations;
}

// Uses the separate lock, so a login can be released whatever the state of FVerrou.
void TServeurPrincipalSimule::RetenirLogin(bool ARetenir) { FServices->Retenir(ARetenir); }

void TServeurPrincipalSimule::RetarderIdentification(int ADelaiMs) { FServices->FRetardIdentificationMs = ADelaiMs; }

int TServeurPrincipalSimule::NbLoginsRetenus() const { return FServices->NbRetenus(); }

void TServeurPrincipalSimule::DefinirResultatLogin(TypeResultatReponseLogin A)
{
  std::lock_guard l(FServices->FVerrou);
  // Stays in force for the following logins until it is set again; RRL_LoginOk restores
  // acceptance.
  FServices->FResultatLogin = A;
}

bool TServeurPrincipalSimule::Authentifie() const
{
  std::lock_guard l(FServices->FVerrou);
  // Reports FLogue, not FAuthentifie: an accepted password is not enough, SeLoguer must have
  // succeeded as well.
  return FServices->FLogue;
}

int TServeurPrincipalSimule::NbLogins() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbLogins;
}

int TServeurPrincipalSimule::NbInitialisations() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbInitialisations;
}

int TServeurPrincipalSimule::NbLiensTermines() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbLiensTermines;
}

int TServeurPrincipalSimule::NbDelogues() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FNbDelogues;
}

bool TServeurPrincipalSimule::PasserelleDeclaree() const
{
  std::lock_guard l(FServices->FVerrou);
  // A refused declaration leaves the former one in place, so this can stay true after a refusal.
  return FServices->FPasserelle.second != 0;
}

TGUID TServeurPrincipalSimule::IdPasserelle() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FIdPasserelle;
}

bool TServeurPrincipalSimule::CallbackRaisonRecu() const
{
  std::lock_guard l(FServices->FVerrou);
  return FServices->FRaison.second != 0;
}

std::optional<TMessagePair> TServeurPrincipalSimule::MessageLoginClient(const TLoginRelayeSimule& ALogin)
{
  std::lock_guard l(FServices->FVerrou);
  // Builds the message without sending it, so the caller chooses the moment. The result is empty
  // while no gateway is declared. Product, kind, version and requested status are fixed; the rest
  // comes from ALogin.
  return FServices->MessageRappel<ICallbackPasserelleLogin>(FServices->FPasserelle, [&](ICallbackPasserelleLogin& C) {
    C.SignalerReponseLoginClient(ALogin.IdInterlocuteur, ALogin.NomPoste, PKV_MIRELTO, GAI_Client, TypeVersion{1, 0, 0, 0},
                                 DemandeModif, ALogin.StatutObtenu, false, 0, ALogin.IdentUtilisateur, PL_Kovalin,
                                 ML_ModeAdministratif, ALogin.Jeton, ALogin.Relogin);
  });
}

bool TServeurPrincipalSimule::SignalerLoginClient(const TLoginRelayeSimule& ALogin)
{
  // The lock is taken and freed inside this call, so the send below runs without it.
  std::optional<TMessagePair> m = MessageLoginClient(ALogin);
  if (!m) return false;
  FSimulateur.EnvoyerMessageAuRelais(std::move(*m));
  return true;
}

bool TServeurPrincipalSimule::SignalerClientDelogue(const TGUID& AIdInterlocuteur, const std::vector<TGUID>& ASessions)
{
  std::optional<TMessagePair> m;
  {
    // The inner block frees FVerrou before the send, because the simulator's thread needs that
    // lock in Servir.
    std::lock_guard l(FServices->FVerrou);
    m = FServices->MessageRappel<ICallbackPasserelleLogin>(
        FServices->FPasserelle, [&](ICallbackPasserelleLogin& C) { C.SignalerClientDelogue(AIdInterlocuteur, ASessions); });
  }
  // False means that no gateway is declared. True means that the message was handed over, not that
  // the relay acted on it, since the callback asks for no reply.
  if (!m) return false;
  FSimulateur.EnvoyerMessageAuRelais(std::move(*m));
  return true;
}

bool TServeurPrincipalSimule::SignalerRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode)
{
  std::optional<TMessagePair> m;
  {
    std::lock_guard l(FServices->FVerrou);
    // This notice uses the callback kept in FRaison, which is declared apart from the gateway, so
    // it can go out when the two gateway notices cannot, and the reverse.
    m = FServices->MessageRappel<ICallbackRaisonDeconnexion>(
        FServices->FRaison, [&](ICallbackRaisonDeconnexion& C) { C.SurDeconnexionParLeServeur(AMode); });
  }
  if (!m) return false;
  FSimulateur.EnvoyerMessageAuRelais(std::move(*m));
  return true;
}
