// The console's administration lock as its users see it: the lock service (state of the
// active administered entity, lock of everything, auto-lock delay, the main window's
// lock button, change notifications) and the inactivity watcher under it. What is locked
// is decided by the concrete lock of the administered servers. GUI thread only.
#pragma once

#include <cstdint>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/Interfaces.h"
#include "framework/core/TypeDateTime.h"

class TKVFlatBoutonImage;

class IControleurActiviteUtilisateur : public virtual IInterface
{
public:
  KV_INTERFACE("{DD472E27-9412-48EC-A3C6-29937B56D1A2}")
  virtual void Arreter() = 0;
  // Re-arms the countdown with the current delay; a delay of 0 stops it.
  virtual void Demarrer() = 0;
  // Seconds; written to the settings at once, the countdown is not re-armed.
  virtual void SetDelai(std::int32_t ADelai) = 0;
  virtual bool EstActif() = 0;
  virtual std::int32_t GetDelai() = 0;
  virtual void AffecterDelaiParDefaut() = 0;
  virtual TDateTime GetEcheance() = 0;
};

// The new state, true when locked.
using TNotificationsChangementVerrouillageIU = TInvocateurMultiple<bool /*AVerrou*/>;

class IVerrouillageAdministrationAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{6B1DC5CD-DA4F-44F0-9716-7E4EB9676937}")
  // The active entity's state.
  virtual bool EstVerrouille() = 0;
  // Nothing (no notification) when the state is already AVerrou, else AppliquerEtat.
  virtual void SetVerrouille(bool AVerrou) = 0;
  // Every entity locked, the watch stopped, subscribers told.
  virtual void VerrouillerTout() = 0;
  // The active entity locked or unlocked; the watch runs while something is unlocked;
  // subscribers are told even when applying the state raised.
  virtual void AppliquerEtat(bool AVerrou) = 0;
  virtual std::int32_t GetDelaiVerrouillage() = 0;
  // Stored, written and the watch re-armed.
  virtual void SetDelaiVerrouillage(std::int32_t ADelai) = 0;
  virtual void ActiverControleActivite(bool AActiver) = 0;
  virtual TDateTime GetEcheanceVerrouillage() = 0;
  // The main window's lock button: glyphs, hints, toggle, the delay menu on a right click.
  virtual void InitialiserBouton(TKVFlatBoutonImage* ABouton) = 0;
  // Down when not locked.
  virtual void ActualiserBouton(TKVFlatBoutonImage* ABouton) = 0;
  virtual TNotificationsChangementVerrouillageIU& GetNotificationsChangement() = 0;
};
