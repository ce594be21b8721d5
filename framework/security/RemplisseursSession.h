// The relay's own identity instantiators and session filler: anonymous server
// administrators, and client programs logged in on the relay's base.
#pragma once

#include "framework/core/ObjetInterfacable.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/security/QuiDroits.h"

// Recognises a login by its kind 0 together with the reserved number, on executable and HTTP
// sessions; the session identifier plays no part in the choice.
class TInstanciateurQuiAdminServeurAnonyme : public TObjetInterfacable, public virtual IInstanciateurQui
{
  KV_CLASSE(TInstanciateurQuiAdminServeurAnonyme, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurQui)
  TInstanciateurQuiAdminServeurAnonyme() : TObjetInterfacable(true) {}
  bool AccepteSession(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
  // The caller takes ownership of the result, which is not reference-counted; the manager passes
  // it on to the session it creates.
  TQui* CreerQui(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
};

// Only PeutArreterApplication.
class TRemplisseurSessionAdminServeurAnonyme : public TObjetInterfacable, public virtual IRemplisseurSessionUtilisateur
{
  KV_CLASSE(TRemplisseurSessionAdminServeurAnonyme, TObjetInterfacable)
  KV_INTERFACES(IRemplisseurSessionUtilisateur)
  TRemplisseurSessionAdminServeurAnonyme() : TObjetInterfacable(true) {}
  bool ConcerneSession(ISessionUtilisateur* ASession) override;
  // The right depends on nothing that is loaded later, so Remplir fills the session at creation
  // instead of putting this filler on the waiting list.
  bool EstPret() override { return true; }
  void RemplirSession(ISessionUtilisateur* ASession) override;
};

// Derives from TQui and not from TQuiAdminServeur, so the cast in the anonymous filler's
// ConcerneSession gives null and the stop right is not granted, although both identities carry the
// same label.
class TQuiBaseUlvZororo : public TQui
{
  KV_CLASSE(TQuiBaseUlvZororo, TQui)
  std::uint32_t GetIdent() override { return 0; }
  std::int32_t GetNumeroArticle() override { return 0; }
  std::uint8_t GetGenreIndividuGUC() override { return GENRE_INDIVIDU_AUCUN; }
  std::string GetLibelle() override { return "Admin"; }
  TypeLoginChiffre GetLogin() override { return TypeLoginChiffre::Create(""); }
  TypeMotDePasseChiffre GetMotDePasse() override { return TypeMotDePasseChiffre::Create(""); }
};

// No filler: these sessions carry no right.
class TInstanciateurQuiBaseUlvZororo : public TObjetInterfacable, public virtual IInstanciateurQui
{
  KV_CLASSE(TInstanciateurQuiBaseUlvZororo, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurQui)
  TInstanciateurQuiBaseUlvZororo() : TObjetInterfacable(true) {}
  // Accepts login kinds 1 and 2 on executable sessions. The identity number is ignored, and the
  // identity made afterwards reports 0.
  bool AccepteSession(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
  TQui* CreerQui(TypeGenreSession AGenreSession, const TGUID& AIdSession, std::uint8_t AGenre, std::uint32_t AIdent) override;
};
