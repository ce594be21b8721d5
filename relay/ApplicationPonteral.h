// The relay program's application object and the factory that chooses what the command
// line asks for: the command line checked first (--help, --version, an unknown option
// refused with the usage), then the hosted installation, the update-client mode ("-maj"),
// the refusal outside the service, the sibling-closing mode, and the relay itself.
#pragma once

#include <memory>

#include "relay/ApplicationZororo.h"

class TApplicationPonteral : public TApplicationZororo
{
  KV_CLASSE(TApplicationPonteral, TApplicationZororo)
  TApplicationPonteral(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution)
      : TApplicationZororo(AInformationApplication, AContexteExecution, CONFIG_ZORORO_PONTERAL)
  {
  }

  TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                       IGestionArretApp* AGestionArret,
                                                       IContexteExecution* AContexteExecution) override;
  std::uint16_t PortAdministrationADistanceParDefaut() override { return 8093; }
};

// The relay's service: name "Ponteral…", display name "Zororo Mirelto…", the context's
// checksum in lower-case hexadecimal as suffix, the program's own path; the hosted
// installation gives the account.
TRef<IParametresServicesNT> InstancierParametresServicesNTPonteral(IInformationApplication* AInformationApplication,
                                                                  IGestionArretApp* AGestionArret,
                                                                  IContexteExecution* AContexteExecution,
                                                                  const std::string& ALogin, const std::string& AMotDePasse);

// The relay, or the message that tells why it cannot start; never nil here.
std::unique_ptr<TApplicationKovalin> InstancierApplication();

KV_RESOURCESTRING(ApplicationPonteral_RS_Utilisation,
                  "Utilisation : ponteral -svc [-Serveur <identifiant>] [-Locale <langue>]\n"
                  "              ponteral -maj [-traces] [-Serveur <identifiant>]\n"
                  "              ponteral INSTALLATION_HB <paramètres>|- | INSTALLATION_SERVICEWINDOWS | SIGNALEMENT_APPADMIN\n"
                  "              ponteral FERMETUREAPPSOEURS [-RechercherUniquement]\n"
                  "              ponteral --verifier [-Serveur <identifiant>]\n"
                  "              ponteral --help | --version\n"
                  "Le relais fonctionne en service (-svc), lancé par systemd (systemctl start ponteral) ou au "
                  "premier plan ; voir docs/operations.md.\n")
KV_RESOURCESTRING(ApplicationPonteral_RS_OptionInconnue_S, "option inconnue « %s »")
KV_RESOURCESTRING(ApplicationPonteral_RS_ValeurManquante_S, "option « %s » sans valeur")
KV_RESOURCESTRING(ApplicationPonteral_RS_ArretCode_D, "Arrêté sur le code de sortie %d")
KV_RESOURCESTRING(ApplicationPonteral_RS_ArretRaison_S, "Arrêté : %s")
KV_RESOURCESTRING(ApplicationPonteral_RS_ArretPendantDemarrage_S,
                  "Arrêt demandé (%s) pendant le démarrage : le relais s'arrête sans l'achever")
KV_RESOURCESTRING(ApplicationPonteral_RS_Reouverture, "Signal SIGHUP reçu : journaux et traces rouverts")

// What the command line asks before any mode: the usage, the version, the check of the
// settings, or the relay's modes; an option the program does not know, or one without the
// value it takes, is refused (AOption receives it).
enum class TypeDemandeLigneDeCommande
{
  Executer,
  Aide,
  Version,
  Verifier,
  OptionInconnue,
  ValeurManquante
};
TypeDemandeLigneDeCommande AnalyserLigneDeCommandePonteral(std::string& AOption);

// The program block: the command line, the factory, the cycle, the exit status (the stop
// reason's when the service gave one; the table is relay/CodesSortiePonteral.h). Any
// status but 0 leaves its cause on the standard error and, for systemd, in STATUS=.
int ExecuterProgrammePonteral();
