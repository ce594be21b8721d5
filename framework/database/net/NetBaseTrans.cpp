#include "framework/database/net/NetBaseTrans.h"

#include <cstdio>

#include "framework/core/JournalException.h"
#include "framework/database/OutilsBase.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"

KV_CLASSE_IMPL(TTransactionBaseMemoire)
KV_CLASSE_IMPL(TNetTransaction)
KV_CLASSE_IMPL(TNetBaseTrans)
KV_CLASSE_IMPL_CREABLE(EExceptionOubliFinTransaction, &KvCreerException<EExceptionOubliFinTransaction>)

namespace
{
ITransactionBase* CommeTransaction(ITransactionNetBase* ATransaction) { return ATransaction; }
}  // namespace

// ---------------------------------------------------------------------------

TTransactionBaseMemoire::TTransactionBaseMemoire(IBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation)
    : TObjetInterfacable(true), FBase(ABase), FBaseXi(ABaseXi)
{
  FParente = CommeTransaction(FBase->GetTransactionCourante());
  if (FParente) FNiveau = FParente->GetNiveau() + 1;
  if (FParente && FParente->EstSimulation())
    FCasSimulation = cRollbackRestantSimu;
  else if (ASimulation)
    FCasSimulation = cRollBackSortieSimu;
  if (FBaseXi) FBaseXi->DemarrerTransactionTables(FTransactionTables);
}

TTransactionBaseMemoire::~TTransactionBaseMemoire()
{
  if (FOuverte) TBaseXi::AbandonnerTransactionTables(FTransactionTables);
}

void TTransactionBaseMemoire::Demarrer()
{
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
      TRef<ITransactionBase> garde(c);
      c->Rollback();
    }
    if (CommeTransaction(FBase->GetTransactionCourante()) == moi)
      Rollback();
    else
    {
      FOuverte = false;
      TBaseXi::AbandonnerTransactionTables(FTransactionTables);
    }
  }
  throw EExceptionOubliFinTransaction(std::string("GestionOubliFinTransaction"));
}

void TTransactionBaseMemoire::Rollback()
{
  TRef<ITransactionBase> garde(this);
  VerifierOubli();
  try
  {
    AnnulerTransaction();
  }
  catch (...)
  {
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
  return FBase->DemarrerTransaction(ASimulation);
}

void TTransactionBaseMemoire::AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> AInfos)
{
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
  Demarrer();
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
  commandes.swap(FCommandes);
  if (commandes.empty()) return;
  ITransactionBase* parente = GetTransactionParente();
  if (TRef<ITransactionNetBase> p = parente ? Supports<ITransactionNetBase>(parente) : TRef<ITransactionNetBase>())
    p->AjouterCommandes(commandes);
  else
    FBaseNet->EnregistrerCommandes(commandes, false);
}

void TNetTransaction::TerminerTransaction()
{
  if (!Ouverte()) return;
  TTransactionBaseMemoire::TerminerTransaction();
  if (CasSimulation() != cRollbackHorsSimu) FBaseNet->SortirSimulation();
  if (FMarqueTraitementCommandes)
  {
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
    TRef<ITransactionNetBase> t = FTransactionCourante;
    try
    {
      t->Rollback();
    }
    catch (...)
    {
      JournaliserExceptionCourante("TNetBaseTrans : transaction ouverte à la destruction");
    }
    if (FTransactionCourante.get() == t.get()) FTransactionCourante = nullptr;
  }
  FEcrivainCommandes = nullptr;
  FDiffuseurCommandes = nullptr;
  if (BaseXi() && BaseXi()->GestionTransactions() == static_cast<IBaseTrans*>(this)) BaseXi()->DefinirGestionTransactions(nullptr);
}

void TNetBaseTrans::AttacherBaseXi(TBaseXi* ABaseXi)
{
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
  if (!ASimulation && EstBaseDistante()) throw Exception(LoadResString(NetBaseTrans_RS_TransactionBaseDistante));
  return NouveauRef<TNetTransaction>(this, BaseXi(), ASimulation);
}

void TNetBaseTrans::SetTransactionCourante(ITransactionBase* ATransaction)
{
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
  if (BaseXi()) BaseXi()->DefinirSimulation(FProfondeurSimulation > 0 || TNetBase::EnSimulation());
}

void TNetBaseTrans::EnregistrerCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, bool AForcer)
{
  if (ACommandes.empty()) return;
  const bool journal = GetControle();
  if (journal || AForcer)
  {
    TRef<IResultat> r;
    if (FEcrivainCommandes)
      r = FEcrivainCommandes->EcrireCommandes(ACommandes);
    else if (Fichier())
      r = Fichier()->EcrireCommandes(ACommandes);
    if (r && r->EstErreur()) throw EExceptionNet(r);
  }
  if (journal && FDiffuseurCommandes) FDiffuseurCommandes->DiffuserCommandes(ACommandes, IdInterlocuteur());
}

void TNetBaseTrans::EnregistrerBase() { EnregistrerBaseCorps(); }

void TNetBaseTrans::EnregistrerBaseCorps()
{
  if (!Fichier()) return;
  TRef<IResultat> r;
  Fichier()->Ecrire(r, nullptr, SCC_CertificatActuel, TDateTime(0.0), false, false, false, nullptr, true);
  if (r && r->EstErreur()) throw EExceptionNet(r);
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
    t->Rollback();
  }
  TNetBase::ExecuterFlush();
}
