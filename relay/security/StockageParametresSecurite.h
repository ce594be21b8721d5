// The security settings of the relay's TCP server in the application settings file: the
// node "ParametresSecuriteClientServeur". Version 2 is written; version 1 is converted at
// the first start, its address ranges carried into the rule list; a newer version is left
// in the file as it is, with a warning.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/Classe.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IPersistanceParametresApplicatif;
class TBlackListageClientServeur;

KV_RESOURCESTRING(StockageParametresSecurite_RS_VersionInconnue_D,
                  "Les paramètres de sécurité sont d'une version plus récente (%d) : ils sont laissés tels quels et "
                  "les valeurs par défaut s'appliquent.")

class TStockageParametresSecurite : public TObject
{
  KV_CLASSE(TStockageParametresSecurite, TObject)
  // The security level belongs to the follower of the channels: read and written here.
  struct TNiveauSecurite
  {
    std::function<std::int32_t()> Lire;
    std::function<void(std::int32_t)> Affecter;
  };
  TStockageParametresSecurite(IPersistanceParametresApplicatif* APersistance, TBlackListageClientServeur* AMoteur,
                              TNiveauSecurite ANiveau);
  ~TStockageParametresSecurite() override;

  // Reads the node once, at the follower's construction; an older node is written again
  // in the current form. A bad number of the older form raises and the file is left as is.
  void Lire();
  // Writes the node and the settings file.
  void Ecrire();

private:
  void LireTousParametres(const std::string& ATexte);

  TRef<IPersistanceParametresApplicatif> FPersistance;
  TBlackListageClientServeur* FBlackListageClientServeur;
  TNiveauSecurite FNiveau;
};
