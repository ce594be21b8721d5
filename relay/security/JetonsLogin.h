// Login tokens: a GUID that stands for one logged-in user of one endpoint, kept in memory
// only, and the manager of the token table (the annex data that carries the token of each
// request is framework/security's GestionDonneesAnnexesJetonsLogin).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/Serialisation.h"
#include "framework/database/Xi.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/GestionDonneesAnnexesJetonsLogin.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/DonneesAnnexesComposees.h"


// Who is logged in behind a token.
struct TypeInfosUtilisateurConnecte
{
  // A default value already reads AutoriseModif, so it does not mean "refused". GetInfosJeton and
  // TrouverJetonUtilisateur fill in such a value when they find nothing: test their result before
  // reading a status.
  TypeStatutConnexion StatutDemande = AutoriseModif;
  TypeStatutConnexion Statut = AutoriseModif;
  // Genre and Ident identify the user together; the index sorts on both, and the same number may
  // occur under two kinds.
  std::uint8_t Genre = 0;
  std::uint32_t Ident = 0;
  TypeProtocoleLogin Protocole = PL_Kovalin;
  // Set when the row is created and again by RafraichirJeton, so it gives the last refresh, not
  // necessarily the first login.
  TDateTime DateLogin;
};

struct TypeUtilisateurLogue
{
  // Not fixed for the life of the row: CreerJeton and PartagerJeton rewrite it when the token
  // passes to another endpoint.
  TGUID IdInterlocuteurLogin;
  TGUID JetonLogin;
  TypeInfosUtilisateurConnecte InfosUtilisateur;
};

// Never persisted. Keys: the endpoint (several rows may share one), the token (unique),
// the user's kind then number.
class TXiUtilisateurLogue : public TXi<TypeUtilisateurLogue>
{
public:
  TXiUtilisateurLogue();
  TIndexComparaison<TypeUtilisateurLogue>& IndexInterlocuteur() const { return *FCles[0]; }
  TIndexComparaison<TypeUtilisateurLogue>& IndexJeton() const { return *FCles[1]; }
  TIndexComparaison<TypeUtilisateurLogue>& IndexUtilisateur() const { return *FCles[2]; }
  // The row number of the token, or 0 when no row holds it; callers use 0 as their "not found"
  // test.
  std::uint32_t NumeroDeJeton(const TGUID& AJeton) const;

private:
  // Filled by the constructor from the references CreerIndex returns, and not freed here. The
  // positions (0 endpoint, 1 token, 2 user) must agree with the accessors above and with
  // NumeroDeJeton.
  TIndexComparaison<TypeUtilisateurLogue>* FCles[3] = {};
};

class IGestionJetonsLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{5CC33B78-2A7C-4E47-884E-E4D3955288C4}")
  virtual bool JetonExiste(const TGUID& AJeton) = 0;
  // AJeton goes in and comes out. AInterlocuteur may be null: the row is then written without
  // starting a watch.
  virtual void CreerJeton(const TGUID& AIdInterlocuteurLogin, IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
                          TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent, TypeProtocoleLogin AProtocole,
                          bool AAttribuerNouveauJeton, TGUID& AJeton) = 0;
  virtual void PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur,
                             IInterlocuteur* AInterlocuteur, const TGUID& AJeton) = 0;
  virtual void ViderJetons() = 0;
  virtual void SupprimerJeton(const TGUID& AJeton, IInterlocuteur* AInterlocuteur) = 0;
  virtual bool GetInfosJeton(const TGUID& AJeton, TypeInfosUtilisateurConnecte& AInfos) = 0;
  // When no row matches, AJeton comes back null and AInfos at its defaults, whatever they held
  // before.
  virtual bool TrouverJetonUtilisateur(std::uint8_t AGenre, std::uint32_t AIdent, TGUID& AJeton,
                                       TypeInfosUtilisateurConnecte& AInfos) = 0;
  virtual TypeTableauDeGUIDs ListeInterlocuteursLogues() = 0;
  virtual bool RafraichirJeton(const TGUID& AJeton) = 0;
};

// Owns the table and listens to disconnections through a separate subscriber, which can be
// detached when the manager is destroyed even if someone still holds it.
class TGestionJetonsLogin : public TObjetInterfacable, public virtual IGestionJetonsLogin
{
  KV_CLASSE(TGestionJetonsLogin, TObjetInterfacable)
  KV_INTERFACES(IGestionJetonsLogin)
  explicit TGestionJetonsLogin(IGestionDeconnexions* AGestionDeconnexions);
  ~TGestionJetonsLogin() override;

  bool JetonExiste(const TGUID& AJeton) override;
  void CreerJeton(const TGUID& AIdInterlocuteurLogin, IInterlocuteur* AInterlocuteur, TypeStatutConnexion AStatutDemande,
                  TypeStatutConnexion AStatut, std::uint8_t AGenre, std::uint32_t AIdent, TypeProtocoleLogin AProtocole,
                  bool AAttribuerNouveauJeton, TGUID& AJeton) override;
  void PartagerJeton(const TGUID& AIdInterlocuteurActuel, const TGUID& ANouvelIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                     const TGUID& AJeton) override;
  void ViderJetons() override;
  void SupprimerJeton(const TGUID& AJeton, IInterlocuteur* AInterlocuteur) override;
  bool GetInfosJeton(const TGUID& AJeton, TypeInfosUtilisateurConnecte& AInfos) override;
  bool TrouverJetonUtilisateur(std::uint8_t AGenre, std::uint32_t AIdent, TGUID& AJeton,
                               TypeInfosUtilisateurConnecte& AInfos) override;
  TypeTableauDeGUIDs ListeInterlocuteursLogues() override;
  bool RafraichirJeton(const TGUID& AJeton) override;

  // The endpoint went away: every row of it goes.
  void SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, IInterlocuteur* AInterlocuteur);
  // A read-only view, valid only while the manager lives; changes go through the methods above so
  // that watches follow the rows.
  const TXiUtilisateurLogue& Table() const { return *FTable; }

private:
  class TAbonneDeconnexions;
  // The common path for deleting one row, used when a token is replaced, removed or loses its
  // endpoint.
  void SupprimerLigne(std::uint32_t ANumero, IInterlocuteur* AInterlocuteur);

  // May be null, hence the test before each use.
  TRef<IGestionDeconnexions> FGestionDeconnexions;
  TRef<TAbonneDeconnexions> FAbonne;
  // Created in the initialiser list, before the constructor subscribes, so a notification always
  // finds a table.
  std::unique_ptr<TXiUtilisateurLogue> FTable;
};

