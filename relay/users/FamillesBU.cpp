/*
 * Keeps families, their sub-families and the relations that place users or groups in them, and
 * converts the three kinds of rows between storage and memory. A family is copied whole; a
 * sub-family and a relation have their links changed from Ident to number on reading and back on
 * writing. The relation also carries a genre, which decides whether its element is looked up among
 * users or groups. One template builds the three sections, differing only in codec, table and tag.
 */
#include "relay/users/FamillesBU.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/GroupesUtilisateurs.h"
#include "relay/users/Utilisateurs.h"

// Goes with the KV_CLASSE declaration inside the class.
KV_CLASSE_IMPL(TRequetesVisuFamilleBU)

TXiFamilleBU_Base::TXiFamilleBU_Base()
{
  CreerIndex(true, {"GUID"}, 0);
  // The index is kept because NumeroDepuisNom searches it directly; the one on GUID isn't needed
  // by name here.
  FIndexNom = &CreerIndex(true, {"Nom"}, 0);
}

std::uint32_t TXiFamilleBU_Base::NumeroDepuisNom(const std::string& ANom)
{
  // A search key is an ordinary row with only the indexed field filled in; the GUID and the genres
  // play no part in this index.
  TypeFamilleBU cle;
  cle.Nom = ANom;
  // The 0 is the position of the last field compared, the same value as when the index was
  // created.
  return FIndexNom->PremierNumeroPourCle(cle, 0);
}

// The index on family and name is created while the members are set up, which is possible because
// the table's base class is already built by then.
TXiSousFamilleBU_Base::TXiSousFamilleBU_Base(TXiFamilleBU* AFamilles)
    : FFamilles(AFamilles), FIndexFamilleNom(&CreerIndex(true, {"NumeroFamille", "Nom"}, 1))
{
  CreerIndex(true, {"GUID"}, 0);
}

void TXiSousFamilleBU_Base::DeclarerReferencements(std::int32_t APosition)
{
  // The inherited declarations are made before the link to the family is added.
  TXiClientServeur<TypeSousFamilleBU>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroFamille", FFamilles, false);
}

std::uint32_t TXiSousFamilleBU_Base::NumeroDepuisFamilleEtNom(std::uint32_t ANumeroFamille, const std::string& ANom)
{
  // Both fields must be filled in, for a name is only looked for within its family: (3, "Nord")
  // and (4, "Nord") are two different sub-families.
  TypeSousFamilleBU cle;
  cle.NumeroFamille = ANumeroFamille;
  cle.Nom = ANom;
  // Two fields compared, so the last position is 1; with 0 the family alone would be the key and
  // the name would not count.
  return FIndexFamilleNom->PremierNumeroPourCle(cle, 1);
}

// Keeps the four tables, unowned, for the references and for the codec that reaches them through
// this one.
TXiRelationFamilleBU_Base::TXiRelationFamilleBU_Base(TXiFamilleBU* AFamilles, TXiGroupeUtilisateurs* AGroupes,
                                                     TXiSousFamilleBU* ASousFamilles, TXiUtilisateur* AUtilisateurs)
    : FFamilles(AFamilles), FGroupes(AGroupes), FSousFamilles(ASousFamilles), FUtilisateurs(AUtilisateurs)
{
  // The genre is part of the key: a user and a group may carry the same number.
  CreerIndex(true, {"GenreElement", "NumeroElement", "NumeroFamille", "NumeroSousFamille"}, 3);
  // Starts with the family, so it serves to find what a family contains, sorted out by genre.
  CreerIndex(false, {"NumeroFamille", "GenreElement"}, 1);
  // For the way back from a sub-family to its relations.
  CreerIndex(false, {"NumeroSousFamille"}, 0);
}

void TXiRelationFamilleBU_Base::DeclarerReferencements(std::int32_t APosition)
{
  TXiClientServeur<TypeRelationFamilleBU>::DeclarerReferencements(APosition);
  AjouterReferencementsSimples("NumeroFamille", FFamilles, false);
  AjouterReferencementsSimples("NumeroSousFamille", FSousFamilles, false);
  // The last argument is false, unlike for the user of a sender's options: a relation without an
  // element has no meaning.
  AjouterReferencementsParGenre(TypeInfo<TypeGenreFamilleBU>(), false, "NumeroElement", "GenreElement", false);
}

TXiClientServeur_* TXiRelationFamilleBU_Base::TableElements(TypeGenreFamilleBU AGenre) const
{
  // The genre is the only thing that tells whether a number is a user's or a group's; a new genre
  // needs its case here.
  switch (AGenre)
  {
    case GFBU_Utilisateur:
      return FUtilisateurs;
    case GFBU_GroupeUtilisateurs:
      return FGroupes;
  }
  // Both conversions test for this null and record an error instead of searching.
  return nullptr;
}

// ---------------------------------------------------------------------------

TRef<IResultat> TNetFamilleBU::LireArticleNet(const TypeNetFamilleBU& N, TypeFamilleBU& A, std::int32_t)
{
  // Both names stand for the same type, so a whole copy is enough and a field added to the family
  // follows by itself.
  A = N;
  return {};
}

TRef<IResultat> TNetFamilleBU::EcrireArticleNet(const TypeFamilleBU& A, TypeNetFamilleBU& N, std::int32_t, std::uint32_t)
{
  N = A;
  return {};
}

// The typed table is kept beside the base class's own, to get at Familles during the conversions.
TNetSousFamilleBU::TNetSousFamilleBU(TNetBase* ANetBase, TXiSousFamilleBU* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                                     std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FSousFamilles(ATable)
{
}

TRef<IResultat> TNetSousFamilleBU::LireArticleNet(const TypeNetSousFamilleBU& N, TypeSousFamilleBU& A, std::int32_t)
{
  // Passed to the conversion, which can put an error in it; left empty, it means success.
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.GUID = N.GUID;
  A.Nom = N.Nom;
  // The codec may have no table, when the base has no BaseXi, hence the test before asking for the
  // families.
  A.NumeroFamille = NumeroDepuisIdent(FSousFamilles ? FSousFamilles->Familles() : nullptr, N.IdentFamille, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetSousFamilleBU::EcrireArticleNet(const TypeSousFamilleBU& A, TypeNetSousFamilleBU& N, std::int32_t, std::uint32_t)
{
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.GUID = A.GUID;
  N.Nom = A.Nom;
  // The reverse of the reading side, against the same family table and with the link required as
  // well.
  N.IdentFamille = IdentDepuisNumero(FSousFamilles ? FSousFamilles->Familles() : nullptr, A.NumeroFamille, true, Table(), e, false, 0);
  return e;
}

// FRelations gives access to the families, the sub-families and the tables of both genres.
TNetRelationFamilleBU::TNetRelationFamilleBU(TNetBase* ANetBase, TXiRelationFamilleBU* ATable, std::string ANom,
                                             std::vector<std::uint32_t> AVersion, std::uint32_t ATailleMoyenne,
                                             TypeInfosArticle AInfosArticle)
    : TNetXiBaseUtilisateursType(ANetBase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle)),
      FRelations(ATable)
{
}

TRef<IResultat> TNetRelationFamilleBU::LireArticleNet(const TypeNetRelationFamilleBU& N, TypeRelationFamilleBU& A, std::int32_t)
{
  TRef<IResultat> e;
  A.Ident = N.Ident;
  A.GenreElement = N.GenreElement;
  // The table is found before any search, since an unknown genre, or a codec without table, leaves
  // nowhere to look the element up.
  if (TXiClientServeur_* elements = FRelations ? FRelations->TableElements(N.GenreElement) : nullptr)
    A.NumeroElement = NumeroDepuisIdent(elements, N.IdentElement, true, Table(), e, false, 0);
  else
  {
    // A number of 0 points to no element, and the error goes with it; the family and the
    // sub-family are still translated afterwards.
    A.NumeroElement = 0;
    // The resource's %s takes the name given, which makes "Article FamilleBU inexistant pour le
    // genre".
    ErreurConversionLecture(e, Format(LoadResString(FamillesBU_RS_ArticleInexistantPourGenre_S), {std::string("FamilleBU")}));
  }
  A.NumeroFamille = NumeroDepuisIdent(FRelations ? FRelations->Familles() : nullptr, N.IdentFamille, true, Table(), e, false, 0);
  A.NumeroSousFamille =
      NumeroDepuisIdent(FRelations ? FRelations->SousFamilles() : nullptr, N.IdentSousFamille, true, Table(), e, false, 0);
  return e;
}

TRef<IResultat> TNetRelationFamilleBU::EcrireArticleNet(const TypeRelationFamilleBU& A, TypeNetRelationFamilleBU& N, std::int32_t,
                                                        std::uint32_t)
{
  // One result gathers what goes wrong with the element, the family and the sub-family.
  TRef<IResultat> e;
  N.Ident = A.Ident;
  N.GenreElement = A.GenreElement;
  if (TXiClientServeur_* elements = FRelations ? FRelations->TableElements(A.GenreElement) : nullptr)
    N.IdentElement = IdentDepuisNumero(elements, A.NumeroElement, true, Table(), e, false, 0);
  else
  {
    // Same treatment as on reading: no Ident, an error recorded, and the other two links still
    // written.
    N.IdentElement = 0;
    ErreurConversionEcriture(e, Format(LoadResString(FamillesBU_RS_ArticleInexistantPourGenre_S), {std::string("FamilleBU")}));
  }
  N.IdentFamille = IdentDepuisNumero(FRelations ? FRelations->Familles() : nullptr, A.NumeroFamille, true, Table(), e, false, 0);
  N.IdentSousFamille =
      IdentDepuisNumero(FRelations ? FRelations->SousFamilles() : nullptr, A.NumeroSousFamille, true, Table(), e, false, 0);
  return e;
}

namespace
{
// TCodec must accept the table as TTable*, then the name, the version, the average size and the
// article's information, in that order.
template <class TCodec, class TTable>
TNetXi* Instancier(TNetBase* ANetBase, const char* ATag, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  TDescriptionNetTable d;
  d.Tag = ATag;
  // Set for the three sections alike, because they all pass through here.
  d.VersionMin = TypeVersion({6, 0, 0, 0});
  // Only the pointer to the tag is captured, so the text must live as long as the function does;
  // the callers below pass literals, which last for the whole program.
  d.Courant = [ATag](TNetBase* B, std::uint32_t T, const TypeInfosArticle& I) -> TNetXi* {
    return Nouveau<TCodec>(B, B->BaseXi() ? B->BaseXi()->Table<TTable>() : nullptr, ATag, std::vector<std::uint32_t>{1}, T, I);
  };
  return InstancierNetTable(ANetBase, d, static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
}  // namespace

TNetXi* TInstanciateurFamilleBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  // The leading :: is needed: inside this member, plain Instancier would find the member itself
  // and hide the template.
  return ::Instancier<TNetFamilleBU, TXiFamilleBU>(ANetBase, "FAMILLEBU", ATailleMoyenne, ACacheServeurOptimise);
}

TNetXi* TInstanciateurSousFamilleBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  // The tag serves both as the section's tag and as the codec's name.
  return ::Instancier<TNetSousFamilleBU, TXiSousFamilleBU>(ANetBase, "SOUSFAMILLEBU", ATailleMoyenne, ACacheServeurOptimise);
}

TNetXi* TInstanciateurRelationFamilleBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  // Codec and table types must belong together, since the template hands a TXiRelationFamilleBU*
  // to the codec's constructor.
  return ::Instancier<TNetRelationFamilleBU, TXiRelationFamilleBU>(ANetBase, "RELATIONFAMILLEBU", ATailleMoyenne,
                                                                  ACacheServeurOptimise);
}
