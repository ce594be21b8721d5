// Publication between two processes over local sockets: the stand-in publisher publishes
// the test base; this process takes a copy, binds it to the publisher's endpoint and
// follows the packets it notifies, while packets another of its peers notifies are
// dropped.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/BinaryFormatter.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/database/net/GestionNotificationsCommandesModifications.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/NetBaseTrans.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/database/net/ServiceCopie.h"
#include "tests/framework/database/net/publieur/BasePublieeEssai.h"
#include "tests/framework/peers/serveur/ProcessusServeurEssai.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace
{
class TDemandeurFlux : public TObjetInterfacable, public virtual IDemandeurFluxBase
{
public:
  KV_INTERFACES(IDemandeurFluxBase)
  using Heritee = TObjetInterfacable;
  TDemandeurFlux() : TObjetInterfacable(true) {}
  void SurFinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes&) override
  {
    Erreur = AErreur;
    Flux = AFluxBase;
    ++Fins;
  }
  std::string Erreur;
  TBytes Flux;
  int Fins = 0;
};

// Counts the packets that reach a manager, whoever applies or drops them.
class TCompteurPaquets : public TObjetInterfacable, public virtual INotifieurCSCommandesModifications
{
public:
  KV_INTERFACES(INotifieurCSCommandesModifications)
  using Heritee = TObjetInterfacable;
  TCompteurPaquets() : TObjetInterfacable(true) {}
  void SurNotificationCommandes(const TBytes&, const TGUID&) override { ++Paquets; }
  int Paquets = 0;
};

class PublicationDeuxProcessus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/kv-publication-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    const std::string tube = "\\\\.\\pipe\\Kovalin\\Essai\\Publication";
    std::uint16_t pret = 0;
    ASSERT_TRUE(FPublieur.Lancer(KV_PUBLIEUR_ESSAI, tube, pret));
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FTimeout = NouveauRef<TTimeoutInterlocuteur>();
    FClient = Connecter(tube, FConnecteur);
    FClientIntrus = Connecter(tube + ".intrus", FConnecteurIntrus);
    Copies = NouveauRef<pbe::TInstanciateurEcole>(TRef<IInterlocuteur>(FClient.get()));
    Copie = Copies->Instancier();
    Copies->RendreRoutable(Copie.Base.get());
    Nouveau<TGestionNotificationsCommandesModifications>(*Copie.Base, Gestionnaire());
    TSingletonDictionnaireExtensions::AjouterExtension(IFournisseurModeConsultation::IID, Consultation.get());
  }
  void TearDown() override
  {
    if (Copie.BaseXi) Copie.BaseXi->DeEnregistrerObjet(TGestionNotificationsCommandesModifications::ClasseStatique(), true);
    if (FImageIntrus)
    {
      FImageIntrus->Desactiver(FGestionnaireIntrus);
      FImageIntrus->SetContexteSerialisation(nullptr);
    }
    FImageIntrus = nullptr;
    if (Copie.Base) Copie.Base->Fermer();
    Copie.Base.reset();
    Copie.BaseXi.reset();
    Copies = nullptr;
    for (auto* c : {FClient.get(), FClientIntrus.get()})
      if (c) c->SetRoutable(false);
    FClient = FClientIntrus = nullptr;
    FConnecteur = FConnecteurIntrus = nullptr;
    FTimeout = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
    EXPECT_EQ(FPublieur.Arreter(), 0) << "the publisher stops when told";
    TSingletonDictionnaireExtensions::SupprimerExtension(IFournisseurModeConsultation::IID);
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  TRef<TInterlocuteurServiceCommunication> Connecter(const std::string& ATube, TRef<TConnecteurServiceCommunication>& AConnecteur)
  {
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, FAttente.get(), FTimeout.get());
    auto point = NouveauRef<TPointDAttacheClientTubeNomme>(ATube, 0xC0000000u, 0u);
    AConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), 14);
    auto client = NouveauRef<TInterlocuteurServiceCommunication>(0x1, AConnecteur.get(), nullptr, false);
    client->Connecter(true);
    return client;
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    // A bound against a hang only: the other process, under the sanitizers on a loaded
    // machine, takes seconds to start.
    return essai::AttendreQue(FAttente.get(), APredicat, 60000);
  }
  TRef<IInterlocuteur> ImagePubliee(IInterlocuteur* AClient)
  {
    TRef<IInterlocuteur> image;
    Attendre([&] {
      for (const auto& i : AClient->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == FONCTIONS_BASE_PUBLIEE) image = i;
      return image != nullptr;
    });
    return image;
  }
  TGestionnaireInvocateursMultiplesCS& Gestionnaire() { return Copie.Base->Interlocuteur()->GetGestionnaireCS(); }
  // The publisher's other endpoint, its proxies loaded into AGestionnaire: its services
  // name this side's tables, its calls carry this side's exclusive-use checks.
  TRef<IServicePublieurEssai> ActiverAutre(TGestionnaireInvocateursMultiplesCS* AGestionnaire)
  {
    FImageIntrus = ImagePubliee(FClientIntrus.get());
    if (!FImageIntrus) return nullptr;
    FGestionnaireIntrus = AGestionnaire;
    Tables.Contexte->SetInterface("NetBase", ModesLocaux.get());
    FImageIntrus->SetContexteSerialisation(Tables.Contexte.get());
    if (!essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 60000, FImageIntrus.get(), FGestionnaireIntrus)) return nullptr;
    TRef<IServicePublieurEssai> autre = FImageIntrus->GetListeProxies().Service<IServicePublieurEssai>();
    if (autre) ActiverChiffrementCanalOrigine(FImageIntrus.get(), Appels(autre)(&IServicePublieurEssai::DonnerCle));
    return autre;
  }
  // AService's calls, completed later and awaited on this side's loop.
  template <class I>
  essai::TAppelsAttendus<I> Appels(TRef<I> AService)
  {
    return {essai::AttenteAppelSur(FAttente), 60000, std::move(AService)};
  }

  std::string FDossier;
  TProcessusServeur FPublieur;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TTimeoutInterlocuteur> FTimeout;
  TRef<TConnecteurServiceCommunication> FConnecteur, FConnecteurIntrus;
  TRef<TInterlocuteurServiceCommunication> FClient, FClientIntrus;
  TRef<pbe::TInstanciateurEcole> Copies;
  TPaireBase Copie;
  TRef<IInterlocuteur> FImageIntrus;
  TGestionnaireInvocateursMultiplesCS* FGestionnaireIntrus = nullptr;
  TGestionnaireInvocateursMultiplesCS FAutres;
  // This side's tables of groups and members, for the other endpoint's calls on its own.
  cb::TCopie Tables{false};
  TRef<pbe::TAppelsModes> ModesLocaux = NouveauRef<pbe::TAppelsModes>();
  TRef<pbe::TConsultationEssai> Consultation = NouveauRef<pbe::TConsultationEssai>();
};
}  // namespace

TEST_F(PublicationDeuxProcessus, LaCopieSuitLeSeulPublieur)
{
  // The stream is asked for through the publisher's endpoint before the copy exists.
  TRef<IInterlocuteur> image = ImagePubliee(FClient.get());
  ASSERT_TRUE(image);
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 60000, image.get(), &FAutres));
  TRef<IServicePublieurEssai> demande = image->GetListeProxies().Service<IServicePublieurEssai>();
  ASSERT_TRUE(demande);
  ActiverChiffrementCanalOrigine(image.get(), Appels(demande)(&IServicePublieurEssai::DonnerCle));
  auto demandeur = NouveauRef<TDemandeurFlux>();
  Appels(demande)(&IServicePublieurEssai::FabriquerFlux,
                  NouveauRef<TCallbackFinFabricationFluxNetBase>(TRef<IDemandeurFluxBase>(demandeur.get())));
  ASSERT_EQ(demandeur->Fins, 1);
  EXPECT_EQ(demandeur->Erreur, "");
  demande = nullptr;
  image->Desactiver(&FAutres);

  // Read as a server's copy, the base binds to the endpoint it came from.
  Copie.Base->DefinirIdOrigine(image->GetIdInterlocuteurOrig());
  TBytesStream flux(demandeur->Flux);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  TRef<IResultat> lu = Copie.Base->LireBaseDepuisStream(f.get(), nullptr, nullptr,
                                                        OptionLectureStreamDistant | OptionLectureStreamAgglomere, nullptr);
  ASSERT_FALSE(lu && lu->EstErreur()) << lu->GetMessage();
  EXPECT_EQ(pbe::Noms(Copie), "Sixième A\nCinquième B\n");
  IInterlocuteur* publication = Copie.Base->InterlocuteurPublication();
  ASSERT_EQ(publication, image.get());
  // The binding loads the publisher's services, later.
  ASSERT_TRUE(Attendre([&] { return publication->EstActif(); }));
  TRef<IServicePublieurEssai> publieur = publication->GetListeProxies().Service<IServicePublieurEssai>();
  ASSERT_TRUE(publieur);

  EXPECT_EQ(Appels(publieur)(&IServicePublieurEssai::PublierSeconde), "Impossible de publier deux bases");

  // Each change the publisher notifies reaches the copy, until both bases are equal.
  auto compteur = NouveauRef<TCompteurPaquets>();
  Gestionnaire().InvocateurDe<INotifieurCSCommandesModifications>().Abonner(
      static_cast<INotifieurCSCommandesModifications*>(compteur.get()), false);
  for (const char* nom : {"Quatrième C", "Troisième D", "Seconde E"})
    Appels(publieur)(&IServicePublieurEssai::Creer, std::string(nom));
  std::string attendus = Appels(publieur)(&IServicePublieurEssai::Noms);
  EXPECT_EQ(attendus, "Sixième A\nCinquième B\nQuatrième C\nTroisième D\nSeconde E\n");
  EXPECT_TRUE(Attendre([&] { return pbe::Noms(Copie) == attendus; })) << pbe::Noms(Copie);

  // A packet that meets the copy's transaction waits for its end, then replays.
  auto* trans = static_cast<TNetBaseTrans*>(Copie.Base.get());
  {
    TRef<ITransactionBase> t = trans->DemarrerTransaction(true);
    Appels(publieur)(&IServicePublieurEssai::Creer, "Première F");
    ASSERT_TRUE(Attendre([&] { return compteur->Paquets == 4; }));
    EXPECT_EQ(pbe::Noms(Copie), attendus) << "held while the transaction runs";
    EXPECT_EQ(Copie.Base->Journal()->NombrePaquetsEnAttente(), 1u);
    t->Rollback();
  }
  attendus += "Première F\n";
  EXPECT_EQ(pbe::Noms(Copie), attendus);
  EXPECT_EQ(Copie.Base->Journal()->NombrePaquetsEnAttente(), 0u);

  // The other endpoint's packet reaches the copy's manager (as a wrong binding would
  // make it) and is dropped there.
  TRef<IServicePublieurEssai> intrus = ActiverAutre(&Gestionnaire());
  ASSERT_TRUE(intrus);
  Appels(intrus)(&IServicePublieurEssai::CreerParIntrus, "Intrus");
  EXPECT_TRUE(Attendre([&] { return compteur->Paquets == 5; }));
  EXPECT_EQ(pbe::Noms(Copie), attendus);
  Appels(publieur)(&IServicePublieurEssai::Creer, "Terminale G");
  EXPECT_TRUE(Attendre([&] { return compteur->Paquets == 6; }));
  EXPECT_EQ(pbe::Noms(Copie), attendus + "Terminale G\n");
  Gestionnaire().InvocateurDe<INotifieurCSCommandesModifications>().Desabonner(
      static_cast<INotifieurCSCommandesModifications*>(compteur.get()));
}

// Calls on tables between the two processes, through the proxies the serving endpoint
// describes: an article, an article number and a number chosen by genre cross as idents
// and arrive as the serving copy's numbers; a result on several articles comes back in
// the caller's; a deleted article fails before sending; exclusive use is checked on
// both sides.
TEST_F(PublicationDeuxProcessus, AppelsDistantsSurLesTables)
{
  TRef<IServicePublieurEssai> autre = ActiverAutre(&FAutres);
  ASSERT_TRUE(autre);

  // The serving copy is built as this one, numbers shifted.
  cb::TCopie& source = Tables;
  cb::TCopie servie(true);
  ASSERT_NE(source.Groupe(3), servie.Groupe(3));
  // The serving side's description, its tables found by name in this side's context.
  TRef<cb::IServiceCopie> appel = FImageIntrus->GetListeProxies().Service<cb::IServiceCopie>();
  ASSERT_TRUE(appel);

  tcs::TMembre bruno, aline;
  ASSERT_TRUE(source.Base.Membres.Lire(source.Membre(2), bruno));
  ASSERT_TRUE(source.Base.Membres.Lire(source.Membre(1), aline));
  Appels(appel)(&cb::IServiceCopie::Recevoir, bruno, source.Groupe(3), tcs::GC_Membre, source.Membre(1));
  Appels(appel)(&cb::IServiceCopie::Recevoir, aline, 0, tcs::GC_Groupe, source.Groupe(2));
  const std::string recus =
      pbe::Ligne(2, "Bruno Vidal", servie.Groupe(3), servie.Membre(1), servie.Groupe(3), tcs::GC_Membre, servie.Membre(1)) +
      pbe::Ligne(1, "Aline Perrot", servie.Groupe(2), 0, 0, tcs::GC_Groupe, servie.Groupe(2));
  EXPECT_EQ(Appels(autre)(&IServicePublieurEssai::RecusCopie), recus);

  TRef<IResultatOperationTableau> r =
      Appels(appel)(&cb::IServiceCopie::TraiterGroupes, source.Groupe(1), source.Groupe(2), source.Groupe(3));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->NombreSucces(), 2);
  EXPECT_EQ(r->NombreErreurs(), 1);
  EXPECT_EQ(r->NumerosEnErreur(), (std::vector<std::uint32_t>{source.Groupe(2)}));
  ASSERT_EQ(r->NombreResultats(), 1);
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "Groupe verrouillé");

  const std::uint32_t supprime = source.Groupe(1);
  ASSERT_TRUE(source.Base.Groupes.SupprimerArticle(supprime));
  EXPECT_THROW(Appels(appel)(&cb::IServiceCopie::Recevoir, aline, supprime, tcs::GC_Groupe, source.Groupe(3)),
               EExceptionArticleInexistant);
  EXPECT_EQ(Appels(autre)(&IServicePublieurEssai::RecusCopie), recus) << "nothing reached the serving side";

  // Exclusive use, checked on the calling side with this side's state and on the serving
  // side with its own; the call that sets it is let through.
  const std::string serveurExclusif = "Opération interdite lorsque le serveur est en mode usage exclusif.";
  const std::string clientExclusif = "Opération interdite en mode usage exclusif.";
  const struct
  {
    const char* Nom;
    bool Serveur, ServeurVuIci, ClientIci;
    std::string Message;
  } cas[] = {
      {"refusé chez le serveur", true, false, false, serveurExclusif},
      {"refusé avant l'envoi", false, true, false, serveurExclusif},
      {"ce client tient l'usage exclusif", false, true, true, clientExclusif},
      {"libre", false, false, false, ""},
  };
  for (const auto& c : cas)
  {
    Appels(autre)(&IServicePublieurEssai::DefinirModeExclusif, c.Serveur, false);
    ModesLocaux->Exclusif->Serveur = c.ServeurVuIci;
    ModesLocaux->Exclusif->Client = c.ClientIci;
    std::string message;
    try
    {
      Appels(appel)(&cb::IServiceCopie::Recevoir, bruno, source.Groupe(3), tcs::GC_Membre, source.Membre(1));
    }
    catch (const Exception& e)
    {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message) << c.Nom;
  }
  ModesLocaux->Exclusif->Serveur = ModesLocaux->Exclusif->Client = false;
  EXPECT_EQ(Appels(autre)(&IServicePublieurEssai::RecusCopie), recus + recus.substr(0, recus.find('\n') + 1))
      << "only the free call was served";
}
