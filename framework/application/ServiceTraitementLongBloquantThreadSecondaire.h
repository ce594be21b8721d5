// One long blocking treatment run on a secondary thread and finished on the main
// thread: the service, run when the main loop is idle, sees the worker's end,
// unregisters itself and calls TraiterFinThread. Its HTTP form performs one
// request on the worker and hands the response back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/KVThread.h"
#include "framework/core/ServicesApplication.h"

class TServiceTraitementLongBloquantThreadSecondaire : public TObjetInterfacable, public virtual IServiceKovalin
{
  KV_CLASSE(TServiceTraitementLongBloquantThreadSecondaire, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin)
  TServiceTraitementLongBloquantThreadSecondaire();
  ~TServiceTraitementLongBloquantThreadSecondaire() override;

  // IServiceKovalin: active exactly while a worker is attached; deactivating waits for the worker.
  bool GetActif() override { return FThread != nullptr; }
  void SetActif(bool AActif) override;
  bool Executer() override;

  // Takes the started worker over; then Enregistrer.
  void AttacherThread(TThread* AThread) { FThread.reset(AThread); }
  // Registers for the idle runs, active.
  void Enregistrer();

protected:
  // On the main thread once the worker has ended, before it is freed.
  virtual void TraiterFinThread() = 0;
  virtual void ApresFinThread() {}
  TThread* Thread() const { return FThread.get(); }

private:
  std::unique_ptr<TThread> FThread;
};

// One HTTP request as the worker hands it to the HTTP layer.
struct TypeRequeteHttpSimple
{
  std::string Hote;
  std::uint16_t Port = 0;
  bool Https = false;
  std::string Chemin;  // path and query
  std::string Methode;
  std::string Entetes;  // extra header lines, CR LF separated
  std::string Corps;
  std::int32_t ResolveTimeout = 0, ConnectTimeout = 0, SendTimeout = 0, ReceiveTimeout = 0;
};
struct TypeReponseHttpSimple
{
  std::string Corps;
  std::string TypeMime;
  std::string Statut;      // the status code as text
  std::string TexteStatut;
};

// What the worker needs of the program's HTTP sessions, which live in a higher
// layer and register here: an independent copy for another thread, and one
// blocking request (raising on failure).
class IExecuteurRequetesHttp : public virtual IInterface
{
public:
  KV_INTERFACE("{5C1A43C2-8B6E-4E63-9F39-3E0C2F4B7A11}")
  virtual TRef<IExecuteurRequetesHttp> PourAutreThread() = 0;
  virtual void Executer(const TypeRequeteHttpSimple& ARequete, TypeReponseHttpSimple& AReponse) = 0;
};

KV_RESOURCESTRING(ServiceTraitementLongBloquantThreadSecondaire_RS_UrlIncorrecte_S, "Adresse incorrecte : %s")

class TThreadRequeteHttp : public TThread
{
  KV_CLASSE(TThreadRequeteHttp, TThread)
  // Created not started; AExecuteur gives the worker its own sessions.
  TThreadRequeteHttp(IExecuteurRequetesHttp* AExecuteur, const std::string& AUrl, const std::string& AMethode,
                     const std::string& AEntetes, const std::string& ARequete, std::int32_t AnResolveTimeout,
                     std::int32_t AnConnectTimeout, std::int32_t AnSendTimeout, std::int32_t AnReceiveTimeout);
  ~TThreadRequeteHttp() override;

  const TypeReponseHttpSimple& Reponse() const { return FReponse; }

  // Splits "scheme://[user[:password]@]host[:port]/path"; false when it is not one.
  static bool DecomposerUrl(const std::string& AUrl, TypeRequeteHttpSimple& ARequete, std::string& AUtilisateur,
                            std::string& AMotDePasse);

protected:
  void Execute() override;

private:
  TRef<IExecuteurRequetesHttp> FSessionsHttp;
  std::string FUrl, FMethode, FEntetes, FRequete;
  std::int32_t FnResolveTimeout, FnConnectTimeout, FnSendTimeout, FnReceiveTimeout;
  TypeReponseHttpSimple FReponse;
};

class TServiceRequeteHttpThreadSecondaire : public TServiceTraitementLongBloquantThreadSecondaire
{
  KV_CLASSE(TServiceRequeteHttpThreadSecondaire, TServiceTraitementLongBloquantThreadSecondaire)

protected:
  void TraiterFinThread() override;
  // AException (may be nil) becomes the callee's: the default frees it.
  virtual void TraiterReponse(const std::string& AReponse, const std::string& ATypeMime, Exception* AException);
  // A status other than 2xx becomes an exception whose message is the status text.
  virtual void TraiterResultatRequete(const std::string& AReponse, const std::string& AStatut,
                                      const std::string& ATexteStatut, const std::string& ATypeMime,
                                      Exception* AException);
};
