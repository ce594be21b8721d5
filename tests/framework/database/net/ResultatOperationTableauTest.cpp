// The result of one operation on several articles, and its crossing between copies.
#include <gtest/gtest.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/ResultatOperationTableau.h"
#include "tests/framework/database/net/CopiesBase.h"

using namespace tcs;

namespace
{
// Applies AOperation to each number as a service on many articles would.
TRef<IResultat> Appliquer(TResultatOperationTableau& AResultat, const std::vector<std::uint32_t>& ANumeros,
                          TypeOptionOperationTableau AOption, const std::function<void(std::uint32_t)>& AOperation)
{
  for (std::uint32_t n : ANumeros)
  {
    try
    {
      AOperation(n);
      AResultat.TraiterResultat(nullptr, n, AOption);
    }
    catch (const EResultat&)
    {
      throw;
    }
    catch (const std::exception& e)
    {
      AResultat.TraiterException(e, n, AOption);
    }
  }
  return AResultat.ResultatFinal(AOption);
}

TBytes Ecrire(IResultat* AResultat, IContexteSerialisation* AContexte)
{
  TMemoryStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(AContexte);
  f->WriteInterface(AResultat, TFSTout::Classe());
  return flux.ToBytes();
}

TRef<IResultatOperationTableau> Lire(const TBytes& AOctets, IContexteSerialisation* AContexte)
{
  TBytesStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->SetContexte(AContexte);
  return Supports<IResultatOperationTableau>(f->ReadInterface(TFSTout::Classe()));
}
}  // namespace

TEST(ResultatOperationTableau, UnEchecSurTroisEtSaTraverseeEntreCopies)
{
  cb::TCopie source(false), copie(true);
  const std::vector<std::uint32_t> numeros{source.Groupe(1), source.Groupe(2), source.Groupe(3)};
  TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
  TRef<IResultat> final = Appliquer(*r, numeros, OOT_ContinuerSiErreur, [&](std::uint32_t n) {
    if (n == numeros[1]) throw Exception("Groupe verrouillé");
  });
  ASSERT_EQ(final.get(), static_cast<IResultat*>(static_cast<IResultatOperationTableau*>(r.get())));
  EXPECT_EQ(r->NombreSucces(), 2);
  EXPECT_EQ(r->NumerosEnErreur(), (std::vector<std::uint32_t>{numeros[1]}));
  EXPECT_EQ(r->NombreErreurs(), 1);
  EXPECT_TRUE(r->EstErreur());
  EXPECT_FALSE(r->EstAnnulation());
  ASSERT_EQ(r->NombreResultats(), 1);
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "Groupe verrouillé");

  // On the wire the numbers are idents: the other copy reads its own numbers.
  TRef<IResultatOperationTableau> lu = Lire(Ecrire(final.get(), source.Contexte.get()), copie.Contexte.get());
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->NombreSucces(), 2);
  EXPECT_EQ(lu->NumerosEnErreur(), (std::vector<std::uint32_t>{copie.Groupe(2)}));
  EXPECT_NE(copie.Groupe(2), numeros[1]);
  EXPECT_TRUE(lu->EstErreur());
  ASSERT_EQ(lu->NombreResultats(), 1);
  EXPECT_EQ(lu->GetResultats()[0]->GetMessage(), "Groupe verrouillé");
}

TEST(ResultatOperationTableau, OptionsEtAnnulations)
{
  cb::TCopie source(false);
  const std::vector<std::uint32_t> numeros{source.Groupe(1), source.Groupe(2), source.Groupe(3)};
  auto echecSurDeuxieme = [&](std::uint32_t n) {
    if (n == numeros[1]) throw EResultat(NouveauRef<TErreur>(std::string("refusé")));
  };

  // Stop at the first error: it is raised, the success before it counted.
  {
    TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
    bool leve = false;
    for (std::uint32_t n : numeros)
    {
      try
      {
        echecSurDeuxieme(n);
        r->TraiterResultat(nullptr, n, OOT_AnnulerSiErreur);
      }
      catch (const EResultat& e)
      {
        if (leve) throw;
        leve = true;
        EXPECT_THROW(r->TraiterExceptionAvecResultat(e, n, OOT_AnnulerSiErreur), EResultat);
        break;
      }
    }
    EXPECT_TRUE(leve);
    EXPECT_EQ(r->NombreSucces(), 1);
    EXPECT_EQ(r->NumerosEnErreur(), (std::vector<std::uint32_t>{numeros[1]}));
  }
  // All successes: nothing to return, unless the caller always wants the result.
  for (TypeOptionOperationTableau option : {OOT_ContinuerSiErreur, OOT_ContinuerSiErreurRetourSucces})
  {
    TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
    TRef<IResultat> final = Appliquer(*r, numeros, option, [](std::uint32_t) {});
    EXPECT_EQ(static_cast<bool>(final), option == OOT_ContinuerSiErreurRetourSucces);
    EXPECT_EQ(r->NombreSucces(), 3);
    EXPECT_FALSE(r->EstErreur());
  }
  // Every article cancelled: a cancellation, not an error.
  {
    TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
    for (std::uint32_t n : numeros)
      EXPECT_FALSE(r->TraiterResultat(NouveauRef<TErreurAnnulation>(std::string("annulé")).get(), n, OOT_ContinuerSiErreur));
    EXPECT_EQ(r->NumerosAnnules(), numeros);
    EXPECT_EQ(r->NombreSucces(), 0);
    // A cancellation is also an error of the result tree: the numbers are in both lists.
    EXPECT_EQ(r->NumerosEnErreur(), numeros);
    EXPECT_TRUE(r->EstAnnulation());
  }
  // A result that is only a cancellation (not an error) leaves the error list empty.
  {
    class TAnnulationSeule : public TResultat
    {
    public:
      bool EstAnnulation() override { return true; }
    };
    TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
    r->TraiterResultat(NouveauRef<TAnnulationSeule>().get(), numeros[0], OOT_AnnulerSiErreur);
    EXPECT_TRUE(r->EstAnnulation());
    EXPECT_FALSE(r->EstErreur());
  }
}

TEST(ResultatOperationTableau, ArticleAbsentALEcriture)
{
  cb::TCopie source(false);
  const std::uint32_t g1 = source.Groupe(1);
  TRef<TResultatOperationTableau> r = NouveauRef<TResultatOperationTableau>(&source.Base.Groupes);
  r->TraiterException(Exception("perdu"), g1, OOT_ContinuerSiErreur);
  ASSERT_TRUE(source.Base.Groupes.SupprimerArticle(g1));
  EXPECT_THROW(Ecrire(r.get(), source.Contexte.get()), EExceptionArticleInexistant);

  // Tolerated: the missing article crosses as ident 0, read back as number 0.
  r->SetToleranceArticlesAbsents(true);
  TRef<IResultatOperationTableau> lu = Lire(Ecrire(r.get(), source.Contexte.get()), source.Contexte.get());
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->NumerosEnErreur(), (std::vector<std::uint32_t>{0}));
}
