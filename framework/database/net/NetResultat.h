// The results that base operations on tables return: a missing article, a creation,
// modification or deletion refused (with the index that refused it), an operation
// refused on a default article. Each names the net table concerned; they cross the
// wire by meta-information (the table does not: it is local to the copy).
#pragma once

#include <string>

#include "framework/core/Resultat.h"

class TNetXi;

KV_RESOURCESTRING(NetResultat_RS_ArticleInexistant, "Article Inexistant")
KV_RESOURCESTRING(NetResultat_RS_CreationImpossible, "Cet article existe déjà")
KV_RESOURCESTRING(NetResultat_RS_ModificationImpossible, "Modification impossible")
KV_RESOURCESTRING(NetResultat_RS_SuppressionImpossible, "Suppression impossible")
KV_RESOURCESTRING(NetResultat_RS_ArticleParDefaut, "Le traitement n'est pas autorisé sur un article par défaut")
KV_RESOURCESTRING(NetResultat_RS_DetailIndex_SS, ": %s (%s)")

// Lets callers test for a missing article.
class IBaseArticleInexistant : public virtual IInterface
{
public:
  KV_INTERFACE("{9FB55C4A-5A37-429F-B84B-40BDEACD8CC8}")
};

class TResultatBaseOperationTable : public TErreur_
{
  KV_CLASSE(TResultatBaseOperationTable, TErreur_)
  explicit TResultatBaseOperationTable(TArgCompte AArg = {true}) : TErreur_(AArg) {}
  explicit TResultatBaseOperationTable(TNetXi* ATable) : FTable(ATable) {}
  TNetXi* Table() const { return FTable; }

private:
  TNetXi* FTable = nullptr;  // borrowed
};

class TResultatBaseArticleInexistant : public TResultatBaseOperationTable, public virtual IBaseArticleInexistant
{
  KV_CLASSE(TResultatBaseArticleInexistant, TResultatBaseOperationTable)
  KV_INTERFACES(IBaseArticleInexistant)
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  std::string GetMessage() override;
};

// Carries the text of the index concerned, written after the result's own fields.
class TResultatBaseInfosIndex : public TResultatBaseOperationTable
{
  KV_CLASSE(TResultatBaseInfosIndex, TResultatBaseOperationTable)
  explicit TResultatBaseInfosIndex(TArgCompte AArg = {true}) : TResultatBaseOperationTable(AArg) {}
  TResultatBaseInfosIndex(TNetXi* ATable, std::string AIndex) : TResultatBaseOperationTable(ATable), FIndex(std::move(AIndex)) {}
  const std::string& Index() const { return FIndex; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

protected:
  // AMessage, followed by ": index (table)" when the detailed messages are on.
  std::string MessageDetaille(const std::string& AMessage);

private:
  std::string FIndex;
};

// Both answer the cancellation query with True when they carry an index text.
class TResultatBaseCreationImpossible : public TResultatBaseInfosIndex
{
  KV_CLASSE(TResultatBaseCreationImpossible, TResultatBaseInfosIndex)
  using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
  std::string GetMessage() override { return MessageDetaille(LoadResString(NetResultat_RS_CreationImpossible)); }
  bool EstAnnulation() override { return !Index().empty(); }
};

class TResultatBaseModificationImpossible : public TResultatBaseInfosIndex
{
  KV_CLASSE(TResultatBaseModificationImpossible, TResultatBaseInfosIndex)
  using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
  std::string GetMessage() override { return MessageDetaille(LoadResString(NetResultat_RS_ModificationImpossible)); }
  bool EstAnnulation() override { return !Index().empty(); }
};

class TResultatBaseSuppressionImpossible : public TResultatBaseOperationTable
{
  KV_CLASSE(TResultatBaseSuppressionImpossible, TResultatBaseOperationTable)
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  std::string GetMessage() override;
};

class TResultatBaseArticleParDefaut : public TResultatBaseOperationTable
{
  KV_CLASSE(TResultatBaseArticleParDefaut, TResultatBaseOperationTable)
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  std::string GetMessage() override;
};
