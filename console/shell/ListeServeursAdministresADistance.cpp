/*
 * Holds the servers in FServeurs and treats the settings file as a copy of it. A change of the
 * servers goes through the same three steps: memory first, then SauverListe, then the subscribers,
 * so that a subscriber reading the list back finds the new state. A changed address or port takes
 * a detour: ModifierServeur queues two treatments, which later call SupprimerServeur and
 * AjouterServeur on this same list.
 */
#include "console/shell/ListeServeursAdministresADistance.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Guid.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TListeServeursAdministresADistance)
KV_CLASSE_IMPL(TTraitementDiffereSuppressionServeur)
KV_CLASSE_IMPL(TTraitementDiffereAjoutServeur)

namespace
{
constexpr const char* NOEUD_LISTE = "LISTESERVEURSADMINADISTANCE";

// The file keeps the families of the format it was defined with: 2 for IPv4, 23 for IPv6.
constexpr int FAMILLE_FICHIER_IPV4 = 2;
constexpr int FAMILLE_FICHIER_IPV6 = 23;

// A missing element and an empty one both have no text node, so both read as an empty string.
std::string TexteDe(IDOMNode ANoeud, const char* AChemin)
{
  const pugi::xpath_node n = ANoeud.select_node(AChemin);
  return n ? std::string(n.node().value()) : std::string();
}

// Accepts the text only when all of it is one integer. For "23x", from_chars reads 23 and stops at
// the x, so p differs from fin and the text is refused; a leading space or an overflow is refused
// too.
int EntierDepuisTexte(const std::string& ATexte)
{
  int valeur = 0;
  const char* fin = ATexte.data() + ATexte.size();
  auto [p, ec] = std::from_chars(ATexte.data(), fin, valeur);
  if (ATexte.empty() || ec != std::errc() || p != fin)
    throw EConvertError("'" + ATexte + "' n'est pas une valeur entière correcte");
  return valeur;
}

// Together with FamilleFichier, keeps the file independent of the system's own constants: 23
// becomes AF_INET6, which is 10 on Linux, and is turned back into 23 when saved.
int FamilleSysteme(int AFamilleFichier)
{
  if (AFamilleFichier == FAMILLE_FICHIER_IPV4) return AF_INET;
  if (AFamilleFichier == FAMILLE_FICHIER_IPV6) return AF_INET6;
  throw EConvertError("Famille d'adresse inconnue : " + std::to_string(AFamilleFichier));
}

int FamilleFichier(const sockaddr_storage& AAdresse)
{
  if (AAdresse.ss_family == AF_INET) return FAMILLE_FICHIER_IPV4;
  if (AAdresse.ss_family == AF_INET6) return FAMILLE_FICHIER_IPV6;
  // An address never filled in has family 0 and lands here; LireServeur takes 0 as no retained
  // address.
  return 0;
}

// One "SERVEUR" element; raises on a value that cannot be read.
TypeServeurAdministreADistance LireServeur(IDOMNode ANoeud)
{
  TypeServeurAdministreADistance s;
  s.Identifiant = TKVFactoryGUID::CreateGUID();
  s.AdresseServeur = TexteDe(ANoeud, "NOMDOMAINE/text()");
  // Out of 0-65535 is refused like a non-numeric text: read modulo 65536 it would be
  // another server's port.
  const std::string port = TexteDe(ANoeud, "PORTTCP/text()");
  // A missing port reads as 0 and does not condemn the entry.
  s.PortServeur = port.empty() ? 0 : PortDepuisTexte(port);
  s.Nom = TexteDe(ANoeud, "NOM/text()");
  s.Description = TexteDe(ANoeud, "DESCRIPTION/text()");
  const std::string famille = TexteDe(ANoeud, "FAMILLEADRESSERETENUE/text()");
  // The retained address needs both a non-zero family and a text, otherwise it stays all zero. A
  // family such as 10 with a text present raises in FamilleSysteme, which costs the whole entry
  // and not just its address.
  if (!famille.empty())
    if (const int f = EntierDepuisTexte(famille); f != 0)
      if (const pugi::xpath_node adresse = ANoeud.select_node("ADRESSERETENUE/text()"))
        s.AdresseIPRetenue = ChaineEnAdresseSocket(FamilleSysteme(f), adresse.node().value());
  return s;
}
}  // namespace

TListeServeursAdministresADistance::TListeServeursAdministresADistance(IPersistanceParametresApplicatif* APersistance,
                                                                       IGestionTraitementDiffere* ATraitements,
                                                                       std::vector<std::uint16_t> APortsInterdits)
    : TObjetInterfacable(true),
      FPersistance(APersistance),
      FPortsInterdits(std::move(APortsInterdits)),
      FAbonnes(CreerInvocateurMultiple(TypeInfo<IAbonneListeServeursAdministresADistance>(), geiAbandonner)),
      FTraitements(ATraitements)
{
  // Comes last because it needs FPersistance and may already save. Nobody can have subscribed yet,
  // so loading notifies no one.
  ChargerListe();
}

TListeServeursAdministresADistance::~TListeServeursAdministresADistance() = default;

IAbonneListeServeursAdministresADistance& TListeServeursAdministresADistance::Abonnes()
{
  return FAbonnes->Declencheur<IAbonneListeServeursAdministresADistance>();
}

TRef<IInvocateurMultiple> TListeServeursAdministresADistance::GetAbonnes() { return FAbonnes; }

void TListeServeursAdministresADistance::ChargerListe()
{
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  // A section found only in the model of an older version reads the same way.
  if (!FPersistance->AtteindreNoeud(NOEUD_LISTE, noeud, modele, version)) return;
  // Only the exact text "true" switches the mode on; "TRUE" or "1" reads as false, and a missing
  // element leaves the default, false.
  if (const pugi::xpath_node active = noeud.select_node("ACTIVE/text()"))
    FActive = std::string(active.node().value()) == "true";

  bool endommagee = false;
  for (const pugi::xpath_node& n : SelectionnerNoeuds(noeud, "SERVEURS/SERVEUR"))
  {
    try
    {
      // LireServeur raises before push_back is reached, so a half-read server never enters the
      // list.
      FServeurs.push_back(LireServeur(n.node()));
    }
    catch (const std::exception&)
    {
      // A damaged entry is dropped alone; the others keep their order.
      endommagee = true;
    }
  }
  // Waits for the end of the loop: saving inside it would write only the servers read so far, and
  // would touch the section being walked. After this the damaged entry is gone from the file as
  // well.
  if (endommagee) SauverListe();
}

void TListeServeursAdministresADistance::SauverListe()
{
  const IDOMNode liste = FPersistance->AjouterNoeud(NOEUD_LISTE, 1, true);
  TXMLUtils::AjouterNoeudBool(liste, "ACTIVE", FActive);
  const IDOMNode serveurs = TXMLUtils::AjouterNoeudFils(liste, "SERVEURS");
  for (const TypeServeurAdministreADistance& s : FServeurs)
  {
    const IDOMNode serveur = TXMLUtils::AjouterNoeudFils(serveurs, "SERVEUR");
    // Decides both elements written below: 0 goes with an empty address, 2 or 23 with the address
    // as text, which is the pairing LireServeur expects.
    const int famille = FamilleFichier(s.AdresseIPRetenue);
    TXMLUtils::AjouterNoeudTexte(serveur, "NOMDOMAINE", s.AdresseServeur);
    TXMLUtils::AjouterNoeudTexte(serveur, "PORTTCP", std::to_string(s.PortServeur));
    TXMLUtils::AjouterNoeudTexte(serveur, "NOM", s.Nom);
    TXMLUtils::AjouterNoeudTexte(serveur, "DESCRIPTION", s.Description);
    TXMLUtils::AjouterNoeudTexte(serveur, "FAMILLEADRESSERETENUE", std::to_string(famille));
    TXMLUtils::AjouterNoeudTexte(serveur, "ADRESSERETENUE", famille == 0 ? std::string() : AdresseSocketEnChaine(s.AdresseIPRetenue));
  }
  // The settings layer decides how a failed write is told.
  FPersistance->EcrireFichier();
}

TypeServeurAdministreADistance TListeServeursAdministresADistance::GetServeur(const std::string& AIdentifiant)
{
  for (const TypeServeurAdministreADistance& s : FServeurs)
    if (s.Identifiant == AIdentifiant) return s;
  throw Exception(LoadResString(ListeServeursAdministresADistance_RS_ServeurIntrouvable));
}

std::string TListeServeursAdministresADistance::AjouterServeur(const TypeServeurAdministreADistance& AServeur)
{
  TypeServeurAdministreADistance s = AServeur;
  s.Identifiant = TKVFactoryGUID::CreateGUID();
  // The local copy is what gets notified and returned, so the identifier stays valid even if a
  // subscriber changes the vector meanwhile.
  FServeurs.push_back(s);
  SauverListe();
  // A subscriber that raises here does not undo the addition: the server is already listed and
  // saved, but the caller gets no identifier.
  Abonnes().SurAjoutServeurAdministreADistance(s.Identifiant);
  return s.Identifiant;
}

void TListeServeursAdministresADistance::ModifierServeur(const std::string& AIdentifiant,
                                                         const TypeServeurAdministreADistance& AServeur)
{
  auto it = std::find_if(FServeurs.begin(), FServeurs.end(),
                         [&](const TypeServeurAdministreADistance& s) { return s.Identifiant == AIdentifiant; });
  if (it == FServeurs.end()) return;
  // The address is compared as text, so even a change of case counts as another server.
  if (it->AdresseServeur != AServeur.AdresseServeur || it->PortServeur != AServeur.PortServeur)
  {
    // Another address is another server for everybody: removed, then added anew.
    if (!FTraitements) throw EListError("Changement d'adresse d'un serveur administré à distance impossible dans ce mode");
    // Nothing has changed when this call returns; the list keeps the old record until the
    // treatments run. The addition then gives a new identifier, and AIdentifiant stops being
    // known.
    FTraitements->AjouterTraitement(NouveauRef<TTraitementDiffereSuppressionServeur>(this, AIdentifiant).get(), true);
    FTraitements->AjouterTraitement(NouveauRef<TTraitementDiffereAjoutServeur>(this, AServeur).get(), true);
    return;
  }
  // Identifier and retained address are left as they were, whatever AServeur holds for them.
  it->Nom = AServeur.Nom;
  it->AdresseServeur = AServeur.AdresseServeur;
  it->PortServeur = AServeur.PortServeur;
  it->Description = AServeur.Description;
  SauverListe();
  Abonnes().SurModificationServeurAdministreADistance(AIdentifiant);
}

void TListeServeursAdministresADistance::SupprimerServeur(const std::string& AIdentifiant)
{
  auto it = std::find_if(FServeurs.begin(), FServeurs.end(),
                         [&](const TypeServeurAdministreADistance& s) { return s.Identifiant == AIdentifiant; });
  // Unlike in ModifierServeur, an unknown identifier does not end the call: nothing is erased, but
  // the file is written and the subscribers are told.
  if (it != FServeurs.end()) FServeurs.erase(it);
  SauverListe();
  Abonnes().SurSuppressionServeurAdministreADistance(AIdentifiant);
}

void TListeServeursAdministresADistance::SetActive(bool AActive)
{
  // Avoids writing the file for nothing. The subscriber interface has no call for this flag, so a
  // change is only saved.
  if (AActive == FActive) return;
  FActive = AActive;
  SauverListe();
}

// ---------------------------------------------------------------------------

void TTraitementDiffereSuppressionServeur::Executer() { FListe->SupprimerServeur(FIdentifiant); }

// FServeur was copied when the change was requested, so it does not depend on the caller's record
// still existing.
void TTraitementDiffereAjoutServeur::Executer() { FListe->AjouterServeur(FServeur); }
