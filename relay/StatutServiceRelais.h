// What systemd shows of the relay while it runs (STATUS=), kept true from the link's
// state, its last failure and the listening port: linked and listening (with the number of
// programs connected), linked but not listening (and why, while it tries again), linked,
// waiting for the main server (and why), waiting for a console to ask for the first link,
// or the main server's address missing. Told at most once a second: programs come and go
// by hundreds a second, the service manager needs the count, not each step.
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
KV_RESOURCESTRING(StatutServiceRelais_RS_AucunProgramme, "aucun programme connecté")
KV_RESOURCESTRING(StatutServiceRelais_RS_UnProgramme, "1 programme connecté")
KV_RESOURCESTRING(StatutServiceRelais_RS_Programmes_D, "%d programmes connectés")

// How long the status stays as told before a change is told.
inline constexpr std::int64_t INTERVALLE_STATUT_MS = 1000;

struct TypeEtatRelais
{
  std::string Adresse;  // the main server's, as set
  std::uint16_t Port = 0;
  std::string Fichier;  // the settings file that names it
  bool LiaisonVoulue = false;  // the relay links by itself (its account is known, or a console asked)
  bool Lie = false;  // logged in on the main server
  std::string ErreurLien;  // why the link last failed
  std::uint16_t PortEcoute = 0;  // 0: not listening
  std::int32_t ProgrammesConnectes = 0;  // while listening: the connected-clients table's rows
  std::string ErreurMiseEnService;  // why it does not listen while it tries again
};

std::string TexteStatutRelais(const TypeEtatRelais& AEtat);

// Each pass, tells systemd the relay's state when it changed, once INTERVALLE_STATUT_MS
// have gone since the last time (the passes come every tenth of a second: the last change
// is told within the interval).
class TServiceStatutRelais : public TServiceKovalinBase
{
  KV_CLASSE(TServiceStatutRelais, TServiceKovalinBase)
  // AEnvoyer and AHorloge (ms) stand for systemd's status and the tick count (tests).
  explicit TServiceStatutRelais(std::function<TypeEtatRelais()> AEtat, std::function<void(const std::string&)> AEnvoyer = {},
                                std::function<std::int64_t()> AHorloge = {});
  bool Executer() override;
  // The state now (for the READY message). The first pass of the running loop tells it again:
  // then the start is over.
  std::string Texte() const { return TexteStatutRelais(FEtat()); }

private:
  std::function<TypeEtatRelais()> FEtat;
  std::function<void(const std::string&)> FEnvoyer;
  std::function<std::int64_t()> FHorloge;
  std::string FDernier;
  std::int64_t FDernierEnvoi = 0;
  bool FEnvoye = false;
};
