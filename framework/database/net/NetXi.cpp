/*
 * Acts both as the persistence of one client-server table and as the reader and writer of its
 * section. Checked changes reach it through the delegate the constructor installs, and run between
 * the Avant and Apres hooks. For a save, Serialiser settles the article count that EcrirePreambule
 * writes; for a load, LirePreambule restores that count and LireContenu reads as many articles
 * through one shared buffer. Errors limited to one article are gathered in a result, whereas a
 * loss of place in the stream raises an exception and ends the section.
 */
#include "framework/database/net/NetXi.h"

#include <algorithm>
#include <typeindex>

#include "framework/core/Format.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/XiCS.h"

KV_CLASSE_IMPL(TNetXi)
KV_CLASSE_IMPL(TActionPostLectureArticle)
KV_CLASSE_IMPL(TPersistanceBidonPourIdentsAuto)
KV_CLASSE_IMPL(TNetXiTrans)
KV_CLASSE_IMPL_CREABLE(EExceptionResultatBase, &KvCreerException<EExceptionResultatBase>)
KV_CLASSE_IMPL_CREABLE(TErreurAbandonLectureArticle, &KvCreerObjet<TErreurAbandonLectureArticle>)

namespace
{
TRef<IResultat> ErreurXi(const std::string& AMessage) { return NouveauRef<TErreur>(AMessage); }

// Releases the table's temporary buffer whatever happens to the article.
struct TBufferTemporaire
{
  TCustomXi* Table;
  void* Buffer;
  explicit TBufferTemporaire(TCustomXi* ATable) : Table(ATable), Buffer(ATable ? ATable->AllouerBufferTemporaire(true) : nullptr) {}
  ~TBufferTemporaire()
  {
    if (Table) Table->LibererBufferTemporaire(Buffer, true);
  }
  // Copying is forbidden because two destructors would release the same buffer.
  TBufferTemporaire(const TBufferTemporaire&) = delete;
  TBufferTemporaire& operator=(const TBufferTemporaire&) = delete;
};

// Empties the encryption stream on every path out.
struct TViderFlux
{
  TMemoryStream* Flux;
  ~TViderFlux()
  {
    if (Flux) Flux->Clear();
  }
};
}  // namespace

// The table's persistence: every checked change of the table comes to its net table.
class TPersistanceNetXi : public TInterfacedObject, public virtual IDelegueModificationsXi, public virtual IPersistanceXi
{
  KV_CLASSE(TPersistanceNetXi, TInterfacedObject)
  KV_INTERFACES(IDelegueModificationsXi, IPersistanceXi)
  explicit TPersistanceNetXi(TNetXi& ANetXi) : FNetXi(ANetXi) {}
  std::uint32_t Creer(const void* AContenu) override { return FNetXi.Creer(AContenu); }
  bool Modifier(std::uint32_t ANumero, const void* AContenu) override { return FNetXi.Modifier(ANumero, AContenu); }
  void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) override { FNetXi.Supprimer(ANumeros, AHigh); }
  std::string NomPersistance() override { return FNetXi.NomPersistance(); }

private:
  // A plain reference: the delegate is usable only while its net table lives, which is why ~TNetXi
  // takes it off the table.
  TNetXi& FNetXi;
};
KV_CLASSE_IMPL(TPersistanceNetXi)

TNetXi::TNetXi(IInterface* ABase, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
               std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
    : TCustomNetTable(ABase, std::move(ANom), std::move(AVersion), std::move(AInfosArticle)),
      FTable(ATable),
      FArticlesParBloc(std::max<std::uint32_t>(1, 16384 / (ATailleMoyenne + 4)))
{
  // Without a base FNotifieur stays empty, and the change methods skip the notification.
  if (ABase) FNotifieur = Supports<INotifieurModificationBase>(ABase);
  // A base without local persistence leaves its tables' changes to others.
  const bool sansPersistanceLocale = InfosBase() && (InfosBase()->OptionsCreation() & 1) != 0;
  if (FTable && !sansPersistanceLocale)
  {
    // A reference is kept here as well, so that the destructor can tell whether the table still
    // uses this delegate or has been given another.
    FPersistance = NouveauRef<TPersistanceNetXi>(*this);
    FTable->SetDelegueModifications(FPersistance);
  }
}

TNetXi::~TNetXi()
{
  // FPersistance is set only when there is a table, so FTable needs no test of its own. A delegate
  // installed later by someone else is left in place.
  if (FPersistance && FTable->GetDelegueModifications().get() == FPersistance.get()) FTable->SetDelegueModifications(nullptr);
}

namespace
{
[[noreturn]] void LeverRefus(const TResourceString& ATexte, const std::string& ANom, TXiClientServeur_& ATable)
{
  std::string message = Format(LoadResString(ATexte), {ANom});
  // The refusing hook is read from the table's last refusal, so this must run right after the
  // failed call, before another change of the table. A null hook, or one that is not a comparison
  // index, leaves the message without a suffix.
  if (const auto* index = dynamic_cast<const TIndexComparaison_*>(ATable.DernierHookRefusant())) message += " - " + index->ToString();
  throw EExceptionResultatBase(ErreurNet(message));
}
}  // namespace

std::uint32_t TNetXi::Creer(const void* AContenu)
{
  // The table hands over the caller's record, which its checked creation writes the ident into.
  void* contenu = const_cast<void*>(AContenu);
  // The ident is only provisional here: the counter moves after Ajouter has succeeded. With the
  // counter at 41 the article gets 42; if a hook raises or the table refuses, the counter stays at
  // 41 and the next creation tries 42 again.
  const std::uint32_t ident = FTable->CompteurIdent() + 1;
  FTable->FixerIdentContenu(contenu, ident);
  AvantCreation(contenu);
  const std::uint32_t n = FTable->Ajouter(contenu);
  if (n == 0) LeverRefus(NetXi_RS_CreationImpossible_S, Nom(), *FTable);
  FTable->SetCompteurIdent(ident);
  SurCreation(n);
  if (FNotifieur) FNotifieur->NotifierModification();
  ApresCreation(n);
  // The article is read back last, after SurCreation and ApresCreation, so that the caller's
  // record reflects what the table holds once the hooks have run.
  FTable->LireArticle(n, contenu);
  return n;
}

bool TNetXi::Modifier(std::uint32_t ANumero, const void* AContenu)
{
  // This hook runs before the table's own check, so a modification announced here may still be
  // refused. ApresModification is reached only when the table accepted it.
  AvantModification(ANumero, AContenu);
  if (!FTable->ModifierAvecControle(ANumero, AContenu, TXiClientServeur_::cmReferencesValides))
    LeverRefus(NetXi_RS_ModificationImpossible_S, Nom(), *FTable);
  SurModification(ANumero);
  if (FNotifieur) FNotifieur->NotifierModification();
  ApresModification(ANumero);
  return true;
}

void TNetXi::Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  AvantSuppression(ANumeros, AHigh);
  // Unlike SurCreation and SurModification, this hook comes before the table operation, while the
  // articles are still there to be consulted. It may therefore run for a deletion that the table
  // then refuses.
  SurSuppression(ANumeros, AHigh);
  if (!FTable->Supprimer(ANumeros, AHigh)) LeverRefus(NetXi_RS_SuppressionImpossible_S, Nom(), *FTable);
  if (FNotifieur) FNotifieur->NotifierModification();
  ApresSuppression(ANumeros, AHigh);
}

// ---------------------------------------------------------------------------

void TNetXiTrans::AvantCreation(void* AContenu)
{
  // No article number exists yet, so the event carries the record alone, with an empty number
  // list.
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opAvantCreation, {}, {AContenu});
}
void TNetXiTrans::ApresCreation(std::uint32_t ANumero)
{
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opApresCreation, {ANumero}, {});
}
void TNetXiTrans::AvantModification(std::uint32_t ANumero, const void* AContenu)
{
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opAvantModification, {ANumero}, {AContenu});
}
void TNetXiTrans::ApresModification(std::uint32_t ANumero)
{
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opApresModification, {ANumero}, {});
}
void TNetXiTrans::AvantSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  // AHigh is the index of the last number, not a count: 2 covers ANumeros[0] to ANumeros[2], and
  // -1 gives an empty range.
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opAvantSuppression, {ANumeros, ANumeros + AHigh + 1}, {});
}
void TNetXiTrans::ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  if (BaseXi()) BaseXi()->Publisher().NotifierOperationXi(Table(), opApresSuppression, {ANumeros, ANumeros + AHigh + 1}, {});
}

TRef<IResultat> TNetXiTrans::TraiterCommande(TCommandeModification* ACommande)
{
  // With no base of tables, no transaction manager or no current transaction this is nullptr, and
  // the command is applied at once.
  ITransactionNetBase* courante = BaseXi() && BaseXi()->GestionTransactions() ? BaseXi()->GestionTransactions()->GetTransactionCourante()
                                                                                : nullptr;
  if (courante)
  {
    // The outermost level processes the waiting commands once it ends.
    ITransactionBase* exterieure = courante;
    while (ITransactionBase* p = exterieure->GetTransactionParente()) exterieure = p;
    // With three nested levels the mark falls on the first one opened. The exception below is
    // raised whether or not that level could be marked, so the command is not applied here in
    // either case.
    if (TRef<ITransactionNetBase> t = Supports<ITransactionNetBase>(exterieure)) t->MarquerPourTraitementCommandes();
    throw EExceptionTraitementCommandeSousTransaction(NetXiTrans_RS_BaseEnTransaction);
  }
  return TNetXi::TraiterCommande(ACommande);
}

void TNetXi::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  if (GetEnvoiPartiel())
  {
    // Only idents that still have an article are written: the count says so, or the
    // reader would take the next section's bytes for the missing articles.
    FNombreArticlesSection = 0;
    for (std::uint32_t ident : FEnsembleEnvoiPartiel)
      if (FTable && FTable->NumeroDeIdent(ident) != 0) ++FNombreArticlesSection;
  }
  else
    FNombreArticlesSection = static_cast<std::uint32_t>(NombreArticles());
  // EcrirePreambule writes FNombreArticlesSection as it stands, so the count has to be settled
  // before handing over.
  TCustomNetTable::Serialiser(AFormateur, AFormat);
}

void TNetXi::SurActivationEnvoiPartiel()
{
  TCustomNetTable::SurActivationEnvoiPartiel();
  // The set starts empty in each partial sending: idents must be added after activation, since
  // those put in earlier are dropped here.
  FEnsembleEnvoiPartiel.clear();
}

void TNetXi::SurDesactivationEnvoiPartiel()
{
  FEnsembleEnvoiPartiel.clear();
  TCustomNetTable::SurDesactivationEnvoiPartiel();
}

TRef<IResultat> TNetXi::ApresLecture()
{
  TRef<IResultat> resultat = TCustomNetTable::ApresLecture();
  if (FTable && FBaseXi)
  {
    // The dereferenced pointer gives the dynamic class of the table, not TXiClientServeur_, so the
    // lookup is made for the concrete table.
    const std::type_index classe = typeid(*FTable);
    FBaseXi->CreerArticlesInitiaux(&classe, InfosBase() && InfosBase()->CommandesAutorisees());
  }
  if (FTable && FConvertisseurs)
  {
    TRef<IResultat> e = FConvertisseurs->TraiterPostTable(typeid(*FTable));
    if (e)
    {
      // The converters' error is first wrapped under a title naming this table, then joined to the
      // error already returned by the inherited step, or returned alone, so neither hides the
      // other.
      TRef<IResultat> sous;
      AjouterSousErreur(sous, Format(LoadResString(NetXi_RS_ErreurConvertisseursPostTable_S), {Nom()}), e.get());
      if (resultat)
        resultat->AjouterResultat(sous.get());
      else
        resultat = sous;
    }
  }
  return resultat;
}

TRef<IResultat> TNetXi::TraiterCommande(TCommandeModification* ACommande)
{
  if (auto* c = dynamic_cast<TCommandeModificationArticle*>(ACommande)) return c->AppliquerSurTable(*this);
  return TCustomNetTable::TraiterCommande(ACommande);
}

std::string TNetXi::NomClasseTable() { return FTable ? FTable->NomClasse() : std::string(); }

std::int32_t TNetXi::NombreArticles() { return FTable ? FTable->NombreArticles() : 0; }

std::string TNetXi::TexteArticleInexistantTable()
{
  return Format(LoadResString(NetXi_RS_ArticleInexistantTable_SS), {Nom(), ClassName()});
}

void TNetXi::ErreurConversionLecture(TRef<IResultat>& AErreur, const std::string& AMessage)
{
  AjouterSousErreur(AErreur, Format(LoadResString(NetXi_RS_ErreurConversionLecture_SS), {Nom(), ClassName()}),
                    ErreurXi(AMessage).get());
}

void TNetXi::ErreurConversionEcriture(TRef<IResultat>& AErreur, const std::string& AMessage)
{
  AjouterSousErreur(AErreur, Format(LoadResString(NetXi_RS_ErreurConversionEcriture_S), {Nom()}), ErreurXi(AMessage).get());
}

// ---------------------------------------------------------------------------
// Preamble

TRef<IResultat> TNetXi::EcrirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  if (!AFormateur) return {};
  // Both values are written even without a table, the ident then being 0, because LirePreambule
  // reads the two unconditionally.
  AFormateur->WriteCardinal(FTable ? FTable->CompteurIdent() : 0);
  AFormateur->WriteCardinal(FNombreArticlesSection);
  return {};
}

TRef<IResultat> TNetXi::LirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  if (!AFormateur) return {};
  const std::uint32_t dernierIdent = AFormateur->ReadCardinal();
  FNombreArticlesSection = AFormateur->ReadCardinal();
  if (FTable)
  {
    // Articles may only be loaded into an empty table; an empty section is accepted whatever the
    // table holds.
    if (FTable->NombreArticles() != 0 && FNombreArticlesSection != 0)
      throw EExceptionLectureFichier(ErreurNet(LoadResString(NetXi_RS_LectureTableNonVide)));
    // Restoring the stored counter keeps idents of deleted articles from being given again: if the
    // highest article is 40 but the counter was saved at 45, the next creation gets 46.
    FTable->SetCompteurIdent(dernierIdent);
  }
  // Each article takes at least its marker: a count beyond what remains is a damaged section.
  if (TStream* flux = AFormateur->GetStream())
  {
    const std::int64_t reste = flux->Restant();
    // A count of 100 needs at least 400 bytes. The count is widened to 64 bits before the product,
    // since a damaged value near the 32-bit limit would otherwise wrap to a small number and pass.
    if (static_cast<std::int64_t>(FNombreArticlesSection) * 4 > reste)
      throw EExceptionLectureFichier(ErreurNet(Format(LoadResString(NetXi_RS_CanaryNonVerifie_S), {Nom()})));
  }
  return {};
}

// ---------------------------------------------------------------------------
// Records

void TNetXi::EcrireEnregistrement(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, TConteneurParametre* ATampon)
{
  // The working stream must be empty for the next record, even when the conversion or the
  // enciphering raises; otherwise leftover bytes would be enciphered in front of that record.
  TViderFlux vider{FluxChiffrement()};
  try
  {
    if (InfosArticle().PersistanceChiffree)
    {
      // The plain record must use the encoding of the destination formatter. It is passed on only
      // when it differs from the last one given, which spares a call for each article.
      if (const TEncoding* encodage = AFormateur->GetEncoding(); encodage != FEncodageChiffrement)
      {
        FormateurChiffrement()->SetEncoding(encodage);
        FEncodageChiffrement = encodage;
      }
      SerialisateurArticle()->EcrireValeur(ATampon, FormateurChiffrement(), AFormat, false);
      if (!InfosArticle().ChiffreurBase) throw Exception(ChiffreurBase_RS_ChiffreurNonAssigne);
      // Enciphered straight from the working stream, into a buffer kept from one article to the next.
      InfosArticle().ChiffreurBase->Chiffrer(FChiffre, FluxChiffrement()->Octets(),
                                             static_cast<std::int32_t>(InfosArticle().SensibiliteDonnees));
      AFormateur->WriteBytes(FChiffre);
    }
    else
      SerialisateurArticle()->EcrireValeur(ATampon, AFormateur, AFormat, false);
  }
  catch (const EExceptionEcritureFichier&)
  {
    // Already of the type callers expect: rethrown untouched, so the handler below does not rewrap
    // it and reduce it to its message.
    throw;
  }
  catch (const Exception& e)
  {
    throw EExceptionEcritureFichier(ErreurNet(e.Message()));
  }
}

void TNetXi::LireEnregistrement(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, TConteneurParametre* ATampon)
{
  try
  {
    if (InfosArticle().PersistanceChiffree)
    {
      // A section read through a binary formatter deciphers each block where its stream
      // holds it (or from one kept buffer when the stream is not in memory).
      std::span<const std::uint8_t> chiffre;
      // The pointer is set by LireContenu and identifies this very formatter. A call with another
      // formatter takes the copying path, which leaves the block in FChiffre.
      if (FFormateurBinaireLu && AFormateur == static_cast<IFormatter*>(FFormateurBinaireLu))
        chiffre = FFormateurBinaireLu->ReadBytesSansCopie(FChiffre);
      else
      {
        FChiffre = AFormateur->ReadBytes();
        chiffre = FChiffre;
      }
      IChiffreurBase* chiffreur = InfosArticle().ChiffreurBase.get();
      if (!chiffreur) throw Exception(ChiffreurBase_RS_ChiffreurNonAssigne);
      // FClair only grows, to the longest block yet: the clear record is its first bytes.
      if (FClair.size() < chiffre.size()) FClair.resize(chiffre.size());
      const std::size_t clair =
          chiffreur->DechiffrerVers(FClair.data(), chiffre, 0, static_cast<std::int32_t>(InfosArticle().SensibiliteDonnees));
      if (!FFormateurClair)
      {
        FFluxClair = std::make_unique<TPointerStream>(nullptr, 0);
        FFormateurClair.reset(Nouveau<TBinaryFormatter>(FFluxClair.get(), false));
        FEncodageClair = FFormateurClair->GetEncoding();
      }
      // Aimed again for each record because the resize may have moved the buffer, and limited to
      // the deciphered length because the rest is stale. If FClair holds 96 bytes and this record
      // gives 41, only 41 can be read.
      FFluxClair->Cibler(FClair.data(), static_cast<std::int64_t>(clair));
      if (const TEncoding* encodage = AFormateur->GetEncoding(); encodage != FEncodageClair)
      {
        FFormateurClair->SetEncoding(encodage);
        FEncodageClair = encodage;
      }
      SerialisateurArticle()->LireValeur(ATampon, FFormateurClair.get(), AFormat, false);
      // A block is one whole record. Bytes left over are the sign of a block deciphered
      // under a key that is not its own, whose padding happened to look valid: no key
      // check is stored with the data, so the record's own length is the check.
      if (FFluxClair->Restant() != 0) throw EExceptionChiffrement();
    }
    else
      SerialisateurArticle()->LireValeur(ATampon, AFormateur, AFormat, false);
  }
  catch (const std::exception&)
  {
    // The section cannot be followed past a record that does not read.
    throw EExceptionLectureFichier(TRef<IResultat>());
  }
}

// ---------------------------------------------------------------------------
// Content

TRef<IResultat> TNetXi::EcrireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, std::uint32_t ANumero)
{
  const void* contenu = FTable->Contenu(ANumero);
  if (!contenu)
  {
    AFormateur->WriteCardinal(MarqueurArticleNonEcrit);
    return ErreurXi(LoadResString(NetXi_RS_EcritureArticleInexistant));
  }
  TRef<IResultat> erreur;
  try
  {
    const std::uint32_t ident = FTable->IdentDeContenu(contenu);
    // An article with a local ident is not written: it becomes an error and takes the not-written
    // marker.
    if (TXiClientServeur_::EstIdentLocal(ident))
      erreur = ErreurXi(LoadResString(NetXi_RS_ArticleLocal) + FTable->NomClasse());
    else
      erreur = EcrireArticleDansTampon(contenu, TamponArticle(), 1, ANumero);
  }
  catch (const EExceptionSerialisationArticle& e)
  {
    erreur = e.Resultat() ? e.Resultat() : ErreurXi(e.Message());
  }
  catch (const Exception& e)
  {
    erreur = ErreurXi(LoadResString(NetXi_RS_ExceptionEgal) + e.Message());
  }
  // The conversion is finished in memory before the marker goes out, so a failed article can still
  // be marked as not written. Once the written marker is out there is no way back, and a failure
  // in EcrireEnregistrement has to raise.
  AFormateur->WriteCardinal(erreur ? MarqueurArticleNonEcrit : MarqueurArticleEcrit);
  if (!erreur) EcrireEnregistrement(AFormateur, AFormat, TamponArticle());
  return erreur;
}

TRef<IResultat> TNetXi::EcrireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  if (!AFormateur || !FTable) return {};
  TRef<IResultat> resultat;
  const std::string titre = Format(LoadResString(NetXi_RS_ErreurEcritureTable_S), {Nom()});
  if (GetEnvoiPartiel())
  {
    for (std::uint32_t ident : FEnsembleEnvoiPartiel)
    {
      const std::uint32_t n = FTable->NumeroDeIdent(ident);
      // Skips the same idents that Serialiser left out of the count, so the table must not change
      // between the two.
      if (n != 0) AjouterSousErreur(resultat, titre, EcrireArticle(AFormateur, AFormat, n).get());
    }
    return resultat;
  }
  std::uint32_t ecrits = 0;
  for (std::uint32_t n : FTable->ListeNumerosParIdent())
  {
    // Articles that fail are counted too, since they still occupy a marker in the section. The
    // comparison after the loop thus detects a table whose article list changed after Serialiser
    // counted it, not conversion errors.
    AjouterSousErreur(resultat, titre, EcrireArticle(AFormateur, AFormat, n).get());
    ++ecrits;
  }
  if (ecrits != FNombreArticlesSection)
    throw EExceptionEcritureFichier(ErreurNet(LoadResString(NetXi_RS_ErreurNombreArticles)));
  return resultat;
}

TRef<IResultat> TNetXi::LireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, void* AArticle)
{
  const std::uint32_t marqueur = AFormateur->ReadCardinal();
  if (marqueur == MarqueurArticleNonEcrit)
  {
    if (InfosBase()) InfosBase()->AjouterEtat(EtatBaseModificationsHorsSections);
    // No record follows this marker, so the stream already stands at the next article and the
    // caller can go on.
    return ErreurXi(Format(LoadResString(NetXi_RS_ArticleNonEcrit_S), {Nom()}));
  }
  if (marqueur != MarqueurArticleEcrit)
    throw EExceptionLectureFichier(ErreurNet(Format(LoadResString(NetXi_RS_CanaryNonVerifie_S), {Nom()})));
  // The whole record is taken from the stream before it is converted. A conversion error below
  // then costs this article only, as the next read starts on the following marker.
  LireEnregistrement(AFormateur, AFormat, TamponArticle());

  TRef<IResultat> resultat;
  // The title is built only for an article that has an error.
  auto ajouter = [&](IResultat* AErreur) {
    if (AErreur) AjouterSousErreur(resultat, Format(LoadResString(NetXi_RS_ErreurConvertion_S), {Nom()}), AErreur);
  };
  try
  {
    if (FTable)
    {
      // One buffer for the whole section: emptied, not rebuilt, so its strings keep their memory.
      FTable->FinaliserContenu(AArticle);
      FTable->ContenuParDefaut(AArticle);
    }
    for (auto& a : FActionsPostLecture) a->Init();
    TRef<IResultat> e = LireArticleDepuisTampon(TamponArticle(), AArticle, 0);
    // The article is dropped silently: it is not added to the table and no error is reported, so
    // the caller carries on with the next one.
    if (e && Supports<IAbandonLectureArticle>(e.get())) return {};
    ajouter(e.get());
    if (!FTable) return resultat;
    const std::uint32_t ident = FTable->IdentDeContenu(AArticle);
    if (ident == 0)
    {
      ajouter(ErreurXi(Format(LoadResString(NetXi_RS_IdentZero_S), {Nom()})).get());
      return resultat;
    }
    // The counter must not fall behind an ident in use, or Creer would hand it out again: at 10,
    // reading ident 12 moves it to 12. This happens before Ajouter, so the ident stays consumed
    // even if the article is then refused.
    if (FTable->CompteurIdent() < ident) FTable->SetCompteurIdent(ident);
    std::uint32_t n = FTable->Ajouter(AArticle);
    // One second chance: the hook that refused may alter the article in the buffer to make it
    // unique. If the second attempt is refused as well, the article is reported as an error below.
    if (n == 0 && FTable->DernierHookRefusant() && FTable->DernierHookRefusant()->RendreUnique(AArticle))
      n = FTable->Ajouter(AArticle);
    if (n != 0)
    {
      // Runs before the post-read actions, although its error is added after theirs. Both need the
      // number n, so they apply only to an article the table accepted.
      TRef<IResultat> apres = ApresArticleLu(TamponArticle()->AdresseValeur(), n, AArticle);
      for (auto& a : FActionsPostLecture) ajouter(a->DoExecuter(n).get());
      ajouter(apres.get());
    }
    else
    {
      const auto* index = dynamic_cast<const TIndexComparaison_*>(FTable->DernierHookRefusant());
      const std::string texteHook = index ? index->ToString() : std::string();
      const std::string texte = Format(LoadResString(NetXi_RS_ErreurCreation_SS), {Nom(), texteHook});
      AjouterSousErreur(resultat, texte, ErreurXi(texte).get());
    }
  }
  catch (const EExceptionDeserialisationArticle& e)
  {
    ajouter((e.Resultat() ? e.Resultat() : ErreurXi(e.Message())).get());
  }
  return resultat;
}

TRef<IResultat> TNetXi::LireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  if (!AFormateur) return {};
  TRef<IResultat> resultat;
  const std::string titre = Format(LoadResString(NetXi_RS_ErreurChargement_S), {Nom()});
  // One buffer serves all the articles of the section, and the guard gives it back even when a
  // damaged record raises out of the loop.
  TBufferTemporaire tampon(FTable);
  // Known for this section only: the formatter may be gone by the next read.
  struct TFormateurLu
  {
    TBinaryFormatter*& Formateur;
    ~TFormateurLu() { Formateur = nullptr; }
  } formateurLu{FFormateurBinaireLu};
  // A formatter that is not binary leaves the pointer null, and LireEnregistrement then falls back
  // to ReadBytes.
  if (InfosArticle().PersistanceChiffree) FFormateurBinaireLu = dynamic_cast<TBinaryFormatter*>(AFormateur);
  for (std::uint32_t i = 0; i < FNombreArticlesSection; ++i)
  {
    TRef<IResultat> e = LireArticle(AFormateur, AFormat, tampon.Buffer);
    // Beyond the limit only the error is dropped. The loop must still go through every article,
    // because the records have to be consumed for the stream to reach the end of the section.
    if (e && (!resultat || resultat->NombreResultats() < MaxErreursLecture)) AjouterSousErreur(resultat, titre, e.get());
  }
  return resultat;
}

// ---------------------------------------------------------------------------

std::int32_t TNetXi::AjouterActionPostLecture(std::unique_ptr<TActionPostLectureArticle> AAction)
{
  FActionsPostLecture.push_back(std::move(AAction));
  return static_cast<std::int32_t>(FActionsPostLecture.size() - 1);
}

TRef<IResultat> TActionPostLectureArticle::DoExecuter(std::uint32_t ANumeroArticle)
{
  if (!FActif) return {};
  try
  {
    return Executer(ANumeroArticle);
  }
  catch (const Exception& e)
  {
    // The article is already in the table at this point, so the exception becomes an error result
    // and the remaining actions still run.
    return ErreurXi(LoadResString(ActionPostLectureArticle_RS_Exception) + " : " + e.Message());
  }
}

std::uint32_t TPersistanceBidonPourIdentsAuto::Creer(const void* AContenu)
{
  // The table's checked creation hands the caller's own record.
  void* contenu = const_cast<void*>(AContenu);
  FTable.FixerIdentContenu(contenu, FTable.ProchainIdent());
  const std::uint32_t n = FTable.Ajouter(contenu);
  if (n != 0) return n;
  // Here the ident is taken before the attempt, unlike in TNetXi::Creer, so a refusal has to give
  // it back: from 7 the article gets 8, and a refusal returns the counter to 7.
  FTable.SetCompteurIdent(FTable.CompteurIdent() - 1);
  throw EExceptionCreationImpossible(&FTable);
}

bool TPersistanceBidonPourIdentsAuto::Modifier(std::uint32_t ANumero, const void* AContenu)
{
  if (!FTable.ModifierAvecControle(ANumero, AContenu, TXiClientServeur_::cmReferencesValides)) throw EExceptionModificationImpossible();
  return true;
}

void TPersistanceBidonPourIdentsAuto::Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  // The exception names the first number of the list, or 0 when AHigh is negative, in which case
  // there is no element to read.
  if (!FTable.Supprimer(ANumeros, AHigh)) throw EExceptionArticleInexistant(&FTable, AHigh >= 0 ? ANumeros[0] : 0);
}
