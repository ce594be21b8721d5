/*
 * Checks the converter dictionary: converters run after a full read, number translators, and
 * converters tied to a table class that run once that table has been read. A witness converter
 * logs its name and then succeeds, returns an error or raises, according to its mode. The tests
 * compare the log for who ran and in what order, and the tree of results for what was reported.
 */
#include <gtest/gtest.h>

#include "framework/database/ExceptionsNet.h"
#include "framework/database/net/Convertisseurs.h"
#include "framework/database/net/NetXi.h"
#include "tests/framework/database/net/TablesCS.h"

using namespace tcs;

namespace
{
class TConvertisseurTemoin : public TInterfacedObject,
                             public virtual IConvertisseurPostLecture,
                             public virtual IConvertisseurPostTable
{
  KV_CLASSE(TConvertisseurTemoin, TInterfacedObject)
  KV_INTERFACES(IConvertisseurPostLecture, IConvertisseurPostTable)
  TConvertisseurTemoin(std::string ANom, std::vector<std::string>& AJournal, int AMode)
      : FNom(std::move(ANom)), FJournal(AJournal), FMode(AMode)
  {
  }
  // AMode: 0 succeeds, 1 answers an error, 2 raises.
  TRef<IResultat> Convertir() override { return Agir(); }
  TRef<IResultat> ConvertirTable(TClassXiCS) override { return Agir(); }

private:
  // The name is logged before the outcome is decided, so a converter that raises still shows up in
  // the journal.
  TRef<IResultat> Agir()
  {
    FJournal.push_back(FNom);
    if (FMode == 2) throw Exception("levée par " + FNom);
    return FMode == 1 ? NouveauRef<TErreur>("erreur de " + FNom) : TRef<IResultat>();
  }
  std::string FNom;
  // Held by reference, so the test's journal has to outlive the converter.
  std::vector<std::string>& FJournal;
  int FMode;
};

// Net form and article share one record type, so the conversions only copy and cannot be the
// source of an error.
class TNetGroupesSimple : public TNetXiType<TGroupe, TGroupe>
{
public:
  using TNetXiType::TNetXiType;

protected:
  TRef<IResultat> VersArticle(const TGroupe& ANet, TGroupe& AArticle, std::int32_t) override
  {
    AArticle = ANet;
    return {};
  }
  TRef<IResultat> VersNet(const TGroupe& AArticle, TGroupe& ANet, std::int32_t, std::uint32_t) override
  {
    ANet = AArticle;
    return {};
  }
};
}  // namespace

KV_CLASSE_IMPL(TConvertisseurTemoin)

TEST(Convertisseurs, PostLectureQuiLeveNArretePasLesAutres)
{
  std::vector<std::string> journal;
  TDictionnaireConvertisseurs d;
  d.AjouterConvertisseur("a", NouveauRef<TConvertisseurTemoin>("a", journal, 2));
  d.AjouterConvertisseur("b", NouveauRef<TConvertisseurTemoin>("b", journal, 1));
  d.AjouterConvertisseur("a", NouveauRef<TConvertisseurTemoin>("a2", journal, 0));  // the first stays
  d.AjouterConvertisseur("c", NouveauRef<TConvertisseurTemoin>("c", journal, 0));
  d.AjouterConvertisseur("supprimé", NouveauRef<TConvertisseurTemoin>("supprimé", journal, 0));
  d.AjouterTranslateurCardinal("codes");  // not a converter: skipped
  d.Supprimer("supprimé");
  TRef<IResultat> r = d.TraiterPostLecture();
  // Order of addition is kept, and neither the exception of "a" nor the error of "b" prevents "c"
  // from running. "a2" is absent because its name was already taken.
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetMessage(), "---------------------------------------\r\nCONVERTISSEURS TraiterPostLecture");
  // Only failures leave a result: the exception of "a" is turned into one, "b" returned its own,
  // and "c" adds nothing.
  ASSERT_EQ(r->NombreResultats(), 2);
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "levée par a");
  EXPECT_EQ(r->GetResultats()[1]->GetMessage(), "erreur de b");
}

TEST(Convertisseurs, TranslateurCardinal)
{
  TDictionnaireConvertisseurs d;
  d.AjouterTranslateurCardinal("codes");
  d.AjouterTranslation("codes", 0, 9);
  d.AjouterTranslation("codes", 3, 30);
  // Zero stays zero, even though a translation from 0 to 9 was added above.
  EXPECT_EQ(d.Translater("codes", 0), 0u);
  EXPECT_EQ(d.Translater("codes", 3), 30u);
  // A code without translation gives 0 instead of raising, unlike a dictionary name that is
  // unknown.
  EXPECT_EQ(d.Translater("codes", 4), 0u);
  EXPECT_THROW(d.AjouterTranslation("codes", 3, 31), Exception);
  EXPECT_THROW(d.Translater("inconnu", 3), Exception);
  std::vector<std::string> journal;
  d.AjouterConvertisseur("autre", NouveauRef<TConvertisseurTemoin>("x", journal, 0));
  // The name exists but belongs to a converter, not a translator, and the answer is 0 without an
  // exception.
  EXPECT_EQ(d.Translater("autre", 3), 0u);
}

TEST(Convertisseurs, PostTableApresLectureDeLaTable)
{
  std::vector<std::string> journal;
  TDictionnaireConvertisseurs d;
  d.AjouterConvertisseurPostTable("g1", NouveauRef<TConvertisseurTemoin>("g1", journal, 1), {typeid(TTableGroupes)});
  d.AjouterConvertisseurPostTable("m1", NouveauRef<TConvertisseurTemoin>("m1", journal, 0), {typeid(TTableMembres)});
  // No converter is tied to this class, so there is no result and the journal stays empty.
  EXPECT_FALSE(d.TraiterPostTable(typeid(TTableLiens)));

  // The table is saved empty: its converters must run after the reading even when no article was
  // read.
  TTableGroupes groupes;
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    TNetGroupesSimple net(nullptr, &groupes, "groupes", {1}, {});
    net.Serialiser(f.get(), TFSTout::Classe());
  }
  // Writing left the position at the end, so without this the reading would find no bytes.
  flux.SetPosition(0);
  TTableGroupes relue;
  TNetGroupesSimple net(nullptr, &relue, "groupes", {1}, {});
  net.SetConvertisseurs(&d);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  try
  {
    net.Deserialiser(f.get(), TFSTout::Classe());
    ADD_FAILURE() << "pas d'exception";
  }
  catch (const EExceptionDeserializationNetDonnee& e)
  {
    // The converter's error sits at the bottom of nested results: the table's message, then
    // "Erreurs", then the text returned by g1.
    IResultat* r = e.Resultat()->GetResultats()[0].get();
    EXPECT_EQ(r->GetMessage(), "Erreur convertisseurs PostTable groupes");
    EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "Erreurs");
    EXPECT_EQ(r->GetResultats()[0]->GetResultats()[0]->GetMessage(), "erreur de g1");
  }
  // Only the converter tied to the groups table ran, and only once; m1 belongs to another table
  // class.
  EXPECT_EQ(journal, (std::vector<std::string>{"g1"}));
}
