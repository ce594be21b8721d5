// The auto-configuration address read from DHCP lease files, as each client writes them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "framework/http/BailsDhcp.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
// 2026-12-15 12:00:00 UTC
constexpr std::time_t Maintenant = 1797336000;
// The address that the valid leases below carry, whichever notation they use.
constexpr const char* Url = "http://wpad.ecole.test/wpad.dat";

// Builds one complete dhclient lease around the given option line. The default expiry lies far
// beyond Maintenant, so a case is expired only when it says so.
std::string BailDhclient(const std::string& AOption, const std::string& AExpiration = "4 2100/01/01 00:00:00",
                         const std::string& AInterface = "eth0")
{
  return "lease {\n  interface \"" + AInterface + "\";\n  fixed-address 192.0.2.10;\n"
         "  option subnet-mask 255.255.255.0;\n" + AOption + "\n  option domain-name \"ecole.test\";\n"
         "  renew 2 2026/12/15 11:00:00;\n  expire " + AExpiration + ";\n}\n";
}

// Sets the file's times explicitly, so that which lease is newest depends on the test and not on
// how fast the files were written.
void Dater(const std::string& AChemin, std::time_t AQuand)
{
  // Access time first, then modification time.
  utimbuf t{AQuand, AQuand};
  ::utime(AChemin.c_str(), &t);
}
}  // namespace

TEST(BailsDhcp, AdresseDeChaqueFormeDeBail)
{
  const std::string hexa = "687474703a2f2f777061642e65636f6c652e746573742f777061642e646174";  // Url
  std::string hexaDeuxPoints;
  // Puts a colon between bytes but not before the first one: "6874" becomes "68:74".
  for (std::size_t i = 0; i < hexa.size(); i += 2) hexaDeuxPoints += (i ? ":" : "") + hexa.substr(i, 2);
  std::string majuscules = hexa;
  // The cast to unsigned char is required because toupper is undefined for negative values other
  // than EOF.
  for (char& c : majuscules) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct TCas
  {
    const char* Nom;
    std::string Texte;
    // When the lease file was written. The dhclient cases pass 0 since their text holds an
    // absolute expiry; the systemd-networkd form gives a duration that counts from this time.
    // Written 60 s ago with LIFETIME=3600, a lease has 3540 s left; written 7200 s ago, it ended
    // 3600 s ago.
    std::time_t Ecrit;
    // Empty when no usable address is found, whether the lease is expired, malformed or lacks the
    // option, or the address is refused.
    std::string Attendue;
  } cas[] = {
      {"dhclient, option declared as text", BailDhclient("  option wpad \"" + std::string(Url) + "\";"), 0, Url},
      {"dhclient, undeclared option as text", BailDhclient("  option unknown-252 \"" + std::string(Url) + "\";"), 0,
       Url},
      {"dhclient, ending NUL written as octal", BailDhclient("  option wpad \"" + std::string(Url) + "\\000\";"), 0,
       Url},
      {"dhclient, undeclared option in hexadecimal with its NUL",
       BailDhclient("  option unknown-252 " + hexaDeuxPoints + ":0;"), 0, Url},
      {"dhclient, expiry in epoch form", BailDhclient("  option wpad \"" + std::string(Url) + "\";", "epoch 4102444800"),
       0, Url},
      {"dhclient, lease that never expires", BailDhclient("  option wpad \"" + std::string(Url) + "\";", "never"), 0, Url},
      {"dhclient, expired lease", BailDhclient("  option wpad \"" + std::string(Url) + "\";", "1 2026/12/14 00:00:00"),
       0, ""},
      {"dhclient, the last lease of the interface has none",
       BailDhclient("  option wpad \"" + std::string(Url) + "\";") + BailDhclient(""), 0, ""},
      {"dhclient, another interface's lease still counts",
       BailDhclient("  option wpad \"" + std::string(Url) + "\";", "never", "eth1") + BailDhclient(""), 0, Url},
      {"dhclient, the newest lease of two interfaces",
       BailDhclient("  option wpad \"http://ancien.test/wpad.dat\";", "never", "eth1") +
           BailDhclient("  option wpad \"" + std::string(Url) + "\";"),
       0, Url},
      {"dhclient, address-only lease for IPv6 ignored",
       "lease6 {\n  interface \"eth0\";\n  option dhcp6.name-servers 2001:db8::1;\n}\n", 0, ""},
      {"systemd-networkd", "# This is private data. Do not parse.\nADDRESS=192.0.2.10\nLIFETIME=3600\nOPTION_252=" + hexa +
                               "00\n",
       Maintenant - 60, Url},
      {"systemd-networkd, upper-case digits", "ADDRESS=192.0.2.10\nOPTION_252=" + majuscules + "\n", Maintenant, Url},
      {"systemd-networkd, lease older than its lifetime", "LIFETIME=3600\nOPTION_252=" + hexa + "\n", Maintenant - 7200,
       ""},
      {"systemd-networkd, no option 252", "ADDRESS=192.0.2.10\nOPTION_224=00\n", Maintenant, ""},
      {"odd number of hexadecimal digits", "OPTION_252=" + hexa.substr(1) + "\n", Maintenant, ""},
      {"address of another scheme", BailDhclient("  option wpad \"file:///etc/passwd\";"), 0, ""},
      {"address with a space", BailDhclient("  option wpad \"http://a.test/x y.dat\";"), 0, ""},
      {"address with a control character", BailDhclient("  option wpad \"http://a.test/\\001.dat\";"), 0, ""},
      {"unterminated string", "lease {\n  interface \"eth0\";\n  option wpad \"http://a.test/w.dat;\n", 0, ""},
      {"empty file", "", Maintenant, ""},
  };
  // For dhclient, a later lease replaces an earlier one of the same interface only. An eth0 lease
  // with the option followed by one without gives nothing, while an eth1 lease keeps its address
  // when an eth0 lease without one follows. If both interfaces have an address, the later lease in
  // the text wins.
  for (const auto& c : cas) EXPECT_EQ(UrlWpadDuBailDhcp(c.Texte, c.Ecrit, Maintenant), c.Attendue) << c.Nom;
}

TEST(BailsDhcp, BailLePlusRecentDesTroisClients)
{
  outils::DossierTemporaire d;
  // Creates the directory and returns its path, so each client has its own place as on a real
  // system.
  const auto dossier = [&](const char* ANom) {
    std::filesystem::create_directories(d.Chemin() / ANom);
    return (d.Chemin() / ANom).string();
  };
  const std::string dhclient = dossier("dhcp"), networkd = dossier("netif"), nm = dossier("nm");
  // The last directory is never created: a client that is not installed must be passed over
  // without an error.
  const std::vector<std::string> dossiers = {dhclient, networkd, nm, d / "absent"};
  EXPECT_EQ(UrlWpadDesBailsDhcp(dossiers, Maintenant), "") << "no lease";

  outils::EcrireTexte(dhclient + "/dhclient.eth0.leases", BailDhclient("  option wpad \"http://dhclient.test/w.dat\";"));
  // The three leases are dated 300, 200 and 100 s before Maintenant, so each new file is more
  // recent than the previous ones and must take over.
  Dater(dhclient + "/dhclient.eth0.leases", Maintenant - 300);
  EXPECT_EQ(UrlWpadDesBailsDhcp(dossiers, Maintenant), "http://dhclient.test/w.dat");

  // systemd-networkd names its leases by the interface's index; a newer lease wins.
  outils::EcrireTexte(networkd + "/2", "LIFETIME=86400\nOPTION_252=687474703a2f2f6e6574776f726b642e746573742f772e646174\n");
  // Its age of 200 s is well within the lifetime of 86400 s, so the lease is still valid.
  Dater(networkd + "/2", Maintenant - 200);
  EXPECT_EQ(UrlWpadDesBailsDhcp(dossiers, Maintenant), "http://networkd.test/w.dat");

  // NetworkManager's internal client writes the same form under its own name.
  outils::EcrireTexte(nm + "/internal-0b6c-eth0.lease", "OPTION_252=687474703a2f2f6e6d2e746573742f772e646174\n");
  // This lease has no LIFETIME line and is accepted all the same.
  Dater(nm + "/internal-0b6c-eth0.lease", Maintenant - 100);
  EXPECT_EQ(UrlWpadDesBailsDhcp(dossiers, Maintenant), "http://nm.test/w.dat");

  // Files of other names (a configuration, a backup) are not leases.
  outils::EcrireTexte(nm + "/NetworkManager.state", "OPTION_252=687474703a2f2f782e746573742f772e646174\n");
  outils::EcrireTexte(nm + "/internal-0b6c-eth0.lease~", "OPTION_252=687474703a2f2f782e746573742f772e646174\n");
  // Both files are dated later than the real lease. They would win on date, so only their names
  // can keep them out.
  Dater(nm + "/NetworkManager.state", Maintenant);
  Dater(nm + "/internal-0b6c-eth0.lease~", Maintenant);
  EXPECT_EQ(UrlWpadDesBailsDhcp(dossiers, Maintenant), "http://nm.test/w.dat");
}
