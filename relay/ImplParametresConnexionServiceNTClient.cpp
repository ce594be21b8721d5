/*
 * Loads the relay's link settings and credentials from one XML node, keeps them in fields and
 * writes them back through the setters. Lire runs once, from the constructor; the setters,
 * Reinitialiser and SetIdentifiants go through Sauver to Ecrire, which fills the node again and
 * notes the outcome in FEcrit. SetIdentifiants reads that flag right after saving, to choose
 * between narrowing the file's permissions and reporting lost credentials. InfosLoginRelais turns
 * the current values into a login object.
 */
#include "relay/ImplParametresConnexionServiceNTClient.h"

#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include <pugixml.hpp>

#include "framework/application/FournisseurIdentServiceUlv.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "platform/core/JournalSysteme.h"
#include "framework/application/XMLUtils.h"
#include "relay/login/InfosLogin.h"

KV_CLASSE_IMPL(TParametresConnexionServiceNTClient)

namespace
{
constexpr const char* NOEUD = "PARAMETRESSERVICENT";

// Trims spaces and control characters at both ends: a space, srv1, CR and LF give debut 1 and fin
// 5, hence srv1. The unsigned cast keeps bytes above 127, negative where char is signed, from
// being trimmed as controls. A blank text leaves debut equal to fin and gives an empty string.
std::string RognerControles(std::string ATexte)
{
  std::size_t debut = 0;
  while (debut < ATexte.size() && static_cast<unsigned char>(ATexte[debut]) <= ' ') ++debut;
  std::size_t fin = ATexte.size();
  while (fin > debut && static_cast<unsigned char>(ATexte[fin - 1]) <= ' ') --fin;
  return ATexte.substr(debut, fin - debut);
}

// A stored value that cannot be read leaves the value empty: the relay then asks
// for new credentials instead of refusing to start.
template <class T>
T LireChiffre(const std::string& AHexa)
{
  // Empty text is how Ecrire stores absent credentials, so it is not sent to the hexadecimal
  // decoder.
  if (AHexa.empty()) return T{};
  try
  {
    return T::CreateHexa(AHexa);
  }
  catch (const Exception&)
  {
    return T{};
  }
}
// The file holds the relay's login and fingerprint, enciphered with the product's own key:
// whoever reads it reads them. Made owner-only when the relay creates it or puts new
// credentials of its own in it; otherwise the mode its operator gave it stays.
void RestreindreAuProprietaire(IPersistanceParametresApplicatif* ASettings)
{
  auto* fichier = dynamic_cast<TPersistanceParametresApplicatif*>(ASettings);
  if (!fichier || fichier->Fichier().empty()) return;
  struct stat etat{};
  if (::stat(fichier->Fichier().c_str(), &etat) != 0 || (etat.st_mode & 077) == 0) return;
  // Mode 0644 has 044 under the 077 mask, so it is narrowed: 0644 & 07700 gives 0600. A file
  // already at 0600 returned above. A failure is only logged.
  if (::chmod(fichier->Fichier().c_str(), etat.st_mode & 07700) != 0)
    EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                         "Droits du fichier " + fichier->Fichier() + " non restreints : " + MessageErreurSysteme(errno));
}

bool Existe(IPersistanceParametresApplicatif* ASettings)
{
  auto* fichier = dynamic_cast<TPersistanceParametresApplicatif*>(ASettings);
  struct stat etat{};
  return fichier && ::stat(fichier->Fichier().c_str(), &etat) == 0;
}
}  // namespace

TParametresConnexionServiceNTClient::TParametresConnexionServiceNTClient(IPersistanceParametresApplicatif* ASettings,
                                                                         IFournisseurIdentService* AFournisseurIdentifiant)
    : TObjetInterfacable(true), FSettings(ASettings), FFournisseurIdentifiant(AFournisseurIdentifiant)
{
  Lire();
}

void TParametresConnexionServiceNTClient::Lire()
{
  if (!FSettings) return;
  IDOMElement racine = FSettings->GetNodeRoot();
  if (!racine) return;
  IDOMNode noeud = racine.child(NOEUD);
  if (!noeud) return;
  FIdentServeurDonnees = TXMLUtils::ValeurInt(noeud, "IDENTSERVEURDONNEES", 0);
  FIdentServeurSecondaire = TXMLUtils::ValeurInt(noeud, "IDENTSERVEURSECONDAIRE", 0);
  FAdresse = RognerControles(TXMLUtils::ValeurTexte(noeud, "ADRESSEIPSERVEUR", ""));
  // A port the operator wrote that is no port stops the start: never a port made up from it.
  const std::string port = TXMLUtils::ValeurTexte(noeud, "PORTTCPSERVEUR", "");
  // Blank means no port stored: 0 is kept, and the connection cycle then takes the client's own
  // port or, failing that, the default one.
  FPort = port.find_first_not_of(" \t\r\n") == std::string::npos
              ? 0
              : PortParametre(port, std::string(NOEUD) + "/PORTTCPSERVEUR", FichierPersistance(FSettings.get()));
  FLogin = LireChiffre<TypeLoginChiffre>(TXMLUtils::ValeurTexte(noeud, "LOGIN", ""));
  FEmpreinte = LireChiffre<TypeMotDePasseChiffre>(TXMLUtils::ValeurTexte(noeud, "EMPREINTENUMERIQUE", ""));
  FMethodeLogin = TXMLUtils::ValeurInt(noeud, "METHODELOGIN", 0);
  // A stored 2 or -1 becomes 0, which makes LoginAGenerer ask for new credentials.
  if (FMethodeLogin < 0 || FMethodeLogin > 1) FMethodeLogin = 0;
}

// The credentials and method come from the parameters, the identifiers, address and port from the
// fields. The credential fields are not updated here, so a caller can write other credentials to
// another store.
void TParametresConnexionServiceNTClient::Ecrire(IPersistanceParametresApplicatif* ASettings,
                                                 const TypeLoginChiffre& ALogin,
                                                 const TypeMotDePasseChiffre& AEmpreinte, std::int32_t AMethode)
{
  if (!ASettings) return;
  IDOMNode noeud = ASettings->AjouterNoeud(NOEUD, 1, true);
  if (noeud)
  {
    TXMLUtils::AjouterNoeudCard(noeud, "IDENTSERVEURDONNEES", static_cast<std::uint32_t>(FIdentServeurDonnees));
    TXMLUtils::AjouterNoeudCard(noeud, "IDENTSERVEURSECONDAIRE", static_cast<std::uint32_t>(FIdentServeurSecondaire));
    TXMLUtils::AjouterNoeudTexte(noeud, "ADRESSEIPSERVEUR", FAdresse);
    TXMLUtils::AjouterNoeudCard(noeud, "PORTTCPSERVEUR", FPort);
    TXMLUtils::AjouterNoeudTexte(noeud, "LOGIN", ALogin.FValeurChiffree.empty() ? std::string() : ALogin.EnHexa());
    TXMLUtils::AjouterNoeudTexte(noeud, "EMPREINTENUMERIQUE",
                                 AEmpreinte.FValeurChiffree.empty() ? std::string() : AEmpreinte.EnHexa());
    TXMLUtils::AjouterNoeudInt(noeud, "METHODELOGIN", AMethode);
  }
  // Must be read before EcrireFichier: once the file is written, nothing tells whether it is new.
  const bool existait = Existe(ASettings);
  FEcrit = ASettings->EcrireFichier();
  if (FEcrit && !existait) RestreindreAuProprietaire(ASettings);
}

void TParametresConnexionServiceNTClient::Sauver() { Ecrire(FSettings.get(), FLogin, FEmpreinte, FMethodeLogin); }

void TParametresConnexionServiceNTClient::Reinitialiser()
{
  FLogin = TypeLoginChiffre{};
  FEmpreinte = TypeMotDePasseChiffre{};
  FMethodeLogin = 0;
  // Emptied so that the next GetIdentifiantService asks the provider again.
  FIdentifiantService.clear();
  FIdentServeurDonnees = 0;
  FIdentServeurSecondaire = 0;
  Sauver();
}

// True until a login is held and the method is non-zero; SetIdentifiants with a filled login and
// method 1 ends it.
bool TParametresConnexionServiceNTClient::LoginAGenerer() { return FLogin.FValeurChiffree.empty() || FMethodeLogin == 0; }

bool TParametresConnexionServiceNTClient::EstComplet()
{
  // The method is not part of the test: credentials held under method 0 count as complete here
  // while LoginAGenerer still wants new ones.
  return !FAdresse.empty() && FPort != 0 && !FLogin.FValeurChiffree.empty() && !FEmpreinte.FValeurChiffree.empty();
}

std::string TParametresConnexionServiceNTClient::GetIdentifiantService()
{
  // Asked on first need and then cached; an empty answer is not remembered, so the next call asks
  // again.
  if (FIdentifiantService.empty() && FFournisseurIdentifiant) FIdentifiantService = FFournisseurIdentifiant->IdentService();
  return FIdentifiantService;
}

void TParametresConnexionServiceNTClient::SetAdresse(const std::string& AValeur)
{
  FAdresse = AValeur;
  Sauver();
}

void TParametresConnexionServiceNTClient::SetPort(std::uint16_t AValeur)
{
  FPort = AValeur;
  Sauver();
}

void TParametresConnexionServiceNTClient::SetLogin(const TypeLoginChiffre& AValeur)
{
  // An unchanged value costs no file write; the enciphered values are what is compared.
  if (AValeur.FValeurChiffree == FLogin.FValeurChiffree) return;
  FLogin = AValeur;
  Sauver();
}

void TParametresConnexionServiceNTClient::SetEmpreinte(const TypeMotDePasseChiffre& AValeur)
{
  if (AValeur.FValeurChiffree == FEmpreinte.FValeurChiffree) return;
  FEmpreinte = AValeur;
  Sauver();
}

void TParametresConnexionServiceNTClient::SetMethodeLogin(std::int32_t AValeur)
{
  if (AValeur == FMethodeLogin) return;
  FMethodeLogin = AValeur;
  Sauver();
}

void TParametresConnexionServiceNTClient::SetIdentifiants(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte,
                                                          std::int32_t AMethode)
{
  FLogin = ALogin;
  FEmpreinte = AEmpreinte;
  FMethodeLogin = AMethode;
  Sauver();
  // Ecrire narrows only a file that was absent before its write; new credentials call for it on an
  // existing file too. An empty login brings no new credentials, so the mode stays.
  if (FEcrit && !ALogin.FValeurChiffree.empty()) RestreindreAuProprietaire(FSettings.get());
  // The main server knows them already: lost at the next stop, they lock the relay out.
  if (!FEcrit && !ALogin.FValeurChiffree.empty())
  {
    auto* fichier = dynamic_cast<TPersistanceParametresApplicatif*>(FSettings.get());
    const std::string chemin = fichier ? fichier->Fichier() : std::string();
    const std::string cause = fichier ? fichier->DerniereErreurEcriture() : std::string();
    SignalerLigneEchecEcriture(chemin + "\nidentifiants",
                               Format(LoadResString(ParametresConnexionServiceNTClient_RS_IdentifiantsPerdus_SS), {chemin, cause}));
  }
}

TRef<TInfosLoginKovalin> InfosLoginRelais(IParametresConnexionServiceNTClient* AConnexion, ISourceUtilisateurs* ABase)
{
  // A method other than ML_ServiceAuto becomes ML_Standard. The credentials are read at this call,
  // so the connection cycle builds a new object after SetIdentifiants. AConnexion must not be
  // null.
  const TypeMethodeDeLogin methode = AConnexion->GetMethodeLogin() == ML_ServiceAuto ? ML_ServiceAuto : ML_Standard;
  return NouveauRef<TInfosLoginKovalin>(AConnexion->GetIdentifiantService(), GBD_BasePubliee, std::string(), AConnexion->GetLogin(),
                                        TInfosLoginKovalin::sdEmpreinte, AConnexion->GetEmpreinte(), ML_ModeAdministratif, methode,
                                        DemandeInvite, DJ_Non, ABase);
}
