/*
 * Builds a console's peer stack over a local socket or TCP and asks for the connection in the
 * constructor. Connecter then turns the wait loop until the peer lists an image whose functions
 * equal the mask chosen by SurTube or SurTcp, and activates it with FGlobal. FImage is set only
 * once that activation has succeeded, so Service returns null until then.
 */
#include "tools/ConsoleEssai.h"

#include <chrono>

#include "framework/core/I_Attente.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"

namespace
{
// The attribute masks of the relay's local-socket and TCP endpoints.
constexpr std::int32_t FONCTIONS_TUBE = 0x100;
constexpr std::int32_t FONCTIONS_TCP = 0x200;
}  // namespace

std::unique_ptr<TConsoleEssai> TConsoleEssai::SurTube(IAttente* AAttente, const std::string& ATube, IDOMDocument* AInfoProtection,
                                                     const std::string& ADossierExecution)
{
  return std::make_unique<TConsoleEssai>(AAttente,
                                         NouveauRef<TPointDAttacheClientTubeNomme>(ATube, 0xC0000000u, 0u, ADossierExecution).get(),
                                         FONCTIONS_TUBE, AInfoProtection);
}

std::unique_ptr<TConsoleEssai> TConsoleEssai::SurTcp(IAttente* AAttente, const std::string& AAdresse, std::uint16_t APort,
                                                     IDOMDocument* AInfoProtection, const std::string& ASource)
{
  const sockaddr_storage adresse = PremiereAdresseIPv4(ResoudreAdresses(AAdresse, std::to_string(APort)));
  sockaddr_storage source{};
  // Port "0" leaves the choice of the source port to the system.
  if (!ASource.empty()) source = PremiereAdresseIPv4(ResoudreAdresses(ASource, "0"));
  return std::make_unique<TConsoleEssai>(
      AAttente, NouveauRef<TPointDAttacheClientSocket>(adresse, ASource.empty() ? nullptr : &source).get(), FONCTIONS_TCP,
      AInfoProtection);
}

TConsoleEssai::TConsoleEssai(IAttente* AAttente, IPointDAttacheCanauxCommunication* APoint, std::int32_t AFonctionsRelais,
                             IDOMDocument* AInfoProtection)
    : FAttente(AAttente), FFonctionsRelais(AFonctionsRelais)
{
  // Built from the inside out: the timeout goes to the factory, the factory to the connector, the
  // connector to the peer. Connecter comes last, once all of them are held.
  FTimeout = NouveauRef<TTimeoutInterlocuteur>();
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, AAttente, FTimeout.get());
  FConnecteur = NouveauRef<TConnecteurServiceCommunication>(APoint, AAttente, fabrique.get(), 14);
  FPair = NouveauRef<TInterlocuteurServiceCommunication>(0, FConnecteur.get(), AInfoProtection, false);
  FPair->Connecter(true);
}

TConsoleEssai::~TConsoleEssai()
{
  // Undoes the activation with the same FGlobal, while that member still exists, and before the
  // peer stops being routable.
  if (FImage) FImage->Desactiver(&FGlobal);
  FImage = nullptr;
  FPair->SetRoutable(false);
}

bool TConsoleEssai::Attendre(const std::function<bool()>& APredicat, std::int64_t AMs)
{
  // Turns of at most 10 ms are asked for, so the predicate is tested often. It is tested once more
  // after the deadline: what the last turn brought still counts, and AMs = 0 amounts to a single
  // test.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
  while (!APredicat() && std::chrono::steady_clock::now() < fin) AttendreAvecDelai(FAttente.get(), 10);
  return APredicat();
}

bool TConsoleEssai::Connecter(std::int64_t AMs)
{
  if (FImage) return true;
  TRef<IInterlocuteur> image;
  const bool vu = Attendre(
      [&] {
        // Equality, not a bit test: an image with functions 0x300 does not match FONCTIONS_TUBE
        // (0x100). If several match, the last one is kept.
        for (const auto& i : FPair->GetInterlocuteursConnectes())
          if (i->EstImage() && i->GetFonctions() == FFonctionsRelais) image = i;
        return image != nullptr;
      },
      AMs);
  if (!vu) return false;
  // The activation gets AMs anew, after the wait above may have used as much.
  if (!essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), AMs, image.get(), &FGlobal)) return false;
  FImage = image;
  return true;
}
