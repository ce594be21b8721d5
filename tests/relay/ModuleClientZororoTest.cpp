// What the client module of the relay's link tells the administrator about socket errors
// and an incompatible main server, and what it does with the wish to stay linked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PaysDistribution.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "relay/Module_ClientZororo.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/login/I_MessagesServeur.h"
#include "relay/login/NotifieurMessagesServeur.h"

namespace
{
// One note has the same shape whichever outlet delivered it, so the tests compare text, title and
// HTML flag without caring which path the module chose.
struct TMessageNote
{
  // Both are kept exactly as received, since the tests compare whole strings, line breaks
  // included.
  std::string Message, Titre;
  bool HTML = false;
};

// Both outlets of the module: network messages and server messages.
class TMessagesNotes : public TObjetInterfacable,
                       public virtual IGestionMessagesEvenementsReseau,
                       public virtual INotificationMessagesServeur
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IGestionMessagesEvenementsReseau, INotificationMessagesServeur)
  TMessagesNotes() : TObjetInterfacable(true) {}
  void SurEvenementReseau() override {}
  // The three leading integers are left unnamed and dropped: a test using this double can't tell a
  // wrong value in them.
  void SignalerMessage(std::int32_t, std::int32_t, std::int32_t, const std::string& AMessage, const std::string& ATitre,
                       std::uint32_t AOptions) override
  {
    // The option word is a bit mask. Only its HTML bit is kept, and the comparison with 0 turns it
    // into the flag the other outlet receives directly.
    Notes.push_back({AMessage, ATitre, (AOptions & OMER_FormatHTML) != 0});
  }
  bool MessagesEnAttente() override { return false; }
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    Notes.push_back({AMessage, ATitre, AFormatHTML});
  }
  // Notes pile up in call order from both outlets. A test clears them before each step, because it
  // then expects exactly one note or none.
  std::vector<TMessageNote> Notes;
};

// The module is observed from two sides: what it says ends up in Notes, and the wish to stay
// linked is set and read back through Infos. GoogleTest builds a new fixture for each test, so
// neither carries over.
class ModuleClientZororo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The notifier is given to the module, but Notes hears it only through this subscription.
    // Without it, a message sent that way would leave no note and the size checks would fail.
    Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(Notes.get()), false);
    auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    // The dictionary is a singleton shared by the whole process, so the entries made here outlast
    // the fixture unless TearDown removes them. They are made after the members are built, hence
    // after the module's constructor has run.
    d.AjouterExtension(IInformationsMachineAEtats::IID, static_cast<IInformationsMachineAEtats*>(Infos.get()));
    d.AjouterExtension(IInformationApplication::IID, static_cast<IInformationApplication*>(Information.get()));
  }
  void TearDown() override
  {
    // Runs while Infos and Information still exist, as members are destroyed after TearDown.
    // Leaving the entries in place would let a later test reach objects of a finished one.
    auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    d.SupprimerExtension(IInformationsMachineAEtats::IID);
    d.SupprimerExtension(IInformationApplication::IID);
  }

  // Declaration order matters: Module's initializer uses Notes and Notifieur, so both must stay
  // above it.
  TRef<TMessagesNotes> Notes = NouveauRef<TMessagesNotes>();
  TRef<TNotifieurMessagesServeur> Notifieur = NouveauRef<TNotifieurMessagesServeur>();
  TRef<TInformationsMachineAEtats> Infos = NouveauRef<TInformationsMachineAEtats>();
  TRef<TInformationApplication> Information = NouveauRef<TInformationApplication>(
      "PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 2, 0, 0}, win64, FRANCE, SEN_Aucune);
  // The second argument is the provider of wait messages. It is null here, which the last test
  // relies on.
  TRef<TModuleClientZororo> Module =
      NouveauRef<TModuleClientZororo>(nullptr, nullptr, Notes.get(), Notifieur.get(), nullptr);
};

// The code in this text is the one the test passes to SurErreurSocketTCP, so the two must change
// together.
const std::string cServeurInaccessible =
    "Le serveur n'est plus accessible (erreur n° 10054).\r\nVeuillez vérifier :\r\n- le fonctionnement du réseau,\r\n- le "
    "fonctionnement du serveur.";
}  // namespace

// Each socket error in its words, with its code; a refused connection says nothing while
// the relay wants its link (it retries by itself), and speaks once it does not.
TEST_F(ModuleClientZororo, ErreursDeSocket)
{
  const struct
  {
    // The row cast from eeLookup + 1 checks that a value just past eeLookup gets the same text and
    // title as eeGeneral.
    TErrorEvent Erreur;
    // Set before the error is raised. Only eeConnect appears with both values, silent with true
    // and speaking with false; eeReceive with false still speaks.
    bool Voulue;
    // An empty message means that no note at all is expected, not a note with empty text.
    std::string Message, Titre;
  } cas[] = {
      {eeGeneral, true, cServeurInaccessible, "Erreur réseau"},
      {eeAccept, true, cServeurInaccessible, "Erreur réseau"},
      {static_cast<TErrorEvent>(eeLookup + 1), true, cServeurInaccessible, "Erreur réseau"},
      {eeSend, true, cServeurInaccessible, "Connexion interrompue"},
      {eeReceive, false, cServeurInaccessible, "Connexion interrompue"},
      {eeDisconnect, true, cServeurInaccessible, "Connexion interrompue"},
      {eeConnect, true, "", ""},
      {eeConnect, false,
       "Le serveur est introuvable (erreur n° 10054).\r\nVeuillez vérifier :\r\n- les paramètres de connexion,\r\n- l'état du "
       "serveur,\r\n- la configuration du  réseau.",
       "Connexion impossible"},
      {eeLookup, true,
       "Adresse de connexion inconnue (erreur n° 10054).\r\nVeuillez vérifier :\r\n- les paramètres saisis,\r\n- la "
       "configuration du réseau.",
       "Connexion impossible"},
  };
  for (const auto& c : cas)
  {
    Notes->Notes.clear();
    Infos->SetConnexionVoulue(c.Voulue);
    Module->SurErreurSocketTCP(c.Erreur, 10054);
    if (c.Message.empty())
    {
      EXPECT_TRUE(Notes->Notes.empty()) << static_cast<int>(c.Erreur);
      continue;
    }
    // An assertion that stops the test, because the next lines read element 0.
    ASSERT_EQ(Notes->Notes.size(), 1u) << static_cast<int>(c.Erreur);
    EXPECT_EQ(Notes->Notes[0].Message, c.Message) << static_cast<int>(c.Erreur);
    EXPECT_EQ(Notes->Notes[0].Titre, c.Titre) << static_cast<int>(c.Erreur);
    EXPECT_EQ(Infos->ConnexionVoulue(), c.Voulue) << "a socket error leaves the wish as it was";
  }
  // A re-establishment under way is as silent as the wish.
  Notes->Notes.clear();
  // With the wish off, the table above expects eeConnect to speak. Silence here can therefore come
  // only from the re-establishment started on the next line.
  Infos->SetConnexionVoulue(false);
  Infos->DebutRetablissement(60);
  Module->SurErreurSocketTCP(eeConnect, 111);
  EXPECT_TRUE(Notes->Notes.empty());
}

// An incompatible main server: the wish to link is dropped unless only the minor part of
// its version differs; what the administrator reads, and whether it is HTML.
TEST_F(ModuleClientZororo, ServeurPrincipalIncompatible)
{
  TEnvoiHostServeur hote;
  hote.FNomApplication = "Serveur Mirelto";
  hote.FPaysDeDistribution = FRANCE;
  const struct
  {
    TypeCauseIncompatibiliteApplication Cause;
    TypeVersion Version;
    bool VoulueApres;
    std::string Titre;  // empty: no message
    bool HTML;
  } cas[] = {
      {CIA_ProduitsIncompatibles, {1, 2, 0, 0}, false, "Vous ne pouvez pas vous connecter à Serveur Mirelto 1.2.0.0", false},
      {CIA_ApplicationsIncompatibles, {1, 2, 0, 0}, false, "Vous ne pouvez pas vous connecter à Serveur Mirelto 1.2.0.0", false},
      {CIA_DistributionsIncompatibles, {1, 2, 0, 0}, false, "Télécharger la version compatible", false},
      {CIA_VersionsIncompatibles, {2, 0, 0, 0}, false, "Versions incompatibles", true},
      {CIA_VersionsIncompatibles, {1, 3, 0, 0}, true, "Versions incompatibles", true},
      {CIA_AucuneIncompatibilite, {1, 2, 0, 0}, false, "", false},
  };
  for (const auto& c : cas)
  {
    const std::string version = c.Version.EnChaine(".");
    Notes->Notes.clear();
    Infos->SetConnexionVoulue(true);
    hote.FVersion = c.Version;
    Module->SurVersionServeurIncompatible(hote, c.Cause);
    EXPECT_EQ(Infos->ConnexionVoulue(), c.VoulueApres) << static_cast<int>(c.Cause) << " " << version;
    if (c.Titre.empty())
    {
      EXPECT_TRUE(Notes->Notes.empty());
      continue;
    }
    ASSERT_EQ(Notes->Notes.size(), 1u) << static_cast<int>(c.Cause) << " " << version;
    const TMessageNote& n = Notes->Notes[0];
    EXPECT_EQ(n.Titre, c.Titre);
    EXPECT_EQ(n.HTML, c.HTML);
    if (c.Cause == CIA_ProduitsIncompatibles || c.Cause == CIA_ApplicationsIncompatibles)
    {
      EXPECT_EQ(n.Message, "Veuillez vérifier vos paramètres de connexion.");
    }
    if (c.Cause == CIA_DistributionsIncompatibles)
    {
      // Built from Information rather than written out, so the expectation follows the product
      // name and version wording.
      const std::string propre = Information->NomProduit() + " " + Information->LibelleVersion(4, 0);
      // Both sides read France, since the host was given that country too. The message therefore
      // follows from the cause passed in, not from a comparison of the two countries.
      EXPECT_EQ(n.Message, propre + " - France\r\nServeur Mirelto 1.2.0.0 - France");
    }
    if (c.Cause == CIA_VersionsIncompatibles)
    {
      // Own version, the host's, then the link to the host's version in the host's country.
      const std::string propre = Information->NomProduit() + " " + Information->LibelleVersion(4, 0);
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means the message begins with this text.
      EXPECT_EQ(n.Message.rfind(propre + "<br />Serveur Mirelto " + version + "<br /><a href=\"https://", 0), 0u) << n.Message;
      EXPECT_NE(n.Message.find("&page=TelechMAJ&version=" + version + "&"), std::string::npos) << n.Message;
      EXPECT_NE(n.Message.find("#ClientVersionIncompatible\">Télécharger la version compatible</a>"), std::string::npos)
          << n.Message;
    }
  }
}

// Each side of a distribution mismatch is named by its country, never by its code.
TEST_F(ModuleClientZororo, PaysDeDistributionNommes)
{
  const struct
  {
    TypePaysDistribution Pays;
    const char* Nom;
  } cas[] = {{FRANCE, "France"},       {ITALIE, "Italie"}, {BELGIQUE, "Belgique"}, {SUISSE, "Suisse"},
             {PAYSBAS, "Pays-Bas"},    {ALLEMAGNE, "Allemagne"}, {ANGLETERRE, "Angleterre"}, {MAROC, "Maroc"},
             {CANADA, "Canada"},       {USA, "USA"}};
  TEnvoiHostServeur hote;
  hote.FNomApplication = "Serveur Mirelto";
  hote.FVersion = {1, 2, 0, 0};
  const std::string propre = Information->NomProduit() + " " + Information->LibelleVersion(4, 0);
  for (const auto& c : cas)
  {
    // The name is checked alone first, then inside the message, which tells a wrong name from a
    // wrongly built message.
    EXPECT_EQ(NomPaysDistribution(c.Pays), c.Nom);
    Notes->Notes.clear();
    // Only the host's country changes; the relay's side stays France throughout.
    hote.FPaysDeDistribution = c.Pays;
    Module->SurVersionServeurIncompatible(hote, CIA_DistributionsIncompatibles);
    ASSERT_EQ(Notes->Notes.size(), 1u);
    EXPECT_EQ(Notes->Notes[0].Message, propre + " - France\r\nServeur Mirelto 1.2.0.0 - " + c.Nom);
  }
  // A value without a name gives an empty string, not a number or a neighbouring country.
  EXPECT_EQ(NomPaysDistribution(static_cast<TypePaysDistribution>(10)), "");
}

namespace
{
// Writes into its provider's journal, so that creation, display and closing appear in a single
// ordered list.
struct TMessageAttenteNote : TObjetInterfacable, public virtual IMessageAttente
{
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IMessageAttente)
  explicit TMessageAttenteNote(std::vector<std::string>* AJournal) : TObjetInterfacable(true), Journal(AJournal) {}
  void Afficher() override { Journal->push_back("afficher"); }
  void Fermer() override { Journal->push_back("fermer"); }
  // Not owned: the provider holding this vector must outlive the messages it makes.
  std::vector<std::string>* Journal;
};

struct TFournisseurAttenteNote : TObjetInterfacable, public virtual IFournisseurMessageAttente
{
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IFournisseurMessageAttente)
  TFournisseurAttenteNote() : TObjetInterfacable(true) {}
  TRef<IMessageAttente> CreerMessageAttente(std::int32_t AGenre, const std::string& ATexte) override
  {
    // Kind and text go into the entry, so a creation with kind 2 reads "creer 2 Connexion en cours
    // ...".
    Journal.push_back("creer " + std::to_string(AGenre) + " " + ATexte);
    // The temporary reference lives until the end of the return expression, so the message is
    // still held while the interface reference is built from its raw pointer.
    return TRef<IMessageAttente>(NouveauRef<TMessageAttenteNote>(&Journal).get());
  }
  std::vector<std::string> Journal;
};
}  // namespace

// The wait message of a connection under way: made once, shown at each activation, closed
// when the link connects, closed and forgotten when the link goes down.
TEST_F(ModuleClientZororo, MessageDAttenteDeLaConnexion)
{
  // Declared before the module, hence released after it, which keeps the journal within reach of a
  // message the module still holds.
  auto fournisseur = NouveauRef<TFournisseurAttenteNote>();
  auto module = NouveauRef<TModuleClientZororo>(nullptr, fournisseur.get(), Notes.get(), Notifieur.get(), nullptr);
  const struct
  {
    // The rows are successive steps on one module, not independent cases; reordering them changes
    // what is expected. Row 2 shows the message made in row 1, row 4 closes again the one row 3
    // closed but kept, row 5 finds nothing to close, and row 6 has to create a new one.
    void (TModuleClientZororo::*Evenement)();
    std::vector<std::string> Journal;
    bool MessageApres;
  } cas[] = {
      {&TModuleClientZororo::SurActivationLien, {"creer 2 Connexion en cours ...", "afficher"}, true},
      {&TModuleClientZororo::SurActivationLien, {"afficher"}, true},
      {&TModuleClientZororo::SurConnexionLien, {"fermer"}, true},
      {&TModuleClientZororo::SurDesactivationLien, {"fermer"}, false},
      {&TModuleClientZororo::SurDesactivationLien, {}, false},
      {&TModuleClientZororo::SurActivationLien, {"creer 2 Connexion en cours ...", "afficher"}, true},
  };
  int etape = 0;
  for (const auto& c : cas)
  {
    // Several rows call the same event, so the step number is what identifies a failing one.
    SCOPED_TRACE(etape++);
    // Only the journal is emptied; the module keeps its state from the previous step.
    fournisseur->Journal.clear();
    ((*module).*c.Evenement)();
    EXPECT_EQ(fournisseur->Journal, c.Journal);
    EXPECT_EQ(module->MessageAttente() != nullptr, c.MessageApres);
  }
  // Without a provider (the relay) nothing is shown.
  Module->SurActivationLien();
  EXPECT_EQ(Module->MessageAttente(), nullptr);
}
