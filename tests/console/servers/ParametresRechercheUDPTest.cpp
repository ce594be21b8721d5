// The UDP search parameters in the application's settings, on real files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <pugixml.hpp>

#include "console/servers/ParametresRechercheUDP.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace parametres_recherche_udp_test
{
// Builds a complete settings file around the given elements, so a case states only what differs.
// An empty argument still gives a section, only without children, which the cases treat
// differently from a file with no section.
std::string Section(const std::string& AContenu)
{
  return "<ROOT VERSION=\"1.0\"><PARAMETRESCONNEXIONSCLIENT VERSION=\"1\">" + AContenu +
         "</PARAMETRESCONNEXIONSCLIENT></ROOT>";
}

// The section's elements as written, "NOM=texte" in order; "-" without a section.
std::string SectionEcrite(const std::string& AFichier)
{
  // Parses the file again from disk, apart from the settings object under test, so the result is
  // what was really saved.
  pugi::xml_document d;
  d.load_file(AFichier.c_str());
  const pugi::xml_node s = d.document_element().child("PARAMETRESCONNEXIONSCLIENT");
  // An existing section without children gives "" instead, so the two situations stay distinct.
  if (!s) return "-";
  std::string r;
  for (pugi::xml_node n : s.children()) r += (r.empty() ? "" : " ") + std::string(n.name()) + "=" + n.text().get();
  return r;
}

std::string Texte(const TypeParametresRechercheUDP& AParametres)
{
  static const sockaddr_storage vide{};
  const bool sansGroupe = std::memcmp(&AParametres.AdresseGroupeMulticastV4, &vide, sizeof vide) == 0;
  return std::to_string(AParametres.PortUDPServeur) + " " +
         (sansGroupe ? std::string("aucun") : AdresseSocketEnChaine(AParametres.AdresseGroupeMulticastV4));
}

class ParametresRechercheUDP : public EnvironnementIsole
{
protected:
  std::string Fichier() const { return Chemin("consoral.xcfg"); }
  // The file must hold the case's content before the persistence opens it. The object receives
  // only a raw pointer to that persistence, which the fixture keeps in FPersistance until the next
  // load.
  TRef<TParametresRechercheUDP> Charger(const std::string& AContenu)
  {
    std::filesystem::remove(Fichier());
    Ecrire(Fichier(), AContenu);
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
    return NouveauRef<TParametresRechercheUDP>(FPersistance.get(), ParametresRechercheUDPParDefaut());
  }
  TRef<TPersistanceParametresApplicatif> FPersistance;
};
}  // namespace parametres_recherche_udp_test

using namespace parametres_recherche_udp_test;

TEST_F(ParametresRechercheUDP, LectureDeLaSection)
{
  const struct
  {
    const char* Nom;
    std::string Contenu;
    std::string Attendu;  // port and group read
    std::string Ecrit;    // the section in the file afterwards
  } cas[] = {
      {"sans section: les défauts, rien d'écrit", "<ROOT VERSION=\"1.0\"/>", "55000 239.192.0.48", "-"},
      {"les deux valeurs",
       Section("<PORTUDPSERVEUR>1234</PORTUDPSERVEUR><ADRESSEGROUPEMULTICASTV4>239.1.2.3</ADRESSEGROUPEMULTICASTV4>"),
       "1234 239.1.2.3", "PORTUDPSERVEUR=1234 ADRESSEGROUPEMULTICASTV4=239.1.2.3"},
      {"le port seul, le groupe par défaut", Section("<PORTUDPSERVEUR>65535</PORTUDPSERVEUR>"), "65535 239.192.0.48",
       "PORTUDPSERVEUR=65535"},
      {"section vide", Section(""), "55000 239.192.0.48", ""},
      // A port kept modulo 65536 would ask another service: refused like a text.
      {"port 70000", Section("<PORTUDPSERVEUR>70000</PORTUDPSERVEUR>"), "55000 239.192.0.48",
       "PORTUDPSERVEUR=55000 ADRESSEGROUPEMULTICASTV4=239.192.0.48"},
      {"port non numérique, groupe valide",
       Section("<PORTUDPSERVEUR>abc</PORTUDPSERVEUR><ADRESSEGROUPEMULTICASTV4>239.1.2.3</ADRESSEGROUPEMULTICASTV4>"),
       "55000 239.192.0.48", "PORTUDPSERVEUR=55000 ADRESSEGROUPEMULTICASTV4=239.192.0.48"},
      {"groupe illisible", Section("<PORTUDPSERVEUR>1234</PORTUDPSERVEUR><ADRESSEGROUPEMULTICASTV4>999.1.1.1</ADRESSEGROUPEMULTICASTV4>"),
       "55000 239.192.0.48", "PORTUDPSERVEUR=55000 ADRESSEGROUPEMULTICASTV4=239.192.0.48"},
      {"groupe IPv6 refusé", Section("<ADRESSEGROUPEMULTICASTV4>ff02::1</ADRESSEGROUPEMULTICASTV4>"), "55000 239.192.0.48",
       "PORTUDPSERVEUR=55000 ADRESSEGROUPEMULTICASTV4=239.192.0.48"},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    auto p = Charger(c.Contenu);
    EXPECT_EQ(Texte(p->GetParametres()), c.Attendu);
    // Whatever the file holds, the defaults handed to the constructor must stay as they were.
    EXPECT_EQ(Texte(p->GetParametresParDefaut()), "55000 239.192.0.48");
    EXPECT_EQ(SectionEcrite(Fichier()), c.Ecrit);
  }
}

// A setter writes only a change, and only the fields that are set; a new object reads it back.
TEST_F(ParametresRechercheUDP, ModificationsEnregistrees)
{
  auto p = Charger("<ROOT VERSION=\"1.0\"/>");
  // Both values equal the defaults already in force, so no section is created.
  p->SetPortUDPServeur(55000);
  p->SetAdresseGroupeMulticastV4(ChaineEnAdresseSocket(AF_INET, "239.192.0.48"));
  EXPECT_EQ(SectionEcrite(Fichier()), "-");

  // One real change writes the whole section, including the group that still has its default
  // value.
  p->SetPortUDPServeur(4000);
  EXPECT_EQ(SectionEcrite(Fichier()), "PORTUDPSERVEUR=4000 ADRESSEGROUPEMULTICASTV4=239.192.0.48");
  // A zeroed address means "not set": its element leaves the file.
  p->SetAdresseGroupeMulticastV4(sockaddr_storage{});
  EXPECT_EQ(SectionEcrite(Fichier()), "PORTUDPSERVEUR=4000");
  // Port 0 is the unset value for the port in the same way, so only the group remains written.
  p->SetPortUDPServeur(0);
  p->SetAdresseGroupeMulticastV4(ChaineEnAdresseSocket(AF_INET, "239.5.6.7"));
  EXPECT_EQ(SectionEcrite(Fichier()), "ADRESSEGROUPEMULTICASTV4=239.5.6.7");

  // A new persistence on the same file makes the values come from disk, not from the first
  // object's memory.
  FPersistance = TPersistanceParametresApplicatif::CreateFichier(Fichier(), nullptr, "1.0");
  auto relu = NouveauRef<TParametresRechercheUDP>(FPersistance.get(), ParametresRechercheUDPParDefaut());
  // The port left out of the file is the default again.
  EXPECT_EQ(Texte(relu->GetParametres()), "55000 239.5.6.7");
}
