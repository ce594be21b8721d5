/*
 * Gives administrators their identity and rights in two stages. The instanciator accepts a session
 * by its kind, AGenre and identifier, and creates a TQuiAdminServeur. The filler later recognises
 * that object by its dynamic type and adds the super-administrator right to the session.
 */
#include "console/administration/SessionsAdministrativesAS.h"

#include "framework/security/RemplisseursSession.h"

KV_CLASSE_IMPL(TInstanciateurQuiAdministratifAS)
KV_CLASSE_IMPL(TRemplisseurSessionAdministratifAS)

namespace
{
constexpr std::uint32_t IDENT_RESERVE_1 = static_cast<std::uint32_t>(-1);
}

bool TInstanciateurQuiAdministratifAS::AccepteSession(TypeGenreSession AGenreSession, const TGUID&, std::uint8_t AGenre,
                                                      std::uint32_t AIdent)
{
  // Identifier 0 passes here but not in ConcerneSession: such a session gets its TQuiAdminServeur
  // without the right.
  return (AGenreSession == gsClientExecutable || AGenreSession == gsClientHttp) && AGenre == 0 && AIdent != IDENT_RESERVE_1 &&
         AIdent != IDENT_ADMIN_SERVEUR_ANONYME;
}

TQui* TInstanciateurQuiAdministratifAS::CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t AIdent)
{
  return Nouveau<TQuiAdminServeur>(AIdent);
}

bool EstQuiAdminServeur(TObject* AObjet)
{
  // A null pointer gives false, and a class derived from TQuiAdminServeur gives true.
  return dynamic_cast<TQuiAdminServeur*>(AObjet) != nullptr;
}

bool TRemplisseurSessionAdministratifAS::ConcerneSession(ISessionUtilisateur* ASession)
{
  TQui* qui = ASession->GetQui();
  // This also rejects a session without a TQui, so the identifier below is never read through
  // null.
  if (!EstQuiAdminServeur(qui)) return false;
  const std::uint32_t ident = qui->GetIdent();
  return ident != 0 && ident != IDENT_ADMIN_SERVEUR_ANONYME && ident != IDENT_RESERVE_1;
}

void TRemplisseurSessionAdministratifAS::RemplirSession(ISessionUtilisateur* ASession)
{
  // The temporary reference lives until the end of the statement, which keeps the new right alive
  // throughout the call.
  ASession->AjouterExtension(IDroitAdministrationServeur::IID, static_cast<IDroitAdministrationServeur*>(
                                                                   NouveauRef<TDroitAdministrationServeurSuperAdministrateur>().get()));
}

void EnregistrerSessionsAdministrativesAS(IGestionSessionsUtilisateurs* AGestion)
{
  AGestion->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdministratifAS>().get());
  AGestion->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdministratifAS>().get());
  AGestion->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdminServeurAnonyme>().get());
  AGestion->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdminServeurAnonyme>().get());
}
