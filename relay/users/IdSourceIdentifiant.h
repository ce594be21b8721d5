// The identifiers under which outside identity sources (WS-Federation, CAS, LDAP,
// hosted base, SAML) know the users of the base: one per user and source, and one
// identifier of a source belongs to one user only (compared without case).
#pragma once

#include <cstdint>

#include "framework/transport/Type_LoginChiffre.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

class TXiUtilisateur;

KV_ENUM(TypeSrcIdentifiant, std::uint8_t, SI_WsFed, SI_Cas, SI_LDap, SI_BaseHeberge, SI_Saml)

struct TypeIdSourceIdentifiant
{
  std::uint32_t Ident = 0;
  std::uint32_t NumeroUtilisateur = 0;
  TypeSrcIdentifiant SourceIdentifiant = SI_WsFed;
  TypeLoginChiffre Identifiant;  // compared like a login
};
KV_RECORD(TypeIdSourceIdentifiant, KV_CHAMP(TypeIdSourceIdentifiant, Ident),
          KV_CHAMP(TypeIdSourceIdentifiant, NumeroUtilisateur), KV_CHAMP(TypeIdSourceIdentifiant, SourceIdentifiant),
          KV_CHAMP(TypeIdSourceIdentifiant, Identifiant))

struct TypeNetIdSourceIdentifiant
{
  std::uint32_t Ident = 0;
  std::uint32_t IdentUtilisateur = 0;
  TypeSrcIdentifiant SourceIdentifiant = SI_WsFed;
  TypeLoginChiffre Identifiant;
};
KV_RECORD(TypeNetIdSourceIdentifiant, KV_CHAMP(TypeNetIdSourceIdentifiant, Ident),
          KV_CHAMP(TypeNetIdSourceIdentifiant, IdentUtilisateur), KV_CHAMP(TypeNetIdSourceIdentifiant, SourceIdentifiant),
          KV_CHAMP(TypeNetIdSourceIdentifiant, Identifiant))

class TXiIdSourceIdentifiant_Base : public TXiClientServeur<TypeIdSourceIdentifiant>
{
public:
  explicit TXiIdSourceIdentifiant_Base(TXiUtilisateur* AUtilisateurs);
  void DeclarerReferencements(std::int32_t APosition) override;

  bool LireIdSourceIdentifiant(std::uint32_t ANumero, TypeIdSourceIdentifiant& ALigne) const { return Lire(ANumero, ALigne); }
  // Raises EExceptionArticleInexistant for a number that names no row.
  TypeIdSourceIdentifiant IdSourceIdentifiant(std::uint32_t ANumero) const;
  // The user's identifier row for that source; 0 when none.
  std::uint32_t NumeroDepuisUtilisateurEtSource(std::uint32_t ANumeroUtilisateur, TypeSrcIdentifiant ASource);
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }

private:
  TXiUtilisateur* FUtilisateurs;
  TIndexComparaison<TypeIdSourceIdentifiant>* FIndexSourceIdentifiant;
  TIndexComparaison<TypeIdSourceIdentifiant>* FIndexUtilisateurSource;
};

class TXiIdSourceIdentifiant : public TXiIdSourceIdentifiant_Base
{
public:
  using TXiIdSourceIdentifiant_Base::TXiIdSourceIdentifiant_Base;
};

class TNetIdSourceIdentifiant : public TNetXiBaseUtilisateursType<TypeIdSourceIdentifiant, TypeNetIdSourceIdentifiant>
{
public:
  TNetIdSourceIdentifiant(TNetBase* ANetBase, TXiIdSourceIdentifiant* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                          std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  TRef<IResultat> LireArticleNet(const TypeNetIdSourceIdentifiant& ANet, TypeIdSourceIdentifiant& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeIdSourceIdentifiant& AArticle, TypeNetIdSourceIdentifiant& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  TXiIdSourceIdentifiant* FIdSources;
};

struct TInstanciateurIdSourceIdentifiant
{
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
