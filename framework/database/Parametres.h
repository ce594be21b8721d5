// Typed parameters: a name, a value of one simple type and a flag saying whether the
// value is released when replaced. Serialisable in three forms: complete (name, flag,
// value), value only (IFSElements) and trace (elements "Nom", "LibererValeur",
// "Valeur"). One class of per-type methods per value type gathers clearing, writing,
// reading and the type's meta-information; a parameter class and its value type are
// linked both ways through meta-information extensions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/Serialisation.h"

// Empty common base. The per-type methods are static and chosen at compile time through a
// parameter class's TypeMethodes, so no object of these classes is needed and no call is virtual.
class TCustomMethodes
{
};

// Only declares the methods; KV_METHODES_SIMPLES defines them in Parametres.cpp. TypeValeur lets
// KV_PARAMETRE take the type of its field, getter and setter from M alone. T is a macro argument,
// so a type with a bare comma, such as a map of two types, needs an alias first.
#define KV_METHODES_TYPE(C, T)                                                                     \
  class C : public TCustomMethodes                                                                 \
  {                                                                                                \
  public:                                                                                          \
    using TypeValeur = T;                                                                          \
    static void Vider(T& AValeur, bool ALiberer);                                                  \
    static void Serialiser(const T& AValeur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat); \
    static T Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);          \
    static TRef<IMetaInfo> DeclarerMetaInfo();                                                     \
  };

// These types need just the four common methods. TMethodesString is written out below because it
// adds a null test and a comparison.
KV_METHODES_TYPE(TMethodesBooleen, bool)
KV_METHODES_TYPE(TMethodesByte, std::uint8_t)
KV_METHODES_TYPE(TMethodesBytes, TBytes)
KV_METHODES_TYPE(TMethodesCardinal, std::uint32_t)
KV_METHODES_TYPE(TMethodesDateTime, TDateTime)
KV_METHODES_TYPE(TMethodesDouble, double)
KV_METHODES_TYPE(TMethodesInt64, std::int64_t)
KV_METHODES_TYPE(TMethodesInteger, std::int32_t)
KV_METHODES_TYPE(TMethodesIntegerDynArray, std::vector<std::int32_t>)

class TMethodesString : public TCustomMethodes
{
public:
  using TypeValeur = std::string;
  // Defined by the same macro as the other types, so this signature must stay in step with it.
  // ALiberer has no effect on a string, whose memory is released by its own class.
  static void Vider(std::string& AValeur, bool ALiberer);
  // Nothing is trimmed, so a string of one space is not null.
  static bool EstValeurNulle(const std::string& AValeur) { return AValeur.empty(); }
  // Case-insensitive comparison in the user's locale: -1, 0 or 1; AMode 1 reverses it.
  static std::int32_t Comparer(const std::string& AValeur1, const std::string& AValeur2, std::int32_t AMode,
                               IInterface* AParam);
  static void Serialiser(const std::string& AValeur, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  static std::string Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  // The same object is returned at each call, and the back link to the parameter class is hung on
  // it.
  static TRef<IMetaInfo> DeclarerMetaInfo();
};

KV_RESOURCESTRING(Parametres_RS_NomParametreInconnu, "Nom de paramètres inconnu")

class ICustomParametre : public virtual IInterface
{
public:
  // There is no access to the value here because its type differs from one parameter to the next.
  // Code that needs it asks the object for the typed interface, for example IParametreInteger.
  KV_INTERFACE("{1E1B3732-7B06-4F59-AEFD-42FB1C176AE6}")
  virtual std::string GetNom() = 0;
  virtual void SetNom(const std::string& ANom) = 0;
  virtual bool GetLibererValeur() = 0;
  // Changes the flag only. The present value stays, and the new setting is passed to Vider when
  // the value is next replaced or destroyed.
  virtual void SetLibererValeur(bool ALiberer) = 0;
  // The source must hold the same value type: the concrete override asks it for its own typed
  // interface and raises the invalid-cast error otherwise.
  virtual void CopierDepuis(ICustomParametre* ASource) = 0;
};

// Extensions that link a parameter class and its value type.
class IAvecMetaInfoTypeDonnee : public virtual IInterface
{
public:
  // Leads from a parameter class to its value type, as an extension of the class's
  // meta-information.
  KV_INTERFACE("{562E19EB-E9DE-4043-8C4C-C79148289B61}")
  virtual TRef<IMetaInfo> GetMetaInfoTypeDonnee() = 0;
  virtual void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) = 0;
};

// Leads the other way, from a value type to a parameter class. The getter returns a plain pointer,
// in contrast to the counted reference above, so a caller must not release it.
class IAvecClasseParametre : public virtual IInterface
{
public:
  KV_INTERFACE("{C4474EA3-44F0-4A50-B99A-5DFF3744F4F9}")
  virtual IMetaInfoClasse* GetMetaInfoClasse() = 0;
  // nullptr detaches the value type from its class, as happens when the class's extension is
  // destroyed.
  virtual void SetMetaInfoClasse(IMetaInfoClasse* AMetaInfo) = 0;
};

// Extension added to a parameter class's meta-information. It counts a reference on the value
// type, so that object is still there when the destructor looks for the back link to clear.
class TAvecMetaInfoTypeDonnee : public TObjetInterfacable, public virtual IAvecMetaInfoTypeDonnee
{
  KV_CLASSE(TAvecMetaInfoTypeDonnee, TObjetInterfacable)
  KV_INTERFACES(IAvecMetaInfoTypeDonnee)
  explicit TAvecMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  TRef<IMetaInfo> GetMetaInfoTypeDonnee() override { return FMetaInfo; }
  // Replaces this side only: neither the old nor the new value type has its back link changed.
  // LierClasseEtType is what sets both directions.
  void SetMetaInfoTypeDonnee(IMetaInfo* AMetaInfo) override { FMetaInfo = AMetaInfo; }

protected:
  // Protected, because the object counts its references and is destroyed through them rather than
  // by a direct delete.
  ~TAvecMetaInfoTypeDonnee() override;

private:
  TRef<IMetaInfo> FMetaInfo;
};

// Extension added to a value type's meta-information, the opposite end of TAvecMetaInfoTypeDonnee.
// Its pointer is not counted: if both directions were, the class and the type would keep each
// other alive.
class TAvecClasseParametre : public TObjetInterfacable, public virtual IAvecClasseParametre
{
  KV_CLASSE(TAvecClasseParametre, TObjetInterfacable)
  KV_INTERFACES(IAvecClasseParametre)
  explicit TAvecClasseParametre(IMetaInfoClasse* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  IMetaInfoClasse* GetMetaInfoClasse() override { return FMetaInfo; }
  void SetMetaInfoClasse(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }

protected:
  ~TAvecClasseParametre() override { FMetaInfo = nullptr; }

private:
  // May be nullptr once the class is gone. It relies on ~TAvecMetaInfoTypeDonnee to clear it,
  // since nothing here keeps the class alive.
  IMetaInfoClasse* FMetaInfo;  // not owned
};

// Links a class meta-information and a value type's, both ways (parameters and arrays).
template <class IAvecType, class TAvecType, class IAvecClasse, class TAvecClasse>
void LierClasseEtType(IMetaInfoClasse* AMetaClasse, IMetaInfo* AMetaType)
{
  // A class that already has its link is left as it is, so declaring it again adds no second
  // extension.
  if (Supports<IAvecType>(AMetaClasse)) return;
  AMetaClasse->AjouterExtension(IAvecType::IID, Nouveau<TAvecType>(AMetaType));
  // A value type has a single back link. If classes A and B share a type and are linked in that
  // order, the type ends up pointing at B, while A and B both still lead to the type.
  if (auto lien = Supports<IAvecClasse>(AMetaType))
    lien->SetMetaInfoClasse(AMetaClasse);
  else
    AMetaType->AjouterExtension(IAvecClasse::IID, Nouveau<TAvecClasse>(AMetaClasse));
}

// Holds the name and the flag and drives the three serialised forms, all of which write the value
// through SerialiserValeur. A concrete class therefore supplies its value's reading and writing
// once, and KV_PARAMETRE generates that part.
class TCustomParametre : public TObjetSerialisable,
                         public virtual ICustomParametre,
                         public virtual IFSPourTrace,
                         public virtual IFSElements
{
  KV_CLASSE(TCustomParametre, TObjetSerialisable)
  KV_INTERFACES(ICustomParametre, IFSPourTrace, IFSElements)
  // Parameters always count their references, also when a reader creates them.
  explicit TCustomParametre(TArgCompte = {true}) : TObjetSerialisable(TArgCompte{true}) {}

  std::string GetNom() override { return FNom; }
  void SetNom(const std::string& ANom) override { FNom = ANom; }
  bool GetLibererValeur() override { return FLibererValeur; }
  void SetLibererValeur(bool ALiberer) override { FLibererValeur = ALiberer; }
  void CopierDepuis(ICustomParametre* ASource) override;
  // Must write the value alone, without name or flag, because the value-only form calls it
  // directly. DeserialiserValeur must consume exactly what it wrote.
  virtual void SerialiserValeur(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserValeur(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IMetaInfo> MetaInfoTypeDonnee() = 0;

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // The trace form is for output only: nothing is read and the parameter keeps its present
  // content.
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}
  void SerialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    // Name and flag are not in this form, so whoever reads it back must already know which
    // parameter the value belongs to.
    SerialiserValeur(AFormateur, AFormat);
  }
  void DeserialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override
  {
    // Replaces the value but keeps FNom and FLibererValeur, and the object must already be of the
    // right concrete class.
    DeserialiserValeur(AFormateur, AFormat);
  }

protected:
  std::string FNom;
  // Handed to Vider when the value is replaced or the parameter is destroyed. None of the value
  // types declared here acts on it; it matters for a type whose Vider has something to free.
  bool FLibererValeur = false;
};

// The class-declaration hook of parameter class C: instantiators, then the two-way link.
template <class C>
void DeclarerMetaInfoParametre(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  TObjetSerialisable::DeclarerMetaInfo(AClasse, AMetaInfo);
  // The raw pointer stays valid after the temporary reference is gone, because DeclarerMetaInfo
  // keeps a static reference of its own.
  LierClasseEtType<IAvecMetaInfoTypeDonnee, TAvecMetaInfoTypeDonnee, IAvecClasseParametre, TAvecClasseParametre>(
      AMetaInfo, C::TypeMethodes::DeclarerMetaInfo().get());
}

#define KV_PARAMETRE(C, I, M, GUID_I)                                                             \
  class I : public virtual ICustomParametre                                                       \
  {                                                                                               \
  public:                                                                                         \
    KV_INTERFACE(GUID_I)                                                                          \
    virtual M::TypeValeur GetValeur() = 0;                                                        \
    virtual void SetValeur(const M::TypeValeur& AValeur) = 0;                                     \
  };                                                                                              \
  class C : public TCustomParametre, public virtual I                                             \
  {                                                                                               \
    KV_CLASSE(C, TCustomParametre)                                                                \
    KV_INTERFACES(I)                                                                              \
    using TypeMethodes = M;                                                                       \
    explicit C(TArgCompte AArg = {true}) : TCustomParametre(AArg) {}                              \
    ~C() override { M::Vider(Valeur, FLibererValeur); }                                           \
    M::TypeValeur GetValeur() override { return Valeur; }                                         \
    void SetValeur(const M::TypeValeur& AValeur) override                                         \
    {                                                                                             \
      M::Vider(Valeur, FLibererValeur);                                                           \
      Valeur = AValeur;                                                                           \
    }                                                                                             \
    void CopierDepuis(ICustomParametre* ASource) override                                         \
    {                                                                                             \
      TCustomParametre::CopierDepuis(ASource);                                                    \
      SetValeur(SupportsOuLever<I>(ASource)->GetValeur());                                        \
    }                                                                                             \
    void SerialiserValeur(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override \
    {                                                                                             \
      M::Serialiser(Valeur, AFormateur, AFormat);                                                 \
    }                                                                                             \
    void DeserialiserValeur(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override \
    {                                                                                             \
      Valeur = M::Deserialiser(AFormateur, AFormat);                                              \
    }                                                                                             \
    TRef<IMetaInfo> MetaInfoTypeDonnee() override { return M::DeclarerMetaInfo(); }               \
                                                                                                  \
  private:                                                                                        \
    M::TypeValeur Valeur{};                                                                       \
  };

// The interface I of AObjet, or the invalid-cast error.
template <class I>
TRef<I> SupportsOuLever(IInterface* AObjet)
{
  // This template must stay above the first use of KV_PARAMETRE: the generated CopierDepuis calls
  // it from an ordinary class, where the name has to be known already.
  TRef<I> r = Supports<I>(AObjet);
  if (!r) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  return r;
}

// The identifier on each line is the interface's, distinct from the one the value type registers
// in Parametres.cpp. A new line here needs its methods class above, and in Parametres.cpp its
// method definitions, its KV_IMPL_PARAMETRE and its interface registration.
KV_PARAMETRE(TParametreBooleen, IParametreBooleen, TMethodesBooleen, "{BB724B66-4DB2-412F-97E0-C83D40888493}")
KV_PARAMETRE(TParametreByte, IParametreByte, TMethodesByte, "{E4119604-CC4E-43F0-B233-9416EAFD138F}")
KV_PARAMETRE(TParametreBytes, IParametreBytes, TMethodesBytes, "{60F1DA2A-91F1-40FF-AB3C-C28EB53E8267}")
KV_PARAMETRE(TParametreCardinal, IParametreCardinal, TMethodesCardinal, "{3876637E-0BD0-4A5F-89D1-E4C5525CB419}")
KV_PARAMETRE(TParametreDateTime, IParametreDateTime, TMethodesDateTime, "{4BE75FF8-C12C-42F6-83D8-71A45509477F}")
KV_PARAMETRE(TParametreDouble, IParametreDouble, TMethodesDouble, "{5D8B95CA-9F89-477D-84F2-416E4BBA9F0E}")
KV_PARAMETRE(TParametreInt64, IParametreInt64, TMethodesInt64, "{5B2A8738-BB69-4192-A5CF-2179D99F5F71}")
KV_PARAMETRE(TParametreInteger, IParametreInteger, TMethodesInteger, "{F90C7656-A512-40A2-928E-3ECD57D22DBF}")
KV_PARAMETRE(TParametreIntegerDynArray, IParametreIntegerDynArray, TMethodesIntegerDynArray,
             "{B932B854-AE5E-47B2-90A3-0EE48ED04DD3}")
KV_PARAMETRE(TParametreString, IParametreString, TMethodesString, "{6D8697E6-0023-4FFE-B7F1-DEFE28B0A871}")

TRef<IParametreBooleen> CreerParametreBooleen(bool AValeur, const std::string& ANom);
// The name is already set on the returned parameter, so it can go straight to Ajouter, which reads
// it.
TRef<IParametreCardinal> CreerParametreCardinal(std::uint32_t AValeur, const std::string& ANom);
TRef<IParametreInteger> CreerParametreInteger(std::int32_t AValeur, const std::string& ANom);

// Parameters by name (case-sensitive).
class TDictionnaireParametres
{
public:
  // The key is the name at this moment: a later SetNom on the parameter does not move the entry. A
  // second parameter with the same name replaces the first. AParametre must not be null.
  void Ajouter(ICustomParametre* AParametre) { FParametres[AParametre->GetNom()] = AParametre; }
  TRef<ICustomParametre> GetParametre(const std::string& ANomParametre) const;
  // On false, AValeur keeps what the caller put in it, so a default can be set beforehand. A
  // parameter of another type raises the invalid-cast error instead of returning false.
  bool TryGetBooleen(const std::string& ANomParametre, bool& AValeur) const;
  bool TryGetInteger(const std::string& ANomParametre, std::int32_t& AValeur) const;
  bool TryGetCardinal(const std::string& ANomParametre, std::uint32_t& AValeur) const;
  // An absent name raises EExceptionLectureFichier "Nom de paramètres inconnu".
  bool GetBooleen(const std::string& ANomParametre) const;
  // The stored parameter must be an Integer one; a Byte or Int64 parameter is refused even when
  // its value would fit.
  std::int32_t GetInteger(const std::string& ANomParametre) const;
  std::uint32_t GetCardinal(const std::string& ANomParametre) const;

private:
  // The counted references keep the parameters alive as long as their entries, even after the
  // caller has released its own.
  std::unordered_map<std::string, TRef<ICustomParametre>> FParametres;
};
