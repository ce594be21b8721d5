/*
 * Carries a TCP connection's socket from Asio to the reactor. Adopter moves an accepted socket in,
 * has the addresses noted, then calls Confier, which takes the descriptor from Asio and registers
 * it; from then on Interet sets what the reactor watches, and Erreur reports a failure and closes
 * the connection.
 */
#include "framework/transport/SocketTcp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// ---------------------------------------------------------------------------
// The socket part.

TSocketTcp::TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion)
    : FConnexion(AConnexion), FContexte(AContexte), FSocketAsio(AContexte), FResolveur(AContexte)
{
}

TSocketTcp::~TSocketTcp()
{
  asio::error_code ec;
  FResolveur.cancel();
  FSocketAsio.close(ec);
  if (FDescripteur >= 0)
  {
    // Taken out of the reactor while still open: once closed, the number can be given to another
    // descriptor.
    if (FReacteur) FReacteur->Retirer(FInscription, FDescripteur);
    ::close(FDescripteur);
  }
}

void TSocketTcp::Confier()
{
  asio::error_code ec;
  FDescripteur = FSocketAsio.release(ec);
  if (ec || FDescripteur < 0) throw Exception("Descripteur de socket indisponible : " + ec.message());
  const int drapeaux = ::fcntl(FDescripteur, F_GETFL);
  if (drapeaux >= 0) ::fcntl(FDescripteur, F_SETFL, drapeaux | O_NONBLOCK);
  FReacteur = TReacteurTcp::De(FContexte);
  FInscription = FReacteur->Inscrire(FConnexion, FDescripteur);
}

void TSocketTcp::Interet(bool ALecture, bool AEcriture)
{
  if (FLecture == ALecture && FEcriture == AEcriture) return;
  FLecture = ALecture;
  FEcriture = AEcriture;
  if (FReacteur && FDescripteur >= 0) FReacteur->Modifier(FInscription, FDescripteur, ALecture, AEcriture);
}

std::shared_ptr<TConnexionTcp> TSocketTcp::Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur)
{
  auto c = std::make_shared<TConnexionTcp>(AObservateur);
  auto& contexte = static_cast<asio::io_context&>(ASocket.get_executor().context());
  c->FSocket = std::make_unique<TSocketTcp>(contexte, *c);
  c->FSocket->FSocketAsio = std::move(ASocket);
  // Before Confier, after which FSocketAsio no longer holds the descriptor.
  c->NoterAdresses();
  c->FSocket->Confier();
  c->FSocket->FOuvert = true;
  c->FSocket->FConnecte = true;
  return c;
}

void TSocketTcp::Erreur(TErrorEvent AEvenement, std::int32_t ACode)
{
  // The observer may drop its last reference to the connection while it is told; this one keeps
  // FConnexion alive for the Fermer call.
  auto garde = FConnexion.shared_from_this();
  FConnexion.FObservateur.ConnexionErreur(FConnexion, AEvenement, ACode);
  FConnexion.Fermer(true);
}

