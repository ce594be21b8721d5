// The listening TCP endpoint of administration channels: each accepted client that the
// optional peer filter lets in is one channel (a byte stream, framed by its owner when
// asked).
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "framework/transport/SuiviAcceptation.h"

class IFiltreSockets;

class TPointDAttacheServeurSockets : public TInterfacedObject,
                                     public virtual IPointDAttacheCanauxCommunication,
                                     public virtual ILimitesCanauxAvantAuthentification
{
  KV_CLASSE(TPointDAttacheServeurSockets, TInterfacedObject)
  KV_INTERFACES(IPointDAttacheCanauxCommunication, ILimitesCanauxAvantAuthentification)
  // AAdresse: local address and port (0: any free port); its family is every socket's.
  TPointDAttacheServeurSockets(const sockaddr_storage& AAdresse, IFiltreSockets* AFiltre, std::int32_t ANbMaxConnexionsEnAttente);
  ~TPointDAttacheServeurSockets() override;

  // The address really listened on, once InitialiserSurReacteur succeeded (the port chosen for 0).
  sockaddr_storage AdresseEcoute() const { return FAdresseEcoute; }
  // Bounds on the channels whose peer has not logged in (none unless set, before the
  // channels' owner is made).
  void DefinirLimitesAvantAuthentification(const TLimitesCanaux& ALimites) { FLimites = ALimites; }
  // Told of failed accepts (the owner journals them) as TSignalementRefus says them: the
  // first at once, then at most one line a minute with the count. AHorloge: a test's clock.
  void DefinirSurEchecAcceptation(std::function<void(std::uint32_t ACode, const std::string& ATexte)> ASurEchec,
                                  THorlogeRefus AHorloge = {})
  {
    FSuiviAcceptation.SurEchec = std::move(ASurEchec);
    if (AHorloge) FSuiviAcceptation.DefinirHorloge(std::move(AHorloge));
  }

  // ILimitesCanauxAvantAuthentification
  TLimitesCanaux LimitesAvantAuthentification() override { return FLimites; }

  // IPointDAttacheCanauxCommunication
  bool Verrouille() override { return FVerrouille; }
  void DefinirVerrouille(bool AValeur) override { FVerrouille = AValeur; }
  std::uint32_t Finaliser() override;
  bool ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal) override;
  std::uint32_t FermerCanal(TypeCanal ACanal) override;
  bool EstEnModeMessage() override { return false; }
  std::uint32_t InitialiserSurReacteur(int& AEcoute) override;
  std::uint32_t OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours) override;

private:
  std::uint32_t Ecouter();

  bool FVerrouille = false;
  sockaddr_storage FAdresse;
  sockaddr_storage FAdresseEcoute{};
  TRef<IFiltreSockets> FFiltre;
  std::int32_t FNbMaxConnexionsEnAttente;
  int FSocketServeur = -1;
  TLimitesCanaux FLimites;
  TSuiviAcceptation FSuiviAcceptation;
};
