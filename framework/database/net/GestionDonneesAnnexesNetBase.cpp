/*
 * Guards remote calls on a base and wraps them in a transaction on the serving side. The manager
 * checks the exclusive-use and consultation modes, then writes one cardinal with the outgoing
 * call. Its counterpart reads that cardinal in the same position and returns an object whose Debut
 * opens the transaction and whose Fin closes it. The flags decide both the checks and the presence
 * of the cardinal, so both ends must see the same notification and callback flags. The transaction
 * object holds a counted reference to its manager, but the base itself is only borrowed.
 */
#include "framework/database/net/GestionDonneesAnnexesNetBase.h"

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_CLASSE_IMPL_CREABLE(TGestionDonneesAnnexesNetBase, &KvCreerObjet<TGestionDonneesAnnexesNetBase>)
KV_CLASSE_IMPL(TTransactionBackendServicesNetBase)
KV_DECLARER_META_INFO(TGestionDonneesAnnexesNetBase)

// Held through its interface wherever it goes: it always counts its references.
TGestionDonneesAnnexesNetBase::TGestionDonneesAnnexesNetBase(TArgCompte) : TObjetSerialisable(TArgCompte{true}) {}

TGestionDonneesAnnexesNetBase::TGestionDonneesAnnexesNetBase(IAppelsNetBase* ANetBase)
    : TObjetSerialisable(TArgCompte{true}), FNetBase(ANetBase)
{
  Rattacher(true);
}

// Rebuilds what derives from FNetBase, so FNetBase must be set first. The old mode references are
// dropped before anything else: with AAvecModes false both stay null and ControlesActifs then
// answers false whatever the flags.
void TGestionDonneesAnnexesNetBase::Rattacher(bool AAvecModes)
{
  FBaseXi = FNetBase ? FNetBase->BaseXiAppels() : nullptr;
  FConsultation = nullptr;
  FModeExclusif = nullptr;
  if (!AAvecModes) return;
  TSingletonDictionnaireExtensions::TryGetExtension<IFournisseurModeConsultation>(FConsultation);
  if (FBaseXi) FBaseXi->Extensions().TryGetExtension<IConsultationEtatModeExclusif>(FModeExclusif);
}

bool TGestionDonneesAnnexesNetBase::ControlesActifs(std::int32_t AAutorisations) const
{
  // Both providers are needed, since the callers dereference them without a further test once this
  // returns true.
  return FModeExclusif && FConsultation && (AAutorisations & (AUT_ChiffrementParDefaut | AUT_Notification)) == 0;
}

void TGestionDonneesAnnexesNetBase::EcrireDonneesAnnexes(IFormatter* AFormateur, std::int32_t AAutorisations)
{
  if (ControlesActifs(AAutorisations))
  {
    if (FModeExclusif->GetModeExclusifServeur())
    {
      // Which authorisation is needed depends on who holds the exclusive use: with both states
      // set, AUT_AutoriseClientExclusif; with the server's alone, AUT_AutoriseServeurExclusif.
      // Holding the other flag does not help.
      if (FModeExclusif->GetModeExclusifClient())
      {
        if (!(AAutorisations & AUT_AutoriseClientExclusif))
          throw Exception(LoadResString(GestionDonneesAnnexesNetBase_RS_InterditClientEnModeExclusif));
      }
      else if (!(AAutorisations & AUT_AutoriseServeurExclusif))
        throw Exception(LoadResString(GestionDonneesAnnexesNetBase_RS_InterditServeurEnModeExclusif));
    }
    if (!(AAutorisations & AUT_AutoriseConsultation) && FConsultation->EnModeConsultation())
      throw Exception(LoadResString(GestionDonneesAnnexesNetBase_RS_InterditClientEnModeConsultation));
  }
  // LireDonneesAnnexes tests the same two flags before reading. If the tests differed, the reader
  // would take the cardinal from bytes that belong to the rest of the call. Without a base, 0 is
  // written, which asks for no rollback.
  if (!(AAutorisations & (AUT_Notification | AUT_Rappel)))
    AFormateur->WriteCardinal(FNetBase ? FNetBase->ValeurAnnexeAppel() : 0);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesNetBase::LireDonneesAnnexes(IFormatter* AFormateur,
                                                                                    const TContexteAppel& AAppel)
{
  // Evaluated once and handed to the transaction object, so that Debut applies the same decision.
  // Either exclusive-use flag is enough here, as the client's own state is not consulted; the
  // consultation mode is left to Debut.
  const bool controles = ControlesActifs(AAppel.Autorisations);
  if (controles && FModeExclusif->GetModeExclusifServeur() &&
      !(AAppel.Autorisations & (AUT_AutoriseClientExclusif | AUT_AutoriseServeurExclusif)))
    throw Exception(LoadResString(GestionDonneesAnnexesNetBase_RS_InterditServeurEnModeExclusif));
  if (AAppel.Autorisations & (AUT_Notification | AUT_Rappel)) return {};
  // Any non-zero value counts: a 1 read here makes Fin(true) roll back, a 0 lets it commit.
  const bool rollbackSeul = AFormateur->ReadCardinal() != 0;
  return TRef<ITransactionBackendServices>(
      NouveauRef<TTransactionBackendServicesNetBase>(this, FNetBase, rollbackSeul, AAppel.Autorisations, controles).get());
}

void TGestionDonneesAnnexesNetBase::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  // Deserialiser reads this Boolean right after the inherited part, so the order must stay the
  // same in both. It carries the presence of the state, not the state itself.
  AFormateur->WriteBoolean(static_cast<bool>(FModeExclusif));
}

void TGestionDonneesAnnexesNetBase::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  const bool avecModes = AFormateur->ReadBoolean();
  // Cleared first, so that a context without "NetBase" leaves the manager with no base rather than
  // a former one. Calls read by it then open no transaction.
  FNetBase = nullptr;
  TRef<IContexteSerialisation> contexte = AFormateur->GetContexte();
  TRef<IInterface> netBase;
  if (contexte && contexte->TryGetInterface("NetBase", netBase))
  {
    TRef<IAppelsNetBase> appels = Supports<IAppelsNetBase>(netBase);
    // The base outlives the managers its context reads.
    FNetBase = appels.get();
  }
  Rattacher(avecModes);
}

// ---------------------------------------------------------------------------

TTransactionBackendServicesNetBase::TTransactionBackendServicesNetBase(TGestionDonneesAnnexesNetBase* AGestion,
                                                                       IAppelsNetBase* ANetBase, bool ARollbackSeul,
                                                                       std::int32_t AAutorisations, bool AControles)
    : TObjetInterfacable(true),
      FGestion(AGestion),
      FNetBase(ANetBase),
      FRollbackSeul(ARollbackSeul),
      FAutorisations(AAutorisations),
      FControles(AControles)
{
}

TTransactionBackendServicesNetBase::~TTransactionBackendServicesNetBase()
{
  // A call abandoned between Debut and Fin changes nothing.
  if (FAppel)
  {
    // An exception leaving a destructor would end the process, so a failing rollback is journaled
    // instead.
    try
    {
      Fin(false);
    }
    catch (...)
    {
      JournaliserExceptionCourante("TTransactionBackendServicesNetBase");
    }
  }
}

std::int32_t TTransactionBackendServicesNetBase::Debut(IJournalInvocationsServices*)
{
  // Tested before DebutAppel, so a refused call leaves nothing to undo.
  if (FControles && !(FAutorisations & AUT_AutoriseConsultation) && FGestion->Consultation() &&
      FGestion->Consultation()->EnModeConsultation())
    throw Exception(LoadResString(GestionDonneesAnnexesNetBase_RS_InterditClientEnModeConsultation));
  if (!FNetBase) return 0;
  FNetBase->DebutAppel();
  // Set only once DebutAppel has returned, and before the transaction starts. If the start throws,
  // Fin still pairs DebutAppel with FinAppel, and FOuverte, still false, keeps it from closing a
  // transaction that never opened.
  FAppel = true;
  if (TBaseXi* base = FNetBase->BaseXiAppels())
  {
    // A rollback-only call runs as a simulation of the base's own transaction.
    if (IBaseTrans* gestion = base->GestionTransactions())
      FTransactionBase = gestion->DemarrerTransaction(FRollbackSeul);
    else
      base->DemarrerTransactionTables(FTransaction);  // tables without a transactional base
    FOuverte = true;
  }
  return 1;
}

// Ends the call at most once; later calls return at the first test. FAppel and FOuverte are
// cleared before the work they guard, so that when a commit throws, the destructor does not repeat
// the close or call FinAppel twice.
void TTransactionBackendServicesNetBase::Fin(bool ASucces)
{
  if (!FAppel) return;
  FAppel = false;
  try
  {
    if (FOuverte)
    {
      FOuverte = false;
      // The wish to roll back wins over success. It matters most for table transactions, which
      // were started without being told of it.
      const bool valider = ASucces && !FRollbackSeul;
      // The move empties the member, so the reference to the ended transaction is released on
      // leaving this block. A null reference means that the tables' own transaction was used.
      if (TRef<ITransactionBase> t = std::move(FTransactionBase))
      {
        if (valider)
          t->Commit();
        else
          t->Rollback();
      }
      else
      {
        TBaseXi* base = FNetBase->BaseXiAppels();
        if (valider)
          base->CommitTransactionTables(FTransaction);
        else
          base->RollbackTransactionTables(FTransaction);
      }
    }
  }
  catch (...)
  {
    // FinAppel must answer DebutAppel even when the close fails; the caller still receives the
    // original exception.
    FNetBase->FinAppel();
    throw;
  }
  FNetBase->FinAppel();
}
