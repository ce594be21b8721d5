/*
 * Ties named blocks of settings to a base through three paths. To persist, TNetParametresBase
 * writes or reads the block's name, then its fields through the persistence filter. To change, a
 * deserialised command is routed by name to the block, which applies the operation. To undo,
 * AvantModification stores a serialised copy in the transaction levels, and their rollback reads
 * it back. The block keeps raw pointers to its persistence and transaction manager, set by the
 * TNetParametresBase constructor and cleared by its destructor. Event paths for publishing are
 * built at the end.
 */
#include "framework/database/net/ParametresBase.h"

#include "framework/core/Format.h"
#include "framework/core/GestionIcu.h"
#include "framework/database/ExceptionsNet.h"

KV_CLASSE_IMPL(TParametresBase)
KV_CLASSE_IMPL(TNetDonneeParametresBase)
KV_CLASSE_IMPL(TNetDonneeNotification)
KV_CLASSE_IMPL_COMPLET(TCommandeModificationParametreBase, &KvCreerObjet<TCommandeModificationParametreBase>,
                       &DeclarerMetaInfoCommande<TCommandeModificationParametreBase>)
KV_DECLARER_META_INFO(TCommandeModificationParametreBase)

TRef<IMetaInfo> TCommandeModificationParametreBase::MetaInfoAlias()
{
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse("{D3580BD0-AD6B-4EFC-9406-D80C72135C16}"), "MP");
}

void TParametresBase::Ecrire(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  if (FPersistance) FPersistance->EcrireSignature(AFormateur);
}

void TParametresBase::Lire(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  // When reached through TNetParametresBase::Lire, the name has already been consumed, so a
  // concrete block's override must not call this version: it would read a second name where its
  // first field is.
  if (FPersistance) FPersistance->LireSignature(AFormateur);
}

void TParametresBase::AvantModification()
{
  for (const auto& hook : FHooks) hook->AvantModification();
  // Hooks have been told by now even when no transaction manager is attached; only the snapshots
  // depend on one.
  if (!FGestionTransactions) return;
  const std::string nom = "InfoRollback_" + ClassName();
  // Walks outwards and stops at the first level that holds a snapshot, since the pass that put it
  // there also covered that level's parents. With levels 1 and 2 open and a first change in 2,
  // both store the same state; if 1 already had its copy, only 2 gets one. Must run before the
  // value changes, or the new value is what gets saved.
  for (ITransactionBase* t = FGestionTransactions->GetTransactionCourante(); t && !t->GetInfosSupplementaires(nom);
       t = t->GetTransactionParente())
  {
    auto info = std::make_unique<TInfosRollbackParametresBase>(nom, *this);
    info->SerialiserParametres();
    std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> infos;
    infos.push_back(std::move(info));
    t->AjouterInfosSupplementaires(std::move(infos));
  }
}

// ---------------------------------------------------------------------------

TInfosRollbackParametresBase::TInfosRollbackParametresBase(std::string ANom, TParametresBase& AParametres)
    : TInfosTransactionSupplementaire(std::move(ANom)),
      FParametres(AParametres),
      FFormateur(Nouveau<TBinaryFormatter>(&FFlux, false))
{
}

void TInfosRollbackParametresBase::SerialiserParametres()
{
  // Empties the stream first so that a second call replaces the snapshot instead of appending to
  // it.
  FFlux.Clear();
  TFSRollbackTransaction::Classe()->Ecrire(static_cast<IFSRollbackTransaction*>(&FParametres), FFormateur.get());
}

void TInfosRollbackParametresBase::Rollback(TypeCasSimuRollback)
{
  // Writing left the position at the end of the stream; reading has to restart at the first byte.
  FFlux.SetPosition(0);
  TFSRollbackTransaction::Classe()->Lire(static_cast<IFSRollbackTransaction*>(&FParametres), FFormateur.get());
}

// ---------------------------------------------------------------------------

TNetParametresBase::TNetParametresBase(IInterface* ABase, std::string ANom, TParametresBase* AParametres)
    : FNom(std::move(ANom)), FParametres(AParametres)
{
  TRef<IInfosNetBase> infos = ABase ? Supports<IInfosNetBase>(ABase) : TRef<IInfosNetBase>();
  // Bit 0 of the options turns local persistence off: 2 attaches the block, 3 does not. No base,
  // or one without IInfosNetBase, counts as local.
  const bool persistanceLocale = !infos || (infos->OptionsCreation() & 1) == 0;
  if (FParametres && persistanceLocale)
  {
    FAttache = true;
    FParametres->DefinirPersistance(this);
    // The block keeps a bare pointer while this reference ends with the statement, so the base
    // must outlive the attachment.
    if (TRef<IBaseTrans> trans = ABase ? Supports<IBaseTrans>(ABase) : TRef<IBaseTrans>()) FParametres->DefinirGestionTransactions(trans.get());
  }
}

TNetParametresBase::~TNetParametresBase()
{
  // A block re-registered is already attached to its new persistence: leave it so.
  if (FAttache && FParametres->Persistance() == this)
  {
    FParametres->DefinirPersistance(nullptr);
    FParametres->DefinirGestionTransactions(nullptr);
  }
}

void TNetParametresBase::EcrireSignature(IFormatter* AFormateur) { AFormateur->WriteString(FNom); }

void TNetParametresBase::LireSignature(IFormatter* AFormateur)
{
  const std::string lu = AFormateur->ReadString();
  if (CompareChaineLocale({}, NORM_IGNORECASE, lu, FNom) != 0)
    throw EExceptionLectureFichier(ErreurNet(LoadResString(ParametresBase_RS_NomIncorrect)));
}

void TNetParametresBase::Ecrire(IFormatter* AFormateur)
{
  EcrireSignature(AFormateur);
  if (FParametres)
    TFSPersistanceParametresBase::Classe()->Ecrire(static_cast<IFSPersistanceParametresBase*>(FParametres), AFormateur);
}

void TNetParametresBase::Lire(IFormatter* AFormateur)
{
  // A wrong name throws here, before any field of the block is overwritten.
  LireSignature(AFormateur);
  if (FParametres)
    TFSPersistanceParametresBase::Classe()->Lire(static_cast<IFSPersistanceParametresBase*>(FParametres), AFormateur);
}

// ---------------------------------------------------------------------------

void TNetDonneeParametresBase::AjouterNetParametresBase(std::unique_ptr<TNetParametresBase> AParametres)
{
  if (!AParametres) return;
  const std::string nom = AParametres->Nom();
  // Checked before emplace, which would otherwise drop the new entry silently. Keys compare
  // exactly, unlike the signature: "Abc" and "ABC" are two entries.
  if (FParametres.count(nom)) throw Exception(ParametresBase_RS_NomEnDouble_S, {nom});
  FParametres.emplace(nom, std::move(AParametres));
}

TNetParametresBase* TNetDonneeParametresBase::GetParametre(const std::string& ANom) const
{
  auto it = FParametres.find(ANom);
  return it == FParametres.end() ? nullptr : it->second.get();
}

TRef<IResultat> TNetDonneeParametresBase::TraiterCommande(TCommandeModification* ACommande)
{
  auto* c = dynamic_cast<TCommandeModificationParametreBase*>(ACommande);
  // Commands of other types keep the inherited handling.
  if (!c) return TCustomNetDonnee::TraiterCommande(ACommande);
  TNetParametresBase* p = GetParametre(c->NomParametresBase());
  // An unknown name, or a persistence without a block, changes nothing and gives the same empty
  // result as an applied command.
  if (p && p->Parametres()) p->Parametres()->AppliquerModification(c->Operation(), c->Parametres());
  return {};
}

// ---------------------------------------------------------------------------

TCommandeModificationParametreBase::TCommandeModificationParametreBase(TNetDonneeParametresBase& ACible,
                                                                       std::string ANomParametresBase, std::int32_t AOperation,
                                                                       std::vector<TRef<ICustomParametre>> AParametres)
    : FNomParametresBase(std::move(ANomParametresBase)), FOperation(AOperation), FParametres(std::move(AParametres))
{
  FCible = &ACible;
  // The vector keeps the written order for serialisation; the dictionary serves the block's
  // lookups by name. Both must hold the same parameters.
  for (const auto& p : FParametres) FDictionnaire.Ajouter(p.get());
}

void TCommandeModificationParametreBase::SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  EcrireCible(AFormateur, AFormat);
  AFormateur->WriteString(FNomParametresBase);
  AFormateur->WriteInteger(FOperation);
  AFormateur->WriteInteger(static_cast<std::int32_t>(FParametres.size()));
  // The name goes ahead of each parameter because reading sets it separately, through SetNom. Any
  // change of order or width here must be mirrored in DeserialiserFichierCommandes.
  for (const auto& p : FParametres)
  {
    AFormateur->WriteString(p->GetNom());
    AFormateur->WriteInterface(p.get(), TFSElements::Classe());
  }
}

void TCommandeModificationParametreBase::DeserialiserFichierCommandes(IFormatter* AFormateur,
                                                                      TypeClasseFormatSerialisation AFormat)
{
  LireCible(AFormateur, AFormat);
  FNomParametresBase = AFormateur->ReadString();
  FOperation = AFormateur->ReadInteger();
  const std::int32_t c = AFormateur->ReadInteger();
  // A name and a parameter take at least 8 bytes each.
  TStream* flux = AFormateur->GetStream();
  // Rejects an absurd count before the loop starts: 1000 parameters need 8000 bytes, so 100
  // remaining bytes raise. The 64-bit product matters, as 300,000,000 × 8 exceeds an Int32.
  // Without a stream only the sign is checked.
  if (c < 0 || (flux && static_cast<std::int64_t>(c) * 8 > flux->Restant()))
    throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
  // Both containers restart empty, so reading into a command already filled does not mix old and
  // new parameters.
  FParametres.clear();
  FDictionnaire = TDictionnaireParametres();
  for (std::int32_t i = 0; i < c; ++i)
  {
    const std::string nom = AFormateur->ReadString();
    TRef<ICustomParametre> p = Supports<ICustomParametre>(AFormateur->ReadInterface(TFSElements::Classe()));
    if (!p) throw EExceptionLectureFichier(ErreurNet(LoadResString(Commandes_RS_CommandeTronquee)));
    // Named before it enters the dictionary, where the block will look it up by that name.
    p->SetNom(nom);
    FParametres.push_back(p);
    FDictionnaire.Ajouter(p.get());
  }
}

// ---------------------------------------------------------------------------

namespace
{
// Indexed by operation minus 1, so the order is part of the contract: operation 3 gives
// "AvantModification".
const char* const kOperations[] = {"AvantCreation", "ApresCreation", "AvantModification", "ApresModification", "AvantSuppression",
                                   "ApresSuppression"};
const char* const kRacineParametres = "PARAMBASE";
}  // namespace

TypeEvenement TPublisherParametresBase::CheminEvenement(const TParametresBase& AParametres, std::int32_t AOperation,
                                                        const std::string& ANomParametre)
{
  TypeEvenement chemin{kRacineParametres, AParametres.ClassName()};
  if (AOperation != cNotifGenerique)
  {
    // Guards the array index below; 0 never gets here because it is cNotifGenerique, which adds no
    // operation to the path.
    if (AOperation < 1 || AOperation > 6) throw Exception("Opération de notification inconnue : %d", {AOperation});
    chemin.push_back(kOperations[AOperation - 1]);
  }
  // For a class TX, operation 4 and parameter "P", the path is PARAMBASE, TX, ApresModification,
  // P; a generic notification without a parameter stops at TX.
  if (!ANomParametre.empty()) chemin.push_back(ANomParametre);
  return chemin;
}

void TPublisherParametresBase::NotifierParametreBase(TParametresBase& AParametres, std::int32_t AOperation,
                                                     const std::string& ANomParametre, void* AArg)
{
  Notifier(CheminEvenement(AParametres, AOperation, ANomParametre), AArg);
}

void TPublisherParametresBase::InhiberEvenementsBase()
{
  TPublisherStd::InhiberEvenementsBase();
  ActivationEvenement({kRacineParametres}, false);
}

void TPublisherParametresBase::DesinhiberEvenementsBase()
{
  // Undoes InhiberEvenementsBase in reverse order: this branch first, then the inherited events.
  ActivationEvenement({kRacineParametres}, true);
  TPublisherStd::DesinhiberEvenementsBase();
}
