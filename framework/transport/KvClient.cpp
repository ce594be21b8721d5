/*
 * Drives one outgoing TCP link: it fills the record sent to the server, judges the record that
 * comes back, and either keeps the link or closes it. The server's record goes through
 * TraiterHostServeur, where an update may suspend it, and ends in PoursuivreHostServeur, which
 * refuses or accepts. TDemandeMiseAJour carries that suspension, letting a subscriber end the
 * update after the event has returned. Network orders enter by ExecuterOrdreReseau once the
 * identifier is checked.
 */
#include "framework/transport/KvClient.h"

#include <pwd.h>
#include <unistd.h>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TKvClient)
KV_CLASSE_IMPL(TKvClientDonnees)

namespace
{
// The logged-on user as domain\user; empty when the system does not give it.
std::string UtilisateurSession()
{
  // The effective user is looked up, not the real one. The machine name stands in for an empty
  // domain: host PC1, no domain and user ana give PC1\ana.
  passwd* pw = ::getpwuid(::geteuid());
  if (!pw || !pw->pw_name) return {};
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  return (domaine.empty() ? hote : domaine) + "\\" + pw->pw_name;
}
}  // namespace

TKvClient::TKvClient(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                     IIdentificateurPoste* AIdentificateurPoste)
    : TKvClientServeur(AInformation), FIdentificateurPoste(AIdentificateurPoste)
{
  // The base constructor has already made FGestionnaireEvenements, which the endpoint receives
  // here. Adopter must run in this body, where its virtual call to RetablirPortCommunication
  // reaches this class's version.
  Adopter(std::make_unique<TCommunicationTcpClient>(FGestionnaireEvenements.get(), ABoucle,
                                                   static_cast<IProprietaireClientTcp*>(this)));
}

// The cast holds because the constructor adopts a TCommunicationTcpClient; adopting another kind
// of endpoint would break it.
TCommunicationTcpClient& TKvClient::Client() const { return static_cast<TCommunicationTcpClient&>(*FCommunication); }
std::uint16_t TKvClient::GetPortCommunication() { return Client().PortDistant(); }
void TKvClient::SetPortCommunication(std::uint16_t APort)
{
  Client().SetPortDistant(APort);
  // The first non-zero port becomes the one to return to. Setting 5000 then 6000 leaves
  // FPortInitial at 5000, while ActiverVers and SetPortDistant do not touch it.
  if (FPortInitial == 0) FPortInitial = APort;
}
void TKvClient::RetablirPortCommunication()
{
  // The base sets both ports to 0, so the initial remote port has to be put back after it.
  TKvClientServeur::RetablirPortCommunication();
  Client().SetPortDistant(FPortInitial);
}
void TKvClient::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                   const std::string& AMessage)
{
  // Subscribers get the message while the link is still up; the closing that follows is unforced,
  // so the deactivation query is still asked.
  TKvClientServeur::DeconnexionDeForce(AIdentConnexion, AInformation, AMessage);
  SetActif(false);
}
// A plain link relays no program.
std::int32_t TKvClient::IdentCorrespondant(std::int32_t) { return 0; }
bool TKvClient::PretPourDemandes() const
{
  return FCommunication->Actif() && Client().IdentConnexionDirecte() != 0;
}
void TKvClient::ActiverVers(const std::string& AAdresse, std::uint16_t APort)
{
  Client().SetAdresseDistant(AAdresse);
  Client().SetPortDistant(APort);
  // On a link already active, the new address and port are stored but the endpoint is not
  // activated again.
  ActiverCommunication(TypeContexteActivation{}, false);
}
std::string TKvClient::AdresseDistant() const { return Client().AdresseDistant(); }
void TKvClient::SetAdresseDistant(const std::string& AAdresse) { Client().SetAdresseDistant(AAdresse); }
bool TKvClient::Connecte() const { return Client().Connecte(); }
std::int32_t TKvClient::IdentConnexionDirecte() const { return Client().IdentConnexionDirecte(); }
std::int32_t TKvClient::IdentConnexionServeurDonnees() const { return Client().IdentConnexionServeurDonnees(); }
void TKvClient::DemanderIdentConnexion(std::int32_t AIdentLocal, const std::string& ANomCanal,
                                       const TAdresseSocketIPv4& AAdresse)
{
  Client().DemanderIdentConnexion(AIdentLocal, ANomCanal, AAdresse);
}
void TKvClient::NotifierDeconnexionClientPasserelle(std::int32_t AIdentConnexionServeur)
{
  Client().NotifierDeconnexionClientPasserelle(AIdentConnexionServeur);
}
template <class F>
void TKvClient::SansEchec(const char* AEtape, F&& AAppel)
{
  try
  {
    AAppel();
  }
  catch (...)
  {
    JournaliserEvenement("BASE", Format("%s - Exception %s", {std::string(AEtape), DecrireExceptionCourante()}));
  }
}

void TKvClient::SurDesactivation(TCommunicationTcp* ASender)
{
  // Cleared before the base reports the change, so the owner and subscribers do not read the old
  // server's version during that report.
  FVersionServeur = TypeVersion{};
  TKvClientServeur::SurDesactivation(ASender);
}

void TKvClient::RemplirHostClient(TEnvoiHostClient& AHost)
{
  // The owner's options replace the whole set, so this comes before the SAV option is added below;
  // the other way round would lose it.
  if (FProprietaire)
    if (auto options = FProprietaire->RappelRemplirHostClient()) AHost.FOptions = *options;
  AHost.FGenreApplication = FGenreApplication;
  AHost.FGenreProduit = FProduit;
  AHost.FNomApplication = FNomApplication;
  AHost.FHost = NomMachine();
  RemplirVersionEtPays(AHost);
  AHost.FIdSession = UtilisateurSession();
  AHost.FIdPoste = FIdentificateurPoste ? FIdentificateurPoste->IdentifiantPoste() : std::string("{}");
  if (TLigneDeCommande::ParametrePresent("SAV")) AHost.FOptions.Inclure(OL_AccesParTokenSAV);
}

TDemandeMiseAJour::TFin TDemandeMiseAJour::Prendre()
{
  // The state is shared with the returned function, which therefore stays usable after this
  // request object is gone.
  if (!FEtat) FEtat = std::make_shared<TEtat>();
  return [etat = FEtat](bool AArretDemande) {
    // Only the first call counts. Finie is set before the continuation runs, so a call made from
    // inside it returns here.
    if (etat->Finie) return;
    etat->Finie = true;
    etat->ArretDemande = AArretDemande;
    if (TFin suite = std::exchange(etat->Suite, nullptr)) suite(AArretDemande);
  };
}

void TDemandeMiseAJour::Poursuivre(TFin ASuite)
{
  // With no state, nobody took the request and ASuite is dropped without being run.
  if (!FEtat) return;
  // A subscriber may finish during the event itself, before any continuation exists. The kept
  // answer is then passed to ASuite at once; otherwise ASuite waits for the function given by
  // Prendre.
  if (FEtat->Finie)
    ASuite(FEtat->ArretDemande);
  else
    FEtat->Suite = std::move(ASuite);
}

bool TKvClient::TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4&, TEnvoiHostServeur& AHostServeur)
{
  auto& client = Client();
  if (AIdentConnexion == client.IdentConnexionDirecte())
  {
    SansEchec("ReceptionHostServeur",
              [&] { FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostServeur>().Invoquer(AHostServeur); });
    TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
    std::optional<TypeCompatibiliteApplications> regle;
    // The owner's verdict comes first; an empty answer leaves the decision to the default check
    // against this program's version, country and product.
    if (FProprietaire) regle = FProprietaire->RappelCompatibilite(AHostServeur, cause);
    TypeCompatibiliteApplications r;
    if (regle)
      r = *regle;
    else
    {
      TProgrammeCourant p;
      p.Version = VersionCourante();
      if (FInformation) p.PaysDistribution = FInformation->PaysDistribution();
      r = VerifierCompatibiliteDefaut(AHostServeur, p, FProduit, cause);
    }
    // Applications judged incompatible are not offered an update and go straight to the refusal.
    if (r != CA_ApplicationsIncompatibles && GererCompatibilite(cause))
    {
      TDemandeMiseAJour demande;
      SansEchec("MettreAJour", [&] {
        FGestionnaireEvenements->GetInvocateur<TEvenementMettreAJour>().Invoquer(AHostServeur, r, demande);
      });
      if (demande.Prise())
      {
        // The record waits for the update; the same link still up, it is handled then
        // unless the program stops for the update.
        demande.Poursuivre([this, presence = std::weak_ptr<void>(FPresence), host = AHostServeur, r, cause,
                            ident = AIdentConnexion](bool AArretDemande) mutable {
          // The order of these tests matters: presence expires with this object, so it is checked
          // before any member is touched. A different identifier means the link was remade
          // meanwhile, and the old record no longer applies.
          if (AArretDemande || presence.expired() || !Actif() || Client().IdentConnexionDirecte() != ident) return;
          PoursuivreHostServeur(host, r, cause);
        });
        return false;
      }
    }
    return PoursuivreHostServeur(AHostServeur, r, cause);
  }
  return true;
}

bool TKvClient::PoursuivreHostServeur(TEnvoiHostServeur& AHostServeur, TypeCompatibiliteApplications ACompatibilite,
                                      TypeCauseIncompatibiliteApplication ACause)
{
  const TypeCompatibiliteApplications r = ACompatibilite;
  if ((r == CA_MiseAJourObligatoire || r == CA_InstallationMillesimeObligatoire || r == CA_VersionsIncompatibles ||
       r == CA_ApplicationsIncompatibles) &&
      GererCompatibilite(ACause))
  {
    // Subscribers learn the cause before the link closes. The closing is forced, so no query can
    // keep an incompatible server connected.
    FGestionnaireEvenements->GetInvocateur<TEvenementVersionServeurIncompatible>().Invoquer(AHostServeur, ACause);
    DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
    return false;
  }
  // Stored before the owner and subscribers are called, so that they can already read
  // VersionServeur.
  FVersionServeur = TypeVersion(AHostServeur.FVersion, 4);
  bool reponse = true;
  // An error in the owner's last word leaves the answer true.
  if (FProprietaire)
    SansEchec("HostServeurAccepte", [&] { reponse = FProprietaire->RappelHostServeurAccepte(AHostServeur); });
  if (reponse)
    SansEchec("ReceptionHostServeurVerifie", [&] {
      FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostServeurVerifie>().Invoquer(VersionCourante(), AHostServeur);
    });
  return reponse;
}

void TKvClient::ExecuterOrdreReseau(TCommunicationTcp*, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                    std::int32_t AAutorisations, std::span<const std::uint8_t> AOctets)
{
  // While the link has no identifier (0), every order passes. With 7 as its own, an order for 7
  // goes on and one for 12 is dropped.
  const std::int32_t direct = Client().IdentConnexionDirecte();
  // An order for a program behind the link: a plain link has none, the order is dropped.
  if (AIdentConnexion != direct && direct != 0) return;
  try
  {
    TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
  }
  catch (const std::exception& e)
  {
    // Ordinary failures go back to the caller here, whereas the base journals them; only a stop
    // request is absorbed, by a forced deactivation.
    if (!PorteArretCommunication(e)) throw;
    DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  }
}

