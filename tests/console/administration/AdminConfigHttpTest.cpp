// The host's HTTP server configuration without a machine-wide HTTP service: empty
// lists, changes refused with the message that sends the user to Windows, and what
// does not depend on the service (display order, SDDL texts, binding texts).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "console/administration/AdminConfigHttp.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
// Turns the outcome into text: the message of the Exception thrown by the action, or an empty
// string when it returns normally. Comparing with a non-empty expected message therefore also
// fails when nothing was thrown. A type not derived from Exception isn't caught here and fails the
// test by itself.
std::string MessageDe(const std::function<void()>& AAction)
{
  try
  {
    AAction();
    return {};
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
}
}  // namespace

TEST(AdminConfigHttp, SansServiceListesVidesEtChangementsRefuses)
{
  TAdminConfigHttp admin;
  EXPECT_TRUE(admin.SansSupportHttpApi());
  EXPECT_FALSE(admin.AccesRefuse());
  EXPECT_TRUE(admin.ListerReservationsUrl().empty());
  EXPECT_TRUE(admin.ListerLiaisonsCertificats().empty());
  EXPECT_FALSE(admin.PrefixeUrlDejaReserve("https://+:443/"));
  const std::string absent = LoadResString(AdminConfigHttp_RS_ServiceAbsent);
  const auto reservation = TypeReservationUrl::Create("https://+:443/", "D:(A;;GX;;;BU)");
  // Left as built, with no address, port or certificate: the message expected below is still that
  // of the absent service, not a complaint about the binding's content.
  TypeLiaisonCertificat liaison;
  EXPECT_EQ(MessageDe([&] { admin.CreerReservation(reservation); }), absent);
  EXPECT_EQ(MessageDe([&] { admin.SupprimerReservation(reservation); }), absent);
  EXPECT_EQ(MessageDe([&] { admin.CreerLiaisonCertificat(liaison); }), absent);
  EXPECT_EQ(MessageDe([&] { admin.SupprimerLiaisonCertificat(liaison); }), absent);
  // This check answers about the port instead of the service: the list of bindings is empty, so
  // port 443 has none and the message repeats the number asked for.
  EXPECT_EQ(MessageDe([&] { admin.VerifierLiaisonsCertificatsAveclePort(443); }),
            "Aucune liaison avec un certificat n'a été définie pour le port 443.");
}

TEST(AdminConfigHttp, OrdreDesReservations)
{
  // Given shuffled; HTTPS first, then "+", named hosts, "*", then port and path.
  const std::vector<std::string> attendu = {
      "https://+:443/", "https://+:443/kovalin/", "https://alpha.essai:443/", "https://beta.essai:443/",
      "https://beta.essai:8443/", "https://*:443/", "http://+:80/", "http://+:8080/", "http://alpha.essai:80/",
      "http://*:80/",
  };
  std::vector<TypeReservationUrl> liste;
  // Each index from 0 to 9 appears once, so the sorted list must hold the same ten prefixes. The
  // first one inserted, attendu[9], belongs at the very end.
  for (int i : {9, 3, 6, 0, 7, 5, 1, 8, 4, 2}) liste.push_back(TypeReservationUrl::Create(attendu[i], ""));
  TAdminConfigHttp::TrierListeReservationsUrl(liste);
  std::vector<std::string> obtenu;
  for (const auto& r : liste) obtenu.push_back(r.PrefixeUrl);
  EXPECT_EQ(obtenu, attendu);
  // Two equal wildcards are equal.
  EXPECT_EQ(TComparateurReservationsUrl::Compare(TypeReservationUrl::Create("http://*:80/", ""),
                                                 TypeReservationUrl::Create("http://*:80/", "D:")),
            0);
}

// Each readable entry gives one line, joined by CRLF with none after the last. A text that can't
// be read gives an empty string, not an exception. Without the "D:" part the answer is "Aucun
// droit", which differs from the empty text of a list without entries.
TEST(AdminConfigHttp, SddlEnClairParCas)
{
  struct Cas
  {
    const char* Sddl;
    const char* Attendu;
  };
  // GX reads as listening, GW as delegating, GA as both and GR as reading; A or D at the head of
  // the entry chooses "peut" or "ne peut". The mask 0x20000000 gives the same words as GX. Account
  // aliases come out as SIDs, so BU becomes S-1-5-32-545.
  const Cas cas[] = {
      {"D:(A;;GX;;;BU)", "S-1-5-32-545 peut écouter"},
      {"D:(A;;GR;;;WD)(D;;GW;;;S-1-5-21-1-2-3-1001)", "S-1-1-0 peut lire\r\nS-1-5-21-1-2-3-1001 ne peut pas déléguer"},
      {"D:(A;;GA;;;SY)(D;;GA;;;AN)(A;;GW;;;NS)(D;;GX;;;LS)(D;;GR;;;BA)",
       "S-1-5-18 peut écouter et déléguer\r\nS-1-5-7 ne peut ni écouter, ni déléguer\r\nS-1-5-20 peut déléguer\r\n"
       "S-1-5-19 ne peut pas écouter\r\nS-1-5-32-544 ne peut pas lire"},
      {"O:BAG:BA", "Aucun droit"},
      {"D:NO_ACCESS_CONTROL", "Droits illimités"},
      {"O:SYD:(A;;0x20000000;;;BU)S:", "S-1-5-32-545 peut écouter"},
      {"D:", ""},                       // an access list without entries
      {"D:(A;;GRGX;;;BU)", ""},         // not exactly one generic right
      {"D:(A;;FA;;;BU)", ""},           // a specific right
      {"D:(AU;;GX;;;BU)", ""},          // neither allowed nor denied
      {"D:(A;;GX;;;ZZ)", ""},           // an unknown account alias
      {"D:(A;;GX;;;BU", ""},            // unterminated entry
      {"texte", ""},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Sddl);
    EXPECT_EQ(TAdminConfigHttp::SddlEnClair(c.Sddl, false), c.Attendu);
    // The SDDL appended when asked, even after an unreadable text.
    EXPECT_EQ(TAdminConfigHttp::SddlEnClair(c.Sddl, true), std::string(c.Attendu) + "\r\n\r\nSDDL : " + c.Sddl);
  }
  const std::vector<TypeReservationUrl> reservations = {TypeReservationUrl::Create("http://+:80/", "D:(A;;GX;;;BU)"),
                                                        TypeReservationUrl::Create("http://+:81/", "O:BA")};
  // One text per reservation, in the order of the list: the second holds an owner but no access
  // list.
  EXPECT_EQ(TAdminConfigHttp::DroitsEnClair(reservations, false),
            (std::vector<std::string>{"S-1-5-32-545 peut écouter", "Aucun droit"}));
}

TEST(AdminConfigHttp, TextesDesLiaisons)
{
  outils::DossierTemporaire dossier;
  // Key sets are looked up under this temporary folder during the test, so those of the account
  // running it play no part.
  DefinirDossierJeuxClesPfx(dossier / "config");
  // Writes an IPv4 socket address straight into MasqueReseau. The port goes in network byte order,
  // as the sockaddr layout requires: 443 is 0x01BB and is stored as 01 then BB.
  auto ipv4 = [](const char* AAdresse, std::uint16_t APort) {
    TypeLiaisonCertificat l;
    auto* a = reinterpret_cast<sockaddr_in*>(&l.MasqueReseau);
    a->sin_family = AF_INET;
    a->sin_port = htons(APort);
    inet_pton(AF_INET, AAdresse, &a->sin_addr);
    return l;
  };
  auto ipv6 = [](const char* AAdresse, std::uint16_t APort) {
    TypeLiaisonCertificat l;
    auto* a = reinterpret_cast<sockaddr_in6*>(&l.MasqueReseau);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(APort);
    inet_pton(AF_INET6, AAdresse, &a->sin6_addr);
    return l;
  };
  struct Cas
  {
    const char* Nom;
    TypeLiaisonCertificat Liaison;
    const char* Hote;
    const char* Port;
  };
  // Both a host name and the wildcard address: the name must win over "Hôte par défaut pour IP
  // v4", while the port still comes from the address.
  TypeLiaisonCertificat sni = ipv4("0.0.0.0", 8443);
  sni.Hote = "relais.essai.local";
  Cas cas[] = {
      {"IPv4 par défaut", ipv4("0.0.0.0", 443), "Hôte par défaut pour IP v4", "443"},
      {"IPv4", ipv4("192.168.1.20", 443), "Masque réseau IP v4 : 192.168.1.20", "443"},
      {"IPv6 par défaut", ipv6("::", 443), "Hôte par défaut pour IP v6", "443"},
      {"IPv6", ipv6("fe80::1", 8443), "Masque réseau IP v6 : fe80::1", "8443"},
      {"nom d'hôte", sni, "relais.essai.local", "8443"},
      {"autre famille", TypeLiaisonCertificat{}, "Masque réseau invalide", ""},
  };
  for (auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // The last of the 20 thumbprint bytes, so the hexadecimal text in the expected message ends in
    // AB after zeros.
    c.Liaison.Sha1Certificat.Valeur[19] = 0xAB;
    // The texts checked next are computed from the address, the host name and the thumbprint, so
    // this call comes after all three are set.
    c.Liaison.MajChampsCalcules();
    EXPECT_EQ(c.Liaison.StrHote, c.Hote);
    EXPECT_EQ(c.Liaison.StrPortTcp, c.Port);
    EXPECT_EQ(c.Liaison.ObjetCertificat, "Certificat introuvable 00000000000000000000000000000000000000AB");
  }
  // The setting outlives the test, whereas the temporary folder goes away with it. Failed EXPECT
  // checks don't leave the function, so they don't prevent this reset.
  DefinirDossierJeuxClesPfx({});
}
