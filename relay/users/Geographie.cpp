/*
 * Implements the three geographic tables of the user base and the codecs that carry their rows to
 * and from the stored file. Each table creates its indexes in its constructor and offers a read
 * that throws when the number is unknown. The codecs copy rows unchanged, because the stored types
 * are aliases of the row types. Each Instancier builds its description through one shared template
 * and hands it to InstancierNetTable with the size and cache option it was given.
 */
#include "relay/users/Geographie.h"

#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"

// Both indexes are unique, so two countries can share neither a Nom nor a Nationalite; Code has no
// index here.
TXiPaysBU_Base::TXiPaysBU_Base()
    : FIndexNom(&CreerIndex(true, {"Nom"}, 0)), FIndexNationalite(&CreerIndex(true, {"Nationalite"}, 0))
{
}

TypePaysBU TXiPaysBU_Base::PaysBU(std::uint32_t ANumero) const
{
  TypePaysBU r;
  // Lire reports a missing number by returning false; it becomes an exception here so that a
  // default row is not taken for a country.
  if (!Lire(ANumero, r)) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

TXiRegionBU_Base::TXiRegionBU_Base() : FIndexNom(&CreerIndex(true, {"Nom"}, 0)) {}

TypeRegionBU TXiRegionBU_Base::RegionBU(std::uint32_t ANumero) const
{
  TypeRegionBU r;
  if (!Lire(ANumero, r)) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

TXiVilleBU_Base::TXiVilleBU_Base() : FIndexNom(&CreerIndex(true, {"Nom"}, 0)) {}

TypeVilleBU TXiVilleBU_Base::VilleBU(std::uint32_t ANumero) const
{
  TypeVilleBU r;
  if (!Lire(ANumero, r)) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

TRef<IResultat> TNetPaysBU::LireArticleNet(const TypeNetPaysBU& ANet, TypePaysBU& AArticle, std::int32_t)
{
  AArticle = ANet;
  return {};
}
TRef<IResultat> TNetPaysBU::EcrireArticleNet(const TypePaysBU& AArticle, TypeNetPaysBU& ANet, std::int32_t, std::uint32_t)
{
  ANet = AArticle;
  return {};
}
TRef<IResultat> TNetRegionBU::LireArticleNet(const TypeNetRegionBU& ANet, TypeRegionBU& AArticle, std::int32_t)
{
  AArticle = ANet;
  return {};
}
TRef<IResultat> TNetRegionBU::EcrireArticleNet(const TypeRegionBU& AArticle, TypeNetRegionBU& ANet, std::int32_t, std::uint32_t)
{
  ANet = AArticle;
  return {};
}
TRef<IResultat> TNetVilleBU::LireArticleNet(const TypeNetVilleBU& ANet, TypeVilleBU& AArticle, std::int32_t)
{
  AArticle = ANet;
  return {};
}
TRef<IResultat> TNetVilleBU::EcrireArticleNet(const TypeVilleBU& AArticle, TypeNetVilleBU& ANet, std::int32_t, std::uint32_t)
{
  ANet = AArticle;
  return {};
}

namespace
{
// TCodec and TTable must go together: the codec is built over the table of that type found in the
// base, or over a null table when the net base has no BaseXi.
template <class TCodec, class TTable>
TDescriptionNetTable Description(const char* ATag)
{
  TDescriptionNetTable d;
  d.Tag = ATag;
  d.VersionMin = TypeVersion({6, 0, 0, 0});
  // ATag is captured as a bare pointer, so the text must outlive the description; the callers pass
  // string literals.
  d.Courant = [ATag](TNetBase* ANetBase, std::uint32_t ATaille, const TypeInfosArticle& AInfos) -> TNetXi* {
    return Nouveau<TCodec>(ANetBase, ANetBase->BaseXi() ? ANetBase->BaseXi()->template Table<TTable>() : nullptr, ATag,
                           std::vector<std::uint32_t>{1}, ATaille, AInfos);
  };
  return d;
}
}  // namespace

TNetXi* TInstanciateurPaysBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  return InstancierNetTable(ANetBase, Description<TNetPaysBU, TXiPaysBU>("PAYSBU"), static_cast<std::uint32_t>(ATailleMoyenne),
                            ACacheServeurOptimise);
}
TNetXi* TInstanciateurRegionBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  return InstancierNetTable(ANetBase, Description<TNetRegionBU, TXiRegionBU>("REGIONBU"),
                            static_cast<std::uint32_t>(ATailleMoyenne), ACacheServeurOptimise);
}
TNetXi* TInstanciateurVilleBU::Instancier(TNetBase* ANetBase, std::int32_t ATailleMoyenne, bool ACacheServeurOptimise)
{
  return InstancierNetTable(ANetBase, Description<TNetVilleBU, TXiVilleBU>("VILLEBU"), static_cast<std::uint32_t>(ATailleMoyenne),
                            ACacheServeurOptimise);
}
