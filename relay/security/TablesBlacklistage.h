// The in-memory tables of the TCP clients' blacklisting.
#pragma once

#include "framework/database/Xi.h"
#include "relay/security/TypesBlacklistage.h"

// The entities: by key (address, then machine identifier; unique) and by age (last
// counted event, then key: oldest first).
class TXiIPPosteConnecte : public TXi<TypeIPPosteConnecte>
{
public:
  TXiIPPosteConnecte();
  TIndexComparaison<TypeIPPosteConnecte>& Cle() const { return *FCle; }
  TIndexComparaison<TypeIPPosteConnecte>& Age() const { return *FAge; }
  TIndexComparaison<TypeIPPosteConnecte>& Suspensions() const { return *FSuspensions; }
  TIndexComparaison<TypeIPPosteConnecte>& Points() const { return *FPoints; }
  // The view of the security panel's sort: 1 last event, 2 address, 3 suspensions,
  // 4 blacklisting points; nullptr for any other value.
  TIndexComparaison<TypeIPPosteConnecte>* IndexDeTri(std::int32_t ATri) const;
  std::uint32_t NumeroDeCle(const TypeIPPosteConnecte& ACle) const;
  // 0 when the table is empty.
  std::uint32_t PlusAncien() const;

private:
  TIndexComparaison<TypeIPPosteConnecte>* FCle = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FAge = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FSuspensions = nullptr;
  TIndexComparaison<TypeIPPosteConnecte>* FPoints = nullptr;
};

// The login stages, unique by name without regard to case.
class TXiBlackListageCSEvenement : public TXi<TypeBlackListageCSEvenement>
{
public:
  TXiBlackListageCSEvenement();
  std::uint32_t NumeroDeNom(const std::string& ANom) const;

private:
  TIndexComparaison<TypeBlackListageCSEvenement>* FNom = nullptr;
};

// The address rules as blocks, each stored by its last address; unique by kind then block.
class TXiAdresseIPGenre : public TXi<TypeAdresseIPGenre>
{
public:
  TXiAdresseIPGenre();
  TIndexComparaison<TypeAdresseIPGenre>& Cle() const { return *FCle; }
  // The first entry not less than ACle, or 0.
  std::uint32_t PremierNonInferieur(const TypeAdresseIPGenre& ACle) const;

private:
  TIndexComparaison<TypeAdresseIPGenre>* FCle = nullptr;
};
