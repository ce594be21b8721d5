/*
 * Checks what callers of this layer rely on: exceptions that survive a trip through bytes, a
 * publisher that notifies along a path of names, filters that choose how an object is stored, and
 * options that look up reports by name. The exception cases go through Relire, which rethrows from
 * the bytes and catches by class. Publisher cases share a journal whose callbacks append to one
 * list, so call order can be compared. Filter cases use an object that logs which of its methods
 * was chosen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/FiltresPersistance.h"
#include "framework/database/OptionsVerification.h"
#include "framework/database/Publisher.h"

namespace
{
// Reads an exception back from its bytes, as the other side does.
template <class E>
E Relire(const std::exception& AException)
{
  // Serialised outside the try, so a failure here is not reported as a wrong class read back.
  const TBytes octets = SerialiserException(AException);
  try
  {
    // Expected to throw. The handler for E must come before the one for std::exception, which
    // would otherwise catch E as well.
    LeverExceptionSerialisee(octets);
  }
  catch (const E& e)
  {
    // Returned by value, because the caught object dies with its handler. The handler also accepts
    // classes derived from E, which is why some callers compare ClassType as well.
    return e;
  }
  catch (const std::exception& e)
  {
    ADD_FAILURE() << "classe relue : " << NomClasseException(e);
  }
  // Reached when nothing was thrown, and also after the failure above, since there is no E to
  // return in either case.
  throw std::logic_error("pas d'exception");
}

TEST(ExceptionsNet, MessagesEtTitresSelonLaCause)
{
  // The first two causes replace title and message whatever was set. ResterSilencieux keeps both,
  // and CausePreRenseignee keeps them unless the message is empty, in which case it falls back to
  // the general wording.
  const struct
  {
    TypeCauseAbandonLecture cause;
    const char* messageInitial;
    const char* titre;
    const char* message;
  } cas[] = {
      {ErreurInconnue, "cause", "Lecture de la base impossible", "Lecture de ce fichier de données impossible !"},
      {PasDErreur, "cause", "Lecture de la base impossible", "Lecture de ce fichier de données impossible !"},
      {ResterSilencieux, "cause", "titre donné", "cause"},
      {CausePreRenseignee, "cause", "titre donné", "cause"},
      {CausePreRenseignee, "", "Lecture de la base impossible", "Lecture de ce fichier de données impossible !"},
  };
  for (const auto& c : cas)
  {
    EExceptionAbandonLecture e(c.cause, ErreurNet(c.messageInitial));
    // Set before the texts are determined, so that a kept title can be told from a replaced one.
    e.SetTitre("titre donné");
    e.DeterminerMessageEtTitreSelonCause();
    EXPECT_EQ(e.Titre(), c.titre) << NomValeurEnum(c.cause) << " '" << c.messageInitial << "'";
    EXPECT_EQ(e.Message(), c.message) << NomValeurEnum(c.cause);
  }
}

TEST(ExceptionsNet, VersionUlterieure)
{
  const struct
  {
    bool commandeMaj, enConsult;
    const char* titre;
    const char* message;
  } cas[] = {
      {true, false, "Mettez à jour Gestion !",
       "Pour pouvoir ouvrir cette base, vous devez installer la dernière version de 5.2 (Assistance > Mise à jour...)"},
      {false, true, "Mettez à jour votre version de consultation de Gestion !",
       "Pour pouvoir ouvrir cette base, vous devez installer la dernière version de 5.2 "
       "(<a href=\"https://exemple.test/\">https://exemple.test/</a>)"},
  };
  for (const auto& c : cas)
  {
    EExceptionAbandonLectureVersionUlterieure e({"https://exemple.test/", c.commandeMaj, c.enConsult, "Gestion", "5.2"},
                                                ErreurNet("x"));
    e.DeterminerMessageEtTitreSelonCause();
    EXPECT_EQ(e.Titre(), c.titre);
    EXPECT_EQ(e.Message(), c.message);
  }
}

TEST(ExceptionsNet, RelusAvecLeurClasseEtLeursChamps)
{
  // The two flags differ, so swapping them on the way through the bytes would be noticed.
  EExceptionAbandonLectureVersionUlterieure v({"https://exemple.test/", true, false, "Gestion", "5.2"}, ErreurNet("x"));
  // The texts are fixed before serialisation, and the test does not call this again on the copy,
  // so the title must come back with it.
  v.DeterminerMessageEtTitreSelonCause();
  const auto rv = Relire<EExceptionAbandonLectureVersionUlterieure>(v);
  EXPECT_EQ(rv.Cause(), VersionUlterieure);
  EXPECT_EQ(rv.Titre(), "Mettez à jour Gestion !");
  EXPECT_EQ(rv.Infos().URLSiteWeb, "https://exemple.test/");
  EXPECT_TRUE(rv.Infos().CommandeMAJ);
  EXPECT_FALSE(rv.Infos().EnConsult);
  EXPECT_EQ(rv.Infos().NomProduit, "Gestion");
  EXPECT_EQ(rv.Infos().VersionLue, "5.2");

  EExceptionAbandonLecture a(ResterSilencieux, ErreurNet("silence"));
  a.SetTitre("t");
  const auto ra = Relire<EExceptionAbandonLecture>(a);
  // An exact class comparison: the catch in Relire would also have accepted a derived class.
  EXPECT_EQ(ra.ClassType(), EExceptionAbandonLecture::ClasseStatique());
  EXPECT_EQ(ra.Cause(), ResterSilencieux);
  EXPECT_EQ(ra.Titre(), "t");
  EXPECT_EQ(ra.Message(), "silence");

  const auto rb = Relire<EExceptionAbandonPourRecuperationBackup>(
      EExceptionAbandonPourRecuperationBackup("base.bak", ErreurNet("restaurer")));
  EXPECT_EQ(rb.NomFichierBackup(), "base.bak");
  EXPECT_EQ(rb.Message(), "restaurer");

  // Plain members of the family keep their class and their result.
  const auto rl = Relire<EExceptionLectureFichier>(EExceptionLectureFichier(ErreurNet("illisible")));
  EXPECT_EQ(rl.ClassType(), EExceptionLectureFichier::ClasseStatique());
  // Fatal on failure, because the next line dereferences the result.
  ASSERT_TRUE(rl.Resultat());
  EXPECT_TRUE(rl.Resultat()->EstErreur());
  EXPECT_EQ(rl.Message(), "illisible");
  const auto rd = Relire<EExceptionEcritureDisqueNonPret>(EExceptionEcritureDisqueNonPret(ErreurNet("disque")));
  EXPECT_TRUE(rd.InheritsFrom(EExceptionEcritureFichier::ClasseStatique()));

  // The stop markers answer their interface.
  auto rs = Relire<EExceptionArretServeurNecessaire>(EExceptionArretServeurNecessaire(ErreurNet("arrêt")));
  void* p = nullptr;
  EXPECT_TRUE(rs.GetInterface(IArretCommunicationNecessaire::IID, &p));
  EExceptionLectureStream ls(ErreurNet("x"));
  EXPECT_FALSE(ls.GetInterface(IArretCommunicationNecessaire::IID, &p));
}

TEST(ExceptionsNet, OrdinauxDesCausesStables)
{
  // These numbers end up in serialised bytes, so inserting or reordering a cause would change the
  // meaning of data already written.
  const struct
  {
    TypeCauseAbandonLecture cause;
    std::int32_t ordinal;
  } cas[] = {{PasDErreur, 0}, {VersionUlterieure, 3}, {ResterSilencieux, 9}, {CausePreRenseignee, 10}, {ErreurInconnue, 13}};
  for (const auto& c : cas) EXPECT_EQ(static_cast<std::int32_t>(c.cause), c.ordinal);
  // Binary: the cause as a 32-bit ordinal right after the result.
  TBytesStream flux;
  {
    // The inner block destroys the formatter before the stream is examined.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    f->GetMethodesParametrees()->Ecrire(ErreurInconnue);
  }
  // Ordinal 13 gives the low byte first, then three zeros: four bytes in all, with no type mark or
  // header around them.
  EXPECT_EQ(flux.Bytes(), (TBytes{13, 0, 0, 0}));
}

// ---------------------------------------------------------------------------

struct TJournalPublisher
{
  // One list for all subscribers made from this journal, in the order they were called.
  std::vector<std::string> appels;
  // Makes a callback that holds its own copy of the name but only a pointer to the journal, so the
  // journal must stay in place for as long as notifications may arrive.
  TypeCallbackNotification Abonne(std::string ANom)
  {
    return [this, ANom](TPublisher&, const TypeEvenement& AReste, void*) {
      std::string r;
      // Puts a slash before each name left below the subscribed node: a subscriber on A receiving
      // A, B, C logs "A:/B/C", and an exact match leaves "A:".
      for (const auto& c : AReste) r += "/" + c;
      appels.push_back(ANom + ":" + r);
    };
  }
};

TEST(Publisher, AbonnesDuPrefixeLePlusProfondPuisDesAncetres)
{
  TPublisher pub;
  TJournalPublisher j;
  pub.Abonner({}, j.Abonne("racine"));
  pub.Abonner({"A"}, j.Abonne("A"));
  pub.Abonner({"A", "X"}, j.Abonne("AX"));
  // For A, B, C there is no subscriber at B or C, so A is served first with the rest B, C, then
  // the root with the full path. An empty event reaches the root alone.
  const struct
  {
    TypeEvenement evenement;
    std::vector<std::string> attendu;
  } cas[] = {
      {{"A", "B", "C"}, {"A:/B/C", "racine:/A/B/C"}},
      {{"A", "X"}, {"AX:", "A:/X", "racine:/A/X"}},
      {{"Z"}, {"racine:/Z"}},
      {{}, {"racine:"}},
  };
  for (const auto& c : cas)
  {
    j.appels.clear();
    pub.Notifier(c.evenement);
    EXPECT_EQ(j.appels, c.attendu) << c.evenement.size();
  }
}

TEST(Publisher, DesactivationsImbriqueesEtElagage)
{
  TPublisher pub;
  TJournalPublisher j;
  pub.Abonner({}, j.Abonne("racine"));
  // Deactivations are counted: two off and one on leave A silent, and a second on is needed to
  // restore it.
  pub.ActivationEvenement({"A"}, false);
  pub.ActivationEvenement({"A"}, false);
  pub.ActivationEvenement({"A"}, true);
  pub.Notifier({"A", "B"});
  EXPECT_TRUE(j.appels.empty());
  // Node A exists just to hold its deactivation count. The root has a subscriber but is not part
  // of this number, as the zero below shows.
  EXPECT_EQ(pub.NombreNoeuds(), 1u);
  pub.ActivationEvenement({"A"}, true);
  EXPECT_EQ(pub.NombreNoeuds(), 0u);  // nothing left on it: pruned
  pub.Notifier({"A", "B"});
  EXPECT_EQ(j.appels, (std::vector<std::string>{"racine:/A/B"}));

  // Only paths through the node are silenced.
  j.appels.clear();
  pub.ActivationEvenement({"A", "B"}, false);
  pub.Notifier({"A", "B", "C"});
  pub.Notifier({"A", "X"});
  EXPECT_EQ(j.appels, (std::vector<std::string>{"racine:/A/X"}));
  pub.ActivationEvenement({"A", "B"}, true);
  // Back to zero, so no intermediate node for A is left behind either.
  EXPECT_EQ(pub.NombreNoeuds(), 0u);
}

TEST(Publisher, AbonneUneFoisEtListesFigeesPendantLesAppels)
{
  TPublisher pub;
  TJournalPublisher j;
  // The last argument makes this a one-time subscription, gone after its first call.
  pub.Abonner({"A"}, j.Abonne("une fois"), true);
  // Both the identifier of the late subscription and the flag that it was made, which relies on
  // identifiers not being zero.
  std::uint64_t ajoute = 0;
  // Subscribes to the very event being delivered. The list of callbacks is fixed when delivery
  // starts, so the newcomer waits for the next notification.
  pub.Abonner({"A"}, [&](TPublisher& P, const TypeEvenement&, void* AArg) {
    *static_cast<int*>(AArg) += 1;
    if (!ajoute) ajoute = P.Abonner({"A"}, j.Abonne("tardif"));  // not called this time
  });
  int arg = 0;
  pub.Notifier({"A"}, &arg);
  EXPECT_EQ(j.appels, (std::vector<std::string>{"une fois:"}));
  j.appels.clear();
  pub.Notifier({"A"}, &arg);
  EXPECT_EQ(j.appels, (std::vector<std::string>{"tardif:"}));
  // The caller's pointer reached the permanent subscriber on both notifications.
  EXPECT_EQ(arg, 2);
  // The first removal finds the identifier, the second no longer does.
  EXPECT_TRUE(pub.Desabonner({"A"}, ajoute));
  EXPECT_FALSE(pub.Desabonner({"A"}, ajoute));
  // The length goes in the top byte and the last three characters below it, the final one lowest:
  // "abcd" gives 0x04626364. The leading 'a' does not contribute.
  EXPECT_EQ(TNoeudEvenement::Hash("abcd"), (4 << 24) + 'd' + 256 * 'c' + 65536 * 'b');
  EXPECT_EQ(TNoeudEvenement::Hash(""), 0);
}

TEST(PublisherStd, CompteursEtInhibitionDesEvenementsDeBase)
{
  // A local subclass, needed to reach the counter that has no public way to be raised here.
  class TPublisherTest : public TPublisherStd
  {
  public:
    void Inhiber() { ++FCompteurInhibationAffichage; }
  } pub;
  EXPECT_FALSE(pub.GetInhibitionAffichage());
  EXPECT_FALSE(pub.GetBlocageApi());
  pub.Inhiber();
  EXPECT_TRUE(pub.GetInhibitionAffichage());
  int appels = 0;
  pub.Abonner({}, [&](TPublisher&, const TypeEvenement&, void*) { ++appels; });
  pub.InhiberEvenementsBase();
  // The extra name shows that inhibition covers paths below a base event too.
  pub.Notifier({TPublisherStd::EvenementsBase()[0], "x"});
  EXPECT_EQ(appels, 0);
  pub.DesinhiberEvenementsBase();
  pub.Notifier({TPublisherStd::EvenementsBase()[0], "x"});
  // One call in total: the notification sent while inhibited is dropped, not replayed later.
  EXPECT_EQ(appels, 1);
}

// ---------------------------------------------------------------------------

// An object that answers the filters it is given and records what was used.
template <class... I>
class TObjetFiltre : public TObjetSerialisable, public virtual I...
{
public:
  TObjetFiltre() : TObjetSerialisable(TArgCompte{true}) {}
  std::vector<std::string> FAppels;
  // Tries the interfaces given as template arguments first, then those of the base class.
  bool TryGetInterface(const TGUID& AIID, void** AObj) override
  {
    // With an empty list the call is not compiled at all, so TObjetFiltre<> relies on the base
    // class alone.
    if constexpr (sizeof...(I) > 0)
      if (RepondreInterfaces<I...>(this, AIID, AObj)) return true;
    return TObjetSerialisable::TryGetInterface(AIID, AObj);
  }
  void Serialiser(IFormatter*, TypeClasseFormatSerialisation) override { FAppels.push_back("tout"); }
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation) override { FAppels.push_back("tout lu"); }
  // No override keyword from here on: when the matching interface is not among I..., there is
  // nothing to override and the keyword would not compile. When it is, these become its
  // implementation.
  void SerialiserElements(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("elements"); }
  void DeserialiserElements(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("elements lus"); }
  void DeserialiserPersistanceParametresBase(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("param lus"); }
  void SerialiserRollbackTransaction(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("rollback"); }
  void DeserialiserRollbackTransaction(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("rollback lu"); }
  void SerialiserFichierCommandes(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("commandes"); }
  void DeserialiserFichierCommandes(IFormatter*, TypeClasseFormatSerialisation) { FAppels.push_back("commandes lues"); }
};

// Adds no interface, so a filter has to climb to the whole-object methods. The classes below each
// answer one more.
class TObjetSimple : public TObjetFiltre<>
{
};
class TObjetElements : public TObjetFiltre<IFSElements>
{
};
class TObjetRollback : public TObjetFiltre<IFSRollbackTransaction>
{
};
class TObjetParametres : public TObjetFiltre<IFSPersistanceParametresBase>
{
};
class TObjetCommandes : public TObjetFiltre<IFSFichierCommandes>
{
};

template <class O>
std::vector<std::string> Passer(const TCustomFormatSerialisation* AFiltre)
{
  TRef<O> o(Nouveau<O>());
  TBytesStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  // Filters take the general interface and ask the object from there for the one they prefer.
  AFiltre->Ecrire(static_cast<IFSTout*>(o.get()), f.get());
  // No rewind is needed, as the object's logging methods never touch the formatter.
  AFiltre->Lire(static_cast<IFSTout*>(o.get()), f.get());
  return o->FAppels;
}

TEST(FiltresPersistance, InterfacePropreOuFiltreParent)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(Passer<TObjetSimple>(TFSFichierCommandes::Classe()), (V{"tout", "tout lu"}));
  EXPECT_EQ(Passer<TObjetCommandes>(TFSFichierCommandes::Classe()), (V{"commandes", "commandes lues"}));
  EXPECT_EQ(Passer<TObjetRollback>(TFSRollbackTransaction::Classe()), (V{"rollback", "rollback lu"}));
  // The object lacks the rollback interface, so the parent filter's elements interface serves. The
  // next case lacks that too and climbs once more to the whole object.
  EXPECT_EQ(Passer<TObjetElements>(TFSRollbackTransaction::Classe()), (V{"elements", "elements lus"}));
  EXPECT_EQ(Passer<TObjetSimple>(TFSRollbackTransaction::Classe()), (V{"tout", "tout lu"}));
  // The parameters interface comes into play for reading alone. Writing goes to the parent
  // filters, and this object answers neither with elements, hence "tout".
  EXPECT_EQ(Passer<TObjetParametres>(TFSPersistanceParametresBase::Classe()), (V{"tout", "param lus"}));
  EXPECT_EQ(Passer<TObjetElements>(TFSPersistanceParametresBase::Classe()), (V{"elements", "elements lus"}));
  EXPECT_TRUE(TFSFichierCommandes::Classe()->HeriteDe(TFSTout::Classe()));
  EXPECT_TRUE(TFSRollbackTransaction::Classe()->HeriteDe(TFSElements::Classe()));
  ASSERT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IFSRollbackTransaction"));
}

// ---------------------------------------------------------------------------

TEST(OptionsVerification, RapportsParNom)
{
  // Built without reports: the options come back unchanged and a lookup answers null instead of
  // throwing.
  TRef<IOptionsVerification> sans = CreerOptionsVerification(3);
  EXPECT_EQ(sans->GetOptions(), 3);
  EXPECT_EQ(sans->GetRapport("A"), nullptr);
  EXPECT_FALSE(sans->GetIndicateur());
  sans->SetIndicateur(true);
  EXPECT_TRUE(sans->GetIndicateur());

  // The test owns the reports and declares them before the options, so they outlive the object
  // that points to them.
  TPossede<TRapportVerification> a(Nouveau<TRapportVerification>(std::string("A")));
  TPossede<TRapportVerification> b(Nouveau<TRapportVerification>(std::string("B")));
  TRef<IOptionsVerification> avec = CreerOptionsVerification(1, {a.get(), b.get()});
  // Supplying reports adds bit 16 to the options given, so 1 becomes 17.
  EXPECT_EQ(avec->GetOptions(), 1 | 16);
  EXPECT_EQ(avec->GetRapport("B"), b.get());
  // Once there are reports, an unknown name is an error rather than a null answer.
  EXPECT_THROW(avec->GetRapport("C"), EListError);
  // The same name twice is refused at creation.
  EXPECT_THROW(CreerOptionsVerification(0, {a.get(), a.get()}), EListError);
}
}  // namespace
