// The file-update manager of the delegations: per delegation, the local copy of an identity
// provider's metadata, fetched from its address with the program's HTTP sessions on a
// worker thread and replaced whole when what came is an XML document that differs; its
// subscribers hear each answer (SurReponse) or failure (SurErreur) on the GUI thread.
// Only "https" addresses are fetched: the document carries the keys that the service
// trusts for the provider's logins. An answer is bounded in size and time (16 MiB, 30 s),
// counts only with a 2xx status, and the copy is rewritten owner-only. The manager's end
// interrupts the fetches under way and waits for them. GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/security/I_MetadataDelegation.h"
#include "framework/core/ObjetInterfacable.h"

class ISessionsClientsHttp;
class QObject;

KV_RESOURCESTRING(GestionnaireMiseAjourFichiers_RS_AdresseNonHttps_S,
                  "L'adresse « %s » n'est pas une adresse https : les métadonnées ne sont pas téléchargées.")
KV_RESOURCESTRING(GestionnaireMiseAjourFichiers_RS_StatutHttp_SD, "%s a répondu %d.")
KV_RESOURCESTRING(GestionnaireMiseAjourFichiers_RS_PasXml_S, "Le document reçu de %s n'est pas un document XML.")
KV_RESOURCESTRING(GestionnaireMiseAjourFichiers_RS_EcritureImpossible_S, "Impossible d'écrire le fichier %s.")

class TGestionnaireMiseAjourFichiers : public TObjetInterfacable, public virtual IGestionnaireMiseAjourFichiers
{
  KV_CLASSE(TGestionnaireMiseAjourFichiers, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireMiseAjourFichiers)
  static constexpr std::size_t TAILLE_MAX_DOCUMENT = 16u << 20;

  explicit TGestionnaireMiseAjourFichiers(ISessionsClientsHttp* ASessions);
  // Fetches under way are interrupted and waited for; their answers are dropped.
  ~TGestionnaireMiseAjourFichiers() override;

  // IGestionnaireMiseAjourFichiers
  void DeclarerFichier(const TGUID& AIdentifiant, const std::string& ANomFichier, const std::string& ADossier,
                       std::int32_t AParametre1, std::int32_t AParametre2, bool AOption1, bool AOption2) override;
  void OublierFichier(const TGUID& AIdentifiant) override;
  void DeclarerUrl(const TGUID& AIdentifiant, const std::string& AUrl) override;
  void DefinirUrls(const TGUID& AIdentifiant, const std::vector<std::string>& AUrls) override;
  std::string CheminFichier(const TGUID& AIdentifiant) override;
  // A fetch asked while one runs for that file runs again once it ended.
  void Actualiser(const TGUID& AIdentifiant) override;
  void Abonner(INotifMiseAJourFichier* AAbonne) override;
  void Desabonner(INotifMiseAJourFichier* AAbonne) override;

  // A fetch of that file is under way.
  bool EnCours(const TGUID& AIdentifiant) const;

private:
  struct TEntree
  {
    std::string NomFichier, Dossier;
    std::vector<std::string> Urls;
    bool EnCours = false, ARefaire = false;
  };
  struct TTravail;
  struct TResultat;

  void Lancer(const std::string& ACle, TEntree& AEntree);
  void Terminer(const std::shared_ptr<TTravail>& ATravail, const TResultat& AResultat);
  static TResultat Telecharger(TTravail& ATravail);

  TRef<ISessionsClientsHttp> FSessions;
  std::map<std::string, TEntree> FEntrees;  // by the GUID's text
  std::vector<TRef<INotifMiseAJourFichier>> FAbonnes;
  std::vector<std::shared_ptr<TTravail>> FTravaux;
  // Receives the workers' answers on the GUI thread; goes after them.
  std::unique_ptr<QObject> FRelais;
};
