// The console's side against the relay under test, in this process: the Qt loop and the
// main thread's wait, the deferred work, the administration lock, the login-token memory and
// (when the fixture gives a sink) the message stack; `ponteral -svc` in the isolated HOME.
// The fixtures of the relay's screens derive from it and add their entity and stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/servers/DlgVerificationMDP.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tools/PortLibre.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/RelaisSousEssai.h"

namespace essai
{
// A console round trip to the relay under load (the sanitized pass on two cores).
inline constexpr std::int64_t DELAI_CONSOLE_MS = 15000;

// The relay as the console administers it: the product's entity with nothing of the
// display it builds for its screens.
class RelaisAdministreEssai : public TGestionServeurAdministreSignale
{
  KV_CLASSE(RelaisAdministreEssai, TGestionServeurAdministreSignale)
public:
  using TGestionServeurAdministreSignale::TGestionServeurAdministreSignale;
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return std::make_unique<TCollectionAffichage>(); }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }
};
inline KV_CLASSE_IMPL(RelaisAdministreEssai)

// Notes the messages the console shows, with their titles and kinds; the passing ones (shown
// for a while) too when asked.
class MessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(MessagesNotes, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
public:
  explicit MessagesNotes(bool APassagers = false) : TObjetInterfacable(true), FPassagers(APassagers) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Messages.push_back(AMessage);
    Titres.push_back(ATitre);
    Genres.push_back(AGenre);
    if (PendantLeMessage) std::exchange(PendantLeMessage, nullptr)();
    return Reponse;
  }
  std::int32_t AfficherMessageTemporise(const std::string& AMessage, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    if (FPassagers) Messages.push_back(AMessage);
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Messages;
  std::vector<std::string> Titres;
  std::vector<std::uint8_t> Genres;  // GMS_Information, GMS_Question, GMS_Erreur
  // What a question is answered.
  std::int32_t Reponse = RMS_Oui;
  // Run once while the next box is shown, as what a real box's own loop serves meanwhile.
  std::function<void()> PendantLeMessage;

private:
  bool FPassagers;
};
inline KV_CLASSE_IMPL(MessagesNotes)

class ConsoleContreRelais : public EnvironnementIsole
{
  template <class V, class W>
  static void RendreUn(V& AValeur, W&& ACible)
  {
    if constexpr (std::is_lvalue_reference_v<W&&> && !std::is_const_v<std::remove_reference_t<W>>) ACible = AValeur;
  }
  template <class T, std::size_t... K, class... W>
  static void Rendre(T& AValeurs, std::index_sequence<K...>, W&&... ACibles)
  {
    (RendreUn(std::get<K>(AValeurs), std::forward<W>(ACibles)), ...);
  }

protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    Boucle = CreerBoucleQt();
    DefinirBouclePrincipale(Boucle.get());
    Attente = NouveauRef<TAttenteBloquante>(true, Boucle.get());
    Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionTraitementDiffere::IID, TRef<IInterface>(Traitements.get()));
    Verrou = NouveauRef<TVerrouillageAdminAS>(nullptr, nullptr);
    Memoire = NouveauRef<TMemorisationJetonLogin>(0);
    TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IInterface>(Memoire.get()));
    if (IGestionMessageSimple* messages = PuitsMessages()) EmpilerMessages(messages);
  }
  // The fixture lets go of its entities first, then calls this.
  void TearDown() override
  {
    TDlgVerificationMDP::SetObservateurOuverture(nullptr);
    Verrou = nullptr;
    Lances.Tuer();
    if (Pile) TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    Pile = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionTraitementDiffere::IID);
    Traitements = nullptr;
    Attente = nullptr;
    DefinirBouclePrincipale(nullptr);
    Boucle.reset();
    EnvironnementIsole::TearDown();
  }
  // Where the messages the console shows go (none: no stack).
  virtual IGestionMessageSimple* PuitsMessages() { return nullptr; }
  // The message stack over AMessages, for a fixture that gives it once the relay runs.
  void EmpilerMessages(IGestionMessageSimple* AMessages)
  {
    Pile = NouveauRef<TPileGestionMessageSimple>(AMessages);
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(Pile.get()));
  }

  // The machine's settings: ALien the main server's part (none by default), clients on a free
  // loopback port, no discovery.
  void EcrireConfigurationMachine(const std::string& ALien = "<ADRESSEIPSERVEUR></ADRESSEIPSERVEUR><PORTTCPSERVEUR>0</PORTTCPSERVEUR>",
                                  std::uint16_t APortClients = outils::PortLibre())
  {
    Ecrire(FRacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>\n"
           "<PARAMETRESSERVICENT VERSION=\"1\">" + ALien + "</PARAMETRESSERVICENT>\n"
           "<ParametresConnexionServeur VERSION=\"2\"><PortTCP>" +
               std::to_string(APortClients) +
               "</PortTCP><AdresseEcoute>127.0.0.1</AdresseEcoute><ServeurSignalementUdp><EcouterIpV4>false</EcouterIpV4>"
               "<EcouterIpV6>false</EcouterIpV6><PortUdp>" +
               std::to_string(outils::PortLibre(SOCK_DGRAM)) +
               "</PortUdp></ServeurSignalementUdp></ParametresConnexionServeur>\n</ROOT>\n");
  }
  // `ponteral -svc`, once it said it is ready (this thread's loop stands still meanwhile).
  Processus LancerRelais()
  {
    Processus p = Ponteral.Lancer(FRacine);
    EXPECT_TRUE(Ponteral.AttendrePret());
    return p;
  }
  std::string Tube() const { return Ponteral.Tube(); }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat, std::int64_t AMs = DELAI_CONSOLE_MS)
  {
    return AttendreQue(APredicat, AMs, [this] { Tour(); });
  }
  void Tour()
  {
    AttendreAvecDelai(Attente.get(), 10);
    Traitements->Traiter(false);
  }
  // An entity's unlock as a click asks for it, its answer awaited (the loop turning, the
  // dialogs answered by the fixture's hooks): false when refused or when none came in time.
  bool Deverrouiller(TEntiteAdministrable& AEntite, std::int64_t AMs = DELAI_CONSOLE_MS)
  {
    auto reponse = std::make_shared<std::optional<bool>>();
    AEntite.Deverrouiller([reponse](bool ADeverrouille) { *reponse = ADeverrouille; });
    if (!Attendre([&] { return reponse->has_value(); }, AMs))
    {
      ADD_FAILURE() << "the unlock did not answer within " << AMs << " ms";
      return false;
    }
    return **reponse;
  }

  // AEntite's calls all answered and their completions run (what they chain included), no
  // part of it busy, then one more turn for what those posted.
  ::testing::AssertionResult AuRepos(TGestionServeurAdministre& AEntite, std::int64_t AMs = DELAI_CONSOLE_MS)
  {
    const auto auRepos = [&] {
      TEtatServeurAdministre& etat = AEntite.Etat();
      if (etat.AppelsEnCours() != 0) return false;
      // The companions' calls (a cache's) keep their part busy without counting as the state's.
      for (std::size_t s = 0; s < NOMBRE_SUJETS_SERVEUR; ++s)
        if (etat.EstOccupe(static_cast<TypeSujetServeur>(s))) return false;
      return true;
    };
    ::testing::AssertionResult r = Attendre(auRepos, AMs);
    Tour();
    return r << " (" << AEntite.Etat().AppelsEnCours() << " calls still in flight)";
  }
  // Before the test's own look at the relay: a fixture waits here for what its screens
  // sent, as a call that waited had been answered before the test went on.
  virtual void AvantAppel() {}
  // The test's own look at the relay: AService's method called without waiting (the console
  // no longer calls its relay any other way), its answer awaited while the loop turns; the
  // output parameters come back into the variables given, the call's error is raised.
  template <class I, class R, class C, class... A, class... W>
  R Appel(TRef<I> AService, R (C::*AMethode)(A...), W&&... AValeurs)
  {
    using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
    AvantAppel();
    auto reponse = std::make_shared<std::optional<TReponse>>();
    AppelSansAttente(AService, AMethode, std::remove_cvref_t<A>(AValeurs)...).Puis([reponse](TReponse& R_) { *reponse = R_; });
    if (!Attendre([&] { return reponse->has_value(); })) throw std::runtime_error("the relay did not answer the test's call");
    TReponse& r = **reponse;
    r.Lever();
    Rendre(r.FValeurs, std::index_sequence_for<A...>{}, std::forward<W>(AValeurs)...);
    if constexpr (!std::is_void_v<R>) return std::move(r.FResultat);
  }

  std::unique_ptr<IBoucleEvenements> Boucle;
  TRef<IAttente> Attente;
  TRef<TGestionTraitementDiffere> Traitements;
  TRef<TVerrouillageAdminAS> Verrou;
  TRef<TMemorisationJetonLogin> Memoire;
  TRef<TPileGestionMessageSimple> Pile;
  ProcessusLances Lances;
  RelaisSousEssai Ponteral{Lances};
  int Dialogues = 0;
};
}  // namespace essai
