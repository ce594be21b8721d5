/*
 * Supplies the message texts of the table-operation results and carries the index text through a
 * formatter. The three messages defined here are plain resource strings, loaded at the call; the
 * creation and modification results go through MessageDetaille instead, which adds the index and
 * table name in debug mode. The index is therefore part of the serialised form, while the table
 * pointer is not.
 */
#include "framework/database/net/NetResultat.h"

#include "framework/core/Format.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/database/net/NetXi.h"

KV_CLASSE_IMPL_CREABLE(TResultatBaseOperationTable, &KvCreerObjet<TResultatBaseOperationTable>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseArticleInexistant, &KvCreerObjet<TResultatBaseArticleInexistant>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseInfosIndex, &KvCreerObjet<TResultatBaseInfosIndex>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseCreationImpossible, &KvCreerObjet<TResultatBaseCreationImpossible>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseModificationImpossible, &KvCreerObjet<TResultatBaseModificationImpossible>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseSuppressionImpossible, &KvCreerObjet<TResultatBaseSuppressionImpossible>)
KV_CLASSE_IMPL_CREABLE(TResultatBaseArticleParDefaut, &KvCreerObjet<TResultatBaseArticleParDefaut>)
KV_DECLARER_META_INFO(TResultatBaseOperationTable)
KV_DECLARER_META_INFO(TResultatBaseArticleInexistant)
KV_DECLARER_META_INFO(TResultatBaseInfosIndex)
KV_DECLARER_META_INFO(TResultatBaseCreationImpossible)
KV_DECLARER_META_INFO(TResultatBaseModificationImpossible)
KV_DECLARER_META_INFO(TResultatBaseSuppressionImpossible)
KV_DECLARER_META_INFO(TResultatBaseArticleParDefaut)

std::string TResultatBaseArticleInexistant::GetMessage() { return LoadResString(NetResultat_RS_ArticleInexistant); }

std::string TResultatBaseSuppressionImpossible::GetMessage() { return LoadResString(NetResultat_RS_SuppressionImpossible); }

std::string TResultatBaseArticleParDefaut::GetMessage() { return LoadResString(NetResultat_RS_ArticleParDefaut); }

void TResultatBaseInfosIndex::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The inherited fields go first and the index last. Deserialiser follows the same order,
  // otherwise the string would be read from the middle of the inherited fields.
  TResultatBaseOperationTable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FIndex);
}

void TResultatBaseInfosIndex::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TResultatBaseOperationTable::Deserialiser(AFormateur, AFormat);
  FIndex = AFormateur->ReadString();
}

std::string TResultatBaseInfosIndex::MessageDetaille(const std::string& AMessage)
{
  if (!OptionsLibrairies.debug) return AMessage;
  return AMessage + Format(LoadResString(NetResultat_RS_DetailIndex_SS), {FIndex, Table() ? Table()->Nom() : std::string("?\?\?")});
}
