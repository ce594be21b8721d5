// Channel frames of a communication service: the frame table read and written, the
// channel and default ciphers, loop-back, negotiated close, and the older peers' frame
// (version 3) against frames built here from the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/OctetsLE.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/IntermediaireServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_Chiffreur.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace intermediaire_service_communication_test
{

namespace
{
constexpr TypeCanal CANAL = 42;
const TGUID SOURCE = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
const TGUID CIBLE = TGUID::Parse("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
// Travels in clear at offset 20 of a version-3 frame, between the filler bytes and the cipher
// text.
const TGUID MARQUE_TRAME = TGUID::Parse("{7ADC2E09-730C-4963-8A5E-92A1C1D75FB8}");
// Opens the decrypted body of a version-3 request. Responses don't carry it; the flag byte at
// offset 16 tells the two apart.
const TGUID MARQUE_REQUETE = TGUID::Parse("{1776CAEA-EAFE-41E1-B08C-067413C03608}");
// The one closing reason expected for malformed frames of both versions, so a change of wording
// breaks two tests.
const std::string FORMAT = "Les données reçues ont un format incorrect";

// What the service does, recorded: sends, closes, loop-backs.
class TConnecteurCanalFactice : public TObjetInterfacable, public virtual IConnecteurServiceCommunication
{
public:
  KV_INTERFACES(IConnecteurInterlocuteur, IConnecteurServiceCommunication)
  using Heritee = TObjetInterfacable;
  // AVersion is what GetVersionTrame answers, and so which frame layout the channel under test
  // reads and writes: 14 or 3 here.
  explicit TConnecteurCanalFactice(std::int32_t AVersion) : TObjetInterfacable(true), FVersion(AVersion) {}
  bool GetConnecte() override { return true; }
  void Connecter(bool) override {}
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override { return nullptr; }
  TRef<IPointDAttacheCanauxCommunication> GetPointDAttache() override { return nullptr; }
  void SetPointDAttache(IPointDAttacheCanauxCommunication*) override {}
  std::int32_t GetVersionTrame() override { return FVersion; }
  TAbonnesServiceCommunication& GetAbonnes() override { return FAbonnes; }
  // No thread runs: the tests raise the events themselves through Recevoir, Envoye, FermetureCanal
  // and RendreDiffusions, so each effect can be checked as soon as the call returns.
  void DemarrerThread() override {}
  void EnvoyerDonnees(TypeCanal ACanal, const TBytes& ADonnees, std::int32_t AIdEchange) override
  {
    Envois.push_back({ACanal, ADonnees, AIdEchange});
  }
  void DiffuserParametre(TypeCanal ACanal, IInterface* AParametre) override
  {
    // The TRef keeps the parameter alive until RendreDiffusions hands it back, as the sender may
    // have let go of it by then.
    Diffusions.emplace_back(ACanal, TRef<IInterface>(AParametre));
  }
  void FermerCanal(TypeCanal ACanal, const std::string& ARaison) override { Fermetures.emplace_back(ACanal, ARaison); }
  void AuthentifierCanal(TypeCanal ACanal, bool AAuthentifie) override { Authentifications.emplace_back(ACanal, AAuthentifie); }

  // The thread's events, as the service delivers them.
  void Recevoir(TBytes ATrame)
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterReceptionDonnees(CANAL, ATrame); });
  }
  void Envoye(std::int32_t AIdEchange)
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterEnvoiDonnees(CANAL, AIdEchange); });
  }
  void FermetureCanal()
  {
    FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterFermetureCanal(CANAL); });
  }
  void RendreDiffusions()
  {
    // The list is moved out before delivery, so a subscriber that broadcasts again while being
    // served adds to a fresh list and doesn't disturb the loop. The clear puts the moved-from
    // vector in a known state.
    auto d = std::move(Diffusions);
    Diffusions.clear();
    for (auto& [c, p] : d)
      FAbonnes.PourChacun([&](IAbonneServiceCommunication& A) { A.TraiterDiffusionParametre(c, p.get()); });
  }

  struct TEnvoi
  {
    TypeCanal Canal;
    TBytes Donnees;
    std::int32_t Echange;
  };
  std::vector<TEnvoi> Envois;
  std::vector<std::pair<TypeCanal, std::string>> Fermetures;
  std::vector<std::pair<TypeCanal, bool>> Authentifications;
  std::vector<std::pair<TypeCanal, TRef<IInterface>>> Diffusions;

private:
  std::int32_t FVersion;
  TAbonnesServiceCommunication FAbonnes;
};

// Field order matters: Transmettre fills this by position with {S, C, E, F, D}.
struct TMessage
{
  TGUID Source, Cible;
  std::int32_t Echange, Autorisations;
  TBytes Corps;
};

// An endpoint that records what its channel hands it, and passes it on when asked.
class TInterlocuteurEnregistreur : public TInterlocuteur
{
public:
  TInterlocuteurEnregistreur() : TInterlocuteur(0, nullptr, nullptr, false) {}
  void Transmettre(IIntermediaire* AIntermediaire, const TGUID& S, const TGUID& C, std::int32_t E, std::int32_t F,
                   const TBytes& D) override
  {
    // Recorded before it is passed on, so the message is kept even if the base class throws.
    Recus.push_back({S, C, E, F, D});
    if (PasserOutre) TInterlocuteur::Transmettre(AIntermediaire, S, C, E, F, D);
  }
  std::vector<TMessage> Recus;
  bool PasserOutre = false;
};

class TAbonneErreurs : public TAbonneInterlocuteurBase
{
public:
  void SurErreur(IInterlocuteur*, const std::string& AMessage) override { Erreurs.push_back(AMessage); }
  std::vector<std::string> Erreurs;
};

TBytes Guid(const TGUID& G)
{
  // VersOctets writes through a bare pointer, so the 16 bytes must exist beforehand.
  TBytes b(16);
  G.VersOctets(b.data());
  return b;
}

TBytes Concat(std::initializer_list<TBytes> A)
{
  TBytes r;
  for (const auto& x : A) r.insert(r.end(), x.begin(), x.end());
  return r;
}

// The 16 bytes both versions start with, four little-endian words: version at 0, flags at 4,
// exchange at 8, length at 12. ALongueur is taken as given, which lets callers build frames that
// lie about their size.
TBytes Entete(std::int32_t AVersion, std::int32_t AFlags, std::int32_t AEchange, std::uint32_t ALongueur)
{
  TBytes b;
  AjouterU32LE(b, static_cast<std::uint32_t>(AVersion));
  AjouterU32LE(b, static_cast<std::uint32_t>(AFlags));
  AjouterU32LE(b, static_cast<std::uint32_t>(AEchange));
  AjouterU32LE(b, ALongueur);
  return b;
}

// A version-14 frame under the default cipher (or the given one).
TBytes Trame14(std::int32_t AFlags, const TBytes& AClair, IChiffreur* AChiffreur = nullptr, int ADecalageLongueur = 0)
{
  // The default cipher is a temporary that lives to the end of this full expression, so its raw
  // pointer stays valid during Chiffrer. Splitting the line would leave it dangling.
  const TBytes chiffre = (AChiffreur ? AChiffreur : CreerChiffreurCommunicationDefaut().get())->Chiffrer(AClair);
  // ADecalageLongueur falsifies only the announced length, never the bytes sent. The sum is done
  // in int so that -1 subtracts. The exchange is fixed at 9, which the reading test expects back.
  return Concat({Entete(14, AFlags, 9, static_cast<std::uint32_t>(static_cast<int>(chiffre.size()) + ADecalageLongueur)), chiffre});
}

// A version-3 frame as the older peer writes it.
TBytes Trame3(std::int32_t AFlags, bool AReponse, const TBytes& ACorps, std::uint8_t ABourrage = 0)
{
  // The length written below counts this cipher text alone, not the 20 bytes of response flag,
  // filler and mark that stand between the header and it.
  const TBytes chiffre = CreerChiffreurCommunicationDefaut()->Chiffrer(ACorps);
  TBytes t = Entete(3, AFlags, 5, static_cast<std::uint32_t>(chiffre.size()));
  t.push_back(AReponse ? 1 : 0);
  // ABourrage fills the three bytes after the response flag, so a test can show that the reader
  // ignores them.
  t.insert(t.end(), 3, ABourrage);
  return Concat({t, Guid(MARQUE_TRAME), chiffre});
}

class Canal : public ::testing::Test
{
protected:
  // Builds a fresh set of objects and may be called several times in a test. The error subscriber
  // is attached before the channel exists, so an error raised from its construction on is
  // recorded.
  void Ouvrir(std::int32_t AVersion)
  {
    FConnecteur = NouveauRef<TConnecteurCanalFactice>(AVersion);
    FInterlocuteur = NouveauRef<TInterlocuteurEnregistreur>();
    FAbonne = NouveauRef<TAbonneErreurs>();
    FInterlocuteur->GetAbonnes().Abonner(FAbonne.get());
    FIntermediaire = NouveauRef<TIntermediaireServiceCommunication>(FInterlocuteur.get(), FConnecteur.get(), CANAL, "canal 42");
  }
  ~Canal() override
  {
    // The channel is closed before its reference is dropped, while endpoint and connector still
    // exist. The null checks cover a test that never called Ouvrir.
    if (FIntermediaire) FIntermediaire->Fermer();
    FIntermediaire = nullptr;
    if (FInterlocuteur) FInterlocuteur->SetRoutable(false);
  }
  // Reason of the first closure. An empty string also means that no closure was recorded, so tests
  // pair it with Ouvert or the number of closures.
  std::string Fermeture() const { return FConnecteur->Fermetures.empty() ? std::string() : FConnecteur->Fermetures[0].second; }

  TRef<TConnecteurCanalFactice> FConnecteur;
  TRef<TInterlocuteurEnregistreur> FInterlocuteur;
  TRef<TAbonneErreurs> FAbonne;
  TRef<TIntermediaireServiceCommunication> FIntermediaire;
};
}  // namespace

TEST_F(Canal, LectureDeLaTrame14)
{
  const TBytes corps{1, 2, 3};
  const TBytes clair = Concat({corps, Guid(SOURCE), Guid(CIBLE)});
  const TBytes bonne = Trame14(AUT_ChiffrementParDefaut, clair);
  // One byte short of the 16-byte header.
  TBytes trame15(bonne.begin(), bonne.begin() + 15);
  struct TCas
  {
    const char* Nom;
    TBytes Trame;
    std::string Fermeture;  // empty: delivered, channel open
    std::size_t Longueur = 0;
  };
  // The clear text is body, source, target: 3 + 16 + 16 = 35 bytes for the good frame. A charge of
  // 31 can't hold both identifiers, while 32 holds them with an empty body. The two frames
  // ciphered under {9} lack AUT_ChiffrementParDefaut and the channel has no key: the notification
  // is dropped and the channel stays open, the request closes it. "?" asks for a closure whatever
  // its reason.
  const TCas cas[] = {
      {"bonne", bonne, "", corps.size()},
      {"15 octets", trame15, FORMAT},
      {"3 octets", TBytes{14, 0, 0}, FORMAT},
      {"longueur +1", Trame14(AUT_ChiffrementParDefaut, clair, nullptr, 1), FORMAT},
      {"longueur -1", Trame14(AUT_ChiffrementParDefaut, clair, nullptr, -1), FORMAT},
      {"charge de 31", Trame14(AUT_ChiffrementParDefaut, TBytes(31, 7)), FORMAT},
      {"charge de 32: corps vide", Trame14(AUT_ChiffrementParDefaut, Concat({Guid(SOURCE), Guid(CIBLE)})), "", 0},
      {"notification sans clé: ignorée", Trame14(AUT_Notification, TBytes(48, 1), CreerChiffreurCommunication({9}).get()), ""},
      {"requête sans clé", Trame14(AUT_Requete, clair, CreerChiffreurCommunication({9}).get()), "Clé de chiffrement non définie."},
      {"version 3 sur un canal 14", Trame3(AUT_Requete, false, Concat({Guid(MARQUE_REQUETE), corps})), FORMAT},
      {"indéchiffrable", Concat({Entete(14, AUT_ChiffrementParDefaut, 9, 16), TBytes(16, 3)}), "?"},
  };
  for (const auto& c : cas)
  {
    // Each case needs a new channel, since a refused frame closes the one it came by.
    Ouvrir(14);
    FConnecteur->Recevoir(c.Trame);
    if (c.Fermeture.empty())
    {
      EXPECT_TRUE(FIntermediaire->Ouvert()) << c.Nom;
      EXPECT_TRUE(FConnecteur->Fermetures.empty()) << c.Nom;
      // The dropped notification is recognised by the start of its name in the table; renaming
      // that case would make the test wait for a delivery.
      const bool notification = std::string(c.Nom).rfind("notification", 0) == 0;
      // ASSERT rather than EXPECT, because Recus[0] is read just below.
      ASSERT_EQ(FInterlocuteur->Recus.size(), notification ? 0u : 1u) << c.Nom;
      if (!notification)
      {
        EXPECT_EQ(FInterlocuteur->Recus[0].Source, SOURCE) << c.Nom;
        EXPECT_EQ(FInterlocuteur->Recus[0].Cible, CIBLE) << c.Nom;
        EXPECT_EQ(FInterlocuteur->Recus[0].Echange, 9) << c.Nom;
        EXPECT_EQ(FInterlocuteur->Recus[0].Corps.size(), c.Longueur) << c.Nom;
      }
    }
    else
    {
      EXPECT_FALSE(FIntermediaire->Ouvert()) << c.Nom;
      ASSERT_EQ(FConnecteur->Fermetures.size(), 1u) << c.Nom;
      EXPECT_EQ(FConnecteur->Fermetures[0].first, CANAL);
      if (c.Fermeture != "?")
      {
        EXPECT_EQ(Fermeture(), c.Fermeture) << c.Nom;
      }
      EXPECT_TRUE(FInterlocuteur->Recus.empty()) << c.Nom;
    }
    // Same teardown as the fixture's destructor, which only sees the objects of the last case.
    FIntermediaire->Fermer();
    FInterlocuteur->SetRoutable(false);
  }
}

TEST_F(Canal, EcritureDeLaTrame14SousLaCleDuCanalOuParDefaut)
{
  Ouvrir(14);
  const TBytes corps{5, 6, 7, 8};
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 77, AUT_Requete | AUT_ChiffrementParDefaut, corps);
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  const TBytes& t = FConnecteur->Envois[0].Donnees;
  EXPECT_EQ(FConnecteur->Envois[0].Echange, 77);
  // Guards the fixed-offset reads below, the last of which ends at byte 16.
  ASSERT_GE(t.size(), 16u);
  EXPECT_EQ(LireI32LE(t.data()), 14);
  EXPECT_EQ(LireI32LE(t.data() + 4), AUT_Requete | AUT_ChiffrementParDefaut);
  EXPECT_EQ(LireI32LE(t.data() + 8), 77);
  // The length covers the cipher text only, so the total is 16 more.
  EXPECT_EQ(LireU32LE(t.data() + 12), t.size() - 16);
  EXPECT_EQ(CreerChiffreurCommunicationDefaut()->Dechiffrer(std::span(t).subspan(16)), Concat({corps, Guid(SOURCE), Guid(CIBLE)}));

  // Without a channel key a request cannot leave; with one it leaves under it.
  EXPECT_THROW(FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 1, AUT_Requete, corps), Exception);
  // A notification needing the key is dropped meanwhile.
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 1, AUT_Notification | AUT_CleCanal, corps);
  // Still one: neither the refused request nor the dropped notification reached the connector.
  EXPECT_EQ(FConnecteur->Envois.size(), 1u);
  FIntermediaire->SetCleCanal({4, 4});
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 2, AUT_Requete, corps);
  ASSERT_EQ(FConnecteur->Envois.size(), 2u);
  // A second cipher built from the same key bytes reads the frame, so nothing but the key has to
  // be shared by the two sides.
  EXPECT_EQ(CreerChiffreurCommunication({4, 4})->Dechiffrer(std::span(FConnecteur->Envois[1].Donnees).subspan(16)),
            Concat({corps, Guid(SOURCE), Guid(CIBLE)}));
  // Empty key bytes remove the key.
  FIntermediaire->SetCleCanal({});
  EXPECT_THROW(FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 3, AUT_Requete, corps), Exception);
  // The key comes with a login and goes with a logout: the channel's bounds follow.
  EXPECT_EQ(FConnecteur->Authentifications,
            (std::vector<std::pair<TypeCanal, bool>>{{CANAL, true}, {CANAL, false}}));
}

TEST_F(Canal, RebouclageApresLesTramesEnAttente)
{
  Ouvrir(14);
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 3, AUT_Rebouclage | AUT_Reponse | AUT_ChiffrementParDefaut, TBytes{1});
  // The loop-back goes through DiffuserParametre instead of EnvoyerDonnees, and the endpoint gets
  // nothing until the service hands the parameter back.
  EXPECT_TRUE(FConnecteur->Envois.empty());
  ASSERT_EQ(FConnecteur->Diffusions.size(), 1u);
  EXPECT_TRUE(FInterlocuteur->Recus.empty());
  FConnecteur->RendreDiffusions();
  ASSERT_EQ(FInterlocuteur->Recus.size(), 1u);
  const TMessage& m = FInterlocuteur->Recus[0];
  // Source and target are swapped: what SOURCE sent to CIBLE returns as coming from CIBLE.
  EXPECT_EQ(m.Source, CIBLE);
  EXPECT_EQ(m.Cible, SOURCE);
  EXPECT_EQ(m.Echange, 3);
  // The loop-back flag is removed on the way; the other two are kept.
  EXPECT_EQ(m.Autorisations, AUT_Reponse | AUT_ChiffrementParDefaut);
  EXPECT_EQ(m.Corps, TBytes{1});
}

TEST_F(Canal, FermetureNegocieeApresSonEnvoi)
{
  Ouvrir(14);
  // One frame is received first, which keeps this test apart from the channel closed without
  // receiving anything, reported as a rejection.
  FConnecteur->Recevoir(Trame14(AUT_ChiffrementParDefaut, Concat({Guid(SOURCE), Guid(CIBLE)})));
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 12, AUT_FermetureNegociee | AUT_ChiffrementParDefaut, TBytes(20, 0));
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  // The caller's exchange 12 is replaced by -1 as the send identifier. The channel closes only
  // when the send of -1 is confirmed, so the closing frame leaves first.
  EXPECT_EQ(FConnecteur->Envois[0].Echange, -1);
  EXPECT_TRUE(FIntermediaire->Ouvert());
  FConnecteur->Envoye(12);  // another exchange: nothing
  EXPECT_TRUE(FIntermediaire->Ouvert());
  FConnecteur->Envoye(-1);
  EXPECT_FALSE(FIntermediaire->Ouvert());
  EXPECT_EQ(Fermeture(), "Fermeture négociée du canal de communication.");
  try
  {
    FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 13, AUT_Requete | AUT_ChiffrementParDefaut, TBytes{});
    // Reached only if Transmettre didn't throw.
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Le canal de communication a été fermé.");
  }
  // A withdrawal on a closed channel is no error.
  FIntermediaire->Transmettre(nullptr, SOURCE, CIBLE, 0, AUT_RetraitConnectes | AUT_ChiffrementParDefaut, TBytes{});
  EXPECT_TRUE(FAbonne->Erreurs.empty());
}

TEST_F(Canal, FermeSansRienRecevoirRejeteParLeProcessusDistant)
{
  Ouvrir(14);
  FConnecteur->FermetureCanal();
  EXPECT_FALSE(FIntermediaire->Ouvert());
  ASSERT_EQ(FAbonne->Erreurs.size(), 1u);
  EXPECT_EQ(FAbonne->Erreurs[0],
            "Le processus distant a rejeté la connexion (le canal de communication a été ouvert et fermé aussitôt).");
  // Closing also removes the channel from the connector's subscribers, so later events no longer
  // reach it.
  EXPECT_EQ(FConnecteur->GetAbonnes().Nombre(), 0u);
}

// The older peer: frames built from the table, no declaration ever written.
TEST_F(Canal, Version3FaceAUnAncienPair)
{
  Ouvrir(3);
  // The base class has to process what the channel hands over during the declaration, as Route is
  // asked about the old peer below.
  FInterlocuteur->PasserOutre = true;
  // The endpoint declares itself: nothing is written, the old peer shows as one endpoint.
  FInterlocuteur->DeclarerConnectesA(FIntermediaire.get());
  EXPECT_TRUE(FConnecteur->Envois.empty());
  // Version-3 frames carry no source or target, so the channel supplies an identifier that stands
  // for the old peer.
  const TGUID ancien = FIntermediaire->IdPairAncien();
  EXPECT_FALSE(ancien.EstNul());
  EXPECT_TRUE(FInterlocuteur->Route(ancien));
  FInterlocuteur->PasserOutre = false;
  // Starts the count afresh for the Recus indices used below.
  FInterlocuteur->Recus.clear();

  // A request leaves with the request mark in front of its body.
  const TBytes requete{9, 8, 7, 6};
  FIntermediaire->Transmettre(nullptr, FInterlocuteur->GetIdentifiant(), ancien, 4, AUT_Requete, requete);
  // Unlike version 14, a request without key or AUT_ChiffrementParDefaut isn't refused here: it
  // leaves under the default cipher.
  ASSERT_EQ(FConnecteur->Envois.size(), 1u);
  const TBytes& t = FConnecteur->Envois[0].Donnees;
  // 16 of header, 1 response flag, 3 filler and 16 of mark make 36 bytes before the cipher text.
  ASSERT_GE(t.size(), 36u);
  EXPECT_EQ(LireI32LE(t.data()), 3);
  EXPECT_EQ(LireI32LE(t.data() + 8), 4);
  EXPECT_EQ(LireU32LE(t.data() + 12), t.size() - 36);
  EXPECT_EQ(t[16], 0);
  EXPECT_EQ(TGUID::DepuisOctets(t.data() + 20), MARQUE_TRAME);
  EXPECT_EQ(CreerChiffreurCommunicationDefaut()->Dechiffrer(std::span(t).subspan(36)), Concat({Guid(MARQUE_REQUETE), requete}));

  // A response: [status][length][payload] leaves as [length][status][3 filler][payload].
  FIntermediaire->Transmettre(nullptr, FInterlocuteur->GetIdentifiant(), ancien, 4, AUT_Reponse, TBytes{2, 3, 0, 0, 0, 0xA, 0xB, 0xC});
  ASSERT_EQ(FConnecteur->Envois.size(), 2u);
  const TBytes& r = FConnecteur->Envois[1].Donnees;
  EXPECT_EQ(r[16], 1);
  const TBytes corpsR = CreerChiffreurCommunicationDefaut()->Dechiffrer(std::span(r).subspan(36));
  // Status 2, length 3 and payload A B C become 4 + 1 + 3 + 3 = 11 bytes. The filler at 5 to 7 is
  // left unchecked.
  ASSERT_EQ(corpsR.size(), 11u);
  EXPECT_EQ(TBytes(corpsR.begin(), corpsR.begin() + 5), (TBytes{3, 0, 0, 0, 2}));
  EXPECT_EQ(TBytes(corpsR.begin() + 8, corpsR.end()), (TBytes{0xA, 0xB, 0xC}));
  // Four bytes can't hold the status and the four-byte length, so the response can't be
  // rearranged. A control message is refused as well.
  EXPECT_THROW(FIntermediaire->Transmettre(nullptr, SOURCE, ancien, 4, AUT_Reponse, TBytes{1, 2, 3, 4}), Exception);
  EXPECT_THROW(FIntermediaire->Transmettre(nullptr, SOURCE, ancien, 4, AUT_Controle, TBytes{}), Exception);

  // The old peer answers the last request's source, whatever its filler bytes hold.
  FConnecteur->Recevoir(Trame3(0, true, TBytes{2, 0, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0x55, 0x66}, 0x77));
  ASSERT_EQ(FInterlocuteur->Recus.size(), 1u);
  EXPECT_EQ(FInterlocuteur->Recus[0].Source, ancien);
  EXPECT_EQ(FInterlocuteur->Recus[0].Cible, FInterlocuteur->GetIdentifiant());
  // The frame's flags were 0: the kind of message comes from the response byte, and the default
  // cipher flag is added.
  EXPECT_EQ(FInterlocuteur->Recus[0].Autorisations, AUT_Reponse | AUT_ChiffrementParDefaut);
  // The reverse rearrangement: length 2, status 1, three 0xEE and 55 66 come out as status 1,
  // length 2, 55 66.
  EXPECT_EQ(FInterlocuteur->Recus[0].Corps, (TBytes{1, 2, 0, 0, 0, 0x55, 0x66}));
  // Its requests reach the endpoint it was opened for, without the mark.
  FConnecteur->Recevoir(Trame3(0, false, Concat({Guid(MARQUE_REQUETE), requete})));
  ASSERT_EQ(FInterlocuteur->Recus.size(), 2u);
  EXPECT_EQ(FInterlocuteur->Recus[1].Cible, FInterlocuteur->GetIdentifiant());
  EXPECT_EQ(FInterlocuteur->Recus[1].Autorisations, AUT_Requete | AUT_ChiffrementParDefaut);
  EXPECT_EQ(FInterlocuteur->Recus[1].Corps, requete);
  EXPECT_TRUE(FIntermediaire->Ouvert());
}

TEST_F(Canal, Version3MalFormeeFermeLeCanal)
{
  const TBytes bonne = Trame3(0, false, Concat({Guid(MARQUE_REQUETE), TBytes{1}}));
  TBytes longueur = bonne;
  // Flips the lowest bit of the announced length at offset 12, making it wrong by one.
  longueur[12] ^= 1;
  // Each case misses a limit: 35 bytes cut the frame mark's last byte, 15 are too few for the
  // request mark, and 4 hold a response's length without its status. The last has a version other
  // than the channel's.
  const std::vector<std::pair<const char*, TBytes>> cas = {
      {"35 octets", TBytes(bonne.begin(), bonne.begin() + 35)},
      {"longueur fausse", longueur},
      {"requête de 15 octets", Trame3(0, false, TBytes(15, 0))},
      {"réponse de 4 octets", Trame3(0, true, TBytes(4, 0))},
      {"version 14 sur un canal 3", Trame14(AUT_ChiffrementParDefaut, TBytes(40, 0))},
  };
  for (const auto& [nom, trame] : cas)
  {
    Ouvrir(3);
    FConnecteur->Recevoir(trame);
    EXPECT_FALSE(FIntermediaire->Ouvert()) << nom;
    EXPECT_EQ(Fermeture(), FORMAT) << nom;
    FIntermediaire->Fermer();
    FInterlocuteur->SetRoutable(false);
  }
}
}  // namespace intermediaire_service_communication_test
