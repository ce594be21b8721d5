/*
 * Implements tables whose articles can point to articles of other tables, by article number or by
 * Ident, and refuses changes that would leave such a pointer dangling. A table owns its outgoing
 * references; each one registers itself with its target tables, which hold plain pointers back and
 * query them before a deletion. Creation and modification go the other way, asking the table's own
 * references whether the new content is valid. Idents come from a counter saved with the
 * transaction state and are found through an optional index. Enciphered fields get a comparer that
 * asks the table for its cipher.
 */
#include "framework/database/net/XiCS.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/core/Format.h"
#include "framework/core/OptionsKovalin.h"

KV_CLASSE_IMPL_CREABLE(EOperationImpossibleCS, &KvCreerException<EOperationImpossibleCS>)
KV_CLASSE_IMPL_CREABLE(EExceptionReferencementInvalide, &KvCreerException<EExceptionReferencementInvalide>)
KV_CLASSE_IMPL_CREABLE(EExceptionReferencementArticleSurSuppression,
                       &KvCreerException<EExceptionReferencementArticleSurSuppression>)
KV_CLASSE_IMPL_CREABLE(EExceptionModificationImpossible, &KvCreerException<EExceptionModificationImpossible>)
KV_CLASSE_IMPL_CREABLE(EExceptionCreationImpossible, &KvCreerException<EExceptionCreationImpossible>)
KV_CLASSE_IMPL_CREABLE(EExceptionModificationIdent, &KvCreerException<EExceptionModificationIdent>)
KV_CLASSE_IMPL(TComparateurChaineChiffreeXi)

namespace
{
// The class name without namespaces, as a class record would give it.
std::string NomClasseTable(const TCustomXi* ATable)
{
  // A reference whose target table has been destroyed holds a null pointer, which this turns into
  // text instead of a dereference.
  if (!ATable) return "NIL";
  const char* brut = typeid(*ATable).name();
  int statut = 0;
  char* d = abi::__cxa_demangle(brut, nullptr, nullptr, &statut);
  std::string nom = statut == 0 && d ? d : brut;
  // The demangler allocates its result with malloc, hence free; on failure the pointer is null,
  // which free accepts, and the raw name has been kept.
  std::free(d);
  const std::size_t chevron = nom.find('<');
  // The search starts at the first '<', so a separator inside template arguments is not taken for
  // the class's own: "a::TTable<b::TLigne>" gives "TTable<b::TLigne>". Without a '<', the position
  // is npos and the whole name is searched.
  const std::size_t deuxPoints = nom.rfind("::", chevron);
  if (deuxPoints != std::string::npos) nom.erase(0, deuxPoints + 2);
  return nom;
}

// A record buffer of the table, given back whatever happens.
class TTamponTemporaire
{
public:
  // The buffer belongs to this object until its destructor runs, and the table must outlive it.
  // Copying is deleted because two owners would release the same buffer twice.
  explicit TTamponTemporaire(TCustomXi& ATable) : FTable(ATable), FTampon(ATable.AllouerBufferTemporaire(false)) {}
  ~TTamponTemporaire() { FTable.LibererBufferTemporaire(FTampon, true); }
  TTamponTemporaire(const TTamponTemporaire&) = delete;
  TTamponTemporaire& operator=(const TTamponTemporaire&) = delete;
  void* Get() const { return FTampon; }

private:
  TCustomXi& FTable;
  void* FTampon;
};

// Runs while the exception's base class is being built, hence before the list is moved into
// FReferencements. An empty list gives an empty message.
std::string MessageReferencementInvalide(const std::vector<TImplReferencement*>& AReferencements)
{
  if (AReferencements.empty()) return {};
  std::string m = LoadResString(XiCS_RS_ErreurReferencement);
  if (OptionsLibrairies.debug)
  {
    m += " :";
    for (std::size_t i = 0; i < AReferencements.size(); ++i) m += (i ? ", " : " ") + AReferencements[i]->ToString();
  }
  return m;
}

// In debug mode the table's own description is added; a null table leaves just the general text.
std::string MessageCreationImpossible(const TXiClientServeur_* ATable)
{
  std::string m = LoadResString(XiCS_RS_ErreurCreation);
  if (OptionsLibrairies.debug && ATable) m += "\n\r" + ATable->ToString();
  return m;
}
}  // namespace

// ---------------------------------------------------------------------------
// Exceptions.

EExceptionReferencementInvalide::EExceptionReferencementInvalide(std::vector<TImplReferencement*> AReferencements)
    : EOperationImpossibleCS(MessageReferencementInvalide(AReferencements)), FReferencements(std::move(AReferencements))
{
}

// Outside debug mode the short message is kept and FReferencements stays empty. In debug mode each
// reference is queried again, and those with at least one article pointing to ANumeroArticle are
// kept and listed with the numbers of these articles.
EExceptionReferencementArticleSurSuppression::EExceptionReferencementArticleSurSuppression(
    TXiClientServeur_* ATable, std::uint32_t ANumeroArticle, const std::vector<TImplReferencement*>& AReferencements)
    : EOperationImpossibleCS(LoadResString(XiCS_RS_SuppressionArticleReference)), FTable(ATable), FNumeroArticle(ANumeroArticle)
{
  if (!OptionsLibrairies.debug) return;
  std::string m = Message() + " :";
  for (TImplReferencement* r : AReferencements)
  {
    const std::vector<std::uint32_t> n = r->ListeNumerosReferencant(ATable, ANumeroArticle, true);
    if (n.empty()) continue;
    // The separator depends on FReferencements being empty, so the reference is added to it after
    // the text. The last argument is the highest index, not a count: three numbers pass 2.
    m += (FReferencements.empty() ? " " : ", ") + r->ToStringAvecNumeros(n.data(), static_cast<std::int32_t>(n.size()) - 1);
    FReferencements.push_back(r);
  }
  SetMessage(m);
}

EExceptionModificationImpossible::EExceptionModificationImpossible()
    : EOperationImpossibleCS(LoadResString(XiCS_RS_ErreurModification))
{
}

EExceptionCreationImpossible::EExceptionCreationImpossible(const TXiClientServeur_* ATable)
    : EOperationImpossibleCS(MessageCreationImpossible(ATable))
{
}

// Derives directly from Exception, unlike its neighbours, so a handler for EOperationImpossibleCS
// does not catch it.
EExceptionModificationIdent::EExceptionModificationIdent()
    : Exception(LoadResString(XiCS_RS_ModificationChampProtege) + " (ident)")
{
}

// ---------------------------------------------------------------------------
// Genre associations.

void TAssocParGenreValeurEtTable::Associer(PTypeInfo AGenre, std::int64_t AOrdinal, TXiClientServeur_* ATable)
{
  if (!AGenre || AOrdinal < AGenre->MinValue || AOrdinal > AGenre->MaxValue) LeverErreurEtendue();
  std::vector<TXiClientServeur_*>& t = FAssoc[AGenre];
  // The first association of a genre creates one slot per ordinal, null until assigned. For a
  // genre running from 0 to 3 that makes four slots; associating the same ordinal again replaces
  // its table.
  if (t.empty()) t.resize(static_cast<std::size_t>(AGenre->MaxValue - AGenre->MinValue + 1), nullptr);
  t[static_cast<std::size_t>(AOrdinal - AGenre->MinValue)] = ATable;
}

// Returns a copy. A TReferencementParGenre takes it in its constructor, so associations made
// afterwards do not reach references that already exist: the genres have to be associated first.
std::vector<TXiClientServeur_*> TAssocParGenreValeurEtTable::Tables(PTypeInfo AGenre) const
{
  auto it = FAssoc.find(AGenre);
  return it == FAssoc.end() ? std::vector<TXiClientServeur_*>{} : it->second;
}

// ---------------------------------------------------------------------------
// References.

std::string TReferencement::ToStringAvecNumeros(const std::uint32_t* ANumeros, std::int32_t AHigh) const
{
  // AHigh is the last index: numbers 4 and 9 with AHigh 1 give "[4, 9]", and AHigh -1 gives "[]".
  std::string r = ToString() + "[";
  for (std::int32_t i = 0; i <= AHigh; ++i) r += (i ? ", " : "") + std::to_string(ANumeros[i]);
  return r + "]";
}

TImplReferencement::TImplReferencement(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp, bool ANullAutorise,
                                       bool AParIdent)
    : FChamp(AChamp), FTable(&AProprietaire), FNullAutorise(ANullAutorise), FParIdent(AParIdent)
{
  // The field holds a number or an Ident: a four-byte integer.
  if (!AChamp || AChamp->TypeKind() != tkInteger || AChamp->Size() != 4)
    throw EExceptionErreurCreationIndex(
        Format("Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ",
               {AChamp ? AChamp->NomChamp() : std::string("?")}));
}

std::uint32_t TImplReferencement::Valeur(const void* AContenu) const
{
  // The bytes are copied rather than read through a cast pointer, so the field's offset in the
  // record need not be aligned for an integer.
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(AContenu) + FChamp->Offset(), sizeof v);
  return v;
}

void TImplReferencement::EcrireValeur(void* AContenu, std::uint32_t AValeur) const
{
  std::memcpy(static_cast<std::byte*>(AContenu) + FChamp->Offset(), &AValeur, sizeof AValeur);
}

// Having no target table, for instance after OublierTable, counts as valid, because there is
// nothing to check against. Zero is the null reference and depends on FNullAutorise alone. Any
// other value must designate an existing article of the target; unless ASansInterdits is set, that
// article must also be absent from the forbidden list.
bool TImplReferencement::EstValide(const void* AContenu, bool ASansInterdits)
{
  TXiClientServeur_* dest = TableCible(AContenu);
  if (!dest) return true;
  const std::uint32_t v = Valeur(AContenu);
  if (v == 0) return FNullAutorise;
  std::uint32_t n = v;
  bool valide;
  if (FParIdent)
  {
    // The forbidden list is compared with article numbers, so an Ident is first turned into the
    // number of its article. If Ident 500 belongs to article 12, it is 12 that is searched for in
    // the list.
    n = dest->NumeroDeIdent(v);
    valide = n != 0;
  }
  else
    valide = dest->ArticleExiste(v);
  if (valide && !ASansInterdits)
    for (const TListeValInterdites* p = ValeursInterdites(AContenu); p; p = p->FNext)
      if (p->FValeur == n) return false;
  return valide;
}

// Gives the article number whichever way the field stores it. By Ident, 0 can mean a null field,
// no target table or an Ident that is not found; the callers tell these apart with Valeur.
std::uint32_t TImplReferencement::NumeroReference(const void* AContenu)
{
  const std::uint32_t v = Valeur(AContenu);
  if (!FParIdent || v == 0) return v;
  // The Ident is the destination's, so it is looked up there (as the check does).
  TXiClientServeur_* dest = TableCible(AContenu);
  return dest ? dest->NumeroDeIdent(v) : 0;
}

// The callback is handed an article number even when the field holds an Ident, but its result is
// written to the field as it is. With FParIdent set it therefore has to return an Ident. The class
// matcher goes through CorrespondClasse, which lets the per-genre reference note a change of
// target table.
void TImplReferencement::Transformer(void* AContenu, const TFonctionTransformation& AFonction)
{
  TXiClientServeur_* dest = TableCible(AContenu);
  if (!dest) return;
  std::uint32_t n = Valeur(AContenu);
  if (FParIdent) n = dest->NumeroDeIdent(n);
  const TFonctionCorrespondClasse correspond = [this](const std::type_info& A, const std::type_info& B) {
    return CorrespondClasse(A, B);
  };
  EcrireValeur(AContenu, AFonction(dest, n, FParIdent, FNullAutorise, correspond));
}

// Gives for example "TLignes : (par_ident, null_ok) Client -> TClients"; the parentheses are left
// out when neither option is set.
std::string TImplReferencement::ToString() const
{
  std::string r = NomClasseTable(FTable) + " : ";
  if (FParIdent || FNullAutorise)
  {
    r += "(";
    if (FParIdent) r += "par_ident";
    if (FParIdent && FNullAutorise) r += ", ";
    if (FNullAutorise) r += "null_ok";
    r += ") ";
  }
  return r + FChamp->NomChamp() + " -> " + NomCible();
}

// Converts an article number into what a referencing field would contain. By Ident, the result is
// 0 when the article is missing or has no Ident, and callers must then stop the search.
std::uint32_t TImplReferencement::ValeurCherchee(TXiClientServeur_* ATableDest, std::uint32_t ANumero) const
{
  return FParIdent && ANumero != 0 ? ATableDest->IdentDeNumero(ANumero) : ANumero;
}

void TImplReferencement::LibererChaine(TListeValInterdites*& AChaine)
{
  while (AChaine) delete std::exchange(AChaine, AChaine->FNext);
}

TReferencementSimple::TReferencementSimple(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp,
                                           TXiClientServeur_* ATableDest, bool ANullAutorise)
    : TImplReferencement(AProprietaire, AChamp, ANullAutorise, false), FTableDest(ATableDest)
{
  // The search index covers the reference field alone and belongs to the owning table, since the
  // question asked later is which of its articles contain a given value. The 0 is the index of the
  // last field, while FNbChamps is a count.
  FIndexRecherche_ = &AProprietaire.IndexRecherche({AChamp}, 0);
  FNbChamps = 1;
}

TReferencementSimple::~TReferencementSimple() { LibererChaine(FValsInterdites); }

bool TReferencementSimple::EstAutoReference() { return FTableDest == FTable; }

// Gives the target a pointer back to this reference, through which it later finds the articles
// that point to it. A null target has nothing to register with.
void TReferencementSimple::Enregistrer()
{
  if (FTableDest) FTableDest->AjouterReferencant(this);
}

std::vector<TXiClientServeur_*> TReferencementSimple::TablesCibles()
{
  return FTableDest ? std::vector<TXiClientServeur_*>{FTableDest} : std::vector<TXiClientServeur_*>{};
}

// Builds a search key in a temporary record of the owning table and asks the index which articles
// hold it. With AIgnorerAutoreference, an article that points to itself is left out: if articles 5
// and 8 both point to 5, asking about 5 returns just 8.
std::vector<std::uint32_t> TReferencementSimple::ListeNumerosReferencant(TXiClientServeur_* ATableDest,
                                                                         std::uint32_t ANumeroArticle,
                                                                         bool AIgnorerAutoreference)
{
  if (!ATableDest || ATableDest != FTableDest) return {};
  // The article's own number can be excluded only when owner and target are the same table;
  // elsewhere an equal number designates another article.
  const std::uint32_t propre = AIgnorerAutoreference && ATableDest == FTable ? ANumeroArticle : 0;
  const std::uint32_t v = ValeurCherchee(ATableDest, ANumeroArticle);
  // An article without Ident cannot be referenced by Ident: 0 would find the null references.
  if (v == 0) return {};
  TTamponTemporaire tampon(*FTable);
  EcrireValeur(tampon.Get(), v);
  std::vector<std::uint32_t> r = FIndexRecherche_->NumerosPourCle(tampon.Get(), FNbChamps);
  r.erase(std::remove(r.begin(), r.end(), propre), r.end());
  return r;
}

std::string TReferencementSimple::NomCible() const { return NomClasseTable(FTableDest); }

// Called by a target table being destroyed. With FTableDest null, EstValide accepts any value and
// searches return nothing.
void TReferencementSimple::OublierTable(TXiClientServeur_* ATable)
{
  if (FTableDest == ATable) FTableDest = nullptr;
}

TReferencementParGenre::TReferencementParGenre(TXiClientServeur_& AProprietaire, TInfoChamp* AChamp, TInfoChamp* AChampGenre,
                                               PTypeInfo ATypeInfoGenre, bool AParIdent, bool ANullAutorise)
    : TImplReferencement(AProprietaire, AChamp, ANullAutorise, AParIdent),
      FChampGenre(AChampGenre),
      FTypeInfoChampGenre(ATypeInfoGenre)
{
  // The genre is read and written as a single byte, so the field must be an enumeration of exactly
  // that size.
  if (!AChampGenre || AChampGenre->TypeKind() != tkEnumeration || AChampGenre->Size() != 1)
    throw EExceptionErreurCreationIndex(
        Format("Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ",
               {AChampGenre ? AChampGenre->NomChamp() : std::string("?")}));
  if (const TAssocParGenreValeurEtTable* a = AProprietaire.AssociationGenres()) FTables = a->Tables(ATypeInfoGenre);
  FMaxValGenre = static_cast<std::int32_t>(FTables.size());
  // One forbidden list per genre, as the same number designates different articles in different
  // target tables.
  FValsInterdites.assign(FTables.size(), nullptr);
  // The genre comes first in the index and the value second, the key that ListeNumerosReferencant
  // fills in. Two fields give a highest index of 1 and a count of 2.
  FIndexRecherche_ = &AProprietaire.IndexRecherche({AChampGenre, AChamp}, 1);
  FNbChamps = 2;
}

TReferencementParGenre::~TReferencementParGenre() { LibererValeursInterdites(); }

std::uint8_t TReferencementParGenre::Genre(const void* AContenu) const
{
  return static_cast<const std::uint8_t*>(AContenu)[FChampGenre->Offset()];
}

// A genre byte beyond the table list, or a genre with no table, gives no target, which EstValide
// then accepts.
TXiClientServeur_* TReferencementParGenre::TableCible(const void* AContenu)
{
  const std::uint8_t g = Genre(AContenu);
  return g < FMaxValGenre ? FTables[g] : nullptr;
}

// The callback may move the reference to another table. If it asks CorrespondClasse about a class
// found under a genre here, that genre is noted and written next to the new value. The flag is
// cleared first so that a match from an earlier record cannot change this one.
void TReferencementParGenre::Transformer(void* AContenu, const TFonctionTransformation& AFonction)
{
  FAvecTransfo = false;
  TImplReferencement::Transformer(AContenu, AFonction);
  if (FAvecTransfo) static_cast<std::uint8_t*>(AContenu)[FChampGenre->Offset()] = FGenreCibleTransfo;
}

// Identical classes match without touching the genre. Otherwise B is searched among the genre
// tables, and the match is recorded for Transformer as a side effect. If several genres lead to
// tables of class B, the lowest slot is taken.
bool TReferencementParGenre::CorrespondClasse(const std::type_info& A, const std::type_info& B)
{
  if (A == B) return true;
  for (std::size_t g = 0; g < FTables.size(); ++g)
    if (FTables[g] && typeid(*FTables[g]) == B)
    {
      FGenreCibleTransfo = static_cast<std::uint8_t>(g);
      FAvecTransfo = true;
      return true;
    }
  return false;
}

bool TReferencementParGenre::EstAutoReference()
{
  return std::find(FTables.begin(), FTables.end(), FTable) != FTables.end();
}

void TReferencementParGenre::Enregistrer()
{
  for (TXiClientServeur_* t : TablesCibles()) t->AjouterReferencant(this);
}

// A table can serve several genres; it is listed once here, and genres without a table are
// skipped.
std::vector<TXiClientServeur_*> TReferencementParGenre::TablesCibles()
{
  std::vector<TXiClientServeur_*> r;
  for (TXiClientServeur_* t : FTables)
    if (t && std::find(r.begin(), r.end(), t) == r.end()) r.push_back(t);
  return r;
}

void TReferencementParGenre::LibererValeursInterdites()
{
  for (TListeValInterdites*& c : FValsInterdites) LibererChaine(c);
  LibererChaine(FHorsGenre);
}

// Several genres may lead to the same table, so the index is searched once for each of them. If
// genres 1 and 3 both designate ATableDest, the keys (1, v) and (3, v) are looked up and their
// results joined. An article has one genre, so it cannot come out of both.
std::vector<std::uint32_t> TReferencementParGenre::ListeNumerosReferencant(TXiClientServeur_* ATableDest,
                                                                           std::uint32_t ANumeroArticle,
                                                                           bool AIgnorerAutoreference)
{
  std::vector<std::uint32_t> r;
  if (!ATableDest) return r;
  const std::uint32_t propre = AIgnorerAutoreference && ATableDest == FTable ? ANumeroArticle : 0;
  const std::uint32_t v = ValeurCherchee(ATableDest, ANumeroArticle);
  if (v == 0) return r;
  TTamponTemporaire tampon(*FTable);
  EcrireValeur(tampon.Get(), v);
  for (std::int32_t g = 0; g < FMaxValGenre; ++g)
  {
    if (FTables[static_cast<std::size_t>(g)] != ATableDest) continue;
    // The same buffer serves each search: the value stays in place and only the genre byte
    // changes.
    static_cast<std::uint8_t*>(tampon.Get())[FChampGenre->Offset()] = static_cast<std::uint8_t>(g);
    for (std::uint32_t n : FIndexRecherche_->NumerosPourCle(tampon.Get(), FNbChamps))
      if (n != propre) r.push_back(n);
  }
  return r;
}

// Returns a reference to the head of a list, so a genre beyond the table list also needs a real
// one: FHorsGenre.
TListeValInterdites*& TReferencementParGenre::ValeursInterdites(const void* AContenu)
{
  const std::uint8_t g = Genre(AContenu);
  return g < FMaxValGenre ? FValsInterdites[g] : FHorsGenre;
}

std::string TReferencementParGenre::NomCible() const { return "Table du genre " + FChampGenre->NomChamp(); }

// Each slot that holds the table is cleared, as it may serve several genres. The slots stay in
// place because their position is the genre.
void TReferencementParGenre::OublierTable(TXiClientServeur_* ATable)
{
  std::replace(FTables.begin(), FTables.end(), ATable, static_cast<TXiClientServeur_*>(nullptr));
}

// ---------------------------------------------------------------------------
// Enciphered strings.

IChiffreur* TComparateurChaineChiffreeXi::Chiffreur()
{
  // The cipher is asked for at each comparison, so one assigned or replaced after the comparer was
  // built is taken into account. The member holds a reference that keeps the object alive while
  // the raw pointer is in use.
  FChiffreur = FXi.GetChiffreur(FSensibiliteDonnees);
  return FChiffreur.get();
}

std::int32_t TComparateurChaineChiffreeXi::Comparer(const void* A, const void* B)
{
  // Both field types hold one byte array; only the cipher differs.
  if (FSensibiliteDonnees == SD_Sensible)
  {
    const auto& a = *static_cast<const TypeChaineChiffreeSensible*>(A);
    const auto& b = *static_cast<const TypeChaineChiffreeSensible*>(B);
    // Two empty values are equal without a cipher, so records with blank fields can be compared
    // before one is assigned. As soon as one side has content, Chiffreur is called, and it throws
    // if there is none.
    if (a.FValeurChiffree.empty() && b.FValeurChiffree.empty()) return 0;
    return TypeChaineChiffreeSensible::Comparer_(a, b, Chiffreur());
  }
  const auto& a = *static_cast<const TypeChaineChiffree*>(A);
  const auto& b = *static_cast<const TypeChaineChiffree*>(B);
  if (a.FValeurChiffree.empty() && b.FValeurChiffree.empty()) return 0;
  return TypeChaineChiffree::Comparer_(a, b, Chiffreur());
}

// ---------------------------------------------------------------------------
// Table.

TXiClientServeur_::TXiClientServeur_(const TDescriptionArticle& ADescription, TypeModeIndexation AModeIndexIdent)
    : TCustomXi(ADescription), FModeIndexIdent(AModeIndexIdent)
{
  // The Ident field is recognised by its name and must also be a 32-bit unsigned integer;
  // otherwise the table keeps no Ident field.
  TInfosChamps* infos = GetInfosChamps();
  TInfoChamp* ident = infos ? infos->GetInfoChamp("Ident") : nullptr;
  if (ident && ident->TypeInfo() == TypeInfo<std::uint32_t>())
  {
    FInfoChampIdent = ident;
    FOffsetIdent = ident->Offset();
  }
  if (infos)
    for (TInfoChamp* c : infos->GetListeChamps())
    {
      // A comparer already set on the field is kept. Enciphered fields without one receive theirs
      // here, since IndexRecherche refuses fields that have no comparer.
      if (c->Comparateur()) continue;
      if (c->TypeInfo() == TypeInfo<TypeChaineChiffree>())
        c->SetComparateur(TRef<IComparateurNonType>(NouveauRef<TComparateurChaineChiffreeXi>(*this, SD_Normale)));
      else if (c->TypeInfo() == TypeInfo<TypeChaineChiffreeSensible>())
        c->SetComparateur(TRef<IComparateurNonType>(NouveauRef<TComparateurChaineChiffreeXi>(*this, SD_Sensible)));
    }
}

// Links are cut in both directions. Once a target has been forgotten, TablesCibles no longer
// returns it, so the second loop does not reach a table destroyed earlier. References from this
// table to itself are skipped, as both ends disappear together.
TXiClientServeur_::~TXiClientServeur_()
{
  // References of other tables that reach this one, and the destinations of this
  // table's own references, must not keep a pointer to what goes away.
  for (TImplReferencement* r : std::vector<TImplReferencement*>(FReferencant))
    if (r->Proprietaire() != this) r->OublierTable(this);
  for (auto& r : FReferencements)
    for (TXiClientServeur_* t : r->TablesCibles())
      if (t != this) t->RetirerReferencant(r.get());
}

TComparateurContenu_ TXiClientServeur_::ComparaisonIdent() const
{
  // The field's own comparer, as the index would take it at its creation, is the
  // Cardinal one: no program code runs between the table's fields and its ident index.
  if (!FInfoChampIdent) return {};
  return TComparaisonCardinal{static_cast<std::size_t>(FOffsetIdent)};
}

// FIndexIdent also decides whether the table handles Idents at all: while it is null, reading an
// Ident gives 0, writing one does nothing and CreerArticle takes none from the counter.
void TXiClientServeur_::InitialiserIndexIdent()
{
  switch (ModeIndexIdent())
  {
    case modeUnique: FIndexIdent = CreerIndexIdent(true); break;
    case modeNonUnique: FIndexIdent = CreerIndexIdent(false); break;
    default: FIndexIdent = nullptr; break;
  }
}

std::int32_t TXiClientServeur_::QueryInterface(const TGUID& AIID, void** AObj)
{
  if (AIID == IXiClientServeur::IID)
  {
    *AObj = static_cast<IXiClientServeur*>(this);
    return 0;
  }
  if (AIID == IInterface::IID)
  {
    *AObj = static_cast<IInterface*>(static_cast<IXiClientServeur*>(this));
    return 0;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

// CopierEtat casts the state it receives to TEtatXiCS without checking, so a class that overrides
// this must return a type derived from it.
std::unique_ptr<TEtatXi> TXiClientServeur_::CreerEtat() const { return std::make_unique<TEtatXiCS>(); }

// Saves or restores the Ident counter together with the base state, so undoing a transaction also
// puts the counter back.
void TXiClientServeur_::CopierEtat(TEtatXi& AEtat, bool AVersEtat)
{
  TCustomXi::CopierEtat(AEtat, AVersEtat);
  auto& e = static_cast<TEtatXiCS&>(AEtat);
  if (AVersEtat)
    e.CompteurIdent = FCompteurIdent;
  else
    FCompteurIdent = e.CompteurIdent;
}

void TXiClientServeur_::DeclarerReferencements(std::int32_t) {}

void TXiClientServeur_::LibererValeursInterditesReferences()
{
  for (auto& r : FReferencements) r->LibererValeursInterdites();
}

// ---------------------------------------------------------------------------
// Idents.

std::uint32_t TXiClientServeur_::IdentDeContenu(const void* AContenu) const
{
  if (!FIndexIdent) return 0;
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(AContenu) + FOffsetIdent, sizeof v);
  return v;
}

void TXiClientServeur_::FixerIdentContenu(void* AContenu, std::uint32_t AIdent) const
{
  if (FIndexIdent) std::memcpy(static_cast<std::byte*>(AContenu) + FOffsetIdent, &AIdent, sizeof AIdent);
}

// The result is 0 for a table without Ident index, for a missing article and for an article whose
// Ident is 0.
std::uint32_t TXiClientServeur_::IdentDeNumero(std::uint32_t ANumero) const
{
  if (!FIndexIdent) return 0;
  const void* c = Contenu(ANumero);
  return c ? IdentDeContenu(c) : 0;
}

// Zero passes through as the null reference; any other number must lead to an article with an
// Ident, or an exception is thrown.
std::uint32_t TXiClientServeur_::IdentDeNumeroObligatoire(std::uint32_t ANumero) const
{
  if (ANumero == 0) return 0;
  const std::uint32_t r = IdentDeNumero(ANumero);
  if (r == 0) throw EExceptionArticleInexistant(this, ANumero);
  return r;
}

// The index compares whole records, so the Ident is placed at its offset in a temporary one that
// serves as the key. The result is 0 when the Ident is not found or the table has no Ident index.
std::uint32_t TXiClientServeur_::NumeroDeIdent(std::uint32_t AIdent)
{
  if (!FIndexIdent) return 0;
  TTamponTemporaire tampon(*this);
  std::memcpy(static_cast<std::byte*>(tampon.Get()) + FOffsetIdent, &AIdent, sizeof AIdent);
  return FIndexIdent->PremierNumeroPourCle(tampon.Get(), 0);
}

std::uint32_t TXiClientServeur_::NumeroDeIdentObligatoire(std::uint32_t AIdent)
{
  if (AIdent == 0) return 0;
  const std::uint32_t r = NumeroDeIdent(AIdent);
  if (r == 0) throw EExceptionArticleInexistant(this, AIdent);
  return r;
}

std::uint32_t TXiClientServeur_::ProchainIdent()
{
  // The counter is part of the transaction's state: the snapshot comes before the change.
  ActiverTransaction();
  // The counter holds the last Ident given out, so it is incremented before use: a counter at 41
  // gives 42.
  return ++FCompteurIdent;
}

void TXiClientServeur_::SetCompteurIdent(std::uint32_t AValeur)
{
  // The transaction is activated before the assignment, as in ProchainIdent, so that its snapshot
  // holds the old value.
  ActiverTransaction();
  FCompteurIdent = AValeur;
}

std::vector<std::uint32_t> TXiClientServeur_::ListeNumerosParIdent()
{
  return FIndexIdent ? FIndexIdent->ListeNumeros() : std::vector<std::uint32_t>{};
}

// ---------------------------------------------------------------------------
// Checks and checked operations.

bool TXiClientServeur_::VerifierValeurs(const void* AContenu, const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh,
                                        std::int32_t ALimite)
{
  if (!TCustomXi::VerifierValeurs(AContenu, AChamps, AHigh, ALimite)) return false;
  // AHigh is the last index, and a positive ALimite shortens the list further. AHigh 4 means five
  // fields; with ALimite 2 only the first two count, while ALimite 0 sets no limit.
  std::int32_t n = AHigh + 1;
  if (ALimite > 0 && ALimite < n) n = ALimite;
  const auto fin = AChamps.begin() + std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(AChamps.size()));
  for (auto& r : FReferencements)
  {
    // A reference is checked only if its field is among those supplied, since the rest of the
    // record may not be filled in.
    if (std::find(AChamps.begin(), fin, r->Champ()) == fin) continue;
    // The zero let through is the field's own: an Ident that designates nothing also
    // resolves to 0, and is refused like any unknown value.
    if (!r->EstValide(AContenu, true) &&
        !(OptionsLibrairies.xi.autoriseZeroDansMasqueRecherche && r->Valeur(AContenu) == 0 &&
          r->NumeroReference(AContenu) == 0))
      return false;
  }
  return true;
}

// Forbidden values count here, unlike in VerifierValeurs, because the content is about to be
// stored.
std::vector<TImplReferencement*> TXiClientServeur_::ReferencementsInvalides(const void* AContenu)
{
  std::vector<TImplReferencement*> r;
  for (auto& x : FReferencements)
    if (!x->EstValide(AContenu, false)) r.push_back(x.get());
  return r;
}

void TXiClientServeur_::VerifierReferences(const void* AContenu)
{
  std::vector<TImplReferencement*> r = ReferencementsInvalides(AContenu);
  if (!r.empty()) throw EExceptionReferencementInvalide(std::move(r));
}

// References are checked first, so invalid content consumes no Ident. With a delegate, the
// creation is handed over before any Ident is taken here. Otherwise the Ident is written into the
// caller's record, where it remains even if the addition fails. The method returns a nonzero
// number or throws.
std::uint32_t TXiClientServeur_::CreerArticle(void* AContenu)
{
  VerifierReferences(AContenu);
  if (FDelegue) return FDelegue->Creer(AContenu);
  const bool avecIdent = FIndexIdent != nullptr;
  const std::uint32_t ident = avecIdent ? ProchainIdent() : 0;
  if (avecIdent) FixerIdentContenu(AContenu, ident);
  // A refused or failed addition gives its Ident back, unless a hook took later ones meanwhile.
  auto rendreIdent = [&] {
    // With the counter at 41, this creation takes 42. On failure it returns to 41 if it still
    // reads 42 and no article carries Ident 42. If a hook has meanwhile taken 43, the counter
    // stays there and 42 is left unused, since going back would hand out 43 a second time. The
    // index is consulted because an exception may come after the article has entered the table.
    if (avecIdent && FCompteurIdent == ident && NumeroDeIdent(ident) == 0) --FCompteurIdent;
  };
  std::uint32_t n;
  try
  {
    n = Ajouter(AContenu);
  }
  catch (...)
  {
    rendreIdent();
    throw;
  }
  if (n != 0) return n;
  rendreIdent();
  // Ajouter reports a refusal by returning 0, which becomes an exception here so that callers have
  // one kind of failure to handle.
  throw EExceptionCreationImpossible(this);
}

// Checks run before the delegate is called, so a handed-over modification has passed them too.
// Failures are reported by exceptions, each with its own class: missing article, invalid
// references, changed Ident, refusal by the table.
bool TXiClientServeur_::ModifierArticle(std::uint32_t ANumero, const void* AContenu)
{
  const void* ancien = Contenu(ANumero);
  if (!ancien) throw EExceptionArticleInexistant(this, ANumero);
  std::vector<TImplReferencement*> invalides;
  // Only references whose value changes are checked. An article whose target has become forbidden
  // can thus still be modified in its other fields.
  for (auto& r : FReferencements)
    if (!r->MemeValeur(ancien, AContenu) && !r->EstValide(AContenu, false)) invalides.push_back(r.get());
  if (!invalides.empty()) throw EExceptionReferencementInvalide(std::move(invalides));
  // Without an Ident index both sides are 0 and the comparison passes.
  if (IdentDeNumero(ANumero) != IdentDeContenu(AContenu)) throw EExceptionModificationIdent();
  if (FDelegue) return FDelegue->Modifier(ANumero, AContenu);
  if (!ModifierAvecControle(ANumero, AContenu, cmReferencesValides)) throw EExceptionModificationImpossible();
  return true;
}

// The direct path, without the exceptions of ModifierArticle: a refusal comes back as false.
bool TXiClientServeur_::Modifier(std::uint32_t ANumero, const void* AContenu)
{
  return ModifierAvecControle(ANumero, AContenu, cmAucun);
}

bool TXiClientServeur_::ModifierAvecControle(std::uint32_t ANumero, const void* AContenu, std::uint8_t AControles)
{
  if (ModificationPermise(ANumero, AContenu, AControles)) return TCustomXi::Modifier(ANumero, AContenu);
  RefuserSansHook(RES_MODIFICATION_REFUSEE);
  return false;
}

// Decides without changing anything. Unless AControles contains cmReferencesValides, a changed
// reference is refused even if its new value is valid; with it, the new value must pass EstValide.
// A changed Ident is refused unless cmIdent is set.
bool TXiClientServeur_::ModificationPermise(std::uint32_t ANumero, const void* AContenu, std::uint8_t AControles)
{
  // A missing article is let through so that the base table's Modifier runs and reports the error
  // itself.
  const void* ancien = Contenu(ANumero);
  if (!ancien) return true;  // the table answers -4
  // The first per-number check guards changes, the second deletions.
  if (!AutoriseNumero1(ANumero)) return false;
  for (auto& r : FReferencements)
    if (!r->MemeValeur(ancien, AContenu) && (!(AControles & cmReferencesValides) || !r->EstValide(AContenu, false)))
      return false;
  return (AControles & cmIdent) || IdentDeContenu(ancien) == IdentDeContenu(AContenu);
}

// Each number is authorised, then the references are checked, and only then does the deletion
// start, so a refusal at either stage leaves the articles in place. AHigh is the index of the last
// number.
bool TXiClientServeur_::SupprimerArticles(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  for (std::int32_t i = 0; i <= AHigh; ++i)
    if (!AutoriseNumero2(ANumeros[i]))
    {
      RefuserSansHook(RES_SUPPRESSION_REFUSEE);
      return false;
    }
  VerifierSuppression(ANumeros, AHigh);
  if (FDelegue)
  {
    FDelegue->Supprimer(ANumeros, AHigh);
    return true;
  }
  return Supprimer(ANumeros, AHigh);
}

// Throws if an article that is to stay still points to one being deleted. A single number needs no
// set: EstReference already leaves out an article that points to itself.
void TXiClientServeur_::VerifierSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  if (AHigh < 0) return;
  if (AHigh == 0)
  {
    if (ANumeros[0] != 0 && EstReference(ANumeros[0]))
      throw EExceptionReferencementArticleSurSuppression(this, ANumeros[0], FReferencant);
    return;
  }
  // Articles of this table deleted in the same call may reference each other.
  std::vector<std::uint32_t> ensemble;
  // The set is built only if a reference of this table can point to the table itself, and sorted
  // for the binary search below. When 4 and 7 are deleted together, 7 pointing to 4 is no
  // obstacle, but 9 pointing to 4 is.
  for (TImplReferencement* r : FReferencant)
    if (r->EstAutoReference())
    {
      ensemble.assign(ANumeros, ANumeros + AHigh + 1);
      std::sort(ensemble.begin(), ensemble.end());
      break;
    }
  for (TImplReferencement* r : FReferencant)
    for (std::int32_t i = 0; i <= AHigh; ++i)
      for (std::uint32_t x : r->ListeNumerosReferencant(this, ANumeros[i], true))
        if (r->Proprietaire() != this || !std::binary_search(ensemble.begin(), ensemble.end(), x))
          throw EExceptionReferencementArticleSurSuppression(this, ANumeros[i], FReferencant);
}

// Counts per reference, not per article: an article with two fields pointing to ANumero counts
// twice. An article pointing to itself is not counted.
std::int32_t TXiClientServeur_::NombreReferences(std::uint32_t ANumero)
{
  std::int32_t n = 0;
  for (TImplReferencement* r : FReferencant)
    n += static_cast<std::int32_t>(r->ListeNumerosReferencant(this, ANumero, true).size());
  return n;
}

// Stops at the first reference that finds something, where NombreReferences would go through them
// all.
bool TXiClientServeur_::EstReference(std::uint32_t ANumero)
{
  for (TImplReferencement* r : FReferencant)
    if (!r->ListeNumerosReferencant(this, ANumero, true).empty()) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Declaring references.

void TXiClientServeur_::AjouterReferencementsSimples(const std::string& AMotifChamp, TXiClientServeur_* ATableDest,
                                                     bool ANullAutorise)
{
  // One reference is created for each field that matches the pattern; a pattern without a match
  // declares nothing and raises no error here.
  for (TInfoChamp* c : GetInfosChamps()->GetChamps(AMotifChamp))
    AjouterReferencement(new TReferencementSimple(*this, c, ATableDest, ANullAutorise));
}

void TXiClientServeur_::AjouterReferencementsParGenre(PTypeInfo ATypeGenre, bool AParIdent, const std::string& AMotifChamp,
                                                      const std::string& AChampGenre, bool ANullAutorise)
{
  // The genre field is shared by all the references created here. If the name is unknown, the
  // constructor of the first reference throws.
  TInfoChamp* genre = GetInfosChamps()->GetInfoChamp(AChampGenre);
  for (TInfoChamp* c : GetInfosChamps()->GetChamps(AMotifChamp))
    AjouterReferencement(new TReferencementParGenre(*this, c, genre, ATypeGenre, AParIdent, ANullAutorise));
}

// Takes ownership of the reference. It is stored before it registers, because the target tables
// keep plain pointers to it and rely on this table's destructor to withdraw them.
void TXiClientServeur_::AjouterReferencement(TImplReferencement* AReferencement)
{
  FReferencements.emplace_back(AReferencement);
  AReferencement->Enregistrer();
}

void TXiClientServeur_::AjouterReferencant(TImplReferencement* AReferencement)
{
  // Registering twice would make NombreReferences count the same articles twice.
  if (std::find(FReferencant.begin(), FReferencant.end(), AReferencement) == FReferencant.end())
    FReferencant.push_back(AReferencement);
}

void TXiClientServeur_::RetirerReferencant(TImplReferencement* AReferencement)
{
  FReferencant.erase(std::remove(FReferencant.begin(), FReferencant.end(), AReferencement), FReferencant.end());
}

// An existing index on the same fields is reused, so several references can share one. AHigh is
// the index of the last field used. A field without a comparer is refused before creation, since
// an index could not order its values.
TIndexComparaison_& TXiClientServeur_::IndexRecherche(const std::vector<TInfoChamp*>& AChamps, std::int32_t AHigh)
{
  if (TIndexComparaison_* i = TIndexComparaison_::TrouverIndexPourChamps(*this, AChamps, AHigh)) return *i;
  for (std::int32_t k = 0; k <= AHigh; ++k)
    if (!AChamps[static_cast<std::size_t>(k)]->Comparateur())
      throw EExceptionErreurCreationIndex(
          Format("Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ",
                 {AChamps[static_cast<std::size_t>(k)]->NomChamp()}));
  return TIndexComparaison_::CreerIndexPourChamps(*this, TComparateurChamps::CreerDepuisInfosChamps(AChamps, AHigh));
}

// ---------------------------------------------------------------------------
// Ciphers.

TRef<IChiffreur> TXiClientServeur_::GetChiffreur(TypeSensibiliteDonnees ASensibilite)
{
  TRef<IChiffreur> c;
  // A missing base cipher and a base that has no cipher for this level end in the same exception,
  // so callers receive a non-null reference.
  if (FChiffreurBase) c = FChiffreurBase->GetChiffreur(1, static_cast<std::int32_t>(ASensibilite));
  if (!c) throw Exception(LoadResString(ChiffreurBase_RS_ChiffreurNonAssigne));
  return c;
}

// The sensitivity level chooses the cipher and is not passed to Create, so DechiffrerChaine has to
// be called with the same level.
TypeChaineChiffree TXiClientServeur_::ChiffrerChaine(const std::string& AValeur, TypeSensibiliteDonnees ASensibilite)
{
  return TypeChaineChiffree::Create(AValeur, GetChiffreur(ASensibilite).get());
}

std::string TXiClientServeur_::DechiffrerChaine(const TypeChaineChiffree& AValeur, TypeSensibiliteDonnees ASensibilite)
{
  return AValeur.Valeur(GetChiffreur(ASensibilite).get());
}

std::string TXiClientServeur_::NomClasse() const { return NomClasseTable(this); }

// Gives for example "TClients (12 articles)", the text that a failed creation adds to its message
// in debug mode.
std::string TXiClientServeur_::ToString() const
{
  return NomClasse() + " (" + std::to_string(NombreArticles()) + " articles)";
}
