/*
 * Exercises, with GoogleTest, the description of an interface, the serialisers of its parameters
 * and the calls that travel as bytes. In the call tests a typed proxy hands its arguments to
 * TConcentrateurEnBoucle, which writes a request, serves it on the real object and reads the
 * response back, so a test can compare both byte streams as well as the results. Other tests drive
 * a single serialiser through the Ecrire and Lire helpers, or send a description through a format
 * and back. The static counters and the fake clocks are shared by the whole program, so a test
 * sets them just before the step it measures.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <span>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Encodage.h"
#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/SerialisateurParametre.h"
#include "framework/core/ServiceDeclare.h"
#include "OutilsSerialisation.h"
#include "ServicesInvocablesOutils.h"

namespace
{
// ---------------------------------------------------------------------------
// Sample interfaces and their servers.

class ICalcul : public virtual IInterface
{
public:
  KV_INTERFACE("{6F0E5B52-2C1A-4C55-9B0B-1E2D3C4B5A69}")
  virtual bool Traiter(std::int32_t P1, const std::string& P2, TBytes& P3) = 0;
  virtual void Lire(std::int32_t& AValeur) = 0;
  virtual std::string Nommer(std::int32_t A, std::span<const std::int32_t> AValeurs) = 0;
};
// The names after a method become its parameter names, in declaration order. KvSortie makes
// AValeur output only, which is why a call of Lire sends an empty request, while P3, a plain
// reference, travels in both directions.
KV_SERVICE(ICalcul, IInterface, (Traiter, "P1", "P2", "P3"), (Lire, KvSortie("AValeur")),
           (Nommer, "A", "AValeurs"))
KV_SERVICE_IMPL(ICalcul)

class TCalcul : public TObjetInterfacable, public virtual ICalcul
{
public:
  TCalcul() : TObjetInterfacable(true) {}
  KV_INTERFACES(ICalcul)
  using Heritee = TObjetInterfacable;
  bool Traiter(std::int32_t P1, const std::string& P2, TBytes& P3) override
  {
    // Records whether the three arguments arrived intact. The result alone would not tell, since
    // the method returns true whatever it received.
    Vu = P1 == 0x12345678 && P2 == "ab" && P3 == TBytes{1, 2};
    // The new value is shorter than the one received, so the response must carry its own count and
    // the caller's two bytes must be replaced, not merely overwritten in part.
    P3 = {7};
    return true;
  }
  void Lire(std::int32_t& AValeur) override { AValeur = 42; }
  std::string Nommer(std::int32_t A, std::span<const std::int32_t> AValeurs) override
  {
    // Builds text that shows the order and the number of the values: A = 9 with {3, 4} gives
    // "9:3,4,", and an empty span gives "9:".
    std::string r = std::to_string(A) + ":";
    for (std::int32_t v : AValeurs) r += std::to_string(v) + ",";
    return r;
  }
  bool Vu = false;
};

// Four bytes followed by one, which makes memory and wire differ: the compiler pads the record to
// 8 bytes, while 5 travel.
struct TEntierOctet
{
  std::int32_t Entier;
  std::uint8_t Octet;
};
KV_RECORD(TEntierOctet, KV_CHAMP(TEntierOctet, Entier), KV_CHAMP(TEntierOctet, Octet))

struct TUnChamp
{
  std::int64_t Seul;
};
// A record of one field at offset 0 has the same size as its field, so it is the case where a
// record could be mistaken for a plain raw value.
KV_RECORD(TUnChamp, KV_CHAMP(TUnChamp, Seul))

struct TAvecTexte
{
  std::string Texte;
  std::int32_t Valeur;
};
// The string makes this record managed: its bytes cannot simply be copied, and its size in C++ is
// not the size given by its description.
KV_RECORD(TAvecTexte, KV_CHAMP(TAvecTexte, Texte), KV_CHAMP(TAvecTexte, Valeur))

struct TInterdit
{
  std::uint16_t Marque;
};
KV_RECORD(TInterdit, KV_CHAMP(TInterdit, Marque))
struct TContientInterdit
{
  std::int32_t A;
  TInterdit B;
};
// Holds the refused type one level down, so a check that looked at the outer type alone would miss
// it.
KV_RECORD(TContientInterdit, KV_CHAMP(TContientInterdit, A), KV_CHAMP(TContientInterdit, B))

struct TMelange
{
  // The order of these fields is the order on the wire and the index of their sub-containers. The
  // test that uses the record relies on Nom being sub-container 1 and writes a damaged record by
  // hand in this same order.
  std::int32_t Entier;
  std::string Nom;
  bool Actif;
  std::vector<std::string> Mots;
  std::string Autre;
  TEntierOctet Imbrique;
  // Compares Imbrique field by field because TEntierOctet declares no equality. A field added to
  // the record must be added here too, or a bad read of it would pass unnoticed.
  bool operator==(const TMelange& A) const
  {
    return Entier == A.Entier && Nom == A.Nom && Actif == A.Actif && Mots == A.Mots && Autre == A.Autre &&
           Imbrique.Entier == A.Imbrique.Entier && Imbrique.Octet == A.Imbrique.Octet;
  }
};
KV_RECORD(TMelange, KV_CHAMP(TMelange, Entier), KV_CHAMP(TMelange, Nom), KV_CHAMP(TMelange, Actif),
          KV_CHAMP(TMelange, Mots), KV_CHAMP(TMelange, Autre), KV_CHAMP(TMelange, Imbrique))

KV_ENUM(TypeCouleurEssai, std::uint8_t, ceRouge, ceVert, ceBleu)

class TObjetA : public TObjetSerialisable
{
  KV_CLASSE(TObjetA, TObjetSerialisable)
  explicit TObjetA(TArgCompte AArg) : TObjetSerialisable(AArg) {}
  TObjetA() : TObjetSerialisable(TArgCompte{false}) {}
  // Writes the value alone, whatever the format class, so Deserialiser must read exactly one
  // integer to leave the stream at the right place for what follows.
  void Serialiser(IFormatter* F, TypeClasseFormatSerialisation) override { F->WriteInteger(Valeur); }
  void Deserialiser(IFormatter* F, TypeClasseFormatSerialisation) override { Valeur = F->ReadInteger(); }
  std::int32_t Valeur = 0;
};
KV_CLASSE_IMPL_CREABLE(TObjetA, &KvCreerObjet<TObjetA>)
KV_DECLARER_META_INFO(TObjetA)

// Counts its destructions, for the arrays that release their objects.
class TObjetCompte : public TObjetSerialisable
{
  KV_CLASSE(TObjetCompte, TObjetSerialisable)
  explicit TObjetCompte(std::int32_t AValeur = 0) : TObjetSerialisable(TArgCompte{false}), Valeur(AValeur) {}
  // The count is never reset here: a test sets it to zero before it releases anything, then
  // compares.
  ~TObjetCompte() override { ++Detruits; }
  std::int32_t Valeur;
  static inline int Detruits = 0;
};
// Declared without a creator, unlike the two other object classes: its objects are copied and
// released in the tests but not built from a stream.
KV_CLASSE_IMPL(TObjetCompte)

// Counts its constructions: data that names it where another class is expected must
// not even create it.
class TObjetB : public TObjetSerialisable
{
  // The counter rises in the constructor that the registered creator uses. A test that builds an
  // object itself must therefore clear Crees afterwards.
  KV_CLASSE(TObjetB, TObjetSerialisable)
  explicit TObjetB(TArgCompte AArg) : TObjetSerialisable(AArg) { ++Crees; }
  static inline int Crees = 0;
};
KV_CLASSE_IMPL_CREABLE(TObjetB, &KvCreerObjet<TObjetB>)
KV_DECLARER_META_INFO(TObjetB)

class IBords : public virtual IInterface
{
public:
  // Gathers signatures whose layouts differ: results in a register or by hidden reference,
  // floating-point arguments, more arguments than registers, references to constants, objects,
  // arrays, a record and a set.
  KV_INTERFACE("{0B4D3F3E-7C61-4B9A-8E61-55A1C3D2E001}")
  virtual void ConstEntiers(const std::int32_t& A, const std::int32_t& B) = 0;
  virtual std::int32_t Entier() = 0;
  virtual std::string Texte(std::int32_t A) = 0;
  virtual void TroisDoubles(double A, double B, double C) = 0;
  virtual void QuatreDoubles(double A, double B, double C, double D) = 0;
  virtual void Rien() = 0;
  virtual void Cinq(std::int64_t A, std::int64_t B, std::int64_t C, std::int64_t D, std::int64_t E) = 0;
  virtual bool Fonction(std::int32_t A, std::string& B, TGUID& C) = 0;
  virtual void Constantes(const double& D, const std::string& S) = 0;
  virtual void Objets(TObjetA* AEnPlace, TObjetA*& ANouveau) = 0;
  virtual void Tableaux(const std::vector<std::int32_t>& ADynamique, std::array<std::int16_t, 3>& AFixe,
                        const TEntierOctet& ARecord, TEnsemble<TypeCouleurEssai> AEnsemble) = 0;
};
// Only "c" is marked as output. The reference "b" is left plain, so it is described as going in
// and coming out, and the layout test checks that difference.
KV_SERVICE(IBords, IInterface, (ConstEntiers, "A", "B"), (Entier), (Texte, "A"), (TroisDoubles, "A", "B", "C"),
           (QuatreDoubles, "A", "B", "C", "D"), (Rien), (Cinq, "A", "B", "C", "D", "E"),
           (Fonction, "a", "b", KvSortie("c")), (Constantes, "D", "S"), (Objets, "AEnPlace", "ANouveau"),
           (Tableaux, "ADynamique", "AFixe", "ARecord", "AEnsemble"))
KV_SERVICE_IMPL(IBords)

class IDerive : public virtual ICalcul
{
public:
  KV_INTERFACE("{0B4D3F3E-7C61-4B9A-8E61-55A1C3D2E002}")
  virtual std::int32_t Doubler(std::int32_t A) = 0;
};
// Lists its own method alone; the methods of ICalcul come from the parent named as the second
// argument and keep their indexes.
KV_SERVICE(IDerive, ICalcul, (Doubler, "A"))
KV_SERVICE_IMPL(IDerive)

class TObjets : public TObjetInterfacable, public virtual IBords
{
public:
  TObjets() : TObjetInterfacable(true) {}
  KV_INTERFACES(IBords)
  using Heritee = TObjetInterfacable;
  void ConstEntiers(const std::int32_t&, const std::int32_t&) override {}
  std::int32_t Entier() override { return 5; }
  std::string Texte(std::int32_t A) override { return std::to_string(A); }
  void TroisDoubles(double, double, double) override {}
  void QuatreDoubles(double, double, double, double) override {}
  void Rien() override {}
  void Cinq(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
  bool Fonction(std::int32_t, std::string&, TGUID&) override { return false; }
  void Constantes(const double&, const std::string&) override {}
  void Objets(TObjetA* AEnPlace, TObjetA*& ANouveau) override
  {
    // The two increments differ so that a swap of the parameters would show in the results: 1
    // becomes 101 and 2 becomes 1002.
    AEnPlace->Valeur += 100;
    ANouveau->Valeur += 1000;
  }
  void Tableaux(const std::vector<std::int32_t>&, std::array<std::int16_t, 3>& AFixe, const TEntierOctet&,
                TEnsemble<TypeCouleurEssai>) override
  {
    // Three distinct values, so that a wrong element order or a short copy on the way back would
    // be seen.
    AFixe = {7, 8, 9};
  }
};

TRef<TInfoServiceInvocable> Decrire(PTypeInfo AInterface) { return NouveauRef<TInfoServiceInvocableAuto>(AInterface); }

// Turns a braced list into a set of modes, which keeps the expected values below short enough to
// read as a table.
TypeModesParametre M(std::initializer_list<TypeModeParametre> AModes) { return TypeModesParametre(AModes); }

// ---------------------------------------------------------------------------

TEST(ServicesInvocables, ExempleOctetPourOctetParProxyEtDistributeur)
{
  // Follows one call byte by byte. The typed reference is kept next to the proxy so that the test
  // can look at Vu on the served object itself.
  TRef<TCalcul> service = NouveauRef<TCalcul>();
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<ICalcul>());
  TRef<TConcentrateurEnBoucle> c = NouveauRef<TConcentrateurEnBoucle>(d.get(), static_cast<ICalcul*>(service.get()));
  TRef<ICalcul> proxy = c->GetInterfaceConcentree<ICalcul>();
  ASSERT_TRUE(proxy);

  TBytes p3{1, 2};
  // 305419896 is 0x12345678, the value Traiter compares with. Its four bytes all differ, so the
  // request also shows the byte order.
  EXPECT_TRUE(proxy->Traiter(305419896, "ab", p3));
  EXPECT_TRUE(service->Vu);
  // P1 in little-endian order, then the count 2 and "ab", then the count 2 and the bytes 01 02.
  // The method index is not among the bytes: the loop passes it to the called side directly.
  EXPECT_EQ(Hexa(c->Requete()), "78 56 34 12 02 00 00 00 61 62 02 00 00 00 01 02");
  // P3 comes first, as the count 1 and the byte 07, and the boolean result comes last as 01,
  // although the description lists the result as parameter 0.
  EXPECT_EQ(Hexa(c->Reponse()), "01 00 00 00 07 01");
  EXPECT_EQ(p3, TBytes{7});

  // Found in lower case, so the search by name ignores case.
  TInfoMethodeServiceInvocable* m = d->TrouverMethode("traiter");
  ASSERT_NE(m, nullptr);
  // Parameter 0 is the boolean result, returned in a register, hence offset 0. The arguments then
  // start at 32 and advance by 8 whatever their type, because a string or an array takes the place
  // of one address.
  EXPECT_EQ(m->GetParametre(0)->Offset(), 0);
  EXPECT_EQ(m->GetParametre(1)->Offset(), 32);
  EXPECT_EQ(m->GetParametre(2)->Offset(), 40);
  EXPECT_EQ(m->GetParametre(3)->Offset(), 48);
  EXPECT_EQ(m->TaillePile(), 32);
  EXPECT_EQ(m->MasqueSse(), 0);

  std::int32_t lu = 0;
  proxy->Lire(lu);
  EXPECT_EQ(lu, 42);
  // AValeur is output only, so nothing is sent. The request is cleared at the start of a call,
  // which is why no bytes of Traiter remain.
  EXPECT_EQ(Hexa(c->Requete()), "");
  std::vector<std::int32_t> valeurs{3, 4};
  EXPECT_EQ(proxy->Nommer(9, valeurs), "9:3,4,");
  // An empty open array travels as -1, here FF FF FF FF after A = 9, whereas an empty dynamic
  // array travels as a count of 0.
  EXPECT_EQ(proxy->Nommer(9, {}), "9:");
  EXPECT_EQ(Hexa(c->Requete()), "09 00 00 00 FF FF FF FF");
}

// Containers are kept between calls: a call made from inside a call, deeper than the
// sets kept, must not reuse the outer call's containers (its string and open array keep
// their values once the inner call is over).
TEST(ServicesInvocables, AppelsImbriquesGardentLeursConteneurs)
{
  // Calls itself again through the proxy before it returns, so several calls are open at once on
  // one concentrator, each with its own request, containers and result.
  class TReentrant : public TCalcul
  {
  public:
    // With P1 = 2 and "ab" the inner calls receive "abx" and then "abxx". Each level returns the
    // bytes of its own P2, so the level above must get one byte more than it has itself; at P1 = 0
    // there is no inner call and interieur stays empty.
    bool Traiter(std::int32_t P1, const std::string& P2, TBytes& P3) override
    {
      // A separate copy, needed because P2 refers to memory owned by the call: if the inner call
      // reused it, only a copy taken beforehand could show the change.
      std::string avant = P2;
      TBytes interieur;
      if (P1 > 0 && !Proxy->Traiter(P1 - 1, P2 + "x", interieur)) return false;
      // Filled after the inner call has returned, from P2 as it then stands, so a string
      // overwritten meanwhile would also spoil the answer given to the caller.
      P3.assign(P2.begin(), P2.end());
      return P2 == avant && interieur.size() == (P1 > 0 ? P2.size() + 1 : 0);
    }
    std::string Nommer(std::int32_t A, std::span<const std::int32_t> AValeurs) override
    {
      std::string r = TCalcul::Nommer(A, AValeurs);
      // Ends the recursion; without it A - 1 would go on below zero.
      if (A == 0) return r;
      std::vector<std::int32_t> suite(AValeurs.begin(), AValeurs.end());
      suite.push_back(A);
      // For A = 1 and {10, 20} the result is "1:10,20,(0:10,20,1,)1:10,20,". The inner list has
      // one value more than the outer one, so the two calls never carry the same array.
      return r + "(" + Proxy->Nommer(A - 1, suite) + ")" + TCalcul::Nommer(A, AValeurs);
    }
    // A plain pointer that owns nothing: the test keeps the proxy alive in a local reference for
    // as long as calls are made.
    ICalcul* Proxy = nullptr;
  };
  // Computes the expected text without a proxy or a container. It is a std::function because the
  // lambda has to call itself, and V is taken by value so that each level extends its own copy.
  std::function<std::string(std::int32_t, std::vector<std::int32_t>)> attendu = [&](std::int32_t A,
                                                                                    std::vector<std::int32_t> V) {
    std::string r = std::to_string(A) + ":";
    for (std::int32_t v : V) r += std::to_string(v) + ",";
    if (A == 0) return r;
    std::vector<std::int32_t> suite = V;
    suite.push_back(A);
    return r + "(" + attendu(A - 1, suite) + ")" + r;
  };
  TRef<TReentrant> service = NouveauRef<TReentrant>();
  TRef<TConcentrateurEnBoucle> c =
      NouveauRef<TConcentrateurEnBoucle>(Decrire(TypeInfo<ICalcul>()).get(), static_cast<ICalcul*>(service.get()));
  TRef<ICalcul> proxy = c->GetInterfaceConcentree<ICalcul>();
  // Must be set before the first call, since any depth above 0 goes through this pointer.
  service->Proxy = proxy.get();
  std::vector<std::int32_t> valeurs{10, 20};
  // Deep, shallow, then deep again on one concentrator: the second and third rounds start with
  // whatever containers the earlier ones left. Depth 6 means seven calls open at the same time.
  for (std::int32_t profondeur : {6, 1, 6})
  {
    EXPECT_EQ(proxy->Nommer(profondeur, valeurs), attendu(profondeur, valeurs)) << profondeur;
    TBytes p3;
    EXPECT_TRUE(proxy->Traiter(profondeur, "ab", p3)) << profondeur;
    // The outermost call returns its own two letters at any depth, so longer bytes here would have
    // come from an inner call.
    EXPECT_EQ(p3, (TBytes{'a', 'b'})) << profondeur;
  }
}

TEST(ServicesInvocables, InterfaceDeriveeListeLesMethodesDuParentDabord)
{
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<IDerive>());
  // Three methods of IInterface, three of ICalcul and one of its own. These positions are the
  // indexes that calls use, so Lire is 4 and Doubler is 6 for both sides.
  ASSERT_EQ(d->NombreMethodes(), 7);
  const char* noms[] = {"QueryInterface", "_AddRef", "_Release", "Traiter", "Lire", "Nommer", "Doubler"};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(d->GetMethode(i)->Nom(), noms[i]) << i;

  // Inherits the three ICalcul methods from TCalcul and adds Doubler, so one object answers both
  // the parent's part and the derived part of the table.
  class TDerive : public TCalcul, public virtual IDerive
  {
  public:
    KV_INTERFACES(IDerive)
    using Heritee = TCalcul;
    std::int32_t Doubler(std::int32_t A) override { return 2 * A; }
  };
  TRef<TDerive> service = NouveauRef<TDerive>();
  TRef<TConcentrateurEnBoucle> c = NouveauRef<TConcentrateurEnBoucle>(d.get(), static_cast<IDerive*>(service.get()));
  TRef<IDerive> proxy = c->GetInterfaceConcentree<IDerive>();
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->Doubler(21), 42);
  std::int32_t lu = 0;
  // A method of the parent called through the derived proxy: it works only if both sides agree
  // that the parent's methods keep their places.
  proxy->Lire(lu);
  EXPECT_EQ(lu, 42);
}

TEST(ServicesInvocables, DispositionsDesMethodes)
{
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<IBords>());
  // One expected layout per method. Offsets has an entry for each parameter, the result included,
  // and its length is the expected number of parameters; an empty Modes means that the modes are
  // not checked for that method.
  struct TCas
  {
    const char* Methode;
    std::int32_t TaillePile;
    std::uint8_t MasqueSse;
    std::vector<std::int32_t> Offsets;
    std::vector<TypeModesParametre> Modes;
  };
  // Bit n of the mask stands for argument position n, the interface itself being position 0: three
  // doubles give 2 + 4 + 8 = 14, and a fourth falls beyond the registers and adds no bit. The
  // stack is at least 32 bytes. QuatreDoubles needs five places, or 40 bytes, rounded up to 48,
  // and Cinq needs six, exactly 48. A string result takes a place of its own, which moves the
  // argument of Texte to 40.
  const TCas cas[] = {
      {"ConstEntiers", 32, 0, {32, 40}, {M({mpEntrant}), M({mpEntrant})}},
      {"Entier", 32, 0, {0}, {M({mpSortant})}},
      {"Texte", 32, 0, {32, 40}, {M({mpSortant, mpParReference}), M({mpEntrant})}},
      {"TroisDoubles", 32, 14, {32, 40, 48}, {}},
      {"QuatreDoubles", 48, 14, {32, 40, 48, 56}, {}},
      {"Rien", 32, 0, {}, {}},
      {"Cinq", 48, 0, {32, 40, 48, 56, 64}, {}},
      {"Constantes", 32, 2, {32, 40}, {M({mpEntrant}), M({mpEntrant})}},
      {"Objets", 32, 0, {32, 40}, {M({mpEntrant, mpSortant}), M({mpEntrant, mpSortant, mpParReference})}},
  };
  // The count of parameters is asserted before the loops below index into them, so a wrong
  // description stops the test instead of reading beyond its parameters.
  for (const TCas& c : cas)
  {
    TInfoMethodeServiceInvocable* m = d->TrouverMethode(c.Methode);
    ASSERT_NE(m, nullptr) << c.Methode;
    EXPECT_EQ(m->TaillePile(), c.TaillePile) << c.Methode;
    EXPECT_EQ(m->MasqueSse(), c.MasqueSse) << c.Methode;
    EXPECT_EQ(m->OffsetInterface(), 24) << c.Methode;
    ASSERT_EQ(m->NombreParametres(), static_cast<std::int32_t>(c.Offsets.size())) << c.Methode;
    for (std::size_t i = 0; i < c.Offsets.size(); ++i)
      EXPECT_EQ(m->GetParametre(static_cast<std::int32_t>(i))->Offset(), c.Offsets[i]) << c.Methode << " " << i;
    for (std::size_t i = 0; i < c.Modes.size(); ++i)
      EXPECT_TRUE(m->GetParametre(static_cast<std::int32_t>(i))->Modes() == c.Modes[i]) << c.Methode << " " << i;
  }

  // Declared modes before normalisation.
  TInfoMethodeServiceInvocable* f = d->TrouverMethode("FONCTION");
  // Three arguments and the result. The boolean result is declared as a reference here, although
  // the normalised modes of a result returned in a register, as for Entier above, keep mpSortant
  // alone.
  ASSERT_EQ(f->NombreParametres(), 4);
  EXPECT_EQ(f->GetParametre(0)->Nom(), "Result");
  EXPECT_TRUE(f->GetParametre(0)->ModesAPriori() == M({mpSortant, mpParReference}));
  EXPECT_TRUE(f->GetParametre(1)->ModesAPriori() == M({mpEntrant}));
  EXPECT_TRUE(f->GetParametre(2)->ModesAPriori() == M({mpEntrant, mpSortant, mpParReference}));
  EXPECT_TRUE(f->GetParametre(3)->ModesAPriori() == M({mpSortant, mpParReference}));
  TInfoMethodeServiceInvocable* k = d->TrouverMethode("Constantes");
  // A constant double reference is described as a plain input from the start, while the constant
  // string keeps mpParReference until normalisation; the table above shows both ending as plain
  // inputs.
  EXPECT_TRUE(k->GetParametre(0)->ModesAPriori() == M({mpEntrant}));
  EXPECT_TRUE(k->GetParametre(1)->ModesAPriori() == M({mpEntrant, mpParReference}));
  TInfoMethodeServiceInvocable* t = d->TrouverMethode("Tableaux");
  // The set carries an extra mode as declared, and normalisation removes it, so code that reads
  // Modes never meets it.
  EXPECT_TRUE(t->GetParametre(3)->ModesAPriori() == M({mpEntrant, mpRegles32En64}));
  EXPECT_TRUE(t->GetParametre(3)->Modes() == M({mpEntrant}));

  // Three methods of ICalcul: six entries, the second declared method at index 4.
  TRef<TInfoServiceInvocable> calcul = Decrire(TypeInfo<ICalcul>());
  EXPECT_EQ(calcul->NombreMethodes(), 6);
  EXPECT_EQ(calcul->GetMethode(4)->Nom(), "Lire");
  EXPECT_FALSE(calcul->SansSortie(false));
  EXPECT_EQ(calcul->TrouverMethode("inconnue"), nullptr);
}

// One value through its serialiser: written, then read into a new container.
TBytes Ecrire(ISerialisateurParametre* S, const void* AValeur)
{
  // Goes through a container as a real call does: the value is copied in, written, and the
  // container released. The caller's value is only read.
  TConteneurParametre* c = S->CreerConteneur("x");
  S->CopierValeur(AValeur, c->AdresseValeur(), false);
  TBytes r = EncoderBinaire([&](TBinaryFormatter& f) { S->EcrireValeur(c, &f, TFSTout::Classe(), false); });
  S->LibererConteneur(c, false);
  return r;
}

// Reads into a container first and copies to AValeur only once the read has succeeded, so a failed
// read leaves the caller's variable as it was.
void Lire(ISerialisateurParametre* S, const TBytes& AOctets, void* AValeur)
{
  TConteneurParametre* c = S->CreerConteneur("x");
  try
  {
    DecoderBinaire<int>(AOctets, [&](TBinaryFormatter& f) {
      S->LireValeur(c, &f, TFSTout::Classe(), false);
      return 0;
    });
    S->CopierValeur(c->AdresseValeur(), AValeur, false);
  }
  catch (...)
  {
    // On failure no one has received the value, so the container is released with true before the
    // exception goes on. After a success it is released with false, because an object that was
    // read now belongs to the caller.
    S->LibererConteneur(c, true);
    throw;
  }
  S->LibererConteneur(c, false);
}

TEST(ServicesInvocables, SerialisateursParType)
{
  // Raw of 3 useful bytes: Taille 4, 3 bytes written, the fourth zeroed on reading.
  TRef<TSerialisateurParametreRaw> raw3 = NouveauRef<TSerialisateurParametreRaw>(3, -1);
  EXPECT_EQ(raw3->Taille(), 4);
  EXPECT_EQ(raw3->GetAlignement(), 3);
  // The fourth byte is given a value of its own to show that it is not written.
  std::uint8_t quatre[4] = {1, 2, 3, 4};
  EXPECT_EQ(Hexa(Ecrire(raw3.get(), quatre)), "01 02 03");
  // Filled with 9 beforehand, so that the final 00 can only come from the read and not from memory
  // that happened to be zero.
  std::uint8_t relu[4] = {9, 9, 9, 9};
  Lire(raw3.get(), Octets("05 06 07"), relu);
  EXPECT_EQ(Hexa(TBytes(relu, relu + 4)), "05 06 07 00");
  struct TTaille
  {
    std::int32_t Utile, Taille;
  };
  // Up to 8 useful bytes the size goes up to the next power of two, so 3 gives 4 and both 5 and 7
  // give 8. Zero still takes one byte, and 12 stays 12.
  for (TTaille t : {TTaille{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {7, 8}, {8, 8}, {12, 12}})
    EXPECT_EQ(NouveauRef<TSerialisateurParametreRaw>(t.Utile, -1)->Taille(), t.Taille) << t.Utile;

  // Empty arrays.
  TRef<ISerialisateurParametre> dyn = CreerSerialisateurParametre(TypeInfo<std::vector<std::int32_t>>());
  std::vector<std::int32_t> vide;
  EXPECT_EQ(Hexa(Ecrire(dyn.get(), &vide)), "00 00 00 00");
  std::vector<std::int32_t> deux{1, -1};
  // The count 2, then the elements as four bytes each, -1 being FF FF FF FF.
  EXPECT_EQ(Hexa(Ecrire(dyn.get(), &deux)), "02 00 00 00 01 00 00 00 FF FF FF FF");

  // Integer + Byte record, not compact: offsets 0 and 4, Taille 8, 5 bytes on the wire.
  TRef<ISerialisateurParametre> rec = CreerSerialisateurParametre(TypeInfo<TEntierOctet>());
  // The factory returns the interface, so a cast is needed to reach the fields; the assertion also
  // proves which serialiser the factory chose.
  auto* r = dynamic_cast<TSerialisateurParametreRecord*>(rec.get());
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->Compacte());
  EXPECT_EQ(r->GetChamp(0)->Offset(), 0);
  EXPECT_EQ(r->GetChamp(1)->Offset(), 4);
  // The size includes the three bytes of padding after Octet, which the five bytes written below
  // leave out.
  EXPECT_EQ(r->GetTaille(), 8);
  TEntierOctet eo{0x01020304, 9};
  EXPECT_EQ(Hexa(Ecrire(rec.get(), &eo)), "04 03 02 01 09");
  TEntierOctet eoLu{};
  Lire(rec.get(), Octets("04 03 02 01 09"), &eoLu);
  EXPECT_EQ(eoLu.Entier, 0x01020304);
  EXPECT_EQ(eoLu.Octet, 9);

  // A record with a string: travelling layout 8 + 4, C++ layout from the declaration.
  TRef<ISerialisateurParametre> texte = CreerSerialisateurParametre(TypeInfo<TAvecTexte>());
  // This size is that of the described layout, 8 + 4 rounded up to the string's alignment of 8. It
  // is not sizeof(TAvecTexte), so it must not be used to reserve memory for the C++ record.
  EXPECT_EQ(texte->GetTaille(), 16);
  EXPECT_TRUE(texte->EstGere());
  TAvecTexte at{"abc", 5}, atLu{};
  Lire(texte.get(), Ecrire(texte.get(), &at), &atLu);
  EXPECT_EQ(atLu.Texte, "abc");
  EXPECT_EQ(atLu.Valeur, 5);

  // One field at offset 0 is still a record; a GUID is raw 16 aligned on 4.
  EXPECT_NE(dynamic_cast<TSerialisateurParametreRecord*>(CreerSerialisateurParametre(TypeInfo<TUnChamp>()).get()), nullptr);
  TRef<ISerialisateurParametre> guid = CreerSerialisateurParametre(TypeInfo<TGUID>());
  EXPECT_EQ(guid->GetTaille(), 16);
  // The alignment is smaller than the size because the widest member of a GUID is a four-byte
  // integer.
  EXPECT_EQ(guid->GetAlignement(), 4);

  // Booleans: a received byte other than 0 or 1 is true.
  TRef<ISerialisateurParametre> booleen = CreerSerialisateurParametre(TypeInfo<bool>());
  bool b = false;
  Lire(booleen.get(), Octets("02"), &b);
  // The byte is copied out because a test such as b == true may be compiled on the assumption that
  // a bool holds 0 or 1, and could then accept a stored 2.
  std::uint8_t brut;
  std::memcpy(&brut, &b, 1);
  EXPECT_EQ(brut, 1);

  // Fixed-size arrays and sets.
  TRef<ISerialisateurParametre> fixe = CreerSerialisateurParametre(TypeInfo<std::array<std::int16_t, 3>>());
  EXPECT_EQ(fixe->GetTaille(), 6);
  std::array<std::int16_t, 3> a3{1, 2, 3};
  // No count precedes the elements: the length belongs to the type, so both sides already know it.
  EXPECT_EQ(Hexa(Ecrire(fixe.get(), &a3)), "01 00 02 00 03 00");
  TRef<ISerialisateurParametre> ens = CreerSerialisateurParametre(TypeInfo<TEnsemble<TypeCouleurEssai>>());
  // Three possible values need three bits, which fit in one byte.
  EXPECT_EQ(ens->GetTaille(), 1);
  EXPECT_EQ(ens->GetAlignement(), 1);

  // No serialiser for kinds that cannot travel.
  EXPECT_FALSE(CreerSerialisateurParametre(TypeInfo<TClass>()));
}

// A record's raw and string fields are read and written at their place in the record
// unless another container reads theirs or theirs reads another: the three ways give the
// same bytes and the same records, read in a row into one container; a coupled reader
// still finds the value in the field's container. A field that fails to read leaves
// every container on its own value, and the next record reads.
TEST(ServicesInvocables, ChampsEnPlaceOuParLeurConteneurMemesOctetsMemesEnregistrements)
{
  TRef<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<TMelange>());
  TRef<ISerialisateurParametre> entier = CreerSerialisateurParametre(TypeInfo<std::int32_t>());
  // A long name, then a short one, then an empty one, so a container reused from record to record
  // must shrink and grow its strings and lists. The long ones exceed the buffer inside std::string
  // and use memory of their own.
  const std::vector<TMelange> valeurs{
      {7, "Élève numéro 12345, assez long", true, {"a", "bé"}, "x", {1, 2}},
      {-1, "court", false, {}, "", {3, 4}},
      {0, "", true, {"un mot bien plus long que le tampon interne d'une chaîne"}, "Élève numéro 99999, plus long encore", {5, 6}},
  };
  // Stands for another parameter of the call. It is declared before the three record containers
  // and outlives them, as they are released at the end of the test while still coupled.
  TConteneurParametre lecteur("lecteur", entier.get());
  TConteneurParametre* libre = s->CreerConteneur("libre");
  TConteneurParametre* observe = s->CreerConteneur("observe");
  // Here the outer container reads the fields, so their values must be present in the
  // sub-containers as well as in the record.
  for (std::int32_t i = 0; i < observe->NombreSousConteneurs(); ++i) lecteur.CouplerAvec(observe->GetSousConteneurs(i));
  TConteneurParametre* coupleur = s->CreerConteneur("coupleur");
  // The opposite direction: the field Nom is the one that reads another container.
  coupleur->GetSousConteneurs(1)->CouplerAvec(&lecteur);
  const std::vector<TConteneurParametre*> conteneurs{libre, observe, coupleur};

  std::vector<TBytes> ecrits;
  for (TConteneurParametre* c : conteneurs)
    ecrits.push_back(EncoderBinaire([&](TBinaryFormatter& f) {
      for (const TMelange& v : valeurs)
      {
        // The same container takes the three records in turn, so what one record leaves behind
        // could affect the bytes of the next.
        s->CopierValeur(&v, c->AdresseValeur(), false);
        s->EcrireValeur(c, &f, TFSTout::Classe(), false);
      }
    }));
  EXPECT_EQ(Hexa(ecrits[1]), Hexa(ecrits[0]));
  EXPECT_EQ(Hexa(ecrits[2]), Hexa(ecrits[0]));

  // The three containers read the same bytes, those of the uncoupled one, so a difference can only
  // come from the way a container reads.
  for (TConteneurParametre* c : conteneurs)
    DecoderBinaire<int>(ecrits[0], [&](TBinaryFormatter& f) {
      for (const TMelange& v : valeurs)
      {
        s->LireValeur(c, &f, TFSTout::Classe(), false);
        EXPECT_TRUE(*static_cast<const TMelange*>(c->AdresseValeur()) == v) << c->Nom() << " " << v.Entier;
        if (c == observe)
        {
          // Checked for the observed container alone: without a reader, a sub-container need not
          // hold the value of its field.
          EXPECT_EQ(*static_cast<const std::string*>(c->GetSousConteneurs(1)->AdresseValeur()), v.Nom);
        }
      }
      return 0;
    });

  // The last string is not UTF-8.
  const TBytes abime = EncoderBinaire([](TBinaryFormatter& f) {
    f.WriteInteger(4);
    f.WriteString("Un nom plus long que le tampon interne");
    f.WriteBoolean(true);
    f.WriteInteger(1);
    f.WriteString("mot");
    f.WriteInteger(2);
    // 0xC3 opens a two-byte sequence and 0x28 is not a valid second byte, so the length is right
    // but the text cannot be decoded.
    const std::uint8_t invalide[] = {0xC3, 0x28};
    f.WriteRaw(invalide, 2);
  });
  for (TConteneurParametre* c : conteneurs)
  {
    EXPECT_THROW(DecoderBinaire<int>(abime, [&](TBinaryFormatter& f) {
      s->LireValeur(c, &f, TFSTout::Classe(), false);
      return 0;
    }),
                 Exception)
        << c->Nom();
    // The bounds use sizeof because the value is the C++ record itself. A sub-container whose
    // address still fell inside it would share a field with the record, and both would then act on
    // the same string.
    const auto* debut = static_cast<const std::uint8_t*>(c->AdresseValeur());
    for (std::int32_t i = 0; i < c->NombreSousConteneurs(); ++i)
    {
      const auto* sous = static_cast<const std::uint8_t*>(c->GetSousConteneurs(i)->AdresseValeur());
      EXPECT_TRUE(sous < debut || sous >= debut + sizeof(TMelange)) << c->Nom() << " " << i;
    }
    // The same container reads a good record straight after the failure, which shows that no
    // half-read state remains in it.
    DecoderBinaire<int>(ecrits[0], [&](TBinaryFormatter& f) {
      s->LireValeur(c, &f, TFSTout::Classe(), false);
      return 0;
    });
    EXPECT_TRUE(*static_cast<const TMelange*>(c->AdresseValeur()) == valeurs[0]) << c->Nom();
  }
  for (TConteneurParametre* c : conteneurs) s->LibererConteneur(c, false);
}

TEST(ServicesInvocables, TypeInterditAToutesLesProfondeurs)
{
  PTypeInfo interdits[] = {TypeInfo<TInterdit>()};
  // Without a list of forbidden types the deepest case builds normally, so the refusals below come
  // from the list and not from the types.
  EXPECT_TRUE(CreerSerialisateurParametre(TypeInfo<std::vector<TContientInterdit>>()));
  // The forbidden type itself, then as a field of a record, then as a field of the elements of an
  // array.
  for (PTypeInfo t : {TypeInfo<TInterdit>(), TypeInfo<TContientInterdit>(), TypeInfo<std::vector<TContientInterdit>>()})
  {
    try
    {
      CreerSerialisateurParametre(t, interdits);
      // Reached only if nothing was thrown; without it a missing refusal would pass in silence.
      ADD_FAILURE() << t->Nom;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Type interdit dans une structure de ce genre") << t->Nom;
    }
  }
}

// File-level values read by two plain functions: the serialiser is given the functions once, and
// the test moves the time by changing these variables.
std::int64_t s_tick = 0;
std::int64_t s_utc = 0;
std::int64_t TickFactice() { return s_tick; }
std::int64_t UtcFactice() { return s_utc; }

TEST(ServicesInvocables, TickCountsSurHorlogeFactice)
{
  struct TCas
  {
    // A row goes in the order of events: the writer's clocks and value, what must be on the wire,
    // then the reader's clocks and what must be read.
    TypeGenreConversionTickCountRel Genre;
    std::int64_t Precision, TickEcrivain, UtcEcrivain, Valeur, Ecrit, TickLecteur, UtcLecteur, Lu;
  };
  // In the first row 6000 - 1000 = 5000 is written, and 70000 + 5000 = 75000 is read. With a
  // precision of 1000 the value is written whole and rounded on reading: 12345 gives 12000 and
  // 12500 gives 13000. The absolute form sends a UTC time, 500000 + (1500 - 1000) = 500500, which
  // the reader turns back into 9000 + (500500 - 500200) = 9300.
  const TCas cas[] = {
      {gctRelatifAMaintenant, 0, 1000, 0, 6000, 5000, 70000, 0, 75000},
      {gctRelatifAMaintenant, 1000, 0, 0, 12345, 12345, 0, 0, 12000},
      {gctRelatifAMaintenant, 1000, 0, 0, 12500, 12500, 0, 0, 13000},
      {gctTickCountAbsolu, 0, 1000, 500000, 1500, 500500, 9000, 500200, 9300},
  };
  for (const TCas& c : cas)
  {
    auto s = NouveauRef<TSerialisateurParametreTickCountRel>(c.Genre, c.Precision);
    s->DefinirHorloges(&TickFactice, &UtcFactice);
    s_tick = c.TickEcrivain;
    s_utc = c.UtcEcrivain;
    TBytes o = Ecrire(s.get(), &c.Valeur);
    // Decodes the integer without the serialiser; a mistake made alike in writing and reading
    // would otherwise cancel out.
    std::int64_t ecrit = DecoderBinaire<std::int64_t>(o, [](TBinaryFormatter& f) { return f.ReadInt64(); });
    EXPECT_EQ(ecrit, c.Ecrit) << c.Valeur;
    // The clocks change between writing and reading, as on another machine or at a later time.
    s_tick = c.TickLecteur;
    s_utc = c.UtcLecteur;
    std::int64_t lu = 0;
    Lire(s.get(), o, &lu);
    EXPECT_EQ(lu, c.Lu) << c.Valeur;
  }
}

TEST(ServicesInvocables, ObjetsEnPlaceOuNouveaux)
{
  TRef<TObjets> service = NouveauRef<TObjets>();
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<IBords>());
  TRef<TConcentrateurEnBoucle> c = NouveauRef<TConcentrateurEnBoucle>(d.get(), static_cast<IBords*>(service.get()));
  TRef<IBords> proxy = c->GetInterfaceConcentree<IBords>();
  TPossede<TObjetA> enPlace(Nouveau<TObjetA>());
  enPlace->Valeur = 1;
  TPossede<TObjetA> ancien(Nouveau<TObjetA>());
  ancien->Valeur = 2;
  // A second pointer to the same object, since the call replaces this one and ancien must still
  // own the old object.
  TObjetA* nouveau = ancien.get();
  proxy->Objets(enPlace.get(), nouveau);
  EXPECT_EQ(enPlace->Valeur, 101);  // the caller's own object, updated in place
  ASSERT_NE(nouveau, ancien.get());  // a new object, the old one untouched
  // Takes ownership only after the pointer is known to differ from ancien; two owners of one
  // object would free it twice.
  TPossede<TObjetA> garde(nouveau);
  EXPECT_EQ(nouveau->Valeur, 1002);
  EXPECT_EQ(ancien->Valeur, 2);

  std::array<std::int16_t, 3> fixe{};
  proxy->Tableaux({1, 2}, fixe, TEntierOctet{3, 4}, TEnsemble<TypeCouleurEssai>{ceVert});
  EXPECT_EQ(fixe, (std::array<std::int16_t, 3>{7, 8, 9}));
  // The count 2 with 1 and 2, then six zero bytes for the fixed array, which is sent without a
  // count because it also goes in. The record follows as 3 on four bytes and 4 on one. The last
  // byte, 02, is the set: ceVert is value 1, so bit 1.
  EXPECT_EQ(Hexa(c->Requete()), "02 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 03 00 00 00 04 02");
  EXPECT_EQ(proxy->Texte(12), "12");
  EXPECT_EQ(proxy->Entier(), 5);
}

// ---------------------------------------------------------------------------

std::string NomsTrace(IInterface* AObjet)
{
  // Declared outside the inner block, so that the stream outlives the formatter and is read once
  // the formatter is gone.
  TMemoryStream flux;
  {
    TPossede<TFormateurTexte> f(Nouveau<TFormateurTexte>(TEncoding::UTF8(), &flux, false, "", " "));
    TFSPourTrace::Classe()->Ecrire(AObjet, f.get());
  }
  return std::string(reinterpret_cast<const char*>(flux.Memory()), static_cast<std::size_t>(flux.GetSize()));
}

TBytes EcrireDescription(IInterface* AObjet, TypeClasseFormatSerialisation AFormat)
{
  return EncoderBinaire([&](TBinaryFormatter& f) { AFormat->Ecrire(AObjet, &f); });
}

TRef<TInfoServiceInvocable> LireDescription(const TBytes& AOctets, TypeClasseFormatSerialisation AFormat)
{
  // Starts from an empty description and not from TInfoServiceInvocableAuto, so its contents come
  // from the bytes and not from the C++ type.
  TRef<TInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocable>();
  DecoderBinaire<int>(AOctets, [&](TBinaryFormatter& f) {
    AFormat->Lire(static_cast<IInfoServiceInvocable*>(d.get()), &f);
    return 0;
  });
  return d;
}

TEST(ServicesInvocables, DescriptionsAllerRetour)
{
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<IBords>());
  // Index 5 is Texte: three methods of IInterface, then ConstEntiers and Entier. The coupling is
  // added by hand so that there is one to find again after the round trip.
  d->GetMethode(5)->InfoCouplages().push_back({{2, 1}, {1}});
  for (TypeClasseFormatSerialisation format :
       std::initializer_list<TypeClasseFormatSerialisation>{TFSTout::Classe(), TFSSerialisationGeneriqueV1::Classe()})
  {
    TBytes ecrit = EcrireDescription(static_cast<IInfoServiceInvocable*>(d.get()), format);
    TRef<TInfoServiceInvocable> lu = LireDescription(ecrit, format);
    // Writing the description again and comparing the bytes covers whatever the format carries,
    // including parts that have no check of their own below.
    EXPECT_EQ(Hexa(EcrireDescription(static_cast<IInfoServiceInvocable*>(lu.get()), format)), Hexa(ecrit)) << format->Nom();
    EXPECT_EQ(lu->GetGuid(), IBords::IID);
    // This value depends on the format used for reading: 0 with TFSTout and 256 with the V1 form.
    EXPECT_EQ(lu->GetAutorisationsSpeciales(), format == TFSTout::Classe() ? 0 : 256);
    for (std::int32_t i = 0; i < d->NombreMethodes(); ++i)
    {
      TInfoMethodeServiceInvocable* a = d->GetMethode(i);
      TInfoMethodeServiceInvocable* b = lu->GetMethode(i);
      // Layout values are compared one by one because calls rely on them, whether the format
      // carries them or they are worked out again on reading.
      EXPECT_EQ(a->TaillePile(), b->TaillePile()) << a->Nom();
      EXPECT_EQ(a->MasqueSse(), b->MasqueSse()) << a->Nom();
      EXPECT_EQ(a->AvecValeurRetour(), b->AvecValeurRetour()) << a->Nom();
      for (std::int32_t p = 0; p < a->NombreParametres(); ++p)
      {
        EXPECT_EQ(a->GetParametre(p)->Offset(), b->GetParametre(p)->Offset()) << a->Nom() << p;
        EXPECT_TRUE(a->GetParametre(p)->Modes() == b->GetParametre(p)->Modes()) << a->Nom() << p;
      }
    }
    // A received description of a declared interface is accepted by its typed proxy when
    // it matches; the V1 form drops the element count of fixed-size arrays, so it does not.
    TRef<TObjets> service = NouveauRef<TObjets>();
    if (format == TFSTout::Classe())
    {
      TRef<TConcentrateurEnBoucle> c = NouveauRef<TConcentrateurEnBoucle>(lu.get(), static_cast<IBords*>(service.get()));
      // An actual call, since an accepted description must also serve to marshal one.
      EXPECT_EQ(c->GetInterfaceConcentree<IBords>()->Texte(3), "3");
    }
    else
      EXPECT_THROW(NouveauRef<TConcentrateurEnBoucle>(lu.get(), static_cast<IBords*>(service.get())), Exception);
  }
  // ICalcul has no fixed-size array, so its V1 description loses nothing the typed proxy needs,
  // and the call goes through.
  TRef<TInfoServiceInvocable> calcul = Decrire(TypeInfo<ICalcul>());
  TRef<TInfoServiceInvocable> calculV1 = LireDescription(
      EcrireDescription(static_cast<IInfoServiceInvocable*>(calcul.get()), TFSSerialisationGeneriqueV1::Classe()),
      TFSSerialisationGeneriqueV1::Classe());
  TRef<TCalcul> service = NouveauRef<TCalcul>();
  TRef<TConcentrateurEnBoucle> c = NouveauRef<TConcentrateurEnBoucle>(calculV1.get(), static_cast<ICalcul*>(service.get()));
  EXPECT_EQ(c->GetInterfaceConcentree<ICalcul>()->Nommer(1, std::vector<std::int32_t>{2}), "1:2,");
  TRef<TInfoServiceInvocable> tout = LireDescription(EcrireDescription(static_cast<IInfoServiceInvocable*>(d.get()), TFSTout::Classe()), TFSTout::Classe());
  ASSERT_EQ(tout->GetMethode(5)->InfoCouplages().size(), 1u);
  EXPECT_EQ(tout->GetMethode(5)->InfoCouplages()[0].CheminParamUtilisateur, (std::vector<std::int32_t>{2, 1}));

  // Looks for the names in a trace of the description, which shows that the nested parts are
  // reached, down to the fields of a record and the path of a coupling.
  std::string trace = NomsTrace(static_cast<IInfoServiceInvocable*>(d.get()));
  for (const char* n : {"GuidService", "NomService", "Methodes", "Methode", "TaillePile", "MasqueSse", "Parametre",
                        "Serialisateur", "TSerialisateurParametreRecord", "InfoChamps", "SousParametreElements",
                        "mpParReference", "InfoCouplage", "CheminParamUtilisateur"})
    EXPECT_NE(trace.find(n), std::string::npos) << n;
}

TEST(ServicesInvocables, MethodeV1SansResultNestPasUneFonction)
{
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<IBords>());
  TInfoMethodeServiceInvocable* m = d->TrouverMethode("Texte");
  // Parameter 0 is the string result. With another name, the description read back through V1 no
  // longer treats Texte as returning a value, while Entier, whose result keeps its name, still
  // does.
  m->GetParametre(0)->SetNom("Autre");
  TBytes ecrit = EcrireDescription(static_cast<IInfoServiceInvocable*>(d.get()), TFSSerialisationGeneriqueV1::Classe());
  TRef<TInfoServiceInvocable> lu = LireDescription(ecrit, TFSSerialisationGeneriqueV1::Classe());
  EXPECT_FALSE(lu->TrouverMethode("Texte")->AvecValeurRetour());
  EXPECT_TRUE(lu->TrouverMethode("Entier")->AvecValeurRetour());
}

TEST(ServicesInvocables, ChaqueSerialisateurRecreeDepuisSonNom)
{
  auto enregistrement = NouveauRef<TSerialisateurParametreRecord>();
  enregistrement->AjouterChamps(2);
  enregistrement->GetChamp(0)->SetNom("A");
  // The temporary reference ends with this statement, so it is the field that keeps the serialiser
  // alive from here on.
  enregistrement->GetChamp(0)->SetSerialisateur(NouveauRef<TSerialisateurParametreString>().get());
  enregistrement->GetChamp(1)->SetNom("B");
  enregistrement->GetChamp(1)->SetSerialisateur(NouveauRef<TSerialisateurParametreRaw>(2, -1).get());
  // Comes after both serialisers are set, since the offsets depend on the sizes and alignments of
  // the fields.
  enregistrement->CalculerOffsets();
  auto dynamique = NouveauRef<TSerialisateurParametreTableauDynamique>();
  dynamique->SetSerialisateurElements(NouveauRef<TSerialisateurParametreFlottant>(8, -1).get());
  auto ouvert = NouveauRef<TSerialisateurParametreTableauOuvert>();
  ouvert->SetSerialisateurElements(NouveauRef<TSerialisateurParametreObject>().get());
  auto fixe = NouveauRef<TSerialisateurParametreTableauTailleFixe>(4);
  fixe->SetSerialisateurElements(NouveauRef<TSerialisateurParametreInterface>(ICalcul::IID).get());
  // One instance per serialiser class, with parameters that differ from one to the next, such as a
  // precision of 250 or a length of 4, so that a lost setting changes the bytes written again.
  TRef<ISerialisateurParametre> tous[] = {NouveauRef<TSerialisateurParametreRaw>(3, 1),
                                          NouveauRef<TSerialisateurParametreFlottant>(4, -1),
                                          NouveauRef<TSerialisateurParametreTickCountRel>(gctRelatifAMaintenant, 250),
                                          NouveauRef<TSerialisateurParametreString>(),
                                          NouveauRef<TSerialisateurParametreObject>(),
                                          NouveauRef<TSerialisateurParametreInterface>(ICalcul::IID),
                                          enregistrement,
                                          dynamique,
                                          ouvert,
                                          fixe};
  for (auto& s : tous)
    for (TypeClasseFormatSerialisation format :
         std::initializer_list<TypeClasseFormatSerialisation>{TFSTout::Classe(), TFSSerialisationGeneriqueV1::Classe()})
    {
      // The name is asked of the object itself through TObject: it is the class the reader must
      // find again from the stream.
      std::string classe = dynamic_cast<TObject*>(s.get())->ClassName();
      TBytes ecrit = EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInterface(s.get(), format); });
      TRef<IInterface> lu = DecoderBinaire<TRef<IInterface>>(ecrit, [&](TBinaryFormatter& f) { return f.ReadInterface(format); });
      TRef<ISerialisateurParametre> relu = Supports<ISerialisateurParametre>(lu);
      ASSERT_TRUE(relu) << classe;
      EXPECT_EQ(dynamic_cast<TObject*>(relu.get())->ClassName(), classe);
      EXPECT_EQ(Hexa(EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInterface(relu.get(), format); })), Hexa(ecrit))
          << classe << " " << format->Nom();
      // The size is not compared for V1, whose form leaves out the length of a fixed-size array,
      // so the size of that serialiser cannot be found again.
      if (format == TFSTout::Classe())
      {
        EXPECT_EQ(relu->GetTaille(), s->GetTaille()) << classe;
      }
      EXPECT_NE(NomsTrace(s.get()).find(classe), std::string::npos) << classe;
    }
}

// ---------------------------------------------------------------------------
// Safety.

TEST(ServicesInvocables, CompteDeMilliardDElementsDansCentOctets)
{
  TBytes flux = Octets("00 CA 9A 3B");  // 1,000,000,000
  // Leaves 96 bytes after the count, room for 12 elements of 8 bytes. Reserving memory on the
  // strength of the count would take 8 GB before the first missing byte was noticed.
  flux.resize(100, 0);
  TRef<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<std::vector<std::int64_t>>());
  std::vector<std::int64_t> v{1};
  try
  {
    Lire(s.get(), flux, &v);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Erreur de lecture du flux");
  }
  // Open arrays and descriptions bound their counts the same way.
  auto ouvert = NouveauRef<TSerialisateurParametreTableauOuvert>();
  ouvert->SetSerialisateurElements(NouveauRef<TSerialisateurParametreRaw>(1, -1).get());
  // Created by hand because Lire above hides its container. It is released after the expected
  // exception, with true, as in the failure path of Lire.
  TConteneurParametre* c = ouvert->CreerConteneur("x");
  EXPECT_THROW(DecoderBinaire<int>(flux,
                                   [&](TBinaryFormatter& f) {
                                     ouvert->LireValeur(c, &f, TFSTout::Classe(), false);
                                     return 0;
                                   }),
               EReadError);
  ouvert->LibererConteneur(c, true);
  // Sixteen bytes for the GUID, four zero bytes, then one billion as the number of methods. The
  // reader must stop there and not build that many.
  TBytes description(16, 0);
  description.insert(description.end(), {0, 0, 0, 0, 0x00, 0xCA, 0x9A, 0x3B});
  EXPECT_THROW(LireDescription(description, TFSSerialisationGeneriqueV1::Classe()), EReadError);
}

// A typed array of objects copied to another shares its objects: releasing one of the
// arrays leaves the objects to the other, and the last one to go frees each once.
TEST(ServicesInvocables, CopieDeTableauDObjetsPartageSesObjets)
{
  TRef<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<std::vector<TObjetCompte*>>());
  ASSERT_TRUE(s);
  enum TypeOrdre { oSourceDAbord, oCopieDAbord, oRecopieSurLaCopie };
  // The third order copies twice, then releases the source first as in the first order.
  for (const TypeOrdre ordre : {oSourceDAbord, oCopieDAbord, oRecopieSurLaCopie})
  {
    SCOPED_TRACE(static_cast<int>(ordre));
    TObjetCompte::Detruits = 0;
    // Four elements but three objects: the null entry must survive the copy and must not count as
    // a release.
    std::vector<TObjetCompte*> source{Nouveau<TObjetCompte>(1), Nouveau<TObjetCompte>(2), nullptr, Nouveau<TObjetCompte>(3)};
    std::vector<TObjetCompte*> copie;
    s->CopierValeur(&source, &copie, true);
    ASSERT_EQ(copie.size(), 4u);
    if (ordre == oRecopieSurLaCopie)
    {
      // The destination already holds the source's objects: releasing its old elements frees none.
      s->CopierValeur(&source, &copie, true);
      EXPECT_EQ(TObjetCompte::Detruits, 0);
    }
    // For any order but oCopieDAbord the source goes first. The checks below are then the same for
    // the three cases.
    std::vector<TObjetCompte*>& premier = ordre == oCopieDAbord ? copie : source;
    std::vector<TObjetCompte*>& reste = ordre == oCopieDAbord ? source : copie;
    s->ViderValeur(&premier, true);
    EXPECT_EQ(TObjetCompte::Detruits, 0);
    ASSERT_EQ(reste.size(), 4u);
    // 1 + 2 + 3, leaving out the null at index 2. Reading the values after the first release shows
    // that the objects are still alive.
    EXPECT_EQ(reste[0]->Valeur + reste[1]->Valeur + reste[3]->Valeur, 6);
    s->ViderValeur(&reste, true);
    // Three and not six: each object is freed once, although two arrays held it.
    EXPECT_EQ(TObjetCompte::Detruits, 3);
  }
}

TEST(ServicesInvocables, ObjetDUneAutreClasseRefuse)
{
  TRef<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<TObjetA*>());
  TPossede<TObjetB> b(Nouveau<TObjetB>(TArgCompte{false}));
  TBytes o = EncoderBinaire([&](TBinaryFormatter& f) { f.WriteObject(b.get(), TFSTout::Classe()); });
  TObjetA* lu = nullptr;
  // Cleared after b has been built, as its own construction counts; from here any increase would
  // come from a read.
  TObjetB::Crees = 0;
  EXPECT_THROW(Lire(s.get(), o, &lu), EInvalidCast);
  // The refusal comes before the copy to the caller, so the pointer keeps its null.
  EXPECT_EQ(lu, nullptr);
  EXPECT_EQ(TObjetB::Crees, 0);
  // The same refusal where an object is read by its expected class.
  EXPECT_THROW(DecoderBinaire<int>(o,
                                   [](TBinaryFormatter& f) {
                                     LireObjetDe<TObjetA>(f, TFSTout::Classe());
                                     return 0;
                                   }),
               EInvalidCast);
  EXPECT_EQ(TObjetB::Crees, 0);
  // The expected class itself still reads.
  TPossede<TObjetA> a(Nouveau<TObjetA>());
  a->Valeur = 7;
  lu = nullptr;
  Lire(s.get(), EncoderBinaire([&](TBinaryFormatter& f) { f.WriteObject(a.get(), TFSTout::Classe()); }), &lu);
  ASSERT_NE(lu, nullptr);
  EXPECT_EQ(lu->Valeur, 7);
  // The object that was read belongs to the caller, as Lire released its container without it.
  LibererObjetLu(lu);
}

TEST(ServicesInvocables, DescriptionDiscordanteRefusee)
{
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<ICalcul>());
  TRef<TInfoServiceInvocable> recue =
      LireDescription(EcrireDescription(static_cast<IInfoServiceInvocable*>(d.get()), TFSTout::Classe()), TFSTout::Classe());
  // P1 announced as 8 bytes instead of 4.
  TInfoParametreServiceInvocable* p1 = recue->TrouverMethode("Traiter")->GetParametre(1);
  p1->SetSerialisateur(nullptr);
  p1->SetSerialisateur(NouveauRef<TSerialisateurParametreRaw>(8, -1).get());
  // Works the layout out again, so the description is consistent in itself and differs from the
  // C++ interface only by the changed parameter.
  recue->TrouverMethode("Traiter")->CalculerDisposition();
  TRef<TCalcul> service = NouveauRef<TCalcul>();
  EXPECT_THROW(NouveauRef<TConcentrateurEnBoucle>(recue.get(), static_cast<ICalcul*>(service.get())), Exception);
  recue->SetNombreMethodes(4);
  EXPECT_THROW(NouveauRef<TConcentrateurEnBoucle>(recue.get(), static_cast<ICalcul*>(service.get())), Exception);
}

TEST(ServicesInvocables, ProxyDontLeConcentrateurEstDetruit)
{
  TRef<TCalcul> service = NouveauRef<TCalcul>();
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<ICalcul>());
  // Created without reference counting, so the test decides when it ends while the proxy is still
  // held.
  auto* c = Nouveau<TConcentrateurEnBoucle>(d.get(), static_cast<ICalcul*>(service.get()), false);
  TRef<ICalcul> proxy = c->GetInterfaceConcentree<ICalcul>();
  std::int32_t v = 0;
  proxy->Lire(v);
  EXPECT_EQ(v, 42);
  // Ends the concentrator under a live proxy. The next call must raise an error and not follow a
  // pointer to freed memory.
  c->Detruire();
  try
  {
    proxy->Lire(v);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Tentative d'accès à du code dynamique libéré.");
  }
  // Even the query for an interface the proxy used to offer is refused, so a caller cannot get a
  // fresh reference to a dead proxy.
  EXPECT_THROW(Supports<ICalcul>(proxy), Exception);
}

TEST(ServicesInvocables, ConcentrateursSansTypeCPlusPlus)
{
  // A description received for an interface this program does not declare.
  TRef<TInfoServiceInvocable> d = Decrire(TypeInfo<ICalcul>());
  TBytes octets = EcrireDescription(static_cast<IInfoServiceInvocable*>(d.get()), TFSSerialisationGeneriqueV1::Classe());
  // The V1 form begins with the GUID, so changing its first byte gives an unknown interface with
  // the same methods. The assertion below confirms that no declared interface has it.
  octets[0] ^= 0xFF;
  TRef<TInfoServiceInvocable> recue = LireDescription(octets, TFSSerialisationGeneriqueV1::Classe());
  ASSERT_EQ(TrouverInterfaceDeclaree(recue->GetGuid()), nullptr);

  // The far side: a concentrator that answers Lire from the call record alone.
  class TRecepteur : public TConcentrateurDInterface
  {
  public:
    using TConcentrateurDInterface::TConcentrateurDInterface;
    std::int32_t TraiterAppel(std::int32_t AIndice, TAppel& AAppel) override
    {
      // Index 4 is Lire, after the three methods of IInterface and Traiter. Other indexes go to
      // the base class, which the reference counting of the proxy still needs.
      if (AIndice != 4) return TConcentrateurDInterface::TraiterAppel(AIndice, AAppel);
      *static_cast<std::int32_t*>(AAppel.Adresses[0]) = 42;
      return 0;
    }
  };
  TRef<TRecepteur> recepteur = NouveauRef<TRecepteur>(recue.get());
  TRef<TConcentrateurEnBoucle> emetteur =
      NouveauRef<TConcentrateurEnBoucle>(recue.get(), recepteur->GetInterfaceConcentree().get());
  TRef<IInterface> generique = emetteur->GetInterfaceConcentree();
  auto* proxy = dynamic_cast<TInterfaceConcentree*>(generique.get());
  ASSERT_NE(proxy, nullptr);
  std::int32_t valeur = 0;
  // One address per parameter of the description. Lire has no result, so the first address is that
  // of AValeur, and the answer is written straight into valeur.
  void* adresses[] = {&valeur};
  TAppel appel{adresses, 1};
  proxy->Appeler(4, appel);
  EXPECT_EQ(valeur, 42);
  EXPECT_EQ(Hexa(emetteur->Requete()), "");
  // 42 as four bytes. The request is empty, so the value can only have come back through the
  // response.
  EXPECT_EQ(Hexa(emetteur->Reponse()), "2A 00 00 00");
  // No C++ table to call a plain object with.
  TRef<TCalcul> service = NouveauRef<TCalcul>();
  // The concentrator is still made: it is the call below that fails, when a plain object has to be
  // called by its table.
  TRef<TConcentrateurEnBoucle> sansTable = NouveauRef<TConcentrateurEnBoucle>(recue.get(), static_cast<ICalcul*>(service.get()));
  TRef<IInterface> g2 = sansTable->GetInterfaceConcentree();
  EXPECT_THROW(dynamic_cast<TInterfaceConcentree*>(g2.get())->Appeler(4, appel), Exception);
}
}  // namespace

namespace
{
class IRappelEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{5E0B7A92-C4D1-4F38-96A2-0D7E3B1C85F4}")
  virtual void Rappeler(std::int32_t A) = 0;
};
KV_SERVICE(IRappelEssai, IInterface, (Rappeler, "A"))
KV_SERVICE_IMPL(IRappelEssai)

class IAvecRappel : public virtual IInterface
{
public:
  // Two interface parameters in one method, of which one gets a serialiser of its own and the
  // other serves as the control.
  KV_INTERFACE("{A0C93E51-7B26-4D84-8F1E-2C65B9D04A37}")
  virtual void Lancer(const TRef<IRappelEssai>& ARappel, const TRef<ICalcul>& ACalcul) = 0;
};
KV_SERVICE(IAvecRappel, IInterface, (Lancer, "ARappel", "ACalcul"))
KV_SERVICE_IMPL(IAvecRappel)

class TSerialisateurRappelEssai : public TSerialisateurParametreInterface
{
public:
  using TSerialisateurParametreInterface::TSerialisateurParametreInterface;
};
}  // namespace

TEST(ServicesInvocables, UnSerialisateurEnregistrePourUneInterfaceServantSesParametres)
{
  // Only the registered interface changes serialiser; the others keep the plain one.
  EnregistrerSerialisateurInterface(IRappelEssai::IID, [](PTypeInfo ATypeInfo) -> TRef<ISerialisateurParametre> {
    return NouveauRef<TSerialisateurRappelEssai>(ATypeInfo);
  });
  TRef<IInfoServiceInvocable> d = NouveauRef<TInfoServiceInvocableAuto>(TypeInfo<IAvecRappel>());
  TInfoMethodeServiceInvocable* m = d->TrouverMethode("Lancer");
  ASSERT_NE(m, nullptr);
  auto* rappel = dynamic_cast<TSerialisateurRappelEssai*>(m->GetParametre(0)->Serialisateur());
  ASSERT_NE(rappel, nullptr);
  // The replacement must still know which interface it carries, as the registered function
  // receives nothing but the type.
  EXPECT_EQ(rappel->GetGuid(), IRappelEssai::IID);
  ISerialisateurParametre* calcul = m->GetParametre(1)->Serialisateur();
  // Checked both ways: not the special class, yet still an interface serialiser. The first check
  // alone would also pass for a null pointer.
  EXPECT_EQ(dynamic_cast<TSerialisateurRappelEssai*>(calcul), nullptr);
  EXPECT_NE(dynamic_cast<TSerialisateurParametreInterface*>(calcul), nullptr);
}

// One interface declared in two files' unnamed namespaces (a header's copy per file): two
// C++ types under one GUID, of which the registry can keep only one table. A call served
// through the other's table would reach the body without what it asked for (its caller's
// context); the concentrator refuses the GUID instead, naming it.
namespace services_invocables_copie_a
{
class IDeclareeDeuxFois : public virtual IInterface
{
public:
  KV_INTERFACE("{3C1F8E27-9A4B-4D6E-B5C2-7F0A1E9D8B43}")
  virtual void Faire(std::int32_t A) = 0;
};
KV_SERVICE(IDeclareeDeuxFois, IInterface, (Faire, "A"))
KV_SERVICE_IMPL(IDeclareeDeuxFois)
}  // namespace services_invocables_copie_a

namespace services_invocables_copie_b
{
// Has the same name, GUID and method as the other copy, so nothing but the C++ type tells them
// apart.
class IDeclareeDeuxFois : public virtual IInterface
{
public:
  KV_INTERFACE("{3C1F8E27-9A4B-4D6E-B5C2-7F0A1E9D8B43}")
  virtual void Faire(std::int32_t A) = 0;
};
KV_SERVICE(IDeclareeDeuxFois, IInterface, (Faire, "A"))
KV_SERVICE_IMPL(IDeclareeDeuxFois)
}  // namespace services_invocables_copie_b

TEST(ServicesInvocables, InterfaceDeclareeDeuxFoisRefusee)
{
  // Makes sure that the two really are distinct types; otherwise the refusal below would prove
  // nothing.
  ASSERT_NE(TypeInfo<services_invocables_copie_a::IDeclareeDeuxFois>(), TypeInfo<services_invocables_copie_b::IDeclareeDeuxFois>());
  // Describing one of the copies is accepted. The refusal belongs to the concentrator, whose
  // construction is the step tried below.
  TRef<IInfoServiceInvocable> d =
      NouveauRef<TInfoServiceInvocableAuto>(TypeInfo<services_invocables_copie_a::IDeclareeDeuxFois>());
  try
  {
    NouveauRef<TConcentrateurDInterface>(d.get());
    ADD_FAILURE() << "a concentrator was made for an interface declared twice";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "L'interface IDeclareeDeuxFois ({3C1F8E27-9A4B-4D6E-B5C2-7F0A1E9D8B43}) est déclarée deux fois "
                           "dans ce programme : ses appels ne peuvent pas être servis.");
  }
  // An interface declared once is served as before.
  EXPECT_NO_THROW(NouveauRef<TConcentrateurDInterface>(NouveauRef<TInfoServiceInvocableAuto>(TypeInfo<ICalcul>()).get()));
}
