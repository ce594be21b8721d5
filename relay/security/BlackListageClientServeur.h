// The blacklisting of the relay's TCP clients: each login stage of a client adds points
// to (or takes points from) its address and, once its machine is known, that machine; an
// entity whose points reach its limit is refused for a delay, then comes back with fewer
// points. Entities are kept by (address, machine identifier) with a key order and an age
// order, up to a record limit. It also holds the address rules (privileged, allowed,
// forbidden addresses, stored as blocks) and the application filter, and checks them
// before the server is put in service. Its trace goes to "Journaux/BlacklistageServeur/"
// while the common option ActiverTraceBlacklistage is on; refusals are "SECURITE" events.
// Everything lives in memory, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/GenreApplication.h"
#include "framework/core/Classe.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Interfaces.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "framework/transport/EnvoiHost.h"
#include "relay/security/TypesBlacklistage.h"

class ICustomJournal;
class TXiIPPosteConnecte;
class TXiBlackListageCSEvenement;
class TXiAdresseIPGenre;

KV_RESOURCESTRING(BlackListageClientServeur_RS_AucuneAdresseAutorisee,
                  "Aucune adresse n'est autorisée. Vérifier les paramètres de sécurité.")

class TBlackListageClientServeur : public TObject
{
  KV_CLASSE(TBlackListageClientServeur, TObject)
  using THorloge = std::function<std::int64_t()>;

  // The journal "BlacklistageServeur" is on when ARepertoireJournaux is not empty;
  // AHorloge stands for the tick count (tests).
  TBlackListageClientServeur(const TypeGenresApplicationKovalin& AServeursControles,
                             const TypeGenresApplicationKovalin& AClientsControles, const std::string& ARepertoireJournaux,
                             THorloge AHorloge = {});
  ~TBlackListageClientServeur() override;

  // Stages and points.
  void DeclarerEvenement(const std::string& ANomEvenement, bool AMachine, bool AIp, std::uint32_t AMalus,
                         std::uint32_t ABonus);
  bool AutoriserEvenement(const std::string& AIp, const std::string& AIdentifiantMachine, std::int64_t& ADelaiSortie);
  void EnregistrerResultatEvenement(const std::string& ANomEvenement, const std::string& AIp,
                                    const std::string& AIdentifiantMachine, bool AEchec, const std::string& ARaison);
  // The same with the address already read.
  bool AutoriserEvenement(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine, std::int64_t& ADelaiSortie);
  void EnregistrerResultatEvenement(const std::string& ANomEvenement, const TypeAdresseIP& AIp,
                                    const std::string& AIdentifiantMachine, bool AEchec, const std::string& ARaison);
  // AutoriserEvenement, then, when accepted, ANomEvenement counted as a failure: both on
  // one reading of the clock (an accepted connection's decision and count).
  bool AutoriserPuisCompter(const std::string& ANomEvenement, const TypeAdresseIP& AIp,
                            const std::string& AIdentifiantMachine, const std::string& ARaison, std::int64_t& ADelaiSortie);
  void EffacerBlacklist();
  void PurgerBlackList();
  std::vector<TypeIPPosteConnecte> ListeIPPostesConnectes() const;

  std::uint32_t GetLimiteBlackListage(TypeGenreEntiteABlacklister AGenre) const { return FLimiteBlackListage[AGenre]; }
  void SetLimiteBlackListage(TypeGenreEntiteABlacklister AGenre, std::uint32_t A) { FLimiteBlackListage[AGenre] = A; }
  std::uint32_t GetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AGenre) const { return FValeurSortieBlacklistage[AGenre]; }
  void SetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AGenre, std::uint32_t A) { FValeurSortieBlacklistage[AGenre] = A; }
  std::int64_t GetDelaiSortieBlackList(TypeGenreEntiteABlacklister AGenre) const { return FDelaiSortieBlackList[AGenre]; }
  void SetDelaiSortieBlackList(TypeGenreEntiteABlacklister AGenre, std::int64_t A) { FDelaiSortieBlackList[AGenre] = A; }

  bool ModeBlackListageMachine() const { return FModeBlackListageMachine; }
  void SetModeBlackListageMachine(bool A) { FModeBlackListageMachine = A; }
  bool ModePasDeBlacklistage() const { return FModePasDeBlacklistage; }
  void SetModePasDeBlacklistage(bool A) { FModePasDeBlacklistage = A; }
  bool DesactiverLaBlackListe() const { return FDesactiverLaBlackListe; }
  void SetDesactiverLaBlackListe(bool A) { FDesactiverLaBlackListe = A; }
  std::int64_t DelaiDePermanenceDansLaBlackListe() const { return FDelaiDePermanenceDansLaBlackListe; }
  void SetDelaiDePermanenceDansLaBlackListe(std::int64_t A) { FDelaiDePermanenceDansLaBlackListe = A; }
  std::int32_t LimiteNombreEnregistrementBlackList() const { return FLimiteNombreEnregistrementBlackList; }
  void SetLimiteNombreEnregistrementBlackList(std::int32_t A) { FLimiteNombreEnregistrementBlackList = A; }
  std::int32_t NombreEntites() const;

  // Address rules and application filter.
  void AutorisationIP(const TypeAdresseIP& AAdresseIp, TypeParametreSecuriteClientServeur APrivilege);
  void AutorisationPlageIP(const TypeAdresseIP& AIPDebut, const TypeAdresseIP& AIPFin,
                           TypeParametreSecuriteClientServeur APrivilege);
  void InterdireApplication(TypeParametreSecuriteClientServeur APrivilege, TypeParametreSecuriteClientServeur AInterdiction);
  void EffacerIP();
  const TypeListeIPBlackListage& GetListeIPBlackListage() const { return FListeIPBlackListage; }
  void SetListeIPBlackListage(const TypeListeIPBlackListage& AListe);
  // The rule table's blocks of one kind, in the table's order (tests, display).
  std::vector<TypeAdresseIP> BlocsDuGenre(TypeParametreSecuriteClientServeur AGenre) const;

  bool EstUneIpAutorise(const TypeAdresseIP& AIp) const;
  bool EstUneIpPrivilegie(const TypeAdresseIP& AIp) const;
  bool EstUneIpInterdite(const TypeAdresseIP& AIp) const;
  bool EstUneIPClientAutorise(const std::string& AIp) const;
  bool EstUneIPServeurAutorise(const std::string& AIp) const;
  bool EstUneIPZororoAutorise(const std::string& AIp) const;
  bool EstUneIPServeurHttpAutorise(const std::string& AIp) const;
  bool EstUneIPServiceWebAutorise(const std::string& AIp) const;
  bool EstUneIpClientEchangeDataAutorise(const std::string& AIp) const;
  bool ConnexionClientDuGenreAutorisee(TypeGenreApplicationKovalin AGenreApplication, const std::string& AAdresseIp) const;
  // Raises EErreurMiseEnServiceParametresSecuriteIncorrects when no address may connect.
  void ControlerParametresAvantActivation() const;

  bool GererParInterdiction() const { return FGererParInterdiction; }
  void SetGererParInterdiction(bool A) { FGererParInterdiction = A; }
  bool FiltrageDesApplications() const { return FFiltrageDesApplications; }
  void SetFiltrageDesApplications(bool A) { FFiltrageDesApplications = A; }
  TypeParametreInterdictionApplication InterdictionApplication() const { return FInterdictionApplication; }
  void SetInterdictionApplication(TypeParametreInterdictionApplication A) { FInterdictionApplication = A; }
  TypeParametresSecuriteClientServeur ServeursFiltrables() const { return FServeursFiltrables; }
  TypeParametresSecuriteClientServeur ClientsFiltrables() const { return FClientsFiltrables; }

  // The HTML table of the entities (after a purge), oldest last event first.
  std::string ProduireChainePourAffichageHTMLBlackListIP();

  std::int64_t Maintenant() const
  {
    if (FInstantFige) return FInstant;
    return FHorloge ? FHorloge() : TickCountActuelBlacklistage();
  }

private:
  static std::int64_t TickCountActuelBlacklistage();
  void AppliquerPoints(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine, std::uint32_t AValeur, bool AMalus,
                       TypeGenreEntiteABlacklister AGenre, bool AMajTick, const std::string& ANomEvenement,
                       const std::string& ARaison);
  void AppliquerMalus(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine, std::uint32_t AValeur,
                      TypeGenreEntiteABlacklister AGenre, bool AMajTick, const std::string& ANomEvenement,
                      const std::string& ARaison);
  void AppliquerBonus(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine, std::uint32_t AValeur,
                      TypeGenreEntiteABlacklister AGenre, bool AMajTick, const std::string& ANomEvenement,
                      const std::string& ARaison);
  bool EntiteSuspendue(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine, TypeGenreEntiteABlacklister AGenre);
  bool AutoriserEntite(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine);
  void SupprimerEnregistrementPlusAncien(bool AForcer);
  void ControlerLimiteNombre();
  // Takes a machine's points off its address entity.
  void RetirerPointsAdresse(const TypeIPPosteConnecte& AMachine, const std::string& AOrigine);
  std::uint32_t NumeroEntite(const TypeAdresseIP& AIp, const std::string& AIdentifiantMachine) const;
  void TracerEffacement();
  void TracerSuppression(const std::string& AOrigine, const TypeIPPosteConnecte& AEntite);
  void TracerPoints(const std::string& ANomEvenement, bool AMalus, std::uint32_t AValeur, const TypeIPPosteConnecte& AEntite);
  void JournaliserEvenementSecurite(std::uint32_t ANumero, const std::string& ATitre, const std::string& ARaison);
  bool Tracer() const;
  void EcrireJournal(const std::string& ATexte);

  void AjouterBloc(TypeParametreSecuriteClientServeur AGenre, const TypeAdresseIP& ABloc);
  bool TestGenre(TypeParametreSecuriteClientServeur AGenre, const TypeAdresseIP& AIp) const;
  bool EstUneIpAutoriseePourGenre(const std::string& AIp, TypeParametreSecuriteClientServeur AGenre) const;

  bool FModeBlackListageMachine = true;
  bool FModePasDeBlacklistage = false;
  bool FGererParInterdiction = true;
  bool FFiltrageDesApplications = false;
  TypeParametresSecuriteClientServeur FServeursFiltrables;
  TypeParametresSecuriteClientServeur FClientsFiltrables;
  TRef<ICustomJournal> FJournalBlackListage;
  std::int32_t FLimiteNombreEnregistrementBlackList = 500;
  TTableauIndexe<TypeGenreEntiteABlacklister, std::uint32_t> FLimiteBlackListage{{0, 0}};
  TTableauIndexe<TypeGenreEntiteABlacklister, std::uint32_t> FValeurSortieBlacklistage{{0, 0}};
  TTableauIndexe<TypeGenreEntiteABlacklister, std::int64_t> FDelaiSortieBlackList{{120000, 60000}};
  std::int64_t FDelaiDePermanenceDansLaBlackListe = 600000;
  bool FDesactiverLaBlackListe = false;
  std::unique_ptr<TXiBlackListageCSEvenement> FTableBlackListageCSEvenement;
  std::unique_ptr<TXiAdresseIPGenre> FTableAdresseIPGenre;
  std::unique_ptr<TXiIPPosteConnecte> FTableBlackListageCSIP;
  TypeParametreInterdictionApplication FInterdictionApplication;
  TypeListeIPBlackListage FListeIPBlackListage;
  THorloge FHorloge;
  // Stage numbers by the exact names asked for: a locale comparison costs more than a decision.
  std::map<std::string, std::uint32_t, std::less<>> FNumerosEtapes;
  // Entity numbers by the bytes of their key, checked against the row before use: the
  // table stays the reference, a stale or missing entry costs one search of the index.
  mutable std::unordered_map<std::string, std::uint32_t> FNumerosParCle;
  // The same for the usual entity, one IPv4 address or block without machine, by its
  // word and block size: no key text to build.
  mutable std::unordered_map<std::uint64_t, std::uint32_t> FNumerosParAdresse;
  mutable std::string FCleSonde;
  mutable TypeIPPosteConnecte FSonde;
  mutable TypeAdresseIPGenre FCleGenre;  // TestGenre's key
  mutable std::uint32_t FNumeroSonde = 0;
  mutable std::uint64_t FVersionSonde = ~std::uint64_t(0);
  mutable const TXiIPPosteConnecte* FTableSonde = nullptr;
  TypeIPPosteConnecte FTampon;
  // The instant of the event being handled, while AutoriserPuisCompter runs.
  bool FInstantFige = false;
  std::int64_t FInstant = 0;
  // The last stage counted, by its exact name.
  std::string FDerniereEtape;
  std::uint32_t FNumeroDerniereEtape = 0;
};

// The kinds of rule that a set of application kinds filters.
TypeParametresSecuriteClientServeur GenresFiltrables(const TypeGenresApplicationKovalin& AGenres);
