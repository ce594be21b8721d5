/*
 * Writes, reads and applies the commands that create, modify or delete the articles of a table.
 * Articles travel by ident, and each side converts between idents and its own article numbers. An
 * applied command goes to its target block, and the table versions then work on the block's table,
 * with the hooks around the change run only when the base is not a client. An empty result means
 * success or nothing to do; failures come back as an error result or as an exception.
 */
#include "framework/database/net/Commandes.h"

#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/XiCS.h"

KV_CLASSE_IMPL_CREABLE(EExceptionTraitementCommandeSousTransaction, &KvCreerException<EExceptionTraitementCommandeSousTransaction>)
KV_CLASSE_IMPL(TArticleNetXiSerialise)
KV_CLASSE_IMPL(TCommandeModification)
KV_CLASSE_IMPL(TCommandeModificationArticle)
KV_CLASSE_IMPL_COMPLET(TCommandeModificationArticleElementaire, &KvCreerObjet<TCommandeModificationArticleElementaire>,
                       &DeclarerMetaInfoCommande<TCommandeModificationArticleElementaire>)
KV_CLASSE_IMPL_COMPLET(TCommandeSuppressionArticles, &KvCreerObjet<TCommandeSuppressionArticles>,
                       &DeclarerMetaInfoCommande<TCommandeSuppressionArticles>)
KV_CLASSE_IMPL(TDelegueAvecAliasCommande)
KV_CLASSE_IMPL(TDelegueAliasCommande)
KV_DECLARER_META_INFO(TCommandeModificationArticleElementaire)
KV_DECLARER_META_INFO(TCommandeSuppressionArticles)

namespace
{
// Declared as the program loads, and again when the registry is rebuilt after its
// finalisation (an application's end, in a process that goes on).
[[maybe_unused]] const bool s_interfacesAlias = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) {
      TSingletonMetaInfo::GetMetaInfo(IAvecAliasCommande::IID, "IAvecAliasCommande");
      TSingletonMetaInfo::GetMetaInfo(IAliasCommande::IID, "IAliasCommande");
    },
    nullptr), true);
}  // namespace

// Looked up by name at each call, so that the alias holds no reference back to the class's
// meta-information.
TRef<IMetaInfo> TDelegueAliasCommande::GetMetaInfoClasse() { return TSingletonMetaInfo::GetMetaInfoParNom(FNomClasse); }

void TCommandeModification::DeclarerMetaInfoAlias(TClass AClasse, IMetaInfoClasse* AMetaInfo, TRef<IMetaInfo> AAlias)
{
  TObjetSerialisable::DeclarerMetaInfo(AClasse, AMetaInfo);
  // A class already linked to its alias stops here, so a repeated declaration does not add the two
  // extensions again.
  if (Supports<IAvecAliasCommande>(static_cast<IInterface*>(AMetaInfo))) return;
  AMetaInfo->AjouterExtension(IAvecAliasCommande::IID, Nouveau<TDelegueAvecAliasCommande>(AAlias));
  AAlias->AjouterExtension(IAliasCommande::IID, Nouveau<TDelegueAliasCommande>(AMetaInfo->GetNom()));
}

TRef<IMetaInfo> TCommandeModificationArticleElementaire::MetaInfoAlias()
{
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse("{51FE3DCF-49BA-482C-843B-55AB0950D83A}"), "MA");
}

TRef<IMetaInfo> TCommandeSuppressionArticles::MetaInfoAlias()
{
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse("{69DECF60-36C0-41A3-B2EF-A677B394C15C}"), "SB");
}

namespace
{
// A formatter without a stream counts as having nothing left, so the callers then refuse any size
// above zero.
std::int64_t Restant(IFormatter* AFormateur)
{
  TStream* f = AFormateur->GetStream();
  return f ? f->Restant() : 0;
}

// Releases the table's temporary buffer whatever happens to the command.
struct TBufferTemporaireCommande
{
  TCustomXi& Table;
  void* Buffer;
  explicit TBufferTemporaireCommande(TCustomXi& ATable) : Table(ATable), Buffer(ATable.AllouerBufferTemporaire(true)) {}
  ~TBufferTemporaireCommande() { Table.LibererBufferTemporaire(Buffer, true); }
  // A copy would release the same buffer a second time.
  TBufferTemporaireCommande(const TBufferTemporaireCommande&) = delete;
  TBufferTemporaireCommande& operator=(const TBufferTemporaireCommande&) = delete;
};

// A hook's failure must not stop a command that is already applied.
template <class F>
void SansEchec(const char* AContexte, F&& AAppel)
{
  // Only exceptions derived from std::exception are logged and absorbed; others still leave.
  try
  {
    AAppel();
  }
  catch (const std::exception&)
  {
    JournaliserExceptionCourante(AContexte);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TArticleNetXiSerialise::TArticleNetXiSerialise(TNetXi& ATable, std::uint32_t ANumero)
    : TObjetSerialisable(TArgCompte{false}),
      FTable(ATable),
      FTampon(ATable.SerialisateurArticle()->CreerConteneur(ATable.ClassName()))
{
  TXiClientServeur_* t = ATable.Table();
  // With no article to load, the ident stays 0 and the container stays as created, ready for
  // reading.
  if (ANumero == 0 || !t || !t->Contenu(ANumero)) return;
  FIdent = t->IdentDeNumero(ANumero);
  if (TRef<IResultat> e = ATable.EcrireArticleDansTampon(t->Contenu(ANumero), FTampon, 1, ANumero))
    throw EExceptionSerialisationArticle(e);
}

// The container goes back to the serialiser that made it, reached through the table, so the table
// must outlive this object.
TArticleNetXiSerialise::~TArticleNetXiSerialise() { FTable.SerialisateurArticle()->LibererConteneur(FTampon, true); }

void TArticleNetXiSerialise::SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteCardinal(FIdent);
  FTable.EcrireEnregistrement(AFormateur, AFormat, FTampon);
}

void TArticleNetXiSerialise::DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  FIdent = AFormateur->ReadCardinal();
  FTable.LireEnregistrement(AFormateur, AFormat, FTampon);
}

// ---------------------------------------------------------------------------

void TCommandeModification::EcrireCible(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  // A command without a target is written with an empty name.
  AFormateur->WriteString(FCible ? FCible->Nom() : std::string());
}

void TCommandeModification::LireCible(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  const std::string nom = AFormateur->ReadString();
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  TObject* objet = nullptr;
  // A missing context, an unknown name and a null object all end in the same error, which quotes
  // the name read.
  if (!contexte || !contexte->TryGetObjet(nom, objet) || !objet)
    throw EExceptionLectureFichier(ErreurNet(Format(LoadResString(Commandes_RS_CibleInconnue_S), {nom})));
  // The context can hold objects of other kinds: one that is not a block is refused like an
  // unknown name.
  FCible = dynamic_cast<TCustomNetDonnee*>(objet);
  if (!FCible) throw EExceptionLectureFichier(ErreurNet(Format(LoadResString(Commandes_RS_CibleInconnue_S), {nom})));
}

// The block, not the command, chooses how the change is carried out. Without a target nothing
// happens and the result is empty, as for a success.
TRef<IResultat> TCommandeModification::Appliquer() { return FCible ? FCible->TraiterCommande(this) : TRef<IResultat>(); }

TNetXi& TCommandeModificationArticle::TableCible() const
{
  auto* t = dynamic_cast<TNetXi*>(FCible);
  // The cast also gives null for a null target, hence the test on FCible inside the message.
  if (!t) throw EExceptionLectureFichier(ErreurNet(Format(LoadResString(Commandes_RS_CibleNonTable_S), {FCible ? FCible->Nom() : ""})));
  return *t;
}

// A table without base information counts as not belonging to a client, so its hooks run.
bool TCommandeModificationArticle::BaseClient(TNetXi& ATable) { return ATable.InfosBase() && ATable.InfosBase()->FlagBaseClient0(); }

// ---------------------------------------------------------------------------
// "MA"

TCommandeModificationArticleElementaire::TCommandeModificationArticleElementaire(TNetXi& ATable, std::int32_t AGenre,
                                                                                 std::uint32_t ANumero)
    : FGenre(AGenre)
{
  FCible = &ATable;
  FArticle.reset(Nouveau<TArticleNetXiSerialise>(ATable, ANumero));
}

// Members are destroyed in reverse order of declaration, so the deferred formatter goes before the
// stream it reads.
TCommandeModificationArticleElementaire::~TCommandeModificationArticleElementaire() = default;

void TCommandeModificationArticleElementaire::SerialiserFichierCommandes(IFormatter* AFormateur,
                                                                         TypeClasseFormatSerialisation AFormat)
{
  EcrireCible(AFormateur, AFormat);
  AFormateur->WriteInteger(FGenre);
  // The article's length comes before its bytes, so the article is first written aside to learn
  // that length. The inner formatter ends with its block, before the size is taken.
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false, AFormateur->GetEncoding()));
    // Through the command's own filter, which reading keeps for the article.
    (AFormat ? AFormat : TFSFichierCommandes::Classe())->Ecrire(&Article(), f.get());
  }
  AFormateur->WriteCardinal(static_cast<std::uint32_t>(flux.GetSize()));
  if (flux.GetSize() > 0) AFormateur->WriteRaw(flux.Memory(), static_cast<std::int32_t>(flux.GetSize()));
}

void TCommandeModificationArticleElementaire::DeserialiserFichierCommandes(IFormatter* AFormateur,
                                                                           TypeClasseFormatSerialisation AFormat)
{
  LireCible(AFormateur, AFormat);
  FGenre = AFormateur->ReadInteger();
  const std::uint32_t n = AFormateur->ReadCardinal();
  if (static_cast<std::int64_t>(n) > Restant(AFormateur))
    throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
  // The article's bytes are copied out undecoded, which leaves the caller's stream just after this
  // command whatever they contain. Article() decodes them later with the encoding and the filter
  // kept here.
  FFluxDiffere = std::make_unique<TMemoryStream>();
  FFluxDiffere->SetSize(n);
  if (n > 0) AFormateur->ReadRaw(FFluxDiffere->Memory(), static_cast<std::int32_t>(n));
  FFluxDiffere->SetPosition(0);
  FFormateurDiffere.reset(Nouveau<TBinaryFormatter>(FFluxDiffere.get(), false, AFormateur->GetEncoding()));
  FFiltreDiffere = AFormat;
  // Drops an article from an earlier use, or Article() would return it instead of decoding the new
  // block.
  FArticle.reset();
}

TArticleNetXiSerialise& TCommandeModificationArticleElementaire::Article()
{
  if (!FArticle)
  {
    // Number 0 gives an empty article, which the stored block then fills. Later calls return the
    // same object, so the block is decoded once.
    FArticle.reset(Nouveau<TArticleNetXiSerialise>(TableCible(), 0));
    // Through the filter the block was read with, as it was written through it.
    if (FFormateurDiffere)
      (FFiltreDiffere ? FFiltreDiffere : TFSFichierCommandes::Classe())->Lire(FArticle.get(), FFormateurDiffere.get());
  }
  return *FArticle;
}

// Prepares the whole content in a temporary buffer, then hands it to the table in one call. On a
// client base the hooks before and after the change are left out, and ApresArticleLu, run once the
// table has accepted the content, gives the command's result.
TRef<IResultat> TCommandeModificationArticleElementaire::AppliquerSurTable(TNetXi& ANetXi)
{
  TXiClientServeur_* table = ANetXi.Table();
  if (!table) return {};
  const bool client = BaseClient(ANetXi);
  // Any kind other than 0 is handled as a modification.
  const bool creation = FGenre == 0;
  // A client base read its file and the table got its initial articles from the
  // managers: a creation replayed after them would create the same articles twice.
  if (client && creation && ANetXi.BaseXi())
    if (auto* gi = dynamic_cast<TGestionArticlesInitiauxEtCommandes*>(
            ANetXi.BaseXi()->ObjetParClasse(TGestionArticlesInitiauxEtCommandes::ClasseStatique())))
      if (!gi->TableSansArticlesInitiaux(typeid(*table)))
        throw EExceptionLectureConflitCommandeCreationArticleInitial(table->NomClasse());
  TArticleNetXiSerialise& article = Article();
  std::uint32_t n = 0;
  if (!creation)
  {
    n = table->NumeroDeIdent(article.Ident());
    // An article this table does not have is skipped without error.
    if (n == 0) return {};
  }
  TBufferTemporaireCommande tampon(*table);
  // A creation starts from the default content and a modification from the current one, so
  // whatever reading the record does not overwrite keeps that value.
  if (creation)
    table->ContenuParDefaut(tampon.Buffer);
  else
    table->LireArticle(n, tampon.Buffer);
  TRef<IResultat> e = ANetXi.LireArticleDepuisTampon(article.Tampon(), tampon.Buffer, FGenre);
  // Only a failed creation outside a client base stops here, before any hook has run or the table
  // has changed.
  if (!client && creation && e) throw EExceptionArretClientNecessaire(e);
  if (!client)
    SansEchec("TCommandeModificationArticleElementaire.Avant", [&] {
      if (creation)
        ANetXi.AvantCreation(tampon.Buffer);
      else
        ANetXi.AvantModification(n, tampon.Buffer);
    });
  // Taken from the buffer after the hook, so it is the ident the table is about to receive.
  const std::uint32_t ident = table->IdentDeContenu(tampon.Buffer);
  if (creation)
  {
    const std::uint32_t nouveau = table->Ajouter(tampon.Buffer);
    // Ajouter gives the new article's number, or 0 on failure. The message shows the table's last
    // result with its sign reversed: -3 appears as 3.
    if (nouveau == 0)
      return NouveauRef<TErreur>(Format(LoadResString(NetXi_RS_TraiterCommandeErreurCreation),
                                        {ANetXi.Nom(), static_cast<std::int64_t>(-table->DernierResultat())}));
    // Keeps the ident counter at or above the idents replayed: with a counter at 40, ident 57
    // raises it to 57, while ident 12 leaves it alone.
    if (table->CompteurIdent() < ident) table->SetCompteurIdent(ident);
    if (client) return ANetXi.ApresArticleLu(article.Tampon()->AdresseValeur(), nouveau, tampon.Buffer);
    SansEchec("TCommandeModificationArticleElementaire.ApresCreation", [&] { ANetXi.ApresCreation(nouveau); });
    return {};
  }
  if (table->CompteurIdent() < ident) table->SetCompteurIdent(ident);
  // The article keeps its number n; only its content is replaced.
  if (!table->Modifier(n, tampon.Buffer))
    return NouveauRef<TErreur>(Format(LoadResString(NetXi_RS_TraiterCommandeErreurModification),
                                      {ANetXi.Nom(), static_cast<std::int64_t>(-table->DernierResultat())}));
  if (client) return ANetXi.ApresArticleLu(article.Tampon()->AdresseValeur(), n, tampon.Buffer);
  SansEchec("TCommandeModificationArticleElementaire.ApresModification", [&] { ANetXi.ApresModification(n); });
  return {};
}

// ---------------------------------------------------------------------------
// "SB"

void TCommandeSuppressionArticles::SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EcrireCible(AFormateur, AFormat);
  TXiClientServeur_* table = TableCible().Table();
  AFormateur->WriteInteger(static_cast<std::int32_t>(FNumeros.size()));
  for (std::uint32_t n : FNumeros)
  {
    // Idents are looked up at the moment of writing, so the command has to be written while its
    // articles are still in the table.
    const std::uint32_t ident = table ? table->IdentDeNumero(n) : 0;
    if (ident == 0) throw EExceptionArticleInexistant(table, n);
    AFormateur->WriteCardinal(ident);
  }
}

void TCommandeSuppressionArticles::DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  LireCible(AFormateur, AFormat);
  const std::int32_t c = AFormateur->ReadInteger();
  // An ident takes 4 bytes: 5 of them need 20 bytes left. The 64-bit product keeps a large count
  // from wrapping round, and a negative count is refused first.
  if (c < 0 || static_cast<std::int64_t>(c) * 4 > Restant(AFormateur))
    throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
  TXiClientServeur_* table = TableCible().Table();
  FNumeros.clear();
  FNumeros.reserve(static_cast<std::size_t>(c));
  for (std::int32_t i = 0; i < c; ++i)
  {
    const std::uint32_t ident = AFormateur->ReadCardinal();
    // Idents become local numbers on reading, not on applying. An article created by an earlier
    // command must already be in the table by now, or its ident is dropped as unknown.
    const std::uint32_t n = table ? table->NumeroDeIdent(ident) : 0;
    if (n != 0) FNumeros.push_back(n);
  }
}

TRef<IResultat> TCommandeSuppressionArticles::AppliquerSurTable(TNetXi& ANetXi)
{
  TXiClientServeur_* table = ANetXi.Table();
  if (!table) return {};
  const bool client = BaseClient(ANetXi);
  // Index of the last number, not the count: 2 for three articles, -1 when every ident was
  // dropped.
  const auto high = static_cast<std::int32_t>(FNumeros.size()) - 1;
  // Runs while the articles can still be read; the hook after the deletion gets the same numbers
  // once they are gone.
  if (!client)
    SansEchec("TCommandeSuppressionArticles.AvantSuppression", [&] { ANetXi.AvantSuppression(FNumeros.data(), high); });
  // On failure the hook after the deletion is not called, and the wording depends on whether the
  // list holds exactly one number.
  if (!table->Supprimer(FNumeros.data(), high))
    return NouveauRef<TErreur>(Format(LoadResString(FNumeros.size() == 1 ? NetXi_RS_TraiterCommandeErreurSuppression
                                                                         : NetXi_RS_TraiterCommandeErreurSuppressionMultiple),
                                      {ANetXi.Nom(), static_cast<std::int64_t>(-table->DernierResultat())}));
  if (!client) SansEchec("TCommandeSuppressionArticles.ApresSuppression", [&] { ANetXi.ApresSuppression(FNumeros.data(), high); });
  return {};
}
