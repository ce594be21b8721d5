/*
 * Keeps the tables that tie a user to a group on a data server, or on a data-server model, and
 * converts their rows to and from the stored form. In memory a row refers to other tables by
 * number; in storage it refers to them by Ident, so reading and writing translate each reference
 * through the tables handed to the constructors. An older layout, whose server field means
 * something else, is first rewritten into the current one and then read by the same helper. The
 * two instantiators at the end describe which reader serves which stored version and leave the
 * choice to InstancierNetTable.
 */
#include "relay/users/AffectationsUtilisateurs.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/GroupesUtilisateurs.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/Utilisateurs.h"

// The server and user index is created in the initializer list because its address is kept for
// NumeroAffectation. CreerIndex belongs to the base class, which is already constructed at that
// point. The field names are passed as strings and have to match the members of
// TypeAffectationUtilisateur.
TXiAffectationUtilisateur_Base::TXiAffectationUtilisateur_Base(TXiGroupeUtilisateurs* AGroupes, TXiServeurDonnees* AServeurs,
                                                               TXiUtilisateur* AUtilisateurs)
    : FGroupes(AGroupes),
      FServeurs(AServeurs),
      FUtilisateurs(AUtilisateurs),
      FIndexServeurUtilisateur(&CreerIndex(true, {"NumeroServeurDonnees", "NumeroUtilisateur"}, 1))
{
  // These two indexes are not kept in members, since nothing in this class searches through them
  // directly.
  CreerIndex(false, {"NumeroGroupeUtilisateurs"}, 0);
  CreerIndex(false, {"NumeroUtilisateur"}, 0);
}

// Ties each number field to the table it points into. The base class declares its own references
// first, with the same position.
void TXiAffectationUtilisateur_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeAffectationUtilisateur>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroGroupeUtilisateurs", FGroupes, false);
  AjouterReferencementsSimples("NumeroServeurDonnees", FServeurs, false);
  AjouterReferencementsSimples("NumeroUtilisateur", FUtilisateurs, false);
}

std::uint32_t TXiAffectationUtilisateur_Base::NumeroAffectation(std::uint32_t ANumeroUtilisateur, std::uint32_t ANumeroServeurDonnees)
{
  // A whole row serves as the search key, but only the two indexed fields are filled; the others
  // keep their defaults. For user 5 on server 2 the index is searched with server 2 and user 5,
  // whatever the group.
  TypeAffectationUtilisateur cle;
  cle.NumeroUtilisateur = ANumeroUtilisateur;
  cle.NumeroServeurDonnees = ANumeroServeurDonnees;
  return FIndexServeurUtilisateur->PremierNumeroPourCle(cle, 0);
}

bool TXiAffectationUtilisateur_Base::EstAdministrateurServeurDonnees(std::uint32_t ANumeroUtilisateur,
                                                                     std::uint32_t ANumeroServeurDonnees)
{
  // Tested before any row is looked up, so the initial user is accepted without an assignment, and
  // even when there is no group table.
  if (FUtilisateurs && FUtilisateurs->EstUtilisateurInitial(ANumeroUtilisateur)) return true;
  // The right is reached in two hops: user and server give the assignment, and the assignment
  // gives the group. A missing assignment, group table or group row ends in false, so an
  // incomplete base grants nothing here.
  const TypeAffectationUtilisateur* a = Ligne(NumeroAffectation(ANumeroUtilisateur, ANumeroServeurDonnees));
  if (!a || !FGroupes) return false;
  const TypeGroupeUtilisateurs* g = FGroupes->Ligne(a->NumeroGroupeUtilisateurs);
  // The authorisation must equal GA_Admin exactly; this is a comparison of values, not a test for
  // one bit among several.
  return g && g->Autorisations == GA_Admin;
}

void TXiAffectationUtilisateur::Defaut(TypeAffectationUtilisateur& AContenu)
{
  // The flag is set after the clearing, so that clearing cannot undo it. The struct's own default
  // is false, which makes this override the place where a new row starts out as synchronised.
  ViderContenu(AContenu);
  AContenu.Synchronise = true;
}

// Same arrangement as the assignment table, with the model in place of the server. No index
// address is kept, because this class offers no search by user and model.
TXiModeleAffectationUtilisateur_Base::TXiModeleAffectationUtilisateur_Base(TXiGroupeUtilisateurs* AGroupes,
                                                                           TXiModeleServeurDonnees* AModeles,
                                                                           TXiUtilisateur* AUtilisateurs)
    : FGroupes(AGroupes), FModeles(AModeles), FUtilisateurs(AUtilisateurs)
{
  CreerIndex(true, {"NumeroModeleServeurDonnees", "NumeroUtilisateur"}, 1);
  CreerIndex(false, {"NumeroGroupeUtilisateurs"}, 0);
  CreerIndex(false, {"NumeroUtilisateur"}, 0);
}

void TXiModeleAffectationUtilisateur_Base::DeclarerReferencements(std::int32_t APosition)
{
  // The base class goes first here too; then come the three links to groups, models and users.
  TXiClientServeur<TypeModeleAffectationUtilisateur>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroGroupeUtilisateurs", FGroupes, false);
  AjouterReferencementsSimples("NumeroModeleServeurDonnees", FModeles, false);
  AjouterReferencementsSimples("NumeroUtilisateur", FUtilisateurs, false);
}

// ---------------------------------------------------------------------------

namespace
{
// The three numbers from their stored Idents, each mandatory.
TRef<IResultat> LireAffectation(const TypeNetAffectationUtilisateur& N, TypeAffectationUtilisateur& A, TXiAffectationUtilisateur& T)
{
  // One reference is passed to all three conversions and returned at the end. None of them is
  // skipped when an earlier one has trouble, so A is filled field by field and must be judged
  // together with the returned result.
  TRef<IResultat> e;
  A.Ident = N.Ident;
  // The table T is passed as the owner of the reference, next to the table in which the Ident is
  // searched. A stored server Ident of 12 becomes whatever number the server table currently gives
  // that row.
  A.NumeroServeurDonnees = NumeroDepuisIdent(T.ServeursDonnees(), N.IdentServeurDonnees, true, &T, e, false, 0);
  A.NumeroUtilisateur = NumeroDepuisIdent(T.Utilisateurs(), N.IdentUtilisateur, true, &T, e, false, 0);
  A.NumeroGroupeUtilisateurs = NumeroDepuisIdent(T.Groupes(), N.IdentGroupeUtilisateurs, true, &T, e, false, 0);
  // The stored layout has no such field, so the value is fixed here and agrees with what Defaut
  // gives a new row.
  A.Synchronise = true;
  return e;
}
}  // namespace

// The table is passed to the base class and also kept under its own type, because the conversions
// need its accessors for groups, servers and users.
TNetAffectationUtilisateur::TNetAffectationUtilisateur(TNetBase* ANetBase, TXiAffectationUtilisateur* ATable, std::string ANom,
                                                       std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                                       TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FAffectations(ATable)
{
}

TRef<IResultat> TNetAffectationUtilisateur::LireArticleNet(const TypeNetAffectationUtilisateur& N, TypeAffectationUtilisateur& A,
                                                           std::int32_t)
{
  // The work sits in a free function so that the reader of the older layout can end in exactly the
  // same conversion.
  return LireAffectation(N, A, *FAffectations);
}

TRef<IResultat> TNetAffectationUtilisateur::EcrireArticleNet(const TypeAffectationUtilisateur& A, TypeNetAffectationUtilisateur& N,
                                                             std::int32_t, std::uint32_t)
{
  // The reverse of LireAffectation: numbers become Idents again. Synchronise is not written, and
  // reading puts it back to true, so a false value does not survive a round trip through storage.
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.IdentServeurDonnees = IdentDepuisNumero(FAffectations->ServeursDonnees(), A.NumeroServeurDonnees, true, Table(), e, false, 0);
  N.IdentGroupeUtilisateurs = IdentDepuisNumero(FAffectations->Groupes(), A.NumeroGroupeUtilisateurs, true, Table(), e, false, 0);
  N.IdentUtilisateur = IdentDepuisNumero(FAffectations->Utilisateurs(), A.NumeroUtilisateur, true, Table(), e, false, 0);
  return e;
}

// Fills the same in-memory table as the current class. It overrides reading only; rows are written
// in the current layout by TNetAffectationUtilisateur.
TNetAffectationUtilisateurAvant_4_0_0::TNetAffectationUtilisateurAvant_4_0_0(TNetBase* ANetBase, TXiAffectationUtilisateur* ATable,
                                                                             std::string ANom, std::vector<std::uint32_t> AVersion,
                                                                             std::uint32_t ATailleMoyenne,
                                                                             TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FAffectations(ATable)
{
}

TRef<IResultat> TNetAffectationUtilisateurAvant_4_0_0::LireArticleNet(const TypeNetAffectationUtilisateurAvant_4_0_0& N,
                                                                      TypeAffectationUtilisateur& A, std::int32_t)
{
  // Converters set on this object win over those of the base. With neither a converter set nor a
  // base, c is null and the next line gives the row up.
  TDictionnaireConvertisseurs* c = FConvertisseurs ? FConvertisseurs : (NetBase() ? NetBase()->Convertisseurs() : nullptr);
  // Checked before A is touched. An untranslated profile Ident could match an unrelated data
  // server, so the row is abandoned rather than read with the Ident as it stands.
  if (!c || !c->ContainsKey(cTranslateur)) return NouveauRef<TErreurAbandonLectureArticle>(std::string());
  TypeNetAffectationUtilisateur n;
  n.Ident = N.Ident;
  // Only the server reference changes meaning between the layouts. If the translator maps profile
  // 7 to server 3, the current reader sees 3 and looks up that server's number; the user and group
  // Idents go through as stored.
  n.IdentServeurDonnees = c->Translater(cTranslateur, N.IdentServeurDonnees);
  n.IdentUtilisateur = N.IdentUtilisateur;
  n.IdentGroupeUtilisateurs = N.IdentGroupeUtilisateurs;
  return LireAffectation(n, A, *FAffectations);
}

TNetModeleAffectationUtilisateur::TNetModeleAffectationUtilisateur(TNetBase* ANetBase, TXiModeleAffectationUtilisateur* ATable,
                                                                   std::string ANom, std::vector<std::uint32_t> AVersion,
                                                                   std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FModeles(ATable)
{
}

TRef<IResultat> TNetModeleAffectationUtilisateur::LireArticleNet(const TypeNetModeleAffectationUtilisateur& N,
                                                                 TypeModeleAffectationUtilisateur& A, std::int32_t)
{
  // Unlike an assignment, a model stores Synchronise, so the value is copied from the row instead
  // of being forced to true.
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.Synchronise = N.Synchronise;
  A.NumeroModeleServeurDonnees = NumeroDepuisIdent(FModeles->ModelesServeursDonnees(), N.IdentModeleServeurDonnees, true, Table(), e, false, 0);
  A.NumeroGroupeUtilisateurs = NumeroDepuisIdent(FModeles->Groupes(), N.IdentGroupeUtilisateurs, true, Table(), e, false, 0);
  A.NumeroUtilisateur = NumeroDepuisIdent(FModeles->Utilisateurs(), N.IdentUtilisateur, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetModeleAffectationUtilisateur::EcrireArticleNet(const TypeModeleAffectationUtilisateur& A,
                                                                   TypeNetModeleAffectationUtilisateur& N, std::int32_t, std::uint32_t)
{
  // Mirror of the reading above. A field added to one of the two methods has to be added to the
  // other, or it is lost on the next save and load.
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.Synchronise = A.Synchronise;
  N.IdentModeleServeurDonnees = IdentDepuisNumero(FModeles->ModelesServeursDonnees(), A.NumeroModeleServeurDonnees, true, Table(), e, false, 0);
  N.IdentGroupeUtilisateurs = IdentDepuisNumero(FModeles->Groupes(), A.NumeroGroupeUtilisateurs, true, Table(), e, false, 0);
  N.IdentUtilisateur = IdentDepuisNumero(FModeles->Utilisateurs(), A.NumeroUtilisateur, true, Table(), e, false, 0);
  return e;
}

TNetXi* TInstanciateurAffectationUtilisateur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "AffectationUtilisateur";
  // Gives null when the net base has no in-memory base. Both factories capture this lambda by
  // copy, so they do not depend on this function's locals once it has returned.
  auto table = [](TNetBase* B) { return B->BaseXi() ? B->BaseXi()->Table<TXiAffectationUtilisateur>() : nullptr; };
  // Pairs version 4 with the reader that translates server profiles. It carries the same table
  // name and the same layout version {1} as the current reader, so those two values do not tell
  // the layouts apart; the entry's version has to.
  d.Anciens.push_back({TypeVersion({4}), [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
                         return Nouveau<TNetAffectationUtilisateurAvant_4_0_0>(B, table(B), "AffectationUtilisateur",
                                                                               std::vector<std::uint32_t>{1}, T, I);
                       }});
  d.Courant = [table](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetAffectationUtilisateur>(B, table(B), "AffectationUtilisateur", std::vector<std::uint32_t>{1}, T, I);
  };
  // The average size is signed here and unsigned from this point on, so callers must pass a value
  // that is not negative: -1 would become 4294967295.
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}

TNetXi* TInstanciateurModeleAffectationUtilisateur::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne,
                                                               bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = "ModeleAffectationUtilisateur";
  // A minimum version is given instead of an older reader: no earlier layout of the models is
  // described here.
  d.VersionMin = TypeVersion({4});
  d.Courant = [](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TNetModeleAffectationUtilisateur>(B, B->BaseXi() ? B->BaseXi()->Table<TXiModeleAffectationUtilisateur>() : nullptr,
                                                     "ModeleAffectationUtilisateur", std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
