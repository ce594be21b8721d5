// The named character entities of HTML ("&eacute;", "&euro;"), for mails and the HTML
// texts of the console.
#pragma once

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/EntiteSgml.h"

// The HTML 4.01 entities beside the four the base table holds (quot, amp, lt, gt).
class TEntitesHtml : public TEntitesSgml
{
  KV_CLASSE(TEntitesHtml, TEntitesSgml)
  TEntitesHtml();
};

// Frees the process-wide table when the framework's singletons are finalised.
class TEntitesHtmlParDefaut : public TClasseFinalisable
{
public:
  static void Finaliser();
};

// The process-wide table, made on first call; read-only afterwards.
TEntitesHtml& GetEntitesHtml();
