// Sessions of the administrators of a secondary server: any real administrator gets the
// super-administrator right (no user base to read rights from), besides the anonymous one.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/QuiDroits.h"

class TInstanciateurQuiAdministratifAS : public TObjetInterfacable, public virtual IInstanciateurQui
{
  KV_CLASSE(TInstanciateurQuiAdministratifAS, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurQui)
  TInstanciateurQuiAdministratifAS() : TObjetInterfacable(true) {}
  // Client sessions (executable or HTTP) of an administrator: AGenre 0 and an identifier
  // that is not one of the two reserved ones.
  bool AccepteSession(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
  TQui* CreerQui(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
};

class TRemplisseurSessionAdministratifAS : public TObjetInterfacable, public virtual IRemplisseurSessionUtilisateur
{
  KV_CLASSE(TRemplisseurSessionAdministratifAS, TObjetInterfacable)
  KV_INTERFACES(IRemplisseurSessionUtilisateur)
  TRemplisseurSessionAdministratifAS() : TObjetInterfacable(true) {}
  // An administrator of a real identifier: 0 names nobody.
  bool ConcerneSession(ISessionUtilisateur* ASession) override;
  bool EstPret() override { return true; }
  void RemplirSession(ISessionUtilisateur* ASession) override;
};

bool EstQuiAdminServeur(TObject* AObjet);

// The secondary server's instanciators and fillers, in this order: administrative
// instanciator and filler, then the anonymous administrator's.
void EnregistrerSessionsAdministrativesAS(IGestionSessionsUtilisateurs* AGestion);
