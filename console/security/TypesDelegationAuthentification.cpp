/*
 * Moves per-profile value lists between XML, memory and the stored default text; both XML
 * functions use the same "Valeur" children, so element order is list order.
 */
#include "console/security/TypesDelegationAuthentification.h"

#include <algorithm>

#include "framework/application/XMLUtils.h"

#include <pugixml.hpp>

void EcrireValeursFiltre(IDOMNode ANoeud, const char* AElement, const TypeValeursFiltre& AValeurs)
{
  IDOMNode e = TXMLUtils::AjouterNoeudFils(ANoeud, AElement);
  for (const std::string& v : AValeurs) TXMLUtils::AjouterNoeudTexte(e, "Valeur", v);
}

TypeValeursFiltre LireValeursFiltre(IDOMNode ANoeud, const char* AElement)
{
  TypeValeursFiltre r;
  // The path selects text nodes, so a "Valeur" without text gives no entry.
  for (const pugi::xpath_node& n : SelectionnerNoeuds(ANoeud, std::string(AElement) + "/Valeur/text ()"))
    r.push_back(n.node().value());
  return r;
}

bool ValeursFiltreIdentiques(const TypeValeursFiltre& A, const TypeValeursFiltre& B)
{
  if (A.size() != B.size()) return false;
  // With equal lengths and no repeats in A, this one-way search proves the same set.
  for (const std::string& v : A)
    if (std::find(B.begin(), B.end(), v) == B.end()) return false;
  return true;
}

TypeValeursFiltre ValeursFiltreDepuisTexte(const std::string& ATexte)
{
  TypeValeursFiltre r;
  std::size_t debut = 0;
  for (;;)
  {
    std::size_t fin = ATexte.find(';', debut);
    // " x ;;x;y" is cut into " x ", "", "x" and "y"; trimming and the checks below leave x and y.
    std::string partie = ATexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    std::size_t a = partie.find_first_not_of(" \t");
    std::size_t b = partie.find_last_not_of(" \t");
    partie = a == std::string::npos ? std::string() : partie.substr(a, b - a + 1);
    if (!partie.empty() && std::find(r.begin(), r.end(), partie) == r.end()) r.push_back(partie);
    if (fin == std::string::npos) return r;
    debut = fin + 1;
  }
}
