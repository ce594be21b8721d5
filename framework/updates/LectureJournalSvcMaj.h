// Reading the update service's journal: its "EVENT" elements, each event rebuilt from
// the class its "metainfo" names. Only the service's own event classes are created: an
// entry naming any other class, or whose attributes do not read, is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/administration/EvenementsSvcMaj.h"

struct TypeEntreeJournalSvcMaj
{
  // Null for an entry that carries only its "MESSAGE".
  TRef<TEvenementSvcMaj> Evenement;
  std::string Texte;
  std::vector<std::string> Categories;
  std::int32_t Statut = 0;
  std::string Date;
};

std::vector<TypeEntreeJournalSvcMaj> LireJournalSvcMaj(IDOMDocument* ADocument);
