// The registry of published endpoints, lookups by function and subscriptions by function,
// on a relay-shaped pair of linked endpoints whose far sides are byte channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/peers/ChargementProxiesBases.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "framework/peers/AbonneurInterlocuteur.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "tests/framework/peers/IntermediaireOctets.h"

namespace
{
// The registry in the extension dictionary for the test's duration.
class Registre
{
public:
  Registre() : FGestionnaire(NouveauRef<TGestionnaireInterlocuteurs>())
  {
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(
        IGestionnaireInterlocuteurs::IID, static_cast<IGestionnaireInterlocuteurs*>(FGestionnaire.get()));
  }
  ~Registre()
  {
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    FGestionnaire->RetirerTout();
  }
  TGestionnaireInterlocuteurs& operator*() { return *FGestionnaire; }
  TGestionnaireInterlocuteurs* operator->() { return FGestionnaire.get(); }

private:
  TRef<TGestionnaireInterlocuteurs> FGestionnaire;
};

class TAbonneEssai : public TAbonneNotifCS
{
public:
  std::vector<std::string> Journal;

protected:
  void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override
  {
    char f[16];
    std::snprintf(f, sizeof f, "%X", static_cast<unsigned>(AInterlocuteur->GetFonctions()));
    Journal.push_back(std::string(AConnecte ? "+" : "-") + f);
  }
};

// The relay's shape: a client-facing endpoint (isolation on) and a server-facing one,
// linked; programs on the first's channels, the main server on the second's.
class PaireRelais : public ::testing::Test
{
protected:
  PaireRelais()
  {
    Clients = NouveauRef<TInterlocuteur>(0x820000, nullptr, nullptr, true);
    Attente = NouveauRef<TAttenteBloquante>(false);
    Connecteur = NouveauRef<TConnecteurEssai>(Attente.get(), 0x80);
    Serveur = NouveauRef<TInterlocuteur>(0x8054, Connecteur.get(), nullptr, false);
    ConnecterInterlocuteurs(Clients.get(), Serveur.get());
    (*RegistreEssai).Publier(Clients.get());
    (*RegistreEssai).Publier(Serveur.get());
  }
  ~PaireRelais() override
  {
    for (auto& c : Canaux) c->Delier();
    for (auto& e : Distants) e->SetRoutable(false);
  }
  // An endpoint of another process with mask AFonctions, behind AFace.
  TRef<TInterlocuteur> Distant(TInterlocuteur* AFace, std::int32_t AFonctions)
  {
    auto d = NouveauRef<TInterlocuteur>(AFonctions, nullptr, nullptr, false);
    TRef<TIntermediaireOctets> aller, retour;
    RelierParOctets(AFace, d.get(), aller, retour, "canal");
    AFace->DeclarerConnectesA(aller.get());
    d->DeclarerConnectesA(retour.get());
    Canaux.push_back(aller);
    Canaux.push_back(retour);
    Distants.push_back(d);
    return d;
  }
  TRef<IInterlocuteur> ImageDe(TInterlocuteur* AVu, TInterlocuteur* ADistant)
  {
    for (const auto& i : AVu->GetInterlocuteursConnectes())
      if (i->GetIdInterlocuteurOrig() == ADistant->GetIdentifiant()) return i;
    return nullptr;
  }

  Registre RegistreEssai;
  TRef<TAttenteBloquante> Attente;
  TRef<TConnecteurEssai> Connecteur;
  TRef<TInterlocuteur> Clients, Serveur;
  std::vector<TRef<TIntermediaireOctets>> Canaux;
  std::vector<TRef<TInterlocuteur>> Distants;
};
}  // namespace

TEST(GestionnaireInterlocuteurs, PublicationEtRecherche)
{
  Registre r;
  auto a = NouveauRef<TInterlocuteur>(256, nullptr, nullptr, false);
  auto b = NouveauRef<TInterlocuteur>(512, nullptr, nullptr, false);
  auto c = NouveauRef<TInterlocuteur>(768, nullptr, nullptr, false);
  r->Publier(a.get());
  r->Publier(b.get());
  try
  {
    r->Publier(c.get());
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Deux interlocuteurs ne peuvent pas être publiés pour les mêmes fonctions.");
  }
  EXPECT_EQ(TryGetInterlocuteurPublie(512).get(), static_cast<IInterlocuteur*>(b.get()));
  EXPECT_EQ(TryGetInterlocuteurPublie(768).get(), static_cast<IInterlocuteur*>(a.get())) << "the first in publication order";
  EXPECT_FALSE(TryGetInterlocuteurPublie(0)) << "mask 0 finds nothing";
  EXPECT_EQ(TryGetInterlocuteurAccessible(256, 512).get(), static_cast<IInterlocuteur*>(a.get()));
  // Withdrawing all closes their routing.
  r->RetirerTout();
  EXPECT_FALSE(a->EstRoutable());
  EXPECT_FALSE(TryGetInterlocuteurPublie(256));
  c->SetRoutable(false);
}

TEST(GestionnaireInterlocuteurs, SansRegistreRienNEstTrouve)
{
  EXPECT_FALSE(TryGetInterlocuteurPublie(1));
  EXPECT_FALSE(TryGetInterlocuteurAccessible(1, 2));
  for (auto f : {+[] { GetInterlocuteurPublie(1); }, +[] { GetInterlocuteurAccessible(1, 2); }})
  {
    try
    {
      f();
      ADD_FAILURE();
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Interlocuteur non trouvé.");
    }
  }
}

// A program behind the relay that claims the main server's function is not taken for it.
TEST_F(PaireRelais, UnProgrammeQuiSeDitServeurNEstPasLeServeur)
{
  auto faux = Distant(Clients.get(), 0x8);
  ASSERT_TRUE(ImageDe(Serveur.get(), faux.get())) << "the relay's server side sees the program";
  // The relay's lookup of the main server (8, through its server side 4) finds nothing.
  EXPECT_FALSE(TryGetInterlocuteurAccessible(0x8, 0x4));
  auto fournisseur = NouveauRef<TFournisseurInterlocuteurPublic>(0x4);
  EXPECT_FALSE(fournisseur->TryGetInterlocuteurAccessible(0x8));
  // The real one, behind the server side's own channel, is found.
  auto vrai = Distant(Serveur.get(), 0x8);
  TRef<IInterlocuteur> trouve = TryGetInterlocuteurAccessible(0x8, 0x4);
  ASSERT_TRUE(trouve);
  EXPECT_EQ(trouve->GetIdInterlocuteurOrig(), vrai->GetIdentifiant());
  EXPECT_EQ(TryGetInterlocuteurConnecte(Serveur.get(), 0x8).get(), trouve.get());
}

TEST_F(PaireRelais, AbonnementsParFonction)
{
  auto abonneur = NouveauRef<TAbonneurInterlocuteur>(Serveur.get());
  auto serveur = NouveauRef<TAbonneEssai>();
  auto zororo = NouveauRef<TAbonneEssai>();
  auto tous = NouveauRef<TAbonneEssai>();
  abonneur->Abonner(0x8, 0x4, serveur.get());
  abonneur->Abonner(0x20000, 0x4, zororo.get());
  abonneur->Abonner(0, 0x4, tous.get());
  // The published client side plays 0x20000: told at once.
  EXPECT_EQ(zororo->Journal, std::vector<std::string>{"+820000"});
  // A program claiming 8 behind the client side: nobody hears of it.
  Distant(Clients.get(), 0x8);
  EXPECT_TRUE(serveur->Journal.empty());
  // Behind the server side: 0x20001 reaches the 0x20000 entry, 0x1 does not; mask 0 hears all.
  Distant(Serveur.get(), 0x20001);
  Distant(Serveur.get(), 0x1);
  EXPECT_EQ(zororo->Journal, (std::vector<std::string>{"+820000", "+20001"}));
  EXPECT_EQ(tous->Journal, (std::vector<std::string>{"+20001", "+1"}));
  auto vrai = Distant(Serveur.get(), 0x8);
  EXPECT_EQ(serveur->Journal, std::vector<std::string>{"+8"});
  // A late subscriber hears at once, alone.
  auto tardif = NouveauRef<TAbonneEssai>();
  abonneur->Abonner(0x8, 0x4, tardif.get());
  EXPECT_EQ(tardif->Journal, std::vector<std::string>{"+8"});
  EXPECT_EQ(serveur->Journal.size(), 1u);
  // The main server's channel closes: told.
  TRef<TIntermediaireOctets> canal = Canaux[Canaux.size() - 2];
  Serveur->RetirerConnectes(Serveur->GetInfosConnectes(nullptr, false), canal.get());
  EXPECT_EQ(serveur->Journal, (std::vector<std::string>{"+8", "-8"}));
  // Detached: each hears of the endpoint it last saw connected; one that saw none, nothing.
  auto jamais = NouveauRef<TAbonneEssai>();
  abonneur->Abonner(0x40000, 0x4, jamais.get());
  abonneur->Detacher();
  EXPECT_EQ(zororo->Journal, (std::vector<std::string>{"+820000", "+20001", "-20001"}));
  EXPECT_TRUE(jamais->Journal.empty());
}

// ---------------------------------------------------------------------------
// Loading a partner's proxies.

namespace
{
class TEcouteChargement : public TObjetInterfacable, public virtual IAbonneChargementProxies
{
public:
  KV_INTERFACES(IAbonneChargementProxies)
  using Heritee = TObjetInterfacable;
  TEcouteChargement() : TObjetInterfacable(true) {}
  void SurChargementProxies(const TRef<IInterlocuteur>& AInterlocuteur) override { Charges.push_back(AInterlocuteur->GetFonctions()); }
  std::vector<std::int32_t> Charges;
};

class TJournalEssai : public TObjetInterfacable, public virtual IJournalException
{
public:
  KV_INTERFACES(IJournalException)
  using Heritee = TObjetInterfacable;
  TJournalEssai() : TObjetInterfacable(true) {}
  void EnregistrerException(const std::exception& E, const std::string& AContexte) override
  {
    Lignes.push_back(AContexte + ": " + E.what());
  }
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override { Lignes.push_back(AContexte + ": " + AMessage); }
  std::vector<std::string> Lignes;
};
}  // namespace

TEST_F(PaireRelais, ChargementDesProxiesDesBases)
{
  auto evenements = NouveauRef<TGestionGlobaleEvenements>();
  auto journal = NouveauRef<TJournalEssai>();
  auto ecoute = NouveauRef<TEcouteChargement>();
  evenements->GestionnaireInvocateursMultiples().InvocateurDe<IAbonneChargementProxies>().Abonner(
      static_cast<IAbonneChargementProxies*>(ecoute.get()), false);
  TChargementProxiesBases file(evenements.get(), journal.get());
  file.AjouterProxiesZororo(false);  // nothing plays 0x20000 behind 0x40000: nothing done
  file.AjouterProxiesBaseUti();
  // Each run ends once; without a loop, as soon as the partner answered.
  const auto charger = [&file] {
    std::vector<std::string> fins;
    file.ChargerProxiesBasesEx([&fins](std::exception_ptr AErreur) {
      try
      {
        if (AErreur) std::rethrow_exception(AErreur);
        fins.push_back("chargé");
      }
      catch (const Exception& e)
      {
        fins.push_back(e.Message());
      }
    });
    return fins;
  };
  // Mandatory and missing: the failure, journaled.
  EXPECT_EQ(charger(), std::vector<std::string>{"Interlocuteur non trouvé."});
  EXPECT_EQ(journal->Lignes, std::vector<std::string>{"TryChargerProxiesBases: Interlocuteur non trouvé."});

  // The user base behind the server side: loaded once, subscribers told once.
  auto base = Distant(Serveur.get(), 0x8);
  EXPECT_EQ(charger(), std::vector<std::string>{"chargé"});
  EXPECT_EQ(charger(), std::vector<std::string>{"chargé"});
  EXPECT_EQ(ecoute->Charges, std::vector<std::int32_t>{0x8});
  TRef<IInterlocuteur> image = TryGetInterlocuteurAccessible(0x8, 0x4);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->EstActif());
  // Client type 0x80: the verification service (all bits) but not the proxies service (top bit).
  EXPECT_TRUE(image->GetListeProxies().ProxyRecense(IServiceVerificationContraintesApplicatives::IID));
  EXPECT_FALSE(image->GetListeProxies().ProxyRecense(IServiceGestionProxies::IID));
}

TEST(ServiceGestionProxies, TableauxSelonLeTypeDeClient)
{
  auto i = NouveauRef<TInterlocuteur>(0, nullptr, nullptr, false);
  struct TGestionVide : public TObjetInterfacable, public virtual IGestionDonneesAnnexes
  {
    KV_INTERFACES(IGestionDonneesAnnexes)
    using Heritee = TObjetInterfacable;
    TGestionVide() : TObjetInterfacable(true) {}
    void EcrireDonneesAnnexes(IFormatter*, std::int32_t) override {}
    TRef<ITransactionBackendServices> LireDonneesAnnexes(IFormatter*, const TContexteAppel&) override { return nullptr; }
  };
  auto gestion = NouveauRef<TGestionVide>();
  i->SetGestionDonneesAnnexes(gestion.get());
  TRef<IServiceGestionProxies> service = i->GetListeProxies().Service<IServiceGestionProxies>();
  ASSERT_TRUE(service);
  struct Cas
  {
    std::uint32_t Type;
    std::size_t Proxies;
  };
  for (const Cas& c : {Cas{0, 0}, Cas{1, 1}, Cas{0x80000000u, 2}})
  {
    TypeTableauProxies proxies, notifications{nullptr};
    TRef<IGestionDonneesAnnexes> g;
    service->RecupererProxies(c.Type, proxies, g, notifications);
    EXPECT_EQ(proxies.size(), c.Proxies) << c.Type;
    EXPECT_TRUE(notifications.empty()) << c.Type;
    EXPECT_EQ(g.get(), static_cast<IGestionDonneesAnnexes*>(gestion.get())) << c.Type;
  }
  i->SetRoutable(false);
}
