// A sessions manager as the relay builds it, with a stand-in user-base instantiator and
// filler registered first, and a journal of the session notifications.
#pragma once

#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/RemplisseursSession.h"
#include "framework/security/SessionsUtilisateurs.h"

namespace essai
{
// A user of the stand-in user base; number 1 is a super administrator.
class TQuiUtilisateur : public TQui
{
public:
  explicit TQuiUtilisateur(std::uint32_t AIdent) : FIdent(AIdent) {}
  std::uint32_t GetIdent() override { return FIdent; }
  // Same number as GetIdent, reinterpreted as signed: 7 stays 7, while a value above 2147483647
  // comes out negative.
  std::int32_t GetNumeroArticle() override { return static_cast<std::int32_t>(FIdent); }
  std::uint8_t GetGenreIndividuGUC() override { return 0; }
  std::string GetLibelle() override { return "Utilisateur " + std::to_string(FIdent); }
  TypeLoginChiffre GetLogin() override { return TypeLoginChiffre::Create(""); }
  TypeMotDePasseChiffre GetMotDePasse() override { return TypeMotDePasseChiffre::Create(""); }
  bool EstSuperAdministrateur() override { return FIdent == 1; }

private:
  std::uint32_t FIdent;
};

// Accepts a login by its kind and number, then makes the identity from the number alone. No user
// list is consulted, so a test may log in under any accepted number.
class TInstanciateurUtilisateurs : public TObjetInterfacable, public virtual IInstanciateurQui
{
public:
  KV_INTERFACES(IInstanciateurQui)
  using Heritee = TObjetInterfacable;
  TInstanciateurUtilisateurs() : TObjetInterfacable(true) {}
  bool AccepteSession(TypeGenreSession G, const TGUID&, std::uint8_t AGenre, std::uint32_t AIdent) override
  {
    // All the conditions must hold: a client executable or HTTP with kind 0 and number 7 is
    // accepted, while kind 1, an API session or the number 0xFFFFFFFF is refused. The anonymous
    // administrator's number is left out so that the instantiator registered for it can answer.
    return (G == gsClientExecutable || G == gsClientHttp) && AGenre == 0 && AIdent != static_cast<std::uint32_t>(-1) &&
           AIdent != IDENT_ADMIN_SERVEUR_ANONYME;
  }
  TQui* CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t AIdent) override
  {
    return Nouveau<TQuiUtilisateur>(AIdent);
  }
};

class TRemplisseurUtilisateurs : public TObjetInterfacable, public virtual IRemplisseurSessionUtilisateur
{
public:
  KV_INTERFACES(IRemplisseurSessionUtilisateur)
  using Heritee = TObjetInterfacable;
  TRemplisseurUtilisateurs() : TObjetInterfacable(true) {}
  // User 1 is concerned and user 7 is not, which is why the latter's session ends with "Droits
  // insuffisants".
  bool ConcerneSession(ISessionUtilisateur* S) override { return S->GetQui()->EstSuperAdministrateur(); }
  // While this is false the filling stays pending. Forcing it with ExecuterRemplissagesEnAttente
  // then raises "Pas prêt encore ?".
  bool EstPret() override { return Pret; }
  void RemplirSession(ISessionUtilisateur* S) override
  {
    // The cast gives the pointer of the very interface named by the IID. The temporary reference
    // ends with this statement, so the right lives on only through what the session holds.
    S->AjouterExtension(IDroitAdministrationServeur::IID,
                        static_cast<IDroitAdministrationServeur*>(NouveauRef<TDroitAdministrationServeurSuperAdministrateur>().get()));
  }
  bool Pret = true;
};

class TJournalSessions : public TObjetInterfacable, public virtual INotifSession
{
public:
  KV_INTERFACES(INotifSession)
  using Heritee = TObjetInterfacable;
  TJournalSessions() : TObjetInterfacable(true) {}
  // Nom dereferences the session, so a null one is not allowed here, unlike in
  // ChangementSessionCourante.
  void NouvelleSession(const TRef<ISessionUtilisateur>& S) override { Lignes.push_back("nouvelle " + Nom(S)); }
  void ChangementSessionCourante(const TRef<ISessionUtilisateur>& S, std::int32_t N) override
  {
    // Having no current session is a legal state, hence the null test. A switch to the applicative
    // session at level 0 gives "courante app 0".
    Lignes.push_back("courante " + (S ? Nom(S) : std::string("aucune")) + " " + std::to_string(N));
  }
  // The identifier is read during the notification, which must therefore come while the session is
  // still valid: afterwards GetIdSession throws "Session invalide".
  void FermetureSession(const TRef<ISessionUtilisateur>& S) override { Lignes.push_back("fermeture " + Nom(S)); }
  static std::string Nom(const TRef<ISessionUtilisateur>& S)
  {
    const TGUID id = S->GetIdSession();
    // The null identifier belongs to the applicative session. Otherwise D1 alone is printed, in
    // decimal, which is enough to tell apart identifiers made by Guid.
    return id.EstNul() ? std::string("app") : std::to_string(id.D1);
  }
  // In order of arrival; a test clears it just before the step whose notifications it compares.
  std::vector<std::string> Lignes;
};

inline TGUID Guid(std::uint32_t A)
{
  TGUID g;
  g.D1 = A;
  return g;
}

struct TSessions
{
  // AFichierTrace: the file of the sessions trace (empty: none).
  explicit TSessions(const std::string& AFichierTrace = {})
  {
    Information = NouveauRef<TInformationApplication>("PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE,
                                                      SEN_Aucune);
    Courante = NouveauRef<TGestionSessionCourante>();
    Changement = NouveauRef<TNotifieurChangementSession>();
    Impact = NouveauRef<TNotifieurEventImpactantSession>();
    Deconnexions = NouveauRef<TGestionDeconnexions>();
    // Built after the objects it receives as raw pointers. The applicative session is not created
    // here: each test calls CreerSessionApplicative first.
    Gestion = NouveauRef<TGestionSessionsUtilisateurs>(Information.get(), Courante.get(), Changement.get(), Impact.get(),
                                                       TypeAbonnesGestionCachesSessions{}, Deconnexions.get(), AFichierTrace);
    // Kept as a member, unlike the other filler, so that a test can change Pret after
    // registration.
    Remplisseur = NouveauRef<TRemplisseurUtilisateurs>();
    Gestion->AjouterInstanciateurQui(NouveauRef<TInstanciateurUtilisateurs>().get());
    Gestion->AjouterRemplisseurSession(Remplisseur.get());
    // Takes logins the first instantiator refuses, such as a client executable of kind 1 or 2.
    Gestion->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiBaseUlvZororo>().get());
    Gestion->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdminServeurAnonyme>().get());
    Gestion->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdminServeurAnonyme>().get());
    Journal = NouveauRef<TJournalSessions>();
    Changement->GetInvocateur()->Abonner(static_cast<INotifSession*>(Journal.get()), false);
  }
  ~TSessions()
  {
    // Comes first, while the watch and the journal's subscription are still in place for whatever
    // the ending sessions trigger.
    Gestion->Terminer();
    // As the relay finishes: the watch lets its peers go (a peer may hold the sessions
    // through its annex data, and the sessions the watch).
    Deconnexions->Terminer();
    // Last, once nothing more is to be notified: drops the journal's subscription before the
    // members are released.
    Changement->GetInvocateur()->Vider();
  }
  // Client(1, 0, 7) logs user 7 in under identifier 1. The session is registered but not made
  // current; ActiverSession does that. Reusing an identifier closes its former session, at once
  // or, if that one is current, at the next switch. A login that no instantiator accepts throws
  // and registers nothing.
  TRef<ISessionUtilisateur> Client(std::uint32_t AId, std::uint8_t AGenre, std::uint32_t AIdent,
                                   const TGUID& AIdInterlocuteur = Guid(0xC1), IInterlocuteur* AInterlocuteur = nullptr,
                                   const std::string& APoste = "poste", bool ALocal = false,
                                   TypeGenreApplicationKovalin AApplication = GAI_Client)
  {
    return Gestion->CreerSessionClientExecutable(PKV_MIRELTO, AApplication, TypeVersion{1, 2, 3, 4}, APoste, true, TGUID{}, ALocal,
                                                 Guid(AId), AIdInterlocuteur, AInterlocuteur, DemandeModif, AutoriseModif, AGenre,
                                                 AIdent, PL_Kovalin, ML_ModeEnseignant, false);
  }

  TRef<TInformationApplication> Information;
  TRef<TGestionSessionCourante> Courante;
  TRef<TNotifieurChangementSession> Changement;
  TRef<TNotifieurEventImpactantSession> Impact;
  TRef<TGestionDeconnexions> Deconnexions;
  TRef<TGestionSessionsUtilisateurs> Gestion;
  TRef<TRemplisseurUtilisateurs> Remplisseur;
  TRef<TJournalSessions> Journal;
};

// A session-bound service over nothing: its rights as the current session gives them.
class TServiceDroits : public TServiceInvocableAvecSession
{
public:
  using TServiceInvocableAvecSession::TServiceInvocableAvecSession;
  // Nothing to prepare: the tests only ask for rights, which follow whichever session is current
  // at the call, so one service serves a whole table of cases.
  void DefinirProxies() override {}
};
}  // namespace essai
