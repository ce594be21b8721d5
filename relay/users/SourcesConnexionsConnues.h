// The sources from which each user has connected (a kind of client, what the system
// calls it, what the user typed for it, first and last connection): the account
// securing recognises a known source by them.
#pragma once

#include <cstdint>

#include "framework/database/net/NetChaineChiffree.h"
#include "relay/security/SecretAuthentification.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

// A forward declaration is enough, as only pointers to the users' table appear here; the
// implementation includes the full type.
class TXiUtilisateur;

struct TypeSourceConnexionConnue
{
  std::uint32_t Ident = 0;
  // Row number of the owning user, first field of both indexes, so the sources of one user stand
  // side by side in them.
  std::uint32_t NumeroUtilisateur = 0;
  TypeGenreSourceConnexion Genre = GSC_ClientLourd;
  // The three texts remain enciphered in memory; code that wants to show one has to decipher it.
  TypeChaineChiffree IdentifiantSysteme;
  TypeChaineChiffree LibelleSysteme;
  TypeChaineChiffree LibelleSaisi;
  TDateTime DatePremiereConnexion;
  TDateTime DateDerniereConnexion;
};
// The index and reference declarations quote these field names as text, so a rename has to be
// carried over to them.
KV_RECORD(TypeSourceConnexionConnue, KV_CHAMP(TypeSourceConnexionConnue, Ident), KV_CHAMP(TypeSourceConnexionConnue, NumeroUtilisateur),
          KV_CHAMP(TypeSourceConnexionConnue, Genre), KV_CHAMP(TypeSourceConnexionConnue, IdentifiantSysteme),
          KV_CHAMP(TypeSourceConnexionConnue, LibelleSysteme), KV_CHAMP(TypeSourceConnexionConnue, LibelleSaisi),
          KV_CHAMP(TypeSourceConnexionConnue, DatePremiereConnexion), KV_CHAMP(TypeSourceConnexionConnue, DateDerniereConnexion))

struct TypeNetSourceConnexionConnue
{
  std::uint32_t Ident = 0;
  // Replaces the memory record's user number, which would mean nothing to another copy of the
  // base.
  std::uint32_t IdentUtilisateur = 0;
  TypeGenreSourceConnexion Genre = GSC_ClientLourd;
  // Stream form of the enciphered texts; the reader needs a cipherer to rebuild the memory form.
  TypeNetChaineChiffree IdentifiantSysteme;
  TypeNetChaineChiffree LibelleSysteme;
  TypeNetChaineChiffree LibelleSaisi;
  TDateTime DatePremiereConnexion;
  TDateTime DateDerniereConnexion;
};
KV_RECORD(TypeNetSourceConnexionConnue, KV_CHAMP(TypeNetSourceConnexionConnue, Ident),
          KV_CHAMP(TypeNetSourceConnexionConnue, IdentUtilisateur), KV_CHAMP(TypeNetSourceConnexionConnue, Genre),
          KV_CHAMP(TypeNetSourceConnexionConnue, IdentifiantSysteme), KV_CHAMP(TypeNetSourceConnexionConnue, LibelleSysteme),
          KV_CHAMP(TypeNetSourceConnexionConnue, LibelleSaisi), KV_CHAMP(TypeNetSourceConnexionConnue, DatePremiereConnexion),
          KV_CHAMP(TypeNetSourceConnexionConnue, DateDerniereConnexion))

class TXiSourceConnexionConnue_Base : public TXiClientServeur<TypeSourceConnexionConnue>
{
public:
  // The users' table is kept as a plain pointer, not owned, and serves both the reference
  // declaration and the codec's conversions.
  explicit TXiSourceConnexionConnue_Base(TXiUtilisateur* AUtilisateurs);
  void DeclarerReferencements(std::int32_t APosition) override;

  // A missing row gives false rather than an exception.
  bool LireSourceConnexionConnue(std::uint32_t ANumero, TypeSourceConnexionConnue& ALigne) const { return Lire(ANumero, ALigne); }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }

private:
  TXiUtilisateur* FUtilisateurs;
};

// Adds no behaviour, but it is the type by which the instantiator asks the memory base for this
// table.
class TXiSourceConnexionConnue : public TXiSourceConnexionConnue_Base
{
public:
  using TXiSourceConnexionConnue_Base::TXiSourceConnexionConnue_Base;
};

// Converts rows in both directions. It has no state block, unlike the secondary servers' codec.
class TNetSourceConnexionConnue : public TNetXiBaseUtilisateursType<TypeSourceConnexionConnue, TypeNetSourceConnexionConnue>
{
public:
  TNetSourceConnexionConnue(TNetBase* ANetBase, TXiSourceConnexionConnue* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                            std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  TRef<IResultat> LireArticleNet(const TypeNetSourceConnexionConnue& ANet, TypeSourceConnexionConnue& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeSourceConnexionConnue& AArticle, TypeNetSourceConnexionConnue& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // Kept with its exact type because Utilisateurs() is needed on each conversion; null when no
  // table was supplied.
  TXiSourceConnexionConnue* FSources;
};

// Stateless entry point that describes the layout and asks the shared factory for the codec.
struct TInstanciateurSourceConnexionConnue
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
