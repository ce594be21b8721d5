/*
 * Tests the administrator sessions of a secondary server and the accessors that find services in
 * an extension dictionary. For the sessions, TSessionsAS assembles a real session manager,
 * registers the administrators' support in it and creates clients whose rights are read back as a
 * bit mask. For the accessors, the tests compare the behaviour with and without a registered
 * extension, and call several error-report providers through one trigger. Some of them use the
 * process-wide dictionary, so they remove what they added before they end.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/administration/AccesseursExtensions.h"
#include "console/administration/SessionsAdministrativesAS.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/RemplisseursSession.h"
#include "framework/security/SessionsUtilisateurs.h"

namespace
{
// Converting -1 to an unsigned 32-bit value gives 4294967295, the highest identifier. The
// instantiator must refuse it.
constexpr std::uint32_t IdentReserve1 = static_cast<std::uint32_t>(-1);

// Makes distinct but predictable identifiers: the number goes into the first field and the others
// keep their default.
TGUID GuidSessionAS(std::uint32_t A)
{
  TGUID g;
  g.D1 = A;
  return g;
}

// The session manager of a secondary server's administration.
struct TSessionsAS
{
  // The notifiers and the disconnection manager are built first because the session manager
  // receives pointers to them. Registration comes last, since it needs the finished manager;
  // without it the manager wouldn't know how to build these administrators.
  TSessionsAS()
  {
    Information = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE,
                                                      SEN_Aucune);
    Courante = NouveauRef<TGestionSessionCourante>();
    Changement = NouveauRef<TNotifieurChangementSession>();
    Impact = NouveauRef<TNotifieurEventImpactantSession>();
    Deconnexions = NouveauRef<TGestionDeconnexions>();
    Gestion = NouveauRef<TGestionSessionsUtilisateurs>(Information.get(), Courante.get(), Changement.get(), Impact.get(),
                                                       TypeAbonnesGestionCachesSessions{}, Deconnexions.get(), std::string());
    EnregistrerSessionsAdministrativesAS(Gestion.get());
  }
  // The session manager is ended before the disconnection manager it was given. The members are
  // then destroyed in reverse order of declaration, which again starts with Gestion.
  ~TSessionsAS()
  {
    Gestion->Terminer();
    Deconnexions->Terminer();
  }
  // Opens an executable client session where two things vary: AId, which makes the session's GUID,
  // and AIdent, the administrator it is opened for.
  TRef<ISessionUtilisateur> Client(std::uint32_t AId, std::uint32_t AIdent)
  {
    return Gestion->CreerSessionClientExecutable(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 2, 3, 4}, "poste", true, TGUID{}, false,
                                                 GuidSessionAS(AId), GuidSessionAS(0xC1), nullptr, DemandeModif, AutoriseModif, 0,
                                                 AIdent, PL_Kovalin, ML_ModeEnseignant, false);
  }
  TRef<TInformationApplication> Information;
  TRef<TGestionSessionCourante> Courante;
  TRef<TNotifieurChangementSession> Changement;
  TRef<TNotifieurEventImpactantSession> Impact;
  TRef<TGestionDeconnexions> Deconnexions;
  TRef<TGestionSessionsUtilisateurs> Gestion;
};

// Packs the five rights into one number so that a table can hold them: 15 is the first four
// without Droit4, and 8 is the right to stop the application alone. A session without the rights
// extension gives -1, which differs from 0, an extension that grants nothing.
std::int32_t DroitsDe(ISessionUtilisateur* ASession)
{
  TRef<IInterface> i;
  if (!ASession->TryGetExtension(IDroitAdministrationServeur::IID, i)) return -1;
  TRef<IDroitAdministrationServeur> d = Supports<IDroitAdministrationServeur>(i.get());
  return (d->Droit0() ? 1 : 0) | (d->Droit1() ? 2 : 0) | (d->Droit2() ? 4 : 0) | (d->PeutArreterApplication() ? 8 : 0) |
         (d->Droit4() ? 16 : 0);
}
}  // namespace

TEST(SessionsAdministrativesAS, AcceptationDeLInstanciateur)
{
  auto instanciateur = NouveauRef<TInstanciateurQuiAdministratifAS>();
  struct Cas
  {
    TypeGenreSession genreSession;
    std::uint8_t genre;
    std::uint32_t ident;
    bool accepte;
  };
  // Acceptance needs an executable or HTTP client, genre 0 and an identifier that is neither the
  // highest value nor the anonymous one. Identifier 0 is accepted here, although the next test
  // shows that it gets no right.
  const Cas cas[] = {
      {gsClientExecutable, 0, 0, true},           {gsClientExecutable, 0, 12, true},
      {gsClientHttp, 0, 7, true},                 {gsClientExecutable, 0, IdentReserve1, false},
      {gsClientExecutable, 0, IDENT_ADMIN_SERVEUR_ANONYME, false},
      {gsClientHttp, 0, IDENT_ADMIN_SERVEUR_ANONYME, false},
      {gsApplicative, 0, 12, false},              {gsClientExecutable, 1, 12, false},
  };
  for (const auto& c : cas)
    EXPECT_EQ(instanciateur->AccepteSession(c.genreSession, TGUID{}, c.genre, c.ident), c.accepte)
        << int(c.genreSession) << " " << int(c.genre) << " " << c.ident;
  // Returned as a plain pointer that the caller owns, hence the explicit destruction at the end.
  TQui* qui = instanciateur->CreerQui(gsClientExecutable, TGUID{}, 0, 12);
  EXPECT_TRUE(EstQuiAdminServeur(qui));
  EXPECT_EQ(qui->GetIdent(), 12u);
  DetruireObjet(qui);
}

TEST(SessionsAdministrativesAS, DroitsDonnesParLeGestionnaire)
{
  TSessionsAS s;
  // Any real administrator is a super administrator; identifier 0 names nobody: its
  // "who" is built but it gets no right; the anonymous one keeps its own.
  const std::pair<std::uint32_t, std::int32_t> cas[] = {{12, 15}, {1, 15}, {0, -1}, {IDENT_ADMIN_SERVEUR_ANONYME, 8}};
  // Gives each session its own GUID, as they are all created in the same manager.
  std::uint32_t id = 1;
  for (const auto& [ident, droits] : cas)
  {
    TRef<ISessionUtilisateur> session = s.Client(id++, ident);
    ASSERT_TRUE(session) << ident;
    ASSERT_TRUE(EstQuiAdminServeur(session->GetQui())) << ident;
    EXPECT_EQ(session->GetQui()->GetIdent(), ident);
    // The rights are added by a pending fill, so it must run before they are read.
    session->ExecuterRemplissagesEnAttente();
    EXPECT_EQ(DroitsDe(session.get()), droits) << ident;
  }
}

namespace
{
// A provider that adds its own key and counts what it found before it.
class TFournisseurInfosEssai : public TInterfacedObject, public virtual IFournisseurInformationsRapportErreur
{
  KV_CLASSE(TFournisseurInfosEssai, TInterfacedObject)
  KV_INTERFACES(IFournisseurInformationsRapportErreur)
  explicit TFournisseurInfosEssai(std::string ACle) : FCle(std::move(ACle)) {}
  void AjouterInformations(TypeInformationsRapportErreur& AInformations) override
  {
    // The right side of an assignment is evaluated before the left since C++17, so the size is
    // taken before the key is inserted: a record with one entry stores "1", not "2".
    AInformations[FCle] = std::to_string(AInformations.size());
  }

private:
  std::string FCle;
};
}  // namespace
KV_CLASSE_IMPL(TFournisseurInfosEssai)

TEST(AccesseursExtensions, InvocateurDesFournisseursDeRapportErreur)
{
  // Nothing is registered yet: the accessor needs the global event manager and throws without it.
  EXPECT_THROW(InvocateurFournisseursInformationsRapportErreur(), Exception);

  auto evenements = NouveauRef<TGestionGlobaleEvenements>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionGlobaleEvenements::IID,
                                                      static_cast<IGestionGlobaleEvenements*>(evenements.get()));
  TRef<IInvocateurMultiple> invocateur = InvocateurFournisseursInformationsRapportErreur();
  ASSERT_TRUE(invocateur);
  EXPECT_EQ(invocateur.get(), InvocateurFournisseursInformationsRapportErreur().get()) << "one invoker per interface";
  auto a = NouveauRef<TFournisseurInfosEssai>("A");
  auto b = NouveauRef<TFournisseurInfosEssai>("B");
  EXPECT_TRUE(invocateur->Abonner(static_cast<IFournisseurInformationsRapportErreur*>(a.get()), false));
  EXPECT_TRUE(invocateur->Abonner(static_cast<IFournisseurInformationsRapportErreur*>(b.get()), false));

  // The trigger has the providers' own interface, so one ordinary call on it reaches the
  // subscribers one after the other.
  TRef<IFournisseurInformationsRapportErreur> declencheur =
      Supports<IFournisseurInformationsRapportErreur>(invocateur->GetDeclencheur());
  ASSERT_TRUE(declencheur);
  TypeInformationsRapportErreur infos{{"AffichageCourant", "x"}};
  declencheur->AjouterInformations(infos);
  // Every provider saw the same record, in turn, and the caller sees what both added.
  EXPECT_EQ(infos, (TypeInformationsRapportErreur{{"AffichageCourant", "x"}, {"A", "1"}, {"B", "2"}}));

  // The trigger is released and the subscribers dropped before the event manager leaves the
  // dictionary. The last check shows that the accessor is back to its first state.
  declencheur = nullptr;
  invocateur->Vider();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionGlobaleEvenements::IID);
  EXPECT_THROW(InvocateurFournisseursInformationsRapportErreur(), Exception);
}

TEST(AccesseursExtensions, AvecEtSansEnregistrement)
{
  // A local dictionary, so these registrations don't touch the process-wide one. The "TryGet" form
  // answers false and leaves the reference empty, whereas the "Get" forms throw.
  TDictionnaireExtensions d;
  TRef<IGestionSecurisationCompteServeur> securisation;
  EXPECT_FALSE(TryGetGestionSecurisationCompteServeur(d, securisation));
  EXPECT_FALSE(securisation);
  EXPECT_THROW(GetInformationsSessionApplicative(d), Exception);
  EXPECT_THROW(GetInformationsSessionClientExecutable(d), Exception);
  EXPECT_THROW(GetInformationsSessionClientHttp(d), Exception);
  EXPECT_THROW(GetInformationsSessionApi(d), Exception);
  try
  {
    GetInformationsSessionApi(d);
  }
  catch (const Exception& e)
  {
    // rfind with position 0 can match at the start only, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(e.Message().rfind("Extension non recensée ", 0), 0u) << e.Message();
  }

  auto applicative = NouveauRef<TInformationsSessionApplicative>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{1, 2, 0, 0});
  d.AjouterExtension(IInformationsSessionApplicative::IID, static_cast<IInformationsSessionApplicative*>(applicative.get()));
  EXPECT_EQ(GetInformationsSessionApplicative(d).get(), static_cast<IInformationsSessionApplicative*>(applicative.get()));

  // This accessor takes no dictionary and reads the process-wide one, so what was added to d
  // doesn't count.
  EXPECT_THROW(GetMemorisationJetonLogin(), Exception);
  auto jeton = NouveauRef<TMemorisationJetonLogin>(0);
  TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, static_cast<IMemorisationJetonLogin*>(jeton.get()));
  EXPECT_EQ(GetMemorisationJetonLogin().get(), static_cast<IMemorisationJetonLogin*>(jeton.get()));
  // Removed so that later tests in the same process don't find this token memory.
  TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
}
