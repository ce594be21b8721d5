// A delegation: one configured outside identity provider through which users of the
// administered server log in instead of the server's own password check. This unit
// holds what every protocol shares: the common fields with their XML and binary
// forms, the decorations a delegation may carry, the instantiators through which
// the meta-information creates delegations when it reads them, and the factory that
// creates a delegation of a given kind from the instantiators a program registered.
//
// Delegations are counted objects of the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/security/TypesDelegationAuthentification.h"
#include "framework/application/DomXml.h"
#include "framework/core/Guid.h"
#include "framework/core/MetaInfo.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/Serialisation.h"

#include <pugixml.hpp>

class ICustomJournal;

KV_RESOURCESTRING(ParametresDelegationAuthentification_RS_ProtocoleIncorrect_SS, "Protocole incorrect :%s <> %s")

// Translates between a user-space ordinal and its name; the catalogue of spaces
// belongs to the hosting program.
class IGenreEspaceAdaptateur : public virtual IInterface
{
public:
  KV_INTERFACE("{BCC3AA3C-12C2-4D12-9D8E-F0F0E1F08378}")
  virtual std::string NomEspace(std::uint8_t AOrdinal) = 0;
  // Raises for a name it does not know.
  virtual std::uint8_t OrdinalEspace(const std::string& ANom) = 0;
};

class IParametresDelegationAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{A3DA8182-3EED-49FD-9288-4548A3723F42}")
  virtual TGUID GetId() = 0;
  virtual TypeDelegationAuthentification GetProtocole() = 0;
  virtual void SetProtocole(TypeDelegationAuthentification AValeur) = 0;
  virtual std::string GetNom() = 0;
  virtual void SetNom(const std::string& AValeur) = 0;
  virtual TGUID GetIdSourceIdentifiant() = 0;
  virtual void SetIdSourceIdentifiant(const TGUID& AValeur) = 0;
  virtual bool GetActif() = 0;
  virtual void SetActif(bool AValeur) = 0;
  virtual TypeOrdinauxEspaces GetEspaces() = 0;
  virtual void SetEspaces(const TypeOrdinauxEspaces& AValeur) = 0;
  virtual TypeModesDeLogin GetModes() = 0;
  virtual void SetModes(const TypeModesDeLogin& AValeur) = 0;
  virtual bool GetAccesInvite() = 0;
  virtual void SetAccesInvite(bool AValeur) = 0;
  // Attaches ADecoration under AIID when it can be held as an extension; ignored otherwise.
  virtual void AjouterDecoration(const TGUID& AIID, IInterface* ADecoration) = 0;
  // Writes on ANoeud (the caller chose the element); AComplet adds the identifier
  // source, the decorations and the protocol's own settings.
  virtual void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) = 0;
  // AVersion is the version of the document holding ANoeud.
  virtual void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) = 0;
  // Raises "Protocole incorrect :…" when AAutre is of another kind.
  virtual bool EstIdentique(IParametresDelegationAuthentification* AAutre) = 0;
  virtual bool MemeProtocole(IParametresDelegationAuthentification* AAutre) = 0;
  // Takes the protocol's own settings from ASource, a delegation of the same kind.
  virtual void Copier(IParametresDelegationAuthentification* ASource) = 0;
  virtual bool EstLoginDirectPermanent() = 0;
  virtual void Initialiser(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant) = 0;
  // Removes what the delegation keeps outside itself.
  virtual void Supprimer() = 0;
};

// A decoration writes and reads its own values on the delegation's node.
class IDecorationParametresDelegationAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{A8CBA4FB-C9D6-4C5F-90D7-E461039D6168}")
  virtual void SerialiserDansXml(IDOMNode ANoeud) = 0;
  virtual void DeserialiserDepuisXml(IDOMNode ANoeud) = 0;
};

class IDecorationParametresAvecEntityId : public virtual IInterface
{
public:
  KV_INTERFACE("{B212889D-DB2A-4EDD-AD07-3D98FDBDD859}")
  virtual std::string GetEntityId() = 0;
  virtual void SetEntityId(const std::string& AValeur) = 0;
};

class TDecorateurParametresDelegationAuthentification : public TObjetInterfacable,
                                                        public virtual IDecorationParametresDelegationAuthentification
{
  KV_CLASSE(TDecorateurParametresDelegationAuthentification, TObjetInterfacable)
  KV_INTERFACES(IDecorationParametresDelegationAuthentification)
  TDecorateurParametresDelegationAuthentification() : TObjetInterfacable(true) {}
};

// The entity identifier under which the delegation presents itself to the provider.
// It comes from elsewhere in the settings, so it writes and reads nothing itself.
class TDecorationParametresAvecEntityId : public TDecorateurParametresDelegationAuthentification,
                                          public virtual IDecorationParametresAvecEntityId
{
  KV_CLASSE(TDecorationParametresAvecEntityId, TDecorateurParametresDelegationAuthentification)
  KV_INTERFACES(IDecorationParametresAvecEntityId)
  explicit TDecorationParametresAvecEntityId(std::string AEntityId) : FEntityId(std::move(AEntityId)) {}

  // IDecorationParametresDelegationAuthentification
  void SerialiserDansXml(IDOMNode) override {}
  void DeserialiserDepuisXml(IDOMNode) override {}
  // IDecorationParametresAvecEntityId
  std::string GetEntityId() override { return FEntityId; }
  void SetEntityId(const std::string& AValeur) override { FEntityId = AValeur; }

private:
  std::string FEntityId;
};

class IInstanciateurParametresDelegationAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{C87CD92E-C09B-4B97-9FEC-B5555B904604}")
  virtual TRef<IParametresDelegationAuthentification> InstancierParametres(const TGUID& AId, const std::string& ANom,
                                                                           const TGUID& AIdSourceIdentifiant) = 0;
};

class TParametresDelegationAuthentification : public TObjetInterfacableExtensible,
                                              public virtual IFSTout,
                                              public virtual IAvecMetaInfoClasse,
                                              public virtual IParametresDelegationAuthentification
{
  KV_CLASSE(TParametresDelegationAuthentification, TObjetInterfacableExtensible)
  KV_INTERFACES(IFSTout, IAvecMetaInfoClasse, IParametresDelegationAuthentification)
  TParametresDelegationAuthentification(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                                        IGenreEspaceAdaptateur* AGenreEspace);

  // The class's meta-information, its instantiator declared on first use.
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClass AClasse);
  // Base: declares nothing (the base class is never read on its own).
  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);

  // IFSTout: protocol, identity, name, identifier source; subclasses append theirs.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // IAvecMetaInfoClasse
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override { return DeclarerMetaInfoClasse(ClassType()); }

  // IParametresDelegationAuthentification
  TGUID GetId() override { return FId; }
  TypeDelegationAuthentification GetProtocole() override { return FProtocole; }
  void SetProtocole(TypeDelegationAuthentification AValeur) override { FProtocole = AValeur; }
  std::string GetNom() override { return FNom; }
  void SetNom(const std::string& AValeur) override { FNom = AValeur; }
  TGUID GetIdSourceIdentifiant() override { return FIdSourceIdentifiant; }
  void SetIdSourceIdentifiant(const TGUID& AValeur) override { FIdSourceIdentifiant = AValeur; }
  bool GetActif() override { return FActif; }
  void SetActif(bool AValeur) override { FActif = AValeur; }
  TypeOrdinauxEspaces GetEspaces() override { return FEspaces; }
  void SetEspaces(const TypeOrdinauxEspaces& AValeur) override { FEspaces = AValeur; }
  TypeModesDeLogin GetModes() override { return FModes; }
  void SetModes(const TypeModesDeLogin& AValeur) override { FModes = AValeur; }
  bool GetAccesInvite() override { return false; }
  void SetAccesInvite(bool) override {}
  void AjouterDecoration(const TGUID& AIID, IInterface* ADecoration) override;
  void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) override;
  void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) override;
  bool EstIdentique(IParametresDelegationAuthentification* AAutre) override;
  bool MemeProtocole(IParametresDelegationAuthentification* AAutre) override;
  void Copier(IParametresDelegationAuthentification*) override {}
  bool EstLoginDirectPermanent() override { return false; }
  void Initialiser(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant) override;
  void Supprimer() override {}

  const std::vector<TGUID>& Decorations() const { return FDecorations; }
  IGenreEspaceAdaptateur* GenreEspace() const { return FGenreEspace.get(); }

protected:
  TRef<IGenreEspaceAdaptateur> FGenreEspace;
  TGUID FId;
  TypeDelegationAuthentification FProtocole = daAucune;
  std::string FNom;
  TGUID FIdSourceIdentifiant;
  bool FActif = false;
  std::vector<TGUID> FDecorations;
  TypeOrdinauxEspaces FEspaces;
  TypeModesDeLogin FModes;

private:
  // The attached decorations that write themselves, in the order of FDecorations;
  // borrowed: the extensions they are die with this object.
  std::vector<IDecorationParametresDelegationAuthentification*> FDecorationsXml;
};

// Creates the delegations of one class: empty ones for the reader of the
// meta-information (registered as its IInstanciateur), filled-in ones for the
// factory with the instantiator's space translator.
class TInstanciateurParametresDelegation : public TCustomInstanciateur,
                                           public virtual IInstanciateurParametresDelegationAuthentification
{
  KV_CLASSE(TInstanciateurParametresDelegation, TCustomInstanciateur)
  KV_INTERFACES(IInstanciateurParametresDelegationAuthentification)
  TInstanciateurParametresDelegation(TClass AClasse, IGenreEspaceAdaptateur* AGenreEspace = nullptr)
      : TCustomInstanciateur(AClasse), FGenreEspace(AGenreEspace)
  {}

  // IInstanciateur: null identity, empty name, no translator and no services.
  TObject* CreerInstance() override;
  // IInstanciateurParametresDelegationAuthentification
  TRef<IParametresDelegationAuthentification> InstancierParametres(const TGUID& AId, const std::string& ANom,
                                                                   const TGUID& AIdSourceIdentifiant) override;

protected:
  // A new counted delegation of the instantiator's class.
  virtual TParametresDelegationAuthentification* Creer(const TGUID& AId, const std::string& ANom,
                                                       const TGUID& AIdSourceIdentifiant,
                                                       IGenreEspaceAdaptateur* AGenreEspace) = 0;

  TRef<IGenreEspaceAdaptateur> FGenreEspace;
};

// One instantiator per kind, registered by the hosting program; none is registered
// by this unit.
class TFabriqueDelegationAuthentification
{
public:
  TFabriqueDelegationAuthentification() = delete;
  static void Enregistrer(TypeDelegationAuthentification ADelegation,
                          IInstanciateurParametresDelegationAuthentification* AInstanciateur);
  // Nil for a kind without instantiator.
  static TRef<IParametresDelegationAuthentification> InstancierParametres(TypeDelegationAuthentification ADelegation,
                                                                          const TGUID& AIdParametres,
                                                                          const std::string& ANom,
                                                                          const TGUID& AIdSourceIdentifiant);
  // Releases the registered instantiators (the program's end, tests).
  static void Vider();
};

// Holds a journal; a client of a provider has no operation of its own here.
class TClientAuthentification : public TObjetInterfacable
{
  KV_CLASSE(TClientAuthentification, TObjetInterfacable)
  explicit TClientAuthentification(ICustomJournal* AJournal);
  ~TClientAuthentification() override;

protected:
  TRef<ICustomJournal> FJournal;
};
