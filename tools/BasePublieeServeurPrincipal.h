// The user base a simulated main server publishes: a base on a file of its own, its
// secret made and read by the main server's asymmetric service (served to the relay
// too, which needs it to read the stream), filled with the stand-in's rows, then
// written as the stream a copy loads. Built on the caller's thread; the stream is kept.
#pragma once

#include <string>

#include "framework/core/Flux.h"
#include "framework/peers/ServiceInvocable.h"

class TServeurBaseUtilisateursSimule;
class TServiceChiffrementAsymSimule;
class TGestionBaseUtilisateurs;

class TBasePublieeServeurPrincipal
{
public:
  // The asymmetric service and AServeur's users, data servers' and assignments' services
  // join AListe (the main server's services); the base's file goes in ADossier.
  TBasePublieeServeurPrincipal(TListeProxiesServicesInvocables* AListe, const std::string& ADossier,
                               TServeurBaseUtilisateursSimule* AServeur);
  ~TBasePublieeServeurPrincipal();
  TBasePublieeServeurPrincipal(const TBasePublieeServeurPrincipal&) = delete;
  TBasePublieeServeurPrincipal& operator=(const TBasePublieeServeurPrincipal&) = delete;

  // The stream of a base holding AServeur's rows now (each call builds it again).
  TBytes Construire(TServeurBaseUtilisateursSimule& AServeur);
  int AppelsChiffrementAsym() const;

private:
  std::string FDossier;
  int FNumero = 0;
  TRef<TServiceChiffrementAsymSimule> FAsym;
  TRef<IInterface> FUtilisateurs;
  TRef<IInterface> FServeursDonnees;
  TRef<IInterface> FAffectations;
};
