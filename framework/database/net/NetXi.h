// The block that persists one client-server table in its "DATA" section.
//
// Section layout (little-endian):
//   UInt32 last ident of the table, UInt32 article count N,
//   N times: UInt32 marker, then, for a written article, its on-disk record
//   (plain, or Int32 count + enciphered bytes when the table persists enciphered).
// A failed article is written as the not-written marker without record, so the
// count still matches; a reader meeting any other marker value has lost its place.
#pragma once

#include <cstdint>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/NetDonnee.h"
#include "framework/database/net/XiCS.h"

class TDictionnaireConvertisseurs;

KV_RESOURCESTRING(NetXi_RS_LectureTableNonVide, "Lecture table contenant des articles")
KV_RESOURCESTRING(NetXi_RS_ErreurNombreArticles, "Erreur nombre articles écrits")
KV_RESOURCESTRING(NetXi_RS_ErreurEcritureTable_S, "Erreur écriture données de la table %s")
KV_RESOURCESTRING(NetXi_RS_ArticleLocal, "Article local pour ")
KV_RESOURCESTRING(NetXi_RS_ExceptionEgal, "Exception = ")
KV_RESOURCESTRING(NetXi_RS_EcritureArticleInexistant, "Demande écriture article inexistant")
KV_RESOURCESTRING(NetXi_RS_ErreurChargement_S, "LireDonnee %s : Erreur chargement")
KV_RESOURCESTRING(NetXi_RS_ArticleNonEcrit_S, "%s - Article non écrit")
KV_RESOURCESTRING(NetXi_RS_CanaryNonVerifie_S, "%s - Canary article non vérifié (décalage ?)")
KV_RESOURCESTRING(NetXi_RS_ErreurConvertion_S, "LireArticle %s : Erreur de convertion")
KV_RESOURCESTRING(NetXi_RS_IdentZero_S, "LireArticle %s : Ident = 0")
KV_RESOURCESTRING(NetXi_RS_ErreurCreation_SS, "LireArticle %s : Erreur de création - %s")
KV_RESOURCESTRING(NetXi_RS_ArticleInexistantTable_SS, "Article inexistant %s (%s)")
KV_RESOURCESTRING(NetXi_RS_ErreurConversionLecture_SS, "Erreur conversion désérialisation %s (%s)")
KV_RESOURCESTRING(NetXi_RS_ErreurConversionEcriture_S, "Erreur conversion sérialisation %s")
KV_RESOURCESTRING(NetXi_RS_ErreurConvertisseursPostTable_S, "Erreur convertisseurs PostTable %s")

// Marks the error with which a conversion asks that the article being read be
// dropped without error.
class IAbandonLectureArticle : public virtual IInterface
{
public:
  KV_INTERFACE("{4400596D-8305-4A5E-9609-E67E28546F7B}")
};

class TErreurAbandonLectureArticle : public TErreur, public virtual IAbandonLectureArticle
{
  KV_CLASSE(TErreurAbandonLectureArticle, TErreur)
  KV_INTERFACES(IAbandonLectureArticle)
  using TErreur::TErreur;
};

KV_RESOURCESTRING(NetXi_RS_CreationImpossible_S, "Création impossible dans %s")
KV_RESOURCESTRING(NetXi_RS_ModificationImpossible_S, "Modification impossible dans %s")
KV_RESOURCESTRING(NetXi_RS_SuppressionImpossible_S, "Suppression impossible dans %s")

// A change the table refused, naming the block (and the refusing index when known).
class EExceptionResultatBase : public EExceptionNet
{
  KV_EXCEPTION(EExceptionResultatBase, EExceptionNet)
};

class TBaseXi;

KV_RESOURCESTRING(ActionPostLectureArticle_RS_Exception, "Exception TActionPostLectureArticle.DoExecuter")

// Work on each article read that a table codec asked for while converting it (Activer);
// reset before every article.
class TActionPostLectureArticle : public TObject
{
  KV_CLASSE(TActionPostLectureArticle, TObject)
  explicit TActionPostLectureArticle(TBaseXi* ABaseXi) : FBaseXi(ABaseXi) {}
  virtual void Init() { FActif = false; }
  virtual TRef<IResultat> Executer(std::uint32_t ANumeroArticle) = 0;
  void Activer() { FActif = true; }
  bool Actif() const { return FActif; }
  // Nothing unless active; an Exception from Executer becomes an error.
  TRef<IResultat> DoExecuter(std::uint32_t ANumeroArticle);

protected:
  TBaseXi* BaseXi() const { return FBaseXi; }

private:
  bool FActif = false;
  TBaseXi* FBaseXi;
};

// The persistence of a table the base's version does not hold yet: idents still given
// from the table's counter, nothing written.
class TPersistanceBidonPourIdentsAuto : public TObjetInterfacable, public virtual IDelegueModificationsXi,
                                        public virtual IPersistanceXi
{
  KV_CLASSE(TPersistanceBidonPourIdentsAuto, TObjetInterfacable)
  KV_INTERFACES(IDelegueModificationsXi, IPersistanceXi)
  explicit TPersistanceBidonPourIdentsAuto(TXiClientServeur_& ATable) : TObjetInterfacable(true), FTable(ATable) {}
  // Writes the new ident into the caller's record; refused: the counter is taken back.
  std::uint32_t Creer(const void* AContenu) override;
  bool Modifier(std::uint32_t ANumero, const void* AContenu) override;
  void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  std::string NomPersistance() override { return FTable.NomClasse() + "_tmp"; }

private:
  TXiClientServeur_& FTable;
};

// Besides its section, a net table is its table's persistence: every checked change the
// program makes goes through it (idents allocated, hooks called, the base told).
class TNetXi : public TCustomNetTable
{
  KV_CLASSE(TNetXi, TCustomNetTable)
  // The two marker values of an article in a section.
  static constexpr std::uint32_t MarqueurArticleEcrit = 0x4B41C3E1u;
  static constexpr std::uint32_t MarqueurArticleNonEcrit = 0x4B411E3Cu;
  // Article errors a table read keeps; later ones are dropped and reading goes on.
  static constexpr std::int32_t MaxErreursLecture = 1000;

  // ATable: borrowed, may be nullptr (a section read and dropped).
  TNetXi(IInterface* ABase, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
         std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle);
  ~TNetXi() override;

  // The table's persistence. Creer writes the new ident into the caller's record, as
  // the table's checked creation promises; failures raise EExceptionResultatBase.
  std::uint32_t Creer(const void* AContenu);
  bool Modifier(std::uint32_t ANumero, const void* AContenu);
  void Supprimer(const std::uint32_t* ANumeros, std::int32_t AHigh);
  std::string NomPersistance() { return Nom(); }
  virtual void SurCreation(std::uint32_t) {}
  virtual void SurModification(std::uint32_t) {}
  virtual void SurSuppression(const std::uint32_t*, std::int32_t) {}

  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SurActivationEnvoiPartiel() override;
  void SurDesactivationEnvoiPartiel() override;
  TRef<IResultat> LirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IResultat> LireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IResultat> EcrirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IResultat> EcrireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Lets the base of tables create (or, when the base takes commands, only find) the
  // table's initial articles, then runs the post-table converters of the table's class.
  TRef<IResultat> ApresLecture() override;
  std::string NomClasseTable() override;
  std::int32_t NombreArticles() override;

  // Told before and after each change; empty here.
  virtual void AvantCreation(void*) {}
  virtual void ApresCreation(std::uint32_t) {}
  virtual void AvantModification(std::uint32_t, const void*) {}
  virtual void ApresModification(std::uint32_t) {}
  virtual void AvantSuppression(const std::uint32_t*, std::int32_t) {}
  virtual void ApresSuppression(const std::uint32_t*, std::int32_t) {}
  // An article command applies itself to this table.
  TRef<IResultat> TraiterCommande(TCommandeModification* ACommande) override;
  // Each state the base adds or removes, in the order the base registered its tables.
  virtual void SurAjoutEtatBase(std::int32_t) {}
  virtual void SurRetraitEtatBase(std::int32_t) {}

  virtual void LireEnregistrement(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, TConteneurParametre* ATampon);
  virtual void EcrireEnregistrement(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat,
                                    TConteneurParametre* ATampon);
  virtual std::string TexteArticleInexistantTable();

  // Error builders for the table codecs.
  void ErreurConversionLecture(TRef<IResultat>& AErreur, const std::string& AMessage);
  void ErreurConversionEcriture(TRef<IResultat>& AErreur, const std::string& AMessage);

  TXiClientServeur_* Table() const { return FTable; }
  std::uint32_t NombreArticlesSection() const { return FNombreArticlesSection; }
  std::uint32_t ArticlesParBloc() const { return FArticlesParBloc; }
  // Idents written in partial-sending mode; emptied when the mode changes.
  std::set<std::uint32_t>& EnsembleEnvoiPartiel() { return FEnsembleEnvoiPartiel; }
  // Run for every article read; the net table owns them. Answers the action's index.
  std::int32_t AjouterActionPostLecture(std::unique_ptr<TActionPostLectureArticle> AAction);
  // The base's converters, borrowed; set by the base right after creation.
  void SetConvertisseurs(TDictionnaireConvertisseurs* AConvertisseurs) { FConvertisseurs = AConvertisseurs; }
  // The base of tables that holds the table, borrowed; nullptr for a net table on its own.
  TBaseXi* BaseXi() const { return FBaseXi; }
  void DefinirBaseXi(TBaseXi* ABaseXi) { FBaseXi = ABaseXi; }

private:
  // The article's error, nullptr when written.
  TRef<IResultat> EcrireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, std::uint32_t ANumero);
  // AArticle: the section's working buffer (nullptr without table).
  TRef<IResultat> LireArticle(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat, void* AArticle);

  std::set<std::uint32_t> FEnsembleEnvoiPartiel;
  std::uint32_t FNombreArticlesSection = 0;
  TXiClientServeur_* FTable;
  std::uint32_t FArticlesParBloc;
  TDictionnaireConvertisseurs* FConvertisseurs = nullptr;
  TBaseXi* FBaseXi = nullptr;
  std::vector<std::unique_ptr<TActionPostLectureArticle>> FActionsPostLecture;
  // The table's delegate: a member of its own, so that no virtual base of this
  // object is reached while a derived table is still being built.
  TRef<IDelegueModificationsXi> FPersistance;
  TRef<INotifieurModificationBase> FNotifieur;
  TBytes FClair;
  // The enciphered record, its memory kept from one article to the next like FClair's.
  TBytes FChiffre;
  // The deciphered record is read where it lies in FClair: a stream aimed at it for each
  // record and a formatter of its own (made at the first enciphered record read).
  std::unique_ptr<TPointerStream> FFluxClair;
  TPossede<TBinaryFormatter> FFormateurClair;
  const TEncoding* FEncodageClair = nullptr;
  // The encoding last given to the enciphered write's working formatter.
  const TEncoding* FEncodageChiffrement = nullptr;
  // The binary formatter of the section being read, while it is read.
  TBinaryFormatter* FFormateurBinaireLu = nullptr;
};

// The net table of a transactional base: its hooks publish the table's events on the
// base of tables' publisher, and a command reaching the base inside a transaction is refused.
class TNetXiTrans : public TNetXi
{
  KV_CLASSE(TNetXiTrans, TNetXi)
  TNetXiTrans(IInterface* ABase, TBaseXi* ABaseXi, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
              std::uint32_t ATailleMoyenne, TypeInfosArticle AInfosArticle)
      : TNetXi(ABase, ATable, std::move(ANom), std::move(AVersion), ATailleMoyenne, std::move(AInfosArticle))
  {
    DefinirBaseXi(ABaseXi);
  }
  void AvantCreation(void* AContenu) override;
  void ApresCreation(std::uint32_t ANumero) override;
  void AvantModification(std::uint32_t ANumero, const void* AContenu) override;
  void ApresModification(std::uint32_t ANumero) override;
  void AvantSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  void ApresSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh) override;
  TRef<IResultat> TraiterCommande(TCommandeModification* ACommande) override;
};

// A net table whose on-disk record is TNet and in-memory article TArticle: the
// codec supplies the two conversions.
template <class TNet, class TArticle>
class TNetXiType : public TNetXi
{
public:
  TNetXiType(IInterface* ABase, TXiClientServeur_* ATable, std::string ANom, std::vector<std::uint32_t> AVersion,
             TypeInfosArticle AInfosArticle)
      : TNetXi(ABase, ATable, std::move(ANom), std::move(AVersion), sizeof(TNet), std::move(AInfosArticle))
  {
    Initialiser();
  }
  TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfosArticle&) override
  {
    return CreerSerialisateurRecord(TypeInfo<TNet>());
  }
  TRef<IResultat> ConvertirNetVersArticle(const void* AEnregistrement, void* AArticle, std::int32_t AFlags) override
  {
    return VersArticle(*static_cast<const TNet*>(AEnregistrement), *static_cast<TArticle*>(AArticle), AFlags);
  }
  TRef<IResultat> ConvertirArticleVersNet(const void* AArticle, void* AEnregistrement, std::int32_t AFlags,
                                          std::uint32_t ANumero) override
  {
    return VersNet(*static_cast<const TArticle*>(AArticle), *static_cast<TNet*>(AEnregistrement), AFlags, ANumero);
  }

protected:
  virtual TRef<IResultat> VersArticle(const TNet& ANet, TArticle& AArticle, std::int32_t AFlags) = 0;
  virtual TRef<IResultat> VersNet(const TArticle& AArticle, TNet& ANet, std::int32_t AFlags, std::uint32_t ANumero) = 0;
};
