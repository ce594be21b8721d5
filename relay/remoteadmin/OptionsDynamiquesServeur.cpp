/*
 * Turns the program's option groups into one XML text and applies such a text back to them. Groups
 * are matched by name, so the order of a received text does not matter and a group left out of it
 * keeps its values. A received group changes in memory first, and its option file is touched
 * afterwards.
 */
#include "relay/remoteadmin/OptionsDynamiquesServeur.h"

#include <algorithm>
#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"

KV_CLASSE_IMPL(TServiceASOptionsDynamiquesServeur)

TServiceASOptionsDynamiquesServeur::TServiceASOptionsDynamiquesServeur(TListeProxiesServicesInvocables* AListe,
                                                                       std::vector<std::unique_ptr<TOptionsWrapper>> AOptions)
    : TServiceInvocable(AListe), FOptions(std::move(AOptions))
{
}

void TServiceASOptionsDynamiquesServeur::DefinirProxies() { RecenserInterface<IServiceASOptionsDynamiquesServeur>(); }

std::string TServiceASOptionsDynamiquesServeur::GetFluxXML()
{
  TRef<IDOMDocument> document = TXMLUtils::NouveauDocumentAvecRacine("root");
  for (const auto& options : FOptions)
  {
    IDOMNode groupe = TXMLUtils::AjouterNoeudFils(document->DocumentElement(), "optionsdyn");
    TXMLUtils::AffecterAttribut(groupe, "nom", options->NomOptions());
    options->Initialiser();
    options->ToXmlNode(groupe);
  }
  return TXMLUtils::DocumentEnChaine(document.get(), false);
}

// Groups are handled one at a time in the order of the text, with no rollback: an exception raised
// by the second leaves the first applied, and perhaps saved.
void TServiceASOptionsDynamiquesServeur::SetFluxXML(const std::string& AFluxXML,
                                                    const std::vector<std::string>& AOptionsASauvegarder,
                                                    const std::vector<std::string>& AFichiersOptionsASupprimer)
{
  const auto contient = [](const std::vector<std::string>& AListe, const std::string& ANom) {
    return std::find(AListe.begin(), AListe.end(), ANom) != AListe.end();
  };
  // Raises on a text that is not XML, before any group is touched.
  TRef<IDOMDocument> document = ChargerDocumentDom(AFluxXML);
  for (IDOMNode fils = document->DocumentElement().first_child(); fils; fils = fils.next_sibling())
  {
    if (fils.type() != pugi::node_element) continue;
    const std::string nom = TXMLUtils::ValeurAttribut(fils, "nom");
    auto it = std::find_if(FOptions.begin(), FOptions.end(), [&](const auto& O) { return O->NomOptions() == nom; });
    // A group without a name, or with one the program does not have, is skipped in silence.
    if (nom.empty() || it == FOptions.end()) continue;
    TOptionsWrapper& options = **it;
    options.FromXMLNode(fils);
    options.Valider();
    // A group in neither list changes in memory alone. With A in the first list and both A and B
    // in the second, A is saved and B's file is deleted.
    if (contient(AOptionsASauvegarder, nom))
      options.ToFile();
    else if (contient(AFichiersOptionsASupprimer, nom))
      options.DeleteFile();
  }
}
