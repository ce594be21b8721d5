// Subscriptions by function: a component asks to be told when an endpoint with a given
// attribute mask becomes reachable through an endpoint, or goes; told at once when one
// already is. Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"

class IAbonneNotifCS : public virtual IInterface
{
public:
  KV_INTERFACE("{2C7A5E19-B83F-4D60-9E14-7F0B3A6D2C85}")
  virtual void SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) = 0;
};

// Base of subscribers: remembers the endpoint last told connected, so that a
// disconnection without endpoint names it.
class TAbonneNotifCS : public TObjetInterfacable, public virtual IAbonneNotifCS
{
  KV_CLASSE(TAbonneNotifCS, TObjetInterfacable)
  KV_INTERFACES(IAbonneNotifCS)
  TAbonneNotifCS() : TObjetInterfacable(true) {}
  void SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override;

protected:
  virtual void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) = 0;

private:
  TRef<IInterlocuteur> FInterlocuteur;
};

class IAbonneurInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{8E41C0B7-3D92-4A5F-B16E-0C9D7A2F5E33}")
  // APublique: the mask of the published endpoint through which others are reached.
  virtual void Abonner(std::int32_t AFonctionServeur, std::int32_t APublique, IAbonneNotifCS* AAbonne) = 0;
  virtual void Desabonner(std::int32_t AFonctionServeur, IAbonneNotifCS* AAbonne) = 0;
  virtual void Detacher() = 0;
};

class TAbonneurInterlocuteur : public TObjetInterfacable, public virtual IAbonneurInterlocuteur
{
  KV_CLASSE(TAbonneurInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IAbonneurInterlocuteur)
  explicit TAbonneurInterlocuteur(IInterlocuteur* AInterlocuteur);
  ~TAbonneurInterlocuteur() override;
  void Abonner(std::int32_t AFonctionServeur, std::int32_t APublique, IAbonneNotifCS* AAbonne) override;
  void Desabonner(std::int32_t AFonctionServeur, IAbonneNotifCS* AAbonne) override;
  void Detacher() override;

  // An endpoint of AInterlocuteur's list came or went.
  void Transmettre(bool AConnecte, IInterlocuteur* AInterlocuteur);

private:
  struct TypeAbonnesParFonction
  {
    std::int32_t FonctionServeur = 0;
    std::vector<TRef<IAbonneNotifCS>> Abonnes;
  };
  class TAbonne;

  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IAbonneInterlocuteur> FAbonne;
  std::vector<TypeAbonnesParFonction> FEntrees;
  // The endpoints told connected, whose disconnection is told.
  std::unordered_map<IInterlocuteur*, TRef<IInterlocuteur>> FAnnonces;
};
