// The delegations that the console holds, kept in "DelegationsAuthentification.xcfg" of its
// data folder (owner-only): a root "DelegationsAuthentification" (attribute "Version" 3)
// with one "Delegation" element per delegation in its complete XML form. Each delegation
// is made again by the factory from its "Protocole", "Id" and "Nom", so it gets the
// program's metadata services before its settings are read; a kind without instantiator
// is skipped. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "console/security/ParametresDelegationAuthentification.h"

class IDossierSpecial;

using TypeListeDelegations = std::vector<TRef<IParametresDelegationAuthentification>>;

class TStockageDelegationsAuthentification
{
public:
  static constexpr std::int32_t VERSION = 3;

  explicit TStockageDelegationsAuthentification(std::string AFichier);
  // The file of the console's data folder.
  static std::string FichierParDefaut(IDossierSpecial* ADossier);

  const std::string& Fichier() const { return FFichier; }
  // A missing or unreadable file: none.
  TypeListeDelegations Lire() const;
  // Replaces the file whole; raises EFCreateError when it was not written.
  void Ecrire(const TypeListeDelegations& ADelegations) const;

private:
  std::string FFichier;
};
