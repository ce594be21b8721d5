// Follows the user base through its life: each base instantiated is subscribed to
// (its tables' changes and its own events), each base freed or closed is reported.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/ObjetInterfacable.h"

class IGestionNetBaseUtilisateurs;
class TBaseXiUTI;
class TNetBaseUTI;

class TSuiviBaseUtilisateurs
{
public:
  using TypeChangement = std::function<void()>;
  // AOuverte false: the base is closed or freed.
  using TypeEtat = std::function<void(bool AOuverte)>;
  // AGestion is borrowed and outlives this object; the base it holds now is followed at once.
  TSuiviBaseUtilisateurs(IGestionNetBaseUtilisateurs* AGestion, TypeChangement AChangement, TypeEtat AEtat);
  ~TSuiviBaseUtilisateurs();
  TSuiviBaseUtilisateurs(const TSuiviBaseUtilisateurs&) = delete;
  TSuiviBaseUtilisateurs& operator=(const TSuiviBaseUtilisateurs&) = delete;

private:
  void Suivre(TBaseXiUTI* ABase, TNetBaseUTI* ANetBase);
  void Quitter();

  IGestionNetBaseUtilisateurs* FGestion;
  TypeChangement FChangement;
  TypeEtat FEtat;
  std::uint64_t FAbonnementCreation = 0;
  std::uint64_t FAbonnementLiberation = 0;
  TBaseXiUTI* FBase = nullptr;
  TNetBaseUTI* FNetBase = nullptr;
  std::uint64_t FAbonnementNetBase = 0;
};
