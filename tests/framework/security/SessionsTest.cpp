// The sessions manager on its own: which identity and rights each kind of login gets,
// and a session's life (switches, deferred closing, identifiers, counts).
#include <gtest/gtest.h>

#include "framework/database/net/BaseXiAvecSession.h"
#include "tests/framework/security/Sessions.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace sessions_test
{

using namespace essai;

namespace
{
std::string Message(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const std::exception& E)
  {
    return E.what();
  }
  return "(rien)";
}

std::string ClasseQui(TQui* AQui)
{
  if (dynamic_cast<TQuiUtilisateur*>(AQui)) return "utilisateur";
  if (dynamic_cast<TQuiBaseUlvZororo*>(AQui)) return "base relais";
  if (dynamic_cast<TQuiAdminServeur*>(AQui)) return "admin serveur";
  return "?";
}

// The five operations of the server-administration right, or "aucun".
std::string Droits(TServiceDroits& AService)
{
  TRef<IDroitAdministrationServeur> d;
  try
  {
    d = AService.GetDroit<IDroitAdministrationServeur>();
  }
  catch (const EExceptionDroitsInsuffisants& E)
  {
    return E.Message();
  }
  std::string r;
  for (bool b : {d->Droit0(), d->Droit1(), d->Droit2(), d->PeutArreterApplication(), d->Droit4()}) r += b ? '1' : '0';
  return r;
}
}  // namespace

TEST(IdentitesEtDroits, OrdreDesInstanciateursEtDroitsDesRemplisseurs)
{
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  TServiceDroits service(nullptr, s.Courante.get());
  struct TCas
  {
    TypeGenreSession Genre;
    std::uint8_t GenreUtilisateur;
    std::uint32_t Ident;
    const char* Qui;  // identity class, or the creation's message
    const char* Droits;
  };
  const std::uint32_t m2 = IDENT_ADMIN_SERVEUR_ANONYME, m1 = static_cast<std::uint32_t>(-1);
  const TCas cas[] = {
      {gsClientExecutable, 0, 1, "utilisateur", "11110"},  // super administrator: bit 4 clear
      {gsClientHttp, 0, 7, "utilisateur", "Droits insuffisants"},
      {gsClientExecutable, 0, m2, "admin serveur", "00010"},  // anonymous: may only stop the relay
      {gsClientHttp, 0, m2, "admin serveur", "00010"},
      {gsClientExecutable, 1, 5, "base relais", "Droits insuffisants"},
      {gsClientExecutable, 2, 0, "base relais", "Droits insuffisants"},
      {gsClientExecutable, 0, m1, "Aucun Qui trouvé pour cette session !", ""},
      {gsClientHttp, 1, 5, "Aucun Qui trouvé pour cette session !", ""},
      {gsClientExecutable, 3, 5, "Aucun Qui trouvé pour cette session !", ""},
      {gsApi, 0, 5, "Aucun Qui trouvé pour cette session !", ""},
  };
  std::uint32_t id = 100;
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(std::to_string(c.Genre) + "/" + std::to_string(c.GenreUtilisateur) + "/" + std::to_string(c.Ident));
    ++id;
    TRef<ISessionUtilisateur> session;
    const std::string m = Message([&] {
      if (c.Genre == gsClientExecutable)
        session = s.Client(id, c.GenreUtilisateur, c.Ident);
      else if (c.Genre == gsClientHttp)
        session = s.Gestion->CreerSessionClientHttp(Guid(id), Guid(0xC1), nullptr, DemandeModif, AutoriseModif, c.GenreUtilisateur,
                                                    c.Ident, PL_ViaServeurHttp, false, "espace");
      else
        session = s.Gestion->CreerSessionApi(Guid(id), c.GenreUtilisateur, c.Ident, {"lire"});
    });
    if (!session)
    {
      EXPECT_EQ(m, c.Qui);
      EXPECT_FALSE(s.Gestion->GetSession(Guid(id))) << "a failed creation registers nothing";
      continue;
    }
    EXPECT_EQ(ClasseQui(session->GetQui()), c.Qui);
    s.Gestion->ActiverSession(Guid(id), true);
    EXPECT_EQ(Droits(service), c.Droits);
    s.Gestion->BasculerSurLaSessionApplicative();
  }
  // The relay's own session gets the manager's identity and no right.
  s.Gestion->BasculerSurLaSessionApplicative();
  EXPECT_EQ(ClasseQui(s.Courante->GetSessionCourante()->GetQui()), "admin serveur");
  EXPECT_EQ(s.Courante->GetSessionCourante()->GetQui()->GetIdent(), 0u);
  EXPECT_EQ(Droits(service), "Droits insuffisants");
}

TEST(IdentitesEtDroits, LibellesEtRemplisseurEnAttente)
{
  EXPECT_EQ(LibelleModeDeLogin(ML_VieScolaire), "Vie Scolaire");
  EXPECT_EQ(LibelleModeDeLogin(static_cast<TypeModeDeLogin>(7)), "???");
  EXPECT_EQ(TQuiAdminServeur(IDENT_ADMIN_SERVEUR_ANONYME).GetLibelle(), "Admin");
  EXPECT_EQ(TQuiAdminServeur(3).GetGenreIndividuGUC(), 255);

  // A filler that is not ready waits for the base's loading.
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  s.Remplisseur->Pret = false;
  TRef<ISessionUtilisateur> session = s.Client(1, 0, 1);
  EXPECT_FALSE(session->ConnaitExtension(IDroitAdministrationServeur::IID));
  EXPECT_EQ(Message([&] { s.Gestion->ExecuterRemplissagesEnAttente(); }), "Pas prêt encore ?");
  s.Remplisseur->Pret = true;
  s.Impact->Declencheur().SurEvenementImpactantSessions(EIS_ChargementBase);
  EXPECT_TRUE(session->ConnaitExtension(IDroitAdministrationServeur::IID));
}

TEST(Sessions, CycleDeVie)
{
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  TRef<ISessionUtilisateur> app = s.Courante->GetSessionCourante();
  ASSERT_TRUE(app);
  auto cache = [](ISessionUtilisateur* S) {
    S->AjouterExtensionCache(IDroitsApi::IID, CreerDroitsApi({"x"}).get());
  };

  // Level -1 keeps the former session's cache extensions, level 0 empties them.
  TRef<ISessionUtilisateur> a = s.Client(1, 0, 7);
  cache(app.get());
  s.Gestion->ChangerSessionCourante(a.get(), -1);
  EXPECT_TRUE(app->ConnaitExtension(IDroitsApi::IID));
  s.Gestion->ChangerSessionCourante(app.get(), -1);
  s.Gestion->ChangerSessionCourante(a.get(), 0);
  EXPECT_FALSE(app->ConnaitExtension(IDroitsApi::IID));

  // Closing the current session waits for the next switch, which closes it first.
  s.Journal->Lignes.clear();
  s.Gestion->FermerSessionClient(Guid(1), nullptr);
  EXPECT_EQ(s.Gestion->GetSession(Guid(1)), a);
  EXPECT_EQ(a->GetIdSession(), Guid(1)) << "still valid";
  EXPECT_TRUE(s.Journal->Lignes.empty());
  s.Gestion->ChangerSessionCourante(app.get(), 0);
  EXPECT_EQ(s.Journal->Lignes, (std::vector<std::string>{"fermeture 1", "courante app 0"}));
  EXPECT_FALSE(s.Gestion->GetSession(Guid(1)));
  EXPECT_EQ(Message([&] { a->GetIdSession(); }), "Session invalide");

  // The applicative session is never handed out by identifier.
  EXPECT_EQ(Message([&] { s.Gestion->GetSession(TGUID{}); }), "Erreur interne ! Session applicative usurpée ?");
  EXPECT_EQ(Message([&] { s.Gestion->ActiverSession(TGUID{}, true); }), "Erreur interne ! Session applicative usurpée ?");
  EXPECT_EQ(Message([&] { s.Gestion->ActiverSession(Guid(99), true); }), "Erreur. Session utilisateur invalide");

  // A new session with an existing identifier closes the old one first.
  TRef<ISessionUtilisateur> b = s.Client(2, 0, 7);
  s.Journal->Lignes.clear();
  TRef<ISessionUtilisateur> b2 = s.Client(2, 0, 8);
  EXPECT_EQ(s.Journal->Lignes, (std::vector<std::string>{"nouvelle 2", "fermeture 2"}));
  EXPECT_EQ(s.Gestion->GetSession(Guid(2)), b2);
  EXPECT_EQ(Message([&] { b->GetGenre(); }), "Session invalide");

  // A current session replaced under its identifier: its deferred closing leaves the new one.
  s.Gestion->ActiverSession(Guid(2), true);
  TRef<ISessionUtilisateur> b3 = s.Client(2, 0, 9);
  s.Gestion->ChangerSessionCourante(app.get(), 0);
  EXPECT_EQ(s.Gestion->GetSession(Guid(2)), b3);
  EXPECT_EQ(Message([&] { b2->GetGenre(); }), "Session invalide");

  // A failed creation leaves the table unchanged, even under a registered identifier.
  const auto avant = s.Gestion->GetSessions(0xFF).size();
  EXPECT_EQ(Message([&] { s.Client(2, 0, static_cast<std::uint32_t>(-1)); }), "Aucun Qui trouvé pour cette session !");
  EXPECT_EQ(s.Gestion->GetSessions(0xFF).size(), avant);
  EXPECT_EQ(s.Gestion->GetSession(Guid(2)), b3);

  // No current session: null and -1; restoring that makes the applicative session current.
  s.Gestion->ChangerSessionCourante(nullptr, -1);
  const TypeContexteSessionCourante c = s.Gestion->GetContexteSessionCourante();
  EXPECT_TRUE(c.IdSession.EstNul());
  EXPECT_EQ(c.Niveau, -1);
  s.Gestion->RestaurerContexteSessionCourante(c);
  EXPECT_EQ(s.Courante->GetSessionCourante(), app);

  // A copy is made anew and never registered; a session without its information gives none.
  TRef<ISessionUtilisateur> copie = s.Gestion->CreerSessionDapres(b3.get());
  EXPECT_TRUE(copie->GetIdSession().EstNul());
  EXPECT_EQ(copie->GetQui()->GetIdent(), 9u);
  EXPECT_EQ(s.Gestion->GetSessions(0xFF).size(), avant);
  auto nue = NouveauRef<TSessionUtilisateur>(gsClientHttp, Guid(5), std::vector<TRef<IInterface>>{}, TGUID{},
                                             Nouveau<TQuiAdminServeur>(0), TypeInfosConnexionSession{});
  EXPECT_EQ(Message([&] { s.Gestion->CreerSessionDapres(nue.get()); }).rfind("Extension non recensée", 0), 0u);
}

TEST(Sessions, DecomptesEtAffichageSansLeClientLocal)
{
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  s.Client(1, 0, 7, Guid(0xC1), nullptr, s.Gestion->NomMachine());
  s.Client(2, 0, 8, Guid(0xC2), nullptr, "autre", false, GAI_ServeurDonnees);
  s.Client(3, 1, 0, Guid(0xC3), nullptr, "poste", true, GAI_Zororo);  // the relay's own login
  s.Client(4, 0, 9, TGUID{}, nullptr);                                 // no caller: not relayed
  s.Gestion->CreerSessionClientHttp(Guid(5), Guid(0xC5), nullptr, DemandeModif, AutoriseModif, 0, 10, PL_ViaServeurHttp, false,
                                    "espace");

  const TypeDecompteSessions d = s.Gestion->GetDecompteSessions();
  EXPECT_EQ(d.NbClientsLourd, 1);
  EXPECT_EQ(d.NbServeurs, 1);
  EXPECT_EQ(d.NbZororo, 0) << "the local client is not counted";

  std::vector<std::string> lignes;
  for (const TypeAffichageSession& a : s.Gestion->GetAffichageSessions(AFFICHAGE_SESSIONS_CLIENTS | AFFICHAGE_SESSIONS_HTTP))
    lignes.push_back(std::to_string(a.IdSession.D1) + " " + a.NomPoste + a.NomEspace + " " + a.StrIdentite);
  EXPECT_EQ(lignes, (std::vector<std::string>{"1 localhost Utilisateur 7", "2 autre Utilisateur 8", "5 espace Utilisateur 10"}));

  const auto surveillance = s.Gestion->GetDecompteSurveillanceSessions();
  ASSERT_EQ(surveillance.size(), 2u);
  EXPECT_EQ(surveillance[0].Espace, "Enseignant");
  EXPECT_TRUE(surveillance[0].ClientLourd);
  EXPECT_EQ(surveillance[1].Espace, "espace");
  EXPECT_EQ(surveillance[1].Nombre, 1);

  // The relay logs in again under the same identifier: the new session is the local client.
  s.Client(3, 1, 0, Guid(0xC3), nullptr, "poste", true, GAI_Zororo);
  EXPECT_EQ(s.Gestion->GetDecompteSessions().NbZororo, 0);

  // The trace's lookup reads the identity of a registered session.
  std::string nom;
  std::int32_t ident = 0;
  EXPECT_TRUE(s.Gestion->UtilisateurDeSession(Guid(2), nom, ident));
  EXPECT_EQ(nom, "Utilisateur 8");
  EXPECT_EQ(ident, 8);
  EXPECT_FALSE(s.Gestion->UtilisateurDeSession(Guid(77), nom, ident));
}

TEST(Sessions, SectionsDImpersonnalisation)
{
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  TRef<ISessionUtilisateur> app = s.Courante->GetSessionCourante();
  TRef<ISessionUtilisateur> a = s.Client(1, 0, 7);
  s.Gestion->ActiverSession(Guid(1), true);
  TypeContexteImpersonnalisation contexte;
  s.Impact->Declencheur().EntrerSectionImpersonnalisationEnTantQueApp(contexte);
  EXPECT_EQ(s.Courante->GetSessionCourante(), app);
  EXPECT_EQ(app->GetProfondeurPile(), 1);
  app->AjouterExtensionCache(IDroitsApi::IID, CreerDroitsApi({}).get());
  s.Impact->Declencheur().SortirSectionImpersonnalisation(contexte);
  EXPECT_EQ(s.Courante->GetSessionCourante(), a);
  EXPECT_FALSE(app->ConnaitExtension(IDroitsApi::IID)) << "leaving the section empties the applicative session's cache";
  // No local client: the section cannot be entered.
  EXPECT_EQ(Message([&] { s.Impact->Declencheur().EntrerSectionImpersonnalisationEnTantQueClientLocale(contexte); }),
            "Erreur interne ! Session applicative usurpée ?");
}

TEST(IdentitesEtDroits, LeChargementDUneBaseAvecSessionsRelanceLesRemplissages)
{
  class TBaseAvecSessionsEssai : public TBaseXiAvecSession
  {
  public:
    using TBaseXiAvecSession::TBaseXiAvecSession;
    void CreerTables() override {}
  };
  TSessions s;
  s.Gestion->CreerSessionApplicative();
  s.Remplisseur->Pret = false;
  TRef<ISessionUtilisateur> session = s.Client(1, 0, 1);
  TBaseAvecSessionsEssai base(0, TRef<IInterface>(s.Courante.get()), Supports<INotifieurChargementBaseAvecSession>(s.Impact.get()));
  base.Construire();
  s.Remplisseur->Pret = true;
  base.DefinirDonneesChargees(false);  // a close tells nothing
  EXPECT_FALSE(session->ConnaitExtension(IDroitAdministrationServeur::IID));
  base.DefinirDonneesChargees(true);
  EXPECT_TRUE(session->ConnaitExtension(IDroitAdministrationServeur::IID));
}
}  // namespace sessions_test
