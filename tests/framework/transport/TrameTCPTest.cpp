#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/transport/TrameTCP.h"
#include "tests/framework/transport/BombeZlib.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace trame_tcp_test
{

namespace
{
std::span<const std::uint8_t> Octets(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

void Ecrire32(TBytes& o, std::size_t APosition, std::uint32_t v)
{
  std::memcpy(o.data() + APosition, &v, 4);  // little-endian host
}

// A frame around a body given by hand, uncompressed (compression byte ACompression).
TBytes Trame(const TBytes& ACorps, std::uint8_t ACompression = 3)
{
  const std::uint8_t entete[] = {5, 'K', 'o', 'v', 'a', 'l', 'i', 'n', ACompression, 0, 0, 0, 0};
  TBytes t(sizeof entete + ACorps.size());
  std::memcpy(t.data(), entete, sizeof entete);
  Ecrire32(t, 9, static_cast<std::uint32_t>(ACorps.size()));
  if (!ACorps.empty()) std::memcpy(t.data() + sizeof entete, ACorps.data(), ACorps.size());
  return t;
}

TBytes Corps(std::uint32_t AOrdre, std::int32_t AIdent, const TBytes& AParametres, std::uint8_t AFormat,
             std::uint8_t AVersion = 5)
{
  TBytes c = {AVersion, 'K', 'o', 'v', 'a', 'l', 'i', 'n', AFormat};
  TBytes champs(12);
  Ecrire32(champs, 0, AOrdre);
  Ecrire32(champs, 4, static_cast<std::uint32_t>(AIdent));
  Ecrire32(champs, 8, static_cast<std::uint32_t>(AParametres.size()));
  c.insert(c.end(), champs.begin(), champs.end());
  c.insert(c.end(), AParametres.begin(), AParametres.end());
  return c;
}

struct TDecodage
{
  bool Complet = false;
  TOrdreRecu Ordre;
  std::string Erreur;
  std::int64_t Restant = 0;
};

TDecodage Decoder(const TBytes& AFlux)
{
  TBufferDynamique file;
  file.Put(AFlux.data(), static_cast<std::int64_t>(AFlux.size()));
  TDecodage d;
  try
  {
    d.Complet = DecoderTrame(file, "{\"canal\":\"essai\"}", d.Ordre);
  }
  catch (const EMauvaisFormatEchangeDonneesException& e)
  {
    d.Erreur = e.Message();
    EXPECT_EQ(e.NomCanal(), "{\"canal\":\"essai\"}");
  }
  d.Restant = file.GetSize();
  return d;
}
}  // namespace

TEST(TrameTCP, EncodedOrdersDecodeBack)
{
  std::string hote = "<HOST>client</HOST>";
  TBytes trame = EncoderTrame(42, CM_ENVOYER_HOST, {Octets("</HOST>"), Octets("<HOST>client")});
  EXPECT_EQ(trame[8], 1);  // compressed
  TDecodage d = Decoder(trame);
  ASSERT_TRUE(d.Complet) << d.Erreur;
  EXPECT_EQ(d.Ordre.Ordre, CM_ENVOYER_HOST);
  EXPECT_EQ(d.Ordre.IdentConnexion, 42);
  EXPECT_TRUE(d.Ordre.ADispatcher);
  auto p = d.Ordre.Parametres();
  EXPECT_EQ(std::string(p.begin(), p.end()), hote);

  TBytes payload(1000, 0xAB);
  TBytes reseau = EncoderTrameOrdreReseau(7, 0x11, payload);
  EXPECT_EQ(reseau[8], 3);  // sent as it is
  EXPECT_EQ(reseau.size(), 13u + 21u + 14u + 1000u);
  d = Decoder(reseau);
  ASSERT_TRUE(d.Complet);
  TOrdreReseauRecu r = LireOrdreReseau(d.Ordre, "c");
  EXPECT_EQ(r.AutorisationsSpeciales, 0x11);
  EXPECT_TRUE(std::equal(r.Payload.begin(), r.Payload.end(), payload.begin(), payload.end()));
}

// Compressed bodies are exactly what a one-shot deflate at the default level gives, frame
// after frame on one thread: nothing of a previous body leaks into the next.
TEST(TrameTCP, CompressedBodiesMatchOneShotDeflate)
{
  std::string grand;
  for (int i = 0; grand.size() < 300000; ++i) grand += "<HOST>" + std::to_string(i * 7919 % 104729) + "</HOST>";
  std::string aleatoire(70000, '\0');
  std::uint32_t x = 12345;
  for (char& c : aleatoire) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  for (const std::string& texte : {std::string(), std::string("a"), grand, aleatoire, std::string("<HOST>x</HOST>"), grand})
  {
    const TBytes trame = EncoderTrame(7, CM_ENVOYER_HOST, {Octets(texte)});
    ASSERT_EQ(trame[8], 1);
    TBytes corps = Corps(CM_ENVOYER_HOST, 7, TBytes(texte.begin(), texte.end()), 1);
    uLongf taille = compressBound(static_cast<uLong>(corps.size()));
    TBytes attendu(taille);
    ASSERT_EQ(compress2(attendu.data(), &taille, corps.data(), static_cast<uLong>(corps.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    attendu.resize(taille);
    EXPECT_EQ(TBytes(trame.begin() + 13, trame.end()), attendu) << texte.size();
    TDecodage d = Decoder(trame);
    // A body beyond what a host record may carry is never inflated that far.
    if (texte.size() > TAILLE_MAX_HOST)
    {
      EXPECT_EQ(d.Erreur, "Taille erronée " + std::to_string(texte.size()) + " pour ordre CM_ENVOYER_HOST");
      continue;
    }
    ASSERT_TRUE(d.Complet) << d.Erreur;
    const auto p = d.Ordre.Parametres();
    EXPECT_EQ(std::string(p.begin(), p.end()), texte);
  }
}

TEST(TrameTCP, HeartbeatBodyIsTwentyOneBytes)
{
  TBytes trame = EncoderTrame(0, CM_HEARTBEAT);
  TBytes compresse(trame.begin() + 13, trame.end());
  TBytes corps(64);
  uLongf n = corps.size();
  ASSERT_EQ(uncompress(corps.data(), &n, compresse.data(), static_cast<uLong>(compresse.size())), Z_OK);
  EXPECT_EQ(n, 21u);
}

TEST(TrameTCP, FramesSplitAnywhereDecodeWhenTheirLastByteArrives)
{
  TBytes flux = EncoderTrame(1, CM_ENVOYER_HOST, {Octets("<HOST>un</HOST>")});
  TBytes deuxieme = EncoderTrameOrdreReseau(2, 0, TBytes(50, 1));
  flux.insert(flux.end(), deuxieme.begin(), deuxieme.end());
  for (std::size_t coupure = 0; coupure <= flux.size(); ++coupure)
  {
    TBufferDynamique file;
    file.Put(flux.data(), static_cast<std::int64_t>(coupure));
    std::vector<std::uint32_t> recus;
    TOrdreRecu o;
    while (DecoderTrame(file, "c", o)) recus.push_back(o.Ordre);
    file.Put(flux.data() + coupure, static_cast<std::int64_t>(flux.size() - coupure));
    while (DecoderTrame(file, "c", o)) recus.push_back(o.Ordre);
    EXPECT_EQ(recus, (std::vector<std::uint32_t>{CM_ENVOYER_HOST, CM_ENVOYER_OrdreReseau})) << "cut at " << coupure;
    EXPECT_TRUE(file.EstVide());
  }
}

TEST(TrameTCP, MalformedFramesEmptyTheQueueWithTheirReason)
{
  TBytes heartbeat = Corps(0, 0, {}, 1);
  TBytes maxi = Trame(heartbeat);
  Ecrire32(maxi, 9, 524288000);  // accepted: waits for the body
  TBytes tropLong = maxi;
  Ecrire32(tropLong, 9, 524288001);
  TBytes negatif = maxi;
  Ecrire32(negatif, 9, 0xFFFFFFFF);
  TBytes vide = Trame({});
  TBytes signatureCorps = Trame(Corps(0, 0, {}, 1));
  signatureCorps[13 + 3] = 'X';
  TBytes parametresCourts = Trame(Corps(0, 0, {}, 1));
  Ecrire32(parametresCourts, 13 + 17, 5);
  TBytes mauvaisFormat = Trame(Corps(0, 0, {}, 3));
  TBytes formatZero = Trame(Corps(0, 0, {}, 0, 9));
  TBytes zlibFaux = Trame(Corps(0, 0, {}, 1), 1);

  struct Cas
  {
    const char* Nom;
    TBytes Flux;
    bool Complet;
    const char* Erreur;
  };
  const Cas cas[] = {
      {"version 6", {6, 'K'}, false, "Version 6 non supportée"},
      {"bad signature", {5, 'K', 'o', 'v', 'a', 'l', 'i', 'x', 1}, false, "Signature inconnue \"78696C61766F4B00\""},
      {"length 524288000", maxi, false, ""},
      {"length 524288001", tropLong, false, "Exception (Taille erronée !) pendant le décodage de l'ordre"},
      {"negative length", negatif, false, "Exception (Taille erronée !) pendant le décodage de l'ordre"},
      {"zero length", vide, false, "Exception (Taille erronée !) pendant le décodage de l'ordre"},
      {"bad signature in the body", signatureCorps, false,
       "Exception (Mauvais format de paquet) pendant le décodage de l'ordre"},
      {"parameters past the body", parametresCourts, false,
       "Exception (Erreur de lecture du flux) pendant le décodage de l'ordre"},
      {"format 3 for a heartbeat", mauvaisFormat, false,
       "Exception (Mauvais format de paquet) pendant le décodage de l'ordre"},
      {"format 0, any version", formatZero, true, ""},
      {"not a zlib stream", zlibFaux, false, "Exception (Erreur zlib -3) pendant le décodage de l'ordre"},
  };
  for (const Cas& c : cas)
  {
    TDecodage d = Decoder(c.Flux);
    EXPECT_EQ(d.Complet, c.Complet) << c.Nom;
    EXPECT_EQ(d.Erreur, c.Erreur) << c.Nom;
    if (*c.Erreur)
    {
      EXPECT_EQ(d.Restant, 0) << c.Nom << ": the queue is emptied";
    }
  }
}

TEST(TrameTCP, CompressedNetworkOrderIsConsumedAndDropped)
{
  TBytes parametres(14, 0);
  TBytes corps = Corps(CM_ENVOYER_OrdreReseau, 3, parametres, 3);
  TBytes compresse(compressBound(static_cast<uLong>(corps.size())));
  uLongf n = compresse.size();
  compress2(compresse.data(), &n, corps.data(), static_cast<uLong>(corps.size()), Z_DEFAULT_COMPRESSION);
  compresse.resize(n);
  TDecodage d = Decoder(Trame(compresse, 1));
  ASSERT_TRUE(d.Complet);
  EXPECT_FALSE(d.Ordre.ADispatcher);
  EXPECT_EQ(d.Restant, 0);
}

TEST(TrameTCP, ParameterSizeRules)
{
  auto ordre = [](std::uint32_t code, std::size_t taille) {
    TOrdreRecu o;
    o.Ordre = code;
    o.Corps.assign(TAILLE_ENTETE_CORPS + taille, 0);
    o.DebutParametres = TAILLE_ENTETE_CORPS;
    o.TailleParametres = taille;
    return o;
  };
  struct Cas
  {
    const char* Nom;
    TOrdreRecu Ordre;
    bool Serveur;
    const char* Erreur;
  };
  TOrdreRecu reseauLong = ordre(CM_ENVOYER_OrdreReseau, 20);
  Ecrire32(reseauLong.Corps, TAILLE_ENTETE_CORPS + 10, 7);  // 7 > 20 - 14
  TOrdreRecu reseauCourt = ordre(CM_ENVOYER_OrdreReseau, 20);
  Ecrire32(reseauCourt.Corps, TAILLE_ENTETE_CORPS + 10, 2);
  const Cas cas[] = {
      {"heartbeat with parameters", ordre(0, 1), false, "Heart bit avec paramètres (taille paramètres = 1)"},
      {"heartbeat", ordre(0, 0), true, ""},
      {"host of 9 bytes", ordre(6, 9), false, "Taille erronée 9 pour ordre CM_ENVOYER_HOST"},
      {"host of 10 bytes", ordre(6, 10), false, ""},
      {"host of 102400 bytes", ordre(6, 102400), true, ""},
      {"host of 102401 bytes", ordre(6, 102401), true, "Taille erronée 102401 pour ordre CM_ENVOYER_HOST"},
      {"network order of 13 bytes", ordre(0x70003, 13), false, "Taille erronée 13 pour ordre CM_ENVOYER_OrdreReseau"},
      {"network payload past its block", reseauLong, false,
       "Taille erronée 20 pour ordre CM_ENVOYER_OrdreReseau (contenu de 7 octets)"},
      {"network payload inside its block", reseauCourt, false, ""},
      {"identifiers of 15 bytes", ordre(0x110002, 15), false, "Taille erronée 15 pour ordre CM_ENVOYER_IDENT_CONNEXION"},
      {"identifiers on a server", ordre(0x110002, 16), true, "Ordre réseau 0x110002 non trouvé"},
      {"identifier request on a client", ordre(0x110001, 24), false, "Ordre réseau 0x110001 non trouvé"},
      {"identifier request of 23 bytes", ordre(0x110001, 23), true,
       "Format invalide pour ordre CM_DEMANDER_IDENT_CONNEXION"},
      {"disconnection of 5 bytes", ordre(0x110004, 5), true,
       "Taille erronée 5 pour ordre CM_NOTIFDECONNEXIONCLIENTPASSERELLE"},
      {"unknown order", ordre(0x12345, 0), true, "Ordre réseau 0x12345 non trouvé"},
  };
  for (const Cas& c : cas)
  {
    std::string erreur;
    try
    {
      if (c.Serveur)
        VerifierParametresOrdre(c.Ordre, ORDRES_COTE_SERVEUR, "c");
      else
        VerifierParametresOrdre(c.Ordre, ORDRES_COTE_CLIENT, "c");
    }
    catch (const EMauvaisFormatEchangeDonneesException& e)
    {
      erreur = e.Message();
    }
    EXPECT_EQ(erreur, c.Erreur) << c.Nom;
  }
  EXPECT_EQ(LireOrdreReseau(reseauCourt, "c").Payload.size(), 2u);
}

TEST(TrameTCP, IdentifierBlocksRoundTrip)
{
  TypeParametresDemandeIdentConnexionAvecCanal demande;
  demande.IdentConnexionClient = 17;
  demande.AdresseIpClient = TAdresseSocketIPv4::Depuis(0x7F000001, 49400);
  demande.NomCanal = "{\"ip\":\"127.0.0.1\"}";
  TBytes bloc = EncoderDemandeIdentConnexion(demande);
  ASSERT_EQ(bloc.size(), 24u + demande.NomCanal.size());
  EXPECT_EQ(bloc[4], 2);                             // AF_INET
  EXPECT_EQ(bloc[6], 49400 >> 8);                    // port in network order
  EXPECT_EQ(bloc[8], 127);
  auto lu = LireDemandeIdentConnexion(bloc, "c");
  EXPECT_EQ(lu.IdentConnexionClient, 17);
  EXPECT_EQ(lu.AdresseIpClient.PortHote(), 49400);
  EXPECT_EQ(lu.AdresseIpClient.AdresseHote(), 0x7F000001u);
  EXPECT_EQ(lu.NomCanal, demande.NomCanal);
  bloc.push_back(0);  // one byte too many
  EXPECT_THROW(LireDemandeIdentConnexion(bloc, "c"), EMauvaisFormatEchangeDonneesException);

  TIdentsConnexion ids{1, -2, 3, 4};
  auto idsLus = LireIdentsConnexion(EncoderIdentsConnexion(ids));
  EXPECT_EQ(idsLus.IdentFinal, -2);
  EXPECT_EQ(idsLus.IdentSrvLicences, 4);
}

// A compressed body may inflate far beyond what a frame may carry (545 MB from 530 KB):
// only its header and what its order may carry are ever inflated. A heartbeat followed by
// the flood is read as a heartbeat (the bytes after the parameters are ignored anyway);
// one that claims the flood as its parameters is refused before any of it is inflated.
TEST(TrameTCP, InflatedBodiesAreCapped)
{
  TDecodage d = Decoder(BombeZlib(0, 520));
  ASSERT_TRUE(d.Complet) << d.Erreur;
  EXPECT_EQ(d.Ordre.Ordre, CM_HEARTBEAT);
  EXPECT_EQ(d.Ordre.Corps.size(), TAILLE_ENTETE_CORPS);
  d = Decoder(BombeZlib(520u << 20, 520));
  EXPECT_EQ(d.Erreur, "Heart bit avec paramètres (taille paramètres = 545259520)");
}

// The inflater is kept from one compressed body to the next: whatever the body before left
// in it (inflated only up to its cap, corrupt, or whole), the next one decodes alone.
TEST(TrameTCP, EachCompressedBodyInflatesFromACleanState)
{
  const std::string hote = "<HOST>client</HOST>";
  const TBytes valide = EncoderTrame(42, CM_ENVOYER_HOST, {Octets("</HOST>"), Octets("<HOST>client")});
  const TBytes avant[] = {BombeZlib(0, 520), Trame(Corps(0, 0, {}, 1), 1), valide};
  for (const TBytes& a : avant)
  {
    Decoder(a);
    TDecodage d = Decoder(valide);
    ASSERT_TRUE(d.Complet) << d.Erreur;
    auto p = d.Ordre.Parametres();
    EXPECT_EQ(std::string(p.begin(), p.end()), hote);
  }
}

// A length above the connection's bound is refused from the header alone: nothing of the
// body has to be there, and the queue is emptied.
TEST(TrameTCP, DeclaredLengthAboveTheBoundIsRefusedFromTheHeader)
{
  const std::uint8_t entete[] = {5, 'K', 'o', 'v', 'a', 'l', 'i', 'n', 1, 0x01, 0x00, 0x10, 0x00};  // 1 MiB + 1
  for (std::int32_t borne : {1048576, TAILLE_MAX_CORPS})
  {
    TBufferDynamique file;
    file.Put(entete, sizeof entete);
    TOrdreRecu o;
    try
    {
      EXPECT_FALSE(DecoderTrame(file, "c", o, {}, borne)) << borne;
      EXPECT_EQ(borne, TAILLE_MAX_CORPS);
      EXPECT_EQ(file.GetSize(), 13);  // waits for the body
    }
    catch (const EMauvaisFormatEchangeDonneesException& e)
    {
      EXPECT_EQ(borne, 1048576);
      EXPECT_EQ(e.Message(),
                "Exception (Taille 1048577 refusée : 1048576 octets au plus sur cette connexion) pendant le décodage de l'ordre");
      EXPECT_EQ(file.GetSize(), 0);
    }
  }
}

TEST(BufferDynamique, SaveRestoreAndCommit)
{
  TBufferDynamique f;
  f.Put("abc", 3);
  f.Put("defg", 4);
  f.Put("", 0);
  EXPECT_EQ(f.GetSize(), 7);
  char t[8] = {};
  f.Sauver();
  ASSERT_TRUE(f.Get(t, 5));
  EXPECT_EQ(std::string(t, 5), "abcde");
  EXPECT_FALSE(f.Get(t, 3));  // not enough: nothing read
  f.Restaurer();
  EXPECT_EQ(f.GetSize(), 7);
  f.Sauver();
  ASSERT_TRUE(f.Get(t, 4));
  f.ReInitSauvegarde();
  f.Restaurer();  // nothing saved any more
  EXPECT_EQ(f.GetSize(), 3);
  ASSERT_TRUE(f.Get(t, 3));
  EXPECT_EQ(std::string(t, 3), "efg");
  EXPECT_TRUE(f.EstVide());
}

// A block read whole lends its memory to the next copy: the bytes are the new ones,
// whatever the sizes before, and a restored read still finds the block it saved.
TEST(BufferDynamique, BlocReutiliseNeRendQueLesNouveauxOctets)
{
  TBufferDynamique f;
  std::uint8_t n = 0;
  for (const std::size_t taille : {5000u, 6000u, 4500u, 20000u, 4200u, 7000u})
  {
    std::vector<std::uint8_t> entree(taille);
    for (auto& o : entree) o = n++;
    ASSERT_TRUE(f.Put(entree.data(), static_cast<std::int64_t>(taille)));
    f.Sauver();
    std::vector<std::uint8_t> sortie(taille);
    ASSERT_TRUE(f.Get(sortie.data(), static_cast<std::int64_t>(taille / 2)));
    f.Restaurer();
    ASSERT_TRUE(f.Get(sortie.data(), static_cast<std::int64_t>(taille)));
    EXPECT_EQ(sortie, entree) << taille;
    EXPECT_TRUE(f.EstVide());
  }
  // Two blocks queued at once, the first taking the kept memory.
  std::vector<std::uint8_t> a(8000, 0xA1), b(9000, 0xB2), lus(17000);
  ASSERT_TRUE(f.Put(a.data(), 8000));
  ASSERT_TRUE(f.Put(b.data(), 9000));
  ASSERT_TRUE(f.Get(lus.data(), 17000));
  EXPECT_TRUE(std::equal(a.begin(), a.end(), lus.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), lus.begin() + 8000));
}
// A deep queue read a little at a time, with reads undone, more bytes queued behind and
// part of it sent on a socket: every byte comes out once, in order, against a plain string
// kept beside it (the blocks read leave the front of the queue in bulk, not one by one).
TEST(BufferDynamique, DeepQueueReadPiecemealKeepsOrder)
{
  int paire[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, paire), 0);
  TBufferDynamique f;
  std::string attendu;
  std::size_t suivant = 0;  // next byte of attendu to come out
  std::uint32_t graine = 12345;
  auto hasard = [&](std::uint32_t n) {
    graine = graine * 1103515245u + 12345u;
    return (graine >> 8) % n;
  };
  std::uint8_t compteur = 0;
  auto ajouter = [&](std::size_t taille) {
    TBytes bloc(taille);
    for (auto& o : bloc) o = compteur++;
    attendu.append(bloc.begin(), bloc.end());
    if (hasard(2) == 0)
      f.Put(std::move(bloc));
    else
      ASSERT_TRUE(f.Put(bloc.data(), static_cast<std::int64_t>(taille)));
  };
  auto lire = [&](std::size_t taille) {
    std::string lu(taille, '\0');
    ASSERT_TRUE(f.Get(lu.data(), static_cast<std::int64_t>(taille)));
    ASSERT_EQ(lu, attendu.substr(suivant, taille)) << suivant;
    suivant += taille;
  };
  for (int i = 0; i < 300; ++i) ajouter(1 + hasard(i % 7 == 0 ? 9000 : 300));
  for (int tour = 0; tour < 2000 && suivant < attendu.size(); ++tour)
  {
    const std::size_t reste = attendu.size() - suivant;
    const std::size_t n = std::min<std::size_t>(reste, 1 + hasard(700));
    switch (hasard(5))
    {
      case 0:
      {
        // A read undone, then done again.
        f.Sauver();
        const std::size_t avant = suivant;
        lire(n);
        f.Restaurer();
        suivant = avant;
        ASSERT_EQ(f.GetSize(), static_cast<std::int64_t>(attendu.size() - suivant));
        lire(n);
        break;
      }
      case 1:
        ajouter(1 + hasard(5000));
        break;
      case 2:
      {
        // What the socket takes leaves the queue.
        ASSERT_TRUE(f.EcrireSocket(paire[0]));
        char recu[65536];
        std::size_t pris = attendu.size() - suivant - static_cast<std::size_t>(f.GetSize());
        while (pris > 0)
        {
          const ssize_t r = ::recv(paire[1], recu, std::min(pris, sizeof recu), 0);
          ASSERT_GT(r, 0);
          ASSERT_EQ(std::string(recu, static_cast<std::size_t>(r)), attendu.substr(suivant, static_cast<std::size_t>(r)));
          suivant += static_cast<std::size_t>(r);
          pris -= static_cast<std::size_t>(r);
        }
        break;
      }
      default: lire(n);
    }
    ASSERT_EQ(f.GetSize(), static_cast<std::int64_t>(attendu.size() - suivant));
  }
  EXPECT_EQ(suivant, attendu.size());
  EXPECT_TRUE(f.EstVide());
  ::close(paire[0]);
  ::close(paire[1]);
}

// The network order's frame, by hand: the 48 bytes before the payload said apart give the
// same frame as the encoder, byte for byte, whatever the payload's size.
TEST(TrameTCP, NetworkOrderHeaderThenPayloadIsTheFrame)
{
  for (const std::size_t taille : {0u, 1u, 1000u, 70000u})
  {
    TBytes payload(taille);
    for (std::size_t i = 0; i < taille; ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 7);
    TBytes parametres(14);
    parametres[0] = 5;
    parametres[1] = 0;
    Ecrire32(parametres, 2, 7);
    Ecrire32(parametres, 6, 0x40000011);
    Ecrire32(parametres, 10, static_cast<std::uint32_t>(taille));
    parametres.insert(parametres.end(), payload.begin(), payload.end());
    const TBytes attendu = Trame(Corps(CM_ENVOYER_OrdreReseau, 7, parametres, 3), 3);
    EXPECT_EQ(EncoderTrameOrdreReseau(7, 0x40000011, payload), attendu) << taille;
    const auto entete = EnteteTrameOrdreReseau(7, 0x40000011, taille);
    TBytes parties(entete.begin(), entete.end());
    parties.insert(parties.end(), payload.begin(), payload.end());
    EXPECT_EQ(parties, attendu) << taille;
  }
  EXPECT_THROW(EnteteTrameOrdreReseau(1, 0, static_cast<std::size_t>(TAILLE_MAX_CORPS)), Exception);
}

// Bodies decoded into memory kept from one read to the next hold only their own frame,
// longer or shorter than the one before; past its bound the memory is not kept.
TEST(TrameTCP, ReusedBodyMemoryHoldsOnlyTheCurrentFrame)
{
  TBytes garde;
  TBufferDynamique file;
  std::vector<TBytes> recus;
  auto lire = [&](std::initializer_list<std::size_t> ATailles) {
    std::uint8_t n = 1;
    for (const std::size_t t : ATailles)
    {
      const TBytes trame = EncoderTrameOrdreReseau(3, 0, TBytes(t, n++));
      file.Put(trame.data(), static_cast<std::int64_t>(trame.size()));
    }
    DecoderOrdres(
        file, garde, ORDRES_COTE_CLIENT, {}, [] { return std::string("c"); },
        [&](const TOrdreRecu& AOrdre) {
          const TOrdreReseauRecu o = LireOrdreReseau(AOrdre, "c");
          recus.emplace_back(o.Payload.begin(), o.Payload.end());
          return true;
        });
  };
  lire({2000, 10, 300});
  lire({5});
  ASSERT_EQ(recus.size(), 4u);
  EXPECT_EQ(recus[0], TBytes(2000, 1));
  EXPECT_EQ(recus[1], TBytes(10, 2));
  EXPECT_EQ(recus[2], TBytes(300, 3));
  EXPECT_EQ(recus[3], TBytes(5, 1));
  EXPECT_GE(garde.capacity(), 2000u);  // kept for the next read
  lire({40000, 4});
  ASSERT_EQ(recus.size(), 6u);
  EXPECT_EQ(recus[4], TBytes(40000, 1));
  EXPECT_EQ(recus[5], TBytes(4, 2));
  EXPECT_LE(garde.capacity(), TAILLE_CORPS_GARDE);
  EXPECT_TRUE(file.EstVide());
}

// Frames queued in pieces join the block before them while it has room; with whole
// blocks between them and sends that stop anywhere, the socket gets every byte once, in
// order.
TEST(BufferDynamique, PiecesQueuedBehindOthersLeaveInOrder)
{
  int paire[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, paire), 0);
  int petit = 4096;
  ::setsockopt(paire[0], SOL_SOCKET, SO_SNDBUF, &petit, sizeof petit);
  TBufferDynamique f;
  TBytes attendu, recu;
  std::uint8_t n = 0;
  auto octets = [&](std::size_t ATaille) {
    TBytes b(ATaille);
    for (auto& o : b) o = n++;
    return b;
  };
  auto lireTout = [&] {
    std::uint8_t t[65536];
    for (;;)
    {
      const ssize_t k = ::recv(paire[1], t, sizeof t, MSG_DONTWAIT);
      if (k <= 0) return;
      recu.insert(recu.end(), t, t + k);
    }
  };
  for (int tour = 0; tour < 40; ++tour)
  {
    const TBytes a = octets(48), b = octets(static_cast<std::size_t>(tour * 97 % 3000)), c = octets(5);
    const std::span<const std::uint8_t> morceaux[] = {a, b, c};
    f.Put(morceaux);
    attendu.insert(attendu.end(), a.begin(), a.end());
    attendu.insert(attendu.end(), b.begin(), b.end());
    attendu.insert(attendu.end(), c.begin(), c.end());
    if (tour % 3 == 0)
    {
      TBytes entier = octets(777);
      attendu.insert(attendu.end(), entier.begin(), entier.end());
      f.Put(std::move(entier));
    }
    if (tour % 4 == 1)
    {
      ASSERT_TRUE(f.EcrireSocket(paire[0]));
      lireTout();
    }
  }
  for (int i = 0; i < 1000 && !f.EstVide(); ++i)
  {
    ASSERT_TRUE(f.EcrireSocket(paire[0]));
    lireTout();
  }
  lireTout();
  EXPECT_TRUE(f.EstVide());
  EXPECT_EQ(recu, attendu);
  ::close(paire[0]);
  ::close(paire[1]);
}
}  // namespace trame_tcp_test
