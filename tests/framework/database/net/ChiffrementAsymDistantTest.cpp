// The secret of a base over the peers: this side's asymmetric client calls the main
// server's service on another endpoint, each message carried as bytes between them.
#include <gtest/gtest.h>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/transport/Chiffrement.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tools/AppelAttendu.h"
#include "tools/ServiceChiffrementAsymSimule.h"

namespace
{
// Hands out the first endpoint connected to APublie that has the functions asked.
class TFournisseurEssai : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
public:
  KV_INTERFACES(IFournisseurInterlocuteur)
  using Heritee = TObjetInterfacable;
  explicit TFournisseurEssai(IInterlocuteur* APublie) : TObjetInterfacable(true), FPublie(APublie) {}
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions) override
  {
    Demandes.push_back(AFonctions);
    for (const auto& i : FPublie->GetInterlocuteursConnectes())
      if (i->GetFonctions() & AFonctions) return i;
    return nullptr;
  }
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) override
  {
    TRef<IInterlocuteur> i = TryGetInterlocuteurAccessible(AFonctions);
    if (!i) throw Exception("Interlocuteur non trouvé");
    return i;
  }
  std::vector<std::int32_t> Demandes;

private:
  IInterlocuteur* FPublie;
};

// This program's endpoint (functions 4) and the main server's (functions 8, with the service).
class SecretParLesPairs : public ::testing::Test
{
protected:
  SecretParLesPairs()
  {
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get());
    Local = NouveauRef<TInterlocuteur>(0x4, Connecteur.get(), nullptr, false);
    Serveur = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    Service = CreerServiceInvocable<TServiceChiffrementAsymSimule>(&Serveur->GetListeProxies());
    RelierParOctets(Local.get(), Serveur.get(), VersServeur, VersLocal, "canal");
    Local->DeclarerConnectesA(VersServeur.get());
    Serveur->DeclarerConnectesA(VersLocal.get());
    for (const auto& i : Local->GetInterlocuteursConnectes())
      if (i->GetIdInterlocuteurOrig() == Serveur->GetIdentifiant()) Image = i;
    if (Image)
    {
      EXPECT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(Attente), 30000, Image.get(), &Global));
    }
    Fournisseur = NouveauRef<TFournisseurEssai>(Local.get());
    Client = NouveauRef<TGestionChiffrementAsymSecretChiffrementSymetriqueClient>(TRef<IFournisseurInterlocuteur>(Fournisseur.get()), 8);
  }
  ~SecretParLesPairs() override
  {
    VersServeur->Delier();
    VersLocal->Delier();
    Local->SetRoutable(false);
    Serveur->SetRoutable(false);
  }

  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  TRef<TInterlocuteur> Local, Serveur;
  TRef<TServiceChiffrementAsymSimule> Service;
  TRef<TIntermediaireOctets> VersServeur, VersLocal;
  TRef<IInterlocuteur> Image;
  TGestionnaireInvocateursMultiplesCS Global;
  TRef<TFournisseurEssai> Fournisseur;
  TRef<TGestionChiffrementAsymSecretChiffrementSymetriqueClient> Client;
};

TBytes FichierAvecBloc(const TBytes& ABloc)
{
  TBytes f{'E', 'N', 'T', 'E', 'T', 'E'};
  const auto& c = TGestionSecretChiffrementSymetrique::Canary();
  f.insert(f.end(), c.begin(), c.end());
  const auto n = static_cast<std::uint32_t>(ABloc.size());
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  f.insert(f.end(), ABloc.begin(), ABloc.end());
  f.insert(f.end(), {'F', 'I', 'N'});
  return f;
}

TBytes Bloc(const TBytes& AFichier) { return TBytes(AFichier.begin() + 26, AFichier.begin() + 26 + 1024); }

// What one manager's write ciphers enciphered, the other's read ciphers give back.
void VerifierMemesCles(TGestionSecretChiffrementSymetrique& AEcrivain, TGestionSecretChiffrementSymetrique& ALecteur)
{
  const TBytes clair{'c', 'l', 'e', 's', ' ', 'e', 'g', 'a', 'l', 'e', 's'};
  for (std::int32_t i = 0; i < 2; ++i)
  {
    ASSERT_TRUE(ALecteur.GetChiffreurLecture(i)) << i;
    EXPECT_EQ(ALecteur.GetChiffreurLecture(i)->Dechiffrer(AEcrivain.GetChiffreurEcriture(i)->Chiffrer(clair)), clair) << i;
  }
}

double Maintenant() { return MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), true).Valeur; }

// One operation on the secret as a reader makes it: each answer it misses asked of the
// service, then the operation again; the answers kept are forgotten once it ended. Without
// a loop the service's answers come back within the preparation.
template <class F>
auto AvecReponses(TGestionChiffrementAsymSecretChiffrementSymetriqueClient& AClient, F AOperation) -> decltype(AOperation())
{
  for (int essai = 0;; ++essai)
  {
    try
    {
      auto r = AOperation();
      AClient.OublierReponses();
      return r;
    }
    catch (...)
    {
      if (!AClient.APreparer() || essai >= 8)
      {
        AClient.OublierReponses();
        throw;
      }
    }
    bool fini = false;
    std::exception_ptr erreur;
    AClient.Preparer([&](std::exception_ptr AErreur) {
      fini = true;
      erreur = AErreur;
    });
    if (!fini) throw Exception(std::string("réponse du service non reçue"));
    if (erreur) std::rethrow_exception(erreur);
  }
}
}  // namespace

TEST_F(SecretParLesPairs, NouveauSecretPuisBlocRelu)
{
  ASSERT_TRUE(Image);
  bool autorisee = true;
  std::int32_t age = -1;
  Client->GetParametresRegeneration(autorisee, age);
  EXPECT_FALSE(autorisee);
  EXPECT_EQ(age, 0);
  EXPECT_EQ(Service->Appels(), 0) << "answered without a call";

  auto g = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourNouvelleBase(Client, SCC_CertificatConfigure); });
  EXPECT_EQ(Service->Appels(), 1);
  const int messages = VersServeur->Messages;
  EXPECT_GT(messages, 0) << "the call went as bytes";
  ASSERT_TRUE(g->GetChiffreurEcriture(0));
  ASSERT_TRUE(g->GetChiffreurEcriture(1));
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatActuel, 0);
  ASSERT_EQ(bloc.size(), 1024u);
  TBytes client, sav, bourrage;
  TypeEmpreinteSha1 certificat;
  g->GetBlocs(client, sav, bourrage, certificat);
  EXPECT_EQ(certificat, Service->EmpreinteCertificat());
  EXPECT_EQ(client.size(), 20u + 256u) << "digest of the key, then RSA-2048";

  // Read back in a fresh manager: the keys come from the service through the peer.
  auto relu = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourBloc(Client, bloc, SCC_CertificatConfigure, nullptr); });
  EXPECT_FALSE(relu->ChiffrementModifie());
  VerifierMemesCles(*g, *relu);
  EXPECT_GT(VersServeur->Messages, messages);
  EXPECT_FALSE(AvecReponses(*Client, [&] { return relu->StrategieNecessiteRechiffrement(SCC_CertificatConfigure); }));
  for (std::int32_t f : Fournisseur->Demandes) EXPECT_EQ(f, 8);
}

TEST_F(SecretParLesPairs, NouveauCertificatRechiffreLeBlocSeul)
{
  ASSERT_TRUE(Image);
  auto g = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourNouvelleBase(Client, SCC_CertificatConfigure); });
  TBytes bloc;
  g->ConstruireBloc(bloc, TDateTime(0.0), SCC_CertificatActuel, 0);
  const TBytes fichier = FichierAvecBloc(bloc);
  TBytesStream flux(fichier);
  EXPECT_FALSE(AvecReponses(*Client, [&] { return g->MettreAJourBlocFlux(flux, SCC_CertificatConfigure, TDateTime(0.0), false); }));
  EXPECT_EQ(flux.Bytes(), fichier);

  // The service moves to a new key pair: the block is enciphered again for it.
  const TypeEmpreinteSha1 ancien = Service->EmpreinteCertificat();
  Service->NouveauCertificat();
  EXPECT_TRUE(AvecReponses(*Client, [&] { return g->MettreAJourBlocFlux(flux, SCC_CertificatConfigure, TDateTime(0.0), false); }));
  const TBytes apres = flux.Bytes();
  ASSERT_EQ(apres.size(), fichier.size());
  EXPECT_TRUE(std::equal(fichier.begin(), fichier.begin() + 26, apres.begin()));
  EXPECT_TRUE(std::equal(fichier.end() - 3, fichier.end(), apres.end() - 3));
  auto relu = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourBloc(Client, Bloc(apres), SCC_CertificatConfigure, nullptr); });
  TBytes client, sav, bourrage;
  TypeEmpreinteSha1 certificat;
  relu->GetBlocs(client, sav, bourrage, certificat);
  EXPECT_EQ(certificat, Service->EmpreinteCertificat());
  EXPECT_FALSE(certificat == ancien);
  VerifierMemesCles(*g, *relu);
  EXPECT_FALSE(AvecReponses(*Client, [&] { return relu->MettreAJourBlocFlux(flux, SCC_CertificatConfigure, TDateTime(0.0), false); }));
}

TEST_F(SecretParLesPairs, BlocDeSupportDansEtHorsDeSaPeriode)
{
  ASSERT_TRUE(Image);
  auto g = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourNouvelleBase(Client, SCC_CertificatConfigure); });
  Service->SetContexteEmploye(true);
  struct TCas
  {
    double Decalage;  // days from now to the end of validity
    bool Perimee;
  };
  for (const TCas& c : {TCas{1.0, false}, TCas{-1.0, true}})
  {
    TBytes bloc;
    // Read once: the answer kept is the one to the same end date, which a clock read again
    // at each try would move on a slow machine.
    const TDateTime fin(Maintenant() + c.Decalage);
    AvecReponses(*Client, [&] {
      g->ConstruireBloc(bloc, fin, SCC_CertificatActuel, 0);
      return 0;
    });
    ASSERT_EQ(bloc.size(), 1024u);
    ASSERT_EQ(bloc[4], 1) << "support flag";
    if (!c.Perimee)
    {
      // In the support context the keys come from the support block.
      const int appels = Service->Appels();
      auto relu = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourBloc(Client, bloc, SCC_CertificatConfigure, nullptr); });
      EXPECT_EQ(Service->Appels(), appels + 2) << "context, then the support block";
      VerifierMemesCles(*g, *relu);
      continue;
    }
    // The expired period comes back from the far side with its class and text.
    try
    {
      AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourBloc(Client, bloc, SCC_CertificatConfigure, nullptr); });
      ADD_FAILURE() << "expired support block read";
    }
    catch (const EExceptionBaseSAVPerimee& e)
    {
      EXPECT_EQ(e.Message(), "La date limite d'accès à cette base client en contexte SAV est dépassée.");
    }
  }
  // Outside the support context the client block serves, whatever the period.
  Service->SetContexteEmploye(false);
  TBytes bloc;
  const TDateTime fin(Maintenant() - 1.0);
  AvecReponses(*Client, [&] {
    g->ConstruireBloc(bloc, fin, SCC_CertificatActuel, 0);
    return 0;
  });
  auto relu = AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourBloc(Client, bloc, SCC_CertificatConfigure, nullptr); });
  VerifierMemesCles(*g, *relu);
}

TEST_F(SecretParLesPairs, SansPairOuSansServiceLErreurPasse)
{
  ASSERT_TRUE(Image);
  // A client type no connected endpoint has: the provider's error.
  auto sansPair = NouveauRef<TGestionChiffrementAsymSecretChiffrementSymetriqueClient>(TRef<IFournisseurInterlocuteur>(Fournisseur.get()), 0x40);
  EXPECT_THROW(TGestionSecretChiffrementSymetrique::PourNouvelleBase(sansPair, SCC_CertificatConfigure), Exception);
  // The server no longer lists the service: the proxy lookup refuses.
  Image->GetListeProxies().SetProxy(IServiceChiffrementAsymSecretChiffrementSymetrique::IID, nullptr);
  EXPECT_THROW(AvecReponses(*Client, [&] { return TGestionSecretChiffrementSymetrique::PourNouvelleBase(Client, SCC_CertificatConfigure); }), EProxyNonRecense_GraveNePasIgnorer);
  EXPECT_EQ(Service->Appels(), 0);
}
