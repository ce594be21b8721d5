// Client-server tables: in-memory tables of a shared base.
//
// Besides its number (local to one copy of a base), an article of a client-server
// table carries a stable key, its Cardinal field "Ident", given from the table's
// counter by the checked creation. Fields may reference articles of other tables,
// by number or by Ident; references are checked on creation, modification and
// deletion by the checked operations (CreerArticle, ModifierArticle,
// SupprimerArticles), which raise, while the plain operations of TCustomXi answer 0
// or False. With a modification delegate set (on a client copy) the checked
// operations hand the change over instead of applying it. Enciphered string fields
// are ordered through the base's cipher holder. Main-thread objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "framework/database/Xi.h"
#include "framework/database/net/I_ChiffreurBase.h"
#include "framework/transport/Type_ChaineChiffree.h"

KV_RESOURCESTRING(XiCS_RS_ErreurReferencement, "Erreur de référencement")
KV_RESOURCESTRING(XiCS_RS_ModificationChampProtege, "Tentative de modification d'un champ protégé")
KV_RESOURCESTRING(XiCS_RS_ErreurModification, "Erreur : modification de l'article impossible")
KV_RESOURCESTRING(XiCS_RS_ErreurCreation, "Erreur : création de l'article impossible")
KV_RESOURCESTRING(XiCS_RS_SuppressionArticleReference, "Tentative de suppression d'un article référencé")

class TDictionnaireExtensions;
class TXiClientServeur_;
class TImplReferencement;

// Where a client copy's changes go instead of being applied locally.
class IDelegueModificationsXi : public virtual IInterface
{
public:
  KV_INTERFACE("{3F8B2C61-94D7-4A0E-B5C3-E17A6D29F048}")
  // The number of the new article, 0 when refused.
  virtual std::uint32_t Creer(const void* AContenu) = 0;
  virtual bool Modifier(std::uint32_t ANumero, const void* AContenu) = 0;
  virtual void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) = 0;
};

// The name under which a table's persistence is known (its net table's name); what
// crosses between copies of a base names tables this way.
class IPersistanceXi : public virtual IInterface
{
public:
  KV_INTERFACE("{138BD8AB-C48E-4CFB-A310-A11BED962A40}")
  virtual std::string NomPersistance() = 0;
};

class IXiClientServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{A2413BD6-3364-4962-806E-9F975AB2BE78}")
  virtual TRef<IDelegueModificationsXi> GetDelegueModifications() = 0;
  virtual void SetDelegueModifications(TRef<IDelegueModificationsXi> ADelegue) = 0;
};

// ---------------------------------------------------------------------------
// Exceptions of the checked operations.

class EOperationImpossibleCS : public Exception
{
  KV_EXCEPTION(EOperationImpossibleCS, Exception)
};

class EExceptionReferencementInvalide : public EOperationImpossibleCS
{
  KV_EXCEPTION(EExceptionReferencementInvalide, EOperationImpossibleCS)
  explicit EExceptionReferencementInvalide(std::vector<TImplReferencement*> AReferencements);
  const std::vector<TImplReferencement*>& Referencements() const { return FReferencements; }

private:
  std::vector<TImplReferencement*> FReferencements;
};

class EExceptionReferencementArticleSurSuppression : public EOperationImpossibleCS
{
  KV_EXCEPTION(EExceptionReferencementArticleSurSuppression, EOperationImpossibleCS)
  // AReferencements: the references that point to the table; those that list the
  // article are named in the message and kept under the debug option.
  EExceptionReferencementArticleSurSuppression(TXiClientServeur_* ATable, std::uint32_t ANumeroArticle,
                                               const std::vector<TImplReferencement*>& AReferencements);
  const std::vector<TImplReferencement*>& Referencements() const { return FReferencements; }
  TXiClientServeur_* Table() const { return FTable; }
  std::uint32_t NumeroArticle() const { return FNumeroArticle; }

private:
  std::vector<TImplReferencement*> FReferencements;
  TXiClientServeur_* FTable = nullptr;
  std::uint32_t FNumeroArticle = 0;
};

class EExceptionModificationImpossible : public EOperationImpossibleCS
{
  KV_EXCEPTION(EExceptionModificationImpossible, EOperationImpossibleCS)
  EExceptionModificationImpossible();
};

class EExceptionCreationImpossible : public EOperationImpossibleCS
{
  KV_EXCEPTION(EExceptionCreationImpossible, EOperationImpossibleCS)
  explicit EExceptionCreationImpossible(const TXiClientServeur_* ATable);
};

class EExceptionModificationIdent : public Exception
{
  KV_EXCEPTION(EExceptionModificationIdent, Exception)
  EExceptionModificationIdent();
};

// ---------------------------------------------------------------------------
// Genre associations: for an enumeration of genres, the table behind each value.

class TAssocParGenreValeurEtTable
{
public:
  // Raises ERangeError for an ordinal outside the enumeration.
  void Associer(PTypeInfo AGenre, std::int64_t AOrdinal, TXiClientServeur_* ATable);
  template <class E>
  void Associer(E AValeur, TXiClientServeur_* ATable)
  {
    Associer(TypeInfo<E>(), static_cast<std::int64_t>(AValeur), ATable);
  }
  // One slot per value of the enumeration (nullptr where no table stands); empty when none.
  std::vector<TXiClientServeur_*> Tables(PTypeInfo AGenre) const;

private:
  std::unordered_map<PTypeInfo, std::vector<TXiClientServeur_*>> FAssoc;
};

// ---------------------------------------------------------------------------
// References: one field of an owner table holding the number, or the Ident, of an
// article of a destination table.

struct TListeValInterdites
{
  std::uint32_t FValeur = 0;
  TListeValInterdites* FNext = nullptr;
};

using TFonctionCorrespondClasse = std::function<bool(const std::type_info& A, const std::type_info& B)>;
// The new value of a reference field from its destination table and the number it
// designates (0 for none).
using TFonctionTransformation = std::function<std::uint32_t(TXiClientServeur_* ATableDest, std::uint32_t ANumero, bool AParIdent,
                                                            bool ANullAutorise, const TFonctionCorrespondClasse& ACorrespond)>;

class TReferencement
{
public:
  virtual ~TReferencement() = default;
  TReferencement() = default;
  TReferencement(const TReferencement&) = delete;
  TReferencement& operator=(const TReferencement&) = delete;

  // ASansInterdits: the forbidden destination numbers are not looked at.
  virtual bool EstValide(const void* AContenu, bool ASansInterdits) = 0;
  // nullptr: the content references nothing that can be checked.
  virtual TXiClientServeur_* TableCible(const void* AContenu) = 0;
  virtual std::uint32_t NumeroReference(const void* AContenu) = 0;
  virtual void Transformer(void* AContenu, const TFonctionTransformation& AFonction) = 0;
  virtual bool CorrespondClasse(const std::type_info& A, const std::type_info& B) = 0;
  virtual bool EstAutoReference() = 0;
  virtual void Enregistrer() = 0;
  virtual bool MemeValeur(const void* A, const void* B) = 0;
  virtual std::vector<TXiClientServeur_*> TablesCibles() = 0;
  virtual void LibererValeursInterdites() = 0;
  // The owner's articles that reference article ANumeroArticle of ATableDest;
  // AIgnorerAutoreference: the article itself is left out when the owner is ATableDest.
  virtual std::vector<std::uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATableDest, std::uint32_t ANumeroArticle,
                                                             bool AIgnorerAutoreference) = 0;
  virtual std::string ToString() const = 0;
  // The text, then "[", the numbers joined by ", ", "]".
  std::string ToStringAvecNumeros(const std::uint32_t* ANumeros, std::int32_t AHigh) const;
};

class TImplReferencement : public TReferencement
{
public:
  TImplReferencement(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp, bool ANullAutorise, bool AParIdent);

  bool EstValide(const void* AContenu, bool ASansInterdits) override;
  std::uint32_t NumeroReference(const void* AContenu) override;
  void Transformer(void* AContenu, const TFonctionTransformation& AFonction) override;
  bool CorrespondClasse(const std::type_info& A, const std::type_info& B) override { return A == B; }
  std::string ToString() const override;
  // The chain of forbidden destination numbers for this content; the base fills it.
  virtual TListeValInterdites*& ValeursInterdites(const void* AContenu) = 0;
  virtual std::string NomCible() const = 0;

  TInfoChamp* Champ() const { return FChamp; }
  TXiClientServeur_* Proprietaire() const { return FTable; }
  bool NullAutorise() const { return FNullAutorise; }
  bool ParIdent() const { return FParIdent; }
  TIndexComparaison_* IndexRecherche() const { return FIndexRecherche_; }
  std::uint32_t Valeur(const void* AContenu) const;
  // A destination table going away: the reference no longer reaches it.
  virtual void OublierTable(TXiClientServeur_* ATable) = 0;

protected:
  void EcrireValeur(void* AContenu, std::uint32_t AValeur) const;
  // The value searched for article ANumero of the destination: its number, or its Ident.
  std::uint32_t ValeurCherchee(TXiClientServeur_* ATableDest, std::uint32_t ANumero) const;
  static void LibererChaine(TListeValInterdites*& AChaine);

  TInfoChamp* FChamp;
  TXiClientServeur_* FTable;
  bool FNullAutorise;
  bool FParIdent;
  TIndexComparaison_* FIndexRecherche_ = nullptr;
  std::int32_t FNbChamps = 0;
};

class TReferencementSimple : public TImplReferencement
{
public:
  TReferencementSimple(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp, TXiClientServeur_* ATableDest, bool ANullAutorise);
  ~TReferencementSimple() override;

  TXiClientServeur_* TableCible(const void*) override { return FTableDest; }
  bool EstAutoReference() override;
  void Enregistrer() override;
  bool MemeValeur(const void* A, const void* B) override { return Valeur(A) == Valeur(B); }
  std::vector<TXiClientServeur_*> TablesCibles() override;
  void LibererValeursInterdites() override { LibererChaine(FValsInterdites); }
  std::vector<std::uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATableDest, std::uint32_t ANumeroArticle,
                                                     bool AIgnorerAutoreference) override;
  TListeValInterdites*& ValeursInterdites(const void*) override { return FValsInterdites; }
  std::string NomCible() const override;
  void OublierTable(TXiClientServeur_* ATable) override;

private:
  TXiClientServeur_* FTableDest;
  TListeValInterdites* FValsInterdites = nullptr;
};

// The destination depends on a one-byte genre field of the same content.
class TReferencementParGenre : public TImplReferencement
{
public:
  TReferencementParGenre(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp, TInfoChamp* AChampGenre,
                         PTypeInfo ATypeInfoGenre, bool AParIdent, bool ANullAutorise);
  ~TReferencementParGenre() override;

  TXiClientServeur_* TableCible(const void* AContenu) override;
  void Transformer(void* AContenu, const TFonctionTransformation& AFonction) override;
  bool CorrespondClasse(const std::type_info& A, const std::type_info& B) override;
  bool EstAutoReference() override;
  void Enregistrer() override;
  bool MemeValeur(const void* A, const void* B) override { return Valeur(A) == Valeur(B) && Genre(A) == Genre(B); }
  std::vector<TXiClientServeur_*> TablesCibles() override;
  void LibererValeursInterdites() override;
  std::vector<std::uint32_t> ListeNumerosReferencant(TXiClientServeur_* ATableDest, std::uint32_t ANumeroArticle,
                                                     bool AIgnorerAutoreference) override;
  TListeValInterdites*& ValeursInterdites(const void* AContenu) override;
  std::string NomCible() const override;
  void OublierTable(TXiClientServeur_* ATable) override;

  std::uint8_t Genre(const void* AContenu) const;

private:
  std::int32_t FMaxValGenre = 0;
  std::uint8_t FGenreCibleTransfo = 0;
  bool FAvecTransfo = false;
  TInfoChamp* FChampGenre;
  PTypeInfo FTypeInfoChampGenre;
  std::vector<TXiClientServeur_*> FTables;
  std::vector<TListeValInterdites*> FValsInterdites;
  TListeValInterdites* FHorsGenre = nullptr;  // the chain of a genre without table: always empty
};

// Orders enciphered strings of a table through the write cipher of its sensitivity.
class TComparateurChaineChiffreeXi : public TInterfacedObject,
                                     public virtual IComparateurNonType,
                                     public TComparateurChaineChiffree_
{
  KV_CLASSE(TComparateurChaineChiffreeXi, TInterfacedObject)
  KV_INTERFACES(IComparateurNonType)
  TComparateurChaineChiffreeXi(TXiClientServeur_& AXi, TypeSensibiliteDonnees ASensibilite)
      : FXi(AXi), FSensibiliteDonnees(ASensibilite)
  {
  }
  IChiffreur* Chiffreur() override;
  std::int32_t Comparer(const void* A, const void* B) override;

private:
  TXiClientServeur_& FXi;
  TypeSensibiliteDonnees FSensibiliteDonnees;
  TRef<IChiffreur> FChiffreur;  // kept for the comparison in progress
};

// ---------------------------------------------------------------------------
// The client-server table.

// Its scalar state; a derived table with a state of its own extends it.
struct TEtatXiCS : TEtatXi
{
  std::uint32_t CompteurIdent = 0;
};

class TXiClientServeur_ : public TCustomXi, public virtual IXiClientServeur
{
public:
  // What ModifierAvecControle lets through besides the plain Modifier's.
  enum TypeControleModification : std::uint8_t {
    cmAucun = 0,
    cmReferencesValides = 1,  // a reference may change to a valid value
    cmIdent = 2,              // the Ident may change
  };

  // AModeIndexIdent: whether the ident index exists and is unique; the typed class
  // creates it once constructed (InitialiserIndexIdent).
  TXiClientServeur_(const TDescriptionArticle& ADescription, TypeModeIndexation AModeIndexIdent = modeUnique);
  ~TXiClientServeur_() override;

  // IInterface: the base owns its tables, references are not counted.
  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  // IXiClientServeur
  TRef<IDelegueModificationsXi> GetDelegueModifications() override { return FDelegue; }
  void SetDelegueModifications(TRef<IDelegueModificationsXi> ADelegue) override { FDelegue = std::move(ADelegue); }

  // TCustomXi: refuses, without exception, any change of a reference or of the Ident.
  using TCustomXi::Modifier;
  bool Modifier(std::uint32_t ANumero, const void* AContenu) override;
  bool VerifierValeurs(const void* AContenu, const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh,
                       std::int32_t ALimite) override;

  // Asked by the base once every table is registered: each table declares its references here.
  virtual void DeclarerReferencements(std::int32_t APosition);
  virtual void LibererValeursInterditesReferences();
  virtual TIndexComparaison_* CreerIndexIdent(bool AUnique) = 0;
  virtual TypeModeIndexation ModeIndexIdent() const { return FModeIndexIdent; }
  virtual void DefinirExtensions(TDictionnaireExtensions* ADictionnaire) { FExtensions = ADictionnaire; }

  // Idents; 0 when the table has no ident index.
  std::uint32_t IdentDeContenu(const void* AContenu) const;
  void FixerIdentContenu(void* AContenu, std::uint32_t AIdent) const;
  std::uint32_t IdentDeNumero(std::uint32_t ANumero) const;
  // Raises EExceptionArticleInexistant where IdentDeNumero answers 0 (0 itself gives 0).
  std::uint32_t IdentDeNumeroObligatoire(std::uint32_t ANumero) const;
  std::uint32_t NumeroDeIdent(std::uint32_t AIdent);
  std::uint32_t NumeroDeIdentObligatoire(std::uint32_t AIdent);
  std::uint32_t ProchainIdent();
  void SetCompteurIdent(std::uint32_t AValeur);
  std::uint32_t CompteurIdent() const { return FCompteurIdent; }
  std::vector<std::uint32_t> ListeNumerosParIdent();
  TIndexComparaison_* IndexIdent() const { return FIndexIdent; }
  TInfoChamp* InfoChampIdent() const { return FInfoChampIdent; }
  // The 200000 highest Cardinal values are local Idents, never written.
  static bool EstIdentLocal(std::uint32_t AIdent) { return AIdent > 4294767295u; }

  // Checked operations. CreerArticle writes the new Ident into the caller's record.
  std::uint32_t CreerArticle(void* AContenu);
  bool ModifierArticle(std::uint32_t ANumero, const void* AContenu);
  // False when the table refused the deletion (through a delegate: true once handed over).
  // A number the second per-number check refuses is refused for deletion, one the first
  // refuses for any change.
  bool SupprimerArticles(const std::uint32_t* ANumeros, std::int32_t AHigh);
  bool ModifierAvecControle(std::uint32_t ANumero, const void* AContenu, std::uint8_t AControles);
  bool ModificationPermise(std::uint32_t ANumero, const void* AContenu, std::uint8_t AControles);
  void VerifierSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh);

  std::vector<TImplReferencement*> ReferencementsInvalides(const void* AContenu);
  void VerifierReferences(const void* AContenu);
  std::int32_t NombreReferences(std::uint32_t ANumero);
  bool EstReference(std::uint32_t ANumero);

  // One reference per descriptor of GetChamps(AMotifChamp) ("[*]": one per array element).
  void AjouterReferencementsSimples(const std::string& AMotifChamp, TXiClientServeur_* ATableDest, bool ANullAutorise);
  void AjouterReferencementsParGenre(PTypeInfo ATypeGenre, bool AParIdent, const std::string& AMotifChamp,
                                     const std::string& AChampGenre, bool ANullAutorise);
  // The table owns the reference from here on.
  void AjouterReferencement(TImplReferencement* AReferencement);
  const std::vector<std::unique_ptr<TImplReferencement>>& Referencements() const { return FReferencements; }
  const std::vector<TImplReferencement*>& ReferencementsReferencant() const { return FReferencant; }
  void AjouterReferencant(TImplReferencement* AReferencement);
  void RetirerReferencant(TImplReferencement* AReferencement);

  // Given by the base at registration; borrowed.
  void SetAssociationGenres(const TAssocParGenreValeurEtTable* AAssociation) { FAssocGenres = AAssociation; }
  const TAssocParGenreValeurEtTable* AssociationGenres() const { return FAssocGenres; }
  void SetChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
  TDictionnaireExtensions* Extensions() const { return FExtensions; }

  // The write cipher of the sensitivity; raises "Chiffreur non assigné" without one.
  TRef<IChiffreur> GetChiffreur(TypeSensibiliteDonnees ASensibilite);
  TypeChaineChiffree ChiffrerChaine(const std::string& AValeur, TypeSensibiliteDonnees ASensibilite);
  std::string DechiffrerChaine(const TypeChaineChiffree& AValeur, TypeSensibiliteDonnees ASensibilite);

  // An index of the table on these leading fields, made when there is none.
  TIndexComparaison_& IndexRecherche(const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh);
  // The class name and the number of articles.
  std::string ToString() const;
  std::string NomClasse() const;

protected:
  // Creates the ident index the mode asks for; the typed class calls it from its constructor.
  void InitialiserIndexIdent();
  // The ident index's order: the two Cardinals compared in place. Every add, lookup
  // by ident and section read goes through it, and the field comparer's generic path
  // (a virtual call per field) was the larger part of adding an article.
  TComparateurContenu_ ComparaisonIdent() const;
  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void CopierEtat(TEtatXi& AEtat, bool AVersEtat) override;

private:
  std::int32_t FOffsetIdent = -1;
  std::uint32_t FCompteurIdent = 0;
  TIndexComparaison_* FIndexIdent = nullptr;
  const TAssocParGenreValeurEtTable* FAssocGenres = nullptr;
  std::vector<std::unique_ptr<TImplReferencement>> FReferencements;
  std::vector<TImplReferencement*> FReferencant;
  TDictionnaireExtensions* FExtensions = nullptr;
  TRef<IChiffreurBase> FChiffreurBase;
  TRef<IDelegueModificationsXi> FDelegue;
  TInfoChamp* FInfoChampIdent = nullptr;
  TypeModeIndexation FModeIndexIdent;
};

// The typed client-server table. Application code uses the checked operations.
template <class T>
class TXiClientServeur : public TXiClientServeur_
{
public:
  explicit TXiClientServeur(TypeModeIndexation AModeIndexIdent = modeUnique)
      : TXiClientServeur_(DescriptionArticle<T>(), AModeIndexIdent)
  {
    InitialiserIndexIdent();
  }

  using TXiClientServeur_::Ajouter;
  using TXiClientServeur_::CreerArticle;
  using TXiClientServeur_::Modifier;
  using TXiClientServeur_::ModifierArticle;
  std::uint32_t Ajouter(const T& AContenu) { return Ajouter(static_cast<const void*>(&AContenu)); }
  bool Modifier(std::uint32_t ANumero, const T& AContenu) { return Modifier(ANumero, static_cast<const void*>(&AContenu)); }
  std::uint32_t CreerArticle(T& AContenu) { return TXiClientServeur_::CreerArticle(&AContenu); }
  bool ModifierArticle(std::uint32_t ANumero, const T& AContenu) { return TXiClientServeur_::ModifierArticle(ANumero, &AContenu); }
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
  void ViderContenu(T& AContenu) const { FinaliserContenu(&AContenu); }
  virtual void Defaut(T& AContenu) { ViderContenu(AContenu); }
  void ContenuParDefaut(void* ADestination) override
  {
    T t{};
    Defaut(t);
    *static_cast<T*>(ADestination) = t;
  }

  // By field names ("!" descending, "^" without case or accents) up to AHigh,
  // optionally filtered by a Boolean field.
  TIndexComparaison<T>& CreerIndex(bool AUnique, const std::vector<std::string>& AChamps, std::int32_t AHigh,
                                   const char* AFiltre = nullptr)
  {
    TProcModeIndex_ m = ModeIndexSurChampBool(AFiltre, AUnique);
    auto c = TComparateurChamps::CreerDepuisChamps(AChamps, AHigh, GetInfosChamps());
    return static_cast<TIndexComparaison<T>&>(
        TIndexComparaison_::Installer(new TIndexComparaison<T>(*this, {}, std::move(c), std::move(m))));
  }
  TIndexComparaison_* CreerIndexIdent(bool AUnique) override
  {
    if (!InfoChampIdent()) return nullptr;
    auto c = TComparateurChamps::CreerDepuisChamps({"ident"}, 0, GetInfosChamps());
    return &TIndexComparaison_::Installer(new TIndexComparaison<T>(*this, ComparaisonIdent(), std::move(c),
                                                                   ModeIndexSurChampBool(nullptr, AUnique)));
  }
};
