/*
 * Pins down, for each update-service error class, the exact bytes it is serialised to and the
 * French text of its message. The small helpers build the expected bytes from the same formatter
 * primitives, and the first test compares them with what WriteInterface produces, then reads those
 * bytes back into a new object. The other two tests tie the errors to their neighbours: the
 * signature error to a plain TErreur, and the connection error to the journal event of the same
 * cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "framework/administration/ErreursSvcMaj.h"
#include "framework/administration/EvenementsSvcMaj.h"
#include "tests/framework/core/OutilsSerialisation.h"

namespace
{
TBytes Chaine(const std::string& ATexte)
{
  return EncoderBinaire([&](TBinaryFormatter& f) { f.WriteString(ATexte); });
}
TBytes Int32(std::int32_t AValeur)
{
  return EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInteger(AValeur); });
}
// What any error writes first: its class name, no sub-result, an empty plain message.
TBytes EnTete(std::string ANomClasse)
{
  // The parameter is taken by value, so it can be upper-cased in place. Class names go on the wire
  // in capitals, while ClassType()->Nom gives them as declared.
  std::transform(ANomClasse.begin(), ANomClasse.end(), ANomClasse.begin(), ::toupper);
  TBytes r = Chaine(ANomClasse);
  // The order is part of the format: the zero count comes before the empty message, and the fields
  // of the concrete class follow both.
  for (const TBytes& b : {Int32(0), Chaine("")}) r.insert(r.end(), b.begin(), b.end());
  return r;
}
TBytes Suite(std::initializer_list<TBytes> AParties)
{
  // Joins the parts with no separator or total length, so Int32(12) followed by Chaine("D:") is
  // just the bytes of one after the other. An empty part adds nothing, which suits the signature
  // error with no field of its own.
  TBytes r;
  for (const TBytes& p : AParties) r.insert(r.end(), p.begin(), p.end());
  return r;
}
}  // namespace

TEST(ErreursSvcMaj, FormesBinairesEtMessages)
{
  struct Cas
  {
    TRef<IResultat> erreur;
    TBytes champs;
    const char* message;
  };
  const Cas cas[] = {
      {NouveauRef<TSvcMajErreurVersionInexistante>(std::string("5.2.0.7")), Chaine("5.2.0.7"),
       "La version 5.2.0.7 n'est pas disponible."},
      {NouveauRef<TSvcMajErreurVersionEnCours>(std::string("5.2.0.7")), Chaine("5.2.0.7"),
       "La version 5.2.0.7 est déjà en cours de téléchargement."},
      {NouveauRef<TSvcMajErreurConnecWinHttp>(std::int32_t{12007}), Int32(12007),
       "Connexion internet impossible. Erreur http 12007."},
      {NouveauRef<TSvcMajErreurPlaceDisqueInsuffisante>(12, std::string("D:")), Suite({Int32(12), Chaine("D:")}),
       "Le téléchargement a été annulé. La place disponible sur le lecteur D: est insuffisante (12 Mo restants)."},
      {NouveauRef<TSvcMajErreurTypeMimeNonValide>(std::string("text/html"), std::string("<html/>")),
       Suite({Chaine("text/html"), Chaine("<html/>")}), "Le Type Mime n'est pas valide : text/html"},
      {NouveauRef<TSvcMajErreurFichierNonSigne>(std::string("0x800B0100")), Chaine("0x800B0100"),
       "Le fichier reçu n'est pas correctement signé. Code Erreur : 0x800B0100"},
      {NouveauRef<TSvcMajErreurInstallation>(std::string("p")), Chaine("p"),
       "Au moins un processus en exécution empêche le lancement de l'installation. p"},
      {NouveauRef<TSvcMajErreurSignature>(), {},
       "Le service de mise à jour ne peut pas vérifier les signatures numériques des exécutables qu'il télécharge "
       "sur ce poste. Veuillez effectuer les mises à jour Windows."},
  };
  // A class added to ClassesErreursSvcMaj() without a row here stops the test. Only the counts are
  // compared, so a row replaced by a duplicate would pass.
  ASSERT_EQ(std::size(cas), ClassesErreursSvcMaj().size());
  for (const Cas& c : cas)
  {
    // The interface does not give the class, hence the cast to TObject. Taking the name from the
    // object spares the table a column that could disagree with it.
    const std::string classe = dynamic_cast<TObject*>(c.erreur.get())->ClassType()->Nom;
    const TBytes octets = EncoderBinaire([&](TBinaryFormatter& f) { f.WriteInterface(c.erreur.get(), TFSTout::Classe()); });
    // Compared as hexadecimal text so that a mismatch shows the bytes, with the class name to tell
    // which row failed.
    EXPECT_EQ(Hexa(octets), Hexa(Suite({EnTete(classe), c.champs}))) << classe;
    EXPECT_EQ(c.erreur->GetMessage(), c.message) << classe;
    EXPECT_TRUE(c.erreur->EstErreur()) << classe;

    // Rebuilt from the reply by its name, with its own message.
    TRef<IResultat> relue = DecoderBinaire<TRef<IResultat>>(
        octets, [](TBinaryFormatter& f) { return Supports<IResultat>(f.ReadInterface(TFSTout::Classe())); });
    ASSERT_TRUE(relue) << classe;
    // The bytes carry the capitalised name, yet the rebuilt object reports the declared spelling,
    // so the lookup by name must ignore case.
    EXPECT_STREQ(dynamic_cast<TObject*>(relue.get())->ClassType()->Nom, classe.c_str());
    EXPECT_EQ(relue->GetMessage(), c.message) << classe;
  }
}

TEST(ErreursSvcMaj, SignatureCommeUneErreurSimple)
{
  // Serialiser is called directly rather than through WriteInterface, which would put the class
  // name first and make the two results differ.
  const TBytes signature = EncoderBinaire(
      [](TBinaryFormatter& f) { NouveauRef<TSvcMajErreurSignature>()->Serialiser(&f, TFSTout::Classe()); });
  const TBytes simple =
      EncoderBinaire([](TBinaryFormatter& f) { NouveauRef<TErreur>()->Serialiser(&f, TFSTout::Classe()); });
  EXPECT_EQ(Hexa(signature), Hexa(simple));
}

TEST(ErreursSvcMaj, MemeTexteQueLEvenementDuJournal)
{
  // Zero and a negative code are tried as well, so that both texts format the number alike beyond
  // the usual positive range.
  for (std::int32_t code : {12007, 0, -1})
  {
    TRef<TEvenementSvcMaj> e = NouveauRef<TEvenementErrConnecWinHttp>(code);
    EXPECT_EQ(NouveauRef<TSvcMajErreurConnecWinHttp>(code)->GetMessage(), e->GetTexte()) << code;
  }
  // The content is not part of the message, which quotes the type alone, so it is read through the
  // specific interface.
  TRef<IErreurTypeMimeNonValide> mime =
      Supports<IErreurTypeMimeNonValide>(NouveauRef<TSvcMajErreurTypeMimeNonValide>(std::string("t"), std::string("c")));
  ASSERT_TRUE(mime);
  EXPECT_EQ(mime->GetContenu(), "c");
}
