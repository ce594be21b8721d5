// The current data server of the user base, recomputed on each change of the base
// according to the kind of program it serves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/application/GenreApplication.h"
#include "framework/core/ObjetInterfacable.h"
#include "relay/I_InfosServeurDonneesEnCours.h"

class IGestionBaseUtilisateurs;
class IGestionNetBaseUtilisateurs;
class TSuiviBaseUtilisateurs;
class TGestionnaireInvocateursMultiples;
class TXiServeurDonnees;

// Gives the name of the data server a data server program serves.
class IFournisseurNomServeurDonnees : public virtual IInterface
{
public:
  KV_INTERFACE("{9A2E4C71-3F8B-4D06-B5E1-7C0D2A6F9B34}")
  virtual std::string GetNomServeurDonnees() = 0;
};

class TInfosServeurDonneesEnCours : public TObjetInterfacable, public virtual IInfosServeurDonneesEnCours
{
  KV_CLASSE(TInfosServeurDonneesEnCours, TObjetInterfacable)
  KV_INTERFACES(IInfosServeurDonneesEnCours)
  // AGestionnaireInvocateurs (optional, borrowed, outlives this object): a link's events,
  // from whose host records the reference is taken.
  TInfosServeurDonneesEnCours(TypeGenreApplicationKovalin AMode, IGestionBaseUtilisateurs* ABaseUtilisateurs,
                              IFournisseurNomServeurDonnees* AFournisseurNom,
                              TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs);
  ~TInfosServeurDonneesEnCours() override;

  // IInfosServeurDonneesEnCours
  std::uint32_t GetNumero() override { return FNumero; }
  std::uint32_t GetReference() override { return FReference; }
  std::string GetNom() override { return FNom; }
  void SetNumero(std::uint32_t ANumero) override;

private:
  TXiServeurDonnees* Table() const;
  void Recalculer();

  TypeGenreApplicationKovalin FMode;
  TRef<IGestionBaseUtilisateurs> FBaseUtilisateurs;
  TRef<IFournisseurNomServeurDonnees> FFournisseurNom;
  std::unique_ptr<TSuiviBaseUtilisateurs> FEvenements;
  TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
  std::uint64_t FAbonnementHost = 0;
  std::uint64_t FAbonnementActivation = 0;
  std::uint32_t FNumero = 0;
  std::uint32_t FReference = 0;
  std::string FNom;
};
