// Progress of long operations. The side showing the wait window offers a one-way
// factory (IFabriqueProgressionAsync), called with the progress's identifier first; a
// worker's progress object (IProgression) turns its calls into few factory calls and
// sends a new position at most every 250 ms, unless it reaches a bound.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/ServiceDeclare.h"

// KVPOAvecInterruption, KVPOInfinie and KVPODecroissant change how TProgressionFabriqueAsync
// behaves; it merely passes the other options on to the factory.
KV_ENUM(TKVPatienceOption, std::uint8_t, KVPOAvecInterruption, KVPOInfinie, KVPODecroissant, KVPOInfoSecondaire,
        KVPOPourcentageProgression, KVPOChiffreProgression, KVPOAfficherRestant, KVPOForcerProcessMessage)
using TKVPatienceOptions = TEnsemble<TKVPatienceOption>;

// One factory can serve several progress objects at once, as each call names its target. For one
// identifier Instancier comes first and Liberer last. No method returns a value, so nothing here
// can tell the worker about the window's state.
class IFabriqueProgressionAsync : public virtual IInterface
{
public:
  KV_INTERFACE("{894EF628-A664-48B0-9B11-8D16CFE8ECC8}")
  virtual void Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption) = 0;
  virtual void Liberer(const TGUID& AIdentifiant) = 0;
  virtual void Afficher(const TGUID& AIdentifiant) = 0;
  virtual void Masquer(const TGUID& AIdentifiant) = 0;
  virtual void SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte) = 0;
  virtual void SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte) = 0;
  virtual void SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur) = 0;
  virtual void SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin) = 0;
  virtual void SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax) = 0;
  virtual void SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions) = 0;
};
// Repeats the methods and parameter names of the interface in the same order; a change to one has
// to be made in the other.
KV_SERVICE(IFabriqueProgressionAsync, IInterface, (Instancier, "AIdentifiant", "AOptions", "ACaption"),
           (Liberer, "AIdentifiant"), (Afficher, "AIdentifiant"), (Masquer, "AIdentifiant"),
           (SetChangeTitre, "AIdentifiant", "ATexte"), (SetTexteInfo, "AIdentifiant", "ATexte"),
           (SetValeur, "AIdentifiant", "AValeur"), (SetValeurMin, "AIdentifiant", "AValeurMin"),
           (SetValeurMax, "AIdentifiant", "AValeurMax"), (SetOptions, "AIdentifiant", "AOptions"))

struct TRectEcran
{
  // The zero defaults form the empty rectangle that GetScreenRect gives when there is no local
  // factory.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};
KV_RECORD(TRectEcran, KV_CHAMP(TRectEcran, Left), KV_CHAMP(TRectEcran, Top), KV_CHAMP(TRectEcran, Right),
          KV_CHAMP(TRectEcran, Bottom))

// Offered only by a factory in the same process as its window.
class IFabriqueProgressionAsyncLocale : public virtual IFabriqueProgressionAsync
{
public:
  KV_INTERFACE("{A16925AC-5AF5-4EB9-A1DC-C386ED34862B}")
  virtual bool Interruption(const TGUID& AIdentifiant) = 0;
  virtual void NettoyerInterruption(const TGUID& AIdentifiant) = 0;
  // Returns a value, unlike the methods of the base interface, hence its place in the local one.
  virtual TRectEcran GetScreenRect(const TGUID& AIdentifiant) = 0;
};
KV_SERVICE(IFabriqueProgressionAsyncLocale, IFabriqueProgressionAsync, (Interruption, "AIdentifiant"),
           (NettoyerInterruption, "AIdentifiant"), (GetScreenRect, "AIdentifiant"))

class IProgression : public virtual IInterface
{
public:
  KV_INTERFACE("{6690DAC9-3298-4B0B-85A8-3BD4688EC613}")
  virtual bool EstInterrompu() = 0;
  virtual void NettoyerInterruption() = 0;
  virtual void SetTitre(const std::string& ATexte) = 0;
  virtual void SetTexteInfo(const std::string& ATexte) = 0;
  // The last position set, which the window may not have received yet.
  virtual std::int32_t GetValeur() = 0;
  virtual void SetValeur(std::int32_t AValeur) = 0;
  // In infinite mode the bounds read as 0 and the largest 32-bit integer, and setting them has no
  // effect.
  virtual std::int32_t GetValeurMin() = 0;
  virtual void SetValeurMin(std::int32_t AValeur) = 0;
  virtual std::int32_t GetValeurMax() = 0;
  virtual void SetValeurMax(std::int32_t AValeur) = 0;
  // Moves by APas, downwards with KVPODecroissant: from 80, a step of 5 gives 75.
  virtual void Avancer(std::int32_t APas) = 0;
  virtual TKVPatienceOptions GetOptions() = 0;
  virtual void SetOptions(TKVPatienceOptions AOptions) = 0;
  virtual bool EstAffiche() = 0;
  // Valid only when the factory is local.
  virtual TRectEcran GetScreenRect() = 0;
  virtual void Afficher() = 0;
  virtual void Masquer() = 0;
};

// Lets a worker create its progress objects without knowing which factory shows them.
class IFabriqueProgression : public virtual IInterface
{
public:
  KV_INTERFACE("{33FEF2AC-6559-4444-9872-F302E9D9EC63}")
  virtual TRef<IFabriqueProgressionAsync> GetFabriqueAsync() = 0;
  virtual TRef<IProgression> CreerProgression(TKVPatienceOptions AOptions, const std::string& ACaption) = 0;
};

// The monotonic millisecond tick (tests give a fixed clock).
using THorlogeProgression = std::int64_t (*)();

// The worker's end of one progress. It keeps position, range, options and visibility itself, so
// its getters for these never ask the factory. It holds a reference to the factory, which
// therefore outlives the final Liberer.
class TProgressionFabriqueAsync : public TObjetInterfacable, public virtual IProgression
{
  KV_CLASSE(TProgressionFabriqueAsync, TObjetInterfacable)
  KV_INTERFACES(IProgression)
  TProgressionFabriqueAsync(IFabriqueProgressionAsync* AFabrique, TKVPatienceOptions AOptions, const std::string& ACaption,
                            THorlogeProgression AHorloge = nullptr);
  ~TProgressionFabriqueAsync() override;

  const TGUID& Identifiant() const { return FIdentifiant; }

  bool EstInterrompu() override;
  void NettoyerInterruption() override;
  // Titles and texts are sent on each call, without the delay that applies to positions; a tight
  // loop should not change them at every step.
  void SetTitre(const std::string& ATexte) override { FFabrique->SetChangeTitre(FIdentifiant, ATexte); }
  void SetTexteInfo(const std::string& ATexte) override { FFabrique->SetTexteInfo(FIdentifiant, ATexte); }
  std::int32_t GetValeur() override { return FValeur; }
  void SetValeur(std::int32_t AValeur) override;
  std::int32_t GetValeurMin() override;
  void SetValeurMin(std::int32_t AValeur) override;
  std::int32_t GetValeurMax() override;
  void SetValeurMax(std::int32_t AValeur) override;
  void Avancer(std::int32_t APas) override;
  TKVPatienceOptions GetOptions() override { return FOptions; }
  void SetOptions(TKVPatienceOptions AOptions) override;
  bool EstAffiche() override { return FAffiche; }
  TRectEcran GetScreenRect() override;
  void Afficher() override;
  void Masquer() override;

private:
  // Read from the options at each use, so SetOptions can switch the mode during the work; FMin and
  // FMax keep their values meanwhile.
  bool Infinie() const { return FOptions.Contient(KVPOInfinie); }

  // Set once at construction and used in each factory call, since it is the only link to the
  // window's side.
  TGUID FIdentifiant;
  TRef<IFabriqueProgressionAsync> FFabrique;
  // The same factory seen through its local interface, or empty.
  TRef<IFabriqueProgressionAsyncLocale> FLocale;
  // Never null: the constructor puts TickCountActuel in place of a missing clock.
  THorlogeProgression FHorloge;
  // Earliest tick at which a position other than a bound may be sent; 0 lets the first one through
  // with a clock that starts at 0 or above.
  std::int64_t FProchaineMiseAJour = 0;
  std::int32_t FValeur = 0;
  // Starting at 0 means that a first SetValeur(0) sends nothing: the window has to begin at 0 by
  // itself.
  std::int32_t FDerniereEnvoyee = 0;
  std::int32_t FMin = 0;
  // The initial range 0 to 100 is not announced to the factory, and SetValeurMax(100) on a new
  // object sends nothing, so the window must start with the same range.
  std::int32_t FMax = 100;
  TKVPatienceOptions FOptions;
  bool FAffiche = false;
};

// Binds one asynchronous factory and gives it to each progress object it creates, so they all
// report to the same side.
class TFabriqueProgression : public TObjetInterfacable, public virtual IFabriqueProgression
{
  KV_CLASSE(TFabriqueProgression, TObjetInterfacable)
  KV_INTERFACES(IFabriqueProgression)
  explicit TFabriqueProgression(IFabriqueProgressionAsync* AFabriqueAsync) : TObjetInterfacable(true), FFabriqueAsync(AFabriqueAsync) {}
  TRef<IFabriqueProgressionAsync> GetFabriqueAsync() override { return FFabriqueAsync; }
  TRef<IProgression> CreerProgression(TKVPatienceOptions AOptions, const std::string& ACaption) override;

private:
  TRef<IFabriqueProgressionAsync> FFabriqueAsync;
};

// The progress made here uses the default clock; a test that needs its own clock has to construct
// TProgressionFabriqueAsync directly.
TRef<IProgression> CreerProgressionAsync(IFabriqueProgressionAsync* AFabrique, TKVPatienceOptions AOptions, const std::string& ACaption);
TRef<IFabriqueProgression> CreerFabriqueProgression(IFabriqueProgressionAsync* AFabriqueAsync);
