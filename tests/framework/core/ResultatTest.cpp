/*
 * Checks trees of results, the exceptions made from them, and the serialisation both rely on.
 * Objects are written to bytes by EncoderBinaire and read back by DecoderBinaire under a filter
 * class that selects the form. Exceptions take a similar path: SerialiserException turns one into
 * bytes and LeverExceptionSerialisee raises it again, where Intercepter or a catch block examines
 * it. Arbre supplies the tree used to check that nesting and order survive. The last tests cover
 * the choice of form by filter and the lookup of named objects through parent contexts.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "OutilsSerialisation.h"
#include "framework/core/Resultat.h"

namespace
{
// Links nodes from both sides, by AjouterAuParent on the child and AjouterResultat on the parent.
// The references to A1 and B are temporaries gone at the end of their statements, so the tree has
// to keep its own. B is a cancellation, to tell the kinds apart after a round trip.
TRef<IResultat> Arbre()
{
  // racine ── A ── A1
  //        └─ B
  TRef<IResultat> racine = NouveauRef<TErreur>("racine");
  TRef<IResultat> a = NouveauRef<TErreur>("A");
  NouveauRef<TErreur>("A1")->AjouterAuParent(a.get());
  racine->AjouterResultat(a.get());
  racine->AjouterResultat(NouveauRef<TErreurAnnulation>("B").get());
  return racine;
}

// Runs the action and returns a copy of the exception caught, so that the test can examine it
// afterwards. Classes derived from E are caught too. Another standard exception is reported, then
// passed on.
template <class E>
E Intercepter(const std::function<void()>& AAction)
{
  try
  {
    AAction();
  }
  catch (const E& e)
  {
    return e;
  }
  catch (const std::exception& e)
  {
    ADD_FAILURE() << "unexpected " << NomClasseException(e) << ": " << e.what();
    throw;
  }
  ADD_FAILURE() << "nothing raised";
  // There is no E to return here, so the test is ended by an exception after the failure is
  // recorded.
  throw std::logic_error("nothing raised");
}
}  // namespace

TEST(Resultat, TreeRoundTripsThroughTheBinaryFormat)
{
  TRef<IResultat> racine = Arbre();
  TBytes o = EncoderBinaire([&](auto& f) { f.WriteInterface(racine.get(), TFSTout::Classe()); });
  // ReadInterface gives a general interface; Supports then asks it for IResultat. Reading uses the
  // same filter as writing, since the filter decides the layout.
  TRef<IResultat> lu = Supports<IResultat>(
      DecoderBinaire<TRef<IInterface>>(o, [](auto& f) { return f.ReadInterface(TFSTout::Classe()); }));
  ASSERT_TRUE(lu);
  EXPECT_EQ(TexteResultats(lu.get(), false, "|"), "racine|A|A1|B");
  EXPECT_TRUE(lu->EstErreur());
  ASSERT_EQ(lu->NombreResultats(), 2);
  EXPECT_TRUE(lu->GetResultats()[1]->EstAnnulation());
  // A cancellation is also an error: the two questions do not exclude each other.
  EXPECT_TRUE(lu->GetResultats()[1]->EstErreur());
  EXPECT_FALSE(lu->GetResultats()[0]->EstAnnulation());
}

TEST(Resultat, TextAndSubErrors)
{
  EXPECT_EQ(TexteResultats(NouveauRef<TErreur>("seul").get(), true, "\n"), "seul");
  TRef<IResultat> tous = Arbre();
  // Every level below the root counts, so A, A1 and B make 3, while NombreResultats gives 2 for
  // the direct children.
  EXPECT_EQ(tous->GetTousLesResultats().size(), 3u);

  TRef<IResultat> collecte;
  // A null sub-error is a no-op: the collector stays null and the title goes unused.
  AjouterSousErreur(static_cast<IResultat*>(nullptr), collecte, "jamais");
  EXPECT_FALSE(collecte);
  AjouterSousErreurFmt(NouveauRef<TErreur>("ligne 3").get(), collecte, "%d lignes en erreur", {2});
  // The first call created the collector with its title made from 2. The collector now exists, so
  // this call only appends its error and 99 never shows.
  AjouterSousErreurFmt(NouveauRef<TErreur>("ligne 9").get(), collecte, "%d lignes en erreur", {99});
  EXPECT_EQ(TexteResultats(collecte.get(), false, " / "), "2 lignes en erreur / ligne 3 / ligne 9");
  TRef<IInterface> pasUnResultat = NouveauRef<TContexteSerialisation>();
  EXPECT_THROW(AjouterSousErreur(pasUnResultat.get(), collecte, "x"), EInvalidCast);

  TRef<IResultat> parErreur;
  // The same collecting, asked from the child: the empty reference receives a new parent titled
  // with the summary.
  Supports<IErreur>(NouveauRef<TErreur>("détail"))->AjouterAErreur(parErreur, "résumé");
  EXPECT_EQ(TexteResultats(parErreur.get(), false, ": "), "résumé: détail");
}

TEST(Resultat, ResultsBecomeExceptionsOfTheirKind)
{
  std::unique_ptr<Exception> e = NouveauRef<TErreur>("échec")->CreerException();
  EXPECT_EQ(e->ClassName(), "EResultat");
  EXPECT_EQ(e->Message(), "échec");
  std::unique_ptr<Exception> a = NouveauRef<TErreurAnnulation>("annulé")->CreerException();
  EXPECT_EQ(a->ClassName(), "EResultatAnnulation");
  // The cast shows that the cancellation exception is also an EResultat, so one handler can take
  // both kinds and reach the result.
  auto avec = dynamic_cast<EResultat*>(a.get());
  ASSERT_NE(avec, nullptr);
  EXPECT_EQ(avec->GetResultat()->GetMessage(), "annulé");
  // Raised by its dynamic class.
  auto leve = Intercepter<EResultatAnnulation>([&] { a->Lever(); });
  // Throwing the object through its Exception base would copy only that base part, and a handler
  // for EResultatAnnulation would not catch it.
  EXPECT_EQ(leve.Message(), "annulé");
}

TEST(Resultat, ExceptionsCrossTheWireWithTheirClassAndMessage)
{
  struct Cas
  {
    const char* Nom;
    std::function<void()> Lever;
    // The class expected on arrival, not the one thrown: exceptions with no serialisable form of
    // their own, such as EReadError, arrive as EExceptionRendueSerialisable with their message
    // kept.
    const char* Classe;
    const char* Message;
  };
  const Cas cas[] = {
      {"serialisable", [] { throw EExceptionSerialisable("refusé"); }, "EExceptionSerialisable", "refusé"},
      {"with a title", [] { throw EExceptionSerialisableAvecTitre("corps", "titre"); }, "EExceptionSerialisableAvecTitre",
       "corps"},
      {"result", [] { throw EResultat(NouveauRef<TErreur>("du résultat")); }, "EResultat", "du résultat"},
      {"framework exception", [] { throw EReadError("lecture"); }, "EExceptionRendueSerialisable", "lecture"},
      {"standard exception", [] { throw std::out_of_range("hors limites"); }, "EExceptionRendueSerialisable",
       "hors limites"},
  };
  for (const Cas& c : cas)
  {
    TBytes o;
    try
    {
      c.Lever();
    }
    catch (const std::exception& e)
    {
      o = SerialiserException(e);
    }
    try
    {
      LeverExceptionSerialisee(o);
      ADD_FAILURE() << c.Nom << ": not raised";
    }
    catch (const Exception& e)
    {
      // Caught by reference to the base, so ClassName answers for the class really raised.
      EXPECT_EQ(e.ClassName(), c.Classe) << c.Nom;
      EXPECT_EQ(e.Message(), c.Message) << c.Nom;
    }
  }

  auto rendue = Intercepter<EExceptionRendueSerialisable>([] {
    try
    {
      throw std::out_of_range("x");
    }
    catch (const std::exception& e)
    {
      LeverExceptionSerialisee(SerialiserException(e));
    }
  });
  EXPECT_EQ(rendue.NomClasseExceptionOrigine(), "std::out_of_range");

  auto titre = Intercepter<EExceptionSerialisableAvecTitre>(
      [] { LeverExceptionSerialisee(SerialiserException(EExceptionSerialisableAvecTitre("m", "t"))); });
  EXPECT_EQ(titre.Titre(), "t");

  auto resultat = Intercepter<EResultat>([] { LeverExceptionSerialisee(SerialiserException(EResultat(Arbre()))); });
  ASSERT_TRUE(resultat.GetResultat());
  EXPECT_EQ(TexteResultats(resultat.GetResultat().get(), false, ","), "racine,A,A1,B");

  // Something that is not an exception is refused as a cast error.
  EXPECT_THROW(LeverExceptionSerialisee(EncoderBinaire(
                   [](auto& f) { f.WriteInterface(NouveauRef<TErreur>("x").get(), TFSTout::Classe()); })),
               EInvalidCast);
}

TEST(Resultat, EResultatWithoutResultKeepsItsMessage)
{
  // Braces are needed: with parentheses the line would declare a function instead of an object.
  EResultat sans{TRef<IResultat>()};
  // With no result to supply the text, the message must cross by itself.
  sans.SetMessage("écrit");
  auto lu = Intercepter<EResultat>([&] { LeverExceptionSerialisee(SerialiserException(sans)); });
  EXPECT_FALSE(lu.GetResultat());
  EXPECT_EQ(lu.Message(), "écrit");
}

// ---------------------------------------------------------------------------

namespace
{
// Writes a marker per form, so the test sees which form a filter chose.
class TFormes : public TObjetSerialisable, public virtual IFSSerialisationGeneriqueV1SousParametre
{
  KV_CLASSE(TFormes, TObjetSerialisable)
  KV_INTERFACES(IFSSerialisationGeneriqueV1SousParametre)
  explicit TFormes(TArgCompte AArg = {true}) : TObjetSerialisable(AArg) {}
  void Serialiser(IFormatter* F, TypeClasseFormatSerialisation AFormat) override
  {
    // Writes the name of the filter received, which shows both that the general form ran and on
    // whose behalf.
    F->WriteString(std::string("tout/") + AFormat->Nom());
  }
  void Deserialiser(IFormatter* F, TypeClasseFormatSerialisation) override { Lu = F->ReadString(); }
  void SerialiserSousParametre(IFormatter* F, TypeClasseFormatSerialisation) override { F->WriteString("sous"); }
  void DeserialiserSousParametre(IFormatter* F, TypeClasseFormatSerialisation) override { Lu = F->ReadString(); }
  std::string Lu;
};
KV_CLASSE_IMPL_CREABLE(TFormes, &KvCreerObjet<TFormes>)
}  // namespace

TEST(Serialisation, FiltersFallBackToTheirParentsForm)
{
  TRef<TFormes> o = NouveauRef<TFormes>();
  // Writes the object through the given filter, then reads the bytes as a plain string to get the
  // marker.
  auto ecrit = [&](TypeClasseFormatSerialisation AFiltre) {
    TBytes b = EncoderBinaire([&](auto& f) { AFiltre->Ecrire(static_cast<IFSTout*>(o.get()), &f); });
    return DecoderBinaire<std::string>(b, [](auto& f) { return f.ReadString(); });
  };
  EXPECT_EQ(ecrit(TFSTout::Classe()), "tout/TFSTout");
  EXPECT_EQ(ecrit(TFSPourTrace::Classe()), "tout/TFSPourTrace");  // the caller's filter is passed on
  EXPECT_EQ(ecrit(TFSSerialisationGeneriqueV1::Classe()), "tout/TFSSerialisationGeneriqueV1");
  // The only filter here for which TFormes has a form of its own; the others end in Serialiser.
  EXPECT_EQ(ecrit(TFSSerialisationGeneriqueV1SousParametre::Classe()), "sous");

  // Trace forms are never read back: the stream does not move.
  TBytes b = EncoderBinaire([](auto& f) { f.WriteString("reste"); });
  // The stream holds a string that could be read, so a position still at 0 proves that Lire
  // consumed nothing.
  DecoderBinaire<int>(b, [&](auto& f) {
    TFSPourTrace::Classe()->Lire(static_cast<IFSTout*>(o.get()), &f);
    EXPECT_EQ(f.GetStream()->Position(), 0);
    return 0;
  });
}

// A name is sought in the context itself, then in its parent; an entry of the child hides the
// parent's, and a name found in neither raises.
TEST(Serialisation, ContextLooksUpItsParent)
{
  TRef<IContexteSerialisation> parent = NouveauRef<TContexteSerialisation>();
  TRef<IContexteSerialisation> enfant = NouveauRef<TContexteSerialisation>(parent.get());
  TObject a, b;
  parent->SetObjet("base", &a);
  EXPECT_EQ(enfant->GetObjet("base"), &a);
  enfant->SetObjet("base", &b);
  EXPECT_EQ(enfant->GetObjet("base"), &b);
  enfant->SetObjet("base", nullptr);  // removes only the child's entry
  EXPECT_EQ(enfant->GetObjet("base"), &a);
  EXPECT_THROW(enfant->GetObjet("Base"), Exception);  // names are case-sensitive
  try
  {
    enfant->GetInterface("session");
    FAIL();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Elément introuvable");
  }
  TRef<IResultat> session = NouveauRef<TResultat>();
  parent->SetInterface("session", session.get());
  // Both sides are compared as IInterface pointers, because the address of an object can differ
  // from one interface to another.
  EXPECT_EQ(enfant->GetInterface("session").get(), static_cast<IInterface*>(session.get()));
}
