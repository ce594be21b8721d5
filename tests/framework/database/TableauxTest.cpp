/*
 * Exercises a growable string array through its serialised forms, sorted insertion, searching,
 * removal, copying and its link to class meta information. Helpers build an array from literal
 * values, write it through a binary formatter into bytes and read those bytes back, so a test
 * compares either raw bytes or the elements and settings that survive. One array with unusual
 * settings is the common subject of the round-trip, trace and clone tests. Search, removal and
 * damaged-stream tests run over tables of cases, whose names or inputs label a failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"
#include "framework/database/Tableaux.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace tableaux_test
{

namespace
{
// Runs the callback on a formatter over a memory stream and returns what was written. The
// formatter lives in an inner block, so it is destroyed before the bytes are taken and anything it
// still writes at that point is included.
TBytes Ecrire(const std::function<void(IFormatter*)>& AEcriture)
{
  TBytesStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    AEcriture(f.get());
  }
  return flux.Bytes();
}

// Reads through the enumerator. MoveNext comes before the first Current, so an empty array gives
// an empty vector.
std::vector<std::string> Elements(TArrayOfString& A)
{
  std::vector<std::string> r;
  for (auto it = A.GetEnumerator(); it.MoveNext();) r.push_back(it.Current());
  return r;
}

// The two settings go in before the values, so they act on each Ajouter: with AToujoursTrie, "b"
// then "a" end up as "a", "b". The array starts with no capacity and grows by 100.
TPossede<TArrayOfString> Tableau(std::initializer_list<const char*> AValeurs, bool AToujoursTrie = false,
                                 bool ADoublons = true)
{
  TPossede<TArrayOfString> a(Nouveau<TArrayOfString>(0, 100));
  a->SetToujoursTrie(AToujoursTrie);
  a->SetDoublonsAutorises(ADoublons);
  for (const char* v : AValeurs) a->Ajouter(v);
  return a;
}

// An array with every setting away from its default, and a comparison parameter.
TPossede<TArrayOfString> TableauRegle()
{
  // Capacity 12 and increment 7 are unlike any value the array would reach by itself with three
  // elements, so a setting lost on the way through a stream shows.
  TPossede<TArrayOfString> a(Nouveau<TArrayOfString>(12, 7));
  for (const char* v : {"zèbre", "", "Abricot"}) a->Ajouter(v);
  a->SetLibererElements(true);
  a->SetModeComparaison(1);
  // The holder of the new parameter ends with this statement; the array's own reference is what
  // keeps the parameter alive for the later checks.
  a->SetParamComparaison(CreerParametreInteger(42, "p").get());
  // Set after the values were added: turning the setting on does not sort what is there, so the
  // order stays "zèbre", "", "Abricot" and the array does not report itself as sorted.
  a->SetToujoursTrie(true);
  a->SetDoublonsAutorises(false);
  return a;
}

// Checks the elements and settings of TableauRegle but not the parameter's name, since that
// depends on the form used; the callers check it.
void VerifierCommeRegle(TArrayOfString& A)
{
  EXPECT_EQ(Elements(A), (std::vector<std::string>{"zèbre", "", "Abricot"}));
  EXPECT_EQ(A.Taille(), 12);
  EXPECT_EQ(A.GetIncrementTaille(), 7);
  EXPECT_TRUE(A.GetLibererElements());
  EXPECT_FALSE(A.GetTrie());
  EXPECT_EQ(A.GetModeComparaison(), 1);
  TRef<IParametreInteger> p = Supports<IParametreInteger>(A.GetParamComparaison());
  // An ASSERT returns from this helper alone. It keeps the next line from using a null parameter,
  // but the calling test goes on.
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetValeur(), 42);
  EXPECT_TRUE(A.GetToujoursTrie());
  EXPECT_FALSE(A.GetDoublonsAutorises());
}

// Reads one object and hands its ownership to the caller. The stream must be used up to its last
// byte, or the writer and the reader disagree on the layout.
TPossede<TObject> Relire(const TBytes& AOctets, TypeClasseFormatSerialisation AFormat)
{
  TBytesStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TPossede<TObject> o(f->ReadObject(AFormat));
  EXPECT_EQ(flux.Restant(), 0);
  return o;
}

TEST(ArrayOfString, AllerRetourCompletEtValeur)
{
  TPossede<TArrayOfString> a = TableauRegle();
  // Complete form, read back as an array created from its class name.
  const TBytes complet = Ecrire([&](IFormatter* F) { F->WriteObject(a.get(), TFSTout::Classe()); });
  // The static type is just TObject; the cast below proves that the class named in the stream was
  // the one created.
  TPossede<TObject> o = Relire(complet, TFSTout::Classe());
  auto* relu = dynamic_cast<TArrayOfString*>(o.get());
  ASSERT_TRUE(relu);
  VerifierCommeRegle(*relu);
  // The complete form carries the parameter's name. The value form further down keeps the 42 but
  // comes back with an empty name.
  EXPECT_EQ(Supports<ICustomParametre>(relu->GetParamComparaison())->GetNom(), "p");
  // An array has no value-only form of its own: the filter falls back to the complete
  // one, and hands itself down to the comparison parameter, which goes as its value.
  const TBytes valeur = Ecrire([&](IFormatter* F) { F->WriteObject(a.get(), TFSElements::Classe()); });
  TPossede<TObject> v = Relire(valeur, TFSElements::Classe());
  ASSERT_TRUE(dynamic_cast<TArrayOfString*>(v.get()));
  VerifierCommeRegle(*dynamic_cast<TArrayOfString*>(v.get()));
  EXPECT_EQ(Supports<ICustomParametre>(dynamic_cast<TArrayOfString*>(v.get())->GetParamComparaison())->GetNom(), "");
  // Reading into an array that held something replaces it all.
  const TBytes corps = Ecrire([&](IFormatter* F) { a->Serialiser(F, TFSTout::Classe()); });
  // Four elements, one more than the stream holds, so a leftover "w" would show. Serialiser writes
  // the body without a class name, and Deserialiser is its counterpart on an array that already
  // exists.
  TPossede<TArrayOfString> b = Tableau({"x", "y", "z", "w"});
  TBytesStream flux(corps);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  b->Deserialiser(f.get(), TFSTout::Classe());
  VerifierCommeRegle(*b);
}

TEST(ArrayOfString, FormeTrace)
{
  TPossede<TArrayOfString> a = TableauRegle();
  const TBytes trace = Ecrire([&](IFormatter* F) { TFSPourTrace::Classe()->Ecrire(static_cast<IFSTout*>(a.get()), F); });
  // The expected bytes are written by hand, field by field, so this fixes the order of the trace
  // form as well as its values.
  const TBytes attendu = Ecrire([&](IFormatter* F) {
    F->WriteString("TArrayOfString");
    // Number of elements, capacity, then increment.
    for (std::int32_t v : {3, 12, 7}) F->WriteInteger(v);
    // From here: elements freed, sorted, comparison mode, always sorted, duplicates allowed.
    // Sorted is false although always sorted is true, because the array was filled before that
    // setting.
    F->WriteBoolean(true);
    F->WriteBoolean(false);
    F->WriteInteger(1);
    F->WriteBoolean(true);
    F->WriteBoolean(false);
    F->WriteInterface(a->GetParamComparaison().get(), TFSPourTrace::Classe());
    for (const char* v : {"zèbre", "", "Abricot"}) F->WriteString(v);
  });
  EXPECT_EQ(trace, attendu);

  // The element names, and "Elements" written even when empty.
  TPossede<TArrayOfString> vide(Nouveau<TArrayOfString>(0, 100));
  vide->Ajouter("a");
  vide->Ajouter("b");
  const std::function<std::string(TArrayOfString*)> texte = [](TArrayOfString* T) {
    TMemoryStream flux;
    {
      // The text formatter too must be gone before the stream's bytes are read, hence the inner
      // block.
      TPossede<TFormateurTexte> f(Nouveau<TFormateurTexte>(TEncoding::UTF8(), &flux, false, "", ""));
      TFSPourTrace::Classe()->Ecrire(static_cast<IFSTout*>(T), f.get());
    }
    return std::string(flux.Octets().begin(), flux.Octets().end());
  };
  // Names and values alternate, one per line. The capacity is 100 because the first add on an
  // array of capacity 0 grows it by one increment. The absent comparison parameter still takes
  // three lines, ending in NIL.
  std::vector<std::string> lignes = {"Classe", "TArrayOfString", "NombreElements", "2", "Taille", "100",
                                     "IncrementTaille", "100", "LibererElements", "false", "Trie", "false",
                                     "ModeComparaison", "0", "ToujoursTrie", "false", "DoublonsAutorises", "true",
                                     "ParamComparaison", "Objet", "NomMetaInfo", "NIL", "Elements", "Element 0", "a",
                                     "Element 1", "b"};
  auto lignesCrlf = [](const std::vector<std::string>& L) {
    std::string r;
    // The last line ends with a line break as well.
    for (const std::string& l : L) r += l + "\r\n";
    return r;
  };
  EXPECT_EQ(texte(vide.get()), lignesCrlf(lignes));
  vide->Vider();
  // Drops the names and values of the two elements, which leaves "Elements" as the last line. The
  // capacity line keeps its 100, since Vider does not give the capacity back.
  lignes.resize(lignes.size() - 4);
  lignes[3] = "0";
  EXPECT_EQ(texte(vide.get()), lignesCrlf(lignes));
}

// Damaged streams: the count above the capacity, or above what the bytes left can hold,
// is refused with the read error before an element is stored.
TEST(ArrayOfString, FluxEndommagesRefuses)
{
  // Builds an array body by hand in the order Deserialiser reads it: capacity, increment, freed,
  // sorted, mode, parameter, always sorted, duplicates, count, elements. The announced count and
  // the number of strings present are separate, so that they can contradict each other.
  auto flux = [](std::int32_t ATaille, std::int32_t ANombre, std::int32_t AElementsPresents) {
    return Ecrire([&](IFormatter* F) {
      F->WriteInteger(ATaille);
      F->WriteInteger(100);
      F->WriteBoolean(false);
      F->WriteBoolean(false);
      F->WriteInteger(0);
      F->WriteInterface(nullptr, TFSTout::Classe());
      F->WriteBoolean(false);
      F->WriteBoolean(true);
      F->WriteInteger(ANombre);
      for (std::int32_t i = 0; i < AElementsPresents; ++i) F->WriteString("e");
    });
  };
  // Each case breaks one rule. In the second the count, 0x7FFFFFF0, is below the capacity, so a
  // comparison of the two lets it through and the few bytes left must stop it. In the last, the
  // count of 4 fits the capacity but three strings follow.
  const struct
  {
    const char* nom;
    TBytes octets;
  } cas[] = {{"taille sous le nombre", flux(2, 3, 3)},
             {"nombre annoncé au-delà des octets", flux(0x7FFFFFFF, 0x7FFFFFF0, 1)},
             {"nombre négatif", flux(5, -1, 0)},
             {"taille négative", flux(-1, 0, 0)},
             {"éléments tronqués", flux(4, 4, 3)}};
  for (const auto& c : cas)
  {
    // One element is there beforehand: a refused read leaves the array empty and does not bring
    // the old content back.
    TPossede<TArrayOfString> a = Tableau({"garde"});
    TBytesStream f(c.octets);
    TPossede<TBinaryFormatter> b(Nouveau<TBinaryFormatter>(&f, false));
    EXPECT_THROW(a->Deserialiser(b.get(), TFSTout::Classe()), EReadError) << c.nom;
    EXPECT_EQ(a->NombreElements(), 0) << c.nom;
    // Guards the invariant that the capacity is at least the count. With a capacity of -1 in the
    // stream, storing it before checking would break this.
    EXPECT_GE(a->Taille(), a->NombreElements()) << c.nom;
  }
  // The same header with the capacity at the count reads.
  TPossede<TArrayOfString> a = Tableau({});
  TBytesStream f(flux(3, 3, 3));
  TPossede<TBinaryFormatter> b(Nouveau<TBinaryFormatter>(&f, false));
  a->Deserialiser(b.get(), TFSTout::Classe());
  EXPECT_EQ(Elements(*a), (std::vector<std::string>{"e", "e", "e"}));
  EXPECT_EQ(a->Taille(), 3);
}

TEST(ArrayOfString, AjoutsTriesEtCapacite)
{
  TPossede<TArrayOfString> a(Nouveau<TArrayOfString>(0, 100));
  // From 0 by steps of 100, 250 elements need three steps, so the capacity ends at 300.
  for (int i = 0; i < 250; ++i) a->Ajouter(std::to_string(i));
  EXPECT_EQ(a->Taille(), 300);
  EXPECT_FALSE(a->GetTrie());

  TPossede<TArrayOfString> s = Tableau({}, true, false);
  // Ajouter returns the position taken. "a" goes in at 0 and pushes "b" to 1, which is also what
  // the refused "B" returns: the place of the element already there.
  EXPECT_EQ(s->Ajouter("b"), 0);
  EXPECT_EQ(s->Ajouter("a"), 0);
  EXPECT_EQ(s->Ajouter("B"), 1);  // equal without case: not added
  EXPECT_EQ(Elements(*s), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(s->GetTrie());

  // With duplicates an equal value goes before the equal ones.
  TPossede<TArrayOfString> d = Tableau({"a", "b", "c"}, true, true);
  EXPECT_EQ(d->Ajouter("B"), 1);
  EXPECT_EQ(Elements(*d), (std::vector<std::string>{"a", "B", "b", "c"}));
  // Positional changes are refused on an always-sorted array.
  d->Inserer("z", 0);
  // These calls raise nothing; the unchanged content below is the sign that they were ignored.
  d->SetValeur(0, "z");
  d->Deplacer(0, 3);
  EXPECT_EQ(Elements(*d), (std::vector<std::string>{"a", "B", "b", "c"}));

  // Descending mode.
  TPossede<TArrayOfString> desc = Tableau({}, true, true);
  // The mode has to be set before the adds, because each place is chosen with it. Mode 1 reverses
  // the order.
  desc->SetModeComparaison(1);
  for (const char* v : {"b", "c", "a"}) desc->Ajouter(v);
  EXPECT_EQ(Elements(*desc), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(ArrayOfString, Recherche)
{
  // On failure the position still means something. A linear search gives the count going forward
  // and -1 going back. A binary one gives the insertion point going forward and the last smaller
  // element going back: "d" in a, c, e gives 2 and 1. A start outside the array comes back as it
  // is. The start also bounds a binary search: "e" sought backward from 1 does not see index 2.
  const struct
  {
    const char* nom;
    std::initializer_list<const char*> valeurs;
    bool toujoursTrie;
    const char* cherche;
    std::int32_t depart;
    bool avant;
    bool trouve;
    std::int32_t position;
  } cas[] = {
      {"linéaire avant", {"x", "y", "x"}, false, "x", 1, true, true, 2},
      {"linéaire avant absent", {"x", "y", "x"}, false, "z", 0, true, false, 3},
      {"linéaire arrière", {"x", "y", "x"}, false, "x", 1, false, true, 0},
      {"linéaire arrière absent", {"x", "y"}, false, "z", 1, false, false, -1},
      {"départ hors plage", {"x"}, false, "x", 5, true, false, 5},
      {"départ négatif", {"x"}, true, "x", -1, true, false, -1},
      {"dichotomie avant", {"a", "c", "e"}, true, "d", 0, true, false, 2},
      {"dichotomie avant trouvé", {"a", "c", "e"}, true, "C", 0, true, true, 1},
      {"dichotomie avant depuis", {"a", "c", "e"}, true, "a", 1, true, false, 1},
      {"dichotomie avant au-delà", {"a", "c"}, true, "z", 0, true, false, 2},
      {"dichotomie arrière", {"a", "c", "e"}, true, "d", 2, false, false, 1},
      {"dichotomie arrière trouvé", {"a", "c", "e"}, true, "e", 2, false, true, 2},
      {"dichotomie arrière limité", {"a", "c", "e"}, true, "e", 1, false, false, 1},
      {"dichotomie arrière avant tout", {"b", "c"}, true, "a", 1, false, false, -1},
  };
  for (const auto& c : cas)
  {
    TPossede<TArrayOfString> a = Tableau(c.valeurs, c.toujoursTrie);
    // No case expects 99, so a search that left the position unwritten would fail.
    std::int32_t pos = 99;
    EXPECT_EQ(a->Rechercher(c.cherche, pos, c.depart, c.avant), c.trouve) << c.nom;
    EXPECT_EQ(pos, c.position) << c.nom;
  }
  // Another mode than the array's searches linearly.
  TPossede<TArrayOfString> a = Tableau({"a", "c", "e"}, true);
  std::int32_t pos = 0;
  // The array is sorted in mode 0 and searched in mode 1, so its order cannot be relied on. The
  // result is the count, 3, where a binary search in mode 0 gives 2.
  EXPECT_FALSE(a->Rechercher("d", 1, nullptr, pos, 0, true));
  EXPECT_EQ(pos, 3);
}

TEST(ArrayOfString, RetraitsEtOperationsPositionnelles)
{
  // Removal starts from the front: taking one "x" out of x, y, x, x leaves y, x, x. A count of -1
  // removes all matches, and 0 removes none.
  const struct
  {
    std::int32_t n;
    std::int32_t retires;
    std::vector<std::string> reste;
  } cas[] = {{1, 1, {"y", "x", "x"}}, {2, 2, {"y", "x"}}, {-1, 3, {"y"}}, {0, 0, {"x", "y", "x", "x"}}};
  for (const auto& c : cas)
  {
    TPossede<TArrayOfString> a = Tableau({"x", "y", "x", "x"});
    EXPECT_EQ(a->RetirerN("x", c.n), c.retires) << c.n;
    EXPECT_EQ(Elements(*a), c.reste) << c.n;
  }
  TPossede<TArrayOfString> a = Tableau({"x", "y", "x"});
  // Ignores case and takes out both "x", which is why the second call finds nothing.
  EXPECT_TRUE(a->Retirer("X"));
  EXPECT_FALSE(a->Retirer("x"));
  EXPECT_EQ(Elements(*a), (std::vector<std::string>{"y"}));

  TPossede<TArrayOfString> p = Tableau({"a", "b", "c", "d"});
  // The flag is set by hand. Echanger leaves it as it is and gives d, b, c, a; Deplacer then
  // clears it. The target index counts after the element is taken out, so moving "d" from 0 to 2
  // gives b, c, d, a.
  p->SetTrie(true);
  p->Echanger(0, 3);
  EXPECT_TRUE(p->GetTrie());
  p->Deplacer(0, 2);
  EXPECT_EQ(Elements(*p), (std::vector<std::string>{"b", "c", "d", "a"}));
  EXPECT_FALSE(p->GetTrie());
  p->Deplacer(0, 4);  // outside: nothing taken out
  // Inserting at the count, 4, appends. The count is then 5, so 6 is outside, and like the other
  // calls outside the range it is ignored without an exception.
  p->Inserer("e", 4);
  p->Inserer("f", 6);
  p->SetValeur(-1, "g");
  p->Supprimer(9);
  EXPECT_EQ(Elements(*p), (std::vector<std::string>{"b", "c", "d", "a", "e"}));
  // Reading outside the array gives an empty string and counts as null. An element that holds an
  // empty string counts as null too.
  EXPECT_EQ(p->GetValeur(7), "");
  EXPECT_TRUE(p->EstElementNul(7));
  p->SetValeur(0, "");
  EXPECT_TRUE(p->EstElementNul(0));
  // Elements 1 and 2 are "c" and "d": -1 in mode 0, and the opposite sign in mode 1.
  EXPECT_EQ(p->ComparerElements(1, 2, 0), -1);
  EXPECT_EQ(p->ComparerElements(1, 2, 1), 1);
}

TEST(ArrayOfString, CopiesParametresEtLiens)
{
  TPossede<TArrayOfString> a = TableauRegle();
  TPossede<TCustomArray> c = a->Cloner();
  auto* clone = dynamic_cast<TArrayOfString*>(c.get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(Elements(*clone), Elements(*a));
  EXPECT_EQ(clone->Taille(), 3);  // capacity of the count
  // The clone shares the comparison parameter with the original; the parameter itself is not
  // copied.
  EXPECT_EQ(clone->GetParamComparaison().get(), a->GetParamComparaison().get());
  EXPECT_FALSE(clone->GetDoublonsAutorises());
  // Assigning an array to itself must not clear the content before reading it.
  clone->Assigner(clone);
  EXPECT_EQ(clone->NombreElements(), 3);

  TPossede<TArrayOfString> u = Tableau({"a", "b"});
  // The source grows while it is being read, so the loop must stop at the two elements present at
  // the start.
  u->AjouterTableau(u.get());
  EXPECT_EQ(Elements(*u), (std::vector<std::string>{"a", "b", "a", "b"}));
  u->RetirerTableau(Tableau({"a"}).get());
  EXPECT_EQ(Elements(*u), (std::vector<std::string>{"b", "b"}));

  TRef<TParametreString> ps = NouveauRef<TParametreString>();
  ps->SetValeur("q");
  // The parameter carries one string in or out of the array. "q" lands at 2, then at 0 too, giving
  // q, b, b, q. Element 1 is read as "b" and overwritten with "r", and removing each "q" leaves r,
  // b.
  EXPECT_EQ(u->AjouterParametre(ps.get()), 2);
  u->InsererParametre(ps.get(), 0);
  u->LireElementParametre(1, ps.get());
  EXPECT_EQ(ps->GetValeur(), "b");
  ps->SetValeur("r");
  u->EcrireElementParametre(1, ps.get());
  std::int32_t pos = 0;
  EXPECT_TRUE(u->RechercherParametre(ps.get(), 0, nullptr, pos, 0, true));
  EXPECT_EQ(pos, 1);
  ps->SetValeur("q");
  EXPECT_EQ(u->RetirerParametre(ps.get(), -1), 2);
  EXPECT_EQ(Elements(*u), (std::vector<std::string>{"r", "b"}));
  // A parameter of another type is refused by an exception; the integer is not turned into text.
  EXPECT_THROW(u->AjouterParametre(CreerParametreInteger(1, "i").get()), EInvalidCast);

  // The class and its element type, linked both ways; instantiators by size.
  TRef<IMetaInfoClasse> m = TSingletonMetaInfo::GetMetaInfoClasse(TArrayOfString::ClasseStatique());
  TRef<IAvecMetaInfoTypeElements> type = Supports<IAvecMetaInfoTypeElements>(m);
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetMetaInfoTypeElements().get(), TMethodesString::DeclarerMetaInfo().get());
  // The way back: the string type's meta information leads to the array class that holds such
  // elements.
  TRef<IAvecClasseArray> retour = Supports<IAvecClasseArray>(TMethodesString::DeclarerMetaInfo());
  ASSERT_TRUE(retour);
  EXPECT_EQ(retour->GetMetaInfoClasse()->GetClasse(), TArrayOfString::ClasseStatique());
  TRef<IInstanciateurArray> inst = Supports<IInstanciateurArray>(m);
  ASSERT_TRUE(inst);
  TPossede<TCustomArray> cree(inst->CreerArray(20, 5));
  EXPECT_EQ(cree->Taille(), 20);
  EXPECT_EQ(cree->GetIncrementTaille(), 5);
  // A new empty array counts as sorted.
  EXPECT_TRUE(cree->GetTrie());
  EXPECT_TRUE(cree->GetDoublonsAutorises());
  // The plain instantiator takes no sizes, so the increment is the default of 100.
  TPossede<TObject> simple(Supports<IInstanciateur>(m)->CreerInstance());
  EXPECT_EQ(dynamic_cast<TCustomArray*>(simple.get())->GetIncrementTaille(), 100);
  for (const char* nom : {"IInstanciateurArray", "IAvecMetaInfoTypeElements", "IAvecClasseArray"})
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(nom)) << nom;
}
}  // namespace

}  // namespace tableaux_test
