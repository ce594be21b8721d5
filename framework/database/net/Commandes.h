// Modification commands: what a base replays after its last full save, or receives
// from the base it copies. A command names its target block, then carries the change:
//   "MA" Int32 kind (0 creation, 1 modification), UInt32 n + n bytes: the article
//        (Cardinal ident, then its on-disk record) as the table writes it;
//   "SB" Int32 c + c UInt32 idents of the deleted articles.
// Integers little-endian, after the target's name (string). Counts read are checked
// against the bytes that remain before they size anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/FiltresPersistance.h"
#include "framework/database/net/NetXi.h"

KV_RESOURCESTRING(Commandes_RS_CibleInconnue_S, "Cible de commande inconnue : %s")
KV_RESOURCESTRING(Commandes_RS_CibleNonTable_S, "La cible de commande %s n'est pas une table")
KV_RESOURCESTRING(Commandes_RS_CommandeTronquee, "Commande tronquée")
KV_RESOURCESTRING(NetXi_RS_TraiterCommandeErreurCreation, "Impossible de créer un article (%s) - Erreur = %d")
KV_RESOURCESTRING(NetXi_RS_TraiterCommandeErreurModification, "Impossible de modifier un article (%s) - Erreur = %d")
KV_RESOURCESTRING(NetXi_RS_TraiterCommandeErreurSuppression, "Impossible de supprimer un article (%s) - Erreur = %d")
KV_RESOURCESTRING(NetXi_RS_TraiterCommandeErreurSuppressionMultiple,
                  "Impossible de supprimer des articles (%s) - Erreur = %d")
KV_RESOURCESTRING(NetXiTrans_RS_BaseEnTransaction, "Tentative de modification de la base pendant une transaction.")

class EExceptionTraitementCommandeSousTransaction : public Exception
{
  KV_EXCEPTION(EExceptionTraitementCommandeSousTransaction, Exception)
};

// On a command class's meta-information: the meta-information of its two-letter alias.
class IAvecAliasCommande : public virtual IInterface
{
public:
  KV_INTERFACE("{F820CAB7-61CB-4359-88EE-9530DA93E395}")
  virtual TRef<IMetaInfo> GetMetaInfoAlias() = 0;
};

// On an alias's meta-information: the meta-information of the class it stands for.
class IAliasCommande : public virtual IInterface
{
public:
  KV_INTERFACE("{DD33E7A4-1156-4ADD-8829-CD02BA0ED3C7}")
  virtual TRef<IMetaInfo> GetMetaInfoClasse() = 0;
};

class TDelegueAvecAliasCommande : public TObjetInterfacable, public virtual IAvecAliasCommande
{
  KV_CLASSE(TDelegueAvecAliasCommande, TObjetInterfacable)
  KV_INTERFACES(IAvecAliasCommande)
  explicit TDelegueAvecAliasCommande(TRef<IMetaInfo> AAlias) : TObjetInterfacable(true), FAlias(std::move(AAlias)) {}
  TRef<IMetaInfo> GetMetaInfoAlias() override { return FAlias; }

private:
  TRef<IMetaInfo> FAlias;
};

// Holds the class's name, not its meta-information, which holds the alias.
class TDelegueAliasCommande : public TObjetInterfacable, public virtual IAliasCommande
{
  KV_CLASSE(TDelegueAliasCommande, TObjetInterfacable)
  KV_INTERFACES(IAliasCommande)
  explicit TDelegueAliasCommande(std::string ANomClasse) : TObjetInterfacable(true), FNomClasse(std::move(ANomClasse)) {}
  TRef<IMetaInfo> GetMetaInfoClasse() override;

private:
  std::string FNomClasse;
};

class ICommandeNotification : public virtual IInterface
{
public:
  KV_INTERFACE("{CE4B2A32-5860-4353-BA07-A85862CD9B63}")
};

// One article of a net table as a command carries it: its ident, then its on-disk record.
class TArticleNetXiSerialise : public TObjetSerialisable, public virtual IFSFichierCommandes
{
  KV_CLASSE(TArticleNetXiSerialise, TObjetSerialisable)
  KV_INTERFACES(IFSFichierCommandes)
  // ANumero 0 or missing: an empty article (Ident 0) to read into.
  TArticleNetXiSerialise(TNetXi& ATable, std::uint32_t ANumero);
  ~TArticleNetXiSerialise() override;

  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  std::uint32_t Ident() const { return FIdent; }
  TConteneurParametre* Tampon() const { return FTampon; }

private:
  TNetXi& FTable;
  TConteneurParametre* FTampon;
  std::uint32_t FIdent = 0;
};

class TCommandeModification : public TObjetSerialisable, public virtual IFSFichierCommandes
{
  KV_CLASSE(TCommandeModification, TObjetSerialisable)
  KV_INTERFACES(IFSFichierCommandes)
  explicit TCommandeModification(TCustomNetDonnee* ACible = nullptr) : TObjetSerialisable(TArgCompte{true}), FCible(ACible) {}

  virtual void EcrireCible(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  // The name read is looked up in the formatter's serialisation context and must be a block.
  virtual void LireCible(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);
  // The two-letter name the command is written under.
  virtual const char* Alias() const = 0;
  // A command class's meta-information: its instantiators, then the alias extensions
  // both ways (once). AAlias: the alias's own meta-information.
  static void DeclarerMetaInfoAlias(TClass AClasse, IMetaInfoClasse* AMetaInfo, TRef<IMetaInfo> AAlias);
  TRef<IResultat> Appliquer();
  TCustomNetDonnee* Cible() const { return FCible; }

protected:
  TCustomNetDonnee* FCible;
};

class TCommandeModificationArticle : public TCommandeModification
{
  KV_CLASSE(TCommandeModificationArticle, TCommandeModification)
  using TCommandeModification::TCommandeModification;
  virtual TRef<IResultat> AppliquerSurTable(TNetXi& ATable) = 0;

protected:
  TNetXi& TableCible() const;
  static bool BaseClient(TNetXi& ATable);
};

class TCommandeModificationArticleElementaire : public TCommandeModificationArticle
{
  KV_CLASSE(TCommandeModificationArticleElementaire, TCommandeModificationArticle)
  explicit TCommandeModificationArticleElementaire(TArgCompte = {true}) {}
  // A command for writing: the article of that number, as the table holds it now.
  TCommandeModificationArticleElementaire(TNetXi& ATable, std::int32_t AGenre, std::uint32_t ANumero);
  ~TCommandeModificationArticleElementaire() override;

  const char* Alias() const override { return "MA"; }
  static TRef<IMetaInfo> MetaInfoAlias();
  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IResultat> AppliquerSurTable(TNetXi& ATable) override;
  std::int32_t Genre() const { return FGenre; }
  // Decoded on first use, once the target is known.
  TArticleNetXiSerialise& Article();

private:
  std::int32_t FGenre = 0;
  std::unique_ptr<TMemoryStream> FFluxDiffere;
  TPossede<TBinaryFormatter> FFormateurDiffere;
  TypeClasseFormatSerialisation FFiltreDiffere = nullptr;
  TPossede<TArticleNetXiSerialise> FArticle;
};

class TCommandeSuppressionArticles : public TCommandeModificationArticle
{
  KV_CLASSE(TCommandeSuppressionArticles, TCommandeModificationArticle)
  explicit TCommandeSuppressionArticles(TArgCompte = {true}) {}
  TCommandeSuppressionArticles(TNetXi& ATable, std::vector<std::uint32_t> ANumeros)
      : FNumeros(std::move(ANumeros))
  {
    FCible = &ATable;
  }

  const char* Alias() const override { return "SB"; }
  static TRef<IMetaInfo> MetaInfoAlias();
  // A number without article raises EExceptionArticleInexistant.
  void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // Unknown idents are dropped.
  void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IResultat> AppliquerSurTable(TNetXi& ATable) override;
  const std::vector<std::uint32_t>& Numeros() const { return FNumeros; }

private:
  std::vector<std::uint32_t> FNumeros;
};

// The meta-information hook of command class C (C::MetaInfoAlias gives its alias).
template <class C>
void DeclarerMetaInfoCommande(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  TCommandeModification::DeclarerMetaInfoAlias(AClasse, AMetaInfo, C::MetaInfoAlias());
}
