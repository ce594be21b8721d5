// What systemd shows of the relay while it runs (STATUS=), kept true from the link's
// state, its last failure and the listening port: linked and listening, linked but not
// listening (and why, while it tries again), linked, waiting
// for the main server (and why), waiting for a console to ask for the first link, or the
// main server's address missing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/ServicesApplication.h"

KV_RESOURCESTRING(StatutServiceRelais_RS_SansAdresse_S,
                  "Adresse du serveur principal non renseignée (PARAMETRESSERVICENT/ADRESSEIPSERVEUR dans %s)")
KV_RESOURCESTRING(StatutServiceRelais_RS_AttenteConsole_S,
                  "En attente de la liaison demandée par une console (serveur principal %s)")
KV_RESOURCESTRING(StatutServiceRelais_RS_AttenteServeur_S, "En attente du serveur principal %s")
KV_RESOURCESTRING(StatutServiceRelais_RS_Lie_S, "Lié au serveur principal %s")
KV_RESOURCESTRING(StatutServiceRelais_RS_Ecoute_D, "à l'écoute sur le port %d")
KV_RESOURCESTRING(StatutServiceRelais_RS_PasALEcoute_S, "pas à l'écoute : %s (nouvel essai toutes les 15 s)")

struct TypeEtatRelais
{
  std::string Adresse;  // the main server's, as set
  std::uint16_t Port = 0;
  std::string Fichier;  // the settings file that names it
  bool LiaisonVoulue = false;  // the relay links by itself (its account is known, or a console asked)
  bool Lie = false;  // logged in on the main server
  std::string ErreurLien;  // why the link last failed
  std::uint16_t PortEcoute = 0;  // 0: not listening
  std::string ErreurMiseEnService;  // why it does not listen while it tries again
};

std::string TexteStatutRelais(const TypeEtatRelais& AEtat);

// Each pass, tells systemd the relay's state when it changed.
class TServiceStatutRelais : public TServiceKovalinBase
{
  KV_CLASSE(TServiceStatutRelais, TServiceKovalinBase)
  explicit TServiceStatutRelais(std::function<TypeEtatRelais()> AEtat) : FEtat(std::move(AEtat)) {}
  bool Executer() override;
  // The state now (for the READY message). The first pass of the running loop tells it again:
  // then the start is over.
  std::string Texte() const { return TexteStatutRelais(FEtat()); }

private:
  std::function<TypeEtatRelais()> FEtat;
  std::string FDernier;
};
