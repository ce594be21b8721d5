// Work that must not run inside the code that asks for it (a reaction that would
// destroy its own caller, a command triggered from a notification, a clean-up after
// an exception) is queued here and run later from the application's services, one
// treatment per pass: one queue from the idle runs, the other from the main loop, on a
// 500 ms loop timer armed only while work waits (a program at rest keeps no pace for
// them). What a treatment does not handle goes to the program's exception handler.
// Named actions can be run by name, at once or deferred. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServicesApplication.h"

class IBoucleEvenements;

// A named action: what a console's menu command carries.
class TMenuItem : public TObject
{
  KV_CLASSE(TMenuItem, TObject)
  using TOnClick = std::function<void(TObject* ASender)>;
  explicit TMenuItem(std::string ANom, TOnClick AOnClick = {}, bool AEnabled = true)
      : FNom(std::move(ANom)), FOnClick(std::move(AOnClick)), FEnabled(AEnabled)
  {
  }

  const std::string& Nom() const { return FNom; }
  const TOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TOnClick AOnClick) { FOnClick = std::move(AOnClick); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AEnabled) { FEnabled = AEnabled; }
  // Sub-items, kept by the item.
  TMenuItem* Ajouter(std::shared_ptr<TMenuItem> AItem);
  const std::vector<std::shared_ptr<TMenuItem>>& Items() const { return FItems; }

private:
  std::string FNom;
  TOnClick FOnClick;
  bool FEnabled;
  std::vector<std::shared_ptr<TMenuItem>> FItems;
};

// States a treatment answers.
inline constexpr std::uint8_t ETD_Pret = 0;
inline constexpr std::uint8_t ETD_Attendre = 1;
inline constexpr std::uint8_t ETD_Abandonner = 2;
// Phases handed to GererException.
inline constexpr std::uint8_t PTD_Etat = 0;
inline constexpr std::uint8_t PTD_Execution = 1;

class ITraitementDiffere : public virtual IInterface
{
public:
  KV_INTERFACE("{3E8B1F6A-52C4-4D0E-9A7B-6C1D2E4F8A90}")
  virtual std::string GetNom() = 0;
  virtual void Executer() = 0;
  virtual std::uint8_t GetEtat(bool AApplicationTerminee) = 0;
  // True when the treatment has handled E.
  virtual bool GererException(std::uint8_t APhase, const Exception& E) = 0;
  virtual void Notifier() = 0;
};

using TNotifyEvent = std::function<void(TObject* ASender)>;

class IGestionTraitementDiffere : public virtual IInterface
{
public:
  KV_INTERFACE("{9C2D4A71-0E5B-4F83-B6D8-1A7E3C5B9F24}")
  // Registers the item and its sub-items, depth first.
  virtual void EnregistrerMenu(TMenuItem* AMenu) = 0;
  // A name already registered raises.
  virtual void EnregistrerMenuItem(TMenuItem* AItem) = 0;
  // With ALibererSender the treatment owns ASender and deletes it.
  virtual bool AjouterNotifyEvent(TNotifyEvent AEvent, TObject* ASender, bool ALibererSender,
                                  bool ABouclePrincipale) = 0;
  // False for an unknown or disabled item or one without action; a sender of nil is the item.
  virtual bool ExecuterMenu(const std::string& ANom, TObject* ASender, bool AImmediat, bool ABouclePrincipale) = 0;
  virtual bool AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale) = 0;
  virtual bool AjouterCallback(std::function<void()> AProc, bool ABouclePrincipale) = 0;
  virtual bool AuMoinsUnTraitement() = 0;
  virtual bool ContientTraitement(const std::string& ANom) = 0;
  virtual void Vider() = 0;
};

// The base of treatments defined elsewhere: dropped once the application terminates.
class TTraitementDiffere : public TObjetInterfacable, public virtual ITraitementDiffere
{
  KV_CLASSE(TTraitementDiffere, TObjetInterfacable)
  KV_INTERFACES(ITraitementDiffere)
  explicit TTraitementDiffere(std::string ANom = {}) : TObjetInterfacable(true), FNom(std::move(ANom)) {}

  std::string GetNom() override { return FNom; }
  std::uint8_t GetEtat(bool AApplicationTerminee) override { return AApplicationTerminee ? ETD_Abandonner : ETD_Pret; }
  bool GererException(std::uint8_t, const Exception&) override { return false; }
  void Notifier() override {}

private:
  std::string FNom;
};


class TGestionTraitementDiffere : public TObjetInterfacable, public virtual IGestionTraitementDiffere
{
  KV_CLASSE(TGestionTraitementDiffere, TObjetInterfacable)
  KV_INTERFACES(IGestionTraitementDiffere)
  // ATerminee tells whether the application terminates (default: the main loop is stopped).
  explicit TGestionTraitementDiffere(std::function<bool()> ATerminee = {});
  ~TGestionTraitementDiffere() override;

  void EnregistrerMenu(TMenuItem* AMenu) override;
  void EnregistrerMenuItem(TMenuItem* AItem) override;
  bool AjouterNotifyEvent(TNotifyEvent AEvent, TObject* ASender, bool ALibererSender, bool ABouclePrincipale) override;
  bool ExecuterMenu(const std::string& ANom, TObject* ASender, bool AImmediat, bool ABouclePrincipale) override;
  bool AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale) override;
  bool AjouterCallback(std::function<void()> AProc, bool ABouclePrincipale) override;
  bool AuMoinsUnTraitement() override;
  bool ContientTraitement(const std::string& ANom) override;
  void Vider() override;

  // One treatment of the queue at most; true when none ran or the queue is now empty.
  bool Traiter(bool ABouclePrincipale);
  // The 500 ms wake-up timer runs exactly while a treatment is queued.
  bool MinuterieActive() const { return FMinuterieActive; }

private:
  std::vector<TRef<ITraitementDiffere>>& File(bool ABouclePrincipale) { return ABouclePrincipale ? FFilePrincipale : FFileIdle; }
  void Retirer(std::vector<TRef<ITraitementDiffere>>& AFile, ITraitementDiffere* ATraitement);
  void MettreAJourMinuterie();

  std::function<bool()> FTerminee;
  std::map<std::string, TMenuItem*> FMenus;
  std::vector<TRef<ITraitementDiffere>> FFileIdle, FFilePrincipale;
  TRef<IServiceKovalin> FServiceIdle, FServicePrincipal;
  bool FMinuterieActive = false;
  std::uint64_t FMinuterie = 0;
  IBoucleEvenements* FBoucleMinuterie = nullptr;
};
