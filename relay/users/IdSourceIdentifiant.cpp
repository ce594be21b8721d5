/*
 * Holds the table that ties users to their identifiers at outside sources, and carries its rows
 * over the network. A local row names its user by row number, while the network row names it by
 * Ident, so reading and writing each translate that one field through the users table and copy the
 * rest. The instantiator at the end binds the network table to the local one found in the base.
 */
#include "relay/users/IdSourceIdentifiant.h"

#include "framework/core/Comparateurs.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/Utilisateurs.h"

namespace
{
// The casts are unchecked, so this may only be attached to a field of type TypeLoginChiffre.
std::int32_t ComparerIdentifiants(const void* A, const void* B)
{
  return ComparerLoginsTableUtilisateurs(*static_cast<const TypeLoginChiffre*>(A), *static_cast<const TypeLoginChiffre*>(B));
}
}  // namespace

TXiIdSourceIdentifiant_Base::TXiIdSourceIdentifiant_Base(TXiUtilisateur* AUtilisateurs) : FUtilisateurs(AUtilisateurs)
{
  // Compared as the users' logins: without case nor non-spacing marks.
  GetInfosChamps()->GetInfoChamp("Identifiant")
      ->SetComparateur(TRef<IComparateurNonType>(NouveauRef<TComparateurNonTypeFoncComparaison>(&ComparerIdentifiants).get()));
  // Keeps an identifier unique within its source: "Dupont" and "dupont" under SI_Cas collide, but
  // the same text under SI_LDap is another key.
  FIndexSourceIdentifiant = &CreerIndex(true, {"SourceIdentifiant", "Identifiant"}, 1);
  FIndexUtilisateurSource = &CreerIndex(true, {"NumeroUtilisateur", "SourceIdentifiant"}, 1);
}

void TXiIdSourceIdentifiant_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeIdSourceIdentifiant>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroUtilisateur", FUtilisateurs, false);
}

TypeIdSourceIdentifiant TXiIdSourceIdentifiant_Base::IdSourceIdentifiant(std::uint32_t ANumero) const
{
  TypeIdSourceIdentifiant l;
  // Without the throw, a missing row would come back as the defaults, which read as a SI_WsFed
  // identifier of user 0.
  if (!Lire(ANumero, l)) throw EExceptionArticleInexistant(this, ANumero);
  return l;
}

std::uint32_t TXiIdSourceIdentifiant_Base::NumeroDepuisUtilisateurEtSource(std::uint32_t ANumeroUtilisateur,
                                                                           TypeSrcIdentifiant ASource)
{
  // Only the two fields of this index need filling; Ident and Identifiant play no part in the
  // search.
  TypeIdSourceIdentifiant cle;
  cle.NumeroUtilisateur = ANumeroUtilisateur;
  cle.SourceIdentifiant = ASource;
  return FIndexUtilisateurSource->PremierNumeroPourCle(cle, 0);
}

TNetIdSourceIdentifiant::TNetIdSourceIdentifiant(TNetBase* ANetBase, TXiIdSourceIdentifiant* ATable, std::string ANom,
                                                 std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                                 TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FIdSources(ATable)
{
}

TRef<IResultat> TNetIdSourceIdentifiant::LireArticleNet(const TypeNetIdSourceIdentifiant& N, TypeIdSourceIdentifiant& A,
                                                        std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  // The lookup reports through e, and the remaining fields are copied whatever it finds, so the
  // caller must look at the result before relying on the row.
  A.NumeroUtilisateur =
      NumeroDepuisIdent(FIdSources ? FIdSources->Utilisateurs() : nullptr, N.IdentUtilisateur, true, Table(), e, false, 0);
  A.SourceIdentifiant = N.SourceIdentifiant;
  A.Identifiant = N.Identifiant;
  return e;
}

TRef<IResultat> TNetIdSourceIdentifiant::EcrireArticleNet(const TypeIdSourceIdentifiant& A, TypeNetIdSourceIdentifiant& N,
                                                          std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  // Reverse of LireArticleNet: the local row number becomes the user's Ident.
  N.IdentUtilisateur =
      IdentDepuisNumero(FIdSources ? FIdSources->Utilisateurs() : nullptr, A.NumeroUtilisateur, true, Table(), e, false, 0);
  N.SourceIdentifiant = A.SourceIdentifiant;
  N.Identifiant = A.Identifiant;
  return e;
}

TNetXi* TInstanciateurIdSourceIdentifiant::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "IdSourceIdentifiant";
  // A net base without a base object gets a null table, which is why both conversions test
  // FIdSources before asking for the users.
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetIdSourceIdentifiant>(B, B->BaseXi() ? B->BaseXi()->Table<TXiIdSourceIdentifiant>() : nullptr,
                                            "IdSourceIdentifiant", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
