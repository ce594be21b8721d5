// The side tables of the user base (known connection sources, data-server users,
// families, application notifications, sender accounts and information) in a whole
// base: their unique keys, and their sections written and read back through a profile
// stream at the stored versions where their layouts change.
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/Expediteurs.h"
#include "relay/users/FamillesBU.h"
#include "relay/users/GroupesUtilisateurs.h"
#include "relay/users/NotificationsApplicatives.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/SourcesConnexionsConnues.h"
#include "relay/users/Utilisateurs.h"
#include "relay/users/UtilisateursServeursDonnees.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace tables_annexes_test
{

namespace
{
// Builds a GUID whose last byte is the given number and whose other fifteen bytes are zero. The
// same number gives an equal GUID, so the tests repeat a key by repeating a number: Guid(1)
// collides with Guid(1) and differs from Guid(11).
TGUID Guid(std::uint8_t AOctet)
{
  std::uint8_t o[16] = {};
  o[15] = AOctet;
  return TGUID::DepuisOctets(o);
}

// A relay's base at one stored version with the secret of a file of its own: every
// such base deciphers what another one enciphered.
struct TBase
{
  // The tables are built before the net base that receives their address, and the version is
  // applied before the secret is set. AVersion decides which sections Net holds and in which
  // layout. The second argument of AppliquerVersion is true here, for a base without rows; the
  // 8.0.5 notifications test passes false when it moves a base that already holds some.
  explicit TBase(const TypeVersion& AVersion)
  {
    Xi.Construire();
    Net.reset(Nouveau<TNetBaseUTI>(0, &Xi, 0, nullptr));
    Net->Initialiser();
    Net->AppliquerVersion(AVersion, true);
    Net->DefinirGestionSecret(
        TGestionSecretChiffrementSymetrique::PourNouvelleBase(NouveauRef<bft::TAsymFixe>(), SCC_CertificatConfigure));
  }
  // Chiffre and Clair are a pair and must keep the same sensitivity, SD_Normale. Tests compare
  // what Clair returns, never the enciphered values, so they don't depend on how a text is
  // enciphered.
  TypeChaineChiffree Chiffre(const std::string& A) { return Xi.Utilisateurs()->ChiffrerChaine(A, SD_Normale); }
  std::string Clair(const TypeChaineChiffree& A) { return Xi.Utilisateurs()->DechiffrerChaine(A, SD_Normale); }
  // Null when the base has no section of that name at its version, which the callers test for. The
  // section belongs to Net, and a change of version can put another object behind the same name,
  // so fetch it again after AppliquerVersion instead of keeping the pointer.
  TNetXi* NetTable(const char* ATag) { return dynamic_cast<TNetXi*>(Net->NetDonneeParNom(ATag)); }

  // Nothing when the creation is refused.
  template <class TTable, class T>
  std::uint32_t Creer(TTable* ATable, T ALigne)
  {
    // Turns a refusal into 0, which no created row has as its number, so the cases can compare
    // with 0 where they would otherwise need a try block each. Whatever derives from Exception
    // counts as a refusal; anything else passes through and fails the test.
    try
    {
      return ATable->CreerArticle(ALigne);
    }
    catch (const Exception&)
    {
      return 0;
    }
  }
  std::uint32_t Utilisateur(const char* ALogin)
  {
    // Defaut comes first, so that the login and the name set after it are the values that stay.
    // The other row builders that call Defaut keep the same order.
    TypeUtilisateur u;
    Xi.Utilisateurs()->Defaut(u);
    u.SecretAuthentification.Login = TypeLoginChiffre::Create(ALogin);
    u.Nom = ALogin;
    return Creer(Xi.Utilisateurs(), u);
  }
  std::uint32_t Groupe(const char* ANom)
  {
    TypeGroupeUtilisateurs g;
    Xi.Groupes()->Defaut(g);
    g.Nom = ANom;
    return Creer(Xi.Groupes(), g);
  }
  std::uint32_t ServeurDonnees(const char* ANom)
  {
    TypeServeurDonnees s;
    Xi.ServeursDonnees()->Defaut(s);
    s.NomSysteme = ANom;
    // The identifier is the name in braces, "{S1}" for S1, so servers with different names also
    // differ by identifier.
    s.GUID = std::string("{") + ANom + "}";
    return Creer(Xi.ServeursDonnees(), s);
  }
  std::uint32_t UtilisateurServeur(std::uint8_t AGuid, const char* ANom, std::uint32_t AServeur)
  {
    return Creer(Xi.UtilisateursServeursDonnees(), TypeUtilisateurServeurDonnees{0, Guid(AGuid), ANom, AServeur});
  }
  // By default the family is declared for users only. That does not bar groups from it: the
  // unique-key test makes "Sport" with this default and still has group relations to it accepted.
  std::uint32_t Famille(std::uint8_t AGuid, const char* ANom, TypeGenresFamillesBU AGenres = {GFBU_Utilisateur})
  {
    return Creer(Xi.Familles(), TypeFamilleBU{0, Guid(AGuid), ANom, AGenres});
  }
  std::uint32_t SousFamille(std::uint8_t AGuid, const char* ANom, std::uint32_t AFamille)
  {
    return Creer(Xi.SousFamilles(), TypeSousFamilleBU{0, Guid(AGuid), ANom, AFamille});
  }
  // AElement is a number in the table that AGenre names: 1 is the first user with GFBU_Utilisateur
  // and the first group with GFBU_GroupeUtilisateurs. The kind therefore has to be part of the
  // relation's key.
  std::uint32_t Relation(TypeGenreFamilleBU AGenre, std::uint32_t AElement, std::uint32_t AFamille, std::uint32_t ASousFamille)
  {
    return Creer(Xi.RelationsFamilles(), TypeRelationFamilleBU{0, AGenre, AElement, AFamille, ASousFamille});
  }
  std::uint32_t Source(std::uint32_t AUtilisateur, TypeGenreSourceConnexion AGenre, const char* AIdentifiant, const char* ALibelle,
                       const char* ASaisi)
  {
    // The three texts are enciphered before they reach the table, yet its two unique keys must
    // still recognise a repeated text. The dates end in .25 and .5, which a binary floating-point
    // number holds exactly, so the round trip can compare them for equality.
    TypeSourceConnexionConnue s;
    s.NumeroUtilisateur = AUtilisateur;
    s.Genre = AGenre;
    s.IdentifiantSysteme = Chiffre(AIdentifiant);
    s.LibelleSysteme = Chiffre(ALibelle);
    s.LibelleSaisi = Chiffre(ASaisi);
    s.DatePremiereConnexion = TDateTime(46000.25);
    s.DateDerniereConnexion = TDateTime(46010.5);
    return Creer(Xi.SourcesConnexionsConnues(), s);
  }
  std::uint32_t Notification(TypeGenreNotificationApplicative AGenre, const char* ATitre, const char* AMessage)
  {
    // The first date is the expiration, 46100.0, which the round trip checks; the second is
    // 46000.0. They differ so that swapping the two fields would show.
    return Creer(Xi.NotificationsApplicatives(),
                 TypeNotificationApplicativeCP{0, AGenre, Chiffre(ATitre), Chiffre(AMessage), TDateTime(46100.0), TDateTime(46000.0)});
  }
  std::uint32_t Cible(std::uint32_t ANotification, std::uint32_t AUtilisateur, bool ALu = false)
  {
    return Creer(Xi.CiblesNotifications(), TypeCibleNotificationApplicative{0, ANotification, AUtilisateur, ALu});
  }
  std::uint32_t Contexte(std::uint32_t ANotification, std::uint32_t AUtilisateur, TBytes AInfo)
  {
    // The kind of context is fixed to a user, so the number that follows is looked up among the
    // users; 99, which names nobody in the unique-key test, is refused.
    return Creer(Xi.ContextesNotifications(),
                 TypeContexteNotificationApplicative{0, ANotification, GContexteNotif_Utilisateur, AUtilisateur, std::move(AInfo)});
  }
  std::uint32_t Compte(const char* ANom, const char* AAdresse, bool APartage = false)
  {
    // The recovery key is derived from the name, so a test can foretell it: the account
    // "Secrétariat" gets "cle-Secrétariat". The name is kept as a login value, while the address
    // and the key go through Chiffre.
    return Creer(Xi.ComptesExpediteurs(),
                 TypeCompteExpediteur{0, TypeLoginChiffre::Create(ANom), Chiffre(AAdresse), Chiffre("cle-" + std::string(ANom)), APartage});
  }
  // AUtilisateur is read in the table that AGenre names: base users for GU_BaseUti, data-server
  // users for GU_ServeurDonnees. 0 means no user and is accepted, whereas AServeur must name a
  // server. Utilise is set to true because its default is false, so a flag lost on the way would
  // be seen.
  std::uint32_t Informations(std::uint32_t ACompte, std::uint32_t AUtilisateur, TypeGenreUtilisateur AGenre, std::uint32_t AServeur,
                             const char* AReponse = "")
  {
    TypeInformationsExpediteur i;
    Xi.InformationsExpediteurs()->Defaut(i);
    i.NumeroCompteExpediteur = ACompte;
    i.NumeroUtilisateur = AUtilisateur;
    i.GenreUtilisateur = AGenre;
    i.NumeroServeurDonnees = AServeur;
    i.AdresseReponse = Chiffre(AReponse);
    i.Utilise = true;
    return Creer(Xi.InformationsExpediteurs(), i);
  }

  // Xi is declared before Net because Net keeps its address: members are destroyed in reverse
  // order, so Net goes first and never outlives the tables it points to.
  TBaseXiUTI Xi{0, nullptr, nullptr, 1};
  TPossede<TNetBaseUTI> Net;
};

// The rows the side tables point to, made alike in every base: the same numbers and Idents.
struct TBasePeuplee : TBase
{
  // The order of these calls fixes the numbers, so both bases of a round trip must go through this
  // constructor. The users, groups and servers are not among the sections the tests write; the
  // references of the rows read resolve only because the destination already holds the same ones.
  explicit TBasePeuplee(const TypeVersion& AVersion) : TBase(AVersion)
  {
    Dupont = Utilisateur("jdupont");
    Martin = Utilisateur("pmartin");
    Profs = Groupe("Professeurs");
    S1 = ServeurDonnees("S1");
    S2 = ServeurDonnees("S2");
  }
  std::uint32_t Dupont, Martin, Profs, S1, S2;
};

// Writes the sections in that order into one stream, reads them back in the same order
// into the other base; the read's error text, empty when whole.
std::string AllerRetour(TBase& ASource, TBase& ADestination, const std::vector<const char*>& ATags, TMemoryStream* AFlux = nullptr)
{
  TMemoryStream local;
  // A caller passes its own stream when it wants to examine the bytes afterwards, as the cipher
  // test does; otherwise the local one is enough.
  TMemoryStream& flux = AFlux ? *AFlux : local;
  try
  {
    // The formatter used for writing ends with this block, before the stream is rewound. It is
    // made with false and the stream goes on being used after it, first by the reading formatter
    // and then perhaps by the caller.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    for (const char* t : ATags)
    {
      TNetXi* net = ASource.NetTable(t);
      if (!net) return std::string("pas de section ") + t;
      net->Serialiser(f.get(), nullptr);
    }
  }
  catch (const EResultat& E)
  {
    // The prefix tells a failure to write from a failure to read, which returns its text bare.
    // Only EResultat becomes text; any other exception reaches the test.
    return "écriture : " + TexteResultats(E.Resultat().get(), true, " | ");
  }
  // Writing leaves the position at the end, so without this the reader would find nothing.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  for (const char* t : ATags)
  {
    TNetXi* net = ADestination.NetTable(t);
    if (!net) return std::string("pas de section ") + t;
    try
    {
      // Reading stops at the first section that fails; the sections read before it stay in the
      // destination. A caller that goes on to look at the rows should first require an empty text.
      net->Deserialiser(f.get(), nullptr);
    }
    catch (const EResultat& E)
    {
      return TexteResultats(E.Resultat().get(), true, " | ");
    }
  }
  return {};
}

// The version the tests take as today's. At 8.0.10 the notifications have their present layout and
// the data-server users are enciphered.
const TypeVersion cVersionCourante{8, 0, 10, 0};
}  // namespace

// Each unique key of the side tables, in one table of cases: a row repeating a key is
// refused, one that differs by a single part of it is taken.
TEST(TablesAnnexes, ClesUniques)
{
  TBasePeuplee b(cVersionCourante);
  const std::uint32_t u = b.Dupont, v = b.Martin;
  const std::uint32_t durand = b.UtilisateurServeur(1, "Durand", b.S1);
  ASSERT_NE(durand, 0u);
  const std::uint32_t f1 = b.Famille(1, "Sport"), f2 = b.Famille(2, "Arts");
  const std::uint32_t sf1 = b.SousFamille(11, "Football", f1);
  const std::uint32_t sf2 = b.SousFamille(12, "Tennis", f1);
  const std::uint32_t n1 = b.Notification(GNotifApp_Sondage, "Titre", "Message");
  const std::uint32_t c1 = b.Compte("envoi", "envoi@ecole.fr");
  // The case "relation groupe même numéro" rests on this equality. If the numbers differed, that
  // relation would be accepted for its number alone and would no longer prove that the kind
  // belongs to the key.
  ASSERT_EQ(u, b.Profs);  // a user and a group of the same number
  // These four rows, with the families, accounts and notification above, are what the cases
  // collide with. They are required to exist, since a refusal below would mean nothing if the
  // first row had never been taken.
  ASSERT_NE(b.Source(u, GSC_Navigateur, "id-1", "Firefox", "Maison"), 0u);
  ASSERT_NE(b.Relation(GFBU_Utilisateur, u, f1, sf1), 0u);
  ASSERT_NE(b.Cible(n1, u), 0u);
  ASSERT_NE(b.Informations(c1, u, GU_BaseUti, b.S1), 0u);
  struct Cas
  {
    const char* nom;
    // Creation is deferred to the loop, where the cases run in the order of the table on the same
    // base. Accepted rows stay: sub-family GUID 14 is taken after its case, while 13 is still free
    // because its row was refused. A new case must avoid the keys already used above it.
    std::function<std::uint32_t()> creer;
    bool accepte;
  };
  // A source has two keys and repeating either one is enough for a refusal. "id-2" is a new
  // identifier, but Firefox with Maison repeats the labels, so it is refused; "id-3" with Bureau
  // is new on both keys and is taken. A reference of 0 is refused throughout, except for the user
  // of a sender information.
  const Cas cas[] = {
      // Known connection sources: (user, kind, system identifier), (user, kind, system label, typed label).
      {"source même identifiant", [&] { return b.Source(u, GSC_Navigateur, "id-1", "Autre", "Autre"); }, false},
      {"source même identifiant autre utilisateur", [&] { return b.Source(v, GSC_Navigateur, "id-1", "Firefox", "Maison"); }, true},
      {"source même identifiant autre genre", [&] { return b.Source(u, GSC_ApplicationMobile, "id-1", "Tel", "Tel"); }, true},
      {"source mêmes libellés", [&] { return b.Source(u, GSC_Navigateur, "id-2", "Firefox", "Maison"); }, false},
      {"source autre libellé saisi", [&] { return b.Source(u, GSC_Navigateur, "id-3", "Firefox", "Bureau"); }, true},
      {"source sans utilisateur", [&] { return b.Source(0, GSC_Navigateur, "id-4", "x", "y"); }, false},
      // Data-server users: one GUID, whatever the server; names may repeat.
      {"compte de serveur même GUID", [&] { return b.UtilisateurServeur(1, "Autre", b.S2); }, false},
      {"compte de serveur même nom", [&] { return b.UtilisateurServeur(2, "Durand", b.S1); }, true},
      {"compte de serveur sans serveur", [&] { return b.UtilisateurServeur(3, "Sans", 0); }, false},
      // Families: unique GUID and name; sub-families unique GUID and name within their family.
      {"famille même nom", [&] { return b.Famille(3, "Sport"); }, false},
      {"famille même GUID", [&] { return b.Famille(1, "Musique"); }, false},
      {"sous-famille même nom même famille", [&] { return b.SousFamille(13, "Football", f1); }, false},
      {"sous-famille même nom autre famille", [&] { return b.SousFamille(14, "Football", f2); }, true},
      {"sous-famille même GUID", [&] { return b.SousFamille(11, "Rugby", f2); }, false},
      {"sous-famille sans famille", [&] { return b.SousFamille(15, "Orpheline", 0); }, false},
      // Relations: a user once per sub-family, in two sub-families of one family, a group under the user's number.
      {"relation répétée", [&] { return b.Relation(GFBU_Utilisateur, u, f1, sf1); }, false},
      {"relation autre sous-famille", [&] { return b.Relation(GFBU_Utilisateur, u, f1, sf2); }, true},
      {"relation groupe même numéro", [&] { return b.Relation(GFBU_GroupeUtilisateurs, b.Profs, f1, sf1); }, true},
      {"relation groupe", [&] { return b.Relation(GFBU_GroupeUtilisateurs, b.Profs, f1, sf2); }, true},
      {"relation élément inexistant", [&] { return b.Relation(GFBU_Utilisateur, 99, f1, sf1); }, false},
      // Notification targets: a user once per notification.
      {"cible répétée", [&] { return b.Cible(n1, u); }, false},
      {"cible autre utilisateur", [&] { return b.Cible(n1, v); }, true},
      {"cible sans utilisateur", [&] { return b.Cible(n1, 0); }, false},
      {"contexte", [&] { return b.Contexte(n1, u, {1, 2, 3}); }, true},
      {"contexte objet inexistant", [&] { return b.Contexte(n1, 99, {}); }, false},
      // Sender accounts: one address; information once per (account, user, kind, server).
      {"compte même adresse", [&] { return b.Compte("autre", "envoi@ecole.fr"); }, false},
      {"compte autre adresse", [&] { return b.Compte("envoi", "second@ecole.fr"); }, true},
      {"informations répétées", [&] { return b.Informations(c1, u, GU_BaseUti, b.S1); }, false},
      {"informations autre serveur", [&] { return b.Informations(c1, u, GU_BaseUti, b.S2); }, true},
      {"informations compte de serveur même numéro", [&] { return b.Informations(c1, durand, GU_ServeurDonnees, b.S1); }, true},
      {"informations sans utilisateur", [&] { return b.Informations(c1, 0, GU_BaseUti, b.S1); }, true},
      {"informations sans serveur", [&] { return b.Informations(c1, v, GU_BaseUti, 0); }, false},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.creer() != 0, c.accepte) << c.nom;
  // A new sender information sends from the server, everyone in blind copy.
  TypeInformationsExpediteur neuve;
  // Only the defaults are read here; no row is created, so the unique keys play no part.
  b.Xi.InformationsExpediteurs()->Defaut(neuve);
  EXPECT_TRUE(neuve.TousEnCopieCachee);
  EXPECT_TRUE(neuve.EnvoyerSurLeServeur);
  EXPECT_FALSE(neuve.Utilise);
  EXPECT_EQ(neuve.NumeroUtilisateur, 0u);
}

// Every row of the side tables comes back as written, through their sections in the
// order of the file; a sender information of a data-server user and one without user
// among them.
TEST(TablesAnnexes, AllerRetourParUnFluxDeProfils)
{
  TBasePeuplee a(cVersionCourante);
  // Durand belongs to S2, not to the first server, so a reference that fell back on the first row
  // would be noticed.
  const std::uint32_t durand = a.UtilisateurServeur(7, "Durand", a.S2);
  const std::uint32_t sport = a.Famille(1, "Sport", {GFBU_Utilisateur, GFBU_GroupeUtilisateurs});
  const std::uint32_t foot = a.SousFamille(2, "Football", sport);
  ASSERT_NE(a.Relation(GFBU_GroupeUtilisateurs, a.Profs, sport, foot), 0u);
  ASSERT_NE(a.Relation(GFBU_Utilisateur, a.Martin, sport, foot), 0u);
  const std::uint32_t notif = a.Notification(GNotifApp_ImportExportAuto, "Import", "Terminé");
  ASSERT_NE(a.Cible(notif, a.Martin, true), 0u);
  // The bytes include a 0 and a 255, so a content cut at the first zero or treated as text would
  // not come back equal.
  ASSERT_NE(a.Contexte(notif, a.Dupont, {0, 255, 7}), 0u);
  const std::uint32_t compte = a.Compte("Secrétariat", "secretariat@ecole.fr", true);
  const std::uint32_t iServeur = a.Informations(compte, durand, GU_ServeurDonnees, a.S2, "reponse@ecole.fr");
  const std::uint32_t iSans = a.Informations(compte, 0, GU_BaseUti, a.S1);
  ASSERT_NE(iServeur, 0u);
  ASSERT_NE(iSans, 0u);
  ASSERT_NE(a.Source(a.Martin, GSC_ApplicationMobile, "tel-42", "Pixel", "Mon téléphone"), 0u);

  TBasePeuplee b(cVersionCourante);
  // A section comes after those it refers to: families before sub-families, both before relations,
  // notifications before their targets and contexts, accounts and data-server users before sender
  // information. References are stored as Idents and resolved while reading; one that names no row
  // yet is a conversion error, as the last test shows.
  const std::vector<const char*> sections = {
      "CompteExpediteur",
      "FAMILLEBU",
      "NOTIFICATIONAPPLICATIVE",
      "SOUSFAMILLEBU",
      "UTILISATEURSERVEURDONNEES",
      "CIBLENOTIFICATIONAPPLICATIVE",
      "CONTEXTENOTIFICATIONAPPLICATIVE",
      "InformationsExpediteur",
      "RELATIONFAMILLEBU",
      "SOURCECONNEXIONCONNUE",
  };
  // Required, not merely expected: everything below reads rows that exist in b only if each
  // section was read.
  ASSERT_EQ(AllerRetour(a, b, sections), "");
  TBaseXiUTI& x = b.Xi;
  ASSERT_EQ(x.UtilisateursServeursDonnees()->NombreArticles(), 1);
  TypeUtilisateurServeurDonnees us;
  ASSERT_TRUE(x.UtilisateursServeursDonnees()->LireUtilisateurServeurDonnees(
      x.UtilisateursServeursDonnees()->NumeroDepuisIdentifiant(Guid(7)), us));
  EXPECT_EQ(us.Nom, "Durand");
  EXPECT_EQ(us.NumeroServeurDonnees, b.S2);
  // Checks the lookup by server as well as the row itself. The number from a can be compared
  // because this is the only row of the table in both bases.
  EXPECT_EQ(x.UtilisateursServeursDonnees()->NumerosDuServeur(b.S2), std::vector<std::uint32_t>{durand});

  TypeFamilleBU f;
  ASSERT_TRUE(x.Familles()->LireFamille(x.Familles()->NumeroDepuisNom("Sport"), f));
  EXPECT_EQ(f.GUID, Guid(1));
  EXPECT_EQ(f.GenresFamilles, (TypeGenresFamillesBU{GFBU_Utilisateur, GFBU_GroupeUtilisateurs}));
  EXPECT_EQ(x.SousFamilles()->NumeroDepuisFamilleEtNom(sport, "Football"), foot);
  ASSERT_EQ(x.RelationsFamilles()->NombreArticles(), 2);
  // Relations are paired by Ident, which is what the stream carries, so this loop does not assume
  // that both bases number them alike.
  for (std::uint32_t n : a.Xi.RelationsFamilles()->ListeNumeros())
  {
    TypeRelationFamilleBU ecrite, lue;
    a.Xi.RelationsFamilles()->LireRelation(n, ecrite);
    ASSERT_TRUE(x.RelationsFamilles()->LireRelation(x.RelationsFamilles()->NumeroDeIdent(ecrite.Ident), lue));
    EXPECT_EQ(lue.GenreElement, ecrite.GenreElement);
    EXPECT_EQ(lue.NumeroElement, ecrite.NumeroElement);
    EXPECT_EQ(lue.NumeroSousFamille, foot);
  }

  TypeNotificationApplicativeCP nl;
  ASSERT_TRUE(x.NotificationsApplicatives()->LireNotification(notif, nl));
  EXPECT_EQ(nl.GenreNotifApp, GNotifApp_ImportExportAuto);
  // The text was enciphered by a and is deciphered here by b, so this also proves that the two
  // bases share their secret.
  EXPECT_EQ(b.Clair(nl.Titre), "Import");
  EXPECT_EQ(b.Clair(nl.Message), "Terminé");
  EXPECT_EQ(nl.DateExpiration.Valeur, 46100.0);
  TypeCibleNotificationApplicative cl;
  // The table was empty in b before the read, so its only row has the number 1. The contexts and
  // the sources below are read in the same way.
  ASSERT_TRUE(x.CiblesNotifications()->LireCible(1, cl));
  EXPECT_EQ(cl.NumeroUtilisateur, b.Martin);
  EXPECT_TRUE(cl.Lu);
  TypeContexteNotificationApplicative ctx;
  ASSERT_TRUE(x.ContextesNotifications()->LireContexte(1, ctx));
  EXPECT_EQ(ctx.NumeroContexte, b.Dupont);
  EXPECT_EQ(ctx.Info, (TBytes{0, 255, 7}));

  TypeCompteExpediteur cpt;
  ASSERT_TRUE(x.ComptesExpediteurs()->LireCompteExpediteur(compte, cpt));
  EXPECT_EQ(cpt.Nom.Valeur(), "Secrétariat");
  EXPECT_EQ(b.Clair(cpt.Adresse), "secretariat@ecole.fr");
  EXPECT_EQ(b.Clair(cpt.CleRecuperation), "cle-Secrétariat");
  EXPECT_TRUE(cpt.EstPartage);
  // The first row refers to a data-server user and has a reply address; the second has user 0 and
  // an empty address. Together they check that the user is resolved according to its kind, and
  // that no user remains 0 and is not an error.
  for (std::uint32_t n : {iServeur, iSans})
  {
    TypeInformationsExpediteur ecrite, lue;
    a.Xi.InformationsExpediteurs()->LireInformationsExpediteur(n, ecrite);
    ASSERT_TRUE(x.InformationsExpediteurs()->LireInformationsExpediteur(n, lue)) << n;
    EXPECT_EQ(lue.GenreUtilisateur, ecrite.GenreUtilisateur) << n;
    EXPECT_EQ(lue.NumeroUtilisateur, ecrite.NumeroUtilisateur) << n;
    EXPECT_EQ(lue.NumeroServeurDonnees, ecrite.NumeroServeurDonnees) << n;
    EXPECT_EQ(lue.NumeroCompteExpediteur, compte) << n;
    EXPECT_EQ(b.Clair(lue.AdresseReponse), b.Clair(ecrite.AdresseReponse)) << n;
    // Utilise was set by the helper, while the other two flags come from the defaults; all three
    // must be true after the read.
    EXPECT_TRUE(lue.Utilise && lue.TousEnCopieCachee && lue.EnvoyerSurLeServeur) << n;
  }

  TypeSourceConnexionConnue src;
  ASSERT_TRUE(x.SourcesConnexionsConnues()->LireSourceConnexionConnue(1, src));
  EXPECT_EQ(src.NumeroUtilisateur, b.Martin);
  EXPECT_EQ(src.Genre, GSC_ApplicationMobile);
  EXPECT_EQ(b.Clair(src.IdentifiantSysteme), "tel-42");
  EXPECT_EQ(b.Clair(src.LibelleSysteme), "Pixel");
  EXPECT_EQ(b.Clair(src.LibelleSaisi), "Mon téléphone");
  EXPECT_EQ(src.DatePremiereConnexion.Valeur, 46000.25);
  EXPECT_EQ(src.DateDerniereConnexion.Valeur, 46010.5);
}

// Which sections a base holds, and with which layout, by its stored version.
TEST(TablesAnnexes, SectionsSelonLaVersionStockee)
{
  struct Cas
  {
    TypeVersion version;
    bool familles, ciblesEtContextes, notificationsAnciennes;
  };
  const Cas cas[] = {
      {{5, 0, 0}, false, false, true},
      {{6, 0, 0, 0}, true, false, true},
      {{7, 5, 0}, true, false, true},
      {{8, 0, 0, 0}, true, true, true},
      {{8, 0, 5}, true, true, true},
      {{8, 0, 6}, true, true, false},
      {cVersionCourante, true, true, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.version.EnChaine());
    TBase b(c.version);
    for (const char* t : {"FAMILLEBU", "SOUSFAMILLEBU", "RELATIONFAMILLEBU"}) EXPECT_EQ(b.NetTable(t) != nullptr, c.familles) << t;
    for (const char* t : {"CIBLENOTIFICATIONAPPLICATIVE", "CONTEXTENOTIFICATIONAPPLICATIVE"})
      EXPECT_EQ(b.NetTable(t) != nullptr, c.ciblesEtContextes) << t;
    // Exactly one of the two casts below must succeed. A missing section would make both null, and
    // one of the two expectations would then fail, so no separate check for null is needed.
    TNetXi* notifs = b.NetTable("NOTIFICATIONAPPLICATIVE");
    EXPECT_EQ(dynamic_cast<TNetNotificationApplicativeUTIAvant_8_0_6*>(notifs) != nullptr, c.notificationsAnciennes);
    EXPECT_EQ(dynamic_cast<TNetNotificationApplicativeUTI*>(notifs) != nullptr, !c.notificationsAnciennes);
    EXPECT_NE(b.NetTable("SOURCECONNEXIONCONNUE"), nullptr);
    EXPECT_NE(b.NetTable("UTILISATEURSERVEURDONNEES"), nullptr);
    EXPECT_NE(b.NetTable("CompteExpediteur"), nullptr);
    EXPECT_NE(b.NetTable("InformationsExpediteur"), nullptr);
  }
}

// A base of 8.0.5 reads its notifications with the older layout and, once at today's
// version, writes them with today's: field for field the same.
TEST(TablesAnnexes, NotificationsDUneBase_8_0_5)
{
  // The rows are written with today's layout and read by the 8.0.5 section, so a stream from a
  // current base can stand for the older file.
  TBasePeuplee a(cVersionCourante);
  a.Notification(GNotifApp_Devoir, "Devoir", "Pour lundi");
  a.Notification(GNotifApp_Securite, "Alerte", "Exercice");
  TBasePeuplee b({8, 0, 5});
  ASSERT_EQ(AllerRetour(a, b, {"NOTIFICATIONAPPLICATIVE"}), "");
  EXPECT_NE(dynamic_cast<TNetNotificationApplicativeUTIAvant_8_0_6*>(b.NetTable("NOTIFICATIONAPPLICATIVE")), nullptr);
  ASSERT_EQ(b.Xi.NotificationsApplicatives()->NombreArticles(), 2);
  // Not writable in the older layout.
  TBasePeuplee perdu(cVersionCourante);
  // Only the presence of an error text matters. perdu merely fills the place of the destination
  // and is not looked at afterwards.
  EXPECT_NE(AllerRetour(b, perdu, {"NOTIFICATIONAPPLICATIVE"}), "");

  // The base keeps the rows it has read and only its section changes: the same call that failed
  // above with b as its source now succeeds. This is the path an older file takes when it is saved
  // again.
  b.Net->AppliquerVersion(cVersionCourante, false);
  EXPECT_NE(dynamic_cast<TNetNotificationApplicativeUTI*>(b.NetTable("NOTIFICATIONAPPLICATIVE")), nullptr);
  TBasePeuplee c(cVersionCourante);
  ASSERT_EQ(AllerRetour(b, c, {"NOTIFICATIONAPPLICATIVE"}), "");
  // c was empty, so the rows are found in it under the numbers they have in a. Each text is
  // deciphered by the base that holds it before the two are compared.
  for (std::uint32_t n : a.Xi.NotificationsApplicatives()->ListeNumeros())
  {
    TypeNotificationApplicativeCP ecrite, lue;
    a.Xi.NotificationsApplicatives()->LireNotification(n, ecrite);
    ASSERT_TRUE(c.Xi.NotificationsApplicatives()->LireNotification(n, lue));
    EXPECT_EQ(lue.Ident, ecrite.Ident);
    EXPECT_EQ(lue.GenreNotifApp, ecrite.GenreNotifApp);
    EXPECT_EQ(c.Clair(lue.Titre), a.Clair(ecrite.Titre));
    EXPECT_EQ(c.Clair(lue.Message), a.Clair(ecrite.Message));
    EXPECT_EQ(lue.DateCreation.Valeur, ecrite.DateCreation.Valeur);
  }
}

// Data-server users are stored in clear up to 8.0.9, enciphered with the normal cipher from 8.0.10.
TEST(TablesAnnexes, UtilisateursDesServeursChiffresDepuis_8_0_10)
{
  for (const TypeVersion& v : {TypeVersion{8, 0, 9}, TypeVersion{8, 0, 10}})
  {
    SCOPED_TRACE(v.EnChaine());
    // At least 8.0.10, written with the one comparison used here: false for 8.0.9, true for
    // 8.0.10. The same value then drives the check of the section's settings and that of the
    // bytes.
    const bool chiffre = !(v < TypeVersion{8, 0, 10});
    TBasePeuplee a(v);
    a.UtilisateurServeur(5, "NomEnClairDurand", a.S1);
    const TypeInfosArticle& infos = a.NetTable("UTILISATEURSERVEURDONNEES")->InfosArticle();
    EXPECT_EQ(infos.PersistanceChiffree, chiffre);
    EXPECT_EQ(infos.SensibiliteDonnees, SD_Normale);
    TBasePeuplee b(v);
    TMemoryStream flux;
    ASSERT_EQ(AllerRetour(a, b, {"UTILISATEURSERVEURDONNEES"}, &flux), "");
    // The length is given explicitly because the stream is binary and may hold zero bytes, at
    // which a plain C string would stop.
    const std::string octets(reinterpret_cast<const char*>(flux.Memory()), static_cast<std::size_t>(flux.GetSize()));
    // Checked both ways: the name must be found in the bytes at 8.0.9 and must be missing at
    // 8.0.10. Finding it in the first round also shows that the search can succeed, so its absence
    // in the second means something.
    EXPECT_EQ(octets.find("NomEnClairDurand") == std::string::npos, chiffre);
    TypeUtilisateurServeurDonnees lu;
    ASSERT_TRUE(b.Xi.UtilisateursServeursDonnees()->LireUtilisateurServeurDonnees(
        b.Xi.UtilisateursServeursDonnees()->NumeroDepuisIdentifiant(Guid(5)), lu));
    EXPECT_EQ(lu.Nom, "NomEnClairDurand");
    EXPECT_EQ(lu.NumeroServeurDonnees, b.S1);
  }
}

// Stored rows whose mandatory references are 0 or name nothing, and a relation of an
// unknown genre, are conversion errors of the row.
TEST(TablesAnnexes, ErreursDeConversion)
{
  TBasePeuplee b(cVersionCourante);
  // A null result means that the conversion succeeded, so it gives an empty text.
  auto texte = [](const TRef<IResultat>& R) { return R ? TexteResultats(R.get(), true, " | ") : std::string(); };

  auto* relations = dynamic_cast<TNetRelationFamilleBU*>(b.NetTable("RELATIONFAMILLEBU"));
  ASSERT_NE(relations, nullptr);
  const std::uint32_t f = b.Famille(1, "Sport"), sf = b.SousFamille(2, "Foot", f);
  // The genre 2 is forced by a cast. The element, the family and the sub-family all name existing
  // rows, so the genre alone can cause the error.
  TypeNetRelationFamilleBU rn{0, static_cast<TypeGenreFamilleBU>(2), b.Xi.Utilisateurs()->IdentDeNumero(b.Dupont),
                              b.Xi.Familles()->IdentDeNumero(f), b.Xi.SousFamilles()->IdentDeNumero(sf)};
  TypeRelationFamilleBU r;
  std::string t = texte(relations->ConvertirNetVersArticle(&rn, &r, 0));
  EXPECT_NE(t.find("Erreur conversion désérialisation RELATIONFAMILLEBU"), std::string::npos) << t;
  EXPECT_NE(t.find("Article FamilleBU inexistant pour le genre"), std::string::npos) << t;
  // The conversion goes on after the genre error: the element stays 0 but the family has been
  // resolved.
  EXPECT_EQ(r.NumeroElement, 0u);
  EXPECT_EQ(r.NumeroFamille, f);
  r = TypeRelationFamilleBU{0, static_cast<TypeGenreFamilleBU>(2), b.Dupont, f, sf};
  t = texte(relations->ConvertirArticleVersNet(&r, &rn, 1, 1));
  EXPECT_NE(t.find("Erreur conversion sérialisation RELATIONFAMILLEBU"), std::string::npos) << t;
  EXPECT_NE(t.find("Article FamilleBU inexistant pour le genre"), std::string::npos) << t;
  // rn held Dupont's Ident from the first conversion, so the 0 shows that the field was
  // overwritten and not left as it was.
  EXPECT_EQ(rn.IdentElement, 0u);
  // Known genres convert.
  rn.GenreElement = GFBU_Utilisateur;
  // rn still carries the family and sub-family, so a valid genre and element are all it needs to
  // convert without error.
  rn.IdentElement = b.Xi.Utilisateurs()->IdentDeNumero(b.Martin);
  EXPECT_EQ(texte(relations->ConvertirNetVersArticle(&rn, &r, 0)), "");
  EXPECT_EQ(r.NumeroElement, b.Martin);

  // Stored rows refer to Idents and table rows to numbers, so the cases below are built from
  // Idents.
  const std::uint32_t identDupont = b.Xi.Utilisateurs()->IdentDeNumero(b.Dupont);
  const std::uint32_t identS1 = b.Xi.ServeursDonnees()->IdentDeNumero(b.S1);
  const std::uint32_t n = b.Notification(GNotifApp_Sondage, "t", "m");
  const std::uint32_t identNotif = b.Xi.NotificationsApplicatives()->IdentDeNumero(n);
  const std::uint32_t identCompte = b.Xi.ComptesExpediteurs()->IdentDeNumero(b.Compte("c", "c@ecole.fr"));
  struct Cas
  {
    const char* nom;
    std::function<TRef<IResultat>()> lire;
    bool erreur;
  };
  // Each helper returns a function to be run later by the loop. Its arguments are captured by
  // value because they end with the call to the helper; b and the Idents are captured by
  // reference, as they last until the end of the test.
  auto cible = [&](std::uint32_t ANotif, std::uint32_t AUtilisateur) {
    return [&, ANotif, AUtilisateur] {
      TypeNetCibleNotificationApplicative s{1, ANotif, AUtilisateur, false};
      TypeCibleNotificationApplicative l;
      return b.NetTable("CIBLENOTIFICATIONAPPLICATIVE")->ConvertirNetVersArticle(&s, &l, 0);
    };
  };
  auto contexte = [&](std::uint32_t AObjet) {
    return [&, AObjet] {
      TypeNetContexteNotificationApplicative s{1, identNotif, GContexteNotif_Utilisateur, AObjet, {}};
      TypeContexteNotificationApplicative l;
      return b.NetTable("CONTEXTENOTIFICATIONAPPLICATIVE")->ConvertirNetVersArticle(&s, &l, 0);
    };
  };
  auto utilisateurServeur = [&](std::uint32_t AServeur) {
    return [&, AServeur] {
      TypeNetUtilisateurServeurDonnees s{1, Guid(9), "x", AServeur};
      TypeUtilisateurServeurDonnees l;
      return b.NetTable("UTILISATEURSERVEURDONNEES")->ConvertirNetVersArticle(&s, &l, 0);
    };
  };
  auto informations = [&](std::uint32_t AUtilisateur, std::uint32_t ACompte, std::uint32_t AServeur) {
    return [&, AUtilisateur, ACompte, AServeur] {
      // The row starts with zero fields and receives only its references, so an error can be
      // traced to one of them.
      TypeNetInformationsExpediteur s{};
      s.IdentUtilisateur = AUtilisateur;
      s.IdentCompteExpediteur = ACompte;
      s.IdentServeurDonnees = AServeur;
      TypeInformationsExpediteur l;
      return b.NetTable("InformationsExpediteur")->ConvertirNetVersArticle(&s, &l, 0);
    };
  };
  auto source = [&](std::uint32_t AUtilisateur) {
    return [&, AUtilisateur] {
      TypeNetSourceConnexionConnue s{};
      s.IdentUtilisateur = AUtilisateur;
      TypeSourceConnexionConnue l;
      return b.NetTable("SOURCECONNEXIONCONNUE")->ConvertirNetVersArticle(&s, &l, 0);
    };
  };
  // 77 stands for an Ident that no row has, and 0 for no reference. The two differ for the user of
  // a sender information: 0 converts without error, 77 does not. For the other references tried
  // here, 0 is an error too.
  const Cas cas[] = {
      {"cible", cible(identNotif, identDupont), false},
      {"cible sans utilisateur", cible(identNotif, 0), true},
      {"cible notification inconnue", cible(77, identDupont), true},
      {"contexte", contexte(identDupont), false},
      {"contexte sans objet", contexte(0), true},
      {"compte de serveur", utilisateurServeur(identS1), false},
      {"compte de serveur sans serveur", utilisateurServeur(0), true},
      {"informations", informations(identDupont, identCompte, identS1), false},
      {"informations sans utilisateur", informations(0, identCompte, identS1), false},
      {"informations utilisateur inconnu", informations(77, identCompte, identS1), true},
      {"informations sans serveur", informations(identDupont, identCompte, 0), true},
      {"informations sans compte", informations(identDupont, 0, identS1), true},
      {"source", source(identDupont), false},
      {"source sans utilisateur", source(0), true},
      {"source utilisateur inconnu", source(77), true},
  };
  for (const Cas& c : cas)
  {
    TRef<IResultat> r = c.lire();
    // Success may be a null result or one that is not an error, so both are tested before the
    // comparison.
    EXPECT_EQ(r && r->EstErreur(), c.erreur) << c.nom << " " << texte(r);
  }
}
}  // namespace tables_annexes_test
