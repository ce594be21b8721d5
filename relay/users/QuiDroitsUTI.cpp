/*
 * Links a session to a user of the current user base and derives administration rights from that
 * user. TInstanciateurQuiAdministratif decides which sessions get a TQuiUTI, which turns an ident
 * into a user number on demand. TRemplisseurSessionAdministratifBaseUTI then attaches the rights
 * objects to such a session. The base is fetched through the manager at the time of each question,
 * so a replaced base is noticed and a missing one leads to a refusal or an empty answer.
 */
#include "relay/users/QuiDroitsUTI.h"

#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TQuiUTI)
KV_CLASSE_IMPL(TInstanciateurQuiAdministratif)
KV_CLASSE_IMPL(TRemplisseurSessionAdministratifBaseUTI)
KV_CLASSE_IMPL(TDroitsAdministrationAdministratifConnecte)
KV_CLASSE_IMPL(TDroitGestionNotifsApplicativesAdministratif)

namespace
{
// Null covers both a missing manager and a manager without a base, so callers need a single test.
TBaseXiUTI* BaseCourante(IGestionBaseUtilisateurs* AGestion) { return AGestion ? AGestion->GetBaseXiUTI() : nullptr; }

bool EstAdminPotentiel(IGestionBaseUtilisateurs* AGestion, std::uint32_t ANumero)
{
  TBaseXiUTI* b = BaseCourante(AGestion);
  return b && b->Utilisateurs()->EstAdminPotentiel(ANumero);
}
}  // namespace

TQuiUTI::TQuiUTI(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, std::uint32_t AIdent)
    : FGestionBaseUtilisateurs(AGestionBaseUtilisateurs), FIdent(AIdent)
{
}

// A user number is valid in one base only. When the manager hands out another base, the cached
// number is cleared: if ident 42 was number 7 in the old base, the 7 is forgotten and 42 is looked
// up again.
TBaseXiUTI* TQuiUTI::Base()
{
  TBaseXiUTI* courante = BaseCourante(FGestionBaseUtilisateurs.get());
  if (courante != FBase)
  {
    FBase = courante;
    FNumero = 0;
  }
  return FBase;
}

std::int32_t TQuiUTI::GetNumeroArticle()
{
  // Has to come before the test of FNumero, because this call may clear it.
  TBaseXiUTI* b = Base();
  // Zero stands for "not found" and is not kept as an answer, so an unknown ident is searched
  // again at each call and is found once the user exists.
  if (FNumero == 0 && b) FNumero = b->Utilisateurs()->NumeroDeIdent(FIdent);
  return static_cast<std::int32_t>(FNumero);
}

// Clears the base together with the number, so the next call resolves the ident from scratch.
void TQuiUTI::ViderCache()
{
  TQui::ViderCache();
  FBase = nullptr;
  FNumero = 0;
}

std::string TQuiUTI::GetLibelle()
{
  // The number is fetched before FBase is touched, and FBase is used only if that number is not
  // zero. The getters below follow the same order.
  const std::uint32_t n = GetNumeroUtilisateur();
  return n ? FBase->Utilisateurs()->GetLibelle(n, 5) : std::string();
}

TypeLoginChiffre TQuiUTI::GetLogin()
{
  const std::uint32_t n = GetNumeroUtilisateur();
  return n ? FBase->Utilisateurs()->GetLogin(n) : TypeLoginChiffre::Create("");
}

TypeMotDePasseChiffre TQuiUTI::GetMotDePasse()
{
  const std::uint32_t n = GetNumeroUtilisateur();
  return n ? FBase->Utilisateurs()->GetEmpreinteMotDePasse(n) : TypeMotDePasseChiffre::Create("");
}

std::string TQuiUTI::GetEmail()
{
  const std::uint32_t n = GetNumeroUtilisateur();
  return n ? FBase->Utilisateurs()->GetEmail(n) : std::string();
}

bool TQuiUTI::EstSuperAdministrateur()
{
  const std::uint32_t n = GetNumeroUtilisateur();
  TypeUtilisateur u;
  // The order matters: u is examined only after LireUtilisateur has succeeded in filling it.
  return n && FBase->Utilisateurs()->LireUtilisateur(n, u) && TXiUtilisateur::EstSuperAdministrateur(u);
}

std::string TQuiUTI::GetIdentifiantCAS()
{
  // The id-source table keeps no identifier rows yet: no CAS identifier to give.
  return {};
}

// The question makes sense only in single-server mode. The initial user passes at once; another
// user needs an assignment on that server whose group has the GA_Admin authorisation.
bool TQuiUTI::EstAdministrateurServeurMono()
{
  TBaseXiUTI* b = Base();
  if (!b) return false;
  TXiServeurDonnees* serveurs = b->ServeursDonnees();
  // Checked before the user is resolved, so an unknown user also gets the exception outside
  // single-server mode, while a missing base has already given false.
  if (!serveurs->ModeMonoServeur()) throw Exception(LoadResString(QuiDroitsUTI_RS_TestNonPertinent));
  const std::uint32_t n = GetNumeroUtilisateur();
  if (n == 0) return false;
  if (b->Utilisateurs()->EstUtilisateurInitial(n)) return true;
  const std::uint32_t affectation = b->Affectations()->AffectationSurServeur(n, serveurs->NumeroMonoServeur());
  TypeAffectationUtilisateur a;
  TypeGroupeUtilisateurs g;
  // Each read supplies the key of the next: assignment, then its group, then the group's
  // authorisation. Zero means no assignment, and a failed read ends the chain with false.
  return affectation != 0 && b->Affectations()->Lire(affectation, a) && b->Groupes()->Lire(a.NumeroGroupe, g) &&
         g.Autorisations == GA_Admin;
}

// ---------------------------------------------------------------------------

TInstanciateurQuiAdministratif::TInstanciateurQuiAdministratif(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs)
    : TObjetInterfacable(true), FGestionBaseUtilisateurs(AGestionBaseUtilisateurs)
{
}

// Takes executable and HTTP clients of kind 0. The cast turns -1 into 4294967295, the largest
// 32-bit ident, which is refused like the anonymous server administrator.
bool TInstanciateurQuiAdministratif::AccepteSession(TypeGenreSession AGenreSession, const TGUID&, std::uint8_t AGenre,
                                                    std::uint32_t AIdent)
{
  return (AGenreSession == gsClientExecutable || AGenreSession == gsClientHttp) && AGenre == 0 &&
         AIdent != static_cast<std::uint32_t>(-1) && AIdent != IDENT_ADMIN_SERVEUR_ANONYME;
}

// Looks nothing up: the ident may be unknown at this point, as TQuiUTI resolves it on first use.
TQui* TInstanciateurQuiAdministratif::CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t AIdent)
{
  return Nouveau<TQuiUTI>(FGestionBaseUtilisateurs.get(), AIdent);
}

TRemplisseurSessionAdministratifBaseUTI::TRemplisseurSessionAdministratifBaseUTI(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs)
    : TObjetInterfacable(true), FGestionBaseUtilisateurs(AGestionBaseUtilisateurs)
{
}

// The dynamic type of the identity decides; a null identity gives false as well.
bool TRemplisseurSessionAdministratifBaseUTI::ConcerneSession(ISessionUtilisateur* ASession)
{
  return dynamic_cast<TQuiUTI*>(ASession->GetQui()) != nullptr;
}

bool TRemplisseurSessionAdministratifBaseUTI::EstPret()
{
  TBaseXiUTI* b = BaseCourante(FGestionBaseUtilisateurs.get());
  return b && b->DonneesChargees();
}

// The two rights objects differ in what they hold: the administration right keeps the TQuiUTI and
// asks it for the number each time, while the notification right keeps the number found here, even
// if it is zero.
void TRemplisseurSessionAdministratifBaseUTI::RemplirSession(ISessionUtilisateur* ASession)
{
  auto* qui = dynamic_cast<TQuiUTI*>(ASession->GetQui());
  if (!qui) return;
  const std::uint32_t numero = qui->GetNumeroUtilisateur();
  // The cast selects the interface that matches the IID given beside it. The temporary reference
  // ends with the statement, so the session must take its own during the call.
  ASession->AjouterExtension(
      IDroitsAdministration::IID,
      static_cast<IDroitsAdministration*>(NouveauRef<TDroitsAdministrationAdministratifConnecte>(FGestionBaseUtilisateurs.get(), qui).get()));
  // Decided once, while the session is filled; a later change to the user does not revisit this
  // extension here.
  if (qui->EstSuperAdministrateur())
    ASession->AjouterExtension(IDroitAdministrationServeur::IID,
                               static_cast<IDroitAdministrationServeur*>(NouveauRef<TDroitAdministrationServeurSuperAdministrateur>().get()));
  ASession->AjouterExtension(IDroitGestionNotifsApplicatives::IID,
                             static_cast<IDroitGestionNotifsApplicatives*>(
                                 NouveauRef<TDroitGestionNotifsApplicativesAdministratif>(FGestionBaseUtilisateurs.get(), numero).get()));
}

// ---------------------------------------------------------------------------

TDroitsAdministrationAdministratifConnecte::TDroitsAdministrationAdministratifConnecte(IGestionBaseUtilisateurs* AGestionBaseUtilisateurs,
                                                                                     TQuiUTI* AQui)
    : FGestionBaseUtilisateurs(AGestionBaseUtilisateurs), FQui(AQui)
{
}

// The answer is that of the super-administrator test, put to the first TRequetesUtilisateur among
// the base's requests. Further ones are not consulted, and false is returned if there is none.
bool TDroitsAdministrationAdministratifConnecte::EstAdministrateur()
{
  TBaseXiUTI* b = BaseCourante(FGestionBaseUtilisateurs.get());
  if (!b) return false;
  for (const auto& r : b->Requetes())
    if (auto* requetes = dynamic_cast<TRequetesUtilisateur*>(r.get()))
      return requetes->EstSuperAdministrateur(FQui->GetNumeroUtilisateur());
  return false;
}

TDroitGestionNotifsApplicativesAdministratif::TDroitGestionNotifsApplicativesAdministratif(
    IGestionBaseUtilisateurs* AGestionBaseUtilisateurs, std::uint32_t ANumeroUtilisateur)
    : FGestionBaseUtilisateurs(AGestionBaseUtilisateurs), FNumeroUtilisateur(ANumeroUtilisateur)
{
}

// A potential administrator may manage any notification. Others may manage only their own, and
// only with AOption false: user 7 with author 7 gets true, but false once AOption is set.
bool TDroitGestionNotifsApplicativesAdministratif::PeutGererNotification(std::uint32_t AAuteur, bool AOption)
{
  // Needed for the author rule, which does not consult the base and would otherwise still grant
  // the right without one.
  if (!BaseCourante(FGestionBaseUtilisateurs.get())) return false;
  return EstAdminPotentiel(FGestionBaseUtilisateurs.get(), FNumeroUtilisateur) || (!AOption && AAuteur == FNumeroUtilisateur);
}

// Authorship plays no part here; a missing base gives false through EstAdminPotentiel.
bool TDroitGestionNotifsApplicativesAdministratif::PeutGererToutesNotifications()
{
  return EstAdminPotentiel(FGestionBaseUtilisateurs.get(), FNumeroUtilisateur);
}
