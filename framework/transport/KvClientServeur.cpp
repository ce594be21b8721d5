#include "framework/transport/KvClientServeur.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TKvClientServeur)
KV_CLASSE_IMPL(TKvServeur)
KV_CLASSE_IMPL(TKvServeurZororo)
KV_CLASSE_IMPL(TKvClient)
KV_CLASSE_IMPL(TKvClientDonnees)
KV_CLASSE_IMPL(TKvClientZororo)

namespace
{
void EcrireInt32(TBytes& A, std::size_t APos, std::int32_t AValeur)
{
  const auto v = static_cast<std::uint32_t>(AValeur);
  for (int i = 0; i < 4; ++i) A[APos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::int32_t LireInt32(std::span<const std::uint8_t> A, std::size_t APos)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(A[APos + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<std::int32_t>(v);
}
void EcrireGuid(TBytes& A, std::size_t APos, const TGUID& G)
{
  G.VersOctets(A.data() + APos);
}
TGUID LireGuid(std::span<const std::uint8_t> A, std::size_t APos)
{
  return TGUID::DepuisOctets(A.data() + APos);
}

std::string TexteVersionSysteme()
{
  utsname u{};
  if (::uname(&u) != 0) return {};
  return std::string(u.sysname) + " " + u.release;
}

// The logged-on user as domain\user; empty when the system does not give it.
std::string UtilisateurSession()
{
  passwd* pw = ::getpwuid(::geteuid());
  if (!pw || !pw->pw_name) return {};
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  return (domaine.empty() ? hote : domaine) + "\\" + pw->pw_name;
}

bool PorteArretCommunication(const std::exception& E)
{
  auto* o = dynamic_cast<const TObject*>(&E);
  if (!o) return false;
  auto* i = dynamic_cast<const IArretCommunicationNecessaire*>(o);
  return i != nullptr;
}
}  // namespace

TBytes EcrireEnveloppeOrdreReseau(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                  std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees)
{
  TBytes r(TAILLE_ENTETE_ENVELOPPE + ADonnees.size());
  EcrireGuid(r, 0, AIdSource);
  EcrireGuid(r, 16, AIdCible);
  EcrireInt32(r, 32, AIdEchange);
  EcrireInt32(r, 36, AAutorisations);
  EcrireInt32(r, 40, static_cast<std::int32_t>(ADonnees.size()));
  if (!ADonnees.empty()) std::memcpy(r.data() + TAILLE_ENTETE_ENVELOPPE, ADonnees.data(), ADonnees.size());
  return r;
}

TEnveloppeOrdreReseau LireEnveloppeOrdreReseau(std::span<const std::uint8_t> AOctets)
{
  if (AOctets.size() < TAILLE_ENTETE_ENVELOPPE ||
      static_cast<std::int64_t>(LireInt32(AOctets, 40)) != static_cast<std::int64_t>(AOctets.size() - TAILLE_ENTETE_ENVELOPPE))
    throw Exception(LoadResString(KvClientServeur_RS_FormatFluxIncorrect));
  TEnveloppeOrdreReseau e;
  e.IdSource = LireGuid(AOctets, 0);
  e.IdCible = LireGuid(AOctets, 16);
  e.IdEchange = LireInt32(AOctets, 32);
  e.Autorisations = LireInt32(AOctets, 36);
  e.Donnees.assign(AOctets.begin() + TAILLE_ENTETE_ENVELOPPE, AOctets.end());
  return e;
}

void PourChaqueIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire,
                                   const std::function<void(IIntermediaireReseau&)>& AAppel)
{
  AGestionnaire.GetInvocateur<TEvenementIntermediaireReseau>().Invoquer(AAppel);
}

std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, TRef<IIntermediaireReseau> A)
{
  return AGestionnaire.GetInvocateur<TEvenementIntermediaireReseau>().Abonner(
      [A](const std::function<void(IIntermediaireReseau&)>& AAppel) { AAppel(*A); });
}

void DesabonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::uint64_t AIdent)
{
  AGestionnaire.GetInvocateur<TEvenementIntermediaireReseau>().Desabonner(AIdent);
}

// ---------------------------------------------------------------------------
// TKvClientServeur

TKvClientServeur::TKvClientServeur(IInformationApplication* AInformation)
    : TObjetInterfacable(true),
      FGestionnaireEvenements(std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner)),
      FInformation(AInformation)
{
}

TKvClientServeur::~TKvClientServeur()
{
  if (FCommunication)
  {
    try
    {
      FCommunication->Desactiver(MDA_Aucun);
    }
    catch (...)
    {
    }
    FCommunication.reset();
  }
}

void TKvClientServeur::Adopter(std::unique_ptr<TCommunicationTcp> ACommunication)
{
  FCommunication = std::move(ACommunication);
  BrancherCommunication();
  RetablirPortCommunication();
  if (FInformation)
  {
    SetNomApplicationEndpoint(FInformation->NomApplication());
    SetProduit(FInformation->Produit());
    SetGenreApplication(FInformation->GenreApplication());
  }
}

bool TKvClientServeur::Actif() { return FCommunication && FCommunication->Actif(); }

void TKvClientServeur::SetActif(bool AValeur)
{
  if (AValeur == Actif()) return;
  if (AValeur)
    ActiverCommunication(TypeContexteActivation{}, false);
  else
    DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
}

void TKvClientServeur::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                          std::int32_t AIdEchange, std::int32_t AAutorisations,
                                          std::span<const std::uint8_t> ADonnees)
{
  const TBytes enveloppe = EcrireEnveloppeOrdreReseau(AIdSource, AIdCible, AIdEchange, AAutorisations, ADonnees);
  FCommunication->EnvoyerOrdreReseau(AIdentConnexion, AAutorisations | AUTORISATION_SPECIALE_ORDRE_RESEAU, enveloppe);
}

void TKvClientServeur::DeconnexionDeForce(std::int32_t, const std::string& AInformation, const std::string& AMessage)
{
  FGestionnaireEvenements->GetInvocateur<TEvenementDeconnexionDeForce>().Invoquer(AInformation, AMessage);
}

bool TKvClientServeur::GetNomCanalSocket(TSocketTcp*, std::string& ANom)
{
  ANom.clear();
  return false;
}

void TKvClientServeur::SetGenreApplication(TypeGenreApplicationKovalin AGenre)
{
  FGenreApplication = AGenre;
  if (FCommunication) FCommunication->FGenreApplication = AGenre;
}
void TKvClientServeur::SetProduit(TypeProduitKovalin AProduit)
{
  FProduit = AProduit;
  if (FCommunication) FCommunication->FGenreProduit = AProduit;
}
void TKvClientServeur::SetNomApplicationEndpoint(const std::string& ANom)
{
  FNomApplication = ANom;
  if (FCommunication) FCommunication->FNomApplication = ANom;
}
void TKvClientServeur::SetProduitsCompatibles(const TypeProduitsKovalin& AProduits)
{
  FProduitsCompatibles = AProduits;
  if (FCommunication) FCommunication->SetProduitsCompatibles(AProduits);
}
std::uint16_t TKvClientServeur::PortDistant() const { return FCommunication->PortDistant(); }
void TKvClientServeur::SetPortDistant(std::uint16_t APort) { FCommunication->SetPortDistant(APort); }
void TKvClientServeur::SetKeepAlive(bool AValeur) { FCommunication->SetKeepAlive(AValeur); }
std::string TKvClientServeur::GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion)
{
  return FCommunication->GetInfoConnexionDepuisIdent(AIdentConnexion);
}
void TKvClientServeur::SetBoucleMinuteries(IBoucleEvenements* ABoucle) { FCommunication->SetBoucleMinuteries(ABoucle); }

void TKvClientServeur::BrancherCommunication()
{
  auto& c = *FCommunication;
  c.SurActivation = [this](TCommunicationTcp*) {
    if (FRappelActivation) FRappelActivation();
    FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivationTcp>().Invoquer(true);
  };
  c.SurDesactivation = [this](TCommunicationTcp* S) { SurDesactivationTcp(S); };
  c.SurConnexion = [this](TCommunicationTcp* S, std::int32_t I, std::int32_t IS) { SurConnexionTcp(S, I, IS); };
  c.SurDeconnexion = [this](TCommunicationTcp* S, std::int32_t I, std::int32_t IS, const std::string& N) {
    SurDeconnexionTcp(S, I, IS, N);
  };
  c.SurCommunicationPrete = [this](std::int32_t L, std::int32_t D, std::int32_t SD, std::int32_t SL) {
    SurCommunicationPreteTcp(L, D, SD, SL);
  };
  c.SurErreurSocket = [this](TCommunicationTcp* S, TSocketTcp* K, TErrorEvent E, std::int32_t& C) {
    SurErreurSocketTcp(S, K, E, C);
  };
  c.ExecuterOrdreReseau = [this](TCommunicationTcp* S, const TAdresseSocketIPv4& A, std::int32_t I, std::int32_t Au,
                                 TBytes& O) { ExecuterOrdreReseau(S, A, I, Au, O); };
}

void TKvClientServeur::SurDesactivationTcp(TCommunicationTcp*)
{
  if (FRappelDesactivation) FRappelDesactivation();
  FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivationTcp>().Invoquer(false);
}

void TKvClientServeur::SurConnexionTcp(TCommunicationTcp*, std::int32_t, std::int32_t)
{
  if (FRappelConnexion) FRappelConnexion();
  FGestionnaireEvenements->GetInvocateur<TEvenementConnexionServeur>().Invoquer();
}

void TKvClientServeur::SurDeconnexionTcp(TCommunicationTcp*, std::int32_t, std::int32_t, const std::string& ANomCanal)
{
  if (FRappelDeconnexion) FRappelDeconnexion();
  FGestionnaireEvenements->GetInvocateur<TEvenementDeconnexionServeur>().Invoquer(ANomCanal);
}

void TKvClientServeur::SurCommunicationPreteTcp(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t,
                                                std::int32_t)
{
  if (FRappelCommunicationPrete) FRappelCommunicationPrete(AIdentDirect);
  if (FPartenaire && FPartenaire->Actif())
  {
    if (AIdentLocal != 0)
      FPartenaire->GetGestionnaireEvenements().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Invoquer(
          AIdentLocal, FPartenaire->GetInfoConnexionDepuisIdent(AIdentLocal));
    return;
  }
  if (AIdentLocal == 0)
    FGestionnaireEvenements->GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Invoquer(
        AIdentDirect, GetInfoConnexionDepuisIdent(AIdentDirect));
}

void TKvClientServeur::ActiverCommunication(const TypeContexteActivation& AContexte, bool AForcer)
{
  const bool avant = Actif();
  try
  {
    FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Pre, avant, true);
    if (!avant)
    {
      if (!AForcer) FGestionnaireEvenements->GetInvocateur<TEvenementQueryActivation>().Invoquer(AContexte);
      FCommunication->Activer();
    }
    if (Actif()) FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Post, avant, true);
  }
  catch (...)
  {
    try
    {
      DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
    }
    catch (...)
    {
    }
    throw;
  }
}

void TKvClientServeur::DesactiverCommunication(const TypeContexteDesactivation& AContexte, bool AForcer)
{
  const bool avant = Actif();
  FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Pre, avant, false);
  if (avant)
  {
    if (!AForcer) FGestionnaireEvenements->GetInvocateur<TEvenementQueryDesactivation>().Invoquer(AContexte);
    FCommunication->Desactiver(AContexte.Motif);
  }
  if (!Actif()) FGestionnaireEvenements->GetInvocateur<TEvenementChangementActivation>().Invoquer(ECA_Post, avant, false);
}

void TKvClientServeur::RetablirPortCommunication()
{
  FCommunication->FPortLocal = 0;
  FCommunication->SetPortDistant(0);
}

bool TKvClientServeur::TraiterEnveloppe(const TAdresseSocketIPv4&, std::int32_t AIdentConnexion,
                                        std::int32_t AAutorisations, const TBytes& AOctets)
{
  const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(AOctets);
  bool traite = false;
  PourChaqueIntermediaireReseau(*FGestionnaireEvenements, [&](IIntermediaireReseau& I) {
    I.TraiterOrdreReseau(AIdentConnexion, e.IdSource, e.IdCible, e.IdEchange, e.Autorisations, e.Donnees, traite);
  });
  (void)AAutorisations;
  if (!traite && (e.Autorisations & AUTORISATION_SANS_INTERMEDIAIRE) == 0)
    throw Exception(LoadResString(KvClientServeur_RS_IntermediaireNonTrouve));
  return true;
}

void TKvClientServeur::SurErreurSocketTcp(TCommunicationTcp*, TSocketTcp* ASocket, TErrorEvent AErreur,
                                          std::int32_t& ACode)
{
  std::string adresse, nom;
  if (EstClient())
  {
    const std::string a = FCommunication->AdresseDistant();
    in6_addr tampon{};
    if (::inet_pton(AF_INET, a.c_str(), &tampon) != 1 && ::inet_pton(AF_INET6, a.c_str(), &tampon) != 1) adresse = a;
  }
  else
    GetNomCanalSocket(ASocket, nom);
  const std::int32_t code = ACode;
  // The socket layer closes the socket itself after reporting the error.
  ACode = 0;
  FGestionnaireEvenements->GetInvocateur<TEvenementErreurSocketTCPBasNiveau>().Invoquer(AErreur, code, nom, adresse);
  FGestionnaireEvenements->GetInvocateur<TEvenementErreurSocketTCP>().Invoquer(AErreur, code);
}

TypeVersion TKvClientServeur::VersionCourante() const
{
  return FInformation ? FInformation->Version() : TypeVersion{};
}

void TKvClientServeur::RemplirVersionEtPays(TEnvoiHost& AHost)
{
  AHost.FVersion = VersionCourante();
  AHost.FStrVersion = TypeVersion(AHost.FVersion, 4).EnChaine();
  if (FInformation) AHost.FPaysDeDistribution = FInformation->PaysDistribution();
  AHost.FVersionWindows = TexteVersionSysteme();
}

// ---------------------------------------------------------------------------
// TKvServeur

TKvServeur::TKvServeur(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
                       const TypeProduitsKovalin& AProduitsCompatibles,
                       IJournalDeconnexionClientsMorts* AJournalClientsMorts, TEcrireJournalEvenement AJournalEvenement)
    : TKvClientServeur(AInformation), FJournalEvenement(std::move(AJournalEvenement))
{
  FGenreApplication = GAI_ServeurDonnees;
  Adopter(std::make_unique<TCommunicationTcpServeur>(FGestionnaireEvenements.get(), ABoucle, AJournalClientsMorts));
  // A failed read on a client's connection goes to the event journal.
  Serveur().EcrireJournalEvenement = [this](const std::string& ATexte) {
    if (FJournalEvenement) FJournalEvenement("BASE", ATexte);
  };
  SetPortCommunication(APortEcoute);
  SetProduitsCompatibles(AProduitsCompatibles);
}

TCommunicationTcpServeur& TKvServeur::Serveur() const { return static_cast<TCommunicationTcpServeur&>(*FCommunication); }

bool TKvServeur::GetDeconnexionClientsMorts() { return Serveur().DeconnecterClientsMorts(); }
void TKvServeur::SetDeconnexionClientsMorts(bool AValeur) { Serveur().SetDeconnecterClientsMorts(AValeur); }
std::uint16_t TKvServeur::GetPortEcoute() { return Serveur().FPortLocal; }
void TKvServeur::SetPortEcoute(std::uint16_t APort) { Serveur().FPortLocal = APort; }
std::string TKvServeur::GetAdresseEcoute() { return Serveur().FAdresseLocal; }
void TKvServeur::SetAdresseEcoute(const std::string& AAdresse) { Serveur().FAdresseLocal = AAdresse; }
const TXiClientConnecte* TKvServeur::GetTableClientsConnectes() { return Serveur().TableClientConnecte(); }

std::uint16_t TKvServeur::GetPortCommunication() { return Serveur().FPortLocal; }
void TKvServeur::SetPortCommunication(std::uint16_t APort)
{
  Serveur().FPortLocal = APort;
  if (FPortInitial == 0) FPortInitial = APort;
}
void TKvServeur::RetablirPortCommunication()
{
  TKvClientServeur::RetablirPortCommunication();
  Serveur().FPortLocal = FPortInitial;
}

void TKvServeur::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string&, const std::string&)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c)) Serveur().FermerConnexionClient(c);
}

bool TKvServeur::GetNomCanalSocket(TSocketTcp* ASocket, std::string& ANom)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (ASocket && Serveur().TrouverClientConnecteDeSocket(ASocket, n, c))
  {
    ANom = c.NomCanal;
    return true;
  }
  ANom.clear();
  return false;
}

std::int32_t TKvServeur::IdentCorrespondant(std::int32_t AIdentConnexion)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  return Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c) ? c.IdentConnexionServeur : 0;
}

bool TKvServeur::TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  return Serveur().TrouverClientConnecteDIdent(AIdent, ANumero, AClient);
}
bool TKvServeur::TrouverClientConnecteAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero,
                                               TypeClientIP& AClient) const
{
  return Serveur().TrouverClientConnecteAuZororo(AIdentServeur, ANumero, AClient);
}
void TKvServeur::ModifierClientConnecte(std::uint32_t ANumero, const TypeClientIP& AClient)
{
  Serveur().ModifierClientConnecte(ANumero, AClient);
}
void TKvServeur::DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif AMode)
{
  Serveur().DeconnecterClientAvecRaison(AIdent, AMode, 0);
}

void TKvServeur::BrancherCommunication()
{
  TKvClientServeur::BrancherCommunication();
  auto& s = Serveur();
  s.OnRemplirInfosHostServeur = [this](TCommunicationTcp*, std::int32_t, TEnvoiHostServeur& H) { RemplirHostServeur(H); };
  s.OnReceptionHostClient = [this](std::int32_t I, TEnvoiHostClient& H, bool A) { TraiterHostClient(I, H, A); };
  s.FSurSuppressionInfosDistant = [this](std::int32_t I, std::int32_t IS) { SuppressionInfosDistant(I, IS); };
  s.FSurChangementsClientsConnectes = [this](TypeGenreChangementTableCommunication AChangement,
                                             const TypeTableauInfosConnexionsTcp& AInfos) {
    FGestionnaireEvenements->GetInvocateur<TEvenementChangementsClientsConnectes>().Invoquer(
        AChangement, Serveur().NombreClientsConnectes(), AInfos);
  };
}

void TKvServeur::RemplirHostServeur(TEnvoiHostServeur& AHost)
{
  // The port actually listened on; the configured one while not listening.
  AHost.FPortTCP = Serveur().PortEcoute();
  if (AHost.FPortTCP == 0) AHost.FPortTCP = Serveur().FPortLocal;
  if (FRappelRemplirHostServeur) FRappelRemplirHostServeur(AHost);
  AHost.FGenreApplication = FGenreApplication;
  AHost.FNomApplication = FNomApplication;
  RemplirVersionEtPays(AHost);
}

TBytes TKvServeur::ContenuAnnonceUdp()
{
  TEnvoiHostServeur h;
  RemplirHostServeur(h);
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  h.FHost = domaine.empty() ? hote : hote + "." + domaine;
  h.FGenreProduit = FProduit;
  h.FGenreApplication = FGenreApplication;
  TBytes charge;
  h.Serialiser(VHS_HostServeur, charge);
  return EnvelopperMessageSignalement(charge);
}

void TKvServeur::TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  const bool ligne = Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c);
  if (AClientAutorise)
    FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostClient>().Invoquer(
        AHostClient, ligne ? TIPAddress::EnChaine(htonl(c.Adresse.AdresseHote())) : std::string());
  FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostClientBrut>().Invoquer(
      ligne ? c.NomCanal : std::string(), AHostClient, AClientAutorise);
}

void TKvServeur::SuppressionInfosDistant(std::int32_t, std::int32_t AIdentConnexionServeur)
{
  auto* lien = dynamic_cast<TKvClient*>(FPartenaire);
  if (lien && lien->Actif() && AIdentConnexionServeur != 0) lien->NotifierDeconnexionClientPasserelle(AIdentConnexionServeur);
}

bool TKvServeur::TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                  std::int32_t AAutorisations, const TBytes& AOctets)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (!Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c)) return true;
  return TKvClientServeur::TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
}

void TKvServeur::ExecuterOrdreReseau(TCommunicationTcp*, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                     std::int32_t AAutorisations, TBytes& AOctets)
{
  try
  {
    TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
  }
  catch (const std::exception& e)
  {
    if (PorteArretCommunication(e))
    {
      try
      {
        DesactiverCommunication(TypeContexteDesactivation{MDA_ArretFonctionServeur, false}, true);
      }
      catch (...)
      {
      }
      if (FJournalEvenement) FJournalEvenement("BASE", std::string("GestionExceptionArretServeur : ") + "GererOrdreReseau");
    }
  }
  catch (...)
  {
  }
}

// ---------------------------------------------------------------------------
// TKvServeurZororo

TKvServeurZororo::TKvServeurZororo(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                                   std::uint16_t APortEcoute, const TypeProduitsKovalin& AProduitsCompatibles,
                                   TEcrireJournalEvenement AJournalEvenement)
    : TKvServeur(ABoucle, AInformation, APortEcoute, AProduitsCompatibles, nullptr, std::move(AJournalEvenement))
{
}

TKvServeurZororo::TKvServeurZororo(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                                   std::uint16_t APortEcoute, TEcrireJournalEvenement AJournalEvenement)
    : TKvServeurZororo(ABoucle, AInformation, APortEcoute, ProduitsCompatiblesParDefaut(), std::move(AJournalEvenement))
{
}

// The main product's client programs and the relay's own kind.
TypeProduitsKovalin TKvServeurZororo::ProduitsCompatiblesParDefaut() { return TypeProduitsKovalin{PKV_MIRELTO, PKV_ORB}; }

void TKvServeurZororo::SurConnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c))
  {
    // The row waits for the main server's identifier of that program.
    c.ConnexionPrete = false;
    Serveur().ModifierClientConnecte(n, c);
    // A request written before the link is connected would be lost, and the program
    // would wait for identifiers nobody asked for: it waits for the link's own ones.
    auto* lien = dynamic_cast<TKvClient*>(FPartenaire);
    if (lien && lien->Actif() && lien->IdentConnexionDirecte() != 0)
      lien->DemanderIdentConnexion(AIdentConnexion, c.NomCanal, c.Adresse);
    else
      FIdentsEnAttenteDuLien.push_back(AIdentConnexion);
  }
  TKvServeur::SurConnexionTcp(ASender, AIdentConnexion, AIdentServeur);
}

void TKvServeurZororo::SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                         std::int32_t AIdentServeur, const std::string& ANomCanal)
{
  const bool jamaisDemande = std::erase(FIdentsEnAttenteDuLien, AIdentConnexion) > 0;
  TKvServeur::SurDeconnexionTcp(ASender, AIdentConnexion, AIdentServeur, ANomCanal);
  // Nobody will answer for a program never announced: its row goes now, not never.
  std::uint32_t n = 0;
  TypeClientIP c;
  if (jamaisDemande && Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c) && !c.ConnexionPrete)
    Serveur().ClientNumeroDeconnecte(n);
}

void TKvServeurZororo::DemanderIdentsEnAttente()
{
  auto* lien = dynamic_cast<TKvClient*>(FPartenaire);
  const auto pret = [lien] { return lien && lien->Actif() && lien->IdentConnexionDirecte() != 0; };
  std::vector<std::int32_t> enAttente;
  enAttente.swap(FIdentsEnAttenteDuLien);
  for (std::size_t i = 0; i < enAttente.size(); ++i)
  {
    if (!pret())
    {
      // The link went down meanwhile: the rest wait for its next identifiers.
      FIdentsEnAttenteDuLien.insert(FIdentsEnAttenteDuLien.end(), enAttente.begin() + static_cast<std::ptrdiff_t>(i),
                                    enAttente.end());
      return;
    }
    std::uint32_t n = 0;
    TypeClientIP c;
    // Programs that left meanwhile are no longer in the table.
    if (Serveur().TrouverClientConnecteDIdent(enAttente[i], n, c) && !c.ConnexionPrete)
      lien->DemanderIdentConnexion(enAttente[i], c.NomCanal, c.Adresse);
  }
}

void TKvServeurZororo::TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  auto* lien = dynamic_cast<TKvClient*>(FPartenaire);
  // Before the main server has named the program, the identifier 0 would send the record
  // as the relay's own: it is not forwarded then.
  const std::int32_t identServeur = IdentCorrespondant(AIdentConnexion);
  if (AClientAutorise && lien && identServeur != 0 && Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c))
  {
    auto& client = lien->Client();
    client.EnvoyerHostClient(client.DuClient(identServeur), AHostClient, VHC_HostClient);
  }
  TKvServeur::TraiterHostClient(AIdentConnexion, AHostClient, AClientAutorise);
}

// ---------------------------------------------------------------------------
// TKvClient

TKvClient::TKvClient(IBoucleEvenements& ABoucle, IInformationApplication* AInformation,
                     IIdentificateurPoste* AIdentificateurPoste)
    : TKvClientServeur(AInformation), FIdentificateurPoste(AIdentificateurPoste)
{
  Adopter(std::make_unique<TCommunicationTcpClient>(FGestionnaireEvenements.get(), ABoucle));
}

TCommunicationTcpClient& TKvClient::Client() const { return static_cast<TCommunicationTcpClient&>(*FCommunication); }
std::uint16_t TKvClient::GetPortCommunication() { return Client().PortDistant(); }
void TKvClient::SetPortCommunication(std::uint16_t APort)
{
  Client().SetPortDistant(APort);
  if (FPortInitial == 0) FPortInitial = APort;
}
void TKvClient::RetablirPortCommunication()
{
  TKvClientServeur::RetablirPortCommunication();
  Client().SetPortDistant(FPortInitial);
}
void TKvClient::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                   const std::string& AMessage)
{
  TKvClientServeur::DeconnexionDeForce(AIdentConnexion, AInformation, AMessage);
  SetActif(false);
}
std::int32_t TKvClient::IdentCorrespondant(std::int32_t AIdentConnexion)
{
  auto* serveur = PartenaireServeur();
  // 0 names no program: rows still waiting for their identifier carry it.
  if (!serveur || AIdentConnexion == 0) return 0;
  std::uint32_t n = 0;
  TypeClientIP c;
  return serveur->TrouverClientConnecteAuZororo(AIdentConnexion, n, c) ? c.IdentConnexion : 0;
}
void TKvClient::ActiverVers(const std::string& AAdresse, std::uint16_t APort)
{
  Client().SetAdresseDistant(AAdresse);
  Client().SetPortDistant(APort);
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
TKvServeur* TKvClient::PartenaireServeur() const { return dynamic_cast<TKvServeur*>(FPartenaire); }

void TKvClient::BrancherCommunication()
{
  TKvClientServeur::BrancherCommunication();
  auto& c = Client();
  c.SurAffectationIdentConnexion = [this](std::int32_t L, std::int32_t S) { SurAffectationIdent(L, S); };
  c.OnRemplirInfosHostClient = [this](TCommunicationTcp*, std::int32_t, TEnvoiHostClient& H) { RemplirHostClient(H); };
  c.OnReceptionHostServeur = [this](std::int32_t I, const TAdresseSocketIPv4& A, TEnvoiHostServeur& H) {
    return TraiterHostServeur(I, A, H);
  };
}

void TKvClient::SurDesactivationTcp(TCommunicationTcp* ASender)
{
  FVersionServeur = TypeVersion{};
  TKvClientServeur::SurDesactivationTcp(ASender);
}

void TKvClient::RemplirHostClient(TEnvoiHostClient& AHost)
{
  if (FRappelRemplirHostClient) AHost.FOptions = FRappelRemplirHostClient();
  AHost.FGenreApplication = FGenreApplication;
  AHost.FGenreProduit = FProduit;
  AHost.FNomApplication = FNomApplication;
  AHost.FHost = NomMachine();
  RemplirVersionEtPays(AHost);
  AHost.FIdSession = UtilisateurSession();
  AHost.FIdPoste = FIdentificateurPoste ? FIdentificateurPoste->IdentifiantPoste() : std::string("{}");
  if (TLigneDeCommande::ParametrePresent("SAV")) AHost.FOptions.Inclure(OL_AccesParTokenSAV);
}

bool TKvClient::TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4&, TEnvoiHostServeur& AHostServeur)
{
  auto& client = Client();
  if (AIdentConnexion == client.IdentConnexionDirecte())
  {
    try
    {
      FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostServeur>().Invoquer(AHostServeur);
    }
    catch (...)
    {
    }
    TypeCauseIncompatibiliteApplication cause = CIA_AucuneIncompatibilite;
    TypeCompatibiliteApplications r;
    if (FRappelCompatibilite)
      r = FRappelCompatibilite(AHostServeur, cause);
    else
    {
      TProgrammeCourant p;
      p.Version = VersionCourante();
      if (FInformation) p.PaysDistribution = FInformation->PaysDistribution();
      r = VerifierCompatibiliteDefaut(AHostServeur, p, FProduit, cause);
    }
    if (r != CA_ApplicationsIncompatibles && GererCompatibilite(cause))
    {
      bool reussie = false;
      try
      {
        FGestionnaireEvenements->GetInvocateur<TEvenementMettreAJour>().Invoquer(AHostServeur, r, reussie);
      }
      catch (...)
      {
        reussie = false;
      }
      if (reussie) return false;
    }
    if ((r == CA_MiseAJourObligatoire || r == CA_InstallationMillesimeObligatoire || r == CA_VersionsIncompatibles ||
         r == CA_ApplicationsIncompatibles) &&
        GererCompatibilite(cause))
    {
      FGestionnaireEvenements->GetInvocateur<TEvenementVersionServeurIncompatible>().Invoquer(AHostServeur, cause);
      DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
      return false;
    }
    FVersionServeur = TypeVersion(AHostServeur.FVersion, 4);
    bool reponse = true;
    if (FRappelHostServeurAccepte)
      try
      {
        reponse = FRappelHostServeurAccepte(AHostServeur);
      }
      catch (...)
      {
        reponse = true;
      }
    if (reponse)
      try
      {
        FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostServeurVerifie>().Invoquer(VersionCourante(),
                                                                                               AHostServeur);
      }
      catch (...)
      {
      }
    return reponse;
  }
  auto* serveur = PartenaireServeur();
  if (serveur && Actif())
  {
    std::uint32_t n = 0;
    TypeClientIP c;
    if (AIdentConnexion != 0 && serveur->TrouverClientConnecteAuZororo(AIdentConnexion, n, c))
      serveur->Serveur().EnvoyerHostServeur(c.IdentConnexion, AHostServeur, AHostServeur.FVersionDeserialisation);
  }
  return true;
}

void TKvClient::SurAffectationIdent(std::int32_t AIdentLocal, std::int32_t AIdentServeur)
{
  auto* serveur = PartenaireServeur();
  if (AIdentLocal == 0 || !serveur) return;
  std::uint32_t n = 0;
  TypeClientIP c;
  if (!serveur->TrouverClientConnecteDIdent(AIdentLocal, n, c)) return;
  c.IdentConnexionServeur = AIdentServeur;
  if (c.SocketClient)
  {
    c.ConnexionPrete = true;
    serveur->ModifierClientConnecte(n, c);
  }
  else
  {
    // The program left before the main server answered: the removal tells the main server.
    serveur->ModifierClientConnecte(n, c);
    serveur->Serveur().ClientNumeroDeconnecte(n);
  }
}

bool TKvClient::TraiterEnveloppe(const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                 std::int32_t AAutorisations, const TBytes& AOctets)
{
  return TKvClientServeur::TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
}

void TKvClient::ExecuterOrdreReseau(TCommunicationTcp*, const TAdresseSocketIPv4& AAdresse, std::int32_t AIdentConnexion,
                                    std::int32_t AAutorisations, TBytes& AOctets)
{
  const std::int32_t direct = Client().IdentConnexionDirecte();
  if (AIdentConnexion != direct && direct != 0)
  {
    // An order for one of the relay's client programs.
    auto* serveur = PartenaireServeur();
    if (!serveur || !serveur->Actif()) return;
    const std::int32_t ident = IdentCorrespondant(AIdentConnexion);
    if (ident != 0) serveur->Serveur().EnvoyerOrdreReseau(ident, AAutorisations, AOctets);
    return;
  }
  try
  {
    TraiterEnveloppe(AAdresse, AIdentConnexion, AAutorisations, AOctets);
  }
  catch (const std::exception& e)
  {
    if (!PorteArretCommunication(e)) throw;
    DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  }
}

// ---------------------------------------------------------------------------
// TKvClientZororo

void TKvClientZororo::SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                        std::int32_t AIdentServeur, const std::string& ANomCanal)
{
  // Without the main server, the relayed programs have nowhere to go.
  if (FPartenaire && FPartenaire->Actif())
    FPartenaire->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDeconnexionTcp(ASender, AIdentConnexion, AIdentServeur, ANomCanal);
}

// The link closed by the relay itself (a malformed frame from the main server, an
// incompatible one, a send queue past its limit) raises no disconnection: the partner
// goes down here too.
void TKvClientZororo::SurDesactivationTcp(TCommunicationTcp* ASender)
{
  if (FPartenaire && FPartenaire->Actif())
    FPartenaire->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDesactivationTcp(ASender);
}

void TKvClientZororo::SurCommunicationPreteTcp(std::int32_t AIdentLocal, std::int32_t AIdentDirect,
                                               std::int32_t AIdentServeurDonnees, std::int32_t AIdentServeurLicences)
{
  auto* serveur = PartenaireServeur();
  if (AIdentDirect != Client().IdentConnexionDirecte() && Actif() && serveur && IdentCorrespondant(AIdentDirect) != 0)
    serveur->Serveur().EnvoyerIdentConnexion(AIdentLocal, 0, AIdentLocal, AIdentDirect, AIdentDirect);
  TKvClient::SurCommunicationPreteTcp(AIdentLocal, AIdentDirect, AIdentServeurDonnees, AIdentServeurLicences);
  if (AIdentLocal == 0)
    if (auto* relais = dynamic_cast<TKvServeurZororo*>(serveur)) relais->DemanderIdentsEnAttente();
}
