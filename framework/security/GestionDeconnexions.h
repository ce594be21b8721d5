// The disconnection watch: components that keep state per client ask it to watch a
// client's identifier on a peer, and hear when the peer reports that identifier gone.
// Also the reasons for which a client is disconnected, the exception that carries one,
// and the callback through which the main server tells the relay why it was cut off.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Resultat.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/security/OrdreGUID.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

class IInvocateurMultiple;
class TObjInvocateurMultipleInterface;
class TTraceSimple;

// Carries the reason to the disconnected party; read back by class name.
class EExceptionDeconnexionClient : public EExceptionSerialisable
{
  KV_EXCEPTION(EExceptionDeconnexionClient, EExceptionSerialisable)
  explicit EExceptionDeconnexionClient(TypeModeDeconnexionApplicatif AModeDeconnexion);
  TypeModeDeconnexionApplicatif ModeDeconnexion() const { return FModeDeconnexion; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Declared again when the relay starts.
  static void DeclarerMetaInfo();

private:
  TypeModeDeconnexionApplicatif FModeDeconnexion = MDA_Aucun;
};

class IAbonneDeconnexions : public virtual IInterface
{
public:
  KV_INTERFACE("{116812E6-6801-4EFB-9877-9D00C3BC14E9}")
  virtual void SurSuppressionIdentifiantImageClient(const TGUID& AIdInterlocuteur, const TRef<IInterlocuteur>& AInterlocuteur) = 0;
  virtual void SurSuppressionIdentifiantImageServeur(const TGUID& AIdInterlocuteur) = 0;
};
KV_SERVICE(IAbonneDeconnexions, IInterface, (SurSuppressionIdentifiantImageClient, "AIdInterlocuteur", "AInterlocuteur"),
           (SurSuppressionIdentifiantImageServeur, "AIdInterlocuteur"))

class IGestionDeconnexions : public virtual IInterface
{
public:
  KV_INTERFACE("{8F10641A-F5DF-46BA-BAC2-35453C1256CB}")
  virtual void DemarrerSurveillanceClient(const TGUID& AIdSource, IInterlocuteur* AInterlocuteur, const std::string& ARaison) = 0;
  virtual void ArreterSurveillanceClient(const TGUID& AIdSource, const TGUID& AIdInterlocuteur, const std::string& ARaison) = 0;
  virtual void DemarrerSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison) = 0;
  virtual void ArreterSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison) = 0;
  virtual TRef<IInvocateurMultiple> GetInvocateurAbonnes() = 0;
  // Frees both watchers: no watch and no notification afterwards.
  virtual void Terminer() = 0;
};

struct TypeInfosSurveillance
{
  TRef<IInterlocuteur> Interlocuteur;
  // The sources that asked, each with the number of its watches there.
  std::unordered_map<TGUID, std::size_t, THachageGUID> IdsInterlocuteursSource;
  std::size_t NombreSurveillances = 0;
};

class TGestionDeconnexions : public TObjetInterfacable, public virtual IGestionDeconnexions
{
  KV_CLASSE(TGestionDeconnexions, TObjetInterfacable)
  KV_INTERFACES(IGestionDeconnexions)

  // One watcher: subscribed to each peer it watches, as long as one identifier is watched there.
  class TAbonneInterlocuteurs : public TObjetInterfacable, public virtual IAbonneInterlocuteur
  {
    KV_CLASSE(TAbonneInterlocuteurs, TObjetInterfacable)
    KV_INTERFACES(IAbonneInterlocuteur)
    // Owned by the watch, not counted.
    TAbonneInterlocuteurs(IInvocateurMultiple* AInvocateur, TTraceSimple* ATrace);
    ~TAbonneInterlocuteurs() override;
    void SurConnexion(IInterlocuteur*) override {}
    void SurDeconnexion(IInterlocuteur*) override {}
    void SurVerificationContraintesApplicatives(const TGUID&) override {}
    void SurAjoutIdentifiantImage(const TGUID&) override {}
    void SurTrace(const std::string&) override {}
    void SurErreur(IInterlocuteur*, const std::string&) override {}
    void SurEnvoiNotification(IInterlocuteur*, const TGUID&, std::int32_t, bool&) override {}
    void DemarrerSurveillance(const TGUID& AIdSource, IInterlocuteur* AInterlocuteur, const std::string& ARaison);
    void ArreterSurveillance(const TGUID& AIdSource, const TGUID& AIdInterlocuteur, const std::string& ARaison);
    bool Surveille(const TGUID& AIdInterlocuteur) const { return FSurveillances.count(AIdInterlocuteur) != 0; }

  protected:
    IInvocateurMultiple* FInvocateur;
    TTraceSimple* FTrace;
    // Ordered by the peer's identifier: the order notifications follow.
    std::map<TGUID, TypeInfosSurveillance, TOrdreGUID> FSurveillances;
    // The peers each source is watched on (same order): a source that goes finds its
    // watches without a walk over every source's.
    std::unordered_map<TGUID, std::set<TGUID, TOrdreGUID>, THachageGUID> FSurveillesParSource;
  };
  class TAbonneInterlocuteurClient : public TAbonneInterlocuteurs
  {
  public:
    using TAbonneInterlocuteurs::TAbonneInterlocuteurs;
    void SurSuppressionIdentifiantImage(const TGUID& AIdentifiant) override;
  };
  class TAbonneInterlocuteurServeur : public TAbonneInterlocuteurs
  {
  public:
    using TAbonneInterlocuteurs::TAbonneInterlocuteurs;
    void SurSuppressionIdentifiantImage(const TGUID& AIdentifiant) override;
  };

  // AFichierTraces: the file of the "DebugDeconnexions" trace (written only when that
  // trace is switched on); empty: no trace.
  explicit TGestionDeconnexions(const std::string& AFichierTraces = std::string());
  ~TGestionDeconnexions() override;

  void DemarrerSurveillanceClient(const TGUID& AIdSource, IInterlocuteur* AInterlocuteur, const std::string& ARaison) override;
  void ArreterSurveillanceClient(const TGUID& AIdSource, const TGUID& AIdInterlocuteur, const std::string& ARaison) override;
  void DemarrerSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison) override;
  void ArreterSurveillanceServeur(IInterlocuteur* AInterlocuteur, const std::string& ARaison) override;
  TRef<IInvocateurMultiple> GetInvocateurAbonnes() override;
  void Terminer() override;

private:
  TRef<TObjInvocateurMultipleInterface> FInvocateur;
  std::unique_ptr<TTraceSimple> FTrace;
  TPossede<TAbonneInterlocuteurClient> FClient;
  TPossede<TAbonneInterlocuteurServeur> FServeur;
};

// The relay's client module as the disconnection callback reaches it: it receives the
// reason the main server gave when it cut the relay's session off.
class TKvClient;
class TGestionnaireInvocateursMultiples;

class IGestionClient : public virtual IInterface
{
public:
  KV_INTERFACE("{6B1F4E27-9D3C-4A85-B7E0-2C5A8F1D6E93}")
  virtual void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) = 0;
  // The link to the server (not owned by the caller); nil for a module without one.
  virtual TKvClient* GetClient() { return nullptr; }
  // The tick until which the server refuses this program.
  virtual std::uint64_t GetFinBlacklistage() { return 0; }
  // The link's events.
  virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() { return nullptr; }
  virtual void DeconnecterApplicatif(TypeModeDeconnexionApplicatif, std::int64_t /*ADelaiAvantReconnexionMs*/,
                                     bool /*AFermer*/)
  {
  }
};

class ICallbackRaisonDeconnexion : public virtual IInterface
{
public:
  KV_INTERFACE("{46F9390B-08DF-4A71-9C63-614D06D18A59}")
  virtual void SurDeconnexionParLeServeur(TypeModeDeconnexionApplicatif AMode) = 0;
};
KV_SERVICE(ICallbackRaisonDeconnexion, IInterface, (SurDeconnexionParLeServeur, "AMode"))

class TCallbackRaisonDeconnexion : public TObjetInterfacable,
                                   public virtual ICallbackRaisonDeconnexion,
                                   public virtual ICallbackServiceAsynchrone
{
  KV_CLASSE(TCallbackRaisonDeconnexion, TObjetInterfacable)
  KV_INTERFACES(ICallbackRaisonDeconnexion, ICallbackServiceAsynchrone)
  explicit TCallbackRaisonDeconnexion(IGestionClient* ACible) : TObjetInterfacable(true), FCible(ACible) {}
  // Nothing once released.
  void SurDeconnexionParLeServeur(TypeModeDeconnexionApplicatif AMode) override
  {
    if (FCible) FCible->SurRaisonDeconnexion(AMode);
  }
  void Liberer(bool, const std::string&) override { FCible = nullptr; }

private:
  TRef<IGestionClient> FCible;
};
