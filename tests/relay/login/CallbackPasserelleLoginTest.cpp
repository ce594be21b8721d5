// The login gateway: the main server's stand-in M keeps the callback the relay's link
// peer L declared to it and reports the logins of programs behind the relay on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/security/JetonsLogin.h"
#include "tests/framework/security/Sessions.h"
#include "tools/AppelAttendu.h"

using namespace essai;

namespace
{
// What the main server does with the declaration: keeps the callback.
class TServicePasserelle : public TServiceInvocable, public virtual IServiceSignalementCallbackPasserelle
{
public:
  KV_INTERFACES(IServiceSignalementCallbackPasserelle)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IServiceSignalementCallbackPasserelle>(); }
  // The reference kept here holds the gateway's callback alive until the fixture's destructor
  // clears it.
  void SignalerNouvellePasserelleLogin(const TGUID& AIdentifiantPasserelle, const TRef<ICallbackPasserelleLogin>& ACallback) override
  {
    IdPasserelle = AIdentifiantPasserelle;
    Callback = ACallback;
  }
  TGUID IdPasserelle;
  TRef<ICallbackPasserelleLogin> Callback;
};

// The journal prints the first field of an identifier in decimal, so 0xC1 appears as 193 and the
// token 0x10 as 16.
const TGUID cProgramme = Guid(0xC1);
const TGUID cJeton = Guid(0x10);

// L is linked to two servers, M and Autre, and declares the same callback to either. The gateway
// is told only M's identifier, so the origin of a call is all that separates an accepted report
// from an ignored one.
struct Passerelle : ::testing::Test
{
  Passerelle()
  {
    Jetons = NouveauRef<TGestionJetonsLogin>(Sessions.Deconnexions.get());
    Attente = NouveauRef<TAttenteBloquante>(false);
    L = NouveauRef<TInterlocuteur>(0x8054, nullptr, nullptr, false);
    M = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    Autre = NouveauRef<TInterlocuteur>(0x1, nullptr, nullptr, false);
    ServiceM = CreerServiceInvocable<TServicePasserelle>(&M->GetListeProxies());
    ServiceAutre = CreerServiceInvocable<TServicePasserelle>(&Autre->GetListeProxies());
    // The links must exist before Declarer sends anything through them, and the services before
    // the links carry a declaration to them.
    ConnecterInterlocuteurs(L.get(), M.get());
    ConnecterInterlocuteurs(L.get(), Autre.get());
    Callback = NouveauRef<TCallbackPasserelleLogin>(Manager.get(), L.get(), Jetons.get(), Sessions.Gestion.get(), M->GetIdentifiant(),
                                                    Sessions.Changement.get());
    // Comes after Callback is built, since the declaration sends that very object to M.
    Declarer(M.get());
    // The subscriptions turn each event into one line of text, so a test can compare kinds, order
    // and number of events with a single list. Booleans print as 1 or 0 and results as their
    // numeric value.
    auto& g = Manager->GetGestionnaireInvocateurs();
    g.GetInvocateur<TEvenementInitialisationLoginServeur>().Abonner(
        [this](const TGUID& I, const std::string& C) { Journal.push_back("init " + C + " " + std::to_string(I.D1)); });
    g.GetInvocateur<TEvenementReponseIdentificationServeur>().Abonner(
        [this](const std::string& C, const TGUID&, bool D, const std::string& S, TypeResultatReponseLogin R) {
          Journal.push_back("ident " + C + " " + std::to_string(D) + " " + S + " " + std::to_string(R));
        });
    g.GetInvocateur<TEvenementReponseAuthentificationServeur>().Abonner(
        [this](const std::string& C, const TGUID&, bool D, TypeResultatReponseLogin R) {
          Journal.push_back("auth " + C + " " + std::to_string(D) + " " + std::to_string(R));
        });
    g.GetInvocateur<TEvenementVerificationCodePIN>().Abonner([this](const std::string& C, const TGUID&, bool D, bool S) {
      Journal.push_back("pin " + C + " " + std::to_string(D) + " " + std::to_string(S));
    });
    g.GetInvocateur<TEvenementVerificationCodeReinitPIN>().Abonner([this](const std::string& C, const TGUID&, bool D, bool S) {
      Journal.push_back("reinit " + C + " " + std::to_string(D) + " " + std::to_string(S));
    });
    g.GetInvocateur<TEvenementReponseLoginServeur>().Abonner(
        [this](const TGUID& I, const TGUID& S, std::uint8_t G, TypeStatutConnexion St, TypeResultatReponseLogin R) {
          Journal.push_back("login " + std::to_string(I.D1) + " " + std::to_string(S.D1) + " " + std::to_string(G) + " " +
                            std::to_string(St) + " " + std::to_string(R));
        });
    g.GetInvocateur<TEvenementAnnulationLoginServeur>().Abonner(
        [this](const TGUID& S, const TGUID& I) { Journal.push_back("annulation " + std::to_string(S.D1) + " " + std::to_string(I.D1)); });
  }
  ~Passerelle() override
  {
    // The callbacks are dropped in the destructor's body, while the endpoints and the session
    // tables are still alive; the members are destroyed only afterwards.
    ServiceM->Callback = nullptr;
    ServiceAutre->Callback = nullptr;
    for (auto* i : {L.get(), M.get(), Autre.get()}) i->SetRoutable(false);
  }
  // L declares the gateway to AServeur, as the relay's customisation does after its login.
  void Declarer(IInterlocuteur* AServeur)
  {
    // The proxy makes a call on the interface travel from L to AServeur. The call is awaited, so
    // the server's service already holds the callback when this returns and the tests can use it
    // at once.
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IServiceSignalementCallbackPasserelle>()).get());
    proxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(L.get(), 7, AServeur->GetIdentifiant(), Attente.get(), nullptr).get());
    essai::AppelAttendu(Attente.get(), Supports<IServiceSignalementCallbackPasserelle>(proxy->InterfaceGeneree()),
                        &IServiceSignalementCallbackPasserelle::SignalerNouvellePasserelleLogin, L->GetIdentifiant(),
                        TRef<ICallbackPasserelleLogin>(Callback.get()));
    // Kept until the end of the fixture, so that the proxy outlives the function that created it.
    Proxies.push_back(proxy);
  }
  static void Login(ICallbackPasserelleLogin* C, const TGUID& AJeton, TypeStatutConnexion AStatut, bool ARelogin = false,
                    const TGUID& AProgramme = cProgramme)
  {
    // The status asked for is fixed at DemandeModif; AStatut is the one granted and decides
    // whether a session opens. The user number 42 shows up again in the session's label,
    // "Utilisateur 42".
    C->SignalerReponseLoginClient(AProgramme, "poste-eleve", PKV_MIRELTO, GAI_Client, TypeVersion{5, 1, 2, 0}, DemandeModif, AStatut,
                                  false, 0, 42, PL_Kovalin, ML_ModeEnseignant, AJeton, ARelogin);
  }
  // The reference M received, not the local object: a call on it crosses the link and arrives as a
  // call from M. The same call made directly on Callback is refused with an exception.
  ICallbackPasserelleLogin* DuServeur() { return ServiceM->Callback.get(); }
  // What L tells its subscribers when a program's endpoint behind it goes away.
  void Depart(const TGUID& AProgramme)
  {
    L->GetAbonnes().PourChacun([&](IAbonneInterlocuteur& A) { A.SurSuppressionIdentifiantImage(AProgramme); });
  }
  // Counts client program sessions only, so sessions of another kind in the same manager do not
  // disturb the figures.
  std::size_t NbClients() { return Sessions.Gestion->GetSessions(GenresSession({gsClientExecutable})).size(); }

  // Declared first and so destroyed last: the token table and the gateway's callback are built on
  // plain pointers to its parts.
  TSessions Sessions;
  TRef<TManagerGestionnairesLoginClient> Manager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionJetonsLogin> Jetons;
  TRef<TAttenteBloquante> Attente;
  TRef<TInterlocuteur> L, M, Autre;
  TRef<TServicePasserelle> ServiceM, ServiceAutre;
  TRef<TCallbackPasserelleLogin> Callback;
  std::vector<TRef<TProxyGeneriqueServiceInvocable>> Proxies;
  std::vector<std::string> Journal;
};

TEST_F(Passerelle, ChaqueEtapeDevientUnEvenementDeConnexionDirecte)
{
  // Checks the declaration made by the constructor. Without it the next lines would call through a
  // null reference.
  ASSERT_TRUE(DuServeur());
  EXPECT_EQ(ServiceM->IdPasserelle, L->GetIdentifiant());
  DuServeur()->SignalerInitialiser("canal-3", cProgramme);
  // The caller passes no direct flag, yet the event carries 1 after the channel: the gateway adds
  // it. The relay's channel follower ignores login events without this flag.
  DuServeur()->SignalerReponseIdentificationClient("canal-3", cProgramme, RRL_LoginOk, "ident");
  DuServeur()->SignalerReponseAuthentificationClient("canal-3", cProgramme, RRL_MotDePasseIncorrect);
  DuServeur()->SignalerVerificationCodePIN("canal-3", cProgramme, true);
  DuServeur()->SignalerVerificationCodeReinitPIN("canal-3", cProgramme, false);
  EXPECT_EQ(Journal, (std::vector<std::string>{"init canal-3 193", "ident canal-3 1 ident 0", "auth canal-3 1 2", "pin canal-3 1 1",
                                               "reinit canal-3 1 0"}));
}

TEST_F(Passerelle, UnLoginAccordeDonneJetonEtSession)
{
  // DemandeModif is a request and not a grant, so it opens nothing, just like NonAutorise. For
  // those two no event is fired either.
  const struct
  {
    TypeStatutConnexion Statut;
    bool Accorde;
  } cas[] = {{AutoriseModif, true}, {AutoriseModifRestreinte, true}, {AutoriseConsult, true}, {NonAutorise, false},
             {DemandeModif, false}};
  std::uint32_t n = 0;
  for (const auto& c : cas)
  {
    Journal.clear();
    // A new token for each row, 0x101 to 0x105, so that a session left by one row cannot satisfy
    // the next. The session examined after the loop, 0x101, is the first row's.
    const TGUID jeton = Guid(0x100 + ++n);
    Login(DuServeur(), jeton, c.Statut);
    EXPECT_EQ(Jetons->JetonExiste(jeton), c.Accorde) << c.Statut;
    EXPECT_EQ(Sessions.Gestion->GetSession(jeton) != nullptr, c.Accorde) << c.Statut;
    EXPECT_EQ(Journal.size(), c.Accorde ? 1u : 0u) << c.Statut;
  }
  EXPECT_EQ(NbClients(), 3u);
  TRef<ISessionUtilisateur> s = Sessions.Gestion->GetSession(Guid(0x101));
  ASSERT_TRUE(s);
  // The session belongs to the program behind the relay and not to L, through which the report
  // came. This is what lets it be closed when that program goes away.
  EXPECT_EQ(s->GetIdInterlocuteur(), cProgramme);
  EXPECT_EQ(s->GetQui()->GetLibelle(), "Utilisateur 42");
  EXPECT_NE(Sessions.Courante->GetSessionCourante(), s) << "not made current";
}

TEST_F(Passerelle, UnReloginNeFaitQueLEvenement)
{
  // The status is one that would open a session, so the true passed for the relogin is the only
  // reason why no token and no session appear.
  Login(DuServeur(), cJeton, AutoriseModif, true);
  EXPECT_FALSE(Jetons->JetonExiste(cJeton));
  EXPECT_EQ(NbClients(), 0u);
  EXPECT_EQ(Journal, (std::vector<std::string>{"login 193 16 0 0 0"}));
}

TEST_F(Passerelle, LeDelogueFermeLaSessionEtRetireLeJeton)
{
  Login(DuServeur(), cJeton, AutoriseModif);
  Journal.clear();
  // With an empty list the event is still fired, once, with a zero token: hence "annulation 0
  // 193". The session and its token are untouched.
  DuServeur()->SignalerClientDelogue(cProgramme, {});
  EXPECT_EQ(Journal, (std::vector<std::string>{"annulation 0 193"}));
  EXPECT_TRUE(Jetons->JetonExiste(cJeton)) << "an empty report closes nothing";

  // With the token named, the same call fires the event for 16 and removes the token from the
  // relay's table, the session from the manager and the entry from the gateway's own count.
  DuServeur()->SignalerClientDelogue(cProgramme, {cJeton});
  EXPECT_EQ(Journal.back(), "annulation 16 193");
  EXPECT_FALSE(Jetons->JetonExiste(cJeton));
  EXPECT_EQ(NbClients(), 0u);
  EXPECT_EQ(Callback->NombreJetons(), 0u);
}

// The program's endpoint going away closes its sessions; the token goes with the session.
TEST_F(Passerelle, LaSessionFermeeAutrementEmporteSonJeton)
{
  Login(DuServeur(), cJeton, AutoriseModif);
  // The session manager is called directly and the gateway receives no report, so the token can go
  // only because the closing of the session takes it along.
  Sessions.Gestion->FermerSessionsInterlocuteur(cProgramme, L.get(), {});
  EXPECT_FALSE(Jetons->JetonExiste(cJeton));
  EXPECT_EQ(Callback->NombreJetons(), 0u);
}

// The peer reports the program's endpoint gone: the disconnection watch closes its
// sessions and drops its tokens.
TEST_F(Passerelle, LeDepartSignaleParLePairFermeSessionEtJeton)
{
  // L may have subscribers of its own, so the later checks compare with this starting number
  // instead of zero.
  const std::size_t abonnes = L->GetAbonnes().Nombre();
  Login(DuServeur(), cJeton, AutoriseModif);
  // A second token for the same program: one departure has to remove both.
  Login(DuServeur(), Guid(0x11), AutoriseConsult);
  EXPECT_GT(L->GetAbonnes().Nombre(), abonnes) << "the program's sessions are watched on the peer";
  Depart(cProgramme);
  EXPECT_FALSE(Jetons->JetonExiste(cJeton));
  EXPECT_FALSE(Jetons->JetonExiste(Guid(0x11)));
  EXPECT_EQ(NbClients(), 0u);
  EXPECT_EQ(Callback->NombreJetons(), 0u);
  EXPECT_EQ(L->GetAbonnes().Nombre(), abonnes) << "the watch ends with the sessions";
}

TEST_F(Passerelle, MilleLoginsEtDepartsLaissentLaTableVide)
{
  const std::size_t abonnes = L->GetAbonnes().Nombre();
  for (std::uint32_t i = 1; i <= 1000; ++i)
  {
    // The two ranges are 0x10000 apart and the loop stops at 1000, so no program identifier equals
    // a token.
    const TGUID programme = Guid(0x10000 + i), jeton = Guid(0x20000 + i);
    Login(DuServeur(), jeton, AutoriseConsult, false, programme);
    // The three ways of ending a session take turns: 334 reports by the server, 333 closings in
    // the session manager and 333 departures. An entry forgotten by any of them would pile up and
    // show in the checks after the loop.
    if (i % 3 == 1)
      DuServeur()->SignalerClientDelogue(programme, {jeton});
    else if (i % 3 == 2)
      Sessions.Gestion->FermerSessionsInterlocuteur(programme, L.get(), {});
    else
      Depart(programme);
  }
  EXPECT_TRUE(Jetons->ListeInterlocuteursLogues().empty());
  // Nothing watched is left behind either, whichever way each session ended.
  EXPECT_EQ(L->GetAbonnes().Nombre(), abonnes);
  EXPECT_EQ(NbClients(), 0u);
}

// A report that does not come from the main server the gateway was declared to creates
// nothing and fires nothing.
TEST_F(Passerelle, UnSignalementVenantDAilleursNeChangeRien)
{
  // Autre now holds the same callback as M, so a report from it reaches the gateway and is dropped
  // there because of its sender.
  Declarer(Autre.get());
  ASSERT_TRUE(ServiceAutre->Callback);
  // Callbacks are one-way: the other endpoint hears no refusal, but nothing happens.
  Login(ServiceAutre->Callback.get(), cJeton, AutoriseModif);
  ServiceAutre->Callback->SignalerInitialiser("canal", cProgramme);
  // Nor from inside the relay, outside any call of the main server.
  EXPECT_THROW(Login(Callback.get(), cJeton, AutoriseModif), Exception);
  EXPECT_THROW(static_cast<ICallbackPasserelleLogin*>(Callback.get())->SignalerClientDelogue(cProgramme, {}), Exception);
  EXPECT_FALSE(Jetons->JetonExiste(cJeton));
  EXPECT_EQ(NbClients(), 0u);
  EXPECT_TRUE(Journal.empty());
  // The main server's own report still goes through.
  Login(DuServeur(), cJeton, AutoriseModif);
  EXPECT_TRUE(Jetons->JetonExiste(cJeton));
}

}  // namespace
