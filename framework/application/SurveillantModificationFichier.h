// Tells its owner, on the main thread, that a file was changed by someone else: a
// thread watches the file's folder with inotify and raises a flag when the file's
// modification time moved and wakes the main thread; the service, run then, turns the
// flag into one call of the treatment however many events came meanwhile. A failed
// watch is reported once and restarted a minute later.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/core/KVThread.h"
#include "framework/core/ServicesApplication.h"

class ITraitementSurModificationFichier : public virtual IInterface
{
public:
  KV_INTERFACE("{F9C0B44C-F326-4FCD-92A9-3C487FFD629D}")
  virtual void SurModificationFichier(const std::string& ANomFichier) = 0;
  virtual void SurErreurSurveillance(const std::string& ANomFichier, const Exception& AException) = 0;
};

class IServiceKovalinSurveillantModificationFichier : public virtual IServiceKovalin
{
public:
  KV_INTERFACE("{FD275EEC-342D-4AD1-BDD2-385D62B09594}")
  virtual void DetacherTraitement() = 0;
};

// The filter of last-write changes.
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 16;

class TThreadNotificationsFichier : public TKVThread
{
  KV_CLASSE(TThreadNotificationsFichier, TKVThread)
  TThreadNotificationsFichier(const std::string& ANomFichier, std::uint32_t AFlagNotifications);
  ~TThreadNotificationsFichier() override;

  // Asks the thread to stop and waits for its end.
  void Arreter();
  bool FichierModifie() const { return FFichierModifie.load(); }
  void SetFichierModifie(bool AValeur) { FFichierModifie.store(AValeur); }

protected:
  void Execute() override;

private:
  std::string FNomFichier;
  int FEventFinThreadPrincipal;  // eventfd
  std::atomic<bool> FFichierModifie{false};
  std::int64_t FLastWriteTime = 0;
  std::uint32_t FFlagNotifications;
};

class TSurveillantModificationFichier : public TServiceKovalinBase,
                                        public virtual IServiceKovalinSurveillantModificationFichier,
                                        public virtual IServiceKovalinEcheance
{
  KV_CLASSE(TSurveillantModificationFichier, TServiceKovalinBase)
  KV_INTERFACES(IServiceKovalin, IServiceKovalinSurveillantModificationFichier, IServiceKovalinEcheance)
  // Starts watching at once; the creator registers the service.
  TSurveillantModificationFichier(const std::string& ANomFichier, ITraitementSurModificationFichier* ATraitement,
                                  std::uint32_t AFlagNotifications);
  ~TSurveillantModificationFichier() override;

  // IServiceKovalin
  bool Executer() override;
  // IServiceKovalinSurveillantModificationFichier
  void DetacherTraitement() override { FTraitement = nullptr; }
  // IServiceKovalinEcheance: at once once the thread saw a change or ended (it woke the
  // main thread), at the restart's time after a failure, never otherwise.
  std::int64_t ProchaineEcheance() override;

  // Delay before a failed watch is started again (60 s; tests shorten it).
  void DefinirDelaiRedemarrage(std::int64_t ADelaiMs) { FDelaiRedemarrage = ADelaiMs; }

private:
  void Demarrer();

  TThreadNotificationsFichier* FThread = nullptr;
  TRef<ITraitementSurModificationFichier> FTraitement;
  std::string FNomFichier;
  std::uint32_t FFlagNotifications;
  std::int64_t FTickRedemarrage = 0;
  std::int64_t FDelaiRedemarrage = 60000;
};
