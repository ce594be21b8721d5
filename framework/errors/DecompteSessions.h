// How many sessions of each kind a server holds: what a refused deactivation reports
// and what the sessions manager counts.
#pragma once

#include <cstdint>

struct TypeDecompteSessions
{
  std::int32_t NbClientsLourd = 0;
  std::int32_t NbServeursHttp = 0;
  std::int32_t NbServicesWeb = 0;
  std::int32_t NbClientsEchangeData = 0;
  std::int32_t NbZororo = 0;
  std::int32_t NbServeurs = 0;
};
