// Results, errors and serialisable exceptions.
//
// An operation reports its outcome as a tree of results; a node may be an error
// (with a message) or a cancellation. Results are serialisable, so a server sends
// the whole tree back to its caller, and any result becomes an exception
// (EResultat) that carries it. Exceptions cross the wire too: serialisable ones are
// written as they are, any other is wrapped into EExceptionRendueSerialisable with
// its class name, and the receiving side raises it again.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Serialisation.h"

class IResultat;
using IResultats = std::vector<TRef<IResultat>>;

class IResultat : public virtual IInterface
{
public:
  KV_INTERFACE("{AC15BF1D-9D54-4066-8558-52E28EF62EC8}")
  virtual std::string GetMessage() = 0;
  virtual bool EstErreur() = 0;
  virtual bool EstAnnulation() = 0;
  virtual std::int32_t NombreResultats() = 0;
  virtual const IResultats& GetResultats() = 0;
  // All descendants, depth first: each sub-result followed by its own descendants.
  virtual IResultats GetTousLesResultats() = 0;
  virtual std::unique_ptr<Exception> CreerException() = 0;
  // No check for duplicates or cycles: callers keep the tree a tree.
  virtual void AjouterResultat(IResultat* AResultat) = 0;
  virtual void AjouterAuParent(IResultat* AParent) = 0;
  // A result that shows itself to the user (on the console's GUI thread) does so and
  // answers true; the others answer false and are shown as a message.
  virtual bool AfficherSoiMeme(const std::string& ATitre, std::uint8_t AOptions, const std::string& AAide) = 0;
};

class IErreur : public virtual IResultat
{
public:
  KV_INTERFACE("{7EDE7C0D-59E9-48A2-9F86-DB5750D81117}")
  // AErreur becomes a new TErreur (AMessage) when nullptr; this error is appended to it.
  virtual void AjouterAErreur(TRef<IResultat>& AErreur, const std::string& AMessage) = 0;
};

class IResultatAvecTitre : public virtual IInterface
{
public:
  KV_INTERFACE("{1EAFF3FC-B25F-42B0-81AA-AFA9D7773B01}")
  virtual std::string GetTitre() = 0;
};

class IExceptionAvecResultat : public virtual IInterface
{
public:
  KV_INTERFACE("{C275F90D-68F5-418E-82DF-A3280560C496}")
  virtual TRef<IResultat> GetResultat() = 0;
};

class TResultat : public TObjetSerialisable, public virtual IResultat
{
  KV_CLASSE(TResultat, TObjetSerialisable)
  KV_INTERFACES(IResultat)
  // Results always count their references, whatever they are asked.
  explicit TResultat(TArgCompte = {true}) : TObjetSerialisable(TArgCompte{true}) {}

  std::string GetMessage() override { return {}; }
  bool EstErreur() override { return false; }
  bool EstAnnulation() override { return false; }
  std::int32_t NombreResultats() override { return static_cast<std::int32_t>(FResultats.size()); }
  const IResultats& GetResultats() override { return FResultats; }
  IResultats GetTousLesResultats() override;
  std::unique_ptr<Exception> CreerException() override;
  void AjouterResultat(IResultat* AResultat) override;
  void AjouterAuParent(IResultat* AParent) override;
  bool AfficherSoiMeme(const std::string&, std::uint8_t, const std::string&) override { return false; }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  IResultats FResultats;
};

class TErreur_ : public TResultat, public virtual IErreur
{
  KV_CLASSE(TErreur_, TResultat)
  KV_INTERFACES(IErreur)
  using TResultat::TResultat;
  bool EstErreur() override { return true; }
  void AjouterAErreur(TRef<IResultat>& AErreur, const std::string& AMessage) override;
};

class TErreur : public TErreur_
{
  KV_CLASSE(TErreur, TErreur_)
  explicit TErreur(TArgCompte AArg = {true}) : TErreur_(AArg) {}
  explicit TErreur(std::string AMessage) : FMessage(std::move(AMessage)) {}
  std::string GetMessage() override { return FMessage; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FMessage;
};

class TErreurAnnulation : public TErreur
{
  KV_CLASSE(TErreurAnnulation, TErreur)
  using TErreur::TErreur;
  bool EstAnnulation() override { return true; }
};

// ---------------------------------------------------------------------------

// Serialisable exceptions are owned as any exception is: adding and releasing a
// reference do nothing.
class EExceptionSerialisable : public Exception, public virtual IFSTout, public virtual IAvecMetaInfoClasse
{
  KV_EXCEPTION(EExceptionSerialisable, Exception)

  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override;
  std::int32_t _AddRef() override { return 1; }
  std::int32_t _Release() override { return 1; }
  virtual bool TryGetInterface(const TGUID& AIID, void** AObj);
  bool GetInterface(const TGUID& AIID, void** AObj) override { return TryGetInterface(AIID, AObj); }

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;
  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);
};

class EExceptionSerialisableAvecTitre : public EExceptionSerialisable
{
  KV_EXCEPTION(EExceptionSerialisableAvecTitre, EExceptionSerialisable)
  EExceptionSerialisableAvecTitre(std::string AMessage, std::string ATitre)
      : EExceptionSerialisable(std::move(AMessage)), FTitre(std::move(ATitre))
  {
  }
  const std::string& Titre() const { return FTitre; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FTitre;
};

class EExceptionRendueSerialisable : public EExceptionSerialisable
{
  KV_EXCEPTION(EExceptionRendueSerialisable, EExceptionSerialisable)
  EExceptionRendueSerialisable(std::string AMessage, std::string ANomClasseExceptionOrigine)
      : EExceptionSerialisable(std::move(AMessage)), FNomClasseExceptionOrigine(std::move(ANomClasseExceptionOrigine))
  {
  }
  const std::string& NomClasseExceptionOrigine() const { return FNomClasseExceptionOrigine; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  std::string FNomClasseExceptionOrigine;
};

class EResultat : public EExceptionSerialisable, public virtual IExceptionAvecResultat
{
  KV_EXCEPTION(EResultat, EExceptionSerialisable)
  KV_INTERFACES(IExceptionAvecResultat)
  // The message becomes the result's message when there is a result.
  explicit EResultat(TRef<IResultat> AResultat);
  TRef<IResultat> GetResultat() override { return FResultat; }
  const TRef<IResultat>& Resultat() const { return FResultat; }
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
  TRef<IResultat> FResultat;
};

class EResultatAnnulation : public EResultat
{
  KV_EXCEPTION(EResultatAnnulation, EResultat)
};

class TInstanciateurExceptionSerialisable : public TCustomInstanciateur
{
  KV_CLASSE(TInstanciateurExceptionSerialisable, TCustomInstanciateur)
  using TCustomInstanciateur::TCustomInstanciateur;
  TObject* CreerInstance() override;  // an empty message
};

class TInstanciateurEResultat : public TCustomInstanciateur
{
  KV_CLASSE(TInstanciateurEResultat, TCustomInstanciateur)
  using TCustomInstanciateur::TCustomInstanciateur;
  TObject* CreerInstance() override;  // no result
};

// ---------------------------------------------------------------------------

// Collects a sub-result into an error created on demand; nothing happens for nullptr.
// An object that is not a result raises EInvalidCast.
void AjouterSousErreur(IInterface* ASousResultat, TRef<IResultat>& AErreur, const std::string& AMessage);
void AjouterSousErreur(IResultat* ASousResultat, TRef<IResultat>& AErreur, const std::string& AMessage);
// The same; the message is formatted only when the error is created.
void AjouterSousErreurFmt(IInterface* ASousResultat, TRef<IResultat>& AErreur, std::string_view AFormat, TArgs AArgs);
void AjouterSousErreurFmt(IResultat* ASousResultat, TRef<IResultat>& AErreur, std::string_view AFormat, TArgs AArgs);

// The result's message, then for each descendant: separator, (title and CR LF), message.
std::string TexteResultats(IResultat* AResultat, bool AAvecTitres, const std::string& ASeparateur);

// The bytes of an exception sent back to a caller (binary, full form).
TBytes SerialiserException(const std::exception& AException, IContexteSerialisation* AContexte = nullptr);
// Reads an exception from those bytes and raises it with its class.
[[noreturn]] void LeverExceptionSerialisee(std::span<const std::uint8_t> AOctets,
                                           IContexteSerialisation* AContexte = nullptr);
