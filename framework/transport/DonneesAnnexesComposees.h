// Session information attached to a user session, the memory of the current login
// token, and the composition of several annex-data providers into one (their data
// written in order, their transactions applied as one around an invocation).
#pragma once

#include <string>
#include <vector>

#include "framework/core/GestionDonneesAnnexes.h"
#include "framework/core/Serialisation.h"

// Session identifier as a 32-bit integer; the HTTP counterpart below gives a string, hence two
// interfaces with the same method name.
class IInformationsSessionApi : public virtual IInterface
{
public:
  KV_INTERFACE("{D2C1951F-616C-46F5-A230-ACFB7EE466B1}")
  virtual std::int32_t GetIdentifiant() = 0;
};
class IInformationsSessionClientHttp : public virtual IInterface
{
public:
  KV_INTERFACE("{99B1762A-5A9B-4344-A220-A40164787372}")
  virtual std::string GetIdentifiant() = 0;
};
class IMemorisationJetonLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{690DE134-E4B5-423C-9150-6E3A5312E08A}")
  virtual void AffecterJeton(const TGUID& AJeton) = 0;
  virtual void EffacerJeton() = 0;
  virtual TGUID GetJeton() = 0;
};

class TInformationsSessionApi : public TObjetInterfacable, public virtual IInformationsSessionApi
{
  KV_CLASSE(TInformationsSessionApi, TObjetInterfacable)
  KV_INTERFACES(IInformationsSessionApi)
  explicit TInformationsSessionApi(std::int32_t AIdentifiant) : TObjetInterfacable(true), FIdentifiant(AIdentifiant) {}
  std::int32_t GetIdentifiant() override { return FIdentifiant; }

private:
  std::int32_t FIdentifiant;
};

class TInformationsSessionClientHttp : public TObjetInterfacable, public virtual IInformationsSessionClientHttp
{
  KV_CLASSE(TInformationsSessionClientHttp, TObjetInterfacable)
  KV_INTERFACES(IInformationsSessionClientHttp)
  explicit TInformationsSessionClientHttp(std::string AIdentifiant) : TObjetInterfacable(true), FIdentifiant(std::move(AIdentifiant)) {}
  // Returns a copy, so the caller's string can outlive this object.
  std::string GetIdentifiant() override { return FIdentifiant; }

private:
  std::string FIdentifiant;
};

// Keeps a single token next to a number fixed at construction. AffecterJeton overwrites the
// previous token; before its first call, or after EffacerJeton, GetJeton returns a default TGUID.
class TMemorisationJetonLogin : public TObjetInterfacable, public virtual IMemorisationJetonLogin
{
  KV_CLASSE(TMemorisationJetonLogin, TObjetInterfacable)
  KV_INTERFACES(IMemorisationJetonLogin)
  explicit TMemorisationJetonLogin(std::int32_t AValeur) : TObjetInterfacable(true), FValeur(AValeur) {}
  void AffecterJeton(const TGUID& AJeton) override { FJeton = AJeton; }
  void EffacerJeton() override { FJeton = TGUID{}; }
  TGUID GetJeton() override { return FJeton; }
  // Not part of IMemorisationJetonLogin: only code holding the class itself can read it.
  std::int32_t Valeur() const { return FValeur; }

private:
  std::int32_t FValeur;
  TGUID FJeton{};
};

using TypeGestionsDonneesAnnexes = std::vector<TRef<IGestionDonneesAnnexes>>;
using TypeTransactionsBackendServices = std::vector<TRef<ITransactionBackendServices>>;

// One provider standing for a list of them. It can itself be serialised, member by member, so a
// program that receives it rebuilds the list in the same order; the writer and the reader of annex
// data must agree on that order.
class TGestionDonneesAnnexesComposee : public TObjetSerialisable, public virtual IGestionDonneesAnnexes
{
  KV_CLASSE(TGestionDonneesAnnexesComposee, TObjetSerialisable)
  KV_INTERFACES(IGestionDonneesAnnexes)
  // Read from a partner, it lives through references only.
  explicit TGestionDonneesAnnexesComposee(TArgCompte) : TObjetSerialisable(TArgCompte{true}) {}
  // Takes the list as given; ComposerGestionsDonneesAnnexes is what removes empty entries before
  // they get here.
  explicit TGestionDonneesAnnexesComposee(TypeGestionsDonneesAnnexes AMembres)
      : TObjetSerialisable(TArgCompte{true}), FMembres(std::move(AMembres))
  {
  }
  void EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations) override;
  // Each member must consume exactly what its counterpart wrote in EcrireDonneesAnnexes, or the
  // next member starts at the wrong place.
  TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter* AFormateur, const TContexteAppel& AAppel) override;
  // A reference into this object, valid while it lives; Deserialiser replaces the contents.
  const TypeGestionsDonneesAnnexes& Membres() const { return FMembres; }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  TypeGestionsDonneesAnnexes FMembres;
};

// One transaction standing for several. Fin takes for granted that every member has begun, so it
// must not follow a Debut that raised: that Debut has already ended the members it began.
class TTransactionBackendServicesComposee : public TObjetInterfacable, public virtual ITransactionBackendServices
{
  KV_CLASSE(TTransactionBackendServicesComposee, TObjetInterfacable)
  KV_INTERFACES(ITransactionBackendServices)
  explicit TTransactionBackendServicesComposee(TypeTransactionsBackendServices AMembres)
      : TObjetInterfacable(true), FMembres(std::move(AMembres))
  {
  }
  // The members in order; when one raises, those already begun end (false) in reverse order.
  std::int32_t Debut(IJournalInvocationsServices* AJournal) override;
  // Every member, in reverse order.
  void Fin(bool ASucces) override;

private:
  // Order matters: Debut walks it forwards and Fin backwards, so the last begun ends first.
  TypeTransactionsBackendServices FMembres;
};

// Empty entries dropped, order kept: none left gives none, one gives itself.
TRef<IGestionDonneesAnnexes> ComposerGestionsDonneesAnnexes(const TypeGestionsDonneesAnnexes& AMembres);
// With a single entry left, the caller gets that very transaction, whose Debut returns its own
// value rather than a member count.
TRef<ITransactionBackendServices> ComposerTransactionsBackendServices(const TypeTransactionsBackendServices& AMembres);
