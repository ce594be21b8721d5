/*
 * Checks the typed parameter classes: their binary forms, the links between value types and
 * classes, the dictionary, copying and string comparison. Ecrire collects what a formatter writes
 * into bytes, and VerifierAllerRetour uses it to take one value through the complete, value-only
 * and trace forms. Reading goes the other way, from a TBytesStream over those bytes into a fresh
 * object. The last case feeds handmade bytes whose announced count is too large.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/Parametres.h"

namespace
{
TBytes Ecrire(const std::function<void(IFormatter*)>& AEcriture)
{
  TBytesStream flux;
  {
    // The inner block destroys the formatter before the bytes are taken, and the stream it points
    // to outlives it.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    AEcriture(f.get());
  }
  return flux.Bytes();
}

// C is the parameter class under test; its TypeMethodes supplies both the value type and the
// serialisation used for the expected bytes. ANomCas only labels failures.
template <class C>
void VerifierAllerRetour(const typename C::TypeMethodes::TypeValeur& AValeur, const char* ANomCas)
{
  SCOPED_TRACE(ANomCas);
  TRef<C> p = NouveauRef<C>();
  p->SetNom("P");
  p->SetLibererValeur(true);
  p->SetValeur(AValeur);
  // Complete form, read back as an object created from its class name.
  const TBytes complet = Ecrire([&](IFormatter* F) { F->WriteInterface(static_cast<IFSTout*>(p.get()), TFSTout::Classe()); });
  TBytesStream flux(complet);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TRef<IInterface> lu = f->ReadInterface(TFSTout::Classe());
  // The stream decides which class is created. The cast gives null if that is not C, so the check
  // below must come before any use of relu.
  TRef<C> relu(dynamic_cast<C*>(Supports<ICustomParametre>(lu).get()));
  ASSERT_TRUE(relu);
  EXPECT_EQ(relu->GetNom(), "P");
  EXPECT_TRUE(relu->GetLibererValeur());
  EXPECT_EQ(relu->GetValeur(), AValeur);
  // Value only.
  const TBytes valeur = Ecrire([&](IFormatter* F) { TFSElements::Classe()->Ecrire(static_cast<IFSTout*>(p.get()), F); });
  TRef<C> v = NouveauRef<C>();
  TBytesStream fluxValeur(valeur);
  TPossede<TBinaryFormatter> fv(Nouveau<TBinaryFormatter>(&fluxValeur, false));
  TFSElements::Classe()->Lire(static_cast<IFSTout*>(v.get()), fv.get());
  EXPECT_EQ(v->GetValeur(), AValeur);
  // The value-only form carries no name, so the fresh object keeps its empty one. The next check
  // shows that reading consumed the bytes exactly, with nothing left over.
  EXPECT_EQ(v->GetNom(), "");
  EXPECT_EQ(fluxValeur.Position(), fluxValeur.GetSize());
  // Trace: name, flag and value, in that order (the binary form drops the element marks).
  const TBytes trace = Ecrire([&](IFormatter* F) { TFSPourTrace::Classe()->Ecrire(static_cast<IFSTout*>(p.get()), F); });
  const TBytes attendu = Ecrire([&](IFormatter* F) {
    F->WriteString("P");
    F->WriteBoolean(true);
    C::TypeMethodes::Serialiser(AValeur, F, TFSTout::Classe());
  });
  EXPECT_EQ(trace, attendu);
  // The value comes last in the trace, so the value-only bytes must equal its tail of the same
  // length, after the name and the flag.
  EXPECT_EQ(valeur, TBytes(attendu.end() - static_cast<std::ptrdiff_t>(valeur.size()), attendu.end()));
}

TEST(Parametres, AllerRetourDeChaqueClasse)
{
  VerifierAllerRetour<TParametreBooleen>(true, "booleen");
  VerifierAllerRetour<TParametreByte>(200, "byte");
  VerifierAllerRetour<TParametreBytes>(TBytes{1, 2, 255}, "bytes");
  // Above the signed 32-bit maximum, so it needs the full unsigned range.
  VerifierAllerRetour<TParametreCardinal>(0xFFFFFFF0u, "cardinal");
  VerifierAllerRetour<TParametreDateTime>(45413.5, "date");
  VerifierAllerRetour<TParametreDouble>(-1.25, "double");
  // Minus 2 to the 40th has 32 zero low bits: cut to 32 bits it would come back as 0.
  VerifierAllerRetour<TParametreInt64>(-(std::int64_t{1} << 40), "int64");
  VerifierAllerRetour<TParametreInteger>(-7, "integer");
  VerifierAllerRetour<TParametreIntegerDynArray>({3, -1, 7}, "tableau");
  VerifierAllerRetour<TParametreString>("été", "chaine");
}

TEST(Parametres, ByteSurQuatreOctets)
{
  TRef<TParametreByte> p = NouveauRef<TParametreByte>();
  p->SetValeur(200);
  // The byte is widened to four, low byte first, and filled with zeros. Had 200 been treated as a
  // signed byte, the other three would be 255.
  EXPECT_EQ(Ecrire([&](IFormatter* F) { p->SerialiserValeur(F, TFSTout::Classe()); }), (TBytes{200, 0, 0, 0}));
}

TEST(Parametres, ClasseTrouveeDepuisLeTypeDeValeur)
{
  const struct
  {
    TRef<IMetaInfo> type;
    TClass classe;
  } cas[] = {{TMethodesCardinal::DeclarerMetaInfo(), TParametreCardinal::ClasseStatique()},
             {TMethodesByte::DeclarerMetaInfo(), TParametreByte::ClasseStatique()},
             {TMethodesInteger::DeclarerMetaInfo(), TParametreInteger::ClasseStatique()},
             {TMethodesString::DeclarerMetaInfo(), TParametreString::ClasseStatique()}};
  for (const auto& c : cas)
  {
    // The link is followed both ways: from the value type to its parameter class, then from that
    // class back to the type. The last check compares pointers, so it must be the very same meta
    // info object, not an equal one.
    TRef<IAvecClasseParametre> lien = Supports<IAvecClasseParametre>(c.type);
    ASSERT_TRUE(lien) << c.classe->Nom;
    ASSERT_TRUE(lien->GetMetaInfoClasse());
    EXPECT_EQ(lien->GetMetaInfoClasse()->GetClasse(), c.classe);
    TRef<IAvecMetaInfoTypeDonnee> retour =
        Supports<IAvecMetaInfoTypeDonnee>(TSingletonMetaInfo::GetMetaInfoClasse(c.classe));
    ASSERT_TRUE(retour);
    EXPECT_EQ(retour->GetMetaInfoTypeDonnee().get(), c.type.get());
  }
  // Byte and Integer share a type name, not a GUID.
  EXPECT_NE(TMethodesByte::DeclarerMetaInfo().get(), TMethodesInteger::DeclarerMetaInfo().get());
  // The byte type answers to the integer's name, so a name alone cannot tell the two apart.
  EXPECT_EQ(TMethodesByte::DeclarerMetaInfo()->GetNom(), "INTEGER");
  EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IParametreCardinal"));
}

TEST(Parametres, DictionnaireEtCopie)
{
  TDictionnaireParametres d;
  // The temporary reference ends with the statement, so the reads below depend on the dictionary
  // keeping the parameter alive.
  d.Ajouter(CreerParametreInteger(-3, "i").get());
  d.Ajouter(CreerParametreCardinal(5, "c").get());
  d.Ajouter(CreerParametreBooleen(true, "b").get());
  EXPECT_EQ(d.GetInteger("i"), -3);
  EXPECT_EQ(d.GetCardinal("c"), 5u);
  EXPECT_TRUE(d.GetBooleen("b"));
  // 42 is a marker: a failed TryGetInteger must leave the caller's variable untouched.
  std::int32_t sortie = 42;
  EXPECT_FALSE(d.TryGetInteger("absent", sortie));
  EXPECT_EQ(sortie, 42);
  EXPECT_FALSE(d.TryGetInteger("I", sortie));  // names are case-sensitive
  try
  {
    d.GetInteger("absent");
    ADD_FAILURE();
  }
  catch (const EExceptionLectureFichier& e)
  {
    EXPECT_EQ(e.Message(), "Nom de paramètres inconnu");
    ASSERT_TRUE(e.Resultat());
    EXPECT_TRUE(e.Resultat()->EstErreur());
  }
  // "i" exists but holds an integer, so the error is a failed cast and not the unknown name above.
  EXPECT_THROW(d.GetCardinal("i"), EInvalidCast);  // another type than asked

  TRef<IParametreCardinal> a = CreerParametreCardinal(9, "X");
  a->SetLibererValeur(true);
  TRef<TParametreCardinal> b = NouveauRef<TParametreCardinal>();
  // The source is passed as an interface and the copy takes name, flag and value together. A
  // string parameter refuses the same source because its value type differs.
  b->CopierDepuis(a.get());
  EXPECT_EQ(b->GetNom(), "X");
  EXPECT_TRUE(b->GetLibererValeur());
  EXPECT_EQ(b->GetValeur(), 9u);
  TRef<TParametreString> s = NouveauRef<TParametreString>();
  EXPECT_THROW(s->CopierDepuis(a.get()), EInvalidCast);
}

TEST(MethodesString, ComparaisonSansCasseEtDescendante)
{
  // Mode 0 ignores case, so "abc" equals "ABC". Mode 1 reverses the sign: "a" against "b" gives -1
  // in mode 0 and 1 in mode 1.
  const struct
  {
    const char* a;
    const char* b;
    std::int32_t mode;
    std::int32_t attendu;
  } cas[] = {{"abc", "ABC", 0, 0}, {"a", "b", 0, -1}, {"a", "b", 1, 1}, {"b", "a", 1, -1}};
  for (const auto& c : cas)
    EXPECT_EQ(TMethodesString::Comparer(c.a, c.b, c.mode, nullptr), c.attendu) << c.a << " " << c.b << " " << c.mode;
  EXPECT_TRUE(TMethodesString::EstValeurNulle(""));
}
}  // namespace

namespace
{
// Array values announcing more elements than the bytes left are refused on their count.
TEST(Parametres, TableauxAuDelaDesDonneesRefuses)
{
  const struct
  {
    const char* nom;
    TRef<TCustomParametre> p;
  } cas[] = {{"entiers", NouveauRef<TParametreIntegerDynArray>()}, {"octets", NouveauRef<TParametreBytes>()}};
  for (const auto& c : cas)
  {
    // The first four bytes, low byte first, announce 0x0FFFFFFF elements, about 268 million, while
    // four bytes remain. That is too many even at one byte per element, so the same data serves
    // both classes.
    TBytesStream flux(TBytes{0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4});
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    EXPECT_THROW(c.p->DeserialiserValeur(f.get(), TFSElements::Classe()), EReadError) << c.nom;
    // Position 4 means only the count was read: the refusal comes before any element.
    EXPECT_EQ(flux.Position(), 4) << c.nom;
  }
}
}  // namespace
