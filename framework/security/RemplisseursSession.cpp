/*
 * Decides which logins the relay recognises, and with what identity and right. The session manager
 * asks an instantiator's AccepteSession, then takes the identity its CreerQui makes; the filler
 * afterwards gives the right to stop the relay to sessions whose identity it recognises.
 */
#include "framework/security/RemplisseursSession.h"

KV_CLASSE_IMPL(TInstanciateurQuiAdminServeurAnonyme)
KV_CLASSE_IMPL(TRemplisseurSessionAdminServeurAnonyme)
KV_CLASSE_IMPL(TQuiBaseUlvZororo)
KV_CLASSE_IMPL(TInstanciateurQuiBaseUlvZororo)

bool TInstanciateurQuiAdminServeurAnonyme::AccepteSession(TypeGenreSession AGenreSession, const TGUID&, std::uint8_t AGenre,
                                                          std::uint32_t AIdent)
{
  return (AGenreSession == gsClientExecutable || AGenreSession == gsClientHttp) && AGenre == 0 &&
         AIdent == IDENT_ADMIN_SERVEUR_ANONYME;
}

TQui* TInstanciateurQuiAdminServeurAnonyme::CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t AIdent)
{
  return Nouveau<TQuiAdminServeur>(AIdent);
}

bool TRemplisseurSessionAdminServeurAnonyme::ConcerneSession(ISessionUtilisateur* ASession)
{
  // The relay's own identity is a TQuiAdminServeur too, with number 0, so the number has to be
  // compared as well as the class.
  auto* qui = dynamic_cast<TQuiAdminServeur*>(ASession->GetQui());
  return qui && qui->GetIdent() == IDENT_ADMIN_SERVEUR_ANONYME;
}

void TRemplisseurSessionAdminServeurAnonyme::RemplirSession(ISessionUtilisateur* ASession)
{
  // 8 sets bit 3 alone: 8 >> 3 is 1, so PeutArreterApplication is true, while shifts by 0, 1, 2
  // and 4 give 8, 4, 2 and 0, whose low bit is 0.
  ASession->AjouterExtension(IDroitAdministrationServeur::IID,
                             static_cast<IDroitAdministrationServeur*>(NouveauRef<TDroitAdministrationServeur>(8).get()));
}

bool TInstanciateurQuiBaseUlvZororo::AccepteSession(TypeGenreSession AGenreSession, const TGUID&, std::uint8_t AGenre,
                                                    std::uint32_t)
{
  return AGenreSession == gsClientExecutable && (AGenre == 1 || AGenre == 2);
}

TQui* TInstanciateurQuiBaseUlvZororo::CreerQui(TypeGenreSession, const TGUID&, std::uint8_t, std::uint32_t)
{
  return Nouveau<TQuiBaseUlvZororo>();
}
