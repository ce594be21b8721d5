// The relay's own behaviour on its server towards the client programs: the UDP announce
// while the server is active, the host record filled with the main server's base and
// the current data server, and the server's disconnection events sent on to the
// programs as notifications. Main thread only; the announce has its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/net/InfosBasePublieeServeur.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/I_ProprietaireClientServeur.h"

class IInfosServeurDonneesEnCours;
class IPersistanceParametresApplicatif;
class IStockageParametresConnexionServeur;
class TEnvoiHostServeur;
class TKvServeurZororo;
class TParamSignalementUdp;
class TServeurSignalementUdp;
struct TypeClientIP;

// The attribute of the published endpoint the client programs reach.
inline constexpr std::int32_t FONCTION_INTERLOCUTEUR_PROGRAMMES_CLIENTS = 0x20000;

// The server's owner while the module lives.
class TModuleServeurZororo : public TObjetInterfacable, private IProprietaireClientServeur
{
  KV_CLASSE(TModuleServeurZororo, TObjetInterfacable)
  // AServeur is not owned and outlives the module. The listening and announce settings
  // are read through AStockage (the announce's for APortUdp by default).
  TModuleServeurZororo(IPersistanceParametresApplicatif* ASettings, TKvServeurZororo* AServeur, std::uint16_t APortUdp,
                       IStockageParametresConnexionServeur* AStockage);
  ~TModuleServeurZororo() override;

  void SurChangementInfosBasePubliee(IInfosBasePublieeServeur* AInfosBasePublieeServeur, TypeEventInfosBasePublieeServeur ATypeEvent);
  // The current data server whose reference the host records carry; nil: 0.
  void SetInfosServeurDonnees(IInfosServeurDonneesEnCours* AInfos);

  TParamSignalementUdp& ParamUdp() const { return *FParamUdp; }
  // Where the announce's warnings go (a group it could not join), each cause once a run.
  void DefinirAvertissement(std::function<void(const std::string&)> AAvertir) { FAvertir = std::move(AAvertir); }
  // Nil while the server is inactive or the announce is off.
  TServeurSignalementUdp* Annonce() const { return FAnnonce.get(); }
  const std::string& NomBase() const { return FNomBase; }
  const std::string& IdentifiantBase() const { return FIdentifiantBase; }
  std::uint8_t GenreBase() const { return FGenreBase; }

private:
  // IProprietaireClientServeur
  void SurEvenement(TKvClientServeur& AEmetteur, TEvenementClientServeur AEvenement, std::int32_t AIdent) override;
  void RappelRemplirHostServeur(TEnvoiHostServeur& AHost) override { RemplirHostServeur(AHost); }

  void SurActivationServeur();
  void SurDesactivationServeur();
  void RemplirHostServeur(TEnvoiHostServeur& AHost);
  void SurDesactivationImminente(TypeModeDeconnexionApplicatif AMode);
  void SurDeconnecteClient(const TypeClientIP& AClient, TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs);

  TRef<IPersistanceParametresApplicatif> FSettings;
  TKvServeurZororo* FServeur;
  TRef<IStockageParametresConnexionServeur> FStockage;
  std::unique_ptr<TParamSignalementUdp> FParamUdp;
  std::unique_ptr<TServeurSignalementUdp> FAnnonce;
  TRef<IInfosServeurDonneesEnCours> FInfosServeurDonnees;
  std::uint64_t FAbonnementDesactivationImminente = 0;
  std::uint64_t FAbonnementDeconnecteClient = 0;
  std::string FNomBase;
  std::string FIdentifiantBase;
  std::uint8_t FGenreBase = 0;
  std::function<void(const std::string&)> FAvertir;
  std::set<std::string> FAvertissementsDits;
};
