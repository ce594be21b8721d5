// The transactional base: a networked base whose changes to all its tables and
// parameter blocks group into nested transactions, committed or rolled back as a whole.
// A level carries the rollback information of the blocks, post-commit treatments and
// the modification commands made inside it; those reach the base file (and the base's
// remote copies) only when the outermost level commits, in the order they were added.
// A simulation level undoes what it did and tells the base it simulates while open.
//
// Levels nest strictly and belong to one thread: the base's current transaction is
// always the innermost open one. Closing another one is repaired and reported:
// the inner levels and this one roll back and "GestionOubliFinTransaction" is raised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/database/OptionsVerification.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/I_BaseTrans.h"
#include "framework/database/net/NetBase.h"

KV_RESOURCESTRING(NetBaseTrans_RS_TransactionBaseDistante, "Il est impossible de démarrer une transaction sur une base distante.")

// The verification a base's instantiator gives it after a read (CreerVerification).
class IVerificationFinLecture : public virtual IInterface
{
public:
  KV_INTERFACE("{8A52D0E7-31C9-4F6B-A0D4-6E29B7C15F83}")
  // The errors found, or nullptr.
  virtual TRef<IResultat> Verifier(IOptionsVerification* AOptions) = 0;
};

// Options of the end-of-read verification; the extended setting adds the first bit.
inline constexpr std::uint8_t OptionsVerificationFinLecture = 0x48;

// A verification report listing article numbers of one table. Written with the table's
// persistence name and the articles' idents, read back into numbers of the table that
// name finds in the serialisation context.
class TRapportVerificationListeNumeros : public TRapportVerification
{
  KV_CLASSE(TRapportVerificationListeNumeros, TRapportVerification)
  explicit TRapportVerificationListeNumeros(TArgCompte AArg = {false}) : TRapportVerification(AArg) {}
  TRapportVerificationListeNumeros(std::string ANom, TXiClientServeur_* ATable, std::vector<std::uint32_t> ANumeros)
      : TRapportVerification(std::move(ANom)), FTable(ATable), FNumeros(std::move(ANumeros))
  {
  }
  // Sorted, without duplicates, only the numbers whose article exists.
  void Actualiser() override;
  // A number without article raises EExceptionArticleInexistant.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // An unknown non-zero ident raises EExceptionArticleInexistant; ident 0 reads as number 0.
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  TXiClientServeur_* Table() const { return FTable; }
  const std::vector<std::uint32_t>& Numeros() const { return FNumeros; }

private:
  TXiClientServeur_* FTable = nullptr;
  std::vector<std::uint32_t> FNumeros;
};

// Raised, after the repair, when a transaction is closed out of order.
class EExceptionOubliFinTransaction : public Exception
{
  KV_EXCEPTION(EExceptionOubliFinTransaction, Exception)
};

// Where an outermost commit's commands are written: by default the base's own file.
class IEcrivainCommandesNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{0B7C5E21-9A43-4D86-B1F2-7E3D64A9C815}")
  virtual TRef<IResultat> EcrireCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes) = 0;
};

// Hands an outermost commit's commands to the base's remote copies. AIdSource: the
// identifier of the base's own endpoint, which the copies take the packet from.
class IDiffuseurCommandesNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{5D1E8F37-2C64-4B09-A7E3-91F0C4B28D6A}")
  virtual void DiffuserCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, const TGUID& AIdSource) = 0;
};

// One level over every table of a base of tables and its transactional objects.
class TTransactionBaseMemoire : public TObjetInterfacable, public virtual ITransactionBase
{
  KV_CLASSE(TTransactionBaseMemoire, TObjetInterfacable)
  KV_INTERFACES(ITransactionBase)
  // Becomes ABase's current transaction (its level one more than the current one's).
  TTransactionBaseMemoire(IBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation);
  // A level released open abandons its table transactions without closing them.
  ~TTransactionBaseMemoire() override;

  // --- ITransactionBase
  std::int32_t GetNiveau() override { return FNiveau; }
  void Rollback() override;
  void Commit() override;
  TRef<ITransactionBase> DemarrerSousTransaction(bool ASimulation) override;
  void AjouterInfosSupplementaires(std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> AInfos) override;
  TInfosTransactionSupplementaire* GetInfosSupplementaires(const std::string& ANom) override;
  void AjouterTraitementPostCommit(std::unique_ptr<TTraitementPostCommit> ATraitement) override;
  TTraitementPostCommit* GetTraitementPostCommit(const std::string& ANom) override;
  ITransactionBase* GetTransactionParente() override { return FParente.get(); }
  bool EstSimulation() override { return FCasSimulation != cRollbackHorsSimu; }

  TypeCasSimuRollback CasSimulation() const { return FCasSimulation; }
  bool Ouverte() const { return FOuverte; }

protected:
  // The constructor's last step (the start event); a derived level calls it once built.
  void Demarrer();
  virtual void AnnulerTransaction();
  virtual void ValiderTransaction();
  virtual void ExecuterTraitementsPostCommit();
  virtual void TerminerTransaction();
  IBaseTrans* Base() const { return FBase; }

private:
  void VerifierOubli();
  void Evenement(TypeEvenementTransaction AEvenement);

  std::int32_t FNiveau = 0;
  IBaseTrans* FBase;  // outlives its transactions
  TBaseXi* FBaseXi;
  TRef<ITransactionBase> FParente;
  TypeTransactionBaseXi FTransactionTables;
  std::vector<std::unique_ptr<TInfosTransactionSupplementaire>> FInfosSupplementaires;
  std::vector<std::unique_ptr<TTraitementPostCommit>> FTraitementsPostCommit;
  TypeCasSimuRollback FCasSimulation = cRollbackHorsSimu;
  bool FOuverte = true;
};

class TNetTransaction : public TTransactionBaseMemoire, public virtual ITransactionNetBase
{
  KV_CLASSE(TNetTransaction, TTransactionBaseMemoire)
  KV_INTERFACES(ITransactionNetBase)
  // A simulation level (or one inside a simulation) enters the base's simulation.
  TNetTransaction(INetBaseTrans* ABase, TBaseXi* ABaseXi, bool ASimulation);

  // --- ITransactionNetBase
  void AjouterCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes) override;
  void MarquerPourTraitementCommandes() override { FMarqueTraitementCommandes = true; }

  std::size_t NombreCommandes() const;

protected:
  void AnnulerTransaction() override;
  void ValiderTransaction() override;
  void TerminerTransaction() override;

private:
  INetBaseTrans* FBaseNet;
  bool FMarqueTraitementCommandes = false;
  std::vector<TypeCommandeSerialisee> FCommandes;
};

class TNetBaseTrans : public TNetBase, public virtual INetBaseTrans
{
  KV_CLASSE(TNetBaseTrans, TNetBase)
  KV_INTERFACES(IBaseTrans, INetBaseTrans)
  TNetBaseTrans(std::int32_t AGenre, TBaseXi* ABaseXi, std::uint8_t AOptions, TRef<IPersonnalisationNetBase> AInstanciateur,
                TRef<IPersonnalisationApplicationNetBase> APersonnalisation);
  ~TNetBaseTrans() override;

  // The two set-up interfaces; without a writer, commands go to the base's own file.
  void DefinirEcrivainCommandes(TRef<IEcrivainCommandesNetBase> AEcrivain) { FEcrivainCommandes = std::move(AEcrivain); }
  void DefinirDiffuseurCommandes(TRef<IDiffuseurCommandesNetBase> ADiffuseur) { FDiffuseurCommandes = std::move(ADiffuseur); }

  // --- IBaseTrans
  // Refused on a remote base unless a simulation.
  TRef<ITransactionBase> DemarrerTransaction(bool ASimulation) override;
  ITransactionNetBase* GetTransactionCourante() override { return FTransactionCourante.get(); }
  void SetTransactionCourante(ITransactionBase* ATransaction) override;
  // The base's own state, or a simulation level open.
  bool EnSimulation() override;
  TGestionnaireInvocateursMultiples* GetGestionnaireEvenements() override { return &GestionnaireEvenements(); }

  // --- INetBaseTrans
  void EntrerSimulation() override;
  void SortirSimulation() override;
  // To the writer when the base keeps a journal (its control flag) or AForcer; to the
  // diffuser as well when it keeps one.
  void EnregistrerCommandes(const std::vector<TypeCommandeSerialisee>& ACommandes, bool AForcer) override;
  void EnregistrerBase() override;
  void TraiterCommandesEnAttente() override;

  std::int32_t ProfondeurSimulation() const { return FProfondeurSimulation; }
  // A base whose changes are made elsewhere: a published copy.
  virtual bool EstBaseDistante();
  // Open transactions rolled back (innermost first), then the file flushed.
  void ExecuterFlush() override;

protected:
  // The tables' transaction provider follows the base of tables (not without local persistence).
  void AttacherBaseXi(TBaseXi* ABaseXi) override;
  // After each change of the simulation depth: the base of tables is told.
  virtual void SurChangementSimulation();
  // The instantiator's verification (IVerificationFinLecture) with the options 0x48 (plus
  // 1 for the extended setting); its errors under "ERREURS VERIFICATIONS FIN LECTURE".
  TRef<IResultat> VerifierFinLecture(std::int32_t AOptions) override;

private:
  TRef<IEcrivainCommandesNetBase> FEcrivainCommandes;
  TRef<IDiffuseurCommandesNetBase> FDiffuseurCommandes;
  TRef<ITransactionNetBase> FTransactionCourante;
  std::int32_t FProfondeurSimulation = 0;
};
