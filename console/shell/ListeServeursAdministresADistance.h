// The persisted list of remotely administered servers: the section
// "LISTESERVEURSADMINADISTANCE" of the console's settings file, loaded once at
// construction and written back whole after every change. An entry that cannot be read
// is dropped alone; each server gets a new GUID per run, never written; a new address or
// port is a new server (a removal, then an addition at the end). GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/shell/I_ListeServeursAdministresADistance.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/errors/TraitementDiffere.h"

class IPersistanceParametresApplicatif;
class TObjInvocateurMultipleInterface;

KV_RESOURCESTRING(ListeServeursAdministresADistance_RS_ServeurIntrouvable, "Serveur administre à distance introuvable")

class TListeServeursAdministresADistance : public TObjetInterfacable, public virtual IListeServeursAdministresADistance
{
  KV_CLASSE(TListeServeursAdministresADistance, TObjetInterfacable)
  KV_INTERFACES(IListeServeursAdministresADistance)
  // ATraitements may be nil for a short-lived list that never changes an address or a
  // port (installation and update modes).
  TListeServeursAdministresADistance(IPersistanceParametresApplicatif* APersistance, IGestionTraitementDiffere* ATraitements,
                                     std::vector<std::uint16_t> APortsInterdits);
  ~TListeServeursAdministresADistance() override;

  // IListeServeursAdministresADistance
  std::vector<TypeServeurAdministreADistance> GetServeurs() override { return FServeurs; }
  TypeServeurAdministreADistance GetServeur(const std::string& AIdentifiant) override;
  std::string AjouterServeur(const TypeServeurAdministreADistance& AServeur) override;
  void ModifierServeur(const std::string& AIdentifiant, const TypeServeurAdministreADistance& AServeur) override;
  void SupprimerServeur(const std::string& AIdentifiant) override;
  bool GetActive() override { return FActive; }
  void SetActive(bool AActive) override;
  std::vector<std::uint16_t> GetPortsInterdits() override { return FPortsInterdits; }
  TRef<IInvocateurMultiple> GetAbonnes() override;

private:
  void ChargerListe();
  void SauverListe();
  IAbonneListeServeursAdministresADistance& Abonnes();

  TRef<IPersistanceParametresApplicatif> FPersistance;
  std::vector<TypeServeurAdministreADistance> FServeurs;
  bool FActive = false;
  std::vector<std::uint16_t> FPortsInterdits;
  TRef<TObjInvocateurMultipleInterface> FAbonnes;
  TRef<IGestionTraitementDiffere> FTraitements;
};

// The two halves of a change of address or port, run in this order from the main loop.
class TTraitementDiffereSuppressionServeur : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereSuppressionServeur, TTraitementDiffere)
  // The list outlives its treatments.
  TTraitementDiffereSuppressionServeur(IListeServeursAdministresADistance* AListe, std::string AIdentifiant)
      : FListe(AListe), FIdentifiant(std::move(AIdentifiant))
  {
  }
  void Executer() override;

private:
  IListeServeursAdministresADistance* FListe;
  std::string FIdentifiant;
};

class TTraitementDiffereAjoutServeur : public TTraitementDiffere
{
  KV_CLASSE(TTraitementDiffereAjoutServeur, TTraitementDiffere)
  TTraitementDiffereAjoutServeur(IListeServeursAdministresADistance* AListe, const TypeServeurAdministreADistance& AServeur)
      : FListe(AListe), FServeur(AServeur)
  {
  }
  void Executer() override;

private:
  IListeServeursAdministresADistance* FListe;
  TypeServeurAdministreADistance FServeur;
};
