// The process-wide registry of published endpoints: components find the endpoint of a
// role by its attribute mask, or an endpoint connected behind the endpoint of another
// role, without holding references to each other. Main thread only.
#pragma once

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"

KV_RESOURCESTRING(GestionnaireInterlocuteurs_RS_FonctionsEnDouble,
                  "Deux interlocuteurs ne peuvent pas être publiés pour les mêmes fonctions.")

class IGestionnaireInterlocuteurs : public virtual IInterface
{
public:
  KV_INTERFACE("{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}")
  // Raises when a published endpoint's mask shares a bit with AInterlocuteur's.
  virtual void Publier(IInterlocuteur* AInterlocuteur) = 0;
  // The first published endpoint whose mask shares a bit with AFonctions; none otherwise.
  virtual TRef<IInterlocuteur> ChercherInterlocuteurPublie(std::int32_t AFonctions) = 0;
  // Closes the routing of every published endpoint, then forgets them.
  virtual void RetirerTout() = 0;
};

class TGestionnaireInterlocuteurs : public TObjetInterfacable, public virtual IGestionnaireInterlocuteurs
{
  KV_CLASSE(TGestionnaireInterlocuteurs, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireInterlocuteurs)
  TGestionnaireInterlocuteurs() : TObjetInterfacable(true) {}
  ~TGestionnaireInterlocuteurs() override;
  void Publier(IInterlocuteur* AInterlocuteur) override;
  TRef<IInterlocuteur> ChercherInterlocuteurPublie(std::int32_t AFonctions) override;
  void RetirerTout() override;

private:
  TypeInterlocuteurs FInterlocuteurs;
};

class IFournisseurInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{DDE5A166-768B-4C8D-BD32-E1C247D9630F}")
  virtual TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) = 0;
  virtual TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions) = 0;
};

// Reaches other endpoints through the published endpoint of its fallback mask.
class TFournisseurInterlocuteurPublic : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
  KV_CLASSE(TFournisseurInterlocuteurPublic, TObjetInterfacable)
  KV_INTERFACES(IFournisseurInterlocuteur)
  explicit TFournisseurInterlocuteurPublic(std::int32_t AFonctionsPasserelle)
      : TObjetInterfacable(true), FFonctionsPasserelle(AFonctionsPasserelle)
  {
  }
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) override;
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions) override;

private:
  std::int32_t FFonctionsPasserelle;
};

// Lookups through the registry found in the extension dictionary (none without it).
bool TryGetGestionnaireInterlocuteurs(TRef<IGestionnaireInterlocuteurs>& AGestionnaire);
TRef<IInterlocuteur> TryGetInterlocuteurPublie(std::int32_t AFonctions);
TRef<IInterlocuteur> GetInterlocuteurPublie(std::int32_t AFonctions);
// The published endpoint of AFonctions, else an endpoint of AFonctions connected to the
// published endpoint of AFonctionsPasserelle (TryGetInterlocuteurConnecte).
TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions, std::int32_t AFonctionsPasserelle);
TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions, std::int32_t AFonctionsPasserelle);
