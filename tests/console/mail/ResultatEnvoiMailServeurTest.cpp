// The results of mails sent by an administered server: texts and HTML report by counts,
// the binary form other programs send, the journal's XML form with enciphered recipients,
// and the journal source read through the server's mail service.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "console/mail/I_ServiceEnvoiMailServeur.h"
#include "console/mail/I_ServiceProfilsMessagerie.h"
#include "console/mail/ResultatEnvoiMailServeur.h"
#include "console/mail/SourceJournalEvenementEnvoiCourrier.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Flux.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

namespace resultat_envoi_mail_serveur_test
{
TypeDestinatairesEnEchec Destinataires(std::initializer_list<const char*> ANoms)
{
  TypeDestinatairesEnEchec d;
  for (const char* n : ANoms) d.insert(n);
  return d;
}

// One row of the table: S mails sent and E mails failed, so the total quoted in the texts is S + E
// (3 and 2 give "sur 5"). The same row drives both result classes, whose messages differ mostly by
// "au serveur".
struct CasTextes
{
  std::int32_t S, E;
  TypeDestinatairesEnEchec Destinataires;
  const char* Message;        // TResultatEnvoiCourrier::GetMessage
  const char* MessageServeur;  // TResultatEnvoiMailServeur::GetMessage
  // Three parts packed in one string, title|colour|text, which the test splits at the two bars.
  // None of the parts may therefore contain a bar.
  const char* Html;
  bool Erreur;
};

// Rebuilds the whole expected report from its three variable parts. The markup is compared
// character for character, so a change of style or spacing in the report has to be repeated here.
std::string Html(const char* ATitre, const char* ACouleur, const char* ATexte)
{
  return std::string("<p><span style=\"font-size: 24px;font-weight: bold;\">") + ATitre +
         "</span><br/><span style=\"color: " + ACouleur + ";\">" + ATexte + "</span></p>";
}

TEST(ResultatEnvoiMailServeur, TextesEtRapportSelonLesComptes)
{
  const std::string echec = "L'envoi a échoué", termine = "L'envoi est terminé";
  const CasTextes cas[] = {
      {0, 0, {}, "Aucun e-mail n'a été envoyé", "Aucun e-mail n'a été envoyé",
       "L'envoi a échoué|#FF0000|Aucun e-mail n'a été envoyé", false},
      // Recipients are listed only for failures.
      {1, 0, Destinataires({"a@x.fr"}), "Le courrier électronique a été envoyé avec succès.",
       "Le courrier électronique a été envoyé au serveur avec succès.",
       "L'envoi est terminé|#000000|Le courrier électronique a été envoyé avec succès.", false},
      {4, 0, {}, "Les 4 courriers électroniques ont été envoyés avec succès.",
       "Les 4 courriers électroniques ont été envoyés au serveur avec succès.",
       "L'envoi est terminé|#000000|Les 4 courriers électroniques ont été envoyés avec succès.", false},
      {0, 1, Destinataires({"b@x.fr"}), "L'e-mail n'a pas pu être envoyé.\r\nLe destinataire concerné est b@x.fr.",
       "L'e-mail n'a pas pu être envoyé.\r\nLe destinataire concerné est b@x.fr.",
       "L'envoi a échoué|#FF0000|L'e-mail n'a pas pu être envoyé.", true},
      // The set is sorted, whatever the order of the failures.
      {0, 3, Destinataires({"z@x.fr", "c@x.fr"}),
       "Aucun e-mail n'a été envoyé (0/3).\r\nLes destinataires concernés sont :\r\n\tc@x.fr\r\n\tz@x.fr",
       "Aucun e-mail n'a été envoyé (0/3).\r\nLes destinataires concernés sont :\r\n\tc@x.fr\r\n\tz@x.fr",
       "L'envoi a échoué|#FF0000|Aucun e-mail n'a été envoyé (0/3).", true},
      {3, 2, Destinataires({"d@x.fr", "e@x.fr"}),
       "3 courriers électroniques sur 5 ont été envoyés avec succès.\r\nCertains e-mails n'ont pas été envoyés : "
       "2/5.\r\nLes destinataires concernés sont :\r\n\td@x.fr\r\n\te@x.fr",
       "3 courriers électroniques sur 5 ont été envoyés au serveur avec succès.\r\n2 courriers électroniques sur 5 "
       "n'ont pas pu être envoyés.\r\nLes destinataires concernés sont :\r\n\td@x.fr\r\n\te@x.fr",
       "L'envoi a échoué|#FF0000|Certains e-mails n'ont pas été envoyés : 2/5.", true},
      {1, 1, Destinataires({"f@x.fr"}),
       "Un courrier électronique sur 2 a été envoyé avec succès.\r\nUn courrier électronique sur 2 n'a pas pu être "
       "envoyé.\r\nLe destinataire concerné est f@x.fr.",
       "Un courrier électronique sur 2 a été envoyé au serveur avec succès.\r\nUn courrier électronique sur 2 n'a pas "
       "pu être envoyé.\r\nLe destinataire concerné est f@x.fr.",
       "L'envoi a échoué|#FF0000|Certains e-mails n'ont pas été envoyés : 1/2.", true},
      // One failure, two recipients (a mail to two addresses): both listed.
      {2, 1, Destinataires({"g@x.fr", "h@x.fr"}),
       "2 courriers électroniques sur 3 ont été envoyés avec succès.\r\nUn courrier électronique sur 3 n'a pas pu être "
       "envoyé.\r\nLes destinataires concernés sont :\r\n\tg@x.fr\r\n\th@x.fr",
       "2 courriers électroniques sur 3 ont été envoyés au serveur avec succès.\r\nUn courrier électronique sur 3 n'a "
       "pas pu être envoyé.\r\nLes destinataires concernés sont :\r\n\tg@x.fr\r\n\th@x.fr",
       "L'envoi a échoué|#FF0000|Certains e-mails n'ont pas été envoyés : 1/3.", true},
      // A failure without a known recipient still announces the list.
      {0, 2, {}, "Aucun e-mail n'a été envoyé (0/2).\r\nLes destinataires concernés sont :",
       "Aucun e-mail n'a été envoyé (0/2).\r\nLes destinataires concernés sont :",
       "L'envoi a échoué|#FF0000|Aucun e-mail n'a été envoyé (0/2).", true},
  };
  for (const CasTextes& c : cas)
  {
    // Names the row in a failure report, for example "3/2", since every row runs through the same
    // assertions.
    SCOPED_TRACE(std::to_string(c.S) + "/" + std::to_string(c.E));
    // 7 and 42 are the kind and identifier of the user. They are the same for all rows and appear
    // in none of the expected texts.
    auto courrier = NouveauRef<TResultatEnvoiCourrier>(7, 42, c.S, c.E, c.Destinataires);
    auto serveur = NouveauRef<TResultatEnvoiMailServeur>(c.S, c.E, c.Destinataires);
    EXPECT_EQ(courrier->GetMessage(), c.Message);
    EXPECT_EQ(serveur->GetMessage(), c.MessageServeur);
    const std::string resume = courrier->GetResume();
    // The summary is compared with as many leading characters of the full message, so the table
    // needs no column for it. It must be a prefix of the message that stops before the recipients.
    EXPECT_EQ(resume, std::string(c.Message).substr(0, resume.size()));
    // The singular word is also contained in "destinataires", so this one search covers both forms
    // of the announcement.
    EXPECT_EQ(resume.find("destinataire"), std::string::npos);
    std::string attendu(c.Html);
    // Positions of the two bars. The middle part has p2 - p1 - 1 characters, which is 7 for
    // "#FF0000", and the text is all that follows p2.
    const auto p1 = attendu.find('|'), p2 = attendu.find('|', p1 + 1);
    EXPECT_EQ(courrier->GetRapportHTML(),
              Html(attendu.substr(0, p1).c_str(), attendu.substr(p1 + 1, p2 - p1 - 1).c_str(),
                   attendu.substr(p2 + 1).c_str()));
    // The error state follows the failure count, not the look of the report: 0/0 has the red
    // "L'envoi a échoué" title and yet is not an error.
    EXPECT_EQ(courrier->EstErreur(), c.Erreur);
    EXPECT_EQ(serveur->EstErreur(), c.Erreur);
  }
  (void)echec;
  (void)termine;
}

TEST(ResultatEnvoiMailServeur, TexteDuJournalAvecSesErreurs)
{
  auto courrier = NouveauRef<TResultatEnvoiCourrier>(1, 2, 0, 1, Destinataires({"a@x.fr"}));
  // The reference made here ends with the statement, so the result has to keep its own for
  // GetTexte to read the message afterwards. That text is the message, then a "Détail" section
  // holding the sub-results.
  courrier->AjouterResultat(NouveauRef<TErreur>("Boîte pleine").get());
  EXPECT_EQ(courrier->GetTexte(),
            "L'e-mail n'a pas pu être envoyé.\r\nLe destinataire concerné est a@x.fr.\r\n\r\nDétail :\r\n\r\nBoîte pleine");
}

TBytes Ecrire(IInterface* AObjet)
{
  // The stream is declared before the formatter that points to it, so it is destroyed after it.
  // The formatter's flag and the TFSTout class are the same as in Lire, so that bytes are read
  // back under the settings they were written with.
  TBytesStream flux;
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  f->WriteInterface(AObjet, TFSTout::Classe());
  return flux.Bytes();
}

TRef<IInterface> Lire(const TBytes& AOctets)
{
  // The stream reads from the caller's bytes, which must last for the whole call. A temporary
  // passed straight from Ecrire does, since it lives until the end of the full expression.
  TPointerStream flux(AOctets);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  return f->ReadInterface(TFSTout::Classe());
}

// What a server sends: its counts after the result's sub-results, recipients in order.
TEST(ResultatEnvoiMailServeur, FormeBinaire)
{
  // Both classes are declared before any reading, because the stream identifies an object by its
  // class name and reading has to get from that name back to a class.
  TObjetSerialisable::DeclarerMetaInfoClasse(TResultatEnvoiMailServeur::ClasseStatique());
  TObjetSerialisable::DeclarerMetaInfoClasse(TResultatEnvoiCourrier::ClasseStatique());
  auto lot = NouveauRef<TResultatEnvoiMailServeur>(3, 2, Destinataires({"b@x.fr", "a@x.fr"}));
  const TBytes octets = Ecrire(static_cast<IResultat*>(lot.get()));
  // After the class name and the sub-result count (0): 3, 2, 2 recipients, "a@x.fr", "b@x.fr".
  const std::uint8_t fin[] = {3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 'a', '@', 'x', '.', 'f', 'r',
                              6, 0, 0, 0, 'b', '@', 'x', '.', 'f', 'r'};
  // The expected tail is 32 bytes: three 4-byte counts, then two addresses of 4 + 6 bytes each.
  // With the 4 bytes of the sub-result count before it, at least 36 are needed, or the positions
  // below would fall before the start of the buffer.
  ASSERT_GE(octets.size(), sizeof fin + 4);
  // Compared from the end, so the length of the class name in front does not matter. Integers are
  // 32 bits, low byte first, and each string follows its length without a terminator.
  EXPECT_TRUE(std::equal(std::begin(fin), std::end(fin), octets.end() - sizeof fin));
  EXPECT_EQ(octets[octets.size() - sizeof fin - 4], 0);  // no sub-result
  TRef<IResultat> relu = Supports<IResultat>(Lire(octets));
  ASSERT_TRUE(relu);
  // The message is built from both counts and the recipient list, so equal messages check all of
  // them at once.
  EXPECT_EQ(relu->GetMessage(), lot->GetMessage());

  auto courrier = NouveauRef<TResultatEnvoiCourrier>(5, 6, 1, 1, Destinataires({"c@x.fr"}));
  courrier->AjouterResultat(NouveauRef<TErreur>("refusé").get());
  // Kept as a plain interface because the object is queried twice below, as an event for its
  // message and as a result for its sub-results.
  TRef<IInterface> relu2 = Lire(Ecrire(static_cast<IResultat*>(courrier.get())));
  TRef<IEvenementEnvoiCourrier> evenement = Supports<IEvenementEnvoiCourrier>(relu2);
  ASSERT_TRUE(evenement);
  EXPECT_EQ(evenement->GetMessage(), courrier->GetMessage());
  EXPECT_EQ(Supports<IResultat>(relu2)->NombreResultats(), 1);
}

TEST(ResultatEnvoiMailServeur, AllerRetourXmlDestinatairesChiffres)
{
  auto courrier = NouveauRef<TResultatEnvoiCourrier>(3, 1234, 2, 2, Destinataires({"x@y.fr", "a@b.fr"}));
  // The angle brackets and the ampersand are markup in XML, so this message survives the round
  // trip only if it is escaped on writing and unescaped on reading.
  courrier->AjouterResultat(NouveauRef<TErreur>("Boîte <pleine> & refusée").get());
  courrier->AjouterResultat(NouveauRef<TErreur>("").get());
  pugi::xml_document doc;
  pugi::xml_node evenement = doc.append_child("Evenement");
  // Fills the node it is given: the user goes into attributes, the rest into child elements. The
  // caller creates and names the node.
  courrier->EcrireXML(evenement);

  EXPECT_STREQ(evenement.attribute("genreUtilisateur").value(), "3");
  EXPECT_STREQ(evenement.attribute("identUtilisateur").value(), "1234");
  std::vector<std::string> noms;
  for (pugi::xml_node n : evenement.children()) noms.push_back(n.name());
  // Comparing the whole list fixes the order of the elements as well as their names, and shows
  // that nothing else is written.
  EXPECT_EQ(noms, (std::vector<std::string>{"NbSucces", "NbEchec", "Destinataires", "Erreurs"}));
  // The document is turned into text so that the searches below cover every attribute and element,
  // and so that the reading part starts from parsed text rather than from the tree just built.
  const std::string texte = [&] {
    std::ostringstream o;
    doc.save(o);
    return o.str();
  }();
  // Recipients never appear in the clear; an empty message is not written.
  EXPECT_EQ(texte.find("x@y.fr"), std::string::npos);
  EXPECT_EQ(texte.find("a@b.fr"), std::string::npos);
  EXPECT_EQ(std::distance(evenement.child("Erreurs").children().begin(), evenement.child("Erreurs").children().end()),
            1);

  pugi::xml_document relu;
  ASSERT_TRUE(relu.load_string(texte.c_str()));
  auto copie = NouveauRef<TResultatEnvoiCourrier>();
  copie->LireXML(relu.child("Evenement"));
  EXPECT_EQ(copie->GenreUtilisateur(), 3);
  EXPECT_EQ(copie->IdentUtilisateur(), 1234);
  EXPECT_EQ(copie->NbSucces(), 2);
  EXPECT_EQ(copie->NbEchec(), 2);
  // The addresses were absent from the text, so finding them here shows that LireXML deciphers
  // what EcrireXML enciphered.
  EXPECT_EQ(copie->DestinatairesEnEchec(), Destinataires({"a@b.fr", "x@y.fr"}));
  // Two errors were added but the empty one was not written, so one comes back.
  ASSERT_EQ(copie->NombreResultats(), 1);
  EXPECT_EQ(copie->GetResultats()[0]->GetMessage(), "Boîte <pleine> & refusée");
  EXPECT_TRUE(copie->GetResultats()[0]->EstErreur());
}

TEST(ResultatEnvoiMailServeur, LectureXmlCompteursIncorrects)
{
  // In order: a missing attribute, an attribute that is not a number, an element that is not a
  // number and an empty element. None of them is read as 0; each must raise EConvertError.
  const char* cas[] = {
      "<E identUtilisateur='1'><NbSucces>1</NbSucces><NbEchec>0</NbEchec></E>",
      "<E genreUtilisateur='x' identUtilisateur='1'><NbSucces>1</NbSucces><NbEchec>0</NbEchec></E>",
      "<E genreUtilisateur='1' identUtilisateur='1'><NbSucces>un</NbSucces><NbEchec>0</NbEchec></E>",
      "<E genreUtilisateur='1' identUtilisateur='1'><NbSucces>1</NbSucces><NbEchec/></E>",
  };
  for (const char* xml : cas)
  {
    SCOPED_TRACE(xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml));
    auto r = NouveauRef<TResultatEnvoiCourrier>();
    EXPECT_THROW(r->LireXML(doc.first_child()), EConvertError);
  }
  // Unknown elements are skipped; empty errors are not kept.
  pugi::xml_document doc;
  // A negative identifier is accepted, and the Destinataires element may be absent. Of the two
  // Erreur elements, only the one with text becomes a sub-result.
  ASSERT_TRUE(doc.load_string("<E genreUtilisateur='1' identUtilisateur='-2'><Autre>9</Autre><NbSucces>4</NbSucces>"
                              "<NbEchec>0</NbEchec><Erreurs><Erreur/><Erreur>e</Erreur></Erreurs></E>"));
  auto r = NouveauRef<TResultatEnvoiCourrier>();
  r->LireXML(doc.first_child());
  EXPECT_EQ(r->IdentUtilisateur(), -2);
  EXPECT_EQ(r->NbSucces(), 4);
  EXPECT_EQ(r->NombreResultats(), 1);
}

// ---------------------------------------------------------------------------------------

class TServiceEnvoiMailEssai : public TObjetInterfacable, public virtual IServiceEnvoiMailServeur
{
  KV_INTERFACES(IServiceEnvoiMailServeur)
public:
  using Heritee = TObjetInterfacable;
  // AJournal is the answer GetJournal will give. The value "!" is reserved to make the call fail
  // instead.
  explicit TServiceEnvoiMailEssai(std::string AJournal) : TObjetInterfacable(true), FJournal(std::move(AJournal)) {}
  TypeInfosEnvoiMailServeur GetInfosEnvoiMailServeur() override { return {}; }
  bool PermetEnvoi() override { return true; }
  std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override
  {
    // The arguments are recorded before the possible throw, so a test can check them even for a
    // call that fails.
    Categories = ACategories;
    Indice = AIndiceJournal;
    if (FJournal == "!") throw Exception("appel refusé");
    return FJournal;
  }
  std::vector<std::string> Categories;
  // Starts at -1 so that a call with index 0 can be told from no call at all.
  std::int32_t Indice = -1;

private:
  std::string FJournal;
};

// Sets up a server whose proxies can offer the mail service. The server is not published here:
// each test does it, which leaves room to check the state without any server.
struct JournalServeur : ::testing::Test
{
  TRef<TGestionnaireInterlocuteurs> Gestionnaire = NouveauRef<TGestionnaireInterlocuteurs>();
  TRef<TInterlocuteur> Serveur = NouveauRef<TInterlocuteur>(2, nullptr, nullptr, false);
  void SetUp() override
  {
    // The journal source is created without arguments, so the manager is made reachable through
    // this shared dictionary rather than handed to it.
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                       TRef<IGestionnaireInterlocuteurs>(Gestionnaire.get()));
  }
  void TearDown() override
  {
    // The dictionary is a singleton that outlives the test. Without this clean-up, the manager and
    // its published server would remain for the tests that follow.
    Gestionnaire->RetirerTout();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
  }
  // Offers a service on the server through a generic proxy, as the interface's description defines
  // it, and returns it so that the test can read the arguments it received. It may be called
  // before or after the server is published.
  TRef<TServiceEnvoiMailEssai> Offrir(std::string AJournal)
  {
    auto service = NouveauRef<TServiceEnvoiMailEssai>(std::move(AJournal));
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(
        DescriptionService(TypeInfo<IServiceEnvoiMailServeur>()).get());
    proxy->SetObjetService(static_cast<IServiceEnvoiMailServeur*>(service.get()));
    Serveur->GetListeProxies().AjouterProxy(proxy.get());
    return service;
  }
};

TEST_F(JournalServeur, NilSansServeurNiServiceNiJournal)
{
  // The steps build on each other: each one removes the previous reason for a null document, so
  // their order matters.
  auto source = NouveauRef<TSourceJournalEvenementEnvoiCourrier>();
  EXPECT_FALSE(source->GetDocumentJournal({"HIST"}, 0));  // no server
  Gestionnaire->Publier(Serveur.get());
  EXPECT_FALSE(GetServiceEnvoiMailServeur(&Serveur->GetListeProxies()));
  EXPECT_FALSE(GetServiceEnvoiMailServeur(nullptr));
  EXPECT_FALSE(source->GetDocumentJournal({"HIST"}, 0));  // no service
  TRef<TServiceEnvoiMailEssai> service = Offrir("");
  EXPECT_FALSE(source->GetDocumentJournal({"HIST"}, 0));  // empty journal
  // Index 0 instead of -1 proves that the service was called, so the null document came from its
  // empty text and not from a failed lookup.
  EXPECT_EQ(service->Indice, 0);
  // This first call makes sure an exception is thrown. The second one below only reads its text,
  // and its catch block would be skipped in silence if nothing were thrown.
  EXPECT_THROW(source->GetDocumentExtraction({}), Exception);
  try
  {
    source->GetDocumentExtraction({});
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Extraction sur ce journal non implémentée");
  }
}

TEST_F(JournalServeur, DocumentDuServiceEtErreurDAppel)
{
  auto courrier = NouveauRef<TResultatEnvoiCourrier>(1, 9, 1, 0, TypeDestinatairesEnEchec{});
  pugi::xml_document doc;
  // The event is placed under a Journal root, the shape the service returns as text and the source
  // parses back into a document.
  pugi::xml_node e = doc.append_child("Journal").append_child("Evenement");
  courrier->EcrireXML(e);
  std::ostringstream o;
  doc.save(o);
  Gestionnaire->Publier(Serveur.get());
  TRef<TServiceEnvoiMailEssai> service = Offrir(o.str());
  auto source = NouveauRef<TSourceJournalEvenementEnvoiCourrier>();
  // With false, the categories are HIST and SECURITE; with true, the list is empty. The assertions
  // below check that the categories and the index 3 reach the service unchanged.
  TRef<IDOMDocument> journal = source->GetDocumentJournal(CategoriesJournalEnvoiCourrier(false), 3);
  ASSERT_TRUE(journal);
  EXPECT_STREQ(journal->DocumentElement().name(), "Journal");
  EXPECT_STREQ(journal->DocumentElement().first_child().child("NbSucces").child_value(), "1");
  EXPECT_EQ(service->Categories, (std::vector<std::string>{"HIST", "SECURITE"}));
  EXPECT_EQ(service->Indice, 3);
  EXPECT_TRUE(CategoriesJournalEnvoiCourrier(true).empty());

  // The first service is removed so that the failing one is the only one the source can find.
  Serveur->GetListeProxies().Vider();
  Offrir("!");
  // A failed call reaches the caller as an exception, unlike an empty journal, which gives a null
  // document.
  EXPECT_THROW(source->GetDocumentJournal({}, 0), Exception);
}

// The two server services are described for invocation by position.
TEST(ResultatEnvoiMailServeur, ServicesDecrits)
{
  // Offrir builds its proxy from such a description, so a null one would leave the service without
  // a usable proxy.
  EXPECT_TRUE(DescriptionService(TypeInfo<IServiceEnvoiMailServeur>()));
  EXPECT_TRUE(DescriptionService(TypeInfo<IServiceProfilsMessagerie>()));
}
}  // namespace resultat_envoi_mail_serveur_test
