/*
 * Keeps, per executable path, the address and port of a main server and an optional delay date, in
 * one node of the settings document. The storage object loads its entry once at construction, then
 * answers from its fields, and its changes go through Ecrire, which replaces the entry and has the
 * file written. The second class feeds it: it subscribes to the link's verified host records,
 * filters them by version and stores the address the link is connected to.
 */
#include "relay/StockageConnexionServeurPourMaj.h"

#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/Version.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Dates.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/KvClient.h"
#include "framework/updates/InfosProcessusSvcMaj.h"

KV_CLASSE_IMPL(TStockageConnexionServeurPourMaj)
KV_CLASSE_IMPL(TGestionMemorisationServeurPourMaj)

namespace
{
constexpr const char* NOEUD_CONNEXION_MAJ = "PARAMETRESCONNEXIONCLIENTPOURMAJ";
constexpr std::int32_t VERSION_NOEUD = 2;
constexpr const char* ELEMENT = "EXECUTABLE";
constexpr const char* ATTRIBUT = "Localisation";

// The path is bound as a variable: a quote in it cannot break the expression.
IDOMNode ElementDe(IDOMNode ANoeud, const std::string& ALocalisation)
{
  pugi::xpath_variable_set variables;
  variables.set("localisation", ALocalisation.c_str());
  return SelectionnerNoeud(ANoeud, std::string(ELEMENT) + "[@" + ATTRIBUT + "=$localisation]", &variables);
}
}  // namespace

TStockageConnexionServeurPourMaj::TStockageConnexionServeurPourMaj(IPersistanceParametresApplicatif* AParametres,
                                                                   const std::string& ALocalisation)
    : TObjetInterfacable(true),
      FParametres(AParametres),
      // Linux paths are case-sensitive: the exact path names the executable (for a local
      // copy, the program on the network drive it was started for).
      FLocalisation(ALocalisation.empty() ? ExecutableLance() : ALocalisation)
{
  // Runs once the initialisers are done, since the search for the entry needs FLocalisation.
  Lire();
}

void TStockageConnexionServeurPourMaj::Lire()
{
  // The fields are reset first, so each early return below leaves the object in the same state:
  // nothing memorised, no address, port 0 and no date.
  FMemorise = false;
  FAdresse.clear();
  FPort = 0;
  FDate = TDateTime{};
  if (!FParametres) return;
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  // A node reported as a model counts as absent, so nothing is read from it.
  if (!FParametres->AtteindreNoeud(NOEUD_CONNEXION_MAJ, noeud, modele, version) || modele) return;
  IDOMNode element = ElementDe(noeud, FLocalisation);
  if (!element) return;
  FMemorise = TXMLUtils::ValeurBool(element, "INFOSMEMORISEES/text()", false);
  FAdresse = TXMLUtils::ValeurTexte(element, "ADRESSESERVEUR/text()", "");
  FPort = static_cast<std::int32_t>(TXMLUtils::ValeurCardinal(element, "PORTTCPSERVEUR/text()", 0));
  TDateTime date;
  // The date goes through a local, so text that doesn't parse leaves FDate at zero, which means no
  // date everywhere in this class.
  if (Iso8601EnDateHeure(TXMLUtils::ValeurTexte(element, "DATEDETECTIONRETARD/text()", ""), date)) FDate = date;
}

void TStockageConnexionServeurPourMaj::Ecrire(bool AAvecElement)
{
  if (!FParametres) return;
  // Without a memorised server the node is left alone, so a date marked then stays in memory only;
  // the file is still written.
  if (FMemorise)
  {
    IDOMNode noeud = FParametres->AjouterNoeud(NOEUD_CONNEXION_MAJ, VERSION_NOEUD, false);
    // The old entry goes before the new one is added, which keeps one entry per path and leaves
    // those of other executables untouched. With AAvecElement false the removal is all that
    // happens to the node.
    if (IDOMNode ancien = ElementDe(noeud, FLocalisation)) TXMLUtils::SupprimerNoeud(ancien);
    if (AAvecElement)
    {
      IDOMNode element = TXMLUtils::AjouterNoeudFils(noeud, ELEMENT);
      TXMLUtils::AffecterAttribut(element, ATTRIBUT, FLocalisation);
      TXMLUtils::AjouterNoeudBool(element, "INFOSMEMORISEES", FMemorise);
      TXMLUtils::AjouterNoeudTexte(element, "ADRESSESERVEUR", FAdresse);
      TXMLUtils::AjouterNoeudCard(element, "PORTTCPSERVEUR", static_cast<std::uint32_t>(FPort));
      TXMLUtils::AjouterNoeudTexte(element, "DATEDETECTIONRETARD",
                                   FDate.Valeur != 0 ? DateHeureEnIso8601(FDate) : std::string());
    }
  }
  FParametres->EcrireFichier();
}

void TStockageConnexionServeurPourMaj::MemoriserServeur(const std::string& AAdresse, std::int32_t APort)
{
  // FDate isn't touched, so a delay already marked survives a new address and is written again
  // with it.
  FAdresse = AAdresse;
  FPort = APort;
  FMemorise = true;
  Ecrire(true);
}

bool TStockageConnexionServeurPourMaj::GetDateDetectionRetard(TDateTime& ADate)
{
  ADate = FDate;
  return FDate.Valeur != 0;
}

void TStockageConnexionServeurPourMaj::EffacerDateDetectionRetard()
{
  // With no date held there is nothing to clear, and the file isn't rewritten.
  if (FDate.Valeur == 0) return;
  FDate = TDateTime{};
  Ecrire(true);
}

void TStockageConnexionServeurPourMaj::MarquerDetectionRetard()
{
  // A repeated call returns here, so the first detection's date stands and the file isn't written
  // again.
  if (FDate.Valeur != 0) return;
  FDate = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false);
  Ecrire(true);
}

// Drops this executable's entry from the node; it works only while FMemorise is true, since Ecrire
// skips the node otherwise.
void TStockageConnexionServeurPourMaj::OublierServeur() { Ecrire(false); }

// ---------------------------------------------------------------------------

bool VersionsPourMemorisation(const TypeVersion& AVersionClient, const TypeVersion& AVersionServeur)
{
  if (AVersionClient.Numeros.size() < 3 || AVersionServeur.Numeros.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (AVersionClient.Numeros[i] != AVersionServeur.Numeros[i]) return false;
  return AVersionClient.EstSerieHaute() == AVersionServeur.EstSerieHaute();
}

TGestionMemorisationServeurPourMaj::TGestionMemorisationServeurPourMaj(TKvClient* ALien,
                                                                       IStockageConnexionServeurPourMaj* AStockage)
    : TObjetInterfacable(true), FLien(ALien), FStockage(AStockage)
{
  // The handler captures this, so the subscription must not outlive the object; its identifier is
  // kept for the destructor.
  if (FLien)
    FAbonnement = FLien->GetGestionnaireEvenements().GetInvocateur<TEvenementReceptionHostServeurVerifie>().Abonner(
        [this](const TypeVersion& AVersionClient, const TEnvoiHostServeur& AHost) {
          SurReceptionHostServeurVerifie(AVersionClient, AHost);
        });
}

TGestionMemorisationServeurPourMaj::~TGestionMemorisationServeurPourMaj()
{
  // An identifier of 0 means no subscription was made.
  if (FLien && FAbonnement)
    FLien->GetGestionnaireEvenements().GetInvocateur<TEvenementReceptionHostServeurVerifie>().Desabonner(FAbonnement);
}

void TGestionMemorisationServeurPourMaj::SurReceptionHostServeurVerifie(const TypeVersion& AVersionClient,
                                                                        const TEnvoiHostServeur& AHostServeur)
{
  // The link must be active because the address and port come from it, not from the host record.
  if (!FLien || !FStockage || !FLien->Actif()) return;
  if (!VersionsPourMemorisation(AVersionClient, AHostServeur.FVersion)) return;
  // Nothing is compared with what is already stored: each matching record replaces the entry and
  // has the settings file written again.
  FStockage->MemoriserServeur(FLien->AdresseDistant(), FLien->PortDistant());
}
