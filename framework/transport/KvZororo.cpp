#include "framework/transport/KvZororo.h"

#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"

KV_CLASSE_IMPL(TKvServeurZororo)
KV_CLASSE_IMPL(TKvClientZororo)

namespace
{
// With an active partner, a program's identifier is announced on the partner's side
// (where the peers of that program stand) and the endpoint's own readiness announces
// nothing more. False: no active partner, the endpoint announces its own.
bool AnnoncerParLePartenaire(TKvClientServeur* APartenaire, std::int32_t AIdentLocal)
{
  if (!APartenaire || !APartenaire->Actif()) return false;
  if (AIdentLocal != 0)
    APartenaire->GetGestionnaireEvenements().GetInvocateur<TEvenementIdentConnexionAttribueEtPropage>().Invoquer(
        AIdentLocal, APartenaire->GetInfoConnexionDepuisIdent(AIdentLocal));
  return true;
}
}  // namespace

void LierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien)
{
  AServeur.FLien = &ALien;
  ALien.FRelais = &AServeur;
}

void DelierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien)
{
  if (AServeur.FLien == &ALien) AServeur.FLien = nullptr;
  if (ALien.FRelais == &AServeur) ALien.FRelais = nullptr;
}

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

TKvClientServeur* TKvServeurZororo::Partenaire() const { return FLien; }

void TKvServeurZororo::SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t,
                                             std::int32_t)
{
  SignalerCommunicationPrete(AIdentDirect);
  if (!AnnoncerParLePartenaire(FLien, AIdentLocal)) AnnoncerIdentDirect(AIdentLocal, AIdentDirect);
}

// A program the main server forgot: the link tells it the program is gone.
void TKvServeurZororo::SurSuppressionInfosDistant(std::int32_t, std::int32_t AIdentConnexionServeur)
{
  if (FLien && FLien->Actif() && AIdentConnexionServeur != 0) FLien->NotifierDeconnexionClientPasserelle(AIdentConnexionServeur);
}

void TKvServeurZororo::SurConnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion, std::int32_t AIdentServeur)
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
    if (FLien && FLien->PretPourDemandes())
      FLien->DemanderIdentConnexion(AIdentConnexion, c.NomCanal, c.Adresse);
    else
      FIdentsEnAttenteDuLien.push_back(AIdentConnexion);
  }
  TKvServeur::SurConnexion(ASender, AIdentConnexion, AIdentServeur);
}

void TKvServeurZororo::SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                      std::int32_t AIdentServeur, const std::string& ANomCanal)
{
  const bool jamaisDemande = std::erase(FIdentsEnAttenteDuLien, AIdentConnexion) > 0;
  TKvServeur::SurDeconnexion(ASender, AIdentConnexion, AIdentServeur, ANomCanal);
  // Nobody will answer for a program never announced: its row goes now, not never.
  std::uint32_t n = 0;
  TypeClientIP c;
  if (jamaisDemande && Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c) && !c.ConnexionPrete)
    Serveur().ClientNumeroDeconnecte(n);
}

void TKvServeurZororo::DemanderIdentsEnAttente()
{
  TKvClientZororo* lien = FLien;
  const auto pret = [lien] { return lien && lien->PretPourDemandes(); };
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
  TKvClientZororo* lien = FLien;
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

TKvClientServeur* TKvClientZororo::Partenaire() const { return FRelais; }

std::int32_t TKvClientZororo::IdentCorrespondant(std::int32_t AIdentConnexion)
{
  // 0 names no program: rows still waiting for their identifier carry it.
  if (!FRelais || AIdentConnexion == 0) return 0;
  std::uint32_t n = 0;
  TypeClientIP c;
  return FRelais->TrouverClientConnecteAuZororo(AIdentConnexion, n, c) ? c.IdentConnexion : 0;
}

void TKvClientZororo::ExecuterOrdreReseau(TCommunicationTcp* ASender, const TAdresseSocketIPv4& AAdresse,
                                          std::int32_t AIdentConnexion, std::int32_t AAutorisations,
                                          std::span<const std::uint8_t> AOctets)
{
  const std::int32_t direct = Client().IdentConnexionDirecte();
  if (AIdentConnexion != direct && direct != 0)
  {
    // An order for one of the relay's client programs: the server carries it on.
    if (!FRelais || !FRelais->Actif()) return;
    const std::int32_t ident = IdentCorrespondant(AIdentConnexion);
    if (ident != 0) FRelais->Serveur().EnvoyerOrdreReseau(ident, AAutorisations, AOctets);
    return;
  }
  TKvClient::ExecuterOrdreReseau(ASender, AAdresse, AIdentConnexion, AAutorisations, AOctets);
}

bool TKvClientZororo::TraiterHostServeur(std::int32_t AIdentConnexion, const TAdresseSocketIPv4& AAdresse,
                                         TEnvoiHostServeur& AHostServeur)
{
  if (AIdentConnexion == Client().IdentConnexionDirecte())
    return TKvClient::TraiterHostServeur(AIdentConnexion, AAdresse, AHostServeur);
  // A record the main server sends for one of the relay's programs, in the format it was read in.
  if (FRelais && Actif())
  {
    std::uint32_t n = 0;
    TypeClientIP c;
    if (AIdentConnexion != 0 && FRelais->TrouverClientConnecteAuZororo(AIdentConnexion, n, c))
      FRelais->Serveur().EnvoyerHostServeur(c.IdentConnexion, AHostServeur, AHostServeur.FVersionDeserialisation);
  }
  return true;
}

void TKvClientZororo::SurAffectationIdent(std::int32_t AIdentLocal, std::int32_t AIdentServeur)
{
  TKvServeurZororo* serveur = FRelais;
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

void TKvClientZororo::SurDeconnexion(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                     std::int32_t AIdentServeur, const std::string& ANomCanal)
{
  // Without the main server, the relayed programs have nowhere to go.
  if (FRelais && FRelais->Actif())
    FRelais->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDeconnexion(ASender, AIdentConnexion, AIdentServeur, ANomCanal);
}

// The two sides live and die together: the link closed by the relay itself (a
// malformed frame from the main server, an incompatible one, a send queue past its
// limit) raises no disconnection, so the server goes down here too.
void TKvClientZororo::SurDesactivation(TCommunicationTcp* ASender)
{
  if (FRelais && FRelais->Actif())
    FRelais->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDesactivation(ASender);
}

void TKvClientZororo::SurCommunicationPrete(std::int32_t AIdentLocal, std::int32_t AIdentDirect, std::int32_t,
                                            std::int32_t)
{
  TKvServeurZororo* serveur = FRelais;
  if (AIdentDirect != Client().IdentConnexionDirecte() && Actif() && serveur && IdentCorrespondant(AIdentDirect) != 0)
    serveur->Serveur().EnvoyerIdentConnexion(AIdentLocal, 0, AIdentLocal, AIdentDirect, AIdentDirect);
  SignalerCommunicationPrete(AIdentDirect);
  if (!AnnoncerParLePartenaire(FRelais, AIdentLocal)) AnnoncerIdentDirect(AIdentLocal, AIdentDirect);
  if (AIdentLocal == 0 && FRelais) FRelais->DemanderIdentsEnAttente();
}
