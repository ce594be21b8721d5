// The console's error reports: what escapes an event handler is classified by the
// framework's manager; a reported error opens a box that offers to send the report,
// and the user describes the circumstances in a memo before it leaves. Only a
// validated memo sends: closing it otherwise sends nothing. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/errors/GestionRapportErreur.h"

class TKVCustomBoiteDeDialogue;
class IInformationApplication;
class IExecuteurRequetesHttp;

KV_RESOURCESTRING(GestionRapportErreurAppGraphique_RS_TitreErreur, "Une erreur est survenue")
KV_RESOURCESTRING(GestionRapportErreurAppGraphique_RS_TitreEnvoi, "Envoi du rapport d'erreur")
KV_RESOURCESTRING(GestionRapportErreurAppGraphique_RS_LibelleComplement, "Complément d'informations")
KV_RESOURCESTRING(GestionRapportErreurAppGraphique_RS_ExplicationComplement,
                  "Merci de saisir ici les circonstances d'utilisation ayant générées l'erreur (fonctionnalité "
                  "utilisée, commande activée ...)")

class TGestionRapportErreurAppGraphique : public TGestionRapportErreur
{
  KV_CLASSE(TGestionRapportErreurAppGraphique, TGestionRapportErreur)
  // Installs GererException as the program's exception handler (the base does).
  TGestionRapportErreurAppGraphique(IInformationApplication* AInformationApplication,
                                    IExecuteurRequetesHttp* ASessionsHttp, std::vector<TClass> AClassesIgnorees,
                                    std::vector<TClass> AClassesSansRapport);
  ~TGestionRapportErreurAppGraphique() override;

  // IGestionRapportErreur
  void GererException(TObject* ASender, const Exception& E) override;
  // Sends one report for E (its class, its message), never raises.
  void Signaler(const Exception& E, TDateTime ADate, const std::string& ACommentaire) override;

  // The error box being shown, nil otherwise.
  TKVCustomBoiteDeDialogue* BoiteAffichee() const { return FBoite; }
  // Called when an error box opens, before it is shown, so that a test can drive it.
  static void SetObservateurOuverture(std::function<void(TKVCustomBoiteDeDialogue*)> AObservateur);
  // The box as GererException builds it (the gallery draws it); the caller frees it.
  static TKVCustomBoiteDeDialogue* CreerBoite(const std::string& AMessage);

private:
  void DemanderComplement();

  // Valid only while the box is open.
  const Exception* FException = nullptr;
  TDateTime FDate = 0;
  TKVCustomBoiteDeDialogue* FBoite = nullptr;
};
