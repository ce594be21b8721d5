// The intermediary of one open channel of a communication service: it turns its
// endpoint's messages into enciphered frames (TrameCanal) handed to the communication
// thread and received frames back into messages. Version 3 is the older peers' frame,
// which has no routing identifiers: such a peer is seen as one endpoint of its own.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/peers/I_ServiceCommunication.h"
#include "framework/peers/ReferenceIndirecte.h"
#include "framework/peers/TrameCanal.h"

class IChiffreur;
class TIntermediaireServiceCommunication;

KV_RESOURCESTRING(InterlocuteurServiceCommunication_RS_FermetureNegociee, "Fermeture négociée du canal de communication.")
KV_RESOURCESTRING(InterlocuteurServiceCommunication_RS_ConnexionRejetee,
                  "Le processus distant a rejeté la connexion (le canal de communication a été ouvert et fermé aussitôt).")

class TIntermediaireServiceCommunication : public TObjetInterfacable, public virtual IIntermediaireCommunication
{
  KV_CLASSE(TIntermediaireServiceCommunication, TObjetInterfacable)
  KV_INTERFACES(IIntermediaire, IIntermediaireCommunication)
  // Subscribes to the connector's service; the object holds itself until its first frame
  // or its close, so that nothing else needs to keep a channel that has not proved alive.
  TIntermediaireServiceCommunication(IInterlocuteur* AInterlocuteur, IConnecteurServiceCommunication* AConnecteur,
                                     TypeCanal ACanal, std::string ANomCanal);
  ~TIntermediaireServiceCommunication() override;

  std::string GetDescription() override { return FNomCanal; }
  void Transmettre(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                   std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees) override;
  void SetCleCanal(const TBytes& ACle) override;
  void Deconnecter() override {}

  TypeCanal Canal() const { return FCanal; }
  bool Ouvert() const { return FCanal != CanalAucun; }
  const TGUID& IdPairAncien() const { return FIdPairAncien; }

  // Service events for this channel (the subscriber passes them on).
  void RecevoirTrame(const TBytes& ATrame);
  void TraiterEnvoi(std::int32_t AIdEchange);
  void TraiterDiffusion(IInterface* AParametre);
  void TraiterErreur(const std::string& AErreur);
  // Close handling; a second call does nothing.
  void Fermer();

private:
  TChiffreursCanal Chiffreurs() const { return {FChiffreur.get(), FChiffreurParDefaut.get()}; }
  void LireTrame(const TBytes& ATrame);
  void LacherAutoReference();

  bool FRienRecu = true;
  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IConnecteurServiceCommunication> FConnecteur;
  TypeCanal FCanal;
  std::string FNomCanal;
  TRef<IAbonneServiceCommunication> FAbonne;
  TRef<IReferenceIndirecte<TIntermediaireServiceCommunication>> FReference;
  TRef<IChiffreur> FChiffreur;
  TRef<IChiffreur> FChiffreurParDefaut;
  TGUID FIdInterlocuteurLocal;
  TGUID FIdSourceDerniereRequete;
  TGUID FIdPairAncien;
  TRef<TIntermediaireServiceCommunication> FAutoReference;
};
