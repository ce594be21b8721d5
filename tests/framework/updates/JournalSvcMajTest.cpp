/*
 * Takes the update service's journal from XML to displayed sentences and back to XML. The table of
 * events becomes one journal document, which a scripted low-level client holds, the façade
 * delivers through a callback and LireJournalSvcMaj turns into entries; each event is then
 * serialised again and compared with the attributes it came from. Results are matched to the table
 * by index, so the order of rows and of entries read must agree. The other tests create events by
 * class name to check how single fields are parsed, which classes are declared, and with what
 * message extraction is refused.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "ClientBasNiveauScripte.h"
#include "framework/core/Exceptions.h"
#include "framework/core/MetaInfo.h"
#include "framework/updates/ClientSvcMaj.h"
#include "framework/updates/LectureJournalSvcMaj.h"

namespace
{
// One entry per event class, attributes in their write order and canonical form, and
// the text the journal shows for it.
struct Entree
{
  // Goes into the metainfo attribute, from which the reader finds the class. Case does not count:
  // one row spells it tevenementinterok and must still give an event.
  const char* metainfo;
  // Pasted as is into the element, then compared with the text rebuilt from the event. Keep one
  // space between attributes and no XML escapes: pugixml hands values back unescaped, so an
  // escaped character would no longer match.
  const char* attributs;
  // An empty string is a real expectation: the language download event with natureevenement 3 is
  // read normally but has no sentence to show.
  const char* texte;
};
// Several rows for one class cover the variants of its sentence. Codes are written unsigned and
// shown signed on 32 bits: 4294967295 shows as -1, and 3221225477 - 4294967296 gives -1073741819.
// The horaire field counts minutes from midnight: 545 = 9 * 60 + 5 shows as 9:05, with the minutes
// padded to two digits, and 60 shows as 1:00.
const Entree ENTREES[] = {
    {"TEvenementNouvelleVersion", R"(produit="MRL_win64" version="5.2.0.7")", "MRL_win64 – La nouvelle version 5.2.0.7 est disponible."},
    {"TEvenementServeurOccupe", R"(produit="P")", "P : Serveur surchargé - Le téléchargement a été différé car il n'est pas prioritaire."},
    {"TEvenementPlaceDisponibleInsuffisante", R"(produit="P" placelibre="-3" lecteur="C:")", "P : Téléchargement annulé - La place disponible sur le lecteur C: est insuffisante (-3 Mo restant)"},
    {"TEvenementFichierNonSigne", R"(produit="P")", "P : Le fichier reçu n'est pas correctement signé."},
    {"TEvenementFinInstallation", R"(produit="P" chemin="/opt/p")", "P – Mise à jour réussie dans : /opt/p."},
    {"TEvenementDemInst", R"(produit="P" chemin="Q")", "P – Demande d'installation via le produit Q."},
    {"TEvenementDemInstReEntrante", R"(produit="P" chemin="Q")", "P – Annulation demande d'installation via le produit Q (installation déjà en cours)."},
    {"TEvenementRelServNT", R"(servNT="svc" message="m" statut="SRSW_Succes" raisonarret="0")", "Relancement du service système svc : Opération effectuée avec succès"},
    {"TEvenementRelServNT", R"(servNT="svc" message="m" statut="SRSW_Echec" raisonarret="0")", "Échec du relancement du service système svc (raison inconnue)"},
    {"TEvenementRelServNT", R"(servNT="svc" message="m" statut="SRSW_Echec" raisonarret="1053")", "Relancement du service système svc impossible (raison 1053)"},
    {"TEvenementRelServNT", R"(servNT="svc" message="m" statut="SRSW_Exception" raisonarret="0")", "Échec du relancement du service système svc (m)"},
    {"TEvenementRelServNT", R"(servNT="svc" message="m" statut="SRSW_DemarrageLongEnCours" raisonarret="0")", "Relancement du service système svc : L'opération tarde à être effectuée."},
    {"TEvenementStopNT", R"(servNT="svc")", "Arrêt du service système : svc."},
    {"TEvenementEchecServiceNT", R"(servNT="svc" message="m" statut="SEASW_Echec")", "Échec de l'arrêt du service système svc : raison inconnue"},
    {"TEvenementEchecServiceNT", R"(servNT="svc" message="m" statut="SEASW_Exception")", "Échec de l'arrêt du service système svc : m"},
    {"TEvenementEchecServiceNT", R"(servNT="svc" message="m" statut="SEASW_ArretLongEnCours")", "Échec de l'arrêt du service système svc : L'opération tarde à être effectuée."},
    {"TEvenementRelanProc", R"(processus="p")", "Relancement du processus p."},
    {"TEvenementEffacTele", R"(chemin="/tmp/i")", "Le fichier d'installation suivant a été supprimé : /tmp/i."},
    {"TEvenementPathProcessus", R"(processus="p")", "p – Impossible de faire un open process."},
    {"TEvenementInstChang", R"(produit="P")", "P – Installation annulée : lors de la demande d'installation le produit n'était pas dans la version actuelle."},
    {"TEvenementKillProc", R"(processus="p")", "p – Arrêt du processus suite à un échec de fermeture."},
    {"TEvenementEchecKillProc", R"(processus="p" exitCode="4294967295")", "p – L'arrêt du processus a échoué : -1."},
    {"TEvenementDebutInst", R"(produitTelecharge="P" cheminInstalle="/opt/p" param="-s")", "P – Installation de la mise à jour dans : /opt/p."},
    {"TEvenementArretApp", R"(nomApplication="a")", "a – Demande d'arrêt de l'application."},
    {"TEvenementErrImp", R"(erreurProc="3221225477")", "Erreur lors de l'installation : Erreur -1073741819."},
    {"TEvenementErrPre", R"(stringErreur="e")", "Erreur du programme d'installation : e."},
    {"TEvenementErrInstCreatProc", R"(cardinalErreur="5")", "Erreur lors de la création du processus de l'installation : 5."},
    {"TEvenementErreurTeleIna", R"(StringErreur="e" CheminExe="x")", "Erreur inattendue lors du téléchargement de x. Message d'erreur : e"},
    {"TEvenementTimeOut", R"(timeOut="600")", "L'installation a échoué : délai dépassé."},
    {"TEvenementEnreProd", R"(produit="P")", "P – Mise à jour automatique : premier référencement."},
    {"TEvenementEnreNouvInstProd", R"(produit="P")", "P – Mise à jour automatique : nouveau référencement."},
    {"TEvenementEnreMajProd", R"(produit="P")", "P – Mise à jour automatique : mise à jour du référencement."},
    {"TEvenementErrConnex", R"(produit="P")", "P – Impossible de communiquer avec la mise à jour automatique."},
    {"TEvenementErrNamedPipe", R"(produit="P" processInfo="42")", "P - processus : 42."},
    {"TEvenementErrNamedPipeMess", R"(message="m")", "Erreur de communication : m."},
    {"TEvenementChangOpt", R"(produit="P" majAuto="True" heureFixe="True" horaire="545")", "P – Activation de la mise à jour silencieuse à 9:05."},
    {"TEvenementChangOpt", R"(produit="P" majAuto="True" heureFixe="True" horaire="549")", "P – Activation de la mise à jour silencieuse à 9:09."},
    {"TEvenementChangOpt", R"(produit="P" majAuto="True" heureFixe="True" horaire="60")", "P – Activation de la mise à jour silencieuse à 1:00."},
    {"TEvenementChangOpt", R"(produit="P" majAuto="True" heureFixe="False" horaire="60")", "P – Activation de la mise à jour automatique."},
    {"TEvenementChangOpt", R"(produit="P" majAuto="False" heureFixe="True" horaire="60")", "P – Désactivation de la mise à jour automatique."},
    {"TEvenementMeillVers", R"(version="5.2" produit="P")", "P – Vérification de la version disponible : version 5.2."},
    {"TEvenementTraceInfo", R"(produit="P" version="5.2")", "Le produit P a interrogé le serveur de téléchargement. La réponse est : 5.2."},
    {"TEvenementDossierInaccessible", R"(produit="P" dossier="/opt")", "Le produit P ne peut pas être mis à jour car le service de mise à jour ne parvient pas à écrire dans le dossier /opt."},
    {"TEvenementRefusArret", R"(produit="P" message="m" chemin="/opt")", "P - Refus d'installation pour raisons produits : m dans le chemin /opt"},
    {"TEvenementVersionExacte", R"(version="5.2" produit="P")", "P – La version 5.2 a été trouvée."},
    {"TEvenementFinTele", R"(produit="P")", "P – Téléchargement de la mise à jour réussi."},
    {"TEvenementDebTel", R"(produit="P" url="https://u/")", "P – Démarrage du téléchargement de la mise à jour (https://u/)."},
    {"TEvenementClean", R"(produit="P")", "Suppression de l'installation : P."},
    {"TEvenementPertInter", "", "Pas de connexion internet."},
    {"TEvenementFermeture", "", "Fermeture du service de mise à jour."},
    {"TEvenementDemarrage", "", "Démarrage de Mise à jour automatique."},
    {"TEvenementChangProx", "", "Modification des paramètres de proxy http."},
    {"tevenementinterok", "", "Connexion internet établie."},
    {"TEvenementErrTele", R"(produit="P" message="m")", "P – Échec du téléchargement de la mise à jour : m."},
    {"TEvenementTypeMimeInvalid", R"(produit="P" typeMime="text/html" message="c")", "P – Type MIME Invalide : text/html  - Contenu de la réponse : c"},
    {"TEvenementErrHttp", R"(status="404")", "Erreur Téléchargement. Erreur http 404."},
    {"TEvenementErrConnecWinHttp", R"(codeErreur="12007")", "Connexion internet impossible. Erreur http 12007."},
    {"TEvenementErrConnecWinHttpV2", R"(messageerreurhttp="12029")", "Connexion internet impossible. Erreur http \"12029\""},
    {"TEvenementErrSoapServeur", R"(message="m" produit="P")", "P – Erreur SOAP : m."},
    {"TEvenementTelechargementLangue", R"(natureevenement="0" codehttp="" chaineerreur="" url="https://u/" fichier="/f")", "Téléchargement réussi de https://u/ vers /f"},
    {"TEvenementTelechargementLangue", R"(natureevenement="1" codehttp="500" chaineerreur="e" url="https://u/" fichier="")", "Échec téléchargement de https://u/. Message d'erreur : e (code 500)"},
    {"TEvenementTelechargementLangue", R"(natureevenement="1" codehttp="" chaineerreur="e" url="https://u/" fichier="")", "Échec téléchargement de https://u/. Message d'erreur : e"},
    {"TEvenementTelechargementLangue", R"(natureevenement="2" codehttp="" chaineerreur="e" url="" fichier="")", "Erreur inattendue lors du téléchargement de langues supplémentaires. Message d'erreur : e"},
    {"TEvenementTelechargementLangue", R"(natureevenement="3" codehttp="" chaineerreur="e" url="" fichier="")", ""},
    {"TEvenementUtilisationCacheTelechargement", R"(exeinstallation="i" erreur="e" etape="2")", "Échec étape 2 utilisation du cache téléchargement de i (e)"},
    {"TEvenementUtilisationCacheTelechargement", R"(exeinstallation="i" erreur="" etape="0")", "Réussite utilisation du cache téléchargement de i"},
    {"TEvenementInstallationMajeure", R"(produitmajeur="M" erreur="e" chemininstall="/c")", "Échec installation M (e)"},
    {"TEvenementInstallationMajeure", R"(produitmajeur="M" erreur="" chemininstall="/c")", "Succès installation de M (/c)"},
    {"TEvenementInstallationMajeure", R"(produitmajeur="M" erreur="" chemininstall="")", "Demande d'installation de la nouvelle version majeure M"},
    {"TEvenementRangeAbsent", "", "Téléchargement par range impossible, le header Content-Range est absent"},
};

// Entries that must not come out of the reader: a class that is not one of the
// service's events (though declared), a name nobody knows, an integer that does not read.
const char* const ENTREES_ECARTEES[] = {
    R"(<EVENT metainfo="TErreur"><MESSAGE>x</MESSAGE></EVENT>)",
    R"(<EVENT metainfo="TEvenementInconnu"><MESSAGE>x</MESSAGE></EVENT>)",
    R"(<EVENT metainfo="TEvenementErrImp" erreurProc="abc"><MESSAGE>x</MESSAGE></EVENT>)",
};

// Wraps a row in a complete EVENT. The category MAJ and the status 1 are the values the test
// expects to read back, while the message is a mere dash: if it turned up in Texte, the sentence
// would not have been composed by the event class.
std::string Element(const Entree& AEntree)
{
  // A row without attributes leaves a single space before the closing bracket, which XML allows.
  return std::string("<EVENT metainfo=\"") + AEntree.metainfo + "\" " + AEntree.attributs +
         "><CATEGORIE>MAJ</CATEGORIE><STATUT>1</STATUT><MESSAGE>-</MESSAGE><DATE>2026-12-14T10:00:00</DATE></EVENT>";
}

// Puts the rows in table order, so that entry i read back is row i, provided that the rejected
// entries vanish without leaving a slot behind.
std::string Journal()
{
  std::string t = "<EVENTS>";
  std::size_t i = 0;
  for (const Entree& e : ENTREES)
  {
    // The three rejected entries follow rows 0, 1 and 2, then the remaining rows come one after
    // another. A reader that stopped at the first bad entry would therefore lose nearly the whole
    // journal, and the size check would show it.
    t += Element(e);
    // The rejected entries sit between good ones.
    if (i < std::size(ENTREES_ECARTEES)) t += ENTREES_ECARTEES[i++];
  }
  // Without a metainfo attribute there is no class to look up. Such an entry is kept, unlike one
  // that names an unknown class: its own MESSAGE is the text, and its Evenement stays empty.
  return t + "<EVENT><MESSAGE>Message simple</MESSAGE></EVENT></EVENTS>";
}
}  // namespace

// The checks on the callback, the document and the number of entries are ASSERTs, because the
// lines after them dereference the document and index the result by row.
TEST(JournalSvcMaj, ChaqueClasseDEvenementLueParLaFacade)
{
  auto bas = NouveauRef<TClientBasNiveauScripte>(TypeVersion{5, 1, 0, 0});
  // The script must hold the journal before the façade asks for it, since the answer arrives
  // during the call itself.
  bas->Journal = Journal();
  TRef<IClientSvcMaj> facade = NouveauRef<TClientSvcMajNonGraphiqueSecondaire>(bas.get());
  // Read without waiting: without a loop the answer comes at once.
  TRef<IDOMDocument> document;
  std::exception_ptr erreur;
  // Counts the answers: a second one would silently overwrite document and erreur, and a missing
  // one would leave both empty, which for erreur looks like success.
  int fois = 0;
  // Capturing locals by reference is sound only because the callback runs before this call
  // returns. An answer that came later would leave fois at 0 and stop the test at the next check.
  facade->LireDocumentJournal({}, 0, [&](TRef<IDOMDocument> ADocument, std::exception_ptr AErreur) {
    ++fois;
    document = ADocument;
    erreur = AErreur;
  });
  ASSERT_EQ(fois, 1);
  ASSERT_FALSE(erreur);
  ASSERT_TRUE(document);
  // The arguments are those of the callback form that has just succeeded, so it is the waiting
  // that is refused and not the request.
  EXPECT_THROW(facade->GetDocumentJournal({}, 0), Exception) << "the reading that waits is refused";
  const std::vector<TypeEntreeJournalSvcMaj> lues = LireJournalSvcMaj(document.get());

  // One more than the table, for the plain message at the end. A rejected entry that slipped
  // through would change this size, so the test stops here rather than comparing rows with the
  // wrong entries.
  ASSERT_EQ(lues.size(), std::size(ENTREES) + 1);
  // Names come from the class of the object read, not from the row, so the five rows of
  // TEvenementChangOpt count once and the row in lower case counts under the class's own name.
  std::set<std::string> classes;
  for (std::size_t i = 0; i < std::size(ENTREES); ++i)
  {
    const Entree& e = ENTREES[i];
    // Stops on an empty reference, because the event is dereferenced further down.
    ASSERT_TRUE(lues[i].Evenement) << e.metainfo;
    EXPECT_EQ(lues[i].Texte, e.texte) << e.metainfo << " " << e.attributs;
    EXPECT_EQ(lues[i].Categories, std::vector<std::string>{"MAJ"});
    EXPECT_EQ(lues[i].Statut, 1);
    classes.insert(lues[i].Evenement->ClassType()->Nom);

    // Written back, the attributes come in the same order and form.
    pugi::xml_document d;
    // The node starts without attributes, so what it holds afterwards was written by
    // SerialiserDansXml alone. The expected text has no metainfo, so the event must not write that
    // one itself.
    pugi::xml_node n = d.append_child("EVENT");
    lues[i].Evenement->SerialiserDansXml(n);
    std::ostringstream s;
    // The stream position is 0 until something is written, which keeps a space from appearing
    // before the first attribute. An event without attributes gives an empty string, equal to the
    // one in its row.
    for (pugi::xml_attribute a : n.attributes()) s << (s.tellp() ? " " : "") << a.name() << "=\"" << a.value() << "\"";
    EXPECT_EQ(s.str(), e.attributs) << e.metainfo;
  }
  // An event class added to the service without a row in ENTREES fails here, as the set then holds
  // one name fewer than the list.
  EXPECT_EQ(classes.size(), ClassesEvenementsSvcMaj().size()) << "one entry per event class";
  EXPECT_EQ(lues.back().Texte, "Message simple");
  EXPECT_FALSE(lues.back().Evenement);
}

// Calls DeserialiserDepuisXml directly on nodes made by hand, so that an unreadable field shows as
// an exception or a default value. Through the journal, the only visible effect would be a missing
// entry.
TEST(JournalSvcMaj, LectureDesChampsNumeriques)
{
  pugi::xml_document d;
  pugi::xml_node n = d.append_child("EVENT");

  // The exit code falls back to 0; the installer's error does not.
  n.append_attribute("processus") = "p";
  n.append_attribute("exitCode") = "abc";
  TRef<TEvenementSvcMaj> kill = CreerEvenementSvcMaj("TEvenementEchecKillProc");
  EXPECT_NO_THROW(kill->DeserialiserDepuisXml(n));
  EXPECT_EQ(kill->Entier("exitCode"), 0);

  // The same unreadable text as for exitCode, so the different outcome comes from how this class
  // reads its field. The journal test has an entry with this very value among those that must not
  // come out.
  n.append_attribute("erreurProc") = "abc";
  TRef<TEvenementSvcMaj> imp = CreerEvenementSvcMaj("TEvenementErrImp");
  EXPECT_THROW(imp->DeserialiserDepuisXml(n), EConvertError);
  // Absence is tested apart from unreadable text: neither may pass for an error code of 0.
  n.remove_attribute("erreurProc");
  EXPECT_THROW(imp->DeserialiserDepuisXml(n), EConvertError) << "a missing integer";

  // A boolean that does not parse fails; an unknown status reads and shows nothing.
  pugi::xml_document d2;
  pugi::xml_node o = d2.append_child("EVENT");
  // The two fields after this one hold readable values, so that the conversion error points to
  // this boolean.
  o.append_attribute("majAuto") = "peut-être";
  o.append_attribute("heureFixe") = "True";
  o.append_attribute("horaire") = "60";
  EXPECT_THROW(CreerEvenementSvcMaj("TEvenementChangOpt")->DeserialiserDepuisXml(o), EConvertError);
  // This node has no message attribute, and the reading still succeeds: a missing text is accepted
  // where a missing erreurProc is not.
  pugi::xml_node r = d2.append_child("EVENT");
  r.append_attribute("servNT") = "s";
  // None of the four statuses used in the table. The sentence depends on the status, so an unknown
  // one must give an empty text rather than borrow the wording of a known one.
  r.append_attribute("statut") = "SRSW_Autre";
  r.append_attribute("raisonarret") = "0";
  TRef<TEvenementSvcMaj> rel = CreerEvenementSvcMaj("TEvenementRelServNT");
  EXPECT_NO_THROW(rel->DeserialiserDepuisXml(r));
  EXPECT_EQ(rel->GetTexte(), "");
}

// Creates no event before the lookups, so when this test runs alone the names are found only if
// declaring them does not wait for a first use.
TEST(JournalSvcMaj, ClassesDeclareesAuDemarrage)
{
  // Replies and journals name the classes: they are known from the start, in any case.
  for (const char* nom : {"TEvenementInterOK", "tsvcmajerreursignature", "TEvenementRangeAbsent",
                          "TSvcMajErreurVersionInexistante"})
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(nom)) << nom;
  // The count is written out, so adding or removing an event class means changing it here as well
  // as the table of rows.
  EXPECT_EQ(ClassesEvenementsSvcMaj().size(), 53u);
  // An empty reference, not an exception, is the answer for a name that is not an event, so
  // callers have to test the result before using it.
  EXPECT_FALSE(CreerEvenementSvcMaj("TErreur"));
  EXPECT_FALSE(CreerEvenementSvcMaj("TEvenementSvcMaj")) << "the common base is not an event";
}

TEST(JournalSvcMaj, ExtractionRefusee)
{
  auto bas = NouveauRef<TClientBasNiveauScripte>(TypeVersion{5, 1, 0, 0});
  TRef<IClientSvcMaj> facade = NouveauRef<TClientSvcMajNonGraphiqueSecondaire>(bas.get());
  // Written out instead of using EXPECT_THROW, which checks only the type: the message matters
  // too. ADD_FAILURE covers a call that returns normally, and an exception of another type would
  // escape the handler and fail the test.
  try
  {
    facade->GetDocumentExtraction({});
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Extraction sur ce journal non implémentée");
  }
}
