// In-memory tables of numbered articles.
//
// TCustomXi holds articles of one record type, numbered offset + 1, offset + 2 ...;
// the numbers of deleted articles are reused (smallest first), so a number is only
// meaningful until its article is deleted. Hooks (THookXi) are asked before and told
// after every change; indexes are hooks. Nested transactions: opening a level costs
// nothing until the first change, a content is backed up once per transaction, a
// rollback restores contents, numbers and indexes exactly. TXi<T> is the typed face.
// The indexes (IndexXi.cpp): the computed creation index and comparison indexes, a
// BTreeSet of numbers ordered by content, mode and number.
// Main-thread objects: no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/TypeInfo.h"
#include "framework/database/AllocateurParBloc.h"
#include "framework/database/BTreeSet.h"
#include "framework/database/CollectionTransactionnelle.h"
#include "framework/database/InfosChamps.h"
#include "framework/database/TypeListe.h"

KV_RESOURCESTRING(XiObj_RS_ArticleInexistant, "Article inexistant")

class TCustomXi;
class ISerialisateurParametre;

class EExceptionArticleInexistant : public Exception
{
  KV_EXCEPTION(EExceptionArticleInexistant, Exception)
  EExceptionArticleInexistant(const TCustomXi* ATable, std::uint32_t ANumero);
  const TCustomXi* Table() const { return FTable; }
  std::uint32_t Numero() const { return FNumero; }

private:
  const TCustomXi* FTable = nullptr;
  std::uint32_t FNumero = 0;
};

// An article: a 16-byte header (stamp, number, where its content is). The table keeps
// its headers and its contents in two arrays by number, so that a read by number moves
// the content's bytes only; a slot whose number is free holds number 0 and no content.
struct TArticleXi_
{
  // Transaction stamp: 0 created outside a transaction, -2 once its creating transaction
  // committed, level + 1 while that level's transaction keeps the slot's former state.
  std::int32_t Tampon;
  std::uint32_t Numero;  // 0 in the empty article and in a free slot

  void* Contenu() { return FContenu; }
  const void* Contenu() const { return FContenu; }

private:
  friend class TCustomXi;
  // Set once when the slot is made; the content never moves.
  void* FContenu;
};

template <class T>
struct TArticle : TArticleXi_
{
  const T& Valeur() const { return *static_cast<const T*>(Contenu()); }
};

// How the table makes, copies, clears and drops contents of its record type.
struct TDescriptionArticle
{
  PTypeInfo TypeInfo = nullptr;
  bool Gere = false;  // has fields that own memory
  std::int32_t TailleContenu = 0;
  void (*Construire)(void* AContenu) = nullptr;  // an empty (zero) record
  void (*Detruire)(void* AContenu) = nullptr;
  void (*Copier)(const void* ASource, void* ADestination) = nullptr;
  void (*Vider)(void* AContenu) = nullptr;  // back to the empty record
};

enum TypeModeIndexation : std::uint8_t { modeNonIndexe, modeUnique, modeNonUnique };

// Two contents compared on their first ALevel key fields, all of them when ALevel ≤ 0.
using TComparateurContenu_ = std::function<std::int32_t(const void* A, const void* B, std::int32_t ALevel)>;
using TProcModeIndex_ = std::function<TypeModeIndexation(const void* AContenu)>;

// The order of a Cardinal at a fixed offset of the content (an ident). An index given
// this comparison compares the two values in place instead of calling through it.
struct TComparaisonCardinal
{
  std::size_t Offset = 0;
  static std::uint32_t Valeur(const void* AContenu, std::size_t AOffset)
  {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::byte*>(AContenu) + AOffset, sizeof v);
    return v;
  }
  std::int32_t operator()(const void* A, const void* B, std::int32_t) const
  {
    const std::uint32_t a = Valeur(A, Offset), b = Valeur(B, Offset);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

class THookXi
{
public:
  explicit THookXi(TCustomXi& ATable) : FTable(ATable) {}
  virtual ~THookXi() = default;
  THookXi(const THookXi&) = delete;
  THookXi& operator=(const THookXi&) = delete;

  TCustomXi& Table() const { return FTable; }
  virtual bool AutoriseAjout(std::uint32_t ANumero, const void* AContenu);
  virtual void ApresAjout(std::uint32_t ANumero);
  virtual bool AutoriseModification(std::uint32_t ANumero, const void* AAncien, const void* ANouveau);
  virtual void ApresModification(std::uint32_t ANumero);
  virtual bool AutoriseSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh);
  virtual void AvantSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh);
  virtual void ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh);
  virtual void SurVidage();
  // The hook's backup for a new transaction (nullptr: none); Commit and Rollback
  // receive it back and release it.
  virtual void* InitTrans() = 0;
  virtual void Rollback(void* ASauvegarde) = 0;
  virtual void Commit(void* ASauvegarde) = 0;
  // Alters the content so that no other article conflicts with it; false when not done.
  virtual bool RendreUnique(void* AContenu);

protected:
  TCustomXi& FTable;
};

class TIndexCreation_;
class TIndexComparaison_;
struct TIterateurIndexXi;
class TInfosTransaction;

// The scalar state that a transaction restores on rollback.
struct TEtatXi
{
  virtual ~TEtatXi() = default;
  TInfosTransaction* Transaction = nullptr;
  std::int32_t Imbrication = 0;
  std::int32_t Nombre = 0;
  std::uint32_t Decalage = 0;
  std::vector<void*> SauvegardesHooks;
};

// A slot's state before its first change in a transaction: a copy of its content held
// apart (nullptr when the slot was free), its number and its stamp.
struct TSauvegardeXi_
{
  TArticleXi_* Emplacement;
  void* Copie;
  std::uint32_t Numero;
  std::int32_t Tampon;
};

class TInfosTransaction
{
public:
  std::unique_ptr<TEtatXi> Instantane;
  std::int32_t Niveau = 4;
  // One entry per slot changed at this level.
  std::vector<TSauvegardeXi_> Sauvegardes;

  bool EstMarque(std::int32_t ATampon) const { return ATampon == Niveau + 1; }
  bool EstMarqueDansTransaction(const TArticleXi_* AArticle) const { return EstMarque(AArticle->Tampon); }
};

class IChampTri : public virtual IInterface
{
public:
  KV_INTERFACE("{B2AA5DAD-EEF1-4960-BDFF-1587D550BBC6}")
  virtual void Actualiser() = 0;
};

class TCustomXi
{
public:
  explicit TCustomXi(const TDescriptionArticle& ADescription);
  virtual ~TCustomXi();
  TCustomXi(const TCustomXi&) = delete;
  TCustomXi& operator=(const TCustomXi&) = delete;

  // Last results.
  static constexpr std::int32_t RES_AJOUT = 1;
  static constexpr std::int32_t RES_OK = 0;
  static constexpr std::int32_t RES_AJOUT_REFUSE = -2;
  static constexpr std::int32_t RES_SUPPRESSION_INEXISTANT = -3;
  static constexpr std::int32_t RES_MODIFICATION_INEXISTANT = -4;
  static constexpr std::int32_t RES_MODIFICATION_REFUSEE = -5;
  static constexpr std::int32_t RES_SUPPRESSION_REFUSEE = -6;

  virtual void Commit();
  virtual void Rollback();
  // 0 when a hook refused (last result -2).
  virtual std::uint32_t Ajouter(const void* AContenu);
  // False when the number does not exist (-4) or a hook refused (-5).
  virtual bool Modifier(std::uint32_t ANumero, const void* AContenu);
  virtual void ContenuParDefaut(void* ADestination);
  virtual bool VerifierValeurs(const void* AContenu, const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh,
                               std::int32_t ALimite);
  // False, nothing deleted, when a number does not exist (-3) or a hook refused (-6).
  virtual bool Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh);
  virtual bool AutoriseNumero1(std::uint32_t ANumero);
  virtual bool AutoriseNumero2(std::uint32_t ANumero);
  virtual TCustomXi* InitTrans();
  virtual void Vider();

  std::uint32_t ProchainNumero() const;
  // Mode 0: nullptr when absent; 1: raises EExceptionArticleInexistant; 2 and 3: the empty article.
  TArticleXi_* GetArticle(std::uint32_t ANumero, std::int32_t AMode) const
  {
    // Inline: every read by number and every index comparison comes through here. A
    // number at or below the offset wraps past the capacity. Below the first free
    // number every slot is live; above it, a free slot holds number 0.
    const std::uint32_t p = ANumero - FPremierNumero;
    if (p < FContigus) return Emplacement(p);
    if (p < FCapacite)
    {
      TArticleXi_* a = Emplacement(p);
      if (a->Numero == ANumero) return a;
    }
    // No call for mode 0: a loop of reads keeps the table's fields in registers.
    return AMode == 0 ? nullptr : ArticleAbsent(ANumero, AMode);
  }
  bool LireArticle(std::uint32_t ANumero, void* ADestination) const;
  bool ArticleExiste(std::uint32_t ANumero) const { return GetArticle(ANumero, 0) != nullptr; }
  static std::int32_t NombreArticles(const TCustomXi* ATable) { return ATable ? ATable->FNombre : 0; }
  std::int32_t NombreArticles() const { return FNombre; }
  std::vector<std::uint32_t> ListeNumeros() const;
  bool SupprimerArticle(std::uint32_t ANumero) { return Supprimer(&ANumero, 0); }
  std::vector<THookXi*> HooksRefusantAjout(const void* AContenu);
  bool EnTransaction() const { return FImbrication != 0 || FTransaction != nullptr; }
  // The table owns the hook from here on.
  void AjouterHook(THookXi* AHook);
  const std::vector<std::unique_ptr<THookXi>>& Hooks() const { return FHooks; }
  // Takes the hook out of the list, the later entry when it is there twice; the
  // caller owns it again unless the table still lists it. Nothing when absent.
  std::unique_ptr<THookXi> RetirerHook(THookXi* AHook);
  // A content copied into another with the record type's own copy.
  void CopierContenu(const void* ASource, void* ACible) const { FDescription.Copier(ASource, ACible); }
  TInfosChamps* GetInfosChamps();
  // The parameter serialiser of the record type, made on first use and kept by the
  // table; nullptr for a type without type information or without a serialiser.
  ISerialisateurParametre* GetSerialisateurContenu();
  void* AllouerBufferTemporaire(bool AZero);
  void LibererBufferTemporaire(void* ABuffer, bool AFinaliser);
  void FinaliserContenu(void* AContenu) const { FDescription.Vider(AContenu); }
  // The number of the article whose content this is; 0 for any other address.
  std::uint32_t NumeroDeContenu(const void* AContenu) const;
  const TDescriptionArticle& Description() const { return FDescription; }
  TIndexCreation_& IndexCreation() const { return *FIndexCreation; }
  std::uint32_t Decalage() const { return FDecalage; }
  const TEnsemble_Transactionnel& NumerosLibres() const { return FLibres; }
  THookXi* DernierHookRefusant() const { return FDernierHookRefusant; }
  std::int32_t DernierResultat() const { return FDernierResultat; }
  // Content read in place; nullptr when the number does not exist.
  const void* Contenu(std::uint32_t ANumero) const
  {
    // The common case first, without the test of a missing article.
    const std::uint32_t p = ANumero - FPremierNumero;
    if (p < FContigus) return ContenuPosition(p);
    if (p < FCapacite && EstVivante(p)) return ContenuPosition(p);
    return nullptr;
  }
  // The stored content, for a change in place of fields that no hook reads (indexes
  // would no longer find it otherwise; no transaction sees it); nullptr when absent.
  void* ContenuHorsCles(std::uint32_t ANumero)
  {
    TArticleXi_* a = GetArticle(ANumero, 0);
    return a ? a->Contenu() : nullptr;
  }

  // Index mode: constant, or by a Boolean field ("!" inverts). Raises
  // EExceptionErreurCreationIndex for an unknown or non-Boolean field.
  TProcModeIndex_ ModeIndexSurChampBool(const char* AChamp, bool AUnique);
  TRef<IChampTri> CreerChampTri(TInfoChamp* AChamp, TComparateurContenu_ AComparaison);
  TRef<IChampTri> CreerChampTriAvecParente(TInfoChamp* AChamp, TInfoChamp* AParent, TComparateurContenu_ AComparaison);
  // The same by field names.
  TRef<IChampTri> CreerChampTri(const std::string& AChamp, TComparateurContenu_ AComparaison);
  TRef<IChampTri> CreerChampTriAvecParente(const std::string& AChamp, const std::string& AParent,
                                           TComparateurContenu_ AComparaison);
  // The articles in number order.
  TIterateurIndexXi GetEnumerator();
  // Texts for a debugger: the field names; the contents of ACompte positions of an index.
  std::string TexteNomsChamps();
  std::string TexteContenus(TIndexComparaison_* AIndex, std::int32_t ADebut, std::int32_t ACompte);

protected:
  // The scalar state: a new holder of the derived class, and the copy both ways.
  virtual std::unique_ptr<TEtatXi> CreerEtat() const { return std::make_unique<TEtatXi>(); }
  virtual void CopierEtat(TEtatXi& AEtat, bool AVersEtat);
  void ActiverTransaction();
  // A refusal of a derived table's own rule, before any hook was asked.
  void RefuserSansHook(std::int32_t AResultat)
  {
    FDernierHookRefusant = nullptr;
    FDernierResultat = AResultat;
  }

private:
  // Slots, position = number - offset - 1, in blocks: block 0 holds positions 0 to 255,
  // block b > 0 positions 2^(7+b) to 2^(8+b) - 1 (each as large as all the former ones).
  // Blocks never move: an article stays where it is from its add to its deletion. A
  // page table (one entry per 2^cBitsPage positions) gives each position's block: a
  // shift and a load from a small array, cheaper than finding the block from the
  // position's highest bit.
  static constexpr std::uint32_t cBitsPage = 8;
  static constexpr std::size_t cMaxBlocs = 24;
  TArticleXi_* Emplacement(std::uint32_t APosition) const
  {
    auto* a = reinterpret_cast<TArticleXi_*>(FPagesEntetes[APosition >> cBitsPage] +
                                             static_cast<std::uintptr_t>(APosition) * sizeof(TArticleXi_));
    if (!a) __builtin_unreachable();
    return a;
  }
  void* ContenuPosition(std::uint32_t APosition) const
  {
    auto* c = reinterpret_cast<void*>(FPagesContenus[APosition >> cBitsPage] + static_cast<std::uintptr_t>(APosition) * FPas);
    if (!c) __builtin_unreachable();
    return c;
  }
  // A bit per position, set while its slot holds an article: past the first free
  // number a read checks it instead of the header, which lies in another array.
  bool EstVivante(std::uint32_t APosition) const { return (FVivantes[APosition >> 6] >> (APosition & 63)) & 1; }
  // Every change of a slot's number comes through here.
  void PoserNumero(TArticleXi_* AArticle, std::uint32_t APosition, std::uint32_t ANumero)
  {
    AArticle->Numero = ANumero;
    const std::uint64_t bit = std::uint64_t{1} << (APosition & 63);
    if (ANumero != 0)
      FVivantes[APosition >> 6] |= bit;
    else
      FVivantes[APosition >> 6] &= ~bit;
  }
  std::int32_t FinPositions() const { return FNombre + FLibres.Count(); }
  // The live positions before the first free one; 0 while the count and the free
  // numbers are being changed.
  void ActualiserContigus()
  {
    FContigus = FLibres.Count() > 0 ? FLibres.GetVal(0) - 1 : static_cast<std::uint32_t>(FNombre);
  }
  void AjouterBloc();
  void LibererBlocs();
  TArticleXi_* ArticleAbsent(std::uint32_t ANumero, std::int32_t AMode) const;
  // Keeps the slot's former state in the open transaction before its first change there.
  void Sauvegarder(TArticleXi_* AArticle);
  void* CopieDe(const TArticleXi_* AArticle);
  void LibererCopie(void* ACopie);
  void Valider();
  void Annuler();

  std::uint32_t FDecalage = 0;
  std::uint32_t FPremierNumero = 1;
  std::uint32_t FCapacite = 0;
  std::uint32_t FContigus = 0;
  // Bytes from one content to the next.
  std::uintptr_t FPas = 0;
  // Per page, the address of its block's headers and of its contents less the offset
  // of the block's first position (wrapping), so a slot's address is one product and one sum.
  std::uintptr_t* FPagesEntetes = nullptr;
  std::uintptr_t* FPagesContenus = nullptr;
  std::uint32_t FNombreBlocs = 0;
  std::vector<std::uint64_t> FVivantes;
  TInfosTransaction* FTransaction = nullptr;
  TDescriptionArticle FDescription;
  TAllocateurParBloc FAllocBackups;
  TAllocateurParBloc FAllocTmp;
  std::int32_t FNombre = 0;
  std::vector<std::unique_ptr<THookXi>> FHooks;
  TArticleXi_* FVide = nullptr;
  TEnsemble_Transactionnel FLibres;
  std::unique_ptr<TInfosChamps> FInfosChamps;
  TRef<ISerialisateurParametre> FSerialisateurContenu;
  bool FSerialisateurCherche = false;
  std::unique_ptr<TIndexCreation_> FIndexCreation;
  THookXi* FDernierHookRefusant = nullptr;
  std::int32_t FImbrication = 0;
  std::int32_t FDernierResultat = 0;
};

// Texts for a debugger, handed over through the debugger evaluation buffer: each
// function stores its text there and returns the key (0 for an empty text).
class TDbgXi
{
public:
  // The fields of the table's record type (name, offset, kind), ";" separated.
  static std::int32_t NomsChamps(TCustomXi& ATable);
  // ACompte positions of the index (the creation index when none) from ADebut: each
  // article's number, then its field values, "<>" per field for a missing article.
  static std::int32_t Contenus(TCustomXi& ATable, TIndexComparaison_* AIndex, std::int32_t ADebut, std::int32_t ACompte);
};

// ---------------------------------------------------------------------------
// Indexes.

class TIndexXi : public THookXi
{
public:
  using THookXi::THookXi;
  // A walk: Premier then Suivant until the number is 0.
  struct TPosition
  {
    std::int32_t Rang = 0;
    LeafNodeRef Ref;
    std::uint64_t Version = 0;
    std::uint32_t Numero = 0;
  };
  virtual void Premier(TPosition& APos) = 0;
  virtual void Suivant(TPosition& APos) = 0;
  // 0 outside 1 .. Nombre.
  virtual std::uint32_t NumeroDeRang(std::int32_t ARang) = 0;
  // 0 when the number is not in the index.
  virtual std::int32_t RangDeNumero(std::uint32_t ANumero) = 0;
  virtual std::vector<std::uint32_t> ListeNumeros() = 0;
  virtual std::int32_t Nombre() = 0;
  void* InitTrans() override { return nullptr; }
  void Rollback(void*) override {}
  void Commit(void*) override {}
};

// Every article in number order, computed from the table's count, offset and free numbers.
class TIndexCreation_ : public TIndexXi
{
public:
  using TIndexXi::TIndexXi;
  void Premier(TPosition& APos) override;
  void Suivant(TPosition& APos) override;
  std::uint32_t NumeroDeRang(std::int32_t ARang) override { return NumeroDeRangPour(ARang, FTable.NombreArticles()); }
  std::uint32_t NumeroDeRangPour(std::int32_t ARang, std::int32_t ANombre) const;
  std::int32_t RangDeNumero(std::uint32_t ANumero) override;
  std::vector<std::uint32_t> ListeNumeros() override { return FTable.ListeNumeros(); }
  std::int32_t Nombre() override { return FTable.NombreArticles(); }
};

struct TAuxDeclIndex
{
  static TypeModeIndexation DeclIndexUnique(const void*) { return modeUnique; }
  static TypeModeIndexation DeclIndexNonUnique(const void*) { return modeNonUnique; }
  static TProcModeIndex_ ModeIndexation(bool AUnique) { return AUnique ? &DeclIndexUnique : &DeclIndexNonUnique; }
};

class TIndexComparaison_ : public TIndexXi
{
public:
  // Registers the index as a hook of the table (which owns it) and loads every article.
  static TIndexComparaison_& Create(TCustomXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur,
                                    TProcModeIndex_ AMode);
  static TIndexComparaison_& Create(TCustomXi& ATable, TComparateurContenu_ AComparaison, TProcModeIndex_ AMode);
  ~TIndexComparaison_() override;

  // Lookups on the first ALevel key fields (all when ≤ 0).
  bool ChercherPremier(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef);
  bool ChercherPremier(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef, std::int32_t& AOrdre);
  std::uint64_t Version() const;
  std::uint32_t PremierNumeroPourCle(const void* ACle, std::int32_t ALevel);
  std::int32_t CompterPourCle(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef);
  std::vector<std::uint32_t> NumerosPourCle(const void* ACle, std::int32_t ALevel);
  std::uint32_t LirePremierPourCle(void* ACle, std::int32_t ALevel);
  // How many articles the index holds equal to the content on ALevel key fields.
  std::int32_t NombreEgaux(const void* AContenu, std::int32_t ALevel);

  void Premier(TPosition& APos) override;
  void Suivant(TPosition& APos) override;
  std::uint32_t NumeroDeRang(std::int32_t ARang) override;
  std::int32_t RangDeNumero(std::uint32_t ANumero) override;
  std::vector<std::uint32_t> ListeNumeros() override;
  std::int32_t Nombre() override;

  bool AutoriseAjout(std::uint32_t ANumero, const void* AContenu) override;
  void ApresAjout(std::uint32_t ANumero) override;
  bool AutoriseModification(std::uint32_t ANumero, const void* AAncien, const void* ANouveau) override;
  void ApresModification(std::uint32_t ANumero) override;
  void AvantSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  void SurVidage() override;
  void* InitTrans() override;
  void Rollback(void* ASauvegarde) override;
  void Commit(void* ASauvegarde) override;
  bool RendreUnique(void* AContenu) override;

  const TComparateurChamps* Comparateur() const { return FComparateur.get(); }
  std::vector<TInfoChamp*> ChampsCles() const { return FComparateur ? FComparateur->GetChamps() : std::vector<TInfoChamp*>{}; }
  bool ModeConstant() const { return FModeConstant; }
  bool EstUnique() const { return FModeConstant && FModeFixe == modeUnique; }
  std::int32_t Comparer(const void* A, const void* B, std::int32_t ALevel) const
  {
    if (FCardinal) return TComparaisonCardinal{FOffsetCardinal}(A, B, ALevel);
    return FComparaison(A, B, ALevel);
  }
  TypeModeIndexation Mode(const void* AContenu) const { return FModeConstant ? FModeFixe : FMode(AContenu); }
  // Raises an exception when the order of the entries is broken.
  void Verifier();
  std::int32_t NombrePendants() const { return FPendants.Count(); }
  virtual std::string ToString() const;

  // An index of the table for these fields (constant mode, the unique one preferred), or nullptr.
  static TIndexComparaison_* TrouverIndexPourChamps(TCustomXi& ATable, const std::vector<TInfoChamp*>& AChamps,
                                                    std::int32_t AHigh);
  static TIndexComparaison_& CreerIndexPourChamps(TCustomXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur);
  // Registers a new index (of a derived class) with its table, which owns it, and loads it.
  static TIndexComparaison_& Installer(TIndexComparaison_* AIndex);

protected:
  TIndexComparaison_(TCustomXi& ATable, TComparateurContenu_ AComparaison, std::unique_ptr<TComparateurChamps> AComparateur,
                     TProcModeIndex_ AMode);
  void Charger();

private:
  class TListeTrieeParNumeros;
  // The pending entries into the main set, before any use of its order.
  void PlacerPendants()
  {
    if (FPendants.Count() != 0) PlacerPendantsRestants();
  }
  void PlacerPendantsRestants();
  std::int32_t ComparerEntrees(std::uint32_t A, std::uint32_t B);
  std::int32_t ComparerSonde(std::uint32_t A);
  // Insertion point of (content, mode, number); true when an entry with an equal
  // content in unique mode (other than ANumero) stands next to it.
  bool ChercherPlace(const void* AContenu, TypeModeIndexation AMode, std::uint32_t ANumero, LeafNodeRef& ARef,
                     std::int32_t& AOrdre);
  bool ChercherPlaceDansArbre(const void* AContenu, TypeModeIndexation AMode, std::uint32_t ANumero, LeafNodeRef& ARef,
                              std::int32_t& AOrdre);
  bool DoublonUnique(std::uint32_t AVoisin, const void* AContenu, std::uint32_t ANumero) const;
  // Keys that come in ascending order (new idents, a section read back) go after the
  // last entry: one comparison instead of a descent and the neighbours' checks.
  bool PlaceApresDernier(const void* AContenu, LeafNodeRef& ARef, std::int32_t& AOrdre);

  TComparateurContenu_ FComparaison;
  // The comparison is a TComparaisonCardinal at this offset.
  bool FCardinal = false;
  std::size_t FOffsetCardinal = 0;
  std::unique_ptr<TComparateurChamps> FComparateur;
  TProcModeIndex_ FMode;
  bool FModeConstant = false;
  TypeModeIndexation FModeFixe = modeNonUnique;
  std::unique_ptr<TListeTrieeParNumeros> FPrincipal;
  BTreeSet FPendants;
  // The add or modification in progress.
  TypeModeIndexation FModeTransitoire = modeNonIndexe;
  enum TypePlaceAncien : std::uint8_t { paAucune, paPendant, paPrincipal } FPlaceAncien = paAucune;
  bool FRienAFaire = false;
  std::int32_t FRangAncien = 0;
  std::int32_t FRangNouveau = 0;
  LeafNodeRef FRefInsertion;
  std::int32_t FOrdreInsertion = 0;
  std::uint32_t FNumeroInsertion = 0;
  std::uint64_t FVersionInsertion = 0;
  // Cache of RangDeNumero.
  std::uint32_t FCacheNumero = 0;
  std::int32_t FCacheRang = 0;
  LeafNodeRef FCacheRef;
  std::uint64_t FCacheVersion = 0;
  // The probe of searches (number 0 in the main set's comparer).
  const void* FSonde = nullptr;
  std::int32_t FSondeNiveau = 0;
  TypeModeIndexation FSondeMode = modeUnique;
  std::uint32_t FSondeNumero = 0;
  bool FSondeEgalPlusGrand = false;
};

// The same index, made for the lookups of references.
class TIndexComparaisonInterne_ : public TIndexComparaison_
{
public:
  TIndexComparaisonInterne_(TCustomXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur)
      : TIndexComparaison_(ATable, {}, std::move(AComparateur), TAuxDeclIndex::ModeIndexation(false))
  {
  }
  std::string ToString() const override { return "IndexReferencement : " + TIndexComparaison_::ToString(); }
};

// A walk over an index; usable across changes of the index.
struct TIterateurIndexXi
{
  enum TypeEtat : std::uint8_t { eNonDemarre, eEnCours, eTermine } Etat = eTermine;
  TIndexXi* Index = nullptr;
  TCustomXi* Table = nullptr;
  TIndexXi::TPosition Position;

  void Initialiser(TIndexXi& AIndex);
  bool InitialiserSurCle(TIndexComparaison_& AIndex, const void* ACle, std::int32_t ALevel);
  bool Suivant();
  std::uint32_t Numero() const { return Position.Numero; }
};

// The numbers whose article exists and passes the filter, sorted by the comparison
// (ties by number); duplicates dropped when asked.
std::vector<std::uint32_t> TrierNumeros(TCustomXi& ATable, const std::vector<std::uint32_t>& ANumeros,
                                        const TComparateurContenu_& AComparaison,
                                        const std::function<bool(std::uint32_t, const void*)>& AFiltre, bool ASansDoublons);

// ---------------------------------------------------------------------------
// Typed tables.

template <class T>
TDescriptionArticle DescriptionArticle()
{
  static_assert(alignof(T) <= 8);
  TDescriptionArticle d;
  d.TypeInfo = [] {
    if constexpr (KvAInfoType<T>)
      return ::TypeInfo<T>();
    else
      return static_cast<PTypeInfo>(nullptr);
  }();
  d.Gere = !std::is_trivially_copyable_v<T>;
  d.TailleContenu = static_cast<std::int32_t>(sizeof(T));
  d.Construire = [](void* p) { new (p) T(); };
  d.Detruire = [](void* p) { static_cast<T*>(p)->~T(); };
  d.Copier = [](const void* s, void* t) { *static_cast<T*>(t) = *static_cast<const T*>(s); };
  // Assigned from an empty record rather than replaced by one: a buffer reused for
  // article after article keeps its strings' and arrays' memory.
  d.Vider = [](void* p) {
    const T vide = T();
    *static_cast<T*>(p) = vide;
  };
  return d;
}

template <class T>
class TIndexComparaison : public TIndexComparaison_
{
public:
  TIndexComparaison(TCustomXi& ATable, TComparateurContenu_ AComparaison, std::unique_ptr<TComparateurChamps> AComparateur,
                    TProcModeIndex_ AMode)
      : TIndexComparaison_(ATable, std::move(AComparaison), std::move(AComparateur), std::move(AMode))
  {
  }
  std::uint32_t PremierNumeroPourCle(const T& ACle, std::int32_t ALevel)
  {
    return TIndexComparaison_::PremierNumeroPourCle(&ACle, ALevel);
  }
  std::uint32_t LirePremierPourCle(T& ACle, std::int32_t ALevel) { return TIndexComparaison_::LirePremierPourCle(&ACle, ALevel); }
  std::vector<std::uint32_t> NumerosPourCle(const T& ACle, std::int32_t ALevel)
  {
    return TIndexComparaison_::NumerosPourCle(&ACle, ALevel);
  }
  std::vector<TArticle<T>*> ArticlesPourCle(const T& ACle, std::int32_t ALevel)
  {
    std::vector<TArticle<T>*> r;
    for (std::uint32_t n : NumerosPourCle(ACle, ALevel)) r.push_back(static_cast<TArticle<T>*>(Table().GetArticle(n, 1)));
    return r;
  }
};

template <class T>
class TXi : public TCustomXi
{
public:
  TXi() : TCustomXi(DescriptionArticle<T>()) {}

  using TCustomXi::Ajouter;
  using TCustomXi::Modifier;
  std::uint32_t Ajouter(const T& AContenu) { return Ajouter(static_cast<const void*>(&AContenu)); }
  bool Modifier(std::uint32_t ANumero, const T& AContenu) { return Modifier(ANumero, static_cast<const void*>(&AContenu)); }
  // A copy; false and the empty record when the number does not exist.
  bool Lire(std::uint32_t ANumero, T& AContenu) const
  {
    AContenu = T();
    return LireArticle(ANumero, &AContenu);
  }
  TArticle<T>* Article(std::uint32_t ANumero, std::int32_t AMode) const
  {
    return static_cast<TArticle<T>*>(GetArticle(ANumero, AMode));
  }
  const T* Ligne(std::uint32_t ANumero) const { return static_cast<const T*>(Contenu(ANumero)); }
  T* ArticleHorsCles(std::uint32_t ANumero) { return static_cast<T*>(ContenuHorsCles(ANumero)); }
  void ViderContenu(T& AContenu) const { FinaliserContenu(&AContenu); }
  virtual void Defaut(T& AContenu) { ViderContenu(AContenu); }
  void ContenuParDefaut(void* ADestination) override
  {
    T t{};
    Defaut(t);
    *static_cast<T*>(ADestination) = t;
  }

  // AComparaison(a, b, ALevel).
  template <class F>
  TIndexComparaison<T>& CreerIndex(bool AUnique, F AComparaison)
  {
    TComparateurContenu_ c = [f = std::move(AComparaison)](const void* A, const void* B, std::int32_t ALevel) {
      return static_cast<std::int32_t>(f(*static_cast<const T*>(A), *static_cast<const T*>(B), ALevel));
    };
    return static_cast<TIndexComparaison<T>&>(TIndexComparaison_::Installer(
        new TIndexComparaison<T>(*this, std::move(c), nullptr, TAuxDeclIndex::ModeIndexation(AUnique))));
  }
  // By field names ("!" descending, "^" without case or accents), optionally filtered
  // by a Boolean field.
  TIndexComparaison<T>& CreerIndex(bool AUnique, const std::vector<std::string>& AChamps, const char* AFiltre = nullptr)
  {
    TProcModeIndex_ m = ModeIndexSurChampBool(AFiltre, AUnique);
    auto c = TComparateurChamps::CreerDepuisChamps(AChamps, static_cast<std::int32_t>(AChamps.size()) - 1, GetInfosChamps());
    return static_cast<TIndexComparaison<T>&>(
        TIndexComparaison_::Installer(new TIndexComparaison<T>(*this, {}, std::move(c), std::move(m))));
  }
};
