#include "framework/transport/KvZororo.h"

#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/CommunicationTcpServeur.h"

KV_CLASSE_IMPL(TKvServeurZororo)
KV_CLASSE_IMPL(TKvClientZororo)

void LierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien)
{
  AServeur.SetLien(&ALien);
  ALien.SetServeurPartenaire(&AServeur);
  ALien.FRelais = &AServeur;
}

void DelierPaireRelais(TKvServeurZororo& AServeur, TKvClientZororo& ALien)
{
  if (AServeur.Lien() == &ALien) AServeur.SetLien(nullptr);
  if (ALien.FRelais != &AServeur) return;
  ALien.SetServeurPartenaire(nullptr);
  ALien.FRelais = nullptr;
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
    if (FLien && FLien->PretPourDemandes())
      FLien->DemanderIdentConnexion(AIdentConnexion, c.NomCanal, c.Adresse);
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
  TKvClient* lien = FLien;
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
  TKvClient* lien = FLien;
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

void TKvClientZororo::SurDeconnexionTcp(TCommunicationTcp* ASender, std::int32_t AIdentConnexion,
                                        std::int32_t AIdentServeur, const std::string& ANomCanal)
{
  // Without the main server, the relayed programs have nowhere to go.
  if (FServeurPartenaire && FServeurPartenaire->Actif())
    FServeurPartenaire->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDeconnexionTcp(ASender, AIdentConnexion, AIdentServeur, ANomCanal);
}

// The two sides live and die together: the link closed by the relay itself (a
// malformed frame from the main server, an incompatible one, a send queue past its
// limit) raises no disconnection, so the server goes down here too.
void TKvClientZororo::SurDesactivationTcp(TCommunicationTcp* ASender)
{
  if (FServeurPartenaire && FServeurPartenaire->Actif())
    FServeurPartenaire->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
  TKvClient::SurDesactivationTcp(ASender);
}

void TKvClientZororo::SurCommunicationPreteTcp(std::int32_t AIdentLocal, std::int32_t AIdentDirect,
                                               std::int32_t AIdentServeurDonnees, std::int32_t AIdentServeurLicences)
{
  TKvServeur* serveur = FServeurPartenaire;
  if (AIdentDirect != Client().IdentConnexionDirecte() && Actif() && serveur && IdentCorrespondant(AIdentDirect) != 0)
    serveur->Serveur().EnvoyerIdentConnexion(AIdentLocal, 0, AIdentLocal, AIdentDirect, AIdentDirect);
  TKvClient::SurCommunicationPreteTcp(AIdentLocal, AIdentDirect, AIdentServeurDonnees, AIdentServeurLicences);
  if (AIdentLocal == 0 && FRelais) FRelais->DemanderIdentsEnAttente();
}
