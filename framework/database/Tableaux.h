// Serialisable arrays of one element type with their own sorting policy: kept in
// insertion order, marked sorted, or always sorted (insertions go to their sorted
// place), with or without duplicates, under a comparison mode and an optional
// comparison parameter. The settings travel with the elements, so a stored array is
// read back with the same behaviour. An array class and its element type are linked
// both ways through meta-information extensions, and the class carries instantiators
// that create an array from its meta-information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/database/Parametres.h"

class TCustomArray;

class IInstanciateurArray : public virtual IInterface
{
public:
  KV_INTERFACE("{B9AD983F-083C-4B52-9A4A-45B3A69D1595}")
  // A new array owned by the caller.
  virtual TCustomArray* CreerArray(std::int32_t ATaille, std::int32_t AIncrementTaille) = 0;
};

class IAvecMetaInfoTypeElements : public virtual IInterface
{
public:
  KV_INTERFACE("{34FF173C-9476-45CB-9B80-4FC4BFC1BC8F}")
  virtual TRef<IMetaInfo> GetMetaInfoTypeElements() = 0;
  virtual void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) = 0;
};

class IAvecClasseArray : public virtual IInterface
{
public:
  KV_INTERFACE("{E00FA0F8-A1A0-4D1A-BE95-3F803C92F015}")
  virtual IMetaInfoClasse* GetMetaInfoClasse() = 0;
  virtual void SetMetaInfoClasse(IMetaInfoClasse* AMetaInfo) = 0;
};

class TAvecMetaInfoTypeElements : public TObjetInterfacable, public virtual IAvecMetaInfoTypeElements
{
  KV_CLASSE(TAvecMetaInfoTypeElements, TObjetInterfacable)
  KV_INTERFACES(IAvecMetaInfoTypeElements)
  explicit TAvecMetaInfoTypeElements(IMetaInfo* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  TRef<IMetaInfo> GetMetaInfoTypeElements() override { return FMetaInfo; }
  void SetMetaInfoTypeElements(IMetaInfo* AMetaInfo) override { FMetaInfo = AMetaInfo; }

protected:
  ~TAvecMetaInfoTypeElements() override;

private:
  TRef<IMetaInfo> FMetaInfo;
};

class TAvecClasseArray : public TObjetInterfacable, public virtual IAvecClasseArray
{
  KV_CLASSE(TAvecClasseArray, TObjetInterfacable)
  KV_INTERFACES(IAvecClasseArray)
  explicit TAvecClasseArray(IMetaInfoClasse* AMetaInfo) : TObjetInterfacable(true), FMetaInfo(AMetaInfo) {}
  IMetaInfoClasse* GetMetaInfoClasse() override { return FMetaInfo; }
  void SetMetaInfoClasse(IMetaInfoClasse* AMetaInfo) override { FMetaInfo = AMetaInfo; }

protected:
  ~TAvecClasseArray() override { FMetaInfo = nullptr; }

private:
  IMetaInfoClasse* FMetaInfo;  // not owned
};

using TCreateurArray = TCustomArray* (*)(std::int32_t ATaille, std::int32_t AIncrementTaille);

// Creates arrays of one class: (0, 100) as a plain instantiator, the size and increment
// given through IInstanciateurArray.
class TInstanciateurArray : public TCustomInstanciateur, public virtual IInstanciateurArray
{
  KV_CLASSE(TInstanciateurArray, TCustomInstanciateur)
  KV_INTERFACES(IInstanciateurArray)
  TInstanciateurArray(TClass AClasse, TCreateurArray ACreateur) : TCustomInstanciateur(AClasse), FCreateur(ACreateur) {}
  TObject* CreerInstance() override;
  TCustomArray* CreerArray(std::int32_t ATaille, std::int32_t AIncrementTaille) override
  {
    return FCreateur(ATaille, AIncrementTaille);
  }

private:
  TCreateurArray FCreateur;
};

// Owned by its creator (no reference counting). Complete form: Taille, IncrementTaille,
// LibererElements, Trie, ModeComparaison, ParamComparaison, ToujoursTrie,
// DoublonsAutorises, the count, then the elements.
class TCustomArray : public TObjetSerialisable, public virtual IFSPourTrace
{
  KV_CLASSE(TCustomArray, TObjetSerialisable)
  KV_INTERFACES(IFSPourTrace)
  explicit TCustomArray(std::int32_t AIncrementTaille) : TObjetSerialisable(TArgCompte{false}), FIncrementTaille(AIncrementTaille)
  {
  }

  std::int32_t GetIncrementTaille() const { return FIncrementTaille; }
  void SetIncrementTaille(std::int32_t AValeur) { FIncrementTaille = AValeur; }
  bool GetLibererElements() const { return FLibererElements; }
  void SetLibererElements(bool AValeur) { FLibererElements = AValeur; }
  bool GetTrie() const { return FTrie; }
  void SetTrie(bool AValeur) { FTrie = AValeur; }
  std::int32_t GetModeComparaison() const { return FModeComparaison; }
  void SetModeComparaison(std::int32_t AValeur) { FModeComparaison = AValeur; }
  TRef<IInterface> GetParamComparaison() const { return FParamComparaison; }
  void SetParamComparaison(IInterface* AValeur) { FParamComparaison = AValeur; }
  bool GetToujoursTrie() const { return FToujoursTrie; }
  void SetToujoursTrie(bool AValeur) { FToujoursTrie = AValeur; }
  bool GetDoublonsAutorises() const { return FDoublonsAutorises; }
  void SetDoublonsAutorises(bool AValeur) { FDoublonsAutorises = AValeur; }

  virtual std::int32_t NombreElements() const = 0;
  // Sets the count only.
  virtual void SetNombreElements(std::int32_t ANombre) = 0;
  virtual std::int32_t Taille() const = 0;
  virtual void SetTaille(std::int32_t ATaille) = 0;
  virtual void ViderElement(std::int32_t AIndice) = 0;
  virtual std::int32_t ComparerElements(std::int32_t AIndice1, std::int32_t AIndice2, std::int32_t AMode) = 0;
  virtual void SerialiserElement(std::int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserElement(std::int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void Supprimer(std::int32_t AIndice) = 0;
  virtual bool EstElementNul(std::int32_t AIndice) = 0;
  // Empties this array and copies the source's seven settings; derived classes copy the elements.
  virtual void Assigner(TCustomArray* ASource);
  // A new array of the same class, created through its instantiator, then assigned.
  TPossede<TCustomArray> Cloner();
  virtual void AjouterTableau(TCustomArray* ASource) = 0;
  virtual void RetirerTableau(TCustomArray* ASource) = 0;
  virtual void Echanger(std::int32_t AIndice1, std::int32_t AIndice2) = 0;
  virtual void Deplacer(std::int32_t ADe, std::int32_t AVers) = 0;
  // The element operations on the value of a typed parameter of the element type.
  virtual void LireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre) = 0;
  virtual void EcrireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre) = 0;
  virtual void InsererParametre(ICustomParametre* AParametre, std::int32_t AIndice) = 0;
  virtual std::int32_t AjouterParametre(ICustomParametre* AParametre) = 0;
  virtual std::int32_t RetirerParametre(ICustomParametre* AParametre, std::int32_t ANombre) = 0;
  virtual bool RechercherParametre(ICustomParametre* AParametre, std::int32_t AMode, IInterface* AParam,
                                   std::int32_t& APosition, std::int32_t ADepart, bool AAvant) = 0;
  virtual TRef<IMetaInfo> MetaInfoTypeElements() = 0;

  // ViderElement on every element, then a count of 0.
  void Vider();

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserPourTrace(IFormatter*, TypeClasseFormatSerialisation) override {}

protected:
  // The fewest bytes one element takes in the binary form: bounds a count read from data.
  virtual std::int32_t OctetsMinimauxElement() const { return 1; }

private:
  std::int32_t FIncrementTaille;
  bool FLibererElements = false;
  bool FTrie = true;
  std::int32_t FModeComparaison = 0;
  TRef<IInterface> FParamComparaison;
  bool FToujoursTrie = false;
  bool FDoublonsAutorises = true;
};

// The class-declaration hook of array class C: its two instantiators, then the two-way
// link with its element type.
template <class C>
TCustomArray* CreerArrayDe(std::int32_t ATaille, std::int32_t AIncrementTaille)
{
  return Nouveau<C>(ATaille, AIncrementTaille);
}

template <class C>
void DeclarerMetaInfoArray(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurArray>(AClasse, &CreerArrayDe<C>));
  AMetaInfo->AjouterExtension(IInstanciateurArray::IID, Nouveau<TInstanciateurArray>(AClasse, &CreerArrayDe<C>));
  LierClasseEtType<IAvecMetaInfoTypeElements, TAvecMetaInfoTypeElements, IAvecClasseArray, TAvecClasseArray>(
      AMetaInfo, C::TypeMethodes::DeclarerMetaInfo().get());
}

class TArrayOfString;

class TIterateurArrayOfString
{
public:
  explicit TIterateurArrayOfString(TArrayOfString* ATableau) : FTableau(ATableau) {}
  bool MoveNext();
  std::string Current() const;

private:
  TArrayOfString* FTableau;  // not owned
  std::int32_t FIndiceCourant = -1;
};

// Strings compared without case in the user's locale (mode 1: descending). Taille is a
// capacity figure that grows by IncrementTaille when an insertion finds the array full;
// memory follows the elements actually held.
class TArrayOfString : public TCustomArray
{
  KV_CLASSE(TArrayOfString, TCustomArray)
  using TypeMethodes = TMethodesString;
  explicit TArrayOfString(std::int32_t ATaille = 0, std::int32_t AIncrementTaille = 100);
  ~TArrayOfString() override;

  // The element, or the empty string outside the range.
  std::string GetValeur(std::int32_t AIndice) const;
  // Refused when always sorted or outside the range.
  void SetValeur(std::int32_t AIndice, const std::string& AValeur);
  // Refused when always sorted or outside 0 .. count.
  void Inserer(const std::string& AValeur, std::int32_t AIndice);
  // The position of the value: appended, or at its sorted place when always sorted.
  std::int32_t Ajouter(const std::string& AValeur);
  // Removes up to ANombre equal elements (a negative count: all of them); the number removed.
  std::int32_t RetirerN(const std::string& AValeur, std::int32_t ANombre);
  bool Retirer(const std::string& AValeur) { return RetirerN(AValeur, -1) > 0; }
  bool Rechercher(const std::string& AValeur, std::int32_t AMode, IInterface* AParam, std::int32_t& APosition,
                  std::int32_t ADepart = 0, bool AAvant = true) const;
  // Under the array's own mode and parameter.
  bool Rechercher(const std::string& AValeur, std::int32_t& APosition, std::int32_t ADepart = 0, bool AAvant = true) const;
  TIterateurArrayOfString GetEnumerator() { return TIterateurArrayOfString(this); }

  std::int32_t NombreElements() const override { return static_cast<std::int32_t>(FElements.size()); }
  void SetNombreElements(std::int32_t ANombre) override;
  std::int32_t Taille() const override { return FTaille; }
  void SetTaille(std::int32_t ATaille) override;
  void ViderElement(std::int32_t AIndice) override;
  std::int32_t ComparerElements(std::int32_t AIndice1, std::int32_t AIndice2, std::int32_t AMode) override;
  void SerialiserElement(std::int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserElement(std::int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Supprimer(std::int32_t AIndice) override;
  bool EstElementNul(std::int32_t AIndice) override;
  void Assigner(TCustomArray* ASource) override;
  void AjouterTableau(TCustomArray* ASource) override;
  void RetirerTableau(TCustomArray* ASource) override;
  void Echanger(std::int32_t AIndice1, std::int32_t AIndice2) override;
  // Refused when always sorted or when either position is outside the range.
  void Deplacer(std::int32_t ADe, std::int32_t AVers) override;
  void LireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre) override;
  void EcrireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre) override;
  void InsererParametre(ICustomParametre* AParametre, std::int32_t AIndice) override;
  std::int32_t AjouterParametre(ICustomParametre* AParametre) override;
  std::int32_t RetirerParametre(ICustomParametre* AParametre, std::int32_t ANombre) override;
  bool RechercherParametre(ICustomParametre* AParametre, std::int32_t AMode, IInterface* AParam,
                           std::int32_t& APosition, std::int32_t ADepart, bool AAvant) override;
  TRef<IMetaInfo> MetaInfoTypeElements() override { return TMethodesString::DeclarerMetaInfo(); }

protected:
  // A string takes at least its 4-byte length.
  std::int32_t OctetsMinimauxElement() const override { return 4; }

private:
  bool DansLaPlage(std::int32_t AIndice) const { return AIndice >= 0 && AIndice < NombreElements(); }
  void InsererA(const std::string& AValeur, std::int32_t AIndice);

  std::vector<std::string> FElements;
  std::int32_t FTaille = 0;  // ≥ the count
};
