// Stand-in of a relay's network endpoint as a console meets it, a test peer: listens on a
// loopback port and hands each caller an identity document of the program described
// (another version, product, genre or country than the real relay's), then serves nothing.
// Runs on the caller's main loop. Main thread only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Guid.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/PointDAttacheServeurSockets.h"

class TPointAdministrationSimule
{
public:
  // The attribute of a relay's network endpoint, which a console reads the identity of.
  static constexpr std::int32_t ATTRIBUTS_POINT_RESEAU = 0x200;

  TPointAdministrationSimule(IAttente* AAttente, IInformationApplication* AIdentite)
  {
    sockaddr_storage adresse{};
    auto* a = reinterpret_cast<sockaddr_in*>(&adresse);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, nullptr, 5);
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, nullptr, 14);
    FPair = NouveauRef<TInterlocuteurServiceCommunication>(ATTRIBUTS_POINT_RESEAU, FConnecteur.get(),
                                                           TUtilitaireInfoProtection::ConstruireInfoStd(AIdentite).get(), true,
                                                           TKVFactoryGUID::NouveauGUID());
    FPair->Connecter(true);
    const sockaddr_storage ecoute = point->AdresseEcoute();
    FPort = ntohs(reinterpret_cast<const sockaddr_in*>(&ecoute)->sin_port);
  }
  ~TPointAdministrationSimule()
  {
    FPair->SetRoutable(false);
    FPair->Connecter(false);
  }
  TPointAdministrationSimule(const TPointAdministrationSimule&) = delete;
  TPointAdministrationSimule& operator=(const TPointAdministrationSimule&) = delete;

  std::uint16_t Port() const { return FPort; }

private:
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FPair;
  std::uint16_t FPort = 0;
};
