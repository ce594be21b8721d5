// How the administered server describes its delegated authentication to the console
// on the administration channel: one object per kind of delegation, each carrying the
// parameter sets configured for that kind. Plain data carriers read from the binary
// form (created by class name through the meta-information); the meaning of the
// flag, texts and Booleans the server adds is the server's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/security/TypeParamAuthCas.h"
#include "console/security/TypeParamAuthWsFed.h"
#include "console/security/TypesDelegationAuthentification.h"
#include "framework/core/Guid.h"
#include "framework/core/Serialisation.h"

// What the console can read from a parameter set without knowing its kind. The four interfaces
// further down extend it for one kind each. Inheritance is virtual because a concrete set reaches
// this interface twice, through its base class and through its own interface: with a single shared
// copy, the getters of the base class serve both paths.
class IParametresASDelegation : public virtual IInterface
{
public:
  // Each interface in this header has an identifier of its own; a new interface made by copying
  // one of these needs a fresh one.
  KV_INTERFACE("{FE24367E-94DD-4844-B8D3-A137EA644709}")
  virtual TGUID GetId() = 0;
  virtual std::string GetNom() = 0;
  virtual bool GetActif() = 0;
  virtual TypeModesDeLogin GetModes() = 0;
  virtual TypeOrdinauxEspaces GetEspaces() = 0;
};
using TypeListeParametresASDelegation = std::vector<TRef<IParametresASDelegation>>;

// One kind of delegation as a whole. Modes and spaces exist here and again on each parameter set;
// nothing in this header derives one level from the other, so a reader has to decide which level
// it needs.
class IDelegationAuthentificationAS : public virtual IInterface
{
public:
  KV_INTERFACE("{1938E4ED-FF68-46DC-A65E-29ED15EFBCF8}")
  virtual TypeDelegationAuthentification GetProtocole() = 0;
  virtual TypeModesDeLogin GetModes() = 0;
  virtual TypeOrdinauxEspaces GetEspaces() = 0;
  virtual bool GetDrapeau() = 0;
  // The vector is a copy but its entries are references: adding or removing entries does not touch
  // the delegation, while the sets reached through them are the same objects it holds.
  virtual TypeListeParametresASDelegation GetParametres() = 0;
};

// GetTexte is repeated in the SAML, WS-Federation and CAS interfaces and absent from their common
// parent. A caller therefore has to obtain the interface of the right kind before asking for the
// text.
class IDelegationSamlAS : public virtual IDelegationAuthentificationAS
{
public:
  KV_INTERFACE("{8AEAC423-5B64-40D7-AB65-A22104FF6342}")
  virtual std::string GetTexte() = 0;
};

class IDelegationWsFedAS : public virtual IDelegationAuthentificationAS
{
public:
  KV_INTERFACE("{3B03E9BC-4CA0-4C9D-A662-877DE911F800}")
  virtual std::string GetTexte() = 0;
};

class IDelegationCASAS : public virtual IDelegationAuthentificationAS
{
public:
  KV_INTERFACE("{59B59083-82EA-4D74-8C26-5E4B4E2218C6}")
  virtual std::string GetTexte() = 0;
};

// Adds no member: at this level the type itself is the only distinction. What is particular to
// this kind sits in its parameter sets, as the list returned by GetChaines.
class IDelegationEduConnectAS : public virtual IDelegationAuthentificationAS
{
public:
  KV_INTERFACE("{E325E2C3-D260-4F5A-8E70-3CBF111F62C2}")
};

// The SAML set's four texts and four Booleans, numbered in wire order.
class IParametresASDelegationSaml : public virtual IParametresASDelegation
{
public:
  KV_INTERFACE("{8E246359-249B-4C0F-BDEF-31ACBB5E8444}")
  virtual std::string GetTexte1() = 0;
  virtual TypeStatutContactServeur GetStatutMetadata() = 0;
  virtual bool GetBooleen1() = 0;
  virtual bool GetBooleen2() = 0;
  virtual bool GetBooleen3() = 0;
  virtual bool GetBooleen4() = 0;
  // The texts are declared out of number order here. The number decides, not the position:
  // GetTexte4 reads index 3 of the array in the implementing class.
  virtual std::string GetTexte4() = 0;
  virtual std::string GetTexte3() = 0;
  virtual std::string GetTexte2() = 0;
  virtual TypeClaims GetClaims() = 0;
};

// The settings come as one record instead of separate getters; the text, the status and the
// Boolean are held beside that record, not in it.
class IParametresASDelegationWsFed : public virtual IParametresASDelegation
{
public:
  KV_INTERFACE("{D742020F-B682-4245-89C9-2DA1068E5A22}")
  virtual TypeParamAuthWsFed GetParamAuthWsFed() = 0;
  virtual std::string GetTexte() = 0;
  virtual TypeStatutContactServeur GetStatutMetadata() = 0;
  virtual bool GetBooleen() = 0;
};

// Same shape as the WS-Federation set, a record and a text, but with no metadata status and no
// Boolean.
class IParametresASDelegationCAS : public virtual IParametresASDelegation
{
public:
  KV_INTERFACE("{875427CB-F7A5-4BA6-985C-4F7416C432C6}")
  virtual TypeParamAuthCas GetParamAuthCas() = 0;
  virtual std::string GetTexte() = 0;
};

class IParametresASDelegationEduConnect : public virtual IParametresASDelegation
{
public:
  KV_INTERFACE("{3DADEC89-06EA-4DCE-B779-86391464655F}")
  virtual std::vector<std::string> GetChaines() = 0;
};

// ---------------------------------------------------------------------------
// Parameter sets. The setters fill a set before it is written (the sending side, tests).

class TParametresASDelegationAuthentification : public TObjetSerialisable, public virtual IParametresASDelegation
{
  // Objects are created by class name when the form is read, so renaming this class or a derived
  // one changes the name under which it is found.
  KV_CLASSE(TParametresASDelegationAuthentification, TObjetSerialisable)
  KV_INTERFACES(IParametresASDelegation)
  // Always counted: the sets are held as interfaces.
  explicit TParametresASDelegationAuthentification(TArgCompte = {true}) : TObjetSerialisable(TArgCompte{true}) {}

  // The two methods mirror each other: a field added to one has to be added to the other, and the
  // server has to follow, since it produces the form read here.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  TGUID GetId() override { return FId; }
  std::string GetNom() override { return FNom; }
  bool GetActif() override { return FActif; }
  TypeModesDeLogin GetModes() override { return FModes; }
  TypeOrdinauxEspaces GetEspaces() override { return FEspaces; }
  // Takes the five common fields together. The fields of a particular kind have their own setter,
  // so a complete SAML set needs this call and DefinirSaml.
  void Definir(const TGUID& AId, const std::string& ANom, bool AActif, const TypeModesDeLogin& AModes,
               const TypeOrdinauxEspaces& AEspaces);

private:
  TGUID FId;
  std::string FNom;
  // A set that has been neither read nor filled counts as inactive.
  bool FActif = false;
  TypeModesDeLogin FModes;
  TypeOrdinauxEspaces FEspaces;
};

// Joins two branches: the common getters come from the base class and only the SAML getters are
// written here. The constructor is inherited too, so the object stays counted, as the base
// requires.
class TParametresASDelegationSaml : public TParametresASDelegationAuthentification,
                                    public virtual IParametresASDelegationSaml
{
  KV_CLASSE(TParametresASDelegationSaml, TParametresASDelegationAuthentification)
  KV_INTERFACES(IParametresASDelegationSaml)
  using TParametresASDelegationAuthentification::TParametresASDelegationAuthentification;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // The getter numbers start at one and the array at zero: GetTexte1 reads FTextes[0], GetBooleen4
  // reads FBooleens[3].
  std::string GetTexte1() override { return FTextes[0]; }
  TypeStatutContactServeur GetStatutMetadata() override { return FStatutMetadata; }
  bool GetBooleen1() override { return FBooleens[0]; }
  bool GetBooleen2() override { return FBooleens[1]; }
  bool GetBooleen3() override { return FBooleens[2]; }
  bool GetBooleen4() override { return FBooleens[3]; }
  std::string GetTexte4() override { return FTextes[3]; }
  std::string GetTexte3() override { return FTextes[2]; }
  std::string GetTexte2() override { return FTextes[1]; }
  TypeClaims GetClaims() override { return FClaims; }
  // The array types fix the count at four of each, so a fifth value does not compile. Within an
  // array only the position tells one value from the next, and a swap goes unnoticed by the
  // compiler.
  void DefinirSaml(const std::array<bool, 4>& ABooleens, const std::array<std::string, 4>& ATextes,
                   TypeStatutContactServeur AStatut, const TypeClaims& AClaims);

private:
  // The empty braces matter: without them the four Booleans would start with indeterminate values.
  // The texts below need no initialiser, as strings start empty.
  std::array<bool, 4> FBooleens = {};
  std::array<std::string, 4> FTextes;
  // Stays unknown until a status is read or set, so a fresh set does not pass for one whose server
  // was contacted.
  TypeStatutContactServeur FStatutMetadata = scs_Inconnu;
  TypeClaims FClaims;
};

// Holds its settings in a single TypeParamAuthWsFed, kept as a structure in memory and turned into
// text only for the exchange.
class TParametresASDelegationWsFed : public TParametresASDelegationAuthentification,
                                     public virtual IParametresASDelegationWsFed
{
  KV_CLASSE(TParametresASDelegationWsFed, TParametresASDelegationAuthentification)
  KV_INTERFACES(IParametresASDelegationWsFed)
  using TParametresASDelegationAuthentification::TParametresASDelegationAuthentification;

  // The record travels as the text of an XML document "WsFed", with the claims and
  // login address learnt from the metadata.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // Returns a copy of the whole record: changing it has no effect on the set, which is modified
  // through DefinirWsFed.
  TypeParamAuthWsFed GetParamAuthWsFed() override { return FParamAuthWsFed; }
  std::string GetTexte() override { return FTexte; }
  TypeStatutContactServeur GetStatutMetadata() override { return FStatutMetadata; }
  bool GetBooleen() override { return FBooleen; }
  void DefinirWsFed(bool ABooleen, const std::string& ATexte, TypeStatutContactServeur AStatut,
                    const TypeParamAuthWsFed& AParam);

private:
  bool FBooleen = false;
  std::string FTexte;
  TypeStatutContactServeur FStatutMetadata = scs_Inconnu;
  TypeParamAuthWsFed FParamAuthWsFed;
};

// Follows the pattern of the WS-Federation set with a smaller load: the text stays a separate
// field next to the record.
class TParametresASDelegationCAS : public TParametresASDelegationAuthentification,
                                   public virtual IParametresASDelegationCAS
{
  KV_CLASSE(TParametresASDelegationCAS, TParametresASDelegationAuthentification)
  KV_INTERFACES(IParametresASDelegationCAS)
  using TParametresASDelegationAuthentification::TParametresASDelegationAuthentification;

  // The record travels as the text of an XML document "Cas".
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  TypeParamAuthCas GetParamAuthCas() override { return FParamAuthCas; }
  std::string GetTexte() override { return FTexte; }
  void DefinirCas(const std::string& ATexte, const TypeParamAuthCas& AParam);

private:
  std::string FTexte;
  TypeParamAuthCas FParamAuthCas;
};

// The only set whose own data is a list; an empty list is its initial state.
class TParametresASDelegationEduConnect : public TParametresASDelegationAuthentification,
                                          public virtual IParametresASDelegationEduConnect
{
  KV_CLASSE(TParametresASDelegationEduConnect, TParametresASDelegationAuthentification)
  KV_INTERFACES(IParametresASDelegationEduConnect)
  using TParametresASDelegationAuthentification::TParametresASDelegationAuthentification;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  std::vector<std::string> GetChaines() override { return FChaines; }
  // Replaces the whole list. To add one string, take the copy from GetChaines, extend it and pass
  // it back.
  void DefinirChaines(const std::vector<std::string>& AChaines) { FChaines = AChaines; }

private:
  std::vector<std::string> FChaines;
};

// ---------------------------------------------------------------------------
// One object per kind of delegation.

class TDelegationAuthentificationAS : public TObjetSerialisable, public virtual IDelegationAuthentificationAS
{
  // Serves as the common base of the four concrete kinds and does the work they share: protocol,
  // modes, spaces, flag and parameter sets.
  KV_CLASSE(TDelegationAuthentificationAS, TObjetSerialisable)
  KV_INTERFACES(IDelegationAuthentificationAS)
  // Always counted: the objects are held as interfaces.
  explicit TDelegationAuthentificationAS(TArgCompte = {true}) : TObjetSerialisable(TArgCompte{true}) {}

  // The parameter sets as nested objects; reading raises EInvalidCast for an object
  // that is not a parameter set.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  TypeDelegationAuthentification GetProtocole() override { return FProtocole; }
  TypeModesDeLogin GetModes() override { return FModes; }
  TypeOrdinauxEspaces GetEspaces() override { return FEspaces; }
  bool GetDrapeau() override { return FDrapeau; }
  TypeListeParametresASDelegation GetParametres() override { return FParametres; }
  // The protocol is an ordinary argument, not deduced from the class, so the caller has to pass
  // the value that matches the concrete object it fills.
  void Definir(TypeDelegationAuthentification AProtocole, const TypeModesDeLogin& AModes,
               const TypeOrdinauxEspaces& AEspaces, bool ADrapeau, const TypeListeParametresASDelegation& AParametres);

private:
  // An object not yet read or filled reports no delegation.
  TypeDelegationAuthentification FProtocole = daAucune;
  TypeModesDeLogin FModes;
  TypeOrdinauxEspaces FEspaces;
  bool FDrapeau = false;
  // Holding references keeps the sets alive as long as this object lists them, even after the code
  // that built them lets go.
  TypeListeParametresASDelegation FParametres;
};

// The SAML, WS-Federation and CAS objects add one text.
class TDelegationAvecTexteAS : public TDelegationAuthentificationAS
{
  // No interface is declared for this intermediate class: the three text interfaces are unrelated
  // to one another, so it stores and transports the text and leaves GetTexte to the leaf classes.
  KV_CLASSE(TDelegationAvecTexteAS, TDelegationAuthentificationAS)
  using TDelegationAuthentificationAS::TDelegationAuthentificationAS;
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Sets the text alone; the common fields still come from Definir.
  void DefinirTexte(const std::string& ATexte) { FTexte = ATexte; }

protected:
  // Protected because the GetTexte of each leaf class reads it directly.
  std::string FTexte;
};

// Gives the shared text object its own class name and interface.
class TDelegationSamlAS : public TDelegationAvecTexteAS, public virtual IDelegationSamlAS
{
  KV_CLASSE(TDelegationSamlAS, TDelegationAvecTexteAS)
  KV_INTERFACES(IDelegationSamlAS)
  using TDelegationAvecTexteAS::TDelegationAvecTexteAS;
  // Has to be written in the leaf: a GetTexte in the base class would not implement the pure
  // virtual one of this interface, which lies on another branch, and the class would stay
  // abstract.
  std::string GetTexte() override { return FTexte; }
};

// Differs from the SAML object only in name and interface, which is how a reader tells the kinds
// apart.
class TDelegationWsFedAS : public TDelegationAvecTexteAS, public virtual IDelegationWsFedAS
{
  KV_CLASSE(TDelegationWsFedAS, TDelegationAvecTexteAS)
  KV_INTERFACES(IDelegationWsFedAS)
  using TDelegationAvecTexteAS::TDelegationAvecTexteAS;
  std::string GetTexte() override { return FTexte; }
};

// Third leaf on the same text base; a change in how the text is transported belongs in
// TDelegationAvecTexteAS and reaches all three.
class TDelegationCASAS : public TDelegationAvecTexteAS, public virtual IDelegationCASAS
{
  KV_CLASSE(TDelegationCASAS, TDelegationAvecTexteAS)
  KV_INTERFACES(IDelegationCASAS)
  using TDelegationAvecTexteAS::TDelegationAvecTexteAS;
  std::string GetTexte() override { return FTexte; }
};

// Derives from the general class and not from the one with a text, so no text is read or written
// for this kind. Putting it on the text base would change its binary form.
class TDelegationEduConnectAS : public TDelegationAuthentificationAS, public virtual IDelegationEduConnectAS
{
  KV_CLASSE(TDelegationEduConnectAS, TDelegationAuthentificationAS)
  KV_INTERFACES(IDelegationEduConnectAS)
  using TDelegationAuthentificationAS::TDelegationAuthentificationAS;
};
