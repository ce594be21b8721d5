// What a re-establishment of the connection to the server carries: the objects that
// components put aside to restore once the connection is back, and the subscribers told
// when a re-establishment starts and ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/core/Interfaces.h"

class TDictionnaireObjetParClasseEx;

// Why a re-establishment ended.
enum TypeRaisonSortieModeRetablissementConnexion : std::uint8_t {
  RSMRC_ConnexionRetablie = 0,
  RSMRC_ReconnexionImpossible = 1,  // its maximum duration went by
};

class IInfosRetablissementConnexion : public virtual IInterface
{
public:
  KV_INTERFACE("{6F1E0B2A-94C7-4D3E-A8B5-2C71D09E4F83}")
  virtual TDictionnaireObjetParClasseEx& GetDictionnaire() = 0;
};

// The owner's side: the contents go when the re-establishment ends.
class IPriveeInfosRetablissementConnexion : public virtual IInfosRetablissementConnexion
{
public:
  KV_INTERFACE("{0C5D7A43-E1B8-4F26-9D3A-7B84E52C16F9}")
  virtual void Vider() = 0;
};

class IAbonneGestionRetablissementConnexion_ : public virtual IInterface
{
public:
  KV_INTERFACE("{D2B94E17-5A3C-4B80-8F61-3E0A9C7D25B4}")
  virtual void SurEntreeModeRetablissementConnexion(IInfosRetablissementConnexion* AInfos, std::int32_t ANbMaxSecondes) = 0;
  virtual void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                                    IInfosRetablissementConnexion* AInfos) = 0;
};

// Calls every subscriber in turn; a subscriber may leave during a call.
class TAbonnesRetablissementConnexion
{
public:
  void Abonner(IAbonneGestionRetablissementConnexion_* AAbonne)
  {
    if (AAbonne && std::ranges::none_of(FAbonnes, [AAbonne](const auto& a) { return a.get() == AAbonne; }))
      FAbonnes.emplace_back(AAbonne);
  }
  void Desabonner(IAbonneGestionRetablissementConnexion_* AAbonne)
  {
    std::erase_if(FAbonnes, [AAbonne](const auto& a) { return a.get() == AAbonne; });
  }
  std::size_t Nombre() const { return FAbonnes.size(); }
  void SurEntreeModeRetablissementConnexion(IInfosRetablissementConnexion* AInfos, std::int32_t ANbMaxSecondes) const
  {
    const auto copie = FAbonnes;
    for (const auto& a : copie) a->SurEntreeModeRetablissementConnexion(AInfos, ANbMaxSecondes);
  }
  void SurSortieModeRetablissementConnexion(TypeRaisonSortieModeRetablissementConnexion ARaison,
                                            IInfosRetablissementConnexion* AInfos) const
  {
    const auto copie = FAbonnes;
    for (const auto& a : copie) a->SurSortieModeRetablissementConnexion(ARaison, AInfos);
  }

private:
  std::vector<TRef<IAbonneGestionRetablissementConnexion_>> FAbonnes;
};
