// A base of one table of groups on the real base file, shared by the tests of the base
// object over its file and of the base instantiator.
#pragma once

#include <memory>
#include <vector>

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"

namespace bft
{
class TBaseXiGroupes : public TBaseXi
{
public:
  void CreerTables() override
  {
    auto groupes = std::make_unique<tcs::TTableGroupes>();
    Groupes = groupes.get();
    AjouterTable(std::move(groupes));
  }
  tcs::TTableGroupes* Groupes = nullptr;
};

class TNetBaseGroupes : public TNetBase
{
public:
  using TNetBase::TNetBase;

protected:
  void EnregistrerNetDonneesCorps() override
  {
    auto* bx = static_cast<TBaseXiGroupes*>(BaseXi());
    EnregistrerNetDonnee(TPossede<TCustomNetDonnee>(Nouveau<TNetGroupes>(
        static_cast<IBaseFichierNet*>(this), bx->Groupes, "groupes", std::vector<std::uint32_t>{1}, TypeInfosArticle{})));
  }
};
}  // namespace bft
