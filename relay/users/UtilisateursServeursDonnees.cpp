/*
 * Keeps the accounts of data servers in a table searched by GUID or by server, and translates its
 * rows to and from the form used by the net layer. The two forms differ in one field: a stored row
 * names its server by number, a net row by Ident, so each conversion goes through the servers
 * table that the account table was built with. The instantiator joins the two sides by looking the
 * table up in the base and handing it to the net object.
 */
#include "relay/users/UtilisateursServeursDonnees.h"

#include <algorithm>

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/ServeursDonnees.h"

// The base class is built before these members, so CreerIndex can already be called here. The
// strings are field names of the record and have to follow a rename.
TXiUtilisateurServeurDonnees_Base::TXiUtilisateurServeurDonnees_Base(TXiServeurDonnees* AServeurs)
    : FServeurs(AServeurs),
      FIndexIdentifiant(&CreerIndex(true, {"Identifiant"}, 0)),
      FIndexServeur(&CreerIndex(false, {"NumeroServeurDonnees"}, 0))
{
}

void TXiUtilisateurServeurDonnees_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeUtilisateurServeurDonnees>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroServeurDonnees", FServeurs, false);
}

std::uint32_t TXiUtilisateurServeurDonnees_Base::NumeroDepuisIdentifiant(const TGUID& AIdentifiant)
{
  // Only the indexed field is filled in; the others keep their defaults, since this index is keyed
  // on Identifiant alone.
  TypeUtilisateurServeurDonnees cle;
  cle.Identifiant = AIdentifiant;
  return FIndexIdentifiant->PremierNumeroPourCle(cle, 0);
}

std::vector<std::uint32_t> TXiUtilisateurServeurDonnees_Base::NumerosDuServeur(std::uint32_t ANumeroServeurDonnees)
{
  TypeUtilisateurServeurDonnees cle;
  cle.NumeroServeurDonnees = ANumeroServeurDonnees;
  std::vector<std::uint32_t> r = FIndexServeur->NumerosPourCle(cle, 0);
  // The index's own order is not relied on: numbers 9 and 4 come out as 4, 9.
  std::sort(r.begin(), r.end());
  return r;
}

TNetUtilisateurServeurDonnees::TNetUtilisateurServeurDonnees(TNetBase* ANetBase, TXiUtilisateurServeurDonnees* ATable,
                                                             std::string ANom, std::vector<std::uint32_t> AVersion,
                                                             std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FUtilisateurs(ATable)
{
}

TRef<IResultat> TNetUtilisateurServeurDonnees::LireArticleNet(const TypeNetUtilisateurServeurDonnees& N,
                                                              TypeUtilisateurServeurDonnees& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.Identifiant = N.Identifiant;
  A.Nom = N.Nom;
  // The one field that cannot be copied. The conversion also receives e, returned untouched
  // afterwards, so its outcome is the method's result.
  A.NumeroServeurDonnees =
      NumeroDepuisIdent(FUtilisateurs ? FUtilisateurs->ServeursDonnees() : nullptr, N.IdentServeurDonnees, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetUtilisateurServeurDonnees::EcrireArticleNet(const TypeUtilisateurServeurDonnees& A,
                                                                TypeNetUtilisateurServeurDonnees& N, std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.Identifiant = A.Identifiant;
  N.Nom = A.Nom;
  N.IdentServeurDonnees =
      IdentDepuisNumero(FUtilisateurs ? FUtilisateurs->ServeursDonnees() : nullptr, A.NumeroServeurDonnees, true, Table(), e, false, 0);
  return e;
}

TNetXi* TInstanciateurUtilisateurServeurDonnees::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne,
                                                            bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "UTILISATEURSERVEURDONNEES";
  d.VersionChiffrement = TypeVersion({8, 0, 10});
  d.Sensibilite = SD_Normale;
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    // Without a BaseXi the net object is still created, with a null table; both conversions test
    // for that.
    return Nouveau<TNetUtilisateurServeurDonnees>(B, B->BaseXi() ? B->BaseXi()->Table<TXiUtilisateurServeurDonnees>() : nullptr,
                                                  "UTILISATEURSERVEURDONNEES", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
