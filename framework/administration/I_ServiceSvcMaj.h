// The conversation with the maker's update service, a separate program reached over the
// local socket "\\.\pipe\Kovalin\ServiceMiseAJour\v1.0": what the service serves
// (IServiceSvcMaj, IServiceSvcMajMajeure on newer services), what the client serves it
// (IServiceClientSvcMaj, INotifClientSvcMaj), the types that travel with them, and the
// subscriber interface through which the client reports update events inside the program.
// Methods are invoked by interface GUID and position: their order is part of the format.
//
// Loading this unit declares the class meta-information of the service's error classes,
// then of its journal event classes, so that replies and journals naming them can be
// rebuilt; no other class is created from what the service sends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/application/Version.h"
#include "framework/core/ProduitKovalin.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"

// The local socket of the update service (mapped to the runtime folder by the pipe
// endpoints).
inline constexpr const char* NomTubeServiceMiseAJour = "\\\\.\\pipe\\Kovalin\\ServiceMiseAJour\\v1.0";

// osmMajAutomatique: install updates automatically; osmMajHeureFixe: at a fixed minute
// of the day; osmDerniereVersion: follow the latest published version rather than the
// stored best one. One byte of bits 0, 1, 2.
KV_ENUM(TypeOptionSvcMaj, std::uint8_t, osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion)
using TypeOptionsSvcMaj = TEnsemble<TypeOptionSvcMaj>;

// Which announcement step of a scheduled update: two hours before, five minutes before.
KV_ENUM(TypeNatureDelaiAvantMaj, std::uint8_t, ndmDelaiLong, ndmDelaiCourt)

using TypeOctetsVersion = std::vector<std::uint8_t>;

// What the client tells the service about itself.
struct TypeInfoMajSvcMaj
{
  std::uint32_t IdProcessus = 0;
  std::string NomProduit;
  std::string NomComposant;
  std::string PaysDistrib;
  std::string NomCommercial;
  // Full path of the running program, its command line, the current folder at start.
  std::string NomExecutable;
  std::string LigneDeCommande;
  std::string CheminDemarrage;
  // The service unit's name when the program runs as a service, else empty.
  std::string NomServiceNT;
  // The program's version in its byte form.
  TypeOctetsVersion Version;
  TypeOptionsSvcMaj OptionsMaj;
  // Minute of the day.
  std::int32_t HeureMaj = 0;
};
KV_RECORD(TypeInfoMajSvcMaj, KV_CHAMP(TypeInfoMajSvcMaj, IdProcessus), KV_CHAMP(TypeInfoMajSvcMaj, NomProduit),
          KV_CHAMP(TypeInfoMajSvcMaj, NomComposant), KV_CHAMP(TypeInfoMajSvcMaj, PaysDistrib),
          KV_CHAMP(TypeInfoMajSvcMaj, NomCommercial), KV_CHAMP(TypeInfoMajSvcMaj, NomExecutable),
          KV_CHAMP(TypeInfoMajSvcMaj, LigneDeCommande), KV_CHAMP(TypeInfoMajSvcMaj, CheminDemarrage),
          KV_CHAMP(TypeInfoMajSvcMaj, NomServiceNT), KV_CHAMP(TypeInfoMajSvcMaj, Version),
          KV_CHAMP(TypeInfoMajSvcMaj, OptionsMaj), KV_CHAMP(TypeInfoMajSvcMaj, HeureMaj))

// Served by the update service. AIdProcessus is always the caller's process id;
// versions travel in their byte form.
class IServiceSvcMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{44F0177D-9EA7-4DDC-902B-84F9A4D52C33}")
  // The client's effective options and hour: the stored ones when osmMajAutomatique is
  // set, else the empty set and 0.
  virtual void ChangerOptionsMaj(std::uint32_t AIdProcessus, const TypeOptionsSvcMaj& AOptionsMaj,
                                 std::int32_t AHeureMaj) = 0;
  // Not called by the relay.
  virtual std::int32_t ChercherDerniereVersion(std::uint32_t AIdProcessus, bool AForcerInterrogation,
                                               TypeOctetsVersion& AVersion) = 0;
  // True when the service already holds that version.
  virtual bool VersionDisponible(std::uint32_t AIdProcessus, const TypeOctetsVersion& AVersion) = 0;
  // Progress comes back through INotifClientSvcMaj.
  virtual void TelechargerVersion(std::uint32_t AIdProcessus, const TypeOctetsVersion& AVersion) = 0;
  virtual std::int32_t NombreAutresClientsDeMemeExecutable(std::uint32_t AIdProcessus) = 0;
  // The stop of the running program goes through IServiceClientSvcMaj.
  virtual void InstallerVersion(std::uint32_t AIdProcessus, const TypeOctetsVersion& AVersion) = 0;
  // Re-read the HTTP client settings.
  virtual void ValiderParametresWinhttp() = 0;
  virtual bool ServiceTelechargementAccessible() = 0;
  virtual bool DroitDEcrireDans(const std::string& ACheminUnc) = 0;
  // The service's journal as XML text.
  virtual std::string GetJournal(std::span<const std::string> ACategories, std::int32_t AIndiceJournal) = 0;
  // Whether installing that version has already failed within AIntervalle.
  virtual bool InstallerVersionAEchoue(std::uint32_t AIdProcessus, const TypeOctetsVersion& AVersion,
                                       std::int32_t AIntervalle) = 0;
  // AForcerInterrogation: a new query rather than the service's last known answer.
  virtual void ChercherDerniereVersionEx(std::uint32_t AIdProcessus, bool AForcerInterrogation,
                                         TypeOctetsVersion& AVersion) = 0;
};
KV_SERVICE(IServiceSvcMaj, IInterface, (ChangerOptionsMaj, "AIdProcessus", "AOptionsMaj", "AHeureMaj"),
           (ChercherDerniereVersion, "AIdProcessus", "AForcerInterrogation", KvSortie("AVersion")),
           (VersionDisponible, "AIdProcessus", "AVersion"), (TelechargerVersion, "AIdProcessus", "AVersion"),
           (NombreAutresClientsDeMemeExecutable, "AIdProcessus"), (InstallerVersion, "AIdProcessus", "AVersion"),
           (ValiderParametresWinhttp), (ServiceTelechargementAccessible), (DroitDEcrireDans, "ACheminUnc"),
           (GetJournal, "ACategories", "AIndiceJournal"),
           (InstallerVersionAEchoue, "AIdProcessus", "AVersion", "AIntervalle"),
           (ChercherDerniereVersionEx, "AIdProcessus", "AForcerInterrogation", KvSortie("AVersion")))

// Served by newer update services only: its absence means a service too old for major
// updates. Both answer a path (empty when none).
class IServiceSvcMajMajeure : public virtual IInterface
{
public:
  KV_INTERFACE("{D179921C-2953-4D32-8E20-D160B605DCD0}")
  virtual std::string LaVersionEstInstallee(const std::vector<std::string>& AIDsProduit,
                                            const std::string& AMeilleurIDProduit, const std::string& AIDComposante,
                                            const std::string& AIDPaysDistribution, const TypeVersion& AVersion) = 0;
  virtual std::string InstallerVersionMajeure(std::uint32_t AIdProcessus, const std::string& AMeilleurIDProduit,
                                              const std::string& ANomCommercial, const TypeVersion& AVersion) = 0;
};
KV_SERVICE(IServiceSvcMajMajeure, IInterface,
           (LaVersionEstInstallee, "AIDsProduit", "AMeilleurIDProduit", "AIDComposante", "AIDPaysDistribution",
            "AVersion"),
           (InstallerVersionMajeure, "AIdProcessus", "AMeilleurIDProduit", "ANomCommercial", "AVersion"))

// Served by the client to the update service.
class IServiceClientSvcMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{3EC83DB8-3C0A-48DB-9B3C-A7CC4DCE44B1}")
  virtual TypeInfoMajSvcMaj GetInfoMaj() = 0;
  // Whether the program may stop now for an update; a refusal also cancels the announced
  // scheduled update.
  virtual bool ArretPossiblePourMaj(std::string& ARaisonRefus) = 0;
  // The program stops for the update; ARelancer: whether the service starts it again.
  virtual void ArretPourMaj(bool& ARelancer) = 0;
};
KV_SERVICE(IServiceClientSvcMaj, IInterface, (GetInfoMaj), (ArretPossiblePourMaj, KvSortie("ARaisonRefus")),
           (ArretPourMaj, KvSortie("ARelancer")))

// One-way notifications from the update service to the client.
class INotifClientSvcMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{92180DCB-98DC-4A13-8AEB-40A137DC2289}")
  // The service is ready: the client counts as connected.
  virtual void PretAServir() = 0;
  // A version has been downloaded.
  virtual void NouvelleVersionDisponible(const TypeOctetsVersion& AVersion) = 0;
  virtual void ProgressionTelechargement(std::int32_t ATelecharge, std::int32_t ATailleTotale) = 0;
};
KV_SERVICE(INotifClientSvcMaj, IInterface, (PretAServir), (NouvelleVersionDisponible, "AVersion"),
           (ProgressionTelechargement, "ATelecharge", "ATailleTotale"))

// Update events inside the program (multicast to every subscriber, forwarded to the
// remote clients and consoles).
class IAbonneClientSvcMaj : public virtual IInterface
{
public:
  KV_INTERFACE("{CC45B503-9B47-4A66-A91B-C60F3A3BB02F}")
  // The program is stopping because the update service installs an update.
  virtual void SurArretPourMaj() = 0;
  // An update of that product and kind to that version is due in that many seconds.
  virtual void SurMajProgrammee(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp,
                                const TypeVersion& AVersion, std::int32_t ANbSecondesAvantMaj,
                                TypeNatureDelaiAvantMaj ANatureDelai) = 0;
  // A scheduled update that had been announced is cancelled.
  virtual void SurMajAnnulee() = 0;
};
KV_SERVICE(IAbonneClientSvcMaj, IInterface, (SurArretPourMaj),
           (SurMajProgrammee, "AProduit", "AGenreApp", "AVersion", "ANbSecondesAvantMaj", "ANatureDelai"),
           (SurMajAnnulee))

// Versions on the wire.
inline TypeOctetsVersion OctetsVersion(const TypeVersion& AVersion) { return AVersion.EnOctets(); }
inline TypeVersion VersionOctets(const TypeOctetsVersion& AOctets) { return TypeVersion::DepuisOctets(AOctets); }
