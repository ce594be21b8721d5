// Property sets: a tree of named, typed values addressed by dotted paths
// ("reseau.port"). Components bind their variables to paths, one direction or the
// other, and a saver turns the set into a settings node and back. Names are
// compared without regard to case, with the locale comparison.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/TypeDateTime.h"
#include "framework/core/Exceptions.h"


KV_RESOURCESTRING(Proprietes_RS_TypeMismatch_DD, "Type mismatch : %d attendu %d trouvé")
KV_RESOURCESTRING(Proprietes_RS_IndexHorsLimites_D, "Index propriété hors limites (%d)")
KV_RESOURCESTRING(Proprietes_RS_SeparateurMalPlace_SS, "Séparateur \"%s\" mal placé dans \"%s\"")
KV_RESOURCESTRING(Proprietes_RS_PathInvalideEcriture_DD, "Path invalide : sous-propriete de type %d et non %d (tvProprietes)")
KV_RESOURCESTRING(Proprietes_RS_PathInvalideLecture_DD, "Path invalide : sous-propriété de type %d et non %d (tvProprietes)")
KV_RESOURCESTRING(Proprietes_RS_ProprieteNonTrouvee_S, "Propriété non trouvée : %s")
KV_RESOURCESTRING(Proprietes_RS_NomDejaPresent_S, "Doublons non autorisés : la propriété \"%s\" existe déjà")

KV_EXCEPTION_SIMPLE(EExceptionPropriete, Exception)
KV_EXCEPTION_SIMPLE(EExceptionProprieteTypeMismatch, EExceptionPropriete)
KV_EXCEPTION_SIMPLE(EExceptionProprieteInexistante, EExceptionPropriete)
KV_EXCEPTION_SIMPLE(EExceptionProprietePathInvalide, EExceptionPropriete)
KV_EXCEPTION_SIMPLE(EExceptionSauvegardeur, EExceptionPropriete)

class TProprietes : public TObject
{
  KV_CLASSE(TProprietes, TObject)
public:
  enum TypeTypeProp : std::uint8_t
  {
    tvInteger, tvCardinal, tvInt64, tvDouble, tvString, tvBoolean, tvProprietes, tvSet, tvBlob, tvTDateTime
  };
  using TypeByteSet = std::array<std::uint8_t, 32>;
  enum TypeSensLiaison : std::uint8_t { sLire, sEcrire };

  // A tagged value. A record does not own what it points to unless SeraFinalise
  // says so, and then only Finaliser releases it.
  struct TypeValeurProp
  {
    std::string VString;  // tvString
    bool SeraFinalise = false;
    TypeTypeProp TypeProp = tvInteger;
    union
    {
      std::int32_t VInteger;
      std::uint32_t VCardinal;
      std::int64_t VInt64;
      double VDouble;  // tvDouble and tvTDateTime
      bool VBoolean;
      TProprietes* VProprietes;
      struct
      {
        std::uint8_t* VBlob;  // allocated with malloc when owned
        std::int64_t VTaille;
      };
      std::uint8_t VSet[32];
    };

    TypeValeurProp() : VSet{} {}
    TypeValeurProp(std::int32_t v) : TypeValeurProp() { TypeProp = tvInteger; VInteger = v; }
    TypeValeurProp(std::uint32_t v) : TypeValeurProp() { TypeProp = tvCardinal; VCardinal = v; }
    TypeValeurProp(std::int64_t v) : TypeValeurProp() { TypeProp = tvInt64; VInt64 = v; }
    TypeValeurProp(double v) : TypeValeurProp() { TypeProp = tvDouble; VDouble = v; }
    TypeValeurProp(std::string v) : TypeValeurProp() { TypeProp = tvString; VString = std::move(v); }
    TypeValeurProp(const char* v) : TypeValeurProp(std::string(v)) {}
    TypeValeurProp(bool v) : TypeValeurProp() { TypeProp = tvBoolean; VBoolean = v; }
    // The set given is taken over by the set that stores this record.
    TypeValeurProp(TProprietes* v) : TypeValeurProp() { TypeProp = tvProprietes; VProprietes = v; }
    // TDateTime is a double: dates say so explicitly.
    static TypeValeurProp DateHeure(TDateTime v)
    {
      TypeValeurProp r(v);
      r.TypeProp = tvTDateTime;
      return r;
    }

    // Conversions check the kind: EExceptionProprieteTypeMismatch otherwise.
    std::int32_t EnInteger() const;
    std::uint32_t EnCardinal() const;
    std::int64_t EnInt64() const;
    double EnDouble() const;
    TDateTime EnDateTime() const;
    std::string EnString() const;
    bool EnBoolean() const;
    TProprietes* EnProprietes() const;
    TypeByteSet EnByteSet() const;

    // Same kind and same value: a nested set by identity, not by content; doubles within
    // the default tolerance; texts by the locale's case-sensitive order.
    friend bool operator==(const TypeValeurProp& A, const TypeValeurProp& B);

    // Frees a nested set or the blob memory (the blob becomes nil and 0).
    void Finaliser();
    void VerifierType(TypeTypeProp AAttendu) const;
  };

  // The stored form of one value: always owns its nested set or blob.
  class TValeurProp : public TObject
  {
    KV_CLASSE(TValeurProp, TObject)
    // Takes over a nested set or a blob; a record that already owns them (one read
    // from another set) is copied deeply instead, so that no two owners remain.
    explicit TValeurProp(const TypeValeurProp& AVal);
    static TValeurProp* CreateSet(std::int32_t ATaille, const void* ASet);
    static TValeurProp* CreateBlob(const void* ABuffer, std::int64_t ATaille);
    static TValeurProp* CreateBlobVide();
    ~TValeurProp() override { FValeur.Finaliser(); }
    TValeurProp(const TValeurProp&) = delete;
    TValeurProp& operator=(const TValeurProp&) = delete;

    const TypeValeurProp& Valeur() const { return FValeur; }

  private:
    TValeurProp() = default;
    TypeValeurProp FValeur;
  };

  struct TypeCoupleEnumere
  {
    std::string Nom;  // dotted
    TypeValeurProp Valeur;
  };

  // Depth-first walk of the leaves, in name order at each level.
  class TEnumerateurProprietes
  {
  public:
    TEnumerateurProprietes(const TProprietes& AProps, std::string APrefixe);
    bool MoveNext();
    TypeCoupleEnumere GetCurrent() const;

  private:
    const TProprietes* Props;
    std::int32_t Indice = -1;
    std::string Prefixe;
    std::unique_ptr<TEnumerateurProprietes> Fils;
  };

  TProprietes() = default;
  ~TProprietes() override;
  TProprietes(const TProprietes&) = delete;
  TProprietes& operator=(const TProprietes&) = delete;

  void Vider();
  // AValeur is owned by the set from now on, or freed when storing fails.
  void SetValeur(std::string_view APathProp, TValeurProp* AValeur, bool AModifiable);
  void Ajouter(std::string_view APathProp, const TypeValeurProp& AVal);  // fails if the name exists
  void AjouterSet(std::string_view APathProp, const void* ASet, std::int32_t ATaille);
  void Affecter(std::string_view APathProp, const TypeValeurProp& AVal);  // replaces
  // The record shares a nested set or blob with the stored value: do not finalise it.
  bool TryGetValeur(std::string_view APathProp, TypeValeurProp& AVal) const;
  // The same, raising EExceptionProprieteInexistante when the path leads nowhere.
  TypeValeurProp GetAvecException(std::string_view APathProp) const;
  // Never raises: a path through a value that is no nested set does not exist.
  bool ProprieteExiste(std::string_view APathProp) const;

  void Lier(std::string_view APathProp, std::int32_t& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, std::uint32_t& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, std::int64_t& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, TDateTime& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, std::string& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, bool& AVal, TypeSensLiaison AMode);
  void Lier(std::string_view APathProp, double& AVal, TypeSensLiaison AMode);
  // One-byte enumerations: the ordinal as tvInteger; reading takes the low byte of
  // whatever is stored.
  template <class E>
    requires(sizeof(E) == 1)
  void LierEnum(std::string_view APathProp, E& AVal, TypeSensLiaison AMode)
  {
    auto o = static_cast<std::uint8_t>(AVal);
    LierOctet(APathProp, o, AMode);
    AVal = static_cast<E>(o);
  }
  void LierSet(std::string_view APathProp, void* ASet, std::int32_t ATaille, TypeSensLiaison AMode);
  // Copies ATaille bytes (at most 32) of the stored value area, whatever its kind.
  bool GetSet(std::string_view APathProp, void* ASet, std::int32_t ATaille) const;

  std::int32_t NbProprietes() const { return static_cast<std::int32_t>(FProps.size()); }
  void GetPropNumero(std::int32_t ANumero, std::string& ANom, TypeValeurProp& AValeur) const;
  TEnumerateurProprietes GetEnumerator() const { return TEnumerateurProprietes(*this, {}); }

private:
  using TEntree = std::pair<std::string, TValeurProp*>;
  // Position of ANom in the sorted list, and whether it is there.
  std::size_t Chercher(std::string_view ANom, bool& ATrouve) const;
  void LierOctet(std::string_view APathProp, std::uint8_t& AVal, TypeSensLiaison AMode);

  std::vector<TEntree> FProps;  // sorted by name, case-insensitively
};

// Abstract saver: fills a property set from its storage and stores one back.
class TSauvegardeur : public TObject
{
  KV_CLASSE(TSauvegardeur, TObject)
  virtual std::int32_t Lire(TProprietes& AProps) = 0;
  virtual void Ecrire(const TProprietes& AProps) = 0;
  virtual void Rewind() = 0;
};
