/*
 * Runs the write and read steps of a named block, keeps the reusable record buffer of a table, and
 * converts table references between idents and numbers. Failures travel as results gathered under
 * one titled error, where an empty result means success; only Serialiser and Deserialiser turn
 * that error into an exception, once their steps have run. A table has a record serialiser and
 * buffer only after Initialiser, and the derived class supplies the conversion between record and
 * article.
 */
#include "framework/database/net/NetDonnee.h"

#include <array>

#include "framework/core/Format.h"
#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/JournalException.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/XiCS.h"

KV_CLASSE_IMPL(TCustomNetDonnee)
KV_CLASSE_IMPL(TCustomNetTable)

void AjouterSousErreur(TRef<IResultat>& AResultat, const std::string& ATitre, IResultat* AErreur)
{
  // Lets callers pass every step's result unconditionally: with no error AResultat stays empty,
  // which is what they test at the end.
  if (!AErreur) return;
  // The parent is created at the first failure only. If two steps fail, both become children of
  // the same TErreur, and the title of the second call is not used.
  if (!AResultat) AResultat = NouveauRef<TErreur>(ATitre);
  AResultat->AjouterResultat(AErreur);
}

// ---------------------------------------------------------------------------

TCustomNetDonnee::TCustomNetDonnee(IInterface* ABase, std::string ANom)
    : TObjetSerialisable(TArgCompte{false}), FNom(std::move(ANom)), FBase(ABase)
{
  if (FBase) FInfosBase = Supports<IInfosNetBase>(FBase);
}

TCustomNetDonnee::~TCustomNetDonnee()
{
  // The derived parts are already destroyed here, so a subscriber may use the pointer as an
  // identity or read this class's fields, but must not count on derived overrides. It must not
  // subscribe again either: growing the vector would invalidate this loop.
  for (auto& abonne : FOnDelete)
  {
    try
    {
      abonne(this);
    }
    catch (...)
    {
      // A subscriber's failure must not keep the block alive nor stop the others.
      JournaliserExceptionCourante("TCustomNetDonnee.OnDelete");
    }
  }
  FInfosBase = nullptr;
}

// The empty result counts as success, so a block that does not override this ignores its commands
// without reporting an error.
TRef<IResultat> TCustomNetDonnee::TraiterCommande(TCommandeModification*) { return {}; }

void TCustomNetDonnee::SetEnvoiPartiel(bool AValeur)
{
  // The hooks run on a real change only; setting the same value twice does not call them again.
  if (AValeur == FEnvoiPartiel) return;
  // Stored before the hook runs, so that a hook calling GetEnvoiPartiel sees the new state.
  FEnvoiPartiel = AValeur;
  if (AValeur)
    SurActivationEnvoiPartiel();
  else
    SurDesactivationEnvoiPartiel();
}

void TCustomNetDonnee::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  const std::string titre = Format(LoadResString(NetDonnee_RS_ErreurSerialisation_S), {FNom});
  TRef<IResultat> agregat;
  // A failed step does not stop the next ones, so each must cope with an earlier failure. Steps
  // must return their errors: one that throws leaves at once, and the errors gathered so far are
  // lost.
  AjouterSousErreur(agregat, titre, AvantEcriture().get());
  AjouterSousErreur(agregat, titre, EcrirePreambule(AFormateur, AFormat).get());
  AjouterSousErreur(agregat, titre, EcrireContenu(AFormateur, AFormat).get());
  AjouterSousErreur(agregat, titre, ApresEcriture().get());
  // Raised after the steps have run, so the stream may already hold part of the block.
  if (agregat) throw EExceptionSerializationNetDonnee(agregat);
}

void TCustomNetDonnee::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  const std::string titre = Format(LoadResString(NetDonnee_RS_ErreurDeserialisation_S), {FNom});
  TRef<IResultat> agregat;
  AjouterSousErreur(agregat, titre, AvantLecture().get());
  AjouterSousErreur(agregat, titre, LirePreambule(AFormateur, AFormat).get());
  AjouterSousErreur(agregat, titre, LireContenu(AFormateur, AFormat).get());
  // Runs even when LireContenu has reported an error, so an override cannot assume complete
  // content.
  AjouterSousErreur(agregat, titre, ApresLecture().get());
  if (agregat) throw EExceptionDeserializationNetDonnee(agregat);
}

// ---------------------------------------------------------------------------

TCustomNetTable::TCustomNetTable(IInterface* ABase, std::string ANom, std::vector<std::uint32_t> AVersion,
                                 TypeInfosArticle AInfosArticle)
    : TCustomNetDonnee(ABase, std::move(ANom)), FInfosArticle(std::move(AInfosArticle))
{
  DefinirVersion(std::move(AVersion));
  // Without enciphered persistence both members stay null, and so do the accessors that expose
  // them. The stream is declared before the formatter, so it is destroyed after it.
  if (FInfosArticle.PersistanceChiffree)
  {
    FFluxChiffrement = std::make_unique<TMemoryStream>();
    FFormateurChiffrement.reset(Nouveau<TBinaryFormatter>(FFluxChiffrement.get(), false));
  }
}

TCustomNetTable::~TCustomNetTable()
{
  // The buffer is a raw pointer released through the serialiser that created it, while that
  // serialiser is still held. Both are null if Initialiser never ran.
  if (FTamponArticle && FSerialisateurArticle) FSerialisateurArticle->LibererConteneur(FTamponArticle, true);
}

void TCustomNetTable::Initialiser()
{
  // Makes a second call harmless: the existing buffer is not replaced and leaked.
  if (FSerialisateurArticle) return;
  FSerialisateurArticle = CreerSerialisateurArticle(FInfosArticle);
  FTamponArticle = FSerialisateurArticle->CreerConteneur(ClassName());
}

TRef<IResultat> TCustomNetTable::LireArticleDepuisTampon(TConteneurParametre* AConteneur, void* AArticle, std::int32_t AFlags)
{
  return ConvertirNetVersArticle(AConteneur->AdresseValeur(), AArticle, AFlags);
}

TRef<IResultat> TCustomNetTable::EcrireArticleDansTampon(const void* AArticle, TConteneurParametre* AConteneur,
                                                         std::int32_t AFlags, std::uint32_t ANumero)
{
  // Emptied in place rather than rebuilt: the record's strings and arrays keep their
  // memory from one article to the next, and the codec assigns into them.
  AConteneur->Serialisateur()->ViderValeur(AConteneur->AdresseValeur(), true);
  return ConvertirArticleVersNet(AArticle, AConteneur->AdresseValeur(), AFlags, ANumero);
}

TRef<ISerialisateurParametre> TCustomNetTable::CreerSerialisateurRecord(PTypeInfo ATypeInfo)
{
  const std::array<PTypeInfo, 1> interdits{TypeInfo<TypeChaineChiffree>()};
  return CreerSerialisateurParametre(ATypeInfo, interdits);
}

// ---------------------------------------------------------------------------

std::string TexteArticleInexistant(const TXiClientServeur_* ATable)
{
  // Here a null table means the referenced table is missing, whereas in the two functions below it
  // means the converted table is obsolete.
  if (!ATable) return LoadResString(NetDonnee_RS_TableInexistante);
  return Format(LoadResString(NetDonnee_RS_ArticleInexistant_S), {ATable->NomClasse()});
}

void ErreurConversionDeserialisation(const TXiClientServeur_* ATable, TRef<IResultat>& AErreur, const std::string& AMessage)
{
  const std::string sujet = ATable ? ATable->NomClasse() : LoadResString(NetDonnee_RS_TableObsolete);
  AjouterSousErreur(AErreur, Format(LoadResString(NetDonnee_RS_ErreurConversionDeserialisation_S), {sujet}),
                    NouveauRef<TErreur>(AMessage).get());
}

void ErreurConversionSerialisation(const TXiClientServeur_* ATable, TRef<IResultat>& AErreur, const std::string& AMessage)
{
  const std::string sujet = ATable ? ATable->NomClasse() : LoadResString(NetDonnee_RS_TableObsolete);
  AjouterSousErreur(AErreur, Format(LoadResString(NetDonnee_RS_ErreurConversionSerialisation_S), {sujet}),
                    NouveauRef<TErreur>(AMessage).get());
}

std::uint32_t NumeroDepuisIdent(TXiClientServeur_* ATableReferencee, std::uint32_t AIdent, bool AZeroEstErreur,
                                const TXiClientServeur_* ATableConvertie, TRef<IResultat>& AErreur, bool AUtiliserDefaut,
                                std::uint32_t ADefaut)
{
  // Example with a default of 7: ident 0 gives 0 when zero is allowed, even if AUtiliserDefaut is
  // set. Ident 12 not found gives 7 with AUtiliserDefaut, otherwise 0 and an error. A forbidden
  // zero is handled like an ident not found.
  if (AIdent != 0)
  {
    const std::uint32_t n = ATableReferencee ? ATableReferencee->NumeroDeIdent(AIdent) : 0;
    // A lookup result of 0 means not found, as does a null table.
    if (n != 0) return n;
  }
  else if (!AZeroEstErreur)
    return 0;
  if (AUtiliserDefaut) return ADefaut;
  // Widening to 64 bits keeps large idents positive in the message.
  ErreurConversionDeserialisation(
      ATableConvertie, AErreur,
      Format(LoadResString(NetDonnee_RS_Ident_SD), {TexteArticleInexistant(ATableReferencee), static_cast<std::int64_t>(AIdent)}));
  return 0;
}

std::uint32_t IdentDepuisNumero(const TXiClientServeur_* ATableReferencee, std::uint32_t ANumero, bool AZeroEstErreur,
                                const TXiClientServeur_* ATableConvertie, TRef<IResultat>& AErreur, bool AUtiliserDefaut,
                                std::uint32_t ADefaut)
{
  // Same order of cases as NumeroDepuisIdent, in the writing direction. Number 5 with a null
  // referenced table and no default gives 0 and the text "Table inexistante - Numero = 5".
  if (ANumero != 0)
  {
    const std::uint32_t i = ATableReferencee ? ATableReferencee->IdentDeNumero(ANumero) : 0;
    if (i != 0) return i;
  }
  else if (!AZeroEstErreur)
    return 0;
  if (AUtiliserDefaut) return ADefaut;
  ErreurConversionSerialisation(
      ATableConvertie, AErreur,
      Format(LoadResString(NetDonnee_RS_Numero_SD), {TexteArticleInexistant(ATableReferencee), static_cast<std::int64_t>(ANumero)}));
  return 0;
}
