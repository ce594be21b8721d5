/*
 * Runs nested transactions over a base of in-memory tables, and serialises a report that lists
 * table rows. Opening a transaction makes it the base's current one and keeps the former current
 * one as its parent. The levels therefore form a chain that has to be closed from the innermost
 * outwards. Commands gathered by a level climb to its parent on commit, and the outermost level
 * hands them to the base, which writes and then broadcasts them. Simulated levels also raise a
 * depth counter on the base, which drives the simulation state of the tables.
 */
#include "framework/database/net/NetBaseTrans.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/JournalException.h"
#include "framework/database/OutilsBase.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/Commandes.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/NetXi.h"

KV_CLASSE_IMPL(TTransactionBaseMemoire)
KV_CLASSE_IMPL(TNetTransaction)
KV_CLASSE_IMPL(TNetBaseTrans)
KV_CLASSE_IMPL_CREABLE(TRapportVerificationListeNumeros, &KvCreerObjet<TRapportVerificationListeNumeros>)
KV_CLASSE_IMPL_CREABLE(EExceptionOubliFinTransaction, &KvCreerException<EExceptionOubliFinTransaction>)

namespace
{
// Comparisons with `this` are made on one interface type, because the same object can have
// different addresses through different interfaces.
ITransactionBase* CommeTransaction(ITransactionNetBase* ATransaction) { return ATransaction; }
}  // namespace

// ---------------------------------------------------------------------------

TTransactionBaseMemoire::TTransactionBaseMemoire(IBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation)
    : TObjetInterfacable(true), FBase(ABase), FBaseXi(ABaseXi)
{
  // The parent has to be read here, before Demarrer() replaces the current transaction with this
  // one.
  FParente = CommeTransaction(FBase->GetTransactionCourante());
  if (FParente) FNiveau = FParente->GetNiveau() + 1;
  // A simulated parent wins over ASimulation. With an ordinary level, then a simulated one, then a
  // nested one, the second gets cRollBackSortieSimu and the third cRollbackRestantSimu, whatever
  // the third asked for.
  if (FParente && FParente->EstSimulation())
    FCasSimulation = cRollbackRestantSimu;
  else if (ASimulation)
    FCasSimulation = cRollBackSortieSimu;
  if (FBaseXi) FBaseXi->DemarrerTransactionTables(FTransactionTables);
}

TTransactionBaseMemoire::~TTransactionBaseMemoire()
{
  // Reached while still open when, for example, a derived constructor throws after the tables were
  // opened.
  if (FOuverte) TBaseXi::AbandonnerTransactionTables(FTransactionTables);
}

void TTransactionBaseMemoire::Demarrer()
{
  // Set before the event is raised, so that a listener already finds this transaction as the
  // current one.
  FBase->SetTransactionCourante(this);
  Evenement(evtTransactionDebut);
}

void TTransactionBaseMemoire::Evenement(TypeEvenementTransaction AEvenement)
{
  if (TGestionnaireInvocateursMultiples* g = FBase->GetGestionnaireEvenements())
    g->GetInvocateur<TEvenementTransaction>().Invoquer(this, AEvenement);
}

void TTransactionBaseMemoire::VerifierOubli()
{
  ITransactionBase* moi = this;
  // This is the only way out without an exception: the level is open and is the current one. With
  // levels A, B and C open, closing A while C is current rolls back C, B and A in that order, then
  // throws, so a Commit on A ends as a rollback.
  if (FOuverte && CommeTransaction(FBase->GetTransactionCourante()) == moi) return;
  char adresse[32];
  std::snprintf(adresse, sizeof adresse, "%p", static_cast<void*>(this));
  TracerDebogueur("oubli de fermeture de commit ou rollback transaction %s", {adresse});
  if (FOuverte)
  {
    // The inner levels are closed first, each making its parent current; a level
    // already closed is never closed again (its snapshots would undo its successors).
    for (ITransactionBase* c = CommeTransaction(FBase->GetTransactionCourante()); c && c != moi;
         c = CommeTransaction(FBase->GetTransactionCourante()))
    {
      // Closing the level replaces the base's current reference, so this one keeps the object
      // alive until its Rollback returns.
      TRef<ITransactionBase> garde(c);
      c->Rollback();
    }
    // The nested Rollback calls this check again, but this level is now current and the first test
    // lets it through.
    if (CommeTransaction(FBase->GetTransactionCourante()) == moi)
      Rollback();
    else
    {
      // The chain ran out without meeting this level, so the base's current transaction is left
      // alone and only the table state is released.
      FOuverte = false;
      TBaseXi::AbandonnerTransactionTables(FTransactionTables);
    }
  }
  throw EExceptionOubliFinTransaction(std::string("GestionOubliFinTransaction"));
}

void TTransactionBaseMemoire::Rollback()
{
  // TerminerTransaction makes the base drop its reference, which may be the last one.
  TRef<ITransactionBase> garde(this);
  VerifierOubli();
  try
  {
    AnnulerTransaction();
  }
  catch (...)
  {
    // The level is closed even when a step fails, so the parent becomes current again before the
    // caller sees the exception.
    TerminerTransaction();
    throw;
  }
  TerminerTransaction();
}

void TTransactionBaseMemoire::Commit()
{
  TRef<ITransactionBase> garde(this);
  VerifierOubli();
  try
  {
    ValiderTransaction();
    // These treatments run while the level is still open and current. One that throws makes Commit
    // throw, but the changes validated just before are not undone.
    ExecuterTraitementsPostCommit();
  }
  catch (...)
  {
    TerminerTransaction();
    throw;
  }
  TerminerTransaction();
}

TRef<ITransactionBase> TTransactionBaseMemoire::DemarrerSousTransaction(bool ASimulation)
{
  // The new level's parent is whatever transaction is current on the base, which is not
  // necessarily this one.
  return FBase->DemarrerTransaction(ASimulation);
}

void TTransactionBaseMemoire::AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> AInfos)
{
  // Null entries are dropped here, which lets the later loops dereference each item without a
  // test.
  for (auto& i : AInfos)
    if (i) FInfosSupplementaires.push_back(std::move(i));
}

TInfosTransactionSupplementaire* TTransactionBaseMemoire::GetInfosSupplementaires(const std::string& ANom)
{
  for (const auto& i : FInfosSupplementaires)
    if (i->Nom() == ANom) return i.get();
  return nullptr;
}

void TTransactionBaseMemoire::AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit> ATraitement)
{
  if (ATraitement) FTraitementsPostCommit.push_back(std::move(ATraitement));
}

TTraitementPostCommit* TTransactionBaseMemoire::GetTraitementPostCommit(const std::string& ANom)
{
  for (const auto& t : FTraitementsPostCommit)
    if (t->Nom() == ANom) return t.get();
  return nullptr;
}

void TTransactionBaseMemoire::AnnulerTransaction()
{
  // The tables are restored first, so listeners and the additional information objects act on the
  // restored state.
  if (FBaseXi) FBaseXi->RollbackTransactionTables(FTransactionTables);
  Evenement(evtTransactionRollback);
  for (const auto& i : FInfosSupplementaires) i->Rollback(FCasSimulation);
}

void TTransactionBaseMemoire::ValiderTransaction()
{
  if (FBaseXi) FBaseXi->CommitTransactionTables(FTransactionTables);
  Evenement(evtTransactionCommit);
  for (const auto& i : FInfosSupplementaires) i->Commit();
}

void TTransactionBaseMemoire::ExecuterTraitementsPostCommit()
{
  for (const auto& t : FTraitementsPostCommit) t->Traiter();
}

void TTransactionBaseMemoire::TerminerTransaction()
{
  // Makes a second call harmless: without it the base would be sent back to this level's parent a
  // second time.
  if (!FOuverte) return;
  FOuverte = false;
  // A step that raised left its table transactions half closed: nothing refers to them.
  TBaseXi::AbandonnerTransactionTables(FTransactionTables);
  FBase->SetTransactionCourante(FParente.get());
}

// ---------------------------------------------------------------------------

TNetTransaction::TNetTransaction(INetBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation)
    : TTransactionBaseMemoire(ABase, ABaseXi, ASimulation), FBaseNet(ABase)
{
  // Called from this constructor because, during the base class's one, virtual calls and interface
  // queries would not yet reach this class.
  Demarrer();
  // Each simulated level counts, nested ones included, and TerminerTransaction takes its own count
  // back. A simulation holding one nested level brings the depth to 2.
  if (CasSimulation() != cRollbackHorsSimu) FBaseNet->EntrerSimulation();
}

void TNetTransaction::AjouterCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes)
{
  FCommandes.insert(FCommandes.end(), ACommandes.begin(), ACommandes.end());
}

std::size_t TNetTransaction::NombreCommandes() const { return FCommandes.size(); }

void TNetTransaction::AnnulerTransaction()
{
  try
  {
    TTransactionBaseMemoire::AnnulerTransaction();
  }
  catch (...)
  {
    FCommandes.clear();
    throw;
  }
  FCommandes.clear();
}

void TNetTransaction::ValiderTransaction()
{
  TTransactionBaseMemoire::ValiderTransaction();
  std::vector<TypeCommandeSerialisee> commandes;
  // Emptying the member before forwarding means the same commands cannot be sent twice by this
  // level.
  commandes.swap(FCommandes);
  // A simulation's changes are a trial: committed, its commands stop at the level that
  // started it, and reach neither an ordinary parent, the base file nor the subscribers.
  if (commandes.empty() || CasSimulation() == cRollBackSortieSimu) return;
  ITransactionBase* parente = GetTransactionParente();
  if (TRef<ITransactionNetBase> p = parente ? Supports<ITransactionNetBase>(parente) : TRef<ITransactionNetBase>())
    p->AjouterCommandes(commandes);
  else
    FBaseNet->EnregistrerCommandes(commandes, false);
}

void TNetTransaction::TerminerTransaction()
{
  // Tested before the inherited call, which clears the open flag; otherwise a repeated call would
  // lower the simulation depth twice.
  if (!Ouverte()) return;
  TTransactionBaseMemoire::TerminerTransaction();
  if (CasSimulation() != cRollbackHorsSimu) FBaseNet->SortirSimulation();
  if (FMarqueTraitementCommandes)
  {
    // Reset before the call, and handled only after the parent has become current again.
    FMarqueTraitementCommandes = false;
    FBaseNet->TraiterCommandesEnAttente();
  }
}

// ---------------------------------------------------------------------------

TNetBaseTrans::TNetBaseTrans(std::int32_t AGenre, TBaseXi* ABaseXi, std::uint8_t AOptions,
                             TRef<IPersonnalisationNetBase> AInstanciateur, TRef<IPersonnalisationApplicationNetBase> APersonnalisation)
    : TNetBase(AGenre, ABaseXi, AOptions, std::move(AInstanciateur), std::move(APersonnalisation))
{
  // The inherited constructor attached the base of tables without this class's part.
  AttacherBaseXi(ABaseXi);
}

TNetBaseTrans::~TNetBaseTrans()
{
  // Transactions left open would keep the tables half way and refer to this base.
  while (FTransactionCourante)
  {
    // Rollback replaces the base's current reference, so this copy keeps the transaction alive for
    // the comparison below.
    TRef<ITransactionNetBase> t = FTransactionCourante;
    try
    {
      t->Rollback();
    }
    catch (...)
    {
      JournaliserExceptionCourante("TNetBaseTrans : transaction ouverte à la destruction");
    }
    // If the rollback failed without moving on to the parent, the reference is cleared by hand, or
    // the loop would never end.
    if (FTransactionCourante.get() == t.get()) FTransactionCourante = nullptr;
  }
  FEcrivainCommandes = nullptr;
  FDiffuseurCommandes = nullptr;
  // Detaches only if the tables still point to this base, leaving another manager's registration
  // in place.
  if (BaseXi() && BaseXi()->GestionTransactions() == static_cast<IBaseTrans*>(this)) BaseXi()->DefinirGestionTransactions(nullptr);
}

void TNetBaseTrans::AttacherBaseXi(TBaseXi* ABaseXi)
{
  // When bit 1 of the options is set, this base does not register itself as the transaction
  // manager of the tables.
  if ((OptionsCreation() & 1) == 0)
  {
    IBaseTrans* moi = this;
    if (BaseXi() && BaseXi() != ABaseXi && BaseXi()->GestionTransactions() == moi) BaseXi()->DefinirGestionTransactions(nullptr);
    if (ABaseXi) ABaseXi->DefinirGestionTransactions(moi);
  }
  TNetBase::AttacherBaseXi(ABaseXi);
}

bool TNetBaseTrans::EstBaseDistante() { return EstCopiePubliee(); }

TRef<ITransactionBase> TNetBaseTrans::DemarrerTransaction(bool ASimulation)
{
  // On a published copy only simulations may be opened; the refusal comes before any state has
  // changed.
  if (!ASimulation && EstBaseDistante()) throw Exception(LoadResString(NetBaseTrans_RS_TransactionBaseDistante));
  return NouveauRef<TNetTransaction>(this, BaseXi(), ASimulation);
}

void TNetBaseTrans::SetTransactionCourante(ITransactionBase* ATransaction)
{
  // A transaction that lacks the network interface leaves no current transaction, just as null
  // does.
  FTransactionCourante = ATransaction ? Supports<ITransactionNetBase>(ATransaction) : TRef<ITransactionNetBase>();
}

bool TNetBaseTrans::EnSimulation()
{
  return TNetBase::EnSimulation() || (FTransactionCourante && FTransactionCourante->EstSimulation());
}

void TNetBaseTrans::EntrerSimulation()
{
  ++FProfondeurSimulation;
  SurChangementSimulation();
}

void TNetBaseTrans::SortirSimulation()
{
  if (FProfondeurSimulation > 0) --FProfondeurSimulation;
  SurChangementSimulation();
}

void TNetBaseTrans::SurChangementSimulation()
{
  // The tables stay in simulation while either source holds: a positive depth here or the
  // inherited state.
  if (BaseXi()) BaseXi()->DefinirSimulation(FProfondeurSimulation > 0 || TNetBase::EnSimulation());
}

void TNetBaseTrans::EnregistrerCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, bool AForcer)
{
  if (ACommandes.empty()) return;
  const bool journal = GetControle();
  // Under control, commands are written and broadcast; with AForcer alone they are written but not
  // broadcast; with neither, nothing happens.
  if (journal || AForcer)
  {
    TRef<IResultat> r;
    // The writer takes precedence over the file. With neither, nothing is written, yet a
    // broadcaster still receives the commands.
    if (FEcrivainCommandes)
      r = FEcrivainCommandes->EcrireCommandes(ACommandes);
    else if (Fichier())
      r = Fichier()->EcrireCommandes(ACommandes);
    // Throwing here keeps subscribers from receiving commands whose writing reported an error.
    if (r && r->EstErreur()) throw EExceptionNet(r);
  }
  if (journal && FDiffuseurCommandes) FDiffuseurCommandes->DiffuserCommandes(ACommandes, IdInterlocuteur());
}

void TNetBaseTrans::EnregistrerBase() { Enregistrer(TIdentificationUtilisateurBase{}, nullptr, 1, 0); }

TRef<IResultat> TNetBaseTrans::VerifierFinLecture(std::int32_t AOptions)
{
  TRef<IVerificationFinLecture> verification =
      Verification() ? Supports<IVerificationFinLecture>(Verification()) : TRef<IVerificationFinLecture>();
  if (!verification) return {};
  // Any non-zero AOptions adds just bit 1: a value of 4 contributes 1, not 4.
  const auto options = static_cast<std::uint8_t>(OptionsVerificationFinLecture | (AOptions != 0 ? 1 : 0));
  TRef<IResultat> erreurs = verification->Verifier(CreerOptionsVerification(options).get());
  TRef<IResultat> r;
  AjouterSousErreur(erreurs.get(), r, "---------------------------------------\r\nERREURS VERIFICATIONS FIN LECTURE");
  return r;
}

void TNetBaseTrans::TraiterCommandesEnAttente()
{
  if (Journal()) Journal()->ExecuterCommandesNonTraiteesCarTransaction(&GestionnaireEvenements());
}

void TNetBaseTrans::ExecuterFlush()
{
  while (FTransactionCourante)
  {
    TRef<ITransactionNetBase> t = FTransactionCourante;
    // A rollback that throws leaves this method, and the inherited flush is then not run.
    t->Rollback();
  }
  TNetBase::ExecuterFlush();
}

// ---------------------------------------------------------------------------

void TRapportVerificationListeNumeros::Actualiser()
{
  // Sorting comes first because unique only drops adjacent duplicates: 5, 3, 5 becomes 3, 5, 5,
  // then 3, 5.
  std::sort(FNumeros.begin(), FNumeros.end());
  FNumeros.erase(std::unique(FNumeros.begin(), FNumeros.end()), FNumeros.end());
  // Numbers without an ident are removed, since Serialiser throws on them; without a table the
  // list ends up empty.
  std::erase_if(FNumeros, [this](std::uint32_t n) { return !FTable || FTable->IdentDeNumero(n) == 0; });
}

void TRapportVerificationListeNumeros::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TRapportVerification::Serialiser(AFormateur, AFormat);
  // The table is identified by its persistence name and its rows by ident, which Deserialiser
  // turns back into numbers. The name is empty when there is no table.
  TRef<IPersistanceXi> persistance =
      FTable ? Supports<IPersistanceXi>(FTable->GetDelegueModifications()) : TRef<IPersistanceXi>();
  AFormateur->WriteString(persistance ? persistance->NomPersistance() : std::string());
  AFormateur->WriteInteger(static_cast<std::int32_t>(FNumeros.size()));
  for (std::uint32_t n : FNumeros)
  {
    const std::uint32_t ident = FTable ? FTable->IdentDeNumero(n) : 0;
    if (ident == 0) throw EExceptionArticleInexistant(FTable, n);
    AFormateur->WriteCardinal(ident);
  }
}

void TRapportVerificationListeNumeros::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TRapportVerification::Deserialiser(AFormateur, AFormat);
  const std::string nom = AFormateur->ReadString();
  // Cleared first, so that a name the context cannot resolve leaves no table rather than the
  // previous one.
  FTable = nullptr;
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  TObject* objet = nullptr;
  if (contexte && contexte->TryGetObjet(nom, objet))
    if (auto* net = dynamic_cast<TNetXi*>(objet)) FTable = net->Table();
  const std::int32_t nombre = AFormateur->ReadInteger();
  // A count is checked against what the stream still holds before it sizes anything.
  TStream* flux = AFormateur->GetStream();
  // Each ident takes 4 bytes: a count of 10 with 39 bytes left is refused. The product is computed
  // in 64 bits because a large count times 4 would overflow 32. Without a stream, only a negative
  // count is refused.
  if (nombre < 0 || (flux && static_cast<std::int64_t>(nombre) * 4 > flux->GetSize() - flux->Position()))
    throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
  FNumeros.clear();
  FNumeros.reserve(static_cast<std::size_t>(nombre));
  for (std::int32_t i = 0; i < nombre; ++i)
  {
    const std::uint32_t ident = AFormateur->ReadCardinal();
    std::uint32_t n = 0;
    // A zero ident is kept as number 0 without a lookup; any other must resolve to a row, so
    // without a table the first one throws.
    if (ident != 0)
    {
      n = FTable ? FTable->NumeroDeIdent(ident) : 0;
      if (n == 0) throw EExceptionArticleInexistant(FTable, ident);
    }
    FNumeros.push_back(n);
  }
}
