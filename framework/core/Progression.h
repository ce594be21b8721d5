// Progress of long operations: the one-way factory that the side showing the wait
// window offers, called with the progress's identifier first.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/ServiceDeclare.h"

KV_ENUM(TKVPatienceOption, std::uint8_t, KVPOAvecInterruption, KVPOInfinie, KVPODecroissant, KVPOInfoSecondaire,
        KVPOPourcentageProgression, KVPOChiffreProgression, KVPOAfficherRestant, KVPOForcerProcessMessage)
using TKVPatienceOptions = TEnsemble<TKVPatienceOption>;

class IFabriqueProgressionAsync : public virtual IInterface
{
public:
  KV_INTERFACE("{894EF628-A664-48B0-9B11-8D16CFE8ECC8}")
  virtual void Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption) = 0;
  virtual void Liberer(const TGUID& AIdentifiant) = 0;
  virtual void Afficher(const TGUID& AIdentifiant) = 0;
  virtual void Masquer(const TGUID& AIdentifiant) = 0;
  virtual void SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte) = 0;
  virtual void SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte) = 0;
  virtual void SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur) = 0;
  virtual void SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin) = 0;
  virtual void SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax) = 0;
  virtual void SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions) = 0;
};
KV_SERVICE(IFabriqueProgressionAsync, IInterface, (Instancier, "AIdentifiant", "AOptions", "ACaption"),
           (Liberer, "AIdentifiant"), (Afficher, "AIdentifiant"), (Masquer, "AIdentifiant"),
           (SetChangeTitre, "AIdentifiant", "ATexte"), (SetTexteInfo, "AIdentifiant", "ATexte"),
           (SetValeur, "AIdentifiant", "AValeur"), (SetValeurMin, "AIdentifiant", "AValeurMin"),
           (SetValeurMax, "AIdentifiant", "AValeurMax"), (SetOptions, "AIdentifiant", "AOptions"))
