// Net data: the named blocks a persisted base writes into its "DATA" sections
// (its tables, its parameter blocks). Writing and reading run four steps each and
// collect every step's error, so that one exception reports all the failures of a
// block at once. A net table stores its articles in an on-disk record distinct from
// the in-memory one, optionally enciphered. Owned by their base (not counted).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/Version.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/InfoServiceInvocable.h"
#include "framework/core/Resultat.h"
#include "framework/core/Serialisation.h"
#include "framework/database/net/I_ChiffreurBase.h"
#include "framework/database/net/I_InfosNetBase.h"
#include "framework/transport/Type_ChaineChiffree.h"

KV_RESOURCESTRING(NetDonnee_RS_ErreurSerialisation_S, "Erreur de sérialisation NetDonnee %s")
KV_RESOURCESTRING(NetDonnee_RS_ErreurDeserialisation_S, "Erreur de désérialisation NetDonnee %s")
KV_RESOURCESTRING(NetDonnee_RS_ArticleInexistant_S, "Article inexistant %s")
KV_RESOURCESTRING(NetDonnee_RS_TableInexistante, "Table inexistante")
KV_RESOURCESTRING(NetDonnee_RS_ErreurConversionDeserialisation_S, "Erreur conversion désérialisation %s")
KV_RESOURCESTRING(NetDonnee_RS_ErreurConversionSerialisation_S, "Erreur conversion sérialisation %s")
KV_RESOURCESTRING(NetDonnee_RS_TableObsolete, "Table obsolète et supprimée")
KV_RESOURCESTRING(NetDonnee_RS_Ident_SD, "%s - IDENT = %d")
KV_RESOURCESTRING(NetDonnee_RS_Numero_SD, "%s - Numero = %d")

class TXiClientServeur_;
class TCommandeModification;

class INetEnvoiPartiel : public virtual IInterface
{
public:
  KV_INTERFACE("{79809FF8-A5A9-47E5-A885-26BF29C359D1}")
  virtual void SurActivationEnvoiPartiel() = 0;
  virtual void SurDesactivationEnvoiPartiel() = 0;
  virtual bool GetEnvoiPartiel() = 0;
  virtual void SetEnvoiPartiel(bool AValeur) = 0;
};

class TCustomNetDonnee;
using TOnDeleteCustomNetDonnee = std::function<void(TCustomNetDonnee* ADonnee)>;

class TCustomNetDonnee : public TObjetSerialisable, public virtual INetEnvoiPartiel
{
  KV_CLASSE(TCustomNetDonnee, TObjetSerialisable)
  KV_INTERFACES(INetEnvoiPartiel)
  // ABase: the owning base (borrowed), asked for IInfosNetBase; may be nullptr in tools.
  TCustomNetDonnee(IInterface* ABase, std::string ANom);
  ~TCustomNetDonnee() override;

  // INetEnvoiPartiel
  void SurActivationEnvoiPartiel() override {}
  void SurDesactivationEnvoiPartiel() override {}
  bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
  void SetEnvoiPartiel(bool AValeur) override;

  // Each step's error is collected; one EExceptionSerializationNetDonnee (or
  // EExceptionDeserializationNetDonnee) carries them all.
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  virtual TRef<IResultat> LirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IResultat> LireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IResultat> AvantLecture() { return {}; }
  virtual TRef<IResultat> ApresLecture() { return {}; }
  virtual TRef<IResultat> EcrirePreambule(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IResultat> EcrireContenu(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual TRef<IResultat> AvantEcriture() { return {}; }
  virtual TRef<IResultat> ApresEcriture() { return {}; }
  // Extension points the base queries; nothing here answers them.
  virtual TRef<IInterface> InterfaceAnnexe1() { return {}; }
  virtual TRef<IInterface> InterfaceAnnexe2() { return {}; }
  virtual std::string NomClasseTable() { return {}; }
  // Applies one modification command addressed to this block.
  virtual TRef<IResultat> TraiterCommande(TCommandeModification* ACommande);

  void DefinirVersion(std::vector<std::uint32_t> ANumeros) { FVersion = TypeVersion(std::move(ANumeros)); }
  const TypeVersion& Version() const { return FVersion; }
  const std::string& Nom() const { return FNom; }
  IInterface* Base() const { return FBase; }
  IInfosNetBase* InfosBase() const { return FInfosBase.get(); }
  // Subscribers are told when the block is destroyed, before anything is released.
  void AbonnerOnDelete(TOnDeleteCustomNetDonnee AAbonne) { FOnDelete.push_back(std::move(AAbonne)); }

private:
  std::vector<TOnDeleteCustomNetDonnee> FOnDelete;
  bool FEnvoiPartiel = false;
  std::string FNom;
  IInterface* FBase = nullptr;
  TRef<IInfosNetBase> FInfosBase;
  TypeVersion FVersion;
};

struct TypeInfosArticle
{
  TRef<IChiffreurBase> ChiffreurBase;
  bool PersistanceChiffree = false;
  TypeSensibiliteDonnees SensibiliteDonnees = SD_Normale;
};

// A block whose articles are stored as on-disk records.
class TCustomNetTable : public TCustomNetDonnee
{
  KV_CLASSE(TCustomNetTable, TCustomNetDonnee)
  TCustomNetTable(IInterface* ABase, std::string ANom, std::vector<std::uint32_t> AVersion, TypeInfosArticle AInfosArticle);
  ~TCustomNetTable() override;

  // Builds the record serialiser and the reused record buffer; the derived class's
  // constructor calls it, since the serialiser comes from a virtual.
  void Initialiser();

  virtual TRef<ISerialisateurParametre> CreerSerialisateurArticle(const TypeInfosArticle& AInfos) = 0;
  virtual TRef<IInterface> InterfaceTable() { return {}; }
  // AFlags: 0 read from a file, the command kind (0 creation, 1 modification) from a
  // command, 1 when written.
  virtual TRef<IResultat> ConvertirNetVersArticle(const void* AEnregistrement, void* AArticle, std::int32_t AFlags) = 0;
  virtual TRef<IResultat> ConvertirArticleVersNet(const void* AArticle, void* AEnregistrement, std::int32_t AFlags,
                                                  std::uint32_t ANumero) = 0;
  virtual std::int32_t NombreArticles() = 0;
  virtual TRef<IResultat> ApresArticleLu(const void*, std::uint32_t, void*) { return {}; }

  TRef<IResultat> LireArticleDepuisTampon(TConteneurParametre* AConteneur, void* AArticle, std::int32_t AFlags);
  TRef<IResultat> EcrireArticleDansTampon(const void* AArticle, TConteneurParametre* AConteneur, std::int32_t AFlags,
                                          std::uint32_t ANumero);

  // The on-disk record's serialiser; an enciphered-string field anywhere in the
  // record raises "Type interdit dans une structure de ce genre".
  static TRef<ISerialisateurParametre> CreerSerialisateurRecord(PTypeInfo ATypeInfo);

  const TypeInfosArticle& InfosArticle() const { return FInfosArticle; }
  ISerialisateurParametre* SerialisateurArticle() const { return FSerialisateurArticle.get(); }
  TConteneurParametre* TamponArticle() const { return FTamponArticle; }

protected:
  TBinaryFormatter* FormateurChiffrement() const { return FFormateurChiffrement.get(); }
  TMemoryStream* FluxChiffrement() const { return FFluxChiffrement.get(); }

private:
  TypeInfosArticle FInfosArticle;
  TRef<ISerialisateurParametre> FSerialisateurArticle;
  TConteneurParametre* FTamponArticle = nullptr;
  std::unique_ptr<TMemoryStream> FFluxChiffrement;
  TPossede<TBinaryFormatter> FFormateurChiffrement;
};

// Conversions between references by ident and by number used by table codecs; they
// never raise: they answer 0 (or the default) and record their error.
std::string TexteArticleInexistant(const TXiClientServeur_* ATable);
void ErreurConversionDeserialisation(const TXiClientServeur_* ATable, TRef<IResultat>& AErreur, const std::string& AMessage);
void ErreurConversionSerialisation(const TXiClientServeur_* ATable, TRef<IResultat>& AErreur, const std::string& AMessage);
std::uint32_t NumeroDepuisIdent(TXiClientServeur_* ATableReferencee, std::uint32_t AIdent, bool AZeroEstErreur,
                                const TXiClientServeur_* ATableConvertie, TRef<IResultat>& AErreur, bool AUtiliserDefaut,
                                std::uint32_t ADefaut);
std::uint32_t IdentDepuisNumero(const TXiClientServeur_* ATableReferencee, std::uint32_t ANumero, bool AZeroEstErreur,
                                const TXiClientServeur_* ATableConvertie, TRef<IResultat>& AErreur, bool AUtiliserDefaut,
                                std::uint32_t ADefaut);

// Adds to AResultat (made as an error of that title when empty) the result AErreur.
void AjouterSousErreur(TRef<IResultat>& AResultat, const std::string& ATitre, IResultat* AErreur);
