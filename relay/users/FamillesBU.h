// Families and sub-families into which the base classes its users and user groups,
// and the relations that put one user or group into a family and one of its
// sub-families.
#pragma once

#include <cstdint>
#include <string>

#include "framework/database/net/RequetesXi.h"
#include "relay/users/NetXiBaseUtilisateurs.h"

// Only pointers to these two tables appear in this header, so it needs no more than their names.
class TXiGroupeUtilisateurs;
class TXiUtilisateur;

// The %s receives an article name; both conversions of a relation use this text when the genre
// gives no table.
KV_RESOURCESTRING(FamillesBU_RS_ArticleInexistantPourGenre_S, "Article %s inexistant pour le genre")

// The kind of element a relation puts into a family; each kind names its table.
KV_ENUM(TypeGenreFamilleBU, std::uint8_t, GFBU_Utilisateur, GFBU_GroupeUtilisateurs)
using TypeGenresFamillesBU = TEnsemble<TypeGenreFamilleBU>;

// A family stands on its own: its row has no link to another table, and sub-families and relations
// point to it.
struct TypeFamilleBU
{
  // Stored links to this family use this value, while rows in memory use its number in the table.
  std::uint32_t Ident = 0;
  // All zero until it is set; it is an index key, like the name.
  TGUID GUID{};
  std::string Nom;
  // A set, so one family can carry users, groups, both or neither. It is stored with the row as it
  // is.
  TypeGenresFamillesBU GenresFamilles;
};
// Since the stored type is an alias, this list describes the family in both forms.
KV_RECORD(TypeFamilleBU, KV_CHAMP(TypeFamilleBU, Ident), KV_CHAMP(TypeFamilleBU, GUID), KV_CHAMP(TypeFamilleBU, Nom),
          KV_CHAMP(TypeFamilleBU, GenresFamilles))
// Stored as in memory: no reference to translate.
using TypeNetFamilleBU = TypeFamilleBU;

// Belongs to exactly one family, and its name is looked up within that family only.
struct TypeSousFamilleBU
{
  std::uint32_t Ident = 0;
  TGUID GUID{};
  std::string Nom;
  // The family's number in its table; together with Nom it forms the key used by
  // NumeroDepuisFamilleEtNom.
  std::uint32_t NumeroFamille = 0;
};
KV_RECORD(TypeSousFamilleBU, KV_CHAMP(TypeSousFamilleBU, Ident), KV_CHAMP(TypeSousFamilleBU, GUID), KV_CHAMP(TypeSousFamilleBU, Nom),
          KV_CHAMP(TypeSousFamilleBU, NumeroFamille))

struct TypeNetSousFamilleBU
{
  std::uint32_t Ident = 0;
  TGUID GUID{};
  std::string Nom;
  // The same link as NumeroFamille, expressed by the family's Ident, since table numbers are not
  // what is stored.
  std::uint32_t IdentFamille = 0;
};
KV_RECORD(TypeNetSousFamilleBU, KV_CHAMP(TypeNetSousFamilleBU, Ident), KV_CHAMP(TypeNetSousFamilleBU, GUID),
          KV_CHAMP(TypeNetSousFamilleBU, Nom), KV_CHAMP(TypeNetSousFamilleBU, IdentFamille))

struct TypeRelationFamilleBU
{
  // One row places one element in one sub-family of one family; an element found in two
  // sub-families has two rows.
  std::uint32_t Ident = 0;
  // To be read together with NumeroElement, which means nothing without it: number 7 may be a user
  // or a group.
  TypeGenreFamilleBU GenreElement = GFBU_Utilisateur;
  std::uint32_t NumeroElement = 0;
  // The family is kept although the sub-family has one of its own; the conversions translate the
  // two links separately and do not compare them.
  std::uint32_t NumeroFamille = 0;
  std::uint32_t NumeroSousFamille = 0;
};
KV_RECORD(TypeRelationFamilleBU, KV_CHAMP(TypeRelationFamilleBU, Ident), KV_CHAMP(TypeRelationFamilleBU, GenreElement),
          KV_CHAMP(TypeRelationFamilleBU, NumeroElement), KV_CHAMP(TypeRelationFamilleBU, NumeroFamille),
          KV_CHAMP(TypeRelationFamilleBU, NumeroSousFamille))

struct TypeNetRelationFamilleBU
{
  std::uint32_t Ident = 0;
  // Copied as it is and needed first on reading, to know in which table IdentElement is to be
  // found.
  TypeGenreFamilleBU GenreElement = GFBU_Utilisateur;
  // Written as 0, with an error, when the genre has no table.
  std::uint32_t IdentElement = 0;
  std::uint32_t IdentFamille = 0;
  std::uint32_t IdentSousFamille = 0;
};
KV_RECORD(TypeNetRelationFamilleBU, KV_CHAMP(TypeNetRelationFamilleBU, Ident), KV_CHAMP(TypeNetRelationFamilleBU, GenreElement),
          KV_CHAMP(TypeNetRelationFamilleBU, IdentElement), KV_CHAMP(TypeNetRelationFamilleBU, IdentFamille),
          KV_CHAMP(TypeNetRelationFamilleBU, IdentSousFamille))

class TXiFamilleBU_Base : public TXiClientServeur<TypeFamilleBU>
{
public:
  TXiFamilleBU_Base();
  // Hands on the result of Lire, to be tested before the row is used.
  bool LireFamille(std::uint32_t ANumero, TypeFamilleBU& ALigne) const { return Lire(ANumero, ALigne); }
  // 0 when no family bears that name.
  std::uint32_t NumeroDepuisNom(const std::string& ANom);

private:
  // Refers to an index created in the constructor by this same table, so it stays of use as long
  // as the table does.
  TIndexComparaison<TypeFamilleBU>* FIndexNom;
};

// The concrete table: its type is the one asked of the base when the section is built.
class TXiFamilleBU : public TXiFamilleBU_Base
{
};

// Adds the link to the family table and a search by family and name to the plain storage of rows.
class TXiSousFamilleBU_Base : public TXiClientServeur<TypeSousFamilleBU>
{
public:
  // The family table must exist first, since its address is kept from here on.
  explicit TXiSousFamilleBU_Base(TXiFamilleBU* AFamilles);
  void DeclarerReferencements(std::int32_t APosition) override;
  bool LireSousFamille(std::uint32_t ANumero, TypeSousFamilleBU& ALigne) const { return Lire(ANumero, ALigne); }
  // 0 when the family has no sub-family of that name.
  std::uint32_t NumeroDepuisFamilleEtNom(std::uint32_t ANumeroFamille, const std::string& ANom);
  // Used by the codec to translate the family's Ident and number.
  TXiFamilleBU* Familles() const { return FFamilles; }

private:
  TXiFamilleBU* FFamilles;
  // Created together with the table and searched with two fields filled in, the family and the
  // name.
  TIndexComparaison<TypeSousFamilleBU>* FIndexFamilleNom;
};

class TXiSousFamilleBU : public TXiSousFamilleBU_Base
{
public:
  using TXiSousFamilleBU_Base::TXiSousFamilleBU_Base;
};

// Joins the four tables a relation can point into. Two links are fixed; the third changes table
// with the genre.
class TXiRelationFamilleBU_Base : public TXiClientServeur<TypeRelationFamilleBU>
{
public:
  // Families, groups, sub-families, users: groups come second and users last.
  TXiRelationFamilleBU_Base(TXiFamilleBU* AFamilles, TXiGroupeUtilisateurs* AGroupes, TXiSousFamilleBU* ASousFamilles,
                            TXiUtilisateur* AUtilisateurs);
  // The element's number points into the table the base binds to the relation's genre.
  void DeclarerReferencements(std::int32_t APosition) override;
  bool LireRelation(std::uint32_t ANumero, TypeRelationFamilleBU& ALigne) const { return Lire(ANumero, ALigne); }

  // With SousFamilles and TableElements, this is what the codec uses to translate a relation; null
  // is passed on if the table was built with it.
  TXiFamilleBU* Familles() const { return FFamilles; }
  TXiGroupeUtilisateurs* Groupes() const { return FGroupes; }
  TXiSousFamilleBU* SousFamilles() const { return FSousFamilles; }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }
  // The table of that genre's elements; nullptr for a genre outside the two known.
  TXiClientServeur_* TableElements(TypeGenreFamilleBU AGenre) const;

private:
  // Borrowed pointers, like the three that follow; this class deletes none of them.
  TXiFamilleBU* FFamilles;
  TXiGroupeUtilisateurs* FGroupes;
  TXiSousFamilleBU* FSousFamilles;
  TXiUtilisateur* FUtilisateurs;
};

// Only passes on the constructor of its base, with the same four tables in the same order.
class TXiRelationFamilleBU : public TXiRelationFamilleBU_Base
{
public:
  using TXiRelationFamilleBU_Base::TXiRelationFamilleBU_Base;
};

// The visual requests over the three tables; no query of their own yet.
class TRequetesVisuFamilleBU : public TRequetesXi
{
  // Declares the class and its parent to the framework; the matching KV_CLASSE_IMPL is in the
  // source file.
  KV_CLASSE(TRequetesVisuFamilleBU, TRequetesXi)
  TRequetesVisuFamilleBU(TXiFamilleBU* AFamilles, TXiSousFamilleBU* ASousFamilles, TXiRelationFamilleBU* ARelations)
      : FFamilles(AFamilles), FSousFamilles(ASousFamilles), FRelations(ARelations)
  {
  }
  // The three accessors return the tables given to the constructor, unchanged.
  TXiFamilleBU* Familles() const { return FFamilles; }
  TXiSousFamilleBU* SousFamilles() const { return FSousFamilles; }
  TXiRelationFamilleBU* Relations() const { return FRelations; }

private:
  // The tables are not owned and must outlive the requests object.
  TXiFamilleBU* FFamilles;
  TXiSousFamilleBU* FSousFamilles;
  TXiRelationFamilleBU* FRelations;
};

// The simplest codec of the three: without links or encrypted texts it needs only the inherited
// constructor.
class TNetFamilleBU : public TNetXiBaseUtilisateursType<TypeFamilleBU, TypeNetFamilleBU>
{
public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;

protected:
  // Reports no error in either direction, as it only copies the row.
  TRef<IResultat> LireArticleNet(const TypeNetFamilleBU& ANet, TypeFamilleBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeFamilleBU& AArticle, TypeNetFamilleBU& ANet, std::int32_t, std::uint32_t) override;
};

// Needs its own constructor because it keeps the typed table, through which it reaches the
// families.
class TNetSousFamilleBU : public TNetXiBaseUtilisateursType<TypeSousFamilleBU, TypeNetSousFamilleBU>
{
public:
  TNetSousFamilleBU(TNetBase* ANetBase, TXiSousFamilleBU* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                    std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Everything but the family link is copied as it is; the result speaks for that link alone.
  TRef<IResultat> LireArticleNet(const TypeNetSousFamilleBU& ANet, TypeSousFamilleBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeSousFamilleBU& AArticle, TypeNetSousFamilleBU& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // Null when the base gave no table; both conversions test it before use.
  TXiSousFamilleBU* FSousFamilles;
};

// Translates three links for each row, the first of them through the table its genre designates.
class TNetRelationFamilleBU : public TNetXiBaseUtilisateursType<TypeRelationFamilleBU, TypeNetRelationFamilleBU>
{
public:
  TNetRelationFamilleBU(TNetBase* ANetBase, TXiRelationFamilleBU* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
                        std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);

protected:
  // Fills in the whole row even when a link fails, and returns the error with it.
  TRef<IResultat> LireArticleNet(const TypeNetRelationFamilleBU& ANet, TypeRelationFamilleBU& AArticle, std::int32_t) override;
  TRef<IResultat> EcrireArticleNet(const TypeRelationFamilleBU& AArticle, TypeNetRelationFamilleBU& ANet, std::int32_t,
                                   std::uint32_t) override;

private:
  // A typed view of the table also held by the base class, for TableElements, Familles and
  // SousFamilles.
  TXiRelationFamilleBU* FRelations;
};

// The three sections exist from stored version 6.0.0.0 on.
struct TInstanciateurFamilleBU
{
  // The base, the average row size and the cache choice come from the caller; codec, table and tag
  // are fixed in the source file.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurSousFamilleBU
{
  // Passes through the same template as the families, with the tag SOUSFAMILLEBU.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
struct TInstanciateurRelationFamilleBU
{
  // Same signature again, for the rows that depend on the other two sections.
  static TNetXi* Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise);
};
